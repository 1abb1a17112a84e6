// The scripted user: tests drive the interface as a person would.
//
//   tessaro::carbon::ScriptedUser user;           // one per test, on the stack
//   user.AnswerWindow("ImageShift", [](tessaro::carbon::Window w) {
//     w.Type(5001, "12.5");                        // signature: the window's
//     w.Choose(5002, 2);                           // default, see Window
//     w.Press(kHICommandOK);                       // the button with command 'ok  '
//   });
//   user.AnswerAlert(kAlertStdAlertOKButton);
//   ... run the code that opens the dialog ...
//
// Each modal window loop, alert and file chooser takes the next answer queued for it
// when it opens (and again whenever it is idle and still open, so a dialog
// that refuses OK can take a second answer). A window answer with a name
// matches only a modal window created from the nib window of that name (or
// titled so); alerts take only alert answers. A modal loop or alert with no
// answer for it fails the test after the time-out (3 seconds by default;
// SetTimeout or TESSARO_MODAL_TIMEOUT). Answers left unused when the
// ScriptedUser is destroyed fail the test too.
//
// Actions outside modal loops (the print dialog's own window, panes) use
// Window directly: tessaro::carbon::Window(w, 'TSCo').Press(1101).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "carbon.h"

namespace tessaro::carbon {

// A window as a person sees it; every action fails the test (and does
// nothing) when the control is missing, hidden or disabled. Controls are
// looked up by id under the window's signature; signature 0 (the default)
// takes the first control with that id whatever its signature.
class Window {
 public:
  explicit Window(WindowRef window, OSType signature = 0) : window_(window), signature_(signature) {}
  WindowRef ref() const { return window_; }
  Window &Signature(OSType signature) {
    signature_ = signature;
    return *this;
  }

  // The control {signature, id}; NULL (and a test failure) when missing.
  ControlRef Find(SInt32 id) const;
  ControlRef Find(OSType signature, SInt32 id) const;
  // No failure when missing.
  ControlRef FindQuietly(OSType signature, SInt32 id) const;

  // Clicks the control (push buttons, check boxes, radio buttons, ...).
  void Press(SInt32 id) const { Click(Find(id)); }
  // Clicks the first visible, enabled control whose command is command
  // ('ok  ', 'not!', ...).
  void PressCommand(UInt32 command) const;
  // Pop-up item or radio-group item (1-based).
  void Choose(SInt32 id, SInt32 item) const;
  // Clicks the check box when its state differs.
  void SetChecked(SInt32 id, bool on) const;
  // Types into the edit field (key by key, through its key filters).
  void Type(SInt32 id, const std::string &utf8) const;
  // Selects all of the field's text and types over it.
  void Retype(SInt32 id, const std::string &utf8) const;
  void Paste(SInt32 id, const std::string &utf8) const;
  void Key(UInt8 charCode, UInt32 modifiers = 0) const;
  void ClickArrows(SInt32 id, bool up, int steps = 1) const;
  void Close() const;

  // Data browser rows (the browser control id): a click (modifiers cmdKey,
  // shiftKey), a double click, the disclosure triangle, and the rows and cell
  // texts as shown (the item-data callback is asked).
  void ClickItem(SInt32 id, DataBrowserItemID item, UInt32 modifiers = 0) const;
  void DoubleClickItem(SInt32 id, DataBrowserItemID item) const;
  void ToggleItem(SInt32 id, DataBrowserItemID item) const;
  std::vector<DataBrowserItemID> Rows(SInt32 id) const;
  std::vector<DataBrowserItemID> SelectedRows(SInt32 id) const;
  std::string CellText(SInt32 id, DataBrowserItemID item, DataBrowserPropertyID property) const;

  // Reading back what a person sees.
  SInt32 Value(SInt32 id) const;
  std::string Text(SInt32 id) const;   // edit or static text
  std::string Title(SInt32 id) const;  // control title
  bool Enabled(SInt32 id) const;
  bool Visible(SInt32 id) const;

  static void Click(ControlRef control);

 private:
  WindowRef window_;
  OSType signature_;
};

// A running standard alert.
class Alert {
 public:
  explicit Alert(DialogRef alert) : alert_(alert) {}
  DialogRef ref() const { return alert_; }
  AlertType Type() const;
  std::string Message() const;
  std::string Explanation() const;
  std::string ButtonText(DialogItemIndex item) const;  // "" without that button
  void Press(DialogItemIndex item) const;
  void Key(UInt8 charCode, UInt32 modifiers = 0) const;
  void Activate() const;

 private:
  DialogRef alert_;
};

// A running file chooser (Navigation Services' Get File dialog).
class FileChooser {
 public:
  explicit FileChooser(WindowRef window) : window_(window) {}
  WindowRef ref() const { return window_; }
  // The folder it shows ("" when the code set none), its title and its
  // action button label ("" for the default).
  std::string Location() const;
  std::string Title() const;
  std::string ActionLabel() const;
  // Chooses that file (it must exist, as a person can only pick what is
  // there), or cancels.
  void Choose(const std::string &path) const;
  void Cancel() const;

 private:
  WindowRef window_;
};

class ScriptedUser {
 public:
  ScriptedUser();
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser &) = delete;
  ScriptedUser &operator=(const ScriptedUser &) = delete;

  // Any modal window.
  ScriptedUser &AnswerWindow(std::function<void(Window)> act);
  // The modal window of that nib window name (or title).
  ScriptedUser &AnswerWindow(const std::string &name, std::function<void(Window)> act);
  // Press that alert button.
  ScriptedUser &AnswerAlert(DialogItemIndex item);
  ScriptedUser &AnswerAlert(std::function<void(Alert)> act);
  // The next file chooser.
  ScriptedUser &AnswerFileChooser(std::function<void(FileChooser)> act);
  ScriptedUser &ChooseFile(const std::string &path);
  ScriptedUser &CancelFileChooser();

  void SetTimeout(double seconds);
  // Answers not used yet.
  size_t Pending() const;
  // Messages of every alert seen, in order (for assertions).
  const std::vector<std::string> &AlertsSeen() const { return alerts_seen_; }
  // Names (nib window name or title) of every modal window seen, in order.
  const std::vector<std::string> &WindowsSeen() const { return windows_seen_; }

 private:
  struct Answer {
    bool alert = false;
    bool file = false;
    std::function<void(FileChooser)> file_act;
    std::string name;
    std::function<void(Window)> window_act;
    std::function<void(Alert)> alert_act;
  };
  static Boolean Hook(UInt32 kind, WindowRef window, void *self);
  static void Fail(const char *message, void *self);

  std::vector<Answer> answers_;
  size_t next_ = 0;
  std::vector<std::string> alerts_seen_;
  std::vector<std::string> windows_seen_;
  // By event target: unlike a WindowRef, never reused by a later window.
  std::vector<EventTargetRef> seen_windows_;
  double old_timeout_ = 0;
};

}  // namespace tessaro::carbon
