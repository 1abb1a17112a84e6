// The store-in-box, e-mail and job-name dialogs.
#include "output_job_dialogs.h"

#include "framework/ts_functions.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// Defines the store-in-box, e-mail and job-name dialogs on top of OutputSubWindow. CMMakeCTLtable
// ties the outlets to IDs and ticket keys, then packs the switches, edit fields and their keys
// into mSubWindowData, from which the base class saves and loads. The outlets must therefore be
// bound before the table is made. Rule tables dim dependent controls, and the lists from
// mValidatedEdits tell the base what to check on OK. Key only removes const so that a key fits
// into the untyped word array.
void *Key(CFStringRef key) { return const_cast<void *>(static_cast<const void *>(key)); }

const SInt32 kSingle[] = {IDENT_NONE};
// The one greying action shared by the three rule tables below.
const CSTOption kGrey = {O_OPE_GOUT, 0};

// While the save box is off, the don't-show box is cleared and dimmed.
const CSTFeature kBoxSaveOff = {"BoxSaveConfig", "UnChecked", 0, IDENT_EQU};
// The names in the rule must match the keys in the control table: "BoxSaveConfig" belongs to 7005
// and "BoxDoNotShowDialog" to 7006.
const CSTRule cstDefinitionStoreInBox1M[] = {
    {M_OPE_VRCHG, 0, 1, &kBoxSaveOff, 0, kSingle, {"BoxDoNotShowDialog", "UnChecked", 0, IDENT_EVENT},
     {"BoxDoNotShowDialog", "UnChecked", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END};
const CSTFeature kEmailSaveOff = {"EmailSaveConfig", "UnChecked", 0, IDENT_EQU};
// The same shape as the store-in-box rule, tied to controls 6003 and 6005 through their keys.
const CSTRule cstDefinitionSendEmail[] = {
    {M_OPE_VRCHG, 0, 1, &kEmailSaveOff, 0, kSingle, {"EmailDoNotShowDialog", "UnChecked", 0, IDENT_EVENT},
     {"EmailDoNotShowDialog", "UnChecked", 0, IDENT_EVENT}, 1, &kGrey},
    OUTPUT_RULES_END};
// While the job is named after the document, the name field is dimmed.
const CSTFeature kJobNameAuto = {"JobNameType", "Auto", 1, IDENT_EQU};
// Together with mValidatedEdits this decides whether a name is required: the rule dims control
// 8003, and a dimmed field is left out of the checks.
const CSTRule cstDefinitionJobName1P[] = {
    {M_OPE_VRCHG, 0, 1, &kJobNameAuto, 0, kSingle, {"JobName", "", 0, IDENT_NONE}, {"JobName", "", 0, IDENT_NONE}, 1,
     &kGrey},
    OUTPUT_RULES_END};

// The value the framework just appended.
void ReplaceLastValue(CFMutableArrayRef values, CFStringRef value) {
  CFIndex n = CFArrayGetCount(values);
  // Removing before appending keeps the number of values in step with the labels: of three values,
  // index 2 goes and the new one takes its place. With an empty array the value is simply added,
  // and a null value becomes an empty string so that the entry still exists.
  if (n > 0) CFArrayRemoveValueAtIndex(values, n - 1);
  CFArrayAppendValue(values, value ? value : CFSTR(""));
}

}  // namespace

// ---- Store in box -------------------------------------------------------------------------

void StoreInBoxDlg1M::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oFileNameLabelText", &oFileNameLabelText);
  b.Outlet("oFileNameEditText", &oFileNameEditText);
  b.Outlet("oBoxNumberLabelText", &oBoxNumberLabelText);
  b.Outlet("oBoxNumberEditText", &oBoxNumberEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox);
  b.Outlet("oExplanationText", &oExplanationText, false);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton, false);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oDialogIcon", &oDialogIcon, false);
  b.Outlet("oFileNameLabelIcon", &oFileNameLabelIcon, false);
  b.Outlet("oFileNameEditIcon", &oFileNameEditIcon, false);
  b.Outlet("oBoxNumberLabelIcon", &oBoxNumberLabelIcon, false);
  b.Outlet("oBoxNumberEditIcon", &oBoxNumberEditIcon, false);
  b.Outlet("oSaveConfigIcon", &oSaveConfigIcon, false);
}

void StoreInBoxDlg1M::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {7001, oFileNameLabelText, 'stxt', nullptr},
      {7002, oFileNameEditText, 'eutx', CFSTR("BoxName")},
      {7003, oBoxNumberLabelText, 'stxt', nullptr},
      {7004, oBoxNumberEditText, 'eutx', CFSTR("BoxNumber")},
      {7005, oSaveConfigCheckBox, 'cbox', CFSTR("BoxSaveConfig")},
      {7006, oDoNotShowDialogCheckBox, 'cbox', CFSTR("BoxDoNotShowDialog")},
      {7101, oExplanationText, 'stxt', nullptr},
      {7201, oOKButton, 'push', nullptr},
      {7202, oCancelButton, 'push', nullptr},
      {7203, oHelpButton, 'rndb', nullptr},
      {7204, oResetButton, 'push', nullptr},
      {7500, oDialogIcon, 'icon', nullptr},
      {7501, oFileNameLabelIcon, 'icon', nullptr},
      {7502, oFileNameEditIcon, 'icon', nullptr},
      {7503, oBoxNumberLabelIcon, 'icon', nullptr},
      {7504, oBoxNumberEditIcon, 'icon', nullptr},
      {7505, oSaveConfigIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  // 7201 and 7202 name the OK and Cancel buttons and fit the block + 201 and + 202 pattern that
  // OutputSubWindow::CMActEvent tests. The zero row ends the table.
  mCTLtableRef = SpInitControls(table, 7201, 7202);
  // The order is fixed by UtilOutput_SubWindowTypePW: save switch, don't-show switch, first edit,
  // second edit, each followed by its key. The file name comes first and is the only field loaded
  // in the print-time role; the box number, as the second, is not.
  void *words[8] = {oSaveConfigCheckBox, Key(CFSTR("BoxSaveConfig")), oDoNotShowDialogCheckBox,
                    Key(CFSTR("BoxDoNotShowDialog")), oFileNameEditText, Key(CFSTR("BoxName")),
                    oBoxNumberEditText, Key(CFSTR("BoxNumber"))};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
  // mTSSession is set in CMInitialize, so Session() stands in when the table is made before that.
  DrawOutputIconArgument(mTSSession ? mTSSession : Session(), oDialogIcon, 2);
}

// Each row pairs a control ID with its label key; the row with ID 0 ends the list.
const _SummaryKeyTable *StoreInBoxDlg1M::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {
      {7002, CFSTR("Box1M_FileName"), false}, {7004, CFSTR("Box1M_BoxNumber"), false}, {0, nullptr, false}};
  return table;
}

const void *StoreInBoxDlg1M::CMCstTableSOLID() { return cstDefinitionStoreInBox1M; }

// The order matters: if both fields are wrong, the file name gets the focus and the box number is
// not reached until the name passes.
std::vector<std::pair<int, CFStringRef>> StoreInBoxDlg1M::mValidatedEdits() const {
  return {{7002, CFSTR("Box1M_FileName")}, {7004, CFSTR("Box1M_BoxNumber")}};
}

// ---- E-mail ------------------------------------------------------------------------------

void SendEmailDlg::CMWillShow() {
  // The dialog opens with no field in editing.
  if (GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
}

void SendEmailDlg1MP::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oSecureKeyLabelText", &oSecureKeyLabelText);
  b.Outlet("oSecureKeyEditText", &oSecureKeyEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oDoNotShowDialogCheckBox", &oDoNotShowDialogCheckBox);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton, false);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oDialogIcon", &oDialogIcon, false);
  b.Outlet("oSecureIdLabelIcon", &oSecureIdLabelIcon, false);
  b.Outlet("oSecureKeyEditIcon", &oSecureKeyEditIcon, false);
  b.Outlet("oSaveConfigIcon", &oSaveConfigIcon, false);
}

// The outlet names speak of a secure key, but the edit field is bound to "EmailAddress", and that
// is the value it shows and stores. The numbering skips 6004, so the don't-show box is 6005.
void SendEmailDlg1MP::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {6001, oSecureKeyLabelText, 'stxt', nullptr},
      {6002, oSecureKeyEditText, 'eutx', CFSTR("EmailAddress")},
      {6003, oSaveConfigCheckBox, 'cbox', CFSTR("EmailSaveConfig")},
      {6005, oDoNotShowDialogCheckBox, 'cbox', CFSTR("EmailDoNotShowDialog")},
      {6201, oOKButton, 'push', nullptr},
      {6202, oCancelButton, 'push', nullptr},
      {6203, oHelpButton, 'rndb', nullptr},
      {6204, oResetButton, 'push', nullptr},
      {6500, oDialogIcon, 'icon', nullptr},
      {6501, oSecureIdLabelIcon, 'icon', nullptr},
      {6502, oSecureKeyEditIcon, 'icon', nullptr},
      {6503, oSaveConfigIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 6201, 6202);
  // There is no second edit field. The null pair is harmless because SaveEdit and
  // UtilOutput_loadDictEditText return at once without a field.
  void *words[8] = {oSaveConfigCheckBox, Key(CFSTR("EmailSaveConfig")), oDoNotShowDialogCheckBox,
                    Key(CFSTR("EmailDoNotShowDialog")), oSecureKeyEditText, Key(CFSTR("EmailAddress")),
                    nullptr, nullptr};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
}

const _SummaryKeyTable *SendEmailDlg1MP::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{6002, CFSTR("Email1_Address"), true}, {0, nullptr, false}};
  return table;
}

const void *SendEmailDlg1MP::CMCstTableSOLID() { return cstDefinitionSendEmail; }

void SendEmailDlg1MP::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  // Works on the value already appended for this row, so that an empty address reads as
  // "NoSetting" text instead of a blank. A filled field keeps the value as it was.
  if (row->controlID == 6002 && oSecureKeyEditText && oSecureKeyEditText->StringValue().empty())
    ReplaceLastValue(values, SpLocalizedString(CFSTR("NoSetting")));
}

std::vector<std::pair<int, CFStringRef>> SendEmailDlg1MP::mValidatedEdits() const {
  return {{6002, CFSTR("Email1_Address")}};
}

// ---- Job name ----------------------------------------------------------------------------

void JobNameDlg::CMWillShow() {
  // As in the e-mail dialog, no field is being edited when the window appears.
  if (GetWindow()) GetWindow()->MakeFirstResponder(nullptr);
}

void JobNameDlg1P::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oJobNameLabelText", &oJobNameLabelText);
  b.Outlet("oJobNameTypeList", &oJobNameTypeList);
  b.Outlet("oJobNameEditText", &oJobNameEditText);
  b.Outlet("oSaveConfigCheckBox", &oSaveConfigCheckBox);
  b.Outlet("oOKButton", &oOKButton);
  b.Outlet("oCancelButton", &oCancelButton);
  b.Outlet("oHelpButton", &oHelpButton, false);
  b.Outlet("oResetButton", &oResetButton);
  b.Outlet("oJobNameLabelIcon", &oJobNameLabelIcon, false);
  b.Outlet("oJobNameEditIcon", &oJobNameEditIcon, false);
}

// The type list 8002 has a ticket key in this table but no place in the word array below, so the
// shared save and load in OutputSubWindow handle the name and the save switch, not "JobNameType".
void JobNameDlg1P::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {8001, oJobNameLabelText, 'stxt', nullptr},
      {8002, oJobNameTypeList, 'rgrp', CFSTR("JobNameType")},
      {8003, oJobNameEditText, 'eutx', CFSTR("JobName")},
      {8004, oSaveConfigCheckBox, 'cbox', CFSTR("JobNameSaveConfig")},
      {8201, oOKButton, 'push', nullptr},
      {8202, oCancelButton, 'push', nullptr},
      {8203, oHelpButton, 'rndb', nullptr},
      {8204, oResetButton, 'push', nullptr},
      {8501, oJobNameLabelIcon, 'icon', nullptr},
      {8502, oJobNameEditIcon, 'icon', nullptr},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table, 8201, 8202);
  // The second pair is null because this dialog has no don't-show switch; the load then skips the
  // box and the save removes no key for it.
  void *words[8] = {oSaveConfigCheckBox, Key(CFSTR("JobNameSaveConfig")), nullptr, nullptr,
                    oJobNameEditText, Key(CFSTR("JobName")), nullptr, nullptr};
  UtilOutput_SubWindowTypePW(&mSubWindowData, words);
}

const _SummaryKeyTable *JobNameDlg1P::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {{8003, CFSTR("JobName1P_JobName"), true}, {0, nullptr, false}};
  return table;
}

const void *JobNameDlg1P::CMCstTableSOLID() { return cstDefinitionJobName1P; }

void JobNameDlg1P::CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef, CFMutableArrayRef values, BOOL) {
  // Only the job-name row is adjusted; other rows keep the value already in the array.
  if (row->controlID != 8003) return;
  CFStringRef type = nullptr;
  // A non-zero result or a missing type leaves the appended value alone, since it is then unknown
  // which kind of name applies.
  if (PDECustomGetJobTicketPPDDict(mTSSession, CFSTR("JobNameType"), &type) != 0 || !type) return;
  // Letter case is ignored, so "auto" is treated like "Auto". The person sees the localized text
  // for the automatic name instead of whatever the dimmed field holds.
  if (CFStringCompare(type, CFSTR("Auto"), kCFCompareCaseInsensitive) == kCFCompareEqualTo) {
    ReplaceLastValue(values, SpLocalizedString(CFSTR("JobName1P_Auto")));
  } else if (oJobNameEditText) {
    // The conversion can fail and give null, which ReplaceLastValue turns into an empty string.
    // The name is released after it is appended, so the array must hold its own reference.
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, oJobNameEditText->StringValue().c_str(),
                                                 kCFStringEncodingUTF8);
    ReplaceLastValue(values, name);
    if (name) CFRelease(name);
  }
}

std::vector<std::pair<int, CFStringRef>> JobNameDlg1P::mValidatedEdits() const {
  // A name the job does not use (named after the document) is not checked.
  PDEControlData *name = PDEControlDataGetByID(ControlTable(), 8003);
  // With the type "Auto", the rule dims 8003, this test finds it disabled, and the empty list lets
  // OK close the dialog without a check. With another type the field is enabled and its text must
  // pass.
  if (!name || !PDEControlDataIsEnabled(name)) return {};
  return {{8003, CFSTR("JobName1P_JobName")}};
}

// The three family classes are registered as abstract under OutputSubWindow, each ahead of the
// concrete variant that names it as parent. The names are plain strings, so a renamed class must
// be changed in both calls.
void OutputJobDialogsRegisterClasses() {
  OutputRegisterAbstractClass("StoreInBoxDlg", "OutputSubWindow");
  OutputRegisterClass<StoreInBoxDlg1M>("StoreInBoxDlg1M", "StoreInBoxDlg");
  OutputRegisterAbstractClass("SendEmailDlg", "OutputSubWindow");
  OutputRegisterClass<SendEmailDlg1MP>("SendEmailDlg1MP", "SendEmailDlg");
  OutputRegisterAbstractClass("JobNameDlg", "OutputSubWindow");
  OutputRegisterClass<JobNameDlg1P>("JobNameDlg1P", "JobNameDlg");
}
