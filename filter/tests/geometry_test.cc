/*
 * Checks where pages land when several share one sheet and when one page is spread over several
 * poster sheets. For shared sheets, CellBox turns the placement from PlaceNupCell into a
 * rectangle, and the tests compare that with a grid cell worked out from the index alone. Other
 * tests set PlaceNupCell against TableNupCell and repeat its questions in another order. For
 * posters the placement is inverted, to find which part of the page a tile shows. Heights grow
 * upwards while rows count from the top, so row numbers are flipped wherever the two meet.
 */
#include "geometry.h"

#include "filter_state.h"
#include "options.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

namespace {

// Width and height come first. The tests take 24 off each side length, so the frame of an upright
// A4 sheet is 571 by 818.
const SheetGeometry kA4{595, 842, 12, 12};
const SheetGeometry kLetter{612, 792, 12, 12};
const SheetGeometry kA3{842, 1191, 12, 12};

struct Box {
  float left, bottom, right, top;
};

// Where the page of a cell lands on the reading frame of the sheet.
Box CellBox(const SheetGeometry &sheet, const NupRequest &r, const CellPlacement &p) {
  // Both landscape orientations lay the page on its side, so width and height swap before scaling.
  // The placement gives the lower left corner of the page.
  bool landscape = r.orientation != kOrientPortrait;
  float pw = landscape ? sheet.h : sheet.w, ph = landscape ? sheet.w : sheet.h;
  return {p.x, p.y, p.x + pw * p.scale, p.y + ph * p.scale};
}

TEST(GeometryTest, CellTablesWhereTheyFitTheSheet) {
  // The values are count, order, orientation, booklet and rotate180, by position; swapping the
  // last two would still compile.
  NupRequest r{4, 1, kOrientPortrait, false, false};
  CellPlacement c0 = PlaceNupCell(kA4, r, 0), c3 = PlaceNupCell(kA4, r, 3);
  EXPECT_FLOAT_EQ(c0.x, 0.0f);
  // Cell 0 is top left, so its lower edge sits one scaled page above the bottom: 842 * 0.48 =
  // 404.16. Cell 3 is bottom right, at x = 285.6 and y = 0.
  EXPECT_NEAR(c0.y, 842 * 0.48, 0.01);
  EXPECT_NEAR(c3.x, 595 * 0.48, 0.01);
  EXPECT_FLOAT_EQ(c3.y, 0.0f);
  EXPECT_FLOAT_EQ(c0.scale, 0.48f);
  r.rotate180 = true;
  CellPlacement turned = PlaceNupCell(kA4, r, 0);
  EXPECT_NEAR(turned.x, 595 * 0.48, 0.01);  // bottom right
  EXPECT_FLOAT_EQ(turned.y, 0.0f);
  // Counts outside the tables: one page at full size.
  NupRequest three{3, 1, kOrientPortrait, false, false};
  CellPlacement p = PlaceNupCell(kA4, three, 2);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.scale, 1.0f);
}

// Every cell, for every count, order, orientation and turn, lies on the
// frame, inside its own grid cell in reading order, and no two cells overlap.
TEST(GeometryTest, EveryCellLiesOnTheSheetInReadingOrder) {
  const SheetGeometry sheets[] = {kA4, kLetter, kA3};
  const int counts[] = {2, 4, 6, 9, 16};
  const int orders[] = {1, 3, 5, 6};
  const int orientations[] = {kOrientPortrait, kOrientLandscape, kOrientReverseLandscape};
  int checked = 0;
  for (const SheetGeometry &sheet : sheets) {
    for (int orientation : orientations) {
      for (bool r180 : {false, true}) {
        for (bool booklet : {false, true}) {
          for (int n : counts) {
            for (int order : orders) {
              // Booklet is only tried with two pages in order 1; other mixes have no expected cell
              // below.
              if (booklet && (n != 2 || order != 1)) continue;
              NupRequest r{n, order, orientation, booklet, r180};
              int columns, rows;
              NupGrid(n, orientation, booklet, &columns, &rows);
              // The expected cells are derived from columns and rows, so a wrong grid ends the
              // test here instead of producing misleading failures further down.
              ASSERT_EQ(columns * rows, booklet ? 2 : n);
              // On a turned sheet the frame swaps its sides: A4 gives 818 by 571 instead of 571 by
              // 818.
              bool turned = NupSheetTurned(n, orientation, booklet);
              float fw = turned ? sheet.h - 24.0f : sheet.w - 24.0f;
              float fh = turned ? sheet.w - 24.0f : sheet.h - 24.0f;
              // Starts empty for each request, because only cells of the same side can overlap.
              std::vector<Box> boxes;
              for (int i = 0; i < columns * rows; ++i) {
                SCOPED_TRACE("sheet " + std::to_string(sheet.w) + " n " + std::to_string(n) +
                             " order " + std::to_string(order) + " orientation " +
                             std::to_string(orientation) + " r180 " + std::to_string(r180) +
                             " booklet " + std::to_string(booklet) + " cell " +
                             std::to_string(i));
                Box b = CellBox(sheet, r, PlaceNupCell(sheet, r, i));
                // One unit of slack on each edge absorbs rounding and tiny overhangs. Two A4 pages
                // at 0.48 are 571.2 wide on a frame of 571.
                EXPECT_GE(b.left, -1.0f);
                EXPECT_GE(b.bottom, -1.0f);
                EXPECT_LE(b.right, fw + 1.0f);
                EXPECT_LE(b.top, fh + 1.0f);
                // Expected grid cell in reading order (mirrored when turned).
                int col, row;
                if (booklet) {
                  // Booklet pages stand side by side on a portrait job. On a landscape one they
                  // are stacked with cell 0 in the lower row, hence 1 - i.
                  bool land = orientation != kOrientPortrait;
                  col = land ? 0 : i;
                  row = land ? 1 - i : 0;
                } else if (order == 1) {
                  // Orders 1 and 3 fill row by row, from the left and from the right; 5 and 6 fill
                  // column by column in the same two directions. With 3 columns and 2 rows, cell 1
                  // is column 1, row 0 in order 1, but column 0, row 1 in order 5 and column 2,
                  // row 1 in order 6.
                  col = i % columns; row = i / columns;
                } else if (order == 3) {
                  col = columns - 1 - i % columns; row = i / columns;
                } else if (order == 5) {
                  col = i / rows; row = i % rows;
                } else {
                  col = columns - 1 - i / rows; row = i % rows;
                }
                // A half turn mirrors both axes: in a 2 by 2 grid, cell 0 moves from the top left
                // to the bottom right.
                if (r180) {
                  col = columns - 1 - col;
                  row = rows - 1 - row;
                }
                float cx = (b.left + b.right) / 2, cy = (b.bottom + b.top) / 2;
                // The centre of the page decides its grid cell, so a page need not fill the cell.
                // For cell 0 of four on A4 the centre is about (142.8, 606.2) and a cell is 285.5
                // by 409, giving column 0 and 1 from the bottom, which is row 0 from the top.
                EXPECT_EQ(static_cast<int>(cx / (fw / columns)), col);
                EXPECT_EQ(rows - 1 - static_cast<int>(cy / (fh / rows)), row);
                for (const Box &o : boxes) {
                  // The overlap is negative where there is a gap. Two boxes collide only if they
                  // overlap on both axes, so neighbours sharing an edge pass.
                  float ox = fminf(b.right, o.right) - fmaxf(b.left, o.left);
                  float oy = fminf(b.top, o.top) - fmaxf(b.bottom, o.bottom);
                  EXPECT_FALSE(ox > 1.0f && oy > 1.0f) << "cells overlap";
                }
                boxes.push_back(b);
                ++checked;
              }
            }
          }
        }
      }
    }
  }
  // Guards against loops that skip their work and pass without checking. A full run makes 2700
  // checks: 150 cells for each of 18 mixes of sheet, orientation and turn.
  EXPECT_GT(checked, 1000);
}

// Compares the plain table formula with the final placement for each cell of a request. The
// comparison is exact: tableKept true demands identical numbers in all cells, while false needs
// just one cell to differ.
TEST(GeometryTest, TableFormulaIsReplacedOnlyWhereItFails) {
  struct Case {
    const char *name;
    NupRequest request;
    bool tableKept;
  };
  const Case cases[] = {
      {"four cells portrait", {4, 1, kOrientPortrait, false, false}, true},
      {"six cells portrait: fitted positions, base scale, cells overlap", {6, 1, kOrientPortrait, false, false}, false},
      {"two cells portrait turned", {2, 1, kOrientPortrait, false, true}, true},
      {"six cells landscape runs off the sheet", {6, 1, kOrientLandscape, false, false}, false},
      {"four cells landscape out of reading order", {4, 1, kOrientLandscape, false, false}, false},
      {"two cells portrait fit runs off the sheet", {2, 1, kOrientPortrait, false, false}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool same = true;
    for (int i = 0; i < c.request.n; ++i) {
      CellPlacement table = TableNupCell(kA4, c.request, i), placed = PlaceNupCell(kA4, c.request, i);
      same = same && table.x == placed.x && table.y == placed.y && table.scale == placed.scale;
    }
    EXPECT_EQ(same, c.tableKept);
  }
}

// The layouts ask for the cells of many sides in a row; the answer for a
// cell must not depend on which sheet or request was asked for before it.
TEST(GeometryTest, CellsDoNotDependOnTheQuestionsBefore) {
  struct Question {
    SheetGeometry sheet;
    NupRequest request;
    int i;
  };
  std::vector<Question> questions;
  // The third sheet is A4 with its sides exchanged, so an answer remembered for one of the two
  // would show up when given for the other.
  for (const SheetGeometry &sheet : {kA4, kLetter, SheetGeometry{842, 595, 12, 12}}) {
    for (int orientation : {kOrientPortrait, kOrientLandscape}) {
      for (int n : {2, 4, 6, 9, 16}) {
        for (int order : {1, 5}) {
          for (bool r180 : {false, true}) {
            // Running to 2 * n also asks for indexes beyond the first side.
            for (int i = 0; i < 2 * n; ++i) {
              // Here two pages in order 5 are the booklet requests; two pages in order 1 are the
              // plain ones.
              questions.push_back({sheet, {n, order, orientation, n == 2 && order == 5, r180}, i});
            }
          }
        }
      }
    }
  }
  std::vector<CellPlacement> inOrder;
  for (const Question &q : questions) inOrder.push_back(PlaceNupCell(q.sheet, q.request, q.i));
  // Every other question from the back, then the rest: each one follows a
  // different question than before.
  std::vector<size_t> order;
  // The condition tests k before lowering it, so the body sees size - 1 down to 0 and the unsigned
  // counter ends the loop cleanly. With 1776 questions the order is 1774, 1772, ... 0, then 1, 3,
  // ... 1775.
  for (size_t k = questions.size(); k-- > 0;) {
    if (k % 2 == 0) order.push_back(k);
  }
  for (size_t k = 1; k < questions.size(); k += 2) order.push_back(k);
  for (size_t k : order) {
    const Question &q = questions[k];
    CellPlacement p = PlaceNupCell(q.sheet, q.request, q.i);
    // Exact equality is intended, since the same question must give the same bits. The assertion
    // stops at the first mismatch, which keeps one fault from flooding the log.
    ASSERT_TRUE(p.x == inOrder[k].x && p.y == inOrder[k].y && p.scale == inOrder[k].scale)
        << "question " << k << " n " << q.request.n << " cell " << q.i;
  }
}

TEST(GeometryTest, FittedScales) {
  float sx = 0, sy = 0, a = 0, b = 0;
  vConvertNupScale(kA4, &sx, &sy, &a, &b, 3);
  // Half the A4 width less 24 is 273.5; divided by 842 - 24 = 818 that makes about 0.3344. Three
  // pages of 595 at this scale take about 596.8 of the height, and centring them leaves an offset
  // of about 110.6.
  EXPECT_NEAR(sx, (595 / 2.0 - 24) / 818, 1e-4);
  EXPECT_NEAR(a, (842 - 3 * 595 * sx) / 2 - 12, 1e-3);
  EXPECT_EQ(b, 0.0f);
  float before = sx;
  vConvertNupScale(kA4, &sx, &sy, &a, &b, 2);  // other modes change nothing
  EXPECT_EQ(sx, before);
}

// The tiles of a poster, each showing the printable window of its sheet,
// together cover the whole enlarged page, in reading order.
TEST(GeometryTest, PosterTilesTogetherMakeThePage) {
  const int posters[] = {kPoster1x2, kPoster2x2, kPoster3x3, kPoster4x4};
  const int generators[] = {kFilterTypeCgpdftops, kFilterTypePdftops, kFilterTypePstops,
                            kFilterTypeTexttops};
  for (int poster : posters) {
    for (int orientation : {kOrientPortrait, kOrientLandscape}) {
      for (int generator : generators) {
        SCOPED_TRACE("poster " + std::to_string(poster) + " orientation " +
                     std::to_string(orientation) + " generator " + std::to_string(generator));
        PosterRequest r{poster, orientation, false, generator};
        const int tiles = PosterTiles(poster);
        const bool landscape = orientation != kOrientPortrait;
        const float pw = landscape ? kA4.h : kA4.w, ph = landscape ? kA4.w : kA4.h;
        // Sample the page on a grid: each point must be shown by exactly one
        // tile (windows meet edge to edge), tiles ordered left-right, top-down.
        int columns = poster == kPoster1x2 ? (landscape ? 2 : 1) : poster;
        // Apart from kPoster1x2, the poster constant itself serves as the number of tiles per
        // side.
        int rows = poster == kPoster1x2 ? (landscape ? 1 : 2) : poster;
        for (int t = 0; t < tiles; ++t) {
          TilePlacement p = PlacePosterTile(kA4, r, t);
          // Window of the frame in the tile's turned coordinates.
          bool turned = (!landscape && poster == kPoster1x2) || (landscape && poster != kPoster1x2);
          float wx0 = 0, wx1 = kA4.w - 24.0f, wy0 = 0, wy1 = kA4.h - 24.0f;
          if (turned) {
            wx1 = kA4.h - 24.0f;
            // In turned coordinates the window lies below the x axis, from -571 to 0 on A4.
            wy0 = -(kA4.w - 24.0f);
            wy1 = 0;
          }
          // Page region seen: (window - translation) / scale.
          float u0 = (wx0 - p.x) / p.sx / pw, u1 = (wx1 - p.x) / p.sx / pw;
          // Undoes the placement and divides by the page size, so results run from 0 to 1 whatever
          // the scale. Tile 1 of a 2 by 2 poster must show 0.5 to 1 in both directions.
          float v0 = (wy0 - p.y) / p.sy / ph, v1 = (wy1 - p.y) / p.sy / ph;
          int col = t % columns, row = t / columns;
          EXPECT_NEAR(u0, static_cast<float>(col) / columns, 0.02) << "tile " << t;
          EXPECT_NEAR(u1, static_cast<float>(col + 1) / columns, 0.02) << "tile " << t;
          EXPECT_NEAR(v1, 1.0f - static_cast<float>(row) / rows, 0.02) << "tile " << t;
          EXPECT_NEAR(v0, 1.0f - static_cast<float>(row + 1) / rows, 0.02) << "tile " << t;
        }
        // A turned page shows the mirrored part first; the turned sheet then reads the same.
        r.rotate180 = true;
        // Tile t of the turned poster must sit where tile tiles - 1 - t sits without the turn, so
        // tile 0 of four matches tile 3. The flag is set back to true before the next round asks
        // for its turned tile.
        for (int t = 0; t < tiles; ++t) {
          TilePlacement turnedTile = PlacePosterTile(kA4, r, t);
          r.rotate180 = false;
          TilePlacement mirrored = PlacePosterTile(kA4, r, tiles - 1 - t);
          r.rotate180 = true;
          EXPECT_EQ(turnedTile.x, mirrored.x);
          EXPECT_EQ(turnedTile.y, mirrored.y);
        }
      }
    }
  }
}

}  // namespace
