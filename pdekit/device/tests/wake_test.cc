// Waking the printer before a device read: the magic packet (caught on lo)
// and the echo test with the attempts and waits of the customization list,
// the SNMP sleep release with its polls and interval and the wait texts it
// shows, Cancel during both, the model check against the printer's answer,
// and the wait dialog's worker that runs them before its callback.
//
// Runs only in a private network namespace with the broadcast routed to lo.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "scripted_user.h"
#include "wake_test_support.h"

namespace {

using namespace waketest;
using Clock = std::chrono::steady_clock;

// The pointer is there so that the call runs during static initialisation, before the tests start.
// GoogleTest owns the environment and deletes it.
const ::testing::Environment *const kBundle = ::testing::AddGlobalTestEnvironment(new BundleEnvironment);

// The steady clock keeps the measured time free of wall-clock changes. The cast cuts off
// fractions, so 99.9 ms reads as 99 and a lower bound of 100 needs the full 100 ms.
long MsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Catches magic packets on UDP port 9 of every local address (the limited
// broadcast is routed to lo inside the namespace).
class PacketCatcher {
 public:
  // Port 9 is below 1024, so binding it normally needs privilege. A failed bind leaves fd_ at -1,
  // which is what ok() reports and what keeps the destructor from closing anything.
  PacketCatcher() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(9);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd_, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~PacketCatcher() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Every datagram that arrives within waitMs.
  std::vector<std::string> Take(int waitMs = 200) {
    std::vector<std::string> got;
    // The deadline is fixed once, so arriving datagrams do not extend the wait. Nor does the first
    // one end it, which lets a caller notice a duplicate packet.
    auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < end) {
      struct pollfd p = {fd_, POLLIN, 0};
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      // The deadline can pass between the loop test and this call, and a negative timeout would
      // make poll block without limit, hence the clamp to 0. A timeout or an error ends the
      // collecting with what has arrived so far.
      if (poll(&p, 1, left < 0 ? 0 : left) <= 0) break;
      char buf[512];
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n > 0) got.emplace_back(buf, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
};

// Builds the expected packet: 6 bytes of FF, the address 16 times (96 bytes) and 6 zero bytes, 108
// in all. The tests compare whole strings, so a packet without the zero tail would not match.
std::string MagicPacket(const unsigned char mac[6]) {
  std::string p(6, '\xFF');
  for (int i = 0; i < 16; ++i) p.append(reinterpret_cast<const char *>(mac), 6);
  p.append(6, '\0');
  return p;
}

// Whether the kernel of this namespace answers echoes.
void SetEchoAnswered(bool on) {
  FILE *f = std::fopen("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w");
  // The assertion returns from this helper only, so a null file is not used but the calling test
  // goes on. GoogleTest allows ASSERT macros only in functions returning void.
  ASSERT_NE(f, nullptr) << "cannot switch echo answers in the namespace";
  // The kernel switch says "ignore", so its sense is reversed: 0 makes the kernel answer echoes, 1
  // silences it.
  std::fputs(on ? "0" : "1", f);
  std::fclose(f);
}

// The echo test as built, counted; and a host resolver that fails at first.
struct Counters {
  std::atomic<int> echoes{0};
  std::atomic<int> resolves{0};
  int resolveFailures = 0;             // this many look-ups fail first
  WaitDialog *cancelOnResolve = nullptr;  // Cancel is pressed at the first look-up
  WaitDialog *cancelOnEcho = nullptr;     // Cancel is pressed at the first echo
  std::mutex mutex;
  std::vector<std::string> echoAddresses;
};
// The echo and resolver hooks are plain functions without a user argument, so they reach the
// running test's counters through this pointer. They use it unchecked: it must be set whenever
// either hook can be called.
Counters *gCounters = nullptr;

// Moves the status from running to cancel pressed in one atomic step. If the dialog has already
// left the running state the exchange fails and the status stays as it was, so a late or second
// press changes nothing.
void PressCancel(WaitDialog *d) {
  SInt32 running = kWaitDialogRunning;
  d->status.compare_exchange_strong(running, kWaitDialogCancelPressed);
}

// Counts and records the echo before sending it, so unanswered echoes are included. The reply
// itself still comes from the real echo routine.
Boolean CountingEcho(const char *address, SInt32 timeoutMs) {
  ++gCounters->echoes;
  {
    std::lock_guard<std::mutex> lock(gCounters->mutex);
    gCounters->echoAddresses.emplace_back(address);
  }
  // Cancel is pressed before the echo goes out, so the status has already changed when the caller
  // gets the echo's result.
  if (gCounters->cancelOnEcho) PressCancel(gCounters->cancelOnEcho);
  return sendEchoAndRecvReply(address, timeoutMs);
}

// Stands in for name look-up so that the tests need no DNS. With resolveFailures at 2, calls 1 and
// 2 return false and call 3 gives the address.
bool LateResolver(const char *host, struct in_addr *address) {
  int n = ++gCounters->resolves;
  if (gCounters->cancelOnResolve) PressCancel(gCounters->cancelOnResolve);
  if (n <= gCounters->resolveFailures) return false;
  if (std::strcmp(host, "printer.test") == 0) host = "127.0.0.1";
  // inet_pton takes dotted IPv4 text only and returns 0 for other text, so a host name other than
  // printer.test counts as a failed look-up.
  return inet_pton(AF_INET, host, address) == 1;
}

class WakeOnLan : public WakeMachine {
 protected:
  Counters counters;
  void SetUp() override {
    WakeMachine::SetUp();
    // The pointer is set before the hooks are installed because they dereference it without a
    // check.
    gCounters = &counters;
    PDECoreSetEchoProc(CountingEcho);
    PDECoreSetHostResolver(LateResolver);
  }
  void TearDown() override {
    // The echo switch belongs to the whole namespace and would outlast the test. Restoring it here
    // works even when an assertion has ended the test body early.
    SetEchoAnswered(true);
    gCounters = nullptr;
    WakeMachine::TearDown();
  }
  void WriteTiming(int ms, int count) {
    WriteCustomization("", "<key>WakeOnLan</key><dict><key>MilliSecond</key><integer>" + std::to_string(ms) +
                               "</integer><key>Count</key><integer>" + std::to_string(count) +
                               "</integer></dict>");
  }
};

// The magic packet goes out only with the switch on and a MAC address; the
// echo wait runs either way; the address checks pause between attempts and
// the echoes are sent at most Count times.
TEST_F(WakeOnLan, PacketThenEchoWithTheListsAttempts) {
  const unsigned char mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  struct Case {
    const char *name;
    const char *adminList;
    const char *target;  // TESSARO_WOL_BROADCAST, NULL: the limited broadcast
    const char *uri;
    bool answered;
    int resolveFailures;
    int ms, count;
    bool packet;
    bool result;
    int echoes;
    long minMs;  // the pauses and echo waits it must have taken at least
  };
  // The interval serves both as the pause after a failed address check and as the wait for an
  // echo. Two failed checks at 60 ms give 120 ms, and three unanswered echoes at 60 ms give 180
  // ms. The last failed check is followed by a pause too: four checks at 40 ms take 160 ms and
  // send no echo. The lower-case case also writes the first address byte as a single digit and
  // must still produce the same packet.
  const Case cases[] = {
      {"switch on", "<key>WoLEnable</key><string>True</string><key>DestMacAddr</key><string>00:1B:2C:3D:4E:5F</string>",
       nullptr, "lpd://127.0.0.1/queue", true, 0, 50, 3, true, true, 1, 0},
      {"switch in lower case", "<key>WoLEnable</key><string>true</string><key>DestMacAddr</key><string>0:1b:2c:3d:4e:5f</string>",
       nullptr, "lpd://127.0.0.1/queue", true, 0, 50, 3, true, true, 1, 0},
      {"target from the environment", "<key>WoLEnable</key><string>True</string><key>DestMacAddr</key><string>00:1B:2C:3D:4E:5F</string>",
       "127.0.0.1", "lpd://127.0.0.1/queue", true, 0, 50, 3, true, true, 1, 0},
      {"no MAC address: no packet, the echo wait still runs", "<key>WoLEnable</key><string>True</string>",
       nullptr, "lpd://127.0.0.1/queue", true, 0, 50, 3, false, true, 1, 0},
      {"switch off: no packet", "<key>WoLEnable</key><string>False</string><key>DestMacAddr</key><string>00:1B:2C:3D:4E:5F</string>",
       nullptr, "lpd://127.0.0.1/queue", true, 0, 50, 3, false, true, 1, 0},
      {"echo to the resolved address of a host name with a port", "<key>WoLEnable</key><string>True</string>",
       nullptr, "lpd://printer.test:515/queue", true, 0, 50, 3, false, true, 1, 0},
      {"address on the third check", "<key>WoLEnable</key><string>True</string>",
       nullptr, "lpd://printer.test/queue", true, 2, 60, 5, false, true, 1, 120},
      {"no echo answer: Count echoes", "<key>WoLEnable</key><string>True</string>",
       nullptr, "lpd://127.0.0.1/queue", false, 0, 60, 3, false, false, 3, 180},
      {"no address at all", "<key>WoLEnable</key><string>True</string>",
       nullptr, "usb://TESSARO/V380", true, 0, 40, 4, false, false, 0, 160},
      {"address after the last check", "<key>WoLEnable</key><string>True</string>",
       nullptr, "lpd://printer.test/queue", true, 4, 30, 4, false, false, 0, 120},
  };
  PacketCatcher catcher;
  ASSERT_TRUE(catcher.ok()) << "cannot bind UDP port 9 in the namespace";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture object, so whatever the previous case counted has to be cleared
    // here.
    counters.echoes = 0;
    counters.resolves = 0;
    counters.resolveFailures = c.resolveFailures;
    counters.echoAddresses.clear();
    // The variable belongs to the process and would carry over from the case before, so it is
    // removed when a case wants the limited broadcast.
    if (c.target)
      setenv(kPDECoreWakeOnLanBroadcastVariable, c.target, 1);
    else
      unsetenv(kPDECoreWakeOnLanBroadcastVariable);
    SetEchoAnswered(c.answered);
    WriteTiming(c.ms, c.count);
    OpenPrinter(c.uri);
    WriteAdminList(c.adminList);
    catcher.Take(0);
    WorkerRecord worker(session);
    auto start = Clock::now();
    EXPECT_EQ(PDECoreSendMPAndPing(&worker.dialog, session), c.result);
    long took = MsSince(start);
    EXPECT_GE(took, c.minMs);
    // The extra two seconds leave room for a slow machine; the lower bound is what shows that the
    // pauses were really made.
    EXPECT_LT(took, c.minMs + 2000);
    EXPECT_EQ(counters.echoes.load(), c.echoes);
    for (const std::string &a : counters.echoAddresses) EXPECT_EQ(a, "127.0.0.1");
    // Take waits its full time, so a second packet within the 500 ms would break the count of one.
    // Cases that expect silence wait only 100 ms to keep the run short.
    std::vector<std::string> packets = catcher.Take(c.packet ? 500 : 100);
    if (c.packet) {
      // This has to stop the test on failure, since the next line indexes the first packet.
      ASSERT_EQ(packets.size(), 1u);
      EXPECT_EQ(packets[0], MagicPacket(mac));
    } else {
      EXPECT_TRUE(packets.empty());
    }
  }
}

// Cancel during the address checks ends the wait after the current pause;
// Cancel after an unanswered echo ends it before the next echo.
TEST_F(WakeOnLan, CancelEndsTheWait) {
  // Ten rounds of 100 ms would take at least 1000 ms, so a time below 1000 in either block shows
  // that Cancel cut the wait short.
  WriteTiming(100, 10);
  WriteAdminList("<key>WoLEnable</key><string>True</string>");
  {
    SCOPED_TRACE("during the address checks");
    OpenPrinter("lpd://printer.test/queue");
    // More failures than the ten checks allowed, so the address never turns up and only Cancel can
    // end the wait early.
    counters.resolveFailures = 100;
    WorkerRecord worker(session);
    // The pointer refers to a member of the local worker, so it is set after the worker exists and
    // cleared before the block ends.
    counters.cancelOnResolve = &worker.dialog;
    auto start = Clock::now();
    EXPECT_FALSE(PDECoreSendMPAndPing(&worker.dialog, session));
    long took = MsSince(start);
    // Cancel comes during the first look-up, yet the pause that follows is still completed: at
    // least 100 ms pass, and there is no second look-up.
    EXPECT_GE(took, 100);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(counters.resolves.load(), 1);
    counters.cancelOnResolve = nullptr;
  }
  {
    SCOPED_TRACE("during the echoes");
    SetEchoAnswered(false);
    counters.resolveFailures = 0;
    OpenPrinter("lpd://127.0.0.1/queue");
    WorkerRecord worker(session);
    counters.cancelOnEcho = &worker.dialog;
    auto start = Clock::now();
    EXPECT_FALSE(PDECoreSendMPAndPing(&worker.dialog, session));
    EXPECT_LT(MsSince(start), 1000);
    // The echo counter is not reset between the blocks. The total of 1 holds because the first
    // block never got an address and so sent no echo.
    EXPECT_EQ(counters.echoes.load(), 1);
    counters.cancelOnEcho = nullptr;
  }
}

// ---- SNMP sleep release ----------------------------------------------------------------------

const char *kSleepOid = "1.3.6.1.2.1.25.3.2.1.5.1";
const char *kSleepOid2 = "1.3.6.1.4.1.99999.1.2";

// Builds the SleepMode table from two ready-made array bodies. OIDs and items are paired by
// position, so both strings must list their entries in the same order.
std::string SleepTable(const std::string &items, const std::string &oids, bool enable = true) {
  return "<key>PrinterInfo</key><dict><key>MIB</key><dict><key>SleepMode</key><dict><key>Enable</key>" +
         std::string(enable ? "<true/>" : "<false/>") + "<key>OID</key><array>" + oids +
         "</array><key>item</key><array>" + items + "</array></dict></dict></dict>";
}
std::string Oid(const char *oid) { return std::string("<string>") + oid + "</string>"; }
// Carries no ValueType entry, unlike TextItem: the cases with integer answers rely on a bare Value
// being compared as an integer.
std::string IntItem(int v) { return "<dict><key>Value</key><integer>" + std::to_string(v) + "</integer></dict>"; }
std::string TextItem(const char *type, const char *v) {
  return std::string("<dict><key>ValueType</key><string>") + type + "</string><key>Value</key><string>" + v +
         "</string></dict>";
}
std::string SleepTiming(int ms, int count) {
  return "<key>Sleep2</key><dict><key>MilliSecond</key><integer>" + std::to_string(ms) +
         "</integer><key>Count</key><integer>" + std::to_string(count) + "</integer></dict>";
}

// Answers in order (the last repeats); records the wait text the worker had
// posted when each request came in.
struct Script {
  std::vector<SnmpAnswer> answers;
  std::mutex mutex;
  size_t next = 0;
  std::vector<std::string> textAtRequest;
  WorkerRecord *worker = nullptr;
  // Compared after next has been incremented, so 2 means the second request, and 0 can never
  // match.
  size_t cancelAtRequest = 0;  // 1-based; 0: never
  SnmpAnswer operator()(const SnmpRequest &) {
    std::lock_guard<std::mutex> lock(mutex);
    // The text is noted before this request is answered, so each entry shows the effect of the
    // earlier answers only. That is why the first entry is empty even when the printer is asleep.
    if (worker) textAtRequest.push_back(worker->Pending());
    // Past the end the last answer is repeated, so a single "asleep" answer serves all four polls
    // of a case. The list must not be empty, because size() - 1 would wrap around.
    size_t i = next < answers.size() ? next : answers.size() - 1;
    ++next;
    // Cancel is pressed before the answer is returned, so it is already in place when the poll
    // receives its reply.
    if (worker && cancelAtRequest == next) worker->Cancel();
    return answers[i];
  }
};

class SleepRelease : public WakeMachine {};

// The polls, their results and the wait texts: asleep answers are polled
// again after the interval until the last poll; the wake-up text is shown
// from the first asleep answer, and the plain text comes back at the end.
TEST_F(SleepRelease, PollsUntilAwake) {
  using A = SnmpAnswer;
  const std::string none;
  struct Case {
    const char *name;
    std::string table;
    const char *sleepMode;
    std::vector<SnmpAnswer> answers;
    SInt32 result;
    size_t requests;
    std::vector<std::string> texts;  // the wait text at each request
    std::string finalText;           // pending when it returned ("" none)
    long minMs;
  };
  // With 40 ms and 4 polls, a printer that stays asleep gets three pauses (120 ms), as none
  // follows the last poll, and the result is -1. With two items, the answer 1 differs from 2, so
  // the first item is awake and the second is asked without a pause; it answers 7 (asleep), then
  // 8, making three requests and one pause. A silent printer receives two requests because the
  // single query is sent again before it gives up; that shows no wake-up text, as no asleep answer
  // came.
  const std::vector<Case> cases = {
      {"not a Sleep2 model", SleepTable(IntItem(2), Oid(kSleepOid)), "Sleep1", {A::Integer(2)}, 0, 0, {}, "", 0},
      {"table disabled", SleepTable(IntItem(2), Oid(kSleepOid), false), "Sleep2", {A::Integer(2)}, 0, 0, {}, "", 0},
      {"awake at once", SleepTable(IntItem(2), Oid(kSleepOid)), "Sleep2", {A::Integer(1)}, 0, 1, {none}, "", 0},
      {"asleep twice, then awake", SleepTable(IntItem(2), Oid(kSleepOid)), "sleep2",
       {A::Integer(2), A::Integer(2), A::Integer(3)}, 0, 3, {none, kWakeUpText, kWakeUpText}, kWaitText, 2 * 40},
      {"asleep on every poll", SleepTable(IntItem(2), Oid(kSleepOid)), "Sleep2", {A::Integer(2)}, -1, 4,
       {none, kWakeUpText, kWakeUpText, kWakeUpText}, kWaitText, 3 * 40},
      {"negative sleeping value", SleepTable(IntItem(-1), Oid(kSleepOid)), "Sleep2",
       {A::Integer(-1), A::Integer(0)}, 0, 2, {none, kWakeUpText}, kWaitText, 40},
      {"string compared ignoring case", SleepTable(TextItem("string", "Sleeping"), Oid(kSleepOid)), "Sleep2",
       {A::Octets("SLEEPING"), A::Octets("Ready")}, 0, 2, {none, kWakeUpText}, kWaitText, 40},
      {"empty string counts as awake", SleepTable(TextItem("STRING", "Sleeping"), Oid(kSleepOid)), "Sleep2",
       {A::Octets("")}, 0, 1, {none}, "", 0},
      {"object identifier", SleepTable(TextItem("OID", "1.3.6.1.4.1.9"), Oid(kSleepOid)), "Sleep2",
       {A::ObjectId({1, 3, 6, 1, 4, 1, 9}), A::ObjectId({1, 3, 6, 1, 4, 1, 10})}, 0, 2, {none, kWakeUpText},
       kWaitText, 40},
      {"every item in order", SleepTable(IntItem(2) + IntItem(7), Oid(kSleepOid) + Oid(kSleepOid2)), "Sleep2",
       {A::Integer(1), A::Integer(7), A::Integer(8)}, 0, 3, {none, none, kWakeUpText}, kWaitText, 40},
      {"an item without OID is passed over", SleepTable(IntItem(2) + IntItem(7), "<string></string>" + Oid(kSleepOid2)),
       "Sleep2", {A::Integer(1)}, 0, 1, {none}, "", 0},
      {"a failed poll ends it with its code", SleepTable(IntItem(2), Oid(kSleepOid)), "Sleep2",
       {A::Integer(2), A::Error(2)}, kSnmpQueryNoSuchName, 2, {none, kWakeUpText}, kWaitText, 40},
      {"no answer", SleepTable(IntItem(2), Oid(kSleepOid)), "Sleep2", {A::Silence()}, kSnmpQueryNoAnswer, 2,
       {none, none}, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    script.answers = c.answers;
    // The script is captured by reference: it holds a mutex and cannot be copied, and its recorded
    // texts are read after the call.
    SnmpResponder responder([&script](const SnmpRequest &r) { return script(r); });
    ASSERT_TRUE(responder.ok());
    WriteCustomization(c.table, SleepTiming(40, 4), c.sleepMode);
    OpenResponder(responder);
    WorkerRecord worker(session);
    script.worker = &worker;
    auto start = Clock::now();
    EXPECT_EQ(PDECoreSleepReleaseByMIB(&worker.dialog, session), c.result);
    EXPECT_GE(MsSince(start), c.minMs);
    EXPECT_EQ(responder.requests().size(), c.requests);
    EXPECT_EQ(script.textAtRequest, c.texts);
    EXPECT_EQ(worker.Pending(), c.finalText);
    // Locals are destroyed in reverse order, so the worker goes before the responder. Clearing the
    // pointer keeps a late request from touching a destroyed worker.
    script.worker = nullptr;
  }
}

// With the list's defaults a printer that never wakes is polled 20 times
// 250 ms apart.
TEST_F(SleepRelease, DefaultsTwentyPollsAQuarterSecondApart) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(2); });
  ASSERT_TRUE(responder.ok());
  // No timing entry is written here, which leaves the interval and the number of polls at their
  // defaults.
  WriteCustomization(SleepTable(IntItem(2), Oid(kSleepOid)));
  OpenResponder(responder);
  WorkerRecord worker(session);
  auto start = Clock::now();
  EXPECT_EQ(PDECoreSleepReleaseByMIB(&worker.dialog, session), -1);
  long took = MsSince(start);
  // Twenty polls have 19 pauses between them, so the least time is 19 * 250 = 4750 ms.
  EXPECT_GE(took, 19 * 250);
  EXPECT_LT(took, 19 * 250 + 3000);
  EXPECT_EQ(responder.requests().size(), 20u);
  EXPECT_EQ(worker.Pending(), kWaitText);
}

// Cancel while the printer still sleeps: the next SNMP wait sees it and the
// release ends with -30870 long before the last poll.
TEST_F(SleepRelease, CancelEndsAtTheNextPoll) {
  Script script;
  script.answers = {SnmpAnswer::Integer(2)};
  script.cancelAtRequest = 2;
  SnmpResponder responder([&script](const SnmpRequest &r) { return script(r); });
  ASSERT_TRUE(responder.ok());
  WriteCustomization(SleepTable(IntItem(2), Oid(kSleepOid)), SleepTiming(30, 20));
  OpenResponder(responder);
  WorkerRecord worker(session);
  script.worker = &worker;
  EXPECT_EQ(PDECoreSleepReleaseByMIB(&worker.dialog, session), kSnmpQueryFailed);
  // The poll under way when Cancel came may still take its answer.
  EXPECT_GE(responder.requests().size(), 2u);
  // The second answer may still be accepted as "asleep", and one more request may go out before
  // Cancel is seen. Without Cancel there would be 20.
  EXPECT_LE(responder.requests().size(), 3u);
  // The plain wait text has to come back on the cancelled path too, not just after the printer
  // wakes.
  EXPECT_EQ(worker.Pending(), kWaitText);
  script.worker = nullptr;
}

// ---- Model check -------------------------------------------------------------------------------

class ModelCheck : public WakeMachine {};

std::string ModelCheckList(const char *value) {
  // The value is a whole plist element, so a case can choose its type as well as its content. NULL
  // leaves out the PrinterInfo dictionary altogether.
  if (!value) return "";
  return std::string("<key>PrinterInfo</key><dict><key>ModelCheck</key>") + value + "</dict>";
}

TEST_F(ModelCheck, AgainstThePrintersAnswer) {
  struct Case {
    const char *name;
    const char *modelCheck;  // NULL: no entry
    bool withPPD;
    SnmpAnswer answer;
    bool result;
    size_t requests;
  };
  // The answer must equal the expected name exactly, in case and in length. Silence and an answer
  // of the wrong type count as a mismatch, and silence costs two requests because of the repeat.
  // Without a PPD, or when the entry is anything but a boolean true, the check passes without
  // asking the printer.
  const Case cases[] = {
      {"same model", "<true/>", true, SnmpAnswer::Octets("TESSARO veltra V380"), true, 1},
      {"another model", "<true/>", true, SnmpAnswer::Octets("TESSARO veltra V320"), false, 1},
      {"differs only in case", "<true/>", true, SnmpAnswer::Octets("TESSARO VELTRA V380"), false, 1},
      {"longer name", "<true/>", true, SnmpAnswer::Octets("TESSARO veltra V380 PS"), false, 1},
      {"no answer", "<true/>", true, SnmpAnswer::Silence(), false, 2},
      {"answer of another type", "<true/>", true, SnmpAnswer::Integer(380), false, 1},
      {"no PPD open", "<true/>", false, SnmpAnswer::Octets("other"), true, 0},
      {"check off", "<false/>", true, SnmpAnswer::Octets("other"), true, 0},
      {"no entry", nullptr, true, SnmpAnswer::Octets("other"), true, 0},
      {"entry of another type", "<string>true</string>", true, SnmpAnswer::Octets("other"), true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpAnswer answer = c.answer;
    SnmpResponder responder([answer](const SnmpRequest &) { return answer; });
    ASSERT_TRUE(responder.ok());
    WriteCustomization(ModelCheckList(c.modelCheck));
    CFStringRef queue = CFSTR("Office");
    // The session and context are built by hand because these cases need to leave out the PPD. The
    // previous case's printer is closed first, as session and context are overwritten below.
    ClosePrinter();
    CFStringRef u = MakeCF("lpd://" + responder.address() + "/queue");
    CFStringRef ppd = c.withPPD ? MakeCF(ppdPath) : nullptr;
    ASSERT_EQ(PMSessionCreateForQueue(queue, ppd, u, &session), 0);
    CFRelease(u);
    // CFRelease crashes on NULL, and the PPD string is missing in one case. The queue name is a
    // CFSTR constant and is not released.
    if (ppd) CFRelease(ppd);
    context = PDECoreCreateContext(CFSTR("Fixture"), nullptr);
    context->session = session;
    PDECoreStoreContextSetSession(context->store, session);
    PDECoreStoreContextSetModel(context->store, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context->store, queue);
    EXPECT_EQ(PDECoreCheckMibPrinterModel(context), c.result);
    // The field keeps the switch as read from the list, separately from the result: with no PPD
    // open the check passes unasked, yet the field is still 1.
    EXPECT_EQ(context->modelCheck, c.modelCheck && std::string(c.modelCheck) == "<true/>" ? 1 : 0);
    auto requests = responder.requests();
    ASSERT_EQ(requests.size(), c.requests);
    // Repeated requests are checked as well, so each one must ask for the device description.
    for (const SnmpRequest &r : requests) EXPECT_EQ(snmptest::OidText(r.objects.at(0)), kPDECoreDeviceDescrOID);
  }
}

// The switch is read once per context: a change of the list reaches only a
// new context.
TEST_F(ModelCheck, SwitchReadOncePerContext) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Octets("TESSARO veltra V320"); });
  ASSERT_TRUE(responder.ok());
  WriteCustomization(ModelCheckList("<true/>"));
  OpenResponder(responder);
  EXPECT_FALSE(PDECoreCheckMibPrinterModel(context));
  WriteCustomization(ModelCheckList("<false/>"));
  // The list now says off, but the same context still asks the printer and still rejects V320,
  // which accounts for the second request.
  EXPECT_FALSE(PDECoreCheckMibPrinterModel(context));
  EXPECT_EQ(responder.requests().size(), 2u);
  // Opening again gives a new context, which reads the switch as off. The check then passes and
  // the request count stays at 2.
  OpenResponder(responder);
  EXPECT_TRUE(PDECoreCheckMibPrinterModel(context));
  EXPECT_EQ(responder.requests().size(), 2u);
}

// ---- The wait dialog's worker ----------------------------------------------------------------

struct CallbackSpy {
  // Atomic because the callback runs on the dialog's worker thread while the test thread reads the
  // count.
  std::atomic<int> runs{0};
};
SInt32 CountRun(WaitDialog *d) {
  ++static_cast<CallbackSpy *>(d->args[0])->runs;
  return 0;
}

class DeviceWorker : public WakeMachine {
 protected:
  SInt32 Run(CallbackSpy &spy, bool tryWakeOnLan) {
    // The array lives in this stack frame, so the callback may use it only until the call below
    // returns.
    void *args[1] = {&spy};
    return WaitDialogOpenOnNewThreadArgument(nullptr, session, CountRun, args, 1, 0, true, tryWakeOnLan);
  }
};

// Wake-up first, then the model check, and only then the callback: each
// failure fails the dialog without running it.
TEST_F(DeviceWorker, WakesAndChecksBeforeTheCallback) {
  const std::string cancelAndCheck =
      "<key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key><true/></dict></dict>"
      "<key>ModelCheck</key><true/>";
  const std::string sleep =
      "<key>MIB</key><dict><key>SleepMode</key><dict><key>Enable</key><true/><key>OID</key><array><string>" +
      std::string(kSleepOid) + "</string></array><key>item</key><array>" + IntItem(2) + "</array></dict></dict>";
  struct Case {
    const char *name;
    const char *wol;       // administrator's switch
    bool tryWakeOnLan;
    std::string sleepAnswerModel;  // "asleep" / "awake"
    const char *model;
    SInt32 result;
    int runs;
    size_t sleepPolls;
  };
  // The sleep timing allows 3 polls, so "still asleep" fails after three without reaching the
  // callback, although the model would match. With Wake-on-LAN on, the echo decides and the sleep
  // OID is never asked, even though it would report asleep. If the caller does not allow
  // Wake-on-LAN, the sleep release runs despite the administrator's switch and fails after its 3
  // polls.
  const Case cases[] = {
      {"sleep release, same model", "False", true, "awake", "TESSARO veltra V380", kWaitDialogDone, 1, 1},
      {"sleep release, another model", "False", true, "awake", "TESSARO veltra V320", kWaitDialogFailed, 0, 1},
      {"still asleep", "False", true, "asleep", "TESSARO veltra V380", kWaitDialogFailed, 0, 3},
      {"Wake-on-LAN instead of the sleep release", "True", true, "asleep", "TESSARO veltra V380", kWaitDialogDone, 1,
       0},
      {"Wake-on-LAN not allowed by the caller", "True", false, "asleep", "TESSARO veltra V380", kWaitDialogFailed, 0,
       3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<size_t> sleepPolls{0};
    std::string asleep = c.sleepAnswerModel, model = c.model;
    SnmpResponder responder([&](const SnmpRequest &r) {
      // Sleep polls and the model check reach the same responder, so they are told apart by OID.
      // Only the former are counted; any other request gets the model name.
      if (snmptest::OidText(r.objects.at(0)) == kSleepOid) {
        ++sleepPolls;
        return SnmpAnswer::Integer(asleep == "asleep" ? 2 : 1);
      }
      return SnmpAnswer::Octets(model);
    });
    ASSERT_TRUE(responder.ok());
    WriteCustomization("<key>PrinterInfo</key><dict>" + cancelAndCheck + sleep + "</dict>",
                       SleepTiming(20, 3) +
                           "<key>WakeOnLan</key><dict><key>MilliSecond</key><integer>50</integer>"
                           "<key>Count</key><integer>2</integer></dict>");
    OpenResponder(responder);
    WriteAdminList(std::string("<key>WoLEnable</key><string>") + c.wol + "</string>");
    CallbackSpy spy;
    tessaro::carbon::ScriptedUser user;
    EXPECT_EQ(Run(spy, c.tryWakeOnLan), c.result);
    EXPECT_EQ(spy.runs.load(), c.runs);
    EXPECT_EQ(sleepPolls.load(), c.sleepPolls);
  }
}

// Cancel pressed in the wait window while the printer is being woken: the
// dialog is cancelled, the callback never runs, and the wake-up stops early.
TEST_F(DeviceWorker, CancelDuringTheWakeUp) {
  struct Case {
    const char *name;
    const char *wol;
    const char *uri;  // "" : the responder
  };
  // Both waits are set to 50 rounds of 100 ms, about 5 seconds. The usb URI has no network
  // address, so in the second case each address check fails and the wait lasts until Cancel.
  const Case cases[] = {
      {"sleep release", "False", ""},
      {"Wake-on-LAN address checks", "True", "usb://TESSARO/V380"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(2); });
    ASSERT_TRUE(responder.ok());
    WriteCustomization(
        "<key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key><true/></dict>"
        "</dict><key>MIB</key><dict><key>SleepMode</key><dict><key>Enable</key><true/><key>OID</key><array><string>" +
            std::string(kSleepOid) + "</string></array><key>item</key><array>" + IntItem(2) +
            "</array></dict></dict></dict>",
        SleepTiming(100, 50) +
            "<key>WakeOnLan</key><dict><key>MilliSecond</key><integer>100</integer>"
            "<key>Count</key><integer>50</integer></dict>");
    if (*c.uri)
      OpenPrinter(c.uri);
    else
      OpenResponder(responder);
    WriteAdminList(std::string("<key>WoLEnable</key><string>") + c.wol + "</string>");
    CallbackSpy spy;
    tessaro::carbon::ScriptedUser user;
    // The answer is registered before Run, which returns only once the dialog has ended. The 150
    // ms delay lets the wake-up get past its first round, so Cancel arrives in the middle of the
    // wait.
    user.AnswerWindow("Wait", [](tessaro::carbon::Window w) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      w.Signature(kPDECoreControlSignature).Press(kPDECoreWaitCancelID);
    });
    auto start = Clock::now();
    EXPECT_EQ(Run(spy, true), kWaitDialogCancelled);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_EQ(spy.runs.load(), 0);
    // Around two or three polls fit in before Cancel, so a count below 10 leaves slack and is
    // still far from the 50 allowed.
    EXPECT_LT(responder.requests().size(), 10u);
  }
}

}  // namespace
