// Windows, the first responder, app-modal runs, alerts and the wait window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "appkit.h"
#include "carbon.h"

namespace appkit {

// ---- Window -------------------------------------------------------------------------

Window::Window(NSRect frame, const std::string &title)
    : title_(title), frame_(frame), content_(std::make_unique<View>(NSMakeRect(0, 0, frame.size.width, frame.size.height))) {
  CheckMainThread("initWithContentRect:");
  // This back link is what GetWindow finds from any view in the tree, and the application's list
  // holds the bare pointer. The destructor undoes both.
  content_->window_ = this;
  Application::Shared().windows_.push_back(this);
}

Window::~Window() {
  Application &app = Application::Shared();
  // A run on a window that goes away ends.
  for (auto *run : app.runs_)
    if (run->window == this && !run->stopped) {
      run->stopped = true;
      run->code = kModalResponseAbort;
      // For a run still going, the null window keeps RunModalForWindow from ordering out a
      // destroyed window once its loop ends.
      run->window = nullptr;
    }
  // The edit is dropped rather than ended: End would store text into a field that is about to be
  // destroyed. The text is still wiped.
  fieldEditor_.field_ = nullptr;
  WipeString(&fieldEditor_.text_);
  firstResponder_ = nullptr;
  // Unlinked before the views are destroyed, so their destructors find no window and leave this
  // half-destroyed one alone.
  content_->window_ = nullptr;
  content_.reset();
  auto &list = app.windows_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == this) {
      list.erase(it);
      break;
    }
}

void Window::SetFrame(NSRect frame) {
  frame_ = frame;
  content_->SetFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
  ++draws_;
}

void Window::MakeKeyAndOrderFront() {
  CheckMainThread("makeKeyAndOrderFront:");
  visible_ = true;
  ++draws_;
}

void Window::OrderOut() {
  CheckMainThread("orderOut:");
  // Ends a running edit, so text typed before closing is stored in its field.
  MakeFirstResponder(nullptr);
  visible_ = false;
}

bool Window::PerformClose() {
  if (delegate_ && !delegate_->WindowShouldClose(this)) return false;
  Application &app = Application::Shared();
  // Only the innermost modal run is ended here; a window whose run lies further out is hidden
  // while that run goes on.
  if (app.ModalWindow() == this) app.AbortModal();
  OrderOut();
  return true;
}

// The order matters: the new responder is asked first, so a refusal leaves the old one in place,
// as does an old one that will not resign. If the new one fails in BecomeFirstResponder, the old
// has already resigned and the window ends up with no first responder.
bool Window::MakeFirstResponder(Responder *responder) {
  CheckMainThread("makeFirstResponder:");
  if (responder == firstResponder_) return true;
  if (responder && !responder->AcceptsFirstResponder()) return false;
  if (firstResponder_ && !firstResponder_->ResignFirstResponder()) return false;
  firstResponder_ = nullptr;
  if (responder && !responder->BecomeFirstResponder()) return false;
  firstResponder_ = responder;
  return true;
}

Button *Window::ButtonWithKeyEquivalent(const std::string &key) {
  // An empty key would match buttons whose key equivalent is empty.
  if (key.empty()) return nullptr;
  return static_cast<Button *>(content_->FindView(
      [&key](View *v) {
        Button *b = dynamic_cast<Button *>(v);
        // Being usable is part of the match, so a disabled button does not hide a later one with
        // the same key. The cast above relies on only buttons matching.
        return b && b->KeyEquivalent() == key && b->CanBeActedOn();
      },
      false));
}

bool Window::PerformKeyEquivalent(const std::string &key) {
  Button *b = ButtonWithKeyEquivalent(key);
  return b && b->PerformClick();
}

// ---- Application --------------------------------------------------------------------

namespace {
// Held for each access to Tasks(). As function-local statics, both are built on first use,
// whatever order other files' globals start in.
std::mutex &TaskMutex() {
  static std::mutex m;
  return m;
}
std::deque<std::function<void()>> &Tasks() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}
}  // namespace

Application &Application::Shared() {
  static Application app;
  return app;
}

// Can be null during a run too, when the run's window has been destroyed.
Window *Application::ModalWindow() const { return runs_.empty() ? nullptr : runs_.back()->window; }

void Application::StopModalWithCode(ModalResponse code) {
  CheckMainThread("stopModalWithCode:");
  if (runs_.empty()) return;
  // Only marks the innermost run; its loop notices at the next check, and outer runs keep going.
  runs_.back()->stopped = true;
  runs_.back()->code = code;
}

// There is no main-thread check because other threads hand work over this way; the task itself
// runs in DeliverPostedTasks on the main thread.
void Application::PostTask(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(TaskMutex());
  Tasks().push_back(std::move(task));
}

size_t Application::DeliverPostedTasks() {
  CheckMainThread("DeliverPostedTasks");
  size_t n = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(TaskMutex());
      if (Tasks().empty()) return n;
      // The task leaves the queue and the lock is released before it runs. It may therefore post
      // more tasks, which this same call delivers, or start a modal run that empties the queue,
      // without a deadlock or a second delivery.
      task = std::move(Tasks().front());
      Tasks().pop_front();
    }
    task();
    ++n;
  }
}

// Returns only if a failure handler is set, so callers must still recover afterwards, as
// RunModalForWindow does by aborting its run.
void Application::ReportFailure(const std::string &message) {
  if (failure_) {
    failure_(message);
    return;
  }
  std::fprintf(stderr, "appkit: %s\n", message.c_str());
  std::abort();
}

ModalResponse Application::RunModalForWindow(Window *window, RunKind kind) {
  CheckMainThread("runModalForWindow:");
  if (!window) return kModalResponseAbort;
  Run run{window};
  // The run lives on this stack frame and runs_ only points to it, so it must be popped before
  // returning. Nested runs end innermost first.
  runs_.push_back(&run);
  window->MakeKeyAndOrderFront();
  const double timeout = TessaroGetModalTimeout();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  bool firstAsk = true;
  while (!run.stopped) {
    bool acted = false;
    if (hook_) acted = hook_(kind, window, firstAsk);
    firstAsk = false;
    if (run.stopped) break;
    if (DeliverPostedTasks() > 0 || acted) {
      // The time-out measures idle time, not total time. With a limit of 2 seconds, a task
      // delivered at 1.5 moves the deadline to 3.5.
      deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ReportFailure("modal run of window \"" + (window->NibName().empty() ? window->Title() : window->NibName()) +
                    "\" ended by the time-out: nothing answered it");
      run.stopped = true;
      run.code = kModalResponseAbort;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  runs_.pop_back();
  if (run.window) run.window->OrderOut();
  return run.code;
}

// ---- Alert --------------------------------------------------------------------------

namespace {
std::vector<Alert *> &RunningAlerts() {
  static std::vector<Alert *> alerts;
  return alerts;
}
}  // namespace

Alert::Alert() : window_(std::make_unique<Window>(NSMakeRect(520, 300, 420, 150), "")) {
  window_->SetNibName("Alert");
  auto message = std::make_unique<TextField>(NSMakeRect(80, 16, 320, 20));
  message->SetTag(kAlertMessageTag);
  message->SetFont(Font::BoldSystem());
  window_->ContentView()->AddSubview(std::move(message));
  auto info = std::make_unique<TextField>(NSMakeRect(80, 44, 320, 40));
  info->SetTag(kAlertInformativeTag);
  info->SetFont(Font::System(11));
  window_->ContentView()->AddSubview(std::move(info));
}

Alert::~Alert() = default;

Button *Alert::AddButtonWithTitle(const std::string &title) {
  auto button = std::make_unique<Button>(NSMakeRect(0, 0, 90, 24));
  button->SetTitle(title);
  // The count is taken before the button joins buttons_, so the first button gets offset 0 in both
  // tag and response, and the third gets 2.
  button->SetTag(kAlertFirstButtonTag + ButtonCount());
  // The first button takes Return even if its title is "Cancel"; Escape goes only to a later
  // button of that title.
  if (buttons_.empty()) button->SetKeyEquivalent("\r");
  else if (title == "Cancel") button->SetKeyEquivalent("\x1b");
  Button *raw = button.get();
  const int index = ButtonCount();
  raw->SetAction([index](Control *) {
    Application::Shared().StopModalWithCode(kAlertFirstButtonReturn + index);
  });
  window_->ContentView()->AddSubview(std::move(button));
  buttons_.push_back(raw);
  return raw;
}

void Alert::Layout() {
  static_cast<TextField *>(window_->ViewWithTag(kAlertMessageTag))->SetStringValue(message_);
  static_cast<TextField *>(window_->ViewWithTag(kAlertInformativeTag))->SetStringValue(informative_);
  // Buttons right to left, the first at the right edge.
  double x = 420 - 20 - 90;
  for (Button *b : buttons_) {
    // The left edges come out at 310, 210, 110 and 10, which fills the 420 width with four
    // buttons.
    b->SetFrame(NSMakeRect(x, 110, 90, 24));
    x -= 100;
  }
}

ModalResponse Alert::RunModal() {
  if (buttons_.empty()) AddButtonWithTitle("OK");
  // The texts are copied into the fields here, so message changes made during the run show up only
  // at the next one.
  Layout();
  RunningAlerts().push_back(this);
  ModalResponse r = Application::Shared().RunModalForWindow(window_.get(), Application::kAlertRun);
  RunningAlerts().pop_back();
  return r;
}

Alert *Alert::Current() { return RunningAlerts().empty() ? nullptr : RunningAlerts().back(); }

// ---- WaitWindow ---------------------------------------------------------------------

WaitWindow::WaitWindow() : window_(std::make_unique<Window>(NSMakeRect(560, 380, 320, 100), "")) {
  window_->SetNibName("Wait");
  auto text = std::make_unique<TextField>(NSMakeRect(20, 20, 280, 20));
  text->SetTag(kMessageTag);
  window_->ContentView()->AddSubview(std::move(text));
  auto cancel = std::make_unique<Button>(NSMakeRect(210, 60, 90, 24));
  cancel->SetTitle("Cancel");
  cancel->SetTag(kCancelTag);
  cancel->SetKeyEquivalent("\x1b");
  // Cancelling only sets a flag; the window stays up until End. The action holds this object's
  // address, so the object must stay where it is.
  cancel->SetAction([this](Control *) { cancelled_ = true; });
  window_->ContentView()->AddSubview(std::move(cancel));
}

WaitWindow::~WaitWindow() = default;

void WaitWindow::Start(Window *parent, const std::string &message, bool cancellable) {
  cancelled_ = false;
  static_cast<TextField *>(window_->ViewWithTag(kMessageTag))->SetStringValue(message);
  // Hiding the button also disables Escape, since the key lookup skips hidden views.
  window_->ViewWithTag(kCancelTag)->SetHidden(!cancellable);
  if (parent) {
    // Centred over the parent.
    NSRect p = parent->Frame();
    NSRect f = window_->Frame();
    // For a parent at (100, 100) sized 800 by 600, this 320 by 100 window lands at (340, 350).
    // Without a parent it keeps its last position.
    window_->SetFrame(NSMakeRect(p.origin.x + (p.size.width - f.size.width) / 2,
                                 p.origin.y + (p.size.height - f.size.height) / 2, f.size.width, f.size.height));
  }
  window_->MakeKeyAndOrderFront();
}

void WaitWindow::End() { window_->OrderOut(); }

}  // namespace appkit
