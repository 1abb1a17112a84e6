/*
 * Checks that psgets splits a stream at LF, CR or CR LF and loses no byte when the buffer is too
 * small. A helper reads an input to its end, and the tests compare the resulting pieces.
 */
#include "psgets.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Every line psgets returns for the input with the given buffer size.
std::vector<std::string> Lines(const std::string &input, int bufferSize) {
  FILE *f = fmemopen(const_cast<char *>(input.data()), input.size(), "rb");
  std::vector<std::string> lines;
  // Some C libraries refuse a memory stream of 0 bytes. That counts as no lines, just what the
  // empty input expects.
  if (f == nullptr) return lines;
  std::vector<char> buffer(bufferSize);
  for (;;) {
    // The length goes in as the buffer size and comes back as the line's length, so it must be set
    // again for each call.
    int length = bufferSize;
    if (psgets(buffer.data(), &length, f) == nullptr) break;
    EXPECT_EQ(buffer[length], '\0');
    lines.emplace_back(buffer.data(), length);
  }
  fclose(f);
  return lines;
}

struct LineCase {
  const char *name;
  std::string input;
  // Includes the closing 0 byte, so a size of 4 returns at most 3 bytes at a time.
  int bufferSize;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, SplitsLinesAsThePrinterSeesThem) {
  const std::vector<LineCase> cases = {
      {"empty input gives no line", "", 4096, {}},
      {"line feeds", "ab\ncd\n", 4096, {"ab\n", "cd\n"}},
      {"last line without end", "ab\ncd", 4096, {"ab\n", "cd"}},
      {"CR LF stays one line end", "ab\r\ncd\r\n", 4096, {"ab\r\n", "cd\r\n"}},
      {"lone CR ends the line", "ab\rcd", 4096, {"ab\r", "cd"}},
      {"CR at end of input", "ab\r", 4096, {"ab\r"}},
      {"two CRs then LF", "abc\r\r\n", 4096, {"abc\r", "\r\n"}},
      {"0 bytes pass inside a line", std::string("a\0b\n\0\n", 6), 4096,
       {std::string("a\0b\n", 4), std::string("\0\n", 2)}},
      {"full buffer ends a line without its end", "abcdef\n", 4, {"abc", "def", "\n"}},
      {"LF that no longer fits comes next", "ab\r\n", 4, {"ab\r", "\n"}},
  };
  for (const LineCase &c : cases) {
    EXPECT_EQ(Lines(c.input, c.bufferSize), c.lines) << c.name;
  }
}

TEST(LineReaderTest, LongLineArrivesInPiecesOfTheBuffer) {
  std::string line(10000, 'x');
  std::vector<std::string> lines = Lines(line + "\n", 4096);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 4095u);
  EXPECT_EQ(lines[1].size(), 4095u);
  EXPECT_EQ(lines[2].size(), 1811u);  // 1,810 bytes and the line feed
  // 4,095 + 4,095 + 1,811 = 10,001 bytes, the whole input.
  EXPECT_EQ(lines[0] + lines[1] + lines[2], line + "\n");
}

}  // namespace
