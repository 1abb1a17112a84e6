#include "text_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pde_core.h"
#include "support/panel_bundle.h"
#include "support/private_machine.h"

namespace texttest {

namespace {

// The formats the panel bundle's "Core" table gives in these tests; one is
// deliberately broken to show that a bad translation is never used.
const char kCoreStrings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>PageNumRangeAlert</key><string>Enter pages from %d to %d.</string>
  <key>PageNumEmptyAlert</key><string>Enter the page numbers.</string>
  <key>PageNumMaxItemAlert</key><string>Name at most %d pages.</string>
  <key>PageNumDuplicateAlert</key><string>Pages named twice: %@</string>
  <key>ReorderedFormat</key><string>to %2$d from %1$d</string>
  <key>BrokenFormat</key><string>pages %@ and %s</string>
</dict>
</plist>
)";

CFBundleRef gBundle = nullptr;

// A private machine for the program, with the panel bundle in it.
void MakeBundle(tessaro::testsupport::PrivateMachine &machine) {
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "TextRules";
  bundle.files = {{"English.lproj/Core.strings", kCoreStrings}};
  gBundle = bundle.Create(machine.root());  // kept for the program's life
  ASSERT_NE(gBundle, nullptr);
  // The factory records the panel's identity; without a dialog-extension
  // type it makes no object.
  EXPECT_EQ(CorePluginFactory(nullptr, nullptr, CFSTR("TextRules"), CFSTR("jp.tessaro.test.TextRules"), nullptr),
            nullptr);
  ASSERT_EQ(PDECoreGetBundle(), gBundle);
}

const ::testing::Environment *const kMachine =
    tessaro::testsupport::RegisterPrivateMachine({.name = "pdekit-text"}, MakeBundle);

}  // namespace

const std::string &PrivateRoot() { return tessaro::testsupport::PrivateMachineEnvironment::Current()->root(); }

CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

std::vector<UniChar> Units(const std::string &utf8) {
  CFStringRef s = Str(utf8);
  std::vector<UniChar> out(static_cast<size_t>(s ? CFStringGetLength(s) : 0));
  if (!out.empty()) CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())), out.data());
  if (s) CFRelease(s);
  return out;
}

}  // namespace texttest

namespace texttest {

CFPropertyListRef PlistFromXml(const std::string &rootXml) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + rootXml + "</plist>";
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(xml.data()), static_cast<CFIndex>(xml.size()));
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
  CFRelease(data);
  return plist;
}

}  // namespace texttest
