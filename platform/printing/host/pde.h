// The print-dialog extension interface: what the print dialog asks of a
// panel plug-in, and what a panel answers. Shared by the print dialog
// (pdehost) and the panels.
//
// A panel bundle lists a factory for kPMPDEPlugInTypeIDStr in its
// "CFPlugInTypes"; the factory returns an IUnknown object, which answers
// kPMPDEInterfaceIDStr with a PlugInIntf object.
//
// Include as "pde.h" (include dir platform/printing/host).
#ifndef TESSARO_PLATFORM_PRINTING_PDE_H
#define TESSARO_PLATFORM_PRINTING_PDE_H

#include "carbon.h"
#include "cf.h"
#include "plugin.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// The plug-in type the print dialog asks factories for.
#define kPMPDEPlugInTypeIDStr "698B3C34-81AA-434E-B3E6-59E0120B96DE"
// The interface the IUnknown object hands out for a dialog extension.
#define kPMPDEInterfaceIDStr "A996FD7E-B738-11D3-8519-0050E4603277"

// The interface version this print dialog speaks.
enum {
  kPMPDEAPIVersionMajor = 1,
  kPMPDEAPIVersionMinor = 0
};

// A dialog extension refuses to take part in this print dialog.
enum { kPMPDERefused = -9530 };

typedef UInt32 PMPDEFlags;
// The print dialog's reference for one extension.
typedef struct OpaquePMPDERef *PMPDERef;
// The extension's per-dialog context, opaque to the print dialog.
typedef struct OpaquePMPDEContext *PMPDEContext;

typedef struct PMPlugInAPIVersion {
  UInt32 buildVersionMajor;
  UInt32 buildVersionMinor;
  UInt32 baseVersionMajor;
  UInt32 baseVersionMinor;
} PMPlugInAPIVersion;

typedef struct PMPlugInHeaderInterface PMPlugInHeaderInterface;

// The first three entries of every printing plug-in interface.
typedef struct PMPlugInHeader {
  OSStatus (*Retain)(PMPlugInHeaderInterface *object);
  // Clears *objectPtr, then drops one reference.
  OSStatus (*Release)(PMPlugInHeaderInterface **objectPtr);
  OSStatus (*GetAPIVersion)(PMPlugInHeaderInterface *object, PMPlugInAPIVersion *version);
} PMPlugInHeader;

struct PMPlugInHeaderInterface {
  const PMPlugInHeader *vtable;
};

typedef struct PlugInIntfVTable {
  PMPlugInHeader plugInHeader;
  OSStatus (*Prologue)(PMPDEContext *context, OSType *creator, CFStringRef *userOptionKind,
                       CFStringRef *title, UInt32 *maxH, UInt32 *maxV);
  OSStatus (*Initialize)(PMPDEContext context, PMPDEFlags *flags, PMPDERef ref,
                         ControlRef parentUserPane, PMPrintSession printSession);
  OSStatus (*Sync)(PMPDEContext context, PMPrintSession printSession,
                   Boolean reinitializePrintSession);
  OSStatus (*GetSummaryText)(PMPDEContext context, CFArrayRef *titleArray,
                             CFArrayRef *summaryArray);
  OSStatus (*Open)(PMPDEContext context);
  OSStatus (*Close)(PMPDEContext context);
  OSStatus (*Terminate)(PMPDEContext context, OSStatus status);
} PlugInIntfVTable;

// The object the IUnknown object hands out for kPMPDEInterfaceIDStr.
typedef struct PlugInIntf {
  const PlugInIntfVTable *vtable;
} PlugInIntf;

// The pane-resize request a dialog extension sends to the dialog window:
// event class 'prnt', kind 'rqsz', direct object the extension's pane,
// parameter 'pdeh' the new height (UInt32).
enum {
  kEventClassPrinting = TESSARO_FOURCC('p', 'r', 'n', 't'),
  kEventPrintingRequestSize = TESSARO_FOURCC('r', 'q', 's', 'z'),
  kEventParamPDEHeight = TESSARO_FOURCC('p', 'd', 'e', 'h')
};

#ifdef __cplusplus
}
#endif

#endif
