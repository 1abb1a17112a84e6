// The chapter dialog of the Finishing panel.
#include "chapter_dialog.h"

#include <stdarg.h>
#include <stddef.h>

#include <initializer_list>

#include "core/pde_core.h"
#include "dialog_kit.h"
#include "dialogs/alerts.h"
#include "finishing_main.h"
#include "panelkit/summary_text.h"
#include "ruleeval/rule_eval.h"
#include "store/cipher.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "text/page_num_list.h"
#include "util/util.h"

namespace {

constexpr OSType kStxt = kFnKindStxt, kEutx = kFnKindEutx, kPush = kFnKindPush, kRndb = kFnKindRndb,
                 kIcon = kFnKindIcon, kGrpb = kFnKindGrpb, kCbox = kFnKindCbox;
constexpr SInt32 kSlots = kPDECoreContextMax;
#define kPageNumberKey CFSTR("PageNumber")
#define kSaveKey CFSTR("ChapterSaveSettings")
#define kDontShowKey CFSTR("ChapterSaveSettingsDontShow")

// Offsets are narrowed to SInt32 so that a row can hold -1 for "no record". Zero could not serve,
// because pageNumber is the first field of Chapter1MDlgData and sits at offset 0.
constexpr SInt32 Rec(size_t offset) { return static_cast<SInt32>(offset); }

// Three of the thirteen rows have a record. The page field also carries its dictionary key, while
// the two switches have none and get their values through FnLoadSwitches in Chapter1MDlgLoadPlist.
const ControlTableRow kControlTable[kChapterControlRows] = {
    {6001, -1, kStxt, nullptr, -1, nullptr},
    {kChapterPageField, Rec(offsetof(Chapter1MDlgData, pageNumber)), kEutx, kPageNumberKey, -1, nullptr},
    {6003, -1, kStxt, nullptr, -1, nullptr},
    {6201, -1, kPush, nullptr, -1, nullptr},
    {6202, -1, kPush, nullptr, -1, nullptr},
    {6203, -1, kRndb, nullptr, -1, nullptr},
    {6204, -1, kPush, nullptr, -1, nullptr},
    {6500, -1, kIcon, nullptr, -1, nullptr},
    {6501, -1, kIcon, nullptr, -1, nullptr},
    {6701, -1, kGrpb, nullptr, -1, nullptr},
    {kChapterSaveSwitch, Rec(offsetof(Chapter1MDlgData, saveSettings)), kCbox, nullptr, -1, nullptr},
    {kChapterDontShowSwitch, Rec(offsetof(Chapter1MDlgData, dontShow)), kCbox, nullptr, -1, nullptr},
    {6704, -1, kIcon, nullptr, -1, nullptr},
};

// An unticked save switch unticks the do-not-show switch and greys it out.
const CSTFeature kSaveUnchecked[] = {{"ChapterSaveSettings", "UnChecked", 0, IDENT_EQU}};
const CSTRule cstDefinitionChapter1M[] = {FN_SAVE_SWITCH_RULE(kSaveUnchecked, "ChapterSaveSettingsDontShow"), FN_END_RULE};

// Both arrays are file-level state with one entry per context slot, not part of a dialog's record.
// Chapter1MDlgOpen and Chapter1MDlgUpdate pass the same flags, so the two calls must keep using
// this one array.
Boolean bCstInit[kSlots];
ControlTableRow kControlTableMulti[kSlots][kChapterControlRows];

Chapter1MDlgData *D(void *data) { return static_cast<Chapter1MDlgData *>(data); }

CFStringRef CopyLocalized(CFStringRef key) { return FnCopyLocalized(key); }

// The page list of a text with the field's rules; NULL when it does not parse.
PageNumList Parse(Chapter1MDlgData *d, CFStringRef text, CFStringRef *message) {
  // A NULL text returns before message is written, so a caller that reads message has to set it to
  // NULL first, as Chapter1MDlgOnOK does. The error number is dropped; a NULL list is the whole
  // failure signal.
  if (!text) return nullptr;
  SInt32 error = 0;
  return PageNumListCreate(text, d->pageNumber.textRules, &error, message);
}

// The list stored in a dictionary (encoded, else plain); NULL when neither parses.
PageNumList ParseStored(Chapter1MDlgData *d, CFTypeRef stored) {
  if (!stored || CFGetTypeID(stored) != CFStringGetTypeID()) return nullptr;
  CFStringRef decoded = MyCreateCopyKeyValueArgument(kPageNumberKey, static_cast<CFStringRef>(stored), d->session);
  // A failed decoding needs no branch of its own: Parse turns NULL into NULL, and the stored text
  // is then tried as it stands.
  PageNumList list = Parse(d, decoded, nullptr);
  if (decoded) CFRelease(decoded);
  return list ? list : Parse(d, static_cast<CFStringRef>(stored), nullptr);
}

void ShowInField(Chapter1MDlgData *d, CFStringRef text) {
  // The record is set before the control is looked at, because Chapter1MDlgLoadData may run with
  // no control attached. The text then waits in the record until SetControlValues shows it.
  PDEControlDataSetPPDValueString(&d->pageNumber, text);
  if (d->pageNumber.control) PDEControlDataUpdateControl(&d->pageNumber);
}

void SetControlValues(Chapter1MDlgData *d) {
  for (PDEControlData *record : {&d->pageNumber, &d->saveSettings, &d->dontShow}) FnShowRecord(d->session, record);
}

OSStatus ChapterChanged(void *userData, WindowRef window, PDEControlData *, EventRef, SInt32) {
  Chapter1MDlgData *d = D(userData);
  if (!d) return 0;
  Chapter1MDlgUpdate(d, window);
  return 0;
}

}  // namespace

extern "C" {

// Reads the two switches and leaves the page field alone. Create, open, reset and load all end
// their own work on the records with this call, so the stored switch values win over what those
// steps put there. The Boolean is not used.
OSStatus Chapter1MDlgLoadPlist(void *data, Boolean) {
  Chapter1MDlgData *d = D(data);
  if (!d) return 0;
  CFTypeRef section = nullptr;
  CFDictionaryRef chapter = FnCopyGroupSettings(d->session, CFSTR("Chapter"), &section);
  FnLoadSwitches(d->session, chapter, &d->saveSettings, kSaveKey, &d->dontShow, kDontShowKey);
  // The section is the reference to release; chapter gets no release of its own and must not be
  // used after this line.
  if (section) CFRelease(section);
  return 0;
}

OSStatus Chapter1MDlgCreateDataArgument(void **out, PMPrintSession session) {
  Chapter1MDlgData *d = nullptr;
  if (OSStatus status = FnNewDialogData(out, session, &d)) return status;
  CFTypeRef section = nullptr;
  CFDictionaryRef chapter = FnCopyGroupSettings(session, CFSTR("Chapter"), &section);
  // The records are set up from the table first and the switches loaded after, since the reverse
  // order would let the set-up overwrite the loaded values.
  FnInitializeRecords(session, chapter, kControlTable, kChapterControlRows, d, nullptr);
  if (section) CFRelease(section);
  Chapter1MDlgLoadPlist(d, false);
  return 0;
}

OSStatus Chapter1MDlgDeleteData(void *data) {
  if (data) FnDeleteDialogData(data, kControlTable, kChapterControlRows);
  return 0;
}

OSStatus Chapter1MDlgOpen(void *data, WindowRef window, SInt32) {
  Chapter1MDlgData *d = D(data);
  if (!d || !FnOpenDialog(bCstInit, kControlTable, kChapterControlRows, d, ChapterChanged, window, d->session))
    return 0;
  // The order matters: load the switches, show the records in the controls, then run the rules.
  // The rules come last so that the greying of the do-not-show switch follows the save value just
  // shown.
  Chapter1MDlgLoadPlist(d, false);
  SetControlValues(d);
  Chapter1MDlgUpdate(d, window);
  return 0;
}

OSStatus Chapter1MDlgUpdate(void *data, ...) {
  Chapter1MDlgData *d = D(data);
  va_list args;
  va_start(args, data);
  // The window arrives as a variable argument, so a caller must pass a WindowRef even when it has
  // none to name; leaving it out is undefined behaviour. The NULL test on the record waits until
  // va_end has closed the list.
  WindowRef window = va_arg(args, WindowRef);
  va_end(args);
  if (!d) return 0;
  return FnUpdateDialogRules(kControlTableMulti, bCstInit, kControlTable, d, cstDefinitionChapter1M, window,
                             d->session);
}

OSStatus Chapter1MDlgOnOK(void *data, WindowRef window) {
  Chapter1MDlgData *d = D(data);
  if (!d) return -50;
  // The controls are read back into the records first, because the parse below works on
  // pageNumber.text and not on the control. A record without a control keeps its value.
  for (PDEControlData *record : {&d->pageNumber, &d->saveSettings, &d->dontShow})
    if (record->control) PDEControlDataUpdateSetting(record);
  CFStringRef message = nullptr;
  PageNumList list = Parse(d, d->pageNumber.text, &message);
  // A list that does not parse ends the method with -50 before the preference list or the ticket
  // is written.
  if (!list) {
    MyShowAlertArgument(kAlertCautionAlert, message ? message : CFSTR(""), nullptr, 1, 1, nullptr, nullptr, nullptr,
                        false, d->session);
    if (message) CFRelease(message);
    return -50;
  }
  if (message) CFRelease(message);
  CFStringRef shortForm = PageNumListCreatePackagedString(list);
  PageNumListRelease(list);
  if (shortForm) {
    // The field takes the packaged form before the save, so Chapter1MDlgSaveData parses the same
    // text that the user now sees.
    ShowInField(d, shortForm);
    CFRelease(shortForm);
  }
  FnWriteSwitches(d->session, kSaveKey, d->saveSettings.value == 1, kDontShowKey, d->dontShow.value == 1);
  // Kind 1 also permits the numbered page keys, which kind 2 leaves out.
  if (CFMutableDictionaryRef ticket = GetPPDDict(d->session)) Chapter1MDlgSaveData(d, window, ticket, 1);
  return 0;
}

void Chapter1MDlgReset(void *data, WindowRef window) {
  Chapter1MDlgData *d = D(data);
  if (!d) return;
  // The switches are reset here too, but the load that follows replaces their values with the
  // stored ones. Without a window the records change and no control is touched.
  for (PDEControlData *record : {&d->pageNumber, &d->saveSettings, &d->dontShow}) FnResetRecord(d->session, record);
  Chapter1MDlgLoadPlist(d, false);
  if (window) {
    SetControlValues(d);
    Chapter1MDlgUpdate(d, window);
  }
}

OSStatus Chapter1MDlgClose(void *data, WindowRef) {
  if (data) FnDisposeDialogHandlers(data, kControlTable, kChapterControlRows);
  return 0;
}

OSStatus Chapter1MDlgSaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  Chapter1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  // The old value goes first, so both early returns below leave the dictionary without a page
  // list: kind 2 with the save switch off, and a text that does not parse.
  CFDictionaryRemoveValue(dict, kPageNumberKey);
  if (kind == 2 && d->saveSettings.value != 1) return 0;
  PageNumList list = Parse(d, d->pageNumber.text, nullptr);
  if (!list) return 0;
  CFMutableArrayRef pages = nullptr;
  SInt16 count = 0;
  CFStringRef longForm = PageNumListCreateExtendedString(list, &pages, &count);
  PageNumListRelease(list);
  if (longForm) {
    CFStringRef encoded = MyCFStringCreateCopyWithEncodeArgument(kPageNumberKey, longForm, nullptr, d->session);
    if (encoded) {
      CFDictionarySetValue(dict, kPageNumberKey, encoded);
      CFRelease(encoded);
    }
    // The length tested is that of the plain long form, not of the encoded string. At exactly 125
    // characters nothing is split; at 126 the numbered keys are added beside the full value.
    if (kind == 1 && CFStringGetLength(longForm) > kChapterLongFormLimit && count > 0 && pages) {
      CFStringRef n = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(count));
      CFDictionarySetValue(dict, CFSTR("PageNumberCount"), n);
      CFRelease(n);
      // Keys count from 1 while the array counts from 0: if the third entry is "12", PageNumber_3
      // becomes "12". The loop stops at the shorter of count and the array, and an entry that is
      // not a string is written as 0.
      for (CFIndex i = 0; i < count && i < CFArrayGetCount(pages); ++i) {
        CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@_%d"), kPageNumberKey,
                                                   static_cast<int>(i + 1));
        CFTypeRef page = CFArrayGetValueAtIndex(pages, i);
        SInt32 number = page && CFGetTypeID(page) == CFStringGetTypeID()
                            ? CFStringGetIntValue(static_cast<CFStringRef>(page))
                            : 0;
        CFStringRef value = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(number));
        CFDictionarySetValue(dict, key, value);
        CFRelease(value);
        CFRelease(key);
      }
    }
    CFRelease(longForm);
  }
  // Released apart from longForm, because the page array is a separate result and may be set when
  // the string is NULL.
  if (pages) CFRelease(pages);
  return 0;
}

OSStatus Chapter1MDlgLoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  Chapter1MDlgData *d = D(data);
  if (!d || !dict) return 0;
  // A borrowed reference that belongs to the dictionary, so it is not released here.
  CFTypeRef stored = CFDictionaryGetValue(dict, kPageNumberKey);
  if (PageNumList list = ParseStored(d, stored)) {
    CFStringRef shortForm = PageNumListCreatePackagedString(list);
    PageNumListRelease(list);
    if (shortForm) {
      ShowInField(d, shortForm);
      CFRelease(shortForm);
    }
  }
  // A text that is present but does not parse does not count as empty. In that case the field
  // keeps its current content instead of going back to the default.
  bool empty = !stored || CFGetTypeID(stored) != CFStringGetTypeID() ||
               CFStringGetLength(static_cast<CFStringRef>(stored)) == 0;
  if (kind == 1 && empty && d->pageNumber.enabled) PDEControlDataSetDefaultSetting(&d->pageNumber);
  Chapter1MDlgLoadPlist(d, false);
  return 0;
}

OSStatus Chapter1MDlgGetTitle(void *, CFStringRef *title) { return FnCopyTitle(CFSTR("Chapter1M_Title"), title); }

OSStatus Chapter1MDlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode) {
  Chapter1MDlgData *d = D(data);
  if (!d || !titles || !values) return 0;
  CFStringRef title = FnCopySummaryTitle(CFSTR("Chapter1M_PageNumber"), mode);
  CFStringRef value = nullptr;
  CFStringRef stored = nullptr;  // not owned
  // The summary describes the job ticket, not the record, so edits not yet saved to the ticket do
  // not show. Unlike Chapter1MDlgLoadData it tries the decoded text alone, with no second attempt
  // on the stored text.
  PDECustomGetJobTicketPPDDict(d->session, kPageNumberKey, &stored);
  CFStringRef decoded = stored ? MyCreateCopyKeyValueArgument(kPageNumberKey, stored, d->session) : nullptr;
  if (PageNumList list = Parse(d, decoded, nullptr)) {
    value = PageNumListCreatePackagedString(list);
    PageNumListRelease(list);
    // An empty packaged list is turned into NULL so that it ends at the same "NoSetting" text as a
    // missing or unreadable value.
    if (value && CFStringGetLength(value) == 0) {
      CFRelease(value);
      value = nullptr;
    }
  }
  if (decoded) CFRelease(decoded);
  if (!value) value = CopyLocalized(CFSTR("NoSetting"));
  FnAppendSummary(titles, values, title, value);
  return 0;
}

Boolean Chapter1MDlgIsSaved(void *data) {
  Chapter1MDlgData *d = D(data);
  // The answer comes from the do-not-show switch, not from the save switch, and from the record as
  // last loaded or read back.
  return d && d->dontShow.value == 1;
}

// The entries are matched by position, so their order must follow DialogCallbackTable. The two
// nullptr entries are callbacks that this dialog does not supply.
const DialogCallbackTable kChapter1MVTable = {
    Chapter1MDlgCreateDataArgument, Chapter1MDlgDeleteData, Chapter1MDlgOpen,     Chapter1MDlgClose,
    Chapter1MDlgUpdate,             Chapter1MDlgOnOK,       Chapter1MDlgReset,    nullptr,
    Chapter1MDlgSaveData,           Chapter1MDlgLoadData,   Chapter1MDlgGetTitle, Chapter1MDlgGetSummary,
    Chapter1MDlgIsSaved,            nullptr,
};

const DialogCallbackTable *Chapter1MDlgQueryInterface(void) { return &kChapter1MVTable; }

}  // extern "C"
