// App-modal loops and alerts driven by the scripted user: nesting, the
// worker-thread pattern of wait windows, alert filters, and the time-out
// that fails a test instead of hanging.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "carbon.h"
#include "scripted_user.h"
#include "test_env.h"

namespace {

using tessaro::carbon::Alert;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;

// Signature of the control IDs that MakeDialog gives out; the scripted answers need the same one
// to find controls by number.
const OSType kSig = TESSARO_FOURCC('T', 'S', 'F', 'n');
const EventClass kCust = TESSARO_FOURCC('C', 'u', 's', 't');
const EventKind kDone = TESSARO_FOURCC('D', 'o', 'n', 'e');

// A dialog window titled `title` with OK (1) and Cancel (2) buttons whose
// commands end its loop, and an edit field 3.
WindowRef MakeDialog(const char *title) {
  // Rect fields run top, left, bottom, right, so this window is 200 high and 300 wide.
  Rect r{0, 0, 200, 300};
  WindowRef w = nullptr;
  CreateNewWindow(kMovableModalWindowClass, 0, &r, &w);
  ShowWindow(w);
  CFStringRef t = CFStringCreateWithCString(nullptr, title, kCFStringEncodingUTF8);
  SetWindowTitleWithCFString(w, t);
  CFRelease(t);
  struct {
    SInt32 id;
    UInt32 command;
  } buttons[] = {{1, kHICommandOK}, {2, kHICommandCancel}};
  for (auto &b : buttons) {
    // The ID also places the button: OK spans 100 to 180 across and Cancel 200 to 280, both inside
    // the width of 300.
    Rect br{150, SInt16(b.id * 100), 170, SInt16(b.id * 100 + 80)};
    ControlRef c = nullptr;
    CreatePushButtonControl(w, &br, nullptr, &c);
    ControlID id{kSig, b.id};
    // The ID is how a script finds the button, the command is how EndOnCommand tells which one was
    // pressed. Both must be set for a scripted press to end the loop.
    SetControlID(c, &id);
    SetControlCommandID(c, b.command);
  }
  Rect fr{20, 20, 40, 200};
  ControlRef field = nullptr;
  CreateEditUnicodeTextControl(w, &fr, CFSTR(""), false, nullptr, &field);
  ControlID fid{kSig, 3};
  SetControlID(field, &fid);
  return w;
}

// Handed to EndOnCommand as its user pointer, so it must live as long as the window it is
// installed on. A command of 0 means neither OK nor Cancel arrived.
struct Outcome {
  UInt32 command = 0;
  int nested_runs = 0;
};

// Finds the window through the control that sent the command, so the same handler serves outer and
// inner dialogs. It therefore relies on commands that come from a control. Other commands are
// passed on as not handled.
OSStatus EndOnCommand(EventHandlerCallRef, EventRef event, void *user) {
  HICommandExtended cmd{};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd);
  auto *out = static_cast<Outcome *>(user);
  WindowRef w = GetControlOwner(cmd.source.control);
  if (cmd.commandID == kHICommandOK || cmd.commandID == kHICommandCancel) {
    out->command = cmd.commandID;
    QuitAppModalLoopForWindow(w);
    return noErr;
  }
  return eventNotHandledErr;
}

TEST(Modal, NestedLoopsTakeTheirAnswersInOrder) {
  ScriptedUser user;
  WindowRef outer = MakeDialog("Outer");
  Outcome outer_result, inner_result;
  EventTypeSpec cmd{kEventClassCommand, kEventCommandProcess};
  InstallWindowEventHandler(outer, EndOnCommand, 1, &cmd, &outer_result, nullptr);
  // The outer OK button opens an inner dialog first and refuses to close.
  static Outcome *inner_ptr;
  // The lambda below must convert to a plain function pointer and so cannot capture; the static
  // pointer carries the inner result to it.
  inner_ptr = &inner_result;
  auto open_inner = [](EventHandlerCallRef, EventRef, void *) -> OSStatus {
    WindowRef inner = MakeDialog("Inner");
    EventTypeSpec c{kEventClassCommand, kEventCommandProcess};
    InstallWindowEventHandler(inner, EndOnCommand, 1, &c, inner_ptr, nullptr);
    EXPECT_EQ(TessaroGetModalDepth(), 1u);
    // Blocks inside the outer button's handler until the inner dialog is answered, so the outer
    // loop is suspended on the stack meanwhile.
    RunAppModalLoopForWindow(inner);
    inner_ptr->nested_runs++;
    DisposeWindow(inner);
    // Reporting the hit as handled keeps the button's OK command from reaching EndOnCommand, which
    // would end the outer loop.
    return noErr;  // the outer dialog stays open
  };
  Window(outer, kSig).Find(1);
  EventTypeSpec hit{kEventClassControl, kEventControlHit};
  // Installed on the button itself, so it gets the hit before a command is made from it.
  InstallControlEventHandler(Window(outer, kSig).Find(1), open_inner, 1, &hit, nullptr, nullptr);

  // Three answers for two windows: the first press of OK opens Inner, the second answer closes
  // Inner, and the third cancels Outer once its loop has control again.
  user.AnswerWindow("Outer", [](Window w) {
        w.Signature(kSig).Type(3, "abc");
        w.Press(1);
      })
      .AnswerWindow("Inner", [](Window w) { w.Signature(kSig).Press(1); })
      .AnswerWindow("Outer", [](Window w) { w.Signature(kSig).Press(2); });
  EXPECT_EQ(RunAppModalLoopForWindow(outer), noErr);
  EXPECT_EQ(inner_result.command, kHICommandOK);
  EXPECT_EQ(inner_result.nested_runs, 1);
  EXPECT_EQ(outer_result.command, kHICommandCancel);
  EXPECT_EQ(Window(outer, kSig).Text(3), "abc");
  // Outer is answered twice but listed once, since it was opened once.
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"Outer", "Inner"}));
  DisposeWindow(outer);
}

// Windows and alerts opened one after another each count as seen, also when
// a new one takes the place in memory of the one before.
TEST(Modal, EveryWindowAndAlertOpenedIsSeen) {
  // One user spans all rounds, because the lists checked at the end must build up across windows
  // and alerts.
  ScriptedUser user;
  const char *titles[] = {"First", "Second", "First"};
  for (const char *title : titles) {
    WindowRef w = MakeDialog(title);
    EventTypeSpec cmd{kEventClassCommand, kEventCommandProcess};
    Outcome outcome;
    InstallWindowEventHandler(w, EndOnCommand, 1, &cmd, &outcome, nullptr);
    // The answer has to be queued before the loop starts, as the call below returns only when the
    // loop has ended.
    user.AnswerWindow(title, [](Window d) { d.Signature(kSig).Press(1); });
    EXPECT_EQ(RunAppModalLoopForWindow(w), noErr) << title;
    EXPECT_EQ(outcome.command, kHICommandOK) << title;
    // Frees the window before the next round, which gives the next one the chance to land at the
    // same address. The third round also repeats a title, so neither address nor title can serve
    // as proof of a window already seen.
    DisposeWindow(w);
  }
  for (const char *message : {"One", "Two"}) {
    user.AnswerAlert(kAlertStdAlertOKButton);
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    CFStringRef text = CFStringCreateWithCString(nullptr, message, kCFStringEncodingUTF8);
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertNoteAlert, text, nullptr, &p, &alert), noErr);
    CFRelease(text);
    DialogItemIndex hit = 0;
    EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
  }
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"First", "Second", "First"}));
  EXPECT_EQ(user.AlertsSeen(), (std::vector<std::string>{"One", "Two"}));
}

// The wait-window pattern: a worker posts progress and 'Done' to the window;
// the 'Done' handler ends the loop and disposes of the window.
struct Wait {
  // Cleared by the handler once the window is gone. The worker is given its own copy of the
  // reference and does not read this field.
  WindowRef window;
  std::atomic<int> messages{0};
};

OSStatus WaitHandler(EventHandlerCallRef, EventRef event, void *user) {
  auto *w = static_cast<Wait *>(user);
  // Everything but 'Done' counts as progress; the handler is registered for just these two kinds.
  if (GetEventKind(event) == kDone) {
    // The loop is told to quit while its window still exists; after the disposal the reference
    // could no longer name it.
    QuitAppModalLoopForWindow(w->window);
    DisposeWindow(w->window);
    w->window = nullptr;
  } else {
    w->messages++;
  }
  return noErr;
}

void Post(WindowRef window, EventKind kind) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kCust, kind, 0, 0, &e);
  EventTargetRef t = GetWindowEventTarget(window);
  // The event goes into the main queue, and this parameter steers it from there to the window.
  // That lets a worker thread reach a handler that runs in the main loop.
  SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof t, &t);
  PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
  // The queue holds its own reference, so this gives up only the creator's.
  ReleaseEvent(e);
}

TEST(Modal, AWorkersEventsEndTheLoopWithoutAnyAnswer) {
  // Covers both timings: events already waiting when the loop starts, and events that must wake a
  // loop that is running.
  for (bool finish_before_loop : {true, false}) {
    ScriptedUser user;
    Wait wait;
    wait.window = MakeDialog("Wait");
    EventTypeSpec specs[] = {{kCust, TESSARO_FOURCC('M', 's', 'U', 'p')}, {kCust, kDone}};
    InstallWindowEventHandler(wait.window, WaitHandler, 2, specs, &wait, nullptr);
    // Copied before the thread starts, because the handler sets the field to null while the worker
    // may still be using the window reference.
    WindowRef target = wait.window;
    std::thread worker([target, finish_before_loop] {
      // Gives the main thread time to enter its loop before the first event is posted.
      if (!finish_before_loop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      for (int i = 0; i < 3; ++i) Post(target, TESSARO_FOURCC('M', 's', 'U', 'p'));
      // Posted last at the same priority, so the three progress events are handled before the
      // window goes away.
      Post(target, kDone);
    });
    // Joining here guarantees that all four events are queued before the loop begins.
    if (finish_before_loop) worker.join();
    EXPECT_EQ(RunAppModalLoopForWindow(target), noErr);
    // A thread still joinable at the end of its scope would terminate the program.
    if (!finish_before_loop) worker.join();
    EXPECT_EQ(wait.window, nullptr);
    EXPECT_EQ(wait.messages, 3);
    EXPECT_EQ(TessaroGetModalDepth(), 0u);
  }
}

TEST(Modal, ALoopWithNothingToEndItFailsAfterTheTimeOut) {
  WindowRef w = MakeDialog("Forgotten");
  OSStatus result = noErr;
  // The macro passes only if the block reports exactly one non-fatal failure containing this text.
  // The user lives inside the block, so failures from its destructor are caught too.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.SetTimeout(0.2);
        result = RunAppModalLoopForWindow(w);
      },
      "\"Forgotten\" stayed open");
  EXPECT_EQ(result, eventLoopTimedOutErr);
  // The time-out ends the loop but leaves the window to its owner.
  DisposeWindow(w);
  // An answer that is never used fails too.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.AnswerAlert(kAlertStdAlertOKButton);
      },
      "never used");
}

// An alert filter in the style of the panels: Command-period hits Cancel,
// an activate event cancels, the standard filter handles the rest.
Boolean PanelFilter(DialogRef d, EventRecord *e, DialogItemIndex *item) {
  // The message field packs the key code along with the character, so the mask is needed before
  // comparing with the period.
  if (e->what == keyDown && (e->modifiers & cmdKey) && (e->message & charCodeMask) == '.') {
    *item = kAlertStdAlertCancelButton;
    // True means the event is dealt with and the item set above is the alert's result.
    return true;
  }
  if (e->what == activateEvt) {
    *item = kAlertStdAlertCancelButton;
    return true;
  }
  ModalFilterUPP std_filter = nullptr;
  GetStdFilterProc(&std_filter);
  // Return and Escape get their usual meaning here, which the "Return" case relies on.
  return std_filter(d, e, item);
}

TEST(Alerts, ScriptedAnswersGoThroughTheFilter) {
  // One row holds what the user does, the filter in use (null for none), and the item expected: 1
  // for OK, 2 for Cancel.
  struct Case {
    const char *name;
    std::function<void(Alert)> act;
    ModalFilterUPP filter;
    DialogItemIndex expected;
  } cases[] = {
      {"press OK", [](Alert a) { a.Press(kAlertStdAlertOKButton); }, PanelFilter, 1},
      {"press Cancel", [](Alert a) { a.Press(kAlertStdAlertCancelButton); }, nullptr, 2},
      {"Return", [](Alert a) { a.Key(kReturnCharCode); }, PanelFilter, 1},
      {"Escape", [](Alert a) { a.Key(kEscapeCharCode); }, nullptr, 2},
      {"Command-period, own filter", [](Alert a) { a.Key('.', cmdKey); }, PanelFilter, 2},
      {"activation, own filter", [](Alert a) { a.Activate(); }, PanelFilter, 2},
  };
  for (const Case &c : cases) {
    ScriptedUser user;
    std::string message;
    // Captures by reference are fine because the answer runs inside RunStandardAlert, within the
    // same round.
    user.AnswerAlert([&](Alert a) {
      message = a.Message();
      EXPECT_EQ(a.Type(), kAlertCautionAlert);
      EXPECT_EQ(a.ButtonText(1), "Print");
      EXPECT_EQ(a.ButtonText(2), "Cancel");
      c.act(a);
    });
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    p.defaultText = CFSTR("Print");
    p.cancelText = kAlertDefaultCancelText;
    // Names the item that Escape hits; the text alone only labels the button.
    p.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, CFSTR("Staple and punch conflict."), nullptr, &p, &alert),
              noErr);
    DialogItemIndex hit = 0;
    // Taken after creation, so it includes the alert's own window. Running the alert also disposes
    // of it, hence one fewer afterwards.
    size_t windows = TessaroGetWindowCount();
    EXPECT_EQ(RunStandardAlert(alert, c.filter, &hit), noErr) << c.name;
    EXPECT_EQ(hit, c.expected) << c.name;
    EXPECT_EQ(message, "Staple and punch conflict.");
    EXPECT_EQ(TessaroGetWindowCount(), windows - 1) << "the alert's window is gone";
  }
}

TEST(Alerts, CommandPeriodWithoutAFilterClaimingItHitsCancelOnlyWhenThereIsOne) {
  for (bool with_cancel : {false, true}) {
    ScriptedUser user;
    // One of the two rounds has to run into the time-out, so it is kept short.
    user.SetTimeout(0.3);
    user.AnswerAlert([](Alert a) { a.Key('.', cmdKey); });
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    if (with_cancel) {
      p.cancelText = kAlertDefaultCancelText;
      p.cancelButton = kAlertStdAlertCancelButton;
    }
    DialogRef alert = nullptr;
    CreateStandardAlert(kAlertNoteAlert, CFSTR("Note"), CFSTR("More"), &p, &alert);
    // Starts at a value that is no item, so the 0 expected after the time-out shows that the
    // failing call wrote it.
    DialogItemIndex hit = -1;
    if (with_cancel) {
      EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
      EXPECT_EQ(hit, kAlertStdAlertCancelButton);
    } else {
      // Nothing ends it: the key does nothing, and the time-out fails it.
      EXPECT_NONFATAL_FAILURE(RunStandardAlert(alert, nullptr, &hit), "stayed open");
      EXPECT_EQ(hit, 0);
    }
  }
}

}  // namespace
