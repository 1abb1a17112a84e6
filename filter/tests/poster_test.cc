/*
 * Sends small spooled documents through the poster conversion and examines the PostScript that
 * comes out. The first test compares a short trace of pages, trays and sheet ends, the second
 * checks the page comments, and the third searches the raw output for tile placements and frames.
 * The conversion reads global state besides its options, so the fixture sets that state before a
 * test and resets the filter type afterwards.
 */
#include "poster.h"

#include "filter_state.h"
#include "layout_trace.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using layout_test::Options;
using layout_test::SpooledDocument;
using layout_test::Streams;
using layout_test::Trace;

// The option list and both streams live until the output has been copied into the returned string.
std::string RunPoster(const std::string &document, const std::string &options) {
  Options o(options);
  Streams s(document);
  vConvertPosterDocument(s.in(), s.out(), o.count(), o.options());
  return s.Output();
}

class PosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPpdFileT = nullptr;
    gFilterType = kFilterTypePstops;
  }
  void TearDown() override { gFilterType = kFilterTypeUnknown; }
};

// A separator is added only once something has been written, so the result has no blank at either
// end and 0 repetitions give an empty string.
std::string Repeat(const std::string &s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (out.empty() ? "" : " ") + s;
  return out;
}

TEST_F(PosterTest, TilesCoversAndInterleave) {
  struct Case {
    const char *name;
    int pages;
    std::string options;
    std::string trace;
  };
  // A number in a trace is the page drawn, and a bar ends a sheet side. One page at 2x2 therefore
  // gives page 1 four times. Printed covers use up pages: of three pages, 1 and 3 become covers
  // and only page 2 is tiled. With a single page the front cover takes it and the back cover stays
  // empty. Layout rows, columns and the declared page count have no influence here.
  const std::vector<Case> cases = {
      {"2x2, one page", 1, "Combination=2x2", "1 | 1 | 1 | 1 |"},
      {"1x2, two pages", 2, "Combination=1x2", "1 | 1 | 2 | 2 |"},
      {"3x3 with a blank interleave sheet after each tile", 1,
       "Combination=3x3 OHPInterleave=True OHPInterOption=BlankPrinter OHPOpTray=Tray2",
       Repeat("1 | T0 plain | Tauto", 9)},
      {"printed interleave repeats the tile", 1,
       "Combination=1x2 OHPInterleave=True OHPInterOption=PrintedSingle",
       "1 | Tauto plain 1 | Tauto 1 | Tauto plain 1 | Tauto"},
      {"printed covers take the first and last page at their own size", 3,
       "Combination=1x2 FrontCoverPage=True FrontCoverOption=PrintedSingle BackCoverPage=True "
       "BackCoverOption=PrintedSingle",
       "Tauto plain D- t- 1 | Tauto D- t- 2 | 2 | Tauto plain D- t- 3 | Tauto D- t-"},
      {"a page is never both covers", 1,
       "Combination=2x2 FrontCoverPage=True FrontCoverOption=PrintedSingle BackCoverPage=True "
       "BackCoverOption=PrintedSingle",
       "Tauto plain D- t- 1 | Tauto D- t- Tauto plain D- t- Tauto D- t-"},
      {"rows of 0 and a huge declared count", 1,
       "Combination=2x2 com.apple.print.PrintSettings.PMLayoutRows..n.=0 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=3 "
       "com.apple.print.PrintSettings.PMTotalBeginPages..n.=2147483647",
       "1 | 1 | 1 | 1 |"},
      {"no pages", 0, "Combination=4x4", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunPoster(SpooledDocument(c.pages), c.options);
    EXPECT_EQ(Trace(out), c.trace);
    // This holds for a document without pages as well: its trace is empty, but the job is still
    // closed.
    EXPECT_TRUE(layout_test::EndsWithJobEnd(out));
  }
}

// One "%%Page:" a sheet side, a printed interleave sheet included, and the
// sides' number after the trailer.
TEST_F(PosterTest, PageCommentsCountTheSheetSides) {
  const std::string out =
      RunPoster(SpooledDocument(2), "Combination=1x2 OHPInterleave=True OHPInterOption=PrintedSingle "
                                    "FrontCoverPage=True FrontCoverOption=BlankPrinter");
  const layout_test::DscPages dsc = layout_test::ReadDscPages(out);
  // Two pages, two tiles per page and two sides per tile make 8, and the cover makes 9.
  const int sides = 1 + 2 * 2 * 2;  // the cover, then each tile and its interleave sheet
  EXPECT_EQ(dsc.ordinals, layout_test::Ordinals(sides));
  // The expected list has one element, so a second count in the output would fail as well.
  EXPECT_EQ(dsc.counts, std::vector<int>{sides});
}

TEST_F(PosterTest, EachTileShowsItsOwnPartAndTheFrame) {
  for (int generator : {kFilterTypeCgpdftops, kFilterTypePstops, kFilterTypeTexttops}) {
    for (const char *rotate : {"", "Rotate180=True"}) {
      SCOPED_TRACE(std::to_string(generator) + rotate);
      gFilterType = generator;
      std::string out = RunPoster(SpooledDocument(1),
                                  std::string("Combination=4x4 TSBorderLine=True ") + rotate);
      std::istringstream lines(out);
      std::string line;
      // A set drops repeated lines, so a size of 16 proves that no two of the 4x4 tiles share a
      // placement. Lines beginning with "12.0 12.0" are left out of this count.
      std::set<std::string> placements;
      while (std::getline(lines, line)) {
        if (line.find(" scale") != std::string::npos && line.find("translate") != std::string::npos &&
            line.rfind("12.0 12.0", 0) != 0) {
          placements.insert(line);
        }
      }
      EXPECT_EQ(placements.size(), 16u);
      size_t frames = 0;
      for (size_t at = out.find("[2.5 2.5] 0 setdash"); at != std::string::npos;
           at = out.find("[2.5 2.5] 0 setdash", at + 1)) {
        ++frames;
      }
      EXPECT_EQ(frames, 16u);
      // The frame is drawn after the page's grestore and before the sheet is shown, so it lies
      // over the tile and ignores its scaling. It is inset by 12.24 on each side: 595 - 24.48 =
      // 570.52 and 842 - 24.48 = 817.52.
      EXPECT_NE(out.find("grestore\ngsave\n[2.5 2.5] 0 setdash\n0.12 setlinewidth 0 setgray "
                         "newpath\n12.24 12.24 570.52 817.52 ESPrs\ngrestore\nESPshowpage\n"),
                std::string::npos);
    }
  }
}

}  // namespace
