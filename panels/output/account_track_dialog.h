// Account track: the department a job is counted against and its password.
#pragma once

#include "appkit.h"
#include "output_dialog.h"

// Declares two account-track dialogs over a common base that holds password text in a
// SecureString. One takes a section name and password, the other a section code. Each supplies its
// outlets and control table, and tells the shared sub-window code through small ID overrides which
// of its controls have special roles.
class AccountTrackDlg : public OutputSubWindow {
 protected:
  // Filled when AccountTrackDlg1M empties its password field for a showing, and written back to
  // the field on cancel. Empty means there is nothing to restore.
  appkit::SecureString mSectionKeyEditText;
};

// The name and password variant. Beyond the setup it overrides showing, updating, closing and the
// summary, because its password may be asked at print time instead of here.
class AccountTrackDlg1M : public AccountTrackDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMWillShow() override;
  void CMUIUpdate(unsigned char reason) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void mEventOK_Cancel(BOOL ok) override;
  BOOL mIsPopup() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  const void *CMCstTableSOLID() override;

  // The outlets start as null and are filled through DeclareOutlets; the class does not delete
  // them.
  appkit::TextField *oSectionNameLabelText = nullptr, *oSectionNameEditText = nullptr;
  appkit::TextField *oSectionKeyLabelText = nullptr;
  appkit::SecureTextField *oSectionKeyEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oSectionNameLabelIcon = nullptr, *oSectionNameEditIcon = nullptr;
  appkit::ImageView *oSectionKeyLabelIcon = nullptr, *oSectionKeyEditIcon = nullptr, *oSaveConfigIcon = nullptr;

 protected:
  int mBlock() const override { return 10000; }
  // This ID and the next must equal the rows for "SectionSaveConfig" and "SectionDoNotShowDialog"
  // in CMMakeCTLtable. Renumbering a row means changing it here too.
  int mSaveID() const override { return 10005; }
  int mDontShowID() const override { return 10007; }
};

// The section-code variant: its controls carry the keys the main pane's key
// table names for it ("SectionNumber" and the two switches), and its
// buttons close it; it has no behaviour of its own beyond that.
class AccountTrackDlg1P : public AccountTrackDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;

  appkit::Button *oCancelButton = nullptr, *oOKButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oSaveConfigIcon = nullptr;
  appkit::Button *oDoNotShowDialogCheckBox = nullptr, *oSaveConfigCheckBox = nullptr;
  appkit::ImageView *oSectionCodeEditIcon = nullptr, *oSectionCodeLabelIcon = nullptr;
  appkit::TextField *oSectionCodeEditText = nullptr, *oSectionCodeLabelText = nullptr;
  appkit::TextField *oSectioncodeRangeText = nullptr;

 protected:
  int mBlock() const override { return 11000; }
  // The same two roles as in the other variant, with the IDs of this dialog's own table.
  int mSaveID() const override { return 11004; }
  int mDontShowID() const override { return 11006; }
};

// May be called repeatedly; only the first call registers the classes.
void OutputRegisterAccountTrackClasses();
