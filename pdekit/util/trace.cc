// The trace hook of the network routines (the filter's debug hook).
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "util_internal.h"

namespace {
std::atomic<MyUtilTraceHook> gTraceHook{nullptr};
}

void MyUtilSetTraceHook(MyUtilTraceHook hook) { gTraceHook.store(hook); }

bool MyUtilTraceEnabled() { return gTraceHook.load() != nullptr; }

void MyUtilTrace(const char *format, ...) {
  MyUtilTraceHook hook = gTraceHook.load();
  if (!hook) return;
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  hook(line);
}
