// The page store: makes a spooled PostScript file addressable by page. One
// scan keeps the byte positions where each page starts, where the header
// comments, the setup and the pages end; the writers then copy any section
// or page from the spooled file to an output stream, in any order.
//
// Positions are byte offsets from the start of the file; 0 means "not found".
#ifndef TESSARO_FILTER_PAGE_STORE_H
#define TESSARO_FILTER_PAGE_STORE_H

#include "block_reader.h"
#include "layout_output.h"

#include <stddef.h>
#include <stdio.h>

// The result of one scan. pageStarts holds pageCount + 1 entries (the last
// is where the last page ends); owned by the caller (vFreePageIndex).
struct PageIndex {
  int pageCount;
  long *pageStarts;
  long headerEnd;
  long pageCountComment;
  long setupEnd;
  // Every page starts and ends outside any embedded document or section, no
  // section runs past the end of the file, the header, prolog and setup lie
  // before the first page, the comment lines a layout rewrites are short,
  // and the box below is not a page's: pages copied in another order (with
  // their comment lines rewritten) would be found again exactly where they
  // were put, and give the same index.
  bool movable;
  // What the document says of its pages: "%%Orientation: Landscape" in its
  // header, and the size of its bounding box (the header's, else the first
  // page's; 0 when it names none).
  bool landscapeComment;
  float boxWidth, boxHeight;
};

// One place on a sheet side, linked into the layout's cell list.
struct PageInfo {
  int offset;      // position within the side's group of logical pages
  unsigned flags;  // kPageInfo*
  PageInfo *next;
};

enum : unsigned {
  kPageInfoFollows = 1u << 0,  // another cell of the same side follows
  kPageInfoReduced = (1u << 2) | (1u << 3),  // laid out on a reduced grid
};

// Label buffer of vSeekPage.
enum { kPageLabelSize = 4096 };

// A blank sheet side without a "%%Page:" comment.
extern const char *const EMPTY_PAGE_WITH_NUP[6];
// What the re-layouts write after the prolog of a pictwpstops document.
extern const char *const USER_DICT_ESPs[15];

// ---- Reading a spooled file -------------------------------------------------------
// Every reader below takes the input stream and works from its current
// position, through the block reader when the stream is bound to it.

// Copies from position `from` to the end of the file. 1, or 0 when a write
// failed.
int iCopyToEnd(long from, FILE *in, FILE *out);

// Scans `in` (rewound first) and fills *index. initialRoom is the declared
// page count; the array never starts larger than a small cap and grows with
// the pages found. Leaves the stream at the trailer (or end of file). False
// (reported as out of memory) when the positions cannot be held; *index is
// then empty.
bool vSearchPositions(FILE *in, PageIndex *index, int initialRoom);
void vFreePageIndex(PageIndex *index);

// Copies from the current position of `in` up to `end` (a line start found
// by the scan). 1, or 0 when a read yields nothing or a write fails.
int iCopyPartOfFile(long end, FILE *in, FILE *out);

// Rewinds; copies the header, replacing its "%%Pages:" line (when known) by
// "%%Pages: <newPageCount> 0", or "%%Pages: (atend)" for kPagesAtEnd.
// Returns the last copy's result.
enum { kPagesAtEnd = -1 };
int vWriteHeader(int newPageCount, FILE *in, FILE *out, const PageIndex &index);
// From the current position up to the "%%EndSetup" line.
void vWriteProlog(FILE *in, FILE *out, const PageIndex &index);
void vWritePartProlog(FILE *in, FILE *out, const PageIndex &index);
// From the current position up to the first page.
void vWriteSetup(FILE *in, FILE *out, const PageIndex &index);
// Positions `in` at the page's first body line and copies the page's label
// into label (kPageLabelSize bytes, cleared by the caller). False, with the
// label left empty, for a page that is not stored or cannot be read.
bool vSeekPage(int page, FILE *in, const PageIndex &index, char *label);
// "%%Page: <label> <++*ordinal>".
void vWritePageHeader(const char *label, int *ordinal, FILE *out);
// From the current position up to the start of the next page.
void vWritePageBody(int page, const PageIndex &index, FILE *in, FILE *out);
// The page unchanged, with its "%%Page:" line renumbered.
void vWritePage(int page, FILE *in, FILE *out, const PageIndex &index, int *ordinal);
// Everything from the end of the last page to the end of the file.
void vWriteTrailer(FILE *in, FILE *out, const PageIndex &index);
// The same with "%%Pages: <pages>" after its "%%Trailer" line (one is made
// when the document has none) in place of the document's own count, for a
// header written with kPagesAtEnd.
void vWriteTrailerWithPages(FILE *in, FILE *out, const PageIndex &index, int pages);
// "%%Page: * <++*ordinal>" and a showpage.
void vWriteEmptyPageBooklet(FILE *out, int *ordinal);
// The six lines of EMPTY_PAGE_WITH_NUP.
void vAddEmptyPage(FILE *out);
// A blank sheet side of a layout: "%%Page: * <++*ordinal>" and vAddEmptyPage.
void vAddEmptySide(FILE *out, int *ordinal);

// A new cell, all zero; NULL (reported) when memory is short.
PageInfo *pstCreatePageInfo(void);
// A list of `count` laid-out cells with offsets 0..count-1; NULL when memory
// is short. Freed with vFreePageInfoList.
PageInfo *pstCreateCellList(int count);
void vFreePageInfoList(PageInfo *list);

// The smallest divisor of n greater than lower, or 0 when there is none.
int iNextDiv(int lower, int n);

#endif
