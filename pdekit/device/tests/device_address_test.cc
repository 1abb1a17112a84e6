// Device URI forms to connection type and address, Bonjour and host-name
// resolution through injected resolvers, and the requests refused before
// anything is sent. Runs in the private network namespace all the same.
#include "device_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using devicetest::AdoptString;
using devicetest::MakeCF;
using devicetest::Shown;

// The fixture adds nothing of its own. The session, the context, OpenPrinter and WriteCustomize
// that the tests below use are inherited from DeviceMachine. The first test is a plain TEST
// because iGetProtocolByUrl needs only the URI string.
class AddressTest : public devicetest::DeviceMachine {};

TEST(ConnectionType, FromTheBeginningOfTheURI) {
  struct Case {
    const char *uri;  // NULL: none
    SInt32 type;
  };
  const Case cases[] = {
      {"lpd://127.0.0.1/queue", kConnectionLpd},
      {"lpd://printer.example:515/queue", kConnectionLpd},
      {"LPD://127.0.0.1/queue", kConnectionUnknown},  // case as written
      {"mdns://Printer._printer._tcp.local/", kConnectionBonjour},
      {"pap://zone/printer", kConnectionAppleTalk},
      {"usb://TESSARO/veltra%20V380", kConnectionUsb},
      {"socket://127.0.0.1:9100", kConnectionUnknown},
      {"ipp://127.0.0.1/ipp/print", kConnectionUnknown},
      {"dnssd://Printer._ipp._tcp.local/", kConnectionUnknown},
      {"lpd:/127.0.0.1/queue", kConnectionUnknown},
      {"", kConnectionUnknown},
      {nullptr, kConnectionUnknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri ? c.uri : "<NULL>");
    // A NULL row passes a null CFStringRef on purpose, so the function has to accept it. CFRelease
    // must not be given null, hence the guard after the call.
    CFStringRef uri = c.uri ? MakeCF(c.uri) : nullptr;
    EXPECT_EQ(iGetProtocolByUrl(uri), c.type);
    if (uri) CFRelease(uri);
  }
}

// Host names the injected resolver knows; nothing else resolves.
bool TableResolve(const char *host, struct in_addr *address) {
  static const std::map<std::string, std::string> known = {
      {"printer.example", "127.0.0.9"}, {"127.0.0.1", "127.0.0.1"}, {"127.0.0.2", "127.0.0.2"}};
  // The lookup matches the whole host text. "printer.example:515" would miss, so a successful
  // result also shows that the port was cut off before the resolver was asked.
  auto it = known.find(host);
  if (it == known.end()) return false;
  return inet_pton(AF_INET, it->second.c_str(), address) == 1;
}

TEST_F(AddressTest, URIFormsGiveTheAddressAndTheCheck) {
  PDECoreSetHostResolver(TableResolve);
  struct Case {
    const char *uri;
    SInt32 type;
    const char *address;  // CopyIPAddressLpdOrBonjour; NULL: none
    bool check;           // PDECoreCheckIPAddress
  };
  const Case cases[] = {
      {"lpd://127.0.0.1/queue", kConnectionLpd, "127.0.0.1", true},
      {"lpd://127.0.0.1:515/queue", kConnectionLpd, "127.0.0.1:515", true},
      {"lpd://127.0.0.2:/queue", kConnectionLpd, "127.0.0.2:", true},
      {"lpd://printer.example:515/queue", kConnectionLpd, "printer.example:515", true},
      {"lpd://unknown.example/queue", kConnectionLpd, "unknown.example", false},
      {"usb://TESSARO/V380", kConnectionUsb, nullptr, false},
      {"pap://zone/V380", kConnectionAppleTalk, nullptr, false},
      {"socket://127.0.0.1:9100", kConnectionUnknown, nullptr, false},
      {"mdns://V380._printer._tcp.local/", kConnectionBonjour, nullptr, false},  // no Bonjour browser here
      {"", kConnectionUnknown, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    OpenPrinter(c.uri);
    EXPECT_EQ(GetConnectionType(session), c.type);
    EXPECT_EQ(Shown(AdoptString(CopyDeviceURL(session))), *c.uri ? c.uri : "<NULL>");
    CFStringRef address = CopyIPAddressLpdOrBonjour(session, c.type);
    EXPECT_EQ(Shown(AdoptString(address)), c.address ? c.address : "<NULL>");
    EXPECT_EQ(PDECoreCheckIPAddress(session), c.check);
    // The check fills the context's cache.
    EXPECT_EQ(context->connectionType, c.type);
    // The cached text is the same unresolved form: "printer.example:515" stays as it is and does
    // not become 127.0.0.9. A failed check caches as well, so unknown.example is expected here
    // too.
    EXPECT_EQ(Shown(context->deviceAddress), c.address ? c.address : "<NULL>");
  }
  // Without a session each function answers with its "nothing" value: unknown type, null URL,
  // failed check.
  EXPECT_EQ(GetConnectionType(nullptr), kConnectionUnknown);
  EXPECT_EQ(CopyDeviceURL(nullptr), nullptr);
  EXPECT_FALSE(PDECoreCheckIPAddress(nullptr));
}

TEST_F(AddressTest, HostTextIsCutAtItsFirstColonAndResolvedToIPv4) {
  PDECoreSetHostResolver(TableResolve);
  struct Case {
    const char *host;
    const char *address;
  };
  // Only the first colon matters: "printer.example:515:x" becomes "printer.example" and resolves
  // to 127.0.0.9. ":161" leaves an empty host, which gives null just as an empty string does.
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},       {"127.0.0.1:161", "127.0.0.1"}, {"printer.example:515:x", "127.0.0.9"},
      {"printer.example", "127.0.0.9"}, {":161", nullptr},              {"", nullptr},
      {"nowhere.example", nullptr},     {"pr\xC3\xA9nter", nullptr},  // not ASCII
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    CFStringRef host = MakeCF(c.host);
    EXPECT_EQ(Shown(AdoptString(CopyChangeNetLocationToIPAddress(host))), c.address ? c.address : "<NULL>");
    CFRelease(host);
  }
  EXPECT_EQ(CopyChangeNetLocationToIPAddress(nullptr), nullptr);
  std::string tooLong(1024, 'a');
  CFStringRef host = MakeCF(tooLong);
  EXPECT_EQ(CopyChangeNetLocationToIPAddress(host), nullptr);
  CFRelease(host);

  // The system's resolver for numeric addresses (no name service asked).
  PDECoreSetHostResolver(nullptr);
  host = MakeCF("127.0.0.1:515");
  EXPECT_EQ(Shown(AdoptString(CopyChangeNetLocationToIPAddress(host))), "127.0.0.1");
  CFRelease(host);
}

// What the Bonjour resolver was asked, and what it answers.
struct BonjourCall {
  std::string name, type, domain;
  // A negative value means that the resolver was not asked. The Bonjour test resets the record
  // before each case, and FakeBonjour overwrites this with the time-out it receives.
  double timeout = -1;
};
// FakeBonjour has no parameter for test data, so it shares these two globals with the test:
// gRecords is its input and gLastCall its output. Both must be set anew before each case, or an
// earlier case's values would show through.
BonjourCall gLastCall;
std::vector<std::vector<unsigned char>> gRecords;

CFArrayRef FakeBonjour(CFStringRef name, CFStringRef type, CFStringRef domain, double timeout) {
  gLastCall = {Shown(name), Shown(type), Shown(domain), timeout};
  // No records gives a null array, not an empty one, so the caller has to cope with a null result.
  if (gRecords.empty()) return nullptr;
  CFMutableArrayRef list = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const auto &r : gRecords) {
    CFDataRef data = CFDataCreate(nullptr, r.data(), static_cast<CFIndex>(r.size()));
    CFArrayAppendValue(list, data);
    // The array retains each CFData through its type callbacks, so the local reference is given up
    // here. The array itself goes to the caller with one reference to release.
    CFRelease(data);
  }
  return list;
}

// A record is the raw bytes of a socket address structure, family included, with the IPv4 address
// in bytes 4 to 7.
std::vector<unsigned char> IPv4Record(const char *dotted) {
  struct sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  inet_pton(AF_INET, dotted, &sin.sin_addr);
  auto *p = reinterpret_cast<unsigned char *>(&sin);
  return std::vector<unsigned char>(p, p + sizeof sin);
}

std::vector<unsigned char> IPv6Record(const char *text) {
  struct sockaddr_in6 sin6 = {};
  sin6.sin6_family = AF_INET6;
  sin6.sin6_flowinfo = htonl(0x7F000001);  // bytes 4 to 7 would read as 127.0.0.1
  inet_pton(AF_INET6, text, &sin6.sin6_addr);
  auto *p = reinterpret_cast<unsigned char *>(&sin6);
  return std::vector<unsigned char>(p, p + sizeof sin6);
}

TEST_F(AddressTest, BonjourNameIsSplitAndResolved) {
  PDECoreSetBonjourResolver(FakeBonjour);
  PDECoreSetHostResolver(TableResolve);
  // The 3000 written here reaches the resolver as 3.0, which the time-out expectation below
  // checks: milliseconds in the list, seconds in the call.
  WriteCustomize({100, 1}, 3000);
  struct Case {
    const char *uri;
    std::vector<std::vector<unsigned char>> records;
    const char *address;    // NULL: none
    const char *askedName;  // NULL: the resolver is not asked
    const char *askedType;
  };
  // The host must split into exactly four labels: name, two for the type, and the domain. Percent
  // escapes are decoded after the split, so "V380%2Eoffice" stays one label and is asked for as
  // "V380.office". A literal dot in "V380.office" makes five labels, and "V380._printer.local" has
  // only three; neither reaches the resolver. Where records are mixed, the IPv6 one is passed over
  // and the IPv4 one is used.
  const Case cases[] = {
      {"mdns://TESSARO%20veltra%20V380._printer._tcp.local/?bidi", {IPv4Record("127.0.0.2")}, "127.0.0.2",
       "TESSARO veltra V380", "_printer._tcp"},
      {"mdns://V380%2Eoffice._pdl-datastream._tcp.local/", {IPv4Record("127.0.0.1")}, "127.0.0.1", "V380.office",
       "_pdl-datastream._tcp"},
      {"mdns://V380._printer._tcp.local/", {IPv6Record("::1"), IPv4Record("127.0.0.2")}, "127.0.0.2", "V380",
       "_printer._tcp"},
      {"mdns://V380._printer._tcp.local/", {IPv6Record("::1")}, nullptr, "V380", "_printer._tcp"},
      {"mdns://V380._printer._tcp.local/", {}, nullptr, "V380", "_printer._tcp"},
      {"mdns://V380._printer.local/", {IPv4Record("127.0.0.1")}, nullptr, nullptr, nullptr},
      {"mdns://V380.office._printer._tcp.local/", {IPv4Record("127.0.0.1")}, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    gRecords = c.records;
    gLastCall = {};
    OpenPrinter(c.uri);
    EXPECT_EQ(Shown(AdoptString(CopyIPAddressLpdOrBonjour(session, kConnectionBonjour))),
              c.address ? c.address : "<NULL>");
    if (c.askedName) {
      EXPECT_EQ(gLastCall.name, c.askedName);
      EXPECT_EQ(gLastCall.type, c.askedType);
      EXPECT_EQ(gLastCall.domain, "local");
      EXPECT_DOUBLE_EQ(gLastCall.timeout, 3.0);
    } else {
      EXPECT_LT(gLastCall.timeout, 0) << "the resolver was asked";
    }
    EXPECT_EQ(PDECoreCheckIPAddress(session), c.address != nullptr);
  }
}

TEST_F(AddressTest, RequestsWithoutAUsableAddressFailBeforeSending) {
  struct Case {
    const char *uri;
    SnmpQueryResult expected;
  };
  const Case cases[] = {
      {"usb://TESSARO/V380", kSnmpQueryFailed},
      {"pap://zone/V380", kSnmpQueryFailed},
      {"ipp://127.0.0.1/ipp/print", kSnmpQueryFailed},
      {"mdns://V380._printer._tcp.local/", kSnmpQueryFailed},  // does not resolve
      {"lpd://-Dall/queue", kSnmpQueryFailed},                 // would be read as an option
      {"", kSnmpQueryFailed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    OpenPrinter(c.uri);
    // 77 is a marker: a failed read must leave the caller's buffer as it was, and the same
    // variable is checked after both calls.
    SInt32 value = 77;
    EXPECT_EQ(PDECoreGetMibValue(context, kMibValueInteger, "1.3.6.1.2.1.1.1.0", &value, sizeof value, nullptr),
              c.expected);
    EXPECT_EQ(GetMibValueGeneral(session, kMibValueInteger, "1.3.6.1.2.1.1.1.0", &value, sizeof value), c.expected);
    EXPECT_EQ(value, 77);
    // Nothing of a failed request stays in the context, not even the type of an lpd URI.
    // PDECoreCheckIPAddress differs, as it caches type and address even when it returns false.
    EXPECT_EQ(context->connectionType, kConnectionUnknown);
    EXPECT_EQ(context->deviceAddress, nullptr);
  }

  OpenPrinter("lpd://127.0.0.1/queue");
  SInt32 value = 0;
  CFStringRef address = MakeCF("127.0.0.1");
  struct Refusal {
    const char *name;
    SnmpQueryResult got;
    SnmpQueryResult expected;
  };
  // The calls run while this array is being initialized, so the address can be released before the
  // loop, which only compares stored results. Each row has a single bad argument, which ties the
  // expected code to that argument. "-d" would reach the library's option parsing as its packet
  // dump switch; it is refused with the code used for an unparsable identifier.
  const Refusal refusals[] = {
      {"no identifier", GetMibValueIPv4(session, kMibValueInteger, nullptr, &value, 4, address, nullptr),
       kSnmpQueryBadArgument},
      {"no buffer", GetMibValueIPv4(session, kMibValueInteger, "1.3.6", nullptr, 4, address, nullptr),
       kSnmpQueryBadArgument},
      {"no session", GetMibValueIPv4(nullptr, kMibValueInteger, "1.3.6", &value, 4, address, nullptr),
       kSnmpQueryNoPrintSession},
      {"no address", GetMibValueIPv4(session, kMibValueInteger, "1.3.6", &value, 4, nullptr, nullptr),
       kSnmpQueryFailed},
      {"identifier read as an option", GetMibValueIPv4(session, kMibValueInteger, "-d", &value, 4, address, nullptr),
       kSnmpQueryErrorStatus},
      {"general, no identifier", GetMibValueGeneral(session, kMibValueInteger, nullptr, &value, 4),
       kSnmpQueryBadArgument},
      {"general, no session", GetMibValueGeneral(nullptr, kMibValueInteger, "1.3.6", &value, 4),
       kSnmpQueryNoPrintSession},
      {"no context", PDECoreGetMibValue(nullptr, kMibValueInteger, "1.3.6", &value, 4, nullptr),
       kSnmpQueryNoPrintSession},
  };
  CFRelease(address);
  for (const Refusal &r : refusals) EXPECT_EQ(r.got, r.expected) << r.name;
  // One check covers the whole table, since the rows that pass a buffer share this variable: no
  // refused call wrote to it.
  EXPECT_EQ(value, 0);
}

TEST_F(AddressTest, SetIPAddressKeepsACopy) {
  OpenPrinter("lpd://127.0.0.1/queue");
  CFMutableStringRef text = CFStringCreateMutableCopy(nullptr, 0, CFSTR("127.0.0.1:161"));
  PDECoreSetIPAddress(context, text);
  CFStringAppend(text, CFSTR("99"));
  EXPECT_EQ(Shown(context->deviceAddress), "127.0.0.1:161");
  CFRelease(text);
  // Null clears the stored address.
  PDECoreSetIPAddress(context, nullptr);
  EXPECT_EQ(context->deviceAddress, nullptr);
  PDECoreSetIPAddress(nullptr, CFSTR("127.0.0.1"));  // nothing happens
}

}  // namespace
