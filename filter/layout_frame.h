// What every re-layout shares: the job values it reads once and passes
// down, the turn of landscape pages that arrive on portrait pages, and the
// document frame around its sheet sides (header, definitions, prolog,
// setup, the sides, the restored showpage, trailer).
#ifndef TESSARO_FILTER_LAYOUT_FRAME_H
#define TESSARO_FILTER_LAYOUT_FRAME_H

#include "geometry.h"
#include "page_store.h"

#include <cups/cups.h>
#include <stdio.h>

#include <functional>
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
  // The page-device requests around inserted sheets, made once a job: the
  // paper source and media type of each MediaRole, and the duplex restored
  // after a cover (empty with kept false: written from the options each time).
  bool kept;
  std::string media[5];
  std::string restoreDuplex;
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
// Both media requests for a role (WriteMediaForRole), and the job's own
// duplex after a cover (WritePS_RestoreDuplex_BottomHalf), from the job.
void WriteJobMedia(FILE *out, const LayoutJob &job, int role);
void WriteJobDuplexRestore(FILE *out, const LayoutJob &job);
// Copies the spool file unchanged (when the layout cannot be made).
void CopyWhole(FILE *in, FILE *out);

// Scans the spooled document for a layout and takes its page turn; false
// when it holds no page, after copying it to out as it is.
bool ScanForLayout(FILE *in, FILE *out, LayoutJob *job, PageIndex *index);

// How a layout's document frame differs.
struct LayoutFrame {
  int cellsPerSide;  // for the definitions
  int sides;         // for the header; kPagesAtEnd when counted as written
  // The booklet takes over showpage for cgpdftops whatever the cell count,
  // and gives it back after the sides for every generator.
  bool booklet;
};
// The whole document: writeSides writes every sheet side and returns how
// many it wrote.
void WriteLayoutDocument(FILE *in, FILE *out, const PageIndex &index, const LayoutJob &job,
                         const LayoutFrame &frame, const std::function<int()> &writeSides);

#endif
