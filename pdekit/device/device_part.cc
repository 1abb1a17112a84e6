// The device part of the core: the device view of each print dialog, and
// the device button and the dialog's keys and buttons while the device
// window is open. Its handlers are installed after the core's, so they see
// each event first and pass on what they do not take.
#include "core/core_events.h"
#include "core/pde_core.h"
#include "device_window.h"

namespace {

// Gestalt gives the system version in binary-coded decimal: 10.2.8 is 0x1028 and 10.3 is 0x1030,
// so every 10.2 release compares at or below 0x102F.
enum : UInt32 { kSystemVersionBefore103 = 0x102F };

// DeviceInitialize makes the record with all fields null and DeviceFinalize deletes it. The record
// owns the view. A null handler reference means not installed, which InstallHit, DeviceEmbed and
// RemoveHandler rely on.
struct DevicePart {
  DeviceView *view;
  EventHandlerUPP upp;
  EventHandlerRef buttonHandler;   // the core frame's device button
  EventHandlerRef defaultHandler;  // the print dialog's default button
  EventHandlerRef cancelHandler;   // and its cancel button
  EventHandlerRef keyHandler;      // the print dialog window
};

DevicePart *PartOf(PDECoreContext *c) { return static_cast<DevicePart *>(PDECoreGetPartRecord(c, kPDECorePartDevice)); }

// A view can exist before it has a window, so the handlers and DeviceUpdate count the device
// window as open only when both are there.
DeviceView *OpenView(DevicePart *part) { return part && part->view && part->view->window ? part->view : nullptr; }

// The window is closed while the view still exists, since DeviceViewCloseWindow takes the view.
// Clearing the pointer makes a second call harmless, so DeviceForget followed by DeviceFinalize
// works.
void CloseView(DevicePart *part) {
  if (!part || !part->view) return;
  DeviceViewCloseWindow(part->view);
  delete part->view;
  part->view = nullptr;
}

void OpenDeviceWindow(PDECoreContext *c) {
  DeviceView *view = DeviceViewForSession(c->session, true);
  if (!view) return;
  DeviceViewOpenWindowArgument(view, c->session);
  SInt32 version = 0;
  // On systems before 10.3 this call returns only when the modal loop ends, so the update below
  // waits until then; on later systems it follows the opening directly. The view may be gone after
  // the loop and is not used again here.
  if (view->window && Gestalt(gestaltSystemVersion, &version) == 0 &&
      static_cast<UInt32>(version) <= kSystemVersionBefore103)
    RunAppModalLoopForWindow(view->window);
  PDECoreUpdateArgument(kPDEUpdateCoreControl, c->session);
}

OSStatus HandleKey(DevicePart *part, EventRef event) {
  DeviceView *view = OpenView(part);
  if (!view || GetEventKind(event) != kEventRawKeyDown) return eventNotHandledErr;
  char key = 0;
  if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, sizeof key, nullptr, &key) != 0)
    return eventNotHandledErr;
  switch (static_cast<UInt8>(key)) {
    case kReturnCharCode:
    case kEnterCharCode:
      // The key is passed on so that it can still reach the default button as a hit, where
      // HandleHit reads this flag. The flag lives in the view and disappears with it.
      view->closeAsOK = true;  // the print button then only closes the device window
      return eventNotHandledErr;
    // Zero reports the key as handled, so while the device window is open Escape goes no further
    // and does not cancel the print dialog.
    case kEscapeCharCode: return 0;
    default: return eventNotHandledErr;
  }
}

OSStatus HandleHit(PDECoreContext *c, DevicePart *part, EventRef event) {
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  if (!control) return eventNotHandledErr;
  if (control == c->coreControls[kCoreCtlDevice]) {
    OpenDeviceWindow(c);
    return eventNotHandledErr;
  }
  DeviceView *view = OpenView(part);
  if (!view) return eventNotHandledErr;
  if (control == c->defaultButton) {
    // The flag is copied first because CloseView deletes the view that holds it.
    const bool closeAsOK = view->closeAsOK;
    CloseView(part);
    // Without a preceding Return or Enter the hit was meant for printing: the device window closes
    // and the event goes on to the next handler.
    if (!closeAsOK) return eventNotHandledErr;
    // Return only closed the device window; printing does not start.
    PDECoreClearOKTrigger(c);
    return 0;
  }
  if (control == c->cancelButton) {
    // While coreFlag is set, the cancel hit is swallowed and the device window stays open.
    // Otherwise the window closes and the hit travels on, so the dialog is cancelled too.
    if (view->coreFlag) return 0;
    CloseView(part);
  }
  return eventNotHandledErr;
}

OSStatus DeviceEventHandler(EventHandlerCallRef, EventRef event, void *userData) {
  auto *c = static_cast<PDECoreContext *>(userData);
  DevicePart *part = PartOf(c);
  if (!part || !event) return eventNotHandledErr;
  switch (GetEventClass(event)) {
    case kEventClassKeyboard: return HandleKey(part, event);
    case kEventClassControl:
      return GetEventKind(event) == kEventControlHit ? HandleHit(c, part, event) : eventNotHandledErr;
    default: return eventNotHandledErr;
  }
}

void InstallHit(PDECoreContext *c, DevicePart *part, ControlRef control, EventHandlerRef *ref) {
  static const EventTypeSpec kHit[] = {{kEventClassControl, kEventControlHit}};
  // The test of the reference lets DeviceEmbed run repeatedly without installing a handler twice,
  // and a control that was missing earlier can still get its handler in a later run.
  if (control && !*ref) InstallControlEventHandler(control, part->upp, 1, kHit, c, ref);
}

void RemoveHandler(EventHandlerRef *ref) {
  if (*ref) RemoveEventHandler(*ref);
  *ref = nullptr;
}

OSStatus DeviceInitialize(PDECoreContext *, void **record) {
  *record = new (std::nothrow) DevicePart{};
  return *record ? 0 : memFullErr;
}

OSStatus DeviceEmbed(PDECoreContext *c, void *record) {
  auto *part = static_cast<DevicePart *>(record);
  // All four handlers share this one UPP, and DeviceEventHandler tells them apart by event class
  // and control.
  if (!part->upp) part->upp = NewEventHandlerUPP(DeviceEventHandler);
  InstallHit(c, part, c->coreControls[kCoreCtlDevice], &part->buttonHandler);
  InstallHit(c, part, c->defaultButton, &part->defaultHandler);
  InstallHit(c, part, c->cancelButton, &part->cancelHandler);
  static const EventTypeSpec kKeys[] = {{kEventClassKeyboard, kEventRawKeyDown}};
  if (c->window && !part->keyHandler) InstallWindowEventHandler(c->window, part->upp, 1, kKeys, c, &part->keyHandler);
  return 0;
}

// While the device window is open it follows the panel and its button is off.
void DeviceUpdate(PDECoreContext *c, void *record, SInt32) {
  auto *part = static_cast<DevicePart *>(record);
  ControlRef button = c->coreControls[kCoreCtlDevice];
  if (DeviceView *view = OpenView(part)) {
    DeviceViewUpdateWindow(view);
    if (button) DisableControl(button);
  } else if (button) {
    EnableControl(button);
  }
  if (button) Draw1Control(button);
}

// Only the view goes. The record and its handlers stay, so the device button can open a new view
// later.
void DeviceForget(PDECoreContext *, void *record) { CloseView(static_cast<DevicePart *>(record)); }

void DeviceFinalize(PDECoreContext *, void *record) {
  auto *part = static_cast<DevicePart *>(record);
  CloseView(part);
  // The handlers come off before the UPP they call through is disposed and before the record is
  // deleted.
  RemoveHandler(&part->buttonHandler);
  RemoveHandler(&part->defaultHandler);
  RemoveHandler(&part->cancelHandler);
  RemoveHandler(&part->keyHandler);
  if (part->upp) DisposeEventHandlerUPP(part->upp);
  delete part;
}

}  // namespace

extern "C" {

// The record keeps ownership of the returned view, so callers must not delete it. The result is
// NULL without a part record, when no view exists and create is false, or when allocation fails.
DeviceView *DeviceViewForSession(PMPrintSession session, Boolean create) {
  auto *part = static_cast<DevicePart *>(PDECoreGetPartRecordArgument(session, kPDECorePartDevice));
  if (!part) return nullptr;
  if (!part->view && create) {
    part->view = new (std::nothrow) DeviceView{};
    if (part->view) part->view->session = session;
  }
  return part->view;
}

void DeviceViewForget(PMPrintSession session) {
  CloseView(static_cast<DevicePart *>(PDECoreGetPartRecordArgument(session, kPDECorePartDevice)));
}

const PDECorePartOps kDeviceViewPart = {"device",     DeviceInitialize, DeviceEmbed,
                                        DeviceUpdate, DeviceForget,     DeviceFinalize};

}  // extern "C"
