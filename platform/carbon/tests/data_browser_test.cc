// The data browser: notification order, the item-data callback asked for what
// is shown, containers, selection rules, and a person's clicks on rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "carbon.h"
#include "scripted_user.h"
#include "test_env.h"
#include "cf_ref.h"

namespace {

// These tests script a data browser control through two static callbacks, one answering questions
// about items and one recording notifications. A call on the browser leads back into the
// callbacks, which find the running fixture through a static pointer and append to its vectors;
// the tests then compare those vectors, the selection and the visible rows with what they expect.
// Setup installs the callbacks and the column before a test adds items. Since the vectors keep
// growing, a test clears them just before the step it wants to look at.
struct Note {
  DataBrowserItemID item;
  DataBrowserItemNotification message;
  bool operator==(const Note &o) const { return item == o.item && message == o.message; }
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Note.
// Failed comparisons then print item and message instead of raw bytes.
void PrintTo(const Note &n, std::ostream *os) { *os << "{" << n.item << ", " << n.message << "}"; }

// One browser whose callbacks a test scripts: items >= 100 are leaves, the
// rest containers whose children are item * 100 + 1 and + 2; item 9 refuses
// selection; the name column shows "row <id>".
struct BrowserFixture : ::testing::Test {
  void SetUp() override {
    Rect r{100, 100, 400, 500};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    // A Rect lists top, left, bottom, right, so the browser is 200 px high and 300 px wide. The
    // scrolling test calculates with that height.
    Rect b{10, 10, 210, 310};
    ASSERT_EQ(CreateDataBrowserControl(window, &b, kDataBrowserListView, &browser), noErr);
    // Must precede any call that can reach the callbacks, as both dereference this pointer without
    // a check.
    current = this;
    DataBrowserCallbacks cb{};
    // The version is filled in before the init call, which reads it to know which layout of the
    // structure to initialise.
    cb.version = kDataBrowserLatestCallbacks;
    ASSERT_EQ(InitDataBrowserCallbacks(&cb), noErr);
    cb.u.v1.itemDataCallback = NewDataBrowserItemDataUPP(ItemData);
    cb.u.v1.itemNotificationCallback = NewDataBrowserItemNotificationUPP(Notification);
    ASSERT_EQ(SetDataBrowserCallbacks(browser, &cb), noErr);
    DataBrowserListViewColumnDesc col{};
    // The property ID ties the column to the 'name' branch of ItemData; a column with another ID
    // would get an error status for its cells.
    col.propertyDesc = {'name', kDataBrowserTextType, 0};
    col.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
    col.headerBtnDesc.titleString = CFSTR("Name");
    ASSERT_EQ(AddDataBrowserListViewColumn(browser, &col, kDataBrowserListViewAppendColumn), noErr);
  }
  // A test may have disposed of the window already and set it to null. The static pointer is
  // cleared last, so a callback that ran during disposal would still find its fixture.
  void TearDown() override {
    if (window) DisposeWindow(window);
    current = nullptr;
  }

  // Answers for the browser out of the item's number alone, so no test has to keep a model of its
  // items. The property is recorded before anything is decided, which means refused requests
  // appear in the list too.
  static OSStatus ItemData(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property,
                           DataBrowserItemDataRef data, Boolean set) {
    current->asked.push_back(property);
    // A true value means the browser wants to store a value rather than read one; this data is
    // read-only.
    if (set) return errDataBrowserPropertyNotSupported;
    switch (property) {
      case kDataBrowserItemIsContainerProperty:
        // Item 2 is a container, while its child 201 is a leaf, so nesting stops after one level.
        return SetDataBrowserItemDataBooleanValue(data, item < 100);
      case kDataBrowserItemIsSelectableProperty:
        return SetDataBrowserItemDataBooleanValue(data, item != 9);
      case 'name': {
        // The cast makes the variadic argument fit %u whatever integer type the item ID has.
        CFStringRef s = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("row %u"), unsigned(item));
        SetDataBrowserItemDataText(data, s);
        // The Create call gave this function a reference of its own, which it gives up once the
        // browser has been handed the text.
        CFRelease(s);
        return noErr;
      }
      default:
        return errDataBrowserPropertyNotSupported;
    }
  }
  // Records the message first, then reacts to it. Adding children sends notifications from inside
  // this one, so opening item 2 leaves opened 2, added 201, added 202 in that order. The test's
  // hook runs last, after those nested notes.
  static void Notification(ControlRef b, DataBrowserItemID item, DataBrowserItemNotification message) {
    current->notes.push_back({item, message});
    if (message == kDataBrowserContainerOpened) {
      // Opening 1 gives 101 and 102, opening 2 gives 201 and 202.
      DataBrowserItemID kids[] = {item * 100 + 1, item * 100 + 2};
      AddDataBrowserItems(b, item, 2, kids, 0);
    }
    if (current->on_note) current->on_note(item, message);
  }

  // Reads the visible rows from the top until the browser reports that there is no such row.
  // Children of an open container therefore appear directly below it.
  std::vector<DataBrowserItemID> Rows() {
    std::vector<DataBrowserItemID> rows;
    DataBrowserItemID id = 0;
    for (DataBrowserTableViewRowIndex r = 0; GetDataBrowserTableViewItemID(browser, r, &id) == noErr; ++r)
      rows.push_back(id);
    return rows;
  }

  // The callbacks are plain functions without a user-data argument, so this is their way to the
  // fixture; it allows one live fixture at a time.
  static inline BrowserFixture *current = nullptr;
  WindowRef window = nullptr;
  ControlRef browser = nullptr;
  std::vector<Note> notes;
  std::vector<DataBrowserPropertyID> asked;
  // Empty unless a test sets it; runs inside the browser's own call, so it can change or destroy
  // the browser midway.
  std::function<void(DataBrowserItemID, DataBrowserItemNotification)> on_note;
};

// Each case starts with the unselected rows 1, 2 and 3 and lists the exact notes its action must
// produce. Comparing whole vectors catches extra notes as well as missing or misplaced ones.
TEST_F(BrowserFixture, NotificationsComeInThePlatformsOrder) {
  struct Case {
    const char *name;
    std::function<void(ControlRef)> act;
    std::vector<Note> expected;
  } cases[] = {
      {"items NULL adds 1 to n", [](ControlRef) {}, {}},
      {"assign, then assign another",
       [](ControlRef b) {
         // The second assign replaces 2 by 3: the old item is deselected before the new one is
         // selected, and one set-changed note closes each call.
         DataBrowserItemID two = 2, three = 3;
         SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAssign);
         SetDataBrowserSelectedItems(b, 1, &three, kDataBrowserItemsAssign);
       },
       {{2, kDataBrowserItemSelected}, {0, kDataBrowserSelectionSetChanged},
        {2, kDataBrowserItemDeselected}, {3, kDataBrowserItemSelected},
        {0, kDataBrowserSelectionSetChanged}}},
      {"selecting what is selected changes nothing",
       [](ControlRef b) {
         // The second add finds item 2 selected already, so it sends neither an item note nor a
         // set-changed note.
         DataBrowserItemID two = 2;
         SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAdd);
         SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAdd);
       },
       {{2, kDataBrowserItemSelected}, {0, kDataBrowserSelectionSetChanged}}},
      {"removing a selected item deselects it first",
       [](ControlRef b) {
         // Only 3 is selected, but both are removed. Item 1 gets a plain removal, 3 is deselected
         // before its own removal, and the set-changed note waits until the whole call is done.
         DataBrowserItemID items[] = {1, 3};
         SetDataBrowserSelectedItems(b, 1, &items[1], kDataBrowserItemsAssign);
         RemoveDataBrowserItems(b, kDataBrowserNoItem, 2, items, 0);
       },
       {{3, kDataBrowserItemSelected}, {0, kDataBrowserSelectionSetChanged},
        {1, kDataBrowserItemRemoved}, {3, kDataBrowserItemDeselected},
        {3, kDataBrowserItemRemoved}, {0, kDataBrowserSelectionSetChanged}}},
      {"open adds the children, close removes them between closing and closed",
       [](ControlRef b) {
         // The children come from the fixture's reaction to the opened note, not from the test
         // itself.
         OpenDataBrowserContainer(b, 2);
         CloseDataBrowserContainer(b, 2);
       },
       {{2, kDataBrowserContainerOpened}, {201, kDataBrowserItemAdded},
        {202, kDataBrowserItemAdded}, {2, kDataBrowserContainerClosing},
        {201, kDataBrowserItemRemoved}, {202, kDataBrowserItemRemoved},
        {2, kDataBrowserContainerClosed}}},
      {"removing an open container removes its children first",
       [](ControlRef b) {
         // Removal is not a close: the expected notes hold neither closing nor closed, just the
         // children 101 and 102 leaving before their parent.
         OpenDataBrowserContainer(b, 1);
         DataBrowserItemID one = 1;
         RemoveDataBrowserItems(b, kDataBrowserNoItem, 1, &one, 0);
       },
       {{1, kDataBrowserContainerOpened}, {101, kDataBrowserItemAdded},
        {102, kDataBrowserItemAdded}, {101, kDataBrowserItemRemoved},
        {102, kDataBrowserItemRemoved}, {1, kDataBrowserItemRemoved}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A count of 0 with no list removes everything, so leftovers of the previous case are gone.
    // That sends notes itself, hence the clear that follows.
    RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0);
    notes.clear();
    // Without a list of IDs the browser numbers the items itself, here 1 to 3; the cases rely on
    // those numbers.
    ASSERT_EQ(AddDataBrowserItems(browser, kDataBrowserNoItem, 3, nullptr, 0), noErr);
    std::vector<Note> added = {{1, kDataBrowserItemAdded}, {2, kDataBrowserItemAdded}, {3, kDataBrowserItemAdded}};
    EXPECT_EQ(notes, added);
    notes.clear();
    c.act(browser);
    EXPECT_EQ(notes, c.expected);
  }
}

TEST_F(BrowserFixture, RowsFollowOpenContainersAndCountsFollowState) {
  DataBrowserItemID top[] = {1, 2, 3};
  ASSERT_EQ(AddDataBrowserItems(browser, kDataBrowserNoItem, 3, top, 0), noErr);
  DataBrowserItemID kids[] = {7};
  // Children go only into an open container.
  EXPECT_EQ(AddDataBrowserItems(browser, 2, 1, kids, 0), errDataBrowserItemNotAdded);
  // An unknown parent has its own status, distinct from that of a parent which exists but is
  // closed.
  EXPECT_EQ(AddDataBrowserItems(browser, 42, 1, kids, 0), errDataBrowserItemNotFound);
  // The fixture adds 201 and 202 while this call runs, so the rows are complete when it returns.
  ASSERT_EQ(OpenDataBrowserContainer(browser, 2), noErr);
  EXPECT_EQ(OpenDataBrowserContainer(browser, 201), errDataBrowserItemNotFound);  // a leaf
  EXPECT_EQ(Rows(), (std::vector<DataBrowserItemID>{1, 2, 201, 202, 3}));

  // One selected item lies inside the container and one at the top level, so that recursive and
  // flat counts differ.
  DataBrowserItemID sel[] = {202, 3};
  SetDataBrowserSelectedItems(browser, 2, sel, kDataBrowserItemsAssign);
  // Container 0 is the root. It has 3 items directly and 5 with the children of 2. Of the selected
  // pair 202 and 3, a flat count sees just 3, a recursive one sees both. Item 2 has two children
  // and is the one open container.
  struct Case {
    DataBrowserItemID container;
    bool recurse;
    DataBrowserItemState state;
    ItemCount expected;
  } cases[] = {{0, false, kDataBrowserItemNoState, 3},   {0, true, kDataBrowserItemNoState, 5},
               {0, true, kDataBrowserItemIsSelected, 2}, {0, false, kDataBrowserItemIsSelected, 1},
               {2, false, kDataBrowserItemAnyState, 2},  {0, true, kDataBrowserContainerIsOpen, 1}};
  for (const Case &c : cases) {
    // Starts at a value no case expects, so a call that returns noErr without writing is noticed.
    ItemCount n = 99;
    EXPECT_EQ(GetDataBrowserItemCount(browser, c.container, c.recurse, c.state, &n), noErr);
    EXPECT_EQ(n, c.expected) << "container " << c.container << " recurse " << c.recurse << " state " << c.state;
  }
  DataBrowserItemID first = 0, last = 0;
  GetDataBrowserSelectionAnchor(browser, &first, &last);
  // The ends follow the row order, not the numbers: 202 stands above 3 on the screen.
  EXPECT_EQ(first, 202u);
  EXPECT_EQ(last, 3u);
  DataBrowserItemState state = 0;
  EXPECT_EQ(GetDataBrowserItemState(browser, 2, &state), noErr);
  // Equality, not a bit test: a selected child must not make its container count as selected.
  EXPECT_EQ(state, kDataBrowserContainerIsOpen);

  // Closing takes the selected child out of the selection too.
  CloseDataBrowserContainer(browser, 2);
  EXPECT_FALSE(IsDataBrowserItemSelected(browser, 202));
  // Item 3 lies outside the closed container, so its selection survives.
  EXPECT_TRUE(IsDataBrowserItemSelected(browser, 3));
  EXPECT_EQ(Rows(), (std::vector<DataBrowserItemID>{1, 2, 3}));
}

// The flag is set before the assignment. Of 1, 3 and 4, handed over in one call, just 4 remains
// selected.
TEST_F(BrowserFixture, SelectOnlyOneKeepsTheLastItemGiven) {
  AddDataBrowserItems(browser, kDataBrowserNoItem, 4, nullptr, 0);
  SetDataBrowserSelectionFlags(browser, kDataBrowserSelectOnlyOne);
  DataBrowserItemID items[] = {1, 3, 4};
  SetDataBrowserSelectedItems(browser, 3, items, kDataBrowserItemsAssign);
  ItemCount n = 0;
  GetDataBrowserItemCount(browser, 0, true, kDataBrowserItemIsSelected, &n);
  EXPECT_EQ(n, 1u);
  EXPECT_TRUE(IsDataBrowserItemSelected(browser, 4));
}

TEST_F(BrowserFixture, CellsAreAskedWhenRead) {
  AddDataBrowserItems(browser, kDataBrowserNoItem, 2, nullptr, 0);
  ShowWindow(window);
  // Adding items and showing the window may ask questions too; those are dropped here.
  asked.clear();
  CFStringRef text = nullptr;
  ASSERT_EQ(TessaroDataBrowserCopyCellText(browser, 2, 'name', &text), noErr);
  EXPECT_EQ(tessaro::ToUTF8(text), "row 2");
  CFRelease(text);
  // Reading one cell costs exactly one question, without asking again whether the item is a
  // container or selectable.
  EXPECT_EQ(asked, (std::vector<DataBrowserPropertyID>{'name'}));
  // A property the callback does not support gives its status; a missing row
  // is not asked for at all.
  EXPECT_EQ(TessaroDataBrowserCopyCellText(browser, 2, 'valu', &text), errDataBrowserPropertyNotSupported);
  // The refused 'valu' request was recorded as well and would spoil the next check.
  asked.clear();
  EXPECT_EQ(TessaroDataBrowserCopyCellText(browser, 77, 'name', &text), errDataBrowserItemNotFound);
  EXPECT_TRUE(asked.empty());
}

TEST_F(BrowserFixture, APersonClicksRowsOnlyInAShownWindow) {
  DataBrowserItemID items[] = {1, 2, 3, 9};
  AddDataBrowserItems(browser, kDataBrowserNoItem, 4, items, 0);
  // The window has not been shown yet, so the click is refused and must leave the selection alone.
  EXPECT_EQ(TessaroDataBrowserClickItem(browser, 2, 0), errControlHiddenOrDisabled);
  EXPECT_FALSE(IsDataBrowserItemSelected(browser, 2));
  ShowWindow(window);

  // The cases build on each other, so their order matters: 1 is selected, shift extends to 1 to 3,
  // command takes out 2, the click on 9 changes nothing, and the last click leaves 2 alone.
  struct Case {
    const char *name;
    DataBrowserItemID item;
    UInt32 modifiers;
    std::vector<DataBrowserItemID> selected;
  } cases[] = {{"plain click", 1, 0, {1}},
               {"shift extends from the first selected row", 3, shiftKey, {1, 2, 3}},
               {"command toggles", 2, cmdKey, {1, 3}},
               {"a row that refuses selection stays out", 9, 0, {1, 3}},
               {"a plain click replaces the selection", 2, 0, {2}}};
  for (const Case &c : cases) {
    EXPECT_EQ(TessaroDataBrowserClickItem(browser, c.item, c.modifiers), noErr) << c.name;
    std::vector<DataBrowserItemID> selected;
    // Collecting in the order of the item list makes the result comparable whatever order the
    // clicks came in.
    for (DataBrowserItemID id : items)
      if (IsDataBrowserItemSelected(browser, id)) selected.push_back(id);
    EXPECT_EQ(selected, c.selected) << c.name;
  }
  ControlRef focus = nullptr;
  GetKeyboardFocus(window, &focus);
  // The clicks have also moved the keyboard focus to the browser.
  EXPECT_EQ(focus, browser);

  notes.clear();
  EXPECT_EQ(TessaroDataBrowserDoubleClickItem(browser, 3), noErr);
  // Calling back() on an empty vector is undefined, so the test stops here if nothing arrived.
  ASSERT_FALSE(notes.empty());
  // Only the last note is fixed, which leaves room for selection notes before it.
  EXPECT_EQ(notes.back(), (Note{3, kDataBrowserItemDoubleClicked}));

  // The triangle needs a disclosure column.
  EXPECT_EQ(TessaroDataBrowserToggleContainer(browser, 1), errDataBrowserItemNotFound);
  ASSERT_EQ(SetDataBrowserListViewDisclosureColumn(browser, 'name', false), noErr);
  notes.clear();
  EXPECT_EQ(TessaroDataBrowserToggleContainer(browser, 1), noErr);
  // Opened comes first and the user-toggled note last; the notes for the added children 101 and
  // 102 fall between them.
  EXPECT_EQ(notes.front(), (Note{1, kDataBrowserContainerOpened}));
  EXPECT_EQ(notes.back(), (Note{1, kDataBrowserUserToggledContainer}));
  EXPECT_EQ(Rows(), (std::vector<DataBrowserItemID>{1, 101, 102, 2, 3, 9}));

  DisableControl(browser);
  EXPECT_EQ(TessaroDataBrowserClickItem(browser, 3, 0), errControlHiddenOrDisabled);
}

TEST_F(BrowserFixture, ANotificationMayDisposeOfTheWindow) {
  AddDataBrowserItems(browser, kDataBrowserNoItem, 3, nullptr, 0);
  // The hook destroys the browser while the browser is still working through a removal. The null
  // window afterwards keeps the hook from disposing twice and tells TearDown that nothing is left
  // to do.
  on_note = [this](DataBrowserItemID, DataBrowserItemNotification message) {
    if (message == kDataBrowserItemDeselected && window) {
      DisposeWindow(window);
      window = nullptr;
    }
  };
  // Two items are selected, so a removal that carried on after the disposal would show up as
  // further notes.
  DataBrowserItemID sel[] = {1, 2};
  SetDataBrowserSelectedItems(browser, 2, sel, kDataBrowserItemsAssign);
  notes.clear();
  // Removing everything: the first deselection disposes of the browser; no
  // notification follows.
  RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0);
  // The fixture's browser reference is stale by now, so the checks read just the notes and the
  // window.
  EXPECT_EQ(notes, (std::vector<Note>{{1, kDataBrowserItemDeselected}}));
  EXPECT_EQ(window, nullptr);
}

TEST_F(BrowserFixture, GeometryTheCoreScrollsWith) {
  AddDataBrowserItems(browser, kDataBrowserNoItem, 30, nullptr, 0);
  SetDataBrowserTableViewRowHeight(browser, 20);
  SetDataBrowserListViewHeaderBtnHeight(browser, 0);
  SetDataBrowserHasScrollBars(browser, false, true);
  Rect inset{0, 0, 4, 0};
  SetDataBrowserScrollBarInset(browser, &inset);
  // The variables start out different from the values expected, so a getter that writes nothing
  // fails its check.
  UInt16 h = 0, header = 1, width = 0;
  Boolean hbar = true, vbar = false;
  Rect got{};
  GetDataBrowserTableViewRowHeight(browser, &h);
  GetDataBrowserListViewHeaderBtnHeight(browser, &header);
  GetDataBrowserHasScrollBars(browser, &hbar, &vbar);
  GetDataBrowserScrollBarInset(browser, &got);
  GetDataBrowserTableViewColumnWidth(browser, &width);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(header, 0);
  EXPECT_FALSE(hbar);
  EXPECT_TRUE(vbar);
  EXPECT_EQ(got.bottom, 4);
  EXPECT_GT(width, 0);

  // Revealing row 25 (of 30, 20 px each) in a 200 px browser scrolls it in.
  ASSERT_EQ(RevealDataBrowserItem(browser, 25, 'name', kDataBrowserRevealOnly), noErr);
  UInt32 top = 0, left = 9;
  GetDataBrowserScrollPosition(browser, &top, &left);
  // Row 25 ends at 24 * 20 + 20 = 500 px. Less a view of 196 px, 4 fewer than the browser's
  // height, that gives 304: the row scrolls in just far enough to sit at the bottom edge.
  EXPECT_EQ(top, 24u * 20 + 20 - 196);
  EXPECT_EQ(left, 0u);
  // The order is top, then left. 11 is no multiple of the row height, so positions are not rounded
  // to whole rows.
  SetDataBrowserScrollPosition(browser, 11, 22);
  GetDataBrowserScrollPosition(browser, &top, &left);
  EXPECT_EQ(top, 11u);
  EXPECT_EQ(left, 22u);
}

TEST_F(BrowserFixture, ColumnsKeepTheirOrderAndWidthLimits) {
  DataBrowserListViewColumnDesc col{};
  col.propertyDesc = {'valu', kDataBrowserTextType, 0};
  col.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
  col.headerBtnDesc.minimumWidth = 50;
  col.headerBtnDesc.maximumWidth = 120;
  // Position 0 puts the new column in front of the fixture's 'name' column.
  ASSERT_EQ(AddDataBrowserListViewColumn(browser, &col, 0), noErr);
  // The same property cannot have two columns, and the item property tried next cannot be a column
  // at all.
  EXPECT_EQ(AddDataBrowserListViewColumn(browser, &col, 0), errDataBrowserPropertyNotSupported);
  col.propertyDesc.propertyID = kDataBrowserItemIsContainerProperty;
  EXPECT_EQ(AddDataBrowserListViewColumn(browser, &col, 0), errDataBrowserPropertyNotSupported);
  UInt32 n = 0;
  GetDataBrowserTableViewColumnCount(browser, &n);
  // The two refused additions must not have left a column behind.
  EXPECT_EQ(n, 2u);
  DataBrowserTableViewColumnID id = 0;
  GetDataBrowserTableViewColumnProperty(browser, 0, &id);
  EXPECT_EQ(id, DataBrowserTableViewColumnID('valu'));
  // 80 lies within the limits of 50 and 120 and is kept, 10 is raised to 50, 500 is cut to 120.
  struct Case {
    UInt16 set, expected;
  } cases[] = {{80, 80}, {10, 50}, {500, 120}};
  for (const Case &c : cases) {
    SetDataBrowserTableViewNamedColumnWidth(browser, 'valu', c.set);
    UInt16 w = 0;
    GetDataBrowserTableViewNamedColumnWidth(browser, 'valu', &w);
    EXPECT_EQ(w, c.expected) << "set " << c.set;
  }
  EXPECT_EQ(RemoveDataBrowserTableViewColumn(browser, 'nope'), errDataBrowserPropertyNotFound);
  EXPECT_EQ(RemoveDataBrowserTableViewColumn(browser, 'valu'), noErr);
}

}  // namespace
