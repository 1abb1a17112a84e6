#include "line_dispatch.h"

#include "layout.h"
#include "line_runs.h"
#include "pjl.h"
#include "spool.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using lineruns::Candidate;
using lineruns::kPrefixes;
using lineruns::Prefix;

const char kPopplerMark[] = "%Produced by poppler pdftops";

bool Contains(const char *line, const char *marker) { return strstr(line, marker) != nullptr; }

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
// A run of whole lines: into spool file A with what it tells the page store.
void WriteRun(const char *bytes, size_t length, bool spooling) {
  if (spooling) {
    vWriteSpoolLines(bytes, length);
  } else {
    vWrappedFwrite(bytes, 1, length, kFilterOutput, false);
  }
}

// A window of the input file mapped for reading, kept from one run to the
// next: the file is mapped piece by piece, never read into the stdio buffer.
struct InputWindow {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  off_t start = 0;  // file offset of base
  char *base = nullptr;
  size_t length = 0;
  // Whether the lines at the buffer's end came in a long run, so that a
  // mapping is likely to pay (in documents of short runs it never does).
  bool worthMapping = true;

  void Release() {
    if (base != nullptr) munmap(base, length);
    base = nullptr;
    length = 0;
    size = -1;
    worthMapping = true;
  }
  // The bytes from offset on, at least `want` of them where the file has
  // them; false when the file cannot be mapped.
  bool Cover(int fd, const struct stat &info, off_t offset, size_t want) {
    const bool sameFile = base != nullptr && info.st_dev == device && info.st_ino == inode &&
                          info.st_size == size;
    // The window holds what is wanted, or all there is up to the file's end.
    const off_t end = start + static_cast<off_t>(length);
    if (sameFile && offset >= start && (offset + static_cast<off_t>(want) <= end || end == size)) {
      return true;
    }
    Release();
    static const off_t page = sysconf(_SC_PAGESIZE);
    const off_t from = offset - offset % page;
    const off_t wanted = std::max<off_t>(static_cast<off_t>(gLineRunRoads.mapWindow),
                                         offset - from + static_cast<off_t>(want));
    const size_t bytes = static_cast<size_t>(std::min<off_t>(wanted, info.st_size - from));
    void *map = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, from);
    if (map == MAP_FAILED) return false;
    base = static_cast<char *>(map);
    length = bytes;
    start = from;
    device = info.st_dev;
    inode = info.st_ino;
    size = info.st_size;
    return true;
  }
};
InputWindow gInputWindow;

// The run ahead in a regular file, from the window at the stream's
// position: its bytes are scanned in place and written from there. The
// stream then stands past the run with its buffer empty.
bool CopyMappedRun(FILE *input, unsigned armed, bool popplerArmed, bool spooling) {
  if (gLineRunRoads.mapWindow == 0) return false;
  const int fd = fileno(input);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The stream's record of the descriptor's place, which glibc keeps once
  // known: ftello then needs no system call.
  if (input->_offset < 0) input->_offset = lseek(fd, 0, SEEK_CUR);
  const off_t offset = ftello(input);
  if (offset < 0 || offset >= info.st_size) return false;
  // Room for the longest line psgets gives, so that a run can always cross it.
  if (!gInputWindow.Cover(fd, info, offset, 2 * kLineBufferSize)) return false;
  const char *start = gInputWindow.base + (offset - gInputWindow.start);
  const char *end = ScanUntouchedRun(start, gInputWindow.base + gInputWindow.length, armed,
                                        popplerArmed);
  gInputWindow.worthMapping = end > start;
  if (end == start) return false;
  WriteRun(start, static_cast<size_t>(end - start), spooling);
  // Past the run: what follows comes through the stream again. fseeko
  // would refill the whole buffer at once; moving the descriptor and the
  // stream's record of it, with the buffer emptied, is all a seek does.
  const off_t past = offset + (end - start);
  input->_IO_read_ptr = input->_IO_read_end;
  if (lseek(fd, past, SEEK_SET) == past) {
    input->_offset = past;
  } else {
    // Reading on from elsewhere would repeat or lose bytes: the input ends
    // here, in error, and the job fails.
    input->_flags |= _IO_ERR_SEEN | _IO_EOF_SEEN;
  }
  return true;
}

// True when [p, limit) holds no line end: the line there runs past the
// stdio buffer.
bool NoLineEnd(const char *p, const char *limit) {
  const size_t n = static_cast<size_t>(limit - p);
  return memchr(p, '\n', n) == nullptr && memchr(p, '\r', n) == nullptr;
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
      if (marks.HasDsc(Dsc::kCreator)) {
        if (bSupportedMainSetFilterName(line)) state->generatorKnown = 1;
      } else if (marks.HasDsc(Dsc::kBeginResource)) {
        if (bSupportedMainSetFilterNameByResource(line)) state->generatorKnown = 1;
      }
    }
    // A CUPS banner page passes unchanged.
    if (!giCupsBanner && marks.HasDsc(Dsc::kDocumentSuppliedResources) &&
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
  if (dsc && marks.HasDsc(Dsc::kPages) && !Contains(line, "(atend)")) state->pageCountSeen = 1;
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

  const bool beginPageSetup = dsc && marks.HasDsc(Dsc::kBeginPageSetup);
  const bool endFeature = dsc && marks.HasDsc(Dsc::kEndFeature);
  // Pages counted by their page setup.
  if (beginPageSetup) ++gPageCount;
  // The end of the document setup.
  if (dsc && !state->setupEnded && marks.HasDsc(Dsc::kEndSetup)) state->setupEnded = 1;
  // The trailer.
  if (dsc && marks.HasDsc(Dsc::kTrailer)) WritePSOperator_Before_Trailer(numOptions, options);

  // Feature code replaced from the tables.
  if (tablesLoaded) {
    if (!state->inFeature) {
      if (dsc && marks.HasDsc(Dsc::kBeginFeature) &&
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
    if (!state->setupSeen && marks.HasDsc(Dsc::kBeginSetup)) {
      state->setupSeen = 1;
      WritePS_PclOrientation(numOptions, options);
    }
    // Page comments, for the cgpdftops rewrite.
    if (marks.HasDsc(Dsc::kPage)) state->cgpdftops[kCgPageCommentSeen] = 1;
    // After each page setup begins: the 180-degree turn.
    if (beginPageSetup) {
      WritePSOperator_After_BeginPageSetup(numOptions, options);
      state->cgpdftops[kCgSubPageBegun] = 0;
      state->cgpdftops[kCgPageCommentSeen] = 0;
    }
    // Binary sections bypass the dispatcher (the driver copies them).
    if (marks.HasDsc(Dsc::kBeginBinary) || marks.HasDsc(Dsc::kBeginData)) state->binaryOpen = 1;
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
  const bool poppler = gFilterType == kFilterTypeUnknown;
  if (start != nullptr && start < limit) {
    const char *end = ScanUntouchedRun(start, limit, armed.marks, poppler);
    if (end > start) {
      WriteRun(start, static_cast<size_t>(end - start), spooling);
      input->_IO_read_ptr = start + (end - start);
      gInputWindow.worthMapping = end - start >= gLineRunRoads.runWorthMapping;
      return true;
    }
    // A line the buffer holds whole stopped the run: psgets takes it.
    if (!NoLineEnd(start, limit)) return false;
  }
  // The buffer is empty or ends inside the next line: a file goes on from
  // a mapping instead of refilling it, when its runs are long.
  return gInputWindow.worthMapping && CopyMappedRun(input, armed.marks, poppler, spooling);
#else
  (void)input, (void)bookletKind, (void)borderType, (void)tablesLoaded, (void)spooling,
      (void)state;
  return false;
#endif
}

void vReleaseInputWindow(void) {
#if defined(__GLIBC__) && defined(__SSE2__)
  gInputWindow.Release();
#endif
}
