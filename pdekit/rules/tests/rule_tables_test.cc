// Loading rule lists into a context's tables: the file format, the fixed
// limits, malformed entries and sections, and the tables' life.
#include "rules_test_support.h"

#include <cstring>

namespace {

using namespace rulestest;

// Exercises the rule loader from written file to finished table. Each test composes property-list
// text from small builders, writes it as the CST or the UICST list, has the table built for a
// print session, and then reads counts, records and loaded flags straight from that table. The CST
// list is split by panel, while UICST rules choose their panels through "Plugin". A default
// SectionLists loads as it stands, so a test changes just the list it is about. A table must be
// built before it is read, and building again or deleting ends the old one.
std::string Cond(const std::string &name = "TSDuplex", const std::string &item = "BookletL", long long value = -1,
                 const std::string &op = "IDENT_EQU") {
  return Feature(name, item, value, op);
}

// The instruction goes in as text and is not checked here, so a test can also write names that the
// vocabulary lacks.
std::string Option(const std::string &instruction, long long id) {
  return Dict({{"instruction", Str(instruction)}, {"id", Int(id)}});
}

// The session is opened on the Finishing panel, so the "Finishing" section of the CST list
// applies, and UICST rules are taken when "Plugin" matches that name or is empty.
class RuleTables : public RulesMachine {
 protected:
  void SetUp() override {
    RulesMachine::SetUp();
    OpenSession("Finishing");
  }
};

// ---- A well-formed section -----------------------------------------------------------

TEST_F(RuleTables, LoadsEveryListOfASection) {
  SectionLists lists;
  // The two groups differ in size, 2 and 1, so a count stored under the wrong group would show.
  lists.conditions = Array({
      Array({Cond("TSDuplex", "BookletL", -1, "IDENT_EQU"), Cond("Staple", "", 2, "IDENT_GRT")}),
      Array({Cond("Combination", "2in1", -1, "IDENT_NEQU")}),
  });
  // Operands are condition indexes written as decimal text, and operators are vocabulary names.
  // The second expression adds a part enclosed by IDENT_PUSH and IDENT_POP, and both close with
  // IDENT_NONE.
  lists.expressions = Array({
      Array({Str("0"), Str("1"), Str("IDENT_AND"), Str("IDENT_NONE")}),
      Array({Str("0"), Str("IDENT_PUSH"), Str("1"), Str("2"), Str("IDENT_OR"), Str("IDENT_POP"), Str("IDENT_AND"),
             Str("IDENT_NONE")}),
  });
  lists.options = Array({Option("O_OPE_GOUT", 0), Option("O_OPE_HINT", 1), Option("O_OPE_ERMSG", 2),
                        Option("O_OPE_HINT", 3), Option("O_OPE_ERMSG", 4)});
  // The numbers after the instruction are lpCondition, lpCondition2nd, NumCondition, lpOpt and
  // NumOpt: group 1, expression 1, one condition, and two options starting at option 3.
  RuleKeys hint = Rule("M_OPE_HINT", 1, 1, 1, 3, 2);
  hint.set("Object", Feature("Combination", "TrayList", 5, "")).set("Change", Feature("Combination", "", -1, ""));
  lists.rules = Array({Rule("M_OPE_VRCHG", 0, 0, 2, 0, 1).xml(), hint.xml()});

  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->groupCount, 2);
  EXPECT_EQ(t->conditionCounts[0], 2);
  EXPECT_EQ(t->conditionCounts[1], 1);
  EXPECT_STREQ(t->conditions[0][1].FeatureName, "Staple");
  EXPECT_STREQ(t->conditions[0][1].FeatureItem, "");
  EXPECT_EQ(t->conditions[0][1].FeatureValue, 2);
  EXPECT_EQ(t->conditions[0][1].wNextOp, IDENT_GRT);
  EXPECT_EQ(t->conditions[1][0].wNextOp, IDENT_NEQU);
  EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 0, 1));
  // Group 0 has conditions 0 and 1, so index 2 is the first one past its end.
  EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 0, 2));

  EXPECT_EQ(t->expressionCount, 2);
  EXPECT_EQ(t->expressionLengths[1], 8);
  // Eight tokens were written and nine are compared: the last 0 shows that the slot after
  // IDENT_NONE was left alone.
  const SInt32 second[] = {0, IDENT_PUSH, 1, 2, IDENT_OR, IDENT_POP, IDENT_AND, IDENT_NONE, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t->tokens[1][i], second[i]) << i;

  EXPECT_EQ(t->optionCount, 5);
  EXPECT_EQ(t->options[4].instruction, O_OPE_ERMSG);
  EXPECT_EQ(t->options[4].id, 4);

  ASSERT_EQ(t->ruleCount, 2);
  ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, 0));
  ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, 1));
  const CSTRule &r0 = t->rules[0];
  EXPECT_EQ(r0.instruction, M_OPE_VRCHG);
  EXPECT_EQ(r0.NumCondition, 2);
  // The addresses are compared, not the contents. A rule points into its table's own arrays, so
  // these pointers are good only as long as the table is.
  EXPECT_EQ(r0.conditions, t->conditions[0]);
  EXPECT_EQ(r0.expression, t->tokens[0]);
  // This 7, like the Staple, Off and IDENT_EVENT below, is not set in this test. They are what
  // Rule() fills in when nothing overrides them.
  EXPECT_EQ(r0.iStepOfCondition2nd, 7);
  EXPECT_STREQ(r0.Object.FeatureName, "Staple");
  EXPECT_STREQ(r0.Change.FeatureItem, "Off");
  EXPECT_EQ(r0.Change.wNextOp, IDENT_EVENT);
  EXPECT_EQ(r0.NumOpt, 1);
  EXPECT_EQ(r0.options, &t->options[0]);
  // NumOpt 2 from lpOpt 3: options 3 and 4 of the list.
  const CSTRule &r1 = t->rules[1];
  EXPECT_EQ(r1.instruction, M_OPE_HINT);
  EXPECT_EQ(r1.lpCondition, 1);
  EXPECT_EQ(r1.conditions, t->conditions[1]);
  EXPECT_EQ(r1.expression, t->tokens[1]);
  EXPECT_STREQ(r1.Object.FeatureItem, "TrayList");
  EXPECT_EQ(r1.Object.FeatureValue, 5);
  // The empty operator text given for Object above is stored as 0, not as a vocabulary code.
  EXPECT_EQ(r1.Object.wNextOp, 0);
  ASSERT_EQ(r1.NumOpt, 2);
  EXPECT_EQ(r1.options, &t->options[3]);
  EXPECT_EQ(r1.options[0].id, 3);
  EXPECT_EQ(r1.options[1].id, 4);
  EXPECT_FALSE(CSTHelpTableIsRuleLoaded(t, 2));
}

// ---- The fixed limits, at and past each bound ------------------------------------------

struct LimitCase {
  // Selects the list to fill, and with it the checks to run, by comparing text in the test body.
  const char *what;
  int n;  // entries written
};
// GoogleTest finds this by its name and argument type and uses it to print the parameter, which
// would otherwise appear as raw bytes.
void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.what << " x" << c.n; }

class RuleTableLimits : public RuleTables, public ::testing::WithParamInterface<LimitCase> {};

// Each list written with n entries, the entry at index i carrying i where it
// can, so the test sees which entries were kept.
TEST_P(RuleTableLimits, KeepsAtMostTheLimit) {
  const LimitCase c = GetParam();
  // Made a std::string so that the comparisons below look at the text and not at the pointers.
  const std::string what = c.what;
  SectionLists lists;
  if (what == "groups") {
    std::vector<std::string> groups;
    for (int i = 0; i < c.n; ++i) groups.push_back(Array({Cond("G", "", i, "IDENT_EQU")}));
    lists.conditions = Array(groups);
  } else if (what == "conditions") {
    std::vector<std::string> conds;
    for (int i = 0; i < c.n; ++i) conds.push_back(Cond("C", "", i, "IDENT_EQU"));
    lists.conditions = Array({Array(conds)});
  } else if (what == "expressions") {
    std::vector<std::string> exprs;
    // The first token repeats the entry's index. With 150 entries the last one kept is entry 99
    // and reads 99, whereas entry 149 would read 49.
    for (int i = 0; i < c.n; ++i) exprs.push_back(Array({Str(std::to_string(i % 100)), Str("IDENT_NONE")}));
    lists.expressions = Array(exprs);
  } else if (what == "tokens") {
    std::vector<std::string> tokens;
    // Runs from 1 to 99 and is never 0, so a written token can't be mistaken for an untouched
    // slot.
    for (int i = 0; i < c.n; ++i) tokens.push_back(Str(std::to_string(i % 99 + 1)));
    lists.expressions = Array({Array(tokens)});
  } else if (what == "rules") {
    std::vector<std::string> rules;
    // The step number serves as a serial number, since the loader stores it as written and no
    // reference check depends on it.
    for (int i = 0; i < c.n; ++i) rules.push_back(Rule().set("iStepOfCondition2nd", Int(i)).xml());
    lists.rules = Array(rules);
  } else if (what == "options") {
    std::vector<std::string> opts;
    for (int i = 0; i < c.n; ++i) opts.push_back(Option("O_OPE_HINT", i));
    lists.options = Array(opts);
  }
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  if (what == "groups") {
    // The limits in these branches are plain numbers and not the loader's constants, so a changed
    // limit fails here instead of passing along with the constant.
    int kept = std::min(c.n, 100);
    EXPECT_EQ(t->groupCount, kept);
    EXPECT_EQ(t->conditions[kept - 1][0].FeatureValue, kept - 1);
    EXPECT_EQ(t->conditionCounts[kept - 1], 1);
  } else if (what == "conditions") {
    int kept = std::min(c.n, 100);
    EXPECT_EQ(t->conditionCounts[0], kept);
    EXPECT_EQ(t->conditions[0][kept - 1].FeatureValue, kept - 1);
    EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 0, kept - 1));
    // Nothing spilled into the next group.
    EXPECT_EQ(t->conditionCounts[1], 0);
    EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 1, 0));
    EXPECT_STREQ(t->conditions[1][0].FeatureName, "");
  } else if (what == "expressions") {
    int kept = std::min(c.n, 100);
    EXPECT_EQ(t->expressionCount, kept);
    EXPECT_EQ(t->expressionLengths[kept - 1], 2);
    EXPECT_EQ(t->tokens[kept - 1][0], (kept - 1) % 100);
  } else if (what == "tokens") {
    int kept = std::min(c.n, 200);
    EXPECT_EQ(t->expressionLengths[0], kept);
    // With 200 kept, index 199 must hold 199 % 99 + 1 = 2. For 300 written tokens the same value
    // is expected, as the surplus is dropped from the end.
    EXPECT_EQ(t->tokens[0][kept - 1], (kept - 1) % 99 + 1);
    EXPECT_EQ(t->tokens[1][0], 0);  // the next expression is untouched
  } else if (what == "rules") {
    int kept = std::min(c.n, 200);
    EXPECT_EQ(t->ruleCount, kept);
    EXPECT_TRUE(CSTHelpTableIsRuleLoaded(t, kept - 1));
    EXPECT_EQ(t->rules[kept - 1].iStepOfCondition2nd, kept - 1);
    EXPECT_FALSE(CSTHelpTableIsRuleLoaded(t, kept));  // also false past the capacity
    // The option list behind the rules is untouched.
    EXPECT_EQ(t->optionCount, 1);
    EXPECT_EQ(t->options[0].instruction, O_OPE_GOUT);
    EXPECT_EQ(t->options[1].instruction, 0);
  } else if (what == "options") {
    int kept = std::min(c.n, 10);
    EXPECT_EQ(t->optionCount, kept);
    EXPECT_EQ(t->options[kept - 1].id, kept - 1);
    // The condition records behind the options are untouched.
    EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 0, 0));
    EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 0, 1));
    EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 0, 2));
  }
}

// Every list is tried with exactly its limit, where nothing may be lost, and with more, where the
// surplus must go without harming the neighbouring data. The groups are also tried at one past the
// limit.
INSTANTIATE_TEST_SUITE_P(AtAndPast, RuleTableLimits,
                         ::testing::Values(LimitCase{"groups", 100}, LimitCase{"groups", 101},
                                           LimitCase{"groups", 120}, LimitCase{"conditions", 100},
                                           LimitCase{"conditions", 120}, LimitCase{"expressions", 100},
                                           LimitCase{"expressions", 150}, LimitCase{"tokens", 200},
                                           LimitCase{"tokens", 300}, LimitCase{"rules", 200},
                                           LimitCase{"rules", 250}, LimitCase{"options", 10},
                                           LimitCase{"options", 12}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. Kind and count together give that, as in groups_101.
                           return std::string(info.param.what) + "_" + std::to_string(info.param.n);
                         });

// The UICST table reads the first 200 entries only, whatever they select.
TEST_F(RuleTables, UICSTReadsTheFirst200EntriesAndPacksThem) {
  SectionLists lists;
  std::vector<std::string> rules;
  // Odd entries are for Finishing and even ones for Tray, so 125 of the 250 match the panel, but
  // just 100 of those lie among the first 200.
  for (int i = 0; i < 250; ++i) {
    rules.push_back(Rule()
                        .set("Plugin", Str(i % 2 ? "Finishing" : "Tray"))
                        .set("iStepOfCondition2nd", Int(i))
                        .xml());
  }
  lists.rules = Array(rules);
  // No panel key surrounds the lists here, unlike in the CST list: the choice of panel is made
  // rule by rule.
  WriteUICST(lists.xml());
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
  const CSTHelpTable *t = PDECoreGetCSTHelpTablePtrArgument(session, true);
  ASSERT_NE(t, nullptr);
  // Were the limit applied to matching rules instead of entries read, there would be 125 rules and
  // the last would be entry 249. Taken rules are packed, so entry 1 lands at index 0 and entry 199
  // at index 99.
  ASSERT_EQ(t->ruleCount, 100);
  EXPECT_EQ(t->rules[0].iStepOfCondition2nd, 1);
  EXPECT_EQ(t->rules[99].iStepOfCondition2nd, 199);
}

// ---- Texts of the 64-byte fields ---------------------------------------------------------

TEST_F(RuleTables, TextsThatDoNotFitLeaveTheirFieldEmpty) {
  // 63 bytes and the terminator just fill a field of 64.
  const std::string fits(63, 'n');
  const std::string tooLong(64, 'n');
  // The euro sign takes three bytes in UTF-8, so the limit is one of bytes and not of characters:
  // 60 + 3 fits, while 61 + 3 leaves no room for the terminator although it is just 62 characters.
  const std::string wideFits = std::string(60, 'w') + "\xE2\x82\xAC";   // 63 bytes with the euro sign
  const std::string wideLong = std::string(61, 'w') + "\xE2\x82\xAC";   // 64 bytes
  SectionLists lists;
  // The long text sits once in the item and once in the name, each time beside one that fits. This
  // shows that a text too long empties its own field, not its neighbour, and does not cost the
  // condition.
  lists.conditions = Array({Array({Cond(fits, tooLong, -1, "IDENT_EQU"), Cond(wideLong, wideFits, -1, "IDENT_EQU"),
                                  Cond("", "", 0, "")})});
  lists.rules = Array({Rule().set("Object", Feature(tooLong, fits, 1, "IDENT_EVENT")).xml()});
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->conditions[0][0].FeatureName), fits);
  EXPECT_STREQ(t->conditions[0][0].FeatureItem, "");
  EXPECT_STREQ(t->conditions[0][1].FeatureName, "");
  EXPECT_EQ(std::string(t->conditions[0][1].FeatureItem), wideFits);
  // Empty texts and an empty operator name are kept as empty and 0.
  EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 0, 2));
  EXPECT_EQ(t->conditions[0][2].wNextOp, 0);
  // A text that does not fit is no reason to drop a rule either: it loads with an empty Object
  // name.
  ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, 0));
  EXPECT_STREQ(t->rules[0].Object.FeatureName, "");
  EXPECT_EQ(std::string(t->rules[0].Object.FeatureItem), fits);
}

// ---- Malformed sections: the status and what is left ---------------------------------------

TEST_F(RuleTables, MalformedSectionsFailAndLeaveOnlyAnEndRule) {
  struct Case {
    const char *what;
    SectionLists lists;
  };
  // Returns a default section with one change applied, so each case has a single defect and the
  // failure can be put down to it.
  auto with = [](auto change) {
    SectionLists s;
    change(s);
    return s;
  };
  std::vector<Case> cases = {
      {"no CONDITIONS", with([](SectionLists &s) { s.conditions.clear(); })},
      {"CONDITIONS not an array", with([](SectionLists &s) { s.conditions = Dict({}); })},
      {"CONDITIONS empty", with([](SectionLists &s) { s.conditions = Array({}); })},
      {"no CONDITIONS2ND", with([](SectionLists &s) { s.expressions.clear(); })},
      {"CONDITIONS2ND a string", with([](SectionLists &s) { s.expressions = Str("0"); })},
      {"CONDITIONS2ND empty", with([](SectionLists &s) { s.expressions = Array({}); })},
      {"no CST", with([](SectionLists &s) { s.rules.clear(); })},
      {"CST a dictionary", with([](SectionLists &s) { s.rules = Rule().xml(); })},
      {"CST empty", with([](SectionLists &s) { s.rules = Array({}); })},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument is the status the build is expected to return. The failed build still
    // leaves a table to look at, unlike an absent file, which leaves none.
    const CSTHelpTable *t = Build(c.lists, -50);
    ExpectEndOnly(t);
  }
  // A section that is not a dictionary.
  WriteCST(Dict({{"Finishing", Array({Str("x")})}}));
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), -50);
  ExpectEndOnly(PDECoreGetCSTHelpTablePtrArgument(session, false));
}

TEST_F(RuleTables, AbsentFilesAndSectionsBuildNoTable) {
  struct Case {
    const char *what;
    const char *file;  // nullptr: no file at all
  } cases[] = {
      {"no file", nullptr},
      {"not a property list", "this is not a plist"},
      {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
      {"no section", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tray</key><dict/></dict></plist>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A table from before goes: the result is what the files say now.
    Build(SectionLists());
    // Without a table at this point, the null pointers checked below would prove nothing.
    ASSERT_NE(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
    std::filesystem::remove(plistFolder + "/PDECustomize.CST.plist");
    // Build wrote the CST list, so in the first round this file may not exist.
    // std::filesystem::remove just returns false then and does not throw.
    std::filesystem::remove(plistFolder + "/PDECustomize.UICST.plist");
    if (c.file != nullptr) {
      WriteFile(plistFolder + "/PDECustomize.CST.plist", c.file);
      WriteFile(plistFolder + "/PDECustomize.UICST.plist", c.file);
    }
    // Having nothing to load is no error: the status is 0 though no table was made. A caller has
    // to test the pointer, as the status alone doesn't tell whether there are rules.
    EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
    EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
    EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
    EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, true), nullptr);
  }
}

// A failing UICST section takes the CST table with it.
TEST_F(RuleTables, FailureOfOneKindFreesTheOther) {
  // Puts a good CST table in place, so that its loss below can be blamed on the UICST failure.
  ASSERT_NE(Build(SectionLists()), nullptr);
  SectionLists bad;
  bad.expressions = Array({});
  WriteUICST(bad.xml());
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), -50);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
  // The two kinds end differently: the bystander's pointer is null, while the kind that failed
  // keeps a table with its end rule.
  ExpectEndOnly(PDECoreGetCSTHelpTablePtrArgument(session, true));
  // The other kind can be built again afterwards.
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
  EXPECT_NE(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
}

// ---- Malformed entries inside a section ------------------------------------------------------

TEST_F(RuleTables, BadConditionsDropTheirGroup) {
  // Placed first in most groups, so that a bad second entry shows whether the conditions before it
  // survive. They don't: the group goes as a whole.
  const std::string good = Cond("A", "a", -1, "IDENT_EQU");
  SectionLists lists;
  lists.conditions = Array({
      Array({good, Cond("B", "b", -1, "IDENT_SOMETHING")}),                       // 0 unknown operator
      Array({good, Cond("C", "c", -1, "ident_neQu")}),                            // 1 operator in any case
      Array({good, Dict({{"FeatureName", Str("D")}, {"FeatureItem", Str("d")},     // 2 value is a string
                         {"FeatureValue", Str("1")}, {"wNextOp", Str("IDENT_EQU")}})}),
      Array({good, Str("not a dictionary")}),                                     // 3
      Array({good, Dict({{"FeatureName", Str("E")}, {"FeatureItem", Str("e")},     // 4 no operator
                         {"FeatureValue", Int(1)}})}),
      Str("not an array"),                                                        // 5
      Array({}),                                                                  // 6
      Array({Cond("F", "f", -1, "")}),                                            // 7 empty operator
  });
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  // Dropped groups still count. Rules refer to groups by index, and closing the gaps would make
  // lpCondition point at a different group.
  EXPECT_EQ(t->groupCount, 8);
  struct Expect {
    // The count is the number of entries written and not of those loaded: group 0 has count 2 with
    // neither record usable. Whether a record may be read is told by
    // CSTHelpTableIsConditionLoaded.
    int group, count;
    bool first, second;
  } expects[] = {{0, 2, false, false}, {1, 2, true, true},   {2, 2, false, false}, {3, 2, false, false},
                 {4, 2, false, false}, {5, 0, false, false}, {6, 0, false, false}, {7, 1, true, false}};
  for (const Expect &e : expects) {
    SCOPED_TRACE(e.group);
    EXPECT_EQ(t->conditionCounts[e.group], e.count);
    EXPECT_EQ(CSTHelpTableIsConditionLoaded(t, e.group, 0), e.first);
    EXPECT_EQ(CSTHelpTableIsConditionLoaded(t, e.group, 1), e.second);
    if (!e.first) {
      EXPECT_STREQ(t->conditions[e.group][0].FeatureName, "");  // removed, not just hidden
    }
  }
  // Written as ident_neQu in the list: operator names match in any letter case.
  EXPECT_EQ(t->conditions[1][1].wNextOp, IDENT_NEQU);
  EXPECT_EQ(t->conditions[7][0].wNextOp, 0);
}

// A condition without its name or item ends the whole list there.
TEST_F(RuleTables, AConditionWithoutNameEndsTheConditions) {
  SectionLists lists;
  // The middle entry of group 1 lacks its FeatureName. Unlike an unknown operator, which costs its
  // own group and lets reading go on, this stops reading: B before it stays, and C and D after it
  // are never reached.
  lists.conditions = Array({
      Array({Cond("A", "a", -1, "IDENT_EQU")}),
      Array({Cond("B", "b", -1, "IDENT_EQU"),
             Dict({{"FeatureItem", Str("x")}, {"FeatureValue", Int(1)}, {"wNextOp", Str("IDENT_EQU")}}),
             Cond("C", "c", -1, "IDENT_EQU")}),
      Array({Cond("D", "d", -1, "IDENT_EQU")}),
  });
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  // All three groups are counted even though reading stopped in the second. The unread one has a
  // condition count of 0.
  EXPECT_EQ(t->groupCount, 3);
  EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 0, 0));
  EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 1, 0));
  EXPECT_STREQ(t->conditions[1][0].FeatureName, "B");
  // Present but empty: it never holds.
  EXPECT_TRUE(CSTHelpTableIsConditionLoaded(t, 1, 1));
  EXPECT_STREQ(t->conditions[1][1].FeatureName, "");
  EXPECT_STREQ(t->conditions[1][1].FeatureItem, "");
  EXPECT_EQ(t->conditions[1][1].wNextOp, 0);
  EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 1, 2));
  EXPECT_EQ(t->conditionCounts[2], 0);
  EXPECT_FALSE(CSTHelpTableIsConditionLoaded(t, 2, 0));
}

TEST_F(RuleTables, ExpressionTokens) {
  // One byte too many for a token: at most 31 bytes are read, and a longer text gives 0.
  const std::string long32(32, '1');
  SectionLists lists;
  lists.expressions = Array({
      Array({Str("ident_and"), Str("IDENT_Or"), Str("12"), Str("-3"), Str(""), Str("7abc"), Str("abc"),
             Str(long32), Str(std::string(31, '0') /* 31 bytes: read */), Str("M_OPE_VRCHG"), Str("IDENT_NONE")}),
      // A non-string ends the expression; its length stays.
      Array({Str("1"), Int(2), Str("3")}),
      Str("not an array"),
      Array({}),
      // Unbalanced: kept as written, for the evaluator to judge.
      Array({Str("IDENT_POP"), Str("IDENT_POP"), Str("0"), Str("IDENT_PUSH"), Str("IDENT_PUSH"), Str("IDENT_NONE")}),
  });
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->expressionCount, 5);
  // A text that is a vocabulary name in any letter case becomes its code, and M_OPE_VRCHG shows
  // that this is not confined to the operators of expressions. Other text is read as a leading
  // integer, so "-3" gives -3, "7abc" gives 7, and "abc" and the empty text give 0.
  const SInt32 first[] = {IDENT_AND, IDENT_OR, 12, -3, 0, 7, 0, 0, 0, M_OPE_VRCHG, IDENT_NONE};
  EXPECT_EQ(t->expressionLengths[0], 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(t->tokens[0][i], first[i]) << i;
  // The length is the number of entries written. The Int(2) at index 1 stopped the reading, so "3"
  // was not stored and slots 1 and 2 remain 0.
  EXPECT_EQ(t->expressionLengths[1], 3);
  EXPECT_EQ(t->tokens[1][0], 1);
  EXPECT_EQ(t->tokens[1][1], 0);
  EXPECT_EQ(t->tokens[1][2], 0);
  EXPECT_EQ(t->expressionLengths[2], 0);
  EXPECT_EQ(t->expressionLengths[3], 0);
  const SInt32 unbalanced[] = {IDENT_POP, IDENT_POP, 0, IDENT_PUSH, IDENT_PUSH, IDENT_NONE};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t->tokens[4][i], unbalanced[i]) << i;
}

TEST_F(RuleTables, OptionEntries) {
  struct Case {
    const char *what;
    std::string options;  // empty: no "OPTION" key
    // The expected optionCount, which is the number of entries in the list. It is 0 when the
    // default option is in use, although slot 0 is then filled.
    SInt32 count;
    std::vector<CSTOption> expected;  // from index 0
  } cases[] = {
      {"absent: the default option", "", 0, {{O_OPE_GOUT, 0}, {0, 0}}},
      {"empty: the default option", Array({}), 0, {{O_OPE_GOUT, 0}}},
      {"not an array: the default option", Option("O_OPE_HINT", 5), 0, {{O_OPE_GOUT, 0}}},
      {"bad entries dropped, later ones move up",
       Array({Option("O_OPE_HINT", 1), Str("x"), Option("O_OPE_BOGUS", 2),
              Dict({{"instruction", Str("O_OPE_GOUT")}, {"id", Str("3")}}), Dict({{"id", Int(4)}}),
              Option("o_ope_ermsg", 5), Option("", 6)}),
       7,
       {{O_OPE_HINT, 1}, {O_OPE_ERMSG, 5}, {0, 6}, {0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SectionLists lists;
    lists.options = c.options;
    const CSTHelpTable *t = Build(lists);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->optionCount, c.count);
    // In the last case seven entries leave three options: ids 1, 5 and 6 in slots 0, 1 and 2, the
    // last with instruction 0 because its name was empty. Since options close up, lpOpt counts the
    // kept options and not the entries of the file. Slot 3 is compared as well, to show that
    // nothing follows.
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(t->options[i].instruction, c.expected[i].instruction) << i;
      EXPECT_EQ(t->options[i].id, c.expected[i].id) << i;
    }
  }
}

// Each broken key drops its rule; the rule's place stays counted.
TEST_F(RuleTables, RulesWithMissingOrWrongKeysAreDropped) {
  struct Case {
    const char *what;
    // An empty RuleKeys marks the case that is not a dictionary at all. Each of the others starts
    // from a complete Rule() and breaks one key.
    RuleKeys rule;
  } cases[] = {
      {"no Change", Rule().erase("Change")},
      {"Change a string", Rule().set("Change", Str("x"))},
      {"Change without FeatureItem", Rule().set("Change", Dict({{"FeatureName", Str("A")}, {"FeatureValue", Int(0)},
                                                                 {"wNextOp", Str("IDENT_EVENT")}}))},
      {"Change with an unknown operator", Rule().set("Change", Feature("A", "a", 0, "IDENT_FOO"))},
      {"no Object", Rule().erase("Object")},
      {"Object value a string", Rule().set("Object", Dict({{"FeatureName", Str("A")}, {"FeatureItem", Str("a")},
                                                           {"FeatureValue", Str("0")},
                                                           {"wNextOp", Str("IDENT_EVENT")}}))},
      {"no instruction", Rule().erase("instruction")},
      {"unknown instruction", Rule("M_OPE_SOMETHING")},
      {"instruction a number", Rule().set("instruction", Int(1025))},
      {"no iStepOfCondition2nd", Rule().erase("iStepOfCondition2nd")},
      {"no lpCondition", Rule().erase("lpCondition")},
      {"lpCondition2nd a string", Rule().set("lpCondition2nd", Str("0"))},
      {"lpOpt a string", Rule().set("lpOpt", Str("0"))},
      {"no NumCondition", Rule().erase("NumCondition")},
      {"NumOpt a Boolean", Rule().set("NumOpt", "<true/>")},
      {"not a dictionary", RuleKeys()},
  };
  std::vector<std::string> rules;
  // The empty marker is written as a plain string in the rule's place.
  for (const Case &c : cases) rules.push_back(c.rule.keys.empty() ? Str("x") : c.rule.xml());
  rules.push_back(Rule().xml());  // a good rule after them
  SectionLists lists;
  lists.rules = Array(rules);
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  // Unlike options, dropped rules leave a gap: 16 broken rules and a good one give a count of 17,
  // with the good one at index 16. Code that walks the rules must ask CSTHelpTableIsRuleLoaded for
  // each index.
  EXPECT_EQ(t->ruleCount, n + 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_FALSE(CSTHelpTableIsRuleLoaded(t, i)) << cases[i].what;
    EXPECT_EQ(t->rules[i].instruction, 0) << cases[i].what;  // removed
  }
  EXPECT_TRUE(CSTHelpTableIsRuleLoaded(t, n));
}

TEST_F(RuleTables, RuleCountsAndReferences) {
  struct Case {
    const char *what;
    RuleKeys rule;
    // A reference outside the loaded lists drops the rule. A missing lpOpt does not, unlike the
    // other keys: the rule loads without options, and the NumOpt of 3 in the first case becomes 0.
    bool loaded;
    // NumCondition is kept as a signed 8-bit value: 0x105 leaves 5, and 200 becomes 200 - 256 =
    // -56. It is not compared with the size of the group, so 5 loads over a group of one
    // condition.
    SInt32 numCondition, numOpt;
    // With NumCondition 0 the group index is not needed: -1 is accepted and the pointer is null.
    int conditionsGroup;  // -1: none
    // The options used must end within the list: 8 + 2 = 10 just fits in ten, while 9 + 2 = 11
    // drops the rule. When NumOpt is 0 or negative, lpOpt is not checked, so 77 passes, and the
    // pointer is null.
    int optionsFrom;      // -1: none
  } cases[] = {
      {"no lpOpt: no options", Rule().erase("lpOpt").set("NumOpt", Int(3)), true, 1, 0, 0, -1},
      {"NumCondition in its low 8 bits", Rule().set("NumCondition", Int(0x105)), true, 5, 1, 0, 0},
      {"NumCondition 200 is negative", Rule().set("NumCondition", Int(200)), true, -56, 1, 0, 0},
      {"NumOpt negative: none", Rule().set("NumOpt", Int(-1)), true, 1, -1, 0, -1},
      {"NumOpt 0 with a far lpOpt", Rule("M_OPE_VRCHG", 0, 0, 1, 77, 0), true, 1, 0, 0, -1},
      {"last options of the list", Rule("M_OPE_VRCHG", 0, 0, 1, 8, 2), true, 1, 2, 0, 8},
      {"options past the list", Rule("M_OPE_VRCHG", 0, 0, 1, 9, 2), false, 0, 0, -1, -1},
      {"negative lpOpt", Rule("M_OPE_VRCHG", 0, 0, 1, -1, 1), false, 0, 0, -1, -1},
      {"group past the loaded ones", Rule("M_OPE_VRCHG", 2, 0, 1), false, 0, 0, -1, -1},
      {"group 150", Rule("M_OPE_VRCHG", 150, 0, 1), false, 0, 0, -1, -1},
      {"no conditions, no group", Rule("M_OPE_VRCHG", -1, 0, 0), true, 0, 1, -1, 0},
      {"second group", Rule("M_OPE_VRCHG", 1, 0, 3), true, 3, 1, 1, 0},
      {"expression past the loaded ones", Rule("M_OPE_VRCHG", 0, 1, 1), false, 0, 0, -1, -1},
      {"expression -1", Rule("M_OPE_VRCHG", 0, -1, 1), false, 0, 0, -1, -1},
  };
  std::vector<std::string> rules;
  for (const Case &c : cases) rules.push_back(c.rule.xml());
  SectionLists lists;
  // Groups of one and three conditions make 2 the first index past the groups. The default section
  // has a single expression, so 1 is already past the expressions.
  lists.conditions = Array({Array({Cond()}), Array({Cond(), Cond(), Cond()})});
  std::vector<std::string> opts;
  // Ten options fill the list to its limit, so the range cases meet the end of the loaded options
  // and of the array at once.
  for (int i = 0; i < 10; ++i) opts.push_back(Option("O_OPE_GOUT", i));
  lists.options = Array(opts);
  lists.rules = Array(rules);
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->ruleCount, static_cast<SInt32>(sizeof cases / sizeof cases[0]));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.what);
    const CSTRule &r = t->rules[i];
    ASSERT_EQ(CSTHelpTableIsRuleLoaded(t, static_cast<SInt32>(i)), c.loaded);
    // The remaining numbers of such a row have no meaning, as a dropped rule has nothing to
    // compare.
    if (!c.loaded) continue;
    EXPECT_EQ(r.NumCondition, c.numCondition);
    EXPECT_EQ(r.NumOpt, c.numOpt);
    EXPECT_EQ(r.conditions, c.conditionsGroup < 0 ? nullptr : t->conditions[c.conditionsGroup]);
    EXPECT_EQ(r.options, c.optionsFrom < 0 ? nullptr : &t->options[c.optionsFrom]);
    EXPECT_EQ(r.expression, t->tokens[0]);
  }
}

// Without an "OPTION" list, a rule may use the default option, and no more.
TEST_F(RuleTables, DefaultOptionIsTheOnlyOption) {
  SectionLists lists;
  // With the key left out, slot 0 gets the default option while optionCount stays 0. A range check
  // by optionCount alone would therefore refuse the first rule too.
  lists.options.clear();
  lists.rules = Array({Rule("M_OPE_VRCHG", 0, 0, 1, 0, 1).xml(), Rule("M_OPE_VRCHG", 0, 0, 1, 0, 2).xml()});
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, 0));
  EXPECT_EQ(t->rules[0].options, &t->options[0]);
  EXPECT_EQ(t->rules[0].options[0].instruction, O_OPE_GOUT);
  EXPECT_FALSE(CSTHelpTableIsRuleLoaded(t, 1));
}

// An end rule in the file ends the list even when its references are wrong.
TEST_F(RuleTables, EndRuleFromTheFileIsKept) {
  SectionLists lists;
  // The middle rule points far outside all the lists, which would drop a rule with another
  // instruction.
  lists.rules = Array({Rule().xml(), Rule("MAIN_OPERATOR_MIN", 99, 99, 50, 50, 50).xml(), Rule().xml()});
  const CSTHelpTable *t = Build(lists);
  ASSERT_NE(t, nullptr);
  // The count still includes the rule after the end rule, so the end is marked by the instruction
  // and not by ruleCount.
  ASSERT_EQ(t->ruleCount, 3);
  ASSERT_TRUE(CSTHelpTableIsRuleLoaded(t, 1));
  const CSTRule &end = t->rules[1];
  EXPECT_EQ(end.instruction, MAIN_OPERATOR_MIN);
  // The references and counts from the file are replaced, not kept: 50 conditions and 50 options
  // become null pointers with counts of 0.
  EXPECT_EQ(end.conditions, nullptr);
  EXPECT_EQ(end.options, nullptr);
  // The expression is not null but begins with IDENT_NONE, so code that reads tokens without a
  // null check stops at once.
  ASSERT_NE(end.expression, nullptr);
  EXPECT_EQ(end.expression[0], IDENT_NONE);
  EXPECT_EQ(end.NumCondition, 0);
  EXPECT_EQ(end.NumOpt, 0);
}

// ---- Which rules the UICST table takes -------------------------------------------------------

TEST_F(RuleTables, UICSTTakesTheRulesMeantForThePanel) {
  struct Entry {
    const char *plugin;  // nullptr: no "Plugin" key
    // An empty "Plugin" stands for every panel, but a missing one for none. The match ignores
    // letter case and covers the whole name, so a trailing space or a mere beginning is refused.
    // Entries 0, 1 and 2 are taken.
    bool taken;
  } entries[] = {{"", true},      {"Finishing", true}, {"fINISHING", true}, {"Tray", false},
                 {nullptr, false}, {"Finishing ", false}, {"Finish", false}};
  std::vector<std::string> rules;
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    // Carries the entry's index into the table, since the place in the table no longer tells it
    // once rules are skipped.
    RuleKeys r = Rule().set("iStepOfCondition2nd", Int(static_cast<long long>(i)));
    if (entries[i].plugin) r.set("Plugin", Str(entries[i].plugin));
    rules.push_back(r.xml());
  }
  rules.push_back(Rule().set("Plugin", Int(0)).xml());  // not a string: not taken
  SectionLists lists;
  lists.rules = Array(rules);
  // The same rules go into both lists, so any difference between the two tables comes from how
  // each kind selects.
  WriteUICST(lists.xml());
  WriteFinishing(lists);
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
  const CSTHelpTable *ui = PDECoreGetCSTHelpTablePtrArgument(session, true);
  ASSERT_NE(ui, nullptr);
  std::vector<SInt32> taken;
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    if (entries[i].taken) taken.push_back(static_cast<SInt32>(i));
  }
  ASSERT_EQ(ui->ruleCount, static_cast<SInt32>(taken.size()));
  // Taken rules are packed without gaps and keep the order of the file.
  for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(ui->rules[k].iStepOfCondition2nd, taken[k]);
  // The CST table reads every entry, "Plugin" or not.
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false)->ruleCount, static_cast<SInt32>(rules.size()));

  // bIsUsingCSTUIItemDict itself.
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // With no "Plugin" key yet, the answer is false. The key is then added to the same dictionary,
  // in lower case, to turn it to true.
  EXPECT_FALSE(bIsUsingCSTUIItemDict(d, session));
  CFDictionarySetValue(d, CFSTR("Plugin"), CFSTR("finishing"));
  EXPECT_TRUE(bIsUsingCSTUIItemDict(d, session));
  EXPECT_FALSE(bIsUsingCSTUIItemDict(nullptr, session));
  CFRelease(d);
}

TEST_F(RuleTables, UICSTWithNoRuleForThePanelHasNoRules) {
  SectionLists lists;
  lists.rules = Array({Rule().set("Plugin", Str("Tray")).xml(), Rule().set("Plugin", Str("Cover")).xml()});
  WriteUICST(lists.xml());
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
  const CSTHelpTable *ui = PDECoreGetCSTHelpTablePtrArgument(session, true);
  ASSERT_NE(ui, nullptr);
  // Finding no rule for the panel is a success with an empty table, unlike an empty "CST" list,
  // which fails the build.
  EXPECT_EQ(ui->ruleCount, 0);
  EXPECT_FALSE(CSTHelpTableIsRuleLoaded(ui, 0));
}

// ---- The tables' life -----------------------------------------------------------------------

TEST_F(RuleTables, TablesBelongToTheirContext) {
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
  // One file serves both sessions. Tray gets two rules and Finishing one, so the rule count tells
  // whose section was read.
  WriteCST(Dict({{"Finishing", SectionLists().xml()},
                 {"Tray", [] {
                    SectionLists s;
                    s.rules = Array({Rule().xml(), Rule().xml()});
                    return s.xml();
                  }()}}));
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);

  PMPrintSession other = nullptr;
  ASSERT_EQ(PMCreateSession(&other), 0);
  // A session has tables only through a context, so the second one needs its own, opened on
  // another panel.
  PDECoreContext *otherContext = OpenContext(other, "Tray");
  ASSERT_NE(otherContext, nullptr);
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(other, false), 0);
  const CSTHelpTable *mine = PDECoreGetCSTHelpTablePtrArgument(session, false);
  const CSTHelpTable *theirs = PDECoreGetCSTHelpTablePtrArgument(other, false);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine->ruleCount, 1);
  EXPECT_EQ(theirs->ruleCount, 2);

  // Building again replaces the table; deleting frees both kinds of one context only.
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, false), 0);
  WriteUICST(SectionLists().xml());
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session, true), 0);
  EXPECT_EQ(PDECoreDeleteCSTHelpTableArgument(session), 0);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, true), nullptr);
  // Compares with the pointer taken earlier: the other context's table is the same one, neither
  // freed nor rebuilt.
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(other, false), theirs);

  // The tables go with their context.
  PDECoreReleaseContext(otherContext);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(other, false), nullptr);
  PMRelease(other);
}

TEST_F(RuleTables, SessionWithoutContextChangesNothing) {
  Build(SectionLists());
  // Created but never given a context, so the calls below find nowhere to keep a table.
  PMPrintSession stranger = nullptr;
  ASSERT_EQ(PMCreateSession(&stranger), 0);
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(stranger, false), 0);
  EXPECT_EQ(PDECoreCreateCSTHelpTableArgument(stranger, true), 0);
  // The 0 returned above did not mean that a table was made.
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(stranger, false), nullptr);
  EXPECT_EQ(PDECoreCreateCustomDictionaryArgument(stranger, false), nullptr);
  EXPECT_EQ(PDECoreDeleteCSTHelpTableArgument(stranger), 0);
  EXPECT_EQ(PDECoreDeleteCSTHelpTableArgument(nullptr), 0);
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(nullptr, true), nullptr);
  // None of these calls, not even the deletes, may touch the table of the fixture's session.
  EXPECT_NE(PDECoreGetCSTHelpTablePtrArgument(session, false), nullptr);
  PMRelease(stranger);
}

TEST_F(RuleTables, SectionsAndTheRuleReader) {
  // Each section carries its own mark, and Tray stands first, so returning the wrong section or
  // the first one found would show.
  WriteCST(Dict({{"Tray", SectionLists().xml()}, {"Finishing", Dict({{"Mark", Str("mine")}})}}));
  WriteUICST(Dict({{"Mark", Str("ui")}}));
  CFDictionaryRef cst = PDECoreCreateCustomDictionaryArgument(session, false);
  ASSERT_NE(cst, nullptr);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(cst, CFSTR("Mark")), CFSTR("mine")));
  // The dictionary belongs to the caller under Core Foundation's Create rule. It is released after
  // the mark is compared, because the value got from it is not retained.
  CFRelease(cst);
  CFDictionaryRef ui = PDECoreCreateCustomDictionaryArgument(session, true);
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(ui, CFSTR("Mark")), CFSTR("ui")));
  CFRelease(ui);

  // iCreateCstTableArgument reads "CST" into an existing table only.
  SectionLists lists;
  EXPECT_EQ(iCreateCstTableArgument(nullptr, session, false), -50);
  // From here on a table with one rule exists, so the failures below come from the section and not
  // from a missing table.
  Build(lists);
  CFMutableDictionaryRef section =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(iCreateCstTableArgument(section, session, false), -50);
  // The failed read also removed the rule that Build had loaded: the old rules are not kept as a
  // fallback.
  EXPECT_EQ(PDECoreGetCSTHelpTablePtrArgument(session, false)->ruleCount, 0);
  CFMutableArrayRef empty = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  // The dictionary retains the array through its type callbacks, so the test still has its own
  // reference to release below.
  CFDictionarySetValue(section, CFSTR("CST"), empty);
  EXPECT_EQ(iCreateCstTableArgument(section, session, false), -50);
  // The CST table built above does not stand in for the other kind: each needs its own table
  // before its rules can be read.
  EXPECT_EQ(iCreateCstTableArgument(section, session, true), -50);  // no UICST table
  CFRelease(empty);
  CFRelease(section);
}

}  // namespace
