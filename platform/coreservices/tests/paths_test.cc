/*
 * Checks the built paths as text, with no folder needing to exist. System paths are compared under
 * several spellings of TESSARO_SYSROOT, user and spool paths under several of HOME and TMPDIR. The
 * CF forms are then checked for NULL in place of empty and for keeping non-ASCII text.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include "env_guard.h"

namespace {

TEST(PathsTest, SystemPathsFollowTheSysroot) {
  struct Case {
    const char *sysroot;  // nullptr: unset
    const char *prefix;
  };
  // A sysroot of "/" expects the same empty prefix as an unset one, and a trailing slash must not
  // show up in the result.
  const Case cases[] = {
      {nullptr, ""}, {"", ""}, {"/srv/root", "/srv/root"}, {"/srv/root/", "/srv/root"}, {"/", ""},
  };
  for (const auto &c : cases) {
    EnvGuard env;
    env.Set("TESSARO_SYSROOT", c.sysroot);
    std::string p = c.prefix;
    EXPECT_EQ(TessaroSystemPath("/Library/Preferences"), p + "/Library/Preferences");
    // The missing leading slash has to be supplied, whether or not there is a prefix.
    EXPECT_EQ(TessaroSystemPath("Library"), p + "/Library");
    EXPECT_EQ(TessaroModelPackagePath(), p + "/Library/Printers/TESSARO/V380");
    EXPECT_EQ(TessaroModelPlistFolderPath(), p + "/Library/Printers/TESSARO/V380/Plist");
    EXPECT_EQ(TessaroVendorFolderPath(), p + "/Library/Printers/TESSARO");
    EXPECT_EQ(TessaroProfilesFolderPath(), p + "/Library/Printers/TESSARO/Profiles");
    EXPECT_EQ(TessaroTrustAnchorsFolderPath(), p + "/Library/Printers/TESSARO/TrustAnchors");
    EXPECT_EQ(TessaroLocalPreferencesPath(), p + "/Library/Preferences");
    EXPECT_EQ(TessaroCupsPPDFolderPath(), p + "/etc/cups/ppd");
  }
}

TEST(PathsTest, UserAndSpoolFolders) {
  struct Case {
    const char *home, *tmpdir;
    const char *userPrefs, *spool;
  };
  // The first two rows differ only in trailing slashes and must agree. The last two show that
  // unset and empty variables count alike.
  const Case cases[] = {
      {"/home/ann", "/var/tmp/job", "/home/ann/Library/Preferences", "/var/tmp/job"},
      {"/home/ann/", "/var/tmp/job/", "/home/ann/Library/Preferences", "/var/tmp/job"},
      {nullptr, nullptr, "", "/tmp"},
      {"", "", "", "/tmp"},
  };
  for (const auto &c : cases) {
    EnvGuard env;
    env.Set("HOME", c.home);
    env.Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(TessaroUserPreferencesPath(), c.userPrefs);
    EXPECT_EQ(TessaroSpoolFolder(), c.spool);
    CFStringRef s = TessaroCopyUserPreferencesPath();
    // NULL is expected exactly where the text is empty: for "" the first character is the
    // terminating 0, so both sides are true.
    EXPECT_EQ(s == nullptr, *c.userPrefs == 0);
    // CFRelease must not be given NULL, which the rows without a home produce.
    if (s) CFRelease(s);
  }
}

TEST(PathsTest, CFFormsCarryTheSameText) {
  EnvGuard env;
  // The two escaped bytes are one accented letter in UTF-8. Read in a single-byte encoding they
  // would come back as different text.
  env.Set("TESSARO_SYSROOT", "/srv/r\xC3\xA9");
  CFStringRef s = TessaroCopyModelPackagePath();
  ASSERT_NE(s, nullptr);
  char buf[256];
  ASSERT_TRUE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8));
  EXPECT_STREQ(buf, "/srv/r\xC3\xA9/Library/Printers/TESSARO/V380");
  CFRelease(s);
}

}  // namespace
