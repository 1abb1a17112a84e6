// The image-shift dialog while its window is open: binding, its option
// rules, the distance fields and their arrows in step, the back side
// following the front side, the check at OK, the reset and the summary. The
// three variants (1M, 2M, 3M) run this code over their own tables; their ids
// are 1M's plus 10000 (2M) or 20000 (3M).
#include <stdarg.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "controls/control_utils.h"
#include "controls/ppd_ui_option.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "coreservices.h"
#include "dialog_kit.h"
#include "dialogs/core_dialog.h"
#include "finishing_utils.h"
#include "image_shift_settings.h"
#include "image_shift_window.h"
#include "panelkit/summary_text.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// FnDialogSlot's result indexes the arrays of this size.
constexpr SInt32 kSlots = kPDECoreContextMax;
// 1M has the longest table, 53 rows against 33, so the rows of any variant fit.
constexpr SInt32 kMaxRows = kImageShift1MRowCount;
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');

// The rules of the dialogs (the 1M key names; the key table finds each
// variant's control by its keyword).
const CSTFeature kPrinterMakesShift[] = {{"ShiftSettings", "Printer", 1, IDENT_EQU}};
const CSTFeature kBackFollows[] = {{"BackAutoSetup", "Checked", 1, IDENT_EQU}};
const CSTFeature kSaveUnchecked[] = {{"ImageShiftSaveSettings", "UnChecked", 0, IDENT_EQU}};
#define GREY_OUT(condition, key) \
  {M_OPE_VRCHG, 0, 1, condition, 0, kFnRuleAlways, {key, "", 0, IDENT_EVENT}, {key, "", 0, IDENT_EVENT}, 1, kFnRuleGreyOut}
// The printer choice greys the direction groups and the follow checkbox; a following back side
// greys its own group. FN_END_RULE closes the list, so new rules go before it.
const CSTRule cstDefinitionImageShift1M[] = {
    GREY_OUT(kPrinterMakesShift, "FrontUDShift"), GREY_OUT(kPrinterMakesShift, "BackUDShift"),
    GREY_OUT(kPrinterMakesShift, "BackAutoSetup"), GREY_OUT(kBackFollows, "BackUDShift"),
    FN_SAVE_SWITCH_RULE(kSaveUnchecked, "ImageShiftSaveSettingsDontShow"), FN_END_RULE};
const CSTRule *const cstDefinitionImageShift2M = cstDefinitionImageShift1M;
// 3M has no printer/driver group, so the rules that depend on ShiftSettings are left out.
const CSTRule cstDefinitionImageShift3M[] = {GREY_OUT(kBackFollows, "BackUDShift"),
                                             FN_SAVE_SWITCH_RULE(kSaveUnchecked, "ImageShiftSaveSettingsDontShow"),
                                             FN_END_RULE};
#undef GREY_OUT

// The first members are fixed per variant. cstInit and multi at the end are working state with one
// entry per dialog slot, which is why g1M, g2M and g3M are not const.
struct WindowVariant {
  SInt32 base;  // added to 1M's ids
  const ControlTableRow *table;
  SInt32 rowCount;
  const CSTRule *rules;
  bool shiftSettings;  // the printer/driver group
  bool pageAndCreep;   // 1M's page-interval and creep fields
  bool threeM;
  const char *prefix;  // of the "Localizable" keys
  void (*fillUpBeam)(PDEControlData *);
  OSStatus (*savePdeData)(void *, CFMutableDictionaryRef);
  OSStatus (*getTitle)(void *, CFStringRef *);
  OSStatus (*loadPlist)(void *, Boolean);
  // FnOpenDialog gets the whole array, FnRunDialogRules the entry of one slot.
  Boolean cstInit[kSlots];
  // Each slot has its own rows, so that two open dialogs of one variant do not share them.
  ControlTableRow multi[kSlots][kMaxRows];
};

// Members are set by position, so their order must follow the struct. The empty braces zero the
// per-slot state.
WindowVariant g1M = {0, kImageShift1MControlTable, kImageShift1MRowCount, cstDefinitionImageShift1M, true, true,
                     false, "ImageShift1M_", ImageShift1MDlgFillUpBeam, ImageShift1MDlgSavePdeData,
                     ImageShift1MDlgGetTitle, ImageShift1MDlgLoadPlist, {}, {}};
WindowVariant g2M = {10000, kImageShift2MControlTable, kImageShift2MRowCount, cstDefinitionImageShift2M, true,
                     false, false, "ImageShift2M_", ImageShift2MDlgFillUpBeam, ImageShift2MDlgSavePdeData,
                     ImageShift2MDlgGetTitle, ImageShift2MDlgLoadPlist, {}, {}};
WindowVariant g3M = {20000, kImageShift3MControlTable, kImageShift3MRowCount, cstDefinitionImageShift3M, false,
                     false, true, "ImageShift3M_", ImageShift3MDlgFillUpBeam, ImageShift3MDlgSavePdeData,
                     ImageShift3MDlgGetTitle, ImageShift3MDlgLoadPlist, {}, {}};

ImageShiftDlgData *D(void *data) { return static_cast<ImageShiftDlgData *>(data); }
// There is no bounds check: slot must be below kImageShiftRecordCount. A slot that has no row in
// the variant still gives a record, not NULL.
PDEControlData *R(ImageShiftDlgData *d, SInt32 slot) { return &d->records[slot]; }

// The distance fields in check order (front, then back).
const SInt32 kFields1M[] = {kImageShiftFrontUDValue, kImageShiftFrontLRValue, kImageShiftFrontPage,
                            kImageShiftFrontCreep,   kImageShiftBackUDValue,  kImageShiftBackLRValue,
                            kImageShiftBackPage,     kImageShiftBackCreep};
// Serves 3M as well, which has the same four fields.
const SInt32 kFields2M[] = {kImageShiftFrontUDValue, kImageShiftFrontLRValue, kImageShiftBackUDValue,
                            kImageShiftBackLRValue};
// Runs parallel to kFields1M: entry n names the field in kFields1M[n]. Reordering one without the
// other puts wrong names into the OK check and the summary.
const char *const kFieldLabels[] = {"FrontSideUD", "FrontSideLR", "FrontSidePageInterval", "FrontSideCreepAdjustment",
                                    "BackSideUD",  "BackSideLR",  "BackSidePageInterval",  "BackSideCreepAdjustment"};

struct FieldList {
  const SInt32 *slots;
  SInt32 count;
};
FieldList Fields(WindowVariant &v) {
  return v.pageAndCreep ? FieldList{kFields1M, 8} : FieldList{kFields2M, 4};
}
// The label index of a field slot.
SInt32 LabelIndex(SInt32 slot) {
  // 1M's list is searched for all variants, because the shorter list is part of it: the back
  // up/down field, slot 22, gives 4 and so "BackSideUD".
  for (SInt32 i = 0; i < 8; ++i)
    if (kFields1M[i] == slot) return i;
  return 0;
}

// Meant for field slots, which are 2, 7, 12 and 17 in front and 22, 27, 32 and 37 at the back.
bool IsBackSlot(SInt32 slot) { return slot >= kImageShiftBackOffset && slot < kImageShiftBackAutoSetup; }

CFStringRef NewText(const char *utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8);
}

// Joins the variant's prefix and name, so "FrontSide" in 2M looks up "ImageShift2M_FrontSide". The
// caller owns the result and must expect NULL.
CFStringRef CopyKey(WindowVariant &v, const char *name) {
  CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%s%s"), v.prefix, name);
  CFStringRef text = FnCopyLocalized(key);
  CFRelease(key);
  return text;
}

// The arrows' value of a distance text; false when it cannot be read.
bool ArrowValue(CFStringRef text, SInt32 *value) {
  char utf8[64];
  if (!text || !CFStringGetCString(text, utf8, sizeof utf8, kCFStringEncodingUTF8)) return false;
  char *end = nullptr;
  // Arrows count tenths of a millimetre or hundredths of an inch. The half step added below turns
  // the cast's truncation into rounding: 0.29 * 100 falls just under 29 in binary and would be cut
  // to 28, while 0.295 * 100 is cut to 29.
  double v = std::strtod(utf8, &end);
  // No number was read, so the caller leaves the arrows where they are instead of moving them to
  // 0.
  if (end == utf8) return false;
  *value = IsMetric() ? static_cast<SInt32>((v + 0.05) * 10) : static_cast<SInt32>((v + 0.005) * 100);
  return true;
}

// Relies on the slot order: a field's arrows stand one slot after it.
void ArrowsFollowText(ImageShiftDlgData *d, SInt32 fieldSlot, CFStringRef text) {
  SInt32 value = 0;
  PDEControlData *arrows = R(d, fieldSlot + 1);
  if (arrows->control && ArrowValue(text, &value)) SetControl32BitValue(arrows->control, value);
}

// The text on screen comes first, since it can be newer than the record's. The caller releases the
// result, which is NULL when there is neither.
CFStringRef CopyFieldText(ImageShiftDlgData *d, SInt32 slot) {
  CFStringRef text = nullptr;
  if (R(d, slot)->control && CopyEditTextCFString(R(d, slot)->control, &text) == 0 && text) return text;
  return R(d, slot)->text ? CFStringCreateCopy(kCFAllocatorDefault, R(d, slot)->text) : nullptr;
}

// An entry missing from the ticket counts as a no. Callers choose by flags between an exact and a
// case-insensitive match.
bool TicketSays(PMPrintSession session, CFStringRef key, CFStringRef value, CFOptionFlags flags) {
  CFStringRef current = nullptr;  // not owned
  PDECustomGetJobTicketPPDDict(session, key, &current);
  return current && CFStringCompare(current, value, flags) == kCFCompareEqualTo;
}

void SetControlValues(WindowVariant &v, ImageShiftDlgData *d) {
  std::initializer_list<SInt32> choices = {kImageShiftShiftSettings, kImageShiftFrontUDShift,
                                           kImageShiftFrontLRShift,  kImageShiftBackUDShift,
                                           kImageShiftBackLRShift,   kImageShiftBackAutoSetup,
                                           kImageShiftSaveSettings,  kImageShiftSaveSettingsDontShow};
  for (SInt32 slot : choices) {
    // 3M has no row for this group, so there is nothing to show.
    if (slot == kImageShiftShiftSettings && !v.shiftSettings) continue;
    FnShowRecord(d->session, R(d, slot));
  }
  FieldList fields = Fields(v);
  for (SInt32 i = 0; i < fields.count; ++i) {
    PDEControlData *field = R(d, fields.slots[i]);
    // The text gets the unit's decimals before it is shown, and the arrows are set from that same
    // text, so field and arrows agree.
    v.fillUpBeam(field);
    FnShowRecord(d->session, field);
    ArrowsFollowText(d, fields.slots[i], field->text);
  }
}

// min and max are in millimetres whatever the unit. A range of 0 to 20 reads "[0.0 ... 20.0]" in
// millimetres and "[0.00 ... 0.79]" in inches.
void SetUnitRangeEx(ControlRef unit, ControlRef range, double min, double max) {
  bool metric = IsMetric();
  CFStringRef unitText = FnCopyLocalized(metric ? CFSTR("ImageShift_UnitMM") : CFSTR("ImageShift_UnitINCH"));
  if (unit && unitText) SetStaticTextCFString(unit, unitText, false);
  if (unitText) CFRelease(unitText);
  char low[32], high[32];
  if (metric) {
    std::snprintf(low, sizeof low, "%-.1f", min);
    std::snprintf(high, sizeof high, "%-.1f", max);
  } else {
    std::snprintf(low, sizeof low, "%-.2f", min / 25.4);
    std::snprintf(high, sizeof high, "%-.2f", max / 25.4);
  }
  CFStringRef text = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("[%s ... %s]"), low, high);
  if (range && text) SetStaticTextCFString(range, text, false);
  if (text) CFRelease(text);
}

// Position + 1 of a choice in an option, 0 when it has none.
SInt32 PositionOf(const PPDUIOption *option, CFStringRef choice) {
  if (!option || !choice) return 0;
  // Indexes start at 0 and the control's values at 1, so index 0 becomes 1 and 0 is left to mean
  // no choice.
  SInt32 index = PPDUIOptionKeyToIndex(option, choice);
  return index >= 0 ? index + 1 : 0;
}

// Sets the back direction from the front one, for up/down or left/right as frontSlot tells.
// Without the model's reverse record it does nothing.
void FollowDirection(ImageShiftDlgData *d, SInt32 frontSlot, Boolean writeTicket) {
  if (!d->backAuto) return;
  const bool ud = frontSlot == kImageShiftFrontUDShift;
  PDEControlData *front = R(d, frontSlot);
  PDEControlData *back = R(d, frontSlot + kImageShiftBackOffset);
  CFStringRef frontKey = ud ? CFSTR("FrontUDShift") : CFSTR("FrontLRShift");
  CFStringRef backKey = ud ? CFSTR("BackUDShift") : CFSTR("BackLRShift");
  CFStringRef choice = nullptr;  // not owned
  PDECustomGetJobTicketPPDDict(d->session, frontKey, &choice);
  // The ticket's choice wins over the front record's default. The number is a position in the
  // front option but is used below as one in the back option, so both must list the directions in
  // the same order.
  SInt32 c = choice ? PositionOf(front->option, choice) : front->defaultValue;
  if (UtilFinishing_IsBackAutoSettings(d->session, d->backAuto, backKey)) {
    CFStringRef one = ud ? CFSTR("Up") : CFSTR("Left");
    CFStringRef other = ud ? CFSTR("Down") : CFSTR("Right");
    SInt32 p1 = PositionOf(back->option, one), p2 = PositionOf(back->option, other);
    // With "Up" at 1 and "Down" at 2, a front value of 1 gives 2 and the other way round. A value
    // that is neither gives 0, no choice.
    c = c == p1 ? p2 : c == p2 ? p1 : 0;
  }
  // The record is set as well as the control, so it is also up to date when there is no window.
  back->value = c;
  if (back->control) SetControl32BitValue(back->control, c);
  // The ticket entry is made from the radio control, so the control must have its new value by
  // now.
  if (writeTicket && back->control)
    PDECustomSetJobTicketWithRadioButtonArgument(backKey, back->control, back->option, d->session);
}

// Copies the front text into the back field's control and moves its arrows; the back record's text
// is not changed here.
void FollowField(ImageShiftDlgData *d, SInt32 frontSlot) {
  PDEControlData *backField = R(d, frontSlot + kImageShiftBackOffset);
  CFStringRef text = CopyFieldText(d, frontSlot);
  if (!text) return;
  if (backField->control) SetEditTextCFString(backField->control, text, true);
  ArrowsFollowText(d, frontSlot + kImageShiftBackOffset, text);
  CFRelease(text);
}

// The back side follows the front side for one control (1M id).
void AutotBackValue(WindowVariant &v, ImageShiftDlgData *d, SInt32 id, Boolean writeTicket) {
  // Page or creep is copied along only when the field and its arrows, one slot on, are both
  // enabled.
  auto usable = [&](SInt32 slot) { return R(d, slot)->enabled && R(d, slot + 1)->enabled; };
  switch (id) {
    // Renews the whole back side. Besides a click on the checkbox, Open and Reset pass this id to
    // get the same effect.
    case 5010:
      FollowField(d, kImageShiftFrontUDValue);
      FollowField(d, kImageShiftFrontLRValue);
      FollowDirection(d, kImageShiftFrontUDShift, writeTicket);
      FollowDirection(d, kImageShiftFrontLRShift, writeTicket);
      if (v.pageAndCreep && usable(kImageShiftFrontPage)) FollowField(d, kImageShiftFrontPage);
      if (v.pageAndCreep && usable(kImageShiftFrontCreep)) FollowField(d, kImageShiftFrontCreep);
      break;
    // A field and its arrows lead to the same copy, because FollowField reads the field's text,
    // which OnChangedItem has already rewritten for an arrow click.
    case 5103: case 5104: FollowField(d, kImageShiftFrontUDValue); break;
    case 5108: case 5109: FollowField(d, kImageShiftFrontLRValue); break;
    case 5113: case 5114: if (v.pageAndCreep) FollowField(d, kImageShiftFrontPage); break;
    case 5118: case 5119: if (v.pageAndCreep) FollowField(d, kImageShiftFrontCreep); break;
    case 5102: FollowDirection(d, kImageShiftFrontUDShift, writeTicket); break;
    case 5107: FollowDirection(d, kImageShiftFrontLRShift, writeTicket); break;
    // Back-side ids end here, so a change on the back side is not overwritten from the front.
    default: break;
  }
}

// The 1M id and the record slot of a record of the dialog.
SInt32 IdOf(WindowVariant &v, ImageShiftDlgData *d, const PDEControlData *record, SInt32 *slot) {
  // Finds the row by the record's address and takes off the variant's base: 15103 in 2M comes out
  // as 5103, so the switches need one set of ids. 0 means not found, and *slot is then not
  // written.
  for (SInt32 i = 0; i < v.rowCount; ++i) {
    if (FnRecordOf(d, &v.table[i]) != record) continue;
    *slot = static_cast<SInt32>(record - d->records);
    return v.table[i].controlID - v.base;
  }
  return 0;
}

// Declared ahead for OnChangedItem, which is given only the dialog data and must find its variant.
WindowVariant *VariantOf(ImageShiftDlgData *d);

SInt32 Update(WindowVariant &v, ImageShiftDlgData *d, WindowRef window) {
  // NULL data or a window without a slot ends here, before a negative index reaches multi and
  // cstInit.
  SInt32 slot = d ? FnDialogSlot(d->session, window) : -1;
  if (slot < 0) return 0;
  SInt32 status = FnRunDialogRules(v.multi[slot], &v.cstInit[slot], v.table, v.rowCount, d, v.rules, window,
                                   d->session);
  FieldList fields = Fields(v);
  for (SInt32 i = 0; i < fields.count; ++i) {
    PDEControlData *field = R(d, fields.slots[i]);
    // Unit and range labels stand two and three slots after their field.
    SetUnitRangeEx(R(d, fields.slots[i] + 2)->control, R(d, fields.slots[i] + 3)->control, field->minimum,
                   field->maximum);
  }
  return status;
}

// The order matters: the change first goes to the ticket or to the partner control, then the back
// side follows, and the rules run last on the result.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32) {
  ImageShiftDlgData *d = D(userData);
  WindowVariant *v = d ? VariantOf(d) : nullptr;
  if (!v || !record) return 0;
  SInt32 slot = -1;
  SInt32 id = IdOf(*v, d, record, &slot);
  bool rules = false;
  switch (id) {
    case 5002: case 5102: case 5107: case 5152: case 5157:
      // The ticket must have the new choice before FollowDirection reads the front direction back
      // from it.
      PDECustomSetJobTicketWithRadioButtonArgument(PDEControlDataGetPPDKeyString(record), record->control,
                                                   record->option, d->session);
      rules = true;
      break;
    case 5010: case 5302: case 5303:
      // Has to precede the TicketSays test below, which otherwise would act on the checkbox's old
      // state.
      PDECustomSetJobTicketWithCheckboxArgument(PDEControlDataGetPPDKeyString(record), record->control,
                                                record->option, d->session);
      rules = true;
      break;
    case 5103: case 5108: case 5113: case 5118: case 5153: case 5158: case 5163: case 5168: {
      CFStringRef text = CopyFieldText(d, slot);
      ArrowsFollowText(d, slot, text);
      if (text) CFRelease(text);
      break;
    }
    case 5104: case 5109: case 5114: case 5119: case 5154: case 5159: case 5164: case 5169: {
      // The way back from arrows to text: 125 becomes "12.5" in millimetres, 50 becomes "0.50" in
      // inches, and goes into the field one slot before the arrows.
      SInt32 value = record->control ? GetControl32BitValue(record->control) : 0;
      char out[32];
      if (IsMetric())
        std::snprintf(out, sizeof out, "%-.1f", value / 10.0);
      else
        std::snprintf(out, sizeof out, "%-.2f", value / 100.0);
      CFStringRef text = NewText(out);
      if (PDEControlData *field = R(d, slot - 1); text && field->control) SetEditTextCFString(field->control, text, true);
      if (text) CFRelease(text);
      break;
    }
    default:
      break;
  }
  if (TicketSays(d->session, CFSTR("BackAutoSetup"), CFSTR("True"), kCFCompareCaseInsensitive))
    AutotBackValue(*v, d, id, true);
  // Distances do not occur in the rule conditions, so only choices and checkboxes call for a new
  // run.
  if (rules) Update(*v, d, window);
  return 0;
}

OSStatus Open(WindowVariant &v, ImageShiftDlgData *d, WindowRef window) {
  // When the dialog cannot be opened the rest is skipped, and the result is still 0.
  if (!d || !FnOpenDialog(v.cstInit, v.table, v.rowCount, d, OnChangedItem, window, d->session)) return 0;
  // Each field's arrows step through its range in tenths of a millimetre or
  // hundredths of an inch.
  bool metric = IsMetric();
  FieldList fields = Fields(v);
  for (SInt32 i = 0; i < fields.count; ++i) {
    PDEControlData *field = R(d, fields.slots[i]);
    ControlRef arrows = R(d, fields.slots[i] + 1)->control;
    if (!arrows) continue;
    // Limits are whole millimetres: 20 becomes 200 tenths, or 20 / 25.4 * 100 = 78.74, which the
    // added half rounds to 79, matching the 0.79 of the range label.
    auto bound = [&](SInt32 b) { return metric ? b * 10 : static_cast<SInt32>(b / 25.4 * 100 + 0.5); };
    SetControl32BitMinimum(arrows, bound(field->minimum));
    SetControl32BitMaximum(arrows, bound(field->maximum));
  }
  // Comes after the limits, since a control keeps its value between its minimum and maximum.
  SetControlValues(v, d);
  // Renews the back side as if the checkbox had just been ticked, ticket included.
  if (TicketSays(d->session, CFSTR("BackAutoSetup"), CFSTR("True"), 0)) AutotBackValue(v, d, 5010, true);
  if (v.threeM) {
    PDEControlData *icon = R(d, kImageShiftHintIcon), *hint = R(d, kImageShiftHintText);
    if (icon->control) {
      PDECoreSetIconArgument(CFSTR("Hint.icns"), icon->control, TESSARO_FOURCC('I', 'C', 'N', 'C'), d->session);
      ShowControl(icon->control);
    }
    if (hint->control) {
      CFStringRef text = FnCopyLocalized(CFSTR("ImageShift3M_Hint"));
      if (text) {
        SetStaticTextCFString(hint->control, text, false);
        CFRelease(text);
      }
      ShowControl(hint->control);
    }
  }
  if (GetSystemVersion() > 0x102F)
    for (SInt32 box : {5101, 5151}) {
      ControlID cid = {kSignature, box};
      ControlRef group = nullptr;
      if (GetControlByID(window, &cid, &group) == 0) SetControlThemeFont(group, kControlFontMiniSystemFont);
    }
  Update(v, d, window);
  if (v.pageAndCreep) {
    // Each field's companions follow its enable flag.
    for (SInt32 i = 0; i < fields.count; ++i) {
      // Arrows, unit and range stand at s + 1 to s + 3; for the front page field, slot 12, these
      // are 13, 14 and 15.
      SInt32 s = fields.slots[i];
      Boolean on = R(d, s)->enabled;
      for (SInt32 companion : {s + 1, s + 2, s + 3})
        if (R(d, companion)->control) SetControlVisibility(R(d, companion)->control, on, false);
      // Only page and creep have a title one slot before them. For the shift fields that slot is
      // the direction group, which must not be hidden along.
      bool titled = s == kImageShiftFrontPage || s == kImageShiftFrontCreep || s == kImageShiftBackPage ||
                    s == kImageShiftBackCreep;
      if (titled && R(d, s - 1)->control) SetControlVisibility(R(d, s - 1)->control, on, false);
    }
  }
  return 0;
}

// Takes the handlers off the controls but frees neither the records nor the data; that is left to
// DeleteData.
OSStatus Close(WindowVariant &v, ImageShiftDlgData *d) {
  if (!d) return 0;
  for (SInt32 i = 0; i < v.rowCount; ++i) {
    PDEControlData *record = FnRecordOf(d, &v.table[i]);
    if (!record) continue;
    if (record->control && (v.table[i].kind == kFnKindLarr)) {
      if (ControlActionUPP action = GetControlAction(record->control)) {
        // Detached first, so that the control does not keep a pointer to a disposed UPP.
        SetControlAction(record->control, nullptr);
        DisposeControlActionUPP(action);
      }
    }
    PDEControlDataDisposeHandlers(record);
  }
  return 0;
}

// Works in the order read, check, write: a field that fails the check returns -50 before the
// switches and the companions are written.
OSStatus OnOK(WindowVariant &v, ImageShiftDlgData *d, WindowRef) {
  if (!d) return 0;
  // Brings the state of the controls into the records, from which the rest of the function works.
  for (SInt32 i = 0; i < v.rowCount; ++i)
    if (PDEControlData *record = FnRecordOf(d, &v.table[i]); record && record->control)
      PDEControlDataUpdateSetting(record);
  CFStringRef title = nullptr;
  v.getTitle(d, &title);
  // Reads the record, so it has to follow the update above. Without the group, in 3M, printer
  // stays false and the distances are checked; with the printer choice they are not.
  bool printer = v.shiftSettings && PDEControlDataGetPPDValueString(R(d, kImageShiftShiftSettings)) &&
                 CFStringCompare(PDEControlDataGetPPDValueString(R(d, kImageShiftShiftSettings)), CFSTR("Printer"),
                                 kCFCompareCaseInsensitive) == kCFCompareEqualTo;
  if (!printer) {
    FieldList fields = Fields(v);
    const bool backFollows = R(d, kImageShiftBackAutoSetup)->value == 1;
    for (SInt32 i = 0; i < fields.count; ++i) {
      PDEControlData *field = R(d, fields.slots[i]);
      // Only texts without a point are rewritten, "5" becoming "5.0" in millimetres; "5.25" goes
      // to the check as typed.
      if (field->text && !CFStringFind(field->text, CFSTR("."), 0).length) {
        v.fillUpBeam(field);
        if (field->control) PDEControlDataUpdateControl(field);
      }
    }
    for (SInt32 i = 0; i < fields.count; ++i) {
      SInt32 s = fields.slots[i];
      // A following back side takes its values from the front, whose fields come earlier in the
      // list and have passed.
      if (IsBackSlot(s) && backFollows) continue;
      const char *label = kFieldLabels[LabelIndex(s)];
      CFStringRef side = CopyKey(v, IsBackSlot(s) ? "BackSide" : "FrontSide");
      CFStringRef name = CopyKey(v, label);
      // Side and label together name the field for the check. Empty strings replace a missing
      // translation, because %@ needs an object.
      CFStringRef full = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@ %@"), side ? side : CFSTR(""),
                                                  name ? name : CFSTR(""));
      Boolean valid = FinishingControlDataValidationArgument(R(d, s), const_cast<void *>(static_cast<const void *>(title)), full,
                                                             IsMetric(), d->session);
      // Released before the result is looked at, so the early return has only title left to
      // release.
      if (full) CFRelease(full);
      if (name) CFRelease(name);
      if (side) CFRelease(side);
      if (!valid) {
        if (title) CFRelease(title);
        return -50;
      }
    }
  }
  if (title) CFRelease(title);
  FnWriteSwitches(d->session, kImageShiftSaveSettingsKey, R(d, kImageShiftSaveSettings)->value == 1,
                  kImageShiftSaveSettingsDontShowKey, R(d, kImageShiftSaveSettingsDontShow)->value == 1);
  // The dictionary is used without being released here. Without one, the companions are simply not
  // written.
  if (CFMutableDictionaryRef ticket = GetPPDDict(d->session)) v.savePdeData(d, ticket);
  return 0;
}

void Reset(WindowVariant &v, ImageShiftDlgData *d, WindowRef window) {
  if (!d) return;
  for (SInt32 i = 0; i < v.rowCount; ++i)
    if (PDEControlData *record = FnRecordOf(d, &v.table[i])) FnResetRecord(d->session, record);
  // false passes over the user list, so the switches return to the customization defaults and not
  // to what the user saved.
  v.loadPlist(d, false);
  // The reset can change the front side, so a following back side is renewed before the controls
  // are shown.
  if (TicketSays(d->session, CFSTR("BackAutoSetup"), CFSTR("True"), 0)) AutotBackValue(v, d, 5010, true);
  if (window) {
    SetControlValues(v, d);
    Update(v, d, window);
  }
}

// ---- Summary -----------------------------------------------------------------------------------

CFStringRef Indented(CFStringRef text, SInt32 indent, Boolean colon) {
  // Takes over text: it is released here and a new string returned, so a call can be wrapped
  // around CopyKey. NULL passes through.
  if (!text) return nullptr;
  CFStringRef out = indent > 0 || colon ? MyCopyCFStringWithIndent(text, indent, colon)
                                        : CFStringCreateCopy(kCFAllocatorDefault, text);
  CFRelease(text);
  return out;
}

// A choice of the dialog: from the ticket in mode 0, from the record otherwise.
CFStringRef ChoiceOf(ImageShiftDlgData *d, SInt32 slot, SInt32 mode) {
  // Neither source hands over a reference, so callers do not release the result.
  if (mode == 0) {
    CFStringRef value = nullptr;  // not owned
    PDECustomGetJobTicketPPDDict(d->session, PDEControlDataGetPPDKeyString(R(d, slot)), &value);
    return value;
  }
  return PDEControlDataGetPPDValueString(R(d, slot));
}

bool Same(CFStringRef a, CFStringRef b) {
  return a && CFStringCompare(a, b, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// Gives the front's direction itself when the model does not reverse backKey, else the opposite
// constant, so there is nothing to release. An unknown direction gives NULL.
CFStringRef BackDirection(ImageShiftDlgData *d, CFStringRef direction, CFStringRef backKey) {
  if (!d->backAuto || !UtilFinishing_IsBackAutoSettings(d->session, d->backAuto, backKey)) return direction;
  if (!direction) return nullptr;
  if (CFEqual(direction, CFSTR("Up"))) return CFSTR("Down");
  if (CFEqual(direction, CFSTR("Down"))) return CFSTR("Up");
  if (CFEqual(direction, CFSTR("Left"))) return CFSTR("Right");
  if (CFEqual(direction, CFSTR("Right"))) return CFSTR("Left");
  return nullptr;
}

// Joins word, distance and unit in the style of "Up 12.5 mm", or only distance and unit when there
// is no direction, as for page and creep. The caller owns the line, which is NULL without a
// distance or unit text.
CFStringRef DistanceLine(WindowVariant &v, CFStringRef direction, bool ud, CFStringRef distance) {
  CFStringRef word = nullptr;
  if (direction) word = CopyKey(v, ud ? (Same(direction, CFSTR("Up")) ? "ShiftUp" : "ShiftDown")
                                      : (Same(direction, CFSTR("Left")) ? "ShiftLeft" : "ShiftRight"));
  CFStringRef unit = FnCopyLocalized(IsMetric() ? CFSTR("ImageShift_UnitMM") : CFSTR("ImageShift_UnitINCH"));
  CFStringRef line = nullptr;
  if (distance && unit)
    line = word ? CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@ %@ %@"), word, distance, unit)
                : CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@ %@"), distance, unit);
  if (word) CFRelease(word);
  if (unit) CFRelease(unit);
  return line;
}

// FnAppendSummary is handed the references to both strings of a pair; nothing here releases them
// afterwards.
OSStatus GetSummary(WindowVariant &v, ImageShiftDlgData *d, CFMutableArrayRef titles, CFMutableArrayRef values,
                    SInt32 mode) {
  if (!d || !titles || !values) return 0;
  // Mode 0 indents headings by 4 and fields by 8, mode 1 by 0 and 4.
  const SInt32 indent = mode == 0 ? 4 : 0;
  // The starting value when no setting row decides below: printer for 1M and 2M, driver for 3M,
  // which has no such choice.
  bool printer = v.threeM ? false : true;
  // 2M lists the setting in any case; 1M, whose base is 0, only when the record is enabled.
  bool row = v.shiftSettings && (v.base != 0 || R(d, kImageShiftShiftSettings)->enabled);
  if (row) {
    CFStringRef choice = ChoiceOf(d, kImageShiftShiftSettings, mode);
    printer = !choice || Same(choice, CFSTR("Printer"));
    CFStringRef which = CopyKey(v, printer ? "PrinterSetting" : "DriverSetting");
    if (mode == 2)
      FnAppendSummary(titles, values, which, CFStringCreateCopy(kCFAllocatorDefault, CFSTR("")));
    else
      FnAppendSummary(titles, values, Indented(CopyKey(v, "ImageSetting"), indent, false), which);
  }
  // For 1M and 2M the summary of mode 2 ends with the setting line.
  if (!v.threeM && mode == 2) return 0;
  // The back side's own values do not count when the printer makes the shift or the back follows
  // the front.
  bool hidden = printer || Same(ChoiceOf(d, kImageShiftBackAutoSetup, mode), CFSTR("True"));
  bool backAuto = Same(ChoiceOf(d, kImageShiftBackAutoSetup, mode), CFSTR("True"));
  FieldList fields = Fields(v);
  for (int side = 0; side < 2; ++side) {
    const SInt32 offset = side ? kImageShiftBackOffset : 0;
    CFStringRef ud = ChoiceOf(d, kImageShiftFrontUDShift, mode);
    CFStringRef lr = ChoiceOf(d, kImageShiftFrontLRShift, mode);
    // The back side then shows the front's directions, reversed where the model reverses them.
    if (side && hidden) {
      ud = BackDirection(d, ud, CFSTR("BackUDShift"));
      lr = BackDirection(d, lr, CFSTR("BackLRShift"));
    } else if (side) {
      ud = ChoiceOf(d, kImageShiftBackUDShift, mode);
      lr = ChoiceOf(d, kImageShiftBackLRShift, mode);
    }
    // Dashes replace the front's distances only with the printer choice, the back's also when it
    // follows the front.
    bool dashes = side ? hidden : printer;
    CFStringRef sideTitle = CopyKey(v, side ? "BackSide" : "FrontSide");
    if (v.threeM && mode == 2) {
      FnAppendSummary(titles, values, sideTitle, CFStringCreateCopy(kCFAllocatorDefault, CFSTR("")));
      // One line says that the back side follows, and its fields are then skipped.
      if (side && backAuto) {
        FnAppendSummary(titles, values, CFStringCreateCopy(kCFAllocatorDefault, CFSTR("")),
                        FnCopyLocalized(CFSTR("ImageShift3M_BackAuto")));
        continue;
      }
    } else {
      CFStringRef sideValue = !side ? CFStringCreateCopy(kCFAllocatorDefault, CFSTR(""))
                                    : FnCopyLocalized(hidden ? CFSTR("ImageShift3M_BackAuto")
                                                             : CFSTR("ImageShift3M_BackManual"));
      FnAppendSummary(titles, values, Indented(sideTitle, indent, false), sideValue);
    }
    for (SInt32 i = 0; i < fields.count; ++i) {
      SInt32 s = fields.slots[i];
      if (IsBackSlot(s) != (side == 1)) continue;
      if (v.pageAndCreep && !R(d, s)->enabled) continue;
      // Taking off the offset lets one test serve both sides: back slot 22 less 20 is 2, the front
      // up/down field.
      bool isUD = s - offset == kImageShiftFrontUDValue, isLR = s - offset == kImageShiftFrontLRValue;
      // Borrowed in both cases, so it is not released. Distances come from the record in every
      // mode, while mode 0 takes the choices from the ticket.
      CFStringRef distance = dashes ? CFSTR("---") : static_cast<CFStringRef>(R(d, s)->text);
      CFStringRef line = DistanceLine(v, isUD ? ud : isLR ? lr : nullptr, isUD, distance);
      // Without an up/down direction the value is dropped altogether, where DistanceLine alone
      // would give the bare distance.
      if (isUD && !ud) {
        if (line) CFRelease(line);
        line = nullptr;
      }
      CFStringRef label = CopyKey(v, kFieldLabels[LabelIndex(s)]);
      if (v.threeM && mode == 2)
        FnAppendSummary(titles, values, Indented(label, 4, true), Indented(line, 4, false));
      else
        FnAppendSummary(titles, values, Indented(label, indent + 4, false), line);
    }
  }
  return 0;
}

// The variant of a dialog's data: 3M has no printer/driver group, 1M alone
// has the page-interval field.
WindowVariant *VariantOf(ImageShiftDlgData *d) {
  // Relies on slots without a table row keeping the zero kind of the zero-filled data.
  // ShiftSettings is tested first, because 3M lacks the page field too and would otherwise pass
  // for 2M.
  if (d->records[kImageShiftShiftSettings].kind == 0) return &g3M;
  return d->records[kImageShiftFrontPage].kind != 0 ? &g1M : &g2M;
}

}  // namespace

// Makes one variant's window functions and its callback table. The table is filled by position:
// the nullptr entries hold places 7 and 13, counted from 0, so that save, load and title stay at
// 8, 9 and 10. DlgUpdate is variadic and reads the window as its first extra argument, so a caller
// must pass one.
#define IMAGE_SHIFT_WINDOW(V)                                                                                    \
  extern "C" OSStatus ImageShift##V##DlgOpen(void *data, WindowRef window, SInt32) {                            \
    return Open(g##V, D(data), window);                                                                         \
  }                                                                                                              \
  extern "C" OSStatus ImageShift##V##DlgClose(void *data, WindowRef) { return Close(g##V, D(data)); }          \
  extern "C" OSStatus ImageShift##V##DlgUpdate(void *data, ...) {                                               \
    va_list args;                                                                                                \
    va_start(args, data);                                                                                        \
    WindowRef window = va_arg(args, WindowRef);                                                                  \
    va_end(args);                                                                                                \
    return Update(g##V, D(data), window);                                                                        \
  }                                                                                                              \
  extern "C" OSStatus ImageShift##V##DlgOnOK(void *data, WindowRef window) { return OnOK(g##V, D(data), window); } \
  extern "C" void ImageShift##V##DlgReset(void *data, WindowRef window) { Reset(g##V, D(data), window); }      \
  extern "C" OSStatus ImageShift##V##DlgGetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, \
                                                   SInt32 mode) {                                                \
    return GetSummary(g##V, D(data), titles, values, mode);                                                     \
  }                                                                                                              \
  extern "C" const DialogCallbackTable kImageShift##V##VTable = {                                               \
      ImageShift##V##DlgCreateDataArgument, ImageShift##V##DlgDeleteData, ImageShift##V##DlgOpen,               \
      ImageShift##V##DlgClose,              ImageShift##V##DlgUpdate,     ImageShift##V##DlgOnOK,               \
      ImageShift##V##DlgReset,              nullptr,                      ImageShift##V##DlgSaveData,           \
      ImageShift##V##DlgLoadData,           ImageShift##V##DlgGetTitle,   ImageShift##V##DlgGetSummary,         \
      ImageShift##V##DlgIsSaved,            nullptr};                                                            \
  extern "C" const DialogCallbackTable *ImageShift##V##DlgQueryInterface(void) { return &kImageShift##V##VTable; }

IMAGE_SHIFT_WINDOW(1M)
IMAGE_SHIFT_WINDOW(2M)
IMAGE_SHIFT_WINDOW(3M)
