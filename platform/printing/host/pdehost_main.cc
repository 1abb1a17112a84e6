// pdehost: the print dialog for one queue with one panel bundle.
//
//   pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name>
//           [--device-uri <uri>] [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]...
//
// Loads the panel, runs its life in the print dialog's order (the --choose and
// --check actions are what the person does while the pane is open: pick a
// pop-up item, tick or clear a check box), and prints the calls, the summary,
// the ticket's PPD dictionary and the CUPS options the job gets.
// Exit status: 0 done, 1 bad command line, 2 the dialog or the panel failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pde_cocoa_host.h"
#include "pde_host.h"

namespace {

struct Action {
  bool check = false;  // else choose
  OSType signature = 0;
  SInt32 id = 0;
  SInt32 value = 0;
};

void Usage() {
  std::fprintf(stderr,
               "usage: pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name>\n"
               "               [--device-uri <uri>] [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]...\n");
}

// "TSFx:100=3" -> signature 'TSFx', id 100, value 3.
bool ParseAction(const char *text, bool check, Action *out) {
  const char *colon = std::strchr(text, ':');
  const char *equal = colon ? std::strchr(colon, '=') : nullptr;
  if (!colon || !equal || colon - text != 4) return false;
  char *end = nullptr;
  long id = std::strtol(colon + 1, &end, 10);
  if (end != equal || id < 0 || id > 0x7fffffffL) return false;
  long value = std::strtol(equal + 1, &end, 10);
  if (*end != '\0' || value < 0 || value > 0x7fffffffL || (check && value > 1)) return false;
  out->check = check;
  out->signature = TESSARO_FOURCC(text[0], text[1], text[2], text[3]);
  out->id = static_cast<SInt32>(id);
  out->value = static_cast<SInt32>(value);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // A 64-bit bundle (one with a principal class) has its own family's host.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--bundle") == 0 && pdehost::IsCocoaBundle(argv[i + 1])) return pdehost::CocoaMain(argc, argv);
  pdehost::Queue queue;
  std::string bundle;
  std::vector<Action> actions;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    Action action;
    if (arg == "--bundle" && next) {
      bundle = argv[++i];
    } else if (arg == "--ppd" && next) {
      queue.ppdPath = argv[++i];
    } else if (arg == "--queue" && next) {
      queue.name = argv[++i];
    } else if (arg == "--device-uri" && next) {
      queue.deviceURI = argv[++i];
    } else if ((arg == "--choose" || arg == "--check") && next &&
               ParseAction(next, arg == "--check", &action)) {
      actions.push_back(action);
      ++i;
    } else {
      Usage();
      return 1;
    }
  }
  if (bundle.empty() || queue.ppdPath.empty() || queue.name.empty()) {
    Usage();
    return 1;
  }

  std::unique_ptr<pdehost::PrintDialog> dialog;
  if (int exitStatus = pdehost::OpenPrintDialog(queue, &dialog)) return exitStatus;
  OSStatus status = dialog->LoadPanel(bundle);
  if (status == 0) {
    OSStatus actionStatus = 0;
    status = dialog->Run([&](pdehost::PrintDialog &d) {
      for (const Action &a : actions) {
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
    });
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
