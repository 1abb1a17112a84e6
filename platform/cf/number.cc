// CFNumber: integers kept as SInt64, floating point as double.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cf_private.h"

using namespace cfimpl;

namespace {

CFIndex SizeOf(CFNumberType t) {
  switch (t) {
    case kCFNumberSInt8Type: case kCFNumberCharType: return 1;
    case kCFNumberSInt16Type: case kCFNumberShortType: return 2;
    case kCFNumberSInt32Type: case kCFNumberIntType: case kCFNumberFloat32Type:
    case kCFNumberFloatType: return 4;
    // The 64-bit integers and the double types.
    default: return 8;
  }
}

template <class T>
bool StoreInt(const __CFNumber *n, void *out) {
  T v;
  bool exact;
  if (n->isFloat) {
    double d = n->d;
    // NaN and values beyond the range are dealt with before the cast, because converting them to
    // an integer is undefined.
    if (std::isnan(d)) { v = 0; exact = false; }
    else if (d >= double(std::numeric_limits<T>::max())) { v = std::numeric_limits<T>::max(); exact = d == double(v); }
    else if (d <= double(std::numeric_limits<T>::min())) { v = std::numeric_limits<T>::min(); exact = d == double(v); }
    else { v = static_cast<T>(d); exact = double(v) == d; }
  } else {
    // Integers are not held to the range but lose their high bits: 300 as SInt8 stores 44. Casting
    // back shows the loss.
    v = static_cast<T>(n->i);
    exact = static_cast<SInt64>(v) == n->i;
  }
  // memcpy, so the caller's buffer need not be aligned for T.
  std::memcpy(out, &v, sizeof v);
  return exact;
}

// As StoreInt, for float and double: the nearest value is stored and the result tells whether it
// is exact. 0.1 as float gives false, and so does the integer 16777217, which becomes 16777216.
// NaN counts as exact.
template <class T>
bool StoreFloat(const __CFNumber *n, void *out) {
  T v = n->isFloat ? static_cast<T>(n->d) : static_cast<T>(n->i);
  bool exact = n->isFloat ? (std::isnan(n->d) || double(v) == n->d)
                          : static_cast<SInt64>(v) == n->i && std::fabs(double(v)) < 9.2e18;
  std::memcpy(out, &v, sizeof v);
  return exact;
}

}  // namespace

// Compares by value, not by stored type, so the integer 1 equals 1.0. The cast needs the other
// object to be a number already.
bool __CFNumber::Equal(const Object &other) const {
  auto &o = static_cast<const __CFNumber &>(other);
  return CFNumberCompare(this, &o, nullptr) == kCFCompareEqualTo;
}

CFHashCode __CFNumber::Hash() const {
  if (isFloat) {
    // Equal numbers need equal hashes, so the whole value 2.0 hashes like the integer 2, and -0.0
    // like 0. The bound keeps the cast within SInt64.
    if (d == std::floor(d) && std::fabs(d) < 9e18) return CFHashCode(SInt64(d));
    CFHashCode h;
    std::memcpy(&h, &d, sizeof h);
    return h;
  }
  return CFHashCode(i);
}

CFStringRef __CFNumber::CopyDescription() const {
  char buf[64];
  // Seventeen digits are enough to read the same double back; 0.1 shows as 0.10000000000000001.
  if (isFloat) std::snprintf(buf, sizeof buf, "%.17g", d);
  else std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(i));
  return MakeString(buf);
}

CFTypeID CFNumberGetTypeID(void) { return kTypeNumber; }

// Widens the value to SInt64 or double but keeps the type it was given, which CFNumberGetType and
// CFNumberGetByteSize report. valuePtr must point to as many bytes as that type has.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void *valuePtr) {
  if (!valuePtr) return nullptr;
  auto *n = new __CFNumber;
  n->type = theType;
  switch (theType) {
    case kCFNumberSInt8Type: { SInt8 v; std::memcpy(&v, valuePtr, 1); n->i = v; break; }
    case kCFNumberCharType: { char v; std::memcpy(&v, valuePtr, 1); n->i = v; break; }
    case kCFNumberSInt16Type: case kCFNumberShortType: { SInt16 v; std::memcpy(&v, valuePtr, 2); n->i = v; break; }
    case kCFNumberSInt32Type: case kCFNumberIntType: { SInt32 v; std::memcpy(&v, valuePtr, 4); n->i = v; break; }
    case kCFNumberSInt64Type: case kCFNumberLongType: case kCFNumberLongLongType:
    case kCFNumberCFIndexType: case kCFNumberNSIntegerType: { SInt64 v; std::memcpy(&v, valuePtr, 8); n->i = v; break; }
    case kCFNumberFloat32Type: case kCFNumberFloatType: { float v; std::memcpy(&v, valuePtr, 4); n->d = v; n->isFloat = true; break; }
    case kCFNumberFloat64Type: case kCFNumberDoubleType: case kCFNumberCGFloatType: { double v; std::memcpy(&v, valuePtr, 8); n->d = v; n->isFloat = true; break; }
    default:
      // The object was allocated before the type was known to be usable, so it has to be freed
      // here.
      delete n;
      return nullptr;
  }
  return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  __CFNumber *n = NumArg(number, __func__);
  return n ? n->type : kCFNumberSInt32Type;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
  __CFNumber *n = NumArg(number, __func__);
  return n ? SizeOf(n->type) : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  __CFNumber *n = NumArg(number, __func__);
  return n && n->isFloat;
}

// theType, not the number's own type, decides how many bytes are written. False can mean that
// nothing was written (no number, no buffer, unknown type) or that the stored value is inexact.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr) {
  __CFNumber *n = NumArg(number, __func__);
  if (!n || !valuePtr) return false;
  switch (theType) {
    case kCFNumberSInt8Type: return StoreInt<SInt8>(n, valuePtr);
    case kCFNumberCharType: return StoreInt<char>(n, valuePtr);
    case kCFNumberSInt16Type: case kCFNumberShortType: return StoreInt<SInt16>(n, valuePtr);
    case kCFNumberSInt32Type: case kCFNumberIntType: return StoreInt<SInt32>(n, valuePtr);
    case kCFNumberSInt64Type: case kCFNumberLongType: case kCFNumberLongLongType:
    case kCFNumberCFIndexType: case kCFNumberNSIntegerType: return StoreInt<SInt64>(n, valuePtr);
    case kCFNumberFloat32Type: case kCFNumberFloatType: return StoreFloat<float>(n, valuePtr);
    case kCFNumberFloat64Type: case kCFNumberDoubleType: case kCFNumberCGFloatType:
      return StoreFloat<double>(n, valuePtr);
    default: return false;
  }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void *) {
  __CFNumber *a = NumArg(number, __func__), *b = NumArg(otherNumber, __func__);
  // A missing number sorts before a present one, and two missing ones are equal.
  if (!a || !b) return a ? kCFCompareGreaterThan : b ? kCFCompareLessThan : kCFCompareEqualTo;
  // Two integers are compared as they are, since a double cannot tell large neighbours apart.
  if (!a->isFloat && !b->isFloat)
    return a->i < b->i ? kCFCompareLessThan : a->i > b->i ? kCFCompareGreaterThan : kCFCompareEqualTo;
  long double x = a->isFloat ? a->d : a->i, y = b->isFloat ? b->d : b->i;
  // Every comparison with NaN is false, which would make it equal to all numbers below. Instead it
  // equals only itself and sorts before the rest.
  if (std::isnan(x) || std::isnan(y)) {
    if (std::isnan(x) && std::isnan(y)) return kCFCompareEqualTo;
    return std::isnan(x) ? kCFCompareLessThan : kCFCompareGreaterThan;
  }
  return x < y ? kCFCompareLessThan : x > y ? kCFCompareGreaterThan : kCFCompareEqualTo;
}
