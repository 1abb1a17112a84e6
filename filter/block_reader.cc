#include "block_reader.h"

#include "filter_state.h"
#include "line_runs.h"
#include "psgets.h"
#include "spool.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// ---- The bound source ---------------------------------------------------------------
// Windows are aligned blocks of the file. Four of them keep the two ends a
// booklet reads from (and the page a poster repeats) without reading a block
// twice; a long page simply streams through them.
constexpr size_t kWindowSize = 1 << 17;
constexpr int kWindowCount = 4;
// A range at least this long goes from file to output inside the kernel.
constexpr long kKernelCopyMin = 1 << 18;

struct Window {
  long start = -1;
  size_t length = 0;
  unsigned long used = 0;
  const char *data = nullptr;  // the mapping, or the window's part of memory
  bool mapped = false;
};

struct Source {
  FILE *stream = nullptr;
  int fd = -1;
  long size = 0;
  long pos = 0;
  char *memory = nullptr;
  Window windows[kWindowCount];
  unsigned long clock = 0;
  int last = 0;  // the window used last, asked first
  bool spoolA = false;  // spool file A as the first pass wrote it
};

Source gSource;

Source *BoundSource(FILE *in) {
  return (in != nullptr && gSource.stream == in) ? &gSource : nullptr;
}

void DropWindow(Window *w) {
  if (w->mapped) munmap(const_cast<char *>(w->data), w->length);
  *w = Window();
}

// Fills window `slot` with the block at `start`: mapped where the file is
// (no copy out of the page cache), read into memory otherwise.
void FillWindow(Source *s, int slot, long start) {
  Window &w = s->windows[slot];
  DropWindow(&w);
  if (start < s->size) {
    const size_t length = static_cast<size_t>(
        s->size - start < static_cast<long>(kWindowSize) ? s->size - start : static_cast<long>(kWindowSize));
    void *map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, s->fd, static_cast<off_t>(start));
    if (map != MAP_FAILED) {
      w.start = start;
      w.length = length;
      w.data = static_cast<const char *>(map);
      w.mapped = true;
      return;
    }
  }
  char *base = s->memory + static_cast<size_t>(slot) * kWindowSize;
  size_t got = 0;
  while (got < kWindowSize) {
    ssize_t n = pread(s->fd, base + got, kWindowSize - got, static_cast<off_t>(start) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == 0) return;
  w.start = start;
  w.length = got;
  w.data = base;
}

bool Holds(const Window &w, long at) {
  return w.start >= 0 && at >= w.start && at < w.start + static_cast<long>(w.length);
}

// The window holding byte `at`, brought in when needed; NULL at or past the
// end of the file or on a read error.
const Window *WindowAt(Source *s, long at, const char **data) {
  if (at < 0) return nullptr;
  if (Holds(s->windows[s->last], at)) {
    *data = s->windows[s->last].data;
    return &s->windows[s->last];
  }
  int victim = 0;
  for (int i = 0; i < kWindowCount; ++i) {
    Window &w = s->windows[i];
    if (Holds(w, at)) {
      w.used = ++s->clock;
      s->last = i;
      *data = w.data;
      return &w;
    }
    if (w.used < s->windows[victim].used) victim = i;
  }
  FillWindow(s, victim, at - at % static_cast<long>(kWindowSize));
  Window &w = s->windows[victim];
  if (!Holds(w, at)) return nullptr;
  w.used = ++s->clock;
  s->last = victim;
  *data = w.data;
  return &w;
}

// The byte at `at`, or EOF.
int PeekByte(Source *s, long at) {
  const char *data = nullptr;
  const Window *w = WindowAt(s, at, &data);
  if (w == nullptr) return EOF;
  return static_cast<unsigned char>(data[at - w->start]);
}

// psgets on the bound source: the same pieces, byte for byte.
char *SourceGets(Source *s, char *buffer, int *length) {
  const int size = *length;
  if (size <= 1) {
    if (size == 1) buffer[0] = 0;
    *length = 0;
    return nullptr;
  }
  const int limit = size - 1;
  int count = 0;
  while (count < limit) {
    const char *data = nullptr;
    const Window *w = WindowAt(s, s->pos, &data);
    if (w == nullptr) break;
    const char *p = data + (s->pos - w->start);
    size_t avail = w->length - static_cast<size_t>(s->pos - w->start);
    if (avail > static_cast<size_t>(limit - count)) avail = static_cast<size_t>(limit - count);
    const char *lf = static_cast<const char *>(memchr(p, '\n', avail));
    const size_t beforeLf = lf != nullptr ? static_cast<size_t>(lf - p) : avail;
    const char *cr = static_cast<const char *>(memchr(p, '\r', beforeLf));
    size_t take;
    bool ends = true;
    if (cr != nullptr) {
      take = static_cast<size_t>(cr - p) + 1;
    } else if (lf != nullptr) {
      take = beforeLf + 1;
    } else {
      take = avail;
      ends = false;
    }
    memcpy(buffer + count, p, take);
    count += static_cast<int>(take);
    s->pos += static_cast<long>(take);
    if (cr != nullptr) {
      // CR LF is one line end, when the LF still fits.
      if (count < limit && PeekByte(s, s->pos) == '\n') {
        buffer[count++] = '\n';
        ++s->pos;
      }
    }
    if (ends) break;
  }
  buffer[count] = 0;
  *length = count;
  return count == 0 ? nullptr : buffer;
}

// The next piece as SourceGets would give it, without copying it when it
// lies within one window: returns where its bytes are (the window or, when
// copied, buffer), or NULL at the end of the file. The bytes are not
// terminated.
const char *SourcePiece(Source *s, char *buffer, int *length) {
  const int limit = *length - 1;
  const char *data = nullptr;
  const Window *w = limit > 0 ? WindowAt(s, s->pos, &data) : nullptr;
  if (w != nullptr) {
    const size_t offset = static_cast<size_t>(s->pos - w->start);
    const char *p = data + offset;
    size_t avail = w->length - offset;
    if (avail > static_cast<size_t>(limit)) avail = static_cast<size_t>(limit);
    const char *lf = static_cast<const char *>(memchr(p, '\n', avail));
    const size_t beforeLf = lf != nullptr ? static_cast<size_t>(lf - p) : avail;
    const char *cr = static_cast<const char *>(memchr(p, '\r', beforeLf));
    size_t take = 0;
    if (cr != nullptr) {
      take = static_cast<size_t>(cr - p) + 1;
      // The LF of a CR LF belongs to the piece when it fits; it must be in
      // this window to be looked at here.
      if (offset + take < w->length) {
        if (take < static_cast<size_t>(limit) && p[take] == '\n') ++take;
      } else {
        take = 0;
      }
    } else if (lf != nullptr) {
      take = beforeLf + 1;
    } else if (avail == static_cast<size_t>(limit)) {
      take = avail;  // a full piece of a long line
    }
    if (take > 0) {
      s->pos += static_cast<long>(take);
      *length = static_cast<int>(take);
      return p;
    }
  }
  return SourceGets(s, buffer, length);
}

// After writing to out's descriptor directly, stdio's idea of its offset is
// set from the kernel's.
void ResyncOutput(FILE *out, bool seekable) {
  if (!seekable) return;
  off_t here = lseek(fileno(out), 0, SEEK_CUR);
  if (here >= 0) fseeko(out, here, SEEK_SET);
}

// Copies [s->pos, end) (end < 0: to the end of the file) inside the kernel,
// when out is a file or pipe that takes it, and moves s->pos by what was
// copied. Stops at the first error: the caller copies the rest itself.
void KernelCopy(Source *s, long end, FILE *out) {
  const int fd = fileno(out);
  if (fd < 0 || fflush(out) != 0) return;
  bool seekable = true;
  off_t kernel = lseek(fd, 0, SEEK_CUR);
  if (kernel < 0) {
    if (errno != ESPIPE) return;
    seekable = false;
  } else if (ftello(out) != kernel) {
    return;  // stdio and the kernel disagree on where out is
  }
  bool copied = false;
  for (;;) {
    long want = end < 0 ? (1L << 30) : end - s->pos;
    if (want <= 0) break;
    off_t from = static_cast<off_t>(s->pos);
    ssize_t n = sendfile(fd, s->fd, &from, static_cast<size_t>(want));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or the end of the file
    s->pos += static_cast<long>(n);
    copied = true;
  }
  if (copied) ResyncOutput(out, seekable);
}

// Copies [s->pos, end) through the windows. 1, or 0 when the file ends first
// (end >= 0) or a write fails.
int SourceCopy(Source *s, long end, FILE *out) {
  // Whatever the kernel copy leaves (all of it when the output does not take
  // it, the rest after an error) goes through stdio, which then sees and
  // keeps any write error.
  if (end < 0 || end - s->pos >= kKernelCopyMin) KernelCopy(s, end, out);
  while (end < 0 || s->pos < end) {
    const char *data = nullptr;
    const Window *w = WindowAt(s, s->pos, &data);
    if (w == nullptr) return end < 0 ? 1 : 0;
    size_t offset = static_cast<size_t>(s->pos - w->start);
    size_t n = w->length - offset;
    if (end >= 0 && static_cast<long>(n) > end - s->pos) n = static_cast<size_t>(end - s->pos);
    if (fwrite(data + offset, 1, n, out) != n) return 0;
    s->pos += static_cast<long>(n);
  }
  return 1;
}

}  // namespace

namespace block_reader {

bool Seek(FILE *in, long at) {
  if (Source *s = BoundSource(in)) {
    s->pos = at;
    return at >= 0;
  }
  return fseeko(in, at, SEEK_SET) == 0;
}

void Rewind(FILE *in) {
  if (Source *s = BoundSource(in)) {
    s->pos = 0;
    return;
  }
  rewind(in);
}

char *GetLine(char *buffer, int *length, FILE *in) {
  if (Source *s = BoundSource(in)) return SourceGets(s, buffer, length);
  return psgets(buffer, length, in);
}

const char *GetPiece(char *buffer, int *length, FILE *in) {
  if (Source *s = BoundSource(in)) return SourcePiece(s, buffer, length);
  return psgets(buffer, length, in);
}

long FileSize(FILE *in) {
  if (Source *s = BoundSource(in)) return s->size;
  off_t here = ftello(in);
  if (fseeko(in, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(in);
  fseeko(in, here, SEEK_SET);
  return static_cast<long>(size);
}

long SkipUnmarkedLines(FILE *in) {
  Source *s = BoundSource(in);
  if (s == nullptr || s->pos < 0) return -1;
  bool lineStart = true;  // s->pos is one
  for (;;) {
    // What the first pass noted: stretches are stepped over, and the scan
    // between them stops where the next one begins.
    long until = LONG_MAX;
    if (s->spoolA) {
      if (lineStart) {
        for (long next; (next = SpoolStretchEnd(s->pos)) != s->pos;) s->pos = next;
      }
      until = NextSpoolStretch(s->pos);
    }
    const char *data = nullptr;
    const Window *w = WindowAt(s, s->pos, &data);
    if (w == nullptr) return s->pos;  // the end of the file
    const char *p = data + (s->pos - w->start);
    const char *end = data + w->length;
    if (lineStart && BeginsMarkedLine(p, end)) return s->pos;
    const bool toStretch = until - w->start < static_cast<long>(w->length);
    if (toStretch) end = data + (until - w->start);
    if (const char *q = FindMarkedLineStart(p, end)) {
      s->pos += static_cast<long>(q - p);
      return s->pos;
    }
    if (toStretch) {
      s->pos = until;  // a line start
      lineStart = true;
      continue;
    }
    // The window's last byte may end a line that the next window begins.
    lineStart = end[-1] == '\n' || end[-1] == '\r';
    s->pos = w->start + static_cast<long>(w->length);
  }
}

bool IsBound(FILE *in) { return BoundSource(in) != nullptr; }

int CopyBound(FILE *in, long end, FILE *out) {
  Source *s = BoundSource(in);
  if (s == nullptr || s->pos < 0) return 0;
  return SourceCopy(s, end, out);
}

}  // namespace block_reader

bool vBindPageSource(FILE *in) {
  if (in == nullptr || gSource.stream != nullptr) return false;
  const int fd = fileno(in);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const off_t here = ftello(in);
  if (here < 0) return false;
  char *memory = static_cast<char *>(malloc(kWindowSize * kWindowCount));
  if (memory == nullptr) return false;
  gSource = Source();
  gSource.stream = in;
  gSource.fd = fd;
  gSource.size = static_cast<long>(st.st_size);
  gSource.pos = static_cast<long>(here);
  gSource.memory = memory;
  gSource.spoolA = IsSpoolFileA(st);
  return true;
}

void vUnbindPageSource(FILE *in) {
  Source *s = BoundSource(in);
  if (s == nullptr) return;
  const long pos = s->pos;
  for (Window &w : s->windows) DropWindow(&w);
  free(s->memory);
  gSource = Source();
  fseeko(in, pos, SEEK_SET);
}
