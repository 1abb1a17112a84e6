// File references by path and the Process Manager's launch call.
//
// LaunchApplication starts only an absolute path to an existing regular file
// that is executable and that neither group nor others may write; it is run
// directly (no shell) with no arguments, and reaped when it ends. Anything
// else fails without starting anything.
#pragma once

#include "coreservices.h"

extern "C" {

enum { kFSCatInfoNone = 0 };

typedef struct FSSpec {
  FSRef ref;
} FSSpec;
typedef FSSpec *FSSpecPtr;

// ref := the file at path (UTF-8, absolute); fnfErr when nothing is there,
// -50 for a path that does not fit. isDirectory may be NULL.
OSStatus FSPathMakeRef(const UInt8 *path, FSRef *ref, Boolean *isDirectory);
// Only fsSpec is answered; the other outputs may be NULL.
OSErr FSGetCatalogInfo(const FSRef *ref, UInt32 whichInfo, void *catalogInfo, void *outName, FSSpec *fsSpec,
                       FSRef *parentRef);

enum {
  launchContinue = 0x4000,
  launchNoFileFlags = 0x0800,
  extendedBlock = 0x4C43,  // 'LC'
  extendedBlockLen = 32
};
enum { appLaunchRefused = -50 };

typedef struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
} ProcessSerialNumber;

typedef struct LaunchParamBlockRec {
  UInt32 reserved1;
  UInt16 reserved2;
  UInt16 launchBlockID;
  UInt32 launchEPBLength;
  UInt16 launchFileFlags;
  UInt16 launchControlFlags;
  FSSpecPtr launchAppSpec;
  ProcessSerialNumber launchProcessSN;
  UInt32 launchPreferredSize;
  UInt32 launchMinimumSize;
  UInt32 launchAvailableSize;
  void *launchAppParameters;  // must be NULL: nothing is passed to the program
} LaunchParamBlockRec;
typedef LaunchParamBlockRec *LaunchPBPtr;

// 0 when the program was started (its process id in launchProcessSN's low
// word); appLaunchRefused for a file the rules above refuse or parameters;
// fnfErr when it is gone; the spawn error otherwise.
OSErr LaunchApplication(LaunchPBPtr block);

}  // extern "C"
