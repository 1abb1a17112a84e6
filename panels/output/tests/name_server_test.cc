// The name-server login dialogs 1M and 3M of the shipped bundle, as a person
// meets them from the pane and at print time: the public user, the
// administrator's print-time authentication, the text rules, what reaches
// the ticket and the user list, and the summary.
#include <gtest/gtest.h>

#include "name_server_dialog.h"
#include "name_server_support.h"
#include "output_settings.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// Fixture for both variants. A test calls Start before using the session, panel or dialog, which
// are null until then. The machine is declared first, so it is destroyed last and its files
// outlast the panel. The 3M tests also go through the NameServerDlg1M pointer: Dialog() finds it
// with dynamic_cast, so the 3M class has to derive from the 1M class.
class NameServerLogin : public ::testing::Test {
 protected:
  PrivateMachine machine{MachineOptions()};
  std::unique_ptr<Session> s;
  std::unique_ptr<RunningPanel> panel;
  // Borrowed from the panel and never deleted here. TearDown does not clear it, so it is good only
  // between a Start and the next TearDown.
  NameServerDlg1M *dialog = nullptr;

  // Writes the queue's lists first, then makes the session, then starts the panel, so that
  // whatever the panel reads at its start already holds the variant and policies asked for.
  void Start(const std::string &variant, const std::map<std::string, std::string> &admin,
             const std::map<std::string, bool> &enables = {}) {
    PrepareQueue(machine, "NameServer", variant, admin, enables);
    // The default model and queue, V380 and OutQ, are also the defaults of UserListPath and
    // AdminListPath. Changing them here alone would make the tests read and write the lists of
    // another queue.
    s = std::make_unique<Session>();
    panel = std::make_unique<RunningPanel>(s->session);
    ASSERT_TRUE(panel->ok) << panel->error;
    dialog = panel->Dialog<NameServerDlg1M>("NameServer");
    ASSERT_NE(dialog, nullptr);
    // Proves that the edited customization list was used: left alone, the V380 gets 2M, as the
    // last test of this file expects.
    ASSERT_EQ(dialog->Variant() ? tessaro::ToUTF8(dialog->Variant()) : "", variant);
  }
  // The panel goes first, because its destructor stops the plugin, which was started with the
  // session. The table tests also call this by hand between rows; running it again on empty
  // pointers does nothing.
  void TearDown() override {
    panel.reset();
    s.reset();
  }
  // Shows the dialog as the pane or the detail settings open it.
  int Show() { return dialog->willShow(nullptr, NO); }
  // Shows it as the print-time sequence does.
  int ShowAtPrintTime() {
    PDECoreSetPrintedArgument(s->session, YES);
    dialog->beforeAsPopupDlg();
    // YES marks the print-time showing, where Show passes NO. The result is held back so that
    // afterAsPopupDlg follows willShow even when the dialog was skipped or cancelled.
    int result = dialog->willShow(nullptr, YES);
    dialog->afterAsPopupDlg();
    return result;
  }
};

// The expected mask comes from the framework's own function, so the tests fix neither the mask
// character nor its length.
std::string Mask(const char *text) {
  CFStringRef t = Str(text);
  CFStringRef m = TSChangePasswordMaskString(t);
  std::string out = tessaro::ToUTF8(m);
  CFRelease(t), CFRelease(m);
  return out;
}

// The policy value that leaves all four server types open in 3M, see
// TheQueuePolicyLimitsTheServerTypes.
const std::map<std::string, std::string> kNameServerOn = {{"NameServerEnable", "True"}};

TEST_F(NameServerLogin, TypedValuesReachTheTicketEncipheredAndTheSummaryMasked) {
  Start("1M", kNameServerOn);
  ScriptedUser user;
  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    EXPECT_EQ(w.Value(9710), 1) << "the save box is on at every opening";
    // The public user has to be off before anything is typed, since it greys out the fields filled
    // in next.
    w.SetChecked(9702, false);
    w.Retype(9701, "ns.example");
    w.Retype(9704, "alice");
    w.Type(9706, "S3cret-pw");
    w.Type(9708, "");
    w.Type(9721, "Pr0j-pw");
    EXPECT_EQ(w.Text(9706), Mask("S3cret-pw")) << "the password field is masked";
    w.Press(9711);
  });
  // The script is queued before this call, because willShow returns its result only after the
  // scripted press has closed the dialog.
  ASSERT_EQ(Show(), kTSWillShowOK);
  EXPECT_EQ(TicketText(s->session, "NameServerUserName", true), "alice");
  EXPECT_EQ(TicketText(s->session, "NameServerPassword", true), "S3cret-pw");
  EXPECT_EQ(TicketText(s->session, "NameServerProjectPassword", true), "Pr0j-pw");
  EXPECT_EQ(TicketText(s->session, "NameServerName", true), "ns.example");
  EXPECT_EQ(TicketText(s->session, "NameServerPublic"), "False");
  EXPECT_EQ(TicketText(s->session, "NameServerSaveConfig"), "<none>") << "the switches never stay in the ticket";
  EXPECT_EQ(TicketText(s->session, "NameServerPopupDontShow"), "<none>");
  // Searches the raw value for the clear text, so a value that merely contains it fails too. The
  // clear text must not be empty, as find would then return 0; the project code, left empty above,
  // could not be in this list.
  for (const char *key : {"NameServerUserName", "NameServerPassword", "NameServerProjectPassword"})
    EXPECT_EQ(TicketText(s->session, key).find(TicketText(s->session, key, true)), std::string::npos)
        << key << " is stored enciphered";

  // Kept in the user list too (the save box was on), enciphered.
  CFDictionaryRef list = ReadList(UserListPath(machine));
  ASSERT_NE(list, nullptr);
  // Comparing pointers is enough here: Core Foundation has just one true and one false object,
  // also for values read from a property list.
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("NameServerSaveConfig")), kCFBooleanTrue);
  CFTypeRef stored = CFDictionaryGetValue(list, CFSTR("NameServerPassword"));
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(tessaro::ToUTF8(stored), "S3cret-pw");
  CFRelease(list);

  // An empty project code shows as the mask of an empty text; a password never in clear.
  CFStringRef emptyMask = TSChangePasswordMaskString(CFSTR(""));
  std::vector<std::string> expected = {"Public User: Off",
                                       "User Name: alice",
                                       "Password: " + Mask("S3cret-pw"),
                                       "Project Code: " + tessaro::ToUTF8(emptyMask),
                                       "Project Password: " + Mask("Pr0j-pw"),
                                       "Server Name: ns.example"};
  CFRelease(emptyMask);
  EXPECT_EQ(SummaryLines(dialog, NO), expected);
}

TEST_F(NameServerLogin, ThePublicUserGreysTheFieldsOutAndSkipsTheirChecks) {
  Start("1M", kNameServerOn);
  ScriptedUser user;
  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    w.SetChecked(9702, false);
    w.Retype(9704, "");  // refused by the text rules while the fields are open
    // The empty user name is still in its field when the box goes back on, so OK can succeed only
    // if the check is really skipped.
    w.SetChecked(9702, true);
    for (int id : {9701, 9704, 9706, 9708, 9721}) EXPECT_FALSE(w.Enabled(id)) << id;
    w.Press(9711);
  });
  EXPECT_EQ(Show(), kTSWillShowOK) << "OK accepts without checking the greyed-out fields";
  EXPECT_TRUE(user.AlertsSeen().empty());
  // With the indent flag each label starts with four spaces; the public user's summary is this
  // single line, without the user name or passwords.
  EXPECT_EQ(SummaryLines(dialog, YES), (std::vector<std::string>{"    Public User: On"}));
}

TEST_F(NameServerLogin, ARefusedTextKeepsTheDialogOpenWithTheCursorInIt) {
  Start("1M", kNameServerOn);
  ScriptedUser user;
  // The script alternates window and alert: each refused OK brings up an alert, and the dialog
  // then waits for the next window answer. The 33-letter name is refused first; once it is "bob",
  // the check gets as far as the project code "12ab".
  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    w.SetChecked(9702, false);
    w.Retype(9704, std::string(33, 'u'));
    w.Press(9711);
  });
  user.AnswerAlert("OK");
  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    EXPECT_EQ(w.window()->FirstResponder(), w.Find(9704)) << "the cursor is in the refused field";
    w.Retype(9708, "12ab");
    w.Retype(9704, "bob");
    w.Press(9711);
  });
  user.AnswerAlert("OK");
  user.AnswerWindow("NameServer1M", [](WindowActor w) { w.Press(9712); });
  EXPECT_EQ(Show(), kTSWillShowCancelled);
  ASSERT_EQ(user.AlertsSeen().size(), 2u);
  EXPECT_NE(user.AlertsSeen()[0].find("User Name"), std::string::npos) << user.AlertsSeen()[0];
  EXPECT_NE(user.AlertsSeen()[1].find("Project Code"), std::string::npos) << user.AlertsSeen()[1];
  EXPECT_EQ(TicketText(s->session, "NameServerUserName"), "<none>") << "nothing is saved";
  // ModeOf gives -1 when stat fails, which here means that the file does not exist.
  EXPECT_EQ(ModeOf(UserListPath(machine)), -1) << "no user list is written";
}

// Shows one dialog twice in the same session: first from the pane, where only the user name can be
// entered, then at print time, where the password is added. The ticket must end up with the
// password and the user list must not.
TEST_F(NameServerLogin, PrintTimeAuthenticationTakesThePasswordsOnlyAtPrintTime) {
  Start("1M", {{"NameServerEnable", "True"}, {"PopupAuthentication", "True"}});
  ScriptedUser user;
  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    EXPECT_FALSE(w.Visible(9716)) << "no don't-show switch while the administrator asks at print time";
    EXPECT_FALSE(w.Visible(9715));
    EXPECT_FALSE(w.Enabled(9706));
    EXPECT_FALSE(w.Enabled(9721));
    EXPECT_EQ(w.Text(9706), "");
    w.SetChecked(9702, false);
    EXPECT_FALSE(w.Enabled(9706)) << "the public user box does not open them";
    w.Retype(9704, "carol");
    w.Press(9711);
  });
  ASSERT_EQ(Show(), kTSWillShowOK);

  user.AnswerWindow("NameServer1M", [](WindowActor w) {
    EXPECT_TRUE(w.Enabled(9706)) << "at print time the passwords are typed";
    EXPECT_TRUE(w.Enabled(9721));
    EXPECT_FALSE(w.Visible(9716));
    w.Type(9706, "at-print");
    w.Press(9711);
  });
  ASSERT_EQ(ShowAtPrintTime(), kTSWillShowOK);
  EXPECT_EQ(TicketText(s->session, "NameServerPassword", true), "at-print");
  CFDictionaryRef list = ReadList(UserListPath(machine));
  ASSERT_NE(list, nullptr);
  CFStringRef kept = static_cast<CFStringRef>(CFDictionaryGetValue(list, CFSTR("NameServerPassword")));
  // The list may lack the entry, so it is deciphered only when present. The key goes in together
  // with the value, as in TicketText.
  CFStringRef clear = kept ? MyCreateCopyKeyValueArgument(CFSTR("NameServerPassword"), kept, s->session) : nullptr;
  EXPECT_EQ(tessaro::ToUTF8(clear), "") << "values typed at print time stay out of the user list, save box or not";
  if (clear) CFRelease(clear);
  // Shows that the user list was really written with the name, so the missing password above is
  // not just the result of a save that never happened.
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(list, CFSTR("NameServerUserName"))).empty(), false);
  CFRelease(list);
}

TEST_F(NameServerLogin, TheDontShowSwitchFollowsTheUserListOrTheConfiguration) {
  struct Case {
    const char *name;
    std::map<std::string, bool> enables;
    // Written to the user list as NameServerPopupDontShow. The last two rows both store off and
    // both load the switch as 1, but part at print time: without the switch the stored off still
    // shows the dialog, without the group it is skipped.
    bool storedDontShow;
    long loaded;  // the switch after loading
    int result;
  };
  // Without the switch but with its group, the print-time role still reads
  // the user's stored choice.
  const Case cases[] = {
      {"switch stored on: skipped at print time", {}, true, 1, kTSWillShowSkipped},
      {"switch stored off: shown", {}, false, 0, kTSWillShowCancelled},
      {"no don't-show switch in the configuration", {{"NameServerPopupDontShow", false}}, false, 1,
       kTSWillShowCancelled},
      {"no group in the configuration", {{"NameServerPopupDontGroup", false}}, false, 1, kTSWillShowSkipped},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the previous row's panel and session are ended before Start
    // writes new lists and replaces them.
    TearDown();
    Start("1M", kNameServerOn, c.enables);
    CFMutableDictionaryRef list =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(list, CFSTR("NameServerSaveConfig"), kCFBooleanTrue);
    CFDictionarySetValue(list, CFSTR("NameServerPopupDontShow"), c.storedDontShow ? kCFBooleanTrue : kCFBooleanFalse);
    WriteList(UserListPath(machine), list);
    CFRelease(list);
    std::string error;
    // The user list was written after the panel had started, so the values are loaded from it
    // explicitly.
    ASSERT_TRUE(panel->plugin->RestoreValues(&error)) << error;
    EXPECT_EQ(dialog->oDontShowCheckBox->State(), c.loaded);
    ScriptedUser user;
    // A skipped dialog opens no window, so an answer is queued just for the rows that show one.
    if (c.result != kTSWillShowSkipped) user.AnswerWindow("NameServer1M", [](WindowActor w) { w.Press(9712); });
    EXPECT_EQ(ShowAtPrintTime(), c.result);
  }
}

// ---- 3M ----------------------------------------------------------------------------------------

TEST_F(NameServerLogin, TheQueuePolicyLimitsTheServerTypes) {
  struct Case {
    const char *policy;
    std::vector<bool> enabled;  // None, NameServer, Device, DeviceSection
  };
  // Each row gives one flag per pop-up item. "DeviceName", for example, greys out None alone,
  // while "NameServer" leaves nothing but its own item.
  const Case cases[] = {{"None", {true, false, false, false}},
                        {"NameServer", {false, true, false, false}},
                        {"DeviceName", {false, true, true, true}},
                        {"True", {true, true, true, true}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.policy);
    TearDown();
    Start("3M", {{"NameServerEnable", c.policy}});
    std::string error;
    ASSERT_TRUE(panel->plugin->RestoreValues(&error)) << error;
    ScriptedUser user;
    user.AnswerWindow("NameServer3M", [&](WindowActor w) {
      auto *p = w.FindAs<appkit::PopUpButton>(18002);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->NumberOfItems(), 4);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p->ItemAtIndex(i)->enabled, c.enabled[i]) << i;
      // Under "NameServer" item 1 is the only enabled one, so the selection has to be there
      // whatever it was before.
      EXPECT_TRUE(p->ItemAtIndex(p->IndexOfSelectedItem())->enabled) << "the choice moves off a greyed item";
      w.Press(18015);
    });
    // Nothing is typed, so OK has to accept the fields as they opened under each of the four
    // policies.
    EXPECT_EQ(Show(), kTSWillShowOK);
  }
}

TEST_F(NameServerLogin, TheServerTypeAndThePublicUserDecideWhichFieldsAreChecked) {
  struct Case {
    int type;  // item of the server-type pop-up
    bool isPublic;
    // The type and the public user each close fields of their own. With type 3, 18004 is closed
    // and four stay open; the public user then closes 18007 and 18009 as well, which leaves 18011
    // and 18013.
    std::vector<int> open;  // fields left enabled
  };
  // Items: 0 None, 1 NameServer, 2 Device, 3 DeviceSection.
  const Case cases[] = {
      {0, false, {18004, 18007, 18009, 18011, 18013}},
      {2, false, {18007, 18009}},
      {3, false, {18007, 18009, 18011, 18013}},
      {3, true, {18011, 18013}},
      {2, true, {}},
      {1, true, {}},
  };
  // One panel serves all rows because the policy stays the same. Each row therefore sets both the
  // box and the type itself and relies on nothing left by the row before.
  Start("3M", kNameServerOn);
  for (const Case &c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.isPublic ? " public" : ""));
    ScriptedUser user;
    user.AnswerWindow("NameServer3M", [&](WindowActor w) {
      w.SetChecked(18005, c.isPublic);
      w.Choose(18002, c.type);
      for (int id : {18004, 18007, 18009, 18011, 18013}) {
        bool open = std::find(c.open.begin(), c.open.end(), id) != c.open.end();
        EXPECT_EQ(w.Enabled(id), open) << id;
        // Every open field gets a text its rules refuse; greyed ones are not checked.
        if (open) w.Retype(id, std::string(70, 'x'));
      }
      w.Press(18015);
      // A refused OK leaves the dialog open, so the script has to cancel it. With no open field,
      // OK has already closed it.
      if (!c.open.empty()) w.Press(18016);
    });
    if (!c.open.empty()) user.AnswerAlert("OK");
    EXPECT_EQ(Show(), c.open.empty() ? kTSWillShowOK : kTSWillShowCancelled);
    if (!c.open.empty()) {
      // One alert even when five fields hold a refused text: checking stops at the first. The
      // ScriptedUser is new in each row, so the count does not add up over rows.
      ASSERT_EQ(user.AlertsSeen().size(), 1u);
    }
  }
}

TEST_F(NameServerLogin, The3MSummaryStartsWithTheServerTypeAlsoForThePublicUser) {
  Start("3M", kNameServerOn);
  ScriptedUser user;
  user.AnswerWindow("NameServer3M", [](WindowActor w) {
    w.Choose(18002, 3);
    w.SetChecked(18005, true);
    w.Press(18015);
  });
  ASSERT_EQ(Show(), kTSWillShowOK);
  // Read without decoding. The ticket holds the keyword, while the summary below shows the
  // readable name "Device and Section".
  EXPECT_EQ(TicketText(s->session, "NameCertServerType"), "DeviceSection") << "stored as its keyword, not encoded";
  EXPECT_EQ(SummaryLines(dialog, NO),
            (std::vector<std::string>{"Server Type: Device and Section", "Public User: On"}));

  // Without the name server, no lines at all.
  CFMutableDictionaryRef off = StringDict({{"NameServerEnable", "False"}});
  // The panel is not restarted, so the summary has to follow the policy as it stands now and not
  // as Start found it.
  WriteList(AdminListPath(machine), off);
  CFRelease(off);
  EXPECT_TRUE(SummaryLines(dialog, NO).empty());
}

// Does without the fixture because no variant is chosen here: apart from LinkAPI the customization
// list stays as copied, and the model of the session's PPD decides.
TEST(NameServerVariants, EachSampleModelUsesItsVariant) {
  struct Case {
    const char *model, *kind, *variant, *className;
  };
  // The V380's dynamic login goes with the administrator dialog that fetches its screen.
  const Case cases[] = {{"V380", "NameServer", "2M", "NameServerDlg2M"}, {"V320", "NameServer", "3M", "NameServerDlg3M"},
                        {"V320s", "NameServer", "1M", "NameServerDlg1M"}, {"V380", "Admin", "2M", "AdminDlg2M"},
                        {"V320", "Admin", "4M", "AdminDlg4M"},           {"V320s", "Admin", "3M", "AdminDlg3M"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.kind);
    // A new machine for each row. Scope exit destroys in reverse order, so the panel stops before
    // its session and machine go, as in TearDown.
    PrivateMachine machine{MachineOptions()};
    SetLinkAPI(machine, "Disable");
    Session s(c.model);
    RunningPanel panel(s.session);
    ASSERT_TRUE(panel.ok) << panel.error;
    CFStringRef kind = Str(c.kind);
    // Taken as the base TSView, since the rows expect six different classes; the class is then
    // checked by name.
    TSView *dialog = panel.plugin->ViewOfKind(kind);
    CFRelease(kind);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(tessaro::ToUTF8(dialog->Variant()), c.variant);
    // The same suffix follows each class name, so the table lists the names without it and the
    // full name is compared.
    EXPECT_EQ(dialog->ClassName(), std::string(c.className) + "42AA7ECF_19A7_4231_84F7_95B9868AB038");
  }
}

}  // namespace
