// pdehost: the print dialog for one queue with one panel bundle.
//
//   pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name>
//           [--device-uri <uri>] [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]...
//           [--order standard|reopen|summary-first|preset-sync|cancel]
//           [--preset KEY=CHOICE]... [--snapshot FILE.png]
//
// Loads the panel, runs its life in one of the print dialogs' orders (the
// --choose and --check actions are what the person does while the pane is
// open: pick a pop-up item, tick or clear a check box; --preset is what a
// preset sets in the ticket before the preset-sync order syncs from it),
// writes a picture of the dialog with the open pane after the actions
// (--snapshot), and prints the calls, the summary, the ticket's PPD
// dictionary and the CUPS options the job gets.
// Exit status: 0 done, 1 bad command line, 2 the dialog or the panel failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_options.h"
#include "pde_cocoa_host.h"
#include "pde_host.h"

int main(int argc, char **argv) {
  pdehost::Options options;
  if (!pdehost::ParseOptions(argc, argv, &options)) {
    pdehost::PrintUsage();
    return 1;
  }
  // A 64-bit bundle (one with a principal class) has its own family's host.
  if (pdehost::IsCocoaBundle(options.bundle)) return pdehost::CocoaMain(options);
  if (options.UsesCocoaOptions()) {
    pdehost::PrintUsage();
    return 1;
  }
  const pdehost::Queue &queue = options.queue;
  const std::string &bundle = options.bundle;

  std::unique_ptr<pdehost::PrintDialog> dialog;
  if (int exitStatus = pdehost::OpenPrintDialog(queue, &dialog)) return exitStatus;
  dialog->SetPreset(options.preset);
  OSStatus status = dialog->LoadPanel(bundle);
  if (status == 0) {
    OSStatus actionStatus = 0;
    status = dialog->Run([&](pdehost::PrintDialog &d) {
      for (const pdehost::Action &a : options.actions) {
        ControlID id = {a.signature, a.id};
        ControlRef control = nullptr;
        OSStatus s = GetControlByID(d.window(), &id, &control);
        if (s == 0 && a.check) {
          if ((GetControl32BitValue(control) != 0) != (a.value != 0)) s = TessaroClickControl(control);
        } else if (s == 0) {
          s = TessaroChooseItem(control, a.value);
        }
        if (s != 0) {
          std::fprintf(stderr, "pdehost: cannot %s %s:%d: status %d\n", a.check ? "check" : "choose",
                       pdehost::FourCharText(a.signature).c_str(), static_cast<int>(a.id),
                       static_cast<int>(s));
          if (actionStatus == 0) actionStatus = s;
        }
      }
      if (!options.snapshot.empty()) {
        OSStatus s = d.Snapshot(options.snapshot);
        if (actionStatus == 0) actionStatus = s;
      }
    }, options.order);
    if (status == 0) status = actionStatus;
  }

  std::printf("# calls\n");
  for (const std::string &line : dialog->CallLog()) std::printf("%s\n", line.c_str());
  std::printf("# prologue\ncreator=%s kind=%s title=%s max=%ux%u\n",
              pdehost::FourCharText(dialog->creator()).c_str(), dialog->kind().c_str(),
              dialog->title().c_str(), static_cast<unsigned>(dialog->maxWidth()),
              static_cast<unsigned>(dialog->maxHeight()));
  std::printf("# summary\n");
  for (const auto &[title, value] : dialog->summary())
    std::printf("%s: %s\n", title.c_str(), value.c_str());
  std::printf("# ticket\n");
  for (const std::string &line : dialog->TicketEntries()) std::printf("%s\n", line.c_str());
  std::printf("# cups options\n");
  for (const auto &[name, value] : dialog->CupsOptions())
    std::printf("%s=%s\n", name.c_str(), value.c_str());
  std::printf("# cups option text\n%s\n", dialog->CupsOptionText().c_str());
  if (status != 0) {
    std::fprintf(stderr, "pdehost: the panel \"%s\" did not complete: status %d\n", bundle.c_str(),
                 static_cast<int>(status));
    return 2;
  }
  return 0;
}
