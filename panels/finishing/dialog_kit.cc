// What the Finishing sub-dialogs share.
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

CFStringRef FnCopyLocalized(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  return bundle ? CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Localizable"))
                : CFStringCreateCopy(kCFAllocatorDefault, key);
}

CFDictionaryRef FnCopyGroupSettings(PMPrintSession session, CFStringRef group, CFTypeRef *section) {
  *section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  if (!*section || CFGetTypeID(*section) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(*section), group, kMyTypeCodeDictionary));
}

void FnLoadSwitch(PDEControlData *record, CFDictionaryRef user, CFDictionaryRef group, CFStringRef key) {
  record->value = 0;
  if (user && CFDictionaryGetValue(user, key))
    PDEControlDataLoadUserBoolean(record, user, key);
  else
    PDEControlDataLoadDefaultBoolean(record, group, key);
}

void FnWriteSwitches(PMPrintSession session, CFStringRef saveKey, Boolean save, CFStringRef dontShowKey,
                     Boolean dontShow) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return;
  CFDictionarySetValue(user, saveKey, save ? kCFBooleanTrue : kCFBooleanFalse);
  CFDictionarySetValue(user, dontShowKey, dontShow ? kCFBooleanTrue : kCFBooleanFalse);
  CFStringRef path =
      CreateUserPListPathString(PDECoreGetJobTicketKeyArgument(session), PDECoreGetPrintQueueNameArgument(session));
  if (path) {
    WriteDictionaryToPlistFile(user, path);
    CFRelease(path);
  }
  CFRelease(user);
}

PDEControlData *FnRecordOf(void *owner, const ControlTableRow *row) {
  if (!owner || !row || row->recordOffset < 0) return nullptr;
  return reinterpret_cast<PDEControlData *>(static_cast<char *>(owner) + row->recordOffset);
}

void FnBindDialogControls(WindowRef window, const ControlTableRow rows[], SInt32 count, void *owner,
                          OnChangedItem callback) {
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
  SInt32 constraintCount = 0;
  if (const PPDUIConstraint *constraints = FinishingMain1MGetConstraints(session, &constraintCount))
    UpdateUIConstraintsPPDArgument(copy, count, constraints, constraintCount, keys, keyCount, window, session);
  return status;
}

CFStringRef FnCopySummaryTitle(CFStringRef key, SInt32 mode) {
  CFStringRef text = FnCopyLocalized(key);
  if (mode == 2 || !text) return text;
  CFStringRef title = MyCopyCFStringWithIndent(text, mode == 0 ? 4 : 0, false);
  CFRelease(text);
  return title;
}

}  // extern "C"
