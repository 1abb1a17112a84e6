// Carbon events: handler order, propagation, CallNextEventHandler and the
// standard handlers, disposal from inside a handler, events posted from
// other threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "carbon.h"
#include "test_env.h"

namespace {

// These tests send, click, type and post events and check which handlers run, in what order and on
// which thread. The fixture nests a button in a pane in a window, which gives events a path to
// climb. Most handlers share one function that appends its tag's name to a log, so a whole run can
// be compared as a list of strings. Tags and logs are locals of the test: handlers on the window
// go with it, but those on the application target must be removed by hand.
const EventClass kCust = TESSARO_FOURCC('C', 'u', 's', 't');

// Shared by the tags of one test, so that the order across different handlers and targets is kept.
struct Log {
  std::vector<std::string> calls;
};

// The script for one installed handler, passed as its user data. The handler reads it anew on each
// call, so a test can change the answer between two sends.
struct Tagged {
  Log *log;
  const char *name;
  // eventNotHandledErr lets the event go on to the next handler, noErr stops it.
  OSStatus answer;
  bool pass_on = false;  // CallNextEventHandler first
  WindowRef dispose = nullptr;
};

// Logs its name, then disposes of a window if told to, then passes the event on, and at last gives
// the scripted answer. The answer does not depend on what the rest of the chain returned.
OSStatus Record(EventHandlerCallRef call, EventRef event, void *user) {
  auto *t = static_cast<Tagged *>(user);
  t->log->calls.push_back(t->name);
  // The tag belongs to the test and not to the window, so it can still be read after this.
  if (t->dispose) DisposeWindow(t->dispose);
  if (t->pass_on) {
    OSStatus next = CallNextEventHandler(call, event);
    // Written after the inner handlers have run, so its place in the log shows the nesting;
    // "outer:next=0" means the rest of the chain returned noErr.
    t->log->calls.push_back(std::string(t->name) + ":next=" + std::to_string(next));
  }
  return t->answer;
}

struct EventFixture : ::testing::Test {
  void SetUp() override {
    Rect r{50, 50, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    ShowWindow(window);
    Rect pr{0, 0, 200, 300}, br{10, 10, 30, 90};
    CreateUserPaneControl(window, &pr, 0, &pane);
    CreatePushButtonControl(window, &br, CFSTR("Go"), &button);
    // Without the embedding the pane would not be on the button's path to the window.
    EmbedControl(button, pane);
  }
  void TearDown() override {
    // Some tests dispose of the window themselves, and disposing of it again would be an error.
    if (IsValidWindowPtr(window)) DisposeWindow(window);
  }
  // The caller owns the event and has to release it.
  EventRef MakeEvent(EventClass cls, EventKind kind) {
    EventRef e = nullptr;
    CreateEvent(nullptr, cls, kind, 0, 0, &e);
    return e;
  }
  WindowRef window = nullptr;
  ControlRef pane = nullptr, button = nullptr;
};

TEST_F(EventFixture, HandlersRunNewestFirstAndEventsClimbToTheWindow) {
  Log log;
  EventTypeSpec eventType{kCust, 1};
  // The tags sit inside this array and the handlers keep pointers to them, so it has to stay in
  // place for the whole test.
  struct Row {
    EventTargetRef target;
    Tagged tag;
  } rows[] = {
      {GetControlEventTarget(button), {&log, "button-old", eventNotHandledErr}},
      {GetControlEventTarget(button), {&log, "button-new", eventNotHandledErr}},
      {GetControlEventTarget(pane), {&log, "pane", eventNotHandledErr}},
      {GetWindowEventTarget(window), {&log, "window", eventNotHandledErr}},
      {GetApplicationEventTarget(), {&log, "app", eventNotHandledErr}},
  };
  std::vector<EventHandlerRef> refs;
  // By reference, since the address of a loop copy would be dead by the time the handler runs.
  for (Row &r : rows) {
    EventHandlerRef ref = nullptr;
    ASSERT_EQ(InstallEventHandler(r.target, Record, 1, &eventType, &r.tag, &ref), noErr);
    refs.push_back(ref);
  }
  EventRef e = MakeEvent(kCust, 1);
  // Every handler declines, so the event travels the whole path and the sender learns that nobody
  // took it.
  EXPECT_EQ(SendEventToEventTarget(e, GetControlEventTarget(button)), eventNotHandledErr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"button-new", "button-old", "pane", "window", "app"}));

  // A handler that takes the event stops it; one that is removed is not called.
  log.calls.clear();
  rows[2].tag.answer = noErr;
  // This is "button-new". With it gone and the pane now answering noErr, the log ends at the pane,
  // and window and application are not reached.
  RemoveEventHandler(refs[1]);
  EXPECT_EQ(SendEventToEventTarget(e, GetControlEventTarget(button)), noErr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"button-old", "pane"}));

  // Without propagation only the target itself.
  log.calls.clear();
  EXPECT_EQ(SendEventToEventTargetWithOptions(e, GetControlEventTarget(button), kEventTargetDontPropagate),
            eventNotHandledErr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"button-old"}));
  ReleaseEvent(e);
  RemoveEventHandler(refs[4]);  // the application target outlives the test
}

TEST_F(EventFixture, CallNextEventHandlerRunsTheRestOfTheChainOnce) {
  Log log;
  EventTypeSpec eventType{kCust, 2};
  // "inner" is installed first, so "outer", the newer one, runs first and decides whether to pass
  // the event on.
  Tagged inner{&log, "inner", eventNotHandledErr};
  Tagged outer{&log, "outer", eventNotHandledErr, /*pass_on=*/true};
  Tagged window_tag{&log, "window", noErr};
  InstallControlEventHandler(button, Record, 1, &eventType, &inner, nullptr);
  InstallControlEventHandler(button, Record, 1, &eventType, &outer, nullptr);
  InstallWindowEventHandler(window, Record, 1, &eventType, &window_tag, nullptr);
  EventRef e = MakeEvent(kCust, 2);
  // The outer handler answers "not handled" after passing the event on: its
  // answer is the answer, and the window's handler, reached through
  // CallNextEventHandler, does not run a second time.
  EXPECT_EQ(SendEventToEventTarget(e, GetControlEventTarget(button)), eventNotHandledErr);
  // The window's handler takes the event, which is why the inner call returns 0 although "inner"
  // declined.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"outer", "inner", "window", "outer:next=0"}));
  ReleaseEvent(e);

  // Where the passed-on event was taken, the chain ends there: a close that
  // an older handler took does not reach the window's standard handler,
  // which would dispose of the window.
  log.calls.clear();
  EventTypeSpec close{kEventClassWindow, kEventWindowClose};
  Tagged keeper{&log, "keeper", noErr};
  Tagged passer{&log, "passer", eventNotHandledErr, /*pass_on=*/true};
  InstallWindowEventHandler(window, Record, 1, &close, &keeper, nullptr);
  InstallWindowEventHandler(window, Record, 1, &close, &passer, nullptr);
  e = MakeEvent(kEventClassWindow, kEventWindowClose);
  // Window events name their window in the direct object, as a handler for closing would look it
  // up there.
  SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  EXPECT_EQ(SendEventToEventTarget(e, GetWindowEventTarget(window)), eventNotHandledErr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"passer", "keeper", "passer:next=0"}));
  // A window that had been disposed of would be the sign that the close got past "keeper".
  EXPECT_TRUE(IsValidWindowPtr(window));
  ReleaseEvent(e);
}

TEST_F(EventFixture, TheEditFieldsStandardHandlerInsertsTextAfterTheFilter) {
  // A key filter as panels write it: drop digits, let the rest reach the
  // field's standard handler through CallNextEventHandler.
  Rect fr{40, 10, 60, 200};
  ControlRef field = nullptr;
  CreateEditUnicodeTextControl(window, &fr, CFSTR(""), false, nullptr, &field);
  auto filter = [](EventHandlerCallRef call, EventRef event, void *) -> OSStatus {
    // Holds one UTF-16 unit, enough for the single characters this test types.
    UniChar c = 0;
    GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof c, nullptr, &c);
    // Returning noErr without passing the event on means the field does not get to see the digit.
    if (c >= '0' && c <= '9') return noErr;  // swallowed
    CallNextEventHandler(call, event);
    return noErr;
  };
  EventTypeSpec eventType{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent};
  InstallControlEventHandler(field, filter, 1, &eventType, nullptr, nullptr);
  // The filter leaves "abü" with the caret at the end. The left arrow moves it before the ü, and
  // the backspace then deletes the b, giving "aü".
  ASSERT_EQ(TessaroTypeText(field, "a1b2ü"), noErr);
  TessaroPressKey(window, kLeftArrowCharCode, 0);
  TessaroPressKey(window, kBackspaceCharCode, 0);
  CFStringRef text = nullptr;
  GetControlData(field, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
  EXPECT_TRUE(CFEqual(text, CFSTR("aü")));
  // Reading the field's text through this tag gives the caller a reference to release.
  CFRelease(text);
}

TEST_F(EventFixture, ReturnAndEscapePressTheDefaultAndCancelButtons) {
  Rect r1{100, 10, 120, 90}, r2{100, 100, 120, 180};
  ControlRef ok = nullptr, cancel = nullptr;
  CreatePushButtonControl(window, &r1, CFSTR("OK"), &ok);
  CreatePushButtonControl(window, &r2, CFSTR("Cancel"), &cancel);
  // The command IDs make the presses visible: pressing a button sends its command, which the
  // window's handler collects.
  SetControlCommandID(ok, kHICommandOK);
  SetControlCommandID(cancel, kHICommandCancel);
  SetWindowDefaultButton(window, ok);
  SetWindowCancelButton(window, cancel);
  // Static because a lambda that serves as a plain function pointer cannot capture. It is cleared
  // since a repeated run in the same process would find the old entries.
  static std::vector<UInt32> commands;
  commands.clear();
  auto on_command = [](EventHandlerCallRef, EventRef event, void *) -> OSStatus {
    HICommandExtended cmd{};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd);
    commands.push_back(cmd.commandID);
    return noErr;
  };
  EventTypeSpec eventType{kEventClassCommand, kEventCommandProcess};
  InstallWindowEventHandler(window, on_command, 1, &eventType, nullptr, nullptr);
  // Return and Enter press OK, Escape and Command-period press Cancel, and a plain x presses
  // nothing: five keys, four commands.
  struct Case {
    UInt8 key;
    UInt32 modifiers;
  } cases[] = {{kReturnCharCode, 0}, {kEnterCharCode, 0}, {kEscapeCharCode, 0}, {'.', cmdKey}, {'x', 0}};
  for (const Case &c : cases) TessaroPressKey(window, c.key, c.modifiers);
  EXPECT_EQ(commands, (std::vector<UInt32>{kHICommandOK, kHICommandOK, kHICommandCancel, kHICommandCancel}));
  // A disabled default button is not pressed by Return.
  DisableControl(ok);
  TessaroPressKey(window, kReturnCharCode, 0);
  // Still the four from before, so the key press added no command.
  EXPECT_EQ(commands.size(), 4u);
}

TEST_F(EventFixture, AHandlerMayDisposeOfItsOwnWindow) {
  Log log;
  EventTypeSpec hit{kEventClassControl, kEventControlHit};
  // Declines the event after disposing of the window, so the event is still looking for handlers
  // when its target no longer exists.
  Tagged closer{&log, "closer", eventNotHandledErr};
  closer.dispose = window;
  Tagged window_tag{&log, "window", eventNotHandledErr};
  Tagged app_tag{&log, "app", eventNotHandledErr};
  InstallControlEventHandler(button, Record, 1, &hit, &closer, nullptr);
  InstallWindowEventHandler(window, Record, 1, &hit, &window_tag, nullptr);
  EventHandlerRef app_ref = nullptr;
  InstallApplicationEventHandler(Record, 1, &hit, &app_tag, &app_ref);
  SetControlCommandID(button, kHICommandOK);
  // The click reports success even though the button vanished while it was being handled.
  ASSERT_EQ(TessaroClickControl(button), noErr);
  // Nothing of the disposed window runs after the handler; the application
  // target still sees the event.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"closer", "app"}));
  EXPECT_FALSE(IsValidWindowPtr(window));
  // The application target lives on, and its handler would keep pointing at a tag on this test's
  // stack.
  RemoveEventHandler(app_ref);
}

TEST_F(EventFixture, EventsPostedFromAnotherThreadArriveInOrderOnTheMainThread) {
  struct Seen {
    std::vector<SInt32> order;
    std::thread::id thread;
  } seen;
  // Captures nothing so that it converts to a handler function; its results go through the user
  // data.
  auto handler = [](EventHandlerCallRef, EventRef event, void *user) -> OSStatus {
    auto *s = static_cast<Seen *>(user);
    SInt32 n = 0;
    GetEventParameter(event, kEventParamDirectObject, typeSInt32, nullptr, sizeof n, nullptr, &n);
    s->order.push_back(n);
    s->thread = std::this_thread::get_id();
    return noErr;
  };
  EventTypeSpec eventType{kCust, TESSARO_FOURCC('M', 's', 'U', 'p')};
  InstallWindowEventHandler(window, handler, 1, &eventType, &seen, nullptr);
  EventTargetRef target = GetWindowEventTarget(window);
  // The target is looked up on the main thread and captured by value, so the worker itself just
  // creates and posts events.
  std::thread worker([target] {
    for (SInt32 i = 0; i < 50; ++i) {
      EventRef e = nullptr;
      CreateEvent(nullptr, kCust, TESSARO_FOURCC('M', 's', 'U', 'p'), 0, 0, &e);
      SetEventParameter(e, kEventParamDirectObject, typeSInt32, sizeof i, &i);
      // Tells the queue's dispatcher where to send the event once it is taken out.
      SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
      PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
      // The queue holds its own reference after posting, so the worker gives up the one it got
      // from creating the event.
      ReleaseEvent(e);
    }
  });
  // Joining first means that all 50 events are waiting before the main thread delivers any.
  worker.join();
  RunCurrentEventLoop(0);
  ASSERT_EQ(seen.order.size(), 50u);
  for (SInt32 i = 0; i < 50; ++i) EXPECT_EQ(seen.order[size_t(i)], i);
  EXPECT_EQ(seen.thread, std::this_thread::get_id());

  // Two workers posting while the main thread delivers: each worker's events
  // arrive in the order it posted them, all on the main thread.
  struct Busy {
    std::vector<SInt32> order;
    bool other_thread = false;
    // Filled in when the object is made, which happens on the main thread.
    std::thread::id main_thread = std::this_thread::get_id();
  } busy;
  auto counter = [](EventHandlerCallRef, EventRef event, void *user) -> OSStatus {
    auto *b = static_cast<Busy *>(user);
    SInt32 n = 0;
    GetEventParameter(event, kEventParamDirectObject, typeSInt32, nullptr, sizeof n, nullptr, &n);
    b->order.push_back(n);
    // Once set, the flag stays set, so a single delivery on a wrong thread is not lost.
    b->other_thread = b->other_thread || std::this_thread::get_id() != b->main_thread;
    // 400 is two workers times 200 events. Quitting from the handler ends the loop below as soon
    // as the last one is in.
    if (b->order.size() == 400) QuitEventLoop(GetMainEventLoop());
    return noErr;
  };
  EventTypeSpec busy_spec{kCust, TESSARO_FOURCC('B', 'u', 's', 'y')};
  InstallWindowEventHandler(window, counter, 1, &busy_spec, &busy, nullptr);
  std::vector<std::thread> workers;
  for (SInt32 w = 1; w <= 2; ++w) {
    workers.emplace_back([target, w] {
      for (SInt32 i = 0; i < 200; ++i) {
        EventRef e = nullptr;
        CreateEvent(nullptr, kCust, TESSARO_FOURCC('B', 'u', 's', 'y'), 0, 0, &e);
        // The number carries both sender and position: worker 1 sends 1000 to 1199, worker 2 sends
        // 2000 to 2199.
        SInt32 n = w * 1000 + i;
        SetEventParameter(e, kEventParamDirectObject, typeSInt32, sizeof n, &n);
        SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
        PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
        ReleaseEvent(e);
      }
    });
  }
  // The ten seconds are just an upper limit. The quit status shows that all the events came in,
  // where a timeout would return something else.
  EXPECT_EQ(RunCurrentEventLoop(10.0), eventLoopQuitErr);
  for (auto &t : workers) t.join();
  ASSERT_EQ(busy.order.size(), 400u);
  EXPECT_FALSE(busy.other_thread);
  // The next position expected from each worker, indexed by its number, so slot 0 stays unused.
  // For 2005 the worker is 2 and next[2] must be 5; how the two streams mix is left open.
  SInt32 next[3] = {0, 0, 0};
  for (SInt32 n : busy.order) {
    SInt32 w = n / 1000;
    // Fatal, because a wrong number would index outside the array on the next line.
    ASSERT_TRUE(w == 1 || w == 2) << n;
    EXPECT_EQ(n % 1000, next[w]++) << "worker " << w;
  }

  // An event whose target is gone by delivery is dropped, not delivered to
  // whatever took the old address.
  SInt32 late = 99;
  EventRef e = nullptr;
  CreateEvent(nullptr, kCust, TESSARO_FOURCC('M', 's', 'U', 'p'), 0, 0, &e);
  SetEventParameter(e, kEventParamDirectObject, typeSInt32, sizeof late, &late);
  SetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
  PostEventToQueue(GetMainEventQueue(), e, kEventPriorityStandard);
  ReleaseEvent(e);
  // Disposed of after posting and before delivery, so the queued event has lost its target.
  DisposeWindow(window);
  Rect r{0, 0, 10, 10};
  CreateNewWindow(kDocumentWindowClass, 0, &r, &window);
  // The new window listens for the same event with the same record, so a delivery to it by mistake
  // would make a 51st entry.
  InstallWindowEventHandler(window, handler, 1, &eventType, &seen, nullptr);
  RunCurrentEventLoop(0);
  EXPECT_EQ(seen.order.size(), 50u);
  // The dropped event must also have left the queue instead of waiting there.
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}

TEST(EventParameters, TypesSizesAndMissingParameters) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
  HICommand cmd{0, TESSARO_FOURCC('P', 'C', 'a', 'n'), {nullptr, 0}};
  SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
  HICommand back{};
  ByteCount size = 0;
  EventParamType type = 0;
  EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeHICommand, &type, sizeof back, &size, &back), noErr);
  EXPECT_EQ(back.commandID, cmd.commandID);
  EXPECT_EQ(size, sizeof cmd);
  EXPECT_EQ(type, typeHICommand);
  // The parameter exists but under another type, which gives a different status from a parameter
  // that was not set, as checked next.
  EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeSInt32, nullptr, 4, nullptr, &back),
            errAECoercionFail);
  EXPECT_EQ(GetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, nullptr, 8, nullptr, &back),
            eventParameterNotFoundErr);
  // A CF parameter is held by the event.
  CFStringRef s = CFStringCreateWithCString(nullptr, "held", kCFStringEncodingUTF8);
  SetEventParameter(e, TESSARO_FOURCC('t', 'e', 's', 't'), typeCFStringRef, sizeof s, &s);
  // The test gives up its own reference, so from here the string lives on through the event;
  // reading it back shows that the event kept it.
  CFRelease(s);
  CFStringRef got = nullptr;
  GetEventParameter(e, TESSARO_FOURCC('t', 'e', 's', 't'), typeCFStringRef, nullptr, sizeof got, nullptr, &got);
  EXPECT_TRUE(CFEqual(got, CFSTR("held")));
  ReleaseEvent(e);
}

}  // namespace
