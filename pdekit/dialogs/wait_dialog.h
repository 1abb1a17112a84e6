// The plain wait message (a modeless window while the main thread works)
// and the wait dialog, which runs a device callback on a worker thread while
// the main thread runs the wait window's modal loop.
//
// Threads: the worker and the main thread share only the status word and the
// pending message of the WaitDialog record. The main thread records OK or
// Cancel by a compare-and-exchange from running (1000), so a final status is
// never overwritten; the worker sets its final status by a compare-and-
// exchange too, so a Cancel recorded before it is never lost. Callbacks read
// the word to learn about Cancel. The pending message is handed over by
// exchange. The worker never touches the window: it posts 'Cust' events that
// the main thread handles. What the callback fills in through its arguments
// may be read once WaitDialogOpenOnNewThreadArgument has returned (the worker
// has been joined by then).
//
// Include as "dialogs/wait_dialog.h" (include dir pdekit/) or "wait_dialog.h".
#ifndef PDEKIT_DIALOGS_WAIT_DIALOG_H
#define PDEKIT_DIALOGS_WAIT_DIALOG_H

#include <pthread.h>

#include <atomic>

#include "carbon.h"
#include "cf.h"
#include "printing.h"

// Values of the status word.
enum : SInt32 {
  kWaitDialogRunning = 1000,
  kWaitDialogOKPressed = 2000,
  kWaitDialogCancelPressed = 2001,
  kWaitDialogDone = 1001,        // final: the work ended
  kWaitDialogFailed = -1000,     // final: the work failed
  kWaitDialogCancelled = -1001   // final: Cancel was pressed while it ran
};
enum { kWaitDialogMaxArgs = 16 };

// Events the worker posts to the wait window.
enum : UInt32 {
  kWaitDialogEventClass = TESSARO_FOURCC('C', 'u', 's', 't'),
  kWaitDialogEventMessage = TESSARO_FOURCC('M', 's', 'U', 'p'),  // a pending message is ready
  kWaitDialogEventDone = TESSARO_FOURCC('D', 'o', 'n', 'e')      // the final status is set
};

struct WaitDialog;
typedef SInt32 (*WaitDialogCallback)(struct WaitDialog *dialog);

// Lives on the opener's stack while WaitDialogOpenOnNewThreadArgument runs.
struct WaitDialog {
  WaitDialogCallback callback;     // the work, run on the worker thread
  void *args[kWaitDialogMaxArgs];  // the caller's arguments, in order
  SInt32 argc;                     // 1 to 16
  pthread_t thread;                // the worker
  std::atomic<SInt32> status;      // the status word (values above)
  SInt32 userValue;                // the caller's value, for the callback
  PMPrintSession session;
  std::atomic<CFStringRef> pendingMessage;  // owned until shown
  WindowRef window;                // the wait window; NULL once disposed
  EventTargetRef target;           // the window's event target, taken on the main thread
  EventHandlerUPP handlerUPP;
  EventHandlerRef handlerRef;
  Boolean tryWakeOnLan;            // the worker may wake the printer by Wake-on-LAN
  Boolean threadRunning;           // started and not yet joined (main thread only)
};
typedef struct WaitDialog WaitDialog;

extern "C" {

// Shows the modeless window "Wait" of the nib "Core" over parent (the main
// screen when NULL) with the watch cursor; the window, or NULL when the nib
// fails (the cursor is the watch cursor in either case).
WindowRef WaitMessageStart(WindowRef parent);
// Disposes of the window (when given) and restores the arrow cursor.
void WaitMessageEnd(WindowRef window);

// Runs callback on a worker thread behind the modal window "Wait" and
// returns its final status when the worker has ended and the window is gone:
// 1001 done, -1000 failed (also when the thread cannot start), -1001
// cancelled; -1 for bad arguments (args NULL, argc outside 1..16); the error
// of loading the window or of finding its controls. The Cancel button is shown only when
// the model's customization list enables it ("PrinterInfo"/"Wait"/"Cancel").
// With wakeDevice the worker wakes the printer and checks its model first,
// and the callback's non-zero result fails the dialog; without it the
// callback's result is not used.
SInt32 WaitDialogOpenOnNewThreadArgument(WindowRef parent, PMPrintSession session,
                                         WaitDialogCallback callback, void *args[], SInt32 argc,
                                         SInt32 userValue, Boolean wakeDevice,
                                         Boolean tryWakeOnLan);
// The step the worker runs before the callback when wakeDevice is given:
// wakes the printer and checks its model; 0 lets the callback run. The
// device part gives it, in the part table's file (pdekit/core_parts.cc).
extern const WaitDialogCallback kWaitDialogWakeStep;

// Worker side: shows message in the wait window (a copy is kept until the
// main thread shows it; a message not yet shown is replaced).
void WaitDialogUpdateMessageArgument(WaitDialog *dialog, CFStringRef message);
// True once Cancel was pressed (for callbacks that stop early).
inline bool WaitDialogIsCancelled(const WaitDialog *dialog) {
  return dialog->status.load(std::memory_order_acquire) == kWaitDialogCancelPressed;
}

// Internal; exposed for tests.
// Sets the final status from the status word and error and posts 'Done'.
void WaitDialogCloseOnNewThreadArgument(WaitDialog *dialog, SInt32 error);
// Posts (class, kind) to the window's event target; nothing without a window.
void WaitDialogSendEvnet(WindowRef window, UInt32 eventClass, UInt32 eventKind);
void *WaitDialogCallThreadUPP(void *dialog);
void *WaitDialogCallThreadUPPForMIB(void *dialog);
// The wait window's handler (main thread): OK and Cancel commands, 'MsUp'
// and 'Done'.
OSStatus WaitDialogCommandEvent(EventHandlerCallRef call, EventRef event, void *userData);

}  // extern "C"

#endif
