// The print dialog's 64-bit family and its command line:
//
//   pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name> [--device-uri <uri>]
//           [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]... [--type SIG:ID=TEXT]...
//           [--snapshot FILE.png] [--print [--answer WINDOW=OK|Cancel]...]
//
// IDs are the panel's control tags (the signature is the panel's, and is not
// needed to find them); --choose takes the 1-based item, as for the 32-bit
// panels. --print runs the print-time sequence; each print-time dialog takes
// the next --answer naming its window, and a dialog without one is cancelled.
#include "pde_cocoa_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pdehost {

namespace {

std::string Text(CFTypeRef v) {
  if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return "";
  char buf[1024];
  return CFStringGetCString(static_cast<CFStringRef>(v), buf, sizeof buf, kCFStringEncodingUTF8) ? buf : "";
}

CFBundleRef OpenBundle(const std::string &path) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8 *>(path.c_str()),
                                                         static_cast<CFIndex>(path.size()), true);
  if (!url) return nullptr;
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  return bundle;
}

}  // namespace

bool IsCocoaBundle(const std::string &bundlePath) {
  CFBundleRef bundle = OpenBundle(bundlePath);
  if (!bundle) return false;
  bool cocoa = !Text(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("NSPrincipalClass"))).empty();
  CFRelease(bundle);
  return cocoa;
}

CocoaDialog::~CocoaDialog() {
  if (panel_) panel_->PrintWindowWillClose(false);
  panel_ = nullptr;
  principal_.reset();
  // The executable stays loaded: its classes stay registered with the run-time.
  if (bundle_) CFRelease(bundle_);
}

bool CocoaDialog::Load(const std::string &bundlePath, std::string *error) {
  auto fail = [&](const std::string &why) {
    if (error) *error = why;
    return false;
  };
  bundle_ = OpenBundle(bundlePath);
  if (!bundle_) return fail("\"" + bundlePath + "\" is no bundle");
  std::string principal = Text(CFBundleGetValueForInfoDictionaryKey(bundle_, CFSTR("NSPrincipalClass")));
  if (principal.empty()) return fail("the bundle names no principal class");
  calls_.push_back("load " + principal);
  if (!CFBundleLoadExecutable(bundle_)) return fail("the bundle's executable does not load");
  principal_ = appkit::ClassRegistry::Create(principal);
  if (!principal_) return fail("no class \"" + principal + "\" is registered");
  auto *plugIn = static_cast<CocoaPlugIn *>(principal_->QueryProtocol(kPDEPlugInProtocol));
  if (!plugIn) return fail("\"" + principal + "\" is no print-dialog plug-in");
  if (!plugIn->InitWithBundle(bundle_)) return fail("the plug-in refused its bundle");
  calls_.push_back("panelsForType");
  std::vector<CocoaPanel *> panels = plugIn->PanelsForType(kPDEPrinterType, CocoaHostInfo{dialog_.session(), nullptr});
  if (panels.empty()) return fail("the plug-in has no panel for this printer");
  panel_ = panels[0];
  // The same line as for the 32-bit family: the panel takes part in the dialog.
  calls_.push_back("Initialize -> 0");
  return true;
}

bool CocoaDialog::Run(const std::function<void(CocoaPanel &)> &user, bool print, bool *printed, std::string *error) {
  if (!panel_) {
    if (error) *error = "no panel is loaded";
    return false;
  }
  calls_.push_back("restoreValues");
  if (!panel_->RestoreValues(error)) return false;
  calls_.push_back("willShow");
  panel_->WillShow();
  if (user) user(*panel_);
  calls_.push_back("summaryInfo");
  summary_ = panel_->Summary();
  calls_.push_back("shouldHide");
  panel_->ShouldHide();
  calls_.push_back("saveValues");
  if (!panel_->SaveValues(error)) return false;
  if (print) {
    calls_.push_back("shouldPrint");
    bool ok = panel_->ShouldPrint();
    if (printed) *printed = ok;
  }
  calls_.push_back("printWindowWillClose");
  panel_->PrintWindowWillClose(print && printed && *printed);
  panel_ = nullptr;
  return true;
}

// ---- The command line -----------------------------------------------------------------------

namespace {

struct Act {
  enum Kind { kChoose, kCheck, kType } kind;
  int id;
  std::string value;
};

void Usage() {
  std::fprintf(stderr,
               "usage: pdehost --bundle <Name.plugin> --ppd <file.ppd> --queue <name> [--device-uri <uri>]\n"
               "               [--choose SIG:ID=ITEM]... [--check SIG:ID=0|1]... [--type SIG:ID=TEXT]...\n"
               "               [--snapshot FILE.png] [--print [--answer WINDOW=OK|Cancel]...]\n");
}

// "SIG:ID=VALUE": the id and the value text.
bool SplitAct(const std::string &text, Act::Kind kind, Act *out) {
  size_t colon = text.find(':'), equal = text.find('=');
  if (colon != 4 || equal == std::string::npos || equal < colon + 2) return false;
  std::string id = text.substr(colon + 1, equal - colon - 1);
  if (id.find_first_not_of("0123456789") != std::string::npos || id.size() > 9) return false;
  out->kind = kind;
  out->id = std::atoi(id.c_str());
  out->value = text.substr(equal + 1);
  if (kind == Act::kCheck && out->value != "0" && out->value != "1") return false;
  if (kind == Act::kChoose && (out->value.empty() || out->value.find_first_not_of("0123456789") != std::string::npos ||
                               out->value.size() > 9))
    return false;
  return true;
}

// What a person does on the pane: false (and a message) when the control
// cannot take it.
bool Perform(appkit::View *pane, const Act &a) {
  appkit::View *view = pane ? pane->ViewWithTag(a.id) : nullptr;
  auto *control = dynamic_cast<appkit::Control *>(view);
  bool done = false;
  if (control && control->CanBeActedOn()) {
    if (a.kind == Act::kCheck) {
      auto *b = dynamic_cast<appkit::Button *>(control);
      done = b && ((b->State() == appkit::kStateOn) == (a.value == "1") || b->PerformClick());
    } else if (a.kind == Act::kChoose) {
      int item = std::atoi(a.value.c_str()) - 1;
      if (auto *p = dynamic_cast<appkit::PopUpButton *>(control)) done = p->ChooseItem(item);
      else if (auto *m = dynamic_cast<appkit::Matrix *>(control)) done = m->ClickRow(item);
    } else if (auto *f = dynamic_cast<appkit::TextField *>(control)) {
      appkit::Window *w = f->GetWindow();
      if (w && w->MakeFirstResponder(f)) {
        w->GetFieldEditor().SelectAll();
        w->GetFieldEditor().InsertText(a.value);
        done = w->MakeFirstResponder(nullptr);
      }
    }
  }
  if (!done) std::fprintf(stderr, "pdehost: cannot act on control %d\n", a.id);
  return done;
}

}  // namespace

int OpenPrintDialog(const Queue &queue, std::unique_ptr<PrintDialog> *dialog) {
  OSStatus status = PrintDialog::Create(queue, dialog);
  if (status == 0) return 0;
  std::fprintf(stderr, "pdehost: cannot open the queue \"%s\" with PPD \"%s\": status %d\n", queue.name.c_str(),
               queue.ppdPath.c_str(), static_cast<int>(status));
  return 2;
}

int CocoaMain(int argc, char **argv) {
  Queue queue;
  std::string bundle, snapshot;
  std::vector<Act> acts;
  std::vector<std::pair<std::string, std::string>> answers;
  bool print = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
    Act act{};
    if (arg == "--bundle" && next) bundle = argv[++i];
    else if (arg == "--ppd" && next) queue.ppdPath = argv[++i];
    else if (arg == "--queue" && next) queue.name = argv[++i];
    else if (arg == "--device-uri" && next) queue.deviceURI = argv[++i];
    else if (arg == "--snapshot" && next) snapshot = argv[++i];
    else if (arg == "--print") print = true;
    else if (arg == "--answer" && next && std::strchr(next, '=')) {
      std::string a = argv[++i];
      std::string button = a.substr(a.find('=') + 1);
      if (button != "OK" && button != "Cancel") {
        Usage();
        return 1;
      }
      answers.emplace_back(a.substr(0, a.find('=')), button);
    } else if ((arg == "--choose" || arg == "--check" || arg == "--type") && next &&
               SplitAct(next, arg == "--choose" ? Act::kChoose : arg == "--check" ? Act::kCheck : Act::kType, &act)) {
      acts.push_back(act);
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
  std::unique_ptr<PrintDialog> dialog;
  if (int status = OpenPrintDialog(queue, &dialog)) return status;
  // Print-time dialogs take the answers in order; one without an answer is cancelled.
  size_t nextAnswer = 0;
  std::vector<std::string> shown;
  appkit::Application::Shared().SetModalHook([&](appkit::Application::RunKind, appkit::Window *w, bool first) {
    if (!first) return false;
    std::string name = w->NibName().empty() ? w->Title() : w->NibName();
    shown.push_back(name);
    std::string button = "Cancel";
    if (nextAnswer < answers.size() && answers[nextAnswer].first == name) button = answers[nextAnswer++].second;
    appkit::Button *b = w->ButtonWithKeyEquivalent(button == "OK" ? "\r" : "\x1b");
    if (b) b->PerformClick();
    else appkit::Application::Shared().StopModalWithCode(button == "OK" ? 1 : 2);
    return true;
  });

  CocoaDialog cocoa(*dialog);
  std::string error;
  bool ok = cocoa.Load(bundle, &error);
  bool acted = true, printed = false, wrote = true;
  if (ok) {
    ok = cocoa.Run(
        [&](CocoaPanel &panel) {
          for (const Act &a : acts) acted = Perform(panel.PanelView(), a) && acted;
          if (!snapshot.empty()) {
            appkit::View *pane = panel.PanelView();
            wrote = pane && pane->GetWindow() && pane->GetWindow()->WriteSnapshotPNG(snapshot);
            if (!wrote) std::fprintf(stderr, "pdehost: cannot write the snapshot \"%s\"\n", snapshot.c_str());
          }
        },
        print, &printed, &error);
  }
  appkit::Application::Shared().SetModalHook(nullptr);

  std::printf("# calls\n");
  for (const std::string &line : cocoa.Calls()) std::printf("%s\n", line.c_str());
  std::printf("# summary\n");
  for (const auto &[title, value] : cocoa.Summary()) std::printf("%s: %s\n", title.c_str(), value.c_str());
  if (print) {
    std::printf("# print\n");
    for (const std::string &name : shown) std::printf("dialog %s\n", name.c_str());
    std::printf("%s\n", printed ? "printed" : "refused");
  }
  std::printf("# ticket\n");
  for (const std::string &line : dialog->TicketEntries()) std::printf("%s\n", line.c_str());
  std::printf("# cups options\n");
  for (const auto &[name, value] : dialog->CupsOptions()) std::printf("%s=%s\n", name.c_str(), value.c_str());
  if (!ok) {
    std::fprintf(stderr, "pdehost: the panel \"%s\" did not complete: %s\n", bundle.c_str(), error.c_str());
    return 2;
  }
  return acted && wrote ? 0 : 2;
}

}  // namespace pdehost
