/*
 * Makes CF objects from C++ strings for the panelkit tests and registers the private test
 * environment as the program starts.
 */
#include "panelkit_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/private_machine.h"

namespace panelkittest {

namespace {

// Nothing here reads settings, but no test may see the machine's own.
::testing::Environment *const kEnvironment = tessaro::testsupport::RegisterPrivateMachine({.name = "pdekit-panelkit"});

}  // namespace

// The length is passed along, so the bytes need no closing NUL; CF returns NULL for malformed
// UTF-8.
CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

CFPropertyListRef PlistFromXml(const std::string &rootXml) {
  // Callers write the root object alone, such as "<dict></dict>"; the declaration and the plist
  // element are added here.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + rootXml + "</plist>";
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(xml.data()), static_cast<CFIndex>(xml.size()));
  if (data == nullptr) return nullptr;
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
  // Released on success and failure alike; the parsed list does not need it.
  CFRelease(data);
  return plist;
}

}  // namespace panelkittest
