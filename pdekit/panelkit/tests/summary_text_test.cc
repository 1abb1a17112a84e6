/*
 * Checks the title and value helpers through the UTF-8 form of their results. Inputs are made with
 * Str; the shortening tests pass the address of the held string, so that the function can swap it,
 * and then compare both text and address. Non-ASCII text is written as byte escapes, which keeps
 * the exact character sequence independent of the source encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "panelkit/summary_text.h"
#include "panelkit_test_support.h"
#include "text/text_info.h"

namespace {

using panelkittest::Str;

// One title with its indent and the whole expected result, leading spaces included.
struct IndentCase {
  const char *text;
  SInt32 indent;
  bool colon;
  const char *expected;
};

// The indent cases include the smallest SInt32, written as -2147483647 - 1 because 2147483648 does
// not fit an int literal; like -1 it must add no spaces.
TEST(SummaryIndent, IndentsAndAddsColon) {
  const IndentCase cases[] = {
      {"Staple", 4, false, "    Staple"},
      {"Staple", 4, true, "    Staple:"},
      {"Staple", 0, true, "Staple:"},
      {"Staple", 1, false, " Staple"},
      {"Staple", -1, false, "Staple"},
      {"Staple", -2147483647 - 1, true, "Staple:"},
      {"\xE4\xB8\xAD\xE7\xB6\xB4\xE3\x81\x98", 2, true, "  \xE4\xB8\xAD\xE7\xB6\xB4\xE3\x81\x98:"},  // East Asian wide
      {"Cafe\xCC\x81", 3, false, "   Cafe\xCC\x81"},                                                 // combining accent
      {"100%", 2, false, "  100%"},          // user text is never a format
      {"%@ %s %d", 1, true, " %@ %s %d:"},
  };
  for (const IndentCase &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " indent " + std::to_string(c.indent) + (c.colon ? " colon" : ""));
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str(c.text));
    auto result = tessaro::CFRef<CFTypeRef>::Adopt(MyCopyCFStringWithIndent(text.as<CFStringRef>(), c.indent, c.colon));
    ASSERT_NE(result.as<CFStringRef>(), nullptr);
    EXPECT_EQ(Shown(result, ""), c.expected);
  }
}

// A title that is missing, empty or not a string gives NULL and not a string of bare spaces or a
// lone ":".
TEST(SummaryIndent, NoTitleGivesNull) {
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(Str(""));
  const SInt32 seven = 7;
  auto number = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
  // Both values are tried, as the colon selects a different format.
  for (bool colon : {false, true}) {
    EXPECT_EQ(MyCopyCFStringWithIndent(nullptr, 4, colon), nullptr);
    EXPECT_EQ(MyCopyCFStringWithIndent(empty.as<CFStringRef>(), 4, colon), nullptr);
    EXPECT_EQ(MyCopyCFStringWithIndent(empty.as<CFStringRef>(), 0, colon), nullptr);
    EXPECT_EQ(MyCopyCFStringWithIndent(number.as<CFStringRef>(), 4, colon), nullptr);
  }
}

struct AbridgeCase {
  const char *name;
  const char *text;
  UInt32 maxChars;
  const char *expected;
  // Whether a new string must take the place of the old one; false means the very same object
  // stays.
  bool replaced;
};

// Limits count UTF-16 units, so U+1F600 takes two: "ab", the pair and "cd" cut at 4 keep the pair,
// while a cut at 3 falls back to "ab...". A pair at the start with a limit of 1 leaves just the
// dots.
TEST(SummaryAbridge, CutsAtUtf16CountAndKeepsTextWellFormed) {
  const AbridgeCase cases[] = {
      {"shorter", "1,3-5", 7, "1,3-5", false},
      {"exactly max", "1,3-5,7", 7, "1,3-5,7", false},
      {"one more", "1,3-5,7,", 7, "1,3-5,7...", true},
      {"long page list", "1,3-5,7,9-12,15,20-24", 10, "1,3-5,7,9-...", true},
      {"max 1", "12", 1, "1...", true},
      // Wide characters count one UTF-16 character each, not two bytes.
      {"East Asian wide", "\xE7\xAC\xAC" "1\xE7\xAB\xA0\xE7\xAC\xAC" "2\xE7\xAB\xA0", 3,
       "\xE7\xAC\xAC" "1\xE7\xAB\xA0...", true},
      {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", 4,
       "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", false},
      // The cut may fall between a letter and its combining accent.
      {"inside composed character", "Cafe\xCC\x81s", 4, "Cafe...", true},
      {"after composed character", "Cafe\xCC\x81s", 5, "Cafe\xCC\x81...", true},
      // A surrogate pair (U+1F600) is never split: the cut falls before it.
      {"before surrogate pair", "ab\xF0\x9F\x98\x80" "cd", 3, "ab...", true},
      {"after surrogate pair", "ab\xF0\x9F\x98\x80" "cd", 4, "ab\xF0\x9F\x98\x80...", true},
      {"pair at start", "\xF0\x9F\x98\x80x", 1, "...", true},
      {"pair exactly max", "a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80", false},
      {"pair ends at max", "a\xF0\x9F\x98\x80z", 3, "a\xF0\x9F\x98\x80...", true},
  };
  for (const AbridgeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Kept beside the holder to compare addresses later; after a replacement it is no longer owned
    // and must not be read.
    CFStringRef original = Str(c.text);
    auto text = tessaro::CFRef<CFStringRef>::Adopt(original);
    ASSERT_EQ(MyCFStringAbridge(text.slot(), c.maxChars), 0);
    CFStringRef now = *text.slot();
    EXPECT_EQ(Shown(now, ""), c.expected);
    // The new string is made before the old one is released, so the two cannot share an address.
    EXPECT_EQ(now != original, c.replaced);
    EXPECT_TRUE(CheckUTF8CFString(now));
    if (c.replaced) {
      // The limit applies to the kept text, and the three dots come on top: a limit of 7 allows
      // 10. A cut moved before a pair gives one less.
      EXPECT_LE(CFStringGetLength(now), static_cast<CFIndex>(c.maxChars) + 3);
    }
  }
}

TEST(SummaryAbridge, DisplayWidthOfCutWideText) {
  // A chapter list of wide characters cut at 4 UTF-16 characters takes 8
  // display bytes before the three dots.
  auto text = tessaro::CFRef<CFStringRef>::Adopt(Str("\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE7\xAC\xAC\xE4\xBA\x8C\xE7\xAB\xA0"));
  ASSERT_EQ(MyCFStringAbridge(text.slot(), 4), 0);
  // 4 kept characters and 3 dots.
  EXPECT_EQ(CFStringGetLength(*text.slot()), 7);
  // Each kept character counts 2 and each dot 1, which makes 11.
  EXPECT_EQ(MyGetCFStringTextByteSize(*text.slot()), 4 * 2 + 3);
}

// Rejected calls must leave the caller's variable as it was, and a NULL string is accepted as
// nothing to do.
TEST(SummaryAbridge, BadInput) {
  EXPECT_EQ(MyCFStringAbridge(nullptr, 5), -50);
  EXPECT_EQ(MyCFStringAbridge(nullptr, 0), -50);

  CFStringRef original = Str("123456");
  auto text = tessaro::CFRef<CFStringRef>::Adopt(original);
  // The text is valid here, so the error comes from the limit of 0.
  EXPECT_EQ(MyCFStringAbridge(text.slot(), 0), -50);
  EXPECT_EQ(*text.slot(), original);

  CFStringRef none = nullptr;
  EXPECT_EQ(MyCFStringAbridge(&none, 3), 0);
  EXPECT_EQ(none, nullptr);

  const SInt32 seven = 7;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
  // A number behind a CFStringRef; the type check has to come before its length is asked for.
  auto holder = tessaro::CFRef<CFStringRef>::Adopt(reinterpret_cast<CFStringRef>(number));
  EXPECT_EQ(MyCFStringAbridge(holder.slot(), 1), -50);
  EXPECT_EQ(static_cast<CFTypeRef>(*holder.slot()), static_cast<CFTypeRef>(number));

  CFStringRef emptyText = Str("");
  auto empty = tessaro::CFRef<CFStringRef>::Adopt(emptyText);
  // Length 0 is within the limit of 1, so the same object stays and no dots are added.
  EXPECT_EQ(MyCFStringAbridge(empty.slot(), 1), 0);
  EXPECT_EQ(*empty.slot(), emptyText);
}

}  // namespace
