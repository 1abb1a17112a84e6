// Page geometry of the re-layouts: the sheet size and margins of the job, the
// translation and scale of the cell a logical page takes on an N-up or
// booklet sheet side, and the enlargement and shift of a poster tile.
//
// Sizes are PostScript points; the sheet size and margins are whole numbers.
// The writers draw a cell as: "12 12 translate", for a turned sheet
// "0 h-24 translate -90 rotate", then "x y translate s s scale" and the page.
// So a cell lives in a frame of (w-24) x (h-24) points, or (h-24) x (w-24)
// when the sheet is turned.
#ifndef TESSARO_FILTER_GEOMETRY_H
#define TESSARO_FILTER_GEOMETRY_H

#include <cups/cups.h>

// Sheet size and margins (left, bottom).
struct SheetGeometry {
  int w;
  int h;
  int mx;
  int my;
};

// The orders in which the cells of a side are filled (the layout direction).
enum NupOrder {
  kNupOrderRows = 1,          // left to right, top to bottom
  kNupOrderRowsReversed = 3,  // right to left, top to bottom
  kNupOrderColumns = 5,       // top to bottom, left to right
  kNupOrderColumnsReversed = 6  // top to bottom, right to left
};

// Every cell and tile is placed within this inset from the sheet's edges.
constexpr int kSheetInset = 12;

// What decides the cell of a logical page.
struct NupRequest {
  int n;            // cells per sheet side
  int order;        // NupOrder
  int orientation;  // 1 portrait, 2 landscape, 4 reverse landscape
  bool booklet;
  bool rotate180;
};

struct CellPlacement {
  float x;
  float y;
  float scale;
};

struct PosterRequest {
  int poster;  // 1 "1x2", 2 "2x2", 3 "3x3", 4 "4x4"
  int orientation;
  bool rotate180;
  int filterType;  // gFilterType of the document
};

struct TilePlacement {
  float x;
  float y;
  float sx;
  float sy;
};

// ---- Readers of the job ------------------------------------------------------------
// A custom "media" size, else the first size marked in the PPD; the outputs
// stay as the caller set them when neither exists.
void vGetPaperSize(int numOptions, cups_option_t *options, int *width, int *height);
// Left and bottom margins of that size; 12 and 12 when no size is marked.
void vGetPaperMargin(int numOptions, cups_option_t *options, int *mx, int *my);
SheetGeometry GetSheetGeometry(int numOptions, cups_option_t *options);
NupRequest GetNupRequest(int numOptions, cups_option_t *options);
PosterRequest GetPosterRequest(int numOptions, cups_option_t *options);

// ---- Computations ----------------------------------------------------------------------
// The fitted scale of two (mode 1) or six (mode 3) cells; other modes change
// nothing.
void vConvertNupScale(const SheetGeometry &sheet, float *sx, float *sy, float *shiftA,
                      float *shiftB, int mode);

// Whether the writer turns the sheet by -90 degrees for this layout.
bool NupSheetTurned(int n, int orientation, bool booklet);
// Columns and rows of the grid on the (turned) frame; 0 x 0 for N outside
// the supported counts.
void NupGrid(int n, int orientation, bool booklet, int *columns, int *rows);

// The cell of logical page i (counted from the first body page). Built from
// the cell tables; where they would put a cell off the sheet or out of
// reading order on the frame, the cell is placed on the grid instead.
CellPlacement PlaceNupCell(const SheetGeometry &sheet, const NupRequest &request, int i);
// The cell-table formula alone (exposed so tests can see where it is kept).
CellPlacement TableNupCell(const SheetGeometry &sheet, const NupRequest &request, int i);

// Tile t (0-based within the page) of a poster.
TilePlacement PlacePosterTile(const SheetGeometry &sheet, const PosterRequest &request, int t);
// Tiles per page: 2, 4, 9 or 16; 1 for no poster.
int PosterTiles(int poster);

// The job-reading forms.
void vCreateOffsetWithNup(float *x, float *y, float *scale, int i, int numOptions,
                          cups_option_t *options);
void vCreateOffsetWithNupR180(float *x, float *y, float *scale, int i, int numOptions,
                              cups_option_t *options);
void vCreateOffsetWithPoster(float *x, float *y, float *sx, float *sy, int t, int numOptions,
                             cups_option_t *options);

#endif
