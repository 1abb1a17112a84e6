// Dates, time zones, locales and the ICU-backed date formatter.
#include <unicode/udat.h>
#include <unicode/ucal.h>
#include <unicode/uloc.h>

#include "lazy_libraries.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "cf_private.h"
#include "cf_testing.h"

using namespace cfimpl;

// ---- Dates -------------------------------------------------------------------

CFStringRef __CFDate::CopyDescription() const {
  // No zone is passed, so the fields are in GMT, which the fixed "+0000" relies on. Fractions of a
  // second are cut off: 59.9 prints as 59.
  CFGregorianDate g = CFAbsoluteTimeGetGregorianDate(at, nullptr);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", int(g.year),
                int(g.month), int(g.day), int(g.hour), int(g.minute), int(g.second));
  return MakeString(buf);
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The clock counts from 1970 and CF time from the start of 2001 GMT, so the difference between
  // the two epochs is taken off.
  return double(ts.tv_sec) + ts.tv_nsec / 1e9 - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFDateGetTypeID(void) { return kTypeDate; }

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) { return new __CFDate(at); }

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
  auto *d = TypedArg<__CFDate>(theDate, kTypeDate, __func__);
  // A bad reference is reported and reads as 0, which is also the valid time 2001-01-01 00:00 GMT.
  return d ? d->at : 0;
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate) {
  return CFDateGetAbsoluteTime(theDate) - CFDateGetAbsoluteTime(otherDate);
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void *) {
  double a = CFDateGetAbsoluteTime(theDate), b = CFDateGetAbsoluteTime(otherDate);
  return a < b ? kCFCompareLessThan : a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// ---- Time zones ----------------------------------------------------------------

struct __CFTimeZone : cfimpl::Object {
  __CFTimeZone() : Object(kTypeTimeZone) {}
  ~__CFTimeZone() override { if (name) CFRelease(name); }
  CFStringRef name = nullptr;  // Olson name, or "GMT+0100" for a fixed offset
  bool fixed = false;
  double offset = 0;
  bool Equal(const Object &o) const override {
    auto &t = static_cast<const __CFTimeZone &>(o);
    // Zones compare by name alone, and the offset of a fixed zone takes no part.
    return CFEqual(name, t.name);
  }
  CFStringRef CopyDescription() const override { return CFStringCreateCopy(nullptr, name); }
};

namespace {

__CFTimeZone *Tz(CFTypeRef cf) { return Cast<__CFTimeZone>(cf, kTypeTimeZone); }

std::string SystemZoneName() {
  // TZ wins over the ICU default, and an empty TZ counts as unset. The leading colon that POSIX
  // allows is dropped, so ":Asia/Tokyo" becomes "Asia/Tokyo".
  if (const char *tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
  UErrorCode err = U_ZERO_ERROR;
  UChar buf[128];
  int32_t n = ICU(ucal_getDefaultTimeZone)(buf, 128, &err);
  if (U_FAILURE(err) || n <= 0) return "GMT";
  return ToUTF8(std::u16string(reinterpret_cast<char16_t *>(buf), n));
}

// Lets unique_ptr close the calendar on every way out, including the early returns after an ICU
// error.
struct CalCloser {
  void operator()(UCalendar *c) const { ICU(ucal_close)(c); }
};

// Offset of zone `name` from GMT at `at`, in seconds.
double ZoneOffset(const std::string &name, CFAbsoluteTime at) {
  std::u16string z = FromUTF8(name);
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCalendar, CalCloser> cal(
      ICU(ucal_open)(reinterpret_cast<const UChar *>(z.data()), z.size(), "en_US", UCAL_GREGORIAN, &err));
  if (U_FAILURE(err)) return 0;
  // ICU counts milliseconds from 1970. Its calls do nothing once err holds a failure, so the
  // single check after the two reads also covers this one.
  ICU(ucal_setMillis)(cal.get(), (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0, &err);
  int32_t zone = ICU(ucal_get)(cal.get(), UCAL_ZONE_OFFSET, &err);
  int32_t dst = ICU(ucal_get)(cal.get(), UCAL_DST_OFFSET, &err);
  if (U_FAILURE(err)) return 0;
  // Both fields are in milliseconds. New York in July gives -18000000 + 3600000, which is -14400
  // seconds.
  return (zone + dst) / 1000.0;
}

CFTimeZoneRef MakeNamedZone(const std::string &name) {
  auto *t = new __CFTimeZone;
  t->name = MakeString(name);
  return t;
}


}  // namespace

CFTypeID CFTimeZoneGetTypeID(void) { return kTypeTimeZone; }

CFTimeZoneRef CFTimeZoneCopySystem(void) { return MakeNamedZone(SystemZoneName()); }

// There is no separate default zone to set, so this builds a new object from the system zone on
// each call, which the caller releases.
CFTimeZoneRef CFTimeZoneCopyDefault(void) { return CFTimeZoneCopySystem(); }

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean) {
  std::string n = ToUTF8(name);
  // A NULL or non-string name also converts to empty text and ends here.
  if (n.empty()) return nullptr;
  std::u16string z = FromUTF8(n);
  UErrorCode err = U_ZERO_ERROR;
  UChar canon[128];
  UBool isSystem = false;
  // The lookup serves only to test whether ICU accepts the name. Its canonical form is dropped,
  // and the zone keeps the caller's spelling.
  ICU(ucal_getCanonicalTimeZoneID)(reinterpret_cast<const UChar *>(z.data()), z.size(), canon, 128,
                              &isSystem, &err);
  if (U_FAILURE(err)) return nullptr;
  return MakeNamedZone(n);
}

CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef, CFTimeInterval ti) {
  auto *t = new __CFTimeZone;
  t->fixed = true;
  t->offset = std::round(ti);
  // The sign goes into the name as its own character, so the digits use the absolute value. 19800
  // gives "GMT+0530" and -12600 gives "GMT-0330". Odd seconds stay in offset but do not show in
  // the name.
  int secs = int(std::fabs(t->offset));
  char buf[32];
  std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", ti < 0 ? '-' : '+', secs / 3600, secs / 60 % 60);
  t->name = MakeString(buf);
  return t;
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) {
  __CFTimeZone *t = Tz(tz);
  // The name belongs to the zone and is valid only while the zone lives.
  return t ? t->name : nullptr;
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
  __CFTimeZone *t = Tz(tz);
  if (!t) return 0;
  // A fixed zone has one offset at all times and needs no ICU. A named zone is looked up at the
  // given instant, so daylight saving counts.
  if (t->fixed) return t->offset;
  return ZoneOffset(ToUTF8(t->name), at);
}

// ---- Gregorian dates (proleptic, no library needed) ---------------------------

namespace {

// Days from 1970-01-01 to y-m-d (Howard Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day at its very end. January and
  // February therefore belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too: year -1 falls in era -1, not 0, which keeps yoe within 0
  // to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Counts days from 1 March: 1 March gives 0 and 1 January gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 the era is 4, yoe is 369 and doe is 135080, so 584388 + 135080 - 719468 gives
  // 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}

// Exact inverse of DaysFromCivil, again on years that start in March. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which reads as 1 January. The year then goes up by one, to
// 1970.
void CivilFromDays(long z, long *y, unsigned *m, unsigned *d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days gathered so far, so that a plain division by 365 gives the year within
  // the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz) {
  // Moves the time to the zone's wall clock and to the 1970 epoch, because CivilFromDays counts
  // from there.
  double local = at + (tz ? CFTimeZoneGetSecondsFromGMT(tz, at) : 0) +
                 kCFAbsoluteTimeIntervalSince1970;
  // Floor puts times before 1970 in the right day: -1 becomes day -1 with 86399 seconds left,
  // which is 1969-12-31 23:59:59.
  double days = std::floor(local / 86400.0);
  double rest = local - days * 86400.0;
  long y;
  unsigned m, d;
  CivilFromDays(static_cast<long>(days), &y, &m, &d);
  CFGregorianDate g;
  g.year = static_cast<SInt32>(y);
  g.month = static_cast<SInt8>(m);
  g.day = static_cast<SInt8>(d);
  int secs = static_cast<int>(std::floor(rest));
  g.hour = static_cast<SInt8>(secs / 3600);
  g.minute = static_cast<SInt8>(secs / 60 % 60);
  // The fraction stays in the seconds, while hour and minute are whole numbers.
  g.second = rest - g.hour * 3600 - g.minute * 60;
  return g;
}

CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate g, CFTimeZoneRef tz) {
  // Fields are not checked here, and an hour of 25 simply runs into the next day. The month must
  // be 1 to 12 for the day count to hold; CFGregorianDateIsValid can test that first.
  double local = DaysFromCivil(g.year, g.month, g.day) * 86400.0 + g.hour * 3600.0 +
                 g.minute * 60.0 + g.second - kCFAbsoluteTimeIntervalSince1970;
  if (!tz) return local;
  // The offset depends on the instant being sought, so it is looked up twice. For New York at
  // 05:00 on 2001-04-01, the day daylight saving began, the first lookup gives -5 h and a guess of
  // 10:00 GMT. At that instant the offset is -4 h, and the result is 09:00 GMT.
  double guess = local - CFTimeZoneGetSecondsFromGMT(tz, local);
  return local - CFTimeZoneGetSecondsFromGMT(tz, guess);
}

// Checks just the fields whose bits are set in unitFlags: 2 month, 4 day, 8 hour, 16 minute, 32
// second. A field whose bit is clear may hold a bad value and still pass.
Boolean CFGregorianDateIsValid(CFGregorianDate g, CFOptionFlags unitFlags) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if ((unitFlags & 2) && (g.month < 1 || g.month > 12)) return false;
  if ((unitFlags & 4)) {
    // The month is tested again because it indexes kDays, and the caller may have left its own bit
    // out.
    if (g.day < 1 || g.month < 1 || g.month > 12 || g.day > kDays[g.month - 1]) return false;
    // February has 29 days in the table, so the leap rule decides here: 2000 passes, 1900 does
    // not.
    bool leap = (g.year % 4 == 0 && g.year % 100 != 0) || g.year % 400 == 0;
    if (g.month == 2 && g.day == 29 && !leap) return false;
  }
  if ((unitFlags & 8) && (g.hour < 0 || g.hour > 23)) return false;
  if ((unitFlags & 16) && (g.minute < 0 || g.minute > 59)) return false;
  if ((unitFlags & 32) && (g.second < 0 || g.second >= 60)) return false;
  return true;
}

SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz) {
  double local = at + (tz ? CFTimeZoneGetSecondsFromGMT(tz, at) : 0);
  // Days count from 2001-01-01 here, with no shift to 1970. The double modulo keeps earlier days
  // positive: a time of -1 is day -1, which becomes 6 and returns 7, a Sunday.
  long days = static_cast<long>(std::floor(local / 86400.0));
  // 2001-01-01 was a Monday.
  long dow = ((days % 7) + 7) % 7;
  return static_cast<SInt32>(dow + 1);
}

// ---- Locales -----------------------------------------------------------------

struct __CFLocale : cfimpl::Object {
  __CFLocale() : Object(kTypeLocale) {}
  ~__CFLocale() override { if (ident) CFRelease(ident); }
  CFStringRef ident = nullptr;
  bool Equal(const Object &o) const override {
    return CFEqual(ident, static_cast<const __CFLocale &>(o).ident);
  }
  CFStringRef CopyDescription() const override { return CFStringCreateCopy(nullptr, ident); }
};

// CFLocaleGetValue compares these keys with CFEqual, so a string with the same text works as well
// as the constant itself.
const CFLocaleKey kCFLocaleIdentifier = CFSTR("locale:id");
const CFLocaleKey kCFLocaleLanguageCode = CFSTR("kCFLocaleLanguageCodeKey");
const CFLocaleKey kCFLocaleCountryCode = CFSTR("kCFLocaleCountryCodeKey");
const CFLocaleKey kCFLocaleMeasurementSystem = CFSTR("kCFLocaleMeasurementSystemKey");
const CFLocaleKey kCFLocaleUsesMetricSystem = CFSTR("kCFLocaleUsesMetricSystemKey");

namespace cfimpl {

std::string CurrentLocaleId() {
  // Order matters: the first variable that is set and not empty decides, and the rest are not
  // read.
  const char *vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char *v : vars) {
    const char *val = std::getenv(v);
    if (!val || !*val) continue;
    std::string s = val;
    // Cuts off the encoding and modifier, so "ja_JP.UTF-8" gives "ja_JP". This also turns
    // "C.UTF-8" into "C" for the test below.
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return "en_US";
    return s;
  }
  return "en_US";
}

std::vector<std::string> PreferredLanguages() {
  std::vector<std::string> out;
  // Appends a locale and then its bare language, skipping what is already listed. LANGUAGE
  // "ja_JP:en" with a current locale of en_US gives ja_JP, ja, en, en_US.
  auto add = [&](std::string s) {
    s = s.substr(0, s.find_first_of(".@"));
    if (s.empty() || s == "C" || s == "POSIX") return;
    for (const auto &x : out)
      if (x == s) return;
    out.push_back(s);
    std::string lang = s.substr(0, s.find('_'));
    if (lang != s) {
      for (const auto &x : out)
        if (x == lang) return;
      out.push_back(lang);
    }
  };
  if (const char *l = std::getenv("LANGUAGE"); l && *l) {
    std::string all = l;
    size_t at = 0;
    // The <= lets a trailing colon produce one last empty piece, which add drops.
    while (at <= all.size()) {
      size_t colon = all.find(':', at);
      add(all.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  }
  // Comes last so that the entries of LANGUAGE keep their precedence.
  add(CurrentLocaleId());
  return out;
}

}  // namespace cfimpl

namespace {

__CFLocale *Loc(CFTypeRef cf) { return Cast<__CFLocale>(cf, kTypeLocale); }

CFLocaleRef MakeLocale(const std::string &id) {
  auto *l = new __CFLocale;
  l->ident = MakeString(id);
  return l;
}

}  // namespace

CFTypeID CFLocaleGetTypeID(void) { return kTypeLocale; }

CFLocaleRef CFLocaleGetSystem(void) {
  // The static is initialised once, even when several threads make the first call together.
  static CFLocaleRef system = [] {
    CFLocaleRef l = MakeLocale("");
    // Callers get a reference they do not own, so the shared object must survive an extra
    // CFRelease.
    const_cast<__CFLocale *>(static_cast<const __CFLocale *>(l))->MakeImmortal();
    return l;
  }();
  return system;
}

CFLocaleRef CFLocaleCopyCurrent(void) { return MakeLocale(CurrentLocaleId()); }

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFLocaleIdentifier localeIdentifier) {
  if (!localeIdentifier) return nullptr;
  std::string id = ToUTF8(localeIdentifier);
  // "ja-JP" is stored as "ja_JP", because CFLocaleGetValue splits the identifier at an underscore.
  for (char &c : id)
    if (c == '-') c = '_';
  return MakeLocale(id);
}

CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale) {
  __CFLocale *l = Loc(locale);
  return l ? l->ident : nullptr;
}

CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFLocaleKey key) {
  __CFLocale *l = Loc(locale);
  if (!l) return nullptr;
  std::string id = ToUTF8(l->ident);
  // Values are interned so the Get rule holds without an owner.
  if (CFEqual(key, kCFLocaleIdentifier)) return l->ident;
  // "ja_JP" splits into "ja" and "JP". Without an underscore the whole identifier is the language
  // and the country stays empty.
  std::string lang = id.substr(0, id.find('_'));
  std::string country = id.find('_') == std::string::npos ? "" : id.substr(id.find('_') + 1, 2);
  if (CFEqual(key, kCFLocaleLanguageCode))
    return lang.empty() ? nullptr : __CFStringMakeConstantString(lang.c_str());
  if (CFEqual(key, kCFLocaleCountryCode))
    return country.empty() ? nullptr : __CFStringMakeConstantString(country.c_str());
  // An identifier without a country falls on the metric side.
  bool inches = country == "US" || country == "LR" || country == "MM";
  if (CFEqual(key, kCFLocaleMeasurementSystem)) return inches ? CFSTR("U.S.") : CFSTR("Metric");
  if (CFEqual(key, kCFLocaleUsesMetricSystem)) return inches ? kCFBooleanFalse : kCFBooleanTrue;
  return nullptr;
}

CFArrayRef CFLocaleCopyPreferredLanguages(void) {
  CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const std::string &l : PreferredLanguages()) {
    std::string tag = l;
    // Language tags use hyphens, the reverse of the change in CFLocaleCreate: "ja_JP" goes out as
    // "ja-JP".
    for (char &c : tag)
      if (c == '_') c = '-';
    CFStringRef s = MakeString(tag);
    CFArrayAppendValue(a, s);
    // The array's callbacks took their own reference, so this one must go or the string would
    // leak.
    CFRelease(s);
  }
  return a;
}

// ---- Date formatter ------------------------------------------------------------

namespace {
// Atomic because a test may switch it while other threads create formatters. Existing formatters
// do not look at it and go on working.
std::atomic<bool> gFormatterUnavailable{false};

struct DateFormatCloser {
  void operator()(UDateFormat *f) const { ICU(udat_close)(f); }
};
}  // namespace

void CFTestSetDateFormatterUnavailable(Boolean unavailable) {
  gFormatterUnavailable.store(unavailable);
}

const CFDateFormatterKey kCFDateFormatterTimeZone = CFSTR("kCFDateFormatterTimeZoneKey");

// Joins an ICU formatter with the CF values its getters hand out. The mutex guards fmt, format and
// changes to zone, while locale and the two styles stay as they were set at creation. The object
// owns one reference to each of locale, format and zone, and the unique_ptr closes the ICU handle.
struct __CFDateFormatter : cfimpl::Object {
  __CFDateFormatter() : Object(kTypeDateFormatter) {}
  ~__CFDateFormatter() override {
    if (locale) CFRelease(locale);
    if (format) CFRelease(format);
    if (zone) CFRelease(zone);
  }
  std::mutex mu;  // ICU formatters are not safe to share between threads
  std::unique_ptr<UDateFormat, DateFormatCloser> fmt;
  CFLocaleRef locale = nullptr;
  CFStringRef format = nullptr;
  CFTimeZoneRef zone = nullptr;
  CFDateFormatterStyle dateStyle = kCFDateFormatterNoStyle;
  CFDateFormatterStyle timeStyle = kCFDateFormatterNoStyle;

  // Reads the pattern back from ICU to keep format in step with fmt. Callers hold mu, except
  // during creation, when no other thread can have the object yet. The old string is released, so
  // one borrowed from CFDateFormatterGetFormat may not outlive the next CFDateFormatterSetFormat.
  void RefreshPattern() {
    UChar buf[256];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ICU(udat_toPattern)(fmt.get(), false, buf, 256, &err);
    if (format) CFRelease(format);
    // If the pattern cannot be read back, for instance because it exceeds 256 units, format
    // becomes an empty string and not NULL.
    format = MakeString16(U_SUCCESS(err) ? std::u16string(reinterpret_cast<char16_t *>(buf), n)
                                         : std::u16string());
  }
};

namespace {

__CFDateFormatter *Fmt(CFTypeRef cf) { return Cast<__CFDateFormatter>(cf, kTypeDateFormatter); }

UDateFormatStyle IcuStyle(CFDateFormatterStyle s) {
  switch (s) {
    case kCFDateFormatterShortStyle: return UDAT_SHORT;
    case kCFDateFormatterMediumStyle: return UDAT_MEDIUM;
    case kCFDateFormatterLongStyle: return UDAT_LONG;
    case kCFDateFormatterFullStyle: return UDAT_FULL;
    default: return UDAT_NONE;
  }
}

}  // namespace

CFTypeID CFDateFormatterGetTypeID(void) { return kTypeDateFormatter; }

CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle) {
  if (gFormatterUnavailable.load()) return nullptr;
  std::string id = locale ? ToUTF8(CFLocaleGetIdentifier(locale)) : CurrentLocaleId();
  CFTimeZoneRef zone = CFTimeZoneCopyDefault();
  std::u16string z = Chars(CFTimeZoneGetName(zone));
  UErrorCode err = U_ZERO_ERROR;
  UDateFormatStyle ds = IcuStyle(dateStyle), ts = IcuStyle(timeStyle);
  UDateFormat *f;
  if (ds == UDAT_NONE && ts == UDAT_NONE) {
    // Both styles "none" is an empty pattern until one is set.
    f = ICU(udat_open)(UDAT_PATTERN, UDAT_PATTERN, id.c_str(),
                  reinterpret_cast<const UChar *>(z.data()), z.size(), u"", 0, &err);
  } else {
    // ICU takes the time style before the date style, the reverse of this function's own
    // parameters.
    f = ICU(udat_open)(ts, ds, id.c_str(), reinterpret_cast<const UChar *>(z.data()), z.size(),
                  nullptr, 0, &err);
  }
  // No formatter object exists yet to clean up, so the handle and the zone reference are let go by
  // hand.
  if (U_FAILURE(err) || !f) {
    if (f) ICU(udat_close)(f);
    CFRelease(zone);
    return nullptr;
  }
  auto *df = new __CFDateFormatter;
  df->fmt.reset(f);
  // Both branches give one owned reference, which the destructor releases. The zone below needs no
  // retain, since its reference came from CFTimeZoneCopyDefault.
  df->locale = locale ? static_cast<CFLocaleRef>(CFRetain(locale)) : CFLocaleCopyCurrent();
  df->zone = zone;
  df->dateStyle = dateStyle;
  df->timeStyle = timeStyle;
  df->RefreshPattern();
  return df;
}

CFLocaleRef CFDateFormatterGetLocale(CFDateFormatterRef formatter) {
  __CFDateFormatter *f = Fmt(formatter);
  return f ? f->locale : nullptr;
}

CFDateFormatterStyle CFDateFormatterGetDateStyle(CFDateFormatterRef formatter) {
  __CFDateFormatter *f = Fmt(formatter);
  return f ? f->dateStyle : kCFDateFormatterNoStyle;
}

CFDateFormatterStyle CFDateFormatterGetTimeStyle(CFDateFormatterRef formatter) {
  __CFDateFormatter *f = Fmt(formatter);
  return f ? f->timeStyle : kCFDateFormatterNoStyle;
}

CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter) {
  __CFDateFormatter *f = Fmt(formatter);
  if (!f) return nullptr;
  std::lock_guard<std::mutex> lock(f->mu);
  return f->format;
}

void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString) {
  __CFDateFormatter *f = Fmt(formatter);
  if (!f || !formatString) return;
  // The pattern change and the refresh happen under one lock, so another thread cannot format or
  // read the pattern between them.
  std::lock_guard<std::mutex> lock(f->mu);
  const std::u16string &p = Chars(formatString);
  ICU(udat_applyPattern)(f->fmt.get(), false, reinterpret_cast<const UChar *>(p.data()), p.size());
  f->RefreshPattern();
}

void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFStringRef key, CFTypeRef value) {
  __CFDateFormatter *f = Fmt(formatter);
  // The time zone is the one property supported. Another key, or a value that is not a time zone,
  // is ignored.
  if (!f || !CFEqual(key, kCFDateFormatterTimeZone) || !Tz(value)) return;
  std::lock_guard<std::mutex> lock(f->mu);
  auto *t = Tz(value);
  UErrorCode err = U_ZERO_ERROR;
  std::u16string name = Chars(t->name);
  // A fixed zone is named like "GMT+0530", so the ICU id is rebuilt from the offset with a colon:
  // 19800 gives "GMT+05:30".
  if (t->fixed) {
    int secs = int(t->offset);
    char buf[32];
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d", secs < 0 ? '-' : '+', std::abs(secs) / 3600,
                  std::abs(secs) / 60 % 60);
    name = FromUTF8(buf);
  }
  std::unique_ptr<UCalendar, CalCloser> cal(ICU(ucal_open)(reinterpret_cast<const UChar *>(name.data()),
                                                      name.size(), nullptr, UCAL_GREGORIAN, &err));
  // Leaving here keeps the previous calendar and zone together, as neither has been changed yet.
  if (U_FAILURE(err)) return;
  // ICU takes a copy of the calendar, so this one can be closed when the function ends.
  ICU(udat_setCalendar)(f->fmt.get(), cal.get());
  // Retain comes before release, because value may be the zone already held and this its last
  // reference.
  CFRetain(value);
  if (f->zone) CFRelease(f->zone);
  f->zone = static_cast<CFTimeZoneRef>(value);
}

CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef,
                                                        CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at) {
  __CFDateFormatter *f = Fmt(formatter);
  if (!f) return nullptr;
  std::lock_guard<std::mutex> lock(f->mu);
  UErrorCode err = U_ZERO_ERROR;
  UChar buf[512];
  int32_t n = ICU(udat_format)(f->fmt.get(), (at + kCFAbsoluteTimeIntervalSince1970) * 1000.0, buf,
                          512, nullptr, &err);
  // Text longer than the 512 units of buf is an ICU error too, so the caller gets NULL and not a
  // cut string.
  if (U_FAILURE(err)) return nullptr;
  return MakeString16(std::u16string(reinterpret_cast<char16_t *>(buf), n));
}

CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef alloc,
                                                CFDateFormatterRef formatter, CFDateRef date) {
  // Must be tested here, since CFDateGetAbsoluteTime answers 0 for NULL and the start of 2001
  // would be printed as if it were the date.
  if (!date) return nullptr;
  return CFDateFormatterCreateStringWithAbsoluteTime(alloc, formatter,
                                                     CFDateGetAbsoluteTime(date));
}
