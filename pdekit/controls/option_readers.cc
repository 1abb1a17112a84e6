/*
 * Turns the print options of a session into numeric codes, switches and paper names. Most option
 * readers go through CurrentChoice, which takes the job ticket's string first and the PPD's
 * default second, and then look the string up in a fixed table. A reader's status and its code are
 * separate answers: several store a usable code while reporting that no choice was found, and
 * others report success with code 0. The paper functions compare the document's rectangle with the
 * PPD's page sizes and custom limits, and UpdateSupportPageSizeArgument writes its finding back to
 * the ticket. Strings from Create and Copy calls are released here or handed to the caller, while
 * those read from a ticket are borrowed.
 */
#include "option_readers.h"

#include <cups/ppd.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "coreservices.h"
#include "plist_file.h"
#include "ppd_ui_option.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "util.h"
#include "cf_ref.h"

namespace {

// Status for an option that has no choice; being nonzero, it is distinct from the 0 that the
// readers return for a choice they do not know.
constexpr OSStatus kNoChoice = -1;

// Null equals nothing, not even another null, so a missing name never matches an item without a
// choice.
bool SameString(CFStringRef a, CFStringRef b) {
  return a != nullptr && b != nullptr && CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// The status is not needed: the pointer starts as null, and the callers test that.
ppd_file_t *SessionPPD(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  return ppd;
}

// Tells the callers where a choice came from, since some of them treat a value from the ticket
// differently from a PPD default.
enum class Source { kNone, kTicket, kDefault };

// The current choice of an option: the ticket's string, else (withDefault)
// the PPD's default item.
Source CurrentChoice(PMPrintSession session, CFStringRef keyword, bool withDefault, std::string *choice) {
  CFStringRef value = nullptr;
  // The ticket's string is only borrowed and is not released, whereas the default item further
  // down is owned and must be.
  if (PDECustomGetJobTicketPPDDict(session, keyword, &value) == 0 && value != nullptr) {
    *choice = tessaro::ToUTF8(value);
    return Source::kTicket;
  }
  // Readers that care only about what was set for this job stop here, without looking at the PPD.
  if (!withDefault) return Source::kNone;
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr) return Source::kNone;
  CFStringRef fallback = PDECustomGetPPDDefaultItem(keyword, ppd, session);
  if (fallback == nullptr) return Source::kNone;
  *choice = tessaro::ToUTF8(fallback);
  CFRelease(fallback);
  return Source::kDefault;
}

struct ChoiceCode {
  const char *choice;
  SInt32 code;
};

// Matching is exact and case-sensitive. *code is written only on a match, so callers store their
// fallback first and may ignore the result.
template <size_t N>
bool Lookup(const ChoiceCode (&table)[N], const std::string &choice, SInt32 *code) {
  for (const ChoiceCode &row : table) {
    if (choice == row.choice) {
      *code = row.code;
      return true;
    }
  }
  return false;
}

// Only the exact string "True" switches an option on; a missing option and any other string both
// read as off.
bool Switch(PMPrintSession session, CFStringRef keyword) {
  std::string choice;
  return CurrentChoice(session, keyword, true, &choice) != Source::kNone && choice == "True";
}

// Gives three answers where Switch gives two: 1 for "True", 0 for another choice, and -1 with a
// nonzero status when there is no choice at all.
OSStatus OnOff(PMPrintSession session, CFStringRef keyword, SInt32 *code) {
  if (code == nullptr) return paramErr;
  std::string choice;
  if (CurrentChoice(session, keyword, true, &choice) == Source::kNone) {
    *code = -1;
    return kNoChoice;
  }
  *code = choice == "True" ? 1 : 0;
  return 0;
}

// A code from the table, fallback for any other choice or none; the status
// tells whether a choice was found.
template <size_t N>
OSStatus TableCode(PMPrintSession session, CFStringRef keyword, const ChoiceCode (&table)[N], SInt32 fallback,
                   SInt32 *code) {
  if (code == nullptr) return paramErr;
  *code = fallback;
  std::string choice;
  if (CurrentChoice(session, keyword, true, &choice) == Source::kNone) return kNoChoice;
  // The result is ignored on purpose of the contract: a choice missing from the table keeps the
  // fallback and still counts as found. "Poster" as an image type, for example, gives code -1 with
  // status 0.
  Lookup(table, choice, code);
  return 0;
}

constexpr ChoiceCode kImageTypes[] = {{"Document", 0}, {"CAD", 1},  {"Custom", 2}, {"DTP", 3},
                                      {"Photo", 4},    {"Presen", 5}, {"Text", 6},   {"Web", 7}};
constexpr ChoiceCode kOutputMethods[] = {{"Off", 0},  {"Secure", 1},    {"Store", 2},    {"StorePrint", 3},
                                         {"Wait", 4}, {"ProofMode", 5}, {"AuthPrint", 6}};
constexpr ChoiceCode kStapleOptions[] = {{"1StapleLeft", 1}, {"1StapleRight", 2}, {"2Staples", 3}};
constexpr ChoiceCode kPunchOptions[] = {{"2holes", 1}, {"3holes", 2}, {"4holes", 3}};
// Shares the keyword "Combination" with kPosters, each table listing only its own choices. For
// "2x2" GetPosterType gives 2 and Get2in1Type gives 0, so at most one of them is nonzero.
constexpr ChoiceCode kCombinations[] = {{"2in1", 1},       {"2repeat", 2},    {"2repeatreL", 3},
                                        {"2repeatreR", 4}, {"2repeatreU", 5}, {"2repeatreD", 6}};
constexpr ChoiceCode kPosters[] = {{"2x2", 2}, {"3x3", 3}, {"4x4", 4}};
constexpr ChoiceCode kDuplex[] = {{"Double", 1}};
// These combined names give the same codes as "Booklet" with a separate binding in GetBookletType:
// 4 is the left or default binding, 3 right and 1 top.
constexpr ChoiceCode kBooklets[] = {{"BookletL", 4}, {"BookletR", 3}, {"BookletU", 1}, {"BookletD", 2}};
constexpr ChoiceCode kBookletBindings[] = {{"TopBinding", 1}, {"RightBinding", 3}};
constexpr ChoiceCode kBindings[] = {{"LeftBinding", 0}, {"RightBinding", 1}, {"TopBinding", 2}};
// Several choices share a code: the half folds give 5 and the three-part folds 6. Code 1 is absent
// because GetFold assigns it to centre stapling.
constexpr ChoiceCode kFolds[] = {{"None", 0},     {"ZFold1", 2},  {"ZFold2", 3},      {"Stitch", 4},
                                 {"HalfFold", 5}, {"HFoldOne", 5}, {"HFoldSelect", 5}, {"TriFold", 6},
                                 {"TFoldOne", 6}, {"TFoldSelect", 6}};
constexpr ChoiceCode kHideModes[] = {{"On", 1}, {"Off", 0}};
constexpr ChoiceCode kCopyProtectOptions[] = {
    {"CopyGuard", 4}, {"PasswordCopy", 5}, {"CopyProtect", 6}, {"StampRepeat", 7}};
constexpr ChoiceCode kColors[] = {{"ColorFixed", 0}, {"Color", 1}};

// Width and length of a paper rectangle as the PPD's sizes are compared:
// orientations 2 and 4 exchange them; single precision.
void PaperDimensions(const PMRect &rect, SInt32 orientation, float *width, float *length) {
  // For a rectangle 595 across and 842 down, orientation 1 gives width 595 and length 842, and
  // orientation 2 gives 842 and 595. The absolute values make the result independent of which edge
  // has the larger coordinate.
  const bool landscape = orientation == 2 || orientation == 4;
  *width = static_cast<float>(std::fabs(landscape ? rect.bottom - rect.top : rect.right - rect.left));
  *length = static_cast<float>(std::fabs(landscape ? rect.right - rect.left : rect.bottom - rect.top));
}

// Index of the visible "PageSize" item whose choice is exactly paper; -1.
SInt32 VisibleItem(const PPDUIOption *option, CFStringRef paper) {
  // Hidden items are passed over, so a paper that the PPD lists but the option hides counts as not
  // found.
  for (SInt32 i = 0; i < PPDUIOptionGetItemCount(option); ++i)
    if (!option->items[i].hidden && SameString(option->items[i].choice, paper)) return i;
  return -1;
}

}  // namespace

extern "C" {

// The null at the end stops the loop in IsWidePaper and must stay last when names are added.
const char *const Zel2WidePapers[] = {"A3Wide",  "A4Wide",  "A5Wide",     "B4Wide",      "B5Wide",
                                      "12x18Wide", "11x17Wide", "8.5x11Wide", "5.5x8.5Wide", nullptr};

// ---- Switches -------------------------------------------------------------------------

Boolean bGetForm(PMPrintSession session) { return Switch(session, CFSTR("FormEnable")); }
Boolean bGetWMark(PMPrintSession session) { return Switch(session, CFSTR("WaterMarkEnable")); }
Boolean bGetStaple(PMPrintSession session) { return Switch(session, CFSTR("StapleSet")); }
Boolean bGetPunch(PMPrintSession session) { return Switch(session, CFSTR("PunchSet")); }
Boolean bGetPosterBorder(PMPrintSession session) { return Switch(session, CFSTR("TSBorderLine")); }

// ---- Codes ----------------------------------------------------------------------------

OSStatus GetCopyProtect(PMPrintSession session, SInt32 *code) {
  return OnOff(session, CFSTR("CopyProtectSet"), code);
}
OSStatus GetAccountTrack(PMPrintSession session, SInt32 *code) { return OnOff(session, CFSTR("TSSection"), code); }
OSStatus GetAuthentication(PMPrintSession session, SInt32 *code) {
  return OnOff(session, CFSTR("TSAuthentication"), code);
}

OSStatus GetOriginalImageType(PMPrintSession session, SInt32 *code) {
  return TableCode(session, CFSTR("OriginalImageType"), kImageTypes, -1, code);
}

OSStatus GetOutputMethod(PMPrintSession session, SInt32 *code) {
  return TableCode(session, CFSTR("OutputMethod"), kOutputMethods, 0, code);
}

// A missing choice is not reported as an error here: the code is already 0, so only a null pointer
// gives a nonzero status. The punch, combination, poster and duplex readers follow the same rule.
OSStatus GetStapleOption(PMPrintSession session, SInt32 *code) {
  OSStatus status = TableCode(session, CFSTR("StapleOption"), kStapleOptions, 0, code);
  return status == paramErr ? status : 0;
}

OSStatus GetPunchOption(PMPrintSession session, SInt32 *code) {
  OSStatus status = TableCode(session, CFSTR("PunchOption"), kPunchOptions, 0, code);
  return status == paramErr ? status : 0;
}

OSStatus Get2in1Type(PMPrintSession session, SInt32 *code) {
  OSStatus status = TableCode(session, CFSTR("Combination"), kCombinations, 0, code);
  return status == paramErr ? status : 0;
}

OSStatus GetPosterType(PMPrintSession session, SInt32 *code) {
  OSStatus status = TableCode(session, CFSTR("Combination"), kPosters, 0, code);
  return status == paramErr ? status : 0;
}

OSStatus GetDuplexType(PMPrintSession session, SInt32 *code) {
  OSStatus status = TableCode(session, CFSTR("TSDuplex"), kDuplex, 0, code);
  return status == paramErr ? status : 0;
}

// A booklet is stored in one of two forms: "Booklet" with the side in a second option, or one name
// that includes the side. Any other duplex choice, such as "Double", gives 0.
OSStatus GetBookletType(PMPrintSession session, SInt32 *code) {
  if (code == nullptr) return paramErr;
  *code = 0;
  std::string choice;
  if (CurrentChoice(session, CFSTR("TSDuplex"), true, &choice) == Source::kNone) return 0;
  if (choice == "Booklet") {
    // The binding the user chose for this job; the PPD's default does not count.
    std::string binding;
    *code = 4;
    // Code 4 stands unless the ticket names another side: "TopBinding" changes it to 1 and
    // "RightBinding" to 3, while "LeftBinding" is not in the table and keeps 4.
    if (CurrentChoice(session, CFSTR("Binding"), false, &binding) != Source::kNone)
      Lookup(kBookletBindings, binding, code);
    return 0;
  }
  Lookup(kBooklets, choice, code);
  return 0;
}

// Returns 0 for left, 1 for right and 2 for top. Named sides come straight from the table; "Long"
// and "Short" depend on the orientation and the pages per sheet. A value that cannot be worked out
// gives 0 with a success status.
OSStatus GetBindPosition(PMPrintSession session, SInt32 *code) {
  if (code == nullptr) return paramErr;
  *code = 0;
  std::string choice;
  if (CurrentChoice(session, CFSTR("Binding"), true, &choice) == Source::kNone) return 0;
  if (Lookup(kBindings, choice, code)) return 0;
  const bool isLong = choice == "Long";
  if (!isLong && choice != "Short") return 0;
  SInt32 faces = 1;
  // A failed call may have left anything in faces, so it is set back to one page per sheet.
  if (GetNupFaces(session, &faces) != 0) faces = 1;
  SInt32 orientation = 0;
  if (GetDocumentOrientation(session, &orientation) != 0) return 0;
  // Two or six pages per sheet turn the sheet: the long edge becomes the top.
  const bool turned = faces == 2 || faces == 6;
  // Upright with one page, "Long" compares true with false and gives 0, the left side. With two
  // pages it compares true with true and gives 2, the top. "Short" gives the opposite in both
  // cases, and orientations 2 and 4 exchange the two results.
  if (orientation == 1 || orientation == 3)
    *code = (isLong == turned) ? 2 : 0;
  else if (orientation == 2 || orientation == 4)
    *code = (isLong == turned) ? 0 : 2;
  return 0;
}

// Centre stapling is tested first and wins over whatever the Fold option holds, because it has its
// own code and returns at once.
OSStatus GetFold(PMPrintSession session, SInt32 *code) {
  if (code == nullptr) return paramErr;
  *code = 0;
  std::string staple;
  if (CurrentChoice(session, CFSTR("StapleOption"), true, &staple) != Source::kNone && staple == "CenterStaple") {
    *code = 1;
    return 0;
  }
  return TableCode(session, CFSTR("Fold"), kFolds, 0, code);
}

// One code is drawn from two options: 0 or 1 from the hide mode, or 4 to 7 from the copy
// protection. The hide mode is asked first, and the second option counts only if the first gives
// no listed choice.
OSStatus GetJimonModeHideOption(PMPrintSession session, SInt32 *code) {
  if (code == nullptr) return paramErr;
  *code = -1;
  std::string hide;
  const Source hideSource = CurrentChoice(session, CFSTR("JimonModeHideOption"), true, &hide);
  if (hideSource != Source::kNone && Lookup(kHideModes, hide, code)) return 0;
  std::string protect;
  // The PPD's default for copy protection counts only if the hide mode had no choice at all. If it
  // had one that the table does not list, just a copy protection set in the ticket is accepted.
  if (CurrentChoice(session, CFSTR("CopyProtectOption"), hideSource == Source::kNone, &protect) == Source::kNone)
    return kNoChoice;
  Lookup(kCopyProtectOptions, protect, code);
  return 0;
}

// The status tells whether the ticket itself holds a choice, and the code is filled in either way.
// With no ticket entry and a PPD default of "Color", the code is 1 and the status is -1. Code 2
// stands for a choice outside the table or none.
OSStatus GetSelectColor(PMPrintSession session, SInt32 *code) {
  if (code == nullptr) return paramErr;
  std::string choice;
  if (CurrentChoice(session, CFSTR("SelectColor"), false, &choice) != Source::kNone) {
    *code = 2;
    Lookup(kColors, choice, code);
    return 0;
  }
  *code = 2;
  if (ppd_file_t *ppd = SessionPPD(session)) {
    // Read directly and not through CurrentChoice, so that the default can supply a code while the
    // status still reports that the job set nothing.
    if (CFStringRef fallback = PDECustomGetPPDDefaultItem(CFSTR("SelectColor"), ppd, session)) {
      Lookup(kColors, tessaro::ToUTF8(fallback), code);
      CFRelease(fallback);
    }
  }
  return kNoChoice;
}

// ---- Presence -------------------------------------------------------------------------

Boolean bIsProvidedFormArgument(PMPrintSession session) {
  CFTypeRef value = nullptr;
  // Only presence matters, so an entry holding "False" also counts. The status can be ignored
  // because value stays null unless an entry is stored.
  PDECustomGetJobTicketPPDDictRoot(session, CFSTR("FormEnable"), &value);
  return value != nullptr;
}

Boolean bIsProvidedWMarkArgument(PMPrintSession session) {
  CFTypeRef value = nullptr;
  PDECustomGetJobTicketPPDDictRoot(session, CFSTR("WaterMarkEnable"), &value);
  return value != nullptr;
}

Boolean bIsProvidedFoldArgument(PMPrintSession session) {
  CFStringRef value = nullptr;
  return PDECustomGetJobTicketPPDDict(session, CFSTR("Fold"), &value) == 0 && value != nullptr;
}

// Asks what the PPD offers, not what the job has chosen: true if "2in1" is among the choices of
// its "Combination" option.
Boolean bIsProvided2in1Argument(PMPrintSession session) {
  ppd_file_t *ppd = SessionPPD(session);
  ppd_option_t *option = ppd ? ppdFindOption(ppd, "Combination") : nullptr;
  if (option == nullptr) return false;
  for (int i = 0; i < option->num_choices; ++i)
    if (std::strcmp(option->choices[i].choice, "2in1") == 0) return true;
  return false;
}

// ---- Paper ----------------------------------------------------------------------------

Boolean IsCustomPaperSizeWithinRange(PMPrintSession session, const PMRect *rect, SInt32 orientation) {
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr || rect == nullptr) return false;
  float width = 0, length = 0;
  PaperDimensions(*rect, orientation, &width, &length);
  // Index 0 of the limits is the width and index 1 the length, and both bounds are inclusive. The
  // rectangle is turned into single precision first, the type of the PPD's limits, so a paper
  // exactly at a limit is compared alike.
  return width >= ppd->custom_min[0] && width <= ppd->custom_max[0] && length >= ppd->custom_min[1] &&
         length <= ppd->custom_max[1];
}

// Decides by name alone; the rectangle and orientation are accepted but not used. The paper must
// be a visible page size of this PPD and also be in the wide list.
OSStatus IsWidePaper(PMPrintSession session, CFStringRef paper, const PMRect *, SInt32, Boolean *wide) {
  if (wide != nullptr) *wide = false;
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr || paper == nullptr) return 0;
  PPDUIOption *option = CreatePPDUIOption(ppd, "PageSize", session);
  if (option == nullptr) return 0;
  if (VisibleItem(option, paper) >= 0) {
    const std::string name = tessaro::ToUTF8(paper);
    for (const char *const *p = Zel2WidePapers; *p != nullptr; ++p) {
      // Case is ignored here, although the lookup in the PPD just before was exact.
      if (strcasecmp(name.c_str(), *p) == 0) {
        if (wide != nullptr) *wide = true;
        break;
      }
    }
  }
  DeletePPDUIOption(option);
  return 0;
}

// A paper is custom if it is not a visible page size and, when checkRect is set, its rectangle
// fits no PPD size either. Without a PPD or page sizes the answer is false with status 0.
OSStatus IsCustomPaper(PMPrintSession session, CFStringRef paper, const PMRect *rect, SInt32 orientation,
                       Boolean checkRect, Boolean *custom) {
  if (custom != nullptr) *custom = false;
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr) return 0;
  PPDUIOption *option = CreatePPDUIOption(ppd, "PageSize", session);
  if (option == nullptr) return 0;
  // A null paper matches no item, so it is handled like an unknown name and the rectangle can
  // still decide.
  if (VisibleItem(option, paper) < 0) {
    Boolean result = true;
    if (checkRect && rect != nullptr) result = !PPDPaperSizeFindAdjustedPMRect(option, rect, orientation, nullptr);
    if (custom != nullptr) *custom = result;
  }
  DeletePPDUIOption(option);
  return 0;
}

// Looks up the display name of a user-defined paper. *name starts as the borrowed id and remains
// so unless a name is found; only then is it a new string. *isCustom therefore also tells the
// caller whether to release it.
OSStatus GetCustomPaperNameFromPlist(CFStringRef paperId, CFStringRef *name, Boolean *isCustom) {
  if (paperId == nullptr || name == nullptr || isCustom == nullptr) return paramErr;
  *name = paperId;
  *isCustom = false;
  FSRef folder;
  // The folder is only looked up, not created, since this function just reads from it.
  OSStatus status = FSFindFolder(kUserDomain, kPreferencesFolderType, kDontCreateFolder, &folder);
  if (status != 0) return status;
  UInt8 path[1024];
  status = FSRefMakePath(&folder, path, sizeof path);
  if (status != 0) return status;
  CFStringRef folderPath =
      CFStringCreateWithCString(kCFAllocatorDefault, reinterpret_cast<const char *>(path), kCFStringEncodingUTF8);
  if (folderPath == nullptr) return 0;
  CFStringRef file = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"), folderPath,
                                              CFSTR("com.apple.print.custompapers.plist"));
  CFRelease(folderPath);
  if (file == nullptr) return 0;
  CFPropertyListRef list = MyPListCreateFromPathString(file, kCFPropertyListImmutable);
  CFRelease(file);
  // A preferences file that cannot be read is not an error: the user may have no custom papers,
  // and the id then serves as the name.
  if (list == nullptr) return 0;
  // A property list can have another type at its root, so this is checked before the cast.
  if (CFGetTypeID(list) == CFDictionaryGetTypeID()) {
    auto paper = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(list), paperId, kMyTypeCodeDictionary));
    auto display = static_cast<CFStringRef>(CFDictionaryGetValueWithType(paper, CFSTR("name"), kMyTypeCodeString));
    if (display != nullptr) {
      // The display name belongs to the list that is released below, so a copy has to outlive it.
      CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, display);
      if (copy != nullptr) {
        *name = copy;
        *isCustom = true;
      }
    }
  }
  CFRelease(list);
  return 0;
}

// The name is borrowed from the ticket unless *mustRelease is true, so callers must test that flag
// before releasing. *mustRelease is cleared first and is valid on every later return; *name is set
// only on success.
OSStatus GetDocumentPaperName(PMPrintSession session, CFStringRef *name, Boolean *mustRelease) {
  if (name == nullptr || mustRelease == nullptr) return paramErr;
  *mustRelease = false;
  PMTicketRef format = nullptr;
  OSStatus status = GetTicket(session, kPDEPageFormatTicketName, &format);
  if (status != 0) return status;
  PMTicketRef paper = nullptr;
  status = PMTicketGetTicket(format, kPMPaperInfoTicketType, 0, &paper);
  if (status != 0) return status;
  // 0x103F is above every 10.3 release in this notation, so 10.3.9 (0x1039) takes the older path
  // and 10.4 (0x1040) the newer one.
  const bool after104 = GetSystemVersion() > 0x103F;
  CFTypeRef item = nullptr;
  if (PMTicketGetItem(paper, after104 ? kPMPaperNameKey : kPMPPDPaperNameKey, &item, nullptr) == 0 &&
      item != nullptr) {
    // The item arrives untyped, so its type is checked before it is used as a string.
    if (CFGetTypeID(item) != CFStringGetTypeID()) return kPMWrongValueType;
    if (after104) {
      *name = static_cast<CFStringRef>(item);
      return 0;
    }
    // Older systems keep the PPD's paper id; the user's custom papers name it.
    CFStringRef display = nullptr;
    Boolean owned = false;
    GetCustomPaperNameFromPlist(static_cast<CFStringRef>(item), &display, &owned);
    *name = display;
    *mustRelease = owned;
    return 0;
  }
  CFStringRef fallback = nullptr;
  // Reached when the preferred key is absent; the plain paper name is then read as a string on
  // either system.
  status = PMTicketGetCFString(paper, kPMPaperNameKey, &fallback);
  if (status != 0) return status;
  *name = fallback;
  return 0;
}

// Tries the sources in order: the PPD size that fits the document, the document's own name if it
// is within the custom limits, then the PPD's default. Fit to page replaces the outcome with the
// destination paper. The caller releases the result, which is null if none of them gives a name.
CFStringRef CopyDocumentPaperNameArgument(PMPrintSession session) {
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr) return nullptr;
  PPDUIOption *option = CreatePPDUIOption(ppd, "PageSize", session);
  if (option == nullptr) return nullptr;
  SInt32 orientation = 1;
  // Orientation 1 leaves width and length unexchanged, which makes it the neutral value when none
  // can be read.
  if (GetDocumentOrientation(session, &orientation) != 0) orientation = 1;
  PMRect rect = {0, 0, 0, 0};
  const bool haveRect = GetDocumentPaperRect(session, &rect) == 0;

  CFStringRef result = nullptr;
  CFStringRef matched = nullptr;
  if (haveRect && PPDPaperSizeFindAdjustedPMRect(option, &rect, orientation, &matched)) {
    for (SInt32 i = 0; i < PPDUIOptionGetItemCount(option); ++i) {
      // Compared by reference and not by content, so matched has to be the very key object that
      // the option returns for this index.
      if (PPDUIOptionIndexToKey(option, i) == matched) {
        // The alias is copied because the option is deleted before the function returns.
        if (CFStringRef alias = PPDUIOptionIndexToAlias(option, i)) result = CFStringCreateCopy(kCFAllocatorDefault, alias);
        break;
      }
    }
  } else if (haveRect && IsCustomPaperSizeWithinRange(session, &rect, orientation)) {
    CFStringRef name = nullptr;
    Boolean owned = false;
    if (GetDocumentPaperName(session, &name, &owned) == 0 && name != nullptr) {
      result = CFStringCreateCopy(kCFAllocatorDefault, name);
      if (owned) CFRelease(name);
    }
  }
  // Also covers a matched size without an alias and a custom paper whose name could not be read.
  if (result == nullptr) {
    if (CFStringRef alias = PPDUIOptionGetDefaultAlias(option)) result = CFStringCreateCopy(kCFAllocatorDefault, alias);
  }
  if (IsDocumentUseFitToPage(session)) {
    CFStringRef destination = nullptr;
    if (GetDestinationPaperName(session, &destination) == 0 && destination != nullptr) {
      CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, destination);
      // The earlier result is released only once the new copy exists, so a failed copy leaves the
      // document's paper name in place.
      if (copy != nullptr) {
        if (result != nullptr) CFRelease(result);
        result = copy;
      }
    }
  }
  DeletePPDUIOption(option);
  return result;
}

// Records in the ticket how the output paper relates to the PPD: "Off" for a regular size, a
// custom paper's name if its range fits, or "OtherPSize". PPDs without the SupportPageSize option
// end early, and the ticket is not changed.
OSStatus UpdateSupportPageSizeArgument(PMPrintSession session) {
  ppd_file_t *ppd = SessionPPD(session);
  if (ppd == nullptr) return kNoChoice;
  ppd_option_t *support = ppdFindOption(ppd, "SupportPageSize");
  if (support == nullptr || support->num_choices < 1) return kNoChoice;
  PPDUIOption *pageSizes = CreatePPDUIOption(ppd, "PageSize", session);
  if (pageSizes == nullptr) return kNoChoice;

  SInt32 orientation = 1;
  if (GetDocumentOrientation(session, &orientation) != 0) orientation = 1;
  PMRect rect = {0, 0, 0, 0};
  const OSStatus status = GetDocumentPaperRect(session, &rect);
  if (status != 0) {
    // Without the document's paper there is nothing to decide on; the ticket
    // keeps what it holds.
    DeletePPDUIOption(pageSizes);
    return status;
  }
  const bool scaled = IsDocumentUseFitToPage(session);
  if (scaled) {
    PMRect destination = rect;
    // When scaling, the paper that is printed on matters, not the document's. If its size cannot
    // be read, the document's rectangle is used.
    if (GetDestinationPaperSize(session, &destination) == 0) {
      if (orientation == 2 || orientation == 4)
        rect = PMRect{destination.left, destination.top, destination.right, destination.bottom};
      else
        rect = destination;
    }
  }

  // value is what gets written and may be a constant; owned is set only for a copied name, so that
  // just this one is released.
  CFStringRef value = nullptr;
  CFStringRef owned = nullptr;
  // Regular sizes are tested before the custom limits, because a standard sheet usually lies
  // within those limits too and would otherwise be taken for a custom paper.
  if (PPDPaperSizeFindAdjustedPMRect(pageSizes, &rect, orientation, nullptr)) {
    value = CFSTR("Off");
  } else if (IsCustomPaperSizeWithinRange(session, &rect, orientation)) {
    CustomPaperList list = {0, nullptr};
    // If no list entries are available, value stays null and the ticket entry is left as it was.
    if (CreateCustomPaperListArgument(session, &list) == 0 && list.count > 0) {
      float width = 0, length = 0;
      PaperDimensions(rect, orientation, &width, &length);
      for (SInt32 i = 0; i < list.count; ++i) {
        const CustomPaperEntry &entry = list.entries[i];
        if (entry.name == nullptr) continue;
        // Both ends of each range are inclusive and the first fitting entry wins, so list order
        // decides between overlapping ranges. A width of 300 and a length of 400 fit an entry of
        // 200 to 300 by 400 to 500.
        if (entry.MinWidth <= width && width <= entry.MaxWidth && entry.MinHeight <= length &&
            length <= entry.MaxHeight) {
          // The name is copied before the list is cleared, since the entry holding it goes away
          // with the list.
          owned = CFStringCreateCopy(kCFAllocatorDefault, entry.name);
          break;
        }
      }
      value = owned ? owned : CFSTR("OtherPSize");
    }
    ClearCustomPaperListArgument(&list);
  } else {
    // The paper is neither a regular size nor within the limits. It is marked as another size only
    // if it is the destination of a scaled job.
    value = scaled ? CFSTR("OtherPSize") : CFSTR("Off");
  }
  if (value != nullptr) PDECustomSetJobTicketPPDDict(session, CFSTR("SupportPageSize"), value);
  if (owned != nullptr) CFRelease(owned);
  DeletePPDUIOption(pageSizes);
  return status;
}

}  // extern "C"
