/*
 * Pins the edge behaviour of the decimal parser and of the hexadecimal encoder and decoder. The
 * codec tests fill the output with a guard character first, so that a write past the terminator
 * shows up, and a last test sends all 256 byte values through both directions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util.h"

namespace {

// Parsing stops at the first character that is not a digit, and only one leading minus is
// accepted. Leading blanks and a plus sign therefore give 0, as does a null pointer.
TEST(Str2NumTest, SignDigitsAndStops) {
  struct Case {
    const char *text;
    SInt32 expected;
  };
  const Case cases[] = {
      {"-42x", -42}, {"4-2", 4},   {"abc", 0},   {"--5", 0},  {"", 0},         {"-", 0},
      {"007", 7},    {" 5", 0},    {"+5", 0},    {"12 34", 12}, {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      // Beyond the range the value saturates instead of overflowing.
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
  };
  for (const auto &c : cases) EXPECT_EQ(str2num(c.text), c.expected) << "\"" << c.text << "\"";
  EXPECT_EQ(str2num(nullptr), 0);
}

constexpr char kGuard = '#';

TEST(HexCodecTest, EncodeWritesExactlyTwoDigitsPerByteAndTheTerminator) {
  struct Case {
    std::string bytes;
    const char *hex;
  };
  const Case cases[] = {
      {std::string("\x00\xAB", 2), "00AB"},
      {std::string("\xFF\x10\x09", 3), "FF1009"},
      {"", ""},
      {std::string("\x7F\x80\xC3\xA9", 4), "7F80C3A9"},
  };
  for (const auto &c : cases) {
    char out[32];
    std::memset(out, kGuard, sizeof out);
    SInt32 n = static_cast<SInt32>(c.bytes.size());
    EXPECT_EQ(TSCStringEncode(reinterpret_cast<const UInt8 *>(c.bytes.data()), out, n), 2 * n);
    EXPECT_STREQ(out, c.hex);
    // For n bytes the digits fill 0 to 2n-1 and the terminator sits at 2n, so 2n+1 is the first
    // byte that must keep the guard.
    EXPECT_EQ(out[2 * n + 1], kGuard) << "wrote past the terminator";
  }
  char out[4];
  UInt8 b = 1;
  EXPECT_EQ(TSCStringEncode(nullptr, out, 1), 0);
  EXPECT_EQ(TSCStringEncode(&b, nullptr, 1), 0);
}

TEST(HexCodecTest, DecodeOfPairsWithTerminatorAndLimits) {
  struct Case {
    const char *hex;
    SInt32 length;
    SInt32 expectedCount;
    std::string expectedBytes;
  };
  // For "ab" the digit values are 'a' - 'A' + 10 = 42 and 43, so the byte is (42 << 4) + 43 = 715,
  // which keeps 0xCB in its low eight bits. In "ABC" with length 6 the lone C has no partner and
  // is dropped.
  const Case cases[] = {
      {"00AB", 4, 2, std::string("\x00\xAB", 2)},
      {"00A", 3, 0, ""},                           // odd count
      {"ABCDEF", 4, 2, "\xAB\xCD"},                // only length characters are read
      {"", 0, 0, ""},
      {"7F80C3A9", 8, 4, "\x7F\x80\xC3\xA9"},
      // Lower case is not a hexadecimal digit here: it counts from "A".
      {"ab", 2, 1, std::string(1, static_cast<char>(((('a' - 'A' + 10) << 4) + ('b' - 'A' + 10)) & 0xFF))},
      // Text shorter than length: decoding stops at its end.
      {"AB", 6, 1, "\xAB"},
      {"ABC", 6, 1, "\xAB"},
  };
  for (const auto &c : cases) {
    UInt8 out[16];
    std::memset(out, kGuard, sizeof out);
    SInt32 count = TSCStringDecode(c.hex, out, c.length);
    EXPECT_EQ(count, c.expectedCount) << c.hex << "/" << c.length;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), count), c.expectedBytes) << c.hex;
    // An even length ends the output with a zero byte even when nothing was decoded, so the buffer
    // needs length / 2 + 1 bytes. An odd length is refused before anything is written.
    if (c.length % 2 == 0) {
      EXPECT_EQ(out[count], 0) << "terminator after the bytes of " << c.hex;
      EXPECT_EQ(out[count + 1], kGuard) << "wrote past the terminator for " << c.hex;
    } else {
      EXPECT_EQ(out[0], kGuard) << "odd length must write nothing";
    }
  }
  // The length -2 is even, so a parity check alone would not refuse it.
  UInt8 out[4];
  EXPECT_EQ(TSCStringDecode(nullptr, out, 2), 0);
  EXPECT_EQ(TSCStringDecode("AB", nullptr, 2), 0);
  EXPECT_EQ(TSCStringDecode("AB", out, -2), 0);
}

TEST(HexCodecTest, EveryByteSurvivesTheRoundTrip) {
  UInt8 bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<UInt8>(i);
  // 256 bytes need 512 digits and the terminator; the way back needs 256 bytes and one more for
  // its own zero.
  char hex[513];
  ASSERT_EQ(TSCStringEncode(bytes, hex, 256), 512);
  for (const char *p = hex; *p; ++p) EXPECT_TRUE((*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F')) << *p;
  UInt8 back[257];
  ASSERT_EQ(TSCStringDecode(hex, back, 512), 256);
  EXPECT_EQ(std::memcmp(bytes, back, 256), 0);
  EXPECT_EQ(back[256], 0);
}

}  // namespace
