// The 64-bit panel framework: the base classes a Cocoa-style panel derives
// from and the CM... callbacks through which the framework drives them.
//
// TSMainPlugIn is the bundle's principal class: it makes the plug-in class
// named by CMPluginName and the common view named by CMCommViewName through
// the run-time class registry. TSPlugin loads the panel's nib, takes the pane
// table, picks the variant of each kind the model uses, and drives every
// pane, sub-window and detail view: CMMakeCTLtable, CMInitialize:,
// CMSetSubWindow:window:, the loads and saves, the summary, CMShouldPrint and
// the end. TSPaneView, TSSubWindow and TSDetailView hold a control table and
// offer the Sp... services. A sub-window is its own window and runs modally
// through willShow:UseDontShow:.
//
// Run-time class names carry the suffix kTSClassSuffix; TSRegisterClass
// registers a class under its name with the suffix.
//
// Include as "framework/ts_framework.h" (include dir pdekit/).
#ifndef PDEKIT_FRAMEWORK_TS_FRAMEWORK_H
#define PDEKIT_FRAMEWORK_TS_FRAMEWORK_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appkit.h"
#include "bound/control_data.h"
#include "bound/key_table.h"
#include "cf.h"
#include "pde_cocoa.h"
#include "printing.h"

#ifndef YES
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#endif

// The suffix every class name of the 64-bit panel carries at run time.
#define kTSClassSuffix "42AA7ECF_19A7_4231_84F7_95B9868AB038"

// The framework session handle: the print session of the print dialog.
typedef PMPrintSession TSSessionRef;
// A settings container: a mutable dictionary (the ticket's PPD dictionary, or
// a preference list read into memory). Made ones are freed with CFRelease.
typedef CFMutableDictionaryRef TSDictionaryRef;

// Settings containers of a save or load.
enum ContainerType { kContainerTicket = 1, kContainerUserList = 2, kContainerAdminList = 3 };

// Results of willShow:UseDontShow:.
enum { kTSWillShowSkipped = 0, kTSWillShowOK = 1, kTSWillShowCancelled = 2 };

class TSView;
class TSSubWindow;
class TSPlugin;
struct TSControlData;

// One row of a control table; the table ends with a row whose ID is 0.
struct CTLTableEntry {
  UInt16 controlID;
  appkit::View *control;
  OSType kind;
  CFStringRef key;
};

// One row of a summary table; ends with a row whose ID is 0.
struct _SummaryKeyTable {
  SInt32 controlID;
  CFStringRef labelKey;
  Boolean custom;
};

// One row of a pane table (types 1 pane, 2 sub-window, 3 detail view).
struct PaneTableEntry {
  CFStringRef kind;
  CFStringRef variant;
  TSView *outlet;
  int type;
};
enum { kPaneTypePane = 1, kPaneTypeSubWindow = 2, kPaneTypeDetailView = 3 };

// The dialog data record: save switch, don't-show switch, two edit fields,
// each with its key (nil and NULL when empty). Keys are not retained.
struct SubWindowData {
  appkit::Button *saveCheckBox;
  CFStringRef saveKey;
  appkit::Button *dontShowCheckBox;
  CFStringRef dontShowKey;
  appkit::TextField *firstEdit;
  CFStringRef firstKey;
  appkit::TextField *secondEdit;
  CFStringRef secondKey;
};

// A control table as the framework keeps it. Opaque to panels.
struct TSControlTable;
typedef TSControlTable *TSControlTableRef;

// ---------------------------------------------------------------------------
// Capabilities a caller probes for ("responds to selector"): a class that
// has the method derives from the interface.

class TSPopupableDialog {  // isDialogPopupable
 public:
  virtual ~TSPopupableDialog() = default;
  virtual BOOL isDialogPopupable() = 0;
};

class TSAsPopupDialog {  // beforeAsPopupDlg / afterAsPopupDlg
 public:
  virtual ~TSAsPopupDialog() = default;
  virtual void beforeAsPopupDlg() = 0;
  virtual void afterAsPopupDlg() = 0;
};

// ---------------------------------------------------------------------------
// The common base of panes, sub-windows and the detail view.

class TSView : public appkit::Object, public appkit::NibOwner {
 public:
  TSView();
  ~TSView() override;

  // ---- The CM callbacks, with the framework's defaults ----
  virtual void CMMakeCTLtable() {}
  virtual void CMInitialize(void *context) { (void)context; }
  virtual void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) {
    (void)kind;
    (void)window;
  }
  virtual void CMWillShow() {}
  virtual void CMPreUIUpdate() {}
  virtual void CMUIUpdate(unsigned char reason) { (void)reason; }
  virtual void CMPostUIUpdate() {}
  virtual void CMActEvent(appkit::Control *control, int controlID, char *outDoUpdate) {
    (void)control;
    (void)controlID;
    (void)outDoUpdate;
  }
  virtual BOOL CMPreSaveValues(int containerType) {
    (void)containerType;
    return YES;
  }
  virtual BOOL CMIsSavePreference(char *out) {
    (void)out;
    return NO;
  }
  virtual BOOL CMIsLoadPreference(TSDictionaryRef userContainer) {
    (void)userContainer;
    return NO;
  }
  virtual int CMSaveValues(TSDictionaryRef container, int containerType) {
    (void)container;
    (void)containerType;
    return 0;
  }
  virtual int CMLoadValues(TSDictionaryRef container, int containerType, BOOL couldBePreset) {
    (void)container;
    (void)containerType;
    (void)couldBePreset;
    return 0;
  }
  virtual void CMSetSaveControlID(int *saveID, int *dontShowID) {
    (void)saveID;
    (void)dontShowID;
  }
  virtual const _SummaryKeyTable *CMSummaryTable() { return nullptr; }
  virtual void CMSummary(const _SummaryKeyTable *row, CFMutableArrayRef labels, CFMutableArrayRef values,
                         BOOL indent) {
    (void)row;
    (void)labels;
    (void)values;
    (void)indent;
  }
  virtual const void *CMCstTableSOLID() { return nullptr; }
  // While a preset is synced: whether the PPD-bound control of the ID takes
  // the preset's value (*ifLoad 1) or keeps its own (0).
  virtual void CMLoadValueIfPresetFromID(int controlID, char *ifLoad) {
    (void)controlID;
    if (ifLoad) *ifLoad = 1;
  }
  // The key table (rows ended by an empty key) and its row count; a view
  // without one uses the main pane's, which names every dialog's controls.
  virtual const _KEYTABLE_UICST_PPD *CMPPDKeyTable(int *count) {
    if (count) *count = 0;
    return nullptr;
  }
  virtual void CMTerminate() {}

  // ---- Sp services ----
  TSControlTableRef SpInitControls(const CTLTableEntry *table);
  TSControlTableRef SpInitControls(const CTLTableEntry *table, int enterKeyID, int escKeyID);
  // The control's choice keyword (NO) or display text (YES); not owned, NULL
  // for an unknown ID or a control without a choice.
  CFStringRef SpCTLKeyValue(int controlID, BOOL isAlias);
  void SpCTLSetKeyValue(int controlID, CFStringRef choice);
  // Writes the control's value into the ticket's PPD dictionary.
  void SpCTLUpdateTicket(int controlID);
  void SpCTLSetDefaultString(int controlID, CFStringRef text);
  void SpCloseWindow(BOOL ok);
  // Checks the field against its text rules; on failure shows the alert
  // naming the localized label and answers NO.
  BOOL SpValidateEdit(int controlID, CFStringRef labelKey, CFStringRef cancelString);
  // Every control back to its default.
  void SpSetDefault();
  CFStringRef SpLocalizedString(CFStringRef key);
  // A new clear string (the caller releases it).
  CFStringRef SpDecode(CFStringRef key, CFStringRef storedValue);
  // The kind's dictionary of the customization section "Output" (not owned), or NULL.
  CFDictionaryRef SpGetDialogDictOfPlist();
  // An alert with the message; the answer (1 first button, 2 cancel).
  int SpShowAlertAndSetAppDelegate(CFStringRef message, CFStringRef informativeText, CFStringRef cancelString);

  // ---- What the framework knows of the view ----
  TSControlTableRef ControlTable() const { return table_.get(); }
  TSSessionRef Session() const { return session_; }
  CFStringRef Kind() const { return kind_; }
  CFStringRef Variant() const { return variant_; }
  int PaneType() const { return paneType_; }
  // The view's window (sub-windows) or the pane's content (panes).
  appkit::Window *GetWindow() const { return window_.get(); }

  // Control values to and from the table's records; the PPD-bound controls
  // into the ticket.
  void ReadControls();
  void WriteControls();
  void WritePPDControlsToTicket();
  // Runs the view's compiled-in rules (CMCstTableSOLID): every control and
  // item the model enables is enabled again; then each value-change rule
  // (1025) whose conditions hold (all of them, or as its expression joins
  // them) sets its object and dims it where it says so, and each pop-up item
  // rule (1026) dims one item of its object, moving the choice off it. A
  // dimmed control takes the controls its key-table row relates with it.
  void ApplyRules();
  // The key table in force for the view (its own or the main pane's).
  const _KEYTABLE_UICST_PPD *KeyTable(int *count);
  // The plug-in that runs the view (NULL outside one).
  TSPlugin *Plugin() const { return plugin_; }

  // NibOwner: the window of the nib entry, and outlets the class declares.
  void DeclareOutlets(appkit::OutletBinder &binder) override { (void)binder; }
  bool AdoptWindow(std::unique_ptr<appkit::Window> &window) override;

  // The framework's side of set-up (TSPlugin calls it).
  void Attach(TSSessionRef session, CFBundleRef bundle, CFStringRef kind, CFStringRef variant, int type);

 protected:
  // A control acted: the framework routes it to CMActEvent.
  void ControlActed(appkit::Control *control, int controlID);
  // The views the key table relates to a control (its labels, as a rule).
  void ForRelated(int controlID, const std::function<void(appkit::View *)> &act);
  const std::string &BaseName() const override;

 private:
  friend class TSPlugin;
  void Disable(TSControlData *row);
  // Controls the model does not enable are hidden with their related controls.
  void ApplyHideList();
  TSPlugin *plugin_ = nullptr;  // not owned
  std::unique_ptr<appkit::Window> window_;
  std::unique_ptr<TSControlTable> table_;
  TSSessionRef session_ = nullptr;
  CFBundleRef bundle_ = nullptr;  // not owned
  CFStringRef kind_ = nullptr;    // retained
  CFStringRef variant_ = nullptr;
  int paneType_ = 0;
  int okID_ = 0, cancelID_ = 0;
  CFDictionaryRef dialogDict_ = nullptr;
};

class TSPaneView : public TSView {
 protected:
  const std::string &BaseName() const override;
};

class TSDetailView : public TSView {
 protected:
  const std::string &BaseName() const override;
};

class TSSubWindow : public TSView {
 public:
  // Runs the dialog modally (after CMWillShow and the UI updates with
  // reason 0): kTSWillShowSkipped when useDontShow and its
  // don't-show switch is on, kTSWillShowCancelled after Cancel, else
  // kTSWillShowOK. OK saves the PPD-bound controls and the dialog's own
  // values into the ticket (and the user list when the dialog saves there);
  // Cancel puts back the values it had when shown.
  virtual int willShow(appkit::Window *parent, BOOL useDontShow);
  // Appends the summary lines of the dialog.
  void summary(CFMutableArrayRef labels, CFMutableArrayRef values, BOOL indentOn);

  // Its first word is unused, the second the session handle.
  void *mmPluginData[2] = {nullptr, nullptr};

 protected:
  const std::string &BaseName() const override;
};

// The common view; adds nothing.
class CorePDE : public appkit::Object {
 protected:
  const std::string &BaseName() const override;
};

// Drives an outline view for the detail view.
class TSOutlineView : public appkit::OutlineDataSource {
 public:
  void initialize(appkit::OutlineView *outline, TSView *owner, TSSubWindow *const *windows, int count);
  // Opens the selected row's dialog (a dialog row or one of its lines),
  // when the owner agrees; from a double click (YES) or a button (NO).
  void DoubleAction(BOOL doubleClick);
  void Reset();
  void allExpandItem();
  void allCollapseItem();
  void terminate();
  int NumberOfChildren(appkit::OutlineView *, void *item) override;
  void *Child(appkit::OutlineView *, int index, void *item) override;
  bool IsExpandable(appkit::OutlineView *, void *item) override;
  std::string ObjectValue(appkit::OutlineView *, const appkit::TableColumn &column, void *item) override;

 private:
  struct Line {
    std::string label, value;
  };
  struct Group {
    TSSubWindow *window;
    std::vector<Line> lines;
  };
  appkit::OutlineView *outline_ = nullptr;
  TSView *owner_ = nullptr;
  std::vector<Group> groups_;
};

// Capability of the owner of a TSOutlineView: asked before a row's dialog opens.
class TSDoubleActionOwner {
 public:
  virtual ~TSDoubleActionOwner() = default;
  virtual BOOL CMPerformDoubleAction(TSSubWindow *window) = 0;
};

// ---------------------------------------------------------------------------
// The plug-in object.

class TSPlugin : public appkit::Object, public appkit::NibOwner, public pdehost::CocoaPanel {
 public:
  TSPlugin();
  ~TSPlugin() override;

  // ---- The CM callbacks ----
  virtual CFStringRef CMNibName() = 0;
  virtual CFStringRef CMPluginName() = 0;
  virtual CFStringRef CMPanelKind() = 0;
  virtual void CMDefinePaneKind() = 0;
  // A new array of the ticket keys the panel owns (the caller releases it), or NULL.
  virtual CFMutableArrayRef CMSupportedPPDOptionKeys() = 0;
  virtual void *CMInitialize() = 0;
  virtual BOOL CMShouldPrint() { return YES; }
  virtual BOOL CMDoCleanJobticketAndPlist() { return YES; }
  virtual void CMReleasePluginOutlet() {}
  virtual void CMTerminate() {}

  // ---- Sp services ----
  TSSessionRef SpTSSession() const { return session_; }
  appkit::WaitWindow *SpWaitingWindow() const { return wait_.get(); }
  void SpSetPaneTable(const PaneTableEntry *rows, size_t sizeInBytes);

  // ---- The framework's work ----
  // Loads the nib, declares the panes and brings them up for the session.
  // false (and *error) when the model does not enable the panel, the nib
  // does not load or a variant the model names is not built.
  bool Start(CFBundleRef bundle, TSSessionRef session, std::string *error);
  // The pane table as declared, and the panes, sub-windows and detail views
  // in use, in table order.
  const std::vector<PaneTableEntry> &PaneTable() const { return table_; }
  const std::vector<PaneTableEntry> &InUse() const { return inUse_; }
  TSView *ViewOfKind(CFStringRef kind) const;
  TSView *MainPane() const;
  // Takes over a nib object (the outlets point at it; the plug-in owns it).
  void Keep(std::unique_ptr<appkit::Object> object) { owned_.push_back(std::move(object)); }
  // Re-imposes the administrator's policies on the ticket (Sync from the ticket).
  void ReimposeAdminPolicies();
  void Stop();

  // ---- pdehost::CocoaPanel ----
  std::string PanelName() override;
  std::string PanelKind() override;
  appkit::View *PanelView() override;
  std::vector<std::string> SupportedPPDOptionKeys() override;
  bool RestoreValues(std::string *error) override;
  bool SaveValues(std::string *error) override;
  void WillShow() override;
  bool ShouldHide() override;
  std::vector<std::pair<std::string, std::string>> Summary() override;
  bool ShouldPrint() override;
  void PrintWindowWillClose(bool printing) override;

 protected:
  const std::string &BaseName() const override;

 private:
  // Detail views are shown beside the main pane, in its window.
  void PlaceDetailViews();
  TSSessionRef session_ = nullptr;
  CFBundleRef bundle_ = nullptr;
  struct PDECoreContext *core_ = nullptr;
  std::unique_ptr<appkit::WaitWindow> wait_;
  std::vector<PaneTableEntry> table_;
  std::vector<PaneTableEntry> inUse_;
  std::vector<std::unique_ptr<appkit::Object>> owned_;
  bool started_ = false;
};

// The principal class: makes the plug-in and common view by name.
class TSMainPlugIn : public appkit::Object, public pdehost::CocoaPlugIn {
 public:
  ~TSMainPlugIn() override;
  virtual CFStringRef CMPluginName() = 0;
  virtual CFStringRef CMCommViewName() = 0;
  TSPlugin *Plugin() const { return plugin_.get(); }
  const std::string &LastError() const { return error_; }

  bool InitWithBundle(CFBundleRef bundle) override;
  std::vector<pdehost::CocoaPanel *> PanelsForType(const std::string &type,
                                                   const pdehost::CocoaHostInfo &host) override;
  void *QueryProtocol(const std::string &name) override;

 protected:
  const std::string &BaseName() const override;

 private:
  CFBundleRef bundle_ = nullptr;  // retained
  std::unique_ptr<TSPlugin> plugin_;
  std::unique_ptr<appkit::Object> commonView_;
  std::string error_;
};

// Registers a class under name + kTSClassSuffix with its parent (also given
// without suffix; "" for none); false when the name is taken.
bool TSRegisterClass(const std::string &name, const std::string &parent, appkit::ObjectFactory factory);
// Registers the framework's own classes (idempotent).
void TSRegisterFrameworkClasses();
// "Name" + suffix as a std::string, and the name without its suffix ("" when
// it has none).
std::string TSRuntimeName(const std::string &name);
std::string TSStripSuffix(const std::string &runtimeName);

#endif
