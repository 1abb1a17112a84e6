// The print dialog for the 64-bit family: loads a bundle through its
// principal class ("NSPrincipalClass" in Info.plist), asks it for its panels
// and drives the first one, and runs pdehost's command line for it.
//
// Include as "pde_cocoa_host.h" (include dir platform/printing/host).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_options.h"
#include "pde_cocoa.h"
#include "pde_host.h"

namespace pdehost {

// True when the folder is a bundle whose Info.plist names a principal class.
bool IsCocoaBundle(const std::string &bundlePath);

class CocoaDialog {
 public:
  explicit CocoaDialog(PrintDialog &dialog) : dialog_(dialog) {}
  ~CocoaDialog();
  // Loads the bundle's executable, makes the principal class by name and
  // asks it for its panels. false and *error on any step's failure.
  bool Load(const std::string &bundlePath, std::string *error);
  CocoaPanel *panel() const { return panel_; }
  // The panel's life: restore, show, user, summary, save, [should print], close.
  // false when a step fails (the steps taken are in Calls()).
  bool Run(const std::function<void(CocoaPanel &)> &user, bool print, bool *printed, std::string *error);
  const std::vector<std::string> &Calls() const { return calls_; }
  const std::vector<std::pair<std::string, std::string>> &Summary() const { return summary_; }

 private:
  PrintDialog &dialog_;
  CFBundleRef bundle_ = nullptr;
  std::unique_ptr<appkit::Object> principal_;
  CocoaPanel *panel_ = nullptr;
  std::vector<std::string> calls_;
  std::vector<std::pair<std::string, std::string>> summary_;
};

// The print dialog for the queue, or a message naming the queue and PPD on
// standard error; the exit status of pdehost (0, or 2 when it cannot open).
int OpenPrintDialog(const Queue &queue, std::unique_ptr<PrintDialog> *dialog);

// pdehost for a 64-bit bundle; the exit status.
int CocoaMain(const Options &options);

}  // namespace pdehost
