// The COM layer between the print dialog and the core: the factory every
// panel's exported factory calls, the IUnknown object it returns, and the
// dialog-extension object whose life-cycle entries forward to the core.
#include <cstdlib>

#include "pde_core.h"

namespace {

// One set per loaded bundle, written by the factory.
CFStringRef globalBundleName = nullptr;  // not retained: the panel passes constants
// Key for the lazy lookup in PDECoreRetainBundle. Until the factory sets it, that function has
// nothing to search for and returns NULL.
CFStringRef globalBundleID = nullptr;
// Handed to each context that MyPDEPlugInPrologue creates, so the factory has to run before the
// first prologue.
const PanelCallbackTable *globalVTable = nullptr;
CFBundleRef globalBundleRef = nullptr;  // retained once, on first use

// The object the factory returns. The table pointer must stay the first field, because COM callers
// read the object's first word as the address of its function table.
struct MyIUnknownInstance {
  const IUnknownVTbl *table;
  UInt32 refCount;
  CFUUIDRef factoryID;  // owned
};

// The dialog-extension object made by MyIUnknownQueryInterface. Its table also has to come first,
// and its count is separate from that of the IUnknown object it was asked from.
struct MyPDEInstance {
  const PlugInIntfVTable *table;
  UInt32 refCount;
};

// Slots are found by position, so their order is fixed by the COM layout. The leading null fills
// the reserved slot that precedes QueryInterface.
const IUnknownVTbl sMyIUnknownVTable = {
    nullptr,
    MyIUnknownQueryInterface,
    MyIUnknownRetain,
    MyIUnknownRelease,
};

// The inner braces fill the plug-in header shared by print plug-ins: retain, release and version.
// The dialog-extension entries follow in the order the interface declares them.
const PlugInIntfVTable sMyPDEVTable = {
    {MyPMPluginRetain, MyPMPluginRelease, MyPMPluginGetAPIVersion},
    MyPDEPlugInPrologue,
    MyPDEPlugInInitialize,
    MyPDEPlugInSync,
    MyPDEPlugInGetSummaryText,
    MyPDEPlugInOpen,
    MyPDEPlugInClose,
    MyPDEPlugInTerminate,
};

// Drops the cached reference and clears the pointer. A second call therefore does nothing, and a
// later PDECoreRetainBundle looks the bundle up again. Both the object's last release and
// Terminate come here.
void ReleaseGlobalBundle() {
  if (globalBundleRef) CFRelease(globalBundleRef);
  globalBundleRef = nullptr;
}

// The first factory id listed for typeID in the bundle's "CFPlugInTypes"
// (new reference), or NULL.
CFUUIDRef CopyFactoryIDForType(CFBundleRef bundle, CFUUIDRef typeID) {
  if (!bundle || !typeID) return nullptr;
  // The value is borrowed from the bundle and is not released here. Its type is checked before the
  // cast because an Info.plist can hold any property-list type under this key.
  CFTypeRef types = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFPlugInTypes"));
  if (!types || CFGetTypeID(types) != CFDictionaryGetTypeID()) return nullptr;
  // The dictionary is keyed by the UUID's text, and CFUUIDCreateString writes upper-case hex with
  // dashes, so a key spelled in lower case would not match.
  CFStringRef typeText = CFUUIDCreateString(kCFAllocatorDefault, typeID);
  if (!typeText) return nullptr;
  CFTypeRef list = CFDictionaryGetValue(static_cast<CFDictionaryRef>(types), typeText);
  CFRelease(typeText);
  // The list belongs to the dictionary, not to the key string, so it stays valid after typeText is
  // released.
  if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) return nullptr;
  CFArrayRef factories = static_cast<CFArrayRef>(list);
  if (CFArrayGetCount(factories) < 1) return nullptr;
  CFTypeRef first = CFArrayGetValueAtIndex(factories, 0);
  if (!first || CFGetTypeID(first) != CFStringGetTypeID()) return nullptr;
  return CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(first));
}

// The handle the print dialog carries is the core context's own address. MyPDEPlugInPrologue makes
// the opposite cast, so no lookup table is needed.
PDECoreContext *ContextOf(PMPDEContext context) {
  return reinterpret_cast<PDECoreContext *>(context);
}

}  // namespace

extern "C" {

CFBundleRef PDECoreRetainBundle(void) {
  // The retain is taken for the cache, not for the caller: repeated calls return the same pointer
  // without raising the count, and callers must not release it. A failed lookup is not remembered,
  // so the next call tries again.
  if (!globalBundleRef && globalBundleID) {
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(globalBundleID);
    if (bundle) globalBundleRef = static_cast<CFBundleRef>(const_cast<void *>(CFRetain(bundle)));
  }
  return globalBundleRef;
}

CFBundleRef PDECoreGetBundle(void) { return PDECoreRetainBundle(); }

CFStringRef PDECoreGetBundleIdentifier(void) { return globalBundleID; }

CFStringRef PDECoreGetBundleName(void) { return globalBundleName; }

void *CorePluginFactory(CFAllocatorRef allocator, CFUUIDRef typeID, CFStringRef pluginName,
                        CFStringRef bundleID, const PanelCallbackTable *table) {
  (void)allocator;
  // The globals are set before the bundle is requested, since PDECoreRetainBundle finds it through
  // globalBundleID.
  globalBundleName = pluginName;
  globalBundleID = bundleID;
  globalVTable = table;

  CFUUIDRef factoryID = CopyFactoryIDForType(PDECoreRetainBundle(), typeID);
  if (!factoryID) return nullptr;

  auto *instance = static_cast<MyIUnknownInstance *>(std::calloc(1, sizeof(MyIUnknownInstance)));
  if (!instance) {
    CFRelease(factoryID);
    return nullptr;
  }
  instance->table = &sMyIUnknownVTable;
  // This first reference belongs to the caller, who gives it up through MyIUnknownRelease.
  instance->refCount = 1;
  instance->factoryID = factoryID;
  // Counts the instance against its factory, which keeps the plug-in in use. MyIUnknownRelease
  // makes the matching removal when the count reaches zero.
  CFPlugInAddInstanceForFactory(factoryID);
  return instance;
}

HRESULT MyIUnknownQueryInterface(void *thisPointer, REFIID iid, LPVOID *out) {
  CFUUIDRef requested = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
  if (!requested) return E_UNEXPECTED;
  CFUUIDRef pdeID = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEInterfaceIDStr));
  if (!pdeID) {
    CFRelease(requested);
    return E_UNEXPECTED;
  }
  HRESULT result;
  // Each request for the dialog interface builds a new object with a count of 1 and leaves
  // thisPointer's count alone. Asking for IUnknown instead returns the same object with one more
  // reference.
  if (CFEqual(requested, pdeID)) {
    auto *pde = static_cast<MyPDEInstance *>(std::calloc(1, sizeof(MyPDEInstance)));
    if (pde) {
      pde->table = &sMyPDEVTable;
      pde->refCount = 1;
      *out = pde;
      result = S_OK;
    } else {
      result = E_UNEXPECTED;
    }
  } else if (CFEqual(requested, IUnknownUUID)) {
    static_cast<MyIUnknownInstance *>(thisPointer)->refCount += 1;
    *out = thisPointer;
    result = S_OK;
  } else {
    *out = nullptr;
    result = E_NOINTERFACE;
  }
  CFRelease(pdeID);
  CFRelease(requested);
  return result;
}

ULONG MyIUnknownRetain(void *thisPointer) {
  auto *instance = static_cast<MyIUnknownInstance *>(thisPointer);
  return ++instance->refCount;
}

ULONG MyIUnknownRelease(void *thisPointer) {
  auto *instance = static_cast<MyIUnknownInstance *>(thisPointer);
  if (instance->refCount == 0) return 0;
  ULONG count = --instance->refCount;
  if (count == 0) {
    // The id is saved before the instance is freed, because the removal below still needs it. The
    // instance's own reference to the id is released last.
    CFUUIDRef factoryID = instance->factoryID;
    std::free(instance);
    CFPlugInRemoveInstanceForFactory(factoryID);
    CFRelease(factoryID);
  }
  return count;
}

OSStatus MyPMPluginRetain(PMPlugInHeaderInterface *object) {
  if (object) reinterpret_cast<MyPDEInstance *>(object)->refCount += 1;
  return 0;
}

OSStatus MyPMPluginRelease(PMPlugInHeaderInterface **objectPtr) {
  if (!objectPtr) return 0;
  // The header is the start of the object's table-first layout, so the interface pointer is also
  // the address of the MyPDEInstance.
  auto *pde = reinterpret_cast<MyPDEInstance *>(*objectPtr);
  *objectPtr = nullptr;
  if (!pde || pde->refCount == 0) return 0;
  // The caller's pointer has already been cleared, even if other references remain. With a count
  // of 2, this call leaves 1 and the object lives on.
  if (--pde->refCount == 0) {
    ReleaseGlobalBundle();
    std::free(pde);
  }
  return 0;
}

OSStatus MyPMPluginGetAPIVersion(PMPlugInHeaderInterface *object, PMPlugInAPIVersion *version) {
  (void)object;
  if (version) {
    // Build and base version are set alike, so the object reports a single API version and no
    // range of older ones.
    version->buildVersionMajor = kPMPDEAPIVersionMajor;
    version->buildVersionMinor = kPMPDEAPIVersionMinor;
    version->baseVersionMajor = kPMPDEAPIVersionMajor;
    version->baseVersionMinor = kPMPDEAPIVersionMinor;
  }
  return 0;
}

OSStatus MyPDEPlugInPrologue(PMPDEContext *context, OSType *creator, CFStringRef *kind,
                             CFStringRef *title, UInt32 *maxWidth, UInt32 *maxHeight) {
  // The context starts without a session, which only arrives with Initialize. Failure to create
  // one is reported as a refusal of the panel.
  PDECoreContext *core = PDECoreCreateContext(globalBundleName, globalVTable);
  if (!core) return kPDECoreRefused;
  // Stored before the core's prologue runs, so the caller holds the context for Terminate even
  // when that prologue returns an error.
  if (context) *context = reinterpret_cast<PMPDEContext>(core);
  return PDECoreOnPrologue(core, creator, kind, title, maxWidth, maxHeight);
}

OSStatus MyPDEPlugInInitialize(PMPDEContext context, PMPDEFlags *flags, PMPDERef ref,
                               ControlRef parentPane, PMPrintSession session) {
  return PDECoreOnInitialize(ContextOf(context), flags, ref, parentPane, session);
}

OSStatus MyPDEPlugInSync(PMPDEContext context, PMPrintSession session, Boolean reinitialize) {
  return PDECoreOnSync(ContextOf(context), session, reinitialize);
}

OSStatus MyPDEPlugInGetSummaryText(PMPDEContext context, CFArrayRef *titles, CFArrayRef *values) {
  return PDECoreOnGetSummaryText(ContextOf(context), titles, values);
}

OSStatus MyPDEPlugInOpen(PMPDEContext context) { return PDECoreOnOpen(ContextOf(context)); }

OSStatus MyPDEPlugInClose(PMPDEContext context) { return PDECoreOnClose(ContextOf(context)); }

OSStatus MyPDEPlugInTerminate(PMPDEContext context, OSStatus status) {
  (void)status;
  OSStatus result = 0;
  PDECoreContext *core = ContextOf(context);
  if (core) {
    // The core's shutdown needs a live context, so it runs before the release. Its status is kept
    // for the return value.
    result = PDECoreOnTerminate(core);
    // The context itself, not the first one with its session: contexts that
    // never got a session (refused before Initialize) all share NULL.
    PDECoreReleaseContext(core);
  }
  // Runs for a null context too. In that case the result stays 0.
  ReleaseGlobalBundle();
  return result;
}

}  // extern "C"
