// The system version word of the platform's version query.
#include "coreservices.h"
#include "util.h"

SInt32 GetSystemVersion(void) {
  SInt32 version = 0;
  if (Gestalt(gestaltSystemVersion, &version) != 0) return 0;
  return version;
}
