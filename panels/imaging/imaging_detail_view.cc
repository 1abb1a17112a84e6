// The Imaging panel's detail view.
#include "imaging_detail_view.h"

#include <string.h>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "imaging_plugin.h"
#include "preview/paper_view.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"

namespace {

// Draws a picture for the ticket's colour mode and image type in a nib control, or just embeds a
// fixed nib page, as the product's customization list says. Initialize reads the view type and the
// two PPD options, embeds the nib and installs the draw handler; Update turns the current choices
// into a code, the code into a file, and loads that file; the handler paints the loaded image. The
// view's address is the handler's user data, so the struct must stay where it is until Finalize
// has removed the handler.
struct TypeCode {
  const char *name;
  SInt32 code;
};
// Codes 6 and 8 have no name here and no file in kImageFileTable.
const TypeCode kImageTypeCodes[] = {{"Document", 1}, {"DTP", 2},    {"CAD", 3},    {"Photo", 4},
                                    {"Presen", 5},   {"Web", 7},    {"Custom", 9}};
// Moves a code to the "_Mono" rows of the file table: Photo is 4, and 4 + 256 = 260 finds
// "Photo_Mono.tif".
constexpr SInt32 kGrayscaleOffset = 256;

struct PictureFile {
  SInt32 code;
  CFStringRef file;
};
const PictureFile kImageFileTable[] = {
    {1, CFSTR("Auto.tif")},        {2, CFSTR("DTP.tif")},          {3, CFSTR("CAD.tif")},
    {4, CFSTR("Photo.tif")},       {5, CFSTR("Presen.tif")},       {7, CFSTR("Web.tif")},
    {9, CFSTR("Custom.tif")},      {257, CFSTR("Auto_Mono.tif")},  {258, CFSTR("DTP_Mono.tif")},
    {259, CFSTR("CAD_Mono.tif")},  {260, CFSTR("Photo_Mono.tif")}, {261, CFSTR("Presen_Mono.tif")},
    {263, CFSTR("Web_Mono.tif")},  {265, CFSTR("Custom_Mono.tif")},
};

// A null on either side counts as different, even when both are null.
bool EqualIgnoringCase(CFStringRef a, const char *b) {
  if (!a || !b) return false;
  CFStringRef other = CFStringCreateWithCString(kCFAllocatorDefault, b, kCFStringEncodingUTF8);
  bool same = other && CFStringCompare(a, other, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
  if (other) CFRelease(other);
  return same;
}

// The ticket's choice, else the option's default, else NULL.
CFStringRef CurrentChoice(PMPrintSession session, CFStringRef keyword, const PPDUIOption *option) {
  // Without the option the result is NULL even if the ticket holds a string for the keyword.
  if (!option) return nullptr;
  CFMutableDictionaryRef dict = GetPPDDict(session);
  CFTypeRef value = dict ? CFDictionaryGetValue(dict, keyword) : nullptr;
  // Borrowed from the ticket dictionary, so the caller must not release it.
  if (value && CFGetTypeID(value) == CFStringGetTypeID()) return static_cast<CFStringRef>(value);
  return PPDUIOptionGetDefaultKey(option);
}

// A missing section, a value that is not a string and an unknown word all give
// kImageDetailViewNone.
SInt32 ReadViewType(PMPrintSession session) {
  CFDictionaryRef section =
      MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kImagingPluginName);
  SInt32 type = kImageDetailViewNone;
  CFTypeRef value = section ? CFDictionaryGetValue(section, CFSTR("DetailViewType")) : nullptr;
  if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
    auto text = static_cast<CFStringRef>(value);
    if (EqualIgnoringCase(text, "Pict")) type = kImageDetailViewPicture;
    else if (EqualIgnoringCase(text, "List")) type = kImageDetailViewList;
  }
  if (section) CFRelease(section);
  return type;
}

// Clears pointer and code together, so the draw handler finds no released image and Update does
// not take the old code as loaded.
void ForgetPicture(ImageDetailView *v) {
  if (v->picture) CGImageRelease(v->picture);
  v->picture = nullptr;
  v->pictureCode = 0;
}

}  // namespace

extern "C" {

SInt32 ImageDetailViewPictureCode(CFStringRef selectColor, CFStringRef originalImageType) {
  SInt32 code = 0;
  // The names differ from each other, so at most one row matches. "Web" with "Grayscale" gives 7 +
  // 256 = 263; an unknown type with "Grayscale" gives 256, which has no file.
  for (const TypeCode &t : kImageTypeCodes)
    if (EqualIgnoringCase(originalImageType, t.name)) code = t.code;
  if (EqualIgnoringCase(selectColor, "Grayscale")) code += kGrayscaleOffset;
  return code;
}

// Returns a constant string that the caller does not release.
CFStringRef ImageDetailViewPictureFile(SInt32 code) {
  for (const PictureFile &f : kImageFileTable)
    if (f.code == code) return f.file;
  return nullptr;
}

OSStatus ImageDetailViewInitializeArgument(ImageDetailView *v, ControlRef detailGroup, PMPrintSession session) {
  if (!v) return 0;
  // Overwrites whatever the struct held without releasing it, so a view that is already in use
  // needs ImageDetailViewFinalize first.
  memset(v, 0, sizeof *v);
  v->detailGroup = detailGroup;
  ppd_file_t *ppd = nullptr;
  if (GetPPDReference(session, &ppd) == 0 && ppd) {
    v->selectColor = CreatePPDUIOption(ppd, "SelectColor", session);
    v->originalImageType = CreatePPDUIOption(ppd, "OriginalImageType", session);
  }
  FreePPDReference();
  // Stored before the group test, so the type is known even when there is no group to embed into.
  v->viewType = ReadViewType(session);
  if (!detailGroup) return 0;
  if (v->viewType == kImageDetailViewList) {
    EmbedControlsFromNib(kImagingPluginName, CFSTR("DetailInfo2"), detailGroup);
  } else if (v->viewType == kImageDetailViewPicture) {
    EmbedControlsFromNib(kImagingPluginName, CFSTR("DetailInfo1"), detailGroup);
    WindowRef root = PDECoreGetRootWindowArgument(session);
    ControlID id = {kImagingSignature, kImageDetailPictureControlID};
    ControlRef picture = nullptr;
    // If the control is not found, no handler is installed and Update has nothing to redraw.
    if (root && GetControlByID(root, &id, &picture) == 0 && picture) {
      v->pictureControl = picture;
      static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
      v->drawUPP = NewEventHandlerUPP(ImageDetailViewControlDrawEvent);
      InstallControlEventHandler(picture, v->drawUPP, 1, kDraw, v, &v->drawHandler);
    }
    CFStringRef pict = PDECoreCopyPictDirectoryPathString();
    if (pict) {
      CFStringRef path = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"), pict,
                                                  kImagingPluginName);
      if (path) {
        // The folder is the picture directory plus the plug-in name; true marks the URL as a
        // directory.
        v->pictureFolder = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
        CFRelease(path);
      }
      CFRelease(pict);
    }
  }
  return 0;
}

OSStatus ImageDetailViewUpdateArgument(ImageDetailView *v, PMPrintSession session) {
  // Work is done only for an embedded panel in detail state with the picture type, so no image is
  // loaded while the view is not showing.
  if (!v || !PDECoreIsEmbededArgument(session) || PDECoreGetViewStateArgument(session) != kPDEViewDetail ||
      v->viewType != kImageDetailViewPicture)
    return 0;
  CFStringRef color = CurrentChoice(session, CFSTR("SelectColor"), v->selectColor);
  CFStringRef type = CurrentChoice(session, CFSTR("OriginalImageType"), v->originalImageType);
  SInt32 code = ImageDetailViewPictureCode(color, type);
  // The same code with a loaded image needs no work. If the last load failed, picture is null and
  // the load is tried again.
  if (code == v->pictureCode && v->picture) return 0;
  // Done before the file lookup, so a code without a file leaves no earlier picture behind.
  ForgetPicture(v);
  if (CFStringRef file = ImageDetailViewPictureFile(code)) {
    v->pictureCode = code;
    if (v->pictureFolder) {
      CFStringRef folder = CFURLCopyFileSystemPath(v->pictureFolder, kCFURLPOSIXPathStyle);
      CFStringRef path = folder ? CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"), folder, file)
                                : nullptr;
      CFURLRef url = path ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false)
                          : nullptr;
      if (url) {
        v->picture = MyCreateImageFromURL(url);
        CFRelease(url);
      }
      if (path) CFRelease(path);
      if (folder) CFRelease(folder);
    }
  }
  // Redrawn even when nothing was loaded, so that the plain grey box replaces the former picture.
  if (v->pictureControl) Draw1Control(v->pictureControl);
  return 0;
}

OSStatus ImageDetailViewFinalize(ImageDetailView *v) {
  if (!v) return 0;
  DeletePPDUIOption(v->selectColor);
  DeletePPDUIOption(v->originalImageType);
  v->selectColor = v->originalImageType = nullptr;
  // The handler goes before its UPP and before the picture, since a draw event would use both.
  // Clearing the fields keeps a second call from releasing them twice.
  if (v->drawHandler) RemoveEventHandler(v->drawHandler);
  if (v->drawUPP) DisposeEventHandlerUPP(v->drawUPP);
  v->drawHandler = nullptr;
  v->drawUPP = nullptr;
  if (v->pictureFolder) CFRelease(v->pictureFolder);
  v->pictureFolder = nullptr;
  ForgetPicture(v);
  return 0;
}

OSStatus ImageDetailViewControlDrawEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *v = static_cast<ImageDetailView *>(userData);
  if (!v || !event || GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw)
    return eventNotHandledErr;
  ControlRef control = nullptr;
  // Falls back to the stored control when the event names none.
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                        &control) != 0 || !control)
    control = v->pictureControl;
  ControlID id = {0, 0};
  if (!control || GetControlID(control, &id) != 0 || id.id != kImageDetailPictureControlID)
    return eventNotHandledErr;
  CGContextRef context = nullptr;
  // Nothing is drawn without a context in the event's paper view parameter.
  if (GetEventParameter(event, kPaperViewDrawContextParam, kPaperViewDrawContextParam, nullptr, sizeof context,
                        nullptr, &context) != 0 || !context)
    return eventNotHandledErr;
  const CGRect rect = MyGetControlCGRect(GetControlOwner(control), control);
  CGContextSaveGState(context);
  CGContextSetRGBFillColor(context, 0.6, 0.6, 0.6, 1);
  // The grey fill shows where there is no picture or where the picture is transparent.
  CGContextFillRect(context, rect);
  if (v->picture) CGContextDrawImage(context, rect, v->picture);
  // An inactive or disabled control gets a white veil of 30 percent: grey 0.6 becomes 0.6 x 0.7 +
  // 0.3 = 0.72.
  if (!IsControlActive(control) || !IsControlEnabled(control)) {
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.3);
    CGContextFillRect(context, rect);
  }
  CGContextRestoreGState(context);
  // Reported as not handled even after drawing, so the event goes on to the next handler.
  return eventNotHandledErr;
}

}  // extern "C"
