// Data-browser callbacks turned into events of the browser control, so that
// the owner's event handler (which knows its data) answers them.
#include "bound_internal.h"

namespace {

// Copies each callback's arguments into a struct and sends its bytes, with the browser itself, as
// an event to the browser's own target. Both callbacks build the event through NewBridgeEvent,
// which returns null when none can be created, and release it after the send. An item-data request
// is also answered: the status travels back as a parameter of the same event, so it has to be read
// before the release.
EventRef NewBridgeEvent(ControlRef browser, EventKind kind, const void *args, ByteCount size) {
  EventRef event = nullptr;
  if (CreateEvent(kCFAllocatorDefault, kEventClassPDEControl, kind, GetCurrentEventTime(), kEventAttributeNone,
                  &event) != noErr)
    return nullptr;
  SetEventParameter(event, kEventParamDirectObject, typeVoidPtr, size, args);
  SetEventParameter(event, kEventParamControlRef, typeControlRef, sizeof browser, &browser);
  return event;
}

}  // namespace

extern "C" {

OSStatus DBSendItemDataEventCallback(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                                     DataBrowserItemDataRef itemData, Boolean setValue) {
  if (browser == nullptr) return paramErr;
  const DBItemDataEventArgs args = {browser, item, property, itemData, setValue};
  EventRef event = NewBridgeEvent(browser, kEventPDEControlBrowserItemData, &args, sizeof args);
  if (event == nullptr) return memFullErr;
  SendEventToEventTarget(event, GetControlEventTarget(browser));
  // An event that comes back without an answer counts as noErr, so a handler has to set the
  // parameter to report a failure.
  OSStatus answer = noErr;
  if (GetEventParameter(event, kEventParamPDEControlAnswer, typeOSStatus, nullptr, sizeof answer, nullptr,
                        &answer) != noErr)
    answer = noErr;
  ReleaseEvent(event);
  return answer;
}

void DBSendNotificationEventCallback(ControlRef browser, DataBrowserItemID item,
                                     DataBrowserItemNotification message) {
  if (browser == nullptr) return;
  const DBNotificationEventArgs args = {browser, item, message};
  EventRef event = NewBridgeEvent(browser, kEventPDEControlBrowserNotify, &args, sizeof args);
  if (event == nullptr) return;
  SendEventToEventTarget(event, GetControlEventTarget(browser));
  ReleaseEvent(event);
}

}  // extern "C"
