// Event handling of the button-like controls: a control-hit handler for
// push buttons, check boxes, pop-ups and radio groups, and the action
// procedure of little arrows, which steps the value while the mouse is held.
#include <cstdlib>

#include "bound_internal.h"
#include "controls/control_utils.h"

namespace {

// Ties a button-like control to one change callback through a heap companion that holds the
// callback, its user data and the installed procedure pointers. A companion is created, prepared,
// disposed and deleted, in that order. Most kinds receive the companion as the user data of a hit
// handler. An action procedure has no such argument, so little arrows find theirs through a
// control property stored under this creator and tag.
constexpr OSType kCompanionPropertyCreator = TESSARO_FOURCC('T', 's', 'B', 't');
constexpr OSType kCompanionPropertyTag = TESSARO_FOURCC('D', 'a', 't', 'a');

OSStatus ControlHit(EventHandlerCallRef, EventRef event, void *userData) {
  BtnControlData *companion = static_cast<BtnControlData *>(userData);
  // The callback may close the window and with it this companion: nothing
  // of it is touched afterwards.
  ControlChangedCallback callback = companion->callback;
  ControlRef control = companion->control;
  void *data = companion->userData;
  if (callback) callback(control, event, data);
  // The hit is reported as unhandled whatever the callback returned, so other handlers of the
  // control still see it.
  return eventNotHandledErr;
}

void ArrowsAction(ControlRef control, ControlPartCode part) {
  BtnControlData *companion = nullptr;
  // The property holds the companion's address, not a copy of the record. Once disposal has
  // removed it, the lookup fails and the arrows do nothing.
  if (GetControlProperty(control, kCompanionPropertyCreator, kCompanionPropertyTag, sizeof companion, nullptr,
                         &companion) != noErr ||
      companion == nullptr)
    return;
  // The Control Manager keeps the value within the arrows' limits.
  const SInt32 value = GetControl32BitValue(control);
  // Any part other than the up button counts down: from 5 the value goes to 6 or to 4.
  SetControl32BitValue(control, part == kControlUpButtonPart ? value + 1 : value - 1);
  // An action procedure is given no event, so one is made here for the callback, carrying the
  // control and the part pressed. The new value is already set when the callback runs.
  EventRef event = nullptr;
  if (CreateEvent(kCFAllocatorDefault, kEventClassPDEControl, kEventPDEControlKeyFilter, GetCurrentEventTime(),
                  kEventAttributeNone, &event) != noErr)
    return;
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
  SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
  if (companion->callback) companion->callback(control, event, companion->userData);
  ReleaseEvent(event);
}

}  // namespace

extern "C" {

// The zeroed memory matters: disposal takes null fields to mean that nothing was installed.
Boolean BtnControlCreateData(BtnControlData **out) {
  if (out == nullptr) return false;
  *out = static_cast<BtnControlData *>(std::calloc(1, sizeof(BtnControlData)));
  return *out != nullptr;
}

OSStatus BtnControlPrepareControl(BtnControlData *companion, ControlRef control, OSType kind,
                                  ControlChangedCallback callback, void *userData) {
  if (companion == nullptr || control == nullptr) return paramErr;
  companion->control = control;
  companion->kind = kind;
  companion->callback = callback;
  companion->userData = userData;
  if (kind == kControlKindLittleArrows) {
    companion->actionUPP = NewControlActionUPP(ArrowsAction);
    SetControlAction(control, companion->actionUPP);
    return SetControlProperty(control, kCompanionPropertyCreator, kCompanionPropertyTag, sizeof companion,
                              &companion);
  }
  static const EventTypeSpec kHit[] = {{kEventClassControl, kEventControlHit}};
  companion->handlerUPP = NewEventHandlerUPP(ControlHit);
  // The handler reference is kept because disposal needs it to take the handler off again.
  return InstallControlEventHandler(control, companion->handlerUPP, 1, kHit, companion, &companion->handlerRef);
}

// Undoes the preparation but keeps the companion's memory. The procedure pointers are freed even
// when the control is no longer valid; only the calls that touch the control depend on that check.
// The fields are cleared, so a second call finds nothing left to undo.
OSStatus BtnControlDisposeControl(BtnControlData *companion) {
  if (companion == nullptr) return paramErr;
  const bool live = companion->control && IsValidControlHandle(companion->control);
  // The handler has to go before its procedure pointer is disposed of, or the control could call
  // through a freed pointer.
  if (companion->handlerRef && live) RemoveEventHandler(companion->handlerRef);
  companion->handlerRef = nullptr;
  if (companion->handlerUPP) DisposeEventHandlerUPP(companion->handlerUPP);
  companion->handlerUPP = nullptr;
  if (companion->actionUPP) {
    if (live) {
      // An action that other code has set in the meantime is left in place.
      if (GetControlAction(companion->control) == companion->actionUPP) SetControlAction(companion->control, nullptr);
      RemoveControlProperty(companion->control, kCompanionPropertyCreator, kCompanionPropertyTag);
    }
    DisposeControlActionUPP(companion->actionUPP);
    companion->actionUPP = nullptr;
  }
  companion->control = nullptr;
  return noErr;
}

// Frees the memory only; BtnControlDisposeControl must have run first, or the control keeps a
// pointer to freed memory.
void BtnControlDeleteData(BtnControlData *companion) { std::free(companion); }

// Only the arrows change, never the text. With limits 1 to 99, a text of 0 sets the arrows to 1
// and 150 sets them to 99, while 50 leaves them as they are.
void BtnSyncTextAndArrowIfTextUnderArrowMin(ControlRef arrows, ControlRef editText) {
  if (arrows == nullptr || editText == nullptr) return;
  const SInt32 value = GetEditTextIntValue(editText);
  const SInt32 minimum = GetControl32BitMinimum(arrows);
  const SInt32 maximum = GetControl32BitMaximum(arrows);
  if (value < minimum)
    SetControl32BitValue(arrows, minimum);
  else if (value > maximum)
    SetControl32BitValue(arrows, maximum);
}

}  // extern "C"
