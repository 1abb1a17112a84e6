// Private HOME, TMPDIR and system root for one test process.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace carbon_test {

class PrivateFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/carbon-test-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    ASSERT_NE(dir, nullptr);
    root_ = dir;
    setenv("HOME", root_.c_str(), 1);
    setenv("TMPDIR", root_.c_str(), 1);
    setenv("TESSARO_SYSROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static const std::string &Root() { return root_; }

 private:
  static inline std::string root_;
};

inline ::testing::Environment *const kPrivateFolders =
    ::testing::AddGlobalTestEnvironment(new PrivateFolders);

}  // namespace carbon_test
