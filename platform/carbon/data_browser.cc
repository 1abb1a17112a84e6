// The data browser: items in containers, columns, selection, and the
// item-data and notification callbacks in the platform's order (carbon.h).
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "carbon_internal.h"
#include "cf_ref.h"

namespace tcarbon {

// Holds one reference to title. There is no destructor, and copies share the pointer without
// retaining it, so whoever drops a column for good must release the title:
// RemoveDataBrowserTableViewColumn or DisposeBrowser.
struct BrowserColumn {
  DataBrowserPropertyID property = 0;
  DataBrowserPropertyType type = kDataBrowserTextType;
  DataBrowserPropertyFlags flags = 0;
  CFStringRef title = nullptr;
  // A minimum or maximum of 0 means no limit on that side.
  UInt16 width = 0, minimum = 0, maximum = 0;
};

// One entry of Browser::items, keyed by its id. A top-level item has the browser's target as its
// parent.
struct BrowserItem {
  DataBrowserItemID parent = kDataBrowserNoItem;
  bool selected = false;
  bool open = false;
  // In the order added, not the order shown. Shown() sorts a copy.
  std::vector<DataBrowserItemID> children;  // while open
};

// The items map is flat; the tree is in the parent fields and in the root and children lists. An
// item has to be in the map and in its parent's list at once, so both change together.
struct Browser {
  DataBrowserViewStyle style = kDataBrowserListView;
  DataBrowserItemDataUPP item_data = nullptr;
  DataBrowserItemCompareUPP compare = nullptr;
  DataBrowserItemNotificationUPP notification = nullptr;
  std::vector<BrowserColumn> columns;
  // 0 for none. Columns can't have a property below 1024, so 0 never names a real one.
  DataBrowserTableViewColumnID disclosure = 0;
  bool expandable_rows = false;
  std::map<DataBrowserItemID, BrowserItem> items;
  std::vector<DataBrowserItemID> root;
  DataBrowserSelectionFlags selection_flags = 0;
  // The container whose children are in root. It has no entry of its own in items.
  DataBrowserItemID target = kDataBrowserNoItem;
  // With 0 the rows stay in the order added, even when a compare callback is set.
  DataBrowserPropertyID sort_property = 0;
  UInt16 row_height = 18, header_height = 17, column_width = 80;
  // Scroll offsets in the same unit as row_height: the top of row r is at r * row_height.
  UInt32 top = 0, left = 0;
  bool horizontal = true, vertical = true;
  Rect inset{0, 0, 0, 0};
};

// The cell record of one item-data request.
struct ItemData {
  DataBrowserPropertyID property = 0;
  // Both text and icon are references the record owns.
  CFStringRef text = nullptr;
  Boolean boolean = false;
  SInt32 value = 0;
  ThemeButtonValue button = kThemeButtonOff;
  IconRef icon = nullptr;
  DataBrowserItemID item = 0;
  ThemeDrawState draw_state = kThemeStateActive;
  // Tell a value the callback set from a default. Without its flag a getter answers
  // errDataBrowserInvalidPropertyData, and AskBoolean uses its fallback.
  bool has_text = false, has_boolean = false, has_value = false, has_button = false,
       has_icon = false, has_item = false;
  // The record lives on the stack of the function that asks, so an item-data callback can't keep
  // the reference it was given, nor anything borrowed from it, after it returns.
  ~ItemData() {
    if (text) CFRelease(text);
    if (icon) ReleaseIconRef(icon);
  }
};

// Can be called again without harm, as the pointer is set to null. Alive() also relies on that
// null to see that the browser is gone.
void DisposeBrowser(Control *c) {
  if (!c->browser) return;
  for (BrowserColumn &col : c->browser->columns)
    if (col.title) CFRelease(col.title);
  delete c->browser;
  c->browser = nullptr;
}

namespace {

// The Browser is made at first use, so a control of the right kind always comes back with state.
// Null or another kind of control gives nullptr, which the API functions turn into
// errInvalidControl.
Control *BrowserControl(ControlRef ref) {
  Control *c = C(ref);
  if (!c || c->kind != kControlKindDataBrowser) return nullptr;
  if (!c->browser) c->browser = new Browser();
  return c;
}
Browser *B(ControlRef ref) {
  Control *c = BrowserControl(ref);
  return c ? c->browser : nullptr;
}

// To be asked again after each call into client code, since a callback may dispose of the control.
// It reads c itself, so the Control record must still exist; that is why functions that notify
// take a ControlHold first.
bool Alive(Control *c) { return !c->disposed && c->browser; }

// Does nothing for a dead control or a missing callback, so callers need no check before it. They
// do need one after it before they touch c->browser.
void Notify(Control *c, DataBrowserItemID item, DataBrowserItemNotification message) {
  if (Alive(c) && c->browser->notification) c->browser->notification(Ref(c), item, message);
}

// The target always has a list; an unknown or closed container gives nullptr. The pointer goes
// into the Browser or into a map node, so it survives adding other items but not erasing this
// container.
std::vector<DataBrowserItemID> *Children(Browser *b, DataBrowserItemID container) {
  if (container == b->target) return &b->root;
  auto it = b->items.find(container);
  if (it == b->items.end() || !it->second.open) return nullptr;
  return &it->second.children;
}

// The children of a container in the order shown.
std::vector<DataBrowserItemID> Shown(Control *c, const std::vector<DataBrowserItemID> &kids) {
  // Sorting a copy keeps the stored order, which comes back when the sort property is set to 0.
  std::vector<DataBrowserItemID> order = kids;
  Browser *b = c->browser;
  if (b->compare && b->sort_property) {
    // Taken into locals so that one sort uses one callback and one property to its end, whatever
    // the callback does to the browser's settings.
    DataBrowserItemCompareUPP compare = b->compare;
    DataBrowserPropertyID property = b->sort_property;
    // A nonzero answer puts x before y. The callback must be a strict order (false for equal
    // items), as the standard sort requires. Equal items keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(), [&](DataBrowserItemID x, DataBrowserItemID y) {
      return compare(Ref(c), x, y, property) != 0;
    });
  }
  return order;
}

// Goes depth first, each open container followed by its own rows. With root {1, 2} and item 1 open
// holding {5, 6}, unsorted, the result is 1, 5, 6, 2. The container passed in isn't listed itself.
void Rows(Control *c, DataBrowserItemID container, std::vector<DataBrowserItemID> *out) {
  std::vector<DataBrowserItemID> *kids = Children(c->browser, container);
  if (!kids) return;
  for (DataBrowserItemID id : Shown(c, *kids)) {
    out->push_back(id);
    if (c->browser->items[id].open) Rows(c, id, out);
  }
}

std::vector<DataBrowserItemID> AllRows(Control *c) {
  std::vector<DataBrowserItemID> rows;
  Rows(c, c->browser->target, &rows);
  return rows;
}

// Doesn't look at the ancestors: closing a container removes its children from the map, so being
// in the map is enough.
bool IsRow(Browser *b, DataBrowserItemID id) { return id != b->target && b->items.count(id) != 0; }

// Asks the item-data callback for a Boolean property; fallback when it does
// not answer.
bool AskBoolean(Control *c, DataBrowserItemID item, DataBrowserPropertyID property, bool fallback) {
  // The fallback is the answer for a client that doesn't know the property. Callers pass false for
  // "is a container" and true for selectable, openable and closable, so a simple client gets
  // plain, selectable rows.
  if (!c->browser->item_data) return fallback;
  ItemData data;
  data.property = property;
  // The last argument, false, asks the callback to supply the value rather than to store one.
  OSStatus err = c->browser->item_data(Ref(c), item, property, &data, false);
  if (err != noErr || !data.has_boolean) return fallback;
  return data.boolean != 0;
}

// Takes an item (and its open children) out of the browser with its
// notifications; *deselected is set when it or a child was selected.
void RemoveOne(Control *c, DataBrowserItemID id, bool *deselected) {
  Browser *b = c->browser;
  auto it = b->items.find(id);
  if (it == b->items.end()) return;
  // A copy, because each recursive call takes its id out of this very list. Children go before
  // their container: removing 1 with children 5 and 6 sends the removed notifications for 5, 6,
  // then 1.
  std::vector<DataBrowserItemID> kids = it->second.children;
  for (DataBrowserItemID k : kids) {
    if (!Alive(c)) return;
    RemoveOne(c, k, deselected);
  }
  // The callbacks for the children may have removed this item too, so the iterator from above
  // can't be used again.
  b = c->browser;
  it = b->items.find(id);
  if (it == b->items.end()) return;
  // The flag is cleared before the notification, so a callback that asks sees the item unselected
  // but still present.
  if (it->second.selected) {
    it->second.selected = false;
    *deselected = true;
    Notify(c, id, kDataBrowserItemDeselected);
    if (!Alive(c)) return;
    b = c->browser;
    it = b->items.find(id);
    if (it == b->items.end()) return;
  }
  // Read before the erase, which invalidates the iterator.
  DataBrowserItemID parent = it->second.parent;
  b->items.erase(it);
  // The item leaves both the map and its parent's list before the notification, so the callback
  // finds the browser consistent and may add the same id again. A parent that is closed or already
  // gone has no list to clean.
  if (std::vector<DataBrowserItemID> *siblings = Children(b, parent))
    siblings->erase(std::remove(siblings->begin(), siblings->end(), id), siblings->end());
  Notify(c, id, kDataBrowserItemRemoved);
}

// The ids come by value because callers pass the browser's own root or children list, which
// shrinks while the loop runs.
OSStatus Remove(Control *c, DataBrowserItemID container, std::vector<DataBrowserItemID> ids) {
  bool deselected = false;
  for (DataBrowserItemID id : ids) {
    if (!Alive(c)) break;
    auto it = c->browser->items.find(id);
    // An id that is unknown, already removed or in another container is skipped and isn't an
    // error.
    if (it == c->browser->items.end() || it->second.parent != container) continue;
    RemoveOne(c, id, &deselected);
  }
  // Sent once at the end, however many items lost their selection. The item is kDataBrowserNoItem
  // as the message is about the whole set.
  if (deselected) Notify(c, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
  c->draws++;
  return noErr;
}

// Applies a new selection set with its notifications.
OSStatus Select(Control *c, const std::vector<DataBrowserItemID> &given, DataBrowserSetOption op) {
  Browser *b = c->browser;
  std::vector<DataBrowserItemID> ids;
  // Unknown ids and repeats are dropped, and the given order is kept. It decides both the order of
  // the selected notifications and which item stays when only one may be selected.
  for (DataBrowserItemID id : given)
    if (IsRow(b, id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  std::set<DataBrowserItemID> want;
  // Starts from the present selection, which add, toggle and remove then modify and assign
  // replaces.
  for (auto &[id, item] : b->items)
    if (item.selected) want.insert(id);
  switch (op) {
    case kDataBrowserItemsAdd:
      want.insert(ids.begin(), ids.end());
      break;
    case kDataBrowserItemsAssign:
      want = std::set<DataBrowserItemID>(ids.begin(), ids.end());
      break;
    case kDataBrowserItemsToggle:
      // erase returns 0 when the id wasn't there, and then it is inserted. With {2, 3} selected,
      // toggling {3, 4} gives {2, 4}.
      for (DataBrowserItemID id : ids)
        if (!want.erase(id)) want.insert(id);
      break;
    case kDataBrowserItemsRemove:
      for (DataBrowserItemID id : ids) want.erase(id);
      break;
    default:
      // Nothing has been changed or notified at this point.
      return paramErr;
  }
  if ((b->selection_flags & kDataBrowserSelectOnlyOne) && want.size() > 1) {
    // The last item given that is wanted stays.
    DataBrowserItemID keep = kDataBrowserNoItem;
    // With 2 selected, adding {5, 3} makes the set {2, 3, 5}; the loop sets keep to 5, then to 3,
    // so 3 stays.
    for (DataBrowserItemID id : ids)
      if (want.count(id)) keep = id;
    // None of the given items is wanted, as when removing {4} from {2, 3, 4} selected before the
    // flag was set. The lowest id, 2, then stays.
    if (keep == kDataBrowserNoItem) keep = *want.begin();
    want = {keep};
  }
  bool changed = false;
  // Deselections come before selections, so a client never hears of a second selected item while
  // the old one is still to go. The loop runs over a copy of the rows and looks each item up
  // again, since a callback may remove items.
  for (DataBrowserItemID id : AllRows(c)) {
    auto it = c->browser->items.find(id);
    if (it == c->browser->items.end() || !it->second.selected || want.count(id)) continue;
    it->second.selected = false;
    changed = true;
    Notify(c, id, kDataBrowserItemDeselected);
    if (!Alive(c)) return noErr;
  }
  std::vector<DataBrowserItemID> joining;
  for (DataBrowserItemID id : ids)
    if (want.count(id)) joining.push_back(id);
  // The wanted items that weren't given follow in order of id. They were selected at the start, so
  // the next loop skips them unless a callback has deselected them meanwhile.
  for (DataBrowserItemID id : want)
    if (std::find(joining.begin(), joining.end(), id) == joining.end()) joining.push_back(id);
  for (DataBrowserItemID id : joining) {
    auto it = c->browser->items.find(id);
    if (it == c->browser->items.end() || it->second.selected) continue;
    it->second.selected = true;
    changed = true;
    Notify(c, id, kDataBrowserItemSelected);
    if (!Alive(c)) return noErr;
  }
  // Selecting what is already selected sends nothing and doesn't redraw.
  if (changed) {
    c->draws++;
    Notify(c, kDataBrowserNoItem, kDataBrowserSelectionSetChanged);
  }
  return noErr;
}

// Without a list the ids are the numbers 1 to n, so n = 3 gives 1, 2, 3. This is how
// AddDataBrowserItems fills a container by count alone.
std::vector<DataBrowserItemID> IdList(ItemCount n, const DataBrowserItemID *items) {
  std::vector<DataBrowserItemID> ids;
  for (ItemCount i = 0; i < n; ++i) ids.push_back(items ? items[i] : DataBrowserItemID(i + 1));
  return ids;
}

// Visits items in the order shown, going into open containers only when recurse is set. f gets a
// reference into the map, so it must not change the browser; ForEachDataBrowserItem therefore only
// collects here and calls its client later.
void Walk(Control *c, DataBrowserItemID container, bool recurse,
          const std::function<void(DataBrowserItemID, const BrowserItem &)> &f) {
  std::vector<DataBrowserItemID> *kids = Children(c->browser, container);
  if (!kids) return;
  for (DataBrowserItemID id : Shown(c, *kids)) {
    const BrowserItem &item = c->browser->items[id];
    f(id, item);
    if (recurse && item.open) Walk(c, id, recurse, f);
  }
}

// Reports these two states and no others.
DataBrowserItemState StateOf(const BrowserItem &item) {
  DataBrowserItemState state = kDataBrowserItemNoState;
  if (item.selected) state |= kDataBrowserItemIsSelected;
  if (item.open) state |= kDataBrowserContainerIsOpen;
  return state;
}

// No state and any state both match every item. Otherwise all the bits asked for must be set, and
// extra ones don't matter: an open, selected item matches "selected", but an item that is only
// selected doesn't match "selected and open".
bool Matches(const BrowserItem &item, DataBrowserItemState state) {
  return state == kDataBrowserItemNoState || state == kDataBrowserItemAnyState ||
         (StateOf(item) & state) == state;
}

// The pointer goes into the columns vector and is good only until a column is added or removed. At
// most one column can match, as AddDataBrowserListViewColumn refuses a property already in use.
BrowserColumn *FindColumn(Browser *b, DataBrowserPropertyID property) {
  for (BrowserColumn &col : b->columns)
    if (col.property == property) return &col;
  return nullptr;
}

// Runs f on the column of the browser with that property.
template <typename F>
OSStatus OnColumn(ControlRef browser, DataBrowserPropertyID property, F f) {
  // f runs only when both the browser and the column exist, and its result is always noErr, so
  // callers check their out pointers beforehand. f must not add or remove columns while it holds
  // col.
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  BrowserColumn *col = FindColumn(b, property);
  if (!col) return errDataBrowserPropertyNotFound;
  f(b, col);
  return noErr;
}

// The opaque reference a client sees is the address of the asking function's ItemData.
ItemData *D(DataBrowserItemDataRef ref) { return static_cast<ItemData *>(ref); }

}  // namespace

// For drawing and the scripted user: the rows shown, and one cell's text.
std::vector<DataBrowserItemID> BrowserRows(Control *c) {
  // These entry points take a Control, not a ControlRef, and don't create the Browser: a control
  // not yet used as a data browser has no rows.
  if (!c->browser) return {};
  return AllRows(c);
}

// On success the caller owns the string in out and must release it; on an error it is null. The
// text is retained because the record gives up its own reference when it goes out of scope.
OSStatus BrowserCellText(Control *c, DataBrowserItemID item, DataBrowserPropertyID property,
                         CFStringRef *out) {
  *out = nullptr;
  if (!c->browser || !IsRow(c->browser, item)) return errDataBrowserItemNotFound;
  if (!c->browser->item_data) return errDataBrowserNotConfigured;
  ItemData data;
  data.property = property;
  OSStatus err = c->browser->item_data(Ref(c), item, property, &data, false);
  if (err != noErr) return err;
  *out = data.has_text && data.text ? static_cast<CFStringRef>(CFRetain(data.text))
                                    : CFStringCreateCopy(nullptr, CFSTR(""));
  return noErr;
}

// Takes a snapshot for drawing, with rows in the order shown and the depth of each. It calls the
// compare callback to sort, and the item-data callback once per row when there is a disclosure
// column.
BrowserLook BrowserLookOf(Control *c) {
  BrowserLook look{};
  if (!c->browser) return look;
  Browser *b = c->browser;
  for (const BrowserColumn &col : b->columns)
    look.columns.push_back({col.property, col.type, tessaro::ToUTF8(col.title), double(col.width)});
  look.row_height = b->row_height;
  look.header_height = b->header_height;
  look.top = b->top;
  look.left = b->left;
  look.disclosure = b->disclosure;
  for (DataBrowserItemID id : AllRows(c)) {
    // The question asked for the previous row ran client code, which may have disposed of the
    // control.
    if (!Alive(c)) break;
    const BrowserItem &item = c->browser->items[id];
    // Counts the ancestors below the target: 0 for a top-level item, 1 for a child of one. The
    // count() test ends the walk at an unknown parent, which operator[] would otherwise add to the
    // map.
    int depth = 0;
    for (DataBrowserItemID p = item.parent; p != c->browser->target && c->browser->items.count(p);
         p = c->browser->items[p].parent)
      ++depth;
    bool open = item.open;
    // Without a disclosure column no row shows as a container, and the callback isn't asked.
    bool container = c->browser->disclosure && AskBoolean(c, id, kDataBrowserItemIsContainerProperty, false);
    look.rows.push_back({id, depth, item.selected, container, open});
  }
  return look;
}

// Each failure, from a dead control to an error of the callback, gives an untouched default cell,
// so drawing needs no error path.
BrowserCellLook BrowserCellOf(Control *c, DataBrowserItemID item, DataBrowserPropertyID property) {
  BrowserCellLook cell;
  if (!Alive(c) || !c->browser->item_data || !IsRow(c->browser, item)) return cell;
  BrowserColumn *col = FindColumn(c->browser, property);
  ItemData data;
  data.property = property;
  if (c->browser->item_data(Ref(c), item, property, &data, false) != noErr) return cell;
  if (data.has_text && data.text) cell.text = tessaro::ToUTF8(data.text);
  // Comes from the column's type, not from the callback. col is null when the property has no
  // column.
  cell.checkbox = col && col->type == kDataBrowserCheckboxType;
  if (data.has_button) cell.button = data.button;
  if (data.has_icon && data.icon) {
    // The record releases its own reference on return, so the cell needs one of its own.
    AcquireIconRef(data.icon);
    cell.icon = data.icon;
  }
  return cell;
}

// Plays one click on a row: focus first, then the selection, then the double-click message.
OSStatus BrowserClick(Control *c, DataBrowserItemID item, UInt32 modifiers, bool twice) {
  Browser *b = c->browser;
  if (!b || !IsRow(b, item)) return errDataBrowserItemNotFound;
  ControlHold hold(c);
  SetKeyboardFocus(Ref(c->owner), Ref(c), kControlFocusNextPart);
  // Moving the focus can run client code, so the browser is checked again before it is used.
  if (!Alive(c)) return noErr;
  // A row that says it isn't selectable leaves the selection as it was, but a double click on it
  // is still reported below.
  if (AskBoolean(c, item, kDataBrowserItemIsSelectableProperty, true)) {
    b = c->browser;
    bool selected = b->items[item].selected;
    // With only one item allowed, both modifier keys are ignored and the click simply selects the
    // row.
    bool only_one = (b->selection_flags & kDataBrowserSelectOnlyOne) != 0;
    std::vector<DataBrowserItemID> ids{item};
    DataBrowserSetOption op = kDataBrowserItemsAssign;
    if ((modifiers & cmdKey) && !only_one) {
      op = kDataBrowserItemsToggle;
      // Toggling the last selected item would empty the set. With only item 7 selected, a command
      // click on 7 becomes an add, which changes nothing and sends nothing.
      if (selected && (b->selection_flags & kDataBrowserNeverEmptySelectionSet)) {
        ItemCount n = 0;
        for (auto &[id, it] : b->items) n += it.selected ? 1 : 0;
        if (n == 1) op = kDataBrowserItemsAdd;
      }
    } else if ((modifiers & shiftKey) && !only_one) {
      // Shift selects from the topmost selected row to the clicked one, both included and in
      // either direction. With rows 10, 20, 30, 40 and 20 selected, a click on 40 assigns {20, 30,
      // 40} and a click on 10 assigns {10, 20}. With nothing selected, only the clicked row is
      // taken.
      std::vector<DataBrowserItemID> rows = AllRows(c);
      auto first = std::find_if(rows.begin(), rows.end(),
                                [&](DataBrowserItemID id) { return b->items[id].selected; });
      if (first != rows.end()) {
        auto here = std::find(rows.begin(), rows.end(), item);
        auto lo = std::min(first, here), hi = std::max(first, here);
        ids.assign(lo, hi + 1);
      }
    }
    Select(c, ids, op);
  }
  // The selection callbacks may have removed the item, and then there is nothing left to report.
  if (twice && Alive(c) && IsRow(c->browser, item)) Notify(c, item, kDataBrowserItemDoubleClicked);
  return noErr;
}

// The user's click on a disclosure control. It goes through the public open and close calls, so
// the client gets their notifications first and kDataBrowserUserToggledContainer after them. Rows
// that aren't containers are refused, as are all rows when there is no disclosure column.
OSStatus BrowserToggle(Control *c, DataBrowserItemID item) {
  Browser *b = c->browser;
  if (!b || !IsRow(b, item)) return errDataBrowserItemNotFound;
  if (!b->disclosure || !AskBoolean(c, item, kDataBrowserItemIsContainerProperty, false))
    return errDataBrowserItemNotFound;
  ControlHold hold(c);
  bool open = c->browser->items[item].open;
  OSStatus err = open ? CloseDataBrowserContainer(Ref(c), item) : OpenDataBrowserContainer(Ref(c), item);
  if (err == noErr) Notify(c, item, kDataBrowserUserToggledContainer);
  return err;
}

}  // namespace tcarbon

using namespace tcarbon;

// ---- Callbacks ------------------------------------------------------------------------

DataBrowserItemDataUPP NewDataBrowserItemDataUPP(DataBrowserItemDataProcPtr p) { return p; }
// A UPP here is the procedure pointer itself. Nothing is allocated, so the dispose functions have
// nothing to free.
void DisposeDataBrowserItemDataUPP(DataBrowserItemDataUPP) {}
DataBrowserItemCompareUPP NewDataBrowserItemCompareUPP(DataBrowserItemCompareProcPtr p) { return p; }
void DisposeDataBrowserItemCompareUPP(DataBrowserItemCompareUPP) {}
DataBrowserItemNotificationUPP NewDataBrowserItemNotificationUPP(DataBrowserItemNotificationProcPtr p) {
  return p;
}
void DisposeDataBrowserItemNotificationUPP(DataBrowserItemNotificationUPP) {}
DataBrowserItemUPP NewDataBrowserItemUPP(DataBrowserItemProcPtr p) { return p; }
void DisposeDataBrowserItemUPP(DataBrowserItemUPP) {}

// The caller fills in version before the call; the rest is cleared, so callbacks it doesn't set
// afterwards are null.
OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks *callbacks) {
  if (!callbacks || callbacks->version != kDataBrowserLatestCallbacks) return paramErr;
  callbacks->u.v1 = {};
  return noErr;
}
OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks *callbacks) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!callbacks || callbacks->version != kDataBrowserLatestCallbacks) return paramErr;
  // Replaces all three at once. A null pointer turns that callback off: no data, no sorting or no
  // notifications.
  b->item_data = callbacks->u.v1.itemDataCallback;
  b->compare = callbacks->u.v1.itemCompareCallback;
  b->notification = callbacks->u.v1.itemNotificationCallback;
  return noErr;
}
OSStatus GetDataBrowserCallbacks(ControlRef browser, DataBrowserCallbacks *callbacks) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!callbacks || callbacks->version != kDataBrowserLatestCallbacks) return paramErr;
  // Cleared first, so members of the record that the browser doesn't keep read as null.
  callbacks->u.v1 = {};
  callbacks->u.v1.itemDataCallback = b->item_data;
  callbacks->u.v1.itemCompareCallback = b->compare;
  callbacks->u.v1.itemNotificationCallback = b->notification;
  return noErr;
}

// ---- The control and its look ------------------------------------------------------------

OSStatus CreateDataBrowserControl(WindowRef window, const Rect *bounds, DataBrowserViewStyle style,
                                  ControlRef *out) {
  // Checked before the control is made, so a bad style leaves no control behind.
  if (style != kDataBrowserListView && style != kDataBrowserColumnView) return paramErr;
  OSStatus err = TessaroCreateControl(window, kControlKindDataBrowser, bounds, out);
  if (err != noErr) return err;
  // This first B() call also creates the control's Browser.
  B(*out)->style = style;
  return noErr;
}
OSStatus SetDataBrowserViewStyle(ControlRef browser, DataBrowserViewStyle style) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (style != kDataBrowserListView && style != kDataBrowserColumnView) return paramErr;
  b->style = style;
  return noErr;
}
OSStatus GetDataBrowserViewStyle(ControlRef browser, DataBrowserViewStyle *style) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!style) return paramErr;
  *style = b->style;
  return noErr;
}

OSStatus AddDataBrowserListViewColumn(ControlRef browser, DataBrowserListViewColumnDesc *desc,
                                      DataBrowserTableViewColumnIndex position) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!desc || desc->headerBtnDesc.version != kDataBrowserListViewLatestHeaderDesc) return paramErr;
  DataBrowserPropertyID property = desc->propertyDesc.propertyID;
  // The browser's own properties (1 to 1023) can't name a column.
  if (property < 1024 || FindColumn(b, property)) return errDataBrowserPropertyNotSupported;
  BrowserColumn col;
  col.property = property;
  col.type = desc->propertyDesc.propertyType;
  col.flags = desc->propertyDesc.propertyFlags;
  // The column's own reference. Storing col below copies the pointer, so no second reference
  // arises and none is released here.
  col.title = CopyOrEmpty(desc->headerBtnDesc.titleString);
  col.minimum = desc->headerBtnDesc.minimumWidth;
  col.maximum = desc->headerBtnDesc.maximumWidth;
  // The default width, brought within the column's limits: 80 with a minimum of 100 becomes 100,
  // with a maximum of 60 becomes 60. The maximum is applied last and wins if the two conflict.
  col.width = b->column_width;
  if (col.minimum && col.width < col.minimum) col.width = col.minimum;
  if (col.maximum && col.width > col.maximum) col.width = col.maximum;
  // A position at or past the end appends, so a very large index can be used for "last".
  if (position >= b->columns.size()) b->columns.push_back(col);
  else b->columns.insert(b->columns.begin() + position, col);
  return noErr;
}
OSStatus RemoveDataBrowserTableViewColumn(ControlRef browser, DataBrowserTableViewColumnID column) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  BrowserColumn *col = FindColumn(b, column);
  if (!col) return errDataBrowserPropertyNotFound;
  // Released before the erase, which moves later columns down and leaves col pointing at something
  // else.
  if (col->title) CFRelease(col->title);
  b->columns.erase(b->columns.begin() + (col - b->columns.data()));
  // Keeps disclosure from naming a column that no longer exists.
  if (b->disclosure == column) b->disclosure = 0;
  return noErr;
}
OSStatus GetDataBrowserTableViewColumnCount(ControlRef browser, UInt32 *n) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!n) return paramErr;
  *n = UInt32(b->columns.size());
  return noErr;
}
OSStatus GetDataBrowserTableViewColumnProperty(ControlRef browser, DataBrowserTableViewColumnIndex i,
                                               DataBrowserTableViewColumnID *property) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!property) return paramErr;
  if (i >= b->columns.size()) return errDataBrowserPropertyNotFound;
  *property = b->columns[i].property;
  return noErr;
}
OSStatus GetDataBrowserTableViewColumnPosition(ControlRef browser, DataBrowserTableViewColumnID column,
                                               DataBrowserTableViewColumnIndex *position) {
  if (!position) return paramErr;
  return OnColumn(browser, column, [&](Browser *b, BrowserColumn *col) {
    *position = DataBrowserTableViewColumnIndex(col - b->columns.data());
  });
}
OSStatus SetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserTableViewColumnID column,
                                                Boolean expandableRows) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  // Column 0 is accepted and turns disclosure off; another id must belong to a column already
  // added.
  if (column && !FindColumn(b, column)) return errDataBrowserPropertyNotFound;
  b->disclosure = column;
  b->expandable_rows = expandableRows;
  return noErr;
}
OSStatus GetDataBrowserListViewDisclosureColumn(ControlRef browser, DataBrowserTableViewColumnID *column,
                                                Boolean *expandableRows) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  // Either pointer may be null when the caller wants only the other value.
  if (column) *column = b->disclosure;
  if (expandableRows) *expandableRows = b->expandable_rows;
  return noErr;
}

// Makes a setter and getter pair for one plain field. The setter stores the value as it is,
// without a redraw or a change to existing items and columns.
#define TESSARO_BROWSER_FIELD(Name, Type, field)               \
  OSStatus SetDataBrowser##Name(ControlRef browser, Type v) {  \
    Browser *b = B(browser);                                   \
    if (!b) return errInvalidControl;                          \
    b->field = v;                                              \
    return noErr;                                              \
  }                                                            \
  OSStatus GetDataBrowser##Name(ControlRef browser, Type *v) { \
    Browser *b = B(browser);                                   \
    if (!b) return errInvalidControl;                          \
    if (!v) return paramErr;                                   \
    *v = b->field;                                             \
    return noErr;                                              \
  }
// A new column width applies only to columns added later, and new selection flags only from the
// next selection change: a larger selection already there isn't cut down.
TESSARO_BROWSER_FIELD(ListViewHeaderBtnHeight, UInt16, header_height)
TESSARO_BROWSER_FIELD(TableViewRowHeight, UInt16, row_height)
TESSARO_BROWSER_FIELD(TableViewColumnWidth, UInt16, column_width)
TESSARO_BROWSER_FIELD(SelectionFlags, DataBrowserSelectionFlags, selection_flags)
TESSARO_BROWSER_FIELD(SortProperty, DataBrowserPropertyID, sort_property)
#undef TESSARO_BROWSER_FIELD

OSStatus SetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserTableViewColumnID column,
                                                 UInt16 width) {
  // The limits change the captured parameter, so the stored width may differ from the one asked
  // for. With a minimum of 50, asking for 30 stores 50.
  return OnColumn(browser, column, [&](Browser *, BrowserColumn *col) {
    if (col->minimum && width < col->minimum) width = col->minimum;
    if (col->maximum && width > col->maximum) width = col->maximum;
    col->width = width;
  });
}
OSStatus GetDataBrowserTableViewNamedColumnWidth(ControlRef browser, DataBrowserTableViewColumnID column,
                                                 UInt16 *width) {
  if (!width) return paramErr;
  return OnColumn(browser, column, [&](Browser *, BrowserColumn *col) { *width = col->width; });
}
OSStatus SetDataBrowserPropertyFlags(ControlRef browser, DataBrowserPropertyID property,
                                     DataBrowserPropertyFlags flags) {
  return OnColumn(browser, property, [&](Browser *, BrowserColumn *col) { col->flags = flags; });
}
OSStatus GetDataBrowserPropertyFlags(ControlRef browser, DataBrowserPropertyID property,
                                     DataBrowserPropertyFlags *flags) {
  if (!flags) return paramErr;
  return OnColumn(browser, property, [&](Browser *, BrowserColumn *col) { *flags = col->flags; });
}

// ---- Items -----------------------------------------------------------------------------

OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount n,
                             const DataBrowserItemID *items, DataBrowserPropertyID) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  // Tells two failures apart: a container that isn't known here, and on the next line one that is
  // known but closed. Children can only be added while it is open, normally from the
  // kDataBrowserContainerOpened notification.
  if (container != b->target && !b->items.count(container)) return errDataBrowserItemNotFound;
  if (!Children(b, container)) return errDataBrowserItemNotAdded;
  std::vector<DataBrowserItemID> added;
  for (DataBrowserItemID id : IdList(n, items)) {
    // An id can be in the browser only once, whatever its container, so ids already present are
    // skipped without an error. The map is filled as the loop goes, so in {7, 7} the second 7 is
    // skipped too.
    if (id == kDataBrowserNoItem || id == b->target || b->items.count(id)) continue;
    b->items[id].parent = container;
    Children(b, container)->push_back(id);
    added.push_back(id);
  }
  ControlHold hold(c);
  // Notifications wait until the whole batch is in, so the first callback already sees all the new
  // items. An item that an earlier callback removed isn't announced.
  for (DataBrowserItemID id : added) {
    if (!Alive(c)) break;
    if (IsRow(c->browser, id)) Notify(c, id, kDataBrowserItemAdded);
  }
  c->draws++;
  return noErr;
}

OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount n,
                                const DataBrowserItemID *items, DataBrowserPropertyID) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  std::vector<DataBrowserItemID> *kids = Children(b, container);
  // A closed container has nothing to remove, which counts as success; only an unknown one is an
  // error.
  if (!kids) return container == b->target || b->items.count(container) ? noErr : errDataBrowserItemNotFound;
  // No count or no list means all the children. This differs from AddDataBrowserItems, where a
  // missing list stands for the ids 1 to n.
  std::vector<DataBrowserItemID> ids = (n == 0 || !items) ? *kids : IdList(n, items);
  ControlHold hold(c);
  return Remove(c, container, ids);
}

OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount n,
                                const DataBrowserItemID *items, DataBrowserPropertyID,
                                DataBrowserPropertyID) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  if (container != b->target && !b->items.count(container)) return errDataBrowserItemNotFound;
  // All ids are checked before the redraw is asked for. There are no cell values stored in the
  // browser to refresh: drawing asks the item-data callback anew.
  for (ItemCount i = 0; items && i < n; ++i)
    if (!IsRow(b, items[i])) return errDataBrowserItemNotFound;
  c->draws++;
  return noErr;
}

OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                 DataBrowserItemState state, ItemCount *count) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  if (!count) return paramErr;
  if (container != c->browser->target && !c->browser->items.count(container))
    return errDataBrowserItemNotFound;
  ItemCount n = 0;
  // Adds 1 for each match. A closed container counts as 0, as its children aren't in the browser.
  Walk(c, container, recurse, [&](DataBrowserItemID, const BrowserItem &item) { n += Matches(item, state); });
  *count = n;
  return noErr;
}

OSStatus ForEachDataBrowserItem(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                DataBrowserItemState state, DataBrowserItemUPP callback, void *clientData) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  if (!callback) return paramErr;
  if (container != c->browser->target && !c->browser->items.count(container))
    return errDataBrowserItemNotFound;
  // The callback may change the browser: it is called for a list made first.
  std::vector<std::pair<DataBrowserItemID, DataBrowserItemState>> found;
  Walk(c, container, recurse, [&](DataBrowserItemID id, const BrowserItem &item) {
    if (Matches(item, state)) found.emplace_back(id, StateOf(item));
  });
  ControlHold hold(c);
  // Each call gets the state the item had when the list was made, not its state after earlier
  // calls.
  for (auto &[id, st] : found) {
    if (!Alive(c)) break;
    callback(id, st, clientData);
  }
  return noErr;
}

OSStatus GetDataBrowserItemState(ControlRef browser, DataBrowserItemID item, DataBrowserItemState *state) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!state) return paramErr;
  auto it = b->items.find(item);
  // The target has no entry in items, so asking for it also ends here.
  if (it == b->items.end()) return errDataBrowserItemNotFound;
  *state = StateOf(it->second);
  return noErr;
}

Boolean IsDataBrowserItemSelected(ControlRef browser, DataBrowserItemID item) {
  Browser *b = B(browser);
  if (!b) return false;
  auto it = b->items.find(item);
  return it != b->items.end() && it->second.selected;
}

OSStatus SetDataBrowserSelectedItems(ControlRef browser, ItemCount n, const DataBrowserItemID *items,
                                     DataBrowserSetOption operation) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  // IdList would turn a missing list into the ids 1 to n, so that is refused here. A count of 0 is
  // allowed: with kDataBrowserItemsAssign it clears the selection.
  if (n && !items) return paramErr;
  ControlHold hold(c);
  return Select(c, IdList(n, items), operation);
}

// The first and last selected rows in the order shown, not in the order selected. Both are
// kDataBrowserNoItem when nothing is selected, and the same id when one item is.
OSStatus GetDataBrowserSelectionAnchor(ControlRef browser, DataBrowserItemID *first, DataBrowserItemID *last) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  DataBrowserItemID f = kDataBrowserNoItem, l = kDataBrowserNoItem;
  for (DataBrowserItemID id : AllRows(c)) {
    if (!c->browser->items[id].selected) continue;
    if (!f) f = id;
    l = id;
  }
  if (first) *first = f;
  if (last) *last = l;
  return noErr;
}

OSStatus OpenDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  if (!IsRow(b, container)) return errDataBrowserItemNotFound;
  // Already open: success, with no question and no notification.
  if (b->items[container].open) return noErr;
  ControlHold hold(c);
  // The client must say that the item is a container, but only has to speak up about openable to
  // refuse it.
  if (!AskBoolean(c, container, kDataBrowserItemIsContainerProperty, false) ||
      !AskBoolean(c, container, kDataBrowserContainerIsOpenableProperty, true))
    return errDataBrowserItemNotFound;
  if (!Alive(c) || !IsRow(c->browser, container)) return noErr;
  // Set before the notification, because the client usually adds the children from that callback
  // and AddDataBrowserItems refuses a closed container.
  c->browser->items[container].open = true;
  Notify(c, container, kDataBrowserContainerOpened);
  c->draws++;
  return noErr;
}

OSStatus CloseDataBrowserContainer(ControlRef browser, DataBrowserItemID container) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  if (!IsRow(b, container)) return errDataBrowserItemNotFound;
  if (!b->items[container].open) return noErr;
  ControlHold hold(c);
  // A client that refuses leaves the container open, and the caller still gets noErr.
  if (!AskBoolean(c, container, kDataBrowserContainerIsClosableProperty, true)) return noErr;
  // Sent while the children are still there, so the client can look at them one last time.
  Notify(c, container, kDataBrowserContainerClosing);
  if (!Alive(c) || !IsRow(c->browser, container)) return noErr;
  // The container must still be open here. RemoveOne unlinks each child through Children(), which
  // gives nullptr for a closed container; the ids would stay in the list and show up again at the
  // next opening.
  Remove(c, container, c->browser->items[container].children);
  if (!Alive(c) || !IsRow(c->browser, container)) return noErr;
  c->browser->items[container].open = false;
  Notify(c, container, kDataBrowserContainerClosed);
  return noErr;
}

OSStatus SetDataBrowserTarget(ControlRef browser, DataBrowserItemID target) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  Browser *b = c->browser;
  if (target == b->target) return noErr;
  // The new target has to be an item already in the browser, or kDataBrowserNoItem for the default
  // root.
  if (target != kDataBrowserNoItem && !b->items.count(target)) return errDataBrowserItemNotFound;
  // A new root: what was shown goes away.
  ControlHold hold(c);
  Remove(c, b->target, b->root);
  if (!Alive(c)) return noErr;
  // Clears what callbacks may have added during the removal, without notifications. The target
  // changes only afterwards, so the removals are still reported under the old one, and the client
  // can fill the new, empty root from kDataBrowserTargetChanged.
  c->browser->items.clear();
  c->browser->root.clear();
  c->browser->target = target;
  Notify(c, target, kDataBrowserTargetChanged);
  return noErr;
}
OSStatus GetDataBrowserTarget(ControlRef browser, DataBrowserItemID *target) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!target) return paramErr;
  *target = b->target;
  return noErr;
}

OSStatus SortDataBrowserContainer(ControlRef browser, DataBrowserItemID container, Boolean) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  if (container != c->browser->target && !c->browser->items.count(container))
    return errDataBrowserItemNotFound;
  // Rows are always shown sorted; sorting is a redraw.
  c->draws++;
  return noErr;
}

// Rows count from 0 in the order shown, through all open containers, so the index changes with
// sorting, opening and closing.
OSStatus GetDataBrowserTableViewItemRow(ControlRef browser, DataBrowserItemID item,
                                        DataBrowserTableViewRowIndex *row) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  if (!row) return paramErr;
  std::vector<DataBrowserItemID> rows = AllRows(c);
  auto it = std::find(rows.begin(), rows.end(), item);
  if (it == rows.end()) return errDataBrowserItemNotFound;
  *row = DataBrowserTableViewRowIndex(it - rows.begin());
  return noErr;
}
OSStatus GetDataBrowserTableViewItemID(ControlRef browser, DataBrowserTableViewRowIndex row,
                                       DataBrowserItemID *item) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  if (!item) return paramErr;
  std::vector<DataBrowserItemID> rows = AllRows(c);
  if (row >= rows.size()) return errDataBrowserItemNotFound;
  *item = rows[row];
  return noErr;
}

OSStatus RevealDataBrowserItem(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID,
                               DataBrowserRevealOptions options) {
  DataBrowserTableViewRowIndex row = 0;
  OSStatus err = GetDataBrowserTableViewItemRow(browser, item, &row);
  if (err != noErr) return err;
  // Not null here, as the row lookup above has already refused a bad reference.
  Control *c = BrowserControl(browser);
  Browser *b = c->browser;
  // The height left for rows: the bounds less the header, the bottom inset and 15 more when the
  // horizontal scroll bar is on.
  int visible = (c->bounds.bottom - c->bounds.top) - b->header_height - b->inset.bottom -
                (b->horizontal ? 15 : 0);
  // At least one row, which also keeps a very small control from giving a negative height that the
  // unsigned sums below would turn into a huge one.
  if (visible < b->row_height) visible = b->row_height;
  UInt32 y = row * b->row_height;
  // With 18 high rows and 180 visible, row 20 starts at 360. Centring sets top to 360 - 90 = 270,
  // and rows near the start stop at 0 instead of wrapping round. Otherwise the view moves as
  // little as it can: from top 0 to 360 + 18 - 180 = 198, and not at all for a row already in full
  // view.
  if (options & kDataBrowserRevealAndCenterInView)
    b->top = y > UInt32(visible / 2) ? y - UInt32(visible / 2) : 0;
  else if (y < b->top)
    b->top = y;
  else if (y + b->row_height > b->top + UInt32(visible))
    b->top = y + b->row_height - UInt32(visible);
  c->draws++;
  return noErr;
}

// ---- Scrolling ---------------------------------------------------------------------------

OSStatus SetDataBrowserScrollPosition(ControlRef browser, UInt32 top, UInt32 left) {
  Control *c = BrowserControl(browser);
  if (!c) return errInvalidControl;
  // Stored as given, without limiting it to the height of the rows.
  c->browser->top = top;
  c->browser->left = left;
  c->draws++;
  return noErr;
}
OSStatus GetDataBrowserScrollPosition(ControlRef browser, UInt32 *top, UInt32 *left) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (top) *top = b->top;
  if (left) *left = b->left;
  return noErr;
}
OSStatus SetDataBrowserHasScrollBars(ControlRef browser, Boolean horizontal, Boolean vertical) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  // Also changes the height that RevealDataBrowserItem reckons with.
  b->horizontal = horizontal;
  b->vertical = vertical;
  return noErr;
}
OSStatus GetDataBrowserHasScrollBars(ControlRef browser, Boolean *horizontal, Boolean *vertical) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (horizontal) *horizontal = b->horizontal;
  if (vertical) *vertical = b->vertical;
  return noErr;
}
OSStatus SetDataBrowserScrollBarInset(ControlRef browser, Rect *inset) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!inset) return paramErr;
  b->inset = *inset;
  return noErr;
}
OSStatus GetDataBrowserScrollBarInset(ControlRef browser, Rect *inset) {
  Browser *b = B(browser);
  if (!b) return errInvalidControl;
  if (!inset) return paramErr;
  *inset = b->inset;
  return noErr;
}

// ---- The cell record ----------------------------------------------------------------------

OSStatus GetDataBrowserItemDataProperty(DataBrowserItemDataRef ref, DataBrowserPropertyID *property) {
  if (!ref || !property) return paramErr;
  *property = D(ref)->property;
  return noErr;
}
OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef ref, CFStringRef text) {
  // Null is refused, so has_text is never set by a call without a string.
  if (!ref || !text) return paramErr;
  Replace(&D(ref)->text, text);
  D(ref)->has_text = true;
  return noErr;
}
// The caller gets a reference of its own and must release it, unlike the icon below.
OSStatus GetDataBrowserItemDataText(DataBrowserItemDataRef ref, CFStringRef *text) {
  if (!ref || !text) return paramErr;
  if (!D(ref)->has_text) return errDataBrowserInvalidPropertyData;
  *text = CopyOrEmpty(D(ref)->text);
  return noErr;
}
OSStatus SetDataBrowserItemDataIcon(DataBrowserItemDataRef ref, IconRef icon) {
  if (!ref) return paramErr;
  // Acquired before the old one is released, so setting the same icon again can't free it in
  // between. A null icon is allowed and still counts as set.
  if (icon) AcquireIconRef(icon);
  if (D(ref)->icon) ReleaseIconRef(D(ref)->icon);
  D(ref)->icon = icon;
  D(ref)->has_icon = true;
  return noErr;
}
// The icon still belongs to the record. A client that wants to keep it past the callback has to
// acquire it.
OSStatus GetDataBrowserItemDataIcon(DataBrowserItemDataRef ref, IconRef *icon) {
  if (!ref || !icon) return paramErr;
  if (!D(ref)->has_icon) return errDataBrowserInvalidPropertyData;
  *icon = D(ref)->icon;
  return noErr;
}

// Makes the setter and getter of one plain value together with its flag. The getter fails until
// the setter has run, even though the field has a default.
#define TESSARO_ITEM_DATA(Name, Type, field, flag)                               \
  OSStatus SetDataBrowserItemData##Name(DataBrowserItemDataRef ref, Type v) {    \
    if (!ref) return paramErr;                                                   \
    D(ref)->field = v;                                                           \
    D(ref)->flag = true;                                                         \
    return noErr;                                                                \
  }                                                                              \
  OSStatus GetDataBrowserItemData##Name(DataBrowserItemDataRef ref, Type *v) {   \
    if (!ref || !v) return paramErr;                                             \
    if (!D(ref)->flag) return errDataBrowserInvalidPropertyData;                 \
    *v = D(ref)->field;                                                          \
    return noErr;                                                                \
  }
// AskBoolean takes its answer from the Boolean value, and BrowserCellOf takes the state of a
// checkbox cell from the button value.
TESSARO_ITEM_DATA(BooleanValue, Boolean, boolean, has_boolean)
TESSARO_ITEM_DATA(Value, SInt32, value, has_value)
TESSARO_ITEM_DATA(ButtonValue, ThemeButtonValue, button, has_button)
TESSARO_ITEM_DATA(ItemID, DataBrowserItemID, item, has_item)
#undef TESSARO_ITEM_DATA

OSStatus SetDataBrowserItemDataDrawState(DataBrowserItemDataRef ref, ThemeDrawState v) {
  if (!ref) return paramErr;
  D(ref)->draw_state = v;
  return noErr;
}
// Has no flag, so it succeeds before anything was set and then gives kThemeStateActive.
OSStatus GetDataBrowserItemDataDrawState(DataBrowserItemDataRef ref, ThemeDrawState *v) {
  if (!ref || !v) return paramErr;
  *v = D(ref)->draw_state;
  return noErr;
}
