// The Output panel's plug-in: the principal class, the common view, the
// plug-in object with its outlets, its context shared by every pane and
// dialog, and the print-time sequence.
#pragma once

#include "framework/ts_framework.h"
#include "rules/rule_tables.h"

class TSSubWindow;

// The row that ends a table of compiled-in rules.
#define OUTPUT_RULES_END \
  { MAIN_OPERATOR_MIN, 0, 0, nullptr, 0, nullptr, {"", "", 0, IDENT_NONE}, {"", "", 0, IDENT_NONE}, 0, nullptr }

// One per plug-in object, embedded in it; every pane and dialog points at it.
struct OutputPluginContext {
  TSSessionRef TSSession;
  SInt8 onOKFlag;
  appkit::WaitWindow *waitWindow;
  TSSubWindow *oIntermediate2M;
  TSSubWindow *oIntermediate;
  TSSubWindow *oPopup;
  TSSubWindow *oSecurePrint;
  UInt8 isSecurePopup;
  SInt32 StoreInBoxDlgType;
  struct {
    TSView *DetailView;
  } ViewInfo;
  UInt8 popResult;
  UInt8 isDinamicMidSrv;
  PDEControlData *cMainAuthCheckBox;
  PDEControlData *cMainAccountCheckBox;
};

// The job-option dialogs in use, as the pane, the overview and the
// detail-settings dialog keep them (set by CMSetSubWindow:window:, not retained).
struct OutputJobDialogSet {
  TSSubWindow *oSecurePrintDlg = nullptr, *oStoreInBoxDlg = nullptr, *oSendEmailDlg = nullptr;
  TSSubWindow *oAuthenticationDlg = nullptr, *oServerSetDlg = nullptr, *oNameServerDlg = nullptr;
  TSSubWindow *oAccountTrackDlg = nullptr, *oAdminDlg = nullptr, *oJobNameDlg = nullptr;
  // Keeps the window of one of those kinds; false for any other kind.
  bool SetJobDialog(CFStringRef kind, TSSubWindow *window);
};

class OutputMainPlugin : public TSMainPlugIn {
 public:
  CFStringRef CMPluginName() override;
  CFStringRef CMCommViewName() override;
};

class OutputCoreView : public CorePDE {};

class OutputPlugin : public TSPlugin {
 public:
  OutputPlugin();

  CFStringRef CMNibName() override;
  CFStringRef CMPluginName() override;
  CFStringRef CMPanelKind() override;
  void CMDefinePaneKind() override;
  CFMutableArrayRef CMSupportedPPDOptionKeys() override;
  void *CMInitialize() override;
  BOOL CMShouldPrint() override;
  BOOL CMDoCleanJobticketAndPlist() override;
  void CMReleasePluginOutlet() override;
  void CMTerminate() override {}

  // Sync from the ticket also puts the administrator's policies back.
  bool RestoreValues(std::string *error) override;

  void DeclareOutlets(appkit::OutletBinder &binder) override;
  OutputPluginContext *Context() { return &mPluginContext; }

  TSView *oOutput1MP = nullptr;
  TSView *oSecure1M = nullptr, *oSecure2M = nullptr, *oSecure1P = nullptr;
  TSView *oAccount1M = nullptr, *oAccount1P = nullptr;
  TSView *oBox1M = nullptr, *oJobname1P = nullptr, *oAuthentic1M = nullptr;
  TSView *oIntermediate1M = nullptr, *oIntermediate2M = nullptr, *oIntermediate3M = nullptr;
  TSView *oEmail1 = nullptr;
  TSView *oAdmin1M = nullptr, *oAdmin2M = nullptr, *oAdmin3M = nullptr, *oAdmin4M = nullptr;
  TSView *oServerSet1M = nullptr, *oPopup1M = nullptr, *oDetailSet = nullptr, *oDetailInfo = nullptr;
  OutputPluginContext mPluginContext;

 protected:
  const std::string &BaseName() const override;
};

// The print-time sequence on a context (CMShouldPrint): what it runs is the
// dialogs the context holds.
BOOL OutputRunPrintTimeSequence(OutputPluginContext *context);

// Registers the panel's classes (done when the bundle loads): every family
// of panes and dialogs has one function that registers its classes, listed
// in the table of output_plugin.cc.
void OutputRegisterClasses();

// Registers a class of the panel under its run-time name (with the suffix);
// parent is also given without it.
template <typename T>
void OutputRegisterClass(const char *name, const char *parent) {
  TSRegisterClass(name, parent, [] { return std::make_unique<T>(); });
}
// A family base that is never made itself.
inline void OutputRegisterAbstractClass(const char *name, const char *parent) {
  TSRegisterClass(name, parent, nullptr);
}
