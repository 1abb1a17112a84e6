// The identifier vocabulary of the rule language.
#include "rule_tables.h"

#include <cstring>

// Turns the rule language's names into number codes and back. A name's place in this array is its
// code less IDENTIFIER_MIN, so IDENT_AND at index 3 has the code IDENTIFIER_MIN + 3, and no second
// table is kept. Both lookups by name end in one linear scan here, while the way back is plain
// indexing. Entries must therefore stand in the order of the codes, and a new name needs its code
// at the same place.
const char *const kIDENTIFYERS1M[kIDENTIFYERS1MCount] = {
    "IDENTIFIER_MIN",
    "IDENT_RPD",
    "IDENT_LPD",
    "IDENT_AND",
    "IDENT_OR",
    "IDENT_EQU",
    "IDENT_NEQU",
    "IDENT_EVENT",
    "IDENT_INVALID",
    "IDENT_COPY",
    "IDENT_GRT",
    "IDENT_LST",
    "IDENT_GRTEQ",
    "IDENT_GRTEQ2",
    "IDENT_LSTEQ",
    "IDENT_LSTEQ2",
    "IDENT_PUSH",
    "IDENT_POP",
    "IDENT_NOT",
    "IDENT_EMPTY",
    "IDENT_NONE",
    "IDENTIFIER_MAX",
    "MAIN_OPERATOR_MIN",
    "M_OPE_ABSTRACTION_CONDITION",
    "M_OPE_ABSTRACTION_TARGET",
    "M_OPE_VRCHG",
    "M_OPE_DPICO",
    "M_OPE_ICON",
    "M_OPE_HINT",
    "MAIN_OPERATOR_MAX",
    "OPTION_OPERATOR_MIN",
    "O_OPE_GOUT",
    "O_OPE_CHMSG",
    "O_OPE_ERMSG",
    "O_OPE_TLC",
    "O_OPE_HINT",
    "kPDE_CONTROLTYPE_UNKNOWN",
    "kPDE_CONTROLTYPE_GROUP",
    "kPDE_CONTROLTYPE_TEXT",
    "kPDE_CONTROLTYPE_MENU",
    "kPDE_CONTROLTYPE_CHKBX",
    "kPDE_CONTROLTYPE_RADIO",
    "kPDE_CONTROLTYPE_EDIT",
    "kPDE_CONTROLTYPE_BUTTON",
    "kPDE_CONTROLTYPE_MAX",
};

// Ties the last code to the last index, so adding to one side alone stops the build. Order between
// the ends is kept by hand.
static_assert(static_cast<int>(kPDE_CONTROLTYPE_MAX) == static_cast<int>(IDENTIFIER_MIN) + kIDENTIFYERS1MCount - 1,
              "the codes follow the vocabulary's order");

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case folding by ASCII letters only: the names are ASCII, and the rule files
// must not match differently by the user's locale.
bool EqualIgnoringCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (AsciiLower(*a) != AsciiLower(*b)) return false;
  }
  // At least one text has ended here, so this is true only when both have: IDENT_LST against
  // IDENT_LSTEQ compares a terminator with 'E' and fails.
  return *a == *b;
}

}  // namespace

SInt32 CSTGetIdentifierCode(const char *name, Boolean ignoreCase) {
  if (name == nullptr) return -1;
  for (SInt32 i = 0; i < kIDENTIFYERS1MCount; ++i) {
    bool same = ignoreCase ? EqualIgnoringCase(name, kIDENTIFYERS1M[i]) : std::strcmp(name, kIDENTIFYERS1M[i]) == 0;
    if (same) return IDENTIFIER_MIN + i;
  }
  return -1;
}

SInt32 CSTGetIdentifierCodeFromCFString(CFStringRef name, Boolean ignoreCase) {
  // Values from a property list may be of any type, and the string calls below need a real
  // CFString.
  if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return -1;
  // Longer than any name of the vocabulary: the conversion fails, no match.
  char buffer[64];
  if (!CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8)) return -1;
  return CSTGetIdentifierCode(buffer, ignoreCase);
}

const char *CSTGetIdentifierName(SInt32 code) {
  // Checked on both sides before the subtraction below is used as an index.
  if (code < IDENTIFIER_MIN || code >= static_cast<SInt32>(IDENTIFIER_MIN) + kIDENTIFYERS1MCount) return nullptr;
  return kIDENTIFYERS1M[code - IDENTIFIER_MIN];
}
