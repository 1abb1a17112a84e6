// User authentication: the user type, name and password the printer checks
// a job against, and the authentication server chosen in the dialog its
// server button opens.
#pragma once

#include "appkit.h"
#include "output_dialog.h"

// Ties a login dialog to the sub-window that picks its server. The family class keeps that window
// and a password set aside during a showing, and Authentication1M adds the controls, the checks of
// OK and the summary. Outlets are bound first, the control table is built from them, and the later
// steps find controls by number or key. ServerSetDlg1M follows the same order, and
// Authentication1M opens it from its server button and asks it for its summary lines.
class Authentication : public OutputSubWindow {
 public:
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  // Set by CMSetSubWindow for the kind "ServerSet" and null until then, so it is tested before
  // each use.
  TSSubWindow *oServerSetDlg = nullptr;

 protected:
  // Holds the password while the print-time policy keeps the field empty. CMWillShow clears and
  // fills it, and Cancel puts it back.
  appkit::SecureString mUserKeyEditText;
};

class Authentication1M : public Authentication {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  void CMUIUpdate(unsigned char reason) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void mEventOK_Cancel(BOOL ok) override;
  BOOL mIsPopup() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  const void *CMCstTableSOLID() override;

  appkit::Matrix *oUserTypeList = nullptr;
  appkit::TextField *oUserNameLabelText = nullptr, *oUserNameEditText = nullptr;
  appkit::TextField *oUserKeyLabelText = nullptr;
  appkit::SecureTextField *oUserKeyEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDoNotShowDialogCheckBox = nullptr, *oServerButton = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;
  appkit::ImageView *oDialogIcon = nullptr, *oUserNameLabelIcon = nullptr, *oUserNameEditIcon = nullptr;
  appkit::ImageView *oUserKeyLabelIcon = nullptr, *oUserKeyEditIcon = nullptr, *oSetDefaultIcon = nullptr;
  appkit::Box *oSaveGroupBox = nullptr;

 protected:
  int mBlock() const override { return 9000; }
  // This number and the one below must match the save and don't-show rows in CMMakeCTLtable.
  int mSaveID() const override { return 9006; }
  int mDontShowID() const override { return 9008; }

 private:
  // True when a user type other than "Public" is selected; OK checks the name and password only
  // then.
  bool NamedUser();
};

// A common parent without code of its own, registered without a factory.
class ServerSetDlg : public OutputSubWindow {};

class ServerSetDlg1M : public ServerSetDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMWillShow() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  BOOL mIsPopup() override;
  BOOL CMIsSavePreference(char *out) override;
  BOOL CMIsLoadPreference(TSDictionaryRef userContainer) override;
  // Only removes the save switch's key from a ticket; it writes no values.
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indent) override;
  void mActionServerTypeList();

  appkit::TextField *oServerTypeLabel = nullptr, *oServerNumLabel = nullptr;
  appkit::PopUpButton *oServerTypeList = nullptr, *oServerNumList = nullptr;
  appkit::Button *oSaveSettingCheckBox = nullptr;
  appkit::Button *oOKButton = nullptr, *oCancelButton = nullptr, *oHelpButton = nullptr, *oResetButton = nullptr;

 protected:
  int mBlock() const override { return 9000; }
  // The row of oSaveSettingCheckBox. This dialog has no don't-show switch, so it gives no number
  // for one.
  int mSaveID() const override { return 14021; }
};

void OutputRegisterAuthenticationClasses();
