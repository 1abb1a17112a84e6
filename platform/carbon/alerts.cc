// Standard alerts: the alert window with its message, explanation and
// buttons, modal filters (the standard one included), and the run loop that
// the scripted user answers.
#include <algorithm>
#include <cstring>

#include "carbon_internal.h"
#include "cf_ref.h"

// Gives the opaque DialogRef type its contents by inheritance, so a dialog reference converts to
// an Alert without a lookup table.
struct OpaqueDialogPtr : tcarbon::Alert {};

namespace tcarbon {
namespace {

const OSType kAlertSignature = TESSARO_FOURCC('a', 'l', 'r', 't');

OpaqueDialogPtr *D(DialogRef d) { return d; }

// Buttons are found by control ID, where the item number is the id under the alert's signature. An
// item the alert was created without gives null.
Control *Button(Alert *a, DialogItemIndex item) {
  if (!a->window || item <= 0) return nullptr;
  ControlID id{kAlertSignature, item};
  ControlRef c = nullptr;
  if (GetControlByID(Ref(a->window), &id, &c) != noErr) return nullptr;
  return C(c);
}

bool Usable(Control *c) { return c && IsControlVisible(Ref(c)) && IsControlEnabled(Ref(c)); }

void Finish(Alert *a, DialogItemIndex item) {
  // Item 0 means a filter claimed an event without choosing a button, so the alert stays up. Once
  // the run is over, late hits are ignored.
  if (!a->running || item <= 0) return;
  a->hit = item;
  if (a->window) QuitAppModalLoopForWindow(Ref(a->window));
}

// A click on an alert button (through the toolbox, not the filter) ends the
// alert with that item.
OSStatus ButtonHit(EventHandlerCallRef, EventRef event, void *user) {
  auto *a = static_cast<Alert *>(user);
  ControlRef c = nullptr;
  // If the event carries no control, c stays null from its initialisation.
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
  ControlID id{};
  // The range matters because the message and explanation texts share the signature, with ids 10
  // and 11. Only 1 to 4 are buttons.
  if (GetControlID(c, &id) == noErr && id.signature == kAlertSignature && id.id >= 1 && id.id <= 4) {
    Finish(a, DialogItemIndex(id.id));
    return noErr;
  }
  return eventNotHandledErr;
}

// Runs rec through the alert's filter; returns the item it chose (0 none)
// and whether it claimed the event.
bool Filter(Alert *a, EventRecord *rec, DialogItemIndex *item) {
  *item = 0;
  ModalFilterUPP f = a->filter ? a->filter : StdFilterProc;
  // An alert run without a filter of its own gets StdFilterProc, so Return and Escape work by
  // default.
  return f(static_cast<OpaqueDialogPtr *>(a), rec, item);
}

EventRecord Record(UInt16 what, unsigned long message, UInt32 modifiers) {
  EventRecord r{};
  r.what = what;
  r.message = message;
  r.when = TickCount();
  r.modifiers = EventModifiers(modifiers);
  return r;
}

}  // namespace

// Frees the alert's own strings, then deletes through the type that CreateStandardAlert allocated.
// The window is not touched; DisposeDialog deals with that first.
void DisposeAlertRecord(Alert *a) {
  if (a->message) CFRelease(a->message);
  if (a->explanation) CFRelease(a->explanation);
  delete static_cast<OpaqueDialogPtr *>(a);
}

}  // namespace tcarbon

using namespace tcarbon;

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamRec *p, UInt32 version) {
  if (!p || version < kStdCFStringAlertVersionOne) return paramErr;
  // Clearing the record first leaves every field not set below at zero or null, so new callers get
  // one OK button and no cancel item.
  std::memset(p, 0, sizeof *p);
  p->version = version;
  p->movable = true;
  p->helpButton = false;
  p->defaultText = kAlertDefaultOKText;
  p->cancelText = nullptr;
  p->otherText = nullptr;
  p->defaultButton = kAlertStdAlertOKButton;
  p->cancelButton = 0;
  p->position = kWindowDefaultPosition;
  return noErr;
}

OSStatus CreateStandardAlert(AlertType type, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec *param, DialogRef *out) {
  CheckMainThread("CreateStandardAlert");
  if (!out || type < kAlertStopAlert || type > kAlertPlainAlert) return paramErr;
  *out = nullptr;
  AlertStdCFStringAlertParamRec p;
  if (param) p = *param;
  else GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
  const SInt16 width = 420;
  CFStringRef message = CopyOrEmpty(error);
  // The wrapping width of 320 has to match the text rectangles below, which run from 80 to 400;
  // otherwise the line count and the height would not fit the drawn text.
  int lines = std::max(1, TextLines(message, width - 100));
  int explain_lines = explanation ? std::max(1, TextLines(explanation, width - 100)) : 0;
  // The two fixed parts cover the margins, the gap and the button row. A two-line message with a
  // one-line explanation gives 100 plus three line heights.
  SInt16 height = SInt16(40 + (lines + explain_lines) * kTessaroLineHeight + 60);
  Rect bounds{100, 100, SInt16(100 + height), SInt16(100 + width)};
  WindowRef window = nullptr;
  CreateNewWindow(p.movable ? kMovableAlertWindowClass : kAlertWindowClass, 0, &bounds, &window);
  auto *a = new OpaqueDialogPtr();
  a->window = W(window);
  // The link back from the window lets GetDialogFromWindow find the alert; DisposeDialog cuts it
  // again.
  a->window->alert = a;
  a->type = type;
  a->message = message;
  a->explanation = explanation ? CFStringCreateCopy(nullptr, explanation) : nullptr;
  a->default_item = p.defaultButton;
  a->cancel_item = p.cancelButton;
  SetWindowTitleWithCFString(window, CFSTR(""));

  ControlRef text = nullptr;
  Rect tr{20, 80, SInt16(20 + lines * kTessaroLineHeight), SInt16(width - 20)};
  CreateStaticTextControl(window, &tr, message, nullptr, &text);
  ControlID tid{TESSARO_FOURCC('a', 'l', 'r', 't'), 10};
  SetControlID(text, &tid);
  if (explanation) {
    Rect er{SInt16(tr.bottom + 8), 80, SInt16(tr.bottom + 8 + explain_lines * kTessaroLineHeight),
            SInt16(width - 20)};
    ControlRef ex = nullptr;
    CreateStaticTextControl(window, &er, explanation, nullptr, &ex);
    ControlID eid{TESSARO_FOURCC('a', 'l', 'r', 't'), 11};
    SetControlID(ex, &eid);
  }
  struct ButtonSpec {
    DialogItemIndex item;
    CFStringRef text;
    CFStringRef standard;
    UInt32 command;
  } specs[] = {
      {kAlertStdAlertOKButton, p.defaultText, CFSTR("OK"), kHICommandOK},
      {kAlertStdAlertCancelButton, p.cancelText, CFSTR("Cancel"), kHICommandCancel},
      {kAlertStdAlertOtherButton, p.otherText, CFSTR("Don't Save"), kHICommandOther},
      {kAlertStdAlertHelpButton, p.helpButton ? CFSTR("?") : nullptr, CFSTR("?"), kHICommandAppHelp},
  };
  // Buttons are placed from the right in 100-point steps: OK spans 310 to 400, Cancel 210 to 300,
  // the third 110 to 200. One without text takes no room, so with no Cancel the third moves to
  // 210. Help sits at the left and leaves this edge unchanged.
  SInt16 right = SInt16(width - 20);
  EventTypeSpec hit{kEventClassControl, kEventControlHit};
  for (const ButtonSpec &b : specs) {
    if (!b.text) continue;
    // kAlertDefaultOKText is a marker compared by pointer, not by content. In any slot it asks for
    // that slot's standard title, so as cancelText it gives "Cancel".
    CFStringRef title = b.text == kAlertDefaultOKText ? b.standard : b.text;
    Rect br{SInt16(height - 40), SInt16(right - 90), SInt16(height - 20), right};
    if (b.item == kAlertStdAlertHelpButton) br = Rect{SInt16(height - 40), 20, SInt16(height - 20), 40};
    else right = SInt16(right - 100);
    ControlRef button = nullptr;
    CreatePushButtonControl(window, &br, title, &button);
    ControlID bid{TESSARO_FOURCC('a', 'l', 'r', 't'), b.item};
    SetControlID(button, &bid);
    // The cast to Alert comes before the conversion to void pointer because ButtonHit casts back
    // to exactly that type.
    InstallControlEventHandler(button, ButtonHit, 1, &hit, static_cast<Alert *>(a), nullptr);
    // A default or cancel item of 0 matches no entry, so the window then gets no such button.
    if (b.item == a->default_item) SetWindowDefaultButton(window, button);
    if (b.item == a->cancel_item) SetWindowCancelButton(window, button);
  }
  *out = a;
  return noErr;
}

// Consumes the alert: once the run has started, it is disposed of whether it was answered or timed
// out, and the caller must not use the reference again. The early paramErr return leaves it alone.
OSStatus RunStandardAlert(DialogRef alert, ModalFilterUPP filter, DialogItemIndex *outItemHit) {
  OpaqueDialogPtr *a = D(alert);
  if (!a || !a->window) return paramErr;
  a->filter = filter;
  a->running = true;
  a->hit = 0;
  WindowRef window = Ref(a->window);
  RepositionWindow(window, nullptr, kWindowAlertPositionOnMainScreen);
  ShowWindow(window);
  SelectWindow(window);
  LoopEntry entry;
  entry.window = a->window;
  std::string what = "alert \"" + tessaro::ToUTF8(a->message) + "\"";
  bool ok = RunModalSession(a->window, 2, &entry, what);
  a->running = false;
  // Copied out before DisposeDialog frees the record. A run that failed reports item 0.
  DialogItemIndex hit = ok ? a->hit : 0;
  if (outItemHit) *outItemHit = hit;
  DisposeDialog(alert);
  return ok ? noErr : eventLoopTimedOutErr;
}

WindowRef GetDialogWindow(DialogRef d) { return d && d->window ? Ref(d->window) : nullptr; }
DialogRef GetDialogFromWindow(WindowRef window) {
  Window *w = W(window);
  return w && w->alert ? static_cast<OpaqueDialogPtr *>(w->alert) : nullptr;
}
void DisposeDialog(DialogRef d) {
  if (!d) return;
  if (d->window) {
    Window *w = d->window;
    // Both links are cut before the window goes, so nothing done during DisposeWindow can reach
    // the alert through it. The record is freed last.
    w->alert = nullptr;
    d->window = nullptr;
    DisposeWindow(Ref(w));
  }
  DisposeAlertRecord(d);
}
OSErr GetDialogItemAsControl(DialogRef d, SInt16 item, ControlRef *out) {
  if (!d || !out) return paramErr;
  Control *c = Button(d, item);
  if (!c) return errItemNotControl;
  *out = Ref(c);
  return noErr;
}
OSErr SetDialogDefaultItem(DialogRef d, DialogItemIndex item) {
  if (!d) return paramErr;
  d->default_item = item;
  // The item is stored even if no button has it; the window's default button is then cleared, and
  // StdFilterProc finds nothing to press.
  if (d->window) SetWindowDefaultButton(Ref(d->window), Button(d, item) ? Ref(Button(d, item)) : nullptr);
  return noErr;
}
OSErr SetDialogCancelItem(DialogRef d, DialogItemIndex item) {
  if (!d) return paramErr;
  d->cancel_item = item;
  if (d->window) SetWindowCancelButton(Ref(d->window), Button(d, item) ? Ref(Button(d, item)) : nullptr);
  return noErr;
}
DialogItemIndex GetDialogDefaultItem(DialogRef d) { return d ? d->default_item : 0; }
DialogItemIndex GetDialogCancelItem(DialogRef d) { return d ? d->cancel_item : 0; }
AlertType TessaroAlertGetType(DialogRef d) { return d ? d->type : AlertType(kAlertPlainAlert); }
// The string still belongs to the alert: callers must not release it, and must retain it to keep
// it past disposal.
CFStringRef TessaroAlertGetMessage(DialogRef d) { return d ? d->message : nullptr; }
CFStringRef TessaroAlertGetExplanation(DialogRef d) { return d ? d->explanation : nullptr; }

// A UPP here is the plain function pointer, so there is nothing to allocate or to dispose of.
ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr p) { return p; }
void DisposeModalFilterUPP(ModalFilterUPP) {}
Boolean InvokeModalFilterUPP(DialogRef d, EventRecord *e, DialogItemIndex *item, ModalFilterUPP u) {
  return u ? u(d, e, item) : false;
}
OSErr GetStdFilterProc(ModalFilterUPP *proc) {
  if (!proc) return paramErr;
  *proc = StdFilterProc;
  return noErr;
}

// Only translates a key into an item. It does not end the alert; the caller passes the item to
// Finish. Return and Enter choose the default item, Escape and Command-period the cancel item.
Boolean StdFilterProc(DialogRef d, EventRecord *e, DialogItemIndex *itemHit) {
  if (!d || !e || !itemHit) return false;
  if (e->what != keyDown && e->what != autoKey) return false;
  UInt8 ch = UInt8(e->message & charCodeMask);
  DialogItemIndex item = 0;
  if (ch == kReturnCharCode || ch == kEnterCharCode) item = d->default_item;
  else if (ch == kEscapeCharCode || ((e->modifiers & cmdKey) && ch == '.')) item = d->cancel_item;
  Control *b = Button(d, item);
  // Other keys leave item at 0 and are refused here, as is a key whose button is missing, hidden
  // or disabled.
  if (item <= 0 || !Usable(b)) return false;
  // Highlighting on and then off shows the press, as a click would.
  HiliteControl(Ref(b), kControlButtonPart);
  HiliteControl(Ref(b), kControlNoPart);
  *itemHit = item;
  return true;
}

OSStatus TessaroAlertPressItem(DialogRef d, DialogItemIndex item) {
  if (!d || !d->running) return paramErr;
  Control *b = Button(d, item);
  if (!b) return errItemNotControl;
  if (!Usable(b)) return errControlHiddenOrDisabled;
  // The middle of the button in global coordinates: with the window's left edge at 100, an OK
  // button spanning 310 to 400 gives 100 + 355 = 455.
  Point where{SInt16(d->window->bounds.top + (b->bounds.top + b->bounds.bottom) / 2),
              SInt16(d->window->bounds.left + (b->bounds.left + b->bounds.right) / 2)};
  EventRecord rec = Record(mouseDown, 0, 0);
  rec.where = where;
  DialogItemIndex chosen = 0;
  // The filter sees the click first, and its choice wins over the pressed item. If it claims the
  // click but chooses 0, the alert keeps running.
  if (Filter(d, &rec, &chosen)) {
    Finish(d, chosen);
    return noErr;
  }
  // The filter may have ended the run itself without claiming the event, so the state is checked
  // again before the item is recorded.
  if (!d->running || !d->window) return noErr;
  Finish(d, item);
  return noErr;
}

OSStatus TessaroAlertPressKey(DialogRef d, UInt8 ch, UInt32 modifiers) {
  if (!d || !d->running) return paramErr;
  EventRecord rec = Record(keyDown, ch, modifiers);
  DialogItemIndex chosen = 0;
  if (Filter(d, &rec, &chosen)) {
    Finish(d, chosen);
    return noErr;
  }
  // Not claimed: the Dialog Manager's own keys.
  if (!d->running) return noErr;
  // Gives a custom filter that passes on a key the standard behaviour. With no custom filter this
  // repeats a refusal already made.
  if (StdFilterProc(d, &rec, &chosen)) Finish(d, chosen);
  return noErr;
}

OSStatus TessaroAlertActivate(DialogRef d) {
  if (!d || !d->running || !d->window) return paramErr;
  EventRecord rec = Record(activateEvt, reinterpret_cast<unsigned long>(Ref(d->window)), activeFlag);
  DialogItemIndex chosen = 0;
  // There is no fallback for activation: if the filter does not claim it, nothing happens and the
  // call still succeeds.
  if (Filter(d, &rec, &chosen)) Finish(d, chosen);
  return noErr;
}
