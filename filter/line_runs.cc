// The run scans at the width the processor has.
#include "line_runs.h"

// Each scan picks its width per call: AVX2 if built in, supported by the processor and allowed by
// wideScan, else SSE2, else a plain fallback.
LineRunRoads gLineRunRoads;

namespace {

bool UseAvx2() {
#if defined(TESSARO_FILTER_AVX2)
  // The processor is asked once; wideScan is read afresh, so changing it affects the next scan.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && gLineRunRoads.wideScan;
#else
  return false;
#endif
}

}  // namespace

const char *ScanUntouchedRun(const char *p, const char *limit, unsigned armed, bool popplerArmed) {
#if defined(TESSARO_FILTER_AVX2)
  if (UseAvx2()) return ScanUntouchedRunAvx2(p, limit, armed, popplerArmed);
#endif
#ifdef __SSE2__
  return lineruns::RunOfUntouchedLines<lineruns::Sse2>(p, limit, armed, popplerArmed);
#else
  (void)limit, (void)armed, (void)popplerArmed;
  return p;  // no runs: every line goes through the dispatcher
#endif
}

const char *FindMarkedLineStart(const char *p, const char *limit) {
#if defined(TESSARO_FILTER_AVX2)
  if (UseAvx2()) return FindMarkedLineStartAvx2(p, limit);
#endif
#ifdef __SSE2__
  return lineruns::FindMarkedLineStart<lineruns::Sse2>(p, limit);
#else
  // Unlike the run scan, this still searches without vector support.
  return FindMarkedLineStartBytewise(p, limit);
#endif
}
