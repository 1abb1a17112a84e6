// The device windows of the shipped Finishing bundle against real peers, in
// the private network namespace (run by tests/snmp/snmp-agent-run with
// data/device-objects.txt): the community typed in the advanced settings is
// what the next read sends to Debian's snmpd, which accepts only its own
// community; the Wake-on-LAN switch and MAC address reach the job's options
// and the filter's magic packet, caught on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "coreservices.h"
#include "pde_host.h"
#include "scripted_user.h"
#include "support/filter_job.h"
#include "support/model_for_agent.h"
#include "support/private_machine.h"

namespace {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

enum : OSType { kCore = TESSARO_FOURCC('T', 'S', 'C', 'o') };
enum : SInt32 {
  kDeviceButton = 1101,  // the core frame's "Device Information…"
  kDeviceMessage = 5021,
  kDeviceRead = 5010,
  kDeviceAdvanced = 5009,
  kDeviceWakeOnLan = 5011,
  kDeviceOK = 5007
};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DeviceRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    tessaro::testsupport::AgentPeer peer;
    if (!tessaro::testsupport::AgentFromEnvironment(&peer)) GTEST_SKIP() << "no agent: run through snmp-agent-run";
    agent_ = peer.address;
    community_ = peer.community;
    // The printer's objects under the agent's test subtree.
    machine_ = tessaro::testsupport::MakeAgentMachine("finishing-device", FINISHING_MODEL_DIR,
                                                      {{"1.3.6.1.4.1.99999.", "1.3.6.1.4.1.55555.99999."}});
    ASSERT_TRUE(machine_);
  }
  void TearDown() override { machine_.reset(); }

  std::string Ppd() const { return std::string(FINISHING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd"; }

  std::unique_ptr<PrintDialog> Loaded() {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create({"Office", Ppd(), "lpd://" + agent_ + "/queue"}, &dialog), 0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(FINISHING_BUNDLE), 0);
    }
    return dialog;
  }

  // The device window the core frame's button opens (NULL when none).
  static WindowRef OpenDeviceWindow(PrintDialog &d) {
    Window(d.window(), kCore).Press(kDeviceButton);
    for (WindowRef w = GetFrontWindowOfClass(kMovableModalWindowClass, true); w;
         w = GetNextWindowOfClass(w, kMovableModalWindowClass, true))
      if (tessaro::ToUTF8(TessaroWindowGetNibName(w)) == "DeviceView") return w;
    ADD_FAILURE() << "the device window did not open";
    return nullptr;
  }

  // The job through the filter; the magic packet goes to 127.0.0.1.
  void RunFilter(const std::string &options) {
    std::string job = tessaro::testsupport::RunFilterJob(FINISHING_FILTER, Ppd(), options, machine_->tmp(),
                                                         {{"TESSARO_WOL_BROADCAST", "127.0.0.1"}});
    EXPECT_EQ(job.rfind("\x1b%-12345X@PJL", 0), 0u);
  }

  std::unique_ptr<PrivateMachine> machine_;
  std::string agent_, community_;
};

// Reads the printer's options from the device window: the message it shows
// afterwards.
std::string ReadThePrinter(WindowRef device) {
  Window w(device, kCore);
  w.Press(kDeviceRead);
  return w.Text(kDeviceMessage);
}

// Without the community the agent accepts, the read fails; typed into the
// advanced settings (OK), the next read gets the printer's answers, and the
// stored community is enciphered. Cancel keeps what was stored.
TEST_F(DeviceRoad, CommunityTypedInTheWindowIsWhatTheNextReadSends) {
  auto dialog = Loaded();
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  user.AnswerWindow("Setting", [&](Window w) {
    w.Signature(kCore);
    w.Retype(5212, community_);
    w.PressCommand(kHICommandOK);
  });
  user.AnswerWindow("Setting", [](Window w) {
    w.Signature(kCore);
    w.Retype(5212, "wrong-community");
    w.PressCommand(kHICommandCancel);
  });
  std::string before, after, afterCancel;
  ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
    WindowRef device = OpenDeviceWindow(d);
    ASSERT_NE(device, nullptr);
    before = ReadThePrinter(device);
    Window(device, kCore).Press(kDeviceOK);
    // A failed read greys the read button until the window opens again.
    device = OpenDeviceWindow(d);
    ASSERT_NE(device, nullptr);
    Window(device, kCore).Press(kDeviceAdvanced);
    after = ReadThePrinter(device);
    Window(device, kCore).Press(kDeviceAdvanced);
    afterCancel = ReadThePrinter(device);
    Window(device, kCore).Press(kDeviceOK);
  }), 0);
  EXPECT_EQ(user.Pending(), 0u);
  EXPECT_EQ(before, "The printer information could not be read.");
  // The agent's finisher FS2 differs from the queue's FS1.
  EXPECT_EQ(after.rfind("Some options differ from the printer (read ", 0), 0u) << after;
  EXPECT_EQ(afterCancel.rfind("Some options differ from the printer (read ", 0), 0u) << afterCancel;
  std::string stored = ReadFile(machine_->home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
  EXPECT_NE(stored.find("<key>Finisher</key>\n\t\t<string>FS2</string>"), std::string::npos) << stored;
  std::string admin = ReadFile(machine_->sysroot() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
  EXPECT_NE(admin.find("AcquireCommunity"), std::string::npos);
  EXPECT_EQ(admin.find(community_), std::string::npos) << "never stored in the clear";
}

// The MAC address a magic packet wakes ("" for no packet in time, "bad" for
// one that is no magic packet).
std::string WokenMac(tessaro::testsupport::WakeOnLanReceiver &receiver) {
  std::vector<unsigned char> packet = receiver.Receive(2000);
  if (packet.empty()) return "";
  if (packet.size() != 108) return "bad";  // with the password field
  for (int i = 0; i < 6; ++i)
    if (packet[i] != 0xff) return "bad";
  for (int k = 1; k < 16; ++k)
    if (memcmp(&packet[6], &packet[6 + 6 * k], 6) != 0) return "bad";
  char mac[18];
  snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", packet[6], packet[7], packet[8], packet[9], packet[10],
           packet[11]);
  return mac;
}

// The switch and MAC address of the Wake-on-LAN window reach the job at
// Print and the filter's magic packet; in a second print dialog Cancel keeps
// what was stored, and switching it off sends none.
TEST_F(DeviceRoad, WakeOnLanSettingsReachTheMagicPacket) {
  tessaro::testsupport::WakeOnLanReceiver receiver;
  ASSERT_TRUE(receiver.bound());
  struct Case {
    const char *what;
    bool on;
    const char *typed;
    UInt32 command;
    std::map<std::string, std::string> options;  // of the job ("-" absent)
    const char *packet;                          // the MAC woken, "" none
  } cases[] = {
      {"switched on", true, "00:1B:2c:3d:4E:5f", kHICommandOK,
       {{"WoLEnable", "True"}, {"DestMacAddr", "00:1b:2c:3d:4e:5f"}}, "00:1b:2c:3d:4e:5f"},
      {"Cancel keeps it", true, "aa:bb:cc:dd:ee:ff", kHICommandCancel,
       {{"WoLEnable", "True"}, {"DestMacAddr", "00:1b:2c:3d:4e:5f"}}, "00:1b:2c:3d:4e:5f"},
      {"switched off", false, "", kHICommandOK, {{"WoLEnable", "False"}, {"DestMacAddr", "-"}}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = Loaded();
    ASSERT_TRUE(dialog);
    ScriptedUser user;
    user.AnswerWindow("WakeOnLan", [&](Window w) {
      w.Signature(kCore);
      w.SetChecked(5400, c.on);
      if (c.on) w.Retype(5402, c.typed);
      w.PressCommand(c.command);
    });
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      WindowRef device = OpenDeviceWindow(d);
      ASSERT_NE(device, nullptr);
      Window(device, kCore).Press(kDeviceWakeOnLan);
      Window(device, kCore).Press(kDeviceOK);
      Window::Click(d.printButton());
    }), 0);
    std::map<std::string, std::string> options;
    for (const auto &[name, value] : dialog->CupsOptions()) options[name] = value;
    for (const auto &[name, value] : c.options) {
      auto it = options.find(name);
      EXPECT_EQ(it == options.end() ? "-" : it->second, value) << name;
    }
    RunFilter(dialog->CupsOptionText());
    EXPECT_EQ(WokenMac(receiver), c.packet);
  }
}

}  // namespace
