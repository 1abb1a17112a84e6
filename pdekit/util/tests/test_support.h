// Helpers of the pdekit_util tests: a private machine (HOME, TESSARO_SYSROOT
// and TMPDIR in a private folder) whose read-only folders are still removed,
// and CF string conversion.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cf.h"
#include "cf_ref.h"
#include "support/cf_text.h"
#include "support/private_machine.h"

class PrivateFolders {
 public:
  PrivateFolders() { EXPECT_TRUE(machine_.ok()); }
  ~PrivateFolders() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory()) chmod(it->path().c_str(), 0755);
    chmod(root().c_str(), 0755);
  }
  const std::string &root() const { return machine_.root(); }
  std::string home() const { return machine_.home(); }
  std::string sysroot() const { return machine_.sysroot(); }
  std::string tmp() const { return machine_.tmp(); }

  std::string Write(const std::string &name, const std::string &content) const {
    std::string path = root() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  tessaro::testsupport::PrivateMachine machine_{{.name = "pdekit-util-test"}};
};

using tessaro::testsupport::Shown;

inline CFStringRef MakeCF(const char *s) {
  return CFStringCreateWithCString(kCFAllocatorDefault, s, kCFStringEncodingUTF8);
}

