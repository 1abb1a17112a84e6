// Text breaks over UTF-16 text, behind ICU's break iterators. Character and
// cluster breaks are both grapheme-cluster breaks (a letter with its
// combining marks, a surrogate pair, an emoji sequence are one unit).
#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include "lazy_libraries.h"

#include <new>

#include "coreservices.h"

// Keeps only the set of break types asked for. No ICU iterator or text is stored, so one search
// leaves nothing behind for the next.
struct OpaqueTextBreakLocatorRef {
  UCTextBreakType types;
};

namespace {

// Expects a single type. Character and cluster breaks share the last return, and a combined mask
// would wrongly end up there too.
UBreakIteratorType IcuType(UCTextBreakType t) {
  if (t == kUCTextBreakWordMask) return UBRK_WORD;
  if (t == kUCTextBreakLineMask) return UBRK_LINE;
  return UBRK_CHARACTER;
}

// Compares whole values and not bits: a locator may be created for word and line together, but one
// search must name just one of them.
bool IsSingleKnownType(UCTextBreakType t) {
  return t == kUCTextBreakCharMask || t == kUCTextBreakClusterMask || t == kUCTextBreakWordMask ||
         t == kUCTextBreakLineMask;
}

}  // namespace

OSStatus UCCreateTextBreakLocator(LocaleRef, LocaleOperationVariant, UCTextBreakType breakTypes,
                                  TextBreakLocatorRef *locator) {
  if (!locator) return -50;
  *locator = nullptr;
  const UCTextBreakType known =
      kUCTextBreakCharMask | kUCTextBreakClusterMask | kUCTextBreakWordMask | kUCTextBreakLineMask;
  // Any combination of known bits passes; an empty mask or a single unknown bit does not.
  if (breakTypes == 0 || (breakTypes & ~known) != 0) return -50;
  auto *l = new (std::nothrow) OpaqueTextBreakLocatorRef{breakTypes};
  // The nothrow form gives null when memory runs out, so the caller gets a status and no exception
  // crosses this call.
  if (!l) return -108;
  *locator = l;
  return 0;
}

OSStatus UCFindTextBreak(TextBreakLocatorRef locator, UCTextBreakType breakType, UCTextBreakOptions options,
                         const UniChar *text, UniCharCount textLength, UniCharArrayOffset startOffset,
                         UniCharArrayOffset *breakOffset) {
  if (!locator || !breakOffset || (!text && textLength) || !IsSingleKnownType(breakType)) return -50;
  if ((locator->types & breakType) == 0) return kUCTextBreakLocatorMissingType;
  // ICU counts in signed 32-bit integers, so a longer text would turn negative in the casts below.
  // A start equal to the length is allowed.
  if (startOffset > textLength || textLength > 0x7FFFFFFF) return -50;
  const bool backwards = (options & kUCTextBreakGoingBackwardsMask) != 0;
  // Answered before ICU is opened, as the text may be null here.
  if (textLength == 0) {
    *breakOffset = 0;
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The iterator reads the caller's buffer in place, so it is opened, used and closed within this
  // call.
  UBreakIterator *it = ICU(ubrk_open)(IcuType(breakType), "", reinterpret_cast<const UChar *>(text),
                                 static_cast<int32_t>(textLength), &status);
  if (U_FAILURE(status) || !it) {
    if (it) ICU(ubrk_close)(it);
    return -50;
  }
  // Both searches are strict, so a start that is itself a break is not returned: in "abc", going
  // forward from 1 gives 2 and going back gives 0.
  int32_t pos = backwards ? ICU(ubrk_preceding)(it, static_cast<int32_t>(startOffset))
                          : ICU(ubrk_following)(it, static_cast<int32_t>(startOffset));
  ICU(ubrk_close)(it);
  // UBRK_DONE is -1 and would become a huge unsigned offset. Running out of breaks means the start
  // or the end of the text.
  if (pos == UBRK_DONE) pos = backwards ? 0 : static_cast<int32_t>(textLength);
  *breakOffset = static_cast<UniCharArrayOffset>(pos);
  return 0;
}

OSStatus UCDisposeTextBreakLocator(TextBreakLocatorRef *locator) {
  if (!locator) return -50;
  // Deleting null does nothing, and the caller's pointer is cleared next, so disposing twice
  // through the same variable does no harm.
  delete *locator;
  *locator = nullptr;
  return 0;
}
