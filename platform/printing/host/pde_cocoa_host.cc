// The print dialog's 64-bit family: the bundle is loaded through its
// principal class, and pdehost's command line (host_options.h) drives the
// pane and every dialog it opens: "--in WINDOW" gathers the actions (and a
// --snapshot) for the dialog of that nib window, "--answer WINDOW=OK|Cancel"
// closes it. IDs are the panel's control tags (the signature is the panel's,
// and is not needed to find them); --choose takes the 1-based item. --print
// runs the print-time sequence. --choose clicks a push button (any item) or
// the row of a list.
#include "pde_cocoa_host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cf_ref.h"

namespace pdehost {

namespace {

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
  bool cocoa = !tessaro::ToUTF8(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("NSPrincipalClass"))).empty();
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
  std::string principal = tessaro::ToUTF8(CFBundleGetValueForInfoDictionaryKey(bundle_, CFSTR("NSPrincipalClass")));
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

// What a person does on a pane or in a dialog: false (and a message) when
// the control cannot take it.
bool Perform(appkit::View *root, const Action &a) {
  appkit::View *view = root ? root->ViewWithTag(a.id) : nullptr;
  auto *control = dynamic_cast<appkit::Control *>(view);
  bool done = false;
  if (control && control->CanBeActedOn()) {
    if (a.check) {
      auto *b = dynamic_cast<appkit::Button *>(control);
      done = b && ((b->State() == appkit::kStateOn) == (a.value == 1) || b->PerformClick());
    } else if (a.type) {
      auto *f = dynamic_cast<appkit::TextField *>(control);
      appkit::Window *w = f ? f->GetWindow() : nullptr;
      if (w && f->IsEditable() && w->MakeFirstResponder(f)) {
        w->GetFieldEditor().SelectAll();
        w->GetFieldEditor().InsertText(a.text);
        done = w->MakeFirstResponder(nullptr);
      }
    } else {
      int item = a.value - 1;
      if (auto *p = dynamic_cast<appkit::PopUpButton *>(control)) done = p->ChooseItem(item);
      else if (auto *m = dynamic_cast<appkit::Matrix *>(control)) done = m->ClickRow(item);
      else if (auto *t = dynamic_cast<appkit::TableView *>(control)) done = t->ClickRow(item);
      else if (auto *b = dynamic_cast<appkit::Button *>(control)) done = b->PerformClick();
    }
  }
  if (!done) std::fprintf(stderr, "pdehost: cannot act on control %d\n", static_cast<int>(a.id));
  return done;
}

std::string WindowName(appkit::Window *w) { return w->NibName().empty() ? w->Title() : w->NibName(); }

}  // namespace

int OpenPrintDialog(const Queue &queue, std::unique_ptr<PrintDialog> *dialog) {
  OSStatus status = PrintDialog::Create(queue, dialog);
  if (status == 0) return 0;
  std::fprintf(stderr, "pdehost: cannot open the queue \"%s\" with PPD \"%s\": status %d\n", queue.name.c_str(),
               queue.ppdPath.c_str(), static_cast<int>(status));
  return 2;
}

int CocoaMain(const Options &options) {
  std::unique_ptr<PrintDialog> dialog;
  if (int status = OpenPrintDialog(options.queue, &dialog)) return status;
  // Dialogs take the answers in order: the answer's actions, its snapshot,
  // then its button. A dialog without one, or still open after its answer
  // (a refused entry), is cancelled, so no run waits for nobody.
  size_t nextAnswer = 0;
  std::vector<std::string> shown;
  std::vector<appkit::Window *> answered;
  bool acted = true, wrote = true;
  appkit::Application::Shared().SetModalHook([&](appkit::Application::RunKind, appkit::Window *w, bool first) {
    bool again = false;
    for (appkit::Window *a : answered) again = again || a == w;
    if (!first && !again) return false;
    std::string name = WindowName(w);
    std::string button = "Cancel";
    if (first) {
      shown.push_back(name);
      if (nextAnswer < options.answers.size() && options.answers[nextAnswer].window == name) {
        const Answer &answer = options.answers[nextAnswer++];
        for (const Action &a : answer.actions) acted = Perform(w->ContentView(), a) && acted;
        if (!answer.snapshot.empty() && !w->WriteSnapshotPNG(answer.snapshot)) {
          std::fprintf(stderr, "pdehost: cannot write the snapshot \"%s\"\n", answer.snapshot.c_str());
          wrote = false;
        }
        button = answer.button;
      }
      answered.push_back(w);
    }
    appkit::Button *b = w->ButtonWithKeyEquivalent(button == "OK" ? "\r" : "\x1b");
    if (b && b->CanBeActedOn()) b->PerformClick();
    else appkit::Application::Shared().StopModalWithCode(button == "OK" ? 1 : 2);
    return true;
  });

  CocoaDialog cocoa(*dialog);
  std::string error;
  bool ok = cocoa.Load(options.bundle, &error);
  bool printed = false;
  if (ok) {
    ok = cocoa.Run(
        [&](CocoaPanel &panel) {
          for (const Action &a : options.actions) acted = Perform(panel.PanelView(), a) && acted;
          if (!options.snapshot.empty()) {
            appkit::View *pane = panel.PanelView();
            bool done = pane && pane->GetWindow() && pane->GetWindow()->WriteSnapshotPNG(options.snapshot);
            if (!done) std::fprintf(stderr, "pdehost: cannot write the snapshot \"%s\"\n", options.snapshot.c_str());
            wrote = wrote && done;
          }
        },
        options.print, &printed, &error);
  }
  appkit::Application::Shared().SetModalHook(nullptr);
  if (nextAnswer < options.answers.size()) {
    std::fprintf(stderr, "pdehost: the dialog \"%s\" never opened\n", options.answers[nextAnswer].window.c_str());
    acted = false;
  }

  std::printf("# calls\n");
  for (const std::string &line : cocoa.Calls()) std::printf("%s\n", line.c_str());
  std::printf("# summary\n");
  for (const auto &[title, value] : cocoa.Summary()) std::printf("%s: %s\n", title.c_str(), value.c_str());
  std::printf("# dialogs\n");
  for (const std::string &name : shown) std::printf("dialog %s\n", name.c_str());
  if (options.print) std::printf("# print\n%s\n", printed ? "printed" : "refused");
  std::printf("# ticket\n");
  for (const std::string &line : dialog->TicketEntries()) std::printf("%s\n", line.c_str());
  std::printf("# cups options\n");
  for (const auto &[name, value] : dialog->CupsOptions()) std::printf("%s=%s\n", name.c_str(), value.c_str());
  std::printf("# cups option text\n%s\n", dialog->CupsOptionText().c_str());
  if (!ok) {
    std::fprintf(stderr, "pdehost: the panel \"%s\" did not complete: %s\n", options.bundle.c_str(), error.c_str());
    return 2;
  }
  return acted && wrote ? 0 : 2;
}

}  // namespace pdehost
