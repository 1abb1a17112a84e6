// The sheet preview's record: binding to the core frame, refreshing the
// texts and layers from the settings, the icons, drawing, and release.
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/control_utils.h"
#include "controls/option_readers.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "preview_internal.h"
#include "store/ticket_access.h"
#include "util.h"

namespace {

// Icons of the preview are registered under the Finishing panel's creator in
// every panel; the registration lasts only while the icon is set.
constexpr OSType kPreviewIconCreator = TESSARO_FOURCC('T', 'S', 'F', 'n');
// A constant string that must not be released; FindPaperNames stores a copy of it, so the record
// can treat every paper name alike.
const CFStringRef kUnknownPaper = CFSTR("(Unknown Paper)");
// Paper names get up to two lines of their controls.
constexpr SInt16 kPaperNameLines = 2;

// The version is compared as a hexadecimal number: 0x1039 is still before the limit, 0x1040 is
// not.
bool Before104() { return GetSystemVersion() <= 0x103F; }

// Null when the core frame has no such control, so callers test the result. The position must be
// below kPaperViewControlCount.
ControlRef Control(const PaperView *v, int position) { return v->controls[position]; }

// The caller releases the result. A null folder is skipped and the path then begins with middle.
CFMutableStringRef NewPath(CFStringRef folder, const char *middle, const char *sub) {
  CFMutableStringRef path = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (!path) return nullptr;
  if (folder) CFStringAppend(path, folder);
  preview::Append(path, std::string(middle) + sub);
  return path;
}

void ReadState(PaperView *v) {
  PMPrintSession s = v->session;
  GetSelectColor(s, &v->colour);
  // Read through a local so that a failed read keeps the orientation of the last update, or the
  // initial 1.
  SInt32 orientation = v->orientation;
  if (GetDocumentOrientation(s, &orientation) == 0) v->orientation = orientation;

  GetBookletType(s, &v->bookletType);
  // The on/off flags are derived from the type just read, so each must follow its reader; any
  // nonzero type counts as on.
  v->booklet = v->bookletType != 0;
  GetPosterType(s, &v->posterType);
  v->poster = v->posterType != 0;
  v->posterBorder = bGetPosterBorder(s);
  Get2in1Type(s, &v->combinationType);
  v->combination = v->combinationType != 0;

  SInt32 faces = 1;
  OSStatus status = GetNupFaces(s, &faces);
  v->pagesPerSheet = faces;
  // A reader that fails but leaves the count at 1 still counts as valid, since one page per sheet
  // needs no layout. A failure with a count of 4, say, makes the value invalid.
  v->nupValid = status == 0 || faces == 1;
  SInt32 direction = 1;
  v->nupLayoutKnown = GetNupLayout(s, &direction) == 0;
  v->layoutDirection = direction;
  SInt32 border = 0;
  status = GetBorderType(s, &border);
  // A failed read or a value outside 1 to 4 means no border, and borderType is then 0, so no stale
  // type reaches the border layers.
  v->layoutBorder = status == 0 && border >= 1 && border <= 4;
  v->borderType = v->layoutBorder ? border : 0;

  GetDuplexType(s, &v->duplexType);
  v->duplex = v->duplexType != 0;
  GetBindPosition(s, &v->bindingSide);
  v->punch = bGetPunch(s);
  GetPunchOption(s, &v->punchOption);
  v->staple = bGetStaple(s);
  GetStapleOption(s, &v->stapleOption);

  GetOutputMethod(s, &v->outputMethod);
  GetFold(s, &v->fold);
  GetOriginalImageType(s, &v->imageType);
  GetAuthentication(s, &v->authentication);
  GetAccountTrack(s, &v->accountTrack);
  GetCopyProtect(s, &v->copyProtect);
  GetJimonModeHideOption(s, &v->copyProtectOption);
  v->watermark = bGetWMark(s);
  v->form = bGetForm(s);
  v->provided2in1 = bIsProvided2in1Argument(s);
  v->providedFold = bIsProvidedFoldArgument(s);
  v->providedWMark = bIsProvidedWMarkArgument(s);
  v->providedForm = bIsProvidedFormArgument(s);
}

// Clears the fields after releasing them, so it can be called repeatedly, as FindPaperNames,
// UpdateTexts and PaperViewFinalize do.
void ReleasePaperNames(PaperView *v) {
  if (v->paperName && v->paperNameOwned) CFRelease(v->paperName);
  v->paperName = nullptr;
  v->paperNameOwned = false;
  if (v->outputPaperName) CFRelease(v->outputPaperName);
  v->outputPaperName = nullptr;
}

// Prefers the readable alias to the PPD key and may return null. The caller copies the result and
// does not release it.
CFStringRef DefaultPaperName(const PaperView *v) {
  CFStringRef alias = PPDUIOptionGetDefaultAlias(&v->pageSizes);
  return alias ? alias : PPDUIOptionGetDefaultKey(&v->pageSizes);
}

// The document's paper name and the output paper name, both retained.
void FindPaperNames(PaperView *v) {
  // The fields are overwritten below, so names still held must be released first.
  ReleasePaperNames(v);
  PMPrintSession s = v->session;
  CFStringRef paper = kUnknownPaper;
  bool matchesNone = false;

  CFStringRef document = nullptr;
  Boolean documentOwned = false;
  if (GetDocumentPaperName(s, &document, &documentOwned) != 0) document = nullptr;
  PMRect rect = {};
  const bool haveRect = GetDocumentPaperRect(s, &rect) == 0;
  CFStringRef choice = nullptr;
  // The first match wins: a PPD size that fits the document's rectangle, then a custom size within
  // range, then the fallback for the system version. The placeholder stays if the chosen case has
  // no name to offer.
  if (haveRect && PPDPaperSizeFindAdjustedPMRect(&v->pageSizes, &rect, v->orientation, &choice) && choice) {
    CFStringRef alias = PPDUIOptionKeyToAlias(&v->pageSizes, choice);
    paper = alias ? alias : choice;
  } else if (haveRect && IsCustomPaperSizeWithinRange(s, &rect, v->orientation)) {
    if (document) paper = document;
  } else if (Before104()) {
    if (CFStringRef name = DefaultPaperName(v)) paper = name;
  } else {
    if (document) paper = document;
    // Set only on newer systems, where the sheet shows two names: the document keeps its own name
    // and the output falls back to the PPD's default below.
    matchesNone = true;
  }
  // The copy gives the record its own reference, whether the name came from the constant, the PPD
  // or the document.
  v->paperName = CFStringCreateCopy(kCFAllocatorDefault, paper);
  v->paperNameOwned = v->paperName != nullptr;

  if (!Before104()) {
    // The output paper equals the document's unless fit-to-page names a destination or no PPD or
    // custom size matched. An unmatched document thus shows its own name first and the default
    // paper as output.
    CFStringRef output = v->paperName;
    CFStringRef destination = nullptr;
    if (IsDocumentUseFitToPage(s) && GetDestinationPaperName(s, &destination) == 0 && destination) {
      output = destination;
    } else if (matchesNone) {
      if (CFStringRef name = DefaultPaperName(v)) output = name;
    }
    v->outputPaperName = output ? CFStringCreateCopy(kCFAllocatorDefault, output) : nullptr;
  }
  // Released only now because paper may have pointed at this string until it was copied.
  if (document && documentOwned) CFRelease(document);
}

void UpdateTexts(PaperView *v) {
  FindPaperNames(v);
  if (ControlRef c = Control(v, kPaperViewCtlPaperName); c && v->paperName)
    SetStaticTextTruncCFString(c, v->paperName, kPaperNameLines, false);
  if (!Before104()) {
    if (ControlRef c = Control(v, kPaperViewCtlOutputPaperName); c && v->outputPaperName)
      SetStaticTextTruncCFString(c, v->outputPaperName, kPaperNameLines, false);
  }
  // The names serve only to fill the two texts, so the record holds none between updates.
  ReleasePaperNames(v);

  SInt32 copies = 0;
  v->copiesKnown = GetNumberOfCopies(v->session, &copies) == 0 && copies > 0;
  // The text is rewritten only when the number changes. The record starts with 0 copies, so the
  // first valid count, even 1, differs and is shown as "x 1". A failed read leaves the last text
  // standing.
  if (v->copiesKnown && copies != v->copies) {
    v->copies = copies;
    if (ControlRef c = Control(v, kPaperViewCtlCopies)) {
      CFStringRef text = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("x %d"), int(copies));
      if (text) {
        SetStaticTextCFString(c, text, true);
        CFRelease(text);
      }
    }
  }
}

// Two nulls are equal, so a layer that stays empty is not reported as changed. The null test must
// come first because CFEqual does not accept null.
bool SameURL(CFURLRef a, CFURLRef b) {
  if (!a || !b) return a == b;
  return CFEqual(a, b);
}

// Rebuilds every layer's file; true when any layer's file changed.
bool ReloadLayers(PaperView *v) {
  CFStringRef folder = PDECoreCopyPictDirectoryPathString();
  bool changed = false;
  for (int i = 0; i < kPaperViewLayerCount; ++i) {
    CFURLRef url = nullptr;
    CFMutableStringRef path = NewPath(folder, "/pv_tif/", layerDef[i].folder);
    // If the builder declines, url stays null; the comparison below then clears a picture shown
    // earlier.
    if (path && layerDef[i].builder(v, path)) {
      CFStringAppend(path, CFSTR(".tif"));
      url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
    }
    if (path) CFRelease(path);
    // Comparing the file's URL avoids decoding a picture again on each update. It also means that
    // a file replaced under the same name is not read again while the layer keeps that URL.
    if (SameURL(url, v->layerURLs[i])) {
      // The picture is already loaded (or known to be missing).
      if (url) CFRelease(url);
      continue;
    }
    changed = true;
    if (v->layerURLs[i]) CFRelease(v->layerURLs[i]);
    if (v->layerImages[i]) CGImageRelease(v->layerImages[i]);
    // The record takes over the reference, so url is not released here. It is stored even if the
    // image fails to load, which keeps the next update from trying again.
    v->layerURLs[i] = url;
    // A missing or unreadable picture leaves the layer empty.
    v->layerImages[i] = url ? MyCreateImageFromURL(url) : nullptr;
  }
  if (folder) CFRelease(folder);
  return changed;
}

// Loads an icon file into the control of a slot. Slots 0 to 7 map to control positions 7 to 14. If
// the file can't be registered, the control keeps its earlier content and nothing is reported.
void SetIconFile(PaperView *v, int slot, CFStringRef path, OSType iconType) {
  ControlRef control = Control(v, kPaperViewCtlIconFirst + slot);
  if (!control) return;
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
  IconRef icon = nullptr;
  if (url && MyRegisterIconRefFromURL(kPreviewIconCreator, iconType, url, &icon) == 0 && icon) {
    ControlButtonContentInfo content = {};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = icon;
    if (SetControlData(control, kControlEntireControl, kControlIconContentTag, sizeof content, &content) == 0) {
      ShowControl(control);
      Draw1Control(control);
    }
    // The control holds its own reference.
    MyUnregisterIconRef(kPreviewIconCreator, iconType, icon);
  }
  if (url) CFRelease(url);
}

// Null for 1 and for counts without a text, which makes UpdateNupText hide the control.
CFStringRef NupTextKey(SInt32 pages) {
  switch (pages) {
    case 2: return CFSTR("icon2in1");
    case 4: return CFSTR("icon4in1");
    case 6: return CFSTR("icon6in1");
    case 9: return CFSTR("icon9in1");
    case 16: return CFSTR("icon16in1");
    default: return nullptr;
  }
}

void UpdateNupText(PaperView *v) {
  ControlRef control = Control(v, kPaperViewCtlNupText);
  if (!control) return;
  CFStringRef key = nullptr;
  // The text needs a valid count above 1 and a readable layout direction; if either is lacking,
  // the key stays null.
  if (v->nupValid && v->pagesPerSheet > 1 && v->nupLayoutKnown) key = NupTextKey(v->pagesPerSheet);
  if (!key) {
    HideControl(control);
    return;
  }
  // The key is also passed as the default value, so a missing translation shows the key itself
  // rather than nothing.
  CFStringRef text = CFBundleCopyLocalizedString(PDECoreGetBundle(), key, key, CFSTR("Core"));
  if (text) {
    SetStaticTextCFString(control, text, true);
    CFRelease(text);
  }
  ShowControl(control);
}

}  // namespace

extern "C" {

// The row numbers are the kPaperViewCtl positions, so the order must match that enum and not the
// IDs: icon slot 0 is control 2212 and slot 1 is 2211. Row 0 is the group that contains the
// others.
const PaperViewControlRow kPaperViewControlTable[kPaperViewControlCount] = {
    {2000, TESSARO_FOURCC('g', 'r', 'p', 'b')}, {2100, TESSARO_FOURCC('p', 'i', 'c', 't')},
    {2201, TESSARO_FOURCC('s', 't', 'x', 't')}, {2202, TESSARO_FOURCC('s', 't', 'x', 't')},
    {2203, TESSARO_FOURCC('p', 'a', 'r', 'r')}, {2204, TESSARO_FOURCC('s', 't', 'x', 't')},
    {2205, TESSARO_FOURCC('s', 't', 'x', 't')}, {2212, TESSARO_FOURCC('i', 'c', 'o', 'n')},
    {2211, TESSARO_FOURCC('i', 'c', 'o', 'n')}, {2213, TESSARO_FOURCC('i', 'c', 'o', 'n')},
    {2214, TESSARO_FOURCC('i', 'c', 'o', 'n')}, {2215, TESSARO_FOURCC('i', 'c', 'o', 'n')},
    {2216, TESSARO_FOURCC('i', 'c', 'o', 'n')}, {2217, TESSARO_FOURCC('i', 'c', 'o', 'n')},
    {2218, TESSARO_FOURCC('i', 'c', 'o', 'n')},
};

OSStatus PaperViewInitializeArgument(PaperView *v, PMPrintSession session) {
  if (!v) return paramErr;
  // A second embedding attempt starts from a clean record.
  PaperViewFinalize(v);
  // Must follow PaperViewFinalize, which zeroes the whole record.
  v->session = session;

  PDECoreContext *context = PDECoreGetContextArgument(session);
  // Without a context or group the control positions stay null and the function still returns 0;
  // later updates then skip the controls they can't find.
  ControlRef group = context ? context->coreControls[kCoreCtlPaperView] : nullptr;
  v->controls[kPaperViewCtlGroup] = group;
  UInt16 count = 0;
  if (group && CountSubControls(group, &count) == 0) {
    // The Control Manager numbers subcontrols from 1.
    for (UInt16 i = 1; i <= count; ++i) {
      ControlRef sub = nullptr;
      ControlID id = {};
      if (GetIndexedSubControl(group, i, &sub) != 0 || !sub || GetControlID(sub, &id) != 0) continue;
      // Starts at 1 because row 0, the group, is already bound. Only the ID is compared, not the
      // kind; unknown IDs are passed over.
      for (int row = 1; row < kPaperViewControlCount; ++row)
        if (kPaperViewControlTable[row].controlID == id.id) v->controls[row] = sub;
    }
  }
  if (Before104()) {
    if (ControlRef c = Control(v, kPaperViewCtlOutputPaperName)) HideControl(c);
    if (ControlRef c = Control(v, kPaperViewCtlArrow)) HideControl(c);
  }
  if (ControlRef picture = Control(v, kPaperViewCtlPicture)) {
    static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
    v->drawUPP = NewEventHandlerUPP(PaperViewControlDrawEvent);
    // The handler receives the record's address, so the record must neither move nor be freed
    // before PaperViewFinalize removes the handler.
    InstallControlEventHandler(picture, v->drawUPP, 1, kDraw, v, &v->drawHandler);
  }

  ppd_file_t *ppd = nullptr;
  if (GetPPDReference(session, &ppd) == 0 && ppd && SetupPPDUIOption(&v->pageSizes, ppd, "PageSize", session))
    SetupPPDPageSize(&v->pageSizes, ppd);
  // Each slot starts with an empty path. It differs from any real icon path, so the first
  // IconViewUpdate loads the icon.
  for (CFMutableStringRef &path : v->iconPaths) path = CFStringCreateMutable(kCFAllocatorDefault, 0);

  // Starting values that differ from the zeroed record; orientation 1 remains in use until the
  // document's orientation can be read.
  v->colour = 1;
  v->orientation = 1;
  v->pagesPerSheet = 1;
  return 0;
}

OSStatus PaperViewFinalize(PaperView *v) {
  if (!v) return paramErr;
  // The handler goes first because it calls through the UPP disposed of next.
  if (v->drawHandler) RemoveEventHandler(v->drawHandler);
  if (v->drawUPP) DisposeEventHandlerUPP(v->drawUPP);
  for (int i = 0; i < kPaperViewLayerCount; ++i) {
    if (v->layerURLs[i]) CFRelease(v->layerURLs[i]);
    if (v->layerImages[i]) CGImageRelease(v->layerImages[i]);
  }
  ClearPPDUIOption(&v->pageSizes);
  for (CFMutableStringRef path : v->iconPaths)
    if (path) CFRelease(path);
  ReleasePaperNames(v);
  // Zeroing is what makes a second call harmless, since every release above is guarded by a null
  // test or works on an emptied field. The controls and the session are forgotten too, so the
  // record needs initializing again before use.
  std::memset(v, 0, sizeof *v);
  return 0;
}

OSStatus PaperViewUpdate(PaperView *v) {
  if (!v) return paramErr;
  if (!PDECoreIsInitializedArgument(v->session)) return 0;
  // Comes first because the getters chosen next and the layer builders take their settings from
  // the record, not from the session.
  ReadState(v);
  v->settingGetters[0] = GetSettingProc1(v);
  v->settingGetters[1] = GetSettingProc2(v);
  UpdateTexts(v);
  ControlRef picture = Control(v, kPaperViewCtlPicture);
  // ReloadLayers runs before the visibility test, so a hidden picture still has current layers
  // when it appears. Without a picture control no images are loaded, and with no changed layer
  // nothing is redrawn.
  if (picture && ReloadLayers(v) && IsControlVisible(picture)) Draw1Control(picture);
  return 0;
}

// Works on the settings and getters that PaperViewUpdate stored in the record, so that function
// has to run first.
OSStatus IconViewUpdate(PaperView *v) {
  if (!v) return paramErr;
  if (!PDECoreIsInitializedArgument(v->session)) return 0;
  CFStringRef folder = PDECoreCopyIconDirectoryPathString();
  bool shown[kPaperViewIconCount] = {};
  for (const PaperViewIconDef &def : iconDef) {
    CFMutableStringRef path = NewPath(folder, "/pv/", def.folder);
    // Preset to an invalid slot, so a builder that returns true without naming one is ignored by
    // the range test below.
    SInt32 slot = -1;
    OSType iconType = 0;
    if (path && def.builder(v, path, &slot, &iconType) && slot >= 0 && slot < kPaperViewIconCount) {
      CFStringAppend(path, CFSTR(".icns"));
      shown[slot] = true;
      CFMutableStringRef &last = v->iconPaths[slot];
      if (!last || CFStringCompare(path, last, kCFCompareCaseInsensitive) != kCFCompareEqualTo) {
        // The path is remembered before the icon is loaded, so an icon that fails to load is not
        // tried again until its path changes.
        if (last) CFStringReplaceAll(last, path);
        SetIconFile(v, slot, path, iconType);
      }
    }
    if (path) CFRelease(path);
  }
  if (folder) CFRelease(folder);
  // Visibility is settled once all builders have run, because only then is it known which slots
  // stayed unclaimed. A hidden slot keeps its remembered path, so the same icon coming back only
  // has to be shown.
  for (int slot = 0; slot < kPaperViewIconCount; ++slot) {
    ControlRef control = Control(v, kPaperViewCtlIconFirst + slot);
    if (!control) continue;
    if (shown[slot]) ShowControl(control);
    else HideControl(control);
  }
  UpdateNupText(v);
  return 0;
}

OSStatus PaperViewControlDrawEvent(EventHandlerCallRef callRef, EventRef event, void *userData) {
  (void)callRef;
  auto *v = static_cast<PaperView *>(userData);
  if (!v || !event) return eventNotHandledErr;
  ControlRef control = nullptr;
  // If the event does not name its control, the bound picture is used instead.
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                        &control) != 0 || !control)
    control = Control(v, kPaperViewCtlPicture);
  CGContextRef context = nullptr;
  if (GetEventParameter(event, kPaperViewDrawContextParam, kPaperViewDrawContextParam, nullptr, sizeof context,
                        nullptr, &context) != 0)
    context = nullptr;
  // Without a context of the window's port there is nothing to draw into.
  if (!control || !context) return eventNotHandledErr;
  // The rectangle is taken from the control at each draw, so the picture follows a moved or
  // resized control.
  const CGRect rect = MyGetControlCGRect(GetControlOwner(control), control);
  // The context belongs to the window, so the fill colour set below must not outlast this handler.
  CGContextSaveGState(context);
  // Array order is stacking order: later images cover earlier ones. All are scaled to the same
  // rectangle, and empty layers are skipped.
  for (CGImageRef image : v->layerImages)
    if (image) CGContextDrawImage(context, rect, image);
  // An inactive or disabled picture is veiled with white at 30 percent, so black becomes a dark
  // grey of 0.3 and white stays white.
  if (!IsControlActive(control) || !IsControlEnabled(control)) {
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.3);
    CGContextFillRect(context, rect);
  }
  CGContextRestoreGState(context);
  // Returned even after drawing, so the event goes on to the control's other handlers.
  return eventNotHandledErr;
}

// The cast holds because PreviewInitialize allocates this part's record as a PaperView.
PaperView *PaperViewOfContext(PDECoreContext *context) {
  return static_cast<PaperView *>(PDECoreGetPartRecord(context, kPDECorePartPreview));
}

}  // extern "C"

namespace {

// The memory must be zeroed: PaperViewInitializeArgument begins by finalizing the record and would
// otherwise release stray pointers.
OSStatus PreviewInitialize(PDECoreContext *, void **record) {
  *record = std::calloc(1, sizeof(PaperView));
  return *record ? 0 : memFullErr;
}

OSStatus PreviewEmbed(PDECoreContext *context, void *record) {
  return PaperViewInitializeArgument(static_cast<PaperView *>(record), context->session);
}

void PreviewUpdate(PDECoreContext *context, void *record, SInt32) {
  // Nothing is read while the pane is closed or another view is shown; the next update in the
  // paper view reads all settings afresh.
  if (!context->initialized || !context->open) return;
  if (PDECoreGetViewStateArgument(context->session) != kPDEViewPaper) return;
  auto *view = static_cast<PaperView *>(record);
  // This order matters: the icons and the n-up text depend on the state this call reads.
  PaperViewUpdate(view);
  IconViewUpdate(view);
}

void PreviewFinalize(PDECoreContext *, void *record) {
  // Finalizing before the free removes the draw handler, which still holds the record's address. A
  // null record passes through both calls without effect.
  PaperViewFinalize(static_cast<PaperView *>(record));
  std::free(record);
}

}  // namespace

extern "C" const PDECorePartOps kPaperViewPart = {"preview",     PreviewInitialize, PreviewEmbed,
                                                  PreviewUpdate, nullptr,           PreviewFinalize};
