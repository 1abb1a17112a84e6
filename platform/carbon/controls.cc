// Controls: creation and disposal, ids and kinds, embedding and coordinates,
// values and states, control data tags and properties, keyboard focus, help
// tags, and the control's standard handler (commands of hits, text input).
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "carbon_internal.h"

namespace tcarbon {
namespace {

// The set is allocated once and not freed, so lookups still work while other static objects are
// destroyed at exit.
std::set<Control *> &LiveControls() {
  static auto *s = new std::set<Control *>();
  return *s;
}

const OSType kRootKind = TESSARO_FOURCC('r', 'o', 'o', 't');

// Callers keep minimum <= maximum before calling. If the two were crossed, the second test would
// win and the value would end at the maximum.
void Clamp(Control *c) {
  if (c->value < c->minimum) c->value = c->minimum;
  if (c->value > c->maximum) c->value = c->maximum;
}

bool IsRadioGroup(const Control *c) { return c->kind == kControlKindRadioGroup; }
bool IsRadioButton(const Control *c) { return c->kind == kControlKindRadioButton; }

// Looks at direct children and keeps their order, because a button's place in this list plus one
// is the group value that selects it.
std::vector<Control *> RadioButtons(Control *group) {
  std::vector<Control *> v;
  for (Control *k : group->children)
    if (IsRadioButton(k)) v.push_back(k);
  return v;
}

// Group value -> its buttons.
void SyncRadioButtons(Control *group) {
  // Group value 2 with three buttons gives them the values 0, 1, 0. Value 0 matches no button and
  // turns them all off. The values are written directly, so no event is sent.
  auto buttons = RadioButtons(group);
  for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->value = SInt32(i + 1) == group->value ? 1 : 0;
}

// Visits the control first, then its children in order. The loop runs over the live children
// vector, so f must not add, remove or reorder children.
void Descendants(Control *c, const std::function<void(Control *)> &f) {
  f(c);
  for (Control *k : c->children) Descendants(k, f);
}

// Parent and child bounds are stored in the same coordinates, not relative to each other, so
// moving a control has to shift its whole subtree.
void Offset(Control *c, int dh, int dv) {
  Descendants(c, [&](Control *k) {
    k->bounds.left = SInt16(k->bounds.left + dh);
    k->bounds.right = SInt16(k->bounds.right + dh);
    k->bounds.top = SInt16(k->bounds.top + dv);
    k->bounds.bottom = SInt16(k->bounds.bottom + dv);
  });
}

// Drops the reference that SetControlData took on the icon or image. Resetting the record
// afterwards makes a second call do nothing.
void ReleaseContent(Control *c) {
  if (c->content.contentType == kControlContentIconRef && c->content.u.iconRef)
    ReleaseIconRef(c->content.u.iconRef);
  if (c->content.contentType == kControlContentCGImageRef && c->content.u.imageRef)
    CGImageRelease(c->content.u.imageRef);
  c->content = ControlButtonContentInfo{};
}

// Unlinks the control from its parent but keeps its own children, its owner and its registration,
// so it can be embedded again.
void Detach(Control *c) {
  if (c->parent) {
    auto &v = c->parent->children;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    c->parent = nullptr;
  }
}

// Forget references a window holds to controls that leave it.
void ForgetInWindow(Window *w, Control *c) {
  if (!w) return;
  // The whole subtree is checked, since the focus or a default button may sit deep inside the
  // control that leaves. The pointers are cleared silently, without a focus event.
  Descendants(c, [&](Control *k) {
    if (w->focus == k) w->focus = nullptr;
    if (w->default_button == k) w->default_button = nullptr;
    if (w->cancel_button == k) w->cancel_button = nullptr;
  });
}

CFStringEncoding SystemEncoding() { return kCFStringEncodingMacRoman; }

CFStringRef StringFromBytes(const void *data, Size size) {
  // The caller owns the result and must release it. If the bytes cannot be converted, an empty
  // string is returned in place of NULL.
  CFStringRef s = CFStringCreateWithBytes(nullptr, static_cast<const UInt8 *>(data), CFIndex(size),
                                          SystemEncoding(), false);
  return s ? s : CFStringCreateCopy(nullptr, CFSTR(""));
}

std::vector<UInt8> BytesFromString(CFStringRef s) {
  std::vector<UInt8> out;
  if (!s) return out;
  CFIndex len = CFStringGetLength(s), used = 0;
  // Four bytes per UTF-16 unit leaves ample room, and the extra byte keeps the buffer non-empty
  // for an empty string. The vector is cut to the bytes really used below.
  out.resize(size_t(len) * 4 + 1);
  // A character that the encoding lacks becomes '?', so the conversion can lose text but does not
  // stop at that character.
  CFStringGetBytes(s, CFRangeMake(0, len), SystemEncoding(), '?', false, out.data(),
                   CFIndex(out.size()), &used);
  out.resize(size_t(used));
  return out;
}

void SetText(Control *c, CFStringRef s) {
  // The new reference is taken before the old text is released, so passing the control's own text
  // works.
  CFStringRef copy = CopyOrEmpty(s);
  if (c->text) CFRelease(c->text);
  c->text = copy;
  // Selection offsets are 16-bit, so the caret goes to the end of the text or to 32767 if the text
  // is longer. A text of 40000 units leaves it at 32767.
  SInt16 len = SInt16(std::min<CFIndex>(CFStringGetLength(copy), 32767));
  c->sel_start = c->sel_end = len;
}

OSErr CopyOut(const void *src, Size size, Size bufferSize, void *buffer, Size *actual) {
  // The full size is reported even when the buffer is smaller. Ten bytes read into a four-byte
  // buffer set *actual to 10, copy four and still return noErr. With a null buffer the call is a
  // pure size query.
  if (actual) *actual = size;
  if (buffer && bufferSize > 0) std::memcpy(buffer, src, size_t(std::min(size, bufferSize)));
  return noErr;
}

}  // namespace

bool IsLiveControl(ControlRef c) {
  auto *p = reinterpret_cast<Control *>(c);
  // The pointer is looked up by address before it is dereferenced, so a reference to a freed
  // control is rejected without reading its memory.
  return c && LiveControls().count(p) && !p->disposed;
}
void RegisterControl(Control *c) { LiveControls().insert(c); }
void UnregisterControl(Control *c) { LiveControls().erase(c); }

bool IsTextKind(OSType kind) {
  return kind == kControlKindStaticText || kind == kControlKindEditUnicodeText ||
         kind == kControlKindEditText;
}
bool IsEditKind(OSType kind) {
  return kind == kControlKindEditUnicodeText || kind == kControlKindEditText;
}

void ReleaseControlMemory(Control *c) {
  // Runs when the last reference goes, which may be well after disposal. Title, text and help
  // strings live until this point, so code that holds the control across an event can still read
  // them.
  DisposeBrowser(c);
  DisposeTabs(c);
  if (c->title) CFRelease(c->title);
  if (c->text) CFRelease(c->text);
  for (CFStringRef &s : c->help_text)
    if (s) CFRelease(s);
  delete c;
}

void DisposeControlTree(Control *c) {
  // Works on a copy, because each child removes itself from c->children in Detach while it is
  // being disposed of.
  std::vector<Control *> kids = c->children;
  for (Control *k : kids) DisposeControlTree(k);
  // Must come before the memory can go, or the window would keep a dangling focus or button
  // pointer.
  ForgetInWindow(c->owner, c);
  Detach(c);
  c->children.clear();
  // From here on C() returns null for this control, even if a hold still keeps its memory.
  c->disposed = true;
  UnregisterTarget(&c->target);
  UnregisterControl(c);
  if (c->menu) {
    ReleaseMenu(c->menu);
    c->menu = nullptr;
  }
  ReleaseContent(c);
  if (c->owner && c->owner->root == c) c->owner->root = nullptr;
  // Drops the reference the control was created with. If an event dispatch or a ControlHold has
  // another one, the memory is released when that one ends.
  if (--c->refs == 0) ReleaseControlMemory(c);
}

void ReplaceSelection(Control *c, CFStringRef s) {
  CFStringRef cur = c->text ? c->text : CFSTR("");
  CFIndex len = CFStringGetLength(cur);
  // The stored selection may lie outside the current text, so start is forced into 0..len and end
  // into start..len before a range is built from them.
  CFIndex start = std::clamp<CFIndex>(c->sel_start, 0, len);
  CFIndex end = std::clamp<CFIndex>(c->sel_end, start, len);
  // The edit happens on a copy made before the old text is released, since cur may be that very
  // string. Text "abcdef" with selection 2..4 and s "XYZ" becomes "abXYZef", with the caret at 5.
  CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, cur);
  // A null or empty s simply deletes the selection. The post-update callback is not called here;
  // key input calls it separately.
  CFStringReplace(m, CFRangeMake(start, end - start), s ? s : CFSTR(""));
  if (c->text) CFRelease(c->text);
  c->text = m;
  SInt16 caret = SInt16(std::min<CFIndex>(start + (s ? CFStringGetLength(s) : 0), 32767));
  c->sel_start = c->sel_end = caret;
}

void CallPostUpdate(Control *c) {
  if (!c->post_update) return;
  CFStringRef t = c->text ? c->text : CFSTR("");
  // The callback gets a temporary copy of the text, so changes it makes there do not reach the
  // control. The extra unit keeps the array non-empty for an empty text.
  std::vector<UniChar> chars(size_t(CFStringGetLength(t)) + 1);
  CFStringGetCharacters(t, CFRangeMake(0, CFStringGetLength(t)), chars.data());
  UniCharCount n = UniCharCount(CFStringGetLength(t));
  // The whole text, 0 to n, is passed as the changed range, whatever part was edited. The callback
  // may dispose of the control, so callers return without touching c afterwards.
  c->post_update(chars.data(), n, 0, n, Ref(c));
}

OSStatus ControlStandardHandler(Control *c, EventRef event) {
  // Default behaviour for two event classes: a hit becomes the control's command, and typed text
  // edits the field. eventNotHandledErr means that the event was left alone.
  EventClass cls = GetEventClass(event);
  EventKind kind = GetEventKind(event);
  if (cls == kEventClassControl) {
    ControlRef direct = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof direct,
                      nullptr, &direct);
    // An event about another control is declined, so a container does not send its own command for
    // a hit on a child. A missing parameter leaves direct null and ends here too.
    if (direct != Ref(c)) return eventNotHandledErr;
    if (kind == kEventControlHit) {
      // Command 0 means that the control has none, and the hit is reported as unhandled.
      if (!c->command) return eventNotHandledErr;
      // The command starts at the control's own target and carries the control as its source.
      return SendCommand(TargetRef(c->target), c->command, kHICommandFromControl, Ref(c), nullptr, 0);
    }
    if (kind == kEventControlSetFocusPart) return noErr;
    return eventNotHandledErr;
  }
  if (cls == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent && IsEditKind(c->kind)) {
    UniChar buf[64];
    ByteCount size = 0;
    if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof buf,
                          &size, buf) != noErr || size < sizeof(UniChar))
      return eventNotHandledErr;
    // The reported size can exceed the buffer, so it is capped to what buf holds; n is then
    // between 1 and 64 units.
    size = std::min<ByteCount>(size, sizeof buf);
    CFIndex n = CFIndex(size / sizeof(UniChar));
    CFIndex len = c->text ? CFStringGetLength(c->text) : 0;
    UniChar first = buf[0];
    // Keys such as arrows and Backspace arrive as one control character. They are recognised only
    // when they come alone; longer input is inserted as text.
    if (n == 1 && first < 0x20) {
      switch (first) {
        case kBackspaceCharCode:
          // With no selection, the selection is first widened by one unit to the left and then
          // deleted. In "abc" with the caret at 2 it becomes 1..2, which leaves "ac" and the caret
          // at 1. At position 0 nothing is removed, but the callback still runs.
          if (c->sel_end == c->sel_start && c->sel_start > 0) c->sel_start--;
          ReplaceSelection(c, CFSTR(""));
          CallPostUpdate(c);
          return noErr;
        case kLeftArrowCharCode:
          // Moves one unit left of the selection's start and collapses the selection: 3..5 becomes
          // a caret at 2. Moving the caret does not call the post-update callback.
          c->sel_start = c->sel_end = SInt16(std::max(0, c->sel_start - 1));
          return noErr;
        case kRightArrowCharCode:
          // Works from the selection's end and stops at the text length, so 3..5 becomes a caret
          // at 6 if the text is that long.
          c->sel_start = c->sel_end = SInt16(std::min<CFIndex>(len, c->sel_end + 1));
          return noErr;
        case kUpArrowCharCode:
          // Up goes to the start of the text and Down to its end; lines are not considered.
          c->sel_start = c->sel_end = 0;
          return noErr;
        case kDownArrowCharCode:
          c->sel_start = c->sel_end = SInt16(len);
          return noErr;
        default:
          return eventNotHandledErr;  // Return, Tab, Escape... are not text
      }
    }
    // Forward delete lies above the control character range, so the switch does not catch it.
    // Without a selection it takes one unit to the right: "abc" with the caret at 1 becomes "ac",
    // and the caret stays.
    if (n == 1 && first == kDeleteCharCode) {
      if (c->sel_end == c->sel_start && c->sel_end < len) c->sel_end++;
      ReplaceSelection(c, CFSTR(""));
      CallPostUpdate(c);
      return noErr;
    }
    CFStringRef s = CFStringCreateWithCharacters(nullptr, buf, n);
    // ReplaceSelection makes its own copy, so s is released right after.
    ReplaceSelection(c, s);
    CFRelease(s);
    CallPostUpdate(c);
    return noErr;
  }
  return eventNotHandledErr;
}

}  // namespace tcarbon

using namespace tcarbon;

// ---- Creation ---------------------------------------------------------------------

static Control *NewControl(Window *w, OSType kind, const Rect *bounds) {
  auto *c = new Control();
  // The target and the live set must know the control before its reference is handed out, or C()
  // would reject it. The caller links it into the tree.
  RegisterTarget(&c->target, TargetKind::kControl, c);
  RegisterControl(c);
  c->owner = w;
  c->kind = kind;
  if (bounds) c->bounds = *bounds;
  // Title starts as an empty string rather than NULL. The text field is set for text kinds alone
  // and stays NULL for the others.
  c->title = CFStringCreateCopy(nullptr, CFSTR(""));
  if (IsTextKind(kind)) c->text = CFStringCreateCopy(nullptr, CFSTR(""));
  // Minimum and maximum start at 0, so without this range a value of 1 would be clamped back to 0.
  if (kind == kControlKindCheckBox || kind == kControlKindRadioButton) c->maximum = 1;
  return c;
}

OSStatus CreateRootControl(WindowRef window, ControlRef *out) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // A window has one root. A second call returns an error but still hands out the existing root,
  // so a caller can go on with it.
  if (w->root) {
    if (out) *out = Ref(w->root);
    return errRootAlreadyExists;
  }
  Rect r;
  GetWindowPortBounds(window, &r);
  w->root = NewControl(w, TESSARO_FOURCC('r', 'o', 'o', 't'), &r);
  if (out) *out = Ref(w->root);
  return noErr;
}

OSStatus GetRootControl(WindowRef window, ControlRef *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = w->root ? Ref(w->root) : nullptr;
  // A window without a root gives a null reference together with the error, so both results agree.
  return w->root ? noErr : errNoRootControl;
}
HIViewRef HIViewGetRoot(WindowRef window) {
  Window *w = W(window);
  return w && w->root ? Ref(w->root) : nullptr;
}

OSStatus TessaroCreateControl(WindowRef window, OSType kind, const Rect *bounds, ControlRef *out) {
  Window *w = W(window);
  if (!w || !bounds || !out) return paramErr;
  // The root is made on demand, so callers need not create it first. New controls are appended
  // below it, and EmbedControl can move them elsewhere later.
  if (!w->root) CreateRootControl(window, nullptr);
  Control *c = NewControl(w, kind, bounds);
  c->parent = w->root;
  w->root->children.push_back(c);
  *out = Ref(c);
  return noErr;
}

static OSStatus MakeWithTitle(WindowRef window, OSType kind, const Rect *bounds, CFStringRef title,
                              ControlRef *out) {
  OSStatus err = TessaroCreateControl(window, kind, bounds, out);
  // A null title leaves the empty one from creation. The title is copied, so the caller keeps its
  // own reference.
  if (err == noErr && title) SetControlTitleWithCFString(*out, title);
  return err;
}

OSStatus CreatePushButtonControl(WindowRef w, const Rect *r, CFStringRef title, ControlRef *out) {
  return MakeWithTitle(w, kControlKindPushButton, r, title, out);
}
OSStatus CreateCheckBoxControl(WindowRef w, const Rect *r, CFStringRef title, SInt32 value, Boolean,
                               ControlRef *out) {
  OSStatus err = MakeWithTitle(w, kControlKindCheckBox, r, title, out);
  // The value goes through the setter and is clamped to 0..1, so 2 becomes 1. The unnamed Boolean
  // has no effect.
  if (err == noErr) SetControl32BitValue(*out, value);
  return err;
}
OSStatus CreateRadioButtonControl(WindowRef w, const Rect *r, CFStringRef title, SInt32 value,
                                  Boolean, ControlRef *out) {
  OSStatus err = MakeWithTitle(w, kControlKindRadioButton, r, title, out);
  // The button hangs directly below the root at this point. It joins a group when EmbedControl
  // puts it into one.
  if (err == noErr) SetControl32BitValue(*out, value);
  return err;
}
OSStatus CreateRadioGroupControl(WindowRef w, const Rect *r, ControlRef *out) {
  // A new group has the range 0..0 and no buttons. EmbedControl raises the maximum as radio
  // buttons are added.
  return TessaroCreateControl(w, kControlKindRadioGroup, r, out);
}
OSStatus CreatePopupButtonControl(WindowRef w, const Rect *r, CFStringRef title, SInt16, Boolean,
                                  SInt16, SInt16, UInt8, ControlRef *out) {
  // The menu id, width and style arguments are not used, so the button has no menu until
  // SetControlPopupMenuHandle gives it one.
  return MakeWithTitle(w, kControlKindPopupButton, r, title, out);
}
OSStatus CreateStaticTextControl(WindowRef w, const Rect *r, CFStringRef text,
                                 const ControlFontStyleRec *, ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindStaticText, r, out);
  // The words go into the control's text, not its title, which stays empty.
  if (err == noErr && text) SetText(C(*out), text);
  return err;
}
OSStatus CreateEditUnicodeTextControl(WindowRef w, const Rect *r, CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec *, ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindEditUnicodeText, r, out);
  if (err != noErr) return err;
  // The flag is only recorded here; the text itself is stored as it is for an ordinary field.
  C(*out)->password = isPassword;
  if (text) SetText(C(*out), text);
  return err;
}
OSStatus CreateUserPaneControl(WindowRef w, const Rect *r, UInt32, ControlRef *out) {
  return TessaroCreateControl(w, kControlKindUserPane, r, out);
}
OSStatus CreateGroupBoxControl(WindowRef w, const Rect *r, CFStringRef title, Boolean, ControlRef *out) {
  return MakeWithTitle(w, kControlKindGroupBox, r, title, out);
}
OSStatus CreateLittleArrowsControl(WindowRef w, const Rect *r, SInt32 value, SInt32 minimum,
                                   SInt32 maximum, SInt32, ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindLittleArrows, r, out);
  if (err != noErr) return err;
  Control *c = C(*out);
  // The fields are set together and then clamped, because setting them one by one would clamp the
  // value against a half-built range. A minimum of 5 and a maximum of 3 give 5..5 and the value 5.
  c->minimum = minimum, c->maximum = std::max(minimum, maximum), c->value = value;
  Clamp(c);
  return err;
}
OSStatus CreateIconControl(WindowRef w, const Rect *r, const ControlButtonContentInfo *content,
                           Boolean, ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindIcon, r, out);
  // SetControlData takes its own reference on an icon or image, so the caller still has to release
  // its own.
  if (err == noErr && content)
    SetControlData(*out, 0, kControlIconContentTag, sizeof *content, content);
  return err;
}
OSStatus CreateRoundButtonControl(WindowRef w, const Rect *r, SInt16, ControlButtonContentInfo *content,
                                  ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindRoundButton, r, out);
  if (err == noErr && content)
    SetControlData(*out, 0, kControlBevelButtonContentTag, sizeof *content, content);
  return err;
}
OSStatus CreateSeparatorControl(WindowRef w, const Rect *r, ControlRef *out) {
  return TessaroCreateControl(w, kControlKindSeparator, r, out);
}
OSStatus CreateProgressBarControl(WindowRef w, const Rect *r, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, Boolean indeterminate, ControlRef *out) {
  OSStatus err = TessaroCreateControl(w, kControlKindProgressBar, r, out);
  if (err != noErr) return err;
  Control *c = C(*out);
  c->minimum = minimum, c->maximum = std::max(minimum, maximum), c->value = value;
  Clamp(c);
  Boolean b = indeterminate;
  // This tag has no case of its own in SetControlData, so the flag is kept as raw bytes and read
  // back with GetControlData.
  SetControlData(*out, 0, kControlProgressBarIndeterminateTag, sizeof b, &b);
  return err;
}
OSStatus CreateChasingArrowsControl(WindowRef w, const Rect *r, ControlRef *out) {
  return TessaroCreateControl(w, kControlKindChasingArrows, r, out);
}

void DisposeControl(ControlRef control) {
  Control *c = C(control);
  // The root is refused because the window's other controls hang below it. A reference that is no
  // longer live is ignored.
  if (!c || c->kind == kRootKind) return;
  DisposeControlTree(c);
}

// ---- Identity and lookup ------------------------------------------------------------------

EventTargetRef GetWindowEventTarget(WindowRef window) {
  auto *w = reinterpret_cast<Window *>(window);
  return w ? TargetRef(w->target) : nullptr;
}
EventTargetRef GetControlEventTarget(ControlRef control) {
  auto *c = reinterpret_cast<Control *>(control);
  return c ? TargetRef(c->target) : nullptr;
}

static Control *FindBelow(Control *c, const ControlID &id) {
  // The control itself is tested before its children, depth first, so the first of several equal
  // ids wins. The root is passed over because its id is still 0/0 by default and would otherwise
  // answer a search for that id.
  if (c->id.signature == id.signature && c->id.id == id.id && c->kind != kRootKind) return c;
  for (Control *k : c->children)
    if (Control *f = FindBelow(k, id)) return f;
  return nullptr;
}

OSStatus GetControlByID(WindowRef window, const ControlID *id, ControlRef *out) {
  Window *w = W(window);
  if (!w || !id || !out) return paramErr;
  *out = nullptr;
  Control *f = w->root ? FindBelow(w->root, *id) : nullptr;
  if (!f) return errUnknownControl;
  *out = Ref(f);
  return noErr;
}
OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef *out) {
  Control *c = C(start);
  if (!c || !out) return paramErr;
  *out = nullptr;
  // The search includes the start view itself, unless that is the root.
  Control *f = FindBelow(c, id);
  if (!f) return errUnknownControl;
  *out = Ref(f);
  return noErr;
}
OSStatus GetControlID(ControlRef control, ControlID *out) {
  Control *c = C(control);
  if (!c || !out) return paramErr;
  *out = c->id;
  return noErr;
}
OSStatus SetControlID(ControlRef control, const ControlID *id) {
  Control *c = C(control);
  if (!c || !id) return paramErr;
  c->id = *id;
  return noErr;
}
OSStatus GetControlKind(ControlRef control, ControlKind *out) {
  Control *c = C(control);
  if (!c || !out) return paramErr;
  out->signature = kControlKindSignatureApple;
  out->kind = c->kind;
  return noErr;
}
OSStatus GetControlCommandID(ControlRef control, UInt32 *out) {
  Control *c = C(control);
  if (!c || !out) return paramErr;
  *out = c->command;
  return noErr;
}
OSStatus SetControlCommandID(ControlRef control, UInt32 command) {
  Control *c = C(control);
  if (!c) return paramErr;
  // ControlStandardHandler sends this command on a hit; 0 turns it off.
  c->command = command;
  return noErr;
}
WindowRef GetControlOwner(ControlRef control) {
  Control *c = C(control);
  return c && c->owner ? Ref(c->owner) : nullptr;
}
HIViewRef HIViewGetWindow(HIViewRef view) {
  return reinterpret_cast<HIViewRef>(GetControlOwner(view));
}
Boolean IsValidControlHandle(ControlRef control) { return IsLiveControl(control); }
SInt32 GetControlReference(ControlRef control) {
  Control *c = C(control);
  return c ? c->refcon : 0;
}
void SetControlReference(ControlRef control, SInt32 data) {
  if (Control *c = C(control)) c->refcon = data;
}

// ---- Embedding --------------------------------------------------------------------

OSStatus EmbedControl(ControlRef control, ControlRef container) {
  Control *c = C(control), *p = C(container);
  if (!c || !p) return errInvalidControl;
  if (c->kind == kRootKind) return errCantEmbedRoot;
  // The walk starts at the container itself, so this also rejects embedding a control into itself.
  // A cycle would make walks up or down the tree run forever.
  for (Control *a = p; a; a = a->parent)
    if (a == c) return errCantEmbedIntoSelf;
  // When the control moves to another window, the old window must drop its focus and button
  // pointers into the subtree, and each descendant must get the new owner.
  if (c->owner != p->owner) {
    ForgetInWindow(c->owner, c);
    Descendants(c, [&](Control *k) { k->owner = p->owner; });
  }
  // Leaves the old parent before joining the new one, so the control is not listed twice. Its
  // bounds stay as they are, so it keeps its place in the window.
  Detach(c);
  c->parent = p;
  p->children.push_back(c);
  if (IsRadioGroup(p) && IsRadioButton(c)) {
    // A radio group's range is its buttons.
    p->maximum = SInt32(RadioButtons(p).size());
    // The new button is last in the list, so its number equals the maximum. Adding a checked third
    // button gives maximum 3 and value 3, and the sync then turns the first two off.
    if (c->value) p->value = p->maximum;
    SyncRadioButtons(p);
  }
  return noErr;
}
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) { return EmbedControl(child, parent); }
OSStatus HIViewRemoveFromSuperview(HIViewRef view) {
  Control *c = C(view);
  if (!c) return errInvalidControl;
  // The control is taken out of the tree but not disposed of. It stays live, and the caller can
  // embed it again.
  ForgetInWindow(c->owner, c);
  Detach(c);
  return noErr;
}
OSStatus GetSuperControl(ControlRef control, ControlRef *out) {
  Control *c = C(control);
  if (!c || !out) return errInvalidControl;
  *out = c->parent ? Ref(c->parent) : nullptr;
  // A control without a parent, such as the root, gives a null reference and an error together.
  return c->parent ? noErr : errControlIsNotEmbedder;
}
HIViewRef HIViewGetSuperview(HIViewRef view) {
  Control *c = C(view);
  return c && c->parent ? Ref(c->parent) : nullptr;
}
OSStatus CountSubControls(ControlRef control, UInt16 *out) {
  Control *c = C(control);
  if (!c || !out) return errInvalidControl;
  *out = UInt16(c->children.size());
  return noErr;
}
OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef *out) {
  Control *c = C(control);
  if (!c || !out) return errInvalidControl;
  // Indexes start at 1, hence the subtraction below. Index 0 and indexes past the last child are
  // refused.
  if (index < 1 || index > c->children.size()) return paramErr;
  *out = Ref(c->children[index - 1]);
  return noErr;
}
HIViewRef HIViewGetFirstSubview(HIViewRef view) {
  Control *c = C(view);
  return c && !c->children.empty() ? Ref(c->children.front()) : nullptr;
}
HIViewRef HIViewGetNextView(HIViewRef view) {
  Control *c = C(view);
  if (!c || !c->parent) return nullptr;
  auto &v = c->parent->children;
  auto it = std::find(v.begin(), v.end(), c);
  // Siblings follow their order of embedding. The last one has no successor and gives null.
  return it != v.end() && ++it != v.end() ? Ref(*it) : nullptr;
}

// ---- Geometry ----------------------------------------------------------------------

Rect *GetControlBounds(ControlRef control, Rect *bounds) {
  Control *c = C(control);
  // A control that is not live gives an empty rectangle. The caller's own pointer is returned, so
  // the call can be used inside an expression.
  if (bounds) *bounds = c ? c->bounds : Rect{0, 0, 0, 0};
  return bounds;
}
void SetControlBounds(ControlRef control, const Rect *bounds) {
  Control *c = C(control);
  if (!c || !bounds) return;
  // Children follow the top left corner but are not resized. Moving that corner from (10, 10) to
  // (30, 15) shifts them by 20 and 5, whatever happens to the width and height.
  int dh = bounds->left - c->bounds.left, dv = bounds->top - c->bounds.top;
  for (Control *k : c->children) Offset(k, dh, dv);
  c->bounds = *bounds;
}
void MoveControl(ControlRef control, SInt16 h, SInt16 v) {
  Control *c = C(control);
  if (!c) return;
  // Shifts the control and its subtree by the same distance, so sizes and inner layout are kept.
  Offset(c, h - c->bounds.left, v - c->bounds.top);
}
void SizeControl(ControlRef control, SInt16 w, SInt16 h) {
  Control *c = C(control);
  if (!c) return;
  // The top left corner stays put, so the children need no shift.
  c->bounds.right = SInt16(c->bounds.left + w);
  c->bounds.bottom = SInt16(c->bounds.top + h);
}
OSStatus HIViewGetFrame(HIViewRef view, HIRect *out) {
  Control *c = C(view);
  if (!c || !out) return errInvalidControl;
  // A frame is relative to the parent, while bounds are not. A parent at left 20, top 30 and a
  // control at left 50, top 45 give the origin (30, 15). Without a parent the bounds are used
  // unchanged.
  int ox = c->parent ? c->parent->bounds.left : 0, oy = c->parent ? c->parent->bounds.top : 0;
  *out = CGRectMake(c->bounds.left - ox, c->bounds.top - oy, c->bounds.right - c->bounds.left,
                    c->bounds.bottom - c->bounds.top);
  return noErr;
}
OSStatus HIViewSetFrame(HIViewRef view, const HIRect *in) {
  Control *c = C(view);
  if (!c || !in) return errInvalidControl;
  int ox = c->parent ? c->parent->bounds.left : 0, oy = c->parent ? c->parent->bounds.top : 0;
  // The reverse of HIViewGetFrame. Fractions are cut after adding up: parent left 20, x 5.5 and
  // width 10.6 give left 25 and right 36. Rect lists top before left.
  Rect r{SInt16(oy + in->origin.y), SInt16(ox + in->origin.x),
         SInt16(oy + in->origin.y + in->size.height), SInt16(ox + in->origin.x + in->size.width)};
  // Going through SetControlBounds makes the children move along.
  SetControlBounds(view, &r);
  return noErr;
}
OSStatus HIViewGetBounds(HIViewRef view, HIRect *out) {
  Control *c = C(view);
  if (!c || !out) return errInvalidControl;
  *out = CGRectMake(0, 0, c->bounds.right - c->bounds.left, c->bounds.bottom - c->bounds.top);
  return noErr;
}
OSStatus HIViewMoveBy(HIViewRef view, CGFloat dx, CGFloat dy) {
  Control *c = C(view);
  if (!c) return errInvalidControl;
  // Fractions are dropped on each call, so a move by 0.9 does nothing, and several small moves do
  // not add up.
  Offset(c, int(dx), int(dy));
  return noErr;
}
OSStatus GetBestControlRect(ControlRef control, Rect *out, SInt16 *baseline) {
  Control *c = C(control);
  if (!c || !out) return errInvalidControl;
  *out = c->bounds;
  if (c->kind == kControlKindStaticText) {
    // The height follows from wrapping the text at the present width. An empty text still counts
    // as one line. Other kinds return their current bounds.
    int lines = std::max(1, TextLines(c->text, c->bounds.right - c->bounds.left));
    out->bottom = SInt16(out->top + lines * kTessaroLineHeight);
  }
  if (baseline) *baseline = -3;
  return noErr;
}

// ---- Values and titles -------------------------------------------------------------------

SInt32 GetControl32BitValue(ControlRef control) {
  Control *c = C(control);
  return c ? c->value : 0;
}
void SetControl32BitValue(ControlRef control, SInt32 v) {
  Control *c = C(control);
  if (!c) return;
  c->value = v;
  // Out of range values are pulled in silently, and no event or action callback follows.
  Clamp(c);
  // The buttons must follow the group. With three buttons, a value of 5 is clamped to 3 and turns
  // the third one on.
  if (IsRadioGroup(c)) SyncRadioButtons(c);
}
SInt32 GetControl32BitMinimum(ControlRef control) {
  Control *c = C(control);
  return c ? c->minimum : 0;
}
void SetControl32BitMinimum(ControlRef control, SInt32 v) {
  Control *c = C(control);
  if (!c) return;
  c->minimum = v;
  // Raising the minimum past the maximum takes the maximum with it, so the range stays valid.
  // Minimum 12 on a 0..10 control with value 4 gives 12..12 and the value 12.
  if (c->maximum < v) c->maximum = v;
  Clamp(c);
}
SInt32 GetControl32BitMaximum(ControlRef control) {
  Control *c = C(control);
  return c ? c->maximum : 0;
}
void SetControl32BitMaximum(ControlRef control, SInt32 v) {
  Control *c = C(control);
  if (!c) return;
  c->maximum = v;
  // Lowering the maximum below the minimum pulls the minimum down, the mirror of
  // SetControl32BitMinimum.
  if (c->minimum > v) c->minimum = v;
  Clamp(c);
  // For a tab control the maximum is the number of tabs, so changing it adds or removes tabs.
  ResizeTabs(c);
}
// Values that do not fit in 16 bits stop at the limit instead of wrapping: 40000 reads as 32767,
// not as a negative number.
SInt16 GetControlValue(ControlRef c) { return SInt16(std::clamp<SInt32>(GetControl32BitValue(c), -32768, 32767)); }
void SetControlValue(ControlRef c, SInt16 v) { SetControl32BitValue(c, v); }
SInt16 GetControlMinimum(ControlRef c) { return SInt16(std::clamp<SInt32>(GetControl32BitMinimum(c), -32768, 32767)); }
void SetControlMinimum(ControlRef c, SInt16 v) { SetControl32BitMinimum(c, v); }
SInt16 GetControlMaximum(ControlRef c) { return SInt16(std::clamp<SInt32>(GetControl32BitMaximum(c), -32768, 32767)); }
void SetControlMaximum(ControlRef c, SInt16 v) { SetControl32BitMaximum(c, v); }

OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef s) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  // Taken before the old title is released, so passing the control's own title works. NULL becomes
  // an empty title.
  CFStringRef copy = CopyOrEmpty(s);
  if (c->title) CFRelease(c->title);
  c->title = copy;
  return noErr;
}
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef *out) {
  Control *c = C(control);
  if (!c || !out) return errInvalidControl;
  *out = CopyOrEmpty(c->title);
  return noErr;
}
void SetControlTitle(ControlRef control, ConstStr255Param title) {
  if (!title) return;
  // A Pascal string holds its length in the first byte and its characters after it.
  CFStringRef s = StringFromBytes(title + 1, title[0]);
  SetControlTitleWithCFString(control, s);
  CFRelease(s);
}
void GetControlTitle(ControlRef control, Str255 title) {
  Control *c = C(control);
  if (!title) return;
  // The result is made a valid empty string first, so a control that is not live gives an empty
  // title.
  title[0] = 0;
  if (!c) return;
  std::vector<UInt8> b = BytesFromString(c->title);
  // The length has to fit in one byte, so a longer title is cut to 255 bytes.
  size_t n = std::min<size_t>(b.size(), 255);
  title[0] = UInt8(n);
  std::memcpy(title + 1, b.data(), n);
}

// ---- States -----------------------------------------------------------------------

static void SendStateChange(Control *c, EventKind kind) {
  // The event is sent at once, not posted, so handlers run before this returns. They may dispose
  // of the control, so the callers do not touch it afterwards.
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kind, 0, 0, &e);
  ControlRef ref = Ref(c);
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
  SendEventToEventTarget(e, TargetRef(c->target));
  ReleaseEvent(e);
}

OSStatus EnableControl(ControlRef control) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  if (!c->enabled) {
    // The flag changes before the event goes out, so a handler that asks sees the new state.
    // Enabling an enabled control sends nothing.
    c->enabled = true;
    SendStateChange(c, kEventControlEnabledStateChanged);
  }
  return noErr;
}
OSStatus DisableControl(ControlRef control) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  if (c->enabled) {
    c->enabled = false;
    SendStateChange(c, kEventControlEnabledStateChanged);
  }
  return noErr;
}
Boolean IsControlEnabled(ControlRef control) {
  Control *c = C(control);
  if (!c) return false;
  // A control counts as enabled only if its ancestors are too. Disabling a container disables its
  // contents without changing their own flags, so they come back as they were.
  for (Control *a = c; a; a = a->parent)
    if (!a->enabled) return false;
  return true;
}
OSStatus ActivateControl(ControlRef control) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  // Unlike enabling, this sets the flag without sending an event.
  c->active = true;
  return noErr;
}
OSStatus DeactivateControl(ControlRef control) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  c->active = false;
  return noErr;
}
Boolean IsControlActive(ControlRef control) {
  Control *c = C(control);
  if (!c) return false;
  for (Control *a = c; a; a = a->parent)
    if (!a->active) return false;
  return true;
}
Boolean HIViewIsEnabled(HIViewRef view, Boolean *latent) {
  Control *c = C(view);
  // The latent answer is the control's own flag; the return value also takes the ancestors into
  // account. Under a disabled parent an enabled view gives latent true and returns false.
  if (latent) *latent = c && c->enabled;
  return IsControlEnabled(view);
}
Boolean HIViewIsActive(HIViewRef view, Boolean *latent) {
  Control *c = C(view);
  if (latent) *latent = c && c->active;
  return IsControlActive(view);
}

OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  c->visible = visible;
  // Hidden controls must not keep the keyboard. The walk goes up from the focused control, so
  // hiding a container also clears the focus of a field inside it.
  if (!visible && c->owner && c->owner->focus) {
    for (Control *a = c->owner->focus; a; a = a->parent)
      if (a == c) {
        ClearKeyboardFocus(Ref(c->owner));
        // The walk has to end here: clearing the focus runs handlers, and these may change the
        // parent chain being followed.
        break;
      }
  }
  if (draw) c->draws++;
  return noErr;
}
OSStatus ShowControl(ControlRef control) { return SetControlVisibility(control, true, true); }
OSStatus HideControl(ControlRef control) { return SetControlVisibility(control, false, true); }
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible) {
  return SetControlVisibility(view, visible, true);
}
Boolean IsControlVisible(ControlRef control) {
  Control *c = C(control);
  if (!c) return false;
  for (Control *a = c; a; a = a->parent)
    if (!a->visible) return false;
  return true;
}
Boolean HIViewIsLatentlyVisible(HIViewRef view) {
  Control *c = C(view);
  return c && c->visible;
}
void HiliteControl(ControlRef control, ControlPartCode state) {
  if (Control *c = C(control)) {
    c->hilite = state;
    // Nothing is painted here; the counter records that a redraw was requested, and
    // TessaroControlGetDrawCount reads it.
    c->draws++;
  }
}
ControlPartCode GetControlHilite(ControlRef control) {
  Control *c = C(control);
  return c ? c->hilite : 0;
}
void Draw1Control(ControlRef control) {
  if (Control *c = C(control)) c->draws++;
}
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needs) {
  Control *c = C(view);
  if (!c) return errInvalidControl;
  // Passing false does not take back an earlier request.
  if (needs) c->draws++;
  return noErr;
}
UInt32 TessaroControlGetDrawCount(ControlRef control) {
  Control *c = C(control);
  return c ? c->draws : 0;
}

// ---- Control data ---------------------------------------------------------------------

OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void *data) {
  // A tag is offered to the tab code first, then handled by the switch if the control's kind
  // supports it. Whatever is left is stored as raw bytes at the end.
  Control *c = C(control);
  if (!c) return errInvalidControl;
  if (size < 0 || (size > 0 && !data)) return paramErr;
  OSErr tab_err = noErr;
  // True means that the tag belonged to the tab code, and tab_err is then the final result.
  if (SetTabData(c, part, tag, size, data, &tab_err)) return tab_err;
  bool text_kind = IsTextKind(c->kind);
  switch (tag) {
    case kControlEditTextTextTag:  // also the static text's 'text'
    case kControlEditTextPasswordTag:
      // A known tag on another kind of control is no error: the break leads to the raw storage
      // below.
      if (!text_kind) break;
      {
        CFStringRef s = StringFromBytes(data, size);
        SetText(c, s);
        CFRelease(s);
      }
      return noErr;
    case kControlEditTextCFStringTag:
    case kControlEditTextPasswordCFStringTag:
      if (!text_kind) break;
      if (size != Size(sizeof(CFStringRef))) return paramErr;
      {
        CFStringRef s;
        // The data holds the reference itself, not characters. Copying it out avoids relying on
        // the buffer's alignment. SetText then takes its own copy.
        std::memcpy(&s, data, sizeof s);
        SetText(c, s);
      }
      return noErr;
    case kControlEditTextSelectionTag:
      if (!IsEditKind(c->kind)) break;
      if (size != Size(sizeof(ControlEditTextSelectionRec))) return paramErr;
      {
        ControlEditTextSelectionRec sel;
        std::memcpy(&sel, data, sizeof sel);
        SInt16 len = SInt16(std::min<CFIndex>(CFStringGetLength(c->text), 32767));
        // The start is limited to the text and the end to start..len. In "hello", 3..99 becomes
        // 3..5 and a reversed 4..2 becomes 4..4.
        c->sel_start = std::clamp<SInt16>(sel.selStart, 0, len);
        c->sel_end = std::clamp<SInt16>(sel.selEnd, c->sel_start, len);
      }
      return noErr;
    case kControlEditTextInsertTextBufferTag:
      if (!IsEditKind(c->kind)) break;
      {
        CFStringRef s = StringFromBytes(data, size);
        // Replaces the selection and puts the caret after the new text. Unlike typing, this does
        // not call the post-update callback.
        ReplaceSelection(c, s);
        CFRelease(s);
      }
      return noErr;
    case kControlEditTextInsertCFStringRefTag:
      if (!IsEditKind(c->kind)) break;
      if (size != Size(sizeof(CFStringRef))) return paramErr;
      {
        CFStringRef s;
        std::memcpy(&s, data, sizeof s);
        ReplaceSelection(c, s);
      }
      return noErr;
    case kControlEditTextValidationProcTag:
      if (!IsEditKind(c->kind)) break;
      if (size != Size(sizeof(ControlEditTextValidationUPP))) return paramErr;
      std::memcpy(&c->validation, data, sizeof c->validation);
      return noErr;
    case kControlEditUnicodeTextPostUpdateProcTag:
      if (!IsEditKind(c->kind)) break;
      if (size != Size(sizeof(EditUnicodePostUpdateUPP))) return paramErr;
      std::memcpy(&c->post_update, data, sizeof c->post_update);
      return noErr;
    case kControlStaticTextTextHeightTag:
      return errDataNotSupported;  // read only
    case kControlPopupButtonMenuRefTag:
      if (c->kind != kControlKindPopupButton) break;
      if (size != Size(sizeof(MenuRef))) return paramErr;
      {
        MenuRef m;
        std::memcpy(&m, data, sizeof m);
        // The new menu is retained before the old one is released, so setting the same menu again
        // cannot free it. A null menu just detaches the old one.
        if (m) RetainMenu(m);
        if (c->menu) ReleaseMenu(c->menu);
        c->menu = m;
      }
      return noErr;
    case kControlIconContentTag:  // also 'cont' of image wells and bevel buttons
      if (size != Size(sizeof(ControlButtonContentInfo))) return paramErr;
      {
        ControlButtonContentInfo info;
        std::memcpy(&info, data, sizeof info);
        if (info.contentType == kControlContentIconRef && info.u.iconRef) {
          // The new icon is acquired before the old content is released. If that fails, the
          // control keeps what it had.
          OSErr err = AcquireIconRef(info.u.iconRef);
          if (err != noErr) return err;
        }
        if (info.contentType == kControlContentCGImageRef && info.u.imageRef)
          CGImageRetain(info.u.imageRef);
        ReleaseContent(c);
        c->content = info;
      }
      return noErr;
    default:
      break;
  }
  // Replaces earlier bytes of the tag. Size 0 stores an empty entry, which later reads as size 0
  // and not as errDataNotSupported.
  c->data[tag].assign(static_cast<const UInt8 *>(data), static_cast<const UInt8 *>(data) + size);
  return noErr;
}

OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void *buffer,
                     Size *actual) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  OSErr tab_err = noErr;
  // Follows the same order as SetControlData: tab tags, then tags of the control's kind, then
  // stored bytes.
  if (GetTabData(c, part, tag, bufferSize, buffer, actual, &tab_err)) return tab_err;
  bool text_kind = IsTextKind(c->kind);
  switch (tag) {
    case kControlEditTextTextTag:
    case kControlEditTextPasswordTag:
      if (!text_kind) break;
      {
        std::vector<UInt8> b = BytesFromString(c->text);
        // A buffer that is too small gets the first bytes, while actual receives the full length.
        return CopyOut(b.data(), Size(b.size()), bufferSize, buffer, actual);
      }
    case kControlEditTextCFStringTag:
    case kControlEditTextPasswordCFStringTag:
      if (!text_kind) break;
      if (actual) *actual = sizeof(CFStringRef);
      if (buffer) {
        // Part of a reference would be useless, so a short buffer is an error here and not a
        // truncated copy.
        if (bufferSize < Size(sizeof(CFStringRef))) return paramErr;
        // The caller receives a new reference and must release it.
        CFStringRef copy = CopyOrEmpty(c->text);
        std::memcpy(buffer, &copy, sizeof copy);
      }
      return noErr;
    case kControlEditTextSelectionTag:
      if (!IsEditKind(c->kind)) break;
      {
        ControlEditTextSelectionRec sel{c->sel_start, c->sel_end};
        return CopyOut(&sel, sizeof sel, bufferSize, buffer, actual);
      }
    case kControlEditTextValidationProcTag:
      if (!IsEditKind(c->kind)) break;
      return CopyOut(&c->validation, sizeof c->validation, bufferSize, buffer, actual);
    case kControlEditUnicodeTextPostUpdateProcTag:
      if (!IsEditKind(c->kind)) break;
      return CopyOut(&c->post_update, sizeof c->post_update, bufferSize, buffer, actual);
    case kControlStaticTextTextHeightTag:
      if (c->kind != kControlKindStaticText) break;
      {
        // The height is computed from the text and the present width at each call, with at least
        // one line. That is why setting this tag is refused.
        SInt16 h = SInt16(std::max(1, TextLines(c->text, c->bounds.right - c->bounds.left)) *
                          kTessaroLineHeight);
        return CopyOut(&h, sizeof h, bufferSize, buffer, actual);
      }
    case kControlPopupButtonMenuRefTag:
      if (c->kind != kControlKindPopupButton) break;
      // The menu is handed out without a new reference, so a caller that wants to keep it must
      // retain it. The same holds for the icon or image in the content below.
      return CopyOut(&c->menu, sizeof c->menu, bufferSize, buffer, actual);
    case kControlIconContentTag:
      return CopyOut(&c->content, sizeof c->content, bufferSize, buffer, actual);
    default:
      break;
  }
  auto it = c->data.find(tag);
  if (it == c->data.end()) return errDataNotSupported;
  return CopyOut(it->second.data(), Size(it->second.size()), bufferSize, buffer, actual);
}

OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size *outMaxSize) {
  if (!outMaxSize) return paramErr;
  // A null buffer turns the read into a size query. For the string tags this also means that no
  // new reference is made.
  return GetControlData(control, part, tag, 0, nullptr, outMaxSize);
}

// ---- Properties --------------------------------------------------------------------------

OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount size,
                            const void *data) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  if (size && !data) return paramErr;
  // The creator and tag together form the key, so two creators can use the same tag. Properties
  // are kept apart from the control data tags.
  c->properties[{creator, tag}].assign(static_cast<const UInt8 *>(data),
                                       static_cast<const UInt8 *>(data) + size);
  return noErr;
}
OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount bufferSize,
                            ByteCount *actualSize, void *buffer) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  auto it = c->properties.find({creator, tag});
  if (it == c->properties.end()) return controlPropertyNotFoundErr;
  if (actualSize) *actualSize = ByteCount(it->second.size());
  // A short buffer fails without copying, unlike GetControlData, which truncates. The needed size
  // has already been reported by then.
  if (buffer && bufferSize < it->second.size()) return paramErr;
  if (buffer) std::memcpy(buffer, it->second.data(), it->second.size());
  return noErr;
}
OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag, ByteCount *size) {
  return GetControlProperty(control, creator, tag, 0, size, nullptr);
}
OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag) {
  Control *c = C(control);
  if (!c) return errInvalidControl;
  return c->properties.erase({creator, tag}) ? noErr : controlPropertyNotFoundErr;
}

// ---- Actions and UPPs -----------------------------------------------------------------------

void SetControlAction(ControlRef control, ControlActionUPP action) {
  if (Control *c = C(control)) c->action = action;
}
ControlActionUPP GetControlAction(ControlRef control) {
  Control *c = C(control);
  return c ? c->action : nullptr;
}
// A UPP is the plain function pointer here, so creating one allocates nothing and the dispose
// functions have nothing to free.
ControlActionUPP NewControlActionUPP(ControlActionProcPtr p) { return p; }
void DisposeControlActionUPP(ControlActionUPP) {}
ControlEditTextValidationUPP NewControlEditTextValidationUPP(ControlEditTextValidationProcPtr p) {
  return p;
}
void DisposeControlEditTextValidationUPP(ControlEditTextValidationUPP) {}
EditUnicodePostUpdateUPP NewEditUnicodePostUpdateUPP(EditUnicodePostUpdateProcPtr p) { return p; }
void DisposeEditUnicodePostUpdateUPP(EditUnicodePostUpdateUPP) {}

// ---- Pop-up buttons --------------------------------------------------------------------------

MenuRef GetControlPopupMenuHandle(ControlRef control) {
  Control *c = C(control);
  // The control keeps its own reference to the menu, so the caller must not release what it gets
  // here.
  return c ? c->menu : nullptr;
}
void SetControlPopupMenuHandle(ControlRef control, MenuRef menu) {
  SetControlData(control, 0, kControlPopupButtonMenuRefTag, sizeof menu, &menu);
}

// ---- Keyboard focus -----------------------------------------------------------------------

OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // A null control or the no-part code means that the focus is to be given up.
  if (!control || part == kControlFocusNoPart) return ClearKeyboardFocus(window);
  Control *c = C(control);
  if (!c || c->owner != w) return errInvalidControl;
  // The ancestors count as well: a field in a hidden or disabled container cannot take the focus.
  if (!IsControlVisible(control) || !IsControlEnabled(control)) return errCouldntSetFocus;
  if (w->focus == c) return noErr;
  if (Control *old = w->focus) {
    // Cleared before the old control is told, so a handler that asks for the focus during the
    // event finds none.
    w->focus = nullptr;
    SendSimpleControlEvent(old, kEventControlSetFocusPart, kControlFocusNoPart);
  }
  // The handlers of the old control may have disposed of the window or the new control. Both are
  // looked up again before w and c are used.
  if (!W(window) || !C(control)) return errCouldntSetFocus;
  w->focus = c;
  // Negative codes ask for the next or previous part and name no real one. They become the text
  // part for edit fields and the button part for other kinds.
  ControlPartCode p = part < 0 ? ControlPartCode(IsEditKind(c->kind) ? kControlEditTextPart : kControlButtonPart)
                               : part;
  SendSimpleControlEvent(c, kEventControlSetFocusPart, p);
  return noErr;
}
OSStatus GetKeyboardFocus(WindowRef window, ControlRef *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = w->focus ? Ref(w->focus) : nullptr;
  return noErr;
}
OSStatus ClearKeyboardFocus(WindowRef window) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  if (Control *old = w->focus) {
    // The same order as in SetKeyboardFocus: the window lets go first, then the control hears of
    // it.
    w->focus = nullptr;
    SendSimpleControlEvent(old, kEventControlSetFocusPart, kControlFocusNoPart);
  }
  return noErr;
}
OSStatus AdvanceKeyboardFocus(WindowRef window) {
  Window *w = W(window);
  if (!w || !w->root) return errInvalidWindowRef;
  std::vector<Control *> order;
  Descendants(w->root, [&](Control *k) {
    // The order is that of the tree, depth first, and not of the positions in the window. Fields
    // that could not take the focus are left out, so SetKeyboardFocus will not refuse them.
    if (IsEditKind(k->kind) && IsControlVisible(Ref(k)) && IsControlEnabled(Ref(k))) order.push_back(k);
  });
  if (order.empty()) return noErr;
  auto it = std::find(order.begin(), order.end(), w->focus);
  // Goes to the field after the focused one and wraps at the end: with three fields, the third
  // leads to the first. If the focus is empty or on another kind of control, the first field is
  // chosen.
  Control *next = (it == order.end() || ++it == order.end()) ? order.front() : *it;
  return SetKeyboardFocus(window, Ref(next), kControlFocusNextPart);
}

// ---- Help tags -------------------------------------------------------------------------

OSStatus HMSetControlHelpContent(ControlRef control, const HMHelpContentRec *in) {
  Control *c = C(control);
  if (!c || !in) return paramErr;
  for (int i = 0; i < 2; ++i) {
    if (c->help_text[i]) CFRelease(c->help_text[i]);
    c->help_text[i] = nullptr;
    c->help_type[i] = in->content[i].contentType;
    // Two contents are kept, and for these types the string is copied, so the caller may release
    // its own. A null string leaves the type set without text.
    if (c->help_type[i] == kHMCFStringContent || c->help_type[i] == kHMCFStringLocalizedContent) {
      if (in->content[i].u.tagCFString) c->help_text[i] = CFStringCreateCopy(nullptr, in->content[i].u.tagCFString);
    } else if (c->help_type[i] != kHMNoContent) {
      c->help_type[i] = kHMNoContent;  // other content kinds are not kept
    }
  }
  c->help_rect = in->absHotRect;
  c->help_side = in->tagSide;
  c->has_help = true;
  return noErr;
}
OSStatus HMGetControlHelpContent(ControlRef control, HMHelpContentRec *out) {
  Control *c = C(control);
  if (!c || !out) return paramErr;
  std::memset(out, 0, sizeof *out);
  out->version = kMacHelpVersion;
  out->absHotRect = c->help_rect;
  out->tagSide = c->help_side;
  for (int i = 0; i < 2; ++i) {
    // Without help content both types read as kHMNoContent and the call still succeeds.
    out->content[i].contentType = c->help_type[i];
    // The string is lent, not copied or retained. It stays valid until new help content is set or
    // the control's memory is released.
    if (c->help_text[i]) out->content[i].u.tagCFString = c->help_text[i];
  }
  return noErr;
}
