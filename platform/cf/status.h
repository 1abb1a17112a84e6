// The basic status codes every stand-in and the product share, one name for
// each. Codes of one service (the toolbox's, the printing manager's) stay in
// that service's header.
#pragma once

#include "cf.h"

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;     // a bad or missing argument
inline constexpr OSStatus memFullErr = -108;  // out of memory
