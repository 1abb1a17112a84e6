// The object base behind every CF type, for code that implements CF types.
//
// Adding a CF type elsewhere (e.g. CFPlugInRef in plugin.cc):
//
//   struct __CFPlugIn : cfimpl::Object {
//     __CFPlugIn() : Object(PlugInTypeID()) {}
//     ~__CFPlugIn() override { ... }              // free what it owns
//   };
//   CFTypeID PlugInTypeID() {
//     static const CFTypeID id = cfimpl::RegisterType("CFPlugIn");
//     return id;
//   }
//   // create:   return new __CFPlugIn(...);            (count starts at 1)
//   // use:      auto *p = cfimpl::Cast<__CFPlugIn>(ref, PlugInTypeID());
//
// CFRetain/CFRelease/CFGetTypeID/CFEqual/CFHash/CFCopyDescription then work
// on it. Override Equal/Hash/CopyDescription when the default (identity,
// "<CFPlugIn 0x...>") is not right. Objects are deleted with `delete` when the
// count reaches zero, so allocate them with `new`. An object that must never
// be freed calls MakeImmortal().
#pragma once

#include <atomic>
#include <string>

#include "cf.h"

namespace cfimpl {

class Object {
 public:
  explicit Object(CFTypeID type) : type_(type) {}
  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;
  virtual ~Object() = default;

  // Called only with another object of the same type id.
  virtual bool Equal(const Object &other) const { return this == &other; }
  virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this) >> 4; }
  // Owned string; the default is "<TypeName 0x...>".
  virtual CFStringRef CopyDescription() const;

  CFTypeID TypeID() const { return type_; }

  void Retain() const {
    if (!immortal_.load(std::memory_order_relaxed)) refs_.fetch_add(1, std::memory_order_relaxed);
  }
  // Returns true when this call freed the object.
  bool Release() const {
    if (immortal_.load(std::memory_order_relaxed)) return false;
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }
  CFIndex RetainCount() const {
    return immortal_.load(std::memory_order_relaxed) ? 0x7fffffffL
                                                     : refs_.load(std::memory_order_relaxed);
  }
  void MakeImmortal() { immortal_.store(true, std::memory_order_relaxed); }

 private:
  mutable std::atomic<CFIndex> refs_{1};
  std::atomic<bool> immortal_{false};
  const CFTypeID type_;
};

// Hands out a new type id for a type named `name` ("CFPlugIn"). Thread-safe.
CFTypeID RegisterType(const char *name);
// The registered name, or "CFType" for an unknown id.
std::string TypeName(CFTypeID id);

inline const Object *AsObject(CFTypeRef cf) { return static_cast<const Object *>(cf); }

// The type id of cf, 0 for NULL. For the stand-in's own code, where NULL is
// an answer rather than a caller's slip (CFGetTypeID reports it).
inline CFTypeID TypeOf(CFTypeRef cf) { return cf ? AsObject(cf)->TypeID() : 0; }

// The implementation object when cf is non-NULL and of type `id`, else NULL.
template <class T>
T *Cast(CFTypeRef cf, CFTypeID id) {
  if (!cf) return nullptr;
  const Object *o = AsObject(cf);
  if (o->TypeID() != id) return nullptr;
  return static_cast<T *>(const_cast<Object *>(o));
}

// Makes a CFString from UTF-8 (owned). Handy for descriptions.
CFStringRef MakeString(const std::string &utf8);
// The string's text as UTF-8 ("" for NULL or a non-string).
std::string ToUTF8(CFTypeRef str);

}  // namespace cfimpl
