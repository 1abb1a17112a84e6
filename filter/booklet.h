// Booklet: two pages to a sheet side, duplex, so that the folded stack reads
// in order. The first pass writes spool file B with every page (and a blank
// page for every empty position) in sheet order; the second puts each pair
// of consecutive pages of B side by side on one sheet side. Where the pages
// of spool file A can be moved (see PageIndex::movable), the first pass only
// works out the order and the second takes the pages from A.
#ifndef TESSARO_FILTER_BOOKLET_H
#define TESSARO_FILTER_BOOKLET_H

#include "page_store.h"

#include <cups/cups.h>
#include <stdio.h>

// The document position written at step k of T positions (sheet order).
int BookletSheetPosition(int k, int total);
// First pass from in to out (spool file A to spool file B).
void vConvertBookletFirstPass(FILE *in, FILE *out, int numOptions, cups_option_t *options);
// The output document of the second pass, from spool file B.
void vRearrange2upWithBooklet(PageInfo *cells, FILE *in, FILE *out, int numOptions,
                              cups_option_t *options);

// The first pass without spool file B: scans `in` (spool file A) and, when
// its pages can be taken in sheet order straight from it, keeps their
// positions and order for vWritePlannedBooklet and returns true. False when
// spool file B must be written.
bool bPlanBookletFromSpool(FILE *in, int numOptions, cups_option_t *options);
// The second pass from the same `in`, by that plan; the same output as
// vRearrange2upWithBooklet on spool file B. Forgets the plan.
void vWritePlannedBooklet(FILE *in, FILE *out, int numOptions, cups_option_t *options);

#endif
