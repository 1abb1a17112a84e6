// C++ helpers over the CF calls, for C++ internals and tests: one owner of a
// CF reference and one UTF-8 conversion. Procedural code written against the
// platform keeps its own Create/Copy/Release.
//
//   auto name = tessaro::CFRef<CFStringRef>::Adopt(CFStringCreateCopy(...));  // a +1 result
//   auto item = tessaro::CFRef<CFTypeRef>::Retain(CFArrayGetValueAtIndex(...));  // borrowed
//   std::string text = tessaro::ToUTF8(name.get());
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "cf.h"

namespace tessaro {

template <class T>
class CFRef {
 public:
  CFRef() = default;
  CFRef(std::nullptr_t) {}  // NOLINT: an empty owner reads as nullptr

  // Takes over the caller's reference: the result of a Create or Copy call.
  [[nodiscard]] static CFRef Adopt(T ref) {
    CFRef r;
    r.ref_ = ref;
    return r;
  }
  // Keeps a reference of its own to a borrowed object: the result of a Get call.
  [[nodiscard]] static CFRef Retain(T ref) {
    CFRef r;
    r.ref_ = ref;
    if (ref) CFRetain(ref);
    return r;
  }

  CFRef(const CFRef &other) : ref_(other.ref_) {
    if (ref_) CFRetain(ref_);
  }
  CFRef(CFRef &&other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef &operator=(CFRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~CFRef() {
    if (ref_) CFRelease(ref_);
  }

  T get() const { return ref_; }
  // The same object seen as a related CF type (CFMutableStringRef as CFStringRef, ...).
  template <class U>
  U as() const {
    return (U)ref_;
  }
  explicit operator bool() const { return ref_ != nullptr; }

  // The owned slot, for a call that replaces the object in place: it releases
  // what is there and leaves an owned reference.
  T *slot() { return &ref_; }
  // Hands the reference to the caller, who must release it.
  [[nodiscard]] T release() { return std::exchange(ref_, nullptr); }
  void reset() { CFRef().swap(*this); }
  void swap(CFRef &other) noexcept { std::swap(ref_, other.ref_); }

 private:
  T ref_ = nullptr;
};

// The text of a string as UTF-8, all of it (a NUL character included). ""
// for NULL, for a value that is not a string, and for a string UTF-8 cannot
// hold (a lone surrogate); `ok`, when given, is true only for a string
// converted whole.
inline std::string ToUTF8(CFTypeRef string, bool *ok = nullptr) {
  if (ok) *ok = false;
  if (!string || CFGetTypeID(string) != CFStringGetTypeID()) return std::string();
  CFStringRef s = static_cast<CFStringRef>(string);
  const CFIndex length = CFStringGetLength(s);
  CFIndex size = 0;
  if (CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0,
                       &size) != length)
    return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8 *>(out.data()), size, &size);
  if (ok) *ok = true;
  return out;
}

// The same as a test: true, with the text in *out, only for a string
// converted whole; *out is left alone otherwise.
inline bool ToUTF8(CFTypeRef string, std::string *out) {
  bool ok = false;
  std::string text = ToUTF8(string, &ok);
  if (ok) *out = std::move(text);
  return ok;
}

}  // namespace tessaro
