// The Tray detail view: one block per installed tray (and the job's own in
// pane 2M with the slot "Auto").
#include <stdlib.h>
#include <string.h>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "store/model_dictionary.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "tray_detail_view.h"
#include "tray_plugin.h"

namespace {

// Shows the media of the job and its trays as lines in a data browser, and keeps them in step with
// the ticket. TrayDetailViewInitializeArgument builds the option records, reads the values, embeds
// the controls and installs the browser callbacks; each stage runs while the one before left the
// view available. TrayDetailViewUpdateArgument then rereads the pop-up states and values, and
// either relists the lines or redraws them. The browser asks ItemData for each line's text by
// identifier. TrayDetailView holds the shared state and must stay in place while the callbacks are
// installed.
bool IsAuto(CFStringRef slot) { return slot && CFStringCompare(slot, CFSTR("Auto"), kCFCompareCaseInsensitive) == 0; }

ControlRef Find(PMPrintSession session, OSType signature, SInt32 id) {
  ControlRef control = nullptr;
  ControlID cid = {signature, id};
  WindowRef w = PDECoreGetRootWindowArgument(session);
  if (!w || GetControlByID(w, &cid, &control) != 0) return nullptr;
  return control;
}

// Line texts for the browser's 'data' column; set requests change nothing.
OSStatus ItemData(void *owner, const DBItemDataEventArgs *args) {
  auto *view = static_cast<TrayDetailView *>(owner);
  if (args->setValue) return 0;
  if (args->property != TESSARO_FOURCC('d', 'a', 't', 'a')) return -4979;
  // Item 305 splits into number 3 and kind 5, so its text comes from trays[2]. A number above
  // trayCount finds no record and is answered 0 without text.
  SInt32 number = SInt32(args->item / 100), kind = SInt32(args->item % 100);
  const TrayDetailItem *item = number == 0 ? &view->job : number <= view->trayCount ? &view->trays[number - 1] : nullptr;
  if (!item) return 0;
  CFStringRef text = TrayDetailCopyLineText(view, item, kind, number == 0);
  if (text) {
    SetDataBrowserItemDataText(args->itemData, text);
    CFRelease(text);
  }
  return 0;
}

// The notifications are read and change nothing.
void Notify(void *, const DBNotificationEventArgs *) {}

void ListItems(TrayDetailView *view) { TrayDetailListItems(view, view->jobBlock && view->autoSlot); }

}  // namespace

extern "C" {

// Rebuilds the values in three passes: clear, fill from the dictionaries, then put defaults in the
// gaps. Returns false when the view or its input slot record is missing.
Boolean GetTrayTicketInfoArgument(TrayDetailView *view, PMPrintSession session) {
  if (!view || !view->options[0]) return false;
  if (view->options[1]) {
    ppd_file_t *ppd = nullptr;
    GetPPDReference(session, &ppd);
    // The old record is deleted once its replacement exists, so a failed rebuild leaves a usable
    // one.
    if (PPDUIOption *fresh = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), session) : nullptr) {
      DeletePPDUIOption(view->options[1]);
      view->options[1] = fresh;
    }
  }
  // Values may point into the MediaType record just replaced, so they are dropped before anything
  // reads them.
  for (SInt32 i = 0; i < kTrayDetailOptionCount; ++i) view->job.values[i] = nullptr;
  // Starts at 1 because a tray's values[0] is the slot key set at initialization, and the lookup
  // below needs it.
  for (SInt32 t = 0; t < view->trayCount; ++t)
    for (SInt32 i = 1; i < kTrayDetailOptionCount; ++i) view->trays[t].values[i] = nullptr;
  if (CFMutableDictionaryRef ticket = GetPPDDict(session)) UpdateTrayInfoItem(view, &view->job, ticket, true);
  CFMutableDictionaryRef model = PDECoreGetModelDictionary(session);
  CFTypeRef list = model ? CFDictionaryGetValue(model, kPDETrayListSettingKey) : nullptr;
  if (list && CFGetTypeID(list) == CFDictionaryGetTypeID()) {
    for (SInt32 t = 0; t < view->trayCount; ++t) {
      CFTypeRef entry = view->trays[t].values[0]
                            ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), view->trays[t].values[0])
                            : nullptr;
      if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID())
        UpdateTrayInfoItem(view, &view->trays[t], static_cast<CFDictionaryRef>(entry), false);
    }
  }
  // Defaults come last: a dictionary value the option does not know is stored as null, which would
  // wipe out a default set earlier.
  ValidateTrayInfoItem(view, &view->job);
  for (SInt32 t = 0; t < view->trayCount; ++t) ValidateTrayInfoItem(view, &view->trays[t]);
  return true;
}

OSStatus TrayDetailViewInitializeArgument(TrayDetailView *view, ControlRef detailGroup, PMPrintSession session) {
  if (!view) return 0;
  // Any pointers the view still holds are lost here, so a used view has to go through
  // TrayDetailViewFinalize first.
  memset(view, 0, sizeof *view);
  view->signature = kTraySignature;
  view->job.shown = true;
  TrayPluginContext *plugin = TrayPluginGetContextArgument(session);
  bool wanted = plugin && (plugin->trayListId != 0 || plugin->paperTypeId != 0);
  OSStatus status = 0;
  if (wanted) {
    TrayDetailMakeOptions(view, session);
    bool media = view->options[1] || view->options[2] || view->options[3] || view->options[4];
    SInt32 choices = PPDUIOptionGetItemCount(view->options[0]);
    if (view->options[0] && media && choices > 1) {
      // Choice 0 gets no tray record: 4 choices make 3 trays, and trays[0] stands for choice 1.
      view->trayCount = choices - 1;
      view->trays = static_cast<TrayDetailItem *>(calloc(view->trayCount, sizeof(TrayDetailItem)));
      for (SInt32 t = 0; view->trays && t < view->trayCount; ++t) {
        view->trays[t].shown = true;
        view->trays[t].number = t + 1;
        view->trays[t].values[0] = PPDUIOptionIndexToKey(view->options[0], t + 1);
      }
      view->available = view->trays && GetTrayTicketInfoArgument(view, session);
    }
    // Embedding waits until there is data to show, so otherwise the detail group is left
    // untouched.
    if (view->available) view->available = detailGroup && EmbedControlsFromNib(kTrayPluginName, CFSTR("DetailInfo"), detailGroup) == 0;
    if (view->available) {
      view->trayPopup = Find(session, kTraySignature, 2002);
      view->available = view->trayPopup != nullptr;
      status = view->trayPopup ? 0 : -30583;
    }
    if (view->available) {
      RebuildPopupMenuWithPPDOption(view->trayPopup, view->options[0]);
      if (MenuRef menu = GetControlPopupMenuHandle(view->trayPopup))
        DisableMenuItemsWithInstallableOption(menu, view->options[0], session);
      view->stateCount = choices;
      // The states are indexed by choice, not by tray, hence one entry more than trayCount and the
      // t + 1 below. If either array is missing, the trays stay shown.
      view->states = static_cast<Boolean *>(calloc(choices, sizeof(Boolean)));
      view->newStates = static_cast<Boolean *>(calloc(choices, sizeof(Boolean)));
      if (view->states && view->newStates) {
        GetPopupButtonItemState(view->trayPopup, view->states, choices);
        for (SInt32 t = 0; t < view->trayCount; ++t) view->trays[t].shown = view->states[t + 1];
      }
      view->browser = Find(session, kTraySignature, 2001);
      view->available = view->browser != nullptr;
      status = view->browser ? 0 : -30583;
    }
    if (view->available) {
      view->jobBlock = plugin->mainId == kTrayMain2M;
      view->autoSlot = IsAuto(view->job.values[0]);
      // Lines are added after the callbacks are in place, so the browser can get their text when
      // it first draws them.
      if (TrayBrowserInstall(&view->handlers, view->browser, ItemData, Notify, view, true) == 0) ListItems(view);
    }
  }
  return status;
}

OSStatus TrayDetailViewUpdateArgument(TrayDetailView *view, PMPrintSession session) {
  if (!view || !view->available || !PDECoreIsEmbededArgument(session)) return 0;
  bool changed = false;
  if (view->states && view->newStates) {
    GetPopupButtonItemState(view->trayPopup, view->newStates, view->stateCount);
    if (memcmp(view->states, view->newStates, view->stateCount * sizeof(Boolean)) != 0) {
      memcpy(view->states, view->newStates, view->stateCount * sizeof(Boolean));
      changed = true;
    }
  }
  // Saved before the reread, which may change the job's slot and with it whether the job block is
  // listed.
  Boolean wasAuto = view->autoSlot;
  GetTrayTicketInfoArgument(view, session);
  view->autoSlot = IsAuto(view->job.values[0]);
  if (changed || wasAuto != view->autoSlot) {
    for (SInt32 t = 0; t < view->trayCount && view->states; ++t) view->trays[t].shown = view->states[t + 1];
    ListItems(view);
  } else {
    // The set of lines is unchanged but their values may not be, so the browser is made to ask for
    // the texts again.
    UpdateDataBrowserItems(view->browser, kDataBrowserNoItem, 0, nullptr, 0, 0);
  }
  return 0;
}

}  // extern "C"
