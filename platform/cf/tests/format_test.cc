// Formats: printf conversions, %@ and positional arguments.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cf.h"
#include "test_support.h"

namespace {

// Formats values through CFStringCreateWithFormat and compares the text, as UTF-8, with a table of
// expected results. F forwards its arguments to the variadic call, so their C types must suit the
// conversions in the format, and it releases the string before returning plain text. The append
// test joins formatted pieces in one mutable string.
template <class... A>
std::string F(CFStringRef format, A... args) {
  CFStringRef s = CFStringCreateWithFormat(nullptr, nullptr, format, args...);
  std::string out = Shown(s);
  if (s) CFRelease(s);
  return out;
}

TEST(CFStringFormat, Conversions) {
  SInt32 n = 42;
  CFNumberRef num = CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
  // The closing zero matters: %S gets no length and reads UTF-16 units until it meets one.
  const UniChar wide[] = {0x65E5, 0x672C, 0};
  // The strings are formed while the table is built, before the first check, so num must exist by
  // now. In the rows, %hhd keeps the low byte of 300, which is 44; %*d takes its width 4 from the
  // arguments; and 2$ picks the second argument whatever its place in the text.
  const struct {
    std::string got, expected;
  } cases[] = {
      {F(CFSTR("%d"), 42), "42"},
      {F(CFSTR("%02d:%02d"), 7, 5), "07:05"},
      {F(CFSTR("%-4d|"), 3), "3   |"},
      {F(CFSTR("%+d %i"), 5, -6), "+5 -6"},
      {F(CFSTR("%u"), 4000000000u), "4000000000"},
      {F(CFSTR("%ld"), LONG_MAX), "9223372036854775807"},
      {F(CFSTR("%lld"), -1LL), "-1"},
      {F(CFSTR("%hhd"), 300), "44"},
      {F(CFSTR("%02X%02X"), 0xAB, 0x5), "AB05"},
      {F(CFSTR("%x %o"), 255, 8), "ff 10"},
      {F(CFSTR("%f"), 1.5), "1.500000"},
      {F(CFSTR("%5.2f"), 3.14159), " 3.14"},
      {F(CFSTR("%.1f%%"), 99.95), "100.0%"},
      {F(CFSTR("%e"), 12345.0), "1.234500e+04"},
      {F(CFSTR("%g"), 0.5), "0.5"},
      {F(CFSTR("%s"), "h\xC3\xA9llo"), "h\xC3\xA9llo"},
      {F(CFSTR("%.3s|%5s"), "abcdef", "ab"), "abc|   ab"},
      {F(CFSTR("%c%c"), 'o', 'k'), "ok"},
      {F(CFSTR("%@ = %@"), CFSTR("key"), num), "key = 42"},
      {F(CFSTR("[%@]"), (CFTypeRef) nullptr), "[(null)]"},
      {F(CFSTR("%S"), wide), "\xE6\x97\xA5\xE6\x9C\xAC"},
      {F(CFSTR("%*d|"), 4, 7), "   7|"},
      {F(CFSTR("%2$@ %1$@"), CFSTR("world"), CFSTR("hello")), "hello world"},
      {F(CFSTR("%2$d/%1$s"), "b", 1), "1/b"},
      {F(CFSTR("100%% sure")), "100% sure"},
      {F(CFSTR("\xE6\x97\xA5 %d"), 1), "\xE6\x97\xA5 1"},
      {F(CFSTR("%zd %lu"), size_t(5), 6UL), "5 6"},
  };
  for (const auto &c : cases) EXPECT_EQ(c.got, c.expected);
  CFRelease(num);
}

TEST(CFStringFormat, AppendFormat) {
  auto m = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateMutable(nullptr, 0));
  // Appending must keep what is there: "1-" first, then "two" after it.
  CFStringAppendFormat(m.as<CFMutableStringRef>(), nullptr, CFSTR("%d-"), 1);
  CFStringAppendFormat(m.as<CFMutableStringRef>(), nullptr, CFSTR("%@"), CFSTR("two"));
  EXPECT_EQ(Shown(m.as<CFStringRef>()), "1-two");
}

}  // namespace
