// The Output panel's plug-in object and principal class.
#include "output_plugin.h"

#include <cstring>

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_admin.h"
#include "output_detail_set.h"
#include "output_dialog.h"
#include "output_job_dialogs.h"
#include "account_track_dialog.h"
#include "authentication_dialog.h"
#include "admin_name_server_dialog.h"
#include "name_server_dialog.h"
#include "output_main.h"
#include "output_overview.h"
#include "output_settings.h"
#include "popup_dialog.h"
#include "secure_print_dialog.h"
#include "store/store.h"

using namespace appkit;

// Connects the Output panel to the host framework: it names the nib and panel, binds the views,
// hands over the pane table and option keys, and decides at print time whether a job may go.
// OutputPlugin embeds one context, which CMInitialize completes and returns, and the print-time
// sequence works on that context's dialog pointers and flags. The outlets must be bound before
// CMDefinePaneKind, which copies them into its table. The panel's classes are registered during
// static initialisation, through one function per family.
CFStringRef OutputMainPlugin::CMPluginName() { return CFSTR("OutputPlugin" kTSClassSuffix); }
CFStringRef OutputMainPlugin::CMCommViewName() { return CFSTR("OutputCoreView" kTSClassSuffix); }

// The context struct has no initialisers of its own. The print-time sequence takes a null dialog
// pointer to mean an absent dialog, so the fields have to start at zero.
OutputPlugin::OutputPlugin() { std::memset(&mPluginContext, 0, sizeof mPluginContext); }

const std::string &OutputPlugin::BaseName() const {
  static const std::string name = TSRuntimeName("OutputPlugin");
  return name;
}

CFStringRef OutputPlugin::CMNibName() { return CFSTR("Output"); }
CFStringRef OutputPlugin::CMPluginName() { return CFSTR("Output"); }
CFStringRef OutputPlugin::CMPanelKind() { return CFSTR("jp.tessaro.print.pde.V380.Output"); }

void OutputPlugin::DeclareOutlets(OutletBinder &b) {
  // Every outlet may stay nil: a pane or dialog not in the nib is absent,
  // and the print-time sequence skips what the context does not hold.
  TSView **slots[] = {&oOutput1MP,      &oSecure1M,       &oSecure2M,       &oSecure1P, &oAccount1M, &oAccount1P,
                      &oBox1M,          &oJobname1P,      &oAuthentic1M,    &oIntermediate1M,
                      &oIntermediate2M, &oIntermediate3M, &oEmail1,         &oAdmin1M,  &oAdmin2M,   &oAdmin3M,
                      &oAdmin4M,        &oServerSet1M,    &oPopup1M,        &oDetailSet, &oDetailInfo};
  // Matched to slots by position: names[i] binds slots[i]. An outlet must be added or moved in
  // both arrays at the same place, because the loop counts slots alone and would read past a
  // shorter names array.
  const char *names[] = {"oOutput1MP",      "oSecure1M",       "oSecure2M",   "oSecure1P",  "oAccount1M",
                         "oAccount1P",      "oBox1M",          "oJobname1P",  "oAuthentic1M",
                         "oIntermediate1M", "oIntermediate2M", "oIntermediate3M", "oEmail1", "oAdmin1M",
                         "oAdmin2M",        "oAdmin3M",        "oAdmin4M",    "oServerSet1M", "oPopup1M",
                         "oDetailSet",      "oDetailInfo"};
  for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) b.Outlet(names[i], slots[i], false);
}

// The table takes the outlet pointers as they are at this moment, so a view bound later would be
// missing from it. A nil outlet leaves a null view in its row. The kind strings of the job-option
// dialogs must stay equal to those SetJobDialog compares.
void OutputPlugin::CMDefinePaneKind() {
  const PaneTableEntry table[] = {
      {CFSTR("Main"), CFSTR("1MP"), oOutput1MP, kPaneTypePane},
      {CFSTR("SecurePrint"), CFSTR("1M"), oSecure1M, kPaneTypeSubWindow},
      {CFSTR("SecurePrint"), CFSTR("2M"), oSecure2M, kPaneTypeSubWindow},
      {CFSTR("SecurePrint"), CFSTR("1P"), oSecure1P, kPaneTypeSubWindow},
      {CFSTR("AccountTrack"), CFSTR("1M"), oAccount1M, kPaneTypeSubWindow},
      {CFSTR("AccountTrack"), CFSTR("1P"), oAccount1P, kPaneTypeSubWindow},
      {CFSTR("StoreInBox"), CFSTR("1M"), oBox1M, kPaneTypeSubWindow},
      {CFSTR("JobName"), CFSTR("1P"), oJobname1P, kPaneTypeSubWindow},
      {CFSTR("Authentication"), CFSTR("1M"), oAuthentic1M, kPaneTypeSubWindow},
      {CFSTR("NameServer"), CFSTR("1M"), oIntermediate1M, kPaneTypeSubWindow},
      {CFSTR("NameServer"), CFSTR("2M"), oIntermediate2M, kPaneTypeSubWindow},
      {CFSTR("NameServer"), CFSTR("3M"), oIntermediate3M, kPaneTypeSubWindow},
      {CFSTR("SendEmail"), CFSTR("1MP"), oEmail1, kPaneTypeSubWindow},
      {CFSTR("Admin"), CFSTR("1M"), oAdmin1M, kPaneTypeSubWindow},
      {CFSTR("Admin"), CFSTR("2M"), oAdmin2M, kPaneTypeSubWindow},
      {CFSTR("Admin"), CFSTR("3M"), oAdmin3M, kPaneTypeSubWindow},
      {CFSTR("Admin"), CFSTR("4M"), oAdmin4M, kPaneTypeSubWindow},
      {CFSTR("ServerSet"), CFSTR("1M"), oServerSet1M, kPaneTypeSubWindow},
      {CFSTR("Popup"), CFSTR("1M"), oPopup1M, kPaneTypeSubWindow},
      {CFSTR("DetailSet"), nullptr, oDetailSet, kPaneTypeSubWindow},
      {nullptr, nullptr, oDetailInfo, kPaneTypeDetailView},
  };
  // The size is passed in bytes, not in rows.
  SpSetPaneTable(table, sizeof table);
  mPluginContext.ViewInfo.DetailView = oDetailInfo;
  // The cast gives null both for a nil outlet and for a view that is not a TSSubWindow.
  mPluginContext.oIntermediate2M = dynamic_cast<TSSubWindow *>(oIntermediate2M);
}

// The array is returned with its creation reference, so the caller has to release it. NULL means
// it could not be made.
CFMutableArrayRef OutputPlugin::CMSupportedPPDOptionKeys() {
  static const CFStringRef keys[] = {
      CFSTR("TSCollate"),      CFSTR("Offset"),           CFSTR("OutputMethod"),     CFSTR("SendEMail"),
      CFSTR("TSAuthentication"), CFSTR("TSSection"),      CFSTR("SecureName"),       CFSTR("SecureKey"),
      CFSTR("SecureHidePass"), CFSTR("BoxName"),          CFSTR("BoxNumber"),        CFSTR("JobNameType"),
      CFSTR("JobName"),        CFSTR("EmailAddress"),     CFSTR("UserType"),         CFSTR("UserName"),
      CFSTR("UserKey"),        CFSTR("SectionName"),      CFSTR("SectionKey"),       CFSTR("CertServerType"),
      CFSTR("CertServerNum"),  CFSTR("CertDomainName"),   CFSTR("CertDeptCode"),     CFSTR("CertDeptKey"),
      CFSTR("CertServerNames"), CFSTR("NameServerEnable"), CFSTR("NameServerPublic"), CFSTR("PopupSecureMode"),
      CFSTR("NameCertServerType")};
  CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!array) return nullptr;
  for (CFStringRef key : keys) CoArrayAddObject(array, key);
  return array;
}

// Returns the address of the embedded context, not a copy: it is valid as long as the plug-in
// object, and its holders see later changes. Just the session and wait window are set here; the
// other fields keep what the constructor and CMDefinePaneKind gave them.
void *OutputPlugin::CMInitialize() {
  mPluginContext.TSSession = SpTSSession();
  mPluginContext.waitWindow = SpWaitingWindow();
  return &mPluginContext;
}

BOOL OutputPlugin::CMShouldPrint() { return OutputRunPrintTimeSequence(&mPluginContext); }

BOOL OutputPlugin::CMDoCleanJobticketAndPlist() { return YES; }

void OutputPlugin::CMReleasePluginOutlet() {
  // The plug-in owns the nib's objects and frees them after this; the
  // outlets only forget them.
  TSView **slots[] = {&oOutput1MP,      &oSecure1M,       &oSecure2M, &oSecure1P, &oAccount1M, &oAccount1P,
                      &oBox1M,          &oJobname1P,      &oAuthentic1M, &oIntermediate1M, &oIntermediate2M,
                      &oIntermediate3M, &oEmail1,         &oAdmin1M,  &oAdmin2M,  &oAdmin3M,   &oAdmin4M,
                      &oServerSet1M,    &oPopup1M,        &oDetailSet, &oDetailInfo};
  for (TSView **slot : slots) *slot = nullptr;
  // This also drops the session and the dialog pointers, so CMInitialize has to run again before
  // the context is used for printing.
  std::memset(&mPluginContext, 0, sizeof mPluginContext);
}

bool OutputPlugin::RestoreValues(std::string *error) {
  if (!TSPlugin::RestoreValues(error)) return false;
  // Comes after the base restore so that the administrator's values overwrite whatever that left
  // in the ticket. A failed restore skips it.
  UtilOutput_ReimposeAdminPolicies(SpTSSession());
  return true;
}

// Kinds are compared exactly, case included. A null window empties the slot, and an unknown kind
// such as "Popup" leaves all slots untouched.
bool OutputJobDialogSet::SetJobDialog(CFStringRef kind, TSSubWindow *window) {
  if (!kind) return false;
  const struct {
    CFStringRef kind;
    TSSubWindow **slot;
  } slots[] = {{CFSTR("SecurePrint"), &oSecurePrintDlg},   {CFSTR("StoreInBox"), &oStoreInBoxDlg},
               {CFSTR("SendEmail"), &oSendEmailDlg},       {CFSTR("Authentication"), &oAuthenticationDlg},
               {CFSTR("ServerSet"), &oServerSetDlg},       {CFSTR("NameServer"), &oNameServerDlg},
               {CFSTR("AccountTrack"), &oAccountTrackDlg}, {CFSTR("Admin"), &oAdminDlg},
               {CFSTR("JobName"), &oJobNameDlg}};
  for (auto &s : slots)
    if (CFStringCompare(kind, s.kind, 0) == kCFCompareEqualTo) {
      *s.slot = window;
      return true;
    }
  return false;
}

// ---- The print-time sequence ---------------------------------------------------------------

namespace {

// Shows the dialog with the printer's name as title; the old title comes
// back. A dialog that plays a pop-up role is told before and after.
int ShowTitled(TSSubWindow *dialog, TSSessionRef session, BOOL useDontShow, TSAsPopupDialog *asPopup = nullptr) {
  Window *window = dialog->GetWindow();
  // Copied before the title changes, so it can be put back below. A dialog without a window is
  // still shown, just with no title handling.
  std::string oldTitle = window ? window->Title() : std::string();
  CFStringRef name = CreateNickNameCFStringFromPPDArgument(session);
  if (window && name) {
    char buf[512];
    // A name that does not fit in 512 bytes of UTF-8, terminator included, fails to convert, and
    // the dialog then keeps its own title.
    if (CFStringGetCString(name, buf, sizeof buf, kCFStringEncodingUTF8)) window->SetTitle(buf);
  }
  if (asPopup) asPopup->beforeAsPopupDlg();
  int result = dialog->willShow(nullptr, useDontShow);
  if (asPopup) asPopup->afterAsPopupDlg();
  // Restored after a cancel as well: the overview reads this same window title as the heading of
  // the dialog's block.
  if (window) window->SetTitle(oldTitle);
  if (name) CFRelease(name);
  return result;
}

// Takes back the printed mark set at the start of the sequence and supplies the NO that the
// sequence returns.
BOOL Refuse(OutputPluginContext *c) {
  PDECoreSetPrintedArgument(c->TSSession, NO);
  // A refused job never leaves the pop-up's passwords to a later save.
  c->popResult = 0;
  return NO;
}

}  // namespace

// Runs the dialogs that can stop a job: first either the name-server dialog or the pop-up, then
// the secure-print dialog. A cancel in one of them ends the sequence through Refuse, so later
// dialogs do not appear. A context holding no dialogs goes straight to YES; a null context gives
// NO with nothing marked.
BOOL OutputRunPrintTimeSequence(OutputPluginContext *c) {
  if (!c) return NO;
  TSSessionRef session = c->TSSession;
  PDECoreSetPrintedArgument(session, YES);
  // An enabled name server takes precedence: the pop-up branch is then skipped even if
  // oIntermediate is null or the pop-up policies are on.
  if (IsNameServerEnableArgument(session)) {
    if (TSSubWindow *dialog = c->oIntermediate) {
      // The dynamic variant has no pop-up role of its own: nothing to tell it.
      if (ShowTitled(dialog, session, YES, dynamic_cast<TSAsPopupDialog *>(dialog)) == kTSWillShowCancelled)
        return Refuse(c);
    }
  } else if ((IsPopupAccountTrackEnableArgument(session) || IsPopupAuthenticationEnableArgument(session)) && c->oPopup) {
    // Raised before the dialog appears and left at 1 when it is accepted; Refuse puts it back to
    // 0.
    c->popResult = 1;
    if (c->oPopup->willShow(nullptr, NO) == kTSWillShowCancelled) return Refuse(c);
  }
  if (TSSubWindow *secure = c->oSecurePrint) {
    // A dialog that does not implement TSPopupableDialog, or says it is not popupable now, is
    // passed over and does not hold up the job.
    auto *popupable = dynamic_cast<TSPopupableDialog *>(secure);
    if (popupable && popupable->isDialogPopupable()) {
      c->isSecurePopup = 1;
      int result = ShowTitled(secure, session, NO);
      // Lowered before the result is tested, so that a cancel cannot leave the flag set.
      c->isSecurePopup = 0;
      if (result == kTSWillShowCancelled) return Refuse(c);
    }
  }
  // Set again after the dialogs have run, so an accepted job ends up marked whatever they did in
  // between.
  PDECoreSetPrintedArgument(session, YES);
  return YES;
}

// ---- Classes --------------------------------------------------------------------------------

namespace {

// The panel's families of panes and dialogs, one registering function each
// (declared in the family's header). A family left out of the build is a
// link error, never a dialog that silently goes missing.
void (*const kOutputClassFamilies[])() = {
    OutputDialogRegisterClasses,
    OutputMainRegisterClasses,
    OutputDetailViewRegisterClasses,
    OutputDetailSetRegisterClasses,
    OutputJobDialogsRegisterClasses,
    OutputAdminRegisterClasses,
    OutputRegisterSecurePrintClasses,
    OutputRegisterAuthenticationClasses,
    OutputRegisterAccountTrackClasses,
    OutputRegisterPopupClasses,
    NameServerRegisterClasses,
    AdminNameServerRegisterClasses,
};

}  // namespace

void OutputRegisterClasses() {
  // The initialiser of a function-local static runs once, so repeated calls register nothing
  // twice. The family table holds plain function addresses and is therefore ready even when
  // kRegistered triggers this during static initialisation.
  static const bool done = [] {
    OutputRegisterClass<OutputMainPlugin>("OutputMainPlugin", "TSMainPlugIn");
    OutputRegisterClass<OutputCoreView>("OutputCoreView", "CorePDE");
    OutputRegisterClass<OutputPlugin>("OutputPlugin", "TSPlugin");
    for (auto family : kOutputClassFamilies) family();
    return true;
  }();
  (void)done;
}

namespace {
// Loading the bundle registers its classes, as the run-time does.
const bool kRegistered = (OutputRegisterClasses(), true);
}  // namespace
