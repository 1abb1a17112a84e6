// Nib windows and control groups of the panel's bundle, dialog placement,
// icons and pictures.
#include "nib_helpers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pde_core.h"

namespace {

// The file path of a file URL; false when there is none.
bool PathOfURL(CFURLRef url, std::string *out) {
  // The path is made absolute. One that does not fit the 4096-byte buffer, including its
  // terminator, counts as no path.
  if (!url) return false;
  std::vector<UInt8> buffer(4096);
  if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(), buffer.size())) return false;
  *out = reinterpret_cast<const char *>(buffer.data());
  return !out->empty();
}

// Shared by both icon setters. It takes no reference of its own, so the caller still has to
// release the icon.
OSStatus SetIconContent(ControlRef control, IconRef icon) {
  ControlButtonContentInfo content = {};
  content.contentType = kControlContentIconRef;
  content.u.iconRef = icon;
  return SetControlData(control, kControlEntireControl, kControlIconContentTag, sizeof content,
                        &content);
}

}  // namespace

extern "C" {

// The nib reference is needed only while the window is built and is disposed of whether or not
// that worked. On success the caller owns the window and must dispose of it.
OSStatus MyCreateWindowFromNib(CFStringRef nibName, CFStringRef windowName, WindowRef *out) {
  if (!out) return paramErr;
  *out = nullptr;
  CFBundleRef bundle = PDECoreGetBundle();
  if (!bundle) return kIBCarbonRuntimeCantFindNibFile;
  IBNibRef nib = nullptr;
  OSStatus status = CreateNibReferenceWithCFBundle(bundle, nibName, &nib);
  if (status != 0) return status;
  status = CreateWindowFromNib(nib, windowName, out);
  DisposeNibReference(nib);
  return status;
}

// Moves every top-level control of a nib window into pane, keeping the layout: a control at (10,
// 15) in the nib lands at (30, 55) for a pane whose corner is (20, 40). The nib window is only a
// carrier and is disposed of at the end.
OSStatus EmbedControlsFromNib(CFStringRef nibName, CFStringRef windowName, ControlRef pane) {
  if (!pane) return paramErr;
  WindowRef window = nullptr;
  OSStatus status = MyCreateWindowFromNib(nibName, windowName, &window);
  if (status != 0) return status;
  ControlRef root = nullptr;
  UInt16 count = 0;
  if (GetRootControl(window, &root) == 0 && root) CountSubControls(root, &count);
  // Embedding takes each control out of the root, so collect them first.
  auto *controls = static_cast<ControlRef *>(std::calloc(count ? count : 1, sizeof(ControlRef)));
  // At least one element is requested even for a count of 0, so NULL here can only mean that
  // memory ran out.
  if (!controls) {
    DisposeWindow(window);
    return memFullErr;
  }
  // Sub-control indices start at 1. A failed lookup leaves the zero from calloc, which the next
  // loop skips.
  for (UInt16 i = 0; i < count; ++i) GetIndexedSubControl(root, i + 1, &controls[i]);
  Rect paneBounds;
  GetControlBounds(pane, &paneBounds);
  for (UInt16 i = 0; i < count; ++i) {
    if (!controls[i]) continue;
    Rect b;
    GetControlBounds(controls[i], &b);
    MoveControl(controls[i], static_cast<SInt16>(b.left + paneBounds.left),
                static_cast<SInt16>(b.top + paneBounds.top));
    EmbedControl(controls[i], pane);
  }
  std::free(controls);
  DisposeWindow(window);
  return 0;
}

// Centres the window, then raises it by a third of its distance from the top. A window centred at
// top 300 with height 200 ends at top 200 and bottom 400.
OSStatus AutoAdjustWindowBounds(WindowRef window, WindowRef parent) {
  RepositionWindow(window, parent,
                   parent ? kWindowCenterOnParentWindowScreen : kWindowCenterOnMainScreen);
  Rect bounds;
  OSStatus status = GetWindowBounds(window, kWindowContentRgn, &bounds);
  if (status != 0) return status;
  // The height is taken before top changes, because bottom is worked out again from it.
  SInt16 height = bounds.bottom - bounds.top;
  bounds.top = static_cast<SInt16>(bounds.top - bounds.top / 3);
  bounds.bottom = static_cast<SInt16>(bounds.top + height);
  return SetWindowBounds(window, kWindowContentRgn, &bounds);
}

// Only an existing regular file is registered; a folder, a missing file or an unusable URL gives
// paramErr.
OSStatus MyRegisterIconRefFromURL(OSType creator, OSType type, CFURLRef url, IconRef *out) {
  std::string path;
  struct stat st;
  if (!PathOfURL(url, &path) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return paramErr;
  return TessaroRegisterIconRefFromPath(creator, type, path.c_str(), out);
}

// Unregisters the icon and drops the caller's reference exactly once. The extra reference taken
// first keeps the icon alive while its owners are counted. If the count falls, say from 2 to 1,
// unregistering has already given up the reference; if it does not, it is released here.
void MyUnregisterIconRef(OSType creator, OSType type, IconRef icon) {
  if (!icon) return;
  AcquireIconRef(icon);
  UInt16 before = 0, after = 0;
  GetIconRefOwners(icon, &before);
  UnregisterIconRef(creator, type);
  GetIconRefOwners(icon, &after);
  if (after >= before) ReleaseIconRef(icon);
  ReleaseIconRef(icon);
}

// Builds folder/iconFile, registers that file as an icon for a short time and puts it on the
// control. The result is -1 when the path or the registration fails, and paramErr without a
// control.
OSStatus PDECoreSetIconArgument(CFStringRef iconFile, ControlRef iconControl, OSType iconType,
                                PMPrintSession session) {
  (void)session;
  OSStatus status = -1;
  CFStringRef folder = PDECoreCopyIconDirectoryPathString();
  CFStringRef path = (folder && iconFile)
                         ? CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"),
                                                    folder, iconFile)
                         : nullptr;
  CFURLRef url = path ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path,
                                                      kCFURLPOSIXPathStyle, false)
                      : nullptr;
  OSType creator = PDECoreGetPanelCreator(PDECoreGetBundleName());
  IconRef icon = nullptr;
  if (url && MyRegisterIconRefFromURL(creator, iconType, url, &icon) == 0 && icon) {
    status = iconControl ? SetIconContent(iconControl, icon) : paramErr;
    if (status == 0) {
      ShowControl(iconControl);
      Draw1Control(iconControl);
    }
    MyUnregisterIconRef(creator, iconType, icon);  // the control holds its own reference
  }
  // The control is shown even when no icon could be set.
  if (iconControl) ShowControl(iconControl);
  if (url) CFRelease(url);
  if (path) CFRelease(path);
  if (folder) CFRelease(folder);
  return status;
}

// The status is that of finding the icon; whether the control accepted it is not reported. The
// release balances the reference from GetIconRef.
OSStatus PDECoreSetIconSystemArgument(ControlRef iconControl, OSType iconType) {
  IconRef icon = nullptr;
  OSStatus status = GetIconRef(kOnSystemDisk, kSystemIconsCreator, iconType, &icon);
  if (status != 0 || !icon) return status;
  if (iconControl) SetIconContent(iconControl, icon);
  ReleaseIconRef(icon);
  return status;
}

// QuickTime opens the file through a data reference, and an importer decodes it. The importer is
// closed before the handle it reads from is disposed of. The caller must release the image.
CGImageRef MyCreateImageFromURL(CFURLRef url) {
  Handle dataRef = nullptr;
  OSType dataRefType = 0;
  if (QTNewDataReferenceFromCFURL(url, 0, &dataRef, &dataRefType) != 0 || !dataRef) return nullptr;
  ComponentInstance importer = nullptr;
  CGImageRef image = nullptr;
  if (GetGraphicsImporterForDataRef(dataRef, dataRefType, &importer) == 0 && importer) {
    if (GraphicsImportCreateCGImage(importer, &image,
                                    kGraphicsImportCreateCGImageUsingCurrentSettings) != 0)
      image = nullptr;
    CloseComponent(importer);
  }
  DisposeHandle(dataRef);
  return image;
}

// An image that cannot be loaded draws nothing, and the result is still 0.
OSStatus MyDrawImageFileToContext(CGContextRef context, CGRect rect, CFURLRef url) {
  CGImageRef image = MyCreateImageFromURL(url);
  if (image) {
    CGContextDrawImage(context, rect, image);
    CGImageRelease(image);
  }
  return 0;
}

// Control bounds count down from the top, the CGRect up from the bottom. In a port with bottom
// 400, a control from top 50 to bottom 80 gets the y origin 400 - 80 = 320 and height 30.
CGRect MyGetControlCGRect(WindowRef window, ControlRef control) {
  Rect port = {}, bounds = {};
  GetWindowPortBounds(window, &port);
  GetControlBounds(control, &bounds);
  return CGRectMake(bounds.left, port.bottom - bounds.bottom, bounds.right - bounds.left,
                    bounds.bottom - bounds.top);
}

// The free matches the calloc in MyCreateCustomImage; the data provider calls this when its last
// reference goes.
void MyProviderReleaseBuffer(void *info, const void *data, size_t size) {
  (void)info;
  (void)size;
  std::free(const_cast<void *>(data));
}

// Lets draw paint into a cleared bitmap and wraps the same memory as an image without copying it.
// A non-zero result from draw gives NULL. The caller must release the image.
CGImageRef MyCreateCustomImage(size_t width, size_t height, size_t bitsPerComponent,
                               size_t pixelSize, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                               void *userValue, MyCustomImageDrawProc draw) {
  if (!width || !height || !pixelSize || !draw) return nullptr;
  // Dividing first catches an overflow before the products below are formed; a wrapped size would
  // allocate a buffer too small for the drawing.
  if (height > SIZE_MAX / width || width * height > SIZE_MAX / pixelSize) return nullptr;
  size_t rowBytes = width * pixelSize;
  size_t size = rowBytes * height;
  void *buffer = std::calloc(1, size);
  if (!buffer) return nullptr;
  // Only a colour space made here is released at the end; one passed in stays the caller's.
  CGColorSpaceRef ownSpace = space ? nullptr : CGColorSpaceCreateDeviceRGB();
  CGColorSpaceRef useSpace = space ? space : ownSpace;
  CGContextRef context =
      CGBitmapContextCreate(buffer, width, height, bitsPerComponent, rowBytes, useSpace, bitmapInfo);
  CGImageRef image = nullptr;
  if (context) {
    CGRect rect = CGRectMake(0, 0, width, height);
    CGContextClearRect(context, rect);
    if (draw(context, rect, userValue) == 0) {
      CGContextFlush(context);
      CGDataProviderRef provider =
          CGDataProviderCreateWithData(nullptr, buffer, size, MyProviderReleaseBuffer);
      if (provider) {
        buffer = nullptr;  // the provider frees it now
        // The pixel size is in bytes: the image wants bits.
        image = CGImageCreate(width, height, bitsPerComponent, pixelSize * 8, rowBytes, useSpace,
                              bitmapInfo, provider, nullptr, false, kCGRenderingIntentDefault);
        // The image keeps its own reference to the provider, so the pixels live as long as the
        // image. If no image was made, this release frees them.
        CGDataProviderRelease(provider);
      }
    }
    CGContextRelease(context);
  }
  // Still set only when no provider took the buffer over, so it is freed exactly once.
  if (buffer) std::free(buffer);
  if (ownSpace) CGColorSpaceRelease(ownSpace);
  return image;
}

}  // extern "C"
