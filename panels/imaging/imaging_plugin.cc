// The Imaging panel's plug-in object: the layer between the core and the
// panel's own code.
#include "imaging_plugin.h"

#include <stddef.h>
#include <stdlib.h>

#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "profile_manager.h"
#include "profile_store.h"
#include "quality_adjustment.h"
#include "store/customization_lists.h"
#include "store/store_context.h"

extern "C" {

// Searched from the last pane row towards the first; the row of id 0 ends it.
const MainKeyTableRow kImageMainKeyTable[5] = {
    {kImageMain1MP, CFSTR("1MP"), ImageMain1MPQueryInterface},
    {kImageMain2M, CFSTR("2M"), ImageMain2MQueryInterface},
    {kImageMain3M, CFSTR("3M"), ImageMain3MQueryInterface},
    {kImageMain4M, CFSTR("4M"), ImageMain4MQueryInterface},
    {0, nullptr, nullptr},
};

// reserved[0] holds the row's salvage function (ImageSalvageProc).
#define SALVAGE(f) {reinterpret_cast<const void *>(f), nullptr, nullptr}
// The last row counts here: kImageUIGroups gives the length as 5, so the key "None" is found like
// the others and yields dialog id 0, which means no dialog. Matching goes by the second column, so
// "3M" gives index 2 and dialog id 3.
const DialogKeyTableRow kQualityAdjustmentKeyTable[5] = {
    {1, CFSTR("1M"), CFSTR("Imaging"), CFSTR("QualitySet1M"), QualityAdjustment1MDlgQueryInterface,
     SALVAGE(QualityAdjustment1MDlgSalvageDataFromJobTicketArgument)},
    {2, CFSTR("2M"), CFSTR("Imaging"), CFSTR("QualitySet2M"), QualityAdjustment2MDlgQueryInterface,
     SALVAGE(QualityAdjustment2MDlgSalvageDataFromJobTicketArgument)},
    {3, CFSTR("3M"), CFSTR("Imaging"), CFSTR("QualitySet3M"), QualityAdjustment3MDlgQueryInterface,
     SALVAGE(QualityAdjustment3MDlgSalvageDataFromJobTicketArgument)},
    {4, CFSTR("4M"), CFSTR("Imaging"), CFSTR("QualitySet4M"), QualityAdjustment4MDlgQueryInterface,
     SALVAGE(QualityAdjustment4MDlgSalvageDataFromJobTicketArgument)},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
#undef SALVAGE
// These rows leave reserved empty, so ImagePluginSalvageJobTicketValueArgument passes this group
// over.
const DialogKeyTableRow kManageProfileKeyTable[2] = {
    {5, CFSTR("1M"), CFSTR("Imaging"), CFSTR("ProfileManage1M"), Profile1MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};

// Walked first to last: also the order of loading, saving and deletion.
const UIGroupTableRow kImageUIGroups[2] = {
    {kImageGroupQualityAdjustment, CFSTR("QualityAdjustment"), offsetof(ImagePluginContext, qualityAdjustmentId),
     offsetof(ImagePluginContext, qualityAdjustmentDialog), 5, kQualityAdjustmentKeyTable},
    {kImageGroupProfileManage, CFSTR("ProfileManage"), offsetof(ImagePluginContext, profileManageId),
     offsetof(ImagePluginContext, profileManageDialog), 2, kManageProfileKeyTable},
};

}  // extern "C"

namespace {

const SInt32 kGroupCount = 2;
const SInt32 kMainRowCount = 4;

// The main count is 4 although the table has 5 rows: the closing row has neither a key to compare
// nor a function to call.
const PanelTemplateTables kImageTemplates = {kImageMainKeyTable, kMainRowCount, kImageUIGroups, kGroupCount};

// Every slot empty: what a dialog row without a table of its own runs.
const DialogCallbackTable kEmptyDialogTable = {};

// The offsets in kImageUIGroups are in bytes, hence the step through char *. The row's offset must
// name an SInt32 field of ImagePluginContext, and c must not be NULL.
SInt32 *GroupIdField(ImagePluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<SInt32 *>(reinterpret_cast<char *>(c) + row.dialogIdOffset);
}

// Returns the address of the slot rather than the dialog, so that creation can fill it and release
// can clear it. The caller has to test the slot itself for NULL.
CoreDialog **GroupDialogField(ImagePluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<CoreDialog **>(reinterpret_cast<char *>(c) + row.dialogOffset);
}

ImagePluginContext *C(void *panelData) { return static_cast<ImagePluginContext *>(panelData); }

// The caller owns the result and releases it when it is not NULL.
CFDictionaryRef CopySection(PMPrintSession session) {
  return MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kImagingPluginName);
}

// The group's chosen row (searched from the last), NULL when the section
// names none.
const DialogKeyTableRow *ChosenDialogRow(CFDictionaryRef section, const UIGroupTableRow &group,
                                         PMPrintSession session) {
  // The result points into a constant table, so it stays valid after the section is released. A
  // key that matches no row gives NULL, while "None" gives a real row with id 0; callers test for
  // both.
  CFStringRef typeKey = CustomDictGetDialogTypeKey(section, group.groupId, session);
  if (!typeKey) return nullptr;
  SInt32 index = DialogItemTableFindKey(group.dialogKeyRows, group.dialogKeyRowCount, typeKey);
  return index >= 0 ? &group.dialogKeyRows[index] : nullptr;
}

// Runs once on a zero-filled context. A group without a chosen row keeps its zero id and NULL
// dialog. For the key "2M" in the quality group, qualityAdjustmentId becomes 2 and the dialog is
// made for the window "QualitySet2M".
void CreateGroupDialogs(ImagePluginContext *c, CFDictionaryRef section) {
  for (const UIGroupTableRow &group : kImageUIGroups) {
    const DialogKeyTableRow *row = ChosenDialogRow(section, group, c->session);
    if (!row) continue;
    *GroupIdField(c, group) = row->dialogId;
    *GroupDialogField(c, group) = nullptr;
    if (row->dialogId == 0) continue;
    // A row that has an id but no function still gets a dialog, running on the table of empty
    // slots, so no NULL table is passed on.
    const DialogCallbackTable *table = row->QueryInterface ? row->QueryInterface() : &kEmptyDialogTable;
    CoreDialogCreateDataArgument(GroupDialogField(c, group), row->dialogId, kImagingPluginName, row->windowName,
                                 table, c->session);
  }
}

}  // namespace

extern "C" {

// Returns -50 without an output pointer, -108 without memory, -1 when the section names no usable
// pane, or the pane's own error. After the last two the context has already been handed out, with
// its store and perhaps pane data, so it must still go through ImagePluginReleaseContext.
OSStatus ImagePluginCreateContext(void **panelData, PMPrintSession session) {
  if (!panelData) return -50;
  // The zero fill is relied on later: every method here tests mainTable and the dialog slots for
  // NULL, and an early return leaves them that way.
  auto *c = static_cast<ImagePluginContext *>(calloc(1, sizeof(ImagePluginContext)));
  if (!c) return -108;
  CFDictionaryRef section = CopySection(session);
  *panelData = c;
  // Must be set before CreateGroupDialogs, which takes the session from the context.
  c->session = session;
  // The store comes first and does not depend on the pane: a model without
  // a usable pane still has one, released with the context.
  ImagePluginCreateProfileContextArgument(c, session);

  CFStringRef typeKey = CustomDictGetPluginTypeKey(section, session);
  SInt32 index = typeKey ? PluginItemTableFindKey(typeKey) : -1;
  const MainKeyTableRow *row = index >= 0 ? &kImageMainKeyTable[index] : nullptr;
  // The id test keeps the closing row out, whose QueryInterface is NULL and is called just below.
  if (!row || row->paneId == 0) {
    if (section) CFRelease(section);
    return -1;
  }
  c->mainId = row->paneId;
  c->mainTable = row->QueryInterface();
  if (c->mainTable->CreateContext) {
    OSStatus status = c->mainTable->CreateContext(&c->mainData, session);
    if (status != 0) {
      if (section) CFRelease(section);
      return status;
    }
  }
  // Reached only once the pane's data exists, so a pane that fails leaves both groups without
  // dialogs. The profile manager looks for the store while building its own data, which is why the
  // store is made before this.
  CreateGroupDialogs(c, section);
  if (section) CFRelease(section);
  return 0;
}

// Takes things down in order: pane, detail view, dialogs, then the profile store, whose tables the
// profile manager works on, and last the context itself. It also copes with a context whose
// creation stopped half way, since each part is tested or zero.
void ImagePluginReleaseContext(void *panelData) {
  ImagePluginContext *c = C(panelData);
  if (!c) return;
  if (c->mainTable && c->mainTable->ReleaseContext && c->mainData) c->mainTable->ReleaseContext(c->mainData);
  c->mainData = nullptr;
  ImageDetailViewFinalize(&c->detailView);
  for (const UIGroupTableRow &group : kImageUIGroups) {
    CoreDialog **dialog = GroupDialogField(c, group);
    if (*dialog) CoreDialogDeleteData(*dialog);
    *dialog = nullptr;
  }
  ImagePluginDeleteProfileContext(c);
  free(c);
}

// When the pane refuses to embed, its error is returned and the detail view is not set up.
OSStatus ImagePluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup) {
  ImagePluginContext *c = C(panelData);
  if (!c) return 0;
  if (c->mainTable && c->mainTable->OnEmbed) {
    OSStatus status = c->mainTable->OnEmbed(c->mainData, pane, detailGroup);
    if (status != 0) return status;
  }
  ImageDetailViewInitializeArgument(&c->detailView, detailGroup, c->session);
  return 0;
}

// A slot the pane leaves NULL means it has nothing to do and counts as success. The close, OK and
// title calls below follow the same rule.
OSStatus ImagePluginOnOpen(void *panelData, void *arg) {
  ImagePluginContext *c = C(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOpen) return 0;
  return c->mainTable->OnOpen(c->mainData, arg);
}

OSStatus ImagePluginOnClose(void *panelData) {
  ImagePluginContext *c = C(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnClose) return 0;
  return c->mainTable->OnClose(c->mainData);
}

// ImagePluginSaveData calls this too, whether or not the panel has been embedded, so the test for
// embedding has to stand here.
OSStatus ImagePluginOnUpdate(void *panelData, SInt32 reason) {
  ImagePluginContext *c = C(panelData);
  if (!c || !PDECoreIsEmbededArgument(c->session)) return 0;
  if (!c->mainTable || !c->mainTable->OnUpdate) return 0;
  return c->mainTable->OnUpdate(c->mainData, reason);
}

OSStatus ImagePluginOnOK(void *panelData) {
  ImagePluginContext *c = C(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOK) return 0;
  return c->mainTable->OnOK(c->mainData);
}

void ImagePluginOnReset(void *panelData) {
  ImagePluginContext *c = C(panelData);
  if (c && c->mainTable && c->mainTable->OnReset) c->mainTable->OnReset(c->mainData);
}

// The store is loaded first, then the pane, then the dialogs in group order. Only the pane's
// status is returned; what the dialogs report is dropped.
OSStatus ImagePluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  ImagePluginContext *c = C(panelData);
  if (!c) return 0;
  // Everything below reads the registered profiles.
  ImagePluginLoadProfileContext(c);
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->LoadData) status = c->mainTable->LoadData(c->mainData, dict, kind);
  for (const UIGroupTableRow &group : kImageUIGroups)
    if (CoreDialog *dialog = *GroupDialogField(c, group)) CoreDialogLoadData(dialog, dict, kind);
  if (PDECoreIsOpenPDEArgument(c->session)) PDECoreUpdateArgument(0, c->session);
  return status;
}

// The pane is updated before anything is written, so that the saved values are those its rules
// leave.
OSStatus ImagePluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  ImagePluginContext *c = C(panelData);
  if (!c) return 0;
  bool printed = PDECoreIsPrintedArgument(c->session);
  bool open = PDECoreIsOpenPDEArgument(c->session);
  // For a printed session, kind 2 skips the update but kind 1 still runs it. The reason passed on
  // is 1 with the panel open and 0 otherwise.
  if (!(printed && kind == 2)) ImagePluginOnUpdate(panelData, open ? 1 : 0);
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->SaveData) status = c->mainTable->SaveData(c->mainData, dict, kind);
  for (const UIGroupTableRow &group : kImageUIGroups)
    if (CoreDialog *dialog = *GroupDialogField(c, group)) CoreDialogSaveData(dialog, dict, kind);
  if (open && !printed) PDECoreUpdateArgument(0, c->session);
  return status;
}

OSStatus ImagePluginGetTitle(void *panelData, CFStringRef *title) {
  ImagePluginContext *c = C(panelData);
  if (!c || !c->mainTable || !c->mainTable->GetTitle) return 0;
  return c->mainTable->GetTitle(c->mainData, title);
}

// Rows are appended to both arrays, the pane's first and then those of each group, so their order
// here is the order in the summary. The result is 0 whatever the pane returns.
OSStatus ImagePluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  ImagePluginContext *c = C(panelData);
  if (!c) return 0;
  CFDictionaryRef section = CopySection(c->session);
  CFStringRef typeKey = CustomDictGetPluginTypeKey(section, c->session);
  // Pane 4M lists the quality-adjustment rows itself, behind its button.
  bool paneListsQuality = typeKey && CFStringCompare(typeKey, CFSTR("4M"), 0) == kCFCompareEqualTo;
  if (c->mainTable && c->mainTable->GetSummary) c->mainTable->GetSummary(c->mainData, titles, values);
  for (const UIGroupTableRow &group : kImageUIGroups) {
    CoreDialog *dialog = *GroupDialogField(c, group);
    if (!dialog) continue;
    // With pane 4M just this one group is left out; the profile manager's dialog is still asked.
    if (paneListsQuality && group.groupId == kImageGroupQualityAdjustment) continue;
    CoreDialogGetSummary(dialog, titles, values, 0);
  }
  if (section) CFRelease(section);
  return 0;
}

// The entries are matched by position, so their order must follow PanelCallbackTable: SaveData
// stands before LoadData, and a nullptr keeps its place.
const PanelCallbackTable kImagePluginVTable = {
    ImagePluginCreateContext,
    ImagePluginReleaseContext,
    ImagePluginOnEmbed,
    ImagePluginOnOpen,
    ImagePluginOnClose,
    ImagePluginOnUpdate,
    ImagePluginOnOK,
    ImagePluginOnReset,
    nullptr,
    ImagePluginSaveData,
    ImagePluginLoadData,
    ImagePluginGetTitle,
    ImagePluginGetSummary,
    nullptr,
};

// The context is borrowed from the core and must not be freed by the caller.
ImagePluginContext *ImagePluginGetContextArgument(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context ? static_cast<ImagePluginContext *>(context->panelData) : nullptr;
}

// Works from the customization section and not from the panel's context, so it needs no created
// dialog. With "4M" chosen for quality adjustment it calls the 4M dialog's salvage function.
void ImagePluginSalvageJobTicketValueArgument(PMPrintSession session) {
  CFDictionaryRef section = CopySection(session);
  if (!section) return;
  for (const UIGroupTableRow &group : kImageUIGroups) {
    const DialogKeyTableRow *row = ChosenDialogRow(section, group, session);
    if (!row || row->dialogId == 0 || !row->reserved[0]) continue;
    reinterpret_cast<ImageSalvageProc>(const_cast<void *>(row->reserved[0]))(session);
  }
  CFRelease(section);
}

// Index 0 gives 1 and index 1 gives 5; -1 or 2 gives 0, which is no group's id.
SInt32 ImagePluginGetUIGroupID(ImagePluginContext *, SInt16 index) {
  if (index < 0 || index >= kGroupCount) return 0;
  return kImageUIGroups[index].groupId;
}

SInt32 ImagePluginGetDialogGroupCount(void) { return kGroupCount; }

// Takes a group id, 1 or 5, and not a row index.
CoreDialog *ImagePluginGetDialogData(ImagePluginContext *c, SInt32 groupId) {
  if (!c) return nullptr;
  for (const UIGroupTableRow &group : kImageUIGroups)
    if (group.groupId == groupId) return *GroupDialogField(c, group);
  return nullptr;
}

// The branch without a bundle copies the key, so the caller can release the result in either case.
CFStringRef ImagePluginCopyLocalizedString(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  return bundle ? CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Localizable"))
                : CFStringCreateCopy(kCFAllocatorDefault, key);
}

void *ImagePluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  // The type-key look-ups use these tables; they must be in place before the
  // first context is made.
  PanelTemplateSetTables(&kImageTemplates);
  return CorePluginFactory(allocator, typeID, kImagingPluginName, kImagingBundleID, &kImagePluginVTable);
}

}  // extern "C"
