// Carbon events: event records and parameters, targets and handlers, the
// dispatch chain with CallNextEventHandler, and the main event queue that
// other threads post to.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "carbon_internal.h"

// Keeps events as counted records and runs each through a chain of handlers. Send lists the
// target's path outward to the application, with matching handlers newest first and then the
// standard handler for each target, and Walk stops at the first answer other than
// eventNotHandledErr. CallNextEventHandler re-enters Walk one entry further on. Posted events wait
// in a locked queue with three priorities until RunCurrentEventLoop passes them to Send. Targets
// and handlers are looked up in registries before use, because handlers may remove either during a
// dispatch.
struct OpaqueEventRef {
  std::atomic<UInt32> refs{1};
  EventClass cls = 0;
  EventKind kind = 0;
  EventTime time = 0;
  EventAttributes attributes = 0;
  struct Param {
    EventParamType type;
    std::vector<UInt8> bytes;
    CFTypeRef cf;  // retained CF value of typeCFStringRef/typeCFTypeRef
  };
  std::map<EventParamName, Param> params;
  // Param does not release its CF value by itself, so code that copies, replaces or erases a
  // parameter has to balance the count, as CopyEvent, SetEventParameter and RemoveEventParameter
  // do.
  ~OpaqueEventRef() {
    for (auto &[name, p] : params)
      if (p.cf) CFRelease(p.cf);
  }
};

namespace tcarbon {
namespace {

// Allocated once and not destroyed, so it can still be used while static objects are torn down at
// exit.
std::unordered_map<uint64_t, Target *> &Targets() {
  static auto *m = new std::unordered_map<uint64_t, Target *>();
  return *m;
}
// Keyed by the address that callers hold as an EventHandlerRef. A reference is looked up here
// before it is dereferenced.
std::unordered_map<Handler *, std::shared_ptr<Handler>> &Handlers() {
  static auto *m = new std::unordered_map<Handler *, std::shared_ptr<Handler>>();
  return *m;
}
// Identifiers go up by 0x10 and are not handed out again, so a reference to a target that is gone
// finds nothing instead of a newer target.
uint64_t g_next_target = 0x10000;

Target &AppTarget() {
  static Target *t = [] {
    auto *a = new Target();
    RegisterTarget(a, TargetKind::kApplication, nullptr);
    return a;
  }();
  return *t;
}

// A handler with no event types matches nothing, but can be given types later.
bool Matches(const Handler &h, EventClass cls, EventKind kind) {
  for (const auto &t : h.types)
    if (t.eventClass == cls && t.eventKind == kind) return true;
  return false;
}

// One entry of a dispatch chain: a handler, or (handler NULL) the standard
// handler of the target.
struct ChainEntry {
  // Shared ownership keeps the record readable if the handler is removed while the chain is
  // running.
  std::shared_ptr<Handler> handler;
  // An identifier and not a pointer, so Walk can tell whether the target still exists when it gets
  // there.
  uint64_t target;
};

// Lives on the stack of Send, and nested Walk calls share it. That is how an outer Walk learns how
// far an inner one went.
struct Dispatch {
  EventRef event;
  std::vector<ChainEntry> chain;
  size_t walked = 0;  // entries before this index have run
};

}  // namespace

// The registry keeps the bare pointer, so the target has to be unregistered before its memory
// goes.
void RegisterTarget(Target *t, TargetKind kind, void *owner) {
  t->id = g_next_target;
  g_next_target += 0x10;
  t->kind = kind;
  t->owner = owner;
  Targets()[t->id] = t;
}

void UnregisterTarget(Target *t) {
  for (auto &h : t->handlers) {
    // Chains already built still share these handlers; the mark makes Walk skip them.
    h->removed = true;
    Handlers().erase(h.get());
  }
  t->handlers.clear();
  Targets().erase(t->id);
}

// The reference is the identifier cast to a pointer type. It must not be dereferenced.
Target *FindTarget(EventTargetRef ref) {
  auto it = Targets().find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref)));
  return it == Targets().end() ? nullptr : it->second;
}

// The counts belong to the window, control or menu. The application target has no owner, so
// nothing is counted for it.
void RetainTargetOwner(Target *t) {
  if (t->kind == TargetKind::kWindow) static_cast<Window *>(t->owner)->refs++;
  else if (t->kind == TargetKind::kControl) static_cast<Control *>(t->owner)->refs++;
  else if (t->kind == TargetKind::kMenu) static_cast<Menu *>(t->owner)->refs++;
}

// Balances RetainTargetOwner. The last release can free the owner and the target inside it, so t
// must not be used afterwards.
void ReleaseTargetOwner(Target *t) {
  if (t->kind == TargetKind::kWindow) {
    auto *w = static_cast<Window *>(t->owner);
    if (--w->refs == 0) ReleaseWindowMemory(w);
  } else if (t->kind == TargetKind::kControl) {
    auto *c = static_cast<Control *>(t->owner);
    if (--c->refs == 0) ReleaseControlMemory(c);
  } else if (t->kind == TargetKind::kMenu) {
    ReleaseMenu(Ref(static_cast<Menu *>(t->owner)));
  }
}

namespace {

// The targets an event sent to t passes through.
std::vector<Target *> Path(Target *t, bool propagate) {
  std::vector<Target *> path{t};
  if (!propagate) return path;
  if (t->kind == TargetKind::kControl) {
    auto *c = static_cast<Control *>(t->owner);
    // For a button inside a group the path is button, group, any further parents, window,
    // application. A window or menu goes straight to the application.
    for (Control *p = c->parent; p; p = p->parent) path.push_back(&p->target);
    // A window already disposed of is left out, though the application still gets the event.
    if (c->owner && !c->owner->disposed) path.push_back(&c->owner->target);
  }
  if (t->kind != TargetKind::kApplication) path.push_back(&AppTarget());
  return path;
}

// What an EventHandlerCallRef really points to. It sits on the stack of Walk, so the reference is
// good just until the handler returns.
struct CallFrame {
  Dispatch *dispatch;
  size_t position;
};

OSStatus Walk(Dispatch *d, size_t from) {
  for (size_t i = from; i < d->chain.size(); ++i) {
    // The furthest entry reached by any nested walk. If handler 0 calls CallNextEventHandler, the
    // inner walk raises this to at least 2, and the outer one sees 2 > 1 and stops.
    d->walked = std::max(d->walked, i + 1);
    ChainEntry &e = d->chain[i];
    auto it = Targets().find(e.target);
    if (it == Targets().end()) continue;  // disposed of meanwhile
    Target *t = it->second;
    OSStatus result = eventNotHandledErr;
    if (e.handler) {
      // Removed by an earlier handler of this same dispatch, after the chain was built.
      if (e.handler->removed) continue;
      CallFrame frame{d, i};
      result = e.handler->proc(reinterpret_cast<EventHandlerCallRef>(&frame), d->event,
                               e.handler->user);
      // A handler that passed the event on itself has had the rest of the
      // chain run (up to whoever took it): its answer is the answer, and
      // nothing runs twice or after the taker.
      if (d->walked > i + 1) return result;
    } else {
      // A standard handler may dispose of its own window or control, so the owner is held until it
      // returns. Menu and application targets have no standard handler here and leave the event
      // unhandled.
      RetainTargetOwner(t);
      if (t->kind == TargetKind::kControl) {
        auto *c = static_cast<Control *>(t->owner);
        if (!c->disposed) result = ControlStandardHandler(c, d->event);
      } else if (t->kind == TargetKind::kWindow) {
        auto *w = static_cast<Window *>(t->owner);
        if (!w->disposed) result = WindowStandardHandler(w, d->event);
      }
      ReleaseTargetOwner(t);
    }
    if (result != eventNotHandledErr) return result;
  }
  return eventNotHandledErr;
}

OSStatus Send(EventRef event, Target *t, OptionBits options) {
  Dispatch d;
  d.event = event;
  EventClass cls = GetEventClass(event);
  EventKind kind = GetEventKind(event);
  std::vector<Target *> path = Path(t, !(options & kEventTargetDontPropagate));
  for (Target *p : path) {
    // Handlers are stored in order of installation, so going backwards gives the newest the first
    // say. The chain is fixed here: a handler installed during the dispatch waits for the next
    // event.
    for (auto it = p->handlers.rbegin(); it != p->handlers.rend(); ++it)
      if (Matches(**it, cls, kind)) d.chain.push_back({*it, p->id});
    d.chain.push_back({nullptr, p->id});
  }
  // Keep every object on the path alive while handlers run.
  for (Target *p : path) RetainTargetOwner(p);
  // A handler may release the event, so the dispatch holds its own reference.
  RetainEvent(event);
  OSStatus result = Walk(&d, 0);
  ReleaseEvent(event);
  for (Target *p : path) ReleaseTargetOwner(p);
  return result;
}

// ---- The main queue -----------------------------------------------------------

struct Queue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<EventRef> items[3];  // by priority
  size_t Count() { return items[0].size() + items[1].size() + items[2].size(); }
};
Queue &MainQueue() {
  static auto *q = new Queue();
  return *q;
}

std::atomic<bool> g_quit_event_loop{false};

}  // namespace

OSStatus SendCommand(EventTargetRef target, UInt32 command, UInt32 attributes, ControlRef control,
                     MenuRef menu, MenuItemIndex item) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &e);
  HICommandExtended cmd{};
  cmd.attributes = attributes;
  cmd.commandID = command;
  // A control takes precedence over a menu. With neither, the source stays zero from the
  // initialisation above.
  if (control) cmd.source.control = control;
  else if (menu) cmd.source.menu.menuRef = menu, cmd.source.menu.menuItemIndex = item;
  SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
  OSStatus result = SendEventToEventTarget(e, target);
  ReleaseEvent(e);
  return result;
}

// Unlike the draw event sent while drawing, this one propagates, so parents, window and
// application can answer for the control.
OSStatus SendSimpleControlEvent(Control *c, EventKind kind, ControlPartCode part) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kind, GetCurrentEventTime(), 0, &e);
  ControlRef ref = Ref(c);
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
  SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
  OSStatus result = SendEventToEventTarget(e, TargetRef(c->target));
  ReleaseEvent(e);
  return result;
}

// Returns true when an event was taken from the queue, whether or not anything handled it, and
// false when the queue was empty.
bool DeliverOnePostedEvent() {
  EventRef e = nullptr;
  {
    Queue &q = MainQueue();
    // The lock covers just the removal. Handlers run after it is released, since one that posts an
    // event would otherwise deadlock on the same mutex.
    std::lock_guard<std::mutex> lock(q.mutex);
    // Index 2 is the highest priority. Within one priority, events leave in the order they were
    // posted.
    for (int p = 2; p >= 0 && !e; --p) {
      if (!q.items[p].empty()) {
        e = q.items[p].front();
        q.items[p].pop_front();
      }
    }
  }
  if (!e) return false;
  EventTargetRef target = nullptr;
  OSStatus has_target = GetEventParameter(e, kEventParamPostTarget, typeEventTargetRef, nullptr,
                                          sizeof target, nullptr, &target);
  if (has_target == noErr) {
    // If the requested target is gone, the event is dropped and not sent to the application
    // instead.
    if (Target *t = FindTarget(target)) Send(e, t, 0);
  } else {
    Send(e, &AppTarget(), 0);
  }
  // Gives up the reference that PostEventToQueue took.
  ReleaseEvent(e);
  return true;
}

bool WaitForPostedEvent(double deadline) {
  Queue &q = MainQueue();
  std::unique_lock<std::mutex> lock(q.mutex);
  // The count is tested again after each wake-up, because a condition variable may wake without
  // cause or another caller may have emptied the queue.
  while (q.Count() == 0) {
    double now = GetCurrentEventTime();
    if (now >= deadline) return false;
    // Waits at most 0.05 seconds at a time. This also keeps an endless deadline of 1e300 from
    // becoming a duration too large for the clock.
    q.cv.wait_for(lock, std::chrono::duration<double>(std::min(deadline - now, 0.05)));
  }
  return true;
}

}  // namespace tcarbon

using namespace tcarbon;

// ---- Event records ------------------------------------------------------------

OSStatus CreateEvent(CFAllocatorRef, EventClass inClassID, EventKind kind, EventTime when,
                     EventAttributes flags, EventRef *outEvent) {
  if (!outEvent) return paramErr;
  auto *e = new OpaqueEventRef();
  e->cls = inClassID;
  e->kind = kind;
  // A time of 0 means now. GetCurrentEventTime starts at 1.0, so a real time is not mistaken for
  // it.
  e->time = when == 0 ? GetCurrentEventTime() : when;
  e->attributes = flags;
  *outEvent = e;
  return noErr;
}

EventRef CopyEvent(EventRef other) {
  if (!other) return nullptr;
  auto *e = new OpaqueEventRef();
  e->cls = other->cls;
  e->kind = other->kind;
  e->time = other->time;
  e->attributes = other->attributes;
  e->params = other->params;
  // Copying the map copied the bare CF pointers. Without a retain for each, the two events would
  // release the same reference twice.
  for (auto &[name, p] : e->params)
    if (p.cf) CFRetain(p.cf);
  return e;
}
EventRef RetainEvent(EventRef e) {
  if (e) e->refs.fetch_add(1);
  return e;
}
UInt32 GetEventRetainCount(EventRef e) { return e ? e->refs.load() : 0; }
void ReleaseEvent(EventRef e) {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  if (e && e->refs.fetch_sub(1) == 1) delete e;
}
EventClass GetEventClass(EventRef e) { return e ? e->cls : 0; }
EventKind GetEventKind(EventRef e) { return e ? e->kind : 0; }
EventTime GetEventTime(EventRef e) { return e ? e->time : 0; }
OSStatus SetEventTime(EventRef e, EventTime t) {
  if (!e) return paramErr;
  e->time = t;
  return noErr;
}

// Copies the bytes, so the caller's buffer may go away at once. An existing parameter of the same
// name is replaced, and a size of 0 stores an empty one.
OSStatus SetEventParameter(EventRef e, EventParamName name, EventParamType type, ByteCount size,
                           const void *data) {
  if (!e || (size && !data)) return paramErr;
  OpaqueEventRef::Param p{type, {}, nullptr};
  p.bytes.assign(static_cast<const UInt8 *>(data), static_cast<const UInt8 *>(data) + size);
  // Just these CF types are retained. Other references, such as a control or a CGContext, are
  // stored as plain bytes and must stay valid while the event is in use.
  if ((type == typeCFStringRef || type == typeCFTypeRef) && size == sizeof(CFTypeRef)) {
    CFTypeRef cf;
    std::memcpy(&cf, data, sizeof cf);
    if (cf) p.cf = CFRetain(cf);
  }
  auto it = e->params.find(name);
  if (it != e->params.end()) {
    // The new value was retained before the old one is released, so setting the same object again
    // can't free it in between.
    if (it->second.cf) CFRelease(it->second.cf);
    it->second = std::move(p);
  } else {
    e->params.emplace(name, std::move(p));
  }
  return noErr;
}

// Says which types may be read as one another. Nothing is converted: GetEventParameter hands out
// the stored bytes as they are.
static bool Compatible(EventParamType stored, EventParamType wanted) {
  if (wanted == typeWildCard || wanted == stored) return true;
  auto same = [&](EventParamType a, EventParamType b) {
    return (stored == a && wanted == b) || (stored == b && wanted == a);
  };
  return same(typeSInt32, typeUInt32) || same(typeChar, typeUnicodeText) ||
         same(typeCFStringRef, typeCFTypeRef) || same(typeSInt32, typeOSStatus) ||
         same(typeControlPartCode, typeSInt16);
}

OSStatus GetEventParameter(EventRef e, EventParamName name, EventParamType desired,
                           EventParamType *outActualType, ByteCount bufferSize,
                           ByteCount *outActualSize, void *outData) {
  if (!e) return paramErr;
  auto it = e->params.find(name);
  if (it == e->params.end()) return eventParameterNotFoundErr;
  const auto &p = it->second;
  if (!Compatible(p.type, desired)) return errAECoercionFail;
  if (outActualType) *outActualType = p.type;
  // The full stored size, even if the buffer is smaller. A caller can pass no buffer first to
  // learn how much room it needs.
  if (outActualSize) *outActualSize = ByteCount(p.bytes.size());
  // A short buffer gets the leading bytes and still noErr: with 8 stored and room for 4, 4 are
  // copied and the reported size is 8. A CF value comes without a new reference.
  if (outData && bufferSize) std::memcpy(outData, p.bytes.data(), std::min<size_t>(bufferSize, p.bytes.size()));
  return noErr;
}

OSStatus RemoveEventParameter(EventRef e, EventParamName name) {
  if (!e) return paramErr;
  auto it = e->params.find(name);
  if (it == e->params.end()) return eventParameterNotFoundErr;
  if (it->second.cf) CFRelease(it->second.cf);
  e->params.erase(it);
  return noErr;
}

EventTime GetCurrentEventTime(void) {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  // Seconds since the first call, plus 1, from a clock that does not go backwards when the system
  // time is set.
  return duration<double>(steady_clock::now() - start).count() + 1.0;
}
UInt32 TickCount(void) { return UInt32(GetCurrentEventTime() * 60.0); }
void Delay(UInt32 ticks, UInt32 *finalTicks) {
  // A tick is a sixtieth of a second. Integer division rounds down: 30 ticks sleep 500 ms, 1 tick
  // 16 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(ticks * 1000 / 60));
  if (finalTicks) *finalTicks = TickCount();
}

// ---- UPPs -------------------------------------------------------------------

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr p) { return p; }
// A UPP here is the plain function pointer, so there is nothing to free.
void DisposeEventHandlerUPP(EventHandlerUPP) {}
OSStatus InvokeEventHandlerUPP(EventHandlerCallRef call, EventRef e, void *user, EventHandlerUPP u) {
  return u ? u(call, e, user) : paramErr;
}

// ---- Targets and handlers -------------------------------------------------------

EventTargetRef GetApplicationEventTarget(void) { return TargetRef(AppTarget()); }
// Takes the first visible window in the order of WindowList, or the application when there is
// none.
EventTargetRef GetUserFocusEventTarget(void) {
  for (Window *w : WindowList())
    if (w->visible && !w->disposed) return TargetRef(w->target);
  return GetApplicationEventTarget();
}
EventTargetRef HIObjectGetEventTarget(HIObjectRef o) {
  // The object may be a window or a control, so its address is checked against the live ones of
  // each kind before it is used as either.
  if (IsLiveWindow(reinterpret_cast<WindowRef>(o)))
    return GetWindowEventTarget(reinterpret_cast<WindowRef>(o));
  if (IsLiveControl(reinterpret_cast<ControlRef>(o)))
    return GetControlEventTarget(reinterpret_cast<ControlRef>(o));
  return nullptr;
}

OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount n,
                             const EventTypeSpec *list, void *user, EventHandlerRef *outRef) {
  Target *t = FindTarget(inTarget);
  if (!t || !inHandler || (n && !list)) return paramErr;
  auto h = std::make_shared<Handler>();
  h->proc = inHandler;
  h->user = user;
  // The list is copied, so the caller's array need not last. It may be empty, with types added
  // later.
  h->types.assign(list, list + n);
  h->target = t->id;
  t->handlers.push_back(h);
  // The target's list and this registry share the handler; RemoveEventHandler takes it out of
  // both.
  Handlers()[h.get()] = h;
  if (outRef) *outRef = reinterpret_cast<EventHandlerRef>(h.get());
  return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef ref) {
  auto it = Handlers().find(reinterpret_cast<Handler *>(ref));
  if (it == Handlers().end()) return paramErr;
  // Keeps the handler alive past the erase below, as its target identifier and address are still
  // needed. A second removal with the same reference is not found and returns paramErr.
  std::shared_ptr<Handler> h = it->second;
  h->removed = true;
  Handlers().erase(it);
  auto t = Targets().find(h->target);
  if (t != Targets().end()) {
    auto &v = t->second->handlers;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
  }
  return noErr;
}

// Takes effect from the next event sent. A chain already running was matched against the old
// types.
OSStatus AddEventTypesToHandler(EventHandlerRef ref, ItemCount n, const EventTypeSpec *list) {
  auto it = Handlers().find(reinterpret_cast<Handler *>(ref));
  if (it == Handlers().end() || (n && !list)) return paramErr;
  it->second->types.insert(it->second->types.end(), list, list + n);
  return noErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef ref, ItemCount n, const EventTypeSpec *list) {
  auto it = Handlers().find(reinterpret_cast<Handler *>(ref));
  if (it == Handlers().end() || (n && !list)) return paramErr;
  auto &types = it->second->types;
  // Drops every copy of a listed type, even if it was added more than once. Types the handler does
  // not have are ignored.
  for (ItemCount i = 0; i < n; ++i)
    types.erase(std::remove_if(types.begin(), types.end(),
                               [&](const EventTypeSpec &t) {
                                 return t.eventClass == list[i].eventClass &&
                                        t.eventKind == list[i].eventKind;
                               }),
                types.end());
  return noErr;
}

// Goes on from the entry after the calling handler, with the event being dispatched; the event
// argument is not used.
OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef) {
  if (!call) return paramErr;
  auto *frame = reinterpret_cast<CallFrame *>(call);
  return Walk(frame->dispatch, frame->position + 1);
}

OSStatus SendEventToEventTargetWithOptions(EventRef e, EventTargetRef target, OptionBits options) {
  Target *t = FindTarget(target);
  if (!e || !t) return paramErr;
  return Send(e, t, options);
}

OSStatus SendEventToEventTarget(EventRef e, EventTargetRef target) {
  return SendEventToEventTargetWithOptions(e, target, 0);
}

OSStatus ProcessHICommand(const HICommand *cmd) {
  if (!cmd) return paramErr;
  return SendCommand(GetUserFocusEventTarget(), cmd->commandID, cmd->attributes, nullptr,
                     cmd->menu.menuRef, cmd->menu.menuItemIndex);
}

// ---- The main queue -------------------------------------------------------------

EventQueueRef GetMainEventQueue(void) {
  // The same object stands for the main queue and the main loop, so the checks elsewhere just
  // compare this address.
  return reinterpret_cast<EventQueueRef>(&tcarbon::MainQueue());
}
EventQueueRef GetCurrentEventQueue(void) { return GetMainEventQueue(); }
EventLoopRef GetMainEventLoop(void) { return reinterpret_cast<EventLoopRef>(&tcarbon::MainQueue()); }
EventLoopRef GetCurrentEventLoop(void) { return GetMainEventLoop(); }

OSStatus PostEventToQueue(EventQueueRef queue, EventRef e, EventPriority priority) {
  if (!e || queue != GetMainEventQueue()) return paramErr;
  // An unknown priority becomes standard, which also keeps the index within the three lists.
  if (priority < kEventPriorityLow || priority > kEventPriorityHigh) priority = kEventPriorityStandard;
  Queue &q = tcarbon::MainQueue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // One event can be in the queue once, at any priority. To queue it again meanwhile, post a
    // copy.
    for (auto &items : q.items)
      if (std::find(items.begin(), items.end(), e) != items.end()) return eventAlreadyPostedErr;
    // The queue takes its own reference, so the caller may release the event right after posting.
    q.items[priority].push_back(RetainEvent(e));
  }
  q.cv.notify_all();
  return noErr;
}

OSStatus FlushEventQueue(EventQueueRef queue) {
  if (queue != GetMainEventQueue()) return paramErr;
  // Events are collected under the lock and released after it, so the destructors and CF releases
  // they set off do not run with the mutex held.
  std::deque<EventRef> drop;
  {
    Queue &q = tcarbon::MainQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto &items : q.items) {
      drop.insert(drop.end(), items.begin(), items.end());
      items.clear();
    }
  }
  for (EventRef e : drop) ReleaseEvent(e);
  return noErr;
}

ItemCount GetNumEventsInQueue(EventQueueRef queue) {
  if (queue != GetMainEventQueue()) return 0;
  Queue &q = tcarbon::MainQueue();
  std::lock_guard<std::mutex> lock(q.mutex);
  return ItemCount(q.Count());
}

OSStatus RunCurrentEventLoop(EventTimeout timeout) {
  CheckMainThread("RunCurrentEventLoop");
  // A negative timeout means no deadline.
  double deadline = timeout < 0 ? 1e300 : GetCurrentEventTime() + timeout;
  // Clears a request left over from before this run, which would otherwise end it after its first
  // event.
  g_quit_event_loop = false;
  for (;;) {
    // Empties the queue before looking at the deadline, so a timeout of 0 still delivers what is
    // already waiting.
    while (DeliverOnePostedEvent()) {
      // Checked after each event, so a quit from a handler ends the loop once that event is done
      // and leaves later events queued. The exchange uses the request up.
      if (g_quit_event_loop.exchange(false)) return eventLoopQuitErr;
    }
    if (GetCurrentEventTime() >= deadline) return eventLoopTimedOutErr;
    WaitForPostedEvent(deadline);
  }
}

OSStatus QuitEventLoop(EventLoopRef loop) {
  if (loop != GetMainEventLoop()) return paramErr;
  g_quit_event_loop = true;
  tcarbon::MainQueue().cv.notify_all();
  return noErr;
}
