// The scripted user of the Cocoa-like layer: tests drive windows as a person
// would.
//
//   appkit_user::ScriptedUser user;                // one per test, on the stack
//   user.AnswerWindow("Secure1M", [](appkit_user::WindowActor w) {
//     w.Type(4002, "Suzuki");                      // views by tag
//     w.Press(4201);                               // OK
//   });
//   user.AnswerAlert("OK");                        // the alert's button title
//   ... run the code that opens the dialog ...
//
// Each modal run takes the next queued answer when it starts, and again
// whenever it is idle and still running (a dialog that refuses OK can take a
// second answer). A named answer matches only a window from the nib window of
// that name (or titled so); alerts take only alert answers. A run with no
// answer fails the test after the time-out; answers left unused when the
// ScriptedUser is destroyed fail the test too.
//
// Include as "appkit_user.h" (include dir platform/appkit).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "appkit.h"

namespace appkit_user {

// A window as a person sees it; every action fails the test (and does
// nothing) when the view is missing, hidden or disabled.
class WindowActor {
 public:
  explicit WindowActor(appkit::Window *window) : window_(window) {}
  appkit::Window *window() const { return window_; }

  appkit::View *Find(int tag) const;
  template <typename T>
  T *FindAs(int tag) const {
    return dynamic_cast<T *>(Find(tag));
  }

  // Clicks a button (push, check box, radio).
  void Press(int tag) const;
  // Clicks the first button with that title that a person can click.
  void PressTitle(const std::string &title) const;
  // Pop-up item or matrix row (0-based).
  void Choose(int tag, int index) const;
  // Clicks the check box when its state differs.
  void SetChecked(int tag, bool on) const;
  // Clicks into the field and types at the end of its text.
  void Type(int tag, const std::string &utf8) const;
  // Clicks into the field, selects all and types over it.
  void Retype(int tag, const std::string &utf8) const;
  // Return ("\r") or Escape ("\x1b").
  void Key(const std::string &key) const;
  void ClickRow(int tag, int row) const;
  void DoubleClickRow(int tag, int row) const;
  void Close() const;

  // What a person sees.
  long Value(int tag) const;
  std::string Text(int tag) const;  // shown text: a secure field shows its mask
  std::string Title(int tag) const;
  bool Enabled(int tag) const;
  bool Visible(int tag) const;

 private:
  appkit::Control *Actable(int tag, const char *action) const;
  // Clicks into the field (the field editor takes it); NULL and a failure when it cannot.
  appkit::TextField *Focus(int tag) const;
  appkit::Window *window_;
};

// A running alert.
class AlertActor {
 public:
  explicit AlertActor(appkit::Alert *alert) : alert_(alert) {}
  std::string Message() const { return alert_->MessageText(); }
  std::string Informative() const { return alert_->InformativeText(); }
  void Press(const std::string &title) const;
  void PressIndex(int index) const;

 private:
  appkit::Alert *alert_;
};

class ScriptedUser {
 public:
  ScriptedUser();
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser &) = delete;
  ScriptedUser &operator=(const ScriptedUser &) = delete;

  ScriptedUser &AnswerWindow(std::function<void(WindowActor)> act);
  ScriptedUser &AnswerWindow(const std::string &name, std::function<void(WindowActor)> act);
  // Press the alert's button with that title.
  ScriptedUser &AnswerAlert(const std::string &buttonTitle);
  ScriptedUser &AnswerAlert(std::function<void(AlertActor)> act);

  void SetTimeout(double seconds);
  size_t Pending() const { return answers_.size() - next_; }
  // Message and informative text of every alert seen, in order.
  const std::vector<std::string> &AlertsSeen() const { return alertsSeen_; }
  // Nib window name (or title) of every modal window seen, in order.
  const std::vector<std::string> &WindowsSeen() const { return windowsSeen_; }

 private:
  struct Answer {
    bool alert = false;
    std::string name;
    std::function<void(WindowActor)> windowAct;
    std::function<void(AlertActor)> alertAct;
  };
  bool Hook(appkit::Application::RunKind kind, appkit::Window *window, bool first);

  std::vector<Answer> answers_;
  size_t next_ = 0;
  std::vector<std::string> alertsSeen_;
  std::vector<std::string> windowsSeen_;
  double oldTimeout_ = 0;
};

}  // namespace appkit_user
