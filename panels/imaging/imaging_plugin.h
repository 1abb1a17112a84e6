// The Imaging panel's plug-in object: the factory, the panel's function
// table, the choice of one main pane ("Imaging"/"Main"/"DialogType": 1MP, 2M,
// 3M or 4M), the sub-dialogs of its two groups (quality adjustment and
// profile manager), and the fan-out of every life-cycle call to the pane,
// the dialogs, the colour profile store and the detail view.
//
// Include as "imaging_plugin.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_IMAGING_PLUGIN_H
#define PANELS_IMAGING_IMAGING_PLUGIN_H

#include "cf.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "imaging_detail_view.h"
#include "panelkit/panel_templates.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kImagingPluginName CFSTR("Imaging")
#define kImagingBundleID CFSTR("jp.tessaro.print.pde.V380.Imaging")
enum { kImagingSignature = TESSARO_FOURCC('T', 'S', 'I', 'q') };

// Main pane ids.
enum { kImageMain1MP = 1, kImageMain2M = 2, kImageMain3M = 3, kImageMain4M = 4 };
// UI group ids.
enum { kImageGroupQualityAdjustment = 1, kImageGroupProfileManage = 5 };

typedef struct ProfileContext ProfileContext;

// A dialog row's salvage function: takes the ticket's values into the dialog.
typedef void (*ImageSalvageProc)(PMPrintSession session);

// One per print dialog; zero-filled at creation.
typedef struct ImagePluginContext {
  SInt32 mainId;                        // 1 1MP, 2 2M, 3 3M, 4 4M; 0 none
  void *mainData;                       // the pane's data record
  const PanelCallbackTable *mainTable;  // the pane's function table
  ImageDetailView detailView;
  SInt32 qualityAdjustmentId;           // 1 to 4; 0 none
  CoreDialog *qualityAdjustmentDialog;
  ProfileContext *profileContext;       // NULL when the model has no "MIB"
  SInt32 profileManageId;               // 5; 0 none
  CoreDialog *profileManageDialog;
  PMPrintSession session;
} ImagePluginContext;

extern const PanelCallbackTable kImagePluginVTable;
extern const MainKeyTableRow kImageMainKeyTable[5];
extern const UIGroupTableRow kImageUIGroups[2];
extern const DialogKeyTableRow kQualityAdjustmentKeyTable[5];
extern const DialogKeyTableRow kManageProfileKeyTable[2];

// The exported factory named in the bundle's Info.plist.
__attribute__((visibility("default"))) void *ImagePluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID);

OSStatus ImagePluginCreateContext(void **panelData, PMPrintSession session);
void ImagePluginReleaseContext(void *panelData);
OSStatus ImagePluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup);
OSStatus ImagePluginOnOpen(void *panelData, void *arg);
OSStatus ImagePluginOnClose(void *panelData);
OSStatus ImagePluginOnUpdate(void *panelData, SInt32 reason);
OSStatus ImagePluginOnOK(void *panelData);
void ImagePluginOnReset(void *panelData);
OSStatus ImagePluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImagePluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus ImagePluginGetTitle(void *panelData, CFStringRef *title);
OSStatus ImagePluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values);

// The panel data of the session's core context, NULL without one.
ImagePluginContext *ImagePluginGetContextArgument(PMPrintSession session);
// Lets the chosen sub-dialog of each group take the ticket's values.
void ImagePluginSalvageJobTicketValueArgument(PMPrintSession session);
// Group look-ups: the id of row index 0 or 1 (else 0), the number of groups,
// and a group's dialog (NULL for an unknown group or no dialog).
SInt32 ImagePluginGetUIGroupID(ImagePluginContext *context, SInt16 index);
SInt32 ImagePluginGetDialogGroupCount(void);
CoreDialog *ImagePluginGetDialogData(ImagePluginContext *context, SInt32 groupId);

// The text of key in the bundle's "Localizable" table (the key itself
// without a translation); a new string.
CFStringRef ImagePluginCopyLocalizedString(CFStringRef key);

// The panes' tables, defined with the panes.
const PanelCallbackTable *ImageMain1MPQueryInterface(void);
const PanelCallbackTable *ImageMain2MQueryInterface(void);
const PanelCallbackTable *ImageMain3MQueryInterface(void);
const PanelCallbackTable *ImageMain4MQueryInterface(void);

#ifdef __cplusplus
}
#endif

#endif
