// Texts from the printer become clean UTF-8 within the caller's buffer.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "util/printer_text.h"

namespace {

// The size counts the terminator, and it must stay below the 80 bytes of the test's buffer because
// the byte at that index is read as a guard.
struct Case {
  const char *what;
  std::string in;
  size_t size;
  std::string out;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class PrinterText : public ::testing::TestWithParam<Case> {};

TEST_P(PrinterText, CopiesCleanTextWithinTheBuffer) {
  const Case &c = GetParam();
  char buffer[80];
  memset(buffer, 'Z', sizeof buffer);
  size_t n = PrinterTextCopy(buffer, c.size, c.in.data(), c.in.size());
  EXPECT_EQ(std::string(buffer, n), c.out);
  EXPECT_EQ(buffer[n], 0);
  EXPECT_EQ(buffer[c.size], 'Z');  // nothing past the buffer

  // The string variant takes its limit without the terminator, so size - 1 gives both routines the
  // same room and the same expected text.
  CFStringRef s = PrinterTextCreateString(c.in.data(), c.in.size(), c.size - 1);
  ASSERT_NE(s, nullptr);
  char back[80];
  ASSERT_TRUE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingUTF8));
  EXPECT_EQ(std::string(back), c.out);
  CFRelease(s);
}

// With size 7 there is room for 6 bytes: "abc" and one three-byte character fill it, and the
// second character is left out whole. Of an escape sequence only the ESC byte goes, so "[2J" stays
// as text. Each invalid byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterText,
    ::testing::Values(Case{"plain", "Photo.icc", 32, "Photo.icc"},
                      Case{"controls removed", "a\nb\r\x1b[2Jc\x7f\xc2\x85", 32, "ab[2Jc"},
                      Case{"invalid bytes replaced", "x\xff\xc3y", 32, "x\xef\xbf\xbd\xef\xbf\xbdy"},
                      Case{"cut at a character boundary", "abc\xe3\x81\x82\xe3\x81\x82", 7, "abc\xe3\x81\x82"},
                      Case{"70 bytes into 32", std::string(70, 'n'), 32, std::string(31, 'n')},
                      Case{"embedded NUL dropped", std::string("ab\0cd", 5), 32, "abcd"}),
    [](const ::testing::TestParamInfo<Case> &info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so blanks in
      // the description are replaced.
      std::string name;
      for (char ch : std::string(info.param.what)) name += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
