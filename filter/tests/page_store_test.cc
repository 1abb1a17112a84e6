/*
 * Checks the page store on documents built by the tests: where its scan finds sections and pages,
 * what its writers copy out, and whether its formatting matches printf. In most tests
 * vSearchPositions fills a PageIndex first, the writers then take the same stream and index, and
 * vFreePageIndex ends the index's life. The bound tests run one document through stdio and again
 * through a file bound with vBindPageSource, then compare the two, so even random documents need
 * no hand-written expectation. One stream is bound at a time, and gLineRunRoads and gFilterType
 * are shared globals, so bindings are released and those globals set back after use.
 */
#include "line_dispatch.h"
#include "page_store.h"

#include "booklet.h"
#include "filter_state.h"
#include "layout_trace.h"
#include "nup.h"
#include "poster.h"
#include "spool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A document held in memory, read through a stream as the spool file is.
class Doc {
 public:
  // The stream reads straight from the buffer of bytes_, so the bytes are moved in before fmemopen
  // and must not change while in_ is open. Copying is deleted for the same reason: a copy would
  // share the stream and close it twice.
  explicit Doc(std::string bytes) : bytes_(std::move(bytes)) {
    in_ = fmemopen(bytes_.data(), bytes_.size(), "r");
  }
  ~Doc() {
    if (in_ != nullptr) fclose(in_);
  }
  Doc(const Doc &) = delete;
  Doc &operator=(const Doc &) = delete;
  FILE *in() const { return in_; }
  // Offset of the n-th occurrence (from 0) of text.
  long At(const std::string &text, int nth = 0) const {
    // Each further search starts one byte after the last hit, so overlapping hits count. The
    // result is -1 when the text occurs nth times or fewer.
    size_t at = bytes_.find(text);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = bytes_.find(text, at + 1);
    return at == std::string::npos ? -1 : static_cast<long>(at);
  }
  // The text must occur in the document: a missing one gives its size minus 1, which looks like a
  // valid offset.
  long After(const std::string &text) const { return At(text) + static_cast<long>(text.size()); }
  long Size() const { return static_cast<long>(bytes_.size()); }

 private:
  std::string bytes_;
  FILE *in_ = nullptr;
};

// Collects what the writers put out in memory that grows as needed.
class Output {
 public:
  // open_memstream keeps the addresses of data_ and size_ and updates them on flush and close, so
  // the object must stay where it is and cannot be copied.
  Output() { out_ = open_memstream(&data_, &size_); }
  ~Output() {
    // The stream is closed before its buffer is freed, because fclose still writes to the buffer.
    if (out_ != nullptr) fclose(out_);
    free(data_);
  }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  FILE *out() const { return out_; }
  std::string Text() {
    // data_ and size_ are current only after a flush. Building the string from the size keeps 0
    // bytes in it.
    fflush(out_);
    return std::string(data_, size_);
  }

 private:
  FILE *out_ = nullptr;
  char *data_ = nullptr;
  size_t size_ = 0;
};

// Builds pages whose label, ordinal and body carry the same number, counted from 1, so a test can
// tell from the output which page was copied. Pages(1) gives "%%Page: 1 1", "(body 1) pop" and
// "showpage".
std::string Pages(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    s += "%%Page: " + std::to_string(i) + " " + std::to_string(i) + "\n(body " +
         std::to_string(i) + ") pop\nshowpage\n";
  }
  return s;
}

// One document with all the sections: header, prolog, setup, three pages and trailer. The page
// count is "(atend)" in the header and 3 in the trailer, so the two comments can be told apart in
// the output.
const std::string kPlain =
    "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n%%BeginProlog\n/x 1 def\n%%EndProlog\n"
    "%%BeginSetup\n/y 2 def\n%%EndSetup\n" +
    Pages(3) + "%%Trailer\n%%Pages: 3\n%%EOF\n";

// Expected positions are given as texts and turned into offsets by Doc, so a case can be edited
// without counting bytes.
TEST(PageStoreScanTest, FindsTheSectionsOfDocuments) {
  struct Case {
    const char *name;
    std::string doc;
    int pages;
    // Expected positions, as texts whose offset they are (empty: 0).
    std::string headerEndAfter;
    std::string pageCountCommentAt;
    // When empty, the setup is expected to end at the closing position.
    std::string setupEndAt;
    std::string closingAt;  // empty: end of file
  };
  // The decoys carry page numbers 7, 8 and 9, so a wrongly found one shifts both the count and the
  // starts. In the binary case the 24 counted bytes cover the 12 of "%%Page: 7 7" and the 10 of
  // "%%Trailer", line ends included. In the cut CR LF case the d's and the CR fill one read and
  // the LF comes with the next; counted as a line of its own, it would end the section early and
  // make "%%Page: 8 8" a third page.
  const std::vector<Case> cases = {
      {"plain document", kPlain, 3, "%%BeginProlog\n", "%%Pages: (atend)", "%%EndSetup",
       "%%Trailer"},
      {"pages inside an embedded document are part of the page",
       "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n%%BeginDocument: x\n%%Page: 9 9\n"
       "%%EndDocument\n%%Page: 2 2\nshowpage\n%%Trailer\n",
       2, "%%EndComments\n", "", "%%Page: 1 1", "%%Trailer"},
      {"counted binary sections are not searched",
       "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n%%BeginBinary: 24\n%%Page: 7 7\n%%Trailer\n"
       "\n%%EndBinary\n%%Page: 2 2\nshowpage\n%%EOF\n",
       2, "%%EndComments\n", "", "%%Page: 1 1", "%%EOF"},
      {"data sections counted in lines",
       "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n%%BeginData: 2 Binary Lines\n%%Page: 8 8\n"
       "%%EOF\n%%EndData\n%%Page: 2 2\n%%Trailer\n",
       2, "%%EndComments\n", "", "%%Page: 1 1", "%%Trailer"},
      {"a CR LF cut by the line buffer ends one line of a section counted in lines",
       "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n%%BeginData: 2 Binary Lines\n" +
           std::string(kLineBufferSize - 2, 'd') + "\r\n%%Page: 8 8\n%%Page: 2 2\n%%EOF\n",
       2, "%%EndComments\n", "", "%%Page: 1 1", "%%EOF"},
      {"no document structure at all", "%!\n/a 1 def\nshowpage\n", 0, "", "", "", ""},
      {"PJL wrapper is header; the job end closes a document without trailer",
       "\x1b%-12345X@PJL JOB\n@PJL SET X=1\n@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS-Adobe-3.0\n"
       "%%Pages: 2\n%%EndComments\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n"
       "\x1b%-12345X@PJL EOJ\n@PJL ECHO EOJ\n",
       2, "%%EndComments\n", "%%Pages: 2", "%%Page: 1 1", "\x1b%-12345X@PJL EOJ"},
      {"a prolog after the comments moves the header end",
       "%!PS-Adobe-3.0\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%Page: 1 1\n%%EOF\n", 1,
       "%%BeginProlog\n", "", "%%Page: 1 1", "%%EOF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Doc doc(c.doc);
    PageIndex index{};
    // The declared count stays 1 although most cases hold more pages, so the scan cannot lean on
    // it.
    ASSERT_TRUE(vSearchPositions(doc.in(), &index, 1));
    EXPECT_EQ(index.pageCount, c.pages);
    // Without pages the header is just the first line: "%!" and its line end are 3 bytes, so
    // headerEnd is 3, the offset of "/a".
    EXPECT_EQ(index.headerEnd, c.headerEndAfter.empty() ? (c.pages == 0 ? doc.At("/a") : 0)
                                                        : doc.After(c.headerEndAfter));
    EXPECT_EQ(index.pageCountComment, c.pageCountCommentAt.empty() ? 0 : doc.At(c.pageCountCommentAt));
    long closing = c.closingAt.empty() ? doc.Size() : doc.At(c.closingAt);
    // pageStarts has one entry more than there are pages. The last one is the closing position, so
    // page i runs from pageStarts[i] up to pageStarts[i + 1]; for the plain document pageStarts[3]
    // is the offset of "%%Trailer".
    EXPECT_EQ(index.pageStarts[index.pageCount], closing);
    EXPECT_EQ(index.setupEnd, c.setupEndAt.empty() ? closing : doc.At(c.setupEndAt));
    for (int i = 0; i < c.pages; ++i) {
      // The space after the number ends the label, so page 1 is not mistaken for a label such as
      // 10.
      EXPECT_EQ(index.pageStarts[i], doc.At("%%Page: " + std::to_string(i + 1) + " "));
    }
    vFreePageIndex(&index);
  }
}

TEST(PageStoreScanTest, RoomGrowsWithThePagesFoundNotTheDeclaredCount) {
  // A declared count far above the real one must not size the array, and a
  // small one must not limit it.
  const std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n" + Pages(3000) + "%%EOF\n";
  // 0 and 1 force the array to grow; 2000000000 would ask for gigabytes if it were taken as the
  // size.
  for (int declared : {0, 1, 2000000000}) {
    Doc d(doc);
    PageIndex index{};
    ASSERT_TRUE(vSearchPositions(d.in(), &index, declared));
    ASSERT_EQ(index.pageCount, 3000);
    EXPECT_EQ(index.pageStarts[2999], d.At("%%Page: 3000 "));
    EXPECT_EQ(index.pageStarts[3000], d.At("%%EOF"));
    vFreePageIndex(&index);
  }
}

// The writers run in the order of an output document, but the pages are asked for out of order, so
// each page write has to find its own place in the input.
TEST(PageStoreWriterTest, WritesSectionsAndPagesInAnyOrder) {
  Doc doc(kPlain);
  PageIndex index{};
  ASSERT_TRUE(vSearchPositions(doc.in(), &index, 3));
  Output out;
  // One counter runs through vWritePage and vWriteEmptyPageBooklet and numbers their page comments
  // from 1 to 5. vAddEmptyPage does not take it and writes no page comment.
  int ordinal = 0;
  // The given count replaces "(atend)", so the comment becomes "%%Pages: 2 0". The header runs
  // through the "%%BeginProlog" line, which puts the driver's text inside the prolog, ahead of the
  // document's own.
  vWriteHeader(2, doc.in(), out.out(), index);
  fputs("[driver]\n", out.out());
  vWriteProlog(doc.in(), out.out(), index);
  vWriteSetup(doc.in(), out.out(), index);
  vWritePage(2, doc.in(), out.out(), index, &ordinal);
  vWritePage(0, doc.in(), out.out(), index, &ordinal);
  vWritePage(7, doc.in(), out.out(), index, &ordinal);  // not stored: header only
  // A negative number is treated like one past the end: an empty label, the next ordinal and no
  // body, here "%%Page:  4" with two spaces.
  vWritePage(-1, doc.in(), out.out(), index, &ordinal);
  vWriteEmptyPageBooklet(out.out(), &ordinal);
  vAddEmptyPage(out.out());
  // The trailer is copied as it stands, so its count stays 3 whatever the header was given.
  vWriteTrailer(doc.in(), out.out(), index);
  vFreePageIndex(&index);
  EXPECT_EQ(out.Text(),
            "%!PS-Adobe-3.0\n%%Pages: 2 0\n%%EndComments\n%%BeginProlog\n[driver]\n/x 1 def\n"
            "%%EndProlog\n%%BeginSetup\n/y 2 def\n%%EndSetup\n"
            "%%Page: 3 1\n(body 3) pop\nshowpage\n"
            "%%Page: 1 2\n(body 1) pop\nshowpage\n"
            "%%Page:  3\n%%Page:  4\n"
            "%%Page: * 5\nshowpage\n"
            "userdict/ESPsave save put\nshowpage\nuserdict /ESPsave get restore\ngsave\n"
            "grestore\nESPshowpage\n"
            "%%Trailer\n%%Pages: 3\n%%EOF\n");
}

// A label in parentheses runs to the matching one, so "(a(b)c)" stays whole. If it never closes,
// it takes the rest of the line, ordinal included but without the line end. Blanks and tabs before
// a label are skipped, and a bare "%%Page:" still counts as a page, with an empty label.
TEST(PageStoreWriterTest, PageLabels) {
  struct Case {
    const char *line;
    const char *label;
  };
  const Case cases[] = {
      {"%%Page: (a(b)c) 3\n", "(a(b)c)"},
      {"%%Page:\t  cover 1\n", "cover"},
      {"%%Page: (never closed 3\n", "(never closed 3"},
      {"%%Page:\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Doc doc(std::string("%!PS-Adobe-3.0\n%%EndComments\n") + c.line + "body\n%%EOF\n");
    PageIndex index{};
    ASSERT_TRUE(vSearchPositions(doc.in(), &index, 1));
    ASSERT_EQ(index.pageCount, 1);
    char label[kPageLabelSize] = "";
    EXPECT_TRUE(vSeekPage(0, doc.in(), index, label));
    EXPECT_STREQ(label, c.label);
    Output out;
    // The body starts after the page comment and stops at the closing position, so neither
    // "%%Page:" nor "%%EOF" may show up here.
    vWritePageBody(0, index, doc.in(), out.out());
    EXPECT_EQ(out.Text(), "body\n");
    vFreePageIndex(&index);
  }
}

// Offsets count up from 0 along the list. The reduced flag is on each of the four cells, the
// follows flag on those that have a next one: the first three, not the last.
TEST(PageStoreCellsTest, CellListCarriesOffsetsAndFlags) {
  PageInfo *cells = pstCreateCellList(4);
  ASSERT_NE(cells, nullptr);
  int i = 0;
  for (PageInfo *c = cells; c != nullptr; c = c->next, ++i) {
    EXPECT_EQ(c->offset, i);
    EXPECT_EQ((c->flags & kPageInfoReduced), kPageInfoReduced);
    EXPECT_EQ((c->flags & kPageInfoFollows) != 0, c->next != nullptr);
  }
  EXPECT_EQ(i, 4);
  vFreePageInfoList(cells);
  // The next divisor of 12 above 2 is 3. Above 12 there is none, which gives 0.
  EXPECT_EQ(iNextDiv(2, 12), 3);
  EXPECT_EQ(iNextDiv(12, 12), 0);
}

// ---- Bound sources --------------------------------------------------------------------
// A spool file is read by positioned block reads once it is bound; the bytes
// that come out must be the ones the stdio path gives, whatever the line ends,
// the line lengths and the order of the pages.

// A private folder for the files of one test.
class Folder {
 public:
  Folder() {
    const char *tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") +
                          "/page-store-test.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable copy that ends in a 0
    // byte. If it fails, path_ stays empty and ok() is false, which a test must check before it
    // asks for files.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back(0);
    if (mkdtemp(text.data()) != nullptr) path_ = text.data();
  }
  ~Folder() {
    // The files go first, since rmdir removes empty folders only.
    for (const std::string &f : files_) unlink(f.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  // A file holding bytes, its path remembered for removal.
  std::string File(const std::string &name, const std::string &bytes = "") {
    // The name is used as it is, so it must not contain a slash, and two files of one test need
    // different names: a second call with the same name empties the first file.
    std::string path = path_ + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    files_.push_back(path);
    return path;
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Reads in blocks and appends by count, so 0 bytes survive. A file that cannot be opened reads as
// empty.
std::string ReadAll(const std::string &path) {
  std::string bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[1 << 14];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

// Everything the page store gives of a document: its index, then the
// header, prolog, setup, every page (last, first, second, last but one, ...,
// the order of a booklet, and the first page again), the labels and the
// trailer.
struct Reading {
  // Stays -1 when the scan fails, which keeps a failure apart from a document with 0 pages.
  int pageCount = -1;
  // Holds pageCount + 1 offsets; the last is the closing position.
  std::vector<long> starts;
  long headerEnd = 0, pageCountComment = 0, setupEnd = 0;
  std::string output;
};

// Works on a stdio stream and on a bound one alike. outputPath must name the file behind out, as
// the output is read back from there.
Reading ReadDocument(FILE *in, FILE *out, const std::string &outputPath) {
  Reading r;
  PageIndex index{};
  if (!vSearchPositions(in, &index, 1)) return r;
  r.pageCount = index.pageCount;
  r.starts.assign(index.pageStarts, index.pageStarts + index.pageCount + 1);
  r.headerEnd = index.headerEnd;
  r.pageCountComment = index.pageCountComment;
  r.setupEnd = index.setupEnd;
  int ordinal = 0;
  vWriteHeader(index.pageCount, in, out, index);
  vWriteProlog(in, out, index);
  vWriteSetup(in, out, index);
  std::vector<int> order;
  // Takes pages from both ends towards the middle. Five pages give 4, 0, 3, 1, 2, and the middle
  // one is added once because lo equals hi there. With no pages hi starts at -1 and the loop does
  // not run.
  for (int lo = 0, hi = index.pageCount - 1; lo <= hi; ++lo, --hi) {
    order.push_back(hi);
    if (lo != hi) order.push_back(lo);
  }
  // Going back to the first page shows that a page already read can be read again after others.
  if (index.pageCount > 0) order.push_back(0);
  for (int page : order) {
    char label[kPageLabelSize] = "";
    // This seek comes just before vWritePage looks up the same page, so the write also has to work
    // from a position that has already moved.
    vSeekPage(page, in, index, label);
    fprintf(out, "[label %s]\n", label);
    vWritePage(page, in, out, index, &ordinal);
  }
  vWriteTrailer(in, out, index);
  vFreePageIndex(&index);
  // out is still open, so what stdio holds back must reach the file before it is read by path.
  fflush(out);
  r.output = ReadAll(outputPath);
  return r;
}

// Reads the document through a stdio stream and through a bound file that
// holds it (by default one written here).
void ExpectSameReadings(Folder &folder, const std::string &doc, const std::string &name,
                        std::string docPath = "") {
  SCOPED_TRACE(name);
  // A caller that passes docPath must make sure the file holds the same bytes as doc, because the
  // stdio side reads doc and the bound side reads the file.
  if (docPath.empty()) docPath = folder.File(name + ".ps", doc);
  Reading viaStdio, viaBound;
  {
    // The cast is harmless because the stream is opened for reading and does not write to the
    // string.
    FILE *in = fmemopen(const_cast<char *>(doc.data()), doc.size(), "r");
    ASSERT_NE(in, nullptr);
    const std::string outPath = folder.File(name + ".stdio.out");
    FILE *out = fopen(outPath.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    viaStdio = ReadDocument(in, out, outPath);
    fclose(out);
    fclose(in);
  }
  {
    FILE *in = fopen(docPath.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    const std::string outPath = folder.File(name + ".bound.out");
    FILE *out = fopen(outPath.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(vBindPageSource(in));
    viaBound = ReadDocument(in, out, outPath);
    // The binding is given up while the stream is still open. A binding left behind would make the
    // next vBindPageSource fail.
    vUnbindPageSource(in);
    fclose(out);
    fclose(in);
  }
  EXPECT_EQ(viaBound.pageCount, viaStdio.pageCount);
  EXPECT_EQ(viaBound.starts, viaStdio.starts);
  EXPECT_EQ(viaBound.headerEnd, viaStdio.headerEnd);
  EXPECT_EQ(viaBound.pageCountComment, viaStdio.pageCountComment);
  EXPECT_EQ(viaBound.setupEnd, viaStdio.setupEnd);
  EXPECT_EQ(viaBound.output.size(), viaStdio.output.size());
  // Compared as a plain truth value, so a mismatch does not print two whole outputs, which can run
  // to hundreds of thousands of bytes. The size check above gives the first hint.
  EXPECT_TRUE(viaBound.output == viaStdio.output) << "the outputs differ";
}

// The same sections as kPlain but with CR LF line ends. Some cases go on with LF after it, so one
// document mixes both.
const std::string kHead =
    "%!PS-Adobe-3.0\r\n%%Pages: (atend)\r\n%%EndComments\r\n%%BeginProlog\r\n/x 1 def\r\n"
    "%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n";

TEST(PageStoreBoundTest, ReadsWhatStdioReads) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  const int kLine = kLineBufferSize - 1;  // the longest piece a line read gives
  struct Case {
    const char *name;
    std::string doc;
  };
  // Lengths are set from kLine so that a cut falls on a chosen byte: kLine - 1 letters and a CR
  // fill one piece, and the LF opens the next. In the long line case kLine z's fill a piece and
  // the next one begins with "%%Page: 9 9", in the middle of a line. The body of 300000 bytes is
  // longer than two windows of 131072.
  const std::vector<Case> cases = {
      {"CR LF line ends", kHead + Pages(5) + "%%Trailer\r\n%%EOF\r\n"},
      {"lone CR line ends",
       "%!PS-Adobe-3.0\r%%EndComments\r%%Page: 1 1\rbody\r%%Page: (a(b)) 2\rx\r%%EOF\r"},
      {"CR LF split at the end of the line buffer",
       kHead + "%%Page: 1 1\n" + std::string(kLine - 1, 'x') + "\r\n%%Page: 2 2\n" +
           std::string(kLine, '%') + "\n%%EOF\n"},
      {"CR LF split in the header: the LF alone ends the header",
       "%!PS-Adobe-3.0\n%!" + std::string(kLine - 3, 'h') + "\r\n%%EndComments\n" + Pages(2) +
           "%%EOF\n"},
      {"CR LF split in a data section counted in lines",
       kHead + "%%Page: 1 1\n%%BeginData: 2 Binary Lines\n" + std::string(kLine - 1, 'd') +
           "\r\n%%Page: 5 5\n%%Page: 6 6\n%%EndData\n%%Page: 2 2\n%%EOF\n"},
      {"a piece of a long line that starts like a page comment",
       kHead + "%%Page: 1 1\n" + std::string(kLine, 'z') + "%%Page: 9 9\n%%Page: 2 2\n%%EOF\n"},
      {"0 bytes and binary sections",
       kHead + "%%Page: 1 1\n\x00\x01\n%%BeginBinary: 12\n%%Page: 7 7\n\r\n%%EndBinary\n"
               "%%BeginData: 2 Binary Lines\n%%Page: 8 8\n" +
           std::string(kLine + 10, 'q') + "\n%%EndData\n%%Page: 2 2\nshowpage\n%%Trailer\n",
      },
      {"no trailer, PJL job end",
       "\x1b%-12345X@PJL JOB\n%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n" + Pages(2) +
           "\x1b%-12345X@PJL EOJ\n"},
      {"pages larger than the read windows",
       kHead + "%%Page: 1 1\n" + std::string(300000, 'a') + "\n%%Page: 2 2\n" +
           std::string(1 << 17, 'b') + "\r%%Page: 3 3\nc\n%%Trailer\n" + std::string(5000, 't')},
      {"no document structure", "%!\n/a 1 def\nshowpage\n"},
      {"empty file", ""},
      {"last line without a line end", kHead + Pages(2) + "%%EOF"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string doc = cases[i].doc;
    if (std::string(cases[i].name) == "0 bytes and binary sections") {
      // The literal above stops at its first 0 byte; put the bytes in whole.
      doc = kHead + "%%Page: 1 1\n" + std::string("\x00\x01\n", 3) +
            "%%BeginBinary: 12\n%%Page: 7 7\n\r\n%%EndBinary\n%%BeginData: 2 Binary Lines\n"
            "%%Page: 8 8\n" + std::string(kLine + 10, 'q') + "\n%%EndData\n%%Page: 2 2\n"
            "showpage\n%%Trailer\n";
    }
    // The number keeps the file names of the cases apart.
    ExpectSameReadings(folder, doc, "case" + std::to_string(i) + " " + cases[i].name);
  }
  // Documents of random lines: lengths around the line buffer, every kind of
  // line end, and page comments among them.
  std::mt19937 random(20240607);
  // The generator has a fixed seed and is used through plain remainders, so a failing "random7" is
  // the same document on the next run.
  for (int d = 0; d < 40; ++d) {
    std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n";
    const int lines = 50 + static_cast<int>(random() % 400);
    for (int l = 0; l < lines; ++l) {
      const unsigned kind = random() % 10;
      if (kind < 3) {
        doc += "%%Page: " + std::to_string(l) + " " + std::to_string(l);
      } else {
        // One kind in ten gets a length from kLine - 3 to kLine + 2, so the text and its line end
        // fall just before, on and just after the buffer's limit. The others stay below 80.
        const int length = kind == 9 ? kLine - 3 + static_cast<int>(random() % 6)
                                     : static_cast<int>(random() % 80);
        for (int c = 0; c < length; ++c) {
          const unsigned r = random() % 40;
          doc += r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : static_cast<char>('a' + r % 26);
        }
      }
      const unsigned end = random() % 4;
      // The last choice adds an empty line, an LF followed by a CR LF, which must not be taken for
      // one line end.
      doc += end == 0 ? "\n" : end == 1 ? "\r\n" : end == 2 ? "\r" : "\n\r\n";
    }
    // Without a trailer the last page has to be closed by the end of the file.
    if (random() % 2 == 0) doc += "%%Trailer\n%%EOF\n";
    ExpectSameReadings(folder, doc, "random" + std::to_string(d));
  }
  // Page comments and the job end starting right at the start of a read
  // window (the line end before them in the window before).
  {
    constexpr size_t kWindow = 1 << 17;
    // Fills the document to exactly the offset given, with the last line ending in lineEnd. From
    // 131084 to 262144 it adds 1638 lines of 80 bytes, which leaves 20: 19 g's and a CR. The gap
    // left after the loop must be at least as long as lineEnd, or the unsigned count wraps around.
    auto fillTo = [](std::string *doc, size_t at, const char *lineEnd) {
      while (doc->size() + 80 < at) *doc += std::string(79, 'f') + "\n";
      *doc += std::string(at - doc->size() - strlen(lineEnd), 'g') + lineEnd;
    };
    std::string doc = kHead + "%%Page: 1 1\n";
    // The three calls end the line before the window with LF, CR and CR LF in turn, and the marked
    // line then starts at a multiple of 131072.
    fillTo(&doc, kWindow, "\n");
    doc += "%%Page: 2 2\n";
    fillTo(&doc, 2 * kWindow, "\r");
    doc += "%%Page: 3 3\n";
    fillTo(&doc, 3 * kWindow, "\r\n");
    doc += "\x1b%-12345X@PJL EOJ\n";
    ExpectSameReadings(folder, doc, "marked lines at the window starts");
  }
  // Documents larger than the read windows, mostly lines the scan skips
  // unread, with '%' and ESC at and after line starts: every skip must stop
  // where reading line by line stops, at either scan width.
  const LineRunRoads saved = gLineRunRoads;
  for (bool wide : {true, false}) {
    gLineRunRoads.wideScan = wide;
    for (int d = 0; d < 6; ++d) {
      std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n%%BeginProlog\n%%EndProlog\n";
      // 400000 bytes is more than three windows of 131072, so the skips have to carry on from one
      // window to the next.
      while (doc.size() < 400000) {
        const unsigned kind = random() % 50;
        if (kind == 0) {
          doc += "%%Page: " + std::to_string(doc.size()) + " 1";
        } else if (kind == 1) {
          doc += "% a plain comment";
        } else if (kind == 2) {
          // The page inside the embedded document must not be counted, so a skip may not run past
          // either of its marks.
          doc += "%%BeginDocument: x\n%%Page: 77 77\n%%EndDocument";
        } else {
          // One kind in fifty draws from lengths up to 4999 and gives lines longer than the usual
          // ones, which stay below 90.
          const int length = static_cast<int>(random() % (kind == 3 ? 5000 : 90));
          for (int c = 0; c < length; ++c) {
            const unsigned r = random() % 85;
            doc += r == 0 ? '%' : r == 1 ? '\x1b' : static_cast<char>('!' + r);
          }
        }
        const unsigned end = random() % 6;
        doc += end == 0 ? "\r\n" : end == 1 ? "\r" : "\n";
      }
      doc += "%%Trailer\n%%EOF\n";
      ExpectSameReadings(folder, doc,
                         std::string(wide ? "wide" : "narrow") + " large" + std::to_string(d));
    }
  }
  // Later tests use the same global, so the setting found at the start is put back.
  gLineRunRoads = saved;
}

// The first pass notes the stretches of its runs where no line begins with
// "%%" or ESC, and the scan of spool file A steps over them: it must find
// what reading every line finds, wherever marked lines, short runs, the
// generated lines between runs and the read windows fall.
TEST(PageStoreBoundTest, NotedStretchesGiveWhatReadingEveryLineGives) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  std::mt19937 random(20261219);
  // Six of these begin with "%%" and so break a stretch; "% one" does not. Their order is random,
  // so an embedded document may stay open over later pages, or a data section may swallow the
  // lines after it. The page count is therefore not predicted, only compared.
  const char *const marked[] = {"%%BeginDocument: a\n", "%%EndDocument\n", "%%Page: 50 50\n",
                                "%%PageTrailer\n", "%% only two\n", "% one\n",
                                "%%BeginData: 3 Binary Lines\n"};
  // Makes one line of up to 89 characters. An ESC drawn for the first place is mostly turned into
  // a quotation mark, as too many marked lines would leave hardly any stretches to step over.
  auto line = [&]() {
    std::string text;
    const int length = static_cast<int>(random() % 90);
    for (int c = 0; c < length; ++c) {
      const unsigned r = random() % 85;
      // ESC begins a line now and then only: it marks the line.
      text += r == 0 ? '%' : r == 1 && (c > 0 || random() % 50 == 0) ? '\x1b' : static_cast<char>('!' + r);
    }
    const unsigned end = random() % 8;
    return text + (end == 0 ? "\r\n" : end == 1 ? "\r" : "\n");
  };
  for (int d = 0; d < 8; ++d) {
    ASSERT_TRUE(vCreateSpoolFile());
    std::string doc;
    // Each text goes to the spool file and to doc, which keeps the two equal byte for byte. Runs
    // take vWriteSpoolLines and generated lines vWriteSpoolFile, the two ways whose stretches have
    // to fit together.
    auto write = [&](const std::string &text, bool run) {
      if (run) {
        vWriteSpoolLines(text.data(), text.size());
      } else {
        vWriteSpoolFile(text.data(), text.size());
      }
      doc += text;
    };
    write(kHead, false);
    for (int page = 1; page <= 10; ++page) {
      write("%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n", false);
      const int runs = 1 + static_cast<int>(random() % 3);
      for (int r = 0; r < runs; ++r) {
        std::string run;
        // About a quarter of the runs have a target below 70000 bytes, down to nothing; the others
        // lie between 60000 and 259999, so many cross a window.
        const size_t size = random() % 4 == 0 ? random() % 70000 : 60000 + random() % 200000;
        // A mark at the very start of a run leaves no plain lines between it and the text written
        // before.
        if (random() % 3 == 0) run += marked[random() % 7];
        while (run.size() < size) {
          run += random() % 3000 == 0 ? std::string(marked[random() % 7]) : line();
        }
        write(run, true);
        if (random() % 2 == 0) write("%%BeginPageSetup\n", false);
      }
    }
    write("%%Trailer\n%%EOF\n", false);
    // The file is closed before it is read back by path, so what was written is in it.
    ASSERT_TRUE(vCloseSpoolFile());
    // The stretches are there to be used.
    EXPECT_NE(NextSpoolStretch(0), LONG_MAX);
    for (bool wide : {true, false}) {
      const LineRunRoads saved = gLineRunRoads;
      gLineRunRoads.wideScan = wide;
      // Passing the spool file's own path keeps the helper from writing a copy, so the bound
      // reading is of the very file the stretches were noted for.
      ExpectSameReadings(folder, doc, "spool A " + std::to_string(d) + (wide ? " wide" : " narrow"),
                         cpSpoolFileAwithPID);
      gLineRunRoads = saved;
    }
    // The next round creates the spool file anew.
    vRemoveSpoolFiles();
  }
}

// What a stream gives once it is unbound: the position the page store left.
TEST(PageStoreBoundTest, UnbindingLeavesTheStreamWhereThePageStoreWas) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n" + Pages(3) + "%%Trailer\n%%EOF\n";
  FILE *in = fopen(folder.File("doc.ps", doc).c_str(), "rb");
  ASSERT_NE(in, nullptr);
  {
    // Binds for the length of this block; leaving it unbinds the stream while it is still open.
    PageSourceBinding binding(in);
    EXPECT_FALSE(vBindPageSource(in)) << "one stream is bound at a time";
    PageIndex index{};
    // The scan stops at the closing position. That is where the stream must stand once it is
    // unbound, so the next line read is "%%Trailer".
    ASSERT_TRUE(vSearchPositions(in, &index, 3));
    vFreePageIndex(&index);
  }
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "%%Trailer\n");
  fclose(in);
  // Streams that are not regular files are read through stdio.
  FILE *memory = fmemopen(const_cast<char *>(doc.data()), doc.size(), "r");
  ASSERT_NE(memory, nullptr);
  // A memory stream has no file descriptor, so positioned reads are impossible and the binding is
  // refused.
  EXPECT_FALSE(vBindPageSource(memory));
  fclose(memory);
}

// Long ranges go from file to output inside the kernel where the output takes
// it; a file opened for appending, a pipe and a memory stream must get the
// same bytes, in the right place between what stdio wrote around them.
TEST(PageStoreBoundTest, LongRangesReachEveryKindOfOutput) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  std::string body;
  // The body grows past 3 * 2^19 = 1572864 bytes. Its lines are numbered, so a lost, doubled or
  // shifted block shows up in the comparison.
  for (int i = 0; body.size() < (3u << 19); ++i) body += "line " + std::to_string(i) + "\n";
  const std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n%%Page: 1 1\n" + body +
                          "%%Page: 2 2\nshort\n%%Trailer\n" + body + "%%EOF\n";
  const std::string docPath = folder.File("long.ps", doc);
  // Writes a long page, a short one and a long trailer with stdio text around them. Text waiting
  // in the stdio buffer has to go out before bytes that bypass it, or "[before]" would land after
  // the page.
  auto run = [&](FILE *out) {
    FILE *in = fopen(docPath.c_str(), "rb");
    if (in == nullptr) return;
    {
      PageSourceBinding binding(in);
      PageIndex index{};
      if (vSearchPositions(in, &index, 2)) {
        int ordinal = 0;
        fputs("[before]\n", out);
        vWritePage(0, in, out, index, &ordinal);
        fputs("[between]\n", out);
        vWritePage(1, in, out, index, &ordinal);
        vWriteTrailer(in, out, index);
        fputs("[after]\n", out);
      }
      // Also reached when the scan fails; the index was set to zero at the start.
      vFreePageIndex(&index);
    }
    fclose(in);
  };
  const std::string expected = "[before]\n%%Page: 1 1\n" + body + "[between]\n%%Page: 2 2\nshort\n" +
                               "%%Trailer\n" + body + "%%EOF\n[after]\n";
  {
    const std::string path = folder.File("plain.out");
    FILE *out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    run(out);
    fclose(out);
    EXPECT_TRUE(ReadAll(path) == expected) << "file";
  }
  {
    const std::string path = folder.File("append.out", "[old]\n");
    // An appending file puts writes at its end whatever the offset, and Linux calls such as
    // copy_file_range refuse it, so the bytes must also arrive by another way.
    FILE *out = fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    run(out);
    fclose(out);
    EXPECT_TRUE(ReadAll(path) == "[old]\n" + expected) << "appending file";
  }
  {
    const std::string path = folder.File("rewritten.out", std::string(100, '#'));
    FILE *out = fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    char first[10];
    ASSERT_EQ(fread(first, 1, sizeof first, out), sizeof first);  // stdio reads ahead
    // After the read the descriptor stands further on than the stream, so the output must follow
    // the stream's position, 4. C also asks for a seek between reading and writing one stream. The
    // output is longer than the 96 bytes left, so four '#' are all that remains.
    fseeko(out, 4, SEEK_SET);
    run(out);
    fclose(out);
    EXPECT_TRUE(ReadAll(path) == "####" + expected) << "file read before";
  }
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    // The pipe holds far less than the three megabytes written, so the writer would block for good
    // if nobody read at the same time.
    std::thread reader([&] {
      char buffer[1 << 14];
      ssize_t n;
      while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    });
    FILE *out = fdopen(fds[1], "wb");
    ASSERT_NE(out, nullptr);
    run(out);
    // Closing the writing end is what ends the reader's loop, so it must come before the join;
    // received may be looked at after the join.
    fclose(out);
    reader.join();
    close(fds[0]);
    EXPECT_TRUE(received == expected) << "pipe";
  }
  {
    char *data = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&data, &size);
    ASSERT_NE(out, nullptr);
    run(out);
    fclose(out);
    // data and size are final once the stream is closed, and the buffer then belongs to the test.
    EXPECT_TRUE(std::string(data, size) == expected) << "memory stream";
    free(data);
  }
}

// The layouts read their spool file bound: the same sheets as through stdio.
TEST(PageStoreBoundTest, LayoutsWriteTheSameFromABoundSpoolFile) {
  Folder folder;
  ASSERT_TRUE(folder.ok());
  // Two rows by two columns, which matches the list of 4 cells built for the first layout.
  const std::string base = "com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
                           "com.apple.print.PrintSettings.PMLayoutColumns..n.=2 ";
  const char *const optionSets[] = {
      "",
      "FrontCoverPage=True FrontCoverOption=PrintedDouble OHPInterleave=True "
      "OHPInterOption=PrintedSingle",
      "BackCoverPage=True BackCoverOption=PrintedSingle TSDuplex=Double",
  };
  // The layouts read these globals, so they are set before any layout runs. gFilterType goes back
  // to unknown at the end.
  gPpdFileT = nullptr;
  gFilterType = kFilterTypePstops;
  const std::string doc = layout_test::SpooledDocument(11);
  const std::string docPath = folder.File("spool.ps", doc);
  int run = 0;
  for (const char *extra : optionSets) {
    for (int layout = 0; layout < 3; ++layout) {
      SCOPED_TRACE(std::string("layout ") + std::to_string(layout) + " options " + extra);
      layout_test::Options o(base + extra);
      // Runs one layout, 0 for several pages on a sheet, 1 for a booklet, 2 for a poster, on
      // whichever streams it is given. The cell list is built afresh on each call, so nothing a
      // layout changes in it carries over from the stdio run to the bound one.
      auto lay = [&](FILE *in, FILE *out) {
        if (layout == 0) {
          PageInfo *cells = pstCreateCellList(4);
          vRearrangeNupWithoutBooklet(cells, in, out, o.count(), o.options());
          vFreePageInfoList(cells);
        } else if (layout == 1) {
          vConvertBookletFirstPass(in, out, o.count(), o.options());
        } else {
          vConvertPosterDocument(in, out, o.count(), o.options());
        }
      };
      layout_test::Streams viaStdio(doc);
      lay(viaStdio.in(), viaStdio.out());
      const std::string outPath = folder.File("out" + std::to_string(run++));
      FILE *in = fopen(docPath.c_str(), "rb");
      FILE *out = fopen(outPath.c_str(), "wb");
      ASSERT_NE(in, nullptr);
      ASSERT_NE(out, nullptr);
      {
        // The binding ends with this block, before the input is closed.
        PageSourceBinding binding(in);
        lay(in, out);
      }
      fclose(out);
      fclose(in);
      EXPECT_EQ(ReadAll(outPath), viaStdio.Output());
    }
  }
  gFilterType = kFilterTypeUnknown;
}

// ---- Formatting -------------------------------------------------------------------------
// vPutFormat writes exactly what printf writes, for every number.
TEST(PageStoreFormatTest, WritesWhatPrintfWrites) {
  // Holds values where simple rounding goes wrong. 0.25 is an exact tie and gives 0.2 with one
  // decimal, 0.05 is stored slightly above and gives 0.1, 0.35 slightly below and gives 0.3.
  // 9.9995 can carry into a new digit, -0.0 keeps its sign, and infinities and NAN have no digits
  // at all.
  std::vector<double> values = {0.0,     -0.0,    0.25,    0.125,   2.5,    -2.5,   0.05,
                                0.15f,   0.35,    1.0 / 3, 2.0 / 3, 12.0,   -90.0,  841.89,
                                1e10,    -1e15,   1e20,    1e300,   5e-324, -1e-30, INFINITY,
                                -INFINITY, NAN,  0.0005,  0.0015,  0.9999, 9.9995, 123456.7891};
  std::mt19937 random(99);
  std::uniform_real_distribution<float> small(-2000.0f, 2000.0f);
  std::uniform_real_distribution<double> wide(-1e7, 1e7);
  for (int i = 0; i < 4000; ++i) values.push_back(small(random));  // floats, as the layouts pass
  for (int i = 0; i < 1000; ++i) values.push_back(wide(random));   // and doubles
  // Eighths are exact in binary: 0.5 is a tie with no decimals, 0.25 with one and 0.125 with two.
  for (int i = 0; i < 1000; ++i) {
    // Exact ties of every precision: half a unit of the last digit.
    values.push_back(static_cast<double>(static_cast<int>(random() % 20000) - 10000) / 8.0);
  }
  // The last format takes both arguments. The others use the first and ignore the second, which C
  // allows.
  const char *const formats[] = {"%.1f", "%.2f", "%.03f", "%.0f", "%.9f", "[%.1f %.1f translate]"};
  char *data = nullptr;
  size_t size = 0;
  for (const char *format : formats) {
    for (double v : values) {
      FILE *out = open_memstream(&data, &size);
      ASSERT_NE(out, nullptr);
      vPutFormat(out, format, v, v / 7);
      fclose(out);
      char expected[kWorkBufferSize];
      // snprintf has the same buffer size as its limit, so long results such as 1e300 are held to
      // the same cut.
      snprintf(expected, sizeof expected, format, v, v / 7);
      ASSERT_EQ(std::string(data, size), expected) << format << " of " << v;
      free(data);
      // The next open_memstream sets data again; until then it must not point to freed memory.
      data = nullptr;
    }
  }
  // Integers, texts and percent signs; a text too long for the buffer is
  // cut where printf into the buffer cuts it; conversions it does not take
  // itself go to printf.
  const std::string longText(kWorkBufferSize + 100, 'L');
// The arguments are expanded twice, once for vPutFormat and once for snprintf, so they must have
// no side effects. It uses data and size of the test around it.
#define EXPECT_AS_PRINTF(...)                                 \
  do {                                                        \
    FILE *out = open_memstream(&data, &size);                 \
    ASSERT_NE(out, nullptr);                                  \
    vPutFormat(out, __VA_ARGS__);                             \
    fclose(out);                                              \
    char expected[kWorkBufferSize];                           \
    snprintf(expected, sizeof expected, __VA_ARGS__);         \
    EXPECT_EQ(std::string(data, size), expected) << #__VA_ARGS__; \
    free(data);                                               \
    data = nullptr;                                           \
  } while (0)
  // The magnitude of INT_MIN, 2147483648, does not fit an int, so turning the sign before taking
  // the digits would overflow.
  EXPECT_AS_PRINTF("%%%%Page: %d %s\n", INT_MIN, "(x)");
  EXPECT_AS_PRINTF("%d%%%s", INT_MAX, "");
  // The text is 100 characters longer than the buffer, so the result is "<" and L's up to one byte
  // short of its size, and "> 0" is lost.
  EXPECT_AS_PRINTF("<%s> %d", longText.c_str(), 0);
  // A width, a long and a hexadecimal number are what goes to printf here. The conversions beside
  // them must still get their own arguments, as in the last mixed case, "ff hex -0.01".
  EXPECT_AS_PRINTF("%5d|%s", 42, "width");
  EXPECT_AS_PRINTF("%ld %.1f", 7L, 0.25);
  EXPECT_AS_PRINTF("%x %s %.2f", 255u, "hex", -0.005);
  EXPECT_AS_PRINTF("%s", "");
#undef EXPECT_AS_PRINTF
}

}  // namespace
