// The account-track dialogs.
#include "account_track_dialog.h"

#include "framework/ts_functions.h"
#include "job_dialog_support.h"
#include "output_settings.h"

using namespace appkit;

namespace {

// Builds the two account-track dialogs on top of the shared output sub-window code. For each, the
// outlets are bound first, then CMMakeCTLtable turns them into a control table and pairs the value
// controls with their job keys in mSubWindowData, which loading uses later. AccountTrackDlg1M adds
// a print-time mode: when the password is to be asked then, its field is emptied and disabled, and
// the text taken from it is kept so that cancelling can restore it. Registration makes both
// classes available by name.
const void *AccountRules() {
  // Both objects are function statics: the rule is added once, on first use, and the builder lives
  // as long as the table pointer handed out.
  static GreyOutRules rules;
  static const void *table = rules.SaveGreysDontShow("SectionSaveConfig", "SectionDoNotShowDialog").Table();
  return table;
}

}  // namespace

// ---- AccountTrackDlg1M ---------------------------------------------------------------------

void AccountTrackDlg1M::DeclareOutlets(OutletBinder &b) {
  // Binding has to come before CMMakeCTLtable, which copies the pointer values and not their
  // addresses into its table.
  b.Outlet("oSectionNameLabelText", &oSectionNameLabelText);
  b.Outlet("oSectionNameEditText", &oSectionNameEditText);
  b.Outlet("oSectionKeyLabelText", &oSectionKeyLabelText);
  b.Outlet("oSectionKeyEditText", &oSectionKeyEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oDialogIcon", &oDialogIcon);
  b.Outlet("oSectionNameLabelIcon", &oSectionNameLabelIcon);
  b.Outlet("oSectionNameEditIcon", &oSectionNameEditIcon);
  b.Outlet("oSectionKeyLabelIcon", &oSectionKeyLabelIcon);
  b.Outlet("oSectionKeyEditIcon", &oSectionKeyEditIcon);
  b.Outlet("oSaveConfigIcon", &oSaveConfigIcon);
}

// Gives each control its ID, its four-character type and, where it stores a value, its job key.
// Rows with a null key are labels, icons and buttons. The all-zero row ends the table, so new rows
// go above it.
void AccountTrackDlg1M::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {10001, oSectionNameLabelText, 'stxt', nullptr},
      {10002, oSectionNameEditText, 'eutx', CFSTR("SectionName")},
      {10003, oSectionKeyLabelText, 'stxt', nullptr},
      {10004, oSectionKeyEditText, 'eutx', CFSTR("SectionKey")},
      {10005, oSaveConfigCheckBox, 'cbox', CFSTR("SectionSaveConfig")},
      {10007, oDoNotShowDialogCheckBox, 'cbox', CFSTR("SectionDoNotShowDialog")},
      {10201, oOKButton, 'push', nullptr},
      {10202, oCancelButton, 'push', nullptr},
      {10203, oHelpButton, 'rndb', nullptr},
      {10204, oResetButton, 'push', nullptr},
      {10500, oDialogIcon, 'icon', nullptr},
      {10501, oSectionNameLabelIcon, 'icon', nullptr},
      {10502, oSectionNameEditIcon, 'icon', nullptr},
      {10503, oSectionKeyLabelIcon, 'icon', nullptr},
      {10504, oSectionKeyEditIcon, 'icon', nullptr},
      {10505, oSaveConfigIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  // The two numbers are the IDs of the OK and Cancel rows above.
  mCTLtableRef = SpInitControls(table, 10201, 10202);
  // Control and key word alternate, so an entry must be added or moved as a pair.
  void *words[8] = {oSaveConfigCheckBox,      OutputKeyWord(CFSTR("SectionSaveConfig")),
                    oDoNotShowDialogCheckBox, OutputKeyWord(CFSTR("SectionDoNotShowDialog")),
                    oSectionNameEditText,     OutputKeyWord(CFSTR("SectionName")),
                    oSectionKeyEditText,      OutputKeyWord(CFSTR("SectionKey"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 7);
}

// True when either the print-time pop-up or the main account-track setting is on. The || binds
// tighter than the conditional, so YES or NO is chosen from the combined result.
BOOL AccountTrackDlg1M::mIsPopup() {
  return IsPopupAccountTrackEnableArgument(mTSSession) || IsMainAccountTrackEnableArgument(mTSSession) ? YES : NO;
}

// Prepares the password field for each showing. Text held from an earlier showing is dropped
// first, otherwise a later cancel could put an outdated password back.
void AccountTrackDlg1M::CMWillShow() {
  mSectionKeyEditText.Clear();
  if (IsPopupAccountTrackEnableArgument(mTSSession)) {
    // The password is asked at print time: the field starts empty.
    OutputHoldFieldText(oSectionKeyEditText, &mSectionKeyEditText);
    // Clearing comes after the text has been taken; the other way round there would be nothing
    // left to restore on cancel.
    OutputClearField(oSectionKeyEditText);
  }
}

// Keeps the password label and field disabled while the password is asked at print time. In the
// other modes the state left by the rules stands.
void AccountTrackDlg1M::CMUIUpdate(unsigned char) {
  if (!IsPopupAccountTrackEnableArgument(mTSSession)) return;
  TSStaticTextSetEnable(oSectionKeyLabelText, NO);
  if (oSectionKeyEditText) oSectionKeyEditText->SetEnabled(false);
}

void AccountTrackDlg1M::CMActEvent(Control *control, int controlID, char *outDoUpdate) {
  // The base class goes first, so the update request set below is not overwritten by it. That
  // request leads back to CMUIUpdate.
  OutputSubWindow::CMActEvent(control, controlID, outDoUpdate);
  // The rules enable from scratch after each action; the policy's dimming follows.
  if (outDoUpdate) *outDoUpdate = 1;
}

// Relies on mSubWindowData, so CMMakeCTLtable must have run before values are loaded.
int AccountTrackDlg1M::CMLoadValues(TSDictionaryRef container, int type, BOOL couldBePreset) {
  return UtilOutput_CMLoadValues(this, container, type, &mSubWindowData, mTSSession, NO, couldBePreset);
}

// Closes the dialog after OK or Cancel. OK checks the name, then the password; the first failure
// moves the focus to that field and returns, leaving the window open and onOKFlag untouched.
// Cancel skips the checks.
void AccountTrackDlg1M::mEventOK_Cancel(BOOL ok) {
  // Taking the focus away ends any edit in progress, so the checks see the text just typed.
  if (GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
  if (ok) {
    if (!SpValidateEdit(10002, CFSTR("Account1M_SectionName"), nullptr)) {
      OutputFocus(this, oSectionNameEditText);
      return;
    }
    if (!OutputValidatePassword(this, 10004, CFSTR("Account1M_SectionKey"),
                                IsPopupAccountTrackEnableArgument(mTSSession))) {
      OutputFocus(this, oSectionKeyEditText);
      return;
    }
  } else if (!mSectionKeyEditText.empty()) {
    // Reached only on cancel with held text, which exists only if CMWillShow emptied a field that
    // had some. Otherwise the field is left as it is.
    OutputPutFieldText(oSectionKeyEditText, mSectionKeyEditText);
  }
  if (mOutputInfo) mOutputInfo->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
}

// The table is static because the caller receives a pointer to it. Both IDs must match rows in
// CMMakeCTLtable.
const _SummaryKeyTable *AccountTrackDlg1M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{10002, CFSTR("Account1M_SectionName"), false},
                                           {10004, CFSTR("Account1M_SectionKey"), true},
                                           {0, nullptr, false}};
  return table;
}

void AccountTrackDlg1M::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  // Works on the value already appended for the row: in print-time mode the password's entry is
  // replaced by the "NoSetting" text. Other rows and a null row pass unchanged.
  if (row && row->controlID == 10004 && IsPopupAccountTrackEnableArgument(mTSSession))
    OutputReplaceLastValue(values, SpLocalizedString(CFSTR("NoSetting")));
}

const void *AccountTrackDlg1M::CMCstTableSOLID() { return AccountRules(); }

// ---- AccountTrackDlg1P ---------------------------------------------------------------------

void AccountTrackDlg1P::DeclareOutlets(OutletBinder &b) {
  // The strings repeat the member names letter for letter, including the lower-case c in
  // oSectioncodeRangeText.
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oDialogIcon", &oDialogIcon);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oSaveConfigIcon", &oSaveConfigIcon);
  b.Outlet("oSectionCodeEditIcon", &oSectionCodeEditIcon);
  b.Outlet("oSectionCodeEditText", &oSectionCodeEditText);
  b.Outlet("oSectionCodeLabelIcon", &oSectionCodeLabelIcon);
  b.Outlet("oSectionCodeLabelText", &oSectionCodeLabelText);
  b.Outlet("oSectioncodeRangeText", &oSectioncodeRangeText);
}

// Follows the same scheme with IDs from 11001 up. The image views get no rows here; the dialog
// icon is drawn directly at the end.
void AccountTrackDlg1P::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {11001, oSectionCodeLabelText, 'stxt', nullptr},
      {11002, oSectionCodeEditText, 'eutx', CFSTR("SectionNumber")},
      {11003, oSectioncodeRangeText, 'stxt', nullptr},
      {11004, oSaveConfigCheckBox, 'cbox', CFSTR("SectionSaveConfig")},
      {11006, oDoNotShowDialogCheckBox, 'cbox', CFSTR("SectionDoNotShowDialog")},
      {11201, oOKButton, 'push', nullptr},
      {11202, oCancelButton, 'push', nullptr},
      {11203, oHelpButton, 'rndb', nullptr},
      {11204, oResetButton, 'push', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 11201, 11202);
  // The array has room for four pairs and this dialog has three, so the last pair is null.
  void *words[8] = {oSaveConfigCheckBox,
                    OutputKeyWord(CFSTR("SectionSaveConfig")),
                    oDoNotShowDialogCheckBox,
                    OutputKeyWord(CFSTR("SectionDoNotShowDialog")),
                    oSectionCodeEditText,
                    OutputKeyWord(CFSTR("SectionNumber")),
                    nullptr,
                    nullptr};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 7);
}

// ---- Classes -------------------------------------------------------------------------------

void OutputRegisterAccountTrackClasses() {
  // A static initialised by a lambda runs its body once, even if several threads call in, so
  // repeated calls register nothing twice.
  static const bool done = [] {
    // The common base comes first because the two classes below name it as their parent. It has no
    // factory, so it serves only as a parent.
    TSRegisterClass("AccountTrackDlg", "TSSubWindow", nullptr);
    TSRegisterClass("AccountTrackDlg1M", "AccountTrackDlg", [] { return std::make_unique<AccountTrackDlg1M>(); });
    TSRegisterClass("AccountTrackDlg1P", "AccountTrackDlg", [] { return std::make_unique<AccountTrackDlg1P>(); });
    return true;
  }();
  (void)done;
}
