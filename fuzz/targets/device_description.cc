// Fuzz target: the device description parser. Beyond "no crash": the
// result is one the check may give, the record changes only on success,
// and then holds a port a device can mean and switches of 0 or 1.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "lapi_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CFDataRef body = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  for (double version : {3.0, 3.1}) {
    LAPIConfiguration c{80, 0, 0};
    SInt32 r = LAPIParseDeviceDescription(body, &c, version);
    if (r != 0 && r != 3 && r != 8 && r != 9) abort();
    if (r != 0 && (c.PortNo != 80 || c.Ssl != 0 || c.Type != 0)) abort();
    if (r == 0 && (c.PortNo == 0 || c.Ssl > 1 || c.Type > 1)) abort();
  }
  CFRelease(body);
  return 0;
}
