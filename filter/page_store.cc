#include "page_store.h"

#include "filter_state.h"
#include "psgets.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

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

// Byte or line count of a "%%BeginBinary:" or "%%BeginData:" line. Returns
// true with *count > 0 when the section length is known; *lines tells the
// unit.
bool SectionCount(const char *line, size_t length, bool isData, long *count, bool *lines) {
  char text[256];
  size_t n = length < sizeof text - 1 ? length : sizeof text - 1;
  memcpy(text, line, n);
  text[n] = '\0';
  const char *p = strchr(text, ':');
  if (p == nullptr) return false;
  ++p;
  char *end = nullptr;
  long value = strtol(p, &end, 10);
  if (end == p || value <= 0) return false;
  *count = value;
  *lines = false;
  if (isData) {
    // "%%BeginData: count [type [Bytes|Lines]]"
    char word1[64] = "", word2[64] = "";
    if (sscanf(end, "%63s %63s", word1, word2) == 2 && strncmp(word2, "Lines", 5) == 0) {
      *lines = true;
    }
  }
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

long FileSize(FILE *in) {
  off_t here = ftello(in);
  if (fseeko(in, 0, SEEK_END) != 0) return -1;
  off_t size = ftello(in);
  fseeko(in, here, SEEK_SET);
  return static_cast<long>(size);
}

}  // namespace

void vPutText(FILE *out, const char *text) { fputs(text, out); }

void vPutFormat(FILE *out, const char *format, ...) {
  char buffer[kWorkBufferSize];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  fputs(buffer, out);
}

bool vSearchPositions(FILE *in, PageIndex *index, int initialRoom) {
  index->pageCount = 0;
  index->pageStarts = nullptr;
  int room = initialRoom;
  if (room < 2) room = 2;
  if (room > kMaxInitialRoom) room = kMaxInitialRoom;
  index->pageStarts = static_cast<long *>(malloc(sizeof(long) * static_cast<size_t>(room)));
  if (index->pageStarts == nullptr) {
    vDebugMessage("[Filter] - <FATAL> out of memory\n");
    return false;
  }
  rewind(in);
  const long fileSize = FileSize(in);
  char line[kLineBufferSize];
  long position = 0;
  int depth = 0;
  bool sawPostScript = false;
  bool ok = true;
  for (;;) {
    int length = kLineBufferSize;
    line[0] = '\0';
    if (psgets(line, &length, in) == nullptr) break;
    const long p = position;
    position += length;
    const size_t n = static_cast<size_t>(length);
    if (!sawPostScript && IsPjlLine(line, n)) continue;  // the wrapper is header
    if (sawPostScript && depth == 0 && StartsWith(line, n, "\x1b%-12345X")) {
      // The PJL job end after a document without "%%Trailer": the pages end here.
      fseeko(in, p, SEEK_SET);
      position = p;
      break;
    }
    sawPostScript = true;
    if (n == 0 || line[0] != '%') {
      if (index->headerEnd == 0) index->headerEnd = p;
      continue;
    }
    if (n < 2 || line[1] != '%') {
      if (index->headerEnd == 0 && !(n >= 2 && line[1] == '!')) index->headerEnd = p;
      continue;
    }
    if (depth == 0 && Keyword(line, n, "Page:")) {
      if (!AppendStart(index, &room, p)) {
        ok = false;
        break;
      }
    } else if (index->headerEnd == 0 && Keyword(line, n, "Pages:")) {
      index->pageCountComment = p;
    } else if (index->headerEnd == 0 && Keyword(line, n, "EndComments")) {
      index->headerEnd = position;
    } else if (Keyword(line, n, "BeginBinary") || Keyword(line, n, "BeginData")) {
      // Counted sections are skipped unread: their bytes may hold anything.
      long count = 0;
      bool lines = false;
      if (SectionCount(line, n, Keyword(line, n, "BeginData"), &count, &lines)) {
        if (lines) {
          for (long i = 0; i < count; ++i) {
            int l = kLineBufferSize;
            if (psgets(line, &l, in) == nullptr) break;
            position += l;
            // A line longer than the buffer arrives in pieces: count it once.
            while (l == kLineBufferSize - 1 && line[l - 1] != '\n' && line[l - 1] != '\r') {
              l = kLineBufferSize;
              if (psgets(line, &l, in) == nullptr) break;
              position += l;
            }
          }
        } else {
          long target = position + count;
          if (fileSize >= 0 && target > fileSize) target = fileSize;
          fseeko(in, target, SEEK_SET);
          position = target;
        }
      } else {
        ++depth;
      }
    } else if (Keyword(line, n, "BeginDocument") || Keyword(line, n, "BeginFile")) {
      ++depth;
    } else if (Keyword(line, n, "EndDocument") || Keyword(line, n, "EndBinary") ||
               Keyword(line, n, "EndFile") || Keyword(line, n, "EndData")) {
      if (depth > 0) --depth;
    } else if (depth != 0) {
      // inside an embedded document
    } else if (Keyword(line, n, "EndSetup")) {
      index->setupEnd = p;
    } else if (Keyword(line, n, "BeginProlog")) {
      index->headerEnd = position;
    } else if (Keyword(line, n, "Trailer") || Keyword(line, n, "EOF")) {
      fseeko(in, p, SEEK_SET);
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
  rewind(in);
  int result = 1;
  if (index.pageCountComment != 0) {
    result = iCopyPartOfFile(index.pageCountComment, in, out);
    char line[kLineBufferSize];
    int length = kLineBufferSize;
    if (result == 0 || psgets(line, &length, in) == nullptr) result = 0;
    if (result == 0) vDebugMessage("[Filter] - <FATAL> I/O error in header\n");
    vPutFormat(out, "%%%%Pages: %d 0\n", newPageCount);
    if (result == 0) fseeko(in, index.pageCountComment, SEEK_SET);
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
  if (fseeko(in, index.pageStarts[page], SEEK_SET) != 0 || psgets(line, &length, in) == nullptr ||
      strncmp(line, "%%Page:", 7) != 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error seeking page \n");
    fseeko(in, index.pageStarts[page], SEEK_SET);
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
      vDebugMessage("[Filter] - <FATAL> Bad page label while seeking page \n");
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
  vPutText(out, "%%Page: ");
  vPutText(out, label);
  vPutFormat(out, " %d\n", *ordinal + 1);
  ++*ordinal;
}

void vWritePageBody(int page, const PageIndex &index, FILE *in, FILE *out) {
  if (page < 0 || page >= index.pageCount || index.pageStarts == nullptr) return;
  if (iCopyPartOfFile(index.pageStarts[page + 1], in, out) == 0) {
    vDebugMessage("[Filter] - <FATAL> I/O error writing page \n");
  }
}

void vWritePage(int page, FILE *in, FILE *out, const PageIndex &index, int *ordinal) {
  char label[kPageLabelSize] = "";
  bool found = vSeekPage(page, in, index, label);
  vWritePageHeader(label, ordinal, out);
  if (found) vWritePageBody(page, index, in, out);
}

void vWriteTrailer(FILE *in, FILE *out, const PageIndex &index) {
  if (index.pageStarts == nullptr) return;
  if (fseeko(in, index.pageStarts[index.pageCount], SEEK_SET) != 0) return;
  static char buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (fwrite(buffer, 1, got, out) != got) break;
  }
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
