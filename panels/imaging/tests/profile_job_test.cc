// The chosen colour profiles on their way into the job: the filter writes a
// registered profile file into the PJL header, and nothing for a PPD choice
// or a PPD without the option.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/private_machine.h"

namespace {

using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

struct Case {
  const char *what;
  std::string options;
  std::string line;  // "" when no profile line may appear
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class ProfileJob : public ::testing::TestWithParam<Case> {
 protected:
  std::string Run(const std::string &options) {
    std::string doc = machine_.tmp() + "/doc.ps";
    std::ofstream(doc) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\nshowpage\n%%EOF\n";
    std::string command = "PPD='" + std::string(IMAGING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd' '" + FILTER +
                          "' 1 user title 1 '" + options + "' '" + doc + "' 2>/dev/null";
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      EXPECT_EQ(pclose(p), 0);
    }
    return out;
  }
  PrivateMachine machine_{[] {
    PrivateMachineOptions o;
    o.name = "profile-job";
    o.modelSource = IMAGING_MODEL_DIR;
    o.linkFromModel = {"Plist"};
    return o;
  }()};
};

TEST_P(ProfileJob, HeaderNamesOnlyARegisteredFile) {
  const Case &c = GetParam();
  std::string out = Run(c.options);
  size_t end = out.find("%!");
  std::string header = out.substr(0, end);
  if (c.line.empty())
    EXPECT_EQ(header.find("PROFILEFILE"), std::string::npos) << header;
  else
    EXPECT_NE(header.find(c.line + "\n"), std::string::npos) << header;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileJob,
    ::testing::Values(
        Case{"registered file", "PhotoDestinationProfile=Auto PhotoDestinationProfile_2=Proof.icc PhotoDestinationProfile_MIB=True",
             "@PJL SET TSPHOTODESTINATIONPROFILEFILE = \"Proof.icc\""},
        Case{"PPD choice", "PhotoSourceProfile=sRGB PhotoSourceProfile_2=sRGB PhotoSourceProfile_MIB=False", ""},
        Case{"no profile keys", "SelectColor=Grayscale", ""},
        // A file name cannot end its PJL line early or open a quote.
        Case{"file name with a quote", "SimulationProfile=Off SimulationProfile_2=a\\\"b.icc SimulationProfile_MIB=True",
             "@PJL SET TSSIMULATIONPROFILEFILE = \"ab.icc\""}),
    [](const ::testing::TestParamInfo<Case> &info) {
      std::string name;
      for (char ch : std::string(info.param.what)) name += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
