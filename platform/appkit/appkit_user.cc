// The scripted user of the Cocoa-like layer.
#include "appkit_user.h"

#include <gtest/gtest.h>

#include "carbon.h"

namespace appkit_user {

using namespace appkit;

namespace {
// Plays queued answers into modal runs and reports mishaps as non-fatal gtest failures, so the
// test body carries on. While a ScriptedUser lives it is the application's modal hook: Hook
// compares the running window or alert with the answer at the head of the queue and, on a match,
// hands that answer an actor. Actors find views by tag, and tagged actions go through Actable,
// which turns away hidden or disabled controls; typing also needs Focus, then uses the window's
// field editor. Hook, failure handler and time-out belong to the shared application, so the
// lifetimes of two ScriptedUsers must not overlap.
std::string NameOf(Window *w) { return w->NibName().empty() ? w->Title() : w->NibName(); }
}  // namespace

// Returns null after recording a failure, also when the actor has no window, so callers must test
// the result.
View *WindowActor::Find(int tag) const {
  View *v = window_ ? window_->ViewWithTag(tag) : nullptr;
  if (!v) ADD_FAILURE() << "window \"" << (window_ ? NameOf(window_) : "") << "\" has no view with tag " << tag;
  return v;
}

Control *WindowActor::Actable(int tag, const char *action) const {
  // dynamic_cast passes a null through, so a missing tag records two failures: Find's and the one
  // below, which names the action.
  Control *c = dynamic_cast<Control *>(Find(tag));
  if (!c) {
    ADD_FAILURE() << "cannot " << action << " tag " << tag << ": no control";
    return nullptr;
  }
  if (!c->CanBeActedOn()) {
    ADD_FAILURE() << "cannot " << action << " tag " << tag << ": hidden or disabled";
    return nullptr;
  }
  return c;
}

void WindowActor::Press(int tag) const {
  if (Control *c = Actable(tag, "press")) c->PerformClick();
}

void WindowActor::PressTitle(const std::string &title) const {
  // The predicate accepts only views that dynamic_cast to Button, which is what makes the
  // static_cast of the result valid. Buttons that cannot be acted on are passed over, so a hidden
  // one does not mask a usable one with the same title.
  Button *b = window_ ? static_cast<Button *>(window_->ContentView()->FindView([&title](View *v) {
    Button *button = dynamic_cast<Button *>(v);
    return button && button->Title() == title && button->CanBeActedOn();
  }))
                      : nullptr;
  if (!b) {
    ADD_FAILURE() << "no button \"" << title << "\" to press";
    return;
  }
  b->PerformClick();
}

void WindowActor::Choose(int tag, int index) const {
  Control *c = Actable(tag, "choose in");
  if (!c) return;
  // Stays false for a control that is neither a pop-up nor a matrix, so that case is reported like
  // a refused index.
  bool ok = false;
  if (auto *p = dynamic_cast<PopUpButton *>(c)) ok = p->ChooseItem(index);
  else if (auto *m = dynamic_cast<Matrix *>(c)) ok = m->ClickRow(index);
  if (!ok) ADD_FAILURE() << "cannot choose item " << index << " of tag " << tag;
}

void WindowActor::SetChecked(int tag, bool on) const {
  Control *c = Actable(tag, "check");
  auto *b = dynamic_cast<Button *>(c);
  if (!b) return;
  // Goes through PerformClick, like Press, instead of setting the state; a box already as wanted
  // gets no click.
  if ((b->State() == kStateOn) != on) b->PerformClick();
}

TextField *WindowActor::Focus(int tag) const {
  auto *f = dynamic_cast<TextField *>(Actable(tag, "type into"));
  if (!f) return nullptr;
  if (!window_->MakeFirstResponder(f)) {
    ADD_FAILURE() << "tag " << tag << " does not take the keyboard";
    return nullptr;
  }
  return f;
}

void WindowActor::Type(int tag, const std::string &utf8) const {
  if (!Focus(tag)) return;
  // Key by key, one UTF-8 sequence at a time.
  for (size_t i = 0; i < utf8.size();) {
    // Takes the lead byte plus the continuation bytes (10xxxxxx) after it. "é" is C3 A9: A9 & C0
    // is 80, so n becomes 2 and both bytes go in as one key; "a" stays at 1.
    size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    window_->GetFieldEditor().InsertText(utf8.substr(i, n));
    i += n;
  }
}

void WindowActor::Retype(int tag, const std::string &utf8) const {
  if (!Focus(tag)) return;
  // Type calls Focus again, so this selection has to survive a second MakeFirstResponder on the
  // same field; the first character typed then replaces it.
  window_->GetFieldEditor().SelectAll();
  // With empty text Type inserts nothing, so the selection has to be deleted here.
  if (utf8.empty()) window_->GetFieldEditor().DeleteBackward();
  Type(tag, utf8);
}

void WindowActor::Key(const std::string &key) const {
  if (!window_->PerformKeyEquivalent(key)) ADD_FAILURE() << "no button answers that key";
}

void WindowActor::ClickRow(int tag, int row) const {
  auto *t = dynamic_cast<TableView *>(Actable(tag, "click in"));
  if (t && !t->ClickRow(row)) ADD_FAILURE() << "cannot click row " << row << " of tag " << tag;
}

void WindowActor::DoubleClickRow(int tag, int row) const {
  auto *t = dynamic_cast<TableView *>(Actable(tag, "double-click in"));
  if (t && !t->DoubleClickRow(row)) ADD_FAILURE() << "cannot double-click row " << row << " of tag " << tag;
}

void WindowActor::Close() const {
  if (window_) window_->PerformClose();
}

long WindowActor::Value(int tag) const {
  auto *c = dynamic_cast<Control *>(Find(tag));
  return c ? c->IntValue() : 0;
}

std::string WindowActor::Text(int tag) const {
  View *v = Find(tag);
  // Tried before the general Control case so that the mask is returned, not the field's
  // StringValue.
  if (auto *s = dynamic_cast<SecureTextField *>(v)) return s->Secret().Mask();
  if (auto *c = dynamic_cast<Control *>(v)) return c->StringValue();
  if (auto *b = dynamic_cast<Box *>(v)) return b->Title();
  return std::string();
}

std::string WindowActor::Title(int tag) const {
  View *v = Find(tag);
  if (auto *b = dynamic_cast<Button *>(v)) return b->Title();
  if (auto *b = dynamic_cast<Box *>(v)) return b->Title();
  if (auto *p = dynamic_cast<PopUpButton *>(v)) return p->TitleOfSelectedItem();
  return std::string();
}

bool WindowActor::Enabled(int tag) const {
  auto *c = dynamic_cast<Control *>(Find(tag));
  return c && c->IsEnabled();
}

bool WindowActor::Visible(int tag) const {
  View *v = Find(tag);
  return v && !v->IsHiddenOrHasHiddenAncestor();
}

void AlertActor::Press(const std::string &title) const { WindowActor(alert_->GetWindow()).PressTitle(title); }

// Zero-based: index 0 presses the button tagged kAlertFirstButtonTag.
void AlertActor::PressIndex(int index) const { WindowActor(alert_->GetWindow()).Press(kAlertFirstButtonTag + index); }

// ---- ScriptedUser ---------------------------------------------------------------------

ScriptedUser::ScriptedUser() {
  oldTimeout_ = TessaroGetModalTimeout();
  TessaroSetModalTimeout(3);
  // The hook captures this, so the object must stay at one address (copying is deleted) and the
  // destructor must remove the hook.
  Application::Shared().SetModalHook(
      [this](Application::RunKind kind, Window *window, bool first) { return Hook(kind, window, first); });
  Application::Shared().SetFailureHandler([](const std::string &message) { ADD_FAILURE() << message; });
}

ScriptedUser::~ScriptedUser() {
  Application::Shared().SetModalHook(nullptr);
  Application::Shared().SetFailureHandler(nullptr);
  TessaroSetModalTimeout(oldTimeout_);
  // Counts what is left only after the shared settings are put back.
  if (Pending() > 0) ADD_FAILURE() << Pending() << " scripted answer(s) were never used";
}

ScriptedUser &ScriptedUser::AnswerWindow(std::function<void(WindowActor)> act) {
  answers_.push_back(Answer{false, "", std::move(act), nullptr});
  return *this;
}

ScriptedUser &ScriptedUser::AnswerWindow(const std::string &name, std::function<void(WindowActor)> act) {
  answers_.push_back(Answer{false, name, std::move(act), nullptr});
  return *this;
}

ScriptedUser &ScriptedUser::AnswerAlert(const std::string &buttonTitle) {
  return AnswerAlert([buttonTitle](AlertActor a) { a.Press(buttonTitle); });
}

ScriptedUser &ScriptedUser::AnswerAlert(std::function<void(AlertActor)> act) {
  answers_.push_back(Answer{true, "", nullptr, std::move(act)});
  return *this;
}

void ScriptedUser::SetTimeout(double seconds) { TessaroSetModalTimeout(seconds); }

bool ScriptedUser::Hook(Application::RunKind kind, Window *window, bool first) {
  Alert *alert = kind == Application::kAlertRun ? Alert::Current() : nullptr;
  // A run can call the hook repeatedly; only its first call records the window or alert, so each
  // run appears once in the lists.
  if (first) {
    if (alert) alertsSeen_.push_back(alert->MessageText() + (alert->InformativeText().empty() ? "" : "\n" + alert->InformativeText()));
    else windowsSeen_.push_back(NameOf(window));
  }
  // False means that nothing was done for this run. Only the head of the queue is considered: an
  // answer that does not match stays there and blocks those behind it.
  if (next_ >= answers_.size()) return false;
  Answer &answer = answers_[next_];
  if (answer.alert != (alert != nullptr)) return false;
  if (!answer.alert && !answer.name.empty() && answer.name != window->NibName() && answer.name != window->Title())
    return false;
  // Must advance before the answer runs: pressing a button may open another modal run, which
  // enters Hook again and needs the next answer, not this one.
  ++next_;
  // The answer may queue further answers; keep a copy of it.
  Answer act = answer;
  if (act.alert) act.alertAct(AlertActor(alert));
  else act.windowAct(WindowActor(window));
  return true;
}

}  // namespace appkit_user
