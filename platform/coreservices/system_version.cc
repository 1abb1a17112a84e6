// The system version query. The word is the platform's BCD form (0x1058 for
// 10.5.8); tests pick either side of a version branch through
// TESSARO_SYSTEM_VERSION or TessaroSetSystemVersion.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "coreservices.h"

namespace {

constexpr SInt32 kDefaultSystemVersion = 0x1058;
std::atomic<SInt32> gOverride{0};

SInt32 Bcd(long v) {
  if (v < 0) v = 0;
  if (v > 99) v = 99;
  return static_cast<SInt32>(((v / 10) << 4) | (v % 10));
}

// "0x1039" or "10.3.9"; 0 when unreadable.
SInt32 ParseVersion(const char *text) {
  if (!text || !*text) return 0;
  char *end = nullptr;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    long v = std::strtol(text + 2, &end, 16);
    return (end && *end == 0 && v > 0 && v <= 0xFFFF) ? static_cast<SInt32>(v) : 0;
  }
  long major = std::strtol(text, &end, 10);
  if (end == text || major <= 0) return 0;
  long minor = 0, bugfix = 0;
  if (*end == '.') {
    const char *p = end + 1;
    minor = std::strtol(p, &end, 10);
    if (end == p) return 0;
    if (*end == '.') {
      p = end + 1;
      bugfix = std::strtol(p, &end, 10);
      if (end == p) return 0;
    }
  }
  if (*end != 0) return 0;
  // One digit each for minor and bug fix, as the word has (10.4.11 gives 0x1049).
  if (minor > 9) minor = 9;
  if (bugfix > 9) bugfix = 9;
  return (Bcd(major) << 8) | static_cast<SInt32>(minor << 4) | static_cast<SInt32>(bugfix);
}

SInt32 CurrentVersion() {
  SInt32 v = gOverride.load();
  if (v) return v;
  v = ParseVersion(std::getenv("TESSARO_SYSTEM_VERSION"));
  return v ? v : kDefaultSystemVersion;
}

}  // namespace

void TessaroSetSystemVersion(SInt32 version) { gOverride.store(version); }

OSErr Gestalt(OSType selector, SInt32 *response) {
  if (!response) return -50;
  SInt32 v = CurrentVersion();
  switch (selector) {
    case gestaltSystemVersion:
      *response = v;
      return 0;
    case gestaltSystemVersionMajor:
      *response = ((v >> 12) & 0xF) * 10 + ((v >> 8) & 0xF);
      return 0;
    case gestaltSystemVersionMinor:
      *response = (v >> 4) & 0xF;
      return 0;
    case gestaltSystemVersionBugFix:
      *response = v & 0xF;
      return 0;
    default:
      return gestaltUndefSelectorErr;
  }
}
