// Carbon copy: the PJL texts of the checked copy trays and the dialog.
#include "carbon_copy.h"

#include <stdlib.h>
#include <string.h>

#include "controls/control_utils.h"
#include "controls/ppd_ui_option.h"
#include "core/nib_helpers.h"
#include "dialogs/alerts.h"
#include "pane_support.h"
#include "panelkit/summary_text.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "tray_main_panes.h"
#include "tray_plugin.h"
#include "util/util.h"

namespace {

// The order here is the order of the pieces in "CarbonCopyTrayPJL". GetSummary also pairs entry n
// with table row 5 + n and title n, so all three must stay in step.
const CFStringRef kCopyTrayKeys[6] = {CFSTR("CarbonCopyTray1"), CFSTR("CarbonCopyTray2"), CFSTR("CarbonCopyTray3"),
                                      CFSTR("CarbonCopyTray4"), CFSTR("CarbonCopyTray5"), CFSTR("CarbonCopyTray6")};
// Each of these two keys names both an entry in the user list and one in the section's
// "CarbonCopy" settings. Neither is a PPD key, so their table rows carry a null key.
#define kSaveSettingsKey CFSTR("CarbonCopySaveSettings")
#define kDoNotShowKey CFSTR("CarbonCopyDoNotShowDialog")

// The caller owns the result, and what Dict finds in it is borrowed, so release the section only
// after the last use of its entries.
CFDictionaryRef CopySection(PMPrintSession session) {
  return MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), kTrayPluginName);
}

// Borrowed from d, not retained. Nested calls walk down a path of keys, one dictionary a step.
CFDictionaryRef Dict(CFDictionaryRef d, CFStringRef key) {
  return static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(d, key, kMyTypeCodeDictionary));
}

}  // namespace

extern "C" {

// *text must be null or an owned string on entry, since a non-null one is released before it is
// replaced.
Boolean TrayPpdToPjlArgument(CFStringRef key, CFStringRef choice, CFStringRef *text, PMPrintSession session) {
  if (!key || !choice || !text) return false;
  CFDictionaryRef section = CopySection(session);
  CFStringRef found = static_cast<CFStringRef>(
      CFDictionaryGetValueWithType(Dict(Dict(section, CFSTR("PjlArgument")), key), choice, kMyTypeCodeString));
  // The found string belongs to the section, so it is copied before the section is released.
  if (found) {
    if (*text) CFRelease(*text);
    *text = CFStringCreateCopy(nullptr, found);
  }
  if (section) CFRelease(section);
  // Only the pointer is compared here; the string itself may be gone with the section.
  return found != nullptr;
}

// Looks up the ticket's choice for each copy tray and joins the PJL texts with commas. If tray 1
// gives "A", tray 2 has no text and tray 3 gives "B", the result is "A,B".
SInt32 SetCarbonCopyPpdToPjlArgument(PMPrintSession session) {
  CFMutableDictionaryRef ticket = GetPPDDict(session);
  if (!ticket) return -1;
  // Removed up front, so that a run in which no tray yields a text leaves no old value behind.
  CFDictionaryRemoveValue(ticket, CFSTR("CarbonCopyTrayPJL"));
  CFMutableStringRef result = CFStringCreateMutable(nullptr, 0);
  if (!result) return -1;
  for (CFStringRef key : kCopyTrayKeys) {
    CFStringRef value = static_cast<CFStringRef>(CFDictionaryGetValueWithType(ticket, key, kMyTypeCodeString));
    // Must be null in each round, because TrayPpdToPjlArgument releases whatever it finds there.
    CFStringRef text = nullptr;
    if (!value || !TrayPpdToPjlArgument(key, value, &text, session)) continue;
    // An empty text adds neither a piece nor a comma, so the list has no empty places.
    if (!CFStringIsEmpty(text)) {
      if (CFStringGetLength(result) > 0) CFStringAppend(result, CFSTR(","));
      CFStringAppend(result, text);
    }
    CFRelease(text);
  }
  // With no text at all the key stays absent instead of holding an empty string; that still counts
  // as success.
  if (CFStringGetLength(result) > 0) CFDictionarySetValue(ticket, CFSTR("CarbonCopyTrayPJL"), result);
  CFRelease(result);
  return 0;
}

// A ticket without the value counts as not set.
Boolean IsCarbonCopySetArgument(PMPrintSession session) {
  CFStringRef value = PaneTicketValue(session, CFSTR("CarbonCopySet"));
  return value && CFStringEqualTo(value, CFSTR("True"), true);
}

// A missing entry, or one that is not a boolean, reads as false, so the dialog is not suppressed
// by default.
Boolean IsCarbonCopyDoNotShowArgument(PMPrintSession session) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  CFTypeRef value = CFDictionaryGetValueWithType(user, kDoNotShowKey, kMyTypeCodeBoolean);
  Boolean yes = value && CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  if (user) CFRelease(user);
  return yes;
}

}  // extern "C"

// ---- The CarbonCopy1M dialog ----------------------------------------------------------------

namespace {

// The array type takes exactly four letters and the closing zero, so a code of another length does
// not compile.
constexpr OSType K(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
// Only the sign of the second field (recordOffset) is tested: 0 means the row has a control
// record, -1 in NODATA that it has none. The record itself is found by row index.
#define ROW(id, kind, key) {(id), 0, K(kind), (key), -1, nullptr}
#define NODATA(id, kind) {(id), -1, K(kind), nullptr, -1, nullptr}

enum { kRows = 21 };
// Row positions matter as much as IDs: controls[i] belongs to row i, the copy trays must stay at
// rows 5 to 10, and the kRow constants below index this table. Moving a row means changing those
// numbers too.
const ControlTableRow kTable[kRows] = {
    ROW(4001, "stxt", nullptr),
    ROW(4002, "eutx", CFSTR("CarbonCopyBoby")),
    ROW(4003, "icon", nullptr),
    ROW(4004, "stxt", nullptr),
    ROW(4100, "grpb", nullptr),
    ROW(4101, "cbox", CFSTR("CarbonCopyTray1")),
    ROW(4102, "cbox", CFSTR("CarbonCopyTray2")),
    ROW(4103, "cbox", CFSTR("CarbonCopyTray3")),
    ROW(4104, "cbox", CFSTR("CarbonCopyTray4")),
    ROW(4105, "cbox", CFSTR("CarbonCopyTray5")),
    ROW(4106, "cbox", CFSTR("CarbonCopyTray6")),
    ROW(4200, "grpb", nullptr),
    ROW(4201, "rgrp", CFSTR("CarbonCopyOrder")),
    ROW(4300, "grpb", nullptr),
    ROW(4301, "cbox", nullptr),
    ROW(4302, "icon", nullptr),
    ROW(4303, "cbox", nullptr),
    NODATA(4504, "rndb"),
    NODATA(4503, "push"),
    NODATA(4502, "push"),
    NODATA(4501, "push"),
};
enum { kRowBody = 1, kRowSave = 14, kRowDoNotShow = 16, kRowOrder = 12 };

// While the save box is unchecked the do-not-show box is unchecked and greyed.
const CSTFeature kSaveUnchecked[1] = {PaneFeature("CarbonCopySaveSettings", "UnChecked", 0, IDENT_EQU)};
const SInt32 kFirstCondition[2] = {0, IDENT_NONE};
const CSTOption kGreyOut[1] = {{O_OPE_GOUT, 0}};
// The rule points at the static arrays above instead of copying them, so they must live as long as
// the rule does. NumCondition and NumOpt must match the lengths of those arrays.
CSTRule DoNotShowRule() {
  CSTRule r = {};
  r.instruction = M_OPE_VRCHG;
  r.NumCondition = 1;
  r.conditions = kSaveUnchecked;
  r.expression = kFirstCondition;
  r.Object = PaneFeature("CarbonCopyDoNotShowDialog", "UnChecked", 0, IDENT_EVENT);
  r.Change = PaneFeature("CarbonCopyDoNotShowDialog", "UnChecked", 0, IDENT_EVENT);
  r.NumOpt = 1;
  r.options = kGreyOut;
  return r;
}
// The rule runner is given no count, so the list has to close with the end rule.
const CSTRule cstDefinitionCarbonCopy1M[2] = {DoNotShowRule(), PaneEndRule()};

// One dialog's state, zeroed when created. The window is null except between Open and Close, and
// Update relies on that.
struct Data {
  PDEControlData controls[kRows];
  WindowRef window;
  PMPrintSession session;
};

// The rules need a table whose option fields are filled in, which the const kTable cannot hold.
// The copy is kept here, and refill tells Update to rebuild it from the current records.
struct PerContext {
  ControlTableRow table[kRows];
  Boolean refill;
};
// Indexed by the session's context number, so sessions with different contexts do not share a
// table.
PerContext gPerContext[kPDECoreContextMax];

// Null when the session has no valid context number; Open and Update then do nothing.
PerContext *ContextOf(const Data *d) {
  SInt32 i = PaneContextIndex(d->session);
  return i >= 0 ? &gPerContext[i] : nullptr;
}

// For the entry points that get only a session. The result is null while the context has no dialog
// or the dialog has no data.
Data *DialogData(PMPrintSession session) {
  TrayPluginContext *c = TrayPluginGetContextArgument(session);
  return c && c->carbonCopyDialog ? static_cast<Data *>(c->carbonCopyDialog->data) : nullptr;
}

// True for rows whose value is kept in the ticket. The save and do-not-show boxes have records but
// no key, so they fall out here and are handled by LoadBoxes and OnOK.
bool Keyed(SInt32 i) { return kTable[i].recordOffset >= 0 && kTable[i].key; }

ControlRef Find(WindowRef window, SInt32 id) { return PaneFindControl(window, kTraySignature, id); }

// The two boxes from the user list (else their "Default"), or for a reset
// from their "Default" only.
void LoadBoxes(Data *d, bool reset) {
  CFDictionaryRef section = CopySection(d->session);
  CFDictionaryRef settings = Dict(section, CFSTR("CarbonCopy"));
  // With a null user list, as on a reset, each box below falls through to its "Default".
  CFMutableDictionaryRef user = reset ? nullptr : CreateUserPListDictionaryArgument(d->session);
  const struct {
    SInt32 row;
    CFStringRef key;
  } boxes[] = {{kRowSave, kSaveSettingsKey}, {kRowDoNotShow, kDoNotShowKey}};
  for (const auto &b : boxes) {
    PDEControlData *record = &d->controls[b.row];
    // Cleared first, so a box found in neither source ends up unchecked.
    record->value = 0;
    if (!user || !PDEControlDataLoadUserBoolean(record, user, b.key))
      PDEControlDataLoadDefaultBoolean(record, settings, b.key);
    // There is no control yet when CreateData calls this; then only the value is set, and Open's
    // call shows it.
    if (record->control) PDEControlDataUpdateControl(record);
  }
  if (user) CFRelease(user);
  if (section) CFRelease(section);
}

OSStatus Update(void *data, ...);

// Serves the tray boxes and the two setting boxes. Changes to the order group are not taken up
// here; OnOK reads that control itself.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef event, SInt32 reserved) {
  (void)window;
  (void)event;
  (void)reserved;
  auto *d = static_cast<Data *>(userData);
  // The record is an element of d->controls, so its distance from the start is its row: the third
  // element gives row 2. Anything outside the table is ignored.
  ptrdiff_t row = record - d->controls;
  if (row < 0 || row >= kRows) return 0;
  SInt32 id = kTable[row].controlID;
  if ((id >= 4101 && id <= 4106) || id == 4301 || id == 4303) {
    // The record takes over the control's state before the rules run.
    PDEControlDataUpdateSetting(record);
    return Update(d, d->window);
  }
  return 0;
}

// Returns 0 even when the allocation fails, so the caller has to look at *out, which is null in
// that case.
OSStatus CreateData(void **out, PMPrintSession session) {
  if (!out) return -50;
  auto *d = static_cast<Data *>(calloc(1, sizeof(Data)));
  *out = d;
  if (!d) return 0;
  d->session = session;
  CFDictionaryRef section = CopySection(session);
  CFDictionaryRef settings = Dict(section, CFSTR("CarbonCopy"));
  PaneInitializeControls(kTable, kRows, d->controls, settings, session);
  // The two boxes have no PPD key; their settings are their names' entries.
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  // PaneInitializeControls gave these two records no settings entry, because their rows have no
  // key. They are finalized and set up again with the entries found under their own names.
  PDEControlDataFinalize(&d->controls[kRowSave]);
  PDEControlDataFinalize(&d->controls[kRowDoNotShow]);
  PDEControlDataInitialize(&d->controls[kRowSave], K("cbox"), nullptr, ppd, Dict(settings, kSaveSettingsKey), session);
  PDEControlDataInitialize(&d->controls[kRowDoNotShow], K("cbox"), nullptr, ppd, Dict(settings, kDoNotShowKey),
                           session);
  // Defaults come first, and LoadBoxes then replaces the values of the two boxes with the user's.
  for (SInt32 i = 0; i < kRows; ++i)
    if (kTable[i].recordOffset >= 0) PDEControlDataSetDefaultSetting(&d->controls[i]);
  if (section) CFRelease(section);
  LoadBoxes(d, false);
  return 0;
}

// The control handlers hold d as their user data, so Close must have unbound them before the
// memory is freed.
OSStatus DeleteData(void *data) {
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  PaneFinalizeControls(kTable, kRows, d->controls);
  free(d);
  return 0;
}

// Only an explicit false under "Enable" disables a box; a missing entry or one of another type
// leaves it enabled.
bool Disabled(CFDictionaryRef settings, CFStringRef key) {
  CFTypeRef enable = CFDictionaryGetValueWithType(Dict(settings, key), CFSTR("Enable"), kMyTypeCodeBoolean);
  return enable && !CFBooleanGetValue(static_cast<CFBooleanRef>(enable));
}

// Binds the records to the window's controls, fills in the texts, hides what the device or the
// settings rule out, and then writes the values and runs the rules. Binding must come first, since
// the later steps test each record's control.
OSStatus Open(void *data, WindowRef window, SInt32 arg) {
  (void)arg;
  auto *d = static_cast<Data *>(data);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!d || !window || !pc) return 0;
  d->window = window;
  // Makes the Update call at the end copy the options of this dialog's records anew.
  pc->refill = true;
  PaneBindControls(kTable, kRows, d->controls, window, kTraySignature, OnChangedItem, d, SetupPPDKeyTableTrayMain1M,
                   iCountSetupPPDKeyTableTrayMain1M, d->session);
  // Repeated after binding, so that the values also reach the controls.
  LoadBoxes(d, false);
  CFStringRef hint = PaneCopyLocalized(CFSTR("CarbonCopy1M_HintMessage"), CFSTR("Localizable"));
  ControlRef hintText = Find(window, 4004);
  if (hintText && hint) SetStaticTextCFString(hintText, hint, true);
  if (hint) CFRelease(hint);
  if (ControlRef icon = Find(window, 4003))
    PDECoreSetIconArgument(CFSTR("Hint.icns"), icon, TESSARO_FOURCC('I', 'C', 'N', 'C'), d->session);
  // The body field shows the job's tray and cannot be edited.
  PDEControlData *body = &d->controls[kRowBody];
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  CFStringRef slotName =
      PDECustomGetPPDAliasItem(CFSTR("TSInputSlot"), PaneTicketValue(d->session, CFSTR("TSInputSlot")), ppd, d->session);
  if (slotName) {
    // The alias string is owned, and the record takes it over, so it is not released here. The
    // text it replaces is.
    if (body->defaultText) CFRelease(body->defaultText);
    body->defaultText = slotName;
    PDEControlDataSetDefaultSetting(body);
  }
  if (body->control) {
    PDEControlDataUpdateControl(body);
    DeactivateControl(body->control);
  }
  bool anyTray = false;
  // Rows 5 to 10 are the six copy trays. If none is enabled, the group around them is hidden as
  // well.
  for (SInt32 i = 5; i <= 10; ++i) anyTray = anyTray || d->controls[i].enabled;
  if (!anyTray)
    if (ControlRef group = Find(window, 4100)) HideControl(group);
  CFDictionaryRef section = CopySection(d->session);
  CFDictionaryRef settings = Dict(section, CFSTR("CarbonCopy"));
  bool noSave = Disabled(settings, kSaveSettingsKey), noShow = Disabled(settings, kDoNotShowKey);
  if (noSave) {
    d->controls[kRowSave].enabled = false;
    if (ControlRef c = Find(window, 4301)) HideControl(c);
  }
  if (noShow) {
    d->controls[kRowDoNotShow].enabled = false;
    if (ControlRef c = Find(window, 4303)) HideControl(c);
  }
  // The group box 4300 and the icon 4302 serve both boxes, so they go only when both boxes are
  // disabled.
  if (noSave && noShow)
    for (SInt32 id : {4300, 4302})
      if (ControlRef c = Find(window, id)) HideControl(c);
  if (section) CFRelease(section);
  // Writes each bound record to its control and to the ticket, so that both agree before the rules
  // run.
  for (SInt32 i = 0; i < kRows; ++i)
    if (kTable[i].recordOffset >= 0 && d->controls[i].control) PaneWriteControl(&d->controls[i], d->session);
  Update(d, window);
  return 0;
}

// Does nothing before Open or after Close, when the window is null. The signature is variadic to
// fit its place in the callback table.
OSStatus Update(void *data, ...) {
  auto *d = static_cast<Data *>(data);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!d || !pc || !d->window) return 0;
  // The options are copied once for each Open, not on every click.
  if (pc->refill) {
    PaneFillTableCopy(kTable, kRows, d->controls, pc->table);
    pc->refill = false;
  }
  SInt32 count = 0;
  const PPDUIConstraint *list = TrayMainGetConstraintList(kTrayMain1M, d->session, &count);
  // The same window is passed twice; the second one turns on the property-list rules, which
  // PaneRunRules skips for a null window.
  SInt32 status = PaneRunRules(pc->table, kRows, cstDefinitionCarbonCopy1M, SetupPPDKeyTableTrayMain1M,
                               iCountSetupPPDKeyTableTrayMain1M, d->window, d->window, d->session, nullptr, list, count);
  return status;
}

OSStatus SaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind);

// Checks the trays before anything is saved. On -1 the ticket's saved keys and the user list have
// not been touched by this method.
OSStatus OnOK(void *data, WindowRef window) {
  (void)window;
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  // Reads every bound control, including the order group, whose changes OnChangedItem does not
  // record.
  for (SInt32 i = 0; i < kRows; ++i)
    if (kTable[i].recordOffset >= 0 && d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
  bool anyEnabled = false, anyChecked = false;
  for (SInt32 i = 5; i <= 10; ++i) {
    const PDEControlData &box = d->controls[i];
    // A box greyed by the rules does not count, even if checked. With tray 1 checked but greyed
    // and tray 2 active but unchecked, anyEnabled is true and anyChecked false, so the alert
    // appears.
    bool enabled = box.enabled && (!box.control || IsControlEnabled(box.control));
    anyEnabled = anyEnabled || enabled;
    anyChecked = anyChecked || (enabled && box.value != 0);
  }
  // With no usable tray there is no alert, since the user could not check one anyway.
  if (anyEnabled && !anyChecked) {
    CFStringRef message = PaneCopyLocalized(CFSTR("CarbonCopy1M_AllTrayOffAlert"), CFSTR("Localizable"));
    MyShowAlertArgument(kAlertCautionAlert, message, nullptr, 1, 1, nullptr, nullptr, nullptr, false, d->session);
    if (message) CFRelease(message);
    return -1;
  }
  // Kind 1 stores the values whatever the save box says; only kind 2 looks at it.
  SaveData(d, window, GetPPDDict(d->session), 1);
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
  if (user) {
    // Both boxes go to the user list even when saving is off, so that the choice itself is
    // remembered.
    CFDictionarySetValue(user, kSaveSettingsKey, d->controls[kRowSave].value ? kCFBooleanTrue : kCFBooleanFalse);
    CFDictionarySetValue(user, kDoNotShowKey, d->controls[kRowDoNotShow].value ? kCFBooleanTrue : kCFBooleanFalse);
    WriteUserPlistDictionaryArgument(d->session, user);
    CFRelease(user);
  }
  return 0;
}

// First removes the dialog's keys, then writes those of the enabled rows, so a disabled row leaves
// no old value in the dictionary.
OSStatus SaveData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  (void)window;
  auto *d = static_cast<Data *>(data);
  if (!d || !dict) return 0;
  for (SInt32 i = 0; i < kRows; ++i)
    if (Keyed(i)) CFDictionaryRemoveValue(dict, kTable[i].key);
  // With the save box unchecked, kind 2 stops after the removal and leaves none of the dialog's
  // keys behind.
  if (kind == 2 && d->controls[kRowSave].value == 0) return 0;
  for (SInt32 i = 0; i < kRows; ++i) {
    if (!Keyed(i) || !d->controls[i].enabled) continue;
    CFStringRef value = PDEControlDataGetPPDValueString(&d->controls[i]);
    if (value) CFDictionarySetValue(dict, kTable[i].key, value);
  }
  return 0;
}

// Takes values from the dictionary into the enabled rows. A row without a value goes back to its
// default for kind 1 and keeps its setting for other kinds.
OSStatus LoadData(void *data, WindowRef window, CFMutableDictionaryRef dict, SInt32 kind) {
  (void)window;
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  for (SInt32 i = 0; i < kRows; ++i) {
    if (!Keyed(i) || !d->controls[i].enabled) continue;
    CFStringRef value =
        static_cast<CFStringRef>(CFDictionaryGetValueWithType(dict, kTable[i].key, kMyTypeCodeString));
    if (!CFStringIsEmpty(value)) {
      // The body's value is converted before it is set, and the converted string is owned here.
      if (i == kRowBody) {
        CFStringRef decoded = MyCreateCopyKeyValueArgument(kTable[i].key, value, d->session);
        PDEControlDataSetPPDValueString(&d->controls[i], decoded);
        if (decoded) CFRelease(decoded);
      } else {
        PDEControlDataSetPPDValueString(&d->controls[i], value);
      }
    } else if (kind == 1) {
      PDEControlDataSetDefaultSetting(&d->controls[i]);
    }
  }
  // Must follow the loop, as it copies the freshly loaded records into the ticket.
  if (kind == 2) CarbonCopy1MDlgReflectJobTicketFromDataArgument(d->session);
  // The two boxes are not in the dictionary, so they come from the user list for every kind.
  LoadBoxes(d, false);
  return 0;
}

// Sets the records to their defaults and passes them to the ticket, with or without an open
// window. The user list is left as it is until OnOK writes it.
void Reset(void *data, WindowRef window) {
  auto *d = static_cast<Data *>(data);
  if (!d) return;
  for (SInt32 i = 0; i < kRows; ++i) {
    if (kTable[i].recordOffset < 0) continue;
    PDEControlDataSetDefaultSetting(&d->controls[i]);
    // A bound record goes to its control and the ticket, an unbound one to the ticket alone.
    if (d->controls[i].control) PaneWriteControl(&d->controls[i], d->session);
    else UpdateTicketWithPDEControl(d->session, &d->controls[i]);
  }
  LoadBoxes(d, true);
  if (window) Update(d, window);
}

OSStatus Close(void *data, WindowRef window) {
  (void)window;
  auto *d = static_cast<Data *>(data);
  if (!d) return 0;
  // Read while the control is still bound, because IsSaved answers from the record's value later.
  if (d->controls[kRowSave].control) PDEControlDataUpdateSetting(&d->controls[kRowSave]);
  PaneUnbindControls(kTable, kRows, d->controls);
  d->window = nullptr;
  return 0;
}

Boolean IsSaved(void *data) {
  auto *d = static_cast<Data *>(data);
  return d && d->controls[kRowSave].value != 0;
}

CFStringRef LocalizedName(CFStringRef keyword, CFStringRef choice, PMPrintSession session) {
  return PaneCopyLocalizedChoiceName(keyword, choice, session);
}

// Adds one line to the summary, or none if the value is null. An empty string is still a value,
// which is how GetSummary makes a heading.
void AddLine(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef key, SInt32 indent, CFStringRef value) {
  if (!value) return;
  CFStringRef title = PaneCopyLocalized(key, CFSTR("Localizable"));
  CFStringRef indented = indent > 0 ? MyCopyCFStringWithIndent(title, indent, false) : nullptr;
  PaneAppendSummary(titles, values, indented ? indented : title, value);
  if (indented) CFRelease(indented);
  if (title) CFRelease(title);
}

// The records decide which lines appear, but the values are read from the ticket. Level 2 gets no
// lines, and level 0 indents by 4.
OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 level) {
  auto *d = static_cast<Data *>(data);
  if (!d || level == 2) return 0;
  SInt32 indent = level == 0 ? 4 : 0;
  PMPrintSession s = d->session;
  if (d->controls[kRowBody].enabled) {
    CFStringRef v = LocalizedName(CFSTR("TSInputSlot"), PaneTicketValue(s, CFSTR("TSInputSlot")), s);
    AddLine(titles, values, CFSTR("CarbonCopy1M_Boby"), indent, v);
    if (v) CFRelease(v);
  }
  const PDEControlData &order = d->controls[kRowOrder];
  if (order.enabled) {
    CFStringRef choice = PaneTicketValue(s, CFSTR("CarbonCopyOrder"));
    // These names are borrowed from the option and not released, unlike those from LocalizedName.
    // Without a usable choice the option's default name is shown.
    CFStringRef name = choice ? PPDUIOptionKeyToAlias(order.option, choice) : nullptr;
    if (!name) name = PPDUIOptionGetDefaultAlias(order.option);
    AddLine(titles, values, CFSTR("CarbonCopy1M_Order"), indent, name);
  }
  AddLine(titles, values, CFSTR("CarbonCopy1M_TrayGroup"), indent, CFSTR(""));
  static const CFStringRef kTitles[6] = {CFSTR("CarbonCopy1M_Tray1"), CFSTR("CarbonCopy1M_Tray2"),
                                         CFSTR("CarbonCopy1M_Tray3"), CFSTR("CarbonCopy1M_Tray4"),
                                         CFSTR("CarbonCopy1M_Tray5"), CFSTR("CarbonCopy1M_Tray6")};
  // For n = 2 this tests row 7 and shows the choice of "CarbonCopyTray3". At level 0 the tray
  // lines are indented by 8, under a heading indented by 4.
  for (SInt32 n = 0; n < 6; ++n) {
    if (!d->controls[5 + n].enabled) continue;
    CFStringRef v = LocalizedName(kCopyTrayKeys[n], PaneTicketValue(s, kCopyTrayKeys[n]), s);
    AddLine(titles, values, kTitles[n], indent + 4, v);
    if (v) CFRelease(v);
  }
  return 0;
}

// Filled by position, so the order must follow DialogCallbackTable, null places included.
const DialogCallbackTable kCarbonCopy1MVTable = {
    CreateData, DeleteData, Open,    Close,      Update,     OnOK,    Reset,
    nullptr,    SaveData,   LoadData, nullptr,   GetSummary, IsSaved, nullptr,
};

}  // namespace

extern "C" {

const DialogCallbackTable *CarbonCopy1MDlgQueryInterface(void) { return &kCarbonCopy1MVTable; }

// Takes the ticket's choices into the records, the reverse of the method below. The body field is
// left out by its kind, and a row with no text in the ticket keeps its setting.
OSStatus CarbonCopy1MDlgSalvageDataFromJobTicketArgument(PMPrintSession session) {
  Data *d = DialogData(session);
  if (!d) return 0;
  for (SInt32 i = 0; i < kRows; ++i) {
    OSType kind = kTable[i].kind;
    if (!Keyed(i) || !d->controls[i].enabled || (kind != K("cbox") && kind != K("popb") && kind != K("rgrp"))) continue;
    CFStringRef value = PaneTicketValue(session, kTable[i].key);
    if (!CFStringIsEmpty(value)) PDEControlDataSetPPDValueString(&d->controls[i], value);
  }
  return 0;
}

// Writes the trays and the order to the ticket. The filter must match the one above, so that both
// directions cover the same rows; the keyless boxes stay out of both.
OSStatus CarbonCopy1MDlgReflectJobTicketFromDataArgument(PMPrintSession session) {
  Data *d = DialogData(session);
  if (!d) return 0;
  for (SInt32 i = 0; i < kRows; ++i) {
    OSType kind = kTable[i].kind;
    if (!Keyed(i) || !d->controls[i].enabled || (kind != K("cbox") && kind != K("popb") && kind != K("rgrp"))) continue;
    CFStringRef value = PDEControlDataGetPPDValueString(&d->controls[i]);
    if (value) PDECustomSetJobTicketPPDDict(session, kTable[i].key, value);
  }
  return 0;
}

}  // extern "C"
