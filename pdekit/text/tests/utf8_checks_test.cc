// Strict UTF-8 checks: the boundaries of RFC 3629 and strings that cannot
// be converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_info.h"
#include "text_test_support.h"

namespace {

struct SequenceCase {
  std::vector<UInt8> bytes;  // a 0 is appended
  SInt32 length;
};

const SequenceCase kSequenceCases[] = {
    {{0x41}, 1},
    {{0x7F}, 1},
    {{0x00}, 0},
    {{0xC2, 0x80}, 2},
    {{0xDF, 0xBF}, 2},
    {{0xC0, 0x80}, 0},                // overlong NUL
    {{0xC1, 0xBF}, 0},                // overlong
    {{0xC2, 0x41}, 0},                // no continuation
    {{0xC2}, 0},                      // cut short by the NUL
    {{0xE2, 0x82, 0xAC}, 3},          // euro sign
    {{0xE0, 0x9F, 0xBF}, 0},          // overlong three-byte form
    {{0xE0, 0xA0, 0x80}, 3},
    {{0xED, 0x9F, 0xBF}, 3},          // U+D7FF
    {{0xED, 0xA0, 0x80}, 0},          // a surrogate
    {{0xEF, 0xBF, 0xBF}, 3},
    {{0xE2, 0x82}, 0},
    {{0xF0, 0x8F, 0xBF, 0xBF}, 0},    // overlong four-byte form
    {{0xF0, 0x9F, 0x98, 0x80}, 4},    // emoji
    {{0xF4, 0x8F, 0xBF, 0xBF}, 4},    // U+10FFFF
    {{0xF4, 0x90, 0x80, 0x80}, 0},    // above U+10FFFF
    {{0xF5, 0x80, 0x80, 0x80}, 0},
    {{0xFF}, 0},
    {{0x80}, 0},                      // a lone continuation byte
};

TEST(Utf8, OneSequenceAtATime) {
  for (const SequenceCase &c : kSequenceCases) {
    std::vector<UInt8> b = c.bytes;
    b.push_back(0);
    EXPECT_EQ(GetUTF8OneCharNum(b.data()), c.length) << std::hex << int(c.bytes[0]);
  }
  EXPECT_EQ(GetUTF8OneCharNum(nullptr), 0);
}

TEST(Utf8, OctetRanges) {
  EXPECT_TRUE(IsUTF8Octet(0x80, 0x80, 0xBF));
  EXPECT_FALSE(IsUTF8Octet(0x7F, 0x80, 0xBF));
  EXPECT_FALSE(IsUTF8Octet(0xC0, 0x00, 0xFF));
  EXPECT_FALSE(IsUTF8Octet(0xC1, 0x00, 0xFF));
  EXPECT_TRUE(IsUTF8Octet(0xF4, 0x00, 0xFF));
  EXPECT_FALSE(IsUTF8Octet(0xF5, 0x00, 0xFF));
}

TEST(Utf8, CountsStopAtTheFirstBadSequence) {
  // "a", euro, emoji, then an ill-formed byte and more text.
  const UInt8 text[] = {'a', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0xC0, 0x80, 'b', 0};
  EXPECT_EQ(UTF8len(text), 3);
  EXPECT_EQ(GetUTF8CharNum(text), 8);
  EXPECT_TRUE(isUTF8(text, 3));
  EXPECT_FALSE(isUTF8(text, 4));
  EXPECT_FALSE(isUTF8(text, 0));
  EXPECT_FALSE(isUTF8(nullptr, 1));
  const UInt8 shortText[] = {'a', 'b', 0};
  EXPECT_FALSE(isUTF8(shortText, 3));  // the NUL is no character
  EXPECT_EQ(UTF8len(nullptr), 0);
  EXPECT_EQ(GetUTF8CharNum(nullptr), 0);
}

TEST(Utf8, StringsThatConvert) {
  auto good = tessaro::CFRef<CFTypeRef>::Adopt(texttest::Str("ab\xe6\xbc\xa2\xf0\x9f\x98\x80"));
  EXPECT_TRUE(CheckUTF8CFString(good.as<CFStringRef>()));
  EXPECT_TRUE(CheckUTF8CFString(CFSTR("")));
  const UniChar lone[] = {'a', 0xD800, 'b'};
  auto bad = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCharacters(nullptr, lone, 3));
  EXPECT_FALSE(CheckUTF8CFString(bad.as<CFStringRef>()));
  EXPECT_FALSE(CheckUTF8CFString(nullptr));
}

}  // namespace
