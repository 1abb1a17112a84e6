// N-up with front and back covers and transparency interleave: the re-layout
// of every spooled job that is neither a booklet nor a poster.
#ifndef TESSARO_FILTER_NUP_H
#define TESSARO_FILTER_NUP_H

#include "geometry.h"
#include "page_store.h"

#include <cups/cups.h>
#include <stdio.h>

#include <string>

// Job values shared by the re-layouts, read once per layout.
struct LayoutJob {
  int numOptions;
  cups_option_t *options;
  SheetGeometry sheet;
  NupRequest nup;          // n already limited to the supported counts
  int frontKind;           // CoverKind
  int backKind;
  int interleaveKind;      // 0 none, 1 blank sheet, 2 printed sheet
  int duplex;              // 1 one-sided, 2 long edge, 3 short edge
  int declaredPages;       // PMTotalBeginPages as given (0 when missing)
  int borderType;          // PMBorder type 0..4
  int filterType;          // gFilterType
  int sets;                // complete sets to write (collated copies), at least 1
  int pageTurn;            // PageTurn of the document's pages (TakePageTurn)
};

// Landscape pages that reach the filter turned onto portrait pages: by the
// generator itself ("%%Orientation: Landscape", the content's top at the
// page's left edge), or by CUPS's pdftopdf on the PDF road (the direction the
// PPD's LandscapeOrientation gives).
enum PageTurn { kPageUpright = 0, kPageTurnedLeft = 1, kPageTurnedRight = 2 };

// After the scan: when the pages hold turned landscape pages, the job lays
// them out as the landscape pages they are.
void TakePageTurn(LayoutJob *job, const PageIndex &index);
// Before a page body: turns a turned page back into landscape coordinates.
void WritePageTurnBack(FILE *out, const LayoutJob &job);
// Pages the front or back cover of this kind takes from the document.
int CoverPagesTaken(int coverKind);
// Cells per side the layouts use: 1, 2, 4, 6, 9 or 16 (anything else is 1,
// so no page is drawn over another).
int SupportedCellCount(int n);
LayoutJob ReadLayoutJob(int numOptions, cups_option_t *options);
// The pages the layouts place: every page the store found, whatever the job
// declares.
int EffectivePageCount(const LayoutJob &job, int storedPages);
// Reports a sheet without a size or a printable area.
void CheckSheet(const SheetGeometry &sheet);

// Definitions the imposed pages rely on, written after the header: the ESP
// procedures when the document lacks them, and for documents whose pages
// call showpage themselves, a showpage that only ESPshowpage performs.
void WriteLayoutDefinitions(FILE *out, int filterType, int n, int borderType);
// After the document's setup: from here on the document's page-size requests
// no longer reset the page (see WriteLayoutDefinitions). When the layout
// writes the copies as sets, the printer is told to make one copy.
void WriteLayoutSetupEnd(FILE *out, const LayoutJob &job);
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
// Copies the spool file unchanged (when the layout cannot be made).
void CopyWhole(FILE *in, FILE *out);

// The border of one logical page, in the cell's scaled coordinates.
void vWriteFrame(FILE *out, int borderType, int orientation, float w, float h, int n);

// The whole N-up document from the spooled input.
void vRearrangeNupWithoutBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                                 cups_option_t *options);

#endif
