// Alerts as a person meets them: the buttons a call asks for, the item the
// person's click or key gives, the alert remembered in the print dialog's
// context while it is shown, and the keyboard and activation filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/alerts.h"
#include "dialogs_test_support.h"

namespace {

using tessaro::carbon::Alert;
using tessaro::carbon::ScriptedUser;

class Alerts : public dialogstest::Machine {};

// The buttons, their texts and the default and cancel items follow the call;
// the item pressed is the result, and the context holds the alert's window
// only while it is shown.
TEST_F(Alerts, ButtonsAndTheItemPressed) {
  struct Case {
    const char *name;
    SInt16 buttons, defaultButton;
    const char *ok, *cancel, *other;
    bool help;
    std::vector<std::string> texts;  // items 1 to 4, "" for none
    DialogItemIndex defaultItem, cancelItem;
    DialogItemIndex press;
  } cases[] = {
      {"ok only", 1, 1, nullptr, nullptr, nullptr, false, {"OK", "", "", ""}, 1, 0, 1},
      {"unknown count is ok only", 7, 1, "", "No", "Maybe", false, {"OK", "", "", ""}, 1, 0, 1},
      {"ok cancel", 2, 1, "Print", nullptr, nullptr, false, {"Print", "Cancel", "", ""}, 1, 2, 2},
      {"cancel is default", 2, 2, nullptr, "Stop", nullptr, false, {"OK", "Stop", "", ""}, 2, 0, 1},
      {"three buttons", 3, 1, nullptr, "", nullptr, true, {"OK", "Cancel", "Don't Save", "?"}, 1, 2, 3},
      {"own other text", 3, 1, nullptr, nullptr, "Later", false, {"OK", "Cancel", "Later", ""}, 1, 2, 3},
      {"help pressed", 1, 1, nullptr, nullptr, nullptr, true, {"OK", "", "", "?"}, 1, 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CFStringRef ok = c.ok ? dialogstest::Str(c.ok) : nullptr;
    CFStringRef cancel = c.cancel ? dialogstest::Str(c.cancel) : nullptr;
    CFStringRef other = c.other ? dialogstest::Str(c.other) : nullptr;
    ScriptedUser user;
    user.AnswerAlert([&](Alert a) {
      EXPECT_EQ(a.Type(), kAlertCautionAlert);
      EXPECT_EQ(a.Message(), "Paper is out of range 100%d %@");
      EXPECT_EQ(a.Explanation(), "Choose another.");
      for (DialogItemIndex i = 1; i <= 4; ++i) EXPECT_EQ(a.ButtonText(i), c.texts[i - 1]) << i;
      EXPECT_EQ(GetDialogDefaultItem(a.ref()), c.defaultItem);
      EXPECT_EQ(GetDialogCancelItem(a.ref()), c.cancelItem);
      EXPECT_EQ(context_->alertWindow, GetDialogWindow(a.ref()));
      a.Press(c.press);
    });
    // Texts with conversions are shown as they are.
    SInt16 item = MyShowAlertArgument(kAlertCautionAlert, CFSTR("Paper is out of range 100%d %@"),
                                      CFSTR("Choose another."), c.buttons, c.defaultButton, ok,
                                      cancel, other, c.help, session_);
    EXPECT_EQ(item, c.press);
    EXPECT_EQ(context_->alertWindow, nullptr);
    EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);
    for (CFStringRef s : {ok, cancel, other})
      if (s) CFRelease(s);
  }
}

// Keys: the standard filter takes Return/Enter as the default item and
// Escape/Command-period as the cancel item; the activation variant always
// takes Return/Enter as item 1 and Escape/Command-period as item 2. A key
// that hits nothing leaves the alert open for the next answer (item 3).
// Either way an alert ended with item 1 or 2 by its filter is forgotten by
// every context.
TEST_F(Alerts, KeysByFilter) {
  struct Case {
    const char *name;
    bool forActivation;
    SInt16 defaultButton;
    UInt8 key;
    UInt32 modifiers;
    SInt16 expected;  // 3 when the key hits nothing
  } cases[] = {
      {"return, default cancel", false, 2, kReturnCharCode, 0, 2},
      {"return, default cancel, act", true, 2, kReturnCharCode, 0, 1},
      {"enter, act", true, 1, kEnterCharCode, 0, 1},
      {"command-period, default cancel", false, 2, '.', cmdKey, 3},
      {"command-period, default cancel, act", true, 2, '.', cmdKey, 2},
      {"escape", false, 1, kEscapeCharCode, 0, 2},
      {"escape, act", true, 1, kEscapeCharCode, 0, 2},
      {"plain letter, act", true, 1, 'x', 0, 3},
  };
  PDECoreContext *other = AddContext(nullptr);
  ASSERT_NE(other, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WindowRef stale = printDialog_;  // stands for another panel's remembered alert
    other->alertWindow = stale;
    ScriptedUser user;
    user.AnswerAlert([&](Alert a) { a.Key(c.key, c.modifiers); });
    if (c.expected == 3) user.AnswerAlert(3);
    auto show = c.forActivation ? MyShowAlertForActEvtArgument : MyShowAlertArgument;
    SInt16 item = show(kAlertStopAlert, CFSTR("Stop"), nullptr, 3, c.defaultButton, nullptr,
                       nullptr, nullptr, false, session_);
    EXPECT_EQ(item, c.expected);
    EXPECT_EQ(context_->alertWindow, nullptr);
    EXPECT_EQ(other->alertWindow, c.expected == 3 ? stale : nullptr);
  }
  other->alertWindow = nullptr;
}

// When the alert is activated after another panel rewrote the queue's user
// list, the activation variant ends it as cancelled; the plain alert, or an
// unchanged list, lets it wait for the person.
TEST_F(Alerts, ActivationAfterTheUserListChanged) {
  struct Case {
    const char *name;
    bool forActivation;
    bool listRewritten;
    SInt16 expected;
  } cases[] = {
      {"rewritten, act", true, true, 2},
      {"unchanged, act", true, false, 1},
      {"rewritten, plain", false, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteUserList("<key>LastUpdated.Fixture</key><integer>1000</integer>");
    PDECoreSyncUserPListTimeStamp(session_);
    ScriptedUser user;
    user.AnswerAlert([&](Alert a) {
      if (c.listRewritten) WriteUserList("<key>LastUpdated.Fixture</key><integer>2000</integer>");
      a.Activate();
    });
    if (c.expected != 2) user.AnswerAlert(1);
    auto show = c.forActivation ? MyShowAlertForActEvtArgument : MyShowAlertArgument;
    SInt16 item = show(kAlertNoteAlert, CFSTR("Changed"), nullptr, 2, 1, nullptr, nullptr, nullptr,
                       false, session_);
    EXPECT_EQ(item, c.expected);
    EXPECT_EQ(context_->alertWindow, nullptr);
  }
}

// An alert for a session without a context still runs; nothing is remembered.
TEST_F(Alerts, SessionWithoutContext) {
  ScriptedUser user;
  user.AnswerAlert(1);
  EXPECT_EQ(MyShowAlertArgument(kAlertPlainAlert, CFSTR("Hello"), nullptr, 1, 1, nullptr, nullptr,
                                nullptr, false, nullptr),
            1);
  EXPECT_EQ(user.AlertsSeen(), std::vector<std::string>{"Hello"});
}

}  // namespace
