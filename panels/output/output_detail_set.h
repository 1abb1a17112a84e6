// The detail-settings dialog: the summaries of eight job-option dialogs as
// an outline from which the person opens any of them (the account-track
// dialog not while the name server is enabled).
#pragma once

#include <memory>

#include "framework/ts_framework.h"
#include "output_plugin.h"

class OutputDetailSetDlg : public TSSubWindow, public OutputJobDialogSet, public TSDoubleActionOwner {
 public:
  ~OutputDetailSetDlg() override;
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  void CMInitialize(void *context) override;
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  void CMWillShow() override;
  void CMPostUIUpdate() override;
  void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) override;
  void CMTerminate() override;
  BOOL CMPerformDoubleAction(TSSubWindow *window) override;
  void mDoubleAction();

  appkit::TextField *oStatusLabelText = nullptr;
  appkit::OutlineView *oStatusListView = nullptr;
  appkit::Button *oChangeButton = nullptr, *oOpenAllButton = nullptr, *oCloseAllButton = nullptr;
  appkit::Button *oHelpButton = nullptr, *oOKButton = nullptr;
  TSOutlineView *Outline() const { return mTSOutlineView.get(); }

 private:
  bool mWillShowFlag = false;
  std::unique_ptr<TSOutlineView> mTSOutlineView;
  OutputPluginContext *mOutputInfo = nullptr;
};

// Registers OutputDetailSetDlg.
void OutputDetailSetRegisterClasses();
