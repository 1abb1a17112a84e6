// Finding controls and table rows, items of pop-ups and radio groups, and
// writing a control's choice into the ticket.
#include "core/pde_core.h"
#include "ruleeval_internal.h"
#include "store/store_context.h"

#include <cstring>

namespace ruleeval {

// Locates the controls and table rows that rules refer to, handles the items of pop-ups and radio
// groups alike, and writes a control's choice into the ticket. A control is found from its window,
// the panel signature and an id. The item functions take the control's kind from the caller and
// number items from 1; a kind other than pop-up or radio group has no items. Nothing is remembered
// between calls, so each answer reflects the control's state at that moment.
OSType PanelSignature(PMPrintSession session) {
  OSType code = PDECoreGetPanelCreator(PDECoreGetPanelKeyArgument(session));
  if (code == 0) code = PDECoreGetPanelCreator(PDECoreGetBundleName());
  return code;
}

ControlRef FindControl(WindowRef window, OSType signature, SInt32 id) {
  if (window == nullptr || id == 0) return nullptr;
  ControlID cid = {signature, id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &cid, &control) != noErr) return nullptr;
  return control;
}

OSType KindOf(ControlRef control) {
  ControlKind kind = {0, 0};
  // A kind of 0 matches neither item kind, so CountItems then reports no items.
  if (control == nullptr || GetControlKind(control, &kind) != noErr) return 0;
  return kind.kind;
}

CFStringRef NewString(const char *utf8) {
  // The caller releases the result, which is also NULL when the bytes are not valid UTF-8.
  return utf8 ? CFStringCreateWithCString(kCFAllocatorDefault, utf8, kCFStringEncodingUTF8) : nullptr;
}

bool SameKeyword(const char *keyword, const char *name) {
  // Two NULLs do not count as the same keyword.
  return keyword != nullptr && name != nullptr && std::strcmp(keyword, name) == 0;
}

bool SameKeyword(CFStringRef keyword, const char *name) {
  std::string text;
  return name != nullptr && tessaro::ToUTF8(keyword, &text) && text == name;
}

bool ConditionOperatorHolds(SInt32 op, SInt32 current, SInt32 v, bool same) {
  // With v 3 and current 3, both or-equal forms hold while IDENT_GRT and IDENT_LST fail. Only the
  // equality operators look at same, and they ignore the two numbers.
  switch (op) {
    case IDENT_EQU: return same;
    case IDENT_NEQU: return !same;
    case IDENT_GRT: return v > current;
    case IDENT_LST: return v < current;
    case IDENT_GRTEQ:
    case IDENT_GRTEQ2: return v >= current;
    case IDENT_LSTEQ:
    case IDENT_LSTEQ2: return v <= current;
    default: return false;
  }
}

const _KEYTABLE_UICST_PPD *FindKeyRowWithControl(const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                                 const char *name, WindowRef window, OSType signature,
                                                 ControlRef *control) {
  // Cleared before the argument checks, so the caller finds NULL after every failed search.
  if (control) *control = nullptr;
  if (keyRows == nullptr || name == nullptr) return nullptr;
  for (SInt32 i = 0; i < keyCount; ++i) {
    if (!SameKeyword(keyRows[i].keyword, name)) continue;
    ControlRef found = FindControl(window, signature, keyRows[i].controlID);
    // A keyword may have several rows; one whose control this window lacks does not hide a later
    // row whose control is there.
    if (found == nullptr) continue;
    if (control) *control = found;
    return &keyRows[i];
  }
  return nullptr;
}

const _KEYTABLE_UICST_PPD *FindKeyRowByID(const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, SInt32 id) {
  if (keyRows == nullptr) return nullptr;
  for (SInt32 i = 0; i < keyCount; ++i)
    if (keyRows[i].controlID == id) return &keyRows[i];
  return nullptr;
}

// The result points into the caller's array, so changes made through it change the table itself.
ControlTableRow *FindControlRow(ControlTableRow rows[], SInt32 rowCount, SInt32 id) {
  if (rows == nullptr) return nullptr;
  for (SInt32 i = 0; i < rowCount; ++i)
    if (rows[i].controlID == id) return &rows[i];
  return nullptr;
}

void DisableRelated(WindowRef window, OSType signature, const _KEYTABLE_UICST_PPD *keyRow) {
  if (keyRow == nullptr || keyRow->related == nullptr) return;
  SInt32 n = keyRow->related->count;
  if (n > kRelatedIDMax) n = kRelatedIDMax;
  for (SInt32 i = 0; i < n; ++i) {
    SInt32 id = keyRow->related->ids[i];
    // A zero is a gap, not the end: ids 5, 0, 7 with count 3 disable controls 5 and 7.
    if (id == 0) continue;
    if (ControlRef control = FindControl(window, signature, id)) DisableControl(control);
  }
}

OSStatus WriteTicket(const ControlTableRow *row, ControlRef control, PMPrintSession session) {
  if (row == nullptr || control == nullptr || row->key == nullptr) return paramErr;
  // The table row's kind chooses the writer, not the kind the control itself reports.
  switch (row->kind) {
    case kControlKindPopupButton:
      return PDECustomSetJobTicketWithPopupButtonArgument(row->key, control, row->option, session);
    case kControlKindRadioGroup:
      return PDECustomSetJobTicketWithRadioButtonArgument(row->key, control, row->option, session);
    case kControlKindCheckBox:
      return PDECustomSetJobTicketWithCheckboxArgument(row->key, control, row->option, session);
    default:
      // Also noErr, so the status does not tell the caller that nothing was written.
      return noErr;
  }
}

namespace {

MenuRef MenuOf(ControlRef control) { return control ? GetControlPopupMenuHandle(control) : nullptr; }

ControlRef Button(ControlRef group, SInt32 item) {
  ControlRef button = nullptr;
  // The range is checked before the cast to 16 bits; item 65537 would otherwise wrap round to
  // button 1.
  if (item < 1 || item > 0xFFFF || GetIndexedSubControl(group, static_cast<UInt16>(item), &button) != noErr)
    return nullptr;
  return button;
}

}  // namespace

SInt32 CountItems(ControlRef control, OSType kind) {
  if (control == nullptr) return 0;
  if (kind == kControlKindPopupButton) {
    MenuRef menu = MenuOf(control);
    return menu ? CountMenuItems(menu) : 0;
  }
  if (kind == kControlKindRadioGroup) {
    UInt16 children = 0;
    if (CountSubControls(control, &children) != noErr) return 0;
    SInt32 maximum = GetControl32BitMaximum(control);
    // The smaller number wins: a maximum of 3 with 5 subcontrols gives 3 items, and a maximum of 5
    // with 3 subcontrols also gives 3.
    return maximum < children ? maximum : children;
  }
  return 0;
}

bool IsItemEnabled(ControlRef control, OSType kind, SInt32 item) {
  // This also covers a NULL control, a missing menu and other kinds, since their count is 0 and no
  // item number passes.
  if (item < 1 || item > CountItems(control, kind)) return false;
  if (kind == kControlKindPopupButton) return IsMenuItemEnabled(MenuOf(control), static_cast<MenuItemIndex>(item));
  // A button's own state: a greyed-out group greys its buttons only latently.
  ControlRef button = Button(control, item);
  // Stays false when the button cannot be fetched.
  Boolean own = false;
  if (button != nullptr) HIViewIsEnabled(button, &own);
  return own;
}

void DisableItem(ControlRef control, OSType kind, SInt32 item) {
  // Items that are out of range or already disabled are left alone, so repeated calls do no harm.
  if (!IsItemEnabled(control, kind, item)) return;
  if (kind == kControlKindPopupButton) {
    DisableMenuItem(MenuOf(control), static_cast<MenuItemIndex>(item));
  } else if (ControlRef button = Button(control, item)) {
    DisableControl(button);
  }
}

namespace {

// An enabled item a person can pick: hidden menu items (custom media types
// set to "NoSetting") and separators are never chosen in place of a choice.
bool IsSelectable(ControlRef control, OSType kind, SInt32 item) {
  if (!IsItemEnabled(control, kind, item)) return false;
  if (kind != kControlKindPopupButton) return true;
  // Preset to 0, so an item whose attributes cannot be read counts as neither hidden nor a
  // separator.
  MenuItemAttributes attributes = 0;
  GetMenuItemAttributes(MenuOf(control), static_cast<MenuItemIndex>(item), &attributes);
  return (attributes & (kMenuItemAttrHidden | kMenuItemAttrSeparator)) == 0;
}

}  // namespace

SInt32 FirstEnabledItem(ControlRef control, OSType kind) {
  SInt32 n = CountItems(control, kind);
  // For a menu of a disabled item, a separator, a hidden item and an enabled one, the result is 4.
  for (SInt32 i = 1; i <= n; ++i)
    if (IsSelectable(control, kind, i)) return i;
  return 0;
}

SInt32 CountEnabledItems(ControlRef control, OSType kind) {
  // Counts what FirstEnabledItem could return, so hidden items and separators are left out: that
  // same menu has four items but counts 1.
  SInt32 n = CountItems(control, kind), enabled = 0;
  for (SInt32 i = 1; i <= n; ++i)
    if (IsSelectable(control, kind, i)) ++enabled;
  return enabled;
}

}  // namespace ruleeval
