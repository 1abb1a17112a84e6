// The decimal parser and the upper-case hexadecimal codec of stored settings.
#include <climits>
#include <cstdint>

#include "util.h"

SInt32 str2num(const char *text) {
  if (!text) return 0;
  const char *p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // Digits beyond the range of SInt32 saturate instead of overflowing.
  int64_t value = 0;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > limit) value = limit;
  }
  return static_cast<SInt32>(negative ? -value : value);
}

SInt32 TSCStringEncode(const UInt8 *bytes, char *out, SInt32 n) {
  if (!bytes || !out || n < 0) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  for (SInt32 i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  out[2 * n] = 0;
  return 2 * n;
}

namespace {

// "0"-"9" and "A"-"F"; anything up to "@" is taken as a digit, anything above
// as a letter counted from "A", as stored values only ever hold upper case.
unsigned NibbleOf(unsigned char c) { return c <= '@' ? c - '0' : c - 'A' + 10; }

}  // namespace

SInt32 TSCStringDecode(const char *hex, UInt8 *out, SInt32 length) {
  if (!hex || !out || length < 0 || (length % 2) != 0) return 0;
  SInt32 count = 0;
  for (SInt32 i = 0; i < length; i += 2) {
    unsigned char hi = static_cast<unsigned char>(hex[i]);
    if (hi == 0) break;  // the text is shorter than length: never read past its end
    unsigned char lo = static_cast<unsigned char>(hex[i + 1]);
    if (lo == 0) break;
    out[count++] = static_cast<UInt8>((NibbleOf(hi) << 4) + NibbleOf(lo));
  }
  out[count] = 0;
  return count;
}
