// The libFuzzer programs link with --wrap for the call by which each module
// announces its coverage counters: the program's own are kept here, so a
// target that runs its reader in a child process can hand the child's
// counts back (child_run.h). Libraries loaded later announce theirs to
// libFuzzer directly.
#include <stdint.h>

namespace fuzzsupport {
uint8_t *gCountersStart = nullptr;
uint8_t *gCountersStop = nullptr;
}  // namespace fuzzsupport

extern "C" void __real___sanitizer_cov_8bit_counters_init(uint8_t *start, uint8_t *stop);

extern "C" void __wrap___sanitizer_cov_8bit_counters_init(uint8_t *start, uint8_t *stop) {
  fuzzsupport::gCountersStart = start;
  fuzzsupport::gCountersStop = stop;
  __real___sanitizer_cov_8bit_counters_init(start, stop);
}
