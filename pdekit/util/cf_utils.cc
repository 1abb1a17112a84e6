// Core Foundation type tests and typed look-ups in property lists.
#include "util.h"

namespace {

// The type a look-up code asks for; 0 for "any type".
CFTypeID TypeForCode(SInt32 code) {
  switch (code) {
    case kMyTypeCodeDictionary: return CFDictionaryGetTypeID();
    case kMyTypeCodeArray: return CFArrayGetTypeID();
    case kMyTypeCodeString: return CFStringGetTypeID();
    case kMyTypeCodeURL: return CFURLGetTypeID();
    case kMyTypeCodeNumber: return CFNumberGetTypeID();
    case kMyTypeCodeBoolean: return CFBooleanGetTypeID();
    // 0 serves as "no filter", so an unknown code accepts values of any type.
    default: return 0;
  }
}

// Returns the same pointer without retaining it; the caller must not release it and must retain it
// to keep it beyond its container.
CFTypeRef FilterByCode(CFTypeRef value, SInt32 code) {
  if (!value) return nullptr;
  CFTypeID wanted = TypeForCode(code);
  if (wanted != 0 && CFGetTypeID(value) != wanted) return nullptr;
  return value;
}

}  // namespace

// NULL is ruled out first because CFGetTypeID needs a real object.
Boolean CFTypeIsValid(CFTypeRef obj, CFTypeID type) { return obj != nullptr && CFGetTypeID(obj) == type; }

Boolean CFStringIsEmpty(CFStringRef str) { return str == nullptr || CFStringGetLength(str) == 0; }

// The caller owns the new string and releases it.
CFStringRef CFStringCreateWithIntValue(SInt32 value) {
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(value));
}

// NULL equals nothing, not even another NULL. Case is ignored unless exact is set.
Boolean CFStringEqualTo(CFStringRef a, CFStringRef b, Boolean exact) {
  if (!a || !b) return false;
  CFStringCompareFlags flags = exact ? CFStringCompareFlags{0} : CFStringCompareFlags{kCFCompareCaseInsensitive};
  return CFStringCompare(a, b, flags) == kCFCompareEqualTo;
}

// The dictionary's own type is checked too, so the result of an untyped look-up can be passed in.
// A missing key and a value of the wrong type both give NULL.
CFTypeRef CFDictionaryGetValueWithType(CFDictionaryRef dict, const void *key, SInt32 code) {
  if (!CFTypeIsValid(dict, CFDictionaryGetTypeID()) || CFDictionaryGetCount(dict) < 1 || !key)
    return nullptr;
  return FilterByCode(CFDictionaryGetValue(dict, key), code);
}

Boolean CFDictionaryGetValueIfPresentWithType(CFDictionaryRef dict, const void *key, CFTypeRef *out,
                                              SInt32 code) {
  // Past this test *out is overwritten even on a miss, so a default stored there beforehand is
  // lost.
  if (!out) return false;
  *out = CFDictionaryGetValueWithType(dict, key, code);
  return *out != nullptr;
}

CFTypeRef CFArrayGetValueAtIndexWithType(CFArrayRef array, CFIndex index, SInt32 code) {
  if (!CFTypeIsValid(array, CFArrayGetTypeID())) return nullptr;
  // CFArrayGetValueAtIndex requires an index within the array, so the range is tested first.
  if (index < 0 || index >= CFArrayGetCount(array)) return nullptr;
  return FilterByCode(CFArrayGetValueAtIndex(array, index), code);
}
