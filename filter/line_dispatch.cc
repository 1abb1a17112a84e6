#include "line_dispatch.h"

#include "layout.h"
#include "pjl.h"
#include "spool.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char kPopplerMark[] = "%Produced by poppler pdftops";

bool Contains(const char *line, const char *marker) { return strstr(line, marker) != nullptr; }

// The places of "%%" in a line, overlapping ones included. Every DSC marker
// begins with "%%", so it can only start at one of them: testing each marker
// there gives what strstr gives, at a fraction of the cost.
struct DscPlaces {
  static constexpr int kCapacity = 16;
  const char *at[kCapacity];
  int count = 0;
  bool overflow = false;  // more places than fit: search the whole line
  const char *line = nullptr;

  void Find(const char *text) {
    line = text;
    count = 0;
    overflow = false;
    for (const char *p = strstr(text, "%%"); p != nullptr; p = strstr(p + 1, "%%")) {
      if (count == kCapacity) {
        overflow = true;
        return;
      }
      at[count++] = p;
    }
  }
  bool Any() const { return count > 0 || overflow; }
  // marker must begin with "%%".
  bool Has(const char *marker) const {
    if (overflow) return strstr(line, marker) != nullptr;
    const size_t length = strlen(marker);
    for (int i = 0; i < count; ++i) {
      if (strncmp(at[i], marker, length) == 0) return true;
    }
    return false;
  }
};

void WriteText(const char *text, bool spooling) {
  vWrappedFprintf(kFilterOutput, text, spooling);
}

void WriteHeader(char **argv, int numOptions, cups_option_t *options) {
  WritePJLHeader_TypeGeneral(argv, numOptions, options, kFilterOutput, &ctrl1st);
}

// Nothing is written before the trailer; the hook stays for symmetry with the
// page-setup writers.
void WritePSOperator_Before_Trailer(int, cups_option_t *) {}

bool MatchName(const char *line, bool byResource) {
  for (const FilterNameEntry *row = stFilterName; row->nameLength != 0; ++row) {
    const char *name = byResource ? row->resourceName : row->name;
    if (name[0] == 0) continue;
    if (Contains(line, name)) {
      gFilterType = row->type;
      return true;
    }
  }
  return false;
}

}  // namespace

bool bSupportedMainSetFilterName(const char *line) { return MatchName(line, false); }

bool bSupportedMainSetFilterNameByResource(const char *line) { return MatchName(line, true); }

long BinarySectionCount(const char *line, int lineLength, bool *isData) {
  if (isData != nullptr) *isData = false;
  const char *marker = static_cast<const char *>(memmem(line, lineLength, "%%BeginBinary:", 14));
  size_t skip = 14;
  bool data = false;
  if (marker == nullptr) {
    marker = static_cast<const char *>(memmem(line, lineLength, "%%BeginData:", 12));
    skip = 12;
    data = marker != nullptr;
  }
  if (isData != nullptr) *isData = data;
  if (marker == nullptr) return 0;
  const char *p = marker + skip;
  const char *end = line + lineLength;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p >= end || *p < '0' || *p > '9') return 0;
  // The line need not end in a 0 (the page store reads pieces in place). A
  // count no file can reach is no count: the section runs to its end
  // comment, for every reader of it alike.
  constexpr long kLargestCount = 1L << 62;
  long count = 0;
  const char *after = p;
  for (; after < end && *after >= '0' && *after <= '9'; ++after) {
    count = count > kLargestCount / 10 ? kLargestCount + 1 : count * 10 + (*after - '0');
  }
  if (count == 0 || count > kLargestCount) return 0;
  bool lines = false;
  if (data) {
    // "%%BeginData: count [type [Bytes|Lines]]"
    const char *q = after;
    int word = 0;
    while (q < end && word < 2) {
      while (q < end && (*q == ' ' || *q == '\t')) ++q;
      const char *start = q;
      while (q < end && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') ++q;
      if (q == start) break;
      ++word;
      if (word == 2 && q - start == 5 && strncmp(start, "Lines", 5) == 0) lines = true;
    }
  }
  return lines ? -count : count;
}

void vSupportedMainNotBinaryMode(char *line, char *workBuffer, char *featureKey, char **argv,
                                 int numOptions, int32_t bookletKind, int32_t n,
                                 int32_t borderType, cups_option_t *options, int *lineLength,
                                 bool tablesLoaded, bool spooling, bool nupFlag, bool rotate180,
                                 LineState *state) {
  // Most markers are DSC comments; a line without "%%" skips their tests.
  DscPlaces places;
  places.Find(line);
  const bool dsc = places.Any();

  // A bare document gets the job wrapper and the header before its first line.
  if (!state->firstLineSeen && !state->jobWrapperWritten) {
    if (!Contains(line, "%-12345X") && tablesLoaded) {
      vDebugMessage("[Filter] - Detect 1st line with Jaguar \n");
      WriteText(kPjlJobLine, spooling);
      WriteHeader(argv, numOptions, options);
      WriteText(kPjlEnterPostScriptLine, spooling);
      state->headerWritten = 1;
      state->jobWrapperWritten = 1;
    }
  }
  state->firstLineSeen = 1;

  if ((!state->headerWritten || !state->jobNameHandled) && Contains(line, "@PJL")) {
    // The header goes into the document's own wrapper.
    if (!state->headerWritten && tablesLoaded &&
        Contains(line, "@PJL ENTER LANGUAGE = POSTSCRIPT")) {
      WriteHeader(argv, numOptions, options);
      state->headerWritten = 1;
    }
    // The document's job-name line is replaced by ours.
    if (!state->jobNameHandled && Contains(line, "@PJL JOB NAME")) {
      state->echo = 0;
      state->jobNameHandled = 1;
      if (Contains(line, "%-12345X")) WriteText(kPjlJobLine, spooling);
    }
  }
  // A document's own wrapper that never says "ENTER LANGUAGE": the header
  // and the language switch go before its first PostScript line, so the
  // job's settings (secure print among them) are never lost.
  if (!state->headerWritten && tablesLoaded && line[0] != '@' && line[0] != '\x1b' &&
      line[0] != '\n' && line[0] != '\r') {
    WriteHeader(argv, numOptions, options);
    WriteText(kPjlEnterPostScriptLine, spooling);
    state->headerWritten = 1;
  }

  // poppler's pdftops names itself only in a plain comment of the header.
  if (!dsc && gFilterType == kFilterTypeUnknown && line[0] == '%' && line[1] == 'P' &&
      strncmp(line, kPopplerMark, sizeof kPopplerMark - 1) == 0) {
    gFilterType = kFilterTypePoppler;
    state->generatorKnown = 1;
  }
  if (dsc) {
    // The generator, from the creator or a resource it brings.
    if (gFilterType == kFilterTypeUnknown) {
      if (places.Has("%%Creator:")) {
        if (bSupportedMainSetFilterName(line)) state->generatorKnown = 1;
      } else if (places.Has("%%BeginResource:")) {
        if (bSupportedMainSetFilterNameByResource(line)) state->generatorKnown = 1;
      }
    }
    // A CUPS banner page passes unchanged.
    if (!giCupsBanner && places.Has("%%DocumentSuppliedResources:") &&
        Contains(line, "procset") && Contains(line, "bannerprint")) {
      giCupsBanner = 1;
    }
  }

  const bool bookletBorder = bookletKind != 0 && borderType != 0;
  // Booklet with page borders: the showpage swaps of some generators go.
  if (bookletBorder && !state->pictTitleSeen &&
      (Contains(line, "userdict/ESPshowpage/showpage load put\n") ||
       Contains(line, "userdict/showpage{}put\n"))) {
    state->echo = 0;
  }
  // pictwpstops: its title marks the end of those swaps.
  if (gFilterType == kFilterTypePictwpstops && Contains(line, "/Title")) state->pictTitleSeen = 1;
  // A page count in the header ("(atend)" as the DSC spells it is none).
  if (dsc && places.Has("%%Pages:") && !Contains(line, "(atend)")) state->pageCountSeen = 1;
  // ...and once the count is known, the swap back goes too.
  if (state->pageCountSeen && bookletBorder && !state->pictTitleSeen &&
      Contains(line, "userdict/showpage/ESPshowpage load put\n")) {
    state->echo = 0;
  }
  // pictwpstops N-up and its 180-degree turn.
  if (gFilterType == kFilterTypePictwpstops && nupFlag) {
    vSupportedMainNupAndRotate180Pictwpstops(line, workBuffer, spooling, rotate180, state);
  }
  // cgpdftops: its cell placement and turn.
  if (gFilterType == kFilterTypeCgpdftops) {
    vSupportedMainNupAndRotate180Cgpdftops(numOptions, options, line, workBuffer, spooling,
                                           nupFlag, rotate180, n, borderType, state);
  }
  // Systems from 10.5 on track the scale and inset page borders.
  if (giSystemVersion > 0x104F) {
    vTrackScaleAndInsetBorder(line, lineLength);
    // It may have rewritten the line.
    if (dsc) places.Find(line);
  }

  const bool beginPageSetup = dsc && places.Has("%%BeginPageSetup");
  const bool endFeature = dsc && places.Has("%%EndFeature");
  // Pages counted by their page setup.
  if (beginPageSetup) ++gPageCount;
  // The end of the document setup.
  if (dsc && !state->setupEnded && places.Has("%%EndSetup")) state->setupEnded = 1;
  // The trailer.
  if (dsc && places.Has("%%Trailer")) WritePSOperator_Before_Trailer(numOptions, options);

  // Feature code replaced from the tables.
  if (tablesLoaded) {
    if (!state->inFeature) {
      if (dsc && places.Has("%%BeginFeature:") &&
          bJudgementPsDscEntries(line, featureKey, &ctrl1st)) {
        state->inFeature = 1;
        state->replacementWritten = 0;
      }
    } else if (!state->replacementWritten) {
      int written = iWritePS_DscEntry(numOptions, options, kFilterOutput, featureKey, &ctrl1st);
      state->replacementWritten = 1;
      if (written == 0) {
        if (!endFeature) state->echo = 0;
      } else {
        // Nothing replaces the feature: its own code passes whole, since
        // part of a PPD's code would be broken PostScript.
        state->inFeature = 0;
      }
    } else if (!endFeature) {
      state->echo = 0;
    }
  }
  // The end of a feature closes the replacement.
  if (endFeature) {
    memset(featureKey, 0, kFeatureKeyBufferSize);
    state->inFeature = 0;
    state->replacementWritten = 0;
    state->echo = 1;
  }

  // The line itself, unless a step dropped it.
  if (state->echo) vWrappedFwrite(line, 1, static_cast<size_t>(*lineLength), kFilterOutput, spooling);

  if (dsc) {
    // After the setup begins: the orientation request.
    if (!state->setupSeen && places.Has("%%BeginSetup")) {
      state->setupSeen = 1;
      WritePS_PclOrientation(numOptions, options);
    }
    // Page comments, for the cgpdftops rewrite.
    if (places.Has("%%Page:")) state->cgpdftops[kCgPageCommentSeen] = 1;
    // After each page setup begins: the 180-degree turn.
    if (beginPageSetup) {
      WritePSOperator_After_BeginPageSetup(numOptions, options);
      state->cgpdftops[kCgSubPageBegun] = 0;
      state->cgpdftops[kCgPageCommentSeen] = 0;
    }
    // Binary sections bypass the dispatcher (the driver copies them).
    if (places.Has("%%BeginBinary") || places.Has("%%BeginData:")) state->binaryOpen = 1;
  }
}
