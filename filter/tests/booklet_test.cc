/*
 * Checks the booklet layout on documents held in memory, without starting the filter program.
 * RunBooklet chains the two passes: the first turns a document into spool file B, whose pages
 * already stand in sheet order with blanks filled in, and the second puts two of those pages on
 * each side. Most checks compare short traces of these streams. The last test takes the other
 * route, planning and writing straight from the document, and holds it to the bytes of the two
 * passes. The passes take the filter type from a global, so the fixture sets it before each test.
 */
#include "booklet.h"

#include "filter_state.h"
#include "layout_trace.h"
#include "page_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layout_test::Options;
using layout_test::SpooledDocument;
using layout_test::Streams;
using layout_test::Trace;

// Both passes: returns spool file B and the final output.
std::pair<std::string, std::string> RunBooklet(const std::string &document,
                                               const std::string &options) {
  Options o(options);
  Streams first(document);
  vConvertBookletFirstPass(first.in(), first.out(), o.count(), o.options());
  std::string spoolB = first.Output();
  Streams second(spoolB);
  // Two cells, one for each half of a sheet side. The list belongs to the caller and is freed
  // after the second pass.
  PageInfo *cells = pstCreateCellList(2);
  vRearrange2upWithBooklet(cells, second.in(), second.out(), o.count(), o.options());
  vFreePageInfoList(cells);
  return {spoolB, second.Output()};
}

class BookletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPpdFileT = nullptr;
    gFilterType = kFilterTypePstops;
  }
  void TearDown() override { gFilterType = kFilterTypeUnknown; }
};

// Five pages need two folded sheets, so eight positions. Left binding pairs them as (8,1) (2,7)
// (6,3) (4,5); with 6, 7 and 8 missing, the sides hold 1, then 2, then 3, then 4 and 5. Right
// binding starts from the innermost side.
TEST_F(BookletTest, SheetOrderAndCoverTrays) {
  struct Case {
    const char *name;
    int pages;
    std::string options;
    std::string spoolB;  // pages of spool file B, 0 for blank
    std::string output;  // trace with the side labels
  };
  const std::vector<Case> cases = {
      {"five pages, left binding", 5, "TSDuplex=BookletL", "1 2 3 4 5",
       "L(0,1) 1 | L(2,3) 2 | L(4,5) 3 | L(6,7) 4 5 |"},
      {"five pages, right binding", 5, "TSDuplex=BookletR", "5 4 3 2 1",
       "L(0,1) 5 4 | L(2,3) 3 | L(4,5) 2 | L(6,7) 1 |"},
      {"single front cover, left binding", 3,
       "TSDuplex=BookletL FrontCoverPage=True FrontCoverOption=PrintedSingle FrontCoverTray=Tray5",
       "1 2 3", "T38 plain L(0,1) 1 | L(2,3) | Tauto L(4,5) 2 | L(6,7) 3 |"},
      {"back cover only, upper binding", 2,
       "TSDuplex=BookletU BackCoverPage=True BackCoverOption=PrintedSingle BackCoverTray=Tray4",
       "1 2", "L(0,1) | L(2,3) 1 | T2 plain L(4,5) | T2 plain L(6,7) 2 |"},
      {"no pages", 0, "TSDuplex=BookletL", "", ""},
      {"declared count far above the document", 2,
       "TSDuplex=BookletD com.apple.print.PrintSettings.PMTotalBeginPages..n.=99999999", "1 2",
       "L(0,1) 1 | L(2,3) 2 |"},
  };
  // The last case declares 99999999 pages for two; four sides would already be too many, as the
  // sheets must follow the pages found.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto [spoolB, out] = RunBooklet(SpooledDocument(c.pages), c.options);
    EXPECT_EQ(Trace(spoolB), c.spoolB);
    EXPECT_EQ(Trace(out, true), c.output);
    EXPECT_TRUE(layout_test::EndsWithJobEnd(out));
  }
}

TEST_F(BookletTest, BlankPositionsInSpoolFileB) {
  auto [spoolB, out] = RunBooklet(SpooledDocument(5), "TSDuplex=BookletL");
  // blank, 1, 2, blank, blank, 3, 4, 5
  std::string blanks;
  size_t at = 0;
  int ordinal = 0;
  // Stepping one byte past each match finds the next comment. The ten bytes compared include the
  // star that marks a blank, and the ordinals are strung together, so blanks at 1, 4 and 5 read
  // "145".
  while ((at = spoolB.find("%%Page: ", at)) != std::string::npos) {
    ++ordinal;
    if (spoolB.compare(at, 10, "%%Page: * ") == 0) blanks += std::to_string(ordinal);
    ++at;
  }
  EXPECT_EQ(blanks, "145");
  EXPECT_NE(spoolB.find("%%Pages: 8 0\n"), std::string::npos);
  // Eight positions at two a side give four output pages.
  EXPECT_NE(out.find("%%Pages: 4 0\n"), std::string::npos);
  EXPECT_NE(out.find("userdict/showpage/ESPshowpage load put\n"), std::string::npos);
}

// The document of SpooledDocument(5) with text put into the body of a page.
std::string WithBodyText(int page, const std::string &text, bool trailer = true) {
  // The page must be 1 to 5, because the place of insertion is found by that page's body marker.
  std::string doc = SpooledDocument(5, trailer);
  const std::string body = "(body " + std::to_string(page) + ") pop\n";
  return doc.insert(doc.find(body) + body.size(), text);
}

// Pages taken in sheet order straight from spool file A must give what the
// two passes through spool file B give; where they cannot be moved, the plan
// must be refused.
TEST_F(BookletTest, PlanFromSpoolFileAGivesWhatSpoolFileBGives) {
  // These look like page, trailer and document comments, but the exact byte count in front makes
  // them data. Reading them as comments would add a page or leave a document open.
  const std::string counted = "%%Page: 9 9\n%%Trailer\n%%BeginDocument: x\n";
  const struct {
    const char *name;
    std::string document;
    bool movable;
  } cases[] = {
      {"plain pages", SpooledDocument(5), true},
      {"one page", SpooledDocument(1), true},
      {"no trailer", SpooledDocument(5, false), true},
      {"closed embedded document",
       WithBodyText(2, "%%BeginDocument: x\n%%Page: 1 1\n%%EndDocument\n"), true},
      {"counted section holding comments",
       WithBodyText(3, "%%BeginBinary: " + std::to_string(counted.size()) + "\n" + counted), true},
      {"counted lines", WithBodyText(4, "%%BeginData: 2 ASCII Lines\n%%Page: 7 7\n%%EOF\n"),
       true},
      {"setup end inside a page", WithBodyText(2, "%%EndSetup\n"), true},
      {"embedded document left open", WithBodyText(2, "%%BeginDocument: x\n"), false},
      {"counted section past the end", WithBodyText(5, "%%BeginBinary: 99999\n"), false},
      {"counted lines past the end", WithBodyText(5, "%%BeginData: 99 ASCII Lines\n"), false},
      {"prolog inside a page", WithBodyText(3, "%%BeginProlog\n"), false},
      {"page box and no document box", WithBodyText(2, "%%PageBoundingBox: 0 0 842 595\n"),
       false},
      {"page comment longer than a line piece",
       WithBodyText(2, "%%Page: " + std::string(5000, 'x') + " 3\n(long) pop\n"), false},
  };
  const char *const layouts[] = {
      "TSDuplex=BookletL",
      "TSDuplex=BookletR FrontCoverPage=True FrontCoverOption=PrintedSingle FrontCoverTray=Tray5",
      "TSDuplex=BookletU BackCoverPage=True BackCoverOption=PrintedSingle BackCoverTray=Tray4",
  };
  for (const auto &c : cases) {
    for (const char *layout : layouts) {
      SCOPED_TRACE(std::string(c.name) + ", " + layout);
      const std::string viaB = RunBooklet(c.document, layout).second;
      Options o(layout);
      Streams a(c.document);
      const bool planned = bPlanBookletFromSpool(a.in(), o.count(), o.options());
      EXPECT_EQ(planned, c.movable);
      // A refused plan has nothing to write; the two passes remain the route for such a document.
      if (!planned) continue;
      vWritePlannedBooklet(a.in(), a.out(), o.count(), o.options());
      // Comparing inside EXPECT_TRUE keeps a failure to the two short traces instead of both whole
      // streams.
      EXPECT_TRUE(a.Output() == viaB) << Trace(a.Output(), true) << "\n" << Trace(viaB, true);
    }
  }
}

}  // namespace
