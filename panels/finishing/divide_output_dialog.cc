// The divide-output dialog of the Finishing panel.
#include "divide_output_dialog.h"

#include <stdarg.h>
#include <stddef.h>

#include <initializer_list>

#include "controls/control_utils.h"
#include "core/pde_core.h"
#include "dialog_kit.h"
#include "store/cipher.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Sizes both per-context arrays below. They are handed whole to the dialog kit, so an index taken
// there has to stay under this bound.
constexpr SInt32 kSlots = kPDECoreContextMax;
// Names the field's row, the dictionary entry and the key argument of both the encode and decode
// calls. They have to stay the same key, or a saved value is no longer found on load.
#define kPageSectionKey CFSTR("PageSection")
// The save-switch rule below and the pane key tables spell these two names again as plain C
// strings, so a rename has to reach them too.
#define kSaveKey CFSTR("DivideOutputSaveSettings")
#define kDontShowKey CFSTR("DivideOutputSaveSettingsDontShow")

// Offsets are signed so that -1 can mark a row without a record.
constexpr SInt32 Rec(size_t offset) { return static_cast<SInt32>(offset); }

// A row links a control id to the byte offset of its record. The row count is fixed at 14 by the
// header. A missing row would be zero-filled, and offset 0 is the real record pageSection, not "no
// record". Only the field carries a key.
const ControlTableRow kControlTable[kDivideOutputControlRows] = {
    {7001, -1, kFnKindStxt, nullptr, -1, nullptr},
    {kDivideOutputField, Rec(offsetof(DivideOutput1MDlgData, pageSection)), kFnKindEutx, kPageSectionKey, -1, nullptr},
    {kDivideOutputArrows, Rec(offsetof(DivideOutput1MDlgData, arrows)), kFnKindLarr, nullptr, -1, nullptr},
    {7004, -1, kFnKindStxt, nullptr, -1, nullptr},
    {7201, -1, kFnKindPush, nullptr, -1, nullptr},
    {7202, -1, kFnKindPush, nullptr, -1, nullptr},
    {7203, -1, kFnKindRndb, nullptr, -1, nullptr},
    {7204, -1, kFnKindPush, nullptr, -1, nullptr},
    {7500, -1, kFnKindIcon, nullptr, -1, nullptr},
    {7501, -1, kFnKindIcon, nullptr, -1, nullptr},
    {7701, -1, kFnKindGrpb, nullptr, -1, nullptr},
    {kDivideOutputSaveSwitch, Rec(offsetof(DivideOutput1MDlgData, saveSettings)), kFnKindCbox, nullptr, -1, nullptr},
    {kDivideOutputDontShowSwitch, Rec(offsetof(DivideOutput1MDlgData, dontShow)), kFnKindCbox, nullptr, -1, nullptr},
    {7704, -1, kFnKindIcon, nullptr, -1, nullptr},
};

// An unticked save switch unticks the do-not-show switch and greys it out.
const CSTFeature kSaveUnchecked[] = {{"DivideOutputSaveSettings", "UnChecked", 0, IDENT_EQU}};
// The list is passed on without a count, so the end row has to stay last.
const CSTRule cstDefinitionDivideOutput1M[] = {FN_SAVE_SWITCH_RULE(kSaveUnchecked, "DivideOutputSaveSettingsDontShow"), FN_END_RULE};

// Handed to both the open call and the rule update, so the two work on the same flags. All start
// false.
Boolean bCstInit[kSlots];
// Writable per-context rows beside the constant kControlTable.
ControlTableRow kControlTableMulti[kSlots][kDivideOutputControlRows];

// Null passes straight through, so callers test the result before using it.
DivideOutput1MDlgData *D(void *data) { return static_cast<DivideOutput1MDlgData *>(data); }

// Copies the typed number into the arrows, so that the next click steps from it: after typing 25
// the arrows stand at 25, not at their former value.
void ArrowsFollowField(DivideOutput1MDlgData *d) {
  if (d->arrows.control && d->pageSection.control)
    SetControl32BitValue(d->arrows.control, GetEditTextIntValue(d->pageSection.control));
}

// The field is shown first because the arrows take their value from the text in the field's
// control, not from their own record.
void SetControlValues(DivideOutput1MDlgData *d) {
  FnShowRecord(d->session, &d->pageSection);
  ArrowsFollowField(d);
  for (PDEControlData *record : {&d->saveSettings, &d->dontShow}) FnShowRecord(d->session, record);
}

// Keeps field and arrows in step in both directions. The record is recognised by its address
// inside the dialog data, and a record that matches none of the four is ignored.
OSStatus DivideChanged(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32) {
  DivideOutput1MDlgData *d = D(userData);
  if (!d || !record) return 0;
  if (record == &d->pageSection) {
    ArrowsFollowField(d);
    DivideOutput1MDlgUpdate(d, window);
  } else if (record == &d->arrows) {
    // The string is created here, so it is released even when there is no field to receive it.
    // Arrows at 12 give the text "12".
    CFStringRef text = CFStringCreateWithIntValue(GetControl32BitValue(d->arrows.control));
    if (text && d->pageSection.control) SetEditTextCFString(d->pageSection.control, text, true);
    if (text) CFRelease(text);
  } else if (record == &d->saveSettings || record == &d->dontShow) {
    DivideOutput1MDlgUpdate(d, window);
  }
  return 0;
}

}  // namespace

extern "C" {

// Fills the records from the "DivideOutput" settings group. No control exists yet; the window
// comes with DivideOutput1MDlgOpen.
OSStatus DivideOutput1MDlgCreateDataArgument(void **out, PMPrintSession session) {
  DivideOutput1MDlgData *d = nullptr;
  if (OSStatus status = FnNewDialogData(out, session, &d)) return status;
  CFTypeRef section = nullptr;
  CFDictionaryRef group = FnCopyGroupSettings(session, CFSTR("DivideOutput"), &section);
  FnInitializeRecords(session, group, kControlTable, kDivideOutputControlRows, d, nullptr);
  // The switch rows have no key in the table, so their two keys are given here by hand.
  FnLoadSwitches(session, group, &d->saveSettings, kSaveKey, &d->dontShow, kDontShowKey);
  // Only the section is released, after the last use of group, which must not be touched from here
  // on.
  if (section) CFRelease(section);
  return 0;
}

// Uses the same table and row count as creation, so the same records are reached.
OSStatus DivideOutput1MDlgDeleteData(void *data) {
  if (data) FnDeleteDialogData(data, kControlTable, kDivideOutputControlRows);
  return 0;
}

OSStatus DivideOutput1MDlgOpen(void *data, WindowRef window, SInt32) {
  DivideOutput1MDlgData *d = D(data);
  if (!d || !FnOpenDialog(bCstInit, kControlTable, kDivideOutputControlRows, d, DivideChanged, window, d->session))
    return 0;
  if (d->arrows.control) {
    // The range is set before the value because Carbon pins a control's value to its limits: with
    // a maximum of 100 still in place, a stored 500 would become 100.
    SetControl32BitMinimum(d->arrows.control, kDivideOutputMinimum);
    SetControl32BitMaximum(d->arrows.control, kDivideOutputMaximum);
  }
  SetControlValues(d);
  // Runs after the values are shown, so the rules judge the switches as the user sees them.
  DivideOutput1MDlgUpdate(d, window);
  return 0;
}

// The second argument is read unconditionally, even when data is null, so each caller has to pass
// a WindowRef.
OSStatus DivideOutput1MDlgUpdate(void *data, ...) {
  DivideOutput1MDlgData *d = D(data);
  va_list args;
  va_start(args, data);
  WindowRef window = va_arg(args, WindowRef);
  va_end(args);
  if (!d) return 0;
  return FnUpdateDialogRules(kControlTableMulti, bCstInit, kControlTable, d, cstDefinitionDivideOutput1M, window,
                             d->session);
}

// Reads the controls into the records, then checks the page section, and writes the switches only
// if the check passes. A refused number returns -50 with the switch settings unwritten.
OSStatus DivideOutput1MDlgOnOK(void *data, WindowRef) {
  DivideOutput1MDlgData *d = D(data);
  if (!d) return -50;
  for (PDEControlData *record : {&d->pageSection, &d->saveSettings, &d->dontShow})
    if (record->control) PDEControlDataUpdateSetting(record);
  CFStringRef label = FnCopyLocalized(CFSTR("DivideOut1M_PageSection"));
  Boolean valid = PDEControlDataCheckTextAndShowAlertArgument(&d->pageSection, label, nullptr, nullptr, d->session);
  if (label) CFRelease(label);
  if (!valid) return -50;
  // Only a value of exactly 1 counts as ticked.
  FnWriteSwitches(d->session, kSaveKey, d->saveSettings.value == 1, kDontShowKey, d->dontShow.value == 1);
  return 0;
}

// Without a window only the records change. With one, the controls are refilled and the rules run
// again, since resetting the save switch affects the do-not-show switch.
void DivideOutput1MDlgReset(void *data, WindowRef window) {
  DivideOutput1MDlgData *d = D(data);
  if (!d) return;
  // The switches have no customization entry of their own: both go off.
  for (PDEControlData *record : {&d->pageSection, &d->arrows, &d->saveSettings, &d->dontShow})
    FnResetRecord(d->session, record);
  if (window) {
    SetControlValues(d);
    DivideOutput1MDlgUpdate(d, window);
  }
}

// Drops the handlers but keeps the records, which saving and the summary still read until the data
// is deleted.
OSStatus DivideOutput1MDlgClose(void *data, WindowRef) {
  if (data) FnDisposeDialogHandlers(data, kControlTable, kDivideOutputControlRows);
  return 0;
}

// The old entry goes first, so each early return leaves no stale number behind. With kind 2 and
// the save switch off, for example, the dictionary ends up without "PageSection".
OSStatus DivideOutput1MDlgSaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  DivideOutput1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  CFDictionaryRemoveValue(dict, kPageSectionKey);
  if (kind == 2 && d->saveSettings.value != 1) return 0;
  if (!d->pageSection.enabled) return 0;
  CFStringRef text = d->pageSection.text ? static_cast<CFStringRef>(d->pageSection.text) : CFSTR("");
  CFStringRef encoded = MyCFStringCreateCopyWithEncodeArgument(kPageSectionKey, text, nullptr, d->session);
  if (encoded) {
    CFDictionarySetValue(dict, kPageSectionKey, encoded);
    CFRelease(encoded);
  }
  return 0;
}

// A non-empty string is decoded into the record; if decoding fails, the record keeps its value. A
// missing, empty or non-string entry restores the default for kind 1 only, and other kinds leave
// the record alone.
OSStatus DivideOutput1MDlgLoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  DivideOutput1MDlgData *d = D(data);
  if (!d || !dict || !d->pageSection.enabled) return 0;
  CFTypeRef stored = CFDictionaryGetValue(dict, kPageSectionKey);
  if (stored && CFGetTypeID(stored) == CFStringGetTypeID() && CFStringGetLength(static_cast<CFStringRef>(stored)) > 0) {
    CFStringRef decoded = MyCreateCopyKeyValueArgument(kPageSectionKey, static_cast<CFStringRef>(stored), d->session);
    if (decoded) {
      PDEControlDataSetPPDValueString(&d->pageSection, decoded);
      CFRelease(decoded);
    }
  } else if (kind == 1) {
    PDEControlDataSetDefaultSetting(&d->pageSection);
  }
  return 0;
}

OSStatus DivideOutput1MDlgGetTitle(void *, CFStringRef *title) {
  return FnCopyTitle(CFSTR("DivideOut1M_Title"), title);
}

OSStatus DivideOutput1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode) {
  DivideOutput1MDlgData *d = D(data);
  if (!d || !titles || !values) return 0;
  CFStringRef title = FnCopySummaryTitle(CFSTR("DivideOut1M_PageSection"), mode);
  // Both branches produce a string of its own, so FnAppendSummary can treat them alike. Nothing is
  // released here.
  CFStringRef value = d->pageSection.text && CFStringGetLength(d->pageSection.text) > 0
                          ? CFStringCreateCopy(kCFAllocatorDefault, d->pageSection.text)
                          : FnCopyLocalized(CFSTR("NoSetting"));
  FnAppendSummary(titles, values, title, value);
  return 0;
}

// Answers from the do-not-show switch, not from the save switch.
Boolean DivideOutput1MDlgIsSaved(void *data) {
  DivideOutput1MDlgData *d = D(data);
  return d && d->dontShow.value == 1;
}

// The entries are matched by position, which differs from the order of the definitions above:
// Close comes before Update, for instance. The two null entries hold their places and must stay.
const DialogCallbackTable kDivideOutput1MVTable = {
    DivideOutput1MDlgCreateDataArgument, DivideOutput1MDlgDeleteData, DivideOutput1MDlgOpen,
    DivideOutput1MDlgClose,              DivideOutput1MDlgUpdate,     DivideOutput1MDlgOnOK,
    DivideOutput1MDlgReset,              nullptr,                     DivideOutput1MDlgSaveData,
    DivideOutput1MDlgLoadData,           DivideOutput1MDlgGetTitle,   DivideOutput1MDlgGetSummary,
    DivideOutput1MDlgIsSaved,            nullptr,
};

const DialogCallbackTable *DivideOutput1MDlgQueryInterface(void) { return &kDivideOutput1MVTable; }

}  // extern "C"
