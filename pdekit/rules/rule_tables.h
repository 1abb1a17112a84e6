// The option-rule language: its identifier vocabulary, the rule records that
// compiled rule lists are written in, and the rule tables loaded from the
// model package's rule lists PDECustomize.CST.plist (the panel's own section)
// and PDECustomize.UICST.plist (section "PrinterInfoPDE").
//
// Include as "rules/rule_tables.h" (include dir pdekit/) or "rule_tables.h".
#ifndef PDEKIT_RULES_RULE_TABLES_H
#define PDEKIT_RULES_RULE_TABLES_H

#include "cf.h"
#include "core/core_parts.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Identifier vocabulary ---------------------------------------------------------
// An identifier's code is 1000 plus its index in kIDENTIFYERS1M.
enum {
  IDENTIFIER_MIN = 1000,
  IDENT_RPD,
  IDENT_LPD,
  IDENT_AND,
  IDENT_OR,
  IDENT_EQU,
  IDENT_NEQU,
  IDENT_EVENT,
  IDENT_INVALID,
  IDENT_COPY,
  IDENT_GRT,
  IDENT_LST,
  IDENT_GRTEQ,
  IDENT_GRTEQ2,
  IDENT_LSTEQ,
  IDENT_LSTEQ2,
  IDENT_PUSH,
  IDENT_POP,
  IDENT_NOT,
  IDENT_EMPTY,
  IDENT_NONE,
  IDENTIFIER_MAX,
  MAIN_OPERATOR_MIN,
  M_OPE_ABSTRACTION_CONDITION,
  M_OPE_ABSTRACTION_TARGET,
  M_OPE_VRCHG,
  M_OPE_DPICO,
  M_OPE_ICON,
  M_OPE_HINT,
  MAIN_OPERATOR_MAX,
  OPTION_OPERATOR_MIN,
  O_OPE_GOUT,
  O_OPE_CHMSG,
  O_OPE_ERMSG,
  O_OPE_TLC,
  O_OPE_HINT,
  kPDE_CONTROLTYPE_UNKNOWN,
  kPDE_CONTROLTYPE_GROUP,
  kPDE_CONTROLTYPE_TEXT,
  kPDE_CONTROLTYPE_MENU,
  kPDE_CONTROLTYPE_CHKBX,
  kPDE_CONTROLTYPE_RADIO,
  kPDE_CONTROLTYPE_EDIT,
  kPDE_CONTROLTYPE_BUTTON,
  kPDE_CONTROLTYPE_MAX
};

enum { kIDENTIFYERS1MCount = 45 };
extern const char *const kIDENTIFYERS1M[kIDENTIFYERS1MCount];

// The code of a vocabulary name (1000 + index), comparing with each name in
// index order, ASCII letters ignoring case when ignoreCase; -1 for NULL or a
// name that is not in the vocabulary.
SInt32 CSTGetIdentifierCode(const char *name, Boolean ignoreCase);
// The same for a CF string; -1 also for a string that is not plain text.
SInt32 CSTGetIdentifierCodeFromCFString(CFStringRef name, Boolean ignoreCase);
// The name of a code (not owned); NULL outside 1000..1044.
const char *CSTGetIdentifierName(SInt32 code);

// ---- Rule records --------------------------------------------------------------------
enum { kCSTFeatureTextSize = 64 };

// One condition, or the Object or Change part of a rule.
typedef struct CSTFeature {
  char FeatureName[kCSTFeatureTextSize];  // UTF-8, NUL-terminated
  char FeatureItem[kCSTFeatureTextSize];  // UTF-8, NUL-terminated
  SInt32 FeatureValue;                    // -1: a text condition / text value change
  SInt32 wNextOp;                         // identifier code; 0 for an empty name
} CSTFeature;

// One action detail of a rule.
typedef struct CSTOption {
  SInt32 instruction;  // O_OPE_GOUT, O_OPE_ERMSG, O_OPE_HINT; 0 for an empty name
  SInt32 id;           // message number: key "HINT_%03d" of the strings table "Localizable"
} CSTOption;

// One rule. Compiled lists are static arrays of these ended by a row whose
// instruction is MAIN_OPERATOR_MIN.
typedef struct CSTRule {
  SInt32 instruction;                // M_OPE_VRCHG, M_OPE_DPICO, M_OPE_HINT; MAIN_OPERATOR_MIN ends a list
  SInt32 lpCondition;                // loaded rules: the condition group's index
  SInt32 NumCondition;               // an SInt8 value; more than 100 counts as 100, negative as none
  const CSTFeature *conditions;      // NumCondition records (loaded: the group's 100 places); NULL = none
  SInt32 iStepOfCondition2nd;        // kept, not used
  const SInt32 *expression;          // tokens ended by IDENT_NONE (loaded: 200 places)
  CSTFeature Object;
  CSTFeature Change;
  SInt32 NumOpt;                     // an SInt8 value; negative counts as none
  const CSTOption *options;          // NumOpt consecutive options; NULL = none
} CSTRule;

// ---- Loaded rule tables -------------------------------------------------------------------
enum {
  kCSTMaxConditionGroups = 100,
  kCSTMaxConditions = 100,
  kCSTMaxExpressions = 100,
  kCSTMaxTokens = 200,
  kCSTMaxRules = 200,
  kCSTMaxOptions = 10
};

// A fixed-capacity table, allocated zero-filled. Counts never exceed the
// capacities. A condition or rule record is present only when its "loaded"
// flag is set. A loaded rule's conditions (its group's 100 places), expression
// (200 places) and options (NumOpt from its first) lie wholly inside this
// table: a rule that would point past the loaded lists is dropped when the
// table is built. Only an end rule (MAIN_OPERATOR_MIN) is kept whatever it
// points at; it then has no conditions or options and an expression that is
// just IDENT_NONE.
typedef struct CSTHelpTable {
  SInt32 groupCount;
  SInt32 conditionCounts[kCSTMaxConditionGroups];
  CSTFeature conditions[kCSTMaxConditionGroups][kCSTMaxConditions];
  SInt32 expressionCount;
  SInt32 expressionLengths[kCSTMaxExpressions];
  SInt32 tokens[kCSTMaxExpressions][kCSTMaxTokens];  // 0 past an expression's length
  SInt32 ruleCount;
  CSTRule rules[kCSTMaxRules];
  SInt32 optionCount;
  CSTOption options[kCSTMaxOptions];
  Boolean conditionLoaded[kCSTMaxConditionGroups][kCSTMaxConditions];
  Boolean ruleLoaded[kCSTMaxRules];
} CSTHelpTable;

// Presence of a record; false for a NULL table or an index outside the capacities.
Boolean CSTHelpTableIsRuleLoaded(const CSTHelpTable *table, SInt32 rule);
Boolean CSTHelpTableIsConditionLoaded(const CSTHelpTable *table, SInt32 group, SInt32 condition);

// ---- Building and finding the tables of a context ----------------------------------------
#define kPDECustomizeCSTFileName "PDECustomize.CST.plist"
#define kPDECustomizeUICSTFileName "PDECustomize.UICST.plist"
#define kPDECustomizeUICSTSection "PrinterInfoPDE"

// Builds the context's CST table (uicst false) or UICST table (true), replacing
// one of that kind that exists. 0 on success, also when the file or the
// section is absent or the session has no context (no table then); -50 when
// the section is malformed: both tables are freed and the failing kind gets a
// table holding only an end rule.
OSStatus PDECoreCreateCSTHelpTableArgument(PMPrintSession session, Boolean uicst);
// The panel key's section of PDECustomize.CST.plist, or "PrinterInfoPDE" of
// PDECustomize.UICST.plist, retained (any type); NULL when the file or the
// section is absent, or the session has no context.
CFDictionaryRef PDECoreCreateCustomDictionaryArgument(PMPrintSession session, Boolean uicst);
// Reads section["CST"] into the context's table of that kind (its rules are
// replaced); 0, or -50 when "CST" is missing, not an array or empty, or the
// table does not exist.
OSStatus iCreateCstTableArgument(CFDictionaryRef section, PMPrintSession session, Boolean uicst);
// True when the rule dictionary has a "Plugin" string that is empty or equals
// the panel key of the session's context ignoring case.
Boolean bIsUsingCSTUIItemDict(CFDictionaryRef rule, PMPrintSession session);
// The table, NULL when not built.
CSTHelpTable *PDECoreGetCSTHelpTablePtrArgument(PMPrintSession session, Boolean uicst);
// Frees both tables of the context; 0 (also without a context).
OSStatus PDECoreDeleteCSTHelpTableArgument(PMPrintSession session);

// The rules' part of the core: the two tables, freed with the context.
extern const PDECorePartOps kRuleTablesPart;

#ifdef __cplusplus
}
#endif

#endif
