// Views and controls: the tree, values, and what a person's click does.
#include <algorithm>
#include <cstdlib>

#include "appkit.h"

namespace appkit {

#define APPKIT_CLASS_NAME(Class, Name)            \
  const std::string &Class::BaseName() const {    \
    static const std::string name = Name;         \
    return name;                                  \
  }

APPKIT_CLASS_NAME(Button, "NSButton")
APPKIT_CLASS_NAME(Matrix, "NSMatrix")
APPKIT_CLASS_NAME(PopUpButton, "NSPopUpButton")
APPKIT_CLASS_NAME(TextField, "NSTextField")
APPKIT_CLASS_NAME(SecureTextField, "NSSecureTextField")
APPKIT_CLASS_NAME(ImageView, "NSImageView")
APPKIT_CLASS_NAME(Box, "NSBox")

// ---- View ---------------------------------------------------------------------------

View::~View() {
  // A window whose first responder goes away must not keep pointing at it.
  Window *w = GetWindow();
  if (w && w->firstResponder_ == this) w->firstResponder_ = nullptr;
}

// The answer comes from the topmost view's window_, reached through the superview chain. A view in
// a detached tree gets null, and callers have to test for that.
Window *View::GetWindow() const {
  const View *v = this;
  while (v->superview_) v = v->superview_;
  return v->window_;
}

// Only origins add up; the size stays. A view at (10, 5) in a box at (20, 30), in a content view
// at (0, 0), comes out at (30, 35).
NSRect View::FrameInWindow() const {
  NSRect r = frame_;
  for (const View *v = superview_; v; v = v->superview_) {
    r.origin.x += v->frame_.origin.x;
    r.origin.y += v->frame_.origin.y;
  }
  return r;
}

bool View::IsHiddenOrHasHiddenAncestor() const {
  for (const View *v = this; v; v = v->superview_)
    if (v->hidden_) return true;
  return false;
}

View *View::AddSubview(std::unique_ptr<View> view) {
  CheckMainThread("addSubview:");
  if (!view) return nullptr;
  view->superview_ = this;
  subviews_.push_back(std::move(view));
  SetNeedsDisplay();
  return subviews_.back().get();
}

// Ownership goes back to the caller, so dropping the result destroys the view with its subtree.
std::unique_ptr<View> View::RemoveFromSuperview() {
  CheckMainThread("removeFromSuperview");
  if (!superview_) return nullptr;
  Window *w = GetWindow();
  if (w && w->firstResponder_) {
    // The first responder leaves with its view.
    for (const View *v = dynamic_cast<const View *>(w->firstResponder_); v; v = v->superview_)
      if (v == this) {
        // This has to happen while the view is still linked in: a resigning TextField finds its
        // window through the superview chain to store the edited text, and after unlinking it
        // would find none.
        w->MakeFirstResponder(nullptr);
        break;
      }
  }
  auto &siblings = superview_->subviews_;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == this) {
      std::unique_ptr<View> self = std::move(*it);
      siblings.erase(it);
      superview_->SetNeedsDisplay();
      superview_ = nullptr;
      return self;
    }
  }
  return nullptr;
}

View *View::ViewWithTag(int tag) {
  return FindView([tag](View *v) { return v->tag_ == tag; });
}

// Depth first, each view before its children, so the first match in the order of adding wins.
// Without withHidden a hidden view cuts off its whole subtree; ancestors above the starting view
// are not looked at.
View *View::FindView(const std::function<bool(View *)> &match, bool withHidden) {
  if (!withHidden && hidden_) return nullptr;
  if (match(this)) return this;
  for (auto &child : subviews_)
    if (View *found = child->FindView(match, withHidden)) return found;
  return nullptr;
}

void View::SetNeedsDisplay() {
  if (Window *w = GetWindow()) ++w->draws_;
}

// ---- Control ------------------------------------------------------------------------

void Control::SetEnabled(bool enabled) {
  CheckMainThread("setEnabled:");
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    Window *w = GetWindow();
    // For a text field, losing the focus also ends the edit and stores its text.
    if (w && w->FirstResponder() == this) w->MakeFirstResponder(nullptr);
  }
  SetNeedsDisplay();
}

// A disabled control blocks everything nested in it, not just itself; plain views in the chain
// have no enabled state and are passed over.
bool Control::CanBeActedOn() const {
  if (!GetWindow() || IsHiddenOrHasHiddenAncestor()) return false;
  for (const View *v = this; v; v = v->Superview()) {
    const Control *c = dynamic_cast<const Control *>(v);
    if (c && !c->enabled_) return false;
  }
  return true;
}

bool Control::SendAction() {
  if (!action_) return false;
  // The action may replace itself; run a copy.
  Action action = action_;
  // Nothing after this call reads a member, here or in the click methods. Keep it so, since an
  // action may remove and destroy its own control.
  action(this);
  return true;
}

bool Control::PerformClick() {
  CheckMainThread("performClick:");
  if (!CanBeActedOn()) return false;
  SendAction();
  // True means the click was accepted, even when no action was set.
  return true;
}

// ---- Button -------------------------------------------------------------------------

Button::~Button() {
  if (image_) CGImageRelease(image_);
}

void Button::SetTitle(const std::string &title) {
  title_ = title;
  SetNeedsDisplay();
}

void Button::SetState(long state) {
  CheckMainThread("setState:");
  if (state != kStateOn && state != kStateMixed) state = kStateOff;
  if (state_ == state) return;
  state_ = state;
  if (type_ == ButtonType::kRadio && state_ == kStateOn && Superview()) {
    // Radio buttons sharing a superview and an action are one group.
    for (auto &sibling : Superview()->Subviews()) {
      Button *b = dynamic_cast<Button *>(sibling.get());
      // Siblings are written directly, without SetState, so turning them off neither recurses nor
      // sends their actions.
      if (b && b != this && b->type_ == ButtonType::kRadio) b->state_ = kStateOff;
    }
  }
  SetNeedsDisplay();
}

void Button::SetImage(CGImageRef image) {
  // Retain comes before release so that setting the image already held cannot drop its last
  // reference in between.
  if (image) CGImageRetain(image);
  if (image_) CGImageRelease(image_);
  image_ = image;
  SetNeedsDisplay();
}

bool Button::PerformClick() {
  CheckMainThread("performClick:");
  if (!CanBeActedOn()) return false;
  // The state changes before the action runs, so the action reads the new value. A mixed switch
  // goes to on, since only on turns to off; a radio button that is already on stays on and still
  // sends its action.
  if (type_ == ButtonType::kSwitch) SetState(state_ == kStateOn ? kStateOff : kStateOn);
  if (type_ == ButtonType::kRadio) SetState(kStateOn);
  SendAction();
  return true;
}

// ---- Matrix -------------------------------------------------------------------------

void Matrix::AddCell(const std::string &title) {
  cells_.push_back(Cell{title, true});
  SetNeedsDisplay();
}

void Matrix::RemoveAllCells() {
  cells_.clear();
  selected_ = -1;
  SetNeedsDisplay();
}

const std::string &Matrix::CellTitle(int row) const {
  static const std::string none;
  return row >= 0 && row < NumberOfRows() ? cells_[row].title : none;
}

void Matrix::SetCellTitle(int row, const std::string &title) {
  if (row >= 0 && row < NumberOfRows()) cells_[row].title = title;
  SetNeedsDisplay();
}

bool Matrix::IsCellEnabled(int row) const { return row >= 0 && row < NumberOfRows() && cells_[row].enabled; }

void Matrix::SetCellEnabled(int row, bool enabled) {
  if (row >= 0 && row < NumberOfRows()) cells_[row].enabled = enabled;
  SetNeedsDisplay();
}

void Matrix::SelectCellAtRow(int row) {
  CheckMainThread("selectCellAtRow:column:");
  // Any row out of range clears the selection. Whether the cell is enabled is not asked here;
  // ClickRow does that for a person's click.
  selected_ = row >= 0 && row < NumberOfRows() ? row : -1;
  SetNeedsDisplay();
}

bool Matrix::ClickRow(int row) {
  if (!CanBeActedOn() || !IsCellEnabled(row)) return false;
  SelectCellAtRow(row);
  SendAction();
  return true;
}

// ---- PopUpButton --------------------------------------------------------------------

void PopUpButton::AddItem(const std::string &title) {
  items_.push_back(MenuItem{title});
  // The first item added becomes the selection, unlike in a Matrix, which starts a refilled list
  // with none.
  if (selected_ < 0) selected_ = 0;
  SetNeedsDisplay();
}

void PopUpButton::AddSeparator() {
  MenuItem item;
  item.separator = true;
  item.enabled = false;
  items_.push_back(item);
}

void PopUpButton::RemoveAllItems() {
  items_.clear();
  selected_ = -1;
  SetNeedsDisplay();
}

// The pointer refers to the stored item itself, so it must not be kept across RemoveAllItems.
MenuItem *PopUpButton::ItemAtIndex(int index) {
  return index >= 0 && index < NumberOfItems() ? &items_[index] : nullptr;
}

const MenuItem *PopUpButton::ItemAtIndex(int index) const {
  return index >= 0 && index < NumberOfItems() ? &items_[index] : nullptr;
}

void PopUpButton::SelectItemAtIndex(int index) {
  CheckMainThread("selectItemAtIndex:");
  selected_ = index >= 0 && index < NumberOfItems() ? index : -1;
  SetNeedsDisplay();
}

std::string PopUpButton::TitleOfSelectedItem() const {
  const MenuItem *item = ItemAtIndex(selected_);
  return item ? item->title : std::string();
}

int PopUpButton::IndexOfItemWithTitle(const std::string &title) const {
  for (int i = 0; i < NumberOfItems(); ++i)
    if (!items_[i].separator && items_[i].title == title) return i;
  return -1;
}

bool PopUpButton::ChooseItem(int index) {
  const MenuItem *item = ItemAtIndex(index);
  // These checks stand for what a person could pick in the menu; SelectItemAtIndex applies none of
  // them beyond the range.
  if (!CanBeActedOn() || !item || !item->enabled || item->hidden || item->separator) return false;
  SelectItemAtIndex(index);
  SendAction();
  return true;
}

// ---- TextField and the field editor --------------------------------------------------

std::string TextField::StringValue() const {
  Window *w = GetWindow();
  // During an edit the newest text lives in the window's field editor and the stored text is stale
  // until End.
  if (w && w->fieldEditor_.Field() == this) return w->fieldEditor_.Text();
  return StoredText();
}

void TextField::SetStringValue(const std::string &text) {
  CheckMainThread("setStringValue:");
  Window *w = GetWindow();
  // The editor must get the new text too, or End would later store its old text over the value set
  // here.
  if (w && w->fieldEditor_.Field() == this) w->fieldEditor_.text_ = text;
  StoreText(text);
  SetNeedsDisplay();
}

// Reads the live text and takes the leading number: "12abc" gives 12, while "" and "abc" give 0.
long TextField::IntValue() const { return std::strtol(StringValue().c_str(), nullptr, 10); }

bool TextField::IsBeingEdited() const {
  Window *w = GetWindow();
  return w && w->fieldEditor_.Field() == this;
}

bool TextField::BecomeFirstResponder() {
  Window *w = GetWindow();
  if (!w || !AcceptsFirstResponder()) return false;
  // A window has one editor for all its fields. MakeFirstResponder makes the previous responder
  // resign before it calls this, so that field's text is stored before Begin overwrites the
  // editor.
  w->fieldEditor_.Begin(this);
  return true;
}

bool TextField::ResignFirstResponder() {
  Window *w = GetWindow();
  if (w && w->fieldEditor_.Field() == this) w->fieldEditor_.End();
  return true;
}

std::string TextField::Description() const {
  return "<" + ClassName() + " tag " + std::to_string(Tag()) + " \"" + StoredText() + "\">";
}

SecureTextField::SecureTextField(NSRect frame) : TextField(frame) {
  SetEditable(true);
  SetBordered(true);
}

const SecureString &SecureTextField::Secret() const {
  // While edited, the editor holds the newest text; commit it first.
  Window *w = GetWindow();
  if (w && w->GetFieldEditor().Field() == this) {
    // The edit goes on afterwards; only the stored secret catches up, which is why a const method
    // has to cast.
    const_cast<SecureTextField *>(this)->secret_.Assign(w->GetFieldEditor().Text());
  }
  return secret_;
}

void SecureTextField::SetSecret(const SecureString &secret) { SetStringValue(secret.Reveal()); }

std::string SecureTextField::Description() const {
  // Leaves the text out, unlike the base class, so that a printed description does not reveal the
  // secret.
  return "<" + ClassName() + " tag " + std::to_string(Tag()) + " (secure)>";
}

std::string SecureTextField::ShownText(const std::string &text) const { return SecureString(text).Mask(); }

void FieldEditor::Begin(TextField *field) {
  field_ = field;
  text_ = field->StoredText();
  replaceAll_ = false;
}

void FieldEditor::End() {
  if (!field_) return;
  TextField *field = field_;
  // The text is stored before it is wiped. field_ is cleared before the redraw request, so from
  // then on StringValue reads the stored text; the local pointer keeps the field reachable.
  field->StoreText(text_);
  WipeString(&text_);
  field_ = nullptr;
  field->SetNeedsDisplay();
}

void FieldEditor::InsertText(const std::string &utf8) {
  if (!field_) return;
  // A pending replace works once: the first insertion or deletion discards the old text and clears
  // the flag.
  if (replaceAll_) {
    WipeString(&text_);
    replaceAll_ = false;
  }
  if (field_->IsSecure()) {
    // Reallocation would leave a copy of the secret behind.
    SecureString grown(text_);
    grown.Append(utf8);
    WipeString(&text_);
    text_ = grown.Reveal();
  } else {
    text_ += utf8;
  }
  field_->SetNeedsDisplay();
  field_->TextDidChange();
}

void FieldEditor::DeleteBackward() {
  if (!field_) return;
  if (replaceAll_) {
    WipeString(&text_);
    replaceAll_ = false;
  } else if (!text_.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a whole code point
    // goes. For "a" followed by C3 A9, end starts at 2, moves to 1 because A9 is a continuation
    // byte, and "a" remains.
    size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    // Shrinking a string does not clear its buffer, so the removed bytes are zeroed first; they
    // may belong to a password.
    for (size_t i = end; i < text_.size(); ++i) text_[i] = 0;
    text_.resize(end);
  }
  field_->SetNeedsDisplay();
  field_->TextDidChange();
}

// ---- ImageView ----------------------------------------------------------------------

ImageView::~ImageView() {
  if (image_) CGImageRelease(image_);
}

void ImageView::SetImage(CGImageRef image) {
  if (image) CGImageRetain(image);
  if (image_) CGImageRelease(image_);
  image_ = image;
  SetNeedsDisplay();
}

}  // namespace appkit
