// Standard alerts and their modal filters.
#include "alerts.h"

#include "core/pde_core.h"
#include "store/store_context.h"

namespace {

// Runs standard alerts modally and returns the item that ended them. Both public entry points go
// through RunAlert and differ only in the event filter they pass. While an alert is up, the
// session's context remembers its window; the filters clear that memory in every context on OK or
// Cancel, and RunAlert clears its own context's afterwards for other endings. The activation
// variant can also close the alert by itself, as if Cancel had been chosen, when the user's
// property list has been updated.
const UInt32 kKeyHighlightTicks = 30;

bool IsEmpty(CFStringRef s) { return !s || CFStringGetLength(s) == 0; }

// Every context forgets its alert (the alert ended with OK or Cancel).
void ClearAllAlertWindows() {
  for (SInt32 i = 0; i < kPDECoreContextMax; ++i)
    if (PDECoreContext *c = PDECoreGetContextByIndex(i)) c->alertWindow = nullptr;
}

// The context that remembers window as its alert, or NULL.
PDECoreContext *ContextOfAlert(WindowRef window) {
  // Contexts without an alert hold NULL, so a NULL window would wrongly match the first of them.
  if (!window) return nullptr;
  for (SInt32 i = 0; i < kPDECoreContextMax; ++i) {
    PDECoreContext *c = PDECoreGetContextByIndex(i);
    if (c && c->alertWindow == window) return c;
  }
  return nullptr;
}

SInt16 RunAlert(AlertType type, CFStringRef message, CFStringRef explanation, SInt16 buttons,
                SInt16 defaultButton, CFStringRef okText, CFStringRef cancelText,
                CFStringRef otherText, Boolean help, PMPrintSession session,
                ModalFilterProcPtr filterProc) {
  AlertStdCFStringAlertParamRec param;
  // 0 is returned when the alert could not be set up; the OK, Cancel and Other items are all
  // nonzero, so callers can tell the cases apart.
  if (GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne) != 0) return 0;
  bool hasCancel = false;
  if (buttons == kMyAlertButtonsOKCancelOther)
    param.otherText = IsEmpty(otherText) ? kAlertDefaultOtherText : otherText;
  if (buttons == kMyAlertButtonsOKCancel || buttons == kMyAlertButtonsOKCancelOther) {
    param.cancelText = IsEmpty(cancelText) ? kAlertDefaultCancelText : cancelText;
    hasCancel = true;
  }
  if (!IsEmpty(okText)) param.defaultText = okText;
  param.defaultButton = defaultButton;
  // Cancel gets the cancel role only if it is shown and is not already the default button;
  // otherwise the field keeps the value from the default parameters.
  if (hasCancel && defaultButton != kAlertStdAlertCancelButton)
    param.cancelButton = kAlertStdAlertCancelButton;
  param.helpButton = help;

  // The filter is called throughout RunStandardAlert, so it is disposed of only after that call,
  // or on the early exit when no alert was created.
  ModalFilterUPP filter = NewModalFilterUPP(filterProc);
  if (!filter) return 0;
  DialogRef alert = nullptr;
  if (CreateStandardAlert(type, message, explanation, &param, &alert) != 0 || !alert) {
    DisposeModalFilterUPP(filter);
    return 0;
  }
  WindowRef window = GetDialogWindow(alert);
  PDECoreContext *context = PDECoreGetContextArgument(session);
  // Must be set before the alert runs, because the activation filter finds its context by this
  // window.
  if (context) context->alertWindow = window;
  DialogItemIndex item = 0;
  // Events are handled while this call blocks, and the context may be released meanwhile. That is
  // why it is looked up again below before it is touched, and why window is only compared from
  // here on.
  RunStandardAlert(alert, filter, &item);
  DisposeModalFilterUPP(filter);
  // The alert window is gone whatever ended it: a context must not keep it
  // (the panes bring the remembered alert to the front on activation).
  if (context && PDECoreGetContextArgument(session) == context && context->alertWindow == window)
    context->alertWindow = nullptr;
  return item;
}

}  // namespace

extern "C" {

void WaitTime(UInt32 ticks) {
  UInt32 end = TickCount() + ticks;
  for (;;) {
    UInt32 now = TickCount();
    // The signed difference stays right when the tick counter wraps: with end at 5 and now at
    // 0xFFFFFFF0, end - now is 21, so the wait goes on.
    if (static_cast<SInt32>(end - now) <= 0) break;
    // Ticks are sixtieths of a second, so 30 ticks are 0.5 s. The event loop may return early,
    // hence the loop around it.
    RunCurrentEventLoop(static_cast<EventTimeout>(end - now) / 60.0);
  }
}

void HiliteKeyDownItem(DialogRef dialog, DialogItemIndex item, UInt32 ticks) {
  ControlRef button = nullptr;
  // An item that is not a control returns at once, without the delay.
  if (GetDialogItemAsControl(dialog, item, &button) != 0 || !button) return;
  HiliteControl(button, kControlButtonPart);
  WaitTime(ticks);
  HiliteControl(button, kControlNoPart);
}

Boolean ClearAlertWindowFilter(DialogRef dialog, EventRecord *event, DialogItemIndex *itemHit) {
  Boolean handled = StdFilterProc(dialog, event, itemHit);
  // itemHit is looked at only once the event is handled. Other buttons leave the contexts alone
  // here; RunAlert then clears the one it set.
  if (handled && (*itemHit == kAlertStdAlertOKButton || *itemHit == kAlertStdAlertCancelButton)) {
    ClearAllAlertWindows();
    return true;
  }
  return handled;
}

Boolean DetectActivateDialogFilter(DialogRef dialog, EventRecord *event, DialogItemIndex *itemHit) {
  if (!dialog || !event || !itemHit) return false;
  if (event->what == keyDown || event->what == autoKey) {
    UInt8 ch = static_cast<UInt8>(event->message & charCodeMask);
    DialogItemIndex item = 0;
    if (ch == kReturnCharCode || ch == kEnterCharCode)
      item = kAlertStdAlertOKButton;
    else if (ch == kEscapeCharCode || ((event->modifiers & cmdKey) && ch == '.'))
      item = kAlertStdAlertCancelButton;
    // Other keys are reported as unhandled, so the calling filter can offer them to StdFilterProc.
    if (item == 0) return false;
    HiliteKeyDownItem(dialog, item, kKeyHighlightTicks);
    *itemHit = item;
    return true;
  }
  if (event->what == activateEvt) {
    PDECoreContext *context = ContextOfAlert(GetDialogWindow(dialog));
    // Coming back to an alert after the user's list has changed ends it as Cancel. A window that
    // no context remembers has no session to ask about, so its activation is left to the standard
    // filter.
    if (context && PDECoreIsUserPListUpdated(context->session)) {
      *itemHit = kAlertStdAlertCancelButton;
      return true;
    }
  }
  return false;
}

Boolean ClearAlertWindowForActEvtFilter(DialogRef dialog, EventRecord *event,
                                        DialogItemIndex *itemHit) {
  // The order matters: the activation and key checks come first, and StdFilterProc sees only what
  // they left, so it cannot handle an event that has already chosen a button.
  Boolean handled = DetectActivateDialogFilter(dialog, event, itemHit);
  if (!handled) handled = StdFilterProc(dialog, event, itemHit);
  if (handled && (*itemHit == kAlertStdAlertOKButton || *itemHit == kAlertStdAlertCancelButton)) {
    ClearAllAlertWindows();
    return true;
  }
  return handled;
}

SInt16 MyShowAlertArgument(AlertType type, CFStringRef message, CFStringRef explanation,
                           SInt16 buttons, SInt16 defaultButton, CFStringRef okText,
                           CFStringRef cancelText, CFStringRef otherText, Boolean help,
                           PMPrintSession session) {
  return RunAlert(type, message, explanation, buttons, defaultButton, okText, cancelText,
                  otherText, help, session, ClearAlertWindowFilter);
}

SInt16 MyShowAlertForActEvtArgument(AlertType type, CFStringRef message, CFStringRef explanation,
                                    SInt16 buttons, SInt16 defaultButton, CFStringRef okText,
                                    CFStringRef cancelText, CFStringRef otherText, Boolean help,
                                    PMPrintSession session) {
  return RunAlert(type, message, explanation, buttons, defaultButton, okText, cancelText,
                  otherText, help, session, ClearAlertWindowForActEvtFilter);
}

}  // extern "C"
