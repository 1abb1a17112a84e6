// The Cover panel's main panes 1MP (covers and inserted sheets on two tabs)
// and 2MP (covers only).
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "controls/option_readers.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "cover_plugin.h"
#include "pane_support.h"
#include "panelkit/summary_text.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Runs either main pane with one set of callbacks, driven by a constant Variant that holds the
// pane's control rows, key table, summary labels and id ranges. The create callback stores the
// variant in the pane's data, and the later callbacks read it from there. Values move between the
// ticket, the control records and the controls: loading goes from ticket to control, a user's
// change goes back to the ticket, and an update runs the rules and rereads the result. State kept
// for each print dialog lives in arrays indexed by its context, and controls are read back only
// between open and close.
constexpr OSType K(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
#define ROW(id, kind, key) {(id), 0, K(kind), CFSTR(key), -1, nullptr}

// The row counts include separators and the key counts do not: 15 less two separators is 13, and
// 11 less one is 10.
enum { kRows1MP = 15, kRows2MP = 11, kKeys1MP = 13, kKeys2MP = 10 };
enum { kTabControl = 1000, kTabPane1 = 1001, kTabPane2 = 1201 };

// The position in this table is also the position in PaneData::controls. It is not the position in
// the key table: OHPInterleave is row 12 here but key 10 there, because the separators come before
// it.
const ControlTableRow kControlTable1MP[kRows1MP] = {
    ROW(1002, "cbox", "FrontCoverPage"),   ROW(1003, "popb", "FrontCoverOption"), ROW(1004, "popb", "FrontCoverTray"),
    ROW(1005, "cbox", "BackCoverPage"),    ROW(1006, "popb", "BackCoverOption"),  ROW(1007, "popb", "BackCoverTray"),
    ROW(1008, "cbox", "PIFrontCoverPage"), ROW(1009, "popb", "PIFrontCoverTray"), ROW(1010, "cbox", "PIBackCoverPage"),
    ROW(1011, "popb", "PIBackCoverTray"),  ROW(1500, "sepa", "TabCoverSeparator"),
    ROW(1501, "sepa", "TabInsertSeparator"), ROW(1202, "cbox", "OHPInterleave"), ROW(1203, "popb", "OHPInterOption"),
    ROW(1204, "popb", "OHPOpTray"),
};
const ControlTableRow kControlTable2MP[kRows2MP] = {
    ROW(2002, "cbox", "FrontCoverPage"),   ROW(2003, "popb", "FrontCoverOption"), ROW(2004, "popb", "FrontCoverTray"),
    ROW(2005, "cbox", "BackCoverPage"),    ROW(2006, "popb", "BackCoverOption"),  ROW(2007, "popb", "BackCoverTray"),
    ROW(2008, "cbox", "PIFrontCoverPage"), ROW(2009, "popb", "PIFrontCoverTray"), ROW(2010, "cbox", "PIBackCoverPage"),
    ROW(2011, "popb", "PIBackCoverTray"),  ROW(2500, "sepa", "TabCoverSeparator"),
};

}  // namespace

extern "C" {
// The empty entry at the end is not part of kKeys1MP, hence the extra element in the array size.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableCoverMain1MP[kKeys1MP + 1] = {
    {"FrontCoverPage", 1002, nullptr},   {"FrontCoverOption", 1003, nullptr}, {"FrontCoverTray", 1004, nullptr},
    {"BackCoverPage", 1005, nullptr},    {"BackCoverOption", 1006, nullptr},  {"BackCoverTray", 1007, nullptr},
    {"PIFrontCoverPage", 1008, nullptr}, {"PIFrontCoverTray", 1009, nullptr}, {"PIBackCoverPage", 1010, nullptr},
    {"PIBackCoverTray", 1011, nullptr},  {"OHPInterleave", 1202, nullptr},    {"OHPInterOption", 1203, nullptr},
    {"OHPOpTray", 1204, nullptr},        {"", 0, nullptr},
};
const _KEYTABLE_UICST_PPD SetupPPDKeyTableCoverMain2MP[kKeys2MP + 1] = {
    {"FrontCoverPage", 2002, nullptr},   {"FrontCoverOption", 2003, nullptr}, {"FrontCoverTray", 2004, nullptr},
    {"BackCoverPage", 2005, nullptr},    {"BackCoverOption", 2006, nullptr},  {"BackCoverTray", 2007, nullptr},
    {"PIFrontCoverPage", 2008, nullptr}, {"PIFrontCoverTray", 2009, nullptr}, {"PIBackCoverPage", 2010, nullptr},
    {"PIBackCoverTray", 2011, nullptr},  {"", 0, nullptr},
};
}

namespace {

// The pane adds no rules of its own before the end rule; the constraints that OnUpdate builds are
// passed to the rule run separately.
const CSTRule cstDefinitionCoverMain1MP[1] = {PaneEndRule()};
const CSTRule cstDefinitionCoverMain2MP[1] = {PaneEndRule()};

// Joined to a control row by id. An indent of 0 keeps the label as it is, while 4 nests it below
// the cover it belongs to.
struct SummaryRow {
  SInt32 id;
  CFStringRef label;
  SInt32 indent;
};
const SummaryRow kSummary1MP[] = {
    {1002, CFSTR("CoverMP_FrontCoverPage"), 0}, {1003, CFSTR("CoverMP_Setting"), 4}, {1004, CFSTR("CoverMP_Tray"), 4},
    {1005, CFSTR("CoverMP_BackCoverPage"), 0},  {1006, CFSTR("CoverMP_Setting"), 4}, {1007, CFSTR("CoverMP_Tray"), 4},
    {1008, CFSTR("CoverMP_PIFrontCover"), 0},   {1009, CFSTR("CoverMP_Tray"), 4},    {1010, CFSTR("CoverMP_PIbackCover"), 0},
    {1011, CFSTR("CoverMP_Tray"), 4},           {1202, CFSTR("CoverMP_Transparency"), 0},
    {1203, CFSTR("CoverMP_Setting"), 4},        {1204, CFSTR("CoverMP_Tray"), 4},
};
const SummaryRow kSummary2MP[] = {
    {2002, CFSTR("Cover2MP_FrontCoverPage"), 0}, {2003, CFSTR("Cover2MP_Setting"), 4}, {2004, CFSTR("Cover2MP_Tray"), 4},
    {2005, CFSTR("Cover2MP_BackCoverPage"), 0},  {2006, CFSTR("Cover2MP_Setting"), 4}, {2007, CFSTR("Cover2MP_Tray"), 4},
    {2008, CFSTR("Cover2MP_PIFrontCover"), 0},   {2009, CFSTR("Cover2MP_Tray"), 4},    {2010, CFSTR("Cover2MP_PIbackCover"), 0},
    {2011, CFSTR("Cover2MP_Tray"), 4},
};

// Outlives single callbacks but not the dialog: DeleteData releases the constraints and clears the
// slot, so the next dialog with the same index starts anew.
struct PerContext {
  PaneConstraints constraints;
  // Set once the constraints and the table copy have been built, so later updates reuse them.
  Boolean updated;
  ControlTableRow table[kRows1MP];
  // True between OnOpen and OnClose, the only time the controls are read back into the records.
  Boolean opened;
};
// Each variant has its own array, so the two panes do not share a slot even for the same context
// index.
PerContext g1MP[kPDECoreContextMax], g2MP[kPDECoreContextMax];

struct Variant {
  const ControlTableRow *rows;
  SInt32 rowCount;
  const _KEYTABLE_UICST_PPD *keys;
  SInt32 keyCount;
  const CSTRule *rules;
  CFStringRef windowName;
  CFStringRef titleKey;
  const SummaryRow *summary;
  // Written as a plain number in k1MP and k2MP, so it must be changed together with the summary
  // array.
  SInt32 summaryCount;
  // Two inclusive id ranges that mark the controls a user can set.
  SInt32 firstSetting, lastSetting, firstTabSetting, lastTabSetting;
  PerContext *perContext;
};
const Variant k1MP = {kControlTable1MP, kRows1MP, SetupPPDKeyTableCoverMain1MP, kKeys1MP, cstDefinitionCoverMain1MP,
                      CFSTR("Cover1MP"), CFSTR("Cover_Title"), kSummary1MP, 13, 1002, 1011, 1202, 1204, g1MP};
// The second range, 0 to -1, is empty: no id is both at least 0 and at most -1, so 2MP needs no
// special case in IsSetting.
const Variant k2MP = {kControlTable2MP, kRows2MP, SetupPPDKeyTableCoverMain2MP, kKeys2MP, cstDefinitionCoverMain2MP,
                      CFSTR("Cover2MP"), CFSTR("Cover2MP_Title"), kSummary2MP, 10, 2002, 2011, 0, -1, g2MP};

struct PaneData {
  const Variant *variant;
  ControlRef pane;
  // Sized for the larger variant; 2MP uses the first 11 elements. Loops must stop at
  // variant->rowCount.
  PDEControlData controls[kRows1MP];
  PaneWindowHandlers handlers;
  ControlActionUPP tabAction;
  PMPrintSession session;
};

// Gives null when the session has no context index, so callers must test the result.
PerContext *ContextOf(const PaneData *d) {
  SInt32 i = PaneContextIndex(d->session);
  return i >= 0 ? &d->variant->perContext[i] : nullptr;
}

ControlRef Find(WindowRef window, SInt32 id) { return PaneFindControl(window, kCoverSignature, id); }

OSStatus OnChangedItem(void *userData, WindowRef window, PDEControlData *record, EventRef event, SInt32 reserved);

OSStatus CreateData(const Variant *v, void **paneData, PMPrintSession session) {
  if (!paneData || !session) return 0;
  auto *d = static_cast<PaneData *>(calloc(1, sizeof(PaneData)));
  // Past this point the caller gets the pointer before the setup runs, so the data can be released
  // through DeleteData.
  if (!d) return -108;
  *paneData = d;
  d->variant = v;
  d->session = session;
  PaneInitializeControlsFromSection(v->rows, v->rowCount, d->controls, kCoverPluginName, CFSTR("Main"), session);
  PDECoreCreateCSTHelpTableArgument(session, false);
  return 0;
}

// Handlers and the tab action go before the memory they work with is freed. The session and
// variant are still needed to find the context slot, so free comes last.
void DeleteData(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return;
  PaneRemoveWindowHandlers(&d->handlers);
  if (d->tabAction) DisposeControlActionUPP(d->tabAction);
  PDECoreDeleteCSTHelpTableArgument(d->session);
  PaneFinalizeControls(d->variant->rows, d->variant->rowCount, d->controls);
  if (PerContext *pc = ContextOf(d)) {
    PaneReleaseConstraints(&pc->constraints, d->session);
    *pc = PerContext{};
  }
  free(d);
}

// Shows one tab's pane and hides the other; a pane that cannot be found is skipped.
void ShowTab(WindowRef window, SInt32 tab) {
  ControlRef first = Find(window, kTabPane1), second = Find(window, kTabPane2);
  if (first) SetControlVisibility(first, tab == 1, true);
  if (second) SetControlVisibility(second, tab == 2, true);
}

// A control action receives no user data, so the state is recovered from the tab control itself:
// the property set by OnEmbed gives the second pane and through it the window, and the control
// reference gives the context index and through it the session. Parts other than 1 and 2 are
// ignored.
void CoverMain1MPTabAction(ControlRef tab, ControlPartCode part) {
  if (!tab || (part != 1 && part != 2)) return;
  ControlRef pane2 = nullptr;
  if (GetControlProperty(tab, TESSARO_FOURCC('T', 's', 'B', 't'), TESSARO_FOURCC('D', 'a', 't', 'a'), sizeof pane2,
                         nullptr, &pane2) != 0 || !pane2)
    return;
  WindowRef window = GetControlOwner(pane2);
  ControlRef tabs = Find(window, kTabControl);
  if (!tabs) return;
  DisableControl(tabs);
  EnableControl(tabs);
  // The part number doubles as the tab number, so part 2 selects value 2 and shows kTabPane2.
  SetControl32BitValue(tabs, part);
  Draw1Control(tabs);
  ShowTab(window, part);
  if (PDECoreContext *context = PDECoreGetContextByIndex(GetControlReference(tabs)))
    PDECoreUpdateArgument(1, context->session);
}

// The nib has to be embedded first, since binding and the tab setup look their controls up in the
// window. A nib failure ends the call with nothing bound.
OSStatus OnEmbed(void *paneData, ControlRef pane, ControlRef) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  d->pane = pane;
  OSStatus status = EmbedControlsFromNib(kCoverPluginName, d->variant->windowName, pane);
  if (status != 0) return status;
  const Variant *v = d->variant;
  WindowRef window = PDECoreGetRootWindowArgument(d->session);
  PaneBindControls(v->rows, v->rowCount, d->controls, window, kCoverSignature, OnChangedItem, d, v->keys, v->keyCount,
                   d->session);
  // A row whose record is not enabled keeps its control out of sight; SaveData and GetSummary skip
  // the same rows.
  for (SInt32 i = 0; i < v->rowCount; ++i)
    if (d->controls[i].control && !d->controls[i].enabled) HideControl(d->controls[i].control);
  if (v == &k1MP) {
    if (ControlRef tabs = Find(window, kTabControl)) {
      SetControl32BitValue(tabs, 1);
      ShowTab(window, 1);
      // The reference holds the print dialog's context index (a number, not a pointer).
      SetControlReference(tabs, PDECoreGetContextIndexArgument(d->session));
      d->tabAction = NewControlActionUPP(CoverMain1MPTabAction);
      SetControlAction(tabs, d->tabAction);
      ControlRef pane2 = Find(window, kTabPane2);
      // Stores the control reference itself, which may be null when the pane is not found; the tab
      // action checks for that.
      SetControlProperty(tabs, TESSARO_FOURCC('T', 's', 'B', 't'), TESSARO_FOURCC('D', 'a', 't', 'a'), sizeof pane2,
                         &pane2);
    }
  }
  return 0;
}

OSStatus LoadData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind);

// The records and controls are loaded before opened is set. In the other order, an update or save
// could read controls that do not show the ticket yet and overwrite the records.
OSStatus OnOpen(void *paneData, void *) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  PaneInstallWindowHandlers(&d->handlers, d->session, nullptr);
  LoadData(d, GetPPDDict(d->session), 1);
  if (PerContext *pc = ContextOf(d)) pc->opened = true;
  if (!PDECoreGetCSTHelpTablePtrArgument(d->session, true)) PDECoreCreateCSTHelpTableArgument(d->session, true);
  return 0;
}

OSStatus OnClose(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  // From here on, updates and saves work from the records and leave the controls unread.
  if (PerContext *pc = ContextOf(d)) pc->opened = false;
  PaneRemoveWindowHandlers(&d->handlers);
  return 0;
}

// Kind 1 first refills the records from the dictionary; any other kind just writes the present
// records to the controls.
OSStatus LoadData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  const Variant *v = d->variant;
  if (kind == 1) {
    for (SInt32 i = 0; i < v->rowCount; ++i) {
      CFStringRef value = static_cast<CFStringRef>(CFDictionaryGetValueWithType(dict, v->rows[i].key, kMyTypeCodeString));
      // A missing key, a value that is not a string and an empty string all lead to the default. A
      // number stored under BackCoverPage, for example, leaves the box at its default.
      if (CFStringIsEmpty(value))
        PDEControlDataSetDefaultSetting(&d->controls[i]);
      else
        PDEControlDataSetPPDValueString(&d->controls[i], value);
    }
  }
  // Before embedding there are no controls to write, and the records alone carry the values.
  if (PDECoreIsEmbededArgument(d->session))
    for (SInt32 i = 0; i < v->rowCount; ++i) PaneWriteControl(&d->controls[i], d->session);
  return 0;
}

// For 1MP, 1004 and 1203 pass, while the tab control 1000, the pane 1201 and the separator 1500 do
// not.
bool IsSetting(const Variant *v, SInt32 id) {
  return (id >= v->firstSetting && id <= v->lastSetting) || (id >= v->firstTabSetting && id <= v->lastTabSetting);
}

// Stores one user change in the ticket, then in the record, and only then asks the core for an
// update. The order matters because OnUpdate copies ticket values over the records, so a ticket
// still holding the old choice would undo the change.
OSStatus OnChangedItem(void *userData, WindowRef, PDEControlData *record, EventRef, SInt32) {
  auto *d = static_cast<PaneData *>(userData);
  if (!d) return 0;
  const Variant *v = d->variant;
  // The row index comes from the record's place in the array, so the record must be an element of
  // this pane's controls. Rows and controls run in parallel, which makes the same index valid for
  // the key and kind.
  ptrdiff_t i = record - d->controls;
  if (i < 0 || i >= v->rowCount || !IsSetting(v, v->rows[i].controlID) || !record->control) return 0;
  if (v->rows[i].kind == K("cbox"))
    PDECustomSetJobTicketWithCheckboxArgument(v->rows[i].key, record->control, record->option, d->session);
  else if (v->rows[i].kind == K("popb"))
    PDECustomSetJobTicketWithPopupButtonArgument(v->rows[i].key, record->control, record->option, d->session);
  PDEControlDataUpdateSetting(record);
  return PDECoreUpdateArgument(1, d->session);
}

// Runs the rules, then brings the records, the detail view and the tabs in line with the outcome.
// Without a context slot it does nothing and reports success.
OSStatus OnUpdate(void *paneData, SInt32 reason) {
  auto *d = static_cast<PaneData *>(paneData);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!pc) return 0;
  const Variant *v = d->variant;
  CSTHintArea hint = {CFSTR("Main"), nullptr, nullptr};
  if (PDECoreContext *c = PDECoreGetContextArgument(d->session)) {
    hint.hintIcon = c->coreControls[kCoreCtlHintIcon];
    hint.hintText = c->coreControls[kCoreCtlHintText];
  }
  UpdateSupportPageSizeArgument(d->session);
  // The plug-in forwards updates only after embedding, so the table copy is filled from controls
  // that are already bound.
  if (!pc->updated) {
    PaneBuildConstraints(&pc->constraints, v->keys, d->session);
    PaneFillTableCopy(v->rows, v->rowCount, d->controls, pc->table);
    pc->updated = true;
  }
  WindowRef window = PDECoreGetRootWindowArgument(d->session);
  SInt32 result = PaneRunRules(pc->table, v->rowCount, v->rules, v->keys, v->keyCount, window, window, d->session,
                               &hint, pc->constraints.list, pc->constraints.count);
  // The rules may have changed what the controls show, so the records are read back before the
  // detail view refreshes.
  if (pc->opened) {
    for (SInt32 i = 0; i < v->rowCount; ++i)
      if (d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
    if (CoverPluginContext *plugin = CoverPluginGetContextArgument(d->session))
      CoverDetailViewUpdateArgument(&plugin->detailView, d->session);
  }
  if (v == &k1MP)
    if (ControlRef tabs = Find(window, kTabControl)) Draw1Control(tabs);
  // The ticket has the last word. If the rules replaced Tray3 there, the record takes the
  // replacement; an empty ticket value leaves the record alone.
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    OSType kind = v->rows[i].kind;
    if ((kind != K("cbox") && kind != K("popb") && kind != K("rgrp")) || !d->controls[i].enabled) continue;
    CFStringRef value = PaneTicketValue(d->session, v->rows[i].key);
    if (!CFStringIsEmpty(value)) PDEControlDataSetPPDValueString(&d->controls[i], value);
  }
  // A nonzero verdict cancels the dialog and is returned only for reason 2 or a printed session.
  // In other cases it is dropped, so ordinary updates report success.
  if (result != 0 && (reason == 2 || PDECoreIsPrintedArgument(d->session))) {
    PDECoreSendCancelEventToWindow(d->session);
    return result;
  }
  return 0;
}

// Works without a context slot too, in which case the controls are not read and the records are
// saved as they stand.
OSStatus SaveData(void *paneData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<PaneData *>(paneData);
  PerContext *pc = d ? ContextOf(d) : nullptr;
  if (!d || !dict) return 0;
  const Variant *v = d->variant;
  if (pc && pc->opened)
    for (SInt32 i = 0; i < v->rowCount; ++i)
      if (d->controls[i].control) PDEControlDataUpdateSetting(&d->controls[i]);
  // Other kinds stop after bringing the records up to date and leave the dictionary untouched.
  if (kind != 1) return 0;
  // Clearing all the pane's keys first means that a row which is disabled or has no choice ends up
  // absent instead of keeping an old value.
  for (SInt32 i = 0; i < v->rowCount; ++i) CFDictionaryRemoveValue(dict, v->rows[i].key);
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    if (!d->controls[i].enabled) continue;
    CFStringRef choice = PDEControlDataGetPPDValueString(&d->controls[i]);
    if (!choice) continue;
    CFStringRef copy = CFStringCreateCopy(nullptr, choice);
    CFDictionarySetValue(dict, v->rows[i].key, copy);
    // The dictionary must retain its values, since the local reference is given up here.
    CFRelease(copy);
  }
  return 0;
}

// The record is reset before the write because the control is filled from it.
void OnReset(void *paneData) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return;
  for (SInt32 i = 0; i < d->variant->rowCount; ++i) {
    PDEControlDataSetDefaultSetting(&d->controls[i]);
    PaneWriteControl(&d->controls[i], d->session);
  }
}

// The title is a new string that the caller has to release.
OSStatus GetTitle(void *paneData, CFStringRef *title) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d || !title) return -1;
  *title = PaneCopyLocalized(d->variant->titleKey, CFSTR("Localizable"));
  return 0;
}

// Adds lines in control table order, with values taken from the ticket, not from the controls.
// With FrontCoverTray at Tray1, row 1004 finds a label with indent 4 and yields "    Tray" with
// "Tray 1".
OSStatus GetSummary(void *paneData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *d = static_cast<PaneData *>(paneData);
  if (!d) return 0;
  const Variant *v = d->variant;
  for (SInt32 i = 0; i < v->rowCount; ++i) {
    if (!d->controls[i].enabled) continue;
    const SummaryRow *label = nullptr;
    for (SInt32 s = 0; s < v->summaryCount; ++s)
      if (v->summary[s].id == v->rows[i].controlID) label = &v->summary[s];
    // Separators have no summary row and drop out here.
    if (!label) continue;
    CFStringRef value = PaneCopyLocalizedChoiceName(v->rows[i].key, PaneTicketValue(d->session, v->rows[i].key),
                                                    d->session);
    if (!value) continue;
    CFStringRef text = PaneCopyLocalized(label->label, CFSTR("Localizable"));
    CFStringRef indented = label->indent > 0 ? MyCopyCFStringWithIndent(text, label->indent, false) : nullptr;
    // If indenting fails, the plain label is used, so the value is still listed.
    PaneAppendSummary(titles, values, indented ? indented : text, value);
    if (indented) CFRelease(indented);
    CFRelease(text);
    CFRelease(value);
  }
  return 0;
}

// The create callback has no parameter for the variant, so the template makes one function for
// each, with the variant built in.
template <const Variant *V>
OSStatus CreateDataFor(void **paneData, PMPrintSession session) {
  return CreateData(V, paneData, session);
}

// Differs from the 2MP table only in the create function. The seventh slot, OnOK, is null, which
// the plug-in's forwarder treats as success.
const PanelCallbackTable kCoverMain1MPVTable = {CreateDataFor<&k1MP>, DeleteData, OnEmbed, OnOpen,  OnClose,
                                                OnUpdate,  nullptr,  OnReset,  nullptr, SaveData, LoadData,
                                                GetTitle,  GetSummary, nullptr};
const PanelCallbackTable kCoverMain2MPVTable = {CreateDataFor<&k2MP>, DeleteData, OnEmbed, OnOpen,  OnClose,
                                                OnUpdate,  nullptr,  OnReset,  nullptr, SaveData, LoadData,
                                                GetTitle,  GetSummary, nullptr};

}  // namespace

extern "C" {
const PanelCallbackTable *CoverMain1MPQueryInterface(void) { return &kCoverMain1MPVTable; }
const PanelCallbackTable *CoverMain2MPQueryInterface(void) { return &kCoverMain2MPVTable; }
}
