// The one place where the system's fixed absolute paths are built.
//
// TESSARO_SYSROOT, when set and not empty, is put in front of every system
// path; the user's folder follows HOME; spool files go to TMPDIR, else /tmp.
// Tests set all three to private folders.
#ifndef TESSARO_PLATFORM_PATHS_H
#define TESSARO_PLATFORM_PATHS_H

#include "cf.h"

#ifdef __cplusplus
#include <string>

// "<sysroot><abs>" for an absolute system path such as "/Library/Preferences".
std::string TessaroSystemPath(const char *absolutePath);
// "<sysroot>/Library/Printers/TESSARO" (the vendor folder).
std::string TessaroVendorFolderPath();
// "<sysroot>/Library/Printers/TESSARO/V380" (the model package, for every model).
std::string TessaroModelPackagePath();
// "<sysroot>/Library/Printers/TESSARO/V380/Plist" (all property lists of the package).
std::string TessaroModelPlistFolderPath();
// "<sysroot>/Library/Printers/TESSARO/Profiles" (colour profiles).
std::string TessaroProfilesFolderPath();
// "<sysroot>/Library/Printers/TESSARO/TrustAnchors" (trusted certificates, PEM,
// one "<sha256>.pem" file each).
std::string TessaroTrustAnchorsFolderPath();
// "<sysroot>/Library/Preferences" (the administrator's preference lists).
std::string TessaroLocalPreferencesPath();
// "<sysroot>/etc/cups/ppd" (the queues' PPD files).
std::string TessaroCupsPPDFolderPath();
// "$HOME/Library/Preferences"; empty when HOME is unset or empty.
std::string TessaroUserPreferencesPath();
// "$HOME"; empty when unset.
std::string TessaroUserHomePath();
// TMPDIR when set and not empty, else "/tmp"; no trailing "/".
std::string TessaroSpoolFolder();
#endif

#ifdef __cplusplus
extern "C" {
#endif

// CF forms of the above; new strings, caller releases. NULL where the C++
// form is empty.
CFStringRef TessaroCopySystemPath(const char *absolutePath);
CFStringRef TessaroCopyModelPackagePath(void);
CFStringRef TessaroCopyLocalPreferencesPath(void);
CFStringRef TessaroCopyUserPreferencesPath(void);
CFStringRef TessaroCopySpoolFolder(void);

#ifdef __cplusplus
}
#endif

#endif
