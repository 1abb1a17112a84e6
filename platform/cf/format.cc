// printf-style formats with %@, including positional arguments ("%2$@"), as
// translated formats use them.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "cf_private.h"

using namespace cfimpl;

namespace {

// The C type an argument is read as. va_arg must be given the type the caller really passed, or
// that argument and the ones after it are misread.
enum class ArgKind { None, Int, Long, LongLong, Size, IntMax, PtrDiff, Double, LongDouble, Ptr };

// One parsed conversion. The end is exclusive, argument indexes count from 0, and -1 means "not
// given".
struct Spec {
  size_t start = 0, end = 0;  // the text of the conversion in the format
  char conv = 0;
  std::string flags;
  int width = -1, precision = -1;
  int widthArg = -1, precisionArg = -1;  // argument index for '*'
  int arg = -1;
  std::string length;  // "hh", "h", "l", "ll", "q", "L", "z", "t", "j"
};

// One argument as read from the list. Only the member that matches its kind is filled; the others
// stay zero or null.
struct Arg {
  ArgKind kind = ArgKind::None;
  long long i = 0;
  long double ld = 0;
  double d = 0;
  const void *p = nullptr;
};

ArgKind KindFor(const Spec &s) {
  switch (s.conv) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
      if (s.length == "l") return ArgKind::Long;
      if (s.length == "ll" || s.length == "q") return ArgKind::LongLong;
      if (s.length == "z") return ArgKind::Size;
      if (s.length == "j") return ArgKind::IntMax;
      if (s.length == "t") return ArgKind::PtrDiff;
      // "h" and "hh" end here too: char and short are promoted to int when passed through "...".
      // Format narrows the value again when it prints.
      return ArgKind::Int;
    case 'D': case 'U': case 'O':
      return ArgKind::Long;
    case 'C':
      return ArgKind::Int;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return s.length == "L" ? ArgKind::LongDouble : ArgKind::Double;
    case 's': case 'S': case '@': case 'p': case 'n':
      return ArgKind::Ptr;
    default:
      return ArgKind::None;
  }
}

bool IsDigitC(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads digits and moves *i past them; with no digits the result is 0. The value stops growing
// once it reaches 100000, so it cannot overflow, but the remaining digits are still consumed:
// "1234567" gives 123456.
int ReadNumber(const std::u16string &f, size_t *i) {
  long v = 0;
  while (*i < f.size() && IsDigitC(f[*i])) {
    if (v < 100000) v = v * 10 + (f[*i] - u'0');
    ++*i;
  }
  return static_cast<int>(v);
}

// Parses the conversion starting at f[i] == '%'. Returns false for "%%" or
// an unknown conversion (then the text is copied as it is).
bool Parse(const std::u16string &f, size_t i, Spec *s, int *nextArg) {
  s->start = i++;
  // Reads an "n$" prefix and returns n - 1, or -1 if there is none. *at moves only on success, so
  // in "%10d" the digits stay unread and become the width, while "%2$@" gives index 1.
  auto positional = [&](size_t *at) -> int {
    size_t j = *at;
    if (j < f.size() && IsDigitC(f[j])) {
      size_t k = j;
      int n = ReadNumber(f, &k);
      if (k < f.size() && f[k] == u'$' && n > 0) {
        *at = k + 1;
        return n - 1;
      }
    }
    return -1;
  };
  int pos = positional(&i);
  while (i < f.size() && std::strchr("-+ #0'", char(f[i])) && f[i] < 0x80) s->flags += char(f[i++]);
  if (i < f.size() && f[i] == u'*') {
    ++i;
    int p = positional(&i);
    // A '*' without a position takes its argument before the conversion takes its own: in "%*d"
    // the width is argument 0 and the number is argument 1.
    s->widthArg = p >= 0 ? p : (*nextArg)++;
  } else if (i < f.size() && IsDigitC(f[i])) {
    s->width = ReadNumber(f, &i);
  }
  if (i < f.size() && f[i] == u'.') {
    ++i;
    if (i < f.size() && f[i] == u'*') {
      ++i;
      int p = positional(&i);
      s->precisionArg = p >= 0 ? p : (*nextArg)++;
    } else {
      // A lone '.' means precision 0, because ReadNumber finds no digits.
      s->precision = ReadNumber(f, &i);
    }
  }
  while (i < f.size() && std::strchr("hlqLztj", char(f[i])) && f[i] < 0x80) s->length += char(f[i++]);
  if (i >= f.size()) return false;
  char16_t c = f[i];
  // The range test comes first, as narrowing a character such as U+0164 to char would make it look
  // like 'd'.
  if (c >= 0x80 || !std::strchr("diuoxXcCsSp@fFeEgGaADUOn", char(c))) return false;
  s->conv = char(c);
  s->end = i + 1;
  s->arg = pos >= 0 ? pos : (*nextArg)++;
  return true;
}

// Fills with spaces up to the width, counted in UTF-16 units, and never shortens the text. "abc"
// at width 5 gets two spaces in front, or behind with the '-' flag.
void Pad(std::u16string *out, const std::u16string &text, const Spec &s, int width) {
  bool left = s.flags.find('-') != std::string::npos;
  size_t w = width > 0 ? size_t(width) : 0;
  if (!left) while (w > text.size()) { out->push_back(u' '); --w; }
  *out += text;
  if (left) while (w > text.size()) { out->push_back(u' '); --w; }
}

}  // namespace

namespace cfimpl {

// Works in two passes, because arguments can only be read front to back while positions may name
// them in another order. The first pass collects the conversions, then the argument types are
// settled and all values are read; the second pass writes the text.
std::u16string Format(const std::u16string &f, va_list argsIn) {
  std::vector<Spec> specs;
  int nextArg = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') continue;
    if (i + 1 < f.size() && f[i + 1] == u'%') { ++i; continue; }
    Spec s;
    if (Parse(f, i, &s, &nextArg)) {
      specs.push_back(s);
      // The loop's own increment then lands on the first character after the conversion.
      i = s.end - 1;
    }
  }
  // Work out each argument's type, then read them in order.
  std::vector<Arg> args;
  // Notes the type of one argument; the first conversion to name an index decides. For "%2$@ %1$d"
  // slot 1 becomes a pointer and slot 0 an int, so the int is read first. Indexes above 255 are
  // ignored, which bounds how many arguments are read.
  auto need = [&](int idx, ArgKind k) {
    if (idx < 0 || idx > 255) return;
    if (size_t(idx) >= args.size()) args.resize(idx + 1);
    if (args[idx].kind == ArgKind::None) args[idx].kind = k;
  };
  for (const Spec &s : specs) {
    need(s.widthArg, ArgKind::Int);
    need(s.precisionArg, ArgKind::Int);
    need(s.arg, KindFor(s));
  }
  va_list ap;
  // Reading from a copy leaves the caller's list where it was.
  va_copy(ap, argsIn);
  for (Arg &a : args) {
    switch (a.kind) {
      case ArgKind::None:  // a gap in positional arguments: an int, as C does
      case ArgKind::Int: a.i = va_arg(ap, int); break;
      case ArgKind::Long: a.i = va_arg(ap, long); break;
      case ArgKind::LongLong: a.i = va_arg(ap, long long); break;
      case ArgKind::Size: a.i = static_cast<long long>(va_arg(ap, size_t)); break;
      case ArgKind::IntMax: a.i = va_arg(ap, intmax_t); break;
      case ArgKind::PtrDiff: a.i = va_arg(ap, ptrdiff_t); break;
      case ArgKind::Double: a.d = va_arg(ap, double); break;
      case ArgKind::LongDouble: a.ld = va_arg(ap, long double); break;
      case ArgKind::Ptr: a.p = va_arg(ap, const void *); break;
    }
  }
  va_end(ap);
  auto argAt = [&](int idx) -> const Arg & {
    // Stands in for an index that was not read: its number is 0 and its pointer null, so "%@"
    // prints "(null)".
    static const Arg none;
    return idx >= 0 && size_t(idx) < args.size() ? args[idx] : none;
  };

  std::u16string out;
  size_t at = 0, si = 0;
  while (at < f.size()) {
    // The conversions were collected from left to right, so one running index is enough to match
    // them with the text.
    if (si < specs.size() && specs[si].start == at) {
      const Spec &s = specs[si++];
      int width = s.widthArg >= 0 ? int(argAt(s.widthArg).i) : s.width;
      int precision = s.precisionArg >= 0 ? int(argAt(s.precisionArg).i) : s.precision;
      // A copy, since the flags may change below while the parsed conversion stays as it is.
      Spec eff = s;
      if (width < 0 && s.widthArg >= 0) {  // negative '*' width means left-aligned
        eff.flags += '-';
        width = -width;
      }
      const Arg &a = argAt(s.arg);
      std::string cspec = "%" + eff.flags;
      if (width >= 0) cspec += std::to_string(width);
      // A negative precision from '*' is left out, which counts as no precision at all, as in C.
      if (precision >= 0) cspec += "." + std::to_string(precision);
      char buf[512];
      switch (s.conv) {
        case '@': {
          std::u16string text;
          if (!a.p) {
            text = u"(null)";
          } else {
            // The description is owned here and can be released once its characters are in text.
            CFStringRef d = CFCopyDescription(a.p);
            text = Chars(d);
            if (d) CFRelease(d);
          }
          // For "%@" and "%S" the precision counts UTF-16 units; for "%s" it counts bytes, before
          // they are decoded.
          if (precision >= 0 && size_t(precision) < text.size()) text.resize(precision);
          Pad(&out, text, eff, width);
          break;
        }
        case 's': {
          const char *p = static_cast<const char *>(a.p);
          std::string bytes = p ? p : "(null)";
          if (precision >= 0 && size_t(precision) < bytes.size()) bytes.resize(precision);
          Pad(&out, FromUTF8(bytes), eff, width);
          break;
        }
        case 'S': {
          const char16_t *p = static_cast<const char16_t *>(a.p);
          std::u16string text = p ? std::u16string(p) : u"(null)";
          if (precision >= 0 && size_t(precision) < text.size()) text.resize(precision);
          Pad(&out, text, eff, width);
          break;
        }
        case 'c':
          Pad(&out, FromUTF8(std::string(1, char(a.i))), eff, width);
          break;
        case 'C':
          Pad(&out, std::u16string(1, char16_t(a.i)), eff, width);
          break;
        case 'p':
          std::snprintf(buf, sizeof buf, (cspec + "p").c_str(), a.p);
          out += FromUTF8(buf);
          break;
        case 'n':
          // The pointer was still taken from the list, which keeps the arguments after it in step.
          break;  // never writes through an argument
        case 'd': case 'i': case 'D': {
          // The value is narrowed to the type the format names and then widened, so that "lld"
          // serves every length. With "%hhd", 300 prints as 44.
          std::snprintf(buf, sizeof buf, (cspec + "lld").c_str(),
                        s.length == "hh" ? (long long)(signed char)a.i
                        : s.length == "h" ? (long long)(short)a.i
                        : (s.length.empty() && s.conv != 'D') ? (long long)(int)a.i
                                                              : a.i);
          out += FromUTF8(buf);
          break;
        }
        case 'u': case 'o': case 'x': case 'X': case 'U': case 'O': {
          // A negative int was sign-extended when it was stored. Cutting it to the named size
          // undoes that: -1 with "%x" prints ffffffff rather than sixteen digits.
          unsigned long long v = static_cast<unsigned long long>(a.i);
          if (s.length == "hh") v = (unsigned char)v;
          else if (s.length == "h") v = (unsigned short)v;
          else if (s.length.empty() && s.conv != 'U' && s.conv != 'O') v = (unsigned int)v;
          // The old capital forms mean a long, and snprintf gets the lower-case letter with "ll".
          char conv = s.conv == 'U' ? 'u' : s.conv == 'O' ? 'o' : s.conv;
          std::snprintf(buf, sizeof buf, (cspec + "ll" + conv).c_str(), v);
          out += FromUTF8(buf);
          break;
        }
        default: {  // floating point
          // Goes by the type the argument was read as, since that decides which member holds the
          // value.
          if (a.kind == ArgKind::LongDouble)
            std::snprintf(buf, sizeof buf, (cspec + "L" + s.conv).c_str(), a.ld);
          else
            std::snprintf(buf, sizeof buf, (cspec + s.conv).c_str(), a.d);
          out += FromUTF8(buf);
          break;
        }
      }
      at = s.end;
      continue;
    }
    if (f[at] == u'%' && at + 1 < f.size() && f[at + 1] == u'%') {
      out.push_back(u'%');
      at += 2;
      continue;
    }
    // Plain text goes through here, and so does a '%' that Parse refused, together with the
    // characters after it.
    out.push_back(f[at++]);
  }
  return out;
}

}  // namespace cfimpl

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef,
                                                 CFStringRef format, va_list arguments) {
  if (!Str(format)) return nullptr;
  return MakeString16(Format(Chars(format), arguments));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringRef s = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, ap);
  va_end(ap);
  return s;
}
