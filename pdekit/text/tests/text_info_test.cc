// TextInfo records from the customization list, and the character rules of
// every text type with the permitted and forbidden lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_info.h"
#include "text_test_support.h"

using texttest::PlistFromXml;

namespace {

// Checks how a customization dictionary written as XML becomes a TextInfo record, and which
// characters a record or a bare type lets through. Each dictionary row is parsed, read into a
// record and compared field by field; the record is then copied and deleted, and the copy is read
// afterwards. The rule tests call UnicodeKeyFilter with a type alone and with both lists, then
// hold the UnicodeIs functions to the same answers. The last test runs whole strings through
// MyCheckCFString, which also reports the refused character.
struct DictionaryCase {
  const char *name;
  // Only the root object; PlistFromXml adds the XML header and the plist element around it.
  const char *xml;
  // Expected values after clamping, so they are SInt16 like the results they are compared with.
  SInt16 type, minLength, maxLength, maxPageCount;
  // Comparing whole vectors checks count, order and content together. An empty one stands for no
  // list at all.
  std::vector<UniChar> permitted, forbidden;
};

// Text numbers are read up to the first character that is no digit, so "40x" gives 40 and "-3"
// keeps its sign. A row whose XML leaves a field out expects 0 there, or the default type.
const DictionaryCase kDictionaryCases[] = {
    {"all fields as numbers",
     "<dict><key>TextType</key><string>sindigit</string><key>MinLength</key><integer>1</integer>"
     "<key>MaxLength</key><integer>5</integer><key>MaxPageCount</key><integer>10</integer>"
     "<key>Permitted</key><array><integer>97</integer></array>"
     "<key>Forbidden</key><array><integer>45</integer><integer>44</integer></array></dict>",
     kTextTypeSinDigit, 1, 5, 10, {97}, {45, 44}},
    {"numbers written as strings",
     "<dict><key>TextType</key><string>chapter</string><key>MinLength</key><string>2</string>"
     "<key>MaxLength</key><string>40x</string><key>MaxPageCount</key><string>-3</string>"
     "<key>Permitted</key><array><string>45</string><string>12354</string></array></dict>",
     kTextTypeChapter, 2, 40, -3, {45, 12354}, {}},
    {"type names match exactly, case counts", "<dict><key>TextType</key><string>Digit</string></dict>",
     kTextTypeDefault, 0, 0, 0, {}, {}},
    {"unknown type name", "<dict><key>TextType</key><string>numeric</string></dict>", kTextTypeDefault, 0, 0, 0, {}, {}},
    {"every table name is known", "<dict><key>TextType</key><string>pagenum2</string></dict>", kTextTypePageNum2, 0, 0,
     0, {}, {}},
    {"wrong types leave their fields 0",
     "<dict><key>TextType</key><integer>2</integer><key>MinLength</key><true/>"
     "<key>MaxLength</key><array/><key>Permitted</key><string>97</string>"
     "<key>Forbidden</key><dict/></dict>",
     kTextTypeDefault, 0, 0, 0, {}, {}},
    {"list elements of another type or outside UTF-16 give code 0",
     "<dict><key>Permitted</key><array><true/><integer>65</integer><integer>128512</integer>"
     "<integer>-1</integer><string>abc</string></array></dict>",
     kTextTypeDefault, 0, 0, 0, {0, 65, 0, 0, 0}, {}},
    {"lengths beyond SInt16 are held at its ends",
     "<dict><key>MaxLength</key><integer>100000</integer><key>MinLength</key><integer>-100000</integer>"
     "<key>MaxPageCount</key><string>99999999999999999999999</string></dict>",
     kTextTypeDefault, -32768, 32767, 32767, {}, {}},
};

// Cases print by name, not as raw bytes.
void PrintTo(const DictionaryCase &c, std::ostream *os) { *os << c.name; }

class TextInfoFromDictionary : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(TextInfoFromDictionary, FillsEveryField) {
  const DictionaryCase &c = GetParam();
  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(PlistFromXml(c.xml));
  // XML that does not parse gives null, and a null dictionary still yields a zero record. Without
  // this stop, a row with a typing error would go on to test the null case instead of its own.
  ASSERT_NE(dict.as<CFDictionaryRef>(), nullptr);
  TextInfo *info = CreateTextInfoWithDictionary(dict.as<CFDictionaryRef>());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->TextType, c.type);
  EXPECT_EQ(info->MinLength, c.minLength);
  EXPECT_EQ(info->MaxLength, c.maxLength);
  EXPECT_EQ(info->MaxPageCount, c.maxPageCount);
  // With no list the pointer is null and the count 0, which makes an empty range, so rows without
  // lists need no special case.
  EXPECT_EQ(std::vector<UniChar>(info->permitted, info->permitted + info->permittedCount), c.permitted);
  EXPECT_EQ(std::vector<UniChar>(info->forbidden, info->forbidden + info->forbiddenCount), c.forbidden);

  // A copy owns lists of its own and survives the original.
  TextInfo *copy = CreateTextInfo();
  ASSERT_NE(copy, nullptr);
  // The list must come from the C heap because ClearTextInfo releases it with std::free. For rows
  // without permitted codes, the count of 3 must also fall back to 0, which the comparison after
  // the copy would notice.
  copy->permitted = static_cast<UniChar *>(calloc(3, sizeof(UniChar)));  // freed by the copy
  copy->permittedCount = 3;
  EXPECT_EQ(CopyTextInfo(info, copy), 0);
  // Two empty lists are both null and therefore equal, so the pointers can differ only when there
  // is something to copy.
  if (info->permittedCount > 0) {
    EXPECT_NE(copy->permitted, info->permitted);
  }
  // The original goes first on purpose: if the copy shared its lists, the comparisons below would
  // read freed memory.
  DeleteTextInfo(info);
  EXPECT_EQ(copy->TextType, c.type);
  EXPECT_EQ(copy->MaxLength, c.maxLength);
  EXPECT_EQ(std::vector<UniChar>(copy->permitted, copy->permitted + copy->permittedCount), c.permitted);
  EXPECT_EQ(std::vector<UniChar>(copy->forbidden, copy->forbidden + copy->forbiddenCount), c.forbidden);
  // Clearing frees the lists but not the record, so the fields can still be read here and
  // DeleteTextInfo is still due. It clears a second time, which does nothing on null pointers.
  ClearTextInfo(copy);
  EXPECT_EQ(copy->permitted, nullptr);
  EXPECT_EQ(copy->permittedCount, 0);
  DeleteTextInfo(copy);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextInfoFromDictionary, ::testing::ValuesIn(kDictionaryCases),
                         [](const auto &info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and they must be unique. Two case names that differ only in
                           // punctuation would collide after the replacement.
                           std::string n = info.param.name;
                           for (char &ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(TextInfoRecord, NoDictionaryGivesAZeroRecord) {
  TextInfo *info = CreateTextInfoWithDictionary(nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->TextType, 0);
  EXPECT_EQ(info->permitted, nullptr);
  DeleteTextInfo(info);
  // The null check comes before the check for copying a record onto itself, so two null pointers
  // are an error (paramErr, -50) and not a successful copy.
  EXPECT_EQ(CopyTextInfo(nullptr, nullptr), -50);
}

// ---- Character rules ---------------------------------------------------------------

struct FilterCase {
  // A plain number, not limited to the named types: the rows with 15 and -1 expect such values to
  // accept their characters.
  SInt16 type;
  const char *accepted;  // UTF-8
  // An empty string means the loop over refused characters has nothing to check.
  const char *refused;
};

// Each type against characters just inside and just outside its set.
const FilterCase kFilterCases[] = {
    {kTextTypeDefault, "a0 \x7f\xc2\xa5\xe6\xbc\xa2\xe2\x82\xac", ""},
    {kTextTypeDefault2, "a0 \xe6\xbc\xa2", ""},
    {kTextTypeDigit, "0189", "a/:-\xef\xbc\x91"},
    {kTextTypeXdigit, "09AFaf", "GgZ-"},
    {kTextTypeAlpha, "AZaz", "09@[`{_"},
    {kTextTypeAlnum, "09AZaz", "_-@ "},
    {kTextTypeCsym, "AZaz_", "09-"},
    {kTextTypeGraph, "!~A\xc2\xa5", " \x7f\xc2\xa1\xc3\xa9"},
    {kTextTypePrint, " !~\xc2\xa5", "\x1f\x7f\xc2\xa1"},
    {kTextTypeAscii, "\x01 ~\xc2\xa5", "\x7f\xc2\xa1\xc3\xa9"},
    {kTextTypeUmGraph, "!~\xc2\xa1\xc3\xa9\xc3\xbf", " \xc4\x80\xe2\x82\xac"},
    {kTextTypeChapter, "09,-", "a ."},
    {kTextTypePageNum, "09,-", "a "},
    {kTextTypePageNum2, "09,-", "a "},
    {kTextTypeSinDigit, "09-", ",a+"},
    {15, "a\xe6\xbc\xa2", ""},
    {-1, "a", ""},
};

TEST(TextRules, EachTypeAcceptsItsOwnCharacters) {
  for (const FilterCase &c : kFilterCases) {
    // Units gives UTF-16 units, so a character beyond U+FFFF would reach the filter as two lone
    // surrogates. The rows keep to characters of one unit, such as U+6F22.
    for (UniChar u : texttest::Units(c.accepted))
      EXPECT_TRUE(UnicodeKeyFilter(u, c.type, 0, nullptr, 0, nullptr)) << "type " << c.type << " U+" << std::hex << u;
    for (UniChar u : texttest::Units(c.refused))
      EXPECT_FALSE(UnicodeKeyFilter(u, c.type, 0, nullptr, 0, nullptr)) << "type " << c.type << " U+" << std::hex << u;
  }
}

// The order of the questions matters: permitted first, then forbidden, then the type. For a digit
// field 'a' passes at the first, '5' fails at the second and 'b' falls through to the third.
// Swapping the first two would refuse '-', which is in both lists.
TEST(TextRules, ListsComeBeforeTheTypeAndPermittedWins) {
  const UniChar permitted[] = {'a', '-'};
  const UniChar forbidden[] = {'-', '5'};
  struct Row {
    SInt16 type;
    UInt32 code;
    bool expected;
  } rows[] = {
      {kTextTypeDigit, 'a', true},       // permitted although no digit
      {kTextTypeDigit, 'b', false},      // the type still refuses the rest
      {kTextTypeDigit, '5', false},      // forbidden although a digit
      {kTextTypeDigit, '-', true},       // in both lists: permitted wins
      {kTextTypeDefault, '5', false},    // forbidden in a field that takes all
      {kTextTypeSinDigit, '4', true},
  };
  for (const Row &r : rows)
    EXPECT_EQ(UnicodeKeyFilter(r.code, r.type, 2, permitted, 2, forbidden), r.expected) << r.code;

  // The record form reads the same lists; a negative count reads nothing.
  TextInfo info{};
  info.TextType = kTextTypeSinDigit;
  UniChar minus[] = {'-'};
  // This points at an array on the stack, so the record must not be given to ClearTextInfo or
  // DeleteTextInfo, which would try to free it.
  info.forbidden = minus;
  info.forbiddenCount = 1;
  EXPECT_FALSE(UnicodeKeyFilterWithTextInfo('-', &info));
  EXPECT_TRUE(UnicodeKeyFilterWithTextInfo('7', &info));
  // The sindigit type itself takes '-', so acceptance here shows that the forbidden list was
  // passed over.
  info.forbiddenCount = -5;
  EXPECT_TRUE(UnicodeKeyFilterWithTextInfo('-', &info));
  // Without a record there is no rule to apply, and even a kanji passes.
  EXPECT_TRUE(UnicodeKeyFilterWithTextInfo(0x6F22, nullptr));
}

TEST(TextRules, CharacterClassesMatchTheirTypes) {
  // The range runs past U+00FF, so the upper edge of umgraph is crossed as well. These lines prove
  // only that function and type agree; which characters belong to a set is fixed by kFilterCases.
  for (UInt32 code = 0; code < 0x180; ++code) {
    EXPECT_EQ(UnicodeIsDigit(code), UnicodeKeyFilter(code, kTextTypeDigit, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsXdigit(code), UnicodeKeyFilter(code, kTextTypeXdigit, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsAlpha(code), UnicodeKeyFilter(code, kTextTypeAlpha, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsAlnum(code), UnicodeKeyFilter(code, kTextTypeAlnum, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsCsym(code), UnicodeKeyFilter(code, kTextTypeCsym, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsGraph(code), UnicodeKeyFilter(code, kTextTypeGraph, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsPrint(code), UnicodeKeyFilter(code, kTextTypePrint, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsAscii(code), UnicodeKeyFilter(code, kTextTypeAscii, 0, nullptr, 0, nullptr));
    EXPECT_EQ(UnicodeIsUmGraph(code), UnicodeKeyFilter(code, kTextTypeUmGraph, 0, nullptr, 0, nullptr));
    // No type is compared here, so the range is written out. Codes 0x80 to 0x9F do not count as
    // control characters.
    EXPECT_EQ(UnicodeIsControl(code), code < 0x20 || code == 0x7F) << code;
  }
}

struct CheckCase {
  SInt16 type;
  const char *text;
  bool valid;
  // 0 when no character is to blame, which includes empty text although that is invalid.
  UInt32 badCode;
};

// A composed character is judged by its first code point: '1' followed by U+0301 passes as a
// digit, although the accent alone is none.
const CheckCase kCheckCases[] = {
    {kTextTypeDigit, "0123", true, 0},
    {kTextTypeDigit, "12a3b", false, 'a'},                  // the first refused one
    {kTextTypeDigit, "", false, 0},                         // empty is no valid text
    {kTextTypeDigit, "1\xcc\x81", true, 0},                 // a digit with a combining accent: one character
    {kTextTypeAlpha, "ab\xf0\x9f\x98\x80", false, 0x1F600}, // a surrogate pair gives its code point
    {kTextTypeDefault, "\xe6\xbc\xa2\xe5\xad\x97", true, 0},
    {kTextTypeChapter, "1,3-5", true, 0},
    {kTextTypeChapter, "1, 3", false, ' '},
};

TEST(TextRules, CheckFindsTheFirstRefusedCharacter) {
  for (const CheckCase &c : kCheckCases) {
    TextInfo info{};
    info.TextType = c.type;
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(texttest::Str(c.text));
    // A value no row expects, so a check that left the output unwritten would fail, also for valid
    // text.
    UInt32 bad = 0xFFFFFFFF;
    EXPECT_EQ(MyCheckCFString(text.as<CFStringRef>(), &info, &bad), c.valid) << c.text;
    EXPECT_EQ(bad, c.badCode) << c.text;
    // The output is optional, and leaving it out must not change the verdict.
    EXPECT_EQ(MyCheckCFString(text.as<CFStringRef>(), &info, nullptr), c.valid) << c.text;
  }
  EXPECT_FALSE(MyCheckCFString(nullptr, nullptr, nullptr));
}

}  // namespace
