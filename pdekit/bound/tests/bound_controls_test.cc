// Choice controls driven as a person drives them: what each click or choice
// reports to the owner and what reaches the ticket's PPD dictionary; little
// arrows held at their limit; unbinding and binding again; an owner that
// closes the window from its callback; the data-browser bridge.
#include <ostream>

#include "bound_test_support.h"

namespace boundtest {
namespace {

// One row of the choice test. The kind sets how item is read and which control is built. For
// pop-ups and radio groups value is the chosen item counted from 1, for check boxes it is 0 or 1,
// and ticket is the choice keyword that value stands for in the PPD.
struct ChoiceRoad {
  const char *name;
  const char *ppd;
  OSType kind;
  const char *keyword;
  SInt32 item;  // chosen item; for check boxes: the number of clicks
  const char *ticket;
  SInt32 value;
};
void PrintTo(const ChoiceRoad &c, std::ostream *os) { *os << c.name; }


// Check boxes start from the PPD default, so the click count alone does not give the result.
// Staple starts off: one click ends at 1 and "True", two end at 0 and "False". Punch starts on, so
// one click ends at 0 and "False".
const ChoiceRoad kRoads[] = {
    {"booklet from the print type popup", "model", 'popb', "TSDuplex", 3, "BookletL", 3},
    {"combination popup", "model", 'popb', "Combination", 9, "2x2", 9},
    {"binding radio group", "bound.ppd", 'rgrp', "Binding", 3, "Top", 3},
    {"staple check box on", "bound.ppd", 'cbox', "Staple", 1, "True", 1},
    {"punch check box off", "bound.ppd", 'cbox', "Punch", 1, "False", 0},
    {"staple check box on and off", "bound.ppd", 'cbox', "Staple", 2, "False", 0},
};

class ChoiceControls : public ::testing::TestWithParam<ChoiceRoad> {};

// Walks one row through a whole binding: fill the record from the PPD, build a matching control,
// bind it, act as the user, then compare the owner's log, the ticket and the record. After that it
// unbinds, acts again to prove silence, and binds once more.
TEST_P(ChoiceControls, EveryChangeReachesTheTicket) {
  const ChoiceRoad &c = GetParam();
  Session session(c.ppd);
  TestWindow window;
  auto keyword = tessaro::CFRef<CFStringRef>::Adopt(NewString(c.keyword));
  PDEControlData record;
  PDEControlDataInitialize(&record, c.kind, keyword.get(), session.ppd(), nullptr, session);
  // Stops here when the PPD lacks the keyword, because the pop-up and the radio group below take
  // their item count from this option.
  ASSERT_NE(record.option, nullptr);
  ControlRef control = nullptr;
  switch (c.kind) {
    case 'popb':
      control = window.AddPopup(100, PPDUIOptionGetItemCount(record.option));
      break;
    case 'rgrp':
      control = window.AddRadioGroup(100, PPDUIOptionGetItemCount(record.option));
      break;
    default:
      control = window.Add(c.kind, 100);
      // Limits the box to 0 and 1, the two values a check box record uses.
      SetControl32BitMaximum(control, 1);
      break;
  }
  Owner owner;
  // Must be set before the first click: Owner::Callback writes each change into this session's
  // ticket.
  owner.session = session;
  ASSERT_EQ(PDEControlDataInstallHandlers(&record, control, Owner::Callback, &owner), 0);
  EXPECT_EQ(record.control, control);
  // Brings the control to the record's value before the user acts. Punch's record holds 1, and
  // only a box that shows 1 can end at 0 after a single click.
  PDEControlDataUpdateControl(&record);

  tessaro::carbon::Window w = window.user();
  if (c.kind == 'cbox') {
    for (SInt32 i = 0; i < c.item; ++i) w.Press(100);
  } else {
    w.Choose(100, c.item);
  }
  // A check box reports each click, so two clicks on Staple give two changes; a pop-up or radio
  // group reports its one choice once.
  const size_t expectedChanges = c.kind == 'cbox' ? static_cast<size_t>(c.item) : 1;
  ASSERT_EQ(owner.changes.size(), expectedChanges);
  EXPECT_EQ(owner.changes.back().value, c.value);
  EXPECT_EQ(owner.changes.back().window, window.get());
  // These kinds pass on the Carbon control-hit event itself, unlike the little arrows below, which
  // report an event of the PDE control class.
  EXPECT_EQ(owner.changes.back().eventClass, kEventClassControl);
  EXPECT_EQ(owner.changes.back().eventKind, kEventControlHit);
  EXPECT_EQ(session.Ticket(c.keyword), c.ticket);
  EXPECT_EQ(Shown(PDEControlDataGetPPDValueString(&record)), c.ticket);

  // Unbound, the control reports nothing and the record keeps its value.
  ASSERT_EQ(PDEControlDataDisposeHandlers(&record), 0);
  EXPECT_EQ(record.control, nullptr);
  EXPECT_EQ(record.button, nullptr);
  // Item 1 differs from the items chosen above (3 or 9), so the control does change here, and an
  // unchanged log and record show that the handlers are gone.
  if (c.kind == 'cbox') w.Press(100); else w.Choose(100, 1);
  EXPECT_EQ(owner.changes.size(), expectedChanges);
  EXPECT_EQ(record.value, c.value);

  // Bound again, it reports again.
  PDEControlDataInstallHandlers(&record, control, Owner::Callback, &owner);
  PDEControlDataInstallHandlers(&record, control, Owner::Callback, &owner);  // twice: one report per change
  // Item 2 differs from item 1, chosen while unbound, so this is a real change. The count grows by
  // exactly one: binding reports nothing by itself, and the change made while unbound is not
  // delivered late.
  if (c.kind == 'cbox') w.Press(100); else w.Choose(100, 2);
  EXPECT_EQ(owner.changes.size(), expectedChanges + 1);
  PDEControlDataFinalize(&record);
}

// Test names may hold only letters, digits and underscores, so other characters become '_': "punch
// check box off" turns into punch_check_box_off. Two rows must not end up with the same name. The
// cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Roads, ChoiceControls, ::testing::ValuesIn(kRoads), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Little arrows step while the mouse is held: each step reports, also at the
// limit, where the value stays.
TEST(LittleArrows, HeldAtTheLimit) {
  // Up from 9998 five times: the first step reaches 9999 and the other four stay there. Down from
  // 2 four times: the first step reaches 1 and three stay.
  struct {
    bool up;
    int steps;
    SInt32 start, expected;
  } cases[] = {{true, 3, 7, 10}, {true, 5, 9998, 9999}, {false, 4, 2, 1}, {false, 1, 1, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    TestWindow window;
    ControlRef arrows = window.Add(kControlKindLittleArrows, 7003);
    SetControl32BitMinimum(arrows, 1);
    SetControl32BitMaximum(arrows, 9999);
    SetControl32BitValue(arrows, c.start);
    PDEControlData record;
    PDEControlDataInitialize(&record, 'larr', nullptr, nullptr, nullptr, nullptr);
    Owner owner;
    // The owner has no session here. That is enough, because the callback ignores the status of
    // the ticket update and logs the change either way.
    PDEControlDataInstallHandlers(&record, arrows, Owner::Callback, &owner);
    window.user().ClickArrows(7003, c.up, c.steps);
    EXPECT_EQ(GetControl32BitValue(arrows), c.expected);
    // Counts steps, not value changes: from 9998 the value moves once but five reports arrive.
    ASSERT_EQ(owner.changes.size(), static_cast<size_t>(c.steps));
    for (const auto &change : owner.changes) {
      EXPECT_EQ(change.eventClass, kEventClassPDEControl);
      EXPECT_EQ(change.eventKind, static_cast<EventKind>(kEventPDEControlKeyFilter));
    }
    PDEControlDataDisposeHandlers(&record);
    // In the row that ended at 10 there is still room up to 9999, so a step that still worked
    // would show as 11.
    window.user().ClickArrows(7003, c.up, 1);
    EXPECT_EQ(GetControl32BitValue(arrows), c.expected);  // no action procedure any more
    EXPECT_EQ(owner.changes.size(), static_cast<size_t>(c.steps));
    PDEControlDataFinalize(&record);
  }
}

// The arrows follow a typed number that lies outside their range.
TEST(LittleArrows, FollowTheFieldOutsideTheirRange) {
  // The arrows move only when the number lies outside 1 to 9999, and then to the nearer limit:
  // "12000" gives 9999. For "25" they keep 50 and do not take over 25. Empty text and text without
  // a number end at the minimum, like "0".
  struct {
    const char *text;
    SInt32 start, expected;
  } cases[] = {{"0", 50, 1}, {"12000", 50, 9999}, {"25", 50, 50}, {"", 50, 1}, {"abc", 7, 1}};
  TestWindow window;
  ControlRef field = window.Add(kControlKindEditUnicodeText, 7002);
  ControlRef arrows = window.Add(kControlKindLittleArrows, 7003);
  SetControl32BitMinimum(arrows, 1);
  SetControl32BitMaximum(arrows, 9999);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    SetControl32BitValue(arrows, c.start);
    auto text = tessaro::CFRef<CFStringRef>::Adopt(NewString(c.text));
    // This tag carries the string reference itself, not its characters, hence the size of a
    // CFStringRef.
    SetControlData(field, 0, kControlEditTextCFStringTag, sizeof(CFStringRef), &text);
    BtnSyncTextAndArrowIfTextUnderArrowMin(arrows, field);
    EXPECT_EQ(GetControl32BitValue(arrows), c.expected);
  }
  // With either control missing the call must simply return; there is no result to compare.
  BtnSyncTextAndArrowIfTextUnderArrowMin(nullptr, field);
  BtnSyncTextAndArrowIfTextUnderArrowMin(arrows, nullptr);
}

// An owner that closes the dialog from a button's callback (OK pressed):
// the companions go with the window and nothing is touched afterwards.
TEST(Lifecycle, OwnerClosesTheWindowFromItsCallback) {
  for (OSType kind : {kControlKindPushButton, kControlKindLittleArrows, kControlKindEditUnicodeText}) {
    SCOPED_TRACE(kind);
    TestWindow window;
    ControlRef control = window.Add(kind, 6201);
    SetControl32BitMaximum(control, 5);
    PDEControlData record;
    PDEControlDataInitialize(&record, kind, nullptr, nullptr, nullptr, nullptr);
    Owner owner;
    owner.context = &window;
    // The handlers go first, while the control still exists, and the window after them. The lambda
    // captures nothing, so it fits the plain function pointer, and it reaches the window through
    // context.
    owner.onChange = [](Owner *o, PDEControlData *r) {
      PDEControlDataDisposeHandlers(r);
      static_cast<TestWindow *>(o->context)->Dispose();
    };
    PDEControlDataInstallHandlers(&record, control, Owner::Callback, &owner);
    tessaro::carbon::Window w = window.user();
    if (kind == kControlKindPushButton)
      w.Press(6201);
    else if (kind == kControlKindLittleArrows)
      w.ClickArrows(6201, true, 3);
    else
      w.Type(6201, "ab");
    // Three arrow steps or two typed characters were asked for, but the first report closes the
    // window, so no second one may follow.
    EXPECT_EQ(owner.changes.size(), 1u);
    EXPECT_EQ(window.get(), nullptr);
    EXPECT_EQ(record.control, nullptr);
    PDEControlDataFinalize(&record);
  }
}

// A window disposed of while its records are still bound: finalizing later
// frees the companions without touching the gone control.
TEST(Lifecycle, WindowGoneBeforeTheRecords) {
  TestWindow window;
  PDEControlData records[3];
  const OSType kinds[] = {kControlKindCheckBox, kControlKindLittleArrows, kControlKindEditUnicodeText};
  Owner owner;
  for (int i = 0; i < 3; ++i) {
    PDEControlDataInitialize(&records[i], kinds[i], nullptr, nullptr, nullptr, nullptr);
    // The controls get ids 10, 11 and 12, and each record stays bound when the window is disposed
    // of below.
    PDEControlDataInstallHandlers(&records[i], window.Add(kinds[i], 10 + i), Owner::Callback, &owner);
  }
  window.Dispose();
  for (PDEControlData &r : records) {
    EXPECT_EQ(PDEControlDataFinalize(&r), 0);
    EXPECT_EQ(r.editText, nullptr);
    EXPECT_EQ(r.button, nullptr);
  }
  // Disposing of the window and finalizing the records are not changes, so the owner must hear
  // nothing.
  EXPECT_TRUE(owner.changes.empty());
}

// Data-browser callbacks arrive as events of the browser with their
// arguments; the item-data answer comes back.
TEST(BrowserBridge, ArgumentsAndAnswer) {
  TestWindow window;
  ControlRef browser = window.Add(kControlKindDataBrowser, 2001);
  struct Seen {
    DBItemDataEventArgs item{};
    DBNotificationEventArgs note{};
    int items = 0, notes = 0;
    OSStatus answer = 0;
  } seen;
  // Sent before a handler is installed: the answer is then 0, not an error about an unhandled
  // event.
  EXPECT_EQ(DBSendItemDataEventCallback(browser, 4, 'name', nullptr, true), 0);  // nobody answers

  // One handler serves both event kinds and tells them apart by the event kind. Its return value
  // only says that the event was handled; the answer for the browser travels back in a parameter
  // of the event.
  auto handler = [](EventHandlerCallRef, EventRef event, void *data) -> OSStatus {
    Seen *s = static_cast<Seen *>(data);
    ControlRef control = nullptr;
    EXPECT_EQ(GetEventParameter(event, kEventParamControlRef, typeControlRef, nullptr, sizeof control, nullptr,
                                &control),
              0);
    if (GetEventKind(event) == kEventPDEControlBrowserItemData) {
      ++s->items;
      // The parameter is typed as a pointer, but its data is the whole argument structure, so the
      // buffer size is that of the structure.
      GetEventParameter(event, kEventParamDirectObject, typeVoidPtr, nullptr, sizeof s->item, nullptr, &s->item);
      SetEventParameter(event, kEventParamPDEControlAnswer, typeOSStatus, sizeof s->answer, &s->answer);
    } else {
      ++s->notes;
      GetEventParameter(event, kEventParamDirectObject, typeVoidPtr, nullptr, sizeof s->note, nullptr, &s->note);
    }
    return noErr;
  };
  const EventTypeSpec kinds[] = {{kEventClassPDEControl, kEventPDEControlBrowserItemData},
                                 {kEventClassPDEControl, kEventPDEControlBrowserNotify}};
  EventHandlerRef ref = nullptr;
  ASSERT_EQ(InstallControlEventHandler(browser, NewEventHandlerUPP(handler), 2, kinds, &seen, &ref), 0);
  int itemData = 0;
  // A nonzero answer, so that it cannot be mistaken for the 0 returned when nobody answers.
  seen.answer = -4960;
  EXPECT_EQ(DBSendItemDataEventCallback(browser, 7, 'titl', &itemData, false), -4960);
  EXPECT_EQ(seen.items, 1);
  EXPECT_EQ(seen.item.browser, browser);
  EXPECT_EQ(seen.item.item, 7u);
  EXPECT_EQ(seen.item.property, static_cast<DataBrowserPropertyID>('titl'));
  EXPECT_EQ(seen.item.itemData, &itemData);
  EXPECT_FALSE(seen.item.setValue);
  DBSendNotificationEventCallback(browser, 9, 3);
  EXPECT_EQ(seen.notes, 1);
  EXPECT_EQ(seen.note.item, 9u);
  EXPECT_EQ(seen.note.message, 3u);
  // Without a browser there is nothing to send the event to, and the caller gets paramErr. The
  // notification call below has no result, so it only has to return.
  EXPECT_EQ(DBSendItemDataEventCallback(nullptr, 1, 1, nullptr, false), paramErr);
  DBSendNotificationEventCallback(nullptr, 1, 1);
  // The handler points at seen, which is destroyed before the window, so it is removed while both
  // still exist.
  RemoveEventHandler(ref);
}

}  // namespace
}  // namespace boundtest
