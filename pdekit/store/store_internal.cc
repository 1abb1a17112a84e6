#include "store_internal.h"

#include <cstring>

namespace storeimpl {

CFStringRef CFStringFromUTF8(const char *text) {
  if (text == nullptr) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

bool UTF8FromCFString(CFStringRef s, std::string *out) {
  if (s == nullptr || CFGetTypeID(s) != CFStringGetTypeID()) return false;
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(s, buffer.data(), size, kCFStringEncodingUTF8)) return false;
  buffer.resize(std::strlen(buffer.c_str()));
  *out = std::move(buffer);
  return true;
}

CFMutableDictionaryRef NewMutableDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

CFStringRef CFStringFromPath(const std::string &path) {
  if (path.empty()) return nullptr;
  return CFStringFromUTF8(path.c_str());
}

}  // namespace storeimpl
