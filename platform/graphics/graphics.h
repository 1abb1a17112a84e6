// Core Graphics / image import stand-in: geometry, bitmap contexts, images
// from PNG and TIFF files (Cairo, libtiff), and the graphics importer calls
// that load a picture file as a CGImage.
//
// Images are 8 bits per component RGBA (premultiplied alpha last) in memory.
// Bitmap contexts draw with Cairo into the caller's buffer; the origin is the
// bottom-left corner, as on the platform.
#pragma once

#include "cf.h"
#include "status.h"

// ---------------------------------------------------------------------------
// Geometry

typedef double CGFloat;
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
extern const CGRect CGRectZero;
extern const CGRect CGRectNull;
inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return CGSize{w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  return CGRect{CGPoint{x, y}, CGSize{w, h}};
}
CGFloat CGRectGetMinX(CGRect r);
CGFloat CGRectGetMinY(CGRect r);
CGFloat CGRectGetMaxX(CGRect r);
CGFloat CGRectGetMaxY(CGRect r);
CGFloat CGRectGetMidX(CGRect r);
CGFloat CGRectGetMidY(CGRect r);
CGFloat CGRectGetWidth(CGRect r);
CGFloat CGRectGetHeight(CGRect r);
bool CGRectEqualToRect(CGRect a, CGRect b);
bool CGRectIsEmpty(CGRect r);
bool CGRectContainsPoint(CGRect r, CGPoint p);
CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy);
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy);
CGRect CGRectIntersection(CGRect a, CGRect b);
CGRect CGRectStandardize(CGRect r);

// ---------------------------------------------------------------------------
// Colour spaces, data providers, images

typedef struct CGColorSpace *CGColorSpaceRef;
typedef struct CGDataProvider *CGDataProviderRef;
typedef struct CGImage *CGImageRef;
typedef struct CGContext *CGContextRef;

typedef UInt32 CGBitmapInfo;
enum : UInt32 {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
  kCGImageAlphaNoneSkipLast = 5,
  kCGImageAlphaNoneSkipFirst = 6,
  kCGImageAlphaOnly = 7,
  kCGBitmapAlphaInfoMask = 0x1F,
  kCGBitmapByteOrderDefault = 0,
  kCGBitmapByteOrder32Little = 2 << 12,
  kCGBitmapByteOrder32Big = 4 << 12
};
typedef UInt32 CGColorRenderingIntent;
enum : UInt32 { kCGRenderingIntentDefault = 0 };
enum CGInterpolationQuality : UInt32 {
  kCGInterpolationDefault = 0,
  kCGInterpolationNone = 1,
  kCGInterpolationLow = 2,
  kCGInterpolationHigh = 3
};

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGColorSpaceRef CGColorSpaceCreateDeviceGray(void);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);

typedef void (*CGDataProviderReleaseDataCallback)(void *info, const void *data, size_t size);
CGDataProviderRef CGDataProviderCreateWithData(void *info, const void *data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);

// Images: 8 bits per component; 3 or 4 components (RGB) or 1 (gray), with or
// without alpha. A decode array is not supported (must be NULL).
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent,
                         size_t bitsPerPixel, size_t bytesPerRow, CGColorSpaceRef space,
                         CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
                         const CGFloat *decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);

// PNG or TIFF file at a file URL (the format is taken from the file's
// contents, not its name). NULL when the file cannot be read or decoded.
CGImageRef TessaroCreateImageFromURL(CFURLRef url);
CGImageRef TessaroCreateImageFromPath(const char *path);
// PNG or TIFF bytes (also the PNG entries of an icon family file).
CGImageRef TessaroCreateImageFromData(const UInt8 *bytes, size_t size);
// The pixel at (x, y) counted from the top-left corner as 0xRRGGBBAA
// (unpremultiplied); 0 outside the image. For tests.
UInt32 TessaroImageGetPixel(CGImageRef image, size_t x, size_t y);

// ---------------------------------------------------------------------------
// Image sources (the image-import calls of the platform)

typedef const struct CGImageSource *CGImageSourceRef;
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
size_t CGImageSourceGetCount(CGImageSourceRef source);
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index,
                                           CFDictionaryRef options);
void TessaroImageSourceRelease(CGImageSourceRef source);

// ---------------------------------------------------------------------------
// Bitmap contexts and drawing

// data NULL: the context allocates and owns its buffer. Only 8 bits per
// component, 4 bytes per pixel (RGB with alpha or skipped alpha) are supported;
// anything else gives NULL. bytesPerRow 0 means width * 4.
CGContextRef CGBitmapContextCreate(void *data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);
void *CGBitmapContextGetData(CGContextRef c);
size_t CGBitmapContextGetWidth(CGContextRef c);
size_t CGBitmapContextGetHeight(CGContextRef c);
size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
CGImageRef CGBitmapContextCreateImage(CGContextRef c);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
void CGContextSetShouldAntialias(CGContextRef c, bool shouldAntialias);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextClearRect(CGContextRef c, CGRect rect);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width);
void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef c, CGRect rect);
void CGContextClosePath(CGContextRef c);
void CGContextFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextClipToRect(CGContextRef c, CGRect rect);
void CGContextFlush(CGContextRef c);
void CGContextSynchronize(CGContextRef c);
// Draws the image scaled into rect (user space, bottom-left origin).
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

// The toolbox's own drawing into a bitmap context: the Cairo state behind it
// (a cairo_t *, whose user space has the context's bottom-left origin), and
// the copy of what Cairo drew into the context's buffer, due after drawing
// through it.
void *TessaroCGContextGetCairo(CGContextRef c);
// A new Cairo image surface (cairo_surface_t *, ARGB32) with the image's
// pixels, for the toolbox's drawing; the caller destroys it. NULL when the
// image's layout is not supported.
void *TessaroImageCreateCairoSurface(CGImageRef image);
void TessaroCGContextCommit(CGContextRef c);
// Writes the context's picture as a PNG file (written beside it, then renamed
// into place): 0, -50 for a NULL argument, -36 when it cannot be written.
OSStatus TessaroCGContextWritePNG(CGContextRef c, const char *path);

// ---------------------------------------------------------------------------
// Graphics importer (the picture-file import of the platform)

typedef char **Handle;
typedef struct ComponentInstanceRecord *ComponentInstance;
typedef ComponentInstance GraphicsImportComponent;
typedef SInt32 ComponentResult;
inline constexpr OSStatus invalidDataRef = -2012;
inline constexpr OSStatus cantFindHandler = -2003;
inline constexpr OSStatus couldNotResolveDataRef = -2000;
inline constexpr OSStatus invalidComponentID = -3000;
enum : OSType { URLDataHandlerSubType = 0x75726c20 };  // 'url '
enum : UInt32 { kGraphicsImportCreateCGImageUsingCurrentSettings = 1 << 0 };

// A data reference naming the file of a file URL; the caller disposes of it
// with DisposeHandle. -50 for a NULL URL or one that is no file URL.
OSErr QTNewDataReferenceFromCFURL(CFURLRef url, UInt32 flags, Handle *outDataRef,
                                  OSType *outDataRefType);
// An importer for the file the reference names; cantFindHandler when the file
// is missing or neither PNG nor TIFF.
OSErr GetGraphicsImporterForDataRef(Handle dataRef, OSType dataRefType,
                                    ComponentInstance *outImporter);
ComponentResult GraphicsImportCreateCGImage(GraphicsImportComponent importer,
                                            CGImageRef *outImage, UInt32 flags);
OSErr CloseComponent(ComponentInstance instance);
void DisposeHandle(Handle h);
