#include "booklet.h"

#include "filter_state.h"
#include "insert_media.h"
#include "layout.h"
#include "nup.h"
#include "options.h"
#include "sheet_side.h"
#include "spool.h"

namespace {

bool Forward(int binding) { return binding == kBookletL || binding == kBookletD; }

// One booklet; ordinal counts the "%%Page:" comments across the sets.
void vRearrange2upWithBookletEveryCirculation(const LayoutJob &job, int binding, int slotTotal,
                                              PageInfo *cells, const PageIndex &index, FILE *in,
                                              FILE *out, int *ordinal) {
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
      WriteMediaForRole(out, job.numOptions, job.options, coverRole);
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
      lines.turnY = h - 24;
      lines.turnAngle = -90;
      lines.x = place.x;
      lines.y = place.y;
      lines.sx = lines.sy = place.scale;
      lines.clipW = landscape ? h : w;
      lines.clipH = landscape ? w : h;
      WriteCellPlacement(out, &placements, q % 2, lines);
      if (q < index.pageCount) {
        // Empty; only the first byte needs clearing (the buffer comes for every page).
        char pageLabel[kPageLabelSize];
        pageLabel[0] = 0;
        vSeekPage(q, in, index, pageLabel);  // the page's own "%%Page:" line is not repeated
        WritePageTurnBack(out, job);
        vWritePageBody(q, index, in, out);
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
      WriteMediaForRole(out, job.numOptions, job.options, kMediaRoleBody);
    }
  }
}

}  // namespace

int BookletSheetPosition(int k, int total) {
  return (k % 4 == 0 || k % 4 == 3) ? total - 1 - k / 2 : k / 2;
}

void vConvertBookletFirstPass(FILE *in, FILE *out, int numOptions, cups_option_t *options) {
  const LayoutJob job = ReadLayoutJob(numOptions, options);
  const int binding = iGetBooklet(numOptions, options);
  PageIndex index{};
  if (!vSearchPositions(in, &index, job.declaredPages) || index.pageCount == 0) {
    // Without pages there is nothing to lay out: the document prints as it is.
    vFreePageIndex(&index);
    CopyWhole(in, out);
    return;
  }
  const int c = index.pageCount;
  const int total = BookletPositions(job.frontKind, job.backKind, c);
  JudgementFunction judge = JudgementFor(job.frontKind, job.backKind);
  vWriteHeader(total, in, out, index);
  vWriteProlog(in, out, index);
  vWriteSetup(in, out, index);
  int ordinal = 0;
  for (int step = 0; step < total; ++step) {
    const int k = Forward(binding) ? step : total - 1 - step;
    int position = BookletSheetPosition(k, total);
    if (judge != nullptr && judge(&position, total, c)) {
      vWritePage(position, in, out, index, &ordinal);
    } else {
      vWriteEmptyPageBooklet(out, &ordinal);
    }
  }
  vWriteTrailer(in, out, index);
  vFreePageIndex(&index);
}

void vRearrange2upWithBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                              cups_option_t *options) {
  LayoutJob job = ReadLayoutJob(numOptions, options);
  const int binding = iGetBooklet(numOptions, options);
  PageIndex index{};
  if (!vSearchPositions(in, &index, job.declaredPages) || index.pageCount == 0) {
    // Without pages there is nothing to lay out: the document prints as it is.
    vFreePageIndex(&index);
    CopyWhole(in, out);
    return;
  }
  TakePageTurn(&job, index);
  const int slotTotal = (index.pageCount + 1) / 2 * 2;
  vWriteHeader((index.pageCount + 1) / 2 * job.sets, in, out, index);
  if (job.filterType == kFilterTypeCgpdftops) {
    vPutText(out, "userdict/ESPshowpage/showpage load put\n");
    vPutText(out, "userdict/showpage{}put\n");
  }
  WriteLayoutDefinitions(out, job.filterType, 2, job.borderType);
  vWriteProlog(in, out, index);
  if (job.filterType == kFilterTypePictwpstops) {
    for (const char *line : USER_DICT_ESPs) vPutText(out, line);
  }
  vWriteSetup(in, out, index);
  WriteLayoutSetupEnd(out, job);
  // Collated copies are whole booklets, each with its covers.
  int ordinal = 0;
  for (int set = 0; set < job.sets; ++set) {
    vRearrange2upWithBookletEveryCirculation(job, binding, slotTotal, cells, index, in, out,
                                             &ordinal);
  }
  vPutText(out, "userdict/showpage/ESPshowpage load put\n");
  vWriteTrailer(in, out, index);
  vFreePageIndex(&index);
}

void vConvertBooklet1stPhase(int numOptions, cups_option_t *options) {
  FILE *in = cpSpoolFileAwithPID != nullptr ? OpenSpoolStream(cpSpoolFileAwithPID, false) : nullptr;
  if (in == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open input file \n");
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
