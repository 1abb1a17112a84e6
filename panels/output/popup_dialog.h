// The print-time pop-up: user authentication and account track asked just
// before the job goes out, when the administrator wants them then.
#pragma once

#include "appkit.h"
#include "output_dialog.h"

class PopupDlg : public OutputSubWindow {
 public:
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  BOOL CMIsSavePreference(char *out) override;
  BOOL CMIsLoadPreference(TSDictionaryRef userContainer) override;
  // Whether the framework's ticket save takes the pop-up's values: after OK at print time.
  BOOL CMIsCommomSaveJobTicket();

  TSSubWindow *oServerSetDlg = nullptr;

 protected:
  appkit::SecureString mUserNameEditText_BK, mSectionNameEditText_BK;
  appkit::SecureString mUserKeyEditText_BK, mSectionKeyEditText_BK;
};

class PopupDlg1M : public PopupDlg {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  void CMPostUIUpdate() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  BOOL CMPreSaveValues(int containerType) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void mEventOK_Cancel(BOOL ok) override;
  const void *CMCstTableSOLID() override;

  appkit::Button *oAuthenticationCheck = nullptr, *oAccountTrackCheck = nullptr;
  appkit::Box *oAuthenticationGroup = nullptr, *oAccountTrackGroup = nullptr;
  appkit::Matrix *oUserTypeList = nullptr;
  appkit::TextField *oUserNameLabelText = nullptr, *oUserNameEditText = nullptr, *oUserKeyLabelText = nullptr;
  appkit::SecureTextField *oUserKeyEditText = nullptr;
  appkit::Button *oServerButton = nullptr;
  appkit::TextField *oSectionNameLabelText = nullptr, *oSectionNameEditText = nullptr, *oSectionKeyLabelText = nullptr;
  appkit::SecureTextField *oSectionKeyEditText = nullptr;
  appkit::ImageView *oHintIcon = nullptr, *oAuthenticationIcon = nullptr, *oAccountTrackIcon = nullptr;
  appkit::TextField *oHintText = nullptr;
  appkit::Button *oHelpButton = nullptr, *oResetButton = nullptr, *oCancelButton = nullptr, *oOKButton = nullptr;

 protected:
  int mBlock() const override { return 9000; }

 private:
  void Layout();
  // The framework's save right after this dialog's own OK is declined: the
  // values go into the ticket with the save that follows a job that prints.
  bool mDeclineNextSave = false;
};

void OutputRegisterPopupClasses();
