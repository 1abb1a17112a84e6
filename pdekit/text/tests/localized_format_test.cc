// Translated formats are used only when they fit the arguments.
#include <gtest/gtest.h>

#include <string>

#include "text/localized_format.h"
#include "text_test_support.h"

using texttest::Str;

namespace {

// Two different values, so that arguments used in the wrong order show up in the text. 9999 is
// 270f in hexadecimal, which the %x and %X rows expect.
const MyFormatArgument kTwoNumbers[] = {{kMyFormatArgInteger, 1, nullptr}, {kMyFormatArgInteger, 9999, nullptr}};

struct FormatCase {
  const char *format;
  const char *expected;  // nullptr: refused
};

// A format may use fewer arguments than it is given, or none, or one of them twice; it is refused
// once it asks for one that does not exist or has another kind.
const FormatCase kFormatCases[] = {
    {"from %d to %d", "from 1 to 9999"},
    {"to %2$d from %1$d", "to 9999 from 1"},
    {"%1$d and again %1$d", "1 and again 1"},
    {"only %d", "only 1"},
    {"none at all", "none at all"},
    {"100%% of %d", "100% of 1"},
    {"%04d-%x", "0001-270f"},
    {"%+d %X", "+1 270F"},
    {"%-3d|", "1  |"},
    {"%d %d %d", nullptr},         // a third argument that was not given
    {"%3$d", nullptr},
    {"%0$d", nullptr},
    {"%@ to %d", nullptr},         // a string where a number is given
    {"%s", nullptr},
    {"%n", nullptr},
    {"%ld", nullptr},
    {"%*d", nullptr},
    {"%.*d", nullptr},
    {"%99999d", nullptr},
    {"%1$d %d", nullptr},          // numbered and plain mixed
    {"trailing %", nullptr},
    {"%f", nullptr},
};

// Checks the yes-or-no answer and the created string against the same row, so the two functions
// cannot drift apart unnoticed.
TEST(CheckedFormat, UsesAFormatOnlyWhenItFitsTheArguments) {
  for (const FormatCase &c : kFormatCases) {
    auto format = tessaro::CFRef<CFTypeRef>::Adopt(Str(c.format));
    auto out = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateStringWithCheckedFormat(format.as<CFStringRef>(), kTwoNumbers, 2));
    EXPECT_EQ(MyFormatFitsArguments(format.as<CFStringRef>(), kTwoNumbers, 2), c.expected != nullptr) << c.format;
    if (c.expected) {
      EXPECT_EQ(Shown(out, ""), c.expected) << c.format;
    } else {
      EXPECT_EQ(out.as<CFStringRef>(), nullptr) << c.format;
    }
  }
}

TEST(CheckedFormat, StringArgumentsAreNeverFormats) {
  // User text that looks like a format is printed as it is.
  auto user = tessaro::CFRef<CFTypeRef>::Adopt(Str("%s%n%@ 100%"));
  // The text is full of conversions that would be refused as a format. As an argument it has to
  // come out unchanged, also when a numbered format prints it twice.
  const MyFormatArgument args[] = {{kMyFormatArgString, 0, user.as<CFStringRef>()}};
  auto out = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateStringWithCheckedFormat(CFSTR("[%@]"), args, 1));
  EXPECT_EQ(Shown(out, ""), "[%s%n%@ 100%]");
  auto numbered = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateStringWithCheckedFormat(CFSTR("%1$@/%1$@"), args, 1));
  EXPECT_EQ(Shown(numbered, ""), "%s%n%@ 100%/%s%n%@ 100%");
  // Strings take no width; a NULL string prints nothing.
  EXPECT_EQ(MyCreateStringWithCheckedFormat(CFSTR("%5@"), args, 1), nullptr);
  // A null string still counts as a given argument: the format fits, and only the text between the
  // brackets is empty.
  const MyFormatArgument none[] = {{kMyFormatArgString, 0, nullptr}};
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateStringWithCheckedFormat(CFSTR("<%@>"), none, 1));
  EXPECT_EQ(Shown(empty, ""), "<>");
}

// The keys have no conversions, so a fallback shows as the bare key and cannot be mistaken for a
// translation. PageNumRangeAlert appears twice because the same translation fits two numbers but
// not an empty argument list.
TEST(CheckedFormat, LocalizedMessagesFallBackToTheKey) {
  struct Row {
    const char *key;
    const MyFormatArgument *args;
    CFIndex count;
    const char *expected;
  } rows[] = {
      {"PageNumRangeAlert", kTwoNumbers, 2, "Enter pages from 1 to 9999."},
      {"ReorderedFormat", kTwoNumbers, 2, "to 9999 from 1"},
      {"BrokenFormat", kTwoNumbers, 2, "BrokenFormat"},     // the translation does not fit
      {"PageNumRangeAlert", nullptr, 0, "PageNumRangeAlert"},  // nor without arguments
      {"NoSuchKey", kTwoNumbers, 2, "NoSuchKey"},
  };
  for (const Row &r : rows) {
    auto key = tessaro::CFRef<CFTypeRef>::Adopt(Str(r.key));
    auto message = tessaro::CFRef<CFTypeRef>::Adopt(MyCreateLocalizedMessage(CFSTR("Core"), key.as<CFStringRef>(), r.args, r.count));
    EXPECT_EQ(Shown(message, ""), r.expected) << r.key;
  }
  // Without a key there is no text to fall back to, so the result is null.
  EXPECT_EQ(MyCreateLocalizedMessage(CFSTR("Core"), nullptr, nullptr, 0), nullptr);
}

}  // namespace
