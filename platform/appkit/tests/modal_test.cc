// App-modal runs as a person meets them: nested runs, alerts, the wait
// window, tasks posted from other threads, the time-out and strict mode.
#include <gtest/gtest.h>

#include <thread>

#include "appkit.h"
#include "appkit_user.h"
#include "carbon.h"
#include "strict.h"

using namespace appkit;
using appkit_user::AlertActor;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// A dialog with OK (tag 1, Return) and Cancel (tag 2, Escape) that stop its run.
struct Dialog {
  std::unique_ptr<Window> window;
  // The one name goes to the window's constructor and its nib name, and the tests use it in
  // AnswerWindow to address this dialog.
  explicit Dialog(const std::string &name) : window(std::make_unique<Window>(NSMakeRect(0, 0, 300, 120), name)) {
    window->SetNibName(name);
    auto ok = std::make_unique<Button>(NSMakeRect(200, 80, 80, 24));
    ok->SetTag(1), ok->SetTitle("OK"), ok->SetKeyEquivalent("\r");
    // The action captures nothing and stops the run through the shared application, so in nested
    // runs it ends the innermost one and not a particular dialog's.
    ok->SetAction([](Control *) { Application::Shared().StopModalWithCode(kModalResponseOK); });
    window->ContentView()->AddSubview(std::move(ok));
    auto cancel = std::make_unique<Button>(NSMakeRect(100, 80, 80, 24));
    cancel->SetTag(2), cancel->SetTitle("Cancel"), cancel->SetKeyEquivalent("\x1b");
    cancel->SetAction([](Control *) { Application::Shared().StopModalWithCode(kModalResponseCancel); });
    window->ContentView()->AddSubview(std::move(cancel));
  }
  // The window is only lent to the run; the dialog goes on owning it and can run it again.
  ModalResponse Run() { return Application::Shared().RunModalForWindow(window.get()); }
};

TEST(ModalRun, AnswersEndRunsWithTheirCodes) {
  Dialog d("Secure");
  struct Case {
    const char *name;
    std::function<void(WindowActor)> act;
    ModalResponse expected;
  } cases[] = {
      {"OK button", [](WindowActor w) { w.Press(1); }, kModalResponseOK},
      {"Cancel button", [](WindowActor w) { w.Press(2); }, kModalResponseCancel},
      {"Return key", [](WindowActor w) { w.Key("\r"); }, kModalResponseOK},
      {"Escape key", [](WindowActor w) { w.Key("\x1b"); }, kModalResponseCancel},
      {"close box", [](WindowActor w) { w.Close(); }, kModalResponseAbort},
  };
  // The same dialog is run five times, so each pass also shows that the run before left it usable.
  // A new user per case keeps an unused answer from reaching the next one.
  for (const Case &c : cases) {
    ScriptedUser user;
    user.AnswerWindow("Secure", c.act);
    EXPECT_EQ(d.Run(), c.expected) << c.name;
    EXPECT_FALSE(d.window->IsVisible()) << c.name;
    // Back to zero after each run, whichever way it ended.
    EXPECT_EQ(Application::Shared().ModalDepth(), 0u);
  }
}

TEST(ModalRun, RunsNestAndADialogThatRefusesTakesTheNextAnswer) {
  Dialog outer("Outer"), inner("Inner");
  // A start value that is not the expected code, so the check at the end also proves that the
  // inner run took place.
  int innerResult = -5;
  ScriptedUser user;
  // The outer dialog's OK first opens the inner one and does not close.
  outer.window->ViewWithTag(1)->SetTag(3);
  // This replaces the action that stopped the run. The inner run happens inside the handler, and
  // when it returns the outer run is still going and needs another answer.
  static_cast<Button *>(outer.window->ViewWithTag(3))->SetAction([&](Control *) {
    innerResult = static_cast<int>(inner.Run());
  });
  user.AnswerWindow("Outer", [](WindowActor w) {
    EXPECT_EQ(Application::Shared().ModalDepth(), 1u);
    w.Press(3);
  });
  // While this answer is given both runs are open: the depth is 2 and the modal window is the
  // inner one.
  user.AnswerWindow("Inner", [](WindowActor w) {
    EXPECT_EQ(Application::Shared().ModalDepth(), 2u);
    EXPECT_EQ(Application::Shared().ModalWindow(), w.window());
    w.Press(1);
  });
  // The second answer for the outer window, used once the inner run is over, because pressing tag
  // 3 did not close it.
  user.AnswerWindow("Outer", [](WindowActor w) { w.Press(2); });
  EXPECT_EQ(outer.Run(), kModalResponseCancel);
  EXPECT_EQ(innerResult, kModalResponseOK);
  // The outer window was answered twice but is listed once.
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"Outer", "Inner"}));
}

TEST(ModalRun, NothingAnsweringFailsAfterTheTimeOut) {
  Dialog d("Lonely");
  std::vector<std::string> failures;
  // Collects the message in place of the handler in force, so that the expected failure can be
  // examined here.
  Application::Shared().SetFailureHandler([&](const std::string &m) { failures.push_back(m); });
  // The old time-out is put back after the run, so that later tests don't inherit the very short
  // one.
  double old = TessaroGetModalTimeout();
  TessaroSetModalTimeout(0.05);
  EXPECT_EQ(d.Run(), kModalResponseAbort);
  TessaroSetModalTimeout(old);
  Application::Shared().SetFailureHandler(nullptr);
  // Has to be an ASSERT, since the next line reads the first element.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Lonely"), std::string::npos) << failures[0];
}

TEST(ModalRun, TasksPostedFromAnotherThreadRunInOrderOnTheMainThread) {
  Dialog d("Waiting");
  std::vector<int> order;
  std::thread::id mainId = std::this_thread::get_id();
  bool onMain = true;
  // The worker only posts. The tasks themselves run inside d.Run(), so order and onMain are
  // touched by one thread and need no lock.
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      Application::Shared().PostTask([&, i] {
        order.push_back(i);
        onMain = onMain && std::this_thread::get_id() == mainId;
      });
    // Posted last: tasks run in the order they were posted, so the three numbers are recorded
    // before this one ends the run.
    Application::Shared().PostTask([] { Application::Shared().StopModalWithCode(7); });
  });
  ScriptedUser user;
  // The code given to StopModalWithCode comes back unchanged, even one that is no named response.
  EXPECT_EQ(d.Run(), 7);
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onMain);
}

TEST(ModalRun, AWindowDestroyedDuringItsRunEndsIt) {
  auto d = std::make_unique<Dialog>("Gone");
  ScriptedUser user;
  // Taken beforehand because the answer below empties d->window while the run is still using the
  // window. The Dialog itself lives on until the test ends.
  Window *raw = d->window.get();
  user.AnswerWindow("Gone", [&](WindowActor) { d->window.reset(); });
  EXPECT_EQ(Application::Shared().RunModalForWindow(raw), kModalResponseAbort);
}

TEST(Alert, ButtonsAnswerByIndexAndKeys) {
  struct Case {
    std::function<void(AlertActor)> act;
    ModalResponse expected;
  } cases[] = {
      {[](AlertActor a) { a.Press("OK"); }, kAlertFirstButtonReturn},
      {[](AlertActor a) { a.Press("Cancel"); }, kAlertFirstButtonReturn + 1},
      {[](AlertActor a) { a.PressIndex(2); }, kAlertFirstButtonReturn + 2},
  };
  // Answers count from the first button in the order of adding: OK gives the first code, Cancel
  // that code plus 1, and Other, pressed by its index 2, plus 2.
  for (const Case &c : cases) {
    Alert alert;
    alert.SetMessageText("The password is too short.");
    alert.SetInformativeText("Enter 4 to 8 characters.");
    alert.AddButtonWithTitle("OK");
    alert.AddButtonWithTitle("Cancel");
    alert.AddButtonWithTitle("Other");
    ScriptedUser user;
    user.AnswerAlert(c.act);
    EXPECT_EQ(alert.RunModal(), c.expected);
    ASSERT_EQ(user.AlertsSeen().size(), 1u);
    // The user sees both texts as one string, joined by a line break.
    EXPECT_EQ(user.AlertsSeen()[0], "The password is too short.\nEnter 4 to 8 characters.");
  }
  // Keys: Return is the first button, Escape the one titled Cancel.
  for (auto [key, expected] : {std::pair<std::string, ModalResponse>{"\r", kAlertFirstButtonReturn},
                               {"\x1b", kAlertFirstButtonReturn + 1}}) {
    Alert alert;
    alert.AddButtonWithTitle("OK");
    alert.AddButtonWithTitle("Cancel");
    ScriptedUser user;
    // The init capture makes a real variable of key, as a structured binding cannot be captured
    // directly before C++20. The alert's own window is reached as the current modal window.
    user.AnswerAlert([key = key](AlertActor) { Application::Shared().ModalWindow()->PerformKeyEquivalent(key); });
    EXPECT_EQ(alert.RunModal(), expected);
  }
  Alert plain;
  ScriptedUser user;
  user.AnswerAlert("OK");
  EXPECT_EQ(plain.RunModal(), kAlertFirstButtonReturn) << "an alert without buttons gets OK";
}

TEST(WaitWindow, ShowsOverItsParentAndHearsCancel) {
  Window parent(NSMakeRect(100, 100, 600, 400));
  WaitWindow wait;
  wait.Start(&parent, "Connecting to the printer...");
  EXPECT_TRUE(wait.IsShown());
  NSRect f = wait.GetWindow()->Frame();
  // Centred across the parent: a wait window 300 wide would start at 100 + (600 - 300) / 2 = 250.
  EXPECT_DOUBLE_EQ(f.origin.x, 100 + (600 - f.size.width) / 2);
  // This actor is used again after the second Start, so the test relies on the WaitWindow keeping
  // the same window between runs.
  WindowActor w(wait.GetWindow());
  EXPECT_EQ(w.Text(WaitWindow::kMessageTag), "Connecting to the printer...");
  w.Press(WaitWindow::kCancelTag);
  EXPECT_TRUE(wait.Cancelled());
  wait.End();
  EXPECT_FALSE(wait.IsShown());
  // No parent this time, and the last argument leaves out the Cancel button.
  wait.Start(nullptr, "Reading", false);
  EXPECT_FALSE(wait.Cancelled()) << "a new start forgets the old Cancel";
  EXPECT_FALSE(w.Visible(WaitWindow::kCancelTag));
  wait.End();
}

// Kept at namespace scope because Catch is a plain function and can capture nothing.
std::vector<std::string> gViolations;
void Catch(const char *call, const char *) { gViolations.push_back(call); }

TEST(Strict, ACallOffTheMainThreadFails) {
  Window w;  // the main thread is fixed by now
  gViolations.clear();
  TSStrictModeSet(true);
  TSStrictHandler old = TSStrictSetHandler(Catch);
  // Joined at once, so the violation has been recorded before the vector is read and before the
  // old handler returns.
  std::thread([&] { w.MakeKeyAndOrderFront(); }).join();
  TSStrictSetHandler(old);
  EXPECT_EQ(gViolations, (std::vector<std::string>{"makeKeyAndOrderFront:"}));
}

}  // namespace
