// Controls bound to settings. A `PDEControlData` ties one control of a pane
// or dialog to a PPD option (or a driver key): it holds the limits, default
// and current value from the model's customization list and the PPD,
// converts between the control's value and the PPD choice keyword, and once
// bound to its control reports every user change to the owner's callback.
// Edit fields filter each typed or pasted character by their text rules
// before it is inserted and validate what was inserted.
//
// Value conventions (value and default):
//   'cbox'          0 off, 1 on; choice index 1 when on, 0 when off
//   'popb', 'rgrp'  the 1-based item number; choice index = value - 1
//   'eutx'          the text is the value
//
// Edit-field lengths count display bytes (East Asian wide characters 2),
// except the text type "default2", which counts UTF-16 characters. For
// "sindigit" a leading minus sign does not count.
//
// Include as "bound/control_data.h" (include dir pdekit/) or "control_data.h".
#ifndef PDEKIT_BOUND_CONTROL_DATA_H
#define PDEKIT_BOUND_CONTROL_DATA_H

#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"
#include "key_table.h"
#include "printing.h"
#include "text/text_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Control tables ------------------------------------------------------------------
// One row of a pane's, dialog's or device window's static control table.
typedef struct ControlTableRow {
  SInt32 controlID;      // id in the nib; signature = the panel's four-character code
  SInt32 recordOffset;   // offset of the row's PDEControlData in the owner's data; -1 none
  OSType kind;           // control kind as the nib has it ('eutx', 'popb', 'stxt', ...)
  CFStringRef key;       // PPD keyword or driver key, or NULL
  SInt32 reserved;       // -1 in every row
  PPDUIOption *option;   // NULL in static tables; run-time copies: the record's option
} ControlTableRow;

// ---- The record ----------------------------------------------------------------------
typedef struct PDEControlData PDEControlData;
typedef struct BtnControlData BtnControlData;
typedef struct EtxControlData EtxControlData;

// The owner's change callback: (user data, owner window of the control, the
// record, the event of the change, always 0).
typedef OSStatus (*OnChangedItem)(void *userData, WindowRef window, PDEControlData *record, EventRef event,
                                  SInt32 reserved);

// What the companions call on a change: (control, event, user data).
typedef OSStatus (*ControlChangedCallback)(ControlRef control, EventRef event, void *userData);

// Embedded in the owner's data; zero-filled by PDEControlDataInitialize.
struct PDEControlData {
  OSType kind;
  ControlRef control;          // NULL until PDEControlDataInstallHandlers
  PPDUIOption *option;         // owned; NULL when the key is no PPD option
  Boolean enabled;
  TextInfo *textRules;         // owned; NULL without "TextInfo"
  SInt32 minimum;              // "MinValue"
  SInt32 maximum;              // "MaxValue"
  SInt32 defaultValue;
  CFStringRef defaultText;     // owned; "Default" string, "" for an edit text without one
  SInt32 value;
  CFMutableStringRef text;     // owned; current text of an 'eutx'
  CFTypeRef extra;             // owner-attached, released with the record
  OnChangedItem callback;
  void *userData;
  EtxControlData *editText;    // owned, 'eutx'
  BtnControlData *button;      // owned, button-like kinds
};

// Button companion (push buttons, check boxes, pop-ups, radio groups, little arrows ...).
struct BtnControlData {
  ControlRef control;
  OSType kind;
  EventHandlerUPP handlerUPP;
  EventHandlerRef handlerRef;  // control-hit handler
  ControlChangedCallback callback;
  void *userData;              // the PDEControlData
  ControlActionUPP actionUPP;  // little arrows only
};

// Edit-text companion.
struct EtxControlData {
  ControlRef control;
  TextInfo textRules;          // a copy of the record's rules
  Boolean changed;             // a change is pending notification
  SInt16 pendingPaste;         // byte size of the clipboard text of a paste in progress
  SInt16 pendingInput;         // byte size of a key's text or of committed inline input
  SInt16 inputScript;          // script code of that inline input
  SInt16 inputEvents;          // inline-input updates since the last validation
  EventHandlerUPP handlerUPP;
  EventHandlerRef handlerRef;
  EditUnicodePostUpdateUPP postUpdateUPP;
  ControlEditTextValidationUPP validationUPP;
  ControlChangedCallback callback;
  void *userData;
  // Handlers running on this companion; a disposal during a callback waits
  // for the outermost one to return.
  SInt32 busy;
  Boolean deletePending;
};

// ---- Custom events ---------------------------------------------------------------------
// Sent synchronously to the control's own event target; the direct object
// ('----', or 'ctrl' for the data-browser kinds) is the control.
enum { kEventClassPDEControl = TESSARO_FOURCC('O', 's', 'H', 'p') };
enum {
  kEventPDEControlKeyFilter = 1,       // before a key is inserted; answer 0 drops it ('evnt': the key)
  kEventPDEControlKeyInserted = 2,     // after a key was inserted ('evnt': the key)
  kEventPDEControlPasted = 3,          // from the field's validation procedure
  kEventPDEControlInputCommitted = 4,  // from the field's post-update procedure
  kEventPDEControlBrowserItemData = 5, // '----': DBItemDataEventArgs; answer 'ansr'
  kEventPDEControlBrowserNotify = 6    // '----': DBNotificationEventArgs
};
enum {
  kEventParamPDEControlAnswer = TESSARO_FOURCC('a', 'n', 's', 'r')  // typeOSStatus
};
// A key filter's answer that lets the key through (anything but 0 does).
enum { kPDEControlKeyPasses = 1 };

// ---- Record operations -------------------------------------------------------------------
// settings is the control's entry in the model's customization list (a
// dictionary or NULL). 0; -50 for a NULL record.
OSStatus PDEControlDataInitialize(PDEControlData *record, OSType kind, CFStringRef keyword, ppd_file_t *ppd,
                                  CFDictionaryRef settings, PMPrintSession session);
// Releases the option, text rules, default text, text and extra (and
// companions still bound). 0; -50 for NULL.
OSStatus PDEControlDataFinalize(PDEControlData *record);
// Binds the record to the control: change callback, and the companion of its
// kind. 0 (also when a companion cannot be made: no event handling then);
// -50 for a NULL record or control.
OSStatus PDEControlDataInstallHandlers(PDEControlData *record, ControlRef control, OnChangedItem callback,
                                       void *userData);
// Deletes both companions and forgets the control. 0; -50 for NULL.
OSStatus PDEControlDataDisposeHandlers(PDEControlData *record);
// Control to record, and record to control (text without redraw); only while
// bound.
void PDEControlDataUpdateSetting(PDEControlData *record);
void PDEControlDataUpdateControl(PDEControlData *record);

// Strings owned by the record (or its option); NULL when there is none.
CFStringRef PDEControlDataGetPPDKeyString(const PDEControlData *record);
CFStringRef PDEControlDataGetPPDValueString(const PDEControlData *record);
CFStringRef PDEControlDataGetPPDAliasString(const PDEControlData *record);
// Value from a choice keyword (case ignored; an unknown one is the option's
// default choice); an 'eutx' takes the string as its text. NULL is ignored.
void PDEControlDataSetPPDValueString(PDEControlData *record, CFStringRef choice);
// value := default; text := default text.
void PDEControlDataSetDefaultSetting(PDEControlData *record);

// Text check of an 'eutx' with text rules (else 0): 0 valid, 1 empty while a
// minimum length is set, 2 shorter than the minimum, 3 longer than the
// maximum, 4 a "digit" number outside MinValue..MaxValue, 6 a refused
// character. With message and a non-zero result, *message := the localized
// message (strings table "Core"; caller releases), NULL when the table lacks
// it. The two reserved arguments are ignored.
SInt32 PDEControlDataCheckTextEx(PDEControlData *record, CFStringRef label, void *reserved1, void *reserved2,
                                 CFStringRef *message);
// The same, showing the message as a caution alert with one OK button.
// True when valid (other kinds are always valid).
Boolean PDEControlDataCheckTextAndShowAlertArgument(PDEControlData *record, CFStringRef label, void *reserved1,
                                                    void *reserved2, PMPrintSession session);

// The value's choice into the ticket's PPD dictionary ('cbox', 'popb',
// 'rgrp'); other kinds write nothing (0). The writer's status otherwise
// (-50 without option, -5623 for a value naming no item, -30881 without PPD).
OSStatus UpdateTicketWithPDEControl(PMPrintSession session, PDEControlData *record);

// Hide list of a pane: "%d" of a control id -> Boolean. A disabled record's
// control is hidden, and the controls the key table relates to it are
// entered (true when disabled). 0; -50 for a NULL record or list.
OSStatus MyCreatePdeControlHideArray(PDEControlData *record, const _KEYTABLE_UICST_PPD *rows, SInt32 rowCount,
                                     CFMutableDictionaryRef hide);
// When the list says true for the record's control, that control is hidden
// and the record disabled.
OSStatus MySetPdeControlHideArray(WindowRef window, PDEControlData *record, CFDictionaryRef hide);

// value := settings[key]["Default"] (a number, non-zero giving 1, or a
// Boolean); true when found.
Boolean PDEControlDataLoadDefaultBoolean(PDEControlData *record, CFDictionaryRef settings, CFStringRef key);
// value := userList[key] when it is a Boolean; true when found.
Boolean PDEControlDataLoadUserBoolean(PDEControlData *record, CFDictionaryRef userList, CFStringRef key);

// Reads the value string and the ticket's value and does nothing with them.
void MyDebugPDEControlValue(PMPrintSession session, PDEControlData *record);

// The bridge both companions call: record.callback(user data, owner window,
// record, event, 0); its status, 0 without callback.
OSStatus PDEControlOnChanged(ControlRef control, EventRef event, void *record);

// ---- Companions --------------------------------------------------------------------------
// Create: true on success (*out the new companion).
Boolean BtnControlCreateData(BtnControlData **out);
OSStatus BtnControlPrepareControl(BtnControlData *companion, ControlRef control, OSType kind,
                                  ControlChangedCallback callback, void *userData);
OSStatus BtnControlDisposeControl(BtnControlData *companion);
void BtnControlDeleteData(BtnControlData *companion);
Boolean EtxControlCreateData(EtxControlData **out, const TextInfo *rules);
OSStatus EtxControlPrepareControl(EtxControlData *companion, ControlRef control, OSType reserved,
                                  ControlChangedCallback callback, void *userData);
OSStatus EtxControlDisposeControl(EtxControlData *companion);
void EtxControlDeleteData(EtxControlData *companion);

// The edit field's event handler (installed by EtxControlPrepareControl).
OSStatus EtxControlMainEvent(EventHandlerCallRef call, EventRef event, void *companion);

// Arrows' value := their minimum when the edit text's integer value is below
// it, their maximum when above it.
void BtnSyncTextAndArrowIfTextUnderArrowMin(ControlRef arrows, ControlRef editText);

// ---- Data-browser bridge -------------------------------------------------------------------
typedef UInt32 DataBrowserItemID;
typedef UInt32 DataBrowserPropertyID;
typedef void *DataBrowserItemDataRef;
typedef UInt32 DataBrowserItemNotification;

typedef struct DBItemDataEventArgs {
  ControlRef browser;
  DataBrowserItemID item;
  DataBrowserPropertyID property;
  DataBrowserItemDataRef itemData;
  Boolean setValue;
} DBItemDataEventArgs;

typedef struct DBNotificationEventArgs {
  ControlRef browser;
  DataBrowserItemID item;
  DataBrowserItemNotification message;
} DBNotificationEventArgs;

// Send ('OsHp', 5) / ('OsHp', 6) to the browser; the item-data form returns
// the handler's 'ansr', 0 when none is set.
OSStatus DBSendItemDataEventCallback(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                                     DataBrowserItemDataRef itemData, Boolean setValue);
void DBSendNotificationEventCallback(ControlRef browser, DataBrowserItemID item,
                                     DataBrowserItemNotification message);

#ifdef __cplusplus
}
#endif

#endif
