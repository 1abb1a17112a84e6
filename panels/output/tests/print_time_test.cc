// The print-time sequence with stand-in dialogs: which dialogs appear in
// which order for the administrator's policies, what a refusal at each step
// leaves behind, and the titles the dialogs show.
#include <gtest/gtest.h>

#include "appkit_user.h"
#include "core/pde_core.h"
#include "output_plugin.h"
#include "output_test_support.h"
#include "store/store.h"
#include "test_dialogs.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

struct Case {
  const char *name;
  const char *nameServerEnable;  // administrator list, NULL: absent
  const char *popupAuthentication;
  bool hasNameServer, hasPopup;
  int secure;  // 0 none, 1 without isDialogPopupable, 2 popupable NO, 3 popupable YES
  std::vector<std::pair<std::string, int>> answers;  // window, button (201 OK, 202 Cancel)
  BOOL result;
};

TEST(PrintTime, DialogsAppearInOrderAndARefusalStopsTheJob) {
  const Case cases[] = {
      {"no policy, no dialog", nullptr, nullptr, false, false, 0, {}, YES},
      {"name server in any case hides the pop-up", "nameserver", "True", true, true, 0, {{"NameServer", 201}}, YES},
      {"name server on without its dialog: secure print still may pop up", "True", "True", false, true, 3,
       {{"SecurePrint", 201}}, YES},
      {"pop-up then secure print", nullptr, "True", false, true, 3, {{"Popup", 201}, {"SecurePrint", 201}}, YES},
      {"Cancel in secure print after OK in the pop-up", nullptr, "True", false, true, 3,
       {{"Popup", 201}, {"SecurePrint", 202}}, NO},
      {"Cancel in the pop-up: nothing follows", nullptr, "True", false, true, 3, {{"Popup", 202}}, NO},
      {"Cancel in the name-server dialog", "DeviceName", nullptr, true, false, 3, {{"NameServer", 202}}, NO},
      {"name server switched off exactly", "False", nullptr, true, false, 0, {}, YES},
      {"neither policy: only secure print", nullptr, "False", true, true, 3, {{"SecurePrint", 201}}, YES},
      {"a secure dialog without isDialogPopupable never shows", nullptr, nullptr, false, false, 1, {}, YES},
      {"a secure dialog that answers NO does not show", nullptr, nullptr, false, false, 2, {}, YES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so lists and flags from one case cannot decide the next.
    PrivateMachine machine{MachineOptions()};
    Session s;
    PDECoreContext *core = PDECoreCreateSessionContext(CFSTR("Output"), s.session);
    ASSERT_NE(core, nullptr);
    CFMutableDictionaryRef admin = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    // A null policy leaves the key out of the list, which is a different case from storing
    // "False"; the table has rows for both.
    if (c.nameServerEnable) {
      CFStringRef v = Str(c.nameServerEnable);
      CFDictionarySetValue(admin, CFSTR("NameServerEnable"), v);
      CFRelease(v);
    }
    if (c.popupAuthentication) {
      CFStringRef v = Str(c.popupAuthentication);
      CFDictionarySetValue(admin, CFSTR("PopupAuthentication"), v);
      CFRelease(v);
    }
    WriteList(AdminListPath(machine), admin);
    CFRelease(admin);

    OutputPluginContext context{};
    context.TSSession = s.session;
    NameServerStandIn nameServer;
    StandInDlg popup("Popup");
    StandInDlg plainSecure("SecurePrint");
    PopupableStandIn secureNo("SecurePrint", false), secureYes("SecurePrint", true);
    // All five are brought up whatever the row needs; only the outlets set below decide which of
    // them the sequence can reach.
    for (StandInDlg *d : std::initializer_list<StandInDlg *>{&nameServer, &popup, &plainSecure, &secureNo, &secureYes}) {
      BringUp(*d, s.session, &context);
    }
    if (c.hasNameServer) context.oIntermediate = &nameServer;
    if (c.hasPopup) context.oPopup = &popup;
    // Indexed by Case::secure, so the order here must match the numbers in that field's comment: 0
    // leaves the outlet null, 3 gives &secureYes.
    StandInDlg *secures[] = {nullptr, &plainSecure, &secureNo, &secureYes};
    context.oSecurePrint = secures[c.secure];
    // A known starting title, so the check after the run can tell that a title changed for the
    // pop-up was put back.
    secureYes.GetWindow()->SetTitle("Secure Print");

    ScriptedUser user;
    std::vector<std::string> titles;
    for (auto &[window, button] : c.answers) {
      // The handler runs later, inside the sequence, so the button is copied into a plain int and
      // captured by value; a structured binding cannot be captured portably before C++20.
      int b = button;
      user.AnswerWindow(window, [&titles, b](WindowActor w) {
        // Read before the press, because the press ends the dialog and the title is expected to be
        // restored afterwards.
        titles.push_back(w.window()->Title());
        w.Press(b);
      });
    }
    EXPECT_EQ(OutputRunPrintTimeSequence(&context), c.result);
    std::vector<std::string> expected;
    for (auto &a : c.answers) expected.push_back(a.first);
    // Whole-vector equality catches extra, missing and reordered windows. For Cancel in the pop-up
    // the list is just {"Popup"}, so a secure-print dialog opening afterwards fails the row.
    EXPECT_EQ(user.WindowsSeen(), expected);
    EXPECT_EQ(PDECoreIsPrintedArgument(s.session), c.result == YES) << "a refusal clears the printed flag";
    // The row with OK in the pop-up and Cancel in secure print matters most here: an accepted
    // pop-up must not leave its flag at 1 when a later step refuses.
    if (c.result == NO) {
      EXPECT_EQ(context.popResult, 0) << "a refusal clears the pop-up's save flag";
    }
    if (c.hasPopup && c.result == YES && !expected.empty() && expected[0] == "Popup") {
      EXPECT_EQ(context.popResult, 1);
    }
    EXPECT_EQ(context.isSecurePopup, 0);
    EXPECT_EQ(secureYes.GetWindow()->Title(), "Secure Print") << "the title comes back";
    CFStringRef nick = CreateNickNameCFStringFromPPDArgument(s.session);
    // titles[i] belongs to expected[i], since each answer records one title in the order the
    // windows open. The pop-up is left out of the title check.
    for (size_t i = 0; i < titles.size(); ++i) {
      if (expected[i] != "Popup") {
        EXPECT_EQ(titles[i], tessaro::ToUTF8(nick)) << "the printer's name is the title";
      }
    }
    if (nick) CFRelease(nick);
    // Holds for both rows that open this dialog, one answered OK and one Cancel, so the "after"
    // call is expected on a refusal too.
    if (!expected.empty() && expected[0] == "NameServer") {
      EXPECT_EQ(nameServer.calls, "before after ");
    }
    PDECoreReleaseContext(core);
  }
}

TEST(PrintTime, ANameServerDialogSwitchedOffByItsDontShowBoxIsNoRefusal) {
  PrivateMachine machine{MachineOptions()};
  Session s;
  PDECoreContext *core = PDECoreCreateSessionContext(CFSTR("Output"), s.session);
  ASSERT_NE(core, nullptr);
  const void *k[] = {CFSTR("NameServerEnable")}, *v[] = {CFSTR("True")};
  CFDictionaryRef admin = CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  WriteList(AdminListPath(machine), admin);
  CFRelease(admin);
  OutputPluginContext context{};
  context.TSSession = s.session;
  NameServerStandIn nameServer;
  BringUp(nameServer, s.session, &context, nullptr, nullptr);
  nameServer.dontShow->SetState(kStateOn);
  context.oIntermediate = &nameServer;
  // No answer is scripted: the sequence has to return YES without opening a window, which the
  // empty WindowsSeen() confirms.
  ScriptedUser user;
  EXPECT_EQ(OutputRunPrintTimeSequence(&context), YES);
  EXPECT_TRUE(user.WindowsSeen().empty());
  PDECoreReleaseContext(core);
}

}  // namespace
