// Whether a compiled or loaded rule holds, and the two rule passes.
#include <cstring>
#include <string>

#include "ruleeval_internal.h"

namespace ruleeval {
namespace {

// Decides whether a rule holds by evaluating its conditions into an array of results and running
// the rule's expression over it, then hands a rule that holds to the action for its instruction.
// The compiled pass re-enables the controls and walks a terminated list; the loaded pass walks the
// context's table and shares one value cache among its rules. Both take the rules in table order
// and act on one before testing the next. A later action's non-zero status replaces an earlier
// one.
SInt32 ConditionCount(const CSTRule *rule) {
  SInt32 n = rule->NumCondition;
  if (n < 0) return 0;
  // The callers' result arrays have kCSTMaxConditions slots, so a larger count is cut here instead
  // of being written past their end.
  return n > kCSTMaxConditions ? kCSTMaxConditions : n;
}

// The feature's texts, terminated even when a table forgot the NUL.
struct FeatureText {
  std::string name, item;
  explicit FeatureText(const CSTFeature &f)
      : name(f.FeatureName, strnlen(f.FeatureName, sizeof f.FeatureName)),
        item(f.FeatureItem, strnlen(f.FeatureItem, sizeof f.FeatureItem)) {}
};

bool Evaluate(const CSTFeature &f, const ValueSources &sources) {
  FeatureText text(f);
  // The view only borrows the characters of text, so text has to stay alive until
  // EvaluateCondition returns.
  ConditionView view = {text.name.c_str(), text.item.c_str(), f.FeatureValue, f.wNextOp};
  return EvaluateCondition(view, sources);
}

ValueSources SourcesFor(const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                        PMPrintSession session) {
  // The cache stays NULL and loadedPass false here; the loaded-rule test sets both afterwards, so
  // compiled rules read without a cache.
  ValueSources s;
  s.session = session;
  s.window = window;
  s.signature = PanelSignature(session);
  s.keyRows = keyRows;
  s.keyCount = keyCount;
  return s;
}

// The index of a rule among the table's loaded rules; -1 when it is none of them.
SInt32 LoadedRuleIndex(const CSTHelpTable *table, const CSTRule *rule) {
  if (table == nullptr || rule == nullptr) return -1;
  // The range is checked before the subtraction, which is only defined for pointers into the same
  // array. A copy of a loaded rule is therefore refused too.
  if (rule < &table->rules[0] || rule >= &table->rules[kCSTMaxRules]) return -1;
  SInt32 index = static_cast<SInt32>(rule - &table->rules[0]);
  return CSTHelpTableIsRuleLoaded(table, index) ? index : -1;
}

// Carries out a rule that holds; the status of the actions that report one.
SInt32 Act(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule, const _KEYTABLE_UICST_PPD keyRows[],
           SInt32 keyCount, WindowRef window, PMPrintSession session, const CSTHintArea *hint) {
  switch (rule->instruction) {
    case M_OPE_VRCHG:
      // A rule without a replacement item skips the value change, but its options are still
      // carried out below and supply the status.
      if (rule->Change.FeatureItem[0] != '\0')
        vValueChangeArgument(rows, rowCount, rule, keyRows, keyCount, window, session);
      return vActOptionWithVRCHG(rows, rowCount, rule, keyRows, keyCount, window, session);
    case M_OPE_DPICO:
      vActOptionWithDPICOArgument(rows, rowCount, rule, keyRows, keyCount, window, session);
      return 0;
    case M_OPE_HINT:
      return vActOptionWithHINTArgument(rows, rowCount, rule, keyRows, keyCount, window, session, hint);
    default:
      return 0;
  }
}

}  // namespace
}  // namespace ruleeval

using namespace ruleeval;

extern "C" {

Boolean bMatchConditionArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                PMPrintSession session) {
  (void)rows;
  (void)rowCount;
  if (rule == nullptr) return false;
  // Starts all false, so an expression that names a condition the rule does not have reads false.
  Boolean results[kCSTMaxConditions] = {};
  SInt32 n = ConditionCount(rule);
  // A count without an array would otherwise be read through NULL in the loop below.
  if (n > 0 && rule->conditions == nullptr) return false;
  ValueSources sources = SourcesFor(keyRows, keyCount, window, session);
  // Every condition is evaluated before the expression runs; there is no short cut when an early
  // one fails.
  for (SInt32 i = 0; i < n; ++i) results[i] = Evaluate(rule->conditions[i], sources);
  return CSTEvaluateExpression(rule->expression, -1, results);
}

Boolean bMatchConditionWithPlistArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                         const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                         CSTPassCache *cache, PMPrintSession session, Boolean uicst) {
  (void)rows;
  (void)rowCount;
  const CSTHelpTable *table = PDECoreGetCSTHelpTablePtrArgument(session, uicst);
  // Must come before anything in the rule is read, because the group checks below depend on the
  // rule belonging to this very table.
  if (LoadedRuleIndex(table, rule) < 0) return false;
  Boolean results[kCSTMaxConditions] = {};
  SInt32 n = ConditionCount(rule);
  ValueSources sources = SourcesFor(keyRows, keyCount, window, session);
  sources.cache = cache;
  sources.loadedPass = true;
  for (SInt32 i = 0; i < n; ++i) {
    // A condition whose group was dropped makes the whole rule false.
    if (rule->conditions == nullptr || !CSTHelpTableIsConditionLoaded(table, rule->lpCondition, i)) return false;
    results[i] = Evaluate(rule->conditions[i], sources);
  }
  return CSTEvaluateExpression(rule->expression, kCSTMaxTokens, results);
}

SInt32 UpdateUIConstraintsSOLIDArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule rules[],
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session, const CSTHintArea *hint) {
  // Comes before the NULL test and before any rule, so controls that an earlier pass disabled do
  // not stay disabled once their rule no longer holds.
  UIConstraintsPPDEnableAllControlsArgument(rows, rowCount, window, keyRows, keyCount, session, hint);
  if (rules == nullptr) return 0;
  SInt32 status = 0;
  // No count is passed, so the list must end with a MAIN_OPERATOR_MIN row.
  for (const CSTRule *rule = rules; rule->instruction != MAIN_OPERATOR_MIN; ++rule) {
    if (!bMatchConditionArgument(rows, rowCount, rule, keyRows, keyCount, window, session)) continue;
    SInt32 acted = Act(rows, rowCount, rule, keyRows, keyCount, window, session, hint);
    // A later 0 does not erase an earlier status: actions returning 0, -1, 0 give -1.
    if (acted != 0) status = acted;
  }
  return status;
}

SInt32 UpdateUIConstraintsPLISTArgument(ControlTableRow rows[], SInt32 rowCount,
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session, const CSTHintArea *hint, Boolean uicst) {
  const CSTHelpTable *table = PDECoreGetCSTHelpTablePtrArgument(session, uicst);
  if (table == nullptr) return 0;
  CSTPassCache cache = {};
  SInt32 status = 0;
  SInt32 count = table->ruleCount < kCSTMaxRules ? table->ruleCount : kCSTMaxRules;
  for (SInt32 i = 0; i < count; ++i) {
    // An unloaded rule is skipped before its instruction is read, so it cannot end the pass.
    if (!CSTHelpTableIsRuleLoaded(table, i)) continue;
    const CSTRule *rule = &table->rules[i];
    if (rule->instruction == MAIN_OPERATOR_MIN) break;
    if (!bMatchConditionWithPlistArgument(rows, rowCount, rule, keyRows, keyCount, window, &cache, session, uicst))
      continue;
    // Act is not given the cache, so a value already cached stays in use for later rules even when
    // this action changes the setting.
    SInt32 acted = Act(rows, rowCount, rule, keyRows, keyCount, window, session, hint);
    if (acted != 0) status = acted;
    // An alert runs a modal loop; should anything in it rebuild the tables,
    // stop rather than read freed rules.
    if (PDECoreGetCSTHelpTablePtrArgument(session, uicst) != table) break;
  }
  // Both breaks above lead here, so the cached strings are freed on an early stop as well.
  CSTPassCacheRelease(&cache);
  return status;
}

}  // extern "C"
