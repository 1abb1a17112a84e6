// The Tray panel's plug-in object: the factory, the panel's function table,
// the per-print-dialog context (the chosen main pane, the three sub-dialog
// groups, the tray detail view and the tray media context) and the fan-out
// of the life-cycle calls.
//
// Include as "tray_plugin.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_TRAY_PLUGIN_H
#define PANELS_TRAY_TRAY_PLUGIN_H

#include "cf.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "panelkit/panel_templates.h"
#include "printing.h"
#include "tray_detail_view.h"
#include "tray_media.h"

extern "C" {

#define kTrayPluginName CFSTR("Tray")
#define kTrayBundleID CFSTR("jp.tessaro.print.pde.V380.Tray")
// The signature half of the ControlIDs that tray_rules.cc passes to GetControlByID, and the
// creator code under which it registers its warning icon. A control that carries another signature
// is not found there.
enum : OSType { kTraySignature = TESSARO_FOURCC('T', 'S', 'T', 'r') };

enum { kTrayMain1M = 1, kTrayMain2M = 2, kTrayMain1P = 3 };
enum { kTrayGroupPaperTypeSet = 1, kTrayGroupTrayList = 2, kTrayGroupCarbonCopy = 3 };
// These ids continue after the main pane ids 1 to 3, so a pane id and a dialog id never share a
// number. The group ids above start again at 1, so a bare number does not tell a group from a
// pane.
enum {
  kTrayDialogPaperType2M = 4,
  kTrayDialogTrayList1M = 5,
  kTrayDialogTrayList2M = 6,
  kTrayDialogCarbonCopy1M = 7
};

// The detail view and the media context are held by value, so a pointer to either is valid only as
// long as this context is.
typedef struct TrayPluginContext {
  SInt32 mainId;
  void *mainData;
  const PanelCallbackTable *mainTable;
  SInt32 trayListId;
  CoreDialog *trayListDialog;
  SInt32 paperTypeId;
  CoreDialog *paperTypeDialog;
  SInt32 carbonCopyId;
  CoreDialog *carbonCopyDialog;
  TrayDetailView detailView;
  TrayMediaContext media;
  PMPrintSession session;
} TrayPluginContext;

// Salvage and Reflect of a dialog key row (its first and third reserved slot).
typedef OSStatus (*TrayTicketTransferProc)(PMPrintSession session);

extern const PanelCallbackTable kTrayPluginVTable;
// The array bounds are part of the declared types. A definition with another number of rows does
// not compile where this header is included, so adding a row means changing the bound here too.
extern const MainKeyTableRow kTrayMainKeyTable[4];
extern const UIGroupTableRow kTrayUIGroups[3];
extern const DialogKeyTableRow kTrayListKeyTable[3];
extern const DialogKeyTableRow kPaperTypeSetKeyTable[2];
extern const DialogKeyTableRow kCarbonCopyKeyTable[2];

// CFPlugIn looks a factory up by its symbol name, which is why it needs both C linkage and default
// visibility.
__attribute__((visibility("default"))) void *TrayPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID);

OSStatus TrayPluginCreateContext(void **panelData, PMPrintSession session);
void TrayPluginReleaseContext(void *panelData);
OSStatus TrayPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup);
OSStatus TrayPluginOnOpen(void *panelData, void *arg);
OSStatus TrayPluginOnClose(void *panelData);
OSStatus TrayPluginOnUpdate(void *panelData, SInt32 reason);
OSStatus TrayPluginOnOK(void *panelData);
void TrayPluginOnReset(void *panelData);
OSStatus TrayPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus TrayPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus TrayPluginGetTitle(void *panelData, CFStringRef *title);
OSStatus TrayPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values);

TrayPluginContext *TrayPluginGetContextArgument(PMPrintSession session);
SInt32 TrayPluginGetUIGroupID(void *panelData, SInt16 index);
SInt32 TrayPluginGetDialogGroupCount(void);
CoreDialog *TrayPluginGetDialogData(void *panelData, SInt32 groupId);
// This pair returns void and so does not fit TrayTicketTransferProc, unlike the CarbonCopy1M pair
// at the end of this header.
void TrayPluginSalvageJobTicketValueArgument(PMPrintSession session);
void TrayPluginReflectJobTicketValueArgument(PMPrintSession session);

// Panes (tray_main_panes.cc) and sub-dialogs.
const PanelCallbackTable *TrayMain1MQueryInterface(void);
const PanelCallbackTable *TrayMain2MQueryInterface(void);
const PanelCallbackTable *TrayMain1PQueryInterface(void);
const DialogCallbackTable *TrayList1MDlgQueryInterface(void);
const DialogCallbackTable *TrayList2MDlgQueryInterface(void);
const DialogCallbackTable *PaperType2MDlgQueryInterface(void);
const DialogCallbackTable *CarbonCopy1MDlgQueryInterface(void);
// Both match TrayTicketTransferProc. Keep them in step with that typedef, since a call through a
// pointer of another function type is undefined.
OSStatus CarbonCopy1MDlgSalvageDataFromJobTicketArgument(PMPrintSession session);
OSStatus CarbonCopy1MDlgReflectJobTicketFromDataArgument(PMPrintSession session);

}  // extern "C"

#endif
