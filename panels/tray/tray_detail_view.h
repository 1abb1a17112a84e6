// The Tray detail view: the text list the core shows in its detail group
// instead of the sheet preview, one block per installed tray (and the job's
// own block in pane 2M with the "Auto" slot) with the media each one holds.
// Its building blocks (item records, option records, line texts) are shared
// with the Cover detail view.
//
// Include as "tray_detail_view.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_TRAY_DETAIL_VIEW_H
#define PANELS_TRAY_TRAY_DETAIL_VIEW_H

#include "bound/control_data.h"
#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"
#include "printing.h"

extern "C" {

enum { kTrayDetailOptionCount = 5 };  // TSInputSlot, MediaType, TSMediaColor, Prepunched, TSMediaWeight

// One block of lines. Strings are borrowed (from the ticket, the model
// dictionary or the option records).
typedef struct TrayDetailItem {
  Boolean shown;
  SInt32 number;  // 0 the job, n tray n
  CFStringRef values[kTrayDetailOptionCount];
} TrayDetailItem;

// A data browser answered through the core's bridge: the browser's item-data
// and notification callbacks become ('OsHp', 5) and ('OsHp', 6) events of
// the browser, which these handlers pass to the owner's procedures.
typedef OSStatus (*TrayBrowserItemDataProc)(void *owner, const DBItemDataEventArgs *args);
typedef void (*TrayBrowserNotifyProc)(void *owner, const DBNotificationEventArgs *args);
typedef struct TrayBrowserHandlers {
  EventHandlerUPP itemDataUPP;
  EventHandlerRef itemDataRef;
  EventHandlerUPP notificationUPP;
  EventHandlerRef notificationRef;
  TrayBrowserItemDataProc itemData;
  TrayBrowserNotifyProc notify;
  void *owner;
} TrayBrowserHandlers;
// Installs both handlers and the bridge callbacks (and, with dataColumn, the
// detail views' one text column 'data' when the browser has none); the
// callbacks' status.
OSStatus TrayBrowserInstall(TrayBrowserHandlers *handlers, ControlRef browser, TrayBrowserItemDataProc itemData,
                            TrayBrowserNotifyProc notify, void *owner, Boolean dataColumn);
void TrayBrowserRemove(TrayBrowserHandlers *handlers);

typedef struct TrayDetailView {
  ControlRef browser;
  ControlRef trayPopup;
  TrayBrowserHandlers handlers;
  Boolean available;
  PPDUIOption *options[kTrayDetailOptionCount];
  TrayDetailItem job;
  SInt32 trayCount;
  TrayDetailItem *trays;
  Boolean *states;      // pop-up item states at the last look
  Boolean *newStates;
  SInt32 stateCount;
  Boolean autoSlot;
  Boolean jobBlock;     // the pane lists the job's own block while its slot is "Auto"
  OSType signature;     // 'TSTr' or 'TSCv'
} TrayDetailView;

// Shared blocks. Fill from the dictionary (the ticket's PPD dictionary or a
// "TrayListSetting" entry): each value normalised through its option.
void TrayDetailMakeOptions(TrayDetailView *view, PMPrintSession session);
void TrayDetailDeleteOptions(TrayDetailView *view);
void UpdateTrayInfoItem(TrayDetailView *view, TrayDetailItem *item, CFDictionaryRef source, Boolean withInputSlot);
void ValidateTrayInfoItem(TrayDetailView *view, TrayDetailItem *item);
// The text of one line (identifier modulo 100 = line kind), NULL when none.
// jobHeading: the job item's heading shows "<InputSlot>: <slot>".
CFStringRef TrayDetailCopyLineText(const TrayDetailView *view, const TrayDetailItem *item, SInt32 kind,
                                   Boolean jobHeading);

OSStatus TrayDetailViewInitializeArgument(TrayDetailView *view, ControlRef detailGroup, PMPrintSession session);
OSStatus TrayDetailViewUpdateArgument(TrayDetailView *view, PMPrintSession session);
OSStatus TrayDetailViewFinalize(TrayDetailView *view);
Boolean GetTrayTicketInfoArgument(TrayDetailView *view, PMPrintSession session);
// Lists the items (Tray: per shown tray, and the job in 2M with "Auto").
void TrayDetailListItems(TrayDetailView *view, Boolean withJob);
// The enabled states of the pop-up's items (count entries).
void GetPopupButtonItemState(ControlRef popup, Boolean *states, SInt32 count);

}  // extern "C"

#endif
