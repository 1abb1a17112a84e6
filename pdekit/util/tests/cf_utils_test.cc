/*
 * Checks the typed container look-ups and the small string, number and type helpers. The look-up
 * tests share a fixture that builds one dictionary and one array of known objects, then ask for
 * each entry under different type codes and compare the returned pointers with the stored ones. A
 * look-up therefore has to hand back the stored object itself, or NULL when container, key, index
 * or type does not fit. The string helpers are tested without the fixture, mostly through tables
 * of cases.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "util.h"

namespace {

// Holds one object of each type the codes can select; the tables in the tests compare against
// these members by pointer.
class TypedLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    str_ = CFSTR("text");
    SInt32 n = 7;
    num_ = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &n);
    url_ = CFURLCreateWithString(kCFAllocatorDefault, CFSTR("http://127.0.0.1/"), nullptr);
    arr_ = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    dict_ = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
    inner_ = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                       &kCFTypeDictionaryValueCallBacks);
    // The containers retain what is put in, so the fixture keeps its own reference to each created
    // object and releases it separately in TearDown.
    CFDictionarySetValue(dict_, CFSTR("dict"), inner_);
    CFDictionarySetValue(dict_, CFSTR("array"), arr_);
    CFDictionarySetValue(dict_, CFSTR("string"), str_);
    CFDictionarySetValue(dict_, CFSTR("url"), url_);
    CFDictionarySetValue(dict_, CFSTR("number"), num_);
    CFDictionarySetValue(dict_, CFSTR("bool"), kCFBooleanTrue);
    // The array is already in the dictionary; filling it now still shows through that entry, as
    // both refer to the same object.
    CFArrayAppendValue(arr_, str_);
    CFArrayAppendValue(arr_, num_);
  }
  // str_ is left out because CFSTR yields a constant string that the fixture does not own.
  void TearDown() override {
    CFRelease(dict_);
    CFRelease(inner_);
    CFRelease(arr_);
    CFRelease(url_);
    CFRelease(num_);
  }
  CFStringRef str_;
  CFNumberRef num_;
  CFURLRef url_;
  CFMutableArrayRef arr_;
  CFMutableDictionaryRef dict_, inner_;
};

// Tries each key with each code. The table fixes the meaning of the codes: 0 any type, 1
// dictionary, 2 array, 3 string, 4 URL, 5 number, 6 boolean.
TEST_F(TypedLookupTest, DictionaryValueOnlyWithTheRequestedType) {
  struct Case {
    const char *key;
    CFTypeRef expectedFor[7];  // codes 0..6
  };
  const Case cases[] = {
      {"dict", {inner_, inner_, nullptr, nullptr, nullptr, nullptr, nullptr}},
      {"array", {arr_, nullptr, arr_, nullptr, nullptr, nullptr, nullptr}},
      {"string", {str_, nullptr, nullptr, str_, nullptr, nullptr, nullptr}},
      {"url", {url_, nullptr, nullptr, nullptr, url_, nullptr, nullptr}},
      {"number", {num_, nullptr, nullptr, nullptr, nullptr, num_, nullptr}},
      {"bool", {kCFBooleanTrue, nullptr, nullptr, nullptr, nullptr, nullptr, kCFBooleanTrue}},
      {"missing", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
  };
  for (const auto &c : cases) {
    auto key = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(c.key));
    for (SInt32 code = 0; code <= 6; ++code) {
      EXPECT_EQ(CFDictionaryGetValueWithType(dict_, key.get(), code), c.expectedFor[code])
          << c.key << " code " << code;
      // Starts as a non-null marker, so a NULL afterwards proves that the look-up stored it and
      // did not just leave the variable alone.
      CFTypeRef out = reinterpret_cast<CFTypeRef>(0x1);
      Boolean found = CFDictionaryGetValueIfPresentWithType(dict_, key.get(), &out, code);
      EXPECT_EQ(found, c.expectedFor[code] != nullptr) << c.key << " code " << code;
      EXPECT_EQ(out, c.expectedFor[code]) << c.key << " code " << code;
    }
    // Codes outside 1..6 mean any type.
    EXPECT_EQ(CFDictionaryGetValueWithType(dict_, key.get(), 9), c.expectedFor[0]);
    EXPECT_EQ(CFDictionaryGetValueWithType(dict_, key.get(), -1), c.expectedFor[0]);
  }
}

TEST_F(TypedLookupTest, DictionaryRefusesBadContainersAndArguments) {
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                    &kCFTypeDictionaryValueCallBacks));
  // With dict_ these three codes would all find the "string" entry, so a NULL below comes from the
  // bad container or key and not from a type mismatch.
  for (SInt32 code : {0, 3, 9}) {
    EXPECT_EQ(CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(empty.get()), CFSTR("string"), code), nullptr);
    EXPECT_EQ(CFDictionaryGetValueWithType(nullptr, CFSTR("string"), code), nullptr);
    EXPECT_EQ(CFDictionaryGetValueWithType(dict_, nullptr, code), nullptr);
    // An array passed as a dictionary is not looked into.
    EXPECT_EQ(CFDictionaryGetValueWithType(reinterpret_cast<CFDictionaryRef>(arr_), CFSTR("string"), code), nullptr);
  }
  // The entry exists and has the requested type; the missing out pointer alone makes this false.
  EXPECT_FALSE(CFDictionaryGetValueIfPresentWithType(dict_, CFSTR("string"), nullptr, 3));
  // Not found: *out is set to NULL.
  CFTypeRef out = str_;
  // The key is present but holds a string, while code 5 asks for a number: a wrong type is
  // reported just like a missing key.
  EXPECT_FALSE(CFDictionaryGetValueIfPresentWithType(dict_, CFSTR("string"), &out, 5));
  EXPECT_EQ(out, nullptr);
}

// The array holds a string at 0 and a number at 1, so {0, 5} fails on the type, while -1, 2 and
// 100 fail on the range.
TEST_F(TypedLookupTest, ArrayElementByIndexAndType) {
  struct Case {
    CFIndex index;
    SInt32 code;
    CFTypeRef expected;
  };
  const Case cases[] = {
      {0, 0, str_},    {0, 3, str_},     {0, 5, nullptr}, {1, 5, num_},  {1, 9, num_},
      {2, 0, nullptr},  // index == count
      {-1, 0, nullptr}, {100, 3, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CFArrayGetValueAtIndexWithType(arr_, c.index, c.code), c.expected)
        << "index " << c.index << " code " << c.code;
  EXPECT_EQ(CFArrayGetValueAtIndexWithType(nullptr, 0, 0), nullptr);
  // A dictionary passed as an array is refused by its actual type, the mirror of the dictionary
  // test.
  EXPECT_EQ(CFArrayGetValueAtIndexWithType(reinterpret_cast<CFArrayRef>(dict_), 0, 0), nullptr);
}

TEST(CFStringUtilsTest, EqualityEmptinessAndNumbers) {
  struct Case {
    const char *a, *b;
    bool exactResult, caselessResult;
  };
  const Case cases[] = {
      {"Tray", "Tray", true, true},   {"Tray", "tRAY", false, true}, {"Tray", "Tray ", false, false},
      {"", "", true, true},           {"V320", "V320s", false, false},
  };
  for (const auto &c : cases) {
    auto a = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(c.a));
    auto b = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(c.b));
    auto sa = static_cast<CFStringRef>(a.get()), sb = static_cast<CFStringRef>(b.get());
    // The third argument asks for a case-sensitive comparison: "Tray" and "tRAY" differ with true
    // and match with false. A trailing space or an extra letter counts in both modes.
    EXPECT_EQ(static_cast<bool>(CFStringEqualTo(sa, sb, true)), c.exactResult) << c.a << "|" << c.b;
    EXPECT_EQ(static_cast<bool>(CFStringEqualTo(sa, sb, false)), c.caselessResult) << c.a << "|" << c.b;
  }
  EXPECT_FALSE(CFStringEqualTo(nullptr, CFSTR("x"), false));
  EXPECT_FALSE(CFStringEqualTo(CFSTR("x"), nullptr, true));
  // Two NULLs are not equal, unlike in a plain pointer comparison, whereas CFStringIsEmpty below
  // treats NULL as empty.
  EXPECT_FALSE(CFStringEqualTo(nullptr, nullptr, true));

  EXPECT_TRUE(CFStringIsEmpty(nullptr));
  EXPECT_TRUE(CFStringIsEmpty(CFSTR("")));
  EXPECT_FALSE(CFStringIsEmpty(CFSTR(" ")));

  // INT32_MIN is the edge case: its magnitude does not fit in SInt32, so a conversion that negates
  // first would get it wrong.
  for (SInt32 v : {0, -1, 42, INT32_MAX, INT32_MIN}) {
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithIntValue(v));
    EXPECT_EQ(Shown(s), std::to_string(v));
  }

  SInt32 one = 1;
  auto n = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &one));
  EXPECT_TRUE(CFTypeIsValid(CFSTR("x"), CFStringGetTypeID()));
  // A valid object of another type and a NULL both have to fail, so callers can use one check for
  // both.
  EXPECT_FALSE(CFTypeIsValid(n.get(), CFStringGetTypeID()));
  EXPECT_FALSE(CFTypeIsValid(nullptr, CFStringGetTypeID()));
}

}  // namespace
