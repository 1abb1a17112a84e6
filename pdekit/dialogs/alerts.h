// Standard alerts of the panels and dialogs. The alert being shown is
// remembered in the print dialog's context (PDECoreContext.alertWindow) so
// that the panes can bring it back to the front when the print dialog is
// activated again.
//
// Include as "dialogs/alerts.h" (include dir pdekit/) or "alerts.h".
#ifndef PDEKIT_DIALOGS_ALERTS_H
#define PDEKIT_DIALOGS_ALERTS_H

#include "carbon.h"
#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Buttons of an alert.
enum {
  kMyAlertButtonsOK = 1,               // OK only (also any other value)
  kMyAlertButtonsOKCancel = 2,         // OK and Cancel
  kMyAlertButtonsOKCancelOther = 3     // OK, Cancel and Other
};

// Shows a standard alert (type 0 stop, 1 note, 2 caution, 3 plain) and
// returns the item hit: 1 OK, 2 Cancel, 3 Other, 4 Help; 0 when the alert
// could not be run. NULL or empty button texts give the standard texts.
// message and explanation are shown as they are, never used as formats.
SInt16 MyShowAlertArgument(AlertType type, CFStringRef message, CFStringRef explanation,
                           SInt16 buttons, SInt16 defaultButton, CFStringRef okText,
                           CFStringRef cancelText, CFStringRef otherText, Boolean help,
                           PMPrintSession session);
// The same; in addition Return or Enter hit item 1 and Escape or
// Command-period item 2 (the button highlighted for 30 ticks), and the alert
// ends as cancelled (item 2) when it is activated after the user preference
// list of its print dialog was rewritten by another panel.
SInt16 MyShowAlertForActEvtArgument(AlertType type, CFStringRef message, CFStringRef explanation,
                                    SInt16 buttons, SInt16 defaultButton, CFStringRef okText,
                                    CFStringRef cancelText, CFStringRef otherText, Boolean help,
                                    PMPrintSession session);

// The modal filters (internal; exposed for tests).
Boolean ClearAlertWindowFilter(DialogRef dialog, EventRecord *event, DialogItemIndex *itemHit);
Boolean ClearAlertWindowForActEvtFilter(DialogRef dialog, EventRecord *event,
                                        DialogItemIndex *itemHit);
Boolean DetectActivateDialogFilter(DialogRef dialog, EventRecord *event, DialogItemIndex *itemHit);
// Highlights the item's button for ticks sixtieths of a second.
void HiliteKeyDownItem(DialogRef dialog, DialogItemIndex item, UInt32 ticks);
// Waits ticks sixtieths of a second while delivering the events that arrive.
void WaitTime(UInt32 ticks);

#ifdef __cplusplus
}
#endif

#endif
