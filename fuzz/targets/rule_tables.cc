// Fuzz target: the model's rule lists (PDECustomize.CST.plist and
// PDECustomize.UICST.plist), built into a panel context's rule tables. The
// input is written as both files. Beyond "no crash", what the tables promise
// their readers: the build gives 0 or -50 (then the table holds only an end
// rule); counts stay inside the capacities; every loaded rule's conditions,
// expression and options lie wholly inside its table; texts end inside
// their fields; deleting leaves no table.
#include <string>

#include "core/pde_core.h"
#include "fuzz_support.h"
#include "rule_tables.h"
#include "store_context.h"

namespace {

// N comes from the array's type, so the bound is the storage's real capacity. A run may end
// exactly at the end: from the last element a count of 1 passes and 2 fails.
template <typename T, size_t N>
bool Inside(const T *p, size_t count, const T (&storage)[N]) {
  return p >= storage && p + count <= storage + N;
}

// The search stops at the field's size, so a text without its ending zero fails the check instead
// of being read past the field.
void CheckFeature(const CSTFeature &f) {
  FUZZ_CHECK(memchr(f.FeatureName, 0, sizeof f.FeatureName) != nullptr);
  FUZZ_CHECK(memchr(f.FeatureItem, 0, sizeof f.FeatureItem) != nullptr);
}

// Each count is checked before it bounds a loop or an index below, so a bad count stops here and
// not in an overrun.
void CheckTable(const CSTHelpTable *t, bool endOnly) {
  FUZZ_CHECK(t != nullptr);
  FUZZ_CHECK(t->groupCount >= 0 && t->groupCount <= kCSTMaxConditionGroups);
  FUZZ_CHECK(t->expressionCount >= 0 && t->expressionCount <= kCSTMaxExpressions);
  FUZZ_CHECK(t->ruleCount >= 0 && t->ruleCount <= kCSTMaxRules);
  FUZZ_CHECK(t->optionCount >= 0 && t->optionCount <= kCSTMaxOptions);
  for (SInt32 g = 0; g < t->groupCount; ++g) {
    FUZZ_CHECK(t->conditionCounts[g] >= 0 && t->conditionCounts[g] <= kCSTMaxConditions);
    // Goes through the group's whole capacity, not just its count, so a slot marked loaded beyond
    // the count is checked too.
    for (SInt32 c = 0; c < kCSTMaxConditions; ++c)
      if (t->conditionLoaded[g][c]) CheckFeature(t->conditions[g][c]);
  }
  for (SInt32 e = 0; e < t->expressionCount; ++e)
    FUZZ_CHECK(t->expressionLengths[e] >= 0 && t->expressionLengths[e] <= kCSTMaxTokens);
  for (SInt32 r = 0; r < t->ruleCount; ++r) {
    if (!CSTHelpTableIsRuleLoaded(t, r)) continue;
    const CSTRule &rule = t->rules[r];
    CheckFeature(rule.Object);
    CheckFeature(rule.Change);
    // The end rule has no conditions or options, but its expression must still be readable and
    // start with IDENT_NONE. It need not point into this table's tokens, hence the early continue.
    if (rule.instruction == MAIN_OPERATOR_MIN) {
      FUZZ_CHECK(rule.conditions == nullptr && rule.options == nullptr);
      FUZZ_CHECK(rule.expression != nullptr && rule.expression[0] == IDENT_NONE);
      continue;
    }
    if (rule.conditions != nullptr) {
      FUZZ_CHECK(rule.lpCondition >= 0 && rule.lpCondition < kCSTMaxConditionGroups);
      FUZZ_CHECK(rule.conditions == t->conditions[rule.lpCondition]);
    }
    // The pointer must equal the start of a token row; one into the middle of a row fails.
    if (rule.expression != nullptr) {
      bool inside = false;
      for (SInt32 e = 0; e < kCSTMaxExpressions; ++e) inside = inside || rule.expression == t->tokens[e];
      FUZZ_CHECK(inside);
    }
    if (rule.options != nullptr && rule.NumOpt > 0) FUZZ_CHECK(Inside(rule.options, rule.NumOpt, t->options));
  }
  if (endOnly) {
    FUZZ_CHECK(t->ruleCount == 1 && t->rules[0].instruction == MAIN_OPERATOR_MIN);
    FUZZ_CHECK(t->groupCount == 0 && t->expressionCount == 0 && t->optionCount == 0);
  }
}

// Made on the first call and kept for all later inputs, so tables built for one input must be
// deleted before the next.
PMPrintSession Session() {
  static PMPrintSession session = [] {
    fuzzsupport::Machine::Get();
    PMPrintSession s = nullptr;
    FUZZ_CHECK(PMCreateSession(&s) == 0);
    PDECoreContext *context = PDECoreCreateContext(CFSTR("Finishing"), nullptr);
    FUZZ_CHECK(context != nullptr);
    context->session = s;
    PDECoreStoreContextSetSession(context->store, s);
    return s;
  }();
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PMPrintSession session = Session();
  fuzzsupport::Machine::Get().Replace({"Plist/" kPDECustomizeCSTFileName, "Plist/" kPDECustomizeUICSTFileName}, data,
                                      size);
  for (Boolean uicst : {false, true}) {
    const OSStatus built = PDECoreCreateCSTHelpTableArgument(session, uicst);
    FUZZ_CHECK(built == 0 || built == -50);
    const CSTHelpTable *table = PDECoreGetCSTHelpTablePtrArgument(session, uicst);
    // After -50 a missing table is a failure, caught by the null check in CheckTable; after 0 it
    // is accepted and skipped.
    if (built == -50 || table != nullptr) CheckTable(table, built == -50);
  }
  // One call must clear both tables, as the two lookups after it confirm.
  FUZZ_CHECK(PDECoreDeleteCSTHelpTableArgument(session) == 0);
  FUZZ_CHECK(PDECoreGetCSTHelpTablePtrArgument(session, false) == nullptr);
  FUZZ_CHECK(PDECoreGetCSTHelpTablePtrArgument(session, true) == nullptr);
  return 0;
}
