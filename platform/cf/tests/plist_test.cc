// Property lists: XML and binary, the three mutability options, key order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cf.h"
#include "support/strict_violations.h"
#include "test_support.h"

namespace {

// Takes one fixture through reading, writing and deep copying, and checks value types, key order
// and which parts may be edited. The XML is parsed directly or first turned into binary by
// BinaryOfFixture, so both formats meet the same expectations. PlistRead repeats one test body
// over two formats and three mutability options. The remaining tests cover round trips, refused
// input and copies. The key names, values and order here are repeated in the checks, so a change
// to the fixture has to be made there too.
const char kXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>zeta</key><string>T&amp;S 日本</string>
  <key>alpha</key><integer>-12</integer>
  <key>mid</key><real>2.5</real>
  <key>flag</key><true/>
  <key>when</key><date>2001-01-02T00:00:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>list</key><array><string>one</string><integer>2</integer></array>
  <key>nested</key><dict><key>b</key><string>x</string><key>a</key><false/></dict>
</dict>
</plist>
)";

// Must list the fixture's outer keys as they appear in it. The order is not alphabetical, so a
// reader or writer that sorted keys would be caught.
const std::vector<std::string> kOrder = {"zeta", "alpha", "mid", "flag", "when", "blob", "list", "nested"};

// Takes the length from the string, so embedded NULs are kept. The caller owns the result.
CFDataRef Bytes(const std::string &s) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(s.data()), s.size());
}

// The buffer is sized from the count before it is filled; the keys stay owned by the dictionary
// and are copied out as text.
std::vector<std::string> Keys(CFDictionaryRef d) {
  std::vector<const void *> k(CFDictionaryGetCount(d));
  CFDictionaryGetKeysAndValues(d, k.data(), nullptr);
  std::vector<std::string> out;
  for (const void *x : k) out.push_back(Shown((CFStringRef)x));
  return out;
}

// Reads the XML and writes it as binary, so the binary cases also depend on the XML reader and the
// binary writer. A failure there can show up as a failed PlistRead case. The caller owns the data.
CFDataRef BinaryOfFixture() {
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(Bytes(kXml));
  auto plist = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), 0, nullptr, nullptr));
  return CFPropertyListCreateData(nullptr, plist.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
}

struct MutabilityCase {
  bool binary;
  CFOptionFlags option;
};

void PrintTo(const MutabilityCase &c, std::ostream *os) {
  *os << (c.binary ? "binary" : "xml") << " option " << c.option;
}

// Uses the option as an index, so it relies on the three options having the values 0, 1 and 2.
// Binary with option 1 becomes "BinaryMutableContainers".
std::string CaseName(const ::testing::TestParamInfo<MutabilityCase> &info) {
  static const char *kOptions[] = {"Immutable", "MutableContainers", "MutableContainersAndLeaves"};
  return std::string(info.param.binary ? "Binary" : "Xml") + kOptions[info.param.option];
}

class PlistRead : public ::testing::TestWithParam<MutabilityCase> {};

TEST_P(PlistRead, TypesOrderAndMutability) {
  const MutabilityCase c = GetParam();
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(c.binary ? BinaryOfFixture() : Bytes(kXml));
  ASSERT_TRUE(data);
  // Starts as a format that no case expects, so a reader that left it unset would fail the check
  // below.
  CFPropertyListFormat format = kCFPropertyListOpenStepFormat;
  CFErrorRef error = nullptr;
  auto plist = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), c.option, &format, &error));
  ASSERT_TRUE(plist);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(format, c.binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0);
  // Cast to the mutable type whatever the option, so that the same edits can be tried in each
  // case. The cast itself grants nothing.
  auto root = plist.as<CFMutableDictionaryRef>();
  ASSERT_EQ(CFGetTypeID(root), CFDictionaryGetTypeID());
  EXPECT_EQ(Keys(root), kOrder);  // the file's order

  auto zeta = (CFMutableStringRef)CFDictionaryGetValue(root, CFSTR("zeta"));
  EXPECT_EQ(Shown(zeta), "T&S \xE6\x97\xA5\xE6\x9C\xAC");
  SInt32 alpha = 0;
  EXPECT_TRUE(CFNumberGetValue((CFNumberRef)CFDictionaryGetValue(root, CFSTR("alpha")), kCFNumberSInt32Type, &alpha));
  EXPECT_EQ(alpha, -12);
  auto mid = (CFNumberRef)CFDictionaryGetValue(root, CFSTR("mid"));
  // The value must stay a floating-point number, not just compare equal to 2.5.
  EXPECT_TRUE(CFNumberIsFloatType(mid));
  // A pointer comparison: booleans are shared constants, so the reader has to return that very
  // object.
  EXPECT_EQ(CFDictionaryGetValue(root, CFSTR("flag")), kCFBooleanTrue);
  auto when = (CFDateRef)CFDictionaryGetValue(root, CFSTR("when"));
  ASSERT_EQ(CFGetTypeID(when), CFDateGetTypeID());
  // The fixture's date is one day after the 2001 reference date, which is 24 * 3600 = 86400
  // seconds.
  EXPECT_DOUBLE_EQ(CFDateGetAbsoluteTime(when), 86400.0);
  auto blob = (CFMutableDataRef)CFDictionaryGetValue(root, CFSTR("blob"));
  ASSERT_EQ(CFDataGetLength(blob), 3);
  EXPECT_EQ(CFDataGetBytePtr(blob)[2], 2);
  auto list = (CFMutableArrayRef)CFDictionaryGetValue(root, CFSTR("list"));
  auto nested = (CFMutableDictionaryRef)CFDictionaryGetValue(root, CFSTR("nested"));
  // "b" stands before "a" in the fixture, so order is checked inside nested dictionaries as well.
  std::vector<std::string> nestedOrder = {"b", "a"};
  EXPECT_EQ(Keys(nested), nestedOrder);

  // Try every kind of edit; only the allowed ones take effect, the others
  // are reported.
  bool containers = c.option != kCFPropertyListImmutable;
  bool leaves = c.option == kCFPropertyListMutableContainersAndLeaves;
  // Declared before the edits so that it collects the reports of the refused ones.
  tessaro::testsupport::StrictViolationLog log;
  // The order of these five edits is part of the test, because the expected text lists the reports
  // in the same order: three on containers, then two on leaves.
  CFDictionarySetValue(root, CFSTR("added"), kCFBooleanTrue);
  CFArrayAppendValue(list, CFSTR("three"));
  CFDictionaryRemoveValue(nested, CFSTR("a"));
  CFStringAppend(zeta, CFSTR("!"));
  CFDataAppendBytes(blob, reinterpret_cast<const UInt8 *>("x"), 1);
  const std::string immutable = ": attempt to mutate an immutable object";
  std::string expected;
  // This part can end with a separator because frozen containers imply frozen leaves, so the leaf
  // part follows it. With both kinds mutable the expected text stays empty.
  if (!containers)
    expected = "CFDictionarySetValue" + immutable + "; CFArrayAppendValue" + immutable +
               "; CFDictionaryRemoveValue" + immutable + "; ";
  if (!leaves) expected += "CFStringAppend" + immutable + "; CFDataAppendBytes" + immutable;
  EXPECT_EQ(log.Take(), expected);
  EXPECT_EQ(CFDictionaryContainsKey(root, CFSTR("added")), containers);
  // The effects must agree with the reports. An allowed edit takes the list from 2 to 3, the
  // nested dictionary from 2 to 1 and the data from 3 to 4; a refused one leaves the count as it
  // was.
  EXPECT_EQ(CFArrayGetCount(list), containers ? 3 : 2);
  EXPECT_EQ(CFDictionaryGetCount(nested), containers ? 1 : 2);
  EXPECT_EQ(CFStringHasSuffix(zeta, CFSTR("!")), leaves);
  EXPECT_EQ(CFDataGetLength(blob), leaves ? 4 : 3);
}

// Two formats times three options give six tests, named by CaseName.
INSTANTIATE_TEST_SUITE_P(
    FormatsAndOptions, PlistRead,
    ::testing::Values(MutabilityCase{false, kCFPropertyListImmutable},
                      MutabilityCase{false, kCFPropertyListMutableContainers},
                      MutabilityCase{false, kCFPropertyListMutableContainersAndLeaves},
                      MutabilityCase{true, kCFPropertyListImmutable},
                      MutabilityCase{true, kCFPropertyListMutableContainers},
                      MutabilityCase{true, kCFPropertyListMutableContainersAndLeaves}),
    CaseName);

TEST(PlistWrite, RoundTripsInBothFormats) {
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(Bytes(kXml));
  auto original = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), 0, nullptr, nullptr));
  for (CFPropertyListFormat f : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    SCOPED_TRACE(f);
    CFErrorRef err = nullptr;
    auto written = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateData(nullptr, original.get(), f, 0, &err));
    ASSERT_TRUE(written);
    CFPropertyListFormat got;
    auto back = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, written.as<CFDataRef>(), 0, &got, nullptr));
    // The reader detects the format from the bytes, so it must name the one just written.
    EXPECT_EQ(got, f);
    EXPECT_TRUE(CFEqual(back.get(), original.get()));
    // Dictionary equality does not depend on key order, so the order is checked separately for
    // XML.
    if (f == kCFPropertyListXMLFormat_v1_0) {
      EXPECT_EQ(Keys(back.as<CFDictionaryRef>()), kOrder) << "written in insertion order";
    }
  }
  // The shorter call takes no format and gives XML; its text is searched to see the order in the
  // bytes themselves, without reading them back.
  auto xml = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateXMLData(nullptr, original.get()));
  std::string text(reinterpret_cast<const char *>(CFDataGetBytePtr(xml.as<CFDataRef>())),
                   CFDataGetLength(xml.as<CFDataRef>()));
  EXPECT_NE(text.find("<key>zeta</key>"), std::string::npos);
  EXPECT_LT(text.find("<key>zeta</key>"), text.find("<key>alpha</key>"));
}

TEST(PlistErrors, BadInputAndNonPropertyLists) {
  // An empty input, plain text, a dictionary left open, and a binary header followed by two NULs
  // but no trailer. The last one needs its explicit length of 10, or the string would end at the
  // first NUL.
  const std::string bad[] = {"", "garbage", "<plist><dict><key>a</key></plist>",
                             std::string("bplist00\0\0", 10)};
  for (const std::string &b : bad) {
    auto data = tessaro::CFRef<CFTypeRef>::Adopt(Bytes(b));
    CFErrorRef err = nullptr;
    CFPropertyListRef p = CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), 0, nullptr, &err);
    EXPECT_EQ(p, nullptr) << b;
    if (p) CFRelease(p);
    // Asserted, because the next lines use the error.
    ASSERT_NE(err, nullptr) << b;
    EXPECT_EQ(CFErrorGetCode(err), kCFPropertyListReadCorruptError);
    CFRelease(err);
    // The older call reports failure as a string instead of an error object, and the caller has to
    // release that string.
    CFStringRef errorString = nullptr;
    p = CFPropertyListCreateFromXMLData(nullptr, data.as<CFDataRef>(), 0, &errorString);
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(errorString, nullptr);
    if (errorString) CFRelease(errorString);
  }

  // Not property lists: a URL value, a number key.
  auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithString(nullptr, CFSTR("http://example.invalid/"), nullptr));
  auto d1 = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(d1.as<CFMutableDictionaryRef>(), CFSTR("u"), url.get());
  SInt32 one = 1;
  auto num = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
  auto d2 = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(d2.as<CFMutableDictionaryRef>(), num.get(), CFSTR("v"));
  for (CFTypeRef p : {d1.get(), d2.get()}) {
    EXPECT_FALSE(CFPropertyListIsValid(p, kCFPropertyListXMLFormat_v1_0));
    CFErrorRef err = nullptr;
    CFDataRef out = CFPropertyListCreateData(nullptr, p, kCFPropertyListXMLFormat_v1_0, 0, &err);
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(err, nullptr);
    // Released when present, so an unexpected result fails the check above without leaking.
    if (out) CFRelease(out);
    if (err) CFRelease(err);
  }
}

TEST(PlistDeepCopy, FollowsTheMutabilityOption) {
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(Bytes(kXml));
  // Parsed once as immutable and copied three times, so mutability in a copy has to come from the
  // option and not from the source.
  auto original = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), 0, nullptr, nullptr));
  for (CFOptionFlags opt : {kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                            kCFPropertyListMutableContainersAndLeaves}) {
    auto copy = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateDeepCopy(nullptr, original.get(), opt));
    // Compared before the edits, which would make an editable copy differ from the original.
    ASSERT_TRUE(CFEqual(copy.get(), original.get()));
    auto root = copy.as<CFMutableDictionaryRef>();
    auto zeta = (CFMutableStringRef)CFDictionaryGetValue(root, CFSTR("zeta"));
    tessaro::testsupport::StrictViolationLog log;  // refused edits are reported
    CFDictionarySetValue(root, CFSTR("added"), kCFBooleanTrue);
    CFStringAppend(zeta, CFSTR("!"));
    // Of the two edits, the immutable copy refuses both and the containers copy refuses the string
    // append, so the log is empty just for the last option.
    EXPECT_EQ(log.Take().empty(), opt == kCFPropertyListMutableContainersAndLeaves);
    EXPECT_EQ(CFDictionaryContainsKey(root, CFSTR("added")), opt != kCFPropertyListImmutable);
    EXPECT_EQ(CFStringHasSuffix(zeta, CFSTR("!")), opt == kCFPropertyListMutableContainersAndLeaves);
    // The original is never touched.
    EXPECT_FALSE(CFDictionaryContainsKey(original.as<CFDictionaryRef>(), CFSTR("added")));
  }
}

}  // namespace
