// The windowed block reader behind the page store: a spooled file bound
// with vBindPageSource is read by positioned block reads into a few windows
// (so pages can be visited in any order without a seek or a read per page),
// with a position the reader keeps for it; the stream's own position is set
// only when it is unbound. A stream that is not bound (or not a regular
// file) is read through stdio as usual. One stream is bound at a time.
#ifndef TESSARO_FILTER_BLOCK_READER_H
#define TESSARO_FILTER_BLOCK_READER_H

#include <stdio.h>

bool vBindPageSource(FILE *in);
// Leaves the stream at the reader's position for it and frees the windows.
void vUnbindPageSource(FILE *in);
// Binds for the life of a layout.
class PageSourceBinding {
 public:
  explicit PageSourceBinding(FILE *in) : in_(in) { bound_ = vBindPageSource(in); }
  ~PageSourceBinding() {
    if (bound_) vUnbindPageSource(in_);
  }
  PageSourceBinding(const PageSourceBinding &) = delete;
  PageSourceBinding &operator=(const PageSourceBinding &) = delete;

 private:
  FILE *in_;
  bool bound_;
};

// Reading through either path, for the page store.
namespace block_reader {
bool Seek(FILE *in, long at);
void Rewind(FILE *in);
// psgets, or the same from the windows.
char *GetLine(char *buffer, int *length, FILE *in);
// GetLine for a reader that only looks at the bytes (their length given, no
// terminating 0): from a bound source they are not copied.
const char *GetPiece(char *buffer, int *length, FILE *in);
long FileSize(FILE *in);
// For a bound stream at a line start: moves on past the lines that begin
// with neither "%%" nor ESC, to the next line start that may (or the end of
// the file). The new position; -1 when the stream is not bound. Stretches
// the first pass noted in spool file A are stepped over unread.
long SkipUnmarkedLines(FILE *in);
bool IsBound(FILE *in);
// For a bound stream: copies from its position up to end (end < 0: to the
// end of the file). 1, or 0 when the position is not valid, the file ends
// first (end >= 0) or a write fails.
int CopyBound(FILE *in, long end, FILE *out);
}  // namespace block_reader

#endif
