// What the filter loads to print a job: only the libraries it calls. ICU,
// libxml2 and libplist, which the platform stand-ins use for other programs,
// are loaded on first use and never on a job's path.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using filter_test::Plist;
using filter_test::RunFilter;
using filter_test::RunRequest;
using filter_test::RunResult;
using filter_test::Sandbox;

TEST(FilterStartup, JobsLoadNeitherIcuNorLibxml2NorLibplist) {
  Sandbox box;
  box.WriteTable(Plist::Dict({{"PDL_Compornents", Plist::Dict({})}}).Document());
  std::string doc = "%!PS-Adobe-3.0\n%%Creator: pstops\n%%Pages: 2\n%%EndComments\n";
  for (int page = 1; page <= 2; ++page) {
    doc += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\nshowpage\n";
  }
  doc += "%%Trailer\n%%EOF\n";
  for (const char *layout : {"", "TSDuplex=BookletL", "Combination=2x2"}) {
    SCOPED_TRACE(layout);
    RunRequest request;
    request.args = {"17", "user", "title", "1", layout};
    request.input = doc;
    // The loader names every object it maps, dlopen's too.
    request.env["LD_DEBUG"] = "files";
    const RunResult r = RunFilter(box, request);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.err.find("libcups"), std::string::npos) << "no trace of the loader";
    EXPECT_EQ(r.err.find("libicu"), std::string::npos);
    EXPECT_EQ(r.err.find("libxml2"), std::string::npos);
    EXPECT_EQ(r.err.find("libplist"), std::string::npos);
  }
}

}  // namespace
