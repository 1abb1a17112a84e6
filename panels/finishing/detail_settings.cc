// The detail-settings dialog and the detail info view.
#include "detail_settings.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "controls/control_utils.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "dialogs/core_dialog.h"
#include "finishing_plugin.h"
#include "panelkit/summary_text.h"

namespace {

// Serves twice: as the signature of the control IDs looked up in the windows, and as the creator
// of the property that ties a browser to its record.
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');
// A row base, that is group id 1 times 100. ViewCopyItemText compares against it to pass a
// different last argument for the titles of that group.
constexpr SInt32 kImageShiftBase = 100;
// The last id in a group's block of 100. Titles and values use offsets 1 to 98, so the separator
// cannot collide with them.
constexpr SInt32 kSeparatorOffset = 99;

// The field is a byte offset into FnDetailSetDlgData where the control reference is stored on
// opening and cleared after closing. The kind decides whether the control gets a hit handler.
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

// Of the kinds in the table, the static text and the browser fall outside this list and get no hit
// handler; the browser reports through its own callbacks.
bool IsButtonKind(OSType kind) {
  static const OSType kinds[] = {TESSARO_FOURCC('p', 'u', 's', 'h'), TESSARO_FOURCC('r', 'g', 'r', 'p'),
                                 TESSARO_FOURCC('r', 'n', 'd', 'b'), TESSARO_FOURCC('r', 'd', 'i', 'o'),
                                 TESSARO_FOURCC('c', 'b', 'o', 'x'), TESSARO_FOURCC('p', 'o', 'p', 'b')};
  for (OSType k : kinds)
    if (k == kind) return true;
  return false;
}

// ---- The browsers -----------------------------------------------------------------------

constexpr OSType kRecordTag = TESSARO_FOURCC('D', 'a', 't', 'a');

// The record a browser belongs to.
template <typename Record>
Record *RecordOf(ControlRef browser) {
  Record *record = nullptr;
  // Gives NULL for a browser that was not bound or has been unbound. Each callback tests for that
  // before it uses the record.
  if (!browser || GetControlProperty(browser, kSignature, kRecordTag, sizeof record, nullptr, &record) != 0)
    return nullptr;
  return record;
}

// Binds the browser to its record and callbacks; adds the text columns when
// the nib gave none.
OSStatus BindBrowser(ControlRef browser, void *record, std::initializer_list<DataBrowserPropertyID> columns,
                     DataBrowserItemDataProcPtr itemData, DataBrowserItemNotificationProcPtr notification) {
  // The property holds the address of the record, not a copy. The record must therefore stay in
  // place until UnbindBrowser removes the property.
  SetControlProperty(browser, kSignature, kRecordTag, sizeof record, &record);
  std::vector<DataBrowserPropertyID> ids(columns);
  std::vector<DataBrowserPropertyType> types(ids.size(), kDataBrowserTextType);
  AddDataBrowserColumnsIfNone(browser, ids.data(), types.data(), static_cast<UInt32>(ids.size()));
  DataBrowserCallbacks callbacks = {};
  // The version has to be set before InitDataBrowserCallbacks, which reads it to know which layout
  // to fill. Our two procedures then replace the defaults, and a NULL notification means that none
  // is sent.
  callbacks.version = kDataBrowserLatestCallbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = itemData;
  callbacks.u.v1.itemNotificationCallback = notification;
  return SetDataBrowserCallbacks(browser, &callbacks);
}

// The browser's own callbacks again, and no record: a browser that outlives
// its record never reaches it.
void UnbindBrowser(ControlRef browser) {
  // The print dialog may have gone with its window first.
  if (!browser || !IsValidControlHandle(browser)) return;
  DataBrowserCallbacks callbacks = {};
  callbacks.version = kDataBrowserLatestCallbacks;
  InitDataBrowserCallbacks(&callbacks);
  SetDataBrowserCallbacks(browser, &callbacks);
  RemoveControlProperty(browser, kSignature, kRecordTag);
}

void SetText(DataBrowserItemDataRef itemData, CFStringRef text) {
  // A NULL or empty text leaves the cell as it is, which counts as success for the callers.
  if (text && CFStringGetLength(text) > 0) SetDataBrowserItemDataText(itemData, text);
}

// ---- The tree ---------------------------------------------------------------------------

MyDBItem *TopItemOf(FnDetailSetDlgData *d, SInt32 id) {
  MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
  // One step up is enough because the tree has two levels: groups have parentId 0, and their
  // children point straight at them. Item 302 leads to 300, and 300 leads to itself.
  if (item && item->parentId != 0) item = MyDBItemFindItem(d->items, d->itemCount, item->parentId);
  return item;
}

CoreDialog *GroupDialog(PMPrintSession session, SInt32 groupId) {
  FinishingPluginContext *c = FinishingPluginGetContextArgument(session);
  return c ? FinishingPluginGetDialogData(c, groupId) : nullptr;
}

void FreeItems(FnDetailSetDlgData *d) {
  // Each item releases its strings and children before the array that holds the items is freed.
  // The browser should be unbound by then, as its callbacks search this array.
  for (UInt32 i = 0; i < d->itemCount; ++i) MyClearDBItem(&d->items[i]);
  free(d->items);
  d->items = nullptr;
  d->itemCount = 0;
}

// ---- The detail-settings tree ----------------------------------------------------------

ItemCount SelectedCount(const FnDetailSetDlgData *d) {
  ItemCount n = 0;
  // The count is recursive, so selected children of an opened group are included and not just the
  // top rows.
  if (d->browser) GetDataBrowserItemCount(d->browser, kDataBrowserNoItem, true, kDataBrowserItemIsSelected, &n);
  return n;
}

SInt32 FirstSelected(const FnDetailSetDlgData *d) {
  DataBrowserItemID first = kDataBrowserNoItem, last = kDataBrowserNoItem;
  // With nothing selected, first stays kDataBrowserNoItem, which is 0. Callers use 0 as "no row",
  // and no item in the tree has that id.
  if (d->browser) GetDataBrowserSelectionAnchor(d->browser, &first, &last);
  return static_cast<SInt32>(first);
}

void DetailSetDlgUpdate(FnDetailSetDlgData *d) {
  if (!d->openButton) return;
  if (SelectedCount(d) > 0)
    EnableControl(d->openButton);
  else
    DisableControl(d->openButton);
}

// Adds items under a container (the root for top items).
void MyBrowserAddItem(FnDetailSetDlgData *d, DataBrowserItemID container, const MyDBItem *items, SInt32 count) {
  if (!d->browser || count <= 0) return;
  auto *ids = static_cast<DataBrowserItemID *>(calloc(static_cast<size_t>(count), sizeof(DataBrowserItemID)));
  if (!ids) return;
  // The browser gets ids and no text. It asks for the text later through MyBrowserSetGetItemData,
  // so the items must already be in the tree when they are added.
  for (SInt32 i = 0; i < count; ++i) ids[i] = static_cast<DataBrowserItemID>(items[i].itemId);
  AddDataBrowserItems(d->browser, container, static_cast<ItemCount>(count), ids, kDataBrowserItemNoProperty);
  free(ids);
}

void SelectItems(FnDetailSetDlgData *d, const DataBrowserItemID *ids, ItemCount count, DataBrowserSetOption how) {
  if (count > 0) SetDataBrowserSelectedItems(d->browser, count, ids, how);
}

// Gathers the selected ids before any of them is deselected, so that the selection does not change
// while the browser is still walking it.
struct SelectedIds {
  std::vector<DataBrowserItemID> ids;
  static void Collect(DataBrowserItemID item, DataBrowserItemState, void *self) {
    static_cast<SelectedIds *>(self)->ids.push_back(item);
  }
};

// Runs the group's dialog of the item and brings its rows up to date.
void MyBrowserOnDoubleClickItem(FnDetailSetDlgData *d, SInt32 id) {
  MyDBItem *top = TopItemOf(d, id);
  if (!top) return;
  // The id is copied out because the pointer may be stale once the dialog has run. It also names
  // the group: 300 / 100 gives group 3.
  const SInt32 topId = top->itemId;
  CoreDialog *dialog = GroupDialog(d->session, topId / 100);
  if (!dialog) return;
  CoreDialogOpenArgument(dialog, 0, nullptr, d->session);
  // The dialog may have changed the tree's record while it ran: find the
  // top item again.
  top = MyDBItemFindItem(d->items, d->itemCount, topId);
  if (!top) return;
  // Read before the children are rebuilt, since MySetupDBSubItemsWithDialog frees them and sets
  // the count anew.
  SInt32 oldCount = top->childCount;
  MySetupDBSubItemsWithDialog(top, dialog);
  DataBrowserItemState state = kDataBrowserItemNoState;
  const bool open = GetDataBrowserItemState(d->browser, static_cast<DataBrowserItemID>(topId), &state) == 0 &&
                    (state & kDataBrowserContainerIsOpen);
  // Child ids run on from the group's id, so an equal count means the same ids and a redraw of the
  // rows is enough. With another count the rows are removed and added again.
  if (top->childCount != oldCount) {
    // A closed group needs no work on its rows here: its children are added from the tree when it
    // is next opened.
    if (open) {
      RemoveDataBrowserItems(d->browser, static_cast<DataBrowserItemID>(topId), 0, nullptr, kDataBrowserItemNoProperty);
      MyBrowserAddItem(d, static_cast<DataBrowserItemID>(topId), top->children, top->childCount);
    }
  } else {
    UpdateDataBrowserItems(d->browser, static_cast<DataBrowserItemID>(topId), 0, nullptr, kDataBrowserItemNoProperty,
                           kDataBrowserItemNoProperty);
  }
  DetailSetDlgUpdate(d);
}

// Read-only cells: 'name', 'valu' and whether an item has children.
OSStatus MyBrowserSetGetItemData(ControlRef browser, DataBrowserItemID itemId, DataBrowserPropertyID property,
                                 DataBrowserItemDataRef itemData, Boolean setValue) {
  auto *d = RecordOf<FnDetailSetDlgData>(browser);
  if (!d || setValue) return 0;
  MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, static_cast<SInt32>(itemId));
  // The browser can ask for an id that the tree no longer holds, so the lookup result is tested
  // before it is used.
  if (!item) return errDataBrowserItemNotFound;
  switch (property) {
    case kFnBrowserPropertyName: SetText(itemData, item->name); return 0;
    case kFnBrowserPropertyValue: SetText(itemData, item->value); return 0;
    // This answer gives a group its disclosure triangle; a group with an empty summary is shown as
    // a plain row.
    case kDataBrowserItemIsContainerProperty: return SetDataBrowserItemDataBooleanValue(itemData, item->childCount > 0);
    default: return errDataBrowserPropertyNotSupported;
  }
}

// The selection always covers one whole group.
void MyBrowserNotification(ControlRef browser, DataBrowserItemID itemId, DataBrowserItemNotification message) {
  // A click first arrives as item notifications, which note the clicked row and empty the
  // selection, and then as one set change, which selects the group. The busy flag keeps the
  // changes made here from being taken for clicks.
  auto *d = RecordOf<FnDetailSetDlgData>(browser);
  if (!d) return;
  const SInt32 id = static_cast<SInt32>(itemId);
  switch (message) {
    case kDataBrowserItemAdded: {
      MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id);
      // When a selected group is opened, its children appear one at a time, and each joins the
      // selection so that the whole group stays marked.
      if (item && item->parentId != 0 &&
          IsDataBrowserItemSelected(browser, static_cast<DataBrowserItemID>(item->parentId)) &&
          !IsDataBrowserItemSelected(browser, itemId)) {
        // The old flag is saved and put back, not simply cleared, because rows can also be added
        // while an outer step is holding it.
        Boolean busy = d->busy;
        d->busy = true;
        SelectItems(d, &itemId, 1, kDataBrowserItemsAdd);
        d->busy = busy;
      }
      break;
    }
    case kDataBrowserItemSelected:
      if (d->busy) break;
      if (MyDBItemFindItem(d->items, d->itemCount, id)) {
        // The clicked row is remembered before the selection is emptied; afterwards the browser
        // could no longer tell which row it was.
        d->anchor = id;
        // Held busy so that clearing does not start a group selection of its
        // own before the set change for the click arrives.
        d->busy = true;
        SelectedIds selected;
        DataBrowserItemUPP collect = NewDataBrowserItemUPP(SelectedIds::Collect);
        ForEachDataBrowserItem(browser, kDataBrowserNoItem, true, kDataBrowserItemIsSelected, collect, &selected);
        DisposeDataBrowserItemUPP(collect);
        SelectItems(d, selected.ids.data(), selected.ids.size(), kDataBrowserItemsRemove);
        d->busy = false;
      } else {
        SelectItems(d, &itemId, 1, kDataBrowserItemsRemove);
      }
      break;
    case kDataBrowserItemDoubleClicked: MyBrowserOnDoubleClickItem(d, id); break;
    case kDataBrowserContainerOpened:
      // Children go into the browser at this point and not when the dialog opens, which is why the
      // tree keeps them ready.
      if (MyDBItem *item = MyDBItemFindItem(d->items, d->itemCount, id))
        MyBrowserAddItem(d, itemId, item->children, item->childCount);
      break;
    case kDataBrowserSelectionSetChanged: {
      if (d->busy) break;
      d->busy = true;
      // Without a remembered click, for example after a change from code, the first selected row
      // stands in. If there is none, no group is selected and the open button is just brought up
      // to date.
      SInt32 anchor = d->anchor ? d->anchor : FirstSelected(d);
      if (MyDBItem *group = anchor ? TopItemOf(d, anchor) : nullptr) {
        // With children 301 and 302, a click on 302 finds group 300 and selects 300, 301 and 302.
        std::vector<DataBrowserItemID> ids = {static_cast<DataBrowserItemID>(group->itemId)};
        for (SInt32 i = 0; i < group->childCount; ++i)
          ids.push_back(static_cast<DataBrowserItemID>(group->children[i].itemId));
        // Children of a closed group are no rows; the browser leaves them out.
        for (DataBrowserItemID one : ids)
          if (!IsDataBrowserItemSelected(browser, one)) SelectItems(d, &one, 1, kDataBrowserItemsAdd);
      }
      d->busy = false;
      // The click is used up, so a later set change without one does not bring the old group back.
      d->anchor = 0;
      DetailSetDlgUpdate(d);
      break;
    }
    default:
      break;
  }
}

OSStatus DetailSetDlgControlHitEvent(EventHandlerCallRef call, EventRef event, void *userData) {
  (void)call;
  auto *d = static_cast<FnDetailSetDlgData *>(userData);
  ControlRef control = nullptr;
  // An event without a control is passed on untouched, before the switch could read an id from it.
  if (!d || GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                              &control) != 0 || !control)
    return eventNotHandledErr;
  ControlID cid = {};
  GetControlID(control, &cid);
  switch (cid.id) {
    case kFnDetailSetExpandAll:
    case kFnDetailSetCollapseAll:
      // The top items alone are opened or closed, as their children contain nothing further.
      for (UInt32 i = 0; i < d->itemCount; ++i) {
        auto top = static_cast<DataBrowserItemID>(d->items[i].itemId);
        if (cid.id == kFnDetailSetExpandAll)
          OpenDataBrowserContainer(d->browser, top);
        else
          CloseDataBrowserContainer(d->browser, top);
      }
      break;
    case kFnDetailSetOpen:
      // Opens the dialog for the first selected row, with the same steps as a double click. Zero
      // means no selection, and the hit is then ignored.
      if (SInt32 first = FirstSelected(d)) MyBrowserOnDoubleClickItem(d, first);
      break;
    default:
      break;
  }
  // Runs after a hit on any of the buttons, including those without a case above.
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
      // Close, cancel, OK and quit all just end the modal loop, so cancel undoes nothing here. The
      // window is disposed of by FnDetailSetDlgOpenDialog once the loop returns.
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
  // The arrays are emptied but kept for the next fill. The group list is left as it is;
  // FnDetailViewUpdate resets its count itself.
  free(v->itemIds);
  v->itemIds = nullptr;
  v->itemCount = 0;
  if (v->titles) CFArrayRemoveAllValues(v->titles);
  if (v->summaryTitles) CFArrayRemoveAllValues(v->summaryTitles);
  if (v->summaryValues) CFArrayRemoveAllValues(v->summaryValues);
}

bool ViewAddRow(FnDetailViewData *v, SInt32 id) {
  // The result goes into a separate variable because a failed realloc leaves the old block valid;
  // the row is then missing but the list stays whole.
  auto *grown = static_cast<SInt32 *>(realloc(v->itemIds, sizeof(SInt32) * (v->itemCount + 1)));
  if (!grown) return false;
  v->itemIds = grown;
  v->itemIds[v->itemCount++] = id;
  return true;
}

CFStringRef StringAt(CFArrayRef array, CFIndex i) {
  // An index past the end gives NULL, so a list of values shorter than its titles needs no test by
  // the caller. The string is borrowed from the array.
  if (!array || i < 0 || i >= CFArrayGetCount(array)) return nullptr;
  CFTypeRef s = CFArrayGetValueAtIndex(array, i);
  return s && CFGetTypeID(s) == CFStringGetTypeID() ? static_cast<CFStringRef>(s) : nullptr;
}

bool NonEmpty(CFStringRef s) { return s && CFStringGetLength(s) > 0; }

// The text of a row (caller releases; NULL for an empty text): -4979 for
// another property, -50 for a row that is not listed.
OSStatus ViewCopyItemText(FnDetailViewData *v, SInt32 itemId, UInt32 property, CFStringRef *out) {
  // Cleared before the checks, so that the caller can test and release the result after a failure
  // too.
  if (out) *out = nullptr;
  if (property != kFnBrowserPropertyData) return errDataBrowserPropertyNotSupported;
  if (!v || !out || itemId <= 0 || !v->titles) return paramErr;
  // The id is split into the group's base and an offset within it: 305 gives base 300 and offset
  // 5.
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
    // Odd offsets are titles and even ones values, two per line. Offsets 5 and 6 both give line
    // index 2: (5 + 1) / 2 - 1 and, with integer division, (6 + 1) / 2 - 1.
    CFIndex line = (offset + 1) / 2 - 1;
    bool isTitle = offset % 2 == 1;
    auto list = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(isTitle ? v->summaryTitles : v->summaryValues, g));
    CFStringRef s = StringAt(list, line);
    // Titles are indented by 4 and values by 8, which sets the lines apart in a view that has just
    // one column.
    if (isTitle)
      text = MyCopyCFStringWithIndent(s, 4, base != kImageShiftBase);
    else
      text = MyCopyCFStringWithIndent(s, 8, false);
  }
  *out = text;  // MyCopyCFStringWithIndent gives NULL for an empty text
  return 0;
}

OSStatus ViewItemData(ControlRef browser, DataBrowserItemID itemId, DataBrowserPropertyID property,
                      DataBrowserItemDataRef itemData, Boolean setValue) {
  auto *v = RecordOf<FnDetailViewData>(browser);
  if (!v || setValue) return 0;
  CFStringRef text = nullptr;
  OSStatus status = ViewCopyItemText(v, static_cast<SInt32>(itemId), property, &text);
  // An unlisted row is reported in the browser's own terms; an unsupported property already has
  // the right code and is returned below.
  if (status == paramErr) return errDataBrowserItemNotFound;
  SetText(itemData, text);
  if (text) CFRelease(text);
  return status;
}

// The rows of the record into the browser, redrawn.
void ViewAddItems(FnDetailViewData *v) {
  if (!v->browser) return;
  if (v->itemCount > 0) {
    std::vector<DataBrowserItemID> ids(v->itemIds, v->itemIds + v->itemCount);
    // All rows go in at the root, so the view is a flat list, and the grouping shows through the
    // indents and separators alone.
    AddDataBrowserItems(v->browser, kDataBrowserNoItem, ids.size(), ids.data(), kDataBrowserItemNoProperty);
  }
  // Drawn even when there are no rows, so that an emptied list is redrawn as well.
  Draw1Control(v->browser);
}

}  // namespace

extern "C" {

// ---- Tree items ---------------------------------------------------------------------------

MyDBItem *MyDBItemFindItem(MyDBItem *items, UInt32 count, SInt32 itemId) {
  // Zero is the parent id of top items and stands for "no item", so it is turned away before the
  // search.
  if (!items || itemId == 0) return nullptr;
  for (UInt32 i = 0; i < count; ++i) {
    // The search goes depth first and returns a pointer into the tree's own arrays. It is good
    // until the tree is freed or the children of that group are rebuilt.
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
  // The item takes its own references, so callers still release theirs. Earlier contents are
  // overwritten without a release: pass a zeroed or cleared item.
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
  // Children are cleared before their array is freed, or their strings would leak. The item itself
  // is not freed, since it lives inside an array owned by its parent or by the record.
  for (SInt32 i = 0; i < item->childCount; ++i) MyClearDBItem(&item->children[i]);
  free(item->children);
  item->children = nullptr;
  item->childCount = 0;
}

Boolean MySetupDBSubItemsWithDialog(MyDBItem *item, CoreDialog *dialog) {
  if (!item) return false;
  // The old children go before the summary is asked for, so a failure leaves the item with none
  // instead of outdated ones.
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
    // An empty summary allocates nothing and still counts as success.
    if (n > 0) item->children = static_cast<MyDBItem *>(calloc(static_cast<size_t>(n), sizeof(MyDBItem)));
    if (n > 0 && !item->children) {
      ok = false;
    } else {
      for (CFIndex i = 0; i < n; ++i) {
        // Ids follow the parent's: under 300, the first line becomes 301 and the second 302. That
        // keeps division by 100 pointing at the group.
        MySetupDBItem(&item->children[i], item->itemId, item->itemId + static_cast<SInt32>(i) + 1,
                      StringAt(titles, i), StringAt(values, i));
        // Raised one at a time, so the count covers just the children that are already set up.
        item->childCount = static_cast<SInt32>(i + 1);
      }
    }
  }
  if (titles) CFRelease(titles);
  if (values) CFRelease(values);
  return ok;
}

// ---- The detail-settings dialog ------------------------------------------------------------

OSStatus FnDetailSetDlgOpenDialog(FnDetailSetDlgData *d, const SInt32 groupIds[], UInt32 count) {
  if (!d) return paramErr;
  // A window in the record means that the dialog is still running, as the field is cleared after
  // the window is disposed of.
  if (d->window) return -1;
  WindowRef window = nullptr;
  OSStatus status = MyCreateWindowFromNib(kFinishingPluginName, CFSTR("DetailSet"), &window);
  if (status != 0) return status;
  if (!window) return -1;
  d->window = window;

  FnDetailSetDlgData &r = *d;
  // Room is made for every requested group, but itemCount grows with those that have a dialog and
  // a title. A skipped group leaves no gap among the items.
  r.items = count > 0 && groupIds ? static_cast<MyDBItem *>(calloc(count, sizeof(MyDBItem))) : nullptr;
  r.itemCount = 0;
  for (UInt32 i = 0; r.items && i < count; ++i) {
    CoreDialog *dialog = GroupDialog(d->session, groupIds[i]);
    CFStringRef title = nullptr;
    if (!dialog || CoreDialogGetTitle(dialog, &title) != 0 || !title) continue;
    MyDBItem *item = &r.items[r.itemCount++];
    MySetupDBItem(item, 0, groupIds[i] * 100, title, nullptr);
    CFRelease(title);
    // The result is not checked: a group whose summary fails is still listed, as a row without
    // children.
    MySetupDBSubItemsWithDialog(item, dialog);
  }

  r.controlHitUPP = NewEventHandlerUPP(DetailSetDlgControlHitEvent);
  for (const DetailSetRow &row : kDetailSetDlgTable) {
    ControlID cid = {kSignature, row.id};
    ControlRef control = nullptr;
    // A control that is not found leaves NULL in its field, and the later steps test for that
    // before using it.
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

  if (r.browser) {
    // Bound before the rows are added, because the browser calls back for their text and needs the
    // record to answer.
    BindBrowser(r.browser, d, {kFnBrowserPropertyName, kFnBrowserPropertyValue}, MyBrowserSetGetItemData,
                MyBrowserNotification);
    RemoveDataBrowserItems(r.browser, kDataBrowserNoItem, 0, nullptr, kDataBrowserItemNoProperty);
    MyBrowserAddItem(d, kDataBrowserNoItem, r.items, static_cast<SInt32>(r.itemCount));
    SetDataBrowserListViewDisclosureColumn(r.browser, kFnBrowserPropertyName, true);
  }

  static const EventTypeSpec commandSpec = {kEventClassCommand, kEventCommandProcess};
  r.commandUPP = NewEventHandlerUPP(DetailSetDlgCommandEvent);
  // Installed on the window, so it receives the commands that the control handler lets through. No
  // reference is kept, as the handler goes with the window.
  InstallEventHandler(GetWindowEventTarget(window), r.commandUPP, 1, &commandSpec, d, nullptr);
  AutoAdjustWindowBounds(window, PDECoreGetRootWindowArgument(d->session));
  ShowWindow(window);
  BringToFront(window);
  SelectWindow(window);
  DetailSetDlgUpdate(d);
  // Blocks until DetailSetDlgCommandEvent ends the loop. Everything below is the clean-up, so the
  // tree and the handlers live exactly as long as the dialog is on screen.
  RunAppModalLoopForWindow(window);

  if (r.controlHitHandler) RemoveEventHandler(r.controlHitHandler);
  r.controlHitHandler = nullptr;
  // The browser is cut off before the items are freed. Otherwise a callback during the disposal of
  // the window could search freed memory.
  UnbindBrowser(r.browser);
  FreeItems(d);
  r.anchor = 0;
  r.busy = false;
  // The mark is set before DisposeWindow, so that it can be read while the window is being taken
  // down.
  SetWRefCon(window, kCoreWindowDisposingRefCon);
  DisposeWindow(window);
  d->window = nullptr;
  // The other controls' handlers went with the window; only now may their
  // procedure go.
  DisposeEventHandlerUPP(r.controlHitUPP);
  r.controlHitUPP = nullptr;
  DisposeEventHandlerUPP(r.commandUPP);
  r.commandUPP = nullptr;
  // The controls are gone with the window, so their references are cleared through the same table
  // that stored them.
  for (const DetailSetRow &row : kDetailSetDlgTable)
    *reinterpret_cast<ControlRef *>(reinterpret_cast<char *>(d) + row.field) = nullptr;
  return 0;
}

// ---- The detail info view -------------------------------------------------------------------

OSStatus FnDetailViewInitializeArgument(FnDetailViewData *v, PMPrintSession session) {
  if (!v) return paramErr;
  // Releases what an earlier call left behind. A record used for the first time must therefore be
  // zeroed, or stray pointers would be freed.
  FnDetailViewFinalize(v);
  v->groupIds = static_cast<SInt32 *>(calloc(kFnDetailViewGroupRoom, sizeof(SInt32)));
  v->groupCount = 0;
  v->titles = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->summaryTitles = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->summaryValues = CFArrayCreateMutable(kCFAllocatorDefault, kFnDetailViewGroupRoom, &kCFTypeArrayCallBacks);
  v->session = session;
  v->browser = nullptr;
  // The list is looked up in the root window; this view has no window of its own.
  WindowRef window = PDECoreGetRootWindowArgument(session);
  ControlID cid = {kSignature, kFnDetailInfoList};
  OSStatus status = GetControlByID(window, &cid, &v->browser);
  if (status != 0) {
    // The arrays stay in place on this path. A later update can still build the rows, and the
    // steps that need a browser are skipped.
    v->browser = nullptr;
    return status;
  }
  SetControlThemeFont(v->browser, kControlFontSmallSystemFont);
  BindBrowser(v->browser, v, {kFnBrowserPropertyData}, ViewItemData, nullptr);
  ViewAddItems(v);
  return 0;
}

OSStatus FnDetailViewUpdate(FnDetailViewData *v, const SInt32 groupIds[], SInt32 count) {
  // Nothing changes, and the result is still 0, when the group room could not be allocated or the
  // panel is not embedded.
  if (!v || !v->groupIds || !PDECoreIsEmbededArgument(v->session)) return 0;
  if (count < 0 || !groupIds) count = 0;
  // Held to the size of groupIds, which is written below without a further check.
  if (count > kFnDetailViewGroupRoom) count = kFnDetailViewGroupRoom;
  ViewClearRows(v);
  if (v->browser) RemoveDataBrowserItems(v->browser, kDataBrowserNoItem, 0, nullptr, kDataBrowserItemNoProperty);
  FinishingPluginContext *c = FinishingPluginGetContextArgument(v->session);
  v->groupCount = 0;
  for (SInt32 i = 0; i < count; ++i) {
    CoreDialog *dialog = c ? FinishingPluginGetDialogData(c, groupIds[i]) : nullptr;
    CFStringRef title = nullptr;
    if (!dialog || CoreDialogGetTitle(dialog, &title) != 0 || !title) continue;
    CFMutableArrayRef titles = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // Mode 2 here, while the detail-settings tree asks for mode 1. A group whose summary fails is
    // left out altogether, whereas the tree keeps its title.
    if (titles && values && CoreDialogGetSummary(dialog, titles, values, 2) == 0) {
      // The three arrays and groupIds grow in the same step, so one index fits them all even after
      // a group was skipped.
      CFArrayAppendValue(v->titles, title);
      CFArrayAppendValue(v->summaryTitles, titles);
      CFArrayAppendValue(v->summaryValues, values);
      // The listed groups, in list order; a row's base finds its arrays.
      v->groupIds[v->groupCount++] = groupIds[i];
    }
    // The outer arrays keep their own references, so these are released whether or not the group
    // was listed.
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
      // Empty texts get no row, but the numbering does not close up. For group 3, a second line
      // without a value adds 303 and leaves 304 out, so ViewCopyItemText can still work out the
      // line from the id.
      if (NonEmpty(StringAt(titles, l - 1))) ViewAddRow(v, base + 2 * static_cast<SInt32>(l) - 1);
      if (NonEmpty(StringAt(values, l - 1))) ViewAddRow(v, base + 2 * static_cast<SInt32>(l));
    }
    // Each listed group ends with a separator, the last one too.
    ViewAddRow(v, base + kSeparatorOffset);
  }
  ViewAddItems(v);
  return 0;
}

OSStatus FnDetailViewFinalize(FnDetailViewData *v) {
  if (!v) return 0;
  // Unbound first, because the browser's callback reads the arrays that are released below.
  UnbindBrowser(v->browser);
  free(v->groupIds);
  v->groupIds = nullptr;
  v->groupCount = 0;
  free(v->itemIds);
  v->itemIds = nullptr;
  v->itemCount = 0;
  // Pointers are set to NULL as they are released, so FnDetailViewInitializeArgument can run this
  // on a record that was finalized before. The browser and session fields keep their values.
  for (CFMutableArrayRef *a : {&v->titles, &v->summaryTitles, &v->summaryValues}) {
    if (*a) CFRelease(*a);
    *a = nullptr;
  }
  return 0;
}

}  // extern "C"
