// The record of a bound control: initialisation from the customization list
// and the PPD, value and choice conversions, binding to the control, the
// ticket writer, the hide lists and the Boolean loaders.
#include <cstring>
#include <vector>

#include "bound_internal.h"
#include "controls/control_utils.h"
#include "store/ticket_access.h"

namespace bound {

// Keeps a record for each bound control and moves its setting between the PPD option, the control,
// the print ticket and the customization lists. Initialization fills the record, installing
// handlers ties it to a control through an edit or button companion, and finalization unbinds and
// releases it. Check boxes hold 0 or 1, while pop-ups and radio groups hold the choice index plus
// one, so every conversion to or from a PPD index shifts by one. Edit fields use the text instead
// of the value. Copies to and from the control do nothing while the record is unbound.
SInt32 TextSize(CFStringRef text, const TextInfo *rules) {
  if (text == nullptr) return 0;
  if (rules && rules->TextType == kTextTypeDefault2) return static_cast<SInt32>(CFStringGetLength(text));
  return MyGetCFStringTextByteSize(text);
}

SInt32 FieldSize(ControlRef field, const TextInfo *rules) {
  if (rules && rules->TextType == kTextTypeDefault2) return MyGetEditTextLength(field);
  return MyGetEditTextByteSize(field);
}

bool BeginsWithMinus(CFStringRef text) {
  return text && CFStringGetLength(text) > 0 && CFStringGetCharacterAtIndex(text, 0) == '-';
}

SInt32 EffectiveMaxLength(const TextInfo *rules, CFStringRef newText, ControlRef field) {
  if (rules == nullptr) return 0;
  SInt32 max = rules->MaxLength;
  // A MaxLength of 3 becomes 4 for "-12", so the sign does not use up a digit. The test for a
  // positive limit keeps 0, meaning no limit, from turning into a limit of 1.
  if (max > 0 && rules->TextType == kTextTypeSinDigit &&
      (BeginsWithMinus(newText) || (field && MyGetEditTextUInt32CodeAtIndex(field) == '-')))
    ++max;
  return max;
}

}  // namespace bound

namespace {

// The kinds whose control value is copied to and from the record and stands for a PPD choice.
bool IsChoiceKind(OSType kind) {
  return kind == kControlKindCheckBox || kind == kControlKindPopupButton || kind == kControlKindRadioGroup;
}

// Wider than IsChoiceKind: these kinds get a button companion, but push buttons, sliders and
// little arrows among them report changes without having their value copied into the record.
bool IsButtonKind(OSType kind) {
  switch (kind) {
    case kControlKindPushButton:
    case kControlKindRadioGroup:
    case kControlKindRoundButton:
    case kControlKindSlider:
    case kControlKindRadioButton:
    case kControlKindLittleArrows:
    case kControlKindPopupButton:
    case kControlKindCheckBox:
      return true;
    default:
      return false;
  }
}

// A number, or the integer value of a string; false for other types.
bool ReadInteger(CFTypeRef value, SInt32 *out) {
  if (value == nullptr) return false;
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, out);
    return true;
  }
  // A string without a leading number reads as 0 and still counts as found.
  if (CFGetTypeID(value) == CFStringGetTypeID()) {
    *out = CFStringGetIntValue(static_cast<CFStringRef>(value));
    return true;
  }
  return false;
}

// Gives null for a missing value as well as for another type, so a lookup can be passed in
// directly without a check of its own.
CFDictionaryRef AsDictionary(CFTypeRef value) {
  return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

// The keyword as UTF-8 in a buffer of its length + 1 bytes: a keyword that
// needs more (not plain ASCII) names no PPD option.
PPDUIOption *CreateOption(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session) {
  const CFIndex size = CFStringGetLength(keyword) + 1;
  std::vector<char> buffer(static_cast<size_t>(size), 0);
  if (!CFStringGetCString(keyword, buffer.data(), size, kCFStringEncodingUTF8)) return nullptr;
  return CreatePPDUIOption(ppd, buffer.data(), session);
}

// The same mutable string is kept and only its contents change. Null text empties it.
void SetText(PDEControlData *record, CFStringRef text) {
  if (record->text == nullptr) record->text = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (record->text) CFStringReplaceAll(record->text, text ? text : CFSTR(""));
}

// The handle is checked as well as the pointer, because the control may have been disposed of
// while the record still refers to it.
bool Bound(const PDEControlData *record) { return record->control && IsValidControlHandle(record->control); }

}  // namespace

extern "C" {

OSStatus PDEControlDataInitialize(PDEControlData *record, OSType kind, CFStringRef keyword, ppd_file_t *ppd,
                                  CFDictionaryRef settings, PMPrintSession session) {
  if (record == nullptr) return paramErr;
  // Old contents are overwritten without being released, so a record in use must be finalized
  // before it is initialized again.
  std::memset(record, 0, sizeof *record);
  record->kind = kind;
  record->enabled = true;

  if (keyword && ppd) record->option = CreateOption(keyword, ppd, session);

  bool hasDefault = false;
  if (CFDictionaryRef entry = AsDictionary(settings)) {
    if (CFDictionaryRef rules = AsDictionary(CFDictionaryGetValue(entry, CFSTR("TextInfo"))))
      record->textRules = CreateTextInfoWithDictionary(rules);
    // Only a real Boolean counts here; with any other type the record stays enabled.
    CFTypeRef enable = CFDictionaryGetValue(entry, CFSTR("Enable"));
    if (enable && CFGetTypeID(enable) == CFBooleanGetTypeID())
      record->enabled = CFBooleanGetValue(static_cast<CFBooleanRef>(enable));
    CFTypeRef def = CFDictionaryGetValue(entry, CFSTR("Default"));
    if (def && CFGetTypeID(def) == CFNumberGetTypeID()) {
      CFNumberGetValue(static_cast<CFNumberRef>(def), kCFNumberSInt32Type, &record->defaultValue);
      hasDefault = true;
    } else if (def && CFGetTypeID(def) == CFBooleanGetTypeID()) {
      record->defaultValue = CFBooleanGetValue(static_cast<CFBooleanRef>(def)) ? 1 : 0;
      hasDefault = true;
    } else if (def && CFGetTypeID(def) == CFStringGetTypeID()) {
      CFStringRef text = static_cast<CFStringRef>(def);
      record->defaultText = CFStringCreateCopy(kCFAllocatorDefault, text);
      // A string is first looked up as a choice keyword and read as a number only if the option
      // does not know it. A keyword at index 2 gives 2; an unknown "3" gives 3. The copy made
      // above serves edit fields, which need the text itself.
      SInt32 index = record->option ? PPDUIOptionKeyToIndex(record->option, text) : -1;
      record->defaultValue = index >= 0 ? index : CFStringGetIntValue(text);
      hasDefault = true;
    }
    // A limit that is missing or of another type leaves the field at the 0 set by the memset.
    ReadInteger(CFDictionaryGetValue(entry, CFSTR("MaxValue")), &record->maximum);
    ReadInteger(CFDictionaryGetValue(entry, CFSTR("MinValue")), &record->minimum);
  }

  // The PPD's own default is used only when the customization entry gave none.
  const SInt32 optionDefault = record->option ? PPDUIOptionGetDefaultIndex(record->option) : 0;
  switch (kind) {
    case kControlKindCheckBox:
      if (!hasDefault) record->defaultValue = optionDefault;
      // Any nonzero default means checked, so a default of 2 is stored as 1.
      record->defaultValue = record->value = record->defaultValue != 0 ? 1 : 0;
      break;
    case kControlKindPopupButton:
    case kControlKindRadioGroup:
      if (!hasDefault) record->defaultValue = optionDefault;
      // Up to here the default is a zero-based index; from now on it is a control value. Index 2
      // becomes 3, and PDEControlDataSetDefaultSetting can copy it without converting again.
      record->defaultValue = record->value = record->defaultValue + 1;
      break;
    case kControlKindEditUnicodeText:
      record->text = CFStringCreateMutable(kCFAllocatorDefault, 0);
      if (!hasDefault) record->defaultText = CFStringCreateCopy(kCFAllocatorDefault, CFSTR(""));
      SetText(record, record->defaultText);
      break;
    default:
      break;
  }
  return noErr;
}

OSStatus PDEControlDataFinalize(PDEControlData *record) {
  if (record == nullptr) return paramErr;
  // An owner that forgot to unbind must not leave handlers calling into a
  // record that is gone.
  if (record->editText || record->button) PDEControlDataDisposeHandlers(record);
  DeletePPDUIOption(record->option);
  record->option = nullptr;
  // The edit companion was created with these rules, so they are deleted only after the unbinding
  // above has removed it.
  if (record->textRules) DeleteTextInfo(record->textRules);
  record->textRules = nullptr;
  if (record->defaultText) CFRelease(record->defaultText);
  if (record->text) CFRelease(record->text);
  if (record->extra) CFRelease(record->extra);
  // The cleared pointers keep a second call from releasing the same objects twice.
  record->defaultText = nullptr;
  record->text = nullptr;
  record->extra = nullptr;
  return noErr;
}

OSStatus PDEControlDataInstallHandlers(PDEControlData *record, ControlRef control, OnChangedItem callback,
                                       void *userData) {
  if (record == nullptr || control == nullptr) return paramErr;
  // Binding twice would stack a second set of handlers on the control.
  if (record->editText || record->button) PDEControlDataDisposeHandlers(record);
  // This has to follow the unbinding above, which sets the control to null.
  record->control = control;
  record->callback = callback;
  record->userData = userData;
  if (record->kind == kControlKindEditUnicodeText) {
    EtxControlData *companion = nullptr;
    if (EtxControlCreateData(&companion, record->textRules)) {
      // The companion is stored before it is prepared, so that PDEControlDataDisposeHandlers can
      // clean up after a preparation that fails halfway.
      record->editText = companion;
      // The companion receives the address of the record, so the record must not move or be freed
      // while it is bound.
      EtxControlPrepareControl(companion, control, 0, PDEControlOnChanged, record);
    }
  } else if (IsButtonKind(record->kind)) {
    BtnControlData *companion = nullptr;
    if (BtnControlCreateData(&companion)) {
      record->button = companion;
      BtnControlPrepareControl(companion, control, record->kind, PDEControlOnChanged, record);
    }
  }
  return noErr;
}

// Unbinds the record but leaves its value, text and option in place, so they can still be read or
// written to the ticket afterwards. Calling it on an unbound record does no harm.
OSStatus PDEControlDataDisposeHandlers(PDEControlData *record) {
  if (record == nullptr) return paramErr;
  if (EtxControlData *companion = record->editText) {
    // The field is cleared first, so a nested call during the disposal cannot dispose of the same
    // companion again.
    record->editText = nullptr;
    EtxControlDisposeControl(companion);
    EtxControlDeleteData(companion);
  }
  if (BtnControlData *companion = record->button) {
    record->button = nullptr;
    BtnControlDisposeControl(companion);
    BtnControlDeleteData(companion);
  }
  // With no control, Bound is false and the update functions and hide lists skip this record.
  record->control = nullptr;
  return noErr;
}

// Copies from the control to the record; PDEControlDataUpdateControl goes the other way. The
// record does not follow the control by itself, so this has to run before a changed setting is
// read or written to the ticket.
void PDEControlDataUpdateSetting(PDEControlData *record) {
  if (record == nullptr || !Bound(record)) return;
  if (IsChoiceKind(record->kind)) {
    record->value = GetControl32BitValue(record->control);
  } else if (record->kind == kControlKindEditUnicodeText) {
    // Starting from null means that a copy that yields no text empties the record's text. The
    // string obtained is released here, since SetText takes only its contents.
    CFStringRef text = nullptr;
    CopyEditTextCFString(record->control, &text);
    SetText(record, text);
    if (text) CFRelease(text);
  }
}

void PDEControlDataUpdateControl(PDEControlData *record) {
  if (record == nullptr || !Bound(record)) return;
  if (IsChoiceKind(record->kind))
    SetControl32BitValue(record->control, record->value);
  else if (record->kind == kControlKindEditUnicodeText)
    SetEditTextCFString(record->control, record->text, false);
}

CFStringRef PDEControlDataGetPPDKeyString(const PDEControlData *record) {
  return record ? PPDUIOptionGetSelfKey(record->option) : nullptr;
}

// The inverse of PDEControlDataSetPPDValueString. A check box maps to choice index 0 or 1, and a
// pop-up value of 3 maps to index 2. Kinds without a PPD choice or text give null.
CFStringRef PDEControlDataGetPPDValueString(const PDEControlData *record) {
  if (record == nullptr) return nullptr;
  switch (record->kind) {
    case kControlKindCheckBox:
      return PPDUIOptionIndexToKey(record->option, record->value != 0 ? 1 : 0);
    case kControlKindPopupButton:
    case kControlKindRadioGroup:
      return PPDUIOptionIndexToKey(record->option, record->value - 1);
    case kControlKindEditUnicodeText:
      // This is the record's own mutable string, not a copy: it changes with the next SetText and
      // is gone after finalization, so a caller that keeps it must copy it.
      return record->text;
    default:
      return nullptr;
  }
}

// The mapping from value to index has to stay the same as in PDEControlDataGetPPDValueString, or
// the alias and the key would name different choices.
CFStringRef PDEControlDataGetPPDAliasString(const PDEControlData *record) {
  if (record == nullptr) return nullptr;
  switch (record->kind) {
    case kControlKindCheckBox:
      return PPDUIOptionIndexToAlias(record->option, record->value != 0 ? 1 : 0);
    case kControlKindPopupButton:
    case kControlKindRadioGroup:
      return PPDUIOptionIndexToAlias(record->option, record->value - 1);
    case kControlKindEditUnicodeText:
      return record->text;
    default:
      return nullptr;
  }
}

// Changes the record only; the control shows the new choice after PDEControlDataUpdateControl.
void PDEControlDataSetPPDValueString(PDEControlData *record, CFStringRef choice) {
  if (record == nullptr || choice == nullptr) return;
  if (record->kind == kControlKindEditUnicodeText) {
    SetText(record, choice);
    return;
  }
  // Without an option a keyword cannot be turned into an index, so the value stays as it was.
  if (record->option == nullptr || !IsChoiceKind(record->kind)) return;
  SInt32 index = PPDUIOptionKeyToIndex(record->option, choice);
  // An unknown keyword falls back to the PPD's default, not to the record's defaultValue, which
  // may come from the customization list. With a PPD default of index 1, a pop-up ends up at 2.
  if (index < 0) index = PPDUIOptionGetDefaultIndex(record->option);
  if (record->kind == kControlKindCheckBox)
    record->value = index != 0 ? 1 : 0;
  else
    record->value = index + 1;
}

void PDEControlDataSetDefaultSetting(PDEControlData *record) {
  if (record == nullptr) return;
  // The default is already stored in the form of a control value, so it needs no shift by one.
  if (IsChoiceKind(record->kind))
    record->value = record->defaultValue;
  else if (record->kind == kControlKindEditUnicodeText)
    SetText(record, record->defaultText);
}

OSStatus UpdateTicketWithPDEControl(PMPrintSession session, PDEControlData *record) {
  if (record == nullptr) return paramErr;
  switch (record->kind) {
    case kControlKindCheckBox:
      return UpdateTicketWithPPDOption(session, record->option, record->value != 0 ? 1 : 0);
    case kControlKindPopupButton:
    case kControlKindRadioGroup:
      return UpdateTicketWithPPDOption(session, record->option, record->value - 1);
    // Edit fields and the remaining kinds write nothing here and still report success.
    default:
      return noErr;
  }
}

// Adds this record's say on its related controls to a shared list, keyed by control ID in decimal,
// where true means hide. Enabled records win: if a disabled one enters "12" as true, a later
// enabled one turns it to false, and a further disabled one leaves it so. A related control is
// therefore marked for hiding only when no enabled record names it, whatever the order of the
// calls.
OSStatus MyCreatePdeControlHideArray(PDEControlData *record, const _KEYTABLE_UICST_PPD *rows, SInt32 rowCount,
                                     CFMutableDictionaryRef hide) {
  if (record == nullptr || hide == nullptr) return paramErr;
  if (!Bound(record)) return noErr;
  // The record's own control is hidden at once; the list is only for the related ones.
  if (!record->enabled) HideControl(record->control);
  ControlID id = {0, 0};
  if (GetControlID(record->control, &id) != noErr || rows == nullptr) return noErr;
  for (SInt32 i = 0; i < rowCount; ++i) {
    const _KEYTABLE_UICST_PPD &row = rows[i];
    if (row.controlID != id.id || row.related == nullptr) continue;
    const SInt32 count = row.related->count < kRelatedIDMax ? row.related->count : kRelatedIDMax;
    // An ID of 0 ends the list early, and the count is capped at kRelatedIDMax so that the loop
    // stays inside the array.
    for (SInt32 j = 0; j < count && row.related->ids[j] != 0; ++j) {
      CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"),
                                                 static_cast<int>(row.related->ids[j]));
      if (key == nullptr) continue;
      // The key is a new string each time, so the dictionary must have been created to compare
      // keys by content and not by address.
      CFTypeRef existing = CFDictionaryGetValue(hide, key);
      if (existing == nullptr)
        CFDictionarySetValue(hide, key, record->enabled ? kCFBooleanFalse : kCFBooleanTrue);
      else if (record->enabled && CFEqual(existing, kCFBooleanTrue))
        CFDictionarySetValue(hide, key, kCFBooleanFalse);
      CFRelease(key);
    }
  }
  return noErr;
}

// Applies the finished list to one record. It must run after MyCreatePdeControlHideArray has been
// called for all records, because a later enabled record can still turn a true entry to false.
OSStatus MySetPdeControlHideArray(WindowRef window, PDEControlData *record, CFDictionaryRef hide) {
  if (record == nullptr || hide == nullptr) return paramErr;
  if (!Bound(record)) return noErr;
  ControlID id = {0, 0};
  if (GetControlID(record->control, &id) != noErr) return noErr;
  CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(id.id));
  if (key == nullptr) return memFullErr;
  CFTypeRef flag = CFDictionaryGetValue(hide, key);
  // Releasing the key does not affect the flag, which belongs to the dictionary.
  CFRelease(key);
  // A missing or false entry changes nothing, so a record that is already disabled is not enabled
  // again.
  if (flag && CFEqual(flag, kCFBooleanTrue)) {
    ControlRef control = nullptr;
    if (window && GetControlByID(window, &id, &control) == noErr && control) HideControl(control);
    // The record is disabled even when the window is null or the control is not found in it.
    record->enabled = false;
  }
  return noErr;
}

// Looks two levels deep, at the "Default" entry of the dictionary stored under the key, and takes
// a number or a Boolean; a number such as 5 becomes 1. Only the value is set, not defaultValue. On
// false the value is unchanged.
Boolean PDEControlDataLoadDefaultBoolean(PDEControlData *record, CFDictionaryRef settings, CFStringRef key) {
  if (record == nullptr || settings == nullptr || key == nullptr) return false;
  CFDictionaryRef entry = AsDictionary(CFDictionaryGetValue(settings, key));
  if (entry == nullptr) return false;
  CFTypeRef def = CFDictionaryGetValue(entry, CFSTR("Default"));
  if (def && CFGetTypeID(def) == CFNumberGetTypeID()) {
    SInt32 n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(def), kCFNumberSInt32Type, &n);
    record->value = n != 0 ? 1 : 0;
    return true;
  }
  if (def && CFGetTypeID(def) == CFBooleanGetTypeID()) {
    record->value = CFBooleanGetValue(static_cast<CFBooleanRef>(def)) ? 1 : 0;
    return true;
  }
  return false;
}

// Unlike the default loader, this expects the Boolean directly under the key and rejects numbers.
// On false the value stays, so a default loaded before it remains in force.
Boolean PDEControlDataLoadUserBoolean(PDEControlData *record, CFDictionaryRef userList, CFStringRef key) {
  if (record == nullptr || userList == nullptr || key == nullptr) return false;
  CFTypeRef value = CFDictionaryGetValue(userList, key);
  if (value == nullptr || CFGetTypeID(value) != CFBooleanGetTypeID()) return false;
  record->value = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0;
  return true;
}

void MyDebugPDEControlValue(PMPrintSession session, PDEControlData *record) {
  if (record == nullptr) return;
  CFStringRef value = PDEControlDataGetPPDValueString(record);
  CFStringRef ticketValue = nullptr;
  if (CFStringRef key = PDEControlDataGetPPDKeyString(record))
    PDECustomGetJobTicketPPDDict(session, key, &ticketValue);
  (void)value;
  (void)ticketValue;
}

// The callback that both kinds of companion are given, with the record as user data. It passes the
// change on to the owner without refreshing the record, so the owner sees the old value until it
// calls PDEControlDataUpdateSetting.
OSStatus PDEControlOnChanged(ControlRef, EventRef event, void *userData) {
  PDEControlData *record = static_cast<PDEControlData *>(userData);
  if (record == nullptr || record->callback == nullptr) return noErr;
  WindowRef window = record->control ? GetControlOwner(record->control) : nullptr;
  // Nothing of the record is read after this call, as the owner may unbind or free it there.
  return record->callback(record->userData, window, record, event, 0);
}

}  // extern "C"
