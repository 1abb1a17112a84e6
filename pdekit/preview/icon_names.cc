// The setting icons of the sheet preview: which icon file and icon type each
// of the eight slots shows for the current settings.
#include "preview_internal.h"

using preview::Append;
using preview::IconType;
using preview::Name;

namespace {

// A value outside 1 to 4 is neither portrait nor landscape, so callers cannot take "not portrait"
// to mean landscape.
bool Portrait(SInt32 o) { return o == 1 || o == 3; }
bool Landscape(SInt32 o) { return o == 2 || o == 4; }

// Pairs a name with its icon type, so a table index picks both together.
struct NamedIcon {
  const char *name;
  OSType type;
};

// A combination the tables do not list: the name stops after its first piece.
Boolean Unlisted(CFMutableStringRef path, const char *first) {
  // The result is still true, but iconType is not passed in and so keeps the caller's value.
  Append(path, std::string(first) + "_");
  return true;
}

// Common ending of a found icon: the name goes on the path, and the type is stored unless the
// caller passed NULL for it.
Boolean Finish(CFMutableStringRef path, const std::string &name, OSType type, OSType *iconType) {
  Append(path, name);
  if (iconType) *iconType = type;
  return true;
}

// A caller that does not need the slot number may pass NULL.
void SetSlot(SInt32 *slot, SInt32 value) {
  if (slot) *slot = value;
}

}  // namespace

extern "C" {

// The size is fixed by kPaperViewIconCount, so dropping a row would move the later ones up and
// leave a null function in the last place.
const PaperViewIconDef iconDef[kPaperViewIconCount] = {
    {DrawLayoutIcon, "Layout/"},
    {DrawJobManageIcon, "JobManage/"},
    {DrawSetting1Icon, ""},
    {DrawSetting2Icon, ""},
    {DrawImagingIcon, "Imaging/"},
    {DrawAuthenticIcon, "Authentication/"},
    {DrawAccountTrackIcon, "AccountTrack/"},
    {DrawCopyProtectIcon, "CopyProtect/"},
};

// Chooses by pages per sheet, direction and orientation. The slot is reported before the checks,
// so the caller gets it even when there is no icon; the other Draw functions do the same.
Boolean DrawLayoutIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconLayout);
  // A single page per sheet has no layout to show.
  if (!v || !v->nupValid || v->pagesPerSheet == 1 || !v->nupLayoutKnown) return false;
  const SInt32 n = v->pagesPerSheet, o = v->orientation, dir = v->layoutDirection;
  Name name;
  name.Add("PageLayout");
  // With two pages only the side of the first page matters, so directions 1 and 5 share an icon,
  // as do 3 and 6; in landscape all four give "TtoB".
  if (n == 2) {
    if ((dir == 1 || dir == 5) && Portrait(o))
      return Finish(path, name.Add("LtoR").str(), TESSARO_FOURCC('I', 'C', 'N', 'G'), iconType);
    if ((dir == 3 || dir == 6) && Portrait(o))
      return Finish(path, name.Add("RtoL").str(), TESSARO_FOURCC('I', 'C', 'N', 'H'), iconType);
    if ((dir == 1 || dir == 5 || dir == 3 || dir == 6) && Landscape(o))
      return Finish(path, name.Add("TtoB").str(), TESSARO_FOURCC('I', 'C', 'N', 'F'), iconType);
    return Unlisted(path, "PageLayout");
  }
  static const char *const kOrder[] = {"SidewaysfromUpperLeft", "SidewaysfromUpperRight",
                                       "DownwardfromUpperLeft", "DownwardfromUpperRight"};
  // The index serves twice, for the name in kOrder and as the offset added to the icon type, so
  // both must keep this order.
  int index = dir == 1 ? 0 : dir == 3 ? 1 : dir == 5 ? 2 : dir == 6 ? 3 : -1;
  bool grid = n == 4 || n == 9 || n == 16;
  // Six pages are allowed though not a square grid. An index of -1 has to be stopped here, before
  // it reaches kOrder.
  if ((!grid && n != 6) || index < 0) return Unlisted(path, "PageLayout");
  // The "H" piece marks a sheet turned against the usual direction of its grid.
  bool turned = grid ? Landscape(o) : Portrait(o);
  // Four pages in landscape are turned, and so are six pages in portrait.
  if (turned) name.Add("H");
  name.Add(kOrder[index]);
  OSType type = turned ? TESSARO_FOURCC('I', 'C', 'N', 'M') : TESSARO_FOURCC('I', 'C', 'N', 'I');
  // The four types of a set follow one another: direction 6 has index 3 and so takes the base type
  // plus 3.
  return Finish(path, name.str(), type + OSType(index), iconType);
}

// The output method indexes kMethods directly, so the table order is tied to the values 0 to 6.
Boolean DrawJobManageIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconJobManage);
  if (!v) return false;
  static const NamedIcon kMethods[] = {
      {"print", TESSARO_FOURCC('I', 'C', 'N', 'U')},     {"Secure", TESSARO_FOURCC('I', 'C', 'N', 'W')},
      {"HDD", TESSARO_FOURCC('I', 'C', 'N', 'S')},       {"p_HDD", TESSARO_FOURCC('I', 'C', 'N', 'T')},
      {"Temporary", TESSARO_FOURCC('I', 'C', 'N', 'X')}, {"Proof", TESSARO_FOURCC('I', 'C', 'N', 'V')},
      {"AuthPrint", TESSARO_FOURCC('I', 'C', 'N', 'Y')},
  };
  // An unknown method still counts as an icon and returns true with the shortened name;
  // DrawImagingIcon returns false in the like case.
  if (v->outputMethod < 0 || v->outputMethod > 6) return Unlisted(path, "Jobmanagement");
  const NamedIcon &m = kMethods[v->outputMethod];
  return Finish(path, Name().Add("Jobmanagement").Add(m.name).str(), m.type, iconType);
}

// Leaves the choice to the first getter stored in the view; without one there is no icon.
Boolean DrawSetting1Icon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconSetting1);
  if (!v || !v->settingGetters[0]) return false;
  return v->settingGetters[0](v, path, iconType);
}

// The same as for the first setting icon, with the second getter.
Boolean DrawSetting2Icon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconSetting2);
  if (!v || !v->settingGetters[1]) return false;
  return v->settingGetters[1](v, path, iconType);
}

Boolean DrawImagingIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconImaging);
  // Guards the index into kTypes, which has eight names.
  if (!v || v->imageType < 0 || v->imageType > 7) return false;
  static const char *const kTypes[] = {"Auto", "CAD", "Custom", "DTP", "Photo", "Presen", "Text", "Web"};
  const bool mono = v->colour == 2;
  std::string name = std::string(mono ? "Mono_" : "Color_") + kTypes[v->imageType];
  // The mono icons come 8 after the colour ones: "Photo" (4) is the base plus 4 in colour and plus
  // 12 in mono. A colour value other than 2 counts as colour.
  OSType type = TESSARO_FOURCC('I', 'C', 'N', 'q') + OSType(v->imageType) + (mono ? 8 : 0);
  return Finish(path, name, type, iconType);
}

Boolean DrawAuthenticIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconAuthentication);
  // A value other than 0 and 1 is taken as not known and shows no icon, not the "off" one.
  if (!v || (v->authentication != 0 && v->authentication != 1)) return false;
  const bool on = v->authentication == 1;
  return Finish(path, on ? "Authentication_on" : "Authentication_off", IconType(on ? 0x84 : 0x83), iconType);
}

Boolean DrawAccountTrackIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconAccountTrack);
  // Handled like the authentication state: neither 0 nor 1 means no icon.
  if (!v || (v->accountTrack != 0 && v->accountTrack != 1)) return false;
  const bool on = v->accountTrack == 1;
  return Finish(path, on ? "Account_on" : "Account_off", IconType(on ? 0x88 : 0x87), iconType);
}

// The option matters in both states: it picks the "off" icon from two sets and the "on" icon from
// six.
Boolean DrawCopyProtectIcon(PaperView *v, CFMutableStringRef path, SInt32 *slot, OSType *iconType) {
  SetSlot(slot, kPaperIconCopyProtect);
  if (!v) return false;
  if (v->copyProtect == 0) {
    // Options above 1 belong to the second set, so its own "off" icon is shown.
    const bool second = v->copyProtectOption > 1;
    return Finish(path, second ? "CP2_Off" : "CP_off", IconType(second ? 0x8E : 0x8B), iconType);
  }
  if (v->copyProtect != 1) return false;
  // Options 2 and 3 have no "on" icon and return false, though with protection off they show
  // "CP2_Off".
  switch (v->copyProtectOption) {
    case 0: return Finish(path, "CP_on_HIDE_off", IconType(0x8D), iconType);
    case 1: return Finish(path, "CP_on_HIDE_on", IconType(0x8C), iconType);
    case 4: return Finish(path, "CP2_Guard", IconType(0x8F), iconType);
    case 5: return Finish(path, "CP2_Password", IconType(0x90), iconType);
    case 6: return Finish(path, "CP2_Protect", IconType(0x91), iconType);
    case 7: return Finish(path, "CP2_Stamp", IconType(0x92), iconType);
    default: return false;
  }
}

// ---- Name getters of slots 2 and 3 ----------------------------------------------------------

Boolean GetIconName2in1(PaperView *v, CFMutableStringRef path, OSType *iconType) {
  if (!v) return false;
  // Added before the checks, so path holds the folder even when false is returned.
  Append(path, "Combination/");
  const SInt32 o = v->orientation, n = v->pagesPerSheet;
  // Without a known orientation the result is true with the folder alone, and iconType is not
  // written.
  if (!Portrait(o) && !Landscape(o)) return true;
  if (preview::HorizontalWithCombination(v)) {
    static const NamedIcon kHorizontal[] = {
        {"Combination_H_2in1", TESSARO_FOURCC('I', 'C', 'N', 'g')},
        {"Combination_H_2Repeat", TESSARO_FOURCC('I', 'C', 'N', 'h')},
        {"Combination_H_2RepeatReversalL", TESSARO_FOURCC('I', 'C', 'N', 'i')},
        {"Combination_H_2RepeatReversalR", TESSARO_FOURCC('I', 'C', 'N', 'j')},
    };
    // Types 5 and 6 exist only for the vertical arrangement; the check also guards the index
    // below.
    if (v->combinationType < 1 || v->combinationType > 4) return false;
    const NamedIcon &icon = kHorizontal[v->combinationType - 1];
    return Finish(path, icon.name, icon.type, iconType);
  }
  const bool anyN = n == 1 || n == 4 || n == 9 || n == 16;
  // Landscape counts as vertical without a valid page count or with 1, 4, 9 or 16 pages, portrait
  // with 2 or 6. Landscape with 2 pages fits neither and gives no icon.
  const bool vertical = (Landscape(o) && (!v->nupValid || anyN)) || (Portrait(o) && v->nupValid && (n == 2 || n == 6));
  if (!vertical) return false;
  // Types 3 and 4 exist only in the horizontal table and end in the default.
  switch (v->combinationType) {
    case 1: return Finish(path, "Combination_2in1", TESSARO_FOURCC('I', 'C', 'N', 'c'), iconType);
    case 2: return Finish(path, "Combination_2Repeat", TESSARO_FOURCC('I', 'C', 'N', 'd'), iconType);
    case 5: return Finish(path, "Combination_2RepeatReversalU", TESSARO_FOURCC('I', 'C', 'N', 'f'), iconType);
    case 6: return Finish(path, "Combination_2RepeatReversalD", TESSARO_FOURCC('I', 'C', 'N', 'e'), iconType);
    default: return false;
  }
}

// Finds the name first and adds the folder afterwards, so an unknown fold leaves path untouched.
Boolean GetIconNameFold(PaperView *v, CFMutableStringRef path, OSType *iconType) {
  if (!v) return false;
  const char *name = nullptr;
  UInt8 last = 0;
  switch (v->fold) {
    case 1: name = "CenterStaple", last = 0x5C; break;
    // Values 2 and 3 share one icon.
    case 2:
    case 3: name = "Z_Fold", last = 0x60; break;
    case 4: name = "CenterStapleandFold", last = 0x5D; break;
    case 5: name = "Half_Fold", last = 0x5E; break;
    case 6: name = "LetterFoldIn", last = 0x5F; break;
    default: return false;
  }
  Append(path, "Fold/");
  return Finish(path, name, IconType(last), iconType);
}

// The test comes before the folder is added, so path stays as it was when there is no watermark.
Boolean GetIconNameWMark(PaperView *v, CFMutableStringRef path, OSType *iconType) {
  if (!v || !v->watermark) return false;
  Append(path, "Overlay/");
  return Finish(path, "Watermark_transparent_on", TESSARO_FOURCC('I', 'C', 'N', 'n'), iconType);
}

// Works like the watermark getter, for the form.
Boolean GetIconNameForm(PaperView *v, CFMutableStringRef path, OSType *iconType) {
  if (!v || !v->form) return false;
  Append(path, "Overlay/");
  return Finish(path, "Overlay_on", TESSARO_FOURCC('I', 'C', 'N', 'm'), iconType);
}

// For a slot that has to serve both overlays: the watermark goes first, and the form shows only
// without one.
Boolean GetIconNameWMarkForm(PaperView *v, CFMutableStringRef path, OSType *iconType) {
  if (!v) return false;
  if (v->watermark) return GetIconNameWMark(v, path, iconType);
  if (v->form) return GetIconNameForm(v, path, iconType);
  return false;
}

// Chooses by what is provided, not by what is set; the getter itself returns false while its
// setting is off. To be kept in step with GetSettingProc2, so that the two slots do not show the
// same item.
PaperViewNameGetter GetSettingProc1(PaperView *v) {
  if (!v) return nullptr;
  if (v->provided2in1) return GetIconName2in1;
  // If fold is provided it takes the other slot, so both overlays share this one; otherwise the
  // watermark is shown here and the form there.
  if (v->providedWMark && v->providedForm) return v->providedFold ? GetIconNameWMarkForm : GetIconNameWMark;
  if (v->providedWMark) return GetIconNameWMark;
  if (v->providedForm) return GetIconNameForm;
  return nullptr;
}

// Fold goes first here as 2in1 does in GetSettingProc1; with both provided, no slot is left for
// watermark or form.
PaperViewNameGetter GetSettingProc2(PaperView *v) {
  if (!v) return nullptr;
  if (v->providedFold) return GetIconNameFold;
  // With 2in1 in the first slot both overlays share this one; otherwise the first slot has the
  // watermark and the form goes here.
  if (v->providedWMark && v->providedForm) return v->provided2in1 ? GetIconNameWMarkForm : GetIconNameForm;
  // A single overlay comes here only when 2in1 holds the first slot; otherwise it is shown there
  // and this slot has no getter.
  if (v->providedWMark && v->provided2in1) return GetIconNameWMark;
  if (v->providedForm && v->provided2in1) return GetIconNameForm;
  return nullptr;
}

}  // extern "C"
