// The print dialog's side of the 64-bit panels: the protocols a panel
// bundle's principal class and its panels answer. A 64-bit bundle names its
// principal class in Info.plist ("NSPrincipalClass", a run-time class name);
// loading the bundle's executable registers its classes with the run-time
// (appkit.h), the dialog makes the principal class by name and asks it for
// the protocol kPDEPlugInProtocol.
//
// Include as "pde_cocoa.h" (include dir platform/printing/host).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "appkit.h"
#include "printing.h"

namespace pdehost {

inline constexpr const char *kPDEPlugInProtocol = "PDEPlugIn";
// The dialog-extension type of the print dialog's panels.
inline constexpr const char *kPDEPrinterType = "PrinterModule";

// What the print dialog tells its panels.
struct CocoaHostInfo {
  PMPrintSession session = nullptr;
  appkit::Window *dialogWindow = nullptr;
};

// One panel of the print dialog.
class CocoaPanel {
 public:
  virtual ~CocoaPanel() = default;
  virtual std::string PanelName() = 0;
  virtual std::string PanelKind() = 0;
  // The pane the dialog shows (owned by the panel); NULL when it has none.
  virtual appkit::View *PanelView() = 0;
  virtual std::vector<std::string> SupportedPPDOptionKeys() = 0;
  // Ticket and preference lists to the panel (restore) and back (save).
  virtual bool RestoreValues(std::string *error) = 0;
  virtual bool SaveValues(std::string *error) = 0;
  virtual void WillShow() = 0;
  virtual bool ShouldHide() = 0;
  virtual std::vector<std::pair<std::string, std::string>> Summary() = 0;
  // Just before the job prints: false refuses it.
  virtual bool ShouldPrint() = 0;
  virtual void PrintWindowWillClose(bool printing) = 0;
};

// The principal class's protocol.
class CocoaPlugIn {
 public:
  virtual ~CocoaPlugIn() = default;
  virtual bool InitWithBundle(CFBundleRef bundle) = 0;
  // The panels for the type (owned by the plug-in); empty when it has none or
  // refuses the session.
  virtual std::vector<CocoaPanel *> PanelsForType(const std::string &type, const CocoaHostInfo &host) = 0;
};

}  // namespace pdehost
