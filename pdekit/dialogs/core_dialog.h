// The sub-dialog runner: every detail dialog of a panel runs app-modally over
// the print dialog through one CoreDialog record. The runner makes the
// dialog's data through its function table, loads its window from the panel
// bundle's nib, keeps a snapshot of the dialog's settings while it is open,
// restores it on Cancel and saves into the queue's user preference list on OK.
//
// Include as "dialogs/core_dialog.h" (include dir pdekit/) or "core_dialog.h".
#ifndef PDEKIT_DIALOGS_CORE_DIALOG_H
#define PDEKIT_DIALOGS_CORE_DIALOG_H

#include "carbon.h"
#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// End states of a dialog.
enum {
  kCoreDialogEndOpen = 0,     // still open
  kCoreDialogEndOK = 1,       // OK, or accepted without being shown
  kCoreDialogEndCancel = 2,   // Cancel, Close or Quit
  kCoreDialogEndDefault = 3,  // Default pressed (the dialog stays open)
  kCoreDialogEndHelp = 4      // Help pressed (the dialog stays open)
};
// An Open slot's answer that accepts the dialog without showing it.
enum { kCoreDialogAcceptWithoutShowing = 10001 };
// Commands of a dialog window besides OK, Cancel, Close and Quit.
enum {
  kCoreDialogCommandDefault = TESSARO_FOURCC('D', 'f', 'L', 't'),
  kCoreDialogCommandHelp = TESSARO_FOURCC('H', 'e', 'L', 'p')
};
// Reference constant of a window the core is disposing of; activation
// handlers leave such windows alone.
enum { kCoreWindowDisposingRefCon = (SInt32)TESSARO_FOURCC('D', 's', 'p', 's') };

typedef OSStatus (*DialogCreateDataProc)(void **data, PMPrintSession session);
typedef OSStatus (*DialogDeleteDataProc)(void *data);
// 0 shows the dialog, 10001 accepts it without showing it, anything else
// refuses it.
typedef OSStatus (*DialogOpenProc)(void *data, WindowRef window, SInt32 arg);
// Non-zero keeps the window open.
typedef OSStatus (*DialogCloseProc)(void *data, WindowRef window);
// Called only by the dialog itself; its arguments are the dialog's own.
typedef OSStatus (*DialogUpdateProc)(void *data, ...);
// Non-zero keeps the window open.
typedef OSStatus (*DialogOnOKProc)(void *data, WindowRef window);
typedef void (*DialogResetProc)(void *data, WindowRef window);
typedef void (*DialogHelpProc)(void *data, WindowRef window);
// kind 1: a PPD-keyword dictionary (the ticket's or the snapshot); kind 2: the
// user preference list's dictionary. window is NULL while the dialog is closed.
typedef OSStatus (*DialogSaveDataProc)(void *data, WindowRef window, CFMutableDictionaryRef dict,
                                       SInt32 kind);
typedef OSStatus (*DialogLoadDataProc)(void *data, WindowRef window, CFMutableDictionaryRef dict,
                                       SInt32 kind);
typedef OSStatus (*DialogGetTitleProc)(void *data, CFStringRef *title);
// mode 0 the main pane's summary, 1 the detail tree, 2 the detail info view.
typedef OSStatus (*DialogGetSummaryProc)(void *data, CFMutableArrayRef titles,
                                         CFMutableArrayRef values, SInt32 mode);
typedef Boolean (*DialogIsSavedProc)(void *data);
typedef void (*DialogReservedProc)(void);

// Fourteen slots; an empty (NULL) slot means nothing to do.
typedef struct DialogCallbackTable {
  DialogCreateDataProc CreateData;    // 0: empty gives no data
  DialogDeleteDataProc DeleteData;    // 1: empty gives 0
  DialogOpenProc Open;                // 2: empty shows the dialog
  DialogCloseProc Close;              // 3: empty closes
  DialogUpdateProc Update;            // 4: never called by the runner
  DialogOnOKProc OnOK;                // 5: empty closes
  DialogResetProc Reset;              // 6
  DialogHelpProc Help;                // 7
  DialogSaveDataProc SaveData;        // 8: empty gives 0
  DialogLoadDataProc LoadData;        // 9: empty gives 0
  DialogGetTitleProc GetTitle;        // 10: empty gives -1
  DialogGetSummaryProc GetSummary;    // 11: empty gives 0
  DialogIsSavedProc IsSaved;          // 12: empty gives false
  DialogReservedProc reserved13;      // 13: never called
} DialogCallbackTable;

// One sub-dialog. Panels read window and endState directly.
typedef struct CoreDialog {
  const DialogCallbackTable *table;
  void *data;                       // made by CreateData
  WindowRef window;                 // non-NULL while the dialog is open
  SInt16 endState;                  // kCoreDialogEnd...
  CFStringRef nibName;              // owned copy
  CFStringRef windowName;           // owned copy
  CFMutableDictionaryRef snapshot;  // the settings at open; only while open
  EventHandlerUPP handler;          // the window's command handler
  PMPrintSession session;           // given at creation
} CoreDialog;

// A new record in *out (NULL on failure): -50 without out, a name or the
// table, -108 without memory; otherwise the record is made and the answer of
// CreateData (0 with an empty slot) is returned.
OSStatus CoreDialogCreateDataArgument(CoreDialog **out, SInt32 dialogId, CFStringRef nibName,
                                      CFStringRef windowName, const DialogCallbackTable *table,
                                      PMPrintSession session);
// DeleteData's answer (0 with an empty slot or no data); -50 for NULL.
OSStatus CoreDialogDeleteData(CoreDialog *dialog);
// Runs the dialog app-modally and returns when it has closed: 0; the nib's
// error; or the Open slot's refusal (10001 when it accepted without showing).
// An open dialog gives 0 at once. A loop that ends without CoreDialogClose
// (the window disposed of from outside) closes as Cancel and gives the
// loop's error, else -128.
OSStatus CoreDialogOpenArgument(CoreDialog *dialog, SInt32 arg, CFStringRef title,
                                PMPrintSession session);
// Closes an open dialog by its end state: Cancel restores the snapshot, OK
// saves into the user preference list and writes it. The Close slot's
// non-zero answer keeps it open and is returned.
OSStatus CoreDialogClose(CoreDialog *dialog);
Boolean CoreDialogIsOpen(CoreDialog *dialog);
// Forwarders to the table (with the open window, else NULL).
OSStatus CoreDialogSaveData(CoreDialog *dialog, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus CoreDialogLoadData(CoreDialog *dialog, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus CoreDialogGetTitle(CoreDialog *dialog, CFStringRef *title);
OSStatus CoreDialogGetSummary(CoreDialog *dialog, CFMutableArrayRef titles,
                              CFMutableArrayRef values, SInt32 mode);
Boolean CoreDialogIsSaved(CoreDialog *dialog);
// The command handler of an open dialog's window (user data: the record).
OSStatus CoreDialogCommandEvent(EventHandlerCallRef call, EventRef event, void *userData);

#ifdef __cplusplus
}
#endif

#endif
