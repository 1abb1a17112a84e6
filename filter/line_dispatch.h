// The per-line dispatcher: decides for every document line outside binary
// sections whether it is echoed, dropped, or preceded or followed by
// generated text (PJL wrapper and header, in-stream rewrites).
#ifndef TESSARO_FILTER_LINE_DISPATCH_H
#define TESSARO_FILTER_LINE_DISPATCH_H

#include "filter_state.h"

#include <stdio.h>

// Handles one line of *lineLength bytes (the buffer holds kLineBufferSize
// bytes and may be rewritten with its length). Writes through the output
// wrappers with `spooling`.
void vSupportedMainNotBinaryMode(char *line, char *workBuffer, char *featureKey, char **argv,
                                 int numOptions, int32_t bookletKind, int32_t n,
                                 int32_t borderType, cups_option_t *options, int *lineLength,
                                 bool tablesLoaded, bool spooling, bool nupFlag, bool rotate180,
                                 LineState *state);

// Copies on, straight from the input's stdio buffer (or, when it is empty,
// from a mapping of the input file), the whole lines ahead that no step of
// the dispatcher can concern, as the dispatcher would have written them; stops before the first line that may (which then comes
// through psgets and the dispatcher as usual). Call only at a line start,
// outside binary sections. False when nothing was copied.
bool bCopyUntouchedLines(FILE *input, int32_t bookletKind, int32_t borderType, bool tablesLoaded,
                         bool spooling, LineState *state);

// How bCopyUntouchedLines reads: with the widest vector scan the processor
// has, and a regular file through mappings of mapWindow bytes (0: through
// its stdio buffer only) where the run before the buffer's end was at least
// runWorthMapping bytes long. Tests narrow it to compare the roads.
struct LineRunRoads {
  bool wideScan = true;
  size_t mapWindow = size_t{1} << 20;
  long runWorthMapping = 4096;
};
extern LineRunRoads gLineRunRoads;
// Gives up the mapping bCopyUntouchedLines may hold of the input.
void vReleaseInputWindow(void);

// What one scan of a line finds. Every marker is found where strstr would
// find it: before the line's first 0 byte.
enum : unsigned {
  kLineMarkTranslate = 1u << 0,  // "translate"
  kLineMarkEsprs = 1u << 1,      // "ESPrs"
  kLineMarkPjl = 1u << 2,        // "@PJL"
  kLineMarkUel = 1u << 3,        // "%-12345X"
  kLineMarkUserdict = 1u << 4,   // "userdict/"
};
// The DSC comments the dispatcher acts on. A "%%" that begins none of them
// (image data holds many) concerns no step: runs of lines go on past it.
enum class Dsc {
  kCreator,
  kBeginResource,
  kDocumentSuppliedResources,
  kPages,
  kBeginPageSetup,
  kEndFeature,
  kEndSetup,
  kTrailer,
  kBeginFeature,
  kBeginSetup,
  kPage,
  kBeginBinary,
  kBeginData,
  kCount
};
inline constexpr const char *kDscMarkers[] = {
    "%%Creator:",    "%%BeginResource:", "%%DocumentSuppliedResources:",
    "%%Pages:",      "%%BeginPageSetup", "%%EndFeature",
    "%%EndSetup",    "%%Trailer",        "%%BeginFeature:",
    "%%BeginSetup",  "%%Page:",          "%%BeginBinary",
    "%%BeginData:",
};
static_assert(sizeof kDscMarkers / sizeof kDscMarkers[0] == static_cast<size_t>(Dsc::kCount),
              "one text a DSC comment");

struct LineMarks {
  static constexpr int kCapacity = 16;
  unsigned found = 0;  // kLineMark* bits
  // Where "%%" starts (overlapping places too); every DSC marker begins there.
  const char *dsc[kCapacity];
  int dscCount = 0;
  bool dscOverflow = false;  // more places than fit: Has searches the line
  const char *line = nullptr;

  bool AnyDsc() const { return dscCount > 0 || dscOverflow; }
  // True when the line holds marker (which begins with "%%").
  bool HasDsc(const char *marker) const;
  bool HasDsc(Dsc which) const { return HasDsc(kDscMarkers[static_cast<int>(which)]); }
};
// Scans the line of `length` bytes once for "%%" and for the markers in
// `armed` (kLineMark*). `room` bytes from line may be read (at least
// length); bytes past the line are never taken for it.
void ScanLine(const char *line, int length, size_t room, unsigned armed, LineMarks *marks);

// The two generator recognitions as functions: set gFilterType from the first
// matching stFilterName row and return true, or return false.
bool bSupportedMainSetFilterName(const char *line);
bool bSupportedMainSetFilterNameByResource(const char *line);

// How many bytes of a "%%BeginBinary:"/"%%BeginData:" line's section are
// given by its count: >0 bytes, <0 -lines, 0 no usable count (the section
// then runs to its end comment, also when the count is above 2^62).
long BinarySectionCount(const char *line, int lineLength, bool *isData);

#endif
