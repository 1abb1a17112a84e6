// CF strings in tests: a new string of UTF-8 text, owned, and a value's text
// as a test shows it in its comparisons and messages.
//
//   auto key = OwnedString("Staple");
//   EXPECT_EQ(Shown(CFDictionaryGetValue(dict, key.get())), "One");
//   EXPECT_EQ(Shown(AdoptString(CopyName())), "<NULL>");
#pragma once

#include <string>

#include "cf.h"
#include "cf_ref.h"

namespace tessaro::testsupport {

inline CFRef<CFStringRef> OwnedString(const std::string &utf8) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}
// NULL gives an empty owner, for tables whose cases pass NULL on.
inline CFRef<CFStringRef> OwnedString(const char *utf8) {
  return utf8 ? OwnedString(std::string(utf8)) : CFRef<CFStringRef>();
}

// Takes over a string a Create or Copy call returned.
inline CFRef<CFStringRef> AdoptString(CFStringRef owned) { return CFRef<CFStringRef>::Adopt(owned); }

// The text of a string; `none` for NULL, "<not a string>" for another type,
// "<unconvertible>" for a string UTF-8 cannot hold.
inline std::string Shown(CFTypeRef value, const char *none = "<NULL>") {
  if (value == nullptr) return none;
  if (CFGetTypeID(value) != CFStringGetTypeID()) return "<not a string>";
  bool ok = false;
  std::string text = ToUTF8(value, &ok);
  return ok ? text : "<unconvertible>";
}
template <class T>
std::string Shown(const CFRef<T> &value, const char *none = "<NULL>") {
  return Shown(static_cast<CFTypeRef>(value.get()), none);
}

}  // namespace tessaro::testsupport
