// The Output panel's main pane as the framework knows it: the output method
// and the job-option check boxes bound to their PPD options, and its summary.
// (Its own behaviour, the dialogs it opens, comes with the panes.)
#pragma once

#include "framework/ts_framework.h"
#include "output_plugin.h"

class OutputMain : public TSPaneView {
 public:
  void CMInitialize(void *context) override;

 protected:
  OutputPluginContext *mOutputInfo = nullptr;
  TSSessionRef mTSSession = nullptr;
  TSControlTableRef mCTLtableRef = nullptr;
};

class OutputMain1MP : public OutputMain {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMMakeCTLtable() override;
  const _SummaryKeyTable *CMSummaryTable() override;

  appkit::PopUpButton *oOutputMethodPopup = nullptr;
  appkit::Button *oSendEmailCheckBox = nullptr;
  appkit::Button *oAuthenticationCheckBox = nullptr;
  appkit::Button *oAccountTrackCheckBox = nullptr;
  appkit::Button *oOffsetCheckBox = nullptr;
  appkit::Button *oCollateCheckBox = nullptr;
  appkit::TextField *oOutputMethodLabelText = nullptr;
};

// Registers OutputMain and OutputMain1MP.
void OutputMainRegisterClasses();
