// The per-queue preference lists: the user's
// "<user Preferences>/jp.tessaro.printers.<job-ticket key>.<queue>.plist" and
// the administrator's "/Library/Preferences/jp.tessaro.printers.<key>.<queue>.plist",
// their time stamps "LastUpdated.<panel key>" (seconds since 1904), the
// writability test, the conversion dictionary "TSPrtCustom", the key-value
// setter of stored text settings and the clean-up of vanished queues.
//
// Lists are read anew on every call. Files are written whole and atomically
// (temporary file in the same folder, then rename) with explicit modes: user
// list 0600, administrator list 0644. A queue name that would change a path
// (empty, containing "/" or NUL, or beginning with ".") is refused: nothing is
// read or written for it.
//
// Include as "store/preference_lists.h" (include dir pdekit/) or "preference_lists.h".
#ifndef PDEKIT_STORE_PREFERENCE_LISTS_H
#define PDEKIT_STORE_PREFERENCE_LISTS_H

#include "cf.h"
#include "model_dictionary.h"
#include "printing.h"

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define kPDEConvertDictionaryKey CFSTR("TSPrtCustom")
#define kPDEConvertedValueKey CFSTR("CSTValue")
#define kPDEConvertedReplaceNameKey CFSTR("ReplaceName")
#define kPDEAcquireCommunityKey CFSTR("AcquireCommunity")
#define kPDECustomAESEnableKey CFSTR("CustomAESEnable")
#define kPDECustomAESKeyInfoKey CFSTR("CustomAESKeyInfo")
#define kPDEWoLEnableKey CFSTR("WoLEnable")

// The three kinds of settings dictionary, one enum for all: what a panel's
// SaveData and LoadData are given, and what the store's writers take.
enum PDEDictionaryKind {
  kPDEContainerTicket = 1,      // the ticket's PPD dictionary (or a dialog's snapshot)
  kPDEContainerUserPList = 2,   // the queue's user preference list
  kPDEContainerAdminPList = 3,  // the administrator's preference list
  // The same kinds under the names the panels' SaveData and LoadData use.
  kPDEDictKindTicket = kPDEContainerTicket,
  kPDEDictKindUserList = kPDEContainerUserPList,
  kPDEDictKindAdminList = kPDEContainerAdminPList
};
enum { kPDEConvertedValue = 1, kPDEConvertedReplaceName = 2 };

// True for a queue name that can be part of a file name (see above).
Boolean MyIsValidPrintQueueName(CFStringRef name);

// ---- Property-list files ---------------------------------------------------------
// The file's dictionary with immutable / mutable containers; NULL when the
// file is missing, unreadable, unparsable or its root is no dictionary.
CFDictionaryRef MyPListCreateDictionaryFromPath(CFStringRef path);
CFMutableDictionaryRef MyPListCreateDictionaryMutableFromPath(CFStringRef path);
// The dictionary as an XML property list over the file, atomically. A file
// that exists keeps its permission bits; a new one gets 0600.
Boolean WriteDictionaryToPlistFile(CFDictionaryRef dict, CFStringRef path);
// The same with an explicit mode for the file.
Boolean WriteDictionaryToPlistFileWithMode(CFDictionaryRef dict, CFStringRef path, mode_t mode);

// New path strings; NULL for a refused queue name or job-ticket key, and the
// user path also when the user's Preferences folder does not exist.
CFStringRef CreateUserPListPathString(CFStringRef jobTicketKey, CFStringRef printerID);
CFStringRef CreateAdminPListPathString(CFStringRef jobTicketKey, CFStringRef printerID);

// New mutable dictionary with the list's content; empty when the file is
// missing, unreadable or refused. Caller releases.
CFMutableDictionaryRef CreateUserPListDictionary(CFStringRef jobTicketKey, CFStringRef printerID);
CFMutableDictionaryRef CreateAdminPListDictionary(CFStringRef jobTicketKey, CFStringRef printerID);
CFMutableDictionaryRef CreateUserPListDictionaryArgument(PMPrintSession session);
CFMutableDictionaryRef CreateAdminPListDictionaryArgument(PMPrintSession session);

// Puts the panel's stamp into dict and writes the list; true on success. The
// stamp (in dict and in the context) changes only when the write succeeded.
Boolean WriteUserPlistDictionaryArgument(PMPrintSession session, CFMutableDictionaryRef dict);
Boolean WriteAdminPlistDictionaryArgument(PMPrintSession session, CFMutableDictionaryRef dict);

// The number under the panel's stamp key; 0 when absent or not a number.
UInt32 GetTimeStampFromDictionary(PMPrintSession session, CFDictionaryRef dict);
UInt32 GetTimeStampFromUserPList(PMPrintSession session);
UInt32 GetTimeStampFromAdminPList(PMPrintSession session);

// Whether the administrator list can be written, without side effects: an
// existing file is opened for writing (not truncated); a missing one is
// created exclusively and removed again. False for a path over 256 bytes.
Boolean IsAdminPListWritable(CFStringRef jobTicketKey, CFStringRef printerID);

// Copies every string-valued entry of from into to; 0, or -108.
OSStatus CFDictionaryMapToDictionary(CFDictionaryRef from, CFMutableDictionaryRef to);

// ---- Conversion dictionary -----------------------------------------------------------
// The cached conversion dictionary, retained (caller releases); read from the
// user list's "TSPrtCustom" when the cache is empty. NULL without context.
CFDictionaryRef CreateJobTicketConvertDictionary(PMPrintSession session);
// New copy of the "CSTValue" (kind 1) or "ReplaceName" (kind 2) string of
// option/choice; NULL when absent or of another type.
CFStringRef MyTicketCopyConvertedSetting(PMPrintSession session, CFStringRef option, CFStringRef choice, SInt32 kind);
// The same, not copied (valid until the cache is replaced).
CFStringRef MyTicketGetConvertedSetting(PMPrintSession session, CFStringRef option, CFStringRef choice, SInt32 kind);
Boolean MyTicketIsConvertedKey(PMPrintSession session, CFStringRef option);

// ---- Administrator settings and the key-value store -----------------------------------
// New string: "AcquireCommunity" of the administrator list, decoded with the
// key word it was stored with; NULL when absent.
CFStringRef MyCopyCommunityKeyArgument(PMPrintSession session);
// New string: the custom key word when "CustomAESEnable" is "True" (any case)
// and "CustomAESKeyInfo" is a string; else NULL.
CFStringRef MyCopyCustomEncryptionKeyArgument(PMPrintSession session);
// New string: a stored value decoded with the custom key word (or none); the
// empty string when decoding fails.
CFStringRef MyCreateCopyKeyValueArgument(CFStringRef key, CFStringRef stored, PMPrintSession session);
// Stores a text setting into a ticket PPD dictionary or either list's
// dictionary: as it is (encode false), or as an EncodedValue with its pieces
// (encode true). Returns 0.
OSStatus MyTicketSetKeyValueArgument(CFMutableDictionaryRef dict, SInt32 containerType, CFStringRef key,
                                     CFStringRef value, Boolean encode, PMPrintSession session);
// True when the administrator list's "WoLEnable" is "True" (any case).
Boolean IstWakeOnLanEnable(PMPrintSession session);

// ---- Clean-up of vanished queues -------------------------------------------------------------
// Removes the user lists of this model's queues that no longer exist and
// prunes the driver dictionary. Runs only when the queue list is non-empty and
// holds the session's queue. 1, or 0 when the key does not convert to UTF-8.
SInt32 CleanJobticketAndPlistArgument(CFStringRef jobTicketKey, PMPrintSession session);
// In the user's Preferences folder, removes "<prefix>.<queue>.<ext>" files of
// queues not in the list.
void CleanPreferenceFolder(const PrintQueueList *queues, const char *prefix);

#ifdef __cplusplus
}
#endif

#endif
