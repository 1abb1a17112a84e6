// Helpers shared by the rule passes, the rule actions and the PPD constraint
// pass. Not part of the library's interface.
#pragma once

#include <string>

#include "ppd_constraints.h"
#include "rule_actions.h"
#include "rule_eval.h"
#include "cf_ref.h"

namespace ruleeval {

// The panel's control signature: the four-character code of the session's
// panel, else of the bundle's plug-in name; 0 when neither names a panel.
OSType PanelSignature(PMPrintSession session);
// The control {signature, id} of the window; NULL when missing or id is 0.
ControlRef FindControl(WindowRef window, OSType signature, SInt32 id);
// The control's kind, 0 when it cannot be read.
OSType KindOf(ControlRef control);

// New CF string of UTF-8 text; NULL for NULL.
CFStringRef NewString(const char *utf8);
// Same length and same bytes.
bool SameKeyword(const char *keyword, const char *name);
bool SameKeyword(CFStringRef keyword, const char *name);
// A condition's operator applied to the current value: equality as the
// caller found it (same), order by number, the condition's value v on the
// left (IDENT_GRT: v > current). False for another operator.
bool ConditionOperatorHolds(SInt32 op, SInt32 current, SInt32 v, bool same);

// The first key-table row whose keyword is name and whose control is in the
// window (*control receives it); NULL when none.
const _KEYTABLE_UICST_PPD *FindKeyRowWithControl(const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                                 const char *name, WindowRef window, OSType signature,
                                                 ControlRef *control);
// The first key-table row with that control id; NULL when none.
const _KEYTABLE_UICST_PPD *FindKeyRowByID(const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, SInt32 id);
// The first control-table row with that control id; NULL when none.
ControlTableRow *FindControlRow(ControlTableRow rows[], SInt32 rowCount, SInt32 id);
// Disables the related controls of a key row (first 16, zeros skipped).
void DisableRelated(WindowRef window, OSType signature, const _KEYTABLE_UICST_PPD *keyRow);
// Writes the control's choice into the ticket by the row's kind ('popb',
// 'rgrp', 'cbox'; other kinds write nothing).
OSStatus WriteTicket(const ControlTableRow *row, ControlRef control, PMPrintSession session);

// Items of a pop-up's menu / buttons of a radio group.
SInt32 CountItems(ControlRef control, OSType kind);
bool IsItemEnabled(ControlRef control, OSType kind, SInt32 item);
void DisableItem(ControlRef control, OSType kind, SInt32 item);
// The first enabled item (1-based), 0 when none.
SInt32 FirstEnabledItem(ControlRef control, OSType kind);
SInt32 CountEnabledItems(ControlRef control, OSType kind);

// A condition as the evaluators see it: a rule condition, or a condition of
// a conditional value list (whose texts may be longer than a rule's).
struct ConditionView {
  const char *name;
  const char *item;
  SInt32 value;
  SInt32 op;
};

// Where a condition's current value may come from.
struct ValueSources {
  PMPrintSession session = nullptr;
  WindowRef window = nullptr;
  OSType signature = 0;
  const _KEYTABLE_UICST_PPD *keyRows = nullptr;  // NULL: no controls
  SInt32 keyCount = 0;
  CSTPassCache *cache = nullptr;                 // loaded-rule pass only
  bool loadedPass = false;                       // cache and the "MediaType" tray entry
  bool convert = true;                           // "CSTValue" of the conversion dictionary
  bool modelName = false;                        // "ModelName" from the PPD (value lists)
};

bool EvaluateCondition(const ConditionView &condition, const ValueSources &sources);

// The text value of a keyword for a loaded-rule or PPD constraint pass: the
// cache (unless name is "SupportPageSize"), the ticket's PPD dictionary (the
// tray entry for "MediaType" with useTrayEntry), the document's paper for
// "PageSize". A value found outside the cache is added to it. New string or NULL.
CFStringRef CopyPassTextValue(PMPrintSession session, CFStringRef name, CSTPassCache *cache, bool useTrayEntry);

}  // namespace ruleeval
