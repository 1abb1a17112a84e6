// The run scan 32 bytes at a time. This file alone is built for AVX2; it is
// called only where the processor has it.
#include "line_runs.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct Avx2 {
  using Vec = __m256i;
  static constexpr long kWidth = 32;
  static Vec Load(const char *p) { return _mm256_loadu_si256(reinterpret_cast<const Vec *>(p)); }
  static Vec Set1(char c) { return _mm256_set1_epi8(c); }
  static Vec Zero() { return _mm256_setzero_si256(); }
  static Vec Eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static unsigned Mask(Vec a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};

}  // namespace

const char *ScanUntouchedRunAvx2(const char *p, const char *limit, unsigned armed,
                                 bool popplerArmed) {
  return lineruns::RunOfUntouchedLines<Avx2>(p, limit, armed, popplerArmed);
}

const char *FindMarkedLineStartAvx2(const char *p, const char *limit) {
  return lineruns::FindMarkedLineStart<Avx2>(p, limit);
}
#endif
