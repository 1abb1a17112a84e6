// The Tray panel's plug-in object: factory, function table and forwarders.
#include "tray_plugin.h"

#include <stddef.h>
#include <stdlib.h>

#include "core/core_events.h"
#include "store/customization_lists.h"

extern "C" {

// Searched from the last row towards the first; the row of id 0 ends it.
const MainKeyTableRow kTrayMainKeyTable[4] = {
    {kTrayMain1M, CFSTR("1M"), TrayMain1MQueryInterface},
    {kTrayMain2M, CFSTR("2M"), TrayMain2MQueryInterface},
    {kTrayMain1P, CFSTR("1P"), TrayMain1PQueryInterface},
    {0, nullptr, nullptr},
};

// Row order matters because the search runs backwards: "None" is tried first, then "2M", then
// "1M". Unlike the end row of the main table, the id 0 row has a key that can match, and a match
// means the group has no dialog. The empty braces leave the ticket transfer slots null.
const DialogKeyTableRow kTrayListKeyTable[3] = {
    {kTrayDialogTrayList1M, CFSTR("1M"), CFSTR("Tray"), CFSTR("PaperSet1M"), TrayList1MDlgQueryInterface, {}},
    {kTrayDialogTrayList2M, CFSTR("2M"), CFSTR("Tray"), CFSTR("PaperSet2M"), TrayList2MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
const DialogKeyTableRow kPaperTypeSetKeyTable[2] = {
    {kTrayDialogPaperType2M, CFSTR("2M"), CFSTR("Tray"), CFSTR("PaperType2M"), PaperType2MDlgQueryInterface, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
// The reserved slots hold Salvage, an unused slot, and Reflect.
const DialogKeyTableRow kCarbonCopyKeyTable[2] = {
    {kTrayDialogCarbonCopy1M,
     CFSTR("1M"),
     CFSTR("Tray"),
     CFSTR("CarbonCopy1M"),
     CarbonCopy1MDlgQueryInterface,
     {reinterpret_cast<const void *>(CarbonCopy1MDlgSalvageDataFromJobTicketArgument), nullptr,
      reinterpret_cast<const void *>(CarbonCopy1MDlgReflectJobTicketFromDataArgument)}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};

// Each row ties a group to two fields of TrayPluginContext by byte offset, so the generic loops
// below can reach them without naming them. The counts 3, 2 and 2 include the "None" rows and must
// follow the size of the key tables, since the search starts at count - 1.
const UIGroupTableRow kTrayUIGroups[3] = {
    {kTrayGroupTrayList, CFSTR("TrayList"), offsetof(TrayPluginContext, trayListId),
     offsetof(TrayPluginContext, trayListDialog), 3, kTrayListKeyTable},
    {kTrayGroupPaperTypeSet, CFSTR("PaperTypeSet"), offsetof(TrayPluginContext, paperTypeId),
     offsetof(TrayPluginContext, paperTypeDialog), 2, kPaperTypeSetKeyTable},
    {kTrayGroupCarbonCopy, CFSTR("CarbonCopy"), offsetof(TrayPluginContext, carbonCopyId),
     offsetof(TrayPluginContext, carbonCopyDialog), 2, kCarbonCopyKeyTable},
};

}  // extern "C"

namespace {

const SInt32 kGroupCount = 3;
// Leaves out the end row: the table has four rows and the search covers indexes 2 down to 0.
const SInt32 kMainRowCount = 3;
const PanelTemplateTables kTrayTemplates = {kTrayMainKeyTable, kMainRowCount, kTrayUIGroups, kGroupCount};
const DialogCallbackTable kEmptyDialogTable = {};

// offsetof counts bytes, hence the step through char *. The field at the offset must really be an
// SInt32, as the cast hides a mismatch from the compiler.
SInt32 *GroupIdField(TrayPluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<SInt32 *>(reinterpret_cast<char *>(c) + row.dialogIdOffset);
}
CoreDialog **GroupDialogField(TrayPluginContext *c, const UIGroupTableRow &row) {
  return reinterpret_cast<CoreDialog **>(reinterpret_cast<char *>(c) + row.dialogOffset);
}

// A null on either side is never equal, so a row without a key cannot match. Case is ignored: "1m"
// selects the "1M" row.
bool SameKey(CFStringRef a, CFStringRef b) {
  return a && b && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// The row of the group's key table for the section's type key, searched
// from the last row; NULL when none is equal.
const DialogKeyTableRow *GroupRow(const UIGroupTableRow &group, CFDictionaryRef section, PMPrintSession session) {
  CFStringRef typeKey = CustomDictGetDialogTypeKey(section, group.groupId, session);
  if (!typeKey) return nullptr;
  for (SInt32 i = group.dialogKeyRowCount - 1; i >= 0; --i)
    if (SameKey(group.dialogKeyRows[i].typeKey, typeKey)) return &group.dialogKeyRows[i];
  return nullptr;
}

// A group without a matching row is skipped and keeps the zeros of the fresh context. A "None"
// match stores id 0 and a null dialog, so both cases look the same to later readers.
void CreateGroupDialogs(TrayPluginContext *c, CFDictionaryRef section) {
  for (const UIGroupTableRow &group : kTrayUIGroups) {
    const DialogKeyTableRow *row = GroupRow(group, section, c->session);
    if (!row) continue;
    *GroupIdField(c, group) = row->dialogId;
    if (row->dialogId == 0) {
      *GroupDialogField(c, group) = nullptr;
      continue;
    }
    // A row without a query function gets an all-null callback table with static lifetime, so the
    // pointer passed on is not null in that case.
    const DialogCallbackTable *table = row->QueryInterface ? row->QueryInterface() : &kEmptyDialogTable;
    CoreDialogCreateDataArgument(GroupDialogField(c, group), row->dialogId, kTrayPluginName, row->windowName,
                                 table, c->session);
  }
}

// Works from the session alone: it builds the section again and repeats the row search, so it
// needs neither the panel context nor created dialogs. The slot is an index into the row's
// reserved array, 0 for Salvage and 2 for Reflect.
void TransferTicketValues(PMPrintSession session, SInt32 slot) {
  CFDictionaryRef section =
      MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kTrayPluginName);
  if (!section) return;
  for (const UIGroupTableRow &group : kTrayUIGroups) {
    const DialogKeyTableRow *row = GroupRow(group, section, session);
    if (!row || row->dialogId == 0) continue;
    // The table keeps the function as an untyped pointer, so every function placed there must have
    // the TrayTicketTransferProc signature. Rows with empty slots, such as those of the tray list,
    // are passed over here.
    auto transfer = reinterpret_cast<TrayTicketTransferProc>(const_cast<void *>(row->reserved[slot]));
    if (transfer) transfer(session);
  }
  CFRelease(section);
}

}  // namespace

extern "C" {

// Returns -50 for a null output pointer and -108 when memory runs out. After that *panelData holds
// the context even if a later step fails, and it is then given back through
// TrayPluginReleaseContext.
OSStatus TrayPluginCreateContext(void **panelData, PMPrintSession session) {
  if (!panelData) return -50;
  // Zeroed memory is required: the forwarders and the release code take a null mainTable or dialog
  // as not created.
  auto *c = static_cast<TrayPluginContext *>(calloc(1, sizeof(TrayPluginContext)));
  if (!c) return -108;
  *panelData = c;
  c->session = session;
  CFDictionaryRef section =
      MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kTrayPluginName);
  CFStringRef typeKey = CustomDictGetPluginTypeKey(section, session);
  const MainKeyTableRow *row = nullptr;
  for (SInt32 i = kMainRowCount - 1; typeKey && i >= 0; --i)
    if (SameKey(kTrayMainKeyTable[i].typeKey, typeKey)) {
      row = &kTrayMainKeyTable[i];
      break;
    }
  // Stays -1 when no main row matches the type key. A matched pane without CreateContext counts as
  // success and keeps null mainData.
  OSStatus result = -1;
  if (row && row->paneId != 0) {
    c->mainId = row->paneId;
    c->mainTable = row->QueryInterface();
    result = c->mainTable->CreateContext ? c->mainTable->CreateContext(&c->mainData, session) : 0;
  }
  // The media setup runs even after the pane has failed, and its own failure replaces the earlier
  // code with -50. Group dialogs are created only when both steps succeeded.
  if (!TrUtilSetupContext(&c->media, session, section)) {
    result = -50;
  } else if (result == 0) {
    CreateGroupDialogs(c, section);
  }
  if (section) CFRelease(section);
  return result;
}

// Accepts a partly built context, since every optional part is checked for null. The struct itself
// is freed last because the detail view and the media model are embedded in it.
void TrayPluginReleaseContext(void *panelData) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c) return;
  if (c->mainTable && c->mainTable->ReleaseContext) c->mainTable->ReleaseContext(c->mainData);
  TrayDetailViewFinalize(&c->detailView);
  for (const UIGroupTableRow &group : kTrayUIGroups) {
    CoreDialog **dialog = GroupDialogField(c, group);
    if (*dialog) CoreDialogDeleteData(*dialog);
    *dialog = nullptr;
  }
  TrUtilClearContext(&c->media);
  free(c);
}

OSStatus TrayPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c) return 0;
  // An error from the pane returns at once, leaving the detail view uninitialized.
  if (c->mainTable && c->mainTable->OnEmbed) {
    OSStatus status = c->mainTable->OnEmbed(c->mainData, pane, detailGroup);
    if (status != 0) return status;
  }
  TrayDetailViewInitializeArgument(&c->detailView, detailGroup, c->session);
  return 0;
}

OSStatus TrayPluginOnOpen(void *panelData, void *arg) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOpen) return 0;
  return c->mainTable->OnOpen(c->mainData, arg);
}

OSStatus TrayPluginOnClose(void *panelData) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnClose) return 0;
  return c->mainTable->OnClose(c->mainData);
}

OSStatus TrayPluginOnUpdate(void *panelData, SInt32 reason) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  // Before the panel is embedded this reports success without calling the pane, which also holds
  // for the call made by TrayPluginSaveData.
  if (!c || !PDECoreIsEmbededArgument(c->session)) return 0;
  if (!c->mainTable || !c->mainTable->OnUpdate) return 0;
  return c->mainTable->OnUpdate(c->mainData, reason);
}

OSStatus TrayPluginOnOK(void *panelData) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOK) return 0;
  return c->mainTable->OnOK(c->mainData);
}

void TrayPluginOnReset(void *panelData) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (c && c->mainTable && c->mainTable->OnReset) c->mainTable->OnReset(c->mainData);
}

// The pane is updated first, with reason 1 when the panel is open and 0 otherwise, so that its
// SaveData runs after the update. An error from either step ends the save and skips the final core
// update.
OSStatus TrayPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c) return 0;
  bool open = PDECoreIsOpenPDEArgument(c->session);
  OSStatus status = TrayPluginOnUpdate(panelData, open ? 1 : 0);
  if (status != 0) return status;
  if (c->mainTable && c->mainTable->SaveData) {
    status = c->mainTable->SaveData(c->mainData, dict, kind);
    if (status != 0) return status;
  }
  if (open) PDECoreUpdateArgument(0, c->session);
  return 0;
}

OSStatus TrayPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c) return 0;
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->LoadData) status = c->mainTable->LoadData(c->mainData, dict, kind);
  // Dialogs are skipped only when both conditions hold: kind 1 with a custom preset. Kind 1
  // without one, or another kind with one, still loads them. A failed pane load does not stop this
  // step; its status is returned at the end.
  if (!(kind == 1 && PDECoreIsPresetCustomArgument(c->session))) {
    for (const UIGroupTableRow &group : kTrayUIGroups)
      if (CoreDialog *dialog = *GroupDialogField(c, group)) CoreDialogLoadData(dialog, dict, kind);
  }
  if (PDECoreIsOpenPDEArgument(c->session)) PDECoreUpdateArgument(0, c->session);
  return status;
}

OSStatus TrayPluginGetTitle(void *panelData, CFStringRef *title) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->GetTitle) return 0;
  return c->mainTable->GetTitle(c->mainData, title);
}

OSStatus TrayPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  // The pane's result is dropped, so the caller gets 0 even if no summary was added.
  if (c && c->mainTable && c->mainTable->GetSummary) c->mainTable->GetSummary(c->mainData, titles, values);
  return 0;
}

// Entries are matched by position, so the order must follow PanelCallbackTable. The ninth and
// fourteenth callbacks are left null.
const PanelCallbackTable kTrayPluginVTable = {
    TrayPluginCreateContext, TrayPluginReleaseContext, TrayPluginOnEmbed, TrayPluginOnOpen, TrayPluginOnClose,
    TrayPluginOnUpdate,      TrayPluginOnOK,           TrayPluginOnReset, nullptr,          TrayPluginSaveData,
    TrayPluginLoadData,      TrayPluginGetTitle,       TrayPluginGetSummary, nullptr,
};

// The cast is unchecked, so the session must be one whose panel data was made by
// TrayPluginCreateContext.
TrayPluginContext *TrayPluginGetContextArgument(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context ? static_cast<TrayPluginContext *>(context->panelData) : nullptr;
}

// Valid indexes are 0 to 2, the range given by TrayPluginGetDialogGroupCount; any other gives 0.
SInt32 TrayPluginGetUIGroupID(void *panelData, SInt16 index) {
  (void)panelData;
  return index >= 0 && index < kGroupCount ? kTrayUIGroups[index].groupId : 0;
}

SInt32 TrayPluginGetDialogGroupCount(void) { return kGroupCount; }

// Null means an unknown group or one without a dialog. The context keeps ownership: the dialog is
// deleted in TrayPluginReleaseContext, so callers must not delete it or use it afterwards.
CoreDialog *TrayPluginGetDialogData(void *panelData, SInt32 groupId) {
  auto *c = static_cast<TrayPluginContext *>(panelData);
  if (!c) return nullptr;
  for (const UIGroupTableRow &group : kTrayUIGroups)
    if (group.groupId == groupId) return *GroupDialogField(c, group);
  return nullptr;
}

void TrayPluginSalvageJobTicketValueArgument(PMPrintSession session) { TransferTicketValues(session, 0); }
void TrayPluginReflectJobTicketValueArgument(PMPrintSession session) { TransferTicketValues(session, 2); }

// The template tables are set on every call, before the plug-in object is created.
void *TrayPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  PanelTemplateSetTables(&kTrayTemplates);
  return CorePluginFactory(allocator, typeID, kTrayPluginName, kTrayBundleID, &kTrayPluginVTable);
}

}  // extern "C"
