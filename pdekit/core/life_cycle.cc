// The life cycle the print dialog drives: Prologue, Initialize (with the
// model and "Enable" checks and the embedding of the core frame), Sync in
// both directions, Open, GetSummaryText, Close and Terminate.
#include <cups/ppd.h>

#include "core_events.h"
#include "nib_helpers.h"
#include "pde_core.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/models.h"
#include "util/util.h"

namespace {

const CFStringRef kEnableKey = CFSTR("Enable");
const CFStringRef kPaperViewDefaultKey = CFSTR("PaperViewDefault");
const CFStringRef kPaperViewFixedKey = CFSTR("PaperViewFixed");
const CFStringRef kShowViewTypeSelectKey = CFSTR("ShowViewTypeSelect");
const CFStringRef kEncryptTargetKeysKey = CFSTR("EncryptTargetKeys");
const CFStringRef kIsPresetCustomKey = CFSTR("IsPresetCustom");
const CFStringRef kDictionaryCompactKey = CFSTR("DictionaryCompact");

// PDECoreOnPrologue reports these to the print dialog as the largest size of the panel.
enum { kMaxPaneWidth = 486, kMaxPaneHeight = 410 };

// The Boolean under key, or -1 when it is missing or no Boolean.
int BooleanEntry(CFDictionaryRef dict, CFStringRef key) {
  // The three results let a caller choose its own default for a missing key: a test for 1 needs an
  // explicit true, a test for 0 an explicit false, and a test for >= 0 only asks whether a Boolean
  // is there.
  CFTypeRef v = CFDictionaryGetValueWithType(dict, key, kMyTypeCodeBoolean);
  if (!v) return -1;
  return CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? 1 : 0;
}

// The panel's section of the customization list (new reference) or NULL.
CFDictionaryRef CopyPanelSection(PDECoreContext *c) {
  CFStringRef modelKey = PDECoreGetJobTicketKeyArgument(c->session);
  if (!modelKey) return nullptr;
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(modelKey, c->session);
  // A section of another type is released here, so the caller gets either a dictionary it must
  // release or NULL.
  if (section && CFGetTypeID(section) != CFDictionaryGetTypeID()) {
    CFRelease(section);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(section);
}

// Whether the model package enables this panel for the session's PPD; the
// model row is recorded in the context on the way.
bool PanelTakesPart(PDECoreContext *c) {
  // The PPD's manufacturer and model name select one row index, and the job ticket key and the
  // encryption values all come from that row. They reach the store before the "Enable" check, so
  // they stay recorded even when the panel is then refused.
  ppd_file_t *ppd = nullptr;
  GetPPDReference(c->session, &ppd);
  if (!ppd) return false;
  SInt32 index = -1;
  if (!MyPPDModelIsSupported(ppd->manufacturer, ppd->modelname, &index)) return false;
  PDECoreStoreContextSetModel(c->store, MyPPDModelGetJobTicketKey(index),
                              MyPPDModelGetEncryptionType(index),
                              MyPPDModelGetEncryptionKeyID(index),
                              MyPPDModelGetEncryptionModelID(index));
  CFDictionaryRef section = CopyPanelSection(c);
  // Only an explicit true enables the panel; a missing entry reads as -1 and refuses it.
  bool enabled = BooleanEntry(section, kEnableKey) == 1;
  if (section) CFRelease(section);
  return enabled;
}

// Stores the current printer's ID and the encryption target keys. Each is optional: what cannot be
// found is skipped without an error. Both callers run this only after PanelTakesPart has accepted
// the session.
void RecordPrinterAndTargets(PDECoreContext *c) {
  PMPrinter printer = nullptr;
  if (PMSessionGetCurrentPrinter(c->session, &printer) == 0 && printer) {
    CFStringRef id = PMPrinterGetID(printer);
    if (id) PDECoreStoreContextSetPrinterID(c->store, id);
  }
  CFDictionaryRef root = MyPListCreateRootDictionary(PDECoreGetJobTicketKeyArgument(c->session));
  if (root) {
    CFTypeRef keys = CFDictionaryGetValueWithType(root, kEncryptTargetKeysKey, kMyTypeCodeArray);
    // The array belongs to root, so the store must receive it before root is released below.
    if (keys) PDECoreStoreContextSetEncryptTargetKeys(c->store, static_cast<CFArrayRef>(keys));
    CFRelease(root);
  }
}

// Loads "MainFrame" of the "Core" nib and moves its frame into the parent
// pane: top aligned, centred horizontally. The core controls stay NULL when
// the nib or its frame is missing.
void EmbedCoreFrame(PDECoreContext *c) {
  WindowRef nibWindow = nullptr;
  if (MyCreateWindowFromNib(CFSTR("Core"), CFSTR("MainFrame"), &nibWindow) != 0 || !nibWindow)
    return;
  // The controls are looked up through the nib window, so this has to happen before the frame
  // moves to the pane. A control that is not found leaves its slot as it was.
  for (int i = 0; i < kCoreCtlCount; ++i) {
    ControlID id = {kPDECoreControlSignature, kCoreControlTable[i].controlID};
    ControlRef control = nullptr;
    if (GetControlByID(nibWindow, &id, &control) == 0) c->coreControls[i] = control;
  }
  ControlRef frame = c->coreControls[kCoreCtlFrame];
  bool placed = false;
  if (frame && c->parentPane) {
    Rect pane, bounds;
    GetControlBounds(c->parentPane, &pane);
    GetControlBounds(frame, &bounds);
    int width = bounds.right - bounds.left;
    // For a pane from 20 to 506 and a frame 460 wide, left is 20 + (486 - 460) / 2 = 33. A frame
    // wider than the pane gives a negative offset and sticks out on both sides.
    int left = pane.left + ((pane.right - pane.left) - width) / 2;
    // Moving (not re-sizing) carries the controls inside the frame along.
    MoveControl(frame, static_cast<SInt16>(left), pane.top);
    placed = EmbedControl(frame, c->parentPane) == 0;
    if (placed) ShowControl(frame);
  }
  if (!placed) {
    // Everything below the frame goes with the nib window.
    for (ControlRef &control : c->coreControls) control = nullptr;
  }
  // An embedded frame now belongs to the pane's window, so this takes only what is still in the
  // nib window.
  DisposeWindow(nibWindow);
}

// Applies the customization list to the view type control. A missing default keeps the current
// viewState, and the selector is hidden only by an explicit false. The control's value is set even
// when it is disabled or hidden, so it agrees with viewState. PDECoreEmbed calls this again on a
// retry, which puts a listed default back.
void ApplyViewSettings(PDECoreContext *c) {
  CFDictionaryRef section = CopyPanelSection(c);
  int paperDefault = BooleanEntry(section, kPaperViewDefaultKey);
  if (paperDefault >= 0) c->viewState = paperDefault ? kPDEViewPaper : kPDEViewDetail;
  ControlRef viewType = c->coreControls[kCoreCtlViewType];
  if (viewType) {
    if (BooleanEntry(section, kPaperViewFixedKey) == 1) DisableControl(viewType);
    if (BooleanEntry(section, kShowViewTypeSelectKey) == 0) HideControl(viewType);
    SetControl32BitValue(viewType, c->viewState);
  }
  if (section) CFRelease(section);
}

// Clearing the reference makes a second call harmless, so PDECoreOnTerminate may run more than
// once.
void RemoveHandler(EventHandlerRef *handler) {
  if (*handler) RemoveEventHandler(*handler);
  *handler = nullptr;
}

}  // namespace

extern "C" {

// Each output is optional, and a NULL context gives a NULL title. The title is the context's own
// string, handed out without an extra reference.
OSStatus PDECoreOnPrologue(PDECoreContext *context, OSType *creator, CFStringRef *kind,
                           CFStringRef *title, UInt32 *maxWidth, UInt32 *maxHeight) {
  if (creator) *creator = PDECoreGetPanelCreator(context ? context->pluginName : nullptr);
  if (kind) *kind = PDECoreGetBundleIdentifier();
  if (title) *title = context ? context->title : nullptr;
  if (maxWidth) *maxWidth = kMaxPaneWidth;
  if (maxHeight) *maxHeight = kMaxPaneHeight;
  return 0;
}

// Binds the context to the dialog's pane and session, then builds up in dependency order: model
// check, panel data, title, event handlers, embedding, first load. A refusal by the model check or
// by CreateContext returns before any handler is installed or control embedded.
OSStatus PDECoreOnInitialize(PDECoreContext *c, PMPDEFlags *flags, PMPDERef ref,
                             ControlRef parentPane, PMPrintSession session) {
  (void)ref;
  if (!c || !session) return kPDECoreRefused;
  c->parentPane = parentPane;
  c->window = parentPane ? GetControlOwner(parentPane) : nullptr;
  c->session = session;
  // PanelTakesPart works from both c->session and the store, so the session has to be in place
  // before it runs.
  PDECoreStoreContextSetSession(c->store, session);
  if (flags) *flags = 0;

  if (!PanelTakesPart(c)) return kPDECoreRefused;
  RecordPrinterAndTargets(c);
  PDECustomSetJobTicketPPDDictInstallOption(session);

  if (c->table && c->table->CreateContext) {
    if (c->table->CreateContext(&c->panelData, session) != 0) return kPDECoreRefused;
  }
  if (c->table && c->table->GetTitle) {
    CFStringRef title = nullptr;
    if (c->table->GetTitle(c->panelData, &title) == 0 && title) {
      // The text is replaced inside the existing string object, so a title pointer already handed
      // out by PDECoreOnPrologue stays valid and shows the new text.
      CFStringReplaceAll(c->title, title);
      CFRelease(title);
    }
  }

  c->initialized = true;
  if (c->window) {
    // The buttons must be known before PDECoreInstallEventHandlers, which also puts the handler on
    // them.
    GetWindowDefaultButton(c->window, &c->defaultButton);
    GetWindowCancelButton(c->window, &c->cancelButton);
  }
  PDECoreInstallEventHandlers(c);

  PDECoreEmbed(c);  // a failure is retried, and reported, by Open
  return PDECoreOnSync(c, session, true);
}

// Does its work until it succeeds once; after that each call returns 0 at once. Both
// PDECoreOnInitialize and PDECoreOnOpen call it, so every step before the panel's OnEmbed has to
// bear being repeated.
OSStatus PDECoreEmbed(PDECoreContext *c) {
  if (!c) return paramErr;
  if (c->embedded) return 0;
  // A retry after the panel refused to embed keeps the frame already in the
  // pane instead of stacking a second one on it.
  if (!c->coreControls[kCoreCtlFrame]) EmbedCoreFrame(c);
  PDECoreInstallCoreControlHandlers(c);
  ApplyViewSettings(c);
  for (int i = 0; i < kPDECorePartCount; ++i) {
    const PDECorePartOps *ops = kPDECoreParts[i];
    // The status of a part's embed is not looked at; only the panel's own OnEmbed can make the
    // embedding fail.
    if (ops->embed) ops->embed(c, c->parts[i]);
  }
  if (c->table && c->table->OnEmbed) {
    OSStatus status = c->table->OnEmbed(c->panelData, c->coreControls[kCoreCtlPane],
                                        c->coreControls[kCoreCtlDetail]);
    if (status != 0) return status;
  }
  c->embedded = true;
  return 0;
}

// With reinitialize set, data flows from the ticket and the user list into the panel; otherwise
// from the panel into both. ppdDict is borrowed from the session, while userDict is created here
// and released at the end. The result starts as the status of GetTicket and is replaced by that of
// the last load or save that counts.
OSStatus PDECoreOnSync(PDECoreContext *c, PMPrintSession session, Boolean reinitialize) {
  if (!c) return paramErr;
  c->session = session;
  PDECoreStoreContextSetSession(c->store, session);
  PMTicketRef ticket = nullptr;
  OSStatus result = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  CFMutableDictionaryRef ppdDict = GetPPDDict(session);
  CFMutableDictionaryRef userDict = CreateUserPListDictionaryArgument(session);
  PDECustomSetJobTicketPPDDictInstallOption(session);
  const PanelCallbackTable *t = c->table;

  if (reinitialize) {
    // Only the presence of the key matters; its value is never read here.
    c->presetCustom = ppdDict && CFDictionaryContainsKey(ppdDict, kIsPresetCustomKey);
    if (t && t->LoadData) {
      if (ppdDict) result = t->LoadData(c->panelData, ppdDict, kPDEContainerTicket);
      // The user list is loaded after the ticket, so where both hold a setting the panel sees the
      // user's value last. The result is then that of this second load.
      if (userDict) {
        result = t->LoadData(c->panelData, userDict, kPDEContainerUserPList);
        PDECoreSyncUserPListTimeStamp(session);
      }
      // The ticket receives the panel's state as it stands after both loads, so it does not keep
      // values the user list has replaced. The status of this save is dropped.
      if (ppdDict && t->SaveData) t->SaveData(c->panelData, ppdDict, kPDEContainerTicket);
    }
  } else {
    if (t && t->SaveData && ppdDict) {
      // Without a PPD dictionary nothing reaches the ticket, and the user
      // list is left alone so the two never disagree.
      result = t->SaveData(c->panelData, ppdDict, kPDEContainerTicket);
      // The user list is saved only after the ticket save succeeded, and written out only when its
      // own save succeeded too.
      if (result == 0 && userDict) {
        result = t->SaveData(c->panelData, userDict, kPDEContainerUserPList);
        if (result == 0) WriteUserPlistDictionaryArgument(session, userDict);
      }
      if (result != 0) c->printed = false;
    }
    if (ppdDict) {
      if (!CFDictionaryContainsKey(ppdDict, kIsPresetCustomKey)) {
        CFDictionarySetValue(ppdDict, kIsPresetCustomKey, CFSTR("TRUE"));
        c->presetCustom = true;
      }
      CFStringRef login = CreateLoginName();
      if (login) {
        CFDictionarySetValue(ppdDict, kPDELoginNameKey, login);
        CFRelease(login);
      }
    }
    // The cleaning is tried once per context, on the first save; the flag is set before the
    // attempt.
    if (!c->cleaned) {
      c->cleaned = true;
      CFStringRef modelKey = PDECoreGetJobTicketKeyArgument(session);
      if (modelKey) CleanJobticketAndPlistArgument(modelKey, session);
    }
  }
  if (userDict) CFRelease(userDict);
  return result;
}

// Retries an embedding that failed during initialization and reports its status. The context
// counts as open only once embedding has worked, while a failing OnOpen leaves it open and is just
// returned.
OSStatus PDECoreOnOpen(PDECoreContext *c) {
  if (!c) return paramErr;
  if (c->parentPane) EnableControl(c->parentPane);
  OSStatus status = PDECoreEmbed(c);
  PDECoreSetConvertDictionary(c, nullptr);
  if (status != 0) return status;
  c->open = true;
  status = (c->table && c->table->OnOpen) ? c->table->OnOpen(c->panelData, nullptr) : 0;
  // The refresh runs even when OnOpen failed, and its own status is not returned.
  PDECoreUpdateArgument(kPDEUpdateRefresh, c->session);
  return status;
}

// On success the caller owns both arrays and must release them; on failure both outputs are NULL.
// A panel without GetSummary gives two empty arrays and 0.
OSStatus PDECoreOnGetSummaryText(PDECoreContext *c, CFArrayRef *titles, CFArrayRef *values) {
  if (!c || !titles || !values) return paramErr;
  *titles = nullptr;
  *values = nullptr;
  PDECoreSetConvertDictionary(c, nullptr);
  // The panel is refreshed first, so the summary is drawn from updated state.
  PDECoreUpdateArgument(kPDEUpdateRefresh, c->session);
  CFMutableArrayRef t = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef v = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  OSStatus status = (t && v) ? 0 : memFullErr;
  if (status == 0 && c->table && c->table->GetSummary)
    status = c->table->GetSummary(c->panelData, t, v);
  if (status != 0) {
    if (t) CFRelease(t);
    if (v) CFRelease(v);
    return status;
  }
  *titles = t;
  *values = v;
  return 0;
}

// The panel's OnClose runs before the parts drop their windows, and its failure does not stop the
// rest. embedded stays set, so a later PDECoreOnOpen finds the controls in place and does not
// embed them again.
OSStatus PDECoreOnClose(PDECoreContext *c) {
  if (!c) return paramErr;
  c->open = false;
  OSStatus status = (c->table && c->table->OnClose) ? c->table->OnClose(c->panelData) : 0;
  // The parts' windows (the device window) go with the print dialog.
  for (int i = 0; i < kPDECorePartCount; ++i)
    if (kPDECoreParts[i]->forget) kPDECoreParts[i]->forget(c, c->parts[i]);
  if (c->parentPane) DisableControl(c->parentPane);
  return status;
}

// The handlers receive the context as their user data, so they must be removed before it is freed.
// The context itself is not released here.
OSStatus PDECoreOnTerminate(PDECoreContext *c) {
  if (!c) return paramErr;
  RemoveHandler(&c->defaultButtonHandler);
  RemoveHandler(&c->cancelButtonHandler);
  RemoveHandler(&c->windowHandler);
  for (EventHandlerRef &h : c->coreControlHandlers) RemoveHandler(&h);
  if (c->session) DeletePPDReferenceInSession(c->session);
  return 0;
}

// A NULL context or a panel without OnReset is accepted, and the panel's status is ignored.
OSStatus PDECoreReset(PDECoreContext *c) {
  if (c && c->table && c->table->OnReset) c->table->OnReset(c->panelData);
  return 0;
}

// Asks the dialog for a new pane height by sending an event to its window. Only the height
// travels; the width is unused. Gives -1 when the session has no context or the context has no
// window.
OSStatus PDECoreResizePDEArgument(UInt32 width, UInt32 height, PMPrintSession session) {
  (void)width;
  PDECoreContext *c = PDECoreGetContextArgument(session);
  if (!c || !c->window) return -1;
  EventRef event = nullptr;
  OSStatus status = CreateEvent(kCFAllocatorDefault, kEventClassPrinting,
                                kEventPrintingRequestSize, GetCurrentEventTime(),
                                kEventAttributeNone, &event);
  if (status != 0) return status;
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof(ControlRef),
                    &c->parentPane);
  SetEventParameter(event, kEventParamPDEHeight, typeUInt32, sizeof(UInt32), &height);
  status = SendEventToEventTarget(event, GetWindowEventTarget(c->window));
  ReleaseEvent(event);
  return status;
}

// Removes the PPD's option keywords from the job's PPD dictionary and leaves the other keys alone.
// The result is the status of GetTicket, whether or not anything was removed.
OSStatus PDECoreCompactDictionary(PMPrintSession session) {
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  CFMutableDictionaryRef ppdDict = GetPPDDict(session);
  // The marker set at the end makes later calls on the same dictionary return here, so keywords
  // stored after compacting are kept.
  if (!ppdDict || CFDictionaryContainsKey(ppdDict, kDictionaryCompactKey)) return status;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (ppd) {
    for (int g = 0; g < ppd->num_groups; ++g) {
      const ppd_group_t &group = ppd->groups[g];
      for (int o = 0; o < group.num_options; ++o) {
        CFStringRef keyword = CFStringCreateWithCString(
            kCFAllocatorDefault, group.options[o].keyword, kCFStringEncodingUTF8);
        if (!keyword) continue;
        CFDictionaryRemoveValue(ppdDict, keyword);
        CFRelease(keyword);
      }
    }
  }
  CFDictionarySetValue(ppdDict, kDictionaryCompactKey, CFSTR("True"));
  return status;
}

// The 64-bit panel's context: bound to the session at once, with the model,
// printer and encryption targets recorded, and no pane or event handler.
PDECoreContext *PDECoreCreateSessionContext(CFStringRef pluginName, PMPrintSession session) {
  // A session that already has a context gets NULL, not the existing context.
  if (!session || PDECoreGetContextArgument(session)) return nullptr;
  PDECoreContext *c = PDECoreCreateContext(pluginName, nullptr);
  if (!c) return nullptr;
  c->session = session;
  PDECoreStoreContextSetSession(c->store, session);
  // The check needs the session set above. A refused context is released here, so the caller has
  // nothing to clean up.
  if (!PanelTakesPart(c)) {
    PDECoreReleaseContext(c);
    return nullptr;
  }
  RecordPrinterAndTargets(c);
  c->initialized = true;
  return c;
}

}  // extern "C"
