#include "line_dispatch.h"

#include <gtest/gtest.h>

#include "ps_rewrite.h"
#include "psgets.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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

TEST_F(DispatcherState, DocumentJobNameGoesOnlyInsideItsWrapper) {
  Line("\x1b%-12345X@PJL JOB NAME = \"doc\"\n");
  EXPECT_FALSE(state_.echo);
  EXPECT_TRUE(state_.jobNameHandled);

  // Without a wrapper, a job name in the PostScript is the document's text.
  LineStateInit(&state_);
  Line("%!PS-Adobe-3.0\n");
  Line("(@PJL JOB NAME = \"x\") show\n");
  EXPECT_TRUE(state_.echo);
  EXPECT_FALSE(state_.jobNameHandled);
}

// ScanLine must find each marker exactly where strstr finds it: anywhere
// before the line's first 0 byte, at any place of its 16-byte blocks, in a
// buffer that ends right after the line.
TEST(LineScanTest, FindsWhatStrstrFinds) {
  struct Marker {
    const char *text;
    unsigned mark;  // 0: a DSC marker
  };
  const Marker markers[] = {
      {"%%Page: 1 1", 0},   {"%%BeginPageSetup", 0}, {"%%", 0},        {"translate", kLineMarkTranslate},
      {"ESPrs", kLineMarkEsprs}, {"@PJL", kLineMarkPjl}, {"%-12345X", kLineMarkUel},
      {"userdict/", kLineMarkUserdict},
      // Near misses: the first two bytes of a marker, not the rest.
      {"transl", 0},        {"ESPr", 0},             {"@PJ", 0},       {"%-1234", 0},
      {"userdict", 0},      {"%", 0},
  };
  const char *const dscKeys[] = {"%%Page:", "%%BeginPageSetup", "%%Pag", "%%EOF"};
  const char *const fillers[] = {"x", "a%b", "tEu@ %-"};
  const unsigned all = kLineMarkTranslate | kLineMarkEsprs | kLineMarkPjl | kLineMarkUel |
                       kLineMarkUserdict;
  for (const Marker &m : markers) {
    for (const char *filler : fillers) {
      for (int offset = 0; offset < 40; ++offset) {
        for (int nul = 0; nul < 3; ++nul) {  // none, before the marker, after it
          std::string text;
          while (static_cast<int>(text.size()) < offset) text += filler;
          text.resize(static_cast<size_t>(offset));
          if (nul == 1) text += '\0';
          text += m.text;
          if (nul == 2) text += '\0';
          text += std::string(static_cast<size_t>(offset % 7), 'y') + "\n";
          // The line and its 0, nothing more: a read past them is a fault.
          std::vector<char> buffer(text.begin(), text.end());
          buffer.push_back('\0');
          for (unsigned armed : {0u, all, all & ~m.mark}) {
            LineMarks marks;
            ScanLine(buffer.data(), static_cast<int>(text.size()), buffer.size(), armed, &marks);
            const std::string where = std::string(m.text) + " at " + std::to_string(offset) +
                                      " nul " + std::to_string(nul) + " filler " + filler;
            for (const Marker &probe : markers) {
              if (probe.mark == 0) continue;
              const bool expected =
                  (armed & probe.mark) && strstr(buffer.data(), probe.text) != nullptr;
              EXPECT_EQ((marks.found & probe.mark) != 0, expected) << where << " probe " << probe.text;
            }
            EXPECT_EQ(marks.AnyDsc(), strstr(buffer.data(), "%%") != nullptr) << where;
            for (const char *key : dscKeys) {
              EXPECT_EQ(marks.HasDsc(key), strstr(buffer.data(), key) != nullptr) << where << key;
            }
          }
        }
      }
    }
  }
  // More places of "%%" than are kept: the rest of the line is still searched.
  const std::string many = std::string(40, '%') + "%%Page: 2 2\n";
  LineMarks marks;
  ScanLine(many.c_str(), static_cast<int>(many.size()), many.size() + 1, 0, &marks);
  EXPECT_TRUE(marks.HasDsc("%%Page:"));
  EXPECT_FALSE(marks.HasDsc("%%Trailer"));
}

// Runs copied straight from the input's buffer must give what dispatching
// every line gives: the same bytes out, the same state after.
class UntouchedRuns : public ::testing::Test {
 protected:
  struct Outcome {
    std::string out;
    LineState state;
    int32_t pages;
    int32_t generator;
  };

  Outcome Dispatch(const std::string &doc, size_t bufferSize, bool runs, int32_t bookletKind,
                   int32_t borderType) {
    LineState state;
    LineStateInit(&state);
    gFilterType = kFilterTypeUnknown;
    giCupsBanner = 0;
    gPageCount = 0;
    gbSpoolJob = false;
    xScale = 1.0f;  // the scale a document starts with
    FILE *in = tmpfile();
    FILE *out = tmpfile();
    EXPECT_NE(in, nullptr);
    EXPECT_NE(out, nullptr);
    fwrite(doc.data(), 1, doc.size(), in);
    rewind(in);
    std::vector<char> inBuffer(bufferSize);
    setvbuf(in, inBuffer.data(), _IOFBF, bufferSize);
    fflush(stdout);
    const int saved = dup(fileno(stdout));
    dup2(fileno(out), fileno(stdout));
    static char line[kLineBufferSize];
    char work[kWorkBufferSize];
    char key[kFeatureKeyBufferSize] = {};
    bool atLineStart = true;
    for (;;) {
      if (runs && atLineStart &&
          bCopyUntouchedLines(in, bookletKind, borderType, false, false, &state)) {
        continue;
      }
      int length = kLineBufferSize;
      if (psgets(line, &length, in) == nullptr) break;
      const bool continuation = !atLineStart;
      atLineStart = line[length - 1] == '\n' || line[length - 1] == '\r';
      if (continuation) {
        if (state.echo) fwrite(line, 1, static_cast<size_t>(length), stdout);
        continue;
      }
      state.echo = 1;
      vSupportedMainNotBinaryMode(line, work, key, nullptr, 0, bookletKind, 1, borderType,
                                  nullptr, &length, false, false, false, false, &state);
    }
    fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    fclose(in);
    Outcome outcome{std::string(), state, gPageCount, gFilterType};
    rewind(out);
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, out)) > 0) outcome.out.append(block, got);
    fclose(out);
    return outcome;
  }

  void TearDown() override {
    gFilterType = kFilterTypeUnknown;
    gPageCount = 0;
    giSystemVersion = savedVersion_;
  }
  int32_t savedVersion_ = giSystemVersion;
};

// Text like the image data of a real document, with every marker the
// dispatcher looks for somewhere in it.
std::string Document(bool creator) {
  std::string doc = "%!PS-Adobe-3.0\n";
  if (creator) doc += "%%Creator: GPL Ghostscript 10000 (ps2write)\n";
  doc += "%Produced by poppler pdftops version: 22\n%%Pages: 3\n%%EndComments\n";
  unsigned seed = 7;
  auto data = [&seed](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>('!' + (seed >> 16) % 85);
    }
    return text;
  };
  const char *const specials[] = {
      "%%Page: 2 2\n",
      "%%BeginPageSetup\n",
      "0 0 translate 0.5 0.5 scale\n",
      "10 10 100 100 ESPrs\n",
      "(@PJL JOB NAME) show\n",
      "userdict/ESPshowpage/showpage load put\n",
      "userdict/showpage{}put\n",
      "%Produced by poppler pdftops\n",
      "a line with a CR LF\r\n",
      "a lone CR\rand its line\n",
      "\r\n",
      "\n",
      "a 0 byte \0 in a line %%Page:\n",
      // "%%" that begins no comment the dispatcher acts on, and one that
      // does in the middle of a line.
      "<~9jqo^%%EOF%%%%!~> %%Pag\n",
      "q 1 0 0 1 0 0 cm %%BeginPageSetup Q\n",
  };
  for (int i = 0; i < 400; ++i) {
    doc += data(i % 83) + "\n";
    if (i % 5 == 0) doc += data(i % 13) + "%%Page: " + std::to_string(i) + "\n";
    if (i % 7 == 0) doc.append(specials[i % 15], strlen(specials[i % 15]) + (i % 15 == 12 ? 21 : 0));
    if (i % 97 == 0) doc += data(5000) + "%%Page: 9 9\n";  // longer than a piece
    if (i % 61 == 0) doc += data(4093) + "\r\n";  // a CR LF that fits, just
  }
  doc += "%%Trailer\n%%EOF\n";
  return doc;
}

// Every road of the runs: 16- and 32-byte scans, the stdio buffer alone or
// mappings of the file from one page (which cannot hold a long line) to more
// than the document.
TEST_F(UntouchedRuns, GiveWhatLineByLineGives) {
  const LineRunRoads saved = gLineRunRoads;
  for (bool creator : {true, false}) {
    const std::string doc = Document(creator);
    for (int32_t version : {0, 0x1058}) {
      giSystemVersion = version;
      for (int32_t border : {0, 1}) {
        const Outcome expected = Dispatch(doc, 1 << 18, false, 1, border);
        for (bool wide : {true, false}) {
          for (size_t window : {size_t{0}, size_t{4096}, size_t{12288}, size_t{1} << 20}) {
            gLineRunRoads.wideScan = wide;
            gLineRunRoads.mapWindow = window;
            gLineRunRoads.runWorthMapping = 0;  // map wherever the buffer ends
            for (size_t size : {size_t{64}, size_t{100}, size_t{4099}, size_t{1} << 18}) {
              const Outcome got = Dispatch(doc, size, true, 1, border);
              const std::string where =
                  std::string(creator ? "ps2write" : "unknown") + " version " +
                  std::to_string(version) + " border " + std::to_string(border) + " buffer " +
                  std::to_string(size) + (wide ? " wide" : " narrow") + " window " +
                  std::to_string(window);
              EXPECT_TRUE(got.out == expected.out) << where;
              EXPECT_EQ(memcmp(&got.state, &expected.state, sizeof got.state), 0) << where;
              EXPECT_EQ(got.pages, expected.pages) << where;
              EXPECT_EQ(got.generator, expected.generator) << where;
            }
          }
        }
      }
    }
  }
  gLineRunRoads = saved;
  vReleaseInputWindow();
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
