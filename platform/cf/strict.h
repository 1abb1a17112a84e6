// Strict mode of the stand-ins: what would halt the real platform fails loudly.
//
// Off by default so a user's print dialog is never killed by a stand-in; every
// test run switches it on with TESSARO_STRICT=1. A stand-in that meets a call
// the platform would halt on (CFRelease(NULL), a NULL dictionary value, a
// toolbox call off the main thread, ...) calls TSStrictViolation: in strict
// mode that prints the call's name, what was wrong and a stack, then aborts;
// otherwise it returns and the stand-in goes on as tolerantly as before.
#pragma once

#include "cf.h"

extern "C" {

// True when TESSARO_STRICT is set to a non-empty value other than "0", or a
// test has switched it on. Read once, then cached.
Boolean TSStrictModeEnabled(void);

// Tests only: switch strict mode on or off for this process.
void TSStrictModeSet(Boolean enabled);

// `call` is the platform call ("CFRelease"), `what` a short reason ("NULL").
void TSStrictViolation(const char *call, const char *what);

// Tests only: while a handler is set, a violation calls it instead of
// aborting, so a test can show that a call is caught.
typedef void (*TSStrictHandler)(const char *call, const char *what);
TSStrictHandler TSStrictSetHandler(TSStrictHandler handler);

}  // extern "C"
