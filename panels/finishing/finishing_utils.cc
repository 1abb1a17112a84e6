// Length-field check, print-position test and the back-side auto-reverse of
// the image shift.
#include "finishing_utils.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coreservices.h"
#include "dialogs/alerts.h"
#include "store/ticket_access.h"
#include "text/localized_format.h"
#include "text/text_info.h"

namespace {

// Used in both directions: InchBound divides millimetre bounds by it, convertImageShiftValue
// multiplies typed inches by it.
constexpr double kMillimetresPerInch = 25.4;
// The most a length text may take as UTF-8, terminator included.
constexpr CFIndex kNumberBufferSize = 256;

// NULL on either side, or on both, compares unequal, so a list entry without a key never matches a
// binding.
bool EqualIgnoringCase(CFStringRef a, CFStringRef b) {
  return a && b && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// Dictionary and ticket values arrive untyped, so this runs before a cast to CFStringRef. The NULL
// test comes first because CFGetTypeID must not be given NULL.
bool IsString(CFTypeRef value) { return value && CFGetTypeID(value) == CFStringGetTypeID(); }

// The leading decimal number of text, read as strtod reads the decimal form
// (white space, sign, digits with at most one point) but never by the
// locale's decimal point, and never as hexadecimal, infinity or NaN, which a
// length is not. *consumed: the bytes the number takes, 0 when there is none
// (value 0).
double ReadLeadingDecimal(const char *text, size_t *consumed) {
  *consumed = 0;
  size_t i = 0;
  while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')) ++i;
  bool negative = false;
  // The sign is taken here because std::from_chars does not accept a leading '+'. The digits are
  // parsed unsigned from start and negated at the end.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const size_t start = i;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "-" are
  // not.
  size_t digits = 0;
  while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (text[i] == '.') {
    ++i;
    while (text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  double value = 0;
  const auto parsed = std::from_chars(text + start, text + i, value, std::chars_format::fixed);
  // A number that does not fit a double leaves *consumed at 0, so callers see it as no number at
  // all.
  if (parsed.ec != std::errc()) return 0;
  *consumed = i;
  return negative ? -value : value;
}

// A millimetre bound in inches with two decimals, truncated toward zero after
// adding a half hundredth (so the bounds of a symmetric range may differ).
double InchBound(SInt32 millimetres) {
  // Works in hundredths of an inch. 50 mm gives 196.85 + 0.5 = 197.35, cut to 197, so 1.97; -50 mm
  // gives -196.85 + 0.5 = -196.35, cut to -196, so -1.96.
  double hundredths = static_cast<double>(millimetres) / kMillimetresPerInch * 100.0 + 0.5;
  // Clamped before the cast, because converting a double outside the SInt16 range is undefined.
  // Bounds therefore stay within -327.68 and 327.67 inches.
  if (hundredths > 32767.0) hundredths = 32767.0;
  if (hundredths < -32768.0) hundredths = -32768.0;
  return static_cast<SInt16>(hundredths) / 100.0;
}

// Returns a new string that the caller releases.
CFStringRef NewFormattedNumber(const char *format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return CFStringCreateWithCString(kCFAllocatorDefault, buffer, kCFStringEncodingUTF8);
}

// Borrows the string without retaining it, so it must stay alive until the alert has been shown.
MyFormatArgument StringArg(CFStringRef s) { return MyFormatArgument{kMyFormatArgString, 0, s}; }

// One caution alert with an OK button; the message comes from the table
// "Core" (the key's own text when it is missing, so a refusal is never silent).
void ShowCoreAlert(CFStringRef key, const MyFormatArgument *args, CFIndex count, PMPrintSession session) {
  CFStringRef message = MyCreateLocalizedMessage(CFSTR("Core"), key, args, count);
  MyShowAlertArgument(kAlertCautionAlert, message ? message : key, nullptr, kMyAlertButtonsOK, 1, nullptr, nullptr,
                      nullptr, false, session);
  if (message) CFRelease(message);
}

// Changes an existing data->text in place, so any other reference to that string sees the new
// content too. CheckRange parses its own std::string copy and is not affected.
void ReplaceFieldText(PDEControlData *data, const std::string &utf8) {
  CFStringRef replacement = CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
  if (replacement == nullptr) return;
  if (data->text)
    CFStringReplaceAll(data->text, replacement);
  else
    data->text = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, replacement);
  CFRelease(replacement);
  PDEControlDataUpdateControl(data);
}

// The range step: false (after its alert) when the number is malformed or
// outside the field's range.
bool CheckRange(PDEControlData *data, CFStringRef text, CFStringRef label, bool metric, PMPrintSession session) {
  double lo = data->minimum, hi = data->maximum;
  if (!metric) {
    lo = InchBound(data->minimum);
    hi = InchBound(data->maximum);
  }
  // An inverted range collapses to its lower bound: minimum 5 with maximum 0 accepts only 5.
  if (hi < lo) hi = lo;

  bool malformed = false;
  double value = 0;
  char buffer[kNumberBufferSize];
  if (!CFStringGetCString(text, buffer, kNumberBufferSize, kCFStringEncodingUTF8)) {
    // Too long to be a length: refused rather than taken as 0.
    malformed = true;
  } else {
    std::string number(buffer);
    const size_t point = number.find('.');
    size_t decimals = 0;
    if (point != std::string::npos)
      for (size_t i = point + 1; i < number.size(); ++i)
        if (number[i] >= '0' && number[i] <= '9') ++decimals;
    // Two points, or too many digits after the first one, are refused instead of rounded: "1.25"
    // is malformed in millimetres but allowed in inches.
    malformed = (point != std::string::npos && number.find('.', point + 1) != std::string::npos) ||
                decimals > (metric ? 1u : 2u);
    // An empty text skips the completion and keeps the value 0, so it passes only when 0 lies
    // within the range.
    if (!malformed && !number.empty()) {
      // The trailing point is handled first, so a lone "." becomes ".0" and then "0.0". This
      // happens before the range test, so a field holding "500." shows "500.0" even if the number
      // is then refused.
      if (number.back() == '.') number += '0';
      if (number.front() == '.') number.insert(0, 1, '0');
      if (number != buffer) ReplaceFieldText(data, number);
    }
    size_t consumed = 0;
    value = ReadLeadingDecimal(number.c_str(), &consumed);
    // Anything after the number ("5-3", a lone "-") would be stored as a
    // different length than the field shows.
    if (!number.empty() && consumed != number.size()) malformed = true;
  }
  // Both bounds are inclusive. With a maximum of 50 mm in inch mode hi is 1.97, so "1.97" passes
  // and "1.98" does not.
  if (!malformed && value >= lo && value <= hi) return true;

  const char *format = metric ? "%.1f" : "%.2f";
  // The alert quotes the same lo and hi that were compared, after conversion to inches, so the
  // user sees the limits that really apply.
  CFStringRef low = NewFormattedNumber(format, lo), high = NewFormattedNumber(format, hi);
  MyFormatArgument args[] = {StringArg(label), StringArg(low), StringArg(high)};
  ShowCoreAlert(metric ? CFSTR("InputRangeAlertMilli") : CFSTR("InputRangeAlertInch"), args, 3, session);
  if (low) CFRelease(low);
  if (high) CFRelease(high);
  return false;
}

// Takes over the list: releases the keys that were set, then frees the array that calloc provided
// in UtilFinishing_SetupBindingSetting.
void ReleaseEntries(BackAutoReverseEntry *list, SInt32 count) {
  if (list == nullptr) return;
  for (SInt32 i = 0; i < count; ++i)
    if (list[i].key) CFRelease(list[i].key);
  std::free(list);
}

}  // namespace

extern "C" {

// Runs the checks in the order length, characters, range and stops at the first failure, so the
// user gets at most one alert.
Boolean FinishingControlDataValidationArgument(PDEControlData *data, void *, CFStringRef label, Boolean metric,
                                               PMPrintSession session) {
  if (label == nullptr) label = CFSTR("");
  if (data == nullptr || data->kind != kControlKindEditUnicodeText || data->textRules == nullptr) return true;
  const TextInfo *rules = data->textRules;
  CFStringRef text = data->text ? static_cast<CFStringRef>(data->text) : CFSTR("");

  if (rules->MinLength > 0 && MyGetCFStringTextByteSize(text) < rules->MinLength) {
    MyFormatArgument args[] = {StringArg(label)};
    ShowCoreAlert(CFSTR("TextLengthAlert"), args, 1, session);
    return false;
  }

  if (CFStringGetLength(text) > 0) {
    // MyValidateCFString gets the address of this separate reference, so the field's own text
    // stays as typed and can be quoted in the alert next to the cleaned one.
    CFStringRef cleaned = CFStringCreateCopy(kCFAllocatorDefault, text);
    if (cleaned && MyValidateCFString(&cleaned, rules, -1)) {
      UInt32 badCode = 0;
      // Runs on the original text, since the refused characters are no longer in the cleaned copy.
      MyCheckCFString(text, rules, &badCode);
      CFStringRef bad = badCode ? UCCreateCFStringFrom32BitCode(badCode) : nullptr;
      // Label, the text, its first refused character, and the text without
      // the refused characters.
      MyFormatArgument args[] = {StringArg(label), StringArg(text), StringArg(bad ? bad : CFSTR("")),
                                 StringArg(cleaned)};
      ShowCoreAlert(CFSTR("IllegalTextAlert"), args, 4, session);
      if (bad) CFRelease(bad);
      CFRelease(cleaned);
      return false;
    }
    if (cleaned) CFRelease(cleaned);
  }

  // Minimum and maximum both 0 mean that no range is set, and the number is then accepted
  // unchecked.
  if (rules->TextType == kTextTypeDigit && (data->minimum != 0 || data->maximum != 0))
    return CheckRange(data, text, label, metric, session);
  return true;
}

Boolean IsPrintPositionOff(PMPrintSession session) {
  CFTypeRef value = nullptr;
  if (PDECustomGetJobTicketPPDDictRoot(session, kFinishingPrintPositionKey, &value) != 0) return true;
  if (value == nullptr) return true;
  // The comparison is exact: "off" in lower case, or a value that is not a string, counts as a
  // print position being set.
  return IsString(value) && CFEqual(value, CFSTR("Off"));
}

OSStatus UtilFinishing_SetupBindingSetting(CFDictionaryRef setting, CFStringRef listKey, SInt32 *count,
                                           BackAutoReverseEntry **list) {
  if (count == nullptr || list == nullptr) return -50;
  *count = 0;
  *list = nullptr;
  if (setting == nullptr || listKey == nullptr) return 0;
  CFTypeRef value = CFDictionaryGetValue(setting, listKey);
  if (value == nullptr || CFGetTypeID(value) != CFArrayGetTypeID()) return 0;
  CFArrayRef array = static_cast<CFArrayRef>(value);
  const CFIndex n = CFArrayGetCount(array);
  if (n <= 0) return 0;
  // Zero-filled, so a skipped element keeps a NULL key and reverse false.
  auto *entries = static_cast<BackAutoReverseEntry *>(std::calloc(static_cast<size_t>(n), sizeof(BackAutoReverseEntry)));
  if (entries == nullptr) return -108;
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(array, i);
    // A bad element still occupies its slot: of three elements with a string in the middle, *count
    // is 3 and entry 1 has no key.
    if (element == nullptr || CFGetTypeID(element) != CFDictionaryGetTypeID()) continue;
    CFDictionaryRef item = static_cast<CFDictionaryRef>(element);
    CFTypeRef key = CFDictionaryGetValue(item, CFSTR("Key"));
    // Copied so that the entry outlives the dictionary it was read from.
    if (IsString(key)) entries[i].key = CFStringCreateCopy(kCFAllocatorDefault, static_cast<CFStringRef>(key));
    CFTypeRef reverse = CFDictionaryGetValue(item, CFSTR("Reverse"));
    // Only a CFBoolean is read; a number 1 or a string "true" leaves reverse false.
    if (reverse && CFGetTypeID(reverse) == CFBooleanGetTypeID())
      entries[i].reverse = CFBooleanGetValue(static_cast<CFBooleanRef>(reverse));
  }
  *count = static_cast<SInt32>(n);
  *list = entries;
  return 0;
}

OSStatus UtilFinishing_SetupBackAutoSettings(BackAutoReverseSetting *record, CFDictionaryRef section) {
  if (record == nullptr) return -50;
  if (section == nullptr) return 0;
  CFTypeRef value = CFDictionaryGetValue(section, CFSTR("BackAutoReverseSetting"));
  if (value == nullptr || CFGetTypeID(value) != CFDictionaryGetTypeID()) return 0;
  CFDictionaryRef setting = static_cast<CFDictionaryRef>(value);
  // Releases what an earlier set-up stored. The record must have been zero-filled before its first
  // use, or this would free stray pointers. It runs only once a valid setting is found, so without
  // one the old content stays.
  UtilFinishing_ClearBackAutoSettings(record);
  record->present = true;
  // Kept by the record: the section is usually released right after set-up.
  CFTypeRef binding = CFDictionaryGetValue(setting, CFSTR("BindingKey"));
  if (IsString(binding)) record->bindingKey = static_cast<CFStringRef>(CFRetain(binding));
  // The result is not needed: on failure the outputs are 0 and NULL, which
  // UtilFinishing_IsBackAutoSettings treats as not mirrored.
  UtilFinishing_SetupBindingSetting(setting, CFSTR("UDShift"), &record->udCount, &record->udItems);
  UtilFinishing_SetupBindingSetting(setting, CFSTR("LRShift"), &record->lrCount, &record->lrItems);
  return 0;
}

SInt32 UtilFinishing_ClearBackAutoSettings(BackAutoReverseSetting *record) {
  if (record == nullptr) return 1;
  ReleaseEntries(record->udItems, record->udCount);
  ReleaseEntries(record->lrItems, record->lrCount);
  if (record->bindingKey) CFRelease(record->bindingKey);
  // Zeroing the pointers and counts lets the record be cleared again or set up anew without a
  // double release.
  std::memset(record, 0, sizeof *record);
  return 1;
}

Boolean UtilFinishing_IsBackAutoSettings(PMPrintSession session, const BackAutoReverseSetting *record,
                                         CFStringRef shiftKey) {
  if (session == nullptr || record == nullptr || shiftKey == nullptr) return false;
  if (EqualIgnoringCase(shiftKey, CFSTR("FrontUDShift")) || EqualIgnoringCase(shiftKey, CFSTR("FrontLRShift")))
    return false;
  if (GetPPDDict(session) == nullptr) return false;
  CFStringRef autoSetup = nullptr;
  // Only "False" switches the mirroring off; a missing key or another value leaves the decision to
  // the lists.
  if (PDECustomGetJobTicketPPDDict(session, kFinishingBackAutoSetupKey, &autoSetup) == 0 &&
      EqualIgnoringCase(autoSetup, CFSTR("False")))
    return false;
  if (!record->present) return false;
  CFStringRef binding = nullptr;
  if (PDECustomGetJobTicketPPDDict(session, kFinishingBindingKey, &binding) != 0 || binding == nullptr)
    return false;

  const BackAutoReverseEntry *list = nullptr;
  SInt32 count = 0;
  if (EqualIgnoringCase(shiftKey, CFSTR("BackUDShift"))) {
    list = record->udItems;
    count = record->udCount;
  } else if (EqualIgnoringCase(shiftKey, CFSTR("BackLRShift"))) {
    list = record->lrItems;
    count = record->lrCount;
  }
  if (list == nullptr) return false;
  Boolean reverse = false;
  // The loop does not stop at a match, so the last of several entries with the same key decides.
  // Without a match the answer is false.
  for (SInt32 i = 0; i < count; ++i)
    if (EqualIgnoringCase(list[i].key, binding)) reverse = list[i].reverse;
  return reverse;
}

CFStringRef convertImageShiftValue(CFStringRef text, CFStringRef direction, PMPrintSession session,
                                   const BackAutoReverseSetting *record, CFStringRef shiftKey) {
  if (text == nullptr) return nullptr;
  char buffer[kNumberBufferSize];
  if (!CFStringGetCString(text, buffer, kNumberBufferSize, kCFStringEncodingUTF8))
    return CFStringCreateCopy(kCFAllocatorDefault, text);
  size_t consumed = 0;
  // Only the leading number counts: "5abc" is read as 5, and a text without a number as 0.
  double v = ReadLeadingDecimal(buffer, &consumed);
  // The unit comes from IsMetric() here but from the caller's metric argument in the validation,
  // so the two must agree or a length is checked in one unit and stored in another.
  if (!IsMetric()) v *= kMillimetresPerInch;
  v *= 10.0;
  // "0.5" inches becomes 12.7 mm and then 127 tenths; "Up" makes it -127, and a mirrored back side
  // turns it into 127 again. Other directions, and NULL, keep the sign.
  if (direction && (CFEqual(direction, CFSTR("Up")) || CFEqual(direction, CFSTR("Left")))) v = -v;
  if (UtilFinishing_IsBackAutoSettings(session, record, shiftKey)) v = -v;
  // 1e255 x 254 at most: well inside the buffer.
  char out[400];
  // Rounds to whole tenths: "0.04" mm with "Up" is -0.4 here and prints as "-0", which the next
  // step turns into "0".
  std::snprintf(out, sizeof out, "%-.0f", v);
  // Whatever rounds to zero is written "0", never "-0".
  if (std::strcmp(out, "-0") == 0) std::strcpy(out, "0");
  return CFStringCreateWithCString(kCFAllocatorDefault, out, kCFStringEncodingUTF8);
}

// Mirrors the direction only. convertImageShiftValue applies the mirroring itself, so it needs the
// original direction: given the "Down" returned here for "Up", it would negate again and undo the
// effect.
CFStringRef convertImageShiftRadioValue(CFStringRef direction, PMPrintSession session,
                                        const BackAutoReverseSetting *record, CFStringRef shiftKey) {
  if (direction == nullptr || !UtilFinishing_IsBackAutoSettings(session, record, shiftKey)) return direction;
  if (CFEqual(direction, CFSTR("Up"))) return CFSTR("Down");
  if (CFEqual(direction, CFSTR("Down"))) return CFSTR("Up");
  if (CFEqual(direction, CFSTR("Left"))) return CFSTR("Right");
  if (CFEqual(direction, CFSTR("Right"))) return CFSTR("Left");
  return direction;
}

}  // extern "C"
