// What the driver calls in the re-layouts and the in-stream PostScript
// rewrites. Implemented by the layout files of this folder (booklet.cc,
// poster.cc, nup.cc, ps_rewrite.cc, ...).
//
// All of them write through the output wrappers of spool.h with gbSpoolJob
// (or, for the re-layouts, to standard output) and may read the job-wide
// state of filter_state.h (gPpdFileT, ctrl1st, gFilterType, gPageCount, ...).
#ifndef TESSARO_FILTER_LAYOUT_H
#define TESSARO_FILTER_LAYOUT_H

#include "filter_state.h"

// ---- Re-layouts of a spooled job ------------------------------------------------
// Called after spool file A is closed (cpSpoolFileAwithPID); each writes the
// final stream to standard output. The booklet's first pass writes spool file
// B (cpSpoolFileBwithPID, already created empty; open it with OpenSpoolStream),
// the second reads it.
void vConvertBooklet1stPhase(int numOptions, cups_option_t *options);
void vConvertBooklet2ndPhase(int numOptions, cups_option_t *options);
void vConvertPoster(int numOptions, cups_option_t *options);
// N-up with covers and transparency interleave.
void vConvertInsertPage2ndPhase(int numOptions, cups_option_t *options);

// ---- In-stream rewrites, called by the line dispatcher -------------------------------
// "%%BeginFeature:" line: true when a PostScript item's keyword occurs in the
// line as "*<keyword> "; the first such item wins and its keyword is copied
// into featureKey (kFeatureKeyBufferSize bytes).
bool bJudgementPsDscEntries(const char *line, char *featureKey, const PsPjlTables *tables);
// Writes the replacement code of the feature; 0 when the last writer wrote,
// -1 when nothing was written.
int iWritePS_DscEntry(int numOptions, cups_option_t *options, FILE *out, const char *featureKey,
                      const PsPjlTables *tables);
// After the first "%%BeginSetup" line: the PclOrientation request.
void WritePS_PclOrientation(int numOptions, cups_option_t *options);
// After every "%%BeginPageSetup" line: the 180-degree turn when it applies.
void WritePSOperator_After_BeginPageSetup(int numOptions, cups_option_t *options);
// pictwpstops documents with the N-up flag. May clear state->echo (drop the
// line) and uses state->pictwpstops[kPict*].
void vSupportedMainNupAndRotate180Pictwpstops(char *line, char *workBuffer, bool spooling,
                                              bool rotate180, LineState *state);
// cgpdftops documents. May clear state->echo and uses state->cgpdftops[kCg*].
void vSupportedMainNupAndRotate180Cgpdftops(int numOptions, cups_option_t *options, char *line,
                                           char *workBuffer, bool spooling, bool nupFlag,
                                           bool rotate180, int32_t n, int32_t borderType,
                                           LineState *state);
// Systems from 10.5 on, every dispatched line: the translate/scale tracking
// and the border rectangle inset. May rewrite the line (buffer of
// kLineBufferSize bytes) and *lineLength.
void vTrackScaleAndInsetBorder(char *line, int *lineLength);

#endif
