// Building blocks of the Tray and Cover panes and dialogs: control tables
// whose rows keep their PDEControlData in one array of the owner's data,
// binding those records to the window's controls, the per-print-dialog copy
// of a control table for the rule engine, localized texts and summary rows.
//
// Include as "pane_support.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_PANE_SUPPORT_H
#define PANELS_TRAY_PANE_SUPPORT_H

#include "bound/control_data.h"
#include "bound/key_table.h"
#include "carbon.h"
#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "ruleeval/ppd_constraints.h"
#include "ruleeval/rule_eval.h"
#include "rules/rule_tables.h"

extern "C" {

// Row i of a table with recordOffset >= 0 keeps its record in controls[i].
// Rows without data have recordOffset -1.
#define PANE_ROW(id, kind, key) {(id), 0, TESSARO_FOURCC kind, (key), -1, nullptr}
#define PANE_ROW_NODATA(id, kind) {(id), -1, TESSARO_FOURCC kind, nullptr, -1, nullptr}

// Initializes the records of every data row from the PPD and settings[key].
void PaneInitializeControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls,
                            CFDictionaryRef settings, PMPrintSession session);
// The same with the settings of section[group] of the panel's section of the
// customization list.
void PaneInitializeControlsFromSection(const ControlTableRow *rows, SInt32 count, PDEControlData *controls,
                                       CFStringRef panel, CFStringRef group, PMPrintSession session);
// The print dialog's context index (0 to 9), -1 without a context.
SInt32 PaneContextIndex(PMPrintSession session);
void PaneFinalizeControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls);
// The index of the row with the id, -1 when none.
SInt32 PaneRowIndex(const ControlTableRow *rows, SInt32 count, SInt32 id);
PDEControlData *PaneControlData(const ControlTableRow *rows, SInt32 count, PDEControlData *controls, SInt32 id);
// For each data row whose control exists in window: the change handler, the
// menu or box from the PPD option (fill), and the hide map over the key
// table; then the map is applied to every data row.
void PaneBindControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls, WindowRef window,
                      OSType signature, OnChangedItem callback, void *userData, const _KEYTABLE_UICST_PPD *keys,
                      SInt32 keyCount, PMPrintSession session);
void PaneUnbindControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls);
// Fills copy (count rows) from the table with the records' options.
void PaneFillTableCopy(const ControlTableRow *rows, SInt32 count, const PDEControlData *controls,
                       ControlTableRow *copy);
// Record to control and to the ticket.
void PaneWriteControl(PDEControlData *record, PMPrintSession session);

// The control {signature, id} of the window, NULL when missing.
ControlRef PaneFindControl(WindowRef window, OSType signature, SInt32 id);

// ---- Rules ------------------------------------------------------------------------------
// A condition or Object/Change feature of a compiled rule.
CSTFeature PaneFeature(const char *name, const char *item, SInt32 value, SInt32 op);
// The row that ends a compiled rule list.
CSTRule PaneEndRule(void);
// The constraint list a pane keeps per print dialog (NULL until built).
typedef struct PaneConstraints {
  PPDUIConstraint *list;
  SInt32 count;
} PaneConstraints;
void PaneBuildConstraints(PaneConstraints *constraints, const _KEYTABLE_UICST_PPD *keys, PMPrintSession session);
void PaneReleaseConstraints(PaneConstraints *constraints, PMPrintSession session);
// The passes in their order: the compiled rules (which re-enable the pane
// first; none for NULL rules), the UICST table and, when it reported nothing, the CST table
// (with plistWindow; none when plistWindow is NULL), then the PPD
// constraints. The plist passes' status.
SInt32 PaneRunRules(ControlTableRow *table, SInt32 rowCount, const CSTRule *rules, const _KEYTABLE_UICST_PPD *keys,
                    SInt32 keyCount, WindowRef window, WindowRef plistWindow, PMPrintSession session,
                    const CSTHintArea *hint, const PPDUIConstraint *constraints, SInt32 constraintCount);

// ---- Texts -----------------------------------------------------------------------------
// New localized string of the bundle's table (the key itself when missing).
CFStringRef PaneCopyLocalized(CFStringRef key, CFStringRef table);
// The display name of choice in the PPD option, localized in "Localizable".
CFStringRef PaneCopyLocalizedChoiceName(CFStringRef keyword, CFStringRef choice, PMPrintSession session);
// Appends title and value (taking neither); both must exist.
void PaneAppendSummary(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef title, CFStringRef value);
// The ticket's PPD-dictionary string of keyword (not owned), NULL without.
CFStringRef PaneTicketValue(PMPrintSession session, CFStringRef keyword);

// ---- Window handlers ---------------------------------------------------------------------
// The expansion ('wind' 69, 70, 24, 23, 25) and activation ('wind' 5)
// handlers of a main pane on the print dialog window; they bring the open
// sub-dialog windows given by the callback, the device windows and the
// core's alert back to the front and always pass the event on.
// The callback fills the first two places with the open sub-dialog windows.
typedef void (*PaneFrontWindowsProc)(PMPrintSession session, WindowRef windows[4]);
typedef struct PaneWindowHandlers {
  EventHandlerUPP expandUPP;
  EventHandlerRef expandRef;
  EventHandlerUPP activateUPP;
  EventHandlerRef activateRef;
  PaneFrontWindowsProc frontWindows;
  PMPrintSession session;
  WindowRef remembered;
} PaneWindowHandlers;
void PaneInstallWindowHandlers(PaneWindowHandlers *handlers, PMPrintSession session, PaneFrontWindowsProc proc);
void PaneRemoveWindowHandlers(PaneWindowHandlers *handlers);

}  // extern "C"

#endif
