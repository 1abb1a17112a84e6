// The core's event handling while the print dialog is open: the view switch,
// the reset button, the panel refresh when the pane is shown,
// arrow scrolling of data browsers, and the check before print or preview.
#include "core_events.h"

#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"

namespace {

const CFStringRef kWoLEnableKey = CFSTR("WoLEnable");
const CFStringRef kDestMacAddrKey = CFSTR("DestMacAddr");

// One arrow step, and how close to an end a step may land on the end.
enum { kScrollStep = 11, kScrollSnap = 10, kScrollMargin = 6 };

ControlRef Core(PDECoreContext *c, int position) { return c->coreControls[position]; }

// A push button that is not one of the print dialog's own.
bool IsOtherPushButton(ControlRef control) {
  if (!control) return false;
  ControlKind kind = {0, 0};
  ControlID id = {0, 0};
  if (GetControlKind(control, &kind) != 0 || kind.kind != kControlKindPushButton) return false;
  if (GetControlID(control, &id) != 0) return false;
  return id.signature != kPDECorePrintDialogSignature;
}

// Records where a key (space) or click went: the default button or another
// push button.
void NoteTarget(PDECoreContext *c, ControlRef control) {
  // Sets flags and clears none, so callers reset both first where an earlier target must not
  // count.
  if (!control) return;
  if (control == c->defaultButton)
    c->okTriggerDefault = true;
  else if (IsOtherPushButton(control))
    c->okTriggerOther = true;
}

// Whether control is the core control or lies inside it (a hit on a radio
// button reaches its group).
bool IsOrInside(ControlRef control, ControlRef core) {
  // Climbs from the hit control through its parents. A NULL core control matches nothing, and the
  // limit of 32 levels ends the climb in any case.
  for (int depth = 0; control && core && depth < 32; ++depth) {
    if (control == core) return true;
    ControlRef parent = nullptr;
    if (GetSuperControl(control, &parent) != 0) return false;
    control = parent;
  }
  return false;
}

ControlRef DirectControl(EventRef event) {
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control,
                    nullptr, &control);
  return control;
}

// The event is dispatched before this returns, so a command sent to the panel's window can already
// have run through HandleCommand. The event is released here whatever the result of the dispatch.
OSStatus SendCommandToWindow(WindowRef window, UInt32 command) {
  if (!window) return paramErr;
  EventRef event = nullptr;
  OSStatus status = CreateEvent(kCFAllocatorDefault, kEventClassCommand, kEventCommandProcess,
                                GetCurrentEventTime(), kEventAttributeNone, &event);
  if (status != 0) return status;
  HICommand hiCommand = {};
  hiCommand.commandID = command;
  SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof hiCommand, &hiCommand);
  status = SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
  return status;
}

// The ticket gets the administrator's Wake-on-LAN switch when it has none
// of its own, and the MAC address with a switch that is on.
void CopyWakeOnLanSettings(PDECoreContext *c) {
  CFStringRef current = nullptr;
  // A switch already in the ticket wins, even when it says "False".
  if (PDECustomGetJobTicketPPDDict(c->session, kWoLEnableKey, &current) == 0 && current) return;
  CFMutableDictionaryRef ppdDict = GetPPDDict(c->session);
  if (!ppdDict) return;
  // A missing list reads as an empty dictionary: nothing is copied.
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(c->session);
  if (!admin) return;
  CFTypeRef enable = CFDictionaryGetValue(admin, kWoLEnableKey);
  if (enable && CFGetTypeID(enable) == CFStringGetTypeID()) {
    // The switch is copied whatever its text says. The address goes along for "True" in upper or
    // lower case; with "False" the ticket's address entry stays as it is.
    CFDictionarySetValue(ppdDict, kWoLEnableKey, enable);
    CFStringRef on = static_cast<CFStringRef>(enable);
    CFTypeRef mac = CFDictionaryGetValue(admin, kDestMacAddrKey);
    if (CFStringCompare(on, CFSTR("True"), kCFCompareCaseInsensitive) == kCFCompareEqualTo && mac &&
        CFGetTypeID(mac) == CFStringGetTypeID())
      CFDictionarySetValue(ppdDict, kDestMacAddrKey, mac);
  }
  CFRelease(admin);
}

// Notes commands and mostly lets them pass: eventNotHandledErr hands the command on to the dialog,
// while 0 stops it.
OSStatus HandleCommand(PDECoreContext *c, EventRef event) {
  HICommand command = {};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command) != 0)
    return eventNotHandledErr;
  switch (command.commandID) {
    case kHICommandOK:
      c->printed = true;
      break;
    case kPDECorePreviewCommand:
      // PDECoreOnOK has already sent the cancel command to the window at this point; returning 0
      // keeps the preview command from going further.
      if (PDECoreOnOK(c) != 0) return 0;  // the preview does not start
      c->printed = true;
      break;
    case kPDECoreCancelPrintCommand:
      c->printed = false;
      // The panel is opened again after the cancelled print, but only while its pane is visible.
      if (c->parentPane && IsControlVisible(c->parentPane)) PDECoreOnOpen(c);
      break;
    default:
      break;
  }
  return eventNotHandledErr;
}

// Return, Enter and space count on the first press and not on repeats; arrows act on both, so
// holding one keeps scrolling.
OSStatus HandleKey(PDECoreContext *c, EventRef event) {
  char key = 0;
  if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof key, nullptr,
                        &key) != 0)
    return eventNotHandledErr;
  const bool down = GetEventKind(event) == kEventRawKeyDown;
  switch (static_cast<UInt8>(key)) {
    case kReturnCharCode:
    case kEnterCharCode:
      if (!down) break;
      c->okTriggerKind = kPDEOKTriggerKeyboard;
      c->okTriggerDefault = true;
      break;
    case kSpaceCharCode: {
      if (!down) break;
      c->okTriggerKind = kPDEOKTriggerKeyboard;
      // Both flags are cleared first, so the focused control alone decides the target.
      c->okTriggerDefault = false;
      c->okTriggerOther = false;
      ControlRef focus = nullptr;
      if (c->window && GetKeyboardFocus(c->window, &focus) == 0) NoteTarget(c, focus);
      break;
    }
    case kLeftArrowCharCode:
    case kRightArrowCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode: {
      ControlRef focus = nullptr;
      if (!c->window || GetKeyboardFocus(c->window, &focus) != 0 || !focus) break;
      ControlID id = {0, 0};
      ControlKind kind = {0, 0};
      GetControlID(focus, &id);
      GetControlKind(focus, &kind);
      // ID and kind must both fit. The scroll result is returned as it is, so a key that was used
      // goes no further.
      if ((id.id == kPDECoreScrollBrowserID1 || id.id == kPDECoreScrollBrowserID2) &&
          kind.kind == kControlKindDataBrowser)
        return PDECoreDataBrowserKeybordEvent(focus, key);
      break;
    }
    default:
      break;
  }
  return eventNotHandledErr;
}

// A default-button hit may follow from a key or click meant for something else. Space on another
// button gives keyboard, default false and other true: the hit is passed on without the OK check.
// A click on the default button, or no noted trigger at all, runs PDECoreOnOK.
OSStatus HandleDefaultButtonHit(PDECoreContext *c) {
  if ((c->okTriggerKind == kPDEOKTriggerKeyboard || c->okTriggerKind == kPDEOKTriggerMouse) &&
      !c->okTriggerDefault && c->okTriggerOther) {
    // The hit did not come from the user choosing Print.
    PDECoreClearOKTrigger(c);
    return eventNotHandledErr;
  }
  OSStatus status = PDECoreOnOK(c);
  PDECoreClearOKTrigger(c);
  // The result reads reversed: a refusal returns 0, handled, which stops the print, and a success
  // lets the hit go on to the dialog.
  return status != 0 ? 0 : eventNotHandledErr;
}

OSStatus HandleHit(PDECoreContext *c, EventRef event) {
  ControlRef control = DirectControl(event);
  if (!control) return eventNotHandledErr;
  if (control == c->defaultButton) return HandleDefaultButtonHit(c);
  if (control == c->cancelButton) return eventNotHandledErr;
  // The device button is the device part's (its handler runs first).
  if (IsOrInside(control, Core(c, kCoreCtlReset))) {
    PDECoreReset(c);
    PDECoreUpdateArgument(kPDEUpdateCoreControl, c->session);
  } else if (IsOrInside(control, Core(c, kCoreCtlViewType))) {
    PDECoreUpdateArgument(kPDEUpdateCoreControl, c->session);
  }
  return eventNotHandledErr;
}

void InstallHit(PDECoreContext *c, ControlRef control, EventHandlerRef *ref) {
  static const EventTypeSpec kHit[] = {{kEventClassControl, kEventControlHit}};
  // A set ref means that the handler is in place, so installing again does not make one hit run
  // twice.
  if (!control || *ref) return;
  InstallControlEventHandler(control, c->handler, 1, kHit, c, ref);
}

void EnsureHandlerUPP(PDECoreContext *c) {
  if (!c->handler) c->handler = NewEventHandlerUPP(PDECoreMainEventHandler);
}

}  // namespace

extern "C" {

void PDECoreClearOKTrigger(PDECoreContext *c) {
  if (!c) return;
  c->okTriggerKind = kPDEOKTriggerNone;
  c->okTriggerDefault = false;
  c->okTriggerOther = false;
}

// One handler serves the window and the controls, with the context as userData. For a click it
// notes the target, and the later hit on the default button reads that note.
OSStatus PDECoreMainEventHandler(EventHandlerCallRef callRef, EventRef event, void *userData) {
  (void)callRef;
  auto *c = static_cast<PDECoreContext *>(userData);
  if (!c || !event) return eventNotHandledErr;
  const EventClass eventClass = GetEventClass(event);
  const EventKind kind = GetEventKind(event);
  switch (eventClass) {
    case kEventClassCommand:
      if (kind == kEventCommandProcess) return HandleCommand(c, event);
      break;
    case kEventClassKeyboard:
      if (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat) return HandleKey(c, event);
      break;
    case kEventClassWindow:
      // The window's reference value marks it as closing; a refresh then would touch controls on
      // their way out.
      if (c->window && GetWRefCon(c->window) == kPDECoreDisposingRefCon) break;
      if (kind == kEventWindowShown && c->open) PDECoreUpdateArgument(kPDEUpdateRefresh, c->session);
      break;
    case kEventClassControl:
      if (kind == kEventControlClick) {
        c->okTriggerKind = kPDEOKTriggerMouse;
        c->okTriggerDefault = false;
        c->okTriggerOther = false;
        NoteTarget(c, DirectControl(event));
      } else if (kind == kEventControlHit) {
        return HandleHit(c, event);
      }
      break;
    default:
      break;
  }
  return eventNotHandledErr;
}

// The panel's OnUpdate runs first, then the views are switched, then the parts follow. The status
// returned is OnUpdate's, and a failure there does not stop the other steps. No context counts as
// success.
OSStatus PDECoreUpdateArgument(SInt32 reason, PMPrintSession session) {
  PDECoreContext *c = PDECoreGetContextArgument(session);
  if (!c) return 0;
  OSStatus status =
      (c->table && c->table->OnUpdate) ? c->table->OnUpdate(c->panelData, reason) : 0;
  if (c->initialized) {
    ControlRef paper = Core(c, kCoreCtlPaperView);
    ControlRef detail = Core(c, kCoreCtlDetail);
    if (PDECoreGetViewStateArgument(session) == kPDEViewPaper) {
      if (paper) ShowControl(paper);
      // The focus is cleared while the detail view is still visible; hiding it first would make
      // this test fail and could leave the focus on a hidden control.
      if (detail && IsControlVisible(detail) && c->window) ClearKeyboardFocus(c->window);
      if (detail) HideControl(detail);
    } else {
      if (paper) HideControl(paper);
      if (detail) ShowControl(detail);
    }
  }
  // The sheet preview redraws, the device window and its button follow.
  for (int i = 0; i < kPDECorePartCount; ++i)
    if (kPDECoreParts[i]->update) kPDECoreParts[i]->update(c, c->parts[i], reason);
  return status;
}

OSStatus PDECoreOnOK(PDECoreContext *c) {
  if (!c) return paramErr;
  OSStatus status = PDECoreUpdateArgument(kPDEUpdateBeforePrint, c->session);
  if (status == 0 && c->table && c->table->OnOK) status = c->table->OnOK(c->panelData);
  if (status != 0) {
    // The command leads to HandleCommand, which clears printed and opens a visible panel again.
    // Whatever the panel's own status was, the caller gets paramErr.
    SendCommandToWindow(c->window, kPDECoreCancelPrintCommand);
    return paramErr;
  }
  // Done after both checks, so a refused print leaves these ticket entries alone.
  CopyWakeOnLanSettings(c);
  return 0;
}

OSStatus PDECoreSendCancelEventToWindow(PMPrintSession session) {
  PDECoreContext *c = PDECoreGetContextArgument(session);
  return SendCommandToWindow(c ? c->window : nullptr, kPDECoreCancelPrintCommand);
}

// Gives the next position, or -1 for no move. Towards the start, 25 gives 14, while 21 gives 10,
// which is within the snap and becomes 0. Towards the end with a maximum of 100, 85 gives 96; from
// there 107 is 7 past the end and becomes 100; at 100, 111 is 11 past and gives -1.
SInt32 PDECoreDataBrowserScrollStep(SInt32 position, SInt32 maximum, Boolean towardsStart) {
  if (towardsStart) {
    SInt32 next = position - kScrollStep;
    if (next < 0) return -1;
    return next <= kScrollSnap ? 0 : next;
  }
  SInt32 next = position + kScrollStep;
  // Content that fits has a maximum of 0 or less; from position 0 the step then overshoots by at
  // least 11, so nothing moves.
  if (next >= maximum) return next - maximum <= kScrollSnap ? maximum : -1;
  return next;
}

OSStatus PDECoreDataBrowserKeybordEvent(ControlRef browser, char key) {
  const UInt8 code = static_cast<UInt8>(key);
  // The four arrow codes are consecutive, so one range check covers them.
  if (!browser || code < kLeftArrowCharCode || code > kDownArrowCharCode) return eventNotHandledErr;

  Rect bounds = {0, 0, 0, 0};
  GetControlBounds(browser, &bounds);
  const SInt32 width = bounds.right - bounds.left;
  const SInt32 height = bounds.bottom - bounds.top;
  Boolean horizontal = false, vertical = false;
  GetDataBrowserHasScrollBars(browser, &horizontal, &vertical);
  UInt32 top = 0, left = 0;
  GetDataBrowserScrollPosition(browser, &top, &left);
  Rect inset = {0, 0, 0, 0};
  GetDataBrowserScrollBarInset(browser, &inset);
  UInt16 columnWidth = 0, rowHeight = 0, headerHeight = 0;
  GetDataBrowserTableViewColumnWidth(browser, &columnWidth);
  GetDataBrowserTableViewRowHeight(browser, &rowHeight);
  GetDataBrowserListViewHeaderBtnHeight(browser, &headerHeight);
  ItemCount items = 0;
  GetDataBrowserItemCount(browser, 0, false, 0, &items);

  // Inset and margin extend the range past the plain difference: a column of 300 in a browser 200
  // wide with an inset of 15 gives 300 - 200 + 15 + 6 = 121.
  const SInt32 maxLeft = SInt32(columnWidth) - width + inset.right + kScrollMargin;
  const UInt16 content = static_cast<UInt16>(UInt32(rowHeight) * UInt32(items));
  const SInt32 maxTop = SInt32(content) - height + headerHeight + inset.bottom + kScrollMargin;

  const bool horizontalKey = code == kLeftArrowCharCode || code == kRightArrowCharCode;
  if (horizontalKey ? !horizontal : !vertical) return eventNotHandledErr;
  const bool towardsStart = code == kLeftArrowCharCode || code == kUpArrowCharCode;
  SInt32 next = horizontalKey
                    ? PDECoreDataBrowserScrollStep(SInt32(left), maxLeft, towardsStart)
                    : PDECoreDataBrowserScrollStep(SInt32(top), maxTop, towardsStart);
  // The other axis keeps the position read above. When the step gives -1 nothing moves, yet the
  // key still counts as handled.
  if (next >= 0) {
    if (horizontalKey)
      SetDataBrowserScrollPosition(browser, top, UInt32(next));
    else
      SetDataBrowserScrollPosition(browser, UInt32(next), left);
  }
  Draw1Control(browser);
  return 0;
}

// Can be called again: installed handlers are skipped, and a window or button that was still NULL
// gets its handler then.
void PDECoreInstallEventHandlers(PDECoreContext *c) {
  if (!c) return;
  EnsureHandlerUPP(c);
  static const EventTypeSpec kWindowEvents[] = {
      {kEventClassWindow, kEventWindowExpand},
      {kEventClassWindow, kEventWindowExpanded},
      {kEventClassWindow, kEventWindowResizeCompleted},
      {kEventClassWindow, kEventWindowCollapsed},
      {kEventClassKeyboard, kEventRawKeyDown},
      {kEventClassKeyboard, kEventRawKeyRepeat},
      {kEventClassControl, kEventControlClick},
      {kEventClassWindow, kEventWindowShown},
      {kEventClassCommand, kEventCommandProcess},
  };
  if (c->window && !c->windowHandler)
    InstallWindowEventHandler(c->window, c->handler,
                              sizeof kWindowEvents / sizeof kWindowEvents[0], kWindowEvents, c,
                              &c->windowHandler);
  InstallHit(c, c->defaultButton, &c->defaultButtonHandler);
  InstallHit(c, c->cancelButton, &c->cancelButtonHandler);
}

void PDECoreInstallCoreControlHandlers(PDECoreContext *c) {
  if (!c) return;
  // Repeated here so that this function works whether or not PDECoreInstallEventHandlers has run.
  EnsureHandlerUPP(c);
  for (int i = 0; i < kCoreCtlCount; ++i) {
    // By the table these are the view type group and the device and reset buttons; the other core
    // controls get no hit handler.
    OSType kind = kCoreControlTable[i].kind;
    if (kind == kControlKindPushButton || kind == kControlKindRadioGroup)
      InstallHit(c, c->coreControls[i], &c->coreControlHandlers[i]);
  }
}

}  // extern "C"
