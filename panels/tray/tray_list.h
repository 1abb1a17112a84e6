// The tray list dialogs TrayList1M and TrayList2M: every installed tray with
// the media set for it, changed here or read from the printer; and what the
// per-tray rule evaluation needs of TrayList1M.
//
// Include as "tray_list.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_TRAY_LIST_H
#define PANELS_TRAY_TRAY_LIST_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "dialogs/wait_dialog.h"
#include "printing.h"
#include "ruleeval/rule_eval.h"
#include "tray_detail_view.h"
#include "tray_media.h"

extern "C" {

enum { kTrayListRowsMax = 11 };
enum {
  kTrayListBrowserID = 3000,
  kTrayListQueryID = 3003,
  kTrayListKeepID = 3004,
  kTrayListTitleID = 3001,
  kTrayListMediaTypeID = 3012
};

typedef struct TrayListData {
  Boolean twoM;
  PDEControlData controls[kTrayListRowsMax];
  Boolean okPressed;
  TrayBrowserHandlers handlers;
  ControlRef list;
  TrayMediaContext *media;
  SInt32 lastValid;
  Boolean reachable;
  CFDictionaryRef trayListCopy;
  CFDictionaryRef prtCustomCopy;
  Boolean haveSnapshot;
  TraySnapshot snapshotTrays;
  TraySnapshot snapshotCustoms;
  WindowRef window;
  PMPrintSession session;
} TrayListData;

SInt32 TrayList1MGetAllTrayMIBOptionByThread(WaitDialog *dialog);
SInt32 TrayList2MGetAllTrayMIBOptionByThread(WaitDialog *dialog);
// Makes tray the selected one (the title, the media menus follow; 1M updates).
void TrayListSelectTray(TrayListData *data, SInt32 tray);

// ---- Per-tray rule evaluation (tray_rules.cc) ---------------------------------------------
CFStringRef TrayList1MGetJobTicketPPDDict(TrayListData *data, const char *keyword, PMPrintSession session,
                                          Boolean *mustRelease);
Boolean bTrayList1MDlgEntry(const char *key);
Boolean bTrayCstMatchConditionArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                       const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, TrayListData *data,
                                       WindowRef window, PMPrintSession session, Boolean uicst);
SInt32 oTrayCstUpdateUIConstraintsArgument(ControlTableRow rows[], SInt32 rowCount, const _KEYTABLE_UICST_PPD keys[],
                                           SInt32 keyCount, TrayListData *data, WindowRef window,
                                           PMPrintSession session, const CSTHintArea *hint, Boolean uicst);
SInt32 oTrayListCstUpdateUIConstraintsArgument(ControlTableRow rows[], SInt32 rowCount,
                                               const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, TrayListData *data,
                                               WindowRef window, SInt32 reason, Boolean uicst);

}  // extern "C"

#endif
