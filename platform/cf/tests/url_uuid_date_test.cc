// URLs, UUIDs, dates and the date formatter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cf.h"
#include "cf_testing.h"
#include "test_support.h"

namespace {

// Returns an owned string, so callers wrap it in Adopt or must release it themselves. The text
// passes through c_str(), so a NUL inside it would end the string early.
CFStringRef U(const std::string &s) {
  return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

// Sends each path through a URL and back. The escaped text, the decoded path, the last component
// and the C buffer form are checked against one table row, so an escaping change that breaks one
// direction shows up even if the other still works.
TEST(CFURLFiles, PathsRoundTrip) {
  const struct {
    std::string path;
    bool dir;
    std::string text, last;
  } cases[] = {
      {"/tmp/a b/c.txt", false, "file:///tmp/a%20b/c.txt", "c.txt"},
      {"/tmp/\xE6\x97\xA5\xE6\x9C\xAC/x", false, "file:///tmp/%E6%97%A5%E6%9C%AC/x", "x"},
      {"/tmp/100%/#y?", false, "file:///tmp/100%25/%23y%3F", "#y?"},
      {"/Library/Printers/", true, "file:///Library/Printers/", "Printers"},
      {"/", true, "file:///", "/"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    auto p = tessaro::CFRef<CFTypeRef>::Adopt(U(c.path));
    auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, p.as<CFStringRef>(), kCFURLPOSIXPathStyle, c.dir));
    ASSERT_TRUE(url);
    EXPECT_EQ(Shown(CFURLGetString(url.as<CFURLRef>())), c.text);
    auto back = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyFileSystemPath(url.as<CFURLRef>(), kCFURLPOSIXPathStyle));
    // A trailing slash marks a directory in the URL but is dropped from the path that comes back:
    // "/Library/Printers/" returns as "/Library/Printers". The size check leaves "/" alone, since
    // stripping it would leave nothing.
    std::string expected = c.path.size() > 1 && c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
    EXPECT_EQ(Shown(back.as<CFStringRef>()), expected);
    auto last = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyLastPathComponent(url.as<CFURLRef>()));
    EXPECT_EQ(Shown(last.as<CFStringRef>()), c.last);
    UInt8 buf[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.as<CFURLRef>(), true, buf, sizeof buf));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), expected);
    // The buffer must hold the path and its terminator. "/tmp/a b/c.txt" has 14 bytes, so a limit
    // of 14 has to fail and 15 is the smallest that works.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.as<CFURLRef>(), true, buf, expected.size()))
        << "no room for the NUL";
  }
  auto dir = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/a/b"), kCFURLPOSIXPathStyle, true));
  auto file = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateCopyAppendingPathComponent(nullptr, dir.as<CFURLRef>(), CFSTR("c d.plist"), false));
  EXPECT_EQ(Shown(CFURLGetString(file.as<CFURLRef>())), "file:///a/b/c%20d.plist");
  auto ext = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyPathExtension(file.as<CFURLRef>()));
  EXPECT_EQ(Shown(ext.as<CFStringRef>()), "plist");
  // Deleting the last component keeps the slash before it, so the result is still a directory URL.
  auto up = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateCopyDeletingLastPathComponent(nullptr, file.as<CFURLRef>()));
  EXPECT_EQ(Shown(CFURLGetString(up.as<CFURLRef>())), "file:///a/b/");
}

// The rows cover user info before the host, a bracketed IPv6 host, a missing port and a missing
// path. An absent port reads as -1, while an absent path reads as an empty string and not as null.
TEST(CFURLNetwork, PartsOfAWebAddress) {
  const struct {
    const char *text;
    const char *scheme, *host;
    SInt32 port;
    const char *path;
  } cases[] = {
      {"http://user:pw@printer.example:8080/a/b%20c?x=1#f", "http", "printer.example", 8080, "/a/b%20c"},
      {"https://[fe80::1]:443/ws", "https", "fe80::1", 443, "/ws"},
      {"https://192.0.2.7/", "https", "192.0.2.7", -1, "/"},
      {"ipp://host", "ipp", "host", -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(U(c.text));
    auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithString(nullptr, text.as<CFStringRef>(), nullptr));
    ASSERT_TRUE(url);
    auto scheme = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyScheme(url.as<CFURLRef>()));
    auto host = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyHostName(url.as<CFURLRef>()));
    // The path comes back still escaped, so "b%20c" is expected as written.
    auto path = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyPath(url.as<CFURLRef>()));
    EXPECT_EQ(Shown(scheme.as<CFStringRef>()), c.scheme);
    EXPECT_EQ(Shown(host.as<CFStringRef>()), c.host);
    EXPECT_EQ(CFURLGetPortNumber(url.as<CFURLRef>()), c.port);
    EXPECT_EQ(Shown(path.as<CFStringRef>()), c.path);
  }
  // A raw space and an escape without hex digits both make creation return null. Nothing is
  // adopted here because no object is expected.
  for (const char *bad : {"http://a b/", "", "http://x/%zz"}) {
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(U(bad));
    EXPECT_EQ(CFURLCreateWithString(nullptr, text.as<CFStringRef>(), nullptr), nullptr) << bad;
  }
  // The base path loses its last segment before the relative text is joined: "/a/b/" plus "../d"
  // is "/a/b/../d", which reduces to "/a/d". The query comes from the relative text.
  auto base = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithString(nullptr, CFSTR("http://h/a/b/c"), nullptr));
  auto rel = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithString(nullptr, CFSTR("../d?q"), base.as<CFURLRef>()));
  auto abs = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCopyAbsoluteURL(rel.as<CFURLRef>()));
  EXPECT_EQ(Shown(CFURLGetString(abs.as<CFURLRef>())), "http://h/a/d?q");
  // The space is escaped because it is not legal in a URL. The ampersand is legal and would stay,
  // but the fourth argument forces it to be escaped as %26.
  auto escaped = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateStringByAddingPercentEscapes(nullptr, CFSTR("a b&c"), nullptr, CFSTR("&"),
                                                           kCFStringEncodingUTF8));
  EXPECT_EQ(Shown(escaped.as<CFStringRef>()), "a%20b%26c");
  auto unescaped = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped.as<CFStringRef>(), CFSTR("")));
  EXPECT_EQ(Shown(unescaped.as<CFStringRef>()), "a b&c");
}

// Covers a write and read of the same bytes, then a read of an absent file and a write into an
// absent folder.
TEST(CFURLFiles, ReadAndWriteWholeFiles) {
  TempDir dir;
  auto p = tessaro::CFRef<CFTypeRef>::Adopt(U(dir.path() + "/out.plist"));
  auto url = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, p.as<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>("content"), 7));
  // Starts at a value other than success, so the zero check below proves that the call stored its
  // result.
  SInt32 code = 1;
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url.as<CFURLRef>(), data.as<CFDataRef>(), nullptr, &code));
  EXPECT_EQ(code, 0);
  CFDataRef read = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.as<CFURLRef>(), &read, nullptr, nullptr, &code));
  // The read hands over an owned object through the out parameter, so it is adopted at once and
  // later failures cannot leak it.
  auto readHolder = tessaro::CFRef<CFTypeRef>::Adopt(read);
  EXPECT_TRUE(CFEqual(read, data.get()));
  auto missingPath = tessaro::CFRef<CFTypeRef>::Adopt(U(dir.path() + "/missing"));
  auto missing = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, missingPath.as<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  // readHolder still owns the first result, so clearing the raw pointer loses no reference.
  read = nullptr;
  EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, missing.as<CFURLRef>(), &read, nullptr, nullptr, &code));
  EXPECT_EQ(read, nullptr);
  // A caller can tell an absent file from other read failures by this code.
  EXPECT_EQ(code, kCFURLResourceNotFoundError);
  auto noDirPath = tessaro::CFRef<CFTypeRef>::Adopt(U(dir.path() + "/no/such/dir/file"));
  auto noDir = tessaro::CFRef<CFTypeRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, noDirPath.as<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  // Writing does not create parent folders, so the missing "no/such/dir" makes it fail.
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(noDir.as<CFURLRef>(), data.as<CFDataRef>(), nullptr, &code));
}

// Checks that a UUID survives conversion to text and to bytes, and that constant UUIDs are shared
// objects.
TEST(CFUUIDs, TextBytesAndInterning) {
  auto fresh = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreate(nullptr));
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreateString(nullptr, fresh.as<CFUUIDRef>()));
  auto parsed = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreateFromString(nullptr, text.as<CFStringRef>()));
  EXPECT_TRUE(CFEqual(parsed.get(), fresh.get()));
  // Equal objects must hash alike, or a parsed UUID would not find its entry in a dictionary keyed
  // by the fresh one.
  EXPECT_EQ(CFHash(parsed.get()), CFHash(fresh.get()));

  // The same sixteen bytes are asked for twice. Both calls must give the same pointer, because
  // code may compare constant UUIDs by address. Neither result is adopted, since a Get function
  // lends its object.
  CFUUIDRef c1 = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x68, 0x75, 0x3A, 0x44, 0x4D, 0x6F, 0x12, 0x26,
                                                0x9C, 0x60, 0x00, 0x50, 0xE4, 0xC0, 0x00, 0x67);
  CFUUIDRef c2 = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x68, 0x75, 0x3A, 0x44, 0x4D, 0x6F, 0x12, 0x26,
                                                0x9C, 0x60, 0x00, 0x50, 0xE4, 0xC0, 0x00, 0x67);
  EXPECT_EQ(c1, c2);
  auto c1Text = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreateString(nullptr, c1));
  EXPECT_EQ(Shown(c1Text.as<CFStringRef>()), "68753A44-4D6F-1226-9C60-0050E4C00067");
  // Parsing takes lower-case digits although the text produced above is in upper case.
  auto lower = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreateFromString(nullptr, CFSTR("68753a44-4d6f-1226-9c60-0050e4c00067")));
  EXPECT_TRUE(CFEqual(lower.get(), c1));
  // Checking the first and last byte catches a reversed or shifted copy before the bytes are
  // turned back into a UUID.
  CFUUIDBytes b = CFUUIDGetUUIDBytes(c1);
  EXPECT_EQ(b.byte0, 0x68);
  EXPECT_EQ(b.byte15, 0x67);
  auto fromBytes = tessaro::CFRef<CFTypeRef>::Adopt(CFUUIDCreateFromUUIDBytes(nullptr, b));
  EXPECT_TRUE(CFEqual(fromBytes.get(), c1));
  // These include a text one digit short, one with x where a hyphen belongs and one starting with
  // the non-hex letter G.
  for (const char *bad : {"", "68753A44-4D6F-1226-9C60-0050E4C0006", "68753A44x4D6F-1226-9C60-0050E4C00067",
                          "G8753A44-4D6F-1226-9C60-0050E4C00067"}) {
    auto s = tessaro::CFRef<CFTypeRef>::Adopt(U(bad));
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, s.as<CFStringRef>()), nullptr) << bad;
  }
}

// Absolute times count seconds from the start of 2001 in GMT, so earlier dates are negative. Each
// row is converted to calendar fields and back, which tests both directions with one table.
TEST(CFDates, GregorianDates) {
  const struct {
    CFAbsoluteTime at;
    int y, mo, d, h, mi;
    double s;
  } cases[] = {
      {0, 2001, 1, 1, 0, 0, 0},
      {-kCFAbsoluteTimeIntervalSince1970, 1970, 1, 1, 0, 0, 0},
      {-kCFAbsoluteTimeIntervalSince1904, 1904, 1, 1, 0, 0, 0},
      {3 * 365 * 86400.0 + 59 * 86400.0 + 3661.5, 2004, 2, 29, 1, 1, 1.5},
      {-1, 2000, 12, 31, 23, 59, 59},
  };
  // The leap-day row adds up as follows: 3 * 365 days reach 1 January 2004, 59 more days pass
  // January's 31 and 28 of February to land on the 29th, and 3661.5 seconds are 01:01:01.5. The -1
  // row needs rounding down, or it would not fall in the previous year.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at);
    CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(c.at, nullptr);
    EXPECT_EQ(g.year, c.y);
    EXPECT_EQ(g.month, c.mo);
    EXPECT_EQ(g.day, c.d);
    EXPECT_EQ(g.hour, c.h);
    EXPECT_EQ(g.minute, c.mi);
    EXPECT_DOUBLE_EQ(g.second, c.s);
    EXPECT_DOUBLE_EQ(CFGregorianDateGetAbsoluteTime(g, nullptr), c.at);
  }
  // The offset is in seconds, so nine hours east of GMT turns midnight into hour 9.
  auto tz = tessaro::CFRef<CFTypeRef>::Adopt(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 9 * 3600));
  CFGregorianDate tokyo = CFAbsoluteTimeGetGregorianDate(0, tz.as<CFTimeZoneRef>());
  EXPECT_EQ(tokyo.hour, 9);
  EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(0, nullptr), 1);  // a Monday
}

TEST(CFDates, FormatterAndItsTestSwitch) {
  auto locale = tessaro::CFRef<CFTypeRef>::Adopt(CFLocaleCreate(nullptr, CFSTR("en_US")));
  auto f = tessaro::CFRef<CFTypeRef>::Adopt(CFDateFormatterCreate(nullptr, locale.as<CFLocaleRef>(), kCFDateFormatterNoStyle,
                                   kCFDateFormatterNoStyle));
  ASSERT_TRUE(f);
  // The zone is fixed to GMT so the expected text does not depend on where the test runs.
  auto gmt = tessaro::CFRef<CFTypeRef>::Adopt(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 0));
  CFDateFormatterSetProperty(f.as<CFDateFormatterRef>(), kCFDateFormatterTimeZone, gmt.get());
  CFDateFormatterSetFormat(f.as<CFDateFormatterRef>(), CFSTR("yyyy/MM/dd HH:mm:ss"));
  // The argument is one day plus 3723 seconds, which is 1 hour, 2 minutes and 3 seconds, hence 2
  // January at 01:02:03.
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(CFDateFormatterCreateStringWithAbsoluteTime(nullptr, f.as<CFDateFormatterRef>(), 86400 + 3723));
  EXPECT_EQ(Shown(text.as<CFStringRef>()), "2001/01/02 01:02:03");
  auto date = tessaro::CFRef<CFTypeRef>::Adopt(CFDateCreate(nullptr, 0));
  auto text2 = tessaro::CFRef<CFTypeRef>::Adopt(CFDateFormatterCreateStringWithDate(nullptr, f.as<CFDateFormatterRef>(), date.as<CFDateRef>()));
  EXPECT_EQ(Shown(text2.as<CFStringRef>()), "2001/01/01 00:00:00");

  auto styled = tessaro::CFRef<CFTypeRef>::Adopt(CFDateFormatterCreate(nullptr, locale.as<CFLocaleRef>(), kCFDateFormatterShortStyle,
                                        kCFDateFormatterShortStyle));
  ASSERT_TRUE(styled);
  // The pattern behind a style comes from locale data, so the test asks for a non-empty one and
  // does not pin its text.
  EXPECT_GT(CFStringGetLength(CFDateFormatterGetFormat(styled.as<CFDateFormatterRef>())), 0);

  // The switch outlives this call, so it has to be turned off again below. Otherwise later
  // formatter creations in the same process would fail too.
  CFTestSetDateFormatterUnavailable(true);
  EXPECT_EQ(CFDateFormatterCreate(nullptr, locale.as<CFLocaleRef>(), kCFDateFormatterShortStyle,
                                  kCFDateFormatterShortStyle), nullptr);
  CFTestSetDateFormatterUnavailable(false);
  // Creating one more formatter shows that the switch is off again, and also that a null locale is
  // accepted.
  auto back = tessaro::CFRef<CFTypeRef>::Adopt(CFDateFormatterCreate(nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterNoStyle));
  EXPECT_TRUE(back);
}

}  // namespace
