// URLs, UUIDs, dates and the date formatter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cf.h"
#include "cf_testing.h"
#include "test_support.h"

namespace {

CFStringRef U(const std::string &s) {
  return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8);
}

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
    CFHolder p(U(c.path));
    CFHolder url(CFURLCreateWithFileSystemPath(nullptr, p.get<CFStringRef>(), kCFURLPOSIXPathStyle, c.dir));
    ASSERT_TRUE(url);
    EXPECT_EQ(Utf8(CFURLGetString(url.get<CFURLRef>())), c.text);
    CFHolder back(CFURLCopyFileSystemPath(url.get<CFURLRef>(), kCFURLPOSIXPathStyle));
    std::string expected = c.path.size() > 1 && c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
    EXPECT_EQ(Utf8(back.get<CFStringRef>()), expected);
    CFHolder last(CFURLCopyLastPathComponent(url.get<CFURLRef>()));
    EXPECT_EQ(Utf8(last.get<CFStringRef>()), c.last);
    UInt8 buf[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get<CFURLRef>(), true, buf, sizeof buf));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), expected);
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get<CFURLRef>(), true, buf, expected.size()))
        << "no room for the NUL";
  }
  CFHolder dir(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/a/b"), kCFURLPOSIXPathStyle, true));
  CFHolder file(CFURLCreateCopyAppendingPathComponent(nullptr, dir.get<CFURLRef>(), CFSTR("c d.plist"), false));
  EXPECT_EQ(Utf8(CFURLGetString(file.get<CFURLRef>())), "file:///a/b/c%20d.plist");
  CFHolder ext(CFURLCopyPathExtension(file.get<CFURLRef>()));
  EXPECT_EQ(Utf8(ext.get<CFStringRef>()), "plist");
  CFHolder up(CFURLCreateCopyDeletingLastPathComponent(nullptr, file.get<CFURLRef>()));
  EXPECT_EQ(Utf8(CFURLGetString(up.get<CFURLRef>())), "file:///a/b/");
}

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
    CFHolder text(U(c.text));
    CFHolder url(CFURLCreateWithString(nullptr, text.get<CFStringRef>(), nullptr));
    ASSERT_TRUE(url);
    CFHolder scheme(CFURLCopyScheme(url.get<CFURLRef>())), host(CFURLCopyHostName(url.get<CFURLRef>())),
        path(CFURLCopyPath(url.get<CFURLRef>()));
    EXPECT_EQ(Utf8(scheme.get<CFStringRef>()), c.scheme);
    EXPECT_EQ(Utf8(host.get<CFStringRef>()), c.host);
    EXPECT_EQ(CFURLGetPortNumber(url.get<CFURLRef>()), c.port);
    EXPECT_EQ(Utf8(path.get<CFStringRef>()), c.path);
  }
  for (const char *bad : {"http://a b/", "", "http://x/%zz"}) {
    CFHolder text(U(bad));
    EXPECT_EQ(CFURLCreateWithString(nullptr, text.get<CFStringRef>(), nullptr), nullptr) << bad;
  }
  CFHolder base(CFURLCreateWithString(nullptr, CFSTR("http://h/a/b/c"), nullptr));
  CFHolder rel(CFURLCreateWithString(nullptr, CFSTR("../d?q"), base.get<CFURLRef>()));
  CFHolder abs(CFURLCopyAbsoluteURL(rel.get<CFURLRef>()));
  EXPECT_EQ(Utf8(CFURLGetString(abs.get<CFURLRef>())), "http://h/a/d?q");
  CFHolder escaped(CFURLCreateStringByAddingPercentEscapes(nullptr, CFSTR("a b&c"), nullptr, CFSTR("&"),
                                                           kCFStringEncodingUTF8));
  EXPECT_EQ(Utf8(escaped.get<CFStringRef>()), "a%20b%26c");
  CFHolder unescaped(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped.get<CFStringRef>(), CFSTR("")));
  EXPECT_EQ(Utf8(unescaped.get<CFStringRef>()), "a b&c");
}

TEST(CFURLFiles, ReadAndWriteWholeFiles) {
  TempDir dir;
  CFHolder p(U(dir.path() + "/out.plist"));
  CFHolder url(CFURLCreateWithFileSystemPath(nullptr, p.get<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  CFHolder data(CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>("content"), 7));
  SInt32 code = 1;
  ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(url.get<CFURLRef>(), data.get<CFDataRef>(), nullptr, &code));
  EXPECT_EQ(code, 0);
  CFDataRef read = nullptr;
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, url.get<CFURLRef>(), &read, nullptr, nullptr, &code));
  CFHolder readHolder(read);
  EXPECT_TRUE(CFEqual(read, data.get()));
  CFHolder missingPath(U(dir.path() + "/missing"));
  CFHolder missing(CFURLCreateWithFileSystemPath(nullptr, missingPath.get<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  read = nullptr;
  EXPECT_FALSE(CFURLCreateDataAndPropertiesFromResource(nullptr, missing.get<CFURLRef>(), &read, nullptr, nullptr, &code));
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(code, kCFURLResourceNotFoundError);
  CFHolder noDirPath(U(dir.path() + "/no/such/dir/file"));
  CFHolder noDir(CFURLCreateWithFileSystemPath(nullptr, noDirPath.get<CFStringRef>(), kCFURLPOSIXPathStyle, false));
  EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(noDir.get<CFURLRef>(), data.get<CFDataRef>(), nullptr, &code));
}

TEST(CFUUIDs, TextBytesAndInterning) {
  CFHolder fresh(CFUUIDCreate(nullptr));
  CFHolder text(CFUUIDCreateString(nullptr, fresh.get<CFUUIDRef>()));
  CFHolder parsed(CFUUIDCreateFromString(nullptr, text.get<CFStringRef>()));
  EXPECT_TRUE(CFEqual(parsed.get(), fresh.get()));
  EXPECT_EQ(CFHash(parsed.get()), CFHash(fresh.get()));

  CFUUIDRef c1 = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x68, 0x75, 0x3A, 0x44, 0x4D, 0x6F, 0x12, 0x26,
                                                0x9C, 0x60, 0x00, 0x50, 0xE4, 0xC0, 0x00, 0x67);
  CFUUIDRef c2 = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x68, 0x75, 0x3A, 0x44, 0x4D, 0x6F, 0x12, 0x26,
                                                0x9C, 0x60, 0x00, 0x50, 0xE4, 0xC0, 0x00, 0x67);
  EXPECT_EQ(c1, c2);
  CFHolder c1Text(CFUUIDCreateString(nullptr, c1));
  EXPECT_EQ(Utf8(c1Text.get<CFStringRef>()), "68753A44-4D6F-1226-9C60-0050E4C00067");
  CFHolder lower(CFUUIDCreateFromString(nullptr, CFSTR("68753a44-4d6f-1226-9c60-0050e4c00067")));
  EXPECT_TRUE(CFEqual(lower.get(), c1));
  CFUUIDBytes b = CFUUIDGetUUIDBytes(c1);
  EXPECT_EQ(b.byte0, 0x68);
  EXPECT_EQ(b.byte15, 0x67);
  CFHolder fromBytes(CFUUIDCreateFromUUIDBytes(nullptr, b));
  EXPECT_TRUE(CFEqual(fromBytes.get(), c1));
  for (const char *bad : {"", "68753A44-4D6F-1226-9C60-0050E4C0006", "68753A44x4D6F-1226-9C60-0050E4C00067",
                          "G8753A44-4D6F-1226-9C60-0050E4C00067"}) {
    CFHolder s(U(bad));
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, s.get<CFStringRef>()), nullptr) << bad;
  }
}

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
  CFHolder tz(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 9 * 3600));
  CFGregorianDate tokyo = CFAbsoluteTimeGetGregorianDate(0, tz.get<CFTimeZoneRef>());
  EXPECT_EQ(tokyo.hour, 9);
  EXPECT_EQ(CFAbsoluteTimeGetDayOfWeek(0, nullptr), 1);  // a Monday
}

TEST(CFDates, FormatterAndItsTestSwitch) {
  CFHolder locale(CFLocaleCreate(nullptr, CFSTR("en_US")));
  CFHolder f(CFDateFormatterCreate(nullptr, locale.get<CFLocaleRef>(), kCFDateFormatterNoStyle,
                                   kCFDateFormatterNoStyle));
  ASSERT_TRUE(f);
  CFHolder gmt(CFTimeZoneCreateWithTimeIntervalFromGMT(nullptr, 0));
  CFDateFormatterSetProperty(f.get<CFDateFormatterRef>(), kCFDateFormatterTimeZone, gmt.get());
  CFDateFormatterSetFormat(f.get<CFDateFormatterRef>(), CFSTR("yyyy/MM/dd HH:mm:ss"));
  CFHolder text(CFDateFormatterCreateStringWithAbsoluteTime(nullptr, f.get<CFDateFormatterRef>(), 86400 + 3723));
  EXPECT_EQ(Utf8(text.get<CFStringRef>()), "2001/01/02 01:02:03");
  CFHolder date(CFDateCreate(nullptr, 0));
  CFHolder text2(CFDateFormatterCreateStringWithDate(nullptr, f.get<CFDateFormatterRef>(), date.get<CFDateRef>()));
  EXPECT_EQ(Utf8(text2.get<CFStringRef>()), "2001/01/01 00:00:00");

  CFHolder styled(CFDateFormatterCreate(nullptr, locale.get<CFLocaleRef>(), kCFDateFormatterShortStyle,
                                        kCFDateFormatterShortStyle));
  ASSERT_TRUE(styled);
  EXPECT_GT(CFStringGetLength(CFDateFormatterGetFormat(styled.get<CFDateFormatterRef>())), 0);

  CFTestSetDateFormatterUnavailable(true);
  EXPECT_EQ(CFDateFormatterCreate(nullptr, locale.get<CFLocaleRef>(), kCFDateFormatterShortStyle,
                                  kCFDateFormatterShortStyle), nullptr);
  CFTestSetDateFormatterUnavailable(false);
  CFHolder back(CFDateFormatterCreate(nullptr, nullptr, kCFDateFormatterShortStyle, kCFDateFormatterNoStyle));
  EXPECT_TRUE(back);
}

}  // namespace
