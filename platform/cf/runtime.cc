// Object base, type registry, allocators, Booleans and null.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "cf_private.h"

using namespace cfimpl;

namespace {

// Every access to names holds mu. An append can move the strings, so callers are given copies, not
// references.
struct Registry {
  std::mutex mu;
  std::vector<std::string> names;  // index = type id
};

Registry &TypeRegistry() {
  // The registry is allocated once and never freed, so code running during process shutdown can
  // still look up a type name.
  static Registry *r = [] {
    auto *reg = new Registry;
    // Sizing the table first reserves the ids below kTypeFirstDynamic, and RegisterType then
    // appends from there on. Entry i of builtin names type id i, so its order must follow the
    // kType constants.
    reg->names.resize(kTypeFirstDynamic);
    const char *builtin[] = {"",           "CFString",   "CFArray",         "CFDictionary",
                             "CFData",     "CFNumber",   "CFBoolean",       "CFNull",
                             "CFDate",     "CFTimeZone", "CFLocale",        "CFDateFormatter",
                             "CFCharacterSet", "CFURL",  "CFUUID",          "CFBundle",
                             "CFError",    "CFAllocator"};
    for (size_t i = 0; i < sizeof builtin / sizeof *builtin; ++i) reg->names[i] = builtin[i];
    return reg;
  }();
  return *r;
}

struct __CFAllocatorStub {};

}  // namespace

// Allocators are told apart by address: the functions below compare the pointer with
// kCFAllocatorNull.
struct __CFAllocator {
  int kind;
};
struct __CFNull : cfimpl::Object {
  __CFNull() : Object(kTypeNull) { MakeImmortal(); }
  CFStringRef CopyDescription() const override { return CFSTR("<CFNull>"); }
};

namespace cfimpl {

CFTypeID RegisterType(const char *name) {
  Registry &r = TypeRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  // The new id is the index of the appended name, so ids are never reused and the entries must
  // never be reordered or removed.
  r.names.emplace_back(name ? name : "CFType");
  return r.names.size() - 1;
}

std::string TypeName(CFTypeID id) {
  Registry &r = TypeRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  // Returns a copy made under the lock. Id 0, ids past the end and reserved slots without a name
  // give "CFType".
  if (id < r.names.size() && !r.names[id].empty()) return r.names[id];
  return "CFType";
}

CFStringRef Object::CopyDescription() const {
  // Only the address goes through the fixed buffer. The type name is joined as a std::string, so
  // its length does not matter.
  char buf[64];
  std::snprintf(buf, sizeof buf, " %p>", static_cast<const void *>(this));
  return MakeString("<" + TypeName(type_) + buf);
}

bool RangeArg(CFRange r, CFIndex len, const char *call, CFIndex *from, CFIndex *to) {
  // Comparing length with len - location avoids the sum location + length, which could overflow
  // for a huge length.
  bool inside = r.location >= 0 && r.length >= 0 && r.location <= len && r.length <= len - r.location;
  Require(inside, call, "range out of bounds");
  // When Require lets the call continue, an overlong range is clamped: len 5 with location 3 and
  // length 10 gives from 3, to 5. A negative field or a start past the end fails and leaves the
  // outputs unset. A location equal to len is a valid empty range.
  if (r.location < 0 || r.length < 0 || r.location > len) return false;
  *from = r.location;
  *to = r.length > len - r.location ? len : r.location + r.length;
  return true;
}

std::string Describe(CFTypeRef cf) {
  if (!cf) return "(null)";
  // CFCopyDescription hands over a reference even when it returns the object itself, so the
  // release below is needed in both cases.
  CFStringRef d = CFCopyDescription(cf);
  std::string s = ToUTF8(d);
  CFRelease(d);
  return s;
}

}  // namespace cfimpl

static __CFAllocator gSystemAllocator{1};
static __CFAllocator gMallocAllocator{2};
static __CFAllocator gNullAllocator{3};
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &gSystemAllocator;
const CFAllocatorRef kCFAllocatorMalloc = &gMallocAllocator;
const CFAllocatorRef kCFAllocatorNull = &gNullAllocator;

void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags) {
  if (allocator == kCFAllocatorNull || size <= 0) return nullptr;
  return std::malloc(size);
}

void *CFAllocatorReallocate(CFAllocatorRef allocator, void *ptr, CFIndex newsize,
                            CFOptionFlags) {
  if (allocator == kCFAllocatorNull) return nullptr;
  // Zero or less frees the block here instead of relying on realloc with size 0, whose result
  // differs between C libraries. If realloc itself fails, the old block stays valid and still
  // belongs to the caller.
  if (newsize <= 0) {
    std::free(ptr);
    return nullptr;
  }
  return std::realloc(ptr, newsize);
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr) {
  if (allocator != kCFAllocatorNull) std::free(ptr);
}

CFTypeRef CFRetain(CFTypeRef cf) {
  if (Require(cf != nullptr, __func__, "NULL")) AsObject(cf)->Retain();
  return cf;
}

void CFRelease(CFTypeRef cf) {
  if (Require(cf != nullptr, __func__, "NULL")) AsObject(cf)->Release();
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
  return Require(cf != nullptr, __func__, "NULL") ? AsObject(cf)->RetainCount() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  return Require(cf != nullptr, __func__, "NULL") ? AsObject(cf)->TypeID() : 0;
}

CFAllocatorRef CFGetAllocator(CFTypeRef) { return kCFAllocatorDefault; }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  // After the report, two NULLs compare equal and one NULL compares unequal.
  if (!Require(cf1 && cf2, __func__, "NULL")) return cf1 == cf2;
  if (cf1 == cf2) return true;
  const Object *a = AsObject(cf1), *b = AsObject(cf2);
  // Types are matched first, so Equal is only handed an object of its own type here.
  if (a->TypeID() != b->TypeID()) return false;
  return a->Equal(*b);
}

CFHashCode CFHash(CFTypeRef cf) {
  return Require(cf != nullptr, __func__, "NULL") ? AsObject(cf)->Hash() : 0;
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
  if (!cf) return nullptr;
  return AsObject(cf)->CopyDescription();
}

CFStringRef CFCopyTypeIDDescription(CFTypeID type_id) { return MakeString(TypeName(type_id)); }

void CFShow(CFTypeRef obj) {
  std::string s = Describe(obj);
  std::fprintf(stderr, "%s\n", s.c_str());
}

// ---- Booleans and null -------------------------------------------------------

CFStringRef __CFBoolean::CopyDescription() const {
  return value ? CFSTR("<CFBoolean>{value = true}") : CFSTR("<CFBoolean>{value = false}");
}

// Both Booleans are shared by the whole process, so they are made immortal and do not depend on
// balanced retains and releases.
static __CFBoolean *MakeImmortalBoolean(bool v) {
  auto *b = new __CFBoolean(v);
  b->MakeImmortal();
  return b;
}

// These are set by code that runs at load time. Static initialisers in other source files of the
// same binary may run earlier and must not rely on them.
const CFBooleanRef kCFBooleanTrue = MakeImmortalBoolean(true);
const CFBooleanRef kCFBooleanFalse = MakeImmortalBoolean(false);
const CFNullRef kCFNull = new __CFNull;

CFTypeID CFBooleanGetTypeID(void) { return kTypeBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  auto *b = TypedArg<__CFBoolean>(boolean, kTypeBoolean, __func__);
  return b && b->value;
}

CFTypeID CFNullGetTypeID(void) { return kTypeNull; }
