/*
 * Turns the job's CUPS options, and for some of them the PPD's marked choices, into the values the
 * filter works with. The small getters map one option each to a flag, number or kind, and fall
 * back to a neutral value when it is missing or unknown; the page-padding tests and the spool test
 * are built from them. bWrappedCupsGetOption fetches options by name instead, and the PsPjlTables
 * lists decide whether a value is plain, hex, DES or AES. The getters read gPpdFileT,
 * giSystemVersion and giJobCopies, so these must be set before the first call.
 */
#include "options.h"

#include "geometry.h"

#include "util/util.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// The text returned belongs to the options array; NULL means the job does not carry the option.
const char *Get(const char *name, int numOptions, cups_option_t *options) {
  return cupsGetOption(name, numOptions, options);
}

// The PPD choice's own code says the side it turns on: "/Tumble true" is
// the short edge.
bool BindingTurnsOnShortEdge(const char *binding) {
  if (gPpdFileT != nullptr) {
    ppd_choice_t *choice = ppdFindChoice(ppdFindOption(gPpdFileT, "Binding"), binding);
    if (choice != nullptr && choice->code != nullptr) {
      return strstr(choice->code, "/Tumble true") != nullptr;
    }
  }
  // Without a PPD code the name decides: one starting with "Long" means the long edge, any other
  // the short edge.
  return strncmp(binding, "Long", 4) != 0;
}

// Longer values match as well: "BookletLeft" has the prefix "BookletL".
bool HasPrefix(const char *value, const char *keyword) {
  return strncmp(value, keyword, strlen(keyword)) == 0;
}

// Asks the job only; a PPD default has no effect here.
bool TrueOption(const char *name, int numOptions, cups_option_t *options) {
  return bTrueTest(Get(name, numOptions, options));
}

// missing stands in for an absent option only. Text that is present goes through str2num, whatever
// it holds.
int32_t Number(const char *name, int numOptions, cups_option_t *options, int32_t missing) {
  const char *value = Get(name, numOptions, options);
  return value == nullptr ? missing : str2num(value);
}

// Two options decide: the switch must be true before the kind is even read. An unknown kind counts
// as no cover, and so does "PrintedDouble" where allowDouble is false.
int32_t CoverKindOf(const char *switchName, const char *optionName, int numOptions,
                    cups_option_t *options, bool allowDouble) {
  if (!bTrueTest(JobOrPpdChoice(switchName, numOptions, options))) return kCoverNone;
  const char *value = JobOrPpdChoice(optionName, numOptions, options);
  if (value == nullptr) return kCoverNone;
  if (HasPrefix(value, "Off")) return kCoverNone;
  if (HasPrefix(value, "BlankPrinter")) return kCoverBlank;
  if (HasPrefix(value, "PrintedSingle")) return kCoverPrintedSingle;
  if (allowDouble && HasPrefix(value, "PrintedDouble")) return kCoverPrintedDouble;
  return kCoverNone;
}

// Pages of the document that a cover takes.
int32_t CoverPages(CoverKind kind) {
  // A blank cover prints no page of the document, so it takes 0, like no cover at all.
  if (kind == kCoverPrintedSingle) return 1;
  if (kind == kCoverPrintedDouble) return 2;
  return 0;
}

// Five pages at 2 a side need 3 sides, which is odd, so the last sheet's back is empty. The sum is
// made in 64 bits, so a page count near the int32_t limit cannot overflow.
bool OddSheetSides(int32_t bodyPages, int32_t n) {
  if (bodyPages < 1) return false;
  if (n < 1) n = 1;
  int64_t sides = (static_cast<int64_t>(bodyPages) + n - 1) / n;
  return (sides % 2) == 1;
}

// Whole names only, in the same case; a missing table or name is simply not found.
bool InList(const char *const *names, int32_t count, const char *name) {
  if (names == nullptr || name == nullptr) return false;
  size_t length = strlen(name);
  for (int32_t i = 0; i < count; ++i) {
    if (strlen(names[i]) == length && memcmp(names[i], name, length) == 0) return true;
  }
  return false;
}

// Cuts plain text to at most max bytes without splitting a UTF-8 character.
size_t CutAtCharacter(const std::string &text, size_t max) {
  if (text.size() <= max) return text.size();
  // text[max] exists because the text is longer than max. If it is a continuation byte, the cut
  // moves back to the start of its character: for a two-byte character at bytes 9 and 10, max 10
  // gives 9.
  size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Two digits make a byte, so odd lengths fail. Empty text passes and decodes to no bytes.
bool IsHexText(const std::string &text) {
  if (text.size() % 2 != 0) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string UpperHex(const std::string &text) {
  std::string out(text);
  for (char &c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// A prefix test, so "trueish" counts as true; bTrueTsFilter below wants the whole word.
bool bTrueTest(const char *text) {
  if (text == nullptr) return false;
  return strncmp(text, "true", 4) == 0 || strncmp(text, "True", 4) == 0 ||
         strncmp(text, "TRUE", 4) == 0;
}

bool bTrueTsFilter(const char *text) {
  if (text == nullptr) return false;
  return strcmp(text, "TRUE") == 0 || strcmp(text, "True") == 0 || strcmp(text, "true") == 0;
}

// Not the opposite of bTrueTsFilter: for a missing value, or one such as "yes", both return false.
bool bFalseTsFilter(const char *text) {
  if (text == nullptr) return false;
  return strcmp(text, "FALSE") == 0 || strcmp(text, "False") == 0 || strcmp(text, "false") == 0;
}

const char *JobOrPpdChoice(const char *name, int numOptions, cups_option_t *options) {
  if (const char *value = Get(name, numOptions, options)) return value;
  if (gPpdFileT == nullptr) return nullptr;
  // Finds only what has been marked in the PPD, so the marking must be done before this is called.
  ppd_choice_t *marked = ppdFindMarkedChoice(gPpdFileT, name);
  return marked != nullptr ? marked->choice : nullptr;
}

bool bGetRotate180(int n, cups_option_t *o) { return TrueOption("Rotate180", n, o); }
bool bGetTSCollate(int n, cups_option_t *o) { return TrueOption("TSCollate", n, o); }
bool bGetLayoutNup(int n, cups_option_t *o) {
  return TrueOption("com.apple.print.PrintSettings.PMLayoutNUp..b.", n, o);
}
bool bGetBorderLine(int n, cups_option_t *o) { return TrueOption("TSBorderLine", n, o); }
bool bGetWakeOnLan(int n, cups_option_t *o) { return TrueOption("WoLEnable", n, o); }

// A number that is none of the four orders is treated like a missing option.
int32_t iGetNupOrder(int n, cups_option_t *o) {
  int32_t order = Number("com.apple.print.PrintSettings.PMLayoutDirection..n.", n, o,
                         kNupOrderRows);
  return (order == kNupOrderRows || order == kNupOrderRowsReversed || order == kNupOrderColumns ||
          order == kNupOrderColumnsReversed)
             ? order
             : kNupOrderRows;
}

int32_t iGetNupFaces(int n, cups_option_t *o) {
  // Both options are needed; with either one missing the job counts as one page a side.
  const char *rows = Get("com.apple.print.PrintSettings.PMLayoutRows..n.", n, o);
  const char *columns = Get("com.apple.print.PrintSettings.PMLayoutColumns..n.", n, o);
  if (rows == nullptr || columns == nullptr) return 1;
  // Rows or columns of 0 or less count as 1, so N is never below 1.
  int64_t r = str2num(rows);
  int64_t c = str2num(columns);
  if (r < 1) r = 1;
  if (c < 1) c = 1;
  // Multiplied in 64 bits and capped, so large values cannot wrap to a small or negative count.
  // Two rows and three columns give 6; 0 rows and 4 columns give 4.
  int64_t faces = r * c;
  return faces > INT32_MAX ? INT32_MAX : static_cast<int32_t>(faces);
}

int32_t iGetOrient(int n, cups_option_t *o) {
  // Only the option's name depends on the system version; the values 2 and 4 mean the same under
  // both names.
  const char *name = (giSystemVersion >= 0x1040 && giSystemVersion <= 0x104F)
                         ? "com.apple.print.subTicket.page_format_ticket..d.com.apple.print."
                           "PageFormat.PMOrientation..n."
                         : "TSDocumentOrientation";
  const char *value = Get(name, n, o);
  if (value == nullptr) return kOrientPortrait;
  if (strcasecmp(value, "2") == 0) return kOrientLandscape;
  if (strcasecmp(value, "4") == 0) return kOrientReverseLandscape;
  return kOrientPortrait;
}

// Reads the same option as iGetDuplex. A booklet value does not start with "Single", so such a job
// is also duplex there once a binding is known.
int32_t iGetBooklet(int n, cups_option_t *o) {
  const char *value = JobOrPpdChoice("TSDuplex", n, o);
  if (value == nullptr) return kBookletNone;
  if (HasPrefix(value, "BookletL")) return kBookletL;
  if (HasPrefix(value, "BookletR")) return kBookletR;
  if (HasPrefix(value, "BookletU")) return kBookletU;
  if (HasPrefix(value, "BookletD")) return kBookletD;
  return kBookletNone;
}

// Taken from the job alone, with no fallback to the PPD, unlike the booklet choice.
int32_t iGetPoster(int n, cups_option_t *o) {
  const char *value = Get("Combination", n, o);
  if (value == nullptr) return kPosterNone;
  if (HasPrefix(value, "2x2")) return kPoster2x2;
  if (HasPrefix(value, "3x3")) return kPoster3x3;
  if (HasPrefix(value, "4x4")) return kPoster4x4;
  if (HasPrefix(value, "1x2")) return kPoster1x2;
  return kPosterNone;
}

CoverKind iGetFrontCoverPage(int n, cups_option_t *o) {
  return CoverKindOf("FrontCoverPage", "FrontCoverOption", n, o, true);
}

CoverKind iGetBackCoverPage(int n, cups_option_t *o) {
  return CoverKindOf("BackCoverPage", "BackCoverOption", n, o, true);
}

int32_t iGetTransparencyInterleave(int n, cups_option_t *o) {
  return CoverKindOf("OHPInterleave", "OHPInterOption", n, o, false);
}

// 0 means no border: the switch is off, the type is missing, or it lies outside the types 1 to 4
// that vWriteFrame draws.
int32_t iGetPMBorderLine(int n, cups_option_t *o) {
  if (!TrueOption("com.apple.print.PrintSettings.PMBorder..b.", n, o)) return 0;
  const char *value = Get("com.apple.print.PrintSettings.PMBorderType..n.", n, o);
  if (value == nullptr) return 0;
  int32_t type = str2num(value);
  return (type >= 0 && type <= 4) ? type : 0;
}

int32_t iGetDuplex(int n, cups_option_t *o) {
  const char *duplex = JobOrPpdChoice("TSDuplex", n, o);
  const char *binding = JobOrPpdChoice("Binding", n, o);
  // Duplex needs both a duplex choice and a binding; without a binding there is no edge to turn
  // on, and the job is one-sided.
  if (duplex == nullptr || binding == nullptr || HasPrefix(duplex, "Single")) {
    return kDuplexOneSided;
  }
  return BindingTurnsOnShortEdge(binding) ? kDuplexShortEdge : kDuplexLongEdge;
}

// Missing gives 0, which makes both empty-page tests below answer false.
int32_t iGetBeginPages(int n, cups_option_t *o) {
  return Number("com.apple.print.PrintSettings.PMTotalBeginPages..n.", n, o, 0);
}
int32_t iGetCopies(int n, cups_option_t *o) {
  return Number("com.apple.print.PrintSettings.PMCopies..n.", n, o, 0);
}
// Strict on purpose of a simple rule: "12" gives 12, while "0", "3x", "-2" and a number above
// kMaxJobCopies all give 1.
int32_t ParseJobCopies(const char *text) {
  if (text == nullptr || *text == 0) return 1;
  int32_t copies = 0;
  for (const char *p = text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return 1;
    copies = copies * 10 + (*p - '0');
    // Checked after each digit, so the next multiplication starts from at most kMaxJobCopies and
    // long digit strings cannot overflow.
    if (copies > kMaxJobCopies) return 1;
  }
  return copies >= 1 ? copies : 1;
}
int32_t iGetLayoutSets(int n, cups_option_t *o) {
  // Uncollated copies are not repeated as sets, so the layout is written once. The count comes
  // from giJobCopies, not from the PMCopies option.
  if (giJobCopies <= 1 || !bTrueTest(JobOrPpdChoice("Collate", n, o))) return 1;
  return giJobCopies;
}
int32_t iGetFirstPage(int n, cups_option_t *o) {
  return Number("com.apple.print.PrintSettings.PMFirstPage..n.", n, o, 1);
}
// The default is the largest int32_t, so a job without the option has no upper page limit.
int32_t iGetLastPage(int n, cups_option_t *o) {
  return Number("com.apple.print.PrintSettings.PMLastPage..n.", n, o, 2147483647);
}

// N-up, orientation and borders are not tested here; a job with only those gets false.
bool bSpoolSetting(int n, cups_option_t *o) {
  return iGetBooklet(n, o) != 0 || iGetPoster(n, o) != 0 || iGetFrontCoverPage(n, o) != 0 ||
         iGetBackCoverPage(n, o) != 0 || iGetTransparencyInterleave(n, o) != 0;
}

// Whether the body leaves an empty back that must be filled before the back cover. Twelve pages
// with a single printed page on each cover leave 10; at 4 a side that is 3 sides, so the answer is
// yes.
bool bNeedToAddEmptyPageWithBackCoverPage(int n, cups_option_t *o) {
  int32_t duplex = iGetDuplex(n, o);
  if (duplex != kDuplexLongEdge && duplex != kDuplexShortEdge) return false;
  int64_t body = static_cast<int64_t>(iGetBeginPages(n, o)) -
                 CoverPages(iGetFrontCoverPage(n, o)) - CoverPages(iGetBackCoverPage(n, o));
  if (body < 1 || body > INT32_MAX) return false;
  return OddSheetSides(static_cast<int32_t>(body), iGetNupFaces(n, o));
}

bool bNeedToAddEmptyPageWithFooterPage(int n, cups_option_t *o) {
  int32_t duplex = iGetDuplex(n, o);
  if (duplex != kDuplexLongEdge && duplex != kDuplexShortEdge) return false;
  // With a back cover the padding belongs to the test above; answering true in both would add the
  // empty side twice.
  if (iGetBackCoverPage(n, o) != kCoverNone) return false;
  int64_t body = static_cast<int64_t>(iGetBeginPages(n, o)) - CoverPages(iGetFrontCoverPage(n, o));
  if (body < 1 || body > INT32_MAX) return false;
  return OddSheetSides(static_cast<int32_t>(body), iGetNupFaces(n, o));
}

bool bGetCustomPaperSize(int n, cups_option_t *o) {
  const char *media = Get("media", n, o);
  // Looks anywhere in the text, because media may list several keywords separated by commas.
  return media != nullptr && strstr(media, "Custom.") != nullptr;
}

CustomPaperSize sGetCustomPaperSize(int n, cups_option_t *o) {
  CustomPaperSize size = {0, 0};
  const char *media = Get("media", n, o);
  if (media == nullptr) return size;
  // str2num stops at the first character that is not a digit, so ".", "x" and
  // a unit after the number all end it.
  const char *custom = strstr(media, "Custom.");
  // The 7 steps over "Custom.": for "Custom.612x792" the width is 612 and the height, read after
  // the x, 792.
  if (custom != nullptr) size.width = str2num(custom + 7);
  const char *x = strchr(media, 'x');
  if (x != nullptr) size.height = str2num(x + 1);
  return size;
}

bool bEncodeType(const PsPjlTables *t, const char *name) {
  return t != nullptr && InList(t->encodeNames, t->encodeCount, name);
}
bool bEncodeDesType(const PsPjlTables *t, const char *name) {
  // A name listed here is deciphered by bWrappedCupsGetOption only if the encode list holds it
  // too.
  return t != nullptr && InList(t->desNames, t->desCount, name);
}
bool bEncodeAesType(const PsPjlTables *t, const char *name) {
  return t != nullptr && InList(t->aesNames, t->aesCount, name);
}

void vHex2Ascii(OptionValue *value, const unsigned char *bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  int32_t n = value->length;
  if (n < 0) n = 0;
  // Shortens the input so that two digits a byte and the closing 0 fit. value->length is not
  // updated, so the caller sets it to the length of the text.
  if (2 * static_cast<size_t>(n) + 1 > sizeof value->bytes) n = (sizeof value->bytes - 1) / 2;
  // bytes may be value->bytes itself: write from the end.
  value->bytes[2 * n] = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    // Read before the digits are written: in place, at i = 0, they overwrite this very byte.
    unsigned char b = bytes[i];
    value->bytes[2 * i + 1] = static_cast<unsigned char>(kDigits[b & 0x0F]);
    value->bytes[2 * i] = static_cast<unsigned char>(kDigits[b >> 4]);
  }
}

namespace {

// The option's text; long values arrive in pieces "<name>#01", "<name>#02", ...
bool JoinedValue(const char *name, int numOptions, cups_option_t *options, std::string *text) {
  // The whole value wins over pieces, even when it is empty.
  if (const char *v = Get(name, numOptions, options)) {
    *text = v;
    return true;
  }
  bool found = false;
  for (int i = 1; i < 100; ++i) {
    char pieceName[kTableNameSize + 8];
    snprintf(pieceName, sizeof pieceName, "%s#%02d", name, i);
    const char *piece = Get(pieceName, numOptions, options);
    // The first gap ends the value: with #01, #02 and #04 present, only the first two are joined.
    if (piece == nullptr || piece[0] == 0) break;
    *text += piece;
    found = true;
  }
  return found;
}

// CR and LF end a PJL line, ESC can begin the sequence that leaves PJL, a quote closes a quoted
// value and 0 ends C text.
bool BreaksPjlLine(unsigned char c) {
  return c == '\r' || c == '\n' || c == 0 || c == 0x1B || c == '"';
}

bool HoldsLineBreakingByte(const unsigned char *bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (BreaksPjlLine(bytes[i])) return true;
  }
  return false;
}

// The DES value's deciphered bytes; false when the option is missing or not
// whole hexadecimal text.
bool DecodeDesValue(const char *name, int numOptions, cups_option_t *options, OptionValue *value) {
  std::string raw;
  if (!JoinedValue(name, numOptions, options, &raw)) return false;
  // Checked before decoding, since half as many bytes as digits are written into value->bytes.
  if (!IsHexText(raw) || raw.size() / 2 > sizeof value->bytes - 1) return false;
  const std::string hex = UpperHex(raw);
  value->form = kOptionFormDes;
  value->length = TSCStringDecode(hex.c_str(), value->bytes, static_cast<SInt32>(hex.size()));
  return true;
}

}  // namespace

// Works in place, as out never overtakes i, and writes no closing 0. The bytes dropped are all
// ASCII, so a UTF-8 character is never broken apart.
size_t StripUnsafeTextBytes(unsigned char *bytes, size_t length) {
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = bytes[i];
    if (BreaksPjlLine(c)) continue;
    bytes[out++] = c;
  }
  return out;
}

// The first name whose deciphered value holds a byte that would break a PJL line, or NULL. Missing
// options and those that are not whole hex text are passed over. The name belongs to the tables.
const char *FindUnwritableDesOption(const PsPjlTables *tables, int numOptions,
                                    cups_option_t *options) {
  if (tables == nullptr) return nullptr;
  for (int32_t i = 0; i < tables->desCount; ++i) {
    const char *name = tables->desNames[i];
    if (!bEncodeType(tables, name)) continue;  // read as plain text, stripped
    OptionValue value{};
    if (DecodeDesValue(name, numOptions, options, &value) &&
        HoldsLineBreakingByte(value.bytes, value.length)) {
      return name;
    }
  }
  return nullptr;
}

// Finds the text, whole, in pieces or built from page numbers, then decodes it by the lists the
// name is in. False means the option is missing or its enciphered value cannot be used. In the
// plain and hex forms the bytes after the closing 0 are left as they were, so length must be
// respected.
bool bWrappedCupsGetOption(const PsPjlTables *tables, const char *name, int numOptions,
                           cups_option_t *options, OptionValue *value) {
  if (name == nullptr || name[0] == 0 || value == nullptr) return false;
  std::string text;
  bool found = false;
  bool fromPageNumberJoin = false;

  found = JoinedValue(name, numOptions, options, &text);

  if (found && strcmp(name, "com.apple.print.JobInfo.PMJobName") == 0) {
    // If the conversion fails at some step, for example because the text is not valid UTF-8 or the
    // result does not fit the buffer, the job name stays as it came.
    CFStringRef string = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
    if (string != nullptr) {
      CFMutableStringRef composed = UTF8CreateChangeEncodingStr(string);
      if (composed != nullptr) {
        char buffer[kTableNameSize];
        if (CFStringGetCString(composed, buffer, sizeof buffer, kCFStringEncodingUTF8)) {
          text = buffer;
        }
        CFRelease(composed);
      }
      CFRelease(string);
    }
  }

  if (!found) {
    if (strcmp(name, "PageNumber") != 0) return false;
    const char *countText = Get("PageNumberCount", numOptions, options);
    if (countText == nullptr) return false;
    // With a count of 3 and pieces "1", "4" and "9" the text becomes "1,4,9". One missing piece
    // fails the whole option; a count of 0 gives an empty value that still counts as found.
    int32_t count = str2num(countText);
    for (int32_t i = 1; i <= count; ++i) {
      char pieceName[32];
      snprintf(pieceName, sizeof pieceName, "PageNumber_%d", static_cast<int>(i));
      const char *piece = Get(pieceName, numOptions, options);
      if (piece == nullptr) return false;
      if (i > 1) text += ",";
      text += piece;
    }
    found = true;
    // The joined text holds commas and was never encoded as a whole, so it must skip the decoding
    // below even if the encode list names it.
    fromPageNumberJoin = true;
  }

  const size_t capacity = sizeof value->bytes - 1;  // keep a 0 after the bytes
  if (bEncodeType(tables, name) && !fromPageNumberJoin) {
    if (bEncodeDesType(tables, name) || bEncodeAesType(tables, name)) {
      // Enciphered values must arrive whole, or they cannot be deciphered.
      if (!IsHexText(text) || text.size() / 2 > capacity) return false;
    }
    std::string hex = UpperHex(text);
    if (bEncodeDesType(tables, name)) {
      // Decoded aside, so the caller's value stays untouched when the result is refused. Dropping
      // single bytes, as is done for plain text, would change a deciphered value without notice.
      OptionValue decoded{};
      decoded.form = kOptionFormDes;
      decoded.length = TSCStringDecode(hex.c_str(), decoded.bytes, static_cast<SInt32>(hex.size()));
      if (HoldsLineBreakingByte(decoded.bytes, decoded.length)) return false;
      *value = decoded;
      return true;
    }
    if (bEncodeAesType(tables, name)) {
      // Stricter than the test above: this form is returned as hex text again, so all the digits
      // must fit, not just half as many bytes.
      if (hex.size() > capacity) return false;
      unsigned char decoded[kOptionValueBytes];
      SInt32 n = TSCStringDecode(hex.c_str(), decoded, static_cast<SInt32>(hex.size()));
      value->form = kOptionFormAes;
      // length has two meanings in turn: vHex2Ascii needs the number of decoded bytes, the caller
      // the number of digits.
      value->length = n;
      vHex2Ascii(value, decoded);
      value->length = static_cast<int32_t>(hex.size());
      return true;
    }
    // Plain encoded text: the decoded text up to its first 0 byte.
    std::string decoded;
    // Text of odd length is not whole pairs; it gives an empty value, yet the option still counts
    // as found.
    if (text.size() % 2 == 0) {
      // One byte more than the decoded text needs, so that a 0 follows it for c_str.
      std::string buffer(text.size() / 2 + 1, '\0');
      TSCStringDecode(hex.c_str(), reinterpret_cast<UInt8 *>(buffer.data()),
                      static_cast<SInt32>(hex.size()));
      decoded = buffer.c_str();
    }
    size_t length = CutAtCharacter(decoded, capacity);
    memcpy(value->bytes, decoded.data(), length);
    // Done after the cut, since stripping can only shorten the text and the result still fits.
    length = StripUnsafeTextBytes(value->bytes, length);
    value->bytes[length] = 0;
    value->form = kOptionFormHex;
    value->length = static_cast<int32_t>(length);
    return true;
  }

  size_t length = CutAtCharacter(text, capacity);
  memcpy(value->bytes, text.data(), length);
  length = StripUnsafeTextBytes(value->bytes, length);
  value->bytes[length] = 0;
  value->form = kOptionFormPlain;
  value->length = static_cast<int32_t>(length);
  return true;
}

bool bWrappedCupsGetOptionSolidEncodeType(const char *name, int numOptions, cups_option_t *options,
                                          unsigned char *out, size_t outSize) {
  const char *value = Get(name, numOptions, options);
  if (value == nullptr || out == nullptr || outSize == 0) return false;
  // An odd last digit is dropped, as it makes no whole byte.
  size_t length = strlen(value) & ~static_cast<size_t>(1);
  // Keeps one byte of room beyond the decoded ones: with outSize 9 and 20 digits, 16 digits are
  // decoded into 8 bytes.
  if (length / 2 + 1 > outSize) length = (outSize - 1) * 2;
  // An empty value thus leaves an empty string in out.
  out[0] = 0;
  TSCStringDecode(value, out, static_cast<SInt32>(length));
  return true;
}
