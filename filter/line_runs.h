// The markers the dispatcher looks for, and the scan for runs of lines that
// none of its steps concern, written once for any vector width.
//
// Included by line_dispatch.cc (16-byte vectors) and by line_runs_avx2.cc
// (built for AVX2): everything here has internal linkage, so the linker can
// never take the AVX2 copy of a helper for the one every processor runs.
#ifndef TESSARO_FILTER_LINE_RUNS_H
#define TESSARO_FILTER_LINE_RUNS_H

#include "filter_state.h"
#include "line_dispatch.h"

#include <stddef.h>
#include <string.h>

#include <array>
#include <iterator>
#include <string>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The end of the run of whole lines from p, before limit, that no step of
// the dispatcher concerns (see lineruns::RunOfUntouchedLines below), with
// `armed` the kLineMark* it looks for and popplerArmed whether poppler's
// mark is looked for at line starts. Reads nothing at or past limit.
const char *ScanUntouchedRun(const char *p, const char *limit, unsigned armed, bool popplerArmed);
// The first line start in (p, limit) where "%%" or ESC begins (what the
// page store's scan looks at once the header is over), or NULL; a '%' just
// before limit counts.
const char *FindMarkedLineStart(const char *p, const char *limit);

// The same, 32 bytes at a time; only where the processor has AVX2.
const char *ScanUntouchedRunAvx2(const char *p, const char *limit, unsigned armed,
                                 bool popplerArmed);
const char *FindMarkedLineStartAvx2(const char *p, const char *limit);

// Whether the line starting at `at` begins with "%%" or ESC; a '%' as the
// last byte before limit counts (the next byte is not there to tell).
inline bool BeginsMarkedLine(const char *at, const char *limit) {
  return at < limit &&
         (at[0] == '\x1b' || (at[0] == '%' && (limit - at == 1 || at[1] == '%')));
}

// FindMarkedLineStart a byte at a time.
inline const char *FindMarkedLineStartBytewise(const char *p, const char *limit) {
  for (const char *q = p; limit - q >= 2; ++q) {
    if ((q[0] == '\n' || q[0] == '\r') && BeginsMarkedLine(q + 1, limit)) return q + 1;
  }
  return nullptr;
}

namespace {
namespace lineruns {

// The two-byte starts of what ScanLine looks for; mark 0 is a DSC place.
struct Prefix {
  char first;
  char second;
  unsigned mark;
  const char *marker;
  size_t length;
};
constexpr Prefix kPrefixes[] = {
    {'%', '%', 0, "%%", 2},
    {'t', 'r', kLineMarkTranslate, "translate", 9},
    {'E', 'S', kLineMarkEsprs, "ESPrs", 5},
    {'@', 'P', kLineMarkPjl, "@PJL", 4},
    {'%', '-', kLineMarkUel, "%-12345X", 8},
    {'u', 's', kLineMarkUserdict, "userdict/", 9},
};

// A byte of the line that may start a marker, verified here: the vector
// scan only finds candidates (and may read past the line).
inline void Candidate(const char *at, const char *end, unsigned *armed, LineMarks *marks) {
  for (const Prefix &prefix : kPrefixes) {
    if (prefix.mark == 0) {
      if (marks->dscOverflow || end - at < 2 || at[0] != '%' || at[1] != '%') continue;
      if (marks->dscCount == LineMarks::kCapacity) {
        marks->dscOverflow = true;
      } else {
        marks->dsc[marks->dscCount++] = at;
      }
    } else if ((*armed & prefix.mark) && static_cast<size_t>(end - at) >= prefix.length &&
               memcmp(at, prefix.marker, prefix.length) == 0) {
      // A 0 byte in the range simply does not match.
      marks->found |= prefix.mark;
      *armed &= ~prefix.mark;
    }
  }
}

template <size_t... I>
constexpr std::array<size_t, sizeof...(I)> MarkerLengths(std::index_sequence<I...>) {
  return {std::char_traits<char>::length(kDscMarkers[I])...};
}
constexpr auto kDscMarkerLengths =
    MarkerLengths(std::make_index_sequence<std::size(kDscMarkers)>());

// Whether the "%%" at `at` may begin a DSC comment the dispatcher acts on
// (also when too few bytes are left to tell). Image data holds many a "%%":
// most are turned down by their third byte.
inline bool MayBeginDsc(const char *at, const char *limit) {
  if (limit - at < 3) return true;
  for (size_t i = 0; i < kDscMarkerLengths.size(); ++i) {
    const char *marker = kDscMarkers[i];
    if (marker[2] != at[2]) continue;
    const size_t length = kDscMarkerLengths[i];
    if (static_cast<size_t>(limit - at) < length || memcmp(at + 3, marker + 3, length - 3) == 0) {
      return true;
    }
  }
  return false;
}

// Where the line holding `at` starts (lines end after LF, after CR).
inline const char *LineStartBefore(const char *p, const char *at) {
  while (at > p && at[-1] != '\n' && at[-1] != '\r') --at;
  return at;
}

// The end of the run of whole lines from p that hold no marker (nor a DSC
// comment the dispatcher acts on): every line
// in [p, result) would pass the dispatcher untouched. Conservative: a marker
// after a 0 byte (which the dispatcher does not see), a line too long for
// one piece of psgets, a line that may not be complete, or one where
// poppler's mark may stand, ends the run. Line ends are only looked at
// where the run stops. Reads nothing at or past limit.
//
// V is a vector of V::kWidth bytes: Vec, Load, Set1, Zero, Eq, And, Or and
// Mask (one bit a byte, lowest address in bit 0).
template <class V>
const char *RunOfUntouchedLines(const char *p, const char *limit, unsigned armed,
                                bool popplerArmed) {
  using Vec = typename V::Vec;
  constexpr long kWidth = V::kWidth;
  // Fixed slots, so that the test is unrolled; a free slot looks for two 0
  // bytes, which Candidate turns down.
  constexpr int kSlots = 5;
  Vec firsts[kSlots], seconds[kSlots];
  int count = 0;
  for (const Prefix &prefix : kPrefixes) {
    if (prefix.mark != 0 && !(armed & prefix.mark)) continue;
    if (count == kSlots - 1) return p;
    firsts[count] = V::Set1(prefix.first);
    seconds[count++] = V::Set1(prefix.second);
  }
  // poppler's mark, at a line start only.
  firsts[count] = V::Set1(popplerArmed ? '%' : 0);
  seconds[count++] = V::Set1(popplerArmed ? 'P' : 0);
  for (; count < kSlots; ++count) firsts[count] = seconds[count] = V::Zero();
  const Vec lf = V::Set1('\n');
  const Vec cr = V::Set1('\r');
  const char *lineStart = p;  // at or before the start of the line at q
  const char *q = p;
  for (; limit - q >= kWidth + 1; q += kWidth) {
    const Vec a = V::Load(q);
    const Vec b = V::Load(q + 1);
    auto pair = [&](int i) { return V::And(V::Eq(a, firsts[i]), V::Eq(b, seconds[i])); };
    static_assert(kSlots == 5, "one pair test a slot");
    const Vec any = V::Or(V::Or(pair(0), pair(1)), V::Or(pair(2), V::Or(pair(3), pair(4))));
    for (unsigned stops = V::Mask(any); stops != 0; stops &= stops - 1) {
      const char *at = q + __builtin_ctz(stops);
      if (popplerArmed && at[0] == '%' && at[1] == 'P' && LineStartBefore(p, at) == at) return at;
      LineMarks marks;
      marks.line = at;
      unsigned left = armed;
      Candidate(at, limit, &left, &marks);
      // A marker, or one that may run past what the buffer holds.
      if (marks.found != 0 || (marks.AnyDsc() && MayBeginDsc(at, limit)) || limit - at < 9) {
        return LineStartBefore(p, at);
      }
    }
    const unsigned ends = V::Mask(V::Or(V::Eq(a, lf), V::Eq(a, cr)));
    if (ends != 0) {
      lineStart = q + 32 - __builtin_clz(ends);
    } else if (q + kWidth - lineStart >= kLineBufferSize - 2 * kWidth) {
      // A line longer than a piece of psgets (or nearly): psgets takes it.
      // The line seen so far ends at most kWidth - 1 bytes further on.
      return lineStart;
    }
  }
  // The line running into the bytes not looked at goes through psgets; so
  // does a CR whose LF may follow.
  const char *end = LineStartBefore(p, q);
  if (end > p && end[-1] == '\r') {
    if (end < limit && *end == '\n') return end + 1;
    return LineStartBefore(p, end - 1);
  }
  return end;
}

// The first q in (p, limit) after a line end where "%%" or ESC begins, or
// NULL; a '%' in the last byte before limit counts (the next byte is not
// there to tell).
template <class V>
const char *FindMarkedLineStart(const char *p, const char *limit) {
  using Vec = typename V::Vec;
  constexpr long kWidth = V::kWidth;
  const Vec lf = V::Set1('\n');
  const Vec cr = V::Set1('\r');
  const Vec percent = V::Set1('%');
  const Vec escape = V::Set1('\x1b');
  const char *q = p;
  for (; limit - q >= kWidth + 2; q += kWidth) {
    const Vec a = V::Load(q);
    const Vec b = V::Load(q + 1);
    const Vec c = V::Load(q + 2);
    const Vec marked = V::Or(V::And(V::Eq(b, percent), V::Eq(c, percent)), V::Eq(b, escape));
    const unsigned hits = V::Mask(V::And(V::Or(V::Eq(a, lf), V::Eq(a, cr)), marked));
    if (hits != 0) return q + __builtin_ctz(hits) + 1;
  }
  return FindMarkedLineStartBytewise(q, limit);
}

#ifdef __SSE2__
struct Sse2 {
  using Vec = __m128i;
  static constexpr long kWidth = 16;
  static Vec Load(const char *p) { return _mm_loadu_si128(reinterpret_cast<const Vec *>(p)); }
  static Vec Set1(char c) { return _mm_set1_epi8(c); }
  static Vec Zero() { return _mm_setzero_si128(); }
  static Vec Eq(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static unsigned Mask(Vec a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }
};
#endif

}  // namespace lineruns
}  // namespace

#endif
