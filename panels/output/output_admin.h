// The administrator dialogs: the queue's policies (pop-up dialogs at print
// time and, in the richer variants, a custom passphrase for the cipher of
// stored values). Only whoever may write the queue's administrator list may
// change them; anyone else sees the dialog read-only. AdminDlg holds what
// every variant shares, the passphrase handling included, so the variants
// with the name-server choice (2M, 4M) build on it with their own IDs.
#pragma once

#include <vector>

#include "framework/ts_framework.h"
#include "output_plugin.h"

class AdminDlg : public TSSubWindow {
 public:
  void CMInitialize(void *context) override;
  void CMTerminate() override;
  void CMWillShow() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  BOOL CMIsSavePreference(char *) override { return NO; }
  BOOL CMIsLoadPreference(TSDictionaryRef) override { return NO; }
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  BOOL CMSubWindowIsAdminDlg() { return YES; }
  // OK: the passphrase checked (when its field is enabled), the variant's own
  // check passed, the administrator list written; then close; after OK the
  // stored values move to the passphrase now in force.
  virtual void mEventOK_Cancel(BOOL ok);
  BOOL IsAdmin() const { return mIsAdmin ? YES : NO; }

 protected:
  // The controls saved to the administrator list, in order.
  void mSetPlistIDs(const std::vector<SInt32> &ids);
  // The passphrase's enable box, its field and the field's label key (0 and
  // NULL in a variant without one).
  virtual int mPassphraseEnableID() const { return 0; }
  virtual int mPassphraseFieldID() const { return 0; }
  virtual CFStringRef mPassphraseLabelKey() const { return nullptr; }
  // A variant's own check before anything is saved on OK; NO keeps the dialog open.
  virtual BOOL mMayClose() { return YES; }
  // Keeps the passphrase in force while the dialog is shown (CMWillShow).
  void mKeepPassphrase();

  // Summary lines: appended only when both label and value exist.
  void mSummaryLine(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey, int indent,
                    CFStringRef value);
  // A check box's line ("On" when the ticket holds "True" for the key), only
  // for a control the configuration enables.
  void mSummaryCheckLine(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey, int controlID,
                         CFStringRef ticketKey, int indent);
  // The passphrase, masked.
  void mSummaryPassphrase(CFMutableArrayRef labels, CFMutableArrayRef values, CFStringRef labelKey, int indent);
  CFStringRef OnOff(CFStringRef ticketKey);

  OutputPluginContext *mPluginContext = nullptr;
  TSSessionRef mTSSession = nullptr;
  TSControlTableRef mCTLtableRef = nullptr;
  SInt32 *mPlistIDs = nullptr;
  SInt32 mPlistIDCount = 0;
  UInt8 mIsAdmin = 0;
  // The passphrase in force when the dialog was shown (none: the model's key).
  appkit::SecureString tmpCustomAESKey;
};

class AdminDlg1M : public AdminDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMPostUIUpdate() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  const void *CMCstTableSOLID() override;

  appkit::Button *oAccountTrackCheckBox = nullptr, *oAuthenticationCheckBox = nullptr;
  appkit::Box *oShowPopupGroup = nullptr;
  appkit::Button *oSecurePrintCheckBox = nullptr;
  appkit::TextField *oShowPopupLabelText = nullptr;
  appkit::Button *oHelpButton = nullptr, *oResetButton = nullptr, *oCancelButton = nullptr, *oOKButton = nullptr;

 protected:
  // The pop-up policy rows (1M and 3M).
  void mPopupControlRows(std::vector<CTLTableEntry> *rows);
  void mButtonRows(std::vector<CTLTableEntry> *rows);
};

class AdminDlg3M : public AdminDlg1M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMPostUIUpdate() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  const void *CMCstTableSOLID() override;

  appkit::Box *oEncPasswordGroup = nullptr;
  appkit::Button *oEncPasswordCheckBox = nullptr;
  appkit::SecureTextField *oEncPasswordEditText = nullptr;
  appkit::ImageView *oEncPasswordHintIcon = nullptr;
  appkit::TextField *oEncPasswordHintText = nullptr;

 protected:
  int mPassphraseEnableID() const override { return 12012; }
  int mPassphraseFieldID() const override { return 12013; }
  CFStringRef mPassphraseLabelKey() const override { return CFSTR("Admin3M_CustomAESKey"); }
};

// The passphrase rule every administrator variant carries: while the custom
// passphrase is not enabled, its field is dimmed.
extern const CSTRule cstDefinitionAdmin1M[];

// Registers AdminDlg, AdminDlg1M and AdminDlg3M.
void OutputAdminRegisterClasses();
