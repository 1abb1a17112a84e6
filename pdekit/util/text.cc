// Text helpers: NFC copies of settings, the local time text and the product
// name of a PPD.
#include <cups/ppd.h>

#include <cstring>

#include "util_internal.h"

// The copy has no length limit (0), and the caller must release it. Null input gives null.
CFMutableStringRef UTF8CreateChangeEncodingStr(CFStringRef str) {
  if (!str) return nullptr;
  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, str);
  if (!copy) return nullptr;
  CFStringNormalize(copy, kCFStringNormalizationFormC);
  return copy;
}

// Gives month/day/year and a 24-hour time in the default zone, with only the minutes padded: 9:05
// on 3 February 2026 reads "2/3/2026 9:05". The caller owns the result.
CFStringRef MyCreateFallbackTimeText(CFAbsoluteTime at) {
  CFTimeZoneRef zone = CFTimeZoneCopyDefault();
  if (!zone) return nullptr;
  CFGregorianDate d = CFAbsoluteTimeGetGregorianDate(at, zone);
  CFRelease(zone);
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d/%d/%d %d:%02d"),
                                  static_cast<int>(d.month), static_cast<int>(d.day),
                                  static_cast<int>(d.year), static_cast<int>(d.hour),
                                  static_cast<int>(d.minute));
}

CFStringRef CreateTimeFormatCFString(CFDateFormatterStyle dateStyle, CFDateFormatterStyle timeStyle) {
  // The clock is read once, so the fallback text shows the same moment the formatter was asked
  // for.
  CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
  CFStringRef text = nullptr;
  CFLocaleRef locale = CFLocaleCopyCurrent();
  if (locale) {
    CFDateFormatterRef formatter = CFDateFormatterCreate(kCFAllocatorDefault, locale, dateStyle, timeStyle);
    if (formatter) {
      text = CFDateFormatterCreateStringWithAbsoluteTime(kCFAllocatorDefault, formatter, now);
      CFRelease(formatter);
    }
    CFRelease(locale);
  }
  // The steps go from the locale's own form to the fixed one and then to an empty string, each
  // tried only if the one before gave null.
  if (!text) text = MyCreateFallbackTimeText(now);
  if (!text) text = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingASCII);
  return text;
}

CFStringRef CreateProductNameCFStringFromPPD(ppd_file_t *ppd) {
  if (!ppd || !ppd->product) return nullptr;
  const char *product = ppd->product;
  const char *open = std::strchr(product, '(');
  if (!open) return nullptr;
  const char *begin = open + 1;
  const char *close = std::strrchr(product, ')');
  // A ")" only before the "(" does not end the name.
  const char *end = (close && close >= begin) ? close : product + std::strlen(product);
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(begin), end - begin,
                                 kCFStringEncodingASCII, false);
}
