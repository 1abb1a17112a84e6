// Windows: creation and disposal, bounds and placement, visibility and
// activation, properties, default and cancel buttons, the window's standard
// handler, and app-modal loops with the modal time-out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "carbon_internal.h"
#include "cf_ref.h"
#include "strict.h"

namespace tcarbon {
namespace {

// A set of addresses, so a handle can be looked up without reading the memory it points to. It is
// allocated once and never deleted, so lookups still work while static objects are destroyed at
// exit.
std::set<Window *> &LiveWindows() {
  static auto *s = new std::set<Window *>();
  return *s;
}

// Negative means unset. Zero is a real setting: TessaroGetModalTimeout returns it as given.
double g_timeout = -1;  // unset: environment or 5 s
TessaroFailureHandler g_failure = nullptr;
void *g_failure_context = nullptr;
TessaroModalHook g_hook = nullptr;
void *g_hook_context = nullptr;

const SInt16 kScreenWidth = 1440, kScreenHeight = 900, kMenuBar = 22, kTitleBar = 22;

}  // namespace

// Front-to-back order: index 0 is the frontmost window. The window searches below walk it from the
// start, and BringToFront is what changes the order.
std::vector<Window *> &WindowList() {
  static auto *v = new std::vector<Window *>();
  return *v;
}

bool IsLiveWindow(WindowRef w) {
  auto *p = reinterpret_cast<Window *>(w);
  // The set lookup must come before p->disposed, because a stale pointer may not be dereferenced.
  // The flag matters too: DisposeWindow sets it well before the window leaves the set.
  return w && LiveWindows().count(p) && !p->disposed;
}

// A new window joins at the back of the order and stays there until BringToFront or SelectWindow
// moves it.
void RegisterWindow(Window *w) {
  LiveWindows().insert(w);
  WindowList().push_back(w);
}
void UnregisterWindow(Window *w) {
  LiveWindows().erase(w);
  auto &v = WindowList();
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Called when the last reference goes, either in DisposeWindow or at the end of RunModalSession.
// The window owns its title and nib name, so both are released here.
void ReleaseWindowMemory(Window *w) {
  if (w->title) CFRelease(w->title);
  if (w->nib_name) CFRelease(w->nib_name);
  delete w;
}

// The last element is the innermost loop. The entries belong to whoever runs the loop, so each
// must be removed before its owner returns.
std::vector<LoopEntry *> &LoopStack() {
  static auto *v = new std::vector<LoopEntry *>();
  return *v;
}

// Flags every entry for the window, unlike QuitAppModalLoopForWindow, which stops at the
// innermost. Nothing unwinds here; each loop ends when it next tests its flag.
void QuitLoopsOf(Window *w) {
  for (LoopEntry *e : LoopStack())
    if (e->window == w) e->quit = true;
}

// An installed handler may return, so callers must be able to carry on afterwards. With no handler
// the process aborts.
void ReportFailure(const std::string &message) {
  if (g_failure) {
    g_failure(message.c_str(), g_failure_context);
    return;
  }
  std::fprintf(stderr, "headless toolbox: %s\n", message.c_str());
  std::abort();
}

// True means the hook did something and should be asked again. Without a hook the answer is false,
// and the session goes on to its events.
Boolean CallModalHook(UInt32 kind, WindowRef window) {
  return g_hook ? g_hook(kind, window, g_hook_context) : false;
}

OSStatus WindowStandardHandler(Window *w, EventRef event);

}  // namespace tcarbon

using namespace tcarbon;

// ---- Creation and disposal ---------------------------------------------------------

OSStatus CreateNewWindow(WindowClass cls, WindowAttributes attributes, const Rect *bounds,
                         WindowRef *outWindow) {
  CheckMainThread("CreateNewWindow");
  if (!bounds || !outWindow) return paramErr;
  auto *w = new Window();
  RegisterTarget(&w->target, TargetKind::kWindow, w);
  w->cls = cls;
  w->attributes = attributes;
  // The stored bounds are those of the content region; the title bar is added or taken away on the
  // way in and out.
  w->bounds = *bounds;
  w->title = CFStringCreateCopy(nullptr, CFSTR(""));
  // Registered before the root control is made, so the reference handed to CreateRootControl
  // already passes IsLiveWindow.
  RegisterWindow(w);
  ControlRef root = nullptr;
  CreateRootControl(Ref(w), &root);
  *outWindow = Ref(w);
  return noErr;
}

void DisposeWindow(WindowRef window) {
  Window *w = W(window);
  if (!w) return;
  // A window disposed of inside its own modal loop, without ending the loop
  // first, leaves the platform's loop running on a window that is gone.
  for (LoopEntry *e : LoopStack())
    if (e->window == w && e->kind == 1 && !e->quit) {
      // Reached only for a kind 1 loop that has not been told to quit. Calling
      // QuitAppModalLoopForWindow first and then disposing inside the loop is accepted.
      TSStrictViolation("DisposeWindow", "inside its own modal loop, which was not ended first");
      break;
    }
  // Set before any teardown, so that IsLiveWindow already refuses the window in code that the
  // later steps run, and RunModalSession sees that it must stop.
  w->disposed = true;
  QuitLoopsOf(w);
  // The alert keeps a pointer back to its window, which must not outlast it.
  if (w->alert) w->alert->window = nullptr;
  UnregisterTarget(&w->target);
  // The window lets go of its root, focus and buttons before the tree is disposed of, so nothing
  // can reach a dying control through the window.
  Control *root = w->root;
  w->root = nullptr;
  w->focus = w->default_button = w->cancel_button = nullptr;
  if (root) DisposeControlTree(root);
  UnregisterWindow(w);
  // A running modal session holds its own reference. In that case the memory stays until
  // RunModalSession unwinds and drops the last one.
  if (--w->refs == 0) ReleaseWindowMemory(w);
}

Boolean IsValidWindowPtr(WindowRef w) { return IsLiveWindow(w); }

OSStatus GetWindowClass(WindowRef window, WindowClass *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = w->cls;
  return noErr;
}
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = w->attributes;
  return noErr;
}

// ---- Bounds and placement ----------------------------------------------------------

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = w->bounds;
  if (region == kWindowStructureRgn || region == kWindowTitleBarRgn) out->top -= kTitleBar;
  // Relies on top having been raised on the line before, which makes the bottom equal to the
  // content's top.
  if (region == kWindowTitleBarRgn) out->bottom = SInt16(out->top + kTitleBar);
  return noErr;
}

// The one place where bounds change after creation; moving, sizing and repositioning all come
// through here, so each sends the same event. Setting equal bounds sends nothing.
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect *in) {
  Window *w = W(window);
  if (!w || !in) return errInvalidWindowRef;
  Rect r = *in;
  // The inverse of GetWindowBounds: a structure top of 78 becomes a content top of 100. The other
  // three edges are shared by both regions.
  if (region == kWindowStructureRgn) r.top += kTitleBar;
  bool changed = std::memcmp(&r, &w->bounds, sizeof r) != 0;
  // Stored before the event goes out, so a handler that asks for the bounds gets the new ones. The
  // window is not touched after the send, since a handler may dispose of it.
  w->bounds = r;
  if (changed) {
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowBoundsChanged, 0, 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
    SetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, sizeof r, &r);
    SendEventToEventTarget(e, GetWindowEventTarget(window));
    ReleaseEvent(e);
  }
  return noErr;
}

// Keeps the size and shifts the origin: a window from 10 to 110 moved to h = 50 then spans 50 to
// 150.
void MoveWindow(WindowRef window, SInt16 h, SInt16 v, Boolean front) {
  Window *w = W(window);
  if (!w) return;
  Rect r = w->bounds;
  SInt16 width = SInt16(r.right - r.left), height = SInt16(r.bottom - r.top);
  r.left = h, r.top = v, r.right = SInt16(h + width), r.bottom = SInt16(v + height);
  SetWindowBounds(window, kWindowContentRgn, &r);
  // A bounds handler may have disposed of the window by now; SelectWindow looks the reference up
  // again instead of using w.
  if (front) SelectWindow(window);
}

// The top left corner stays put while the right and bottom edges move. The update flag is ignored.
void SizeWindow(WindowRef window, SInt16 width, SInt16 height, Boolean) {
  Window *w = W(window);
  if (!w) return;
  Rect r = w->bounds;
  r.right = SInt16(r.left + width), r.bottom = SInt16(r.top + height);
  SetWindowBounds(window, kWindowContentRgn, &r);
}

OSStatus GetAvailableWindowPositioningBounds(GDHandle, Rect *out) {
  if (!out) return paramErr;
  *out = Rect{kMenuBar, 0, kScreenHeight, kScreenWidth};
  return noErr;
}
GDHandle GetMainDevice(void) {
  // Only the address is used, as a stable non-null handle; there is no device record behind it.
  static int device;
  return reinterpret_cast<GDHandle>(&device);
}

OSStatus RepositionWindow(WindowRef window, WindowRef parent, WindowPositionMethod method) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  Window *p = parent ? W(parent) : nullptr;
  // A parent that is given but not valid is an error for every method, even those that place the
  // window on the main screen.
  if (parent && !p) return errInvalidWindowRef;
  Rect area;
  GetAvailableWindowPositioningBounds(nullptr, &area);
  switch (method) {
    case kWindowCenterOnParentWindow:
    case kWindowCascadeOnParentWindow:
    case kWindowAlertPositionOnParentWindow:
      if (!p) return paramErr;
      // The parent's content bounds replace the screen as the area, so its title bar does not
      // count.
      area = p->bounds;
      break;
    case kWindowCenterOnParentWindowScreen:
    case kWindowCascadeOnParentWindowScreen:
    case kWindowAlertPositionOnParentWindowScreen:
      if (!p) return paramErr;
      break;  // one screen: the parent's screen is the main screen
    default:
      break;
  }
  SInt16 width = SInt16(w->bounds.right - w->bounds.left);
  SInt16 height = SInt16(w->bounds.bottom - w->bounds.top);
  SInt16 area_w = SInt16(area.right - area.left), area_h = SInt16(area.bottom - area.top);
  // A 400 by 300 window on the main screen has an area of 1440 by 878, so left is 1040 / 2 = 520.
  // A window wider than the area gets a negative offset and sticks out on both sides.
  SInt16 left = SInt16(area.left + (area_w - width) / 2);
  SInt16 top;
  // Alert placement leaves a third of the spare height above the window, the rest half. For the
  // 300-high window, 578 are spare: top is 22 + 192 = 214 as an alert and 22 + 289 = 311 when
  // centred.
  if (method == kWindowAlertPositionOnMainScreen || method == kWindowAlertPositionOnParentWindow ||
      method == kWindowAlertPositionOnParentWindowScreen)
    top = SInt16(area.top + (area_h - height) / 3);
  else
    top = SInt16(area.top + (area_h - height) / 2);
  Rect r{top, left, SInt16(top + height), SInt16(left + width)};
  return SetWindowBounds(window, kWindowContentRgn, &r);
}

// Port coordinates start at 0, 0 whatever the window's place on screen, so only width and height
// carry over. An invalid window gives an empty rectangle.
Rect *GetWindowPortBounds(WindowRef window, Rect *bounds) {
  Window *w = W(window);
  if (!bounds) return bounds;
  if (!w) {
    *bounds = Rect{0, 0, 0, 0};
    return bounds;
  }
  *bounds = Rect{0, 0, SInt16(w->bounds.bottom - w->bounds.top), SInt16(w->bounds.right - w->bounds.left)};
  return bounds;
}
// The port is the window reference itself under another type. GetPortBounds casts it back, so the
// two must change together.
CGrafPtr GetWindowPort(WindowRef window) { return reinterpret_cast<CGrafPtr>(window); }
Rect *GetPortBounds(CGrafPtr port, Rect *rect) {
  return GetWindowPortBounds(reinterpret_cast<WindowRef>(port), rect);
}

// ---- Titles, visibility, activation ----------------------------------------------------

OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef s) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // Copied before the old title is released, so passing in the window's own title string works.
  CFStringRef copy = CopyOrEmpty(s);
  if (w->title) CFRelease(w->title);
  w->title = copy;
  return noErr;
}
// The caller gets a reference of its own and must release it.
OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef *out) {
  Window *w = W(window);
  if (!w || !out) return errInvalidWindowRef;
  *out = CopyOrEmpty(w->title);
  return noErr;
}

// Handlers run before this returns and may dispose of the window. A caller that needs its Window
// pointer afterwards has to look the reference up again first.
static void SendWindowEvent(WindowRef window, EventKind kind) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &e);
  SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  SendEventToEventTarget(e, GetWindowEventTarget(window));
  ReleaseEvent(e);
}

// Handlers of the Showing event still find the window invisible; those of Shown find it visible. A
// window already visible sends neither. Order and activation are left alone.
void ShowWindow(WindowRef window) {
  Window *w = W(window);
  if (!w || w->visible) return;
  SendWindowEvent(window, kEventWindowShowing);
  // The Showing handler may have disposed of the window, and w would then be dangling.
  if (!W(window)) return;
  w->visible = true;
  SendWindowEvent(window, kEventWindowShown);
}
void HideWindow(WindowRef window) {
  Window *w = W(window);
  if (!w || !w->visible) return;
  SendWindowEvent(window, kEventWindowHiding);
  // The same check as in ShowWindow: the Hiding handler may have disposed of the window.
  if (!W(window)) return;
  w->visible = false;
  SendWindowEvent(window, kEventWindowHidden);
}
void ShowHide(WindowRef window, Boolean show) { show ? ShowWindow(window) : HideWindow(window); }
Boolean IsWindowVisible(WindowRef window) {
  Window *w = W(window);
  return w && w->visible;
}

OSStatus ActivateWindow(WindowRef window, Boolean activate) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // Repeating the current state sends no event. The cast makes any non-zero Boolean compare as
  // true.
  if (w->active == bool(activate)) return noErr;
  // Changed before the event, so a handler that activates the window again returns at the check
  // above instead of recursing.
  w->active = activate;
  SendWindowEvent(window, activate ? kEventWindowActivated : kEventWindowDeactivated);
  return noErr;
}
Boolean IsWindowActive(WindowRef window) {
  Window *w = W(window);
  return w && w->active;
}

// Removing and reinserting leaves the others in their order: A, B, C with C brought forward
// becomes C, A, B. No event is sent and activation does not change.
void BringToFront(WindowRef window) {
  Window *w = W(window);
  if (!w) return;
  auto &v = WindowList();
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
  v.insert(v.begin(), w);
}

void SelectWindow(WindowRef window) {
  Window *w = W(window);
  if (!w) return;
  // Collected first, because deactivation handlers may create, dispose of or reorder windows,
  // which would invalidate an iteration over WindowList.
  std::vector<Window *> others;
  for (Window *o : WindowList())
    if (o != w && o->active) others.push_back(o);
  BringToFront(window);
  // The others are deactivated before this window is activated. Each is checked again, as an
  // earlier handler may have disposed of it.
  for (Window *o : others)
    if (IsLiveWindow(Ref(o))) ActivateWindow(Ref(o), false);
  if (W(window)) ActivateWindow(window, true);
}

WindowRef FrontWindow(void) {
  for (Window *w : WindowList())
    if (w->visible) return Ref(w);
  return nullptr;
}
WindowRef FrontNonFloatingWindow(void) {
  // Floating and utility windows are passed over even when they are in front of everything else.
  for (Window *w : WindowList())
    if (w->visible && w->cls != kFloatingWindowClass && w->cls != kUtilityWindowClass) return Ref(w);
  return nullptr;
}
WindowRef GetFrontWindowOfClass(WindowClass cls, Boolean mustBeVisible) {
  for (Window *w : WindowList())
    if ((cls == kAllWindowClasses || w->cls == cls) && (!mustBeVisible || w->visible)) return Ref(w);
  return nullptr;
}
WindowRef GetNextWindowOfClass(WindowRef window, WindowClass cls, Boolean mustBeVisible) {
  auto &v = WindowList();
  // The address is only compared, never dereferenced, so a reference to a window that has gone
  // just gives null. The search then starts behind the window, not at it.
  auto it = std::find(v.begin(), v.end(), reinterpret_cast<Window *>(window));
  if (it == v.end()) return nullptr;
  for (++it; it != v.end(); ++it)
    if ((cls == kAllWindowClasses || (*it)->cls == cls) && (!mustBeVisible || (*it)->visible))
      return Ref(*it);
  return nullptr;
}

void SetWRefCon(WindowRef window, SInt32 data) {
  if (Window *w = W(window)) w->refcon = data;
}
SInt32 GetWRefCon(WindowRef window) {
  Window *w = W(window);
  return w ? w->refcon : 0;
}

// Drawing is only counted: the parent's counter goes up, then each child's, with no test for
// visibility.
static void DrawTree(Control *c) {
  c->draws++;
  for (Control *k : c->children) DrawTree(k);
}
void DrawControls(WindowRef window) {
  if (Window *w = W(window))
    if (w->root) DrawTree(w->root);
}
// The region is ignored; the whole tree counts as drawn.
void UpdateControls(WindowRef window, void *) { DrawControls(window); }

// ---- Properties ----------------------------------------------------------------------

OSStatus SetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag,
                           ByteCount size, const void *buffer) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  if (size && !buffer) return paramErr;
  // Creates the slot or reuses it, and assign then replaces the old bytes. A size of zero stores
  // an empty property, which is still found later.
  auto &slot = w->properties[{creator, tag}];
  slot.assign(static_cast<const UInt8 *>(buffer), static_cast<const UInt8 *>(buffer) + size);
  return noErr;
}
// A short buffer is not an error: with 8 bytes stored and room for 4, it copies 4, reports 8 and
// returns noErr. Either output pointer may be null.
OSStatus GetWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag,
                           ByteCount bufferSize, ByteCount *actualSize, void *buffer) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  auto it = w->properties.find({creator, tag});
  if (it == w->properties.end()) return errWindowPropertyNotFound;
  if (actualSize) *actualSize = ByteCount(it->second.size());
  if (buffer) std::memcpy(buffer, it->second.data(), std::min<size_t>(bufferSize, it->second.size()));
  return noErr;
}
OSStatus GetWindowPropertySize(WindowRef window, PropertyCreator creator, PropertyTag tag,
                               ByteCount *size) {
  return GetWindowProperty(window, creator, tag, 0, size, nullptr);
}
OSStatus RemoveWindowProperty(WindowRef window, PropertyCreator creator, PropertyTag tag) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // erase returns the number of entries removed, so removing the same property twice reports not
  // found the second time.
  return w->properties.erase({creator, tag}) ? noErr : errWindowPropertyNotFound;
}

// ---- Default and cancel buttons ---------------------------------------------------------

OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control) {
  Window *w = W(window);
  if (!w || (control && !C(control))) return paramErr;
  w->default_button = control ? C(control) : nullptr;
  return noErr;
}
OSStatus SetWindowCancelButton(WindowRef window, ControlRef control) {
  Window *w = W(window);
  if (!w || (control && !C(control))) return paramErr;
  w->cancel_button = control ? C(control) : nullptr;
  return noErr;
}
OSStatus GetWindowDefaultButton(WindowRef window, ControlRef *out) {
  Window *w = W(window);
  if (!w || !out) return paramErr;
  *out = w->default_button ? Ref(w->default_button) : nullptr;
  return noErr;
}
OSStatus GetWindowCancelButton(WindowRef window, ControlRef *out) {
  Window *w = W(window);
  if (!w || !out) return paramErr;
  *out = w->cancel_button ? Ref(w->cancel_button) : nullptr;
  return noErr;
}
// Modality and parent are not stored; only the window reference is checked.
OSStatus SetWindowModality(WindowRef window, UInt32, WindowRef) {
  return W(window) ? noErr : errInvalidWindowRef;
}

// ---- The standard window handler ----------------------------------------------------------

namespace tcarbon {

// Return and Escape click a button only if it passes this test. Otherwise the key carries on down
// the handler and may reach the focus as text.
static bool Usable(Control *c) {
  return c && !c->disposed && IsControlVisible(Ref(c)) && IsControlEnabled(Ref(c));
}

// Handles close, key and command events. Anything it does not take returns eventNotHandledErr. For
// keys the order counts: default button, cancel button, command shortcuts, then text for the
// focus.
OSStatus WindowStandardHandler(Window *w, EventRef event) {
  EventClass cls = GetEventClass(event);
  EventKind kind = GetEventKind(event);
  WindowRef window = Ref(w);
  if (cls == kEventClassWindow && kind == kEventWindowClose) {
    // w may already be freed when this returns, so nothing may touch it afterwards.
    DisposeWindow(window);
    return noErr;
  }
  if (cls == kEventClassKeyboard && (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat)) {
    // Both start at zero because the results of the two reads are not checked; a missing parameter
    // then means no character or no modifiers.
    char ch = 0;
    UInt32 modifiers = 0;
    GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &ch);
    GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers,
                      nullptr, &modifiers);
    UInt8 c = UInt8(ch);
    if ((c == kReturnCharCode || c == kEnterCharCode) && !(modifiers & cmdKey) &&
        Usable(w->default_button))
      return TessaroClickControl(Ref(w->default_button));
    // Tested before the shortcuts below, since Command-period would otherwise end there as an
    // unknown shortcut.
    if ((c == kEscapeCharCode || ((modifiers & cmdKey) && c == '.')) && Usable(w->cancel_button))
      return TessaroClickControl(Ref(w->cancel_button));
    if (modifiers & cmdKey) {
      UInt32 command = 0;
      switch (c) {
        case 'v': case 'V': command = kHICommandPaste; break;
        case 'c': case 'C': command = kHICommandCopy; break;
        case 'x': case 'X': command = kHICommandCut; break;
        case 'a': case 'A': command = kHICommandSelectAll; break;
        default: break;
      }
      // An unknown Command combination stops here and never becomes typed text.
      if (!command) return eventNotHandledErr;
      // The command goes to the focused control if there is one, otherwise to the window itself.
      EventTargetRef target = w->focus ? TargetRef(w->focus->target) : TargetRef(w->target);
      return SendCommand(target, command, kHICommandFromMenu, nullptr, nullptr, 0);
    }
    if (!w->focus) return eventNotHandledErr;
    // The key becomes text input for the focus.
    UniChar buf[32];
    ByteCount size = 0;
    if (GetEventParameter(event, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof buf,
                          &size, buf) != noErr) {
      // Without Unicode text in the event, the single character code is widened to one UniChar.
      buf[0] = c;
      size = sizeof(UniChar);
    }
    // The reported size can be that of the whole parameter, so it is capped at the 64 bytes that
    // buf holds.
    size = std::min<ByteCount>(size, sizeof buf);
    EventRef text = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, 0, 0, &text);
    SetEventParameter(text, kEventParamTextInputSendText, typeUnicodeText, size, buf);
    // The original key event travels along, so a text handler can still look at the key and its
    // modifiers.
    SetEventParameter(text, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof event, &event);
    OSStatus result = SendEventToEventTarget(text, TargetRef(w->focus->target));
    ReleaseEvent(text);
    return result;
  }
  if (cls == kEventClassCommand && kind == kEventCommandProcess) {
    HICommandExtended cmd{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd,
                          nullptr, &cmd) != noErr)
      return eventNotHandledErr;
    Control *f = w->focus;
    // Editing commands need a focused edit control. For other controls the command is reported as
    // not handled.
    if (!f || !IsEditKind(f->kind)) return eventNotHandledErr;
    CFIndex len = f->text ? CFStringGetLength(f->text) : 0;
    switch (cmd.commandID) {
      case kHICommandPaste: {
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        Size bytes = 0;
        // Nothing to paste still counts as handled, and the selection is left as it is.
        if (GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &bytes) != noErr || bytes <= 0)
          return noErr;
        std::vector<UniChar> chars(size_t(bytes) / sizeof(UniChar));
        GetScrapFlavorData(scrap, kScrapFlavorTypeUnicode, &bytes, chars.data());
        CFStringRef s = CFStringCreateWithCharacters(nullptr, chars.data(), CFIndex(chars.size()));
        ControlRef ref = Ref(f);
        // Replacing text and the callbacks below may dispose of the control. This extra reference
        // keeps its memory readable until the matching decrement, which frees it if it was the
        // last.
        f->refs++;
        ReplaceSelection(f, s);
        CFRelease(s);
        if (!f->disposed && f->validation) f->validation(ref);
        if (!f->disposed) CallPostUpdate(f);
        if (--f->refs == 0) ReleaseControlMemory(f);
        return noErr;
      }
      case kHICommandSelectAll:
        // Covers the whole text. With no text this gives 0 to 0, which copy and cut treat as
        // nothing selected.
        f->sel_start = 0, f->sel_end = SInt16(len);
        return noErr;
      case kHICommandCopy:
      case kHICommandCut: {
        // Returns before the scrap is cleared, so copying an empty selection keeps what was on the
        // clipboard.
        if (f->sel_end <= f->sel_start || !f->text) return noErr;
        CFStringRef part = CFStringCreateWithSubstring(
            nullptr, f->text, CFRangeMake(f->sel_start, f->sel_end - f->sel_start));
        std::vector<UniChar> chars(size_t(CFStringGetLength(part)));
        CFStringGetCharacters(part, CFRangeMake(0, CFIndex(chars.size())), chars.data());
        CFRelease(part);
        // Clearing comes before fetching the scrap, because it makes earlier scrap references
        // invalid.
        ClearCurrentScrap();
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, 0, Size(chars.size() * sizeof(UniChar)),
                       chars.data());
        // Cut is copy plus this step, which must stay last because it removes the selected text.
        if (cmd.commandID == kHICommandCut) ReplaceSelection(f, CFSTR(""));
        return noErr;
      }
      default:
        return eventNotHandledErr;
    }
  }
  return eventNotHandledErr;
}

}  // namespace tcarbon

// ---- App-modal loops ------------------------------------------------------------------

void TessaroSetModalTimeout(double seconds) { g_timeout = seconds; }
// An explicit setting wins, then the environment, then 5 seconds. atof gives 0 for text that is
// not a number, so such a value, zero and negatives in the environment all fall through to the
// default.
double TessaroGetModalTimeout(void) {
  if (g_timeout >= 0) return g_timeout;
  if (const char *env = std::getenv("TESSARO_MODAL_TIMEOUT")) {
    double v = std::atof(env);
    if (v > 0) return v;
  }
  return 5.0;
}
void TessaroSetFailureHandler(TessaroFailureHandler handler, void *context) {
  g_failure = handler;
  g_failure_context = context;
}
void TessaroSetModalHook(TessaroModalHook hook, void *context) {
  g_hook = hook;
  g_hook_context = context;
}
ItemCount TessaroGetModalDepth(void) { return ItemCount(LoopStack().size()); }
// Depth counts from the innermost loop: with three loops, depth 0 is index 2 and depth 2 is index
// 0. A depth beyond the stack gives null.
WindowRef TessaroGetModalWindow(ItemCount depth) {
  auto &s = LoopStack();
  if (depth >= s.size()) return nullptr;
  return Ref(s[s.size() - 1 - depth]->window);
}
ItemCount TessaroGetWindowCount(void) { return ItemCount(WindowList().size()); }

namespace tcarbon {

// Runs a modal session for w until done() says so. kind: 1 window, 2 alert.
// Returns false when the time-out failed it.
bool RunModalSession(Window *w, UInt32 kind, LoopEntry *entry, const std::string &what) {
  entry->kind = kind;
  LoopStack().push_back(entry);
  // Keeps the Window readable through the loop even if an event handler disposes of it.
  w->refs++;
  double timeout = TessaroGetModalTimeout();
  // The time-out measures idle time, not the total: each delivered event and each answer from the
  // hook restarts it.
  double idle_since = GetCurrentEventTime();
  // Set whenever something has happened, so the hook is asked once per idle spell and not on every
  // turn.
  bool ask = true;
  bool ok = true;
  bool first = true;
  while (!entry->quit && !w->disposed) {
    // A person answers as the window opens; later, events already posted
    // come first and the person looks again whenever the window is idle.
    if (!first && DeliverOnePostedEvent()) {
      idle_since = GetCurrentEventTime();
      ask = true;
      continue;
    }
    first = false;
    if (ask) {
      ask = false;
      if (CallModalHook(kind, Ref(w))) {
        idle_since = GetCurrentEventTime();
        ask = true;
        continue;
      }
      // The hook may have ended the loop or disposed of the window and still returned false.
      if (entry->quit || w->disposed) break;
    }
    // On the first turn the check at the top is skipped, so events posted before the loop, or by
    // the hook just now, are delivered here.
    if (DeliverOnePostedEvent()) {
      idle_since = GetCurrentEventTime();
      ask = true;
      continue;
    }
    // Takes an absolute deadline. False means that no event arrived before it and the session has
    // failed.
    if (!WaitForPostedEvent(idle_since + timeout)) {
      ok = false;
      entry->failed = true;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.1f", timeout);
      ReportFailure(what + " stayed open " + buf +
                    " s with nothing to end it (no scripted answer for it)");
      break;
    }
  }
  // The entry belongs to the caller and is about to go out of scope, so its pointer must leave the
  // stack on every way out.
  LoopStack().erase(std::remove(LoopStack().begin(), LoopStack().end(), entry), LoopStack().end());
  // Frees the window if it was disposed of during the loop, so callers must not use w after this
  // function returns.
  if (--w->refs == 0) ReleaseWindowMemory(w);
  return ok;
}

// The nib name is preferred and the title stands in when there is none. The text is built before
// the session starts, so a failure report does not need the window.
std::string Describe(Window *w) {
  std::string name = w->nib_name ? tessaro::ToUTF8(w->nib_name) : tessaro::ToUTF8(w->title);
  return "modal window \"" + name + "\"";
}

}  // namespace tcarbon

OSStatus RunAppModalLoopForWindow(WindowRef window) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  LoopEntry entry;
  entry.window = w;
  bool ok = RunModalSession(w, 1, &entry, Describe(w));
  // Only a time-out gives an error. Quitting the loop and disposing of the window both end in
  // noErr.
  return ok ? noErr : eventLoopTimedOutErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  auto &s = LoopStack();
  // Searches from the innermost loop outwards and flags the first match only. Loops of other
  // windows nested inside it still have to end first. With no loop for the window this does
  // nothing and returns noErr.
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    if ((*it)->window == w) {
      (*it)->quit = true;
      return noErr;
    }
  }
  return noErr;
}

// No modal state is recorded; begin and end only check the reference.
OSStatus BeginAppModalStateForWindow(WindowRef window) {
  return W(window) ? noErr : errInvalidWindowRef;
}
OSStatus EndAppModalStateForWindow(WindowRef window) {
  return W(window) ? noErr : errInvalidWindowRef;
}
