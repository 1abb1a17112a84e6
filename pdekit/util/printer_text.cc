/*
 * Turns arbitrary bytes into bounded, valid UTF-8 without control characters. Clean walks the
 * input one sequence at a time: SequenceLength validates and decodes it, IsControl marks code
 * points to drop, and the rest is appended until the limit. Both exported functions go through
 * Clean and differ in where the result lands, a caller's buffer or a new CFString.
 */
#include "printer_text.h"

#include <stdint.h>
#include <string.h>

#include <string>

namespace {

// Length of the valid UTF-8 sequence at p (1 to 4), 0 when it is not one.
size_t SequenceLength(const unsigned char *p, size_t left, uint32_t *cp) {
  unsigned char c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t n;
  uint32_t min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, min = 0x80, *cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800, *cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, *cp = c & 0x07;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (p[i] & 0x3F);
  }
  // Rejects overlong forms, values past Unicode and surrogates: C0 80 decodes to 0, below its
  // minimum of 0x80.
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return n;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029; }

// The cleaned text, at most limit bytes, never ending inside a character.
std::string Clean(const void *bytes, size_t length, size_t limit) {
  std::string out;
  if (!bytes) return out;
  const auto *p = static_cast<const unsigned char *>(bytes);
  static const char kReplacement[] = "\xEF\xBF\xBD";
  size_t i = 0;
  while (i < length) {
    uint32_t cp = 0;
    size_t n = SequenceLength(p + i, length - i, &cp);
    const char *piece = reinterpret_cast<const char *>(p + i);
    size_t pieceLength = n;
    // A bad byte is skipped alone, so decoding resumes right after it: E2 82 41 becomes two U+FFFD
    // and "A".
    if (n == 0) {
      piece = kReplacement;
      pieceLength = 3;
      n = 1;
      cp = 0xFFFD;
    }
    i += n;
    if (IsControl(cp)) continue;
    // Whole characters only: with limit 4, "abc" plus a 2-byte character stops at 3 bytes.
    if (out.size() + pieceLength > limit) break;
    out.append(piece, pieceLength);
  }
  return out;
}

}  // namespace

extern "C" size_t PrinterTextCopy(char *out, size_t outSize, const void *bytes, size_t length) {
  if (!out || outSize == 0) return 0;
  std::string text = Clean(bytes, length, outSize - 1);
  memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return text.size();
}

extern "C" CFStringRef PrinterTextCreateString(const void *bytes, size_t length, size_t maxBytes) {
  std::string text = Clean(bytes, length, maxBytes ? maxBytes : SIZE_MAX);
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}
