// The core's event handling while the print dialog is open: one handler on
// the dialog window, its Print and Cancel buttons and the core buttons
// (view type, reset; the device button is the device part's); the view
// switch and panel refresh (Update); the check the panel makes before print
// or preview, which may cancel the print; and arrow-key scrolling of the
// panels' data browsers.
//
// Include as "core/core_events.h" (include dir pdekit/) or "core_events.h".
#ifndef PDEKIT_CORE_CORE_EVENTS_H
#define PDEKIT_CORE_CORE_EVENTS_H

#include "pde_core.h"

#ifdef __cplusplus
extern "C" {
#endif

// Commands the print dialog and the core exchange on the dialog window.
enum : UInt32 {
  kPDECoreCancelPrintCommand = TESSARO_FOURCC('P', 'C', 'a', 'n'),  // stops the print
  kPDECorePreviewCommand = TESSARO_FOURCC('p', 'r', 'v', 'w')
};
// Reference constant of a window the core is disposing of; window handlers
// leave such a window alone.
enum : SInt32 { kPDECoreDisposingRefCon = (SInt32)TESSARO_FOURCC('D', 's', 'p', 's') };
// Control signature of the print dialog's own buttons.
enum : OSType { kPDECorePrintDialogSignature = TESSARO_FOURCC('p', 'd', 'l', 'g') };
// Ids of the panels' data browsers that the arrow keys scroll.
enum { kPDECoreScrollBrowserID1 = 2001, kPDECoreScrollBrowserID2 = 2901 };

// The OK trigger's kinds: how the last key or click reached the dialog.
enum { kPDEOKTriggerNone = 0, kPDEOKTriggerKeyboard = 1, kPDEOKTriggerMouse = 2 };

// Forgets how the last key or click reached the dialog (a hit that only
// closed a window of a part does not start printing).
void PDECoreClearOKTrigger(PDECoreContext *context);

// The handler of every event the core watches; userData is the
// PDECoreContext. 0 when the event is swallowed, eventNotHandledErr
// otherwise (also for a NULL context).
OSStatus PDECoreMainEventHandler(EventHandlerCallRef callRef, EventRef event, void *userData);

// The panel's OnUpdate(reason), then the view switch and the paper view's
// refresh; the panel's status (0 for an empty slot, and for a session
// without context).
OSStatus PDECoreUpdateArgument(SInt32 reason, PMPrintSession session);

// Before print or preview: Update with reason 2, then the panel's OnOK. A
// refusal sends 'PCan' to the dialog window and gives -50; an acceptance
// carries the administrator's Wake-on-LAN switch (and the MAC address when
// it is on) into a ticket that has no switch yet, and gives 0.
OSStatus PDECoreOnOK(PDECoreContext *context);

// Sends 'PCan' to the dialog window of the session; the send status.
OSStatus PDECoreSendCancelEventToWindow(PMPrintSession session);

// Scrolls the focused data browser one step for an arrow key (28 left, 29
// right, 30 up, 31 down): 0 handled, eventNotHandledErr without the scroll
// bar the key needs or for another key.
OSStatus PDECoreDataBrowserKeybordEvent(ControlRef browser, char key);

// One arrow step along one axis: the new position, or -1 for no scroll.
// towardsStart: left or up.
SInt32 PDECoreDataBrowserScrollStep(SInt32 position, SInt32 maximum, Boolean towardsStart);

// Installs the handler on the dialog window (its nine event kinds) and on
// its default and cancel buttons (control hit); each only once.
void PDECoreInstallEventHandlers(PDECoreContext *context);
// Installs the handler for control hit on the core's push buttons and radio
// group (1100, 1101, 1102) that the frame has; each only once.
void PDECoreInstallCoreControlHandlers(PDECoreContext *context);

#ifdef __cplusplus
}
#endif

#endif
