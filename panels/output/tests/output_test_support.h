// What the Output panel's tests share: a private machine with the model
// package's property lists, a print session for a sample PPD, and reading
// back the ticket, the preference lists and file modes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "cf.h"
#include "cf_ref.h"
#include "printing.h"
#include "support/private_machine.h"

namespace output_test {

using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

inline PrivateMachineOptions MachineOptions() {
  PrivateMachineOptions o;
  o.name = "output-test";
  o.modelSource = OUTPUT_MODEL_DIR;
  o.copyFromModel = {"Plist/PDECustomize.plist", "Plist/CipherKeys.plist"};
  o.linkFromModel = {"Icons"};
  o.sysrootFolders = {"Library/Preferences"};
  return o;
}

inline std::string PPDPath(const std::string &model) {
  return std::string(OUTPUT_MODEL_DIR) + "/TESSARO_veltra_" + model + ".ppd";
}

// The built Output.plugin with its nib and strings, opened once per program.
inline CFBundleRef BuiltBundle() {
  static CFBundleRef bundle = [] {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8 *>(OUTPUT_BUNDLE),
                                                           static_cast<CFIndex>(strlen(OUTPUT_BUNDLE)), true);
    CFBundleRef b = CFBundleCreate(nullptr, url);
    CFRelease(url);
    return b;
  }();
  return bundle;
}

inline CFStringRef Str(const std::string &s) {
  return CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8);
}

// A session for the queue "OutQ" with the model's PPD; released with the holder.
struct Session {
  PMPrintSession session = nullptr;
  explicit Session(const std::string &model = "V380", const std::string &queue = "OutQ") {
    CFStringRef name = Str(queue), ppd = Str(PPDPath(model)), uri = Str("lpd://127.0.0.1/queue");
    EXPECT_EQ(PMSessionCreateForQueue(name, ppd, uri, &session), 0);
    CFRelease(name), CFRelease(ppd), CFRelease(uri);
  }
  ~Session() {
    if (session) PMRelease(session);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
};

inline std::string UserListPath(const PrivateMachine &m, const std::string &model = "V380",
                                const std::string &queue = "OutQ") {
  return m.home() + "/Library/Preferences/jp.tessaro.printers." + model + "." + queue + ".plist";
}
inline std::string AdminListPath(const PrivateMachine &m, const std::string &model = "V380",
                                 const std::string &queue = "OutQ") {
  return m.sysroot() + "/Library/Preferences/jp.tessaro.printers." + model + "." + queue + ".plist";
}

// The property list at path (NULL when missing); the caller releases it.
inline CFDictionaryRef ReadList(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(data);
  return static_cast<CFDictionaryRef>(list);
}

// Writes a list of string and Boolean entries (values "true"/"false" become Booleans
// only when asked) as an XML property list.
inline void WriteList(const std::string &path, CFDictionaryRef dict) {
  CFDataRef data = CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(CFDataGetBytePtr(data)), CFDataGetLength(data));
  CFRelease(data);
}

// Puts a section under "Output" into the machine's customization list.
inline void SetOutputSection(const PrivateMachine &m, CFStringRef kind, CFDictionaryRef section) {
  std::string path = m.package() + "/Plist/PDECustomize.plist";
  CFDictionaryRef original = ReadList(path);
  ASSERT_NE(original, nullptr);
  CFMutableDictionaryRef root = CFDictionaryCreateMutableCopy(nullptr, 0, original);
  CFMutableDictionaryRef output = CFDictionaryCreateMutableCopy(
      nullptr, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(original, CFSTR("Output"))));
  CFDictionarySetValue(output, kind, section);
  CFDictionarySetValue(root, CFSTR("Output"), output);
  WriteList(path, root);
  CFRelease(original), CFRelease(root), CFRelease(output);
}

// A dictionary of one entry.
inline CFDictionaryRef OneEntry(CFStringRef key, CFTypeRef value) {
  const void *k[] = {key}, *v[] = {value};
  return CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

inline int ModeOf(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace output_test
