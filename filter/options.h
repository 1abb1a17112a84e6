// Readers of the job's CUPS options. Every reader takes the job's option
// count and array, looks options up by exact name, writes nothing and gives
// the same answer every time.
#ifndef TESSARO_FILTER_OPTIONS_H
#define TESSARO_FILTER_OPTIONS_H

#include "filter_state.h"

#include <stdint.h>

// Booklet kinds.
enum { kBookletNone = 0, kBookletR = 1, kBookletL = 2, kBookletD = 3, kBookletU = 4 };
// Poster kinds.
enum { kPosterNone = 0, kPoster1x2 = 1, kPoster2x2 = 2, kPoster3x3 = 3, kPoster4x4 = 4 };
// Cover kinds (front and back cover).
typedef int32_t CoverKind;
enum { kCoverNone = 0, kCoverBlank = 1, kCoverPrintedSingle = 2, kCoverPrintedDouble = 3 };
// Transparency interleave kinds.
enum { kInterleaveNone = 0, kInterleaveBlank = 1, kInterleavePrinted = 2 };
// Duplex modes.
enum { kDuplexOneSided = 1, kDuplexLongEdge = 2, kDuplexShortEdge = 3 };
// Orientations.
enum { kOrientPortrait = 1, kOrientLandscape = 2, kOrientReverseLandscape = 4 };

struct CustomPaperSize {
  int32_t width;
  int32_t height;
};

// ---- Single settings ----------------------------------------------------------
bool bGetRotate180(int numOptions, cups_option_t *options);
bool bGetTSCollate(int numOptions, cups_option_t *options);
bool bGetLayoutNup(int numOptions, cups_option_t *options);
bool bGetBorderLine(int numOptions, cups_option_t *options);
bool bGetWakeOnLan(int numOptions, cups_option_t *options);
int32_t iGetNupOrder(int numOptions, cups_option_t *options);
int32_t iGetNupFaces(int numOptions, cups_option_t *options);
int32_t iGetOrient(int numOptions, cups_option_t *options);
int32_t iGetBooklet(int numOptions, cups_option_t *options);
int32_t iGetPoster(int numOptions, cups_option_t *options);
CoverKind iGetFrontCoverPage(int numOptions, cups_option_t *options);
CoverKind iGetBackCoverPage(int numOptions, cups_option_t *options);
int32_t iGetTransparencyInterleave(int numOptions, cups_option_t *options);
int32_t iGetPMBorderLine(int numOptions, cups_option_t *options);
int32_t iGetDuplex(int numOptions, cups_option_t *options);
int32_t iGetBeginPages(int numOptions, cups_option_t *options);
int32_t iGetCopies(int numOptions, cups_option_t *options);
// CUPS's copies argument: a number from 1 to kMaxJobCopies, else 1.
enum { kMaxJobCopies = 9999 };
int32_t ParseJobCopies(const char *text);
// Complete sets a re-layout writes: giJobCopies when the copies are collated
// ("Collate", the job's choice or the PPD's default), else 1: the printer
// repeats each sheet of an uncollated job itself.
int32_t iGetLayoutSets(int numOptions, cups_option_t *options);
int32_t iGetFirstPage(int numOptions, cups_option_t *options);
int32_t iGetLastPage(int numOptions, cups_option_t *options);

// ---- Derived decisions ----------------------------------------------------------
// Booklet, poster, a cover or transparency interleave: the job is spooled.
bool bSpoolSetting(int numOptions, cups_option_t *options);
// Duplex job whose body fills an odd number of sheet sides before a back cover.
bool bNeedToAddEmptyPageWithBackCoverPage(int numOptions, cups_option_t *options);
// The same for a trailing separator page (front cover only; false with a back cover).
bool bNeedToAddEmptyPageWithFooterPage(int numOptions, cups_option_t *options);

// ---- Custom paper -----------------------------------------------------------------
bool bGetCustomPaperSize(int numOptions, cups_option_t *options);
CustomPaperSize sGetCustomPaperSize(int numOptions, cups_option_t *options);

// ---- Switch texts ------------------------------------------------------------------
// First four characters "true", "True" or "TRUE".
bool bTrueTest(const char *text);
// Exactly "TRUE", "True" or "true" (resp. the three forms of false); false for NULL.
bool bTrueTsFilter(const char *text);
bool bFalseTsFilter(const char *text);

// The job's value of an option that decides the layout or the feed, else the
// PPD's choice as marked for the job (its default), else nullptr.
const char *JobOrPpdChoice(const char *name, int numOptions, cups_option_t *options);

// ---- Argument reader -----------------------------------------------------------------
// Names in the tables' encode, DES and AES lists.
bool bEncodeType(const PsPjlTables *tables, const char *name);
bool bEncodeDesType(const PsPjlTables *tables, const char *name);
bool bEncodeAesType(const PsPjlTables *tables, const char *name);
// The option's value in template-ready form (pieces joined, hexadecimal
// decoded, job name NFC, the PageNumber join). True when a value was found;
// false leaves *value untouched. Plain values lose CR, LF, NUL, ESC and '"'.
// A value that does not fit the record counts as not found, except plain
// text, which is cut at a character boundary. A DES value whose bytes would
// break its PJL line counts as not found (see FindUnwritableDesOption).
bool bWrappedCupsGetOption(const PsPjlTables *tables, const char *name, int numOptions,
                           cups_option_t *options, OptionValue *value);
// The record's length bytes as upper-case hexadecimal into its bytes.
void vHex2Ascii(OptionValue *value, const unsigned char *bytes);
// Decodes the option's hexadecimal value into out (outSize bytes with the 0);
// false when the option is missing.
bool bWrappedCupsGetOptionSolidEncodeType(const char *name, int numOptions, cups_option_t *options,
                                          unsigned char *out, size_t outSize);
// Removes CR, LF, NUL, ESC and '"' from length bytes in place; the new length.
size_t StripUnsafeTextBytes(unsigned char *bytes, size_t length);
// The first option of the DES list whose deciphered bytes hold CR, LF, NUL,
// ESC or '"' (they would end or break its quoted PJL line), or nullptr. The
// reader never hands such a value out; the job must not print without it.
const char *FindUnwritableDesOption(const PsPjlTables *tables, int numOptions,
                                    cups_option_t *options);

#endif
