// The MIB read against Debian's snmpd serving the fixture's objects
// (tests/snmp/fixture-objects.txt), started by snmp-agent-run.
#include "device_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using devicetest::Timeouts;

// Reads typed values from a live agent and checks both the result code and exactly which bytes of
// the caller's buffer changed. The fixture takes the agent's address and community from the
// environment and opens a printer at that address. Most reads then go through one helper to the
// library's MIB call, while one test builds the request's argument list itself. Buffers are filled
// with a known byte beforehand, so that an untouched buffer can be told from one that was written.
// The tests also follow the device address cached in the shared context.
const std::string kFixture = ".1.3.6.1.4.1.55555.1.";

class AgentTest : public devicetest::DeviceMachine {
 protected:
  std::string agent, community;

  void SetUp() override {
    const char *a = std::getenv("TESSARO_SNMP_AGENT");
    const char *c = std::getenv("TESSARO_SNMP_COMMUNITY");
    // Skipping in SetUp keeps the test body from running, and here it also comes before the base
    // class sets anything up.
    if (!a || !c) GTEST_SKIP() << "no agent: run through snmp-agent-run";
    agent = a;
    community = c;
    DeviceMachine::SetUp();
    WriteCustomize({200, 2}, -1);
    OpenPrinter("lpd://" + agent + "/queue");
    SetCommunity(community);
  }

  SnmpQueryResult Read(const std::string &object, MibValueType type, void *out, size_t size) {
    // The prefix ends in a dot so that an object number can be appended. Its leading dot is
    // dropped: object "3" is asked for as 1.3.6.1.4.1.55555.1.3.
    std::string oid = (kFixture + object).substr(1);
    return PDECoreGetMibValue(context, type, oid.c_str(), out, size, nullptr);
  }
};

TEST_F(AgentTest, ReadsTheThreeValueForms) {
  SInt32 number = 0;
  ASSERT_EQ(Read("1", kMibValueInteger, &number, sizeof number), kSnmpQueryDone);
  EXPECT_EQ(number, 42);
  ASSERT_EQ(Read("2", kMibValueInteger, &number, sizeof number), kSnmpQueryDone);
  EXPECT_EQ(number, -7);
  char text[256] = {};
  ASSERT_EQ(Read("3", kMibValueOctetString, text, sizeof text), kSnmpQueryDone);
  EXPECT_STREQ(text, "TESSARO veltra V380");
  char id[256] = {};
  ASSERT_EQ(Read("4", kMibValueObjectIdentifier, id, sizeof id), kSnmpQueryDone);
  EXPECT_STREQ(id, "1.3.6.1.4.1.9");
  // Object 6 is empty text. With the buffer full of 'z', the terminator can only come from this
  // read, not from the earlier one.
  std::memset(text, 'z', sizeof text);
  ASSERT_EQ(Read("6", kMibValueOctetString, text, sizeof text), kSnmpQueryDone);
  EXPECT_EQ(text[0], '\0');
  // The address stays cached for the dialog.
  EXPECT_EQ(context->connectionType, kConnectionLpd);
  EXPECT_EQ(devicetest::Shown(context->deviceAddress), agent);
}

// The agent refuses the missing object and the tool asks again without it;
// the read as a whole failed, so the buffer keeps what it held.
TEST_F(AgentTest, RequestSentAgainWithoutTheFailedObjectLeavesTheBufferAsItWas) {
  struct Case {
    const char *name;
    MibValueType type;
    std::string first, second;
  };
  const Case cases[] = {
      {"integer, then a missing object", kMibValueInteger, "1", "99"},
      {"text, then a missing object", kMibValueOctetString, "3", "98"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"snmpget", "-Os", "-c", community, "-v", "1", agent,
                                     (kFixture + c.first).substr(1), (kFixture + c.second).substr(1)};
    std::vector<char *> argv;
    // The reference is needed: the pointers must lead into the strings held by args, which must
    // not change until the call is over.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    unsigned char buffer[64];
    std::memset(buffer, 0xAB, sizeof buffer);
    // The count leaves out the closing null pointer, as argc does. Although the first object
    // exists, the result must be that of the missing one.
    EXPECT_EQ(PdeSnmpGet(static_cast<SInt32>(args.size()), argv.data(), buffer, sizeof buffer, c.type, session,
                         nullptr),
              kSnmpQueryNoSuchName);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0xAB);
  }
}

TEST_F(AgentTest, LongTextIsCutToEachBufferSize) {
  std::string whole;
  // The letters repeat from A to Z, so a cut at a wrong place shows. At 300 characters the text is
  // longer than the largest buffer.
  for (int i = 0; i < 300; ++i) whole += static_cast<char>('A' + i % 26);
  for (size_t size : {32u, 64u, 256u}) {
    SCOPED_TRACE(size);
    // The 16 extra bytes are a guard. The text has no '#', so a write past the stated size changes
    // one of them.
    std::vector<char> memory(size + 16, '#');
    std::fill(memory.begin(), memory.begin() + size, '\0');
    ASSERT_EQ(Read("5", kMibValueOctetString, memory.data(), size), kSnmpQueryDone);
    // One byte goes to the terminator: a buffer of 32 holds 31 letters, the last of them 'E'.
    EXPECT_EQ(std::string(memory.data()), whole.substr(0, size - 1));
    for (size_t i = size; i < memory.size(); ++i) ASSERT_EQ(memory[i], '#');
  }
}

TEST_F(AgentTest, RefusalsKeepTheBufferAndTheAddress) {
  struct Case {
    const char *object;
    MibValueType type;
    SnmpQueryResult expected;
  };
  // Besides the missing object, each case asks for an existing one under another type: text as a
  // number, a number as text, an object identifier as text. None may be converted.
  const Case cases[] = {
      {"99", kMibValueInteger, kSnmpQueryNoSuchName},
      {"3", kMibValueInteger, kSnmpQueryBadArgument},
      {"1", kMibValueOctetString, kSnmpQueryBadArgument},
      {"4", kMibValueOctetString, kSnmpQueryBadArgument},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object);
    unsigned char buffer[64];
    std::memset(buffer, 0xC3, sizeof buffer);
    EXPECT_EQ(Read(c.object, c.type, buffer, sizeof buffer), c.expected);
    for (unsigned char b : buffer) ASSERT_EQ(b, 0xC3);
    // A refusal is still an answer, so the address stays cached, unlike after a read that nobody
    // answered.
    EXPECT_EQ(devicetest::Shown(context->deviceAddress), agent);
  }
}

TEST_F(AgentTest, TheAgentIgnoresAnotherCommunity) {
  // Without the administrator's community "public" goes out, which this
  // agent does not answer: no answer within 2 retries of 200 ms.
  SetCommunity("");
  SInt32 number = -1;
  auto start = devicetest::Clock::now();
  EXPECT_EQ(Read("1", kMibValueInteger, &number, sizeof number), kSnmpQueryNoAnswer);
  // The first try and two retries wait about 600 ms together. The bound allows some slack but
  // stays above the 400 ms that two waits would take.
  EXPECT_GE(devicetest::MillisecondsSince(start), 550);
  EXPECT_EQ(number, -1);
  // Silence drops the cached address. The read below must then succeed on the same context,
  // without opening the printer again.
  EXPECT_EQ(context->deviceAddress, nullptr);
  SetCommunity(community);
  EXPECT_EQ(Read("1", kMibValueInteger, &number, sizeof number), kSnmpQueryDone);
  EXPECT_EQ(number, 42);
}

}  // namespace
