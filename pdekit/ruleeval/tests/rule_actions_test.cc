// What rules that hold do to the pane: value changes, greying out, taking
// choices away, hints and error alerts.
#include <functional>

#include "ruleeval_test_support.h"

namespace ruleevaltest {
namespace {

using tessaro::carbon::ScriptedUser;

// A condition that holds on the fixture (the PPD's default print type).
const CSTFeature kAlways = Feature("TSDuplex", "Simplex", -1, IDENT_EQU);
// Fills the Object or Change place of a rule that has nothing to name there.
const CSTFeature kNone = Feature("", "", 0, 0);
// An option is a kind and a number. For messages and hints the number is the message id; greying
// out is given 0.
const CSTOption kGrey = {O_OPE_GOUT, 0};

// Adds nothing to PaneMachine; it gives these tests their own suite name and the table lambdas a
// type to take.
class Actions : public PaneMachine {};

// ---- Value changes ---------------------------------------------------------------------------------

TEST_F(Actions, ValueChangeSetsControlWritesTicketAndGreysOut) {
  // The check box starts on (its PPD default is True).
  ASSERT_EQ(Value(kDontShowID), 1);
  // A rule is added as kind, conditions, Object, Change and options. Object says which control
  // changes and how, and the options run in addition to that.
  CompiledRules rules;
  // The number 0 in Object is the new value, so the box goes from 1 to 0. The ticket gets the PPD
  // choice "False", not the Change text "UnChecked".
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("DivideOutputSaveSettingsDontShow", "", 0, IDENT_EVENT),
            Feature("", "UnChecked", -1, 0), {kGrey});
  EXPECT_EQ(Solid(rules.data()), 0);
  EXPECT_EQ(Value(kDontShowID), 0);
  EXPECT_EQ(Ticket("DivideOutputSaveSettingsDontShow"), "False");
  EXPECT_FALSE(Enabled(kDontShowID));
  EXPECT_FALSE(Enabled(kNoteID)) << "the control that follows it (a 0 id in the list is skipped)";
  // Greying out reaches the control and its followers, not the rest of the pane.
  EXPECT_TRUE(Enabled(kStapleID));
}

TEST_F(Actions, EmptyChangeItemRunsOnlyTheOptions) {
  CompiledRules rules;
  // Object asks for item 3, but the empty Change item suppresses the value change: the pop-up
  // stays on 1 and the ticket stays unwritten, while the grey-out option still runs.
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("Staple", "", 3, IDENT_EVENT), Feature("", "", -1, 0), {kGrey});
  EXPECT_EQ(Solid(rules.data()), 0);
  EXPECT_EQ(Value(kStapleID), 1);
  EXPECT_EQ(Ticket("Staple"), "<none>");
  EXPECT_FALSE(Enabled(kStapleID));
  EXPECT_FALSE(Enabled(kCopiesID));
  // This control follows the "don't show" box, not the staple pop-up, so it stays enabled.
  EXPECT_TRUE(Enabled(kNoteID));
}

// One form of Object with the state to prepare and the control value and ticket entry expected
// afterwards. The ticket key may name an option that the pane does not show.
struct ValueChangeCase {
  const char *what;
  // Carries the target key, a text, a number and an operator; together they choose the form of the
  // change.
  CSTFeature object;
  std::function<void(Actions *)> state;
  SInt32 controlID;  // 0: no control to check
  SInt32 value;
  const char *ticketKey;
  const char *ticketValue;
};

TEST_F(Actions, ValueChangeForms) {
  // The inner lambda runs after this one has returned, so it copies both pointers; they refer to
  // string literals, which stay valid.
  auto ticket = [](const char *k, const char *v) { return [k, v](Actions *m) { m->SetTicket(k, v); }; };
  auto none = [](Actions *) {};
  const ValueChangeCase cases[] = {
      {"number on a pop-up", Feature("Staple", "", 3, IDENT_EVENT), none, kStapleID, 3, "Staple", "Two"},
      {"number on a radio group", Feature("Binding", "", 2, IDENT_EVENT), none, kBindingID, 2, "Binding",
       "RightBinding"},
      {"copy: index of another key's choice", Feature("Staple", "SavedStaple", 0, IDENT_COPY),
       ticket("SavedStaple", "Two"), kStapleID, 3, "Staple", "Two"},
      {"copy into a check box", Feature("PunchSet", "SavedPunch", 0, IDENT_COPY), ticket("SavedPunch", "True"),
       kPunchID, 1, "PunchSet", "True"},
      {"copy without a value writes the unchanged control", Feature("Staple", "SavedStaple", 0, IDENT_COPY), none,
       kStapleID, 1, "Staple", "None"},
      {"copy of a choice the option lacks", Feature("Staple", "SavedStaple", 0, IDENT_COPY),
       ticket("SavedStaple", "Three"), kStapleID, 1, "Staple", "None"},
      {"text True ticks a check box", Feature("PunchSet", "True", -1, IDENT_EVENT), none, kPunchID, 1, "PunchSet",
       "True"},
      {"text picks the pop-up item of the choice", Feature("Fold", "HalfFold", -1, IDENT_EVENT), none, kFoldID, 3,
       "Fold", "HalfFold"},
      {"text for a key the pane does not show changes the ticket only", Feature("NotOnPane", "On", -1, IDENT_EVENT),
       none, 0, 0, "NotOnPane", "On"},
      {"text copy of another key", Feature("NotOnPane", "Color", -1, IDENT_COPY), ticket("Color", "Mono"), 0, 0,
       "NotOnPane", "Mono"},
      {"text copy without a value does nothing", Feature("NotOnPane", "Color", -1, IDENT_COPY), none, 0, 0,
       "NotOnPane", "<none>"},
      {"other operator does nothing", Feature("Staple", "Two", -1, IDENT_EQU), none, kStapleID, 1, "Staple",
       "<none>"},
      {"a row whose control is missing is skipped", Feature("Missing", "", 1, IDENT_EVENT), none, 0, 0, "Missing",
       "<none>"},
  };
  for (const ValueChangeCase &c : cases) {
    // Selections and ticket entries would carry over between cases, so the pane is rebuilt for
    // each one.
    TearDown();
    SetUp();
    c.state(this);
    CompiledRules rules;
    // The Change item must not be empty, or the value change would be skipped. No options are
    // given, so the case sees the change alone.
    rules.Add(M_OPE_VRCHG, {kAlways}, c.object, Feature("", "Changed", -1, 0), {});
    EXPECT_EQ(Solid(rules.data()), 0) << c.what;
    // Keys the pane does not show have no control, which leaves the ticket as the sole evidence.
    if (c.controlID != 0) {
      EXPECT_EQ(Value(c.controlID), c.value) << c.what;
    }
    EXPECT_EQ(Ticket(c.ticketKey), c.ticketValue) << c.what;
  }
}

TEST_F(Actions, ErrorMessageShowsACautionAlertAndReportsMinusOne) {
  ScriptedUser user;
  std::string type;
  // Has to be in place before the pass, because the alert comes up and is answered while Solid is
  // still running.
  user.AnswerAlert([&](tessaro::carbon::Alert alert) {
    type = alert.Type() == kAlertCautionAlert ? "caution" : "other";
    // Empty text for the second button: the alert offers no choice besides OK.
    EXPECT_EQ(alert.ButtonText(2), "");
    alert.Press(kAlertStdAlertOKButton);
  });
  CompiledRules rules;
  // The message comes before the grey-out option, so the checks below also show that an alert does
  // not stop the options after it or undo the value change.
  rules.Add(M_OPE_VRCHG, {kAlways}, Feature("Staple", "", 2, IDENT_EVENT), Feature("", "Changed", -1, 0),
            {{O_OPE_ERMSG, 4}, kGrey});
  // -1 reports that an error message was shown; a pass without one returns 0.
  EXPECT_EQ(Solid(rules.data()), -1);
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0], "These settings cannot be combined.");
  EXPECT_EQ(type, "caution");
  EXPECT_EQ(Value(kStapleID), 2);
  EXPECT_FALSE(Enabled(kStapleID));
}

TEST_F(Actions, MessagesWithoutUsableTranslationShowNothing) {
  ScriptedUser user;  // any alert would fail the test: none is scripted
  for (SInt32 id : {7, 3}) {  // 7: no translation; 3: the translation has a conversion
    CompiledRules rules;
    // Tries the id through both kinds of rule, a value change without a change item and a hint
    // rule with an error message as well as a hint.
    rules.Add(M_OPE_VRCHG, {kAlways}, kNone, Feature("", "", -1, 0), {{O_OPE_ERMSG, id}});
    rules.Add(M_OPE_HINT, {kAlways}, Feature("TSDuplex", "", -1, 0), kNone, {{O_OPE_ERMSG, id}, {O_OPE_HINT, id}});
    // A message that cannot be shown counts as none, so the result stays 0.
    EXPECT_EQ(Solid(rules.data(), &hint_), 0) << id;
    EXPECT_TRUE(user.AlertsSeen().empty()) << id;
    // The hint stays the default one the re-enabling put there.
    EXPECT_EQ(StaticText(hintText_), "Choose the finishing.") << id;
  }
  CFStringRef fits = CSTCopyHintMessage(5);
  // A percent sign in the finished text is no reason to reject a message, unlike the conversion in
  // message 3.
  EXPECT_EQ(tessaro::ToUTF8(fits), "Reduced to 50% of the page.");
  // The caller owns the returned string. CFRelease must not be given null, and the check above is
  // non-fatal, hence the test.
  if (fits) CFRelease(fits);
  // An id without a translation and a negative id both give null instead of an empty string.
  EXPECT_EQ(CSTCopyHintMessage(7), nullptr);
  EXPECT_EQ(CSTCopyHintMessage(-1), nullptr);
}

// ---- Taking choices away ------------------------------------------------------------------------------

struct TakeAwayCase {
  // One or more take-away rules are run in a single pass; the other fields give the starting state
  // and what the control, its items and the ticket must show afterwards.
  const char *what;
  std::vector<std::pair<CSTFeature, CSTFeature>> rules;  // Object, Change of M_OPE_DPICO rules
  std::function<void(Actions *)> state;
  SInt32 controlID;
  // Left empty for a push button, which has neither items nor a value to compare.
  std::vector<bool> items;  // enabled state of items 1..n
  SInt32 value;
  bool enabled;
  const char *ticketKey;
  const char *ticketValue;
};

TEST_F(Actions, TakingChoicesAway) {
  // Builds the starting state. A null key selects the item and leaves the ticket without a value,
  // which matters to rules that name a choice by text. The copies captured by [=] are needed
  // because the result is called later.
  auto pick = [](SInt32 id, SInt32 value, const char *key, const char *choice) {
    return [=](Actions *m) {
      m->Select(id, value);
      if (key) m->SetTicket(key, choice);
    };
  };
  // A Change with a number takes that item, and a shown item moves on even if the ticket is empty:
  // item 2 goes, the pop-up shows 1 and "None" is written. A Change with text compares with the
  // ticket, so without a ticket value "Two" is disabled but stays shown. Although the rules carry
  // kGrey, greying out waits until one choice is left: three staple items less one stay enabled,
  // less two do not. An unknown option, choice or item number changes nothing.
  const TakeAwayCase cases[] = {
      {"pop-up item n showing: first enabled item", {{Feature("Staple", "", -1, 0), Feature("Staple", "", 2, 0)}},
       pick(kStapleID, 2, nullptr, nullptr), kStapleID, {true, false, true}, 1, true, "Staple", "None"},
      {"pop-up item 1 showing: item 2", {{Feature("Staple", "", -1, 0), Feature("Staple", "", 1, 0)}},
       pick(kStapleID, 1, nullptr, nullptr), kStapleID, {false, true, true}, 2, true, "Staple", "Left"},
      {"pop-up item n not showing: value stays", {{Feature("Staple", "", -1, 0), Feature("Staple", "", 3, 0)}},
       pick(kStapleID, 2, nullptr, nullptr), kStapleID, {true, true, false}, 2, true, "Staple", "<none>"},
      {"pop-up by choice", {{Feature("Staple", "", -1, 0), Feature("Staple", "Two", -1, 0)}},
       pick(kStapleID, 3, "Staple", "Two"), kStapleID, {true, true, false}, 1, true, "Staple", "None"},
      {"pop-up by choice, ticket without value: item only", {{Feature("Staple", "", -1, 0),
                                                              Feature("Staple", "Two", -1, 0)}},
       pick(kStapleID, 3, nullptr, nullptr), kStapleID, {true, true, false}, 3, true, "Staple", "<none>"},
      {"pop-up left with one choice is greyed out with its followers",
       {{Feature("Staple", "", -1, 0), Feature("Staple", "Two", -1, 0)},
        {Feature("Staple", "", -1, 0), Feature("Staple", "Left", -1, 0)}},
       pick(kStapleID, 1, "Staple", "None"), kStapleID, {true, false, false}, 1, false, "Staple", "None"},
      {"converted choices sharing a value all go, the shown one moves on",
       {{Feature("MediaType", "", -1, 0), Feature("MediaType", "Plain", -1, 0)}},
       [](Actions *m) {
         // Items 1 and 2 share the value "Plain" and go together, so the shown item 2 moves past
         // item 1 to item 3.
         m->SetConversion({{"MediaType", {{"Plain", "Plain"}, {"Plain2", "Plain"}}}});
         m->Select(kMediaID, 2);
         m->SetTicket("MediaType", "Plain2");
       },
       kMediaID, {false, false, true, true}, 3, true, "MediaType", "Thick"},
      {"a hidden item is never chosen in place of a choice",
       {{Feature("Staple", "", -1, 0), Feature("Staple", "", 2, 0)}},
       [](Actions *m) {
         // Item 1 is hidden but still enabled, so a search by enabled state alone would pick it
         // once item 2 is gone. The pop-up has to go to item 3.
         ChangeMenuItemAttributes(GetControlPopupMenuHandle(m->Control(kStapleID)), 1, kMenuItemAttrHidden, 0);
         m->Select(kStapleID, 2);
       },
       kStapleID, {true, false, true}, 3, true, "Staple", "Two"},
      {"radio group by choice: next enabled button", {{Feature("Binding", "", -1, 0),
                                                       Feature("Binding", "LeftBinding", -1, 0)}},
       pick(kBindingID, 1, "Binding", "LeftBinding"), kBindingID, {false, true, true}, 2, true, "Binding",
       "RightBinding"},
      {"radio group left with one button is greyed out",
       {{Feature("Binding", "", -1, 0), Feature("Binding", "LeftBinding", -1, 0)},
        {Feature("Binding", "", -1, 0), Feature("Binding", "TopBinding", -1, 0)}},
       pick(kBindingID, 1, "Binding", "LeftBinding"), kBindingID, {false, true, false}, 2, false, "Binding",
       "RightBinding"},
      {"radio button n", {{Feature("Binding", "", -1, 0), Feature("Binding", "", 2, 0)}},
       pick(kBindingID, 2, nullptr, nullptr), kBindingID, {true, false, true}, 1, true, "Binding", "LeftBinding"},
      {"push button", {{Feature("Detail", "", -1, 0), Feature("", "", 0, 0)}}, pick(kStapleID, 1, nullptr, nullptr),
       kButtonID, {}, 0, false, "Detail", "<none>"},
      {"unknown option: nothing", {{Feature("NoSuchOption", "", -1, 0), Feature("NoSuchOption", "X", -1, 0)}},
       pick(kStapleID, 1, nullptr, nullptr), kStapleID, {true, true, true}, 1, true, "NoSuchOption", "<none>"},
      {"object on the pane, choice the option lacks", {{Feature("Staple", "", -1, 0), Feature("Staple", "Four", -1, 0)}},
       pick(kStapleID, 1, "Staple", "None"), kStapleID, {true, true, true}, 1, true, "Staple", "None"},
      {"item number past the menu", {{Feature("Staple", "", -1, 0), Feature("Staple", "", 99, 0)}},
       pick(kStapleID, 1, nullptr, nullptr), kStapleID, {true, true, true}, 1, true, "Staple", "<none>"},
  };
  for (const TakeAwayCase &c : cases) {
    TearDown();
    SetUp();
    c.state(this);
    CompiledRules rules;
    // The rules of a case share one set, so the second one meets the pane as the first one left
    // it.
    for (const auto &[object, change] : c.rules) rules.Add(M_OPE_DPICO, {kAlways}, object, change, {kGrey});
    EXPECT_EQ(Solid(rules.data()), 0) << c.what;
    // The vector counts from 0 and menu items from 1, hence the shift.
    for (size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(ItemEnabled(c.controlID, static_cast<SInt32>(i + 1)), c.items[i]) << c.what << ", item " << i + 1;
    if (!c.items.empty()) {
      EXPECT_EQ(Value(c.controlID), c.value) << c.what;
    }
    EXPECT_EQ(Enabled(c.controlID), c.enabled) << c.what;
    EXPECT_EQ(Ticket(c.ticketKey), c.ticketValue) << c.what;
  }
  // Followers of a pop-up left with one choice.
  TearDown();
  SetUp();
  CompiledRules rules;
  // Taking away "Two" and then "Left" leaves "None" alone, so the pop-up is greyed out and the
  // copies control that follows it goes too.
  rules.Add(M_OPE_DPICO, {kAlways}, Feature("Staple", "", -1, 0), Feature("Staple", "Two", -1, 0), {kGrey});
  rules.Add(M_OPE_DPICO, {kAlways}, Feature("Staple", "", -1, 0), Feature("Staple", "Left", -1, 0), {kGrey});
  SetTicket("Staple", "None");
  Solid(rules.data());
  EXPECT_FALSE(Enabled(kCopiesID));
}

// ---- Hints ------------------------------------------------------------------------------------------------

TEST_F(Actions, HintsShowInTheirOwnPaneOnly) {
  // In a hint rule the Object's item names the pane and its name an option that must have a
  // control there. If either fails to match, the default text is expected.
  struct Case {
    const char *what;
    const char *pane;       // the rule's Object FeatureItem
    const char *object;     // the rule's Object FeatureName
    bool withArea;
    // These become options of a single rule, in this order, so {1, 2} ends with the text of hint
    // 2.
    std::vector<SInt32> hints;
    const char *expected;   // hint text after the pass
  } cases[] = {
      {"main pane", "", "TSDuplex", true, {1}, "A booklet is printed on both sides."},
      {"named Main", "Main", "TSDuplex", true, {1}, "A booklet is printed on both sides."},
      {"a later hint replaces an earlier one", "", "TSDuplex", true, {1, 2}, "This paper cannot be stapled."},
      {"another pane's hint", "ImageShift", "TSDuplex", true, {1}, "Choose the finishing."},
      {"object without a control on the pane", "", "NoSuchOption", true, {1}, "Choose the finishing."},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    std::vector<CSTOption> options;
    for (SInt32 id : c.hints) options.push_back({O_OPE_HINT, id});
    CompiledRules rules;
    rules.Add(M_OPE_HINT, {kAlways}, Feature(c.object, c.pane, -1, 0), kNone, options);
    EXPECT_EQ(Solid(rules.data(), &hint_), 0) << c.what;
    EXPECT_EQ(StaticText(hintText_), c.expected) << c.what;
    EXPECT_TRUE(IsControlVisible(hintText_)) << c.what;
    // The icon is visible in the unmatched cases as well, because the default hint is on show
    // there.
    EXPECT_TRUE(IsControlVisible(hintIcon_)) << c.what;
  }
  // Without a hint area (the sub-dialogs) hint rules show nothing, alerts included.
  ScriptedUser user;
  CompiledRules rules;
  // The same error message does raise an alert when a hint area is passed; with null the rule's
  // options are not carried out and the result is 0.
  rules.Add(M_OPE_HINT, {kAlways}, Feature("TSDuplex", "", -1, 0), kNone, {{O_OPE_HINT, 1}, {O_OPE_ERMSG, 4}});
  EXPECT_EQ(Solid(rules.data(), nullptr), 0);
  EXPECT_TRUE(user.AlertsSeen().empty());
}

TEST_F(Actions, HintErrorMessageAndHiding) {
  ScriptedUser user;
  // Scripts one press of OK ahead of the pass, which would otherwise meet an unanswered alert.
  user.AnswerAlert(kAlertStdAlertOKButton);
  CompiledRules rules;
  rules.Add(M_OPE_HINT, {kAlways}, Feature("TSDuplex", "", -1, 0), kNone, {{O_OPE_ERMSG, 4}});
  // An error message in a hint rule reports -1 just as it does in a value change.
  EXPECT_EQ(Solid(rules.data(), &hint_), -1);
  EXPECT_EQ(user.AlertsSeen().size(), 1u);
  // Hiding, and areas that lack a control.
  EXPECT_EQ(PDECoreCSTHelpDisplayArgument(nullptr, session_, &hint_), 0);
  EXPECT_FALSE(IsControlVisible(hintText_));
  EXPECT_FALSE(IsControlVisible(hintIcon_));
  // This area has no icon control. The call must return 0 and leave the text hidden, which can be
  // told because the step before has just hidden it.
  CSTHintArea half = {CFSTR("Main"), nullptr, hintText_};
  EXPECT_EQ(PDECoreCSTHelpDisplayArgument(CFSTR("x"), session_, &half), 0);
  EXPECT_FALSE(IsControlVisible(hintText_));
  EXPECT_EQ(PDECoreCSTHelpDisplayArgument(CFSTR("x"), session_, nullptr), 0);
}

}  // namespace
}  // namespace ruleevaltest
