// Times in whole seconds since 1 January 1904, the platform's old epoch.
#include <cmath>
#include <ctime>

#include "coreservices.h"

// Shifts times between CF absolute time, Unix time and unsigned 32-bit seconds since 1904 by fixed
// offsets; a null output pointer is never written.
OSStatus UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTime absoluteTime, UInt32 *seconds) {
  if (!seconds) return -50;
  // Rounds towards the earlier second: -0.5 becomes -1, not 0.
  double s = std::floor(static_cast<double>(absoluteTime)) + kCFAbsoluteTimeIntervalSince1904;
  // The negated test also catches NaN, which must not reach the integer cast.
  if (!(s >= 0.0) || s > 4294967295.0) return -50;
  *seconds = static_cast<UInt32>(s);
  return 0;
}

OSStatus UCConvertSecondsToCFAbsoluteTime(UInt32 seconds, CFAbsoluteTime *absoluteTime) {
  if (!absoluteTime) return -50;
  *absoluteTime = static_cast<double>(seconds) - kCFAbsoluteTimeIntervalSince1904;
  return 0;
}

void GetDateTime(UInt32 *seconds) {
  if (!seconds) return;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // 1904-01-01 to 1970-01-01 is 2082844800 seconds.
  *seconds = static_cast<UInt32>(static_cast<long long>(ts.tv_sec) + 2082844800LL);
}
