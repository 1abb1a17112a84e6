// The part of a panel's context that the settings store reads and writes:
// the panel key, the model's job-ticket key, the queue name, the cipher
// parameters and encryption targets of the model, the two preference-list
// stamps and the cached conversion dictionary.
//
// The core's PDECoreContext owns one of these records: it creates it in
// Prologue (PDECoreStoreContextCreate with itself as owner), fills it in
// Initialize (model, printer id, targets), moves it to the current session on
// Initialize and every Sync (PDECoreStoreContextSetSession) and releases it in
// Terminate (PDECoreStoreContextRelease). Tests create records directly.
//
// Records are found by print session among ten slots, from slot 0 upwards.
//
// Include as "store/store_context.h" (include dir pdekit/) or "store_context.h".
#ifndef PDEKIT_STORE_STORE_CONTEXT_H
#define PDEKIT_STORE_STORE_CONTEXT_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { kPDECoreStoreContextMax = 10 };

typedef struct PDECoreStoreContext {
  PMPrintSession session;          // registry key; NULL until a session is set
  const void *owner;               // the PDECoreContext that owns this record, or NULL
  CFStringRef panelKey;            // the panel's section name ("Finishing", ...), retained
  CFStringRef modelKey;            // job-ticket key ("V380", "V320", "V320s"), retained
  CFStringRef printerID;           // the queue name, retained
  CFArrayRef encryptTargetKeys;    // "EncryptTargetKeys" of the customization list, retained
  SInt32 encryptionType;           // 1 AES, 2 DES, else none
  SInt32 encryptionKeyID;
  SInt32 encryptionModelID;
  UInt32 userPListStamp;           // last "LastUpdated.<panel>" seen or written (seconds since 1904)
  UInt32 adminPListStamp;
  CFDictionaryRef convertDictionary;  // cached conversion dictionary (immutable copy), owned
} PDECoreStoreContext;

// Opaque to the store: the core's context record.
typedef struct PDECoreContext PDECoreContext;

// ---- Life of a record ----------------------------------------------------------
// A zeroed record in the first free slot (NULL when all ten are taken), with
// the session (may be NULL), the owner (may be NULL) and a retained panel key.
PDECoreStoreContext *PDECoreStoreContextCreate(PMPrintSession session, const void *owner,
                                               CFStringRef panelKey);
// Releases what the record holds, frees it and clears its slot. NULL is ignored.
void PDECoreStoreContextRelease(PDECoreStoreContext *context);

void PDECoreStoreContextSetSession(PDECoreStoreContext *context, PMPrintSession session);
// The model row's values; modelKey is retained.
void PDECoreStoreContextSetModel(PDECoreStoreContext *context, CFStringRef modelKey,
                                 SInt32 encryptionType, SInt32 encryptionKeyID,
                                 SInt32 encryptionModelID);
// Retained; NULL clears.
void PDECoreStoreContextSetPrinterID(PDECoreStoreContext *context, CFStringRef printerID);
void PDECoreStoreContextSetEncryptTargetKeys(PDECoreStoreContext *context, CFArrayRef keys);

// The record of a session (first match), or NULL (also for a NULL session).
PDECoreStoreContext *PDECoreStoreContextGetArgument(PMPrintSession session);
// The record whose owner is owner, or NULL.
PDECoreStoreContext *PDECoreStoreContextGetByOwner(const void *owner);

// ---- Accessors by print session -------------------------------------------------
// A session without a record gives NULL, false, 0 or -1 and changes nothing.

// The job-ticket key (not owned). Both names answer the same.
CFStringRef PDECoreGetPPDProductNameArgument(PMPrintSession session);
CFStringRef PDECoreGetJobTicketKeyArgument(PMPrintSession session);
// The queue name (not owned).
CFStringRef PDECoreGetPrintQueueNameArgument(PMPrintSession session);
// The panel key (not owned).
CFStringRef PDECoreGetPanelKeyArgument(PMPrintSession session);

// -1 without a record.
SInt32 PDECoreGetEncryptionTypeArgument(PMPrintSession session);
SInt32 PDECoreGetEncryptionKeyIDArgument(PMPrintSession session);
SInt32 PDECoreGetEncryptionModelIDArgument(PMPrintSession session);
// True when key equals an element of the encryption targets exactly.
Boolean PDECoreIsEncryptionTargetArgument(CFStringRef key, PMPrintSession session);

// True when the list's current stamp is greater (unsigned) than the record's.
Boolean PDECoreIsUserPListUpdated(PMPrintSession session);
Boolean PDECoreIsAdminPListUpdated(PMPrintSession session);
// Stores the list's current stamp in the record and returns it (0 without record).
UInt32 PDECoreSyncUserPListTimeStamp(PMPrintSession session);
UInt32 PDECoreSyncAdminPListTimeStamp(PMPrintSession session);

// Replaces the owner's cached conversion dictionary by an immutable copy; NULL
// clears it. context is the owning PDECoreContext.
void PDECoreSetConvertDictionary(PDECoreContext *context, CFDictionaryRef dictionary);
// The same on a store record (for the core and for tests).
void PDECoreStoreContextSetConvertDictionary(PDECoreStoreContext *context, CFDictionaryRef dictionary);

// The driver's per-model, per-printer dictionary inside the print-settings
// ticket item "Zel2" (client "jp.tessaro"), each missing level created empty;
// not owned. NULL without ticket, job-ticket key or printer id.
CFMutableDictionaryRef PDECoreGetModelDictionary(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
