// Folder lookup: the user's and the local Preferences folders and the
// temporary folder, all following paths.h.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "coreservices.h"
#include "paths.h"

namespace {

// Maps a domain and folder type to a path, checks or creates that directory, and stores the path
// as zero-terminated text inside the FSRef. FSRefMakePath later copies that text out without
// looking at the disk, so the folder may have gone by then.
bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p for the folders below a root that exists.
bool MakeFolders(const std::string &path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  size_t slash = path.find_last_of('/');
  // Parents come first: "/a/b/c" tries "/a/b", then "/a", and creates on the way back. A slash at
  // position 0 ends the recursion.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST is accepted when someone else made the directory after the check above.
  return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectory(path));
}

}  // namespace

OSErr FSFindFolder(FSVolumeRefNum domain, OSType folderType, Boolean createFolder, FSRef *ref) {
  if (!ref) return -50;
  std::string path;
  if (folderType == kPreferencesFolderType) {
    if (domain == kUserDomain)
      path = TessaroUserPreferencesPath();
    else if (domain == kLocalDomain || domain == kOnAppropriateDisk)
      path = TessaroLocalPreferencesPath();
    else if (domain == kSystemDomain)
      path = TessaroSystemPath("/System/Library/Preferences");
    else
      return fnfErr;
  } else if (folderType == kTemporaryFolderType) {
    path = TessaroSpoolFolder();
  } else {
    return fnfErr;
  }
  if (path.empty()) return fnfErr;
  if (!IsDirectory(path)) {
    if (!createFolder || !MakeFolders(path)) return fnfErr;
  }
  // The terminator must fit too, so 1023 bytes is the longest path.
  if (path.size() + 1 > sizeof(ref->hidden)) return -50;
  std::memset(ref->hidden, 0, sizeof(ref->hidden));
  std::memcpy(ref->hidden, path.c_str(), path.size() + 1);
  return 0;
}

OSStatus FSRefMakePath(const FSRef *ref, UInt8 *path, UInt32 maxPathSize) {
  if (!ref || !path || maxPathSize == 0) return -50;
  const char *stored = reinterpret_cast<const char *>(ref->hidden);
  size_t len = strnlen(stored, sizeof(ref->hidden));
  // Rejects an empty reference and one with no terminator inside the array.
  if (len == 0 || len == sizeof(ref->hidden)) return -50;
  if (len + 1 > maxPathSize) return -50;
  std::memcpy(path, stored, len + 1);
  return 0;
}
