// Core Services stand-in: folder lookup, the system version query, times in
// seconds since 1904, composed-character text breaks (ICU) and the metric
// setting.
//
// Test controls (environment):
//   HOME                    the user's folder; the user's Preferences folder is
//                           "$HOME/Library/Preferences".
//   TESSARO_SYSROOT         put in front of every system path (see paths.h).
//   TESSARO_SYSTEM_VERSION  the system version word, "0x1039" or "10.3.9";
//                           default 0x1058 (10.5.8). TessaroSetSystemVersion
//                           overrides both.
//   TESSARO_METRIC          "1"/"0" overrides the metric setting, which else
//                           follows LC_ALL, LC_MEASUREMENT, LANG (US, Liberia
//                           and Myanmar use inches; "C"/"POSIX" counts metric).
#ifndef TESSARO_PLATFORM_CORESERVICES_H
#define TESSARO_PLATFORM_CORESERVICES_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Status codes -----------------------------------------------------------
enum {
  fnfErr = -43,
  dirNFErr = -120,
  gestaltUndefSelectorErr = -5551,
  kUCTextBreakLocatorMissingType = -25340
};

// ---- Folder lookup ----------------------------------------------------------
typedef SInt16 FSVolumeRefNum;
// Opaque file reference; here it carries an absolute path.
typedef struct FSRef {
  UInt8 hidden[1024];
} FSRef;

enum {
  kOnAppropriateDisk = -32767,
  kSystemDomain = -32766,
  kLocalDomain = -32765,
  kUserDomain = -32763
};
enum {
  kDontCreateFolder = 0,
  kCreateFolder = 1
};
enum {
  kPreferencesFolderType = 0x70726566,  // 'pref'
  kTemporaryFolderType = 0x74656d70     // 'temp'
};

// Preferences folder of the user domain ("$HOME/Library/Preferences") or of
// the local domain ("<sysroot>/Library/Preferences"), or the temporary folder
// (TMPDIR, else /tmp). With kDontCreateFolder a missing folder gives fnfErr.
OSErr FSFindFolder(FSVolumeRefNum domain, OSType folderType, Boolean createFolder, FSRef *ref);
// The path of ref as UTF-8 into path (maxPathSize bytes with the 0); -50 when
// it does not fit.
OSStatus FSRefMakePath(const FSRef *ref, UInt8 *path, UInt32 maxPathSize);

// ---- System version ---------------------------------------------------------
enum {
  gestaltSystemVersion = 0x73797376,       // 'sysv': 0x1058 for 10.5.8
  gestaltSystemVersionMajor = 0x73797331,  // 'sys1'
  gestaltSystemVersionMinor = 0x73797332,  // 'sys2'
  gestaltSystemVersionBugFix = 0x73797333  // 'sys3'
};
OSErr Gestalt(OSType selector, SInt32 *response);
// Test seam: a version word that wins over TESSARO_SYSTEM_VERSION; 0 resets.
void TessaroSetSystemVersion(SInt32 version);

// ---- Times in seconds since 1 January 1904 -----------------------------------
// Whole seconds since 1904 of an absolute time; -50 before 1904 or past 2040.
OSStatus UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTime absoluteTime, UInt32 *seconds);
OSStatus UCConvertSecondsToCFAbsoluteTime(UInt32 seconds, CFAbsoluteTime *absoluteTime);
// The current time in seconds since 1904.
void GetDateTime(UInt32 *seconds);

// ---- Composed-character text breaks --------------------------------------------
typedef struct OpaqueTextBreakLocatorRef *TextBreakLocatorRef;
typedef void *LocaleRef;
typedef UInt32 UCTextBreakType;
typedef UInt32 UCTextBreakOptions;
typedef UInt32 LocaleOperationVariant;
typedef UInt32 UniCharArrayOffset;
typedef UInt32 UniCharCount;
enum {
  kUCTextBreakCharMask = 1,
  kUCTextBreakClusterMask = 4,
  kUCTextBreakWordMask = 8,
  kUCTextBreakLineMask = 16
};
enum {
  kUCTextBreakLeadingEdgeMask = 1,
  kUCTextBreakGoingBackwardsMask = 2,
  kUCTextBreakIterateMask = 4
};
// A locator for the break types (character and cluster breaks are grapheme
// cluster breaks; word and line breaks use ICU's word and line rules).
OSStatus UCCreateTextBreakLocator(LocaleRef locale, LocaleOperationVariant variant,
                                  UCTextBreakType breakTypes, TextBreakLocatorRef *locator);
// The next break after startOffset (or before it with
// kUCTextBreakGoingBackwardsMask); *breakOffset is textLength at the end, 0 at
// the start. -50 for bad arguments or a type the locator was not made for.
OSStatus UCFindTextBreak(TextBreakLocatorRef locator, UCTextBreakType breakType,
                         UCTextBreakOptions options, const UniChar *text, UniCharCount textLength,
                         UniCharArrayOffset startOffset, UniCharArrayOffset *breakOffset);
OSStatus UCDisposeTextBreakLocator(TextBreakLocatorRef *locator);

// ---- Metric setting -----------------------------------------------------------
// True when the user measures in millimetres (see the environment above).
Boolean IsMetric(void);

#ifdef __cplusplus
}
#endif

#endif
