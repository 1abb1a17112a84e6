// The print-position dialog: where the image sits on the sheet (top, centre
// or bottom), with a picture of the choice and a save-settings switch. The
// driver key "CustomPrintPosition" carries the choice; while the print
// position is not off it is copied into the PPD option "PrintPosition".
//
// Include as "print_position_dialog.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_PRINT_POSITION_DIALOG_H
#define PANELS_FINISHING_PRINT_POSITION_DIALOG_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/core_dialog.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kPrintPositionRadio = 8002,
  kPrintPositionPopup = 8003,
  kPrintPositionPicture = 8101,
  kPrintPositionArrow = 8103,
  kPrintPositionSaveSwitch = 8302,
  kPrintPositionControlRows = 10
};
// The radio group's values.
enum { kPrintPositionTop = 1, kPrintPositionCenter = 2, kPrintPositionBottom = 3 };

typedef struct PrintPosition1MDlgData {
  WindowRef window;
  PDEControlData position;  // 8002, "CustomPrintPosition"
  PDEControlData option;    // 8003, "PrintPosition"
  PDEControlData save;      // 8302
  PDEControlData picture;   // 8101
  Boolean cleared;
  PMPrintSession session;
  EventHandlerUPP drawUPP;
  EventHandlerRef drawHandler;
} PrintPosition1MDlgData;

const DialogCallbackTable *PrintPosition1MDlgQueryInterface(void);

OSStatus PrintPosition1MDlgCreateDataArgument(void **data, PMPrintSession session);
OSStatus PrintPosition1MDlgDeleteData(void *data);
OSStatus PrintPosition1MDlgOpen(void *data, WindowRef window, SInt32 arg);
OSStatus PrintPosition1MDlgClose(void *data, WindowRef window);
// (data, WindowRef): the rule status.
OSStatus PrintPosition1MDlgUpdate(void *data, ...);
OSStatus PrintPosition1MDlgOnOK(void *data, WindowRef window);
void PrintPosition1MDlgReset(void *data, WindowRef window);
OSStatus PrintPosition1MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus PrintPosition1MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus PrintPosition1MDlgGetTitle(void *data, CFStringRef *title);
OSStatus PrintPosition1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode);
// -50 without session, else 0: when the ticket holds fromKey, its value is
// stored under toKey too and given in *value (not owned; may be NULL).
OSStatus PrintPositionValueCompareTicket(PMPrintSession session, CFStringRef fromKey, CFStringRef toKey,
                                         CFStringRef *value);

#ifdef __cplusplus
}
#endif

#endif
