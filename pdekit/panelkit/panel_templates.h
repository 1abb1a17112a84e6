// The static tables through which a panel's section of the model's
// customization list chooses its main pane and one variant of each
// sub-dialog, and the look-ups over them. The choice is a type key ("1M",
// "2M", "1P", "None", ...) under "DialogType" in the section's "Main"
// dictionary or in the dictionary of a UI group.
//
// Every panel bundle carries its own copy of the core, so the panel's own
// tables are registered once per bundle with PanelTemplateSetTables (before
// its first context is made); the look-ups that name no table use them.
//
// Include as "panelkit/panel_templates.h" (include dir pdekit/) or "panel_templates.h".
#ifndef PDEKIT_PANELKIT_PANEL_TEMPLATES_H
#define PDEKIT_PANELKIT_PANEL_TEMPLATES_H

#include <stddef.h>

#include "cf.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// The function table of a main pane (same slot layout as the panel's own).
typedef const PanelCallbackTable *(*PanelQueryInterfaceProc)(void);
// The function table of a sub-dialog.
typedef const DialogCallbackTable *(*DialogQueryInterfaceProc)(void);

// One main pane. The panel's table ends with a row of pane id 0, which the
// look-ups never examine.
typedef struct MainKeyTableRow {
  SInt32 paneId;
  CFStringRef typeKey;
  PanelQueryInterfaceProc QueryInterface;
} MainKeyTableRow;

// One variant of a sub-dialog; dialog id 0 is the "no dialog" row.
typedef struct DialogKeyTableRow {
  SInt32 dialogId;
  CFStringRef typeKey;
  CFStringRef nibName;
  CFStringRef windowName;
  DialogQueryInterfaceProc QueryInterface;
  const void *reserved[3];
} DialogKeyTableRow;

// One UI group: its sub-dictionary in the panel's section is named by
// groupName. The two offsets locate, in the panel's context record, the field
// holding the group's dialog id (SInt32) and the one holding its CoreDialog *.
typedef struct UIGroupTableRow {
  SInt32 groupId;
  CFStringRef groupName;
  size_t dialogIdOffset;
  size_t dialogOffset;
  SInt32 dialogKeyRowCount;
  const DialogKeyTableRow *dialogKeyRows;
} UIGroupTableRow;

// The panel's tables. mainRowCount counts the pane rows only, not the closing
// row. The record and the tables it points to must outlive their use (static
// tables of the panel).
typedef struct PanelTemplateTables {
  const MainKeyTableRow *mainRows;
  SInt32 mainRowCount;
  const UIGroupTableRow *groupRows;
  SInt32 groupRowCount;
} PanelTemplateTables;

// Registers the panel's tables (NULL forgets them); the previous record is
// replaced.
void PanelTemplateSetTables(const PanelTemplateTables *tables);
// The registered record, NULL when none.
const PanelTemplateTables *PanelTemplateGetTables(void);

// The type key of the main pane: "Main"/"DialogType" of the section, not
// owned. A string is returned unchanged (no case folding); a conditional
// array gives the "STRING" of its first holding item, "None" when no item
// holds. NULL for a NULL section, a missing "Main" dictionary or "DialogType",
// or a "DialogType" that is neither a string nor an array.
CFStringRef CustomDictGetPluginTypeKey(CFDictionaryRef panelSection, PMPrintSession session);
// The type key of a sub-dialog group, resolved as above from the "DialogType"
// of the section's dictionary named by the UI-group row of groupId (the
// registered group rows searched from the last towards the first). NULL when
// no row has groupId or the group has no dictionary or no "DialogType".
CFStringRef CustomDictGetDialogTypeKey(CFDictionaryRef panelSection, SInt32 groupId, PMPrintSession session);

// Row searches from the last row towards the first; the first match wins, so
// of two matching rows the later one in table order is found. Type keys are
// compared ignoring case; a NULL or non-string key gives -1, as do a NULL
// table or a count of 0 or less.
// Index among the registered main-pane rows, or -1.
SInt32 PluginItemTableFindKey(CFStringRef typeKey);
SInt32 DialogItemTableFindKey(const DialogKeyTableRow rows[], SInt32 count, CFStringRef typeKey);
// Dialog ids are compared exactly.
SInt32 DialogItemTableFindType(const DialogKeyTableRow rows[], SInt32 count, SInt32 dialogId);

#ifdef __cplusplus
}
#endif

#endif
