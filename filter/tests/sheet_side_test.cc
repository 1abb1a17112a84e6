/*
 * Checks how a job's pages spread over booklet positions for combinations of front and back cover.
 * One helper asks for the number of positions, passes each through the judge function and returns
 * the page found there; a table of worked layouts and a sweep over kinds and page counts both run
 * on it. The end of the sweep also looks up the functions of the add-white matrix, inside and past
 * its filled slots.
 */
#include "sheet_side.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sweep below counts through these kinds as 0 to 3, so the values must stay dense and start at
// 0.
enum { N = 0, B = 1, S = 2, D = 3 };

// The page (1-based, 0 for blank) at every booklet position.
std::vector<int> Positions(int front, int back, int c) {
  int total = BookletPositions(front, back, c);
  JudgementFunction judge = JudgementFor(front, back);
  std::vector<int> pages;
  for (int p = 0; p < total; ++p) {
    // The judge rewrites the position in place into a zero-based page index, so it gets a copy and
    // the loop counter stays intact.
    int position = p;
    pages.push_back(judge(&position, total, c) ? position + 1 : 0);
  }
  return pages;
}

TEST(SheetSideTest, PositionsOfCoverCombinations) {
  struct Case {
    const char *name;
    int front, back, c;
    std::vector<int> pages;
  };
  const std::vector<Case> cases = {
      {"no covers, 5 pages", N, N, 5, {1, 2, 3, 4, 5, 0, 0, 0}},
      {"blank front, 8 pages", B, N, 8, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
      {"single front and back, 7 pages", S, S, 7, {1, 0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 7}},
      {"double front, single back, 8 pages", D, S, 8, {1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 8}},
      {"double front and back, 8 pages", D, D, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"double front, one page", D, N, 1, {1, 0, 0, 0}},
      {"double back, one page: never a page twice", N, D, 1, {0, 0, 0, 1}},
      {"no pages at all", N, N, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Positions(c.front, c.back, c.c), c.pages);
  }
}

// Every combination and page count: the positions are a whole number of
// sheets, each document page appears at most once, and every page appears
// once the document has more pages than the covers take.
TEST(SheetSideTest, EveryCombinationPlacesEachPageOnce) {
  auto taken = [](int kind) { return kind == S ? 1 : kind == D ? 2 : 0; };
  for (int front = 0; front < 4; ++front) {
    for (int back = 0; back < 4; ++back) {
      ASSERT_NE(AddWhiteFor(front, back), nullptr);
      for (int c = 0; c <= 21; ++c) {
        SCOPED_TRACE("front " + std::to_string(front) + " back " + std::to_string(back) +
                     " pages " + std::to_string(c));
        std::vector<int> pages = Positions(front, back, c);
        EXPECT_EQ(pages.size() % 4, 0u);
        bool cover = front != N || back != N;
        std::vector<int> seen(c + 1, 0);
        for (int p : pages) {
          if (p > 0) ++seen[p];
        }
        for (int p = 1; p <= c; ++p) {
          EXPECT_LE(seen[p], 1) << "page " << p;
          // When the covers claim at least as many pages as the document has, a page may go
          // unplaced, so only the upper bound is checked.
          if (c > taken(front) + taken(back)) {
            EXPECT_EQ(seen[p], 1) << "page " << p;
          }
        }
        if (cover && c > taken(front) + taken(back)) {
          int inner = c - taken(front) - taken(back);
          // Four cover positions plus the inner pages rounded up to a multiple of four: 8 pages
          // with a double front and a single back leave 5 inner pages, so 4 + 8 = 12.
          EXPECT_EQ(static_cast<int>(pages.size()), 4 + (inner + 3) / 4 * 4);
          EXPECT_EQ(pages[0], taken(front) >= 1 ? 1 : 0);
          EXPECT_EQ(pages.back(), taken(back) >= 1 ? c : 0);
        }
      }
    }
  }
  EXPECT_EQ(AddWhiteFor(4, 0), nullptr);
  // The matrix is flat with a stride of five: index 4 is the last slot of row 0, and 2 * 5 + 3 =
  // 13 is slot 3 of row 2.
  EXPECT_EQ(iAddWriteMatrix[4], nullptr);
  EXPECT_EQ(iAddWriteMatrix[2 * 5 + 3], iAddWhite_F_Double_B_Single);
}

}  // namespace
