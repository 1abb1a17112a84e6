/*
 * Holds the job-wide state with its start values, the generator name table and the first values of
 * the dispatcher's flags.
 */
#include "filter_state.h"

#include <string.h>

const FilterNameEntry stFilterName[] = {
    {"(ps2write)", kFilterTypePs2write, 10, ""},
    {"cgpdftops", kFilterTypeCgpdftops, 9, ""},
    {"hpgltops", kFilterTypeHpgltops, 8, ""},
    {"imagetops", kFilterTypeImagetops, 9, ""},
    {"pdftops", kFilterTypePdftops, 7, ""},
    {"pictwpstops", kFilterTypePictwpstops, 11, "Adobe_AGM_Utils"},
    {"pstops", kFilterTypePstops, 6, ""},
    {"texttops", kFilterTypeTexttops, 8, ""},
    {"", 0, 0, ""},
};

bool IsPdfRoadGenerator(int32_t filterType) {
  // kFilterTypePoppler has no row in stFilterName, so a match in that table alone cannot yield it.
  return filterType == kFilterTypeCgpdftops || filterType == kFilterTypePs2write ||
         filterType == kFilterTypePoppler;
}

ppd_file_t *gPpdFileT = nullptr;
int giNumOptions = 0;
cups_option_t *gpOptions = nullptr;
PsPjlTables ctrl1st = {};
bool gbTablesLoaded = false;
int32_t gFilterType = kFilterTypeUnknown;
int32_t giCupsBanner = 0;
int32_t gPageCount = 0;
bool gbSpoolJob = false;
int32_t giSystemVersion = 0;
int32_t giJobCopies = 1;

void LineStateInit(LineState *state) {
  // The clear must come first, since it would wipe out the ones set below.
  memset(state, 0, sizeof *state);
  state->echo = 1;
  state->cgpdftops[kCgPageCommentMissing] = 1;
  state->replacementWritten = 1;
}
