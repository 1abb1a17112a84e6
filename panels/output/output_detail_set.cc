// The detail-settings dialog.
#include "output_detail_set.h"

#include "output_settings.h"

using namespace appkit;

// Shows the job-option dialogs as an outline and opens one from the Change button or a double
// click. CMSetSubWindow hands in the dialogs, and the first CMWillShow passes them to a
// TSOutlineView, so they must be set before that. The buttons then act on this outline, which asks
// back through CMPerformDoubleAction whether a dialog may be opened. CMTerminate takes the outline
// down again.
OutputDetailSetDlg::~OutputDetailSetDlg() = default;

void OutputDetailSetDlg::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oStatusLabelText", &oStatusLabelText);
  b.Outlet("oStatusListView", &oStatusListView);
  b.Outlet("oChangeButton", &oChangeButton);
  b.Outlet("oOpenAllButton", &oOpenAllButton);
  b.Outlet("oCloseAllButton", &oCloseAllButton);
  b.Outlet("oHelpButton", &oHelpButton, false);
  b.Outlet("oOKButton", &oOKButton);
}

void OutputDetailSetDlg::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {3001, oStatusLabelText, 'stxt', nullptr}, {3002, oStatusListView, 'datb', nullptr},
      {3003, oChangeButton, 'push', nullptr},    {3205, oOpenAllButton, 'push', nullptr},
      {3206, oCloseAllButton, 'push', nullptr},  {3101, oHelpButton, 'rndb', nullptr},
      {3201, oOKButton, 'push', nullptr},        {0, nullptr, 0, nullptr},
  };
  // Return acts on OK; there is no Cancel.
  SpInitControls(table, 3201, 0);
}

void OutputDetailSetDlg::CMInitialize(void *context) { mOutputInfo = static_cast<OutputPluginContext *>(context); }

void OutputDetailSetDlg::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) { SetJobDialog(kind, window); }

void OutputDetailSetDlg::CMWillShow() {
  // The outline is built once and kept across showings; later calls only reset it. A dialog handed
  // in after the first showing is not picked up until CMTerminate has cleared the flag.
  if (!mWillShowFlag) {
    mWillShowFlag = true;
    mTSOutlineView = std::make_unique<TSOutlineView>();
    TSSubWindow *windows[] = {oSecurePrintDlg, oStoreInBoxDlg,   oJobNameDlg,      oSendEmailDlg,
                              oAuthenticationDlg, oNameServerDlg, oAccountTrackDlg, oAdminDlg};
    // The 8 is the length of the array above and must change with it.
    mTSOutlineView->initialize(oStatusListView, this, windows, 8);
    if (oStatusListView) oStatusListView->SetDoubleAction([this](Control *) { mDoubleAction(); });
  }
  if (mTSOutlineView) mTSOutlineView->Reset();
  else if (oStatusListView) oStatusListView->ReloadData();
  if (Window *w = GetWindow()) w->MakeKeyAndOrderFront();
}

void OutputDetailSetDlg::CMPostUIUpdate() {
  // Rows count from 0, so the first row already enables Change, and a negative row means no
  // selection.
  if (oChangeButton) oChangeButton->SetEnabled(oStatusListView && oStatusListView->SelectedRow() >= 0);
}

void OutputDetailSetDlg::CMActEvent(Control *, int controlID, char *outDoUpdate) {
  switch (controlID) {
    case 3002:
      // A row was chosen: Change follows the selection.
      if (outDoUpdate) *outDoUpdate = 1;
      break;
    case 3003:
      // NO marks the button; a real double click goes through mDoubleAction with YES.
      if (mTSOutlineView) mTSOutlineView->DoubleAction(NO);
      break;
    case 3201:
      if (mTSOutlineView) mTSOutlineView->Reset();
      SpCloseWindow(YES);
      break;
    case 3205:
      if (mTSOutlineView) mTSOutlineView->allExpandItem();
      break;
    case 3206:
      if (mTSOutlineView) mTSOutlineView->allCollapseItem();
      break;
    default:
      break;
  }
}

void OutputDetailSetDlg::mDoubleAction() {
  if (mTSOutlineView) mTSOutlineView->DoubleAction(YES);
}

BOOL OutputDetailSetDlg::CMPerformDoubleAction(TSSubWindow *window) {
  // Without a window, a context or an enabled name server there is nothing to forbid, so the
  // answer is YES.
  if (!window || !mOutputInfo || !IsNameServerEnableArgument(mOutputInfo->TSSession)) return YES;
  // Under the name server there is no account track to change.
  return window->IsKindOfClass(TSRuntimeName("AccountTrackDlg")) ? NO : YES;
}

void OutputDetailSetDlg::CMTerminate() {
  // terminate must run while the outline still exists, hence before the reset.
  if (mTSOutlineView && mWillShowFlag) mTSOutlineView->terminate();
  mTSOutlineView.reset();
  mWillShowFlag = false;
}

void OutputDetailSetRegisterClasses() { OutputRegisterClass<OutputDetailSetDlg>("OutputDetailSetDlg", "TSSubWindow"); }
