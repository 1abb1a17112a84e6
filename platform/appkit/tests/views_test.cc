// Views and controls as a person uses them: clicks, choices, typing through
// the field editor, secure fields, tables and outlines.
#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

#include "appkit.h"
#include "appkit_user.h"

using namespace appkit;
using appkit_user::WindowActor;

namespace {

// The general case, used when the specialisation below drops out because the stream expression
// doesn't compile for T. The answer is thus a constant that a static_assert can test.
template <typename T, typename = void>
struct Streamable : std::false_type {};
template <typename T>
struct Streamable<T, std::void_t<decltype(std::declval<std::ostream &>() << std::declval<const T &>())>>
    : std::true_type {};

// A secret cannot be written to a stream, even by accident.
static_assert(!Streamable<SecureString>::value, "a SecureString must have no stream operator");
// is_convertible asks about implicit conversion only, so Reveal stays available as the named way
// to the text.
static_assert(!std::is_convertible_v<SecureString, std::string>, "a SecureString must not convert to text");

// The tag is set first because the move leaves view empty. The content view owns the view from
// then on, and the returned pointer is only borrowed.
template <typename T>
T *AddTo(Window &w, std::unique_ptr<T> view, int tag) {
  view->SetTag(tag);
  return w.ContentView()->Add(std::move(view));
}

TEST(ClassRegistry, ResolvesNamesAndParentChains) {
  RegisterAppKitClasses();
  // A null factory registers a name that can be a parent but cannot be created, as the check on
  // Create further down shows.
  ClassRegistry::Register("TestBase_X", "NSObject", nullptr);
  ClassRegistry::Register("TestLeaf_X", "TestBase_X", [] { return std::make_unique<Button>(); });
  // A parent chain that loops must not hang the question.
  ClassRegistry::Register("TestLoopA", "TestLoopB", nullptr);
  ClassRegistry::Register("TestLoopB", "TestLoopA", nullptr);
  struct Case {
    const char *name, *ancestor;
    bool kind;
  } cases[] = {
      {"TestLeaf_X", "TestBase_X", true}, {"TestLeaf_X", "NSObject", true}, {"TestBase_X", "TestLeaf_X", false},
      {"TestLeaf", "TestBase_X", false},  // without its suffix the name is unknown
      {"NSSecureTextField", "NSTextField", true}, {"NSOutlineView", "NSTableView", true},
      {"TestLoopA", "NSObject", false},
  };
  for (const Case &c : cases) EXPECT_EQ(ClassRegistry::IsSubclass(c.name, c.ancestor), c.kind) << c.name;

  // A second registration of a name is refused and changes nothing, so TestLeaf_X keeps its parent
  // and its factory.
  EXPECT_FALSE(ClassRegistry::Register("TestLeaf_X", "NSObject", nullptr)) << "the first registration holds";
  std::unique_ptr<Object> leaf = ClassRegistry::Create("TestLeaf_X");
  ASSERT_TRUE(leaf);
  // The factory makes a plain Button, yet the object answers with the name it was created by. A
  // Button made directly, as at the end, answers NSButton.
  EXPECT_EQ(leaf->ClassName(), "TestLeaf_X");
  EXPECT_TRUE(leaf->IsKindOfClass("TestBase_X"));
  EXPECT_FALSE(ClassRegistry::Create("TestBase_X")) << "no factory";
  EXPECT_FALSE(ClassRegistry::Create("NoSuchClass"));
  EXPECT_EQ(Button().ClassName(), "NSButton");
}

TEST(Controls, ClicksChangeStateOnlyWhenAPersonCouldClick) {
  Window w(NSMakeRect(0, 0, 300, 200));
  Button *check = AddTo(w, std::make_unique<Button>(NSMakeRect(10, 10, 100, 20), ButtonType::kSwitch), 1);
  // The radio buttons get a superview of their own, since that is what makes them a group. Their
  // frames are relative to it.
  auto radioBox = std::make_unique<View>(NSMakeRect(10, 40, 200, 60));
  Button *r1 = radioBox->Add(std::make_unique<Button>(NSMakeRect(0, 0, 80, 20), ButtonType::kRadio));
  Button *r2 = radioBox->Add(std::make_unique<Button>(NSMakeRect(0, 20, 80, 20), ButtonType::kRadio));
  r1->SetTag(2), r2->SetTag(3);
  // The box has moved into the window, so r1 and r2 stay valid, and group is kept to hide both of
  // them later.
  View *group = w.ContentView()->AddSubview(std::move(radioBox));
  int actions = 0;
  for (Button *b : {check, r1, r2}) b->SetAction([&](Control *) { ++actions; });
  WindowActor person(&w);

  person.Press(1);
  EXPECT_EQ(check->State(), kStateOn);
  person.Press(1);
  EXPECT_EQ(check->State(), kStateOff);
  person.Press(2);
  person.Press(3);
  EXPECT_EQ(r1->State(), kStateOff) << "radio buttons of one superview exclude each other";
  EXPECT_EQ(r2->State(), kStateOn);
  // One action for each of the four presses, including the one that turned the check box off. The
  // radio button switched off by its neighbour sends none.
  EXPECT_EQ(actions, 4);

  // Disabled, hidden, or inside a hidden view: a click does nothing.
  check->SetEnabled(false);
  EXPECT_FALSE(check->PerformClick());
  // Enabled again before it is hidden, so that only the hiding can stop the next click.
  check->SetEnabled(true);
  check->SetHidden(true);
  EXPECT_FALSE(check->PerformClick());
  group->SetHidden(true);
  // r1 itself is neither hidden nor disabled; its hidden superview is enough to stop the click. It
  // was off before, so a click that got through would show in its state.
  EXPECT_FALSE(r1->PerformClick());
  EXPECT_EQ(r1->State(), kStateOff);
  EXPECT_EQ(actions, 4);
}

TEST(Controls, PopUpsAndMatricesTakeOnlyChoosableItems) {
  Window w;
  PopUpButton *popup = AddTo(w, std::make_unique<PopUpButton>(NSMakeRect(0, 0, 120, 22)), 1);
  popup->AddItem("Print");
  popup->AddSeparator();
  popup->AddItem("Secure");
  popup->AddItem("Store");
  // The items are now 0 Print, 1 the separator, 2 Secure and 3 Store, which is disabled. The cases
  // below use these indexes.
  popup->ItemAtIndex(3)->enabled = false;
  Matrix *matrix = AddTo(w, std::make_unique<Matrix>(NSMakeRect(0, 30, 120, 40)), 2);
  matrix->AddCell("ID");
  matrix->AddCell("ID and password");
  matrix->SetCellEnabled(1, false);
  matrix->SelectCellAtRow(0);

  EXPECT_EQ(popup->IndexOfSelectedItem(), 0) << "the first item is chosen to begin with";
  struct Case {
    int index;
    bool ok;
    int after;
  } cases[] = {{2, true, 2}, {1, false, 2}, {3, false, 2}, {9, false, 2}, {-1, false, 2}, {0, true, 0}};
  // The cases build on each other. Index 2 is chosen first, the four refused ones must leave it at
  // 2, and 0 then moves it back.
  for (const Case &c : cases) {
    EXPECT_EQ(popup->ChooseItem(c.index), c.ok) << c.index;
    EXPECT_EQ(popup->IndexOfSelectedItem(), c.after) << c.index;
  }
  EXPECT_EQ(popup->IndexOfItemWithTitle("Store"), 3);
  EXPECT_EQ(popup->IndexOfItemWithTitle("Nothing"), -1);
  // Setting the selection from code differs from a person's choice: an index out of range clears
  // it, where ChooseItem would keep the old one.
  popup->SelectItemAtIndex(7);
  EXPECT_EQ(popup->IndexOfSelectedItem(), -1);
  EXPECT_EQ(popup->TitleOfSelectedItem(), "");

  EXPECT_FALSE(matrix->ClickRow(1)) << "a disabled cell";
  EXPECT_EQ(matrix->SelectedRow(), 0);
  // The same click now works, so the refusal above came from the disabled cell and not from the
  // row.
  matrix->SetCellEnabled(1, true);
  EXPECT_TRUE(matrix->ClickRow(1));
  EXPECT_EQ(matrix->StringValue(), "ID and password");
}

TEST(FieldEditor, TypingCommitsWhenEditingEnds) {
  Window w;
  TextField *name = AddTo(w, std::make_unique<TextField>(NSMakeRect(0, 0, 200, 22)), 1);
  name->SetEditable(true);
  TextField *label = AddTo(w, std::make_unique<TextField>(NSMakeRect(0, 30, 200, 22)), 2);
  label->SetStringValue("Name:");
  int changes = 0;
  name->SetTextDidChange([&](TextField *) { ++changes; });
  WindowActor person(&w);

  person.Type(1, "Tanaka");
  EXPECT_TRUE(name->IsBeingEdited());
  EXPECT_EQ(name->StringValue(), "Tanaka") << "the text being edited";
  // One notice per typed character, and Tanaka has six.
  EXPECT_EQ(changes, 6);
  person.Retype(1, "Sato");
  EXPECT_EQ(name->StringValue(), "Sato");
  // Giving up the first responder ends the editing, and the typed text becomes the field's own
  // value.
  ASSERT_TRUE(w.MakeFirstResponder(nullptr));
  EXPECT_FALSE(name->IsBeingEdited());
  EXPECT_EQ(name->StringValue(), "Sato");
  // The window's editor outlives the editing session, so text sent to it now must not reach the
  // field it last served.
  w.GetFieldEditor().InsertText("x");
  EXPECT_EQ(name->StringValue(), "Sato") << "an editor without a field edits nothing";

  EXPECT_FALSE(w.MakeFirstResponder(label)) << "a label takes no keyboard";
  name->SetEnabled(false);
  EXPECT_FALSE(w.MakeFirstResponder(name)) << "nor does a disabled field";

  // A field that goes away while edited leaves no dangling first responder.
  name->SetEnabled(true);
  ASSERT_TRUE(w.MakeFirstResponder(name));
  // The caller owns the removed view, so the field is still alive for the last check. The window
  // has dropped it as first responder, and the text it was holding is kept.
  std::unique_ptr<View> gone = name->RemoveFromSuperview();
  EXPECT_EQ(w.FirstResponder(), nullptr);
  EXPECT_EQ(static_cast<TextField *>(gone.get())->StringValue(), "Sato");
}

TEST(SecureTextField, TheSecretNeverShowsOutsideItsField) {
  Window w;
  SecureTextField *pw = AddTo(w, std::make_unique<SecureTextField>(NSMakeRect(0, 0, 200, 22)), 1);
  WindowActor person(&w);
  person.Type(1, "s3cr\xC3\xA9t");  // é is one character
  // Six mask characters of three bytes each, for a secret of seven bytes: the mask follows
  // characters, not bytes.
  EXPECT_EQ(person.Text(1), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2")
      << "a person sees six mask characters";
  EXPECT_EQ(pw->Secret().Reveal(), "s3cr\xC3\xA9t");
  // The first call removes the t and the second the two bytes of é. Taking one byte would leave a
  // broken sequence behind.
  w.GetFieldEditor().DeleteBackward();
  w.GetFieldEditor().DeleteBackward();
  EXPECT_EQ(pw->Secret().Reveal(), "s3cr") << "backspace takes the whole character";
  w.MakeFirstResponder(nullptr);
  EXPECT_EQ(pw->Secret().Reveal(), "s3cr");
  EXPECT_EQ(pw->Description().find("s3cr"), std::string::npos) << pw->Description();
  EXPECT_TRUE(pw->IsEditable()) << "a secure field is always an edit field";

  SecureString a("abc"), b;
  b = a;
  EXPECT_TRUE(a.Equals(b));
  SecureString moved(std::move(a));
  // Reading a moved-from object is fine here, as the check is on the promise that a move empties
  // its source.
  EXPECT_TRUE(a.empty());
  // Three characters, each masked by a three-byte character, make nine bytes.
  EXPECT_EQ(moved.Mask().size(), 9u);
  CFStringRef copy = moved.CopyCFString();
  EXPECT_EQ(CFStringGetLength(copy), 3);
  CFRelease(copy);
  moved.AssignCFString(nullptr);
  EXPECT_TRUE(moved.empty());
}

// Plays both data source and delegate. refuse names one row that may not be selected, and -1
// refuses none. changes counts the selection notices.
struct Rows : TableDataSource, TableDelegate {
  std::vector<std::string> names;
  int refuse = -1;
  int changes = 0;
  int NumberOfRows(TableView *) override { return static_cast<int>(names.size()); }
  std::string ObjectValue(TableView *, const TableColumn &column, int row) override {
    // The column's identifier is put in front, so a test can tell that both the column and the row
    // were passed on correctly.
    return column.identifier + ":" + names[row];
  }
  bool ShouldSelectRow(TableView *, int row) override { return row != refuse; }
  void SelectionDidChange(TableView *) override { ++changes; }
};

TEST(TableView, RowsComeFromTheDataSourceAndTheDelegateRulesSelection) {
  Window w;
  TableView *table = AddTo(w, std::make_unique<TableView>(NSMakeRect(0, 0, 300, 200)), 1);
  table->AddColumn({"label", "Setting", 150});
  table->AddColumn({"value", "Value", 150});
  Rows rows;
  rows.names = {"a", "b", "c"};
  rows.refuse = 1;
  table->SetDataSource(&rows);
  table->SetDelegate(&rows);
  int doubles = 0;
  table->SetDoubleAction([&](Control *) { ++doubles; });
  // The table has no rows until this call; setting the data source is followed by a reload here
  // for that reason.
  table->ReloadData();
  EXPECT_EQ(table->NumberOfRows(), 3);
  EXPECT_EQ(table->CellText(1, 2), "value:c");
  EXPECT_EQ(table->CellText(2, 0), "") << "no such column";
  EXPECT_EQ(table->CellText(0, 3), "") << "no such row";

  WindowActor(&w).ClickRow(1, 2);
  EXPECT_FALSE(table->SelectRow(1)) << "the delegate refuses row 1";
  EXPECT_EQ(table->SelectedRow(), 2);
  WindowActor(&w).DoubleClickRow(1, 0);
  EXPECT_EQ(doubles, 1);
  // One notice for row 2 and one for row 0. The refused row 1 adds none, and the double click
  // selects its row only once.
  EXPECT_EQ(rows.changes, 2);
  table->SelectRow(2);
  // With row 2 selected the source shrinks to two rows, and the reload then finds 2 outside the
  // range 0 to 1.
  rows.names.pop_back();
  table->ReloadData();
  EXPECT_EQ(table->SelectedRow(), -1) << "a selection past the end is dropped";
}

// An item is the address of an element of items, and its value is the index into names and
// children. The addresses stay fixed while the tree lives, which the outline needs to recognise
// items between reloads.
struct Tree : OutlineDataSource {
  // Items: 0 "Output" with children 1, 2; 3 "Admin" with child 4.
  int items[5] = {0, 1, 2, 3, 4};
  const char *names[5] = {"Output", "Secure", "Box", "Admin", "Policy"};
  std::vector<std::vector<int>> children = {{1, 2}, {}, {}, {4}, {}};
  int NumberOfChildren(OutlineView *, void *item) override {
    // A null item is the invisible root, with Output and Admin as its two children.
    if (!item) return 2;
    return static_cast<int>(children[*static_cast<int *>(item)].size());
  }
  void *Child(OutlineView *, int index, void *item) override {
    if (!item) return &items[index == 0 ? 0 : 3];
    return &items[children[*static_cast<int *>(item)][index]];
  }
  // Needs a real item. The outline asks this about children it was given and checks for null in
  // ExpandItem.
  bool IsExpandable(OutlineView *, void *item) override { return !children[*static_cast<int *>(item)].empty(); }
  std::string ObjectValue(OutlineView *, const TableColumn &, void *item) override {
    return names[*static_cast<int *>(item)];
  }
};

TEST(OutlineView, ExpandingShowsChildrenAndTheSelectionFollowsItsItem) {
  Window w;
  OutlineView *outline = AddTo(w, std::make_unique<OutlineView>(NSMakeRect(0, 0, 300, 200)), 1);
  outline->AddColumn({"name", "Name", 200});
  Tree tree;
  outline->SetOutlineDataSource(&tree);
  outline->ReloadData();
  // Writes the visible rows on one line, with one > for each level, so that a single comparison
  // covers order, depth and text.
  auto shown = [&] {
    std::string s;
    for (int r = 0; r < outline->NumberOfRows(); ++r)
      s += std::string(outline->LevelForRow(r), '>') + outline->CellText(0, r) + " ";
    return s;
  };
  EXPECT_EQ(shown(), "Output Admin ");
  outline->ExpandItem(&tree.items[3]);
  EXPECT_EQ(shown(), "Output Admin >Policy ");
  // Row 2 is Policy. Expanding Output puts Secure and Box above it, so Policy moves to row 4 and
  // the selection has to go with it.
  outline->SelectRow(2);
  outline->ExpandItem(&tree.items[0]);
  EXPECT_EQ(shown(), "Output >Secure >Box Admin >Policy ");
  EXPECT_EQ(outline->ItemAtRow(outline->SelectedRow()), &tree.items[4]) << "the selection follows Policy";
  outline->CollapseItem(&tree.items[3]);
  EXPECT_EQ(outline->SelectedRow(), -1) << "a hidden item is no longer selected";
  outline->CollapseAll();
  // Starts from nothing expanded, so the rows below show that both parents were opened by this one
  // call.
  outline->ExpandAll();
  EXPECT_EQ(shown(), "Output >Secure >Box Admin >Policy ");
  EXPECT_EQ(outline->RowForItem(&tree.items[2]), 2);
  EXPECT_EQ(outline->ItemAtRow(9), nullptr);
}

}  // namespace
