// Checked use of translated formats. Each conversion is formatted on its own
// with the one argument it names, so a translation can neither read an
// argument that was not given nor read one as the wrong type.
#include <string>
#include <vector>

#include "core/pde_core.h"
#include "localized_format.h"

namespace {

// Fills printf-like formats from translations with typed arguments, refusing a format that does
// not fit them. Parse splits the format into conversions and checks each against the argument it
// names; MyCreateStringWithCheckedFormat then joins literal text and separately formatted pieces.
// MyCreateLocalizedMessage puts the bundle lookup in front and falls back to the key when the
// translation is refused. Text is handled as UTF-16 units, so the offsets in a Conversion index
// the same string that Parse was given.
struct Conversion {
  size_t start = 0, end = 0;  // the conversion's text in the format
  int argument = -1;          // 0-based
  std::u16string conversion;        // "%" flags width precision conversion, without the position
  char16_t conv = 0;
};

// ok turns true only at the very end of Parse, so each early return there refuses the whole
// format. The conversions gathered up to then are incomplete and must not be used.
struct Parsed {
  bool ok = false;
  std::vector<Conversion> conversions;
};

constexpr int kMaxWidth = 64;  // a translation has no need for wider fields

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits at i (advancing); -1 when there are none or the number is too long.
int ReadNumber(const std::u16string &f, size_t *i) {
  if (*i >= f.size() || !IsDigit(f[*i])) return -1;
  long value = 0;
  while (*i < f.size() && IsDigit(f[*i])) {
    value = value * 10 + (f[*i] - u'0');
    // Too long a number gives -2, distinct from the -1 for no digits, which Parse accepts as an
    // omitted width or precision. The limit also keeps value from overflowing.
    if (value > 100000) return -2;
    ++*i;
  }
  return static_cast<int>(value);
}

std::u16string Units(CFStringRef s) {
  std::u16string out;
  if (s == nullptr) return out;
  const CFIndex n = CFStringGetLength(s);
  out.resize(static_cast<size_t>(n));
  if (n > 0) CFStringGetCharacters(s, CFRangeMake(0, n), reinterpret_cast<UniChar *>(out.data()));
  return out;
}

Parsed Parse(const std::u16string &f, const MyFormatArgument *args, CFIndex count) {
  Parsed result;
  int sequential = 0;
  bool anyNumbered = false, anyPlain = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') continue;
    Conversion c;
    c.start = i;
    size_t j = i + 1;
    if (j >= f.size()) return result;
    if (f[j] == u'%') {
      ++i;
      continue;
    }
    // Position "n$".
    size_t k = j;
    const int number = ReadNumber(f, &k);
    // In "%2$d" the 2 is a position and selects argument 1. In "%5d" no "$" follows, so j stays on
    // the 5, which is read again below as the width.
    if (number != -1 && k < f.size() && f[k] == u'$') {
      if (number < 1) return result;
      c.argument = number - 1;
      anyNumbered = true;
      j = k + 1;
    } else {
      c.argument = sequential++;
      anyPlain = true;
    }
    c.conversion = u"%";
    while (j < f.size() && std::u16string_view(u"-+ #0").find(f[j]) != std::u16string_view::npos) c.conversion += f[j++];
    // A "*" would take its width from a further argument, which the one-argument formatting cannot
    // supply.
    if (j < f.size() && f[j] == u'*') return result;
    size_t widthStart = j;
    const int width = ReadNumber(f, &j);
    // -1 means no width and passes; -2 and anything above kMaxWidth are refused.
    if (width < -1 || width > kMaxWidth) return result;
    c.conversion.append(f, widthStart, j - widthStart);
    if (j < f.size() && f[j] == u'.') {
      c.conversion += f[j++];
      if (j < f.size() && f[j] == u'*') return result;
      size_t precisionStart = j;
      const int precision = ReadNumber(f, &j);
      if (precision < -1 || precision > kMaxWidth) return result;
      c.conversion.append(f, precisionStart, j - precisionStart);
    }
    if (j >= f.size()) return result;
    c.conv = f[j];
    c.end = j + 1;
    // Only the named argument is checked for existence, so a translation may reorder, repeat or
    // leave out arguments.
    if (c.argument >= count || args == nullptr) return result;
    const UInt8 kind = args[c.argument].kind;
    if (std::u16string_view(u"diuxXo").find(c.conv) != std::u16string_view::npos) {
      if (kind != kMyFormatArgInteger) return result;
    } else if (c.conv == u'@') {
      // Strings take no flags, width or precision.
      if (kind != kMyFormatArgString || c.conversion != u"%") return result;
    } else {
      return result;  // length modifiers, %n, %s, %f, ...
    }
    c.conversion += c.conv;
    result.conversions.push_back(c);
    // The loop's ++i then lands on the first unit after the conversion.
    i = c.end - 1;
  }
  // Mixing "%1$d" with "%d" would leave it unclear which argument the plain one means.
  if (anyNumbered && anyPlain) return result;
  result.ok = true;
  return result;
}

CFStringRef MakeString(const std::u16string &s) {
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar *>(s.data()),
                                      static_cast<CFIndex>(s.size()));
}

// Literal text with "%%" made "%".
void AppendLiteral(std::u16string *out, const std::u16string &f, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    out->push_back(f[i]);
    // Skips the second half of a pair, so "100%%" comes out as "100%". The bound on to keeps the
    // look-ahead inside this stretch of literal text.
    if (f[i] == u'%' && i + 1 < to && f[i + 1] == u'%') ++i;
  }
}

}  // namespace

extern "C" {

Boolean MyFormatFitsArguments(CFStringRef format, const MyFormatArgument *args, CFIndex count) {
  if (format == nullptr) return false;
  return Parse(Units(format), args, count).ok;
}

CFStringRef MyCreateStringWithCheckedFormat(CFStringRef format, const MyFormatArgument *args, CFIndex count) {
  if (format == nullptr) return nullptr;
  const std::u16string f = Units(format);
  const Parsed parsed = Parse(f, args, count);
  if (!parsed.ok) return nullptr;
  std::u16string out;
  size_t at = 0;
  for (const Conversion &c : parsed.conversions) {
    AppendLiteral(&out, f, at, c.start);
    at = c.end;
    const MyFormatArgument &a = args[c.argument];
    CFStringRef piece = nullptr;
    if (c.conv == u'@') {
      // The argument's text is inserted as it is and never read as a format, so a "%" in it stays
      // a "%". A null string adds nothing.
      piece = a.string ? static_cast<CFStringRef>(CFRetain(a.string)) : nullptr;
    } else {
      CFStringRef conversion = MakeString(c.conversion);
      // The accepted integer conversions carry no length modifier and therefore read an int, which
      // is why the argument is cast to exactly that.
      if (conversion) piece = CFStringCreateWithFormat(nullptr, nullptr, conversion, static_cast<int>(a.integer));
      if (conversion) CFRelease(conversion);
    }
    if (piece) {
      out += Units(piece);
      CFRelease(piece);
    }
  }
  // Adds the text after the last conversion, or the whole format when it has none.
  AppendLiteral(&out, f, at, f.size());
  return MakeString(out);
}

CFStringRef MyCreateLocalizedMessage(CFStringRef table, CFStringRef key, const MyFormatArgument *args,
                                     CFIndex count) {
  if (key == nullptr) return nullptr;
  // The key doubles as the default value, so a missing translation gives the key itself as the
  // format.
  CFStringRef format = CFBundleCopyLocalizedString(PDECoreGetBundle(), key, key, table);
  CFStringRef message = format ? MyCreateStringWithCheckedFormat(format, args, count) : nullptr;
  if (format) CFRelease(format);
  // A translation that does not fit gives way to the key as format; if that does not fit either,
  // the key is returned unformatted. The caller owns the result in each case.
  if (message == nullptr) message = MyCreateStringWithCheckedFormat(key, args, count);
  if (message == nullptr) message = CFStringCreateCopy(nullptr, key);
  return message;
}

}  // extern "C"
