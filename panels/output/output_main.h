// The Output panel's main pane: the output-method pop-up and the job-option
// check boxes, each opening its dialog at once; the administrator's
// policies on the authentication and account-track boxes; which settings a
// preset may bring in; and the panel's summary lines.
#pragma once

#include "framework/ts_framework.h"
#include "output_plugin.h"

class OutputMain : public TSPaneView, public OutputJobDialogSet {
 public:
  void CMInitialize(void *context) override;
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  void CMWillShow() override;
  void CMPreUIUpdate() override;
  void CMUIUpdate(unsigned char reason) override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                 BOOL indent) override;
  void CMLoadValueIfPresetFromID(int controlID, char *ifLoad) override;
  int CMSaveValues(TSDictionaryRef container, int containerType) override;
  int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) override;
  void CMTerminate() override {}

  void mEventMethodChoiceList(int controlID);
  void mEventCheckBox(appkit::Control *control, TSSubWindow *window);
  void mEventPopup(TSSubWindow *dialog);

  TSSubWindow *oOutputDetailSetDlg = nullptr;

 protected:
  // The method icon and the authentication and account-track icons follow
  // their controls.
  virtual void mDrawIcons() {}
  OutputPluginContext *mOutputInfo = nullptr;
  TSSessionRef mTSSession = nullptr;
  TSControlTableRef mCTLtableRef = nullptr;
};

class OutputMain1MP : public OutputMain {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;
  const void *CMCstTableSOLID() override;
  const _KEYTABLE_UICST_PPD *CMPPDKeyTable(int *count) override;
  CFStringRef CMPanelName_UnLocalizedKey() { return CFSTR("Output_Title"); }

  appkit::PopUpButton *oOutMethodChoiceList = nullptr;
  appkit::ImageView *oOutMethodChoiceIcon = nullptr;
  appkit::TextField *oOutMethodCheckBox = nullptr;
  appkit::ImageView *oOutMethodIcon = nullptr;
  appkit::Button *oSendEmailCheckBox = nullptr;
  appkit::ImageView *oSendEmailIcon = nullptr;
  appkit::Button *oAuthenticateCheckBox = nullptr;
  appkit::ImageView *oAuthenticateIcon = nullptr;
  appkit::Button *oAccountTrackCheckBox = nullptr;
  appkit::ImageView *oAccountTrackIcon = nullptr;
  appkit::Button *oOffsetCheckBox = nullptr;
  appkit::ImageView *oOffsetIcon = nullptr;
  appkit::Button *oCollateCheckBox = nullptr;
  appkit::ImageView *oCollateIcon = nullptr;
  appkit::Button *oDetailSetButton = nullptr;

 protected:
  void mDrawIcons() override;
};

// Registers OutputMain and OutputMain1MP.
void OutputMainRegisterClasses();
