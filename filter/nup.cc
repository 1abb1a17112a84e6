/*
 * Lays the spooled pages out again as an N-up document with covers, interleave sheets and borders,
 * by writing PostScript around page bodies copied from the spool. vConvertInsertPage2ndPhase opens
 * the spool and hands it to vRearrangeNupWithoutBooklet, which indexes the pages and runs
 * WriteNupSet once for each set. A set is written side by side, and vPrintLogicalPage places,
 * copies and frames one page at a time. The counters in NupCounters decide where a side and the
 * body end; they start afresh for each set, except the page ordinal, which runs on through the
 * document.
 */
#include "nup.h"

#include "filter_state.h"
#include "insert_media.h"
#include "layout.h"
#include "options.h"
#include "spool.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// Offsets and line widths in the page's own units, before the cell's scale shrinks them. The line
// widths therefore grow with n: the hairline is 0.24 for one page and 1.0 for sixteen, which a
// quarter scale brings down to 0.25. inner is larger than outer in each row, so the second
// rectangle lies inside the first.
struct BorderSizes {
  float outer, inner, hairline, thin;
};

// A count without a row of its own, 1 included, gets the sizes of the default row.
BorderSizes BorderFor(int n) {
  switch (n) {
    case 2: return {3.3f, 6.3f, 0.354f, 0.737f};
    case 4: return {4.7f, 8.9f, 0.5f, 1.042f};
    case 6: return {6.6f, 12.5f, 0.708f, 1.475f};
    case 9: return {7.0f, 13.3f, 0.751f, 1.565f};
    case 16: return {9.6f, 17.7f, 1.0f, 2.084f};
    default: return {14.2f, 16.2f, 0.24f, 0.5f};
  }
}

bool Landscape(const LayoutJob &job) { return job.nup.orientation != kOrientPortrait; }

struct NupCounters {
  int bodies;   // page bodies written, covers included
  int ordinal;  // of the "%%Page:" comments
  // The page position of the last cell visited, whether or not such a page is stored.
  int lastPosition;
};

struct NupRun {
  // Both are references, so the index may be freed only after the last page has been written.
  const LayoutJob &job;
  const PageIndex &index;
  FILE *in;
  FILE *out;
  // The limit for NupCounters::bodies, which counts front cover pages too. Ten declared pages with
  // one page on each cover give 9: pages 0 to 8 are front cover and body, page 9 is left for the
  // back cover.
  int bodyEnd;
  int frontPages;
  PlacementCache placements;
};

// i is the page's place in the body, not in the side. The cache slot is i % nLocal, so the same
// cell of successive sides meets the same slot: with 4 pages a side, i = 5 and i = 9 both use slot
// 1.
void WriteReducedCell(NupRun &run, int nLocal, int i, float w, float h, bool landscape) {
  NupRequest request = run.job.nup;
  request.n = nLocal;
  const CellPlacement place = PlaceNupCell(run.job.sheet, request, i);
  CellPlacementLines lines;
  lines.turned = NupSheetTurned(nLocal, run.job.nup.orientation, false);
  lines.turnX = 0.0f;
  // The turn comes after the translation by the inset, so the inset is taken off at both ends:
  // with h 842 and an inset of 12 the origin moves up by 818, and the turn by -90 then keeps the
  // cell inside the sheet.
  lines.turnY = h - 2 * kSheetInset;
  lines.turnAngle = -90;
  lines.x = place.x;
  lines.y = place.y;
  lines.sx = lines.sy = place.scale;
  // The clip is given in the page's own coordinates, where a landscape page is h wide and w high.
  lines.clipW = landscape ? h : w;
  lines.clipH = landscape ? w : h;
  WriteCellPlacement(run.out, &run.placements, i % nLocal, lines);
}

// One logical page into its cell; nLocal is 1 for the pages of a cover.
void vPrintLogicalPage(NupRun &run, const PageInfo *cell, int base, int nLocal, int cellNumber,
                       NupCounters *counters) {
  const LayoutJob &job = run.job;
  const float w = static_cast<float>(job.sheet.w), h = static_cast<float>(job.sheet.h);
  const int p = base + cell->offset;
  counters->lastPosition = p;
  // A position outside the index still gets its save, frame and side end, only no body. Unfilled
  // cells and blank cover sides come about this way.
  const bool stored = p >= 0 && p < run.index.pageCount;
  // Empty; only the first byte needs clearing (the buffer comes for every page).
  char label[kPageLabelSize];
  label[0] = 0;
  // A page that cannot be sought keeps an empty label; its body is still copied.
  if (stored) vSeekPage(p, run.in, run.index, label);
  // One "%%Page:" comment a sheet side, labelled with its first page.
  if (cellNumber == 1) vWritePageHeader(label, &counters->ordinal, run.out);
  // The placement, the page and its frame are all written between this save and the restore below,
  // so no scale or clip reaches the next cell or the lines that end the side.
  vPutText(run.out, "userdict/ESPsave save put\n");
  const bool landscape = Landscape(job);
  if ((cell->flags & kPageInfoReduced) != 0 && nLocal != 1) {
    // The front cover's pages fill no cell, so the body counts from 0 after them: with one cover
    // page, page 5 has i = 4 and opens the second side of a 4-up job.
    int i = p - run.frontPages;
    if (i < 0) i = 0;
    WriteReducedCell(run, nLocal, i, w, h, landscape);
  } else if (landscape && nLocal == 1) {
    // A landscape page on the whole sheet.
    vPutFormat(run.out, "%.1f %.1f translate %d rotate\n", 0.0, h, -90);
  }
  if (stored) {
    WritePageTurnBack(run.out, job);
    vWritePageBody(p, run.index, run.in, run.out);
    ++counters->bodies;
  }
  if (job.borderType != 0) vWriteFrame(run.out, job.borderType, job.nup.orientation, w, h, nLocal);
  vPutText(run.out, "userdict /ESPsave get restore\n");
  // The last side may hold fewer pages than cells; it ends with the last body, or the sheet would
  // never be shown.
  bool sideEnds = cellNumber == nLocal || counters->bodies == run.bodyEnd;
  if (job.filterType != kFilterTypePictwpstops && nLocal == 1 && job.borderType == 0) {
    sideEnds = true;
  }
  if (sideEnds) {
    // Two and six pages a side turn the sheet against the page's orientation, so portrait 2-up and
    // landscape 4-up both end with the turn by -90, portrait 4-up and landscape 2-up with the one
    // by 180. Each translation goes to the corner that keeps the turned sheet at positive
    // coordinates.
    const bool twoOrSix = nLocal == 2 || nLocal == 6;
    if (twoOrSix != landscape) {
      WriteSideEnd(run.out, 0.0f, h, -90, false);
    } else {
      WriteSideEnd(run.out, w, h, 180, false);
    }
  }
}

// A duplex body of an odd number of sides leaves the back of its last sheet
// empty.
bool BodyEndsOnFrontSide(const LayoutJob &job, int bodyPages) {
  // Rounded up to whole sides: 9 pages at 4 a side take 3 sides, so the third is a front; 8 pages
  // take 2 and end on a back.
  const int n = job.nup.n;
  return job.duplex != kDuplexOneSided && bodyPages >= 1 && ((bodyPages + n - 1) / n) % 2 == 1;
}

void WriteBlankSides(FILE *out, int count, int *ordinal) {
  for (int i = 0; i < count; ++i) vAddEmptySide(out, ordinal);
}

// Each cover page is a side of its own, with its own "%%Page:" comment. The list's first cell
// serves for each of them, and its offset is added to first + j.
void WriteCoverPages(NupRun &run, PageInfo *cells, int first, int count, NupCounters *counters) {
  for (int j = 0; j < count; ++j) {
    vPrintLogicalPage(run, cells, first + j, 1, 1, counters);
  }
}

// The cells of one side, from base, while the body lasts.
void WriteSideCells(NupRun &run, PageInfo *cells, int base, NupCounters *counters) {
  // Numbers the cells visited, not the pages stored: cell 1 writes the side's "%%Page:" comment
  // even when its page does not exist.
  int cellNumber = 0;
  counters->lastPosition = 0;
  for (const PageInfo *cell = cells; cell != nullptr && counters->bodies < run.bodyEnd;
       cell = cell->next) {
    ++cellNumber;
    vPrintLogicalPage(run, cell, base, run.job.nup.n, cellNumber, counters);
  }
}

// One complete set: covers, body and interleave sheets. counters start with
// no body written.
void WriteNupSet(NupRun &run, PageInfo *cells, int sideTotal, NupCounters &counters) {
  const LayoutJob &job = run.job;
  FILE *out = run.out;
  const int n = job.nup.n;
  const bool duplex = job.duplex != kDuplexOneSided;
  const int declared = EffectivePageCount(job, run.index.pageCount);

  // A blank cover takes no document page, so the body still starts at page 0. In duplex it needs
  // two empty sides, or the body would begin on the cover's back.
  if (job.frontKind == kCoverBlank) {
    WriteJobMedia(out, job, kMediaRoleFrontCover);
    WriteBlankSides(out, duplex ? 2 : 1, &counters.ordinal);
    WriteJobMedia(out, job, kMediaRoleBody);
  }
  for (int b = 0; b < sideTotal; b += n) {
    // Runs before the first body only. Moving b past the cover shifts the sides that follow: with
    // one cover page at 4 a side they start at pages 1, 5 and 9.
    if ((job.frontKind == kCoverPrintedSingle || job.frontKind == kCoverPrintedDouble) &&
        counters.bodies == 0) {
      WriteJobMedia(out, job, kMediaRoleFrontCover);
      WritePS_ModifyToCoverPageDuplex_BottomHalf(out, job.numOptions, job.options, job.frontKind);
      WriteCoverPages(run, cells, b, run.frontPages, &counters);
      b += run.frontPages;
      WriteJobMedia(out, job, kMediaRoleBody);
      WriteJobDuplexRestore(out, job);
    }
    // Taken before the side is written, so that a printed interleave can repeat it with the same
    // body count and thus stop at the same cell. Only the ordinal carries over from the repeat,
    // since its "%%Page:" comment is a new one.
    NupCounters remembered = counters;
    WriteSideCells(run, cells, b, &counters);
    if (counters.lastPosition < run.index.pageCount && job.interleaveKind != kInterleaveNone) {
      WriteJobMedia(out, job, kMediaRoleInterleave);
      if (job.interleaveKind == kInterleaveBlank) {
        vAddEmptySide(out, &counters.ordinal);
      } else {
        NupCounters again = remembered;  // the same cells again; the main counters stay
        again.ordinal = counters.ordinal;
        WriteSideCells(run, cells, b, &again);
        counters.ordinal = again.ordinal;
      }
      WriteJobMedia(out, job, kMediaRoleBody);
    }
  }
  // Without a back cover an odd last side is left as it is here; the caller fills it only when
  // another set follows.
  if (job.backKind == kCoverNone) return;
  const int backPages = CoverPagesTaken(job.backKind);
  // The back cover must start on a fresh sheet, so the body's last sheet gets its empty back
  // first.
  if (BodyEndsOnFrontSide(job, declared - run.frontPages - backPages)) {
    vAddEmptySide(out, &counters.ordinal);
  }
  WriteJobMedia(out, job, kMediaRoleBackCover);
  if (job.backKind == kCoverBlank) {
    WriteBlankSides(out, duplex ? 2 : 1, &counters.ordinal);
  } else {
    WritePS_ModifyToCoverPageDuplex_BottomHalf(out, job.numOptions, job.options, job.backKind);
    // With fewer pages than the covers take, a page the front cover printed
    // is not printed again: that side stays blank.
    for (int j = 0; j < backPages; ++j) {
      int q = declared - backPages + j;
      vPrintLogicalPage(run, cells, q < run.frontPages ? -1 : q, 1, 1, &counters);
    }
  }
  WriteJobMedia(out, job, kMediaRoleBody);
  if (job.backKind != kCoverBlank) {
    WriteJobDuplexRestore(out, job);
  }
}

}  // namespace

namespace {

// Compares bits, not values: 0.0 and -0.0 are equal as numbers but print differently, and cached
// text must match exactly what formatting would give.
bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// Goes field by field because the struct may hold padding bytes with no defined value.
bool SameLines(const CellPlacementLines &a, const CellPlacementLines &b) {
  return a.turned == b.turned && a.turnAngle == b.turnAngle && SameBits(a.turnX, b.turnX) &&
         SameBits(a.turnY, b.turnY) && SameBits(a.x, b.x) && SameBits(a.y, b.y) &&
         SameBits(a.sx, b.sx) && SameBits(a.sy, b.sy) && SameBits(a.clipW, b.clipW) &&
         SameBits(a.clipH, b.clipH);
}

void FormatCellPlacement(FILE *out, const CellPlacementLines &lines) {
  vPutFormat(out, "%.1f %.1f translate\n", static_cast<double>(kSheetInset),
             static_cast<double>(kSheetInset));
  if (lines.turned) {
    vPutFormat(out, "%.1f %.1f translate %d rotate\n", lines.turnX, lines.turnY, lines.turnAngle);
  }
  vPutFormat(out, "%.1f %.1f translate %.03f %.03f scale\n", lines.x, lines.y, lines.sx, lines.sy);
  vPutFormat(out, "0 0 %.1f %.1f ESPrc\n", lines.clipW, lines.clipH);
}

}  // namespace

void WriteCellPlacement(FILE *out, PlacementCache *cache, int slotNumber,
                        const CellPlacementLines &lines) {
  PlacementCache::Slot &slot =
      cache->slots[static_cast<unsigned>(slotNumber) % PlacementCache::kSlots];
  // Two cells sharing a slot only cost a new formatting; the stored numbers, not the slot number,
  // decide whether the text fits.
  if (slot.valid && SameLines(slot.lines, lines)) {
    fwrite(slot.text.data(), 1, slot.text.size(), out);
    return;
  }
  char *bytes = nullptr;
  size_t size = 0;
  FILE *text = open_memstream(&bytes, &size);
  // Without a memory stream the lines go straight to out, and the slot is marked invalid so that
  // no old text is taken for them.
  if (text == nullptr) {
    slot.valid = false;
    FormatCellPlacement(out, lines);
    return;
  }
  FormatCellPlacement(text, lines);
  // The stream's buffer and size are settled only once it is flushed or closed, so this must come
  // before they are read. The buffer is then ours to free.
  fclose(text);
  slot.text.assign(bytes, size);
  free(bytes);
  slot.lines = lines;
  slot.valid = true;
  fwrite(slot.text.data(), 1, slot.text.size(), out);
}

// withFrame leaves out ESPshowpage, so the sheet is not yet shown when this returns.
void WriteSideEnd(FILE *out, float tx, float ty, int angle, bool withFrame) {
  vPutFormat(out, "gsave\n%.1f %.1f translate %d rotate\nESPwl\ngrestore\n", tx, ty, angle);
  if (!withFrame) vPutText(out, "ESPshowpage\n");
}

void vWriteFrame(FILE *out, int borderType, int orientation, float w, float h, int n) {
  // Types 1 and 2 use the hairline, 3 and 4 the thicker line; 1 and 3 draw one rectangle, 2 and 4
  // two. Other types draw nothing.
  if (borderType < 1 || borderType > 4) return;
  const BorderSizes sizes = BorderFor(n);
  const bool landscape = orientation != kOrientPortrait;
  const float width = (borderType == 1 || borderType == 2) ? sizes.hairline : sizes.thin;
  // Leaves the offset free on both sides: a portrait page of 595 by 842 with offset 4.7 gets a
  // rectangle of 585.6 by 832.6.
  auto rect = [&](float offset, float *rw, float *rh) {
    *rw = (landscape ? h : w) - 2 * offset;
    *rh = (landscape ? w : h) - 2 * offset;
  };
  float ow, oh;
  rect(sizes.outer, &ow, &oh);
  if (borderType == 1 || borderType == 3) {
    vPutFormat(out, "gsave\n%.2f setlinewidth 0 setgray newpath\n%.2f %.2f %.2f %.2f ESPrs\ngrestore\n",
               width, sizes.outer, sizes.outer, ow, oh);
    return;
  }
  float iw, ih;
  rect(sizes.inner, &iw, &ih);
  vPutFormat(out,
             "gsave\n%.2f setlinewidth 0 setgray newpath\n%.2f %.2f %.2f %.2f ESPrs\n"
             "%.03f setlinewidth 0 setgray newpath\n%.2f %.2f %.2f %.2f ESPrs\ngrestore\n",
             width, sizes.inner, sizes.inner, iw, ih, width, sizes.outer, sizes.outer, ow, oh);
}

void vRearrangeNupWithoutBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                                 cups_option_t *options) {
  LayoutJob job = ReadLayoutJob(numOptions, options);
  PageIndex index{};
  if (!ScanForLayout(in, out, &job, &index)) return;
  const int n = job.nup.n;
  const int pageCount = index.pageCount;
  // Rounded up to whole sides: 10 pages at 4 a side give 12, so the loop starts sides at 0, 4 and
  // 8.
  const int sideTotal = (pageCount + n - 1) / n * n;
  NupRun run{job, index, in, out,
             EffectivePageCount(job, pageCount) - CoverPagesTaken(job.backKind),
             CoverPagesTaken(job.frontKind), {}};
  // The sides are counted as they are written.
  WriteLayoutDocument(in, out, index, job, {n, kPagesAtEnd, false}, [&] {
    int ordinal = 0;  // the "%%Page:" comments count on across the sets
    for (int set = 0; set < job.sets; ++set) {
      // Every set begins on a sheet of its own; a back cover already ends one.
      if (set > 0 && job.backKind == kCoverNone &&
          BodyEndsOnFrontSide(job, run.bodyEnd - run.frontPages)) {
        vAddEmptySide(out, &ordinal);
      }
      // The body count starts at 0 again, which makes each set print its front cover and read the
      // pages from the beginning.
      NupCounters counters{0, ordinal, 0};
      WriteNupSet(run, cells, sideTotal, counters);
      ordinal = counters.ordinal;
    }
    return ordinal;
  });
  vFreePageIndex(&index);
}

void vConvertInsertPage2ndPhase(int numOptions, cups_option_t *options) {
  FILE *in = cpSpoolFileAwithPID != nullptr ? OpenSpoolStream(cpSpoolFileAwithPID, false) : nullptr;
  if (in == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open input file \n");
    return;
  }
  CheckSheet(GetSheetGeometry(numOptions, options));
  LayoutJob job = ReadLayoutJob(numOptions, options);
  vUseLayoutOutputBuffer(stdout);
  {
    // The inner block makes the binding end before the stream it was given is closed.
    PageSourceBinding binding(in);
    PageInfo *cells = pstCreateCellList(job.nup.n);
    if (cells == nullptr) {
      // Without a cell list there is no layout to follow, and the document goes out as it was
      // spooled.
      CopyWhole(in, stdout);
    } else {
      vRearrangeNupWithoutBooklet(cells, in, stdout, numOptions, options);
      vFreePageInfoList(cells);
    }
  }
  fflush(stdout);
  fclose(in);
}
