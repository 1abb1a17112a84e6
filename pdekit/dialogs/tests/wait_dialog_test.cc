// The wait message and the wait dialog: the worker's progress messages and
// 'Done' handled on the main thread in order, Cancel pressed while the
// worker runs and after it finished, the race on the status word, the Cancel
// button by the model's customization list, and the arguments handed over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/pde_core.h"
#include "dialogs/wait_dialog.h"
#include "dialogs_test_support.h"
#include "support/strict_violations.h"

namespace {

using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;
using Clock = std::chrono::steady_clock;

const char *kLocalizedWait = "Communicating with the printer. Please wait…";

// Waits (bounded) until done() holds; false on time-out.
template <typename F>
bool WaitUntil(F done, double seconds = 5.0) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class WaitDialogs : public dialogstest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    SetCancelEnabled(true);
  }
  void TearDown() override {
    // Events of a window that went away early are dropped here.
    RunCurrentEventLoop(kEventDurationNoWait);
    Machine::TearDown();
  }
  void SetCancelEnabled(bool on) {
    WriteCustomization(std::string("<key>Fixture</key><dict><key>Enable</key><true/></dict>"
                                   "<key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key>"
                                   "<dict><key>Enable</key>") +
                       (on ? "<true/>" : "<false/>") + "</dict></dict></dict>");
  }
  SInt32 Open(WaitDialogCallback callback, void *arg, bool wake = false, SInt32 userValue = 0) {
    void *args[1] = {arg};
    return WaitDialogOpenOnNewThreadArgument(printDialog_, session_, callback, args, 1, userValue,
                                             wake, false);
  }
};

// ---- Callbacks -------------------------------------------------------------------

struct Shared {
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> finished{false};
  SInt32 result = 0;
  std::vector<std::string> messages;
  std::vector<void *> args;
  SInt32 userValue = 0;
  PMPrintSession session = nullptr;
  bool onOtherThread = false;
  std::thread::id mainThread;
};

SInt32 ReturnResult(WaitDialog *d) {
  auto *s = static_cast<Shared *>(d->args[0]);
  s->args.assign(d->args, d->args + d->argc);
  s->userValue = d->userValue;
  s->session = d->session;
  s->onOtherThread = std::this_thread::get_id() != s->mainThread;
  s->finished = true;
  return s->result;
}

// Runs until the user cancels (bounded), then reports success.
SInt32 UntilCancelled(WaitDialog *d) {
  auto *s = static_cast<Shared *>(d->args[0]);
  s->sawCancel = WaitUntil([d] { return WaitDialogIsCancelled(d); });
  return 0;
}

// Posts each message and waits until the main thread has taken it.
SInt32 PostMessages(WaitDialog *d) {
  auto *s = static_cast<Shared *>(d->args[0]);
  for (const std::string &m : s->messages) {
    CFStringRef text = dialogstest::Str(m);
    WaitDialogUpdateMessageArgument(d, text);
    CFRelease(text);
    EXPECT_TRUE(WaitUntil([d] { return d->pendingMessage.load() == nullptr; }));
  }
  // Two more at once: the second replaces the first before it is shown.
  WaitDialogUpdateMessageArgument(d, CFSTR("replaced"));
  WaitDialogUpdateMessageArgument(d, CFSTR("last"));
  return 0;
}

// A spy on the wait window, installed as the window opens: it logs each
// worker event after the dialog's own handler has handled it.
struct Spy {
  std::vector<std::string> log;
  WindowRef window = nullptr;
  static OSStatus Handle(EventHandlerCallRef call, EventRef event, void *user) {
    auto *spy = static_cast<Spy *>(user);
    if (GetEventKind(event) == kWaitDialogEventDone) {
      OSStatus status = CallNextEventHandler(call, event);
      spy->log.push_back("Done");
      return status;
    }
    OSStatus status = CallNextEventHandler(call, event);
    Window w(spy->window, kPDECoreControlSignature);
    spy->log.push_back("MsUp " + w.Text(kPDECoreWaitTextID));
    return status;
  }
  void Install(WindowRef w) {
    window = w;
    static const EventTypeSpec kinds[] = {{kWaitDialogEventClass, kWaitDialogEventMessage},
                                          {kWaitDialogEventClass, kWaitDialogEventDone}};
    InstallWindowEventHandler(w, Handle, 2, kinds, this, nullptr);
  }
};

// ---- Tests ----------------------------------------------------------------------------

// Bad arguments are refused before any window exists.
TEST_F(WaitDialogs, BadArgumentsShowNothing) {
  Shared s;
  void *args[17] = {&s};
  struct Case {
    void **args;
    SInt32 argc;
  } cases[] = {{args, 0}, {args, 17}, {args, -1}, {nullptr, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argc);
    ScriptedUser user;
    EXPECT_EQ(WaitDialogOpenOnNewThreadArgument(printDialog_, session_, ReturnResult, c.args, c.argc,
                                                0, false, false),
              -1);
    EXPECT_TRUE(user.WindowsSeen().empty());
    EXPECT_FALSE(s.finished);
  }
}

// The callback runs on its own thread with the caller's arguments, value and
// session; the final status follows the worker body: the plain worker ignores
// the callback's result, the device worker fails on it. The window is gone
// and the worker joined when the opener returns.
TEST_F(WaitDialogs, ResultByWorkerBody) {
  struct Case {
    bool wake;
    SInt32 callbackResult;
    SInt32 expected;
  } cases[] = {{false, 0, kWaitDialogDone},
               {false, 5, kWaitDialogDone},
               {true, 0, kWaitDialogDone},
               {true, -30870, kWaitDialogFailed}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.wake) + " " + std::to_string(c.callbackResult));
    Shared s;
    s.result = c.callbackResult;
    s.mainThread = std::this_thread::get_id();
    int second = 0;
    void *args[3] = {&s, &second, nullptr};
    ScriptedUser user;
    EXPECT_EQ(WaitDialogOpenOnNewThreadArgument(printDialog_, session_, ReturnResult, args, 3, 77,
                                                c.wake, true),
              c.expected);
    EXPECT_TRUE(s.finished);
    EXPECT_TRUE(s.onOtherThread);
    EXPECT_EQ(s.args, (std::vector<void *>{&s, &second, nullptr}));
    EXPECT_EQ(s.userValue, 77);
    EXPECT_EQ(s.session, session_);
    EXPECT_EQ(user.WindowsSeen(), std::vector<std::string>{"Wait"});
    EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);
  }
}

// Messages from the worker reach the window's text in the order sent; a
// message replaced before it was shown is dropped, and 'Done' comes last.
TEST_F(WaitDialogs, ProgressMessagesThenDoneInOrder) {
  Shared s;
  s.messages = {"Waking the printer", "Reading trays", "Reading options"};
  Spy spy;
  ScriptedUser user;
  user.AnswerWindow("Wait", [&](Window w) {
    w.Signature(kPDECoreControlSignature);
    EXPECT_EQ(w.Text(kPDECoreWaitTextID), kLocalizedWait);
    spy.Install(w.ref());
  });
  EXPECT_EQ(Open(PostMessages, &s), kWaitDialogDone);
  ASSERT_GE(spy.log.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(spy.log.begin(), spy.log.begin() + 3),
            (std::vector<std::string>{"MsUp Waking the printer", "MsUp Reading trays",
                                      "MsUp Reading options"}));
  // The two quick messages: "replaced" may or may not have been shown
  // before "last" took its place, but "last" is what the window ends with.
  std::vector<std::string> tail(spy.log.begin() + 3, spy.log.end());
  EXPECT_EQ(tail.back(), "Done");
  tail.pop_back();
  ASSERT_FALSE(tail.empty());
  std::string shown = tail.back();
  EXPECT_EQ(shown, "MsUp last");
  for (const std::string &e : tail)
    EXPECT_TRUE(e == "MsUp replaced" || e == "MsUp last") << e;
}

// Cancel pressed while the callback runs makes the result "cancelled" even
// though the callback succeeds, with either worker body.
TEST_F(WaitDialogs, CancelWhileTheWorkerRuns) {
  for (bool wake : {false, true}) {
    SCOPED_TRACE(wake);
    Shared s;
    ScriptedUser user;
    user.AnswerWindow("Wait", [](Window w) {
      w.Signature(kPDECoreControlSignature).Press(kPDECoreWaitCancelID);
    });
    EXPECT_EQ(Open(UntilCancelled, &s, wake), kWaitDialogCancelled);
    EXPECT_TRUE(s.sawCancel);
  }
}

// Cancel pressed once the worker has set its final status (its 'Done' is
// queued) does not change the result; the worker that ended before the loop
// ran still has its 'Done' handled.
TEST_F(WaitDialogs, CancelAfterTheWorkerFinished) {
  Shared s;
  ScriptedUser user;
  user.AnswerWindow("Wait", [&](Window w) {
    EXPECT_TRUE(WaitUntil([] { return GetNumEventsInQueue(GetMainEventQueue()) > 0; }));
    w.Signature(kPDECoreControlSignature).Press(kPDECoreWaitCancelID);
  });
  EXPECT_EQ(Open(ReturnResult, &s), kWaitDialogDone);
  EXPECT_TRUE(s.finished);
}

// The Cancel button is there only when the model's customization list
// enables it for waits.
TEST_F(WaitDialogs, CancelButtonByCustomization) {
  struct Case {
    const char *name;
    const char *customization;
    bool visible;
  } cases[] = {
      {"enabled",
       "<key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key>"
       "<true/></dict></dict></dict>",
       true},
      {"disabled",
       "<key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key>"
       "<false/></dict></dict></dict>",
       false},
      {"as text",
       "<key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key>"
       "<string>true</string></dict></dict></dict>",
       false},
      {"missing", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteCustomization(c.customization);
    Shared s;
    bool visible = !c.visible;
    ScriptedUser user;
    user.AnswerWindow("Wait", [&](Window w) {
      visible = w.Signature(kPDECoreControlSignature).Visible(kPDECoreWaitCancelID);
    });
    EXPECT_EQ(Open(ReturnResult, &s), kWaitDialogDone);
    EXPECT_EQ(visible, c.visible);
  }
}

// The main thread's Cancel and the worker's final status race on the status
// word: the final status is never overwritten, and a Cancel recorded before
// the worker's close is never lost.
TEST_F(WaitDialogs, StatusWordRace) {
  const int kRounds = 5000;
  int cancelled = 0, done = 0, overwritten = 0, lost = 0;
  EventRef cancel = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &cancel), 0);
  HICommand command = {};
  command.commandID = kHICommandCancel;
  SetEventParameter(cancel, kEventParamDirectObject, typeHICommand, sizeof command, &command);
  // One worker for all rounds: each round it closes as soon as the main
  // thread has opened the round, while the main thread presses Cancel after
  // a varying delay.
  WaitDialog d{};
  std::atomic<int> round{-1}, closed{-1};
  auto spinUntil = [](auto done) {
    for (unsigned n = 1; !done(); ++n)
      if (n % 1024 == 0) std::this_thread::yield();
  };
  std::thread worker([&] {
    for (int r = 0; r < kRounds; ++r) {
      spinUntil([&] { return round.load() >= r; });
      WaitDialogCloseOnNewThreadArgument(&d, 0);
      closed.store(r);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    d.status = kWaitDialogRunning;
    round.store(i);
    volatile int sink = 0;
    for (int spin = 0; spin < i % 200; ++spin) sink = sink + 1;
    EXPECT_EQ(WaitDialogCommandEvent(nullptr, cancel, &d), 0);
    SInt32 seen = d.status.load();
    spinUntil([&] { return closed.load() >= i; });
    SInt32 final = d.status.load();
    if (final == kWaitDialogCancelled) ++cancelled;
    else if (final == kWaitDialogDone) ++done;
    else ++overwritten;
    // The main thread saw its Cancel recorded: the worker must have honoured it.
    if (seen == kWaitDialogCancelPressed && final != kWaitDialogCancelled) ++lost;
  }
  worker.join();
  EXPECT_EQ(overwritten, 0) << "final status overwritten";
  EXPECT_EQ(lost, 0) << "recorded Cancel lost";
  ReleaseEvent(cancel);
  EXPECT_EQ(cancelled + done, kRounds);
  // OK pressed after the final status changes nothing either.
  d.status = kWaitDialogRunning;
  WaitDialogCloseOnNewThreadArgument(&d, 1);
  EXPECT_EQ(d.status.load(), kWaitDialogFailed);
  EventRef ok = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &ok), 0);
  command.commandID = kHICommandOK;
  SetEventParameter(ok, kEventParamDirectObject, typeHICommand, sizeof command, &command);
  EXPECT_EQ(WaitDialogCommandEvent(nullptr, ok, &d), 0);
  EXPECT_EQ(d.status.load(), kWaitDialogFailed);
  ReleaseEvent(ok);
}

// The same race through the real window: Cancel pressed as the window opens
// while a quick worker ends. Every round ends with one of the two final
// states, the window gone and the worker joined.
TEST_F(WaitDialogs, CancelRaceThroughTheWindow) {
  const int kRounds = 40;
  for (int i = 0; i < kRounds; ++i) {
    Shared s;
    ScriptedUser user;
    user.AnswerWindow("Wait", [](Window w) {
      w.Signature(kPDECoreControlSignature).Press(kPDECoreWaitCancelID);
    });
    SInt32 result = Open(ReturnResult, &s);
    ASSERT_TRUE(result == kWaitDialogDone || result == kWaitDialogCancelled) << result;
    ASSERT_TRUE(s.finished);
    ASSERT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);
  }
}

// A wait window that goes away before the worker's 'Done' (closed from
// outside) stops the work as cancelled and still waits for the worker.
TEST_F(WaitDialogs, WindowGoneBeforeDone) {
  Shared s;
  ScriptedUser user;
  tessaro::testsupport::StrictViolationLog reports;  // disposing inside the loop is reported
  user.AnswerWindow("Wait", [](Window w) { DisposeWindow(w.ref()); });
  EXPECT_EQ(Open(UntilCancelled, &s), kWaitDialogCancelled);
  EXPECT_TRUE(reports.Saw("DisposeWindow"));
  EXPECT_TRUE(s.sawCancel);
}

// The plain wait message: the localized text, no Cancel button (the work on
// the main thread cannot be stopped), the watch cursor until it ends.
TEST_F(WaitDialogs, WaitMessage) {
  SetThemeCursor(kThemeArrowCursor);
  WindowRef window = WaitMessageStart(printDialog_);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  Window w(window, kPDECoreControlSignature);
  EXPECT_EQ(w.Text(kPDECoreWaitTextID), kLocalizedWait);
  EXPECT_FALSE(w.Visible(kPDECoreWaitCancelID));
  EXPECT_EQ(TessaroGetThemeCursor(), kThemeWatchCursor);
  EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 2);
  WaitMessageEnd(window);
  EXPECT_EQ(TessaroGetThemeCursor(), kThemeArrowCursor);
  EXPECT_EQ(TessaroGetWindowCount(), baseWindows_ + 1);
  SetThemeCursor(kThemeWatchCursor);
  WaitMessageEnd(nullptr);
  EXPECT_EQ(TessaroGetThemeCursor(), kThemeArrowCursor);
}

}  // namespace
