// The in-stream PostScript rewrites of the line dispatcher: feature code
// from the tables, the PclOrientation request, the 180-degree page turn, the
// undoing of the N-up wrapper of cgpdftops and pictwpstops documents, and the
// inset of page border rectangles. The entry points are declared in layout.h.
#ifndef TESSARO_FILTER_PS_REWRITE_H
#define TESSARO_FILTER_PS_REWRITE_H

#include "layout.h"

// The last x scale read from a translate-and-scale line (1.0 at start).
extern float xScale;

// The turn for portrait pages whenever Rotate180 is on (offered, not called).
void WritePS_180RotateOperator(int numOptions, cups_option_t *options);
// Writes the turned N-up placement that replaces a cgpdftops placement line.
void WritePS_Nup_Rotate180_with_cgpdftops(const char *line, int numOptions,
                                          cups_option_t *options);

#endif
