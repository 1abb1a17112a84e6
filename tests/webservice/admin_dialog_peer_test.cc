// The administrator dialog 2M of the shipped bundle against the device peer,
// on loopback in the private network namespace: the Acquire button as a
// person meets it (the public login, its auth key carried to the following
// requests, the device's passphrase only in the masked field), the
// middle-server check on OK, and a device that refuses or breaks off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin_name_server_dialog.h"
#include "device_information.h"
#include "device_peer.h"
#include "middle_server_store.h"
#include "name_server_support.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;
using ws_test::Peer;
using ws_test::Reply;

namespace {

namespace fs = std::filesystem;

// The login fixture hands this key out, and the first test looks for it in the requests that
// follow. A match there proves the key was taken from the reply.
const char *const kAuthKey = "AK-51c0ffee";
const char *const kDeviceWord = "Dev1cePass!";

std::string Read(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own machine, peer, session and panel. The peer serves the replies in
// `fixtures` and the requests it received are read back from `log`, so a test steers the device by
// writing files and judges the dialog by what it asked.
class AdminAgainstThePeer : public ::testing::Test {
 protected:
  PrivateMachine machine{MachineOptions()};
  // Both paths are built from machine.root(), and members are initialised in declaration order, so
  // `machine` has to stay declared above them. It is then also destroyed after them.
  std::string fixtures = machine.root() + "/fixtures", log = machine.root() + "/log";
  std::unique_ptr<Peer> peer;
  std::unique_ptr<Session> s;
  std::unique_ptr<RunningPanel> panel;
  // Not owned: it comes from `panel` and must not be used once TearDown has reset that.
  AdminDlg2M *dialog = nullptr;

  // A failed ASSERT here skips the test body but not TearDown, which copes with members that are
  // still empty.
  void SetUp() override {
    fs::create_directories(fixtures);
    fs::create_directories(log);
    Fixture("DeviceDescription.xml",
            "<?xml version=\"1.0\"?>\n<DeviceDescription><SupportVersionList><ArraySize>1</ArraySize>"
            "<SupportVersion><LinkApiVersion><Major>3</Major><Minor>1</Minor></LinkApiVersion></SupportVersion>"
            "</SupportVersionList><LinkApiConfiguration><Ssl>false</Ssl><PortNo>80</PortNo>"
            "</LinkApiConfiguration></DeviceDescription>\n");
    // Flag 7 is the renewal state the tests start from. The OK tests compare the stored flag with
    // it or move the device on from it.
    Capability("MiddleServer", 7);
    Fixture("AppReqLogin.xml", Reply("AppResLogin", std::string("<AuthKey>") + kAuthKey + "</AuthKey>"));
    Fixture("AppReqLogout.xml", Reply("AppResLogout", ""));
    Encryption("UserDefined");
    Fixture("AppReqGetMiddleServerSetting.xml",
            Reply("AppResGetMiddleServerSetting",
                  "<Language>en</Language><ControlList><ArraySize>1</ArraySize><Control><Type>1</Type>"
                  "<Id>user</Id><CustomName>User</CustomName><StringControl><Value>guest</Value><Max>32</Max>"
                  "</StringControl></Control></ControlList><Screen><Id>login</Id></Screen>"));
    peer = std::make_unique<Peer>(fixtures, log);
    ASSERT_TRUE(peer->ok());
    // The V380 queue: name server 2M (dynamic), administrator 2M.
    ChooseVariant(machine, "Admin", "2M");
    ChooseVariant(machine, "NameServer", "2M");
    s = std::make_unique<Session>();
    panel = std::make_unique<RunningPanel>(s->session);
    ASSERT_TRUE(panel->ok) << panel->error;
    dialog = panel->Dialog<AdminDlg2M>("Admin");
    ASSERT_NE(dialog, nullptr);
  }
  // The reverse of SetUp: the panel was made from the session's print session, so it goes first,
  // and the peer stays up until both are gone. The machine follows as a member, taking the fixture
  // and log folders with it.
  void TearDown() override {
    panel.reset();
    s.reset();
    peer.reset();
  }
  // The temporary stream closes at the end of the statement, so the whole text is on disk before
  // the next request. Writing the same name again replaces the reply, which is how a test changes
  // the device while the peer runs.
  void Fixture(const std::string &name, const std::string &text) { std::ofstream(fixtures + "/" + name) << text; }
  void Capability(const char *authType, unsigned flag) {
    Fixture("AppReqGetAuthCapability.xml",
            Reply("AppResGetAuthCapability", std::string("<EntryEnable>true</EntryEnable><AuthType>") + authType +
                                                 "</AuthType><Public>true</Public><MiddleServerRenewalFlag>" +
                                                 std::to_string(flag) + "</MiddleServerRenewalFlag>"));
  }
  // Only the type varies; the passphrase is in the reply whatever the type is.
  void Encryption(const char *type) {
    Fixture("AppReqGetPrinterEncryptionSetting.xml",
            Reply("AppResGetPrinterEncryptionSetting", std::string("<PrinterEncryptionSetting><Type>") + type +
                                                           "</Type><EncryptionWord>" + kDeviceWord +
                                                           "</EncryptionWord></PrinterEncryptionSetting>"));
  }
  // The fault file stays for the rest of the test, as nothing here removes it. A case that needs
  // the plain reply of the same action must run before the one that sets a fault.
  void Fault(const std::string &action, const char *kind) { std::ofstream(fixtures + "/" + action + ".fault") << kind; }
  std::vector<std::string> Requests() { return ws_test::LoggedRequests(log); }
  std::string Request(const std::string &action) { return ws_test::LoggedRequest(log, action); }

  void ClearLog() {
    for (auto &e : fs::directory_iterator(log)) fs::remove(e.path());
  }
  // The caller releases the list, and has to test it first because CFRelease does not accept NULL.
  CFDictionaryRef AdminList() { return ReadList(AdminListPath(machine)); }
};

// The window's answer is registered before willShow, because willShow returns only after the
// dialog has been closed by a button.
TEST_F(AdminAgainstThePeer, AcquireLogsInAsThePublicUserAndKeepsTheDevicesPassphraseMasked) {
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [&](WindowActor w) {
    EXPECT_TRUE(w.Enabled(12030)) << "the device answered at the showing";
    EXPECT_EQ(w.Value(12012), 0);
    // The showing has already asked the device. Clearing here leaves only the requests made from
    // the press onwards for the comparison below.
    ClearLog();
    w.Press(12030);
    EXPECT_EQ(w.FindAs<appkit::PopUpButton>(12017)->IndexOfSelectedItem(), 1) << "a middle-server device";
    EXPECT_EQ(w.Value(12012), 1) << "the device's own passphrase is in use";
    EXPECT_TRUE(w.Enabled(12013));
    // Needed beside the next check: an empty field would also not contain the passphrase. Together
    // with Secret() they show that it arrived and is hidden.
    EXPECT_FALSE(w.Text(12013).empty());
    EXPECT_EQ(w.Text(12013).find(kDeviceWord), std::string::npos) << "shown masked only";
    EXPECT_EQ(dialog->oEncPasswordEditText->Secret().Reveal(), kDeviceWord);
    for (const std::string &line : SummaryLines(dialog, NO)) EXPECT_EQ(line.find(kDeviceWord), std::string::npos);
    w.Press(9202);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
  // The order matters as much as the set: the type is asked before the login, and the encryption
  // setting lies between login and logout, where the key is valid.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DeviceDescription", "AppReqGetAuthCapability", "DeviceDescription",
                                                  "AppReqGetAuthCapability", "AppReqLogin",
                                                  "AppReqGetPrinterEncryptionSetting", "AppReqLogout"}));
  const std::string key = std::string("<AuthKey>") + kAuthKey + "</AuthKey>";
  EXPECT_NE(Request("AppReqGetPrinterEncryptionSetting").find(key), std::string::npos) << "the login's key is kept";
  EXPECT_NE(Request("AppReqLogout").find(key), std::string::npos);
  EXPECT_NE(Request("AppReqLogin").find("<UserType>Public</UserType>"), std::string::npos)
      << Request("AppReqLogin");
  CFDictionaryRef list = AdminList();
  // No list at all passes as well, since then nothing was stored. The value belongs to the list,
  // so the release comes after the check.
  EXPECT_EQ(list ? CFDictionaryGetValue(list, CFSTR("CustomAESKeyInfo")) : nullptr, nullptr)
      << "Cancel stores nothing the button fetched";
  if (list) CFRelease(list);
}

TEST_F(AdminAgainstThePeer, AnotherDeviceLeavesThePassphraseAsItWas) {
  Capability("Server", 7);
  Encryption("AES");
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [&](WindowActor w) {
    // Starts from index 1 so that the 0 expected after the press must come from the device's
    // answer and not from the initial state.
    w.Choose(12017, 1);
    w.Press(12030);
    EXPECT_EQ(w.FindAs<appkit::PopUpButton>(12017)->IndexOfSelectedItem(), 0) << "no middle server";
    EXPECT_EQ(w.Value(12012), 0);
    EXPECT_EQ(w.Text(12013), "");
    w.Press(9202);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
}

TEST_F(AdminAgainstThePeer, ARefusedLoginLeavesThePassphraseControlsAlone) {
  // The device says no, or breaks off before its answer.
  for (const char *fault : {"", "cut-header"}) {
    SCOPED_TRACE(*fault ? fault : "refused");
    // The empty string is the refusal: a well-formed reply with error details and no key. It runs
    // first because the fault set in the second round would otherwise cover it.
    if (*fault) Fault("AppReqLogin", fault);
    else Fixture("AppReqLogin.xml", Reply("AppResLogin", "<ErrorDetails>Public login is not allowed</ErrorDetails>"));
    ScriptedUser user;
    user.AnswerWindow("Admin2M", [&](WindowActor w) {
      w.Press(12030);
      // The type comes from the capability request, which precedes the login, so a failed login
      // does not undo it.
      EXPECT_EQ(w.FindAs<appkit::PopUpButton>(12017)->IndexOfSelectedItem(), 1) << "the server type still came";
      EXPECT_EQ(w.Value(12012), 0);
      EXPECT_EQ(dialog->oEncPasswordEditText->Secret().Reveal(), "");
      w.Press(9202);
    });
    EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
    EXPECT_TRUE(user.AlertsSeen().empty());
  }
}

TEST_F(AdminAgainstThePeer, OKStoresANewLoginScreenOnlyWhenTheDeviceRenewedIt) {
  ScriptedUser user;
  // Index 1 is the middle server and 9201 is OK; 9202, used elsewhere, is Cancel.
  auto okWithMiddleServer = [](WindowActor w) {
    w.Choose(12017, 1);
    w.Press(9201);
  };
  user.AnswerWindow("Admin2M", okWithMiddleServer);
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  CFDictionaryRef list = AdminList();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(CFDictionaryGetValue(list, CFSTR("IntermediateData")), nullptr);
  UInt32 flag = 0;
  EXPECT_TRUE(LoadCustomLinkAPIFlag(s->session, &flag));
  EXPECT_EQ(flag, 7u);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(list, CFSTR("NameServerEnable"))), "True");
  CFRelease(list);
  std::vector<std::string> seen = Requests();
  // Nothing was stored before, so this first OK has to fetch the screen, and exactly once.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "AppReqGetMiddleServerSetting"), 1);

  // The same renewal flag: the flag is asked, the screen is not.
  ClearLog();
  // The stored flag is now 7 and the device still reports 7, so the copy counts as current.
  user.AnswerWindow("Admin2M", okWithMiddleServer);
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DeviceDescription", "DeviceDescription", "AppReqGetAuthCapability"}))
      << "the showing's check, then the renewal flag; the screen is not fetched";

  // Index 0 (no middle server) makes no request on OK.
  ClearLog();
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    w.Choose(12017, 0);
    w.Press(9201);
  });
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DeviceDescription"}));
}

TEST_F(AdminAgainstThePeer, ALoginScreenThatCannotBeReadKeepsTheDialogOpenAndDropsTheCopy) {
  // A stored copy from before.
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    w.Choose(12017, 1);
    w.Press(9201);
  });
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  // The flag must differ from the stored 7. With 7 again the screen would not be requested, and
  // the fault set next would never be met.
  Capability("MiddleServer", 8);  // renewed, but its screen breaks off
  Fault("AppReqGetMiddleServerSetting", "garbage");
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    w.Choose(12017, 1);
    w.Press(9201);
  });
  user.AnswerAlert([](appkit_user::AlertActor a) {
    EXPECT_NE(a.Informative().find("could not be read"), std::string::npos) << a.Informative();
    a.PressIndex(0);
  });
  // This second window answer belongs to the same willShow call: OK fails, the alert is dismissed,
  // the dialog is still open, and Cancel ends it. Without it nothing would close the dialog.
  user.AnswerWindow("Admin2M", [](WindowActor w) { w.Press(9202); });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
  CFDictionaryRef list = AdminList();
  ASSERT_NE(list, nullptr);
  // The dialog ended with Cancel, yet the copy is gone, so the failed check itself removes it and
  // not a later OK.
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("IntermediateData")), nullptr) << "a failed check removes the copy";
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("IntermediateFlag")), nullptr);
  CFRelease(list);
}

TEST_F(AdminAgainstThePeer, ADeviceThatBreaksOffLeavesTheDialogWithoutItsDeviceFeatures) {
  // Set before willShow, because the dialog contacts the device while it is being shown.
  Fault("DeviceDescription", "cut-header");
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [&](WindowActor w) {
    EXPECT_EQ(dialog->LinkAPIConnected(), 0);
    EXPECT_FALSE(w.Enabled(12030));
    w.Choose(12017, 1);
    EXPECT_TRUE(w.Visible(12019)) << "the caution of a middle server without its device";
    ClearLog();
    w.Press(9201);
  });
  // Unlike an unreadable login screen, a device that was unreachable at the showing does not hold
  // OK back: the middle-server choice is stored, without a login screen.
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_TRUE(Requests().empty()) << "OK asks nothing of a device that did not answer";
  EXPECT_TRUE(user.AlertsSeen().empty());
  CFDictionaryRef list = AdminList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(list, CFSTR("NameServerEnable"))), "True");
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("IntermediateData")), nullptr);
  CFRelease(list);
}

}  // namespace
