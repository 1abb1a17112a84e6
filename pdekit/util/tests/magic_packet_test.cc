// Runs only inside the private network namespace of tests/netns/netns-run
// (with the broadcast address routed to lo).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/filter_job.h"
#include "test_support.h"
#include "util.h"

namespace {

using tessaro::testsupport::WakeOnLanReceiver;

// The hook is a bare function pointer with no context argument, so the lines collect in a global
// that each packet case clears before installing the hook. Each line is copied into a string
// because MyUtilTrace formats into a stack buffer that is gone after the call.
std::vector<std::string> gTrace;
void CollectTrace(const char *line) { gTrace.emplace_back(line); }

struct PacketCase {
  const char *name;
  const char *broadcast;  // nullptr: the default 255.255.255.255
  const char *mac;
  const char *password;  // nullptr: none
  UInt8 expectedMac[6];
  UInt8 expectedPassword[6];
};

void PrintTo(const PacketCase &c, std::ostream *os) { *os << c.name; }

// An expected array written as {} is all zero bytes. A MAC that does not have six parts is still
// sent, with zeros in place of the address. In "1ff" only the low byte counts: 0x1ff & 0xFF is
// 0xff. A password of up to six characters is padded with zeros, while one of seven is left out
// whole rather than cut.
const PacketCase kPacketCases[] = {
    {"default_broadcast", nullptr, "00:1B:63:84:45:E6", nullptr, {0x00, 0x1B, 0x63, 0x84, 0x45, 0xE6}, {}},
    {"loopback_broadcast_lower_case", "127.255.255.255", "0:1:2:a:b:ff", nullptr, {0, 1, 2, 0x0a, 0x0b, 0xff}, {}},
    {"low_byte_of_long_parts", "127.255.255.255", "aa:bb:cc:dd:ee:1ff", nullptr, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff},
     {}},
    {"five_parts_give_zero_mac", nullptr, "00:1B:63:84:45", nullptr, {}, {}},
    {"seven_parts_give_zero_mac", nullptr, "00:1B:63:84:45:E6:01", nullptr, {}, {}},
    {"empty_mac", nullptr, "", nullptr, {}, {}},
    {"password_of_three", nullptr, "01:02:03:04:05:06", "abc", {1, 2, 3, 4, 5, 6}, {'a', 'b', 'c', 0, 0, 0}},
    {"password_of_six", nullptr, "01:02:03:04:05:06", "abcdef", {1, 2, 3, 4, 5, 6}, {'a', 'b', 'c', 'd', 'e', 'f'}},
    {"password_of_seven_is_dropped", nullptr, "01:02:03:04:05:06", "abcdefg", {1, 2, 3, 4, 5, 6}, {}},
    {"empty_password", nullptr, "01:02:03:04:05:06", "", {1, 2, 3, 4, 5, 6}, {}},
};

class MagicPacketTest : public ::testing::TestWithParam<PacketCase> {};

// The length is the sum of 6 sync bytes, 16 copies of the 6-byte MAC (96) and a 6-byte password
// field, which is present even when no password is given.
TEST_P(MagicPacketTest, OneDatagramOf108BytesToPort9) {
  const PacketCase &c = GetParam();
  // The receiver must be bound before the send, since UDP does not keep a datagram for a port that
  // nobody has open.
  WakeOnLanReceiver receiver;
  ASSERT_TRUE(receiver.bound()) << "cannot bind UDP port 9 (not inside the test namespace?)";
  gTrace.clear();
  MyUtilSetTraceHook(CollectTrace);
  auto bc = tessaro::CFRef<CFTypeRef>::Adopt(c.broadcast ? MakeCF(c.broadcast) : nullptr);
  auto mac = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(c.mac));
  auto pw = tessaro::CFRef<CFTypeRef>::Adopt(c.password ? MakeCF(c.password) : nullptr);
  EXPECT_EQ(SendMagicPacket(static_cast<CFStringRef>(bc.get()), static_cast<CFStringRef>(mac.get()),
                            static_cast<CFStringRef>(pw.get())),
            0);
  // The hook is removed before the first ASSERT that follows the send, so an early return cannot
  // leave it installed for later tests.
  MyUtilSetTraceHook(nullptr);

  std::vector<UInt8> packet = receiver.Receive(2000);
  ASSERT_EQ(packet.size(), 108u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xFF) << "sync byte " << i;
  for (int copy = 0; copy < 16; ++copy)
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(packet[6 + 6 * copy + i], c.expectedMac[i]) << "copy " << copy << " byte " << i;
  // The password field starts at 6 + 6 * 16 = 102 and ends at byte 107.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(packet[102 + i], c.expectedPassword[i]) << "password byte " << i;
  EXPECT_TRUE(receiver.Receive(100).empty()) << "the packet is sent once";

  // The trace names the target and never the password.
  std::string all;
  for (const auto &l : gTrace) all += l + "\n";
  EXPECT_NE(all.find(c.broadcast ? c.broadcast : "255.255.255.255"), std::string::npos) << all;
  // An empty password is skipped because find("") matches at position 0 of every string, which
  // would fail the check.
  if (c.password && *c.password) {
    EXPECT_EQ(all.find(c.password), std::string::npos) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MagicPacketTest, ::testing::ValuesIn(kPacketCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MagicPacketRefusals, UnreadableTargetSendsNothing) {
  WakeOnLanReceiver receiver;
  ASSERT_TRUE(receiver.bound());
  std::string tooLong(300, '1');
  const char *targets[] = {"not-an-address", "127.0.0.256", "", tooLong.c_str()};
  for (const char *t : targets) {
    auto bc = tessaro::CFRef<CFTypeRef>::Adopt(MakeCF(t));
    EXPECT_EQ(SendMagicPacket(static_cast<CFStringRef>(bc.get()), CFSTR("01:02:03:04:05:06"), nullptr), -50) << t;
  }
  // One wait after the loop covers all four targets, because a datagram from any of them would
  // still be queued on the socket.
  EXPECT_TRUE(receiver.Receive(200).empty());
}

}  // namespace
