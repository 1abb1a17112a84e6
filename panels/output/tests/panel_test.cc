// The framework's show cycle as a person sees it, on a small dialog built on
// the Output dialog pattern: the don't-show switch, OK, Cancel, Reset, the
// edit checks, saving and loading the three containers, and secrets that
// never show outside their field.
#include <gtest/gtest.h>

#include "appkit_user.h"
#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_test_support.h"
#include "store/store.h"
#include "strict.h"
#include "test_dialogs.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// The test dialog's section of the customization list: the secret takes 4 to
// 8 characters.
void AddTestSection(const PrivateMachine &m) {
  // CFNumberCreate reads through a pointer, so both limits need named variables. They set the
  // secrets used below: "zq7" with 3 characters is refused, "zq7x9k" with 6 and "pw123456" with 8
  // pass.
  int four = 4, eight = 8;
  CFNumberRef min = CFNumberCreate(nullptr, kCFNumberIntType, &four), max = CFNumberCreate(nullptr, kCFNumberIntType, &eight);
  const void *rk[] = {CFSTR("MinLength"), CFSTR("MaxLength")}, *rv[] = {min, max};
  // The type callbacks make the dictionary retain min and max, so this function can drop its own
  // references at the end.
  CFDictionaryRef rules = CFDictionaryCreate(nullptr, rk, rv, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionaryRef entry = OneEntry(CFSTR("TextInfo"), rules);
  CFDictionaryRef section = OneEntry(CFSTR("SecureKey"), entry);
  SetOutputSection(m, CFSTR("TestDialog"), section);
  // Each of the five objects created above is released exactly once, and only after the section
  // has been handed over. The casts give the different reference types one element type, which the
  // braced list needs.
  for (CFTypeRef o : {static_cast<CFTypeRef>(min), static_cast<CFTypeRef>(max), static_cast<CFTypeRef>(rules),
                      static_cast<CFTypeRef>(entry), static_cast<CFTypeRef>(section)})
    CFRelease(o);
}

class ShowCycle : public ::testing::Test {
 protected:
  // The section is in place before the core context and the dialog are built on the session. A
  // fatal failure in here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    AddTestSection(machine);
    core = PDECoreCreateSessionContext(CFSTR("Output"), s.session);
    ASSERT_NE(core, nullptr);
    context.TSSession = s.session;
    BringUp(dialog, s.session, &context, CFSTR("TestDialog"), CFSTR("1M"));
  }
  void TearDown() override { PDECoreReleaseContext(core); }

  // Fetched from the session at each call and not owned by the caller, so tests write to the live
  // ticket and never release it.
  CFMutableDictionaryRef Ticket() { return GetPPDDict(s.session); }
  std::string Decoded(CFDictionaryRef dict, CFStringRef key) {
    CFTypeRef v = dict ? CFDictionaryGetValue(dict, key) : nullptr;
    if (!v) return "<none>";
    // The key takes part in the decoding, so a value must be read back under the same key it was
    // encoded with. The result is a new string that is released below.
    CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(key, static_cast<CFStringRef>(v), nullptr, s.session);
    std::string text = tessaro::ToUTF8(clear);
    if (clear) CFRelease(clear);
    return text;
  }

  // Members are built in this order and destroyed in reverse: the machine exists before the
  // session and outlives it, and the dialog goes before the context it was given.
  PrivateMachine machine{MachineOptions()};
  Session s;
  PDECoreContext *core = nullptr;
  OutputPluginContext context{};
  TestDlg1M dialog;
};

TEST_F(ShowCycle, TheDontShowSwitchSkipsTheDialogOnlyWhenAsked) {
  dialog.oDoNotShowDialogCheckBox->SetState(kStateOn);
  ScriptedUser user;
  // No window answer is queued yet, so this call has to return by itself. The same box state is
  // then tried with NO, where the ticked box must make no difference.
  EXPECT_EQ(dialog.willShow(nullptr, YES), kTSWillShowSkipped);
  EXPECT_TRUE(user.WindowsSeen().empty());
  user.AnswerWindow("Test1M", [](WindowActor w) { w.Press(7202); });
  EXPECT_EQ(dialog.willShow(nullptr, NO), kTSWillShowCancelled) << "without useDontShow it shows";
  EXPECT_EQ(user.WindowsSeen(), std::vector<std::string>{"Test1M"});
}

// Both cases end in OK and a written user list; they differ in whether the list gets the values or
// only the two switches.
TEST_F(ShowCycle, OKWritesTheTicketAndTheUserListWhileSaving) {
  struct Case {
    const char *name;
    bool save;
  } cases[] = {{"saving", true}, {"not saving", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding the switch makes the later check prove a removal; without it the key might simply
    // never have been written.
    CFDictionarySetValue(Ticket(), CFSTR("BoxSaveConfig"), kCFBooleanTrue);  // a stray switch
    ScriptedUser user;
    user.AnswerWindow("Test1M", [&](WindowActor w) {
      w.Retype(TestDlg1M::kName, "Box A");
      w.Retype(TestDlg1M::kSecret, "pw123456");
      w.SetChecked(TestDlg1M::kOffset, true);
      // The order matters: saving goes on first because the don't-show box is dimmed without it,
      // then don't-show is ticked, and only then does saving take the case's value. In the second
      // case this unticks it under a ticked don't-show box, which the rule must clear.
      w.SetChecked(TestDlg1M::kSave, true);
      w.SetChecked(TestDlg1M::kDontShow, true);
      w.SetChecked(TestDlg1M::kSave, c.save);
      EXPECT_EQ(w.Enabled(TestDlg1M::kDontShow), c.save) << "the rule dims the don't-show box without saving";
      // Return stands in for a click on OK, so the default key is covered too.
      w.Key("\r");
    });
    EXPECT_EQ(dialog.willShow(nullptr, NO), kTSWillShowOK);
    EXPECT_EQ(context.onOKFlag, 1);
    EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("Offset"))), "True") << "the PPD-bound control";
    EXPECT_EQ(Decoded(Ticket(), CFSTR("BoxName")), "Box A");
    EXPECT_EQ(Decoded(Ticket(), CFSTR("SecureKey")), "pw123456");
    EXPECT_NE(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("SecureKey"))), "pw123456") << "stored only encoded";
    EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("BoxSaveConfig"))) << "switches never stay in the ticket";
    EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("BoxDoNotShowDialog")));

    CFDictionaryRef list = ReadList(UserListPath(machine));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ModeOf(UserListPath(machine)), 0600);
    // The Core Foundation booleans are single shared objects, so comparing the references compares
    // the values.
    EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("BoxSaveConfig")), c.save ? kCFBooleanTrue : kCFBooleanFalse);
    EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("BoxDoNotShowDialog")), c.save ? kCFBooleanTrue : kCFBooleanFalse)
        << "without saving the rule clears the don't-show box";
    EXPECT_EQ(Decoded(list, CFSTR("BoxName")), c.save ? "Box A" : "<none>");
    CFRelease(list);
    // The next case must start without a list, or "Box A" from the saving case could still be
    // found when nothing should be saved.
    unlink(UserListPath(machine).c_str());
  }
}

TEST_F(ShowCycle, CancelAndResetPutTheValuesBack) {
  // These values are set before the dialog opens and are the ones Cancel has to bring back, not
  // the defaults that Reset gives.
  dialog.oNameEditText->SetStringValue("Keep");
  dialog.oOffsetCheckBox->SetState(kStateOff);
  ScriptedUser user;
  user.AnswerWindow("Test1M", [](WindowActor w) {
    w.Retype(TestDlg1M::kName, "Changed");
    w.SetChecked(TestDlg1M::kOffset, true);
    // Escape takes the place of the Cancel button here; the button itself is pressed further down.
    w.Key("\x1b");
  });
  EXPECT_EQ(dialog.willShow(nullptr, NO), kTSWillShowCancelled);
  EXPECT_EQ(context.onOKFlag, 0);
  EXPECT_EQ(dialog.oNameEditText->StringValue(), "Keep");
  EXPECT_EQ(dialog.oOffsetCheckBox->State(), kStateOff);
  EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("BoxName"))) << "Cancel saves nothing";

  // Reset gives every control its default; Help is not the dialog's.
  user.AnswerWindow("Test1M", [](WindowActor w) {
    // Visibility is checked straight after this press and before Reset, so a window closed by Help
    // would be noticed here.
    w.Press(7203);
    EXPECT_TRUE(w.window()->IsVisible());
    w.Press(7204);
    // The name held "Keep" when the window opened, so an empty text shows that Reset goes to the
    // default and not to the opening value. It is read while the window is still up, because the
    // Cancel below may change it again.
    EXPECT_EQ(w.Text(TestDlg1M::kName), "");
    EXPECT_EQ(w.Value(TestDlg1M::kOffset), 0) << "the PPD's default for Offset is False";
    w.Press(7202);
  });
  dialog.willShow(nullptr, NO);
}

TEST_F(ShowCycle, ASecretNeverShowsInASummaryAnAlertALogOrADescription) {
  // Capture starts before the dialog opens and ends after it closes, so the log covers both the
  // refused and the accepted OK.
  testing::internal::CaptureStderr();
  ScriptedUser user;
  user.AnswerWindow("Test1M", [](WindowActor w) {
    w.Retype(TestDlg1M::kName, "Box B");
    w.Retype(TestDlg1M::kSecret, "zq7");  // too short: the check refuses OK
    w.Press(7201);
  });
  user.AnswerAlert("OK");
  // The refused OK leaves the same show running: the alert is answered, then this second answer
  // carries on in the window. willShow returns once, after the accepted OK.
  user.AnswerWindow("Test1M", [](WindowActor w) {
    EXPECT_EQ(w.window()->FirstResponder(), w.Find(TestDlg1M::kSecret)) << "the cursor is in the failing field";
    w.Retype(TestDlg1M::kSecret, "zq7x9k");
    w.Press(7201);
  });
  EXPECT_EQ(dialog.willShow(nullptr, NO), kTSWillShowOK);
  std::string log = testing::internal::GetCapturedStderr();
  // This has to be fatal, because the loop below indexes the first alert.
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  // Both typed secrets begin with "zq7", so one search finds either of them in the alert, the log
  // or the field's description.
  for (const std::string &seen : {user.AlertsSeen()[0], log, dialog.oPasswordEditText->Description()}) {
    EXPECT_EQ(seen.find("zq7"), std::string::npos) << seen;
  }
  EXPECT_NE(user.AlertsSeen()[0].find("SecureKey"), std::string::npos) << "the alert names the field";

  CFMutableArrayRef labels = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef values = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  dialog.summary(labels, values, NO);
  // One row for the name and one for the secret. The check is fatal because reading past the end
  // of a CFArray is an error.
  ASSERT_EQ(CFArrayGetCount(values), 2);
  EXPECT_EQ(tessaro::ToUTF8(CFArrayGetValueAtIndex(values, 0)), "Box B");
  // One bullet for each character: "zq7x9k" has six, and each bullet is the three UTF-8 bytes E2
  // 80 A2.
  EXPECT_EQ(tessaro::ToUTF8(CFArrayGetValueAtIndex(values, 1)),
            "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  CFRelease(labels);
  CFRelease(values);
}

// Loading follows the save switch: without it only the box is cleared.
TEST_F(ShowCycle, LoadingTheUserListFollowsTheSaveSwitch) {
  // The list holds encoded text, so the samples are encoded under the keys they are stored with.
  // They are made once, retained by each case's dictionary and released at the end.
  CFStringRef name = MyCFStringCreateCopyWithEncodeArgument(CFSTR("BoxName"), CFSTR("Stored"), nullptr, s.session);
  CFStringRef secret = MyCFStringCreateCopyWithEncodeArgument(CFSTR("SecureKey"), CFSTR("s3cret"), nullptr, s.session);
  // In the pop-up role everything loads except the secret, which keeps "before". With the save
  // switch off or missing, neither text is touched.
  struct Case {
    const char *name;
    CFTypeRef save;
    bool popup;
    long saveBox, dontShowBox;
    const char *nameText, *secretText;
  } cases[] = {
      {"saved", kCFBooleanTrue, false, 1, 1, "Stored", "s3cret"},
      {"save switch off", kCFBooleanFalse, false, 0, 0, "before", "before"},
      {"save switch missing", nullptr, false, 0, 0, "before", "before"},
      {"pop-up role", kCFBooleanTrue, true, 1, 1, "Stored", "before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CFMutableDictionaryRef user = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // A null cannot be stored with these callbacks, so the missing switch is shown by leaving the
    // key out.
    if (c.save) CFDictionarySetValue(user, CFSTR("BoxSaveConfig"), c.save);
    // Stored as true in every case, so a dontShowBox of 0 means the stored value was not taken
    // over.
    CFDictionarySetValue(user, CFSTR("BoxDoNotShowDialog"), kCFBooleanTrue);
    CFDictionarySetValue(user, CFSTR("BoxName"), name);
    CFDictionarySetValue(user, CFSTR("SecureKey"), secret);
    dialog.popup = c.popup;
    // One dialog serves all cases; without this reset "Stored" from the first case would still be
    // there when the second expects "before". The save box is not reset, so the second case also
    // shows it going from 1 to 0.
    dialog.oNameEditText->SetStringValue("before");
    dialog.oPasswordEditText->SetStringValue("before");
    dialog.oDoNotShowDialogCheckBox->SetState(kStateOff);
    EXPECT_EQ(dialog.CMIsLoadPreference(user), c.save == kCFBooleanTrue);
    dialog.CMLoadValues(user, kContainerUserList, NO);
    EXPECT_EQ(dialog.oSaveConfigCheckBox->State(), c.saveBox);
    EXPECT_EQ(dialog.oDoNotShowDialogCheckBox->State(), c.dontShowBox);
    EXPECT_EQ(dialog.oNameEditText->StringValue(), c.nameText);
    EXPECT_EQ(dialog.oPasswordEditText->Secret().Reveal(), c.secretText);
    CFRelease(user);
  }
  // While printing, a dialog in its pop-up role saves nothing.
  dialog.popup = true;
  PDECoreSetPrintedArgument(s.session, true);
  // The pre-save check refuses, and the direct save below must also write nothing, so the rule
  // does not depend on the caller asking first.
  EXPECT_FALSE(dialog.CMPreSaveValues(kContainerTicket));
  dialog.CMSaveValues(Ticket(), kContainerTicket);
  EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("BoxName")));
  // The pop-up role stays on, so the changed answer comes from the printing flag alone.
  PDECoreSetPrintedArgument(s.session, false);
  EXPECT_TRUE(dialog.CMPreSaveValues(kContainerTicket));
  CFRelease(name);
  CFRelease(secret);
}

}  // namespace

namespace {

// The handler gets only the two texts and no context pointer, so it can hand its findings to the
// test only through a global.
std::vector<std::string> gViolations;
void CatchViolation(const char *call, const char *what) { gViolations.push_back(std::string(call) + ": " + what); }

// A dialog that binds a secret to a plain text field: a fault the framework
// refuses to let pass in tests.
class PlainSecretDlg : public output_test::StandInDlg {
 public:
  PlainSecretDlg() : StandInDlg("Plain") {
    auto f = std::make_unique<TextField>(NSMakeRect(0, 0, 100, 22));
    f->SetTag(1), f->SetEditable(true);
    // The content view takes ownership of the field; what is kept is the plain pointer Add
    // returns, since f is empty after the move.
    field = GetWindow()->ContentView()->Add(std::move(f));
  }
  void CMMakeCTLtable() override {
    // SpInitControls gets no row count, so the row of zeros has to close the table.
    const CTLTableEntry table[] = {{1, field, 'eutx', CFSTR("UserKey")}, {0, nullptr, 0, nullptr}};
    mCTLtableRef = SpInitControls(table);
  }
  TextField *field = nullptr;
};

TEST_F(ShowCycle, EverySecretIsTypedIntoASecureField) {
  gViolations.clear();
  TSStrictModeSet(true);
  TSStrictHandler old = TSStrictSetHandler(CatchViolation);
  PlainSecretDlg plain;
  plain.Attach(s.session, nullptr, CFSTR("Plain"), nullptr, kPaneTypeSubWindow);
  plain.CMMakeCTLtable();
  // Runs under the same handler as the faulty dialog. The expected list has exactly one entry, so
  // any complaint about this one would fail the test.
  TestDlg1M secure;  // its secret is in a secure field
  secure.Attach(s.session, nullptr, CFSTR("TestDialog"), CFSTR("1M"), kPaneTypeSubWindow);
  secure.CMMakeCTLtable();
  // The former handler comes back before the check, so later tests do not report into this list.
  TSStrictSetHandler(old);
  EXPECT_EQ(gViolations, std::vector<std::string>{"SpInitControls: a secret bound to a text field that is not secure"});
}

TEST_F(ShowCycle, TheWaitWindowDimsOKWhileARequestRuns) {
  WaitWindow wait;
  // The button handed over here is the one dimmed until the handle is ended; the handle carries
  // that state from start to end.
  TSWaitRef handle = WaitMessageStart(&dialog, &wait, 0, dialog.oOKButton);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(wait.IsShown());
  EXPECT_FALSE(dialog.oOKButton->IsEnabled());
  WaitMessageEnd(handle);
  EXPECT_FALSE(wait.IsShown());
  EXPECT_TRUE(dialog.oOKButton->IsEnabled());
  EXPECT_EQ(WaitMessageStart(&dialog, nullptr, 0, nullptr), nullptr) << "no wait window, no handle";
  WaitMessageEnd(nullptr);
}

}  // namespace

namespace {

// The overview's owner: may refuse to open a row's dialog.
class OverviewOwner : public output_test::StandInDlg, public TSDoubleActionOwner {
 public:
  OverviewOwner() : StandInDlg("Overview") {}
  // Asked before a row's dialog opens; NO must keep the window from appearing.
  BOOL CMPerformDoubleAction(TSSubWindow *) override { return allow ? YES : NO; }
  bool allow = true;
};

TEST_F(ShowCycle, TheOverviewOutlineShowsEachDialogsSummaryAndOpensIt) {
  dialog.oNameEditText->SetStringValue("Box C");
  dialog.oPasswordEditText->SetStringValue("hush");
  OutlineView outline(NSMakeRect(0, 0, 400, 300));
  outline.AddColumn({"label", "Setting", 200});
  outline.AddColumn({"value", "Value", 200});
  OverviewOwner owner;
  TSSubWindow *windows[] = {&dialog};
  TSOutlineView overview;
  overview.initialize(&outline, &owner, windows, 1);
  EXPECT_EQ(outline.NumberOfRows(), 1);
  EXPECT_EQ(outline.CellText(0, 0), "Test") << "a dialog's row is named by its window's title";
  overview.allExpandItem();
  // One row for the dialog and one for each of its two summary lines, name and secret.
  ASSERT_EQ(outline.NumberOfRows(), 3);
  // CellText takes the column first: (1, 2) is the value column of the third row.
  EXPECT_EQ(outline.CellText(1, 1), "Box C");
  EXPECT_EQ(outline.CellText(1, 2), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2") << "a secret shows masked";
  overview.allCollapseItem();
  EXPECT_EQ(outline.NumberOfRows(), 1);

  // The double action works on the selected row, so the dialog's own row is selected after the
  // outline is collapsed.
  outline.SelectRow(0);
  owner.allow = false;
  ScriptedUser user;
  overview.DoubleAction(YES);
  EXPECT_TRUE(user.WindowsSeen().empty()) << "the owner refused";
  owner.allow = true;
  user.AnswerWindow("Test1M", [](WindowActor w) {
    w.Retype(TestDlg1M::kName, "Box D");
    w.Retype(TestDlg1M::kSecret, "hush2");
    w.Press(7201);
  });
  overview.DoubleAction(YES);
  // The outline was collapsed above, so the name's row exists only after it is expanded again.
  overview.allExpandItem();
  EXPECT_EQ(outline.CellText(1, 1), "Box D") << "the summary follows the dialog";
  overview.terminate();
  EXPECT_EQ(outline.GetOutlineDataSource(), nullptr);
}

}  // namespace

namespace {

// The order in which the framework calls a dialog when it shows it.
class RecordingDlg : public output_test::StandInDlg {
 public:
  RecordingDlg() : StandInDlg("Recording") {}
  void CMWillShow() override { calls += "willShow "; }
  void CMPreUIUpdate() override { calls += "pre "; }
  void CMUIUpdate(unsigned char reason) override { calls += "update" + std::to_string(reason) + " "; }
  void CMPostUIUpdate() override { calls += "post "; }
  // The call is noted before the base class acts on it, and the base still has to run. Only
  // control 11 asks for an update.
  void CMActEvent(Control *control, int id, char *doUpdate) override {
    calls += "act" + std::to_string(id) + " ";
    if (id == 11) *doUpdate = 1;
    StandInDlg::CMActEvent(control, id, doUpdate);
  }
  std::string calls;
};

TEST_F(ShowCycle, TheFrameworkCallsADialogInItsOrder) {
  RecordingDlg d;
  BringUp(d, s.session, &context, nullptr, nullptr);
  ScriptedUser user;
  user.AnswerWindow("Recording", [](WindowActor w) {
    w.Press(11);  // the don't-show box asks for an update
    w.Press(201);
  });
  EXPECT_EQ(d.willShow(nullptr, NO), kTSWillShowOK);
  // The opening update has reason 0 and the one asked for by control 11 has reason 1. Control 201
  // asks for none, so nothing follows act201. BringUp must add nothing either, since the text
  // starts with willShow.
  EXPECT_EQ(d.calls, "willShow pre update0 post act11 pre update1 post act201 ");
}

}  // namespace
