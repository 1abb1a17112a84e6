#include "layout_frame.h"

#include "filter_state.h"
#include "insert_media.h"
#include "options.h"

#include <stdlib.h>

int CoverPagesTaken(int coverKind) {
  if (coverKind == kCoverPrintedSingle) return 1;
  if (coverKind == kCoverPrintedDouble) return 2;
  return 0;
}

int SupportedCellCount(int n) {
  switch (n) {
    case 2: case 4: case 6: case 9: case 16: return n;
    default: return 1;
  }
}

namespace {

// What a writer writes, as text; false when it cannot be held.
bool Captured(const std::function<void(FILE *)> &write, std::string *text) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *memory = open_memstream(&bytes, &size);
  if (memory == nullptr) return false;
  write(memory);
  const bool ok = fclose(memory) == 0 && bytes != nullptr;
  if (ok) text->assign(bytes, size);
  free(bytes);
  return ok;
}

// The requests around inserted sheets depend on the job alone: they are
// looked up in the options and the PPD once, not at every sheet.
bool KeepRequests(LayoutJob *job) {
  for (int role = 0; role < 5; ++role) {
    if (!Captured([&](FILE *f) { WriteMediaForRole(f, job->numOptions, job->options, role); },
                  &job->media[role])) {
      return false;
    }
  }
  return Captured(
      [&](FILE *f) { WritePS_RestoreDuplex_BottomHalf(f, job->numOptions, job->options); },
      &job->restoreDuplex);
}

}  // namespace

LayoutJob ReadLayoutJob(int numOptions, cups_option_t *options) {
  LayoutJob job;
  job.numOptions = numOptions;
  job.options = options;
  job.sheet = GetSheetGeometry(numOptions, options);
  job.nup = GetNupRequest(numOptions, options);
  job.nup.n = SupportedCellCount(job.nup.n);
  job.frontKind = iGetFrontCoverPage(numOptions, options);
  job.backKind = iGetBackCoverPage(numOptions, options);
  job.interleaveKind = iGetTransparencyInterleave(numOptions, options);
  job.duplex = iGetDuplex(numOptions, options);
  job.declaredPages = iGetBeginPages(numOptions, options);
  job.borderType = iGetPMBorderLine(numOptions, options);
  job.filterType = gFilterType;
  job.sets = iGetLayoutSets(numOptions, options);
  job.pageTurn = kPageUpright;
  job.kept = KeepRequests(&job);
  return job;
}

void WriteJobMedia(FILE *out, const LayoutJob &job, int role) {
  if (job.kept && role >= 0 && role < 5) {
    fwrite(job.media[role].data(), 1, job.media[role].size(), out);
  } else {
    WriteMediaForRole(out, job.numOptions, job.options, role);
  }
}

void WriteJobDuplexRestore(FILE *out, const LayoutJob &job) {
  if (job.kept) {
    fwrite(job.restoreDuplex.data(), 1, job.restoreDuplex.size(), out);
  } else {
    WritePS_RestoreDuplex_BottomHalf(out, job.numOptions, job.options);
  }
}

void TakePageTurn(LayoutJob *job, const PageIndex &index) {
  job->pageTurn = kPageUpright;
  const bool portraitPages = index.boxWidth > 0 && index.boxHeight > index.boxWidth;
  // The original platform's generators keep what their own rules say.
  if (!portraitPages || job->filterType == kFilterTypeCgpdftops ||
      job->filterType == kFilterTypePictwpstops) {
    return;
  }
  if (index.landscapeComment) {
    job->pageTurn = kPageTurnedLeft;
  } else if (job->nup.orientation != kOrientPortrait &&
             (job->filterType == kFilterTypePs2write || job->filterType == kFilterTypePoppler)) {
    // pdftopdf fits a landscape page onto the portrait paper by turning it.
    job->pageTurn = gPpdFileT != nullptr && gPpdFileT->landscape > 0 ? kPageTurnedLeft
                                                                      : kPageTurnedRight;
  }
  if (job->pageTurn != kPageUpright) job->nup.orientation = kOrientLandscape;
}

void WritePageTurnBack(FILE *out, const LayoutJob &job) {
  if (job.pageTurn == kPageTurnedLeft) {
    vPutFormat(out, "0 %d translate -90 rotate\n", job.sheet.w);
  } else if (job.pageTurn == kPageTurnedRight) {
    vPutFormat(out, "%d 0 translate 90 rotate\n", job.sheet.h);
  }
}

// The declared count only sizes the page index: a count below the stored
// pages would drop pages, one above them would point past the document.
int EffectivePageCount(const LayoutJob &, int storedPages) { return storedPages; }

void CheckSheet(const SheetGeometry &sheet) {
  if (sheet.w < 1 || sheet.h < 1) {
    vDebugMessage("[Filter] - <WARNING> page width and height must be set\n");
  } else if (sheet.w - 2 * sheet.mx <= 0 || sheet.h - 2 * sheet.my <= 0) {
    vDebugMessage("[Filter] - <WARNING> paper margins are too large\n");
  }
}

void WriteLayoutDefinitions(FILE *out, int filterType, int n, int borderType) {
  if (filterType == kFilterTypeCgpdftops && n == 1 && borderType == 0) {
    vPutText(out, "userdict/ESPshowpage/showpage load put\n");
    vPutText(out, "userdict/showpage{}put\n");
  }
  // Before the prolog, so that procedures the prolog binds call the showpage
  // that only ESPshowpage performs.
  if (filterType == kFilterTypeCgpdftops) {
    vPutText(out, "userdict/ESPshowpage known not{userdict/ESPshowpage/showpage load put}if\n");
  } else if (filterType != kFilterTypePictwpstops) {
    vPutText(out,
             "userdict/ESPshowpage known not{userdict/ESPshowpage/showpage load put"
             " userdict/showpage{}put}if\n");
  }
  vPutText(out,
           "userdict/ESPrc known not{userdict/ESPrc/rectclip where{pop/rectclip load}\n"
           "{{newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n"
           "neg 0 rlineto closepath clip newpath}bind}ifelse put}if\n");
  vPutText(out,
           "userdict/ESPrs known not{userdict/ESPrs/rectstroke where{pop/rectstroke load}\n"
           "{{gsave newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n"
           "neg 0 rlineto closepath stroke grestore}bind}ifelse put}if\n");
  vPutText(out, "userdict/ESPwl known not{userdict/ESPwl{}bind put}if\n");
  // A page-size request inside a page would reset the page and wipe the cell
  // placed for it (ps2write and pdftops ask at every page): once the setup
  // has run, such requests lose their page size and, left empty, are dropped.
  vPutText(out,
           "userdict/ESPpd known not{userdict/ESPpd/setpagedevice load put}if\n"
           "userdict/ESPpdlock false put\n"
           "userdict/setpagedevice{ESPpdlock{dup length dict copy dup/PageSize undef\n"
           "dup/ImagingBBox undef dup/Policies undef dup length 0 eq{pop}{ESPpd}ifelse}\n"
           "{ESPpd}ifelse}bind put\n");
}

void WriteLayoutSetupEnd(FILE *out, const LayoutJob &job) {
  // The document's setup asks for every copy; the sets already hold them.
  if (job.sets > 1) WritePS_NumCopies_BottomHalf(out, job.numOptions, job.options, 1);
  vPutText(out, "userdict/ESPpdlock true put\n");
}

void CopyWhole(FILE *in, FILE *out) { iCopyToEnd(0, in, out); }

bool ScanForLayout(FILE *in, FILE *out, LayoutJob *job, PageIndex *index) {
  if (!vSearchPositions(in, index, job->declaredPages) || index->pageCount == 0) {
    // Without pages there is nothing to lay out: the document prints as it is.
    vFreePageIndex(index);
    CopyWhole(in, out);
    return false;
  }
  TakePageTurn(job, *index);
  return true;
}

void WriteLayoutDocument(FILE *in, FILE *out, const PageIndex &index, const LayoutJob &job,
                         const LayoutFrame &frame, const std::function<int()> &writeSides) {
  vWriteHeader(frame.sides, in, out, index);
  if (frame.booklet && job.filterType == kFilterTypeCgpdftops) {
    vPutText(out, "userdict/ESPshowpage/showpage load put\n");
    vPutText(out, "userdict/showpage{}put\n");
  }
  WriteLayoutDefinitions(out, job.filterType, frame.cellsPerSide, job.borderType);
  vWriteProlog(in, out, index);
  if (job.filterType == kFilterTypePictwpstops) {
    for (const char *line : USER_DICT_ESPs) vPutText(out, line);
  }
  vWriteSetup(in, out, index);
  WriteLayoutSetupEnd(out, job);
  const int written = writeSides();
  if (frame.booklet || job.filterType == kFilterTypePictwpstops) {
    vPutText(out, "userdict/showpage/ESPshowpage load put\n");
  }
  if (frame.sides == kPagesAtEnd) {
    vWriteTrailerWithPages(in, out, index, written);
  } else {
    vWriteTrailer(in, out, index);
  }
}
