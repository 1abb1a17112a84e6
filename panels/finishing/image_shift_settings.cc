/*
 * Builds the image-shift dialog's records from control tables and moves their values between the
 * dialog, a PPD dictionary and the user preference list. A table row ties a control id to a record
 * slot and a storage key, and one set of functions serves the three variants by walking the table
 * that the data points to. CreateData must run first, because it stores that variant pointer and
 * the session which later calls read. A distance changes form on the way: text in the user's unit
 * in a record, encoded whole tenths of a millimetre in a dictionary.
 */
#include "image_shift_settings.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coreservices.h"
#include "core/pde_core.h"
#include "dialog_kit.h"
#include "store/cipher.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

// A row holds its record as a byte offset into ImageShiftDlgData, not as a pointer, so one
// constant table serves all dialogs of a variant. Slot 2 gives the offset of records plus two
// PDEControlData sizes.
#define REC(id, slot, kind, key) \
  {(id), (SInt32)offsetof(ImageShiftDlgData, records) + (SInt32)((slot) * sizeof(PDEControlData)), (kind), (key), -1, nullptr}
// A control without a record: offset -1 and no key. Loops over a table therefore test record and
// key before using them.
#define BARE(id, kind) {(id), -1, (kind), nullptr, -1, nullptr}
// clang-format off
// The three variants lay out the same groups, their ids 10000 apart. A side's
// records stand kImageShiftBackOffset apart (side is 0 or that offset), its
// keys begin with its name.
#define SHIFT_ROWS(id, side, name)                                                      \
  BARE((id) + 1, kFnKindGrpb),                                                          \
  REC((id) + 2, (side) + kImageShiftFrontUDShift, kFnKindRgrp, CFSTR(name "UDShift")),  \
  REC((id) + 3, (side) + kImageShiftFrontUDValue, kFnKindEutx, CFSTR(name "UDValue")),  \
  REC((id) + 4, (side) + kImageShiftFrontUDArrows, kFnKindLarr, nullptr),               \
  REC((id) + 5, (side) + kImageShiftFrontUDUnit, kFnKindStxt, nullptr),                 \
  REC((id) + 6, (side) + kImageShiftFrontUDRange, kFnKindStxt, nullptr),                \
  REC((id) + 7, (side) + kImageShiftFrontLRShift, kFnKindRgrp, CFSTR(name "LRShift")),  \
  REC((id) + 8, (side) + kImageShiftFrontLRValue, kFnKindEutx, CFSTR(name "LRValue")),  \
  REC((id) + 9, (side) + kImageShiftFrontLRArrows, kFnKindLarr, nullptr),               \
  REC((id) + 10, (side) + kImageShiftFrontLRUnit, kFnKindStxt, nullptr),                \
  REC((id) + 11, (side) + kImageShiftFrontLRRange, kFnKindStxt, nullptr)
// The page and creep fields of a side (1M only).
#define PAGE_ROWS(id, side, name)                                                       \
  REC((id) + 12, (side) + kImageShiftFrontPageTitle, kFnKindStxt, nullptr),             \
  REC((id) + 13, (side) + kImageShiftFrontPage, kFnKindEutx, CFSTR(name "Page")),       \
  REC((id) + 14, (side) + kImageShiftFrontPageArrows, kFnKindLarr, nullptr),            \
  REC((id) + 15, (side) + kImageShiftFrontPageUnit, kFnKindStxt, nullptr),              \
  REC((id) + 16, (side) + kImageShiftFrontPageRange, kFnKindStxt, nullptr),             \
  REC((id) + 17, (side) + kImageShiftFrontCreepTitle, kFnKindStxt, nullptr),            \
  REC((id) + 18, (side) + kImageShiftFrontCreep, kFnKindEutx, CFSTR(name "Creap")),     \
  REC((id) + 19, (side) + kImageShiftFrontCreepArrows, kFnKindLarr, nullptr),           \
  REC((id) + 20, (side) + kImageShiftFrontCreepUnit, kFnKindStxt, nullptr),             \
  REC((id) + 21, (side) + kImageShiftFrontCreepRange, kFnKindStxt, nullptr)
#define SETTINGS_ROWS(id) \
  BARE((id) + 1, kFnKindGrpb), REC((id) + 2, kImageShiftShiftSettings, kFnKindRgrp, CFSTR("ShiftSettings"))
// One checkbox serves both sides, so its id counts from the variant's base, 5010 for 1M, and not
// from a side's 5100 or 5150.
#define BACK_AUTO_ROW(id) REC((id) + 10, kImageShiftBackAutoSetup, kFnKindCbox, CFSTR("BackAutoSetup"))
// The buttons and the save group.
#define CLOSING_ROWS(id)                                                                                      \
  BARE((id) + 201, kFnKindPush), BARE((id) + 202, kFnKindPush), BARE((id) + 203, kFnKindRndb),                \
  BARE((id) + 204, kFnKindPush), BARE((id) + 301, kFnKindGrpb),                                               \
  REC((id) + 302, kImageShiftSaveSettings, kFnKindCbox, nullptr),                                             \
  REC((id) + 303, kImageShiftSaveSettingsDontShow, kFnKindCbox, nullptr), BARE((id) + 304, kFnKindIcon)

// Rows: 2 + 11 + 10 + 11 + 10 + 1 + 8 = 53, which must equal kImageShift1MRowCount, since the
// loops run to that count. The back up/down field has id 5153 and slot 22, against 5103 and slot 2
// in front.
const ControlTableRow kImageShift1MControlTable[] = {
    SETTINGS_ROWS(5000),
    SHIFT_ROWS(5100, 0, "Front"),
    PAGE_ROWS(5100, 0, "Front"),
    SHIFT_ROWS(5150, kImageShiftBackOffset, "Back"),
    PAGE_ROWS(5150, kImageShiftBackOffset, "Back"),
    BACK_AUTO_ROW(5000),
    CLOSING_ROWS(5000),
};

// Rows: 2 + 11 + 11 + 1 + 8 = 33. The page and creep slots have no row here, so the table loops do
// not reach their records.
const ControlTableRow kImageShift2MControlTable[] = {
    SETTINGS_ROWS(15000),
    SHIFT_ROWS(15100, 0, "Front"),
    SHIFT_ROWS(15150, kImageShiftBackOffset, "Back"),
    BACK_AUTO_ROW(15000),
    CLOSING_ROWS(15000),
};

// Rows: 11 + 11 + 1 + 2 + 8 = 33, the same count as 2M with other contents: two hint rows instead
// of the two settings rows.
const ControlTableRow kImageShift3MControlTable[] = {
    SHIFT_ROWS(25100, 0, "Front"),
    SHIFT_ROWS(25150, kImageShiftBackOffset, "Back"),
    BACK_AUTO_ROW(25000),
    REC(25402, kImageShiftHintIcon, kFnKindIcon, nullptr),
    REC(25403, kImageShiftHintText, kFnKindStxt, nullptr),
    CLOSING_ROWS(25000),
};

// clang-format on
#undef REC
#undef BARE
#undef SHIFT_ROWS
#undef PAGE_ROWS
#undef SETTINGS_ROWS
#undef BACK_AUTO_ROW
#undef CLOSING_ROWS

// Holds what sets one variant apart in the shared functions. It stays at global scope, outside the
// unnamed namespace, because the header forward-declares it and ImageShiftDlgData keeps a pointer
// to it.
struct ImageShiftVariant {
  const ControlTableRow *table;
  SInt32 rowCount;
  CFStringRef titleKey;
  // The fields whose TextInfo MaxLength drops by one in inch mode.
  SInt32 inchShortened[6];
};

namespace {

constexpr SInt32 kUtf8Limit = 256;  // 255 bytes and the terminator

// Up/down, left/right and page of both sides are shortened; the creep fields 5118 and 5168 are not
// listed and keep their length.
const ImageShiftVariant k1M = {kImageShift1MControlTable, kImageShift1MRowCount, CFSTR("ImageShift1M_Title"),
                               {5103, 5108, 5113, 5153, 5158, 5163}};
// Four fields only; the two zeros fill the array and InchShortened skips them.
const ImageShiftVariant k2M = {kImageShift2MControlTable, kImageShift2MRowCount, CFSTR("ImageShift2M_Title"),
                               {15103, 15108, 15153, 15158, 0, 0}};
const ImageShiftVariant k3M = {kImageShift3MControlTable, kImageShift3MRowCount, CFSTR("ImageShift3M_Title"),
                               {25103, 25108, 25153, 25158, 0, 0}};

const OSType kEditText = kFnKindEutx;

// Turns a row's byte offset into the record inside data. Callers test for NULL, because BARE rows
// name no record.
PDEControlData *RecordOf(ImageShiftDlgData *data, const ControlTableRow &row) { return FnRecordOf(data, &row); }

bool InchShortened(const ImageShiftVariant &variant, SInt32 id) {
  for (SInt32 shortened : variant.inchShortened)
    if (shortened != 0 && shortened == id) return true;
  return false;
}

// The text's UTF-8 form when it fits 255 bytes.
bool Utf8Of(CFStringRef text, char (&buffer)[kUtf8Limit]) {
  // CFStringGetCString fails when the text and its terminator exceed the buffer. The buffer's
  // content is then not usable, so callers look at the result first.
  return text != nullptr && CFStringGetCString(text, buffer, kUtf8Limit, kCFStringEncodingUTF8);
}

// The caller owns the result and must release it or hand it to SetOwned.
CFStringRef NewString(const char *utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// As FnCopyGroupSettings; a section that is no dictionary is dropped, so a
// non-NULL *section is always one.
CFDictionaryRef CopyGroupSettings(PMPrintSession session, CFTypeRef *section) {
  CFDictionaryRef group = FnCopyGroupSettings(session, kImageShiftGroupKey, section);
  if (*section != nullptr && CFGetTypeID(*section) != CFDictionaryGetTypeID()) {
    // Released here, because the NULL set next hides the reference from the caller's own release.
    CFRelease(*section);
    *section = nullptr;
  }
  return group;
}

// The user's saved settings, looked up by product name and print queue name. LoadSwitches releases
// the result and copes with NULL.
CFMutableDictionaryRef CopyUserList(PMPrintSession session) {
  return CreateUserPListDictionary(PDECoreGetPPDProductNameArgument(session),
                                   PDECoreGetPrintQueueNameArgument(session));
}

// Stored tenths of a millimetre ("%-.0f") of a typed distance.
CFStringRef NewStoredDistance(CFStringRef text) {
  char utf8[kUtf8Limit];
  if (!Utf8Of(text, utf8)) return nullptr;
  double v = std::strtod(utf8, nullptr);
  // There are 25.4 mm to the inch and ten tenths to the millimetre: "12.5" mm gives 125, and
  // "0.50" inch gives 12.7 and then 127.
  if (!IsMetric()) v *= 25.4;
  v *= 10;
  // Wide enough for the largest double, which prints 309 digits in this format.
  char out[400];
  // Rounds to the nearest tenth, where WritePdeValue truncates: "0.33" inch is 83.82, stored here
  // as 84 and in the signed companion as 83.
  std::snprintf(out, sizeof out, "%-.0f", v);
  return NewString(out);
}

// The field's text of a stored value (already decoded).
CFStringRef NewShownDistance(CFStringRef decoded) {
  // The inverse of NewStoredDistance. 84 tenths is 0.3307 inch and shows as "0.33" again: rounding
  // to a tenth moves a value by at most 0.05 mm, less than half a hundredth of an inch (0.127 mm),
  // so a text typed with two decimals survives the trip.
  char utf8[kUtf8Limit];
  if (!Utf8Of(decoded, utf8)) return nullptr;
  double s = std::strtod(utf8, nullptr);
  char out[400];
  if (IsMetric())
    std::snprintf(out, sizeof out, "%-.1f", s / 10);
  else
    std::snprintf(out, sizeof out, "%-.2f", s / 10 / 25.4);
  return NewString(out);
}

// Takes over the caller's reference to value, so callers must not release it again. With NULL the
// dictionary stays as it is.
void SetOwned(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef value) {
  if (value == nullptr) return;
  CFDictionarySetValue(dict, key, value);
  CFRelease(value);
}

// The comparison is case-sensitive. A NULL first string, such as an unset choice, equals nothing;
// the second must not be NULL.
bool Equals(CFStringRef a, CFStringRef b) { return a != nullptr && CFStringCompare(a, b, 0) == kCFCompareEqualTo; }

ImageShiftDlgData *DataOf(void *data) { return static_cast<ImageShiftDlgData *>(data); }

void LoadSwitches(ImageShiftDlgData *data, bool fromUserList) {
  CFTypeRef section = nullptr;
  CFDictionaryRef group = CopyGroupSettings(data->session, &section);
  // Left NULL when only the defaults are wanted, which makes the loop pass over the user's entry.
  CFMutableDictionaryRef user = fromUserList ? CopyUserList(data->session) : nullptr;
  const struct {
    SInt32 slot;
    CFStringRef key;
  } kSwitches[] = {{kImageShiftSaveSettings, kImageShiftSaveSettingsKey},
                   {kImageShiftSaveSettingsDontShow, kImageShiftSaveSettingsDontShowKey}};
  for (const auto &sw : kSwitches) {
    PDEControlData *record = &data->records[sw.slot];
    // Cleared first, so that off is the starting point whatever the two loads find.
    record->value = 0;
    // True means the user's entry was taken, and the default must not overwrite it.
    if (user != nullptr && PDEControlDataLoadUserBoolean(record, user, sw.key)) continue;
    PDEControlDataLoadDefaultBoolean(record, group, sw.key);
  }
  if (user) CFRelease(user);
  if (section) CFRelease(section);
}

// In inch mode the variant's distance fields take one character less.
void ShortenInchFields(void *owner, const ControlTableRow *row, PDEControlData *record, CFDictionaryRef) {
  // FnInitializeRecords calls this back with a row and its record. Records without text rules have
  // no length to change.
  if (record->textRules != nullptr && InchShortened(*DataOf(owner)->variant, row->controlID) && !IsMetric())
    record->textRules->MaxLength -= 1;
}

OSStatus CreateData(const ImageShiftVariant &variant, void **out, PMPrintSession session) {
  ImageShiftDlgData *data = nullptr;
  if (OSStatus status = FnNewDialogData(out, session, &data)) return status;
  // Set before FnInitializeRecords, whose callback ShortenInchFields looks up the variant through
  // the data.
  data->variant = &variant;

  CFTypeRef section = nullptr;
  CFDictionaryRef group = CopyGroupSettings(session, &section);
  FnInitializeRecords(session, group, variant.table, variant.rowCount, data, ShortenInchFields);
  if (section) CFRelease(section);

  // A second read with its own reference: the first section was released above, so group is
  // fetched again before further use.
  group = CopyGroupSettings(session, &section);
  if (section != nullptr) {
    // If this allocation fails, backAuto stays NULL and SavePdeData gives the back side the
    // front's values unmirrored.
    data->backAuto = static_cast<BackAutoReverseSetting *>(std::calloc(1, sizeof(BackAutoReverseSetting)));
    if (data->backAuto) UtilFinishing_SetupBackAutoSettings(data->backAuto, static_cast<CFDictionaryRef>(section));
  }
  // An entry of another type is not a choice of the user's: off.
  FnLoadSwitches(session, group, &data->records[kImageShiftSaveSettings], kImageShiftSaveSettingsKey,
                 &data->records[kImageShiftSaveSettingsDontShow], kImageShiftSaveSettingsDontShowKey);
  if (section) CFRelease(section);
  return 0;
}

OSStatus DeleteData(void *opaque) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr) return 0;
  if (data->backAuto) {
    // The contents go first, then the block, and both before FnDeleteDialogData, after which data
    // must not be read.
    UtilFinishing_ClearBackAutoSettings(data->backAuto);
    std::free(data->backAuto);
  }
  FnDeleteDialogData(data, data->variant->table, data->variant->rowCount);
  return 0;
}

// In millimetres "12.5" with "Up" becomes 125 and then -125; in inches "0.50" with "Left" becomes
// 127 and then -127. Any other direction, or none, leaves the number's sign alone.
void WritePdeValue(ImageShiftDlgData *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text,
                   CFStringRef direction) {
  if (data == nullptr || dict == nullptr || key == nullptr || text == nullptr) return;
  char utf8[kUtf8Limit];
  if (!Utf8Of(text, utf8)) {
    // A text that does not fit the buffer is kept as typed, without sign or unit change.
    SetOwned(dict, key, CFStringCreateCopy(kCFAllocatorDefault, text));
    return;
  }
  double v = std::strtod(utf8, nullptr);
  if (!IsMetric()) v *= 25.4;
  v *= 10;
  // The sign is applied before truncation toward zero, so opposite directions keep the same size:
  // 83.82 gives 83 or -83.
  if (Equals(direction, CFSTR("Up")) || Equals(direction, CFSTR("Left"))) v = -v;
  // Out-of-range numbers are held at the ends of the integer range.
  long long whole = 0;
  // strtod also accepts "nan" and "inf", and casting a double that does not fit long long is
  // undefined, so these cases are settled before the cast.
  if (std::isnan(v))
    whole = 0;
  else if (v >= 2147483647.0)
    whole = 2147483647LL;
  else if (v <= -2147483648.0)
    whole = -2147483648LL;
  else
    whole = static_cast<long long>(std::trunc(v));
  char out[32];
  std::snprintf(out, sizeof out, "%lld", whole);
  CFStringRef number = NewString(out);
  if (number == nullptr) {
    SetOwned(dict, key, CFStringCreateCopy(kCFAllocatorDefault, text));
    return;
  }
  // The key takes part in the encoding; LoadData passes the same key when it decodes a row's
  // value.
  SetOwned(dict, key, MyCFStringCreateCopyWithEncodeArgument(key, number, nullptr, data->session));
  CFRelease(number);
}

CFStringRef TextOf(ImageShiftDlgData *data, SInt32 slot) { return data->records[slot].text; }
CFStringRef ChoiceOf(ImageShiftDlgData *data, SInt32 slot) {
  return PDEControlDataGetPPDValueString(&data->records[slot]);
}

OSStatus SavePdeData(void *opaque, CFMutableDictionaryRef dict) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr || dict == nullptr) return -50;
  const CFStringRef frontUD = CFSTR("FrontUDValue_2"), frontLR = CFSTR("FrontLRValue_2"),
                    backUD = CFSTR("BackUDValue_2"), backLR = CFSTR("BackLRValue_2");
  // All four go first, so that a companion not written below, for instance because its text is
  // NULL, does not keep the value of an earlier save.
  for (CFStringRef key : {frontUD, frontLR, backUD, backLR}) CFDictionaryRemoveValue(dict, key);

  CFStringRef frontUDText = TextOf(data, kImageShiftFrontUDValue);
  CFStringRef frontLRText = TextOf(data, kImageShiftFrontLRValue);
  CFStringRef frontUDDir = ChoiceOf(data, kImageShiftFrontUDShift);
  CFStringRef frontLRDir = ChoiceOf(data, kImageShiftFrontLRShift);
  WritePdeValue(data, dict, frontUD, frontUDText, frontUDDir);
  WritePdeValue(data, dict, frontLR, frontLRText, frontLRDir);

  // When the back follows the front, the back side's own records are not read: both branches below
  // start from the front's text and direction.
  if (Equals(ChoiceOf(data, kImageShiftBackAutoSetup), CFSTR("True"))) {
    if (data->backAuto != nullptr && data->backAuto->present) {
      const struct {
        CFStringRef key, text, direction, shiftKey;
      } kBack[] = {{backUD, frontUDText, frontUDDir, CFSTR("BackUDShift")},
                   {backLR, frontLRText, frontLRDir, CFSTR("BackLRShift")}};
      for (const auto &b : kBack) {
        // Gets the front's text and direction together with the back key whose reverse setting
        // applies. On NULL the companion stays removed.
        CFStringRef value = convertImageShiftValue(b.text, b.direction, data->session, data->backAuto, b.shiftKey);
        if (value == nullptr) continue;
        SetOwned(dict, b.key, MyCFStringCreateCopyWithEncodeArgument(b.key, value, nullptr, data->session));
        CFRelease(value);
      }
    } else {
      // Without a reverse setting the back companions are the front's numbers, sign included: -125
      // stays -125.
      WritePdeValue(data, dict, backUD, frontUDText, frontUDDir);
      WritePdeValue(data, dict, backLR, frontLRText, frontLRDir);
    }
  } else {
    WritePdeValue(data, dict, backUD, TextOf(data, kImageShiftBackUDValue), ChoiceOf(data, kImageShiftBackUDShift));
    WritePdeValue(data, dict, backLR, TextOf(data, kImageShiftBackLRValue), ChoiceOf(data, kImageShiftBackLRShift));
  }
  return 0;
}

OSStatus SaveData(void *opaque, CFMutableDictionaryRef dict, SInt32 kind) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr || dict == nullptr) return -50;
  const ImageShiftVariant &variant = *data->variant;
  // Removing the table's keys first leaves no stale entry for a record that is now disabled or has
  // no value.
  for (SInt32 i = 0; i < variant.rowCount; ++i)
    if (variant.table[i].key) CFDictionaryRemoveValue(dict, variant.table[i].key);
  // Comes after the removal: with the save switch off, the user list loses the table's entries of
  // an earlier save and gains none.
  if (kind == kPDEContainerUserPList && data->records[kImageShiftSaveSettings].value == 0) return 0;

  for (SInt32 i = 0; i < variant.rowCount; ++i) {
    const ControlTableRow &row = variant.table[i];
    PDEControlData *record = RecordOf(data, row);
    // Rows without a key, such as arrows, labels and the two save switches, are not stored by this
    // loop.
    if (row.key == nullptr || record == nullptr || !record->enabled) continue;
    CFStringRef value = PDEControlDataGetPPDValueString(record);
    if (value == nullptr) continue;
    if (row.kind == kEditText) {
      CFStringRef stored = NewStoredDistance(value);
      if (stored == nullptr) {
        SetOwned(dict, row.key, CFStringCreateCopy(kCFAllocatorDefault, value));
        continue;
      }
      SetOwned(dict, row.key, MyCFStringCreateCopyWithEncodeArgument(row.key, stored, nullptr, data->session));
      CFRelease(stored);
    } else {
      SetOwned(dict, row.key, CFStringCreateCopy(kCFAllocatorDefault, value));
    }
  }
  // The "_2" keys are not in the table, so SavePdeData removes and writes them itself, working
  // from the records and not from the entries just made.
  return SavePdeData(data, dict);
}

OSStatus LoadData(void *opaque, CFDictionaryRef dict, SInt32 kind) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr) return -50;
  const ImageShiftVariant &variant = *data->variant;
  for (SInt32 i = 0; i < variant.rowCount; ++i) {
    const ControlTableRow &row = variant.table[i];
    PDEControlData *record = RecordOf(data, row);
    if (row.key == nullptr || record == nullptr || !record->enabled) continue;
    // A NULL dict is handled like one without entries.
    CFTypeRef value = dict ? CFDictionaryGetValue(dict, row.key) : nullptr;
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID() &&
        CFStringGetLength(static_cast<CFStringRef>(value)) > 0) {
      auto stored = static_cast<CFStringRef>(value);
      if (row.kind == kEditText) {
        // Undoes the encoding, then turns tenths into display text: 125 becomes "12.5" in
        // millimetres. A value that cannot be decoded leaves the record alone for both kinds.
        CFStringRef decoded = MyCreateCopyKeyValueArgument(row.key, stored, data->session);
        if (decoded == nullptr) continue;
        CFStringRef shown = NewShownDistance(decoded);
        PDEControlDataSetPPDValueString(record, shown ? shown : decoded);
        if (shown) CFRelease(shown);
        CFRelease(decoded);
      } else {
        PDEControlDataSetPPDValueString(record, stored);
      }
    } else if (kind == kPDEContainerTicket) {
      // For the user list the record keeps what it has, so a list with only some entries changes
      // only those.
      PDEControlDataSetDefaultSetting(record);
    }
  }
  // The switches have no key in the table, so the loop above cannot load them.
  LoadSwitches(data, true);
  return 0;
}

OSStatus GetTitle(const ImageShiftVariant &variant, CFStringRef *title) { return FnCopyTitle(variant.titleKey, title); }

Boolean IsSaved(void *opaque) {
  ImageShiftDlgData *data = DataOf(opaque);
  return data != nullptr && data->records[kImageShiftSaveSettingsDontShow].value != 0;
}

OSStatus LoadPlist(void *opaque, Boolean fromUserList) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr) return 0;
  LoadSwitches(data, fromUserList);
  return 0;
}

void FillUpBeam(PDEControlData *record) {
  if (record == nullptr || record->text == nullptr) return;
  char utf8[kUtf8Limit];
  if (!Utf8Of(record->text, utf8)) return;
  // The text is already in the display unit, so only its format changes: "12.34" becomes "12.3" in
  // millimetres and stays "12.34" in inches.
  double v = std::strtod(utf8, nullptr);
  char out[400];
  std::snprintf(out, sizeof out, IsMetric() ? "%-.1f" : "%-.2f", v);
  CFStringRef text = NewString(out);
  if (text == nullptr) return;
  PDEControlDataSetPPDValueString(record, text);
  CFRelease(text);
}

}  // namespace

// Makes the C functions of one variant by pasting V into their names. Only creation and title are
// given the variant: creation stores it in the data for the later calls, and the title is made
// without looking at data.
#define IMAGE_SHIFT_VARIANT(V, variant)                                                                       \
  OSStatus ImageShift##V##DlgCreateDataArgument(void **data, PMPrintSession session) {                        \
    return CreateData(variant, data, session);                                                                \
  }                                                                                                           \
  OSStatus ImageShift##V##DlgDeleteData(void *data) { return DeleteData(data); }                             \
  OSStatus ImageShift##V##DlgSaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {     \
    return SaveData(data, dict, kind);                                                                        \
  }                                                                                                           \
  OSStatus ImageShift##V##DlgLoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {     \
    return LoadData(data, dict, kind);                                                                        \
  }                                                                                                           \
  OSStatus ImageShift##V##DlgGetTitle(void *, CFStringRef *title) { return GetTitle(variant, title); }       \
  Boolean ImageShift##V##DlgIsSaved(void *data) { return IsSaved(data); }                                    \
  OSStatus ImageShift##V##DlgLoadPlist(void *data, Boolean fromUserList) { return LoadPlist(data, fromUserList); } \
  OSStatus ImageShift##V##DlgSavePdeData(void *data, CFMutableDictionaryRef dict) { return SavePdeData(data, dict); } \
  void ImageShift##V##WritePdeValue(void *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text, \
                                    CFStringRef direction) {                                                  \
    WritePdeValue(DataOf(data), dict, key, text, direction);                                                  \
  }                                                                                                           \
  void ImageShift##V##DlgFillUpBeam(PDEControlData *record) { FillUpBeam(record); }

IMAGE_SHIFT_VARIANT(1M, k1M)
IMAGE_SHIFT_VARIANT(2M, k2M)
IMAGE_SHIFT_VARIANT(3M, k3M)
