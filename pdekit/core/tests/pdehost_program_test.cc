// The pdehost program end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core_test_support.h"

namespace {

// The program: a person's choice in the pane comes out as the CUPS option
// the filter reads; a broken bundle gives exit status 2 and a clear message.
class PdeHostProgram : public coretest::Machine {
 protected:
  int Run(const std::string &args, std::string *out) {
    std::string command = std::string("'") + PDEKIT_PDEHOST_PROGRAM + "' " + args + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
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
  std::string options = out.substr(out.find("# cups options\n"));
  EXPECT_NE(options.find("\nTSStaple=2Staples\n"), std::string::npos) << out;
  EXPECT_NE(options.find("\nTSPunch=True\n"), std::string::npos) << out;
  EXPECT_NE(out.find("title=Fixture Panel"), std::string::npos) << out;
  EXPECT_NE(out.find("TSStaple=2Staples\n"), std::string::npos) << out;  // the ticket
  EXPECT_NE(out.find("Staple: Two Staples\n"), std::string::npos) << out;
  EXPECT_NE(out.find("panel ReleaseContext\nTerminate -> 0\n"), std::string::npos) << out;
}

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
  };
  for (const Row &row : rows) {
    std::string out;
    EXPECT_EQ(Run(row.args, &out), row.status) << row.args << "\n" << out;
    EXPECT_NE(out.find(row.message), std::string::npos) << out;
  }
}

}  // namespace
