// The secure-print dialogs from the shipped nib, as a person meets them: the
// variant each model gets, the ID and password rules the print-time mode
// imposes, when each variant pops up at print time, the six modes of 2M and
// the password pair of 1P.
#include <gtest/gtest.h>

#include "job_dialogs_support.h"
#include "secure_print_dialog.h"

using namespace output_test;
using appkit::TextField;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// Runs each secure-print variant through the OutputDialogs fixture and checks its result code,
// controls, ticket entries and summary. A test picks model_ and writes the administrator and user
// lists, calls Start(), then sets ticket values and fetches the dialog. A ScriptedUser is given
// its answers before willShow, which runs the dialog to its end and returns OK or Cancelled. Loops
// that need another model or other lists call Stop() at the end of each pass, so the next Start()
// begins with the new settings.
class SecurePrint : public OutputDialogs {};

TEST_F(SecurePrint, EachModelGetsItsVariantFromTheShippedNib) {
  const std::pair<const char *, const char *> models[] = {
      {"V380", "SecurePrintDlg2M"}, {"V320", "SecurePrintDlg1M"}, {"V320s", "SecurePrintDlg1P"}};
  for (auto &[model, cls] : models) {
    SCOPED_TRACE(model);
    model_ = model;
    Start();
    TSView *secure = Dialog<TSView>("SecurePrint");
    ASSERT_NE(secure, nullptr);
    // The runtime class must be the exact variant, while the next check makes sure it still counts
    // as a SecurePrintDlg.
    EXPECT_EQ(secure->ClassName(), TSRuntimeName(cls));
    EXPECT_TRUE(secure->IsKindOfClass(TSRuntimeName("SecurePrintDlg")));
    for (const char *kind : {"Authentication", "ServerSet", "AccountTrack", "Popup"})
      EXPECT_NE(Dialog<TSSubWindow>(kind), nullptr) << kind;
    plugin->Stop();
  }
}

// 1M: with "ID" the ID is required, with "IDPW" both, without a mode the
// configured rules (the sample requires neither); the next show restores.
TEST_F(SecurePrint, ThePrintTimeModeDecidesWhatOKRequires) {
  model_ = "V320";
  Start();
  auto *dlg = Dialog<SecurePrintDlg1M>("SecurePrint");
  ASSERT_NE(dlg, nullptr);
  // All rows run on one dialog object, so their order matters: the row without a mode follows
  // "IDPW" and shows that the earlier requirement is gone. "Other" shows that an unknown mode adds
  // no requirement either.
  struct Case {
    const char *mode, *id, *password;
    bool accepted;
  } cases[] = {
      {"ID", "", "", false},          {"ID", "1234", "", true}, {"IDPW", "1234", "", false},
      {"IDPW", "1234", "9876", true}, {nullptr, "", "", true},  {"Other", "", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode ? c.mode : "(none)") + " id=" + c.id + " pw=" + c.password);
    SetTicket("PopupSecureMode", c.mode);
    ScriptedUser user;
    user.AnswerWindow("SecurePrint1M", [&](WindowActor w) {
      // Retype replaces what the field holds. The dialog is reused, so the "1234" accepted in one
      // row would otherwise still be there when a later row wants an empty ID.
      w.Retype(4002, c.id);
      w.Retype(4004, c.password);
      w.Press(4201);
      if (!c.accepted) w.Press(4202);  // after the alert, give up
    });
    // An alert answer is scripted only for refused rows. There OK raises the alert and the dialog
    // stays open, so the handler's second press has to cancel it before willShow can return.
    if (!c.accepted) user.AnswerAlert("OK");
    int result = dlg->willShow(nullptr, NO);
    EXPECT_EQ(result, c.accepted ? kTSWillShowOK : kTSWillShowCancelled);
    EXPECT_EQ(user.AlertsSeen().size(), c.accepted ? 0u : 1u);
  }
}

TEST_F(SecurePrint, EachVariantDecidesWhetherItPopsUpAtPrintTime) {
  // A null policy and keepsValues == false both leave their key out of the list instead of storing
  // a false value.
  struct Case {
    const char *model, *method, *mode, *policy;
    bool keepsValues;
    const char *password;
    bool popsUp;
  } cases[] = {
      {"V320", "Secure", "IDPW", nullptr, false, "", true},
      {"V320", "Secure", "IDPW", nullptr, false, "1234", false},
      {"V320", "Secure", "ID", nullptr, false, "", false},
      {"V320", "Off", "IDPW", "True", false, "", false},
      {"V320s", "Secure", "IDPW", nullptr, false, "", true},
      {"V380", "Off", "IDPW", "True", true, "1234", true},     // the policy asks for every job
      {"V380", "Secure", "ID", nullptr, false, "1234", true},  // values not kept: asked for secure jobs
      {"V380", "Off", "ID", nullptr, false, "", false},
      {"V380", "Secure", "IDPW", nullptr, true, "1234", false},
      {"V380", "Secure", "IDPW", nullptr, true, "", true},
  };
  // The rows work in pairs. V320, Secure, IDPW pops up with an empty password and not with "1234";
  // with method Off it stays away even under the policy. V380 with method Off does pop up under
  // the policy, though "1234" is already there. With values kept and no policy, V380 asks only
  // when the password is empty.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.method + " " + c.mode + (c.policy ? " policy" : "") +
                 (c.keepsValues ? " kept" : "") + " pw=" + c.password);
    model_ = c.model;
    CFStringRef policy = c.policy ? Str(c.policy) : nullptr;
    SetListValues(AdminListPath(machine, c.model), {{"PopupSecurePrint", policy}});
    if (policy) CFRelease(policy);
    SetListValues(UserListPath(machine, c.model), {{"SecureSaveConfig", c.keepsValues ? kCFBooleanTrue : nullptr}});
    Start();
    SetTicket("OutputMethod", c.method);
    SetTicket("PopupSecureMode", c.mode);
    // One pointer type serves all three models; the variant's own isDialogPopupable still answers.
    auto *dlg = Dialog<SecurePrintDlg1M>("SecurePrint");
    ASSERT_NE(dlg, nullptr);
    // For V320s the password is set in its normal-text field, the others use oSecureKeyEditText.
    // The std::string makes this a comparison of text, not of pointers.
    TextField *password = c.model == std::string("V320s")
                              ? static_cast<TextField *>(static_cast<SecurePrintDlg1P *>(dlg)->oNormalPassEditText)
                              : dlg->oSecureKeyEditText;
    password->SetStringValue(c.password);
    EXPECT_EQ(dlg->isDialogPopupable(), c.popsUp ? YES : NO);
    plugin->Stop();
  }
}

// The six modes of 2M and what a person sees in each.
TEST_F(SecurePrint, TheModesOf2MAdaptTheDialog) {
  // From the pane (popup false) the rows give mode 1 without the policy and 2 with it. As a pop-up
  // without the policy, kept values give 0 and values not kept give 3; with the policy, not kept
  // gives 4 and kept gives 5. The password field starts empty in 2, 4 and 5, where the policy is
  // on, and only mode 2 disables it.
  struct Case {
    bool popup, policy, kept;
    int mode;
    bool passwordEnabled, saveShown, hintShown, passwordEmptied;
  } cases[] = {
      {true, false, true, 0, true, true, false, false}, {false, false, false, 1, true, true, false, false},
      {false, true, true, 2, false, true, false, true}, {true, false, false, 3, true, true, true, false},
      {true, true, false, 4, true, false, true, true},  {true, true, true, 5, true, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    SetListValues(AdminListPath(machine), {{"PopupSecurePrint", c.policy ? CFSTR("True") : CFSTR("False")}});
    SetListValues(UserListPath(machine), {{"SecureSaveConfig", c.kept ? kCFBooleanTrue : kCFBooleanFalse}});
    Start();
    auto *dlg = Dialog<SecurePrintDlg2M>("SecurePrint");
    ASSERT_NE(dlg, nullptr);
    // A known password, so the handler can tell whether the mode emptied the field or left it
    // alone, and the check after Cancel can tell whether it was restored.
    dlg->oSecureKeyEditText->SetStringValue("5555");
    plugin->Context()->isSecurePopup = c.popup;
    // An arbitrary marker that differs from the 0 a cancelled pane dialog writes. Still finding 7
    // afterwards shows that the pop-up modes left the flag alone.
    plugin->Context()->onOKFlag = 7;
    ScriptedUser user;
    user.AnswerWindow("SecurePrint2M", [&](WindowActor w) {
      EXPECT_EQ(w.Enabled(16004), c.passwordEnabled);
      EXPECT_EQ(w.Visible(16005), c.saveShown);
      EXPECT_EQ(w.Visible(16101), c.hintShown);
      EXPECT_EQ(w.Visible(16506), c.hintShown);
      EXPECT_EQ(dlg->oSecureKeyEditText->StringValue(), c.passwordEmptied ? "" : "5555");
      w.Retype(16002, "77");
      w.Press(16202);
    });
    EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowCancelled);
    EXPECT_EQ(dlg->DialogMode(), c.mode);
    EXPECT_EQ(dlg->oSecureKeyEditText->StringValue(), "5555") << "Cancel brings the held password back";
    // Only the pane's modes report to the pane.
    EXPECT_EQ(plugin->Context()->onOKFlag, c.mode == 1 || c.mode == 2 ? 0 : 7);
    plugin->Stop();
  }
}

// Mode 2 (from the pane while the policy is on): the password is neither
// asked nor checked, and the ID still is.
TEST_F(SecurePrint, TheDisabledPasswordOf2MIsNotChecked) {
  // The policy is on and isSecurePopup is not set, which is the combination that selects mode 2.
  SetListValues(AdminListPath(machine), {{"PopupSecurePrint", CFSTR("True")}});
  Start();
  // "IDPW" would normally require both texts. OK is accepted below with only the ID typed, so the
  // disabled password must have been left out of the check.
  SetTicket("PopupSecureMode", "IDPW");
  auto *dlg = Dialog<SecurePrintDlg2M>("SecurePrint");
  ScriptedUser user;
  user.AnswerWindow("SecurePrint2M", [](WindowActor w) {
    w.Retype(16002, "4321");
    w.Press(16201);
  });
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(TicketSecret("SecureName"), "4321");
  EXPECT_EQ(TicketSecret("SecureKey"), "") << "the password is asked at print time";
  EXPECT_EQ(SummaryOf(dlg).back(), "Secure Print Password: No Setting");
}

TEST_F(SecurePrint, ThePasswordPairOf1PKeepsOneTextWhicheverFieldShows) {
  model_ = "V320s";
  Start();
  auto *dlg = Dialog<SecurePrintDlg1P>("SecurePrint");
  ASSERT_NE(dlg, nullptr);
  ScriptedUser user;
  user.AnswerWindow("SecurePrint1P", [&](WindowActor w) {
    // Reads the switch to learn which field shows first, so the test does not depend on the
    // initial state. A value of 1 means 5006 is visible and 5002 hidden; otherwise it is the other
    // way round.
    const bool hidingFirst = w.Value(5003) == 1;
    const int first = hidingFirst ? 5006 : 5002, second = hidingFirst ? 5002 : 5006;
    EXPECT_TRUE(w.Visible(first));
    EXPECT_FALSE(w.Visible(second));
    w.Type(first, "12");
    // Pressed while "12" is still being edited. The switch has to carry the unfinished text and
    // the focus to the other field; otherwise the "34" typed next would not complete "1234".
    w.Press(5003);  // while typing: the other field shows, with the text
    EXPECT_TRUE(w.Visible(second));
    EXPECT_FALSE(w.Visible(first));
    EXPECT_EQ(w.window()->FirstResponder(), w.Find(second));
    w.Type(second, "34");
    w.Press(5201);
  });
  EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowOK);
  // Both fields must hold the whole text, since either may be the visible one; the ticket receives
  // it once, as "SecureKey".
  EXPECT_EQ(dlg->oNormalPassEditText->StringValue(), "1234");
  EXPECT_EQ(dlg->oMaskedPassEditText->StringValue(), "1234");
  EXPECT_EQ(TicketSecret("SecureKey"), "1234");
  // Both fields are masked on screen.
  EXPECT_EQ(dlg->oNormalPassEditText->Description().find("1234"), std::string::npos);
  EXPECT_EQ(SummaryOf(dlg), std::vector<std::string>{"Secure Print Password: ****"});
  // Clearing the field directly, without showing the dialog again, is enough to change the
  // summary, so the summary follows the field's current text.
  dlg->oNormalPassEditText->SetStringValue("");
  EXPECT_EQ(SummaryOf(dlg), std::vector<std::string>{"Secure Print Password: No Setting"});
}

// Texts the rules refuse: the dialog names the field, stays open, and the
// ticket keeps what it had.
TEST_F(SecurePrint, RefusedTextsKeepTheDialogOpenAndTheTicketUnchanged) {
  model_ = "V320";
  Start();
  auto *dlg = Dialog<SecurePrintDlg1M>("SecurePrint");
  // Nine digits and a text with a non-digit are tried first as the ID, then as the password beside
  // the valid ID "1234". No print-time mode is set, so the empty password in the first two pairs
  // is not itself a reason for refusal.
  const char *bad[][2] = {{"123456789", ""}, {"12-4", ""}, {"1234", "123456789"}, {"1234", "12a4"}};
  for (auto &b : bad) {
    SCOPED_TRACE(std::string(b[0]) + " / " + b[1]);
    ScriptedUser user;
    user.AnswerWindow("SecurePrint1M", [&](WindowActor w) {
      w.Retype(4002, b[0]);
      w.Retype(4004, b[1]);
      w.Press(4201);
      EXPECT_TRUE(w.window()->IsVisible()) << "the dialog stays open";
      w.Press(4202);
    });
    user.AnswerAlert("OK");
    EXPECT_EQ(dlg->willShow(nullptr, NO), kTSWillShowCancelled);
    // Must be an ASSERT, because the next line indexes the first alert.
    ASSERT_EQ(user.AlertsSeen().size(), 1u);
    EXPECT_EQ(user.AlertsSeen()[0].find("12a4"), std::string::npos) << "a refused secret is not quoted";
    // Neither key existed before, so neither may appear. In the last two pairs the ID is valid and
    // only the password is refused, which shows that nothing is stored until all fields pass.
    EXPECT_FALSE(TicketHas("SecureName"));
    EXPECT_FALSE(TicketHas("SecureKey"));
  }
}

}  // namespace
