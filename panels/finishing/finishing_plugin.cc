// The Finishing panel's plug-in object: the factory, the panel's function
// table and the forwarders to the chosen main pane and its sub-dialogs.
#include "finishing_plugin.h"

#include <stddef.h>
#include <stdlib.h>

#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "store/customization_lists.h"
#include "store/store_context.h"

extern "C" {

// Searched from the last row towards the first; the row of id 0 ends it.
const MainKeyTableRow kFinishingMainKeyTable[4] = {
    {kFinishingMain1M, CFSTR("1M"), FinishingMain1MQueryInterface},
    {kFinishingMain2M, CFSTR("2M"), FinishingMain2MQueryInterface},
    {kFinishingMain1P, CFSTR("1P"), FinishingMain1PQueryInterface},
    {0, nullptr, nullptr},
};

// Type keys are compared without regard to case and searched from the last row up. The "None" row
// has id 0, so a customization value of None matches it and yields no dialog, just as an unknown
// value does.
const DialogKeyTableRow kImageShiftKeyTable[4] = {
    {4, CFSTR("1M"), CFSTR("Finishing"), CFSTR("ImageShift1M"), ImageShift1MDlgQueryInterface, {}},
    {5, CFSTR("2M"), CFSTR("Finishing"), CFSTR("ImageShift2M"), ImageShift2MDlgQueryInterface, {}},
    {6, CFSTR("3M"), CFSTR("Finishing"), CFSTR("ImageShift3M"), ImageShift3MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
// The row counts in kFinishingUIGroups include the "None" row, so this table counts as 2. A new
// row here needs that count and the array size raised together, or the search misses a row.
const DialogKeyTableRow kChapterKeyTable[2] = {
    {7, CFSTR("1M"), CFSTR("Finishing"), CFSTR("Chapter1M"), Chapter1MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
const DialogKeyTableRow kDivideOutputKeyTable[2] = {
    {8, CFSTR("1M"), CFSTR("Finishing"), CFSTR("DivideOutput1M"), DivideOutput1MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
const DialogKeyTableRow kPrintPositionKeyTable[2] = {
    {9, CFSTR("1M"), CFSTR("Finishing"), CFSTR("PrintPosition"), PrintPosition1MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};

// Walked first to last: this order is also the order in which the dialogs
// load, save and are deleted.
const UIGroupTableRow kFinishingUIGroups[4] = {
    {kFinishingGroupDivideOutput, CFSTR("DivideOutput"), offsetof(FinishingPluginContext, divideOutputId),
     offsetof(FinishingPluginContext, divideOutputDialog), 2, kDivideOutputKeyTable},
    {kFinishingGroupChapter, CFSTR("Chapter"), offsetof(FinishingPluginContext, chapterId),
     offsetof(FinishingPluginContext, chapterDialog), 2, kChapterKeyTable},
    {kFinishingGroupImageShift, CFSTR("ImageShift"), offsetof(FinishingPluginContext, imageShiftId),
     offsetof(FinishingPluginContext, imageShiftDialog), 4, kImageShiftKeyTable},
    {kFinishingGroupPrintPosition, CFSTR("PrintPosition"), offsetof(FinishingPluginContext, printPositionId),
     offsetof(FinishingPluginContext, printPositionDialog), 2, kPrintPositionKeyTable},
};

}  // extern "C"

namespace {

// Must equal the number of rows in kFinishingUIGroups: the look-ups by group id and by index use
// this count, while the other loops walk the array itself.
const SInt32 kGroupCount = 4;
// Leaves out the closing row of id 0, unlike the dialog row counts, which include their "None"
// row.
const SInt32 kMainRowCount = 3;

// Handed over by address in FinishingPluginFactory, so it needs static storage.
const PanelTemplateTables kFinishingTemplates = {kFinishingMainKeyTable, kMainRowCount, kFinishingUIGroups,
                                                  kGroupCount};

// The group table holds byte offsets into the context, which lets one loop serve all four groups.
// The field at dialogIdOffset must be an SInt32, since the cast is not checked.
SInt32 *GroupIdField(FinishingPluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<SInt32 *>(reinterpret_cast<char *>(c) + row.dialogIdOffset);
}

// Returns the address of the field, not the dialog, so callers can both fill it and clear it.
CoreDialog **GroupDialogField(FinishingPluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<CoreDialog **>(reinterpret_cast<char *>(c) + row.dialogOffset);
}

// A null key matches nothing, not even another null. The test must come first, because
// CFStringCompare does not accept null; the pane table's closing row has a null key.
bool SameKey(CFStringRef a, CFStringRef b) {
  return a && b && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// The pane's table, NULL when the pane variant is not built into the bundle.
const PanelCallbackTable *PaneTable(const MainKeyTableRow &row) {
  return row.QueryInterface ? row.QueryInterface() : nullptr;
}

// Gives each group at most one dialog. Skipped groups keep the zero id and null pointer that
// calloc left, which the load, save and release loops take as "no dialog". Example: "2m" for
// ImageShift passes the "None" and "3M" rows, matches "2M" and stores id 5.
void CreateGroupDialogs(FinishingPluginContext *c, CFDictionaryRef section) {
  for (const UIGroupTableRow &group : kFinishingUIGroups) {
    CFStringRef typeKey = CustomDictGetDialogTypeKey(section, group.groupId, c->session);
    if (!typeKey) continue;
    const DialogKeyTableRow *found = nullptr;
    for (SInt32 i = group.dialogKeyRowCount - 1; i >= 0; --i) {
      if (SameKey(group.dialogKeyRows[i].typeKey, typeKey)) {
        found = &group.dialogKeyRows[i];
        break;
      }
    }
    if (!found || found->dialogId == 0) continue;
    // A variant that is not built in counts as no dialog, so the panes
    // never offer a dialog that cannot run.
    const DialogCallbackTable *table = found->QueryInterface ? found->QueryInterface() : nullptr;
    if (!table) continue;
    *GroupIdField(c, group) = found->dialogId;
    // Passes the address of the context's dialog field to be filled in. Later code tests that
    // pointer, not the stored id, to decide whether the group has a dialog.
    CoreDialogCreateDataArgument(GroupDialogField(c, group), found->dialogId, kFinishingPluginName,
                                 found->windowName, table, c->session);
  }
}

}  // namespace

extern "C" {

OSStatus FinishingPluginCreateContext(void **panelData, PMPrintSession session) {
  if (!panelData) return -50;
  // The zero fill matters: release may run on a context that was only partly built, and it relies
  // on null for whatever was never made.
  auto *c = static_cast<FinishingPluginContext *>(calloc(1, sizeof(FinishingPluginContext)));
  if (!c) return -108;
  *panelData = c;
  // Set before the dialogs are made, because CreateGroupDialogs reads the session from the
  // context.
  c->session = session;

  // The section is owned here and may be null, so each way out below releases it after a null
  // test. It stays alive until the pane and dialog keys have been used.
  CFDictionaryRef section =
      MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kFinishingPluginName);
  CFStringRef typeKey = CustomDictGetPluginTypeKey(section, session);
  const MainKeyTableRow *row = nullptr;
  // Without a type key the loop does not run, row stays null and the function ends with -1. With
  // "2M" it starts at index 2 ("1P") and stops at index 1.
  for (SInt32 i = kMainRowCount - 1; typeKey && i >= 0; --i) {
    if (SameKey(kFinishingMainKeyTable[i].typeKey, typeKey)) {
      row = &kFinishingMainKeyTable[i];
      break;
    }
  }
  const PanelCallbackTable *table = row && row->paneId != 0 ? PaneTable(*row) : nullptr;
  if (!table) {
    // No usable main pane: the core refuses the panel; the context is
    // released later like any other.
    if (section) CFRelease(section);
    return -1;
  }
  // The table is stored before the pane's own context is made, so that release can reach the
  // pane's ReleaseContext if mainData was set before a failure.
  c->mainId = row->paneId;
  c->mainTable = table;
  if (table->CreateContext) {
    OSStatus status = table->CreateContext(&c->mainData, session);
    // On failure no group dialogs are made; the pane's status goes back unchanged.
    if (status != 0) {
      if (section) CFRelease(section);
      return status;
    }
  }
  CreateGroupDialogs(c, section);
  if (section) CFRelease(section);
  return 0;
}

// Undoes creation and embedding: the pane first, then the detail view and the dialogs, and the
// context's memory last because the earlier steps still read its fields.
void FinishingPluginReleaseContext(void *panelData) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return;
  if (c->mainData && c->mainTable && c->mainTable->ReleaseContext) c->mainTable->ReleaseContext(c->mainData);
  // Also runs when no detail group was ever embedded; the view then still holds the zeros from
  // calloc.
  FnDetailViewFinalize(&c->detailView);
  for (const UIGroupTableRow &group : kFinishingUIGroups) {
    CoreDialog **dialog = GroupDialogField(c, group);
    if (*dialog) CoreDialogDeleteData(*dialog);
    *dialog = nullptr;
  }
  free(c);
}

// The pane is embedded first, and a non-zero status from it stops the detail area from being
// built.
OSStatus FinishingPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return 0;
  if (c->mainTable && c->mainTable->OnEmbed) {
    OSStatus status = c->mainTable->OnEmbed(c->mainData, pane, detailGroup);
    if (status != 0) return status;
  }
  // The detail controls are put into the group before the detail view is initialized. Both steps
  // are skipped when there is no detail group.
  if (detailGroup) EmbedControlsFromNib(kFinishingPluginName, CFSTR("DetailInfo"), detailGroup);
  if (detailGroup) FnDetailViewInitializeArgument(&c->detailView, c->session);
  return 0;
}

OSStatus FinishingPluginOnOpen(void *panelData, void *arg) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return 0;
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->OnOpen) status = c->mainTable->OnOpen(c->mainData, arg);
  // Runs even if the pane's OnOpen failed. Its result is dropped, so the caller sees the status of
  // OnOpen.
  FinishingPluginOnUpdate(panelData, 0);
  return status;
}

// Closing concerns the pane alone; the dialogs and the context live on until
// FinishingPluginReleaseContext.
OSStatus FinishingPluginOnClose(void *panelData) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnClose) return 0;
  return c->mainTable->OnClose(c->mainData);
}

OSStatus FinishingPluginOnUpdate(void *panelData, SInt32 reason) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  // Before the panel is embedded an update does nothing and reports success, so the open and save
  // paths can call this without testing first.
  if (!c || !PDECoreIsEmbededArgument(c->session)) return 0;
  if (!c->mainTable || !c->mainTable->OnUpdate) return 0;
  return c->mainTable->OnUpdate(c->mainData, reason);
}

OSStatus FinishingPluginOnOK(void *panelData) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOK) return 0;
  return c->mainTable->OnOK(c->mainData);
}

void FinishingPluginOnReset(void *panelData) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (c && c->mainTable && c->mainTable->OnReset) c->mainTable->OnReset(c->mainData);
}

// The pane loads first, then the dialogs in group table order. A failing pane does not stop the
// dialogs, and the returned status is the pane's alone.
OSStatus FinishingPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return 0;
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->LoadData) status = c->mainTable->LoadData(c->mainData, dict, kind);
  // A preset's ticket carries the pane's settings only.
  if (!(kind == kPDEDictKindTicket && PDECoreIsPresetCustomArgument(c->session))) {
    for (const UIGroupTableRow &group : kFinishingUIGroups)
      if (CoreDialog *dialog = *GroupDialogField(c, group)) CoreDialogLoadData(dialog, dict, kind);
  }
  // Refreshes an open panel once the pane and the dialogs have both loaded, so the update works
  // from the complete new settings.
  if (PDECoreIsOpenPDEArgument(c->session)) PDECoreUpdateArgument(0, c->session);
  return status;
}

OSStatus FinishingPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return 0;
  // Read once, so that the update before saving and the one after it agree on whether the panel
  // was open.
  bool open = PDECoreIsOpenPDEArgument(c->session);
  // The pane is updated before it writes, with reason 1 for an open panel and 0 for a closed one.
  FinishingPluginOnUpdate(panelData, open ? 1 : 0);
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->SaveData) status = c->mainTable->SaveData(c->mainData, dict, kind);
  // The dialogs write the user list only when they close with OK.
  if (kind != 2) {
    for (const UIGroupTableRow &group : kFinishingUIGroups)
      if (CoreDialog *dialog = *GroupDialogField(c, group)) CoreDialogSaveData(dialog, dict, kind);
  }
  if (open) PDECoreUpdateArgument(0, c->session);
  return status;
}

// Without a pane or a title function this returns 0 and leaves *title untouched, so callers should
// set it beforehand.
OSStatus FinishingPluginGetTitle(void *panelData, CFStringRef *title) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->GetTitle) return 0;
  return c->mainTable->GetTitle(c->mainData, title);
}

// Returns 0 whatever the pane does; without a pane both arrays stay as they were.
OSStatus FinishingPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (c && c->mainTable && c->mainTable->GetSummary) c->mainTable->GetSummary(c->mainData, titles, values);
  return 0;
}

// The entries are matched by position, so their order must follow PanelCallbackTable. Note that
// saving comes before loading here.
const PanelCallbackTable kFinishingPluginVTable = {
    FinishingPluginCreateContext,
    FinishingPluginReleaseContext,
    FinishingPluginOnEmbed,
    FinishingPluginOnOpen,
    FinishingPluginOnClose,
    FinishingPluginOnUpdate,
    FinishingPluginOnOK,
    FinishingPluginOnReset,
    nullptr,
    FinishingPluginSaveData,
    FinishingPluginLoadData,
    FinishingPluginGetTitle,
    FinishingPluginGetSummary,
    nullptr,
};

// The cast is unchecked: the session's core context must be the one that holds this panel's data.
FinishingPluginContext *FinishingPluginGetContextArgument(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context ? static_cast<FinishingPluginContext *>(context->panelData) : nullptr;
}

// Null means either an unknown group id or a group without a dialog. The context keeps ownership,
// so callers must not delete the result.
CoreDialog *FinishingPluginGetDialogData(void *panelData, SInt32 groupId) {
  auto *c = static_cast<FinishingPluginContext *>(panelData);
  if (!c) return nullptr;
  for (SInt32 i = kGroupCount - 1; i >= 0; --i)
    if (kFinishingUIGroups[i].groupId == groupId) return *GroupDialogField(c, kFinishingUIGroups[i]);
  return nullptr;
}

// The index follows kFinishingUIGroups: 0 is DivideOutput and 3 is PrintPosition. An index of 4 or
// a negative one gives 0.
SInt32 FinishingPluginGetUIGroupID(void *panelData, void *ignored, SInt16 index) {
  (void)panelData;
  (void)ignored;
  if (index < 0 || index >= kGroupCount) return 0;
  return kFinishingUIGroups[index].groupId;
}

SInt32 FinishingPluginGetDialogGroupCount(void) { return kGroupCount; }

void *FinishingPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  // The type-key look-ups use these tables; they must be in place before
  // the first context is made.
  PanelTemplateSetTables(&kFinishingTemplates);
  return CorePluginFactory(allocator, typeID, kFinishingPluginName, kFinishingBundleID, &kFinishingPluginVTable);
}

}  // extern "C"
