// Writing the re-layouts' output: large buffers for their streams, and the
// text writers, whose formatter writes the layouts' numbers exactly as
// printf does, only faster.
#ifndef TESSARO_FILTER_LAYOUT_OUTPUT_H
#define TESSARO_FILTER_LAYOUT_OUTPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Gives an output stream of the re-layouts a large buffer (stdout: one of
// static storage; any other stream: a heap buffer that vCloseLayoutOutput
// frees after closing the stream). Call before the first write.
void vUseLayoutOutputBuffer(FILE *out);
// fclose for a stream given a buffer by vUseLayoutOutputBuffer.
int vCloseLayoutOutput(FILE *out);

size_t vWriteString(const char *bytes, size_t count, FILE *out);
// Writes a text (no formatting) to out.
void vPutText(FILE *out, const char *text);
// Formats into a fixed buffer and writes it; formats are our own constants.
void vPutFormat(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));

namespace layout_output {
// Writes v's decimal digits at p; returns the end.
char *AppendUnsigned(char *p, uint64_t v);
}  // namespace layout_output

#endif
