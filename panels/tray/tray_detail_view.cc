// The building blocks the Tray and Cover detail views share.
#include "tray_detail_view.h"

#include <stdlib.h>
#include <string.h>

#include "core/core_events.h"

#include "bound/control_data.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "panelkit/summary_text.h"
#include "pane_support.h"
#include "store/model_dictionary.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace {

// Turns option records and ticket dictionaries into the lines of a detail view, and links a data
// browser to its owner's procedures. Values enter an item through UpdateTrayInfoItem, and
// ValidateTrayInfoItem fills what is still empty. TrayDetailListItems gives the browser line
// identifiers; its requests return as events to BrowserEvent, which calls the owner, and
// TrayDetailCopyLineText makes the text from the line kind. TrayDetailViewFinalize takes the
// handlers off before it frees what they use.
const CFStringRef kOptionKeys[kTrayDetailOptionCount] = {CFSTR("TSInputSlot"), CFSTR("MediaType"),
                                                         CFSTR("TSMediaColor"), CFSTR("Prepunched"),
                                                         CFSTR("TSMediaWeight")};
// Must keep the order of kOptionKeys, since one index serves both: index 2 pairs the label
// "MediaColor" with the values of "TSMediaColor".
const CFStringRef kLabels[kTrayDetailOptionCount] = {CFSTR("InputSlot"), CFSTR("MediaType"), CFSTR("MediaColor"),
                                                     CFSTR("Prepunched"), CFSTR("MediaWeight")};

// The choice keyword of the option item equal ignoring case (hidden items
// left out); NULL when none.
CFStringRef Normalised(const PPDUIOption *option, CFTypeRef value) {
  if (!option || !value || CFGetTypeID(value) != CFStringGetTypeID()) return nullptr;
  SInt32 index = PPDUIOptionKeyToIndex(option, static_cast<CFStringRef>(value));
  // Returns the option record's own string, not the caller's value, so the result is tied to the
  // life of the record.
  return index >= 0 ? PPDUIOptionIndexToKey(option, index) : nullptr;
}

}  // namespace

extern "C" {

void TrayDetailMakeOptions(TrayDetailView *view, PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  // Existing pointers are overwritten without being deleted, so the view must hold no records at
  // this point. Without a PPD the entries become null.
  for (SInt32 i = 0; i < kTrayDetailOptionCount; ++i)
    view->options[i] = ppd ? CreatePPDUIOptionWithCFKey(ppd, kOptionKeys[i], session) : nullptr;
}

void TrayDetailDeleteOptions(TrayDetailView *view) {
  // Iterates by reference so that the null reaches the view's array and no deleted record stays
  // within reach.
  for (PPDUIOption *&option : view->options) {
    DeletePPDUIOption(option);
    option = nullptr;
  }
}

void UpdateTrayInfoItem(TrayDetailView *view, TrayDetailItem *item, CFDictionaryRef source, Boolean withInputSlot) {
  if (!view || !item || !source) return;
  for (SInt32 i = withInputSlot ? 0 : 1; i < kTrayDetailOptionCount; ++i) {
    if (!view->options[i]) continue;
    CFTypeRef value = CFDictionaryGetValue(source, kOptionKeys[i]);
    // An absent key keeps the item's present value, whereas a key with an unknown value stores
    // null and so ends up with the default.
    if (!value) continue;
    item->values[i] = Normalised(view->options[i], value);
  }
}

// Touches empty values alone, so it has to follow UpdateTrayInfoItem. Where the PPD lacks the
// option, the value stays null.
void ValidateTrayInfoItem(TrayDetailView *view, TrayDetailItem *item) {
  if (!view || !item) return;
  for (SInt32 i = 0; i < kTrayDetailOptionCount; ++i)
    if (view->options[i] && !item->values[i]) item->values[i] = PPDUIOptionGetDefaultKey(view->options[i]);
}

// Kind 1 is the heading, 2 to 9 are label and value pairs, and 10 is the separator. The caller
// owns the returned string and must release it.
CFStringRef TrayDetailCopyLineText(const TrayDetailView *view, const TrayDetailItem *item, SInt32 kind,
                                   Boolean jobHeading) {
  if (!view || !item) return nullptr;
  if (kind == 1) {
    CFStringRef name = PPDUIOptionKeyToAlias(view->options[0], item->values[0]);
    if (!jobHeading) return name ? CFStringCreateCopy(nullptr, name) : nullptr;
    CFStringRef label = PaneCopyLocalized(kLabels[0], CFSTR("Core"));
    // A job slot without a display name still gets its heading, with nothing after the colon; a
    // tray in that case gets no text.
    CFStringRef text = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@: %@"), label, name ? name : CFSTR(""));
    CFRelease(label);
    return text;
  }
  if (kind == 10) return CFStringCreateCopy(nullptr, CFSTR("----------------"));
  if (kind < 2 || kind > 9) return nullptr;
  // Kind 4 gives option 2 and is even, so it is the colour label with indent 4; kind 5 gives
  // option 2 as well but is odd, so it is the colour value with indent 8.
  SInt32 option = kind / 2;  // 2,3 type; 4,5 colour; 6,7 prepunched; 8,9 weight
  if (kind % 2 == 0) {
    CFStringRef label = PaneCopyLocalized(kLabels[option], CFSTR("Core"));
    CFStringRef text = MyCopyCFStringWithIndent(label, 4, true);
    CFRelease(label);
    return text;
  }
  CFStringRef name = PPDUIOptionKeyToAlias(view->options[option], item->values[option]);
  return name ? MyCopyCFStringWithIndent(name, 8, false) : nullptr;
}

// The caller provides room for count entries. Menu items count from 1, so states[0] belongs to
// item 1; without a pop-up or menu the entries become false.
void GetPopupButtonItemState(ControlRef popup, Boolean *states, SInt32 count) {
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  for (SInt32 i = 0; i < count; ++i)
    states[i] = menu && IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(i + 1));
}

namespace {

// Serves both event kinds that TrayBrowserInstall registers: whatever is not an item-data request
// is handled as a notification.
OSStatus BrowserEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *h = static_cast<TrayBrowserHandlers *>(userData);
  if (GetEventKind(event) == kEventPDEControlBrowserItemData) {
    DBItemDataEventArgs args = {};
    if (GetEventParameter(event, kEventParamDirectObject, typeVoidPtr, nullptr, sizeof args, nullptr, &args) != 0)
      return kPDECoreEventNotHandled;
    OSStatus answer = h->itemData ? h->itemData(h->owner, &args) : -4979;
    // The owner's status travels back as an event parameter, because the handler's own return
    // value tells just whether the event was handled.
    SetEventParameter(event, kEventParamPDEControlAnswer, typeOSStatus, sizeof answer, &answer);
    return 0;
  }
  DBNotificationEventArgs args = {};
  if (GetEventParameter(event, kEventParamDirectObject, typeVoidPtr, nullptr, sizeof args, nullptr, &args) != 0)
    return kPDECoreEventNotHandled;
  if (h->notify) h->notify(h->owner, &args);
  return 0;
}

// The line identifiers of one item: 100 n + kind.
void AppendItemLines(const TrayDetailView *view, SInt32 number, DataBrowserItemID *ids, ItemCount *count) {
  // Tray 3 with the MediaType and TSMediaWeight options alone yields 301, 302, 303, 308, 309, 310.
  // One block takes at most 1 + 4 * 2 + 1 = 10 entries, which is what TrayDetailListItems
  // allocates for.
  ids[(*count)++] = 100 * number + 1;
  for (SInt32 option = 1; option < kTrayDetailOptionCount; ++option)
    if (view->options[option]) {
      ids[(*count)++] = 100 * number + 2 * option;
      ids[(*count)++] = 100 * number + 2 * option + 1;
    }
  ids[(*count)++] = 100 * number + 10;
}

}  // namespace

OSStatus TrayBrowserInstall(TrayBrowserHandlers *h, ControlRef browser, TrayBrowserItemDataProc itemData,
                            TrayBrowserNotifyProc notify, void *owner, Boolean dataColumn) {
  if (!h || !browser) return -50;
  // Takes off an earlier installation, so h must be zeroed or previously installed. It also clears
  // the structure, so the fields are set afterwards.
  TrayBrowserRemove(h);
  h->itemData = itemData;
  h->notify = notify;
  h->owner = owner;
  // The view's one text column.
  UInt32 columns = 0;
  // The column count check keeps a repeated installation from adding the column twice.
  if (dataColumn && GetDataBrowserTableViewColumnCount(browser, &columns) == 0 && columns == 0) {
    DataBrowserListViewColumnDesc desc = {};
    desc.propertyDesc = {TESSARO_FOURCC('d', 'a', 't', 'a'), kDataBrowserTextType, kDataBrowserDefaultPropertyFlags};
    desc.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
    AddDataBrowserListViewColumn(browser, &desc, 0);
  }
  static const EventTypeSpec kinds[] = {{kEventClassPDEControl, kEventPDEControlBrowserItemData},
                                        {kEventClassPDEControl, kEventPDEControlBrowserNotify}};
  h->itemDataUPP = NewEventHandlerUPP(BrowserEvent);
  // h is the handler's user data, so it must not move or be freed before TrayBrowserRemove.
  InstallEventHandler(GetControlEventTarget(browser), h->itemDataUPP, 2, kinds, h, &h->itemDataRef);
  DataBrowserCallbacks callbacks = {};
  // InitDataBrowserCallbacks reads the version to know which layout to fill, so it is set first.
  callbacks.version = kDataBrowserLatestCallbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = DBSendItemDataEventCallback;
  callbacks.u.v1.itemNotificationCallback = DBSendNotificationEventCallback;
  return SetDataBrowserCallbacks(browser, &callbacks);
}

void TrayBrowserRemove(TrayBrowserHandlers *h) {
  if (!h) return;
  // The handler goes before the UPP it calls through. Clearing the structure lets a second call
  // find nothing to do.
  if (h->itemDataRef) RemoveEventHandler(h->itemDataRef);
  if (h->itemDataUPP) DisposeEventHandlerUPP(h->itemDataUPP);
  *h = {};
}

void TrayDetailListItems(TrayDetailView *view, Boolean withJob) {
  if (!view || !view->browser) return;
  RemoveDataBrowserItems(view->browser, kDataBrowserNoItem, 0, nullptr, 0);
  ItemCount count = 0;
  // Room for the job and every tray at full size: 3 trays give (3 + 1) * 10 = 40 entries, of which
  // count are used.
  DataBrowserItemID *ids =
      static_cast<DataBrowserItemID *>(calloc(size_t(view->trayCount + 1) * 10, sizeof(DataBrowserItemID)));
  // The old lines are already gone here, so a failed allocation leaves the list empty.
  if (!ids) return;
  if (withJob) AppendItemLines(view, 0, ids, &count);
  for (SInt32 t = 0; t < view->trayCount; ++t)
    if (view->trays[t].shown) AppendItemLines(view, view->trays[t].number, ids, &count);
  if (count) AddDataBrowserItems(view->browser, kDataBrowserNoItem, count, ids, 0);
  free(ids);
}

OSStatus TrayDetailViewFinalize(TrayDetailView *view) {
  if (!view) return 0;
  TrayBrowserRemove(&view->handlers);
  TrayDetailDeleteOptions(view);
  free(view->trays);
  free(view->states);
  free(view->newStates);
  // Clears available too, so a later TrayDetailViewUpdateArgument returns at once.
  memset(view, 0, sizeof *view);
  return 0;
}

}  // extern "C"
