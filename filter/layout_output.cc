#include "layout_output.h"

#include "filter_state.h"

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// ---- Formatting ---------------------------------------------------------------------------
// printf's %f is slow, and the layouts write a handful of numbers for every
// cell. These write exactly what printf writes, or give up (and printf runs).

namespace layout_output {

char *AppendUnsigned(char *p, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

}  // namespace layout_output

namespace {

using layout_output::AppendUnsigned;

// %.<precision>f of v, when v times 10^precision is exact in a double: then
// rounding it to an integer (ties to even, printf's rounding) gives printf's
// digits. Needs 40 bytes at p.
bool AppendFixed(char **at, double v, int precision) {
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static const uint64_t kPow10i[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                     1000000000};
  if (precision < 0 || precision > 9 || !isfinite(v)) return false;
  const double k = kPow10[precision];
  const double product = v * k;
  if (!(fabs(product) < 9.0e15)) return false;
  // A float carries 24 significant bits and 5^9 needs 21: the product is
  // exact. Anything else is checked.
  if (static_cast<double>(static_cast<float>(v)) != v && fma(v, k, -product) != 0.0) return false;
  const double rounded = nearbyint(product);
  uint64_t digits = static_cast<uint64_t>(fabs(rounded));
  char *p = *at;
  if (signbit(v)) *p++ = '-';
  p = AppendUnsigned(p, digits / kPow10i[precision]);
  if (precision > 0) {
    *p++ = '.';
    uint64_t fraction = digits % kPow10i[precision];
    for (int i = precision - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    p += precision;
  }
  *at = p;
  return true;
}

// Formats the conversions the layouts use (%d, %s, %%, %.Nf and %.0Nf) into
// buffer; -1 when the format holds anything else, when a number cannot be
// written exactly this way, or when the text would not fit.
int QuickFormat(char *buffer, size_t size, const char *format, va_list args) {
  char *p = buffer;
  char *const limit = buffer + size - 48;  // room for one conversion
  for (const char *f = format; *f != 0; ++f) {
    if (p >= limit) return -1;
    if (*f != '%') {
      *p++ = *f;
      continue;
    }
    ++f;
    if (*f == '%') {
      *p++ = '%';
    } else if (*f == 'd') {
      int v = va_arg(args, int);
      if (v < 0) *p++ = '-';
      p = AppendUnsigned(p, v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v))
                                  : static_cast<uint64_t>(v));
    } else if (*f == 's') {
      const char *text = va_arg(args, const char *);
      if (text == nullptr) return -1;
      size_t n = strlen(text);
      if (n >= static_cast<size_t>(limit - p)) return -1;
      memcpy(p, text, n);
      p += n;
    } else if (*f == '.' && f[1] >= '0' && f[1] <= '9') {
      ++f;
      int precision = 0;
      while (*f >= '0' && *f <= '9' && precision < 100) precision = precision * 10 + (*f++ - '0');
      if (*f != 'f') return -1;
      if (!AppendFixed(&p, va_arg(args, double), precision)) return -1;
    } else {
      return -1;
    }
  }
  return static_cast<int>(p - buffer);
}

}  // namespace

namespace {
constexpr size_t kLayoutOutputBufferSize = 1 << 18;
char gStdoutBuffer[kLayoutOutputBufferSize];
bool gStdoutBufferSet = false;
struct OutputBuffer {
  FILE *stream;
  char *buffer;
};
OutputBuffer gOutputBuffers[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
}  // namespace

void vUseLayoutOutputBuffer(FILE *out) {
  if (out == nullptr) return;
  if (out == stdout) {
    if (!gStdoutBufferSet && setvbuf(stdout, gStdoutBuffer, _IOFBF, sizeof gStdoutBuffer) == 0) {
      gStdoutBufferSet = true;
    }
    return;
  }
  for (OutputBuffer &b : gOutputBuffers) {
    if (b.stream != nullptr) continue;
    char *buffer = static_cast<char *>(malloc(kLayoutOutputBufferSize));
    if (buffer == nullptr) return;
    if (setvbuf(out, buffer, _IOFBF, kLayoutOutputBufferSize) != 0) {
      free(buffer);
      return;
    }
    b.stream = out;
    b.buffer = buffer;
    return;
  }
}

int vCloseLayoutOutput(FILE *out) {
  if (out == nullptr) return EOF;
  char *buffer = nullptr;
  for (OutputBuffer &b : gOutputBuffers) {
    if (b.stream != out) continue;
    buffer = b.buffer;
    b.stream = nullptr;
    b.buffer = nullptr;
  }
  int result = fclose(out);
  free(buffer);
  return result;
}

void vPutText(FILE *out, const char *text) { fputs(text, out); }

void vPutFormat(FILE *out, const char *format, ...) {
  char buffer[kWorkBufferSize];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = QuickFormat(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= 0) {
    fwrite(buffer, 1, static_cast<size_t>(n), out);
  } else {
    vsnprintf(buffer, sizeof buffer, format, again);
    fputs(buffer, out);
  }
  va_end(again);
}

size_t vWriteString(const char *bytes, size_t count, FILE *out) {
  return fwrite(bytes, 1, count, out);
}
