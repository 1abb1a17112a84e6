// The store-in-box, e-mail and job-name dialogs: small job-option dialogs on
// the Output dialog pattern. The main pane opens the first two (a store
// method chosen, the e-mail box ticked); the detail-settings dialog opens
// all three.
#pragma once

#include "output_dialog.h"

// Splits each of three job-option dialogs into a family class over OutputSubWindow and one
// concrete variant. The variant binds its outlets, builds its control table and answers the
// protected queries with its own ID block, validated edits and save box. The e-mail and job-name
// families also override CMWillShow at family level, so their variants share that step; this
// family adds nothing of its own.
class StoreInBoxDlg : public OutputSubWindow {};

class StoreInBoxDlg1M : public StoreInBoxDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  const void *CMCstTableSOLID() override;

  appkit::TextField *oFileNameLabelText = nullptr, *oFileNameEditText = nullptr;
  appkit::TextField *oBoxNumberLabelText = nullptr, *oBoxNumberEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr;
  appkit::TextField *oExplanationText = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oFileNameLabelIcon = nullptr, *oFileNameEditIcon = nullptr;
  appkit::ImageView *oBoxNumberLabelIcon = nullptr, *oBoxNumberEditIcon = nullptr, *oSaveConfigIcon = nullptr;

 protected:
  // The IDs returned below lie inside this block: 7000 with the save box at 7005 and the
  // do-not-show box at 7006. The key table in output_main.cc names the same numbers, so a
  // renumbering has to change both places.
  int mBlock() const override { return 7000; }
  std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const override;
  int mSaveID() const override { return 7005; }
  int mDontShowID() const override { return 7006; }
};

class SendEmailDlg : public OutputSubWindow {
 public:
  void CMWillShow() override;
};

class SendEmailDlg1MP : public SendEmailDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  const void *CMCstTableSOLID() override;
  // Overridden here and in JobNameDlg1P, while the store-in-box variant keeps the inherited
  // handling of summary rows.
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;

  appkit::TextField *oSecureKeyLabelText = nullptr, *oSecureKeyEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oSecureIdLabelIcon = nullptr, *oSecureKeyEditIcon = nullptr;
  appkit::ImageView *oSaveConfigIcon = nullptr;

 protected:
  int mBlock() const override { return 6000; }
  std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const override;
  // The e-mail and job-name variants both answer false here; the store-in-box variant keeps the
  // inherited answer.
  bool mEndsEditingOnOK() const override { return false; }
  // Must stay equal to the EmailSaveConfig row of the pane's key table, which also uses 6003.
  int mSaveID() const override { return 6003; }
  int mDontShowID() const override { return 6005; }
};

class JobNameDlg : public OutputSubWindow {
 public:
  void CMWillShow() override;
};

class JobNameDlg1P : public JobNameDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  const void *CMCstTableSOLID() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;

  appkit::TextField *oJobNameLabelText = nullptr;
  appkit::Matrix *oJobNameTypeList = nullptr;
  appkit::TextField *oJobNameEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oJobNameLabelIcon = nullptr, *oJobNameEditIcon = nullptr;

 protected:
  int mBlock() const override { return 8000; }
  std::vector<std::pair<int, CFStringRef>> mValidatedEdits() const override;
  bool mEndsEditingOnOK() const override { return false; }
  // There is no mDontShowID override beside this one, because the dialog declares no do-not-show
  // check box; the inherited answer applies.
  int mSaveID() const override { return 8004; }
};

// Registers the three families and their variants.
void OutputJobDialogsRegisterClasses();
