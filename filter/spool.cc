#include "spool.h"

#include "filter_state.h"
#include "line_runs.h"
#include "paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

char *cpSpoolFileAwithPID = nullptr;
char *cpSpoolFileBwithPID = nullptr;
int giSpoolHandle = -1;

namespace {

constexpr size_t kStreamBufferSize = 1 << 18;
constexpr size_t kSignalPathMax = 4096;

FILE *gSpoolStream = nullptr;
// What the first pass learns of spool file A: its identity, its length and
// the stretches [from, to) of whole lines none of which begins with "%%" or
// ESC (from and to are line starts).
struct Stretch {
  long from;
  long to;
};
constexpr long kShortestStretch = 1 << 16;  // shorter ones save no window
std::vector<Stretch> gStretches;
long gSpoolWritten = 0;
dev_t gSpoolDevice = 0;
ino_t gSpoolInode = 0;
bool gSpoolClosed = false;

void ForgetStretches() {
  gStretches.clear();
  gStretches.shrink_to_fit();
  gSpoolWritten = 0;
  gSpoolDevice = 0;
  gSpoolInode = 0;
  gSpoolClosed = false;
}

void NoteStretch(long from, long to) {
  if (to - from >= kShortestStretch) gStretches.push_back({from, to});
}
// glibc takes a buffer size only together with the buffer.
char gSpoolBuffer[kStreamBufferSize];
bool gWriteFailed = false;

// Copies of the paths for the signal handler, which may only use
// async-signal-safe calls (unlink, signal, raise).
char gSignalPathA[kSignalPathMax];
char gSignalPathB[kSignalPathMax];
volatile sig_atomic_t gSignalPathAValid = 0;
volatile sig_atomic_t gSignalPathBValid = 0;
bool gHandlerInstalled = false;

const int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

void RemoveOnSignal(int signo) {
  if (gSignalPathAValid) unlink(gSignalPathA);
  if (gSignalPathBValid) unlink(gSignalPathB);
  gSignalPathAValid = 0;
  gSignalPathBValid = 0;
  // End the way the signal would have ended us.
  signal(signo, SIG_DFL);
  raise(signo);
}

void InstallSignalHandler() {
  if (gHandlerInstalled) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
  for (int s : kCleanupSignals) sigaction(s, &action, nullptr);
  gHandlerInstalled = true;
}

void BlockCleanupSignals(sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, old);
}

// mkstemp in the spool folder; the path (heap) in *path, the descriptor or -1.
int MakeSpoolFile(const char *prefix, char **path, char *signalCopy,
                  volatile sig_atomic_t *signalValid) {
  std::string pattern = TessaroSpoolFolder() + "/" + prefix + "XXXXXX";
  if (pattern.size() >= kSignalPathMax) return -1;
  char *text = strdup(pattern.c_str());
  if (text == nullptr) return -1;
  int fd = mkostemp(text, O_CLOEXEC);
  if (fd < 0) {
    free(text);
    return -1;
  }
  *path = text;
  memcpy(signalCopy, text, strlen(text) + 1);
  *signalValid = 1;
  return fd;
}

void RemoveAtExit() { vRemoveSpoolFiles(); }

}  // namespace

bool vCreateSpoolFile(void) {
  InstallSignalHandler();
  static bool atexitInstalled = false;
  if (!atexitInstalled) {
    atexit(RemoveAtExit);
    atexitInstalled = true;
  }
  sigset_t old;
  BlockCleanupSignals(&old);
  int fdA = MakeSpoolFile("pstoMacZel2SpoolA.tmp.", &cpSpoolFileAwithPID, gSignalPathA,
                          &gSignalPathAValid);
  int fdB = -1;
  if (fdA >= 0) {
    fdB = MakeSpoolFile("pstoMacZel2SpoolB.tmp.", &cpSpoolFileBwithPID, gSignalPathB,
                        &gSignalPathBValid);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fdB >= 0) close(fdB);
  ForgetStretches();
  if (fdA >= 0 && fdB >= 0) {
    struct stat info;
    if (fstat(fdA, &info) == 0) {
      gSpoolDevice = info.st_dev;
      gSpoolInode = info.st_ino;
    }
    gSpoolStream = fdopen(fdA, "w");
    if (gSpoolStream != nullptr) {
      setvbuf(gSpoolStream, gSpoolBuffer, _IOFBF, sizeof gSpoolBuffer);
      giSpoolHandle = fdA;
      return true;
    }
  }
  if (fdA >= 0 && gSpoolStream == nullptr) close(fdA);
  giSpoolHandle = -1;
  vDebugMessage("ERROR: unable to open print file.");
  vRemoveSpoolFiles();
  return false;
}

bool vCloseSpoolFile(void) {
  if (gSpoolStream == nullptr) return !gWriteFailed;
  if (fflush(gSpoolStream) != 0 || ferror(gSpoolStream)) gWriteFailed = true;
  if (fclose(gSpoolStream) != 0) gWriteFailed = true;
  gSpoolStream = nullptr;
  gSpoolClosed = !gWriteFailed;
  giSpoolHandle = -1;
  return !gWriteFailed;
}

void vWriteSpoolFile(const void *bytes, size_t length) {
  if (length == 0) return;
  if (gSpoolStream == nullptr || fwrite_unlocked(bytes, 1, length, gSpoolStream) != length) {
    gWriteFailed = true;
  }
  gSpoolWritten += static_cast<long>(length);
}

namespace {

// The start of the line after the one at p (lines end after LF, after CR,
// after CR LF); end when it ends the bytes.
const char *NextLineStart(const char *p, const char *end) {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n') ++p;
  return p < end ? p + 1 : end;
}

}  // namespace

void vWriteSpoolLines(const char *bytes, size_t length) {
  const long base = gSpoolWritten;
  vWriteSpoolFile(bytes, length);
  if (static_cast<long>(length) < kShortestStretch) return;
  const char *end = bytes + length;
  // Stretches begin and end at line starts: after each marked line, and at
  // the run's ends.
  const char *from = BeginsMarkedLine(bytes, end) ? NextLineStart(bytes, end) : bytes;
  for (const char *q = bytes; (q = FindMarkedLineStart(q, end)) != nullptr;) {
    NoteStretch(base + (from - bytes), base + (q - bytes));
    from = NextLineStart(q, end);
  }
  NoteStretch(base + (from - bytes), base + static_cast<long>(length));
}

bool IsSpoolFileA(const struct stat &info) {
  return gSpoolClosed && gSpoolInode != 0 && info.st_dev == gSpoolDevice &&
         info.st_ino == gSpoolInode && info.st_size == gSpoolWritten;
}

namespace {

// The first noted stretch that begins after pos.
std::vector<Stretch>::const_iterator StretchAfter(long pos) {
  return std::upper_bound(gStretches.cbegin(), gStretches.cend(), pos,
                          [](long at, const Stretch &s) { return at < s.from; });
}

}  // namespace

long NextSpoolStretch(long pos) {
  auto after = StretchAfter(pos);
  return after == gStretches.cend() ? LONG_MAX : after->from;
}

long SpoolStretchEnd(long pos) {
  auto after = StretchAfter(pos);
  if (after == gStretches.cbegin()) return pos;
  const Stretch &s = *(after - 1);
  return pos < s.to ? s.to : pos;
}

void vRemoveSpoolFiles(void) {
  if (gSpoolStream != nullptr) vCloseSpoolFile();
  ForgetStretches();
  sigset_t old;
  BlockCleanupSignals(&old);
  if (cpSpoolFileAwithPID != nullptr) {
    unlink(cpSpoolFileAwithPID);
    free(cpSpoolFileAwithPID);
    cpSpoolFileAwithPID = nullptr;
  }
  if (cpSpoolFileBwithPID != nullptr) {
    unlink(cpSpoolFileBwithPID);
    free(cpSpoolFileBwithPID);
    cpSpoolFileBwithPID = nullptr;
  }
  gSignalPathAValid = 0;
  gSignalPathBValid = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

FILE *OpenSpoolStream(const char *path, bool forWriting) {
  if (path == nullptr) return nullptr;
  int flags = O_CLOEXEC | O_NOFOLLOW | (forWriting ? (O_WRONLY | O_TRUNC) : O_RDONLY);
  int fd = open(path, flags);
  if (fd < 0) return nullptr;
  FILE *stream = fdopen(fd, forWriting ? "wb" : "rb");
  if (stream == nullptr) {
    close(fd);
    return nullptr;
  }
  setvbuf(stream, nullptr, _IOFBF, kStreamBufferSize);
  return stream;
}

void vWrappedFwrite(const void *bytes, size_t itemSize, size_t itemCount, FILE *stream,
                    bool spooling) {
  size_t length = itemSize * itemCount;
  if (length == 0) return;
  if (spooling) {
    vWriteSpoolFile(bytes, length);
    return;
  }
  // One thread writes the job: no lock per line.
  if (stream == nullptr || fwrite_unlocked(bytes, 1, length, stream) != length) gWriteFailed = true;
}

void vWrappedFprintf(FILE *stream, const char *text, bool spooling) {
  if (text == nullptr) return;
  vWrappedFwrite(text, 1, strlen(text), stream, spooling);
}

bool bOutputWriteFailed(void) { return gWriteFailed; }
