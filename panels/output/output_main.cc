// The Output panel's main pane.
#include "output_main.h"

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_overview.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// A NULL value matches nothing, so the result of a failed lookup can be passed straight in. The
// text has no such guard and must be a real string. Case is ignored, so "secure" matches "Secure".
bool Is(CFStringRef value, CFStringRef text) {
  return value && CFStringCompare(value, text, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// Both store methods share one dialog, one summary and one save switch, so callers test them
// together.
bool IsStore(CFStringRef method) { return Is(method, CFSTR("Store")) || Is(method, CFSTR("StorePrint")); }

// The ticket's current choice of a keyword (not owned), or NULL.
CFStringRef TicketChoice(TSSessionRef session, CFStringRef keyword) {
  // Starts as NULL and is handed back only on status 0, so a failed lookup looks the same to
  // callers as a missing choice. Callers must not release the result.
  CFStringRef value = nullptr;
  return PDECustomGetJobTicketPPDDict(session, keyword, &value) == 0 ? value : nullptr;
}

void AppendSummaryOf(TSSubWindow *dialog, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  // A dialog that was never set adds no lines, which lets CMSummary pass its members on without
  // testing them.
  if (dialog) dialog->summary(labels, values, indent);
}

}  // namespace

// ---- OutputMain ---------------------------------------------------------------------------

void OutputMain::CMInitialize(void *context) {
  // The cast is unchecked, so the caller has to pass an OutputPluginContext or NULL. The session
  // is borrowed from that context, and with a NULL context it stays NULL too.
  mOutputInfo = static_cast<OutputPluginContext *>(context);
  mTSSession = mOutputInfo ? mOutputInfo->TSSession : nullptr;
  if (mOutputInfo) {
    // These records are looked up in mCTLtableRef, so CMMakeCTLtable must have built the table
    // before this runs.
    mOutputInfo->cMainAuthCheckBox = PDEControlDataGetByID(mCTLtableRef, 1004);
    mOutputInfo->cMainAccountCheckBox = PDEControlDataGetByID(mCTLtableRef, 1005);
  }
}

void OutputMain::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) {
  if (!kind) return;
  // Each non-NULL kind goes to the shared dialog set first; the branches below only add a second
  // reference for the kinds needed elsewhere. Kinds match case-sensitively here, unlike the ticket
  // values.
  SetJobDialog(kind, window);
  // The context holds those the print-time sequence and the dialogs need.
  if (mOutputInfo && CFStringCompare(kind, CFSTR("SecurePrint"), 0) == kCFCompareEqualTo) {
    mOutputInfo->oSecurePrint = window;
  } else if (mOutputInfo && CFStringCompare(kind, CFSTR("NameServer"), 0) == kCFCompareEqualTo) {
    mOutputInfo->oIntermediate = window;
    // The flag becomes 1 only when the window is the 2M variant, so oIntermediate2M has to be
    // filled in before this call. The window test matters when both pointers are NULL: they would
    // compare equal and give 1 instead of 0.
    mOutputInfo->isDinamicMidSrv = window && window == mOutputInfo->oIntermediate2M ? 1 : 0;
  } else if (mOutputInfo && CFStringCompare(kind, CFSTR("Popup"), 0) == kCFCompareEqualTo) {
    mOutputInfo->oPopup = window;
  } else if (CFStringCompare(kind, CFSTR("DetailSet"), 0) == kCFCompareEqualTo) {
    // Kept in the pane and not in the context, so this branch alone works without mOutputInfo.
    oOutputDetailSetDlg = window;
  }
}

namespace {
void ReloadOverview(OutputPluginContext *context) {
  // The cast yields NULL for a missing detail view or one of another class, and the reload is then
  // skipped.
  if (auto *overview = context ? dynamic_cast<OutputDetailView *>(context->ViewInfo.DetailView) : nullptr)
    overview->CMReloadView();
}
}  // namespace

void OutputMain::CMWillShow() { ReloadOverview(mOutputInfo); }

// Enforces the administrator's policies on the values, while CMUIUpdate locks the matching boxes.
// CMLoadValues calls it as well, so loaded values cannot override a policy.
void OutputMain::CMPreUIUpdate() {
  PDEControlData *auth = PDEControlDataGetByID(mCTLtableRef, 1004);
  PDEControlData *account = PDEControlDataGetByID(mCTLtableRef, 1005);
  // Sets the record first and then writes that control to the ticket, so the two agree. A missing
  // record skips both steps.
  auto force = [this](PDEControlData *record, int id, int value) {
    if (!record) return;
    PDEControlDataSetIntValue(record, value, 0);
    SpCTLUpdateTicket(id);
  };
  // The name server is tested first and overrides both pop-up policies: even with account track
  // demanded by policy, 1005 ends at 0.
  if (IsNameServerEnableArgument(mTSSession)) {
    // The name server logs the user in; it keeps no account track.
    force(auth, 1004, 1);
    force(account, 1005, 0);
  } else {
    // The two policies are independent and only ever switch a box on. Without a policy, the user's
    // own value is left alone.
    if (IsPopupAuthenticationEnableArgument(mTSSession)) force(auth, 1004, 1);
    if (IsPopupAccountTrackEnableArgument(mTSSession)) force(account, 1005, 1);
  }
}

void OutputMain::CMUIUpdate(unsigned char) {
  auto enable = [this](int id, bool on) {
    PDEControlData *record = PDEControlDataGetByID(mCTLtableRef, id);
    auto *control = dynamic_cast<Control *>(PDEControlDataControl(record));
    // A control whose initial-enable flag is off is not touched at all, so this pass cannot enable
    // something that was disabled from the start.
    if (control && PDEControlDataInitEnable(record)) control->SetEnabled(on);
  };
  if (IsNameServerEnableArgument(mTSSession)) {
    enable(1004, false);
    enable(1005, false);
  } else {
    // A box the policy forces on is greyed so that the user cannot clear it; without the policy it
    // is enabled.
    enable(1004, !IsPopupAuthenticationEnableArgument(mTSSession));
    enable(1005, !IsPopupAccountTrackEnableArgument(mTSSession));
  }
  mDrawIcons();
}

// Dialogs run inside the switch, before the ticket is written. A cancelled dialog has therefore
// already restored its control, and the write below stores the restored value. The ticket still
// holds the old choice while a dialog is open, which mEventMethodChoiceList relies on.
void OutputMain::CMActEvent(Control *control, int controlID, char *) {
  switch (controlID) {
    case 1002:
      mEventMethodChoiceList(1002);
      break;
    case 1003:
      mEventCheckBox(control, oSendEmailDlg);
      break;
    case 1004:
      mEventCheckBox(control, oAuthenticationDlg);
      break;
    case 1005:
      mEventCheckBox(control, oAccountTrackDlg);
      break;
    case 1201:
      // The result is not examined: the detail settings have no choice on this pane to undo.
      if (oOutputDetailSetDlg) oOutputDetailSetDlg->willShow(nullptr, NO);
      break;
    default:
      // Controls without a case here, such as Offset 1006 and Collate 1007, leave before the
      // ticket write and the reload.
      return;
  }
  // The job takes the choice at once, so the overview shows it.
  SpCTLUpdateTicket(controlID);
  mDrawIcons();
  ReloadOverview(mOutputInfo);
}

void OutputMain::mEventMethodChoiceList(int controlID) {
  // Reads the new choice from the control, since the ticket still holds the previous one at this
  // point.
  CFStringRef choice = SpCTLKeyValue(controlID, NO);
  TSSubWindow *dialog = nullptr;
  if (Is(choice, CFSTR("Secure"))) {
    dialog = oSecurePrintDlg;
  } else if (IsStore(choice)) {
    // Set before the dialog opens, so that it is already in the context when the dialog is shown.
    if (mOutputInfo) mOutputInfo->StoreInBoxDlgType = 0;
    dialog = oStoreInBoxDlg;
  } else {
    // Other methods have no dialog, so the choice stands and onOKFlag is not consulted.
    return;
  }
  mEventPopup(dialog);
  // The outcome is read from the shared context and not from a return value; mEventPopup sets the
  // flag itself when the dialog was skipped.
  if (mOutputInfo && mOutputInfo->onOKFlag == 0) {
    // Cancelled: the choice is undone (a ticket without one holds the PPD's default).
    if (CFStringRef before = TicketChoice(mTSSession, CFSTR("OutputMethod"))) {
      // Works only because CMActEvent has not updated the ticket yet. If the ticket holds Store
      // and the user picks Secure and cancels, the pop-up goes back to Store. This string is not
      // owned, whereas the default copied below is owned and released.
      SpCTLSetKeyValue(controlID, before);
    } else if (CFStringRef def = CopyPPDDefaultItem(mTSSession, CFSTR("OutputMethod"))) {
      SpCTLSetKeyValue(controlID, def);
      CFRelease(def);
    }
  }
}

void OutputMain::mEventPopup(TSSubWindow *dialog) {
  if (!dialog) return;
  // A skipped dialog counts as accepted. Without this, a 0 left in the flag would make the caller
  // undo a valid choice.
  if (dialog->willShow(nullptr, YES) == kTSWillShowSkipped && mOutputInfo) mOutputInfo->onOKFlag = 1;
}

void OutputMain::mEventCheckBox(Control *control, TSSubWindow *window) {
  auto *box = dynamic_cast<Button *>(control);
  // Only ticking a box opens its dialog; unticking goes straight on to the ticket write in
  // CMActEvent.
  if (!window || !box || box->State() != kStateOn) return;
  // Only an explicit cancel unticks the box. A skipped dialog leaves it on, as an accepted one
  // does.
  if (window->willShow(nullptr, YES) == kTSWillShowCancelled) {
    // The state is changed on the button itself, so ReadControls has to follow before CMActEvent
    // writes this control to the ticket.
    box->SetState(kStateOff);
    ReadControls();
  }
}

// Adds the dialogs' lines to those summary rows that CMSummaryTable marks true: 1002, 1004, 1005
// and 1099. Choices are read from the ticket and not from the controls, so the summary describes
// the job as stored.
void OutputMain::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL) {
  switch (row->controlID) {
    case 1002:
      if (CoreJobTicketValueCompareArgument(CFSTR("OutputMethod"), CFSTR("Secure"), mTSSession))
        AppendSummaryOf(oSecurePrintDlg, labels, values, YES);
      else if (CoreJobTicketValueCompareArgument(CFSTR("OutputMethod"), CFSTR("Store"), mTSSession) ||
               CoreJobTicketValueCompareArgument(CFSTR("OutputMethod"), CFSTR("StorePrint"), mTSSession))
        AppendSummaryOf(oStoreInBoxDlg, labels, values, YES);
      break;
    case 1004:
      // With authentication on, the name server's dialog supplies the lines whenever the name
      // server is enabled, because the login details then belong to it.
      if (CoreJobTicketValueCompareArgument(CFSTR("TSAuthentication"), CFSTR("True"), mTSSession))
        AppendSummaryOf(IsNameServerEnableArgument(mTSSession) ? oNameServerDlg : oAuthenticationDlg, labels, values,
                        YES);
      break;
    case 1005:
      if (CoreJobTicketValueCompareArgument(CFSTR("TSSection"), CFSTR("True"), mTSSession))
        AppendSummaryOf(oAccountTrackDlg, labels, values, YES);
      break;
    case 1099:
      // No control on this pane has ID 1099; the row exists only to bring in the job name, and its
      // lines are not indented under a parent setting.
      AppendSummaryOf(oJobNameDlg, labels, values, NO);
      break;
    default:
      break;
  }
}

// Answers through ifLoad: 1 lets the preset's value in, 0 keeps it out. The answer starts at 0, so
// the early return further down means no.
void OutputMain::CMLoadValueIfPresetFromID(int controlID, char *ifLoad) {
  if (!ifLoad) return;
  *ifLoad = 0;
  CFStringRef switchKey = nullptr;
  if (controlID == 1002) {
    // The switch depends on the method now in the ticket: Secure looks at SecureSaveConfig, and
    // Store or StorePrint at BoxSaveConfig. Any other method leaves switchKey NULL and loads
    // freely.
    CFStringRef method = TicketChoice(mTSSession, CFSTR("OutputMethod"));
    if (Is(method, CFSTR("Secure"))) switchKey = CFSTR("SecureSaveConfig");
    else if (IsStore(method)) switchKey = CFSTR("BoxSaveConfig");
  } else if (controlID == 1004) {
    switchKey = CFSTR("UserSaveConfig");
  } else if (controlID == 1005) {
    switchKey = CFSTR("SectionSaveConfig");
  }
  // Settings without a save switch, such as 1003 or 1006, are always accepted from the preset.
  if (!switchKey) {
    *ifLoad = 1;
    return;
  }
  // A preset brings the setting in only when the user keeps that dialog's settings.
  TSDictionaryRef user = CreateUserPlistTSDictionaryArgument(mTSSession);
  // Without the user's dictionary nothing shows that the settings are kept, so the answer remains
  // 0. A missing key gives 0 as well, since only kCFBooleanTrue counts.
  if (!user) return;
  *ifLoad = TSDictionaryGetValue(user, switchKey) == kCFBooleanTrue ? 1 : 0;
  // The dictionary was created for this call and belongs to it; the value is compared before the
  // release.
  CFRelease(user);
}

// Adds the UserPublicKey entry to the ticket container only. Other container types are left
// unchanged, and 0 is returned in either case.
int OutputMain::CMSaveValues(TSDictionaryRef container, int type) {
  if (type == kContainerTicket)
    MyTicketSetKeyValueArgument(container, 1, CFSTR("UserPublicKey"), CFSTR("Public"), true, mTSSession);
  return 0;
}

int OutputMain::CMLoadValues(TSDictionaryRef, int, BOOL) {
  // Reapplies the policies after a load: a preset with authentication off is turned back on while
  // the policy demands it.
  CMPreUIUpdate();
  return 0;
}

// ---- OutputMain1MP ------------------------------------------------------------------------

void OutputMain1MP::DeclareOutlets(OutletBinder &b) {
  // Controls are bound with the default third argument and icons with false. The drawing code
  // tests each icon pointer before using it.
  b.Outlet("oOutMethodChoiceList", &oOutMethodChoiceList);
  b.Outlet("oOutMethodChoiceIcon", &oOutMethodChoiceIcon, false);
  b.Outlet("oOutMethodCheckBox", &oOutMethodCheckBox);
  b.Outlet("oOutMethodIcon", &oOutMethodIcon, false);
  b.Outlet("oSendEmailCheckBox", &oSendEmailCheckBox);
  b.Outlet("oSendEmailIcon", &oSendEmailIcon, false);
  b.Outlet("oAuthenticateCheckBox", &oAuthenticateCheckBox);
  b.Outlet("oAuthenticateIcon", &oAuthenticateIcon, false);
  b.Outlet("oAccountTrackCheckBox", &oAccountTrackCheckBox);
  b.Outlet("oAccountTrackIcon", &oAccountTrackIcon, false);
  b.Outlet("oOffsetCheckBox", &oOffsetCheckBox);
  b.Outlet("oOffsetIcon", &oOffsetIcon, false);
  b.Outlet("oCollateCheckBox", &oCollateCheckBox);
  b.Outlet("oCollateIcon", &oCollateIcon, false);
  b.Outlet("oDetailSetButton", &oDetailSetButton);
}

void OutputMain1MP::CMMakeCTLtable() {
  // A control and its icon share one ID, but only the control's row carries the keyword. For 1002
  // that is OutputMethod on the pop-up and nullptr on the icon. The zero row ends the table.
  const CTLTableEntry table[] = {
      {1002, oOutMethodChoiceList, 'popb', CFSTR("OutputMethod")},
      {1002, oOutMethodChoiceIcon, 'icon', nullptr},
      {1001, oOutMethodCheckBox, 'stxt', nullptr},
      {1501, oOutMethodIcon, 'icon', nullptr},
      {1003, oSendEmailCheckBox, 'cbox', CFSTR("SendEMail")},
      {1003, oSendEmailIcon, 'icon', nullptr},
      {1004, oAuthenticateCheckBox, 'cbox', CFSTR("TSAuthentication")},
      {1004, oAuthenticateIcon, 'icon', nullptr},
      {1005, oAccountTrackCheckBox, 'cbox', CFSTR("TSSection")},
      {1005, oAccountTrackIcon, 'icon', nullptr},
      {1006, oOffsetCheckBox, 'cbox', CFSTR("Offset")},
      {1006, oOffsetIcon, 'icon', nullptr},
      {1007, oCollateCheckBox, 'cbox', CFSTR("TSCollate")},
      {1007, oCollateIcon, 'icon', nullptr},
      {1201, oDetailSetButton, 'push', CFSTR("DetailSettings")},
      {0, nullptr, 0, nullptr},
  };
  // The lookups by ID in CMInitialize, CMPreUIUpdate and CMUIUpdate all use this reference, so it
  // has to be set before any of them.
  mCTLtableRef = SpInitControls(table);
}

const _SummaryKeyTable *OutputMain1MP::CMSummaryTable() {
  // Static, because the caller receives a pointer to it. A row marked true needs a matching case
  // in OutputMain::CMSummary, or it adds no dialog lines. The row with ID 0 ends the table.
  static const _SummaryKeyTable table[] = {
      {1007, CFSTR("Output_Collate"), false},       {1006, CFSTR("Output_Offset"), false},
      {1002, CFSTR("Output_OutputMethod"), true},   {1003, CFSTR("Output_Email"), false},
      {1004, CFSTR("Output_Authentication"), true}, {1005, CFSTR("Output_AccountTrack"), true},
      {1099, CFSTR("JobName1P_JobName"), true},     {0, nullptr, false},
  };
  return table;
}

namespace {

// Two value-change rules each: under the name server, authentication on and
// account track off. The 1P table carries an empty second condition.
const CSTFeature kNameServerOn = {"NameServerEnable", "True", 1, IDENT_NEQU};
// The empty entry counts as an element, so the 1P rules give 2 conditions where the 1M rules give
// 1.
const CSTFeature kNameServerOn1P[] = {{"NameServerEnable", "True", 1, IDENT_NEQU}, {"", "", -1, IDENT_NONE}};
const SInt32 kSingle[] = {IDENT_NONE};
const CSTOption kGrey = {O_OPE_GOUT, 0};
// The target values repeat what CMPreUIUpdate forces: TSAuthentication at True, 1 and TSSection at
// False, 0. A change to that policy has to be made in both places and in both rule tables.
const CSTRule cstDefinitionOutputMain1M[] = {
    {M_OPE_VRCHG, 0, 1, &kNameServerOn, 0, kSingle, {"TSAuthentication", "True", 1, IDENT_EVENT},
     {"TSAuthentication", "True", 1, IDENT_EVENT}, 1, &kGrey},
    {M_OPE_VRCHG, 0, 1, &kNameServerOn, 0, kSingle, {"TSSection", "False", 0, IDENT_EVENT},
     {"TSSection", "False", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END,
};
// Has the same targets and the same grey option as the 1M table; only the condition list and the
// number after it differ.
const CSTRule cstDefinitionOutputMain1P[] = {
    {M_OPE_VRCHG, 0, 2, kNameServerOn1P, 4, kSingle, {"TSAuthentication", "True", 1, IDENT_EVENT},
     {"TSAuthentication", "True", 1, IDENT_EVENT}, 1, &kGrey},
    {M_OPE_VRCHG, 0, 2, kNameServerOn1P, 4, kSingle, {"TSSection", "False", 0, IDENT_EVENT},
     {"TSSection", "False", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END,
};

// Related controls of the key table (as a rule the control's label).
#define REL(name, ...) const _ST_RELATED_ID name = {static_cast<SInt32>(sizeof((SInt32[]){__VA_ARGS__}) / sizeof(SInt32)), {__VA_ARGS__}}
// The macro derives the count from its arguments, so it cannot drift from the list: this entry
// gets 1, and r15011 gets 7. The IDs are listed twice in the expansion, once for sizeof and once
// as the data.
REL(r1001, 1001);
REL(r5006, 5006);
REL(r9002, 9002);
REL(r9004, 9004);
REL(r9700, 9700);
REL(r9703, 9703);
REL(r9705, 9705);
REL(r9707, 9707);
REL(r9720, 9720);
REL(r18001, 18001);
REL(r18003, 18003);
REL(r18006, 18006);
REL(r18008, 18008);
REL(r18010, 18010);
REL(r18012, 18012);
REL(r17005, 17005);
REL(r17013, 17013);
REL(r13004, 13004);
REL(r13006, 13006);
REL(r14001, 14001);
REL(r14011, 14011);
REL(r15001, 15001);
// Besides 15011 it takes in the six controls 15013 to 15018, so the whole group is related to the
// CertServerNum row.
REL(r15011, 15011, 15013, 15014, 15015, 15016, 15017, 15018);
// The same six controls without 15011, used by the CertServerNames row.
REL(r15030, 15013, 15014, 15015, 15016, 15017, 15018);
#undef REL

// It names the controls of every Output dialog, so that the option rules
// find them; the last row is empty.
const _KEYTABLE_UICST_PPD SetupPPDKeyTableOutputMain1MP[] = {
    {"OutputMethod", 1002, &r1001}, {"SendEMail", 1003, nullptr}, {"TSAuthentication", 1004, nullptr},
    {"TSSection", 1005, nullptr}, {"Offset", 1006, nullptr}, {"TSCollate", 1007, nullptr},
    // Secure print 1M, 1P, 2M.
    {"SecureSaveConfig", 4005, nullptr}, {"SecureDoNotShowDialog", 4006, nullptr}, {"SecureKey", 4004, nullptr},
    {"SecureKey", 5002, &r5006}, {"SecureHidePass", 5003, nullptr}, {"SecureSaveConfig", 5004, nullptr},
    {"SecureDoNotShowDialog", 5007, nullptr}, {"SecureSaveConfig", 16005, nullptr}, {"SecureKey", 16004, nullptr},
    // Account track 1M, 1P.
    {"SectionName", 10002, nullptr}, {"SectionKey", 10004, nullptr}, {"SectionSaveConfig", 10005, nullptr},
    {"SectionDoNotShowDialog", 10007, nullptr}, {"SectionNumber", 11002, nullptr},
    {"SectionSaveConfig", 11004, nullptr}, {"SectionDoNotShowDialog", 11006, nullptr},
    // Authentication.
    {"UserType", 9001, nullptr}, {"UserName", 9003, &r9002}, {"UserKey", 9005, &r9004},
    {"UserSaveConfig", 9006, nullptr}, {"UserDoNotShowDialog", 9008, nullptr},
    // Name server 1M.
    {"NameServerName", 9701, &r9700}, {"NameServerPublic", 9702, nullptr}, {"NameServerUserName", 9704, &r9703},
    {"NameServerPassword", 9706, &r9705}, {"NameServerProjectCode", 9708, &r9707},
    {"NameServerProjectPassword", 9721, &r9720},
    // Name server 3M.
    {"NameCertServerType", 18002, &r18001}, {"NameServerName", 18004, &r18003}, {"NameServerPublic", 18005, nullptr},
    {"NameServerUserName", 18007, &r18006}, {"NameServerPassword", 18009, &r18008},
    {"NameServerProjectCode", 18011, &r18010}, {"NameServerProjectPassword", 18013, &r18012},
    // Job name, e-mail, store in box.
    {"JobName", 8003, nullptr}, {"JobNameType", 8002, nullptr}, {"JobNameSaveConfig", 8004, nullptr},
    {"EmailAddress", 6002, nullptr}, {"EmailSaveConfig", 6003, nullptr}, {"EmailDoNotShowDialog", 6005, nullptr},
    {"BoxName", 7002, nullptr}, {"BoxNumber", 7004, nullptr}, {"BoxSaveConfig", 7005, nullptr},
    {"BoxDoNotShowDialog", 7006, nullptr},
    // Administrator 1M to 3M.
    {"PopupAuthentication", 12003, nullptr}, {"PopupAccountTrack", 12004, nullptr}, {"PopupSecurePrint", 12005, nullptr},
    {"PopupAuthentication", 12003, nullptr}, {"PopupAccountTrack", 12004, nullptr}, {"CustomAESEnable", 12012, nullptr},
    {"CustomAESKeyInfo", 12013, nullptr}, {"NameServerEnable", 12017, nullptr}, {"PopupSecurePrint", 12005, nullptr},
    {"PopupAuthentication", 12003, nullptr}, {"PopupAccountTrack", 12004, nullptr}, {"CustomAESEnable", 12012, nullptr},
    {"CustomAESKeyInfo", 12013, nullptr}, {"PopupSecurePrint", 12005, nullptr},
    // Administrator 4M.
    {"PopupAuthentication", 17003, nullptr}, {"PopupAccountTrack", 17004, nullptr}, {"NameServerEnable", 17006, &r17005},
    {"PopupSecurePrint", 17012, nullptr}, {"PopupSecureMode", 17014, &r17013}, {"CustomAESEnable", 17022, nullptr},
    {"CustomAESKeyInfo", 17023, nullptr},
    // Pop-up dialog.
    {"UserType", 13003, nullptr}, {"UserName", 13005, &r13004}, {"UserKey", 13007, &r13006},
    {"SectionName", 13014, nullptr}, {"SectionKey", 13016, nullptr},
    // Server set, server list.
    {"CertServerType", 14002, &r14001}, {"CertServerNum", 14012, &r14011}, {"CertServerType", 15002, &r15001},
    {"CertServerNum", 15012, &r15011}, {"CertServerNames", 15030, &r15030},
    {"", 0, nullptr},
};
// Includes the empty last row, so CMPPDKeyTable reports one more than the number of real entries.
constexpr int kKeyTableRows = sizeof SetupPPDKeyTableOutputMain1MP / sizeof SetupPPDKeyTableOutputMain1MP[0];
// Adding or removing a row stops the build until this number is changed too, which catches an
// accidental edit of the long table.
static_assert(kKeyTableRows == 82, "the key table has 82 rows, the last one empty");

}  // namespace

const void *OutputMain1MP::CMCstTableSOLID() {
  // Chosen from the session on each call, so the rules follow the printer type: the 1P table when
  // the account-track check answers true, otherwise the 1M table.
  return bJudgementPrinterTypeByAccountTrackArgument(mTSSession) ? cstDefinitionOutputMain1P : cstDefinitionOutputMain1M;
}

// A keyword does not identify a single row. SecureKey, for example, appears with 4004, 5002 and
// 16004, one for each dialog variant, so a search that stops at the first match can land on
// another variant's control.
const _KEYTABLE_UICST_PPD *OutputMain1MP::CMPPDKeyTable(int *count) {
  // The count is optional; a caller that passes NULL still gets the table and can look for its
  // empty last row.
  if (count) *count = kKeyTableRows;
  return SetupPPDKeyTableOutputMain1MP;
}

// Runs from CMUIUpdate and again after each handled event, so it takes the method from the control
// and needs no ticket update first.
void OutputMain1MP::mDrawIcons() {
  CFStringRef method = SpCTLKeyValue(1002, NO);
  // Stays 0 for a method not listed below, including a missing choice, so the icon is still
  // redrawn and does not keep the previous picture.
  int kind = 0;
  if (Is(method, CFSTR("Secure"))) kind = 1;
  else if (Is(method, CFSTR("Store"))) kind = 2;
  else if (Is(method, CFSTR("StorePrint"))) kind = 3;
  else if (Is(method, CFSTR("Wait"))) kind = 4;
  else if (Is(method, CFSTR("ProofMode"))) kind = 5;
  if (oOutMethodIcon) DrawOutputIconArgument(mTSSession, oOutMethodIcon, kind);
  // Each box has an on and an off picture: 6 or 8 here, 7 or 9 for account track. A missing check
  // box counts as off, so the icon then gets 8.
  if (oAuthenticateIcon)
    DrawOutputIconArgument(mTSSession, oAuthenticateIcon, oAuthenticateCheckBox && oAuthenticateCheckBox->State() ? 6 : 8);
  if (oAccountTrackIcon)
    DrawOutputIconArgument(mTSSession, oAccountTrackIcon, oAccountTrackCheckBox && oAccountTrackCheckBox->State() ? 7 : 9);
}

void OutputMainRegisterClasses() {
  // The abstract class is registered first because the next line names it as the parent of
  // OutputMain1MP.
  OutputRegisterAbstractClass("OutputMain", "TSPaneView");
  OutputRegisterClass<OutputMain1MP>("OutputMain1MP", "OutputMain");
}
