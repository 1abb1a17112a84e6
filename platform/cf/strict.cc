/*
 * Decides whether a forbidden call is fatal and carries out the report. The mode is one cached
 * atomic, filled from the environment on the first query unless TSStrictModeSet has stored a value
 * before. TSStrictViolation checks that mode first, then prefers an installed handler over
 * printing a stack and aborting.
 */
#include "strict.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// -1 unknown, 0 off, 1 on.
std::atomic<int> g_strict{-1};
std::atomic<TSStrictHandler> g_handler{nullptr};

bool ReadEnvironment() {
  const char *v = getenv("TESSARO_STRICT");
  return v && *v && strcmp(v, "0") != 0;
}

}  // namespace

extern "C" Boolean TSStrictModeEnabled(void) {
  int s = g_strict.load(std::memory_order_relaxed);
  if (s < 0) {
    s = ReadEnvironment() ? 1 : 0;
    g_strict.store(s, std::memory_order_relaxed);
  }
  return s == 1;
}

extern "C" void TSStrictModeSet(Boolean enabled) {
  g_strict.store(enabled ? 1 : 0, std::memory_order_relaxed);
}

extern "C" TSStrictHandler TSStrictSetHandler(TSStrictHandler handler) {
  // Returns the previous handler, so a test can put it back afterwards.
  return g_handler.exchange(handler);
}

extern "C" void TSStrictViolation(const char *call, const char *what) {
  if (!TSStrictModeEnabled()) return;
  if (TSStrictHandler h = g_handler.load()) {
    h(call ? call : "?", what ? what : "");
    return;
  }
  fprintf(stderr, "strict mode: %s: %s\n", call ? call : "?", what ? what : "");
  void *frames[64];
  int n = backtrace(frames, 64);
  // Writes straight to the descriptor without calling malloc, so a damaged heap does not stop the
  // report.
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  abort();
}
