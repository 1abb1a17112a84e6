// What the Finishing sub-dialogs share around their window: opening, binding
// and the rule passes (the rest is in dialog_kit_data.cc).
#include "dialog_kit.h"

#include "core/pde_core.h"
#include "finishing_main.h"
#include "panelkit/summary_text.h"
#include "ruleeval/ppd_constraints.h"
#include "ruleeval/rule_eval.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "util/util.h"

namespace {
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');
}

extern "C" {

const SInt32 kFnRuleAlways[1] = {IDENT_NONE};
const CSTOption kFnRuleGreyOut[1] = {{O_OPE_GOUT, 0}};

// The slot indexes tables of kPDECoreContextMax entries, so an index outside 0 to
// kPDECoreContextMax - 1 becomes -1, as does a missing window. Callers must test for a negative
// result before indexing.
SInt32 FnDialogSlot(PMPrintSession session, WindowRef window) {
  SInt32 slot = PDECoreGetContextIndexArgument(session);
  return window && slot >= 0 && slot < kPDECoreContextMax ? slot : -1;
}

Boolean FnOpenDialog(Boolean current[], const ControlTableRow rows[], SInt32 count, void *owner, OnChangedItem callback,
                     WindowRef window, PMPrintSession session) {
  SInt32 slot = FnDialogSlot(session, window);
  if (slot < 0) return false;
  // Clearing the flag makes the next FnRunDialogRules rebuild this slot's copy from the static
  // rows and the records of this owner. Without it, option pointers from an earlier opening would
  // stay in use.
  current[slot] = false;
  FnBindDialogControls(window, rows, count, owner, callback);
  return true;
}

void FnBindDialogControls(WindowRef window, const ControlTableRow rows[], SInt32 count, void *owner,
                          OnChangedItem callback) {
  // One dictionary serves both loops: the first lets every bound record add to it, and the second
  // applies it. The loops stay apart because a later row may add an entry that concerns an earlier
  // row's control.
  CFMutableDictionaryRef hide =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (SInt32 i = 0; i < count; ++i) {
    PDEControlData *record = FnRecordOf(owner, &rows[i]);
    ControlID cid = {kSignature, rows[i].controlID};
    ControlRef control = nullptr;
    if (!record || GetControlByID(window, &cid, &control) != 0 || !control) continue;
    PDEControlDataInstallHandlers(record, control, callback, owner);
    MyCreatePdeControlHideArray(record, SetupPPDKeyTableFinishingMain1M, iCountSetupPPDKeyTableFinishingMain1M, hide);
  }
  for (SInt32 i = 0; i < count; ++i)
    if (PDEControlData *record = FnRecordOf(owner, &rows[i])) MySetPdeControlHideArray(window, record, hide);
  CFRelease(hide);
}

SInt32 FnRunDialogRules(ControlTableRow copy[], Boolean *current, const ControlTableRow rows[], SInt32 count,
                        void *owner, const CSTRule rules[], WindowRef window, PMPrintSession session) {
  if (!*current) {
    // The static rows are shared, so the option pointer of each record goes into the slot's own
    // copy. The copy is made once and reused until FnOpenDialog clears the flag, so a record's
    // option must stay at the same address meanwhile.
    for (SInt32 i = 0; i < count; ++i) {
      copy[i] = rows[i];
      PDEControlData *record = FnRecordOf(owner, &rows[i]);
      copy[i].option = record ? record->option : nullptr;
    }
    *current = true;
  }
  const _KEYTABLE_UICST_PPD *keys = SetupPPDKeyTableFinishingMain1M;
  const SInt32 keyCount = iCountSetupPPDKeyTableFinishingMain1M;
  UpdateUIConstraintsSOLIDArgument(copy, count, rules, keys, keyCount, window, session, nullptr);
  SInt32 status = 0;
  if (PDECoreGetCSTHelpTablePtrArgument(session, true))
    status = UpdateUIConstraintsPLISTArgument(copy, count, keys, keyCount, window, session, nullptr, true);
  if (status == 0 && PDECoreGetCSTHelpTablePtrArgument(session, false))
    status = UpdateUIConstraintsPLISTArgument(copy, count, keys, keyCount, window, session, nullptr, false);
  // This pass runs whatever status holds, and its own outcome is not part of the result.
  SInt32 constraintCount = 0;
  if (const PPDUIConstraint *constraints = FinishingMain1MGetConstraints(session, &constraintCount))
    UpdateUIConstraintsPPDArgument(copy, count, constraints, constraintCount, keys, keyCount, window, session);
  return status;
}

}  // extern "C"
