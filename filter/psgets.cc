#include "psgets.h"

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
    int c = getc_unlocked(stream);
    if (c == EOF) break;
    if (c == '\n') {
      buffer[count++] = '\n';
      break;
    }
    if (c == '\r') {
      buffer[count++] = '\r';
      int next = getc_unlocked(stream);
      if (next == '\n') {
        if (count < limit) {
          buffer[count++] = '\n';
        } else {
          ungetc(next, stream);
        }
      } else if (next != EOF) {
        ungetc(next, stream);
      }
      break;
    }
    buffer[count++] = static_cast<char>(c);
  }
  funlockfile(stream);
  buffer[count] = 0;
  *length = count;
  return count == 0 ? nullptr : buffer;
}
