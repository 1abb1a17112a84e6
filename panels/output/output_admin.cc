// The administrator dialogs 1M and 3M, and what every variant shares.
#include "output_admin.h"

#include <cstdlib>
#include <cstring>

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// Shows the queue's administrator list as dialog controls and writes the changed values back on
// OK. AdminDlg1M and AdminDlg3M build the control table and name the control IDs that are stored;
// AdminDlg loads and saves exactly those IDs. The passphrase in force is kept when the dialog is
// shown, so that after the save it can be compared with the new one and the stored values moved
// over. mIsAdmin, worked out in CMInitialize, decides whether CMPostUIUpdate greys the controls.
const SInt32 kSingle[] = {IDENT_NONE};
const CSTOption kGrey = {O_OPE_GOUT, 0};
// Tested as "not True" rather than as equal to some off value, so the rule does not depend on how
// the off state is spelled.
const CSTFeature kCustomOff = {"CustomAESEnable", "True", 1, IDENT_NEQU};

// Returns a string the caller must release, or null without a field. The secure type is tried
// first because the field arrives as a plain TextField pointer, and its text is then taken from
// Secret() instead of StringValue().
CFStringRef NewFieldText(TextField *field) {
  if (!field) return nullptr;
  if (auto *secure = dynamic_cast<SecureTextField *>(field)) return secure->Secret().CopyCFString();
  return CFStringCreateWithCString(kCFAllocatorDefault, field->StringValue().c_str(), kCFStringEncodingUTF8);
}

// Puts b through the same AssignCFString conversion that mKeepPassphrase used for the kept key, so
// both sides are compared in one form.
bool SameKey(const SecureString &a, CFStringRef b) {
  SecureString other;
  other.AssignCFString(b);
  return a.Equals(other);
}

}  // namespace

// A const array at namespace scope would be local to its source file; the extern declaration in
// the header is what lets other variants share it. OUTPUT_RULES_END must stay the last entry.
const CSTRule cstDefinitionAdmin1M[] = {
    {M_OPE_VRCHG, 0, 1, &kCustomOff, 0, kSingle, {"CustomAESKeyInfo", "", 0, IDENT_EVENT},
     {"CustomAESKeyInfo", "", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END,
};

// ---- AdminDlg ----------------------------------------------------------------------------

void AdminDlg::mSetPlistIDs(const std::vector<SInt32> &ids) {
  // Freeing first lets the list be set again without a leak; on the first call the pointer is null
  // and free does nothing.
  std::free(mPlistIDs);
  // At least one element is requested, because calloc of zero may return null and would then look
  // like a failed allocation. The five IDs of 3M take 5 elements; an empty list takes 1, with a
  // count of 0.
  mPlistIDs = static_cast<SInt32 *>(std::calloc(ids.size() ? ids.size() : 1, sizeof(SInt32)));
  // The count drops to 0 when the allocation failed, so pointer and count can be passed on
  // together.
  mPlistIDCount = mPlistIDs ? static_cast<SInt32>(ids.size()) : 0;
  if (mPlistIDs && !ids.empty()) std::memcpy(mPlistIDs, ids.data(), ids.size() * sizeof(SInt32));
}

void AdminDlg::CMInitialize(void *context) {
  mPluginContext = static_cast<OutputPluginContext *>(context);
  mTSSession = mPluginContext ? mPluginContext->TSSession : nullptr;
  mCTLtableRef = ControlTable();
  // Whoever may write the queue's administrator list is its administrator.
  mIsAdmin = mTSSession && IsAdminPListWritable(PDECoreGetJobTicketKeyArgument(mTSSession),
                                                PDECoreGetPrintQueueNameArgument(mTSSession))
                 ? 1
                 : 0;
  // Comes last because the load uses the control table, the ID list and the session. The IDs come
  // from CMMakeCTLtable; before that call the count is 0. CMLoadValues ignores the container given
  // here and looks only at the type.
  CMLoadValues(PDECoreGetPrintSettingTSDictionary(mTSSession), kContainerTicket, NO);
}

// Resetting the pointer matters as well as freeing it: a later mSetPlistIDs frees whatever the
// pointer still holds. The kept passphrase is cleared here too, for a dialog that ends without
// passing through mEventOK_Cancel.
void AdminDlg::CMTerminate() {
  std::free(mPlistIDs);
  mPlistIDs = nullptr;
  mPlistIDCount = 0;
  tmpCustomAESKey.Clear();
}

void AdminDlg::mKeepPassphrase() {
  CFStringRef inForce = mTSSession ? MyCopyCustomEncryptionKeyArgument(mTSSession) : nullptr;
  tmpCustomAESKey.AssignCFString(inForce);
  if (inForce) CFRelease(inForce);
}

// The copy has to be taken before the person can press OK, since the save may change the key in
// force. A field ID of 0, as in 1M, means there is nothing to keep.
void AdminDlg::CMWillShow() {
  if (mPassphraseFieldID()) mKeepPassphrase();
}

void AdminDlg::CMActEvent(Control *, int controlID, char *) {
  // These two IDs are the OK and Cancel rows of mButtonRows, so a variant that uses other numbers
  // gets no closing from here.
  if (controlID == 9201 || controlID == 9202) {
    mEventOK_Cancel(controlID == 9201);
  } else if (controlID && controlID == mPassphraseEnableID()) {
    // No custom passphrase: its field is emptied.
    PDEControlData *box = PDEControlDataGetByID(mCTLtableRef, controlID);
    if (box && PDEControlDataGetIntValue(box, 0) == 0)
      PDEControlDataSetValueString(PDEControlDataGetByID(mCTLtableRef, mPassphraseFieldID()), CFSTR(""));
  }
}

// Both early returns leave the dialog open with nothing saved and onOKFlag unchanged. They also
// leave the kept passphrase alone, so a second press of OK still compares against the key that was
// in force when the dialog was shown.
void AdminDlg::mEventOK_Cancel(BOOL ok) {
  const int field = mPassphraseFieldID();
  if (ok) {
    PDEControlData *record = field ? PDEControlDataGetByID(mCTLtableRef, field) : nullptr;
    // A disabled field is not checked: with the custom passphrase switched off the field is dimmed
    // and emptied, and checking it could block OK over a value that is not in use.
    if (record && PDEControlDataIsEnabled(record) && !SpValidateEdit(field, mPassphraseLabelKey(), nullptr)) {
      if (GetWindow()) GetWindow()->MakeFirstResponder(GetWindow()->ViewWithTag(field));
      return;
    }
    if (!mMayClose()) return;
    UtilOutput_AdminSaveToAdminPlist(this, mTSSession);
  }
  if (mPluginContext) mPluginContext->onOKFlag = ok ? 1 : 0;
  SpCloseWindow(ok);
  if (ok && field) {
    // Stored values move from the key they were stored with to the one now
    // in force; without the right to write the list nothing changed.
    CFStringRef now = MyCopyCustomEncryptionKeyArgument(mTSSession);
    if (!SameKey(tmpCustomAESKey, now)) {
      // An empty kept key is passed on as null. If "abc" was kept and "xyz" is now in force, the
      // call gets both; if nothing was kept, it gets null and "xyz"; if both are "abc", no call is
      // made.
      CFStringRef old = tmpCustomAESKey.empty() ? nullptr : tmpCustomAESKey.CopyCFString();
      UtilOutput_AdminReplaceCustomAESTicket(mTSSession, old, now);
      if (old) CFRelease(old);
    }
    if (now) CFRelease(now);
  }
  tmpCustomAESKey.Clear();
}

// Container types other than the ticket and the administrator list are ignored, so these values do
// not reach the user list from here. The result is 0 either way.
int AdminDlg::CMSaveValues(TSDictionaryRef container, int type) {
  if (type == kContainerTicket || type == kContainerAdminList)
    UtilOutput_AdminSaveValues(container, type, mCTLtableRef, mPlistIDs, mPlistIDCount, mTSSession);
  return 0;
}

int AdminDlg::CMLoadValues(TSDictionaryRef, int type, BOOL) {
  // The administrator's values always come from the administrator list.
  if (type == kContainerTicket || type == kContainerAdminList)
    UtilOutput_AdminLoadFromAdminPlist(mCTLtableRef, mPlistIDs, mPlistIDCount, mTSSession);
  return 0;
}

// Label and value are both checked before either array is touched, which keeps the two arrays the
// same length. An empty string is still a value, and CMSummary uses that for heading lines.
void AdminDlg::mSummaryLine(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey, int indent,
                            CFStringRef value) {
  CFStringRef label = labelKey ? SpLocalizedString(labelKey) : nullptr;
  if (!label || !value) return;
  MakeSummaryLabelWithIndent(labels, label, indent, 0);
  CFArrayAppendValue(values, value);
}

// Reads the ticket, not the check box, so an edit not yet saved does not show in the summary.
CFStringRef AdminDlg::OnOff(CFStringRef ticketKey) {
  return SpLocalizedString(CoreJobTicketValueCompareArgument(ticketKey, CFSTR("True"), mTSSession) ? CFSTR("On")
                                                                                                   : CFSTR("Off"));
}

void AdminDlg::mSummaryCheckLine(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey,
                                 int controlID, CFStringRef ticketKey, int indent) {
  PDEControlData *record = PDEControlDataGetByID(mCTLtableRef, controlID);
  // Asks for the record's initial enable state, unlike mEventOK_Cancel, which asks whether the
  // field is enabled now.
  if (!record || !PDEControlDataControl(record) || !PDEControlDataInitEnable(record)) return;
  mSummaryLine(labels, values, labelKey, indent, OnOff(ticketKey));
}

void AdminDlg::mSummaryPassphrase(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey,
                                  int indent) {
  PDEControlData *record = PDEControlDataGetByID(mCTLtableRef, mPassphraseFieldID());
  auto *field = dynamic_cast<TextField *>(PDEControlDataControl(record));
  CFStringRef clear = NewFieldText(field);
  // A missing field gives a null text, which is replaced by an empty string before masking. The
  // clear text is released as soon as the mask exists. The mask is released after it is appended,
  // so the values array must retain its elements.
  CFStringRef mask = TSChangePasswordMaskString(clear ? clear : CFSTR(""));
  if (clear) CFRelease(clear);
  mSummaryLine(labels, values, labelKey, indent, mask);
  if (mask) CFRelease(mask);
}

// ---- AdminDlg1M --------------------------------------------------------------------------

void AdminDlg1M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oAccountTrackCheckBox", &oAccountTrackCheckBox);
  b.Outlet("oAuthenticationCheckBox", &oAuthenticationCheckBox);
  b.Outlet("oShowPopupGroup", &oShowPopupGroup, false);
  b.Outlet("oSecurePrintCheckBox", &oSecurePrintCheckBox);
  b.Outlet("oShowPopupLabelText", &oShowPopupLabelText);
  b.Outlet("oHelpButton", &oHelpButton, false);
  b.Outlet("oResetButton", &oResetButton, false);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oOKButton", &oOKButton);
}

// The IDs 12003 to 12005 are repeated in mSetPlistIDs and CMSummary; change them together.
void AdminDlg1M::mPopupControlRows(std::vector<CTLTableEntry> *rows) {
  rows->insert(rows->end(), {{12001, oShowPopupGroup, 'grpb', nullptr},
                             {12002, oShowPopupLabelText, 'stxt', nullptr},
                             {12003, oAuthenticationCheckBox, 'cbox', CFSTR("PopupAuthentication")},
                             {12004, oAccountTrackCheckBox, 'cbox', CFSTR("PopupAccountTrack")},
                             {12005, oSecurePrintCheckBox, 'cbox', CFSTR("PopupSecurePrint")}});
}

// Ends with the all-zero row that closes the table, so it has to be called after every other row
// has been added.
void AdminDlg1M::mButtonRows(std::vector<CTLTableEntry> *rows) {
  rows->insert(rows->end(), {{9201, oOKButton, 'push', nullptr},
                             {9202, oCancelButton, 'push', nullptr},
                             {9203, oHelpButton, 'rndb', nullptr},
                             {9204, oResetButton, 'push', nullptr},
                             {0, nullptr, 0, nullptr}});
}

void AdminDlg1M::CMMakeCTLtable() {
  std::vector<CTLTableEntry> rows;
  mPopupControlRows(&rows);
  mButtonRows(&rows);
  mCTLtableRef = SpInitControls(rows.data(), 9201, 9202);
  mSetPlistIDs({12003, 12004, 12005});
}

void AdminDlg1M::CMPostUIUpdate() {
  if (mIsAdmin) return;
  // Read-only for anyone who may not write the administrator list.
  TSStaticTextSetEnable(oShowPopupLabelText, NO);
  for (Button *b : {oAuthenticationCheckBox, oAccountTrackCheckBox, oSecurePrintCheckBox})
    if (b) b->SetEnabled(false);
}

// The one row names no control. CMSummary ignores its row argument and writes all the lines
// itself.
const _SummaryKeyTable *AdminDlg1M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{0, nullptr, true}};
  return table;
}

void AdminDlg1M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  // The heading sits at 0 or 4 and the lines below it 4 further in, so with indent set they stand
  // at 8.
  const int base = indent ? 4 : 0;
  mSummaryLine(labels, values, CFSTR("Admin1M_Popup"), base, CFSTR(""));
  mSummaryCheckLine(labels, values, CFSTR("Admin1M_Authentication"), 12003, CFSTR("PopupAuthentication"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin1M_AccountTrack"), 12004, CFSTR("PopupAccountTrack"), base + 4);
}

const void *AdminDlg1M::CMCstTableSOLID() { return cstDefinitionAdmin1M; }

// ---- AdminDlg3M --------------------------------------------------------------------------

void AdminDlg3M::DeclareOutlets(OutletBinder &b) {
  AdminDlg1M::DeclareOutlets(b);
  b.Outlet("oEncPasswordGroup", &oEncPasswordGroup, false);
  b.Outlet("oEncPasswordCheckBox", &oEncPasswordCheckBox);
  b.Outlet("oEncPasswordEditText", &oEncPasswordEditText);
  b.Outlet("oEncPasswordHintIcon", &oEncPasswordHintIcon, false);
  b.Outlet("oEncPasswordHintText", &oEncPasswordHintText, false);
}

void AdminDlg3M::CMMakeCTLtable() {
  std::vector<CTLTableEntry> rows;
  mPopupControlRows(&rows);
  rows.insert(rows.end(), {{12011, oEncPasswordGroup, 'grpb', nullptr},
                           {12012, oEncPasswordCheckBox, 'cbox', CFSTR("CustomAESEnable")},
                           {12013, oEncPasswordEditText, 'eutx', CFSTR("CustomAESKeyInfo")},
                           {12014, oEncPasswordHintIcon, 'icon', nullptr},
                           {12015, oEncPasswordHintText, 'stxt', nullptr}});
  mButtonRows(&rows);
  mCTLtableRef = SpInitControls(rows.data(), 9201, 9202);
  // The popup IDs plus the enable box and the passphrase field. 12012 and 12013 must agree with
  // mPassphraseEnableID and mPassphraseFieldID.
  mSetPlistIDs({12003, 12004, 12005, 12012, 12013});
}

void AdminDlg3M::CMPostUIUpdate() {
  AdminDlg1M::CMPostUIUpdate();
  if (mIsAdmin) return;
  if (oEncPasswordCheckBox) oEncPasswordCheckBox->SetEnabled(false);
  if (oEncPasswordEditText) oEncPasswordEditText->SetEnabled(false);
}

const _SummaryKeyTable *AdminDlg3M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{0, nullptr, true}};
  return table;
}

void AdminDlg3M::CMSummary(const _SummaryKeyTable *, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) {
  const int base = indent ? 4 : 0;
  mSummaryLine(labels, values, CFSTR("Admin3M_Popup"), base, CFSTR(""));
  mSummaryCheckLine(labels, values, CFSTR("Admin3M_Authentication"), 12003, CFSTR("PopupAuthentication"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin3M_AccountTrack"), 12004, CFSTR("PopupAccountTrack"), base + 4);
  mSummaryCheckLine(labels, values, CFSTR("Admin3M_SecurePrint"), 12005, CFSTR("PopupSecurePrint"), base + 4);
  // Goes through mSummaryLine directly, so unlike the check-box lines above it does not depend on
  // the control being enabled by the configuration.
  mSummaryLine(labels, values, CFSTR("Admin3M_CustomAES"), base, OnOff(CFSTR("CustomAESEnable")));
  mSummaryPassphrase(labels, values, CFSTR("Admin3M_CustomAESKey"), base + 4);
}

const void *AdminDlg3M::CMCstTableSOLID() { return cstDefinitionAdmin1M; }

// Classes are linked by name, and each parent is registered ahead of the class that names it.
void OutputAdminRegisterClasses() {
  OutputRegisterAbstractClass("AdminDlg", "TSSubWindow");
  OutputRegisterClass<AdminDlg1M>("AdminDlg1M", "AdminDlg");
  OutputRegisterClass<AdminDlg3M>("AdminDlg3M", "AdminDlg1M");
}
