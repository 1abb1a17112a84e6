// Every fixed absolute path of the system is built here, so that tests can
// move the whole system under TESSARO_SYSROOT and the user under HOME.
#include "paths.h"

#include <cstdlib>

namespace {

// A variable that is unset and one set to nothing both come out as an empty string, so callers
// need a single empty() test. The result is a copy, since getenv's own pointer may go stale after
// a later setenv.
std::string EnvOrEmpty(const char *name) {
  const char *v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The size test keeps a lone "/", which still names the root: "/home/ann/" gives "/home/ann", but
// "//" gives "/".
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Maps an empty path to NULL, which is how the CF forms report that there is no folder. Any other
// result is a new string that the caller releases.
CFStringRef CopyCF(const std::string &s) {
  if (s.empty()) return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8);
}

}  // namespace

std::string TessaroSystemPath(const char *absolutePath) {
  // This loop may empty the string, unlike StripTrailingSlashes: a sysroot of "/" must become "",
  // or "/Library" would come out as "//Library".
  std::string root = EnvOrEmpty("TESSARO_SYSROOT");
  while (!root.empty() && root.back() == '/') root.pop_back();
  std::string path = absolutePath ? absolutePath : "";
  // A relative path gets its slash here, so "Library" under "/srv/root" gives "/srv/root/Library"
  // and not "/srv/rootLibrary". A null or empty path gives the root alone.
  if (!path.empty() && path.front() != '/') path.insert(path.begin(), '/');
  return root + path;
}

std::string TessaroVendorFolderPath() { return TessaroSystemPath("/Library/Printers/TESSARO"); }
std::string TessaroModelPackagePath() { return TessaroSystemPath("/Library/Printers/TESSARO/V380"); }
std::string TessaroModelPlistFolderPath() {
  return TessaroSystemPath("/Library/Printers/TESSARO/V380/Plist");
}
std::string TessaroProfilesFolderPath() { return TessaroSystemPath("/Library/Printers/TESSARO/Profiles"); }
std::string TessaroTrustAnchorsFolderPath() {
  return TessaroSystemPath("/Library/Printers/TESSARO/TrustAnchors");
}
std::string TessaroLocalPreferencesPath() { return TessaroSystemPath("/Library/Preferences"); }
std::string TessaroCupsPPDFolderPath() { return TessaroSystemPath("/etc/cups/ppd"); }

std::string TessaroUserHomePath() { return StripTrailingSlashes(EnvOrEmpty("HOME")); }

std::string TessaroUserPreferencesPath() {
  std::string home = TessaroUserHomePath();
  // Going on with an empty home would yield "/Library/Preferences", the system-wide folder instead
  // of the user's.
  if (home.empty()) return std::string();
  // StripTrailingSlashes leaves "/" as it is, and appending to that would double the slash.
  if (home == "/") return "/Library/Preferences";
  return home + "/Library/Preferences";
}

std::string TessaroSpoolFolder() {
  std::string tmp = StripTrailingSlashes(EnvOrEmpty("TMPDIR"));
  return tmp.empty() ? std::string("/tmp") : tmp;
}

CFStringRef TessaroCopySystemPath(const char *absolutePath) { return CopyCF(TessaroSystemPath(absolutePath)); }
CFStringRef TessaroCopyModelPackagePath(void) { return CopyCF(TessaroModelPackagePath()); }
CFStringRef TessaroCopyLocalPreferencesPath(void) { return CopyCF(TessaroLocalPreferencesPath()); }
CFStringRef TessaroCopyUserPreferencesPath(void) { return CopyCF(TessaroUserPreferencesPath()); }
CFStringRef TessaroCopySpoolFolder(void) { return CopyCF(TessaroSpoolFolder()); }
