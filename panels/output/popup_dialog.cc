// The print-time authentication and account-track pop-up.
#include "popup_dialog.h"

#include "framework/ts_functions.h"
#include "job_dialog_support.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// The public user greys the name and the password.
const void *PopupRules() {
  // The returned table pointer outlives this call and comes out of a chain on rules, so both are
  // static. rules stands first because the table's initialiser uses it.
  static GreyOutRules rules;
  static const void *table = rules.PublicUserGreys("UserName").PublicUserGreys("UserKey").Table();
  return table;
}

// A missing field leaves the ticket's key as it was. The CFString copy belongs to this function,
// so it is released once the ticket call returns.
void SaveEncoded(TSDictionaryRef ticket, CFStringRef key, TextField *field, TSSessionRef session) {
  if (!field) return;
  SecureString text;
  OutputHoldFieldText(field, &text);
  CFStringRef value = text.CopyCFString();
  if (value) {
    MyTicketSetKeyValueArgument(ticket, kContainerTicket, key, value, true, session);
    CFRelease(value);
  }
}

// An outlet that was not connected is passed over, so callers need no null test of their own.
void SetEnabled(Control *control, bool enabled) {
  if (control) control->SetEnabled(enabled);
}

}  // namespace

// ---- PopupDlg ------------------------------------------------------------------------------

void PopupDlg::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) {
  // Keeps the pointer for the server button in PopupDlg1M::CMActEvent; any other kind is ignored.
  // The window is not owned here, so it has to outlive its use by this dialog.
  if (kind && CFStringCompare(kind, CFSTR("ServerSet"), 0) == kCFCompareEqualTo) oServerSetDlg = window;
}

// Answers NO and zeroes the caller's flag when there is one, so the pop-up's values stay out of
// the saved preferences.
BOOL PopupDlg::CMIsSavePreference(char *out) {
  if (out) *out = 0;
  return NO;
}

BOOL PopupDlg::CMIsLoadPreference(TSDictionaryRef) { return NO; }

// popResult is 1 from a successful OK until PopupDlg1M::CMSaveValues has run, so the answer is YES
// just in that span. A missing mOutputInfo counts as NO.
BOOL PopupDlg::CMIsCommomSaveJobTicket() { return mOutputInfo && mOutputInfo->popResult ? YES : NO; }

// ---- PopupDlg1M ----------------------------------------------------------------------------

void PopupDlg1M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oAuthenticationCheck", &oAuthenticationCheck);
  b.Outlet("oAuthenticationGroup", &oAuthenticationGroup);
  b.Outlet("oUserTypeList", &oUserTypeList);
  b.Outlet("oUserNameLabelText", &oUserNameLabelText);
  b.Outlet("oUserNameEditText", &oUserNameEditText);
  b.Outlet("oUserKeyLabelText", &oUserKeyLabelText);
  b.Outlet("oUserKeyEditText", &oUserKeyEditText);
  b.Outlet("oServerButton", &oServerButton);
  b.Outlet("oAccountTrackCheck", &oAccountTrackCheck);
  b.Outlet("oAccountTrackGroup", &oAccountTrackGroup);
  b.Outlet("oSectionNameLabelText", &oSectionNameLabelText);
  b.Outlet("oSectionNameEditText", &oSectionNameEditText);
  b.Outlet("oSectionKeyLabelText", &oSectionKeyLabelText);
  b.Outlet("oSectionKeyEditText", &oSectionKeyEditText);
  b.Outlet("oHintIcon", &oHintIcon);
  b.Outlet("oHintText", &oHintText);
  b.Outlet("oAuthenticationIcon", &oAuthenticationIcon);
  b.Outlet("oAccountTrackIcon", &oAccountTrackIcon);
  b.Outlet("oHelpButton", &oHelpButton);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oOKButton", &oOKButton);
}

// The rows copy the outlet pointers as they are now, so the outlets must be connected before this
// runs. A row with a null key has no ticket value behind it, and the zero row ends the table. The
// IDs are repeated as plain numbers in the event and validation code, so a changed ID must be
// changed there too.
void PopupDlg1M::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {13001, oAuthenticationCheck, 'cbox', CFSTR("TSAuthentication")},
      {13002, oAuthenticationGroup, 'grpb', nullptr},
      {13003, oUserTypeList, 'rgrp', CFSTR("UserType")},
      {13004, oUserNameLabelText, 'stxt', nullptr},
      {13005, oUserNameEditText, 'eutx', CFSTR("UserName")},
      {13006, oUserKeyLabelText, 'stxt', nullptr},
      {13007, oUserKeyEditText, 'eutx', CFSTR("UserKey")},
      {13008, oServerButton, 'push', nullptr},
      {13011, oAccountTrackCheck, 'cbox', CFSTR("TSSection")},
      {13012, oAccountTrackGroup, 'grpb', nullptr},
      {13013, oSectionNameLabelText, 'stxt', nullptr},
      {13014, oSectionNameEditText, 'eutx', CFSTR("SectionName")},
      {13015, oSectionKeyLabelText, 'stxt', nullptr},
      {13016, oSectionKeyEditText, 'eutx', CFSTR("SectionKey")},
      {13520, oHintIcon, 'icon', nullptr},
      {13020, oHintText, 'stxt', nullptr},
      {9203, oHelpButton, 'push', nullptr},
      {9204, oResetButton, 'push', nullptr},
      {9202, oCancelButton, 'push', nullptr},
      {9201, oOKButton, 'push', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 9201, 9202);
  // Comes after the table is stored, because the call is given nothing but this window and a
  // control ID.
  OutputFillRadioFromPPD(this, 13003);
}

void PopupDlg1M::CMInitialize(void *context) {
  PopupDlg::CMInitialize(context);
  // These are starting icons; CMWillShow draws them again, as 6 or 8 and 7 or 9, according to the
  // boxes.
  DrawOutputIconArgument(mTSSession, oAuthenticationIcon, 6);
  DrawOutputIconArgument(mTSSession, oAccountTrackIcon, 7);
  OutputSetHintIcon(oHintIcon);
  if (Window *w = GetWindow()) {
    // The name is owned here and released after use. Without one the window keeps the title it
    // has.
    if (CFStringRef name = CreateNickNameCFStringFromPPDArgument(mTSSession)) {
      w->SetTitle(TSCopyUTF8(name));
      CFRelease(name);
    }
  }
  Layout();
}

// Closes up the space of a section whose main-panel control is not enabled. Must run once per
// window: a second run would count the hidden views again and shrink the window twice.
void PopupDlg1M::Layout() {
  Window *w = GetWindow();
  if (!w || !mOutputInfo) return;
  double h = 0;
  auto hide = [&](PDEControlData *record, View *check, View *group) {
    // A missing record leaves its section visible, just as an enabled one does.
    if (!record || PDEControlDataInitEnable(record)) return;
    for (View *v : {check, group})
      if (v) {
        v->SetHidden(true);
        // Heights add up over both sections: a hidden check of 18 and its group of 90 make h 108.
        h += v->Frame().size.height;
      }
  };
  hide(mOutputInfo->cMainAuthCheckBox, oAuthenticationCheck, oAuthenticationGroup);
  hide(mOutputInfo->cMainAccountCheckBox, oAccountTrackCheck, oAccountTrackGroup);
  if (h == 0) return;
  // True when authentication stays, in which case any height lost came from account track alone.
  const bool authMoves = mOutputInfo->cMainAuthCheckBox && PDEControlDataInitEnable(mOutputInfo->cMainAuthCheckBox);
  // The window loses h at its top: every view comes up by h, except the
  // authentication group, which moves down into the space it leaves.
  for (const auto &child : w->ContentView()->Subviews()) {
    View *v = child.get();
    if (authMoves && (v == oAuthenticationCheck || v == oAuthenticationGroup)) continue;
    TSMoveControl(v, 0, 0, -h);
  }
  NSRect frame = w->Frame();
  frame.size.height -= h;
  w->SetFrame(frame);
}

void PopupDlg1M::CMWillShow() {
  // Drops a decline left over from an earlier OK, which would otherwise swallow the save of this
  // run.
  mDeclineNextSave = false;
  OutputRefreshChoicesFromTicket(this);
  // The backups must be taken after the refresh and before the clearing below, since Cancel puts
  // these texts back into the fields.
  OutputHoldFieldText(oUserNameEditText, &mUserNameEditText_BK);
  OutputHoldFieldText(oSectionNameEditText, &mSectionNameEditText_BK);
  OutputHoldFieldText(oUserKeyEditText, &mUserKeyEditText_BK);
  OutputHoldFieldText(oSectionKeyEditText, &mSectionKeyEditText_BK);
  const BOOL authOn = IsPopupAuthenticationEnableArgument(mTSSession);
  const BOOL trackOn = IsPopupAccountTrackEnableArgument(mTSSession);
  // The policy can tick a box but does not untick it. A box ticked from the ticket without the
  // policy meets neither branch below, so its name and password stay as loaded.
  if (authOn && oAuthenticationCheck) oAuthenticationCheck->SetState(kStateOn);
  if (trackOn && oAccountTrackCheck) oAccountTrackCheck->SetState(kStateOn);
  TSDictionaryRef ticket = PDECoreGetPrintSettingTSDictionary(mTSSession);
  const bool authTicked = oAuthenticationCheck && oAuthenticationCheck->State() == kStateOn;
  if (authTicked && authOn) {
    // The password is asked anew for every job.
    TSDictionaryRemoveValue(ticket, CFSTR("UserKey"));
    OutputClearField(oUserKeyEditText);
  } else if (!authTicked) {
    // With authentication off, ticket and fields are emptied together, so no earlier user travels
    // with the job.
    for (CFStringRef key : {CFSTR("UserType"), CFSTR("UserName"), CFSTR("UserKey")})
      TSDictionaryRemoveValue(ticket, key);
    if (oUserTypeList) oUserTypeList->SelectCellAtRow(0);
    OutputClearField(oUserNameEditText);
    OutputClearField(oUserKeyEditText);
  }
  DrawOutputIconArgument(mTSSession, oAuthenticationIcon, authTicked ? 6 : 8);
  const bool trackTicked = oAccountTrackCheck && oAccountTrackCheck->State() == kStateOn;
  if (trackTicked && trackOn) {
    TSDictionaryRemoveValue(ticket, CFSTR("SectionKey"));
    OutputClearField(oSectionKeyEditText);
  } else if (!trackTicked) {
    for (CFStringRef key : {CFSTR("SectionName"), CFSTR("SectionKey")}) TSDictionaryRemoveValue(ticket, key);
    OutputClearField(oSectionNameEditText);
    OutputClearField(oSectionKeyEditText);
  }
  DrawOutputIconArgument(mTSSession, oAccountTrackIcon, trackTicked ? 7 : 9);
  // The code above changed the views directly, so the controls are read again before the rules are
  // applied to them.
  ReadControls();
  ApplyRules();
  // Row 1 is a user who needs a password; row 0 is the reset choice. With any other row than 1,
  // the focus goes to the section password if that policy is on, and otherwise stays put.
  if (authOn && oUserTypeList && oUserTypeList->SelectedRow() == 1)
    OutputFocus(this, oUserKeyEditText);
  else if (trackOn)
    OutputFocus(this, oSectionKeyEditText);
}

void PopupDlg1M::CMPostUIUpdate() {
  // The boxes only show what the administrator asks for.
  SetEnabled(oAuthenticationCheck, false);
  SetEnabled(oAccountTrackCheck, false);
  // This block and the next can only switch controls off, so the rules must have enabled them
  // beforehand. A missing box counts as off.
  if (!oAuthenticationCheck || oAuthenticationCheck->State() != kStateOn) {
    SetEnabled(oUserTypeList, false);
    SetEnabled(oUserNameEditText, false);
    SetEnabled(oUserKeyEditText, false);
    SetEnabled(oServerButton, false);
    TSStaticTextSetEnable(oUserNameLabelText, NO);
    TSStaticTextSetEnable(oUserKeyLabelText, NO);
  }
  if (!oAccountTrackCheck || oAccountTrackCheck->State() != kStateOn) {
    SetEnabled(oSectionNameEditText, false);
    SetEnabled(oSectionKeyEditText, false);
    TSStaticTextSetEnable(oSectionNameLabelText, NO);
    TSStaticTextSetEnable(oSectionKeyLabelText, NO);
  }
}

void PopupDlg1M::CMActEvent(Control *, int controlID, char *outDoUpdate) {
  // Returns before the update request: the dialog is either closing or staying open with a failed
  // field focused.
  if (controlID == 9201 || controlID == 9202) {
    mEventOK_Cancel(controlID == 9201);
    return;
  }
  if (controlID == 13008 && oServerSetDlg) oServerSetDlg->willShow(GetWindow(), NO);
  // The rules enable from scratch after each action; the dimming follows.
  if (outDoUpdate) *outDoUpdate = 1;
}

// Every check comes before the first change of state, so a refused OK leaves the window open with
// popResult and the backups untouched.
void PopupDlg1M::mEventOK_Cancel(BOOL ok) {
  if (ok && IsMainAuthenticationEnableArgument(mTSSession)) {
    CFStringRef choice = SpCTLKeyValue(13003, NO);
    // Without a readable user type OK does nothing and the window stays open.
    if (!choice) return;
    // The sample PPDs name the user "User"; any choice but the public user is one.
    if (CFStringCompare(choice, CFSTR("Public"), kCFCompareCaseInsensitive) != kCFCompareEqualTo) {
      if (!SpValidateEdit(13005, CFSTR("Authentic1M_UserName"), nullptr)) {
        OutputFocus(this, oUserNameEditText);
        return;
      }
      if (!SpValidateEdit(13007, CFSTR("Authentic1M_UserKey"), nullptr)) {
        OutputFocus(this, oUserKeyEditText);
        return;
      }
    }
  }
  if (ok && IsMainAccountTrackEnableArgument(mTSSession)) {
    // Both section fields must be in the control table before either is validated; if one is
    // absent, OK ends here.
    if (!PDEControlDataGetByID(mCTLtableRef, 13014) || !PDEControlDataGetByID(mCTLtableRef, 13016)) return;
    if (!SpValidateEdit(13014, CFSTR("Account1M_SectionName"), nullptr)) {
      OutputFocus(this, oSectionNameEditText);
      return;
    }
    if (!SpValidateEdit(13016, CFSTR("Account1M_SectionKey"), nullptr)) {
      OutputFocus(this, oSectionKeyEditText);
      return;
    }
  }
  if (!ok) {
    OutputPutFieldText(oUserNameEditText, mUserNameEditText_BK);
    OutputPutFieldText(oSectionNameEditText, mSectionNameEditText_BK);
    OutputPutFieldText(oUserKeyEditText, mUserKeyEditText_BK);
    OutputPutFieldText(oSectionKeyEditText, mSectionKeyEditText_BK);
  }
  // Both flags are set before the window closes, so that a save set off by the close already finds
  // them.
  if (mOutputInfo) mOutputInfo->popResult = ok ? 1 : 0;
  mDeclineNextSave = ok;
  SpCloseWindow(ok);
}

// Works once per OK: the first save asked for afterwards gets NO and resets the flag, the next
// gets YES and reaches CMSaveValues.
BOOL PopupDlg1M::CMPreSaveValues(int) {
  if (!mDeclineNextSave) return YES;
  mDeclineNextSave = false;
  return NO;
}

int PopupDlg1M::CMSaveValues(TSDictionaryRef, int) {
  // Without a preceding OK nothing is written, so a cancelled pop-up leaves the ticket alone.
  if (!mOutputInfo || !mOutputInfo->popResult) return 0;
  // Whatever container is handed over, the values belong to this job only.
  TSDictionaryRef ticket = PDECoreGetPrintSettingTSDictionary(mTSSession);
  if (ticket) {
    // Either policy is enough, the print-time one or the main panel's. With neither, the pair's
    // keys are not touched.
    if (IsPopupAuthenticationEnableArgument(mTSSession) || IsMainAuthenticationEnableArgument(mTSSession)) {
      SaveEncoded(ticket, CFSTR("UserName"), oUserNameEditText, mTSSession);
      SaveEncoded(ticket, CFSTR("UserKey"), oUserKeyEditText, mTSSession);
    }
    if (IsPopupAccountTrackEnableArgument(mTSSession) || IsMainAccountTrackEnableArgument(mTSSession)) {
      SaveEncoded(ticket, CFSTR("SectionName"), oSectionNameEditText, mTSSession);
      SaveEncoded(ticket, CFSTR("SectionKey"), oSectionKeyEditText, mTSSession);
    }
  }
  // Uses up the OK even when there was no ticket, so one OK cannot feed the saves of two jobs.
  mOutputInfo->popResult = 0;
  return 0;
}

// Loading reads the container it is given, unlike saving, which goes to the session's print
// settings.
int PopupDlg1M::CMLoadValues(TSDictionaryRef container, int, BOOL) {
  UtilOutput_loadDictEditText(this, container, CFSTR("UserName"), oUserNameEditText);
  UtilOutput_loadDictEditText(this, container, CFSTR("UserKey"), oUserKeyEditText);
  UtilOutput_loadDictEditText(this, container, CFSTR("SectionName"), oSectionNameEditText);
  UtilOutput_loadDictEditText(this, container, CFSTR("SectionKey"), oSectionKeyEditText);
  return 0;
}

const void *PopupDlg1M::CMCstTableSOLID() { return PopupRules(); }

// ---- Classes -------------------------------------------------------------------------------

void OutputRegisterPopupClasses() {
  // The static's initialiser runs once, so repeated calls register nothing twice. PopupDlg has no
  // factory, being just the parent that PopupDlg1M names.
  static const bool done = [] {
    TSRegisterClass("PopupDlg", "TSSubWindow", nullptr);
    TSRegisterClass("PopupDlg1M", "PopupDlg", [] { return std::make_unique<PopupDlg1M>(); });
    return true;
  }();
  (void)done;
}
