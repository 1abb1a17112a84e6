// The Finishing panel's plug-in object: the layer between the core, which
// drives the panel through its PanelCallbackTable, and the panel's own code:
// one main pane chosen by the model's customization list ("Finishing"
// section, "Main"/"DialogType") and up to four sub-dialogs, one variant per
// UI group.
//
// Include as "finishing_plugin.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_FINISHING_PLUGIN_H
#define PANELS_FINISHING_FINISHING_PLUGIN_H

#include "cf.h"
#include "core/pde_core.h"
#include "detail_settings.h"
#include "dialogs/core_dialog.h"
#include "panelkit/panel_templates.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kFinishingPluginName CFSTR("Finishing")
#define kFinishingBundleID CFSTR("jp.tessaro.print.pde.V380.Finishing")
enum { kFinishingSignature = TESSARO_FOURCC('T', 'S', 'F', 'n') };

// Main pane ids.
enum { kFinishingMain1M = 1, kFinishingMain2M = 2, kFinishingMain1P = 3 };
// UI group ids.
enum {
  kFinishingGroupImageShift = 1,
  kFinishingGroupChapter = 2,
  kFinishingGroupDivideOutput = 3,
  kFinishingGroupPrintPosition = 4
};

// One per print dialog; zero-filled at creation. A group without a dialog
// has id 0 and a NULL dialog.
typedef struct FinishingPluginContext {
  SInt32 mainId;                          // 1 pane 1M, 2 pane 2M, 3 pane 1P; 0 none
  void *mainData;                         // the pane's data record
  const PanelCallbackTable *mainTable;    // the pane's function table
  SInt32 imageShiftId;                    // 4, 5, 6 or 0
  CoreDialog *imageShiftDialog;
  SInt32 chapterId;                       // 7 or 0
  CoreDialog *chapterDialog;
  SInt32 divideOutputId;                  // 8 or 0
  CoreDialog *divideOutputDialog;
  SInt32 printPositionId;                 // 9 or 0
  CoreDialog *printPositionDialog;
  FnDetailSetDlgData detailSetDlg;  // the detail-settings dialog
  FnDetailViewData detailView;      // the detail info view
  PMPrintSession session;
} FinishingPluginContext;

// The panel's function table, as given to CorePluginFactory.
extern const PanelCallbackTable kFinishingPluginVTable;
// The panel's template tables (registered before the first context).
extern const MainKeyTableRow kFinishingMainKeyTable[4];
extern const UIGroupTableRow kFinishingUIGroups[4];
extern const DialogKeyTableRow kImageShiftKeyTable[4];
extern const DialogKeyTableRow kChapterKeyTable[2];
extern const DialogKeyTableRow kDivideOutputKeyTable[2];
extern const DialogKeyTableRow kPrintPositionKeyTable[2];

// The exported factory named in the bundle's Info.plist.
__attribute__((visibility("default"))) void *FinishingPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID);

OSStatus FinishingPluginCreateContext(void **panelData, PMPrintSession session);
void FinishingPluginReleaseContext(void *panelData);
OSStatus FinishingPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup);
OSStatus FinishingPluginOnOpen(void *panelData, void *arg);
OSStatus FinishingPluginOnClose(void *panelData);
OSStatus FinishingPluginOnUpdate(void *panelData, SInt32 reason);
OSStatus FinishingPluginOnOK(void *panelData);
void FinishingPluginOnReset(void *panelData);
OSStatus FinishingPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus FinishingPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus FinishingPluginGetTitle(void *panelData, CFStringRef *title);
OSStatus FinishingPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values);

// The panel data of the session's core context, NULL without one.
FinishingPluginContext *FinishingPluginGetContextArgument(PMPrintSession session);
// The dialog of the UI group groupId (groups searched from the last), NULL
// when the group has no dialog or no group has the id.
CoreDialog *FinishingPluginGetDialogData(void *panelData, SInt32 groupId);
// The group id of UI-group row index (0 to 3), 0 for any other index.
SInt32 FinishingPluginGetUIGroupID(void *panelData, void *ignored, SInt16 index);
SInt32 FinishingPluginGetDialogGroupCount(void);

// The panes' and the sub-dialogs' tables (finishing_main.h, chapter_dialog.h,
// divide_output_dialog.h, print_position_dialog.h, image_shift_window.h).
const DialogCallbackTable *Chapter1MDlgQueryInterface(void);
const DialogCallbackTable *DivideOutput1MDlgQueryInterface(void);
const DialogCallbackTable *PrintPosition1MDlgQueryInterface(void);
const DialogCallbackTable *ImageShift1MDlgQueryInterface(void);
const DialogCallbackTable *ImageShift2MDlgQueryInterface(void);
const DialogCallbackTable *ImageShift3MDlgQueryInterface(void);
const PanelCallbackTable *FinishingMain1MQueryInterface(void);
const PanelCallbackTable *FinishingMain2MQueryInterface(void);
const PanelCallbackTable *FinishingMain1PQueryInterface(void);

#ifdef __cplusplus
}
#endif

#endif
