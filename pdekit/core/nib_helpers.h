// Windows and control groups from the panel bundle's nib files, placement of
// a dialog over the print dialog, icons from the model package or the system
// in icon controls, and images from picture files.
//
// Include as "core/nib_helpers.h" (include dir pdekit/) or "nib_helpers.h".
#ifndef PDEKIT_CORE_NIB_HELPERS_H
#define PDEKIT_CORE_NIB_HELPERS_H

#include "carbon.h"
#include "cf.h"
#include "graphics.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// The named window of the named nib of the panel's bundle, created
// invisible. The window's creation status.
OSStatus MyCreateWindowFromNib(CFStringRef nibName, CFStringRef windowName, WindowRef *out);
// Moves the top-level controls of the nib window into pane, offset by the
// pane's top-left corner, and disposes of the window. -108 when the list of
// controls cannot be made.
OSStatus EmbedControlsFromNib(CFStringRef nibName, CFStringRef windowName, ControlRef pane);
// Centres the window on the parent's screen (on the main screen without a
// parent), then raises it by a third of its top coordinate.
OSStatus AutoAdjustWindowBounds(WindowRef window, WindowRef parent);

// The icon file of the model package's icon folder as the icon control's
// content; the control is shown in any case. -1 when the path or the icon
// cannot be made.
OSStatus PDECoreSetIconArgument(CFStringRef iconFile, ControlRef iconControl, OSType iconType,
                                PMPrintSession session);
// The system icon of the type as the control's content.
OSStatus PDECoreSetIconSystemArgument(ControlRef iconControl, OSType iconType);
// Registers the file as an icon; -50 when the URL names no file.
OSStatus MyRegisterIconRefFromURL(OSType creator, OSType type, CFURLRef url, IconRef *out);
// Unregisters the icon; owners that still hold it keep it.
void MyUnregisterIconRef(OSType creator, OSType type, IconRef icon);

// The picture file as an image (caller releases), or NULL.
CGImageRef MyCreateImageFromURL(CFURLRef url);
// Draws the picture file into rect; 0.
OSStatus MyDrawImageFileToContext(CGContextRef context, CGRect rect, CFURLRef url);
// The control's rectangle with a bottom-left origin in the window's port.
CGRect MyGetControlCGRect(WindowRef window, ControlRef control);

// Draws into a zeroed offscreen buffer of width x height pixels of pixelSize
// bytes each; the image (caller releases) on a 0 result, else NULL.
typedef OSStatus (*MyCustomImageDrawProc)(CGContextRef context, CGRect rect, void *userValue);
CGImageRef MyCreateCustomImage(size_t width, size_t height, size_t bitsPerComponent,
                               size_t pixelSize, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                               void *userValue, MyCustomImageDrawProc draw);
// Data-provider release callback: frees the pixel buffer.
void MyProviderReleaseBuffer(void *info, const void *data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
