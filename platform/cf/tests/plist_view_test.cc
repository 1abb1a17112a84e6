// The property-list view must refuse what CFPropertyListCreateWithData
// refuses and give the same values: strings as they read back in UTF-8,
// numbers as CFNumberGetValue gives them, the last of equal keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cf.h"
#include "plist_view.h"
#include "test_support.h"

namespace {

using tessaro_plist::Kind;
using tessaro_plist::Node;
using tessaro_plist::View;

// Gives null when the bytes are refused. Otherwise the caller owns the list and must release it,
// while the CFData wrapper is released here on both paths.
CFPropertyListRef ReadCF(const std::string &bytes) {
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
  CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
  CFRelease(data);
  return list;
}

// The UTF-8 CFStringGetCString gives, "<none>" when it gives none.
std::string CString(CFStringRef s) {
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units. Four per unit plus the NUL is therefore always enough, and a failed conversion means
  // the text has no UTF-8, not that the buffer was short.
  std::vector<char> buffer(4 * CFStringGetLength(s) + 1);
  if (!CFStringGetCString(s, buffer.data(), static_cast<CFIndex>(buffer.size()),
                          kCFStringEncodingUTF8))
    return "<none>";
  // Built from a char pointer, so the result ends at the first NUL: the text a, NUL, b comes back
  // as "a".
  return std::string(buffer.data());
}

// Walks both trees in step, with the CF object's type choosing the branch and the node having to
// agree. A failed ASSERT leaves only the current call, so siblings of a wrong child are still
// compared. The path grows on the way down, as in "/k[0]/n[0]", and names the spot that differs.
void ExpectSame(const View &view, const Node *node, CFTypeRef cf, const std::string &where) {
  // A key or index the view lacks arrives here as null, and must stop before the node is
  // dereferenced below.
  ASSERT_NE(node, nullptr) << where;
  CFTypeID type = CFGetTypeID(cf);
  if (type == CFStringGetTypeID()) {
    ASSERT_EQ(node->kind, Kind::kString) << where;
    // Compared as C strings: CFStringGetCString's text ends at a NUL.
    std::string text(node->text);
    EXPECT_EQ(node->lossy ? "<none>" : std::string(text.c_str()),
              CString(static_cast<CFStringRef>(cf)))
        << where;
  } else if (type == CFNumberGetTypeID()) {
    CFNumberRef n = static_cast<CFNumberRef>(cf);
    ASSERT_EQ(node->kind, CFNumberIsFloatType(n) ? Kind::kReal : Kind::kInteger) << where;
    // The outputs start at zero on both sides, so a refused or narrowing conversion can be
    // compared too. 4294967297 is 2^32 + 1 and does not fit an SInt32: the two calls must return
    // the same flag and leave the same value in c and d.
    SInt64 a = 0, b = 0;
    SInt32 c = 0, d = 0;
    double e = 0, f = 0;
    EXPECT_EQ(tessaro_plist::NumberValue(node, kCFNumberSInt64Type, &a),
              CFNumberGetValue(n, kCFNumberSInt64Type, &b))
        << where;
    EXPECT_EQ(a, b) << where;
    EXPECT_EQ(tessaro_plist::NumberValue(node, kCFNumberSInt32Type, &c),
              CFNumberGetValue(n, kCFNumberSInt32Type, &d))
        << where;
    EXPECT_EQ(c, d) << where;
    tessaro_plist::NumberValue(node, kCFNumberFloat64Type, &e);
    CFNumberGetValue(n, kCFNumberFloat64Type, &f);
    // NaN is unequal to itself, so two NaNs need the second test to pass. Since -0 == 0 holds, the
    // sign of a zero is not compared.
    EXPECT_TRUE(e == f || (e != e && f != f)) << where << ": " << e << " vs " << f;
  } else if (type == CFBooleanGetTypeID()) {
    ASSERT_EQ(node->kind, Kind::kBoolean) << where;
    EXPECT_EQ(node->truth, CFBooleanGetValue(static_cast<CFBooleanRef>(cf)) != 0) << where;
  } else if (type == CFDateGetTypeID()) {
    // For dates, and for data below, the kind is compared but not the content.
    EXPECT_EQ(node->kind, Kind::kDate) << where;
  } else if (type == CFDataGetTypeID()) {
    EXPECT_EQ(node->kind, Kind::kData) << where;
  } else if (type == CFArrayGetTypeID()) {
    ASSERT_EQ(node->kind, Kind::kArray) << where;
    CFArrayRef array = static_cast<CFArrayRef>(cf);
    // The loop runs to CF's count, so the counts must agree first; otherwise extra elements in the
    // view would go unnoticed.
    ASSERT_EQ(static_cast<CFIndex>(node->count), CFArrayGetCount(array)) << where;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
      ExpectSame(view, view.At(node, i), CFArrayGetValueAtIndex(array, i),
                 where + "[" + std::to_string(i) + "]");
    // The index one past the last element has to give null, not a neighbouring node.
    EXPECT_EQ(view.At(node, node->count), nullptr) << where;
  } else if (type == CFDictionaryGetTypeID()) {
    ASSERT_EQ(node->kind, Kind::kDictionary) << where;
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(cf);
    // CF holds one entry per distinct key, so n may be smaller than the number of entries the view
    // walks below.
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void *> keys(n), values(n);
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    std::set<std::string> distinct;
    // The offset starts at 1 because the first entry lies directly behind the dictionary's own
    // node.
    for (uint32_t i = 0, at = 1; i < node->count; ++i) {
      // The entries follow the dictionary, each after the one before it.
      const Node *entry = node + at;
      distinct.insert(std::string(entry->key));
      // An entry's next is an index from the root, while the offset counts from this dictionary.
      // With the dictionary at index 4 and next equal to 8, the offset becomes 4 and node + 4 is
      // the node at index 8.
      at = entry->next - static_cast<uint32_t>(node - view.Root());
    }
    // The set folds repeated keys: a document that gives "a" twice counts as one here, matching
    // CF's count.
    EXPECT_EQ(static_cast<CFIndex>(distinct.size()), n) << where;
    for (CFIndex i = 0; i < n; ++i) {
      std::string key = CString(static_cast<CFStringRef>(keys[i]));
      // Looked up by key, since CF returns its keys in no fixed order. For "a" given as "1" and
      // then "2", this is where the view must pick the same value as CF.
      ExpectSame(view, view.Value(node, key), values[i], where + "/" + key);
    }
  } else {
    ADD_FAILURE() << where << ": unexpected type";
  }
}

// Both readers on bytes: both refuse, or both read the same.
void ExpectReadAlike(const std::string &bytes, const std::string &name) {
  CFPropertyListRef cf = ReadCF(bytes);
  View view;
  std::string why;
  bool ok = view.Read(bytes, &why);
  // Agreement on refusal comes first. The view's reason is printed with a mismatch, which helps
  // when CF accepts what the view does not.
  ASSERT_EQ(ok, cf != nullptr) << name << ": " << why;
  // Both refused, so there is nothing to compare, and CFRelease must not be handed null.
  if (cf == nullptr) return;
  ExpectSame(view, view.Root(), cf, name);
  CFRelease(cf);
}

// The body goes in unescaped, so entities, CDATA sections and malformed bytes reach both readers
// as written.
std::string Doc(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
         "</plist>\n";
}

TEST(PlistView, ReadsTextsNumbersAndStructureAsTheCFReaderDoes) {
  // No expected results are listed: a new case needs just its body, and CF's answer decides. A
  // body containing a NUL needs an explicit length, as with the 20 bytes of the "a\0b" string, or
  // the literal would be cut at the NUL. The large integers sit at the edges: 2^64 - 1, 2^63 (one
  // above the SInt64 maximum) and -2^63 (its minimum).
  const std::vector<std::string> bodies = {
      "<string>a&lt;b&gt;c&amp;d&quot;e&apos;f</string>",
      "<string>&#65;&#x42;&#X43;&#0065;&#x263A;&#128512;&#xFFFF;&#x1;</string>",
      "<string>&#xD800;</string>",
      "<string>&#x110000;</string>",
      "<string>&#0;x</string>",
      "<string>&foo;</string>",
      "<string>&AMP;</string>",
      "<string>&amp</string>",
      "<string>&#;</string>",
      "<string>&#x;</string>",
      "<string>&#65</string>",
      "<string>&#99999999999999999999;</string>",
      "<string>a<![CDATA[<&>]]>b<!-- c -->d</string>",
      "<string><![CDATA[]]></string>",
      "<string><!-- only --></string>",
      "<string>a\r\nb\rc\t  </string>",
      "<string>\xff\xfe</string>",
      "<string>caf\xc3\xa9 \xe6\x97\xa5</string>",
      "<string>a]]>b</string>",
      "<string/>",
      std::string("<string>a\0b</string>", 20),
      "<string attr=\"1\">x</string>",
      "<integer>12</integer>",
      "<integer> 12 </integer>",
      "<integer>010</integer>",
      "<integer>08</integer>",
      "<integer>0x1F</integer>",
      "<integer>-0x10</integer>",
      "<integer>-5</integer>",
      "<integer>+7</integer>",
      "<integer>18446744073709551615</integer>",
      "<integer>9223372036854775808</integer>",
      "<integer>-9223372036854775808</integer>",
      "<integer>4294967297</integer>",
      "<integer>&#49;2</integer>",
      "<real>1.5</real>",
      "<real> -3.99 </real>",
      "<real>1e3</real>",
      "<real>+4.5</real>",
      "<real>0.1</real>",
      "<real>3.14159265358979323846264338</real>",
      "<real>1e-320</real>",
      "<real>-0</real>",
      "<real>1e400</real>",
      "<real>nan</real>",
      "<real>inf</real>",
      "<real>+infinity</real>",
      "<real>-infinity</real>",
      "<true/>",
      "<false></false>",
      "<date>2001-01-01T00:00:00Z</date>",
      "<data>QUJD</data>",
      "<data>!!!</data>",
      "<array/>",
      "<dict/>",
      "<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>",
      "<dict><key>a&amp;b</key><string>1</string><key>a<!-- x -->b</key><integer>2</integer>"
      "<key>a<![CDATA[&]]>c</key><true/></dict>",
      "<dict><key>&bad;</key><string>1</string></dict>",
      "<dict><key/><string>empty tag</string></dict>",
      "<dict><key></key><string>empty key</string><key>\xe6\x97\xa5</key><string>x</string></dict>",
      "<dict><key>k</key><array><dict><key>n</key><array><string>deep</string><array/></array>"
      "</dict><integer>3</integer></array><key>z</key><dict/></dict>",
      "<dict><key>a</key></dict>",
      "<integer>abc</integer>",
  };
  // The body doubles as the name, so a failure shows the input that caused it. Failed ASSERTs
  // return from the helper, not from this loop.
  for (const std::string &body : bodies) ExpectReadAlike(Doc(body), body);
  // These three go in without Doc's wrapper, to test input that lacks the XML header and the plist
  // element.
  ExpectReadAlike("", "empty");
  ExpectReadAlike("garbage", "garbage");
  ExpectReadAlike("<string>bare</string>", "no <plist>");
}

// Every property list the package ships, as XML and in binary form.
TEST(PlistView, ReadsTheShippedListsAsTheCFReaderDoes) {
  // Counted so that a wrong or nearly empty root directory fails at the end instead of passing
  // with nothing compared.
  int lists = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(TESSARO_MODEL_ROOT)) {
    if (entry.path().extension() != ".plist") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ExpectReadAlike(bytes.str(), entry.path().string());
    CFPropertyListRef cf = ReadCF(bytes.str());
    // ExpectReadAlike also passes when both readers refuse. A shipped list has to parse, and the
    // conversion below needs the object.
    ASSERT_NE(cf, nullptr) << entry.path();
    CFDataRef binary =
        CFPropertyListCreateData(nullptr, cf, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
    CFRelease(cf);
    ASSERT_NE(binary, nullptr) << entry.path();
    // The length is passed explicitly because binary data may contain NUL bytes.
    ExpectReadAlike(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(binary)),
                                CFDataGetLength(binary)),
                    entry.path().string() + " (binary)");
    CFRelease(binary);
    ++lists;
  }
  EXPECT_GT(lists, 5);
}

// What a binary list holds and its XML form cannot: a date far from 2001, a
// lone surrogate (which CFStringGetCString gives no UTF-8 for).
TEST(PlistView, ReadsBinaryListsBeyondTheirXmlForm) {
  const UniChar lone[] = {'a', 0xD800, 'b'};
  CFStringRef odd = CFStringCreateWithCharacters(nullptr, lone, 3);
  // Seconds counted from the start of 2001, which puts this date more than 300,000 years ahead.
  CFDateRef far = CFDateCreate(nullptr, 1e13);
  SInt64 big = INT64_MIN;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  // Below the smallest normal double, about 2.2e-308, so the value is subnormal and would be lost
  // if flushed to zero.
  double tiny = 1e-310;
  CFNumberRef real = CFNumberCreate(nullptr, kCFNumberFloat64Type, &tiny);
  const void *keys[] = {CFSTR("odd"), CFSTR("far"), CFSTR("big"), CFSTR("tiny"), CFSTR("plain")};
  const void *values[] = {odd, far, number, real, CFSTR("text")};
  // The type callbacks make the dictionary retain its keys and values, so the objects created
  // above still belong to the test and are released at its end.
  CFDictionaryRef dict = CFDictionaryCreate(nullptr, keys, values, 5, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFDataRef binary =
      CFPropertyListCreateData(nullptr, dict, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
  ASSERT_NE(binary, nullptr);
  ExpectReadAlike(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(binary)),
                              CFDataGetLength(binary)),
                  "binary");
  View view;
  std::string why;
  // Read again with a demand for success, because ExpectReadAlike would accept a refusal by both
  // readers and the nodes are inspected directly below.
  ASSERT_TRUE(view.Read(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(binary)),
                                    CFDataGetLength(binary)),
                        &why));
  EXPECT_TRUE(view.Value(view.Root(), "odd", Kind::kString)->lossy);
  EXPECT_EQ(view.Value(view.Root(), "plain", Kind::kString)->text, "text");
  // Releases what the Create calls returned. The CFSTR constants are not owned by the test and
  // stay out of the list.
  for (CFTypeRef cf : {static_cast<CFTypeRef>(binary), static_cast<CFTypeRef>(dict),
                       static_cast<CFTypeRef>(odd), static_cast<CFTypeRef>(far),
                       static_cast<CFTypeRef>(number), static_cast<CFTypeRef>(real)})
    CFRelease(cf);
}

TEST(PlistView, ReadFileRefusesWhatCannotBeRead) {
  View view;
  std::string why;
  EXPECT_FALSE(view.ReadFile("/nonexistent/FilterCustomize.plist", &why));
  EXPECT_NE(why.find("cannot open"), std::string::npos);
  // A directory instead of a missing file: it must be refused too, though the wording of the
  // reason is left open.
  EXPECT_FALSE(view.ReadFile("/", &why));
  // After a failed read the view offers no root.
  EXPECT_EQ(view.Root(), nullptr);
}

}  // namespace
