/*
 * Builds the temporary machine that a core test runs on, and reads and writes the plain files and
 * property lists the tests need. SetUp creates the machine first and copies its paths into
 * members, because the folder and list paths are composed from those members and the queue name.
 * Only then does it make the package folders, install the fixture PPD for the queue and write the
 * customization list. Property lists written here pass through Plist, WritePlist and WriteFile,
 * and a failure on the way comes back as false.
 */
#include "core_test_support.h"
#include "cf_ref.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace coretest {

std::string SourceDataDir() { return PDEKIT_CORE_TEST_DATA_DIR; }
std::string CoreResourcesDir() { return PDEKIT_CORE_RESOURCES_DIR; }
std::string FixtureBundlePath() { return PDEKIT_FIXTURE_BUNDLE; }

CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

// The caller owns the result and must release it. Containers are mutable, so a test can alter the
// list before writing it. A body that does not parse gives NULL, as no error object is requested.
CFPropertyListRef Plist(const char *xmlBody) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + std::string(xmlBody) +
      "</plist>\n";
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(xml.data()),
                                static_cast<CFIndex>(xml.size()));
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListMutableContainers,
                                   nullptr, nullptr);
  CFRelease(data);
  return plist;
}

bool WritePlist(const std::string &path, CFPropertyListRef plist) {
  // Lets WriteXmlPlist hand over a failed parse unchecked and get false back, with no file
  // touched.
  if (!plist) return false;
  CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, plist,
                                            kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (!data) return false;
  std::string bytes(reinterpret_cast<const char *>(CFDataGetBytePtr(data)),
                    static_cast<size_t>(CFDataGetLength(data)));
  CFRelease(data);
  return WriteFile(path, bytes);
}

bool WriteXmlPlist(const std::string &path, const char *xmlBody) {
  CFPropertyListRef plist = Plist(xmlBody);
  bool ok = WritePlist(path, plist);
  if (plist) CFRelease(plist);
  return ok;
}

CFDictionaryRef ReadPlistDictionary(const std::string &path) {
  std::string bytes = ReadFile(path);
  // ReadFile returns an empty string for a missing file as well as an empty one, so both end here
  // as NULL.
  if (bytes.empty()) return nullptr;
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(data);
  // A valid list whose root is, say, an array is released and reported as NULL, so the cast below
  // holds.
  if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

// Creates the parent folders first, so callers can name a path in a folder that does not exist
// yet; an existing file is replaced.
bool WriteFile(const std::string &path, const std::string &content) {
  MakeDirs(fs::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool MakeDirs(const std::string &path) {
  std::error_code ec;
  // A folder that already exists sets no error, so repeated calls for the same path succeed.
  fs::create_directories(path, ec);
  return !ec;
}

void RemoveTree(const std::string &path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Works for a single file too, which is how SetUp installs the PPD; existing files at the target
// are overwritten.
bool CopyTree(const std::string &from, const std::string &to) {
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

void Machine::SetUp() {
  machine_.emplace(tessaro::testsupport::PrivateMachineOptions{
      .name = "pdekit-core", .sysrootFolders = {"Library/Preferences", "etc/cups/ppd"}});
  // A fatal assertion leaves SetUp at once, so the paths below are taken only from a machine that
  // came up.
  ASSERT_TRUE(machine_->ok());
  root_ = machine_->root();
  home_ = machine_->home();
  sysroot_ = machine_->sysroot();
  tmp_ = machine_->tmp();
  ASSERT_TRUE(MakeDirs(PlistFolder()));
  ASSERT_TRUE(MakeDirs(IconFolder()));
  ppdPath_ = sysroot_ + "/etc/cups/ppd/" + queue_ + ".ppd";
  ASSERT_TRUE(CopyTree(SourceDataDir() + "/fixture.ppd", ppdPath_));
  WriteCustomization(
      "<key>Fixture</key><dict><key>Enable</key><true/></dict>"
      "<key>EncryptTargetKeys</key><array><string>JobName</string></array>");
}

void Machine::TearDown() { machine_.reset(); }

std::string Machine::PlistFolder() const {
  return sysroot_ + "/Library/Printers/TESSARO/V380/Plist";
}

std::string Machine::IconFolder() const { return sysroot_ + "/Library/Printers/TESSARO/V380/Icons"; }

std::string Machine::UserListPath() const {
  return home_ + "/Library/Preferences/jp.tessaro.printers.V380." + queue_ + ".plist";
}

// The assertion ends only this helper on failure; the test is marked failed but its caller runs
// on.
void Machine::WriteCustomization(const char *rootDictBody) {
  std::string body = std::string("<dict>") + rootDictBody + "</dict>";
  ASSERT_TRUE(WriteXmlPlist(PlistFolder() + "/PDECustomize.plist", body.c_str()));
}

std::string Machine::WritePPD(const std::string &name, const std::string &manufacturer,
                              const std::string &model) {
  std::string text = ReadFile(SourceDataDir() + "/fixture.ppd");
  // Rewrites the first line that holds the key, up to its line end. With the key ModelName and the
  // value X, the line becomes *ModelName: "X". A key the text lacks changes nothing.
  auto replaceLine = [&](const std::string &key, const std::string &value) {
    size_t at = text.find("*" + key + ": ");
    if (at == std::string::npos) return;
    size_t end = text.find('\n', at);
    text.replace(at, end - at, "*" + key + ": \"" + value + "\"");
  };
  replaceLine("Manufacturer", manufacturer);
  replaceLine("ModelName", model);
  // Goes in the machine's root folder, so the queue's own PPD stays as SetUp installed it.
  std::string path = root_ + "/" + name + ".ppd";
  WriteFile(path, text);
  return path;
}

}  // namespace coretest
