/*
 * Treats a cover as one outer sheet of four positions: 0 and 1 in front, total - 2 and total - 1
 * at the back. AddWhite sizes the booklet so that the pages not on the cover fill whole inner
 * sheets, and Judge maps a position to its page by the same split, so the two must change
 * together. Macros stamp out a pair of functions for each cover combination, and the matrices look
 * them up by kind.
 */
#include "sheet_side.h"

namespace {

// Cover kinds: 0 None, 1 Blank, 2 Single, 3 Double.
constexpr int kNone = 0, kBlank = 1, kSingle = 2, kDouble = 3;

int Taken(int kind) { return kind == kSingle ? 1 : kind == kDouble ? 2 : 0; }

int AddWhite(int front, int back, int c) {
  if (c < 0) c = 0;
  const bool coverSheet = front != kNone || back != kNone;
  const int taken = Taken(front) + Taken(back);
  // A blank cover takes no page yet still adds its sheet. Without a cover, or with four pages on
  // it, plain rounding up to a multiple of four is already right.
  if (!coverSheet || taken == 4) return 0;
  const int r = 4 - (c % 4);  // 1..4
  // With two cover pages and c = 6, r is 2 and 2 is added: 8 positions, four for the cover and
  // four for inner pages.
  static const int kAdd[4][4] = {
      {5, 6, 7, 4},  // no page on the cover sheet
      {5, 6, 3, 4},  // one
      {5, 2, 3, 4},  // two
      {1, 2, 3, 4},  // three
  };
  return kAdd[taken][r - 1];
}

bool Judge(int front, int back, int *position, int total, int c) {
  const int p = *position;
  int page;
  if (front == kNone && back == kNone) {
    page = p;
  } else {
    const int f = Taken(front), b = Taken(back);
    if (p == 0) {
      page = f >= 1 ? 0 : -1;
    } else if (p == 1) {
      page = f == 2 ? 1 : -1;
    } else if (p == total - 1) {
      page = b >= 1 ? c - 1 : -1;
      // With c = 1 and Single on both sides, c - 1 is page 0, which position 0 already took.
      if (page < f) page = -1;  // already on the front cover
    } else if (p == total - 2) {
      page = b == 2 ? c - 2 : -1;
      if (page < f) page = -1;
    } else {
      // Inner pages start after the front's f pages and stop before the back's b: with Single on
      // both sides and c = 6, positions 2 to 5 take pages 1 to 4.
      page = p - 2 + f < c - b ? p - 2 + f : -1;
    }
  }
  if (page < 0 || page >= c) return false;
  *position = page;
  return true;
}

}  // namespace

#define TESSARO_SHEET_SIDE_DEFINE(F, B)                                                 \
  int iAddWhite_F_##F##_B_##B(int c) { return AddWhite(k##F, k##B, c); }                \
  bool bJudgementDetailOfWriteToPage_F_##F##_B_##B(int *position, int total, int c) {   \
    return Judge(k##F, k##B, position, total, c);                                       \
  }
#define TESSARO_SHEET_SIDE_BACKS(F)     \
  TESSARO_SHEET_SIDE_DEFINE(F, None)    \
  TESSARO_SHEET_SIDE_DEFINE(F, Blank)   \
  TESSARO_SHEET_SIDE_DEFINE(F, Single)  \
  TESSARO_SHEET_SIDE_DEFINE(F, Double)
TESSARO_SHEET_SIDE_BACKS(None)
TESSARO_SHEET_SIDE_BACKS(Blank)
TESSARO_SHEET_SIDE_BACKS(Single)
TESSARO_SHEET_SIDE_BACKS(Double)

#define TESSARO_ROW(B)                                                                    \
  iAddWhite_F_None_B_##B, iAddWhite_F_Blank_B_##B, iAddWhite_F_Single_B_##B,              \
      iAddWhite_F_Double_B_##B, nullptr
const AddWhiteFunction iAddWriteMatrix[25] = {
    TESSARO_ROW(None), TESSARO_ROW(Blank), TESSARO_ROW(Single), TESSARO_ROW(Double),
    nullptr,           nullptr,            nullptr,             nullptr,
    nullptr,
};
#undef TESSARO_ROW
#define TESSARO_ROW(B)                                                                   \
  bJudgementDetailOfWriteToPage_F_None_B_##B, bJudgementDetailOfWriteToPage_F_Blank_B_##B, \
      bJudgementDetailOfWriteToPage_F_Single_B_##B,                                        \
      bJudgementDetailOfWriteToPage_F_Double_B_##B, nullptr
const JudgementFunction bJudgementMatrix[25] = {
    TESSARO_ROW(None), TESSARO_ROW(Blank), TESSARO_ROW(Single), TESSARO_ROW(Double),
    nullptr,           nullptr,            nullptr,             nullptr,
    nullptr,
};
#undef TESSARO_ROW

AddWhiteFunction AddWhiteFor(int frontKind, int backKind) {
  if (frontKind < 0 || frontKind > 3 || backKind < 0 || backKind > 3) return nullptr;
  // The range check comes first because a front kind of 5 would land in the next row.
  return iAddWriteMatrix[backKind * 5 + frontKind];
}

JudgementFunction JudgementFor(int frontKind, int backKind) {
  if (frontKind < 0 || frontKind > 3 || backKind < 0 || backKind > 3) return nullptr;
  return bJudgementMatrix[backKind * 5 + frontKind];
}

int BookletPositions(int frontKind, int backKind, int c) {
  if (c < 0) c = 0;
  int total = (c + 3) / 4 * 4;
  AddWhiteFunction add = AddWhiteFor(frontKind, backKind);
  if (add != nullptr) {
    int extra = add(c);
    if (extra > 0) total = c + extra;
  }
  return total;
}
