/*
 * Checks the two-way mapping between rule identifier names and their numeric codes. A name goes in
 * as a C string or CFString with a flag for ignoring case, and the code comes back, or -1 when
 * nothing matches. The reverse lookup turns a code into its name, or a null pointer outside 1000
 * to 1044. The tests share no state and can run in any order.
 */
#include "rule_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Codes the rule files and the compiled rule lists rely on.
TEST(RuleVocabulary, NamesHaveTheirFixedCodes) {
  struct Case {
    const char *name;
    SInt32 code;
  } cases[] = {
      {"IDENTIFIER_MIN", 1000},   {"IDENT_RPD", 1001},     {"IDENT_AND", 1003},
      {"IDENT_OR", 1004},         {"IDENT_EQU", 1005},     {"IDENT_NEQU", 1006},
      {"IDENT_EVENT", 1007},      {"IDENT_COPY", 1009},    {"IDENT_GRT", 1010},
      {"IDENT_LSTEQ2", 1015},     {"IDENT_PUSH", 1016},    {"IDENT_POP", 1017},
      {"IDENT_NOT", 1018},        {"IDENT_EMPTY", 1019},   {"IDENT_NONE", 1020},
      {"MAIN_OPERATOR_MIN", 1022}, {"M_OPE_VRCHG", 1025},  {"M_OPE_DPICO", 1026},
      {"M_OPE_ICON", 1027},       {"M_OPE_HINT", 1028},    {"MAIN_OPERATOR_MAX", 1029},
      {"O_OPE_GOUT", 1031},       {"O_OPE_ERMSG", 1033},   {"O_OPE_HINT", 1035},
      {"kPDE_CONTROLTYPE_UNKNOWN", 1036}, {"kPDE_CONTROLTYPE_BUTTON", 1043},
      {"kPDE_CONTROLTYPE_MAX", 1044},
  };
  // Both case modes must accept the exact spelling, and the code must lead back to that same
  // spelling.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CSTGetIdentifierCode(c.name, false), c.code);
    EXPECT_EQ(CSTGetIdentifierCode(c.name, true), c.code);
    ASSERT_NE(CSTGetIdentifierName(c.code), nullptr);
    EXPECT_STREQ(CSTGetIdentifierName(c.code), c.name);
  }
  // Every index round-trips, and the enumeration agrees with the names.
  for (SInt32 i = 0; i < kIDENTIFYERS1MCount; ++i) {
    // The code is 1000 plus the position in the array, so inserting or reordering a name shifts
    // the codes after it; IDENT_NONE, for example, has to stay at index 20.
    EXPECT_EQ(CSTGetIdentifierCode(kIDENTIFYERS1M[i], false), 1000 + i) << kIDENTIFYERS1M[i];
  }
  // The next test takes its expected codes from the enumeration, so these literals tie the
  // enumeration to fixed numbers.
  EXPECT_EQ(IDENT_NONE, 1020);
  EXPECT_EQ(O_OPE_HINT, 1035);
  EXPECT_EQ(kPDE_CONTROLTYPE_MAX, 1044);
}

TEST(RuleVocabulary, CaseAndUnknownNames) {
  struct Case {
    const char *name;
    SInt32 exact, ignoringCase;
  } cases[] = {
      {"ident_equ", -1, IDENT_EQU},
      {"Ident_None", -1, IDENT_NONE},
      {"KPDE_CONTROLTYPE_MENU", -1, kPDE_CONTROLTYPE_MENU},
      {"IDENT_EQ", -1, -1},       // a prefix is not a name
      {"IDENT_EQUX", -1, -1},     // nor a longer word
      {"IDENT_EQU ", -1, -1},     // trailing space counts
      {"", -1, -1},
      {"1005", -1, -1},
      {"IDENT_\xC3\x89QU", -1, -1},  // only ASCII letters fold
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CSTGetIdentifierCode(c.name, false), c.exact);
    EXPECT_EQ(CSTGetIdentifierCode(c.name, true), c.ignoringCase);
  }
  EXPECT_EQ(CSTGetIdentifierCode(nullptr, true), -1);
  // 999 and 1045 lie one step outside the two ends of the valid range.
  EXPECT_EQ(CSTGetIdentifierName(999), nullptr);
  EXPECT_EQ(CSTGetIdentifierName(1045), nullptr);
  EXPECT_EQ(CSTGetIdentifierName(-1), nullptr);
}

TEST(RuleVocabulary, CFStringNames) {
  EXPECT_EQ(CSTGetIdentifierCodeFromCFString(CFSTR("o_ope_hint"), true), O_OPE_HINT);
  EXPECT_EQ(CSTGetIdentifierCodeFromCFString(CFSTR("o_ope_hint"), false), -1);
  EXPECT_EQ(CSTGetIdentifierCodeFromCFString(nullptr, true), -1);
  // Longer than any buffer a name needs: no match, no overrun.
  std::string longName(500, 'A');
  CFStringRef s = CFStringCreateWithCString(nullptr, longName.c_str(), kCFStringEncodingUTF8);
  EXPECT_EQ(CSTGetIdentifierCodeFromCFString(s, true), -1);
  CFRelease(s);
  // Not a string at all.
  SInt32 v = 1005;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
  // The number holds 1005, the code of IDENT_EQU, so -1 also shows that a numeric value is not
  // accepted as a code.
  EXPECT_EQ(CSTGetIdentifierCodeFromCFString(reinterpret_cast<CFStringRef>(n), true), -1);
  CFRelease(n);
}

}  // namespace
