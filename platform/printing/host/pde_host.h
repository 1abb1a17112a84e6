// The print dialog's side of the dialog-extension interface: a print dialog
// for one queue (its session with tickets and PPD, and a headless dialog
// window with the pane a panel fills and the Print and Cancel buttons), which
// loads one panel bundle through its CFPlugIn factory and drives it through
// Prologue, Initialize, Sync, Open, GetSummaryText, Close and Terminate.
//
// Every step the dialog takes is recorded, in order, in the call log, a
// mutable array of strings kept as session data "PDEHostCallLog", where a
// panel may record its own calls too.
//
// Include as "pde_host.h" (include dir platform/printing/host).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pde.h"

namespace pdehost {

#define kPDEHostCallLogKey CFSTR("PDEHostCallLog")

// Statuses of the dialog's own steps (the panel's steps give the panel's).
enum : OSStatus {
  kPDEHostNoBundle = -43,         // the folder is no bundle (no Info.plist)
  kPDEHostNoExecutable = -2804,   // the bundle's executable is missing or does not load
  kPDEHostNoFactorySymbol = -2802,  // the factory named in "CFPlugInFactories" is not exported
  kPDEHostNoFactory = kPMPDERefused,  // no factory for the dialog-extension type, or it refused
  kPDEHostBadState = -50          // a step out of order (no panel loaded, no context)
};

// The orders in which real print dialogs drive a panel.
enum class Order {
  kStandard,      // Open, the person acts, summary, Sync to the ticket (Print), Close
  kReopen,        // Open and Close twice (the person switches panes and back)
  kSummaryFirst,  // the summary is asked before Open (the dialog's summary pane)
  kPresetSync,    // after the person acts, a preset changes the ticket: Sync from it
  kCancel         // Close, then Terminate with userCanceledErr: nothing printed
};
// "standard", "reopen", "summary-first", "preset-sync", "cancel"; false for
// another name.
bool OrderFromName(const std::string &name, Order *out);

struct Queue {
  std::string name;
  std::string ppdPath;    // empty: a queue without PPD
  std::string deviceURI;  // empty: none
};

class PrintDialog {
 public:
  // The session for the queue (kPMNoPPD when the PPD does not open; nothing
  // is made then) and the dialog window.
  static OSStatus Create(const Queue &queue, std::unique_ptr<PrintDialog> *out);
  // Terminates a panel still in the dialog, then releases what the dialog made.
  ~PrintDialog();
  PrintDialog(const PrintDialog &) = delete;
  PrintDialog &operator=(const PrintDialog &) = delete;

  // Loads the bundle, creates an instance of its first factory for the
  // dialog-extension type, asks it for the interface, and checks the API
  // version. Nothing stays loaded for the dialog when a step fails.
  OSStatus LoadPanel(const std::string &bundlePath);

  // The steps; each one needs the panel loaded (and Prologue done, for the
  // later ones).
  OSStatus Prologue();
  OSStatus Initialize();
  OSStatus Sync(bool reinitialize);
  OSStatus Open();
  OSStatus GetSummaryText(std::vector<std::pair<std::string, std::string>> *summary);
  OSStatus Close();

  OSStatus Terminate(OSStatus dialogStatus = 0);

  // The whole life of the panel in one of the print dialogs' orders, always
  // between Prologue, Initialize and Terminate; `user` acts on the open pane
  // (the first time it is open). The standard order: Open, the person acts,
  // GetSummaryText, Sync to the ticket (Print), Close. A refused Prologue
  // ends there; a refused Initialize goes straight to Terminate. The first
  // failing status, 0 when every step gave 0.
  OSStatus Run(const std::function<void(PrintDialog &)> &user = nullptr, Order order = Order::kStandard);

  // What a preset sets in the ticket's PPD dictionary before kPresetSync
  // syncs from it: keyword and choice.
  void SetPreset(std::vector<std::pair<std::string, std::string>> preset) { preset_ = std::move(preset); }
  // Writes the preset's entries into the ticket's PPD dictionary.
  OSStatus ApplyPreset();

  // The dialog window's picture as a PNG file.
  OSStatus Snapshot(const std::string &path) const;

  PMPrintSession session() const { return session_; }
  WindowRef window() const { return window_; }
  ControlRef pane() const { return pane_; }
  ControlRef printButton() const { return print_; }
  ControlRef cancelButton() const { return cancel_; }
  PlugInIntf *interface() const { return interface_; }

  // What Prologue answered.
  OSType creator() const { return creator_; }
  const std::string &kind() const { return kind_; }
  // The live title string; after Terminate the last one the dialog showed.
  std::string title() const;
  UInt32 maxWidth() const { return maxWidth_; }
  UInt32 maxHeight() const { return maxHeight_; }
  const std::vector<std::pair<std::string, std::string>> &summary() const { return summary_; }

  // The call log, in order.
  std::vector<std::string> CallLog() const;
  // The ticket's PPD dictionary as "key=value" lines in key order (values
  // that are no strings in their description form); empty without one.
  std::vector<std::string> TicketEntries() const;
  // The CUPS options the job of this session gets, as name/value pairs, and
  // as one argument text.
  std::vector<std::pair<std::string, std::string>> CupsOptions() const;
  std::string CupsOptionText() const;

 private:
  PrintDialog() = default;
  void Record(const std::string &line);
  OSStatus Step(const char *name, OSStatus status);
  void Unload();

  PMPrintSession session_ = nullptr;
  CFMutableArrayRef log_ = nullptr;
  WindowRef window_ = nullptr;
  ControlRef pane_ = nullptr;
  ControlRef print_ = nullptr;
  ControlRef cancel_ = nullptr;
  CFPlugInRef plugIn_ = nullptr;
  IUnknownVTbl **unknown_ = nullptr;
  PlugInIntf *interface_ = nullptr;
  PMPDEContext context_ = nullptr;
  bool prologueDone_ = false;
  OSType creator_ = 0;
  std::string kind_;
  CFStringRef title_ = nullptr;  // the panel's, not owned
  std::string lastTitle_;
  UInt32 maxWidth_ = 0;
  UInt32 maxHeight_ = 0;
  std::vector<std::pair<std::string, std::string>> summary_;
  std::vector<std::pair<std::string, std::string>> preset_;
};

// "TSFx" from 'TSFx' ("" for 0).
std::string FourCharText(OSType code);

}  // namespace pdehost
