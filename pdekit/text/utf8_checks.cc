// Strict UTF-8 sequence checks (RFC 3629).
#include <vector>

#include "text_info.h"

namespace {

bool Continuation(UInt8 byte, UInt8 low = 0x80, UInt8 high = 0xBF) { return byte >= low && byte <= high; }

}  // namespace

extern "C" {

SInt32 GetUTF8OneCharNum(const UInt8 *bytes) {
  if (bytes == nullptr) return 0;
  const UInt8 b0 = bytes[0];
  if (b0 == 0) return 0;
  if (b0 < 0x80) return 1;
  // The second byte's range depends on the lead byte: it rules out overlong
  // forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
  UInt8 low = 0x80, high = 0xBF;
  SInt32 length = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Each byte is looked at only after the one before it passed, so a NUL
  // ends the look-up.
  if (!Continuation(bytes[1], low, high)) return 0;
  for (SInt32 i = 2; i < length; ++i)
    if (!Continuation(bytes[i])) return 0;
  return length;
}

Boolean IsUTF8Octet(UInt8 byte, UInt8 low, UInt8 high) {
  if (byte < low || byte > high) return false;
  return byte != 0xC0 && byte != 0xC1 && byte <= 0xF4;
}

Boolean CheckUTF8CFString(CFStringRef text) {
  if (text == nullptr) return false;
  const CFIndex length = CFStringGetLength(text);
  const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  if (size <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(size));
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return false;
  const UInt8 *p = reinterpret_cast<const UInt8 *>(buffer.data());
  while (*p != 0) {
    const SInt32 n = GetUTF8OneCharNum(p);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

Boolean isUTF8(const UInt8 *bytes, SInt32 count) {
  if (bytes == nullptr || count <= 0) return false;
  for (SInt32 i = 0; i < count; ++i) {
    const SInt32 n = GetUTF8OneCharNum(bytes);
    if (n == 0) return false;
    bytes += n;
  }
  return true;
}

SInt32 UTF8len(const UInt8 *bytes) {
  if (bytes == nullptr) return 0;
  SInt32 count = 0;
  for (SInt32 n; (n = GetUTF8OneCharNum(bytes)) > 0; bytes += n) ++count;
  return count;
}

SInt32 GetUTF8CharNum(const UInt8 *bytes) {
  if (bytes == nullptr) return 0;
  SInt32 total = 0;
  for (SInt32 n; (n = GetUTF8OneCharNum(bytes)) > 0; bytes += n) total += n;
  return total;
}

}  // extern "C"
