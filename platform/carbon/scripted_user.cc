// The scripted user: answers modal windows and alerts in the order a test
// queued them, and reports a modal time-out or an unused answer as a test
// failure.
#include "scripted_user.h"
#include "cf_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tessaro::carbon {
namespace {

// Plays the part of a person at modal windows, alerts and file choosers, so that code which blocks
// on them can run in a test. The test queues actions in a ScriptedUser, whose constructor installs
// Hook with the toolkit; Hook matches the window at hand against the next action only and runs it.
// Actions receive a Window, Alert or FileChooser, thin wrappers that find controls by ID and drive
// them through the toolkit's Tessaro calls, reporting errors as non-fatal gtest failures. The
// hook, the failure handler and the time-out are global, so this pointer guards against two users
// at once.
ScriptedUser *g_current = nullptr;

// Depth-first search for an id, any signature when signature is 0.
ControlRef FindAny(ControlRef c, OSType signature, SInt32 id) {
  // The root control is never returned, even if its ID fits, but its subcontrols are still
  // searched. A control is tested before its children, so with duplicate IDs the first in
  // depth-first order wins.
  ControlID cid{};
  ControlKind kind{};
  if (GetControlID(c, &cid) == noErr && GetControlKind(c, &kind) == noErr && cid.id == id &&
      (signature == 0 || cid.signature == signature) && kind.kind != TESSARO_FOURCC('r', 'o', 'o', 't'))
    return c;
  UInt16 n = 0;
  CountSubControls(c, &n);
  // Subcontrol indexes start at 1 in Carbon, hence the inclusive upper bound.
  for (UInt16 i = 1; i <= n; ++i) {
    ControlRef k = nullptr;
    if (GetIndexedSubControl(c, i, &k) == noErr)
      if (ControlRef f = FindAny(k, signature, id)) return f;
  }
  return nullptr;
}

// Calls f on a control and then on everything below it. There is no way to stop early, so a caller
// that wants the first match has to ignore later ones itself.
void Walk(ControlRef c, const std::function<void(ControlRef)> &f) {
  f(c);
  UInt16 n = 0;
  CountSubControls(c, &n);
  for (UInt16 i = 1; i <= n; ++i) {
    ControlRef k = nullptr;
    if (GetIndexedSubControl(c, i, &k) == noErr) Walk(k, f);
  }
}

// Prefers the nib name, since a title may change or be translated. The nib name is borrowed, while
// the title is a copy that has to be released.
std::string WindowName(WindowRef w) {
  if (CFStringRef n = TessaroWindowGetNibName(w)) return tessaro::ToUTF8(n);
  CFStringRef t = nullptr;
  CopyWindowTitleAsCFString(w, &t);
  std::string s = tessaro::ToUTF8(t);
  if (t) CFRelease(t);
  return s;
}

// Turns a toolkit status into a test failure without ending the test. If a window is given and
// isn't visible, the hidden-or-disabled error gets a message blaming the window, as the control
// itself may be fine.
void Expect(OSStatus err, const char *what, WindowRef w = nullptr) {
  if (err == errControlHiddenOrDisabled && w && !IsWindowVisible(w)) {
    ADD_FAILURE() << what << " into window \"" << WindowName(w)
                  << "\", which is not shown: a person can't reach it";
    return;
  }
  EXPECT_EQ(err, noErr) << what << " failed";
}

}  // namespace

// ---- Window ----------------------------------------------------------------------

ControlRef Window::FindQuietly(OSType signature, SInt32 id) const {
  ControlRef root = HIViewGetRoot(window_);
  return root ? FindAny(root, signature, id) : nullptr;
}
ControlRef Window::Find(OSType signature, SInt32 id) const {
  ControlRef c = FindQuietly(signature, id);
  // The failure is non-fatal, so null is still returned and callers have to test for it.
  EXPECT_NE(c, nullptr) << "no control " << id << " in window \"" << WindowName(window_) << "\"";
  return c;
}
// Uses the window's own signature; a signature of 0 matches any.
ControlRef Window::Find(SInt32 id) const { return Find(signature_, id); }

void Window::Click(ControlRef control) {
  // A null control is ignored because Find has already recorded the failure.
  if (!control) return;
  Expect(TessaroClickControl(control), "click", GetControlOwner(control));
}

void Window::PressCommand(UInt32 command) const {
  ControlRef found = nullptr;
  if (ControlRef root = HIViewGetRoot(window_)) {
    Walk(root, [&](ControlRef c) {
      UInt32 cmd = 0;
      // Hidden and disabled controls are passed over, so if two controls share a command, the
      // first usable one is clicked.
      if (!found && GetControlCommandID(c, &cmd) == noErr && cmd == command && IsControlVisible(c) &&
          IsControlEnabled(c))
        found = c;
    });
  }
  EXPECT_NE(found, nullptr) << "no enabled control with that command in \"" << WindowName(window_) << "\"";
  Click(found);
}

void Window::Choose(SInt32 id, SInt32 item) const {
  if (ControlRef c = Find(id)) Expect(TessaroChooseItem(c, item), "choose", GetControlOwner(c));
}
// Clicks only if the state has to change. Any value other than 0 counts as checked, so a mixed
// value of 2 is left alone when on is true.
void Window::SetChecked(SInt32 id, bool on) const {
  ControlRef c = Find(id);
  if (c && (GetControl32BitValue(c) != 0) != on) Click(c);
}
void Window::Type(SInt32 id, const std::string &text) const {
  if (ControlRef c = Find(id)) Expect(TessaroTypeText(c, text.c_str()), "typing", GetControlOwner(c));
}
// Replaces the whole text the way a person would: focus the field, select everything, then type
// over the selection.
void Window::Retype(SInt32 id, const std::string &text) const {
  ControlRef c = Find(id);
  if (!c) return;
  Expect(SetKeyboardFocus(window_, c, kControlFocusNextPart), "focus", window_);
  // 32767 is the largest end a 16-bit selection field can hold, so the selection covers the text
  // without its length being known.
  ControlEditTextSelectionRec all{0, 32767};
  SetControlData(c, 0, kControlEditTextSelectionTag, sizeof all, &all);
  // Typing an empty string would leave the old text in place, so the selection is deleted with a
  // backspace instead.
  if (text.empty()) {
    Expect(TessaroPressKey(window_, kBackspaceCharCode, 0), "delete", window_);
    return;
  }
  Expect(TessaroTypeText(c, text.c_str()), "typing", window_);
}
void Window::Paste(SInt32 id, const std::string &text) const {
  if (ControlRef c = Find(id)) Expect(TessaroPasteText(c, text.c_str()), "paste", window_);
}
void Window::Key(UInt8 ch, UInt32 modifiers) const {
  Expect(TessaroPressKey(window_, ch, modifiers), "key", window_);
}
void Window::ClickArrows(SInt32 id, bool up, int steps) const {
  if (ControlRef c = Find(id))
    Expect(TessaroClickArrows(c, up ? kControlUpButtonPart : kControlDownButtonPart, steps), "arrows", window_);
}
void Window::Close() const { Expect(TessaroCloseWindow(window_), "closing", window_); }

void Window::ClickItem(SInt32 id, DataBrowserItemID item, UInt32 modifiers) const {
  if (ControlRef c = Find(id)) Expect(TessaroDataBrowserClickItem(c, item, modifiers), "row click", GetControlOwner(c));
}
void Window::DoubleClickItem(SInt32 id, DataBrowserItemID item) const {
  if (ControlRef c = Find(id)) Expect(TessaroDataBrowserDoubleClickItem(c, item), "row double click", GetControlOwner(c));
}
void Window::ToggleItem(SInt32 id, DataBrowserItemID item) const {
  if (ControlRef c = Find(id)) Expect(TessaroDataBrowserToggleContainer(c, item), "disclosure click", GetControlOwner(c));
}
// Asks for row 0, 1, 2 and so on until the toolkit reports an error, which marks the end. A
// missing control gives an empty list as well as the failure from Find.
std::vector<DataBrowserItemID> Window::Rows(SInt32 id) const {
  std::vector<DataBrowserItemID> rows;
  ControlRef c = Find(id);
  DataBrowserItemID item = 0;
  for (DataBrowserTableViewRowIndex r = 0; c && GetDataBrowserTableViewItemID(c, r, &item) == noErr; ++r)
    rows.push_back(item);
  return rows;
}
// Keeps the order of the rows on display, not the order of selection. A missing control is
// reported twice, once here and once by Rows.
std::vector<DataBrowserItemID> Window::SelectedRows(SInt32 id) const {
  std::vector<DataBrowserItemID> rows;
  ControlRef c = Find(id);
  for (DataBrowserItemID item : Rows(id))
    if (c && IsDataBrowserItemSelected(c, item)) rows.push_back(item);
  return rows;
}
std::string Window::CellText(SInt32 id, DataBrowserItemID item, DataBrowserPropertyID property) const {
  ControlRef c = Find(id);
  if (!c) return {};
  CFStringRef text = nullptr;
  Expect(TessaroDataBrowserCopyCellText(c, item, property, &text), "reading a cell", GetControlOwner(c));
  std::string s = tessaro::ToUTF8(text);
  if (text) CFRelease(text);
  return s;
}

// A missing control reads as 0, but Find has recorded a failure by then, so the test can't pass on
// that 0.
SInt32 Window::Value(SInt32 id) const {
  ControlRef c = Find(id);
  return c ? GetControl32BitValue(c) : 0;
}
std::string Window::Text(SInt32 id) const {
  ControlRef c = Find(id);
  if (!c) return {};
  CFStringRef s = nullptr;
  // A control that has no such text gives an empty string without a failure, unlike CellText,
  // which reports the error.
  if (GetControlData(c, 0, kControlEditTextCFStringTag, sizeof s, &s, nullptr) != noErr) return {};
  std::string out = tessaro::ToUTF8(s);
  if (s) CFRelease(s);
  return out;
}
std::string Window::Title(SInt32 id) const {
  ControlRef c = Find(id);
  if (!c) return {};
  CFStringRef s = nullptr;
  CopyControlTitleAsCFString(c, &s);
  std::string out = tessaro::ToUTF8(s);
  if (s) CFRelease(s);
  return out;
}
// A missing control counts as not enabled, with a failure from Find.
bool Window::Enabled(SInt32 id) const {
  ControlRef c = Find(id);
  return c && IsControlEnabled(c);
}
bool Window::Visible(SInt32 id) const {
  ControlRef c = Find(id);
  return c && IsControlVisible(c);
}

// ---- Alert ---------------------------------------------------------------------------

AlertType Alert::Type() const { return TessaroAlertGetType(alert_); }
// The message and the explanation are borrowed from the alert, so neither is released.
std::string Alert::Message() const { return tessaro::ToUTF8(TessaroAlertGetMessage(alert_)); }
std::string Alert::Explanation() const { return tessaro::ToUTF8(TessaroAlertGetExplanation(alert_)); }
std::string Alert::ButtonText(DialogItemIndex item) const {
  ControlRef c = nullptr;
  // An item number without a button gives an empty string and no failure, so a test can ask
  // whether a button exists.
  if (GetDialogItemAsControl(alert_, item, &c) != noErr) return {};
  CFStringRef s = nullptr;
  CopyControlTitleAsCFString(c, &s);
  std::string out = tessaro::ToUTF8(s);
  if (s) CFRelease(s);
  return out;
}
void Alert::Press(DialogItemIndex item) const { Expect(TessaroAlertPressItem(alert_, item), "alert button"); }
void Alert::Key(UInt8 ch, UInt32 modifiers) const {
  Expect(TessaroAlertPressKey(alert_, ch, modifiers), "alert key");
}
void Alert::Activate() const { Expect(TessaroAlertActivate(alert_), "alert activation"); }

// ---- ScriptedUser ----------------------------------------------------------------------

ScriptedUser::ScriptedUser() {
  EXPECT_EQ(g_current, nullptr) << "only one ScriptedUser at a time";
  g_current = this;
  // Saved before it is changed, so that the destructor can put it back for the next test.
  old_timeout_ = TessaroGetModalTimeout();
  // The three-second limit applies only if the environment variable is absent; its mere presence,
  // whatever the value, keeps the current time-out.
  if (!std::getenv("TESSARO_MODAL_TIMEOUT")) TessaroSetModalTimeout(3.0);
  // The toolkit holds on to this address until the destructor clears it, so the object must not
  // move while it is installed.
  TessaroSetModalHook(&ScriptedUser::Hook, this);
  TessaroSetFailureHandler(&ScriptedUser::Fail, this);
}

ScriptedUser::~ScriptedUser() {
  // With three answers queued and one used, this reports two left over: a window that the test
  // expected never appeared.
  EXPECT_EQ(next_, answers_.size()) << answers_.size() - next_
                                    << " scripted answer(s) were never used";
  // Both callbacks are cleared because they carry a pointer to this object, which is about to go
  // away.
  TessaroSetModalHook(nullptr, nullptr);
  TessaroSetFailureHandler(nullptr, nullptr);
  TessaroSetModalTimeout(old_timeout_);
  g_current = nullptr;
}

// Without a name, the answer fits whichever plain window comes next. The queueing methods return
// the object itself, so calls can be chained in the order the windows will appear.
ScriptedUser &ScriptedUser::AnswerWindow(std::function<void(Window)> act) {
  Answer a;
  a.window_act = std::move(act);
  answers_.push_back(std::move(a));
  return *this;
}
// The name is compared with WindowName, so it is the nib name if the window has one and the title
// otherwise.
ScriptedUser &ScriptedUser::AnswerWindow(const std::string &name, std::function<void(Window)> act) {
  Answer a;
  a.name = name;
  a.window_act = std::move(act);
  answers_.push_back(std::move(a));
  return *this;
}
ScriptedUser &ScriptedUser::AnswerAlert(DialogItemIndex item) {
  // The item is captured by value, since the action runs long after this call has returned.
  return AnswerAlert([item](Alert a) { a.Press(item); });
}
ScriptedUser &ScriptedUser::AnswerAlert(std::function<void(Alert)> act) {
  Answer a;
  a.alert = true;
  a.alert_act = std::move(act);
  answers_.push_back(std::move(a));
  return *this;
}

ScriptedUser &ScriptedUser::AnswerFileChooser(std::function<void(FileChooser)> act) {
  Answer a;
  a.file = true;
  a.file_act = std::move(act);
  answers_.push_back(std::move(a));
  return *this;
}
ScriptedUser &ScriptedUser::ChooseFile(const std::string &path) {
  // The path is copied into the action for the same reason; a reference could outlive the caller's
  // string.
  return AnswerFileChooser([path](FileChooser f) { f.Choose(path); });
}
ScriptedUser &ScriptedUser::CancelFileChooser() {
  return AnswerFileChooser([](FileChooser f) { f.Cancel(); });
}

// ---- FileChooser ---------------------------------------------------------------------

std::string FileChooser::Location() const {
  CFStringRef s = TessaroNavCopyLocation(window_);
  std::string text = tessaro::ToUTF8(s);
  if (s) CFRelease(s);
  return text;
}
std::string FileChooser::Title() const { return WindowName(window_); }
std::string FileChooser::ActionLabel() const { return tessaro::ToUTF8(TessaroNavGetActionButtonLabel(window_)); }
void FileChooser::Choose(const std::string &path) const {
  OSStatus err = TessaroNavChooseFile(window_, path.c_str());
  // Has its own check instead of Expect, so that the message can give the path and say when the
  // file doesn't exist.
  EXPECT_EQ(err, noErr) << "choosing \"" << path << "\" in the file chooser"
                        << (err == fnfErr ? ": there is no such file" : "");
}
void FileChooser::Cancel() const { Expect(TessaroNavCancel(window_), "cancelling the file chooser", window_); }

void ScriptedUser::SetTimeout(double seconds) { TessaroSetModalTimeout(seconds); }
size_t ScriptedUser::Pending() const { return answers_.size() - next_; }

// Called by the toolkit for a modal window, with the kind telling alerts (2) and file choosers (3)
// from other windows. Returns true only if an answer was run; false leaves both the window and the
// queue as they were.
Boolean ScriptedUser::Hook(UInt32 kind, WindowRef window, void *context) {
  auto *self = static_cast<ScriptedUser *>(context);
  bool is_alert = kind == 2;
  bool is_file = kind == 3;
  EventTargetRef target = GetWindowEventTarget(window);
  bool first_time = std::find(self->seen_windows_.begin(), self->seen_windows_.end(), target) ==
                    self->seen_windows_.end();
  // The hook may be called again for the same window, so each is logged once. Logging comes before
  // matching, so windows that nobody answers are listed too; file choosers are listed among the
  // windows.
  if (first_time) {
    self->seen_windows_.push_back(target);
    if (is_alert) self->alerts_seen_.push_back(tessaro::ToUTF8(TessaroAlertGetMessage(GetDialogFromWindow(window))));
    else self->windows_seen_.push_back(WindowName(window));
  }
  if (self->next_ >= self->answers_.size()) return false;
  Answer &a = self->answers_[self->next_];
  // Answers are used strictly in order and none is skipped. If the next one is for an alert and a
  // plain window is open, nothing happens, even if a later answer would fit.
  if (a.alert != is_alert || a.file != is_file) return false;
  if (!is_alert && !is_file && !a.name.empty() && a.name != WindowName(window)) return false;
  // Move the answer out first: its action may open nested windows that
  // take the following answers.
  Answer answer = std::move(a);
  // The index moves on before the action runs. If the first answer opens an alert, the nested call
  // to Hook finds next_ at 1 and takes the second answer instead of the first one again.
  self->next_++;
  if (is_alert) answer.alert_act(Alert(GetDialogFromWindow(window)));
  else if (is_file) answer.file_act(FileChooser(window));
  else answer.window_act(Window(window));
  return true;
}

// Makes a failure raised by the toolkit count against the running test. The context isn't needed.
void ScriptedUser::Fail(const char *message, void *) { ADD_FAILURE() << message; }

}  // namespace tessaro::carbon
