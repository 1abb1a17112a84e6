/*
 * Works out where pages land when several share a sheet or one spreads over several. Options and
 * the marked paper size are turned into a sheet record and a request record, from which the
 * placements are computed. PlaceNupCell uses the table position if the whole side passes
 * TableSideIsSound, and otherwise centres the page in an even grid; PlacePosterTile scales and
 * shifts one poster tile. A poster request copies gFilterType, so the generator has to be known by
 * then.
 */
#include "geometry.h"

#include "filter_state.h"
#include "options.h"

#include <math.h>

namespace {

bool IsLandscape(int orientation) { return orientation != kOrientPortrait; }

// Fixed scale for each supported page count. TableNupCell may replace it with a computed one;
// PlaceNupCell's even grid treats it as an upper limit.
float BaseScale(int n) {
  switch (n) {
    case 2: return 0.678f;
    case 4: return 0.48f;
    case 6: return 0.339f;
    case 9: return 0.32f;
    case 16: return 0.24f;
    default: return 1.0f;
  }
}

// Columns and rows of the cell tables (portrait grids; six cells in
// landscape have their own 2 x 3 tables).
bool TableGrid(int n, bool landscape, int *c, int *r) {
  switch (n) {
    case 2: *c = 2; *r = 1; return true;
    case 4: *c = 2; *r = 2; return true;
    case 6:
      if (landscape) { *c = 2; *r = 3; } else { *c = 3; *r = 2; }
      return true;
    case 9: *c = 3; *r = 3; return true;
    case 16: *c = 4; *r = 4; return true;
    // The outputs are untouched here, so callers may use them only after a true result.
    default: return false;
  }
}

// Column X from the left and row Y from the bottom, both from 1.
void TableCell(int order, int c, int r, int i, int *x, int *y) {
  // With 3 columns, 2 rows and i = 4, row order gives x = 4 % 3 + 1 = 2 and y = 2 - 4 / 3 = 1, the
  // middle of the bottom row.
  switch (order) {
    case kNupOrderRowsReversed: *x = c - (i % c); *y = r - i / c; break;
    case kNupOrderColumns: *x = i / r + 1; *y = r - (i % r); break;
    case kNupOrderColumnsReversed: *x = c - i / r; *y = r - (i % r); break;
    default: *x = i % c + 1; *y = r - i / c; break;
  }
}

int NormalOrder(int order) {
  return (order == kNupOrderRowsReversed || order == kNupOrderColumns ||
          order == kNupOrderColumnsReversed)
             ? order
             : kNupOrderRows;
}

// Column and row counted from the top-left of the reading frame.
void ReadingCell(int order, int c, int r, int i, int *col, int *row) {
  // The same walk as TableCell, with col = x - 1 and row = r - y. Change both together, or
  // TableSideIsSound compares different orders.
  switch (order) {
    case kNupOrderRowsReversed: *col = c - 1 - i % c; *row = i / c; break;
    case kNupOrderColumns: *col = i / r; *row = i % r; break;
    case kNupOrderColumnsReversed: *col = c - 1 - i / r; *row = i % r; break;
    default: *col = i % c; *row = i / c; break;
  }
}

}  // namespace

// A custom size wins over the PPD's marked size. With neither, the outputs keep their values, so
// the caller must set them first.
void vGetPaperSize(int numOptions, cups_option_t *options, int *width, int *height) {
  if (bGetCustomPaperSize(numOptions, options)) {
    CustomPaperSize size = sGetCustomPaperSize(numOptions, options);
    *width = size.width;
    *height = size.height;
    return;
  }
  if (gPpdFileT == nullptr) return;
  for (int i = 0; i < gPpdFileT->num_sizes; ++i) {
    const ppd_size_t &size = gPpdFileT->sizes[i];
    if (size.marked) {
      *width = static_cast<int>(size.width);
      *height = static_cast<int>(size.length);
      return;
    }
  }
}

// Reads the left and bottom margins only; the layouts apply them to the opposite edges too. The
// 12-point defaults stay when the PPD supplies nothing.
void vGetPaperMargin(int numOptions, cups_option_t *options, int *mx, int *my) {
  *mx = 12;
  *my = 12;
  if (bGetCustomPaperSize(numOptions, options)) {
    if (gPpdFileT != nullptr) {
      *mx = static_cast<int>(gPpdFileT->custom_margins[0]);
      *my = static_cast<int>(gPpdFileT->custom_margins[1]);
    }
    return;
  }
  if (gPpdFileT == nullptr) return;
  for (int i = 0; i < gPpdFileT->num_sizes; ++i) {
    const ppd_size_t &size = gPpdFileT->sizes[i];
    if (size.marked) {
      *mx = static_cast<int>(size.left);
      *my = static_cast<int>(size.bottom);
      return;
    }
  }
}

SheetGeometry GetSheetGeometry(int numOptions, cups_option_t *options) {
  SheetGeometry sheet{0, 0, 12, 12};
  vGetPaperSize(numOptions, options, &sheet.w, &sheet.h);
  vGetPaperMargin(numOptions, options, &sheet.mx, &sheet.my);
  return sheet;
}

NupRequest GetNupRequest(int numOptions, cups_option_t *options) {
  NupRequest request;
  request.n = iGetNupFaces(numOptions, options);
  if (request.n < 1) request.n = 1;  // rows or columns of 0 count as one
  request.order = iGetNupOrder(numOptions, options);
  request.orientation = iGetOrient(numOptions, options);
  request.booklet = iGetBooklet(numOptions, options) != kBookletNone;
  request.rotate180 = bGetRotate180(numOptions, options);
  return request;
}

PosterRequest GetPosterRequest(int numOptions, cups_option_t *options) {
  PosterRequest request;
  request.poster = iGetPoster(numOptions, options);
  request.orientation = iGetOrient(numOptions, options);
  request.rotate180 = bGetRotate180(numOptions, options);
  request.filterType = gFilterType;
  return request;
}

// Mode 1 fits two pages on the sheet and mode 3 six, taking the tighter direction. Each writes one
// shift and other modes write nothing, so callers preset the outputs.
void vConvertNupScale(const SheetGeometry &sheet, float *sx, float *sy, float *shiftA,
                      float *shiftB, int mode) {
  const float w = static_cast<float>(sheet.w), h = static_cast<float>(sheet.h);
  const float mx = static_cast<float>(sheet.mx), my = static_cast<float>(sheet.my);
  const float pw = w - 2 * mx, ph = h - 2 * my;
  float s;
  if (mode == 1) {
    // For 595 x 842 with margins of 12, a = 571 / 818 = 0.698 and b = 397 / 571 = 0.695, so s =
    // 0.695 and shiftB is about 1.1.
    float a = (w - 2 * my) / ph, b = (h / 2 - 2 * mx) / pw;
    s = a > b ? b : a;
    *shiftB = (pw - ph * s) / 2;
  } else if (mode == 3) {
    // The same sheet gives a = 0.334 and b = 0.449, so s = 0.334 and shiftA = (842 - 596.8) / 2 -
    // 12, about 110.6.
    float a = (w / 2 - 2 * mx) / ph, b = (h / 3 - 2 * my) / pw;
    s = a > b ? b : a;
    *shiftA = (h - 3 * w * s) / 2 - my;
  } else {
    return;
  }
  *sx = s;
  *sy = s;
}

// True when the frame's width runs along the sheet's height. Two or six portrait pages turn it and
// four do not; landscape reverses both. A booklet follows the two-page rule.
bool NupSheetTurned(int n, int orientation, bool booklet) {
  if (booklet) return !IsLandscape(orientation);
  bool twoOrSix = n == 2 || n == 6;
  return twoOrSix != IsLandscape(orientation);
}

// Grid as seen in the frame, so two landscape pages are stacked, unlike in TableGrid. 0 x 0 means
// no grid, and GetFrame then fails.
void NupGrid(int n, int orientation, bool booklet, int *columns, int *rows) {
  bool landscape = IsLandscape(orientation);
  if (booklet) n = 2;
  switch (n) {
    case 2: *columns = landscape ? 1 : 2; *rows = landscape ? 2 : 1; return;
    case 6: *columns = landscape ? 2 : 3; *rows = landscape ? 3 : 2; return;
    case 4: *columns = *rows = 2; return;
    case 9: *columns = *rows = 3; return;
    case 16: *columns = *rows = 4; return;
    default: *columns = *rows = 0; return;
  }
}

// Keeps two scales: out.scale is the size a page is drawn at, s the spacing of the cells. They can
// differ, which is one reason PlaceNupCell checks the side.
CellPlacement TableNupCell(const SheetGeometry &sheet, const NupRequest &request, int i) {
  const bool landscape = IsLandscape(request.orientation);
  const bool r180 = request.rotate180;
  const float w = static_cast<float>(sheet.w), h = static_cast<float>(sheet.h);
  float shiftA = 0, shiftB = 0;
  float sx = 0, sy = 0;
  CellPlacement out{0, 0, 1.0f};
  int n = request.n, order = NormalOrder(request.order), cell;
  float s;  // scale used for positions
  if (i < 0) i = 0;
  if (request.booklet) {
    n = 2;
    order = kNupOrderColumns;
    cell = i % 2;
    out.scale = BaseScale(2);
    s = out.scale;
    vConvertNupScale(sheet, &sx, &sy, &shiftA, &shiftB, 1);
    s = sx;
    // With a half turn the page keeps the fixed 0.678 while positions still step by sx.
    if (!r180 && sx > 0) out.scale = sx;
  } else {
    int c, r;
    if (!TableGrid(n, landscape, &c, &r)) return out;  // 0, 0 at full size
    cell = i % n;
    // Landscape columns step upwards, so the swap puts the first page on top in row order: i = 0
    // gives cell 1, x = 2.
    if (n == 2 && landscape) cell = 1 - (i % 2);
    out.scale = BaseScale(n);
    s = out.scale;
    if (n == 6) {
      vConvertNupScale(sheet, &sx, &sy, &shiftA, &shiftB, 3);
      s = sx;
    } else if (n == 2 && !r180) {
      vConvertNupScale(sheet, &sx, &sy, &shiftA, &shiftB, 1);
      s = sx;
    }
  }
  int c = 1, r = 1, x, y;
  if (!TableGrid(n, landscape, &c, &r)) return out;
  TableCell(order, c, r, cell, &x, &y);
  if (r180) {
    // Mirrors the cell through the grid's centre: in a 2 x 2 grid, (1, 2) becomes (2, 1).
    x = c + 1 - x;
    y = r + 1 - y;
  }
  if (!landscape) {
    out.x = (x - 1) * (w * s) + shiftA;
    out.y = (y - 1) * (h * s) + shiftB;
  } else {
    // A landscape page is h wide and w high, so table rows step to the right and table columns
    // step up.
    out.x = (y - 1) * (h * s) + shiftB;
    out.y = (x - 1) * (w * s) + shiftA;
  }
  return out;
}

namespace {

struct Frame {
  int columns, rows;
  float fw, fh;  // the frame the writer sets up
  float pw, ph;  // the page as the document draws it
};

bool GetFrame(const SheetGeometry &sheet, const NupRequest &request, Frame *frame) {
  NupGrid(request.n, request.orientation, request.booklet, &frame->columns, &frame->rows);
  if (frame->columns == 0 || sheet.w < 1 || sheet.h < 1) return false;
  const bool landscape = IsLandscape(request.orientation);
  const bool turned = NupSheetTurned(request.n, request.orientation, request.booklet);
  // The inset comes off both edges, which can use up a tiny sheet; the final test catches that.
  const float inset = 2.0f * kSheetInset;
  frame->fw = turned ? sheet.h - inset : sheet.w - inset;
  frame->fh = turned ? sheet.w - inset : sheet.h - inset;
  frame->pw = static_cast<float>(landscape ? sheet.h : sheet.w);
  frame->ph = static_cast<float>(landscape ? sheet.w : sheet.h);
  return frame->fw > 0 && frame->fh > 0;
}

// Column and row (from the top) that cell i must take on the frame.
void ExpectedCell(const NupRequest &request, const Frame &frame, int i, int *col, int *row) {
  const int c = frame.columns, r = frame.rows;
  if (request.booklet) {
    // Sheet order: the first position left, or at the bottom of a landscape
    // sheet (the binding is given by the order of positions).
    const int k = i % 2;
    const bool landscape = IsLandscape(request.orientation);
    *col = landscape ? 0 : k;
    *row = landscape ? 1 - k : 0;
  } else {
    ReadingCell(NormalOrder(request.order), c, r, i % (c * r), col, row);
  }
  if (request.rotate180) {
    *col = c - 1 - *col;
    *row = r - 1 - *row;
  }
}

// The cell tables hold for a side when every cell lies on the frame, in its
// own grid cell in reading order, and no two cells overlap.
bool TableSideIsSound(const SheetGeometry &sheet, const NupRequest &request, const Frame &frame) {
  const float tol = 1.0f;
  const int cells = frame.columns * frame.rows;
  const float cw = frame.fw / frame.columns, ch = frame.fh / frame.rows;
  // NupGrid yields at most 4 x 4 cells; a larger grid would need a larger array and loop limit.
  float boxes[16][4];
  for (int i = 0; i < cells && i < 16; ++i) {
    CellPlacement p = TableNupCell(sheet, request, i);
    const float l = p.x, b = p.y, r = p.x + frame.pw * p.scale, t = p.y + frame.ph * p.scale;
    if (l < -tol || b < -tol || r > frame.fw + tol || t > frame.fh + tol) return false;
    int col, row;
    ExpectedCell(request, frame, i, &col, &row);
    const float cx = (l + r) / 2, cy = (b + t) / 2;
    const float left = col * cw, bottom = (frame.rows - 1 - row) * ch;
    if (cx < left || cx > left + cw || cy < bottom || cy > bottom + ch) return false;
    for (int j = 0; j < i; ++j) {
      float ox = fminf(r, boxes[j][2]) - fmaxf(l, boxes[j][0]);
      float oy = fminf(t, boxes[j][3]) - fmaxf(b, boxes[j][1]);
      // Neighbours sharing an edge overlap in one direction only, so both must exceed the slack.
      // Six portrait pages on 595 x 842 with margins of 12 cannot pass: columns step by 198.9 but
      // pages are 201.7 wide.
      if (ox > tol && oy > tol) return false;
    }
    boxes[i][0] = l;
    boxes[i][1] = b;
    boxes[i][2] = r;
    boxes[i][3] = t;
  }
  return true;
}

}  // namespace

namespace {

// The soundness check looks at every cell of a side; the layouts ask for
// every cell of every side with the same sheet and request.
struct SoundnessMemo {
  bool valid = false;
  SheetGeometry sheet{};
  NupRequest request{};
  bool haveFrame = false;
  bool sound = false;
};

// A new input that affects the layout must be compared here too, or PlaceNupCell would reuse a
// verdict reached for another layout.
bool SameJob(const SoundnessMemo &m, const SheetGeometry &sheet, const NupRequest &request) {
  return m.valid && m.sheet.w == sheet.w && m.sheet.h == sheet.h && m.sheet.mx == sheet.mx &&
         m.sheet.my == sheet.my && m.request.n == request.n && m.request.order == request.order &&
         m.request.orientation == request.orientation && m.request.booklet == request.booklet &&
         m.request.rotate180 == request.rotate180;
}

}  // namespace

CellPlacement PlaceNupCell(const SheetGeometry &sheet, const NupRequest &request, int i) {
  static SoundnessMemo memo;
  Frame frame;
  if (i < 0) i = 0;
  const bool haveFrame = GetFrame(sheet, request, &frame);
  if (!SameJob(memo, sheet, request)) {
    memo.valid = true;
    memo.sheet = sheet;
    memo.request = request;
    memo.haveFrame = haveFrame;
    memo.sound = haveFrame && TableSideIsSound(sheet, request, frame);
  }
  // Without a frame there is no grid to fall back on, so the table result stands. A single page
  // outside a booklet takes this path.
  if (!memo.haveFrame || memo.sound) {
    return TableNupCell(sheet, request, i);
  }
  // The grid of the frame, each page centred in its cell.
  int col, row;
  ExpectedCell(request, frame, i, &col, &row);
  const float cw = frame.fw / frame.columns, ch = frame.fh / frame.rows;
  float s = BaseScale(request.booklet ? 2 : request.n);
  // Shrinks the page if its cell is tighter than the fixed scale: a 285-wide cell allows a
  // 595-wide page 0.479, below the 0.48 for four pages.
  s = fminf(s, fminf(cw / frame.pw, ch / frame.ph));
  CellPlacement out;
  out.scale = s;
  out.x = col * cw + (cw - frame.pw * s) / 2;
  // Rows count from the top but y grows upwards, so row 0 gets the highest offset.
  out.y = (frame.rows - 1 - row) * ch + (ch - frame.ph * s) / 2;
  return out;
}

int PosterTiles(int poster) {
  switch (poster) {
    case kPoster1x2: return 2;
    case kPoster2x2: return 4;
    case kPoster3x3: return 9;
    case kPoster4x4: return 16;
    default: return 1;
  }
}

TilePlacement PlacePosterTile(const SheetGeometry &sheet, const PosterRequest &request, int t) {
  TilePlacement out{0, 0, 1.0f, 1.0f};
  const int tiles = PosterTiles(request.poster);
  if (tiles == 1) return out;
  const float w = static_cast<float>(sheet.w), h = static_cast<float>(sheet.h);
  const float mx = static_cast<float>(sheet.mx), my = static_cast<float>(sheet.my);
  // Protects the divisions below and catches the 0 x 0 sheet of an unknown paper size.
  if (w + 2 * mx <= 0 || h + 2 * my <= 0 || w <= 0 || h <= 0) return out;
  const bool landscape = IsLandscape(request.orientation);
  t %= tiles;
  // C++ remainders keep their sign: for four tiles, t = -1 stays -1 and becomes 3.
  if (t < 0) t += tiles;
  // A turned page: the page body turns itself, so the tile that shows the
  // mirrored part comes first.
  if (request.rotate180) t = tiles - 1 - t;
  if (request.poster == kPoster1x2) {
    const int u = t % 2;
    if (!landscape) {
      // For 595 x 842 with margins of 12, sx = 1.415 * 0.972 = 1.376; the offset below is then
      // -1142 for u = 0 and -571 for u = 1.
      out.sx = (h / w) * (h / (h + 2 * my));
      out.sy = (2 * w / h) * (w / (w + 2 * mx));
      int f = u == 0 ? 2 : 1;
      if (request.filterType == kFilterTypePictwpstops) f = u == 1 ? 2 : 1;
      out.x = 0;
      out.y = (2 * mx - w) * f;
    } else {
      out.sx = (2 * w / h) * (w / (w + 2 * mx));
      out.sy = (h / w) * (h / (h + 2 * my));
      out.x = (2 * mx - w) * u;
      out.y = 0;
    }
    return out;
  }
  const int k = request.poster;  // 2, 3 or 4 tiles a side
  // Tiles run from the top row down, left to right. With k = 3, t = 4 gives x = 2 and y = 2, so a
  // portrait 595 x 842 sheet with margins of 12 shifts by -571 and -818.
  const int x = k - t / k, y = t % k + 1;
  if (!landscape) {
    out.sx = k * w / (w + 2 * mx);
    out.sy = k * h / (h + 2 * my);
    out.x = (2 * mx - w) * (y - 1);
    out.y = (2 * my - h) * (x - 1);
  } else {
    // The page lies along the turned sheet: its width spans the sheet's height.
    out.sx = k * h / (h + 2 * my);
    out.sy = k * w / (w + 2 * mx);
    out.x = (2 * my - h) * (y - 1);
    // Steps by x, not x - 1, so the last row still moves by one step; t = 4 above gives -1142.
    out.y = (2 * mx - w) * x;
  }
  return out;
}

void vCreateOffsetWithNup(float *x, float *y, float *scale, int i, int numOptions,
                          cups_option_t *options) {
  NupRequest request = GetNupRequest(numOptions, options);
  request.rotate180 = false;
  CellPlacement p = PlaceNupCell(GetSheetGeometry(numOptions, options), request, i);
  *x = p.x;
  *y = p.y;
  *scale = p.scale;
}

// Forces the half turn whatever the job's option says, as vCreateOffsetWithNup forces it off.
// Switching between them makes PlaceNupCell check the side again.
void vCreateOffsetWithNupR180(float *x, float *y, float *scale, int i, int numOptions,
                              cups_option_t *options) {
  NupRequest request = GetNupRequest(numOptions, options);
  request.rotate180 = true;
  CellPlacement p = PlaceNupCell(GetSheetGeometry(numOptions, options), request, i);
  *x = p.x;
  *y = p.y;
  *scale = p.scale;
}

// Here the turn does come from the job's options, and the two scales may differ, so a page can be
// stretched.
void vCreateOffsetWithPoster(float *x, float *y, float *sx, float *sy, int t, int numOptions,
                             cups_option_t *options) {
  TilePlacement p =
      PlacePosterTile(GetSheetGeometry(numOptions, options), GetPosterRequest(numOptions, options), t);
  *x = p.x;
  *y = p.y;
  *sx = p.sx;
  *sy = p.sy;
}
