// Readers of the model package's customization lists.
#include "customization_lists.h"

#include "paths.h"
#include "plist_file.h"
#include "store_context.h"
#include "store_internal.h"
#include "ticket_access.h"
#include "util.h"

#include <cups/ppd.h>

#include <cstdlib>
#include <string>

namespace {

CFDictionaryRef ReadRoot(const char *fileName) {
  CFStringRef path = storeimpl::CFStringFromPath(TessaroModelPlistFolderPath() + "/" + fileName);
  if (path == nullptr) return nullptr;
  CFPropertyListRef plist = MyPListCreateFromPathString(path, kCFPropertyListImmutable);
  CFRelease(path);
  if (plist != nullptr && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

CFDictionaryRef Dict(CFTypeRef parent, CFStringRef key) {
  return static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(parent), key, kMyTypeCodeDictionary));
}

CFArrayRef Array(CFTypeRef parent, CFStringRef key) {
  return static_cast<CFArrayRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(parent), key, kMyTypeCodeArray));
}

CFStringRef String(CFTypeRef parent, CFStringRef key) {
  return static_cast<CFStringRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(parent), key, kMyTypeCodeString));
}

bool Number32(CFTypeRef parent, CFStringRef key, SInt32 *out) {
  auto number = static_cast<CFNumberRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(parent), key, kMyTypeCodeNumber));
  return number != nullptr && CFNumberGetValue(number, kCFNumberSInt32Type, out);
}

bool BooleanValue(CFTypeRef parent, CFStringRef key, Boolean *out) {
  auto value = static_cast<CFBooleanRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(parent), key, kMyTypeCodeBoolean));
  if (value == nullptr) return false;
  *out = CFBooleanGetValue(value);
  return true;
}

// A decimal integer from a string: the leading part, 0 when none.
SInt32 StringInteger(CFStringRef s) {
  std::string text;
  if (!tessaro::ToUTF8(s, &text)) return 0;
  return str2num(text.c_str());
}

// "Timeout"/section/entry as a 32-bit integer, or the default.
SInt32 TimeoutValue(PMPrintSession session, CFStringRef section, CFStringRef entry, SInt32 fallback) {
  if (session == nullptr) return fallback;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return fallback;
  SInt32 value = fallback;
  if (!Number32(Dict(Dict(root, CFSTR("Timeout")), section), entry, &value)) value = fallback;
  CFRelease(root);
  return value;
}

// The same lookup, also accepting a string holding an integer.
bool NumberOrString(CFDictionaryRef dict, CFStringRef key, SInt32 *out) {
  if (Number32(dict, key, out)) return true;
  CFStringRef s = String(dict, key);
  if (s == nullptr) return false;
  *out = StringInteger(s);
  return true;
}

CFStringRef Copy(CFStringRef s) { return s ? CFStringCreateCopy(kCFAllocatorDefault, s) : nullptr; }

}  // namespace

extern "C" {

CFDictionaryRef MyPListCreateRootDictionary(CFStringRef) { return ReadRoot(kPDECustomizeFileName); }

CFDictionaryRef MyPListCreateRootExtensionDictionary(CFStringRef) { return ReadRoot(kPDECustomizeEXTFileName); }

CFDictionaryRef MyPListCreateCustomInfoDictionary(CFStringRef, CFStringRef rootKey) {
  if (rootKey == nullptr) return nullptr;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return nullptr;
  CFDictionaryRef section = Dict(root, rootKey);
  if (section) CFRetain(section);
  CFRelease(root);
  return section;
}

CFDictionaryRef MyPListCreateExtensionDictionary(CFStringRef, CFStringRef rootKey, PMPrintSession) {
  if (rootKey == nullptr) return nullptr;
  CFDictionaryRef root = ReadRoot(kPDECustomizeEXTFileName);
  if (root == nullptr) return nullptr;
  CFDictionaryRef section = Dict(root, rootKey);
  if (section) CFRetain(section);
  CFRelease(root);
  return section;
}

CFTypeRef MyEntryPListCreateCustomDictionaryArgument(CFStringRef jobTicketKey, PMPrintSession session) {
  CFStringRef panel = PDECoreGetPanelKeyArgument(session);
  if (jobTicketKey == nullptr || panel == nullptr) return nullptr;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return nullptr;
  CFTypeRef section = CFDictionaryGetValue(root, panel);
  if (section) CFRetain(section);
  CFRelease(root);
  return section;
}

Boolean MyEntryPListIsPanelEnabledArgument(CFStringRef jobTicketKey, PMPrintSession session) {
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(jobTicketKey, session);
  if (section == nullptr) return false;
  Boolean enabled = false;
  if (CFGetTypeID(section) == CFDictionaryGetTypeID() && !BooleanValue(section, CFSTR("Enable"), &enabled))
    enabled = false;
  CFRelease(section);
  return enabled;
}

OSStatus GetCustomInfoTextLength(PMPrintSession session, CFStringRef dialog, CFStringRef item, SInt16 *minLength,
                                 SInt16 *maxLength) {
  if (minLength) *minLength = 0;
  if (maxLength) *maxLength = 0;
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  if (section == nullptr) return kPMParamErr;
  OSStatus status = kPMParamErr;
  if (CFGetTypeID(section) == CFDictionaryGetTypeID() && dialog && item) {
    CFDictionaryRef info = Dict(Dict(Dict(section, dialog), item), CFSTR("TextInfo"));
    if (info != nullptr) {
      SInt32 value = 0;
      if (minLength && NumberOrString(info, CFSTR("MinLength"), &value)) *minLength = static_cast<SInt16>(value);
      if (maxLength && NumberOrString(info, CFSTR("MaxLength"), &value)) *maxLength = static_cast<SInt16>(value);
      status = 0;
    }
  }
  CFRelease(section);
  return status;
}

OSStatus CreateCustomPaperListArgument(PMPrintSession, CustomPaperList *list) {
  if (list == nullptr) return -1;
  list->count = 0;
  list->entries = nullptr;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return -1;
  CFDictionaryRef section = Dict(root, CFSTR("CustomPaper"));
  if (section == nullptr) {
    CFRelease(root);
    return -1;
  }
  CFArrayRef names = Array(section, CFSTR("option"));
  CFIndex count = names ? CFArrayGetCount(names) : 0;
  if (count > 0) {
    list->entries = static_cast<CustomPaperEntry *>(std::calloc(static_cast<size_t>(count), sizeof(CustomPaperEntry)));
    if (list->entries == nullptr) {
      CFRelease(root);
      return -1;
    }
    list->count = static_cast<SInt32>(count);
  }
  for (CFIndex i = 0; i < count; ++i) {
    CustomPaperEntry &entry = list->entries[i];
    auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndexWithType(names, i, kMyTypeCodeString));
    if (name == nullptr) continue;
    entry.name = Copy(name);
    CFDictionaryRef limits = Dict(section, name);
    if (limits == nullptr) continue;
    if (CFStringRef s = String(limits, CFSTR("MaxWidth"))) entry.MaxWidth = StringInteger(s);
    if (CFStringRef s = String(limits, CFSTR("MinWidth"))) entry.MinWidth = StringInteger(s);
    if (CFStringRef s = String(limits, CFSTR("MaxHeight"))) entry.MaxHeight = StringInteger(s);
    if (CFStringRef s = String(limits, CFSTR("MinHeight"))) entry.MinHeight = StringInteger(s);
    if (CFStringRef s = String(limits, CFSTR("Priority"))) entry.Priority = static_cast<SInt16>(StringInteger(s));
  }
  CFRelease(root);
  return 0;
}

OSStatus ClearCustomPaperListArgument(CustomPaperList *list) {
  if (list == nullptr) return 0;
  for (SInt32 i = 0; i < list->count; ++i)
    if (list->entries[i].name) CFRelease(list->entries[i].name);
  std::free(list->entries);
  list->entries = nullptr;
  list->count = 0;
  return 0;
}

CFStringRef CopyModelFunctionArgument(PMPrintSession, CFStringRef functionKey, CFStringRef modelName) {
  if (functionKey == nullptr || modelName == nullptr) return nullptr;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return nullptr;
  CFStringRef value = String(Dict(Dict(root, CFSTR("ModelFunction")), functionKey), modelName);
  CFStringRef copy = Copy(value);
  CFRelease(root);
  return copy;
}

SInt32 GetSnmpSleepModeArgument(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (ppd == nullptr || ppd->modelname == nullptr) return 0;
  CFStringRef model = storeimpl::CFStringFromUTF8(ppd->modelname);
  if (model == nullptr) return 0;
  CFStringRef mode = CopyModelFunctionArgument(session, CFSTR("SleepMode"), model);
  CFRelease(model);
  SInt32 result = 0;
  if (mode != nullptr) {
    result = CFStringCompare(mode, CFSTR("Sleep2"), kCFCompareCaseInsensitive) == kCFCompareEqualTo ? 1 : 0;
    CFRelease(mode);
  }
  return result;
}

SnmpSleepModeStruct *CreateSnmpSleepModeStructArgument(PMPrintSession session) {
  if (session == nullptr) return nullptr;
  auto *record = static_cast<SnmpSleepModeStruct *>(std::calloc(1, sizeof(SnmpSleepModeStruct)));
  if (record == nullptr) return nullptr;
  record->interval = GetSleep2TimeoutArgument(session);
  record->polls = GetSleep2TimeoutCountArgument(session);
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return record;
  CFDictionaryRef sleep = Dict(Dict(Dict(root, CFSTR("PrinterInfo")), CFSTR("MIB")), CFSTR("SleepMode"));
  if (sleep != nullptr) {
    Boolean enable = false;
    if (BooleanValue(sleep, CFSTR("Enable"), &enable)) record->Enable = enable;
    CFArrayRef oids = Array(sleep, CFSTR("OID"));
    CFArrayRef items = Array(sleep, CFSTR("item"));
    if (record->Enable && oids && items && CFArrayGetCount(oids) > 0 && CFArrayGetCount(items) > 0) {
      CFIndex n = CFArrayGetCount(oids);
      if (n > kSnmpSleepModeMaxItems) n = kSnmpSleepModeMaxItems;
      for (CFIndex i = 0; i < n; ++i) {
        auto *item = static_cast<SnmpSleepModeItem *>(std::calloc(1, sizeof(SnmpSleepModeItem)));
        if (item == nullptr) break;
        item->OID = Copy(static_cast<CFStringRef>(CFArrayGetValueAtIndexWithType(oids, i, kMyTypeCodeString)));
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndexWithType(items, i, kMyTypeCodeDictionary));
        if (entry != nullptr) {
          CFStringRef type = String(entry, CFSTR("ValueType"));
          if (type && (CFStringCompare(type, CFSTR("STRING"), kCFCompareCaseInsensitive) == kCFCompareEqualTo ||
                       CFStringCompare(type, CFSTR("OID"), kCFCompareCaseInsensitive) == kCFCompareEqualTo)) {
            item->ValueType = Copy(type);
            item->Value = Copy(String(entry, CFSTR("Value")));
          } else {
            auto number = static_cast<CFNumberRef>(CFDictionaryGetValueWithType(entry, CFSTR("Value"), kMyTypeCodeNumber));
            if (number) CFNumberGetValue(number, kCFNumberSInt16Type, &item->number);
          }
        }
        record->items[record->count++] = item;
      }
    }
  }
  CFRelease(root);
  return record;
}

void ClearSnmpSleepModeStructArgument(SnmpSleepModeStruct *record) {
  if (record == nullptr) return;
  for (SInt32 i = 0; i < record->count && i < kSnmpSleepModeMaxItems; ++i) {
    SnmpSleepModeItem *item = record->items[i];
    if (item == nullptr) continue;
    if (item->ValueType) CFRelease(item->ValueType);
    if (item->OID) CFRelease(item->OID);
    if (item->Value) CFRelease(item->Value);
    std::free(item);
  }
  std::free(record);
}

SnmpNoneConditionStruct *CreateSnmpNoneConditionStructArgument(CFDictionaryRef entry) {
  if (entry == nullptr) return nullptr;
  auto *record = static_cast<SnmpNoneConditionStruct *>(std::calloc(1, sizeof(SnmpNoneConditionStruct)));
  if (record == nullptr) return nullptr;
  Boolean enable = false;
  if (BooleanValue(entry, CFSTR("Enable"), &enable)) record->Enable = enable;
  if (record->Enable)
    record->OID = Copy(static_cast<CFStringRef>(
        CFArrayGetValueAtIndexWithType(Array(entry, CFSTR("OID")), 0, kMyTypeCodeString)));
  return record;
}

void ClearSnmpNoneConditionStructArgument(SnmpNoneConditionStruct *record) {
  if (record == nullptr) return;
  if (record->OID) CFRelease(record->OID);
  std::free(record);
}

OSStatus GetWakeOnLanTimeoutArgument(PMPrintSession session, SInt32 *ms, SInt32 *count) {
  if (ms) *ms = 1;
  if (count) *count = 10;
  if (session == nullptr || (ms == nullptr && count == nullptr)) return kPMParamErr;
  if (ms) *ms = TimeoutValue(session, CFSTR("WakeOnLan"), CFSTR("MilliSecond"), 1);
  if (count) *count = TimeoutValue(session, CFSTR("WakeOnLan"), CFSTR("Count"), 10);
  return 0;
}

SInt32 GetSleep2TimeoutArgument(PMPrintSession session) {
  return TimeoutValue(session, CFSTR("Sleep2"), CFSTR("MilliSecond"), 250);
}

SInt32 GetSleep2TimeoutCountArgument(PMPrintSession session) {
  return TimeoutValue(session, CFSTR("Sleep2"), CFSTR("Count"), 20);
}

SInt32 GetSnmpTimeoutArgument(PMPrintSession session) {
  SInt32 ms = TimeoutValue(session, CFSTR("SNMP"), CFSTR("MilliSecond"), 250);
  // Kept within SInt32 microseconds.
  if (ms > 2147483 || ms < -2147483) ms = 250;
  return ms * 1000;
}

SInt32 GetSnmpTimeoutCountArgument(PMPrintSession session) {
  return TimeoutValue(session, CFSTR("SNMP"), CFSTR("Count"), 3);
}

double GetBonjorTimeoutArgument(PMPrintSession session) {
  SInt32 ms = TimeoutValue(session, CFSTR("Bonjour"), CFSTR("MilliSecond"), 1000);
  return static_cast<double>(ms / 1000);
}

Boolean isWaitDialogCancelButton(PMPrintSession session) {
  (void)session;
  CFDictionaryRef root = ReadRoot(kPDECustomizeFileName);
  if (root == nullptr) return false;
  Boolean enable = false;
  if (!BooleanValue(Dict(Dict(Dict(root, CFSTR("PrinterInfo")), CFSTR("Wait")), CFSTR("Cancel")), CFSTR("Enable"),
                    &enable))
    enable = false;
  CFRelease(root);
  return enable;
}

}  // extern "C"
