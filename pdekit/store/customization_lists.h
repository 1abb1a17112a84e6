// Readers of the model package's customization lists PDECustomize.plist and
// PDECustomize.EXT.plist (folder Plist of the model package). Every call parses
// the file anew; an entry of the wrong type counts as missing.
//
// Include as "store/customization_lists.h" (include dir pdekit/) or "customization_lists.h".
#ifndef PDEKIT_STORE_CUSTOMIZATION_LISTS_H
#define PDEKIT_STORE_CUSTOMIZATION_LISTS_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPDECustomizeFileName "PDECustomize.plist"
#define kPDECustomizeEXTFileName "PDECustomize.EXT.plist"

// ---- Files and sections --------------------------------------------------------------
// The parsed list when its root is a dictionary, else NULL; caller releases.
// The arguments are not used.
CFDictionaryRef MyPListCreateRootDictionary(CFStringRef jobTicketKey);
CFDictionaryRef MyPListCreateRootExtensionDictionary(CFStringRef jobTicketKey);
// root[rootKey] retained when it is a dictionary, else NULL.
CFDictionaryRef MyPListCreateCustomInfoDictionary(CFStringRef jobTicketKey, CFStringRef rootKey);
CFDictionaryRef MyPListCreateExtensionDictionary(CFStringRef jobTicketKey, CFStringRef rootKey,
                                                 PMPrintSession session);
// root[panel key of the session's context] retained (any type); NULL for a
// NULL job-ticket key, an unreadable list or a missing section.
CFTypeRef MyEntryPListCreateCustomDictionaryArgument(CFStringRef jobTicketKey, PMPrintSession session);
// True only when the panel's section is a dictionary holding "Enable" as a
// Boolean true; a missing section, a missing or non-Boolean "Enable" refuse.
Boolean MyEntryPListIsPanelEnabledArgument(CFStringRef jobTicketKey, PMPrintSession session);
// The "MinLength" / "MaxLength" of section[dialog][item]["TextInfo"]: 0, or
// -50 when there is no such TextInfo. Both outputs are 0 first.
OSStatus GetCustomInfoTextLength(PMPrintSession session, CFStringRef dialog, CFStringRef item, SInt16 *minLength,
                                 SInt16 *maxLength);

// ---- Custom paper ------------------------------------------------------------------------
typedef struct CustomPaperEntry {
  CFStringRef name;
  SInt32 MaxHeight;
  SInt32 MinHeight;
  SInt32 MaxWidth;
  SInt32 MinWidth;
  SInt16 Priority;
} CustomPaperEntry;

typedef struct CustomPaperList {
  SInt32 count;
  CustomPaperEntry *entries;
} CustomPaperList;

// Fills the list from "CustomPaper"; 0, or -1 for a NULL record, a missing
// section or no memory. A missing "option" array gives an empty list.
OSStatus CreateCustomPaperListArgument(PMPrintSession session, CustomPaperList *list);
OSStatus ClearCustomPaperListArgument(CustomPaperList *list);

// ---- Model functions and sleep release -------------------------------------------------------
// New copy of "ModelFunction"[functionKey][modelName] when it is a string.
CFStringRef CopyModelFunctionArgument(PMPrintSession session, CFStringRef functionKey, CFStringRef modelName);
// 1 when "ModelFunction"/"SleepMode"/<PPD ModelName> is "Sleep2" (any case), else 0.
SInt32 GetSnmpSleepModeArgument(PMPrintSession session);

enum { kSnmpSleepModeMaxItems = 15 };

typedef struct SnmpSleepModeItem {
  CFStringRef ValueType;  // "STRING" or "OID" as written; NULL for a number
  CFStringRef OID;
  CFStringRef Value;      // for "STRING" and "OID"
  SInt16 number;          // for numbers
} SnmpSleepModeItem;

typedef struct SnmpSleepModeStruct {
  SInt32 count;
  Boolean Enable;
  SInt32 interval;  // ms between polls
  SInt32 polls;     // number of polls
  SnmpSleepModeItem *items[kSnmpSleepModeMaxItems];
} SnmpSleepModeStruct;

// New record from "PrinterInfo"/"MIB"/"SleepMode" (empty when missing); NULL
// for a NULL session or no memory. Freed with ClearSnmpSleepModeStructArgument.
SnmpSleepModeStruct *CreateSnmpSleepModeStructArgument(PMPrintSession session);
void ClearSnmpSleepModeStructArgument(SnmpSleepModeStruct *record);

typedef struct SnmpNoneConditionStruct {
  Boolean Enable;
  CFStringRef OID;
} SnmpNoneConditionStruct;

SnmpNoneConditionStruct *CreateSnmpNoneConditionStructArgument(CFDictionaryRef entry);
void ClearSnmpNoneConditionStructArgument(SnmpNoneConditionStruct *record);

// ---- Time-outs ---------------------------------------------------------------------------------
// "Timeout"/"WakeOnLan": echo wait (default 1 ms) and attempts (default 10);
// 0, or -50 for a NULL session or both outputs NULL.
OSStatus GetWakeOnLanTimeoutArgument(PMPrintSession session, SInt32 *ms, SInt32 *count);
SInt32 GetSleep2TimeoutArgument(PMPrintSession session);       // ms, default 250
SInt32 GetSleep2TimeoutCountArgument(PMPrintSession session);  // default 20
SInt32 GetSnmpTimeoutArgument(PMPrintSession session);         // microseconds, default 250000
SInt32 GetSnmpTimeoutCountArgument(PMPrintSession session);    // default 3
double GetBonjorTimeoutArgument(PMPrintSession session);       // whole seconds, default 1.0

// "PrinterInfo"/"Wait"/"Cancel"/"Enable"; false when any level is missing.
Boolean isWaitDialogCancelButton(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
