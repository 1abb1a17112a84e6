// Helpers of the pdekit_util tests: a private folder that HOME,
// TESSARO_SYSROOT and TMPDIR point into, and CF string conversion.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cf.h"
#include "cf_ref.h"

class PrivateFolders {
 public:
  PrivateFolders() {
    char tmpl[] = "/tmp/pdekit-util-test-XXXXXX";
    const char *made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    root_ = made ? made : "";
    home_ = root_ + "/home";
    sysroot_ = root_ + "/sysroot";
    tmp_ = root_ + "/tmp";
    for (const auto &d : {home_, sysroot_, tmp_}) std::filesystem::create_directories(d);
    setenv("HOME", home_.c_str(), 1);
    setenv("TESSARO_SYSROOT", sysroot_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  ~PrivateFolders() {
    std::error_code ec;
    // Folders a test made read-only must be writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory()) chmod(it->path().c_str(), 0755);
    chmod(root_.c_str(), 0755);
    std::filesystem::remove_all(root_, ec);
  }
  const std::string &root() const { return root_; }
  const std::string &home() const { return home_; }
  const std::string &sysroot() const { return sysroot_; }
  const std::string &tmp() const { return tmp_; }

  std::string Write(const std::string &name, const std::string &content) const {
    std::string path = root_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::string root_, home_, sysroot_, tmp_;
};

inline std::string ToStd(CFStringRef s) {
  if (!s) return "<null>";
  CFIndex max = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string buf(static_cast<size_t>(max), '\0');
  if (!CFStringGetCString(s, buf.data(), max, kCFStringEncodingUTF8)) return "<unconvertible>";
  buf.resize(strlen(buf.c_str()));
  return buf;
}

inline CFStringRef MakeCF(const char *s) {
  return CFStringCreateWithCString(kCFAllocatorDefault, s, kCFStringEncodingUTF8);
}

