/*
 * Checks the n-up rearrangement by running a small generated document through it and reading back
 * what was written. Grid makes the option text, RunNup carries document and options through one
 * complete pass, and the layout_test helpers turn the output into a compact trace of sides or a
 * list of its page comments. The fixture sets the global PPD pointer and generator type before
 * each test, because the code under test reads state that is not among its arguments. The last
 * test skips the pass and writes cell placements straight through a cache.
 */
#include "nup.h"

#include "filter_state.h"
#include "layout_trace.h"
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layout_test::Options;
using layout_test::SpooledDocument;
using layout_test::Streams;
using layout_test::Trace;

// The text ends in a blank so that a case can append further options directly. The declared page
// count is only a claim of the job: it may differ from the pages the document really has, as in
// the case that declares 1,000,000 for three pages.
std::string Grid(int rows, int columns, int declared) {
  return "com.apple.print.PrintSettings.PMLayoutRows..n.=" + std::to_string(rows) +
         " com.apple.print.PrintSettings.PMLayoutColumns..n.=" + std::to_string(columns) +
         " com.apple.print.PrintSettings.PMTotalBeginPages..n.=" + std::to_string(declared) + " ";
}

// The cell list is sized by the supported count, not the raw product of rows and columns: the 1 by
// 3 case asks for three faces and still expects one page a side. The list belongs to this
// function, which frees it after the pass; the output is read only once everything is written.
std::string RunNup(const std::string &document, const std::string &options) {
  Options o(options);
  Streams s(document);
  PageInfo *cells = pstCreateCellList(SupportedCellCount(iGetNupFaces(o.count(), o.options())));
  vRearrangeNupWithoutBooklet(cells, s.in(), s.out(), o.count(), o.options());
  vFreePageInfoList(cells);
  return s.Output();
}

class NupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPpdFileT = nullptr;
    gFilterType = kFilterTypePstops;
  }
  // The generator type is global, so it is put back for tests that expect an unknown generator.
  void TearDown() override { gFilterType = kFilterTypeUnknown; }
};

// In the traces a number is a page of the input and "|" ends a sheet side, so two bars with
// nothing between them mean an empty side. Six pages on a 2 by 2 grid give "1 2 3 4 | 5 6 |": the
// last side is ended although two of its cells stay empty.
TEST_F(NupTest, SidesCoversAndInterleaveSheets) {
  struct Case {
    const char *name;
    int pages;
    bool trailer;
    std::string options;
    std::string trace;
  };
  // Printed covers take their pages from the document: a double front cover uses pages 1 and 2,
  // and the 2-up body starts at page 3. Blank covers take none. With too large a declared count
  // the back cover must still get the real last page, page 3 of three.
  const std::vector<Case> cases = {
      {"four cells, six pages", 6, true, Grid(2, 2, 6), "1 2 3 4 | 5 6 |"},
      {"double front cover in a duplex job", 6, true,
       Grid(1, 2, 6) + "FrontCoverPage=True FrontCoverOption=PrintedDouble FrontCoverTray=Tray5 "
                       "TSDuplex=Double Binding=Long",
       "T38 plain D+ t- 1 | 2 | Tauto D+ t- 3 4 | 5 6 |"},
      {"single back cover after an odd number of duplex sides", 4, true,
       Grid(1, 1, 4) + "BackCoverPage=True BackCoverOption=PrintedSingle BackCoverTray=Tray2 "
                       "TSDuplex=Double Binding=Long",
       "1 | 2 | 3 | | T0 plain D- t- 4 | Tauto D+ t-"},
      {"blank front cover in a duplex job", 3, true,
       Grid(1, 2, 3) + "FrontCoverPage=True FrontCoverOption=BlankPrinter FrontCoverTray=Tray1 "
                       "TSDuplex=Double Binding=Short",
       "T3 plain | | Tauto 1 2 | 3 |"},
      {"printed interleave repeats each side", 3, true,
       Grid(1, 2, 3) + "OHPInterleave=True OHPInterOption=PrintedSingle OHPOpTray=Tray3",
       "1 2 | T1 plain 1 2 | Tauto 3 | T1 plain 3 | Tauto"},
      {"blank interleave after each side", 2, true,
       Grid(1, 1, 2) + "OHPInterleave=True OHPInterOption=BlankPrinter OHPOpTray=Tray3",
       "1 | T1 plain | Tauto 2 | T1 plain | Tauto"},
      {"declared count far above the document", 3, true,
       Grid(1, 2, 1000000) + "BackCoverPage=True BackCoverOption=PrintedSingle",
       "1 2 | Tauto plain D- t- 3 | Tauto D- t-"},
      {"fewer pages than the covers take", 1, true,
       Grid(1, 1, 1) + "FrontCoverPage=True FrontCoverOption=PrintedDouble BackCoverPage=True "
                       "BackCoverOption=PrintedDouble",
       "Tauto plain D+ t- 1 | | Tauto D- t- Tauto plain D+ t- | | Tauto D- t-"},
      {"document without trailer", 3, false, Grid(1, 2, 3), "1 2 | 3 |"},
      {"rows of 0 count as one row", 2, true, Grid(0, 4, 2), "1 2 |"},
      {"rows and columns of 0", 2, true, Grid(0, -3, 2), "1 | 2 |"},
      {"three cells are not drawn over each other", 2, true, Grid(1, 3, 2), "1 | 2 |"},
      {"no pages at all", 0, true, Grid(2, 2, 5), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = RunNup(SpooledDocument(c.pages, c.trailer), c.options);
    EXPECT_EQ(Trace(out), c.trace);
    EXPECT_TRUE(layout_test::EndsWithJobEnd(out));
    // A reverse search from position 0 can match only at the very start, so this demands that the
    // output begins with the job header.
    EXPECT_EQ(out.rfind("\x1b%-12345X@PJL JOB", 0), 0u);
  }
}

// The DSC comments describe the sheet sides written, not the input's pages:
// one "%%Page:" a side with ordinals 1, 2, 3..., and their number after
// "%%Trailer" for the header's "(atend)".
TEST_F(NupTest, PageCommentsCountTheSheetSides) {
  struct Case {
    const char *name;
    int pages;
    std::string options;
    int sides;
  };
  // The expected sides can be worked out by hand. Three pages 2-up need two sides, and the blank
  // two-sided cover adds two, giving 4. Six pages behind a printed cover leave five for 4-up, so
  // two sides, plus one for each cover, again 4.
  const std::vector<Case> cases = {
      {"2-up with printed interleave sheets", 2,
       Grid(1, 2, 2) + "OHPInterleave=True OHPInterOption=PrintedSingle", 2},
      {"blank two-sided front cover, then 2-up", 3,
       Grid(1, 2, 3) + "TSDuplex=Double Binding=Long FrontCoverPage=True "
                       "FrontCoverOption=BlankPrinter",
       4},
      {"4-up behind a printed cover, blank back cover", 6,
       Grid(2, 2, 6) + "FrontCoverPage=True FrontCoverOption=PrintedSingle BackCoverPage=True "
                       "BackCoverOption=BlankPrinter",
       4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = RunNup(SpooledDocument(c.pages), c.options);
    const layout_test::DscPages dsc = layout_test::ReadDscPages(out);
    EXPECT_EQ(dsc.ordinals, layout_test::Ordinals(c.sides));
    EXPECT_EQ(dsc.sides, c.sides);
    // Comparing with a list of one element makes a missing or repeated count fail as well as a
    // wrong one.
    EXPECT_EQ(dsc.counts, std::vector<int>{c.sides});
    // If "(atend)" is missing, find returns npos, the largest value, and the comparison fails too.
    EXPECT_LT(out.find("%%Pages: (atend)\n"), out.find("%%EndComments"));
    EXPECT_NE(out.find("%%Trailer\n%%Pages: " + std::to_string(c.sides) + "\n%%EOF\n"),
              std::string::npos);
  }
}

TEST_F(NupTest, ShowpageIsTakenOverBeforeTheProlog) {
  std::string out = RunNup(SpooledDocument(2), Grid(1, 2, 2));
  size_t definitions = out.find("userdict/ESPshowpage known not");
  // This has to stop the test, since npos would pass the later check that the definitions come
  // after "%%BeginProlog".
  ASSERT_NE(definitions, std::string::npos);
  EXPECT_LT(definitions, out.find("/p 1 def"));
  EXPECT_GT(definitions, out.find("%%BeginProlog"));
  EXPECT_NE(out.find("%%Pages: (atend)\n"), std::string::npos);
  // A cell is turned, placed and clipped before the page body.
  EXPECT_NE(out.find("userdict/ESPsave save put\n12.0 12.0 translate\n0.0 818.0 translate -90 "
                     "rotate\n"),
            std::string::npos);
}

// A kept cell text is used again only for the very same numbers: a slot
// asked for other numbers (even a zero of the other sign, which prints "-0.0")
// writes their own lines.
TEST_F(NupTest, KeptCellLinesAreTheLinesOfTheirOwnNumbers) {
  // Builds the expected text without the cache, formatting the numbers afresh every time.
  auto direct = [](const CellPlacementLines &l) {
    char text[512];
    std::string s = "12.0 12.0 translate\n";
    if (l.turned) {
      snprintf(text, sizeof text, "%.1f %.1f translate %d rotate\n", l.turnX, l.turnY, l.turnAngle);
      s.append(text);
    }
    snprintf(text, sizeof text, "%.1f %.1f translate %.03f %.03f scale\n0 0 %.1f %.1f ESPrc\n", l.x,
             l.y, l.sx, l.sy, l.clipW, l.clipH);
    s.append(text);
    return s;
  };
  CellPlacementLines a;
  a.turned = true;
  a.turnY = 818.0f;
  a.turnAngle = -90;
  a.x = 0.0f;
  a.y = 409.5f;
  a.sx = a.sy = 0.485f;
  a.clipW = 595.0f;
  a.clipH = 842.0f;
  CellPlacementLines negativeZero = a;
  // The two zeros compare equal as floats but print differently, so a cache that compared with ==
  // would hand out the wrong line here.
  negativeZero.x = -0.0f;
  CellPlacementLines unturned = a;
  // The turn values stay in the record but must not be written, so the flag has to count as part
  // of what is compared.
  unturned.turned = false;
  CellPlacementLines wider = a;
  // At three decimals this still prints as 0.485: the number differs from that of the first
  // record, the text does not.
  wider.sx = 0.4851f;
  PlacementCache cache;
  Streams s("");
  std::string expected;
  // Each round ends with the first record in the slot, so the next round starts against that one.
  // Rounds with the same record may reuse its text; the others must replace it and then have it
  // replaced back.
  for (const CellPlacementLines *l : {&a, &a, &negativeZero, &a, &unturned, &wider, &wider, &a}) {
    WriteCellPlacement(s.out(), &cache, 3, *l);
    WriteCellPlacement(s.out(), &cache, 3 + PlacementCache::kSlots, a);  // the same slot
    expected.append(direct(*l));
    expected.append(direct(a));
  }
  EXPECT_EQ(s.Output(), expected);
  // Looks at the expected text, to make sure the negative zero really produced a line of its own.
  EXPECT_NE(expected.find("-0.0 409.5 translate"), std::string::npos);
}

}  // namespace
