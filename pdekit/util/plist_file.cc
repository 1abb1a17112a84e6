// Reads a property-list file (XML or binary) whole and parses it.
#include "plist_file.h"

CFPropertyListRef MyPListCreateFromPathString(CFStringRef path, CFOptionFlags mutability) {
  // The type check has to precede CFStringGetLength, which is defined for strings only; any other
  // CF object yields NULL here.
  if (!path || CFGetTypeID(path) != CFStringGetTypeID() || CFStringGetLength(path) == 0) return nullptr;
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
  if (!url) return nullptr;
  CFDataRef data = nullptr;
  SInt32 error = 0;
  Boolean ok = CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, url, &data, nullptr, nullptr, &error);
  CFRelease(url);
  // Data may be set even when an error is reported, so this path releases it too.
  if (!ok || error != 0 || !data) {
    if (data) CFRelease(data);
    return nullptr;
  }
  CFPropertyListRef plist = CFPropertyListCreateWithData(kCFAllocatorDefault, data, mutability, nullptr, nullptr);
  CFRelease(data);
  return plist;
}
