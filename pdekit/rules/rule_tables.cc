// Loading the model's rule lists into a context's CST and UICST tables.
#include "rule_tables.h"

#include "core/core_parts.h"
#include "paths.h"
#include "plist_file.h"
#include "store_context.h"
#include "util.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The expression of an end rule that points nowhere in the table.
const SInt32 kEndExpression[1] = {IDENT_NONE};

// ---- Tables by context ------------------------------------------------------------
// The two tables are the rules part's record in the core's context.
struct RuleTables {
  CSTHelpTable *tables[2];  // [0] CST, [1] UICST
};

RuleTables *TablesOf(PMPrintSession session) {
  return static_cast<RuleTables *>(PDECoreGetPartRecordArgument(session, kPDECorePartRules));
}

void FreeTable(RuleTables *slot, bool uicst) {
  std::free(slot->tables[uicst ? 1 : 0]);
  slot->tables[uicst ? 1 : 0] = nullptr;
}

// Stores table as the context's table of that kind, freeing one that was there.
void StoreTable(RuleTables *slot, bool uicst, CSTHelpTable *table) {
  std::free(slot->tables[uicst ? 1 : 0]);
  slot->tables[uicst ? 1 : 0] = table;
}

OSStatus RulesInitialize(PDECoreContext *, void **record) {
  *record = std::calloc(1, sizeof(RuleTables));
  return *record ? 0 : memFullErr;
}

void RulesFinalize(PDECoreContext *, void *record) {
  auto *slot = static_cast<RuleTables *>(record);
  FreeTable(slot, false);
  FreeTable(slot, true);
  std::free(slot);
}

CFTypeRef Value(CFDictionaryRef dict, const char *key, SInt32 code) {
  CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
  CFTypeRef value = CFDictionaryGetValueWithType(dict, k, code);
  CFRelease(k);
  return value;
}

CFStringRef StringValue(CFDictionaryRef dict, const char *key) {
  return static_cast<CFStringRef>(Value(dict, key, kMyTypeCodeString));
}

CFArrayRef ArrayValue(CFDictionaryRef dict, const char *key) {
  return static_cast<CFArrayRef>(Value(dict, key, kMyTypeCodeArray));
}

CFDictionaryRef DictionaryValue(CFDictionaryRef dict, const char *key) {
  return static_cast<CFDictionaryRef>(Value(dict, key, kMyTypeCodeDictionary));
}

// A number read as SInt32; a value outside the range or with a fraction
// gives CF's converted value, as a number it still is.
bool NumberValue(CFDictionaryRef dict, const char *key, SInt32 *out) {
  auto number = static_cast<CFNumberRef>(Value(dict, key, kMyTypeCodeNumber));
  if (number == nullptr) return false;
  SInt32 value = 0;
  CFNumberGetValue(number, kCFNumberSInt32Type, &value);
  *out = value;
  return true;
}

bool IsDictionary(CFTypeRef value) { return value != nullptr && CFGetTypeID(value) == CFDictionaryGetTypeID(); }

// A string into a 64-byte field as UTF-8; one that does not fit in 63 bytes
// leaves the field empty.
void CopyText(CFStringRef text, char (&field)[kCSTFeatureTextSize]) {
  char buffer[kCSTFeatureTextSize];
  if (CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) {
    std::memcpy(field, buffer, sizeof buffer);
  } else {
    field[0] = '\0';
  }
}

// An operator or instruction name: 0 for the empty string, the identifier
// code (ignoring case), or false for a name outside the vocabulary.
bool ReadIdentifier(CFStringRef name, SInt32 *code) {
  if (CFStringGetLength(name) == 0) {
    *code = 0;
    return true;
  }
  SInt32 found = CSTGetIdentifierCodeFromCFString(name, true);
  if (found < 0) return false;
  *code = found;
  return true;
}

// The Object or Change part of a rule: all four keys, of their types.
bool ReadFeature(CFDictionaryRef dict, CSTFeature *feature) {
  if (dict == nullptr) return false;
  CFStringRef item = StringValue(dict, "FeatureItem");
  CFStringRef name = StringValue(dict, "FeatureName");
  CFStringRef op = StringValue(dict, "wNextOp");
  SInt32 value = 0, code = 0;
  if (item == nullptr || name == nullptr || op == nullptr || !NumberValue(dict, "FeatureValue", &value) ||
      !ReadIdentifier(op, &code)) {
    return false;
  }
  CopyText(name, feature->FeatureName);
  CopyText(item, feature->FeatureItem);
  feature->FeatureValue = value;
  feature->wNextOp = code;
  return true;
}

SInt32 CapCount(CFIndex count, SInt32 limit) { return count > limit ? limit : static_cast<SInt32>(count); }

// ---- Sections -----------------------------------------------------------------------
// Condition groups. false when "CONDITIONS" is missing, not an array or empty.
bool ReadConditions(CFDictionaryRef section, CSTHelpTable *table) {
  CFArrayRef groups = ArrayValue(section, "CONDITIONS");
  if (groups == nullptr || CFArrayGetCount(groups) == 0) return false;
  table->groupCount = CapCount(CFArrayGetCount(groups), kCSTMaxConditionGroups);
  for (SInt32 g = 0; g < table->groupCount; ++g) {
    auto group = static_cast<CFArrayRef>(CFArrayGetValueAtIndexWithType(groups, g, kMyTypeCodeArray));
    if (group == nullptr || CFArrayGetCount(group) == 0) continue;
    SInt32 count = CapCount(CFArrayGetCount(group), kCSTMaxConditions);
    table->conditionCounts[g] = count;
    for (SInt32 j = 0; j < count; ++j) {
      CFTypeRef entry = CFArrayGetValueAtIndex(group, j);
      auto dict = static_cast<CFDictionaryRef>(entry);
      CFStringRef item = IsDictionary(entry) ? StringValue(dict, "FeatureItem") : nullptr;
      CFStringRef name = IsDictionary(entry) ? StringValue(dict, "FeatureName") : nullptr;
      if (IsDictionary(entry) && (item == nullptr || name == nullptr)) {
        // The list ends here; this record stays, empty, and never holds.
        table->conditionLoaded[g][j] = true;
        return true;
      }
      CFStringRef op = IsDictionary(entry) ? StringValue(dict, "wNextOp") : nullptr;
      SInt32 value = 0, code = 0;
      if (!IsDictionary(entry) || op == nullptr || !NumberValue(dict, "FeatureValue", &value) ||
          !ReadIdentifier(op, &code)) {
        // The whole group goes; its count stays.
        std::memset(table->conditions[g], 0, sizeof table->conditions[g]);
        std::memset(table->conditionLoaded[g], 0, sizeof table->conditionLoaded[g]);
        break;
      }
      CSTFeature *feature = &table->conditions[g][j];
      CopyText(name, feature->FeatureName);
      CopyText(item, feature->FeatureItem);
      feature->FeatureValue = value;
      feature->wNextOp = code;
      table->conditionLoaded[g][j] = true;
    }
  }
  return true;
}

// One expression token: an identifier name (ignoring case), else a decimal
// condition number from a text of at most 31 bytes, else 0.
SInt32 ReadToken(CFStringRef text) {
  if (CFStringGetLength(text) == 0) return 0;
  char buffer[32];
  if (!CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) return 0;
  SInt32 code = CSTGetIdentifierCode(buffer, true);
  return code >= 0 ? code : str2num(buffer);
}

bool ReadExpressions(CFDictionaryRef section, CSTHelpTable *table) {
  CFArrayRef expressions = ArrayValue(section, "CONDITIONS2ND");
  if (expressions == nullptr || CFArrayGetCount(expressions) == 0) return false;
  table->expressionCount = CapCount(CFArrayGetCount(expressions), kCSTMaxExpressions);
  for (SInt32 k = 0; k < table->expressionCount; ++k) {
    auto list = static_cast<CFArrayRef>(CFArrayGetValueAtIndexWithType(expressions, k, kMyTypeCodeArray));
    if (list == nullptr || CFArrayGetCount(list) == 0) continue;
    SInt32 length = CapCount(CFArrayGetCount(list), kCSTMaxTokens);
    table->expressionLengths[k] = length;
    for (SInt32 n = 0; n < length; ++n) {
      auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndexWithType(list, n, kMyTypeCodeString));
      if (text == nullptr) break;
      table->tokens[k][n] = ReadToken(text);
    }
  }
  return true;
}

void ReadOptions(CFDictionaryRef section, CSTHelpTable *table) {
  CFArrayRef options = ArrayValue(section, "OPTION");
  if (options == nullptr || CFArrayGetCount(options) == 0) {
    table->options[0].instruction = O_OPE_GOUT;
    table->options[0].id = 0;
    table->optionCount = 0;
    return;
  }
  table->optionCount = CapCount(CFArrayGetCount(options), kCSTMaxOptions);
  SInt32 placed = 0;
  for (SInt32 i = 0; i < table->optionCount; ++i) {
    auto dict = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndexWithType(options, i, kMyTypeCodeDictionary));
    CFStringRef name = dict ? StringValue(dict, "instruction") : nullptr;
    SInt32 code = 0, id = 0;
    if (name == nullptr || !ReadIdentifier(name, &code) || !NumberValue(dict, "id", &id)) continue;
    table->options[placed].instruction = code;
    table->options[placed].id = id;
    ++placed;
  }
}

// An end rule: the passes stop at it and evaluate nothing.
void MakeEndRule(CSTRule *rule) {
  *rule = CSTRule{};
  rule->instruction = MAIN_OPERATOR_MIN;
  rule->Object.wNextOp = IDENT_NONE;
  rule->Change.wNextOp = IDENT_NONE;
  rule->expression = kEndExpression;
}

// One rule dictionary; false drops the rule. Besides the keys and their
// types, a rule must point inside the loaded data: its condition group (when
// it tests conditions), its expression and its options.
bool ReadRule(CFDictionaryRef dict, const CSTHelpTable *table, CSTRule *rule) {
  CSTRule r{};
  SInt32 lpCondition2nd = 0, lpOpt = -1, numCondition = 0, numOpt = 0;
  CFStringRef instruction = StringValue(dict, "instruction");
  if (!ReadFeature(DictionaryValue(dict, "Change"), &r.Change)) return false;
  if (instruction == nullptr || !ReadIdentifier(instruction, &r.instruction)) return false;
  if (!NumberValue(dict, "iStepOfCondition2nd", &r.iStepOfCondition2nd)) return false;
  if (!NumberValue(dict, "lpCondition", &r.lpCondition)) return false;
  if (!NumberValue(dict, "lpCondition2nd", &lpCondition2nd)) return false;
  CFStringRef lpOptKey = CFSTR("lpOpt");
  bool hasOptions = CFDictionaryContainsKey(dict, lpOptKey);
  if (hasOptions && !NumberValue(dict, "lpOpt", &lpOpt)) return false;
  if (!NumberValue(dict, "NumCondition", &numCondition)) return false;
  if (!NumberValue(dict, "NumOpt", &numOpt)) return false;
  if (!ReadFeature(DictionaryValue(dict, "Object"), &r.Object)) return false;
  r.NumCondition = static_cast<SInt8>(numCondition & 0xFF);
  r.NumOpt = static_cast<SInt8>(numOpt & 0xFF);

  if (r.instruction == MAIN_OPERATOR_MIN) {
    // An end rule is kept whatever it points at: it ends the list.
    CSTFeature object = r.Object, change = r.Change;
    SInt32 step = r.iStepOfCondition2nd, group = r.lpCondition;
    MakeEndRule(&r);
    r.Object = object;
    r.Change = change;
    r.iStepOfCondition2nd = step;
    r.lpCondition = group;
    *rule = r;
    return true;
  }

  if (r.lpCondition >= 0 && r.lpCondition < table->groupCount) {
    r.conditions = table->conditions[r.lpCondition];
  } else if (r.NumCondition > 0) {
    return false;
  }
  if (lpCondition2nd < 0 || lpCondition2nd >= table->expressionCount) return false;
  r.expression = table->tokens[lpCondition2nd];

  if (!hasOptions) {
    r.NumOpt = 0;  // without "lpOpt" the rule has no options
  } else if (r.NumOpt > 0) {
    // Without an "OPTION" list the default option at index 0 is there.
    SInt32 available = table->optionCount > 0 ? table->optionCount : 1;
    if (lpOpt < 0 || lpOpt > available - r.NumOpt) return false;
    r.options = &table->options[lpOpt];
  }
  *rule = r;
  return true;
}

Boolean UsesRule(CFDictionaryRef rule, CFStringRef panelKey) {
  CFStringRef plugin = StringValue(rule, "Plugin");
  if (plugin == nullptr) return false;
  if (CFStringGetLength(plugin) == 0) return true;
  return CFStringEqualTo(plugin, panelKey, false);
}

OSStatus ReadRules(CFDictionaryRef section, CSTHelpTable *table, bool uicst, CFStringRef panelKey) {
  std::memset(table->rules, 0, sizeof table->rules);
  std::memset(table->ruleLoaded, 0, sizeof table->ruleLoaded);
  table->ruleCount = 0;
  CFArrayRef rules = ArrayValue(section, "CST");
  if (rules == nullptr || CFArrayGetCount(rules) == 0) return paramErr;
  SInt32 count = CapCount(CFArrayGetCount(rules), kCSTMaxRules);
  SInt32 placed = 0;
  for (SInt32 i = 0; i < count; ++i) {
    CFTypeRef entry = CFArrayGetValueAtIndex(rules, i);
    auto dict = static_cast<CFDictionaryRef>(entry);
    if (uicst && !(IsDictionary(entry) && UsesRule(dict, panelKey))) continue;
    SInt32 index = placed++;
    if (IsDictionary(entry) && ReadRule(dict, table, &table->rules[index])) table->ruleLoaded[index] = true;
  }
  table->ruleCount = placed;
  return 0;
}

// A table that holds only an end rule, so its passes do nothing.
CSTHelpTable *NewEndOnlyTable() {
  auto *table = static_cast<CSTHelpTable *>(std::calloc(1, sizeof(CSTHelpTable)));
  if (table == nullptr) return nullptr;
  MakeEndRule(&table->rules[0]);
  table->ruleLoaded[0] = true;
  table->ruleCount = 1;
  return table;
}

}  // namespace

Boolean CSTHelpTableIsRuleLoaded(const CSTHelpTable *table, SInt32 rule) {
  return table != nullptr && rule >= 0 && rule < kCSTMaxRules && table->ruleLoaded[rule];
}

Boolean CSTHelpTableIsConditionLoaded(const CSTHelpTable *table, SInt32 group, SInt32 condition) {
  return table != nullptr && group >= 0 && group < kCSTMaxConditionGroups && condition >= 0 &&
         condition < kCSTMaxConditions && table->conditionLoaded[group][condition];
}

CFDictionaryRef PDECoreCreateCustomDictionaryArgument(PMPrintSession session, Boolean uicst) {
  CFStringRef panelKey = PDECoreGetPanelKeyArgument(session);
  if (TablesOf(session) == nullptr || (!uicst && panelKey == nullptr)) return nullptr;
  std::string path =
      TessaroModelPlistFolderPath() + "/" + (uicst ? kPDECustomizeUICSTFileName : kPDECustomizeCSTFileName);
  CFStringRef cfPath = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
  if (cfPath == nullptr) return nullptr;
  CFPropertyListRef root = MyPListCreateFromPathString(cfPath, kCFPropertyListImmutable);
  CFRelease(cfPath);
  if (root == nullptr) return nullptr;
  CFTypeRef section = nullptr;
  if (IsDictionary(root)) {
    CFStringRef key = uicst ? CFSTR(kPDECustomizeUICSTSection) : panelKey;
    section = CFDictionaryGetValue(static_cast<CFDictionaryRef>(root), key);
    if (section != nullptr) CFRetain(section);
  }
  CFRelease(root);
  return static_cast<CFDictionaryRef>(section);
}

Boolean bIsUsingCSTUIItemDict(CFDictionaryRef rule, PMPrintSession session) {
  if (!IsDictionary(rule)) return false;
  return UsesRule(rule, PDECoreGetPanelKeyArgument(session));
}

OSStatus iCreateCstTableArgument(CFDictionaryRef section, PMPrintSession session, Boolean uicst) {
  CSTHelpTable *table = PDECoreGetCSTHelpTablePtrArgument(session, uicst);
  if (table == nullptr || !IsDictionary(section)) return paramErr;
  return ReadRules(section, table, uicst, PDECoreGetPanelKeyArgument(session));
}

OSStatus PDECoreCreateCSTHelpTableArgument(PMPrintSession session, Boolean uicst) {
  RuleTables *slot = TablesOf(session);
  if (slot == nullptr) return 0;
  FreeTable(slot, uicst);

  CFDictionaryRef section = PDECoreCreateCustomDictionaryArgument(session, uicst);
  if (section == nullptr) return 0;
  OSStatus status = paramErr;
  if (IsDictionary(section)) {
    auto *table = static_cast<CSTHelpTable *>(std::calloc(1, sizeof(CSTHelpTable)));
    if (table == nullptr) {
      CFRelease(section);
      return 0;
    }
    StoreTable(slot, uicst, table);
    if (ReadConditions(section, table) && ReadExpressions(section, table)) {
      ReadOptions(section, table);
      status = ReadRules(section, table, uicst, PDECoreGetPanelKeyArgument(session));
    }
  }
  CFRelease(section);
  if (status != 0) {
    // A malformed section leaves no rules of either kind but an end rule of this one.
    PDECoreDeleteCSTHelpTableArgument(session);
    StoreTable(slot, uicst, NewEndOnlyTable());
  }
  return status;
}

CSTHelpTable *PDECoreGetCSTHelpTablePtrArgument(PMPrintSession session, Boolean uicst) {
  RuleTables *slot = TablesOf(session);
  return slot ? slot->tables[uicst ? 1 : 0] : nullptr;
}

OSStatus PDECoreDeleteCSTHelpTableArgument(PMPrintSession session) {
  if (RuleTables *slot = TablesOf(session)) {
    FreeTable(slot, false);
    FreeTable(slot, true);
  }
  return 0;
}

extern "C" const PDECorePartOps kRuleTablesPart = {"rules", RulesInitialize, nullptr, nullptr, nullptr, RulesFinalize};
