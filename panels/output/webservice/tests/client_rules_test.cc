// Rules of the client that need no device: the HTTPS reply framing, X.509
// times, true words, server types, alert keys and the support table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cf_ref.h"
#include "device_information.h"
#include "lapi_client.h"
#include "soap_transport.h"

namespace {

// Each row is a whole response as read from the socket. A response that is refused needs only the
// false result: what the string then holds is not checked.
TEST(ClientRules, HttpsReplyBodyIsFramedLikeThePlainOne) {
  struct Case {
    const char *name;
    std::string raw;
    bool ok;
    std::string body;
  };
  // The padding puts the blank line that ends the head more than 3000 bytes in, so a reader that
  // looks for it only in a first small block fails this row.
  std::string longHead = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(3000, 'p') + "\r\nContent-Length: 3\r\n\r\nabc";
  // The EXTRA after the five counted bytes must be dropped. Chunk sizes are hexadecimal and may
  // carry an extension: "4;x=y" takes Wiki and "1" adds the exclamation mark, while the "10" of
  // the cut chunk asks for 16 bytes and only three follow.
  const std::vector<Case> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", true, "hello"},
      {"length in other case", "HTTP/1.1 200 OK\r\ncontent-length:  2 \r\n\r\nhi", true, "hi"},
      {"head over several blocks", longHead, true, "abc"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n4;x=y\r\nWiki\r\n1\r\n!\r\n0\r\n\r\n", true,
       "Wiki!"},
      {"until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<r/>", true, "<r/>"},
      {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
      {"head never ends", "HTTP/1.1 200 OK\r\nContent-Le", false, ""},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, ""},
      {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", false, ""},
      {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, ""},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so that the "empty" row proves something: a success that forgot to write
    // the string would leave "unchanged" instead of an empty body.
    std::string body = "unchanged";
    EXPECT_EQ(SOAPHTTPReplyBody(c.raw, &body), c.ok);
    if (c.ok) {
      EXPECT_EQ(body, c.body);
    }
  }
}

TEST(ClientRules, X509Times) {
  struct Case {
    const char *text;
    int result, year, month;
  };
  // Two-digit years turn at the ends of the accepted range: 49 gives 2049 and 70 gives 1970, while
  // 50 and 69 are refused. The other refusals are month 13, day 32, hour 24, a last character that
  // is not Z, a text of 12 characters and a letter among the digits.
  const Case cases[] = {
      {"491231235959Z", 0, 2049, 12}, {"700101000000Z", 0, 1970, 1}, {"20251231120000Z", 0, 2025, 12},
      {"500101000000Z", 1, 0, 0},     {"691231000000Z", 1, 0, 0},    {"251301000000Z", 1, 0, 0},
      {"250132000000Z", 1, 0, 0},     {"250101240000Z", 1, 0, 0},    {"2501010000000", 1, 0, 0},
      {"25010100000Z", 1, 0, 0},      {"2501a1000000Z", 1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    struct tm t{};
    EXPECT_EQ(appTimeStringToTm(c.text, static_cast<unsigned>(strlen(c.text)), &t), c.result);
    // The zeros in the refused rows are only fillers, so the date is compared after a success
    // alone. tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    if (c.result == 0) {
      EXPECT_EQ(t.tm_year + 1900, c.year);
      EXPECT_EQ(t.tm_mon + 1, c.month);
    }
  }
}

TEST(ClientRules, TrueWordsServerTypesAndAlertKeys) {
  const std::pair<CFStringRef, UInt8> words[] = {{CFSTR("true"), 1}, {CFSTR("ON"), 1}, {CFSTR("On"), 1},
                                                 {CFSTR("1"), 0},    {CFSTR("yes"), 0}, {CFSTR("tRUE"), 0}};
  for (auto [w, expected] : words) {
    // 9 is neither of the two results, so a call that returns 0 without setting the flag is
    // noticed.
    UInt8 flag = 9;
    EXPECT_EQ(mCFStringToBoolean(w, &flag), 0);
    EXPECT_EQ(flag, expected);
  }
  UInt8 flag = 9;
  EXPECT_EQ(mCFStringToBoolean(nullptr, &flag), -50);
  EXPECT_EQ(flag, 9);

  // The match is exact: "server" in lower case gives 0, as do the empty text and NULL. A caller
  // therefore cannot tell an unknown word from "None".
  const std::pair<const char *, UInt16> types[] = {{"None", 0},         {"Server", 1},     {"Device", 2},
                                                   {"MiddleServer", 3}, {"Unidentified", 4}, {"server", 0},
                                                   {"", 0},             {nullptr, 0}};
  for (auto [t, n] : types) EXPECT_EQ(MyLAPIConvertIntServerType(t), n) << (t ? t : "NULL");

  EXPECT_EQ(CustomLinkAPIErrMessageKey(0), nullptr);
  EXPECT_STREQ(CustomLinkAPIErrMessageKey(8), "kLAPIInternetCannotConnect\n");
  EXPECT_STREQ(CustomLinkAPIErrMessageKey(11), "????\n");
  EXPECT_STREQ(CustomLinkAPIErrMessageKey(-1), "????\n");
  // Static because the lambda below captures nothing and could not reach locals of the test
  // otherwise.
  static std::string shown;
  static int calls = 0;
  auto alert = [](SInt32 kind, CFStringRef key, SInt32, PMPrintSession) {
    shown = std::to_string(kind) + ":" + tessaro::ToUTF8(key);
    ++calls;
  };
  // Status 0 must return before the alert is called; any call would raise the counter.
  EXPECT_EQ(CustomLinkAPIErrCheck(nullptr, 0, alert), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(CustomLinkAPIErrCheck(nullptr, 11, alert), -1);
  EXPECT_EQ(shown, "2:????\n");
}

TEST(ClientRules, SupportTableAndLanguage) {
  // The answer depends on the operation and the version together: 1012 is refused at 3.0 and
  // accepted at 3.1, while 1013 is still refused at 3.1.
  EXPECT_EQ(mCheckLAPIVersion(1000, 3.0), 1);
  EXPECT_EQ(mCheckLAPIVersion(1012, 3.0), 0);
  EXPECT_EQ(mCheckLAPIVersion(1012, 3.1), 1);
  EXPECT_EQ(mCheckLAPIVersion(1013, 3.1), 0);
  EXPECT_EQ(mCheckLAPIVersion(1001, 3.2), 0);
  EXPECT_EQ(LAPIAccessInit(nullptr, nullptr, "127.0.0.1", 80, 0, 3.2), nullptr);
  LAPIConfiguration conf{1, 1, 1};
  // Either call must end with 10 before it writes to the record, so the port given as 1 is still
  // there afterwards.
  EXPECT_EQ(LAPIConfigurationCheck("127.0.0.1", &conf, 3.1, 0.22), 10);
  EXPECT_EQ(LAPIConfigurationCheck("127.0.0.1", &conf, 2.0, 0.23), 10);
  EXPECT_EQ(conf.PortNo, 1);  // untouched before any traffic

  // Four bytes are too few and the buffer keeps its text; with five the call writes one to four
  // characters and the terminator.
  char small[4] = "xy";
  CustomLinkAPIGetLanguage(small, sizeof small);
  EXPECT_STREQ(small, "xy");
  char lang[5] = {};
  CustomLinkAPIGetLanguage(lang, sizeof lang);
  EXPECT_GT(strlen(lang), 0u);
  EXPECT_LE(strlen(lang), 4u);
}

}  // namespace
