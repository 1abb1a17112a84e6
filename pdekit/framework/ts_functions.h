// Functions of the 64-bit framework that only the Output panel uses:
// settings containers, control-table records, ticket questions, controls made
// at run time, summary helpers and simple alerts.
//
// A control-table record is the core's PDEControlData of the row; the row's
// control is read when a value is asked for.
//
// Include as "framework/ts_functions.h" (include dir pdekit/).
#ifndef PDEKIT_FRAMEWORK_TS_FUNCTIONS_H
#define PDEKIT_FRAMEWORK_TS_FUNCTIONS_H

#include "framework/ts_framework.h"

// ---- Containers ----
// The ticket's PPD dictionary (owned by the session), or NULL.
TSDictionaryRef PDECoreGetPrintSettingTSDictionary(TSSessionRef session);
// New containers of the preference lists (CFRelease frees them: a container
// is a CF dictionary here, not a printing object), NULL when
// the list cannot be formed.
TSDictionaryRef CreateUserPlistTSDictionaryArgument(TSSessionRef session);
TSDictionaryRef CreateAdminPlistTSDictionary(CFStringRef jobTicketKey, CFStringRef printerID);
Boolean WriteUserPlistTSDictionaryArgument(TSSessionRef session, TSDictionaryRef container);
// The administrator list is written with mode 0644, any other path 0600.
Boolean WriteTSDictionaryToPlistFile(TSDictionaryRef container, CFStringRef path);
CFTypeRef TSDictionaryGetValue(TSDictionaryRef c, CFStringRef key);
BOOL TSDictionaryGetValueIfPresent(TSDictionaryRef c, CFStringRef key, CFTypeRef *value);
// NULL removes.
void TSDictionarySetValue(TSDictionaryRef c, CFStringRef key, CFTypeRef value);
void TSDictionaryRemoveValue(TSDictionaryRef c, CFStringRef key);
BOOL TSDictionaryContainsKey(TSDictionaryRef c, CFStringRef key);

// ---- Control-table records ----
PDEControlData *PDEControlDataGetByID(TSControlTableRef table, int controlID);
PDEControlData *PDEControlDataGetByIndex(TSControlTableRef table, int index);
int PDEControlDataTblGetCount(TSControlTableRef table);
CFStringRef PDEControlDataKey(PDEControlData *record);
OSType PDEControlDataKind(PDEControlData *record);
appkit::View *PDEControlDataControl(PDEControlData *record);
BOOL PDEControlDataInitEnable(PDEControlData *record);
BOOL PDEControlDataIsEnabled(PDEControlData *record);
// A check box as 0 or 1 (flag unused).
int PDEControlDataGetIntValue(PDEControlData *record, int flag);
void PDEControlDataSetIntValue(PDEControlData *record, int value, int flag);
TextInfo *PDEControlDataTextInfo(PDEControlData *record);
// The control's current value as stored text (second argument unused).
CFStringRef PDEControlDataGetPPDValueString(PDEControlData *record, int flag);
// Sets the control from stored text (a PPD choice or an edit text).
void PDEControlDataSetValueString(PDEControlData *record, CFStringRef text);
// Back to its default (edit text, check box, pop-up, radio group).
void PDEControlDataSetDefault(PDEControlData *record);

// ---- Ticket ----
BOOL CoreJobTicketValueCompareArgument(CFStringRef keyword, CFStringRef choice, TSSessionRef session);
// New display text of the ticket's choice, or NULL.
CFStringRef CoreJobTicketGetPpdAliasArgument(CFStringRef keyword, TSSessionRef session);
// New default choice of the PPD, or NULL.
CFStringRef CopyPPDDefaultItem(TSSessionRef session, CFStringRef keyword);

// ---- Controls made at run time (owned by the caller until added) ----
std::unique_ptr<appkit::TextField> TSCreateEditText(BOOL masked, appkit::NSRect frame);
std::unique_ptr<appkit::PopUpButton> TSCreatePopUpButton(appkit::NSRect frame);
std::unique_ptr<appkit::Matrix> TSCreateRadioButton(int rows, appkit::NSRect frame);
std::unique_ptr<appkit::TextField> TSCreateStaticText(appkit::NSRect frame);
void TSMoveControl(appkit::View *control, int reserved, double dx, double dy);
void TSStaticTextSetEnable(appkit::TextField *label, BOOL enabled);
void CCControlSetIcon(appkit::View *control, CGImageRef image);
// The picture of an icon file of the model's icon folder,
// <folder><subfolder><name> (".icns" added when the name has no extension;
// folders may be NULL), registered with the toolbox under the type; a
// retained image (CGImageRelease) or NULL when there is none.
CGImageRef GetIconRefArgument(CFStringRef name, CFStringRef folder, CFStringRef subfolder, OSType type);
// A system icon's picture ('caut', 'note', 'stop'), retained, or NULL.
CGImageRef GetSystemIconRefArgument(OSType type);

// ---- The 64-bit forms of core services ----
// The wait window over the dialog while a device request runs (flag 1: the
// administrator dialog 2M is shown, 0: its device requests); the dialog's OK
// button is dimmed meanwhile. The handle goes to WaitMessageEnd.
typedef struct TSWaitHandle *TSWaitRef;
TSWaitRef WaitMessageStart(TSView *dialog, appkit::WaitWindow *waitWindow, int flag, appkit::Button *okButton);
void WaitMessageEnd(TSWaitRef handle);
// The customization list's dictionary under the root key (retained), as the
// 32-bit call gives it; the session is the 64-bit call's third argument.
CFDictionaryRef MyPListCreateCustomInfoDictionary(CFStringRef jobTicketKey, CFStringRef rootKey, TSSessionRef session);

// ---- Summaries and small helpers ----
// UTF-8 of a CF string ("" for NULL or another type).
std::string TSCopyUTF8(CFStringRef text);
void CoArrayAddObject(CFMutableArrayRef array, CFTypeRef object);
void MakeSummaryLabelWithIndent(CFMutableArrayRef labels, CFStringRef label, int indent, int reserved);
// New string of as many mask characters as the text has characters.
CFStringRef TSChangePasswordMaskString(CFStringRef text);
Boolean CFDictionaryGetBoolean(CFDictionaryRef dict, CFStringRef key);
Boolean CFDictionaryGetBooleanIfPresent(CFDictionaryRef dict, CFStringRef key, Boolean *out);
// Modal alert with the localized message (kind 2: a caution alert); the
// button pressed (1).
int MyShowSimpleAlertArgument(int kind, CFStringRef messageKey, int reserved, TSSessionRef session);
// The view's summary lines from its summary table (what TSSubWindow::summary
// and the plug-in's summary use).
void TSBuildSummary(TSView *view, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent);

#endif
