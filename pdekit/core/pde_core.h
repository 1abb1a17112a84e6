// The panel core's entry and life cycle: the CFPlugIn factory of every
// 32-bit panel, the dialog-extension object the print dialog drives, the
// per-dialog context (at most ten at a time, found by print session), and the
// model package's fixed paths.
//
// Include as "core/pde_core.h" (include dir pdekit/) or "pde_core.h".
#ifndef PDEKIT_CORE_PDE_CORE_H
#define PDEKIT_CORE_PDE_CORE_H

#include "carbon.h"
#include "cf.h"
#include "core/core_parts.h"
#include "pde.h"
#include "plugin.h"
#include "printing.h"
#include "store/preference_lists.h"
#include "store/store_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Status codes ---------------------------------------------------------------
enum {
  kPDECoreRefused = -9530,  // the panel does not take part in this print dialog
  // The panels' names of two basic codes; the values have one home each.
  kPDECoreOutOfMemory = memFullErr,
  kPDECoreEventNotHandled = eventNotHandledErr
};

// ---- The panel's operations -------------------------------------------------------
// SaveData and LoadData get a kind of PDEDictionaryKind (store/preference_lists.h).
// Reasons of OnUpdate.
enum {
  kPDEUpdateRefresh = 0,
  kPDEUpdateCoreControl = 1,
  kPDEUpdateBeforePrint = 2
};

typedef OSStatus (*PanelCreateContextProc)(void **panelData, PMPrintSession session);
typedef void (*PanelReleaseContextProc)(void *panelData);
typedef OSStatus (*PanelOnEmbedProc)(void *panelData, ControlRef pane, ControlRef detailGroup);
typedef OSStatus (*PanelOnOpenProc)(void *panelData, void *reserved);
typedef OSStatus (*PanelOnCloseProc)(void *panelData);
typedef OSStatus (*PanelOnUpdateProc)(void *panelData, SInt32 reason);
typedef OSStatus (*PanelOnOKProc)(void *panelData);
typedef void (*PanelOnResetProc)(void *panelData);
typedef void (*PanelReservedProc)(void);
typedef OSStatus (*PanelSaveDataProc)(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
typedef OSStatus (*PanelLoadDataProc)(void *panelData, CFMutableDictionaryRef dict, SInt32 kind);
typedef OSStatus (*PanelGetTitleProc)(void *panelData, CFStringRef *title);
typedef OSStatus (*PanelGetSummaryProc)(void *panelData, CFMutableArrayRef titles,
                                        CFMutableArrayRef values);

// Fourteen slots; an empty (NULL) slot means nothing to do.
typedef struct PanelCallbackTable {
  PanelCreateContextProc CreateContext;    // 0: non-zero refuses the panel
  PanelReleaseContextProc ReleaseContext;  // 1
  PanelOnEmbedProc OnEmbed;                // 2: pane 3100, detail group 3000
  PanelOnOpenProc OnOpen;                  // 3
  PanelOnCloseProc OnClose;                // 4
  PanelOnUpdateProc OnUpdate;              // 5
  PanelOnOKProc OnOK;                      // 6: non-zero refuses the print
  PanelOnResetProc OnReset;                // 7
  PanelReservedProc reserved8;             // 8: never called
  PanelSaveDataProc SaveData;              // 9
  PanelLoadDataProc LoadData;              // 10
  PanelGetTitleProc GetTitle;              // 11: the core takes over the string on 0
  PanelGetSummaryProc GetSummary;          // 12
  PanelReservedProc reserved13;            // 13: never called
} PanelCallbackTable;

// ---- The core's own controls ---------------------------------------------------------
// Nib "Core", window "MainFrame", signature 'TSCo'.
enum { kPDECoreControlSignature = TESSARO_FOURCC('T', 'S', 'C', 'o') };
enum {
  kPDECoreFrameID = 1000,
  kPDECoreViewTypeID = 1100,
  kPDECoreDeviceButtonID = 1101,
  kPDECoreResetButtonID = 1102,
  kPDECoreHintIconID = 1200,
  kPDECoreHintTextID = 1201,
  kPDECorePaperViewGroupID = 2000,
  kPDECoreDetailGroupID = 3000,
  kPDECorePanelPaneID = 3100
};
// Window "Wait" of the same nib: message text and Cancel button.
enum {
  kPDECoreWaitTextID = 5300,
  kPDECoreWaitCancelID = 5301
};
// Positions in the context's core controls, in the order of kCoreControlTable.
enum {
  kCoreCtlFrame = 0,
  kCoreCtlViewType,
  kCoreCtlPaperView,
  kCoreCtlDetail,
  kCoreCtlPane,
  kCoreCtlDevice,
  kCoreCtlReset,
  kCoreCtlHintIcon,
  kCoreCtlHintText,
  kCoreCtlCount
};

typedef struct CoreControlRow {
  SInt32 controlID;
  OSType kind;  // 'upan', 'rgrp', 'push', 'picn', 'stxt', 'grpb'
} CoreControlRow;
extern const CoreControlRow kCoreControlTable[kCoreCtlCount];

// View states of control 1100.
enum { kPDEViewPaper = 1, kPDEViewDetail = 2 };

// ---- The per-dialog context ------------------------------------------------------------
enum { kPDECoreContextMax = 10 };

struct PDECoreContext {
  const PanelCallbackTable *table;
  WindowRef window;          // the print dialog window that owns the parent pane
  ControlRef parentPane;     // the user pane the print dialog gave to Initialize
  PMPrintSession session;    // the registry key
  ControlRef defaultButton;
  ControlRef cancelButton;
  EventHandlerUPP handler;
  EventHandlerRef defaultButtonHandler;
  EventHandlerRef cancelButtonHandler;
  EventHandlerRef windowHandler;
  EventHandlerRef coreControlHandlers[kCoreCtlCount];
  CFStringRef pluginName;    // not owned
  CFMutableStringRef title;  // owned
  ControlRef coreControls[kCoreCtlCount];
  SInt32 viewState;
  // Each part's per-dialog record (core/core_parts.h), owned through the
  // part's operations.
  void *parts[kPDECorePartCount];
  Boolean initialized;
  Boolean embedded;
  Boolean open;
  Boolean printed;
  Boolean presetCustom;
  Boolean cleaned;
  SInt32 okTriggerKind;
  Boolean okTriggerDefault;
  Boolean okTriggerOther;
  SInt32 connectionType;      // -1 until known
  CFStringRef deviceAddress;  // owned
  SInt32 modelCheck;          // -1 until known
  WindowRef alertWindow;
  // Owned: the model key, queue name, cipher parameters, encryption targets,
  // preference-list stamps and conversion dictionary of this context.
  PDECoreStoreContext *store;
  void *panelData;
};

// ---- Plug-in identity and factory -----------------------------------------------------
// The body of every panel's exported factory. Returns the IUnknown object or
// NULL (no bundle, no usable "CFPlugInTypes" entry for typeID, no memory).
void *CorePluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID, CFStringRef pluginName,
                        CFStringRef bundleID, const PanelCallbackTable *table);
// The panel's own bundle (not owned by the caller); looked up by identifier
// on first use and cached.
CFBundleRef PDECoreGetBundle(void);
CFBundleRef PDECoreRetainBundle(void);
// The bundle identifier and plug-in name the factory was given (not owned).
CFStringRef PDECoreGetBundleIdentifier(void);
CFStringRef PDECoreGetBundleName(void);

// The COM entries (through the function tables; exposed for tests).
HRESULT MyIUnknownQueryInterface(void *thisPointer, REFIID iid, LPVOID *out);
ULONG MyIUnknownRetain(void *thisPointer);
ULONG MyIUnknownRelease(void *thisPointer);
OSStatus MyPMPluginRetain(PMPlugInHeaderInterface *object);
OSStatus MyPMPluginRelease(PMPlugInHeaderInterface **objectPtr);
OSStatus MyPMPluginGetAPIVersion(PMPlugInHeaderInterface *object, PMPlugInAPIVersion *version);
OSStatus MyPDEPlugInPrologue(PMPDEContext *context, OSType *creator, CFStringRef *kind,
                             CFStringRef *title, UInt32 *maxWidth, UInt32 *maxHeight);
OSStatus MyPDEPlugInInitialize(PMPDEContext context, PMPDEFlags *flags, PMPDERef ref,
                               ControlRef parentPane, PMPrintSession session);
OSStatus MyPDEPlugInSync(PMPDEContext context, PMPrintSession session, Boolean reinitialize);
OSStatus MyPDEPlugInGetSummaryText(PMPDEContext context, CFArrayRef *titles, CFArrayRef *values);
OSStatus MyPDEPlugInOpen(PMPDEContext context);
OSStatus MyPDEPlugInClose(PMPDEContext context);
OSStatus MyPDEPlugInTerminate(PMPDEContext context, OSStatus status);

// ---- Life cycle ---------------------------------------------------------------------------
PDECoreContext *PDECoreCreateContext(CFStringRef pluginName, const PanelCallbackTable *table);
OSStatus PDECoreOnPrologue(PDECoreContext *context, OSType *creator, CFStringRef *kind,
                           CFStringRef *title, UInt32 *maxWidth, UInt32 *maxHeight);
OSStatus PDECoreOnInitialize(PDECoreContext *context, PMPDEFlags *flags, PMPDERef ref,
                             ControlRef parentPane, PMPrintSession session);
OSStatus PDECoreOnSync(PDECoreContext *context, PMPrintSession session, Boolean reinitialize);
OSStatus PDECoreOnOpen(PDECoreContext *context);
OSStatus PDECoreOnClose(PDECoreContext *context);
OSStatus PDECoreOnTerminate(PDECoreContext *context);
OSStatus PDECoreOnGetSummaryText(PDECoreContext *context, CFArrayRef *titles, CFArrayRef *values);
OSStatus PDECoreEmbed(PDECoreContext *context);
void PDECoreReleaseContextArgument(PMPrintSession session);
// The same for a context in hand (also one that never got a session).
void PDECoreReleaseContext(PDECoreContext *context);
// The panel's OnReset; 0 when the slot is empty.
OSStatus PDECoreReset(PDECoreContext *context);
// Asks the print dialog to give the pane the height (the width is ignored).
OSStatus PDECoreResizePDEArgument(UInt32 width, UInt32 height, PMPrintSession session);
// Once per ticket: drops the PPD's own option keywords from the ticket's PPD
// dictionary and marks it with "DictionaryCompact" = "True".
OSStatus PDECoreCompactDictionary(PMPrintSession session);

// The panel's four-character code for a plug-in name ('TSFn', 'TSIq',
// 'TSTr', 'TSCv'); 0 for another name.
OSType PDECoreGetPanelCreator(CFStringRef pluginName);

// ---- Registry and accessors ----------------------------------------------------------------
// A session without a context gives NULL, false, 0 or -1 and changes nothing.
// (The store answers the model, queue, cipher, stamp and model-dictionary
// accessors; see store/store_context.h.)
PDECoreContext *PDECoreGetContextArgument(PMPrintSession session);
SInt32 PDECoreGetContextIndexArgument(PMPrintSession session);
PDECoreContext *PDECoreGetContextByIndex(SInt32 index);
WindowRef PDECoreGetRootWindowArgument(PMPrintSession session);
ControlRef PDECoreGetUserPaneArgument(PMPrintSession session);
CFStringRef PDECoreGetPluginNameArgument(PMPrintSession session);
SInt32 PDECoreGetViewStateArgument(PMPrintSession session);
Boolean PDECoreIsInitializedArgument(PMPrintSession session);
Boolean PDECoreIsEmbededArgument(PMPrintSession session);
Boolean PDECoreIsOpenPDEArgument(PMPrintSession session);
Boolean PDECoreIsPrintedArgument(PMPrintSession session);
Boolean PDECoreIsPresetCustomArgument(PMPrintSession session);
// The printed flag, as OK or Preview sets it; the 64-bit panel sets it for its
// print-time sequence.
void PDECoreSetPrintedArgument(PMPrintSession session, Boolean printed);
// For the 64-bit panel, which has no pane of the print dialog: a context bound
// to the session (model, printer and encryption targets recorded), NULL when
// the model package does not enable the panel for the session's PPD, the
// session has a context already, or all ten slots are taken. Released with
// PDECoreReleaseContext.
PDECoreContext *PDECoreCreateSessionContext(CFStringRef pluginName, PMPrintSession session);

// ---- Model package paths (new strings; caller releases) ------------------------------------
CFStringRef PDECoreCopyDriverRootPathString(void);
CFStringRef PDECoreCopyPictDirectoryPathString(void);
CFStringRef PDECoreCopyIconDirectoryPathString(void);
CFStringRef PDECoreCopyPDEPlistPathString(void);
CFStringRef PDECoreCopyUICSTPlistPathString(void);
CFStringRef PDECoreCopyCSTPlistPathString(void);
CFStringRef PDECoreCopyEXTPlistPathString(void);

#ifdef __cplusplus
}
#endif

#endif
