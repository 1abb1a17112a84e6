// Internal helpers of pdekit_util, shared between its files and its tests.
#ifndef PDEKIT_UTIL_UTIL_INTERNAL_H
#define PDEKIT_UTIL_UTIL_INTERNAL_H

#include "util.h"

// The time text used when no date formatter can be made:
// "%d/%d/%d %d:%02d" (month, day, year, hour, minute) in the default time zone.
CFStringRef MyCreateFallbackTimeText(CFAbsoluteTime at);

// printf-style line to the trace hook, when one is set.
void MyUtilTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool MyUtilTraceEnabled();

#endif
