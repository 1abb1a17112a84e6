// Headless Cocoa-like layer for the 64-bit panel: objects with run-time class
// names, views and windows, buttons, check boxes, radio matrices, pop-up
// buttons, text and secure text fields, image views, boxes, fonts, first
// responder and field editor, table and outline views with data sources and
// delegates, alerts, app-modal runs that nest, the wait window, nib files and
// drawing a window to an image.
//
// Nothing is shown on a screen. Views keep the state a person sees (frames,
// titles, values, enabled and hidden states); tests drive them through
// appkit_user.h as a person would, through the same calls a click or a key
// makes.
//
// Coordinates: frames are in the superview's coordinates with the origin at
// the top-left corner (flipped views throughout); a window's frame is in
// screen coordinates, its content view starts at (0, 0).
//
// Threads: everything runs on the main thread (the first thread that used
// the layer), except Application::PostTask. In strict mode a call from
// another thread fails the run.
//
// Modal runs: RunModalForWindow (and Alert::RunModal) first let the scripted
// user answer (SetModalHook); while nothing stops the run it delivers posted
// tasks and asks the hook again. When nothing stops it within the modal
// time-out of the toolbox (TessaroGetModalTimeout, so one setting governs both
// families), the failure handler is called and the run ends with
// kModalResponseAbort. Runs nest: a run started inside another ends first.
//
// Include as "appkit.h" (include dir platform/appkit).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "graphics.h"
#include "secure_string.h"

namespace appkit {

typedef CGRect NSRect;
typedef CGPoint NSPoint;
typedef CGSize NSSize;
inline NSRect NSMakeRect(double x, double y, double w, double h) { return CGRectMake(x, y, w, h); }

typedef long ModalResponse;
inline constexpr ModalResponse kModalResponseStop = -1000;
inline constexpr ModalResponse kModalResponseAbort = -1001;
inline constexpr ModalResponse kModalResponseContinue = -1002;
inline constexpr ModalResponse kModalResponseOK = 1;
inline constexpr ModalResponse kModalResponseCancel = 0;
inline constexpr ModalResponse kAlertFirstButtonReturn = 1000;

// ---------------------------------------------------------------------------
// Objects and the class registry

class Object;
using ObjectFactory = std::function<std::unique_ptr<Object>()>;

// A run-time class: its name, its parent's name ("" for a root class) and a
// factory (none for classes that cannot be made by name).
struct ClassInfo {
  std::string name;
  std::string parent;
  ObjectFactory factory;
};

// Names to classes, as the platform's run-time does. Registering a name twice
// keeps the first registration and answers false.
class ClassRegistry {
 public:
  static bool Register(const std::string &name, const std::string &parent, ObjectFactory factory);
  // NULL for an unknown name.
  static const ClassInfo *Find(const std::string &name);
  // A new object of the named class (its run-time name set), or NULL for an
  // unknown name or a class without factory.
  static std::unique_ptr<Object> Create(const std::string &name);
  // True when cls is ancestor or equal to name along the parent chain.
  static bool IsSubclass(const std::string &name, const std::string &ancestor);
  static void Unregister(const std::string &name);  // tests
};

class Object {
 public:
  Object() = default;
  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;
  virtual ~Object() = default;

  // The run-time class name: the one it was made by, else the C++ class's
  // default (BaseClassName).
  const std::string &ClassName() const { return className_.empty() ? BaseName() : className_; }
  void SetClassName(const std::string &name) { className_ = name; }
  // True when the run-time class is, or descends from, the named class.
  bool IsKindOfClass(const std::string &name) const;
  // A short text for debugging; never holds a secret.
  virtual std::string Description() const { return "<" + ClassName() + ">"; }
  // The object as the named protocol (an abstract interface the caller
  // knows by that name), NULL when it does not conform. Across loaded
  // bundles this stands where a cast could not reach.
  virtual void *QueryProtocol(const std::string &name) {
    (void)name;
    return nullptr;
  }

 protected:
  virtual const std::string &BaseName() const;

 private:
  std::string className_;
};

// ---------------------------------------------------------------------------
// Fonts

struct Font {
  std::string family = "DejaVu Sans";
  double size = 13;
  bool bold = false;
  static Font System(double size = 13) { return Font{"DejaVu Sans", size, false}; }
  static Font BoldSystem(double size = 13) { return Font{"DejaVu Sans", size, true}; }
  // Width of a text in this font, in points (fontconfig's DejaVu Sans).
  double WidthOf(const std::string &utf8) const;
};

// ---------------------------------------------------------------------------
// Views

class Window;
class Painter;

class Responder : public Object {
 public:
  virtual bool AcceptsFirstResponder() const { return false; }
  // Called when the window makes it (or stops it being) the first responder;
  // answering false refuses.
  virtual bool BecomeFirstResponder() { return true; }
  virtual bool ResignFirstResponder() { return true; }
};

class View : public Responder {
 public:
  explicit View(NSRect frame = CGRectZero) : frame_(frame) {}
  ~View() override;

  NSRect Frame() const { return frame_; }
  void SetFrame(NSRect frame) { frame_ = frame; }
  void SetFrameOrigin(NSPoint origin) { frame_.origin = origin; }
  // The frame in the window's content coordinates.
  NSRect FrameInWindow() const;

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  // Hidden itself or inside a hidden view.
  bool IsHiddenOrHasHiddenAncestor() const;
  const std::string &ToolTip() const { return toolTip_; }
  void SetToolTip(const std::string &text) { toolTip_ = text; }
  const Font &GetFont() const { return font_; }
  void SetFont(const Font &font) { font_ = font; }

  View *Superview() const { return superview_; }
  Window *GetWindow() const;
  const std::vector<std::unique_ptr<View>> &Subviews() const { return subviews_; }
  // Adds and owns the view; returns it.
  View *AddSubview(std::unique_ptr<View> view);
  template <typename T>
  T *Add(std::unique_ptr<T> view) {
    T *raw = view.get();
    AddSubview(std::move(view));
    return raw;
  }
  // Takes the view out of its superview and hands it back.
  std::unique_ptr<View> RemoveFromSuperview();
  // This view or the first descendant (depth-first) with the tag; NULL when none.
  View *ViewWithTag(int tag);
  // This view or the first descendant (depth-first) that matches; hidden
  // views and what they hold are skipped unless withHidden.
  View *FindView(const std::function<bool(View *)> &match, bool withHidden = true);

  // Drawing: the view's own look, then its subviews (the window does that).
  virtual void Draw(Painter &painter) const;

  // Marked by any change a person would see; the window counts redraws.
  void SetNeedsDisplay();

 protected:
  friend class Window;
  Window *window_ = nullptr;  // set on the content view only

 private:
  NSRect frame_;
  int tag_ = 0;
  bool hidden_ = false;
  std::string toolTip_;
  Font font_;
  View *superview_ = nullptr;
  std::vector<std::unique_ptr<View>> subviews_;
};

class Control;
// The target-action of a control: what its click or edit sends.
using Action = std::function<void(Control *sender)>;

class Control : public View {
 public:
  using View::View;
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, shown and in a window: what a person can act on.
  bool CanBeActedOn() const;

  void SetAction(Action action) { action_ = std::move(action); }
  bool HasAction() const { return static_cast<bool>(action_); }
  // Sends the action (when there is one); true when sent.
  bool SendAction();

  // The value as number and text; each control says what they mean.
  virtual long IntValue() const { return 0; }
  virtual void SetIntValue(long) {}
  virtual std::string StringValue() const { return std::string(); }
  virtual void SetStringValue(const std::string &) {}

  // A click by a person: nothing when the control cannot be acted on.
  virtual bool PerformClick();

 private:
  bool enabled_ = true;
  Action action_;
};

enum class ButtonType { kPush, kSwitch, kRadio, kHelp };
enum : long { kStateOff = 0, kStateOn = 1, kStateMixed = -1 };

class Button : public Control {
 public:
  explicit Button(NSRect frame = CGRectZero, ButtonType type = ButtonType::kPush)
      : Control(frame), type_(type) {}
  ButtonType Type() const { return type_; }
  void SetButtonType(ButtonType type) { type_ = type; }
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title);
  long State() const { return state_; }
  void SetState(long state);
  // "\r" (Return and Enter) or "\x1b" (Escape and Command-period), else "".
  const std::string &KeyEquivalent() const { return keyEquivalent_; }
  void SetKeyEquivalent(const std::string &key) { keyEquivalent_ = key; }
  CGImageRef Image() const { return image_; }
  void SetImage(CGImageRef image);
  ~Button() override;

  long IntValue() const override { return state_; }
  void SetIntValue(long value) override { SetState(value); }
  std::string StringValue() const override { return title_; }
  // A click: a switch toggles, a radio button turns on, then the action.
  bool PerformClick() override;
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;

 private:
  ButtonType type_;
  std::string title_;
  long state_ = kStateOff;
  std::string keyEquivalent_;
  CGImageRef image_ = nullptr;
};

// A radio group: one column of radio cells, one of them selected.
class Matrix : public Control {
 public:
  explicit Matrix(NSRect frame = CGRectZero) : Control(frame) {}
  void AddCell(const std::string &title);
  void RemoveAllCells();
  int NumberOfRows() const { return static_cast<int>(cells_.size()); }
  const std::string &CellTitle(int row) const;
  void SetCellTitle(int row, const std::string &title);
  bool IsCellEnabled(int row) const;
  void SetCellEnabled(int row, bool enabled);
  // -1 when none.
  int SelectedRow() const { return selected_; }
  // Out of range: none is selected.
  void SelectCellAtRow(int row);
  // A person clicks the row's cell: nothing when it or the matrix is disabled.
  bool ClickRow(int row);

  long IntValue() const override { return selected_; }
  void SetIntValue(long row) override { SelectCellAtRow(static_cast<int>(row)); }
  std::string StringValue() const override { return selected_ < 0 ? "" : CellTitle(selected_); }
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;

 private:
  struct Cell {
    std::string title;
    bool enabled = true;
  };
  std::vector<Cell> cells_;
  int selected_ = -1;
};

struct MenuItem {
  std::string title;
  int tag = 0;
  bool enabled = true;
  bool hidden = false;
  bool separator = false;
};

class PopUpButton : public Control {
 public:
  explicit PopUpButton(NSRect frame = CGRectZero) : Control(frame) {}
  void AddItem(const std::string &title);
  void AddSeparator();
  void RemoveAllItems();
  int NumberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem *ItemAtIndex(int index);
  const MenuItem *ItemAtIndex(int index) const;
  // -1 when none (an empty menu).
  int IndexOfSelectedItem() const { return selected_; }
  // Out of range selects none.
  void SelectItemAtIndex(int index);
  std::string TitleOfSelectedItem() const;
  // The index of the first item with that title, -1 when none.
  int IndexOfItemWithTitle(const std::string &title) const;
  // A person picks the item: nothing for a disabled, hidden or separator
  // item or a control that cannot be acted on.
  bool ChooseItem(int index);

  long IntValue() const override { return selected_; }
  void SetIntValue(long index) override { SelectItemAtIndex(static_cast<int>(index)); }
  std::string StringValue() const override { return TitleOfSelectedItem(); }
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;

 private:
  std::vector<MenuItem> items_;
  int selected_ = -1;
};

class FieldEditor;

// A text field: a label when not editable, an edit field when editable. Its
// delegate hears of each edit while it is edited.
class TextField : public Control {
 public:
  explicit TextField(NSRect frame = CGRectZero) : Control(frame) {}
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool IsBordered() const { return bordered_; }
  void SetBordered(bool bordered) { bordered_ = bordered; }
  const std::string &Placeholder() const { return placeholder_; }
  void SetPlaceholder(const std::string &text) { placeholder_ = text; }
  // Called after each change a person makes while editing.
  void SetTextDidChange(std::function<void(TextField *)> callback) { didChange_ = std::move(callback); }

  // While the field is edited, the text being edited.
  std::string StringValue() const override;
  void SetStringValue(const std::string &text) override;
  long IntValue() const override;
  void SetIntValue(long value) override { SetStringValue(std::to_string(value)); }
  virtual bool IsSecure() const { return false; }

  bool AcceptsFirstResponder() const override { return editable_ && IsEnabled(); }
  bool BecomeFirstResponder() override;
  bool ResignFirstResponder() override;
  bool IsBeingEdited() const;
  void Draw(Painter &painter) const override;
  std::string Description() const override;

 protected:
  const std::string &BaseName() const override;
  friend class FieldEditor;
  // The text as held (secure fields hold theirs in a SecureString).
  virtual std::string StoredText() const { return text_; }
  virtual void StoreText(const std::string &text) { text_ = text; }
  // What is drawn for the text.
  virtual std::string ShownText(const std::string &text) const { return text; }
  void TextDidChange() {
    if (didChange_) didChange_(this);
  }

 private:
  std::string text_;
  bool editable_ = false;
  bool bordered_ = false;
  std::string placeholder_;
  std::function<void(TextField *)> didChange_;
};

// A masked edit field: its text lives in a SecureString, is drawn as mask
// characters, and never appears in its description.
class SecureTextField : public TextField {
 public:
  explicit SecureTextField(NSRect frame = CGRectZero);
  bool IsSecure() const override { return true; }
  // The secret, as typed.
  const SecureString &Secret() const;
  void SetSecret(const SecureString &secret);
  std::string Description() const override;

 protected:
  const std::string &BaseName() const override;
  std::string StoredText() const override { return secret_.Reveal(); }
  void StoreText(const std::string &text) override { secret_.Assign(text); }
  std::string ShownText(const std::string &text) const override;

 private:
  SecureString secret_;
};

// The window's one field editor: the text of the field being edited, with
// the caret at its end. A secure field's editor text is wiped when editing ends.
class FieldEditor {
 public:
  TextField *Field() const { return field_; }
  const std::string &Text() const { return text_; }
  // A person's keys: text inserted at the end; "\b" deletes the last character.
  void InsertText(const std::string &utf8);
  void DeleteBackward();
  void SelectAll() { replaceAll_ = true; }

 private:
  friend class Window;
  friend class TextField;
  void Begin(TextField *field);
  // Commits the text to the field.
  void End();
  TextField *field_ = nullptr;
  std::string text_;
  bool replaceAll_ = false;
};

class ImageView : public View {
 public:
  explicit ImageView(NSRect frame = CGRectZero) : View(frame) {}
  ~ImageView() override;
  CGImageRef Image() const { return image_; }
  // Retains the image (NULL clears).
  void SetImage(CGImageRef image);
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;

 private:
  CGImageRef image_ = nullptr;
};

class Box : public View {
 public:
  explicit Box(NSRect frame = CGRectZero) : View(frame) {}
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title) {
    title_ = title;
    SetNeedsDisplay();
  }
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;

 private:
  std::string title_;
};

// ---------------------------------------------------------------------------
// Table and outline views

class TableView;
struct TableColumn {
  std::string identifier;
  std::string title;
  double width = 100;
};

class TableDataSource {
 public:
  virtual ~TableDataSource() = default;
  virtual int NumberOfRows(TableView *table) = 0;
  virtual std::string ObjectValue(TableView *table, const TableColumn &column, int row) = 0;
};

class TableDelegate {
 public:
  virtual ~TableDelegate() = default;
  virtual bool ShouldSelectRow(TableView *, int) { return true; }
  virtual void SelectionDidChange(TableView *) {}
};

class TableView : public Control {
 public:
  explicit TableView(NSRect frame = CGRectZero) : Control(frame) {}
  void AddColumn(const TableColumn &column) { columns_.push_back(column); }
  const std::vector<TableColumn> &Columns() const { return columns_; }
  // Not owned.
  void SetDataSource(TableDataSource *source) { dataSource_ = source; }
  void SetDelegate(TableDelegate *delegate) { delegate_ = delegate; }
  TableDataSource *DataSource() const { return dataSource_; }
  TableDelegate *Delegate() const { return delegate_; }
  void SetDoubleAction(Action action) { doubleAction_ = std::move(action); }

  // Asks the data source again; a selection past the end is dropped.
  virtual void ReloadData();
  virtual int NumberOfRows() const { return rows_; }
  // The cell's text as the data source gives it ("" without one).
  virtual std::string CellText(int column, int row);
  int SelectedRow() const { return selected_; }
  // -1 clears; the delegate may refuse a row (returns false then).
  bool SelectRow(int row);
  // A person's click and double click on a row.
  bool ClickRow(int row);
  bool DoubleClickRow(int row);

  long IntValue() const override { return selected_; }
  void Draw(Painter &painter) const override;

 protected:
  const std::string &BaseName() const override;
  int rows_ = 0;

 private:
  std::vector<TableColumn> columns_;
  TableDataSource *dataSource_ = nullptr;
  TableDelegate *delegate_ = nullptr;
  Action doubleAction_;
  int selected_ = -1;
};

class OutlineView;
// Items are the data source's own pointers; NULL is the root.
class OutlineDataSource {
 public:
  virtual ~OutlineDataSource() = default;
  virtual int NumberOfChildren(OutlineView *outline, void *item) = 0;
  virtual void *Child(OutlineView *outline, int index, void *item) = 0;
  virtual bool IsExpandable(OutlineView *outline, void *item) = 0;
  virtual std::string ObjectValue(OutlineView *outline, const TableColumn &column, void *item) = 0;
};

class OutlineView : public TableView {
 public:
  explicit OutlineView(NSRect frame = CGRectZero) : TableView(frame) {}
  void SetOutlineDataSource(OutlineDataSource *source) { outlineSource_ = source; }
  OutlineDataSource *GetOutlineDataSource() const { return outlineSource_; }

  void ReloadData() override;
  std::string CellText(int column, int row) override;
  // NULL out of range.
  void *ItemAtRow(int row) const;
  int RowForItem(void *item) const;
  int LevelForRow(int row) const;
  bool IsItemExpanded(void *item) const;
  // Expanding shows the item's children (and, with children true, theirs).
  void ExpandItem(void *item, bool children = false);
  void CollapseItem(void *item);
  void ExpandAll() { ExpandItem(nullptr, true); }
  void CollapseAll();

 protected:
  const std::string &BaseName() const override;

 private:
  struct Row {
    void *item;
    int level;
  };
  void Flatten(void *parent, int level);
  std::vector<Row> flat_;
  OutlineDataSource *outlineSource_ = nullptr;
  std::vector<void *> expanded_;
  bool rootExpanded_ = true;
};

// ---------------------------------------------------------------------------
// Windows

class WindowDelegate {
 public:
  virtual ~WindowDelegate() = default;
  virtual bool WindowShouldClose(Window *) { return true; }
};

class Window : public Responder {
 public:
  explicit Window(NSRect frame = NSMakeRect(0, 0, 400, 300), const std::string &title = "");
  ~Window() override;

  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title) { title_ = title; }
  NSRect Frame() const { return frame_; }
  void SetFrame(NSRect frame);
  View *ContentView() const { return content_.get(); }
  // The nib window name it was made from ("" otherwise).
  const std::string &NibName() const { return nibName_; }
  void SetNibName(const std::string &name) { nibName_ = name; }
  void SetDelegate(WindowDelegate *delegate) { delegate_ = delegate; }

  bool IsVisible() const { return visible_; }
  void MakeKeyAndOrderFront();
  void OrderOut();
  // The close box: asks the delegate, ends a modal run on this window with
  // kModalResponseAbort, and orders the window out.
  bool PerformClose();

  View *ViewWithTag(int tag) { return content_->ViewWithTag(tag); }

  // First responder and the field editor.
  Responder *FirstResponder() const { return firstResponder_; }
  // NULL ends editing (the field editor commits its text). False when the
  // current responder refuses to resign or the new one refuses.
  bool MakeFirstResponder(Responder *responder);
  FieldEditor &GetFieldEditor() { return fieldEditor_; }
  // Return presses the default button ("\r"), Escape the cancel button ("\x1b").
  bool PerformKeyEquivalent(const std::string &key);
  // The button with that key equivalent, shown and enabled; NULL when none.
  Button *ButtonWithKeyEquivalent(const std::string &key);

  // Drawing: the window's content at its size, as RGBA (see graphics.h).
  CGImageRef CreateSnapshot() const;
  // false when the file cannot be written.
  bool WriteSnapshotPNG(const std::string &path) const;
  unsigned DrawCount() const { return draws_; }

 private:
  friend class View;
  friend class TextField;
  std::string title_;
  NSRect frame_;
  std::unique_ptr<View> content_;
  std::string nibName_;
  WindowDelegate *delegate_ = nullptr;
  bool visible_ = false;
  Responder *firstResponder_ = nullptr;
  FieldEditor fieldEditor_;
  unsigned draws_ = 0;
};

// ---------------------------------------------------------------------------
// The application: app-modal runs, posted tasks, the scripted user's hook.

class Application {
 public:
  // Kind of modal run given to the hook.
  enum RunKind { kWindowRun = 1, kAlertRun = 2 };
  // first: the run has just started (else it is idle and still running).
  using ModalHook = std::function<bool(RunKind kind, Window *window, bool first)>;
  using FailureHandler = std::function<void(const std::string &message)>;

  static Application &Shared();

  // Shows the window and runs it modally until StopModal, StopModalWithCode
  // or AbortModal (or the window is closed); nests.
  ModalResponse RunModalForWindow(Window *window, RunKind kind = kWindowRun);
  void StopModal() { StopModalWithCode(kModalResponseStop); }
  void StopModalWithCode(ModalResponse code);
  void AbortModal() { StopModalWithCode(kModalResponseAbort); }
  // Innermost run's window, NULL when none; the depth.
  Window *ModalWindow() const;
  size_t ModalDepth() const { return runs_.size(); }

  // Any thread: the task runs on the main thread in order, in the next modal
  // run or DeliverPostedTasks.
  void PostTask(std::function<void()> task);
  // Runs the posted tasks now; the number run.
  size_t DeliverPostedTasks();

  // The scripted user's hook; none restores "nothing answers".
  void SetModalHook(ModalHook hook) { hook_ = std::move(hook); }
  // None restores the default (print the message and abort).
  void SetFailureHandler(FailureHandler handler) { failure_ = std::move(handler); }
  void ReportFailure(const std::string &message);

  // Windows that exist now (for leak checks).
  size_t WindowCount() const { return windows_.size(); }
  const std::vector<Window *> &Windows() const { return windows_; }

 private:
  friend class Window;
  struct Run {
    Window *window;
    bool stopped = false;
    ModalResponse code = kModalResponseStop;
  };
  std::vector<Run *> runs_;
  std::vector<Window *> windows_;
  ModalHook hook_;
  FailureHandler failure_;
};

// The image's pixels, row by row from the top, as 0xRRGGBBAA (unpremultiplied);
// empty for NULL.
std::vector<UInt32> ImagePixels(CGImageRef image);
// A new 32-point picture of a system alert icon ('caut', 'note', 'stop'),
// or NULL for any other type.
CGImageRef CreateSystemIconImage(OSType type);

// Strict mode: fails the run (TSStrictViolation) off the main thread.
void CheckMainThread(const char *call);

// ---------------------------------------------------------------------------
// Alerts

enum class AlertStyle { kWarning, kInformational, kCritical };

class Alert {
 public:
  Alert();
  ~Alert();
  void SetMessageText(const std::string &text) { message_ = text; }
  void SetInformativeText(const std::string &text) { informative_ = text; }
  const std::string &MessageText() const { return message_; }
  const std::string &InformativeText() const { return informative_; }
  void SetAlertStyle(AlertStyle style) { style_ = style; }
  AlertStyle Style() const { return style_; }
  // The first button is the default (Return), a button titled "Cancel" the
  // cancel button (Escape). Returns the button.
  Button *AddButtonWithTitle(const std::string &title);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // Runs it app-modally: kAlertFirstButtonReturn + the button's index.
  ModalResponse RunModal();
  Window *GetWindow() const { return window_.get(); }

  // The alert being run now (innermost), NULL when none.
  static Alert *Current();

 private:
  void Layout();
  std::string message_;
  std::string informative_;
  AlertStyle style_ = AlertStyle::kWarning;
  std::unique_ptr<Window> window_;
  std::vector<Button *> buttons_;
};

// Tags of the alert window's views.
enum : int { kAlertMessageTag = 1, kAlertInformativeTag = 2, kAlertFirstButtonTag = 1000 };

// ---------------------------------------------------------------------------
// The wait window: a modeless message with a Cancel button, shown in front of
// a parent while something slow runs on the main thread.

class WaitWindow {
 public:
  enum : int { kMessageTag = 1, kCancelTag = 2 };
  WaitWindow();
  ~WaitWindow();
  // Shows the message over the parent (may be NULL); the Cancel button, when
  // wanted, sets Cancelled().
  void Start(Window *parent, const std::string &message, bool cancellable = true);
  void End();
  bool IsShown() const { return window_->IsVisible(); }
  bool Cancelled() const { return cancelled_; }
  Window *GetWindow() const { return window_.get(); }

 private:
  std::unique_ptr<Window> window_;
  bool cancelled_ = false;
};

// ---------------------------------------------------------------------------
// Nib files
//
// "<name>.nib.plist", an XML property list in the bundle's Resources (or a
// path). Every key not listed is an error; so is a class the registry does
// not know, an outlet the owner does not declare, or a required outlet left
// unconnected (each error names what is wrong).
//   root:    "Objects" array (optional) of {"Name" string, "Class" registered
//            class name, "Window" name of a window of "Windows" or the window
//            itself (a dictionary, the window then named as the object;
//            optional), "Outlet" the file's owner's outlet to the object
//            (optional)}, so that one entry can hold a whole dialog;
//            "Owner" dict outlet -> object name (optional): the file's
//            owner's outlets to the objects; "Windows" dict name -> window.
//   window:  "Frame" [x, y, w, h] (required); "Title"; "Owner" the name of
//            the object whose outlets its views fill (default the file's
//            owner); "Views" array.
//   view:    "Class" ("NSView", "NSButton", "NSMatrix", "NSPopUpButton",
//            "NSTextField", "NSSecureTextField", "NSImageView", "NSBox",
//            "NSTableView", "NSOutlineView" or a registered subclass);
//            "Frame" [x, y, w, h] (required); "Tag" integer; "Outlet" string;
//            "Title" string (buttons, boxes); "String" (text fields);
//            "ButtonType" "push", "switch", "radio" or "help"; "State"
//            integer; "KeyEquivalent" "return" or "escape"; "Enabled",
//            "Hidden", "Editable", "Bordered" Booleans; "Items" array of
//            strings ("-" a separator; pop-ups) or "Cells" (matrices);
//            "Selected" integer; "Columns" array of {"Identifier", "Title",
//            "Width"} (tables); "Font" [family, size] or [family, size,
//            "bold"]; "Placeholder", "ToolTip" strings; "Views" nested views.
//            An NSSecureTextField is always editable.

// Whoever receives outlets declares them by name, each with its slot; the
// loader checks the connected view's class against the slot's type.
class OutletBinder {
 public:
  template <typename T>
  void Outlet(const std::string &name, T **slot, bool required = true) {
    Add(name, required, [slot](Object *o) {
      T *typed = dynamic_cast<T *>(o);
      if (!typed && o) return false;
      *slot = typed;
      return true;
    });
  }
  // Declared outlets, in order.
  struct Entry {
    std::string name;
    bool required;
    std::function<bool(Object *)> set;
    bool connected = false;
  };
  std::vector<Entry> &Entries() { return entries_; }

 private:
  void Add(const std::string &name, bool required, std::function<bool(Object *)> set);
  std::vector<Entry> entries_;
};

// An object that takes outlets (and, for a window owner, its window).
class NibOwner {
 public:
  virtual ~NibOwner() = default;
  virtual void DeclareOutlets(OutletBinder &binder) = 0;
  // The nib's window made for this object ("Window" of its entry); the
  // default keeps nothing and the window goes to the nib's leftovers.
  virtual bool AdoptWindow(std::unique_ptr<Window> &window) {
    (void)window;
    return false;
  }
  // After every outlet of the nib is connected.
  virtual void AwakeFromNib() {}
};

struct NibContents {
  // The objects of "Objects", in order, owned by whoever takes them.
  std::vector<std::pair<std::string, std::unique_ptr<Object>>> objects;
  // Windows no object adopted, by name.
  std::vector<std::pair<std::string, std::unique_ptr<Window>>> windows;
  std::unique_ptr<Window> TakeWindow(const std::string &name);
  std::unique_ptr<Object> TakeObject(const std::string &name);
};

// Loads the nib; owner (may be NULL) receives "Owner" outlets and the outlets
// of windows without their own owner. On failure nothing is kept, *error
// names the problem, and no outlet of owner is left half-connected.
bool LoadNibFromPath(const std::string &path, NibOwner *owner, NibContents *out, std::string *error);
bool LoadNib(CFBundleRef bundle, const std::string &name, NibOwner *owner, NibContents *out,
             std::string *error);

// Registers the layer's own view classes (done on first use of the loader).
void RegisterAppKitClasses();

}  // namespace appkit
