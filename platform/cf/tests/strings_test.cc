// Strings: conversion into buffers, encodings, comparison, search, edits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cf.h"
#include "support/strict_violations.h"
#include "test_support.h"

namespace {

// The caller owns the result, which is why the tests hand it straight to Adopt.
CFStringRef U(const char *utf8) { return CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8); }

// The size is what the conversion is told, including room for the NUL, and not what the test
// allocates.
struct CStringCase {
  const char *text;  // UTF-8
  CFStringEncoding enc;
  CFIndex bufferSize;
  bool ok;
  const char *bytes;  // expected on success
};

TEST(CFStringBuffer, ConversionFailsRatherThanTruncates) {
  // Many rows come in pairs around the exact size. "\xC3\xA9" takes two bytes in UTF-8 plus the
  // NUL, so 3 succeeds and 2 fails; in Latin-1 it is one byte, so 2 is enough. The two Japanese
  // characters take two bytes each in MacJapanese, hence 5 against 4. Where a row fails with 16
  // bytes, space is not the cause: the encoding lacks the character.
  const CStringCase cases[] = {
      {"abc", kCFStringEncodingASCII, 4, true, "abc"},
      {"abc", kCFStringEncodingASCII, 3, false, nullptr},  // no room for the NUL
      {"abc", kCFStringEncodingUTF8, 1, false, nullptr},
      {"", kCFStringEncodingUTF8, 1, true, ""},
      {"\xC3\xA9", kCFStringEncodingUTF8, 3, true, "\xC3\xA9"},
      {"\xC3\xA9", kCFStringEncodingUTF8, 2, false, nullptr},  // never half a character
      {"\xC3\xA9", kCFStringEncodingASCII, 16, false, nullptr},  // not representable
      {"\xC3\xA9", kCFStringEncodingISOLatin1, 2, true, "\xE9"},
      {"\xC3\xA9", kCFStringEncodingMacRoman, 2, true, "\x8E"},
      {"\xC3\xA9", kCFStringEncodingWindowsLatin1, 2, true, "\xE9"},
      {"\xE2\x82\xAC", kCFStringEncodingISOLatin1, 16, false, nullptr},
      {"\xE2\x82\xAC", kCFStringEncodingWindowsLatin1, 2, true, "\x80"},
      {"\xE2\x82\xAC", kCFStringEncodingMacRoman, 2, true, "\xDB"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", kCFStringEncodingMacJapanese, 5, true, "\x93\xFA\x96\x7B"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", kCFStringEncodingMacJapanese, 4, false, nullptr},
      {"\xE6\x97\xA5", kCFStringEncodingMacRoman, 16, false, nullptr},
      {"a\xF0\x9F\x98\x80", kCFStringEncodingUTF8, 6, true, "a\xF0\x9F\x98\x80"},
      {"a\xF0\x9F\x98\x80", kCFStringEncodingUTF8, 5, false, nullptr},
      {"x\xE2\x84\xA2", kCFStringEncodingMacJapanese, 3, true, "x\xFE"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " enc " + std::to_string(c.enc) + " size " +
                 std::to_string(c.bufferSize));
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(U(c.text));
    ASSERT_TRUE(s);
    // Eight guard bytes follow the size the call is told about. The filler is neither NUL nor text
    // from the table, so an untouched byte can be recognised.
    std::vector<char> buf(c.bufferSize + 8, '\xAA');
    Boolean ok = CFStringGetCString(s.as<CFStringRef>(), buf.data(), c.bufferSize, c.enc);
    EXPECT_EQ(bool(ok), c.ok);
    // Checked after failures as well as successes, since a refused conversion must not overrun the
    // buffer either.
    for (CFIndex i = c.bufferSize; i < CFIndex(buf.size()); ++i)
      ASSERT_EQ(buf[i], '\xAA') << "wrote past the buffer at " << i;
    // The first byte held the filler before the call, so finding NUL on failure proves that the
    // call itself cleared the text. This needs a size of at least one, which the table keeps to.
    if (c.ok) EXPECT_STREQ(buf.data(), c.bytes);
    else EXPECT_EQ(buf[0], '\0') << "a failed conversion leaves no partial text";
  }
}

// The bytes are a std::string and not a char pointer because the UTF-16 rows contain NULs.
struct RoundTripCase {
  CFStringEncoding enc;
  const char *text;  // UTF-8
  std::string bytes;
};

TEST(CFStringEncoding, RoundTripsThroughEachEncoding) {
  // Some plain letters are written as hex escapes, such as \x65 for "e" after \x9F, because a hex
  // escape takes in any hex digits that follow it. The UTF-16 rows show the byte order: U+65E5 is
  // 65 E5 in big-endian and E5 65 in little-endian, and the explicit length of 4 keeps the NULs.
  const RoundTripCase cases[] = {
      {kCFStringEncodingASCII, "Tray 1", "Tray 1"},
      {kCFStringEncodingUTF8, "Gr\xC3\xBC\xC3\x9F\x65 \xE6\x97\xA5", "Gr\xC3\xBC\xC3\x9F\x65 \xE6\x97\xA5"},
      {kCFStringEncodingISOLatin1, "Caf\xC3\xA9 \xC2\xBD", "Caf\xE9 \xBD"},
      {kCFStringEncodingWindowsLatin1, "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x82\xAC", "\x93q\x94 \x80"},
      {kCFStringEncodingMacRoman, "\xC3\xA9t\xC3\xA9 \xE2\x84\xA2", "\x8Et\x8E \xAA"},
      {kCFStringEncodingMacJapanese, "\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4 A", "\x83g\x83\x8C\x83\x43 A"},
      {kCFStringEncodingMacJapanese, "\xC2\xA9\xE2\x80\xA6", "\xFD\xFF"},
      {kCFStringEncodingShiftJIS, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
      {kCFStringEncodingUTF16BE, "A\xE6\x97\xA5", std::string("\0A\x65\xE5", 4)},
      {kCFStringEncodingUTF16LE, "A\xE6\x97\xA5", std::string("A\0\xE5\x65", 4)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " enc " + std::to_string(c.enc));
    ASSERT_TRUE(CFStringIsEncodingAvailable(c.enc));
    auto original = tessaro::CFRef<CFTypeRef>::Adopt(U(c.text));
    CFIndex used = 0;
    CFIndex len = CFStringGetLength(original.as<CFStringRef>());
    // With no buffer this call only measures: the return value counts the UTF-16 units converted,
    // while used receives the bytes needed. Loss byte 0 forbids substitutes, so an unrepresentable
    // character would make the count fall short of len.
    CFIndex converted = CFStringGetBytes(original.as<CFStringRef>(), CFRangeMake(0, len), c.enc, 0,
                                         false, nullptr, 0, &used);
    EXPECT_EQ(converted, len);
    std::string out(used, '\0');
    // The second pass writes into a buffer of exactly the measured size, so a wrong measurement
    // shows up as cut or padded output.
    CFStringGetBytes(original.as<CFStringRef>(), CFRangeMake(0, len), c.enc, 0, false,
                     reinterpret_cast<UInt8 *>(out.data()), used, &used);
    EXPECT_EQ(out, c.bytes);
    // The way back starts from the table's bytes and not from the output above, so an error in one
    // direction cannot hide one in the other. The final false says the bytes are not an external
    // representation and carry no byte order mark.
    auto back = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(c.bytes.data()),
                                          c.bytes.size(), c.enc, false));
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back.get(), original.get())) << Shown(back.as<CFStringRef>());
  }
}

TEST(CFStringEncoding, MalformedInputGivesNoString) {
  // The input must be refused as a whole, with no replacement character or shortened string.
  // "\xC3" announces a second byte that never comes, and "abc" has three bytes where UTF-16 needs
  // pairs.
  const struct {
    std::string bytes;
    CFStringEncoding enc;
  } cases[] = {
      {"\x80", kCFStringEncodingASCII},
      {"\xC3", kCFStringEncodingUTF8},
      {"\xC0\xAF", kCFStringEncodingUTF8},       // overlong
      {"\xED\xA0\x80", kCFStringEncodingUTF8},   // surrogate
      {"\x93", kCFStringEncodingMacJapanese},    // cut-off lead byte
      {"abc", kCFStringEncodingUTF16BE},         // odd length
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.enc);
    CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(c.bytes.data()),
                                            c.bytes.size(), c.enc, false);
    EXPECT_EQ(s, nullptr);
    // Reached with a string only when the expectation above has failed. The guard keeps null away
    // from CFRelease in the normal case.
    if (s) CFRelease(s);
  }
}

TEST(CFStringEncoding, GetBytesHonoursLossByteAndBufferLimit) {
  // The literal is split before "b", which would otherwise be read as another digit of the hex
  // escape. The string has four UTF-16 units and takes 1 + 2 + 3 + 1 = 7 bytes in UTF-8.
  auto s = tessaro::CFRef<CFTypeRef>::Adopt(U("a\xC3\xA9\xE2\x82\xAC" "b"));  // a é € b
  UInt8 buf[16] = {};
  CFIndex used = 0;
  // With '?' as the loss byte, the two characters ASCII lacks become one '?' each, so four units
  // give four bytes.
  EXPECT_EQ(CFStringGetBytes(s.as<CFStringRef>(), CFRangeMake(0, 4), kCFStringEncodingASCII, '?',
                             false, buf, sizeof buf, &used), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), used), "a??b");
  // Loss byte 0 stops the conversion at the first character that does not fit the encoding. "a" is
  // converted and "é" is not, so one unit and one byte are reported.
  EXPECT_EQ(CFStringGetBytes(s.as<CFStringRef>(), CFRangeMake(0, 4), kCFStringEncodingASCII, 0,
                             false, buf, sizeof buf, &used), 1);
  EXPECT_EQ(used, 1);
  // Three bytes of room: "a" and "é" (2 bytes) fit, "€" (3 bytes) does not.
  EXPECT_EQ(CFStringGetBytes(s.as<CFStringRef>(), CFRangeMake(0, 4), kCFStringEncodingUTF8, 0,
                             false, buf, 3, &used), 2);
  // Differs from the returned 2 because this counts bytes: one for "a" and two for "é".
  EXPECT_EQ(used, 3);
  // Only the round trip is checked, not the bytes in between, so the test does not depend on the
  // byte order chosen for plain UTF-16.
  auto ext = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateExternalRepresentation(nullptr, s.as<CFStringRef>(),
                                                    kCFStringEncodingUTF16, 0));
  auto back = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateFromExternalRepresentation(nullptr, ext.as<CFDataRef>(),
                                                         kCFStringEncodingUTF16));
  EXPECT_TRUE(CFEqual(back.get(), s.get()));
}

TEST(CFStringCompare, FlagsChangeTheOrder) {
  // Without flags the units are compared one by one: '1' sorts before '9', so "file10" comes
  // before "file9", and U+00E9 comes after 'e'. Numerically 10 is greater than 9, and 010 equals
  // 10. Case-insensitive comparison uses full folding, so "ß" matches "SS" although the lengths
  // differ.
  const struct {
    const char *a, *b;
    CFStringCompareFlags flags;
    CFComparisonResult expected;
  } cases[] = {
      {"abc", "abc", 0, kCFCompareEqualTo},
      {"abc", "ABC", 0, kCFCompareGreaterThan},
      {"abc", "ABC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"a", "b", 0, kCFCompareLessThan},
      {"ab", "abc", 0, kCFCompareLessThan},
      {"file10", "file9", 0, kCFCompareLessThan},
      {"file10", "file9", kCFCompareNumerically, kCFCompareGreaterThan},
      {"file010", "file10", kCFCompareNumerically, kCFCompareEqualTo},
      {"\xC3\xA9", "e\xCC\x81", 0, kCFCompareGreaterThan},
      {"\xC3\xA9", "e\xCC\x81", kCFCompareNonliteral, kCFCompareEqualTo},
      {"Stra\xC3\x9F" "e", "STRASSE", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {"resume", "r\xC3\xA9sum\xC3\xA9", kCFCompareDiacriticInsensitive, kCFCompareEqualTo},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto a = tessaro::CFRef<CFTypeRef>::Adopt(U(c.a));
    auto b = tessaro::CFRef<CFTypeRef>::Adopt(U(c.b));
    EXPECT_EQ(CFStringCompare(a.as<CFStringRef>(), b.as<CFStringRef>(), c.flags), c.expected);
  }
}

TEST(CFStringSearch, FindPrefixAndSuffix) {
  // Positions count from the start of the text, even when searching backwards: in "PageSize A4 A4"
  // the matches lie at 9 and 12. Anchored allows a match at the start alone, and together with
  // backwards at the end alone: 11 units less 2 gives 9. An empty needle is never found, not found
  // at 0.
  const struct {
    const char *hay, *needle;
    CFStringCompareFlags flags;
    CFIndex location;
  } cases[] = {
      {"PageSize A4 A4", "A4", 0, 9},
      {"PageSize A4 A4", "A4", kCFCompareBackwards, 12},
      {"PageSize A4", "a4", 0, kCFNotFound},
      {"PageSize A4", "a4", kCFCompareCaseInsensitive, 9},
      {"PageSize A4", "Size", kCFCompareAnchored, kCFNotFound},
      {"PageSize A4", "Page", kCFCompareAnchored, 0},
      {"PageSize A4", "A4", kCFCompareAnchored | kCFCompareBackwards, 9},
      {"abc", "", 0, kCFNotFound},
      {"ab", "abc", 0, kCFNotFound},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
    auto h = tessaro::CFRef<CFTypeRef>::Adopt(U(c.hay));
    auto n = tessaro::CFRef<CFTypeRef>::Adopt(U(c.needle));
    CFRange r = CFStringFind(h.as<CFStringRef>(), n.as<CFStringRef>(), c.flags);
    EXPECT_EQ(r.location, c.location);
  }
  EXPECT_TRUE(CFStringHasPrefix(CFSTR("com.example.x"), CFSTR("com.")));
  // The prefix is longer than the text, so the comparison must fail without reading past the end.
  EXPECT_FALSE(CFStringHasPrefix(CFSTR("com"), CFSTR("com.")));
  EXPECT_TRUE(CFStringHasSuffix(CFSTR("x.plist"), CFSTR(".plist")));
  EXPECT_FALSE(CFStringHasSuffix(CFSTR("x.plist"), CFSTR(".PLIST")));
  CFRange found;
  // The range covers the five characters of the text, and the first digit, '1', is at index 3.
  EXPECT_TRUE(CFStringFindCharacterFromSet(CFSTR("ab 12"),
                                           CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit),
                                           CFRangeMake(0, 5), 0, &found));
  EXPECT_EQ(found.location, 3);
}

TEST(CFStringEdit, MutableEditsAndImmutableStaysIntact) {
  // A maximum length of 0 means no limit, so the copy can grow through the edits below.
  auto m = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("  one, two, one  ")));
  CFMutableStringRef s = m.as<CFMutableStringRef>();
  CFStringTrimWhitespace(s);
  EXPECT_EQ(Shown(s), "one, two, one");
  // The result is the number of replacements, not a position. The range uses the length after
  // trimming; the original length would reach past the end.
  EXPECT_EQ(CFStringFindAndReplace(s, CFSTR("one"), CFSTR("1"), CFRangeMake(0, CFStringGetLength(s)), 0), 2);
  EXPECT_EQ(Shown(s), "1, two, 1");
  CFStringInsert(s, 0, CFSTR("["));
  CFStringAppend(s, CFSTR("]"));
  // The text is now "[1, two, 1]", where "two" occupies indices 4 to 6. The range counts the "["
  // inserted before, so the order of these edits matters.
  CFStringReplace(s, CFRangeMake(4, 3), CFSTR("2"));
  EXPECT_EQ(Shown(s), "[1, 2, 1]");
  CFStringDelete(s, CFRangeMake(0, 1));
  // The text has no letters at this point. The "x" is appended afterwards and therefore stays
  // lower case.
  CFStringUppercase(s, nullptr);
  CFStringAppendCString(s, "x\xC3\xA9", kCFStringEncodingUTF8);
  EXPECT_EQ(Shown(s), "1, 2, 1]x\xC3\xA9");
  // Source and target are the same object, so the text must be taken as it was before the append.
  // Ten units become twenty.
  CFStringAppend(s, s);  // appending itself
  EXPECT_EQ(CFStringGetLength(s), 20);

  // "e" followed by a combining acute accent is two units, which composition joins into the single
  // U+00E9.
  auto nfd = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("e\xCC\x81")));
  CFStringNormalize(nfd.as<CFMutableStringRef>(), kCFStringNormalizationFormC);
  EXPECT_EQ(Shown(nfd.as<CFStringRef>()), "\xC3\xA9");
  EXPECT_EQ(CFStringGetLength(nfd.as<CFStringRef>()), 1);

  // Edits of an immutable string are reported, then ignored.
  tessaro::testsupport::StrictViolationLog log;
  CFStringRef constant = CFSTR("fixed");
  // The cast satisfies the compiler but does not make the constant mutable; the check happens at
  // run time.
  CFStringAppend((CFMutableStringRef)constant, CFSTR("!"));
  CFStringDelete((CFMutableStringRef)constant, CFRangeMake(0, 2));
  // Reports are joined with "; " in the order of the calls, so both edits must have been refused,
  // and in this order.
  EXPECT_EQ(log.Take(),
            "CFStringAppend: attempt to mutate an immutable object; "
            "CFStringDelete: attempt to mutate an immutable object");
  EXPECT_EQ(Shown(constant), "fixed");
}

TEST(CFStringText, ComposedCharactersFollowGraphemeBreaks) {
  auto s = tessaro::CFRef<CFTypeRef>::Adopt(U("e\xCC\x81x\xF0\x9F\x98\x80\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"));  // é x 😀 🇯🇵
  // By UTF-16 units, the accented "e" covers 0 and 1, "x" is 2, the emoji is the pair 3 and 4, and
  // the flag is two surrogate pairs, 5 to 8. An index in the middle of a cluster must give the
  // whole cluster: 8, the last unit of the flag, gives location 5 and length 4.
  const struct {
    CFIndex at, location, length;
  } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 2, 1}, {3, 3, 2}, {4, 3, 2}, {5, 5, 4}, {8, 5, 4}};
  for (const auto &c : cases) {
    CFRange r = CFStringGetRangeOfComposedCharactersAtIndex(s.as<CFStringRef>(), c.at);
    EXPECT_EQ(r.location, c.location) << c.at;
    EXPECT_EQ(r.length, c.length) << c.at;
  }
}

TEST(CFStringText, SplitJoinAndNumbers) {
  // Two separators in a row enclose an empty part, which is kept: the parts are "a", "b", "" and
  // "c".
  auto parts = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateArrayBySeparatingStrings(nullptr, CFSTR("a::b::::c"), CFSTR("::")));
  ASSERT_EQ(CFArrayGetCount(parts.as<CFArrayRef>()), 4);
  EXPECT_EQ(Shown((CFStringRef)CFArrayGetValueAtIndex(parts.as<CFArrayRef>(), 2)), "");
  // Joining must bring the empty part back as two adjacent slashes.
  auto joined = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateByCombiningStrings(nullptr, parts.as<CFArrayRef>(), CFSTR("/")));
  EXPECT_EQ(Shown(joined.as<CFStringRef>()), "a/b//c");

  // Parsing skips leading blanks, takes a sign and stops at the first character that does not
  // belong, so "  -7x" gives -7 and text without a number gives 0. An integer too large is held at
  // the SInt32 maximum, 2147483647. The exponent counts for the double alone, so "1e3" is 1 as an
  // integer and 1000 as a double.
  const struct {
    const char *text;
    SInt32 i;
    double d;
  } numbers[] = {{"42", 42, 42}, {"  -7x", -7, -7}, {"+3.5", 3, 3.5}, {"abc", 0, 0},
                 {"99999999999", 2147483647, 99999999999.0}, {"1e3", 1, 1000}};
  for (const auto &n : numbers) {
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(U(n.text));
    EXPECT_EQ(CFStringGetIntValue(s.as<CFStringRef>()), n.i) << n.text;
    EXPECT_DOUBLE_EQ(CFStringGetDoubleValue(s.as<CFStringRef>()), n.d) << n.text;
  }
}

TEST(CFStringConstant, InternedAndImmortal) {
  CFStringRef a = CFSTR("interned key");
  // Compares pointers, not text: the same literal used twice must give the same object.
  EXPECT_EQ(a, CFSTR("interned key"));
  // Nothing was retained, so these releases would destroy an ordinary string. The constant must
  // ignore them, and the checks that follow still read it.
  for (int i = 0; i < 5; ++i) CFRelease(a);
  EXPECT_EQ(Shown(a), "interned key");
  EXPECT_STREQ(CFStringGetCStringPtr(a, kCFStringEncodingUTF8), "interned key");
  // Whether the copy is a new object or the same one is left open; it must be equal and, as equal
  // objects must, have the same hash.
  auto copy = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateCopy(nullptr, a));
  EXPECT_TRUE(CFEqual(copy.get(), a));
  EXPECT_EQ(CFHash(copy.get()), CFHash(a));
}

}  // namespace
