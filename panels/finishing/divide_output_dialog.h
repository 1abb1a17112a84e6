// The divide-output dialog: the page section of divided output, a whole
// number of pages typed or stepped with little arrows (1 to 9999), stored
// encoded under "PageSection"; with the save and don't-show switches.
//
// Include as "divide_output_dialog.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_DIVIDE_OUTPUT_DIALOG_H
#define PANELS_FINISHING_DIVIDE_OUTPUT_DIALOG_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/core_dialog.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kDivideOutputField = 7002,
  kDivideOutputArrows = 7003,
  kDivideOutputSaveSwitch = 7702,
  kDivideOutputDontShowSwitch = 7703,
  kDivideOutputControlRows = 14,
  kDivideOutputMinimum = 1,
  kDivideOutputMaximum = 9999
};

typedef struct DivideOutput1MDlgData {
  PDEControlData pageSection;
  PDEControlData arrows;
  PDEControlData saveSettings;
  PDEControlData dontShow;
  PMPrintSession session;
} DivideOutput1MDlgData;

const DialogCallbackTable *DivideOutput1MDlgQueryInterface(void);

OSStatus DivideOutput1MDlgCreateDataArgument(void **data, PMPrintSession session);
OSStatus DivideOutput1MDlgDeleteData(void *data);
OSStatus DivideOutput1MDlgOpen(void *data, WindowRef window, SInt32 arg);
OSStatus DivideOutput1MDlgClose(void *data, WindowRef window);
// (data, WindowRef): the status of the loaded-rule passes.
OSStatus DivideOutput1MDlgUpdate(void *data, ...);
OSStatus DivideOutput1MDlgOnOK(void *data, WindowRef window);
void DivideOutput1MDlgReset(void *data, WindowRef window);
OSStatus DivideOutput1MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus DivideOutput1MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus DivideOutput1MDlgGetTitle(void *data, CFStringRef *title);
OSStatus DivideOutput1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode);
Boolean DivideOutput1MDlgIsSaved(void *data);

#ifdef __cplusplus
}
#endif

#endif
