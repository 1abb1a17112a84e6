// CFString: UTF-16 text, creation, conversion, comparison, search and the
// mutable-string edits.
#include <unicode/brkiter.h>
#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "lazy_libraries.h"

#include <charconv>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "cf_private.h"

using namespace cfimpl;

namespace cfimpl {

// Seal has to come after the text is in place, because it builds the ASCII copy from chars. The
// text must not change afterwards. The caller owns the returned reference.
CFStringRef MakeString16(std::u16string chars) {
  auto *s = new __CFString(false);
  s->chars = std::move(chars);
  s->Seal();
  return s;
}

// Not sealed: an ASCII copy would go stale at the first edit. Readers of that copy therefore check
// mutable_ first.
CFMutableStringRef MakeMutableString16(std::u16string chars) {
  auto *s = new __CFString(true);
  s->chars = std::move(chars);
  return s;
}

std::u16string FromUTF8(std::string_view utf8) {
  std::u16string out;
  if (!Decode(reinterpret_cast<const UInt8 *>(utf8.data()), utf8.size(), kCFStringEncodingUTF8,
              false, &out)) {
    // Malformed input: keep what can be read, byte by byte as Latin 1.
    out.clear();
    // This fallback means the function always yields text. The bytes 41 FF are not valid UTF-8, so
    // they become U+0041 U+00FF; anything Decode had already written is cleared first.
    for (unsigned char c : utf8) out.push_back(c);
  }
  return out;
}

std::string ToUTF8(const std::u16string &chars) {
  std::string out;
  // The '?' replaces what cannot be encoded, and -1 sets no byte limit, so the whole text is
  // converted.
  Encode(chars, 0, chars.size(), kCFStringEncodingUTF8, '?', false, &out, -1);
  return out;
}

CFStringRef MakeString(const std::string &utf8) { return MakeString16(FromUTF8(utf8)); }

std::string ToUTF8(CFTypeRef str) { return ToUTF8(Chars(str)); }

// StrArg is called only for its check of the argument; the text then comes from Chars, so a
// rejected argument reads as empty text. The reference points into the string object and holds
// only until that string is edited or released, which is why the editing functions copy their
// arguments.
const std::u16string &CharsArg(CFTypeRef str, const char *call) {
  StrArg(str, call);
  return Chars(str);
}

const std::u16string &Chars(CFTypeRef str) {
  // Never freed, so the returned reference stays valid even during process shutdown.
  static const std::u16string *empty = new std::u16string;
  __CFString *s = Str(str);
  return s ? s->chars : *empty;
}

}  // namespace cfimpl

// One unit of 0x80 or more leaves hasAscii unset, and CFStringGetCStringPtr then has nothing to
// offer. Below 0x80 each unit fits in one char, so the narrowing copy loses nothing.
void __CFString::Seal() {
  for (char16_t c : chars)
    if (c >= 0x80) return;
  ascii.assign(chars.begin(), chars.end());
  hasAscii = true;
}

// Depends on the units alone, so a mutable and an immutable string with equal text hash alike.
// Overflow wraps, as unsigned arithmetic does. Editing a string changes its hash, so it must not
// be edited while it serves as a key in a hashed collection.
CFHashCode __CFString::Hash() const {
  CFHashCode h = 1469598103934665603UL;
  for (char16_t c : chars) h = (h ^ c) * 1099511628211UL;
  return h;
}

CFStringRef __CFString::CopyDescription() const {
  // A mutable string gives a snapshot that later edits do not touch. An immutable one returns
  // itself with an extra reference, so the caller releases the result in either case.
  if (mutable_) return MakeString16(chars);
  Retain();
  return this;
}

namespace {

__CFString *MutableStr(CFMutableStringRef s, const char *call) {
  return MutableArg<__CFString>(s, kTypeString, call);
}

// Returns the input unchanged when ICU has no normalizer for the form or reports an error, so
// callers need no failure path.
std::u16string Normalized(const std::u16string &s, CFStringNormalizationForm form) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2 *n = nullptr;
  switch (form) {
    case kCFStringNormalizationFormD: n = ICU(unorm2_getNFDInstance)(&err); break;
    case kCFStringNormalizationFormKD: n = ICU(unorm2_getNFKDInstance)(&err); break;
    case kCFStringNormalizationFormC: n = ICU(unorm2_getNFCInstance)(&err); break;
    case kCFStringNormalizationFormKC: n = ICU(unorm2_getNFKCInstance)(&err); break;
  }
  if (!n || U_FAILURE(err)) return s;
  // A first guess that fits ordinary text. U+FDFA shows why a second pass exists: one unit gives a
  // buffer of 11, but its compatibility form needs 18.
  std::u16string out(s.size() * 3 + 8, u'\0');
  int32_t len = ICU(unorm2_normalize)(n, reinterpret_cast<const UChar *>(s.data()), s.size(),
                                 reinterpret_cast<UChar *>(out.data()), out.size(), &err);
  // On overflow ICU returns the length it needs, so the second call gets a buffer of exactly that
  // size. The error must be cleared first, because ICU functions do nothing when they are entered
  // with a failure code.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    err = U_ZERO_ERROR;
    out.assign(len, u'\0');
    len = ICU(unorm2_normalize)(n, reinterpret_cast<const UChar *>(s.data()), s.size(),
                           reinterpret_cast<UChar *>(out.data()), out.size(), &err);
  }
  if (U_FAILURE(err)) return s;
  out.resize(len);
  return out;
}

// Full folding can lengthen text, as when one sharp s becomes "ss". Positions in the result
// therefore do not map back to the input, and searching uses SimpleFold instead. One unit folds to
// at most three, so the buffer needs no retry.
std::u16string FullFold(const std::u16string &s) {
  UErrorCode err = U_ZERO_ERROR;
  std::u16string out(s.size() * 3 + 8, u'\0');
  int32_t len = ICU(u_strFoldCase)(reinterpret_cast<UChar *>(out.data()), out.size(),
                              reinterpret_cast<const UChar *>(s.data()), s.size(),
                              U_FOLD_CASE_DEFAULT, &err);
  if (U_FAILURE(err)) return s;
  out.resize(len);
  return out;
}

// The order of steps matters. Width folding may compose characters, so decomposition follows it;
// only then do accents stand as separate marks that can be dropped. With the diacritic and case
// flags, U+00C9 becomes E plus U+0301, then E, then e.
std::u16string Prepare(const std::u16string &s, CFStringCompareFlags flags) {
  std::u16string t = s;
  if (flags & kCFCompareWidthInsensitive) t = Normalized(t, kCFStringNormalizationFormKC);
  if (flags & (kCFCompareNonliteral | kCFCompareDiacriticInsensitive))
    t = Normalized(t, kCFStringNormalizationFormD);
  if (flags & kCFCompareDiacriticInsensitive) {
    std::u16string u;
    for (char16_t c : t)
      if (ICU(u_charType)(c) != U_NON_SPACING_MARK) u.push_back(c);
    t = u;
  }
  if (flags & kCFCompareCaseInsensitive) t = FullFold(t);
  return t;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares unit by unit, or digit run by digit run when numeric is set. With it "file10" sorts
// after "file9", because a run of two digits beats a run of one; without it '1' sorts before '9'
// and the result is reversed.
CFComparisonResult CompareUnits(const std::u16string &a, const std::u16string &b, bool numeric) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numeric && IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      // Skips leading zeros but keeps the last digit, so "000" and "0" both leave one digit to
      // compare. "007" and "7" count as equal, and the scan goes on after both runs.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == u'0') ++is;
      while (js + 1 < je && b[js] == u'0') ++js;
      size_t la = ie - is, lb = je - js;
      // Without leading zeros the longer run is the larger number, and equal lengths compare digit
      // by digit. Nothing is converted to an integer, so runs of any length work without overflow.
      if (la != lb) return la < lb ? kCFCompareLessThan : kCFCompareGreaterThan;
      for (size_t k = 0; k < la; ++k)
        if (a[is + k] != b[js + k])
          return a[is + k] < b[js + k] ? kCFCompareLessThan : kCFCompareGreaterThan;
      i = ie;
      j = je;
      continue;
    }
    // This is UTF-16 unit order, not code point order: a surrogate pair sorts before U+E000 to
    // U+FFFF.
    if (a[i] != b[j]) return a[i] < b[j] ? kCFCompareLessThan : kCFCompareGreaterThan;
    ++i;
    ++j;
  }
  // One text is used up here, so the one with units left over sorts later: "ab" comes before
  // "abc".
  if (i < a.size()) return kCFCompareGreaterThan;
  if (j < b.size()) return kCFCompareLessThan;
  return kCFCompareEqualTo;
}

// unique_ptr does not call its deleter on null, so a collator that failed to open is not closed.
struct CollatorCloser {
  void operator()(UCollator *c) const { ICU(ucol_close)(c); }
};

CFComparisonResult CompareLocalized(const std::u16string &a, const std::u16string &b,
                                    CFStringCompareFlags flags, const std::string &locale) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorCloser> coll(ICU(ucol_open)(locale.c_str(), &err));
  // Without a collator the comparison falls back to plain units, and of the options only the
  // numeric one still applies.
  if (U_FAILURE(err)) return CompareUnits(a, b, flags & kCFCompareNumerically);
  // Secondary strength ignores case but still sees accents; primary ignores both. The primary call
  // comes second so that it wins when both flags are set.
  if (flags & kCFCompareCaseInsensitive) ICU(ucol_setStrength)(coll.get(), UCOL_SECONDARY);
  if (flags & kCFCompareDiacriticInsensitive) ICU(ucol_setStrength)(coll.get(), UCOL_PRIMARY);
  if (flags & kCFCompareNumerically)
    ICU(ucol_setAttribute)(coll.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &err);
  UCollationResult r =
      ICU(ucol_strcoll)(coll.get(), reinterpret_cast<const UChar *>(a.data()), a.size(),
                   reinterpret_cast<const UChar *>(b.data()), b.size());
  return r == UCOL_LESS ? kCFCompareLessThan
                        : r == UCOL_GREATER ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// Search with 1:1 simple case folding so indexes map back to the original.
char16_t SimpleFold(char16_t c, bool fold) {
  if (!fold) return c;
  UChar32 f = ICU(u_foldCase)(c, U_FOLD_CASE_DEFAULT);
  // A fold outside the 16-bit range would need two units, so the original unit is kept. One unit
  // in, one unit out is what keeps search positions valid in the original text.
  return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

// Does no bounds check: the caller must ensure that at + find.size() does not pass the end of s.
// FindIn does so through its loop limits.
bool MatchAt(const std::u16string &s, CFIndex at, const std::u16string &find, bool fold) {
  for (size_t k = 0; k < find.size(); ++k)
    if (SimpleFold(s[at + k], fold) != SimpleFold(find[k], fold)) return false;
  return true;
}

// Expects from and to already checked by RangeArg. Only the case, backwards and anchored flags
// have an effect here. The result is written only on a hit, as a position in the whole string, not
// relative to from.
bool FindIn(const std::u16string &s, const std::u16string &find, CFIndex from, CFIndex to,
            CFStringCompareFlags flags, CFRange *result) {
  CFIndex n = find.size();
  // Empty search text is never found. The loops that collect all hits depend on this, since each
  // hit must move them forward by at least one unit.
  if (n == 0 || to - from < n) return false;
  bool fold = flags & kCFCompareCaseInsensitive;
  bool back = flags & kCFCompareBackwards;
  bool anchored = flags & kCFCompareAnchored;
  if (!back) {
    // In "abcabc" a forward search for "bc" finds position 1, and a backward one starts at 6 - 2 =
    // 4 and finds it there. An anchored search gives up after its first position.
    for (CFIndex i = from; i + n <= to; ++i) {
      if (MatchAt(s, i, find, fold)) {
        if (result) *result = CFRangeMake(i, n);
        return true;
      }
      if (anchored) break;
    }
  } else {
    // CFIndex is signed, so with from 0 the loop ends when i reaches -1.
    for (CFIndex i = to - n; i >= from; --i) {
      if (MatchAt(s, i, find, fold)) {
        if (result) *result = CFRangeMake(i, n);
        return true;
      }
      if (anchored) break;
    }
  }
  return false;
}

std::string LocaleName(CFLocaleRef locale) {
  // A NULL locale means the user's current one, for comparison as well as for case mapping.
  if (locale) return ToUTF8(CFLocaleGetIdentifier(locale));
  return CurrentLocaleId();
}

std::u16string CaseMap(const std::u16string &s, int which, const std::string &locale) {
  UErrorCode err = U_ZERO_ERROR;
  std::u16string out(s.size() * 3 + 8, u'\0');
  UChar *dst = reinterpret_cast<UChar *>(out.data());
  const UChar *src = reinterpret_cast<const UChar *>(s.data());
  int32_t len;
  if (which == 0)
    len = ICU(u_strToLower)(dst, out.size(), src, s.size(), locale.c_str(), &err);
  else if (which == 1)
    len = ICU(u_strToUpper)(dst, out.size(), src, s.size(), locale.c_str(), &err);
  else
    len = ICU(u_strToTitle)(dst, out.size(), src, s.size(), nullptr, locale.c_str(), &err);
  if (U_FAILURE(err)) return s;
  out.resize(len);
  return out;
}

bool IsWhitespaceOrNewline(char16_t c) {
  return ICU(u_isUWhiteSpace)(c) || c == u'\n' || c == u'\r';
}

}  // namespace

// ---- Constant strings -------------------------------------------------------

CFStringRef __CFStringMakeConstantString(const char *cStr) {
  // Holding the lock over both lookup and insertion keeps two threads from making different
  // objects for the same text. Equal text therefore gives the same pointer each time.
  static std::mutex *mu = new std::mutex;
  static auto *table = new std::unordered_map<std::string, CFStringRef>;
  if (!cStr) cStr = "";
  std::lock_guard<std::mutex> lock(*mu);
  auto it = table->find(cStr);
  if (it != table->end()) return it->second;
  auto *s = new __CFString(false);
  s->chars = FromUTF8(cStr);
  s->Seal();
  // The table hands out the same object again and again without a retain, so it must outlive any
  // release by a caller. Neither the table nor its strings are ever freed.
  s->MakeImmortal();
  table->emplace(cStr, s);
  return s;
}

// ---- Creation ----------------------------------------------------------------

CFTypeID CFStringGetTypeID(void) { return kTypeString; }

// Gives NULL when the bytes are not valid in the encoding. The length comes from strlen, so the
// text must contain no zero bytes: "AB" in little-endian UTF-16 would be cut after its first byte.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char *cStr,
                                      CFStringEncoding encoding) {
  if (!Require(cStr != nullptr, __func__, "NULL")) return nullptr;
  std::u16string out;
  if (!Decode(reinterpret_cast<const UInt8 *>(cStr), std::strlen(cStr), encoding, false, &out))
    return nullptr;
  return MakeString16(std::move(out));
}

// The text is copied all the same, so the caller's buffer is released at once, even when the bytes
// could not be decoded. After the call the buffer must not be used, unless the deallocator is
// kCFAllocatorNull. A NULL deallocator means plain free, so the buffer must then come from malloc.
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char *cStr,
                                            CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator) {
  CFStringRef s = CFStringCreateWithCString(alloc, cStr, encoding);
  if (cStr && contentsDeallocator != kCFAllocatorNull)
    CFAllocatorDeallocate(contentsDeallocator, const_cast<char *>(cStr));
  return s;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8 *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  // NULL bytes are accepted only together with a count of zero.
  if (!bytes && numBytes) return nullptr;
  std::u16string out;
  if (!Decode(bytes, numBytes, encoding, isExternalRepresentation, &out)) return nullptr;
  return MakeString16(std::move(out));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar *chars, CFIndex numChars) {
  // A negative count has to be refused here: converted to the unsigned length of a std::u16string
  // it would become enormous.
  if (numChars < 0 || (!chars && numChars)) return nullptr;
  return MakeString16(std::u16string(reinterpret_cast<const char16_t *>(chars), numChars));
}

// Copies, then releases the caller's buffer at once, as the C string variant does, and also when
// the count was refused.
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars,
                                               CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator) {
  CFStringRef s = CFStringCreateWithCharacters(alloc, chars, numChars);
  if (chars && contentsDeallocator != kCFAllocatorNull)
    CFAllocatorDeallocate(contentsDeallocator, const_cast<UniChar *>(chars));
  return s;
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                           CFStringEncoding encoding) {
  if (!pStr) return nullptr;
  // The first byte holds the length, 0 to 255, and the text follows without a terminator. It may
  // therefore contain zero bytes.
  return CFStringCreateWithBytes(alloc, pStr + 1, pStr[0], encoding, false);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
  __CFString *s = StrArg(theString, __func__);
  if (!s) return nullptr;
  // An immutable string is shared by adding a reference. A mutable one needs a real copy, or later
  // edits would show through.
  if (!s->mutable_) {
    s->Retain();
    return s;
  }
  return MakeString16(s->chars);
}

// Positions count UTF-16 units, so a range can cut a surrogate pair in half. Outside strict mode
// an overlong range is shortened: {3, 10} of "hello" gives "lo".
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
  __CFString *s = StrArg(str, __func__);
  CFIndex from, to;
  if (!s || !RangeArg(range, s->chars.size(), __func__, &from, &to)) return nullptr;
  return MakeString16(s->chars.substr(from, to - from));
}

CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char *buffer) {
  return CFStringCreateWithCString(alloc, buffer, kCFStringEncodingUTF8);
}

// The length argument is ignored, so it sets no limit on how far the string can grow.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
  return MakeMutableString16(std::u16string());
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  // A NULL source is reported and then read as empty text, so the result is an empty mutable
  // string and not NULL.
  return MakeMutableString16(CharsArg(theString, __func__));
}

// ---- Access and conversion ------------------------------------------------

CFIndex CFStringGetLength(CFStringRef theString) { return CharsArg(theString, __func__).size(); }

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  const std::u16string &c = CharsArg(theString, __func__);
  if (!IndexArg(idx, c.size(), __func__)) return 0;
  return c[idx];
}

// The buffer needs room for range.length units. No terminator is added, and fewer units are
// written when RangeArg shortens the range.
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar *buffer) {
  const std::u16string &c = CharsArg(theString, __func__);
  CFIndex from, to;
  if (!buffer || !RangeArg(range, c.size(), __func__, &from, &to)) return;
  std::memcpy(buffer, c.data() + from, (to - from) * sizeof(UniChar));
}

const UniChar *CFStringGetCharactersPtr(CFStringRef theString) {
  __CFString *s = StrArg(theString, __func__);
  // An edit can move the buffer of a mutable string, so no pointer is given out for one. Callers
  // must be ready for NULL and then use CFStringGetCharacters. The pointer is valid as long as the
  // string lives.
  if (!s || s->mutable_) return nullptr;
  return reinterpret_cast<const UniChar *>(s->chars.data());
}

Boolean CFStringGetCString(CFStringRef theString, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  const std::u16string &c = CharsArg(theString, __func__);
  std::string out;
  // One byte is held back for the terminator, and loss byte 0 forbids substitutes, so n falls
  // short when a unit cannot be encoded or does not fit. "hello" in ASCII needs a buffer of 6;
  // with 5 the limit is 4 and the call fails.
  CFIndex n = Encode(c, 0, c.size(), encoding, 0, false, &out, bufferSize - 1);
  // All or nothing: a partial conversion leaves an empty C string. A missing string reads as empty
  // text and would pass the count check, so it is tested separately.
  if (n != CFIndex(c.size()) || !Str(theString)) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = '\0';
  return true;
}

// One ASCII copy serves all the listed encodings, because they agree on bytes below 0x80. NULL is
// a normal answer, after which the caller should use CFStringGetCString. The pointer lives as long
// as the string.
const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  __CFString *s = StrArg(theString, __func__);
  if (!s || s->mutable_ || !s->hasAscii) return nullptr;
  switch (encoding) {
    case kCFStringEncodingASCII:
    case kCFStringEncodingUTF8:
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
      return s->ascii.c_str();
    default:
      return nullptr;
  }
}

// No Pascal form is stored, so callers must always be ready to use CFStringGetPascalString.
const char *CFStringGetPascalStringPtr(CFStringRef, CFStringEncoding) { return nullptr; }

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  const std::u16string &c = CharsArg(theString, __func__);
  std::string out;
  // One byte goes to the length, which itself cannot exceed 255. A buffer of 10 holds 9 bytes of
  // text, and one of 300 still only 255.
  CFIndex limit = bufferSize - 1 < 255 ? bufferSize - 1 : 255;
  CFIndex n = Encode(c, 0, c.size(), encoding, 0, false, &out, limit);
  if (n != CFIndex(c.size())) {
    buffer[0] = 0;
    return false;
  }
  buffer[0] = static_cast<unsigned char>(out.size());
  std::memcpy(buffer + 1, out.data(), out.size());
  return true;
}

// Returns the number of UTF-16 units converted, not bytes; the byte count goes to usedBufLen. With
// a NULL buffer nothing is written and no limit applies, so a first call can measure the space for
// a second one. Unlike CFStringGetCString, it keeps a partial result when the buffer is too small.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8 *buffer,
                         CFIndex maxBufLen, CFIndex *usedBufLen) {
  const std::u16string &c = CharsArg(theString, __func__);
  CFIndex from, to;
  // Cleared before the range check, so a failed call reports zero bytes as well.
  if (usedBufLen) *usedBufLen = 0;
  if (!RangeArg(range, c.size(), __func__, &from, &to)) return 0;
  std::string out;
  CFIndex n = Encode(c, from, to, encoding, lossByte, isExternalRepresentation, &out,
                     buffer ? maxBufLen : -1);
  if (buffer) std::memcpy(buffer, out.data(), out.size());
  if (usedBufLen) *usedBufLen = out.size();
  return n;
}

// Gives an upper bound per UTF-16 unit, without room for a terminator. Three bytes are enough for
// UTF-8: a single unit takes at most 3, and a surrogate pair takes 4 for its two units.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  CFIndex per;
  switch (encoding) {
    case kCFStringEncodingUTF8: per = 3; break;
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE: per = 2; break;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE: per = 4; break;
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin2:
    case kCFStringEncodingISOLatin9:
    case kCFStringEncodingWindowsLatin2:
    case kCFStringEncodingMacCentralEurRoman: per = 1; break;
    case kCFStringEncodingISO_2022_JP: per = 8; break;
    default: per = 4; break;
  }
  // Dividing first detects an overflow that the multiplication below could not report.
  if (length > LONG_MAX / per) return kCFNotFound;
  return length * per;
}

CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string) {
  // Three UTF-8 bytes per unit plus the terminator, so a string of 5 units asks for 16 bytes.
  return CFStringGetLength(string) * 3 + 1;
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char *buffer,
                                            CFIndex maxBufLen) {
  return CFStringGetCString(string, buffer, maxBufLen, kCFStringEncodingUTF8);
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString,
                                               CFStringEncoding encoding, UInt8 lossByte) {
  const std::u16string &c = CharsArg(theString, __func__);
  std::string out;
  CFIndex n = Encode(c, 0, c.size(), encoding, lossByte, true, &out, -1);
  // Units that could not be converted make the whole call fail, so the data never holds truncated
  // text.
  if (n != CFIndex(c.size())) return nullptr;
  return CFDataCreate(alloc, reinterpret_cast<const UInt8 *>(out.data()), out.size());
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data,
                                                     CFStringEncoding encoding) {
  if (!data) return nullptr;
  return CFStringCreateWithBytes(alloc, CFDataGetBytePtr(data), CFDataGetLength(data), encoding,
                                 true);
}

// ---- Comparison and search ------------------------------------------------

CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1,
                                                       CFStringRef theString2,
                                                       CFRange rangeToCompare,
                                                       CFStringCompareFlags compareOptions,
                                                       CFLocaleRef locale) {
  const std::u16string &a0 = CharsArg(theString1, __func__);
  CFIndex from, to;
  // Outside strict mode a bad range does not stop the comparison: the first string then counts as
  // empty. The range applies to the first string only; the second is compared whole.
  if (!RangeArg(rangeToCompare, a0.size(), __func__, &from, &to)) from = to = 0;
  std::u16string a = a0.substr(from, to - from);
  const std::u16string &b = CharsArg(theString2, __func__);
  // Localized comparison leaves case and accents to the collator. Otherwise both texts go through
  // Prepare with the same flags, so that their units can be compared directly.
  if (compareOptions & kCFCompareLocalized)
    return CompareLocalized(a, b, compareOptions, LocaleName(locale));
  return CompareUnits(Prepare(a, compareOptions), Prepare(b, compareOptions),
                      compareOptions & kCFCompareNumerically);
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                              CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
  return CFStringCompareWithOptionsAndLocale(theString1, theString2, rangeToCompare,
                                             compareOptions, nullptr);
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
  return CFStringCompareWithOptions(theString1, theString2,
                                    CFRangeMake(0, CFStringGetLength(theString1)),
                                    compareOptions);
}

// The result stays untouched when nothing is found, so the returned Boolean must be checked first.
Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind,
                                CFRange rangeToSearch, CFStringCompareFlags searchOptions,
                                CFRange *result) {
  const std::u16string &s = CharsArg(theString, __func__);
  CFIndex from, to;
  if (!RangeArg(rangeToSearch, s.size(), __func__, &from, &to)) return false;
  return FindIn(s, CharsArg(stringToFind, __func__), from, to, searchOptions, result);
}

// A miss is shown by location kCFNotFound. Location 0 is a real hit at the start.
CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind,
                     CFStringCompareFlags compareOptions) {
  CFRange r = CFRangeMake(kCFNotFound, 0);
  if (!CFStringFindWithOptions(theString, stringToFind,
                               CFRangeMake(0, CFStringGetLength(theString)), compareOptions, &r))
    r = CFRangeMake(kCFNotFound, 0);
  return r;
}

CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString,
                                              CFStringRef stringToFind, CFRange rangeToSearch,
                                              CFStringCompareFlags compareOptions) {
  const std::u16string &s = CharsArg(theString, __func__);
  CFIndex from, to;
  if (!RangeArg(rangeToSearch, s.size(), __func__, &from, &to)) return nullptr;
  std::vector<CFRange> found;
  // The scan moves upward from each hit, so the backwards flag is removed; with it the first hit
  // would be the last one in the text and the rest would be skipped. Hits come out in ascending
  // order.
  CFStringCompareFlags f = compareOptions & ~CFStringCompareFlags(kCFCompareBackwards);
  CFRange r;
  while (FindIn(s, CharsArg(stringToFind, __func__), from, to, f, &r)) {
    found.push_back(r);
    // Continues after the hit, so matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not
    // at 1.
    from = r.location + r.length;
    if (compareOptions & kCFCompareAnchored) break;
  }
  // No hits give NULL rather than an empty array.
  if (found.empty()) return nullptr;
  // Values are const CFRange *, copied in and freed by the array.
  static const CFArrayCallBacks kRangeCallBacks = {
      0,
      [](CFAllocatorRef, const void *v) -> const void * {
        // The ranges in found disappear when the function returns, so the array keeps its own heap
        // copy of each and frees it through the release callback.
        auto *copy = static_cast<CFRange *>(std::malloc(sizeof(CFRange)));
        if (copy) *copy = *static_cast<const CFRange *>(v);
        return copy;
      },
      [](CFAllocatorRef, const void *v) { std::free(const_cast<void *>(v)); },
      nullptr, nullptr};
  CFMutableArrayRef a = CFArrayCreateMutable(alloc, 0, &kRangeCallBacks);
  for (const CFRange &x : found) CFArrayAppendValue(a, &x);
  return a;
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
  const std::u16string &s = CharsArg(theString, __func__), &p = CharsArg(prefix, __func__);
  // A literal comparison, with no folding or normalization. An empty prefix always matches,
  // although a search for empty text finds nothing.
  return p.size() <= s.size() && s.compare(0, p.size(), p) == 0;
}

Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
  const std::u16string &s = CharsArg(theString, __func__), &p = CharsArg(suffix, __func__);
  // The size test must come first: the sizes are unsigned, and subtracting a longer suffix would
  // wrap around.
  return p.size() <= s.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Finds the whole visible character around an index, so that an edit does not split a base letter
// from its accent. For e, U+0301, x and index 1, the next boundary is 2 and the one before that is
// 0, which gives the range {0, 2}.
CFRange CFStringGetRangeOfComposedCharactersAtIndex(CFStringRef theString, CFIndex theIndex) {
  const std::u16string &s = CharsArg(theString, __func__);
  if (!IndexArg(theIndex, s.size(), __func__)) return CFRangeMake(kCFNotFound, 0);
  UErrorCode err = U_ZERO_ERROR;
  UBreakIterator *bi = ICU(ubrk_open)(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(s.data()),
                                 s.size(), &err);
  // Without a break iterator the single unit at the index is taken as the character.
  if (U_FAILURE(err)) return CFRangeMake(theIndex, 1);
  int32_t end = ICU(ubrk_following)(bi, theIndex);
  int32_t start = ICU(ubrk_preceding)(bi, end == UBRK_DONE ? s.size() : end);
  ICU(ubrk_close)(bi);
  if (end == UBRK_DONE) end = s.size();
  // Keeps the range from starting after the requested index if ICU finds no earlier boundary.
  if (start == UBRK_DONE || start > theIndex) start = theIndex;
  return CFRangeMake(start, end - start);
}

// Skips leading white space, takes one optional sign and stops at the first unit that is no ASCII
// digit: "  -42abc" gives -42. Text without a number gives 0.
SInt32 CFStringGetIntValue(CFStringRef str) {
  const std::u16string &s = CharsArg(str, __func__);
  size_t i = 0;
  while (i < s.size() && IsWhitespaceOrNewline(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  long long v = 0;
  bool any = false;
  while (i < s.size() && IsDigit(s[i])) {
    any = true;
    // Digits past this limit are still consumed but no longer added, so v cannot overflow however
    // long the number is. The limit lies far above INT_MAX, so the clamping below still sees that
    // the value is too large: "99999999999" gives 2147483647.
    if (v < (1LL << 40)) v = v * 10 + (s[i] - u'0');
    ++i;
  }
  if (!any) return 0;
  if (neg) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<SInt32>(v);
}

double CFStringGetDoubleValue(CFStringRef str) {
  const std::u16string &s = CharsArg(str, __func__);
  size_t i = 0;
  while (i < s.size() && IsWhitespaceOrNewline(s[i])) ++i;
  std::string ascii;
  // Parsing needs plain chars, so the copy ends at the first non-ASCII unit. Text after the number
  // does no harm: "1.5 pt" gives 1.5.
  for (; i < s.size() && s[i] < 0x80; ++i) ascii.push_back(char(s[i]));
  const char *p = ascii.c_str();
  // from_chars rejects a leading plus sign, so it is skipped here.
  if (*p == '+') ++p;
  double d = 0;
  // Unlike strtod, from_chars ignores the C locale, so the decimal separator is always a point. It
  // leaves d at 0 when there is no number or when the value is out of range.
  std::from_chars(p, ascii.c_str() + ascii.size(), d);
  return d;
}

// ---- Mutation -----------------------------------------------------------------

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m) return;
  std::u16string add = CharsArg(appendedString, __func__);  // may be the same string
  m->chars += add;
}

void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar *chars,
                              CFIndex numChars) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m || !chars || numChars <= 0) return;
  m->chars.append(reinterpret_cast<const char16_t *>(chars), numChars);
}

void CFStringAppendCString(CFMutableStringRef theString, const char *cStr,
                           CFStringEncoding encoding) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m || !cStr) return;
  std::u16string out;
  // Text that is not valid in the encoding is not appended at all, not even in part.
  if (Decode(reinterpret_cast<const UInt8 *>(cStr), std::strlen(cStr), encoding, false, &out))
    m->chars += out;
}

void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr,
                                CFStringEncoding encoding) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m || !pStr) return;
  std::u16string out;
  if (Decode(pStr + 1, pStr[0], encoding, false, &out)) m->chars += out;
}

// The format options are ignored. The argument list is read through here, so the caller must not
// take further values from it afterwards.
void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef,
                                      CFStringRef format, va_list arguments) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m || !StrArg(format, __func__)) return;
  m->chars += Format(CharsArg(format, __func__), arguments);
}

void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                          CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringAppendFormatAndArguments(theString, formatOptions, format, ap);
  va_end(ap);
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
  __CFString *m = MutableStr(str, __func__);
  // The position just after the last unit is allowed as well, hence the + 1: "abc" accepts 0 to 3,
  // and 3 appends.
  if (!m || !IndexArg(idx, m->chars.size() + 1, __func__)) return;
  // Copied first, because the inserted string may be the very one being changed.
  std::u16string add = CharsArg(insertedStr, __func__);
  m->chars.insert(idx, add);
}

void CFStringDelete(CFMutableStringRef theString, CFRange range) {
  __CFString *m = MutableStr(theString, __func__);
  CFIndex from, to;
  if (!m || !RangeArg(range, m->chars.size(), __func__, &from, &to)) return;
  m->chars.erase(from, to - from);
}

void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
  __CFString *m = MutableStr(theString, __func__);
  CFIndex from, to;
  if (!m || !RangeArg(range, m->chars.size(), __func__, &from, &to)) return;
  // The replacement may be the target itself, so its text is taken before the edit.
  std::u16string rep = CharsArg(replacement, __func__);
  m->chars.replace(from, to - from, rep);
}

void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m) return;
  std::u16string rep = CharsArg(replacement, __func__);
  m->chars = rep;
}

// Collects all hits in the unchanged text first and edits afterwards, so replacement text is never
// searched again. Returns the number of replacements.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind,
                               CFStringRef replacementString, CFRange rangeToSearch,
                               CFStringCompareFlags compareOptions) {
  __CFString *m = MutableStr(theString, __func__);
  CFIndex from, to;
  if (!m || !RangeArg(rangeToSearch, m->chars.size(), __func__, &from, &to)) return 0;
  // Both texts are copied because either may be the string being edited.
  const std::u16string find = CharsArg(stringToFind, __func__);
  const std::u16string rep = CharsArg(replacementString, __func__);
  std::vector<CFRange> hits;
  CFStringCompareFlags f = compareOptions & ~CFStringCompareFlags(kCFCompareBackwards);
  bool anchored = compareOptions & kCFCompareAnchored;
  // Anchored and backwards together mean a single match at the end of the range. That needs the
  // original flags, since f would anchor at the start.
  if (anchored && (compareOptions & kCFCompareBackwards)) {
    CFRange r;
    if (FindIn(m->chars, find, from, to, compareOptions, &r)) hits.push_back(r);
  } else {
    CFRange r;
    CFIndex at = from;
    while (FindIn(m->chars, find, at, to, f, &r)) {
      hits.push_back(r);
      at = r.location + r.length;
      if (anchored) break;
    }
  }
  // Works from the last hit to the first, so the positions still to be handled stay correct.
  // Replacing "-" by "--" in "a-b-c" has hits at 1 and 3; doing 1 first would push the second one
  // to 4.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it)
    m->chars.replace(it->location, it->length, rep);
  return hits.size();
}

// Sets the string to exactly the given length, by cutting it or by repeating the pad text. "ab"
// padded with "xyz" to length 6 from index 1 adds y, z, x, y and becomes "abyzxy".
void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length,
                 CFIndex indexIntoPad) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m || length < 0) return;
  // Cutting comes before the pad string is read, so padString may be NULL when the string is only
  // shortened.
  if (length <= CFIndex(m->chars.size())) {
    m->chars.resize(length);
    return;
  }
  const std::u16string &pad = CharsArg(padString, __func__);
  // An empty pad text could never fill the string and would make the remainder below divide by
  // zero.
  if (pad.empty()) return;
  CFIndex k = indexIntoPad < 0 ? 0 : indexIntoPad % pad.size();
  while (CFIndex(m->chars.size()) < length) {
    m->chars.push_back(pad[k]);
    k = (k + 1) % pad.size();
  }
}

// Removes whole repeats of the trim text from both ends: "ababXab" trimmed by "ab" leaves "X".
void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString) {
  __CFString *m = MutableStr(theString, __func__);
  const std::u16string t = CharsArg(trimString, __func__);
  if (!m || t.empty()) return;
  std::u16string &s = m->chars;
  size_t start = 0;
  while (s.size() - start >= t.size() && s.compare(start, t.size(), t) == 0) start += t.size();
  // The second scan stops at start, so the two never overlap. "aaa" trimmed by "aa" loses the
  // first two units, and the one left is too short to match again.
  size_t end = s.size();
  while (end - start >= t.size() && s.compare(end - t.size(), t.size(), t) == 0) end -= t.size();
  s = s.substr(start, end - start);
}

void CFStringTrimWhitespace(CFMutableStringRef theString) {
  __CFString *m = MutableStr(theString, __func__);
  if (!m) return;
  std::u16string &s = m->chars;
  // A string of white space alone brings start up to end and becomes empty.
  size_t start = 0, end = s.size();
  while (start < end && IsWhitespaceOrNewline(s[start])) ++start;
  while (end > start && IsWhitespaceOrNewline(s[end - 1])) --end;
  s = s.substr(start, end - start);
}

void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale) {
  // CaseMap returns a new text, so the length may change, and a NULL locale uses the current one.
  if (__CFString *m = MutableStr(theString, __func__)) m->chars = CaseMap(m->chars, 0, LocaleName(locale));
}

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale) {
  if (__CFString *m = MutableStr(theString, __func__)) m->chars = CaseMap(m->chars, 1, LocaleName(locale));
}

void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale) {
  if (__CFString *m = MutableStr(theString, __func__)) m->chars = CaseMap(m->chars, 2, LocaleName(locale));
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm) {
  if (__CFString *m = MutableStr(theString, __func__)) m->chars = Normalized(m->chars, theForm);
}

// ---- Splitting and joining ----------------------------------------------------

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                  CFStringRef separatorString) {
  if (!StrArg(theString, __func__)) return nullptr;
  const std::u16string s = Chars(theString);
  const std::u16string sep = CharsArg(separatorString, __func__);
  CFMutableArrayRef a = CFArrayCreateMutable(alloc, 0, &kCFTypeArrayCallBacks);
  size_t at = 0;
  while (true) {
    // An empty separator counts as never found; otherwise it would match at every position without
    // moving forward. The whole text then becomes the only part.
    size_t hit = sep.empty() ? std::u16string::npos : s.find(sep, at);
    // With no further hit, npos as the count takes everything to the end. After a separator at the
    // very end, at equals the size, which substr accepts and turns into an empty part.
    CFStringRef part = MakeString16(s.substr(at, hit == std::u16string::npos ? hit : hit - at));
    CFArrayAppendValue(a, part);
    // The array holds its own reference through kCFTypeArrayCallBacks, so the one from
    // MakeString16 has to be given up here.
    CFRelease(part);
    if (hit == std::u16string::npos) break;
    at = hit + sep.size();
  }
  // The caller gets an immutable copy, and the working array is released.
  CFArrayRef result = CFArrayCreateCopy(alloc, a);
  CFRelease(a);
  return result;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef theArray,
                                             CFStringRef separatorString) {
  std::u16string out;
  const std::u16string &sep = CharsArg(separatorString, __func__);
  CFIndex n = CFArrayGetCount(theArray);
  for (CFIndex i = 0; i < n; ++i) {
    // The separator goes before every item but the first, so a single item stands alone and an
    // empty array gives an empty string.
    if (i) out += sep;
    out += Chars(CFArrayGetValueAtIndex(theArray, i));
  }
  return MakeString16(std::move(out));
}

// ---- Encodings ----------------------------------------------------------------

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) {
  return EncodingAvailable(encoding);
}

// Linux file names and terminals are UTF-8.
CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingUTF8; }

CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString) {
  __CFString *s = StrArg(theString, __func__);
  // ASCII is the answer exactly when CFStringGetCStringPtr can return its stored copy. In the
  // other cases, mutable strings included, the UTF-16 units are the stored form.
  return s && !s->mutable_ && s->hasAscii ? kCFStringEncodingASCII : kCFStringEncodingUnicode;
}

namespace {
struct EncodingName {
  CFStringEncoding enc;
  const char *iana;
  const char *name;
};
// Serves lookups in both directions. Each encoding has one row, so converting to the IANA name and
// back gives the same encoding.
constexpr EncodingName kEncodingNames[] = {
    {kCFStringEncodingMacRoman, "macintosh", "Western (Mac OS Roman)"},
    {kCFStringEncodingMacJapanese, "x-mac-japanese", "Japanese (Mac OS)"},
    {kCFStringEncodingWindowsLatin1, "windows-1252", "Western (Windows Latin 1)"},
    {kCFStringEncodingISOLatin1, "iso-8859-1", "Western (ISO Latin 1)"},
    {kCFStringEncodingASCII, "us-ascii", "Western (ASCII)"},
    {kCFStringEncodingUTF8, "utf-8", "Unicode (UTF-8)"},
    {kCFStringEncodingUTF16, "utf-16", "Unicode (UTF-16)"},
    {kCFStringEncodingUTF16BE, "utf-16be", "Unicode (UTF-16BE)"},
    {kCFStringEncodingUTF16LE, "utf-16le", "Unicode (UTF-16LE)"},
    {kCFStringEncodingUTF32, "utf-32", "Unicode (UTF-32)"},
    {kCFStringEncodingUTF32BE, "utf-32be", "Unicode (UTF-32BE)"},
    {kCFStringEncodingUTF32LE, "utf-32le", "Unicode (UTF-32LE)"},
    {kCFStringEncodingShiftJIS, "shift_jis", "Japanese (Shift JIS)"},
    {kCFStringEncodingDOSJapanese, "cp932", "Japanese (Windows, DOS)"},
    {kCFStringEncodingEUC_JP, "euc-jp", "Japanese (EUC)"},
    {kCFStringEncodingISO_2022_JP, "iso-2022-jp", "Japanese (ISO 2022-JP)"},
    {kCFStringEncodingISOLatin2, "iso-8859-2", "Central European (ISO Latin 2)"},
    {kCFStringEncodingISOLatin9, "iso-8859-15", "Western (ISO Latin 9)"},
    {kCFStringEncodingWindowsLatin2, "windows-1250", "Central European (Windows Latin 2)"},
    {kCFStringEncodingMacCentralEurRoman, "x-mac-ce", "Central European (Mac OS)"},
    {kCFStringEncodingGB_18030_2000, "gb18030", "Chinese (GB 18030)"},
    {kCFStringEncodingBig5, "big5", "Traditional Chinese (Big 5)"},
    {kCFStringEncodingEUC_KR, "euc-kr", "Korean (EUC)"},
};
}  // namespace

CFStringRef CFStringGetNameOfEncoding(CFStringEncoding encoding) {
  // The result is an immortal shared string that the caller does not own. An encoding outside the
  // table gives NULL.
  for (const auto &e : kEncodingNames)
    if (e.enc == encoding) return __CFStringMakeConstantString(e.name);
  return nullptr;
}

CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
  for (const auto &e : kEncodingNames)
    if (e.enc == encoding) return __CFStringMakeConstantString(e.iana);
  return nullptr;
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString) {
  // Both sides are folded, so "UTF-8" matches "utf-8". The extra names below are compared with the
  // folded text and must be written in lower case.
  std::u16string want = FullFold(CharsArg(theString, __func__));
  for (const auto &e : kEncodingNames)
    if (FullFold(FromUTF8(e.iana)) == want) return e.enc;
  // Common aliases are tried only after the table. A name that matches nothing, or a NULL argument
  // read as empty text, ends in kCFStringEncodingInvalidId.
  if (want == u"utf8") return kCFStringEncodingUTF8;
  if (want == u"sjis" || want == u"x-sjis") return kCFStringEncodingShiftJIS;
  if (want == u"latin1" || want == u"iso-latin-1") return kCFStringEncodingISOLatin1;
  if (want == u"mac" || want == u"x-mac-roman") return kCFStringEncodingMacRoman;
  return kCFStringEncodingInvalidId;
}
