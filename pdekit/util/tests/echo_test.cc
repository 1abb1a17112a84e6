// Runs only inside the private network namespace of tests/netns/netns-run.
// A fake printer on a raw socket answers with crafted replies while the
// namespace's own echo answers are switched off.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "util.h"

namespace {

// The flush pushes the value to the kernel before the stream state is read; without it a refused
// write could still look like success.
bool WriteSysctl(const char *path, const std::string &value) {
  std::ofstream f(path);
  f << value << "\n";
  f.flush();
  return static_cast<bool>(f);
}

// Gives an empty string when the file cannot be opened, which SetUp takes as "not available".
std::string ReadSysctl(const char *path) {
  std::ifstream f(path);
  std::string s;
  std::getline(f, s);
  return s;
}

constexpr const char kIgnoreAll[] = "/proc/sys/net/ipv4/icmp_echo_ignore_all";
constexpr const char kPingGroups[] = "/proc/sys/net/ipv4/ping_group_range";

// Uses the steady clock, so a change of the system time cannot distort the measured waits.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(IcmpChecksumTest, InternetChecksum) {
  // The example of RFC 1071: the sum of these words is 0xDDF2 in network order.
  const UInt8 rfc[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  // 0x0001 + 0xF203 + 0xF4F5 + 0xF6F7 = 0x2DDF0; adding the carry 2 back in gives 0xDDF2.
  UInt16 sum = icmpChecksum(rfc, sizeof rfc);
  UInt8 stored[2];
  std::memcpy(stored, &sum, 2);
  EXPECT_EQ(stored[0], 0x22);  // ~0xDDF2 = 0x220D, as it lies in the packet
  EXPECT_EQ(stored[1], 0x0D);

  // A packet with its checksum filled in sums to zero, odd lengths included.
  for (size_t len : {28u, 27u, 2u, 1u}) {
    std::vector<UInt8> p(len + (len % 2), 0);
    for (size_t i = 0; i < len; ++i) p[i] = static_cast<UInt8>(0x11 * i + 8);
    if (len >= 4) {
      // The checksum field is part of the summed range, so it has to be zero while the checksum is
      // computed.
      p[2] = p[3] = 0;
      UInt16 c = icmpChecksum(p.data(), static_cast<SInt32>(len));
      std::memcpy(&p[2], &c, 2);
      EXPECT_EQ(icmpChecksum(p.data(), static_cast<SInt32>(len)), 0) << "length " << len;
    }
  }
  // The odd byte counts as the low byte of a last word.
  const UInt8 odd[] = {0x12, 0x34, 0x56};
  const UInt8 padded[] = {0x12, 0x34, 0x56, 0x00};
  EXPECT_EQ(icmpChecksum(odd, 3), icmpChecksum(padded, 4));
  // The only non-zero word is 0x0800, so the result is its complement, compared in packet byte
  // order.
  const UInt8 echo[28] = {8};
  EXPECT_EQ(icmpChecksum(echo, 28), static_cast<UInt16>(~htons(0x0800)));
}

// One crafted answer of the fake printer.
struct Reply {
  const char *source;
  int identDelta;  // added to the identifier of the request
  UInt8 type;      // 0 echo reply
};

// One scenario: either the kernel answers the request itself, or the fake printer sends the listed
// replies in order. The expected field is the result sendEchoAndRecvReply has to give.
struct EchoCase {
  const char *name;
  bool kernelAnswers;
  std::vector<Reply> replies;
  bool expected;
};

// googletest finds this overload by argument type and prints the case name in its messages.
void PrintTo(const EchoCase &c, std::ostream *os) { *os << c.name; }

// Saves and restores the two kernel settings that the test body changes, since they outlive the
// process. The bool parameter selects datagram or raw ICMP sockets.
class EchoTest : public ::testing::TestWithParam<std::tuple<EchoCase, bool>> {
 protected:
  void SetUp() override {
    savedGroups_ = ReadSysctl(kPingGroups);
    savedIgnore_ = ReadSysctl(kIgnoreAll);
    if (savedGroups_.empty() || savedIgnore_.empty()) GTEST_SKIP() << "no network sysctls here";
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when a saved value may be empty; an empty one is
    // not written back.
    if (!savedGroups_.empty()) WriteSysctl(kPingGroups, savedGroups_);
    if (!savedIgnore_.empty()) WriteSysctl(kIgnoreAll, savedIgnore_);
  }
  std::string savedGroups_, savedIgnore_;
};

// Waits for one echo request to 127.0.0.1 and answers with the replies.
void FakePrinter(int listenFd, int sendFd, const std::vector<Reply> &replies, bool *sawRequest) {
  *sawRequest = false;
  UInt8 buf[2048];
  auto start = std::chrono::steady_clock::now();
  // The time limit lets the thread end, and the join return, even when no request is ever sent.
  while (ElapsedMs(start) < 3000) {
    struct pollfd p = {listenFd, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) continue;
    ssize_t n = recv(listenFd, buf, sizeof buf, 0);
    // 28 bytes are the smallest IPv4 header (20) plus the ICMP header (8).
    if (n < 28) continue;
    // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
    size_t ihl = (buf[0] & 0x0F) * 4u;
    // The raw socket receives other ICMP traffic as well; only type 8, an echo request, is
    // answered.
    if (static_cast<size_t>(n) < ihl + 8 || buf[ihl] != 8) continue;
    *sawRequest = true;
    uint16_t ident;
    std::memcpy(&ident, buf + ihl + 4, 2);
    // Host order is needed to add identDelta; the cast below wraps, so 0xFFFF + 1 becomes 0.
    ident = ntohs(ident);
    size_t icmpLen = static_cast<size_t>(n) - ihl;
    for (const Reply &r : replies) {
      std::vector<UInt8> pkt(20 + icmpLen, 0);
      pkt[0] = 0x45;
      pkt[8] = 64;
      pkt[9] = IPPROTO_ICMP;
      uint16_t total = htons(static_cast<uint16_t>(pkt.size()));
      std::memcpy(&pkt[2], &total, 2);
      inet_pton(AF_INET, r.source, &pkt[12]);
      inet_pton(AF_INET, "127.0.0.1", &pkt[16]);
      // Sequence number and payload are copied from the request, so a reply differs only in the
      // source, type or identifier its case sets.
      std::memcpy(&pkt[20], buf + ihl, icmpLen);
      pkt[20] = r.type;
      // The checksum is redone after type and identifier are changed. With a stale one, a reply
      // could be dropped for its checksum and the case would prove nothing about the field under
      // test.
      pkt[22] = pkt[23] = 0;
      uint16_t id = htons(static_cast<uint16_t>(ident + r.identDelta));
      std::memcpy(&pkt[24], &id, 2);
      UInt16 c = icmpChecksum(&pkt[20], static_cast<SInt32>(icmpLen));
      std::memcpy(&pkt[22], &c, 2);
      struct sockaddr_in to;
      std::memset(&to, 0, sizeof to);
      to.sin_family = AF_INET;
      inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
      sendto(sendFd, pkt.data(), pkt.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    return;
  }
}

TEST_P(EchoTest, OnlyOurReplyFromTheTargetCounts) {
  const auto &[c, datagramSockets] = GetParam();
  // Datagram ICMP sockets for everyone, or for no one (then raw sockets are used).
  ASSERT_TRUE(WriteSysctl(kPingGroups, datagramSockets ? "0 0" : "1 0"));
  // Reads the setting back, because an accepted write need not have taken effect; the range must
  // now start with "0".
  if (datagramSockets && ReadSysctl(kPingGroups).rfind("0", 0) != 0) GTEST_SKIP() << "cannot allow ping sockets";
  ASSERT_TRUE(WriteSysctl(kIgnoreAll, c.kernelAnswers ? "0" : "1"));

  int listenFd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  int sendFd = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
  if (listenFd < 0 || sendFd < 0) {
    if (listenFd >= 0) close(listenFd);
    if (sendFd >= 0) close(sendFd);
    GTEST_SKIP() << "no raw sockets for the fake printer";
  }
  bool sawRequest = false;
  std::thread printer;
  // Both sockets are open before the request goes out, so it waits in the listener's queue even if
  // the thread starts late.
  if (!c.kernelAnswers) printer = std::thread(FakePrinter, listenFd, sendFd, std::cref(c.replies), &sawRequest);

  auto start = std::chrono::steady_clock::now();
  Boolean answered = sendEchoAndRecvReply("127.0.0.1", 700);
  // Taken before the join, so the fake printer's own limit of 3000 ms does not count.
  int64_t elapsed = ElapsedMs(start);
  // The join comes before the sockets are closed and before sawRequest is read, as the thread uses
  // all of them.
  if (printer.joinable()) printer.join();
  close(listenFd);
  close(sendFd);

  EXPECT_EQ(static_cast<bool>(answered), c.expected);
  if (!c.kernelAnswers) {
    // Without this check, a case that expects no answer would also pass if no request had been
    // sent.
    EXPECT_TRUE(sawRequest) << "no echo request was sent";
  }
  if (!c.expected) {
    // Wrong replies must not end the wait early; 600 leaves some slack below the time-out of 700
    // ms.
    EXPECT_GE(elapsed, 600) << "gave up before the time-out";
  }
  EXPECT_LT(elapsed, 3000) << "waited far past the time-out";
}

// Each rejected reply is wrong in one respect: source, identifier or type. The last case sends two
// strangers before the right reply, so the receiver has to keep reading after a mismatch.
const EchoCase kEchoCases[] = {
    {"kernel_answers", true, {}, true},
    {"silence", false, {}, false},
    {"reply_from_another_address", false, {{"127.0.0.2", 0, 0}}, false},
    {"another_identifier", false, {{"127.0.0.1", 1, 0}}, false},
    {"not_an_echo_reply", false, {{"127.0.0.1", 0, 8}}, false},
    {"strangers_first_then_ours", false, {{"127.0.0.2", 0, 0}, {"127.0.0.1", 7, 0}, {"127.0.0.1", 0, 0}}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, EchoTest,
                         ::testing::Combine(::testing::ValuesIn(kEchoCases), ::testing::Bool()),
                         [](const auto &info) {
                           // Yields names such as "silence_raw"; the suffix keeps the two runs of
                           // a case distinct.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_datagram" : "_raw");
                         });

TEST(EchoRefusals, BadAddressesAndNoRoute) {
  struct Case {
    const char *address;
    SInt32 timeout;
    int64_t minMs, maxMs;
  };
  // The first four addresses are refused without waiting, hence at most 100 ms of a 500 ms
  // time-out. "localhost" is among them: host names are not resolved.
  const Case cases[] = {
      {nullptr, 500, 0, 100},
      {"999.1.1.1", 500, 0, 100},
      {"localhost", 500, 0, 100},
      {"", 500, 0, 100},
      // No route in the namespace: the send fails, and the wait is the time-out.
      {"192.0.2.1", 300, 250, 2000},
  };
  for (const auto &c : cases) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sendEchoAndRecvReply(c.address, c.timeout)) << (c.address ? c.address : "(null)");
    int64_t elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, c.minMs) << (c.address ? c.address : "(null)");
    EXPECT_LE(elapsed, c.maxMs) << (c.address ? c.address : "(null)");
  }
}

}  // namespace
