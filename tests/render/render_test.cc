// What a reader of the printed sheets checks: how many sides come out, which
// page sits in which cell and the right way up, blank sides, the order of
// tray, media and duplex requests, and poster tiles that make the page.
#include "render_harness.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace {

using render::Found;
using render::FindMarks;
using render::Locate;
using render::ReadingCell;
using render::ReadingFrame;
using render::MarkedDocument;
using render::PageMarks;
using render::RenderJob;
using render::Rendered;
using render::Workspace;

constexpr int kDpi = 40;
constexpr int kW = 595, kH = 842;  // A4, the queue's default size

std::string Describe(const Rendered &r) {
  return r.error + " (filter status " + std::to_string(r.filterStatus) + ", " +
         std::to_string(r.sides.size()) + " sides)";
}

// A compact log: "S" per side, "MediaPosition=..", "MediaType=..", "Duplex=..", "Tumble=..".
std::string LogTrace(const Rendered &r) {
  std::string trace;
  for (const render::LogEntry &e : r.log) {
    if (e.side) {
      trace += "S ";
      continue;
    }
    for (const char *key : {"MediaPosition", "MediaType", "Duplex", "Tumble"}) {
      auto it = e.request.find(key);
      if (it != e.request.end()) trace += std::string(key) + "=" + it->second + " ";
    }
  }
  return trace;
}

struct NupCase {
  int n;
  int order;
  bool landscape;
  bool rotate180 = false;
};

std::string NupName(const NupCase &c) {
  return std::to_string(c.n) + "up_order" + std::to_string(c.order) +
         (c.landscape ? "_landscape" : "_portrait") + (c.rotate180 ? "_rotate180" : "");
}

// Cases print by name, not as raw bytes.
void PrintTo(const NupCase &c, std::ostream *os) { *os << NupName(c); }

class NupRender : public ::testing::TestWithParam<NupCase> {};

// N + 1 pages behind a blank front cover: a blank side, a full side, and a
// side that holds the last page in its first cell.
TEST_P(NupRender, PagesSitInReadingOrderAndUpright) {
  const NupCase c = GetParam();
  const int rows = c.n == 2 ? 1 : c.n == 6 ? 2 : c.n == 4 ? 2 : c.n == 9 ? 3 : 4;
  const int columns = c.n / rows;
  std::string options =
      "FrontCoverPage=True FrontCoverOption=BlankPrinter FrontCoverTray=Tray2 "
      "com.apple.print.PrintSettings.PMLayoutRows..n.=" + std::to_string(rows) +
      " com.apple.print.PrintSettings.PMLayoutColumns..n.=" + std::to_string(columns) +
      " com.apple.print.PrintSettings.PMLayoutDirection..n.=" + std::to_string(c.order) +
      " com.apple.print.PrintSettings.PMTotalBeginPages..n.=" + std::to_string(c.n + 1);
  if (c.landscape) options += " TSDocumentOrientation=2";
  if (c.rotate180) options += " Rotate180=True";
  Workspace ws;
  const int pw = c.landscape ? kH : kW, ph = c.landscape ? kW : kH;
  Rendered r = RenderJob(ws, MarkedDocument(c.n + 1, pw, ph, "pstops"), options, kDpi);
  ASSERT_TRUE(r.error.empty()) << Describe(r);
  EXPECT_EQ(r.filterStatus, 0);
  EXPECT_TRUE(r.endsWithJobEnd);
  ASSERT_EQ(r.sides.size(), 3u) << Describe(r);
  EXPECT_TRUE(FindMarks(r.sides[0], kDpi).empty()) << "the cover side is blank";
  // The frame the pages stand upright on, and its grid.
  const bool twoOrSix = c.n == 2 || c.n == 6;
  // A turned job reads right once the reader turns the sheet round.
  const ReadingFrame frame{twoOrSix != c.landscape, c.rotate180};
  int gridColumns = columns, gridRows = rows;
  if (c.landscape && twoOrSix) std::swap(gridColumns, gridRows);  // pages stacked on the sheet
  for (int side = 1; side <= 2; ++side) {
    std::vector<PageMarks> marks = FindMarks(r.sides[side], kDpi);
    const int first = side == 1 ? 1 : c.n + 1, last = side == 1 ? c.n : c.n + 1;
    ASSERT_EQ(static_cast<int>(marks.size()), last - first + 1) << "side " << side;
    for (const PageMarks &m : marks) {
      SCOPED_TRACE("side " + std::to_string(side) + " page " + std::to_string(m.page));
      ASSERT_GE(m.page, first);
      ASSERT_LE(m.page, last);
      int col, row;
      ReadingCell(c.order, gridColumns, gridRows, (m.page - 1) % c.n, &col, &row);
      Found f = Locate(m, frame, gridColumns, gridRows);
      EXPECT_TRUE(f.whole);
      EXPECT_TRUE(f.upright);
      EXPECT_EQ(f.col, col);
      EXPECT_EQ(f.row, row);
    }
  }
  EXPECT_EQ(LogTrace(r), "MediaPosition=0 MediaType=plain S MediaPosition=null S S ");
}

std::vector<NupCase> NupCases() {
  std::vector<NupCase> cases;
  for (int n : {2, 4, 6, 9, 16}) {
    for (int order : {1, 3, 5, 6}) {
      for (bool landscape : {false, true}) cases.push_back({n, order, landscape});
    }
  }
  for (int n : {2, 4, 6, 9, 16}) {
    cases.push_back({n, 1, false, true});
    cases.push_back({n, 1, true, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, NupRender, ::testing::ValuesIn(NupCases()),
                         [](const ::testing::TestParamInfo<NupCase> &info) {
                           return NupName(info.param);
                         });

// ---- Booklet ---------------------------------------------------------------------
struct BookletCase {
  int front;  // 0 none, 1 blank, 2 single, 3 double
  int back;
};

const char *const kCoverOption[] = {"", "BlankPrinter", "PrintedSingle", "PrintedDouble"};
const char *const kCoverName[] = {"None", "Blank", "Single", "Double"};

// The reader's booklet: positions of a folded stack, the cover sheet
// outermost, the document's first pages on the front cover and its last on
// the back, each page once.
std::vector<int> ExpectedPositions(int front, int back, int c) {
  auto taken = [](int kind) { return kind == 2 ? 1 : kind == 3 ? 2 : 0; };
  const int f = taken(front), b = taken(back);
  const bool cover = front != 0 || back != 0;
  const int total = cover ? 4 + (c - f - b + 3) / 4 * 4 : (c + 3) / 4 * 4;
  std::vector<int> pages(total, 0);
  if (!cover) {
    for (int p = 0; p < c; ++p) pages[p] = p + 1;
    return pages;
  }
  for (int j = 0; j < f; ++j) pages[j] = j + 1;
  for (int j = 0; j < b; ++j) pages[total - 1 - j] = c - j;
  for (int k = f; k < c - b; ++k) pages[2 + k - f] = k + 1;
  return pages;
}

void PrintTo(const BookletCase &c, std::ostream *os) { *os << std::string("front") + kCoverName[c.front] + "_back" + kCoverName[c.back]; }

class BookletRender : public ::testing::TestWithParam<BookletCase> {};

TEST_P(BookletRender, FoldedStackReadsInOrder) {
  const BookletCase c = GetParam();
  const int pages = 6;
  std::string options = "TSDuplex=BookletL Binding=Long FrontCoverTray=Tray5 BackCoverTray=Tray4";
  if (c.front != 0) options += std::string(" FrontCoverPage=True FrontCoverOption=") + kCoverOption[c.front];
  if (c.back != 0) options += std::string(" BackCoverPage=True BackCoverOption=") + kCoverOption[c.back];
  Workspace ws;
  Rendered r = RenderJob(ws, MarkedDocument(pages, kW, kH, "pstops"), options, kDpi);
  ASSERT_TRUE(r.error.empty()) << Describe(r);
  EXPECT_TRUE(r.endsWithJobEnd);
  const std::vector<int> positions = ExpectedPositions(c.front, c.back, pages);
  const int total = static_cast<int>(positions.size());
  ASSERT_EQ(static_cast<int>(r.sides.size()), total / 2) << Describe(r);
  // Sheet s: front side shows positions (T-1-2s, 2s), back side (2s+1, T-2-2s).
  const ReadingFrame frame{true, false};
  for (int side = 0; side < total / 2; ++side) {
    const int sheet = side / 2;
    const int left = side % 2 == 0 ? total - 1 - 2 * sheet : 2 * sheet + 1;
    const int right = side % 2 == 0 ? 2 * sheet : total - 2 - 2 * sheet;
    std::vector<PageMarks> marks = FindMarks(r.sides[side], kDpi);
    std::vector<int> expected;
    for (int p : {left, right}) {
      if (positions[p] != 0) expected.push_back(positions[p]);
    }
    ASSERT_EQ(marks.size(), expected.size()) << "side " << side;
    for (const PageMarks &m : marks) {
      SCOPED_TRACE("side " + std::to_string(side) + " page " + std::to_string(m.page));
      Found f = Locate(m, frame, 2, 1);
      EXPECT_TRUE(f.whole);
      EXPECT_TRUE(f.upright);
      if (m.page == positions[left]) {
        EXPECT_EQ(f.col, 0);
      } else {
        EXPECT_EQ(m.page, positions[right]);
        EXPECT_EQ(f.col, 1);
      }
    }
  }
  std::string trace;
  for (int i = 0; i < total / 2; ++i) trace += "S ";
  if (c.front != 0 || c.back != 0) {
    const std::string tray = c.front != 0 ? "38" : "2";
    trace = "MediaPosition=" + tray + " MediaType=plain S S MediaPosition=null " +
            trace.substr(4);
  }
  EXPECT_EQ(LogTrace(r), trace);
}

std::vector<BookletCase> BookletCases() {
  std::vector<BookletCase> cases;
  for (int front = 0; front < 4; ++front) {
    for (int back = 0; back < 4; ++back) cases.push_back({front, back});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BookletRender, ::testing::ValuesIn(BookletCases()),
                         [](const ::testing::TestParamInfo<BookletCase> &info) {
                           return std::string("front") + kCoverName[info.param.front] + "_back" +
                                  kCoverName[info.param.back];
                         });

// ---- Poster ---------------------------------------------------------------------------
struct PosterCase {
  const char *combination;
  int columns, rows;
  bool landscape = false;
};

void PrintTo(const PosterCase &c, std::ostream *os) { *os << std::string("poster_") + c.combination + (c.landscape ? "_landscape" : ""); }

class PosterRender : public ::testing::TestWithParam<PosterCase> {};

// Each tile's printable area shows its own part of the page; all tiles put
// side by side in reading order give back every block of the page.
TEST_P(PosterRender, TilesTogetherMakeThePage) {
  const PosterCase c = GetParam();
  Workspace ws;
  Rendered r = RenderJob(ws, MarkedDocument(1, c.landscape ? kH : kW, c.landscape ? kW : kH, "pstops", true),
                         std::string("Combination=") + c.combination + " TSBorderLine=True" +
                             (c.landscape ? " TSDocumentOrientation=2" : ""),
                         kDpi);
  ASSERT_TRUE(r.error.empty()) << Describe(r);
  EXPECT_TRUE(r.endsWithJobEnd);
  const int tiles = c.columns * c.rows;
  ASSERT_EQ(static_cast<int>(r.sides.size()), tiles) << Describe(r);
  // A tile is read with the sheet's right edge up when the page lies across
  // it: "1x2" of a portrait page, k x k of a landscape page.
  const bool turned = (std::string(c.combination) == "1x2") != c.landscape;
  bool seen[8][8] = {};
  for (int t = 0; t < tiles; ++t) {
    const render::Image &side = r.sides[t];
    const int col = t % c.columns, row = t / c.columns;
    int checked = 0;
    for (int sy = 0; sy < 24; ++sy) {
      for (int sx = 0; sx < 24; ++sx) {
        // A point of the tile's printable frame (as read), and the page point it must show.
        const double fw = turned ? kH - 24 : kW - 24, fh = turned ? kW - 24 : kH - 24;
        const double fx = (sx + 0.5) / 24 * fw, fy = (sy + 0.5) / 24 * fh;
        const double u = (col + fx / fw) / c.columns;
        const double v = 1.0 - (row + (fh - fy) / fh) / c.rows;
        const double bu = u * 8, bv = v * 8;
        if (bu - floor(bu) < 0.15 || bu - floor(bu) > 0.85 || bv - floor(bv) < 0.15 ||
            bv - floor(bv) > 0.85) {
          continue;  // too near a block edge to tell
        }
        double x, y;  // sheet points
        if (turned) {
          x = (kW - 12) - fy;
          y = fx + 12;
        } else {
          x = fx + 12;
          y = fy + 12;
        }
        const int px = static_cast<int>(x / 72.0 * kDpi), py = side.height - 1 - static_cast<int>(y / 72.0 * kDpi);
        int bc = -1, br = -1;
        ASSERT_TRUE(render::BlockAt(side, px, py, &bc, &br)) << "tile " << t << " point " << sx << "," << sy;
        EXPECT_EQ(bc, static_cast<int>(bu)) << "tile " << t;
        EXPECT_EQ(br, static_cast<int>(bv)) << "tile " << t;
        seen[bc][br] = true;
        ++checked;
      }
    }
    EXPECT_GT(checked, 20);
  }
  for (int bc = 0; bc < 8; ++bc) {
    for (int br = 0; br < 8; ++br) EXPECT_TRUE(seen[bc][br]) << "block " << bc << "," << br;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PosterRender,
                         ::testing::Values(PosterCase{"2x2", 2, 2}, PosterCase{"3x3", 3, 3},
                                           PosterCase{"4x4", 4, 4}, PosterCase{"1x2", 1, 2},
                                           PosterCase{"2x2", 2, 2, true},
                                           PosterCase{"1x2", 2, 1, true}),
                         [](const ::testing::TestParamInfo<PosterCase> &info) {
                           return std::string("poster_") + info.param.combination +
                                  (info.param.landscape ? "_landscape" : "");
                         });

// ---- Documents as a Linux queue sends them -------------------------------------------------
// ps2write and pdftops ask for the document's page size at every page; on a
// Letter document for the A4 sheet that request must not wipe the cell.
struct RealCase {
  const char *generator;
  const char *layout;  // "4up", "booklet" or "poster"
};

void PrintTo(const RealCase &c, std::ostream *os) { *os << std::string(c.generator) + "_" + c.layout; }

class RealDocumentRender : public ::testing::TestWithParam<RealCase> {};

constexpr int kLetterW = 612, kLetterH = 792;

TEST_P(RealDocumentRender, EveryPageOnTheSheetInReadingOrder) {
  const RealCase c = GetParam();
  const std::string layout = c.layout;
  Workspace ws;
  if (layout == "poster") {
    const std::string doc =
        render::RealDocument(ws, MarkedDocument(1, kW, kH, "sample", true), kW, kH, c.generator);
    ASSERT_FALSE(doc.empty()) << "the document could not be made";
    Rendered r = RenderJob(ws, doc, "Combination=2x2", kDpi);
    ASSERT_TRUE(r.error.empty()) << Describe(r);
    EXPECT_EQ(r.filterStatus, 0);
    ASSERT_EQ(r.sides.size(), 4u) << Describe(r);
    // Each tile shows the quarter of the block pattern that falls on it.
    for (int t = 0; t < 4; ++t) {
      const render::Image &side = r.sides[t];
      const int col = t % 2, row = 1 - t / 2;  // tiles from the top left
      int bc = -1, br = -1;
      const int px = side.width / 2, py = side.height / 2;
      ASSERT_TRUE(render::BlockAt(side, px, py, &bc, &br)) << "tile " << t;
      EXPECT_EQ(bc / 4, col) << "tile " << t;
      EXPECT_EQ(br / 4, row) << "tile " << t;
    }
    return;
  }
  const int pages = 6;
  const std::string doc = render::RealDocument(ws, MarkedDocument(pages, kLetterW, kLetterH, "sample"),
                                               kLetterW, kLetterH, c.generator);
  ASSERT_FALSE(doc.empty()) << "the document could not be made";
  const bool booklet = layout == "booklet";
  const std::string options =
      booklet ? "TSDuplex=BookletL Binding=Long"
              : "FrontCoverPage=True FrontCoverOption=BlankPrinter FrontCoverTray=Tray2 "
                "com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
                "com.apple.print.PrintSettings.PMLayoutColumns..n.=2";
  Rendered r = RenderJob(ws, doc, options, kDpi);
  ASSERT_TRUE(r.error.empty()) << Describe(r);
  EXPECT_EQ(r.filterStatus, 0);
  EXPECT_TRUE(r.endsWithJobEnd);
  // Pages on each side, left to right and top to bottom as read.
  const std::vector<std::vector<int>> expected =
      booklet ? std::vector<std::vector<int>>{{0, 1}, {2, 0}, {6, 3}, {4, 5}}
              : std::vector<std::vector<int>>{{}, {1, 2, 3, 4}, {5, 6}};
  ASSERT_EQ(r.sides.size(), expected.size()) << Describe(r);
  // The booklet folds 8 slots for 6 pages; the last two stay blank.
  const int columns = 2, rows = booklet ? 1 : 2;
  const ReadingFrame frame{booklet, false};
  for (size_t s = 0; s < expected.size(); ++s) {
    std::vector<PageMarks> marks = FindMarks(r.sides[s], kDpi);
    int inked = 0;
    for (int p : expected[s]) inked += p != 0;
    ASSERT_EQ(static_cast<int>(marks.size()), inked) << "side " << s;
    for (const PageMarks &m : marks) {
      SCOPED_TRACE("side " + std::to_string(s) + " page " + std::to_string(m.page));
      Found f = Locate(m, frame, columns, rows);
      EXPECT_TRUE(f.whole);
      EXPECT_TRUE(f.upright);
      const int cell = f.row * columns + f.col;
      ASSERT_GE(cell, 0);
      ASSERT_LT(cell, static_cast<int>(expected[s].size()));
      EXPECT_EQ(expected[s][cell], m.page);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RealDocumentRender,
                         ::testing::Values(RealCase{"ps2write", "4up"},
                                           RealCase{"ps2write", "booklet"},
                                           RealCase{"ps2write", "poster"},
                                           RealCase{"pdftops", "4up"},
                                           RealCase{"pdftops", "booklet"},
                                           RealCase{"pdftops", "poster"}),
                         [](const ::testing::TestParamInfo<RealCase> &info) {
                           return std::string(info.param.generator) + "_" + info.param.layout;
                         });

// ---- Landscape pages that arrive turned onto the portrait sheet -------------------------
// pdftopdf turns a landscape PDF page onto the queue's portrait paper, and
// enscript's landscape text comes turned the same way: laid out, every page
// reads upright in reading order, as the same pages drawn in landscape do.
struct TurnedCase {
  const char *road;    // "ps2write", "pdftops" (both through pdftopdf) or "enscript"
  const char *layout;  // "2up", "4up" or "booklet"
};

void PrintTo(const TurnedCase &c, std::ostream *os) { *os << std::string(c.road) + "_" + c.layout; }

class TurnedLandscapeRender : public ::testing::TestWithParam<TurnedCase> {};

TEST_P(TurnedLandscapeRender, PagesReadUprightInReadingOrder) {
  const TurnedCase c = GetParam();
  const std::string road = c.road, layout = c.layout;
  const int pages = 6;
  Workspace ws, wsNative;
  const bool text = road == "enscript";
  const std::string doc =
      text ? render::EnscriptLandscapeDocument(ws, pages)
           : render::RealDocument(ws, MarkedDocument(pages, kH, kW, "sample"), kH, kW, road, true);
  ASSERT_FALSE(doc.empty()) << "the document could not be made";
  ASSERT_EQ(doc.find("%%PageBoundingBox: 0 0 842 595"), std::string::npos)
      << "the pages did not arrive turned onto the portrait sheet";
  // The filter lays out N-up behind covers (plain N-up is CUPS's number-up).
  const std::string cover = "FrontCoverPage=True FrontCoverOption=BlankPrinter ";
  std::string options =
      layout == "booklet" ? "TSDuplex=BookletL Binding=Long"
      : layout == "2up"   ? cover + "com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
                                    "com.apple.print.PrintSettings.PMLayoutColumns..n.=2"
                          : cover + "com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
                                    "com.apple.print.PrintSettings.PMLayoutColumns..n.=2";
  // enscript says so in its header; on the PDF road the person says so.
  Rendered r = RenderJob(ws, doc, options + (text ? "" : " TSDocumentOrientation=2"), kDpi);
  Rendered native = RenderJob(wsNative, MarkedDocument(pages, kH, kW, "pstops"),
                              options + " TSDocumentOrientation=2", kDpi);
  ASSERT_TRUE(r.error.empty()) << Describe(r);
  ASSERT_TRUE(native.error.empty()) << Describe(native);
  EXPECT_EQ(r.filterStatus, 0);
  ASSERT_EQ(r.sides.size(), native.sides.size()) << Describe(r);
  // Landscape pages stack on an upright sheet in 2-up and booklet; 4-up
  // reads with the sheet's right edge up.
  const bool turnedFrame = layout == "4up";
  const ReadingFrame frame{turnedFrame, false};
  const int columns = turnedFrame ? 2 : 1, rows = 2;
  for (size_t s = 0; s < r.sides.size(); ++s) {
    std::vector<PageMarks> got = FindMarks(r.sides[s], kDpi), want = FindMarks(native.sides[s], kDpi);
    ASSERT_EQ(got.size(), want.size()) << "side " << s;
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("side " + std::to_string(s) + " page " + std::to_string(got[i].page));
      ASSERT_EQ(got[i].page, want[i].page);
      Found f = Locate(got[i], frame, columns, rows), g = Locate(want[i], frame, columns, rows);
      EXPECT_TRUE(f.whole);
      EXPECT_TRUE(f.upright);
      EXPECT_EQ(f.col, g.col);
      EXPECT_EQ(f.row, g.row);
      if (layout != "booklet") {
        int col, row;
        ReadingCell(1, columns, rows, (got[i].page - 1) % (columns * rows), &col, &row);
        EXPECT_EQ(f.col, col);
        EXPECT_EQ(f.row, row);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TurnedLandscapeRender,
                         ::testing::Values(TurnedCase{"ps2write", "2up"}, TurnedCase{"ps2write", "4up"},
                                           TurnedCase{"ps2write", "booklet"}, TurnedCase{"pdftops", "2up"},
                                           TurnedCase{"pdftops", "4up"}, TurnedCase{"pdftops", "booklet"},
                                           TurnedCase{"enscript", "2up"}, TurnedCase{"enscript", "4up"},
                                           TurnedCase{"enscript", "booklet"}),
                         [](const ::testing::TestParamInfo<TurnedCase> &info) {
                           return std::string(info.param.road) + "_" + info.param.layout;
                         });

// Rotate 180 alone, on what CUPS's PDF road hands the filter: every page
// comes out turned, without a layout.
TEST(RealDocumentRender, Rotate180AloneTurnsEveryPage) {
  for (const char *generator : {"ps2write", "pdftops"}) {
    SCOPED_TRACE(generator);
    Workspace ws;
    const std::string doc =
        render::RealDocument(ws, MarkedDocument(2, kW, kH, "sample"), kW, kH, generator);
    ASSERT_FALSE(doc.empty()) << "the document could not be made";
    Rendered r = RenderJob(ws, doc, "Rotate180=True", kDpi);
    ASSERT_TRUE(r.error.empty()) << Describe(r);
    EXPECT_EQ(r.filterStatus, 0);
    ASSERT_EQ(r.sides.size(), 2u);
    for (int s = 0; s < 2; ++s) {
      std::vector<PageMarks> marks = FindMarks(r.sides[s], kDpi);
      ASSERT_EQ(marks.size(), 1u) << "side " << s;
      const PageMarks &m = marks[0];
      EXPECT_EQ(m.page, s + 1);
      ASSERT_TRUE(m.hasTopLeft && m.hasBottomRight);
      EXPECT_GT(m.tlx, m.brx) << "side " << s << " is not turned";
      EXPECT_LT(m.tly, m.bry) << "side " << s << " is not turned";
    }
  }
}

// ---- Covers and interleave: the order of the printer's requests --------------------------
TEST(InsertedSheetsRender, TrayMediaAndDuplexRequestsAroundCoversAndInterleave) {
  struct Case {
    const char *name;
    int pages;
    std::string options;
    std::string log;
    std::vector<std::vector<int>> sides;  // pages on each side
  };
  const std::string base =
      "TSDuplex=Double Binding=Long TSInputSlot=Tray1 FrontCoverTray=Tray5 BackCoverTray=Tray4 "
      "OHPOpTray=Tray3 ";
  const std::vector<Case> cases = {
      {"double front and single back cover", 4,
       base + "FrontCoverPage=True FrontCoverOption=PrintedDouble BackCoverPage=True "
              "BackCoverOption=PrintedSingle",
       "MediaPosition=38 MediaType=plain Duplex=true Tumble=false S S MediaPosition=3 "
       "Duplex=true Tumble=false S S MediaPosition=2 MediaType=plain Duplex=false Tumble=false S "
       "MediaPosition=3 Duplex=true Tumble=false ",
       {{1}, {2}, {3}, {}, {4}}},
      {"printed interleave after every side", 2,
       base + "OHPInterleave=True OHPInterOption=PrintedSingle",
       "S MediaPosition=1 MediaType=plain S MediaPosition=3 S MediaPosition=1 MediaType=plain S "
       "MediaPosition=3 ",
       {{1}, {1}, {2}, {2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    Rendered r = RenderJob(ws, MarkedDocument(c.pages, kW, kH, "pstops"), c.options, kDpi);
    ASSERT_TRUE(r.error.empty()) << Describe(r);
    EXPECT_EQ(LogTrace(r), c.log);
    ASSERT_EQ(r.sides.size(), c.sides.size());
    for (size_t s = 0; s < c.sides.size(); ++s) {
      std::vector<int> found;
      for (const PageMarks &m : FindMarks(r.sides[s], kDpi)) {
        EXPECT_TRUE(m.hasTopLeft && m.hasBottomRight && m.tly > m.bry && m.tlx < m.brx)
            << "page " << m.page << " whole and upright";
        found.push_back(m.page);
      }
      EXPECT_EQ(found, c.sides[s]) << "side " << s;
    }
  }
}

// ---- The PPD's defaults stand in for options the job leaves out ------------------
// After a printed cover the body returns to the job's duplex: every binding
// choice whose own code turns on the long edge stays long edge, and a job
// without a binding, duplex or cover tray takes the PPD's default choice.
TEST(PpdDefaultsRender, BindingDuplexAndCoverTrayAfterAPrintedCover) {
  struct Case {
    std::string options;  // besides the printed front cover
    std::string log;
  };
  const std::string cover = "MediaPosition=38 MediaType=plain Duplex=false Tumble=false S ";
  const std::vector<Case> cases = {
      {"TSDuplex=Double Binding=Long FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=false S "},
      {"TSDuplex=Double Binding=LeftBinding FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=false S "},
      {"TSDuplex=Double Binding=RightBinding FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=false S "},
      {"TSDuplex=Double Binding=Short FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=true S "},
      {"TSDuplex=Double Binding=TopBinding FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=true S "},
      // The PPD's defaults: Binding Long, TSDuplex Single, FrontCoverTray Tray2.
      {"TSDuplex=Double FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=true Tumble=false S "},
      {"Binding=Long FrontCoverTray=Tray5", cover + "MediaPosition=null Duplex=false Tumble=false S "},
      {"TSDuplex=Double Binding=Long",
       "MediaPosition=0 MediaType=plain Duplex=false Tumble=false S MediaPosition=null Duplex=true Tumble=false S "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    Workspace ws;
    Rendered r = RenderJob(ws, MarkedDocument(2, kW, kH, "pstops"),
                           "FrontCoverPage=True FrontCoverOption=PrintedSingle " + c.options, kDpi);
    ASSERT_TRUE(r.error.empty()) << Describe(r);
    EXPECT_EQ(LogTrace(r), c.log);
  }
}

// ---- Copies ---------------------------------------------------------------------------------------
bool BlankSide(const render::Image &side) {
  for (unsigned char v : side.rgb) {
    if (v < 250) return false;
  }
  return true;
}

// Collated copies of a laid-out job are complete sets, each with its covers
// and trays, each on sheets of its own; uncollated copies are the printer's,
// so the filter writes the job once.
TEST(CopiesRender, CollatedCopiesAreCompleteSetsUncollatedArePrinted) {
  struct Case {
    const char *name;
    int pages;
    bool blocks;  // a poster's block pattern instead of page marks
    std::string options;
    size_t setSides;  // sides a set takes, a blank back included
  };
  const std::string grid =
      " com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
      "com.apple.print.PrintSettings.PMLayoutColumns..n.=2";
  const std::vector<Case> cases = {
      {"booklet with a printed front cover", 6, false,
       "TSDuplex=BookletL Binding=Long FrontCoverPage=True FrontCoverOption=PrintedSingle "
       "FrontCoverTray=Tray5",
       6},
      // The one-sided cover, then one body side on the front of a sheet.
      {"two-sided 4-up whose set ends on a front side", 4, false,
       "TSDuplex=Double Binding=Long FrontCoverPage=True FrontCoverOption=PrintedSingle "
       "FrontCoverTray=Tray5" + grid,
       3},
      {"4-up with a blank back cover", 5, false,
       "TSDuplex=Double Binding=Long BackCoverPage=True BackCoverOption=BlankPrinter "
       "BackCoverTray=Tray4" + grid,
       4},
      {"2x2 poster", 1, true, "Combination=2x2", 4},
  };
  const int copies = 3;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = MarkedDocument(c.pages, kW, kH, "pstops", c.blocks);
    Workspace ws1, ws3, wsU;
    Rendered one = RenderJob(ws1, doc, c.options, kDpi);
    Rendered sets = RenderJob(ws3, doc, c.options + " Collate=True", kDpi, copies);
    ASSERT_TRUE(one.error.empty()) << Describe(one);
    ASSERT_TRUE(sets.error.empty()) << Describe(sets);
    EXPECT_EQ(sets.filterStatus, 0);
    EXPECT_TRUE(sets.endsWithJobEnd);
    const size_t k = one.sides.size();
    const size_t length = c.setSides;
    ASSERT_EQ(sets.sides.size(), length * (copies - 1) + k) << Describe(sets);
    std::string trace;
    for (int set = 0; set < copies; ++set) {
      trace += LogTrace(one);
      for (size_t i = 0; i < length && set * length + i < sets.sides.size(); ++i) {
        const render::Image &side = sets.sides[set * length + i];
        if (i < k) {
          EXPECT_EQ(side.rgb, one.sides[i].rgb) << "set " << set << " side " << i;
        } else {
          EXPECT_TRUE(BlankSide(side)) << "set " << set << " side " << i;
          trace += "S ";
        }
      }
    }
    EXPECT_EQ(LogTrace(sets), trace);
    bool oneCopy = false;
    for (const render::LogEntry &e : sets.log) {
      auto it = e.request.find("NumCopies");
      if (it != e.request.end()) oneCopy = it->second == "1";
    }
    EXPECT_TRUE(oneCopy) << "the printer is told to make one copy of the sets";

    Rendered uncollated = RenderJob(wsU, doc, c.options + " Collate=False", kDpi, copies);
    EXPECT_EQ(uncollated.stream, one.stream) << "the printer repeats each sheet itself";
  }
}

// ---- Bad input -------------------------------------------------------------------------------------
TEST(BadInputRender, NoCrashAndTheJobEndStillComes) {
  const std::string marked = MarkedDocument(3, kW, kH, "pstops");
  std::string binary = marked;
  // Bytes the interpreter skips as comments but a scan would take for page
  // and trailer comments.
  const std::string data = std::string("%%Page: 9 9\n%%Trailer\n%\x01\x02\r%\x1b\n", 29);
  binary.insert(binary.find("%%Page: 2 2"),
                "%%BeginBinary: " + std::to_string(data.size()) + "\n" + data + "%%EndBinary\n");
  std::string noTrailer = marked.substr(0, marked.find("%%Trailer"));
  struct Case {
    const char *name;
    std::string document;
    std::string options;
    size_t sides;
  };
  const std::vector<Case> cases = {
      {"no page comments", "%!PS-Adobe-3.0\n/Helvetica findfont 40 scalefont setfont\n"
                           "100 100 moveto (x) show showpage\n",
       "TSDuplex=BookletL", 1},
      {"page count at the end", MarkedDocument(3, kW, kH, "pstops", false, true),
       "TSDuplex=BookletL", 2},
      {"binary section holding page and trailer comments", binary,
       "FrontCoverPage=True FrontCoverOption=BlankPrinter", 4},
      {"no trailer", noTrailer, "Combination=2x2", 12},
      {"declared far above the real count", marked,
       "com.apple.print.PrintSettings.PMTotalBeginPages..n.=2000000000 BackCoverPage=True "
       "BackCoverOption=PrintedSingle",
       3},
      {"rows and columns of 0", marked,
       "com.apple.print.PrintSettings.PMLayoutRows..n.=0 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=0 OHPInterleave=True "
       "OHPInterOption=BlankPrinter",
       6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    Rendered r = RenderJob(ws, c.document, c.options, kDpi);
    EXPECT_EQ(r.filterStatus, 0);
    EXPECT_TRUE(r.endsWithJobEnd);
    EXPECT_TRUE(r.error.empty()) << Describe(r);
    EXPECT_EQ(r.sides.size(), c.sides);
  }
}

}  // namespace

// ---- The road through CUPS ----------------------------------------------------------------
namespace {

bool HaveTool(const char *path) { return access(path, X_OK) == 0; }

// A PDF through cupsfilter with the sample PPD: CUPS's own filters, then
// ours, found through a private ServerBin; booklet chosen.
TEST(CupsRoadRender, PdfComesOutAsABooklet) {
  if (!HaveTool("/usr/sbin/cupsfilter") || !HaveTool("/usr/lib/cups/filter/pdftops")) {
    GTEST_SKIP() << "cupsfilter or CUPS's pdftops is not installed";
  }
  Workspace ws;
  const std::string dir = ws.Path();
  mkdir((dir + "/serverbin").c_str(), 0700);
  mkdir((dir + "/serverbin/filter").c_str(), 0700);
  if (DIR *d = opendir("/usr/lib/cups/filter")) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      symlink(("/usr/lib/cups/filter/" + n).c_str(), (dir + "/serverbin/filter/" + n).c_str());
    }
    closedir(d);
  }
  // cupsfilter passes its filters a fixed environment: the entry sets ours.
  const std::string wrapper = dir + "/serverbin/filter/psToTSZelPS";
  {
    std::ofstream w(wrapper);
    const char *strict = getenv("TESSARO_STRICT");
    w << "#!/bin/sh\nexport TESSARO_SYSROOT='" << dir << "/root' TMPDIR='" << dir
      << "/tmp' HOME='" << dir << "/home' TESSARO_STRICT='" << (strict ? strict : "")
      << "'\nexec '" << render::FilterProgram() << "' \"$@\"\n";
  }
  chmod(wrapper.c_str(), 0755);
  {
    std::ofstream c(dir + "/cups-files.conf");
    c << "ServerBin " << dir << "/serverbin\n";
  }
  {
    std::ofstream doc(dir + "/doc.ps");
    doc << MarkedDocument(4, kW, kH, "sample");
  }
  const std::string pdf = dir + "/doc.pdf";
  const std::string makePdf = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile='" +
                              pdf + "' '" + dir + "/doc.ps' >/dev/null 2>&1";
  ASSERT_EQ(system(makePdf.c_str()), 0);
  const std::string stream = dir + "/cups.out";
  const std::string run = "cupsfilter -c '" + dir + "/cups-files.conf' -p '" + render::SourceRoot() +
                          "/model/V380/TESSARO_veltra_V380.ppd' -m printer/foo -e -o TSDuplex=BookletL '" +
                          pdf + "' >'" + stream + "' 2>'" + dir + "/cups.err'";
  ASSERT_EQ(system(run.c_str()), 0);
  std::ifstream in(stream, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string end = "\x1b%-12345X@PJL EOJ";
  size_t start = out.find("%!"), endAt = out.find(end);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(endAt, std::string::npos);
  Rendered r = render::RenderStream(ws, out.substr(start, endAt - start), kDpi);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.sides.size(), 2u);
  const ReadingFrame frame{true, false};
  const int expected[2][2] = {{4, 1}, {2, 3}};  // left and right page of each side
  for (int side = 0; side < 2; ++side) {
    std::vector<PageMarks> marks = FindMarks(r.sides[side], kDpi);
    ASSERT_EQ(marks.size(), 2u) << "side " << side;
    for (const PageMarks &m : marks) {
      Found f = Locate(m, frame, 2, 1);
      EXPECT_TRUE(f.whole && f.upright) << "page " << m.page;
      ASSERT_GE(f.col, 0);
      ASSERT_LE(f.col, 1);
      EXPECT_EQ(m.page, expected[side][f.col]) << "side " << side;
    }
  }
}

}  // namespace
