#include "line_dispatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(GeneratorRecognitionTest, FirstMatchingRowWins) {
  struct {
    const char *line;
    bool byResource;
    bool found;
    int type;
  } cases[] = {
      {"%%Creator: cgpdftops CUPS filter\n", false, true, kFilterTypeCgpdftops},
      {"%%Creator: pdftops\n", false, true, kFilterTypePdftops},
      {"%%Creator: pictwpstops\n", false, true, kFilterTypePictwpstops},
      {"%%Creator: pstops\n", false, true, kFilterTypePstops},
      {"%%Creator: texttops/CUPS\n", false, true, kFilterTypeTexttops},
      {"%%Creator: GPL Ghostscript 10.0 (ps2write)\n", false, true, kFilterTypePs2write},
      {"%%Creator: GPL Ghostscript 10.0 (pdfwrite)\n", false, false, kFilterTypeUnknown},
      {"%%BeginResource: procset Adobe_AGM_Utils 1.0 0\n", true, true, kFilterTypePictwpstops},
      {"%%BeginResource: procset pstops 1.0 0\n", true, false, kFilterTypeUnknown},
  };
  for (const auto &c : cases) {
    gFilterType = kFilterTypeUnknown;
    bool found = c.byResource ? bSupportedMainSetFilterNameByResource(c.line)
                              : bSupportedMainSetFilterName(c.line);
    EXPECT_EQ(found, c.found) << c.line;
    EXPECT_EQ(gFilterType, c.type) << c.line;
  }
  gFilterType = kFilterTypeUnknown;
}

// Runs lines through the dispatcher with no tables (nothing is written for
// them but the echoed lines, which go to a closed-off standard output).
class DispatcherState : public ::testing::Test {
 protected:
  void SetUp() override {
    LineStateInit(&state_);
    gFilterType = kFilterTypeUnknown;
    giCupsBanner = 0;
    gPageCount = 0;
    gbSpoolJob = false;
    // The echoed lines go to /dev/null; the test's own report still reaches
    // the real standard output afterwards.
    fflush(stdout);
    savedStdout_ = dup(fileno(stdout));
    ASSERT_GE(savedStdout_, 0);
    int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    dup2(null, fileno(stdout));
    close(null);
  }
  void TearDown() override {
    fflush(stdout);
    if (savedStdout_ >= 0) {
      dup2(savedStdout_, fileno(stdout));
      close(savedStdout_);
    }
  }
  void Line(const std::string &text) {
    char line[kLineBufferSize] = {};
    memcpy(line, text.data(), text.size());
    int length = static_cast<int>(text.size());
    char work[kWorkBufferSize];
    char key[kFeatureKeyBufferSize] = {};
    state_.echo = 1;
    vSupportedMainNotBinaryMode(line, work, key, nullptr, 0, 0, 1, 0, nullptr, &length, false,
                                false, false, false, &state_);
  }
  LineState state_;
  int savedStdout_ = -1;
};

TEST_F(DispatcherState, TracksGeneratorBannerPagesAndBinarySections) {
  Line("%!PS-Adobe-3.0\n");
  EXPECT_TRUE(state_.firstLineSeen);
  EXPECT_FALSE(state_.jobWrapperWritten);  // no tables: no wrapper
  Line("%%BeginResource: procset Adobe_AGM_Utils\n");
  EXPECT_EQ(gFilterType, kFilterTypePictwpstops);
  Line("%%Creator: cgpdftops\n");  // already known: unchanged
  EXPECT_EQ(gFilterType, kFilterTypePictwpstops);
  Line("%%Pages: (atend)\n");
  EXPECT_FALSE(state_.pageCountSeen);
  Line("%%Pages: 3\n");
  EXPECT_TRUE(state_.pageCountSeen);
  Line("%%DocumentSuppliedResources: procset bannerprint/1.0\n");
  EXPECT_EQ(giCupsBanner, 1);
  for (int i = 0; i < 3; ++i) Line("%%BeginPageSetup\n");
  EXPECT_EQ(gPageCount, 3);
  Line("%%BeginBinary: 10\n");
  EXPECT_TRUE(state_.binaryOpen);
}

TEST(BinarySectionCountTest, CountsFromTheComment) {
  struct {
    const char *line;
    long count;
    bool isData;
  } cases[] = {
      {"%%BeginBinary: 1234\n", 1234, false},
      {"%%BeginBinary:1234\n", 1234, false},
      {"%%BeginBinary\n", 0, false},
      {"%%BeginBinary: x\n", 0, false},
      {"%%BeginData: 77 Binary Bytes\n", 77, true},
      {"%%BeginData: 77\n", 77, true},
      {"%%BeginData: 5 Hex Lines\n", -5, true},
      {"%%BeginData: 0 Hex Bytes\n", 0, true},
      // Counts no file can reach are no counts, however many digits they have.
      {"%%BeginBinary: 4611686018427387904\n", 4611686018427387904L, false},
      {"%%BeginBinary: 4611686018427387905\n", 0, false},
      {"%%BeginBinary: 9223372036854775807\n", 0, false},
      {"%%BeginBinary: 99999999999999999999999999\n", 0, false},
      {"%%BeginData: 9223372036854775806 Hex Lines\n", 0, true},
  };
  for (const auto &c : cases) {
    bool isData = !c.isData;
    EXPECT_EQ(BinarySectionCount(c.line, static_cast<int>(strlen(c.line)), &isData), c.count)
        << c.line;
    EXPECT_EQ(isData, c.isData) << c.line;
  }
}

}  // namespace
