// The Imaging panel's detail view: shown in the core's detail group instead
// of the sheet preview, either a static information view ("DetailViewType"
// "List") or a picture of the chosen colour mode and image type ("Pict").
//
// Include as "imaging_detail_view.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_IMAGING_DETAIL_VIEW_H
#define PANELS_IMAGING_IMAGING_DETAIL_VIEW_H

#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"
#include "graphics.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { kImageDetailViewNone = 0, kImageDetailViewList = 1, kImageDetailViewPicture = 2 };
enum { kImageDetailPictureControlID = 2100 };

typedef struct ImageDetailView {
  ControlRef detailGroup;
  SInt32 viewType;
  ControlRef pictureControl;
  CFURLRef pictureFolder;  // owned
  SInt32 pictureCode;      // 0 none
  CGImageRef picture;      // owned
  EventHandlerUPP drawUPP;
  EventHandlerRef drawHandler;
  PPDUIOption *selectColor;        // owned; NULL without the option
  PPDUIOption *originalImageType;  // owned; NULL without the option
} ImageDetailView;

OSStatus ImageDetailViewInitializeArgument(ImageDetailView *view, ControlRef detailGroup, PMPrintSession session);
OSStatus ImageDetailViewUpdateArgument(ImageDetailView *view, PMPrintSession session);
OSStatus ImageDetailViewFinalize(ImageDetailView *view);
OSStatus ImageDetailViewControlDrawEvent(EventHandlerCallRef call, EventRef event, void *userData);

// The picture code of a colour mode and image type choice: the type's code
// (Document 1, DTP 2, CAD 3, Photo 4, Presen 5, Web 7, Custom 9, else 0),
// plus 256 for "Grayscale". The file of a code, NULL when none.
SInt32 ImageDetailViewPictureCode(CFStringRef selectColor, CFStringRef originalImageType);
CFStringRef ImageDetailViewPictureFile(SInt32 code);

#ifdef __cplusplus
}
#endif

#endif
