// The profile manager of the shipped Imaging bundle against the printer's
// profile table served by Debian's snmpd (tests/snmp/snmp-agent-run with
// data/profile-table.txt, table 1), in the private network namespace: a
// person registers one printer profile, deletes it again, deletes an entry of
// his own, registers all up to the 30-entry cap, and keeps the list with OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "coreservices.h"
#include "pde_host.h"
#include "scripted_user.h"
#include "support/model_for_agent.h"
#include "support/private_machine.h"

namespace {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

enum : OSType { kImaging = TESSARO_FOURCC('T', 'S', 'I', 'q') };
enum : SInt32 { kUsable = 5003, kRegistered = 5101 };
constexpr int kOwnEntries = 25;

std::string UserListPath(const PrivateMachine &m) {
  return m.home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist";
}

// The profile names of the kind's registered entries kept in the user list
// (empty without a list).
std::vector<std::string> KeptNames(const PrivateMachine &m, CFStringRef kind) {
  std::ifstream in(UserListPath(m), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto data = tessaro::CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), CFIndex(bytes.size())));
  auto list = tessaro::CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListImmutable, nullptr, nullptr));
  std::vector<std::string> out;
  if (!list) return out;
  auto profiles = (CFDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)list.get(), CFSTR("IQ-ProfileList"));
  auto entry = profiles ? (CFDictionaryRef)CFDictionaryGetValue(profiles, kind) : nullptr;
  auto names = entry ? (CFArrayRef)CFDictionaryGetValue(entry, CFSTR("IQ-ProfileName")) : nullptr;
  for (CFIndex i = 0; names && i < CFArrayGetCount(names); ++i)
    out.push_back(tessaro::ToUTF8((CFStringRef)CFArrayGetValueAtIndex(names, i)));
  return out;
}

class ProfileManagerRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    tessaro::testsupport::AgentPeer peer;
    if (!tessaro::testsupport::AgentFromEnvironment(&peer)) GTEST_SKIP() << "no agent: run through snmp-agent-run";
    agent_ = peer.address;
    community_ = peer.community;
    // The model's profile table is the agent's table 1 (same columns).
    machine_ = tessaro::testsupport::MakeAgentMachine("imaging-profiles", IMAGING_MODEL_DIR,
                                                      {{"1.3.6.1.4.1.99999.2.1.", "1.3.6.1.4.1.55555.7.1."}});
    ASSERT_TRUE(machine_);
    // The person's own source profiles, a few short of the cap.
    std::string kinds, files, names, places;
    for (int i = 1; i <= kOwnEntries; ++i) {
      kinds += "<string>2</string>";
      files += "<string>own" + std::to_string(i) + ".icc</string>";
      names += "<string>Own " + std::to_string(i) + "</string>";
      places += "<string>Disk</string>";
    }
    std::ofstream(UserListPath(*machine_))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>IQ-ProfileList</key><dict><key>IQ-RGBColor</key><dict>"
           "<key>IQ-kind</key><array>"
        << kinds << "</array><key>IQ-FileName</key><array>" << files << "</array><key>IQ-ProfileName</key><array>"
        << names << "</array><key>OQ-Location</key><array>" << places << "</array></dict></dict></dict></plist>";
  }
  void TearDown() override { machine_.reset(); }

  std::unique_ptr<PrintDialog> Loaded() {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create(
                  {"Office", std::string(IMAGING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd", "lpd://" + agent_ + "/queue"},
                  &dialog),
              0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(IMAGING_BUNDLE), 0);
    }
    return dialog;
  }

  // Runs the profile manager from pane 4M's quality dialog; act is the
  // person in the manager, closing it with its own button.
  void RunManager(PrintDialog &dialog, const std::function<void(Window)> &act) {
    ScriptedUser user;
    // The agent accepts only its own community: the person types it into the
    // device window's advanced settings first.
    user.AnswerWindow("Setting", [&](Window w) {
      w.Signature(TESSARO_FOURCC('T', 'S', 'C', 'o'));
      w.Retype(5212, community_);
      w.PressCommand(kHICommandOK);
    });
    user.AnswerWindow("QualitySet3M", [](Window w) {
      w.Signature(kImaging);
      w.Press(6502);  // the profile manager, answered below
      w.Press(6801);
    });
    user.AnswerWindow("ProfileManage1M", [&](Window w) {
      w.Signature(kImaging);
      act(w);
    });
    EXPECT_EQ(dialog.Run([](PrintDialog &d) {
      const OSType core = TESSARO_FOURCC('T', 'S', 'C', 'o');
      Window(d.window(), core).Press(1101);
      WindowRef device = GetFrontWindowOfClass(kMovableModalWindowClass, true);
      ASSERT_NE(device, nullptr);
      Window(device, core).Press(5009);  // advanced settings, answered above
      Window(device, core).Press(5007);
      Window(d.window(), kImaging).Press(1110);
    }),
              0);
    EXPECT_EQ(user.Pending(), 0u);
  }

  std::unique_ptr<PrivateMachine> machine_;
  std::string agent_, community_;
};

std::vector<std::string> Names(Window &w, SInt32 list) {
  std::vector<std::string> out;
  for (DataBrowserItemID row : w.Rows(list)) out.push_back(w.CellText(list, row, 'pnam'));
  return out;
}

TEST_F(ProfileManagerRoad, RegisterDeleteAndRegisterAllUpToTheCap) {
  auto dialog = Loaded();
  ASSERT_TRUE(dialog);
  // The printer's monitor profiles outside ROM: rows 4, 6, ... 20.
  const std::vector<std::string> printer = {"Monitor4",  "Monitor6",  "Monitor8",  "Monitor10", "Monitor12",
                                            "Monitor14", "Monitor16", "Monitor18", "Monitor20"};
  std::vector<std::string> usableAtOpen, afterRegister, afterDelete, registeredAfterDelete;
  size_t registeredAtOpen = 0, registeredAfterAll = 0, usableAfterAll = 0;
  RunManager(*dialog, [&](Window w) {
    usableAtOpen = Names(w, kUsable);
    registeredAtOpen = w.Rows(kRegistered).size();
    // Register the second printer profile: it moves to the registered list.
    w.ClickItem(kUsable, 2);
    w.Press(5200);
    afterRegister = Names(w, kRegistered);
    EXPECT_EQ(Names(w, kUsable).size(), printer.size() - 1);
    // Deleting it gives it back to the printer's list; deleting an own
    // entry drops it.
    w.ClickItem(kRegistered, static_cast<DataBrowserItemID>(kOwnEntries + 1));
    w.Press(5103);
    afterDelete = Names(w, kUsable);
    w.ClickItem(kRegistered, 1);
    w.Press(5103);
    registeredAfterDelete = Names(w, kRegistered);
    // Register all: only as many as the cap leaves room for.
    w.Press(5201);
    registeredAfterAll = w.Rows(kRegistered).size();
    usableAfterAll = w.Rows(kUsable).size();
    w.Press(5404);
  });
  EXPECT_EQ(usableAtOpen, printer);
  EXPECT_EQ(registeredAtOpen, size_t(kOwnEntries));
  ASSERT_EQ(afterRegister.size(), size_t(kOwnEntries + 1));
  EXPECT_EQ(afterRegister.back(), "Monitor6");
  EXPECT_EQ(afterDelete.size(), printer.size());
  EXPECT_NE(std::find(afterDelete.begin(), afterDelete.end(), "Monitor6"), afterDelete.end());
  ASSERT_EQ(registeredAfterDelete.size(), size_t(kOwnEntries - 1));
  EXPECT_EQ(registeredAfterDelete.front(), "Own 2");
  EXPECT_EQ(registeredAfterAll, 30u);
  EXPECT_EQ(usableAfterAll, printer.size() - (30 - (kOwnEntries - 1)));
  // OK keeps the registered list in the user list.
  std::vector<std::string> kept = KeptNames(*machine_, CFSTR("IQ-RGBColor"));
  ASSERT_EQ(kept.size(), 30u);
  EXPECT_EQ(kept.front(), "Own 2");
  EXPECT_EQ(kept[kOwnEntries - 1], printer.front());
}

// Cancel in the profile manager keeps the user list as it was.
TEST_F(ProfileManagerRoad, CancelKeepsTheRegisteredList) {
  auto dialog = Loaded();
  ASSERT_TRUE(dialog);
  RunManager(*dialog, [](Window w) {
    w.Press(5201);
    EXPECT_EQ(w.Rows(kRegistered).size(), 30u);
    w.Press(5403);
  });
  std::vector<std::string> kept = KeptNames(*machine_, CFSTR("IQ-RGBColor"));
  ASSERT_EQ(kept.size(), size_t(kOwnEntries));
  EXPECT_EQ(kept.back(), "Own 25");
}

}  // namespace
