// The store's per-dialog records, found by print session, and the accessors
// the panels use through them.
#include "store_context.h"

#include "model_dictionary.h"
#include "preference_lists.h"
#include "store_internal.h"
#include "ticket_access.h"

#include <cstdlib>
#include <mutex>

namespace {

// Panels create and release contexts on the main thread, but the device
// link's worker reads them; the slot table itself is guarded.
std::mutex gSlotLock;
// NULL marks a free slot, and the static array starts out all NULL.
PDECoreStoreContext *gSlots[kPDECoreStoreContextMax];

// Retains the new value before letting go of the old one, so setting a field to the object it
// already holds cannot free that object in between. A NULL value just clears the field.
void Replace(CFTypeRef *field, CFTypeRef value) {
  if (value) CFRetain(value);
  if (*field) CFRelease(*field);
  *field = value;
}

}  // namespace

extern "C" {

// Searches and fills the slot under one lock, so two callers cannot take the same free slot.
// Taking the lowest free slot also decides which record wins when two share a session, since the
// lookups scan upwards and stop at the first match.
PDECoreStoreContext *PDECoreStoreContextCreate(PMPrintSession session, const void *owner, CFStringRef panelKey) {
  std::lock_guard<std::mutex> guard(gSlotLock);
  for (auto &slot : gSlots) {
    if (slot != nullptr) continue;
    // calloc leaves both time stamps at 0, so a list with a non-zero stamp counts as updated until
    // the first sync. It also makes the CF fields NULL, which Replace and the release code rely
    // on.
    auto *context = static_cast<PDECoreStoreContext *>(std::calloc(1, sizeof(PDECoreStoreContext)));
    if (context == nullptr) return nullptr;
    context->session = session;
    context->owner = owner;
    if (panelKey) context->panelKey = static_cast<CFStringRef>(CFRetain(panelKey));
    slot = context;
    return context;
  }
  return nullptr;
}

void PDECoreStoreContextRelease(PDECoreStoreContext *context) {
  if (context == nullptr) return;
  {
    // The slot is cleared before any field is released, so a lookup that starts later cannot
    // return a record that is being torn down.
    std::lock_guard<std::mutex> guard(gSlotLock);
    for (auto &slot : gSlots)
      if (slot == context) slot = nullptr;
  }
  if (context->panelKey) CFRelease(context->panelKey);
  if (context->modelKey) CFRelease(context->modelKey);
  if (context->printerID) CFRelease(context->printerID);
  if (context->encryptTargetKeys) CFRelease(context->encryptTargetKeys);
  if (context->convertDictionary) CFRelease(context->convertDictionary);
  std::free(context);
}

// Lookups by the former session stop finding this record. With NULL it can still be reached by its
// owner, if it has one, but not by session.
void PDECoreStoreContextSetSession(PDECoreStoreContext *context, PMPrintSession session) {
  if (context) context->session = session;
}

void PDECoreStoreContextSetModel(PDECoreStoreContext *context, CFStringRef modelKey, SInt32 encryptionType,
                                 SInt32 encryptionKeyID, SInt32 encryptionModelID) {
  if (context == nullptr) return;
  Replace(reinterpret_cast<CFTypeRef *>(&context->modelKey), modelKey);
  context->encryptionType = encryptionType;
  context->encryptionKeyID = encryptionKeyID;
  context->encryptionModelID = encryptionModelID;
}

void PDECoreStoreContextSetPrinterID(PDECoreStoreContext *context, CFStringRef printerID) {
  if (context) Replace(reinterpret_cast<CFTypeRef *>(&context->printerID), printerID);
}

void PDECoreStoreContextSetEncryptTargetKeys(PDECoreStoreContext *context, CFArrayRef keys) {
  if (context) Replace(reinterpret_cast<CFTypeRef *>(&context->encryptTargetKeys), keys);
}

PDECoreStoreContext *PDECoreStoreContextGetArgument(PMPrintSession session) {
  // Records that have no session yet hold NULL here, so a NULL argument would otherwise match one
  // of them.
  if (session == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(gSlotLock);
  for (auto *slot : gSlots)
    if (slot != nullptr && slot->session == session) return slot;
  return nullptr;
}

PDECoreStoreContext *PDECoreStoreContextGetByOwner(const void *owner) {
  if (owner == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(gSlotLock);
  for (auto *slot : gSlots)
    if (slot != nullptr && slot->owner == owner) return slot;
  return nullptr;
}

CFStringRef PDECoreGetPPDProductNameArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  return context ? context->modelKey : nullptr;
}

CFStringRef PDECoreGetJobTicketKeyArgument(PMPrintSession session) {
  return PDECoreGetPPDProductNameArgument(session);
}

CFStringRef PDECoreGetPrintQueueNameArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  return context ? context->printerID : nullptr;
}

CFStringRef PDECoreGetPanelKeyArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  return context ? context->panelKey : nullptr;
}

SInt32 PDECoreGetEncryptionTypeArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  // -1 sets a missing record apart from a new record, whose type is still 0.
  return context ? context->encryptionType : -1;
}

SInt32 PDECoreGetEncryptionKeyIDArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  return context ? context->encryptionKeyID : -1;
}

SInt32 PDECoreGetEncryptionModelIDArgument(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  return context ? context->encryptionModelID : -1;
}

Boolean PDECoreIsEncryptionTargetArgument(CFStringRef key, PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (key == nullptr || context == nullptr || context->encryptTargetKeys == nullptr) return false;
  CFArrayRef keys = context->encryptTargetKeys;
  // Elements that are not strings are skipped. Compare option 0 respects case, so "UserKey" does
  // not match "userkey".
  for (CFIndex i = 0, n = CFArrayGetCount(keys); i < n; ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(keys, i);
    if (element != nullptr && CFGetTypeID(element) == CFStringGetTypeID() &&
        CFStringCompare(static_cast<CFStringRef>(element), key, 0) == kCFCompareEqualTo)
      return true;
  }
  return false;
}

Boolean PDECoreIsUserPListUpdated(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr) return false;
  // An equal stamp is no update: with 100 in the record, a list at 100 gives false and one at 101
  // gives true.
  return GetTimeStampFromUserPList(session) > context->userPListStamp;
}

Boolean PDECoreIsAdminPListUpdated(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr) return false;
  return GetTimeStampFromAdminPList(session) > context->adminPListStamp;
}

// Call this once the list has been read or written; until its stamp grows again,
// PDECoreIsUserPListUpdated then returns false.
UInt32 PDECoreSyncUserPListTimeStamp(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr) return 0;
  context->userPListStamp = GetTimeStampFromUserPList(session);
  return context->userPListStamp;
}

UInt32 PDECoreSyncAdminPListTimeStamp(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr) return 0;
  context->adminPListStamp = GetTimeStampFromAdminPList(session);
  return context->adminPListStamp;
}

void PDECoreStoreContextSetConvertDictionary(PDECoreStoreContext *context, CFDictionaryRef dictionary) {
  if (context == nullptr) return;
  // Copies before releasing the old dictionary, so the cached one may itself be passed in. The
  // copy keeps its set of entries even if the caller later changes a mutable original.
  CFDictionaryRef copy = dictionary ? CFDictionaryCreateCopy(kCFAllocatorDefault, dictionary) : nullptr;
  if (context->convertDictionary) CFRelease(context->convertDictionary);
  context->convertDictionary = copy;
}

void PDECoreSetConvertDictionary(PDECoreContext *context, CFDictionaryRef dictionary) {
  // The core context serves as an address to compare with each record's owner and is not
  // dereferenced. Without a matching record, the NULL result makes the call do nothing.
  PDECoreStoreContextSetConvertDictionary(PDECoreStoreContextGetByOwner(context), dictionary);
}

// Walks three levels: the ticket item, the job-ticket key, then the queue name, for example Zel2,
// "V380", "Office". A missing level is added on the way, so a call can change the ticket even if a
// later step returns NULL; with no job-ticket key, the empty item created first stays behind.
CFMutableDictionaryRef PDECoreGetModelDictionary(PMPrintSession session) {
  PMTicketRef ticket = nullptr;
  if (GetTicket(session, kPDEPrintSettingsTicketName, &ticket) != 0) return nullptr;
  if (!PMTicketContainsItem(ticket, kPDEModelDictionaryItem)) {
    CFMutableDictionaryRef fresh = storeimpl::NewMutableDictionary();
    PMTicketSetCFDictionary(ticket, kPDEModelDictionaryClient, kPDEModelDictionaryItem, fresh);
    CFRelease(fresh);
  }
  CFDictionaryRef zel2 = nullptr;
  if (PMTicketGetCFDictionary(ticket, kPDEModelDictionaryItem, &zel2) != 0 || zel2 == nullptr) return nullptr;
  CFStringRef modelKey = PDECoreGetPPDProductNameArgument(session);
  if (modelKey == nullptr) return nullptr;
  auto root = (CFMutableDictionaryRef)zel2;
  if (!CFDictionaryContainsKey(root, modelKey)) {
    CFMutableDictionaryRef fresh = storeimpl::NewMutableDictionary();
    // In a dictionary made by NewMutableDictionary the value is retained on insertion, so the
    // local reference can be dropped right after.
    CFDictionarySetValue(root, modelKey, fresh);
    CFRelease(fresh);
  }
  CFTypeRef models = CFDictionaryGetValue(root, modelKey);
  // An entry of another type under this key is left alone and ends the walk, instead of being cast
  // to a dictionary.
  if (models == nullptr || CFGetTypeID(models) != CFDictionaryGetTypeID()) return nullptr;
  CFStringRef printerID = PDECoreGetPrintQueueNameArgument(session);
  if (printerID == nullptr) return nullptr;
  auto printers = (CFMutableDictionaryRef)models;
  if (!CFDictionaryContainsKey(printers, printerID)) {
    CFMutableDictionaryRef fresh = storeimpl::NewMutableDictionary();
    CFDictionarySetValue(printers, printerID, fresh);
    CFRelease(fresh);
  }
  CFTypeRef model = CFDictionaryGetValue(printers, printerID);
  if (model == nullptr || CFGetTypeID(model) != CFDictionaryGetTypeID()) return nullptr;
  return (CFMutableDictionaryRef)model;
}

}  // extern "C"
