// The Tray panel's model of the printer's paper trays for one print dialog:
// a record per input slot with the media loaded in it, a description of each
// media attribute (its PPD option, its SNMP objects and the table that turns
// device codes into PPD choices), optional records of the printer's custom
// media, and the current tray. Also the stored forms: "TrayListSetting" in
// the ticket's model dictionary and in the user preference list, the switch
// "TrayListSaveConfig", and the conversion dictionary "TSPrtCustom"; and the
// device query that reads a tray's media over SNMP.
//
// Include as "tray_media.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_TRAY_MEDIA_H
#define PANELS_TRAY_TRAY_MEDIA_H

#include <atomic>

#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"
#include "printing.h"

extern "C" {

// Attribute indexes; custom media records have a seventh slot for the name.
enum {
  kTrayAttrName = 0,  // 'name' TSInputSlot
  kTrayAttrType,      // 'type' MediaType
  kTrayAttrColor,     // 'colr' TSMediaColor
  kTrayAttrPunch,     // 'pnch' Prepunched
  kTrayAttrWeight,    // 'wght' TSMediaWeight
  kTrayAttrSecond,    // 'scnd' MediaPreprinted
  kTrayAttrCount,
  kTrayAttrMediaName = kTrayAttrCount,  // custom media only
  kTraySlotCount
};
// The attribute selectors.
enum : OSType {
  kTraySelName = TESSARO_FOURCC('n', 'a', 'm', 'e'),
  kTraySelType = TESSARO_FOURCC('t', 'y', 'p', 'e'),
  kTraySelColor = TESSARO_FOURCC('c', 'o', 'l', 'r'),
  kTraySelPunch = TESSARO_FOURCC('p', 'n', 'c', 'h'),
  kTraySelWeight = TESSARO_FOURCC('w', 'g', 'h', 't'),
  kTraySelSecond = TESSARO_FOURCC('s', 'c', 'n', 'd')
};
// Device values of a query, in this order.
enum { kTrayDeviceValueCount = 5 };

// Status codes of the device query.
enum : SInt32 {
  kTrayQueryDone = 0,
  kTrayQueryBadIndex = -30882,
  kTrayQueryUnusable = -30887,
  kTrayQueryNoValue = -30889,
  kTrayQueryNoAnswer = -9780,
  kTrayQueryNoStatusOid = -50
};
// Status bit of a tray that cannot feed.
enum : SInt32 { kTrayStatusUnusableBit = 0x00100000 };

typedef struct TrayAttrSlot {
  char *oid;          // owned ASCII "<base>.<index>", NULL without
  CFStringRef value;  // retained choice keyword (or, for the name slot, the device's text)
} TrayAttrSlot;

// One tray (one TSInputSlot choice) or one custom media (one MediaType choice).
typedef struct TrayRecord {
  SInt32 mibIndex;      // 0 without "TrayIndex"; -1 without entry or a value <= 0
  CFStringRef slotKey;  // retained choice keyword
  Boolean enabled;
  TrayAttrSlot slots[kTraySlotCount];  // trays use the first kTrayAttrCount
  Boolean warning;      // set by the tray list's per-tray rules
} TrayRecord;

typedef struct TrayKeyRow {
  CFStringRef choice;                     // owned; the row key before its first blank
  SInt32 values[kTrayDeviceValueCount];   // -1: the row matches any value
} TrayKeyRow;

typedef struct TrayAttrSpec {
  Boolean hasOid;       // "BaseOid" names the attribute's MIB key
  Boolean present;      // the PPD has the option with at least one choice
  PPDUIOption *option;  // owned; NULL when not present
  SInt32 rowCount;
  TrayKeyRow *rows;     // owned
} TrayAttrSpec;

typedef struct TrayMediaContext {
  SInt32 currentIndex;
  SInt32 trayCount;
  TrayRecord *trays;
  Boolean customSupported;
  SInt32 customCount;
  TrayRecord *customs;
  TrayAttrSpec specs[kTrayAttrCount];
  Boolean keepTrayList;
  Boolean keepTrayListDefault;
  Boolean debugDisplay;
  Boolean loopBack;
  SInt32 loopBackValues[kTrayDeviceValueCount];
} TrayMediaContext;

// Snapshot of the records' attribute values (TrUtilCopyTrayOptionKeyword).
typedef struct TraySnapshot {
  SInt32 count;
  TrayRecord *records;  // only the value fields are used
} TraySnapshot;

// ---- Setup and release ---------------------------------------------------------------
// Builds the context from the section "Tray"; false only when "MIB" exists
// and the session's PPD cannot be read.
Boolean TrUtilSetupContext(TrayMediaContext *context, PMPrintSession session, CFDictionaryRef section);
void TrUtilClearContext(TrayMediaContext *context);
void TrUtilResetContext(TrayMediaContext *context, Boolean spareFirst, Boolean resetSwitch);

// ---- Current tray and attributes -------------------------------------------------------
SInt32 TrUtilGetCurrentIndex(const TrayMediaContext *context);
void TrUtilSetCurrentIndex(TrayMediaContext *context, SInt32 index);
// The attribute index of a selector, -1 for another selector.
SInt32 TrUtilSelectorToIndex(OSType selector);
CFStringRef TrUtilGetTrayOption(const TrayMediaContext *context, SInt32 tray, OSType selector);
void TrUtilSetTrayOption(TrayMediaContext *context, SInt32 tray, OSType selector, CFStringRef value);
CFStringRef TrUtilCopyOptionAlias(const TrayMediaContext *context, SInt32 tray, OSType selector);
SInt32 TrUtilCopyTrayOptionKeyword(const TrayMediaContext *context, SInt16 count, const TrayRecord *source,
                                   TrayRecord *destination);
void TrUtilReleaseTrayOptionKeyword(const TrayMediaContext *context, SInt16 count, TrayRecord *records);
// Snapshot helpers over the two record arrays (trays, then custom media).
Boolean TrUtilTakeSnapshot(const TrayMediaContext *context, TraySnapshot *trays, TraySnapshot *customs);
void TrUtilRestoreSnapshot(TrayMediaContext *context, const TraySnapshot *trays, const TraySnapshot *customs);
void TrUtilReleaseSnapshot(const TrayMediaContext *context, TraySnapshot *trays, TraySnapshot *customs);
// The icon file of the model's icon folder, for icon type 0x49434E96 only.
IconRef GetTrIconRefArgument(CFStringRef iconFile, OSType iconType, PMPrintSession session);

// ---- Stored forms ------------------------------------------------------------------------
Boolean TrUtilSaveContext(TrayMediaContext *context, CFMutableDictionaryRef dict, SInt32 kind,
                          PMPrintSession session);
Boolean TrUtilLoadContext(TrayMediaContext *context, CFDictionaryRef dict, SInt32 kind, Boolean loadTrayList,
                          PMPrintSession session);
SInt32 TrUtilSavePrtCustom(TrayMediaContext *context, PMPrintSession session);
SInt32 TrUtilUpdatePrtCustom(PMPrintSession session, CFDictionaryRef dict);
SInt32 TrUtilRemovePrtCustom(PMPrintSession session);
// The "MIB" dictionary has "CMIndex".
Boolean TrUtilIsSupportCMListItem(CFDictionaryRef mib);

// ---- Device query -----------------------------------------------------------------------
typedef std::atomic<SInt32> TrayWaitStatus;
SInt32 TrUtilGetTrayMIBStatusArgument(TrayMediaContext *context, SInt32 tray, SInt32 *status,
                                      PMPrintSession session);
SInt32 TrUtilGetTrayMIBOptionArgument(TrayMediaContext *context, SInt32 tray, PMPrintSession session,
                                      const TrayWaitStatus *waitStatus);
SInt32 TrUtilGetCustomPaperMIBOptionArgument(TrayMediaContext *context, SInt32 record, PMPrintSession session,
                                             const TrayWaitStatus *waitStatus);
Boolean TrUtilFindOptionKey(const TrayAttrSpec *desc, SInt32 mediaType, SInt32 mediaColor, SInt32 mediaHole,
                            SInt32 mediaWeight, SInt32 secondSide, CFStringRef *choice, Boolean trace);
CFStringRef CreateSecondSideAddValueStr(CFStringRef customKeyword, CFStringRef choice, const TrayAttrSpec *desc);
// Text the printer sent: at most maxBytes of UTF-8 cut at a character
// boundary, invalid sequences replaced, control characters removed. NULL for
// an empty result.
CFStringRef TrUtilCreateDeviceText(const UInt8 *bytes, size_t length, size_t maxBytes);

// The device reader the query uses; tests may put their own in its place
// (NULL restores the device link's).
typedef SInt32 (*TrayMibReadProc)(PMPrintSession session, SInt32 type, const char *oid, void *out, size_t outSize,
                                  const TrayWaitStatus *waitStatus);
void TrUtilSetMibReader(TrayMibReadProc reader);

}  // extern "C"

#endif
