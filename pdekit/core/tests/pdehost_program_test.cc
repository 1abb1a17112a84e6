// The pdehost program end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>

#include "core_test_support.h"
#include "graphics.h"

namespace {

// The program: a person's choice in the pane comes out as the CUPS option
// the filter reads; a broken bundle gives exit status 2 and a clear message.
class PdeHostProgram : public coretest::Machine {
 protected:
  // Callers put single quotes around paths themselves, because the command line goes through the
  // shell. Standard error is merged into the pipe, so a test can look for a message without
  // knowing which stream it used. The text is appended to out, never replaced. The result is the
  // exit status, or -1 when the pipe cannot be opened or the program ended by a signal.
  int Run(const std::string &args, std::string *out) {
    std::string command = std::string("'") + PDEKIT_PDEHOST_PROGRAM + "' " + args + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
    // The pipe is read to its end first, so the program can write all its output before pclose
    // waits for it.
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(PdeHostProgram, ShowsTheChoiceAsACupsOption) {
  std::string out;
  std::string args = "--bundle '" + coretest::FixtureBundlePath() + "' --ppd '" + ppdPath_ +
                     "' --queue " + queue_ + " --choose TSFx:100=3 --check TSFx:101=1";
  ASSERT_EQ(Run(args, &out), 0) << out;
  EXPECT_NE(out.find("# cups options\n"), std::string::npos) << out;
  // Cutting at the heading keeps earlier output from matching. The newline before each key ties it
  // to the start of a line, and the heading's own newline serves the first option.
  std::string options = out.substr(out.find("# cups options\n"));
  EXPECT_NE(options.find("\nTSStaple=2Staples\n"), std::string::npos) << out;
  EXPECT_NE(options.find("\nTSPunch=True\n"), std::string::npos) << out;
  EXPECT_NE(out.find("title=Fixture Panel"), std::string::npos) << out;
  EXPECT_NE(out.find("TSStaple=2Staples\n"), std::string::npos) << out;  // the ticket
  EXPECT_NE(out.find("Staple: Two Staples\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel ReleaseContext\nTerminate -> 0\n"), std::string::npos) << out;
}

// The orders real print dialogs use, each with the fixture panel: the steps
// come in that order.
TEST_F(PdeHostProgram, RunsThePrintDialogsOrders) {
  // A step is the text before " -> " and steps are joined by one space, so "Sync false" and
  // "Terminate -128" are each one step although they hold a space.
  struct Row {
    const char *name;
    std::string extra;
    std::string steps;  // the dialog's steps, in order, after Initialize
  } rows[] = {
      {"standard", "", "Open GetSummaryText Sync false Close Terminate"},
      {"reopen", "--order reopen", "Open Close Open GetSummaryText Sync false Close Terminate"},
      {"summary-first", "--order summary-first", "GetSummaryText Open GetSummaryText Sync false Close Terminate"},
      {"preset-sync", "--order preset-sync --preset TSPunch=False",
       "Open Sync true GetSummaryText Sync false Close Terminate"},
      {"cancel", "--order cancel", "Open Close Terminate -128"},
  };
  for (const Row &row : rows) {
    std::string out;
    std::string args = "--bundle '" + coretest::FixtureBundlePath() + "' --ppd '" + ppdPath_ + "' --queue " +
                       queue_ + " --choose TSFx:100=3 --check TSFx:101=1 " + row.extra;
    ASSERT_EQ(Run(args, &out), 0) << row.name << "\n" << out;
    // Only the call trace before this heading is searched, so later sections cannot add steps.
    std::string calls = out.substr(0, out.find("# prologue"));
    // The dialog's own steps after Initialize.
    static const std::set<std::string> kSteps = {"Open", "Close", "GetSummaryText", "Sync true",
                                                 "Sync false", "Terminate", "Terminate -128"};
    std::string steps;
    // The scan starts on the Initialize line itself, which kSteps does not hold and so adds
    // nothing. Without such a line, at is npos, the loop does not run and the empty steps fail the
    // comparison.
    for (size_t at = calls.find("Initialize -> "); at < calls.size();) {
      size_t end = calls.find('\n', at);
      std::string line = calls.substr(at, end - at);
      // "Open -> 0" gives "Open". A line without an arrow is kept whole, and kSteps then drops the
      // panel's own lines.
      std::string step = line.substr(0, line.find(" -> "));
      if (kSteps.count(step)) steps += (steps.empty() ? "" : " ") + step;
      // npos is passed on as it is: npos + 1 would wrap to 0 and start the scan again from the
      // top.
      at = end == std::string::npos ? end : end + 1;
    }
    EXPECT_EQ(steps, row.steps) << row.name << "\n" << out;
    if (std::string(row.name) == "preset-sync") {  // the panel reads the preset's ticket
      // One text across both lines also demands that LoadData comes directly after the preset,
      // with nothing between them.
      EXPECT_NE(out.find("Preset TSPunch=False\npanel LoadData 1 2Staples False\n"), std::string::npos) << out;
    }
  }
}

TEST_F(PdeHostProgram, SnapshotShowsTheOpenPane) {
  std::string out;
  std::string png = root_ + "/pane.png";
  std::string args = "--bundle '" + coretest::FixtureBundlePath() + "' --ppd '" + ppdPath_ + "' --queue " +
                     queue_ + " --check TSFx:101=1 --snapshot '" + png + "'";
  ASSERT_EQ(Run(args, &out), 0) << out;
  CGImageRef image = TessaroCreateImageFromPath(png.c_str());
  // The pixel reads below need a real image, so a missing one ends the test here.
  ASSERT_NE(image, nullptr) << out;
  EXPECT_EQ(CGImageGetWidth(image), 560u);
  EXPECT_EQ(CGImageGetHeight(image), 500u);
  // Not a blank picture: the buttons' frames and titles are there.
  int dark = 0;
  // Every second pixel in both directions is sampled, 280 * 250 = 70000 in all, and counts as dark
  // when its top byte is below 100.
  for (size_t y = 0; y < 500; y += 2)
    for (size_t x = 0; x < 560; x += 2) dark += (TessaroImageGetPixel(image, x, y) >> 24) < 100;
  EXPECT_GT(dark, 50);
  CGImageRelease(image);

  // Run appends, so without this the text of the first run would still be there for the search
  // below.
  out.clear();
  EXPECT_EQ(Run("--bundle '" + coretest::FixtureBundlePath() + "' --ppd '" + ppdPath_ + "' --queue " + queue_ +
                    " --snapshot /nonexistent/dir/x.png",
                &out),
            2)
      << out;
  EXPECT_NE(out.find("cannot write the snapshot"), std::string::npos) << out;
}

// Well-formed arguments that name something missing end with status 2, while arguments that cannot
// be accepted end with status 1 and the usage text. The usage rows can therefore name a bundle "x"
// that need not exist.
TEST_F(PdeHostProgram, BadInputIsReported) {
  struct Row {
    std::string args;
    int status;
    const char *message;
  } rows[] = {
      {"--bundle '" + root_ + "/None.plugin' --ppd '" + ppdPath_ + "' --queue Office", 2,
       "status -43"},
      {"--bundle '" + coretest::FixtureBundlePath() + "' --ppd '" + root_ +
           "/missing.ppd' --queue Office",
       2, "cannot open the queue"},
      {"--bundle x --queue Office", 1, "usage:"},
      {"--bundle x --ppd y --queue Office --choose TSFx=3", 1, "usage:"},
      {"--bundle x --ppd y --queue Office --order sideways", 1, "usage:"},
      {"--bundle x --ppd y --queue Office --preset TSPunch=True", 1, "usage:"},  // without preset-sync
      {"--bundle x --ppd y --queue Office --order preset-sync --preset =True", 1, "usage:"},
  };
  for (const Row &row : rows) {
    std::string out;
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    EXPECT_EQ(Run(row.args, &out), row.status) << row.args << "\n" << out;
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
  }
}

}  // namespace
