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

#define REC(id, slot, kind, key) \
  {(id), (SInt32)offsetof(ImageShiftDlgData, records) + (SInt32)((slot) * sizeof(PDEControlData)), (kind), (key), -1, nullptr}
#define BARE(id, kind) {(id), -1, (kind), nullptr, -1, nullptr}

const ControlTableRow kImageShift1MControlTable[] = {
    BARE(5001, kFnKindGrpb),
    REC(5002, kImageShiftShiftSettings, kFnKindRgrp, CFSTR("ShiftSettings")),
    BARE(5101, kFnKindGrpb),
    REC(5102, kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("FrontUDShift")),
    REC(5103, kImageShiftFrontUDValue, kFnKindEutx, CFSTR("FrontUDValue")),
    REC(5104, kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(5105, kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(5106, kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(5107, kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("FrontLRShift")),
    REC(5108, kImageShiftFrontLRValue, kFnKindEutx, CFSTR("FrontLRValue")),
    REC(5109, kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(5110, kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(5111, kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    REC(5112, kImageShiftFrontPageTitle, kFnKindStxt, nullptr),
    REC(5113, kImageShiftFrontPage, kFnKindEutx, CFSTR("FrontPage")),
    REC(5114, kImageShiftFrontPageArrows, kFnKindLarr, nullptr),
    REC(5115, kImageShiftFrontPageUnit, kFnKindStxt, nullptr),
    REC(5116, kImageShiftFrontPageRange, kFnKindStxt, nullptr),
    REC(5117, kImageShiftFrontCreepTitle, kFnKindStxt, nullptr),
    REC(5118, kImageShiftFrontCreep, kFnKindEutx, CFSTR("FrontCreap")),
    REC(5119, kImageShiftFrontCreepArrows, kFnKindLarr, nullptr),
    REC(5120, kImageShiftFrontCreepUnit, kFnKindStxt, nullptr),
    REC(5121, kImageShiftFrontCreepRange, kFnKindStxt, nullptr),
    BARE(5151, kFnKindGrpb),
    REC(5152, kImageShiftBackOffset + kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("BackUDShift")),
    REC(5153, kImageShiftBackOffset + kImageShiftFrontUDValue, kFnKindEutx, CFSTR("BackUDValue")),
    REC(5154, kImageShiftBackOffset + kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(5155, kImageShiftBackOffset + kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(5156, kImageShiftBackOffset + kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(5157, kImageShiftBackOffset + kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("BackLRShift")),
    REC(5158, kImageShiftBackOffset + kImageShiftFrontLRValue, kFnKindEutx, CFSTR("BackLRValue")),
    REC(5159, kImageShiftBackOffset + kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(5160, kImageShiftBackOffset + kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(5161, kImageShiftBackOffset + kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    REC(5162, kImageShiftBackOffset + kImageShiftFrontPageTitle, kFnKindStxt, nullptr),
    REC(5163, kImageShiftBackOffset + kImageShiftFrontPage, kFnKindEutx, CFSTR("BackPage")),
    REC(5164, kImageShiftBackOffset + kImageShiftFrontPageArrows, kFnKindLarr, nullptr),
    REC(5165, kImageShiftBackOffset + kImageShiftFrontPageUnit, kFnKindStxt, nullptr),
    REC(5166, kImageShiftBackOffset + kImageShiftFrontPageRange, kFnKindStxt, nullptr),
    REC(5167, kImageShiftBackOffset + kImageShiftFrontCreepTitle, kFnKindStxt, nullptr),
    REC(5168, kImageShiftBackOffset + kImageShiftFrontCreep, kFnKindEutx, CFSTR("BackCreap")),
    REC(5169, kImageShiftBackOffset + kImageShiftFrontCreepArrows, kFnKindLarr, nullptr),
    REC(5170, kImageShiftBackOffset + kImageShiftFrontCreepUnit, kFnKindStxt, nullptr),
    REC(5171, kImageShiftBackOffset + kImageShiftFrontCreepRange, kFnKindStxt, nullptr),
    REC(5010, kImageShiftBackAutoSetup, kFnKindCbox, CFSTR("BackAutoSetup")),
    BARE(5201, kFnKindPush),
    BARE(5202, kFnKindPush),
    BARE(5203, kFnKindRndb),
    BARE(5204, kFnKindPush),
    BARE(5301, kFnKindGrpb),
    REC(5302, kImageShiftSaveSettings, kFnKindCbox, nullptr),
    REC(5303, kImageShiftSaveSettingsDontShow, kFnKindCbox, nullptr),
    BARE(5304, kFnKindIcon),
};

const ControlTableRow kImageShift2MControlTable[] = {
    BARE(15001, kFnKindGrpb),
    REC(15002, kImageShiftShiftSettings, kFnKindRgrp, CFSTR("ShiftSettings")),
    BARE(15101, kFnKindGrpb),
    REC(15102, kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("FrontUDShift")),
    REC(15103, kImageShiftFrontUDValue, kFnKindEutx, CFSTR("FrontUDValue")),
    REC(15104, kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(15105, kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(15106, kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(15107, kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("FrontLRShift")),
    REC(15108, kImageShiftFrontLRValue, kFnKindEutx, CFSTR("FrontLRValue")),
    REC(15109, kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(15110, kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(15111, kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    BARE(15151, kFnKindGrpb),
    REC(15152, kImageShiftBackOffset + kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("BackUDShift")),
    REC(15153, kImageShiftBackOffset + kImageShiftFrontUDValue, kFnKindEutx, CFSTR("BackUDValue")),
    REC(15154, kImageShiftBackOffset + kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(15155, kImageShiftBackOffset + kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(15156, kImageShiftBackOffset + kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(15157, kImageShiftBackOffset + kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("BackLRShift")),
    REC(15158, kImageShiftBackOffset + kImageShiftFrontLRValue, kFnKindEutx, CFSTR("BackLRValue")),
    REC(15159, kImageShiftBackOffset + kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(15160, kImageShiftBackOffset + kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(15161, kImageShiftBackOffset + kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    REC(15010, kImageShiftBackAutoSetup, kFnKindCbox, CFSTR("BackAutoSetup")),
    BARE(15201, kFnKindPush),
    BARE(15202, kFnKindPush),
    BARE(15203, kFnKindRndb),
    BARE(15204, kFnKindPush),
    BARE(15301, kFnKindGrpb),
    REC(15302, kImageShiftSaveSettings, kFnKindCbox, nullptr),
    REC(15303, kImageShiftSaveSettingsDontShow, kFnKindCbox, nullptr),
    BARE(15304, kFnKindIcon),
};

const ControlTableRow kImageShift3MControlTable[] = {
    BARE(25101, kFnKindGrpb),
    REC(25102, kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("FrontUDShift")),
    REC(25103, kImageShiftFrontUDValue, kFnKindEutx, CFSTR("FrontUDValue")),
    REC(25104, kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(25105, kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(25106, kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(25107, kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("FrontLRShift")),
    REC(25108, kImageShiftFrontLRValue, kFnKindEutx, CFSTR("FrontLRValue")),
    REC(25109, kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(25110, kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(25111, kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    BARE(25151, kFnKindGrpb),
    REC(25152, kImageShiftBackOffset + kImageShiftFrontUDShift, kFnKindRgrp, CFSTR("BackUDShift")),
    REC(25153, kImageShiftBackOffset + kImageShiftFrontUDValue, kFnKindEutx, CFSTR("BackUDValue")),
    REC(25154, kImageShiftBackOffset + kImageShiftFrontUDArrows, kFnKindLarr, nullptr),
    REC(25155, kImageShiftBackOffset + kImageShiftFrontUDUnit, kFnKindStxt, nullptr),
    REC(25156, kImageShiftBackOffset + kImageShiftFrontUDRange, kFnKindStxt, nullptr),
    REC(25157, kImageShiftBackOffset + kImageShiftFrontLRShift, kFnKindRgrp, CFSTR("BackLRShift")),
    REC(25158, kImageShiftBackOffset + kImageShiftFrontLRValue, kFnKindEutx, CFSTR("BackLRValue")),
    REC(25159, kImageShiftBackOffset + kImageShiftFrontLRArrows, kFnKindLarr, nullptr),
    REC(25160, kImageShiftBackOffset + kImageShiftFrontLRUnit, kFnKindStxt, nullptr),
    REC(25161, kImageShiftBackOffset + kImageShiftFrontLRRange, kFnKindStxt, nullptr),
    REC(25010, kImageShiftBackAutoSetup, kFnKindCbox, CFSTR("BackAutoSetup")),
    REC(25402, kImageShiftHintIcon, kFnKindIcon, nullptr),
    REC(25403, kImageShiftHintText, kFnKindStxt, nullptr),
    BARE(25201, kFnKindPush),
    BARE(25202, kFnKindPush),
    BARE(25203, kFnKindRndb),
    BARE(25204, kFnKindPush),
    BARE(25301, kFnKindGrpb),
    REC(25302, kImageShiftSaveSettings, kFnKindCbox, nullptr),
    REC(25303, kImageShiftSaveSettingsDontShow, kFnKindCbox, nullptr),
    BARE(25304, kFnKindIcon),
};

#undef REC
#undef BARE

struct ImageShiftVariant {
  const ControlTableRow *table;
  SInt32 rowCount;
  CFStringRef titleKey;
  // The fields whose TextInfo MaxLength drops by one in inch mode.
  SInt32 inchShortened[6];
};

namespace {

constexpr SInt32 kUtf8Limit = 256;  // 255 bytes and the terminator
constexpr SInt32 kTypeDictionary = 1;

const ImageShiftVariant k1M = {kImageShift1MControlTable, kImageShift1MRowCount, CFSTR("ImageShift1M_Title"),
                               {5103, 5108, 5113, 5153, 5158, 5163}};
const ImageShiftVariant k2M = {kImageShift2MControlTable, kImageShift2MRowCount, CFSTR("ImageShift2M_Title"),
                               {15103, 15108, 15153, 15158, 0, 0}};
const ImageShiftVariant k3M = {kImageShift3MControlTable, kImageShift3MRowCount, CFSTR("ImageShift3M_Title"),
                               {25103, 25108, 25153, 25158, 0, 0}};

const OSType kEditText = kFnKindEutx;

PDEControlData *RecordOf(ImageShiftDlgData *data, const ControlTableRow &row) {
  if (row.recordOffset < 0) return nullptr;
  return reinterpret_cast<PDEControlData *>(reinterpret_cast<char *>(data) + row.recordOffset);
}

bool InchShortened(const ImageShiftVariant &variant, SInt32 id) {
  for (SInt32 shortened : variant.inchShortened)
    if (shortened != 0 && shortened == id) return true;
  return false;
}

// The text's UTF-8 form when it fits 255 bytes.
bool Utf8Of(CFStringRef text, char (&buffer)[kUtf8Limit]) {
  return text != nullptr && CFStringGetCString(text, buffer, kUtf8Limit, kCFStringEncodingUTF8);
}

CFStringRef NewString(const char *utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

CFDictionaryRef CopyGroupSettings(PMPrintSession session, CFTypeRef *section) {
  *section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  if (*section != nullptr && CFGetTypeID(*section) != CFDictionaryGetTypeID()) {
    CFRelease(*section);
    *section = nullptr;
  }
  if (*section == nullptr) return nullptr;
  auto group = static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(*section), kImageShiftGroupKey, kTypeDictionary));
  return group;
}

CFMutableDictionaryRef CopyUserList(PMPrintSession session) {
  return CreateUserPListDictionary(PDECoreGetPPDProductNameArgument(session),
                                   PDECoreGetPrintQueueNameArgument(session));
}

// Stored tenths of a millimetre ("%-.0f") of a typed distance.
CFStringRef NewStoredDistance(CFStringRef text) {
  char utf8[kUtf8Limit];
  if (!Utf8Of(text, utf8)) return nullptr;
  double v = std::strtod(utf8, nullptr);
  if (!IsMetric()) v *= 25.4;
  v *= 10;
  char out[400];
  std::snprintf(out, sizeof out, "%-.0f", v);
  return NewString(out);
}

// The field's text of a stored value (already decoded).
CFStringRef NewShownDistance(CFStringRef decoded) {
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

void SetOwned(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef value) {
  if (value == nullptr) return;
  CFDictionarySetValue(dict, key, value);
  CFRelease(value);
}

bool Equals(CFStringRef a, CFStringRef b) { return a != nullptr && CFStringCompare(a, b, 0) == kCFCompareEqualTo; }

ImageShiftDlgData *DataOf(void *data) { return static_cast<ImageShiftDlgData *>(data); }

void LoadSwitches(ImageShiftDlgData *data, bool fromUserList) {
  CFTypeRef section = nullptr;
  CFDictionaryRef group = CopyGroupSettings(data->session, &section);
  CFMutableDictionaryRef user = fromUserList ? CopyUserList(data->session) : nullptr;
  const struct {
    SInt32 slot;
    CFStringRef key;
  } kSwitches[] = {{kImageShiftSaveSettings, kImageShiftSaveSettingsKey},
                   {kImageShiftSaveSettingsDontShow, kImageShiftSaveSettingsDontShowKey}};
  for (const auto &sw : kSwitches) {
    PDEControlData *record = &data->records[sw.slot];
    record->value = 0;
    if (user != nullptr && PDEControlDataLoadUserBoolean(record, user, sw.key)) continue;
    PDEControlDataLoadDefaultBoolean(record, group, sw.key);
  }
  if (user) CFRelease(user);
  if (section) CFRelease(section);
}

OSStatus CreateData(const ImageShiftVariant &variant, void **out, PMPrintSession session) {
  if (out == nullptr) return -50;
  auto *data = static_cast<ImageShiftDlgData *>(std::calloc(1, sizeof(ImageShiftDlgData)));
  if (data == nullptr) return -108;
  *out = data;
  data->session = session;
  data->variant = &variant;

  CFTypeRef section = nullptr;
  CFDictionaryRef group = CopyGroupSettings(session, &section);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  const bool metric = IsMetric();
  for (SInt32 i = 0; i < variant.rowCount; ++i) {
    const ControlTableRow &row = variant.table[i];
    PDEControlData *record = RecordOf(data, row);
    if (record == nullptr) continue;
    CFDictionaryRef entry = nullptr;
    if (row.key != nullptr && group != nullptr)
      entry = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(group, row.key, kTypeDictionary));
    PDEControlDataInitialize(record, row.kind, row.key, ppd, entry, session);
    if (!metric && record->textRules != nullptr && InchShortened(variant, row.controlID))
      record->textRules->MaxLength -= 1;
  }
  FreePPDReference();
  if (section) CFRelease(section);
  for (SInt32 i = 0; i < variant.rowCount; ++i)
    if (PDEControlData *record = RecordOf(data, variant.table[i])) PDEControlDataSetDefaultSetting(record);

  group = CopyGroupSettings(session, &section);
  CFMutableDictionaryRef user = CopyUserList(session);
  data->records[kImageShiftSaveSettings].value = 0;
  data->records[kImageShiftSaveSettingsDontShow].value = 0;
  if (section != nullptr) {
    data->backAuto = static_cast<BackAutoReverseSetting *>(std::calloc(1, sizeof(BackAutoReverseSetting)));
    if (data->backAuto) UtilFinishing_SetupBackAutoSettings(data->backAuto, static_cast<CFDictionaryRef>(section));
  }
  const struct {
    SInt32 slot;
    CFStringRef key;
  } kSwitches[] = {{kImageShiftSaveSettings, kImageShiftSaveSettingsKey},
                   {kImageShiftSaveSettingsDontShow, kImageShiftSaveSettingsDontShowKey}};
  for (const auto &sw : kSwitches) {
    PDEControlData *record = &data->records[sw.slot];
    CFTypeRef stored = user ? CFDictionaryGetValue(user, sw.key) : nullptr;
    if (stored != nullptr) {
      // An entry of another type is not a choice of the user's: off.
      if (CFGetTypeID(stored) == CFBooleanGetTypeID())
        record->value = CFBooleanGetValue(static_cast<CFBooleanRef>(stored)) ? 1 : 0;
      continue;
    }
    PDEControlDataLoadDefaultBoolean(record, group, sw.key);
  }
  if (user) CFRelease(user);
  if (section) CFRelease(section);
  return 0;
}

OSStatus DeleteData(void *opaque) {
  ImageShiftDlgData *data = DataOf(opaque);
  if (data == nullptr) return 0;
  const ImageShiftVariant &variant = *data->variant;
  for (SInt32 i = 0; i < variant.rowCount; ++i)
    if (PDEControlData *record = RecordOf(data, variant.table[i])) PDEControlDataFinalize(record);
  if (data->backAuto) {
    UtilFinishing_ClearBackAutoSettings(data->backAuto);
    std::free(data->backAuto);
  }
  std::free(data);
  return 0;
}

void WritePdeValue(ImageShiftDlgData *data, CFMutableDictionaryRef dict, CFStringRef key, CFStringRef text,
                   CFStringRef direction) {
  if (data == nullptr || dict == nullptr || key == nullptr || text == nullptr) return;
  char utf8[kUtf8Limit];
  if (!Utf8Of(text, utf8)) {
    SetOwned(dict, key, CFStringCreateCopy(kCFAllocatorDefault, text));
    return;
  }
  double v = std::strtod(utf8, nullptr);
  if (!IsMetric()) v *= 25.4;
  v *= 10;
  if (Equals(direction, CFSTR("Up")) || Equals(direction, CFSTR("Left"))) v = -v;
  // Out-of-range numbers are held at the ends of the integer range.
  long long whole = 0;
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
  for (CFStringRef key : {frontUD, frontLR, backUD, backLR}) CFDictionaryRemoveValue(dict, key);

  CFStringRef frontUDText = TextOf(data, kImageShiftFrontUDValue);
  CFStringRef frontLRText = TextOf(data, kImageShiftFrontLRValue);
  CFStringRef frontUDDir = ChoiceOf(data, kImageShiftFrontUDShift);
  CFStringRef frontLRDir = ChoiceOf(data, kImageShiftFrontLRShift);
  WritePdeValue(data, dict, frontUD, frontUDText, frontUDDir);
  WritePdeValue(data, dict, frontLR, frontLRText, frontLRDir);

  if (Equals(ChoiceOf(data, kImageShiftBackAutoSetup), CFSTR("True"))) {
    if (data->backAuto != nullptr && data->backAuto->present) {
      const struct {
        CFStringRef key, text, direction, shiftKey;
      } kBack[] = {{backUD, frontUDText, frontUDDir, CFSTR("BackUDShift")},
                   {backLR, frontLRText, frontLRDir, CFSTR("BackLRShift")}};
      for (const auto &b : kBack) {
        CFStringRef value = convertImageShiftValue(b.text, b.direction, data->session, data->backAuto, b.shiftKey);
        if (value == nullptr) continue;
        SetOwned(dict, b.key, MyCFStringCreateCopyWithEncodeArgument(b.key, value, nullptr, data->session));
        CFRelease(value);
      }
    } else {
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
  for (SInt32 i = 0; i < variant.rowCount; ++i)
    if (variant.table[i].key) CFDictionaryRemoveValue(dict, variant.table[i].key);
  if (kind == kPDEContainerUserPList && data->records[kImageShiftSaveSettings].value == 0) return 0;

  for (SInt32 i = 0; i < variant.rowCount; ++i) {
    const ControlTableRow &row = variant.table[i];
    PDEControlData *record = RecordOf(data, row);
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
    CFTypeRef value = dict ? CFDictionaryGetValue(dict, row.key) : nullptr;
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID() &&
        CFStringGetLength(static_cast<CFStringRef>(value)) > 0) {
      auto stored = static_cast<CFStringRef>(value);
      if (row.kind == kEditText) {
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
      PDEControlDataSetDefaultSetting(record);
    }
  }
  LoadSwitches(data, true);
  return 0;
}

OSStatus GetTitle(const ImageShiftVariant &variant, CFStringRef *title) {
  if (title == nullptr) return -50;
  CFBundleRef bundle = PDECoreGetBundle();
  *title = bundle ? CFBundleCopyLocalizedString(bundle, variant.titleKey, variant.titleKey, CFSTR("Localizable"))
                  : CFStringCreateCopy(kCFAllocatorDefault, variant.titleKey);
  return 0;
}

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
  double v = std::strtod(utf8, nullptr);
  char out[400];
  std::snprintf(out, sizeof out, IsMetric() ? "%-.1f" : "%-.2f", v);
  CFStringRef text = NewString(out);
  if (text == nullptr) return;
  PDEControlDataSetPPDValueString(record, text);
  CFRelease(text);
}

}  // namespace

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
