// Menus: items with texts, attributes, commands, enabled states, marks and
// icons. Menus are reference counted; pop-up buttons retain theirs.
#include <algorithm>
#include <set>

#include "carbon_internal.h"

namespace tcarbon {
namespace {
// Holds the menus themselves and answers calls about them, with items numbered from 1.
// CreateNewMenu registers a menu as an event target and as live, and the last ReleaseMenu undoes
// both before freeing the items and title. Each item owns its text and holds a reference on its
// icon, so deletion and release go through FreeItem. The disabled attribute is kept apart as a
// flag and merged back in when attributes are read.
std::set<Menu *> &LiveMenus() {
  static auto *s = new std::set<Menu *>();
  return *s;
}
// Gives back the reference that SetMenuItemIconHandle took, using the call that fits the icon's
// type. Clearing both fields afterwards makes a second call harmless.
void ReleaseItemIcon(MenuItem &item) {
  if (item.icon_type == kMenuIconRefType && item.icon) ReleaseIconRef(static_cast<IconRef>(item.icon));
  if (item.icon_type == kMenuCGImageRefType && item.icon) CGImageRelease(static_cast<CGImageRef>(item.icon));
  item.icon_type = kMenuNoIcon;
  item.icon = nullptr;
}
// Must run before an item leaves its menu, since erasing it from the vector does not release the
// text or icon.
void FreeItem(MenuItem &item) {
  if (item.text) CFRelease(item.text);
  item.text = nullptr;
  ReleaseItemIcon(item);
}
// Turns a 1-based item number into a pointer into the vector, or null when the menu is null or the
// number is 0 or past the end. The pointer is good only until items are inserted or erased.
MenuItem *Item(Menu *m, MenuItemIndex i) {
  if (!m || i < 1 || i > m->items.size()) return nullptr;
  return &m->items[i - 1];
}
}  // namespace

// Compares the pointer with the known menus without reading through it, so a reference to a menu
// already freed can be tested.
bool IsLiveMenu(MenuRef m) { return m && LiveMenus().count(reinterpret_cast<Menu *>(m)); }
void RegisterMenu(Menu *m) { LiveMenus().insert(m); }
void UnregisterMenu(Menu *m) { LiveMenus().erase(m); }

}  // namespace tcarbon

using namespace tcarbon;

OSStatus CreateNewMenu(MenuID id, MenuAttributes, MenuRef *out) {
  CheckMainThread("CreateNewMenu");
  if (!out) return paramErr;
  auto *m = new Menu();
  RegisterTarget(&m->target, TargetKind::kMenu, m);
  RegisterMenu(m);
  m->id = id;
  // The title starts as an empty string rather than null.
  m->title = CFStringCreateCopy(nullptr, CFSTR(""));
  *out = Ref(m);
  return noErr;
}
OSStatus RetainMenu(MenuRef menu) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  m->refs++;
  return noErr;
}
OSStatus ReleaseMenu(MenuRef menu) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  // Only the release that brings the count to 0 goes on to tear the menu down.
  if (--m->refs > 0) return noErr;
  // The menu stops being a target and stops being live before its contents are freed, so it can no
  // longer be looked up half destroyed.
  UnregisterTarget(&m->target);
  UnregisterMenu(m);
  for (MenuItem &item : m->items) FreeItem(item);
  if (m->title) CFRelease(m->title);
  delete m;
  return noErr;
}
OSStatus DisposeMenu(MenuRef menu) { return ReleaseMenu(menu); }
ItemCount GetMenuRetainCount(MenuRef menu) {
  Menu *m = M(menu);
  return m ? ItemCount(m->refs) : 0;
}
EventTargetRef GetMenuEventTarget(MenuRef menu) {
  Menu *m = M(menu);
  return m ? TargetRef(m->target) : nullptr;
}
MenuID GetMenuID(MenuRef menu) {
  Menu *m = M(menu);
  return m ? m->id : 0;
}
OSStatus SetMenuTitleWithCFString(MenuRef menu, CFStringRef s) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  // Copied before the old title is released, because the caller may pass that very title.
  CFStringRef copy = CopyOrEmpty(s);
  if (m->title) CFRelease(m->title);
  m->title = copy;
  return noErr;
}
OSStatus CopyMenuTitleAsCFString(MenuRef menu, CFStringRef *out) {
  Menu *m = M(menu);
  if (!m || !out) return paramErr;
  *out = CopyOrEmpty(m->title);
  // The caller receives its own string and must release it.
  return noErr;
}
UInt16 CountMenuItems(MenuRef menu) {
  Menu *m = M(menu);
  return m ? UInt16(m->items.size()) : 0;
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef s, MenuItemIndex after,
                                        MenuItemAttributes attributes, MenuCommand command) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  MenuItem item;
  item.text = CopyOrEmpty(s);
  // The disabled bit is moved out of the stored attributes into the enabled flag, so the state
  // lives in one place. GetMenuItemAttributes puts the bit back.
  item.attributes = attributes & ~kMenuItemAttrDisabled;
  item.enabled = !(attributes & kMenuItemAttrDisabled);
  item.command = command;
  // The new item lands right after the given one: 0 puts it first, 2 makes it item 3, and a number
  // past the end appends it.
  size_t pos = std::min<size_t>(after, m->items.size());
  // The vector's copy takes over the text reference, so the local item must not release it.
  m->items.insert(m->items.begin() + long(pos), item);
  return noErr;
}
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef s, MenuItemAttributes attributes,
                                        MenuCommand command, MenuItemIndex *outNewItem) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  OSStatus err = InsertMenuItemTextWithCFString(menu, s, MenuItemIndex(m->items.size()), attributes, command);
  // The item was added last, so the new count is also its number.
  if (err == noErr && outNewItem) *outNewItem = MenuItemIndex(m->items.size());
  return err;
}
void DeleteMenuItem(MenuRef menu, MenuItemIndex i) { DeleteMenuItems(menu, i, 1); }
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex first, ItemCount n) {
  Menu *m = M(menu);
  if (!m) return paramErr;
  if (first < 1 || first > m->items.size()) return menuItemNotFoundErr;
  // The range is cut at the end of the menu. With 5 items, first 4 and n 10, end is 5, so items 4
  // and 5 go; with n 0 nothing is removed and the call still succeeds.
  size_t end = std::min<size_t>(m->items.size(), size_t(first - 1) + n);
  for (size_t i = first - 1; i < end; ++i) FreeItem(m->items[i]);
  m->items.erase(m->items.begin() + (first - 1), m->items.begin() + long(end));
  return noErr;
}
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex i, CFStringRef s) {
  MenuItem *item = Item(M(menu), i);
  if (!item) return menuItemNotFoundErr;
  // As with the title, the copy comes first in case the caller passes the item's current text.
  CFStringRef copy = CopyOrEmpty(s);
  if (item->text) CFRelease(item->text);
  item->text = copy;
  return noErr;
}
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex i, CFStringRef *out) {
  MenuItem *item = Item(M(menu), i);
  if (!item || !out) return menuItemNotFoundErr;
  *out = CopyOrEmpty(item->text);
  return noErr;
}
void EnableMenuItem(MenuRef menu, MenuItemIndex i) {
  Menu *m = M(menu);
  if (!m) return;
  // Item 0 stands for the menu as a whole. Its flag is separate, so disabling and enabling the
  // menu leaves each item's own state as it was.
  if (i == 0) m->enabled = true;
  else if (MenuItem *item = Item(m, i)) item->enabled = true;
}
void DisableMenuItem(MenuRef menu, MenuItemIndex i) {
  Menu *m = M(menu);
  if (!m) return;
  if (i == 0) m->enabled = false;
  else if (MenuItem *item = Item(m, i)) item->enabled = false;
}
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex i) {
  Menu *m = M(menu);
  if (!m) return false;
  if (i == 0) return m->enabled;
  MenuItem *item = Item(m, i);
  // An item counts as enabled only while its menu is enabled too.
  return item && item->enabled && m->enabled;
}
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex i, MenuItemAttributes set,
                                  MenuItemAttributes clear) {
  MenuItem *item = Item(M(menu), i);
  if (!item) return menuItemNotFoundErr;
  if (set & kMenuItemAttrDisabled) item->enabled = false;
  // Checked after the set mask, so a bit named in both masks ends up cleared; for the disabled bit
  // that means the item is enabled. The line below gives the other attributes the same order.
  if (clear & kMenuItemAttrDisabled) item->enabled = true;
  item->attributes = (item->attributes | set) & ~clear & ~kMenuItemAttrDisabled;
  return noErr;
}
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex i, MenuItemAttributes *out) {
  MenuItem *item = Item(M(menu), i);
  // The disabled bit is rebuilt from the enabled flag, as it is not among the stored attributes.
  if (!item || !out) return menuItemNotFoundErr;
  *out = item->attributes | (item->enabled ? 0u : UInt32(kMenuItemAttrDisabled));
  return noErr;
}
OSStatus SetMenuItemCommandID(MenuRef menu, MenuItemIndex i, MenuCommand command) {
  MenuItem *item = Item(M(menu), i);
  if (!item) return menuItemNotFoundErr;
  item->command = command;
  return noErr;
}
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex i, MenuCommand *out) {
  MenuItem *item = Item(M(menu), i);
  if (!item || !out) return menuItemNotFoundErr;
  *out = item->command;
  return noErr;
}
void SetItemMark(MenuRef menu, MenuItemIndex i, UInt16 mark) {
  if (MenuItem *item = Item(M(menu), i)) item->mark = mark;
}
void GetItemMark(MenuRef menu, MenuItemIndex i, UInt16 *mark) {
  MenuItem *item = Item(M(menu), i);
  // A missing item reads as mark 0, so the caller's variable is set either way.
  if (mark) *mark = item ? item->mark : 0;
}
void CheckMenuItem(MenuRef menu, MenuItemIndex i, Boolean checked) {
  SetItemMark(menu, i, checked ? checkMark : noMark);
}
OSErr SetMenuItemIconHandle(MenuRef menu, MenuItemIndex i, UInt8 type, Handle h) {
  MenuItem *item = Item(M(menu), i);
  if (!item) return menuItemNotFoundErr;
  void *icon = reinterpret_cast<void *>(h);
  if (type == kMenuIconRefType && icon) {
    // The new icon is acquired before the old one is released. If both are the same icon with a
    // single owner, the reverse order could free it; and when acquiring fails, the item keeps its
    // old icon.
    OSErr err = AcquireIconRef(static_cast<IconRef>(icon));
    if (err != noErr) return err;
  } else if (type == kMenuCGImageRefType && icon) {
    CGImageRetain(static_cast<CGImageRef>(icon));
  } else if (type != kMenuNoIcon && type != kMenuIconRefType && type != kMenuCGImageRefType) {
    return paramErr;
  }
  ReleaseItemIcon(*item);
  // A null handle clears the icon whatever accepted type was given, so no typed entry with a null
  // icon is stored.
  item->icon_type = icon ? type : UInt8(kMenuNoIcon);
  item->icon = icon;
  return noErr;
}
OSErr GetMenuItemIconHandle(MenuRef menu, MenuItemIndex i, UInt8 *type, Handle *h) {
  MenuItem *item = Item(M(menu), i);
  if (!item) return menuItemNotFoundErr;
  if (type) *type = item->icon_type;
  // No reference is added for the caller, so the icon may go away once the item's icon is replaced
  // or the item is deleted.
  if (h) *h = reinterpret_cast<Handle>(item->icon);
  return noErr;
}
