// The driver's own data in the job ticket: the per-model, per-printer
// dictionary inside the print-settings item "Zel2" (PDECoreGetModelDictionary,
// in store_context.h), the tray media pseudo-option "MediaType-<slot>", and the
// numbered pieces "<key>#01", "<key>#02", ... of long stored values.
//
// Include as "store/model_dictionary.h" (include dir pdekit/) or "model_dictionary.h".
#ifndef PDEKIT_STORE_MODEL_DICTIONARY_H
#define PDEKIT_STORE_MODEL_DICTIONARY_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPDEModelDictionaryItem CFSTR("Zel2")
#define kPDEModelDictionaryClient CFSTR("jp.tessaro")
#define kPDETrayListSettingKey CFSTR("TrayListSetting")

// Values of this many characters or more also get pieces; each piece holds at
// most kPDEDividePieceLength characters.
enum { kPDEDivideThreshold = 256, kPDEDividePieceLength = 255, kPDEDivideMaxBytes = 4096 };

// For a keyword "MediaType-<slot>" (prefix compared ignoring case): 0 and the
// "MediaType" string of the tray <slot> in the model dictionary's
// "TrayListSetting" (not owned); -1 when any level is missing or of another type.
OSStatus MyTicketGetTrayMediaType(PMPrintSession session, CFStringRef keyword, CFStringRef *mediaType);

// Adds the pieces of value (256 characters or more) under "<key>#NN" (the key,
// "#", two digits from 01). Values whose UTF-8 form exceeds 4096 bytes get no
// pieces. Pieces never split a UTF-8 sequence. Returns 0.
OSStatus MyTicketSetDivideValueArgumet(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef value);
// Removes the pieces "<key>#NN" of this key; the whole value and other keys stay.
// Returns 0.
OSStatus MyTicketClearDivideValueArgumet(CFMutableDictionaryRef dict, CFStringRef key);

// The names of the system's print queues: the entries of the CUPS PPD folder
// without their last extension.
typedef struct PrintQueueList {
  SInt32 count;
  char **names;
} PrintQueueList;
// NULL when the folder cannot be read.
PrintQueueList *CreatePrintQueueList(void);
void DeletePrintQueueList(PrintQueueList *list);
Boolean PrintQueueListContains(const PrintQueueList *list, const char *name);

// Removes from "Zel2"[jobTicketKey] every printer id that is not in queues.
// Keys that do not convert to UTF-8 (at most 255 bytes) stay.
void PruneModelDictionaryArgument(PMPrintSession session, CFStringRef jobTicketKey, const PrintQueueList *queues);

#ifdef __cplusplus
}
#endif

#endif
