// The launch call starts only an absolute path to a regular executable file
// that only its owner may write, directly and with no arguments.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string.h>

#include <string>
#include <thread>

#include "process_manager.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder with a small script in it. The script leaves a marker file when
// it runs, so a test can tell a real start from a mere success code.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/launch-XXXXXX";
    // mkdtemp replaces the X's inside the string's own buffer, so pattern holds the real folder
    // name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    marker_ = dir_ + "/ran";
    program_ = dir_ + "/app";
    // Records that it ran and with how many arguments.
    std::ofstream(program_) << "#!/bin/sh\necho \"$#\" > '" << marker_ << "'\n";
    // A new file has no execute permission. 0755 adds it and leaves writing to the owner alone,
    // which is just what the launch demands.
    chmod(program_.c_str(), 0755);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the path straight into the reference, since FSPathMakeRef would refuse a missing file
  // before the launch saw it. The path must be shorter than the hidden field, whose zero fill ends
  // the string.
  OSErr LaunchPath(const std::string &path) {
    FSSpec desc = {};
    memset(desc.ref.hidden, 0, sizeof desc.ref.hidden);
    memcpy(desc.ref.hidden, path.data(), path.size());
    LaunchParamBlockRec block = {};
    block.launchBlockID = extendedBlock;
    block.launchEPBLength = extendedBlockLen;
    block.launchControlFlags = launchContinue | launchNoFileFlags;
    block.launchAppSpec = &desc;
    return LaunchApplication(&block);
  }
  // The launch returns before the script is done, so this polls for about two seconds, 200 times
  // 10 ms. The size counts too: the shell creates the file before echo writes to it.
  bool Ran() {
    for (int i = 0; i < 200; ++i) {
      if (fs::exists(marker_) && fs::file_size(marker_) > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string dir_, marker_, program_;
};

TEST_F(Launch, StartsTheProgramWithoutArguments) {
  FSRef ref;
  // Starts as true, so the false expected below has to come from the call.
  Boolean directory = true;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8 *>(program_.c_str()), &ref, &directory), 0);
  EXPECT_FALSE(directory);
  ASSERT_EQ(LaunchPath(program_), 0);
  ASSERT_TRUE(Ran());
  std::ifstream in(marker_);
  std::string count;
  in >> count;
  EXPECT_EQ(count, "0");
}

TEST_F(Launch, RefusesWhatCouldRunSomethingElse) {
  fs::create_directory(dir_ + "/folder");
  std::string writable = dir_ + "/writable";
  fs::copy_file(program_, writable);
  // The same script with group write added, which by itself is enough for a refusal.
  chmod(writable.c_str(), 0775);
  std::string link = dir_ + "/link";
  // The target would be accepted under its own name, so the refusal is due to the link.
  fs::create_symlink(program_, link);
  std::string plain = dir_ + "/plain";
  std::ofstream(plain) << "not a program\n";
  struct Case {
    // "app" is refused for being relative and the plain file for lacking execute permission. The
    // missing file alone gets fnfErr, because the path is well formed but lstat finds nothing.
    std::string path;
    OSErr status;
  } cases[] = {{"app", appLaunchRefused},        {writable, appLaunchRefused}, {dir_ + "/folder", appLaunchRefused},
               {link, appLaunchRefused},         {plain, appLaunchRefused},    {dir_ + "/missing", fnfErr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LaunchPath(c.path), c.status);
  }
  EXPECT_FALSE(fs::exists(marker_));
  LaunchParamBlockRec withParameters = {};
  int parameters = 0;
  withParameters.launchAppParameters = &parameters;
  EXPECT_EQ(LaunchApplication(&withParameters), appLaunchRefused);
}

}  // namespace
