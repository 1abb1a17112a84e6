// The detail-settings dialog and the detail info view.
#include "detail_settings.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "finishing_plugin.h"
#include "panelkit/summary_text.h"

namespace {

constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');
constexpr SInt32 kImageShiftBase = 100;
constexpr SInt32 kSeparatorOffset = 99;

struct DetailSetRow {
  SInt32 id;
  OSType kind;
  size_t field;
};

// Each control of the dialog and the record field that receives it.
const DetailSetRow kDetailSetDlgTable[] = {
    {kFnDetailSetText, TESSARO_FOURCC('s', 't', 'x', 't'), offsetof(FnDetailSetDlgData, text)},
    {kFnDetailSetBrowser, TESSARO_FOURCC('d', 'a', 't', 'b'), offsetof(FnDetailSetDlgData, browser)},
    {kFnDetailSetOpen, TESSARO_FOURCC('p', 'u', 's', 'h'), offsetof(FnDetailSetDlgData, openButton)},
    {kFnDetailSetExpandAll, TESSARO_FOURCC('p', 'u', 's', 'h'), offsetof(FnDetailSetDlgData, expandAll)},
    {kFnDetailSetCollapseAll, TESSARO_FOURCC('p', 'u', 's', 'h'), offsetof(FnDetailSetDlgData, collapseAll)},
    {kFnDetailSetHelp, TESSARO_FOURCC('r', 'n', 'd', 'b'), offsetof(FnDetailSetDlgData, helpButton)},
    {kFnDetailSetClose, TESSARO_FOURCC('p', 'u', 's', 'h'), offsetof(FnDetailSetDlgData, closeButton)},
};

bool IsButtonKind(OSType kind) {
  static const OSType kinds[] = {TESSARO_FOURCC('p', 'u', 's', 'h'), TESSARO_FOURCC('r', 'g', 'r', 'p'),
                                 TESSARO_FOURCC('r', 'n', 'd', 'b'), TESSARO_FOURCC('r', 'd', 'i', 'o'),
                                 TESSARO_FOURCC('c', 'b', 'o', 'x'), TESSARO_FOURCC('p', 'o', 'p', 'b')};
  for (OSType k : kinds)
    if (k == kind) return true;
  return false;
}

// ---- Id lists (the browser's rows, selection and open containers) -----------------------

bool ListHas(const SInt32 *list, UInt32 count, SInt32 id) {
  for (UInt32 i = 0; i < count; ++i)
    if (list[i] == id) return true;
  return false;
}

// Keeps the list sorted: item ids follow the tree's order.
bool ListAdd(SInt32 **list, UInt32 *count, SInt32 id) {
  if (ListHas(*list, *count, id)) return false;
  auto *grown = static_cast<SInt32 *>(realloc(*list, sizeof(SInt32) * (*count + 1)));
  if (!grown) return false;
  *list = grown;
  UInt32 at = *count;
  while (at > 0 && grown[at - 1] > id) {
    grown[at] = grown[at - 1];
    --at;
  }
  grown[at] = id;
  ++*count;
  return true;
}

bool ListRemove(SInt32 *list, UInt32 *count, SInt32 id) {
  for (UInt32 i = 0; i < *count; ++i) {
    if (list[i] != id) continue;
    memmove(list + i, list + i + 1, sizeof(SInt32) * (*count - i - 1));
    --*count;
    return true;
  }
  return false;
}

void RowsFree(FnBrowserRows *r) {
  free(r->rows);
  free(r->selected);
  free(r->open);
  *r = FnBrowserRows{};
}

// ---- The tree ---------------------------------------------------------------------------

MyDBItem *TopItemOf(FnDetailSetDlgData *d, SInt32 id) {
  MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
  if (item && item->parentId != 0) item = MyDBItemFindItem(d->items, d->itemCount, item->parentId);
  return item;
}

CoreDialog *GroupDialog(PMPrintSession session, SInt32 groupId) {
  FinishingPluginContext *c = FinishingPluginGetContextArgument(session);
  return c ? FinishingPluginGetDialogData(c, groupId) : nullptr;
}

void FreeItems(FnDetailSetDlgData *d) {
  for (UInt32 i = 0; i < d->itemCount; ++i) MyClearDBItem(&d->items[i]);
  free(d->items);
  d->items = nullptr;
  d->itemCount = 0;
}

// ---- The browser stand-in ---------------------------------------------------------------

void DetailSetDlgUpdate(FnDetailSetDlgData *d) {
  if (!d->openButton) return;
  if (d->browserRows.selectedCount > 0)
    EnableControl(d->openButton);
  else
    DisableControl(d->openButton);
}

void MyBrowserNotification(FnDetailSetDlgData *d, SInt32 id, UInt32 message);

// Adds rows under a container (0 the root), telling the notification
// callback about each, as a browser does.
void MyBrowserAddItem(FnDetailSetDlgData *d, const MyDBItem *items, SInt32 count) {
  for (SInt32 i = 0; i < count; ++i)
    if (ListAdd(&d->browserRows.rows, &d->browserRows.rowCount, items[i].itemId))
      MyBrowserNotification(d, items[i].itemId, kFnBrowserItemAdded);
  // AddDataBrowserItems once the toolbox has a data browser.
}

void BrowserRemoveItem(FnDetailSetDlgData *d, SInt32 id) {
  FnBrowserRows &r = d->browserRows;
  ListRemove(r.rows, &r.rowCount, id);
  if (ListRemove(r.selected, &r.selectedCount, id)) MyBrowserNotification(d, id, kFnBrowserItemDeselected);
  ListRemove(r.open, &r.openCount, id);
  // RemoveDataBrowserItems once the toolbox has a data browser.
}

void BrowserRemoveAll(FnDetailSetDlgData *d) {
  while (d->browserRows.rowCount > 0) BrowserRemoveItem(d, d->browserRows.rows[0]);
}

enum class Select { kAssign, kAdd, kRemove };

// Changes the selection as SetDataBrowserSelectedItems does: rows only, one
// notification per changed row, then one for the changed set.
void BrowserSelect(FnDetailSetDlgData *d, const SInt32 *ids, UInt32 count, Select how) {
  FnBrowserRows &r = d->browserRows;
  bool changed = false;
  if (how == Select::kAssign) {
    SInt32 *old = r.selected;
    UInt32 oldCount = r.selectedCount;
    r.selected = nullptr;
    r.selectedCount = 0;
    for (UInt32 i = 0; i < count; ++i)
      if (ListHas(r.rows, r.rowCount, ids[i])) ListAdd(&r.selected, &r.selectedCount, ids[i]);
    for (UInt32 i = 0; i < oldCount; ++i)
      if (!ListHas(r.selected, r.selectedCount, old[i])) {
        changed = true;
        MyBrowserNotification(d, old[i], kFnBrowserItemDeselected);
      }
    for (UInt32 i = 0; i < count; ++i)
      if (ListHas(r.selected, r.selectedCount, ids[i]) && !ListHas(old, oldCount, ids[i])) {
        changed = true;
        MyBrowserNotification(d, ids[i], kFnBrowserItemSelected);
      }
    free(old);
  } else {
    for (UInt32 i = 0; i < count; ++i) {
      if (how == Select::kAdd && ListHas(r.rows, r.rowCount, ids[i]) &&
          ListAdd(&r.selected, &r.selectedCount, ids[i])) {
        changed = true;
        MyBrowserNotification(d, ids[i], kFnBrowserItemSelected);
      } else if (how == Select::kRemove && ListRemove(r.selected, &r.selectedCount, ids[i])) {
        changed = true;
        MyBrowserNotification(d, ids[i], kFnBrowserItemDeselected);
      }
    }
  }
  if (changed) MyBrowserNotification(d, 0, kFnBrowserSelectionSetChanged);
}

void BrowserSetContainerOpen(FnDetailSetDlgData *d, SInt32 id, bool open) {
  FnBrowserRows &r = d->browserRows;
  MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
  if (!item || item->childCount == 0 || !ListHas(r.rows, r.rowCount, id)) return;
  if (open) {
    if (ListAdd(&r.open, &r.openCount, id)) MyBrowserNotification(d, id, kFnBrowserContainerOpened);
  } else if (ListRemove(r.open, &r.openCount, id)) {
    for (SInt32 i = 0; i < item->childCount; ++i) BrowserRemoveItem(d, item->children[i].itemId);
    MyBrowserNotification(d, id, kFnBrowserContainerClosed);
  }
  // OpenDataBrowserContainer / CloseDataBrowserContainer once the toolbox
  // has a data browser.
}

// Runs the group's dialog of the item and brings its rows up to date.
void MyBrowserOnDoubleClickItem(FnDetailSetDlgData *d, SInt32 id) {
  MyDBItem *top = TopItemOf(d, id);
  if (!top) return;
  CoreDialog *dialog = GroupDialog(d->session, top->itemId / 100);
  if (!dialog) return;
  CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
  // The dialog may have changed the tree's record while it ran: find the
  // top item again.
  top = MyDBItemFindItem(d->items, d->itemCount, (id / 100) * 100);
  if (!top) return;
  SInt32 oldCount = top->childCount;
  MySetupDBSubItemsWithDialog(top, dialog);
  if (top->childCount != oldCount) {
    for (SInt32 i = 1; i <= oldCount; ++i) BrowserRemoveItem(d, top->itemId + i);
    if (ListHas(d->browserRows.open, d->browserRows.openCount, top->itemId))
      MyBrowserAddItem(d, top->children, top->childCount);
  } else {
    // UpdateDataBrowserItems once the toolbox has a data browser.
    ++d->browserRows.redrawCount;
  }
  DetailSetDlgUpdate(d);
}

void MyBrowserNotification(FnDetailSetDlgData *d, SInt32 id, UInt32 message) {
  FnBrowserRows &r = d->browserRows;
  switch (message) {
    case kFnBrowserItemAdded: {
      MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
      if (item && item->parentId != 0 && ListHas(r.selected, r.selectedCount, item->parentId) &&
          !ListHas(r.selected, r.selectedCount, id)) {
        Boolean busy = d->busy;
        d->busy = true;
        BrowserSelect(d, &id, 1, Select::kAdd);
        d->busy = busy;
      }
      break;
    }
    case kFnBrowserItemSelected:
      if (d->busy) break;
      if (MyDBItemFindItem(d->items, d->itemCount, id)) {
        d->anchor = id;
        // Held busy so that clearing does not start a group selection of its
        // own before the set change for the click arrives.
        d->busy = true;
        SInt32 *all = static_cast<SInt32 *>(malloc(sizeof(SInt32) * (r.selectedCount + 1)));
        if (all) {
          UInt32 n = r.selectedCount;
          memcpy(all, r.selected, sizeof(SInt32) * n);
          BrowserSelect(d, all, n, Select::kRemove);
          free(all);
        }
        d->busy = false;
      } else {
        BrowserSelect(d, &id, 1, Select::kRemove);
      }
      break;
    case kFnBrowserItemDoubleClicked:
      MyBrowserOnDoubleClickItem(d, id);
      break;
    case kFnBrowserContainerOpened: {
      MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
      if (item) MyBrowserAddItem(d, item->children, item->childCount);
      break;
    }
    case kFnBrowserSelectionSetChanged: {
      if (d->busy) break;
      d->busy = true;
      SInt32 anchor = d->anchor;
      if (anchor == 0 && r.selectedCount > 0) anchor = r.selected[0];
      MyDBItem *group = anchor ? TopItemOf(d, anchor) : nullptr;
      if (group) {
        BrowserSelect(d, &group->itemId, 1, Select::kAdd);
        for (SInt32 i = 0; i < group->childCount; ++i)
          BrowserSelect(d, &group->children[i].itemId, 1, Select::kAdd);
      }
      d->busy = false;
      d->anchor = 0;
      DetailSetDlgUpdate(d);
      break;
    }
    default:
      break;
  }
}

SInt32 FirstSelected(const FnDetailSetDlgData *d) {
  return d->browserRows.selectedCount > 0 ? d->browserRows.selected[0] : 0;
}

OSStatus DetailSetDlgControlHitEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  (void)call;
  auto *d = static_cast<FnDetailSetDlgData *>(userData);
  ControlRef control = nullptr;
  if (!d || GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                              &control) != 0 || !control)
    return eventNotHandledErr;
  ControlID cid = {};
  GetControlID(control, &cid);
  switch (cid.id) {
    case kFnDetailSetExpandAll:
    case kFnDetailSetCollapseAll:
      for (UInt32 i = 0; i < d->itemCount; ++i)
        BrowserSetContainerOpen(d, d->items[i].itemId, cid.id == kFnDetailSetExpandAll);
      break;
    case kFnDetailSetOpen:
      if (SInt32 first = FirstSelected(d)) MyBrowserOnDoubleClickItem(d, first);
      break;
    default:
      break;
  }
  PDECoreUpdateArgument(1, d->session);
  // The control's command still goes on to the command handler.
  return eventNotHandledErr;
}

OSStatus DetailSetDlgCommandEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  (void)call;
  auto *d = static_cast<FnDetailSetDlgData *>(userData);
  HICommand command = {};
  if (!d || GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess ||
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr,
                        &command) != 0)
    return eventNotHandledErr;
  switch (command.commandID) {
    case kHICommandClose:
    case kHICommandCancel:
    case kHICommandOK:
    case kHICommandQuit:
      QuitAppModalLoopForWindow(d->window);
      return 0;
    default:
      return eventNotHandledErr;
  }
}

// ---- The info view ------------------------------------------------------------------------

// The listed group of a row: its index among the listed groups, or -1.
CFIndex ViewGroupIndex(const FnDetailViewData *v, SInt32 base) {
  for (SInt32 i = 0; i < v->groupCount; ++i)
    if (v->groupIds[i] * 100 == base) return i;
  return -1;
}

// The listed groups' bases, in the order they were appended to the arrays.
// Kept beside the caller's group ids: a group without a dialog is listed
// nowhere, so indexes differ.
void ViewClearRows(FnDetailViewData *v) {
  free(v->itemIds);
  v->itemIds = nullptr;
  v->itemCount = 0;
  if (v->titles) CFArrayRemoveAllValues(v->titles);
  if (v->summaryTitles) CFArrayRemoveAllValues(v->summaryTitles);
  if (v->summaryValues) CFArrayRemoveAllValues(v->summaryValues);
}

bool ViewAddRow(FnDetailViewData *v, SInt32 id) {
  auto *grown = static_cast<SInt32 *>(realloc(v->itemIds, sizeof(SInt32) * (v->itemCount + 1)));
  if (!grown) return false;
  v->itemIds = grown;
  v->itemIds[v->itemCount++] = id;
  return true;
}

CFStringRef StringAt(CFArrayRef array, CFIndex i) {
  if (!array || i < 0 || i >= CFArrayGetCount(array)) return nullptr;
  CFTypeRef s = CFArrayGetValueAtIndex(array, i);
  return s && CFGetTypeID(s) == CFStringGetTypeID() ? static_cast<CFStringRef>(s) : nullptr;
}

bool NonEmpty(CFStringRef s) { return s && CFStringGetLength(s) > 0; }

}  // namespace

extern "C" {

// ---- Tree items ---------------------------------------------------------------------------

MyDBItem *MyDBItemFindItem(MyDBItem *items, UInt32 count, SInt32 itemId) {
  if (!items || itemId == 0) return nullptr;
  for (UInt32 i = 0; i < count; ++i) {
    if (items[i].itemId == itemId) return &items[i];
    if (MyDBItem *found =
            MyDBItemFindItem(items[i].children, static_cast<UInt32>(items[i].childCount), itemId))
      return found;
  }
  return nullptr;
}

void MySetupDBItem(MyDBItem *item, SInt32 parentId, SInt32 itemId, CFStringRef name, CFStringRef value) {
  if (!item) return;
  item->parentId = parentId;
  item->itemId = itemId;
  item->name = name ? static_cast<CFStringRef>(CFRetain(name)) : nullptr;
  item->value = value ? static_cast<CFStringRef>(CFRetain(value)) : nullptr;
  item->children = nullptr;
  item->childCount = 0;
}

void MyClearDBItem(MyDBItem *item) {
  if (!item) return;
  if (item->name) CFRelease(item->name);
  if (item->value) CFRelease(item->value);
  item->name = nullptr;
  item->value = nullptr;
  for (SInt32 i = 0; i < item->childCount; ++i) MyClearDBItem(&item->children[i]);
  free(item->children);
  item->children = nullptr;
  item->childCount = 0;
}

Boolean MySetupDBSubItemsWithDialog(MyDBItem *item, CoreDialog *dialog) {
  if (!item) return false;
  for (SInt32 i = 0; i < item->childCount; ++i) MyClearDBItem(&item->children[i]);
  free(item->children);
  item->children = nullptr;
  item->childCount = 0;
  CFMutableArrayRef titles = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  Boolean ok = titles && values && CoreDialogGetSummary(dialog, titles, values, 1) == 0;
  if (ok) {
    // A summary gives one value per title; a shorter list of values leaves
    // the rest without one.
    CFIndex n = CFArrayGetCount(titles);
    if (n > 0) item->children = static_cast<MyDBItem *>(calloc(static_cast<size_t>(n), sizeof(MyDBItem)));
    if (n > 0 && !item->children) {
      ok = false;
    } else {
      for (CFIndex i = 0; i < n; ++i) {
        MySetupDBItem(&item->children[i], item->itemId, item->itemId + static_cast<SInt32>(i) + 1,
                      StringAt(titles, i), StringAt(values, i));
        item->childCount = static_cast<SInt32>(i + 1);
      }
    }
  }
  if (titles) CFRelease(titles);
  if (values) CFRelease(values);
  return ok;
}

// ---- The detail-settings dialog ------------------------------------------------------------

OSStatus FnDetailSetDlgCopyItemData(FnDetailSetDlgData *d, SInt32 itemId, UInt32 property, CFStringRef *text,
                                    Boolean *isContainer) {
  if (text) *text = nullptr;
  MyDBItem *item = d ? MyDBItemFindItem(d->items, d->itemCount, itemId) : nullptr;
  if (!item) return paramErr;
  switch (property) {
    case kFnBrowserPropertyName:
    case kFnBrowserPropertyValue: {
      CFStringRef s = property == kFnBrowserPropertyName ? item->name : item->value;
      if (text && s) *text = static_cast<CFStringRef>(CFRetain(s));
      return 0;
    }
    case kFnBrowserPropertyIsContainer:
      if (isContainer) *isContainer = item->childCount > 0;
      return 0;
    default:
      return kFnBrowserPropertyNotSupported;
  }
}

void FnDetailSetDlgNotify(FnDetailSetDlgData *d, SInt32 itemId, UInt32 message) {
  if (d && d->window) MyBrowserNotification(d, itemId, message);
}

void FnDetailSetDlgClickItem(FnDetailSetDlgData *d, SInt32 itemId) {
  if (d && d->window) BrowserSelect(d, &itemId, 1, Select::kAssign);
}

void FnDetailSetDlgDoubleClickItem(FnDetailSetDlgData *d, SInt32 itemId) {
  if (!d || !d->window || !FnBrowserRowsContain(&d->browserRows, itemId)) return;
  BrowserSelect(d, &itemId, 1, Select::kAssign);
  MyBrowserNotification(d, itemId, kFnBrowserItemDoubleClicked);
}

void FnDetailSetDlgSetContainerOpen(FnDetailSetDlgData *d, SInt32 itemId, Boolean open) {
  if (d && d->window) BrowserSetContainerOpen(d, itemId, open);
}

Boolean FnBrowserRowsContain(const FnBrowserRows *rows, SInt32 itemId) {
  return rows && ListHas(rows->rows, rows->rowCount, itemId);
}

Boolean FnBrowserRowsIsSelected(const FnBrowserRows *rows, SInt32 itemId) {
  return rows && ListHas(rows->selected, rows->selectedCount, itemId);
}

OSStatus FnDetailSetDlgOpenDialog(FnDetailSetDlgData *d, const SInt32 groupIds[], UInt32 count) {
  if (!d) return paramErr;
  if (d->window) return -1;
  WindowRef window = nullptr;
  OSStatus status = MyCreateWindowFromNib(kFinishingPluginName, CFSTR("DetailSet"), &window);
  if (status != 0) return status;
  if (!window) return -1;
  d->window = window;

  FnDetailSetDlgData &r = *d;
  r.items = count > 0 && groupIds ? static_cast<MyDBItem *>(calloc(count, sizeof(MyDBItem))) : nullptr;
  r.itemCount = 0;
  for (UInt32 i = 0; r.items && i < count; ++i) {
    CoreDialog *dialog = GroupDialog(d->session, groupIds[i]);
    CFStringRef title = nullptr;
    if (!dialog || CoreDialogGetTitle(dialog, &title) != 0 || !title) continue;
    MyDBItem *item = &r.items[r.itemCount++];
    MySetupDBItem(item, 0, groupIds[i] * 100, title, nullptr);
    CFRelease(title);
    MySetupDBSubItemsWithDialog(item, dialog);
  }

  r.controlHitUPP = NewEventHandlerUPP(DetailSetDlgControlHitEvent);
  for (const DetailSetRow &row : kDetailSetDlgTable) {
    ControlID cid = {kSignature, row.id};
    ControlRef control = nullptr;
    GetControlByID(window, &cid, &control);
    *reinterpret_cast<ControlRef *>(reinterpret_cast<char *>(d) + row.field) = control;
    if (control && IsButtonKind(row.kind)) {
      static const EventTypeSpec hit = {kEventClassControl, kEventControlHit};
      // One handler reference is kept, as the record has room for one: the
      // others go with their controls when the window is disposed of.
      EventHandlerRef ref = nullptr;
      InstallEventHandler(GetControlEventTarget(control), r.controlHitUPP, 1, &hit, d, &ref);
      if (!r.controlHitHandler) r.controlHitHandler = ref;
    }
  }

  // SetDataBrowserCallbacks and the disclosure column 'name' once the
  // toolbox has a data browser; its rows are kept in the record meanwhile.
  BrowserRemoveAll(d);
  MyBrowserAddItem(d, r.items, static_cast<SInt32>(r.itemCount));

  static const EventTypeSpec commandSpec = {kEventClassCommand, kEventCommandProcess};
  r.commandUPP = NewEventHandlerUPP(DetailSetDlgCommandEvent);
  InstallEventHandler(GetWindowEventTarget(window), r.commandUPP, 1, &commandSpec, d, nullptr);
  AutoAdjustWindowBounds(window, PDECoreGetRootWindowArgument(d->session));
  ShowWindow(window);
  BringToFront(window);
  SelectWindow(window);
  DetailSetDlgUpdate(d);
  RunAppModalLoopForWindow(window);

  if (r.controlHitHandler) RemoveEventHandler(r.controlHitHandler);
  r.controlHitHandler = nullptr;
  FreeItems(d);
  RowsFree(&r.browserRows);
  r.anchor = 0;
  r.busy = false;
  SetWRefCon(window, kCoreWindowDisposingRefCon);
  DisposeWindow(window);
  d->window = nullptr;
  // The other controls' handlers went with the window; only now may their
  // procedure go.
  DisposeEventHandlerUPP(r.controlHitUPP);
  r.controlHitUPP = nullptr;
  DisposeEventHandlerUPP(r.commandUPP);
  r.commandUPP = nullptr;
  for (const DetailSetRow &row : kDetailSetDlgTable)
    *reinterpret_cast<ControlRef *>(reinterpret_cast<char *>(d) + row.field) = nullptr;
  return 0;
}

// ---- The detail info view -------------------------------------------------------------------

OSStatus FnDetailViewInitializeArgument(FnDetailViewData *v, PMPrintSession session) {
  if (!v) return paramErr;
  FnDetailViewFinalize(v);
  v->groupIds = static_cast<SInt32 *>(calloc(kFnDetailViewGroupRoom, sizeof(SInt32)));
  v->groupCount = 0;
  v->titles = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->summaryTitles = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->summaryValues = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->session = session;
  v->browser = nullptr;
  WindowRef window = PDECoreGetRootWindowArgument(session);
  ControlID cid = {kSignature, kFnDetailInfoList};
  OSStatus status = GetControlByID(window, &cid, &v->browser);
  if (status != 0) {
    v->browser = nullptr;
    return status;
  }
  ControlFontStyleRec style = {};
  style.flags = 1;
  style.font = -2;
  SetControlData(v->browser, 0, kControlFontStyleTag, sizeof style, &style);
  // SetControlReference and the item-data callback, then the rows, once the
  // toolbox has a data browser.
  return 0;
}

OSStatus FnDetailViewUpdate(FnDetailViewData *v, const SInt32 groupIds[], SInt32 count) {
  if (!v || !v->groupIds || !PDECoreIsEmbededArgument(v->session)) return 0;
  if (count < 0 || !groupIds) count = 0;
  if (count > kFnDetailViewGroupRoom) count = kFnDetailViewGroupRoom;
  ViewClearRows(v);
  // RemoveDataBrowserItems once the toolbox has a data browser.
  FinishingPluginContext *c = FinishingPluginGetContextArgument(v->session);
  v->groupCount = 0;
  for (SInt32 i = 0; i < count; ++i) {
    CoreDialog *dialog = c ? FinishingPluginGetDialogData(c, groupIds[i]) : nullptr;
    CFStringRef title = nullptr;
    if (!dialog || CoreDialogGetTitle(dialog, &title) != 0 || !title) continue;
    CFMutableArrayRef titles = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    if (titles && values && CoreDialogGetSummary(dialog, titles, values, 2) == 0) {
      CFArrayAppendValue(v->titles, title);
      CFArrayAppendValue(v->summaryTitles, titles);
      CFArrayAppendValue(v->summaryValues, values);
      // The listed groups, in list order; a row's base finds its arrays.
      v->groupIds[v->groupCount++] = groupIds[i];
    }
    if (titles) CFRelease(titles);
    if (values) CFRelease(values);
    CFRelease(title);
  }
  for (SInt32 g = 0; g < v->groupCount; ++g) {
    SInt32 base = v->groupIds[g] * 100;
    ViewAddRow(v, base);
    auto titles = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(v->summaryTitles, g));
    auto values = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(v->summaryValues, g));
    CFIndex lines = CFArrayGetCount(titles);
    // Room for 49 lines under one base; more would reach the separator.
    if (lines > 49) lines = 49;
    for (CFIndex l = 1; l <= lines; ++l) {
      if (NonEmpty(StringAt(titles, l - 1))) ViewAddRow(v, base + 2 * static_cast<SInt32>(l) - 1);
      if (NonEmpty(StringAt(values, l - 1))) ViewAddRow(v, base + 2 * static_cast<SInt32>(l));
    }
    ViewAddRow(v, base + kSeparatorOffset);
  }
  // AddDataBrowserItems and a redraw once the toolbox has a data browser.
  return 0;
}

OSStatus FnDetailViewCopyItemText(FnDetailViewData *v, SInt32 itemId, UInt32 property, CFStringRef *out) {
  if (out) *out = nullptr;
  if (property != kFnBrowserPropertyData) return kFnBrowserPropertyNotSupported;
  if (!v || !out || itemId <= 0 || !v->titles) return paramErr;
  SInt32 base = itemId - itemId % 100;
  CFIndex g = ViewGroupIndex(v, base);
  if (g < 0 || g >= CFArrayGetCount(v->titles)) return paramErr;
  SInt32 offset = itemId - base;
  CFStringRef text = nullptr;
  if (offset == 0) {
    CFStringRef title = StringAt(v->titles, g);
    text = title ? static_cast<CFStringRef>(CFRetain(title)) : nullptr;
  } else if (offset == kSeparatorOffset) {
    text = CFStringCreateWithCString(kCFAllocatorDefault, "----------------", kCFStringEncodingUTF8);
  } else {
    CFIndex line = (offset + 1) / 2 - 1;
    bool isTitle = offset % 2 == 1;
    auto list = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(isTitle ? v->summaryTitles : v->summaryValues, g));
    CFStringRef s = StringAt(list, line);
    if (isTitle)
      text = MyCopyCFStringWithIndent(s, 4, base != kImageShiftBase);
    else
      text = MyCopyCFStringWithIndent(s, 8, false);
  }
  *out = text;  // MyCopyCFStringWithIndent gives NULL for an empty text
  return 0;
}

OSStatus FnDetailViewFinalize(FnDetailViewData *v) {
  if (!v) return 0;
  free(v->groupIds);
  v->groupIds = nullptr;
  v->groupCount = 0;
  free(v->itemIds);
  v->itemIds = nullptr;
  v->itemCount = 0;
  for (CFMutableArrayRef *a : {&v->titles, &v->summaryTitles, &v->summaryValues}) {
    if (*a) CFRelease(*a);
    *a = nullptr;
  }
  return 0;
}

}  // extern "C"
