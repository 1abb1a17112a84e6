// N-up with front and back covers and transparency interleave: the re-layout
// of every spooled job that is neither a booklet nor a poster.
#ifndef TESSARO_FILTER_NUP_H
#define TESSARO_FILTER_NUP_H

#include "geometry.h"
#include "layout_frame.h"
#include "page_store.h"

#include <cups/cups.h>
#include <stdio.h>

#include <string>

// The lines that place a reduced cell or a poster tile before its page:
// "12 12 translate", the turn when the sheet is turned, the cell's
// translation and scale, and its clip.
struct CellPlacementLines {
  bool turned = false;
  float turnX = 0, turnY = 0;
  int turnAngle = 0;
  float x = 0, y = 0, sx = 1, sy = 1;
  float clipW = 0, clipH = 0;
};
// Every side repeats the same few cells, and formatting their numbers anew
// for each page is most of a layout's work besides copying: the text of each
// cell is kept, and used again only for exactly the same numbers.
struct PlacementCache {
  static constexpr int kSlots = 16;
  struct Slot {
    bool valid = false;
    CellPlacementLines lines;
    std::string text;
  };
  Slot slots[kSlots];
};
// slotNumber: the cell within its side (or the tile within its page).
void WriteCellPlacement(FILE *out, PlacementCache *cache, int slotNumber,
                        const CellPlacementLines &lines);

// The closing lines of a sheet side.
void WriteSideEnd(FILE *out, float tx, float ty, int angle, bool withFrame);

// The border of one logical page, in the cell's scaled coordinates.
void vWriteFrame(FILE *out, int borderType, int orientation, float w, float h, int n);

// The whole N-up document from the spooled input.
void vRearrangeNupWithoutBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                                 cups_option_t *options);

#endif
