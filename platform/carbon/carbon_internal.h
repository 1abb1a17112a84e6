// Internal records of the headless toolbox. Everything here lives on the main
// thread except the event records and the main queue (events.cc).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "carbon.h"

namespace tcarbon {

struct Handler;

enum class TargetKind { kApplication, kWindow, kControl, kMenu };

// An event target. Its EventTargetRef is its id, never reused, so an event
// posted to a target that is gone is recognised and dropped.
struct Target {
  uint64_t id = 0;
  TargetKind kind = TargetKind::kApplication;
  void *owner = nullptr;
  std::vector<std::shared_ptr<Handler>> handlers;  // oldest first
};

struct Handler {
  EventHandlerUPP proc = nullptr;
  void *user = nullptr;
  std::vector<EventTypeSpec> types;
  uint64_t target = 0;
  bool removed = false;
};

void RegisterTarget(Target *t, TargetKind kind, void *owner);
// Removes every handler of the target and forgets it.
void UnregisterTarget(Target *t);
Target *FindTarget(EventTargetRef ref);
inline EventTargetRef TargetRef(const Target &t) {
  return reinterpret_cast<EventTargetRef>(static_cast<uintptr_t>(t.id));
}

struct Window;
struct Menu;
struct Browser;

// One tab of a tab control.
struct Tab {
  CFStringRef name = nullptr;
  bool enabled = true;
};

struct Control {
  Target target;
  Window *owner = nullptr;
  Control *parent = nullptr;
  std::vector<Control *> children;
  int refs = 1;  // +1 while an event is being dispatched to it
  bool disposed = false;
  ControlID id{0, 0};
  OSType kind = 0;
  Rect bounds{0, 0, 0, 0};
  SInt32 value = 0, minimum = 0, maximum = 0;
  CFStringRef title = nullptr;
  CFStringRef text = nullptr;  // static and edit texts
  bool enabled = true, active = true, visible = true;
  bool password = false;
  UInt32 command = 0;
  SInt32 refcon = 0;
  ControlPartCode hilite = 0;
  SInt16 sel_start = 0, sel_end = 0;
  MenuRef menu = nullptr;
  ControlButtonContentInfo content{};
  ControlActionUPP action = nullptr;
  ControlEditTextValidationUPP validation = nullptr;
  EditUnicodePostUpdateUPP post_update = nullptr;
  std::map<ResType, std::vector<UInt8>> data;
  std::map<std::pair<OSType, OSType>, std::vector<UInt8>> properties;
  HMContentType help_type[2] = {kHMNoContent, kHMNoContent};
  CFStringRef help_text[2] = {nullptr, nullptr};
  Rect help_rect{0, 0, 0, 0};
  HMTagDisplaySide help_side = kHMDefaultSide;
  bool has_help = false;
  UInt32 draws = 0;
  Browser *browser = nullptr;  // data browsers (data_browser.cc)
  std::vector<Tab> tabs;       // tab controls (tabs.cc)
};

struct Alert;

struct Window {
  Target target;
  int refs = 1;
  bool disposed = false;
  WindowClass cls = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  Rect bounds{0, 0, 0, 0};  // content, global
  CFStringRef title = nullptr;
  CFStringRef nib_name = nullptr;
  bool visible = false, active = false;
  SInt32 refcon = 0;
  Control *root = nullptr;
  Control *focus = nullptr;
  Control *default_button = nullptr;
  Control *cancel_button = nullptr;
  Alert *alert = nullptr;
  std::map<std::pair<OSType, OSType>, std::vector<UInt8>> properties;
};

struct MenuItem {
  CFStringRef text = nullptr;
  MenuItemAttributes attributes = 0;
  MenuCommand command = 0;
  bool enabled = true;
  UInt16 mark = 0;
  UInt8 icon_type = kMenuNoIcon;
  void *icon = nullptr;
};

struct Menu {
  Target target;
  int refs = 1;
  MenuID id = 0;
  CFStringRef title = nullptr;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct Alert {
  Window *window = nullptr;
  AlertType type = kAlertPlainAlert;
  CFStringRef message = nullptr;
  CFStringRef explanation = nullptr;
  DialogItemIndex default_item = 1;
  DialogItemIndex cancel_item = 0;
  ModalFilterUPP filter = nullptr;
  bool running = false;
  DialogItemIndex hit = 0;
};

// In strict mode, a toolbox call off the main thread fails the run: the
// platform's toolbox is not thread-safe, and workers must post events instead.
// call is the toolbox call's name.
void CheckMainThread(const char *call);

// Live-object checks. Every call on a window, control or menu goes through
// these, so they also check the thread, naming the call that was made.
bool IsLiveWindow(WindowRef w);
bool IsLiveControl(ControlRef c);
bool IsLiveMenu(MenuRef m);
inline Window *W(WindowRef w, const char *call = __builtin_FUNCTION()) {
  CheckMainThread(call);
  return IsLiveWindow(w) ? reinterpret_cast<Window *>(w) : nullptr;
}
inline Control *C(ControlRef c, const char *call = __builtin_FUNCTION()) {
  CheckMainThread(call);
  return IsLiveControl(c) ? reinterpret_cast<Control *>(c) : nullptr;
}
inline Menu *M(MenuRef m, const char *call = __builtin_FUNCTION()) {
  CheckMainThread(call);
  return IsLiveMenu(m) ? reinterpret_cast<Menu *>(m) : nullptr;
}
inline WindowRef Ref(Window *w) { return reinterpret_cast<WindowRef>(w); }
inline ControlRef Ref(Control *c) { return reinterpret_cast<ControlRef>(c); }
inline MenuRef Ref(Menu *m) { return reinterpret_cast<MenuRef>(m); }

void RegisterWindow(Window *w);
void UnregisterWindow(Window *w);
void RegisterControl(Control *c);
void UnregisterControl(Control *c);
void RegisterMenu(Menu *m);
void UnregisterMenu(Menu *m);
std::vector<Window *> &WindowList();  // front first

// Dispatch keeps its object alive: RetainObject/ReleaseObject on the owner of
// a target (windows and controls are freed when disposed and unreferenced).
void RetainTargetOwner(Target *t);
void ReleaseTargetOwner(Target *t);
void ReleaseWindowMemory(Window *w);
void ReleaseControlMemory(Control *c);

// Standard handlers (controls.cc, windows.cc).
OSStatus ControlStandardHandler(Control *c, EventRef event);
OSStatus WindowStandardHandler(Window *w, EventRef event);

// Strings.
CFStringRef CopyOrEmpty(CFStringRef s);  // a new reference; "" for NULL
void Replace(CFStringRef *slot, CFStringRef value);  // copies value (NULL keeps NULL)
bool IsTextKind(OSType kind);
bool IsEditKind(OSType kind);

// Editing (controls.cc): replace the selection of an edit field with text
// (UTF-16), caret after it.
void ReplaceSelection(Control *c, CFStringRef text);
void CallPostUpdate(Control *c);

// Modal loops (windows.cc).
struct LoopEntry {
  Window *window = nullptr;
  UInt32 kind = 1;  // 1 window loop, 2 alert, 3 file chooser
  bool quit = false;
  bool failed = false;
};
std::vector<LoopEntry *> &LoopStack();
void QuitLoopsOf(Window *w);
// Delivers one posted event; false when the queue is empty.
bool DeliverOnePostedEvent();
// Waits until an event is posted or the deadline (seconds of
// GetCurrentEventTime) passes; true when an event is there.
bool WaitForPostedEvent(double deadline);
void ReportFailure(const std::string &message);
// Runs a modal session on w (kind 1 window loop, 2 alert, 3 file chooser) until entry->quit or
// w is disposed of; false when the modal time-out ended it.
bool RunModalSession(Window *w, UInt32 kind, LoopEntry *entry, const std::string &what);
Boolean CallModalHook(UInt32 kind, WindowRef window);

// Dialog (alerts.cc).
void DisposeAlertRecord(Alert *a);

// Send helpers.
OSStatus SendSimpleControlEvent(Control *c, EventKind kind, ControlPartCode part);
OSStatus SendCommand(EventTargetRef target, UInt32 command, UInt32 attributes, ControlRef control,
                     MenuRef menu, MenuItemIndex item);
void DisposeControlTree(Control *c);

// Keeps a control's memory across events and callbacks that may dispose of it.
struct ControlHold {
  explicit ControlHold(Control *c) : c(c) { c->refs++; }
  ~ControlHold() {
    if (--c->refs == 0) ReleaseControlMemory(c);
  }
  ControlHold(const ControlHold &) = delete;
  ControlHold &operator=(const ControlHold &) = delete;
  Control *c;
};

// Data browser (data_browser.cc).
void DisposeBrowser(Control *c);
// The rows shown, depth first.
std::vector<DataBrowserItemID> BrowserRows(Control *c);
// A cell's text through the item-data callback (a new string).
OSStatus BrowserCellText(Control *c, DataBrowserItemID item, DataBrowserPropertyID property,
                         CFStringRef *out);
OSStatus BrowserClick(Control *c, DataBrowserItemID item, UInt32 modifiers, bool twice);
// What drawing needs of a browser: its columns, geometry and rows shown.
struct BrowserColumnLook {
  DataBrowserPropertyID property;
  DataBrowserPropertyType type;
  std::string title;
  double width;
};
struct BrowserRowLook {
  DataBrowserItemID item;
  int depth;
  bool selected, container, open;
};
struct BrowserLook {
  std::vector<BrowserColumnLook> columns;
  std::vector<BrowserRowLook> rows;
  double row_height, header_height;
  UInt32 top, left;
  DataBrowserPropertyID disclosure;
};
BrowserLook BrowserLookOf(Control *c);
// A cell as the item-data callback answers when it is drawn; icon is
// acquired for the caller.
struct BrowserCellLook {
  std::string text;
  bool checkbox = false;
  ThemeButtonValue button = kThemeButtonOff;
  IconRef icon = nullptr;
};
BrowserCellLook BrowserCellOf(Control *c, DataBrowserItemID item, DataBrowserPropertyID property);

// Tab controls (tabs.cc).
void DisposeTabs(Control *c);
std::vector<std::string> TabNames(Control *c);
bool TabEnabled(Control *c, SInt32 tab);
// SetControlData / GetControlData of the tab tags; false when the tag is not
// one of them.
bool SetTabData(Control *c, ControlPartCode part, ResType tag, Size size, const void *data, OSErr *err);
bool GetTabData(Control *c, ControlPartCode part, ResType tag, Size bufferSize, void *buffer, Size *actual,
                OSErr *err);
// Keeps the number of tabs equal to the maximum.
void ResizeTabs(Control *c);
OSStatus BrowserToggle(Control *c, DataBrowserItemID item);

// Text metrics (text_metrics.cc).
int TextWidth(CFStringRef s);
// Lines of the text wrapped at width pixels (width <= 0: no wrapping).
int TextLines(CFStringRef s, int width);

}  // namespace tcarbon
