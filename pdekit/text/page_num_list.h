// Page-number lists such as 1,3-5: parsing into a sorted list of merged page
// ranges with a localized message for every kind of error, the short (1,3-5)
// and long (1,3,4,5) written forms, and the typing filter of such fields.
//
// Include as "text/page_num_list.h" (include dir pdekit/) or "page_num_list.h".
#ifndef PDEKIT_TEXT_PAGE_NUM_LIST_H
#define PDEKIT_TEXT_PAGE_NUM_LIST_H

#include "cf.h"
#include "text_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// An immutable array of two CFNumbers (SInt32): first page <= last page.
typedef CFArrayRef PageNumItem;
// An array of PageNumItem sorted by first, then last page; no page named
// twice and no two items adjacent. The caller releases it (PageNumListRelease).
typedef CFArrayRef PageNumList;

enum {
  kPageNumFirstPage = 1,
  kPageNumLastPage = 9999,
  kPageNumMaxDigits = 4
};

// Parse results.
enum {
  kPageNumNoError = 0,
  kPageNumSyntaxError = -1,     // empty piece, second "-", empty end of a range
  kPageNumEmptyError = -2,      // the whole text is empty
  kPageNumTooLongError = -4,    // a number of more than 4 characters
  kPageNumRangeError = -5,      // a number outside 1 to 9999
  kPageNumTooManyError = -6,    // more pages than the field's MaxPageCount
  kPageNumDuplicateError = -7   // pages named more than once
};

// Parses text. Success: the list, *error 0, *message NULL. Failure: NULL,
// *error the code and *message the message from the strings table "Core"
// ("PageNumRangeAlert" (1, 9999), "PageNumEmptyAlert", "PageNumMaxItemAlert"
// (MaxPageCount), "PageNumDuplicateAlert" (the pages)); the caller releases
// it. The page limit applies to text type "chapter" with MaxPageCount > 0.
PageNumList PageNumListCreate(CFStringRef text, const TextInfo *info, SInt32 *error, CFStringRef *message);
// "1,3-5"; NULL for a NULL or empty list.
CFStringRef PageNumListCreatePackagedString(PageNumList list);
// "1,3,4,5"; *pages := a new array of the page strings (caller releases) and
// *count := their number; NULL for a NULL or empty list (outputs untouched).
CFStringRef PageNumListCreateExtendedString(PageNumList list, CFMutableArrayRef *pages, SInt16 *count);

// The item from the smaller to the larger page (caller releases).
PageNumItem PageNumCreateItemWithIntValue(SInt32 a, SInt32 b);
SInt32 PageNumItemGetFirstPage(PageNumItem item);  // -1 for NULL
SInt32 PageNumItemGetLastPage(PageNumItem item);   // -1 for NULL
// By first page, then last page (a CFComparatorFunction).
CFComparisonResult PageNumCompareListItem(const void *a, const void *b, void *context);

void PageNumListRelease(PageNumList list);
CFIndex PageNumListGetCount(PageNumList list);  // 0 for NULL
// Not retained; NULL for a NULL list or an index outside it.
PageNumItem PageNumListGetItemAtIndex(PageNumList list, CFIndex index);

// Whether the typed code may be inserted at caret (the selection's start)
// into text: the field's character rules, no "," "-" or leading 0 at the
// start of a number, one "-" per piece, at most 4 digits a number.
Boolean PageNumKeyFilterEx(UInt32 code, const TextInfo *info, CFStringRef text, SInt32 caret);

#ifdef __cplusplus
}
#endif

#endif
