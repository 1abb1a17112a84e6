// Conditional value lists of the customization files, and the constraint
// query the Tray panel asks before it offers a setting.
#include <cups/ppd.h>

#include <cstring>
#include <string>

#include "ruleeval_internal.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace ruleeval {
namespace {

// Returns a borrowed value that the caller must not release and that is good only while the
// dictionary holds it. A missing key gives null.
CFTypeRef Value(CFDictionaryRef dict, const char *key) {
  CFStringRef name = NewString(key);
  CFTypeRef value = name ? CFDictionaryGetValue(dict, name) : nullptr;
  if (name) CFRelease(name);
  return value;
}

// The null test has to come first, because CFGetTypeID must not be called on null.
bool IsType(CFTypeRef value, CFTypeID type) { return value != nullptr && CFGetTypeID(value) == type; }

CFStringRef StringOf(CFDictionaryRef dict, const char *key) {
  CFTypeRef v = Value(dict, key);
  return IsType(v, CFStringGetTypeID()) ? static_cast<CFStringRef>(v) : nullptr;
}

// A missing key or a value of another type leaves the output untouched, so callers can preset a
// default.
bool NumberOf(CFDictionaryRef dict, const char *key, SInt32 *out) {
  CFTypeRef v = Value(dict, key);
  return IsType(v, CFNumberGetTypeID()) && CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, out);
}

// One item of a conditional value list: does its expression hold?
bool ItemHolds(CFDictionaryRef item, PMPrintSession session) {
  // Results keep the position of their condition in the list. An entry that is skipped stays false
  // and doesn't shift the numbers of those after it.
  Boolean results[kCSTMaxConditions] = {};
  ValueSources sources;
  sources.session = session;
  sources.convert = false;
  sources.modelName = true;
  CFTypeRef conditions = Value(item, "Conditions");
  if (IsType(conditions, CFArrayGetTypeID())) {
    CFArrayRef list = static_cast<CFArrayRef>(conditions);
    CFIndex n = CFArrayGetCount(list);
    // Conditions beyond the capacity of the results array are ignored.
    if (n > kCSTMaxConditions) n = kCSTMaxConditions;
    for (CFIndex i = 0; i < n; ++i) {
      CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
      if (!IsType(entry, CFDictionaryGetTypeID())) continue;
      CFDictionaryRef c = static_cast<CFDictionaryRef>(entry);
      // This item hides the dictionary of the same name for the rest of the loop body.
      std::string name, item;
      if (!tessaro::ToUTF8(StringOf(c, "Name"), &name)) continue;
      tessaro::ToUTF8(StringOf(c, "STRING"), &item);
      // A condition without a number is evaluated with -1. Only the name is required; the item
      // text may stay empty.
      SInt32 value = -1;
      NumberOf(c, "Value", &value);
      SInt32 op = 0;
      if (CFStringRef operation = StringOf(c, "Operation")) {
        // A missing or unknown operation falls back to code 0, so the condition is still
        // evaluated.
        op = CSTGetIdentifierCodeFromCFString(operation, false);
        if (op < 0) op = 0;
      }
      ConditionView view = {name.c_str(), item.c_str(), value, op};
      results[i] = EvaluateCondition(view, sources);
    }
  }
  SInt32 tokens[kCSTMaxTokens];
  SInt32 length = 0;
  CFTypeRef list = Value(item, "Conditions2nd");
  if (IsType(list, CFArrayGetTypeID())) {
    CFArrayRef array = static_cast<CFArrayRef>(list);
    CFIndex n = CFArrayGetCount(array);
    // A token that isn't readable text ends the expression here rather than being skipped, and
    // what was gathered before it is still evaluated.
    for (CFIndex i = 0; i < n && length < kCSTMaxTokens; ++i) {
      CFTypeRef token = CFArrayGetValueAtIndex(array, i);
      std::string text;
      if (!IsType(token, CFStringGetTypeID()) || !tessaro::ToUTF8(static_cast<CFStringRef>(token), &text)) break;
      SInt32 code = CSTGetIdentifierCode(text.c_str(), false);
      // Text with an identifier code of zero or more is stored as that code; other text is stored
      // as the number str2num makes of it.
      tokens[length++] = code >= 0 ? code : str2num(text.c_str());
    }
  }
  // Only the tokens counted in length are set. An item without a Conditions2nd list arrives with
  // length 0, which leaves the verdict to the evaluator.
  return CSTEvaluateExpression(tokens, length, results);
}

bool PairIsComplete(const CSTLimitedPair &p) { return p.option != nullptr && p.choice != nullptr; }

// The direction matters: a PPD constraint listing Duplex None first and InputSlot Tray2 second
// ties that condition to that target, but not the reverse. A session without a PPD ties nothing.
bool PPDTies(PMPrintSession session, const CSTLimitedPair &condition, const CSTLimitedPair &target) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (ppd == nullptr) return false;
  std::string o1, c1, o2, c2;
  if (!tessaro::ToUTF8(condition.option, &o1) || !tessaro::ToUTF8(condition.choice, &c1) || !tessaro::ToUTF8(target.option, &o2) ||
      !tessaro::ToUTF8(target.choice, &c2))
    return false;
  for (int i = 0; i < ppd->num_consts; ++i) {
    const ppd_const_t &k = ppd->consts[i];
    if (o1 == k.option1 && c1 == k.choice1 && o2 == k.option2 && c2 == k.choice2) return true;
  }
  return false;
}

// Asks whether a rule would change one of the targets when just the given conditions are true.
// Rule conditions the query doesn't mention count as false, so a rule that needs both A and B
// doesn't tie for a query naming only A.
bool RuleTies(const CSTHelpTable *table, SInt32 index, const CSTLimitedPair conditions[],
              const CSTLimitedPair targets[], SInt32 conditionCount, SInt32 targetCount, SInt32 instruction) {
  const CSTRule &rule = table->rules[index];
  // MAIN_OPERATOR_MAX as the argument stands for any instruction.
  if (instruction != MAIN_OPERATOR_MAX && rule.instruction != instruction) return false;
  bool targeted = false;
  for (SInt32 t = 0; t < targetCount && !targeted; ++t)
    targeted = SameKeyword(targets[t].option, rule.Change.FeatureName) &&
               SameKeyword(targets[t].choice, rule.Change.FeatureItem);
  if (!targeted) return false;
  // The count is clamped to the size of the results array. A negative count becomes 0, and the
  // rule then fails the next test, since the caller guarantees at least one condition.
  SInt32 n = rule.NumCondition < 0 ? 0 : (rule.NumCondition > kCSTMaxConditions ? kCSTMaxConditions : rule.NumCondition);
  if (n < conditionCount || rule.conditions == nullptr) return false;
  Boolean results[kCSTMaxConditions] = {};
  for (SInt32 p = 0; p < conditionCount; ++p) {
    bool found = false;
    for (SInt32 i = 0; i < n && !found; ++i) {
      if (!CSTHelpTableIsConditionLoaded(table, rule.lpCondition, i)) continue;
      // The search stops at the first rule condition the pair satisfies, so a later one that the
      // same pair would satisfy stays false.
      if (bUIConstLimitedCond1(&rule.conditions[i], &conditions[p])) {
        results[i] = true;
        found = true;
      }
    }
    // A single pair with no counterpart in the rule rejects the rule before its expression is
    // looked at.
    if (!found) return false;
  }
  // The whole token array is passed at its full capacity, unlike ItemHolds, which passes a counted
  // length.
  return CSTEvaluateExpression(rule.expression, kCSTMaxTokens, results);
}

}  // namespace
}  // namespace ruleeval

using namespace ruleeval;

extern "C" {

// Takes the first item whose expression holds: if the second and third of three hold, the second
// is used. The return value tells only whether items is an array, so it is 1 even when nothing
// holds. Outputs may be null, and they keep the caller's value when no item holds or the chosen
// one lacks that entry. The string is borrowed from the item.
SInt32 MyCSTItemConditionsArrayGetTrayIndex(CFArrayRef items, PMPrintSession session, CFStringRef *string,
                                            SInt32 *value) {
  if (!IsType(items, CFArrayGetTypeID())) return 0;
  CFIndex n = CFArrayGetCount(items);
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef entry = CFArrayGetValueAtIndex(items, i);
    // An entry that isn't a dictionary ends the search, so items after it are never considered.
    if (!IsType(entry, CFDictionaryGetTypeID())) break;
    CFDictionaryRef item = static_cast<CFDictionaryRef>(entry);
    if (!ItemHolds(item, session)) continue;
    SInt32 number = 0;
    if (value && NumberOf(item, "Value", &number)) *value = number;
    if (string) {
      if (CFStringRef text = StringOf(item, "STRING")) *string = text;
    }
    break;
  }
  return 1;
}

// A plain string is returned as it is, and a value that is neither string nor array gives null.
// The result is borrowed, so the caller must not release it.
CFStringRef MyCSTResolveConditionalString(CFTypeRef value, PMPrintSession session) {
  if (IsType(value, CFStringGetTypeID())) return static_cast<CFStringRef>(value);
  if (!IsType(value, CFArrayGetTypeID())) return nullptr;
  // This default survives the call below when no item holds or the chosen one has no string.
  CFStringRef chosen = CFSTR("None");
  MyCSTItemConditionsArrayGetTrayIndex(static_cast<CFArrayRef>(value), session, &chosen, nullptr);
  return chosen;
}

Boolean bUIConstLimitedCond1(const CSTFeature *condition, const CSTLimitedPair *pair) {
  if (condition == nullptr || pair == nullptr || pair->option == nullptr || pair->choice == nullptr) return false;
  // The length is bounded by the field size because a name that fills the array may have no
  // terminator.
  std::string name(condition->FeatureName, strnlen(condition->FeatureName, sizeof condition->FeatureName));
  if (!SameKeyword(pair->option, name.c_str())) return false;
  std::string compared(condition->FeatureItem, strnlen(condition->FeatureItem, sizeof condition->FeatureItem));
  // Without an item text the number is compared instead: a FeatureValue of 2 becomes "2", which
  // the choice "2" equals but "02" does not. A negative number then means there is nothing to
  // compare with.
  if (compared.empty()) {
    if (condition->FeatureValue < 0) return false;
    compared = std::to_string(condition->FeatureValue);
  }
  std::string choice;
  if (!tessaro::ToUTF8(pair->choice, &choice)) return false;
  // Equal as text (the choice against the condition's item or number), ordered as numbers.
  return ConditionOperatorHolds(condition->wNextOp, str2num(choice.c_str()), condition->FeatureValue,
                                choice == compared);
}

// Reports whether the conditions restrict a target, first by the PPD's constraints and then by the
// rule table, as far as source selects them. The first tie found ends the query.
Boolean bMatchLimitedConditionArgument(PMPrintSession session, const CSTLimitedPair conditions[],
                                       const CSTLimitedPair targets[], SInt32 conditionCount, SInt32 targetCount,
                                       UInt32 source, SInt32 instruction, Boolean uicst) {
  // RuleTies relies on at least one condition, since with none its matching loop would have
  // nothing to reject.
  if (conditions == nullptr || targets == nullptr || conditionCount <= 0 || targetCount <= 0) return false;
  for (SInt32 i = 0; i < conditionCount; ++i)
    if (!PairIsComplete(conditions[i])) return false;
  for (SInt32 i = 0; i < targetCount; ++i)
    if (!PairIsComplete(targets[i])) return false;
  // The PPD is asked only about the first condition and the first target, as its constraints join
  // two pairs. Further pairs count only for the rules.
  if ((source == kCSTQueryBoth || source == kCSTQueryPPD) && PPDTies(session, conditions[0], targets[0]))
    return true;
  if (source != kCSTQueryBoth && source != kCSTQueryRules) return false;
  const CSTHelpTable *table = PDECoreGetCSTHelpTablePtrArgument(session, uicst);
  if (table == nullptr) return false;
  SInt32 count = table->ruleCount < kCSTMaxRules ? table->ruleCount : kCSTMaxRules;
  for (SInt32 i = 0; i < count; ++i) {
    // The loaded check comes before the rule's fields are read. A rule that isn't loaded is passed
    // over, whereas a loaded one with MAIN_OPERATOR_MIN ends the list.
    if (!CSTHelpTableIsRuleLoaded(table, i)) continue;
    if (table->rules[i].instruction == MAIN_OPERATOR_MIN) break;
    if (RuleTies(table, i, conditions, targets, conditionCount, targetCount, instruction)) return true;
  }
  return false;
}

}  // extern "C"
