// The Imaging panel's quality-adjustment dialogs.
#include "quality_adjustment.h"
#include "controls/control_utils.h"

#include <stdlib.h>
#include <string.h>

#include "controls/ppd_ui_option.h"
#include "core/pde_core.h"
#include "dialogs/wait_dialog.h"
#include "device/device_address.h"
#include "device/wake.h"
#include "imaging_main.h"
#include "imaging_plugin.h"
#include "panelkit/summary_text.h"
#include "process_manager.h"
#include "profile_store.h"
#include "ruleeval/rule_eval.h"
#include "rules/rule_tables.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

constexpr OSType kGrpb = TESSARO_FOURCC('g', 'r', 'p', 'b');
constexpr OSType kStxt = TESSARO_FOURCC('s', 't', 'x', 't');
constexpr OSType kPopb = TESSARO_FOURCC('p', 'o', 'p', 'b');
constexpr OSType kCbox = TESSARO_FOURCC('c', 'b', 'o', 'x');
constexpr OSType kPush = TESSARO_FOURCC('p', 'u', 's', 'h');
constexpr OSType kRgrp = TESSARO_FOURCC('r', 'g', 'r', 'p');
// Size of the per-session arrays in RuleSlots; Slot() turns a session into an index below this
// limit.
constexpr SInt32 kSlots = kPDECoreContextMax;
#define kSaveSettingsKey CFSTR("QualityAdjSaveSettings")

// One row: id, kind, PPD keyword, summary label key (settings only), group (0 text, 1 photo, 2 graphic, 3 simulation).
struct Row {
  SInt32 id;
  OSType kind;
  // Null for group boxes, labels, the save box and two of the three push buttons. A push button's
  // key is no setting, which is why IsSetting() tests the kind as well.
  CFStringRef key;
  CFStringRef summary;
  // The group plus one indexes the spec's headings, so photo rows (1) take headings[2]. Buttons
  // and the save box carry -1, which keeps them out of the summary.
  SInt32 group;
};
// Ties a profile pop-up to the kind of profile it offers. The kind uses the values of the
// kProfileKind enum: 1 RGB source, 2 destination, 3 simulation.
struct ProfileRow {
  SInt32 id;
  SInt32 kind;
  CFStringRef key;
};
// The rule table of one dialog variant for each context slot. The working array is heap memory
// owned here: Update() allocates it, and Update() or DeleteData() frees it. Clearing built makes
// the next Update() with a window build the array anew.
struct RuleSlots {
  ControlTableRow *working[kSlots];
  Boolean built[kSlots];
};

#define G(id, group) {id, kGrpb, nullptr, nullptr, group}
#define L(id, group) {id, kStxt, nullptr, nullptr, group}
#define P(id, key, summary, group) {id, kPopb, CFSTR(key), CFSTR(summary), group}
#define R(id, key, summary, group) {id, kRgrp, CFSTR(key), CFSTR(summary), group}
#define C(id, key, summary, group) {id, kCbox, CFSTR(key), CFSTR(summary), group}
// The key is passed as it stands, without CFSTR, because some buttons have none and give nullptr.
#define B(id, key) {id, kPush, key, nullptr, -1}
// The null key makes IsSetting() false, so the loops that load, save and summarise settings pass
// this box by. LoadPlist() and OnOK() handle it on its own.
#define SAVE(id) {id, kCbox, nullptr, nullptr, -1}

// Row order matters: row i belongs to records[i] in the dialog data, and the summary lists
// settings in this order.
const Row kRows1M[] = {
    G(3200, 0), L(3201, 0), P(3202, "TextColorMatching", "QualityAdjustment1M_TextColorMatching", 0),
    L(3203, 0), P(3204, "TextPureBlack", "QualityAdjustment1M_TextPureBlack", 0),
    L(3205, 0), P(3206, "TextScreen", "QualityAdjustment1M_TextScreen", 0),
    G(3300, 1), L(3301, 1), P(3302, "PhotoColorMatching", "QualityAdjustment1M_PhotoColorMatching", 1),
    L(3303, 1), P(3304, "PhotoPureBlack", "QualityAdjustment1M_PhotoPureBlack", 1),
    L(3305, 1), P(3306, "PhotoScreen", "QualityAdjustment1M_PhotoScreen", 1),
    L(3307, 1), P(3308, "PhotoSmoothing", "QualityAdjustment1M_PhotoSmoothing", 1),
    G(3400, 2), L(3401, 2), R(3402, "GraphicColorSetting", "QualityAdjustment1M_FigureColor", 2),
    L(3403, 2), R(3404, "GraphicSmoothing", "QualityAdjustment1M_FigureScreen", 2),
    SAVE(3004),
};

// n is pasted before three digits and v is joined to the neighbouring string literals. With n = 4
// and v = "2M", n##002 becomes 4002 and its label key becomes
// QualityAdjustment2M_TextColorMatching. The macro yields 24 rows: 11 for text and 13 for photo.
#define TEXT_AND_PHOTO(n, v)                                                                                     \
  G(n##000, 0), L(n##001, 0), P(n##002, "TextColorMatching", "QualityAdjustment" v "_TextColorMatching", 0),     \
      L(n##003, 0), P(n##004, "TextPureBlack", "QualityAdjustment" v "_TextPureBlack", 0), L(n##005, 0),         \
      P(n##006, "TextScreen", "QualityAdjustment" v "_TextScreen", 0), L(n##009, 0),                             \
      P(n##010, "TextSourceProfile", "QualityAdjustment" v "_TextInputProfile", 0), L(n##011, 0),                \
      P(n##012, "TextDestinationProfile", "QualityAdjustment" v "_TextOutputProfile", 0), G(n##100, 1),          \
      L(n##101, 1), P(n##102, "PhotoColorMatching", "QualityAdjustment" v "_PhotoColorMatching", 1),             \
      L(n##103, 1), P(n##104, "PhotoPureBlack", "QualityAdjustment" v "_PhotoPureBlack", 1), L(n##105, 1),       \
      P(n##106, "PhotoScreen", "QualityAdjustment" v "_PhotoScreen", 1), L(n##107, 1),                           \
      P(n##108, "PhotoSmoothing", "QualityAdjustment" v "_PhotoSmoothing", 1), L(n##109, 1),                     \
      P(n##110, "PhotoSourceProfile", "QualityAdjustment" v "_PhotoInputProfile", 1), L(n##111, 1),              \
      P(n##112, "PhotoDestinationProfile", "QualityAdjustment" v "_PhotoOutputProfile", 1)
// Yields 10 rows: the simulation group, three buttons and the save box. The save box's id is
// passed whole, not built from n.
#define SIMULATION_AND_BUTTONS(n, v, save)                                                                       \
  G(n##300, 3), L(n##301, 3), P(n##302, "SimulationProfile", "QualityAdjustment" v "_SimulationProfile", 3),     \
      L(n##303, 3), P(n##304, "SimGrayTreatment", "QualityAdjustment" v "_SimulationGrayTreatment", 3),          \
      C(n##305, "SimMatchPaperColor", "QualityAdjustment" v "_SimulationMatchPaperColor", 3), B(n##500, nullptr), \
      B(n##501, CFSTR("DownLoad")), B(n##502, nullptr), SAVE(save)

const Row kRows2M[] = {
    TEXT_AND_PHOTO(4, "2M"),
    G(4200, 2), L(4201, 2), R(4202, "GraphicColorSetting", "QualityAdjustment2M_FigureColor", 2),
    L(4203, 2), R(4204, "GraphicSmoothing", "QualityAdjustment2M_FigureScreen", 2),
    L(4205, 2), P(4206, "GraphicSourceProfile", "QualityAdjustment2M_FigureInputProfile", 2),
    L(4207, 2), P(4208, "GraphicDestinationProfile", "QualityAdjustment2M_FigureOutputProfile", 2),
    SIMULATION_AND_BUTTONS(4, "2M", 4702),
};
const Row kRows3M[] = {
    TEXT_AND_PHOTO(6, "3M"),
    G(6200, 2), L(6201, 2), P(6202, "GraphicColorMatching", "QualityAdjustment3M_FigureColorMatching", 2),
    L(6203, 2), P(6204, "GraphicPureBlack", "QualityAdjustment3M_FigurePureBlack", 2),
    L(6205, 2), P(6206, "GraphicScreen", "QualityAdjustment3M_FigureScreen", 2),
    L(6207, 2), P(6208, "GraphicSmoothing", "QualityAdjustment3M_FigureSmoothing", 2),
    L(6209, 2), P(6210, "GraphicSourceProfile", "QualityAdjustment3M_FigureInputProfile", 2),
    L(6211, 2), P(6212, "GraphicDestinationProfile", "QualityAdjustment3M_FigureOutputProfile", 2),
    SIMULATION_AND_BUTTONS(6, "3M", 6702),
};
const Row kRows4M[] = {
    G(7000, 0), L(7001, 0), P(7002, "TextScreen", "QualityAdjustment4M_TextScreen", 0),
    G(7100, 1), L(7101, 1), P(7102, "PhotoScreen", "QualityAdjustment4M_PhotoScreen", 1),
    L(7103, 1), P(7104, "PhotoSmoothing", "QualityAdjustment4M_PhotoSmoothing", 1),
    G(7200, 2), L(7201, 2), P(7202, "GraphicScreen", "QualityAdjustment4M_FigureScreen", 2),
    L(7203, 2), P(7204, "GraphicSmoothing", "QualityAdjustment4M_FigureSmoothing", 2),
    SAVE(7704),
};
static_assert(sizeof kRows1M / sizeof kRows1M[0] == 22, "dialog 1M has 22 rows");
// 24 text and photo rows, 9 graphic rows and 10 simulation and button rows make 43.
static_assert(sizeof kRows2M / sizeof kRows2M[0] == 43, "dialog 2M has 43 rows");
// The graphic group has 13 rows here, against 9 in 2M, so the sum is 24 + 13 + 10 = 47.
static_assert(sizeof kRows3M / sizeof kRows3M[0] == 47, "dialog 3M has 47 rows");
static_assert(sizeof kRows4M / sizeof kRows4M[0] == 14, "dialog 4M has 14 rows");

#undef SIMULATION_AND_BUTTONS
#undef TEXT_AND_PHOTO
#undef SAVE
#undef B
#undef C
#undef R
#undef P
#undef L
#undef G

// Each id must also stand in kRows2M, since the records are found through IndexOf(); an id without
// a row is silently passed over. The key repeats the row's PPD keyword.
const ProfileRow kProfiles2M[kQualityProfileCount] = {
    {4010, 1, CFSTR("TextSourceProfile")},    {4012, 2, CFSTR("TextDestinationProfile")},
    {4110, 1, CFSTR("PhotoSourceProfile")},   {4112, 2, CFSTR("PhotoDestinationProfile")},
    {4206, 1, CFSTR("GraphicSourceProfile")}, {4208, 2, CFSTR("GraphicDestinationProfile")},
    {4302, 3, CFSTR("SimulationProfile")}};
const ProfileRow kProfiles3M[kQualityProfileCount] = {
    {6010, 1, CFSTR("TextSourceProfile")},    {6012, 2, CFSTR("TextDestinationProfile")},
    {6110, 1, CFSTR("PhotoSourceProfile")},   {6112, 2, CFSTR("PhotoDestinationProfile")},
    {6210, 1, CFSTR("GraphicSourceProfile")}, {6212, 2, CFSTR("GraphicDestinationProfile")},
    {6302, 3, CFSTR("SimulationProfile")}};

// The four dialogs share this one-entry table for the SOLID pass in Update(), so none of them
// brings rules of its own to that pass.
const CSTRule kEndRule[] = {{MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {}, {}, 0, nullptr}};

// One set for each variant, because the variants differ in row count and an array built for one
// would not fit another in the same session.
RuleSlots g1M, g2M, g3M, g4M;

// Takes the length from the array type, so passing a plain pointer fails to compile instead of
// giving a wrong count.
template <typename T, size_t N>
constexpr SInt32 Count(const T (&)[N]) {
  return static_cast<SInt32>(N);
}

}  // namespace

// What sets the four dialogs apart. The functions below are shared and reach these values through
// d->desc, so a change to a variant is mostly a change of tables. The specs are constant; only the
// slots they point to change.
struct QualityAdjustmentSpec {
  const char *variant;
  CFStringRef title;
  const Row *rows;
  SInt32 rowCount;
  // Id of the save-settings check box, looked up by SaveBox().
  SInt32 saveBox;
  const ProfileRow *profiles;  // 2M and 3M
  // Zero in 1M and 4M, which have no push buttons. No row has id 0, so a comparison with these ids
  // cannot match by accident there.
  SInt32 fetchButton, launchButton, managerButton;
  // Indexed by row group plus one, with the Top heading at 0. A null entry prints nothing; 1M and
  // 4M have no simulation rows and leave the last one null.
  CFStringRef headings[5];     // Top, Text, Photo, Figure, Simulation
  bool headingsOnce;           // 4M: each heading once, before its group's first listed row
  // When true, the value text comes from the record's own option and falls back to its default
  // alias. When false, the alias is looked up in the PPD, and a setting without a choice is not
  // listed.
  bool aliasFromOption;        // 2M and 3M summary values
  RuleSlots *slots;
};

namespace {

const QualityAdjustmentSpec kDialog1M = {
    "1M", CFSTR("QualityAdjustment1M_Title"), kRows1M, Count(kRows1M), 3004, nullptr, 0, 0, 0,
    {CFSTR("QualityAdjustment1M_Top"), CFSTR("QualityAdjustment1M_Text"), CFSTR("QualityAdjustment1M_Photo"),
     CFSTR("QualityAdjustment1M_Figure"), nullptr},
    false, false, &g1M};
const QualityAdjustmentSpec kDialog2M = {
    "2M", CFSTR("QualityAdjustment2M_Title"), kRows2M, Count(kRows2M), 4702, kProfiles2M, 4500, 4501, 4502,
    {CFSTR("QualityAdjustment2M_Top"), CFSTR("QualityAdjustment2M_Text"), CFSTR("QualityAdjustment2M_Photo"),
     CFSTR("QualityAdjustment2M_Figure"), CFSTR("QualityAdjustment2M_Simulation")},
    false, true, &g2M};
const QualityAdjustmentSpec kDialog3M = {
    "3M", CFSTR("QualityAdjustment3M_Title"), kRows3M, Count(kRows3M), 6702, kProfiles3M, 6500, 6501, 6502,
    {CFSTR("QualityAdjustment3M_Top"), CFSTR("QualityAdjustment3M_Text"), CFSTR("QualityAdjustment3M_Photo"),
     CFSTR("QualityAdjustment3M_Figure"), CFSTR("QualityAdjustment3M_Simulation")},
    false, true, &g3M};
const QualityAdjustmentSpec kDialog4M = {
    "4M", CFSTR("QualityAdjustment4M_Title"), kRows4M, Count(kRows4M), 7704, nullptr, 0, 0, 0,
    {CFSTR("QualityAdjustment4M_Top"), CFSTR("QualityAdjustment4M_Text"), CFSTR("QualityAdjustment4M_Photo"),
     CFSTR("QualityAdjustment4M_Figure"), nullptr},
    true, false, &g4M};

QualityAdjustmentDlgData *D(void *data) { return static_cast<QualityAdjustmentDlgData *>(data); }

// Gives -1 for an index outside the slot arrays. Callers must test for that before they index
// RuleSlots.
SInt32 Slot(PMPrintSession session) {
  SInt32 slot = PDECoreGetContextIndexArgument(session);
  return slot >= 0 && slot < kSlots ? slot : -1;
}

// Group boxes hold no value. Their place in records stays unused, which keeps row and record
// indexes equal.
bool HasRecord(const Row &row) { return row.kind != kGrpb; }
// Push buttons are left out although one of them has a key: "DownLoad" names a button, not a
// choice to be stored in the ticket.
bool IsSetting(const Row &row) { return row.key && row.kind != kPush; }

// The index returned serves both desc->rows and d->records. It is -1 when the dialog has no such
// row.
SInt32 IndexOf(const QualityAdjustmentSpec *desc, SInt32 id) {
  for (SInt32 i = 0; i < desc->rowCount; ++i)
    if (desc->rows[i].id == id) return i;
  return -1;
}

PDEControlData *SaveBox(QualityAdjustmentDlgData *d) {
  SInt32 i = IndexOf(d->desc, d->desc->saveBox);
  return i >= 0 ? &d->records[i] : nullptr;
}

// The caller owns the returned string and releases it.
CFStringRef CopyLocalized(CFStringRef key) { return ImagePluginCopyLocalizedString(key); }

// Returns the "QualityAdjustment" dictionary from inside the product's customization section. The
// result is borrowed: the caller releases *sectionOut, not the result, and only after its last
// use. The section can be set even when the result is null, so it has to be released on that path
// too.
CFDictionaryRef CopyQualitySection(PMPrintSession session, CFTypeRef *sectionOut) {
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  *sectionOut = section;
  // The section arrives as an untyped object, so its type is checked before the cast to a
  // dictionary.
  if (!section || CFGetTypeID(section) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(section), CFSTR("QualityAdjustment"),
                                   kMyTypeCodeDictionary));
}

// The save-settings box from the user preference list, else the customization default, else off.
void LoadPlist(QualityAdjustmentDlgData *d, bool fromUser) {
  PDEControlData *box = SaveBox(d);
  if (!box) return;
  // Off is the answer if neither source below supplies a value.
  box->value = 0;
  // Reset() passes false here, so that the user's stored choice cannot override the default it is
  // restoring.
  if (fromUser) {
    CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
    bool found = user && PDEControlDataLoadUserBoolean(box, user, kSaveSettingsKey);
    if (user) CFRelease(user);
    // A stored value ends the search even when it is off; otherwise the customization default
    // could turn the box on again against the user's choice.
    if (found) return;
  }
  CFTypeRef section = nullptr;
  CFDictionaryRef quality = CopyQualitySection(d->session, &section);
  if (quality) PDEControlDataLoadDefaultBoolean(box, quality, kSaveSettingsKey);
  if (section) CFRelease(section);
}

// Carries the record values outward, to the control and then to the ticket. The opposite
// direction, control to record, is PDEControlDataUpdateSetting().
void SetControlValues(QualityAdjustmentDlgData *d) {
  for (SInt32 i = 0; i < d->desc->rowCount; ++i) {
    if (!HasRecord(d->desc->rows[i])) continue;
    PDEControlDataUpdateControl(&d->records[i]);
    UpdateTicketWithPDEControl(d->session, &d->records[i]);
  }
}

// The callers treat a null store as "no profile support" and return or disable the fetch button.
ProfileContext *Store(PMPrintSession session) {
  return ImagePluginGetProfileContext(ImagePluginGetContextArgument(session));
}

// Extends each profile pop-up with the store's profiles of its kind. It runs whenever the lists
// may have changed or are about to be used: on open, on load, after a fetch and after the profile
// manager closes with OK. 1M and 4M have no profile table and return at once.
void FillProfilePopups(QualityAdjustmentDlgData *d) {
  if (!d->desc->profiles) return;
  ProfileContext *store = Store(d->session);
  if (!store) return;
  for (SInt32 p = 0; p < kQualityProfileCount; ++p) {
    SInt32 i = IndexOf(d->desc, d->desc->profiles[p].id);
    if (i >= 0) ProfileContextExtendPopupButtonArgument(store, d->desc->profiles[p].kind, &d->records[i], d->session);
  }
}

// Null when there is no window or the window has no control with this id, so one row table can
// serve even if a control is absent.
ControlRef FindControl(WindowRef window, SInt32 id) {
  if (!window) return nullptr;
  ControlID cid = {kImagingSignature, id};
  ControlRef control = nullptr;
  return GetControlByID(window, &cid, &control) == 0 ? control : nullptr;
}

// The fetch button works when it can: a store, the model's MIB switch on and
// a printer address that resolves. Its last result is only shown, never a gate.
void SetButtonStates(QualityAdjustmentDlgData *d, WindowRef window) {
  if (!d->desc->profiles) return;
  if (!QualityAdjustmentIsDownloadManagerEnable(d->session))
    if (ControlRef launch = FindControl(window, d->desc->launchButton)) DisableControl(launch);
  if (ControlRef fetch = FindControl(window, d->desc->fetchButton)) {
    ProfileContext *store = Store(d->session);
    // The address check comes last, so it runs only when a store exists and the model's switch is
    // on.
    bool usable = store && store->mibEnabled && PDECoreCheckIPAddress(d->session);
    if (usable)
      EnableControl(fetch);
    else
      DisableControl(fetch);
  }
}

// Runs the constraint passes over the dialog in a fixed order: SOLID, the two PLIST passes, then
// PPD, and the button states last. Without a window or a valid slot it does nothing and returns 0.
OSStatus Update(QualityAdjustmentDlgData *d, WindowRef window) {
  if (!d || !window) return 0;
  SInt32 slot = Slot(d->session);
  if (slot < 0) return 0;
  const QualityAdjustmentSpec *desc = d->desc;
  RuleSlots *s = desc->slots;
  // The table is kept between updates and rebuilt only after Open() or DeleteData() has cleared
  // the flag.
  if (!s->built[slot]) {
    // Open() clears the flag but leaves the old array in place, so it is released here before the
    // pointer is overwritten.
    free(s->working[slot]);
    auto *rows = static_cast<ControlTableRow *>(calloc(static_cast<size_t>(desc->rowCount), sizeof(ControlTableRow)));
    // Each entry tells where its record lies, counted in bytes from the start of the dialog data:
    // row 2 gives the offset of records plus twice the size of PDEControlData. Group boxes get -1
    // and no option.
    for (SInt32 i = 0; rows && i < desc->rowCount; ++i)
      rows[i] = {desc->rows[i].id,
                 HasRecord(desc->rows[i])
                     ? static_cast<SInt32>(offsetof(QualityAdjustmentDlgData, records) + sizeof(PDEControlData) * i)
                     : -1,
                 desc->rows[i].kind, desc->rows[i].key, -1,
                 HasRecord(desc->rows[i]) ? d->records[i].option : nullptr};
    s->working[slot] = rows;
    // If the allocation failed the flag stays false, so the next update tries again.
    s->built[slot] = rows != nullptr;
  }
  ControlTableRow *rows = s->working[slot];
  if (!rows) return 0;
  PPDUIConstraint *list = nullptr;
  SInt32 count = 0;
  const _KEYTABLE_UICST_PPD *keys = nullptr;
  SInt32 keyCount = 0;
  ImageMainGetConstraintsArgument(d->session, &list, &count, &keys, &keyCount);
  static const _KEYTABLE_UICST_PPD kNoKeys[] = {{"", 0, nullptr}};
  // Keeps the pointer given to the passes below from being null when the session has no key table.
  if (!keys) keys = kNoKeys;
  UpdateUIConstraintsSOLIDArgument(rows, desc->rowCount, kEndRule, keys, keyCount, window, d->session, nullptr);
  SInt32 status = 0;
  if (PDECoreGetCSTHelpTablePtrArgument(d->session, true))
    status = UpdateUIConstraintsPLISTArgument(rows, desc->rowCount, keys, keyCount, window, d->session, nullptr, true);
  // The second PLIST pass runs only if the first was skipped or returned 0. A status other than 0
  // is returned to the caller, but does not hold back the PPD pass or the button states.
  if (status == 0 && PDECoreGetCSTHelpTablePtrArgument(d->session, false))
    status = UpdateUIConstraintsPLISTArgument(rows, desc->rowCount, keys, keyCount, window, d->session, nullptr, false);
  if (list) UpdateUIConstraintsPPDArgument(rows, desc->rowCount, list, count, keys, keyCount, window, d->session);
  // Done after the rule passes, so that what is decided here about the fetch and launch buttons is
  // not overwritten by them.
  SetButtonStates(d, window);
  return status;
}

// Reads the profile table from the printer and, if that succeeds, extends the pop-ups with the
// result. deviceFetched records the outcome, and keeps its former value when the model is not one
// that can be asked.
void ReadThePrintersProfiles(QualityAdjustmentDlgData *d) {
  ProfileContext *store = Store(d->session);
  if (!store) return;
  // From here on there must be no early return: the wait message is taken down only by the
  // WaitMessageEnd() at the bottom.
  WindowRef wait = WaitMessageStart(nullptr);
  PDECoreContext *core = PDECoreGetContextArgument(d->session);
  if (core && PDECoreCheckMibPrinterModel(core)) {
    if (ProfileContextGetMibProfilesArgument(store, d->session, nullptr)) {
      FillProfilePopups(d);
      d->deviceFetched = true;
    } else {
      d->deviceFetched = false;
    }
  }
  WaitMessageEnd(wait);
}

// Opens the profile manager and then reads its end state, which decides whether its changes are
// kept. The manager button exists only in 2M and 3M, so desc->profiles is not null in the loop
// below.
void OpenProfileManager(QualityAdjustmentDlgData *d) {
  ImagePluginContext *c = ImagePluginGetContextArgument(d->session);
  if (!c || !c->profileManageDialog) return;
  CoreDialogOpenArgument(c->profileManageDialog, 0, nullptr, d->session);
  if (c->profileManageDialog->endState != kCoreDialogEndOK) {
    // What the manager changed is dropped.
    ImagePluginLoadProfileContext(c);
    return;
  }
  // The pop-ups take in the new lists first; the loop then writes each pop-up's present choice to
  // the ticket, since the list behind it may have changed.
  FillProfilePopups(d);
  for (SInt32 p = 0; p < kQualityProfileCount; ++p) {
    SInt32 i = IndexOf(d->desc, d->desc->profiles[p].id);
    if (i >= 0 && d->records[i].control)
      PDECustomSetJobTicketWithPopupButtonArgument(d->desc->profiles[p].key, d->records[i].control,
                                                   d->records[i].option, d->session);
  }
}

// Handles a change in one control. A setting goes to the ticket first, then into the record, and
// then the rules run again. The save box skips the ticket, and buttons start their action instead.
OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef, SInt32) {
  QualityAdjustmentDlgData *d = D(userData);
  if (!d || !record || !record->control) return 0;
  const QualityAdjustmentSpec *desc = d->desc;
  // The row is found from the record's position in the array, so record must point into
  // d->records: records + 6 is row 6.
  SInt32 index = static_cast<SInt32>(record - d->records);
  if (index < 0 || index >= desc->rowCount) return 0;
  const Row &row = desc->rows[index];
  bool isSave = row.id == desc->saveBox;
  if (isSave && desc->headingsOnce) return 0;  // 4M reads its box only at OK
  if (row.kind == kPush) {
    if (row.id == desc->fetchButton) {
      ReadThePrintersProfiles(d);
      return 0;  // neither the ticket nor the rule pass is touched
    }
    // Launching does not return early; it goes on to the record update and rule pass at the end.
    if (row.id == desc->launchButton) QualityAdjustmentLaunchDownloadApplication(d->session);
    if (row.id == desc->managerButton) {
      ImagePluginContext *c = ImagePluginGetContextArgument(d->session);
      OpenProfileManager(d);
      // OpenProfileManager() returns nothing, so its outcome is read from the dialog again. Unless
      // it ended with OK, the rule pass is left out.
      if (!c || !c->profileManageDialog || c->profileManageDialog->endState != kCoreDialogEndOK) return 0;
    }
  } else if (!isSave && IsSetting(row)) {
    // Each kind of control has its own function for reading the choice and writing it to the
    // ticket.
    if (row.kind == kPopb)
      PDECustomSetJobTicketWithPopupButtonArgument(row.key, record->control, record->option, d->session);
    else if (row.kind == kRgrp)
      PDECustomSetJobTicketWithRadioButtonArgument(row.key, record->control, record->option, d->session);
    else if (row.kind == kCbox)
      PDECustomSetJobTicketWithCheckboxArgument(row.key, record->control, record->option, d->session);
  } else if (!isSave) {
    // Static text ends here. The save box falls through, so its value reaches the record without
    // being written to the ticket by this handler.
    return 0;
  }
  // The record must take the control's new value before Update(), because the rule table refers to
  // the records.
  PDEControlDataUpdateSetting(record);
  Update(d, window);
  return 0;
}

// Builds the dialog data: a record for each row but the group boxes, default values, and then the
// save box from its stored value. The error codes are Carbon's paramErr (-50) and memFullErr
// (-108).
OSStatus CreateData(const QualityAdjustmentSpec *desc, void **out, PMPrintSession session) {
  if (!out) return -50;
  // Zeroed memory matters: confirmed and deviceFetched start false, and profileOptions stay null
  // in dialogs without profiles.
  auto *d = static_cast<QualityAdjustmentDlgData *>(calloc(1, sizeof(QualityAdjustmentDlgData)));
  if (!d) return -108;
  *out = d;
  d->session = session;
  d->desc = desc;
  CFTypeRef section = nullptr;
  CFDictionaryRef quality = CopyQualitySection(session, &section);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const Row &row = desc->rows[i];
    if (!HasRecord(row)) continue;
    CFDictionaryRef settings = nullptr;
    // Customization settings are filed under the row's PPD keyword, so labels and other rows
    // without a key get none.
    if (quality && row.key)
      settings = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(quality, row.key, kMyTypeCodeDictionary));
    PDEControlDataInitialize(&d->records[i], row.kind, row.key, ppd, settings, session);
  }
  // These options are separate from the records' options and are not passed to the pop-up
  // extension. They therefore list the PPD's own choices, which is how WriteProfileKeys() tells a
  // registered profile from a PPD choice.
  if (desc->profiles && ppd)
    for (SInt32 p = 0; p < kQualityProfileCount; ++p)
      d->profileOptions[p] = CreatePPDUIOptionWithCFKey(ppd, desc->profiles[p].key, session);
  FreePPDReference();
  // The settings passed to the records were borrowed from this section, so it is released only
  // after the loop.
  if (section) CFRelease(section);
  for (SInt32 i = 0; i < desc->rowCount; ++i)
    if (HasRecord(desc->rows[i])) PDEControlDataSetDefaultSetting(&d->records[i]);
  // Must follow the defaults above, which also touch the save box's record and would overwrite the
  // loaded value.
  LoadPlist(d, true);
  return 0;
}

// Releases what CreateData() and Update() made, with the data block last, since the spec, the
// session and the records are reached through it.
OSStatus DeleteData(void *data) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d) return 0;
  for (SInt32 i = 0; i < d->desc->rowCount; ++i)
    if (HasRecord(d->desc->rows[i])) PDEControlDataFinalize(&d->records[i]);
  // Iterates by reference, so that the null is written into the array and not into a copy.
  for (PPDUIOption *&option : d->profileOptions) {
    DeletePPDUIOption(option);
    option = nullptr;
  }
  SInt32 slot = Slot(d->session);
  if (slot >= 0) {
    // The table holds pointers to the options of the records just finalized, so it must not
    // outlive them.
    free(d->desc->slots->working[slot]);
    d->desc->slots->working[slot] = nullptr;
    d->desc->slots->built[slot] = false;
  }
  free(d);
  return 0;
}

// Connects the records to the controls of a newly opened window. Handlers and menu items come
// first, then hidden items, the stored values, the profile pop-ups and finally the first rule
// pass.
OSStatus Open(void *data, WindowRef window, SInt32) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d || !window) return 0;
  SInt32 slot = Slot(d->session);
  if (slot < 0) return 0;
  const QualityAdjustmentSpec *desc = d->desc;
  // Forces Update() to build the rule table from the present records and not reuse one from an
  // earlier opening.
  desc->slots->built[slot] = false;
  const _KEYTABLE_UICST_PPD *keys = nullptr;
  SInt32 keyCount = 0;
  // Only the key table is wanted here, so the two constraint outputs are passed as null.
  ImageMainGetConstraintsArgument(d->session, nullptr, nullptr, &keys, &keyCount);
  CFMutableDictionaryRef hide = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const Row &row = desc->rows[i];
    ControlRef control = FindControl(window, row.id);
    // A row whose control is not in the window gets no handlers, and group boxes have no record to
    // connect.
    if (!control || !HasRecord(row)) continue;
    PDEControlDataInstallHandlers(&d->records[i], control, OnChangedItem, d);
    if (row.kind == kPopb || row.kind == kCbox)
      PDECustomSetPPDItemsForControlArgument(row.key, row.kind, control, d->records[i].option, d->session);
    if (keys) MyCreatePdeControlHideArray(&d->records[i], keys, keyCount, hide);
  }
  // A second loop is needed because the dictionary is filled by the loop above; it is complete
  // only once each row has been seen.
  for (SInt32 i = 0; i < desc->rowCount; ++i)
    if (HasRecord(desc->rows[i])) MySetPdeControlHideArray(window, &d->records[i], hide);
  CFRelease(hide);
  // Read again on opening, since the user list may have changed after CreateData() ran.
  LoadPlist(d, true);
  SetControlValues(d);
  // Group box titles in the mini font from 10.3 on.
  for (SInt32 i = 0; i < desc->rowCount && GetSystemVersion() > 0x102F; ++i)
    if (desc->rows[i].kind == kGrpb)
      SetControlThemeFont(FindControl(window, desc->rows[i].id), kControlFontMiniSystemFont);
  FillProfilePopups(d);
  Update(d, window);
  return 0;
}

// Undoes only the handlers. The records and their values stay until DeleteData(), so the dialog
// can be opened again.
OSStatus Close(void *data, WindowRef) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d) return 0;
  for (SInt32 i = 0; i < d->desc->rowCount; ++i)
    if (HasRecord(d->desc->rows[i])) PDEControlDataDisposeHandlers(&d->records[i]);
  return 0;
}

// Passes no window, and Update() returns 0 at once in that case, so no rules run through this
// callback.
OSStatus UpdateSlot(void *data, ...) {
  QualityAdjustmentDlgData *d = D(data);
  return d ? Update(d, nullptr) : 0;
}

OSStatus SaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind);

// Takes the controls into the records, writes the settings to the ticket, stores the save box in
// the user list and marks the dialog as confirmed. The order counts: SaveData() reads the records,
// not the controls.
OSStatus OnOK(void *data, WindowRef window) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d) return 0;
  for (SInt32 i = 0; i < d->desc->rowCount; ++i)
    if (HasRecord(d->desc->rows[i])) PDEControlDataUpdateSetting(&d->records[i]);
  PMTicketRef ticket = nullptr;
  if (GetTicket(d->session, CFSTR("PMPrintSettingsTicket"), &ticket) == 0)
    if (CFMutableDictionaryRef ppd = GetPPDDict(d->session)) SaveData(d, window, ppd, kPDEDictKindTicket);
  // The user's existing list is fetched and written back with one key changed, so its other
  // entries are kept.
  CFMutableDictionaryRef user = CreateUserPListDictionary(PDECoreGetJobTicketKeyArgument(d->session),
                                                          PDECoreGetPrintQueueNameArgument(d->session));
  if (user) {
    PDEControlData *box = SaveBox(d);
    // An unchecked box is stored as false and not left out. Otherwise the next LoadPlist() would
    // find nothing and use the customization default.
    CFDictionarySetValue(user, kSaveSettingsKey, box && box->value == 1 ? kCFBooleanTrue : kCFBooleanFalse);
    WriteUserPlistDictionaryArgument(d->session, user);
    CFRelease(user);
  }
  d->confirmed = true;
  return 0;
}

// Returns the settings to their defaults in records, controls and ticket. The user preference list
// is not written here; that happens in OnOK().
void Reset(void *data, WindowRef window) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d) return;
  for (SInt32 i = 0; i < d->desc->rowCount; ++i) {
    if (!HasRecord(d->desc->rows[i])) continue;
    PDEControlDataSetDefaultSetting(&d->records[i]);
    PDEControlDataUpdateControl(&d->records[i]);
    UpdateTicketWithPDEControl(d->session, &d->records[i]);
  }
  LoadPlist(d, false);
  if (window) {
    // The loop above ran before LoadPlist() set the save box, so the values go out once more to
    // show it.
    SetControlValues(d);
    Update(d, window);
  }
}

// At print time the 2M and 3M dialogs describe each chosen profile: the PPD's
// default choice stands in for a registered file, which goes under "%@_2",
// and "%@_MIB" says whether it was substituted.
void WriteProfileKeys(QualityAdjustmentDlgData *d, CFMutableDictionaryRef dict) {
  for (SInt32 p = 0; p < kQualityProfileCount; ++p) {
    const ProfileRow &row = d->desc->profiles[p];
    SInt32 i = IndexOf(d->desc, row.id);
    // A disabled pop-up writes none of its three keys.
    if (i < 0 || !d->records[i].enabled) continue;
    CFStringRef choice = PDEControlDataGetPPDValueString(&d->records[i]);
    if (!choice) continue;
    PPDUIOption *own = d->profileOptions[p];
    // A negative index means the PPD does not know the choice. If TextSourceProfile is set to a
    // registered file, the key itself gets the PPD default, TextSourceProfile_2 gets the file and
    // TextSourceProfile_MIB gets "True". For a PPD choice the first two are equal and the third is
    // "False".
    bool substituted = own && PPDUIOptionKeyToIndex(own, choice) < 0;
    CFStringRef value = substituted ? PPDUIOptionGetDefaultKey(own) : choice;
    if (value) CFDictionarySetValue(dict, row.key, value);
    CFStringRef second = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@_2"), row.key);
    CFStringRef mib = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@_MIB"), row.key);
    CFDictionarySetValue(dict, second, choice);
    CFDictionarySetValue(dict, mib, substituted ? CFSTR("True") : CFSTR("False"));
    CFRelease(second);
    CFRelease(mib);
  }
}

// Writes the enabled settings into a ticket or user list dictionary. Old keys are removed first,
// so a disabled setting leaves no former value behind. While a 2M or 3M job is printing, only the
// profile keys are written, and only to a ticket.
OSStatus SaveData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d || !dict) return 0;
  const QualityAdjustmentSpec *desc = d->desc;
  bool printing = desc->profiles && PDECoreIsPrintedArgument(d->session);
  if (!printing)
    for (SInt32 i = 0; i < desc->rowCount; ++i)
      if (IsSetting(desc->rows[i])) CFDictionaryRemoveValue(dict, desc->rows[i].key);
  PDEControlData *box = SaveBox(d);
  // The box governs only the user list; the ticket gets the settings either way. The removal above
  // has already run, so with the box off the list ends up without them.
  if (kind == kPDEDictKindUserList && box && box->value == 0) return 0;
  if (printing) {
    if (kind == kPDEDictKindTicket) WriteProfileKeys(d, dict);
    return 0;
  }
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    if (!IsSetting(desc->rows[i]) || !d->records[i].enabled) continue;
    CFStringRef choice = PDEControlDataGetPPDValueString(&d->records[i]);
    if (!choice) continue;
    // The dictionary is given a copy, so the entry does not depend on the string held by the
    // record.
    CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, choice);
    CFDictionarySetValue(dict, desc->rows[i].key, copy);
    CFRelease(copy);
  }
  return 0;
}

// Copies the choices of the enabled records into the job ticket. LoadData() needs this after
// reading a user list, because those values did not come from the ticket.
void Reflect(QualityAdjustmentDlgData *d) {
  for (SInt32 i = 0; i < d->desc->rowCount; ++i) {
    const Row &row = d->desc->rows[i];
    if (!row.key || !d->records[i].enabled || (row.kind != kCbox && row.kind != kPopb && row.kind != kRgrp)) continue;
    if (CFStringRef choice = PDEControlDataGetPPDValueString(&d->records[i]))
      PDECustomSetJobTicketPPDDict(d->session, row.key, choice);
  }
}

// Sets the records from a dictionary. A missing, empty or non-string value means the default when
// loading a ticket, but when loading a user list the record keeps what it has. A null dictionary
// counts as having no values.
OSStatus LoadData(void *data, WindowRef, CFMutableDictionaryRef dict, SInt32 kind) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d) return 0;
  // The lists are extended before the choices are set, so that a stored choice naming a registered
  // profile can be among them.
  FillProfilePopups(d);
  for (SInt32 i = 0; i < d->desc->rowCount; ++i) {
    const Row &row = d->desc->rows[i];
    if (!IsSetting(row) || !d->records[i].enabled) continue;
    CFTypeRef value = dict ? CFDictionaryGetValue(dict, row.key) : nullptr;
    if (value && CFGetTypeID(value) == CFStringGetTypeID() && CFStringGetLength(static_cast<CFStringRef>(value)) > 0)
      PDEControlDataSetPPDValueString(&d->records[i], static_cast<CFStringRef>(value));
    else if (kind == kPDEDictKindTicket)
      PDEControlDataSetDefaultSetting(&d->records[i]);
  }
  if (kind == kPDEDictKindUserList) Reflect(d);
  // The save box has no key and is skipped by the loop, so it is loaded separately.
  LoadPlist(d, true);
  return 0;
}

// The localized title is handed over with its reference; the caller has to release it.
OSStatus GetTitle(void *data, CFStringRef *title) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d || !title) return 0;
  *title = CopyLocalized(d->desc->title);
  return 0;
}

// Adds both strings or neither. The two arrays are read side by side, so a lone title or value
// would shift the entries after it.
void Append(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef title, CFStringRef value) {
  if (!title || !value) return;
  CFArrayAppendValue(titles, title);
  CFArrayAppendValue(values, value);
}

// Adds a heading as a title with an empty value, which keeps the arrays the same length. With
// indent 0 the text is copied unchanged, so that title and text can both be released in either
// case.
void AppendHeading(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef key, SInt32 indent) {
  if (!key) return;
  CFStringRef text = CopyLocalized(key);
  CFStringRef title = indent ? MyCopyCFStringWithIndent(text, indent, false) : (text ? CFStringCreateCopy(kCFAllocatorDefault, text) : nullptr);
  Append(titles, values, title, CFSTR(""));
  if (title) CFRelease(title);
  if (text) CFRelease(text);
}

// The display text of the ticket's choice for a setting row, NULL when none.
CFStringRef CopyValueText(QualityAdjustmentDlgData *d, SInt32 i) {
  const Row &row = d->desc->rows[i];
  CFStringRef choice = nullptr;
  bool has = PDECustomGetJobTicketPPDDict(d->session, row.key, &choice) == 0 && choice;
  if (d->desc->aliasFromOption) {
    PPDUIOption *option = d->records[i].option;
    CFStringRef alias = has ? PPDUIOptionKeyToAlias(option, choice) : nullptr;
    // Reached when the ticket has no choice or the option does not know it; the default's display
    // name is shown then.
    if (!alias) alias = PPDUIOptionGetDefaultAlias(option);
    return alias ? CFStringCreateCopy(kCFAllocatorDefault, alias) : nullptr;
  }
  // Returning null here makes Append() leave the whole row out of the summary.
  if (!has) return nullptr;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  CFStringRef alias = ppd ? PDECustomGetPPDAliasItem(row.key, choice, ppd, d->session) : nullptr;
  FreePPDReference();
  if (!alias) return nullptr;
  CFStringRef localized = CopyLocalized(alias);
  // Only the localized text goes to the caller, so the alias is released here.
  CFRelease(alias);
  return localized;
}

// Fills the two summary arrays, a title and a value at the same index. A first pass finds where
// each group's settings begin; the second lists the enabled settings with their headings.
OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode) {
  QualityAdjustmentDlgData *d = D(data);
  if (!d || !titles || !values) return 0;
  const QualityAdjustmentSpec *desc = d->desc;
  bool topShown = false;
  bool groupShown[4] = {false, false, false, false};
  // Index of each group's first setting row, or -1 for a group without one. For 1M this gives 2,
  // 9, 18 and -1: rows 0 and 1 are the text group's box and label, and there is no simulation
  // group.
  SInt32 firstOfGroup[4] = {-1, -1, -1, -1};
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const Row &row = desc->rows[i];
    if (IsSetting(row) && row.group >= 0 && firstOfGroup[row.group] < 0) firstOfGroup[row.group] = i;
  }
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const Row &row = desc->rows[i];
    if (!IsSetting(row) || row.group < 0 || !d->records[i].enabled) continue;
    // 4M tracks what it has already shown, so a heading appears before the first enabled row of
    // its group, whichever that is. The other dialogs tie the heading to the group's first setting
    // row.
    if (desc->headingsOnce) {
      if (!topShown) AppendHeading(titles, values, desc->headings[0], 0);
      topShown = true;
      if (!groupShown[row.group]) AppendHeading(titles, values, desc->headings[row.group + 1], 4);
      groupShown[row.group] = true;
    } else if (i == firstOfGroup[row.group]) {
      if (row.group == 0) AppendHeading(titles, values, desc->headings[0], 0);
      AppendHeading(titles, values, desc->headings[row.group + 1], 4);
    }
    CFStringRef label = CopyLocalized(row.summary);
    CFStringRef title = MyCopyCFStringWithIndent(label, 8, false);
    CFStringRef value = CopyValueText(d, i);
    // Long pop-up values are shortened to 25 in mode 0 on systems up to 10.3.x: 0x1039 (10.3.9)
    // qualifies, 0x1040 (10.4) does not. The call may replace the string, hence the address.
    if (value && mode == 0 && row.kind == kPopb && GetSystemVersion() <= 0x103F) MyCFStringAbridge(&value, 25);
    Append(titles, values, title, value);
    // The three strings belong to this loop turn and are released whether or not Append() used
    // them.
    for (CFStringRef s : {label, title, value})
      if (s) CFRelease(s);
  }
  return 0;
}

// True once OnOK() has run on this data.
Boolean IsSaved(void *data) {
  QualityAdjustmentDlgData *d = D(data);
  return d && d->confirmed;
}

// Brings the ticket's choices into the records of the session's existing dialog. Settings that are
// disabled, or that have no choice or an empty one in the ticket, keep their record value.
void Salvage(const QualityAdjustmentSpec *desc, PMPrintSession session) {
  ImagePluginContext *c = ImagePluginGetContextArgument(session);
  QualityAdjustmentDlgData *d =
      c && c->qualityAdjustmentDialog ? D(c->qualityAdjustmentDialog->data) : nullptr;
  // The context holds a single quality-adjustment dialog, whichever variant it is. Comparing the
  // specs keeps one variant's rows from being applied to another's records.
  if (!d || d->desc != desc) return;
  for (SInt32 i = 0; i < desc->rowCount; ++i) {
    const Row &row = desc->rows[i];
    if (!row.key || !d->records[i].enabled || (row.kind != kCbox && row.kind != kPopb && row.kind != kRgrp)) continue;
    CFStringRef choice = nullptr;
    if (PDECustomGetJobTicketPPDDict(session, row.key, &choice) == 0 && choice && CFStringGetLength(choice) > 0)
      PDEControlDataSetPPDValueString(&d->records[i], choice);
  }
}

// The create callback has no parameter for the spec, so a lambda without captures names it and
// still converts to a plain function pointer. The other callbacks find the spec in the data that
// CreateData() made.
#define DIALOG_TABLE(desc)                                                                   \
  {[](void **out, PMPrintSession session) { return CreateData(&desc, out, session); },      \
   DeleteData, Open, Close, UpdateSlot, OnOK, Reset, nullptr, SaveData, LoadData, GetTitle, \
   GetSummary, IsSaved, nullptr}

const DialogCallbackTable kQualityAdjustment1MVTable = DIALOG_TABLE(kDialog1M);
const DialogCallbackTable kQualityAdjustment2MVTable = DIALOG_TABLE(kDialog2M);
const DialogCallbackTable kQualityAdjustment3MVTable = DIALOG_TABLE(kDialog3M);
const DialogCallbackTable kQualityAdjustment4MVTable = DIALOG_TABLE(kDialog4M);

#undef DIALOG_TABLE

}  // namespace

extern "C" {

const DialogCallbackTable *QualityAdjustment1MDlgQueryInterface(void) { return &kQualityAdjustment1MVTable; }
const DialogCallbackTable *QualityAdjustment2MDlgQueryInterface(void) { return &kQualityAdjustment2MVTable; }
const DialogCallbackTable *QualityAdjustment3MDlgQueryInterface(void) { return &kQualityAdjustment3MVTable; }
const DialogCallbackTable *QualityAdjustment4MDlgQueryInterface(void) { return &kQualityAdjustment4MVTable; }

void QualityAdjustment1MDlgSalvageDataFromJobTicketArgument(PMPrintSession s) { Salvage(&kDialog1M, s); }
void QualityAdjustment2MDlgSalvageDataFromJobTicketArgument(PMPrintSession s) { Salvage(&kDialog2M, s); }
void QualityAdjustment3MDlgSalvageDataFromJobTicketArgument(PMPrintSession s) { Salvage(&kDialog3M, s); }
void QualityAdjustment4MDlgSalvageDataFromJobTicketArgument(PMPrintSession s) { Salvage(&kDialog4M, s); }

// Looks a record up by control id. Null for an unknown id and for group boxes, whose record is
// never initialized.
PDEControlData *QualityAdjustmentGetRecord(QualityAdjustmentDlgData *d, SInt32 controlID) {
  if (!d) return nullptr;
  SInt32 i = IndexOf(d->desc, controlID);
  return i >= 0 && HasRecord(d->desc->rows[i]) ? &d->records[i] : nullptr;
}

// Starts the application named by "ApplicationPath" in the customization section. Returns false if
// the path is missing, empty, too long for the buffer or not a plain file, or if the launch fails.
Boolean QualityAdjustmentLaunchDownloadApplication(PMPrintSession session) {
  CFTypeRef section = nullptr;
  CFDictionaryRef quality = CopyQualitySection(session, &section);
  auto path = quality ? static_cast<CFStringRef>(CFDictionaryGetValueWithType(quality, CFSTR("ApplicationPath"),
                                                                             kMyTypeCodeString))
                      : nullptr;
  bool started = false;
  char bytes[1024];
  if (path && CFStringGetLength(path) > 0 && CFStringGetFileSystemRepresentation(path, bytes, sizeof bytes)) {
    FSRef ref;
    Boolean directory = false;
    FSSpec desc;
    // The path is turned into an FSRef and then an FSSpec, the form the launch block takes.
    // Directories are refused, and that includes application bundles.
    if (FSPathMakeRef(reinterpret_cast<const UInt8 *>(bytes), &ref, &directory) == 0 && !directory &&
        FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &desc, nullptr) == 0) {
      LaunchParamBlockRec block = {};
      block.launchBlockID = extendedBlock;
      block.launchEPBLength = extendedBlockLen;
      // launchContinue lets the calling process go on running after the launch.
      block.launchControlFlags = launchContinue | launchNoFileFlags;
      block.launchAppSpec = &desc;
      started = LaunchApplication(&block) == 0;
    }
  }
  // The path was borrowed from this section, so the release has to wait until the path is no
  // longer needed.
  if (section) CFRelease(section);
  return started;
}

}  // extern "C"
