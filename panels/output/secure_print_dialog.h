// The secure-print dialogs: the ID and password under which the printer
// holds the job. 1M asks for both; 1P for the password only, in a masked
// and a plain field with a switch choosing which one shows; 2M adapts to the
// administrator's print-time policy and to being the print-time pop-up.
#pragma once

#include "appkit.h"
#include "output_dialog.h"

class SecurePrintDlg : public OutputSubWindow, public TSPopupableDialog {
 public:
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  // Raises or restores the MinLength of the ID and password fields for the
  // ticket's "PopupSecureMode".
  virtual void mModifyPasswordMinLength();

 protected:
  // IDs of the ID and password fields (0: none).
  virtual int mIDFieldID() const = 0;
  virtual int mPasswordFieldID() const = 0;
  // Whether the password's minimum may change now (2M keeps it in mode 2).
  virtual bool mMayChangePasswordMinLength() const { return true; }

  SInt16 mBakIDMinLength = -1;
  SInt16 mBakPWMinLength = -1;
};

class SecurePrintDlg1M : public SecurePrintDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  const void *CMCstTableSOLID() override;
  BOOL isDialogPopupable() override;

  appkit::TextField *oSecureIDLabelText = nullptr, *oSecureIdEditText = nullptr;
  appkit::TextField *oSecureKeyLabelText = nullptr, *oSecureKeyEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr;
  appkit::TextField *oExplanationText = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oSecureIdLabelIcon = nullptr, *oSecureIdEditIcon = nullptr;
  appkit::ImageView *oSecureKeyLabelIcon = nullptr, *oSecureKeyEditIcon = nullptr, *oSaveConfigIcon = nullptr;
  appkit::Box *oSaveGroupBox = nullptr;

 protected:
  int mBlock() const override { return 4000; }
  std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const override;
  bool mEndsEditingOnOK() const override { return false; }
  int mSaveID() const override { return 4005; }
  int mDontShowID() const override { return 4006; }
  int mIDFieldID() const override { return 4002; }
  int mPasswordFieldID() const override { return 4004; }
  // The field whose emptiness makes the dialog pop up at print time.
  virtual appkit::TextField *mPopupPasswordField() const { return oSecureKeyEditText; }
};

class SecurePrintDlg1P : public SecurePrintDlg1M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMWillShow() override;
  void CMUIUpdate(unsigned char reason) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  void mEventOK_Cancel(BOOL ok) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  const void *CMCstTableSOLID() override;
  void mModifyPasswordMinLength() override;
  // Copies the text of one password field into the other.
  void mPassEditTextCopy(int controlID);

  appkit::Button *oHidingKeyCheckBox = nullptr;
  appkit::ImageView *oHidingKeyIcon = nullptr;
  appkit::SecureTextField *oMaskedPassEditText = nullptr;
  appkit::SecureTextField *oNormalPassEditText = nullptr;
  appkit::TextField *oPasswordLabelText = nullptr, *oSecureKeyRangeText = nullptr;

 protected:
  int mBlock() const override { return 5000; }
  int mSaveID() const override { return 5004; }
  int mDontShowID() const override { return 5007; }
  int mIDFieldID() const override { return 0; }
  int mPasswordFieldID() const override { return 5002; }
  appkit::TextField *mPopupPasswordField() const override { return oNormalPassEditText; }

 private:
  bool Hiding() const;
};

class SecurePrintDlg2M : public SecurePrintDlg1M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  void CMUIUpdate(unsigned char reason) override;
  BOOL CMPreSaveValues(int containerType) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void mEventOK_Cancel(BOOL ok) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  const void *CMCstTableSOLID() override;
  BOOL isDialogPopupable() override;
  BOOL mIsPopup() override;
  BOOL mIsSave();
  // 0 to 5: pop-up or pane, policy on or off, values kept or not.
  SInt32 mIsDialogMode();
  void mGetPopupHintEnable();
  SInt32 DialogMode() const { return mDialogMode; }

  appkit::ImageView *oExplanationIcon = nullptr;

 protected:
  int mBlock() const override { return 16000; }
  int mSaveID() const override { return 16005; }
  int mDontShowID() const override { return 0; }
  int mIDFieldID() const override { return 16002; }
  int mPasswordFieldID() const override { return 16004; }
  bool mMayChangePasswordMinLength() const override { return mDialogMode != 2; }

 private:
  appkit::SecureString mSecureKeyEditText;
  SInt32 mDialogMode = 0;
  UInt8 mPopupUseSaveHint = 1;
  UInt8 mPopupHideSaveHint = 1;
  UInt8 mMakedFirstResponderFlg = 0;
};

// Registers the family's classes.
void OutputRegisterSecurePrintClasses();
