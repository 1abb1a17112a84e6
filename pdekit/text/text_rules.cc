// Character rules, composed characters and display widths of edit-field text.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "coreservices.h"
#include "text_info.h"
#include "text_internal.h"

namespace pdekit_text {

// NULL and empty strings both give an empty vector, whose data() may be null, so callers pass it
// on together with its size. The units are a copy: the string may be released afterwards.
std::vector<UniChar> Characters(CFStringRef text) {
  std::vector<UniChar> out;
  if (text == nullptr) return out;
  const CFIndex n = CFStringGetLength(text);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  CFStringGetCharacters(text, CFRangeMake(0, n), out.data());
  return out;
}

// The break iterator keeps a pointer to text rather than a copy, so the buffer must outlive the
// walker and stay unchanged while it is in use. An empty text needs no iterator and counts as ok.
ClusterWalker::ClusterWalker(const UniChar *text, UInt32 length) : length_(length) {
  if (length == 0) {
    ok_ = true;
    return;
  }
  // ICU takes a signed 32-bit length, so a longer text is refused here, before the cast could turn
  // it negative; ok_ stays false.
  if (text == nullptr || length > 0x7FFFFFFF) return;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator *it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text),
                                 static_cast<int32_t>(length), &status);
  if (U_FAILURE(status) || it == nullptr) {
    if (it) ubrk_close(it);
    return;
  }
  iterator_ = it;
  ok_ = true;
}

ClusterWalker::~ClusterWalker() {
  if (iterator_) ubrk_close(static_cast<UBreakIterator *>(iterator_));
}

// Finds the first boundary strictly after index. Getting index back is the signal for no progress,
// which loops must test or they would never end.
UInt32 ClusterWalker::Next(UInt32 index) {
  if (iterator_ == nullptr || index >= length_) return index;
  const int32_t pos = ubrk_following(static_cast<UBreakIterator *>(iterator_), static_cast<int32_t>(index));
  if (pos == UBRK_DONE || pos <= static_cast<int32_t>(index)) return index;
  return std::min(static_cast<UInt32>(pos), length_);
}

UInt32 CodePointAt(const UniChar *text, UInt32 length, UInt32 index) {
  if (text == nullptr || index >= length) return 0;
  const UniChar c = text[index];
  // A high surrogate counts as half of a pair only when a low one follows: D83D DE00 gives 0x10000
  // + (0x3D << 10) + 0x200 = U+1F600. An unpaired surrogate is returned as its own unit value.
  if (c >= 0xD800 && c <= 0xDBFF && index + 1 < length) {
    const UniChar d = text[index + 1];
    if (d >= 0xDC00 && d <= 0xDFFF) return 0x10000u + ((static_cast<UInt32>(c) - 0xD800u) << 10) + (d - 0xDC00u);
  }
  return c;
}

}  // namespace pdekit_text

using pdekit_text::Characters;
using pdekit_text::ClusterWalker;
using pdekit_text::CodePointAt;

namespace {

bool InRange(UInt32 code, UInt32 low, UInt32 high) { return code >= low && code <= high; }

// Judges single characters only; whether the digits, commas and hyphens form a sensible list is
// not tested here.
bool IsPageListCharacter(UInt32 code) { return UnicodeIsDigit(code) || code == ',' || code == '-'; }

// Display width of one composed character for the record's text type.
SInt32 ClusterWidth(UInt32 firstCode, const TextInfo *info) {
  if (info && info->TextType == kTextTypeDefault2) return 1;
  return MyGetUniCharByteSize(firstCode);
}

// A negative count becomes 0. Cast directly, -1 would turn into 4294967295 and the list loops
// would run far past the array.
UInt32 ListCount(SInt32 count) { return count > 0 ? static_cast<UInt32>(count) : 0; }

// The field's text (new reference) and its selection clamped into the text.
CFStringRef CopyFieldText(ControlRef field, CFIndex *selStart, CFIndex *selEnd) {
  *selStart = *selEnd = 0;
  if (field == nullptr) return nullptr;
  CFStringRef text = nullptr;
  // On failure both offsets are still 0, so a caller may use them as an empty range without
  // testing the result first.
  if (GetControlData(field, kControlEntireControl, kControlEditTextCFStringTag, sizeof text, &text, nullptr) != noErr ||
      text == nullptr)
    return nullptr;
  const CFIndex n = CFStringGetLength(text);
  ControlEditTextSelectionRec sel{0, 0};
  // If the selection cannot be read, it stays empty and the whole text counts as unselected.
  if (GetControlData(field, kControlEntireControl, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr) == noErr) {
    CFIndex a = std::clamp<CFIndex>(sel.selStart, 0, n);
    CFIndex b = std::clamp<CFIndex>(sel.selEnd, 0, n);
    // The caller erases from a to b, which requires a <= b, so a reversed selection is put in
    // order.
    if (a > b) std::swap(a, b);
    *selStart = a;
    *selEnd = b;
  }
  return text;
}

// The field's text with its selection taken out.
std::vector<UniChar> RemainingFieldText(ControlRef field) {
  // The offsets count UTF-16 units, as the vector does. "12345" with selection 1 to 3 leaves
  // "145". Without a text the vector is empty and both offsets are 0, so the erase does nothing.
  CFIndex a = 0, b = 0;
  CFStringRef text = CopyFieldText(field, &a, &b);
  std::vector<UniChar> chars = Characters(text);
  if (text) CFRelease(text);
  chars.erase(chars.begin() + a, chars.begin() + b);
  return chars;
}

}  // namespace

extern "C" {

// ---- Character classes ----------------------------------------------------------------

Boolean UnicodeIsDigit(UInt32 code) { return InRange(code, '0', '9'); }
Boolean UnicodeIsXdigit(UInt32 code) {
  return UnicodeIsDigit(code) || InRange(code, 'A', 'F') || InRange(code, 'a', 'f');
}
Boolean UnicodeIsAlpha(UInt32 code) { return InRange(code, 'A', 'Z') || InRange(code, 'a', 'z'); }
Boolean UnicodeIsAlnum(UInt32 code) { return UnicodeIsDigit(code) || UnicodeIsAlpha(code); }
Boolean UnicodeIsCsym(UInt32 code) { return UnicodeIsAlpha(code) || code == '_'; }
Boolean UnicodeIsGraph(UInt32 code) { return InRange(code, 0x21, 0x7E) || code == 0xA5; }
Boolean UnicodeIsPrint(UInt32 code) { return InRange(code, 0x20, 0x7E) || code == 0xA5; }
Boolean UnicodeIsAscii(UInt32 code) { return code <= 0x7E || code == 0xA5; }
Boolean UnicodeIsUmGraph(UInt32 code) { return InRange(code, 0x21, 0x7E) || InRange(code, 0xA1, 0xFF); }
Boolean UnicodeIsControl(UInt32 code) { return code <= 0x1F || code == 0x7F; }

// ---- Filters ----------------------------------------------------------------------------

Boolean UnicodeKeyFilter(UInt32 code, SInt16 type, UInt32 permittedCount, const UniChar *permitted,
                         UInt32 forbiddenCount, const UniChar *forbidden) {
  // The permitted list is searched first, which is why it wins over the forbidden one. List
  // entries are 16-bit units, so a code point above U+FFFF matches neither list and is decided by
  // the type alone.
  if (permitted)
    for (UInt32 i = 0; i < permittedCount; ++i)
      if (permitted[i] == code) return true;
  if (forbidden)
    for (UInt32 i = 0; i < forbiddenCount; ++i)
      if (forbidden[i] == code) return false;
  switch (type) {
    case kTextTypeDigit: return UnicodeIsDigit(code);
    case kTextTypeXdigit: return UnicodeIsXdigit(code);
    case kTextTypeAlpha: return UnicodeIsAlpha(code);
    case kTextTypeAlnum: return UnicodeIsAlnum(code);
    case kTextTypeCsym: return UnicodeIsCsym(code);
    case kTextTypeGraph: return UnicodeIsGraph(code);
    case kTextTypePrint: return UnicodeIsPrint(code);
    case kTextTypeAscii: return UnicodeIsAscii(code);
    case kTextTypeUmGraph: return UnicodeIsUmGraph(code);
    case kTextTypeChapter:
    case kTextTypePageNum:
    case kTextTypePageNum2: return IsPageListCharacter(code);
    // The hyphen is accepted at any position, since the filter sees one character without its
    // place in the text.
    case kTextTypeSinDigit: return UnicodeIsDigit(code) || code == '-';
    default: return true;  // "default", "default2" and unknown types
  }
}

Boolean UnicodeKeyFilterWithTextInfo(UInt32 code, const TextInfo *info) {
  if (info == nullptr) return true;
  return UnicodeKeyFilter(code, info->TextType, ListCount(info->permittedCount), info->permitted,
                          ListCount(info->forbiddenCount), info->forbidden);
}

// Only the first code point of a composed character is tested: "e" followed by U+0301 is judged as
// "e". With the digit type, "1a2" gives false and *badCode 0x61. False with code 0 can mean an
// empty text or a failed break service.
Boolean MyCheckUniCharString(const UniChar *text, UInt32 length, const TextInfo *info, UInt32 *badCode) {
  if (badCode) *badCode = 0;
  if (text == nullptr || length == 0) return false;
  ClusterWalker walker(text, length);
  if (!walker.ok()) return false;
  UInt32 index = 0;
  while (index < length) {
    const UInt32 code = CodePointAt(text, length, index);
    if (!UnicodeKeyFilterWithTextInfo(code, info)) {
      if (badCode) *badCode = code;
      return false;
    }
    const UInt32 next = walker.Next(index);
    if (next <= index) break;
    index = next;
  }
  return true;
}

Boolean MyCheckCFString(CFStringRef text, const TextInfo *info, UInt32 *badCode) {
  std::vector<UniChar> chars = Characters(text);
  return MyCheckUniCharString(chars.data(), static_cast<UInt32>(chars.size()), info, badCode);
}

// Compacts the text in place: kept characters move towards the front and out never overtakes
// index, so the buffer needs no extra room. If the break service fails, text and length stay
// untouched and the result is false.
Boolean MyValidateUniCharString(UniChar *text, UInt32 *length, const TextInfo *info, SInt32 maxBytes) {
  if (text == nullptr || length == nullptr || *length == 0) return false;
  if (maxBytes == 0) {
    *length = 0;
    return true;
  }
  // Breaks are found in the original text: writing the kept characters back
  // into the same buffer must not change where later clusters begin.
  const std::vector<UniChar> source(text, text + *length);
  const UInt32 n = static_cast<UInt32>(source.size());
  ClusterWalker walker(source.data(), n);
  if (!walker.ok()) return false;
  UInt32 out = 0;
  SInt64 width = 0;
  UInt32 index = 0;
  while (index < n) {
    UInt32 next = walker.Next(index);
    if (next <= index) next = n;  // no further break: the rest is one unit
    const UInt32 code = CodePointAt(source.data(), n, index);
    if (UnicodeKeyFilterWithTextInfo(code, info)) {
      const SInt32 w = ClusterWidth(code, info);
      // The first accepted character that does not fit ends the text, even if a narrower one
      // follows: with a limit of 3, two wide characters and "b" leave just the first wide one.
      // Refused characters use up no width: digit type, limit 2, "1a23" gives "12".
      if (maxBytes > 0 && width + w > maxBytes) break;
      width += w;
      // The whole composed character is copied, so combining marks stay with their base.
      for (UInt32 i = index; i < next; ++i) text[out++] = source[i];
    }
    index = next;
  }
  // Characters are only ever removed, so an equal length means an unchanged text.
  const bool changed = out < n;
  *length = out;
  return changed;
}

// The caller must own a reference to *text, as it is released on replacement, and owns the new
// string afterwards. When false is returned, *text is still the old string.
Boolean MyValidateCFString(CFStringRef *text, const TextInfo *info, SInt32 maxBytes) {
  if (text == nullptr || *text == nullptr) return false;
  std::vector<UniChar> chars = Characters(*text);
  UInt32 length = static_cast<UInt32>(chars.size());
  if (!MyValidateUniCharString(chars.data(), &length, info, maxBytes)) return false;
  // The new string is made before the old one is released, so a failed creation leaves the caller
  // with a valid string.
  CFStringRef validated = CFStringCreateWithCharacters(nullptr, chars.data(), static_cast<CFIndex>(length));
  if (validated == nullptr) return false;
  CFRelease(*text);
  *text = validated;
  return true;
}

// ---- Code points and widths -----------------------------------------------------------

UInt32 UCFindComposedCharAtIndex(const UniChar *text, UInt32 length, UInt32 index, UInt32 *next) {
  if (next) *next = index;
  if (text == nullptr || index >= length) return 0;
  // Created on the first call that gets here and shared by later ones. A failed creation is
  // remembered too: from then on the function returns 0.
  static TextBreakLocatorRef locator = [] {
    TextBreakLocatorRef l = nullptr;
    if (UCCreateTextBreakLocator(nullptr, 0, kUCTextBreakClusterMask, &l) != noErr) l = nullptr;
    return l;
  }();
  if (locator == nullptr) return 0;
  UniCharArrayOffset end = 0;
  if (UCFindTextBreak(locator, kUCTextBreakClusterMask, 0, text, length, index, &end) != noErr || end <= index)
    return 0;
  if (next) *next = std::min<UInt32>(end, length);
  return CodePointAt(text, length, index);
}

// The caller releases the result. U+1F600 gives v = 0xF600, whose upper bits 0x3D make D83D and
// whose lower ten bits 0x200 make DE00. A code in the surrogate range passes through as a single
// unit.
CFStringRef UCCreateCFStringFrom32BitCode(UInt32 code) {
  UniChar units[2];
  CFIndex n = 0;
  if (code == 0 || code > 0x10FFFF) {
    n = 0;
  } else if (code <= 0xFFFF) {
    units[0] = static_cast<UniChar>(code);
    n = 1;
  } else {
    const UInt32 v = code - 0x10000;
    units[0] = static_cast<UniChar>(0xD800 + (v >> 10));
    units[1] = static_cast<UniChar>(0xDC00 + (v & 0x3FF));
    n = 2;
  }
  return CFStringCreateWithCharacters(nullptr, units, n);
}

Boolean IsFullWidthUnicodeChar(UInt32 code) {
  if (code <= 0x7E) return false;
  // Must come before the property look-up: Unicode classes some of these, such as U+00A7 and
  // U+20AC, as ambiguous, which would make them count 2.
  if (InRange(code, 0xA1, 0xFF) || code == 0x20AC) return false;
  if (code > 0x10FFFF) return false;
  const int32_t width = u_getIntPropertyValue(static_cast<UChar32>(code), UCHAR_EAST_ASIAN_WIDTH);
  // Ambiguous characters count as wide, so Greek alpha (U+03B1) takes 2, while half-width katakana
  // such as U+FF71 take 1.
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH || width == U_EA_AMBIGUOUS;
}

// These are display bytes, not encoded ones: U+3042 counts 2 here but takes 3 bytes in UTF-8.
SInt32 MyGetUniCharByteSize(UInt32 code) { return IsFullWidthUnicodeChar(code) ? 2 : 1; }

SInt32 UCGetEastAsianTextWidth(const UniChar *text, UInt32 length) {
  if (text == nullptr || length == 0) return 0;
  ClusterWalker walker(text, length);
  if (!walker.ok()) return 0;
  SInt64 width = 0;
  UInt32 index = 0;
  while (index < length) {
    const UInt32 next = walker.Next(index);
    if (next <= index) break;
    width += MyGetUniCharByteSize(CodePointAt(text, length, index));
    index = next;
  }
  // The sum is kept in 64 bits because two per character can exceed SInt32 for a huge text; the
  // result is capped instead of wrapping.
  return static_cast<SInt32>(std::min<SInt64>(width, 0x7FFFFFFF));
}

SInt32 MyGetUnicodeTextByteSize(const UniChar *text, UInt32 length) { return UCGetEastAsianTextWidth(text, length); }

SInt32 CFStringGetEastAsianWidth(CFStringRef text) {
  std::vector<UniChar> chars = Characters(text);
  return UCGetEastAsianTextWidth(chars.data(), static_cast<UInt32>(chars.size()));
}

SInt32 MyGetCFStringTextByteSize(CFStringRef text) { return CFStringGetEastAsianWidth(text); }

// ---- Edit fields ------------------------------------------------------------------------

SInt32 MyGetEditTextLength(ControlRef field) {
  return static_cast<SInt32>(RemainingFieldText(field).size());
}

SInt32 MyGetEditTextByteSize(ControlRef field) {
  // Width is measured after the selection is gone, so a base and a combining mark that become
  // neighbours count as one character.
  std::vector<UniChar> chars = RemainingFieldText(field);
  return UCGetEastAsianTextWidth(chars.data(), static_cast<UInt32>(chars.size()));
}

UInt32 MyGetEditTextUInt32CodeAtIndex(ControlRef field) {
  CFIndex a = 0, b = 0;
  // The selection offsets are fetched but not applied: a selected first character is still the one
  // returned.
  CFStringRef text = CopyFieldText(field, &a, &b);
  std::vector<UniChar> chars = Characters(text);
  if (text) CFRelease(text);
  if (chars.empty()) return 0;
  return UCFindComposedCharAtIndex(chars.data(), static_cast<UInt32>(chars.size()), 0, nullptr);
}

}  // extern "C"
