// CFUUID: random (version 4) and constant, interned UUIDs.
#include <sys/random.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "cf_private.h"

using namespace cfimpl;

// Turns sixteen bytes into CF objects and back, keeping them in the order in which they are
// printed. Random, listed and parsed bytes all end up in the same object, whose equality and hash
// read nothing but those bytes. The create functions make a new object on success, so equal UUIDs
// may be different pointers. The constant getter instead keeps one object per value in a
// process-wide table behind a mutex.
struct __CFUUID : cfimpl::Object {
  explicit __CFUUID(const CFUUIDBytes &b) : Object(kTypeUUID), bytes(b) {}
  CFUUIDBytes bytes;
  bool Equal(const Object &o) const override {
    return std::memcmp(&bytes, &static_cast<const __CFUUID &>(o).bytes, sizeof bytes) == 0;
  }
  CFHashCode Hash() const override {
    CFHashCode h;
    // Equal UUIDs hash alike because the hash is just their leading bytes; values that share those
    // bytes collide and are told apart by Equal.
    std::memcpy(&h, &bytes, sizeof h);
    return h;
  }
  CFStringRef CopyDescription() const override {
    CFStringRef s = CFUUIDCreateString(nullptr, this);
    std::string d = "<CFUUID " + ToUTF8(s) + ">";
    CFRelease(s);
    return MakeString(d);
  }
};

namespace {

__CFUUID *Uuid(CFTypeRef cf) { return Cast<__CFUUID>(cf, kTypeUUID); }

CFUUIDBytes Pack(const UInt8 b[16]) {
  CFUUIDBytes u;
  std::memcpy(&u, b, 16);
  return u;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// Pack copies exactly 16 bytes into the struct and CFUUIDCreateString reads it back as a byte
// array, so padding or another size would break both.
static_assert(sizeof(CFUUIDBytes) == 16, "CFUUIDBytes is 16 bytes");

CFTypeID CFUUIDGetTypeID(void) { return kTypeUUID; }

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  UInt8 b[16];
  size_t got = 0;
  while (got < sizeof b) {
    // getrandom may deliver fewer bytes than asked, so each pass requests only the rest; a failure
    // gives NULL, not a partly filled UUID.
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0) return nullptr;
    got += n;
  }
  // Only the high bits are replaced: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in the next
  // step.
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  return new __CFUUID(Pack(b));
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4,
                                UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10,
                                UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14, UInt8 b15) {
  const UInt8 b[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  return new __CFUUID(Pack(b));
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) {
  return new __CFUUID(bytes);
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidStr) {
  std::u16string s = Chars(uuidStr);
  if (s.size() == 38 && s.front() == u'{' && s.back() == u'}') s = s.substr(1, 36);
  if (s.size() != 36) return nullptr;
  UInt8 b[16];
  size_t k = 0;
  for (size_t i = 0; i < s.size();) {
    // The groups between hyphens have 8, 4, 4, 4 and 12 digits, all even, so a pair never
    // straddles a hyphen and the last one starts at 34, keeping s[i + 1] in range.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != u'-') return nullptr;
      ++i;
      continue;
    }
    int hi = Hex(s[i]), lo = Hex(s[i + 1]);
    if (hi < 0 || lo < 0 || k >= 16) return nullptr;
    b[k++] = UInt8(hi * 16 + lo);
    i += 2;
  }
  if (k != 16) return nullptr;
  return new __CFUUID(Pack(b));
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  __CFUUID *u = Uuid(uuid);
  if (!u) return nullptr;
  const UInt8 *b = reinterpret_cast<const UInt8 *>(&u->bytes);
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return MakeString(buf);
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3,
                                         UInt8 b4, UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8,
                                         UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12, UInt8 b13,
                                         UInt8 b14, UInt8 b15) {
  static std::mutex *mu = new std::mutex;
  static auto *table = new std::map<std::array<UInt8, 16>, __CFUUID *>;
  const std::array<UInt8, 16> key = {b0, b1, b2, b3, b4, b5, b6, b7,
                                     b8, b9, b10, b11, b12, b13, b14, b15};
  // Held across both lookup and insertion, so two threads asking for the same new value get one
  // object.
  std::lock_guard<std::mutex> lock(*mu);
  auto it = table->find(key);
  if (it != table->end()) return it->second;
  auto *u = new __CFUUID(Pack(key.data()));
  // The table and its callers share this pointer without a retain, so a stray release must not
  // destroy it.
  u->MakeImmortal();
  table->emplace(key, u);
  return u;
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  __CFUUID *u = Uuid(uuid);
  // An invalid reference yields sixteen zero bytes, the same result as a UUID made of zeros.
  if (!u) return CFUUIDBytes{};
  return u->bytes;
}
