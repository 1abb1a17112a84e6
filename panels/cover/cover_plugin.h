// The Cover panel's plug-in object: the factory, the panel's function
// table, the per-print-dialog context (the chosen main pane and the Cover
// detail view) and the forwarders. The panel has no sub-dialogs.
//
// Include as "cover_plugin.h" (include dir panels/cover/).
#ifndef PANELS_COVER_COVER_PLUGIN_H
#define PANELS_COVER_COVER_PLUGIN_H

#include "cf.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "panelkit/panel_templates.h"
#include "printing.h"
#include "tray_detail_view.h"

extern "C" {

#define kCoverPluginName CFSTR("Cover")
#define kCoverBundleID CFSTR("jp.tessaro.print.pde.V380.Cover")
enum : OSType { kCoverSignature = TESSARO_FOURCC('T', 'S', 'C', 'v') };
enum { kCoverMain1MP = 1, kCoverMain2MP = 2 };

// The Cover view uses the Tray view's record: browser, handlers, the
// option records and the job item.
typedef TrayDetailView CoverDetailView;

typedef struct CoverPluginContext {
  SInt32 mainId;
  void *mainData;
  const PanelCallbackTable *mainTable;
  CoverDetailView detailView;
  PMPrintSession session;
} CoverPluginContext;

extern const PanelCallbackTable kCoverPluginVTable;
extern const MainKeyTableRow kCoverMainKeyTable[3];

__attribute__((visibility("default"))) void *CoverPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID);

OSStatus CoverPluginCreateContext(void **panelData, PMPrintSession session);
void CoverPluginReleaseContext(void *panelData);
OSStatus CoverPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup);
OSStatus CoverPluginOnOpen(void *panelData, void *arg);
OSStatus CoverPluginOnClose(void *panelData);
OSStatus CoverPluginOnUpdate(void *panelData, SInt32 reason);
OSStatus CoverPluginOnOK(void *panelData);
void CoverPluginOnReset(void *panelData);
OSStatus CoverPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus CoverPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus CoverPluginGetTitle(void *panelData, CFStringRef *title);
OSStatus CoverPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values);

CoverPluginContext *CoverPluginGetContextArgument(PMPrintSession session);
SInt32 CoverPluginGetUIGroupID(void *panelData, SInt16 index);
SInt32 CoverPluginGetDialogGroupCount(void);
CoreDialog *CoverPluginGetDialogData(void *panelData, SInt32 groupId);

const PanelCallbackTable *CoverMain1MPQueryInterface(void);
const PanelCallbackTable *CoverMain2MPQueryInterface(void);

// The detail view (cover_detail_view.cc).
OSStatus CoverDetailViewInitializeArgument(CoverDetailView *view, PMPrintSession session);
OSStatus CoverDetailViewUpdateArgument(CoverDetailView *view, PMPrintSession session);
OSStatus CoverDetailViewFinalize(CoverDetailView *view);
// The text of line kind (1 heading .. 12 separator), NULL when none.
CFStringRef CoverDetailCopyLineText(const CoverDetailView *view, SInt32 kind);

}  // extern "C"

#endif
