// Records the stand-ins' strict-mode reports instead of aborting, so a test
// can show that a call the platform would halt on is caught, and what the
// tolerant stand-in does with it. Strict mode is on while a log lives. The
// stand-ins and the toolbox report through the same handler, from any thread.
//
//   StrictViolationLog log;
//   CFRelease(nullptr);
//   EXPECT_EQ(log.Take(), "CFRelease: NULL");
//   EXPECT_TRUE(log.Saw("DisposeWindow"));
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "cf/strict.h"

namespace tessaro::testsupport {

class StrictViolationLog {
 public:
  StrictViolationLog() : wasOn_(TSStrictModeEnabled()) {
    Take();
    TSStrictModeSet(true);
    previous_ = TSStrictSetHandler(&Record);
  }
  ~StrictViolationLog() {
    TSStrictSetHandler(previous_);
    TSStrictModeSet(wasOn_);
    Take();
  }
  StrictViolationLog(const StrictViolationLog &) = delete;
  StrictViolationLog &operator=(const StrictViolationLog &) = delete;

  // The reports so far, each "call: what", joined by "; " ("" when none),
  // then forgotten.
  std::string Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::string joined;
    for (const std::string &r : Store()) joined += (joined.empty() ? "" : "; ") + r;
    Store().clear();
    return joined;
  }
  // The reports so far, in order, kept.
  std::vector<std::string> Seen() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Store();
  }
  // Whether a report so far names that call.
  bool Saw(const std::string &call) const {
    for (const std::string &r : Seen())
      if (r.compare(0, call.size() + 1, call + ":") == 0) return true;
    return false;
  }

 private:
  static std::mutex &Mutex() {
    static std::mutex mu;
    return mu;
  }
  static std::vector<std::string> &Store() {
    static std::vector<std::string> reports;
    return reports;
  }
  // Stand-ins may report from any thread.
  static void Record(const char *call, const char *what) {
    std::lock_guard<std::mutex> lock(Mutex());
    Store().push_back(std::string(call) + ": " + what);
  }

  bool wasOn_;
  TSStrictHandler previous_ = nullptr;
};

}  // namespace tessaro::testsupport
