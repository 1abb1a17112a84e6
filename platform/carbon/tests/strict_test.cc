// Strict mode of the toolbox: calls off the main thread, a person's actions on
// windows that are not shown, and a window disposed of inside its own loop.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "carbon.h"
#include "scripted_user.h"
#include "support/strict_violations.h"
#include "test_env.h"

namespace {

using tessaro::testsupport::StrictViolationLog;

// Provokes calls that strict mode objects to and reads the outcome from a log of reports or from
// the returned status. The tests share a hidden window with one unticked checkbox, made in SetUp,
// so a test that wants a person to act on it calls ShowWindow first. TearDown disposes of whatever
// window still points to, so a test whose window is already gone has to clear the pointer or put a
// new window there.
struct StrictFixture : ::testing::Test {
  void SetUp() override {
    Rect r{100, 100, 300, 400}, b{10, 10, 30, 90};
    ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &r, &window), noErr);
    ASSERT_EQ(CreateCheckBoxControl(window, &b, CFSTR("Box"), 0, true, &box), noErr);
    ControlID id{'TsTs', 1};
    SetControlID(box, &id);
  }
  void TearDown() override {
    if (window) DisposeWindow(window);
  }
  WindowRef window = nullptr;
  ControlRef box = nullptr;
};

TEST_F(StrictFixture, ToolboxCallsFromAWorkerAreReportedByName) {
  StrictViolationLog reports;
  // With the log in place the worker's CreateNewWindow can still succeed; its window is kept here
  // and disposed of on the main thread.
  WindowRef made = nullptr;
  struct Case {
    const char *call;
    std::function<void()> act;
  } cases[] = {
      {"GetControl32BitValue", [&] { GetControl32BitValue(box); }},
      {"SetControlTitleWithCFString", [&] { SetControlTitleWithCFString(box, CFSTR("x")); }},
      {"ShowWindow", [&] { ShowWindow(window); }},
      {"CreateNewWindow", [&] {
         Rect r{0, 0, 10, 10};
         CreateNewWindow(kDocumentWindowClass, 0, &r, &made);
       }},
  };
  for (const Case &c : cases) {
    size_t before = reports.Seen().size();
    // Joining at once means the worker has finished before the log is read, and its reports cannot
    // mix with those of the next case.
    std::thread(c.act).join();
    std::vector<std::string> seen = reports.Seen();
    // The call itself is named first (in strict mode the run ends there).
    ASSERT_GT(seen.size(), before) << c.call;
    // The number of earlier reports is also the index of the first new one. One call may add
    // several reports, so only the first is compared.
    EXPECT_EQ(seen[before], std::string(c.call) + ": toolbox call off the main thread");
  }
  // The calls made for workers are not reported: events made and posted.
  size_t before = reports.Seen().size();
  std::thread([&] {
    EventRef e = nullptr;
    CreateEvent(nullptr, 'Cust', 'Done', 0, 0, &e);
    EventTargetRef target = GetWindowEventTarget(window);
    SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
    ReleaseEvent(e);
  }).join();
  EXPECT_EQ(reports.Seen().size(), before);
  // Nothing here runs the event loop, so the posted event is still queued; it is removed before
  // the window it is aimed at is disposed of.
  FlushEventQueue(GetMainEventQueue());
  if (made) DisposeWindow(made);
  // The same calls on the main thread are fine.
  GetControl32BitValue(box);
  EXPECT_EQ(reports.Seen().size(), before);
}

TEST_F(StrictFixture, APersonCantClickIntoAWindowThatIsNotShown) {
  EXPECT_EQ(TessaroClickControl(box), errControlHiddenOrDisabled);
  EXPECT_EQ(GetControl32BitValue(box), 0);
  EXPECT_EQ(TessaroPressKey(window, kReturnCharCode, 0), errControlHiddenOrDisabled);
  // Press reports the refusal as a test failure, so the macro catches that failure and checks its
  // text.
  EXPECT_NONFATAL_FAILURE(tessaro::carbon::Window(window).Press(1), "which is not shown");
  EXPECT_EQ(GetControl32BitValue(box), 0);
  ShowWindow(window);
  tessaro::carbon::Window(window).Press(1);
  EXPECT_EQ(GetControl32BitValue(box), 1);
  HideWindow(window);
  EXPECT_EQ(TessaroClickControl(box), errControlHiddenOrDisabled);
}

TEST_F(StrictFixture, DisposingOfAWindowInsideItsOwnLoopIsReported) {
  ShowWindow(window);
  struct Case {
    const char *name;
    bool quit_first;
    bool reported;
  } cases[] = {{"disposed while its loop runs", false, true},
               {"loop ended first, as the dialogs do", true, false}};
  for (const Case &c : cases) {
    StrictViolationLog reports;
    tessaro::carbon::ScriptedUser user;
    WindowRef w = window;
    bool quit = c.quit_first;
    user.AnswerWindow([w, quit](tessaro::carbon::Window) {
      if (quit) QuitAppModalLoopForWindow(w);
      DisposeWindow(w);
    });
    RunAppModalLoopForWindow(window);
    // The answer has disposed of the window, so the pointer is cleared before SetUp makes a new
    // one for the next case or for TearDown.
    window = nullptr;
    EXPECT_EQ(reports.Saw("DisposeWindow"), c.reported) << c.name;
    SetUp();
    ShowWindow(window);
  }
}

}  // namespace
