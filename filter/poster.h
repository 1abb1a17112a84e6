// Poster: every page of the document enlarged over several sheets, one tile
// per sheet side, with an optional dashed cutting frame, covers and
// transparency interleave.
#ifndef TESSARO_FILTER_POSTER_H
#define TESSARO_FILTER_POSTER_H

#include <cups/cups.h>
#include <stdio.h>

// The whole poster document from the spooled input.
void vConvertPosterDocument(FILE *in, FILE *out, int numOptions, cups_option_t *options);
// The dashed frame just inside the printable area of a tile (sheet coordinates).
void vWriteFramePoster(FILE *out, int frameType, float w, float h, float mx, float my);

#endif
