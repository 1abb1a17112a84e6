// What the Finishing sub-dialogs share that needs no window: records,
// switches and strings. Apart from dialog_kit.cc, so code without a window
// links without the panel's rule passes.
#include "dialog_kit.h"

#include <stdlib.h>

#include "core/pde_core.h"
#include "panelkit/summary_text.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

extern "C" {

// The key is also the fallback text, so a string missing from the table shows as its key. Without
// a bundle the key is copied, not returned as it is, so the caller owns one reference on either
// path.
CFStringRef FnCopyLocalized(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  return bundle ? CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Localizable"))
                : CFStringCreateCopy(kCFAllocatorDefault, key);
}

CFDictionaryRef FnCopyGroupSettings(PMPrintSession session, CFStringRef group, CFTypeRef *section) {
  *section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  // The NULL test must come first, since CFGetTypeID cannot take NULL. The returned dictionary is
  // borrowed from *section, so release the section only after the last use of the result. On a
  // NULL return, *section may still hold an object to release.
  if (!*section || CFGetTypeID(*section) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(*section), group, kMyTypeCodeDictionary));
}

void FnLoadSwitch(PDEControlData *record, CFDictionaryRef user, CFDictionaryRef group, CFStringRef key) {
  record->value = 0;
  // The test is for the key's presence, not its truth: a stored kCFBooleanFalse is a non-NULL
  // pointer, so a switch the user turned off stays off even when the group's default is on.
  if (user && CFDictionaryGetValue(user, key))
    PDEControlDataLoadUserBoolean(record, user, key);
  else
    PDEControlDataLoadDefaultBoolean(record, group, key);
}

void FnLoadSwitches(PMPrintSession session, CFDictionaryRef group, PDEControlData *save, CFStringRef saveKey,
                    PDEControlData *dontShow, CFStringRef dontShowKey) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  FnLoadSwitch(save, user, group, saveKey);
  FnLoadSwitch(dontShow, user, group, dontShowKey);
  if (user) CFRelease(user);
}

}  // extern "C"

namespace {

// count switches (1 or 2) into the user preference list, written over its file.
void WriteSwitchList(PMPrintSession session, const CFStringRef keys[], const Boolean on[], int count) {
  // The current list is read first and only the given keys are replaced, so its other entries are
  // written back with them.
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return;
  for (int i = 0; i < count; ++i) CFDictionarySetValue(user, keys[i], on[i] ? kCFBooleanTrue : kCFBooleanFalse);
  CFStringRef path =
      CreateUserPListPathString(PDECoreGetJobTicketKeyArgument(session), PDECoreGetPrintQueueNameArgument(session));
  if (path) {
    WriteDictionaryToPlistFile(user, path);
    CFRelease(path);
  }
  CFRelease(user);
}

}  // namespace

extern "C" {

void FnWriteSwitches(PMPrintSession session, CFStringRef saveKey, Boolean save, CFStringRef dontShowKey,
                     Boolean dontShow) {
  const CFStringRef keys[] = {saveKey, dontShowKey};
  const Boolean on[] = {save, dontShow};
  WriteSwitchList(session, keys, on, 2);
}

void FnWriteSwitch(PMPrintSession session, CFStringRef key, Boolean on) { WriteSwitchList(session, &key, &on, 1); }

PDEControlData *FnRecordOf(void *owner, const ControlTableRow *row) {
  // recordOffset is a byte distance from the start of the owner's data. A negative one marks a row
  // without a record, while 0 is valid and means the record at the very start.
  if (!owner || !row || row->recordOffset < 0) return nullptr;
  return reinterpret_cast<PDEControlData *>(static_cast<char *>(owner) + row->recordOffset);
}

void FnInitializeRecords(PMPrintSession session, CFDictionaryRef group, const ControlTableRow rows[], SInt32 count,
                         void *owner, FnAdjustRecord adjust) {
  ppd_file_t *ppd = nullptr;
  // One PPD reference covers the whole loop and is given back after the last record is made. An
  // early return added in between would skip that release.
  GetPPDReference(session, &ppd);
  for (SInt32 i = 0; i < count; ++i) {
    const ControlTableRow &row = rows[i];
    PDEControlData *record = FnRecordOf(owner, &row);
    if (!record) continue;
    CFDictionaryRef entry =
        group && row.key
            ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(group, row.key, kMyTypeCodeDictionary))
            : nullptr;
    PDEControlDataInitialize(record, row.kind, row.key, ppd, entry, session);
    // The order matters: adjust may change the record's default, and the call after it puts that
    // default into effect. Swapped, the record would start with the default it had before the
    // adjustment.
    if (adjust) adjust(owner, &row, record, entry);
    PDEControlDataSetDefaultSetting(record);
  }
  FreePPDReference();
}

void FnDeleteDialogData(void *owner, const ControlTableRow rows[], SInt32 count) {
  // The records lie inside the owner's block, so they are finalized before it is freed. The block
  // must come from calloc, as in FnNewDialogData. A NULL owner is harmless: no record is found and
  // free does nothing.
  for (SInt32 i = 0; i < count; ++i)
    if (PDEControlData *record = FnRecordOf(owner, &rows[i])) PDEControlDataFinalize(record);
  free(owner);
}

void FnDisposeDialogHandlers(void *owner, const ControlTableRow rows[], SInt32 count) {
  for (SInt32 i = 0; i < count; ++i)
    if (PDEControlData *record = FnRecordOf(owner, &rows[i])) PDEControlDataDisposeHandlers(record);
}

void FnShowRecord(PMPrintSession session, PDEControlData *record) {
  // Only the control's update depends on a bound control. The ticket is updated either way, so
  // FnResetRecord also works on a record that has none.
  if (record->control) PDEControlDataUpdateControl(record);
  UpdateTicketWithPDEControl(session, record);
}

void FnResetRecord(PMPrintSession session, PDEControlData *record) {
  PDEControlDataSetDefaultSetting(record);
  FnShowRecord(session, record);
}

CFStringRef FnCopySummaryTitle(CFStringRef key, SInt32 mode) {
  CFStringRef text = FnCopyLocalized(key);
  // Mode 2 hands the localized string straight to the caller. The other modes build a new string,
  // with indent 4 for mode 0 and 0 for any other, and so must release the localized one.
  if (mode == 2 || !text) return text;
  CFStringRef title = MyCopyCFStringWithIndent(text, mode == 0 ? 4 : 0, false);
  CFRelease(text);
  return title;
}

void FnAppendSummary(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef title, CFStringRef value) {
  // Titles and values are parallel arrays, so a pair goes in whole or not at all; a lone title
  // would shift every later value against its title. Both references are dropped below, so the
  // arrays must retain what they hold.
  if (title && value) {
    CFArrayAppendValue(titles, title);
    CFArrayAppendValue(values, value);
  }
  if (title) CFRelease(title);
  if (value) CFRelease(value);
}

OSStatus FnCopyTitle(CFStringRef key, CFStringRef *title) {
  if (!title) return -50;
  *title = FnCopyLocalized(key);
  return 0;
}

}  // extern "C"
