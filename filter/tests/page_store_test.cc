#include "page_store.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// A document held in memory, read through a stream as the spool file is.
class Doc {
 public:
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
    size_t at = bytes_.find(text);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = bytes_.find(text, at + 1);
    return at == std::string::npos ? -1 : static_cast<long>(at);
  }
  long After(const std::string &text) const { return At(text) + static_cast<long>(text.size()); }
  long Size() const { return static_cast<long>(bytes_.size()); }

 private:
  std::string bytes_;
  FILE *in_ = nullptr;
};

class Output {
 public:
  Output() { out_ = open_memstream(&data_, &size_); }
  ~Output() {
    if (out_ != nullptr) fclose(out_);
    free(data_);
  }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  FILE *out() const { return out_; }
  std::string Text() {
    fflush(out_);
    return std::string(data_, size_);
  }

 private:
  FILE *out_ = nullptr;
  char *data_ = nullptr;
  size_t size_ = 0;
};

std::string Pages(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    s += "%%Page: " + std::to_string(i) + " " + std::to_string(i) + "\n(body " +
         std::to_string(i) + ") pop\nshowpage\n";
  }
  return s;
}

const std::string kPlain =
    "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n%%BeginProlog\n/x 1 def\n%%EndProlog\n"
    "%%BeginSetup\n/y 2 def\n%%EndSetup\n" +
    Pages(3) + "%%Trailer\n%%Pages: 3\n%%EOF\n";

TEST(PageStoreScanTest, FindsTheSectionsOfDocuments) {
  struct Case {
    const char *name;
    std::string doc;
    int pages;
    // Expected positions, as texts whose offset they are (empty: 0).
    std::string headerEndAfter;
    std::string pageCountCommentAt;
    std::string setupEndAt;
    std::string closingAt;  // empty: end of file
  };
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
    ASSERT_TRUE(vSearchPositions(doc.in(), &index, 1));
    EXPECT_EQ(index.pageCount, c.pages);
    EXPECT_EQ(index.headerEnd, c.headerEndAfter.empty() ? (c.pages == 0 ? doc.At("/a") : 0)
                                                        : doc.After(c.headerEndAfter));
    EXPECT_EQ(index.pageCountComment, c.pageCountCommentAt.empty() ? 0 : doc.At(c.pageCountCommentAt));
    long closing = c.closingAt.empty() ? doc.Size() : doc.At(c.closingAt);
    EXPECT_EQ(index.pageStarts[index.pageCount], closing);
    EXPECT_EQ(index.setupEnd, c.setupEndAt.empty() ? closing : doc.At(c.setupEndAt));
    for (int i = 0; i < c.pages; ++i) {
      EXPECT_EQ(index.pageStarts[i], doc.At("%%Page: " + std::to_string(i + 1) + " "));
    }
    vFreePageIndex(&index);
  }
}

TEST(PageStoreScanTest, RoomGrowsWithThePagesFoundNotTheDeclaredCount) {
  // A declared count far above the real one must not size the array, and a
  // small one must not limit it.
  const std::string doc = "%!PS-Adobe-3.0\n%%EndComments\n" + Pages(3000) + "%%EOF\n";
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

TEST(PageStoreWriterTest, WritesSectionsAndPagesInAnyOrder) {
  Doc doc(kPlain);
  PageIndex index{};
  ASSERT_TRUE(vSearchPositions(doc.in(), &index, 3));
  Output out;
  int ordinal = 0;
  vWriteHeader(2, doc.in(), out.out(), index);
  fputs("[driver]\n", out.out());
  vWriteProlog(doc.in(), out.out(), index);
  vWriteSetup(doc.in(), out.out(), index);
  vWritePage(2, doc.in(), out.out(), index, &ordinal);
  vWritePage(0, doc.in(), out.out(), index, &ordinal);
  vWritePage(7, doc.in(), out.out(), index, &ordinal);  // not stored: header only
  vWritePage(-1, doc.in(), out.out(), index, &ordinal);
  vWriteEmptyPageBooklet(out.out(), &ordinal);
  vAddEmptyPage(out.out());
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
    vWritePageBody(0, index, doc.in(), out.out());
    EXPECT_EQ(out.Text(), "body\n");
    vFreePageIndex(&index);
  }
}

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
  EXPECT_EQ(iNextDiv(2, 12), 3);
  EXPECT_EQ(iNextDiv(12, 12), 0);
}

}  // namespace
