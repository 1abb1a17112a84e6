// The name-server login dialogs: the family class the three variants share,
// the fixed login dialog 1M and its twin 3M with the certificate server type.
// Their values reach the job as the ticket keys "NameServerName",
// "NameServerUserName", "NameServerPassword", "NameServerProjectCode",
// "NameServerProjectPassword" (enciphered), "NameServerPublic" and
// "NameCertServerType" (choice keywords).
#pragma once

#include <utility>
#include <vector>

#include "framework/ts_framework.h"
#include "output_plugin.h"

// The family: the panel's context, the control table, the authentication
// dialog whose title the login dialog carries, and the dialog data record.
class NameServerDlg : public TSSubWindow {
 public:
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  // The authentication dialog's title, or "" when it is not known.
  std::string CMWindowTitle() const;

 protected:
  // The session of the print dialog, read from the context at each use.
  TSSessionRef mSession() const { return mPluginContext ? mPluginContext->TSSession : nullptr; }

  OutputPluginContext *mPluginContext = nullptr;
  TSControlTableRef mCTLtableRef = nullptr;
  TSSubWindow *mWindAuthentication = nullptr;
  SubWindowData mSubWindowData = {};
};

class NameServerDlg1M : public NameServerDlg, public TSAsPopupDialog {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMWillShow() override;
  void CMUIUpdate(unsigned char reason) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  BOOL CMIsSavePreference(char *out) override;
  BOOL CMIsLoadPreference(TSDictionaryRef userContainer) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void CMSetSaveControlID(int *saveID, int *dontShowID) override;
  const _SummaryKeyTable *CMSummaryTable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  const void *CMCstTableSOLID() override;

  void beforeAsPopupDlg() override;
  void afterAsPopupDlg() override;
  virtual void mEventOK_Cancel(BOOL ok);
  BOOL mIsPopup() const { return mIsPopup_; }

  appkit::TextField *oNameServerSrvNameLabelText = nullptr, *oNameServerSrvNameEditText = nullptr;
  appkit::Button *oNameServerPublicUserCheckBox = nullptr;
  appkit::TextField *oNameServerUserNameLabelText = nullptr, *oNameServerUserNameEditText = nullptr;
  appkit::TextField *oNameServerPasswordLabelText = nullptr, *oNameServerPasswordEditText = nullptr;
  appkit::TextField *oNameServerProjectCodeLabelText = nullptr, *oNameServerProjectCodeEditText = nullptr;
  appkit::TextField *oNameServerProjectPasswordLabelText = nullptr, *oNameServerProjectPasswordEditText = nullptr;
  appkit::Button *oSaveConfigCheckBox = nullptr, *oDontShowCheckBox = nullptr;
  appkit::Box *oDontGroupBox = nullptr;
  appkit::Button *oHelpButton = nullptr, *oResetButton = nullptr, *oCancelButton = nullptr, *oOKButton = nullptr;

 protected:
  // The control IDs of a variant and the prefix of its label keys.
  struct Ids {
    int serverName, publicUser, userName, passwordLabel, password, projectCode, projectPasswordLabel,
        projectPassword, save, dontShow, group, ok, cancel, reset;
    const char *labelPrefix;
  };
  virtual const Ids &mIds() const;
  // The localized label key "<prefix><name>".
  CFStringRef mLabelKey(const char *name) const;
  // The checked fields on OK, in order.
  std::vector<std::pair<int, CFStringRef>> mCheckedFields() const;
  // Appends one summary line when both label and value exist.
  void mAddLine(CFMutableArrayRef labels, CFMutableArrayRef values, const char *name, CFStringRef value, int indent);
  // The login lines after the public-user line (the same in 1M and 3M).
  void mLoginSummary(CFMutableArrayRef labels, CFMutableArrayRef values, int indent);
  const std::string &BaseName() const override;

 private:
  BOOL mIsPopup_ = NO;
};

class NameServerDlg3M : public NameServerDlg1M {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  const void *CMCstTableSOLID() override;

  appkit::TextField *oNameServerCertServerTypeLabel = nullptr;
  appkit::PopUpButton *oNameServerCertServerTypeList = nullptr;

 protected:
  const Ids &mIds() const override;
  const std::string &BaseName() const override;
};

// Registers the family's classes with the run-time.
void NameServerRegisterClasses();
