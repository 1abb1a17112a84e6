// The PPD's UIConstraints per pane, the constraint pass, and re-enabling a
// pane before the rules run.
#include <cups/ppd.h>

#include <cstring>
#include <functional>

#include "ruleeval_test_support.h"
#include "store/ticket_access.h"

namespace ruleevaltest {
namespace {

// Adds two helpers to PaneMachine, which supplies the session, pane rows, key table and window
// used below. The tests fall into three steps: copying the PPD's constraints and filtering them by
// pane, running the pass that takes constrained choices away, and the re-enabling that undoes it.
class Constraints : public PaneMachine {
 public:
  // The check is non-fatal, so a failed GetTicket is reported and null still goes back to the
  // caller.
  PMTicketRef Settings() {
    PMTicketRef t = nullptr;
    EXPECT_EQ(GetTicket(session_, kPDEPrintSettingsTicketName, &t), 0);
    return t;
  }
  // Flattens a constraint into "option1 choice1 > option2 choice2" so lists compare as strings. An
  // empty choice2 leaves a trailing blank, which is why expected texts such as "Staple Left >
  // OneChoice " end in a space.
  static std::string Text(const PPDUIConstraint &c) {
    return std::string(c.option1) + " " + c.choice1 + " > " + c.option2 + " " + c.choice2;
  }
};

TEST_F(Constraints, CopyAndPaneListsFollowThePPD) {
  ASSERT_EQ(UIConstraintsPPDInitializeArgument(&copy_, session_), 0);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session_, &ppd);
  // Fatal, because the lines below index into the array.
  ASSERT_EQ(copy_.count, ppd->num_consts);
  EXPECT_STREQ(copy_.constraints[0].option1, "TSDuplex");
  EXPECT_STREQ(copy_.constraints[0].choice2, "Two");
  EXPECT_STREQ(copy_.constraints[3].choice2, "") << "a constraint on the whole option";

  // The keywords stand for the options a pane shows; a constraint is listed when either of its
  // options is among them. Order follows the constraints, not the keywords: {"Fold", "OneChoice"}
  // yields the OneChoice constraint first.
  struct Case {
    const char *what;
    std::vector<const char *> keywords;
    std::vector<std::string> expected;
  } cases[] = {
      {"option2 on the pane", {"Binding"}, {"Collate True > Binding TopBinding"}},
      {"option1 on the pane", {"Collate"}, {"Collate True > Binding TopBinding"}},
      {"either, in PPD order", {"Fold", "OneChoice"},
       {"Staple Left > OneChoice ", "MediaType Thick > Fold ", "PageSize A4 > Fold ZFold"}},
      {"a prefix is no match", {"Fol", "Staple2"}, {}},
      {"nothing on the pane", {}, {}},
  };
  for (const Case &c : cases) {
    std::vector<_KEYTABLE_UICST_PPD> rows;
    for (const char *k : c.keywords) {
      // Zeroed first, so the fields beside the keyword hold no stray values.
      _KEYTABLE_UICST_PPD row = {};
      std::strcpy(row.keyword, k);
      rows.push_back(row);
    }
    // The call gets no row count, so an all-zero row has to end the table. For the pane without
    // keywords it is the sole row.
    rows.push_back(_KEYTABLE_UICST_PPD{});
    SInt32 count = -1;
    PPDUIConstraint *list = CreateUIConstrainstPPDListForEveryUserPaneArgument(rows.data(), &count, session_);
    std::vector<std::string> got;
    for (SInt32 i = 0; i < count; ++i) got.push_back(Text(list[i]));
    // Compares content and order together; the texts are copies, so they outlive the list.
    EXPECT_EQ(got, c.expected) << c.what;
    // No match must give a null list rather than an allocated empty one.
    EXPECT_EQ(list == nullptr, c.expected.empty()) << c.what;
    // The caller owns the list and releases it with free, which accepts the null of the empty
    // cases.
    std::free(list);
  }
  // Takes the session and no list, so it does not replace the free above.
  EXPECT_EQ(ReleaseUIConstrainstPPDListForEveryUserPaneArgument(session_), 0);

  // Finalized: the context has no copy, so no pane list either.
  EXPECT_EQ(UIConstraintsPPDFinalize(&copy_), 0);
  EXPECT_EQ(copy_.count, 0);
  EXPECT_EQ(copy_.constraints, nullptr);
  // Starts at -1 so that the 0 expected below proves the call wrote the count even though it
  // returns null.
  SInt32 count = -1;
  EXPECT_EQ(CreateUIConstrainstPPDListForEveryUserPaneArgument(keys_.data(), &count, session_), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CreateUIConstrainstPPDListForEveryUserPaneArgument(nullptr, &count, session_), nullptr);
  EXPECT_EQ(CreateUIConstrainstPPDListForEveryUserPaneArgument(keys_.data(), nullptr, session_), nullptr);
}

TEST_F(Constraints, NoPPDNoCopy) {
  PMPrintSession bare = nullptr;
  // Fatal, since the calls below need this session.
  ASSERT_EQ(PMSessionCreateForQueue(CFSTR("Bare"), nullptr, nullptr, &bare), 0);
  UIConstraintsPPDCopy copy = {};
  // A queue without a PPD counts as success with an empty copy, not as an error.
  EXPECT_EQ(UIConstraintsPPDInitializeArgument(&copy, bare), 0);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(copy.constraints, nullptr);
  // Finalizing a copy that holds nothing must work too.
  EXPECT_EQ(UIConstraintsPPDFinalize(&copy), 0);
  EXPECT_EQ(UIConstraintsPPDInitializeArgument(nullptr, session_), 0);
  EXPECT_EQ(UIConstraintsPPDFinalize(nullptr), 0);
  // The pass without PPD, without list or without rows does nothing.
  PPDUIConstraint one = {"TSDuplex", "Simplex", "Staple", "None"};
  // The constraint would hold on the fixture's own PPD, where Simplex is the default, and would
  // take away "None", item 1 of the staple pop-up. With the bare session that item has to stay
  // enabled.
  EXPECT_EQ(UpdateUIConstraintsPPDArgument(rows_.data(), static_cast<SInt32>(rows_.size()), &one, 1, keys_.data(),
                                           keyCount_, window_, bare),
            0);
  EXPECT_TRUE(ItemEnabled(kStapleID, 1));
  EXPECT_EQ(UpdateUIConstraintsPPDArgument(nullptr, 0, &one, 1, nullptr, 0, nullptr, session_), 0);
  // A null list wins over its count of 5: the pass must return before it reads an entry.
  EXPECT_EQ(UpdateUIConstraintsPPDArgument(rows_.data(), 3, nullptr, 5, keys_.data(), keyCount_, window_, session_),
            0);
  PMRelease(bare);
}

// One row of the pass table: state prepares a fresh pane, then the pass runs, then check looks at
// the result. Both functions get the fixture as a parameter, so the lambdas need no captures.
struct PassCase {
  const char *what;
  std::function<void(Constraints *)> state;
  std::function<void(Constraints *)> check;
};

TEST_F(Constraints, PassTakesConstrainedChoicesAway) {
  const PassCase cases[] = {
      {"the shown choice goes: first enabled item",
       [](Constraints *m) {
         // The control and the ticket are set separately because the pass reads the ticket to
         // learn the current choice. Here both say item 3, "Two", so losing that item moves the
         // pop-up to item 1 and writes "None".
         m->SetTicket("TSDuplex", "BookletL");
         m->Select(kStapleID, 3);
         m->SetTicket("Staple", "Two");
       },
       [](Constraints *m) {
         EXPECT_FALSE(m->ItemEnabled(kStapleID, 3));
         EXPECT_EQ(m->Value(kStapleID), 1);
         EXPECT_EQ(m->Ticket("Staple"), "None");
         EXPECT_TRUE(m->Enabled(kStapleID));
       }},
      {"another choice shown: only the item goes",
       [](Constraints *m) {
         // Same constraint as above, but the ticket says "Left", so "Two" can go without touching
         // the selection.
         m->SetTicket("TSDuplex", "BookletL");
         m->Select(kStapleID, 2);
         m->SetTicket("Staple", "Left");
       },
       [](Constraints *m) {
         EXPECT_FALSE(m->ItemEnabled(kStapleID, 3));
         EXPECT_EQ(m->Value(kStapleID), 2);
         EXPECT_EQ(m->Ticket("Staple"), "Left");
       }},
      {"ticket without a value: the pop-up keeps its value",
       [](Constraints *m) {
         // Staple gets no ticket value on purpose: the pop-up then goes on showing item 3 although
         // that item is disabled.
         m->SetTicket("TSDuplex", "BookletL");
         m->Select(kStapleID, 3);
       },
       [](Constraints *m) {
         EXPECT_FALSE(m->ItemEnabled(kStapleID, 3));
         EXPECT_EQ(m->Value(kStapleID), 3);
       }},
      {"option1's value from the PPD's marked choice",
       [](Constraints *m) {
         // The ticket has no TSDuplex entry here, so the mark in the PPD is what makes the
         // constraint hold.
         ppd_file_t *ppd = nullptr;
         GetPPDReference(m->session_, &ppd);
         ppdMarkOption(ppd, "TSDuplex", "BookletL");
       },
       [](Constraints *m) { EXPECT_FALSE(m->ItemEnabled(kStapleID, 3)); }},
      {"option1 converted by its CSTValue",
       [](Constraints *m) {
         // The ticket holds "Booklet2" while the constraint names "BookletL"; they meet only after
         // the conversion.
         m->SetConversion({{"TSDuplex", {{"Booklet2", "BookletL"}}}});
         m->SetTicket("TSDuplex", "Booklet2");
       },
       [](Constraints *m) { EXPECT_FALSE(m->ItemEnabled(kStapleID, 3)); }},
      {"no choice2: the whole control of option2",
       [](Constraints *m) { m->SetTicket("MediaType", "Thick"); },
       [](Constraints *m) {
         // The control as a whole is disabled and its items keep their own state, so undoing this
         // means enabling the control, not the items.
         EXPECT_FALSE(m->Enabled(kFoldID));
         EXPECT_TRUE(m->ItemEnabled(kFoldID, 1));
       }},
      {"a disabled control's followers go with it",
       [](Constraints *m) { m->SetTicket("Staple", "Left"); },
       [](Constraints *m) {
         EXPECT_FALSE(m->Enabled(kOneID));
         EXPECT_FALSE(m->Enabled(kLabelID));
       }},
      {"check box on choice2 flips, writes the ticket, greys out",
       [](Constraints *m) {
         // The box is on and the ticket says "True", the value being taken away. It therefore
         // flips to 0, the ticket becomes "False", and the box is greyed out as no second value is
         // left to pick.
         m->SetTicket("TSDuplex", "Double");
         m->Select(kPunchID, 1);
         m->SetTicket("PunchSet", "True");
       },
       [](Constraints *m) {
         EXPECT_EQ(m->Value(kPunchID), 0);
         EXPECT_EQ(m->Ticket("PunchSet"), "False");
         EXPECT_FALSE(m->Enabled(kPunchID));
       }},
      {"check box on the other choice only greys out",
       [](Constraints *m) { m->SetTicket("TSDuplex", "Double"); },
       [](Constraints *m) {
         EXPECT_EQ(m->Value(kPunchID), 0);
         EXPECT_EQ(m->Ticket("PunchSet"), "<none>");
         EXPECT_FALSE(m->Enabled(kPunchID));
       }},
      {"Collate without ticket value: the print settings' collate switch decides",
       [](Constraints *m) {
         // The Collate switch lives in the print settings as a boolean, and true matches the
         // constraint's "True". Button 3, "TopBinding", goes, and the group falls back to button
         // 1.
         PMTicketSetBoolean(m->Settings(), nullptr, kPMCopyCollateKey, true);
         m->Select(kBindingID, 3);
         m->SetTicket("Binding", "TopBinding");
       },
       [](Constraints *m) {
         EXPECT_FALSE(m->ItemEnabled(kBindingID, 3));
         EXPECT_EQ(m->Value(kBindingID), 1);
         EXPECT_EQ(m->Ticket("Binding"), "LeftBinding");
       }},
      {"Collate off: nothing",
       [](Constraints *m) { PMTicketSetBoolean(m->Settings(), nullptr, kPMCopyCollateKey, false); },
       [](Constraints *m) { EXPECT_TRUE(m->ItemEnabled(kBindingID, 3)); }},
      {"converted option2: every choice of choice2's value goes",
       [](Constraints *m) {
         // Items 1 and 2 both convert to "Plain", so taking that value away disables both. The
         // selection cannot fall back to item 1 and lands on item 3, "Thick".
         m->SetConversion({{"MediaType", {{"Plain", "Plain"}, {"Plain2", "Plain"}}}});
         m->SetTicket("Color", "Mono");
         m->Select(kMediaID, 2);
         m->SetTicket("MediaType", "Plain2");
       },
       [](Constraints *m) {
         EXPECT_FALSE(m->ItemEnabled(kMediaID, 1));
         EXPECT_FALSE(m->ItemEnabled(kMediaID, 2));
         EXPECT_TRUE(m->ItemEnabled(kMediaID, 3));
         EXPECT_EQ(m->Value(kMediaID), 3);
         EXPECT_EQ(m->Ticket("MediaType"), "Thick");
       }},
      {"PageSize from the document's paper",
       [](Constraints *m) { m->SetDocumentPaper("A4", 595, 842); },
       [](Constraints *m) {
         // Item 2 is "ZFold", which the PPD forbids together with A4; no PageSize ticket value is
         // set for this.
         EXPECT_FALSE(m->ItemEnabled(kFoldID, 2));
         EXPECT_TRUE(m->Enabled(kFoldID));
       }},
      {"nothing applies on the defaults",
       [](Constraints *) {},
       [](Constraints *m) {
         // The control case: without a state change nothing is disabled, so what the other cases
         // see comes from their own setup.
         for (SInt32 id : {kStapleID, kFoldID, kMediaID, kBindingID, kPunchID, kOneID, kDuplexID})
           EXPECT_TRUE(m->Enabled(id)) << id;
         EXPECT_TRUE(m->ItemEnabled(kStapleID, 3));
       }},
  };
  for (const PassCase &c : cases) {
    // The framework calls SetUp once per test, so the loop rebuilds the pane itself, tearing down
    // first because a pane already exists. The framework's own TearDown takes care of the last
    // one.
    TearDown();
    SetUp();
    // The checks sit in lambdas, so without the trace a failure would not name its case.
    SCOPED_TRACE(c.what);
    c.state(this);
    PPDPassOverPane();
    c.check(this);
  }
}

TEST_F(Constraints, ConstraintsOutsideThePaneOrPPDAreSkipped) {
  // option1 missing from the PPD, option2 without a row, an over-long
  // keyword, and a constraint on an option with one choice: no crash, nothing
  // changes but what applies.
  PPDUIConstraint list[] = {
      {"NoSuchOption", "Any", "Staple", "Left"},
      {"TSDuplex", "Simplex", "NotOnPane", "On"},
      {"TSDuplex", "Simplex", "Staple", "NoSuchChoice"},
      {"TSDuplex", "Simplex", "OneChoice", "Only"},
  };
  // TSDuplex stays at its default "Simplex", so the last three constraints hold on their left
  // side. The second and third change nothing purely because their option2 or choice2 is not
  // found.
  SetTicket("Staple", "None");
  PPDPass(list, 4);
  for (SInt32 i = 1; i <= 3; ++i) EXPECT_TRUE(ItemEnabled(kStapleID, i)) << i;
  EXPECT_EQ(Value(kStapleID), 1);
  // The fourth constraint does apply, which shows that the skipped ones before it do not end the
  // pass.
  EXPECT_FALSE(ItemEnabled(kOneID, 1));
  EXPECT_EQ(Ticket("OneChoice"), "<none>");
}

TEST_F(Constraints, ReenablingUndoesThePassAndGreysSingleChoicePopups) {
  // These two values cover both kinds of disabling: BookletL takes a single staple item, Thick the
  // whole fold control.
  SetTicket("TSDuplex", "BookletL");
  SetTicket("MediaType", "Thick");
  SetItemIcon(kStapleID, 3);
  SetItemIcon(kOneID, 1);
  ControlRef icon = Control(kIconID);
  DisableControl(icon);
  PPDPassOverPane();
  // Fatal preconditions: had the pass disabled nothing, the re-enabling checks below would pass
  // without proving anything.
  ASSERT_FALSE(ItemEnabled(kStapleID, 3));
  ASSERT_FALSE(Enabled(kFoldID));
  // Disabled by hand rather than by a constraint, to show that re-enabling does not depend on who
  // disabled the control.
  DisableControl(Control(kCopiesID));
  HIViewSetVisible(hintIcon_, false);

  UIConstraintsPPDEnableAllControlsArgument(rows_.data(), static_cast<SInt32>(rows_.size()), window_, keys_.data(),
                                            keyCount_, session_, &hint_);
  EXPECT_TRUE(ItemEnabled(kStapleID, 3));
  EXPECT_FALSE(HasItemIcon(kStapleID, 3));
  EXPECT_TRUE(Enabled(kFoldID));
  EXPECT_TRUE(Enabled(kCopiesID));
  // A pop-up with a single choice is greyed out, with what follows it.
  EXPECT_FALSE(Enabled(kOneID));
  EXPECT_FALSE(HasItemIcon(kOneID, 1));
  EXPECT_FALSE(Enabled(kLabelID));
  // Icons are left alone; the default hint is shown.
  EXPECT_FALSE(Enabled(kIconID));
  EXPECT_EQ(StaticText(hintText_), "Choose the finishing.");
  EXPECT_TRUE(IsControlVisible(hintIcon_));

  // Radio buttons come back one by one, then the group.
  ControlRef button = nullptr;
  GetIndexedSubControl(Control(kBindingID), 2, &button);
  DisableControl(button);
  DisableControl(Control(kBindingID));
  // With a null hint area the controls are still re-enabled.
  UIConstraintsPPDEnableAllControlsArgument(rows_.data(), static_cast<SInt32>(rows_.size()), window_, keys_.data(),
                                            keyCount_, session_, nullptr);
  EXPECT_TRUE(Enabled(kBindingID));
  EXPECT_TRUE(ItemEnabled(kBindingID, 2));

  // Related controls only follow a control that is disabled.
  const ControlTableRow *staple = &rows_[1];
  // Guards the fixed index above: if the rows are reordered, the test stops here instead of
  // checking the wrong control.
  ASSERT_EQ(staple->controlID, kStapleID);
  // Sets a known start. The staple pop-up is enabled at this point, so the first call must leave
  // its follower alone; after it is disabled, the same call greys the follower out.
  EnableControl(Control(kCopiesID));
  UIConstraintsPPDDisableRelatedControl(window_, staple, keys_.data(), keyCount_);
  EXPECT_TRUE(Enabled(kCopiesID));
  DisableControl(Control(kStapleID));
  UIConstraintsPPDDisableRelatedControl(window_, staple, keys_.data(), keyCount_);
  EXPECT_FALSE(Enabled(kCopiesID));
  // Null row, window, key table and menu: the point is that these calls return at all.
  UIConstraintsPPDDisableRelatedControl(window_, nullptr, keys_.data(), keyCount_);
  UIConstraintsPPDDisableRelatedControl(nullptr, staple, nullptr, 0);
  vRappedEnableAllMenuItems(nullptr);
}

}  // namespace
}  // namespace ruleevaltest
