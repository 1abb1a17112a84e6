// Helpers shared by the stand-in's tests.
#pragma once

#include <string>

#include "cf.h"

// A private folder under TMPDIR, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string &path() const { return path_; }
  // Writes `text` to path()/relative, creating folders on the way.
  void Write(const std::string &relative, const std::string &text) const;

 private:
  std::string path_;
};

std::string Utf8(CFStringRef s);

// Owns one CF reference for the scope.
class CFHolder {
 public:
  explicit CFHolder(CFTypeRef p = nullptr) : p_(p) {}
  CFHolder(const CFHolder &) = delete;
  CFHolder &operator=(const CFHolder &) = delete;
  ~CFHolder() { if (p_) CFRelease(p_); }
  void reset(CFTypeRef p) { if (p_) CFRelease(p_); p_ = p; }
  template <class T = CFTypeRef>
  T get() const { return (T)p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  CFTypeRef p_;
};
