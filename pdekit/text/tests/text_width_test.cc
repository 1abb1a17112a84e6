// Display-byte widths, composed characters, validation with truncation and
// the lengths of edit fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_info.h"
#include "text_test_support.h"

using texttest::Str;
using texttest::Units;

namespace {

// Fixes how text is measured in display bytes, 1 for a narrow and 2 for a wide character, and how
// it is cut to a limit. The first tests measure whole strings and single code points; the next
// step through composed characters and turn code points into strings. Validation then combines the
// character filter with the limit, on a UniChar buffer and on a CFString, expecting the same
// result from both. The last test reads lengths from a real edit field in a window, where selected
// text is left out of the count.
struct WidthCase {
  const char *name;
  const char *text;  // UTF-8
  // The total for the whole text, not for one character.
  SInt32 bytes;
};

// Widths add up by composed character: the mixed row is a, b, two kanji and a euro sign, so 1 + 1
// + 2 + 2 + 1 = 7. Marks that join a character add nothing, which is why three jamo together give
// 2.
const WidthCase kWidthCases[] = {
    {"Latin capital letter", "A", 1},
    {"kanji", "\xe6\xbc\xa2", 2},
    {"small e with acute (Latin-1 exception)", "\xc3\xa9", 1},
    {"inverted exclamation, first of the Latin-1 exception", "\xc2\xa1", 1},
    {"degree sign, ambiguous but Latin-1", "\xc2\xb0", 1},
    {"multiplication sign, ambiguous but Latin-1", "\xc3\x97", 1},
    {"euro sign", "\xe2\x82\xac", 1},
    {"Cyrillic letter, ambiguous", "\xd0\x96", 2},
    {"Greek letter, ambiguous", "\xce\xb1", 2},
    {"em dash, ambiguous", "\xe2\x80\x94", 2},
    {"Latin letter outside Latin-1, neutral", "\xc4\x87", 1},
    {"Latin letter outside Latin-1, ambiguous", "\xc4\x81", 2},
    {"Hangul syllable", "\xea\xb0\x80", 2},
    {"Hangul jamo sequence is one syllable", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", 2},
    {"full-width digit", "\xef\xbc\x91", 2},
    {"half-width katakana", "\xef\xbd\xb1", 1},
    {"private use", "\xee\x80\x80", 2},
    {"replacement character", "\xef\xbf\xbd", 2},
    // Current Unicode data: emoji became wide after 5.0.
    {"emoji", "\xf0\x9f\x98\x80", 2},
    {"emoji with skin tone is one character", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 2},
    {"letter with combining accent counts by its letter", "e\xcc\x81", 1},
    {"kanji with a variation selector", "\xe8\x91\x9b\xf3\xa0\x84\x80", 2},
    {"mixed", "ab\xe6\xbc\xa2\xe5\xad\x97\xe2\x82\xac", 7},
    {"empty", "", 0},
};

// Cases print by name, not as raw bytes.
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.name; }

class DisplayBytes : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayBytes, CountsComposedCharactersByTheirFirstCodePoint) {
  const WidthCase &c = GetParam();
  auto s = tessaro::CFRef<CFTypeRef>::Adopt(Str(c.text));
  std::vector<UniChar> u = Units(c.text);
  // Two functions take a string and two take a buffer; all four must give the same total, or a
  // field would be measured differently depending on the call.
  EXPECT_EQ(CFStringGetEastAsianWidth(s.as<CFStringRef>()), c.bytes);
  EXPECT_EQ(MyGetCFStringTextByteSize(s.as<CFStringRef>()), c.bytes);
  // The length is in UTF-16 units, not characters: the emoji with skin tone passes 4 units and
  // counts 2. In the empty row data() may be null, with length 0.
  EXPECT_EQ(UCGetEastAsianTextWidth(u.data(), static_cast<UInt32>(u.size())), c.bytes);
  EXPECT_EQ(MyGetUnicodeTextByteSize(u.data(), static_cast<UInt32>(u.size())), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayBytes, ::testing::ValuesIn(kWidthCases), [](const auto &info) {
  // Test names may hold only letters, digits and underscores, so the punctuation of the case names
  // is replaced.
  std::string n = info.param.name;
  for (char &ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// A plain TEST can share the name with the parameterized suite, because that one is registered as
// Cases/DisplayBytes.
TEST(DisplayBytes, SingleCodePoints) {
  struct Row {
    UInt32 code;
    bool wide;
  } rows[] = {{0x20, false}, {0x7E, false}, {0x7F, false}, {0xA0, false}, {0xA1, false}, {0xFF, false},
              {0x20AC, false}, {0x3042, true}, {0x9FBB, true}, {0xAC00, true}, {0xE000, true}, {0xFFFD, true},
              {0x1F600, true}, {0x20000, true}, {0x110000, false}};
  for (const Row &r : rows) {
    EXPECT_EQ(IsFullWidthUnicodeChar(r.code), r.wide) << std::hex << r.code;
    // The byte size follows directly from the width. A number above U+10FFFF, such as 0x110000, is
    // no code point and counts as narrow, so 1.
    EXPECT_EQ(MyGetUniCharByteSize(r.code), r.wide ? 2 : 1) << std::hex << r.code;
  }
  EXPECT_EQ(CFStringGetEastAsianWidth(nullptr), 0);
  // A null buffer gives 0 even with a length of 3, so the length alone must not cause a read.
  EXPECT_EQ(UCGetEastAsianTextWidth(nullptr, 3), 0);
}

TEST(ComposedCharacters, StepsOverWholeCharactersAndDecodesSurrogates) {
  // Five units: e at 0, the accent at 1, x at 2 and the surrogate pair at 3 and 4.
  std::vector<UniChar> u = Units("e\xcc\x81x\xf0\x9f\x98\x80");  // e + accent, x, emoji
  ASSERT_EQ(u.size(), 5u);
  struct Row {
    // next is where the following composed character starts. Starting at 1, inside the first
    // character, gives the accent itself and next 2. At or past the end the code is 0 and next
    // equals index, so a loop must test its index against the length rather than wait for next to
    // move.
    UInt32 index, code, next;
  } rows[] = {{0, 'e', 2}, {1, 0x301, 2}, {2, 'x', 3}, {3, 0x1F600, 5}, {5, 0, 5}, {9, 0, 9}};
  for (const Row &r : rows) {
    // Preset to a value no row expects, to show that next is written even when the index lies past
    // the end.
    UInt32 next = 12345;
    EXPECT_EQ(UCFindComposedCharAtIndex(u.data(), 5, r.index, &next), r.code) << r.index;
    EXPECT_EQ(next, r.next) << r.index;
  }
  EXPECT_EQ(UCFindComposedCharAtIndex(nullptr, 5, 0, nullptr), 0u);
}

TEST(ComposedCharacters, StringsOfCodePoints) {
  struct Row {
    UInt32 code;
    // For 0x1F600 the offset above 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and
    // its lower ten, 0x200, give 0xDE00.
    std::vector<UniChar> units;
  } rows[] = {{0, {}}, {0x41, {0x41}}, {0xFFFF, {0xFFFF}}, {0x1F600, {0xD83D, 0xDE00}},
              {0x10FFFF, {0xDBFF, 0xDFFF}}, {0x110000, {}}};
  for (const Row &r : rows) {
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(UCCreateCFStringFrom32BitCode(r.code));
    // Code 0 and 0x110000 have no units, yet the result must be an empty string and not null.
    ASSERT_NE(s.as<CFStringRef>(), nullptr);
    std::vector<UniChar> got(static_cast<size_t>(CFStringGetLength(s.as<CFStringRef>())));
    if (!got.empty()) CFStringGetCharacters(s.as<CFStringRef>(), CFRangeMake(0, CFIndex(got.size())), got.data());
    EXPECT_EQ(got, r.units) << std::hex << r.code;
  }
}

// ---- Validation -----------------------------------------------------------------------

struct ValidateCase {
  const char *name;
  SInt16 type;
  const char *text;
  // Display bytes, except for default2, where it counts characters. A negative value sets no
  // limit.
  SInt32 maxBytes;
  const char *expected;
  // The expected return value: true when anything was dropped or cut. Empty text stays false even
  // with limit 0.
  bool changed;
};

// In the first row a, b and the first kanji fill 1 + 1 + 2 = 4, and the second kanji would make 6.
// Filtering comes before counting: in "a1b2c3" with limit 2 the letters use no room, so 1 and 2
// stay and 3 is cut.
const ValidateCase kValidateCases[] = {
    {"cut before the kanji that would pass the limit", kTextTypeDefault, "ab\xe6\xbc\xa2\xe5\xad\x97", 4,
     "ab\xe6\xbc\xa2", true},
    {"default2 counts characters", kTextTypeDefault2, "ab\xe6\xbc\xa2\xe5\xad\x97", 4, "ab\xe6\xbc\xa2\xe5\xad\x97",
     false},
    {"default2 cuts by characters", kTextTypeDefault2, "ab\xe6\xbc\xa2\xe5\xad\x97", 3, "ab\xe6\xbc\xa2", true},
    {"a wide character never half fits", kTextTypeDefault, "\xe6\xbc\xa2", 1, "", true},
    {"limit 0 empties", kTextTypeDefault, "abc", 0, "", true},
    {"negative limit: only the filter", kTextTypeDigit, "1a2b3", -1, "123", true},
    {"refused characters take no room", kTextTypeDigit, "a1b2c3", 2, "12", true},
    {"nothing to change", kTextTypeDigit, "123", 3, "123", false},
    {"an accent stays with its letter", kTextTypeDefault, "e\xcc\x81" "e\xcc\x81", 1, "e\xcc\x81", true},
    {"a surrogate pair is kept or cut whole", kTextTypeDefault, "a\xf0\x9f\x98\x80", 2, "a", true},
    {"a refused letter takes its accent along", kTextTypeDigit, "1e\xcc\x81" "2", -1, "12", true},
    {"euro and Latin-1 are narrow", kTextTypeDefault, "\xe2\x82\xac\xc3\xa9\xce\xb1", 2, "\xe2\x82\xac\xc3\xa9", true},
    {"empty text is no change", kTextTypeDefault, "", 0, "", false},
};

void PrintTo(const ValidateCase &c, std::ostream *os) { *os << c.name; }

class Validation : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(Validation, DropsRefusedCharactersAndCutsAtTheLimit) {
  const ValidateCase &c = GetParam();
  TextInfo info{};
  info.TextType = c.type;

  std::vector<UniChar> buffer = Units(c.text);
  // Goes in as the old length and comes back as the new one. The buffer is edited in place and
  // keeps its size, so only its first length units are compared.
  UInt32 length = static_cast<UInt32>(buffer.size());
  EXPECT_EQ(MyValidateUniCharString(buffer.data(), &length, &info, c.maxBytes), c.changed);
  EXPECT_EQ(std::vector<UniChar>(buffer.begin(), buffer.begin() + length), Units(c.expected));

  CFStringRef text = Str(c.text);
  // Kept only to compare addresses. It holds no reference of its own and must not be released or
  // read once the text has changed; the CFRelease at the end goes to whichever string text then
  // holds.
  CFStringRef before = text;
  EXPECT_EQ(MyValidateCFString(&text, &info, c.maxBytes), c.changed);
  EXPECT_EQ(Shown(text, ""), c.expected);
  if (!c.changed) {
    EXPECT_EQ(text, before);  // untouched, not replaced
  }
  CFRelease(text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Validation, ::testing::ValuesIn(kValidateCases), [](const auto &info) {
  std::string n = info.param.name;
  for (char &ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(Validation, NullArgumentsChangeNothing) {
  UInt32 length = 3;
  EXPECT_FALSE(MyValidateUniCharString(nullptr, &length, nullptr, 1));
  EXPECT_EQ(length, 3u);
  // A pointer to a null string and a null pointer are separate cases, and both must report no
  // change.
  CFStringRef none = nullptr;
  EXPECT_FALSE(MyValidateCFString(&none, nullptr, 1));
  EXPECT_FALSE(MyValidateCFString(nullptr, nullptr, 1));
}

// ---- Edit fields --------------------------------------------------------------------

struct FieldFixture : ::testing::Test {
  void SetUp() override {
    // Rect lists top, left, bottom, right, so this window is 300 wide and 200 high, and the field
    // below is 190 wide and 20 high.
    Rect r{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    Rect fr{10, 10, 30, 200};
    ASSERT_EQ(CreateEditUnicodeTextControl(window, &fr, CFSTR(""), false, nullptr, &field), noErr);
  }
  // Disposing of the window also disposes of the controls in it, so the field needs no call of its
  // own and is invalid afterwards.
  void TearDown() override { DisposeWindow(window); }
  // The text goes in before the selection because the offsets refer to the new text. They count
  // UTF-16 units: the position after an emoji is 2. A failed ASSERT here ends only this helper,
  // not the test that called it.
  void Set(const char *text, SInt16 selStart, SInt16 selEnd) {
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(Str(text));
    CFStringRef ref = s.as<CFStringRef>();
    // The control expects the address of the reference and the size of a reference, not the string
    // itself.
    ASSERT_EQ(SetControlData(field, 0, kControlEditTextCFStringTag, sizeof ref, &ref), noErr);
    ControlEditTextSelectionRec sel{selStart, selEnd};
    ASSERT_EQ(SetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel), noErr);
  }
  WindowRef window = nullptr;
  ControlRef field = nullptr;
};

TEST_F(FieldFixture, LengthsLeaveOutTheSelection) {
  struct Row {
    const char *text;
    SInt16 selStart, selEnd;
    // length counts UTF-16 units and bytes counts display bytes, both without the selection. An
    // emoji and "1" give 3 units and 2 + 1 = 3 bytes; "ab" and a kanji with the kanji selected
    // give 2 and 2.
    SInt32 length, bytes;
    // The first code point of the text whether or not it is selected, and 0 for an empty field.
    UInt32 first;
  } rows[] = {
      {"", 0, 0, 0, 0, 0},
      {"ab\xe6\xbc\xa2", 3, 3, 3, 4, 'a'},
      {"ab\xe6\xbc\xa2", 0, 3, 0, 0, 'a'},          // all selected: typing replaces it all
      {"ab\xe6\xbc\xa2", 2, 3, 2, 2, 'a'},          // the kanji selected
      {"-12", 1, 1, 3, 3, '-'},
      {"\xe6\xbc\xa2" "a", 0, 0, 2, 3, 0x6F22},
      {"\xf0\x9f\x98\x80" "1", 2, 2, 3, 3, 0x1F600},
  };
  for (const Row &r : rows) {
    Set(r.text, r.selStart, r.selEnd);
    EXPECT_EQ(MyGetEditTextLength(field), r.length) << r.text;
    EXPECT_EQ(MyGetEditTextByteSize(field), r.bytes) << r.text;
    EXPECT_EQ(MyGetEditTextUInt32CodeAtIndex(field), r.first) << r.text;
  }
  EXPECT_EQ(MyGetEditTextLength(nullptr), 0);
  EXPECT_EQ(MyGetEditTextByteSize(nullptr), 0);
  EXPECT_EQ(MyGetEditTextUInt32CodeAtIndex(nullptr), 0u);
}

}  // namespace
