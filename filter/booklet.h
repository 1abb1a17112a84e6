// Booklet: two pages to a sheet side, duplex, so that the folded stack reads
// in order. The first pass writes spool file B with every page (and a blank
// page for every empty position) in sheet order; the second puts each pair
// of consecutive pages of B side by side on one sheet side.
#ifndef TESSARO_FILTER_BOOKLET_H
#define TESSARO_FILTER_BOOKLET_H

#include "page_store.h"

#include <cups/cups.h>
#include <stdio.h>

// The document position written at step k of T positions (sheet order).
int BookletSheetPosition(int k, int total);
// First pass from in to out (spool file A to spool file B).
void vConvertBookletFirstPass(FILE *in, FILE *out, int numOptions, cups_option_t *options);
// The output document of the second pass.
void vRearrange2upWithBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                              cups_option_t *options);

#endif
