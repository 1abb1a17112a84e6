// The tray media records and their stored forms.
#include "tray_media.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/pde_core.h"
#include "preference_lists.h"
#include "ruleeval/rule_eval.h"
#include "store/model_dictionary.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Builds and maintains the per-session tray and custom media records from the "MIB" section and
// the PPD, and moves their choices to and from dictionaries. TrUtilSetupContext fills a
// TrayMediaContext that the other context functions then read or change, and TrUtilClearContext
// frees it. Attribute numbers index kAttrs, the context's specs and each record's slots alike, so
// the three must stay in the same order. Slot values are retained CF strings replaced through
// SetValue. Snapshots carry only those values, so edits can be undone without rebuilding records,
// while the convert dictionary functions publish custom media names to the session and the user
// preferences.
struct AttrNames {
  OSType selector;
  CFStringRef ppdKey;   // PPD option, ticket and "TrayListSetting" key
  CFStringRef mibKey;   // key in the "MIB" dictionaries
};

// Row order is the attribute index: loops and kTrayAttr constants address this table directly, so
// a row can't be moved on its own. The last row has no selector and no PPD key; it serves only
// custom records, whose extra slot takes its OID from "MediaTypeName".
const AttrNames kAttrs[kTraySlotCount] = {
    {TESSARO_FOURCC('n', 'a', 'm', 'e'), CFSTR("TSInputSlot"), CFSTR("InputSlot")},
    {TESSARO_FOURCC('t', 'y', 'p', 'e'), CFSTR("MediaType"), CFSTR("MediaType")},
    {TESSARO_FOURCC('c', 'o', 'l', 'r'), CFSTR("TSMediaColor"), CFSTR("MediaColor")},
    {TESSARO_FOURCC('p', 'n', 'c', 'h'), CFSTR("Prepunched"), CFSTR("MediaHole")},
    {TESSARO_FOURCC('w', 'g', 'h', 't'), CFSTR("TSMediaWeight"), CFSTR("MediaWeight")},
    {TESSARO_FOURCC('s', 'c', 'n', 'd'), CFSTR("MediaPreprinted"), CFSTR("SecondSide")},
    {0, nullptr, CFSTR("MediaTypeName")},
};

// The five device-value columns of a "KeyTable" row and of "DEBUG"/"Values".
const CFStringRef kValueKeys[kTrayDeviceValueCount] = {CFSTR("MediaType"), CFSTR("MediaColor"),
                                                       CFSTR("MediaHole"), CFSTR("MediaWeight"),
                                                       CFSTR("SecondSide")};

CFDictionaryRef Dict(CFDictionaryRef d, CFStringRef key) {
  return static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(d, key, kMyTypeCodeDictionary));
}

// A NULL value leaves the slot as it was, so callers can pass the result of a failed lookup. The
// new string is retained before the old one is released, because both may be the same object.
void SetValue(TrayAttrSlot *slot, CFStringRef value) {
  if (!value) return;
  CFRetain(value);
  if (slot->value) CFRelease(slot->value);
  slot->value = value;
}

// The two members have different owners: oid comes from strdup and goes back with free, value is a
// CF reference and is released. Both end as NULL, so the slot can be filled again.
void ClearSlot(TrayAttrSlot *slot) {
  free(slot->oid);
  slot->oid = nullptr;
  if (slot->value) CFRelease(slot->value);
  slot->value = nullptr;
}

// The count must be the one the array was allocated with. Records come from calloc, so slots and
// keys that were never set are NULL and are passed over.
void ClearRecords(TrayRecord *records, SInt32 count) {
  if (!records) return;
  for (SInt32 i = 0; i < count; ++i) {
    for (TrayAttrSlot &slot : records[i].slots) ClearSlot(&slot);
    if (records[i].slotKey) CFRelease(records[i].slotKey);
  }
  free(records);
}

// Yields an empty string for NULL, for text that isn't ASCII and for text that doesn't fit 512
// bytes with its terminator. MakeOid relies on empty meaning failure.
std::string Ascii(CFStringRef s) {
  char buffer[512];
  if (!s || !CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingASCII)) return {};
  return buffer;
}

// "<base>.<index>"; NULL when the text is no ASCII or memory runs out.
char *MakeOid(CFStringRef base, SInt32 index) {
  // A base of "1.2" and an index of 3 give "1.2.3". The result is malloc memory, which ClearSlot
  // later frees.
  std::string text = Ascii(base);
  if (text.empty()) return nullptr;
  text += "." + std::to_string(index);
  return strdup(text.c_str());
}

// A number, a string's integer value, else -1.
SInt32 DeviceValue(CFTypeRef value) {
  if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
    SInt32 n = -1;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &n);
    return n;
  }
  if (value && CFGetTypeID(value) == CFStringGetTypeID()) return str2num(Ascii(static_cast<CFStringRef>(value)).c_str());
  return -1;
}

// The MIB index of one choice from "TrayIndex" or "CMIndex".
SInt32 MibIndex(CFDictionaryRef indexes, CFStringRef choice, PMPrintSession session) {
  // Without an index table the result is 0, and for a choice the table doesn't list it is -1.
  // SetupRecord treats both as "no device index", since it continues only for values above 0.
  if (!indexes) return 0;
  CFTypeRef entry = CFDictionaryGetValue(indexes, choice);
  if (!entry) return -1;
  if (CFGetTypeID(entry) == CFNumberGetTypeID()) {
    SInt32 n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(entry), kCFNumberSInt32Type, &n);
    return n;
  }
  if (CFGetTypeID(entry) == CFArrayGetTypeID()) {
    SInt32 value = 0;
    // An array entry is evaluated against the session's current settings, so the index can depend
    // on them. Anything not above 0 becomes -1.
    MyCSTItemConditionsArrayGetTrayIndex(static_cast<CFArrayRef>(entry), session, nullptr, &value);
    return value > 0 ? value : -1;
  }
  // A numeric string is not taken.
  return 0;
}

// Sets up one record; slots is the number of attribute slots it uses.
void SetupRecord(TrayRecord *record, CFStringRef choice, CFDictionaryRef indexes, CFDictionaryRef baseOids,
                 SInt32 slots, PMPrintSession session) {
  // The record holds its own reference to the choice, so it outlives the PPD option the string
  // came from; TrUtilSetupContext deletes the tray option right after this.
  record->slotKey = static_cast<CFStringRef>(CFRetain(choice));
  record->enabled = true;
  record->mibIndex = MibIndex(indexes, choice, session);
  // A record without a device index or base OIDs stays in the list with its slotKey, but gets no
  // OIDs, and a tray's name slot stays NULL too.
  if (record->mibIndex <= 0 || !baseOids) return;
  for (SInt32 a = 0; a < slots; ++a) {
    ClearSlot(&record->slots[a]);
    CFStringRef base = static_cast<CFStringRef>(CFDictionaryGetValueWithType(baseOids, kAttrs[a].mibKey,
                                                                               kMyTypeCodeString));
    // The first missing base OID ends the loop, so later attributes get no OID even if their bases
    // exist. The tray name below is still set.
    if (!base) break;
    record->slots[a].oid = MakeOid(base, record->mibIndex);
    if (!record->slots[a].oid) break;
  }
  // Trays know their own slot; custom media learn their name from the device.
  if (slots == kTrayAttrCount) SetValue(&record->slots[kTrayAttrName], choice);
}

// Collects what one attribute needs: its PPD option, whether the printer offers choices for it,
// whether the device has an OID for it, and the rows that map device values to choices. It adds to
// rowCount, so the spec must be zeroed beforehand, as TrUtilSetupContext does with memset.
void SetupSpec(TrayAttrSpec *desc, SInt32 attr, ppd_file_t *ppd, CFDictionaryRef mib, PMPrintSession session) {
  desc->option = ppd ? CreatePPDUIOptionWithCFKey(ppd, kAttrs[attr].ppdKey, session) : nullptr;
  desc->present = desc->option && PPDUIOptionGetItemCount(desc->option) > 0;
  CFDictionaryRef baseOids = Dict(mib, CFSTR("BaseOid"));
  desc->hasOid = baseOids && CFDictionaryGetValueWithType(baseOids, kAttrs[attr].mibKey, kMyTypeCodeString);
  CFDictionaryRef table = Dict(Dict(mib, CFSTR("KeyTable")), kAttrs[attr].mibKey);
  if (!table) return;
  CFIndex n = CFDictionaryGetCount(table);
  if (n <= 0) return;
  std::vector<const void *> keys(n), values(n);
  CFDictionaryGetKeysAndValues(table, keys.data(), values.data());
  // Room is made for every table entry, but rowCount counts just the accepted ones. Entries of the
  // wrong type are skipped before the count moves, so the used rows have no gaps between them.
  desc->rows = static_cast<TrayKeyRow *>(calloc(n, sizeof(TrayKeyRow)));
  if (!desc->rows) return;
  for (CFIndex i = 0; i < n; ++i) {
    CFStringRef key = static_cast<CFStringRef>(keys[i]);
    CFDictionaryRef row = static_cast<CFDictionaryRef>(values[i]);
    if (CFGetTypeID(key) != CFStringGetTypeID() || CFGetTypeID(row) != CFDictionaryGetTypeID()) continue;
    TrayKeyRow &out = desc->rows[desc->rowCount++];
    // Only the part before the first blank is the choice, so several rows can lead to one choice:
    // "Plain" and "Plain 2" both give "Plain". Dictionary keys are unique, and the suffix lets
    // such rows coexist.
    CFRange blank = CFStringFind(key, CFSTR(" "), 0);
    out.choice = blank.location == kCFNotFound
                     ? CFStringCreateCopy(nullptr, key)
                     : CFStringCreateWithSubstring(nullptr, key, CFRangeMake(0, blank.location));
    // A column missing from the row is stored as -1, the result of DeviceValue for NULL.
    for (SInt32 v = 0; v < kTrayDeviceValueCount; ++v) out.values[v] = DeviceValue(CFDictionaryGetValue(row, kValueKeys[v]));
  }
}

// Accepts a CF boolean or a number, where any number but 0 is true. An absent value or another
// type gives the fallback.
Boolean BoolOrNumber(CFTypeRef value, Boolean fallback) {
  if (!value) return fallback;
  if (CFGetTypeID(value) == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    SInt32 n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &n);
    return n != 0;
  }
  return fallback;
}

// Guards the accessors that take a tray number; it also rejects a NULL context and one whose tray
// array was never allocated.
bool ValidTray(const TrayMediaContext *c, SInt32 tray) { return c && c->trays && tray >= 0 && tray < c->trayCount; }

// The choice keyword of the option item matching text (case ignored), else
// the option's default.
CFStringRef NormalisedChoice(const PPDUIOption *option, CFStringRef text) {
  SInt32 index = PPDUIOptionKeyToIndex(option, text);
  return index >= 0 ? PPDUIOptionIndexToKey(option, index) : PPDUIOptionGetDefaultKey(option);
}

}  // namespace

extern "C" {

// Tests just the presence of "CMIndex". The type of the dictionary is checked first because
// CFDictionaryContainsKey needs a real dictionary.
Boolean TrUtilIsSupportCMListItem(CFDictionaryRef mib) {
  return mib && CFGetTypeID(mib) == CFDictionaryGetTypeID() && CFDictionaryContainsKey(mib, CFSTR("CMIndex"));
}

// Overwrites the context without freeing anything, so one that is already filled must go through
// TrUtilClearContext first. A section without "MIB" is a success that leaves an all-zero context
// with no trays. Without a PPD the result is false, though the tray list default is still read.
Boolean TrUtilSetupContext(TrayMediaContext *c, PMPrintSession session, CFDictionaryRef section) {
  if (!c) return false;
  memset(c, 0, sizeof *c);
  CFDictionaryRef mib = Dict(section, CFSTR("MIB"));
  if (!mib) return true;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  Boolean result = false;
  if (ppd) {
    CFDictionaryRef trayIndex = Dict(mib, CFSTR("TrayIndex"));
    CFDictionaryRef baseOids = Dict(mib, CFSTR("BaseOid"));
    PPDUIOption *slots = CreatePPDUIOptionWithCFKey(ppd, CFSTR("TSInputSlot"), session);
    SInt32 count = PPDUIOptionGetItemCount(slots);
    // trayCount is set only once the array exists, so a failed allocation leaves a context with
    // zero trays rather than a count without records.
    if (count > 0) c->trays = static_cast<TrayRecord *>(calloc(count, sizeof(TrayRecord)));
    if (c->trays) {
      c->trayCount = count;
      for (SInt32 i = 0; i < count; ++i)
        SetupRecord(&c->trays[i], PPDUIOptionIndexToKey(slots, i), trayIndex, baseOids, kTrayAttrCount, session);
    }
    DeletePPDUIOption(slots);
    for (SInt32 a = 0; a < kTrayAttrCount; ++a) SetupSpec(&c->specs[a], a, ppd, mib, session);
    c->customSupported = TrUtilIsSupportCMListItem(mib);
    // A custom record is made for each media type choice. This has to follow the specs loop, which
    // creates the type option; present also guarantees that its item count is above 0.
    if (c->customSupported && c->specs[kTrayAttrType].present) {
      const PPDUIOption *types = c->specs[kTrayAttrType].option;
      SInt32 n = PPDUIOptionGetItemCount(types);
      c->customs = static_cast<TrayRecord *>(calloc(n, sizeof(TrayRecord)));
      if (c->customs) {
        c->customCount = n;
        CFDictionaryRef cmIndex = Dict(mib, CFSTR("CMIndex"));
        CFDictionaryRef cmBase = Dict(mib, CFSTR("CMBaseOid"));
        for (SInt32 i = 0; i < n; ++i)
          SetupRecord(&c->customs[i], PPDUIOptionIndexToKey(types, i), cmIndex, cmBase, kTraySlotCount, session);
      }
    }
    // The debug settings are optional. Without "DEBUG" both flags are false, and without "Values"
    // the loop-back values are 0; if "Values" exists but lacks a column, that column becomes -1.
    CFDictionaryRef debug = Dict(mib, CFSTR("DEBUG"));
    c->debugDisplay = BoolOrNumber(debug ? CFDictionaryGetValue(debug, CFSTR("DispEnable")) : nullptr, false);
    c->loopBack = BoolOrNumber(debug ? CFDictionaryGetValue(debug, CFSTR("LoopBackEnable")) : nullptr, false);
    CFDictionaryRef values = Dict(debug, CFSTR("Values"));
    for (SInt32 v = 0; v < kTrayDeviceValueCount; ++v)
      c->loopBackValues[v] = values ? DeviceValue(CFDictionaryGetValue(values, kValueKeys[v])) : 0;
    result = true;
  }
  CFDictionaryRef saveConfig = Dict(Dict(section, CFSTR("TrayList")), CFSTR("TrayListSaveConfig"));
  c->keepTrayListDefault = BoolOrNumber(saveConfig ? CFDictionaryGetValue(saveConfig, CFSTR("Default")) : nullptr, false);
  // Runs last because it needs the specs' present flags and options for the default choices, and
  // keepTrayListDefault for the switch.
  TrUtilResetContext(c, false, true);
  return result;
}

// Record values hold their own references, so the order of freeing records and options doesn't
// matter. The final memset turns counts to 0 and pointers to NULL, which leaves the context ready
// for another TrUtilSetupContext.
void TrUtilClearContext(TrayMediaContext *c) {
  if (!c) return;
  ClearRecords(c->trays, c->trayCount);
  ClearRecords(c->customs, c->customCount);
  for (TrayAttrSpec &desc : c->specs) {
    DeletePPDUIOption(desc.option);
    for (SInt32 r = 0; r < desc.rowCount; ++r)
      if (desc.rows[r].choice) CFRelease(desc.rows[r].choice);
    free(desc.rows);
  }
  memset(c, 0, sizeof *c);
}

// Puts the PPD default choice into each present attribute of the trays; the name slot and the
// custom records are left alone. With spareFirst, tray 0 keeps its values, matching the tray list
// of kind 2, which also starts at tray 1.
void TrUtilResetContext(TrayMediaContext *c, Boolean spareFirst, Boolean resetSwitch) {
  if (!c) return;
  for (SInt32 t = spareFirst ? 1 : 0; t < c->trayCount; ++t)
    for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a)
      if (c->specs[a].present) SetValue(&c->trays[t].slots[a], PPDUIOptionGetDefaultKey(c->specs[a].option));
  if (resetSwitch) c->keepTrayList = c->keepTrayListDefault;
}

SInt32 TrUtilGetCurrentIndex(const TrayMediaContext *c) { return c ? c->currentIndex : 0; }
void TrUtilSetCurrentIndex(TrayMediaContext *c, SInt32 index) {
  if (c) c->currentIndex = index;
}

// Translates a selector to its attribute index, or -1 if unknown. The custom-only slot is outside
// the searched range, so its selector of 0 can't match.
SInt32 TrUtilSelectorToIndex(OSType selector) {
  for (SInt32 a = 0; a < kTrayAttrCount; ++a)
    if (kAttrs[a].selector == selector) return a;
  return -1;
}

// The returned string still belongs to the slot. A caller that keeps it beyond the next change to
// that slot must retain it.
CFStringRef TrUtilGetTrayOption(const TrayMediaContext *c, SInt32 tray, OSType selector) {
  SInt32 a = TrUtilSelectorToIndex(selector);
  if (!ValidTray(c, tray) || a < 0) return nullptr;
  return c->trays[tray].slots[a].value;
}

// Stores the keyword as given, without checking it against the PPD option. A bad tray number, an
// unknown selector or NULL leaves the record unchanged.
void TrUtilSetTrayOption(TrayMediaContext *c, SInt32 tray, OSType selector, CFStringRef value) {
  SInt32 a = TrUtilSelectorToIndex(selector);
  if (!ValidTray(c, tray) || a < 0 || !value) return;
  SetValue(&c->trays[tray].slots[a], value);
}

// Returns the display text for the tray's current choice with a reference the caller must release,
// unlike TrUtilGetTrayOption. Attributes from colour onwards give NULL if the printer has no such
// option.
CFStringRef TrUtilCopyOptionAlias(const TrayMediaContext *c, SInt32 tray, OSType selector) {
  SInt32 a = TrUtilSelectorToIndex(selector);
  if (!ValidTray(c, tray) || a < 0) return nullptr;
  if (a >= kTrayAttrColor && !c->specs[a].present) return nullptr;
  CFStringRef alias = PPDUIOptionKeyToAlias(c->specs[a].option, c->trays[tray].slots[a].value);
  return alias ? static_cast<CFStringRef>(CFRetain(alias)) : nullptr;
}

// Copies slot values only; slotKey, OIDs, index and enabled flag stay as they are in the
// destination. A NULL source value is skipped and doesn't erase the destination's. Both arrays
// must hold at least count records.
SInt32 TrUtilCopyTrayOptionKeyword(const TrayMediaContext *c, SInt16 count, const TrayRecord *source,
                                   TrayRecord *destination) {
  if (!c || !source || !destination) return 0;
  for (SInt16 r = 0; r < count; ++r)
    for (SInt32 a = 0; a < kTraySlotCount; ++a) {
      // The two name slots are copied without asking for a PPD option. The test for the custom
      // name must come before the specs lookup, because that slot has no spec of its own.
      bool present = a == kTrayAttrName || a == kTrayAttrMediaName || c->specs[a].present;
      if (present && source[r].slots[a].value) SetValue(&destination[r].slots[a], source[r].slots[a].value);
    }
  return count;
}

// Undoes TrUtilCopyTrayOptionKeyword: it drops the values but frees neither the array nor OIDs or
// slot keys. That suits snapshot records, which hold nothing but values.
void TrUtilReleaseTrayOptionKeyword(const TrayMediaContext *c, SInt16 count, TrayRecord *records) {
  if (!c || !records) return;
  for (SInt16 r = 0; r < count; ++r)
    for (TrayAttrSlot &slot : records[r].slots)
      if (slot.value) {
        CFRelease(slot.value);
        slot.value = nullptr;
      }
}

// Both outputs are overwritten without being released, so they must not hold an earlier snapshot.
// Either both snapshots are taken or neither: if one allocation fails, both are emptied and the
// result is false. An empty record list is no failure and gives NULL records with a count of 0.
Boolean TrUtilTakeSnapshot(const TrayMediaContext *c, TraySnapshot *trays, TraySnapshot *customs) {
  if (!c || !trays || !customs) return false;
  *trays = {};
  *customs = {};
  if (c->trayCount > 0) trays->records = static_cast<TrayRecord *>(calloc(c->trayCount, sizeof(TrayRecord)));
  if (c->customCount > 0) customs->records = static_cast<TrayRecord *>(calloc(c->customCount, sizeof(TrayRecord)));
  if ((c->trayCount > 0 && !trays->records) || (c->customCount > 0 && !customs->records)) {
    free(trays->records);
    free(customs->records);
    *trays = {};
    *customs = {};
    return false;
  }
  trays->count = TrUtilCopyTrayOptionKeyword(c, static_cast<SInt16>(c->trayCount), c->trays, trays->records);
  customs->count = TrUtilCopyTrayOptionKeyword(c, static_cast<SInt16>(c->customCount), c->customs, customs->records);
  return true;
}

// The context must still have the records it had at the time of the snapshot, since the copy runs
// over the snapshot's counts. The snapshots keep their contents and still need
// TrUtilReleaseSnapshot.
void TrUtilRestoreSnapshot(TrayMediaContext *c, const TraySnapshot *trays, const TraySnapshot *customs) {
  if (!c) return;
  if (trays && trays->records)
    TrUtilCopyTrayOptionKeyword(c, static_cast<SInt16>(trays->count), trays->records, c->trays);
  // The copy below skips NULL values, so a name that was absent at snapshot time has to be removed
  // here first; otherwise the newer name would survive the restore.
  if (customs && customs->records) {
    // A custom name the device gave after the snapshot goes again.
    for (SInt32 r = 0; r < customs->count; ++r)
      if (!customs->records[r].slots[kTrayAttrMediaName].value && c->customs[r].slots[kTrayAttrMediaName].value) {
        CFRelease(c->customs[r].slots[kTrayAttrMediaName].value);
        c->customs[r].slots[kTrayAttrMediaName].value = nullptr;
      }
    TrUtilCopyTrayOptionKeyword(c, static_cast<SInt16>(customs->count), customs->records, c->customs);
  }
}

// The values must go before the array that holds them. Each snapshot is then emptied, so it can be
// passed to TrUtilTakeSnapshot again; either pointer may be NULL.
void TrUtilReleaseSnapshot(const TrayMediaContext *c, TraySnapshot *trays, TraySnapshot *customs) {
  for (TraySnapshot *s : {trays, customs}) {
    if (!s) continue;
    TrUtilReleaseTrayOptionKeyword(c, static_cast<SInt16>(s->count), s->records);
    free(s->records);
    *s = {};
  }
}

// Builds the path of an icon file in the icon folder and registers it. NULL is returned for a
// missing name, an icon type other than the one tested, or a failure on the way.
IconRef GetTrIconRefArgument(CFStringRef iconFile, OSType iconType, PMPrintSession session) {
  (void)session;
  if (!iconFile || iconType != 0x49434E96) return nullptr;
  CFStringRef folder = PDECoreCopyIconDirectoryPathString();
  if (!folder) return nullptr;
  CFStringRef path = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@/%@"), folder, iconFile);
  CFRelease(folder);
  // The path must fit in 128 bytes including the terminator, counted as UTF-8; a longer one yields
  // no icon.
  char buffer[128];
  Boolean ok = path && CFStringGetCString(path, buffer, sizeof buffer, kCFStringEncodingUTF8);
  if (path) CFRelease(path);
  if (!ok) return nullptr;
  IconRef icon = nullptr;
  if (TessaroRegisterIconRefFromPath(TESSARO_FOURCC('T', 'S', 'T', 'r'), iconType, buffer, &icon) != 0) return nullptr;
  return icon;
}

// Kind 1 writes the current tray's choices into dict and the whole tray list into the model
// dictionary. Kind 2 writes the list without tray 0 into dict, but only while keepTrayList is on:
// with three trays, entries are written for trays 1 and 2. In other cases a list left in dict is
// removed, so that it isn't loaded again later.
Boolean TrUtilSaveContext(TrayMediaContext *c, CFMutableDictionaryRef dict, SInt32 kind, PMPrintSession session) {
  if (!c || !dict) return false;
  // This also rejects a context without trays, as index 0 is then already out of range, and it
  // protects the access to the current record below.
  if (c->currentIndex < 0 || c->currentIndex >= c->trayCount) return false;
  CFMutableDictionaryRef target = nullptr;
  SInt32 first = 0;
  if (kind == 1) {
    const TrayRecord &current = c->trays[c->currentIndex];
    CFDictionarySetValue(dict, CFSTR("TSInputSlot"), current.slotKey);
    for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a)
      if (c->specs[a].present && current.slots[a].value)
        CFDictionarySetValue(dict, kAttrs[a].ppdKey, current.slots[a].value);
    target = PDECoreGetModelDictionary(session);
    // The current tray's choices are already in dict at this point, so a missing model dictionary
    // only means that no list is kept.
    if (!target) return true;
  } else if (kind == 2 && c->keepTrayList) {
    target = dict;
    first = 1;
  } else {
    CFDictionaryRemoveValue(dict, kPDETrayListSettingKey);
    return true;
  }
  // Lists and entries are copied before they are changed, so the stored dictionaries aren't
  // modified in place. Entries of trays this context doesn't know, and keys of options that aren't
  // present, are carried over.
  CFDictionaryRef existing = static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(target, kPDETrayListSettingKey, kMyTypeCodeDictionary));
  CFMutableDictionaryRef list = existing ? CFDictionaryCreateMutableCopy(nullptr, 0, existing)
                                         : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                     &kCFTypeDictionaryValueCallBacks);
  if (!list) return false;
  for (SInt32 t = first; t < c->trayCount; ++t) {
    const TrayRecord &tray = c->trays[t];
    if (!tray.slotKey) continue;
    CFDictionaryRef old = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(list, tray.slotKey, kMyTypeCodeDictionary));
    CFMutableDictionaryRef entry = old ? CFDictionaryCreateMutableCopy(nullptr, 0, old)
                                       : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks);
    if (!entry) continue;
    for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a)
      if (c->specs[a].present && tray.slots[a].value) CFDictionarySetValue(entry, kAttrs[a].ppdKey, tray.slots[a].value);
    CFDictionarySetValue(list, tray.slotKey, entry);
    CFRelease(entry);
  }
  CFDictionarySetValue(target, kPDETrayListSettingKey, list);
  CFRelease(list);
  return true;
}

// Counterpart of TrUtilSaveContext, using the same kinds and the same first tray. Whatever is
// missing from the stored data leaves the context's present value standing, so defaults set
// earlier remain; the result is true in all cases.
Boolean TrUtilLoadContext(TrayMediaContext *c, CFDictionaryRef dict, SInt32 kind, Boolean loadTrayList,
                          PMPrintSession session) {
  if (!c) return true;
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  // The user's own switch overrides the default from the printer data. It must be read before the
  // kind 2 branch, which tests it.
  if (user) {
    CFTypeRef keep = CFDictionaryGetValueWithType(user, CFSTR("TrayListSaveConfig"), kMyTypeCodeBoolean);
    if (keep) c->keepTrayList = CFBooleanGetValue(static_cast<CFBooleanRef>(keep));
    CFRelease(user);
  }
  CFDictionaryRef source = nullptr;
  SInt32 first = 0;
  if (kind == 1) {
    const PPDUIOption *slots = c->specs[kTrayAttrName].option;
    CFStringRef slot = dict ? static_cast<CFStringRef>(
                                  CFDictionaryGetValueWithType(dict, CFSTR("TSInputSlot"), kMyTypeCodeString))
                            : nullptr;
    SInt32 index = slot ? PPDUIOptionKeyToIndex(slots, slot) : -1;
    // An absent or unknown stored tray falls back to the PPD default, and to index 0 if there is
    // none.
    if (index < 0) index = PPDUIOptionGetDefaultIndex(slots);
    c->currentIndex = index < 0 ? 0 : index;
    // At this point only the current tray has been selected; the attribute choices stored directly
    // in dict aren't read here.
    if (!loadTrayList) return true;
    source = PDECoreGetModelDictionary(session);
  } else if (kind == 2) {
    if (!c->keepTrayList) return true;
    source = dict;
    first = 1;
  } else {
    return true;
  }
  CFDictionaryRef list = static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(source, kPDETrayListSettingKey, kMyTypeCodeDictionary));
  if (!list) return true;
  for (SInt32 t = first; t < c->trayCount; ++t) {
    TrayRecord &tray = c->trays[t];
    CFDictionaryRef entry = tray.slotKey ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
                                               list, tray.slotKey, kMyTypeCodeDictionary))
                                         : nullptr;
    if (!entry) continue;
    for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a) {
      if (!c->specs[a].present) continue;
      CFStringRef text = static_cast<CFStringRef>(CFDictionaryGetValueWithType(entry, kAttrs[a].ppdKey,
                                                                                 kMyTypeCodeString));
      if (!text) continue;
      // Stored text is mapped to the option's own keyword, so "plain" becomes "Plain" if that is
      // the choice, and a choice the PPD no longer offers becomes the default.
      SetValue(&tray.slots[a], NormalisedChoice(c->specs[a].option, text));
    }
  }
  return true;
}

// Turns the custom records into a convert dictionary that gives, for each media type, its value
// and the replacement name. It replaces the session's dictionary and, if the user preferences can
// be opened, the saved one as well. The result is always 0.
SInt32 TrUtilSavePrtCustom(TrayMediaContext *c, PMPrintSession session) {
  if (!c) return 0;
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  CFMutableDictionaryRef media =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (SInt32 r = 0; r < c->customCount; ++r) {
    const TrayRecord &custom = c->customs[r];
    CFStringRef value = custom.slots[kTrayAttrType].value, name = custom.slots[kTrayAttrMediaName].value;
    if (CFStringIsEmpty(value) || CFStringIsEmpty(name) || !custom.slotKey) continue;
    const void *keys[] = {kPDEConvertedValueKey, kPDEConvertedReplaceNameKey};
    const void *values[] = {value, name};
    CFDictionaryRef entry =
        CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(media, custom.slotKey, entry);
    CFRelease(entry);
  }
  CFMutableDictionaryRef all =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // The same media table is stored under "MediaType" and again for each tray choice, so a tray
  // choice "Tray1" adds the key "MediaType-Tray1". The dictionary retains the table for every key,
  // so the local reference can be released after the loop.
  CFDictionarySetValue(all, CFSTR("MediaType"), media);
  const PPDUIOption *slots = c->specs[kTrayAttrName].option;
  for (SInt32 i = 0; i < PPDUIOptionGetItemCount(slots); ++i) {
    CFStringRef key = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@%@"), CFSTR("MediaType-"),
                                               PPDUIOptionIndexToKey(slots, i));
    CFDictionarySetValue(all, key, media);
    CFRelease(key);
  }
  CFRelease(media);
  PDECoreSetConvertDictionary(PDECoreGetContextArgument(session), all);
  if (user) {
    CFDictionarySetValue(user, kPDEConvertDictionaryKey, all);
    WriteUserPlistDictionaryArgument(session, user);
    CFRelease(user);
  }
  CFRelease(all);
  return 0;
}

// Installs a ready-made convert dictionary, where TrUtilSavePrtCustom builds one from the records.
// The session gets it even if the preferences can't be opened; a NULL dict changes nothing.
SInt32 TrUtilUpdatePrtCustom(PMPrintSession session, CFDictionaryRef dict) {
  if (!dict) return 0;
  PDECoreSetConvertDictionary(PDECoreGetContextArgument(session), dict);
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return 0;
  CFDictionarySetValue(user, kPDEConvertDictionaryKey, dict);
  WriteUserPlistDictionaryArgument(session, user);
  CFRelease(user);
  return 0;
}

// Takes the convert dictionary out of both the session and the preferences. The preferences are
// written only if they held the key, which avoids a needless write.
SInt32 TrUtilRemovePrtCustom(PMPrintSession session) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return 0;
  if (CFDictionaryContainsKey(user, kPDEConvertDictionaryKey)) {
    PDECoreSetConvertDictionary(PDECoreGetContextArgument(session), nullptr);
    CFDictionaryRemoveValue(user, kPDEConvertDictionaryKey);
    WriteUserPlistDictionaryArgument(session, user);
  }
  CFRelease(user);
  return 0;
}

}  // extern "C"
