/*
 * Writes header and trailer sheets, counts the sheets of a job, and prepares page geometry and
 * classification labels. For a separator sheet the operands are pushed on the PostScript stack,
 * then nine page lines follow, one of which calls the procedure that consumes them; the operator
 * text must already be in the output. The label side shares the global page state:
 * SetCommonOptions fills it, UpdatePageVars turns it and WriteLabels reads it. WriteLabelProlog
 * has to come before WriteLabels because it defines ESPwl.
 */
#include "separator.h"

#include "filter_state.h"
#include "insert_media.h"
#include "nup.h"
#include "options.h"
#include "page_store.h"

#include <stdlib.h>

#include <initializer_list>
#include <string.h>
#include <strings.h>

// The starting values describe a US Letter sheet in points, with margins of 18 at the sides and 36
// at top and bottom. They hold until SetCommonOptions finds a page size in a PPD.
float PageWidth = 612.0f, PageLength = 792.0f, PageLeft = 18.0f, PageBottom = 36.0f,
      PageRight = 594.0f, PageTop = 756.0f;
int Orientation = 0, Duplex = 0, ColorDevice = 1, LanguageLevel = 1;

#define TESSARO_SEPARATOR_PAGE(call)                                                  \
  {                                                                                   \
    "userdict/ESPsave save put\n", "0 0 %.1f %.1f ESPrc\n",                           \
        "%%%%% Retrieve operators %%%%%\n", "RetrieveOps\n",                          \
        "%%%%% Run the document %%%%%\n", call, "gsave\n", "grestore\n", "ESPshowpage\n" \
  }
const char *const ZELHeaderPage_disp[9] = TESSARO_SEPARATOR_PAGE("do_HeaderPage\n");
const char *const ZELFooterPage_disp[9] = TESSARO_SEPARATOR_PAGE("do_TrailerPage\n");
#undef TESSARO_SEPARATOR_PAGE

// Arguments on the operand stack: user access host (JOB) 4 (1) for the
// header; sheets user access host (JOB) 5 (1) for the trailer.
#define TESSARO_SEPARATOR_COMMON                                                              \
  "/RetrieveOps { userdict /TSZsepOps known not { userdict /TSZsepOps 20 dict put } if } bind def\n" \
  "/TSZsepFont { dup findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse }\n" \
  "  forall /Encoding ISOLatin1Encoding def currentdict end definefont pop } bind def\n"        \
  "/Helvetica-ISO /Helvetica TSZsepFont /Helvetica-Bold-ISO /Helvetica-Bold TSZsepFont\n"       \
  "/TSZsepFace { /Ryumin-Light-83pv-RKSJ-H /Font resourcestatus\n"                             \
  "  { pop pop /Ryumin-Light-83pv-RKSJ-H } { /Helvetica-ISO } ifelse } bind def\n"             \
  "/TSZsepBegin { gsave clippath pathbbox /ury exch def /urx exch def /lly exch def /llx exch def\n" \
  "  newpath llx lly translate urx llx sub 612 div ury lly sub 792 div 2 copy gt { exch } if pop\n" \
  "  dup scale } bind def\n"                                                                    \
  "/TSZsepLine { /Helvetica-Bold-ISO findfont 16 scalefont setfont 72 exch moveto show\n"       \
  "  TSZsepFace findfont 16 scalefont setfont ( ) show show } bind def\n"                       \
  "/TSZsepFrame { (JOB) eq { 4 setlinewidth 36 36 540 720 rectstroke } if } bind def\n"         \
  "/TSZsepLogo { (%%os%%ROM0:monologo.dat) status { pop pop pop pop\n"                         \
  "  gsave 400 680 translate (%%os%%ROM0:monologo.dat) run grestore } if } bind def\n"         \
  "/TSZsepDevice { currentpagedevice /PageSize known { /Helvetica-ISO findfont 10 scalefont setfont\n" \
  "  72 60 moveto statusdict /product known { statusdict /product get show } if\n"            \
  "  ( ) show statusdict /printername known { 64 string statusdict /printername get exec show } if\n" \
  "  } if } bind def\n"

// The two pops discard (1) and the number, and the frame test uses up (JOB). Each TSZsepLine then
// prints its label and the string on top of the stack, so host, access and user come off in
// reverse of the order they were pushed.
const char *const ZELHeaderPageOperator =
    TESSARO_SEPARATOR_COMMON
    "/do_HeaderPage { pop pop TSZsepBegin TSZsepFrame\n"
    "  /Helvetica-Bold-ISO findfont 28 scalefont setfont 72 700 moveto (Separator Page (Header)) show\n"
    "  (Host Name       :) 560 TSZsepLine (Access Number :) 600 TSZsepLine\n"
    "  (User Name       :) 640 TSZsepLine TSZsepLogo TSZsepDevice grestore } bind def\n";

const char *const ZELFooterPageOperator =
    TESSARO_SEPARATOR_COMMON
    "/do_TrailerPage { pop pop TSZsepBegin TSZsepFrame\n"
    "  /Helvetica-Bold-ISO findfont 28 scalefont setfont 72 700 moveto (Separator Page (Trailer)) show\n"
    "  (Host Name       :) 520 TSZsepLine (Access Number :) 560 TSZsepLine\n"
    "  (User Name       :) 600 TSZsepLine (Sheets Printed:) 640 TSZsepLine\n"
    "  TSZsepLogo TSZsepDevice grestore } bind def\n";
#undef TESSARO_SEPARATOR_COMMON

namespace {

void WritePageLines(FILE *out, const char *const *lines, float width, float height) {
  for (int i = 0; i < 9; ++i) {
    if (i == 1) {
      vPutFormat(out, "0 0 %.1f %.1f ESPrc\n", width, height);
    } else {
      vPutText(out, lines[i]);  // comment lines are text, never a format
    }
  }
}

void UserName(int numOptions, cups_option_t *options, char *out, size_t size) {
  const char *user = cupsGetOption("UserName", numOptions, options);
  vEscapePostScriptString(user != nullptr ? user : "", out, size);
}

}  // namespace

// An escape is copied whole or not at all, so a full buffer cuts the text between characters and
// still ends in a terminator. For example "a(b" becomes "a\(b" and the byte 233 becomes "\351". An
// outSize of 0 writes nothing.
void vEscapePostScriptString(const char *text, char *out, size_t outSize) {
  size_t n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    char piece[8];
    if (*p == '(' || *p == ')' || *p == '\\') {
      snprintf(piece, sizeof piece, "\\%c", *p);
    } else if (*p < 0x20 || *p > 0x7e) {
      snprintf(piece, sizeof piece, "\\%03o", *p);
    } else {
      piece[0] = static_cast<char>(*p);
      piece[1] = '\0';
    }
    size_t len = strlen(piece);
    if (n + len + 1 > outSize) break;
    memcpy(out + n, piece, len);
    n += len;
  }
  if (outSize > 0) out[n] = '\0';
}

void vAddHeaderPageSimplex(FILE *out, float width, float height, int numOptions,
                           cups_option_t *options) {
  WritePS_180RotateOperator_BottomHalf(out, numOptions, options);
  char user[1024];
  UserName(numOptions, options, user, sizeof user);
  vPutText(out, "(");
  // The name goes out as plain text, since it may hold a percent sign that a format would act on.
  // The two empty strings after it must still be pushed, because the procedure takes its operands
  // by position.
  vPutText(out, user);
  vPutText(out, ")\n()\n()\n(JOB) 4 (1)\n");
  WritePageLines(out, ZELHeaderPage_disp, width, height);
}

void vAddFooterPageSimplex(FILE *out, float width, float height, int numOptions,
                           cups_option_t *options) {
  WritePS_180RotateOperator_BottomHalf(out, numOptions, options);
  char user[1024];
  UserName(numOptions, options, user, sizeof user);
  vPutFormat(out, "(%d)\n(", iSeparatorSheetCount(numOptions, options));
  vPutText(out, user);
  vPutText(out, ")\n()\n()\n(JOB) 5 (1)\n");
  WritePageLines(out, ZELFooterPage_disp, width, height);
}

void vAddHeaderPageDuplex(FILE *out, float width, float height, int numOptions,
                          cups_option_t *options) {
  vAddHeaderPageSimplex(out, width, height, numOptions, options);
  vAddEmptyPage(out);
}

void vAddFooterPageDuplex(FILE *out, float width, float height, int numOptions,
                          cups_option_t *options) {
  vAddFooterPageSimplex(out, width, height, numOptions, options);
  vAddEmptyPage(out);
}

void vAddHeaderPageHeadQuarter(FILE *out, float width, float height, int numOptions,
                               cups_option_t *options) {
  // The order counts: the separator's media and a single copy must be set before its page is
  // written, and the body's media come back only after it.
  WriteMediaForRole(out, numOptions, options, kMediaRoleSeparator);
  WritePS_NumCopies_BottomHalf(out, numOptions, options, 1);
  const int duplex = iGetDuplex(numOptions, options);
  if (duplex == kDuplexLongEdge || duplex == kDuplexShortEdge) {
    vAddHeaderPageDuplex(out, width, height, numOptions, options);
  } else {
    vAddHeaderPageSimplex(out, width, height, numOptions, options);
  }
  WriteMediaForRole(out, numOptions, options, kMediaRoleBody);
  const int copies = iGetCopies(numOptions, options);
  // The single copy set for the separator would otherwise carry over to the body, so an uncollated
  // job gets its count back here. With collation on, no count is written.
  if (copies > 1 && !bGetTSCollate(numOptions, options)) {
    WritePS_NumCopies_BottomHalf(out, numOptions, options, copies);
  }
}

int iSeparatorSheetCount(int numOptions, cups_option_t *options) {
  const long pages = iGetBeginPages(numOptions, options);
  // A booklet sheet holds four pages, rounded up: 5 pages need 2 sheets. Covers, N-up and copies
  // do not enter this result.
  if (iGetBooklet(numOptions, options) != kBookletNone) {
    return static_cast<int>((pages + 3) / 4);
  }
  // A printed cover carries one or two pages of the document, and these leave the body count. A
  // cover that is switched off, or has another option value, takes none.
  auto taken = [&](const char *switchName, const char *optionName) {
    if (!bTrueTest(cupsGetOption(switchName, numOptions, options))) return 0;
    const char *v = cupsGetOption(optionName, numOptions, options);
    if (v == nullptr) return 0;
    if (strncmp(v, "PrintedSingle", 13) == 0) return 1;
    if (strncmp(v, "PrintedDouble", 13) == 0) return 2;
    return 0;
  };
  const int front = iGetFrontCoverPage(numOptions, options) != kCoverNone ? 1 : 0;
  const int back = iGetBackCoverPage(numOptions, options) != kCoverNone ? 1 : 0;
  long body = pages - taken("FrontCoverPage", "FrontCoverOption") -
              taken("BackCoverPage", "BackCoverOption");
  if (body < 0) body = 0;
  long perSheet = SupportedCellCount(iGetNupFaces(numOptions, options));
  const int duplex = iGetDuplex(numOptions, options);
  if (duplex == kDuplexLongEdge || duplex == kDuplexShortEdge) perSheet *= 2;
  // The division rounds up, and perSheet must not be 0. With 10 pages, a double-printed front
  // cover, no back cover, 2-up and duplex, the body has 8 pages at 4 a sheet, so the total is 1 +
  // 2 = 3 sheets; 3 uncollated copies make 9.
  long sheets = front + back + (body + perSheet - 1) / perSheet;
  if (!bGetTSCollate(numOptions, options)) {
    long copies = iGetCopies(numOptions, options);
    if (copies > 1) sheets *= copies;
  }
  return sheets > 0x7fffffff ? 0x7fffffff : static_cast<int>(sheets);
}

ppd_file_t *SetCommonOptions(int numOptions, cups_option_t *options, int adjustForOrientation) {
  const char *path = getenv("PPD");
  ppd_file_t *ppd = path != nullptr ? ppdOpenFile(path) : nullptr;
  if (ppd == nullptr) return nullptr;
  ppdMarkDefaults(ppd);
  cupsMarkOptions(ppd, numOptions, options);
  if (ppd_size_t *size = ppdPageSize(ppd, nullptr)) {
    PageWidth = size->width;
    PageLength = size->length;
    PageLeft = size->left;
    PageBottom = size->bottom;
    PageRight = size->right;
    PageTop = size->top;
  }
  fprintf(stderr, "DEBUG: Page = %.0fx%.0f; %.0f,%.0f to %.0f,%.0f\n", PageWidth, PageLength,
          PageLeft, PageBottom, PageRight, PageTop);
  ColorDevice = ppd->color_device;
  LanguageLevel = ppd->language_level;
  Orientation = 0;
  if (const char *v = cupsGetOption("landscape", numOptions, options)) {
    if (strcasecmp(v, "no") != 0 && strcasecmp(v, "off") != 0 && strcasecmp(v, "false") != 0) {
      Orientation = 1;
    }
  } else if (const char *r = cupsGetOption("orientation-requested", numOptions, options)) {
    // The option runs from 3 to 6 with reverse landscape at 5 and reverse portrait at 6, while
    // Orientation has these two the other way round: 5 gives 2 and then 3. A value out of range
    // leaves Orientation at 0.
    int value = atoi(r) - 3;
    if (value == 2) value = 3;
    else if (value == 3) value = 2;
    if (value >= 0 && value <= 3) Orientation = value;
  }
  // Each row gives, for the four orientations, the edge of the unturned sheet that a margin option
  // falls on: in landscape, page-left is the sheet's bottom edge.
  struct Margin {
    const char *name;
    float *portrait[4];  // orientation 0..3
  } margins[] = {
      {"page-left", {&PageLeft, &PageBottom, &PageRight, &PageTop}},
      {"page-right", {&PageRight, &PageTop, &PageLeft, &PageBottom}},
      {"page-bottom", {&PageBottom, &PageRight, &PageTop, &PageLeft}},
      {"page-top", {&PageTop, &PageLeft, &PageBottom, &PageRight}},
  };
  for (const Margin &m : margins) {
    const char *v = cupsGetOption(m.name, numOptions, options);
    if (v == nullptr) continue;
    float value = static_cast<float>(atof(v));
    float *target = m.portrait[Orientation & 3];
    // Right and top margins are measured from the far edges.
    if (target == &PageRight) *target = PageWidth - value;
    else if (target == &PageTop) *target = PageLength - value;
    else *target = value;
  }
  // This must follow the margins, because the table above addresses the edges of the unturned
  // sheet.
  if (adjustForOrientation) UpdatePageVars();
  Duplex = 0;
  for (const char *keyword : {"Duplex", "JCLDuplex", "EFDuplex", "KD03Duplex"}) {
    if (ppdIsMarked(ppd, keyword, "DuplexNoTumble") || ppdIsMarked(ppd, keyword, "DuplexTumble")) {
      Duplex = 1;
    }
  }
  return ppd;
}

// The globals change in place, so a second call turns the page again. Width and length are
// exchanged last because the edges are computed from the old ones. In landscape, a 612 by 792 page
// with left 18, bottom 36, right 594, top 756 becomes 792 by 612 with 36, 18, 756, 594.
void UpdatePageVars(void) {
  float t;
  switch (Orientation & 3) {
    case 1:  // landscape: the page turned a quarter to the left
      t = PageLeft; PageLeft = PageBottom; PageBottom = PageWidth - PageRight;
      PageRight = PageTop; PageTop = PageWidth - t;
      t = PageWidth; PageWidth = PageLength; PageLength = t;
      break;
    case 2:  // reverse portrait: turned half round
      t = PageLeft; PageLeft = PageWidth - PageRight; PageRight = PageWidth - t;
      t = PageBottom; PageBottom = PageLength - PageTop; PageTop = PageLength - t;
      break;
    case 3:  // reverse landscape: a quarter to the right
      t = PageLeft; PageLeft = PageLength - PageTop; PageTop = PageRight;
      PageRight = PageLength - PageBottom; PageBottom = t;
      t = PageWidth; PageWidth = PageLength; PageLength = t;
      break;
    default:
      break;
  }
}

void WriteCommon(void) {
  for (int i = 0; i < 12; ++i) fputs(USER_DICT_ESPs[i], stdout);
}

void WriteLabelProlog(const char *label, float bottom, float top, float width) {
  const char *classification = getenv("CLASSIFICATION");
  const char *text = nullptr;
  static const char *const kNames[][2] = {
      {"confidential", "CONFIDENTIAL"}, {"classified", "CLASSIFIED"}, {"secret", "SECRET"},
      {"topsecret", "TOP SECRET"},      {"unclassified", "UNCLASSIFIED"},
  };
  // An empty value and "none" both mean no classification text; a value outside the table is
  // printed as given.
  if (classification != nullptr && *classification != '\0' &&
      strcmp(classification, "none") != 0) {
    text = classification;
    for (const auto &name : kNames) {
      if (strcmp(classification, name[0]) == 0) text = name[1];
    }
  }
  const bool hasLabel = label != nullptr && *label != '\0';
  if (text == nullptr && !hasLabel) {
    // ESPwl is still defined, as an empty procedure, so that the call made by WriteLabels works
    // without a label.
    fputs("userdict/ESPwl{}bind put\n", stdout);
    return;
  }
  char joined[2048];
  snprintf(joined, sizeof joined, "%s%s%s", text != nullptr ? text : "",
           text != nullptr && hasLabel ? " - " : "", hasLabel ? label : "");
  // Escaping turns one byte into at most four, so the 2047 bytes joined can hold need at most 8189
  // with the terminator.
  char escaped[8192];
  vEscapePostScriptString(joined, escaped, sizeof escaped);
  printf("userdict/ESPpl(%s)put\n", escaped);
  fputs("userdict/ESPpf /Helvetica-Bold findfont 14 scalefont put\n", stdout);
  // The procedure keeps the box width (text plus 12) and the left end of the centred text on the
  // stack. For a page 612 wide and text 100 wide these are 112 and 256, so the box runs from 250
  // to 362. The white fill comes first, or it would cover the outline and text. The last pop
  // removes the width.
  printf("userdict/ESPwl{\n  ESPpf setfont\n  ESPpl stringwidth pop dup 12 add exch -0.5 mul %.0f add\n"
         "  1 setgray dup 6 sub %.0f 3 index 20 ESPrf\n  dup 6 sub %.0f 3 index 20 ESPrf\n"
         "  0 setgray dup 6 sub %.0f 3 index 20 ESPrs\n  dup 6 sub %.0f 3 index 20 ESPrs\n"
         "  dup %.0f moveto ESPpl show\n  %.0f moveto ESPpl show\n  pop\n}bind put\n",
         width * 0.5f, bottom - 2.0f, top - 18.0f, bottom - 2.0f, top - 18.0f, bottom + 2.0f,
         top - 14.0f);
}

void WriteLabels(int orient) {
  fputs("gsave\n", stdout);
  // The translate moves the origin to the corner from which the turned axes cover the page; gsave
  // and grestore confine the turn to the labels.
  switch (orient & 3) {
    case 1: printf("%.1f 0.0 translate 90 rotate\n", PageLength); break;
    case 2: printf("%.1f %.1f translate 180 rotate\n", PageWidth, PageLength); break;
    case 3: printf("0.0 %.1f translate -90 rotate\n", PageWidth); break;
    default: break;
  }
  fputs("ESPwl\ngrestore\n", stdout);
}
