/*
 * Checks the rewriting of PostScript line by line and the operators added to it. Functions that
 * print are observed by pointing file descriptor 1 at a temporary file, while those that edit a
 * line are called on a local buffer and judged by its text, length or echo flag. The rewrites
 * depend on globals such as the scale and the filter type, so these are set before each test.
 */
#include "ps_rewrite.h"

#include "filter_state.h"
#include "layout_trace.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using layout_test::Options;

// Captures what the rewrites write to the (unspooled) output.
class StdoutCapture {
 public:
  // The flush comes first so that text already buffered still goes to the real output. The old
  // descriptor is kept in saved_ because dup2 closes descriptor 1.
  StdoutCapture() {
    fflush(stdout);
    saved_ = dup(1);
    file_ = tmpfile();
    dup2(fileno(file_), 1);
  }
  // Flushing before the switch sends pending text to the file and not to the real output. Both
  // descriptors share one file position, which stands at the end after writing, hence the rewind.
  // Call this once: saved_ is then -1 and there is nothing left to restore.
  std::string Text() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
    rewind(file_);
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) s.append(buffer, n);
    return s;
  }
  // If a test ends before reading the text, Text() is run here just to give stdout back. Closing a
  // tmpfile also deletes it.
  ~StdoutCapture() {
    if (saved_ >= 0) Text();
    fclose(file_);
  }

 private:
  int saved_ = -1;
  FILE *file_ = nullptr;
};

class PsRewriteTest : public ::testing::Test {
 protected:
  // xScale outlives a call, because a scale line sets it and later border lines use it. Without
  // the reset, one test's scale would reach the next.
  void SetUp() override {
    gbSpoolJob = false;
    gFilterType = kFilterTypeUnknown;
    gPageCount = 0;
    xScale = 1.0f;
  }
  void TearDown() override {
    gbSpoolJob = false;
    gFilterType = kFilterTypeUnknown;
  }
};

TEST_F(PsRewriteTest, OrientationAndPageTurnRequests) {
  struct Case {
    const char *name;
    std::string options;
    bool spooled;
    int generator;
    void (*write)(int, cups_option_t *);
    std::string expected;
  };
  const std::string pcl = " /TSOptions /ProcSet findresource /setTSoptions get exec\n";
  // Orientation 2 gives 0 on 1x2 cells but 1 on 2x2 cells. For the half turn, the origin moves to
  // the opposite page corner first, so a point x, y lands at width - x, height - y. The landscape
  // cgpdftops page needs exch because width and height are swapped there.
  const std::vector<Case> cases = {
      {"landscape on two cells", "TSDocumentOrientation=2 com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=2", false, 0, WritePS_PclOrientation,
       "<</PclOrientation 0>>" + pcl},
      {"landscape on four cells", "TSDocumentOrientation=2 com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=2", false, 0, WritePS_PclOrientation,
       "<</PclOrientation 1>>" + pcl},
      {"portrait", "", false, 0, WritePS_PclOrientation, "<</PclOrientation 0>>" + pcl},
      {"turn of a pictwpstops page on one cell", "Rotate180=True", false, kFilterTypePictwpstops,
       WritePSOperator_After_BeginPageSetup,
       "currentpagedevice /PageSize get aload pop translate 180 rotate\n"},
      {"turn of a landscape cgpdftops page", "Rotate180=True TSDocumentOrientation=2", false,
       kFilterTypeCgpdftops, WritePSOperator_After_BeginPageSetup,
       "currentpagedevice /PageSize get aload pop exch translate 180 rotate\n"},
      {"no turn for an unspooled pstops job", "Rotate180=True", false, kFilterTypePstops,
       WritePSOperator_After_BeginPageSetup, ""},
      {"no turn without Rotate180", "", false, kFilterTypeCgpdftops,
       WritePSOperator_After_BeginPageSetup, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Options o(c.options);
    gbSpoolJob = c.spooled;
    gFilterType = c.generator;
    StdoutCapture capture;
    c.write(o.count(), o.options());
    // Text() restores stdout while the arguments are evaluated, so a failure message reaches the
    // real output and not the capture file.
    EXPECT_EQ(capture.Text(), c.expected);
  }
}

// The inset is 1 divided by the current scale, so it measures one unit after scaling. At 0.5 the
// inset is 2: 10 becomes 12 and the width 100 becomes 96, as both sides lose 2. A zero width, a
// zero scale, a definition of ESPrs or operands that are not numbers leave the line untouched,
// line end included.
TEST_F(PsRewriteTest, BorderRectanglesStayInsideTheCell) {
  struct Case {
    const char *scaleLine;  // read first, or NULL
    const char *line;
    const char *expected;
  };
  const Case cases[] = {
      {"0.0 0.0 translate 0.5 0.5 scale\n", "10 10 100 200 ESPrs\n", "12.00 12.00 96.00 196.00 ESPrs\r\n"},
      {nullptr, "10 10 100 200 ESPrs\n", "11.00 11.00 98.00 198.00 ESPrs\r\n"},
      {nullptr, "10 10 0 200 ESPrs\n", "10 10 0 200 ESPrs\n"},
      {nullptr, "/ESPrs { rectstroke } def\n", "/ESPrs { rectstroke } def\n"},
      {"1 2 translate 0 0 scale\n", "10 10 100 200 ESPrs\n", "10 10 100 200 ESPrs\n"},
      {nullptr, "x y 100 200 ESPrs\n", "x y 100 200 ESPrs\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    xScale = 1.0f;
    // The line is edited in place and can grow, here from 20 to 32 bytes, so it needs a full line
    // buffer and not the literal.
    char buffer[kLineBufferSize];
    int length;
    if (c.scaleLine != nullptr) {
      snprintf(buffer, sizeof buffer, "%s", c.scaleLine);
      length = static_cast<int>(strlen(buffer));
      vTrackScaleAndInsetBorder(buffer, &length);
    }
    snprintf(buffer, sizeof buffer, "%s", c.line);
    length = static_cast<int>(strlen(buffer));
    vTrackScaleAndInsetBorder(buffer, &length);
    EXPECT_EQ(std::string(buffer, length), c.expected);
  }
}

TEST_F(PsRewriteTest, SpooledCgpdftopsWrapperIsTakenApart) {
  // Two logical pages of one N-up side, the second without a page comment.
  const std::vector<std::string> lines = {
      "userdict/ESPsave save put\n", "%%Page: 1 1\n", "body1\n", "ep\n", "end\n",
      "userdict /ESPsave get restore\n", "userdict/ESPsave save put\n",
      "0 0 translate 0.5 0.5 scale\n", "0 0 595 842 ESPrc\n", "body2\n", "ep\n", "end\n",
      "userdict /ESPsave get restore\n", "gsave\n", "0 842 translate -90 rotate\n", "ESPwl\n",
      "grestore\n", "ESPshowpage\n", "%%Page: 2 2\n",
  };
  Options o("");
  LineState state;
  LineStateInit(&state);
  char work[kWorkBufferSize];
  // Plays the part of the reading loop: echo is set before each line, the call may clear it, and
  // only lines still marked are kept. The state is initialised anew because the lambda runs twice.
  auto run = [&](bool spooling) {
    std::string kept;
    LineStateInit(&state);
    for (const std::string &l : lines) {
      char line[kLineBufferSize];
      snprintf(line, sizeof line, "%s", l.c_str());
      state.echo = 1;
      vSupportedMainNupAndRotate180Cgpdftops(o.count(), o.options(), line, work, spooling, false,
                                             false, 2, 0, &state);
      // The flag is set after the call, so a page comment is itself handled with the earlier
      // state. The same save line is kept before the first page comment and dropped after it.
      if (l.rfind("%%Page:", 0) == 0) state.cgpdftops[kCgPageCommentSeen] = 1;
      if (l.rfind("%%BeginPageSetup", 0) == 0) state.cgpdftops[kCgPageCommentSeen] = 0;
      if (state.echo) kept += l;
    }
    return kept;
  };
  std::string all;
  for (const std::string &l : lines) all += l;
  // Not spooled and without the N-up flag nothing changes.
  EXPECT_EQ(run(false), all);
  // Spooled: each logical page stands alone; the document's placements,
  // clips and sheet-side ends are gone.
  EXPECT_EQ(run(true), "userdict/ESPsave save put\n%%Page: 1 1\nbody1\nep\nend\nbody2\nep\nend\n%%Page: 2 2\n");
}

}  // namespace
