// Jobs as a Linux user prints them: PDFs and enscript text through CUPS's own
// filters to ours, by cupsfilter or by a private cupsd with lp
// (TESSARO_RENDER_ROAD), printed by Ghostscript and judged as a reader
// judges the sheets: every page on the sheet, none cut, upright, in reading
// order, from the trays and with the duplex the job asks for.
#include "render_harness.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using render::Found;
using render::Locate;
using render::MarkedDocument;
using render::PageMarks;
using render::ReadingFrame;
using render::Rendered;
using render::Workspace;

// Drives the whole printing path with a table of jobs. The test draws the source documents, writes
// the table to a list, and has one outside program turn every entry into a device stream. It then
// cuts the PostScript out of each stream, renders it at this resolution and hands the sides to
// that job's own judge. Judges compare page positions through the shared layout check, or read the
// device settings in force on each side. The same resolution must reach both the renderer and the
// mark finder, since marks are located in pixels.
constexpr int kDpi = 30;
constexpr int kW = 595, kH = 842;  // A4, the queue's paper
constexpr int kLetterW = 612, kLetterH = 792;
// Six pages leave gaps that show the filling order: a 4-up job ends with a half-filled side, and a
// booklet has eight places, so two stay blank.
constexpr int kPages = 6;

// A file that cannot be opened gives an empty string, not an error, so callers notice a missing
// stream only when they search its text.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pages a reader finds in each cell of each side (0 for an empty cell),
// cells numbered row by row from the top left of the frame.
using Sides = std::vector<std::vector<int>>;

// Columns and rows are counted within the reading frame, not along the edges of the paper, so one
// sheet can have different layouts depending on how it is held.
struct Layout {
  ReadingFrame frame;
  int columns, rows;
};

// The shape of a cell decides the frame. A quarter of A4 is about 297 by 421 points, so portrait
// pages fill it upright while landscape pages need the sheet turned. A half is 595 by 421, so
// there it is the landscape pages that stand upright and the portrait ones that need the turn.
const Layout kUpright2x2{{false, false}, 2, 2};
const Layout kTurned2x2{{true, false}, 2, 2};
const Layout kTurned2x1{{true, false}, 2, 1};  // portrait pages side by side
const Layout kStacked{{false, false}, 1, 2};   // landscape pages one above the other

// Fatal checks here leave only this function; the caller's loop over jobs goes on.
void ExpectSides(const Rendered &r, const Layout &layout, const Sides &expected) {
  ASSERT_EQ(r.sides.size(), expected.size());
  for (size_t s = 0; s < expected.size(); ++s) {
    // Zero marks a cell where no page was found, so a blank side needs no special case.
    std::vector<int> cells(static_cast<size_t>(layout.columns * layout.rows), 0);
    for (const PageMarks &m : render::FindMarks(r.sides[s], kDpi)) {
      SCOPED_TRACE("side " + std::to_string(s) + " page " + std::to_string(m.page));
      const Found f = Locate(m, layout.frame, layout.columns, layout.rows);
      EXPECT_TRUE(f.whole) << "the page is cut";
      EXPECT_TRUE(f.upright);
      // This must come before the cell is indexed: a page beyond the grid would otherwise write
      // outside the vector. The failure is not fatal, so the other pages of the side are still
      // judged.
      if (f.col < 0 || f.col >= layout.columns || f.row < 0 || f.row >= layout.rows) {
        ADD_FAILURE() << "the page lies off the sheet";
        continue;
      }
      // Row-major index: in a 2 by 2 layout, row 1 and column 0 give cell 2, where page 3 of {1,
      // 2, 3, 4} belongs.
      cells[static_cast<size_t>(f.row * layout.columns + f.col)] = m.page;
    }
    std::vector<int> want = expected[s];
    // Lets the tables drop trailing blanks: {5, 6} on a 2 by 2 side becomes {5, 6, 0, 0}, and {} a
    // wholly blank side.
    want.resize(cells.size(), 0);
    EXPECT_EQ(cells, want) << "side " << s;
  }
}

// An absent key gives "-", which stays distinct from the value "null" that some jobs expect to
// find set.
std::string Value(const std::map<std::string, std::string> &in, const char *key) {
  auto it = in.find(key);
  return it == in.end() ? "-" : it->second;
}

// The name is also the stem of the output file, so it must be unique. Name, document and options
// go into a tab-separated line, so none of them may hold a tab or a line break.
struct Job {
  std::string name;
  std::string document;  // file in the workspace
  int copies;
  std::string options;
  std::function<void(const Rendered &)> judge;
};

// The trailing space matters, because grid options are appended directly. The blank cover is why
// the expected sides of these jobs start with {}.
const char *const kCover = "FrontCoverPage=True FrontCoverOption=BlankPrinter ";
const char *const kGrid2x2 =
    "com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
    "com.apple.print.PrintSettings.PMLayoutColumns..n.=2";
const char *const kGrid1x2 =
    "com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
    "com.apple.print.PrintSettings.PMLayoutColumns..n.=2";

// The judges run after this function has returned, so they may use file constants or captured
// copies, but no reference to a local.
std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  const std::string booklet = "TSDuplex=BookletL Binding=Long";
  // A Letter PDF on the A4 queue.
  jobs.push_back({"letter_4up", "letter.pdf", 1, std::string(kCover) + kGrid2x2, [](const Rendered &r) {
                    ExpectSides(r, kUpright2x2, {{}, {1, 2, 3, 4}, {5, 6}});
                  }});
  jobs.push_back({"letter_booklet", "letter.pdf", 1, booklet, [](const Rendered &r) {
                    // Six pages are made up to eight, and facing places add up to nine: 8 and 1, 2
                    // and 7, 6 and 3, 4 and 5. Places 7 and 8 hold no page and are expected as 0.
                    ExpectSides(r, kTurned2x1, {{0, 1}, {2, 0}, {6, 3}, {4, 5}});
                  }});
  jobs.push_back({"letter_poster", "blocks.pdf", 1, "Combination=2x2", [](const Rendered &r) {
                    ASSERT_EQ(r.sides.size(), 4u);
                    for (int t = 0; t < 4; ++t) {
                      // Each tile shows the quarter of the block pattern that falls on it.
                      const render::Image &side = r.sides[t];
                      int bc = -1, br = -1;
                      // The check on the result is needed: -1 / 4 is 0 in C++, so an unset block
                      // number would pass for the first half.
                      ASSERT_TRUE(render::BlockAt(side, side.width / 2, side.height / 2, &bc, &br))
                          << "tile " << t;
                      // Blocks 0 to 3 form one half and 4 to 7 the other. Tile 0 must show columns
                      // 0 to 3 of rows 4 to 7, tile 3 columns 4 to 7 of rows 0 to 3.
                      EXPECT_EQ(bc / 4, t % 2) << "tile " << t;
                      EXPECT_EQ(br / 4, 1 - t / 2) << "tile " << t;
                    }
                  }});
  // A landscape PDF, which pdftopdf turns onto the portrait paper.
  const std::string landscape = " TSDocumentOrientation=2";
  // The job asks for one row of two columns, yet the pages are expected one above the other, as
  // landscape pages fit the halves of a portrait sheet.
  jobs.push_back({"landscape_2up", "landscape.pdf", 1, kCover + std::string(kGrid1x2) + landscape,
                  [](const Rendered &r) { ExpectSides(r, kStacked, {{}, {1, 2}, {3, 4}, {5, 6}}); }});
  jobs.push_back({"landscape_4up", "landscape.pdf", 1, kCover + std::string(kGrid2x2) + landscape,
                  [](const Rendered &r) { ExpectSides(r, kTurned2x2, {{}, {1, 2, 3, 4}, {5, 6}}); }});
  jobs.push_back({"landscape_booklet", "landscape.pdf", 1, booklet + landscape, [](const Rendered &r) {
                    // The same pairs as in the portrait booklet, listed top then bottom: 1 over 8,
                    // 7 over 2, 3 over 6, 5 over 4.
                    ExpectSides(r, kStacked, {{1, 0}, {0, 2}, {3, 6}, {5, 4}});
                  }});
  // enscript's landscape text says so itself.
  jobs.push_back({"enscript_2up", "enscript.ps", 1, kCover + std::string(kGrid1x2),
                  [](const Rendered &r) { ExpectSides(r, kStacked, {{}, {1, 2}, {3, 4}, {5, 6}}); }});
  // No orientation option is passed, yet the expected sides equal those of the landscape PDF.
  jobs.push_back({"enscript_4up", "enscript.ps", 1, kCover + std::string(kGrid2x2),
                  [](const Rendered &r) { ExpectSides(r, kTurned2x2, {{}, {1, 2, 3, 4}, {5, 6}}); }});
  // Three collated copies of a booklet behind a printed front cover: three
  // booklets, each fed its cover from the cover tray.
  jobs.push_back({"collated_booklet", "a4.pdf", 3,
                  booklet + " collate=true FrontCoverPage=True FrontCoverOption=PrintedSingle "
                            "FrontCoverTray=Tray5",
                  [](const Rendered &r) {
                    // Page 1 is the cover, with a blank back. The other five pages make an
                    // eight-place booklet of their own, so page 2 takes its first place and pages
                    // 5 and 6 meet in the middle.
                    const Sides set = {{0, 1}, {0, 0}, {0, 2}, {3, 0}, {0, 4}, {5, 6}};
                    Sides three;
                    for (int i = 0; i < 3; ++i) three.insert(three.end(), set.begin(), set.end());
                    ExpectSides(r, kTurned2x1, three);
                    const auto force = render::RequestsInForce(r);
                    ASSERT_EQ(force.size(), three.size());
                    // Each copy has six sides. Sides 0 and 1, 6 and 7, 12 and 13 belong to covers;
                    // in between, the cover's tray must be given up again, or the body would be
                    // fed from it.
                    for (size_t s = 0; s < force.size(); ++s) {
                      EXPECT_EQ(Value(force[s], "MediaPosition"), s % 6 < 2 ? "38" : "null")
                          << "side " << s;
                    }
                  }});
  // After a printed cover the body is two-sided on the edge its binding
  // names, for every binding and for the PPD's default (Long).
  for (const auto &[binding, tumble] : std::vector<std::pair<std::string, std::string>>{
           {"Long", "false"}, {"Short", "true"}, {"LeftBinding", "false"},
           {"RightBinding", "false"}, {"TopBinding", "true"}, {"", "false"}}) {
    // A structured binding cannot be captured by a lambda in C++17, and the judge outlives the
    // loop, so it gets its own copy.
    const std::string tumbleWanted = tumble;
    jobs.push_back({"binding_" + (binding.empty() ? std::string("default") : binding), "a4.pdf", 1,
                    "TSDuplex=Double FrontCoverPage=True FrontCoverOption=PrintedSingle "
                    "FrontCoverTray=Tray5" +
                        (binding.empty() ? std::string() : " Binding=" + binding),
                    [tumbleWanted](const Rendered &r) {
                      const auto force = render::RequestsInForce(r);
                      // With fewer sides the loop below would check nothing and the job would pass
                      // without a body.
                      ASSERT_GE(force.size(), 2u);
                      EXPECT_EQ(Value(force[0], "Duplex"), "false") << "the cover is one-sided";
                      for (size_t s = 1; s < force.size(); ++s) {
                        EXPECT_EQ(Value(force[s], "Duplex"), "true") << "side " << s;
                        EXPECT_EQ(Value(force[s], "Tumble"), tumbleWanted) << "side " << s;
                      }
                    }});
  }
  // The body's tray, on a plain job and after a cover from another tray.
  jobs.push_back({"tray3", "a4.pdf", 1, "TSInputSlot=Tray3", [](const Rendered &r) {
                    const auto force = render::RequestsInForce(r);
                    ASSERT_EQ(force.size(), static_cast<size_t>(kPages));
                    for (const auto &side : force) EXPECT_EQ(Value(side, "MediaPosition"), "1");
                  }});
  jobs.push_back({"tray3_cover", "a4.pdf", 1,
                  "TSInputSlot=Tray3 FrontCoverPage=True FrontCoverOption=PrintedSingle "
                  "FrontCoverTray=Tray5",
                  [](const Rendered &r) {
                    const auto force = render::RequestsInForce(r);
                    ASSERT_EQ(force.size(), static_cast<size_t>(kPages));
                    EXPECT_EQ(Value(force[0], "MediaPosition"), "38");
                    for (size_t s = 1; s < force.size(); ++s) {
                      EXPECT_EQ(Value(force[s], "MediaPosition"), "1") << "side " << s;
                    }
                  }});
  // The only layout whose second frame flag is set: each side holds one page, still in order 1 to
  // 6, but read from the opposite edge.
  jobs.push_back({"rotate180", "a4.pdf", 1, "Rotate180=True", [](const Rendered &r) {
                    Sides sides;
                    for (int p = 1; p <= kPages; ++p) sides.push_back({p});
                    ExpectSides(r, {{false, true}, 1, 1}, sides);
                  }});
  return jobs;
}

TEST(MustShowRoad, JobsComeOutAsAReaderExpects) {
  const char *road = getenv("TESSARO_RENDER_ROAD");
  if (road == nullptr || *road == 0) GTEST_SKIP() << "TESSARO_RENDER_ROAD names no road";
  Workspace ws;
  const std::string dir = ws.Path();
  ASSERT_TRUE(render::PdfDocument(ws, MarkedDocument(kPages, kLetterW, kLetterH, "sample"),
                                  kLetterW, kLetterH, dir + "/letter.pdf"));
  // A single page with the block pattern, used by the poster job.
  ASSERT_TRUE(render::PdfDocument(ws, MarkedDocument(1, kW, kH, "sample", true), kW, kH,
                                  dir + "/blocks.pdf"));
  ASSERT_TRUE(render::PdfDocument(ws, MarkedDocument(kPages, kH, kW, "sample"), kH, kW,
                                  dir + "/landscape.pdf"));
  ASSERT_TRUE(
      render::PdfDocument(ws, MarkedDocument(kPages, kW, kH, "sample"), kW, kH, dir + "/a4.pdf"));
  {
    const std::string text = render::EnscriptLandscapeDocument(ws, kPages);
    ASSERT_FALSE(text.empty()) << "enscript failed";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program reads it.
    std::ofstream(dir + "/enscript.ps", std::ios::binary) << text;
  }
  const std::vector<Job> jobs = Jobs();
  {
    // The enclosing block closes the list, and so flushes it, before the program starts.
    std::ofstream list(dir + "/jobs.list");
    for (const Job &j : jobs) {
      list << j.name << "\t" << dir << "/" << j.document << "\t" << j.copies << "\t" << j.options
           << "\n";
    }
  }
  mkdir((dir + "/out").c_str(), 0700);
  const std::string log = dir + "/print-jobs.log";
  const int status = render::RunProgram(
      {"python3", render::SourceRoot() + "/tests/cups/print-jobs", road, dir + "/jobs.list",
       dir + "/out"},
      nullptr, log, log, 600);
  // Status 77 is the usual code for a skipped test; the log then gives the reason.
  if (status == 77) GTEST_SKIP() << ReadAll(log);
  ASSERT_EQ(status, 0) << ReadAll(log);
  for (const Job &j : jobs) {
    SCOPED_TRACE(j.name + " (" + j.options + ")");
    const std::string stream = ReadAll(dir + "/out/" + j.name + ".prn");
    // The job stream wraps the PostScript in PJL, which Ghostscript must not be given: the slice
    // runs from the first "%!" up to the escape sequence before the end-of-job command.
    const size_t start = stream.find("%!"), end = stream.find("\x1b%-12345X@PJL EOJ");
    ASSERT_NE(start, std::string::npos) << "no PostScript in the job stream";
    ASSERT_NE(end, std::string::npos) << "no PJL job end";
    // The length is an unsigned difference and would wrap round if the end came first.
    ASSERT_LT(start, end);
    const Rendered r = render::RenderStream(ws, stream.substr(start, end - start), kDpi);
    ASSERT_TRUE(r.error.empty()) << r.error;
    j.judge(r);
  }
}

}  // namespace
