// Shared by the fuzz targets: a private machine made once per process, the
// checks that end a run when a promise breaks, and small CF helpers.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cf.h"

namespace fuzzsupport {

// A broken promise is a finding: libFuzzer keeps the input, the regression
// runner dies with it.
#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                             \
    }                                                                                      \
  } while (0)

inline void WriteFile(const std::string &path, std::string_view bytes) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// HOME, TESSARO_SYSROOT and TMPDIR in a fresh folder, with the model package
// at its place below the sysroot; made on first use, removed at exit. The
// package folder holds links to the source tree's model files, so a target
// may replace one of them by writing the link away first (Replace).
class Machine {
 public:
  static Machine &Get() {
    // Never destroyed: the exit handler below still needs its paths.
    static Machine *machine = new Machine;
    return *machine;
  }
  const std::string &root() const { return root_; }
  std::string sysroot() const { return root_ + "/root"; }
  std::string home() const { return root_ + "/home"; }
  std::string tmp() const { return root_ + "/tmp"; }
  std::string package() const { return sysroot() + "/Library/Printers/TESSARO/V380"; }
  // Writes a file of the package (path relative to it) in place of its link.
  void Replace(const std::string &relative, std::string_view bytes) const {
    const std::string path = package() + "/" + relative;
    unlink(path.c_str());
    WriteFile(path, bytes);
  }
  // The fuzz input as each of these files of the package.
  void Replace(std::initializer_list<const char *> relatives, const uint8_t *data, size_t size) const {
    for (const char *relative : relatives)
      Replace(relative, std::string_view(reinterpret_cast<const char *>(data), size));
  }

 private:
  Machine() {
    const char *base = getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base && access(base, W_OK) == 0 ? base : "/tmp") + "/tessaro-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    root_ = pattern;
    namespace fs = std::filesystem;
    for (const std::string &folder :
         {home() + "/Library/Preferences", sysroot() + "/Library/Preferences", tmp(), package()}) {
      fs::create_directories(folder);
    }
    // Every file of the model package, linked one by one.
    const fs::path model(TESSARO_MODEL_DIR);
    for (const auto &entry : fs::recursive_directory_iterator(model)) {
      const fs::path to = fs::path(package()) / fs::relative(entry.path(), model);
      if (entry.is_directory()) {
        fs::create_directories(to);
      } else {
        fs::create_symlink(entry.path(), to);
      }
    }
    setenv("HOME", home().c_str(), 1);
    setenv("TESSARO_SYSROOT", sysroot().c_str(), 1);
    setenv("TMPDIR", tmp().c_str(), 1);
    atexit([] {
      std::error_code error;
      std::filesystem::remove_all(Get().root_, error);
    });
  }
  std::string root_;
};

// A PJL job header as the filter writes it: "@PJL" lines only, each ended
// by a line feed, quotes in pairs, no ESC, CR or NUL. An option value that
// breaks one of these has smuggled a command in (or ended the job).
inline void CheckPjlHeader(const std::string &header) {
  size_t start = 0;
  while (start < header.size()) {
    const size_t end = header.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);
    const std::string line = header.substr(start, end - start);
    FUZZ_CHECK(line.rfind("@PJL", 0) == 0);
    size_t quotes = 0;
    for (unsigned char c : line) {
      FUZZ_CHECK(c != 0x1B && c != '\r' && c != 0);
      if (c == '"') ++quotes;
    }
    FUZZ_CHECK(quotes % 2 == 0);
    start = end + 1;
  }
}

inline CFDataRef NewData(const uint8_t *data, size_t size) {
  return CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
}

inline CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()),
                                 static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

}  // namespace fuzzsupport
