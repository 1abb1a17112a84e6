// End-to-end runs of the built filter program on standard input and output.
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <map>
#include <thread>
#include <string>
#include <vector>

namespace {

using filter_test::CountOf;
using filter_test::Entry;
using filter_test::Item;
using filter_test::Plist;
using filter_test::RunFilter;
using filter_test::RunResult;
using filter_test::RunRequest;
using filter_test::Sandbox;

// The universal exit sequence of PJL. A job the filter wraps itself holds it three times: once in
// front and twice in kJobEnd.
const std::string kUel = "\x1b%-12345X";
const std::string kJobEnd = kUel + "@PJL EOJ\n@PJL ECHO EOJ\n" + kUel;
const std::string kEnter = "@PJL ENTER LANGUAGE = POSTSCRIPT\n";
const std::string kJobName = "com.apple.print.JobInfo.PMJobName";

// The output item carries 0 and the job-name item 1, and the expected headers list them in that
// order although the panels stand the other way round here. "%1" takes the value of the option
// named in the entry, and the doubled backslash leaves a literal \n in the file that the filter
// turns into a line feed.
std::string StandardTable() {
  return Plist::Dict({
                         {"PDL_Compornents",
                          Plist::Dict({
                              {"GENERAL",
                               Plist::Dict({{"JobNameType",
                                             Item("PJL", 1,
                                                  {Entry("", {kJobName},
                                                         "@PJL SET JOBNAME = \"%1\"\\n")})}})},
                              {"Output",
                               Plist::Dict({{"OutputMethod",
                                             Item("PJL", 0,
                                                  {Entry("Normal", {}, "@PJL SET OUTPUT = NORMAL\\n"),
                                                   Entry("Secure", {"SecureID"},
                                                         "@PJL SET SECUREID = \"%1\"\\n")})}})},
                          })},
                     })
      .Document();
}

// The Creator line matters to the layout tests: a poster job without a known generator passes
// through unchanged, as SpoolFilesAreLeftBehindByNoJob checks.
const std::string kDocument =
    "%!PS-Adobe-3.0\n"
    "%%Creator: pstops\n"
    "%%Pages: 1\n"
    "%%EndComments\n"
    "%%BeginProlog\n"
    "%%EndProlog\n"
    "%%Page: 1 1\n"
    "newpath 10 10 moveto 100 100 lineto stroke\n"
    "showpage\n"
    "%%Trailer\n"
    "%%EOF\n";

// Each test gets its own sandbox with the standard table in place; a test that needs another table
// overwrites it before its first run.
class FilterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { box_.WriteTable(StandardTable()); }
  // The arguments are those CUPS gives a filter: job, user, title, copies and options. With no
  // sixth argument the document comes from standard input. The request is a copy whose args and
  // input are replaced, so a caller can usefully set its other fields, such as env or inputOnPipe.
  RunResult Run(const std::string &options, const std::string &input, RunRequest request = {}) {
    request.args = {"17", "user", "title", "1", options};
    request.input = input;
    return RunFilter(box_, request);
  }
  Sandbox box_;
};

// Each refusal must give status 1, an ERROR line, no output byte and an empty spool folder. The
// case names count the program name as an argument, so "five arguments" lists four and "eight
// arguments" lists seven; six and seven are the accepted counts.
TEST_F(FilterProgramTest, RefusesWhatWouldLoseTheJobOrItsSettings) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    bool noPpd;
    std::map<std::string, std::string> env;
    std::string table;  // replaces the table file; "-" removes it
  };
  const std::string missing = box_.Base() + "/no-such-file";
  // The arrays are left open, 200,000 levels deep. A reader that recursed once per level could run
  // out of stack and die of a signal, where status 1 is wanted.
  std::string deep = "<plist>";
  for (int i = 0; i < 200000; ++i) deep += "<array>";
  const std::vector<Case> cases = {
      {"five arguments", {"1", "u", "t", "1"}, false, {}, ""},
      {"eight arguments", {"1", "u", "t", "1", "", "f", "g"}, false, {}, ""},
      {"unreadable print file", {"1", "u", "t", "1", "", missing}, false, {}, ""},
      {"no PPD variable", {"1", "u", "t", "1", ""}, true, {}, ""},
      {"PPD that cannot be read", {"1", "u", "t", "1", ""}, false, {{"PPD", missing}}, ""},
      {"no table file", {"1", "u", "t", "1", ""}, false, {}, "-"},
      {"table file that is not a property list", {"1", "u", "t", "1", ""}, false, {}, "<plist"},
      {"table file nested 200,000 deep", {"1", "u", "t", "1", ""}, false, {}, deep},
      {"table file without PDL_Compornents", {"1", "u", "t", "1", ""}, false, {},
       Plist::Dict({{"Reserve", Plist::Dict({})}}).Document()},
      {"spool folder that cannot be written", {"1", "u", "t", "1", "Combination=2x2"}, false,
       {{"TMPDIR", missing + "/tmp"}}, ""},
  };
  // Documents that are not PostScript, streamed and spooled.
  const std::vector<std::string> notPostScript = {
      "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n",
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
      "Dear reader,\n%!PS-Adobe-3.0\n",
  };
  for (const std::string &document : notPostScript) {
    // No options lets the document stream through, while a booklet has to spool it first, so the
    // check on the document's first bytes is tried on both routes.
    for (const char *options : {"", "TSDuplex=BookletL"}) {
      RunResult r = Run(options, document);
      EXPECT_EQ(r.status, 1) << document << options;
      EXPECT_EQ(r.out, "") << document << options;
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
      EXPECT_TRUE(filter_test::ListDir(box_.Tmp()).empty());
    }
  }
  // A ^D in front of the header, and a wrapper, are still PostScript.
  for (const std::string &document : {"\x04" + kDocument, "\x04\n" + kDocument,
                                      kUel + "@PJL\n" + kEnter + kDocument}) {
    RunResult r = Run("", document);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("showpage"), std::string::npos);
  }
  for (const Case &c : cases) {
    // Put the standard table back first, since the case before may have replaced or removed it. An
    // empty table field then leaves it as it is.
    box_.WriteTable(StandardTable());
    if (c.table == "-") unlink(box_.TablePath().c_str());
    else if (!c.table.empty()) box_.WriteTable(c.table);
    RunRequest request;
    request.args = c.args;
    request.input = kDocument;
    request.noPpd = c.noPpd;
    request.env = c.env;
    RunResult r = RunFilter(box_, request);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name << ": no partial job";
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << c.name << ": " << r.err;
    EXPECT_TRUE(filter_test::ListDir(box_.Tmp()).empty()) << c.name;
  }
}

// The secure line comes before the job name, following the items' numbers in the table and not the
// order of the options. The document between the header and kJobEnd must be byte for byte the
// input.
TEST_F(FilterProgramTest, WrapsABareDocument) {
  RunResult r = Run("OutputMethod=Secure SecureID=77 JobNameType=1 " + kJobName + "=Report",
                    kDocument);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kUel + "@PJL JOB\n" + "@PJL SET SECUREID = \"77\"\n" +
                       "@PJL SET JOBNAME = \"Report\"\n" + kEnter + kDocument + kJobEnd);
  // Empty input writes nothing at all.
  RunResult empty = Run("OutputMethod=Normal", "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

// A document that brings its own PJL keeps it, and the option lines go in just before ENTER
// LANGUAGE, which is added if it is absent. The job-name line goes, but an exit sequence on the
// same line must survive, so that line becomes the sequence and a plain JOB line. No second job
// end is appended: the first and third outputs end with the document's own, and the second, whose
// input has none, ends with the body.
TEST_F(FilterProgramTest, FillsADocumentsOwnWrapper) {
  const std::string body = "%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\nshowpage\n%%EOF\n";
  struct {
    const char *name;
    std::string input;
    std::string output;
  } cases[] = {
      {"job-name line with the UEL is replaced",
       kUel + "@PJL JOB NAME = \"doc\"\n@PJL SET RESOLUTION = 600\n" + kEnter + body + kUel +
           "@PJL EOJ\n",
       kUel + "@PJL JOB\n@PJL SET RESOLUTION = 600\n@PJL SET OUTPUT = NORMAL\n" + kEnter + body +
           kUel + "@PJL EOJ\n"},
      {"job-name line without the UEL is dropped",
       kUel + "@PJL\n@PJL JOB NAME = \"doc\"\n" + kEnter + body,
       kUel + "@PJL\n@PJL SET OUTPUT = NORMAL\n" + kEnter + body},
      {"a wrapper without ENTER LANGUAGE still gets the header",
       kUel + "@PJL JOB NAME = \"doc\"\n@PJL SET RESOLUTION = 600\n" + body + kUel +
           "@PJL EOJ\n",
       kUel + "@PJL JOB\n@PJL SET RESOLUTION = 600\n@PJL SET OUTPUT = NORMAL\n" + kEnter + body +
           kUel + "@PJL EOJ\n"},
  };
  for (const auto &c : cases) {
    RunResult r = Run("OutputMethod=Normal", c.input);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, c.output) << c.name;
  }
}

// The job name is user text that lands between quotes in a PJL line. The three names try a quote
// with a line feed, a carriage return with an exit sequence, and format characters including the
// template's own "%1".
TEST_F(FilterProgramTest, OptionValuesCannotAddPjlCommands) {
  const std::vector<std::string> names = {
      "Rep\"ort\n@PJL SET EVIL = 1",
      "a\r@PJL SET EVIL = 2\x1b%-12345X@PJL ENTER LANGUAGE = PCL",
      "%s%n%x%1 \"\"",
  };
  for (const std::string &name : names) {
    // CUPS option text: quote the value, escaping quotes and backslashes.
    std::string quoted;
    for (char c : name) {
      if (c == '"' || c == '\\' || c == '\'') quoted += '\\';
      quoted += c;
    }
    RunResult r = Run("JobNameType=1 OutputMethod=Normal " + kJobName + "=\"" + quoted + "\"",
                      kDocument);
    ASSERT_EQ(r.status, 0) << r.err;
    // One sequence opens the job and two are in kJobEnd. The one inside the second name would make
    // four.
    EXPECT_EQ(CountOf(r.out, kUel), 3u) << name;
    // The search starts with a line feed because the words may stay inside the quoted name, where
    // they are plain text; they must not begin a line.
    EXPECT_EQ(CountOf(r.out, "\n@PJL SET EVIL"), 0u) << name;
    EXPECT_EQ(CountOf(r.out, "\n@PJL ENTER LANGUAGE"), 1u) << name;
    size_t at = r.out.find("@PJL SET JOBNAME = \"");
    ASSERT_NE(at, std::string::npos);
    size_t end = r.out.find('\n', at);
    // From the command to its line feed there must be exactly two quotes, the second as the last
    // character, so nothing of the name stands outside them.
    std::string line = r.out.substr(at, end - at);
    EXPECT_EQ(CountOf(line, "\""), 2u) << line;
    EXPECT_EQ(line.back(), '"') << line;
  }
}

// A DES value goes into its quoted PJL line as raw bytes: bytes that would
// end or break that line fail the job instead of reaching the printer.
TEST_F(FilterProgramTest, DesValueThatWouldBreakItsPjlLineFailsTheJob) {
  // Listing SecureKey under both type keys makes the filter treat the option as hex digits and put
  // the decoded bytes into the PJL line.
  box_.WriteTable(
      Plist::Dict({
                      {"PDL_Compornents",
                       Plist::Dict({{"Output",
                                     Plist::Dict({{"OutputMethod",
                                                   Item("PJL", 0,
                                                        {Entry("Secure", {"SecureKey"},
                                                               "@PJL SET TSPASSWORD = \"%1\"\\n")})}})}})},
                      {"JobTicketEncodeType", Plist::Strs({"SecureKey"})},
                      {"JobTicketDesType", Plist::Strs({"SecureKey"})},
                  })
          .Document());
  auto hex = [](const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned so that both halves index 0 to 15: 0xff gives "ff". A signed
    // char could give a negative index.
    for (unsigned char c : bytes) {
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
    return out;
  };
  struct Case {
    const char *name;
    std::string bytes;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"smuggled commands", "x\"\n@PJL DEFAULT COPIES = 99\n@PJL SET TSOUTPUT = PRINT\n", true},
      {"carriage return", std::string("ab\rc"), true},
      {"zero byte", std::string("ab\0c", 4), true},
      {"escape", "a\x1b%-12345X", true},
      {"quote", "a\"b", true},
      {"other raw bytes", "\x01\x7f\xff\x80z", false},
  };
  // Line ends, a zero byte, the escape character and the quote are refused. The last case shows
  // that other control bytes and bytes above 0x7f must arrive unchanged.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Run("OutputMethod=Secure SecureKey=" + hex(c.bytes), kDocument);
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
      // The value is a password, so even its first two bytes must not turn up in the error text,
      // which can end up in a log.
      EXPECT_EQ(r.err.find(c.bytes.substr(0, 2)), std::string::npos) << "the value is not shown";
    } else {
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("@PJL SET TSPASSWORD = \"" + c.bytes + "\"\n"), std::string::npos);
    }
  }
}

// What the stream pass and the page store take for a page: a comment that
// begins past the line buffer is no comment, and a section count no file can
// reach is no count for either of them.
TEST_F(FilterProgramTest, LongLinesAndHugeCountsMakeNoPages) {
  // One percent sign and 4094 letters make 4095 bytes, so "%%Page: 9 9" starts at byte 4096. A
  // reader that takes lines in pieces of 4095 bytes finds it at the start of a piece and must
  // still know that the line began earlier.
  const std::string longLine = "%" + std::string(4094, 'x') + "%%Page: 9 9\n";
  // Builds a document of count pages and puts the text into the first one. The header's count is
  // the true one, so an extra page taken from that text shows up as a wrong number of sides.
  auto pages = [](int count, const std::string &inFirst) {
    std::string doc = "%!PS-Adobe-3.0\n%%Creator: pstops\n%%Pages: " + std::to_string(count) +
                      "\n%%EndComments\n";
    for (int k = 1; k <= count; ++k) {
      doc += "%%Page: " + std::to_string(k) + " " + std::to_string(k) + "\n";
      if (k == 1) doc += inFirst;
      doc += "showpage\n";
    }
    return doc + "%%Trailer\n%%EOF\n";
  };
  // The count is 7 below the largest signed 64-bit number, so adding it to a file position would
  // overflow. With the count ignored, the section ends at its own end comment and the four pages
  // after it are still found.
  const std::string huge = "%%BeginBinary: 9223372036854775800\n" + std::string(40, 'b') +
                           "\n%%EndBinary\n";
  struct Case {
    const char *name;
    std::string document;
    std::string options;
    std::string pagesLine;  // in the output's header, empty: none checked
    std::string intact;     // bytes the output must hold unchanged
  };
  const std::vector<Case> cases = {
      {"%% at byte 4096, streamed", pages(2, longLine), "OutputMethod=Normal", "", longLine},
      // A booklet's sides: 4 pages fold onto 2, 5 onto 4.
      {"%% at byte 4096, booklet", pages(4, longLine), "TSDuplex=BookletL", "%%Pages: 2 0\n",
       longLine},
      {"count near the largest long, booklet", pages(5, huge), "TSDuplex=BookletL",
       "%%Pages: 4 0\n", huge},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Run(c.options, c.document);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.intact), std::string::npos);
    if (!c.pagesLine.empty()) EXPECT_NE(r.out.find(c.pagesLine), std::string::npos);
    // The leading line feed tells a real page comment from the text inside the long line, where an
    // x stands in front of it.
    EXPECT_EQ(r.out.find("\n%%Page: 9 9"), std::string::npos);
  }
}

// The job's declared page count never drops pages the document has.
TEST_F(FilterProgramTest, DeclaredPageCountNeverDropsPages) {
  std::string doc = "%!PS-Adobe-3.0\n%%Creator: pstops\n%%Pages: 5\n%%EndComments\n";
  for (int k = 1; k <= 5; ++k) {
    doc += "%%Page: " + std::to_string(k) + " " + std::to_string(k) + "\n(page " +
           std::to_string(k) + ") pop\nshowpage\n";
  }
  doc += "%%Trailer\n%%EOF\n";
  // Covers no pages, too few, one short, the exact number and far too many. One short matters for
  // a booklet: four pages fill one sheet, the fifth needs a second.
  for (int declared : {0, 1, 4, 5, 50}) {
    SCOPED_TRACE("declared " + std::to_string(declared));
    for (const std::string layout :
         {"TSDuplex=BookletL", "FrontCoverPage=True FrontCoverOption=PrintedSingle "
                               "BackCoverPage=True BackCoverOption=PrintedSingle"}) {
      RunResult r = Run(layout + " com.apple.print.PrintSettings.PMTotalBeginPages..n.=" +
                            std::to_string(declared),
                        doc);
      ASSERT_EQ(r.status, 0) << r.err;
      for (int k = 1; k <= 5; ++k) {
        // Each page carries its own marker. None found means the page was dropped, two that it was
        // printed twice.
        EXPECT_EQ(CountOf(r.out, "(page " + std::to_string(k) + ") pop"), 1u)
            << layout << ": page " << k;
      }
    }
  }
}

// A printer stops at the first job end: it must follow the last page of a
// laid-out job, whatever the document leaves open.
TEST_F(FilterProgramTest, JobEndComesAfterEveryLaidOutPage) {
  // The given text goes into page 2 of 6, so a section left open there has four more pages behind
  // it. Without the trailer the final line feed is cut too, and the document ends in the middle of
  // its last line.
  auto document = [](const std::string &inSecondPage, bool trailer) {
    std::string doc = "%!PS-Adobe-3.0\n%%Creator: pstops\n%%Pages: 6\n%%EndComments\n";
    for (int k = 1; k <= 6; ++k) {
      doc += "%%Page: " + std::to_string(k) + " " + std::to_string(k) + "\n";
      if (k == 2) doc += inSecondPage;
      doc += "showpage\n";
    }
    if (trailer) return doc + "%%Trailer\n%%EOF\n";
    return doc.substr(0, doc.size() - 1);  // no line feed after the last line
  };
  const std::vector<std::pair<const char *, std::string>> documents = {
      {"document never ended", document("%%BeginDocument: x\n", true)},
      {"file never ended", document("%%BeginFile: x\n", true)},
      {"binary section without count never ended", document("%%BeginBinary:\n", true)},
      {"data section without count never ended", document("%%BeginData:\n", true)},
      {"no trailer, no last line feed", document("", false)},
      {"the two-line reproducer", "%%Page: 1 1\n%%BeginDocument: x\n"},
  };
  const std::vector<std::string> layouts = {
      "TSDuplex=BookletL", "Combination=2x2",
      "FrontCoverPage=True FrontCoverOption=PrintedSingle",
      "OHPInterleave=True OHPInterOption=BlankPrinter"};
  // Every document runs through booklet, poster, cover and transparency layouts, since each of
  // them has to place the job end after its own last page.
  for (const auto &[name, doc] : documents) {
    for (const std::string &layout : layouts) {
      SCOPED_TRACE(std::string(name) + " / " + layout);
      RunResult r = Run(layout, doc);
      ASSERT_EQ(r.status, 0) << r.err;
      // The ECHO line in kJobEnd does not match this text, so a count of one means exactly one job
      // end.
      EXPECT_EQ(CountOf(r.out, "@PJL EOJ"), 1u);
      // The size is checked first because the subtraction below is unsigned: on shorter output it
      // would wrap and substr would throw.
      ASSERT_GE(r.out.size(), kJobEnd.size());
      EXPECT_EQ(r.out.substr(r.out.size() - kJobEnd.size()), kJobEnd);
    }
  }
}

// A spool folder that fills at any point of the job: the job either prints
// whole or fails with an ERROR line and status 1, never half a job with 0.
TEST_F(FilterProgramTest, SpoolFolderThatFillsFailsTheJob) {
  // One page: the booklet's second spool file, with its three blank pages,
  // is the larger one.
  const std::string doc = kDocument;
  for (const std::string layout :
       {"TSDuplex=BookletL", "Combination=2x2",
        "FrontCoverPage=True FrontCoverOption=PrintedSingle OHPInterleave=True "
        "OHPInterOption=PrintedSingle"}) {
    SCOPED_TRACE(layout);
    RunRequest whole;
    whole.args = {"17", "user", "title", "1", layout};
    whole.input = doc;
    // A limit of 1 GiB is far above what one page needs, so this run gives the whole output that
    // the limited runs are compared with.
    whole.fileSizeLimit = 1L << 30;
    const RunResult full = RunFilter(box_, whole);
    ASSERT_EQ(full.status, 0) << full.err;
    int failed = 0;
    // Every spool file size up to the largest: the first spool file, then
    // the booklet's second, fill at some point of this range.
    const long step = static_cast<long>(full.out.size()) / 40 + 1;
    // The step spreads about forty runs over the range. For an output of 4000 bytes it is 101,
    // giving 42 limits from 64 to 4205. The smallest is below the size of the document, so not
    // even the first spool file fits.
    for (long limit = 64; limit < static_cast<long>(full.out.size()) + 256; limit += step) {
      RunRequest request = whole;
      request.fileSizeLimit = limit;
      RunResult r = RunFilter(box_, request);
      SCOPED_TRACE("limit " + std::to_string(limit));
      // Either outcome is allowed at a given limit, because the sizes at which the spool files
      // fill are not known here. What is ruled out is a mix: status 0 needs the full output, and a
      // failure may not end with a job end that would make the printer accept half a job.
      if (r.status == 0) {
        EXPECT_EQ(r.out, full.out);
        EXPECT_EQ(r.err.find("ERROR:"), std::string::npos) << r.err;
      } else {
        ++failed;
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("@PJL EOJ"), std::string::npos) << "no job end after half a job";
      }
      EXPECT_TRUE(filter_test::ListDir(box_.Tmp()).empty());
    }
    // If no limit caused a failure, the sweep missed the spool files and proved nothing.
    EXPECT_GT(failed, 0);
  }
}

// Spool files removed while the document still streams in: the re-layout
// cannot read them back and the job fails, never with status 0.
TEST_F(FilterProgramTest, SpoolFileRemovedMidJobFailsTheJob) {
  // Reading the document from a named pipe lets the test stop halfway, with the filter waiting for
  // more, and change the spool folder in between.
  const std::string fifo = box_.Base() + "/document.fifo";
  for (const std::string layout :
       {"TSDuplex=BookletL", "Combination=2x2", "FrontCoverPage=True FrontCoverOption=BlankPrinter"}) {
    SCOPED_TRACE(layout);
    // The pipe of the previous layout has to go first, or mkfifo fails because the name exists.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a named pipe for writing waits for a reader, so this has to run beside the filter
    // and not before it.
    std::thread feeder([&] {
      FILE *f = fopen(fifo.c_str(), "w");
      if (f == nullptr) return;
      const size_t half = kDocument.find("%%Page:");
      fwrite(kDocument.data(), 1, half, f);
      // Without the flush the first half would stay in the stdio buffer and the filter would not
      // have it while the test waits.
      fflush(f);
      // Bounded: the spool files exist from the start of the job.
      for (int i = 0; i < 500 && filter_test::ListDir(box_.Tmp()).empty(); ++i) usleep(2000);
      // Unlinking takes away the names, not the open files, so the filter can go on writing and
      // notices the loss when it needs the files again.
      for (const std::string &name : filter_test::ListDir(box_.Tmp())) {
        unlink((box_.Tmp() + "/" + name).c_str());
      }
      fwrite(kDocument.data() + half, 1, kDocument.size() - half, f);
      fclose(f);
    });
    RunRequest request;
    request.args = {"17", "user", "title", "1", layout, fifo};
    RunResult r = RunFilter(box_, request, 20);
    // Joined before the checks: the thread uses this loop's variables, and destroying a thread
    // that is still joinable ends the test program.
    feeder.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("@PJL EOJ"), std::string::npos);
  }
}

TEST_F(FilterProgramTest, BinarySectionsPassByteForByte) {
  // Bytes that would be changed or dropped if they were read as lines.
  const std::string core = std::string(1, '\0') +
                           "\r\r\n@PJL JOB NAME = \"x\"\n%%BeginFeature: *TSDuplex Double\n"
                           "%%Page: 9 9\n\x1b%-12345X\r\xff\xfe";
  // A counted section is not searched even for its own end comment.
  const std::string payload = core + "\n%%EndBinary\n%%EndData\n" + core;
  const std::string counted = "%%BeginBinary: " + std::to_string(payload.size()) + "\n" + payload +
                              "\n%%EndBinary\n";
  const std::string data = "%%BeginData: " + std::to_string(payload.size()) + " Binary Bytes\n" +
                           payload + "\n%%EndData\n";
  // Without a count the section ends at the first end comment, so it gets the core alone and not
  // the payload, which contains such comments.
  const std::string uncounted = "%%BeginBinary\n" + core + "\n%%EndBinary\n";
  const std::string lines = "%%BeginData: 2 ASCII Lines\n@PJL JOB NAME = \"y\"\n%%BeginSetup\n"
                            "%%EndData\n";
  // Counted lines longer than the line buffer, and a CR LF cut by it, are
  // still one line each.
  const std::string longLines = "%%BeginData: 2 ASCII Lines\n" + std::string(5000, 'x') +
                                "\n@PJL JOB NAME = \"y\"\n%%EndData\n";
  // The 4094 letters and the carriage return make 4095 bytes, which leaves the line feed to the
  // next piece. Counted as a line by itself, it would use up the second line before the job-name
  // line is reached.
  const std::string cutCrLf = "%%BeginData: 2 ASCII Lines\n" + std::string(4094, 'x') +
                              "\r\n@PJL JOB NAME = \"y\"\n%%EndData\n";
  for (const std::string &section : {counted, data, uncounted, lines, longLines, cutCrLf}) {
    const std::string doc = "%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\n" + section + "showpage\n";
    RunResult r = Run("OutputMethod=Normal", doc);
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole document is compared, not just the section, so a byte lost at either end of it is
    // noticed as well.
    EXPECT_EQ(r.out, kUel + "@PJL JOB\n@PJL SET OUTPUT = NORMAL\n" + kEnter + doc + kJobEnd)
        << section.substr(0, 20);
  }
}

// A job from a file is read through mappings of it, a job on a pipe through
// its buffer: both give the same stream, whatever lines lie across the
// mappings' ends.
TEST_F(FilterProgramTest, FileAndPipeGiveTheSameStream) {
  std::string doc =
      "%!PS-Adobe-3.0\n%%Creator: GPL Ghostscript 10000 (ps2write)\n%%Pages: (atend)\n"
      "%%EndComments\n%%BeginProlog\n/ESPrs {pop pop pop pop} def\n%%EndProlog\n";
  // A fixed seed gives the same data on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  unsigned seed = 11;
  const int kPages = 24;
  for (int page = 1; page <= kPages; ++page) {
    doc += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n";
    doc += "%%BeginPageSetup\n0 0 translate 0.5 0.5 scale\n%%EndPageSetup\n";
    // About 200 KB of image data a page, "%%" in it now and then.
    for (int line = 0; line < 2700; ++line) {
      std::string text;
      // Each character lies between '!' and 'u', which includes the percent sign. 75 of them and a
      // line feed are 76 bytes, so 2700 lines make about 205 KB a page and 24 pages nearly 5 MB,
      // enough for lines to fall across many block boundaries.
      for (int i = 0; i < 75; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>('!' + (seed >> 16) % 85);
      }
      // A CR LF every 97 lines shifts the lines after it by one byte, so they do not all meet a
      // boundary at the same place.
      doc += text + (line % 97 == 0 ? "\r\n" : "\n");
    }
    doc += "10 10 100 100 ESPrs\nshowpage\n";
  }
  doc += "%%Trailer\n%%Pages: " + std::to_string(kPages) + "\n%%EOF\n";
  // No layout, a 2 by 2 poster arrangement with a front cover, and a booklet: the first streams
  // the input, the others read it back from the spool.
  for (const char *layout : {"", "com.apple.print.PrintSettings.PMLayoutRows..n.=2 com.apple.print.PrintSettings.PMLayoutColumns..n.=2 FrontCoverPage=True FrontCoverOption=BlankPrinter", "TSDuplex=BookletL"}) {
    const std::string options = std::string("OutputMethod=Normal ") + layout;
    RunResult file = Run(options, doc);
    RunRequest piped;
    piped.inputOnPipe = true;
    RunResult pipe = Run(options, doc, piped);
    EXPECT_EQ(file.status, 0) << layout << file.err;
    EXPECT_EQ(pipe.status, 0) << layout << pipe.err;
    EXPECT_GT(file.out.size(), doc.size()) << layout;
    // Compared as a condition, since printing both streams on a failure would write megabytes.
    EXPECT_TRUE(file.out == pipe.out) << layout;
    // Laid out, the pages share sheets.
    const size_t sides = CountOf(file.out, "\n%%Page:");
    if (layout[0] == 0) {
      EXPECT_EQ(sides, static_cast<size_t>(kPages));
    } else {
      EXPECT_LT(sides, static_cast<size_t>(kPages)) << layout;
    }
  }
}

// A PostScript item names a feature in PS_DSC, and the document's code for that feature gives way
// to the text of the entry that fits the option. The comments around the code stay, so the
// document keeps its structure.
TEST_F(FilterProgramTest, FeatureCodeFromTheTable) {
  box_.WriteTable(
      Plist::Dict({{"PDL_Compornents",
                    Plist::Dict({{"Finishing",
                                  Plist::Dict({{"EdgeMatching",
                                                Plist::Dict({{"PDL_Type", Plist::Str("PS")},
                                                             {"Serial", Plist::Int(0)},
                                                             {"PS_DSC", Plist::Str("PageSize")},
                                                             {"Syntax",
                                                              Plist::Arr({Entry("On", {},
                                                                                "<</EdgeMatch true>>"
                                                                                "setpagedevice\\n"),
                                                                          Entry("Half", {"Missing"},
                                                                                "%1\\n")})}})}})}})}})
          .Document());
  const std::string feature =
      "%%BeginFeature: *PageSize A4\n<</PageSize[595 842]>>setpagedevice\nmore code\n"
      "%%EndFeature\n";
  // This name begins with the table's PageSize but goes on, so it must be left alone: the feature
  // name has to match as a whole.
  const std::string other = "%%BeginFeature: *PageSizeX A4\ncode2\n%%EndFeature\n";
  // A feature with no code of its own still receives the replacement, which is why the first case
  // expects it twice.
  const std::string empty = "%%BeginFeature: *PageSize A4\n%%EndFeature\n";
  const std::string doc = "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%BeginSetup\n" + feature +
                          other + empty + "%%EndSetup\n%%Page: 1 1\nshowpage\n";
  const std::string replaced =
      "%%BeginFeature: *PageSize A4\n<</EdgeMatch true>>setpagedevice\n%%EndFeature\n";
  struct {
    const char *name;
    std::string options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"code replaced, feature comments kept", "EdgeMatching=On", {replaced + other + replaced},
       {"more code"}},
      // Without a replacement the feature's own code stays whole.
      {"no entry fits", "EdgeMatching=Off", {feature + other + empty}, {"EdgeMatch"}},
      {"template cannot be filled", "EdgeMatching=Half", {feature + other + empty}, {"EdgeMatch"}},
      {"option missing", "", {feature + other + empty}, {"EdgeMatch"}},
  };
  // In the other three cases the filter must find out that it has no usable text before it drops
  // the old code. Dropping first would leave an empty feature and lose the page size.
  for (const auto &c : cases) {
    RunResult r = Run(c.options, doc);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    for (const std::string &p : c.present) EXPECT_NE(r.out.find(p), std::string::npos) << c.name;
    for (const std::string &a : c.absent) EXPECT_EQ(r.out.find(a), std::string::npos) << c.name;
  }
}

TEST_F(FilterProgramTest, SpoolFilesAreLeftBehindByNoJob) {
  // Names another user might plant, before the job: never written or removed.
  const std::string planted = box_.Tmp() + "/pstoMacZel2SpoolA.tmp.planted";
  // The planted names begin as the filter's own spool files do. Opening the link would create its
  // target, and clearing the folder by name pattern would remove both entries.
  filter_test::WriteFile(planted, "keep");
  symlink((box_.Base() + "/target").c_str(), (box_.Tmp() + "/pstoMacZel2SpoolB.tmp.link").c_str());
  for (const char *options : {"Combination=2x2", "TSDuplex=BookletL Binding=Long",
                              "FrontCoverPage=True FrontCoverOption=BlankPrinter"}) {
    RunResult r = Run(std::string("OutputMethod=Normal ") + options, kDocument);
    EXPECT_EQ(r.status, 0) << options << r.err;
    // The two planted entries are all that may be left.
    EXPECT_EQ(filter_test::ListDir(box_.Tmp()).size(), 2u) << options;
  }
  // Spooled jobs that come out unchanged: a poster from a generator the filter
  // does not know, and a banner job.
  struct {
    const char *options;
    std::string doc;
  } unchanged[] = {
      {"Combination=2x2", "%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\nshowpage\n"},
      {"TSDuplex=BookletL Binding=Long",
       "%!PS-Adobe-3.0\n%%Creator: pstops\n%%DocumentSuppliedResources: procset bannerprint/1.0\n"
       "%%Pages: 2\n%%Page: 1 1\nshowpage\n%%Page: 2 2\nshowpage\n"},
  };
  for (const auto &u : unchanged) {
    RunResult r = Run(std::string("OutputMethod=Normal ") + u.options, u.doc);
    EXPECT_EQ(r.status, 0) << u.options;
    EXPECT_EQ(r.out, kUel + "@PJL JOB\n@PJL SET OUTPUT = NORMAL\n" + kEnter + u.doc + kJobEnd)
        << u.options;
    EXPECT_EQ(filter_test::ListDir(box_.Tmp()).size(), 2u) << u.options;
  }
  EXPECT_EQ(filter_test::ReadFile(planted), "keep");
  struct stat st;
  // A target that still does not exist shows that nothing was written through the link.
  EXPECT_EQ(lstat((box_.Base() + "/target").c_str(), &st), -1);
}

// Starts the filter with standard input on a pipe that the test keeps open.
struct BlockedFilter {
  pid_t pid = -1;
  int input = -1;
};

// Gives the filter a document that stops short without ending, so it has its spool files open and
// waits for more. The strings are built before the fork, so the child has little to do before it
// becomes the filter.
BlockedFilter StartBlocked(const Sandbox &box, const std::string &options,
                           const std::string &firstBytes) {
  int fds[2];
  BlockedFilter f;
  if (pipe(fds) != 0) return f;
  std::string ppd = "PPD=" + filter_test::FixturePath("tiny.ppd");
  std::string root = "TESSARO_SYSROOT=" + box.Root();
  std::string home = "HOME=" + box.Home();
  std::string tmp = "TMPDIR=" + box.Tmp();
  // execve gets a complete environment, so this setting has to be passed on by hand; unset becomes
  // empty.
  const char *strictMode = getenv("TESSARO_STRICT");
  std::string strict = std::string("TESSARO_STRICT=") + (strictMode ? strictMode : "");
  std::string program = TESSARO_FILTER_PROGRAM;
  f.pid = fork();
  if (f.pid == 0) {
    dup2(fds[0], 0);
    // If the child kept the writing end, it would itself hold its input open and could not see the
    // end of it.
    close(fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const char *argv[] = {program.c_str(), "1", "u", "t", "1", options.c_str(), nullptr};
    const char *envp[] = {ppd.c_str(), root.c_str(), home.c_str(), tmp.c_str(), strict.c_str(),
                          nullptr};
    execve(argv[0], const_cast<char **>(argv), const_cast<char **>(envp));
    // Reached when execve fails. _exit leaves without running the test program's exit handlers or
    // flushing its buffers a second time.
    _exit(127);
  }
  // From here the filter holds the reading end and the test the writing end.
  close(fds[0]);
  f.input = fds[1];
  if (write(f.input, firstBytes.data(), firstBytes.size()) < 0) {
    // the test sees the missing spool files
  }
  return f;
}

// The first 40 bytes end inside the document's third line, so both filters are still reading the
// header when they are stopped.
TEST_F(FilterProgramTest, CancelledJobRemovesItsSpoolFiles) {
  BlockedFilter a = StartBlocked(box_, "Combination=2x2", kDocument.substr(0, 40));
  BlockedFilter b = StartBlocked(box_, "TSDuplex=BookletL", kDocument.substr(0, 40));
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  std::vector<std::string> names;
  // Waits up to five seconds for the two spool files of each job. The loop is bounded so that a
  // filter that fails to start makes the test fail and not hang.
  for (int i = 0; i < 500 && names.size() < 4; ++i) {
    usleep(10000);
    names = filter_test::ListDir(box_.Tmp());
  }
  // Two jobs at once: four different files, each private to its owner.
  ASSERT_EQ(names.size(), 4u);
  int a_files = 0;
  for (const std::string &n : names) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link would fail the check for a regular file.
    ASSERT_EQ(lstat((box_.Tmp() + "/" + n).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << n;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
    // Two names with the first prefix among four mean one such file for each job. The suffix must
    // have at least six characters, so that two jobs do not meet on a name.
    if (n.rfind("pstoMacZel2SpoolA.tmp.", 0) == 0) ++a_files;
    EXPECT_GT(n.size(), strlen("pstoMacZel2SpoolA.tmp.") + 5) << n;
  }
  EXPECT_EQ(a_files, 2);
  for (BlockedFilter *f : {&a, &b}) {
    kill(f->pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      // Polling instead of waiting keeps a filter that ignores the signal from blocking the test.
      // If it is not collected within five seconds, status stays 0 and the check below fails.
      if (waitpid(f->pid, &status, WNOHANG) == f->pid) break;
      usleep(10000);
    }
    // The filter must clean up and still die of the signal; a normal exit would hide from the
    // caller that the job was cancelled.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // The pipe is closed after the wait, so the end of the input cannot be what stopped the
    // filter.
    close(f->input);
  }
  EXPECT_TRUE(filter_test::ListDir(box_.Tmp()).empty());
}

// Inside the private network namespace only: lo is the one interface there,
// and the broadcast route points at it.
bool OnlyLoopback() {
  // The array ends with an index of 0 and is freed by its own function. Requiring lo to be the
  // single interface keeps the test's broadcast off a real network.
  struct if_nameindex *names = if_nameindex();
  if (names == nullptr) return false;
  int count = 0;
  bool lo = false;
  for (struct if_nameindex *n = names; n->if_index != 0; ++n) {
    ++count;
    lo = lo || strcmp(n->if_name, "lo") == 0;
  }
  if_freenameindex(names);
  return count == 1 && lo;
}

TEST_F(FilterProgramTest, NetworkWakeOnLanPacketBeforeTheJob) {
  if (!OnlyLoopback()) GTEST_SKIP() << "runs only inside the private network namespace";
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  int on = 1;
  // Lets the bind succeed even if another socket with the same setting uses the port.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(9);
  // Bound to any address, the socket gets both the broadcast and the packet sent to 127.0.0.1. It
  // is bound before the filter runs, so a packet waits in its buffer until the test asks for it.
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  struct {
    const char *name;
    std::string options;
    std::map<std::string, std::string> env;
    bool packet;
  } cases[] = {
      {"default broadcast", "WoLEnable=True DestMacAddr=00:1b:2C:3d:4E:5f", {}, true},
      {"target from the environment", "WoLEnable=true DestMacAddr=00:1b:2C:3d:4E:5f",
       {{"TESSARO_WOL_BROADCAST", "127.0.0.1"}}, true},
      {"switch off", "WoLEnable=False DestMacAddr=00:1b:2C:3d:4E:5f", {}, false},
      {"no address", "WoLEnable=True", {}, false},
  };
  // A packet that is expected is read before the next case, so it cannot be taken for a packet of
  // a later one. The job itself must print the same way with or without it.
  for (const auto &c : cases) {
    RunRequest request;
    request.env = c.env;
    RunResult r = Run("OutputMethod=Normal " + c.options, kDocument, request);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out.rfind(kUel + "@PJL JOB\n", 0), 0u) << c.name;
    pollfd p = {s, POLLIN, 0};
    // Two seconds leave room for a slow machine when a packet is due. When none is due, the wait
    // of 300 ms is spent in full, so it is kept short.
    bool got = poll(&p, 1, c.packet ? 2000 : 300) == 1;
    EXPECT_EQ(got, c.packet) << c.name;
    if (!got) continue;
    // The buffer is larger than the packet so that one that is too long shows as a wrong length
    // and is not cut to fit.
    unsigned char packet[200];
    ssize_t n = recv(s, packet, sizeof packet, 0);
    ASSERT_EQ(n, 108) << c.name;
    // The address as bytes; the options write it with capital and small hex digits mixed, and both
    // must be read.
    const unsigned char mac[6] = {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    // Six bytes of 0xff and sixteen copies of the six-byte address make 102 bytes. The last six of
    // the 108 are not compared.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(packet[i], 0xff);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(memcmp(packet + 6 + 6 * k, mac, 6), 0) << k;
  }
  close(s);
}

}  // namespace
