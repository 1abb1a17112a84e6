// The two views of the Finishing sub-dialogs' settings, both built from each
// dialog's title and summary: the detail-settings dialog (a tree of one top
// item per sub-dialog with one child per summary line; a row opens its
// dialog) and the detail info view (a one-column list in the core's detail
// group). Both are the toolbox's data browsers, with this file's item-data
// and notification callbacks; the records find themselves through a control
// property of their browser ('TSFn'/'Data', a control reference holds only
// 32 bits).
//
// Include as "detail_settings.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_DETAIL_SETTINGS_H
#define PANELS_FINISHING_DETAIL_SETTINGS_H

#include "carbon.h"
#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Control ids (signature 'TSFn').
enum {
  kFnDetailInfoList = 2001,
  kFnDetailSetText = 3001,
  kFnDetailSetBrowser = 3002,
  kFnDetailSetOpen = 3003,
  kFnDetailSetClose = 3201,
  kFnDetailSetHelp = 3203,
  kFnDetailSetExpandAll = 3205,
  kFnDetailSetCollapseAll = 3206
};

// The browsers' columns.
enum {
  kFnBrowserPropertyName = TESSARO_FOURCC('n', 'a', 'm', 'e'),
  kFnBrowserPropertyValue = TESSARO_FOURCC('v', 'a', 'l', 'u'),
  kFnBrowserPropertyData = TESSARO_FOURCC('d', 'a', 't', 'a')
};

typedef struct MyDBItem {
  SInt32 parentId;  // 0 for a top item
  SInt32 itemId;    // top: group id x 100; children: top id + 1, + 2, ...
  CFStringRef name;   // retained
  CFStringRef value;  // retained or NULL
  struct MyDBItem *children;
  SInt32 childCount;
} MyDBItem;

typedef struct FnDetailSetDlgData {
  WindowRef window;  // NULL while closed
  ControlRef text;          // 3001
  ControlRef browser;       // 3002
  ControlRef closeButton;   // 3201
  ControlRef helpButton;    // 3203
  ControlRef openButton;    // 3003
  ControlRef expandAll;     // 3205
  ControlRef collapseAll;   // 3206
  UInt32 itemCount;
  MyDBItem *items;          // top items
  SInt32 anchor;            // selection anchor item, 0 none
  Boolean busy;             // the dialog itself is changing the selection
  EventHandlerUPP controlHitUPP;
  EventHandlerRef controlHitHandler;
  PMPrintSession session;
  EventHandlerUPP commandUPP;
} FnDetailSetDlgData;

typedef struct FnDetailViewData {
  ControlRef browser;      // control 2001 of the print dialog window
  SInt32 *groupIds;        // room for 5
  SInt32 groupCount;
  SInt32 *itemIds;         // the rows, in order
  SInt32 itemCount;
  CFMutableArrayRef titles;         // one dialog title per listed group
  CFMutableArrayRef summaryTitles;  // one array per listed group
  CFMutableArrayRef summaryValues;  // one array per listed group
  PMPrintSession session;
} FnDetailViewData;

enum { kFnDetailViewGroupRoom = 5 };

// Runs the dialog for the groups; -1 when it is already open, the nib's
// status when the window cannot be made, else 0 once it has closed. Set
// data->session first.
OSStatus FnDetailSetDlgOpenDialog(FnDetailSetDlgData *data, const SInt32 groupIds[], UInt32 count);

// Binds the view to control 2001 of the session's print dialog window.
OSStatus FnDetailViewInitializeArgument(FnDetailViewData *data, PMPrintSession session);
// Rebuilds the list from the groups' dialogs (at most 5); nothing before the
// core frame is embedded. 0.
OSStatus FnDetailViewUpdate(FnDetailViewData *data, const SInt32 groupIds[], SInt32 count);
// Frees the id arrays and releases the three arrays. 0.
OSStatus FnDetailViewFinalize(FnDetailViewData *data);
// The tree.
MyDBItem *MyDBItemFindItem(MyDBItem *items, UInt32 count, SInt32 itemId);
void MySetupDBItem(MyDBItem *item, SInt32 parentId, SInt32 itemId, CFStringRef name, CFStringRef value);
struct CoreDialog;
Boolean MySetupDBSubItemsWithDialog(MyDBItem *item, struct CoreDialog *dialog);
void MyClearDBItem(MyDBItem *item);

#ifdef __cplusplus
}
#endif

#endif
