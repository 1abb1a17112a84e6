// The sample model package's rule lists load cleanly for every panel.
#include "rules_test_support.h"

namespace {

using namespace rulestest;

class ModelRuleLists : public RulesMachine, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    RulesMachine::SetUp();
    std::filesystem::create_directories(base + "/root/Library/Printers/TESSARO");
    std::filesystem::create_directory_symlink(TESSARO_MODEL_DIR, base + "/root/Library/Printers/TESSARO/V380");
  }
};

// Every record a rule relies on was loaded: a typo in the sample lists (a
// misspelt operator, a missing key, a reference past the lists) shows here.
void ExpectSound(const CSTHelpTable *t) {
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->ruleCount, 0);
  for (SInt32 i = 0; i < t->ruleCount; ++i) {
    SCOPED_TRACE("rule " + std::to_string(i));
    ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, i));
    const CSTRule &r = t->rules[i];
    EXPECT_TRUE(r.instruction == M_OPE_VRCHG || r.instruction == M_OPE_DPICO || r.instruction == M_OPE_HINT ||
                r.instruction == M_OPE_ICON);
    ASSERT_GT(r.NumCondition, 0);
    ASSERT_NE(r.conditions, nullptr);
    EXPECT_LE(r.NumCondition, t->conditionCounts[r.lpCondition]);
    for (SInt32 j = 0; j < r.NumCondition; ++j) {
      EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, r.lpCondition, j));
      EXPECT_NE(r.conditions[j].FeatureName[0], '\0');
      EXPECT_TRUE(r.conditions[j].wNextOp == IDENT_EQU || r.conditions[j].wNextOp == IDENT_NEQU);
    }
    // The expression ends, and names only the rule's own conditions.
    bool ended = false;
    for (SInt32 k = 0; k < kCSTMaxTokens && !ended; ++k) {
      SInt32 token = r.expression[k];
      if (token == IDENT_NONE) {
        ended = true;
      } else if (token < IDENTIFIER_MIN) {
        EXPECT_LT(token, r.NumCondition);
      }
    }
    EXPECT_TRUE(ended);
    ASSERT_GT(r.NumOpt, 0);
    ASSERT_NE(r.options, nullptr);
    for (SInt32 o = 0; o < r.NumOpt; ++o) EXPECT_NE(r.options[o].instruction, 0);
    EXPECT_NE(r.Object.FeatureName[0], '\0');
  }
}

TEST_P(ModelRuleLists, BothListsLoadForThePanel) {
  OpenSession(GetParam());
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
  {
    SCOPED_TRACE("CST");
    ExpectSound(PDECoreGetCSTHelpTablePtrArgument(session, false));
  }
  {
    SCOPED_TRACE("UICST");
    ExpectSound(PDECoreGetCSTHelpTablePtrArgument(session, true));
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, ModelRuleLists, ::testing::Values("Finishing", "Imaging", "Tray", "Cover"));

// The shared list gives each panel its own rules and the ones for all.
TEST_F(ModelRuleLists, UICSTRulesArePickedPerPanel) {
  struct Case {
    const char *panel;
    SInt32 rules;
  } cases[] = {{"Finishing", 3}, {"Imaging", 2}, {"Tray", 2}, {"Cover", 3}, {"Output", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.panel);
    OpenSession(c.panel);
    ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
    const CSTHelpTable *t = PDECoreGetCSTHelpTablePtrArgument(session, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ruleCount, c.rules);
    // The Output panel has no section in the CST list.
    EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
    EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false) != nullptr, std::string(c.panel) != "Output");
    CloseSession();
  }
}

}  // namespace
