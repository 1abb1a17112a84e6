// Page-number lists: parsing with merging and every error, both written
// forms, malformed and huge input, and the typing filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/page_num_list.h"
#include "text_test_support.h"

using texttest::Str;

namespace {

// Syntax, length and range errors share this message, so in those rows only the error code tells
// which check refused the text.
const char kRange[] = "Enter pages from 1 to 9999.";

// One row is one call of PageNumListCreate. packed has two uses: the short form when error is 0,
// otherwise the expected message.
struct ParseCase {
  const char *name;
  const char *text;
  SInt16 type;
  SInt16 maxPages;
  SInt32 error;
  const char *packed;    // the short form, or the message on error
  const char *extended;  // the long form (success only)
  SInt16 count;
};

// Some rows depend on the order of the checks. In "0,10000" the first piece fails on its value
// before the length of the second is seen, so the result is -5 and not -4. "8-9,2,7-8,2" is sorted
// to 2, 2, 7-8, 8-9, which shares 2 and 8. In "1-9999,500-600,9999" the search has its six pages
// at 505, so 9999 is shared too but never named.
const ParseCase kParseCases[] = {
    {"single pages and a range", "1,3-5", kTextTypeChapter, 0, 0, "1,3-5", "1,3,4,5", 4},
    {"adjacent ranges merge", "3-4,1-2", kTextTypeChapter, 0, 0, "1-4", "1,2,3,4", 4},
    {"reversed range", "5-3", kTextTypePageNum, 0, 0, "3-5", "3,4,5", 3},
    {"adjacent single pages merge", "2,1,3", kTextTypePageNum, 0, 0, "1-3", "1,2,3", 3},
    {"unsorted gaps stay apart", "9,7-8,1", kTextTypePageNum, 0, 0, "1,7-9", "1,7,8,9", 4},
    {"bounds", "1,9999", kTextTypePageNum, 0, 0, "1,9999", "1,9999", 2},
    {"leading zeros within four characters", "0007", kTextTypePageNum, 0, 0, "7", "7", 1},
    {"limit counts pages, not items", "1-10", kTextTypeChapter, 10, 0, "1-10", "1,2,3,4,5,6,7,8,9,10", 10},
    {"limit only for chapter fields", "1-11", kTextTypePageNum, 10, 0, "1-11", "1,2,3,4,5,6,7,8,9,10,11", 11},
    {"no limit without MaxPageCount", "1-11", kTextTypeChapter, 0, 0, "1-11", "1,2,3,4,5,6,7,8,9,10,11", 11},
    // Errors.
    {"empty text", "", kTextTypeChapter, 0, -2, "Enter the page numbers.", nullptr, 0},
    {"empty piece", "1,,2", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"trailing comma", "1,", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"only a comma", ",", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"range without end", "1-", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"range without start", "-3", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"two dashes", "1-2-3", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"only a dash", "-", kTextTypeChapter, 0, -1, kRange, nullptr, 0},
    {"five digits", "10000", kTextTypeChapter, 0, -4, kRange, nullptr, 0},
    {"huge number", "123456789012345678901234567890", kTextTypeChapter, 0, -4, kRange, nullptr, 0},
    {"huge range end", "1-99999999999", kTextTypeChapter, 0, -4, kRange, nullptr, 0},
    {"page 0", "0", kTextTypeChapter, 0, -5, kRange, nullptr, 0},
    {"range to 0", "3-0", kTextTypeChapter, 0, -5, kRange, nullptr, 0},
    {"not a number", "abc", kTextTypeDefault, 0, -5, kRange, nullptr, 0},
    {"space before the number", " 1", kTextTypeDefault, 0, -5, kRange, nullptr, 0},
    {"first error wins", "0,10000", kTextTypeChapter, 0, -5, kRange, nullptr, 0},
    {"too many pages", "1-11", kTextTypeChapter, 10, -6, "Name at most 10 pages.", nullptr, 0},
    {"the total counts an overlap twice", "1-5,3-8", kTextTypeChapter, 10, -6, "Name at most 10 pages.", nullptr, 0},
    {"overlap", "1-5,3", kTextTypeChapter, 0, -7, "Pages named twice: 3", nullptr, 0},
    {"the same page twice", "4,4", kTextTypeChapter, 0, -7, "Pages named twice: 4", nullptr, 0},
    {"five duplicates are all named", "1-5,1-5", kTextTypeChapter, 0, -7, "Pages named twice: 1,2,3,4,5", nullptr, 0},
    {"a sixth becomes dots", "1-20,1-20", kTextTypeChapter, 0, -7, "Pages named twice: 1,2,3,4,5,...", nullptr, 0},
    {"duplicates sorted by number", "8-9,2,7-8,2", kTextTypeChapter, 0, -7, "Pages named twice: 2,8", nullptr, 0},
    {"a range inside another", "1-9999,500-600,9999", kTextTypeChapter, 0, -7,
     "Pages named twice: 500,501,502,503,504,...", nullptr, 0},
};

// Cases print by name, not as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class PageNumParse : public ::testing::TestWithParam<ParseCase> {};

// An error row ends after the code and the message. A success row goes on through both written
// forms and back through the parser.
TEST_P(PageNumParse, GivesTheListOrAClearError) {
  const ParseCase &c = GetParam();
  TextInfo info{};
  info.TextType = c.type;
  info.MaxPageCount = c.maxPages;
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str(c.text));
  // Both outputs start with values that no parse gives, so a call that forgets to write one of
  // them fails the row.
  SInt32 error = 12345;
  CFStringRef message = CFSTR("unset");
  auto list = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreate(text.as<CFStringRef>(), &info, &error, &message));
  EXPECT_EQ(error, c.error);
  if (c.error != 0) {
    EXPECT_EQ(list.as<PageNumList>(), nullptr);
    // An ASSERT, because the lines below read the message and release it; after a failure it
    // belongs to the caller.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(Shown(message, ""), c.packed);
    CFRelease(message);
    return;
  }
  EXPECT_EQ(message, nullptr);
  ASSERT_NE(list.as<PageNumList>(), nullptr);

  // Sorted, not adjacent, not overlapping.
  for (CFIndex i = 0; i < PageNumListGetCount(list.as<PageNumList>()); ++i) {
    PageNumItem item = PageNumListGetItemAtIndex(list.as<PageNumList>(), i);
    EXPECT_LE(PageNumItemGetFirstPage(item), PageNumItemGetLastPage(item));
    if (i > 0) {
      // The + 1 also rules out touching items: 1-2 followed by 3-4 fails, since 3 is not greater
      // than 2 + 1.
      EXPECT_GT(PageNumItemGetFirstPage(item),
                PageNumItemGetLastPage(PageNumListGetItemAtIndex(list.as<PageNumList>(), i - 1)) + 1);
    }
  }
  auto packed = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreatePackagedString(list.as<PageNumList>()));
  EXPECT_EQ(Shown(packed, ""), c.packed);
  CFMutableArrayRef pages = nullptr;
  // A count is never negative, so -1 shows whether it was written.
  SInt16 count = -1;
  auto extended = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreateExtendedString(list.as<PageNumList>(), &pages, &count));
  // Adopted at once, because the ASSERT lines below may leave the function early.
  auto pagesHolder = tessaro::CFRef<CFTypeRef>::Adopt(pages);
  EXPECT_EQ(Shown(extended, ""), c.extended);
  EXPECT_EQ(count, c.count);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(CFArrayGetCount(pages), c.count);
  // Joining the array has to give the long form again, which checks the content and the order of
  // its strings, not just their number.
  auto joined = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateByCombiningStrings(nullptr, pages, CFSTR(",")));
  EXPECT_EQ(Shown(joined, ""), c.extended);

  // The short form parses back to the same list.
  auto again = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreate(packed.as<CFStringRef>(), &info, nullptr, nullptr));
  ASSERT_NE(again.as<PageNumList>(), nullptr);
  EXPECT_TRUE(CFEqual(again.as<CFTypeRef>(), list.as<CFTypeRef>()));
}

// Test names may hold only letters, digits and underscores, so "page 0" becomes page_0. Two rows
// whose names differ only in other characters would collide, and gtest refuses repeated names.
INSTANTIATE_TEST_SUITE_P(Cases, PageNumParse, ::testing::ValuesIn(kParseCases), [](const auto &info) {
  std::string n = info.param.name;
  // The cast below is needed because isalnum is undefined for a negative char.
  for (char &ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(PageNumList, LongTextsAndMissingArguments) {
  // Every odd page: 5000 items, no merging, no duplicates.
  std::string odd;
  // Odd pages are two apart, so none touch: (9999 - 1) / 2 + 1 = 5000 separate items.
  for (int p = 1; p <= 9999; p += 2) odd += (odd.empty() ? "" : ",") + std::to_string(p);
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str(odd));
  auto list = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreate(text.as<CFStringRef>(), nullptr, nullptr, nullptr));
  ASSERT_NE(list.as<PageNumList>(), nullptr);
  EXPECT_EQ(PageNumListGetCount(list.as<PageNumList>()), 5000);
  auto packed = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreatePackagedString(list.as<PageNumList>()));
  EXPECT_EQ(Shown(packed, ""), odd);

  // Adding the even pages in reverse gives one range over the whole field.
  std::string all = odd;
  // Each even page closes the gap between two odd ones. They arrive last and in falling order, so
  // a single range comes out only if the items are sorted before they are merged.
  for (int p = 9998; p >= 2; p -= 2) all += "," + std::to_string(p);
  auto allText = tessaro::CFRef<CFTypeRef>::Adopt(Str(all));
  auto whole = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreate(allText.as<CFStringRef>(), nullptr, nullptr, nullptr));
  auto wholePacked = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreatePackagedString(whole.as<PageNumList>()));
  EXPECT_EQ(Shown(wholePacked, ""), "1-9999");
  SInt16 count = 0;
  // The array of strings is optional: with a null pointer it is released inside, and the count is
  // still given. 9999 fits well within an SInt16.
  auto extended = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreateExtendedString(whole.as<PageNumList>(), nullptr, &count));
  EXPECT_EQ(count, 9999);

  // Many copies of the full range: duplicates, never an overflow.
  std::string repeated;
  // The parser adds up 2000 * 9999 = 19,998,000 pages here. There is no info and so no limit to
  // stop it, and the text gets as far as the duplicate check, which needs only six pages.
  for (int i = 0; i < 2000; ++i) repeated += (repeated.empty() ? "" : ",") + std::string("1-9999");
  auto repeatedText = tessaro::CFRef<CFTypeRef>::Adopt(Str(repeated));
  SInt32 error = 0;
  CFStringRef message = nullptr;
  EXPECT_EQ(PageNumListCreate(repeatedText.as<CFStringRef>(), nullptr, &error, &message), nullptr);
  EXPECT_EQ(error, -7);
  EXPECT_EQ(Shown(message, ""), "Pages named twice: 1,2,3,4,5,...");
  if (message) CFRelease(message);

  error = 0;
  // The error is wanted but not its message, which the function then has to release itself.
  EXPECT_EQ(PageNumListCreate(nullptr, nullptr, &error, nullptr), nullptr);
  EXPECT_EQ(error, -2);
}

TEST(PageNumList, ItemsAndEmptyLists) {
  auto item = tessaro::CFRef<CFTypeRef>::Adopt(PageNumCreateItemWithIntValue(7, 3));
  EXPECT_EQ(PageNumItemGetFirstPage(item.as<PageNumItem>()), 3);
  EXPECT_EQ(PageNumItemGetLastPage(item.as<PageNumItem>()), 7);
  // A second object with the same pages, so that equality has to come from the page numbers and
  // not from the pointers.
  auto same = tessaro::CFRef<CFTypeRef>::Adopt(PageNumCreateItemWithIntValue(3, 7));
  auto later = tessaro::CFRef<CFTypeRef>::Adopt(PageNumCreateItemWithIntValue(3, 8));
  EXPECT_EQ(PageNumCompareListItem(item.as<PageNumItem>(), same.as<PageNumItem>(), nullptr), kCFCompareEqualTo);
  // Both start at page 3, so the last page decides: 7 comes before 8.
  EXPECT_EQ(PageNumCompareListItem(item.as<PageNumItem>(), later.as<PageNumItem>(), nullptr), kCFCompareLessThan);
  EXPECT_EQ(PageNumCompareListItem(later.as<PageNumItem>(), item.as<PageNumItem>(), nullptr), kCFCompareGreaterThan);
  EXPECT_EQ(PageNumItemGetFirstPage(nullptr), -1);
  EXPECT_EQ(PageNumItemGetLastPage(nullptr), -1);

  EXPECT_EQ(PageNumListGetCount(nullptr), 0);
  EXPECT_EQ(PageNumListGetItemAtIndex(nullptr, 0), nullptr);
  EXPECT_EQ(PageNumListCreatePackagedString(nullptr), nullptr);
  // The variable's own address is a marker that is not null and easy to recognize. It is only
  // compared, never used as an array.
  CFMutableArrayRef pages = reinterpret_cast<CFMutableArrayRef>(&pages);
  SInt16 count = 42;
  // An array without elements, unlike null, passes the null test and must be refused by its count.
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  EXPECT_EQ(PageNumListCreateExtendedString(empty.as<PageNumList>(), &pages, &count), nullptr);
  EXPECT_EQ(pages, reinterpret_cast<CFMutableArrayRef>(&pages));  // outputs left alone
  EXPECT_EQ(count, 42);
  PageNumListRelease(nullptr);

  auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str("1,3"));
  // Pages 1 and 3 do not touch, so the list has two items and index 2 is the first one past the
  // end.
  auto list = tessaro::CFRef<CFTypeRef>::Adopt(PageNumListCreate(text.as<CFStringRef>(), nullptr, nullptr, nullptr));
  EXPECT_EQ(PageNumListGetItemAtIndex(list.as<PageNumList>(), 2), nullptr);
  EXPECT_EQ(PageNumListGetItemAtIndex(list.as<PageNumList>(), -1), nullptr);
}

// ---- Typing filter ----------------------------------------------------------------------

struct KeyCase {
  const char *text;
  SInt32 caret;
  UInt32 code;
  bool accepted;
  const char *why;
};

// The caret decides which number the typed digit joins. In "1-234" at 5 only 234 counts, so 5
// becomes its fourth digit; in "2345" at 0 the digit joins the four behind it and makes five. In
// "12,345" at 2 the count ends at the comma, so 9 is the third digit of 12. A dash in "12345" at 2
// is accepted because it leaves 12 and 345.
const KeyCase kKeyCases[] = {
    {"", 0, '1', true, "a first digit"},
    {"", 0, '0', false, "no leading 0"},
    {"", 0, ',', false, "no separator at the start"},
    {"", 0, '-', false, "no dash at the start"},
    {"12", 0, '3', true, "a digit in front of a number"},
    {"12", 0, '0', false, "caret 0 is the start of the field"},
    {"1,", 2, '0', false, "no leading 0 after a comma"},
    {"1-", 2, '0', false, "no leading 0 after a dash"},
    {"1-", 2, ',', false, "no comma right after a dash"},
    {"1,", 2, '-', false, "no dash right after a comma"},
    {"1,", 2, ',', false, "no two commas"},
    {"1,", 2, '2', true, "a digit after a comma"},
    {"10", 2, '0', true, "0 inside a number"},
    {"1-2", 3, '-', false, "a second dash in one piece"},
    {"1-2,3", 5, '-', true, "a dash in the next piece"},
    {"1234", 4, '5', false, "a fifth digit"},
    {"1234", 4, '-', true, "a dash after four digits"},
    {"1234", 4, ',', true, "a comma after four digits"},
    {"1-234", 5, '5', true, "the range end has its own four digits"},
    {"1-2345", 6, '6', false, "a fifth digit at the range end"},
    {"234", 0, '1', true, "four digits with the one in front"},
    {"2345", 0, '1', false, "five digits with the one in front"},
    {"12,345", 2, '9', true, "the digits after the comma are another number"},
    {"12345", 2, '-', true, "a dash may split a long number"},
    {"12", 99, '3', true, "a caret past the end is the end"},
    {"12", -4, '3', true, "a negative caret is the start"},
    {"12", 2, 'a', false, "the field's character rules first"},
};

TEST(PageNumKeyFilter, AcceptsOnlyWhatKeepsTheListWritable) {
  TextInfo info{};
  // A chapter field without character lists of its own, so apart from the last row the answers
  // come from the rules for numbers and separators.
  info.TextType = kTextTypeChapter;
  for (const KeyCase &c : kKeyCases) {
    auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str(c.text));
    EXPECT_EQ(PageNumKeyFilterEx(c.code, &info, text.as<CFStringRef>(), c.caret), c.accepted) << c.why;
  }
  // The field's own lists apply too.
  UniChar forbidden[] = {'-'};
  // info points at the local array, which therefore has to outlive the calls below. A dash after
  // "12" would pass the list rules, so its refusal comes from this field setting.
  info.forbidden = forbidden;
  info.forbiddenCount = 1;
  auto text = tessaro::CFRef<CFTypeRef>::Adopt(Str("12"));
  EXPECT_FALSE(PageNumKeyFilterEx('-', &info, text.as<CFStringRef>(), 2));
  // Null info and null text act as an empty field without settings, where 1 is a valid first
  // digit.
  EXPECT_TRUE(PageNumKeyFilterEx('1', nullptr, nullptr, 0));
}

}  // namespace
