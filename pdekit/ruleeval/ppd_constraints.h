// The queue's PPD UIConstraints ("when option1 has choice1, choice2 of
// option2 may not be chosen; without choice2, option2 may not be used"): a
// copy per context, the constraints that concern a pane, and the pass that
// takes the constrained choices away after the rule passes. Also the
// re-enabling of a whole pane before the compiled rules run, and the
// disabling of the controls that follow a disabled control.
//
// Include as "ruleeval/ppd_constraints.h" (include dir pdekit/) or "ppd_constraints.h".
#ifndef PDEKIT_RULEEVAL_PPD_CONSTRAINTS_H
#define PDEKIT_RULEEVAL_PPD_CONSTRAINTS_H

#include "rule_eval.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kPPDConstraintKeywordSize = 41,
  kPPDConstraintPaneMax = 4096  // constraints of the copy looked at for one pane
};

// One UIConstraints entry; keywords without their leading "*".
typedef struct PPDUIConstraint {
  char option1[kPPDConstraintKeywordSize];
  char choice1[kPPDConstraintKeywordSize];
  char option2[kPPDConstraintKeywordSize];
  char choice2[kPPDConstraintKeywordSize];  // "" = the whole option
} PPDUIConstraint;

// The context's copy, in PPD order.
typedef struct UIConstraintsPPDCopy {
  SInt32 count;
  PPDUIConstraint *constraints;  // owned
} UIConstraintsPPDCopy;

// Fills the copy from the session's PPD (count 0 without PPD, constraints
// or memory) and makes it the copy of the session's context. 0.
OSStatus UIConstraintsPPDInitializeArgument(UIConstraintsPPDCopy *copy, PMPrintSession session);
// Frees the copy (count 0) and forgets it. 0.
OSStatus UIConstraintsPPDFinalize(UIConstraintsPPDCopy *copy);
// The constraints' part of the core: the context's own copy, made again each
// time the panel is embedded, and the pane lists; freed with the context.
extern const PDECorePartOps kUIConstraintsPart;

// The constraints of the context's copy whose option1 or option2 is a
// keyword of the rows (ended by a row with an empty keyword), in PPD order.
// *count := their number. A new array the caller frees with free(); NULL
// when none. The context remembers it until the release below.
PPDUIConstraint *CreateUIConstrainstPPDListForEveryUserPaneArgument(const _KEYTABLE_UICST_PPD rows[],
                                                                    SInt32 *count, PMPrintSession session);
// Empties the context's list of handed-out arrays (the arrays stay). 0.
OSStatus ReleaseUIConstrainstPPDListForEveryUserPaneArgument(PMPrintSession session);

// Re-enables every control of the pane and resets the hint to HINT_000.
void UIConstraintsPPDEnableAllControlsArgument(ControlTableRow rows[], SInt32 rowCount, WindowRef window,
                                               const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                               PMPrintSession session, const CSTHintArea *hint);
// Enables every item of the pop-up's menu, removes the item icons, redraws.
void vRappedEnableAllMenuItems(ControlRef popup);
// When the row's control is disabled, disables the controls that follow it.
void UIConstraintsPPDDisableRelatedControl(WindowRef window, const ControlTableRow *row,
                                           const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount);

// The PPD constraint pass over a pane list with its own value cache. 0.
OSStatus UpdateUIConstraintsPPDArgument(ControlTableRow rows[], SInt32 rowCount,
                                        const PPDUIConstraint constraints[], SInt32 count,
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session);
OSStatus UpdateUIConstraintsPPDImplementArgument(ControlTableRow rows[], SInt32 rowCount,
                                                 const PPDUIConstraint constraints[], SInt32 count,
                                                 const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                                 WindowRef window, PMPrintSession session, CSTPassCache *cache);
// Takes the constraint's choice2 (or all of option2) away from the row's control.
void UIConstraintsPPDDisableSingleControlOrItemArgument(WindowRef window, const ControlTableRow *row,
                                                        ppd_file_t *ppd, const PPDUIConstraint *constraint,
                                                        PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
