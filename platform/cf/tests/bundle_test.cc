// Bundles: look-up by identifier, resources, strings tables, executables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cf.h"
#include "test_support.h"

namespace {

// Wraps the pairs, in the order given, in the dict of an XML property list. Keys and values go in
// unescaped, so an entry holding an ampersand or a less-than sign would make the XML malformed.
std::string Strings(std::initializer_list<std::pair<const char *, const char *>> entries) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto &e : entries)
    s += std::string("  <key>") + e.first + "</key><string>" + e.second + "</string>\n";
  return s + "</dict>\n</plist>\n";
}

// Every test gets its own folder tree and its own identifier from SetUp, so no test depends on
// what another one wrote. Bundles are not created here: each test calls Create itself, which lets
// it check the state before the bundle exists or change LANG afterwards.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // By POSIX convention LC_ALL and LC_MESSAGES outrank LANG. A value inherited from the shell
    // could hide the LANG that the tests set, so these are cleared first.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "C", 1);
    // The process id separates test runs and the counter separates tests within one run: process
    // 4242 gets identifiers ending in 4242.0, then 4242.1. The look-up by identifier takes no
    // folder, so a repeated identifier could find an earlier test's bundle.
    static std::atomic<int> counter{0};
    id_ = "com.example.cftest." + std::to_string(getpid()) + "." + std::to_string(counter++);
    root_ = dir_.path() + "/Sample.plugin";
    dir_.Write("Sample.plugin/Contents/Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>" + id_ + "</string>"
               "<key>CFBundleExecutable</key><string>Sample</string>"
               "<key>CFBundleDevelopmentRegion</key><string>English</string>"
               "<key>CFBundleVersion</key><string>1.2.3</string>"
               "</dict></plist>\n");
    dir_.Write("Sample.plugin/Contents/Resources/English.lproj/Localizable.strings",
               Strings({{"Tray", "Tray"}, {"Cover %d", "Cover %d"}, {"Only English", "English text"}}));
    // This table holds "Tray" alone, and no Japanese Core table is written, so other look-ups
    // under a Japanese LANG have to fall back to English.
    dir_.Write("Sample.plugin/Contents/Resources/ja.lproj/Localizable.strings",
               Strings({{"Tray", "\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4"}}));
    dir_.Write("Sample.plugin/Contents/Resources/English.lproj/Core.strings",
               Strings({{"Error", "Something failed"}}));
    dir_.Write("Sample.plugin/Contents/Resources/English.lproj/Broken.strings", "not a plist");
    dir_.Write("Sample.plugin/Contents/Resources/Pict/cover.png", "png");
    dir_.Write("Sample.plugin/Contents/Resources/English.lproj/Help.html", "<html/>");
    // This file really exists beside the bundle, so a resource look-up that climbs out of
    // Resources must be refused rather than merely find nothing.
    dir_.Write("Outside.txt", "outside");
  }

  // The caller owns the returned bundle and should adopt it; the URL is released on return. The
  // path is passed with its byte length and marked as a directory. A folder that doesn't exist
  // gives null.
  CFBundleRef Create(const std::string &path) {
    auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8 *>(path.data()), path.size(), true));
    return CFBundleCreate(nullptr, url.as<CFURLRef>());
  }

  // Makes a new string on each call, which the caller must adopt.
  CFStringRef Id() const { return CFStringCreateWithCString(nullptr, id_.c_str(), kCFStringEncodingUTF8); }

  TempDir dir_;
  std::string id_, root_;
};

TEST_F(BundleTest, FoundByIdentifierOnceCreated) {
  auto id = tessaro::CFRef<CFTypeRef>::Adopt(Id());
  // This must come before Create, because creating the bundle is what makes its identifier known.
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.as<CFStringRef>()), nullptr);
  auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(root_));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.as<CFStringRef>()), bundle.get());
  EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(bundle.as<CFBundleRef>()), id.get()));

  // The same folder, spelt differently, gives the same object, retained.
  CFIndex count = CFGetRetainCount(bundle.get());
  auto again = tessaro::CFRef<CFTypeRef>::Adopt(Create(root_ + "/./"));
  EXPECT_EQ(again.get(), bundle.get());
  // Both owners hold a reference to the one object, so a count of 1 before the second Create
  // becomes 2. The count has to be read before that call.
  EXPECT_EQ(CFGetRetainCount(bundle.get()), count + 1);

  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.cftest.unknown")), nullptr);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(nullptr), nullptr);
  EXPECT_EQ(Create(dir_.path() + "/Missing.plugin"), nullptr);
  // A Get call hands out a borrowed reference, so the version is not adopted; it is used while the
  // bundle is still held.
  CFStringRef version = (CFStringRef)CFBundleGetValueForInfoDictionaryKey(
      bundle.as<CFBundleRef>(), kCFBundleVersionKey);
  EXPECT_EQ(Shown(version), "1.2.3");
}

TEST_F(BundleTest, LocalizedStringsFallBackToTheKey) {
  auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(root_));
  CFBundleRef b = bundle.as<CFBundleRef>();
  // The order of preference is the table's entry, then a non-empty default, then the key itself.
  // "Missing key" with "Default" gives "Default", but with an empty or null default it gives
  // "Missing key". A null or empty table name means Localizable. A table that is absent or can't
  // be parsed counts as having no entry.
  const struct {
    const char *lang;
    CFStringRef key, value, table;
    const char *expected;
  } cases[] = {
      {"C", CFSTR("Tray"), CFSTR(""), nullptr, "Tray"},
      {"C", CFSTR("Cover %d"), CFSTR(""), CFSTR("Localizable"), "Cover %d"},
      {"C", CFSTR("Only English"), nullptr, CFSTR(""), "English text"},
      {"C", CFSTR("Missing key"), CFSTR(""), nullptr, "Missing key"},
      {"C", CFSTR("Missing key"), nullptr, nullptr, "Missing key"},
      {"C", CFSTR("Missing key"), CFSTR("Default"), nullptr, "Default"},
      {"C", CFSTR("Error"), nullptr, CFSTR("Core"), "Something failed"},
      {"C", CFSTR("Tray"), nullptr, CFSTR("NoSuchTable"), "Tray"},
      {"C", CFSTR("Anything"), nullptr, CFSTR("Broken"), "Anything"},
      {"C", CFSTR("x"), nullptr, CFSTR("../../../Outside"), "x"},
      {"ja_JP.UTF-8", CFSTR("Tray"), nullptr, nullptr, "\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4"},
      {"ja_JP.UTF-8", CFSTR("Error"), nullptr, CFSTR("Core"), "Something failed"},
      {"fr_FR.UTF-8", CFSTR("Tray"), nullptr, nullptr, "Tray"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + Shown(c.key) + " in " + (c.table ? Shown(c.table) : "NULL"));
    // The bundle was created while LANG was "C", yet the Japanese rows expect Japanese text. The
    // language must therefore follow LANG at the time of the look-up, not at creation.
    setenv("LANG", c.lang, 1);
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyLocalizedString(b, c.key, c.value, c.table));
    EXPECT_EQ(Shown(s.as<CFStringRef>()), c.expected);
  }
  setenv("LANG", "C", 1);
  auto viaMacro = tessaro::CFRef<CFTypeRef>::Adopt(CFCopyLocalizedStringFromTableInBundle(CFSTR("Nope"), CFSTR("Core"), b, "comment"));
  EXPECT_EQ(Shown(viaMacro.as<CFStringRef>()), "Nope");
  // Even without a bundle the caller gets an owned string, here the key.
  auto noBundle = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyLocalizedString(nullptr, CFSTR("k"), nullptr, nullptr));
  EXPECT_EQ(Shown(noBundle.as<CFStringRef>()), "k");
}

TEST_F(BundleTest, ResourceLookUp) {
  auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(root_));
  CFBundleRef b = bundle.as<CFBundleRef>();
  // Returned paths are compared as text, so the expected ones need symbolic links resolved, as
  // when the temporary folder is reached through a link. canonical needs an existing path, which
  // SetUp has provided.
  const std::string res = std::filesystem::canonical(root_).string() + "/Contents/Resources";
  // The first three rows reach one file: the extension may be in the name, in the type, or in the
  // type with a leading dot. Help is found in English.lproj without naming that folder, but cover
  // without its subfolder is not found, so the search doesn't descend into ordinary folders. From
  // Resources, "../../.." leads to the folder holding Outside.txt.
  const struct {
    CFStringRef name, type, subdir;
    std::string expected;  // "" = not found
  } cases[] = {
      {CFSTR("cover"), CFSTR("png"), CFSTR("Pict"), res + "/Pict/cover.png"},
      {CFSTR("cover.png"), nullptr, CFSTR("Pict"), res + "/Pict/cover.png"},
      {CFSTR("cover"), CFSTR(".png"), CFSTR("Pict"), res + "/Pict/cover.png"},
      {CFSTR("Help"), CFSTR("html"), nullptr, res + "/English.lproj/Help.html"},
      {CFSTR("cover"), CFSTR("png"), nullptr, ""},
      {CFSTR("Outside"), CFSTR("txt"), CFSTR("../../.."), ""},
      {CFSTR("../../../Outside"), CFSTR("txt"), nullptr, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.name));
    auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyResourceURL(b, c.name, c.type, c.subdir));
    if (c.expected.empty()) {
      EXPECT_FALSE(url);
      continue;
    }
    // A fatal check, since the path is read from this URL next.
    ASSERT_TRUE(url);
    auto path = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyFileSystemPath(url.as<CFURLRef>(), kCFURLPOSIXPathStyle));
    EXPECT_EQ(Shown(path.as<CFStringRef>()), c.expected);
  }
  auto pngs = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyResourceURLsOfType(b, CFSTR("png"), CFSTR("Pict")));
  EXPECT_EQ(CFArrayGetCount(pngs.as<CFArrayRef>()), 1);
}

TEST_F(BundleTest, LoadsItsExecutable) {
  // Without the object the bundle has no executable.
  {
    auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(root_));
    EXPECT_FALSE(CFBundleCopyExecutableURL(bundle.as<CFBundleRef>()));
    EXPECT_FALSE(CFBundleLoadExecutable(bundle.as<CFBundleRef>()));
    EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle.as<CFBundleRef>(), CFSTR("cf_test_answer")), nullptr);
  }
  // A bundle is looked at once; make a second one with the object in place.
  TempDir other;
  std::string root = other.path() + "/Real.plugin";
  // The identifier gets a suffix to keep it apart from the fixture's bundle, and the executable
  // name must match the file copied in below.
  other.Write("Real.plugin/Contents/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>" + id_ + ".real</string>"
              "<key>CFBundleExecutable</key><string>Real</string></dict></plist>");
  // copy_file doesn't create missing parent folders.
  std::filesystem::create_directories(root + "/Contents/MacOS");
  std::filesystem::copy_file(CF_TEST_MODULE, root + "/Contents/MacOS/Real");
  auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(root));
  CFBundleRef b = bundle.as<CFBundleRef>();
  auto exe = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyExecutableURL(b));
  ASSERT_TRUE(exe);
  auto last = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyLastPathComponent(exe.as<CFURLRef>()));
  EXPECT_EQ(Shown(last.as<CFStringRef>()), "Real");
  // Asking for the executable's URL must not load it. The function look-up that follows loads it
  // without an explicit load call, as the later check shows.
  EXPECT_FALSE(CFBundleIsExecutableLoaded(b));
  auto answer = (int (*)())CFBundleGetFunctionPointerForName(b, CFSTR("cf_test_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(b));
  EXPECT_EQ(answer(), 42);
  auto value = (int *)CFBundleGetDataPointerForName(b, CFSTR("cf_test_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 7);
  EXPECT_EQ(CFBundleGetFunctionPointerForName(b, CFSTR("no_such_function")), nullptr);
  // The function and data pointers obtained above may dangle from here on, so they are used only
  // before this call.
  CFBundleUnloadExecutable(b);
  EXPECT_FALSE(CFBundleIsExecutableLoaded(b));
}

// The property list is optional: the folder still makes a bundle, with a null identifier and an
// empty, non-null dictionary, and its resources can still be found.
TEST_F(BundleTest, FolderWithoutInfoPlist) {
  dir_.Write("Bare/Contents/Resources/x.txt", "x");
  auto bundle = tessaro::CFRef<CFTypeRef>::Adopt(Create(dir_.path() + "/Bare"));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(CFBundleGetIdentifier(bundle.as<CFBundleRef>()), nullptr);
  EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle.as<CFBundleRef>())), 0);
  auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFBundleCopyResourceURL(bundle.as<CFBundleRef>(), CFSTR("x"), CFSTR("txt"), nullptr));
  EXPECT_TRUE(url);
}

}  // namespace
