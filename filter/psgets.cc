#include "psgets.h"

#include <string.h>

namespace {

// The byte after a CR: an LF belongs to the line when it fits; anything else
// is left for the next call.
void TakeLfAfterCr(char *buffer, int *count, int limit, FILE *stream) {
  int next = getc_unlocked(stream);
  if (next == '\n') {
    if (*count < limit) {
      buffer[(*count)++] = '\n';
    } else {
      ungetc(next, stream);
    }
  } else if (next != EOF) {
    ungetc(next, stream);
  }
}

}  // namespace

char *psgets(char *buffer, int *length, FILE *stream) {
  const int size = *length;
  int count = 0;
  if (size <= 1) {
    if (size == 1) buffer[0] = 0;
    *length = 0;
    return nullptr;
  }
  const int limit = size - 1;
  flockfile(stream);
  while (count < limit) {
#ifdef __GLIBC__
    // Scan what the stream holds in its buffer for the line end at once; a
    // byte at a time through getc costs most of a pass-through job.
    char *start = stream->_IO_read_ptr;
    const char *end = stream->_IO_read_end;
    if (start < end) {
      size_t span = static_cast<size_t>(end - start);
      if (span > static_cast<size_t>(limit - count)) span = static_cast<size_t>(limit - count);
      const char *stop = static_cast<const char *>(memchr(start, '\n', span));
      const size_t toLf = stop != nullptr ? static_cast<size_t>(stop - start) : span;
      const char *cr = static_cast<const char *>(memchr(start, '\r', toLf));
      if (cr != nullptr) stop = cr;
      const size_t take = stop != nullptr ? static_cast<size_t>(stop - start) + 1 : span;
      memcpy(buffer + count, start, take);
      count += static_cast<int>(take);
      stream->_IO_read_ptr = start + take;
      if (stop == nullptr) continue;
      if (*stop == '\r') TakeLfAfterCr(buffer, &count, limit, stream);
      break;
    }
#endif
    // Empty buffer (getc refills it) or no access to it: one byte.
    int c = getc_unlocked(stream);
    if (c == EOF) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
    if (c == '\r') {
      TakeLfAfterCr(buffer, &count, limit, stream);
      break;
    }
  }
  funlockfile(stream);
  buffer[count] = 0;
  *length = count;
  return count == 0 ? nullptr : buffer;
}
