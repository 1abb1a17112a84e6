// Helpers shared by the stand-in's tests.
#pragma once

#include <string>

#include "cf.h"
#include "cf_ref.h"
#include "support/cf_text.h"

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

using tessaro::testsupport::Shown;
