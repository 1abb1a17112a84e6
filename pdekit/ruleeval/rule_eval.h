// Deciding whether an option rule holds, and the rule passes every pane and
// sub-dialog runs on each update: the compiled-rule pass (which re-enables
// the pane first) and the loaded-rule pass over a context's CST or UICST
// table. Rules that hold are carried out by the actions of rule_actions.h.
// Also: conditional value lists of the customization files, the constraint
// query of the Tray panel, and the readers rule conditions rely on.
//
// Controls are found by ControlID {panel four-character code, row's id}.
//
// Include as "ruleeval/rule_eval.h" (include dir pdekit/) or "rule_eval.h".
#ifndef PDEKIT_RULEEVAL_RULE_EVAL_H
#define PDEKIT_RULEEVAL_RULE_EVAL_H

#include "carbon.h"
#include "cf.h"
#include "bound/control_data.h"
#include "bound/key_table.h"
#include "printing.h"
#include "rules/rule_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

// The hint area a pane hands to the passes.
typedef struct CSTHintArea {
  CFStringRef paneName;  // "Main" for a main pane; hint rules act only where theirs equals it
  ControlRef hintIcon;   // in main panes the core's control 1200
  ControlRef hintText;   // in main panes the core's control 1201
} CSTHintArea;

// Values read during one loaded-rule pass or PPD constraint pass: the first
// value read for a keyword is used for the rest of the pass. New pairs go in
// front. Start with a zeroed record; CSTPassCacheRelease empties it.
typedef struct CSTPassCacheEntry {
  CFStringRef keyword;  // owned
  CFStringRef value;    // owned
  struct CSTPassCacheEntry *next;
} CSTPassCacheEntry;
typedef struct CSTPassCache {
  CSTPassCacheEntry *first;
  SInt32 count;
} CSTPassCache;
// The cached value (not owned), NULL when none.
CFStringRef CSTPassCacheLookup(const CSTPassCache *cache, CFStringRef keyword);
// Puts a copy of the pair in front; false when memory runs out or an argument is NULL.
Boolean CSTPassCacheAdd(CSTPassCache *cache, CFStringRef keyword, CFStringRef value);
void CSTPassCacheRelease(CSTPassCache *cache);

// ---- Passes ----------------------------------------------------------------------------------
// Re-enables the pane and runs the compiled rules up to the row whose
// instruction is MAIN_OPERATOR_MIN (a NULL list only re-enables). The last
// non-zero action status (-1 after an error alert), else 0.
SInt32 UpdateUIConstraintsSOLIDArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule rules[],
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session, const CSTHintArea *hint);
// Runs the rules of the context's UICST (uicst true) or CST table with a pass
// value cache; nothing is re-enabled. 0 without that table. Same result.
SInt32 UpdateUIConstraintsPLISTArgument(ControlTableRow rows[], SInt32 rowCount,
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session, const CSTHintArea *hint, Boolean uicst);

// ---- Whether a rule holds ----------------------------------------------------------------------
Boolean bMatchConditionArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                PMPrintSession session);
// A rule of the context's UICST or CST table; cache may be NULL (no caching).
// A rule that is not one of that table's loaded rules never holds.
Boolean bMatchConditionWithPlistArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                         const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                         CSTPassCache *cache, PMPrintSession session, Boolean uicst);
// The expression machine over condition results[0..99]: tokens up to
// IDENT_NONE or 200 tokens (fewer when length is smaller; length < 0 means
// 200). NULL tokens is the empty expression (result 0).
Boolean CSTEvaluateExpression(const SInt32 *tokens, SInt32 length, const Boolean results[100]);

// ---- Conditional value lists ----------------------------------------------------------------------
// For the first item whose conditions hold, *value := its "Value" and
// *string := its "STRING" (not retained); either may be NULL. 0 only when
// items is NULL or not an array, else 1.
SInt32 MyCSTItemConditionsArrayGetTrayIndex(CFArrayRef items, PMPrintSession session, CFStringRef *string,
                                            SInt32 *value);
// A setting that is a string or a conditional value list: the string
// itself, or the "STRING" of the first item whose conditions hold ("None"
// when none holds or it has no "STRING"); NULL for any other value. Not
// retained.
CFStringRef MyCSTResolveConditionalString(CFTypeRef value, PMPrintSession session);

// ---- Constraint query ------------------------------------------------------------------------------
typedef struct CSTLimitedPair {
  CFStringRef option;
  CFStringRef choice;
  UInt8 flag;  // the caller's; not read here
} CSTLimitedPair;
enum { kCSTQueryBoth = 0, kCSTQueryPPD = 1, kCSTQueryRules = 2 };
// Would a constraint tie the condition settings to the targets? source 0 PPD
// and rules, 1 PPD only, 2 rules only; instruction MAIN_OPERATOR_MAX is any.
Boolean bMatchLimitedConditionArgument(PMPrintSession session, const CSTLimitedPair conditions[],
                                       const CSTLimitedPair targets[], SInt32 conditionCount, SInt32 targetCount,
                                       UInt32 source, SInt32 instruction, Boolean uicst);
// One condition against one pair; false for NULL.
Boolean bUIConstLimitedCond1(const CSTFeature *condition, const CSTLimitedPair *pair);

// ---- Readers ---------------------------------------------------------------------------------------
// New string: the PPD option's marked choice, else its default; NULL without
// PPD, for an empty keyword or one over 41 bytes, or an option the PPD lacks.
CFStringRef cfGetPpdSelection(PMPrintSession session, CFStringRef keyword);
// The "PageSize" choice of the document's paper (the caller releases it when
// *mustRelease comes back true); NULL when the page format cannot be read.
CFStringRef GetPaperNameByStandardTicketArgument(Boolean *mustRelease, PMPrintSession session);
// 0 and the "MediaType" string of tray entry name of the driver dictionary's
// "TrayListSetting" (not retained); -1 when any level is missing.
SInt32 GetMediaTypeFromTrayListArgument(PMPrintSession session, CFStringRef name, CFStringRef *value);

#ifdef __cplusplus
}
#endif

#endif
