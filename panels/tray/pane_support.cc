// Shared building blocks of the Tray and Cover panes and dialogs.
#include "pane_support.h"

#include <stdlib.h>
#include <string.h>

#include "controls/ppd_ui_option.h"
#include "core/core_events.h"
#include "device/device_window.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

extern "C" {

// Record i belongs to row i, and rows with a negative recordOffset are left untouched. A row
// without a key gets no settings entry, so a caller that has one must set up that record itself.
void PaneInitializeControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls,
                            CFDictionaryRef settings, PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  for (SInt32 i = 0; i < count; ++i) {
    if (rows[i].recordOffset < 0) continue;
    CFDictionaryRef entry = rows[i].key ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
                                              settings, rows[i].key, kMyTypeCodeDictionary))
                                        : nullptr;
    PDEControlDataInitialize(&controls[i], rows[i].kind, rows[i].key, ppd, entry, session);
  }
}

// The settings are borrowed from the section, which is therefore released only after the records
// are set up.
void PaneInitializeControlsFromSection(const ControlTableRow *rows, SInt32 count, PDEControlData *controls,
                                       CFStringRef panel, CFStringRef group, PMPrintSession session) {
  CFDictionaryRef section = MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), panel);
  CFDictionaryRef settings =
      static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(section, group, kMyTypeCodeDictionary));
  PaneInitializeControls(rows, count, controls, settings, session);
  if (section) CFRelease(section);
}

// Turns every number outside the per-context arrays into -1, so callers need only test the sign
// before indexing.
SInt32 PaneContextIndex(PMPrintSession session) {
  SInt32 i = PDECoreGetContextIndexArgument(session);
  return i >= 0 && i < kPDECoreContextMax ? i : -1;
}

// Uses the same row test as PaneInitializeControls, so exactly the records set up there are
// finalized.
void PaneFinalizeControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls) {
  for (SInt32 i = 0; i < count; ++i)
    if (rows[i].recordOffset >= 0) PDEControlDataFinalize(&controls[i]);
}

// Gives the first row with this ID, or -1 if there is none.
SInt32 PaneRowIndex(const ControlTableRow *rows, SInt32 count, SInt32 id) {
  for (SInt32 i = 0; i < count; ++i)
    if (rows[i].controlID == id) return i;
  return -1;
}

// Null both for an unknown ID and for a row that has no record.
PDEControlData *PaneControlData(const ControlTableRow *rows, SInt32 count, PDEControlData *controls, SInt32 id) {
  SInt32 i = PaneRowIndex(rows, count, id);
  return i >= 0 && rows[i].recordOffset >= 0 ? &controls[i] : nullptr;
}

// Works in two passes. The first binds each control and collects the hide entries of all of them
// in one dictionary; the second hands that dictionary to each bound record, so it must be complete
// by then.
void PaneBindControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls, WindowRef window,
                      OSType signature, OnChangedItem callback, void *userData, const _KEYTABLE_UICST_PPD *keys,
                      SInt32 keyCount, PMPrintSession session) {
  CFMutableDictionaryRef hide =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (SInt32 i = 0; i < count; ++i) {
    if (rows[i].recordOffset < 0) continue;
    ControlRef control = nullptr;
    ControlID id = {signature, rows[i].controlID};
    // A window need not hold every control of the table; a row whose control is not found is
    // skipped.
    if (GetControlByID(window, &id, &control) != 0 || !control) continue;
    PDEControlDataInstallHandlers(&controls[i], control, callback, userData);
    if (rows[i].key && (rows[i].kind == TESSARO_FOURCC('p', 'o', 'p', 'b') ||
                        rows[i].kind == TESSARO_FOURCC('c', 'b', 'o', 'x')))
      PDECustomSetPPDItemsForControlArgument(rows[i].key, rows[i].kind, control, controls[i].option, session);
    // If the dictionary could not be created, the controls are still bound and only the hide
    // entries are left out.
    if (hide) MyCreatePdeControlHideArray(&controls[i], keys, keyCount, hide);
  }
  if (hide) {
    for (SInt32 i = 0; i < count; ++i)
      if (rows[i].recordOffset >= 0 && controls[i].control) MySetPdeControlHideArray(window, &controls[i], hide);
    CFRelease(hide);
  }
}

// Rows whose control was not found when binding have no handlers, so they are passed over.
void PaneUnbindControls(const ControlTableRow *rows, SInt32 count, PDEControlData *controls) {
  for (SInt32 i = 0; i < count; ++i)
    if (rows[i].recordOffset >= 0 && controls[i].control) PDEControlDataDisposeHandlers(&controls[i]);
}

// The options are borrowed from the records. The copy must be filled again once the records are
// set up anew, and must not be used after they are finalized.
void PaneFillTableCopy(const ControlTableRow *rows, SInt32 count, const PDEControlData *controls,
                       ControlTableRow *copy) {
  for (SInt32 i = 0; i < count; ++i) {
    copy[i] = rows[i];
    copy[i].option = rows[i].recordOffset >= 0 ? controls[i].option : nullptr;
  }
}

// Shows the record in its control first and then stores it in the ticket.
void PaneWriteControl(PDEControlData *record, PMPrintSession session) {
  if (!record) return;
  PDEControlDataUpdateControl(record);
  UpdateTicketWithPDEControl(session, record);
}

// A null window and a failed lookup both give null, so callers need only one test.
ControlRef PaneFindControl(WindowRef window, OSType signature, SInt32 id) {
  ControlRef control = nullptr;
  ControlID cid = {signature, id};
  if (!window || GetControlByID(window, &cid, &control) != 0) return nullptr;
  return control;
}

// The struct starts zeroed and at most size - 1 characters are copied, so both names stay
// terminated. A longer name is cut off.
CSTFeature PaneFeature(const char *name, const char *item, SInt32 value, SInt32 op) {
  CSTFeature f = {};
  strncpy(f.FeatureName, name, sizeof f.FeatureName - 1);
  strncpy(f.FeatureItem, item, sizeof f.FeatureItem - 1);
  f.FeatureValue = value;
  f.wNextOp = op;
  return f;
}

// Marks the end of a rule list, as the lists are passed without a count.
CSTRule PaneEndRule(void) {
  CSTRule r = {};
  r.instruction = MAIN_OPERATOR_MIN;
  return r;
}

// Releases the old list first, so the struct must be zeroed before its first use.
void PaneBuildConstraints(PaneConstraints *constraints, const _KEYTABLE_UICST_PPD *keys, PMPrintSession session) {
  PaneReleaseConstraints(constraints, session);
  constraints->list = CreateUIConstrainstPPDListForEveryUserPaneArgument(keys, &constraints->count, session);
}

void PaneReleaseConstraints(PaneConstraints *constraints, PMPrintSession session) {
  if (constraints->list) {
    // This call gets only the session, not the array, so the array is freed separately. Clearing
    // the struct afterwards makes a second release do nothing.
    ReleaseUIConstrainstPPDListForEveryUserPaneArgument(session);
    free(constraints->list);
  }
  *constraints = {};
}

// Applies up to three sets in order: the built-in rules, the property-list rules and the PPD
// constraints. A null rules, plistWindow or constraints argument skips its set. Only the
// property-list step yields the result.
SInt32 PaneRunRules(ControlTableRow *table, SInt32 rowCount, const CSTRule *rules, const _KEYTABLE_UICST_PPD *keys,
                    SInt32 keyCount, WindowRef window, WindowRef plistWindow, PMPrintSession session,
                    const CSTHintArea *hint, const PPDUIConstraint *constraints, SInt32 constraintCount) {
  if (rules) UpdateUIConstraintsSOLIDArgument(table, rowCount, rules, keys, keyCount, window, session, hint);
  SInt32 result = 0;
  if (plistWindow) {
    if (PDECoreGetCSTHelpTablePtrArgument(session, true))
      result = UpdateUIConstraintsPLISTArgument(table, rowCount, keys, keyCount, plistWindow, session, hint, true);
    // Runs only if the first pass returned 0. A first result of 1 skips this pass and is returned,
    // but the PPD constraints below are still applied.
    if (result == 0 && PDECoreGetCSTHelpTablePtrArgument(session, false))
      result = UpdateUIConstraintsPLISTArgument(table, rowCount, keys, keyCount, plistWindow, session, hint, false);
  }
  if (constraints)
    UpdateUIConstraintsPPDArgument(table, rowCount, constraints, constraintCount, keys, keyCount, window, session);
  return result;
}

// The caller owns the result. The key doubles as the default text, and it is retained when
// returned directly, so releasing is right in either case.
CFStringRef PaneCopyLocalized(CFStringRef key, CFStringRef table) {
  if (!key) return nullptr;
  CFStringRef text = CFBundleCopyLocalizedString(PDECoreGetBundle(), key, key, table);
  return text ? text : static_cast<CFStringRef>(CFRetain(key));
}

// Finds the choice's name in the PPD and then uses that name as the key for the localized text.
// The result is owned, or null if the choice has no name.
CFStringRef PaneCopyLocalizedChoiceName(CFStringRef keyword, CFStringRef choice, PMPrintSession session) {
  if (!keyword || !choice) return nullptr;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  CFStringRef name = PDECustomGetPPDAliasItem(keyword, choice, ppd, session);
  if (!name) return nullptr;
  CFStringRef localized = PaneCopyLocalized(name, CFSTR("Localizable"));
  CFRelease(name);
  return localized;
}

// Adds to both arrays or to neither, so that title i keeps belonging to value i.
void PaneAppendSummary(CFMutableArrayRef titles, CFMutableArrayRef values, CFStringRef title, CFStringRef value) {
  if (titles && values && title && value) {
    CFArrayAppendValue(titles, title);
    CFArrayAppendValue(values, value);
  }
}

// The value is borrowed, so callers must not release it. Any failure of the lookup gives null.
CFStringRef PaneTicketValue(PMPrintSession session, CFStringRef keyword) {
  CFStringRef value = nullptr;
  return PDECustomGetJobTicketPPDDict(session, keyword, &value) == 0 ? value : nullptr;
}

}  // extern "C"

namespace {

// Validity is tested before the window's reference value is read. A window marked as being
// disposed of is not shown again.
void ShowInFront(WindowRef window) {
  if (!window || !IsValidWindowPtr(window)) return;
  if (static_cast<SInt32>(GetWRefCon(window)) == kPDECoreDisposingRefCon) return;
  ShowWindow(window);
  SelectWindow(window);
}

// The pane's open sub-dialogs, then the device information window and its
// version window when the dialog has them open.
void WindowsToFront(const PaneWindowHandlers *h, WindowRef windows[4]) {
  if (h->frontWindows) h->frontWindows(h->session, windows);
  // The device windows take places 2 and 3 and overwrite what the callback put there, so a pane
  // has only places 0 and 1 to itself.
  if (DeviceView *view = DeviceViewForSession(h->session, false)) {
    windows[2] = view->window;
    windows[3] = view->versionWindow;
  }
}

bool DialogWindowInFront(PMPrintSession session) {
  WindowRef dialog = PDECoreGetRootWindowArgument(session);
  return dialog && FrontWindow() == dialog;
}

// Remembers the front window when the dialog is hidden and brings the related windows back when it
// is shown again. Returning "not handled" lets the event go on to other handlers.
OSStatus ExpandHandler(EventHandlerCallRef call, EventRef event, void *userData) {
  auto *h = static_cast<PaneWindowHandlers *>(userData);
  UInt32 kind = GetEventKind(event);
  if (kind == kEventWindowHiding) {
    h->remembered = FrontWindow();
  } else if (kind == kEventWindowShown && DialogWindowInFront(h->session)) {
    WindowRef windows[4] = {};
    WindowsToFront(h, windows);
    // If the dialog itself was in front, it counts as known and is not selected again, which would
    // put it over its own sub-windows.
    bool known = h->remembered == PDECoreGetRootWindowArgument(h->session);
    for (WindowRef w : windows) {
      ShowInFront(w);
      known = known || (w && w == h->remembered);
    }
    // Only a window outside the list is raised here, after the others, so it ends up in front.
    // ShowInFront checks that it still exists.
    if (h->remembered && !known) ShowInFront(h->remembered);
    h->remembered = nullptr;
  }
  (void)call;
  return kPDECoreEventNotHandled;
}

OSStatus ActivateHandler(EventHandlerCallRef call, EventRef event, void *userData) {
  auto *h = static_cast<PaneWindowHandlers *>(userData);
  (void)call;
  (void)event;
  if (DialogWindowInFront(h->session)) {
    WindowRef windows[4] = {};
    WindowsToFront(h, windows);
    for (WindowRef w : windows) ShowInFront(w);
    // Each window selected goes in front of the earlier ones, so the alert comes last to stay on
    // top.
    if (PDECoreContext *c = PDECoreGetContextArgument(h->session)) ShowInFront(c->alertWindow);
  }
  return kPDECoreEventNotHandled;
}

}  // namespace

extern "C" {

void PaneInstallWindowHandlers(PaneWindowHandlers *h, PMPrintSession session, PaneFrontWindowsProc proc) {
  if (!h) return;
  // Avoids installing the handlers twice. As this reads the old references, the struct must be
  // zeroed before the first call.
  PaneRemoveWindowHandlers(h);
  h->session = session;
  h->frontWindows = proc;
  WindowRef window = PDECoreGetRootWindowArgument(session);
  // Without a root window the session and the callback are stored, but no handler is installed.
  if (!window) return;
  static const EventTypeSpec expand[] = {
      {kEventClassWindow, 69}, {kEventClassWindow, 70}, {kEventClassWindow, kEventWindowShown},
      {kEventClassWindow, kEventWindowHiding}, {kEventClassWindow, 25}};
  static const EventTypeSpec activate[] = {{kEventClassWindow, kEventWindowActivated}};
  h->expandUPP = NewEventHandlerUPP(ExpandHandler);
  h->activateUPP = NewEventHandlerUPP(ActivateHandler);
  // The handlers keep h as their user data, so it must stay in place until
  // PaneRemoveWindowHandlers has run. The counts 5 and 1 must match the arrays above.
  InstallEventHandler(GetWindowEventTarget(window), h->expandUPP, 5, expand, h, &h->expandRef);
  InstallEventHandler(GetWindowEventTarget(window), h->activateUPP, 1, activate, h, &h->activateRef);
}

// Removes the handlers before disposing of the UPPs they call through. The fields are cleared, so
// a repeated call does nothing.
void PaneRemoveWindowHandlers(PaneWindowHandlers *h) {
  if (!h) return;
  if (h->expandRef) RemoveEventHandler(h->expandRef);
  if (h->activateRef) RemoveEventHandler(h->activateRef);
  if (h->expandUPP) DisposeEventHandlerUPP(h->expandUPP);
  if (h->activateUPP) DisposeEventHandlerUPP(h->activateUPP);
  h->expandRef = h->activateRef = nullptr;
  h->expandUPP = h->activateUPP = nullptr;
  h->remembered = nullptr;
}

}  // extern "C"
