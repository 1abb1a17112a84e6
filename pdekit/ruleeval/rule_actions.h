// What a rule that holds does to its pane: M_OPE_VRCHG changes a value and
// then greys out controls or shows an error alert, M_OPE_DPICO takes choices
// of a pop-up or radio group away, M_OPE_HINT shows a hint or an error
// alert. A value that changes is written into the ticket's PPD dictionary at
// once, so the ticket always agrees with what the pane shows.
//
// Messages are the strings "HINT_%03d" of the panel bundle's table
// "Localizable"; a message exists only when it is translated.
//
// Include as "ruleeval/rule_actions.h" (include dir pdekit/) or "rule_actions.h".
#ifndef PDEKIT_RULEEVAL_RULE_ACTIONS_H
#define PDEKIT_RULEEVAL_RULE_ACTIONS_H

#include "rule_eval.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- M_OPE_VRCHG -------------------------------------------------------------------------
// The value change; the passes call it only when Change's FeatureItem is not empty.
void vValueChangeArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                          const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                          PMPrintSession session);
// The numeric forms for one key row (IDENT_EVENT, IDENT_COPY).
void vValueChangeWithNumberAndIdentEventArgument(const CSTRule *rule, const _KEYTABLE_UICST_PPD *keyRow,
                                                 WindowRef window, ControlTableRow rows[], SInt32 rowCount,
                                                 PMPrintSession session);
void vValueChangeWithNumberAndIdentCopyArgument(const CSTRule *rule, const _KEYTABLE_UICST_PPD *keyRow,
                                                WindowRef window, ControlTableRow rows[], SInt32 rowCount,
                                                PMPrintSession session);
// Shows the text value on the pane's control of keyword (when it has one),
// then sets the ticket's keyword to it.
void vValueChangeWithStringAndIncludeInThisPDE(const CSTRule *rule, WindowRef window, ControlTableRow rows[],
                                               SInt32 rowCount, const _KEYTABLE_UICST_PPD keyRows[],
                                               SInt32 keyCount, CFStringRef keyword, CFStringRef value,
                                               PMPrintSession session);
// "True" sets 1, "False" 0 (exact); anything else leaves the control.
void vValueChangeWithStringDetailOfCheckBox(CFStringRef value, ControlRef control);
// Selects the item whose PPD choice keyword equals value exactly.
void vValueChangeWithStringDetailOfPopupAndRadio(ControlRef control, PMPrintSession session, CFStringRef keyword,
                                                 CFStringRef value);
// The options of an M_OPE_VRCHG rule: -1 when an error alert was shown, else 0.
SInt32 vActOptionWithVRCHG(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                           const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                           PMPrintSession session);

// ---- M_OPE_DPICO --------------------------------------------------------------------------
// The result carries no meaning.
SInt32 vActOptionWithDPICOArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                   const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                   PMPrintSession session);
void vActOptionWithDPICOdetailWithGrayoutArgument(ControlTableRow rows[], SInt32 rowCount, OSType kind,
                                                  ControlRef control, const CSTRule *rule,
                                                  const _KEYTABLE_UICST_PPD keyRows[],
                                                  const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount,
                                                  WindowRef window, PMPrintSession session);
// Pop-up and radio group by choice (Change's FeatureValue below 0).
void vDPICOdetailForPPDtypeArgument(ControlTableRow rows[], SInt32 rowCount, ControlRef control,
                                    const CSTRule *rule, const _KEYTABLE_UICST_PPD keyRows[],
                                    const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount, WindowRef window,
                                    PMPrintSession session);
void vDPICOdetailForPPDtypeForRadioGroupArgument(ControlTableRow rows[], SInt32 rowCount, ControlRef control,
                                                 const CSTRule *rule, const _KEYTABLE_UICST_PPD keyRows[],
                                                 const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount,
                                                 WindowRef window, PMPrintSession session);

// ---- M_OPE_HINT ---------------------------------------------------------------------------
// -1 when an error alert was shown, else 0; nothing without a hint area.
SInt32 vActOptionWithHINTArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                  const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                  PMPrintSession session, const CSTHintArea *hint);
// Shows the text with the hint icon, or hides both for NULL. 0.
OSStatus PDECoreCSTHelpDisplayArgument(CFStringRef text, PMPrintSession session, const CSTHintArea *hint);

// New string: the translated message "HINT_%03d" of id; NULL when the
// table has no translation, or the translation would be read as a format
// its arguments don't fit (then it counts as untranslated).
CFStringRef CSTCopyHintMessage(SInt32 id);

#ifdef __cplusplus
}
#endif

#endif
