// CFData: bytes, owned or borrowed (NoCopy).
#include <cstdlib>
#include <cstring>

#include "cf_private.h"

using namespace cfimpl;

// Stores a block of bytes, either in the object's own vector or as a pointer to the caller's
// memory, and Ptr and Length hide which one is in use. Borrowed memory occurs in immutable objects
// alone, which is why the editing calls work on the vector directly. Arguments pass through DatArg
// or MutableData, which report a bad reference, and ranges through RangeArg before any byte is
// touched.
__CFData::~__CFData() {
  if (external && freeExternal) std::free(const_cast<UInt8 *>(external));
}

bool __CFData::Equal(const Object &other) const {
  auto &o = static_cast<const __CFData &>(other);
  // The length test keeps memcmp away from the pointer of an empty vector, which may be null.
  return Length() == o.Length() && (Length() == 0 || std::memcmp(Ptr(), o.Ptr(), Length()) == 0);
}

CFHashCode __CFData::Hash() const {
  CFHashCode h = 1469598103934665603UL;
  const UInt8 *p = Ptr();
  // Hashing stops after 80 bytes and then mixes in the length. Two 100-byte blocks that differ
  // only at byte 90 collide, and Equal tells them apart.
  CFIndex n = Length() < 80 ? Length() : 80;
  for (CFIndex i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211UL;
  return h ^ Length();
}

CFStringRef __CFData::CopyDescription() const {
  std::string s = "<CFData length = " + std::to_string(Length()) + "> {";
  static const char hex[] = "0123456789abcdef";
  const UInt8 *p = Ptr();
  // Prints at most 64 bytes, two digits each (0xAF gives "af"). A 65th byte shows up as "..."
  // only.
  for (CFIndex i = 0; i < Length() && i < 64; ++i) {
    s += hex[p[i] >> 4];
    s += hex[p[i] & 15];
  }
  if (Length() > 64) s += "...";
  return MakeString(s + "}");
}

namespace {

__CFData *MutableData(CFMutableDataRef d, const char *call) {
  return MutableArg<__CFData>(d, kTypeData, call);
}

}  // namespace

CFTypeID CFDataGetTypeID(void) { return kTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8 *bytes, CFIndex length) {
  if (length < 0 || (!bytes && length)) return nullptr;
  auto *d = new __CFData(false);
  d->bytes.assign(bytes, bytes + length);
  return d;
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef, const UInt8 *bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
  if (length < 0 || (!bytes && length)) return nullptr;
  auto *d = new __CFData(false);
  // With no pointer the object stays on its empty vector, so external is non-null exactly when
  // memory is borrowed.
  if (!bytes) return d;
  d->external = bytes;
  d->externalLength = length;
  // Unless kCFAllocatorNull is passed, the object takes ownership and the destructor calls
  // std::free, so the bytes must come from malloc.
  d->freeExternal = bytesDeallocator != kCFAllocatorNull;
  return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef alloc, CFDataRef theData) {
  __CFData *s = DatArg(theData, __func__);
  if (!s) return nullptr;
  // Copies the bytes even from a NoCopy source, so the result does not depend on the lifetime of
  // the caller's buffer.
  return CFDataCreate(alloc, s->Ptr(), s->Length());
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
  auto *d = new __CFData(true);
  // The capacity is a hint and not a limit. Requests of 64 MiB or more reserve nothing, and the
  // vector grows as bytes arrive.
  if (capacity > 0 && capacity < (1 << 26)) d->bytes.reserve(capacity);
  return d;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                         CFDataRef theData) {
  CFMutableDataRef d = CFDataCreateMutable(alloc, capacity);
  if (__CFData *s = DatArg(theData, __func__)) Dat(d)->bytes.assign(s->Ptr(), s->Ptr() + s->Length());
  return d;
}

CFIndex CFDataGetLength(CFDataRef theData) {
  __CFData *d = DatArg(theData, __func__);
  return d ? d->Length() : 0;
}

const UInt8 *CFDataGetBytePtr(CFDataRef theData) {
  __CFData *d = DatArg(theData, __func__);
  return d ? d->Ptr() : nullptr;
}

UInt8 *CFDataGetMutableBytePtr(CFMutableDataRef theData) {
  __CFData *d = MutableData(theData, __func__);
  // The pointer leads into the vector, so a later call that grows the data can leave it dangling.
  return d ? d->bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8 *buffer) {
  __CFData *d = DatArg(theData, __func__);
  CFIndex from, to;
  if (!d || !buffer || !RangeArg(range, d->Length(), __func__, &from, &to)) return;
  // The buffer must hold to - from bytes. In tolerant mode range {8, 5} on 10 bytes is clamped and
  // copies 2.
  std::memcpy(buffer, d->Ptr() + from, to - from);
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
  if (__CFData *d = MutableData(theData, __func__); d && length >= 0) d->bytes.resize(length, 0);
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
  if (__CFData *d = MutableData(theData, __func__); d && extraLength > 0)
    d->bytes.resize(d->bytes.size() + extraLength, 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8 *bytes, CFIndex length) {
  __CFData *d = MutableData(theData, __func__);
  if (!d || !bytes || length <= 0) return;
  // Growing the vector may free the memory that bytes points into, so a source inside this object
  // is copied out first.
  if (bytes >= d->bytes.data() && bytes < d->bytes.data() + d->bytes.size()) {
    std::vector<UInt8> copy(bytes, bytes + length);  // appending from itself
    d->bytes.insert(d->bytes.end(), copy.begin(), copy.end());
  } else {
    d->bytes.insert(d->bytes.end(), bytes, bytes + length);
  }
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8 *newBytes,
                        CFIndex newLength) {
  __CFData *d = MutableData(theData, __func__);
  CFIndex from, to;
  if (!d || newLength < 0 || (!newBytes && newLength) ||
      !RangeArg(range, d->bytes.size(), __func__, &from, &to))
    return;
  // Copied before the erase, because newBytes may point into this same object. Replacing {2, 3} of
  // "abcdef" with "XY" then gives "abXYf".
  std::vector<UInt8> copy(newBytes, newBytes + newLength);
  d->bytes.erase(d->bytes.begin() + from, d->bytes.begin() + to);
  d->bytes.insert(d->bytes.begin() + from, copy.begin(), copy.end());
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
  __CFData *d = MutableData(theData, __func__);
  CFIndex from, to;
  if (!d || !RangeArg(range, d->bytes.size(), __func__, &from, &to)) return;
  d->bytes.erase(d->bytes.begin() + from, d->bytes.begin() + to);
}
