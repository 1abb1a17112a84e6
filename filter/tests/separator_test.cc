/*
 * Checks three independent parts of the separator code: the sheet count, the header page with its
 * string escaping, and the turning of page measurements. The first two work from an option list,
 * the third from global page variables that the test must set itself.
 */
#include "separator.h"

#include "layout_trace.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

using layout_test::Options;

TEST(SeparatorTest, SheetsPrintedOnTheTrailerPage) {
  struct Case {
    const char *name;
    std::string options;
    int sheets;
  };
  // The first case works out as one cover sheet for page 1, then 9 pages on 5 sides or 3 sheets,
  // so 4 sheets times 3 copies. The booklet puts 4 pages on a sheet, and 0 rows count as one page
  // a side.
  const std::vector<Case> cases = {
      {"10 pages, 2 up, duplex, printed single front cover, 3 uncollated copies",
       "com.apple.print.PrintSettings.PMTotalBeginPages..n.=10 "
       "com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=2 TSDuplex=Double Binding=Long "
       "FrontCoverPage=True FrontCoverOption=PrintedSingle "
       "com.apple.print.PrintSettings.PMCopies..n.=3 TSCollate=False",
       12},
      {"booklet of 10 pages", "com.apple.print.PrintSettings.PMTotalBeginPages..n.=10 TSDuplex=BookletL", 3},
      {"rows of 0", "com.apple.print.PrintSettings.PMTotalBeginPages..n.=3 "
                    "com.apple.print.PrintSettings.PMLayoutRows..n.=0 TSCollate=True", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Options o(c.options);
    EXPECT_EQ(iSeparatorSheetCount(o.count(), o.options()), c.sheets);
  }
}

TEST(SeparatorTest, HeaderPageCarriesTheEscapedUserName) {
  Options o("UserName='a(b)\\\\c'");
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  vAddHeaderPageSimplex(out, 595, 842, o.count(), o.options());
  // The buffer and its size are final only after closing, so this precedes the copy.
  fclose(out);
  std::string text(data, size);
  free(data);
  EXPECT_EQ(text,
            "(a\\(b\\)\\\\c)\n()\n()\n(JOB) 4 (1)\nuserdict/ESPsave save put\n0 0 595.0 842.0 ESPrc\n"
            "%%%%% Retrieve operators %%%%%\nRetrieveOps\n%%%%% Run the document %%%%%\n"
            "do_HeaderPage\ngsave\ngrestore\nESPshowpage\n");
  char escaped[64];
  vEscapePostScriptString("\x01\xe9z", escaped, sizeof escaped);
  EXPECT_STREQ(escaped, "\\001\\351z");
  // An escaped bracket takes 2 bytes. Two of them and the closing 0 need 5 of the 6 bytes, and a
  // third is left out whole.
  vEscapePostScriptString("((((", escaped, 6);  // never past the buffer
  EXPECT_STREQ(escaped, "\\(\\(");
}

TEST(SeparatorTest, PageVariablesTurnWithTheOrientation) {
  struct Case {
    int orientation;
    float w, l, left, bottom, right, top;
  };
  // Letter with margins 18 left, 36 bottom, 18 right, 36 top.
  const Case cases[] = {
      {0, 612, 792, 18, 36, 594, 756},
      {1, 792, 612, 36, 18, 756, 594},
      {2, 612, 792, 18, 36, 594, 756},
      {3, 792, 612, 36, 18, 756, 594},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.orientation);
    // UpdatePageVars changes these globals in place, so they are set again for each orientation.
    PageWidth = 612; PageLength = 792; PageLeft = 18; PageBottom = 36; PageRight = 594; PageTop = 756;
    Orientation = c.orientation;
    UpdatePageVars();
    EXPECT_FLOAT_EQ(PageWidth, c.w);
    EXPECT_FLOAT_EQ(PageLength, c.l);
    EXPECT_FLOAT_EQ(PageLeft, c.left);
    EXPECT_FLOAT_EQ(PageBottom, c.bottom);
    EXPECT_FLOAT_EQ(PageRight, c.right);
    EXPECT_FLOAT_EQ(PageTop, c.top);
    EXPECT_FLOAT_EQ(PageRight - PageLeft, c.orientation % 2 ? 720 : 576);
  }
  // Orientation is global and would otherwise carry over into later tests.
  Orientation = 0;
}

}  // namespace
