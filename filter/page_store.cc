#include "page_store.h"

#include "block_reader.h"
#include "layout_output.h"

#include "filter_state.h"
#include "line_dispatch.h"
#include "psgets.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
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

using block_reader::FileSize;
using block_reader::GetLine;
using block_reader::GetPiece;
using block_reader::Rewind;
using block_reader::Seek;
using layout_output::AppendUnsigned;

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

}  // namespace

int iCopyToEnd(long from, FILE *in, FILE *out) {
  if (!Seek(in, from)) return 0;
  if (block_reader::IsBound(in)) return block_reader::CopyBound(in, -1, out);
  static char buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, got, out) != got) return 0;
  }
  return 1;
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
  const bool bound = block_reader::IsBound(in);
  for (;;) {
    // Past the header, only lines that begin with "%%" or ESC concern the
    // index: a bound file skips the others.
    if (bound && atLineStart && sawPostScript && index->headerEnd != 0) {
      position = block_reader::SkipUnmarkedLines(in);
    }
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
  if (block_reader::IsBound(in)) return block_reader::CopyBound(in, end, out);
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

int iNextDiv(int lower, int n) {
  for (int d = lower + 1; d <= n; ++d) {
    if (d > 0 && n % d == 0) return d;
  }
  return 0;
}
