// Shared helpers of the panelkit tests: private folders and CF conversions.
#pragma once

#include <string>

#include "cf.h"

namespace panelkittest {

// A new string from UTF-8 (caller releases).
CFStringRef Str(const std::string &utf8);
// UTF-8 of a string; "" for NULL, "<not UTF-8>" when it cannot be converted.
std::string Utf8(CFStringRef s);
// A property list from the XML of its root object; NULL when it does not
// parse (caller releases).
CFPropertyListRef PlistFromXml(const std::string &rootXml);

// Owns one CF reference.
class CFHolder {
 public:
  explicit CFHolder(CFTypeRef ref = nullptr) : ref_(ref) {}
  ~CFHolder() {
    if (ref_) CFRelease(ref_);
  }
  CFHolder(const CFHolder &) = delete;
  CFHolder &operator=(const CFHolder &) = delete;
  template <typename T>
  T get() const {
    return static_cast<T>(const_cast<void *>(ref_));
  }
  // For in-place replacement (the holder keeps whatever ends up there).
  CFStringRef *string_slot() { return reinterpret_cast<CFStringRef *>(&ref_); }

 private:
  CFTypeRef ref_;
};

}  // namespace panelkittest
