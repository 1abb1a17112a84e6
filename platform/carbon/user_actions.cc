// A person's actions: clicks, choices, keys, typing, pasting and closing,
// each made of the events the toolbox sends for them.
#include <vector>

#include "carbon_internal.h"

namespace tcarbon {
namespace {

// A person can act only on a control that is on the screen: shown, enabled,
// in a window that is shown.
bool Usable(Control *c) {
  // The owner is tested first, since the visible flag is read through it.
  return c->owner && c->owner->visible && IsControlVisible(Ref(c)) && IsControlEnabled(Ref(c));
}

// Characters not listed give 0, so a handler has to tell ordinary letters by the character
// parameters and not by the key code. The lower-case v is listed because TessaroPasteText sends it
// with the command key.
UInt32 VirtualKey(UInt8 ch) {
  switch (ch) {
    case kReturnCharCode: return 36;
    case kEnterCharCode: return 76;
    case kEscapeCharCode: return 53;
    case kTabCharCode: return 48;
    case kBackspaceCharCode: return 51;
    case kDeleteCharCode: return 117;
    case kLeftArrowCharCode: return 123;
    case kRightArrowCharCode: return 124;
    case kDownArrowCharCode: return 125;
    case kUpArrowCharCode: return 126;
    case kSpaceCharCode: return 49;
    case 'v': return 9;
    default: return 0;
  }
}

// Sends a key press as a down event and an up event, and returns the status of the down event
// only. The n units in chars are one keystroke, which may be a surrogate pair or a letter with its
// accents.
OSStatus SendKey(Window *w, const UniChar *chars, CFIndex n, UInt32 modifiers) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &e);
  // Text outside ASCII, or of more than one unit, is given as a question mark here and so gets key
  // code 0; the Unicode parameter carries the real text.
  char mac = (n == 1 && chars[0] < 0x80) ? char(chars[0]) : '?';
  UInt32 code = VirtualKey(UInt8(mac));
  SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &mac);
  SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof code, &code);
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, ByteCount(n * sizeof(UniChar)), chars);
  // Keys go to the control with the focus, or to the window itself when no control has it.
  EventTargetRef target = w->focus ? TargetRef(w->focus->target) : TargetRef(w->target);
  OSStatus result = SendEventToEventTarget(e, target);
  ReleaseEvent(e);
  // A person's key comes up again, where the focus is then.
  if (IsLiveWindow(Ref(w))) {
    EventRef up = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyUp, 0, 0, &up);
    SetEventParameter(up, kEventParamKeyMacCharCodes, typeChar, 1, &mac);
    SetEventParameter(up, kEventParamKeyCode, typeUInt32, sizeof code, &code);
    SetEventParameter(up, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    // The focus is looked up afresh, because the key may have moved it, as Tab does.
    SendEventToEventTarget(up, w->focus ? TargetRef(w->focus->target) : TargetRef(w->target));
    ReleaseEvent(up);
  }
  return result;
}

OSStatus SendHit(Control *c, ControlPartCode part) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &e);
  ControlRef ref = Ref(c);
  UInt32 modifiers = 0;
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
  SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  OSStatus result = SendEventToEventTarget(e, TargetRef(c->target));
  ReleaseEvent(e);
  return result;
}

// The click itself; false when a handler took it (no tracking follows).
bool SendClick(Control *c) {
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlClick, 0, 0, &e);
  ControlRef ref = Ref(c);
  UInt32 modifiers = 0;
  // The click lands in the middle of the control: bounds of top 10, left 10, bottom 30, right 90
  // give the point (50, 20).
  HIPoint where = CGPointMake((c->bounds.left + c->bounds.right) / 2.0,
                              (c->bounds.top + c->bounds.bottom) / 2.0);
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  SetEventParameter(e, kEventParamMouseLocation, typeHIPoint, sizeof where, &where);
  OSStatus result = SendEventToEventTarget(e, TargetRef(c->target));
  ReleaseEvent(e);
  // Only an unhandled click goes on to tracking. A handler may also let the click pass and yet
  // dispose of the control, so that is checked too; reading the flag relies on the hold the caller
  // has on c.
  return result == eventNotHandledErr && !c->disposed;
}

// Gives the part reported with a hit. For TessaroClickControl kControlNoPart means that the
// control gets the click event but neither a new value nor a hit.
ControlPartCode PartFor(OSType kind) {
  switch (kind) {
    case kControlKindCheckBox:
    case kControlKindRadioButton: return kControlCheckBoxPart;
    case kControlKindPopupButton: return kControlMenuPart;
    case kControlKindLittleArrows: return kControlUpButtonPart;
    case kControlKindIcon:
    case kControlKindHIImageView: return kControlIconPart;
    case kControlKindStaticText:
    case kControlKindGroupBox:
    case kControlKindUserPane:
    case kControlKindSeparator:
    case kControlKindProgressBar:
    case kControlKindChasingArrows:
    case kControlKindPicture: return kControlNoPart;
    default: return kControlButtonPart;
  }
}

}  // namespace
}  // namespace tcarbon

using namespace tcarbon;

OSStatus TessaroClickControl(ControlRef ref) {
  Control *c = C(ref);
  if (!c) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  // Handlers run inside the sends below and may dispose of the control, while the code goes on
  // reading c, so the hold has to be taken before the first event.
  ControlHold hold(c);
  // An edit field answers a click by taking the focus; it gets no hit.
  if (IsEditKind(c->kind)) {
    if (!SendClick(c)) return noErr;
    return SetKeyboardFocus(Ref(c->owner), ref, kControlFocusNextPart);
  }
  // A click taken by a handler was still made, so the caller sees noErr here.
  if (!SendClick(c)) return noErr;
  ControlPartCode part = PartFor(c->kind);
  if (part == kControlNoPart) return noErr;
  if (c->kind == kControlKindCheckBox) {
    // Any value other than 0 is turned off. The value changes before the hit is sent, so a handler
    // reads the new state.
    c->value = c->value ? 0 : 1;
  } else if (c->kind == kControlKindRadioButton) {
    c->value = 1;
    if (c->parent && c->parent->kind == kControlKindRadioGroup) {
      Control *g = c->parent;
      SInt32 index = 0, n = 0;
      // Only radio buttons are counted, so other children do not shift the numbers. Clicking B in
      // a group of A and B sets A to 0, leaves n and index at 2, and makes the group's value 2.
      for (Control *k : g->children) {
        if (k->kind != kControlKindRadioButton) continue;
        ++n;
        if (k == c) index = n;
        else k->value = 0;
      }
      g->value = index;
      // Keeps the group's value within its range when the maximum was set too low for its buttons.
      if (g->maximum < index) g->maximum = index;
    }
  }
  SendHit(c, part);
  return noErr;
}

// Picks an item, numbered from 1, in a radio group, a tab control or a pop-up menu; other kinds
// give paramErr. Range and enabled state are checked before the click, so a refused choice sends
// no events.
OSStatus TessaroChooseItem(ControlRef ref, SInt32 item) {
  Control *c = C(ref);
  if (!c) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  ControlHold hold(c);
  if (c->kind == kControlKindRadioGroup) {
    std::vector<Control *> buttons;
    for (Control *k : c->children)
      if (k->kind == kControlKindRadioButton) buttons.push_back(k);
    if (!buttons.empty()) {
      if (item < 1 || size_t(item) > buttons.size()) return paramErr;
      // Choosing in a group is a click on that button, which also checks that the button itself is
      // shown and enabled and updates the group's value.
      return TessaroClickControl(Ref(buttons[size_t(item - 1)]));
    }
    // A group without button children has only its own range to go by.
    if (item < c->minimum || item > c->maximum) return paramErr;
    if (!SendClick(c)) return noErr;
    c->value = item;
    SendHit(c, kControlRadioGroupPart);
    return noErr;
  }
  if (c->kind == kControlKindTabs) {
    if (item < 1 || item > c->maximum) return paramErr;
    if (!TabEnabled(c, item)) return errControlHiddenOrDisabled;
    if (!SendClick(c)) return noErr;
    c->value = item;
    c->draws++;
    // The action procedure gets the tab number as its part code. It may dispose of the control,
    // hence the check before the hit.
    if (c->action) c->action(ref, ControlPartCode(item));
    if (!c->disposed) SendHit(c, ControlPartCode(item));
    return noErr;
  }
  if (c->kind != kControlKindPopupButton) return paramErr;
  MenuRef menu = c->menu;
  if (!menu || item < 1 || item > CountMenuItems(menu)) return paramErr;
  MenuItemAttributes attrs = 0;
  GetMenuItemAttributes(menu, MenuItemIndex(item), &attrs);
  // Disabled, hidden and separator items cannot be picked: item 3 of a menu made of Paper, Detail
  // and a separator is refused although it is in range.
  if (!IsMenuItemEnabled(menu, MenuItemIndex(item)) || (attrs & (kMenuItemAttrHidden | kMenuItemAttrSeparator)))
    return errControlHiddenOrDisabled;
  if (!SendClick(c)) return noErr;
  c->value = item;
  if (c->maximum < item) c->maximum = item;
  MenuCommand command = 0;
  // The command is read before the hit, while no hit handler has had a chance to change the menu.
  GetMenuItemCommandID(menu, MenuItemIndex(item), &command);
  SendHit(c, kControlMenuPart);
  // The command follows the hit, and only if the item has one and the hit handler left the control
  // alive.
  if (command && !c->disposed)
    SendCommand(TargetRef(c->target), command, kHICommandFromMenu, nullptr, menu, MenuItemIndex(item));
  return noErr;
}

// Stands for holding an arrow down: one click, the action procedure once for each step, and one
// hit at the end. The value is not changed here but left to the action procedure. With 0 steps the
// click and the hit are still sent, and the steps end early if the control is disposed of.
OSStatus TessaroClickArrows(ControlRef ref, ControlPartCode part, SInt32 steps) {
  Control *c = C(ref);
  if (!c) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  ControlHold hold(c);
  if (!SendClick(c)) return noErr;
  for (SInt32 i = 0; i < steps && !c->disposed; ++i)
    if (c->action) c->action(ref, part);
  if (!c->disposed) SendHit(c, part);
  return noErr;
}

OSStatus TessaroPressKey(WindowRef window, UInt8 ch, UInt32 modifiers) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  // Only the window has to be shown; whether the control with the focus is enabled is not looked
  // at.
  if (!w->visible) return errControlHiddenOrDisabled;
  UniChar u = ch;
  return SendKey(w, &u, 1, modifiers);
}

OSStatus TessaroTypeText(ControlRef ref, const char *utf8) {
  Control *c = C(ref);
  if (!c || !utf8 || !IsEditKind(c->kind)) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  ControlHold hold(c);
  Window *w = c->owner;
  // The focus is moved only if the control does not have it yet, and an error there ends the call
  // before any key is sent.
  if (w->focus != c) {
    OSStatus err = SetKeyboardFocus(Ref(w), ref, kControlFocusNextPart);
    if (err != noErr) return err;
  }
  CFStringRef s = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
  if (!s) return paramErr;
  CFIndex len = CFStringGetLength(s);
  // A handler may dispose of the control or the window in the middle of the text; the rest is then
  // dropped and the call still returns noErr. SendKey looks up the focus for each key, so if a
  // handler moves it, the following characters go to the new place.
  for (CFIndex i = 0; i < len && !c->disposed && IsLiveWindow(Ref(w));) {
    CFRange r = CFStringGetRangeOfComposedCharactersAtIndex(s, i);
    if (r.length <= 0) r = CFRangeMake(i, 1);
    // One composed character is one key press, so an accented letter made of two units arrives in
    // a single event.
    std::vector<UniChar> chars(size_t(r.length));
    CFStringGetCharacters(s, r, chars.data());
    SendKey(w, chars.data(), r.length, 0);
    i = r.location + r.length;
  }
  CFRelease(s);
  return noErr;
}

OSStatus TessaroPasteText(ControlRef ref, const char *utf8) {
  Control *c = C(ref);
  if (!c || !utf8 || !IsEditKind(c->kind)) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  CFStringRef s = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
  if (!s) return paramErr;
  std::vector<UniChar> chars(size_t(CFStringGetLength(s)));
  CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), chars.data());
  CFRelease(s);
  // The text replaces what was on the clipboard and stays there after the paste. The scrap is
  // cleared before its reference is fetched, because clearing makes older references invalid.
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, 0, Size(chars.size() * sizeof(UniChar)), chars.data());
  ControlHold hold(c);
  Window *w = c->owner;
  if (w->focus != c) {
    OSStatus err = SetKeyboardFocus(Ref(w), ref, kControlFocusNextPart);
    // By now the clipboard has already changed, even though nothing was pasted.
    if (err != noErr) return err;
  }
  UniChar v = 'v';
  // Nothing is inserted here: the text gets into the control only through whatever handles the
  // command-V key.
  return SendKey(w, &v, 1, cmdKey);
}

OSStatus TessaroCloseWindow(WindowRef window) {
  Window *w = W(window);
  if (!w) return errInvalidWindowRef;
  if (!w->visible) return errControlHiddenOrDisabled;
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &e);
  SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  // Only the close event is sent; this function does not dispose of the window itself, and the
  // caller gets the handler's status.
  OSStatus result = SendEventToEventTarget(e, GetWindowEventTarget(window));
  ReleaseEvent(e);
  return result;
}

OSStatus TessaroDataBrowserClickItem(ControlRef ref, DataBrowserItemID item, UInt32 modifiers) {
  Control *c = C(ref);
  if (!c || c->kind != kControlKindDataBrowser) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  return BrowserClick(c, item, modifiers, false);
}

OSStatus TessaroDataBrowserDoubleClickItem(ControlRef ref, DataBrowserItemID item) {
  Control *c = C(ref);
  if (!c || c->kind != kControlKindDataBrowser) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  // A double click carries no modifiers; the last argument is what sets it apart from the single
  // click above.
  return BrowserClick(c, item, 0, true);
}

OSStatus TessaroDataBrowserToggleContainer(ControlRef ref, DataBrowserItemID item) {
  Control *c = C(ref);
  if (!c || c->kind != kControlKindDataBrowser) return paramErr;
  if (!Usable(c)) return errControlHiddenOrDisabled;
  return BrowserToggle(c, item);
}

OSStatus TessaroDataBrowserCopyCellText(ControlRef ref, DataBrowserItemID item,
                                        DataBrowserPropertyID property, CFStringRef *out) {
  Control *c = C(ref);
  if (!c || c->kind != kControlKindDataBrowser || !out) return paramErr;
  // Reading a cell is held to the same rule as clicking: the text can be had only while the list
  // is shown and enabled in a visible window.
  if (!Usable(c)) return errControlHiddenOrDisabled;
  return BrowserCellText(c, item, property, out);
}
