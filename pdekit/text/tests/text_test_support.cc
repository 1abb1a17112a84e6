#include "text_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pde_core.h"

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

const char kInfoPlist[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>jp.tessaro.test.TextRules</string>
  <key>CFBundleExecutable</key><string>TextRules</string>
</dict>
</plist>
)";

std::string gRoot;
CFBundleRef gBundle = nullptr;

void WriteFile(const std::filesystem::path &path, const char *text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

class TextEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/pdekit-text-XXXXXX";
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdekit-text-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char *dir = mkdtemp(buffer.data());
    if (dir == nullptr) dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    gRoot = dir;
    for (const char *sub : {"home", "tmp", "sysroot"}) std::filesystem::create_directories(gRoot + "/" + sub);
    setenv("HOME", (gRoot + "/home").c_str(), 1);
    setenv("TMPDIR", (gRoot + "/tmp").c_str(), 1);
    setenv("TESSARO_SYSROOT", (gRoot + "/sysroot").c_str(), 1);

    const std::string bundle = gRoot + "/TextRules.plugin";
    WriteFile(bundle + "/Contents/Info.plist", kInfoPlist);
    WriteFile(bundle + "/Contents/Resources/English.lproj/Core.strings", kCoreStrings);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8 *>(bundle.c_str()), static_cast<CFIndex>(bundle.size()), true);
    gBundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(gBundle, nullptr);
    // The factory records the panel's identity; without a dialog-extension
    // type it makes no object.
    EXPECT_EQ(CorePluginFactory(nullptr, nullptr, CFSTR("TextRules"), CFSTR("jp.tessaro.test.TextRules"), nullptr),
              nullptr);
    ASSERT_EQ(PDECoreGetBundle(), gBundle);
  }
  void TearDown() override {
    if (gBundle) CFRelease(gBundle);
    gBundle = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
  }
};

::testing::Environment *const kEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

}  // namespace

const std::string &PrivateRoot() { return gRoot; }

CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

std::string Utf8(CFStringRef s) {
  if (s == nullptr) return "";
  const CFIndex n = CFStringGetLength(s);
  std::vector<char> buffer(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(n, kCFStringEncodingUTF8) + 1));
  if (!CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8)) return "?";
  return buffer.data();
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
