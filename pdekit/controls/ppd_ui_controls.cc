// PPD options in controls: filling pop-up menus and check boxes, writing a
// control's choice into the ticket, and disabling ruled-out menu items.
#include <cups/ppd.h>

#include <cstring>

#include "control_utils.h"
#include "ppd_ui_option.h"
#include "ppd_ui_option_internal.h"
#include "store/ticket_access.h"

using namespace ppduioption;

namespace {

// A control whose kind cannot be read gives 0, so a comparison with one of the expected kinds
// fails and the caller refuses it.
OSType KindOf(ControlRef control) {
  ControlKind kind = {0, 0};
  if (GetControlKind(control, &kind) != noErr) return 0;
  return kind.kind;
}

// Gives NULL both without a session and when the session yields no PPD, so callers need one check.
// The PPD is only looked at through this pointer; no function here closes it.
ppd_file_t *PPDOf(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  if (session) GetPPDReference(session, &ppd);
  return ppd;
}

// A record of keyword from the session's PPD into *fresh.
OSStatus MakeFresh(CFStringRef keyword, PMPrintSession session, PPDUIOption *fresh) {
  // The record is zeroed before any check, and SetupPPDUIOption leaves it empty when it fails. So
  // after an error the caller has nothing to clear, and only a successful return needs
  // ClearPPDUIOption.
  std::memset(fresh, 0, sizeof *fresh);
  ppd_file_t *ppd = PPDOf(session);
  if (ppd == nullptr) return kPPDUIOptionNoPPD;
  // Room for 41 bytes of UTF-8 and the terminator. A keyword that does not fit is refused as a bad
  // argument, not cut, since a cut one could name another option.
  char key[42];
  if (!KeywordToUTF8(keyword, key, sizeof key)) return kPPDUIOptionBadArgument;
  if (!SetupPPDUIOption(fresh, ppd, key, session)) return kPPDUIOptionNoSuchOption;
  return kPPDUIOptionNoError;
}

// The given record, or a temporary one from the session's PPD in *temp.
OSStatus RecordFor(CFStringRef keyword, PPDUIOption *option, PMPrintSession session, PPDUIOption *temp,
                   PPDUIOption **use) {
  *use = option;
  // With a given record *temp stays uninitialised. Callers may therefore clear it only when *use
  // points to it, which is why they compare the two addresses. After an error *use is NULL.
  if (option) return kPPDUIOptionNoError;
  OSStatus status = MakeFresh(keyword, session, temp);
  if (status == kPPDUIOptionNoError) *use = temp;
  return status;
}

// False for NULL, for text that does not fit with its terminator, and for empty text.
bool FitsUTF8(CFStringRef text, char *out, size_t size) {
  return text && CFStringGetCString(text, out, static_cast<CFIndex>(size), kCFStringEncodingUTF8) && out[0] != '\0';
}

// The radio-group and check-box road: the fresh record's choice of item index
// into the ticket, marked in the PPD.
OSStatus WriteMarkedChoice(CFStringRef keyword, SInt32 index, PPDUIOption *option, PMPrintSession session) {
  // The choice comes from a new record of the PPD, not from the caller's record, which only
  // receives the index. An item appended to the caller's record alone is thus out of range here:
  // with two PPD choices, index 2 gives kPPDUIOptionOutOfRange.
  PPDUIOption fresh;
  OSStatus status = MakeFresh(keyword, session, &fresh);
  if (status != kPPDUIOptionNoError) return status;
  CFStringRef choice = PPDUIOptionIndexToKey(&fresh, index);
  if (choice == nullptr) {
    ClearPPDUIOption(&fresh);
    return kPPDUIOptionOutOfRange;
  }
  option->currentIndex = static_cast<SInt16>(index);
  CFMutableDictionaryRef dict = GetPPDDict(session);
  if (dict == nullptr) {
    ClearPPDUIOption(&fresh);
    return kPPDUIOptionNoTicket;
  }
  // The choice string belongs to the fresh record, so both the ticket and the PPD mark must be
  // written before that record is cleared.
  CFDictionarySetValue(dict, keyword, choice);
  char key[42];
  char value[42];
  ppd_file_t *ppd = PPDOf(session);
  // Marking is left out when the choice is marked already or when a string does not fit its
  // buffer. The ticket has been written by then and the status is still no error.
  if (FitsUTF8(keyword, key, sizeof key) && FitsUTF8(choice, value, sizeof value) && !ppdIsMarked(ppd, key, value))
    ppdMarkOption(ppd, key, value);
  ClearPPDUIOption(&fresh);
  return kPPDUIOptionNoError;
}

}  // namespace

extern "C" {

// Refills the pop-up in place: an existing menu is emptied and reused, a missing one is created.
// The control's value is not set here; SetPopupMenuDefaultWithPPDOption does that afterwards, once
// the new range is in force.
OSStatus RebuildPopupMenuWithPPDOption(ControlRef popup, const PPDUIOption *option) {
  if (popup == nullptr || option == nullptr) return paramErr;
  if (KindOf(popup) != kControlKindPopupButton) return paramErr;
  MenuRef menu = nullptr;
  GetPopupButtonMenuRef(popup, &menu);
  if (menu == nullptr) {
    OSStatus status = CreateNewMenu(0, 0, &menu);
    if (status != noErr) return status;
    SetControlPopupMenuHandle(popup, menu);
    ReleaseMenu(menu);  // the pop-up keeps it
  } else {
    UInt16 count = CountMenuItems(menu);
    if (count > 0) DeleteMenuItems(menu, 1, count);
  }
  // One menu item is added per record item, hidden ones and separators included. This keeps menu
  // item = record index + 1, on which setting the default, reading the choice back and disabling
  // items all rely. Leaving out a hidden item would shift the choices behind it.
  for (SInt16 i = 0; option->items && i < option->itemCount; ++i) {
    const PPDUIOptionItem &item = option->items[i];
    bool separator = EqualIgnoringCase(item.choice, CFSTR("--Separator--"));
    MenuItemIndex added = 0;
    // kMenuItemAttrIgnoreMeta keeps a display name that begins with a dash an ordinary item; only
    // the "--Separator--" choice becomes a dividing line. An error here ends the filling with the
    // items added so far left in the menu.
    OSStatus status = AppendMenuItemTextWithCFString(
        menu, item.displayName ? item.displayName : CFSTR(""),
        separator ? kMenuItemAttrSeparator : kMenuItemAttrIgnoreMeta, 0, &added);
    if (status != noErr) return status;
    if (item.hidden)
      ChangeMenuItemAttributes(menu, added, kMenuItemAttrHidden, 0);
    else
      ChangeMenuItemAttributes(menu, added, 0, kMenuItemAttrHidden);
  }
  SetControl32BitMinimum(popup, 1);
  SetControl32BitMaximum(popup, option->itemCount);
  return noErr;
}

OSStatus SetPopupMenuDefaultWithPPDOption(ControlRef popup, const PPDUIOption *option) {
  if (popup == nullptr || option == nullptr) return paramErr;
  // Control values count from 1 and record indexes from 0: default index 2 selects menu item 3.
  SetControl32BitValue(popup, option->defaultIndex + 1);
  return noErr;
}

OSStatus SetCheckBoxDefaultWithPPDOption(ControlRef checkBox, const PPDUIOption *option) {
  if (checkBox == nullptr || option == nullptr) return paramErr;
  // The first choice counts as unchecked and any later default as checked, whatever the choices
  // are called.
  SetControl32BitValue(checkBox, option->defaultIndex != 0 ? 1 : 0);
  return noErr;
}

OSStatus PDECustomSetPPDItemsForControlArgument(CFStringRef keyword, OSType kind, ControlRef control,
                                                PPDUIOption *option, PMPrintSession session) {
  // A keyword is needed only when no record is given, because the temporary record is then made
  // from it.
  if (control == nullptr || (option == nullptr && keyword == nullptr)) return kPPDUIOptionBadArgument;
  // Other kinds of control are left alone without an error, so a caller can pass them through
  // here.
  if (kind != kControlKindPopupButton && kind != kControlKindCheckBox) return kPPDUIOptionNoError;
  PPDUIOption temp;
  PPDUIOption *use = nullptr;
  OSStatus status = RecordFor(keyword, option, session, &temp, &use);
  if (status != kPPDUIOptionNoError) return status;
  if (kind == kControlKindPopupButton) {
    status = RebuildPopupMenuWithPPDOption(control, use);
    if (status == noErr) status = SetPopupMenuDefaultWithPPDOption(control, use);
  } else {
    status = SetCheckBoxDefaultWithPPDOption(control, use);
  }
  if (use == &temp) ClearPPDUIOption(&temp);
  return status;
}

// Unlike the radio group and check box, this uses the caller's record itself when there is one, so
// items appended to it can be written to the ticket too.
OSStatus PDECustomSetJobTicketWithPopupButtonArgument(CFStringRef keyword, ControlRef popup, PPDUIOption *option,
                                                      PMPrintSession session) {
  if (keyword == nullptr || popup == nullptr) return kPPDUIOptionBadArgument;
  if (KindOf(popup) != kControlKindPopupButton) return kPPDUIOptionBadArgument;
  PPDUIOption temp;
  PPDUIOption *use = nullptr;
  OSStatus status = RecordFor(keyword, option, session, &temp, &use);
  if (status != kPPDUIOptionNoError) return status;
  SInt32 index = GetControl32BitValue(popup) - 1;
  // A value of 0, meaning no item is selected, becomes -1 and is refused; neither the record nor
  // the ticket is changed.
  if (index < 0 || index >= use->itemCount) {
    status = kPPDUIOptionOutOfRange;
  } else {
    use->currentIndex = static_cast<SInt16>(index);
    CFStringRef choice = use->items[index].choice;
    // The pop-up only writes the ticket; the PPD's marked choices stay.
    if (choice) {
      CFMutableDictionaryRef dict = GetPPDDict(session);
      if (dict)
        CFDictionarySetValue(dict, keyword, choice);
      else
        status = kPPDUIOptionNoTicket;
    }
  }
  if (use == &temp) ClearPPDUIOption(&temp);
  return status;
}

OSStatus PDECustomSetJobTicketWithRadioButtonArgument(CFStringRef keyword, ControlRef radioGroup,
                                                      PPDUIOption *option, PMPrintSession session) {
  if (keyword == nullptr || radioGroup == nullptr || option == nullptr) return kPPDUIOptionBadArgument;
  if (KindOf(radioGroup) != kControlKindRadioGroup) return kPPDUIOptionBadArgument;
  SInt32 index = GetControl32BitValue(radioGroup) - 1;
  // A group without a selected button has value 0, which gives -1; it is taken as the first
  // choice.
  if (index < 0) index = 0;
  return WriteMarkedChoice(keyword, index, option, session);
}

OSStatus PDECustomSetJobTicketWithCheckboxArgument(CFStringRef keyword, ControlRef checkBox, PPDUIOption *option,
                                                   PMPrintSession session) {
  if (keyword == nullptr || checkBox == nullptr || option == nullptr) return kPPDUIOptionBadArgument;
  if (KindOf(checkBox) != kControlKindCheckBox) return kPPDUIOptionBadArgument;
  // The value is the index itself, with nothing subtracted: unchecked 0 writes the first choice
  // and checked 1 the second, in line with SetCheckBoxDefaultWithPPDOption.
  SInt32 index = GetControl32BitValue(checkBox);
  if (index < 0) index = 0;
  return WriteMarkedChoice(keyword, index, option, session);
}

// Items are only disabled here, never enabled again, so the state left by an earlier call stays
// until the menu is rebuilt or changed elsewhere.
OSStatus DisableMenuItemsWithInstallableOption(MenuRef menu, const PPDUIOption *option, PMPrintSession session) {
  if (menu == nullptr || option == nullptr) return paramErr;
  ppd_file_t *ppd = PPDOf(session);
  if (ppd == nullptr) return kPPDUIOptionNoPPD;
  CFDictionaryRef installed = CreatePPDInstallableOptionDict(ppd);
  CFArrayRef constraints = CreatePPDConstraintsArray(ppd);
  if (installed && constraints) {
    for (CFIndex i = 0; i < CFArrayGetCount(constraints); ++i) {
      CFDictionaryRef c = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(constraints, i));
      auto text = [c](CFStringRef name) { return static_cast<CFStringRef>(CFDictionaryGetValue(c, name)); };
      CFStringRef option1 = text(CFSTR("option1"));
      CFStringRef current = option1 ? static_cast<CFStringRef>(CFDictionaryGetValue(installed, option1)) : nullptr;
      // A constraint counts when its first half matches the installed choice and its second half
      // names this option. With "Finisher" installed as "None", the constraint Finisher None /
      // StapleSet True disables "True" in the StapleSet menu: index 1 gives menu item 2. A missing
      // entry never compares equal, so an incomplete constraint is skipped.
      if (!EqualIgnoringCase(current, text(CFSTR("choice1")))) continue;
      if (!EqualIgnoringCase(text(CFSTR("option2")), option->keyword)) continue;
      // A choice that names no visible item gives item 0: the whole menu.
      SInt32 item = PPDUIOptionKeyToIndex(option, text(CFSTR("choice2"))) + 1;
      DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
    }
  }
  // Each is released by itself, as one may exist when the other could not be made.
  if (installed) CFRelease(installed);
  if (constraints) CFRelease(constraints);
  return noErr;
}

}  // extern "C"
