#include "page_store.h"

#include "filter_state.h"
#include "line_dispatch.h"
#include "psgets.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

const char *const EMPTY_PAGE_WITH_NUP[6] = {
    "userdict/ESPsave save put\n", "showpage\n", "userdict /ESPsave get restore\n",
    "gsave\n",                     "grestore\n", "ESPshowpage\n",
};

const char *const USER_DICT_ESPs[15] = {
    "% x y w h ESPrc - Clip to a rectangle.\n",
    "userdict/ESPrc/rectclip where{pop/rectclip load}\n",
    "{{newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n",
    "neg 0 rlineto closepath clip newpath}bind}ifelse put\n",
    "% x y w h ESPrf - Fill a rectangle.\n",
    "userdict/ESPrf/rectfill where{pop/rectfill load}\n",
    "{{gsave newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n",
    "neg 0 rlineto closepath fill grestore}bind}ifelse put\n",
    "% x y w h ESPrs - Stroke a rectangle.\n",
    "userdict/ESPrs/rectstroke where{pop/rectstroke load}\n",
    "{{gsave newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto\n",
    "neg 0 rlineto closepath stroke grestore}bind}ifelse put\n",
    "userdict/ESPwl{}bind put\n",
    "userdict/ESPshowpage/showpage load put\n",
    "userdict/showpage{}put\n",
};

namespace {

// A declared page count is only a hint: the array starts no larger than this
// and grows with the pages really found.
constexpr int kMaxInitialRoom = 1024;
// A "%%Page:" line a layout renumbers stays within one line piece.
constexpr size_t kLongestMovablePageLine = kLineBufferSize - 64;

bool StartsWith(const char *line, size_t length, const char *prefix) {
  size_t n = strlen(prefix);
  return length >= n && memcmp(line, prefix, n) == 0;
}

// A DSC keyword matches when the text after "%%" begins with it.
bool Keyword(const char *line, size_t length, const char *keyword) {
  return length >= 2 && StartsWith(line + 2, length - 2, keyword);
}

// Lines of the PJL wrapper around the PostScript: the Universal Exit
// Language and PJL commands.
bool IsPjlLine(const char *line, size_t length) {
  return StartsWith(line, length, "\x1b%-12345X") || StartsWith(line, length, "@PJL");
}

// The size of a "%%BoundingBox:"-style comment whose keyword takes skip
// bytes; false for "(atend)" or anything that is not four numbers.
bool BoxSize(const char *text, size_t n, size_t skip, float *w, float *h) {
  char copy[128];
  if (n <= skip || n - skip >= sizeof copy) return false;
  memcpy(copy, text + skip, n - skip);
  copy[n - skip] = 0;
  float x0, y0, x1, y1;
  if (sscanf(copy, "%f %f %f %f", &x0, &y0, &x1, &y1) != 4) return false;
  if (!(x1 > x0) || !(y1 > y0)) return false;
  *w = x1 - x0;
  *h = y1 - y0;
  return true;
}

bool AppendStart(PageIndex *index, int *room, long position) {
  if (index->pageCount + 1 >= *room) {
    if (*room > (1 << 29)) return false;
    int newRoom = *room * 2;
    long *grown =
        static_cast<long *>(realloc(index->pageStarts, sizeof(long) * static_cast<size_t>(newRoom)));
    if (grown == nullptr) return false;
    index->pageStarts = grown;
    *room = newRoom;
  }
  index->pageStarts[index->pageCount++] = position;
  return true;
}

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

// ---- Reading through either path -------------------------------------------------------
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

// GetLine for a reader that only looks at the bytes (their length given, no
// terminating 0): from a bound source they are not copied.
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

// ---- Formatting ---------------------------------------------------------------------------
// printf's %f is slow, and the layouts write a handful of numbers for every
// cell. These write exactly what printf writes, or give up (and printf runs).

char *AppendUnsigned(char *p, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// %.<precision>f of v, when v times 10^precision is exact in a double: then
// rounding it to an integer (ties to even, printf's rounding) gives printf's
// digits. Needs 40 bytes at p.
bool AppendFixed(char **at, double v, int precision) {
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static const uint64_t kPow10i[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                     1000000000};
  if (precision < 0 || precision > 9 || !isfinite(v)) return false;
  const double k = kPow10[precision];
  const double product = v * k;
  if (!(fabs(product) < 9.0e15)) return false;
  // A float carries 24 significant bits and 5^9 needs 21: the product is
  // exact. Anything else is checked.
  if (static_cast<double>(static_cast<float>(v)) != v && fma(v, k, -product) != 0.0) return false;
  const double rounded = nearbyint(product);
  uint64_t digits = static_cast<uint64_t>(fabs(rounded));
  char *p = *at;
  if (signbit(v)) *p++ = '-';
  p = AppendUnsigned(p, digits / kPow10i[precision]);
  if (precision > 0) {
    *p++ = '.';
    uint64_t fraction = digits % kPow10i[precision];
    for (int i = precision - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += precision;
  }
  *at = p;
  return true;
}

// Formats the conversions the layouts use (%d, %s, %%, %.Nf and %.0Nf) into
// buffer; -1 when the format holds anything else, when a number cannot be
// written exactly this way, or when the text would not fit.
int QuickFormat(char *buffer, size_t size, const char *format, va_list args) {
  char *p = buffer;
  char *const limit = buffer + size - 48;  // room for one conversion
  for (const char *f = format; *f != 0; ++f) {
    if (p >= limit) return -1;
    if (*f != '%') {
      *p++ = *f;
      continue;
    }
    ++f;
    if (*f == '%') {
      *p++ = '%';
    } else if (*f == 'd') {
      int v = va_arg(args, int);
      if (v < 0) *p++ = '-';
      p = AppendUnsigned(p, v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v))
                                  : static_cast<uint64_t>(v));
    } else if (*f == 's') {
      const char *text = va_arg(args, const char *);
      if (text == nullptr) return -1;
      size_t n = strlen(text);
      if (n >= static_cast<size_t>(limit - p)) return -1;
      memcpy(p, text, n);
      p += n;
    } else if (*f == '.' && f[1] >= '0' && f[1] <= '9') {
      ++f;
      int precision = 0;
      while (*f >= '0' && *f <= '9' && precision < 100) precision = precision * 10 + (*f++ - '0');
      if (*f != 'f') return -1;
      if (!AppendFixed(&p, va_arg(args, double), precision)) return -1;
    } else {
      return -1;
    }
  }
  return static_cast<int>(p - buffer);
}

}  // namespace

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

namespace {
constexpr size_t kLayoutOutputBufferSize = 1 << 18;
char gStdoutBuffer[kLayoutOutputBufferSize];
bool gStdoutBufferSet = false;
struct OutputBuffer {
  FILE *stream;
  char *buffer;
};
OutputBuffer gOutputBuffers[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
}  // namespace

void vUseLayoutOutputBuffer(FILE *out) {
  if (out == nullptr) return;
  if (out == stdout) {
    if (!gStdoutBufferSet && setvbuf(stdout, gStdoutBuffer, _IOFBF, sizeof gStdoutBuffer) == 0) {
      gStdoutBufferSet = true;
    }
    return;
  }
  for (OutputBuffer &b : gOutputBuffers) {
    if (b.stream != nullptr) continue;
    char *buffer = static_cast<char *>(malloc(kLayoutOutputBufferSize));
    if (buffer == nullptr) return;
    if (setvbuf(out, buffer, _IOFBF, kLayoutOutputBufferSize) != 0) {
      free(buffer);
      return;
    }
    b.stream = out;
    b.buffer = buffer;
    return;
  }
}

int vCloseLayoutOutput(FILE *out) {
  if (out == nullptr) return EOF;
  char *buffer = nullptr;
  for (OutputBuffer &b : gOutputBuffers) {
    if (b.stream != out) continue;
    buffer = b.buffer;
    b.stream = nullptr;
    b.buffer = nullptr;
  }
  int result = fclose(out);
  free(buffer);
  return result;
}

int iCopyToEnd(long from, FILE *in, FILE *out) {
  if (!Seek(in, from)) return 0;
  if (Source *s = BoundSource(in)) return SourceCopy(s, -1, out);
  static char buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, got, out) != got) return 0;
  }
  return 1;
}

void vPutText(FILE *out, const char *text) { fputs(text, out); }

void vPutFormat(FILE *out, const char *format, ...) {
  char buffer[kWorkBufferSize];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = QuickFormat(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= 0) {
    fwrite(buffer, 1, static_cast<size_t>(n), out);
  } else {
    vsnprintf(buffer, sizeof buffer, format, again);
    fputs(buffer, out);
  }
  va_end(again);
}

bool vSearchPositions(FILE *in, PageIndex *index, int initialRoom) {
  index->pageCount = 0;
  index->pageStarts = nullptr;
  index->movable = false;
  int room = initialRoom;
  if (room < 2) room = 2;
  if (room > kMaxInitialRoom) room = kMaxInitialRoom;
  index->pageStarts = static_cast<long *>(malloc(sizeof(long) * static_cast<size_t>(room)));
  if (index->pageStarts == nullptr) {
    vDebugMessage("[Filter] - <FATAL> out of memory\n");
    return false;
  }
  Rewind(in);
  const long fileSize = FileSize(in);
  char line[kLineBufferSize];
  long position = 0;
  int depth = 0;
  bool atLineStart = true;
  bool sawPostScript = false;
  bool ok = true;
  bool movable = true;
  for (;;) {
    int length = kLineBufferSize;
    const char *text = GetPiece(line, &length, in);
    if (text == nullptr) break;
    const long p = position;
    position += length;
    const size_t n = static_cast<size_t>(length);
    // The rest of a line longer than the buffer is never a comment of its own.
    const bool continuation = !atLineStart;
    atLineStart = text[n - 1] == '\n' || text[n - 1] == '\r';
    if (continuation) continue;
    if (!sawPostScript && IsPjlLine(text, n)) continue;  // the wrapper is header
    if (sawPostScript && depth == 0 && StartsWith(text, n, "\x1b%-12345X")) {
      // The PJL job end after a document without "%%Trailer": the pages end here.
      Seek(in, p);
      position = p;
      break;
    }
    sawPostScript = true;
    if (n == 0 || text[0] != '%') {
      if (index->headerEnd == 0) index->headerEnd = p;
      continue;
    }
    if (n < 2 || text[1] != '%') {
      // A plain comment does not end the header comments: poppler writes
      // one second, before its "%%Pages:".
      continue;
    }
    if (depth == 0 && Keyword(text, n, "Page:")) {
      if (!atLineStart || n > kLongestMovablePageLine) movable = false;
      if (!AppendStart(index, &room, p)) {
        ok = false;
        break;
      }
    } else if (index->headerEnd == 0 && Keyword(text, n, "Pages:")) {
      if (!atLineStart) movable = false;
      index->pageCountComment = p;
    } else if (depth == 0 && index->pageCount == 0 && Keyword(text, n, "Orientation:")) {
      index->landscapeComment = memmem(text, n, "Landscape", 9) != nullptr;
    } else if (depth == 0 && index->pageCount == 0 && index->boxWidth == 0 &&
               (Keyword(text, n, "BoundingBox:") || Keyword(text, n, "HiResBoundingBox:"))) {
      // Some generators end the header comments early (poppler's second
      // line is a plain comment): any box before the first page counts.
      BoxSize(text, n, text[2] == 'H' ? 19 : 14, &index->boxWidth, &index->boxHeight);
    } else if (depth == 0 && index->boxWidth == 0 && Keyword(text, n, "PageBoundingBox:")) {
      // A page's box would be another page's in another order.
      if (index->pageCount > 0) movable = false;
      BoxSize(text, n, 18, &index->boxWidth, &index->boxHeight);
    } else if (index->headerEnd == 0 && Keyword(text, n, "EndComments")) {
      index->headerEnd = position;
    } else if (Keyword(text, n, "BeginBinary") || Keyword(text, n, "BeginData")) {
      // Counted sections are skipped unread: their bytes may hold anything.
      // The same reading of the count as the driver's, which copies the section.
      long count = BinarySectionCount(text, length, nullptr);
      const bool lines = count < 0;
      if (lines) count = -count;
      if (count > 0) {
        if (lines) {
          // Only a piece that ends a line counts, as the driver counts when
          // it copies the section: a line longer than the buffer arrives in
          // pieces, and the LF of a CR LF that did not fit comes alone.
          bool afterCr = false;
          for (long i = 0; i < count;) {
            int l = kLineBufferSize;
            if (GetLine(line, &l, in) == nullptr) {
              movable = false;
              break;
            }
            position += l;
            const char last = line[l - 1];
            const bool lfOfCrLf = afterCr && l == 1 && last == '\n';
            afterCr = last == '\r';
            if ((last == '\n' || last == '\r') && !lfOfCrLf) ++i;
          }
        } else {
          long target = count > LONG_MAX - position ? LONG_MAX : position + count;
          if (fileSize >= 0 && target > fileSize) {
            target = fileSize;
            movable = false;
          }
          Seek(in, target);
          position = target;
        }
        atLineStart = true;  // where the driver's copy of the section ends too
      } else {
        ++depth;
      }
    } else if (Keyword(text, n, "BeginDocument") || Keyword(text, n, "BeginFile")) {
      ++depth;
    } else if (Keyword(text, n, "EndDocument") || Keyword(text, n, "EndBinary") ||
               Keyword(text, n, "EndFile") || Keyword(text, n, "EndData")) {
      if (depth > 0) --depth;
    } else if (depth != 0) {
      // inside an embedded document
    } else if (Keyword(text, n, "EndSetup")) {
      index->setupEnd = p;
    } else if (Keyword(text, n, "BeginProlog")) {
      if (index->pageCount > 0) movable = false;
      index->headerEnd = position;
    } else if (Keyword(text, n, "Trailer") || Keyword(text, n, "EOF")) {
      Seek(in, p);
      position = p;
      break;
    }
  }
  if (!ok) {
    vDebugMessage("[Filter] - <FATAL> out of memory\n");
    free(index->pageStarts);
    index->pageStarts = nullptr;
    index->pageCount = 0;
    return false;
  }
  // The closing entry always fits: the array is grown before it fills.
  index->pageStarts[index->pageCount] = position;
  if (index->setupEnd == 0 || index->setupEnd > index->pageStarts[0]) {
    index->setupEnd = index->pageStarts[0];
  }
  index->movable = movable && depth == 0 && index->headerEnd > 0 &&
                   index->headerEnd <= index->setupEnd;
  return true;
}

void vFreePageIndex(PageIndex *index) {
  free(index->pageStarts);
  index->pageStarts = nullptr;
  index->pageCount = 0;
}

int iCopyPartOfFile(long end, FILE *in, FILE *out) {
  // Section ends are line starts found by the scan, so a block copy ends on
  // a line boundary too.
  if (Source *s = BoundSource(in)) {
    if (s->pos < 0) return 0;
    return SourceCopy(s, end, out);
  }
  static char buffer[1 << 16];
  long here = static_cast<long>(ftello(in));
  if (here < 0) return 0;
  while (here < end) {
    size_t want = static_cast<size_t>(end - here);
    if (want > sizeof buffer) want = sizeof buffer;
    size_t got = fread(buffer, 1, want, in);
    if (got == 0) return 0;
    if (fwrite(buffer, 1, got, out) != got) return 0;
    here += static_cast<long>(got);
  }
  return 1;
}

int vWriteHeader(int newPageCount, FILE *in, FILE *out, const PageIndex &index) {
  Rewind(in);
  int result = 1;
  if (index.pageCountComment != 0) {
    result = iCopyPartOfFile(index.pageCountComment, in, out);
    char line[kLineBufferSize];
    int length = kLineBufferSize;
    if (result == 0 || GetLine(line, &length, in) == nullptr) result = 0;
    if (result == 0) vDebugMessage("[Filter] - <FATAL> I/O error in header\n");
    if (newPageCount == kPagesAtEnd) {
      vPutText(out, "%%Pages: (atend)\n");
    } else {
      vPutFormat(out, "%%%%Pages: %d 0\n", newPageCount);
    }
    if (result == 0) Seek(in, index.pageCountComment);
  }
  result = iCopyPartOfFile(index.headerEnd, in, out);
  if (result == 0) vDebugMessage("[Filter] - <FATAL> I/O error in header\n");
  return result;
}

void vWriteProlog(FILE *in, FILE *out, const PageIndex &index) {
  if (iCopyPartOfFile(index.setupEnd, in, out) == 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error in prolog\n");
  }
}

void vWritePartProlog(FILE *in, FILE *out, const PageIndex &index) { vWriteProlog(in, out, index); }

void vWriteSetup(FILE *in, FILE *out, const PageIndex &index) {
  if (index.pageStarts == nullptr) return;
  if (iCopyPartOfFile(index.pageStarts[0], in, out) == 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error in prologue\n");
  }
}

bool vSeekPage(int page, FILE *in, const PageIndex &index, char *label) {
  if (page < 0 || page >= index.pageCount || index.pageStarts == nullptr) {
    vDebugMessage("[Filter] - <FATAL> I/O error seeking page \n");
    return false;
  }
  char line[kLineBufferSize];
  int length = kLineBufferSize;
  const long pageStart = index.pageStarts[page];
  if (!Seek(in, pageStart) || GetLine(line, &length, in) == nullptr ||
      strncmp(line, "%%Page:", 7) != 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error seeking page \n");
    Seek(in, pageStart);
    return false;
  }
  const char *p = line + 7;
  const char *end = line + length;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  const char *start = p;
  if (p < end && *p == '(') {
    int nesting = 0;
    for (; p < end && *p != '\n' && *p != '\r'; ++p) {
      if (*p == '(') ++nesting;
      if (*p == ')' && --nesting == 0) {
        ++p;
        break;
      }
    }
    if (nesting != 0) {
      vDebugMessage("[Filter] - <WARNING> Bad page label while seeking page \n");
    }
  } else {
    while (p < end && !isspace(static_cast<unsigned char>(*p))) ++p;
  }
  size_t n = static_cast<size_t>(p - start);
  if (n > kPageLabelSize - 1) n = kPageLabelSize - 1;
  memcpy(label, start, n);
  label[n] = '\0';
  return true;
}

void vWritePageHeader(const char *label, int *ordinal, FILE *out) {
  // One write for the line: it comes for every page.
  char text[kPageLabelSize + 32];
  memcpy(text, "%%Page: ", 8);
  const size_t n = strlen(label);
  if (n > kPageLabelSize - 1) {
    vPutText(out, "%%Page: ");
    vPutText(out, label);
    vPutFormat(out, " %d\n", *ordinal + 1);
    ++*ordinal;
    return;
  }
  memcpy(text + 8, label, n);
  char *p = text + 8 + n;
  *p++ = ' ';
  const int number = *ordinal + 1;
  if (number < 0) *p++ = '-';
  p = AppendUnsigned(p, number < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(number))
                                   : static_cast<uint64_t>(number));
  *p++ = '\n';
  fwrite(text, 1, static_cast<size_t>(p - text), out);
  ++*ordinal;
}

void vWritePageBody(int page, const PageIndex &index, FILE *in, FILE *out) {
  if (page < 0 || page >= index.pageCount || index.pageStarts == nullptr) return;
  if (iCopyPartOfFile(index.pageStarts[page + 1], in, out) == 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error writing page \n");
  }
}

void vWritePage(int page, FILE *in, FILE *out, const PageIndex &index, int *ordinal) {
  // Empty; only the first byte needs clearing (the buffer comes for every page).
  char label[kPageLabelSize];
  label[0] = 0;
  bool found = vSeekPage(page, in, index, label);
  vWritePageHeader(label, ordinal, out);
  if (found) vWritePageBody(page, index, in, out);
}

void vWriteTrailer(FILE *in, FILE *out, const PageIndex &index) {
  if (index.pageStarts == nullptr) return;
  iCopyToEnd(index.pageStarts[index.pageCount], in, out);
}

void vWriteTrailerWithPages(FILE *in, FILE *out, const PageIndex &index, int pages) {
  if (index.pageStarts == nullptr) return;
  if (index.pageCountComment == 0) {
    vWriteTrailer(in, out, index);
    return;
  }
  Seek(in, index.pageStarts[index.pageCount]);
  char line[kLineBufferSize];
  bool counted = false, atLineStart = true;
  for (;;) {
    int length = kLineBufferSize;
    if (GetLine(line, &length, in) == nullptr) break;
    const size_t n = static_cast<size_t>(length);
    const bool lineStart = atLineStart;
    atLineStart = line[n - 1] == '\n' || line[n - 1] == '\r';
    const bool comment = lineStart && n >= 2 && line[0] == '%' && line[1] == '%';
    if (!counted && !(comment && Keyword(line, n, "Trailer"))) {
      // A document without a trailer gets one for the count.
      vPutText(out, "%%Trailer\n");
      vPutFormat(out, "%%%%Pages: %d\n", pages);
      counted = true;
    }
    // The document's own count is the input's.
    if (comment && Keyword(line, n, "Pages:")) continue;
    fwrite(line, 1, n, out);
    if (!counted) {
      vPutFormat(out, "%%%%Pages: %d\n", pages);
      counted = true;
    }
  }
  if (!counted) vPutFormat(out, "%%%%Trailer\n%%%%Pages: %d\n", pages);
}

void vAddEmptySide(FILE *out, int *ordinal) {
  vPutFormat(out, "%%%%Page: * %d\n", ++*ordinal);
  vAddEmptyPage(out);
}

void vWriteEmptyPageBooklet(FILE *out, int *ordinal) {
  vPutFormat(out, "%%%%Page: * %d\n", *ordinal + 1);
  vPutText(out, "showpage\n");
  ++*ordinal;
}

void vAddEmptyPage(FILE *out) {
  for (const char *line : EMPTY_PAGE_WITH_NUP) vPutText(out, line);
}

PageInfo *pstCreatePageInfo(void) {
  PageInfo *cell = static_cast<PageInfo *>(calloc(1, sizeof(PageInfo)));
  if (cell == nullptr) vDebugMessage("[Filter] - <FATAL> out of memory\n");
  return cell;
}

PageInfo *pstCreateCellList(int count) {
  PageInfo *first = nullptr;
  PageInfo **link = &first;
  for (int i = 0; i < count; ++i) {
    PageInfo *cell = pstCreatePageInfo();
    if (cell == nullptr) {
      vFreePageInfoList(first);
      return nullptr;
    }
    cell->offset = i;
    cell->flags = kPageInfoReduced | (i + 1 < count ? kPageInfoFollows : 0u);
    *link = cell;
    link = &cell->next;
  }
  return first;
}

void vFreePageInfoList(PageInfo *list) {
  while (list != nullptr) {
    PageInfo *next = list->next;
    free(list);
    list = next;
  }
}

size_t vWriteString(const char *bytes, size_t count, FILE *out) {
  return fwrite(bytes, 1, count, out);
}

int iNextDiv(int lower, int n) {
  for (int d = lower + 1; d <= n; ++d) {
    if (d > 0 && n % d == 0) return d;
  }
  return 0;
}
