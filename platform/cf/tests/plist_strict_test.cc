// Property lists: what the reader refuses, nesting limits, and what the
// writers must keep (NUL characters, dates far from 2001).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cf.h"
#include "test_support.h"

namespace {

// Feeds hand-built XML and binary property lists to the reader, checks which ones are refused and
// why, then writes values out and reads them back. Bytes and Read return references that the
// caller has to adopt or release. Read and Write wrap the two library calls and turn an error into
// text, so tests can search the message. Documents come from Doc, NestedXml and NestedBinary, or
// from the .plist files under TESSARO_MODEL_ROOT in the last test.
CFDataRef Bytes(const std::string &s) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(s.data()), s.size());
}

// Built from pointer and length, so NUL bytes in a binary list survive. The data must not be null;
// Write checks that before calling.
std::string Text(CFDataRef d) {
  return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), CFDataGetLength(d));
}

// The body goes in as it stands, without escaping, which lets a case supply no root object, two of
// them, or broken markup.
std::string Doc(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// The list, or NULL with the error's description in *why.
CFPropertyListRef Read(const std::string &bytes, std::string *why,
                       CFPropertyListFormat *format = nullptr) {
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(Bytes(bytes));
  CFErrorRef err = nullptr;
  CFPropertyListRef p =
      CFPropertyListCreateWithData(nullptr, data.as<CFDataRef>(), 0, format, &err);
  // Cleared on each call, so a string reused by the caller does not keep the message of an earlier
  // failure.
  why->clear();
  if (err) {
    auto desc = tessaro::CFRef<CFTypeRef>::Adopt(CFErrorCopyDescription(err));
    *why = Shown(desc.as<CFStringRef>());
    // The error belongs to this function once the call has filled it in; its description has been
    // copied to *why by then.
    CFRelease(err);
  }
  return p;
}

// The written bytes, or "" with the error's description in *why.
std::string Write(CFTypeRef plist, CFPropertyListFormat format, std::string *why) {
  CFErrorRef err = nullptr;
  auto out = tessaro::CFRef<CFTypeRef>::Adopt(CFPropertyListCreateData(nullptr, plist, format, 0, &err));
  why->clear();
  if (err) {
    auto desc = tessaro::CFRef<CFTypeRef>::Adopt(CFErrorCopyDescription(err));
    *why = Shown(desc.as<CFStringRef>());
    CFRelease(err);
  }
  // A failed write comes back as an empty string, so callers test empty() before using the bytes.
  return out ? Text(out.as<CFDataRef>()) : std::string();
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct XmlCase {
  const char *name;
  std::string document;
  const char *refusal;  // part of the error; "" when the list is read
};

// Gives GoogleTest a short label for a failing case in place of a dump of the struct's bytes.
void PrintTo(const XmlCase &c, std::ostream *os) { *os << c.name; }

class XmlReading : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlReading, RefusesWhatThePlatformRefuses) {
  const XmlCase &c = GetParam();
  std::string why;
  auto p = tessaro::CFRef<CFTypeRef>::Adopt(Read(c.document, &why));
  // An empty refusal means the document must be read. Otherwise the result must be null and the
  // message must contain the given words, so the rest of its wording may change freely.
  if (*c.refusal) {
    EXPECT_FALSE(p);
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  } else {
    EXPECT_TRUE(p) << why;
  }
}

// The cases before the inner comment must be refused and those after it read, and the lambda at
// the end names each test after its case. The integer of twenty nines is above
// 18446744073709551615, the largest unsigned 64-bit value, so its digits are fine but its size is
// not.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlReading,
    ::testing::Values(
        XmlCase{"key_without_value", Doc("<dict><key>a</key></dict>"), "a key without a value"},
        XmlCase{"key_after_key", Doc("<dict><key>a</key><key>b</key><true/></dict>"),
                "a key without a value"},
        XmlCase{"value_without_key", Doc("<dict><string>x</string></dict>"), "without a key"},
        XmlCase{"integer_of_letters", Doc("<integer>abc</integer>"), "a bad <integer>"},
        XmlCase{"empty_integer", Doc("<integer></integer>"), "a bad <integer>"},
        XmlCase{"integer_with_a_tail", Doc("<integer>12x</integer>"), "a bad <integer>"},
        XmlCase{"integer_beyond_64_bits", Doc("<integer>99999999999999999999</integer>"),
                "a bad <integer>"},
        XmlCase{"real_of_letters", Doc("<real>two</real>"), "a bad <real>"},
        XmlCase{"month_13", Doc("<date>2020-13-01T00:00:00Z</date>"), "a bad <date>"},
        XmlCase{"february_29_of_a_common_year", Doc("<date>2021-02-29T00:00:00Z</date>"),
                "a bad <date>"},
        XmlCase{"date_without_zone", Doc("<date>2020-01-01T00:00:00</date>"), "a bad <date>"},
        XmlCase{"date_in_words", Doc("<date>yesterday</date>"), "a bad <date>"},
        XmlCase{"two_root_objects", Doc("<string>a</string><string>b</string>"),
                "two root objects"},
        XmlCase{"two_bare_root_objects", "<string>a</string><string>b</string>",
                "two root objects"},
        XmlCase{"unknown_element", Doc("<dict><key>a</key><strin>x</strin></dict>"),
                "an unknown element <strin>"},
        XmlCase{"text_in_a_dictionary", Doc("<dict>oops<key>a</key><true/></dict>"),
                "text outside of an element"},
        XmlCase{"mismatched_close", Doc("<array></dict>"), "an unexpected </dict>"},
        XmlCase{"unclosed_array", "<plist><array><string>a</string>", "ends inside an element"},
        XmlCase{"empty_plist", Doc(""), "no property list"},
        // What the platform takes.
        XmlCase{"hex_and_signed_integers",
                Doc("<array><integer>0x1F</integer><integer>+7</integer>"
                    "<integer> -3 </integer></array>"),
                ""},
        XmlCase{"comments_and_cdata",
                Doc("<dict><!-- note --><key>a</key><string><![CDATA[<b>]]></string></dict>"), ""},
        XmlCase{"leap_day", Doc("<date>2024-02-29T12:00:00Z</date>"), ""},
        XmlCase{"empty_elements", Doc("<dict><key>e</key><array/><key>s</key><string/></dict>"),
                ""},
        XmlCase{"real_forms", Doc("<array><real>-1.5e3</real><real>+2</real><real>nan</real></array>"),
                ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Nesting ------------------------------------------------------------------

std::string NestedXml(int depth) {
  std::string s = "<plist>";
  // An opening and a closing array tag take 7 + 8 = 15 characters per level, and 20 more cover the
  // plist tags.
  s.reserve(depth * 15 + 20);
  for (int i = 0; i < depth; ++i) s += "<array>";
  for (int i = 0; i < depth; ++i) s += "</array>";
  return s + "</plist>";
}

// Appends the low size bytes of v, highest first, as binary lists store numbers. For example, v =
// 258 with size 4 gives 0, 0, 1, 2.
void PutBig(uint64_t v, int size, std::string *out) {
  for (int i = size; i-- > 0;) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// Arrays each holding the next; `loop` makes the innermost hold the outermost.
std::string NestedBinary(uint32_t depth, bool loop = false) {
  std::string s = "bplist00";
  std::vector<uint64_t> offsets;
  for (uint32_t i = 0; i < depth; ++i) {
    // The offset is noted before the object's marker is written, since the table must point at the
    // marker.
    offsets.push_back(s.size());
    bool last = i + 1 == depth;
    if (last && !loop) {
      // The innermost array is empty and has no reference after its marker.
      s.push_back(char(0xA0));
    } else {
      s.push_back(char(0xA1));
      // The one element is given as an object number: the next array, or 0 for the last one when
      // looping. With depth 3 and loop set, the references run 0 to 1, 1 to 2 and 2 to 0.
      PutBig(last ? 0 : i + 1, 4, &s);
    }
  }
  // The table starts where the objects end. For depth 3 without a loop, the arrays begin at 8, 13
  // and 18 and the table at 19.
  uint64_t table = s.size();
  for (uint64_t o : offsets) PutBig(o, 4, &s);
  // The trailer must be 32 bytes: these 6, two one-byte sizes, and three 8-byte numbers. The two
  // sizes must match the 4 bytes used for offsets and references above.
  s.append(6, '\0');
  s.push_back(4);  // offset size
  s.push_back(4);  // reference size
  // Object count, then the number of the root object, then the table's offset. The reader depends
  // on this order.
  PutBig(depth, 8, &s);
  PutBig(0, 8, &s);
  PutBig(table, 8, &s);
  return s;
}

// Checks both sides of the limit, 512 and 513, for each format. The very deep lists would need a
// stack frame per level in a recursive parser, and the list that holds itself has no end at all.
TEST(PlistNesting, TooDeepListsAreRefusedBeforeTheParserRecurses) {
  const struct {
    const char *name;
    std::string bytes;
    bool read;
  } cases[] = {
      {"XML at the limit", NestedXml(512), true},
      {"XML one past the limit", NestedXml(513), false},
      {"XML 200,000 deep", NestedXml(200000), false},
      {"binary at the limit", NestedBinary(512), true},
      {"binary one past the limit", NestedBinary(513), false},
      {"binary 100,000 deep", NestedBinary(100000), false},
      {"binary that holds itself", NestedBinary(3, true), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    auto p = tessaro::CFRef<CFTypeRef>::Adopt(Read(c.bytes, &why));
    EXPECT_EQ(bool(p), c.read) << why;
    // The wording is checked just for the two very large inputs. The smaller refused ones, such as
    // the list that holds itself, may be turned down with another message.
    if (!c.read && c.bytes.size() > 100000) {
      EXPECT_NE(why.find("nested too deeply"), std::string::npos) << why;
    }
  }
}

// ---- What the writers keep ----------------------------------------------------

CFDictionaryRef OneValue(CFTypeRef value) {
  // Wraps a value in a dictionary under "v". The dictionary retains the value, and the caller owns
  // the dictionary.
  const void *k[] = {CFSTR("v")};
  const void *v[] = {value};
  return CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

TEST(PlistWriteKeeps, StringsWithNulOrCarriageReturn) {
  // Made from UTF-16 units with a length of 3, because a C string would stop at the NUL.
  const UniChar withNul[] = {'a', 0, 'b'};
  auto nul = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCharacters(nullptr, withNul, 3));
  auto nulList = tessaro::CFRef<CFTypeRef>::Adopt(OneValue(nul.get()));
  std::string why;
  // Binary carries the NUL.
  std::string bin = Write(nulList.get(), kCFPropertyListBinaryFormat_v1_0, &why);
  ASSERT_FALSE(bin.empty()) << why;
  auto back = tessaro::CFRef<CFTypeRef>::Adopt(Read(bin, &why));
  ASSERT_TRUE(back) << why;
  EXPECT_TRUE(CFEqual(back.get(), nulList.get()));
  // XML cannot: the write fails instead of cutting the string.
  EXPECT_EQ(Write(nulList.get(), kCFPropertyListXMLFormat_v1_0, &why), "");
  EXPECT_NE(why.find("U+0000"), std::string::npos) << why;

  // XML parsers turn a bare CR LF into LF, so the writer has to escape the carriage return for it
  // to come back, just as it must escape the ampersand and angle bracket.
  auto cr = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCString(nullptr, "line\r\nnext & <more>", kCFStringEncodingUTF8));
  auto crList = tessaro::CFRef<CFTypeRef>::Adopt(OneValue(cr.get()));
  for (CFPropertyListFormat f : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    std::string out = Write(crList.get(), f, &why);
    ASSERT_FALSE(out.empty()) << why;
    auto again = tessaro::CFRef<CFTypeRef>::Adopt(Read(out, &why));
    EXPECT_TRUE(CFEqual(again.get(), crList.get())) << f;
  }
}

TEST(PlistWriteKeeps, DatesFarFrom2001) {
  // Seconds count from 2001-01-01 UTC and are negative before it. The 1969 row is the 978307200
  // seconds between 1970 and 2001 plus one more, so it falls one second before the Unix epoch.
  const struct {
    const char *text;
    double seconds;
  } cases[] = {
      {"2001-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -978307201},
      {"1933-12-13T20:45:52Z", -2115947648},  // the clamp of 32-bit seconds
      {"1900-01-01T00:00:00Z", -3187296000.0},
      {"2070-06-01T12:00:00Z", 2190542400.0},
      {"2100-01-01T00:00:00Z", 3124137600.0},
      {"0001-01-01T00:00:00Z", -63113904000.0},
      {"9999-12-31T23:59:59Z", 252423993599.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    auto read = tessaro::CFRef<CFTypeRef>::Adopt(Read(Doc(std::string("<date>") + c.text + "</date>"), &why));
    ASSERT_TRUE(read) << why;
    ASSERT_EQ(CFGetTypeID(read.get()), CFDateGetTypeID());
    // Exact comparison works because these whole numbers lie far below 2 to the 53rd, up to which
    // a double holds each integer.
    EXPECT_EQ(CFDateGetAbsoluteTime(read.as<CFDateRef>()), c.seconds);

    // The other direction: the same instant built from seconds must be written as the same text,
    // including the leading zeros of year 0001, and must survive the binary format.
    auto date = tessaro::CFRef<CFTypeRef>::Adopt(CFDateCreate(nullptr, c.seconds));
    auto list = tessaro::CFRef<CFTypeRef>::Adopt(OneValue(date.get()));
    std::string xml = Write(list.get(), kCFPropertyListXMLFormat_v1_0, &why);
    EXPECT_NE(xml.find(std::string("<date>") + c.text + "</date>"), std::string::npos) << xml;
    std::string bin = Write(list.get(), kCFPropertyListBinaryFormat_v1_0, &why);
    ASSERT_FALSE(bin.empty()) << why;
    auto back = tessaro::CFRef<CFTypeRef>::Adopt(Read(bin, &why));
    EXPECT_TRUE(CFEqual(back.get(), list.get())) << why;
  }
  // Binary keeps parts of a second, as the platform's does.
  auto precise = tessaro::CFRef<CFTypeRef>::Adopt(CFDateCreate(nullptr, -3187296000.25));
  auto list = tessaro::CFRef<CFTypeRef>::Adopt(OneValue(precise.get()));
  std::string why;
  auto back = tessaro::CFRef<CFTypeRef>::Adopt(Read(Write(list.get(), kCFPropertyListBinaryFormat_v1_0, &why), &why));
  EXPECT_TRUE(CFEqual(back.get(), list.get())) << why;
}

// ---- The shipped lists --------------------------------------------------------

TEST(ShippedPlists, AllReadStrictly) {
  // Counted so that a tree without .plist files fails at the end instead of passing with nothing
  // checked.
  int count = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(TESSARO_MODEL_ROOT)) {
    if (entry.path().extension() != ".plist") continue;
    ++count;
    SCOPED_TRACE(entry.path().string());
    // Binary mode keeps newline translation from changing the bytes of a binary list.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string why;
    auto p = tessaro::CFRef<CFTypeRef>::Adopt(Read(bytes.str(), &why));
    EXPECT_TRUE(p) << why;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
