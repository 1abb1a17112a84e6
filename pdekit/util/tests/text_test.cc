/*
 * Covers the text helpers for composed copies, time text and product names, and the system version
 * query. Most tests are tables of inputs with exact results; text made from the current time is
 * checked only for its shape or for not being empty. Some tests change process-wide state, namely
 * the time zone, the formatter switch, the version override and an environment variable, so the
 * order of setting and resetting matters.
 */
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "cf_testing.h"
#include "coreservices.h"
#include "test_support.h"
#include "util.h"
#include "util_internal.h"

namespace {

TEST(NormalisationTest, CopyIsComposedAndMutable) {
  struct Case {
    std::u16string in, out;
  };
  // In the reordering row the dot below has a lower combining class than the ring above, so it
  // moves next to the A and composes to U+1EA0, leaving the ring as a separate mark. The angstrom
  // sign shows that even a single character can change.
  const Case cases[] = {
      {u"e\u0301", u"\u00e9"},                  // e + combining acute
      {u"\u00e9", u"\u00e9"},                   // already composed
      {u"\u30ab\u3099", u"\u30ac"},             // katakana ka + voiced mark
      {u"A\u030a\u0323", u"\u1ea0\u030a"},      // canonical reordering
      {u"\u212b", u"\u00c5"},                   // angstrom sign is a singleton
      {u"", u""},
  };
  for (const auto &c : cases) {
    auto in = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar *>(c.in.data()),
                                             static_cast<CFIndex>(c.in.size())));
    CFMutableStringRef out = UTF8CreateChangeEncodingStr(static_cast<CFStringRef>(in.get()));
    ASSERT_NE(out, nullptr);
    auto hold = tessaro::CFRef<CFTypeRef>::Adopt(out);
    // The text is compared as UTF-16 units, since a comparison of how it looks could not tell
    // composed from decomposed forms.
    std::u16string got(static_cast<size_t>(CFStringGetLength(out)), u'\0');
    CFStringGetCharacters(out, CFRangeMake(0, CFStringGetLength(out)), reinterpret_cast<UniChar *>(got.data()));
    EXPECT_EQ(got, c.out);
    // The copy is the caller's own: changing it leaves the source alone.
    CFStringAppend(out, CFSTR("x"));
    EXPECT_EQ(CFStringGetLength(out), static_cast<CFIndex>(c.out.size() + 1));
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(in.get())), static_cast<CFIndex>(c.in.size()));
  }
  EXPECT_EQ(UTF8CreateChangeEncodingStr(nullptr), nullptr);
}

// A null zone means GMT, so the result does not depend on the machine's time zone.
CFAbsoluteTime UtcTime(int year, int month, int day, int hour, int minute) {
  CFGregorianDate d{year, static_cast<SInt8>(month), static_cast<SInt8>(day), static_cast<SInt8>(hour),
                    static_cast<SInt8>(minute), 0.0};
  return CFGregorianDateGetAbsoluteTime(d, nullptr);
}

TEST(TimeTextTest, FallbackFormatWithoutFormatter) {
  // The fallback text uses the default time zone, and the expected hours match UtcTime only if
  // that zone is UTC.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    int y, mo, d, h, mi;
    const char *expected;
  };
  const Case cases[] = {
      {2026, 2, 3, 9, 5, "2/3/2026 9:05"},
      {1999, 12, 31, 23, 59, "12/31/1999 23:59"},
      {2030, 1, 1, 0, 0, "1/1/2030 0:00"},
  };
  for (const auto &c : cases) {
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateFallbackTimeText(UtcTime(c.y, c.mo, c.d, c.h, c.mi)));
    EXPECT_EQ(Shown(text), c.expected);
  }

  // The public routine falls back to the same form when no formatter can be made.
  CFTestSetDateFormatterUnavailable(true);
  auto now = tessaro::CFRef<CFTypeRef>::Adopt(CreateTimeFormatCFString(kCFDateFormatterMediumStyle, kCFDateFormatterShortStyle));
  // The formatter is made available again before any check, so a failure here cannot affect the
  // next test.
  CFTestSetDateFormatterUnavailable(false);
  std::string text = Shown(now);
  // The text comes from the current clock, so only its form can be checked.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2})"))) << text;
}

TEST(TimeTextTest, FormatterTextIsNotEmpty) {
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(CreateTimeFormatCFString(kCFDateFormatterMediumStyle, kCFDateFormatterShortStyle));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_GT(CFStringGetLength(static_cast<CFStringRef>(text.get())), 0);
}

// The name runs from the first "(" to the last ")", which is why "Maker (A) (B)" gives "A) (B". A
// missing or misplaced ")" lets it run to the end, "()" gives an empty string, and no "(" at all
// gives null.
TEST(ProductNameTest, TextBetweenFirstOpenAndLastClose) {
  struct Case {
    const char *product;
    const char *expected;  // nullptr: no name
  };
  const Case cases[] = {
      {"(TESSARO veltra V380)", "TESSARO veltra V380"},
      {"Maker (A) (B)", "A) (B"},
      {"(open to the end", "open to the end"},
      {"()", ""},
      {"no parenthesis", nullptr},
      {"close) before (open", "open"},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    ppd_file_t ppd;
    std::memset(&ppd, 0, sizeof ppd);
    // The PPD holds only a pointer to the product, so the string must outlive the call below.
    std::string product = c.product;
    ppd.product = product.data();
    CFStringRef name = CreateProductNameCFStringFromPPD(&ppd);
    if (!c.expected) {
      EXPECT_EQ(name, nullptr) << c.product;
    } else {
      EXPECT_EQ(Shown(name), c.expected) << c.product;
    }
    if (name) CFRelease(name);
  }
  ppd_file_t ppd;
  std::memset(&ppd, 0, sizeof ppd);
  EXPECT_EQ(CreateProductNameCFStringFromPPD(&ppd), nullptr);
  EXPECT_EQ(CreateProductNameCFStringFromPPD(nullptr), nullptr);
}

TEST(SystemVersionTest, FollowsTheSystemQuery) {
  struct Case {
    const char *env;
    SInt32 expected;
  };
  // The last two digits of the result hold one digit each for the minor and patch parts, so
  // 10.4.11 becomes 0x1049 with the patch held at 9. Text that cannot be read gives the same
  // 0x1058 as an unset variable.
  const Case cases[] = {
      {"0x1039", 0x1039}, {"10.4.11", 0x1049}, {"10.3", 0x1030}, {"bogus", 0x1058}, {nullptr, 0x1058},
  };
  // Zero clears any override, so that the environment variable decides in the loop.
  TessaroSetSystemVersion(0);
  for (const auto &c : cases) {
    if (c.env)
      setenv("TESSARO_SYSTEM_VERSION", c.env, 1);
    else
      unsetenv("TESSARO_SYSTEM_VERSION");
    EXPECT_EQ(GetSystemVersion(), c.expected) << (c.env ? c.env : "(unset)");
  }
  TessaroSetSystemVersion(0x1028);
  EXPECT_EQ(GetSystemVersion(), 0x1028);
  // The override is process-wide and would otherwise be seen by later tests.
  TessaroSetSystemVersion(0);
  unsetenv("TESSARO_SYSTEM_VERSION");
}

}  // namespace
