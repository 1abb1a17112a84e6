#include "line_dispatch.h"

#include "layout.h"
#include "pjl.h"
#include "spool.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

const char kPopplerMark[] = "%Produced by poppler pdftops";

bool Contains(const char *line, const char *marker) { return strstr(line, marker) != nullptr; }

// The two-byte starts of what ScanLine looks for; mark 0 is a DSC place.
struct Prefix {
  char first;
  char second;
  unsigned mark;
  const char *marker;
  size_t length;
};
constexpr Prefix kPrefixes[] = {
    {'%', '%', 0, "%%", 2},
    {'t', 'r', kLineMarkTranslate, "translate", 9},
    {'E', 'S', kLineMarkEsprs, "ESPrs", 5},
    {'@', 'P', kLineMarkPjl, "@PJL", 4},
    {'%', '-', kLineMarkUel, "%-12345X", 8},
    {'u', 's', kLineMarkUserdict, "userdict/", 9},
};
// A byte of the line that may start a marker, verified here: the vector
// scan only finds candidates (and may read past the line).
void Candidate(const char *at, const char *end, unsigned *armed, LineMarks *marks) {
  for (const Prefix &prefix : kPrefixes) {
    if (prefix.mark == 0) {
      if (marks->dscOverflow || end - at < 2 || at[0] != '%' || at[1] != '%') continue;
      if (marks->dscCount == LineMarks::kCapacity) {
        marks->dscOverflow = true;
      } else {
        marks->dsc[marks->dscCount++] = at;
      }
    } else if ((*armed & prefix.mark) && static_cast<size_t>(end - at) >= prefix.length &&
               memcmp(at, prefix.marker, prefix.length) == 0) {
      // A 0 byte in the range simply does not match.
      marks->found |= prefix.mark;
      *armed &= ~prefix.mark;
    }
  }
}

}  // namespace

bool LineMarks::HasDsc(const char *marker) const {
  if (dscOverflow) return strstr(line, marker) != nullptr;
  const size_t length = strlen(marker);
  for (int i = 0; i < dscCount; ++i) {
    if (strncmp(dsc[i], marker, length) == 0) return true;
  }
  return false;
}

void ScanLine(const char *line, int length, size_t room, unsigned armed, LineMarks *marks) {
  marks->found = 0;
  marks->dscCount = 0;
  marks->dscOverflow = false;
  marks->line = line;
  const char *end = line + (length > 0 ? length : 0);
#ifdef __SSE2__
  // Most lines hold none of the markers: 16 places at a time, each tested
  // for the first two bytes of every marker looked for.
  constexpr int kMost = sizeof kPrefixes / sizeof kPrefixes[0];
  __m128i firsts[kMost];
  __m128i seconds[kMost];
  int count = 0;
  for (const Prefix &prefix : kPrefixes) {
    if (prefix.mark != 0 && !(armed & prefix.mark)) continue;
    firsts[count] = _mm_set1_epi8(prefix.first);
    seconds[count++] = _mm_set1_epi8(prefix.second);
  }
  const __m128i zeros = _mm_setzero_si128();
  for (const char *p = line; p < end; p += 16) {
    const char *block = p;
    char copy[33];
    if (static_cast<size_t>(p - line) + 17 > room) {
      // The end of the buffer: through a padded copy.
      memset(copy, 0, sizeof copy);
      memcpy(copy, p, static_cast<size_t>(end - p));
      block = copy;
    }
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 1));
    unsigned lanes = end - p >= 16 ? 0xFFFFu : (1u << (end - p)) - 1;
    const unsigned zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zeros))) & lanes;
    if (zero != 0) lanes &= (zero & (0u - zero)) - 1;
    __m128i any = zeros;
    for (int i = 0; i < count; ++i) {
      any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(a, firsts[i]),
                                            _mm_cmpeq_epi8(b, seconds[i])));
    }
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(any)) & lanes;
    while (hits != 0) {
      Candidate(p + __builtin_ctz(hits), end, &armed, marks);
      hits &= hits - 1;
    }
    if (zero != 0) return;
  }
#else
  (void)room;
  for (const char *p = line; p < end && *p != 0; ++p) Candidate(p, end, &armed, marks);
#endif
}

namespace {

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

namespace {

// What the dispatcher still looks for: each one-shot step disarms once it is
// done or can no longer apply.
struct Armed {
  bool wrapperSteps;   // the document's own PJL wrapper may still come
  bool bookletBorder;  // booklet with page borders
  bool trackScale;
  bool everyLine;  // a step needs every line, markers or not
  unsigned marks;  // kLineMark* to look for besides "%%"
};

Armed ArmedFor(const LineState &state, int32_t bookletKind, int32_t borderType,
               bool tablesLoaded) {
  Armed armed{};
  armed.wrapperSteps =
      !state.postScriptBegun && (!state.headerWritten || !state.jobNameHandled);
  armed.bookletBorder = bookletKind != 0 && borderType != 0;
  armed.trackScale = giSystemVersion > 0x104F;
  if (!state.firstLineSeen || armed.wrapperSteps) armed.marks |= kLineMarkPjl | kLineMarkUel;
  if (armed.trackScale) armed.marks |= kLineMarkTranslate | kLineMarkEsprs;
  if (armed.bookletBorder && !state.pictTitleSeen) armed.marks |= kLineMarkUserdict;
  armed.everyLine = !state.firstLineSeen || armed.wrapperSteps ||
                    (!state.headerWritten && tablesLoaded) || state.inFeature ||
                    gFilterType == kFilterTypePictwpstops || gFilterType == kFilterTypeCgpdftops;
  return armed;
}

#if defined(__GLIBC__) && defined(__SSE2__)
// Where the line holding `at` starts (lines end after LF, after CR).
const char *LineStartBefore(const char *p, const char *at) {
  while (at > p && at[-1] != '\n' && at[-1] != '\r') --at;
  return at;
}

// The end of the run of whole lines from p that hold no marker: every line
// in [p, result) would pass the dispatcher untouched. Conservative: a marker
// after a 0 byte (which the dispatcher does not see), a line too long for
// one piece of psgets, a line that may not be complete, or one where
// poppler's mark may stand, ends the run. Line ends are only looked at
// where the run stops.
const char *RunOfUntouchedLines(const char *p, const char *limit, unsigned armed,
                                bool popplerArmed) {
  // Fixed slots, so that the test is unrolled; a free slot looks for two 0
  // bytes, which Candidate turns down.
  constexpr int kSlots = 5;
  __m128i firsts[kSlots], seconds[kSlots];
  int count = 0;
  for (const Prefix &prefix : kPrefixes) {
    if (prefix.mark != 0 && !(armed & prefix.mark)) continue;
    if (count == kSlots - 1) return p;
    firsts[count] = _mm_set1_epi8(prefix.first);
    seconds[count++] = _mm_set1_epi8(prefix.second);
  }
  // poppler's mark, at a line start only.
  firsts[count] = _mm_set1_epi8(popplerArmed ? '%' : 0);
  seconds[count++] = _mm_set1_epi8(popplerArmed ? 'P' : 0);
  for (; count < kSlots; ++count) firsts[count] = seconds[count] = _mm_setzero_si128();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const char *lineStart = p;  // at or before the start of the line at q
  const char *q = p;
  for (; limit - q >= 17; q += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 1));
    auto pair = [&](int i) {
      return _mm_and_si128(_mm_cmpeq_epi8(a, firsts[i]), _mm_cmpeq_epi8(b, seconds[i]));
    };
    static_assert(kSlots == 5, "one pair test a slot");
    const __m128i any = _mm_or_si128(_mm_or_si128(pair(0), pair(1)),
                                     _mm_or_si128(pair(2), _mm_or_si128(pair(3), pair(4))));
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(any));
    for (; stops != 0; stops &= stops - 1) {
      const char *at = q + __builtin_ctz(stops);
      if (popplerArmed && at[0] == '%' && at[1] == 'P' && LineStartBefore(p, at) == at) return at;
      LineMarks marks;
      marks.line = at;
      unsigned left = armed;
      Candidate(at, limit, &left, &marks);
      // A marker, or one that may run past what the buffer holds.
      if (marks.found != 0 || marks.AnyDsc() || limit - at < 9) return LineStartBefore(p, at);
    }
    const unsigned ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(a, lf), _mm_cmpeq_epi8(a, cr))));
    if (ends != 0) {
      lineStart = q + 32 - __builtin_clz(ends);
    } else if (q + 16 - lineStart >= kLineBufferSize - 32) {
      // A line longer than a piece of psgets (or nearly): psgets takes it.
      return lineStart;
    }
  }
  // The line running into the bytes not looked at goes through psgets; so
  // does a CR whose LF may follow.
  const char *end = LineStartBefore(p, q);
  if (end > p && end[-1] == '\r') {
    if (end < limit && *end == '\n') return end + 1;
    return LineStartBefore(p, end - 1);
  }
  return end;
}
#endif

// A line of the PJL wrapper (or a blank one) rather than PostScript.
bool IsWrapperLine(const char *line) {
  return line[0] == '@' || line[0] == '\x1b' || line[0] == '\n' || line[0] == '\r';
}

// The document's own PJL wrapper: its header goes in, its job name goes out.
// Lines of the wrapper only: once the PostScript has begun, a "@PJL" is text.
void HandleDocumentWrapper(const char *line, unsigned found, char **argv, int numOptions,
                           cups_option_t *options, bool tablesLoaded, bool spooling,
                           LineState *state) {
  if (!(found & kLineMarkPjl)) return;
  if (!state->headerWritten && tablesLoaded &&
      Contains(line, "@PJL ENTER LANGUAGE = POSTSCRIPT")) {
    WriteHeader(argv, numOptions, options);
    state->headerWritten = 1;
  }
  if (!state->jobNameHandled && Contains(line, "@PJL JOB NAME")) {
    state->echo = 0;
    state->jobNameHandled = 1;
    if (found & kLineMarkUel) WriteText(kPjlJobLine, spooling);
  }
}

}  // namespace

void vSupportedMainNotBinaryMode(char *line, char *workBuffer, char *featureKey, char **argv,
                                 int numOptions, int32_t bookletKind, int32_t n,
                                 int32_t borderType, cups_option_t *options, int *lineLength,
                                 bool tablesLoaded, bool spooling, bool nupFlag, bool rotate180,
                                 LineState *state) {
  const Armed armed = ArmedFor(*state, bookletKind, borderType, tablesLoaded);
  const bool wrapperSteps = armed.wrapperSteps;
  const bool bookletBorder = armed.bookletBorder;
  const bool trackScale = armed.trackScale;
  LineMarks marks;
  ScanLine(line, *lineLength, kLineBufferSize, armed.marks, &marks);
  const bool dsc = marks.AnyDsc();

  // A line that can hold no marker, met when no step needs every line, is
  // copied on untouched: most lines of image data and text.
  const bool everyLine = armed.everyLine;
  const bool popplerMark = gFilterType == kFilterTypeUnknown && line[0] == '%' && line[1] == 'P';
  if (!dsc && marks.found == 0 && !everyLine && !popplerMark) {
    if (state->echo) vWrappedFwrite(line, 1, static_cast<size_t>(*lineLength), kFilterOutput, spooling);
    return;
  }

  // A bare document gets the job wrapper and the header before its first line.
  if (!state->firstLineSeen && !state->jobWrapperWritten) {
    if (!(marks.found & kLineMarkUel) && tablesLoaded) {
      vDebugMessage("[Filter] - Detect 1st line with Jaguar \n");
      WriteText(kPjlJobLine, spooling);
      WriteHeader(argv, numOptions, options);
      WriteText(kPjlEnterPostScriptLine, spooling);
      state->headerWritten = 1;
      state->jobWrapperWritten = 1;
    }
  }
  state->firstLineSeen = 1;

  if (wrapperSteps) {
    HandleDocumentWrapper(line, marks.found, argv, numOptions, options, tablesLoaded, spooling,
                          state);
  }
  if (!IsWrapperLine(line)) {
    // A document's own wrapper that never says "ENTER LANGUAGE": the header
    // and the language switch go before its first PostScript line, so the
    // job's settings (secure print among them) are never lost.
    if (!state->headerWritten && tablesLoaded) {
      WriteHeader(argv, numOptions, options);
      WriteText(kPjlEnterPostScriptLine, spooling);
      state->headerWritten = 1;
    }
    state->postScriptBegun = 1;
  }

  // poppler's pdftops names itself only in a plain comment of the header.
  if (!dsc && popplerMark && strncmp(line, kPopplerMark, sizeof kPopplerMark - 1) == 0) {
    gFilterType = kFilterTypePoppler;
    state->generatorKnown = 1;
  }
  if (dsc) {
    // The generator, from the creator or a resource it brings.
    if (gFilterType == kFilterTypeUnknown) {
      if (marks.HasDsc("%%Creator:")) {
        if (bSupportedMainSetFilterName(line)) state->generatorKnown = 1;
      } else if (marks.HasDsc("%%BeginResource:")) {
        if (bSupportedMainSetFilterNameByResource(line)) state->generatorKnown = 1;
      }
    }
    // A CUPS banner page passes unchanged.
    if (!giCupsBanner && marks.HasDsc("%%DocumentSuppliedResources:") &&
        Contains(line, "procset") && Contains(line, "bannerprint")) {
      giCupsBanner = 1;
    }
  }

  // Booklet with page borders: the showpage swaps of some generators go.
  const bool userdict = (marks.found & kLineMarkUserdict) != 0;
  if (bookletBorder && !state->pictTitleSeen && userdict &&
      (Contains(line, "userdict/ESPshowpage/showpage load put\n") ||
       Contains(line, "userdict/showpage{}put\n"))) {
    state->echo = 0;
  }
  // pictwpstops: its title marks the end of those swaps.
  if (gFilterType == kFilterTypePictwpstops && Contains(line, "/Title")) state->pictTitleSeen = 1;
  // A page count in the header ("(atend)" as the DSC spells it is none).
  if (dsc && marks.HasDsc("%%Pages:") && !Contains(line, "(atend)")) state->pageCountSeen = 1;
  // ...and once the count is known, the swap back goes too.
  if (state->pageCountSeen && bookletBorder && !state->pictTitleSeen && userdict &&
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
  // Systems from 10.5 on track the scale and inset page borders; only a
  // line with "translate" or "ESPrs" can concern them.
  if (trackScale && (marks.found & (kLineMarkTranslate | kLineMarkEsprs))) {
    vTrackScaleAndInsetBorder(line, lineLength);
    // It may have rewritten the line.
    if (dsc && (marks.found & kLineMarkEsprs)) ScanLine(line, *lineLength, kLineBufferSize, 0, &marks);
  }

  const bool beginPageSetup = dsc && marks.HasDsc("%%BeginPageSetup");
  const bool endFeature = dsc && marks.HasDsc("%%EndFeature");
  // Pages counted by their page setup.
  if (beginPageSetup) ++gPageCount;
  // The end of the document setup.
  if (dsc && !state->setupEnded && marks.HasDsc("%%EndSetup")) state->setupEnded = 1;
  // The trailer.
  if (dsc && marks.HasDsc("%%Trailer")) WritePSOperator_Before_Trailer(numOptions, options);

  // Feature code replaced from the tables.
  if (tablesLoaded) {
    if (!state->inFeature) {
      if (dsc && marks.HasDsc("%%BeginFeature:") &&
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
    if (!state->setupSeen && marks.HasDsc("%%BeginSetup")) {
      state->setupSeen = 1;
      WritePS_PclOrientation(numOptions, options);
    }
    // Page comments, for the cgpdftops rewrite.
    if (marks.HasDsc("%%Page:")) state->cgpdftops[kCgPageCommentSeen] = 1;
    // After each page setup begins: the 180-degree turn.
    if (beginPageSetup) {
      WritePSOperator_After_BeginPageSetup(numOptions, options);
      state->cgpdftops[kCgSubPageBegun] = 0;
      state->cgpdftops[kCgPageCommentSeen] = 0;
    }
    // Binary sections bypass the dispatcher (the driver copies them).
    if (marks.HasDsc("%%BeginBinary") || marks.HasDsc("%%BeginData:")) state->binaryOpen = 1;
  }
}

bool bCopyUntouchedLines(FILE *input, int32_t bookletKind, int32_t borderType, bool tablesLoaded,
                         bool spooling, LineState *state) {
#if defined(__GLIBC__) && defined(__SSE2__)
  if (!state->firstLineSeen || state->binaryOpen) return false;
  const Armed armed = ArmedFor(*state, bookletKind, borderType, tablesLoaded);
  if (armed.everyLine) return false;
  char *start = input->_IO_read_ptr;
  const char *limit = input->_IO_read_end;
  if (start == nullptr || start >= limit) return false;
  const char *end =
      RunOfUntouchedLines(start, limit, armed.marks, gFilterType == kFilterTypeUnknown);
  if (end == start) return false;
  vWrappedFwrite(start, 1, static_cast<size_t>(end - start), kFilterOutput, spooling);
  input->_IO_read_ptr = start + (end - start);
  return true;
#else
  (void)input, (void)bookletKind, (void)borderType, (void)tablesLoaded, (void)spooling,
      (void)state;
  return false;
#endif
}
