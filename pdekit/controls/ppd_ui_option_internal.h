// Helpers shared by the PPDUIOption sources.
#pragma once

#include <cstddef>

#include "cf.h"

namespace ppduioption {

// New string of PPD text (UTF-8; Latin-1 for bytes that are not UTF-8).
CFStringRef MakeString(const char *text);
// The keyword as UTF-8 that fits size bytes with its terminator; false for NULL.
bool KeywordToUTF8(CFStringRef keyword, char *out, size_t size);
bool EqualIgnoringCase(CFStringRef a, CFStringRef b);

}  // namespace ppduioption
