// Strict mode: each call the platform would halt on is reported with its name;
// in strict mode without a handler the report ends the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cf.h"
#include "support/strict_violations.h"
#include "test_support.h"

namespace {

using tessaro::testsupport::StrictViolationLog;

// One row of the table: a call to make on a fresh dictionary and a one-element array, and the
// exact report it must cause. The name becomes part of the test's name, so it must be unique and
// consist of letters, digits and underscores.
struct BadCall {
  const char *name;
  std::function<void(CFMutableDictionaryRef dict, CFMutableArrayRef array)> call;
  const char *report;  // "" when the call is sound
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case, where
// it would otherwise dump the struct's bytes.
void PrintTo(const BadCall &c, std::ostream *os) { *os << c.name; }

class StrictCalls : public ::testing::TestWithParam<BadCall> {};

// Runs once per row. The containers are built anew each time, so an edit made by one row cannot
// affect the next.
TEST_P(StrictCalls, AreReportedByName) {
  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
  auto array = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // The single element fixes the bounds the rows rely on: index 1 is out of range for a read but
  // is a valid place to insert.
  CFArrayAppendValue(array.as<CFMutableArrayRef>(), CFSTR("only"));
  // Opened after the set-up and before the call, so that the log covers the call under test.
  StrictViolationLog log;
  GetParam().call(dict.as<CFMutableDictionaryRef>(), array.as<CFMutableArrayRef>());
  // The whole text is compared, so a second report from the same call fails the row as well, and a
  // sound call must leave the log empty.
  EXPECT_EQ(log.Take(), GetParam().report);
}

// Its length of three matters to the rows below: index 3 is the first invalid character, yet an
// empty range may start there.
const CFStringRef kKey = CFSTR("key");

// The casts in some rows pass an object of the wrong type on purpose, to reach the type check
// instead of the null check. Rows that need neither container leave both parameters unnamed.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictCalls,
    ::testing::Values(
        BadCall{"release_null", [](auto, auto) { CFRelease(nullptr); }, "CFRelease: NULL"},
        BadCall{"retain_null", [](auto, auto) { CFRetain(nullptr); }, "CFRetain: NULL"},
        BadCall{"type_of_null", [](auto, auto) { CFGetTypeID(nullptr); }, "CFGetTypeID: NULL"},
        BadCall{"equal_to_null", [](auto, auto) { CFEqual(kKey, nullptr); }, "CFEqual: NULL"},
        BadCall{"length_of_null", [](auto, auto) { CFStringGetLength(nullptr); },
                "CFStringGetLength: NULL"},
        BadCall{"length_of_a_boolean",
                [](auto, auto) { CFStringGetLength((CFStringRef)kCFBooleanTrue); },
                "CFStringGetLength: not a CFString"},
        BadCall{"value_of_null_dictionary",
                [](auto, auto) { CFDictionaryGetValue(nullptr, kKey); },
                "CFDictionaryGetValue: NULL"},
        BadCall{"count_of_an_array_as_dictionary",
                [](auto, CFMutableArrayRef a) { CFDictionaryGetCount((CFDictionaryRef)a); },
                "CFDictionaryGetCount: not a CFDictionary"},
        BadCall{"null_key_looked_up",
                [](CFMutableDictionaryRef d, auto) { CFDictionaryGetValue(d, nullptr); },
                "CFDictionaryGetValue: NULL key"},
        BadCall{"null_key_stored",
                [](CFMutableDictionaryRef d, auto) { CFDictionarySetValue(d, nullptr, kKey); },
                "CFDictionarySetValue: NULL key"},
        BadCall{"null_value_stored",
                [](CFMutableDictionaryRef d, auto) { CFDictionarySetValue(d, kKey, nullptr); },
                "CFDictionarySetValue: NULL value"},
        BadCall{"null_array_value",
                [](auto, CFMutableArrayRef a) { CFArrayAppendValue(a, nullptr); },
                "CFArrayAppendValue: NULL value"},
        BadCall{"index_past_the_end",
                [](auto, CFMutableArrayRef a) { CFArrayGetValueAtIndex(a, 1); },
                "CFArrayGetValueAtIndex: index out of bounds"},
        BadCall{"negative_index",
                [](auto, CFMutableArrayRef a) { CFArrayRemoveValueAtIndex(a, -1); },
                "CFArrayRemoveValueAtIndex: index out of bounds"},
        BadCall{"range_past_the_end",
                [](auto, auto) {
                  // Roomier than the three units asked for, so the range is the one thing wrong
                  // with the call.
                  UniChar buffer[8];
                  // Location 1 plus length 3 ends at 4, one past the three characters of "key".
                  CFStringGetCharacters(kKey, CFRangeMake(1, 3), buffer);
                },
                "CFStringGetCharacters: range out of bounds"},
        BadCall{"character_past_the_end",
                [](auto, auto) { CFStringGetCharacterAtIndex(kKey, 3); },
                "CFStringGetCharacterAtIndex: index out of bounds"},
        BadCall{"edit_of_an_immutable_string",
                [](auto, auto) { CFStringAppend((CFMutableStringRef)kKey, kKey); },
                "CFStringAppend: attempt to mutate an immutable object"},
        BadCall{"null_boolean", [](auto, auto) { CFBooleanGetValue(nullptr); },
                "CFBooleanGetValue: NULL"},
        BadCall{"null_number",
                [](auto, auto) {
                  SInt32 v;
                  CFNumberGetValue(nullptr, kCFNumberSInt32Type, &v);
                },
                "CFNumberGetValue: NULL"},
        // Sound calls stay quiet.
        BadCall{"missing_key_looked_up",
                [](CFMutableDictionaryRef d, auto) { CFDictionaryGetValue(d, CFSTR("none")); }, ""},
        BadCall{"insert_at_the_end",
                [](auto, CFMutableArrayRef a) { CFArrayInsertValueAtIndex(a, 1, kKey); }, ""},
        BadCall{"empty_range_at_the_end",
                [](auto, auto) { CFStringGetCharacters(kKey, CFRangeMake(3, 0), nullptr); }, ""},
        BadCall{"null_in_a_plain_array",
                [](auto, auto) {
                  // Without callbacks the array stores bare pointers and retains nothing, so NULL
                  // is a legitimate value here, unlike in the array the test supplies.
                  CFMutableArrayRef plain = CFArrayCreateMutable(nullptr, 0, nullptr);
                  CFArrayAppendValue(plain, nullptr);
                  // Created inside the row, so it has to be released here; the test's own wrappers
                  // do not cover it.
                  CFRelease(plain);
                },
                ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StrictMode, ToleratesAsBeforeWhenOff) {
  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
  StrictViolationLog log;
  // Must come before the two calls below, which strict mode would report as "CFRelease: NULL" and
  // "CFDictionarySetValue: NULL value".
  TSStrictModeSet(false);
  CFRelease(nullptr);
  CFDictionarySetValue(dict.as<CFMutableDictionaryRef>(), kKey, nullptr);
  EXPECT_EQ(log.Take(), "");
  // The tolerant stand-in keeps what it always kept: the NULL value is stored.
  EXPECT_TRUE(CFDictionaryContainsKey(dict.as<CFDictionaryRef>(), kKey));
  // A NULL result alone could also mean a missing key; the ContainsKey check before it tells the
  // two apart.
  EXPECT_EQ(CFDictionaryGetValue(dict.as<CFDictionaryRef>(), kKey), nullptr);
}

// The block runs in a child process, so switching the mode and removing the handler there leaves
// this process as it was. The death must come with the expected text on stderr, so a crash for
// another reason does not pass.
TEST(StrictModeDeathTest, ReleaseOfNullEndsTheProgramWithItsName) {
  // This style starts the test binary afresh for the child instead of continuing from a bare fork,
  // which matters if other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TSStrictModeSet(true);
        TSStrictSetHandler(nullptr);
        CFRelease(nullptr);
      },
      "strict mode: CFRelease: NULL");
}

}  // namespace
