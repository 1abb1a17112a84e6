/*
 * Turns paths into file references and starts programs from them. A reference is nothing more than
 * the path text, null-terminated in its hidden bytes: FSPathMakeRef fills it, FSGetCatalogInfo
 * copies it into an FSSpec and LaunchApplication reads it back. It therefore follows the name and
 * not the file, which is why the launch examines the file again.
 */
#include "process_manager.h"

#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char **environ;

namespace {

const char *PathOf(const FSRef *ref) { return reinterpret_cast<const char *>(ref->hidden); }

}  // namespace

extern "C" OSStatus FSPathMakeRef(const UInt8 *path, FSRef *ref, Boolean *isDirectory) {
  if (!path || !ref) return -50;
  size_t length = strlen(reinterpret_cast<const char *>(path));
  // ">=" keeps one byte for the terminating null, which the memset below supplies and PathOf's
  // readers depend on.
  if (length == 0 || length >= sizeof ref->hidden) return -50;
  struct stat st;
  if (stat(reinterpret_cast<const char *>(path), &st) != 0) return fnfErr;
  memset(ref->hidden, 0, sizeof ref->hidden);
  memcpy(ref->hidden, path, length);
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return 0;
}

extern "C" OSErr FSGetCatalogInfo(const FSRef *ref, UInt32, void *, void *, FSSpec *fsSpec, FSRef *parentRef) {
  if (!ref) return -50;
  if (fsSpec) fsSpec->ref = *ref;
  if (parentRef) {
    *parentRef = *ref;
    // Cuts the last component: "/a/b" becomes "/a". For "/app" the only slash is the first
    // character, so the cut falls after it and leaves "/".
    char *slash = strrchr(reinterpret_cast<char *>(parentRef->hidden), '/');
    if (slash) *(slash == reinterpret_cast<char *>(parentRef->hidden) ? slash + 1 : slash) = 0;
  }
  return 0;
}

extern "C" OSErr LaunchApplication(LaunchPBPtr block) {
  if (!block || !block->launchAppSpec || block->launchAppParameters) return appLaunchRefused;
  const char *path = PathOf(&block->launchAppSpec->ref);
  // Also turns away an empty reference. A relative path would depend on the current directory.
  if (path[0] != '/') return appLaunchRefused;
  struct stat st;
  if (lstat(path, &st) != 0) return fnfErr;
  // The file itself, not a link a writer could redirect; executable, and
  // writable by its owner alone.
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) || !(st.st_mode & S_IXUSR) ||
      access(path, X_OK) != 0)
    return appLaunchRefused;
  char *const argv[] = {const_cast<char *>(path), nullptr};
  pid_t pid = 0;
  int error = posix_spawn(&pid, path, nullptr, nullptr, argv, environ);
  // posix_spawn returns its error number directly and does not use errno; error 2 is reported as
  // -2.
  if (error != 0) return static_cast<OSErr>(-error);
  block->launchProcessSN.highLongOfPSN = 0;
  block->launchProcessSN.lowLongOfPSN = static_cast<UInt32>(pid);
  // The print dialog goes on; the program is reaped whenever it ends.
  std::thread([pid] {
    // The pid is captured by value because the launch returns before this thread is done. A wait
    // broken by a signal is repeated, else the ended child would stay a zombie.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}
