// MIB condition tables: how the values a printer reports over SNMP become the
// choices of the PPD's installable options, and "true"/"false" for the
// printer's own Wake-on-LAN setting. The model's customization list carries,
// per option, the objects to read, conditions on their answers and one
// expression per choice; the first choice whose expression holds wins.
//
// The installable-option table and the option tables are process-wide,
// shared by every device window of the process: each window counts as one
// user, and the tables are freed when the last user lets go.
//
// Include as "device/mib_tables.h" (include dir pdekit/) or "mib_tables.h".
#ifndef PDEKIT_DEVICE_MIB_TABLES_H
#define PDEKIT_DEVICE_MIB_TABLES_H

#include "bound/control_data.h"
#include "cf.h"
#include "store/customization_lists.h"
#include "dialogs/wait_dialog.h"
#include "printing.h"
#include "snmp_get.h"

// libcups' PPD records; full definitions in <cups/ppd.h>.
typedef struct ppd_file_s ppd_file_t;
typedef struct ppd_option_s ppd_option_t;
typedef struct ppd_choice_s ppd_choice_t;

enum {
  kMibNameSize = 41,          // 40 characters and a terminator
  kMibOidSize = 128,          // 127 bytes of dotted text and a terminator
  kMibStringValueSize = 256,  // 255 characters and a terminator
  kMibAnswerSize = 256,       // one answer as the SNMP read stores it
  kMibTypedObjectsMax = 256,  // objects beyond these are read as INTEGER
  kMibExpressionStackSize = 100,
  kMibInstallableOptionsMax = 32
};

// Codes of the expression vocabulary kIDENTIFYERS_dv (1000 plus the index)
// that the tables use.
enum {
  kMibIdentAnd = 1003,
  kMibIdentOr = 1004,
  kMibIdentEqu = 1005,
  kMibIdentNequ = 1006,
  kMibIdentPush = 1016,
  kMibIdentPop = 1017,
  kMibIdentNot = 1018,
  kMibIdentNone = 1020
};
enum { kMibVocabularySize = 44, kMibVocabularyBase = 1000 };

#ifdef __cplusplus
extern "C" {
#endif

extern const char *const kIDENTIFYERS_dv[kMibVocabularySize];

typedef struct MibCondition {
  SInt32 oidEntry;                        // "OID_Entry": the object tested
  SInt32 operation;                       // kMibIdentAnd .. kMibIdentNequ, 0 when unknown
  SInt32 intValue;                        // "Value" of an INTEGER condition
  char stringValue[kMibStringValueSize];  // "Value" of the other types
  SInt32 valueType;                       // MibValueType
} MibCondition;

typedef struct MibConditionItem {
  SInt32 conditionCount;
  MibCondition *conditions;
  SInt32 tokenCount;
  SInt32 *tokens;  // "Conditions2nd": condition numbers and vocabulary codes
  char Name[kMibNameSize];
} MibConditionItem;

typedef struct MibOidEntry {
  char OID[kMibOidSize];
  SInt32 valueType;  // from the last condition of the table that tests this object
} MibOidEntry;

typedef struct MibConditionTable {
  Boolean trace;     // "DEBUG"/"DispEnable"
  Boolean loopBack;  // "DEBUG"/"LoopBackEnable"
  SInt32 debugValueCount;
  SInt32 *debugValues;  // "DEBUG"/"Values"
  Boolean Enable;
  SInt32 itemCount;
  MibConditionItem *items;
  SInt32 oidCount;
  MibOidEntry *oids;
  char name[kMibNameSize];  // the option keyword, or "WoLSetting"
} MibConditionTable;
typedef MibConditionTable SnmpWolSettingStruct;

// The answer to one object as the read stored it: a zero-filled buffer
// holding a native SInt32 or the text. present is false for an object that
// was not answered.
typedef struct MibAnswer {
  Boolean present;
  UInt8 bytes[kMibAnswerSize];
} MibAnswer;

typedef struct InstallableOptionRecord {
  Boolean mismatch;             // the printer's value differs from the queue's
  CFStringRef keyword;          // owned; NULL until the window's row shows it
  CFStringRef currentValue;     // owned: the queue's choice as the window shows it
  CFStringRef acquiredValue;    // owned: the choice read from the printer
} InstallableOptionRecord;

// The process-wide installable-option table (PPD order) and the option
// tables, slot i for option i.
extern SInt32 iNumOfInstallableOptionKeys;
extern char (*pstInstallableOptionKeys)[kMibNameSize];
extern InstallableOptionRecord *pOptData;
extern MibConditionTable *pstMibOidTbl[kMibInstallableOptionsMax];

// What the condition tables need of the device window's record. The window
// keeps "PrinterInfo" of PDECustomize.plist in infoCopy and its Wake-on-LAN
// table in wolSetting; the two flags say whether it counts as a user of the
// shared tables.
struct DeviceView {
  PMPrintSession session;
  CFDictionaryRef infoCopy;          // owned by the window
  SnmpWolSettingStruct *wolSetting;  // owned by the window
  Boolean usesOptionGroup;
  Boolean usesMibTables;

  // The device information window (device_window.h, device_picture.h).
  WindowRef window;                  // NULL while closed
  ControlRef controls[19];           // one per row of kDeviceControlTable
  EventHandlerUPP windowUPP;
  EventHandlerRef windowHandler;
  CFMutableArrayRef pictureList;     // file URLs of the picture layers, drawing order
  EventHandlerUPP pictureUPP;
  EventHandlerRef pictureHandler;
  SInt32 versionType;                // 0 none, 1 "Ver", 2 "Ver2"
  SInt32 advancedFlag;               // 1: the advanced-settings window is offered
  SInt32 wolFlag;                    // 1: the Wake-on-LAN window is offered
  WindowRef versionWindow;           // the three windows of the version buttons
  WindowRef advancedWindow;
  WindowRef wolWindow;
  CFMutableStringRef pictureFolder;  // pictures folder + "/dv/"
  Boolean closeAsOK;                 // Return or Enter pressed while open
  Boolean coreFlag;
  Boolean showDeviceInfo;            // "DispDeviceInfo"
  Boolean acquireEnabled;            // "Main"/"AcquireDeviceInfo"/"Enable"
  CFDictionaryRef info;              // "PrinterInfo", owned
  CFDictionaryRef main;              // its "Main", borrowed
  CFStringRef message;               // owned copy of what control 5021 shows

  // The version, advanced-settings and Wake-on-LAN windows
  // (device_subwindows.h): their handlers, the records of their bound
  // controls, and the MAC-address entry while the Wake-on-LAN window is open.
  EventHandlerUPP subWindowUPP;
  EventHandlerRef versionHandler;
  EventHandlerRef advancedHandler;
  EventHandlerRef wolHandler;
  EventHandlerUPP versionPictureUPP;
  EventHandlerRef versionPictureHandler;
  PDEControlData advancedRecords[3];  // 5202, 5204, 5212
  PDEControlData wolRecords[4];       // 5400, 5402, 5403, 5410
  EventHandlerRef wolControlHandlers[2];
  SnmpNoneConditionStruct *macAddress;
};
typedef struct DeviceView DeviceView;

// ---- The installable-option table --------------------------------------------------------
// Builds the table from the PPD's group "InstallableOptions" (the first 32
// options) when the process has none, and counts the view as a user: 0, or
// -1 without PPD or without such a group with options.
SInt32 DeviceViewCreateInstallableOptionGroup(DeviceView *view);
// Drops the view's use; the last user frees keys and records (count 0).
void DeviceViewReleaseInstallableOptionGroup(DeviceView *view);
// The options of the group named exactly "InstallableOptions" and their
// number (0 and NULL when there is none).
ppd_option_t *DeviceViewGetPpdOptionGroup(ppd_file_t *ppd, SInt32 *count);
// The choice of the installable option keyword whose keyword is the acquired
// value of record row (1 to n; 0 for no row), else the option's default
// choice; NULL when the option or such a choice is missing.
ppd_choice_t *DeviceViewGetPpdOption(ppd_file_t *ppd, CFStringRef keyword, SInt32 row);

// ---- Loading the tables ----------------------------------------------------------------------
// Loads the table of every installable option from "PrinterInfo"/"MIB" (of
// PDECustomize.EXT.plist when it has one, else of the view's infoCopy) into
// the slots and counts the view as a user. 0, or -1 without "MIB" or at the
// first option without a table (the tables before it stay).
SInt32 DeviceViewCreateMibOidTable(DeviceView *view);
// Drops the view's use; the last user frees all 32 slots.
void DeviceViewReleaseMibOidTable(DeviceView *view);
// New table from "PrinterInfo"/"MIB"/"WoLSetting" of PDECustomize.plist, or
// NULL when it is absent.
SnmpWolSettingStruct *CreateSnmpWolSettingStructArgument(PMPrintSession session);
void ClearSnmpWolSettingStructArgument(SnmpWolSettingStruct *table);

// Table parts, for the window's own lists and for tests: a table from its
// dictionary (withDebug: also "DEBUG"), NULL for a NULL entry or no memory;
// and freeing one.
MibConditionTable *MibConditionTableCreate(CFDictionaryRef entry, const char *name, Boolean withDebug);
void MibConditionTableFree(MibConditionTable *table);

// ---- Evaluation ----------------------------------------------------------------------------------
// One condition against the answers of the table's objects.
Boolean DeviceViewJudgementSingleCondition(const MibCondition *condition, const MibAnswer *answers,
                                           SInt32 answerCount);
// The Name of the first item of table whose expression holds for answers, or
// NULL (traced when the table asks for it).
const char *MibConditionTableFirstHoldingItem(const MibConditionTable *table, const MibAnswer *answers);

// ---- Worker callbacks --------------------------------------------------------------------------
// The installed-option acquisition. Arguments: DeviceView *, results
// (CFMutableDictionaryRef or NULL), Boolean *any mismatch, Boolean *success
// (true from the caller). Every option is read and evaluated first; only when
// all succeeded and Cancel was not pressed are the records, the results and
// *any mismatch updated, so a failed or cancelled read leaves what was
// stored before. Returns 0.
SInt32 DeviceViewGetOptionInfoFromMIB(WaitDialog *dialog);
// The Wake-on-LAN setting read. Arguments: DeviceView *,
// SnmpWolSettingStruct *, CFStringRef *result (a new string; set only on
// success), Boolean *success. 0 with the first holding item's Name, or -1.
SInt32 WakeOnLanSettingCreateValueByMibArgument(WaitDialog *dialog);
// 1 when the printer's Wake-on-LAN setting is on, 0 when off, -1 when it
// cannot be read (no table, disabled, failed or cancelled, another Name).
// Runs the read behind a wait dialog (printer woken by the sleep release,
// model checked first).
SInt32 GetWakeOnLanSettingByMIB(DeviceView *view);

// ---- Trace -----------------------------------------------------------------------------------------
// One line, formatted like a Core Foundation format ("%@" takes an object),
// to the standard error stream.
void Logging(const char *format, ...);
// The "DEBUG" Booleans: false when absent.
Boolean GetBooleanFromDictionary(CFDictionaryRef dict, CFStringRef key);

#ifdef __cplusplus
}
#endif

#endif
