// The sub-dialog runner.
#include "core_dialog.h"

#include <cstdlib>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "store/preference_lists.h"

namespace {

// Runs a detail dialog app-modally from one heap record and a table of function slots. Opening
// loads the nib window, lets the dialog's own slot accept or refuse it, snapshots the settings and
// then blocks in a modal loop. Button commands reach the record through the window's handler,
// which sets the end state and then closes; closing reads that state to choose between restoring
// and saving. Taking the window down quits the loop, so the blocked open call returns. The record
// outlives each run and can be opened again until it is deleted.
const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};

// Takes the window down: the reference constant tells activation handlers
// that it is going away.
void DisposeDialogWindow(CoreDialog *d) {
  if (d->handler) DisposeEventHandlerUPP(d->handler);
  d->handler = nullptr;
  // The window may already have been disposed of from outside, so it is touched only while still
  // valid.
  if (d->window && IsValidWindowPtr(d->window)) {
    ClearKeyboardFocus(d->window);
    QuitAppModalLoopForWindow(d->window);
    // Must come before DisposeWindow, so that a handler running during the disposal already sees
    // the mark.
    SetWRefCon(d->window, kCoreWindowDisposingRefCon);
    DisposeWindow(d->window);
  }
  d->window = nullptr;
}

}  // namespace

extern "C" {

OSStatus CoreDialogCreateDataArgument(CoreDialog **out, SInt32 dialogId, CFStringRef nibName,
                                      CFStringRef windowName, const DialogCallbackTable *table,
                                      PMPrintSession session) {
  (void)dialogId;
  if (out) *out = nullptr;
  if (!out || !nibName || !windowName || !table) return paramErr;
  // Zeroed memory gives a closed record: no window, snapshot or handler, and end state 0 (open).
  auto *d = static_cast<CoreDialog *>(std::calloc(1, sizeof(CoreDialog)));
  if (!d) return memFullErr;
  d->table = table;
  d->nibName = CFStringCreateCopy(kCFAllocatorDefault, nibName);
  d->windowName = CFStringCreateCopy(kCFAllocatorDefault, windowName);
  if (!d->nibName || !d->windowName) {
    if (d->nibName) CFRelease(d->nibName);
    if (d->windowName) CFRelease(d->windowName);
    std::free(d);
    return paramErr;
  }
  d->session = session;
  OSStatus status = 0;
  // A failing CreateData still leaves the record with the caller, who has to delete it.
  if (table->CreateData) status = table->CreateData(&d->data, session);
  *out = d;
  return status;
}

OSStatus CoreDialogDeleteData(CoreDialog *d) {
  if (!d) return paramErr;
  // A record deleted while open (its panel went away) leaves no window behind.
  if (d->window) DisposeDialogWindow(d);
  if (d->snapshot) CFRelease(d->snapshot);
  if (d->nibName) CFRelease(d->nibName);
  if (d->windowName) CFRelease(d->windowName);
  OSStatus status = 0;
  if (d->data && d->table->DeleteData) status = d->table->DeleteData(d->data);
  std::free(d);
  return status;
}

OSStatus CoreDialogOpenArgument(CoreDialog *d, SInt32 arg, CFStringRef title,
                                PMPrintSession session) {
  if (!d) return paramErr;
  if (d->window) return 0;
  // Clears the result of an earlier run, since the same record can be opened repeatedly.
  d->endState = kCoreDialogEndOpen;
  WindowRef window = nullptr;
  OSStatus status = MyCreateWindowFromNib(d->nibName, d->windowName, &window);
  if (status != 0) return status;
  if (!window) return 0;
  d->window = window;

  if (d->table->Open) {
    status = d->table->Open(d->data, window, arg);
    if (status != 0) {
      if (status == kCoreDialogAcceptWithoutShowing) d->endState = kCoreDialogEndOK;
      // No snapshot, handler or modal loop exists yet, so only the window has to go.
      SetWRefCon(window, kCoreWindowDisposingRefCon);
      DisposeWindow(window);
      d->window = nullptr;
      return status;
    }
  }

  // Taken after Open has set up the dialog and before the user can change anything. With a level
  // of 1 at open, choosing 3 and then Cancel loads 1 back.
  d->snapshot = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks);
  if (d->snapshot && d->table->SaveData) d->table->SaveData(d->data, window, d->snapshot, 1);

  d->handler = NewEventHandlerUPP(CoreDialogCommandEvent);
  // Installed after the Open slot ran, so this handler sees commands before any that the slot put
  // on the same window.
  InstallWindowEventHandler(window, d->handler, 1, kCommandEvents, d, nullptr);

  AutoAdjustWindowBounds(window, PDECoreGetRootWindowArgument(session));
  ShowWindow(window);
  BringToFront(window);
  SelectWindow(window);
  if (title) SetWindowTitleWithCFString(window, title);

  status = RunAppModalLoopForWindow(window);
  // CoreDialogClose sets d->window to NULL, so a pointer that still matches means nobody closed
  // the dialog.
  if (d->window == window) {
    // The loop ended without CoreDialogClose (the window went away or the
    // loop failed): close as Cancel so the settings stay as they were.
    d->endState = kCoreDialogEndCancel;
    if (d->snapshot) {
      if (d->table->LoadData)
        d->table->LoadData(d->data, IsValidWindowPtr(window) ? window : nullptr, d->snapshot, 1);
      CFRelease(d->snapshot);
      d->snapshot = nullptr;
    }
    DisposeDialogWindow(d);
    return status != 0 ? status : userCanceledErr;
  }
  return 0;
}

OSStatus CoreDialogClose(CoreDialog *d) {
  if (!d) return paramErr;
  // Asked before anything is restored, saved or released, so a refusal leaves the snapshot intact
  // for a later Cancel.
  if (d->table->Close) {
    OSStatus status = d->table->Close(d->data, d->window);
    if (status != 0) return status;
  }
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(d->session);
  if (d->snapshot) {
    // Only Cancel restores; the slot gets the window still open so that it can update the controls
    // too.
    if (d->endState == kCoreDialogEndCancel && d->table->LoadData)
      d->table->LoadData(d->data, d->window, d->snapshot, 1);
    CFRelease(d->snapshot);
    d->snapshot = nullptr;
  }
  if (user) {
    if (d->endState == kCoreDialogEndOK) {
      // Written also with an empty SaveData slot: the list's stamp tells the
      // other panels that the dialog's settings changed.
      if (d->table->SaveData) d->table->SaveData(d->data, d->window, user, 2);
      WriteUserPlistDictionaryArgument(d->session, user);
    }
    CFRelease(user);
  }
  // Comes last because the slots above are handed the window.
  DisposeDialogWindow(d);
  return 0;
}

Boolean CoreDialogIsOpen(CoreDialog *d) { return d && d->window; }

OSStatus CoreDialogSaveData(CoreDialog *d, CFMutableDictionaryRef dict, SInt32 kind) {
  if (!d) return paramErr;
  return d->table->SaveData ? d->table->SaveData(d->data, d->window, dict, kind) : 0;
}

OSStatus CoreDialogLoadData(CoreDialog *d, CFMutableDictionaryRef dict, SInt32 kind) {
  if (!d) return paramErr;
  return d->table->LoadData ? d->table->LoadData(d->data, d->window, dict, kind) : 0;
}

OSStatus CoreDialogGetTitle(CoreDialog *d, CFStringRef *title) {
  if (!d || !title) return paramErr;
  return d->table->GetTitle ? d->table->GetTitle(d->data, title) : -1;
}

OSStatus CoreDialogGetSummary(CoreDialog *d, CFMutableArrayRef titles, CFMutableArrayRef values,
                              SInt32 mode) {
  if (!d) return paramErr;
  return d->table->GetSummary ? d->table->GetSummary(d->data, titles, values, mode) : 0;
}

Boolean CoreDialogIsSaved(CoreDialog *d) {
  if (!d || !d->table->IsSaved) return false;
  return d->table->IsSaved(d->data);
}

OSStatus CoreDialogCommandEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  (void)call;
  auto *d = static_cast<CoreDialog *>(userData);
  if (!d || GetEventClass(event) != kEventClassCommand ||
      GetEventKind(event) != kEventCommandProcess)
    return eventNotHandledErr;
  HICommand command = {};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                        nullptr, &command) != 0)
    return eventNotHandledErr;
  WindowRef window = d->window;
  switch (command.commandID) {
    case kHICommandOK:
      // Set before OnOK and kept if OnOK refuses, so an open dialog can show the OK state until
      // the next command.
      d->endState = kCoreDialogEndOK;
      if (!d->table->OnOK || d->table->OnOK(d->data, window) == 0) CoreDialogClose(d);
      return 0;
    case kHICommandCancel:
    case kHICommandClose:
    case kHICommandQuit:
      d->endState = kCoreDialogEndCancel;
      CoreDialogClose(d);
      return 0;
    case kCoreDialogCommandDefault:
      // Not a closing state: a later OK or Cancel overwrites it before CoreDialogClose reads it.
      d->endState = kCoreDialogEndDefault;
      if (d->table->Reset) d->table->Reset(d->data, window);
      return 0;
    case kCoreDialogCommandHelp:
      d->endState = kCoreDialogEndHelp;
      if (d->table->Help) d->table->Help(d->data, window);
      return 0;
    default:
      // Leaves other commands, such as those of the dialog's own controls, to the remaining
      // handlers.
      return eventNotHandledErr;
  }
}

}  // extern "C"
