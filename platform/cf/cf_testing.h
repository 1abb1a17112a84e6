// Test hooks of the Core Foundation stand-in. Not for product code.
#pragma once

#include "cf.h"

extern "C" {

// While set, CFDateFormatterCreate returns NULL, as when no formatter can be
// made, so callers' fall-backs can be tested.
void CFTestSetDateFormatterUnavailable(Boolean unavailable);

}  // extern "C"
