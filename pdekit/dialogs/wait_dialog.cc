// The wait message and the wait dialog with its worker thread.
#include "wait_dialog.h"

#include <cstring>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "core_dialog.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"

namespace {

// The window handler is installed for just these kinds, so a kind added to WaitDialogCommandEvent
// must be listed here too or it never arrives.
const EventTypeSpec kWaitEvents[] = {
    {kEventClassCommand, kEventCommandProcess},
    {kWaitDialogEventClass, kWaitDialogEventDone},
    {kWaitDialogEventClass, kWaitDialogEventMessage},
};

CFStringRef kCoreNib = CFSTR("Core");
CFStringRef kWaitWindow = CFSTR("Wait");

// A lookup can succeed and still yield null, so callers test the pointer first and use the status
// only to explain a failure.
ControlRef FindControl(WindowRef window, SInt32 id, OSStatus *status) {
  ControlID cid = {kPDECoreControlSignature, id};
  ControlRef control = nullptr;
  OSStatus s = GetControlByID(window, &cid, &control);
  if (status) *status = s;
  return s == 0 ? control : nullptr;
}

// The control takes the string reference itself, hence the address and pointer size. Redraw is for
// a window already on screen; text set before ShowWindow is drawn with it.
void SetText(ControlRef text, CFStringRef value, bool redraw) {
  if (!text || !value) return;
  SetControlData(text, kControlEntireControl, kControlStaticTextCFStringTag, sizeof value, &value);
  if (redraw) Draw1Control(text);
}

// The localized "WaitMessage" of the table "Core"; a missing string leaves
// the nib's text.
void ShowWaitMessage(ControlRef text) {
  CFBundleRef bundle = PDECoreGetBundle();
  if (!bundle || !text) return;
  CFStringRef key = CFSTR("WaitMessage");
  CFStringRef message = CFBundleCopyLocalizedString(bundle, key, nullptr, kCoreNib);
  if (!message) return;
  // With no default value given, a failed lookup returns the key itself, so equality with
  // "WaitMessage" means there is no translation.
  if (CFStringCompare(message, key, 0) != kCFCompareEqualTo) SetText(text, message, false);
  CFRelease(message);
}

void PostToTarget(EventTargetRef target, UInt32 eventClass, UInt32 eventKind) {
  if (!target) return;
  EventRef event = nullptr;
  if (CreateEvent(kCFAllocatorDefault, eventClass, eventKind, 0, kEventAttributeNone, &event) != 0)
    return;
  // The target travels with the event, so the main queue delivers it to the wait window's handler
  // whichever thread posted it.
  SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
  PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
}

// Both the 'Done' handler and the opener's cleanup may come here. The flag makes the second call a
// no-op, since a thread must not be joined twice.
void JoinWorker(WaitDialog *d) {
  if (!d->threadRunning) return;
  pthread_join(d->thread, nullptr);
  d->threadRunning = false;
}

// Main thread: takes the window down once the worker has been joined.
void TearDownWindow(WaitDialog *d) {
  // A null window marks a finished teardown, which lets the opener call this again after the
  // 'Done' handler did.
  if (!d->window) return;
  WindowRef window = d->window;
  if (d->handlerUPP) DisposeEventHandlerUPP(d->handlerUPP);
  d->handlerUPP = nullptr;
  // A window that went away took its handler with it.
  if (IsValidWindowPtr(window)) {
    if (d->handlerRef) RemoveEventHandler(d->handlerRef);
    // Lets RunAppModalLoopForWindow in the opener return; it needs the window, so it comes before
    // DisposeWindow.
    QuitAppModalLoopForWindow(window);
    SetWRefCon(window, kCoreWindowDisposingRefCon);
    DisposeWindow(window);
  }
  d->handlerRef = nullptr;
  d->window = nullptr;
  // The worker reads target without a lock, so it may be cleared only when no worker is running.
  d->target = nullptr;
}

// Records OK or Cancel only while the work is running.
void RecordButton(WaitDialog *d, SInt32 value) {
  SInt32 expected = kWaitDialogRunning;
  // The first button wins: after OK the word is 2000, so a later Cancel finds no 1000 and changes
  // nothing. The strong form matters because there is no retry; a spurious failure would drop the
  // press.
  d->status.compare_exchange_strong(expected, value, std::memory_order_acq_rel);
}

}  // namespace

extern "C" {

// Pair each call with WaitMessageEnd, even when the result is NULL, because the cursor has changed
// anyway.
WindowRef WaitMessageStart(WindowRef parent) {
  WindowRef window = nullptr;
  if (MyCreateWindowFromNib(kCoreNib, kWaitWindow, &window) == 0 && window) {
    ShowWaitMessage(FindControl(window, kPDECoreWaitTextID, nullptr));
    // Work on the main thread cannot be cancelled: no Cancel button.
    if (ControlRef cancel = FindControl(window, kPDECoreWaitCancelID, nullptr))
      HideControl(cancel);
    AutoAdjustWindowBounds(window, parent);
    ShowWindow(window);
    BringToFront(window);
    SelectWindow(window);
  } else {
    window = nullptr;
  }
  SetThemeCursor(kThemeWatchCursor);
  return window;
}

void WaitMessageEnd(WindowRef window) {
  if (window) DisposeWindow(window);
  SetThemeCursor(kThemeArrowCursor);
}

void WaitDialogSendEvnet(WindowRef window, UInt32 eventClass, UInt32 eventKind) {
  if (!window) return;
  PostToTarget(GetWindowEventTarget(window), eventClass, eventKind);
}

void WaitDialogCloseOnNewThreadArgument(WaitDialog *d, SInt32 error) {
  if (!d) return;
  // A compare-and-exchange loop: a Cancel the main thread records between
  // our read and our write is seen on the next round, never lost.
  SInt32 current = d->status.load(std::memory_order_acquire);
  for (;;) {
    // A final value set earlier stays: after -1000, a second call with error 0 does not turn it
    // into 1001. 'Done' is posted all the same.
    if (current != kWaitDialogRunning && current != kWaitDialogOKPressed &&
        current != kWaitDialogCancelPressed)
      break;  // already final
    // Cancel outranks the error: 2001 with error 5 gives -1001, while 1000 or 2000 with error 5
    // gives -1000, and with error 0 gives 1001.
    SInt32 final = current == kWaitDialogCancelPressed ? kWaitDialogCancelled
                   : error != 0                        ? kWaitDialogFailed
                                                       : kWaitDialogDone;
    if (d->status.compare_exchange_weak(current, final, std::memory_order_acq_rel)) break;
  }
  // The target was taken on the main thread: the worker never reads the window.
  PostToTarget(d->target, kWaitDialogEventClass, kWaitDialogEventDone);
}

void WaitDialogUpdateMessageArgument(WaitDialog *d, CFStringRef message) {
  if (!d || !d->target || !message) return;
  CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, message);
  if (!copy) return;
  // Whoever takes the pointer out of the slot releases it. If two updates arrive before the main
  // thread reacts, the first copy is released here and the second of the two events finds the slot
  // empty.
  CFStringRef old = d->pendingMessage.exchange(copy, std::memory_order_acq_rel);
  if (old) CFRelease(old);
  PostToTarget(d->target, kWaitDialogEventClass, kWaitDialogEventMessage);
}

void *WaitDialogCallThreadUPP(void *arg) {
  auto *d = static_cast<WaitDialog *>(arg);
  if (d->callback) d->callback(d);  // its result is not used
  // Error 0 means this path ends as 1001, or -1001 after Cancel, unless the callback has already
  // set a final status.
  WaitDialogCloseOnNewThreadArgument(d, 0);
  return nullptr;
}

void *WaitDialogCallThreadUPPForMIB(void *arg) {
  auto *d = static_cast<WaitDialog *>(arg);
  SInt32 error = kWaitDialogWakeStep(d);
  // A non-zero wake step skips the callback and becomes the dialog's error; a null callback leaves
  // the error at 0.
  if (error == 0 && d->callback) error = d->callback(d);
  WaitDialogCloseOnNewThreadArgument(d, error);
  return nullptr;
}

OSStatus WaitDialogCommandEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  (void)call;
  auto *d = static_cast<WaitDialog *>(userData);
  if (!d) return eventNotHandledErr;
  EventClass cls = GetEventClass(event);
  EventKind kind = GetEventKind(event);
  if (cls == kEventClassCommand && kind == kEventCommandProcess) {
    HICommand command = {};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command) != 0)
      return eventNotHandledErr;
    switch (command.commandID) {
      case kHICommandOK:
        RecordButton(d, kWaitDialogOKPressed);
        return 0;
      case kHICommandCancel:
      // Quit and Close count as Cancel and are consumed, so the window stays up until the worker
      // has noticed and posted 'Done'.
      case kHICommandQuit:
      case kHICommandClose:
        RecordButton(d, kWaitDialogCancelPressed);
        return 0;
      default:
        return eventNotHandledErr;
    }
  }
  if (cls == kWaitDialogEventClass && kind == kWaitDialogEventDone) {
    // Join first: the worker may still be returning from its post, and it uses the record and
    // target that the teardown clears.
    JoinWorker(d);
    TearDownWindow(d);
    return 0;
  }
  if (cls == kWaitDialogEventClass && kind == kWaitDialogEventMessage) {
    CFStringRef message = d->pendingMessage.exchange(nullptr, std::memory_order_acq_rel);
    if (message) {
      if (d->window) SetText(FindControl(d->window, kPDECoreWaitTextID, nullptr), message, true);
      CFRelease(message);
    }
    return 0;
  }
  return eventNotHandledErr;
}

SInt32 WaitDialogOpenOnNewThreadArgument(WindowRef parent, PMPrintSession session,
                                         WaitDialogCallback callback, void *args[], SInt32 argc,
                                         SInt32 userValue, Boolean wakeDevice,
                                         Boolean tryWakeOnLan) {
  WaitDialog d{};
  // Must precede pthread_create, which also makes this relaxed store and the other fields visible
  // to the worker.
  d.status.store(kWaitDialogRunning, std::memory_order_relaxed);
  d.userValue = userValue;
  d.session = session;
  d.tryWakeOnLan = tryWakeOnLan;
  // Keeps the copy below within d.args: 16 is accepted, 0 and 17 return -1 before any window
  // exists.
  if (!args || argc < 1 || argc > kWaitDialogMaxArgs) return -1;
  d.callback = callback;
  d.argc = argc;
  // Only the pointers are copied; what they point to must stay valid until this function returns.
  for (SInt32 i = 0; i < argc; ++i) d.args[i] = args[i];

  WindowRef window = nullptr;
  OSStatus status = MyCreateWindowFromNib(kCoreNib, kWaitWindow, &window);
  if (status != 0) return status;
  if (!window) return -1;
  ControlRef text = FindControl(window, kPDECoreWaitTextID, &status);
  // Skipped when the text is missing, so the first lookup's error is not overwritten. The nib
  // needs a Cancel control even if it is then hidden.
  ControlRef cancel = text ? FindControl(window, kPDECoreWaitCancelID, &status) : nullptr;
  if (!text || !cancel) {
    DisposeWindow(window);
    return status != 0 ? status : errUnknownControl;
  }
  ShowWaitMessage(text);
  if (isWaitDialogCancelButton(session))
    ShowControl(cancel);
  else
    HideControl(cancel);

  d.window = window;
  d.target = GetWindowEventTarget(window);
  d.handlerUPP = NewEventHandlerUPP(WaitDialogCommandEvent);
  // The handler receives the address of a local record, so every later exit must have torn the
  // window down first.
  InstallWindowEventHandler(window, d.handlerUPP, sizeof kWaitEvents / sizeof kWaitEvents[0],
                            kWaitEvents, &d, &d.handlerRef);
  AutoAdjustWindowBounds(window, parent);
  ShowWindow(window);
  BringToFront(window);
  SelectWindow(window);

  void *(*body)(void *) = wakeDevice ? WaitDialogCallThreadUPPForMIB : WaitDialogCallThreadUPP;
  // Started last, with target and handler in place: a worker that finishes at once just leaves
  // 'Done' queued until the modal loop runs.
  if (pthread_create(&d.thread, nullptr, body, &d) != 0) {
    TearDownWindow(&d);
    return kWaitDialogFailed;
  }
  // Setting this after the thread starts is fine, as only the main thread reads it and 'Done' is
  // not handled before the loop below.
  d.threadRunning = true;

  RunAppModalLoopForWindow(window);
  if (d.threadRunning || d.window) {
    // The loop ended before the 'Done' event was handled (the window went
    // away or the loop failed): stop the work as if Cancel had been pressed
    // and wait for the worker, which uses this record.
    RecordButton(&d, kWaitDialogCancelPressed);
    JoinWorker(&d);
    TearDownWindow(&d);
  }
  // A message the main thread never showed.
  if (CFStringRef left = d.pendingMessage.exchange(nullptr, std::memory_order_acq_rel))
    CFRelease(left);
  // The worker has been joined on every path to this point, so the value can no longer change.
  return d.status.load(std::memory_order_acquire);
}

}  // extern "C"
