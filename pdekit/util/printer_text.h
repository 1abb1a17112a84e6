// Texts read from the printer (profile, file and media names, option values)
// are untrusted bytes: they are made valid UTF-8 (invalid sequences become
// U+FFFD), lose their control characters, and are cut to the caller's
// buffer at a character boundary, so they reach menus, lists, the ticket and
// the job only as plain data.
//
// Include as "util/printer_text.h" (include dir pdekit/) or "printer_text.h".
#ifndef PDEKIT_UTIL_PRINTER_TEXT_H
#define PDEKIT_UTIL_PRINTER_TEXT_H

#include <stddef.h>

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes the cleaned text of the first length bytes of bytes (which need not
// be terminated) into out, at most outSize - 1 bytes and a terminating 0.
// Returns the bytes written without the terminator; 0 and nothing written
// for a NULL out or an outSize of 0.
size_t PrinterTextCopy(char *out, size_t outSize, const void *bytes, size_t length);

// The cleaned text as a new string (the caller releases it); at most maxBytes
// bytes of UTF-8 when maxBytes is not 0. NULL only without memory.
CFStringRef PrinterTextCreateString(const void *bytes, size_t length, size_t maxBytes);

#ifdef __cplusplus
}
#endif

#endif
