// The main pane, the settings overview and the detail-settings dialog as a
// person meets them, on the built bundle's nib and strings: a method or a
// ticked box opens its dialog and Cancel undoes it, the administrator's
// policies on the boxes, the preset filter, the summary lines, the blocks
// of the overview, and the outline that opens the dialogs.
#include <gtest/gtest.h>

#include <algorithm>

#include "appkit_user.h"
#include "job_dialogs_support.h"
#include "output_detail_set.h"
#include "output_main.h"
#include "output_overview.h"

using namespace output_test;
using namespace appkit;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

class Panes : public OutputDialogs {
 protected:
  // Whatever the sample ships, these tests meet the administrator dialog 1M.
  void SetUp() override {
    OutputDialogs::SetUp();
    ChooseVariant(machine, "Admin", "1M");
  }
  // Looked up at each call because tests replace the plug-in between cases, which would leave a
  // kept pointer dangling. The result is null if the main pane has another type.
  OutputMain1MP *Pane() { return dynamic_cast<OutputMain1MP *>(plugin->MainPane()); }
  Window *PaneWindow() { return Pane()->GetWindow(); }
  // Gives null both for an unknown tag and for a control of another type.
  template <typename T>
  T *At(int tag) {
    return dynamic_cast<T *>(PaneWindow()->ViewWithTag(tag));
  }
  // The separator is always added, so an empty value leaves a line ending in a colon and a blank,
  // as in "  File Name: ".
  std::vector<std::string> PaneSummary() {
    std::vector<std::string> lines;
    for (auto &[label, value] : plugin->Summary()) lines.push_back(label + ": " + value);
    return lines;
  }
  // Compares whole lines, so indentation and trailing blanks count.
  static bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(Panes, AMethodOpensItsDialogAndCancelPutsThePopUpBack) {
  struct Case {
    const char *name;
    int item;  // 0-based: 0 Print, 2 Save in User Box, 3 Save and Print, 4 Hold
    const char *answer;  // the store dialog's button, or nullptr when no dialog may open
    bool dontShow;
    const char *method;  // the pop-up's choice afterwards
  } cases[] = {
      {"OK keeps the method", 2, "OK", false, "Store"},
      {"Cancel goes back", 3, "Cancel", false, "Off"},
      {"the don't-show switch keeps it without a dialog", 2, nullptr, true, "Store"},
      {"another method opens nothing", 4, nullptr, false, "Wait"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Ends what SetUp or the previous case left, so the user list is changed while no plug-in runs
    // and Start then reads the new one. The other tests with cases do the same.
    TearDown();
    // Both switches are needed, since the don't-show box is loaded only when saving is on. The
    // other branch clears them, or the third case's switches would carry over into the fourth.
    if (c.dontShow)
      SetListValues(UserListPath(machine), {{"BoxSaveConfig", kCFBooleanTrue}, {"BoxDoNotShowDialog", kCFBooleanTrue}});
    else
      SetListValues(UserListPath(machine), {{"BoxSaveConfig", nullptr}, {"BoxDoNotShowDialog", nullptr}});
    Start();
    ScriptedUser user;
    if (c.answer)
      user.AnswerWindow("Box1M", [&](WindowActor w) {
        w.Retype(7002, "Report");
        w.Retype(7004, "12");
        w.PressTitle(c.answer);
      });
    ASSERT_TRUE(At<PopUpButton>(1002)->ChooseItem(c.item));
    // A case without an answer expects no window at all, so a dialog that opens by mistake is
    // caught even if the method comes out right.
    EXPECT_EQ(user.WindowsSeen().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(tessaro::ToUTF8(Pane()->SpCTLKeyValue(1002, NO)), c.method);
    // No save is called between the choice and this check. After Cancel the ticket must hold "Off"
    // too, not the method that was briefly chosen.
    EXPECT_EQ(TicketText("OutputMethod"), c.method) << "the job takes the choice at once";
  }
}

TEST_F(Panes, TheAdministratorsPoliciesTickAndLockTheBoxes) {
  // The two pop-up policies are spelled "True" and "TRUE", so both spellings have to work. Only
  // the name server locks both boxes, and it ticks just the first.
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> policies;
    int auth, account;
    bool authEnabled, accountEnabled;
  } cases[] = {
      {"no policy", {}, 0, 0, true, true},
      {"the name server logs the user in", {{"NameServerEnable", "NameServer"}}, 1, 0, false, false},
      {"pop-up authentication", {{"PopupAuthentication", "True"}}, 1, 0, false, true},
      {"pop-up account track", {{"PopupAccountTrack", "TRUE"}}, 0, 1, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // All three policies are cleared first, so each case starts from none and not from the
    // previous case's settings.
    SetPolicies({{"NameServerEnable", nullptr}, {"PopupAuthentication", nullptr}, {"PopupAccountTrack", nullptr}});
    for (auto &[k, v] : c.policies) SetPolicies({{k, v}});
    Start();
    plugin->WillShow();
    // Fetched only after Start, because the earlier controls belonged to the plug-in that was torn
    // down.
    auto *auth = At<Button>(1004), *account = At<Button>(1005);
    EXPECT_EQ(auth->State(), c.auth);
    EXPECT_EQ(account->State(), c.account);
    EXPECT_EQ(auth->IsEnabled(), c.authEnabled);
    EXPECT_EQ(account->IsEnabled(), c.accountEnabled);
    // What a policy forces is written to the ticket whenever values are loaded.
    if (c.auth) EXPECT_EQ(TicketText("TSAuthentication"), "True");
    if (c.account) EXPECT_EQ(TicketText("TSSection"), "True");
    // True only for the name-server case: the account box is locked while clear, and that forced
    // "False" must reach the ticket as well.
    if (!c.authEnabled && !c.accountEnabled) EXPECT_EQ(TicketText("TSSection"), "False");
  }
}

TEST_F(Panes, ATickedBoxWhoseDialogIsCancelledIsClearedAgain) {
  Start();
  for (const char *answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    // Setting the state directly puts the box in a known position, so the click below always ticks
    // it and opens the dialog.
    At<Button>(1003)->SetState(kStateOff);
    ScriptedUser user;
    user.AnswerWindow("Email1MP", [&](WindowActor w) {
      w.Retype(6002, "ops@example.jp");
      w.PressTitle(answer);
    });
    ASSERT_TRUE(At<Button>(1003)->PerformClick());
    EXPECT_EQ(At<Button>(1003)->State(), std::string(answer) == "OK" ? kStateOn : kStateOff);
    // The ticket must follow the box: after Cancel it may not keep the "True" of the tick that was
    // undone.
    EXPECT_EQ(TicketText("SendEMail"), std::string(answer) == "OK" ? "True" : "False");
  }
  // Unticking opens nothing.
  ScriptedUser none;
  // The loop ended with OK, so the box is ticked and this click clears it. No answer is queued.
  ASSERT_TRUE(At<Button>(1003)->PerformClick());
  EXPECT_TRUE(none.WindowsSeen().empty());
}

TEST_F(Panes, TheSummaryShowsTheDialogsOfTheJobsSettings) {
  // Has to be set before Start, which builds the session for this model.
  model_ = "V320s";  // the name-server login dialog 1M
  SetPolicies({{"NameServerEnable", "NameServer"}});
  Start();
  SetTicket("OutputMethod", "Store");
  SetTicket("TSAuthentication", "True");
  std::string error;
  // The values were written straight into the ticket, so they must be loaded into the controls
  // before the summary can show them.
  ASSERT_TRUE(plugin->RestoreValues(&error)) << error;
  auto *box = Dialog<TSSubWindow>("StoreInBox");
  auto *nameServer = Dialog<TSSubWindow>("NameServer");
  auto *auth = Dialog<TSSubWindow>("Authentication");
  ASSERT_TRUE(box && nameServer && auth);
  std::vector<std::string> lines = PaneSummary();
  EXPECT_TRUE(Has(lines, "Output Method: Save in User Box"));
  EXPECT_TRUE(Has(lines, "  File Name: ")) << "the store dialog's lines, indented";
  // Under the name server the authentication line is the name-server dialog's.
  std::vector<std::string> trimmed;
  // Each line holds at least a colon, so a character other than a blank is always found; otherwise
  // substr would throw.
  for (const std::string &line : lines) trimmed.push_back(line.substr(line.find_first_not_of(' ')));
  std::vector<std::string> ns = SummaryOf(nameServer), au = SummaryOf(auth);
  ASSERT_FALSE(ns.empty());
  for (const std::string &line : ns) EXPECT_TRUE(Has(trimmed, line.substr(line.find_first_not_of(' ')))) << line;
  // Lines that both dialogs share are passed over, because they may rightly appear through the
  // name-server dialog. Only lines the authentication dialog alone would give must be absent.
  for (const std::string &line : au)
    if (!Has(ns, line)) EXPECT_FALSE(Has(trimmed, line.substr(line.find_first_not_of(' ')))) << line;
  EXPECT_EQ(lines.front(), "Collate: Off") << "the summary table's order";
}

TEST_F(Panes, APresetBringsInAMethodOnlyWhenItsDialogKeepsItsSettings) {
  for (bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "the secure-print settings are kept" : "not kept");
    TearDown();
    SetListValues(UserListPath(machine), {{"SecureSaveConfig", keeps ? kCFBooleanTrue : nullptr}});
    // Session and plug-in are built by hand, so the preset goes into a fresh ticket after the
    // start and is taken in by the RestoreValues below.
    session = std::make_unique<Session>(model_);
    plugin = std::make_unique<OutputPlugin>();
    std::string error;
    ASSERT_TRUE(plugin->Start(BuiltBundle(), S(), &error)) << error;
    // Marks the ticket's values as coming from a preset, which turns the filter on for the method.
    SetTicket("IsPresetCustom", "TRUE");
    SetTicket("OutputMethod", "Secure");
    SetTicket("Offset", "True");
    ASSERT_TRUE(plugin->RestoreValues(&error)) << error;
    EXPECT_EQ(tessaro::ToUTF8(Pane()->SpCTLKeyValue(1002, NO)), keeps ? "Secure" : "Off");
    EXPECT_EQ(TicketText("OutputMethod"), keeps ? "Secure" : "Off") << "what the pane kept goes to the job";
    // Offset is expected in both cases, so the filter drops the method alone and not the whole
    // preset.
    EXPECT_EQ(At<Button>(1006)->State(), kStateOn) << "other settings always come in";
  }
}

TEST_F(Panes, TheOverviewShowsOneBlockPerSettingInOrder) {
  Start();
  auto *overview = dynamic_cast<OutputDetailView *>(plugin->Context()->ViewInfo.DetailView);
  ASSERT_NE(overview, nullptr);
  SetTicket("OutputMethod", "StorePrint");
  SetTicket("SendEMail", "True");
  SetTicket("TSSection", "True");
  SetTicket("JobNameType", "Auto");
  overview->CMReloadView();
  // The second reload must rebuild the lines and not append to them; doubled blocks would give ten
  // rules where five are expected below.
  overview->CMReloadView();
  const std::vector<std::string> &lines = overview->Lines();
  // A text that is not found gives lines.size(). The strict order below, with n at its end,
  // therefore also fails when any heading is missing.
  auto at = [&](const std::string &text) { return std::find(lines.begin(), lines.end(), text) - lines.begin(); };
  const long store = at("Save in User Box"), job = at("Job Name"), mail = at("E-Mail Notification"),
             account = at("Account Track"), admin = at("Administrator Settings");
  const long n = static_cast<long>(lines.size());
  ASSERT_TRUE(store < job && job < mail && mail < account && account < admin && admin < n)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[store + 1], "    File Name:");
  EXPECT_EQ(lines[job + 1], "    Document Name") << "the job-name block shows the value alone";
  EXPECT_EQ(lines[mail + 2], "        No Setting") << "an empty address";
  EXPECT_EQ(lines[admin + 1], "    Pop-Up at Printing:") << "an empty value shows its label only";
  EXPECT_EQ(lines[admin + 2], "        User Authentication:");
  EXPECT_EQ(lines[admin + 3], "        Off");
  // Five settings give five blocks, each closed by one rule, and the last line is the last rule.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "----------------"), 5);
  EXPECT_EQ(lines.back(), "----------------");
  EXPECT_FALSE(overview->oDetailInfoListView->ClickRow(0)) << "no row can be selected";
}

TEST_F(Panes, TheDetailSettingsOpenEveryDialogButAccountTrackUnderTheNameServer) {
  SetPolicies({{"NameServerEnable", "NameServer"}});
  Start();
  auto *detail = Dialog<OutputDetailSetDlg>("DetailSet");
  ASSERT_NE(detail, nullptr);
  int shows = 0;
  ScriptedUser user;
  user.AnswerWindow("DetailSet", [&](WindowActor w) {
    ++shows;
    EXPECT_FALSE(w.Enabled(3003)) << "Change waits for a row";
    auto *list = w.FindAs<OutlineView>(3002);
    // Every row is selected and opened in turn. Each press of Change runs the row's dialog to its
    // end, answered by an Escape queued below, before the loop goes on.
    for (int row = 0; row < list->NumberOfRows(); ++row) {
      auto *group = detail->Outline();
      ASSERT_NE(group, nullptr);
      w.ClickRow(3002, row);
      EXPECT_TRUE(w.Enabled(3003));
      w.Press(3003);
    }
    w.Press(3201);
  });
  // Each dialog but account track opens once and is cancelled.
  for (const char *name : {"SecurePrint2M", "Box1M", "JobName1P", "Email1MP", "Authentication1M", "NameServer2M", "Admin1M"})
    user.AnswerWindow(name, [](WindowActor w) { w.Key("\x1b"); });
  ASSERT_TRUE(At<Button>(1201)->PerformClick());
  EXPECT_EQ(shows, 1);
  std::vector<std::string> seen = user.WindowsSeen();
  // The answers alone would not prove this, so the windows seen are searched for the account
  // dialog by name.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "Account1M"), 0) << ::testing::PrintToString(seen);
  TSOutlineView *outline = detail->Outline();
  // A second show reuses the outline.
  ScriptedUser again;
  again.AnswerWindow("DetailSet", [](WindowActor w) { w.Press(3201); });
  EXPECT_NE(detail->willShow(nullptr, NO), kTSWillShowCancelled);
  // The same pointer as after the first show, so the outline was kept and not built again.
  EXPECT_EQ(detail->Outline(), outline);
}

}  // namespace
