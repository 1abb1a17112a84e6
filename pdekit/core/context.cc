// The ten context slots of this panel, the creation and release of a
// context, the accessors by print session and the model package's paths.
#include <cstdlib>
#include <string>

#include "paths.h"
#include "pde_core.h"

namespace {

// A free slot is NULL. A context enters the array at the end of PDECoreCreateContext and leaves it
// at the end of PDECoreReleaseContext.
PDECoreContext *globalContext[kPDECoreContextMax];

// The NULL test matters: a new context has a NULL session until one is assigned, and would
// otherwise match a NULL argument.
PDECoreContext *Find(PMPrintSession session) {
  if (!session) return nullptr;
  for (PDECoreContext *c : globalContext)
    if (c && c->session == session) return c;
  return nullptr;
}

// Finalizes the parts' records from the last one down.
void FinalizeParts(PDECoreContext *c, int count) {
  // Parts finalize in the reverse of the order in which they were initialized, and each record
  // pointer is cleared after its call so that a later look-up gives NULL.
  for (int i = count - 1; i >= 0; --i) {
    const PDECorePartOps *ops = kPDECoreParts[i];
    if (ops->finalize) ops->finalize(c, c->parts[i]);
    c->parts[i] = nullptr;
  }
}

// The caller owns the returned string and must release it; a suffix that names a file or folder
// brings its own leading slash.
CFStringRef CopyModelPath(const char *suffix) {
  std::string path = TessaroModelPackagePath() + suffix;
  return CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
}

}  // namespace

extern "C" {

// The row number is also the control's position in coreControls and coreControlHandlers, so rows
// must stay in the order of the kCoreCtl values. The kind decides which controls get a hit
// handler.
const CoreControlRow kCoreControlTable[kCoreCtlCount] = {
    {kPDECoreFrameID, TESSARO_FOURCC('u', 'p', 'a', 'n')},
    {kPDECoreViewTypeID, TESSARO_FOURCC('r', 'g', 'r', 'p')},
    {kPDECorePaperViewGroupID, TESSARO_FOURCC('g', 'r', 'p', 'b')},
    {kPDECoreDetailGroupID, TESSARO_FOURCC('g', 'r', 'p', 'b')},
    {kPDECorePanelPaneID, TESSARO_FOURCC('u', 'p', 'a', 'n')},
    {kPDECoreDeviceButtonID, TESSARO_FOURCC('p', 'u', 's', 'h')},
    {kPDECoreResetButtonID, TESSARO_FOURCC('p', 'u', 's', 'h')},
    {kPDECoreHintIconID, TESSARO_FOURCC('p', 'i', 'c', 'n')},
    {kPDECoreHintTextID, TESSARO_FOURCC('s', 't', 'x', 't')},
};

// Builds the context in steps and undoes the finished ones when a step fails, so the caller gets a
// complete context or NULL. pluginName is kept without a retain, while title is a copy that the
// context owns.
PDECoreContext *PDECoreCreateContext(CFStringRef pluginName, const PanelCallbackTable *table) {
  int slot = -1;
  for (int i = 0; i < kPDECoreContextMax; ++i) {
    if (!globalContext[i]) {
      slot = i;
      break;
    }
  }
  if (slot < 0) return nullptr;
  // Zeroed memory leaves pointers NULL and flags false, which the release code and the accessors
  // test for.
  auto *c = static_cast<PDECoreContext *>(std::calloc(1, sizeof(PDECoreContext)));
  if (!c) return nullptr;
  c->store = PDECoreStoreContextCreate(nullptr, c, pluginName);
  if (!c->store) {
    std::free(c);
    return nullptr;
  }
  c->title = pluginName ? CFStringCreateMutableCopy(kCFAllocatorDefault, 0, pluginName)
                        : CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (!c->title) {
    PDECoreStoreContextRelease(c->store);
    std::free(c);
    return nullptr;
  }
  c->table = table;
  c->pluginName = pluginName;
  c->viewState = kPDEViewPaper;
  c->connectionType = -1;
  c->modelCheck = -1;
  for (int i = 0; i < kPDECorePartCount; ++i) {
    const PDECorePartOps *ops = kPDECoreParts[i];
    if (ops->initialize && ops->initialize(c, &c->parts[i]) != 0) {
      // Part i failed and is not finalized itself: a failure at part 2 finalizes 1 and then 0.
      FinalizeParts(c, i);
      CFRelease(c->title);
      PDECoreStoreContextRelease(c->store);
      std::free(c);
      return nullptr;
    }
  }
  // The slot is taken last, so a context that failed on the way is not left in the table. During
  // the parts' initialize calls the look-ups do not see the new context yet.
  globalContext[slot] = c;
  return c;
}

// The slot stays filled while windows close and the panel is released, so callbacks that look up
// the session still find the context.
void PDECoreReleaseContext(PDECoreContext *c) {
  if (!c) return;
  int slot = -1;
  for (int i = 0; i < kPDECoreContextMax; ++i)
    if (globalContext[i] == c) slot = i;
  if (slot < 0) return;  // not one of ours
  // The parts' windows close first: closing the device window refreshes the panel.
  for (int i = 0; i < kPDECorePartCount; ++i)
    if (kPDECoreParts[i]->forget) kPDECoreParts[i]->forget(c, c->parts[i]);
  // panelData belongs to the panel, so the panel's own callback frees it, before the parts'
  // records go.
  if (c->panelData && c->table && c->table->ReleaseContext) c->table->ReleaseContext(c->panelData);
  c->panelData = nullptr;
  if (c->title) CFRelease(c->title);
  if (c->deviceAddress) CFRelease(c->deviceAddress);
  FinalizeParts(c, kPDECorePartCount);
  // The store's record holds the printer id, the conversion dictionary and
  // the encryption targets.
  PDECoreStoreContextRelease(c->store);
  if (c->handler) DisposeEventHandlerUPP(c->handler);
  std::free(c);
  globalContext[slot] = nullptr;
}

void PDECoreReleaseContextArgument(PMPrintSession session) { PDECoreReleaseContext(Find(session)); }

PDECoreContext *PDECoreGetContextArgument(PMPrintSession session) { return Find(session); }

// -1 serves for a NULL session and for one without a context, because 0 is a valid slot.
SInt32 PDECoreGetContextIndexArgument(PMPrintSession session) {
  if (!session) return -1;
  for (int i = 0; i < kPDECoreContextMax; ++i)
    if (globalContext[i] && globalContext[i]->session == session) return i;
  return -1;
}

PDECoreContext *PDECoreGetContextByIndex(SInt32 index) {
  if (index < 0 || index >= kPDECoreContextMax) return nullptr;
  return globalContext[index];
}

// The range check keeps part inside the array; NULL can also mean that the part has no record.
void *PDECoreGetPartRecord(const PDECoreContext *context, PDECorePart part) {
  if (!context || part < 0 || part >= kPDECorePartCount) return nullptr;
  return context->parts[part];
}

void *PDECoreGetPartRecordArgument(PMPrintSession session, PDECorePart part) {
  return PDECoreGetPartRecord(Find(session), part);
}

WindowRef PDECoreGetRootWindowArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->window : nullptr;
}

ControlRef PDECoreGetUserPaneArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->parentPane : nullptr;
}

CFStringRef PDECoreGetPluginNameArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->pluginName : nullptr;
}

// The radio group decides once it exists; before that the stored viewState counts, which starts as
// the paper view. -1 means no context.
SInt32 PDECoreGetViewStateArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  if (!c) return -1;
  ControlRef viewType = c->coreControls[kCoreCtlViewType];
  return viewType ? GetControl32BitValue(viewType) : c->viewState;
}

Boolean PDECoreIsInitializedArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->initialized : false;
}

Boolean PDECoreIsEmbededArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->embedded : false;
}

Boolean PDECoreIsOpenPDEArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->open : false;
}

Boolean PDECoreIsPrintedArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->printed : false;
}

// Without a context the flag is dropped silently, and PDECoreIsPrintedArgument then reads false.
void PDECoreSetPrintedArgument(PMPrintSession session, Boolean printed) {
  if (PDECoreContext *c = Find(session)) c->printed = printed;
}

Boolean PDECoreIsPresetCustomArgument(PMPrintSession session) {
  PDECoreContext *c = Find(session);
  return c ? c->presetCustom : false;
}

CFStringRef PDECoreCopyDriverRootPathString(void) { return CopyModelPath(""); }
CFStringRef PDECoreCopyPictDirectoryPathString(void) { return CopyModelPath("/Pict"); }
CFStringRef PDECoreCopyIconDirectoryPathString(void) { return CopyModelPath("/Icons"); }
CFStringRef PDECoreCopyPDEPlistPathString(void) { return CopyModelPath("/Plist/PDECustomize.plist"); }
CFStringRef PDECoreCopyUICSTPlistPathString(void) {
  return CopyModelPath("/Plist/PDECustomize.UICST.plist");
}
CFStringRef PDECoreCopyCSTPlistPathString(void) {
  return CopyModelPath("/Plist/PDECustomize.CST.plist");
}
CFStringRef PDECoreCopyEXTPlistPathString(void) {
  return CopyModelPath("/Plist/PDECustomize.EXT.plist");
}

// The comparison is exact: "Tray" gives its code, while "tray", an unknown name and NULL give 0.
OSType PDECoreGetPanelCreator(CFStringRef pluginName) {
  static const struct {
    const char *name;
    OSType code;
  } kCodes[] = {{"Finishing", TESSARO_FOURCC('T', 'S', 'F', 'n')},
                {"Imaging", TESSARO_FOURCC('T', 'S', 'I', 'q')},
                {"Tray", TESSARO_FOURCC('T', 'S', 'T', 'r')},
                {"Cover", TESSARO_FOURCC('T', 'S', 'C', 'v')}};
  if (!pluginName) return 0;
  for (const auto &row : kCodes) {
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, row.name, kCFStringEncodingUTF8);
    bool same = name && CFStringCompare(pluginName, name, 0) == kCFCompareEqualTo;
    if (name) CFRelease(name);
    if (same) return row.code;
  }
  return 0;
}

}  // extern "C"
