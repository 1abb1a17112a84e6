// The check of an edit field's text at OK: lengths, characters and the range
// of a number, with the localized message and its caution alert.
#include "bound_internal.h"
#include "core/pde_core.h"
#include "dialogs/alerts.h"
#include "text/localized_format.h"

namespace {

// Finds the first rule that an edit field's text breaks and turns it into a number, a localized
// message and, on request, an alert. PDEControlDataCheckTextEx does the checking and hands the
// message to its caller, who must release it. PDEControlDataCheckTextAndShowAlertArgument calls
// it, shows and releases the message, and reduces the number to true or false. The numbers leave
// this code as plain integers, so changing one changes what callers see.
enum {
  kCheckValid = 0,
  kCheckEmpty = 1,
  kCheckTooShort = 2,
  kCheckTooLong = 3,
  kCheckOutOfRange = 4,
  kCheckIllegalCharacter = 6
};

// The message of key in the table "Core" with the arguments; NULL when the
// table has no such key. A translation that does not fit its arguments gives
// the key's own text.
CFStringRef CreateCoreMessage(CFStringRef key, const MyFormatArgument *args, CFIndex count) {
  // With a null default the lookup returns the key itself when there is no entry, so equality with
  // the key means missing. A translation spelled exactly like its key counts as missing too.
  CFStringRef translated = CFBundleCopyLocalizedString(PDECoreGetBundle(), key, nullptr, CFSTR("Core"));
  const bool missing = translated == nullptr || CFEqual(translated, key);
  if (translated) CFRelease(translated);
  if (missing) return nullptr;
  return MyCreateLocalizedMessage(CFSTR("Core"), key, args, count);
}

// The argument only borrows the string, which must stay alive until the message has been built.
MyFormatArgument StringArg(CFStringRef s) { return MyFormatArgument{kMyFormatArgString, 0, s}; }
MyFormatArgument IntArg(SInt32 n) { return MyFormatArgument{kMyFormatArgInteger, n, nullptr}; }

}  // namespace

extern "C" {

SInt32 PDEControlDataCheckTextEx(PDEControlData *record, CFStringRef label, void *, void *, CFStringRef *message) {
  // Cleared first, so that every early return leaves the caller with null instead of an old
  // pointer.
  if (message) *message = nullptr;
  if (record == nullptr || record->kind != kControlKindEditUnicodeText || record->textRules == nullptr) return 0;
  const TextInfo *rules = record->textRules;
  CFStringRef text = record->text ? static_cast<CFStringRef>(record->text) : CFSTR("");
  const bool empty = CFStringGetLength(text) == 0;
  const SInt32 size = empty ? 0 : bound::TextSize(text, rules);
  const SInt32 number = empty ? 0 : CFStringGetIntValue(text);
  // The limit depends on the text: with a signed number and a MaxLength of 5, "-12345" passes and
  // "123456" does not.
  const SInt32 maxLength = bound::EffectiveMaxLength(rules, text, nullptr);

  SInt32 result = kCheckValid;
  UInt32 badCode = 0;
  // The order decides which error is reported when several apply. Empty text fails here only if a
  // minimum length is set; otherwise it can still reach the range test, where it counts as 0 and
  // fails a range of 1 to 99.
  if (rules->MinLength > 0 && empty)
    result = kCheckEmpty;
  else if (rules->MinLength > 0 && size < rules->MinLength)
    result = kCheckTooShort;
  else if (maxLength > 0 && size > maxLength)
    result = kCheckTooLong;
  else if (!empty && !MyCheckCFString(text, rules, &badCode))
    result = kCheckIllegalCharacter;
  else if (rules->TextType == kTextTypeDigit && (record->minimum != 0 || record->maximum != 0)) {
    const SInt32 upper = record->maximum > record->minimum ? record->maximum : record->minimum;
    if (number < record->minimum || number > upper) result = kCheckOutOfRange;
  }
  if (result == kCheckValid || message == nullptr) return result;

  CFStringRef name = label ? label : CFSTR("");
  switch (result) {
    case kCheckEmpty:
    case kCheckTooShort:
      // A minimum of 1 only asks for some text, so its message takes no number.
      if (rules->MinLength == 1) {
        MyFormatArgument args[] = {StringArg(name)};
        *message = CreateCoreMessage(CFSTR("TextLengthAlert"), args, 1);
      } else {
        MyFormatArgument args[] = {StringArg(name), IntArg(rules->MinLength)};
        *message = CreateCoreMessage(CFSTR("TextMinLengthAlert"), args, 2);
      }
      break;
    case kCheckTooLong: {
      // The message names the limit from the rules, not the effective one that was compared.
      MyFormatArgument args[] = {StringArg(name), IntArg(rules->MaxLength)};
      *message = CreateCoreMessage(CFSTR("TextMaxLengthAlert"), args, 2);
      break;
    }
    case kCheckOutOfRange: {
      MyFormatArgument args[] = {StringArg(name), IntArg(record->minimum), IntArg(record->maximum)};
      *message = CreateCoreMessage(CFSTR("InputRangeAlert"), args, 3);
      break;
    }
    case kCheckIllegalCharacter: {
      // Built from a full 32-bit code, so a character outside the 16-bit range stays whole. It is
      // released only after the message has been formatted.
      CFStringRef bad = badCode ? UCCreateCFStringFrom32BitCode(badCode) : nullptr;
      MyFormatArgument args[] = {StringArg(name), StringArg(text), StringArg(bad ? bad : CFSTR(""))};
      *message = CreateCoreMessage(CFSTR("IllegalTextAlert"), args, 3);
      if (bad) CFRelease(bad);
      break;
    }
    default:
      break;
  }
  return result;
}

Boolean PDEControlDataCheckTextAndShowAlertArgument(PDEControlData *record, CFStringRef label, void *reserved1,
                                                    void *reserved2, PMPrintSession session) {
  if (record == nullptr || record->kind != kControlKindEditUnicodeText) return true;
  CFStringRef message = nullptr;
  const SInt32 result = PDEControlDataCheckTextEx(record, label, reserved1, reserved2, &message);
  // A failure whose message is missing from the table shows no alert but still returns false.
  if (message) {
    MyShowAlertArgument(kAlertCautionAlert, message, nullptr, kMyAlertButtonsOK, 1, nullptr, nullptr, nullptr,
                        false, session);
    CFRelease(message);
  }
  return result == kCheckValid;
}

}  // extern "C"
