// Separator pages (a header page before a job, a trailer page after it) and
// the common page routines of a printing-system filter: page size and
// margins from the PPD and the standard options, rectangle procedures and
// classification labels. Offered for later use: no job path writes them.
#ifndef TESSARO_FILTER_SEPARATOR_H
#define TESSARO_FILTER_SEPARATOR_H

#include <cups/cups.h>
#include <cups/ppd.h>
#include <stdio.h>

extern const char *const ZELHeaderPage_disp[9];
extern const char *const ZELFooterPage_disp[9];
// The procedures the separator pages call (RetrieveOps, do_HeaderPage,
// do_TrailerPage); to be written before the first page that uses them.
extern const char *const ZELHeaderPageOperator;
extern const char *const ZELFooterPageOperator;

// Page state of the common routines (points).
extern float PageWidth, PageLength, PageLeft, PageBottom, PageRight, PageTop;
extern int Orientation, Duplex, ColorDevice, LanguageLevel;

void vAddHeaderPageSimplex(FILE *out, float width, float height, int numOptions,
                           cups_option_t *options);
void vAddFooterPageSimplex(FILE *out, float width, float height, int numOptions,
                           cups_option_t *options);
void vAddHeaderPageDuplex(FILE *out, float width, float height, int numOptions,
                          cups_option_t *options);
void vAddFooterPageDuplex(FILE *out, float width, float height, int numOptions,
                          cups_option_t *options);
void vAddHeaderPageHeadQuarter(FILE *out, float width, float height, int numOptions,
                               cups_option_t *options);
// Sheets the job prints, for the trailer page.
int iSeparatorSheetCount(int numOptions, cups_option_t *options);
// text as the body of a PostScript string (parentheses and backslashes
// escaped, other bytes outside printable ASCII as octal) into out.
void vEscapePostScriptString(const char *text, char *out, size_t outSize);

// Opens and marks the PPD named by "PPD" and sets the page state; the
// caller closes the returned PPD. NULL when it cannot be opened.
ppd_file_t *SetCommonOptions(int numOptions, cups_option_t *options, int adjustForOrientation);
void UpdatePageVars(void);
void WriteCommon(void);
void WriteLabelProlog(const char *label, float bottom, float top, float width);
void WriteLabels(int orient);

#endif
