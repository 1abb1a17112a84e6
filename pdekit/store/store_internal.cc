/*
 * Creates the Core Foundation strings and dictionaries the store needs; the caller owns each new
 * object and must release it.
 */
#include "store_internal.h"

#include <cstring>

namespace storeimpl {

CFStringRef CFStringFromUTF8(const char *text) {
  if (text == nullptr) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

CFMutableDictionaryRef NewMutableDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

// An empty path gives NULL, not an empty string.
CFStringRef CFStringFromPath(const std::string &path) {
  if (path.empty()) return nullptr;
  return CFStringFromUTF8(path.c_str());
}

}  // namespace storeimpl
