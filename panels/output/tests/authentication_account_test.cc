// The user-authentication, authentication-server and account-track dialogs
// from the shipped nib: what OK checks for the user type and the
// administrator's print-time policies (ruling 42: a field the policy empties
// and disables passes), what Cancel puts back, their summaries, and the
// login name filled into an empty user name.
#include <gtest/gtest.h>

#include "account_track_dialog.h"
#include "authentication_dialog.h"
#include "job_dialogs_support.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

class JobDialogs : public OutputDialogs {};

// The expected name is taken from the running account, so the test does not depend on who runs it.
// CreateLoginName follows the Create rule, so the result is released here when there is one.
std::string LoginName() {
  CFStringRef name = CreateLoginName();
  std::string text = tessaro::ToUTF8(name);
  if (name) CFRelease(name);
  return text;
}

// Rows: 0 the public user, 1 the named user (the PPD's order).
TEST_F(JobDialogs, AuthenticationChecksANamedUserOnlyAndThePolicyLetsOKSucceed) {
  // A null password means that nothing is typed into the field, and a null ticketName marks the
  // row where OK is refused and the ticket is not looked at. ticketKey is the clear text expected
  // after deciphering, so "" in the policy row means that no password was collected.
  struct Case {
    const char *name;
    bool policy;
    int row;
    const char *user, *password;
    bool accepted;
    const char *ticketName, *ticketKey;
  } cases[] = {
      {"public user: nothing is checked", false, 0, "", "", true, "", ""},
      {"named user without a name", false, 1, "", "pw", false, nullptr, nullptr},
      {"named user with name and password", false, 1, "suzuki", "pw", true, "suzuki", "pw"},
      // The password is not collected here under the policy; the rules
      // require one, and the emptied, disabled field passes.
      {"policy on: the password waits for print time", true, 1, "suzuki", nullptr, true, "suzuki", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The administrator's list is set before Start so that the session begins with the policy of
    // this row. A null value stands for the policy being off.
    SetListValues(AdminListPath(machine), {{"PopupAuthentication", c.policy ? CFSTR("True") : nullptr}});
    Start();
    auto *dlg = Dialog<Authentication1M>("Authentication");
    ASSERT_NE(dlg, nullptr);
    // A known earlier password makes two effects visible: the policy empties the field when the
    // dialog opens, and Cancel brings "old" back after "pw" was typed over it.
    dlg->oUserKeyEditText->SetStringValue("old");
    ScriptedUser user;
    user.AnswerWindow("Authentication1M", [&](WindowActor w) {
      // Checked before a user type is chosen, so at this point the field's state is expected to
      // follow the policy alone.
      EXPECT_EQ(w.Enabled(9005), !c.policy);
      if (c.policy) EXPECT_EQ(dlg->oUserKeyEditText->StringValue(), "");
      w.Choose(9001, c.row);
      EXPECT_EQ(w.Enabled(9003), c.row == 1) << "the public user greys the name";
      if (c.row == 1) w.Retype(9003, c.user);
      if (c.row == 1 && c.password) w.Retype(9005, c.password);
      w.Press(9201);
      // A refused OK leaves the window open, so the script has to press Cancel or willShow would
      // not return.
      if (!c.accepted) w.Press(9202);
    });
    // An answer is queued only for the row that expects an alert.
    if (!c.accepted) user.AnswerAlert("OK");
    EXPECT_EQ(dlg->willShow(nullptr, NO), c.accepted ? kTSWillShowOK : kTSWillShowCancelled);
    EXPECT_EQ(plugin->Context()->onOKFlag, c.accepted ? 1 : 0);
    if (c.ticketName) {
      EXPECT_EQ(TicketText("UserType"), c.row == 1 ? "User" : "Public");
      // The name and password are compared for the named user only; for the public user the user
      // type is the one ticket entry checked.
      if (c.row == 1) EXPECT_EQ(TicketSecret("UserName"), c.ticketName);
      if (c.row == 1) EXPECT_EQ(TicketSecret("UserKey"), c.ticketKey);
    } else {
      EXPECT_EQ(dlg->oUserKeyEditText->StringValue(), "old") << "Cancel puts the password back";
    }
    plugin->Stop();
  }
}

TEST_F(JobDialogs, AuthenticationSummaryFollowsUserTypePolicyAndServer) {
  struct Case {
    const char *name;
    // The stored server type "Off" is shown as "Device", while "LDAP" is shown as it is. The
    // server number 2 is shown as "Server 2" in both cases.
    const char *userType, *serverType;
    bool policy, nameServer;
    std::vector<std::string> lines;
  } cases[] = {
      {"public user",
       "Public",
       "LDAP",
       false,
       false,
       {"User Type: Public User", "Authentication Server Type: LDAP", "Authentication Server: Server 2"}},
      {"named user",
       "User",
       "Off",
       false,
       false,
       {"User Type: Recipient User", "User Name: sato", "User Password: \u2022\u2022\u2022\u2022",
        "Authentication Server Type: Device", "Authentication Server: Server 2"}},
      {"policy on",
       "User",
       "Off",
       true,
       false,
       {"User Type: Recipient User", "User Name: sato", "User Password: No Setting",
        "Authentication Server Type: Device", "Authentication Server: Server 2"}},
      {"name server enabled", "User", "Off", false, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetListValues(AdminListPath(machine), {{"PopupAuthentication", c.policy ? CFSTR("True") : nullptr},
                                           {"NameServerEnable", c.nameServer ? CFSTR("True") : nullptr}});
    Start();
    // Ticket entries are set before RestoreValues, which loads them into the dialogs. The
    // summaries then come from the dialogs without a window being shown.
    SetTicket("UserType", c.userType);
    SetTicket("CertServerType", c.serverType);
    SetTicket("CertServerNum", "2");
    auto *dlg = Dialog<Authentication1M>("Authentication");
    auto *server = Dialog<ServerSetDlg1M>("ServerSet");
    ASSERT_TRUE(dlg && server);
    // Compares the pointers: the authentication dialog must hold the very object that the panel
    // offers as "ServerSet", since its summary lines include the server's choices.
    ASSERT_EQ(dlg->oServerSetDlg, server) << "the server dialog is handed to the authentication dialog";
    std::string error;
    ASSERT_TRUE(plugin->RestoreValues(&error)) << error;
    // Filled in after RestoreValues so that loading cannot replace them. They are filled for the
    // public user too, whose summary must leave both out. The four characters of "1234" account
    // for the four bullets.
    dlg->oUserNameEditText->SetStringValue("sato");
    dlg->oUserKeyEditText->SetStringValue("1234");
    // With the name server enabled the expected list is empty: the dialog adds no line at all,
    // although its fields are filled.
    EXPECT_EQ(SummaryOf(dlg), c.lines);
    plugin->Stop();
  }
}

TEST_F(JobDialogs, TheServerDialogOpensFromTheAuthenticationDialogAndItsChoiceReachesTheTicket) {
  Start();
  auto *dlg = Dialog<Authentication1M>("Authentication");
  ScriptedUser user;
  user.AnswerWindow("Authentication1M", [](WindowActor w) {
    w.Choose(9001, 0);
    w.Press(9100);
    w.Press(9201);
  });
  // This script is queued before the first window opens because the server dialog runs nested,
  // inside the press of 9100. OK there returns to the first script, which then presses its own OK.
  user.AnswerWindow("ServerSet1M", [](WindowActor w) {
    w.Choose(14002, 1);
    w.Choose(14012, 3);
    // Rows count from 0 and server numbers from 1, so row 3 becomes "4" in the ticket.
    w.Press(9201);
  });
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"Authentication1M", "ServerSet1M"}));
  EXPECT_EQ(TicketText("CertServerType"), "LDAP");
  EXPECT_EQ(TicketText("CertServerNum"), "4");
  EXPECT_FALSE(TicketHas("ServerSaveConfig")) << "the save switch never stays in the ticket";
}

TEST_F(JobDialogs, AnEmptyStoredUserNameLoadsAsTheLoginName) {
  CFStringRef empty = CFSTR("");
  // The name is present but empty, with the save switch on, so this covers an empty stored value
  // and not a missing one.
  SetListValues(UserListPath(machine), {{"UserSaveConfig", kCFBooleanTrue}, {"UserName", empty}});
  Start();
  auto *dlg = Dialog<Authentication1M>("Authentication");
  // The field is read without showing the dialog, so the login name must already be filled in when
  // the stored values are loaded.
  EXPECT_EQ(dlg->oUserNameEditText->StringValue(), LoginName());
}

TEST_F(JobDialogs, AccountTrackChecksTheNameAndTheSaveSwitchGreysDontShow) {
  struct Case {
    const char *name;
    bool policy;
    // The second row differs from the accepted third one by a single character: "1a" is refused
    // and "12" passes, so the letter is what the rules object to.
    const char *account, *password;
    bool accepted;
  } cases[] = {
      {"no account name", false, "", "12", false},
      {"a password character the rules refuse", false, "sales", "1a", false},
      {"name and password", false, "sales", "12", true},
      {"policy on: the password waits for print time", true, "sales", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetListValues(AdminListPath(machine), {{"PopupAccountTrack", c.policy ? CFSTR("True") : nullptr}});
    Start();
    auto *dlg = Dialog<AccountTrackDlg1M>("AccountTrack");
    ASSERT_NE(dlg, nullptr);
    // A value that no row types, so finding "99" after a refusal shows that Cancel restored the
    // field.
    dlg->oSectionKeyEditText->SetStringValue("99");
    ScriptedUser user;
    user.AnswerWindow("AccountTrack1M", [&](WindowActor w) {
      EXPECT_EQ(w.Enabled(10004), !c.policy);
      // Switched off and then on again, so both directions of the dependency are covered and each
      // row goes on with saving enabled.
      w.SetChecked(10005, false);
      EXPECT_FALSE(w.Enabled(10007)) << "save off greys don't-show";
      EXPECT_EQ(w.Value(10007), 0);
      w.SetChecked(10005, true);
      EXPECT_TRUE(w.Enabled(10007));
      w.Retype(10002, c.account);
      if (c.password) w.Retype(10004, c.password);
      // This dialog's OK is 10201 and its Cancel 10202, unlike the authentication dialogs, which
      // use 9201 and 9202.
      w.Press(10201);
      if (!c.accepted) w.Press(10202);
    });
    if (!c.accepted) user.AnswerAlert("OK");
    EXPECT_EQ(dlg->willShow(nullptr, NO), c.accepted ? kTSWillShowOK : kTSWillShowCancelled);
    if (c.accepted) {
      EXPECT_EQ(TicketSecret("SectionName"), c.account);
      // Under the policy OK succeeds without a password, so the ticket's secret is empty and the
      // summary says "No Setting" instead of showing bullets.
      EXPECT_EQ(TicketSecret("SectionKey"), c.policy ? "" : "12");
      EXPECT_EQ(SummaryOf(dlg).back(), c.policy ? "Account Password: No Setting" : "Account Password: \u2022\u2022");
    } else {
      EXPECT_EQ(dlg->oSectionKeyEditText->StringValue(), "99");
      // Refusal and Cancel together must leave no trace: the account typed in the window does not
      // reach the ticket.
      EXPECT_FALSE(TicketHas("SectionName"));
    }
    plugin->Stop();
  }
}

// The section-code variant 1P, reachable through a model that names it.
TEST_F(JobDialogs, TheSectionCodeVariantCarriesItsKeys) {
  // The variant is chosen before Start so that the panel is built with the 1P dialog; the cast
  // type below has to match it.
  ChooseVariant(machine, "AccountTrack", "1P");
  Start();
  auto *dlg = Dialog<AccountTrackDlg1P>("AccountTrack");
  ASSERT_NE(dlg, nullptr);
  ScriptedUser user;
  user.AnswerWindow("AccountTrack1P", [](WindowActor w) {
    w.Retype(11002, "1234");
    // Ticking the save switch is what makes OK write to the user's list as well as to the ticket,
    // which the checks below rely on.
    w.SetChecked(11004, true);
    w.Press(11201);
  });
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(TicketSecret("SectionNumber"), "1234");
  CFDictionaryRef list = ReadList(UserListPath(machine));
  ASSERT_NE(list, nullptr);
  // Comparing the pointers is enough because Core Foundation has a single object for each boolean
  // value.
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("SectionSaveConfig")), kCFBooleanTrue);
  // Only the presence of the section number is checked here; its value was already compared
  // through the ticket.
  EXPECT_TRUE(CFDictionaryContainsKey(list, CFSTR("SectionNumber")));
  CFRelease(list);
}

}  // namespace
