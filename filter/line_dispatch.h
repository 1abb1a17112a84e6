// The per-line dispatcher: decides for every document line outside binary
// sections whether it is echoed, dropped, or preceded or followed by
// generated text (PJL wrapper and header, in-stream rewrites).
#ifndef TESSARO_FILTER_LINE_DISPATCH_H
#define TESSARO_FILTER_LINE_DISPATCH_H

#include "filter_state.h"

// Handles one line of *lineLength bytes (the buffer holds kLineBufferSize
// bytes and may be rewritten with its length). Writes through the output
// wrappers with `spooling`.
void vSupportedMainNotBinaryMode(char *line, char *workBuffer, char *featureKey, char **argv,
                                 int numOptions, int32_t bookletKind, int32_t n,
                                 int32_t borderType, cups_option_t *options, int *lineLength,
                                 bool tablesLoaded, bool spooling, bool nupFlag, bool rotate180,
                                 LineState *state);

// The two generator recognitions as functions: set gFilterType from the first
// matching stFilterName row and return true, or return false.
bool bSupportedMainSetFilterName(const char *line);
bool bSupportedMainSetFilterNameByResource(const char *line);

// How many bytes of a "%%BeginBinary:"/"%%BeginData:" line's section are
// given by its count: >0 bytes, <0 -lines, 0 no usable count (the section
// then runs to its end comment, also when the count is above 2^62).
long BinarySectionCount(const char *line, int lineLength, bool *isData);

#endif
