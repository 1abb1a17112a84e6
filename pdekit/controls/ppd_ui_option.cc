// PPDUIOption records: making them from the PPD, freeing them, and the
// look-ups on them.
#include "ppd_ui_option.h"

#include <cups/ppd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/pde_core.h"
#include "ppd_ui_option_internal.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"

namespace ppduioption {

// NULL text gives an empty string, so a NULL result means that no string could be made at all. The
// caller releases the string.
CFStringRef MakeString(const char *text) {
  if (text == nullptr) text = "";
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
  // A PPD that is not valid UTF-8 still gets readable names.
  if (s == nullptr) s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingISOLatin1);
  return s;
}

// Fails when the text and its terminator do not fit in size bytes; the length that counts is that
// of the UTF-8 form, not the number of characters.
bool KeywordToUTF8(CFStringRef keyword, char *out, size_t size) {
  if (keyword == nullptr || size == 0) return false;
  return CFStringGetCString(keyword, out, static_cast<CFIndex>(size), kCFStringEncodingUTF8);
}

// NULL equals nothing, not even another NULL, so look-ups can pass missing strings without
// checking them first.
bool EqualIgnoringCase(CFStringRef a, CFStringRef b) {
  return a != nullptr && b != nullptr && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

}  // namespace ppduioption

using namespace ppduioption;

namespace {

// "ReplaceName" of the conversion dictionary, with the localized second-side
// mark for a choice ending in "_2nd"; NULL without a replacement.
CFStringRef CopyReplacedName(PMPrintSession session, CFStringRef keyword, CFStringRef choice) {
  if (session == nullptr) return nullptr;
  CFStringRef name = MyTicketGetConvertedSetting(session, keyword, choice, kPDEConvertedReplaceName);
  // The setting is used only if it is a string; with any other type the caller falls back on the
  // PPD's own text. The name itself is not released here, while the returned string is always a
  // new one for the caller to release.
  if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return nullptr;
  // A choice "Plain_2nd" whose ReplaceName is "Plain" becomes "Plain" followed by the localized
  // text of "2ndValueName". The mark sets it apart from the choice without the suffix, which can
  // have the same replacement name.
  if (!CFStringHasSuffix(choice, CFSTR("_2nd"))) return CFStringCreateCopy(kCFAllocatorDefault, name);
  CFStringRef mark = CFCopyLocalizedStringFromTableInBundle(CFSTR("2ndValueName"), CFSTR("Core"), PDECoreGetBundle(),
                                                            nullptr);
  CFStringRef joined = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@%@"), name,
                                                mark ? mark : CFSTR(""));
  if (mark) CFRelease(mark);
  return joined;
}

bool IsHiddenChoice(PMPrintSession session, CFStringRef keyword, CFStringRef choice) {
  if (session == nullptr) return false;
  CFStringRef value = MyTicketGetConvertedSetting(session, keyword, choice, kPDEConvertedValue);
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return false;
  // Both conditions are needed: a "CustomMedia" choice with a real setting stays visible, and so
  // does another choice converted to "NoSetting". The prefix must match in letter case, the value
  // need not.
  return CFStringHasPrefix(choice, CFSTR("CustomMedia")) && EqualIgnoringCase(value, CFSTR("NoSetting"));
}

// Room must be at least 1. strncpy writes no terminator when the text fills the space, so the last
// byte is set separately. The cut counts bytes, not characters.
void CopyCut(char *to, size_t room, const char *from) {
  std::strncpy(to, from ? from : "", room - 1);
  to[room - 1] = '\0';
}

// The item index of the marked choice: the exact keyword first; only when no
// choice matches exactly, the last choice the marked keyword begins with.
int MarkedIndex(const ppd_option_t *option, const ppd_choice_t *marked) {
  // Nothing marked gives -1, and the caller then uses the default. For the prefix rule: with
  // choices "A4" and "A4Wide", a marked "A4WideX" begins with both, and the later one, index 1, is
  // returned.
  if (marked == nullptr) return -1;
  int prefix = -1;
  for (int i = 0; i < option->num_choices; ++i) {
    const char *choice = option->choices[i].choice;
    if (std::strcmp(marked->choice, choice) == 0) return i;
    size_t n = std::strlen(choice);
    if (n > 0 && std::strncmp(marked->choice, choice, n) == 0) prefix = i;
  }
  return prefix;
}

// The comparison is exact, letter case included. The result is -1 when the PPD's default names
// none of the choices; callers turn that into item 0.
int DefaultIndex(const ppd_option_t *option) {
  for (int i = 0; i < option->num_choices; ++i)
    if (std::strcmp(option->defchoice, option->choices[i].choice) == 0) return i;
  return -1;
}

// Works on a half-filled item as long as the unset fields are zero. Zeroing it afterwards makes a
// second call harmless and leaves the slot ready for reuse.
void FreeItem(PPDUIOptionItem *item) {
  if (item->choice) CFRelease(item->choice);
  if (item->displayName) CFRelease(item->displayName);
  std::free(item->paper);
  std::memset(item, 0, sizeof *item);
}

// Room for count more items; false when memory runs out (the record is unchanged).
bool Grow(PPDUIOption *option, SInt32 more) {
  // itemCount is an SInt16, so 32767 items are the limit. The sum is made in a wider type because
  // it would not fit the field: 32767 + 1 must be seen as 32768 and refused.
  long total = long(option->itemCount) + more;
  if (more <= 0 || total > 32767) return false;
  // The result goes into a local first; when realloc fails the old array is still valid and still
  // belongs to the record.
  auto *items = static_cast<PPDUIOptionItem *>(std::realloc(option->items, sizeof(PPDUIOptionItem) * size_t(total)));
  if (items == nullptr) return false;
  // New slots start zeroed so that FreeItem can undo a partly filled one. itemCount is not raised
  // here; the caller does that once the items are complete.
  std::memset(items + option->itemCount, 0, sizeof(PPDUIOptionItem) * size_t(more));
  option->items = items;
  // realloc may move the array: the owner pointers stay right.
  for (SInt16 i = 0; i < option->itemCount; ++i) option->items[i].owner = option;
  return true;
}

}  // namespace

extern "C" {

// Fills a record whose old contents are ignored, so one already in use must go through
// ClearPPDUIOption first or its strings and items are lost. The items keep the record's address as
// their owner, so a filled record must not be moved or copied by plain assignment. The PPD is only
// read; its marks stay as they are.
Boolean SetupPPDUIOption(PPDUIOption *option, ppd_file_t *ppd, const char *keyword, PMPrintSession session) {
  if (option == nullptr) return false;
  std::memset(option, 0, sizeof *option);
  if (ppd == nullptr || keyword == nullptr) return false;
  ppd_option_t *source = ppdFindOption(ppd, keyword);
  // An option without choices counts as missing, so a successful record has at least one item and
  // index 0 is always valid in it. The upper limit is what itemCount can hold.
  if (source == nullptr || source->num_choices < 1 || source->num_choices > 32767) return false;
  auto *items = static_cast<PPDUIOptionItem *>(std::calloc(size_t(source->num_choices), sizeof(PPDUIOptionItem)));
  if (items == nullptr) return false;
  // The zeroed array and its count go into the record before any string is made. From here on
  // ClearPPDUIOption can release whatever exists at the moment of a failure.
  option->items = items;
  option->itemCount = static_cast<SInt16>(source->num_choices);
  // The keyword is taken from the PPD's own entry, not from the argument, so the record carries
  // the PPD's spelling even if the caller wrote it in another letter case.
  option->keyword = MakeString(source->keyword);
  option->text = MakeString(source->text);
  if (option->keyword == nullptr || option->text == nullptr) {
    ClearPPDUIOption(option);
    return false;
  }

  for (int i = 0; i < source->num_choices; ++i) {
    PPDUIOptionItem *item = &items[i];
    const ppd_choice_t *choice = &source->choices[i];
    item->owner = option;
    item->choice = MakeString(choice->choice);
    if (item->choice == nullptr) {
      ClearPPDUIOption(option);
      return false;
    }
    // The name from the conversion dictionary comes first, the PPD's text second. option->keyword
    // must be set by now, since both this look-up and the hidden test below use it.
    item->displayName = CopyReplacedName(session, option->keyword, item->choice);
    if (item->displayName == nullptr) item->displayName = MakeString(choice->text);
    if (item->displayName == nullptr) {
      ClearPPDUIOption(option);
      return false;
    }
    // Hidden items stay in the array and keep their index; it is up to the menus and look-ups to
    // respect the flag.
    item->hidden = IsHiddenChoice(session, option->keyword, item->choice);
  }

  int defaultIndex = DefaultIndex(source);
  // An unknown default becomes item 0, and without a usable mark the current item follows the
  // default. With choices "Off" and "On", default "On" and nothing marked, both indexes are 1.
  option->defaultIndex = static_cast<SInt16>(defaultIndex < 0 ? 0 : defaultIndex);
  int current = MarkedIndex(source, ppdFindMarkedChoice(ppd, source->keyword));
  option->currentIndex = static_cast<SInt16>(current < 0 ? option->defaultIndex : current);

  // Must come after the items exist, since the sizes are attached to them. The result is not
  // checked: a page size record without paper sizes is still returned as valid, and the rectangle
  // search skips items that have none.
  if (std::strcmp(source->keyword, "PageSize") == 0) SetupPPDPageSize(option, ppd);
  return true;
}

Boolean SetupPPDUIOptionWithCFKey(PPDUIOption *option, ppd_file_t *ppd, CFStringRef keyword,
                                  PMPrintSession session) {
  if (option == nullptr) return false;
  // Zeroed here as well, because a keyword that cannot be converted returns before
  // SetupPPDUIOption would do it.
  std::memset(option, 0, sizeof *option);
  // Holds 40 bytes and the terminator, one byte less than the buffer in WithFreshOption; a longer
  // keyword fails.
  char key[41];
  if (!KeywordToUTF8(keyword, key, sizeof key)) return false;
  return SetupPPDUIOption(option, ppd, key, session);
}

// Makes a record on the heap, which the caller gives back with DeletePPDUIOption. ClearPPDUIOption
// alone would release the contents but not the record.
PPDUIOption *CreatePPDUIOption(ppd_file_t *ppd, const char *keyword, PMPrintSession session) {
  auto *option = static_cast<PPDUIOption *>(std::calloc(1, sizeof(PPDUIOption)));
  if (option == nullptr) return nullptr;
  if (!SetupPPDUIOption(option, ppd, keyword, session)) {
    // Freeing the block is enough, as a failed SetupPPDUIOption has already released everything
    // inside it.
    std::free(option);
    return nullptr;
  }
  return option;
}

PPDUIOption *CreatePPDUIOptionWithCFKey(ppd_file_t *ppd, CFStringRef keyword, PMPrintSession session) {
  char key[41];
  if (!KeywordToUTF8(keyword, key, sizeof key)) return nullptr;
  return CreatePPDUIOption(ppd, key, session);
}

// Releases the contents but not the record, so it suits records on the stack. Strings and items
// obtained from the look-ups without a copy are no longer valid afterwards. The final zeroing
// makes a second call harmless.
void ClearPPDUIOption(PPDUIOption *option) {
  if (option == nullptr) return;
  if (option->keyword) CFRelease(option->keyword);
  if (option->text) CFRelease(option->text);
  for (SInt16 i = 0; option->items && i < option->itemCount; ++i) FreeItem(&option->items[i]);
  std::free(option->items);
  std::memset(option, 0, sizeof *option);
}

void DeletePPDUIOption(PPDUIOption *option) {
  if (option == nullptr) return;
  ClearPPDUIOption(option);
  std::free(option);
}

// Attaches the PPD's paper sizes to the items by position: size i goes to item i. It can be called
// again to refresh the sizes, as existing paper blocks are reused.
Boolean SetupPPDPageSize(PPDUIOption *option, ppd_file_t *ppd) {
  if (option == nullptr || ppd == nullptr || option->keyword == nullptr) return false;
  if (!EqualIgnoringCase(option->keyword, CFSTR("PageSize"))) return false;
  // Pairing by position only makes sense with equal counts. Once items have been appended to the
  // record the counts differ and this returns false without touching any paper.
  if (ppd->num_sizes != option->itemCount || option->items == nullptr) return false;
  for (SInt16 i = 0; i < option->itemCount; ++i) {
    PPDUIOptionItem *item = &option->items[i];
    if (item->paper == nullptr) {
      item->paper = static_cast<PPDPaperSize *>(std::calloc(1, sizeof(PPDPaperSize)));
      // Items handled before running out of memory keep their sizes; the rest stay without new
      // ones.
      if (item->paper == nullptr) return false;
    }
    const ppd_size_t &size = ppd->sizes[i];
    item->paper->width = size.width;
    item->paper->length = size.length;
    item->paper->top = size.top;
    item->paper->left = size.left;
    item->paper->bottom = size.bottom;
    item->paper->right = size.right;
  }
  return true;
}

// The small form holds its texts in fixed char arrays instead of CF strings, so long texts are cut
// to fit. It takes no session, hence it has no replaced names and no hidden flags: the PPD's own
// texts are used throughout. The indexes follow the same rules as in the full record.
Boolean SetupPPDUIOptionTiny(PPDUIOptionTiny *option, ppd_file_t *ppd, const char *keyword) {
  if (option == nullptr) return false;
  std::memset(option, 0, sizeof *option);
  if (ppd == nullptr || keyword == nullptr) return false;
  ppd_option_t *source = ppdFindOption(ppd, keyword);
  if (source == nullptr || source->num_choices < 1 || source->num_choices > 32767) return false;
  auto *items =
      static_cast<PPDUIOptionTinyItem *>(std::calloc(size_t(source->num_choices), sizeof(PPDUIOptionTinyItem)));
  if (items == nullptr) return false;
  option->items = items;
  option->itemCount = static_cast<SInt16>(source->num_choices);
  CopyCut(option->keyword, sizeof option->keyword, source->keyword);
  CopyCut(option->text, sizeof option->text, source->text);
  for (int i = 0; i < source->num_choices; ++i) {
    CopyCut(items[i].choice, sizeof items[i].choice, source->choices[i].choice);
    CopyCut(items[i].text, sizeof items[i].text, source->choices[i].text);
    items[i].owner = option;
  }
  int defaultIndex = DefaultIndex(source);
  option->defaultIndex = static_cast<SInt16>(defaultIndex < 0 ? 0 : defaultIndex);
  int current = MarkedIndex(source, ppdFindMarkedChoice(ppd, source->keyword));
  option->currentIndex = static_cast<SInt16>(current < 0 ? option->defaultIndex : current);
  return true;
}

// Only the item array is released; keyword, text and the two indexes keep their values.
void ClearPPDUIOptionTiny(PPDUIOptionTiny *option) {
  if (option == nullptr) return;
  std::free(option->items);
  option->items = nullptr;
  option->itemCount = 0;
}

Boolean PPDUIOptionAppendItemsWithStrings(PPDUIOption *option, SInt32 n, const CFStringRef keys[],
                                          const CFStringRef titles[]) {
  // Having nothing to append counts as success here, while PPDUIOptionAppendItems returns false
  // for the same input.
  if (option == nullptr || keys == nullptr || n <= 0) return true;
  for (SInt32 k = 0; k < n; ++k) {
    CFStringRef key = keys[k];
    if (key == nullptr) continue;
    bool present = false;
    // This comparison is exact, unlike the look-ups: "a4" is added next to "A4". As itemCount
    // grows with each added item, a key given twice in the list is also added just once.
    for (SInt16 i = 0; i < option->itemCount && !present; ++i)
      present = option->items[i].choice && CFStringCompare(option->items[i].choice, key, 0) == kCFCompareEqualTo;
    if (present) continue;
    // Growing by one at a time means that a failure part way leaves the earlier new items in the
    // record.
    if (!Grow(option, 1)) return false;
    PPDUIOptionItem *item = &option->items[option->itemCount];
    // Key and title are copied, so the caller keeps its own strings. A missing title becomes an
    // empty display name.
    item->choice = CFStringCreateCopy(kCFAllocatorDefault, key);
    CFStringRef title = titles && titles[k] ? titles[k] : CFSTR("");
    item->displayName = CFStringCreateCopy(kCFAllocatorDefault, title);
    if (item->choice == nullptr || item->displayName == nullptr) {
      // The slot lies beyond itemCount, so the record never shows the unfinished item; only its
      // strings have to be released.
      FreeItem(item);
      return false;
    }
    item->owner = option;
    option->itemCount++;
  }
  return true;
}

// On success the record takes over the caller's references to choice and title without retaining
// them, so the caller must not release them afterwards. The paper sizes are copied and stay with
// the caller. There is no test for choices already present.
Boolean PPDUIOptionAppendItems(PPDUIOption *option, SInt32 n, const PPDUIOptionItemRecord records[]) {
  if (option == nullptr || records == nullptr || n <= 0) return false;
  for (SInt32 k = 0; k < n; ++k)
    if (records[k].choice == nullptr) return false;
  // Everything is allocated first, so a failure takes nothing over.
  PPDPaperSize **papers = static_cast<PPDPaperSize **>(std::calloc(size_t(n), sizeof(PPDPaperSize *)));
  if (papers == nullptr) return false;
  bool ok = true;
  for (SInt32 k = 0; k < n && ok; ++k) {
    if (records[k].paper == nullptr) continue;
    papers[k] = static_cast<PPDPaperSize *>(std::malloc(sizeof(PPDPaperSize)));
    if (papers[k] == nullptr) ok = false;
    else *papers[k] = *records[k].paper;
  }
  CFStringRef empty = nullptr;
  if (ok) {
    // One empty string serves all records without a title. Each such item retains it for itself,
    // and the reference held here is released at the end.
    for (SInt32 k = 0; k < n && empty == nullptr; ++k)
      if (records[k].title == nullptr) empty = CFStringCreateCopy(kCFAllocatorDefault, CFSTR(""));
  }
  if (!ok || !Grow(option, n)) {
    for (SInt32 k = 0; k < n; ++k) std::free(papers[k]);
    std::free(papers);
    if (empty) CFRelease(empty);
    return false;
  }
  for (SInt32 k = 0; k < n; ++k) {
    // itemCount still has its old value during this loop, so the new items start at that index:
    // with 3 items present and n = 2 they land in slots 3 and 4.
    PPDUIOptionItem *item = &option->items[option->itemCount + k];
    item->choice = records[k].choice;
    if (records[k].title) {
      item->displayName = records[k].title;
    } else {
      item->displayName = static_cast<CFStringRef>(CFRetain(empty));
    }
    item->paper = papers[k];
    item->owner = option;
  }
  option->itemCount = static_cast<SInt16>(option->itemCount + n);
  std::free(papers);
  if (empty) CFRelease(empty);
  return true;
}

// The plain getters accept NULL and then give NULL or 0. Strings from them still belong to the
// record, so a caller that needs one beyond the record's life must retain or copy it.
CFStringRef PPDUIOptionGetSelfKey(const PPDUIOption *option) { return option ? option->keyword : nullptr; }

CFStringRef PPDUIOptionGetSelfAlias(const PPDUIOption *option) { return option ? option->text : nullptr; }

SInt32 PPDUIOptionGetItemCount(const PPDUIOption *option) { return option ? option->itemCount : 0; }

SInt32 PPDUIOptionGetDefaultIndex(const PPDUIOption *option) { return option ? option->defaultIndex : 0; }

CFStringRef PPDUIOptionGetDefaultKey(const PPDUIOption *option) {
  return option ? PPDUIOptionIndexToKey(option, option->defaultIndex) : nullptr;
}

CFStringRef PPDUIOptionGetDefaultAlias(const PPDUIOption *option) {
  return option ? PPDUIOptionIndexToAlias(option, option->defaultIndex) : nullptr;
}

// An index outside 0 to itemCount - 1 gives NULL, which callers use as their range check. Hidden
// items are returned like the others.
CFStringRef PPDUIOptionIndexToKey(const PPDUIOption *option, SInt32 index) {
  if (option == nullptr || option->items == nullptr || index < 0 || index >= option->itemCount) return nullptr;
  return option->items[index].choice;
}

CFStringRef PPDUIOptionIndexToAlias(const PPDUIOption *option, SInt32 index) {
  if (option == nullptr || option->items == nullptr || index < 0 || index >= option->itemCount) return nullptr;
  return option->items[index].displayName;
}

// Hidden items are passed over, so -1 can also mean that the choice exists but is not shown. When
// several visible items match, the last one wins because the loop does not stop early.
SInt32 PPDUIOptionKeyToIndex(const PPDUIOption *option, CFStringRef choice) {
  if (option == nullptr || choice == nullptr || option->items == nullptr) return -1;
  SInt32 found = -1;
  for (SInt16 i = 0; i < option->itemCount; ++i)
    if (!option->items[i].hidden && EqualIgnoringCase(option->items[i].choice, choice)) found = i;
  return found;
}

// Finds hidden items too, so a name can be returned for a choice for which PPDUIOptionKeyToIndex
// gives -1. The last match wins here as well.
CFStringRef PPDUIOptionKeyToAlias(const PPDUIOption *option, CFStringRef choice) {
  if (option == nullptr || choice == nullptr || option->items == nullptr) return nullptr;
  CFStringRef found = nullptr;
  for (SInt16 i = 0; i < option->itemCount; ++i)
    if (EqualIgnoringCase(option->items[i].choice, choice)) found = option->items[i].displayName;
  return found;
}

// Display names need not be unique; when two items share one, the choice of the later item is
// returned.
CFStringRef PPDUIOptionAliasToKey(const PPDUIOption *option, CFStringRef name) {
  if (option == nullptr || name == nullptr || option->items == nullptr) return nullptr;
  CFStringRef found = nullptr;
  for (SInt16 i = 0; i < option->itemCount; ++i)
    if (EqualIgnoringCase(option->items[i].displayName, name)) found = option->items[i].choice;
  return found;
}

// Returns the first item whose paper has exactly the rectangle's size. *choice is written only on
// a match, still belongs to the record, and may be left out by passing NULL.
Boolean PPDPaperSizeFindAdjustedPMRect(const PPDUIOption *option, const PMRect *rect, SInt32 orientation,
                                       CFStringRef *choice) {
  if (option == nullptr || rect == nullptr || option->items == nullptr) return false;
  if (!EqualIgnoringCase(option->keyword, CFSTR("PageSize"))) return false;
  double width, length;
  // Orientations 2 and 4 lie sideways, so the sides are exchanged before comparing: a rectangle
  // 842 wide and 595 high becomes width 595 and length 842 and matches a 595 x 842 paper.
  if (orientation == 2 || orientation == 4) {
    width = rect->bottom - rect->top;
    length = rect->right - rect->left;
  } else {
    width = rect->right - rect->left;
    length = rect->bottom - rect->top;
  }
  // Both sides are reduced to single precision, so differences beyond a float's digits do not
  // prevent a match; there is no other tolerance. The absolute value makes the order of the
  // rectangle's edges irrelevant.
  float w = std::abs(static_cast<float>(width));
  float l = std::abs(static_cast<float>(length));
  for (SInt16 i = 0; i < option->itemCount; ++i) {
    const PPDPaperSize *paper = option->items[i].paper;
    // Appended items can lack a paper size and cannot match.
    if (paper == nullptr) continue;
    if (w == std::abs(static_cast<float>(paper->width)) && l == std::abs(static_cast<float>(paper->length))) {
      if (choice) *choice = option->items[i].choice;
      return true;
    }
  }
  return false;
}

}  // extern "C"

// ---- Fresh records from the session's PPD ------------------------------------------------

namespace {

// Runs use on a temporary record of keyword from ppd; NULL when it cannot be made.
template <typename Use>
CFStringRef WithFreshOption(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session, Use use) {
  char key[42];
  if (ppd == nullptr || !KeywordToUTF8(keyword, key, sizeof key)) return nullptr;
  PPDUIOption option;
  if (!SetupPPDUIOption(&option, ppd, key, session)) return nullptr;
  // What use returns belongs to the temporary record, so it has to be copied before the record is
  // cleared. The caller releases the copy; NULL means no PPD, no such option or nothing found.
  CFStringRef found = use(&option);
  CFStringRef copy = found ? CFStringCreateCopy(kCFAllocatorDefault, found) : nullptr;
  ClearPPDUIOption(&option);
  return copy;
}

}  // namespace

extern "C" {

CFStringRef PDECustomGetPPDKeyItemByIndex(CFStringRef keyword, SInt32 index, ppd_file_t *ppd,
                                          PMPrintSession session) {
  return WithFreshOption(keyword, ppd, session,
                         [index](PPDUIOption *o) { return PPDUIOptionIndexToKey(o, index); });
}

CFStringRef PDECustomGetJobTicketPPDDictByValue(PMPrintSession session, CFStringRef keyword, ppd_file_t *ppd,
                                               SInt32 index) {
  // The same look-up with the arguments in another order. Despite the name, the ticket's
  // dictionary is not read: the result is the PPD's choice at that index.
  return PDECustomGetPPDKeyItemByIndex(keyword, index, ppd, session);
}

CFStringRef PDECustomGetPPDDefaultItem(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session) {
  // The default comes from the PPD alone; neither the ticket nor the marked choice plays a part.
  return WithFreshOption(keyword, ppd, session, [](PPDUIOption *o) { return PPDUIOptionGetDefaultKey(o); });
}

CFStringRef PDECustomGetPPDAliasItem(CFStringRef keyword, CFStringRef choice, ppd_file_t *ppd,
                                     PMPrintSession session) {
  return WithFreshOption(keyword, ppd, session, [choice](PPDUIOption *o) -> CFStringRef {
    if (choice == nullptr) return nullptr;
    // Stops at the first match, whereas PPDUIOptionKeyToAlias returns the last. Hidden items are
    // included.
    for (SInt16 i = 0; i < o->itemCount; ++i)
      if (EqualIgnoringCase(o->items[i].choice, choice)) return o->items[i].displayName;
    return nullptr;
  });
}

CFStringRef PDECustomGetPPDAliasKey(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session) {
  return WithFreshOption(keyword, ppd, session, [](PPDUIOption *o) { return PPDUIOptionGetSelfAlias(o); });
}

// ---- The ticket ------------------------------------------------------------------------------

OSStatus UpdateTicketWithPPDOption(PMPrintSession session, PPDUIOption *option, SInt32 index) {
  // The checks run from arguments to PPD, index and ticket, and the first that fails decides the
  // status; nothing has been written by then. The record's currentIndex is not updated, so a
  // caller that relies on it must set it itself.
  if (session == nullptr || option == nullptr) return kPPDUIOptionBadArgument;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (ppd == nullptr) return kPPDUIOptionNoPPD;
  CFStringRef choice = PPDUIOptionIndexToKey(option, index);
  if (choice == nullptr) return kPPDUIOptionOutOfRange;
  if (GetPPDDict(session) == nullptr) return kPPDUIOptionNoTicket;
  return PDECustomSetJobTicketPPDDict(session, PPDUIOptionGetSelfKey(option), choice);
}

}  // extern "C"
