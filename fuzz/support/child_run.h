// Runs a whole program's entry (one job per process, with its process-wide
// state) in a child process per input, for targets of such programs.
//
// The child never reaches the network: a seccomp filter refuses every
// socket. In the libFuzzer build the child's coverage counters are handed
// back to the parent, so the fuzzer still sees what the input reached.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <functional>
#include <string>

#include "fuzz_support.h"

#if TESSARO_FUZZ_COVERAGE
// The program's own counters (coverage_counters.cc).
namespace fuzzsupport {
extern uint8_t *gCountersStart;
extern uint8_t *gCountersStop;
}  // namespace fuzzsupport
#endif

namespace fuzzsupport {

struct ChildResult {
  int status = -1;  // exit status of the entry
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// socket() fails with EACCES; every other call is allowed.
inline bool RefuseSockets() {
#if defined(__x86_64__)
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs entry() in a child with standard input from /dev/null and standard
// output and error into files of folder. A child that dies by a signal (a
// sanitizer report, an abort) or runs past timeoutSeconds is a finding: its
// standard error is shown and the parent aborts.
inline ChildResult RunInChild(const std::string &folder, const std::function<int()> &entry, int timeoutSeconds = 8) {
  const std::string outPath = folder + "/child-out", errPath = folder + "/child-err";
#if TESSARO_FUZZ_COVERAGE
  const size_t counters = static_cast<size_t>(gCountersStop - gCountersStart);
  uint8_t *shared = static_cast<uint8_t *>(
      mmap(nullptr, counters ? counters : 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  FUZZ_CHECK(shared != MAP_FAILED);
#endif
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  FUZZ_CHECK(pid >= 0);
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    if (!RefuseSockets()) {
      fprintf(stderr, "fuzz: sockets cannot be refused here (seccomp); the job is not run\n");
      _exit(126);
    }
    const int status = entry();
    fflush(stdout);
    fflush(stderr);
#if TESSARO_FUZZ_COVERAGE
    memcpy(shared, gCountersStart, counters);
#endif
    _exit(status);
  }
  int wstatus = 0;
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    FUZZ_CHECK(done == 0 || errno == EINTR);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > timeoutSeconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      fprintf(stderr, "fuzz: the child ran longer than %d s\n", timeoutSeconds);
      abort();
    }
    struct timespec pause = {0, 200 * 1000};
    nanosleep(&pause, nullptr);
  }
  ChildResult result;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  // The sanitizers end a process with status 1 after their report.
  const bool sanitizerReport =
      result.err.find("Sanitizer") != std::string::npos || result.err.find("runtime error:") != std::string::npos;
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) == 125 || WEXITSTATUS(wstatus) == 126 || sanitizerReport) {
    fprintf(stderr, "fuzz: the child ended with wait status %d; its standard error:\n%s\n", wstatus,
            result.err.c_str());
    abort();
  }
  result.status = WEXITSTATUS(wstatus);
#if TESSARO_FUZZ_COVERAGE
  // What the child reached counts for this input.
  for (size_t i = 0; i < counters; ++i) {
    const unsigned sum = gCountersStart[i] + shared[i];
    gCountersStart[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
  munmap(shared, counters ? counters : 1);
#endif
  return result;
}

}  // namespace fuzzsupport
