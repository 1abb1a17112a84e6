/*
 * Checks the version query as a whole word and as its three parts, with the value coming from the
 * default, the environment or the setter. The word holds one decimal digit in each hex digit, so
 * 0x1058 must read as 10, 5 and 8. Unreadable text has to give the default.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "env_guard.h"

namespace {

TEST(GestaltTest, VersionWordFromTheEnvironmentOrTheSetter) {
  struct Case {
    const char *env;  // TESSARO_SYSTEM_VERSION, nullptr: unset
    SInt32 word, major, minor, bugfix;
  };
  const Case cases[] = {
      {nullptr, 0x1058, 10, 5, 8},  // default: 10.5 or later
      {"0x1039", 0x1039, 10, 3, 9},
      {"0X1040", 0x1040, 10, 4, 0},
      {"10.4.11", 0x1049, 10, 4, 9},  // one digit for the bug-fix level
      {"10.2", 0x1020, 10, 2, 0},
      {"10.3.9", 0x1039, 10, 3, 9},
      {"junk", 0x1058, 10, 5, 8},
      {"10.x", 0x1058, 10, 5, 8},
      {"0x", 0x1058, 10, 5, 8},
  };
  // The override is shared by the whole process and zero means none. One left by another test
  // would hide the environment in every row.
  TessaroSetSystemVersion(0);
  for (const auto &c : cases) {
    EnvGuard env;
    env.Set("TESSARO_SYSTEM_VERSION", c.env);
    SInt32 v = 0;
    ASSERT_EQ(Gestalt(gestaltSystemVersion, &v), 0);
    EXPECT_EQ(v, c.word) << (c.env ? c.env : "(unset)");
    ASSERT_EQ(Gestalt(gestaltSystemVersionMajor, &v), 0);
    EXPECT_EQ(v, c.major);
    ASSERT_EQ(Gestalt(gestaltSystemVersionMinor, &v), 0);
    EXPECT_EQ(v, c.minor);
    ASSERT_EQ(Gestalt(gestaltSystemVersionBugFix, &v), 0);
    EXPECT_EQ(v, c.bugfix);
  }
  EnvGuard env;
  env.Set("TESSARO_SYSTEM_VERSION", "0x1039");
  // Differs from both the environment's 0x1039 and the default, so the result shows which source
  // was used.
  TessaroSetSystemVersion(0x1028);
  SInt32 v = 0;
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &v), 0);
  EXPECT_EQ(v, 0x1028) << "the setter wins over the environment";
  // Dropping the override must bring the environment back, and it leaves nothing behind for later
  // tests.
  TessaroSetSystemVersion(0);
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &v), 0);
  EXPECT_EQ(v, 0x1039);
  EXPECT_EQ(Gestalt(0x71717171, &v), gestaltUndefSelectorErr);
  EXPECT_EQ(Gestalt(gestaltSystemVersion, nullptr), -50);
}

}  // namespace
