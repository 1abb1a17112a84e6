// PPD options in controls: menus filled from an option, a person's choice
// written back into the ticket (marked in the PPD or not), bad input, and
// menu items ruled out by the installed options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control_utils.h"
#include "controls_test_support.h"
#include "ppd_ui_option.h"
#include "scripted_user.h"

using controlstest::Session;
using controlstest::TestWindow;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// The name's Copy means the caller owns the string, so it is released here once Shown has turned
// it into a std::string. CFRelease must not be given null, and text stays null if the menu hands
// back nothing.
std::string ItemText(MenuRef menu, MenuItemIndex item) {
  CFStringRef text = nullptr;
  CopyMenuItemTextAsCFString(menu, item, &text);
  std::string s = Shown(text);
  if (text) CFRelease(text);
  return s;
}

// The status of the call is dropped, so a is set to 0 first and the result is never an
// uninitialised value.
MenuItemAttributes Attributes(MenuRef menu, MenuItemIndex item) {
  MenuItemAttributes a = 0;
  GetMenuItemAttributes(menu, item, &a);
  return a;
}

// One pop-up goes through four rebuilds from the same record: two unchanged, one with an item
// hidden and one with it shown again. Menu items count from 1 and the record's items from 0, so
// items[1] in the record is item 2 in the menu.
TEST(PPDControls, PopupMenuIsRebuiltFromTheOption) {
  Session session("controls.ppd");
  TestWindow window;
  ControlRef popup = window.Add(kControlKindPopupButton, 1);
  PPDUIOption *slot = CreatePPDUIOption(session.ppd(), "TSInputSlot", session);
  ASSERT_NE(slot, nullptr);

  for (int round = 0; round < 2; ++round) {  // a second rebuild replaces, never adds
    ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, slot), 0);
    MenuRef menu = GetControlPopupMenuHandle(popup);
    ASSERT_NE(menu, nullptr);
    // The separator takes up an item of its own, which is why the count of 4 includes item 3 and
    // "Bypass & <Manual>" comes out as item 4.
    ASSERT_EQ(CountMenuItems(menu), 4);
    EXPECT_EQ(ItemText(menu, 1), "Auto Select");
    EXPECT_TRUE(Attributes(menu, 3) & kMenuItemAttrSeparator);
    EXPECT_FALSE(Attributes(menu, 2) & kMenuItemAttrSeparator);
    EXPECT_EQ(ItemText(menu, 4), "Bypass & <Manual>");  // literally
    // Without this attribute the Menu Manager may read characters such as < in an item's text as
    // formatting codes instead of showing them.
    EXPECT_TRUE(Attributes(menu, 4) & kMenuItemAttrIgnoreMeta);
    // A pop-up's value is the index of its chosen menu item, so its range has to run from 1 to the
    // item count. With a smaller maximum the last items could not be held as a value.
    EXPECT_EQ(GetControl32BitMinimum(popup), 1);
    EXPECT_EQ(GetControl32BitMaximum(popup), 4);
  }
  // An item hidden later is hidden in the next rebuild, and shown again after.
  slot->items[1].hidden = true;
  ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, slot), 0);
  // The menu is fetched again after the rebuild instead of reusing an earlier MenuRef, so the
  // check does not depend on the rebuild keeping the same menu object.
  EXPECT_TRUE(Attributes(GetControlPopupMenuHandle(popup), 2) & kMenuItemAttrHidden);
  slot->items[1].hidden = false;
  ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, slot), 0);
  EXPECT_FALSE(Attributes(GetControlPopupMenuHandle(popup), 2) & kMenuItemAttrHidden);

  ControlRef checkBox = window.Add(kControlKindCheckBox, 2);
  // A control of another kind, a missing control and a missing record are each refused with the
  // system's paramErr, not with one of the kPPDUIOption codes that the ticket writers return.
  EXPECT_EQ(RebuildPopupMenuWithPPDOption(checkBox, slot), paramErr);
  EXPECT_EQ(RebuildPopupMenuWithPPDOption(nullptr, slot), paramErr);
  EXPECT_EQ(RebuildPopupMenuWithPPDOption(popup, nullptr), paramErr);
  DeletePPDUIOption(slot);
}

// Controls take the option's default: pop-ups default + 1, check boxes on
// when the default is not item 0; with or without a record at hand.
TEST(PPDControls, ControlsShowTheDefault) {
  Session session("controls.ppd");
  TestWindow window;
  struct Case {
    const char *keyword;
    OSType kind;
    // False passes a null record, so the call has to find the option by its keyword in the
    // session.
    bool withRecord;
    SInt32 value;
    // For a pop-up this is the number of menu items, such as 3 for Binding; for a check box it is
    // 1.
    SInt32 maximum;
  } cases[] = {
      {"Binding", kControlKindPopupButton, false, 1, 3},
      {"TSInputSlot", kControlKindPopupButton, true, 1, 4},
      {"PageSize", kControlKindPopupButton, false, 1, 3},
      {"Punch", kControlKindCheckBox, false, 1, 1},
      {"Staple", kControlKindCheckBox, true, 0, 1},
  };
  // The controls share one window, so the counter gives each its own id.
  SInt32 id = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    ControlRef control = window.Add(c.kind, id++);
    // The check box starts in the opposite state, so a call that leaves it alone fails the test.
    // Punch expects 1 and starts at 0; Staple expects 0 and starts at 1.
    if (c.kind == kControlKindCheckBox) SetControl32BitValue(control, 1 - c.value);
    PPDUIOption *option = c.withRecord ? CreatePPDUIOption(session.ppd(), c.keyword, session) : nullptr;
    ASSERT_EQ(PDECustomSetPPDItemsForControlArgument(OwnedString(c.keyword).get(), c.kind, control, option, session),
              0);
    EXPECT_EQ(GetControl32BitValue(control), c.value);
    EXPECT_EQ(GetControl32BitMaximum(control), c.maximum);
    // Rows without a record pass null here, so the test relies on DeletePPDUIOption accepting it.
    DeletePPDUIOption(option);
  }
  // Other kinds: nothing.
  ControlRef text = window.Add(kControlKindStaticText, id++);
  // A kind that takes no items counts as success, even with a valid keyword, while an unknown
  // option on a pop-up is an error.
  EXPECT_EQ(PDECustomSetPPDItemsForControlArgument(CFSTR("Binding"), kControlKindStaticText, text, nullptr, session), 0);
  EXPECT_EQ(PDECustomSetPPDItemsForControlArgument(CFSTR("NoSuchOption"), kControlKindPopupButton,
                                                   window.Add(kControlKindPopupButton, id++), nullptr, session),
            kPPDUIOptionNoSuchOption);
}

// A person picks an item; the writer puts the choice into the ticket. The
// pop-up leaves the PPD's marked choice alone, radio groups and check boxes
// mark it.
TEST(PPDControls, ChosenItemGoesIntoTheTicket) {
  struct Case {
    const char *keyword;
    OSType kind;
    SInt32 item;  // the item the person chooses (check boxes: the state)
    const char *ticket;
    // The choice marked in the PPD after the write. In the first row the ticket gets "Top" while
    // the mark stays at "Left"; MediaType has no marked choice to begin with, hence the empty
    // string.
    const char *marked;
  } cases[] = {
      {"Binding", kControlKindPopupButton, 2, "Top", "Left"},
      {"MediaType", kControlKindPopupButton, 2, "Thick", ""},
      {"Binding", kControlKindRadioGroup, 3, "Right", "Right"},
      {"Binding", kControlKindRadioGroup, 1, "Left", "Left"},
      {"Staple", kControlKindCheckBox, 1, "True", "True"},
      {"Punch", kControlKindCheckBox, 0, "False", "False"},
  };
  // Each case gets a fresh session and window, because Binding appears three times and an earlier
  // ticket entry or mark would hide a write that did not happen.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " item " + std::to_string(c.item));
    Session session("controls.ppd");
    TestWindow window;
    ControlRef control = window.Add(c.kind, 10);
    PPDUIOption *option = CreatePPDUIOption(session.ppd(), c.keyword, session);
    ASSERT_NE(option, nullptr);
    tessaro::carbon::Window person(window.get(), 'TSCt');
    // Starts as a failure, so that 0 can come only from the writer that was called.
    OSStatus status = -1;
    if (c.kind == kControlKindPopupButton) {
      // The menu must be filled before the person can choose from it; the rebuild also sets the
      // control's range.
      ASSERT_EQ(RebuildPopupMenuWithPPDOption(control, option), 0);
      person.Choose(10, c.item);
      status = PDECustomSetJobTicketWithPopupButtonArgument(OwnedString(c.keyword).get(), control, option, session);
    } else if (c.kind == kControlKindRadioGroup) {
      // A radio group has no menu rebuild to set its range, so it is set by hand. Its values count
      // from 1: value 3 of Binding is index 2, "Right".
      SetControl32BitMinimum(control, 1);
      SetControl32BitMaximum(control, option->itemCount);
      person.Choose(10, c.item);
      status = PDECustomSetJobTicketWithRadioButtonArgument(OwnedString(c.keyword).get(), control, option, session);
    } else {
      // Starting from the opposite state makes the person's action a real change: Staple goes from
      // 0 to 1, Punch from 1 to 0.
      SetControl32BitValue(control, 1 - c.item);
      person.SetChecked(10, c.item != 0);
      status = PDECustomSetJobTicketWithCheckboxArgument(OwnedString(c.keyword).get(), control, option, session);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(session.Ticket(c.keyword), c.ticket);
    EXPECT_EQ(session.Marked(c.keyword), c.marked);
    // The record must follow the choice too, including for the pop-up, whose mark does not move.
    // Item 2 of Binding has to leave currentIndex at 1, the index of "Top".
    EXPECT_EQ(Shown(PPDUIOptionIndexToKey(option, option->currentIndex)), c.ticket);
    DeletePPDUIOption(option);
  }
}

// Values outside the items write nothing and say so; a radio value below 1
// counts as item 0.
TEST(PPDControls, ValuesOutsideTheItems) {
  // Binding has three items, so values 1 to 3 stand for indexes 0 to 2. A pop-up value of 0 would
  // be index -1 and 4 would be index 3, both outside; a radio value of 0 or -3 is raised to index
  // 0, "Left".
  struct Case {
    OSType kind;
    SInt32 value;
    OSStatus status;
    const char *ticket;
  } cases[] = {
      {kControlKindPopupButton, 0, kPPDUIOptionOutOfRange, "<none>"},
      {kControlKindPopupButton, 4, kPPDUIOptionOutOfRange, "<none>"},
      {kControlKindPopupButton, 3, 0, "Right"},
      {kControlKindRadioGroup, 0, 0, "Left"},
      {kControlKindRadioGroup, -3, 0, "Left"},
      {kControlKindRadioGroup, 4, kPPDUIOptionOutOfRange, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    Session session("controls.ppd");
    TestWindow window;
    ControlRef control = window.Add(c.kind, 1);
    // The range has to be widened before the value is set, since a control pins its value to its
    // range and would never hold -3 or 4 otherwise.
    SetControl32BitMinimum(control, -10);  // a range wider than the option's items
    SetControl32BitMaximum(control, 10);
    SetControl32BitValue(control, c.value);
    PPDUIOption *option = CreatePPDUIOption(session.ppd(), "Binding", session);
    // Index 1 differs from the default index 0, so a record that was reset or overwritten shows up
    // below.
    option->currentIndex = 1;
    // The pop-up writer gets no record and must look the option up itself; the radio writer
    // refuses a null record, so it is given one.
    OSStatus status = c.kind == kControlKindPopupButton
                          ? PDECustomSetJobTicketWithPopupButtonArgument(CFSTR("Binding"), control, nullptr, session)
                          : PDECustomSetJobTicketWithRadioButtonArgument(CFSTR("Binding"), control, option, session);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(session.Ticket("Binding"), c.ticket);
    if (c.status != 0) {
      EXPECT_EQ(session.Marked("Binding"), "Left");
    }
    // The record must keep index 1 after a failure, and also in the pop-up rows, where it was
    // never handed over. The radio rows that succeed are left out because they write through this
    // record.
    if (c.status != 0 || c.kind == kControlKindPopupButton) {
      EXPECT_EQ(option->currentIndex, 1);
    }
    DeletePPDUIOption(option);
  }
}

TEST(PPDControls, BadInputIsRefusedWithoutChange) {
  Session session("controls.ppd");
  // A session that exists but has no PPD, which is a different case from passing a null session.
  Session noPPD(nullptr);
  TestWindow window;
  ControlRef popup = window.Add(kControlKindPopupButton, 1);
  ControlRef radio = window.Add(kControlKindRadioGroup, 2);
  ControlRef check = window.Add(kControlKindCheckBox, 3);
  // The controls hold valid values that differ from the defaults, so a refusal must come from the
  // bad argument, and a write that slipped through would show. Value 2 would give "Top" where
  // "Left" is marked, and the checked box would give "True" where "False" is.
  SetControl32BitMaximum(popup, 3);
  SetControl32BitValue(popup, 2);
  SetControl32BitMaximum(radio, 3);
  SetControl32BitValue(radio, 2);
  SetControl32BitValue(check, 1);
  PPDUIOption *binding = CreatePPDUIOption(session.ppd(), "Binding", session);
  PPDUIOption *staple = CreatePPDUIOption(session.ppd(), "Staple", session);

  // The calls run while this table is being built, from top to bottom, and share the same session,
  // controls and records. The statuses are compared afterwards, and the checks at the end cover
  // the combined effect of the whole table.
  struct Case {
    const char *name;
    OSStatus status;
    OSStatus expected;
  } cases[] = {
      {"pop-up without keyword", PDECustomSetJobTicketWithPopupButtonArgument(nullptr, popup, binding, session),
       kPPDUIOptionBadArgument},
      {"pop-up without control", PDECustomSetJobTicketWithPopupButtonArgument(CFSTR("Binding"), nullptr, binding, session),
       kPPDUIOptionBadArgument},
      {"pop-up writer on a radio group",
       PDECustomSetJobTicketWithPopupButtonArgument(CFSTR("Binding"), radio, binding, session), kPPDUIOptionBadArgument},
      {"pop-up of an unknown option",
       PDECustomSetJobTicketWithPopupButtonArgument(CFSTR("NoSuchOption"), popup, nullptr, session),
       kPPDUIOptionNoSuchOption},
      {"pop-up without PPD", PDECustomSetJobTicketWithPopupButtonArgument(CFSTR("Binding"), popup, nullptr, noPPD),
       kPPDUIOptionNoPPD},
      {"radio without record", PDECustomSetJobTicketWithRadioButtonArgument(CFSTR("Binding"), radio, nullptr, session),
       kPPDUIOptionBadArgument},
      {"radio writer on a check box",
       PDECustomSetJobTicketWithRadioButtonArgument(CFSTR("Binding"), check, binding, session), kPPDUIOptionBadArgument},
      {"radio of an unknown option",
       PDECustomSetJobTicketWithRadioButtonArgument(CFSTR("NoSuchOption"), radio, binding, session),
       kPPDUIOptionNoSuchOption},
      {"radio without PPD", PDECustomSetJobTicketWithRadioButtonArgument(CFSTR("Binding"), radio, binding, noPPD),
       kPPDUIOptionNoPPD},
      {"check box without control", PDECustomSetJobTicketWithCheckboxArgument(CFSTR("Staple"), nullptr, staple, session),
       kPPDUIOptionBadArgument},
      {"check box writer on a pop-up", PDECustomSetJobTicketWithCheckboxArgument(CFSTR("Staple"), popup, staple, session),
       kPPDUIOptionBadArgument},
      {"check box without session", PDECustomSetJobTicketWithCheckboxArgument(CFSTR("Staple"), check, staple, nullptr),
       kPPDUIOptionNoPPD},
      {"items without control",
       PDECustomSetPPDItemsForControlArgument(CFSTR("Binding"), kControlKindPopupButton, nullptr, nullptr, session),
       kPPDUIOptionBadArgument},
      {"menu disabling without menu", DisableMenuItemsWithInstallableOption(nullptr, binding, session), paramErr},
      {"ticket update without session", UpdateTicketWithPPDOption(nullptr, binding, 0), kPPDUIOptionBadArgument},
      {"ticket update without option", UpdateTicketWithPPDOption(session, nullptr, 0), kPPDUIOptionBadArgument},
      {"ticket update without PPD", UpdateTicketWithPPDOption(noPPD, binding, 0), kPPDUIOptionNoPPD},
      {"ticket update below the items", UpdateTicketWithPPDOption(session, binding, -1), kPPDUIOptionOutOfRange},
      {"ticket update past the items", UpdateTicketWithPPDOption(session, binding, 3), kPPDUIOptionOutOfRange},
  };
  for (const Case &c : cases) EXPECT_EQ(c.status, c.expected) << c.name;
  EXPECT_EQ(session.Ticket("Binding"), "<none>");
  EXPECT_EQ(session.Ticket("Staple"), "<none>");
  EXPECT_EQ(session.Marked("Binding"), "Left");
  EXPECT_EQ(session.Marked("Staple"), "False");
  EXPECT_EQ(binding->currentIndex, 0);
  DeletePPDUIOption(binding);
  DeletePPDUIOption(staple);
}

// The ticket writer of the control records: the choice of item index, marked
// in the PPD as every ticket write but the pop-up's.
TEST(PPDControls, UpdateTicketWritesAndMarks) {
  Session session("controls.ppd");
  PPDUIOption *size = CreatePPDUIOption(session.ppd(), "PageSize", session);
  ASSERT_NE(size, nullptr);
  // These indexes count from 0, unlike control values. The default, index 0, comes last: written
  // first it would match the mark already in place, but after index 2 it has to change both ticket
  // and mark.
  for (SInt32 index : {1, 2, 0}) {
    ASSERT_EQ(UpdateTicketWithPPDOption(session, size, index), 0);
    std::string choice = Shown(PPDUIOptionIndexToKey(size, index));
    EXPECT_EQ(session.Ticket("PageSize"), choice);
    EXPECT_EQ(session.Marked("PageSize"), choice);
  }
  DeletePPDUIOption(size);
}

// Installed options rule out menu items through the PPD's constraints.
TEST(PPDControls, InstalledOptionsDisableMenuItems) {
  struct Case {
    const char *finisher;
    const char *keyword;
    // Menu item numbers, counted from 1, that must end up disabled; an empty list means nothing is
    // ruled out. With finisher "None", Binding loses item 2, "Top"; with "FS1" it loses item 3,
    // "Right".
    std::vector<MenuItemIndex> disabled;  // 0: the whole menu
  } cases[] = {
      {"None", "Binding", {2}},
      {"FS1", "Binding", {3}},
      {"None", "MediaType", {0}},  // an empty choice rules out the whole option
      {"FS1", "MediaType", {}},
      {"None", "TSInputSlot", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.finisher) + " " + c.keyword);
    Session session("controls.ppd");
    // The installed finisher has to be marked before the menu is checked, since the constraints
    // are judged against the choices marked in the session's PPD.
    session.Mark("Finisher", c.finisher);
    TestWindow window;
    ControlRef popup = window.Add(kControlKindPopupButton, 1);
    PPDUIOption *option = CreatePPDUIOption(session.ppd(), c.keyword, session);
    // The menu is newly filled for each case, so no item is still disabled from the case before.
    ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, option), 0);
    MenuRef menu = GetControlPopupMenuHandle(popup);
    ASSERT_EQ(DisableMenuItemsWithInstallableOption(menu, option, session), 0);
    bool whole = std::find(c.disabled.begin(), c.disabled.end(), 0) != c.disabled.end();
    // Item 0 addresses the menu as a whole in the Menu Manager.
    EXPECT_EQ(IsMenuItemEnabled(menu, 0), !whole);
    // Starts at 1 because item 0 was checked above. For MediaType with "None" the list holds only
    // 0, so the menu is disabled as a whole while its items must not carry the disabled attribute
    // themselves.
    for (MenuItemIndex item = 1; item <= option->itemCount; ++item) {
      bool off = std::find(c.disabled.begin(), c.disabled.end(), item) != c.disabled.end();
      MenuItemAttributes a = 0;
      GetMenuItemAttributes(menu, item, &a);
      EXPECT_EQ((a & kMenuItemAttrDisabled) != 0, off) << item;
    }
    DeletePPDUIOption(option);
  }
}

}  // namespace
