// A private machine for the controls' tests: HOME, TESSARO_SYSROOT and TMPDIR
// in a fresh temporary folder; print sessions on the fixture PPDs; a window
// with controls; and a small bundle that stands in for the panel's, so that
// the core's strings table "Core" can be read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "carbon.h"
#include "cf.h"
#include "printing.h"
#include "support/cf_text.h"
#include "support/print_session.h"

typedef struct ppd_file_s ppd_file_t;

namespace controlstest {

std::string DataDir();      // pdekit/controls/tests/data
std::string PrivateRoot();  // the temporary folder of this run

// A session on a fixture PPD (data/<name>; NULL: none), released at the end.
class Session : public tessaro::testsupport::PrintSession {
 public:
  explicit Session(const char *ppdName);
  // The PPD's marked choice of the option, "" when none.
  std::string Marked(const char *keyword) const;
  void Mark(const char *keyword, const char *choice) const;
};

// A document window with controls, disposed of at the end.
class TestWindow {
 public:
  TestWindow();
  ~TestWindow();
  TestWindow(const TestWindow &) = delete;
  TestWindow &operator=(const TestWindow &) = delete;
  WindowRef get() const { return window_; }
  // A control of the kind at the next free place, with id {'TSCt', id}.
  ControlRef Add(OSType kind, SInt32 id, short width = 200, short height = 20);

 private:
  WindowRef window_ = nullptr;
  short next_top_ = 10;
};

// Makes the core read its localized texts from a bundle whose strings table
// "Core" holds the key and value (call once per test program).
void UseCoreStrings(const char *key, const char *value);

}  // namespace controlstest
