// The administrator dialogs with the queue's name-server policy: 2M also asks
// the printer's web service whether it authenticates through a middle
// server and for its own encryption passphrase, and refreshes the stored
// copy of the middle server's login screen before it accepts OK; 4M shows
// the same policies without the device and adds the secure-print mode.
#pragma once

#include "output_admin.h"

class AdminDlg2M : public AdminDlg1M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMWillShow() override;
  void CMPostUIUpdate() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  const void *CMCstTableSOLID() override;

  // The middle-server check of OK: YES to go on, NO to keep the dialog open.
  BOOL mMiddleServierInformation();
  void mEventAcquireInfoButton();
  // A failed device request; nothing to do.
  void mLAPIErrorProc(SInt32 result) { (void)result; }
  UInt8 LinkAPIConnected() const { return bLinkAPIConnect; }

  appkit::Box *oEncPasswordGroup = nullptr;
  appkit::Button *oEncPasswordCheckBox = nullptr;
  appkit::SecureTextField *oEncPasswordEditText = nullptr;
  appkit::ImageView *oEncPasswordHintIcon = nullptr;
  appkit::TextField *oEncPasswordHintText = nullptr;
  appkit::Box *oNameServerGroup = nullptr;
  appkit::TextField *oNameServerLabelText = nullptr;
  appkit::PopUpButton *oNameServerChoiceList = nullptr;
  appkit::ImageView *oNameServerHintIcon = nullptr;
  appkit::TextField *oNameServerHintText = nullptr;
  appkit::Button *oAcquireInfoButton = nullptr;

 protected:
  int mPassphraseEnableID() const override { return 12012; }
  int mPassphraseFieldID() const override { return 12013; }
  CFStringRef mPassphraseLabelKey() const override { return CFSTR("Admin2M_CustomAESKey"); }
  BOOL mMayClose() override { return mMiddleServierInformation(); }
  // The outlets only 2M's window has (4M's leaves them nil).
  virtual bool mHasDeviceControls() const { return true; }
  // The name-server pop-up's record and its selected index (-1 when none).
  int mNameServerIndex();
  virtual int mNameServerID() const { return 12017; }
  // The summary's name-server line: "On", "Off" or the pop-up's display text.
  CFStringRef mNameServerValue();

  UInt8 bLinkAPIConnect = 0;
};

class AdminDlg4M : public AdminDlg2M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMWillShow() override;
  void CMPostUIUpdate() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;

  appkit::Box *oSecurePrintGroupBox = nullptr;
  appkit::TextField *oSecurePrintModeLabelText = nullptr;
  appkit::Matrix *oSecurePrintModeRadio = nullptr;

 protected:
  int mPassphraseEnableID() const override { return 17022; }
  int mPassphraseFieldID() const override { return 17023; }
  CFStringRef mPassphraseLabelKey() const override { return CFSTR("Admin4M_CustomAESKey"); }
  // 4M never asks the device.
  BOOL mMayClose() override { return YES; }
  bool mHasDeviceControls() const override { return false; }
  int mNameServerID() const override { return 17006; }
};

// Registers AdminDlg2M and AdminDlg4M.
void AdminNameServerRegisterClasses();
