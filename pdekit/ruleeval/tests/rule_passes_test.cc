// The rule passes a pane runs on every update, in the pane's order: the
// compiled rules (after re-enabling the pane), the UICST rules, the CST rules
// when the UICST pass reported nothing, then the PPD's UIConstraints.
#include "ruleeval_test_support.h"

namespace ruleevaltest {
namespace {

using tessaro::carbon::ScriptedUser;

const CSTFeature kAlways = Feature("TSDuplex", "Simplex", -1, IDENT_EQU);
const CSTOption kGrey = {O_OPE_GOUT, 0};

// One rule dictionary of a rule list.
std::string RuleXML(const std::string &instruction, long long group, long long expression, long long numCondition,
                    const std::string &object, const std::string &change, long long lpOpt, long long numOpt,
                    const std::string &plugin = "") {
  std::vector<std::pair<std::string, std::string>> keys = {{"Change", change},
                                                           {"Object", object},
                                                           {"instruction", PlistString(instruction)},
                                                           {"iStepOfCondition2nd", PlistInt(0)},
                                                           {"lpCondition", PlistInt(group)},
                                                           {"lpCondition2nd", PlistInt(expression)},
                                                           {"lpOpt", PlistInt(lpOpt)},
                                                           {"NumCondition", PlistInt(numCondition)},
                                                           {"NumOpt", PlistInt(numOpt)}};
  if (!plugin.empty()) keys.emplace_back("Plugin", PlistString(plugin == "*" ? "" : plugin));
  return PlistDict(keys);
}

std::string Tokens(const std::vector<std::string> &tokens) {
  std::vector<std::string> t;
  for (const auto &s : tokens) t.push_back(PlistString(s));
  return PlistArray(t);
}

std::string Options(const std::vector<std::pair<std::string, long long>> &options) {
  std::vector<std::string> o;
  for (const auto &[i, id] : options) o.push_back(PlistDict({{"instruction", PlistString(i)}, {"id", PlistInt(id)}}));
  return PlistArray(o);
}

std::string Section(const std::vector<std::string> &groups, const std::vector<std::string> &expressions,
                    const std::string &options, const std::vector<std::string> &rules) {
  return PlistDict({{"CONDITIONS", PlistArray(groups)},
                    {"CONDITIONS2ND", PlistArray(expressions)},
                    {"OPTION", options},
                    {"CST", PlistArray(rules)}});
}

class Passes : public PaneMachine {
 public:
  // A pane update as the panes run it; the status of the loaded-rule passes.
  SInt32 PaneUpdate(const CSTRule *compiled) {
    Solid(compiled, &hint_);
    SInt32 status = 0;
    if (PDECoreGetCSTHelpTablePtrArgument(session_, true)) status = Plist(true, &hint_);
    if (PDECoreGetCSTHelpTablePtrArgument(session_, false) && status == 0) status = Plist(false, &hint_);
    PPDPassOverPane();
    return status;
  }
};

// The shared pieces of the rule lists below: condition groups and expressions.
const std::vector<std::string> kGroups = {
    PlistArray({PlistFeature("Staple", "None", -1, "IDENT_EQU")}),       // 0
    PlistArray({PlistFeature("TSDuplex", "Simplex", -1, "IDENT_EQU")}),  // 1
    PlistArray({PlistFeature("SupportPageSize", "OtherPSize", -1, "IDENT_EQU")}),  // 2
    PlistArray({PlistFeature("Staple", "None", -1, "NOT_AN_OPERATOR")}),  // 3: dropped at load
};
const std::vector<std::string> kExpressions = {Tokens({"0", "IDENT_NONE"})};

TEST_F(Passes, LoadedPassKeepsTheFirstValueReadForAKeyword) {
  // Rule 0 reads Staple (None); rule 1 sets it to Two; rule 2 still sees None
  // and greys out Fold. A compiled pass of the same rules sees Two.
  WriteCST(Section(kGroups, kExpressions, Options({{"O_OPE_GOUT", 0}}),
                   {RuleXML("M_OPE_HINT", 0, 0, 1, PlistFeature("Staple", "", -1, ""), PlistFeature("", "", 0, ""), 0,
                            0),
                    RuleXML("M_OPE_VRCHG", 1, 0, 1, PlistFeature("Staple", "Two", -1, "IDENT_EVENT"),
                            PlistFeature("", "Changed", -1, ""), 0, 0),
                    RuleXML("M_OPE_VRCHG", 0, 0, 1, PlistFeature("Fold", "", -1, ""), PlistFeature("", "", -1, ""),
                            0, 1)}));
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), 0);
  EXPECT_EQ(Plist(false, &hint_), 0);
  EXPECT_EQ(Ticket("Staple"), "Two");
  EXPECT_EQ(Value(kStapleID), 3);
  EXPECT_FALSE(Enabled(kFoldID)) << "rule 2 saw the value rule 0 read";

  TearDown();
  SetUp();
  CompiledRules rules;
  rules.Add(M_OPE_HINT, {Feature("Staple", "None", -1, IDENT_EQU)}, Feature("Staple", "", -1, 0),
            Feature("", "", 0, 0), {});
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("Staple", "Two", -1, IDENT_EVENT), Feature("", "Changed", -1, 0), {});
  rules.Add(M_OPE_VRCHG, {Feature("Staple", "None", -1, IDENT_EQU)}, Feature("Fold", "", -1, 0),
            Feature("", "", -1, 0), {kGrey});
  EXPECT_EQ(Solid(rules.data()), 0);
  EXPECT_EQ(Ticket("Staple"), "Two");
  EXPECT_TRUE(Enabled(kFoldID)) << "a compiled pass reads the ticket as it is";
}

TEST_F(Passes, SupportPageSizeIsReadAfreshAndDroppedGroupsNeverHold) {
  SetTicket("SupportPageSize", "Off");
  WriteCST(Section(kGroups, kExpressions, Options({{"O_OPE_GOUT", 0}}),
                   {// Reads SupportPageSize (Off): does not hold, but a cache would keep "Off".
                    RuleXML("M_OPE_VRCHG", 2, 0, 1, PlistFeature("Staple", "", -1, ""), PlistFeature("", "", -1, ""),
                            0, 1),
                    RuleXML("M_OPE_VRCHG", 1, 0, 1, PlistFeature("SupportPageSize", "OtherPSize", -1, "IDENT_EVENT"),
                            PlistFeature("", "Changed", -1, ""), 0, 0),
                    RuleXML("M_OPE_VRCHG", 2, 0, 1, PlistFeature("Fold", "", -1, ""), PlistFeature("", "", -1, ""),
                            0, 1),
                    // Group 3 was dropped at load: the rule never acts.
                    RuleXML("M_OPE_VRCHG", 3, 0, 1, PlistFeature("Binding", "", -1, ""),
                            PlistFeature("", "", -1, ""), 0, 1)}));
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), 0);
  EXPECT_EQ(Plist(false), 0);
  EXPECT_TRUE(Enabled(kStapleID));
  EXPECT_FALSE(Enabled(kFoldID));
  EXPECT_TRUE(Enabled(kBindingID));
}

TEST_F(Passes, ErrorInTheUICSTPassSkipsTheCSTPass) {
  struct Case {
    const char *what;
    long long uicstMessage;  // message id of the UICST rule's error option
    SInt32 expectedStatus;
    size_t alerts;
    bool cstRan;
  } cases[] = {
      {"UICST alert: -1, CST rules not run", 4, -1, 1, false},
      {"UICST message untranslated: 0, CST rules run", 7, 0, 0, true},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    ScriptedUser user;
    if (c.alerts) user.AnswerAlert(kAlertStdAlertOKButton);
    WriteUICST(Section(kGroups, kExpressions, Options({{"O_OPE_ERMSG", c.uicstMessage}}),
                       {RuleXML("M_OPE_VRCHG", 1, 0, 1, PlistFeature("Staple", "", -1, ""),
                                PlistFeature("", "", -1, ""), 0, 1, "finishing"),
                        // Meant for another panel: never read into this table.
                        RuleXML("M_OPE_VRCHG", 1, 0, 1, PlistFeature("Binding", "", -1, ""),
                                PlistFeature("", "", -1, ""), 0, 1, "Tray")}));
    WriteCST(Section(kGroups, kExpressions, Options({{"O_OPE_GOUT", 0}}),
                     {RuleXML("M_OPE_VRCHG", 1, 0, 1, PlistFeature("Fold", "", -1, ""), PlistFeature("", "", -1, ""),
                              0, 1)}));
    ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), 0);
    ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, true), 0);
    ASSERT_EQ(PDECoreGetCSTHelpTablePtrArgument(session_, true)->ruleCount, 1);
    EXPECT_EQ(PaneUpdate(nullptr), c.expectedStatus) << c.what;
    EXPECT_EQ(user.AlertsSeen().size(), c.alerts) << c.what;
    EXPECT_EQ(!Enabled(kFoldID), c.cstRan) << c.what;
    EXPECT_TRUE(Enabled(kBindingID)) << c.what;
  }
}

TEST_F(Passes, CompiledPassStatusAndReenabling) {
  ScriptedUser user;
  user.AnswerAlert(kAlertStdAlertOKButton);
  // The alert rule comes first; a later rule that reports nothing does not clear the status.
  CompiledRules rules;
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("Staple", "", -1, 0), Feature("", "", -1, 0), {{O_OPE_ERMSG, 4}});
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("Fold", "", -1, 0), Feature("", "", -1, 0), {kGrey});
  rules.Add(M_OPE_ICON, {kAlways}, Feature("Binding", "", -1, 0), Feature("", "", -1, 0), {kGrey});
  EXPECT_EQ(Solid(rules.data(), &hint_), -1);
  EXPECT_FALSE(Enabled(kFoldID));
  EXPECT_TRUE(Enabled(kBindingID)) << "instructions the engine does not carry out do nothing";
  // The next update re-enables what the last one greyed out and resets the hint.
  PDECoreCSTHelpDisplayArgument(CFSTR("old hint"), session_, &hint_);
  EXPECT_EQ(Solid(nullptr, &hint_), 0);
  EXPECT_TRUE(Enabled(kFoldID));
  EXPECT_EQ(StaticText(hintText_), "Choose the finishing.");
  EXPECT_EQ(user.AlertsSeen().size(), 1u);
}

TEST_F(Passes, EmptyMissingAndMalformedTablesDoNothing) {
  // No tables at all.
  EXPECT_EQ(Plist(false), 0);
  EXPECT_EQ(Plist(true), 0);
  // A malformed section leaves an end-only table.
  WriteCST(PlistDict({{"CONDITIONS", PlistArray({})}}));
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), -50);
  ASSERT_NE(PDECoreGetCSTHelpTablePtrArgument(session_, false), nullptr);
  EXPECT_EQ(Plist(false), 0);
  // A compiled list that is only the end row, and rules with nothing to act on.
  CompiledRules none;
  EXPECT_EQ(Solid(none.data()), 0);
  CompiledRules odd;
  odd.Add(M_OPE_VRCHG, {kAlways}, Feature("NoSuchOption", "", 2, IDENT_EVENT), Feature("", "x", -1, 0),
          {kGrey, {O_OPE_TLC, 0}});
  odd.Add(M_OPE_DPICO, {kAlways}, Feature("NoControl", "", -1, 0), Feature("NoControl", "", 1, 0), {kGrey});
  odd.Add(M_OPE_HINT, {kAlways}, Feature("Missing", "", -1, 0), Feature("", "", 0, 0), {{O_OPE_HINT, 1}});
  odd.Add(0, {kAlways}, Feature("Staple", "", -1, 0), Feature("", "", 0, 0), {kGrey});
  EXPECT_EQ(Solid(odd.data(), &hint_), 0);
  EXPECT_TRUE(Enabled(kStapleID));
  // Nothing in hand at all.
  EXPECT_EQ(UpdateUIConstraintsSOLIDArgument(nullptr, 0, odd.data(), nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(UpdateUIConstraintsPLISTArgument(nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, false), 0);
  // A rule that is not one of the table's is refused by the loaded-rule matcher.
  CSTRule stray = odd.data()[0];
  EXPECT_FALSE(bMatchConditionWithPlistArgument(rows_.data(), 0, &stray, keys_.data(), keyCount_, window_, nullptr,
                                                session_, false));
}

TEST_F(Passes, PaneUpdateComposesAllFourPasses) {
  // The compiled rules change Staple to Two; the CST rule sees it and greys
  // out Binding; the PPD constraint of BookletL then takes Two away.
  WriteCST(Section({PlistArray({PlistFeature("Staple", "Two", -1, "IDENT_EQU")})}, kExpressions,
                   Options({{"O_OPE_GOUT", 0}}),
                   {RuleXML("M_OPE_VRCHG", 0, 0, 1, PlistFeature("Binding", "", -1, ""), PlistFeature("", "", -1, ""),
                            0, 1)}));
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), 0);
  SetTicket("TSDuplex", "BookletL");
  Select(kDuplexID, 3);
  CompiledRules rules;
  rules.Add(M_OPE_VRCHG, {Feature("TSDuplex", "BookletL", -1, IDENT_EQU)}, Feature("Staple", "", 3, IDENT_EVENT),
            Feature("", "Changed", -1, 0), {});
  EXPECT_EQ(PaneUpdate(rules.data()), 0);
  EXPECT_FALSE(Enabled(kBindingID));
  EXPECT_FALSE(ItemEnabled(kStapleID, 3));
  EXPECT_EQ(Value(kStapleID), 1);
  EXPECT_EQ(Ticket("Staple"), "None");
  // The next update starts over: re-enabled, then the same again.
  EXPECT_EQ(PaneUpdate(rules.data()), 0);
  EXPECT_FALSE(ItemEnabled(kStapleID, 3));
  EXPECT_EQ(Ticket("Staple"), "None");
}

}  // namespace
}  // namespace ruleevaltest
