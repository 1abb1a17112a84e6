// The SNMP GET and the MIB read against the in-process responder: value
// forms, cut answers, every refused answer, retries and time-out, Cancel,
// the community, and the device URI forms.
#include "device_test_support.h"
#include "snmp_responder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using devicetest::Clock;
using devicetest::MillisecondsSince;
using devicetest::Timeouts;
using snmptest::Oid;
using snmptest::ParseOid;
using snmptest::SnmpAnswer;
using snmptest::SnmpRequest;
using snmptest::SnmpResponder;

// The refused-answer cases spell out this identifier's parent and neighbour as literals, so they
// must change together with it.
const char *const kOid = "1.3.6.1.4.1.55555.1.1";

// The lambda keeps its own copy of the answer, so it stays valid after the argument is gone and
// gives the same reply to first sends and retries alike.
SnmpResponder::Behaviour Always(SnmpAnswer answer) {
  return [answer](const SnmpRequest &) { return answer; };
}

class ResponderTest : public devicetest::DeviceMachine {
 protected:
  // PdeSnmpGet with the tool's argument vector for host and oid.
  SnmpQueryResult Get(const std::string &host, const std::string &oid, MibValueType type, void *out, size_t size,
                      const PdeSnmpStatusWord *status = nullptr, const std::string &option = "-Os",
                      SInt32 argc = kSnmpGetArgumentCount) {
    // The strings in args own the characters that argv points to, so args must not change once
    // argv is filled. The host is entry 6 and the object entry 7; an argc of 7 therefore hides the
    // object from PdeSnmpGet although it is still in the array.
    std::vector<std::string> args = {"snmpget", option, "-c", "public", "-v", "1", host, oid};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return PdeSnmpGet(argc, argv.data(), out, size, type, session, status);
  }

  // Points the fixture's printer at the responder, with its port in the URI.
  void OpenFor(const SnmpResponder &responder) { OpenPrinter("lpd://" + responder.address() + "/queue"); }
};

// ---- Value forms ---------------------------------------------------------------------
TEST_F(ResponderTest, StoresEachValueForm) {
  struct Case {
    const char *name;
    SnmpAnswer answer;
    MibValueType type;
    std::string prefill;   // what the buffer holds before
    std::string expected;  // bytes at the start of the buffer (INTEGER: the native SInt32)
  };
  // Gives the integer's bytes as they lie in memory, so integer and text cases share one
  // comparison whatever the byte order.
  auto native = [](SInt32 v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); };
  const Case cases[] = {
      {"integer", SnmpAnswer::Integer(42), kMibValueInteger, "", native(42)},
      {"negative integer", SnmpAnswer::Integer(-7), kMibValueInteger, "", native(-7)},
      {"largest integer", SnmpAnswer::Integer(2147483647), kMibValueInteger, "", native(2147483647)},
      {"text", SnmpAnswer::Octets("TESSARO veltra V380"), kMibValueOctetString, "",
       std::string("TESSARO veltra V380") + '\0'},
      {"binary octets keep their zero bytes", SnmpAnswer::Octets(std::string("\x00\x11\x22\x00\x44\x55", 6)),
       kMibValueOctetString, "", std::string("\x00\x11\x22\x00\x44\x55\x00", 7)},
      {"empty octets", SnmpAnswer::Octets(""), kMibValueOctetString, "", std::string(1, '\0')},
      {"object identifier", SnmpAnswer::ObjectId({1, 3, 6, 1, 4, 1, 9}), kMibValueObjectIdentifier, "",
       std::string("1.3.6.1.4.1.9") + '\0'},
      {"object identifier after the buffer's text", SnmpAnswer::ObjectId({1, 3, 6, 1, 4, 1, 9}),
       kMibValueObjectIdentifier, "id=", std::string("id=1.3.6.1.4.1.9") + '\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new responder for each case starts with an empty request list, which lets the count below
    // be exactly one.
    SnmpResponder responder(Always(c.answer));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    unsigned char buffer[256] = {};
    // The prefill matters for object identifiers: with "id=" in the buffer the result is expected
    // to follow that text instead of replacing it.
    std::memcpy(buffer, c.prefill.data(), c.prefill.size());
    EXPECT_EQ(Get(responder.address(), kOid, c.type, buffer, sizeof buffer), kSnmpQueryDone);
    // The length comes from the expected value and not from a terminator, so zero bytes inside
    // binary octets are compared as well, and so is the zero at the end.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), c.expected.size()), c.expected);
    auto requests = responder.requests();
    // Exactly one request shows that the first answer was accepted without a retry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].version, 0);  // SNMP version 1
    EXPECT_EQ(requests[0].pduType, 0xA0);
    EXPECT_EQ(requests[0].community, "public");
    ASSERT_EQ(requests[0].objects.size(), 1u);
    EXPECT_EQ(requests[0].objects[0], ParseOid(kOid));
  }
}

TEST_F(ResponderTest, LongAnswersAreCutToTheBufferAndTerminated) {
  std::string text(300, 'x');
  // The repeating alphabet makes a shifted or wrongly joined piece differ from the expected text,
  // which 300 equal letters would not. The length exceeds the largest buffer tried, 256 bytes.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('A' + i % 26);
  Oid longOid = {1, 3, 6, 1, 4, 1};
  while (longOid.size() < 100) longOid.push_back(123456);
  const std::string oidText = snmptest::OidText(longOid);
  // The identifier has 100 numbers: 11 characters for the first six and 7 for each of the other
  // 94, a dot and six digits, 669 in all. The check makes sure that every buffer size below really
  // forces a cut.
  ASSERT_GT(oidText.size(), 300u);

  struct Case {
    const char *name;
    SnmpAnswer answer;
    MibValueType type;
    std::string whole;
  };
  const Case cases[] = {
      {"octet string", SnmpAnswer::Octets(text), kMibValueOctetString, text},
      {"object identifier", SnmpAnswer::ObjectId(longOid), kMibValueObjectIdentifier, oidText},
  };
  for (const Case &c : cases) {
    for (size_t size : {32u, 64u, 256u}) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(size) + " bytes");
      SnmpResponder responder(Always(c.answer));
      ASSERT_TRUE(responder.ok());
      OpenFor(responder);
      // A guard area after the caller's buffer shows any write past it.
      std::vector<unsigned char> memory(size + 32, 0xEE);
      // The caller's part is cleared because an object identifier is added after text already in
      // the buffer; leftover 0xEE bytes would count as such text. Only the guard area keeps the
      // pattern.
      std::fill(memory.begin(), memory.begin() + size, 0);
      ASSERT_EQ(Get(responder.address(), kOid, c.type, memory.data(), size), kSnmpQueryDone);
      // With 32 bytes, 31 characters must arrive and byte 31 must be zero. This line catches a
      // missing terminator, and the next one catches a cut that comes too early.
      EXPECT_EQ(memory[size - 1], 0);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(memory.data())), c.whole.substr(0, size - 1));
      for (size_t i = size; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xEE) << "written past the buffer at " << i;
    }
  }
}

// ---- Refused answers ----------------------------------------------------------------------
TEST_F(ResponderTest, RefusedAnswersLeaveTheBufferAsItWas) {
  struct Case {
    const char *name;
    SnmpAnswer answer;
    MibValueType type;
    SnmpQueryResult expected;
  };
  // Three groups of refusals are told apart. noSuchName has a result of its own while other error
  // statuses share one, a value of the wrong type counts as a bad argument, and a value for
  // another object counts as an error status even when its type fits.
  const Case cases[] = {
      {"noSuchName", SnmpAnswer::Error(2), kMibValueOctetString, kSnmpQueryNoSuchName},
      {"tooBig", SnmpAnswer::Error(1), kMibValueOctetString, kSnmpQueryErrorStatus},
      {"badValue", SnmpAnswer::Error(3), kMibValueInteger, kSnmpQueryErrorStatus},
      {"genErr", SnmpAnswer::Error(5), kMibValueInteger, kSnmpQueryErrorStatus},
      {"text for an integer", SnmpAnswer::Octets("42"), kMibValueInteger, kSnmpQueryBadArgument},
      {"integer for a text", SnmpAnswer::Integer(42), kMibValueOctetString, kSnmpQueryBadArgument},
      {"counter for an integer", SnmpAnswer::Counter(42), kMibValueInteger, kSnmpQueryBadArgument},
      {"text for an object identifier", SnmpAnswer::Octets("1.3.6"), kMibValueObjectIdentifier,
       kSnmpQueryBadArgument},
      {"an object below the one asked for", SnmpAnswer::Integer(42).ForOid(ParseOid(std::string(kOid) + ".0")),
       kMibValueInteger, kSnmpQueryErrorStatus},
      {"a neighbouring object", SnmpAnswer::Octets("V380").ForOid(ParseOid("1.3.6.1.4.1.55555.1.2")),
       kMibValueOctetString, kSnmpQueryErrorStatus},
      {"a shorter object", SnmpAnswer::Integer(1).ForOid(ParseOid("1.3.6.1.4.1.55555")), kMibValueInteger,
       kSnmpQueryErrorStatus},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpResponder responder(Always(c.answer));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    unsigned char buffer[64];
    // The pattern is not zero, so a buffer that was merely cleared or given a terminator before
    // the refusal would show up too.
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(Get(responder.address(), kOid, c.type, buffer, sizeof buffer), c.expected);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0xAB);
    // With one object there is nothing to send again without it.
    EXPECT_EQ(responder.requests().size(), 1u);
  }
}

// ---- Retries, time-out and Cancel -------------------------------------------------------------
TEST_F(ResponderTest, RetriesAndTimeOutComeFromTheCustomizationList) {
  struct Case {
    Timeouts timeouts;
    size_t requests;  // the first send and every retry
    long atLeastMs;
    long atMostMs;
  };
  // The lower limits are the number of sends times the wait, less a little tolerance: 3 x 100 ms
  // gives 280, 1 x 50 ms gives 40 and 4 x 250 ms gives 950. The upper limits are wide so that a
  // busy machine does not fail the test.
  const Case cases[] = {
      {{100, 2}, 3, 280, 2000},
      {{50, 0}, 1, 40, 1500},
      {{-1, 0}, 4, 950, 3500},  // no entry: 3 retries of 250 ms
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("MilliSecond " + std::to_string(c.timeouts.milliSecond) + " Count " +
                 std::to_string(c.timeouts.count));
    WriteCustomize(c.timeouts, -1);
    // Silent requests are still recorded, which is how the sends can be counted although none is
    // answered.
    SnmpResponder responder(Always(SnmpAnswer::Silence()));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    unsigned char buffer[32];
    std::memset(buffer, 0x5A, sizeof buffer);
    auto start = Clock::now();
    EXPECT_EQ(Get(responder.address(), kOid, kMibValueInteger, buffer, sizeof buffer), kSnmpQueryNoAnswer);
    long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_LT(elapsed, c.atMostMs);
    // A count of 2 means three requests, since the first send is not a retry.
    EXPECT_EQ(responder.requests().size(), c.requests);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0x5A);
  }
}

TEST_F(ResponderTest, CancelEndsTheWait) {
  struct Case {
    const char *name;
    SInt32 before;         // the status word at the start
    int cancelAfterMs;     // when another thread sets 2001; -1 never
    SnmpAnswer answer;
    SnmpQueryResult expected;
    long atMostMs;
  };
  // The time limits prove what ended the wait. A silent responder would hold the call for the full
  // 3000 ms, so ending below 1000 ms needs the cancel; the late answer comes after 800 ms, so
  // ending below 700 ms means that it was not waited for.
  const Case cases[] = {
      {"already cancelled", kPdeSnmpCancelPressed, -1, SnmpAnswer::Integer(1), kSnmpQueryFailed, 300},
      {"cancelled while nothing answers", 1000, 150, SnmpAnswer::Silence(), kSnmpQueryFailed, 1000},
      {"cancelled before a late answer", 1000, 100, SnmpAnswer::Integer(7).After(800), kSnmpQueryFailed, 700},
      {"OK pressed does not cancel", 2000, -1, SnmpAnswer::Integer(7).After(200), kSnmpQueryDone, 2500},
      {"running, answered", 1000, -1, SnmpAnswer::Integer(7), kSnmpQueryDone, 2500},
  };
  // One long try: only Cancel can end the wait early.
  WriteCustomize({3000, 0}, -1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpResponder responder(Always(c.answer));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    // The status word is shared with the cancelling thread, so that thread has to be joined before
    // this variable goes out of scope.
    PdeSnmpStatusWord status{c.before};
    std::thread canceller;
    if (c.cancelAfterMs >= 0)
      canceller = std::thread([&status, ms = c.cancelAfterMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // The exchange changes the word only while it still holds 1000, so a state set in the
        // meantime is not overwritten. It needs a variable because a failed exchange stores the
        // value it found there.
        SInt32 running = 1000;
        status.compare_exchange_strong(running, kPdeSnmpCancelPressed);
      });
    SInt32 value = -123;
    auto start = Clock::now();
    SnmpQueryResult result = Get(responder.address(), kOid, kMibValueInteger, &value, sizeof value, &status);
    long elapsed = MillisecondsSince(start);
    // The join comes before the checks, and those are EXPECT rather than ASSERT up to here:
    // leaving the scope with a joinable thread would end the whole program.
    if (canceller.joinable()) canceller.join();
    EXPECT_EQ(result, c.expected);
    EXPECT_LT(elapsed, c.atMostMs);
    if (c.cancelAfterMs >= 0) {
      // Returning before the other thread had set the word would mean that something else ended
      // the call. The 10 ms allow for the two clocks starting at slightly different moments.
      EXPECT_GE(elapsed, c.cancelAfterMs - 10);
    }
    // -123 is the value from before the call, so it also shows that a cancelled query stores
    // nothing. The answer of the first case is 1, which would be noticed here if it were taken.
    EXPECT_EQ(value, c.expected == kSnmpQueryDone ? 7 : -123);
  }
}

// ---- Arguments ----------------------------------------------------------------------------------
TEST_F(ResponderTest, BadArgumentsAreRefusedBeforeAnythingIsSent) {
  // This responder would answer any request with 5, so an argument that slipped through would show
  // both in the result and in the request count.
  SnmpResponder responder(Always(SnmpAnswer::Integer(5)));
  ASSERT_TRUE(responder.ok());
  OpenFor(responder);
  const std::string host = responder.address();
  unsigned char buffer[32] = {};
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, nullptr, 32), kSnmpQueryBadArgument);
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, buffer, 0), kSnmpQueryBadArgument);
  // Three bytes are one too few for an SInt32, so the size is checked against the value type and
  // not just against zero.
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, buffer, 3), kSnmpQueryBadArgument);
  EXPECT_EQ(Get(host, kOid, 5, buffer, sizeof buffer), kSnmpQueryBadArgument);
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, buffer, sizeof buffer, nullptr, "-%"), kSnmpQueryBadArgument);
  // No object left after the options.
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, buffer, sizeof buffer, nullptr, "-Os", 7), kSnmpQueryBadArgument);
  // Checked once for all the calls above, since none of them may have sent anything.
  EXPECT_EQ(responder.requests().size(), 0u);
  for (unsigned char b : buffer) ASSERT_EQ(b, 0);

  // An identifier that does not parse fails its own request only.
  EXPECT_EQ(Get(host, "1.3.six.1", kMibValueInteger, buffer, sizeof buffer), kSnmpQueryErrorStatus);
  EXPECT_EQ(responder.requests().size(), 0u);
  SInt32 value = 0;
  // A good request straight after the refusals shows that they left nothing behind that blocks the
  // session.
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, &value, sizeof value), kSnmpQueryDone);
  EXPECT_EQ(value, 5);
  // The application option -C is taken (and 'f' toggles re-sending).
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, &value, sizeof value, nullptr, "-Cf"), kSnmpQueryDone);
  // The option is given a second time because it toggles a setting: the query must succeed
  // whichever way the setting stands.
  EXPECT_EQ(Get(host, kOid, kMibValueInteger, &value, sizeof value, nullptr, "-Cf"), kSnmpQueryDone);
}

// ---- Community --------------------------------------------------------------------------------
TEST_F(ResponderTest, CommunityComesFromTheAdministratorList) {
  struct Case {
    const char *stored;  // NULL: none stored
    const char *sent;
  };
  // An empty stored community counts like none, and "public" is sent in both cases. The last entry
  // holds non-ASCII letters as UTF-8, and the same bytes must reach the wire.
  const Case cases[] = {
      {nullptr, "public"},
      {"tessaro-ro", "tessaro-ro"},
      {"", "public"},
      {"Gemeinschaft-\xC3\xA4\xC3\xB6", "Gemeinschaft-\xC3\xA4\xC3\xB6"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "<none>");
    SnmpResponder responder(Always(SnmpAnswer::Integer(3)));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    if (c.stored) SetCommunity(c.stored);
    SInt32 value = 0;
    // The test owns this string and releases it after the call.
    CFStringRef address = devicetest::MakeCF(responder.address());
    EXPECT_EQ(GetMibValueIPv4(session, kMibValueInteger, kOid, &value, sizeof value, address, nullptr),
              kSnmpQueryDone);
    CFRelease(address);
    auto requests = responder.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The community is read from the request as the responder decoded it, so this checks what was
    // sent and not what was stored.
    EXPECT_EQ(requests[0].community, c.sent);
  }
}

TEST_F(ResponderTest, CommunityNeverReachesTheDiagnostics) {
  // An unusual text, so that finding it in the output cannot be a coincidence, as it might be with
  // "public".
  const std::string secret = "k33p-th1s-s3cret";
  struct Case {
    const char *name;
    SnmpAnswer answer;
    int cancelAfterMs;
  };
  const Case cases[] = {
      {"time-out", SnmpAnswer::Silence(), -1},
      {"cancel", SnmpAnswer::Silence(), 50},
      {"error status", SnmpAnswer::Error(5), -1},
      {"noSuchName", SnmpAnswer::Error(2), -1},
  };
  // Two sends of 60 ms keep the time-out case short, yet the wait of about 120 ms is long enough
  // for the cancel at 50 ms to fall inside it.
  WriteCustomize({60, 1}, -1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpResponder responder(Always(c.answer));
    ASSERT_TRUE(responder.ok());
    OpenFor(responder);
    SetCommunity(secret);
    PdeSnmpStatusWord status{1000};
    std::thread canceller;
    if (c.cancelAfterMs >= 0)
      canceller = std::thread([&status, ms = c.cancelAfterMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        status.store(kPdeSnmpCancelPressed);
      });
    // Capturing has to begin before the query and end before the checks; otherwise the messages
    // under test would be missed, or the test's own failure text would be swallowed.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SInt32 value = 0;
    // Each case has to fail, because the messages of the failing paths are what is searched for
    // the community.
    EXPECT_NE(PDECoreGetMibValue(context, kMibValueInteger, kOid, &value, sizeof value, &status), kSnmpQueryDone);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    if (canceller.joinable()) canceller.join();
    EXPECT_EQ(err.find(secret), std::string::npos) << err;
    EXPECT_EQ(out.find(secret), std::string::npos) << out;
    // Stops here when nothing arrived, since the next line reads the first entry.
    ASSERT_FALSE(responder.requests().empty());
    // Without this the test could pass for the wrong reason: the community is missing from the
    // output only means something if it was really in use.
    EXPECT_EQ(responder.requests()[0].community, secret);
  }
}

// ---- Device URI forms and the address cache ------------------------------------------------------------
// Port 161 can be bound inside the private namespace; where it cannot, the
// cases that need it are skipped.
TEST_F(ResponderTest, DeviceURIFormsReachTheirAddress) {
  // The two responders give different values, 11 and 161, so the value read tells which port the
  // request went to.
  SnmpResponder onPort(Always(SnmpAnswer::Integer(11)));
  ASSERT_TRUE(onPort.ok());
  SnmpResponder standard(Always(SnmpAnswer::Integer(161)), 161);
  PDECoreSetBonjourResolver([](CFStringRef, CFStringRef, CFStringRef, double) -> CFArrayRef {
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(&sin), sizeof sin);
    CFArrayRef list = CFArrayCreate(nullptr, reinterpret_cast<const void **>(&data), 1, &kCFTypeArrayCallBacks);
    // The array retains its element through kCFTypeArrayCallBacks, so this reference can be
    // dropped before the list is returned.
    CFRelease(data);
    return list;
  });
  const std::string port = std::to_string(onPort.port());
  struct Case {
    std::string uri;
    bool standardPort;  // answered on 161
    SInt32 value;
    std::string cached;  // the context's address afterwards
  };
  const Case cases[] = {
      {"lpd://127.0.0.1:" + port + "/queue", false, 11, "127.0.0.1:" + port},
      {"lpd://127.0.0.1:" + port + "/queue?reserve=yes", false, 11, "127.0.0.1:" + port},
      {"lpd://127.0.0.1/queue", true, 161, "127.0.0.1"},
      {"lpd://127.0.0.1:/queue", true, 161, "127.0.0.1:"},  // the colon goes only on the way to the library
      {"mdns://TESSARO%20veltra%20V380._printer._tcp.local/?bidi", true, 161, "127.0.0.1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    if (c.standardPort && !standard.ok()) {
      ADD_FAILURE() << "port 161 cannot be bound here";
      continue;
    }
    OpenPrinter(c.uri);
    SInt32 value = 0;
    EXPECT_EQ(PDECoreGetMibValue(context, kMibValueInteger, kOid, &value, sizeof value, nullptr), kSnmpQueryDone);
    EXPECT_EQ(value, c.value);
    // rfind with position 0 matches only at the start of the text, which makes it a prefix test.
    EXPECT_EQ(context->connectionType, c.uri.rfind("mdns://", 0) == 0 ? kConnectionBonjour : kConnectionLpd);
    EXPECT_EQ(devicetest::Shown(context->deviceAddress), c.cached);
    EXPECT_TRUE(PDECoreCheckIPAddress(session));
  }
  // The given-address path strips a trailing colon too.
  if (standard.ok()) {
    // A USB device gives no network address, so the requests below can reach a responder only
    // through the address passed in.
    OpenPrinter("usb://TESSARO/V380");
    for (const std::string &address : {std::string("127.0.0.1:"), "127.0.0.1:" + port + ":"}) {
      SCOPED_TRACE(address);
      SInt32 value = 0;
      CFStringRef a = devicetest::MakeCF(address);
      EXPECT_EQ(GetMibValueIPv4(session, kMibValueInteger, kOid, &value, sizeof value, a, nullptr), kSnmpQueryDone);
      CFRelease(a);
      EXPECT_EQ(value, address == "127.0.0.1:" ? 161 : 11);
    }
  }
}

TEST_F(ResponderTest, NoAnswerOrCancelDropsTheAddressCacheAndOtherResultsKeepIt) {
  // The printer's URI names this responder while the context is given the address of the other
  // one, so the request counts show which of the two a query used.
  SnmpResponder good(Always(SnmpAnswer::Integer(21)));
  ASSERT_TRUE(good.ok());
  SnmpResponder other(Always(SnmpAnswer::Silence()));
  ASSERT_TRUE(other.ok());
  WriteCustomize({60, 0}, -1);
  struct Case {
    const char *name;
    SnmpAnswer answer;  // of the cached address
    bool cancel;
    SnmpQueryResult expected;
    bool dropped;
  };
  const Case cases[] = {
      {"no answer", SnmpAnswer::Silence(), false, kSnmpQueryNoAnswer, true},
      {"cancelled", SnmpAnswer::Silence(), true, kSnmpQueryFailed, true},
      {"noSuchName", SnmpAnswer::Error(2), false, kSnmpQueryNoSuchName, false},
      {"wrong type", SnmpAnswer::Octets("x"), false, kSnmpQueryBadArgument, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The behaviour is replaced instead of the responder, so the stale address stays the same for
    // all cases.
    other.SetBehaviour(Always(c.answer));
    OpenPrinter("lpd://" + good.address() + "/queue");
    // A stale address from earlier in the dialog.
    context->connectionType = kConnectionLpd;
    CFStringRef stale = devicetest::MakeCF(other.address());
    PDECoreSetIPAddress(context, stale);
    CFRelease(stale);
    PdeSnmpStatusWord status{c.cancel ? kPdeSnmpCancelPressed : 1000};
    SInt32 value = -1;
    // This responder serves all cases, so its requests are counted from here and not from zero.
    size_t goodBefore = good.requests().size();
    EXPECT_EQ(PDECoreGetMibValue(context, kMibValueInteger, kOid, &value, sizeof value, &status), c.expected);
    EXPECT_EQ(value, -1);
    // The first query must go by the cached address alone; a request here would mean that the URI
    // was read too early.
    EXPECT_EQ(good.requests().size(), goodBefore);
    if (c.dropped) {
      // Both parts of the cache are cleared together, so the next query cannot pair an old type
      // with a missing address.
      EXPECT_EQ(context->connectionType, kConnectionUnknown);
      EXPECT_EQ(context->deviceAddress, nullptr);
      // The next request reads the device URI again.
      EXPECT_EQ(PDECoreGetMibValue(context, kMibValueInteger, kOid, &value, sizeof value, nullptr), kSnmpQueryDone);
      EXPECT_EQ(value, 21);
      // Exactly one more request, so the good address was found and answered at the first try.
      EXPECT_EQ(good.requests().size(), goodBefore + 1);
      EXPECT_EQ(devicetest::Shown(context->deviceAddress), good.address());
    } else {
      // An error status or a wrong type still proves that a device answered at this address, so
      // the cache stays as it was.
      EXPECT_EQ(context->connectionType, kConnectionLpd);
      EXPECT_EQ(devicetest::Shown(context->deviceAddress), other.address());
    }
  }
}

TEST_F(ResponderTest, GeneralReadFindsTheAddressOfTheQueue) {
  SnmpResponder responder(Always(SnmpAnswer::Octets("V380")));
  ASSERT_TRUE(responder.ok());
  struct Case {
    std::string uri;
    SnmpQueryResult expected;
  };
  // Only the lpd forms lead to an address here, with or without the extra colon. The socket URI
  // names the same working responder and still has to fail, so the failure comes from the scheme
  // and not from an unreachable host.
  const Case cases[] = {
      {"lpd://" + responder.address() + "/queue", kSnmpQueryDone},
      {"lpd://" + responder.address() + ":/queue", kSnmpQueryDone},
      {"usb://TESSARO/V380?serial=1", kSnmpQueryFailed},
      {"socket://" + responder.address(), kSnmpQueryFailed},
      {"", kSnmpQueryFailed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.uri);
    size_t before = responder.requests().size();
    OpenPrinter(c.uri);
    // Cleared for each case, so a failed read must leave an empty text and cannot show the value
    // of the case before.
    char text[64] = {};
    EXPECT_EQ(GetMibValueGeneral(session, kMibValueOctetString, kOid, text, sizeof text), c.expected);
    EXPECT_EQ(std::string(text), c.expected == kSnmpQueryDone ? "V380" : "");
    // A URI that is refused must not cause any traffic, and one that is accepted must cause
    // exactly one request.
    EXPECT_EQ(responder.requests().size(), before + (c.expected == kSnmpQueryDone ? 1 : 0));
  }
}

}  // namespace
