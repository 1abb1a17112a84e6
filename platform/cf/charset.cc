// CFCharacterSet on ICU sets.
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include "lazy_libraries.h"

#include "cf_private.h"

using namespace cfimpl;

// Builds, edits and searches sets of Unicode code points, each held in one ICU USet that the
// object opens when made and closes when destroyed. Public calls turn references into objects
// through Set or MutableSet, so NULL or another type makes a query answer false, and an edit also
// does nothing on an immutable set. Predefined sets are made once under a lock and shared for
// good, while the Create calls return new objects the caller must release. Strings are UTF-16, so
// code that reads them joins surrogate pairs into one code point before it touches the USet.
struct __CFCharacterSet : cfimpl::Object {
  explicit __CFCharacterSet(bool isMutable) : Object(kTypeCharacterSet), mutable_(isMutable) {
    set = ICU(uset_openEmpty)();
  }
  ~__CFCharacterSet() override { ICU(uset_close)(set); }
  USet *set;
  bool mutable_;
  bool Equal(const Object &other) const override {
    return ICU(uset_equals)(set, static_cast<const __CFCharacterSet &>(other).set);
  }
  // Equal sets hold the same number of characters and so hash alike. Different sets of one size
  // collide, and editing a mutable set changes its hash.
  CFHashCode Hash() const override { return ICU(uset_size)(set); }
};

namespace {

__CFCharacterSet *Set(CFTypeRef cf) { return Cast<__CFCharacterSet>(cf, kTypeCharacterSet); }
// Gives NULL for an immutable set as well, which turns the editing calls into silent no-ops
// instead of reported violations.
__CFCharacterSet *MutableSet(CFTypeRef cf) {
  __CFCharacterSet *s = Set(cf);
  return s && s->mutable_ ? s : nullptr;
}

const char *PatternFor(CFCharacterSetPredefinedSet which) {
  switch (which) {
    case kCFCharacterSetControl: return "[[:Cc:][:Cf:]]";
    case kCFCharacterSetWhitespace: return "[[:Zs:]\\u0009]";
    case kCFCharacterSetWhitespaceAndNewline: return "[[:Z:]\\u0009-\\u000D\\u0085]";
    case kCFCharacterSetDecimalDigit: return "[:Nd:]";
    case kCFCharacterSetLetter: return "[[:L:][:M:]]";
    case kCFCharacterSetLowercaseLetter: return "[:Ll:]";
    case kCFCharacterSetUppercaseLetter: return "[[:Lu:][:Lt:]]";
    case kCFCharacterSetNonBase: return "[:M:]";
    // Picks the characters that canonical decomposition changes, such as U+00E9, which splits into
    // e and an accent.
    case kCFCharacterSetDecomposable: return "[:^NFD_QC=Y:]";
    case kCFCharacterSetAlphaNumeric: return "[[:L:][:M:][:N:]]";
    case kCFCharacterSetPunctuation: return "[:P:]";
    case kCFCharacterSetIllegal: return "[[:Cn:][:Cs:]]";
    case kCFCharacterSetCapitalizedLetter: return "[:Lt:]";
    case kCFCharacterSetSymbol: return "[:S:]";
    case kCFCharacterSetNewline: return "[\\u000A-\\u000D\\u0085\\u2028\\u2029]";
  }
  return nullptr;
}

void AddString(USet *set, CFStringRef s) {
  const std::u16string &c = Chars(s);
  for (size_t i = 0; i < c.size(); ++i) {
    UChar32 cp = c[i];
    // The bounds check must come before c[i + 1] is read. D83D DE00 is added as the single code
    // point U+1F600, while an unpaired surrogate is added as itself.
    if (U16_IS_LEAD(cp) && i + 1 < c.size() && U16_IS_TRAIL(c[i + 1]))
      cp = U16_GET_SUPPLEMENTARY(cp, c[++i]);
    ICU(uset_add)(set, cp);
  }
}

}  // namespace

CFTypeID CFCharacterSetGetTypeID(void) { return kTypeCharacterSet; }

CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet which) {
  static std::mutex mu;
  // The enum value is the index, so a new constant must stay below 16.
  static __CFCharacterSet *sets[16] = {};
  const char *pattern = PatternFor(which);
  // Unknown values must leave here, before they can index the cache.
  if (!pattern) return nullptr;
  std::lock_guard<std::mutex> lock(mu);
  if (!sets[which]) {
    auto *s = new __CFCharacterSet(false);
    std::u16string p = FromUTF8(pattern);
    UErrorCode err = U_ZERO_ERROR;
    ICU(uset_applyPattern)(s->set, reinterpret_cast<const UChar *>(p.data()), p.size(), 0, &err);
    // Freezing makes the set fit for reading from several threads at once. It must follow the
    // pattern, because a frozen set ignores changes.
    ICU(uset_freeze)(s->set);
    // Callers get a reference they do not own, so a stray CFRelease must not free the cached
    // object.
    s->MakeImmortal();
    sets[which] = s;
  }
  return sets[which];
}

CFCharacterSetRef CFCharacterSetCreateWithCharactersInString(CFAllocatorRef, CFStringRef theString) {
  auto *s = new __CFCharacterSet(false);
  AddString(s->set, theString);
  return s;
}

CFCharacterSetRef CFCharacterSetCreateWithCharactersInRange(CFAllocatorRef, CFRange theRange) {
  auto *s = new __CFCharacterSet(false);
  // ICU wants an inclusive last code point, hence the - 1: location 0x41 with length 26 ends at
  // 0x5A. An end past 0x10FFFF is clamped, and a negative start or empty range leaves the set
  // empty.
  if (theRange.location >= 0 && theRange.length > 0 && theRange.location <= 0x10FFFF)
    ICU(uset_addRange)(s->set, theRange.location,
                  std::min<CFIndex>(theRange.location + theRange.length - 1, 0x10FFFF));
  return s;
}

CFCharacterSetRef CFCharacterSetCreateInvertedSet(CFAllocatorRef alloc, CFCharacterSetRef theSet) {
  CFMutableCharacterSetRef m = CFCharacterSetCreateMutableCopy(alloc, theSet);
  CFCharacterSetInvert(m);
  // The copy has to stay mutable until CFCharacterSetInvert has run, since that call skips
  // immutable sets.
  Set(m)->mutable_ = false;
  return m;
}

CFMutableCharacterSetRef CFCharacterSetCreateMutable(CFAllocatorRef) {
  return new __CFCharacterSet(true);
}

CFMutableCharacterSetRef CFCharacterSetCreateMutableCopy(CFAllocatorRef, CFCharacterSetRef theSet) {
  auto *s = new __CFCharacterSet(true);
  // Adding into a newly opened USet gives an editable copy even when the source is frozen.
  if (__CFCharacterSet *o = Set(theSet)) ICU(uset_addAll)(s->set, o->set);
  return s;
}

void CFCharacterSetAddCharactersInString(CFMutableCharacterSetRef theSet, CFStringRef theString) {
  if (__CFCharacterSet *s = MutableSet(theSet)) AddString(s->set, theString);
}

void CFCharacterSetAddCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange) {
  __CFCharacterSet *s = MutableSet(theSet);
  if (s && theRange.location >= 0 && theRange.length > 0 && theRange.location <= 0x10FFFF)
    ICU(uset_addRange)(s->set, theRange.location,
                  std::min<CFIndex>(theRange.location + theRange.length - 1, 0x10FFFF));
}

void CFCharacterSetRemoveCharactersInString(CFMutableCharacterSetRef theSet, CFStringRef theString) {
  __CFCharacterSet *s = MutableSet(theSet);
  if (!s) return;
  // A temporary set lets AddString join surrogate pairs, so removal sees the same code points as
  // adding does.
  USet *tmp = ICU(uset_openEmpty)();
  AddString(tmp, theString);
  ICU(uset_removeAll)(s->set, tmp);
  ICU(uset_close)(tmp);
}

void CFCharacterSetRemoveCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange) {
  __CFCharacterSet *s = MutableSet(theSet);
  if (s && theRange.location >= 0 && theRange.length > 0 && theRange.location <= 0x10FFFF)
    ICU(uset_removeRange)(s->set, theRange.location,
                     std::min<CFIndex>(theRange.location + theRange.length - 1, 0x10FFFF));
}

void CFCharacterSetUnion(CFMutableCharacterSetRef theSet, CFCharacterSetRef theOtherSet) {
  __CFCharacterSet *s = MutableSet(theSet), *o = Set(theOtherSet);
  if (s && o) ICU(uset_addAll)(s->set, o->set);
}

void CFCharacterSetInvert(CFMutableCharacterSetRef theSet) {
  if (__CFCharacterSet *s = MutableSet(theSet)) ICU(uset_complement)(s->set);
}

// A UniChar holds 16 bits, so code points above U+FFFF need CFCharacterSetIsLongCharacterMember.
Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar) {
  __CFCharacterSet *s = Set(theSet);
  return s && ICU(uset_contains)(s->set, theChar);
}

Boolean CFCharacterSetIsLongCharacterMember(CFCharacterSetRef theSet, UTF32Char theChar) {
  __CFCharacterSet *s = Set(theSet);
  return s && ICU(uset_contains)(s->set, theChar);
}

Boolean CFStringFindCharacterFromSet(CFStringRef theString, CFCharacterSetRef theSet,
                                     CFRange rangeToSearch, CFStringCompareFlags searchOptions,
                                     CFRange *result) {
  __CFCharacterSet *set = Set(theSet);
  const std::u16string &c = Chars(theString);
  CFIndex len = c.size();
  if (!set || rangeToSearch.location < 0 || rangeToSearch.length < 0 ||
      rangeToSearch.location > len)
    return false;
  CFIndex from = rangeToSearch.location;
  // An overlong range is cut at the end of the string: location 2 and length 10 in 5 units
  // searches 2 to 4.
  CFIndex to = std::min(len, rangeToSearch.location + rangeToSearch.length);
  bool back = searchOptions & kCFCompareBackwards;
  bool anchored = searchOptions & kCFCompareAnchored;
  // A pair is joined when both halves lie in the range. Searching backwards through "a" and
  // U+1F600 tests the trail at 2 alone, then finds the pair at 1 and reports {1, 2}, given a set
  // without surrogates.
  auto test = [&](CFIndex i) -> CFIndex {  // length of the match at i, or 0
    UChar32 cp = c[i];
    if (U16_IS_LEAD(cp) && i + 1 < to && U16_IS_TRAIL(c[i + 1])) {
      if (ICU(uset_contains)(set->set, U16_GET_SUPPLEMENTARY(cp, c[i + 1]))) return 2;
      return 0;
    }
    return ICU(uset_contains)(set->set, cp) ? 1 : 0;
  };
  for (CFIndex k = 0; k < to - from; ++k) {
    CFIndex i = back ? to - 1 - k : from + k;
    CFIndex n = test(i);
    if (n) {
      if (result) *result = CFRangeMake(i, n);
      return true;
    }
    // An anchored search tests one position: the first of the range, or the last when going
    // backwards.
    if (anchored) break;
  }
  return false;
}
