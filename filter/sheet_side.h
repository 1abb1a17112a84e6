// Booklet positions and cover sheets: for each combination of front and back
// cover kinds, how many page positions a booklet has and which document page
// (if any) each position takes.
#ifndef TESSARO_FILTER_SHEET_SIDE_H
#define TESSARO_FILTER_SHEET_SIDE_H

// Positions to add to the page count c; 0 leaves it to the caller, who
// rounds c up to a multiple of four.
typedef int (*AddWhiteFunction)(int c);
// True when a document page goes to *position (replaced by the page's
// 0-based number); false leaves the position blank and *position unchanged.
typedef bool (*JudgementFunction)(int *position, int total, int c);

// Indexed by back cover kind * 5 + front cover kind; row and column 4 are empty.
extern const AddWhiteFunction iAddWriteMatrix[25];
extern const JudgementFunction bJudgementMatrix[25];

// The matrix entries for a combination; NULL for kinds outside 0..3.
AddWhiteFunction AddWhiteFor(int frontKind, int backKind);
JudgementFunction JudgementFor(int frontKind, int backKind);
// The number of booklet positions for c pages.
int BookletPositions(int frontKind, int backKind, int c);

#define TESSARO_SHEET_SIDE_DECLARE(F, B)                 \
  int iAddWhite_F_##F##_B_##B(int c);                    \
  bool bJudgementDetailOfWriteToPage_F_##F##_B_##B(int *position, int total, int c);
#define TESSARO_SHEET_SIDE_BACKS(F)      \
  TESSARO_SHEET_SIDE_DECLARE(F, None)    \
  TESSARO_SHEET_SIDE_DECLARE(F, Blank)   \
  TESSARO_SHEET_SIDE_DECLARE(F, Single)  \
  TESSARO_SHEET_SIDE_DECLARE(F, Double)
TESSARO_SHEET_SIDE_BACKS(None)
TESSARO_SHEET_SIDE_BACKS(Blank)
TESSARO_SHEET_SIDE_BACKS(Single)
TESSARO_SHEET_SIDE_BACKS(Double)
#undef TESSARO_SHEET_SIDE_BACKS
#undef TESSARO_SHEET_SIDE_DECLARE

#endif
