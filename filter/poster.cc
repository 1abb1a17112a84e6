/*
 * Prints each document page spread over several sheet sides, one tile to a side, with optional
 * covers and interleaved sides. vConvertPoster opens the spooled file and binds the block reader,
 * and vConvertPosterDocument scans it into a page index and produces the sets inside
 * WriteLayoutDocument. Each set runs front cover, body tiles, back cover. The PosterRun passed
 * along carries the streams, the index and the side counter, which runs on through all sets and is
 * handed back as the final page count.
 */
#include "poster.h"

#include "filter_state.h"
#include "geometry.h"
#include "insert_media.h"
#include "layout.h"
#include "nup.h"
#include "options.h"
#include "page_store.h"
#include "spool.h"

namespace {

// State shared by all sides of one document. The job and the index are held by reference, so they
// must outlive the run.
struct PosterRun {
  const LayoutJob &job;
  PosterRequest request;
  const PageIndex &index;
  FILE *in;
  FILE *out;
  bool frame;
  int ordinal;
  PlacementCache placements;
};

bool Landscape(const LayoutJob &job) { return job.nup.orientation != kOrientPortrait; }

// A page number outside the index still gets a side, with an empty label and no body.
bool Stored(const PosterRun &run, int q) { return q >= 0 && q < run.index.pageCount; }

// The body is copied from the input's current position, so vSeekPage must have been called for the
// same page, with no other read in between.
void WriteLabelAndBody(PosterRun &run, int q, bool body) {
  if (body && Stored(run, q)) {
    WritePageTurnBack(run.out, run.job);
    vWritePageBody(q, run.index, run.in, run.out);
  }
}

// One tile of page q; ordinal is the "%%Page:" counter to use.
void vPrintPosterPage(PosterRun &run, int q, int tile, int *ordinal) {
  const LayoutJob &job = run.job;
  const float w = static_cast<float>(job.sheet.w), h = static_cast<float>(job.sheet.h);
  const bool landscape = Landscape(job);
  // Empty; only the first byte needs clearing (the buffer comes for every page).
  char label[kPageLabelSize];
  label[0] = 0;
  // Comes before the header line because it supplies the label, and it also places the input at
  // the body for the copy further down.
  if (Stored(run, q)) vSeekPage(q, run.in, run.index, label);
  vWritePageHeader(label, ordinal, run.out);
  vPutText(run.out, "userdict/ESPsave save put\n");
  const int poster = run.request.poster;
  const TilePlacement place = PlacePosterTile(job.sheet, run.request, tile);
  CellPlacementLines lines;
  // Turned when exactly one of the two holds, landscape or 1x2: a portrait 1x2 poster is turned, a
  // landscape 1x2 poster is not.
  lines.turned = (!landscape && poster == kPoster1x2) || (landscape && poster != kPoster1x2);
  lines.turnX = 0.0f;
  lines.turnY = 0.0f;
  lines.turnAngle = 90;
  lines.x = place.x;
  lines.y = place.y;
  lines.sx = place.sx;
  lines.sy = place.sy;
  // The clip box follows the page, not the sheet: a landscape page on a 595 by 842 sheet is
  // clipped to 842 by 595.
  lines.clipW = landscape ? h : w;
  lines.clipH = landscape ? w : h;
  WriteCellPlacement(run.out, &run.placements, tile, lines);
  WriteLabelAndBody(run, q, true);
  // Undoes the tile's placement and clip and whatever the page's own code changed, so the side end
  // and the frame start from the state saved above.
  vPutText(run.out, "userdict /ESPsave get restore\n");
  if (landscape) {
    WriteSideEnd(run.out, 0.0f, -h, 90, run.frame);
  } else {
    WriteSideEnd(run.out, w, h, 180, run.frame);
  }
  // The frame has to be drawn before the side is shown, so the showpage follows it here.
  if (run.frame) {
    vWriteFramePoster(run.out, 5, w, h, static_cast<float>(job.sheet.mx),
                      static_cast<float>(job.sheet.my));
    vPutText(run.out, "ESPshowpage\n");
  }
}

// A cover page of the document at its own size on one side.
void WriteFullPage(PosterRun &run, int q) {
  const LayoutJob &job = run.job;
  const float w = static_cast<float>(job.sheet.w), h = static_cast<float>(job.sheet.h);
  // Empty; only the first byte needs clearing (the buffer comes for every page).
  char label[kPageLabelSize];
  label[0] = 0;
  if (Stored(run, q)) vSeekPage(q, run.in, run.index, label);
  vWritePageHeader(label, &run.ordinal, run.out);
  vPutText(run.out, "userdict/ESPsave save put\n");
  // Stands after the save, so the restore also removes this turn. For a sheet 842 high it writes
  // "0.0 842.0 translate -90 rotate".
  if (Landscape(job)) vPutFormat(run.out, "%.1f %.1f translate %d rotate\n", 0.0, h, -90);
  WriteLabelAndBody(run, q, true);
  vPutText(run.out, "userdict /ESPsave get restore\n");
  if (Landscape(job)) {
    WriteSideEnd(run.out, 0.0f, h, -90, false);
  } else {
    WriteSideEnd(run.out, w, h, 180, false);
  }
}

void WriteBlankSides(FILE *out, int count, int *ordinal) {
  for (int i = 0; i < count; ++i) vAddEmptySide(out, ordinal);
}

// One complete set. True when it ends on the front of a duplex sheet.
bool vConvertPosterEveryCirculation(PosterRun &run, int pages) {
  const LayoutJob &job = run.job;
  FILE *out = run.out;
  const int tiles = PosterTiles(run.request.poster);
  const bool duplex = job.duplex != kDuplexOneSided;
  const int frontPages = CoverPagesTaken(job.frontKind);
  const int backPages = CoverPagesTaken(job.backKind);
  // Printed covers take the first and last pages of the document at their
  // own size; the pages between them are tiled.
  if (job.frontKind == kCoverBlank) {
    WriteJobMedia(out, job, kMediaRoleFrontCover);
    // In duplex the blank cover takes both sides of its sheet, so the body starts on a new one.
    WriteBlankSides(out, duplex ? 2 : 1, &run.ordinal);
    WriteJobMedia(out, job, kMediaRoleBody);
  } else if (frontPages > 0) {
    WriteJobMedia(out, job, kMediaRoleFrontCover);
    WritePS_ModifyToCoverPageDuplex_BottomHalf(out, job.numOptions, job.options, job.frontKind);
    for (int j = 0; j < frontPages; ++j) WriteFullPage(run, j);
    WriteJobMedia(out, job, kMediaRoleBody);
    WriteJobDuplexRestore(out, job);
  }
  // Body pages run from frontPages up to but not including bodyEnd. With 10 pages, 2 in front and
  // 1 at the back, pages 2 to 8 are tiled, and 4 tiles each give 28 sides.
  const int bodyEnd = pages - backPages;
  int bodySides = 0;
  for (int q = frontPages; q < bodyEnd; ++q) {
    for (int t = 0; t < tiles; ++t) {
      vPrintPosterPage(run, q, t, &run.ordinal);
      ++bodySides;
      if (job.interleaveKind == kInterleaveNone) continue;
      WriteJobMedia(out, job, kMediaRoleInterleave);
      if (job.interleaveKind == kInterleaveBlank) {
        vAddEmptySide(out, &run.ordinal);
      } else {
        vPrintPosterPage(run, q, t, &run.ordinal);  // the same part once more
      }
      WriteJobMedia(out, job, kMediaRoleBody);
    }
  }
  if (job.backKind == kCoverNone) return duplex && bodySides % 2 == 1;
  // Fills the open back of the last body sheet, so the back cover begins on a sheet of its own.
  if (duplex && bodySides % 2 == 1) vAddEmptySide(out, &run.ordinal);
  WriteJobMedia(out, job, kMediaRoleBackCover);
  if (job.backKind == kCoverBlank) {
    WriteBlankSides(out, duplex ? 2 : 1, &run.ordinal);
  } else {
    WritePS_ModifyToCoverPageDuplex_BottomHalf(out, job.numOptions, job.options, job.backKind);
    for (int j = 0; j < backPages; ++j) {
      int q = pages - backPages + j;
      // With one page and one cover page at each end, q is 0 and frontPages is 1, so the page is
      // printed only as the front cover.
      if (q >= frontPages) WriteFullPage(run, q);  // a page is never both covers
    }
  }
  WriteJobMedia(out, job, kMediaRoleBody);
  // Only a printed back cover changed the duplex setting, so only then is it put back.
  if (job.backKind != kCoverBlank) {
    WriteJobDuplexRestore(out, job);
  }
  return false;
}

}  // namespace

// Draws a dashed rectangle 0.24 inside the margins; the unnamed number is not used. With w 595 and
// mx 12 it starts at 12.24 and is 570.52 wide.
void vWriteFramePoster(FILE *out, int, float w, float h, float mx, float my) {
  vPutFormat(out,
             "gsave\n[2.5 2.5] 0 setdash\n%.2f setlinewidth 0 setgray newpath\n"
             "%.2f %.2f %.2f %.2f ESPrs\ngrestore\n",
             0.12, mx + 0.24, my + 0.24, w - 2 * (mx + 0.24f), h - 2 * (my + 0.24f));
}

void vConvertPosterDocument(FILE *in, FILE *out, int numOptions, cups_option_t *options) {
  LayoutJob job = ReadLayoutJob(numOptions, options);
  PageIndex index{};
  if (!ScanForLayout(in, out, &job, &index)) return;
  PosterRun run{job, GetPosterRequest(numOptions, options), index, in, out,
                bGetBorderLine(numOptions, options), 0, {}};
  // The sides are counted as they are written.
  WriteLayoutDocument(in, out, index, job, {job.nup.n, kPagesAtEnd, false}, [&] {
    for (int set = 0; set < job.sets; ++set) {
      // Every set begins on a sheet of its own.
      if (vConvertPosterEveryCirculation(run, EffectivePageCount(job, index.pageCount)) &&
          set + 1 < job.sets) {
        // Added only between sets. After the last one nothing follows that would need a new sheet.
        vAddEmptySide(out, &run.ordinal);
      }
    }
    return run.ordinal;
  });
  // Must wait until the layout is finished, since the run reads the index through its reference.
  vFreePageIndex(&index);
}

void vConvertPoster(int numOptions, cups_option_t *options) {
  FILE *in = cpSpoolFileAwithPID != nullptr ? OpenSpoolStream(cpSpoolFileAwithPID, false) : nullptr;
  if (in == nullptr) {
    vDebugMessage("[Filter] - <FATAL> can't open input file \n");
    return;
  }
  CheckSheet(GetSheetGeometry(numOptions, options));
  vUseLayoutOutputBuffer(stdout);
  {
    // The inner block ends the binding before the stream is closed below.
    PageSourceBinding binding(in);
    vConvertPosterDocument(in, stdout, numOptions, options);
  }
  fflush(stdout);
  fclose(in);
}
