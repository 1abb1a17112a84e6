// Small helpers of the web-service client's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "cf.h"
#include "cf_ref.h"

namespace wstest {

inline std::string Bytes(CFDataRef d) {
  if (!d) return std::string();
  return std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), static_cast<size_t>(CFDataGetLength(d)));
}

// Takes the data (owned) and gives its bytes.
inline std::string Take(CFDataRef d) {
  std::string s = Bytes(d);
  if (d) CFRelease(d);
  return s;
}

inline CFDataRef Data(const std::string &s) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(s.data()), static_cast<CFIndex>(s.size()));
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Golden(const std::string &name) {
  std::string text = ReadFile(std::string(WS_GOLDEN_DIR) + "/" + name);
  // Golden files end with one line feed for the editor's sake.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace wstest
