// The filter's line reader, used on the document and on the spool files.
#ifndef TESSARO_FILTER_PSGETS_H
#define TESSARO_FILTER_PSGETS_H

#include <stdio.h>

// Reads one line of at most *length - 1 bytes into buffer: a line ends after
// LF, after CR LF, after a CR followed by end of input, before the character
// that follows a lone CR, at end of input, or when the buffer is full (the
// rest comes with the next call). A 0 byte follows the stored bytes; *length
// := their number, so lines holding 0 bytes pass whole. Returns buffer, or
// NULL at end of input when nothing was read. The stream is read through its
// own (buffered) stdio buffer, never a system call per line.
char *psgets(char *buffer, int *length, FILE *stream);

#endif
