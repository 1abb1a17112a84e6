#include "booklet.h"

#include "filter_state.h"
#include "insert_media.h"
#include "layout.h"
#include "nup.h"
#include "options.h"
#include "sheet_side.h"
#include "spool.h"

#include <vector>

namespace {

bool Forward(int binding) { return binding == kBookletL || binding == kBookletD; }

// The body of a blank position, as the first pass spools it.
const char kBlankPageBody[] = "showpage\n";

// Where the second pass takes the pages of the sheet order from: spool file
// B, whose page q is the q-th of the order, or spool file A through the
// order the first pass worked out.
struct SheetPages {
  const PageIndex *index;  // of the file read
  const int *order;        // NULL: page q of the file; else its page, -1 for a blank
  int count;               // positions in sheet order
};

// What the first pass learned, for the second: spool file A's pages and
// their sheet order. Not ready when the first pass spooled B instead.
struct BookletPlan {
  PageIndex index{};
  std::vector<int> order;
  bool ready = false;
};
BookletPlan gPlan;

void DropPlan() {
  vFreePageIndex(&gPlan.index);
  gPlan = BookletPlan();
}

// The page of the document at each step of the sheet order, -1 for a blank.
std::vector<int> SheetOrder(const LayoutJob &job, int binding, int pageCount) {
  const int total = BookletPositions(job.frontKind, job.backKind, pageCount);
  JudgementFunction judge = JudgementFor(job.frontKind, job.backKind);
  std::vector<int> order(static_cast<size_t>(total > 0 ? total : 0), -1);
  for (int step = 0; step < total; ++step) {
    const int k = Forward(binding) ? step : total - 1 - step;
    int position = BookletSheetPosition(k, total);
    if (judge != nullptr && judge(&position, total, pageCount)) {
      order[static_cast<size_t>(step)] = position;
    }
  }
  return order;
}

// One booklet; ordinal counts the "%%Page:" comments across the sets.
void vRearrange2upWithBookletEveryCirculation(const LayoutJob &job, int binding, int slotTotal,
                                              PageInfo *cells, const SheetPages &pages,
                                              FILE *in, FILE *out, int *ordinal) {
  const float w = static_cast<float>(job.sheet.w), h = static_cast<float>(job.sheet.h);
  const bool landscape = job.nup.orientation != kOrientPortrait;
  const bool cover = job.frontKind != kCoverNone || job.backKind != kCoverNone;
  const MediaRole coverRole =
      job.frontKind != kCoverNone ? kMediaRoleFrontCover : kMediaRoleBackCover;
  NupRequest request = job.nup;
  request.booklet = true;
  request.n = 2;
  PlacementCache placements;
  for (int b = 0; b < slotTotal; b += 2) {
    if (cover && ((Forward(binding) && b == 0) || (!Forward(binding) && b + 2 >= slotTotal - 2))) {
      WriteJobMedia(out, job, coverRole);
    }
    for (const PageInfo *cell = cells; cell != nullptr; cell = cell->next) {
      const int q = b + cell->offset;
      if (cell == cells) {
        char label[64];
        snprintf(label, sizeof label, "(%d,%d)", b, b + 1);
        vWritePageHeader(label, ordinal, out);
      }
      vPutText(out, "userdict/ESPsave save put\n");
      const CellPlacement place = PlaceNupCell(job.sheet, request, q);
      CellPlacementLines lines;
      lines.turned = !landscape;
      lines.turnX = 0.0f;
      lines.turnY = h - 2 * kSheetInset;
      lines.turnAngle = -90;
      lines.x = place.x;
      lines.y = place.y;
      lines.sx = lines.sy = place.scale;
      lines.clipW = landscape ? h : w;
      lines.clipH = landscape ? w : h;
      WriteCellPlacement(out, &placements, q % 2, lines);
      const int page = q >= pages.count ? -2 : pages.order != nullptr ? pages.order[q] : q;
      if (page == -1) {
        vPutText(out, kBlankPageBody);
      } else if (page >= 0) {
        // Empty; only the first byte needs clearing (the buffer comes for every page).
        char pageLabel[kPageLabelSize];
        pageLabel[0] = 0;
        vSeekPage(page, in, *pages.index, pageLabel);  // its own "%%Page:" line is not repeated
        WritePageTurnBack(out, job);
        vWritePageBody(page, *pages.index, in, out);
      }
      if (job.borderType != 0) vWriteFrame(out, job.borderType, job.nup.orientation, w, h, 2);
      vPutText(out, "userdict /ESPsave get restore\n");
      if (q % 2 == 1) {
        if (landscape) {
          WriteSideEnd(out, w, h, 180, false);
        } else {
          WriteSideEnd(out, 0.0f, h, -90, false);
        }
      }
    }
    if (cover && Forward(binding) && b == 2) {
      WriteJobMedia(out, job, kMediaRoleBody);
    }
  }
}

}  // namespace

int BookletSheetPosition(int k, int total) {
  return (k % 4 == 0 || k % 4 == 3) ? total - 1 - k / 2 : k / 2;
}

namespace {

// Spool file B: every position of the sheet order, a page or a blank.
void WriteSheetOrder(const LayoutJob &job, int binding, const PageIndex &index, FILE *in,
                     FILE *out) {
  const std::vector<int> order = SheetOrder(job, binding, index.pageCount);
  vWriteHeader(static_cast<int>(order.size()), in, out, index);
  vWriteProlog(in, out, index);
  vWriteSetup(in, out, index);
  int ordinal = 0;
  for (int page : order) {
    if (page >= 0) {
      vWritePage(page, in, out, index, &ordinal);
    } else {
      vWriteEmptyPageBooklet(out, &ordinal);
    }
  }
  vWriteTrailer(in, out, index);
}

// The output document of the second pass.
void WriteBooklet(PageInfo *cells, const SheetPages &pages, LayoutJob job, int binding, FILE *in,
                  FILE *out) {
  const PageIndex &index = *pages.index;
  TakePageTurn(&job, index);
  const int slotTotal = (pages.count + 1) / 2 * 2;
  WriteLayoutDocument(in, out, index, job, {2, (pages.count + 1) / 2 * job.sets, true}, [&] {
    // Collated copies are whole booklets, each with its covers.
    int ordinal = 0;
    for (int set = 0; set < job.sets; ++set) {
      vRearrange2upWithBookletEveryCirculation(job, binding, slotTotal, cells, pages, in, out,
                                               &ordinal);
    }
    return ordinal;
  });
}

}  // namespace

namespace {

// Scans `in`; false when it has no pages, which then print as they are.
bool ScanPages(FILE *in, FILE *out, const LayoutJob &job, PageIndex *index) {
  if (vSearchPositions(in, index, job.declaredPages) && index->pageCount > 0) return true;
  vFreePageIndex(index);
  CopyWhole(in, out);
  return false;
}

}  // namespace

void vConvertBookletFirstPass(FILE *in, FILE *out, int numOptions, cups_option_t *options) {
  const LayoutJob job = ReadLayoutJob(numOptions, options);
  PageIndex index{};
  if (!ScanPages(in, out, job, &index)) return;
  WriteSheetOrder(job, iGetBooklet(numOptions, options), index, in, out);
  vFreePageIndex(&index);
}

void vRearrange2upWithBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                              cups_option_t *options) {
  const LayoutJob job = ReadLayoutJob(numOptions, options);
  PageIndex index{};
  if (!ScanPages(in, out, job, &index)) return;
  WriteBooklet(cells, SheetPages{&index, nullptr, index.pageCount}, job,
               iGetBooklet(numOptions, options), in, out);
  vFreePageIndex(&index);
}

bool bPlanBookletFromSpool(FILE *in, int numOptions, cups_option_t *options) {
  DropPlan();
  const LayoutJob job = ReadLayoutJob(numOptions, options);
  if (!vSearchPositions(in, &gPlan.index, job.declaredPages) || gPlan.index.pageCount == 0 ||
      !gPlan.index.movable) {
    DropPlan();
    return false;
  }
  gPlan.order = SheetOrder(job, iGetBooklet(numOptions, options), gPlan.index.pageCount);
  gPlan.ready = true;
  return true;
}

void vWritePlannedBooklet(FILE *in, FILE *out, int numOptions, cups_option_t *options) {
  PageInfo *cells = pstCreateCellList(2);
  if (cells == nullptr) {
    CopyWhole(in, out);
  } else {
    WriteBooklet(cells, SheetPages{&gPlan.index, gPlan.order.data(),
                                   static_cast<int>(gPlan.order.size())},
                 ReadLayoutJob(numOptions, options), iGetBooklet(numOptions, options), in, out);
    vFreePageInfoList(cells);
  }
  DropPlan();
}

void vConvertBooklet1stPhase(int numOptions, cups_option_t *options) {
  FILE *in = cpSpoolFileAwithPID != nullptr ? OpenSpoolStream(cpSpoolFileAwithPID, false) : nullptr;
  if (in == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open input file \n");
    return;
  }
  bool planned;
  {
    // The positions of spool file A are all the second pass needs when its
    // pages can be taken in sheet order straight from it: then spool file B
    // is neither written nor scanned again.
    PageSourceBinding binding(in);
    planned = bPlanBookletFromSpool(in, numOptions, options);
  }
  if (planned || bFailureReported()) {
    fclose(in);
    return;
  }
  FILE *out = cpSpoolFileBwithPID != nullptr ? OpenSpoolStream(cpSpoolFileBwithPID, true) : nullptr;
  if (out == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open output file \n");
    fclose(in);
    return;
  }
  vUseLayoutOutputBuffer(out);
  {
    PageSourceBinding binding(in);
    vConvertBookletFirstPass(in, out, numOptions, options);
  }
  if (vCloseLayoutOutput(out) != 0) vDebugMessage("[Filter] - <FATAL> I/O error writing page \n");
  fclose(in);
}

void vConvertBooklet2ndPhase(int numOptions, cups_option_t *options) {
  CheckSheet(GetSheetGeometry(numOptions, options));
  if (gPlan.ready) {
    FILE *a = cpSpoolFileAwithPID != nullptr ? OpenSpoolStream(cpSpoolFileAwithPID, false) : nullptr;
    if (a == nullptr) {
      DropPlan();
      vDebugMessage("[Filter] - <FATAL> can't open input file \n");
      return;
    }
    vUseLayoutOutputBuffer(stdout);
    {
      PageSourceBinding binding(a);
      vWritePlannedBooklet(a, stdout, numOptions, options);
    }
    fflush(stdout);
    fclose(a);
    return;
  }
  FILE *in = cpSpoolFileBwithPID != nullptr ? OpenSpoolStream(cpSpoolFileBwithPID, false) : nullptr;
  if (in == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open input file \n");
    return;
  }
  // When the first pass wrote nothing (spool file B could not be written),
  // the job still prints from spool file A, unchanged.
  fseeko(in, 0, SEEK_END);
  if (ftello(in) == 0 && cpSpoolFileAwithPID != nullptr) {
    if (FILE *a = OpenSpoolStream(cpSpoolFileAwithPID, false)) {
      CopyWhole(a, stdout);
      fclose(a);
      fflush(stdout);
      fclose(in);
      return;
    }
  }
  rewind(in);
  vUseLayoutOutputBuffer(stdout);
  {
    PageSourceBinding binding(in);
    PageInfo *cells = pstCreateCellList(2);
    if (cells == nullptr) {
      CopyWhole(in, stdout);
    } else {
      vRearrange2upWithBooklet(cells, in, stdout, numOptions, options);
      vFreePageInfoList(cells);
    }
  }
  fflush(stdout);
  fclose(in);
}
