// The chapter dialog: the pages at which new chapters begin (1,5,10-12).
// The list is checked by the page-list parser, stored in the ticket in its
// long form (every page, encoded), and a long list is also split into
// numbered single-page keys for the readers of the ticket. Two switches in
// the user preference list: keep the setting, and skip the dialog.
//
// Include as "chapter_dialog.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_CHAPTER_DIALOG_H
#define PANELS_FINISHING_CHAPTER_DIALOG_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/core_dialog.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kChapterPageField = 6002,
  kChapterSaveSwitch = 6702,
  kChapterDontShowSwitch = 6703,
  kChapterControlRows = 13,
  // A long form longer than this also goes into numbered keys.
  kChapterLongFormLimit = 125
};

typedef struct Chapter1MDlgData {
  PDEControlData pageNumber;
  PDEControlData saveSettings;
  PDEControlData dontShow;
  PMPrintSession session;
} Chapter1MDlgData;

const DialogCallbackTable *Chapter1MDlgQueryInterface(void);

OSStatus Chapter1MDlgCreateDataArgument(void **data, PMPrintSession session);
OSStatus Chapter1MDlgDeleteData(void *data);
OSStatus Chapter1MDlgOpen(void *data, WindowRef window, SInt32 arg);
OSStatus Chapter1MDlgClose(void *data, WindowRef window);
// (data, WindowRef): the status of the loaded-rule passes.
OSStatus Chapter1MDlgUpdate(void *data, ...);
OSStatus Chapter1MDlgOnOK(void *data, WindowRef window);
void Chapter1MDlgReset(void *data, WindowRef window);
OSStatus Chapter1MDlgSaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus Chapter1MDlgLoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus Chapter1MDlgGetTitle(void *data, CFStringRef *title);
OSStatus Chapter1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode);
Boolean Chapter1MDlgIsSaved(void *data);
// The two switches from the user list, else the customization defaults.
OSStatus Chapter1MDlgLoadPlist(void *data, Boolean flag);

#ifdef __cplusplus
}
#endif

#endif
