// The Output panel's main pane: its control table and summary.
#include "output_main.h"

#include "framework/ts_functions.h"

using namespace appkit;

void OutputMain::CMInitialize(void *context) {
  mOutputInfo = static_cast<OutputPluginContext *>(context);
  mTSSession = mOutputInfo ? mOutputInfo->TSSession : nullptr;
  if (mOutputInfo) {
    mOutputInfo->cMainAuthCheckBox = PDEControlDataGetByID(mCTLtableRef, 1004);
    mOutputInfo->cMainAccountCheckBox = PDEControlDataGetByID(mCTLtableRef, 1005);
  }
}

void OutputMain1MP::DeclareOutlets(OutletBinder &b) {
  b.Outlet("oOutputMethodPopup", &oOutputMethodPopup);
  b.Outlet("oSendEmailCheckBox", &oSendEmailCheckBox);
  b.Outlet("oAuthenticationCheckBox", &oAuthenticationCheckBox);
  b.Outlet("oAccountTrackCheckBox", &oAccountTrackCheckBox);
  b.Outlet("oOffsetCheckBox", &oOffsetCheckBox);
  b.Outlet("oCollateCheckBox", &oCollateCheckBox);
  b.Outlet("oOutputMethodLabelText", &oOutputMethodLabelText);
}

void OutputMain1MP::CMMakeCTLtable() {
  const CTLTableEntry table[] = {
      {1001, oOutputMethodLabelText, 'stxt', nullptr},
      {1002, oOutputMethodPopup, 'popb', CFSTR("OutputMethod")},
      {1003, oSendEmailCheckBox, 'cbox', CFSTR("SendEMail")},
      {1004, oAuthenticationCheckBox, 'cbox', CFSTR("TSAuthentication")},
      {1005, oAccountTrackCheckBox, 'cbox', CFSTR("TSSection")},
      {1006, oOffsetCheckBox, 'cbox', CFSTR("Offset")},
      {1007, oCollateCheckBox, 'cbox', CFSTR("TSCollate")},
      {0, nullptr, 0, nullptr},
  };
  mCTLtableRef = SpInitControls(table);
}

const _SummaryKeyTable *OutputMain1MP::CMSummaryTable() {
  static const _SummaryKeyTable table[] = {
      {1002, CFSTR("OutputMethod"), false},   {1003, CFSTR("SendEMail"), false},
      {1004, CFSTR("TSAuthentication"), false}, {1005, CFSTR("TSSection"), false},
      {1006, CFSTR("Offset"), false},         {1007, CFSTR("TSCollate"), false},
      {0, nullptr, false},
  };
  return table;
}

void OutputMainRegisterClasses() {
  OutputRegisterAbstractClass("OutputMain", "TSPaneView");
  OutputRegisterClass<OutputMain1MP>("OutputMain1MP", "OutputMain");
}
