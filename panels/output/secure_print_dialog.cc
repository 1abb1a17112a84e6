// The secure-print dialogs 1M, 1P and 2M.
#include "secure_print_dialog.h"

#include "framework/ts_functions.h"
#include "job_dialog_support.h"
#include "output_settings.h"

using namespace appkit;

namespace {

// While the save switch is off, the don't-show switch is off and greyed
// (2M has no don't-show switch; its rule finds no control).
const void *SecureRules() {
  // Static for the same reason as the table: the pointer is handed out and used after this
  // function returns.
  static GreyOutRules rules;
  static const void *table = rules.SaveGreysDontShow("SecureSaveConfig", "SecureDoNotShowDialog").Table();
  return table;
}

// An ID of 0 stands for a dialog without that field and gives null, which the callers test before
// use.
TextInfo *InfoOf(TSControlTableRef table, int id) {
  return id ? PDEControlDataTextInfo(PDEControlDataGetByID(table, id)) : nullptr;
}

}  // namespace

// ---- SecurePrintDlg ------------------------------------------------------------------------

void SecurePrintDlg::CMInitialize(void *context) {
  OutputSubWindow::CMInitialize(context);
  // -1 means that no minimum has been recorded yet; mModifyPasswordMinLength fills these in on its
  // first run.
  mBakIDMinLength = -1;
  mBakPWMinLength = -1;
}

void SecurePrintDlg::CMWillShow() { mModifyPasswordMinLength(); }

// Makes fields compulsory by raising their minimum length to 1: the ID in modes 0 and 1, the
// password in mode 1. With both minimums at 0, mode 0 gives 1 and 0, mode 1 gives 1 and 1, and
// mode -1 puts both back to 0.
void SecurePrintDlg::mModifyPasswordMinLength() {
  TextInfo *id = InfoOf(mCTLtableRef, mIDFieldID());
  TextInfo *pw = InfoOf(mCTLtableRef, mPasswordFieldID());
  // Recorded once, before any raise. Reading it again on a later show could take the raised 1 for
  // the original, and the field would then stay compulsory in every mode.
  if (id && mBakIDMinLength == -1) mBakIDMinLength = id->MinLength;
  if (pw && mBakPWMinLength == -1) mBakPWMinLength = pw->MinLength;
  const int mode = UtilOutput_IsSecurePrintMode(mTSSession);
  if (id) {
    if (mode == 0 || mode == 1) {
      // Raises but does not lower: a minimum of 4 stays 4.
      if (id->MinLength < 1) id->MinLength = 1;
    } else {
      id->MinLength = mBakIDMinLength;
    }
  }
  // A subclass can keep the password's minimum out of this through mMayChangePasswordMinLength;
  // neither the raise nor the restore then happens.
  if (pw && mMayChangePasswordMinLength()) {
    if (mode == 1) {
      if (pw->MinLength < 1) pw->MinLength = 1;
    } else {
      pw->MinLength = mBakPWMinLength;
    }
  }
}

// ---- SecurePrintDlg1M ----------------------------------------------------------------------

void SecurePrintDlg1M::DeclareOutlets(OutletBinder &b) {
  // 1P lays out its own password pair and has no ID field; 2M has no
  // don't-show switch: those outlets stay nil there.
  const bool is1P = dynamic_cast<SecurePrintDlg1P *>(this) != nullptr;
  // Both subclasses call this method for the shared outlets, so it asks the object for its real
  // type. That works because the object is fully built by now; in a constructor the casts would
  // fail.
  const bool is2M = dynamic_cast<SecurePrintDlg2M *>(this) != nullptr;
  b.Outlet("oSecureIDLabelText", &oSecureIDLabelText, !is1P);
  b.Outlet("oSecureIdEditText", &oSecureIdEditText, !is1P);
  b.Outlet("oSecureKeyLabelText", &oSecureKeyLabelText, !is1P);
  b.Outlet("oSecureKeyEditText", &oSecureKeyEditText, !is1P);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox, !is2M);
  b.Outlet("oExplanationText", &oExplanationText);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oDialogIcon", &oDialogIcon);
  b.Outlet("oSecureIdLabelIcon", &oSecureIdLabelIcon);
  b.Outlet("oSecureIdEditIcon", &oSecureIdEditIcon, !is1P);
  b.Outlet("oSecureKeyLabelIcon", &oSecureKeyLabelIcon, !is1P);
  b.Outlet("oSecureKeyEditIcon", &oSecureKeyEditIcon);
  b.Outlet("oSaveConfigIcon", &oSaveConfigIcon);
  b.Outlet("oSaveGroupBox", &oSaveGroupBox, false);
}

// The 4000 range belongs to 1M; 1P and 2M replace this method with tables of their own. The IDs
// return in mValidatedEdits and CMSummaryTable, which must follow any change here.
void SecurePrintDlg1M::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {4001, oSecureIDLabelText, 'stxt', nullptr},
      {4002, oSecureIdEditText, 'eutx', CFSTR("SecureName")},
      {4003, oSecureKeyLabelText, 'stxt', nullptr},
      {4004, oSecureKeyEditText, 'eutx', CFSTR("SecureKey")},
      {4005, oSaveConfigCheckBox, 'cbox', CFSTR("SecureSaveConfig")},
      {4006, oDoNotShowDialogCheckBox, 'cbox', CFSTR("SecureDoNotShowDialog")},
      {4101, oExplanationText, 'stxt', nullptr},
      {4201, oOKButton, 'push', nullptr},
      {4202, oCancelButton, 'push', nullptr},
      {4203, oHelpButton, 'push', nullptr},
      {4204, oResetButton, 'push', nullptr},
      {4500, oDialogIcon, 'icon', nullptr},
      {4501, oSecureIdLabelIcon, 'icon', nullptr},
      {4502, oSecureIdEditIcon, 'icon', nullptr},
      {4503, oSecureKeyLabelIcon, 'icon', nullptr},
      {4504, oSecureKeyEditIcon, 'icon', nullptr},
      {4505, oSaveConfigIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 4201, 4202);
  // Four pairs of a control and its key word, in the order save switch, don't-show switch, then
  // the two text fields.
  void *words[8] = {oSaveConfigCheckBox,      OutputKeyWord(CFSTR("SecureSaveConfig")),
                    oDoNotShowDialogCheckBox, OutputKeyWord(CFSTR("SecureDoNotShowDialog")),
                    oSecureIdEditText,        OutputKeyWord(CFSTR("SecureName")),
                    oSecureKeyEditText,       OutputKeyWord(CFSTR("SecureKey"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 1);
}

// Each pair is a field's ID from the control table and its rule name, the same two that the
// summary rows use.
std::vector<std::pair<int, CFStringRef>> SecurePrintDlg1M::mValidatedEdits() const {
  return {{4002, CFSTR("Secure1M_SecurePrintID")}, {4004, CFSTR("Secure1M_SecurePrintKey")}};
}

// Static because a pointer is returned. The last field is true for the password row and false for
// the ID, and the zero row ends the table.
const _SummaryKeyTable *SecurePrintDlg1M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{4002, CFSTR("Secure1M_SecurePrintID"), false},
                                           {4004, CFSTR("Secure1M_SecurePrintKey"), true},
                                           {0, nullptr, false}};
  return table;
}

// Works on the last entry of values, so it must be called while the password's own value is still
// the last one. The ID row is left alone.
void SecurePrintDlg1M::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  if (!row || row->controlID != 4004) return;
  if (OutputTicketValueIs(mTSSession, CFSTR("SecurePrintOnly"), CFSTR("True")) &&
      IsPopupSecurePrintEnableArgument(mTSSession))
    OutputReplaceLastValue(values, SpLocalizedString(CFSTR("NoSetting")));
}

const void *SecurePrintDlg1M::CMCstTableSOLID() { return SecureRules(); }

// Asks at print time when the job is a secure one, the mode wants ID and password, and the
// password field is empty. With a password already filled in, the job goes out without the dialog.
BOOL SecurePrintDlg1M::isDialogPopupable() {
  return CoreJobTicketValueCompareArgument(CFSTR("OutputMethod"), CFSTR("Secure"), mTSSession) &&
                 CoreJobTicketValueCompareArgument(CFSTR("PopupSecureMode"), CFSTR("IDPW"), mTSSession) &&
                 OutputFieldIsEmpty(mPopupPasswordField())
             ? YES
             : NO;
}

// ---- SecurePrintDlg1P ----------------------------------------------------------------------

void SecurePrintDlg1P::DeclareOutlets(OutletBinder &b) {
  // The shared outlets come first; the ID and password outlets declared there stay nil for 1P,
  // which binds its own pair below.
  SecurePrintDlg1M::DeclareOutlets(b);
  b.Outlet("oHidingKeyCheckBox", &oHidingKeyCheckBox);
  b.Outlet("oHidingKeyIcon", &oHidingKeyIcon);
  b.Outlet("oMaskedPassEditText", &oMaskedPassEditText);
  b.Outlet("oNormalPassEditText", &oNormalPassEditText);
  b.Outlet("oPasswordLabelText", &oPasswordLabelText);
  b.Outlet("oSecureKeyRangeText", &oSecureKeyRangeText);
}

// Two fields, 5002 in plain text and 5006 masked, carry the same key SecureKey. They must hold the
// same text at every save, or the result would depend on which of them is written last;
// mPassEditTextCopy sees to that.
void SecurePrintDlg1P::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {5001, oPasswordLabelText, 'stxt', nullptr},
      {5002, oNormalPassEditText, 'eutx', CFSTR("SecureKey")},
      {5003, oHidingKeyCheckBox, 'cbox', CFSTR("SecureHidePass")},
      {5004, oSaveConfigCheckBox, 'cbox', CFSTR("SecureSaveConfig")},
      {5007, oDoNotShowDialogCheckBox, 'cbox', CFSTR("SecureDoNotShowDialog")},
      {5005, oSecureKeyRangeText, 'stxt', nullptr},
      {5006, oMaskedPassEditText, 'eutx', CFSTR("SecureKey")},
      {5101, oExplanationText, 'stxt', nullptr},
      {5201, oOKButton, 'push', nullptr},
      {5202, oCancelButton, 'push', nullptr},
      {5203, oHelpButton, 'push', nullptr},
      {5204, oResetButton, 'push', nullptr},
      {5500, oDialogIcon, 'icon', nullptr},
      {5501, oSecureIdLabelIcon, 'icon', nullptr},
      {5502, oSecureKeyEditIcon, 'icon', nullptr},
      {5503, oHidingKeyIcon, 'icon', nullptr},
      {5504, oSaveConfigIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 5201, 5202);
  // With no ID field here, the third and fourth pairs are the two password fields, both under
  // SecureKey.
  void *words[8] = {oSaveConfigCheckBox,      OutputKeyWord(CFSTR("SecureSaveConfig")),
                    oDoNotShowDialogCheckBox, OutputKeyWord(CFSTR("SecureDoNotShowDialog")),
                    oNormalPassEditText,      OutputKeyWord(CFSTR("SecureKey")),
                    oMaskedPassEditText,      OutputKeyWord(CFSTR("SecureKey"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 1);
}

bool SecurePrintDlg1P::Hiding() const { return oHidingKeyCheckBox && oHidingKeyCheckBox->State() == kStateOn; }

// Taking the focus away ends any editing left in a password field before its minimum is changed.
// The base version is replaced, not called.
void SecurePrintDlg1P::CMWillShow() {
  if (GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
  mModifyPasswordMinLength();
}

// Treats the password pair as one: the plain field's minimum is recorded and applied to both.
// There is no ID, so mode 0 changes nothing and goes the restoring way like -1.
void SecurePrintDlg1P::mModifyPasswordMinLength() {
  TextInfo *plain = InfoOf(mCTLtableRef, 5002);
  TextInfo *masked = InfoOf(mCTLtableRef, 5006);
  if (plain && mBakPWMinLength == -1) mBakPWMinLength = plain->MinLength;
  // From a minimum of 0, mode 1 sets both fields to 1. From 4 nothing changes, as a password is
  // already compulsory.
  if (UtilOutput_IsSecurePrintMode(mTSSession) == 1) {
    if (plain && plain->MinLength < 1) {
      plain->MinLength = 1;
      if (masked) masked->MinLength = 1;
    }
  } else if (mBakPWMinLength != -1) {
    if (plain) plain->MinLength = mBakPWMinLength;
    if (masked) masked->MinLength = mBakPWMinLength;
  }
}

// Shows one of the two password fields according to the hide switch. Runs after each toggle,
// because CMActEvent asks for an update on 5003.
void SecurePrintDlg1P::CMUIUpdate(unsigned char) {
  if (!oMaskedPassEditText || !oNormalPassEditText) return;
  TextField *visible = Hiding() ? static_cast<TextField *>(oMaskedPassEditText) : oNormalPassEditText;
  TextField *hidden =
      visible == oMaskedPassEditText ? static_cast<TextField *>(oNormalPassEditText) : oMaskedPassEditText;
  // Typing goes on in the field that becomes visible, with the same text.
  const bool wasEditing = hidden->IsBeingEdited();
  // Giving up the focus first makes the field take over what is still in the editor; the text is
  // read after that, or the last typing would be lost. When nobody was typing no copy is needed
  // here, since the events keep the pair equal.
  if (wasEditing && GetWindow()) {
    GetWindow()->MakeFirstResponder(nullptr);
    SecureString text;
    OutputHoldFieldText(hidden, &text);
    OutputPutFieldText(visible, text);
  }
  hidden->SetHidden(true);
  visible->SetHidden(false);
  // The focus comes last, once the field it goes to is no longer hidden.
  if (wasEditing) OutputFocus(this, visible);
}

// Copies the newer text to the other field. Typing in 5002 or 5006 makes that field the source;
// for a control other than these and the switch, the source is the field now visible.
void SecurePrintDlg1P::mPassEditTextCopy(int controlID) {
  TextField *plain = oNormalPassEditText, *masked = oMaskedPassEditText;
  if (!plain || !masked) return;
  TextField *from, *to;
  // The switch already has its new state when its event arrives, so the source is the field that
  // was visible until now. Ticking it with "ab12" in the plain field makes Hiding() true, and the
  // masked field receives "ab12".
  if (controlID == 5002)
    from = plain, to = masked;
  else if (controlID == 5006)
    from = masked, to = plain;
  else if (controlID == 5003)
    Hiding() ? (from = plain, to = masked) : (from = masked, to = plain);
  else
    Hiding() ? (from = masked, to = plain) : (from = plain, to = masked);
  SecureString text;
  OutputHoldFieldText(from, &text);
  OutputPutFieldText(to, text);
}

void SecurePrintDlg1P::CMActEvent(Control *control, int controlID, char *outDoUpdate) {
  // Must precede the base class's handling, so that whatever the event leads to finds both fields
  // equal.
  mPassEditTextCopy(controlID);
  if (controlID == 5003 && outDoUpdate) *outDoUpdate = 1;
  OutputSubWindow::CMActEvent(control, controlID, outDoUpdate);
}

void SecurePrintDlg1P::mEventOK_Cancel(BOOL ok) {
  if (ok) {
    // Checks the field the user sees, which is also the one that can take the focus back. A
    // refused OK returns before the result flag is written.
    const int id = Hiding() ? 5006 : 5002;
    if (!SpValidateEdit(id, CFSTR("Secure1P_Password"), nullptr)) {
      OutputFocus(this, id == 5006 ? static_cast<TextField *>(oMaskedPassEditText) : oNormalPassEditText);
      return;
    }
  }
  // The result is stored before the close, so code that runs on closing reads this run's answer.
  // Cancel comes here without any check.
  if (mOutputInfo) mOutputInfo->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
}

// One row is enough for the pair: the plain field stands for both, even while it is hidden.
const _SummaryKeyTable *SecurePrintDlg1P::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{5002, CFSTR("Secure1P_Password"), true}, {0, nullptr, false}};
  return table;
}

// An empty password reads as "no setting". Otherwise, if the ticket has the hide key, the value
// becomes one star per character, so a length of 6 gives six stars; without the key the value
// stays as it is.
void SecurePrintDlg1P::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  if (!row || row->controlID != 5002) return;
  const size_t length = OutputFieldLength(oNormalPassEditText);
  if (length == 0) {
    // The key's presence decides here, not its value.
    OutputReplaceLastValue(values, SpLocalizedString(CFSTR("NoSetting")));
  } else if (TSDictionaryContainsKey(PDECoreGetPrintSettingTSDictionary(mTSSession), CFSTR("SecureHidePass"))) {
    CFStringRef stars =
        CFStringCreateWithCString(kCFAllocatorDefault, std::string(length, '*').c_str(), kCFStringEncodingUTF8);
    // The new string is owned here and released after the replacement.
    OutputReplaceLastValue(values, stars);
    if (stars) CFRelease(stars);
  }
}

const void *SecurePrintDlg1P::CMCstTableSOLID() { return SecureRules(); }

// ---- SecurePrintDlg2M ----------------------------------------------------------------------

void SecurePrintDlg2M::DeclareOutlets(OutletBinder &b) {
  // The shared part leaves the don't-show outlet nil for 2M; the other outlets of 1M are bound
  // there.
  SecurePrintDlg1M::DeclareOutlets(b);
  b.Outlet("oExplanationIcon", &oExplanationIcon);
}

// Has no don't-show row, as 2M lacks that switch. The OK handler and the summary repeat 16002 and
// 16004 as numbers and must match these rows.
void SecurePrintDlg2M::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {16001, oSecureIDLabelText, 'stxt', nullptr},
      {16002, oSecureIdEditText, 'eutx', CFSTR("SecureName")},
      {16003, oSecureKeyLabelText, 'stxt', nullptr},
      {16004, oSecureKeyEditText, 'eutx', CFSTR("SecureKey")},
      {16005, oSaveConfigCheckBox, 'cbox', CFSTR("SecureSaveConfig")},
      {16101, oExplanationText, 'stxt', nullptr},
      {16201, oOKButton, 'push', nullptr},
      {16202, oCancelButton, 'push', nullptr},
      {16203, oHelpButton, 'push', nullptr},
      {16204, oResetButton, 'push', nullptr},
      {16500, oDialogIcon, 'icon', nullptr},
      {16501, oSecureIdLabelIcon, 'icon', nullptr},
      {16502, oSecureIdEditIcon, 'icon', nullptr},
      {16503, oSecureKeyLabelIcon, 'icon', nullptr},
      {16504, oSecureKeyEditIcon, 'icon', nullptr},
      {16505, oSaveConfigIcon, 'icon', nullptr},
      {16506, oExplanationIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 16201, 16202);
  // The second pair carries a null control, which keeps the four pairs in the same order as in 1M.
  void *words[8] = {oSaveConfigCheckBox,      OutputKeyWord(CFSTR("SecureSaveConfig")),
                    oDoNotShowDialogCheckBox, OutputKeyWord(CFSTR("SecureDoNotShowDialog")),
                    oSecureIdEditText,        OutputKeyWord(CFSTR("SecureName")),
                    oSecureKeyEditText,       OutputKeyWord(CFSTR("SecureKey"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 1);
}

void SecurePrintDlg2M::CMInitialize(void *context) {
  SecurePrintDlg1M::CMInitialize(context);
  // Both hints start as shown. The defaults must be set before the property list is read, because
  // a missing entry there leaves them unchanged.
  mPopupUseSaveHint = 1;
  mPopupHideSaveHint = 1;
  mMakedFirstResponderFlg = 0;
  mGetPopupHintEnable();
}

// Each hint has a dictionary of its own with a Boolean "Enable". A missing entry, one of another
// type or one without that Boolean keeps the default of 1.
void SecurePrintDlg2M::mGetPopupHintEnable() {
  CFDictionaryRef dict = SpGetDialogDictOfPlist();
  if (!dict) return;
  auto read = [&](CFStringRef key, UInt8 *out) {
    CFTypeRef entry = CFDictionaryGetValue(dict, key);
    // The type is tested before the cast, since the value comes from a property list and could be
    // of any kind. Nothing is released here, as the lookup returns a borrowed reference.
    Boolean enable = false;
    if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID() &&
        CFDictionaryGetBooleanIfPresent(static_cast<CFDictionaryRef>(entry), CFSTR("Enable"), &enable))
      *out = enable ? 1 : 0;
  };
  read(CFSTR("Secure2M_PopupUseSaveHint"), &mPopupUseSaveHint);
  read(CFSTR("Secure2M_PopupHideSaveHint"), &mPopupHideSaveHint);
}

BOOL SecurePrintDlg2M::mIsPopup() { return IsPopupSecurePrintEnableArgument(mTSSession); }
BOOL SecurePrintDlg2M::mIsSave() { return IsSecurePrintSaveEnableArgument(mTSSession); }

// Packs three questions into one number. Opened from the panel it is 1, or 2 if the policy asks at
// print time. At print time without the policy it is 0 when values are kept and 3 when not; with
// the policy it is 5 when kept and 4 when not. So 2, 4 and 5 are the policy modes.
SInt32 SecurePrintDlg2M::mIsDialogMode() {
  const bool popup = mOutputInfo && mOutputInfo->isSecurePopup;
  const bool policy = mIsPopup();
  if (!popup) return policy ? 2 : 1;
  const bool kept = mIsSave();
  if (!policy) return kept ? 0 : 3;
  return kept ? 5 : 4;
}

void SecurePrintDlg2M::CMWillShow() {
  mDialogMode = 0;
  // Arms the one-time part of CMUIUpdate for this show.
  mMakedFirstResponderFlg = 1;
  // The mode is worked out once per show; the update and OK code read the stored value, so it must
  // be set before they run.
  mDialogMode = mIsDialogMode();
  mModifyPasswordMinLength();
}

// Sets the controls for the current mode on each update, and on the first one after a show also
// prepares the password field.
void SecurePrintDlg2M::CMUIUpdate(unsigned char) {
  const bool mode2 = mDialogMode == 2;
  // Mode 2 is the panel with the print-time policy on: the password will be asked later, so it
  // cannot be typed here. For the same reason OK does not validate it in this mode.
  TSStaticTextSetEnable(oSecureKeyLabelText, mode2 ? NO : YES);
  if (oSecureKeyEditText) oSecureKeyEditText->SetEnabled(!mode2);
  // At print time under the policy the save switch is taken away, and the second hint below
  // appears in its place if enabled.
  if (oSaveConfigCheckBox) oSaveConfigCheckBox->SetHidden(mDialogMode == 4 || mDialogMode == 5);
  OutputSetHintIcon(oExplanationIcon);
  CFStringRef text = CFSTR("");
  bool shown = false;
  // Modes 0, 1 and 2 have no hint, so text and icon stay hidden. The others show one if its
  // property-list flag is set.
  if (mDialogMode == 3) {
    text = SpLocalizedString(CFSTR("Secure2M_PopupUseSaveHint"));
    shown = mPopupUseSaveHint;
  } else if (mDialogMode == 4 || mDialogMode == 5) {
    text = SpLocalizedString(CFSTR("Secure2M_PopupHideSaveHint"));
    shown = mPopupHideSaveHint;
  }
  if (oExplanationText) {
    oExplanationText->SetStringValue(TSCopyUTF8(text));
    oExplanationText->SetHidden(!shown);
  }
  if (oExplanationIcon) oExplanationIcon->SetHidden(!shown);
  if (mMakedFirstResponderFlg != 1) return;
  // The first update after a show: where the policy asks the password at
  // print time, it is typed anew (Cancel brings the old one back).
  mSecureKeyEditText.Clear();
  if (mode2 || mDialogMode == 4 || mDialogMode == 5) {
    // The old password is held before the field is cleared; in the other order Cancel would have
    // nothing to restore.
    OutputHoldFieldText(oSecureKeyEditText, &mSecureKeyEditText);
    OutputClearField(oSecureKeyEditText);
  }
  OutputFocus(this, mode2 || mDialogMode == 5 ? oSecureKeyEditText : oSecureIdEditText);
  // Later updates now stop at the test above. Otherwise each action in the dialog would wipe the
  // password being typed.
  mMakedFirstResponderFlg = 0;
}

// No container type is turned away here; the choice is left to CMSaveValues.
BOOL SecurePrintDlg2M::CMPreSaveValues(int) { return YES; }

// Passes on mSubWindowData, filled by CMMakeCTLtable, so the table must have been made before any
// save or load.
int SecurePrintDlg2M::CMSaveValues(TSDictionaryRef container, int type) {
  return UtilOutput_CMSaveValues(this, container, type, &mSubWindowData, mTSSession, NO);
}

int SecurePrintDlg2M::CMLoadValues(TSDictionaryRef container, int type, BOOL couldBePreset) {
  return UtilOutput_CMLoadValues(this, container, type, &mSubWindowData, mTSSession, NO, couldBePreset);
}

// The policy alone is enough for YES. Without it, a job whose values are not kept asks whenever
// the output method is secure; with kept values the test of 1M applies, which asks only if the
// password is still empty.
BOOL SecurePrintDlg2M::isDialogPopupable() {
  if (IsPopupSecurePrintEnableArgument(mTSSession)) return YES;
  if (!mIsSave()) return CoreJobTicketValueCompareArgument(CFSTR("OutputMethod"), CFSTR("Secure"), mTSSession);
  return SecurePrintDlg1M::isDialogPopupable();
}

// OK validates before anything is stored, the ID first and in every mode, so a refused OK leaves
// the window open. Cancel validates nothing.
void SecurePrintDlg2M::mEventOK_Cancel(BOOL ok) {
  if (ok) {
    if (!SpValidateEdit(16002, CFSTR("Secure2M_SecurePrintID"), nullptr)) {
      OutputFocus(this, oSecureIdEditText);
      return;
    }
    // With no compulsory mode (-1) the password is checked in dialog modes 1, 3 and 4; otherwise
    // in all but 2, whose field is disabled. Dialog mode 5 therefore skips the check at -1 and
    // makes it at 0 or 1.
    const int mode = UtilOutput_IsSecurePrintMode(mTSSession);
    const bool checkPassword =
        mode == -1 ? (mDialogMode == 1 || mDialogMode == 3 || mDialogMode == 4) : mDialogMode != 2;
    if (checkPassword && !SpValidateEdit(16004, CFSTR("Secure2M_SecurePrintKey"), nullptr)) {
      OutputFocus(this, oSecureKeyEditText);
      return;
    }
  } else if (!mSecureKeyEditText.empty()) {
    OutputPutFieldText(oSecureKeyEditText, mSecureKeyEditText);
  }
  // At print time the sequence reads the result of the run itself.
  if ((mDialogMode == 1 || mDialogMode == 2) && mOutputInfo) mOutputInfo->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
}

const _SummaryKeyTable *SecurePrintDlg2M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{16002, CFSTR("Secure2M_SecurePrintID"), false},
                                           {16004, CFSTR("Secure2M_SecurePrintKey"), true},
                                           {0, nullptr, false}};
  return table;
}

// Under the policy a password is asked at print time, so the summary shows none as set. Unlike 1M,
// SecurePrintOnly plays no part here.
void SecurePrintDlg2M::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  if (row && row->controlID == 16004 && IsPopupSecurePrintEnableArgument(mTSSession))
    OutputReplaceLastValue(values, SpLocalizedString(CFSTR("NoSetting")));
}

const void *SecurePrintDlg2M::CMCstTableSOLID() { return SecureRules(); }

// ---- Classes -------------------------------------------------------------------------------

void OutputRegisterSecurePrintClasses() {
  // Runs once however often it is called. SecurePrintDlg has no factory and serves as parent; 1P
  // and 2M both name 1M as theirs, as the C++ classes do.
  static const bool done = [] {
    TSRegisterClass("SecurePrintDlg", "TSSubWindow", nullptr);
    TSRegisterClass("SecurePrintDlg1M", "SecurePrintDlg", [] { return std::make_unique<SecurePrintDlg1M>(); });
    TSRegisterClass("SecurePrintDlg1P", "SecurePrintDlg1M", [] { return std::make_unique<SecurePrintDlg1P>(); });
    TSRegisterClass("SecurePrintDlg2M", "SecurePrintDlg1M", [] { return std::make_unique<SecurePrintDlg2M>(); });
    return true;
  }();
  (void)done;
}
