// The store-in-box, e-mail and job-name dialogs on the built bundle's nib:
// their summaries, the save switch that greys the don't-show switch, the job
// name typed only when the job is not named after the document, and entries
// the text rules refuse.
#include <gtest/gtest.h>

#include "appkit_user.h"
#include "job_dialogs_support.h"
#include "output_job_dialogs.h"

using namespace output_test;
using namespace appkit;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// Adds nothing to OutputDialogs and only gives these tests a suite name of their own. Each test
// calls Start, fetches its dialogs by kind and, where one is shown, scripts the user before
// calling willShow, which returns once the dialog has been answered. The results are then read
// from the ticket, the user list and the alerts seen.
class JobDialogs : public OutputDialogs {};

TEST_F(JobDialogs, SummariesShowNoSettingAndTheNamingOfTheJob) {
  Start();
  auto *mail = Dialog<SendEmailDlg1MP>("SendEmail");
  auto *job = Dialog<JobNameDlg1P>("JobName");
  ASSERT_TRUE(mail && job);
  EXPECT_EQ(SummaryOf(mail), (std::vector<std::string>{"E-Mail Address: No Setting"}));
  // Despite the member's name, this is the field whose text appears as the e-mail address.
  mail->oSecureKeyEditText->SetStringValue("ops@example.jp");
  EXPECT_EQ(SummaryOf(mail), (std::vector<std::string>{"E-Mail Address: ops@example.jp"}));

  // The field keeps "Quarterly" through all three checks and only the ticket's type changes. With
  // "auto" the typed name is ignored, and the lower-case spelling is accepted although the dialog
  // itself writes "Auto".
  job->oJobNameEditText->SetStringValue("Quarterly");
  SetTicket("JobNameType", nullptr);
  EXPECT_EQ(SummaryOf(job), (std::vector<std::string>{"Job Name: Quarterly"})) << "no type: the framework's line";
  SetTicket("JobNameType", "auto");
  EXPECT_EQ(SummaryOf(job), (std::vector<std::string>{"Job Name: Document Name"}));
  SetTicket("JobNameType", "Input");
  EXPECT_EQ(SummaryOf(job), (std::vector<std::string>{"Job Name: Quarterly"}));
}

TEST_F(JobDialogs, ANameOnlyWhenTheJobIsNotNamedAfterTheDocument) {
  Start();
  auto *job = Dialog<JobNameDlg1P>("JobName");
  ASSERT_NE(job, nullptr);
  ScriptedUser user;
  // The answer must be registered before willShow runs, since the dialog is open only during that
  // call.
  user.AnswerWindow("JobName1P", [](WindowActor w) {
    EXPECT_FALSE(w.Enabled(8003)) << "named after the document: the name is greyed";
    w.Press(8201);  // an empty name is not checked
  });
  EXPECT_EQ(job->willShow(nullptr, YES), kTSWillShowOK) << "no don't-show switch: always shown";
  EXPECT_EQ(TicketText("JobNameType"), "Auto");
  EXPECT_TRUE(user.AlertsSeen().empty());

  ScriptedUser typed;
  typed.AnswerWindow("JobName1P", [](WindowActor w) {
    // Choosing item 1 switches to a typed name and enables the field, so it has to come before
    // typing. Return then acts as OK.
    w.Choose(8002, 1);
    EXPECT_TRUE(w.Enabled(8003));
    w.Type(8003, "Quarterly");
    w.Key("\r");
  });
  EXPECT_EQ(job->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(TicketText("JobNameType"), "Input");
  EXPECT_EQ(TicketSecret("JobName"), "Quarterly");
}

TEST_F(JobDialogs, WithoutTheSaveSwitchTheBoxReachesTheTicketButNotTheUserList) {
  Start();
  auto *box = Dialog<StoreInBoxDlg1M>("StoreInBox");
  ASSERT_NE(box, nullptr);
  // The pass without saving comes first. In the other order BoxName would already be in the user
  // list, and its absence could not be checked.
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "saving" : "not saving");
    ScriptedUser user;
    user.AnswerWindow("Box1M", [&](WindowActor w) {
      w.SetChecked(7005, save);
      // Follows the save switch in both directions. While saving is off, the don't-show switch is
      // also cleared, so it cannot stay on unseen.
      EXPECT_EQ(w.Enabled(7006), save) << "the don't-show switch needs the save switch";
      if (!save) EXPECT_EQ(w.Value(7006), 0);
      // The two passes type different names, so the second cannot pass on what the first left in
      // the ticket. Retype is used because the field may already hold text.
      w.Retype(7002, save ? "Kept" : "Report");
      w.Retype(7004, "12");
      w.Press(7201);
    });
    ASSERT_EQ(box->willShow(nullptr, NO), kTSWillShowOK);
    EXPECT_EQ(TicketSecret("BoxName"), save ? "Kept" : "Report");
    EXPECT_EQ(TicketSecret("BoxNumber"), "12");
    EXPECT_FALSE(TicketHas("BoxSaveConfig")) << "the switches never stay in the ticket";
    CFDictionaryRef user_list = ReadList(UserListPath(machine));
    ASSERT_NE(user_list, nullptr);
    // The user's choice about saving is recorded even when it is no, while the name is stored only
    // when it is yes. Comparing pointers works because Core Foundation has just one true and one
    // false object.
    EXPECT_EQ(CFDictionaryGetValue(user_list, CFSTR("BoxSaveConfig")), save ? kCFBooleanTrue : kCFBooleanFalse);
    EXPECT_EQ(CFDictionaryContainsKey(user_list, CFSTR("BoxName")), save);
    CFRelease(user_list);
  }
}

TEST_F(JobDialogs, EntriesTheRulesRefuseKeepTheDialogOpenAndTheTicketUnchanged) {
  Start();
  struct Case {
    const char *name, *window;
    int field;
    std::string text;
    int otherField;  // a field that must hold a valid entry, or 0
    // The over-long texts for names and addresses are one character past their limits: 33 against
    // 32, 60 plus the 5 of "@b.jp" making 65 against 64, and 64 against 63.
    const char *other;
  } cases[] = {
      {"an empty file name", "Box1M", 7002, "", 7004, "12"},
      {"a file name over 32 characters", "Box1M", 7002, std::string(33, 'a'), 7004, "12"},
      {"a box number with letters", "Box1M", 7004, "1a", 7002, "Report"},
      {"a box number over 3 digits", "Box1M", 7004, "1234", 7002, "Report"},
      {"an address with a space", "Email1MP", 6002, "ops @example.jp", 0, nullptr},
      {"an address with a comma", "Email1MP", 6002, "a@b.jp,c@d.jp", 0, nullptr},
      {"an address over 64 characters", "Email1MP", 6002, std::string(60, 'a') + "@b.jp", 0, nullptr},
      {"a job name over 63 characters", "JobName1P", 8003, std::string(64, 'j'), 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, not a second reference, because the ticket is changed in place. CFEqual later
    // compares the contents entry by entry.
    CFDictionaryRef before = CFDictionaryCreateCopy(nullptr, Ticket());
    const std::string kind = std::string(c.window) == "Box1M" ? "StoreInBox"
                             : std::string(c.window) == "Email1MP" ? "SendEmail" : "JobName";
    // Fetched through the common base type, as the rows use three different dialogs and only
    // willShow is needed.
    auto *dialog = Dialog<TSSubWindow>(kind.c_str());
    ASSERT_NE(dialog, nullptr);
    ScriptedUser user;
    user.AnswerWindow(c.window, [&](WindowActor w) {
      if (kind == "JobName") w.Choose(8002, 1);
      // The second field gets a valid entry so that only the field under test can be refused. That
      // keeps the count of alerts at exactly one and makes the expected label certain.
      if (c.otherField) w.Retype(c.otherField, c.other);
      w.Retype(c.field, c.text);
      w.Key("\r");
      EXPECT_TRUE(w.window()->IsVisible()) << "the dialog stays open";
      EXPECT_EQ(w.window()->FirstResponder(), w.Find(c.field)) << "with the cursor in the refused field";
      // Escape cancels the dialog that the refusal left open. Without it the script would end with
      // the window still waiting, and willShow could not return its cancelled result.
      w.Key("\x1b");
    });
    user.AnswerAlert("OK");
    EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
    ASSERT_EQ(user.AlertsSeen().size(), 1u);
    const std::string label = c.field == 7002 ? "File Name" : c.field == 7004 ? "Box Number"
                              : c.field == 6002 ? "E-Mail Address" : "Job Name";
    // Calling rfind with position 0 can match only at the very start, so this is a test for a
    // prefix such as "File Name:".
    EXPECT_EQ(user.AlertsSeen()[0].rfind(label + ":", 0), 0u) << "the alert names the field: " << user.AlertsSeen()[0];
    EXPECT_TRUE(CFEqual(before, Ticket())) << "nothing of the refused entry is kept";
    CFRelease(before);
  }
}

}  // namespace
