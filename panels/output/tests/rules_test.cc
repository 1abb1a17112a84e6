// The framework's compiled-in rules as a person sees them in a dialog:
// conditions joined by an expression, text conditions on a control or the
// ticket, pop-up item rules, and controls the key table relates following
// the control they belong to (dimmed with it, hidden with it).
#include <gtest/gtest.h>

#include "appkit_user.h"
#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_test_support.h"
#include "store/store.h"
#include "test_dialogs.h"

using namespace output_test;

namespace {

// Brings up a small dialog that supplies its own control table, key table and rule table, then
// works its controls and checks what the rules did. CMMakeCTLtable ties each control to a ticket
// key, CMPPDKeyTable ties a key to the labels that follow its control, and CMCstTableSOLID gives
// the conditions and their effects. A choice in one control makes the rules run again, and the
// tests read the enabled, hidden and selected states or the ticket. The fixture shares one session
// and context among a test's dialogs; the section name passed to BringUp picks the customization
// that applies.
enum {
  kNameServer = 100, kNameServerLabel = 101, kAccount = 102, kAccountLabel = 103, kServerType = 104,
  kBoxName = 105, kBoxNameLabel = 106
};

class RulesDlg : public OutputSubWindow {
 public:
  // Plain pointers into the window's view tree; the content view owns the controls, so these must
  // not be deleted.
  PopUpButton *nameServer, *serverType;
  Button *account;
  TextField *boxName, *nameServerLabel, *accountLabel, *boxNameLabel;

  RulesDlg() {
    auto w = std::make_unique<Window>(NSMakeRect(0, 0, 360, 260), "Rules");
    w->SetNibName("Rules1M");
    // Takes ownership of the view, passes it to the content view and returns the raw pointer. A
    // label gets the same y as its control and differs from it by tag.
    auto add = [&](std::unique_ptr<View> v, int tag, double y) {
      v->SetTag(tag);
      v->SetFrame(NSMakeRect(20, y, 200, 22));
      return w->ContentView()->Add(std::move(v));
    };
    nameServer = static_cast<PopUpButton *>(add(std::make_unique<PopUpButton>(), kNameServer, 20));
    nameServerLabel = static_cast<TextField *>(add(std::make_unique<TextField>(), kNameServerLabel, 20));
    account = AddButton(*w, kAccount, "Account", ButtonType::kSwitch, 50);
    accountLabel = static_cast<TextField *>(add(std::make_unique<TextField>(), kAccountLabel, 50));
    serverType = static_cast<PopUpButton *>(add(std::make_unique<PopUpButton>(), kServerType, 80));
    auto field = std::make_unique<TextField>();
    field->SetEditable(true);
    boxName = static_cast<TextField *>(add(std::move(field), kBoxName, 110));
    boxNameLabel = static_cast<TextField *>(add(std::make_unique<TextField>(), kBoxNameLabel, 110));
    // Comes last because every control above is added through w.
    AdoptWindow(w);
  }
  void CMMakeCTLtable() override {
    // Built on each call, not static, because the rows hold this instance's control pointers. The
    // row with tag 0 ends the table.
    const CTLTableEntry table[] = {{kNameServer, nameServer, 'popb', CFSTR("NameServerEnable")},
                                   {kAccount, account, 'cbox', CFSTR("PopupAccountTrack")},
                                   {kServerType, serverType, 'popb', CFSTR("CertServerType")},
                                   {kBoxName, boxName, 'eutx', CFSTR("BoxName")},
                                   {0, nullptr, 0, nullptr}};
    mCTLtableRef = SpInitControls(table);
  }
  // Relates a control's key and tag to the labels that must be dimmed or hidden with it. The
  // server type has no row because it has no label here. The tables are static since the caller
  // keeps using the returned pointer after the call.
  const _KEYTABLE_UICST_PPD *CMPPDKeyTable(int *count) override {
    static const _ST_RELATED_ID nameServerLabel = {1, {kNameServerLabel}}, accountLabel = {1, {kAccountLabel}},
                                boxNameLabel = {1, {kBoxNameLabel}};
    static const _KEYTABLE_UICST_PPD rows[] = {{"NameServerEnable", kNameServer, &nameServerLabel},
                                               {"PopupAccountTrack", kAccount, &accountLabel},
                                               {"BoxName", kBoxName, &boxNameLabel},
                                               {"", 0, nullptr}};
    // The count includes the closing row with the empty key: three keys plus one. Adding a key
    // means changing this number as well.
    if (count) *count = 4;
    return rows;
  }
  const void *CMCstTableSOLID() override {
    // 1: any name server (not the first item, "False") clears and dims the account-track policy.
    static const CSTFeature anyServer[] = {{"NameServerEnable", "True", 1, IDENT_NEQU},
                                           {"NameServerEnable", "NameServer", 1, IDENT_NEQU},
                                           {"NameServerEnable", "DeviceName", 1, IDENT_NEQU}};
    // Operators follow their operands: conditions 0 and 1 are joined by OR, then that result and
    // condition 2. The rule gives the length as 5, which leaves out the closing IDENT_NONE.
    static const SInt32 orOfThree[] = {0, 1, IDENT_OR, 2, IDENT_OR, IDENT_NONE};
    // 2: with the name server "NameServer" chosen, "NTLM" may not be chosen.
    static const CSTFeature nameServerChosen = {"NameServerEnable", "NameServer", -1, IDENT_EQU};
    // 3: the ticket's method "Store" and the policy ticked dim the box name (both must hold).
    static const CSTFeature storeAndTicked[] = {{"OutputMethod", "Store", -1, IDENT_EQU},
                                                {"PopupAccountTrack", "True", 1, IDENT_EQU}};
    static const SInt32 single[] = {IDENT_NONE};
    static const CSTOption grey = {O_OPE_GOUT, 0};
    // Each row's condition count must match its array (3, 1 and 2 here), and the MAIN_OPERATOR_MIN
    // row ends the list. The first and third rules act on a whole control; the second,
    // M_OPE_DPICO, acts on the single item "NTLM" of the server-type pop-up.
    static const CSTRule rules[] = {
        {M_OPE_VRCHG, 0, 3, anyServer, 5, orOfThree, {"PopupAccountTrack", "False", 0, IDENT_EVENT},
         {"PopupAccountTrack", "False", 0, IDENT_EVENT}, 1, &grey},
        {M_OPE_DPICO, 0, 1, &nameServerChosen, 0, single, {"CertServerType", "NTLM", -1, IDENT_NONE},
         {"CertServerType", "NTLM", -1, IDENT_NONE}, 1, &grey},
        {M_OPE_VRCHG, 0, 2, storeAndTicked, 0, single, {"BoxName", "", 0, IDENT_NONE}, {"BoxName", "", 0, IDENT_NONE}, 1,
         &grey},
        {MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {"", "", 0, IDENT_NONE}, {"", "", 0, IDENT_NONE}, 0, nullptr},
    };
    return rules;
  }

 protected:
  int mBlock() const override { return 0; }
};

// The rules dialog's section of the customization list: "BoxName" is not enabled.
void DisableBoxName(const PrivateMachine &m) {
  // The stored shape is section, then key, then property: "RulesHidden" holds "BoxName", which
  // holds "Enable" = false. A dialog brought up under the section name "Rules" is not touched by
  // it.
  CFDictionaryRef entry = OneEntry(CFSTR("Enable"), kCFBooleanFalse);
  CFDictionaryRef section = OneEntry(CFSTR("BoxName"), entry);
  SetOutputSection(m, CFSTR("RulesHidden"), section);
  CFRelease(entry), CFRelease(section);
}

class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before any test brings up a dialog, so the "RulesHidden" section is already there
    // when one asks for it.
    DisableBoxName(machine);
    core = PDECoreCreateSessionContext(CFSTR("Output"), s.session);
    ASSERT_NE(core, nullptr);
    context.TSSession = s.session;
  }
  void TearDown() override { PDECoreReleaseContext(core); }
  std::string Ticket(CFStringRef key) {
    CFStringRef v = nullptr;
    return PDECustomGetJobTicketPPDDict(s.session, key, &v) == 0 ? tessaro::ToUTF8(v) : "<none>";
  }
  // Declared before the session so that it is constructed first and destroyed last. TearDown
  // releases the core context while both still exist.
  PrivateMachine machine{MachineOptions()};
  Session s;
  PDECoreContext *core = nullptr;
  OutputPluginContext context{};
};

TEST_F(Rules, ConditionsJoinedByAnExpressionDimTheObjectAndItsLabel) {
  RulesDlg d;
  BringUp(d, s.session, &context, CFSTR("Rules"), CFSTR("1M"));
  ASSERT_EQ(d.nameServer->TitleOfSelectedItem(), "Off");
  // Ticked first on purpose: the State() check for item 1 below can then show that the rule
  // cleared the box. For items 2 to 4 the box is already off and has to stay so.
  d.account->PerformClick();
  EXPECT_EQ(d.account->State(), kStateOn) << "no name server: the policy is free";
  EXPECT_TRUE(d.account->IsEnabled() && d.accountLabel->IsEnabled());

  for (int item : {1, 2, 3, 4}) {  // On, Name Server, Device Name, None
    ASSERT_TRUE(d.nameServer->ChooseItem(item));
    EXPECT_EQ(d.account->State(), kStateOff) << item;
    EXPECT_FALSE(d.account->IsEnabled()) << item;
    EXPECT_FALSE(d.accountLabel->IsEnabled()) << item << ": the related label follows";
  }
  // Only the enabled state is checked after going back to "Off"; the test does not expect the tick
  // to return.
  ASSERT_TRUE(d.nameServer->ChooseItem(0));
  EXPECT_TRUE(d.account->IsEnabled() && d.accountLabel->IsEnabled()) << "every control starts enabled again";
}

TEST_F(Rules, APopUpItemRuleMovesTheChoiceOffTheRefusedItem) {
  // The ticket and the control both start at the item about to be refused, so the test can see
  // each of them move away from it.
  PDECustomSetJobTicketPPDDict(s.session, CFSTR("CertServerType"), CFSTR("NTLM"));
  RulesDlg d;
  BringUp(d, s.session, &context, CFSTR("Rules"), CFSTR("1M"));
  d.serverType->SelectItemAtIndex(2);
  ASSERT_EQ(d.serverType->TitleOfSelectedItem(), "NTLM");
  ASSERT_TRUE(d.nameServer->ChooseItem(2));  // "NameServer"
  EXPECT_FALSE(d.serverType->ItemAtIndex(2)->enabled);
  EXPECT_TRUE(d.serverType->ItemAtIndex(1)->enabled);
  // Title and ticket value are different texts: the control shows "Device", while the ticket is
  // expected to hold "Off".
  EXPECT_EQ(d.serverType->TitleOfSelectedItem(), "Device") << "the first item that may be chosen";
  EXPECT_EQ(Ticket(CFSTR("CertServerType")), "Off") << "the ticket held the refused choice";
  EXPECT_FALSE(d.serverType->ChooseItem(2)) << "a person cannot pick it";

  // Lifting the rule makes the item selectable again; the test makes no claim that the earlier
  // choice comes back.
  ASSERT_TRUE(d.nameServer->ChooseItem(0));
  EXPECT_TRUE(d.serverType->ItemAtIndex(2)->enabled) << "the item comes back when the rule stops";
}

// "OutputMethod" has no row in the dialog's control table, so the rule has to take its value from
// the ticket. "PopupAccountTrack" does have a control, which supplies the other condition.
TEST_F(Rules, TextConditionsReadTheTicketForKeysTheDialogLacks) {
  RulesDlg d;
  BringUp(d, s.session, &context, CFSTR("Rules"), CFSTR("1M"));
  d.account->PerformClick();
  EXPECT_TRUE(d.boxName->IsEnabled()) << "the ticket's method is not Store";
  PDECustomSetJobTicketPPDDict(s.session, CFSTR("OutputMethod"), CFSTR("Store"));
  // Each click flips the box and makes the rules run again. This one unticks it, so "Store" holds
  // but the tick does not and the box name stays enabled; the next click ticks it, both hold, and
  // the field is dimmed.
  d.account->PerformClick();
  EXPECT_TRUE(d.boxName->IsEnabled()) << "both conditions must hold";
  d.account->PerformClick();
  EXPECT_FALSE(d.boxName->IsEnabled());
}

TEST_F(Rules, AControlTheModelDoesNotEnableIsHiddenWithItsLabel) {
  // The two dialogs share class, session and context and differ only in section name, so a
  // difference between them can only come from the customization list.
  RulesDlg shown, hidden;
  BringUp(shown, s.session, &context, CFSTR("Rules"), CFSTR("1M"));
  BringUp(hidden, s.session, &context, CFSTR("RulesHidden"), CFSTR("1M"));
  EXPECT_FALSE(shown.boxName->IsHidden() || shown.boxNameLabel->IsHidden());
  EXPECT_TRUE(hidden.boxName->IsHidden());
  EXPECT_TRUE(hidden.boxNameLabel->IsHidden());
  // Counter-check: only the label related to "BoxName" is hidden, not every label in the dialog.
  EXPECT_FALSE(hidden.nameServerLabel->IsHidden());
}

}  // namespace
