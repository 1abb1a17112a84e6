// The administrator dialogs 2M and 4M.
#include "admin_name_server_dialog.h"

#include <cstring>

#include "core/pde_core.h"
#include "device_information.h"
#include "framework/ts_functions.h"
#include "middle_server_store.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// Runs two administrator dialogs that set the print-time pop-ups, the name server choice and the
// custom encryption passphrase. AdminDlg2M can also talk to the printer: it checks on showing
// whether the device answers, fills controls from it on request, and refreshes a stored
// middle-server record when the device's flag has changed. The connection flag links these steps,
// since it decides whether the acquire button is usable and whether the record is checked.
// AdminDlg4M reuses the outlets and helpers with its own control IDs and a secure print mode, but
// does not query the device when shown.
const SInt32 kSingle[] = {IDENT_NONE};
// A postfix expression over condition indexes: 0 and 1 are joined by "or", then that result with
// 2. The rule that uses it gives the length as 5, leaving out the closing IDENT_NONE.
const SInt32 kAnyOfThree[] = {0, 1, IDENT_OR, 2, IDENT_OR, IDENT_NONE};
const CSTOption kGrey = {O_OPE_GOUT, 0};
// Holds when "CustomAESEnable" is anything other than "True".
const CSTFeature kCustomOff = {"CustomAESEnable", "True", 1, IDENT_NEQU};
// The choices for which the queue's name server is enabled. Compared as
// choice texts and joined by "or": the account-track pop-up then stays off.
const CSTFeature kNameServerOn[] = {{"NameServerEnable", "True", -1, IDENT_EQU},
                                    {"NameServerEnable", "NameServer", -1, IDENT_EQU},
                                    {"NameServerEnable", "DeviceName", -1, IDENT_EQU}};

// The first rule ties the passphrase key to encryption being off, the second ties the
// account-track pop-up to any of the three name server choices. Each has one option, the shared
// kGrey. The end marker must stay last.
const CSTRule cstDefinitionAdmin2M[] = {
    {M_OPE_VRCHG, 0, 1, &kCustomOff, 0, kSingle, {"CustomAESKeyInfo", "", 0, IDENT_EVENT},
     {"CustomAESKeyInfo", "", 0, IDENT_EVENT}, 1, &kGrey},
    {M_OPE_VRCHG, 0, 3, kNameServerOn, 5, kAnyOfThree, {"PopupAccountTrack", "False", 0, IDENT_EVENT},
     {"PopupAccountTrack", "False", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END,
};

// A single row with control ID 0, so no control is listed for the summary. The CMSummary overrides
// ignore the row they are given and write all their lines themselves.
const _SummaryKeyTable kCustomOnly[] = {{0, nullptr, true}};

// Overwrites memory through a volatile pointer, because the compiler may drop an ordinary clearing
// of a buffer that is not read again.
void Wipe(void *bytes, size_t size) {
  volatile unsigned char *p = static_cast<volatile unsigned char *>(bytes);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// This helper and the next accept null, so callers can pass outlets that a layout does not have.
void Dim(TextField *label) {
  if (label) TSStaticTextSetEnable(label, NO);
}
void Grey(Control *c) {
  if (c) c->SetEnabled(false);
}

}  // namespace

// ---- AdminDlg2M ----------------------------------------------------------------------------

void AdminDlg2M::DeclareOutlets(OutletBinder &b) {
  // The inherited outlets are bound first; this class's control table uses them as well.
  AdminDlg1M::DeclareOutlets(b);
  // The hint pair and the acquire button are declared with this answer, and the code below tests
  // them for null before using them.
  const bool device = mHasDeviceControls();
  b.Outlet("oEncPasswordGroup", &oEncPasswordGroup, false);
  b.Outlet("oEncPasswordCheckBox", &oEncPasswordCheckBox);
  b.Outlet("oEncPasswordEditText", &oEncPasswordEditText);
  b.Outlet("oEncPasswordHintIcon", &oEncPasswordHintIcon, false);
  b.Outlet("oEncPasswordHintText", &oEncPasswordHintText, false);
  b.Outlet("oNameServerGroup", &oNameServerGroup, false);
  b.Outlet("oNameServerLabelText", &oNameServerLabelText);
  b.Outlet("oNameServerChoiceList", &oNameServerChoiceList);
  b.Outlet("oNameServerHintIcon", &oNameServerHintIcon, device);
  b.Outlet("oNameServerHintText", &oNameServerHintText, device);
  b.Outlet("oAcquireInfoButton", &oAcquireInfoButton, device);
}

void AdminDlg2M::CMMakeCTLtable() {
  // The order of the rows does not follow the IDs. The inherited controls get their IDs here along
  // with the new ones, and the zero row ends the table.
  const CTLTableEntry rows[] = {{12016, oNameServerGroup, 'grpb', nullptr},
                                {12017, oNameServerChoiceList, 'popb', CFSTR("NameServerEnable")},
                                {12018, oNameServerHintIcon, 'icon', nullptr},
                                {12019, oNameServerHintText, 'stxt', nullptr},
                                {12020, oNameServerLabelText, 'stxt', nullptr},
                                {12001, oShowPopupGroup, 'grpb', nullptr},
                                {12002, oShowPopupLabelText, 'stxt', nullptr},
                                {12003, oAuthenticationCheckBox, 'cbox', CFSTR("PopupAuthentication")},
                                {12004, oAccountTrackCheckBox, 'cbox', CFSTR("PopupAccountTrack")},
                                {12005, oSecurePrintCheckBox, 'cbox', CFSTR("PopupSecurePrint")},
                                {12011, oEncPasswordGroup, 'grpb', nullptr},
                                {12012, oEncPasswordCheckBox, 'cbox', CFSTR("CustomAESEnable")},
                                {12013, oEncPasswordEditText, 'eutx', CFSTR("CustomAESKeyInfo")},
                                {12014, oEncPasswordHintIcon, 'icon', nullptr},
                                {12015, oEncPasswordHintText, 'stxt', nullptr},
                                {12030, oAcquireInfoButton, 'push', CFSTR("AcquireInfo")},
                                {9201, oOKButton, 'push', nullptr},
                                {9202, oCancelButton, 'push', nullptr},
                                {9203, oHelpButton, 'push', nullptr},
                                {9204, oResetButton, 'push', nullptr},
                                {0, nullptr, 0, nullptr}};
  mCTLtableRef = SpInitControls(rows, 9201, 9202);
  // Lists the rows that have a job key, except 12030: "AcquireInfo" belongs to a button that
  // starts an action and holds no setting.
  mSetPlistIDs({12017, 12003, 12004, 12005, 12012, 12013});
}

// Hides the hints and finds out whether the device can be reached before the common showing code
// runs.
void AdminDlg2M::CMWillShow() {
  // The hints start hidden at each showing; CMPostUIUpdate brings them back only if the caution
  // applies.
  if (oNameServerHintIcon) oNameServerHintIcon->SetHidden(true);
  if (oNameServerHintText) oNameServerHintText->SetHidden(true);
  // The configuration shows the button: the device is asked at each showing.
  if (oAcquireInfoButton && !oAcquireInfoButton->IsHidden()) {
    TSWaitRef wait = WaitMessageStart(this, mPluginContext ? mPluginContext->waitWindow : nullptr, 1, oOKButton);
    // Cleared before the query, so a positive answer from an earlier showing cannot survive a
    // query that writes nothing.
    bLinkAPIConnect = 0;
    MyLAPIGetInformartion(mTSSession, kLAPIInfoReachable, &bLinkAPIConnect);
    WaitMessageEnd(wait);
  }
  // Runs last, when the connection flag is settled. It calls AdminDlg directly and so passes over
  // the class in between.
  AdminDlg::CMWillShow();
}

// Gives the name server choice counted from 0, or -1 if the control has no record. A pop-up is
// asked for its live selection; otherwise the record's value is used, which counts from 1, so a
// value of 2 gives 1.
int AdminDlg2M::mNameServerIndex() {
  PDEControlData *record = PDEControlDataGetByID(mCTLtableRef, mNameServerID());
  if (!record) return -1;
  auto *popup = dynamic_cast<PopUpButton *>(PDEControlDataControl(record));
  return popup ? popup->IndexOfSelectedItem() : record->value - 1;
}

// Applies what the rules do not know: the user's rights and the device's silence.
void AdminDlg2M::CMPostUIUpdate() {
  if (!mIsAdmin) {
    // Read-only for anyone who may not write the administrator list.
    for (TextField *label : {oShowPopupLabelText, oNameServerLabelText, oNameServerHintText}) Dim(label);
    for (Control *c : std::initializer_list<Control *>{oAuthenticationCheckBox, oAccountTrackCheckBox,
                                                      oSecurePrintCheckBox, oEncPasswordCheckBox, oEncPasswordEditText,
                                                      oAcquireInfoButton, oNameServerChoiceList})
      Grey(c);
  }
  // Ends here when the device has answered or the layout shows no acquire button; the caution
  // concerns only a visible button without a connection.
  if (bLinkAPIConnect || !oAcquireInfoButton || oAcquireInfoButton->IsHidden()) return;
  // The device did not answer: nothing to acquire, and a middle server
  // chosen without it gets its caution.
  Grey(oAcquireInfoButton);
  // Index 1 is the middle server entry, the same one that mEventAcquireInfoButton selects by
  // storing the value 2.
  const bool caution = mNameServerIndex() == 1;
  if (caution && oNameServerHintIcon) {
    CGImageRef icon = GetSystemIconRefArgument('caut');
    oNameServerHintIcon->SetImage(icon);
    // The image reference is owned here and is released once the view has been given it. The test
    // is needed because CGImageRelease is skipped when no icon was found.
    if (icon) CGImageRelease(icon);
  }
  if (caution && oNameServerHintText)
    oNameServerHintText->SetStringValue(TSCopyUTF8(SpLocalizedString(CFSTR("NameServer2M_ConnectAlert"))));
  // Set on each pass that gets this far, not only when the caution is on, so the hints vanish
  // again when another choice is picked.
  if (oNameServerHintIcon) oNameServerHintIcon->SetHidden(!caution);
  if (oNameServerHintText) oNameServerHintText->SetHidden(!caution);
}

// The acquire button is handled here completely and does not reach the base class. The update it
// requests lets CMPostUIUpdate grey the button if the device failed to answer.
void AdminDlg2M::CMActEvent(Control *control, int controlID, char *outDoUpdate) {
  if (controlID == 12030) {
    mEventAcquireInfoButton();
    if (outDoUpdate) *outDoUpdate = 1;
    return;
  }
  AdminDlg::CMActEvent(control, controlID, outDoUpdate);
  // The name-server hint follows the pop-up.
  if (controlID == mNameServerID() && outDoUpdate) *outDoUpdate = 1;
}

// Copies the device's server type and encryption setting into the controls. The wait display is
// ended on both ways out, and a new early return has to do the same.
void AdminDlg2M::mEventAcquireInfoButton() {
  TSWaitRef wait = WaitMessageStart(this, mPluginContext ? mPluginContext->waitWindow : nullptr, 0, oOKButton);
  UInt16 serverType = 0;
  SInt32 result = MyLAPIGetInformartion(mTSSession, kLAPIInfoServerType, &serverType);
  if (result != 0) {
    mLAPIErrorProc(result);
    // Without a server type the device counts as unreachable, and the encryption query is not
    // tried.
    bLinkAPIConnect = 0;
    WaitMessageEnd(wait);
    return;
  }
  // The record counts choices from 1: type 3 becomes 2, the middle server at index 1, and any
  // other type becomes 1, at index 0.
  PDEControlDataSetIntValue(PDEControlDataGetByID(mCTLtableRef, 12017), serverType == 3 ? 2 : 1, 0);
  LAPIPrinterEncryptionSetting encryption;
  // Zeroed so that the later reads find defined bytes even where the reply leaves parts unfilled.
  std::memset(&encryption, 0, sizeof encryption);
  result = MyLAPIGetInformartion(mTSSession, kLAPIInfoEncryption, &encryption);
  if (result != 0) {
    // A failure here only reports the error: the server choice already made stays, and so does the
    // connection flag.
    mLAPIErrorProc(result);
  } else if (std::strncmp(encryption.Type, "UserDefined", sizeof encryption.Type) == 0) {
    // Only the "UserDefined" type changes the encryption controls; with another type they keep
    // what they had. Both the comparison and the length count are bounded by the array sizes, so a
    // text that fills its array without a terminator is not read past its end.
    PDEControlDataSetIntValue(PDEControlDataGetByID(mCTLtableRef, 12012), 1, 0);
    // The device's passphrase goes only into the masked field.
    std::string clear(encryption.EncryptionWord, strnlen(encryption.EncryptionWord, sizeof encryption.EncryptionWord));
    SecureString word(clear);
    // The plain copy is erased as soon as the secure one exists, before the field is filled.
    WipeString(&clear);
    if (oEncPasswordEditText) oEncPasswordEditText->SetSecret(word);
  }
  // Done whether or not the query succeeded, since the reply may hold the passphrase.
  Wipe(&encryption, sizeof encryption);
  // The values were set by code and not by a click, so the rules are run here to bring the enabled
  // states into line, such as the passphrase field after encryption was switched on.
  ApplyRules();
  WaitMessageEnd(wait);
}

// Checks whether the stored middle-server record still fits the device. YES means that nothing
// needed doing or that it worked; NO means that a query failed, the stored data was cleared and
// the user was told. No query is made without a connection, administrator rights and the plug-in
// context's switch, or when the first name server choice is selected.
BOOL AdminDlg2M::mMiddleServierInformation() {
  if (!bLinkAPIConnect || !mIsAdmin || !mPluginContext || !mPluginContext->isDinamicMidSrv ||
      mNameServerIndex() == 0)
    return YES;
  TSWaitRef wait = WaitMessageStart(this, mPluginContext->waitWindow, 0, oOKButton);
  UInt32 deviceFlag = 0;
  SInt32 result = MyLAPIGetInformartion(mTSSession, kLAPIInfoRenewalFlag, &deviceFlag);
  if (result == 0) {
    UInt32 storedFlag = 0;
    LoadCustomLinkAPIFlag(mTSSession, &storedFlag);
    // The record is fetched only when the flags differ: stored 4 and device 5 leads to a fetch,
    // while 5 and 5 costs a single query.
    if (storedFlag != deviceFlag) {
      _MiddleServerSetting *record = nullptr;
      result = MyLAPIGetInformartion(mTSSession, kLAPIInfoMiddleServer, &record);
      if (result == 0 && record) {
        // The record is saved before its flag. In the reverse order, an interruption could leave a
        // new flag beside an old record, which would then pass as current.
        SaveCustomLinkAPIStruct(mTSSession, record);
        SaveCustomLinkAPIFlag(mTSSession, deviceFlag);
      }
      // The record is freed here whatever the result, as long as one was handed out.
      if (record) LAPIFreeMiddleServerSetting(record);
    }
  }
  WaitMessageEnd(wait);
  // The result is that of the last query made, so a failure of either the flag query or the record
  // query leads to the clearing below.
  if (result == 0) return YES;
  // A copy that may no longer match the printer is not kept.
  ClearCustomLinkAPISaveData(mTSSession);
  SpShowAlertAndSetAppDelegate(nullptr, SpLocalizedString(CFSTR("NameServer2M_PublicCheckAlert")), nullptr);
  return NO;
}

const _SummaryKeyTable *AdminDlg2M::CMSummaryTable() { return kCustomOnly; }

const void *AdminDlg2M::CMCstTableSOLID() { return cstDefinitionAdmin2M; }

// "True" and "False" are shown as On and Off. Any other value, such as "NameServer" or
// "DeviceName", is shown with the text of the control's choice.
CFStringRef AdminDlg2M::mNameServerValue() {
  if (CoreJobTicketValueCompareArgument(CFSTR("NameServerEnable"), CFSTR("True"), mTSSession))
    return SpLocalizedString(CFSTR("On"));
  if (CoreJobTicketValueCompareArgument(CFSTR("NameServerEnable"), CFSTR("False"), mTSSession))
    return SpLocalizedString(CFSTR("Off"));
  return SpCTLKeyValue(mNameServerID(), YES);
}

void AdminDlg2M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  // Indents are counted from this base: with indent set, headings start at 4 and the lines under
  // them at 8; without it, at 0 and 4.
  const int base = indent ? 4 : 0;
  // A heading for the three pop-up lines below, so its value is empty.
  mSummaryLine(labels, values, CFSTR("Admin2M_Popup"), base, CFSTR(""));
  mSummaryCheckLine(labels, values, CFSTR("Admin2M_Authentication"), 12003, CFSTR("PopupAuthentication"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin2M_AccountTrack"), 12004, CFSTR("PopupAccountTrack"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin2M_SecurePrint"), 12005, CFSTR("PopupSecurePrint"), base + 4);
  mSummaryLine(labels, values, CFSTR("Admin2M_IntermediateServer"), base, mNameServerValue());
  mSummaryLine(labels, values, CFSTR("Admin2M_CustomAES"), base, OnOff(CFSTR("CustomAESEnable")));
  mSummaryPassphrase(labels, values, CFSTR("Admin2M_CustomAESKey"), base + 4);
}

// ---- AdminDlg4M ----------------------------------------------------------------------------

void AdminDlg4M::DeclareOutlets(OutletBinder &b) {
  // Calls up the chain, so the outlets of both parent classes are bound before the secure print
  // ones are added.
  AdminDlg2M::DeclareOutlets(b);
  b.Outlet("oSecurePrintGroupBox", &oSecurePrintGroupBox, false);
  b.Outlet("oSecurePrintModeLabelText", &oSecurePrintModeLabelText);
  b.Outlet("oSecurePrintModeRadio", &oSecurePrintModeRadio);
}

void AdminDlg4M::CMMakeCTLtable() {
  // The inherited outlets appear under this dialog's own 17001 to 17023 range, while the four
  // buttons keep the IDs they have in AdminDlg2M. The hint and acquire controls have no rows.
  const CTLTableEntry rows[] = {{17001, oShowPopupGroup, 'grpb', nullptr},
                                {17002, oShowPopupLabelText, 'stxt', nullptr},
                                {17003, oAuthenticationCheckBox, 'cbox', CFSTR("PopupAuthentication")},
                                {17004, oAccountTrackCheckBox, 'cbox', CFSTR("PopupAccountTrack")},
                                {17005, oNameServerLabelText, 'stxt', nullptr},
                                {17006, oNameServerChoiceList, 'popb', CFSTR("NameServerEnable")},
                                {17011, oSecurePrintGroupBox, 'grpb', nullptr},
                                {17012, oSecurePrintCheckBox, 'cbox', CFSTR("PopupSecurePrint")},
                                {17013, oSecurePrintModeLabelText, 'stxt', nullptr},
                                {17014, oSecurePrintModeRadio, 'rgrp', CFSTR("PopupSecureMode")},
                                {17021, oEncPasswordGroup, 'grpb', nullptr},
                                {17022, oEncPasswordCheckBox, 'cbox', CFSTR("CustomAESEnable")},
                                {17023, oEncPasswordEditText, 'eutx', CFSTR("CustomAESKeyInfo")},
                                {9201, oOKButton, 'push', nullptr},
                                {9202, oCancelButton, 'push', nullptr},
                                {9203, oHelpButton, 'push', nullptr},
                                {9204, oResetButton, 'push', nullptr},
                                {0, nullptr, 0, nullptr}};
  mCTLtableRef = SpInitControls(rows, 9201, 9202);
  // Must list the same IDs as the rows with a job key; all seven are present.
  mSetPlistIDs({17006, 17003, 17004, 17012, 17014, 17022, 17023});
}

// Passes over AdminDlg2M's version on purpose of effect: no hints are touched and the device is
// not asked when this dialog appears.
void AdminDlg4M::CMWillShow() { AdminDlg::CMWillShow(); }

// Replaces the parent's version and keeps only the rights check, with the secure print mode
// controls added. An administrator sees the states exactly as the rules left them.
void AdminDlg4M::CMPostUIUpdate() {
  if (mIsAdmin) return;
  for (TextField *label : {oShowPopupLabelText, oNameServerLabelText, oSecurePrintModeLabelText}) Dim(label);
  for (Control *c : std::initializer_list<Control *>{oAuthenticationCheckBox, oAccountTrackCheckBox,
                                                    oNameServerChoiceList, oSecurePrintCheckBox, oSecurePrintModeRadio,
                                                    oEncPasswordCheckBox, oEncPasswordEditText})
    Grey(c);
}

void AdminDlg4M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  const int base = indent ? 4 : 0;
  mSummaryLine(labels, values, CFSTR("Admin4M_Popup"), base, CFSTR(""));
  mSummaryCheckLine(labels, values, CFSTR("Admin4M_Authentication"), 17003, CFSTR("PopupAuthentication"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin4M_AccountTrack"), 17004, CFSTR("PopupAccountTrack"), base + 4);
  mSummaryLine(labels, values, CFSTR("Admin4M_IntermediateServer"), base, mNameServerValue());
  // Secure print stands at the base level here, with its mode indented beneath it, whereas
  // AdminDlg2M lists it among the pop-ups.
  mSummaryCheckLine(labels, values, CFSTR("Admin4M_SecurePrint"), 17012, CFSTR("PopupSecurePrint"), base);
  // Only "ID" selects the ID text; any other value, including a missing one that does not compare
  // equal, is shown as ID with password.
  const bool byID = CoreJobTicketValueCompareArgument(CFSTR("PopupSecureMode"), CFSTR("ID"), mTSSession);
  mSummaryLine(labels, values, CFSTR("Admin4M_SecurePrintMode"), base + 4,
               SpLocalizedString(byID ? CFSTR("Admin4M_SecurePrintModeID") : CFSTR("Admin4M_SecurePrintModeIDPW")));
  mSummaryLine(labels, values, CFSTR("Admin4M_CustomAES"), base, OnOff(CFSTR("CustomAESEnable")));
  mSummaryPassphrase(labels, values, CFSTR("Admin4M_CustomAESKey"), base + 4);
}

// ---- Classes -------------------------------------------------------------------------------

void AdminNameServerRegisterClasses() {
  // Parents before children: AdminDlg4M names AdminDlg2M as its parent, so that class is
  // registered first.
  OutputRegisterClass<AdminDlg2M>("AdminDlg2M", "AdminDlg1M");
  OutputRegisterClass<AdminDlg4M>("AdminDlg4M", "AdminDlg2M");
}
