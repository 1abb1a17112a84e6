// The sheet preview of the core frame (control group 2000): a picture of up
// to ten stacked layer images chosen from the current settings, the paper
// names, the copies, eight setting icons and the N-up text. Every picture and
// icon is a file of the model package, found by a name built from the
// settings:
//   layers  <Pict>/pv_tif/<layer folder><name>.tif
//   icons   <Icons>/pv/<icon folder><name>.icns
//
// The record lives in the panel's PDECoreContext; the core initializes it
// when it embeds its frame, refreshes it while the pane is open in the paper
// view, and finalizes it with the context.
//
// Include as "preview/paper_view.h" (include dir pdekit/) or "paper_view.h".
#ifndef PDEKIT_PREVIEW_PAPER_VIEW_H
#define PDEKIT_PREVIEW_PAPER_VIEW_H

#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"
#include "core/core_parts.h"
#include "graphics.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kPaperViewControlCount = 15,
  kPaperViewLayerCount = 10,
  kPaperViewIconCount = 8
};

// Positions in PaperView.controls, in the order of kPaperViewControlTable.
enum {
  kPaperViewCtlGroup = 0,         // 2000 'grpb'
  kPaperViewCtlPicture,           // 2100 'pict'
  kPaperViewCtlPaperName,         // 2201 'stxt'
  kPaperViewCtlOutputPaperName,   // 2202 'stxt'
  kPaperViewCtlArrow,             // 2203 'parr'
  kPaperViewCtlCopies,            // 2204 'stxt'
  kPaperViewCtlNupText,           // 2205 'stxt'
  kPaperViewCtlIconFirst          // 2212, 2211, 2213 ... 2218: icon slots 0 to 7
};

typedef struct PaperViewControlRow {
  SInt32 controlID;
  OSType kind;
} PaperViewControlRow;
extern const PaperViewControlRow kPaperViewControlTable[kPaperViewControlCount];

// Layers from bottom to top (positions in layerDef).
enum {
  kPaperLayerBackground = 0,
  kPaperLayerBase,
  kPaperLayerPrint,
  kPaperLayerPoster,
  kPaperLayerBorder1,
  kPaperLayerBorder2,
  kPaperLayerDuplex,
  kPaperLayerBind,
  kPaperLayerPunch,
  kPaperLayerStaple
};

// Icon slots.
enum {
  kPaperIconLayout = 0,
  kPaperIconJobManage,
  kPaperIconSetting1,
  kPaperIconSetting2,
  kPaperIconImaging,
  kPaperIconAuthentication,
  kPaperIconAccountTrack,
  kPaperIconCopyProtect
};

typedef struct PaperView PaperView;

// Name getters of icon slots 2 and 3: append their sub-folder and name to
// path; false means no icon.
typedef Boolean (*PaperViewNameGetter)(PaperView *view, CFMutableStringRef path, OSType *iconType);

struct PaperView {
  ControlRef controls[kPaperViewControlCount];  // borrowed from the core frame
  PPDUIOption pageSizes;                        // the PPD's "PageSize", owned

  Boolean nupValid;        // the n-up reader succeeded or gave 1
  Boolean nupLayoutKnown;  // the layout direction could be read
  Boolean booklet;
  Boolean poster;
  Boolean posterBorder;
  Boolean combination;  // combination of two
  Boolean layoutBorder;
  Boolean duplex;
  Boolean punch;
  Boolean staple;
  Boolean copiesKnown;

  SInt32 colour;            // 0 fixed colour, 1 colour, 2 monochrome
  SInt32 imageType;         // -1 none, 0 "Document" ... 7 "Web"
  SInt32 orientation;       // 1 portrait, 2 landscape, 3 and 4 reversed
  SInt32 bookletType;       // 0 none, 1 top, 2 bottom, 3 right, 4 left
  SInt32 posterType;        // 0 none, 2, 3, 4 tiles per side
  SInt32 combinationType;   // 0 none, 1 "2in1" ... 6 "2repeatreD"
  SInt32 pagesPerSheet;     // 1 when the layout is off
  SInt32 layoutDirection;   // 1, 3, 5, 6
  SInt32 duplexType;        // 1 "Double"
  SInt32 borderType;        // 1 to 4
  SInt32 bindingSide;       // 0 left, 1 right, 2 top, 3 bottom
  SInt32 punchOption;       // 1 "2holes", 2 "3holes", 3 "4holes"
  SInt32 stapleOption;      // 1 "1StapleLeft", 2 "1StapleRight", 3 "2Staples"
  SInt32 copies;            // the copies last shown
  SInt32 outputMethod;      // 0 "Off" ... 6 "AuthPrint"
  SInt32 fold;              // 0 none ... 6 tri-fold
  SInt32 authentication;    // 1 on, 0 off, -1 unknown
  SInt32 accountTrack;
  SInt32 copyProtect;
  SInt32 copyProtectOption; // 0, 1, 4 ... 7, -1 none
  Boolean watermark;
  Boolean form;
  Boolean provided2in1;
  Boolean providedFold;
  Boolean providedWMark;
  Boolean providedForm;

  PMPrintSession session;
  PaperViewNameGetter settingGetters[2];            // slots 2 and 3
  CFMutableStringRef iconPaths[kPaperViewIconCount];  // last icon file per slot, owned
  CFStringRef paperName;
  Boolean paperNameOwned;
  CFStringRef outputPaperName;  // owned while set
  CFURLRef layerURLs[kPaperViewLayerCount];      // owned
  CGImageRef layerImages[kPaperViewLayerCount];  // owned
  EventHandlerUPP drawUPP;
  EventHandlerRef drawHandler;
};

// Until the toolbox header names it: the draw event's CGContextRef
// parameter (name and type 'cntx'), the context of the window's port with a
// bottom-left origin.
enum : UInt32 { kPaperViewDrawContextParam = TESSARO_FOURCC('c', 'n', 't', 'x') };

// ---- Life cycle ------------------------------------------------------------------------------
// Binds the sub-controls of the session's paper-view group, installs the
// draw handler on the picture, sets the initial state. 0.
OSStatus PaperViewInitializeArgument(PaperView *view, PMPrintSession session);
// Removes the handler and releases everything the record holds; the record
// is left empty (a zeroed or already finalized record is fine). 0.
OSStatus PaperViewFinalize(PaperView *view);
// Re-reads the settings, updates the texts and reloads changed layers;
// nothing before the core is initialized. 0.
OSStatus PaperViewUpdate(PaperView *view);
// Updates the eight icons and the N-up text; nothing before the core is
// initialized. 0.
OSStatus IconViewUpdate(PaperView *view);
// The sheet preview of a context (its part record), NULL without one.
PaperView *PaperViewOfContext(PDECoreContext *context);
// The preview's part of the core: initialized when the panel is embedded,
// redrawn by Update while the paper view is shown, finalized with the context.
extern const PDECorePartOps kPaperViewPart;

// Control-draw handler of the picture: draws the loaded layers bottom to top
// into the control's rectangle of the context the event carries; always
// eventNotHandledErr.
OSStatus PaperViewControlDrawEvent(EventHandlerCallRef callRef, EventRef event, void *userData);

// ---- Name builders -----------------------------------------------------------------------------
// Layer builders append the file name (without ".tif") to path; false: the
// layer shows nothing.
typedef Boolean (*PaperViewLayerBuilder)(PaperView *view, CFMutableStringRef path);
typedef struct PaperViewLayerDef {
  PaperViewLayerBuilder builder;
  const char *folder;  // under "pv_tif/"
} PaperViewLayerDef;
extern const PaperViewLayerDef layerDef[kPaperViewLayerCount];

Boolean DrawLayerBack(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerBase(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerPrint(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerPoster(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerBorder1(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerBorder2(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerDuplex(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerBind(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerPunch(PaperView *view, CFMutableStringRef path);
Boolean DrawLayerStaple(PaperView *view, CFMutableStringRef path);

// Icon builders append the file name (without ".icns") to path and name the
// slot and icon type; false: the slot is hidden.
typedef Boolean (*PaperViewIconBuilder)(PaperView *view, CFMutableStringRef path, SInt32 *slot,
                                        OSType *iconType);
typedef struct PaperViewIconDef {
  PaperViewIconBuilder builder;
  const char *folder;  // under "pv/"; "" for slots 2 and 3, whose getters add one
} PaperViewIconDef;
extern const PaperViewIconDef iconDef[kPaperViewIconCount];

Boolean DrawLayoutIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawJobManageIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawSetting1Icon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawSetting2Icon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawImagingIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawAuthenticIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawAccountTrackIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);
Boolean DrawCopyProtectIcon(PaperView *view, CFMutableStringRef path, SInt32 *slot, OSType *iconType);

Boolean GetIconName2in1(PaperView *view, CFMutableStringRef path, OSType *iconType);
Boolean GetIconNameFold(PaperView *view, CFMutableStringRef path, OSType *iconType);
Boolean GetIconNameWMark(PaperView *view, CFMutableStringRef path, OSType *iconType);
Boolean GetIconNameForm(PaperView *view, CFMutableStringRef path, OSType *iconType);
Boolean GetIconNameWMarkForm(PaperView *view, CFMutableStringRef path, OSType *iconType);

// The getters PaperViewUpdate chooses for slots 2 and 3 from what the model
// offers (NULL: no icon).
PaperViewNameGetter GetSettingProc1(PaperView *view);
PaperViewNameGetter GetSettingProc2(PaperView *view);

// True when the sheet lies horizontally with the combination of two off:
// portrait (1, 3) with 2 or 6 pages per sheet, landscape (2, 4) with 1, 4, 9
// or 16.
Boolean IsRotateForDirNup(SInt32 orientation, UInt32 pagesPerSheet);

#ifdef __cplusplus
}
#endif

#endif
