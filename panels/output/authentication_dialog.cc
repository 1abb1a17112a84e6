// The user-authentication and authentication-server dialogs.
#include "authentication_dialog.h"

#include "framework/ts_functions.h"
#include "job_dialog_support.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// The public user greys the name and password; the save switch off greys
// the don't-show switch.
const void *AuthenticationRules() {
  // The chain runs once, on the first call, and later calls get the same table. Both variables are
  // static because the table's rows point at conditions and options stored inside the builder, so
  // the builder has to live as long as the table is used.
  static GreyOutRules rules;
  static const void *table = rules.PublicUserGreys("UserName")
                                 .PublicUserGreys("UserKey")
                                 .SaveGreysDontShow("UserSaveConfig", "UserDoNotShowDialog")
                                 .Table();
  return table;
}

// The caller owns the returned string and releases it. A nil pop-up or one without a selection
// gives null, which makes OutputAppendSummaryLine leave the line out.
CFStringRef TitleOf(PopUpButton *popup) {
  if (!popup || popup->IndexOfSelectedItem() < 0) return nullptr;
  std::string title = popup->TitleOfSelectedItem();
  return CFStringCreateWithCString(kCFAllocatorDefault, title.c_str(), kCFStringEncodingUTF8);
}

}  // namespace

// ---- Authentication ------------------------------------------------------------------------

void Authentication::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) {
  // The kind is tested for null first because CFStringCompare cannot take a null string. Windows
  // of another kind are ignored, so the server button and the summary must cope with a null
  // oServerSetDlg.
  if (kind && CFStringCompare(kind, CFSTR("ServerSet"), 0) == kCFCompareEqualTo) oServerSetDlg = window;
}

// ---- Authentication1M ----------------------------------------------------------------------

void Authentication1M::DeclareOutlets(OutletBinder &b) {
  // The control table copies these pointers, so the outlets have to be bound before CMMakeCTLtable
  // runs.
  b.Outlet("oUserTypeList", &oUserTypeList);
  b.Outlet("oUserNameLabelText", &oUserNameLabelText);
  b.Outlet("oUserNameEditText", &oUserNameEditText);
  b.Outlet("oUserKeyLabelText", &oUserKeyLabelText);
  b.Outlet("oUserKeyEditText", &oUserKeyEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox);
  b.Outlet("oServerButton", &oServerButton);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oDialogIcon", &oDialogIcon);
  b.Outlet("oUserNameLabelIcon", &oUserNameLabelIcon);
  b.Outlet("oUserNameEditIcon", &oUserNameEditIcon);
  b.Outlet("oUserKeyLabelIcon", &oUserKeyLabelIcon);
  b.Outlet("oUserKeyEditIcon", &oUserKeyEditIcon);
  b.Outlet("oSaveGroupBox", &oSaveGroupBox, false);
  b.Outlet("oSetDefaultIcon", &oSetDefaultIcon);
}

void Authentication1M::CMMakeCTLtable() {
  // Each row gives a control number, its control, its kind and the key it is bound to; labels,
  // buttons and icons have no key. The row of zeros ends the table. The event, check and rule code
  // finds controls by these numbers and keys, so a change here has to be repeated there.
  const CTLTableEntry table[] = {
      {9001, oUserTypeList, 'rgrp', CFSTR("UserType")},
      {9002, oUserNameLabelText, 'stxt', nullptr},
      {9003, oUserNameEditText, 'eutx', CFSTR("UserName")},
      {9004, oUserKeyLabelText, 'stxt', nullptr},
      {9005, oUserKeyEditText, 'eutx', CFSTR("UserKey")},
      {9006, oSaveConfigCheckBox, 'cbox', CFSTR("UserSaveConfig")},
      {9008, oDoNotShowDialogCheckBox, 'cbox', CFSTR("UserDoNotShowDialog")},
      {9100, oServerButton, 'push', nullptr},
      {9201, oOKButton, 'push', nullptr},
      {9202, oCancelButton, 'push', nullptr},
      {9203, oHelpButton, 'rndb', nullptr},
      {9204, oResetButton, 'push', nullptr},
      {9500, oDialogIcon, 'icon', nullptr},
      {9502, oUserNameLabelIcon, 'icon', nullptr},
      {9503, oUserNameEditIcon, 'icon', nullptr},
      {9504, oUserKeyLabelIcon, 'icon', nullptr},
      {9505, oUserKeyEditIcon, 'icon', nullptr},
      {9507, oSetDefaultIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 9201, 9202);
  // The fill looks up row 9001 in the view's control table, so it has to follow SpInitControls.
  OutputFillRadioFromPPD(this, 9001);
  // Four pairs of control and key, in a fixed order: save switch, don't-show switch, user name,
  // password.
  void *words[8] = {oSaveConfigCheckBox,      OutputKeyWord(CFSTR("UserSaveConfig")),
                    oDoNotShowDialogCheckBox, OutputKeyWord(CFSTR("UserDoNotShowDialog")),
                    oUserNameEditText,        OutputKeyWord(CFSTR("UserName")),
                    oUserKeyEditText,         OutputKeyWord(CFSTR("UserKey"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  DrawOutputIconArgument(Session(), oDialogIcon, 6);
}

void Authentication1M::CMInitialize(void *context) {
  Authentication::CMInitialize(context);
  // The login name becomes both the default of the name field and its present text. Without a
  // login name both stay as they are.
  CFStringRef name = CreateLoginName();
  if (!name) return;
  SpCTLSetDefaultString(9003, name);
  if (oUserNameEditText) oUserNameEditText->SetStringValue(TSCopyUTF8(name));
  CFRelease(name);
}

BOOL Authentication1M::mIsPopup() {
  // Either policy is enough here, whereas CMWillShow and CMUIUpdate empty and dim the password for
  // the print-time policy alone.
  return IsPopupAuthenticationEnableArgument(mTSSession) || IsMainAuthenticationEnableArgument(mTSSession) ? YES : NO;
}

void Authentication1M::CMWillShow() {
  // The ticket may have changed since the last showing, so the choices are refreshed before
  // ApplyRules greys fields by user type.
  OutputRefreshChoicesFromTicket(this);
  // Drops a password held at an earlier opening; otherwise Cancel could put an outdated text back
  // into the field.
  mUserKeyEditText.Clear();
  if (IsPopupAuthenticationEnableArgument(mTSSession)) {
    // The password is asked at print time: the field starts empty.
    OutputHoldFieldText(oUserKeyEditText, &mUserKeyEditText);
    // The text must be held before the field is emptied, since Cancel restores it from
    // mUserKeyEditText.
    OutputClearField(oUserKeyEditText);
  }
  ApplyRules();
}

void Authentication1M::CMUIUpdate(unsigned char) {
  // While the password is asked at print time, its label and field stay dimmed whatever the user
  // type is. The rules may have enabled the field again, so this is repeated at each update.
  if (!IsPopupAuthenticationEnableArgument(mTSSession)) return;
  TSStaticTextSetEnable(oUserKeyLabelText, NO);
  if (oUserKeyEditText) oUserKeyEditText->SetEnabled(false);
}

void Authentication1M::CMActEvent(Control *control, int controlID, char *outDoUpdate) {
  // The server button opens the other dialog, if one was attached. The other controls, OK and
  // Cancel among them, go to the base class.
  if (controlID == 9100) {
    if (oServerSetDlg) oServerSetDlg->willShow(GetWindow(), NO);
  } else {
    OutputSubWindow::CMActEvent(control, controlID, outDoUpdate);
  }
  // The rules enable from scratch after each action; the policy's dimming follows.
  if (outDoUpdate) *outDoUpdate = 1;
}

int Authentication1M::CMLoadValues(TSDictionaryRef container, int type, BOOL couldBePreset) {
  UtilOutput_CMLoadValues(this, container, type, &mSubWindowData, mTSSession, NO, couldBePreset);
  // The login name fills in only after the user list was loaded and left the name empty. A saved
  // name is kept, and loading a ticket never adds one here.
  if (type == kContainerUserList && OutputFieldIsEmpty(oUserNameEditText)) {
    CFStringRef name = CreateLoginName();
    if (name && oUserNameEditText) oUserNameEditText->SetStringValue(TSCopyUTF8(name));
    if (name) CFRelease(name);
  }
  return 0;
}

bool Authentication1M::NamedUser() {
  // The PPD's choices decide the rows; every choice but "Public" names a user.
  CFStringRef choice = SpCTLKeyValue(9001, NO);
  // Without a selected row or a choice the answer is false, and OK then skips the name and
  // password checks.
  return oUserTypeList && oUserTypeList->SelectedRow() >= 0 && choice &&
         CFStringCompare(choice, CFSTR("Public"), 0) != kCFCompareEqualTo;
}

void Authentication1M::mEventOK_Cancel(BOOL ok) {
  // Taking the focus away ends an edit in progress, so the checks below see the text as finally
  // typed.
  if (GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
  if (ok && NamedUser()) {
    // The name is checked before the password. The first failure moves the focus to its field and
    // returns, which leaves the dialog open and onOKFlag untouched.
    if (!SpValidateEdit(9003, CFSTR("Authentic1M_UserName"), nullptr)) {
      OutputFocus(this, oUserNameEditText);
      return;
    }
    if (!OutputValidatePassword(this, 9005, CFSTR("Authentic1M_UserKey"),
                                IsPopupAuthenticationEnableArgument(mTSSession))) {
      OutputFocus(this, oUserKeyEditText);
      return;
    }
  }
  // Cancel puts back the password that CMWillShow took out of the field. An empty holder means
  // there is nothing to restore, and the field is left alone. OK does not restore it.
  if (!ok && !mUserKeyEditText.empty()) OutputPutFieldText(oUserKeyEditText, mUserKeyEditText);
  // The flag is set before the window closes, and only once the checks have passed or Cancel was
  // chosen.
  if (mOutputInfo) mOutputInfo->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
}

const _SummaryKeyTable *Authentication1M::CMSummaryTable() {
  // The table holds its end row only, so the summary lines all come from CMSummary.
  static const _SummaryKeyTable table[] = {{0, nullptr, true}};
  return table;
}

void Authentication1M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values,
                                 BOOL indentOn) {
  // With the name-server policy on, the name-server dialogs write the login lines instead. The
  // return also skips the lines of the server dialog.
  if (IsNameServerEnableArgument(mTSSession)) return;
  const int indent = indentOn ? 4 : 0;
  // The user type comes from the ticket, while the name and password below are read from the
  // fields.
  const bool isPublic = CoreJobTicketValueCompareArgument(CFSTR("UserType"), CFSTR("Public"), mTSSession);
  OutputAppendSummaryLine(
      this, labels, values, CFSTR("Authentic1M_UserType"),
      SpLocalizedString(isPublic ? CFSTR("Authentic1M_PublicUser") : CFSTR("Authentic1M_PrivateUser")), indent);
  if (!isPublic) {
    std::string name = oUserNameEditText ? oUserNameEditText->StringValue() : std::string();
    CFStringRef nameText = CFStringCreateWithCString(kCFAllocatorDefault, name.c_str(), kCFStringEncodingUTF8);
    OutputAppendSummaryLine(this, labels, values, CFSTR("Authentic1M_UserName"), nameText, indent);
    if (nameText) CFRelease(nameText);
    // Under the print-time policy the field has been emptied, so the summary shows the "NoSetting"
    // text rather than a mask of nothing.
    if (IsPopupAuthenticationEnableArgument(mTSSession)) {
      OutputAppendSummaryLine(this, labels, values, CFSTR("Authentic1M_UserKey"), SpLocalizedString(CFSTR("NoSetting")),
                              indent);
    } else {
      // Only the mask reaches the summary. The clear copy is released as soon as the mask has been
      // made from it, and the holder ends with this block.
      SecureString secret;
      OutputHoldFieldText(oUserKeyEditText, &secret);
      CFStringRef clear = secret.CopyCFString();
      CFStringRef mask = TSChangePasswordMaskString(clear);
      if (clear) CFRelease(clear);
      OutputAppendSummaryLine(this, labels, values, CFSTR("Authentic1M_UserKey"), mask, indent);
      if (mask) CFRelease(mask);
    }
  }
  // The server lines follow the user lines, and the server dialog works out its own indent from
  // indentOn.
  if (oServerSetDlg) oServerSetDlg->summary(labels, values, indentOn);
}

const void *Authentication1M::CMCstTableSOLID() { return AuthenticationRules(); }

// ---- ServerSetDlg1M ------------------------------------------------------------------------

void ServerSetDlg1M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oServerTypeLabel", &oServerTypeLabel);
  b.Outlet("oServerTypeList", &oServerTypeList);
  b.Outlet("oServerNumLabel", &oServerNumLabel);
  b.Outlet("oServerNumList", &oServerNumList);
  b.Outlet("oSaveSettingCheckBox", &oSaveSettingCheckBox);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
}

void ServerSetDlg1M::CMMakeCTLtable() {
  // The button numbers 9201 to 9204 are the same as in Authentication1M, but they belong to this
  // dialog's own table and events.
  const CTLTableEntry table[] = {
      {14001, oServerTypeLabel, 'stxt', nullptr},
      {14002, oServerTypeList, 'popb', CFSTR("CertServerType")},
      {14011, oServerNumLabel, 'stxt', nullptr},
      {14012, oServerNumList, 'popb', CFSTR("CertServerNum")},
      {14021, oSaveSettingCheckBox, 'cbox', CFSTR("ServerSaveConfig")},
      {9201, oOKButton, 'push', nullptr},
      {9202, oCancelButton, 'push', nullptr},
      {9203, oHelpButton, 'rndb', nullptr},
      {9204, oResetButton, 'push', nullptr},
      {0, nullptr, 0, nullptr},
  };
  SpInitControls(table, 9201, 9202);
}

void ServerSetDlg1M::CMWillShow() {
  // CMLoadValues reads nothing for this dialog, so the pop-ups get their values from the ticket at
  // each opening.
  OutputRefreshChoicesFromTicket(this);
  mActionServerTypeList();
}

void ServerSetDlg1M::mActionServerTypeList() {
  // The selection is read; nothing follows from it.
  if (oServerTypeList) (void)oServerTypeList->IndexOfSelectedItem();
}

void ServerSetDlg1M::CMActEvent(Control *, int controlID, char *) {
  // OK and Cancel share one path and check no field: 9201 stores 1 and closes with YES, 9202
  // stores 0 and closes with NO.
  switch (controlID) {
    case 9201:
    case 9202:
      if (mOutputInfo) mOutputInfo->onOKFlag = controlID == 9201 ? 1 : 0;
      SpCloseWindow(controlID == 9201 ? YES : NO);
      break;
    case 9204: SpSetDefault(); break;
    case 14002: mActionServerTypeList(); break;
    default: break;
  }
}

// Unlike Authentication1M, this dialog does not count the main-dialog policy.
BOOL ServerSetDlg1M::mIsPopup() { return IsPopupAuthenticationEnableArgument(mTSSession); }

BOOL ServerSetDlg1M::CMIsSavePreference(char *) {
  // A missing save switch counts as off.
  return oSaveSettingCheckBox && oSaveSettingCheckBox->IntValue() != 0 ? YES : NO;
}

BOOL ServerSetDlg1M::CMIsLoadPreference(TSDictionaryRef user) {
  CFTypeRef v = nullptr;
  // CFBoolean values are single shared objects, so comparing pointers is enough. A missing key,
  // false, or a text such as "True" gives NO.
  return TSDictionaryGetValueIfPresent(user, CFSTR("ServerSaveConfig"), &v) && v == kCFBooleanTrue ? YES : NO;
}

int ServerSetDlg1M::CMSaveValues(TSDictionaryRef container, int type) {
  // Whether to save is a setting of the dialog and not of the job, so the key is taken out of the
  // ticket. Other containers are left unchanged.
  if (type == kContainerTicket) TSDictionaryRemoveValue(container, CFSTR("ServerSaveConfig"));
  return 0;
}

// Containers are ignored; CMWillShow takes the values from the ticket.
int ServerSetDlg1M::CMLoadValues(TSDictionaryRef, int, BOOL) { return 0; }

const _SummaryKeyTable *ServerSetDlg1M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{0, nullptr, true}};
  return table;
}

void ServerSetDlg1M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values,
                               BOOL indentOn) {
  const int indent = indentOn ? 4 : 0;
  // The summary shows the title visible in the pop-up. The string is owned here and released after
  // it was appended.
  CFStringRef type = TitleOf(oServerTypeList);
  OutputAppendSummaryLine(this, labels, values, CFSTR("ServerSet1M_ServerType"), type, indent);
  if (type) CFRelease(type);
  // With the server type "None" there is no server to number, so the second line is left out.
  if (OutputTicketValueIs(mTSSession, CFSTR("CertServerType"), CFSTR("None"))) return;
  CFStringRef number = TitleOf(oServerNumList);
  OutputAppendSummaryLine(this, labels, values, CFSTR("ServerSet1M_ServerNum"), number, indent);
  if (number) CFRelease(number);
}

// ---- Classes -------------------------------------------------------------------------------

void OutputRegisterAuthenticationClasses() {
  // The initializer of the static runs once, so further calls register nothing again.
  static const bool done = [] {
    // Family classes are registered before the classes that name them as parent, and without a
    // factory, so only the 1M classes can be created.
    TSRegisterClass("Authentication", "TSSubWindow", nullptr);
    TSRegisterClass("Authentication1M", "Authentication", [] { return std::make_unique<Authentication1M>(); });
    TSRegisterClass("ServerSetDlg", "TSSubWindow", nullptr);
    TSRegisterClass("ServerSetDlg1M", "ServerSetDlg", [] { return std::make_unique<ServerSetDlg1M>(); });
    return true;
  }();
  (void)done;
}
