// The Cover panel's plug-in object: factory, function table and forwarders.
#include "cover_plugin.h"

#include <stdlib.h>

#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "store/customization_lists.h"

extern "C" {

// Connects the print dialog core to one of two main panes. Creating a context reads the model's
// customization section, picks the pane whose type key matches and keeps its callback table and
// data; the other entry points take the context and pass the call on to that table. A callback the
// pane leaves out counts as success. The detail view is part of the same context but has no table
// of its own: it is set up on embedding, refreshed by the pane's update and finalized with the
// context.
const MainKeyTableRow kCoverMainKeyTable[3] = {
    {kCoverMain1MP, CFSTR("1MP"), CoverMain1MPQueryInterface},
    {kCoverMain2MP, CFSTR("2MP"), CoverMain2MPQueryInterface},
    {0, nullptr, nullptr},
};

}  // extern "C"

namespace {

// Leaves out the closing zero row of the key table.
const SInt32 kMainRowCount = 2;
const PanelTemplateTables kCoverTemplates = {kCoverMainKeyTable, kMainRowCount, nullptr, 0};

// A null key matches nothing, and case is ignored, so "1mp" selects the 1MP pane.
bool SameKey(CFStringRef a, CFStringRef b) {
  return a && b && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

}  // namespace

extern "C" {

// The context is handed to the caller before the pane is chosen, so a refusal with -1 still leaves
// something to release. It starts zeroed, which lets the release run with no pane table and a
// detail view that was never set up.
OSStatus CoverPluginCreateContext(void **panelData, PMPrintSession session) {
  if (!panelData) return -50;
  auto *c = static_cast<CoverPluginContext *>(calloc(1, sizeof(CoverPluginContext)));
  if (!c) return -108;
  *panelData = c;
  c->session = session;
  CFDictionaryRef section =
      MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kCoverPluginName);
  CFStringRef typeKey = CustomDictGetPluginTypeKey(section, session);
  const MainKeyTableRow *row = nullptr;
  for (SInt32 i = kMainRowCount - 1; typeKey && i >= 0; --i)
    if (SameKey(kCoverMainKeyTable[i].typeKey, typeKey)) {
      row = &kCoverMainKeyTable[i];
      break;
    }
  // The type key may belong to the section, so the section is released only after the search.
  if (section) CFRelease(section);
  // A model whose section names no known pane is refused here.
  if (!row || row->paneId == 0) return -1;
  c->mainId = row->paneId;
  c->mainTable = row->QueryInterface();
  return c->mainTable->CreateContext ? c->mainTable->CreateContext(&c->mainData, session) : 0;
}

void CoverPluginReleaseContext(void *panelData) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c) return;
  if (c->mainTable && c->mainTable->ReleaseContext) c->mainTable->ReleaseContext(c->mainData);
  CoverDetailViewFinalize(&c->detailView);
  free(c);
}

// A failure of the main pane stops the embedding. Problems with the detail part do not: that view
// marks itself unavailable and the panel goes on without it.
OSStatus CoverPluginOnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c) return 0;
  if (c->mainTable && c->mainTable->OnEmbed) {
    OSStatus status = c->mainTable->OnEmbed(c->mainData, pane, detailGroup);
    if (status != 0) return status;
  }
  // Comes before the view's initialization, which searches the window for its browser control.
  if (detailGroup) EmbedControlsFromNib(kCoverPluginName, CFSTR("DetailInfo"), detailGroup);
  CoverDetailViewInitializeArgument(&c->detailView, c->session);
  return 0;
}

OSStatus CoverPluginOnOpen(void *panelData, void *arg) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOpen) return 0;
  return c->mainTable->OnOpen(c->mainData, arg);
}

OSStatus CoverPluginOnClose(void *panelData) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnClose) return 0;
  return c->mainTable->OnClose(c->mainData);
}

OSStatus CoverPluginOnUpdate(void *panelData, SInt32 reason) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  // The pane's update works on controls, which exist only after embedding.
  if (!c || !PDECoreIsEmbededArgument(c->session)) return 0;
  if (!c->mainTable || !c->mainTable->OnUpdate) return 0;
  return c->mainTable->OnUpdate(c->mainData, reason);
}

OSStatus CoverPluginOnOK(void *panelData) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->OnOK) return 0;
  return c->mainTable->OnOK(c->mainData);
}

void CoverPluginOnReset(void *panelData) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (c && c->mainTable && c->mainTable->OnReset) c->mainTable->OnReset(c->mainData);
}

// Passes reason 1 or 0, not 2, so the pane cancels the dialog during a save only when the session
// counts as printed. The core update follows the save, and the status returned is that of the save
// alone.
OSStatus CoverPluginSaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c) return 0;
  bool open = PDECoreIsOpenPDEArgument(c->session);
  // The update corrects the ticket by the rules; its verdict does not stop the save.
  CoverPluginOnUpdate(panelData, open ? 1 : 0);
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->SaveData) status = c->mainTable->SaveData(c->mainData, dict, kind);
  if (open) PDECoreUpdateArgument(0, c->session);
  return status;
}

// The core update comes after the pane has taken the new values, so it works with what was just
// loaded.
OSStatus CoverPluginLoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c) return 0;
  OSStatus status = 0;
  if (c->mainTable && c->mainTable->LoadData) status = c->mainTable->LoadData(c->mainData, dict, kind);
  if (PDECoreIsOpenPDEArgument(c->session)) PDECoreUpdateArgument(0, c->session);
  return status;
}

OSStatus CoverPluginGetTitle(void *panelData, CFStringRef *title) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (!c || !c->mainTable || !c->mainTable->GetTitle) return 0;
  return c->mainTable->GetTitle(c->mainData, title);
}

// The pane's status is dropped, so the caller sees success even when no lines were added.
OSStatus CoverPluginGetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *c = static_cast<CoverPluginContext *>(panelData);
  if (c && c->mainTable && c->mainTable->GetSummary) c->mainTable->GetSummary(c->mainData, titles, values);
  return 0;
}

// The order of entries is fixed by PanelCallbackTable; the two null slots have no function in this
// panel.
const PanelCallbackTable kCoverPluginVTable = {
    CoverPluginCreateContext, CoverPluginReleaseContext, CoverPluginOnEmbed, CoverPluginOnOpen,
    CoverPluginOnClose,       CoverPluginOnUpdate,       CoverPluginOnOK,    CoverPluginOnReset,
    nullptr,                  CoverPluginSaveData,       CoverPluginLoadData, CoverPluginGetTitle,
    CoverPluginGetSummary,    nullptr,
};

// Lets a pane reach the detail view from the session alone. The cast holds only while the
// session's panel data was created by CoverPluginCreateContext; a session without a context gives
// null.
CoverPluginContext *CoverPluginGetContextArgument(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  return context ? static_cast<CoverPluginContext *>(context->panelData) : nullptr;
}

SInt32 CoverPluginGetUIGroupID(void *, SInt16) { return 0; }
SInt32 CoverPluginGetDialogGroupCount(void) { return 0; }
CoreDialog *CoverPluginGetDialogData(void *, SInt32) { return nullptr; }

void *CoverPluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID) {
  // Only a pointer is passed, which is why the tables are static.
  PanelTemplateSetTables(&kCoverTemplates);
  return CorePluginFactory(allocator, typeID, kCoverPluginName, kCoverBundleID, &kCoverPluginVTable);
}

}  // extern "C"
