// Page-number lists: parsing, written forms and the typing filter.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "localized_format.h"
#include "page_num_list.h"
#include "text_internal.h"

namespace {

using Range = std::pair<SInt32, SInt32>;

// How many pages a duplicate message names before "...".
constexpr size_t kDuplicatesShown = 5;

// State of one parse, kept on the stack of PageNumListCreate. ParsePieces and
// PageNumParseGetIntValue record a failure here through PageNumSetError and then return false, so
// the code and its message stay a pair. A null info means that there is no page limit.
struct PageNumParser {
  const TextInfo *info = nullptr;
  SInt32 error = kPageNumNoError;
  CFStringRef message = nullptr;  // owned until handed to the caller
};

CFStringRef CoreMessage(CFStringRef key, const MyFormatArgument *args, CFIndex count) {
  return MyCreateLocalizedMessage(CFSTR("Core"), key, args, count);
}

// Releases the message of an earlier call before it stores a new one, so a second error cannot
// leak the first. duplicates is read for kPageNumDuplicateError alone and stays the caller's:
// PageNumListCreate releases it right after the call.
void PageNumSetError(PageNumParser *parser, SInt32 code, CFStringRef duplicates) {
  parser->error = code;
  if (parser->message) CFRelease(parser->message);
  parser->message = nullptr;
  switch (code) {
    // These three share one text that states the allowed pages; only the code tells a caller which
    // of them it was.
    case kPageNumSyntaxError:
    case kPageNumTooLongError:
    case kPageNumRangeError: {
      const MyFormatArgument args[2] = {{kMyFormatArgInteger, kPageNumFirstPage, nullptr},
                                        {kMyFormatArgInteger, kPageNumLastPage, nullptr}};
      parser->message = CoreMessage(CFSTR("PageNumRangeAlert"), args, 2);
      break;
    }
    case kPageNumEmptyError:
      parser->message = CoreMessage(CFSTR("PageNumEmptyAlert"), nullptr, 0);
      break;
    case kPageNumTooManyError: {
      const MyFormatArgument args[1] = {{kMyFormatArgInteger, parser->info ? parser->info->MaxPageCount : 0, nullptr}};
      parser->message = CoreMessage(CFSTR("PageNumMaxItemAlert"), args, 1);
      break;
    }
    case kPageNumDuplicateError: {
      const MyFormatArgument args[1] = {{kMyFormatArgString, 0, duplicates ? duplicates : CFSTR("")}};
      parser->message = CoreMessage(CFSTR("PageNumDuplicateAlert"), args, 1);
      break;
    }
    default:
      break;
  }
}

// One number of a piece: at most 4 characters, its leading integer within
// 1 to 9999.
Boolean PageNumParseGetIntValue(PageNumParser *parser, CFStringRef number, SInt32 *value) {
  // The length is tested before the value, so 10000 is reported as too long and not as out of
  // range. It counts characters, not significant digits: 0007 passes as 7, while 00007 is refused.
  if (CFStringGetLength(number) > kPageNumMaxDigits) {
    PageNumSetError(parser, kPageNumTooLongError, nullptr);
    return false;
  }
  // Kept in 64 bits until the range test, so the cast below only meets values from 1 to 9999.
  // *value is written on success alone.
  const SInt64 v = pdekit_text::LeadingInteger(number);
  if (v < kPageNumFirstPage || v > kPageNumLastPage) {
    PageNumSetError(parser, kPageNumRangeError, nullptr);
    return false;
  }
  *value = static_cast<SInt32>(v);
  return true;
}

// The pieces of one text, in order; false with the parser's error set.
bool ParsePieces(PageNumParser *parser, CFStringRef text, std::vector<Range> *items) {
  // Worked out once, so that the loop can read parser->info without another null test.
  const bool limited = parser->info && parser->info->TextType == kTextTypeChapter && parser->info->MaxPageCount > 0;
  // An empty piece comes out as an element of length 0: "1,,2" gives "1", "" and "2", and "1,"
  // ends with "".
  CFArrayRef pieces = CFStringCreateArrayBySeparatingStrings(nullptr, text, CFSTR(","));
  if (pieces == nullptr) {
    PageNumSetError(parser, kPageNumSyntaxError, nullptr);
    return false;
  }
  // Adds up the ranges as written, before Merge, so a page named twice counts twice: 1-5,3-8 is 5
  // + 6 = 11 and breaks a limit of 10, although it covers only 8 different pages.
  SInt64 total = 0;
  bool ok = true;
  const CFIndex n = CFArrayGetCount(pieces);
  for (CFIndex i = 0; ok && i < n; ++i) {
    CFStringRef piece = static_cast<CFStringRef>(CFArrayGetValueAtIndex(pieces, i));
    if (CFStringGetLength(piece) == 0) {
      PageNumSetError(parser, kPageNumSyntaxError, nullptr);
      ok = false;
      break;
    }
    // One part is a single page, two are a range, and three mean a second dash. "-3" splits into
    // "" and "3", so it fails as a syntax error and is never read as a negative number.
    CFArrayRef parts = CFStringCreateArrayBySeparatingStrings(nullptr, piece, CFSTR("-"));
    const CFIndex partCount = parts ? CFArrayGetCount(parts) : 0;
    CFStringRef first = partCount > 0 ? static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, 0)) : nullptr;
    CFStringRef last = partCount == 2 ? static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, 1)) : nullptr;
    SInt32 a = 0, b = 0;
    // The tests of partCount must stay in front: first is null without parts and last is null
    // unless there are two, and neither may reach CFStringGetLength then.
    if (partCount < 1 || partCount > 2 || (partCount == 2 && CFStringGetLength(last) == 0) ||
        CFStringGetLength(first) == 0) {
      PageNumSetError(parser, kPageNumSyntaxError, nullptr);
      ok = false;
    } else if (!PageNumParseGetIntValue(parser, first, &a) || (last && !PageNumParseGetIntValue(parser, last, &b))) {
      ok = false;
    } else {
      // A single page becomes a range from itself to itself, and 5-3 is turned into 3-5. From here
      // on first <= second holds, which the sum below and Merge rely on.
      if (!last) b = a;
      const Range item{std::min(a, b), std::max(a, b)};
      items->push_back(item);
      total += static_cast<SInt64>(item.second) - item.first + 1;
      // Tested after each piece, so the piece that passes the limit ends the parse and errors in
      // later pieces are not looked for.
      if (limited && total > parser->info->MaxPageCount) {
        PageNumSetError(parser, kPageNumTooManyError, nullptr);
        ok = false;
      }
    }
    // first and last point into parts, so it must live until both have been read.
    if (parts) CFRelease(parts);
  }
  CFRelease(pieces);
  return ok;
}

// Sorted items merged into ranges; the pages named twice (the smallest six
// at most) go to duplicates.
std::vector<Range> Merge(std::vector<Range> items, std::set<SInt32> *duplicates) {
  // With the items ordered by first page, one pass is enough: the next item overlaps the current
  // range, touches it, or starts a new one.
  std::sort(items.begin(), items.end());
  std::vector<Range> merged;
  if (items.empty()) return merged;
  Range current = items.front();
  for (size_t i = 1; i < items.size(); ++i) {
    const Range &next = items[i];
    if (next.first <= current.second) {
      const SInt32 sharedEnd = std::min(next.second, current.second);
      // Stops at six pages: five to print and one more that makes CreateDuplicateText add the
      // dots. Later items start no earlier than this one, so the six found first are also the
      // smallest six.
      for (SInt32 p = next.first; p <= sharedEnd && duplicates->size() <= kDuplicatesShown; ++p)
        duplicates->insert(p);
      // The maximum matters for a range inside the current one: 500-600 within 1-9999 must not
      // shorten it.
      current.second = std::max(current.second, next.second);
    } else if (next.first == current.second + 1) {
      // Touching ranges share no page: 1-2 and 3-4 become 1-4 without a duplicate.
      current.second = next.second;
    } else {
      merged.push_back(current);
      current = next;
    }
  }
  // The loop stores a range only when the next one starts apart from it, so the last range is
  // still in hand here.
  merged.push_back(current);
  return merged;
}

CFStringRef CreateDuplicateText(const std::set<SInt32> &duplicates) {
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  if (text == nullptr) return nullptr;
  size_t shown = 0;
  for (SInt32 page : duplicates) {
    if (shown > 0) CFStringAppend(text, CFSTR(","));
    // Reached only when the set holds a sixth page. The comma is already written, so the text ends
    // as 1,2,3,4,5,... without naming that page.
    if (shown == kDuplicatesShown) {
      CFStringAppend(text, CFSTR("..."));
      break;
    }
    CFStringAppendFormat(text, nullptr, CFSTR("%d"), static_cast<int>(page));
    ++shown;
  }
  return text;
}

// which is 0 for the first page and 1 for the last. Null and type are tested before each cast, so
// an array of another shape gives -1, which no parsed page can be.
SInt32 ItemPage(PageNumItem item, CFIndex which) {
  if (item == nullptr || CFGetTypeID(item) != CFArrayGetTypeID() || CFArrayGetCount(item) != 2) return -1;
  CFTypeRef number = CFArrayGetValueAtIndex(item, which);
  SInt32 value = -1;
  if (number == nullptr || CFGetTypeID(number) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value))
    return -1;
  return value;
}

bool IsSeparator(UniChar c) { return c == ',' || c == '-'; }

}  // namespace

extern "C" {

// Parsing, merging and building follow one another, and list stays null until the last step
// succeeds, so list alone decides what the outputs get. An empty text is caught first, as
// splitting it would report a syntax error instead.
PageNumList PageNumListCreate(CFStringRef text, const TextInfo *info, SInt32 *error, CFStringRef *message) {
  PageNumParser parser;
  parser.info = info;
  PageNumList list = nullptr;
  std::vector<Range> items;
  if (text == nullptr || CFStringGetLength(text) == 0) {
    PageNumSetError(&parser, kPageNumEmptyError, nullptr);
  } else if (ParsePieces(&parser, text, &items)) {
    std::set<SInt32> duplicates;
    const std::vector<Range> merged = Merge(std::move(items), &duplicates);
    // One duplicate refuses the whole text, even though merged holds a usable result.
    if (!duplicates.empty()) {
      CFStringRef pages = CreateDuplicateText(duplicates);
      PageNumSetError(&parser, kPageNumDuplicateError, pages);
      if (pages) CFRelease(pages);
    } else {
      CFMutableArrayRef building = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      for (size_t i = 0; building && i < merged.size(); ++i) {
        PageNumItem item = PageNumCreateItemWithIntValue(merged[i].first, merged[i].second);
        if (item == nullptr) {
          CFRelease(building);
          building = nullptr;
          break;
        }
        CFArrayAppendValue(building, item);
        CFRelease(item);
      }
      if (building) {
        list = CFArrayCreateCopy(nullptr, building);
        CFRelease(building);
      }
      // The one failure that leaves the message null, so a caller must test it before use.
      if (list == nullptr) parser.error = memFullErr;  // no message to give
    }
  }
  if (error) *error = list ? kPageNumNoError : parser.error;
  if (message) {
    *message = list ? nullptr : parser.message;
  } else if (parser.message) {
    CFRelease(parser.message);
  }
  if (list && parser.message) CFRelease(parser.message);
  return list;
}

CFStringRef PageNumListCreatePackagedString(PageNumList list) {
  const CFIndex n = PageNumListGetCount(list);
  if (n == 0) return nullptr;
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  if (text == nullptr) return nullptr;
  for (CFIndex i = 0; i < n; ++i) {
    PageNumItem item = PageNumListGetItemAtIndex(list, i);
    const SInt32 first = PageNumItemGetFirstPage(item), last = PageNumItemGetLastPage(item);
    if (i > 0) CFStringAppend(text, CFSTR(","));
    if (first == last)
      CFStringAppendFormat(text, nullptr, CFSTR("%d"), static_cast<int>(first));
    else
      CFStringAppendFormat(text, nullptr, CFSTR("%d-%d"), static_cast<int>(first), static_cast<int>(last));
  }
  return text;
}

// Nothing is written to the outputs before both objects exist, so a null result leaves them as
// they were. text and strings grow together: each page is added to both.
CFStringRef PageNumListCreateExtendedString(PageNumList list, CFMutableArrayRef *pages, SInt16 *count) {
  const CFIndex n = PageNumListGetCount(list);
  if (n == 0) return nullptr;
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  CFMutableArrayRef strings = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (text == nullptr || strings == nullptr) {
    if (text) CFRelease(text);
    if (strings) CFRelease(strings);
    return nullptr;
  }
  SInt32 total = 0;
  for (CFIndex i = 0; i < n; ++i) {
    PageNumItem item = PageNumListGetItemAtIndex(list, i);
    const SInt32 first = PageNumItemGetFirstPage(item), last = PageNumItemGetLastPage(item);
    if (first < 0 || last < first) continue;
    // The count is an SInt16: a list never names more pages than that.
    for (SInt64 p = first; p <= last && total < 0x7FFF; ++p) {
      CFStringRef page = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"), static_cast<int>(p));
      if (page == nullptr) continue;
      // total runs on across the items, so the comma is right at the start of a later range too.
      if (total > 0) CFStringAppend(text, CFSTR(","));
      CFStringAppend(text, page);
      CFArrayAppendValue(strings, page);
      CFRelease(page);
      ++total;
    }
  }
  if (pages) {
    *pages = strings;
  } else {
    CFRelease(strings);
  }
  if (count) *count = static_cast<SInt16>(total);
  return text;
}

// Accepts the pages in either order but does not check them against 1 to 9999. If one number
// cannot be created, the other is still released and the result is null.
PageNumItem PageNumCreateItemWithIntValue(SInt32 a, SInt32 b) {
  const SInt32 pages[2] = {std::min(a, b), std::max(a, b)};
  CFNumberRef numbers[2] = {CFNumberCreate(nullptr, kCFNumberSInt32Type, &pages[0]),
                            CFNumberCreate(nullptr, kCFNumberSInt32Type, &pages[1])};
  PageNumItem item = nullptr;
  if (numbers[0] && numbers[1])
    item = CFArrayCreate(nullptr, reinterpret_cast<const void **>(numbers), 2, &kCFTypeArrayCallBacks);
  if (numbers[0]) CFRelease(numbers[0]);
  if (numbers[1]) CFRelease(numbers[1]);
  return item;
}

SInt32 PageNumItemGetFirstPage(PageNumItem item) { return ItemPage(item, 0); }
SInt32 PageNumItemGetLastPage(PageNumItem item) { return ItemPage(item, 1); }

// Compares instead of subtracting, so no pair of values can overflow.
CFComparisonResult PageNumCompareListItem(const void *a, const void *b, void *) {
  PageNumItem x = static_cast<PageNumItem>(a), y = static_cast<PageNumItem>(b);
  const SInt32 xf = PageNumItemGetFirstPage(x), yf = PageNumItemGetFirstPage(y);
  if (xf != yf) return xf < yf ? kCFCompareLessThan : kCFCompareGreaterThan;
  const SInt32 xl = PageNumItemGetLastPage(x), yl = PageNumItemGetLastPage(y);
  if (xl != yl) return xl < yl ? kCFCompareLessThan : kCFCompareGreaterThan;
  return kCFCompareEqualTo;
}

void PageNumListRelease(PageNumList list) {
  if (list) CFRelease(list);
}

CFIndex PageNumListGetCount(PageNumList list) { return list ? CFArrayGetCount(list) : 0; }

// The reference is borrowed from the list; retain it to keep it after the list is released.
PageNumItem PageNumListGetItemAtIndex(PageNumList list, CFIndex index) {
  if (list == nullptr || index < 0 || index >= CFArrayGetCount(list)) return nullptr;
  return static_cast<PageNumItem>(CFArrayGetValueAtIndex(list, index));
}

Boolean PageNumKeyFilterEx(UInt32 code, const TextInfo *info, CFStringRef text, SInt32 caret) {
  if (!UnicodeKeyFilterWithTextInfo(code, info)) return false;
  const std::vector<UniChar> chars = pdekit_text::Characters(text);
  const SInt32 length = static_cast<SInt32>(chars.size());
  // Keeps chars[caret - 1] and both loops inside the text: in "12" a caret of 99 acts as 2 and one
  // of -4 as 0.
  caret = std::clamp<SInt32>(caret, 0, length);
  // No separator and no leading 0 where a number begins.
  const bool numberStart = length == 0 || caret == 0 || IsSeparator(chars[static_cast<size_t>(caret - 1)]);
  if (numberStart && (code == ',' || code == '-' || code == '0')) return false;
  // An empty field has passed the test above, and a comma can only cut a number into shorter ones,
  // so neither needs the digits counted.
  if (length == 0 || code == ',') return true;
  SInt32 digits = UnicodeIsDigit(code) ? 1 : 0;
  for (SInt32 i = caret - 1; i >= 0; --i) {
    const UniChar c = chars[static_cast<size_t>(i)];
    if (c == ',') break;
    if (c == '-') {
      if (code == '-') return false;  // one "-" per piece
      break;
    }
    ++digits;
  }
  // A dash typed here would leave the part before the caret as it is, so five characters there are
  // refused for a dash as well.
  if (digits > kPageNumMaxDigits) return false;
  for (SInt32 i = caret; i < length; ++i) {
    const UniChar c = chars[static_cast<size_t>(i)];
    if (IsSeparator(c)) break;
    ++digits;
  }
  // Typing 1 in front of 2345 makes 1 + 4 = 5 digits and is refused. A dash splits the number
  // instead, so the sum of both sides does not count: 12345 may become 12-345.
  return digits <= kPageNumMaxDigits || code == '-';
}

}  // extern "C"
