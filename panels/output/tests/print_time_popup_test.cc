// The print-time pop-up as a person meets it when printing: shown when the
// administrator's policy asks, the stored password asked anew, Cancel
// stopping the job, OK filling the ticket once for a job that prints, and
// nothing of it kept when a later dialog refuses the job (ruling 45). Also
// the window a model without authentication gets.
#include <gtest/gtest.h>

#include "job_dialogs_support.h"
#include "popup_dialog.h"
#include "secure_print_dialog.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

class PrintTimePopup : public OutputDialogs {
 protected:
  // The plug-in with the policies given, ready to print: the pane has
  // handed the pop-up and the secure-print dialog to the context.
  void StartPrinting(std::initializer_list<std::pair<const char *, CFTypeRef>> policies) {
    SetListValues(AdminListPath(machine), policies);
    Start();
    popup = Dialog<PopupDlg1M>("Popup");
    secure = Dialog<SecurePrintDlg2M>("SecurePrint");
    ASSERT_TRUE(popup && secure);
    plugin->Context()->oPopup = popup;
    plugin->Context()->oSecurePrint = secure;
    // What the pane forces under the policy, and a password kept from before.
    SetTicket("TSAuthentication", "True");
    SetTicket("UserType", "User");
    CFStringRef old = CFSTR("oldpass");
    MyTicketSetKeyValueArgument(Ticket(), kContainerTicket, CFSTR("UserKey"), old, true, S());
    std::string error;
    ASSERT_TRUE(plugin->RestoreValues(&error)) << error;
  }
  bool Print() { return plugin->ShouldPrint(); }

  PopupDlg1M *popup = nullptr;
  SecurePrintDlg2M *secure = nullptr;
};

TEST_F(PrintTimePopup, OKFillsTheTicketOnceForAJobThatPrints) {
  StartPrinting({{"PopupAuthentication", CFSTR("True")}});
  ScriptedUser user;
  user.AnswerWindow("Popup1M", [&](WindowActor w) {
    EXPECT_EQ(w.window()->Title(), "TESSARO veltra V380 PS") << "titled with the printer";
    EXPECT_EQ(w.Value(13001), 1);
    EXPECT_FALSE(w.Enabled(13001)) << "the box only shows the policy";
    EXPECT_EQ(w.Text(13007), "") << "the stored password is asked anew";
    EXPECT_FALSE(TicketHas("UserKey"));
    EXPECT_EQ(w.window()->FirstResponder(), w.Find(13007));
    w.Retype(13005, "tanaka");
    w.Type(13007, "s3cret");
    w.Press(9201);
  });
  EXPECT_TRUE(Print());
  EXPECT_EQ(user.WindowsSeen(), std::vector<std::string>{"Popup1M"});
  EXPECT_EQ(TicketSecret("UserName"), "tanaka");
  EXPECT_EQ(TicketSecret("UserKey"), "s3cret");
  EXPECT_NE(TicketText("UserKey"), "s3cret") << "enciphered in the ticket";
  EXPECT_EQ(plugin->Context()->popResult, 0) << "the save took the values once";
  EXPECT_TRUE(PDECoreIsPrintedArgument(S()));
  // A later save of the dialog finds nothing to write.
  SetTicket("UserKey", nullptr);
  popup->CMSaveValues(Ticket(), kContainerTicket);
  EXPECT_FALSE(TicketHas("UserKey"));
}

TEST_F(PrintTimePopup, ARefusalAnywhereLeavesNoneOfItsValues) {
  struct Case {
    const char *name;
    bool popupOK;
    std::vector<std::string> windows;
  } cases[] = {
      {"Cancel in the pop-up", false, {"Popup1M"}},
      {"OK in the pop-up, Cancel in secure print", true, {"Popup1M", "SecurePrint2M"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StartPrinting({{"PopupAuthentication", CFSTR("True")}, {"PopupSecurePrint", CFSTR("True")}});
    ScriptedUser user;
    user.AnswerWindow("Popup1M", [&](WindowActor w) {
      w.Retype(13005, "tanaka");
      w.Type(13007, "s3cret");
      w.Press(c.popupOK ? 9201 : 9202);
    });
    if (c.popupOK) user.AnswerWindow("SecurePrint2M", [](WindowActor w) { w.Press(16202); });
    EXPECT_FALSE(Print());
    EXPECT_EQ(user.WindowsSeen(), c.windows);
    EXPECT_FALSE(PDECoreIsPrintedArgument(S()));
    EXPECT_EQ(plugin->Context()->popResult, 0);
    EXPECT_FALSE(TicketHas("UserKey")) << "the refused job's password is nowhere";
    EXPECT_NE(TicketSecret("UserName"), "tanaka");
    // A later save (the print dialog stays open) writes none of it either.
    std::string error;
    ASSERT_TRUE(plugin->SaveValues(&error)) << error;
    EXPECT_NE(TicketSecret("UserKey"), "s3cret");
    EXPECT_NE(TicketSecret("UserName"), "tanaka");
    plugin->Stop();
  }
}

TEST_F(PrintTimePopup, OKChecksTheNamedUserAndCancelPutsTheTextsBack) {
  StartPrinting({{"PopupAuthentication", CFSTR("True")}, {"PopupAccountTrack", CFSTR("True")}});
  SetTicket("TSSection", "True");
  popup->oSectionNameEditText->SetStringValue("sales");
  ScriptedUser user;
  user.AnswerWindow("Popup1M", [&](WindowActor w) {
    w.Retype(13005, "tanaka");
    w.Press(9201);  // no password: refused
    EXPECT_TRUE(w.window()->IsVisible());
    EXPECT_EQ(w.window()->FirstResponder(), w.Find(13007));
    w.Type(13007, "pw");
    w.Press(9201);  // no account password: refused? the sample needs none
  });
  user.AnswerAlert("OK");
  EXPECT_TRUE(Print());
  EXPECT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0].find("pw"), std::string::npos);
  EXPECT_EQ(TicketSecret("SectionName"), "sales");
  plugin->Stop();

  // Cancel: the fields get back what they held when the dialog opened.
  StartPrinting({{"PopupAuthentication", CFSTR("True")}});
  popup->oUserNameEditText->SetStringValue("before");
  ScriptedUser again;
  again.AnswerWindow("Popup1M", [](WindowActor w) {
    w.Retype(13005, "during");
    w.Press(9202);
  });
  EXPECT_FALSE(Print());
  EXPECT_EQ(popup->oUserNameEditText->StringValue(), "before");
}

TEST_F(PrintTimePopup, ThePublicUserIsNotAskedForANameOrPassword) {
  StartPrinting({{"PopupAuthentication", CFSTR("True")}});
  ScriptedUser user;
  user.AnswerWindow("Popup1M", [](WindowActor w) {
    w.Choose(13003, 0);
    EXPECT_FALSE(w.Enabled(13005));
    EXPECT_FALSE(w.Enabled(13007));
    w.Press(9201);
  });
  EXPECT_TRUE(Print());
  EXPECT_EQ(TicketText("UserType"), "Public");
}

// A model whose pane has no authentication box: its group goes, the window
// shrinks by the box and the group, and the account group stays put.
TEST_F(PrintTimePopup, AModelWithoutAuthenticationGetsAShorterWindow) {
  EditOutputSection(machine, [](CFMutableDictionaryRef output) {
    CFMutableDictionaryRef main = CFDictionaryCreateMutableCopy(
        nullptr, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(output, CFSTR("Main"))));
    CFDictionaryRef off = OneEntry(CFSTR("Enable"), kCFBooleanFalse);
    CFDictionarySetValue(main, CFSTR("TSAuthentication"), off);
    CFDictionarySetValue(output, CFSTR("Main"), main);
    CFRelease(off), CFRelease(main);
  });
  Start();
  auto *p = Dialog<PopupDlg1M>("Popup");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->oAuthenticationCheck->IsHidden());
  EXPECT_TRUE(p->oAuthenticationGroup->IsHidden());
  EXPECT_FALSE(p->oAccountTrackGroup->IsHidden());
  const double gone = 20 + 142;
  EXPECT_EQ(p->GetWindow()->Frame().size.height, 380 - gone);
  // In the window's top-down coordinates the account group takes the top.
  EXPECT_EQ(p->oAccountTrackCheck->Frame().origin.y, 180 - gone);
  EXPECT_EQ(p->oOKButton->Frame().origin.y, 344 - gone);
}

}  // namespace
