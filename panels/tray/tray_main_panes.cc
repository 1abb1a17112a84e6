// The Tray panel's main panes 1M, 2M and 1P.
#include "tray_main_panes.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "carbon_copy.h"
#include "controls/option_readers.h"
#include "controls/ppd_ui_option.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "dialogs/alerts.h"
#include "pane_support.h"
#include "panelkit/summary_text.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "text/localized_format.h"
#include "tray_plugin.h"
#include "util/util.h"

namespace {

// Each of these holds a count followed by that many control ids. The key tables attach one to a
// row to tie a companion control to it, such as static text 1001 to popup 1002 or push button 1016
// to checkbox 1015 in 1M.
const _ST_RELATED_ID kRel1001 = {1, {1001}};
const _ST_RELATED_ID kRel1003 = {1, {1003}};
const _ST_RELATED_ID kRel1011 = {1, {1011}};
const _ST_RELATED_ID kRel1013 = {1, {1013}};
const _ST_RELATED_ID kRel1016 = {1, {1016}};
const _ST_RELATED_ID kRel4001 = {1, {4001}};
const _ST_RELATED_ID kRel4200 = {1, {4200}};

}  // namespace

extern "C" {

// The array has one extra element for the row with the empty key that closes the table, while
// kTrayKeyRows1M counts the real rows alone. A new key goes before the closing row and needs that
// constant raised. MediaType stands twice because it maps to two controls, 1004 in this pane and
// 3012, which is not in kControlTable1M. Several other ids here, such as 4002 and 4301, are
// likewise not rows of the pane.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain1M[kTrayKeyRows1M + 1] = {
    {"TSInputSlot", 1002, &kRel1001},
    {"MediaType", 1004, &kRel1003},
    {"OutputBin", 1012, &kRel1011},
    {"OutputFaceup", 1014, &kRel1013},
    {"CarbonCopySet", 1015, &kRel1016},
    {"SupportPageSize", 1100, nullptr},
    {"MediaType", 3012, nullptr},
    {"CarbonCopyBoby", 4002, &kRel4001},
    {"CarbonCopyOrder", 4201, &kRel4200},
    {"CarbonCopyTray1", 4101, nullptr},
    {"CarbonCopyTray2", 4102, nullptr},
    {"CarbonCopyTray3", 4103, nullptr},
    {"CarbonCopyTray4", 4104, nullptr},
    {"CarbonCopyTray5", 4105, nullptr},
    {"CarbonCopyTray6", 4106, nullptr},
    {"CarbonCopySaveSettings", 4301, nullptr},
    {"CarbonCopyDoNotShowDialog", 4303, nullptr},
    {"", 0, nullptr},
};
const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain1P[kTrayKeyRows1P + 1] = {
    {"TSInputSlot", 1002, &kRel1001},
    {"MediaType", 1004, &kRel1003},
    {"PrintBackside", 1005, nullptr},
    {"TrayChain", 1006, nullptr},
    {"", 0, nullptr},
};
// Unlike the other two panes, 2M maps no MediaType key; its TSMediaTypeButton row is the one
// PaperTypeButtonRule acts on.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain2M[kTrayKeyRows2M + 1] = {
    {"TSInputSlot", 1002, &kRel1001},
    {"TSMediaTypeButton", 1003, nullptr},
    {"OutputBin", 1012, &kRel1011},
    {"OutputFaceup", 1014, &kRel1013},
    {"PileMode", 1015, nullptr},
    {"Tandem", 1016, nullptr},
    {"", 0, nullptr},
};
// These counts leave out the closing empty row, so they are one less than the array lengths.
const SInt32 iCountSetupPPDKeyTableTrayMain1M = kTrayKeyRows1M;
const SInt32 iCountSetupPPDKeyTableTrayMain1P = kTrayKeyRows1P;
const SInt32 iCountSetupPPDKeyTableTrayMain2M = kTrayKeyRows2M;

}  // extern "C"

namespace {

// The parameter type takes four characters plus the terminating zero, so a literal of another
// length, such as "pop", fails to compile.
constexpr OSType K(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
// The second field is recordOffset. Zero marks a row with a usable data record; the loops below
// skip rows where it is negative. A ROW may still have a null key, as the push buttons and static
// texts do, so code that uses the key tests it separately.
#define ROW(id, kind, key) {(id), 0, K(kind), (key), -1, nullptr}
// The -1 makes the load, save, reset and summary loops pass over the icons, which carry no value.
#define NODATA(id, kind) {(id), -1, K(kind), nullptr, -1, nullptr}

// Row order matters: PaneData::controls is parallel to this table, so row 4 (control 1014) keeps
// its state in controls[4]. This is also the longest of the three tables, and its row count sizes
// the arrays in PaneData and PerContext that the other panes share. A longer 1P or 2M table would
// overrun them.
const ControlTableRow kControlTable1M[kTrayMain1MRows] = {
    ROW(1002, "popb", CFSTR("TSInputSlot")),    ROW(1004, "popb", CFSTR("MediaType")),
    ROW(1005, "push", nullptr),                 ROW(1012, "popb", CFSTR("OutputBin")),
    ROW(1014, "popb", CFSTR("OutputFaceup")),   ROW(1015, "cbox", CFSTR("CarbonCopySet")),
    ROW(1016, "push", nullptr),                 ROW(1001, "stxt", nullptr),
    ROW(1003, "stxt", nullptr),                 ROW(1010, "sepa", CFSTR("AreaSeparator")),
    ROW(1011, "stxt", nullptr),                 ROW(1013, "stxt", nullptr),
    NODATA(1501, "icon"),                       NODATA(1502, "icon"),
    NODATA(1503, "icon"),                       NODATA(1504, "icon"),
    NODATA(1511, "icon"),                       NODATA(1512, "icon"),
    NODATA(1513, "icon"),                       NODATA(1514, "icon"),
    NODATA(1515, "icon"),                       NODATA(1516, "icon"),
    ROW(1100, "popb", CFSTR("SupportPageSize")), ROW(4101, "cbox", CFSTR("CarbonCopyTray1")),
    ROW(4102, "cbox", CFSTR("CarbonCopyTray2")), ROW(4103, "cbox", CFSTR("CarbonCopyTray3")),
    ROW(4104, "cbox", CFSTR("CarbonCopyTray4")), ROW(4105, "cbox", CFSTR("CarbonCopyTray5")),
    ROW(4106, "cbox", CFSTR("CarbonCopyTray6")), ROW(4201, "rgrp", CFSTR("CarbonCopyOrder")),
};
const ControlTableRow kControlTable1P[kTrayMain1PRows] = {
    ROW(1002, "popb", CFSTR("TSInputSlot")),  ROW(1004, "popb", CFSTR("MediaType")),
    ROW(1005, "cbox", CFSTR("PrintBackside")), ROW(1006, "cbox", CFSTR("TrayChain")),
    ROW(1012, "popb", CFSTR("OutputBin")),    ROW(1014, "popb", CFSTR("OutputFaceup")),
    ROW(1001, "stxt", nullptr),               ROW(1003, "stxt", nullptr),
    ROW(1011, "stxt", nullptr),               ROW(1013, "stxt", nullptr),
    ROW(1010, "sepa", CFSTR("AreaSeparator")), NODATA(1501, "icon"),
    NODATA(1502, "icon"),                     NODATA(1503, "icon"),
    NODATA(1504, "icon"),                     NODATA(1505, "icon"),
    NODATA(1506, "icon"),                     NODATA(1511, "icon"),
    NODATA(1512, "icon"),                     NODATA(1513, "icon"),
    NODATA(1514, "icon"),
};
// Ids are reused with other meanings between panes: 1015 is CarbonCopySet in 1M but PileMode here,
// and 1004 is a push button here but the media popup in 1M. Code that tests an id therefore has to
// know the variant first.
const ControlTableRow kControlTable2M[kTrayMain2MRows] = {
    ROW(1002, "popb", CFSTR("TSInputSlot")),      ROW(1003, "push", CFSTR("TSMediaTypeButton")),
    ROW(1004, "push", nullptr),                   ROW(1012, "popb", CFSTR("OutputBin")),
    ROW(1014, "popb", CFSTR("OutputFaceup")),     ROW(1015, "cbox", CFSTR("PileMode")),
    ROW(1016, "cbox", CFSTR("Tandem")),           ROW(1001, "stxt", nullptr),
    ROW(1010, "sepa", CFSTR("AreaSeparator")),    ROW(1011, "stxt", nullptr),
    ROW(1013, "stxt", nullptr),                   NODATA(1501, "icon"),
    NODATA(1502, "icon"),                         NODATA(1511, "icon"),
    NODATA(1512, "icon"),                         NODATA(1513, "icon"),
    NODATA(1514, "icon"),                         NODATA(1515, "icon"),
    NODATA(1516, "icon"),
};

// The keys pane 1M loads, saves and resets itself.
const CFStringRef cfArrayOfThisDialog[] = {CFSTR("TSInputSlot"), CFSTR("MediaType"), CFSTR("OutputBin"),
                                           CFSTR("OutputFaceup"), CFSTR("CarbonCopySet")};

const CSTFeature kSlots2M[6] = {
    PaneFeature("TSInputSlot", "Tray1", 2, IDENT_EQU), PaneFeature("TSInputSlot", "Tray2", 3, IDENT_EQU),
    PaneFeature("TSInputSlot", "Tray3", 4, IDENT_EQU), PaneFeature("TSInputSlot", "Tray4", 5, IDENT_EQU),
    PaneFeature("TSInputSlot", "Tray5", 6, IDENT_EQU), PaneFeature("TSInputSlot", "Manual", 7, IDENT_EQU),
};
// The expression is in postfix form, with numbers indexing kSlots2M: 0 1 OR gives the first pair,
// and each later index is joined by its own OR. Six operands, five operators and the closing
// IDENT_NONE make the 12 entries, so a seventh slot would add two entries and also raise
// NumCondition.
const SInt32 kExpression2M[12] = {0, 1, IDENT_OR, 2, IDENT_OR, 3, IDENT_OR, 4, IDENT_OR, 5, IDENT_OR, IDENT_NONE};
const CSTOption kGreyOut[1] = {{O_OPE_GOUT, 0}};

// Builds the rule that applies kGreyOut to TSMediaTypeButton when one of the six slots in kSlots2M
// is selected. The rule stores bare pointers to the arrays above, so they must have static
// storage; the fields not assigned here stay zero from the initializer.
CSTRule PaperTypeButtonRule() {
  CSTRule r = {};
  r.instruction = M_OPE_VRCHG;
  r.NumCondition = 6;
  r.conditions = kSlots2M;
  r.expression = kExpression2M;
  r.Object = PaneFeature("TSMediaTypeButton", "", 0, IDENT_EVENT);
  r.Change = PaneFeature("TSMediaTypeButton", "", 0, IDENT_EVENT);
  r.NumOpt = 1;
  r.options = kGreyOut;
  return r;
}

// Pairs a control id with the key of its localized label. A control whose id is not listed gets no
// line of its own in the summary.
struct SummaryRow {
  SInt32 id;
  CFStringRef label;
};
// MediaType (1004) is left out on purpose of layout: AppendMediaRows adds the media lines straight
// after the input slot for 1M, so listing it here would show it twice.
const SummaryRow kSummary1M[] = {{1002, CFSTR("InputSlot")}, {1012, CFSTR("OutputBin")},
                                 {1014, CFSTR("OutputFaceup")}, {1015, CFSTR("CarbonCopy")}};
// Pane 1P has no tray media context and skips AppendMediaRows, so its media type has to be listed
// as an ordinary row.
const SummaryRow kSummary1P[] = {{1002, CFSTR("InputSlot")}, {1004, CFSTR("MediaType")},
                                 {1005, CFSTR("PrintBackside")}, {1006, CFSTR("TrayChain")}};
const SummaryRow kSummary2M[] = {{1002, CFSTR("InputSlot")}, {1012, CFSTR("OutputBin")},
                                 {1014, CFSTR("OutputFaceup")}, {1015, CFSTR("PileMode")}};

// Controls that CreateData disables when they came out of initialization enabled but without an
// option. The lengths are repeated by hand in k1M, k1P and k2M and must change with these lists.
const SInt32 kUnavailable1M[] = {1012, 1014, 1015};
const SInt32 kUnavailable1P[] = {1005, 1006, 1012, 1014};
const SInt32 kUnavailable2M[] = {1012, 1014, 1015, 1016};

// What a print dialog keeps per pane variant.
struct PerContext {
  // Built by the first update and released by DeleteData. TrayMainGetConstraintList hands out a
  // pointer into it, which is good only between those two moments.
  PaneConstraints constraints;
  Boolean updated;  // the first update has run
  // A working copy of the control table that is passed to the rule functions, so the constant
  // tables stay untouched.
  ControlTableRow table[kTrayMain1MRows];
  // True between OnOpen and OnClose. SaveData, and OnUpdate for 1P, read values from the on-screen
  // controls only while it is set.
  Boolean opened;
};

// The fixed description of one pane, which lets the three panes share their callbacks. Code picks
// pane-specific behaviour by comparing the address with &k1M, &k1P or &k2M, so a Variant must be
// passed by pointer; a copy would match none of them.
struct Variant {
  SInt32 paneId;
  const ControlTableRow *rows;
  SInt32 rowCount;
  const _KEYTABLE_UICST_PPD *keys;
  SInt32 keyCount;
  const CSTRule *rules;
  CFStringRef windowName;
  CFStringRef titleKey;
  const SInt32 *unavailable;
  SInt32 unavailableCount;
  const SummaryRow *summary;
  SInt32 summaryCount;
  // When false, PaneData::media stays null and the tray record steps are skipped.
  bool usesMedia;
  PerContext *perContext;
};

// One entry per print dialog context for each pane, indexed by PaneContextIndex. Separate arrays
// keep the panes of one dialog from overwriting each other's constraints and flags.
PerContext g1M[kPDECoreContextMax], g1P[kPDECoreContextMax], g2M[kPDECoreContextMax];

}  // namespace

extern "C" {
const CSTRule cstDefinitionTrayMain1M[1] = {PaneEndRule()};
const CSTRule cstDefinitionTrayMain1P[1] = {PaneEndRule()};
// The rule list has no count beside it; the end rule closes it and must stay last. The 1M and 1P
// lists consist of that end rule alone.
const CSTRule cstDefinitionTrayMain2M[2] = {PaperTypeButtonRule(), PaneEndRule()};
}

namespace {

// The initializers are positional, and the literal 3 and 4 are the lengths of kUnavailable1M and
// kSummary1M. Adding to either array without raising its number leaves the new entry unread.
const Variant k1M = {kTrayMain1M,     kControlTable1M, kTrayMain1MRows, SetupPPDKeyTableTrayMain1M,
                     kTrayKeyRows1M,  cstDefinitionTrayMain1M, CFSTR("Tray1M"), CFSTR("Tray1M_Title"),
                     kUnavailable1M,  3, kSummary1M, 4, true, g1M};
const Variant k1P = {kTrayMain1P,     kControlTable1P, kTrayMain1PRows, SetupPPDKeyTableTrayMain1P,
                     kTrayKeyRows1P,  cstDefinitionTrayMain1P, CFSTR("Tray1P"), CFSTR("Tray1P_Title"),
                     kUnavailable1P,  4, kSummary1P, 4, false, g1P};
const Variant k2M = {kTrayMain2M,     kControlTable2M, kTrayMain2MRows, SetupPPDKeyTableTrayMain2M,
                     kTrayKeyRows2M,  cstDefinitionTrayMain2M, CFSTR("Tray2M"), CFSTR("Tray2M_Title"),
                     kUnavailable2M,  4, kSummary2M, 4, true, g2M};

// The state of one pane instance. It is obtained with calloc and released with free, so no
// constructor or destructor runs; members must be types for which zeroed memory is a valid start.
struct PaneData {
  const Variant *variant;
  ControlRef pane;
  PDEControlData controls[kTrayMain1MRows];
  // Points into the plugin context and is not owned here. It is null for 1P, and for the other
  // panes when no plugin context exists.
  TrayMediaContext *media;
  PaneWindowHandlers handlers;
  // Set once the media type check has let printing go on, so later updates do not ask again;
  // OnOpen clears it.
  Boolean mediaAlertDone;
  PMPrintSession session;
};

// Gives null when the session has no context index, which callers take as having no per-dialog
// state.
PerContext *ContextOf(const PaneData *d) {
  SInt32 index = PaneContextIndex(d->session);
  return index >= 0 ? &d->variant->perContext[index] : nullptr;
}

PDEControlData *Data(PaneData *d, SInt32 id) {
  return PaneControlData(d->variant->rows, d->variant->rowCount, d->controls, id);
}

// The reverse of Data: turns a record pointer into its row index by its distance from the start of
// controls. In 1M, &controls[4] gives 4, hence control 1014. A distance beyond the pane's own rows
// gives -1, even though the array itself may be longer.
SInt32 RowOf(const PaneData *d, const PDEControlData *record) {
  ptrdiff_t i = record - d->controls;
  return i >= 0 && i < d->variant->rowCount ? static_cast<SInt32>(i) : -1;
}

WindowRef Window(const PaneData *d) { return PDECoreGetRootWindowArgument(d->session); }

ControlRef FindControl(const PaneData *d, SInt32 id) { return PaneFindControl(Window(d), kTraySignature, id); }

bool IsAuto(CFStringRef slot) { return slot && CFStringCompare(slot, CFSTR("Auto"), kCFCompareCaseInsensitive) == 0; }

// Without a core context the hint still names its area but has no icon or text control.
CSTHintArea MainHint(const PaneData *d) {
  CSTHintArea hint = {CFSTR("Main"), nullptr, nullptr};
  if (PDECoreContext *c = PDECoreGetContextArgument(d->session)) {
    hint.hintIcon = c->coreControls[kCoreCtlHintIcon];
    hint.hintText = c->coreControls[kCoreCtlHintText];
  }
  return hint;
}

CoreDialog *Dialog(const PaneData *d, SInt32 group) {
  return TrayPluginGetDialogData(TrayPluginGetContextArgument(d->session), group);
}

// Fills the first two entries with this pane's dialog windows and leaves an entry untouched when
// its dialog does not exist.
void FrontWindows(PMPrintSession session, WindowRef windows[4]) {
  TrayPluginContext *c = TrayPluginGetContextArgument(session);
  if (!c) return;
  if (c->trayListDialog) windows[0] = c->trayListDialog->window;
  if (c->paperTypeDialog) windows[1] = c->paperTypeDialog->window;
}

OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef event, SInt32 reserved);

// ---- Create, delete, embed, open, close --------------------------------------------------

OSStatus CreateData(const Variant *v, void **paneData, PMPrintSession session) {
  // Null arguments return 0 without creating anything, so a zero result alone does not prove that
  // a pane was stored.
  if (!paneData || !session) return 0;
  auto *d = static_cast<PaneData *>(calloc(1, sizeof(PaneData)));
  if (!d) return -108;
  *paneData = d;
  d->variant = v;
  d->session = session;
  // Must come before the loop below, which looks at the enabled and option fields this fills in.
  PaneInitializeControlsFromSection(v->rows, v->rowCount, d->controls, kTrayPluginName, CFSTR("Main"), session);
  for (SInt32 i = 0; i < v->unavailableCount; ++i) {
    PDEControlData *record = Data(d, v->unavailable[i]);
    // A control without an option has no choices to offer. Clearing enabled here carries through:
    // most later steps, such as saving and the summary, skip such records, and OnEmbed hides the
    // label of a disabled output popup.
    if (record && record->enabled && !record->option) record->enabled = false;
  }
  if (v->usesMedia) {
    TrayPluginContext *plugin = TrayPluginGetContextArgument(session);
    d->media = plugin ? &plugin->media : nullptr;
  }
  // Paired with the delete in DeleteData. OnOpen looks for a second table, requested with true,
  // and creates it if needed.
  PDECoreCreateCSTHelpTableArgument(session, false);
  return 0;
}

// Tears down in dependency order: the handlers go first, and d is freed last because the steps
// between still read its session, variant and controls.
void DeleteData(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return;
  PaneRemoveWindowHandlers(&d->handlers);
  PDECoreDeleteCSTHelpTableArgument(d->session);
  PaneFinalizeControls(d->variant->rows, d->variant->rowCount, d->controls);
  if (PerContext *pc = ContextOf(d)) {
    // The constraints must be released before the entry is overwritten, or the pointer to the list
    // would be lost. Clearing the entry also resets updated, so the next dialog that gets this
    // index builds its own constraints and table.
    PaneReleaseConstraints(&pc->constraints, d->session);
    *pc = PerContext{};
  }
  free(d);
}

OSStatus OnEmbed(void *paneData, ControlRef pane, ControlRef detailGroup) {
  (void)detailGroup;
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  d->pane = pane;
  // The controls must exist in the window before PaneBindControls can tie them to the records, so
  // a nib failure ends the embedding here.
  OSStatus status = EmbedControlsFromNib(kTrayPluginName, d->variant->windowName, pane);
  if (status != 0) return status;
  const Variant *v = d->variant;
  PaneBindControls(v->rows, v->rowCount, d->controls, Window(d), kTraySignature, OnChangedItem, d, v->keys,
                   v->keyCount, d->session);
  // Pairs of label and popup. If the printer has no OutputBin option, for example, CreateData has
  // disabled 1012 and its label 1011 is hidden here; a popup missing from the pane's table hides
  // its label too.
  const SInt32 labels[][2] = {{1011, 1012}, {1013, 1014}};
  for (const auto &pair : labels) {
    ControlRef label = FindControl(d, pair[0]);
    PDEControlData *record = Data(d, pair[1]);
    if (label) SetControlVisibility(label, record && record->enabled, true);
  }
  return 0;
}

OSStatus LoadData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind);
OSStatus OnUpdate(void *paneData, SInt32 reason);

OSStatus OnOpen(void *paneData, void *arg) {
  (void)arg;
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  PaneInstallWindowHandlers(&d->handlers, d->session, FrontWindows);
  // Fills the records from the session's PPD dictionary before the pane counts as open and before
  // the 1M update below works with them.
  LoadData(d, GetPPDDict(d->session), 1);
  if (PerContext *pc = ContextOf(d)) pc->opened = true;
  d->mediaAlertDone = false;
  if (!PDECoreGetCSTHelpTablePtrArgument(d->session, true)) PDECoreCreateCSTHelpTableArgument(d->session, true);
  // Pane 1M updates at once so that its tray records, slot and media popup agree from the start;
  // the other panes get their first update through the callback.
  if (d->variant == &k1M) OnUpdate(d, 0);
  return 0;
}

OSStatus OnClose(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  // From here on SaveData uses the values already in the records instead of reading the controls.
  if (PerContext *pc = ContextOf(d)) pc->opened = false;
  PaneRemoveWindowHandlers(&d->handlers);
  return 0;
}

bool IsOpen(const PaneData *d) {
  PerContext *pc = ContextOf(d);
  return pc && pc->opened;
}

// ---- Load -------------------------------------------------------------------------------------

CFStringRef StringIn(CFDictionaryRef dict, CFStringRef key) {
  return static_cast<CFStringRef>(CFDictionaryGetValueWithType(dict, key, kMyTypeCodeString));
}

// True only for a stored boolean false. A missing key or a value of another type counts as no
// objection. The value belongs to the dictionary, so it is evaluated before the release.
bool UserSaysFalse(PMPrintSession session, CFStringRef key) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  CFTypeRef value = CFDictionaryGetValueWithType(user, key, kMyTypeCodeBoolean);
  bool no = value && !CFBooleanGetValue(static_cast<CFBooleanRef>(value));
  if (user) CFRelease(user);
  return no;
}

void LoadRow(PDEControlData *record, CFStringRef value) {
  // An empty value selects the default rather than keeping what the record held before.
  if (CFStringIsEmpty(value))
    PDEControlDataSetDefaultSetting(record);
  else
    PDEControlDataSetPPDValueString(record, value);
}

// Pushes the loaded records out through PaneWriteControl; LoadData does this when the pane is
// embedded. With onlyOwnKeys set, 1M leaves out rows such as CarbonCopyTray1 that are in its table
// but not in cfArrayOfThisDialog.
void WriteKeyedRows(PaneData *d, bool onlyOwnKeys) {
  const Variant *v = d->variant;
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    if (v->rows[i].recordOffset < 0) continue;
    if (onlyOwnKeys) {
      bool own = false;
      for (CFStringRef key : cfArrayOfThisDialog) own = own || CFStringEqualTo(v->rows[i].key, key, true);
      if (!own) continue;
    }
    PaneWriteControl(&d->controls[i], d->session);
  }
}

// The media type control and tray record 0 (or the selected tray) agree.
void FollowCurrentTray(PaneData *d) {
  PDEControlData *slot = Data(d, 1002), *type = Data(d, 1004);
  if (!d->media || !slot) return;
  // Popup values start at 1 and tray records at 0, so slot value 3 means tray record 2.
  SInt32 index = slot->value - 1;
  TrUtilSetCurrentIndex(d->media, index);
  if (!type) return;
  // The direction depends on the tray. For record 0 the media control decides and its choice is
  // copied into the record. For the others the record decides: with slot value 3, the popup takes
  // the type stored in record 2, or keeps its own if that record has none.
  if (index == 0) {
    TrUtilSetTrayOption(d->media, 0, kTraySelType, PDEControlDataGetPPDValueString(type));
  } else if (CFStringRef media = TrUtilGetTrayOption(d->media, index, kTraySelType)) {
    PDEControlDataSetPPDValueString(type, media);
  }
}

// Kind 1 loads the rows and, for a custom preset, the tray records; kind 2 touches the tray
// records alone. Both end by matching the media popup to the selected tray.
OSStatus LoadData1M(PaneData *d, CFDictionaryRef dict, SInt32 kind) {
  const Variant *v = d->variant;
  if (kind == 1) {
    CFStringRef slot = StringIn(dict, CFSTR("TSInputSlot"));
    bool preset = PDECoreIsPresetCustomArgument(d->session);
    for (SInt32 i = 0; i < v->rowCount; ++i) {
      CFStringRef key = v->rows[i].key;
      if (!key || v->rows[i].recordOffset < 0) continue;
      // With a fixed tray chosen, the media type comes from that tray's record through
      // FollowCurrentTray, so the dictionary's MediaType is used only when the slot is Auto or
      // absent.
      if (CFStringEqualTo(key, CFSTR("MediaType"), true) && slot && !CFStringEqualTo(slot, CFSTR("Auto"), true))
        continue;
      // When the user has turned off saving of carbon copy settings, a preset must not switch the
      // checkbox, so the record keeps its current state.
      if (CFStringEqualTo(key, CFSTR("CarbonCopySet"), true) && preset &&
          UserSaysFalse(d->session, CFSTR("CarbonCopySaveSettings")))
        continue;
      PDEControlData *record = &d->controls[i];
      if (!record->enabled) continue;
      CFStringRef value = StringIn(dict, key);
      // A stored custom media name may no longer stand for a setting. If its conversion yields
      // NoSetting, the name is dropped instead of being selected.
      if (value && CFStringEqualTo(key, CFSTR("MediaType"), true) && CFStringHasPrefix(value, CFSTR("CustomMedia"))) {
        CFStringRef converted =
            MyTicketCopyConvertedSetting(d->session, CFSTR("MediaType"), value, kPDEConvertedValue);
        bool none = converted && CFStringEqualTo(converted, CFSTR("NoSetting"), false);
        if (converted) CFRelease(converted);
        if (none) value = nullptr;
      }
      LoadRow(record, value);
    }
    if (d->media && preset) TrUtilLoadContext(d->media, dict, 1, false, d->session);
  } else if (kind == 2 && d->media) {
    // Tray settings are read back for a custom preset or when keepTrayList asks for it; otherwise
    // the records are reset so that old tray choices do not carry over.
    if (PDECoreIsPresetCustomArgument(d->session) || d->media->keepTrayList)
      TrUtilLoadContext(d->media, dict, 2, true, d->session);
    else
      TrUtilResetContext(d->media, true, false);
  }
  // Has to follow both loading steps, since it combines the slot value from the rows with the
  // media stored in the tray records.
  FollowCurrentTray(d);
  if (PDECoreIsEmbededArgument(d->session)) WriteKeyedRows(d, true);
  return 0;
}

OSStatus LoadData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  const Variant *v = d->variant;
  if (v == &k1M) return LoadData1M(d, dict, kind);
  if (kind == 1) {
    CFStringRef slot = StringIn(dict, CFSTR("TSInputSlot"));
    for (SInt32 i = 0; i < v->rowCount; ++i) {
      CFStringRef key = v->rows[i].key;
      if (!key || v->rows[i].recordOffset < 0) continue;
      PDEControlData *record = &d->controls[i];
      // The reverse of the 1M test: here the stored media type is skipped when the slot is Auto
      // and applied for a fixed tray.
      if (v == &k1P && CFStringEqualTo(key, CFSTR("MediaType"), true) && slot &&
          CFStringEqualTo(slot, CFSTR("Auto"), true))
        continue;
      if (v == &k2M && !record->enabled) continue;
      LoadRow(record, StringIn(dict, key));
    }
  }
  if (v == &k2M && d->media) {
    TrUtilLoadContext(d->media, dict, kind, true, d->session);
    // The current index is derived from the slot record, so it is set after the loop above has
    // loaded that record.
    if (PDEControlData *slot = Data(d, 1002)) TrUtilSetCurrentIndex(d->media, slot->value - 1);
  }
  if (PDECoreIsEmbededArgument(d->session)) WriteKeyedRows(d, false);
  return 0;
}

// ---- Update -----------------------------------------------------------------------------------

void FirstUpdate(PaneData *d, PerContext *pc) {
  const Variant *v = d->variant;
  PaneBuildConstraints(&pc->constraints, v->keys, d->session);
  PaneFillTableCopy(v->rows, v->rowCount, d->controls, pc->table);
  pc->updated = true;
}

// Brings the records back in line with the job ticket once the rules and tray steps are done. An
// empty ticket value leaves the record alone, so a key missing from the ticket does not wipe the
// current choice.
void TicketIntoRecords(PaneData *d) {
  const Variant *v = d->variant;
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    const ControlTableRow &row = v->rows[i];
    if (!row.key || row.recordOffset < 0 || !d->controls[i].enabled) continue;
    if (row.kind != K("cbox") && row.kind != K("popb") && row.kind != K("rgrp")) continue;
    CFStringRef value = PaneTicketValue(d->session, row.key);
    if (!CFStringIsEmpty(value)) PDEControlDataSetPPDValueString(&d->controls[i], value);
  }
}

// Steps 2-3 of the media type following the tray (before the rules).
void MediaFollowsTray(PaneData *d) {
  if (!d->media) return;
  SInt32 i = TrUtilGetCurrentIndex(d->media);
  // An index outside the records means no usable tray, so neither the controls nor the dictionary
  // are touched.
  if (i < 0 || i >= d->media->trayCount) return;
  CFStringRef s = d->media->trays[i].slotKey;
  PDEControlData *slot = Data(d, 1002), *type = Data(d, 1004);
  // For Auto, the type in the media popup is stored in the tray record. For a fixed tray the flow
  // is reversed: the record's type goes to the popup and the ticket. Either way the slot is
  // written only when a media type is known.
  if (IsAuto(s)) {
    CFStringRef media = type ? PDEControlDataGetPPDValueString(type) : nullptr;
    if (media) {
      PDEControlDataSetPPDValueString(slot, s);
      PaneWriteControl(slot, d->session);
      TrUtilSetTrayOption(d->media, i, kTraySelType, media);
      PDEControlDataUpdateControl(type);
    }
  } else if (CFStringRef media = TrUtilGetTrayOption(d->media, i, kTraySelType)) {
    PDEControlDataSetPPDValueString(slot, s);
    PaneWriteControl(slot, d->session);
    if (type) {
      PDEControlDataSetPPDValueString(type, media);
      PaneWriteControl(type, d->session);
    }
  }
  TrUtilSaveContext(d->media, GetPPDDict(d->session), 1, d->session);
}

// Step 9: from the control back into the tray records.
void MediaFollowsControl(PaneData *d) {
  PDEControlData *slot = Data(d, 1002), *type = Data(d, 1004);
  if (!d->media || !slot || !slot->control) return;
  // Reads the control itself rather than the record, because the rules have just run against the
  // window. Item 1 is record 0; a control value of 0 gives -1 and ends the step.
  SInt32 n = GetControl32BitValue(slot->control) - 1;
  if (n < 0 || n >= d->media->trayCount) return;
  PDEControlDataUpdateSetting(slot);
  TrUtilSetCurrentIndex(d->media, n);
  if (IsAuto(d->media->trays[n].slotKey)) {
    if (type && type->control) {
      PDEControlDataUpdateSetting(type);
      TrUtilSetTrayOption(d->media, n, kTraySelType, PDEControlDataGetPPDValueString(type));
    }
  } else if (type) {
    // A fixed tray dictates its media, so the popup and its label are disabled and merely show the
    // stored type. With Auto the popup is the source and its choice goes into the record.
    if (ControlRef label = FindControl(d, 1003)) DisableControl(label);
    if (type->control) DisableControl(type->control);
    if (CFStringRef media = TrUtilGetTrayOption(d->media, n, kTraySelType)) {
      PDEControlDataSetPPDValueString(type, media);
      PaneWriteControl(type, d->session);
    }
  }
  TrUtilSaveContext(d->media, GetPPDDict(d->session), 1, d->session);
}

void SupportPageSize(PaneData *d) {
  PDEControlData *record = Data(d, 1100);
  // A nonzero result from the refresh means there is no new size to show, so the popup stays as it
  // is.
  if (!record || UpdateSupportPageSizeArgument(d->session) != 0) return;
  CFStringRef value = PaneTicketValue(d->session, CFSTR("SupportPageSize"));
  if (!value) return;
  PDEControlDataSetPPDValueString(record, value);
  PaneWriteControl(record, d->session);
  MenuRef menu = record->control ? GetControlPopupMenuHandle(record->control) : nullptr;
  if (!menu || !record->option) return;
  // Both the OtherPSize choice and the current value must exist in the option; otherwise the menu
  // items are left as they are.
  SInt32 other = PPDUIOptionKeyToIndex(record->option, CFSTR("OtherPSize"));
  SInt32 current = PPDUIOptionKeyToIndex(record->option, value);
  if (other < 0 || current < 0) return;
  // Choice indexes start at 0 and menu items at 1. With current 2, item 3 stays enabled and the
  // rest are disabled, so the popup shows the size without letting the user pick another.
  for (SInt32 item = 1; item <= CountMenuItems(menu); ++item)
    if (item != current + 1) DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
}

// Cancels the print through the dialog window and passes the status on, so callers can refuse and
// return in one statement.
OSStatus RefusePrint(PaneData *d, OSStatus status) {
  PDECoreSendCancelEventToWindow(d->session);
  return status;
}

// The order is the point of this method: tray records go into the controls, the rules run, the
// resulting controls go back into the tray records, and the ticket is then read into the data
// records. Rules run earlier would see the slot and media of the previous state.
OSStatus OnUpdate(void *paneData, SInt32 reason) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  const Variant *v = d->variant;
  PerContext *pc = ContextOf(d);
  if (!pc) return 0;
  // Reason 0 has the PPD dictionary checked against the printer's PPD before anything below reads
  // it.
  if (reason == 0) {
    ppd_file_t *ppd = nullptr;
    GetPPDReference(d->session, &ppd);
    if (ppd) PPDUIOptionDefaultCheckDictionary(GetPPDDict(d->session), ppd);
  }
  CSTHintArea hint = MainHint(d);
  if (v == &k1M) MediaFollowsTray(d);
  // Must be read before FirstUpdate sets the flag. In 1M it keeps both the reflect step here and
  // the salvage step further down out of the first pass.
  bool later = pc->updated;
  if (!later)
    FirstUpdate(d, pc);
  else if (v == &k1M)
    TrayPluginReflectJobTicketValueArgument(d->session);
  WindowRef window = Window(d);
  // The supported paper size is set between the compiled rules and the rest.
  UpdateUIConstraintsSOLIDArgument(pc->table, v->rowCount, v->rules, v->keys, v->keyCount, window, d->session,
                                   &hint);
  if (v == &k1M) SupportPageSize(d);
  // The result of this second rule pass decides below whether printing is refused; it uses the
  // constraint list that FirstUpdate built.
  SInt32 result = PaneRunRules(pc->table, v->rowCount, nullptr, v->keys, v->keyCount, window, window, d->session,
                               &hint, pc->constraints.list, pc->constraints.count);
  TrayPluginContext *plugin = TrayPluginGetContextArgument(d->session);
  if (v == &k1M) {
    MediaFollowsControl(d);
  } else if (v == &k2M) {
    if (d->media) TrUtilSaveContext(d->media, GetPPDDict(d->session), 1, d->session);
  } else if (IsOpen(d)) {
    for (SInt32 i = 0; i < v->rowCount; ++i)
      if (v->rows[i].recordOffset >= 0 && d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
  }
  if (plugin && v != &k1P) TrayDetailViewUpdateArgument(&plugin->detailView, d->session);
  TicketIntoRecords(d);
  // Pane 1P returns the rule result to its caller directly and sends no cancel event, while the
  // other panes go on to the checks below.
  if (v == &k1P) return result;
  if (v == &k1M) {
    if (later) TrayPluginSalvageJobTicketValueArgument(d->session);
    // The print alerts appear on one of two paths: above 0x103F they run here once printing has
    // started, and for 0x1020 to 0x103F they run in OnOK.
    if (GetSystemVersion() > 0x103F && PDECoreIsPrintedArgument(d->session)) {
      OSStatus status = TrayMain1MCheckAlertSupportPageSize(d->session);
      if (status != 0) return RefusePrint(d, status);
      // The paper size is checked on each printing update, but the media question is put once per
      // opening. A refusal returns before the flag is set, so the next attempt asks again.
      if (!d->mediaAlertDone) {
        status = TrayMain1MCheckAlertMediaType(d);
        if (status != 0) return RefusePrint(d, status);
        d->mediaAlertDone = true;
      }
    }
  }
  // A nonzero rule result stops the job only for reason 2 or when printing; during ordinary
  // editing it is dropped and 0 is returned.
  if (result != 0 && (reason == 2 || PDECoreIsPrintedArgument(d->session))) return RefusePrint(d, result);
  return 0;
}

// ---- Changes ------------------------------------------------------------------------------------

// The enabled state of every input-slot item into the tray records.
void CopyTrayStates(PaneData *d, ControlRef popup) {
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu || !d->media) return;
  // Menu item t + 1 belongs to tray record t, so the popup must list the trays in record order.
  for (SInt32 t = 0; t < d->media->trayCount; ++t)
    d->media->trays[t].enabled = IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(t + 1));
}

// Opens the tray list dialog and then rebuilds the media popup, since the list of media types can
// differ afterwards when custom media is supported. Without that support the method ends once the
// dialog returns.
void OpenTrayList(PaneData *d, ControlRef statesFrom) {
  CoreDialog *dialog = Dialog(d, kTrayGroupTrayList);
  if (!dialog) return;
  // Done before opening so that the tray records carry the current enabled states while the dialog
  // is in use.
  CopyTrayStates(d, statesFrom);
  CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
  PDEControlData *type = Data(d, 1004);
  if (!d->media || !d->media->customSupported || !type || !type->control) return;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(d->session, &ppd);
  PPDUIOption *fresh = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), d->session) : nullptr;
  // If no new option can be built, the old one stays in place. It is deleted only once its
  // replacement exists.
  if (!fresh) return;
  DeletePPDUIOption(type->option);
  type->option = fresh;
  // The rule engine's copy of the table points at the records' options.
  if (PerContext *pc = ContextOf(d); pc && pc->updated)
    PaneFillTableCopy(d->variant->rows, d->variant->rowCount, d->controls, pc->table);
  // The selection is kept by item number across the rebuild, not by key, so it has to be put back
  // and then checked against the new menu.
  SInt32 before = GetControl32BitValue(type->control);
  RebuildPopupMenuWithPPDOption(type->control, fresh);
  SetControl32BitValue(type->control, before);
  MenuItemAttributes attributes = 0;
  MenuRef menu = GetControlPopupMenuHandle(type->control);
  if (menu) GetMenuItemAttributes(menu, static_cast<MenuItemIndex>(before), &attributes);
  // If the restored number lands on a hidden item, the popup falls back to the default choice. The
  // attributes start at 0, so a missing menu counts as not hidden.
  if (attributes & kMenuItemAttrHidden) {
    PDEControlDataSetDefaultSetting(type);
    PDEControlDataUpdateControl(type);
  }
  Draw1Control(type->control);
}

OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef event, SInt32 reserved) {
  (void)window;
  (void)event;
  (void)reserved;
  auto *d = static_cast<PaneData *>(userData);
  if (!d) return 0;
  const Variant *v = d->variant;
  SInt32 row = RowOf(d, record);
  // A record that is not one of this pane's rows has no id to act on; the panel is just updated.
  if (row < 0) return PDECoreUpdateArgument(1, d->session);
  SInt32 id = v->rows[row].controlID;
  if (v == &k1M) {
    if (id == 1002 && d->media) {
      // The index is switched first, so the name stored two lines down goes to the newly chosen
      // tray and not the one just left.
      TrUtilSetCurrentIndex(d->media, GetControl32BitValue(record->control) - 1);
      PDEControlDataUpdateSetting(record);
      TrUtilSetTrayOption(d->media, TrUtilGetCurrentIndex(d->media), kTraySelName, PDEControlDataGetPPDValueString(record));
    } else if (id == 1004 && d->media) {
      PDEControlDataUpdateSetting(record);
      TrUtilSetTrayOption(d->media, TrUtilGetCurrentIndex(d->media), kTraySelType, PDEControlDataGetPPDValueString(record));
    } else if (id == 1005) {
      TrayPluginContext *plugin = TrayPluginGetContextArgument(d->session);
      // The enabled tray states come from the detail view's popup here, whereas 2M passes its own
      // slot popup.
      OpenTrayList(d, plugin ? plugin->detailView.trayPopup : nullptr);
    } else if (id == 1015) {
      // Ticking the box opens the carbon copy dialog unless the user has asked not to see it. If
      // the dialog ends other than with OK, the box is unticked before the shared code below
      // writes it to the ticket, so a cancelled choice is not recorded.
      if (GetControl32BitValue(record->control) != 0 && !IsCarbonCopyDoNotShowArgument(d->session)) {
        CoreDialog *dialog = Dialog(d, kTrayGroupCarbonCopy);
        if (dialog) {
          CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
          if (dialog->endState != kCoreDialogEndOK) SetControl32BitValue(record->control, 0);
        }
      }
    } else if (id == 1016) {
      if (CoreDialog *dialog = Dialog(d, kTrayGroupCarbonCopy)) CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
    }
  } else if (v == &k2M) {
    if (id == 1002 && d->media) {
      TrUtilSetCurrentIndex(d->media, GetControl32BitValue(record->control) - 1);
    } else if (id == 1003) {
      if (CoreDialog *dialog = Dialog(d, kTrayGroupPaperTypeSet)) CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
    } else if (id == 1004) {
      PDEControlData *slot = Data(d, 1002);
      OpenTrayList(d, slot ? slot->control : nullptr);
    }
  }
  const ControlTableRow &r = v->rows[row];
  // Only checkboxes and popups with a key go to the ticket; TSMediaTypeButton has a key but is a
  // push button and is passed over.
  if (record->control && r.key) {
    if (r.kind == K("cbox"))
      PDECustomSetJobTicketWithCheckboxArgument(r.key, record->control, record->option, d->session);
    else if (r.kind == K("popb"))
      PDECustomSetJobTicketWithPopupButtonArgument(r.key, record->control, record->option, d->session);
  }
  if (record->control) PDEControlDataUpdateSetting(record);
  return PDECoreUpdateArgument(1, d->session);
}

// ---- OK, save, reset, title, summary --------------------------------------------------------------

OSStatus OnOK(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  OSStatus result = 0;
  SInt32 version = GetSystemVersion();
  if (version >= 0x1020 && version <= 0x103F) {
    result = TrayMain1MCheckAlertSupportPageSize(d->session);
    // The media question is skipped once the paper size has already refused the job, so the user
    // sees one alert at a time.
    if (result == 0) result = TrayMain1MCheckAlertMediaType(d);
  }
  PDEControlData *box = Data(d, 1015);
  if (box && box->enabled && IsCarbonCopySetArgument(d->session)) SetCarbonCopyPpdToPjlArgument(d->session);
  return result;
}

bool OwnKey(CFStringRef key) {
  for (CFStringRef own : cfArrayOfThisDialog)
    if (CFStringEqualTo(key, own, true)) return true;
  return false;
}

OSStatus SaveData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d || !dict) return 0;
  const Variant *v = d->variant;
  bool open = IsOpen(d);
  // Decides which rows take part in saving. For 1M that is the keys in cfArrayOfThisDialog; for
  // the other panes, rows with a data record.
  auto considered = [&](SInt32 i) {
    return v->rows[i].recordOffset >= 0 && (v != &k1M || OwnKey(v->rows[i].key));
  };
  if (open)
    for (SInt32 i = 0; i < v->rowCount; ++i)
      if (considered(i) && d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
  if (kind == 1) {
    // Keys are removed for disabled rows too, while the next loop writes enabled ones alone.
    // Without this pass, a setting for a control that is now disabled would survive from an
    // earlier save.
    for (SInt32 i = 0; i < v->rowCount; ++i)
      if (considered(i) && v->rows[i].key) CFDictionaryRemoveValue(dict, v->rows[i].key);
    for (SInt32 i = 0; i < v->rowCount; ++i) {
      if (!considered(i) || !v->rows[i].key || !d->controls[i].enabled) continue;
      CFStringRef choice = PDEControlDataGetPPDValueString(&d->controls[i]);
      if (!choice) continue;
      CFStringRef copy = CFStringCreateCopy(nullptr, choice);
      CFDictionarySetValue(dict, v->rows[i].key, copy);
      // The dictionary keeps its own reference, so the one from the copy is given up here.
      CFRelease(copy);
    }
  }
  // Pane 1M saves its tray records for whichever kind is asked, as its load has a separate kind 2
  // step; 2M saves them for kind 1.
  if (d->media && (v == &k1M || (v == &k2M && kind == 1))) TrUtilSaveContext(d->media, dict, kind, d->session);
  return 0;
}

void OnReset(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return;
  const Variant *v = d->variant;
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    if (v->rows[i].recordOffset < 0 || (v == &k1M && !OwnKey(v->rows[i].key))) continue;
    PDEControlDataSetDefaultSetting(&d->controls[i]);
    PDEControlDataUpdateControl(&d->controls[i]);
    SInt32 id = v->rows[i].controlID;
    // For 1M the slot and media type are held back, because writing them one by one could pair a
    // slot with another tray's media. The OnUpdate at the end writes them after FollowCurrentTray
    // has matched them.
    if (v != &k1M || (id != 1002 && id != 1004)) UpdateTicketWithPDEControl(d->session, &d->controls[i]);
  }
  if (v == &k1P || !d->media) return;
  // Must precede the save below, which would otherwise store the tray selection from before the
  // reset.
  if (v == &k1M) FollowCurrentTray(d);
  else if (PDEControlData *slot = Data(d, 1002)) TrUtilSetCurrentIndex(d->media, slot->value - 1);
  TrUtilSaveContext(d->media, GetPPDDict(d->session), 1, d->session);
  if (v == &k1M) OnUpdate(d, 0);
}

// On success the caller receives a copied string and has to release it; a missing argument or text
// gives -1.
OSStatus GetTitle(void *paneData, CFStringRef *title) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d || !title) return -1;
  *title = PaneCopyLocalized(d->variant->titleKey, CFSTR("Localizable"));
  return *title ? 0 : -1;
}

// Returns a copied string that the caller releases, or null when the control has no summary line.
CFStringRef SummaryLabel(const Variant *v, SInt32 id) {
  for (SInt32 i = 0; i < v->summaryCount; ++i)
    if (v->summary[i].id == id) return PaneCopyLocalized(v->summary[i].label, CFSTR("Localizable"));
  return nullptr;
}

void AppendMediaRows(PaneData *d, CFMutableArrayRef titles, CFMutableArrayRef values) {
  if (!d->media) return;
  static const struct {
    SInt32 attr;
    OSType selector;
    CFStringRef label;
  } kMedia[] = {{kTrayAttrType, kTraySelType, CFSTR("MediaType")},
                {kTrayAttrColor, kTraySelColor, CFSTR("MediaColor")},
                {kTrayAttrPunch, kTraySelPunch, CFSTR("Prepunched")},
                {kTrayAttrWeight, kTraySelWeight, CFSTR("MediaWeight")}};
  SInt32 current = TrUtilGetCurrentIndex(d->media);
  for (const auto &m : kMedia) {
    // Attributes not marked present are left out. The attr field indexes specs while the selector
    // fetches the tray's choice, so both must describe the same attribute in a table row.
    if (!d->media->specs[m.attr].present) continue;
    CFStringRef alias = TrUtilCopyOptionAlias(d->media, current, m.selector);
    // A tray without a value for this attribute gets no line. The test comes before the title is
    // copied, so nothing needs releasing here.
    if (!alias) continue;
    CFStringRef title = PaneCopyLocalized(m.label, CFSTR("Localizable"));
    PaneAppendSummary(titles, values, title, alias);
    if (title) CFRelease(title);
    CFRelease(alias);
  }
}

OSStatus GetSummary(void *paneData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  const Variant *v = d->variant;
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    // Controls that the printer lacks were disabled at creation and so do not appear in the
    // summary.
    if (v->rows[i].recordOffset < 0 || !d->controls[i].enabled) continue;
    SInt32 id = v->rows[i].controlID;
    CFStringRef title = SummaryLabel(v, id);
    if (title && v->rows[i].key) {
      // The value comes from the job ticket rather than the record, so the summary shows what the
      // job holds.
      CFStringRef value = PaneCopyLocalizedChoiceName(v->rows[i].key, PaneTicketValue(d->session, v->rows[i].key),
                                                      d->session);
      PaneAppendSummary(titles, values, title, value);
      if (value) CFRelease(value);
    }
    if (title) CFRelease(title);
    // Placed after the slot line so the media details stand directly beneath the tray they
    // describe.
    if (id == 1002 && v != &k1P) AppendMediaRows(d, titles, values);
    if (id == 1015 && v == &k1M && IsCarbonCopySetArgument(d->session))
      if (CoreDialog *dialog = Dialog(d, kTrayGroupCarbonCopy)) CoreDialogGetSummary(dialog, titles, values, 0);
  }
  return 0;
}

// ---- Function tables -----------------------------------------------------------------------------

template <const Variant *V>
OSStatus CreateDataFor(void **paneData, PMPrintSession session) {
  // The callback signature has no place for a variant, so the template argument supplies it.
  // CreateData stores it in PaneData, where the shared callbacks find it.
  return CreateData(V, paneData, session);
}

// The entries are positional. This is the one table that fills the OK slot; 1P and 2M leave it
// null.
const PanelCallbackTable kTrayMain1MVTable = {CreateDataFor<&k1M>, DeleteData, OnEmbed, OnOpen, OnClose, OnUpdate,
                                              OnOK, OnReset, nullptr, SaveData, LoadData, GetTitle, GetSummary,
                                              nullptr};
const PanelCallbackTable kTrayMain1PVTable = {CreateDataFor<&k1P>, DeleteData, OnEmbed, OnOpen, OnClose, OnUpdate,
                                              nullptr, OnReset, nullptr, SaveData, LoadData, GetTitle, GetSummary,
                                              nullptr};
const PanelCallbackTable kTrayMain2MVTable = {CreateDataFor<&k2M>, DeleteData, OnEmbed, OnOpen, OnClose, OnUpdate,
                                              nullptr, OnReset, nullptr, SaveData, LoadData, GetTitle, GetSummary,
                                              nullptr};

// ---- Print-time alerts -----------------------------------------------------------------------------

CFStringRef CopyPaperName(PMPrintSession session) {
  CFStringRef name = CopyDocumentPaperNameArgument(session);
  if (!name) name = CFStringCreateCopy(nullptr, CFSTR("????"));
  MyCFStringAbridge(&name, 30);
  return name;
}

// Builds a temporary option from the PPD and deletes it again, so the check needs just a session
// and leaves the pane's records alone.
bool HasOptionWithChoices(PMPrintSession session, CFStringRef keyword) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  PPDUIOption *option = ppd ? CreatePPDUIOptionWithCFKey(ppd, keyword, session) : nullptr;
  bool has = PPDUIOptionGetItemCount(option) > 0;
  DeletePPDUIOption(option);
  return has;
}

}  // namespace

extern "C" {

const PanelCallbackTable *TrayMain1MQueryInterface(void) { return &kTrayMain1MVTable; }
const PanelCallbackTable *TrayMain1PQueryInterface(void) { return &kTrayMain1PVTable; }
const PanelCallbackTable *TrayMain2MQueryInterface(void) { return &kTrayMain2MVTable; }

// Returns a borrowed list for 1M or 2M. Before the first update, after DeleteData, for an index
// out of range or for another pane id, the result is null and the count 0.
const PPDUIConstraint *TrayMainGetConstraintList(SInt32 paneId, PMPrintSession session, SInt32 *count) {
  if (count) *count = 0;
  SInt32 index = PDECoreGetContextIndexArgument(session);
  if (index < 0 || index >= kPDECoreContextMax) return nullptr;
  PerContext *pc = paneId == kTrayMain1M ? &g1M[index] : paneId == kTrayMain2M ? &g2M[index] : nullptr;
  if (!pc || !pc->constraints.list) return nullptr;
  if (count) *count = pc->constraints.count;
  return pc->constraints.list;
}

// Returns 0 when the paper is acceptable and -50 to refuse. It refuses when the printer offers
// SupportPageSize and the ticket holds OtherPSize.
OSStatus TrayMain1MCheckAlertSupportPageSize(PMPrintSession session) {
  if (!HasOptionWithChoices(session, CFSTR("SupportPageSize"))) return 0;
  CFStringRef value = PaneTicketValue(session, CFSTR("SupportPageSize"));
  if (!value || !CFStringEqualTo(value, CFSTR("OtherPSize"), true)) return 0;
  CFStringRef format = CFBundleCopyLocalizedString(PDECoreGetBundle(), CFSTR("PageSize_InvalidAlert"), nullptr,
                                                   CFSTR("Core"));
  // The job is refused even if the message text cannot be found; the alert is then skipped.
  if (!format) return -50;
  CFRelease(format);
  CFStringRef paper = CopyPaperName(session);
  MyFormatArgument args[] = {{kMyFormatArgString, 0, paper}};
  CFStringRef message = MyCreateLocalizedMessage(CFSTR("Core"), CFSTR("PageSize_InvalidAlert"), args, 1);
  MyShowAlertArgument(kAlertCautionAlert, message, nullptr, 1, 1, nullptr, nullptr, nullptr, false, session);
  if (message) CFRelease(message);
  if (paper) CFRelease(paper);
  return -50;
}

// Checks whether the chosen media type may be used with the current paper and tray. On a conflict
// it proposes the first media type that fits. Returns 0 to go on and -50 when the user declines.
OSStatus TrayMain1MCheckAlertMediaType(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  PMPrintSession session = d->session;
  CSTLimitedPair conditions[2] = {};
  SInt32 count = 0;
  Boolean releasePaper = false;
  CFStringRef paperKey = nullptr;
  bool hasSupport = HasOptionWithChoices(session, CFSTR("SupportPageSize"));
  CFStringRef support = hasSupport ? PaneTicketValue(session, CFSTR("SupportPageSize")) : nullptr;
  PDEControlData *supportRecord = Data(d, 1100);
  CFStringRef supportChoice = supportRecord ? PDEControlDataGetPPDValueString(supportRecord) : nullptr;
  // The paper condition is SupportPageSize when that is in use; if its record says Off or the
  // ticket has no value, the document's PageSize takes its place. With the slot added below,
  // conditions holds two entries at most.
  if (hasSupport && support && !(supportChoice && CFStringEqualTo(supportChoice, CFSTR("Off"), true))) {
    conditions[count++] = {CFSTR("SupportPageSize"), support, 0};
  } else {
    paperKey = GetPaperNameByStandardTicketArgument(&releasePaper, session);
    if (paperKey) conditions[count++] = {CFSTR("PageSize"), paperKey, 0};
  }
  CFStringRef slot = PaneTicketValue(session, CFSTR("TSInputSlot"));
  if (slot) conditions[count++] = {CFSTR("TSInputSlot"), slot, 0};
  CFStringRef media = PaneTicketValue(session, CFSTR("MediaType"));
  // A converted media key is compared through its converted value, because the limits are matched
  // against that and not the stored custom name.
  bool converted = media && MyTicketIsConvertedKey(session, CFSTR("MediaType")) &&
                   MyTicketGetConvertedSetting(session, CFSTR("MediaType"), media, kPDEConvertedValue);
  CFStringRef target = converted ? MyTicketGetConvertedSetting(session, CFSTR("MediaType"), media, kPDEConvertedValue)
                                 : media;
  OSStatus result = 0;
  CSTLimitedPair targets[1] = {{CFSTR("MediaType"), target, 0}};
  // A match means the combination is restricted. Without a condition or a media type there is
  // nothing to test and the result stays 0.
  if (count > 0 && target && bMatchLimitedConditionArgument(session, conditions, targets, count, 1, kCSTQueryRules,
                                                            M_OPE_ICON, false)) {
    CFStringRef paper = CopyPaperName(session);
    CFStringRef slotName = slot ? PaneCopyLocalizedChoiceName(CFSTR("TSInputSlot"), slot, session) : nullptr;
    CFStringRef mediaName = nullptr;
    if (converted) {
      CFStringRef replace = MyTicketGetConvertedSetting(session, CFSTR("MediaType"), media, kPDEConvertedReplaceName);
      // Custom media shows its replacement name. For a key ending in _2nd, the localized mark is
      // appended so that the two variants can be told apart in the alert.
      if (replace && CFStringHasSuffix(media, CFSTR("_2nd"))) {
        CFStringRef mark = PaneCopyLocalized(CFSTR("2ndValueName"), CFSTR("Core"));
        mediaName = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@%@"), replace, mark);
        CFRelease(mark);
      } else if (replace) {
        mediaName = static_cast<CFStringRef>(CFRetain(replace));
      }
    } else {
      mediaName = PaneCopyLocalizedChoiceName(CFSTR("MediaType"), target, session);
    }
    CFStringRef suggestion = nullptr;
    ppd_file_t *ppd = nullptr;
    GetPPDReference(session, &ppd);
    PPDUIOption *types = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), session) : nullptr;
    // Tries the choices in PPD order under the same conditions and stops at the first that is not
    // restricted.
    for (SInt32 i = 0; i < PPDUIOptionGetItemCount(types) && !suggestion; ++i) {
      CSTLimitedPair candidate[1] = {{CFSTR("MediaType"), PPDUIOptionIndexToKey(types, i), 0}};
      if (!bMatchLimitedConditionArgument(session, conditions, candidate, count, 1, kCSTQueryRules, M_OPE_ICON, false))
        suggestion = PPDUIOptionIndexToKey(types, i);
    }
    CFStringRef suggestionName =
        suggestion ? PaneCopyLocalizedChoiceName(CFSTR("MediaType"), suggestion, session) : nullptr;
    // The message has four places to fill, so if one name is missing, for instance because no
    // media type fits, no alert appears and the result stays 0.
    if (paper && slotName && mediaName && suggestionName) {
      MyFormatArgument args[] = {{kMyFormatArgString, 0, paper},
                                 {kMyFormatArgString, 0, slotName},
                                 {kMyFormatArgString, 0, mediaName},
                                 {kMyFormatArgString, 0, suggestionName}};
      CFStringRef message = MyCreateLocalizedMessage(CFSTR("Localizable"), CFSTR("MediaType_InvalidAlert"), args, 4);
      SInt16 item = MyShowAlertForActEvtArgument(kAlertCautionAlert, message, nullptr, 2, 1, nullptr, nullptr,
                                                 nullptr, false, session);
      if (message) CFRelease(message);
      // Button 1 accepts the proposal: it goes into the ticket and into the records of the tray
      // whose slot key is in use. Without the second step, the next update would put the old type
      // back from the tray record.
      if (item == 1) {
        PDECustomSetJobTicketPPDDict(session, CFSTR("MediaType"), suggestion);
        for (SInt32 t = 0; d->media && t < d->media->trayCount; ++t)
          if (slot && CFStringEqualTo(d->media->trays[t].slotKey, slot, true))
            TrUtilSetTrayOption(d->media, t, kTraySelType, suggestion);
      } else if (item == 2) {
        result = -50;
      }
    }
    // Comes after the last use of suggestion, a key obtained from this option and not released
    // separately.
    DeletePPDUIOption(types);
    for (CFStringRef s : {paper, slotName, mediaName, suggestionName})
      if (s) CFRelease(s);
  }
  // The paper key sits in conditions without a reference of its own, so it is released after the
  // matching is finished, and only if the lookup said it is ours.
  if (releasePaper && paperKey) CFRelease(paperKey);
  return result;
}

}  // extern "C"
