/*
 * Checks the conversions between CFAbsoluteTime, which counts from 2001, and unsigned 32-bit
 * seconds from 1904, then compares the current time with the C library's clock. The two epochs lie
 * 3061152000 seconds apart, so the table can probe both ends of the 32-bit range and the first
 * value outside each.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "coreservices.h"

namespace {

TEST(SecondsSince1904Test, ConversionBothWays) {
  struct Case {
    CFAbsoluteTime at;
    OSStatus status;
    UInt32 seconds;
  };
  const Case cases[] = {
      {0.0, 0, 3061152000u},                // 2001-01-01
      {-3061152000.0, 0, 0u},               // 1904-01-01
      {-3061152000.5, -50, 0u},             // before 1904
      {1.9, 0, 3061152001u},                // whole seconds
      {-0.5, 0, 3061151999u},               // rounds down, not toward zero
      {4294967295.0 - 3061152000.0, 0, 4294967295u},
      {4294967296.0 - 3061152000.0, -50, 0u},  // past 2040
  };
  for (const auto &c : cases) {
    // A leftover value that no row expects, so a call that reports success without writing is
    // noticed.
    UInt32 s = 12345;
    EXPECT_EQ(UCConvertCFAbsoluteTimeToSeconds(c.at, &s), c.status) << c.at;
    if (c.status == 0) {
      EXPECT_EQ(s, c.seconds) << c.at;
      CFAbsoluteTime back = 1;
      EXPECT_EQ(UCConvertSecondsToCFAbsoluteTime(s, &back), 0);
      // The fraction is lost on the way: 1.9 becomes 3061152001 and returns as 1.0.
      EXPECT_DOUBLE_EQ(back, static_cast<double>(c.seconds) - 3061152000.0);
    }
  }
  EXPECT_EQ(UCConvertCFAbsoluteTimeToSeconds(0.0, nullptr), -50);
}

TEST(SecondsSince1904Test, CurrentTimeAgreesWithTheClock) {
  UInt32 s = 0;
  // Reading the clock on both sides of the call keeps the test from failing when a second ticks
  // over. 2082844800 is the number of seconds from 1904 to 1970.
  time_t before = time(nullptr);
  GetDateTime(&s);
  time_t after = time(nullptr);
  EXPECT_GE(static_cast<long long>(s), static_cast<long long>(before) + 2082844800LL);
  EXPECT_LE(static_cast<long long>(s), static_cast<long long>(after) + 2082844800LL);
  UInt32 fromAbsolute = 0;
  ASSERT_EQ(UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTimeGetCurrent(), &fromAbsolute), 0);
  // The smaller is taken from the larger, as an unsigned difference would otherwise wrap.
  EXPECT_LE(fromAbsolute > s ? fromAbsolute - s : s - fromAbsolute, 2u);
}

}  // namespace
