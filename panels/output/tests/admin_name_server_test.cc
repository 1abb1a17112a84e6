// The administrator dialogs 2M and 4M of the shipped bundle without a
// device (the web-service client off): the read-only view, the name-server
// policy with its caution while the device is unknown, what OK writes to the
// administrator list and the ticket, the summaries and the account-track rule.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "admin_name_server_dialog.h"
#include "name_server_support.h"
#include "output_settings.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// The panel is built on the session, so TearDown drops the panel first. The members are declared
// in the order machine, session, panel, and C++ destroys them in reverse, which keeps the same
// order.
class AdminNameServer : public ::testing::Test {
 protected:
  PrivateMachine machine{MachineOptions()};
  std::unique_ptr<Session> s;
  std::unique_ptr<RunningPanel> panel;
  AdminDlg2M *dialog = nullptr;

  void Start(const std::string &variant, const std::map<std::string, std::string> &admin = {}) {
    // The queue's variant and administrator values are laid down before the session and panel
    // exist, so both start from them.
    PrepareQueue(machine, "Admin", variant, admin);
    s = std::make_unique<Session>();
    panel = std::make_unique<RunningPanel>(s->session);
    ASSERT_TRUE(panel->ok) << panel->error;
    // The 4M variant is fetched through the same class as 2M, so the check of Variant() below is
    // what tells the two apart.
    dialog = panel->Dialog<AdminDlg2M>("Admin");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(tessaro::ToUTF8(dialog->Variant()), variant);
  }
  void TearDown() override {
    panel.reset();
    s.reset();
  }
  // Reads the list from disk at each call, so it shows what OK wrote and not what the dialog
  // holds. A list that cannot be read gives an empty string.
  std::string Admin(const char *key) {
    CFDictionaryRef list = ReadList(AdminListPath(machine));
    CFStringRef k = Str(key);
    std::string v = list ? tessaro::ToUTF8(CFDictionaryGetValue(list, k)) : "";
    CFRelease(k);
    if (list) CFRelease(list);
    return v;
  }
};

TEST_F(AdminNameServer, WithoutTheDeviceTheAcquireButtonIsOffAndAMiddleServerGetsItsCaution) {
  Start("2M");
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    EXPECT_FALSE(w.Enabled(12030)) << "nothing to acquire from a device that did not answer";
    EXPECT_FALSE(w.Visible(12019));
    w.Choose(12017, 1);  // "On": the middle server
    EXPECT_TRUE(w.Visible(12018));
    EXPECT_TRUE(w.Visible(12019));
    EXPECT_NE(w.Text(12019).find("not known"), std::string::npos) << w.Text(12019);
    w.Choose(12017, 0);
    EXPECT_FALSE(w.Visible(12019));
    // Row 0 was chosen just before to see the caution go away. Row 1 is chosen again so that OK
    // stores "True" for the name server.
    w.Choose(12017, 1);
    w.SetChecked(12003, true);
    w.Press(9201);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK) << "OK needs no device then";
  EXPECT_EQ(Admin("NameServerEnable"), "True");
  EXPECT_EQ(Admin("PopupAuthentication"), "True");
  EXPECT_EQ(Admin("IntermediateData"), "") << "no middle-server copy without the device";
  EXPECT_EQ(ModeOf(AdminListPath(machine)), 0644);
  EXPECT_EQ(TicketText(s->session, "NameServerEnable"), "True") << "the ticket gets the same values";
}

TEST_F(AdminNameServer, TheNameServerPolicyKeepsAccountTrackOff) {
  Start("2M");
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    // Ticked before the rows are tried, so that the value 0 below comes from the policy clearing
    // the switch and not from its having been off.
    w.SetChecked(12004, true);
    for (int item : {1, 2, 3}) {  // True, NameServer, DeviceName
      w.Choose(12017, item);
      EXPECT_FALSE(w.Enabled(12004)) << item;
      EXPECT_EQ(w.Value(12004), 0) << item;
    }
    // These two rows give the switch back. The test asks only that it is enabled again, not that
    // the cleared tick returns.
    for (int item : {0, 4}) {  // False, None
      w.Choose(12017, item);
      EXPECT_TRUE(w.Enabled(12004)) << item;
    }
    w.Press(9202);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
}

TEST_F(AdminNameServer, AUserWhoMayNotWriteTheListSeesItReadOnly) {
  Start("2M", {{"NameServerEnable", "DeviceName"}, {"PopupSecurePrint", "True"}});
  // A list nobody may write through its path (a link is never written
  // through, whoever runs the test).
  const std::string path = AdminListPath(machine), real = path + ".real";
  std::filesystem::rename(path, real);
  std::filesystem::create_symlink(real, path);
  // The old panel is destroyed explicitly first: assigning the new one directly would build it
  // while the old one still existed. The new panel then meets the link in place of the file, and
  // the dialog pointer is fetched anew from it.
  panel.reset();
  panel = std::make_unique<RunningPanel>(s->session);
  ASSERT_TRUE(panel->ok);
  dialog = panel->Dialog<AdminDlg2M>("Admin");
  ScriptedUser user;
  user.AnswerWindow("Admin2M", [](WindowActor w) {
    for (int id : {12003, 12004, 12005, 12012, 12013, 12017, 12030}) EXPECT_FALSE(w.Enabled(id)) << id;
    // Control 12005 reflects "PopupSecurePrint", which the queue was prepared with.
    EXPECT_EQ(w.Value(12005), 1) << "the list's values are shown";
    w.Press(9201);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(Admin("NameServerEnable"), "DeviceName") << "nothing changed";
  // Reading the value through the path would not notice a write that replaced the link by a
  // regular file, so the link itself is checked too.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

TEST_F(AdminNameServer, SummariesOf2MAnd4M) {
  Start("2M", {{"NameServerEnable", "DeviceName"}, {"PopupAuthentication", "True"}, {"CustomAESEnable", "False"}});
  std::string error;
  // The summary is built from the dialog's values, so they are loaded from the stored settings
  // first.
  ASSERT_TRUE(panel->plugin->RestoreValues(&error)) << error;
  // Entries that were not prepared, such as "PopupSecurePrint", read as Off. The second argument
  // is the indent: NO here, and YES below puts four more spaces before each line.
  EXPECT_EQ(SummaryLines(dialog, NO),
            (std::vector<std::string>{"Pop-Up at Printing: ", "    User Authentication: On", "    Account Track: Off",
                                      "    Secure Print: Off", "Name Server: Device Name", "Custom Passphrase: Off",
                                      "    Passphrase: "}));
  // Start replaces the session before the panel, so without this call the first panel would
  // outlive the session it was built on.
  TearDown();
  Start("4M", {{"NameServerEnable", "True"}, {"PopupSecurePrint", "True"}, {"PopupSecureMode", "ID"}});
  ASSERT_TRUE(panel->plugin->RestoreValues(&error)) << error;
  EXPECT_EQ(SummaryLines(dialog, YES),
            (std::vector<std::string>{"    Pop-Up at Printing: ", "        User Authentication: Off",
                                      "        Account Track: Off", "    Name Server: On", "    Secure Print: On",
                                      "        Secure Print Mode: ID", "    Custom Passphrase: Off",
                                      "        Passphrase: "}));
}

TEST_F(AdminNameServer, The4MDialogKeepsTheSecurePrintModeAndNeverAsksTheDevice) {
  Start("4M");
  ScriptedUser user;
  user.AnswerWindow("Admin4M", [](WindowActor w) {
    w.Choose(17006, 2);  // NameServer
    w.SetChecked(17012, true);
    // Row 0 is stored as "ID", and after OK the session's secure-print mode reads 0 for it.
    w.Choose(17014, 0);  // ID
    w.Press(9201);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(Admin("NameServerEnable"), "NameServer");
  EXPECT_EQ(Admin("PopupSecureMode"), "ID");
  EXPECT_EQ(Admin("PopupSecurePrint"), "True");
  EXPECT_EQ(dialog->LinkAPIConnected(), 0);
  EXPECT_EQ(UtilOutput_IsSecurePrintMode(s->session), 0) << "the secure-print dialogs obey the ticket's mode";
}

}  // namespace
