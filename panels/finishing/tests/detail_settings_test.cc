// The detail info view's rows and the detail-settings tree, both built from
// the sub-dialogs' titles and summaries; a row of the tree opens its dialog
// (answered by the scripted user); bad input is refused without harm.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cf_ref.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "detail_settings.h"
#include "finishing_plugin.h"
#include "pde.h"
#include "scripted_user.h"
#include "store/store_context.h"
#include "support/cf_text.h"
#include "support/core_panel.h"
#include "support/private_machine.h"

namespace fs = std::filesystem;
using tessaro::carbon::ScriptedUser;

namespace {

// Controls are looked up by this signature together with their id, in the print dialog's list as
// well as in the tree window, so it has to match the one the nibs give their controls.
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');

using tessaro::testsupport::Shown;

// Returns a string the caller owns and must release or hand on; GetSummary releases its two after
// appending them, while GetTitle passes its reference out.
CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

// The panel's bundle: the core's resources, the panel's nib and the tests'
// sub-dialog nib. The core finds it through the identity its factory got.
const ::testing::Environment *const kEnvironment = tessaro::testsupport::RegisterCoreBundle("Finishing", [] {
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Finishing";
  bundle.identifier = "jp.tessaro.test.Detail";
  bundle.factory = "5B1F0C8E-2A47-4D3B-8E61-9C0A7D2F4B15";
  bundle.factoryFunction = "DetailFactory";
  bundle.resourcesFrom = DETAIL_CORE_RESOURCES;
  // The copied names must match what the fixture asks for: Embed loads from "Finishing" and
  // AddDialog names "DetailTest" as the nib of the fakes.
  bundle.copies = {{"Finishing.nib.plist", DETAIL_PANEL_NIB}, {"DetailTest.nib.plist", DETAIL_TEST_NIB}};
  return bundle;
});

// A sub-dialog that answers with the title and summary lines a test gives it;
// running it may change its lines, as a real dialog's settings do.
struct FakeDialog {
  // Left empty, it makes GetTitle fail, which is how a test gets a dialog without a title.
  std::string title;
  std::vector<std::pair<std::string, std::string>> lines;
  std::vector<std::pair<std::string, std::string>> linesAfterRun;
  // A separate flag is needed because an empty linesAfterRun is a valid outcome: the "loses lines"
  // case runs a dialog that ends up with no lines.
  bool changeOnRun = false;
  int runs = 0;
  // Stays -1 until a summary is requested, so a test can tell which mode the code under test
  // passed: 2 from the info view, 1 from the tree.
  SInt32 lastMode = -1;
};

FakeDialog *Fake(void *data) { return static_cast<FakeDialog *>(data); }

OSStatus CreateData(void **data, PMPrintSession) {
  *data = new FakeDialog;
  return 0;
}
// The record dies with its dialog, so a pointer that AddDialog returned must not be used once that
// dialog has been deleted.
OSStatus DeleteData(void *data) {
  delete Fake(data);
  return 0;
}
// The lines change as soon as the dialog opens, before the script presses OK, so a summary fetched
// after the run sees the new ones.
OSStatus Open(void *data, WindowRef, SInt32) {
  FakeDialog *f = Fake(data);
  ++f->runs;
  if (f->changeOnRun) f->lines = f->linesAfterRun;
  return 0;
}
// On failure *title is left untouched; on success it receives a new reference.
OSStatus GetTitle(void *data, CFStringRef *title) {
  if (Fake(data)->title.empty()) return -1;
  *title = NewString(Fake(data)->title);
  return 0;
}
// Appends one title and one value per line, empty strings included, so the two arrays stay in step
// and index i in both means the same line.
OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values, SInt32 mode) {
  FakeDialog *f = Fake(data);
  f->lastMode = mode;
  for (const auto &[t, v] : f->lines) {
    CFStringRef ts = NewString(t), vs = NewString(v);
    CFArrayAppendValue(titles, ts);
    CFArrayAppendValue(values, vs);
    CFRelease(ts);
    CFRelease(vs);
  }
  return 0;
}
// The table is filled by position, so the entries must follow the order of DialogCallbackTable.
// The null slots are callbacks the fakes do without.
const DialogCallbackTable kFakeTable = {CreateData, DeleteData, Open,     nullptr,    nullptr, nullptr, nullptr,
                                        nullptr,    nullptr,    nullptr,  GetTitle,   GetSummary, nullptr, nullptr};

// A print dialog with an embedded Finishing context whose sub-dialogs are
// fakes; the detail group holds the panel's "DetailInfo" controls.
class Detail : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<tessaro::testsupport::PrivateMachine>(
        tessaro::testsupport::PrivateMachineOptions{.name = "detail-settings"});
    ASSERT_TRUE(machine_->ok());
    // Counted before the print dialog exists, so that TearDown can compare after disposing of it
    // and notice a sub-dialog or tree window left open.
    baseWindows_ = TessaroGetWindowCount();
    // Rect lists top, left, bottom, right: this window is 700 wide and 500 high, and the group
    // below is 360 wide and 220 high.
    Rect bounds = {100, 200, 600, 900};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &printDialog_), 0);
    ShowWindow(printDialog_);
    Rect groupBounds = {20, 20, 240, 380};
    ASSERT_EQ(TessaroCreateControl(printDialog_, kControlKindUserPane, &groupBounds, &detailGroup_), 0);
    ASSERT_EQ(PMSessionCreateForQueue(CFSTR("Office"), nullptr, nullptr, &session_), 0);
    core_ = PDECoreCreateContext(CFSTR("Finishing"), nullptr);
    ASSERT_NE(core_, nullptr);
    core_->session = session_;
    core_->window = printDialog_;
    PDECoreStoreContextSetSession(core_->store, session_);
    PDECoreStoreContextSetModel(core_->store, CFSTR("V380"), 0, 0, 0);
    PDECoreStoreContextSetPrinterID(core_->store, CFSTR("Office"));
    // Zeroed memory matters: null dialog fields mean "no dialog for this group", which the tests
    // rely on for groups they never add, and the refresh test checks them before deleting.
    panel_ = static_cast<FinishingPluginContext *>(calloc(1, sizeof(FinishingPluginContext)));
    panel_->session = session_;
    core_->panelData = panel_;
  }
  // A failed ASSERT in SetUp returns early, hence the null checks. Once core_ has passed its check
  // nothing in SetUp can stop before panelData is set, so a non-null core_ implies a panel to
  // release.
  void TearDown() override {
    if (core_) {
      FinishingPluginReleaseContext(core_->panelData);
      // Cleared so that the core context, released next, holds no pointer to the panel context
      // that has just been released.
      core_->panelData = nullptr;
      PDECoreReleaseContext(core_);
    }
    if (session_) PMRelease(session_);
    if (printDialog_) DisposeWindow(printDialog_);
    EXPECT_EQ(TessaroGetWindowCount(), baseWindows_) << "a window was left behind";
    machine_.reset();
  }

  // The group's dialog, a fake with that title and those lines.
  FakeDialog *AddDialog(SInt32 group, const std::string &title,
                        std::vector<std::pair<std::string, std::string>> lines) {
    // Points at the panel's own field, so the created dialog lands where the view and the tree
    // look for that group.
    CoreDialog **field = nullptr;
    switch (group) {
      case kFinishingGroupImageShift: field = &panel_->imageShiftDialog; break;
      case kFinishingGroupChapter: field = &panel_->chapterDialog; break;
      case kFinishingGroupDivideOutput: field = &panel_->divideOutputDialog; break;
      case kFinishingGroupPrintPosition: field = &panel_->printPositionDialog; break;
      default: ADD_FAILURE() << "no group " << group; return nullptr;
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(CoreDialogCreateDataArgument(field, group + 3, CFSTR("DetailTest"), CFSTR("Probe"), &kFakeTable,
                                           session_),
              0);
    FakeDialog *f = Fake((*field)->data);
    f->title = title;
    f->lines = std::move(lines);
    return f;
  }

  // Embeds the detail group's controls and binds the view, as OnEmbed does.
  void Embed() {
    // The controls have to be in the window before the view is initialised, since initialising
    // looks up the list control and fails without it.
    ASSERT_EQ(EmbedControlsFromNib(CFSTR("Finishing"), CFSTR("DetailInfo"), detailGroup_), 0);
    core_->embedded = true;
    ASSERT_EQ(FnDetailViewInitializeArgument(&panel_->detailView, session_), 0);
    ASSERT_NE(panel_->detailView.browser, nullptr);
  }

  // What the info view shows on the print dialog's list, row by row.
  std::vector<std::string> ViewTexts() {
    tessaro::carbon::Window w(printDialog_, kSignature);
    std::vector<std::string> out;
    for (DataBrowserItemID id : w.Rows(kFnDetailInfoList)) out.push_back(w.CellText(kFnDetailInfoList, id, 'data'));
    return out;
  }
  std::vector<DataBrowserItemID> ViewRows() {
    return tessaro::carbon::Window(printDialog_, kSignature).Rows(kFnDetailInfoList);
  }

  // This and the helpers below read the tree's record at the time of the call, so they are meant
  // for use inside a "DetailSet" script: the browser and window pointers are null again once the
  // dialog has closed.
  ControlRef TreeBrowser() const { return panel_->detailSetDlg.browser; }
  std::vector<DataBrowserItemID> Rows() const {
    return tessaro::carbon::Window(panel_->detailSetDlg.window, kSignature).Rows(kFnDetailSetBrowser);
  }
  std::vector<DataBrowserItemID> Selected() const {
    return tessaro::carbon::Window(panel_->detailSetDlg.window, kSignature).SelectedRows(kFnDetailSetBrowser);
  }
  // A cell as the tree shows it ("<status>" when it can't be read).
  static std::string Cell(ControlRef browser, DataBrowserItemID id, DataBrowserPropertyID property) {
    // Turning a failed status into text, such as -4979 into "<-4979>", lets a test compare errors
    // and cell contents in the same way. The copied string is owned here and released after use.
    CFStringRef text = nullptr;
    OSStatus status = TessaroDataBrowserCopyCellText(browser, id, property, &text);
    std::string s = status != 0 ? "<" + std::to_string(status) + ">" : Shown(text);
    if (text) CFRelease(text);
    return s;
  }
  std::string ItemText(DataBrowserItemID id, DataBrowserPropertyID property) const {
    return Cell(TreeBrowser(), id, property);
  }

  std::unique_ptr<tessaro::testsupport::PrivateMachine> machine_;
  ItemCount baseWindows_ = 0;
  WindowRef printDialog_ = nullptr;
  ControlRef detailGroup_ = nullptr;
  PMPrintSession session_ = nullptr;
  PDECoreContext *core_ = nullptr;
  FinishingPluginContext *panel_ = nullptr;
};

using Lines = std::vector<std::pair<std::string, std::string>>;
using Ids = std::vector<DataBrowserItemID>;

TEST_F(Detail, InfoViewRowsIndentSummaryLinesUnderEachDialogTitle) {
  // The three lines cover a full pair, an entirely empty pair and a name without a value; Chapter
  // below adds a value without a name.
  AddDialog(kFinishingGroupImageShift, "Image Shift", {{"Front", "Right 5.0 mm"}, {"", ""}, {"Back", ""}});
  AddDialog(kFinishingGroupChapter, "Chapter", {{"Pages", "1,3-5"}, {"", "Each on a new sheet"}});
  AddDialog(kFinishingGroupDivideOutput, "", {{"Copies", "2"}});  // no title: left out
  // Print Position is requested although no dialog was added for it, so it must leave no trace in
  // the list.
  const SInt32 groups[] = {kFinishingGroupImageShift, kFinishingGroupPrintPosition, kFinishingGroupChapter,
                           kFinishingGroupDivideOutput};

  // Before the core frame is embedded nothing is listed.
  EXPECT_EQ(FnDetailViewUpdate(&panel_->detailView, groups, 4), 0);
  EXPECT_EQ(panel_->detailView.itemCount, 0);

  Embed();
  EXPECT_EQ(FnDetailViewUpdate(&panel_->detailView, groups, 4), 0);
  EXPECT_EQ(ViewRows(), (Ids{100, 101, 102, 105, 199, 200, 201, 202, 204, 299}));
  // Names are indented by four spaces and values by eight. Chapter's name gains a colon while the
  // Image Shift names stay as given.
  EXPECT_EQ(ViewTexts(), (std::vector<std::string>{"Image Shift", "    Front", "        Right 5.0 mm", "    Back",
                                                   "----------------", "Chapter", "    Pages:", "        1,3-5",
                                                   "        Each on a new sheet", "----------------"}));
  EXPECT_EQ(Fake(panel_->chapterDialog->data)->lastMode, 2);

  // A rebuild replaces the rows; a dialog that lost its lines keeps its
  // title and separator.
  Fake(panel_->imageShiftDialog->data)->lines.clear();
  // Asking for one group also checks that Chapter's rows from the previous update are gone.
  const SInt32 one[] = {kFinishingGroupImageShift};
  FnDetailViewUpdate(&panel_->detailView, one, 1);
  EXPECT_EQ(ViewTexts(), (std::vector<std::string>{"Image Shift", "----------------"}));
}

TEST_F(Detail, SelectingOneLineSelectsItsGroupAndOpenRunsThatDialog) {
  AddDialog(kFinishingGroupImageShift, "Image Shift", {{"Front", "Right 5.0 mm"}, {"Back", "Off"}});
  FakeDialog *chapter = AddDialog(kFinishingGroupChapter, "Chapter", {{"Pages", "1,3-5"}});
  const SInt32 groups[] = {kFinishingGroupImageShift, kFinishingGroupDivideOutput, kFinishingGroupChapter};
  FnDetailSetDlgData &d = panel_->detailSetDlg;
  d.session = session_;

  ScriptedUser user;
  // The scripts are registered first because opening the tree does not return until its window is
  // closed; this one runs while that call is still in progress, which is also why it can try a
  // second open.
  user.AnswerWindow("DetailSet", [&](tessaro::carbon::Window w) {
    w.Signature(kSignature);
    // Only the top items at first, in list order; groups without a dialog
    // are left out.
    EXPECT_EQ(Rows(), (Ids{100, 200}));
    EXPECT_FALSE(w.Enabled(kFnDetailSetOpen));
    EXPECT_EQ(FnDetailSetDlgOpenDialog(&d, groups, 3), -1) << "a second open is refused";

    w.Press(kFnDetailSetExpandAll);
    // Here a summary line takes a single id, base + 1 + i, because its name and value are two
    // columns of one row; the info view spends two ids on the same line.
    EXPECT_EQ(Rows(), (Ids{100, 101, 102, 200, 201}));
    EXPECT_EQ(ItemText(100, kFnBrowserPropertyName), "Image Shift");
    EXPECT_EQ(ItemText(100, kFnBrowserPropertyValue), "");
    EXPECT_EQ(ItemText(102, kFnBrowserPropertyName), "Back");
    EXPECT_EQ(ItemText(102, kFnBrowserPropertyValue), "Off");
    // Only a title row has a disclosure triangle.
    EXPECT_NE(TessaroDataBrowserToggleContainer(TreeBrowser(), 201), 0);

    // Clicking a line widens the selection to its title and sibling lines, and clicking in another
    // group moves it there entirely. Open then acts on the selected group, Chapter in this case.
    w.ClickItem(kFnDetailSetBrowser, 102);
    EXPECT_EQ(Selected(), (Ids{100, 101, 102}));
    EXPECT_TRUE(w.Enabled(kFnDetailSetOpen));
    w.ClickItem(kFnDetailSetBrowser, 201);
    EXPECT_EQ(Selected(), (Ids{200, 201}));

    w.Press(kFnDetailSetOpen);  // runs Chapter, answered below
    EXPECT_EQ(chapter->runs, 1);
    EXPECT_EQ(Fake(panel_->imageShiftDialog->data)->runs, 0);

    // Collapsing drops the lines, and a selected line with them.
    w.Press(kFnDetailSetCollapseAll);
    EXPECT_EQ(Rows(), (Ids{100, 200}));
    EXPECT_EQ(Selected(), (Ids{200}));
    // Opening the group again selects its lines with it.
    w.ToggleItem(kFnDetailSetBrowser, 200);
    EXPECT_EQ(Selected(), (Ids{200, 201}));
    w.Press(kFnDetailSetClose);
  });
  user.AnswerWindow("Probe", [](tessaro::carbon::Window w) { w.PressCommand(kHICommandOK); });

  EXPECT_EQ(FnDetailSetDlgOpenDialog(&d, groups, 3), 0);
  // The closed dialog must clear its record: the pointers would otherwise dangle, and the refresh
  // test opens a tree on the same record several times.
  EXPECT_EQ(d.window, nullptr);
  EXPECT_EQ(d.items, nullptr);
  EXPECT_EQ(d.browser, nullptr);
  // The order shows the nesting: Probe was opened from inside the tree window.
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"DetailSet", "Probe"}));
}

// A dialog run from the tree gets its lines rebuilt: replaced when their
// number changed, only redrawn otherwise.
TEST_F(Detail, RunningADialogFromTheTreeRefreshesItsLines) {
  struct Case {
    const char *name;
    Lines after;
    // The rows expected after the run, with Image Shift as the bare title 100 and Chapter
    // expanded: two lines give 201 and 202, three add 203, none leave just 200.
    Ids rows;
    bool redrawnOnly;
    const char *lastName;
  } cases[] = {
      {"same count", {{"Pages", "2-4"}, {"Mode", "New"}}, {100, 200, 201, 202}, true, "Mode"},
      {"gains a line", {{"Pages", "2-4"}, {"Mode", "New"}, {"Extra", "x"}}, {100, 200, 201, 202, 203}, false, "Extra"},
      {"loses lines", {}, {100, 200}, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so from the second pass on the fields hold the previous
    // dialogs, which must be deleted before AddDialog overwrites the pointers.
    if (panel_->imageShiftDialog) CoreDialogDeleteData(panel_->imageShiftDialog);
    if (panel_->chapterDialog) CoreDialogDeleteData(panel_->chapterDialog);
    AddDialog(kFinishingGroupImageShift, "Image Shift", {});
    FakeDialog *chapter = AddDialog(kFinishingGroupChapter, "Chapter", {{"Pages", "1"}, {"Mode", "Old"}});
    chapter->changeOnRun = true;
    chapter->linesAfterRun = c.after;
    const SInt32 groups[] = {kFinishingGroupImageShift, kFinishingGroupChapter};
    FnDetailSetDlgData &d = panel_->detailSetDlg;
    d.session = session_;

    ScriptedUser user;
    user.AnswerWindow("DetailSet", [&](tessaro::carbon::Window w) {
      w.Signature(kSignature);
      // Chapter has to be expanded first, or its lines would have no rows to click, redraw or
      // remove.
      w.ToggleItem(kFnDetailSetBrowser, 200);
      // Every row a dialog rebuild removes tells the browser's notification.
      std::vector<DataBrowserItemID> removed;
      DataBrowserCallbacks mine = {}, theirs = {};
      GetDataBrowserCallbacks(TreeBrowser(), &theirs);
      // The callback is a plain function pointer, so the lambda cannot capture anything; these
      // statics carry the case's list and the original callback to it and are set afresh in each
      // case.
      static std::vector<DataBrowserItemID> *seen;
      static DataBrowserItemNotificationUPP next;
      seen = &removed;
      next = theirs.u.v1.itemNotificationCallback;
      mine = theirs;
      // Replaces just the notification and forwards every message to the original, so the tree's
      // own selection and button handling keeps working while removals are recorded.
      mine.u.v1.itemNotificationCallback = [](ControlRef b, DataBrowserItemID item, DataBrowserItemNotification m) {
        if (m == kDataBrowserItemRemoved) seen->push_back(item);
        next(b, item, m);
      };
      SetDataBrowserCallbacks(TreeBrowser(), &mine);
      const UInt32 draws = TessaroControlGetDrawCount(TreeBrowser());
      w.DoubleClickItem(kFnDetailSetBrowser, 202);  // a line opens its group's dialog
      EXPECT_EQ(chapter->runs, 1);
      EXPECT_EQ(Rows(), c.rows);
      // With an unchanged count, 201 and 202 stay in place and merely show new text. When a third
      // line appears, removals are expected as well, although ids 201 and 202 are in use again
      // afterwards.
      EXPECT_EQ(removed.empty(), c.redrawnOnly) << "rows are replaced only when their number changed";
      EXPECT_GT(TessaroControlGetDrawCount(TreeBrowser()), draws);
      // Restored before the window closes, because `seen` points at a vector local to this script
      // and later removals would otherwise be written through it.
      SetDataBrowserCallbacks(TreeBrowser(), &theirs);
      if (c.lastName) {
        // The last row is the sensitive one: 202 must now read "Mode" or 203 "Extra". Row 201
        // changing from "1" to "2-4" shows that the values were fetched again even where no row
        // was replaced.
        EXPECT_EQ(ItemText(c.rows.back(), kFnBrowserPropertyName), c.lastName);
        EXPECT_EQ(ItemText(201, kFnBrowserPropertyValue), "2-4");
      }
      w.Press(kFnDetailSetClose);
    });
    user.AnswerWindow("Probe", [](tessaro::carbon::Window w) { w.PressCommand(kHICommandOK); });
    EXPECT_EQ(FnDetailSetDlgOpenDialog(&d, groups, 2), 0);
    EXPECT_EQ(chapter->lastMode, 1);
  }
}

TEST_F(Detail, BadInputIsRefusedWithoutHarm) {
  // Records and calls without anything behind them.
  EXPECT_EQ(FnDetailSetDlgOpenDialog(nullptr, nullptr, 3), paramErr);
  EXPECT_EQ(FnDetailViewInitializeArgument(nullptr, session_), paramErr);
  EXPECT_EQ(FnDetailViewUpdate(nullptr, nullptr, 2), 0);
  EXPECT_EQ(FnDetailViewFinalize(nullptr), 0);
  EXPECT_EQ(MyDBItemFindItem(nullptr, 3, 100), nullptr);
  MyClearDBItem(nullptr);
  EXPECT_FALSE(MySetupDBSubItemsWithDialog(nullptr, nullptr));
  MyDBItem item = {};
  // An item with a title but no dialog behind it: there is nothing to build lines from, so the
  // setup below must report false.
  MySetupDBItem(&item, 0, 100, CFSTR("Top"), nullptr);
  EXPECT_FALSE(MySetupDBSubItemsWithDialog(&item, nullptr));
  EXPECT_EQ(MyDBItemFindItem(&item, 1, 0), nullptr) << "id 0 is no item";
  MyClearDBItem(&item);

  // A view on a print dialog without the list control reports it.
  FnDetailViewData lone = {};
  PMPrintSession stranger = nullptr;
  ASSERT_EQ(PMSessionCreateForQueue(CFSTR("Other"), nullptr, nullptr, &stranger), 0);
  // This session has no print dialog window with the list in it, so initialising fails and leaves
  // the browser null; the later update and both finalise calls must cope with that state.
  EXPECT_NE(FnDetailViewInitializeArgument(&lone, stranger), 0);
  EXPECT_EQ(lone.browser, nullptr);
  EXPECT_EQ(FnDetailViewUpdate(&lone, nullptr, 1), 0);
  FnDetailViewFinalize(&lone);
  // The repeat checks that finalising an already finalised view does no harm.
  FnDetailViewFinalize(&lone);
  PMRelease(stranger);

  // Unknown, negative and too many groups; rows that are not listed.
  AddDialog(kFinishingGroupChapter, "Chapter", {{"Pages", "1"}});
  Embed();
  const SInt32 odd[] = {0, -1, 99, kFinishingGroupChapter, 7, kFinishingGroupChapter, 3};
  EXPECT_EQ(FnDetailViewUpdate(&panel_->detailView, odd, 7), 0);
  // Only the first five are read: the second Chapter is beyond them.
  EXPECT_EQ(ViewTexts(), (std::vector<std::string>{"Chapter", "    Pages:", "        1", "----------------"}));
  ControlRef list = panel_->detailView.browser;
  // Row 200 is listed, so the error comes from the property asked for and not from the item.
  EXPECT_EQ(Cell(list, 200, TESSARO_FOURCC('n', 'a', 'm', 'e')), "<-4979>") << "the list has only its text column";
  // A negative count acts like an empty list: the four Chapter rows shown before are removed.
  EXPECT_EQ(FnDetailViewUpdate(&panel_->detailView, odd, -4), 0);
  EXPECT_EQ(panel_->detailView.itemCount, 0);
  EXPECT_TRUE(ViewRows().empty());

  // The tree with no groups, and list actions on items it does not have.
  FnDetailSetDlgData &d = panel_->detailSetDlg;
  d.session = session_;
  ScriptedUser user;
  user.AnswerWindow("DetailSet", [&](tessaro::carbon::Window w) {
    w.Signature(kSignature);
    EXPECT_TRUE(Rows().empty());
    // Covers id 0, a would-be title and a would-be line; with an empty tree the click, double
    // click and toggle must all report an error.
    for (DataBrowserItemID id : {0u, 100u, 201u}) {
      EXPECT_NE(TessaroDataBrowserClickItem(TreeBrowser(), id, 0), 0);
      EXPECT_NE(TessaroDataBrowserDoubleClickItem(TreeBrowser(), id), 0);
      EXPECT_NE(TessaroDataBrowserToggleContainer(TreeBrowser(), id), 0);
    }
    // A failed read starts with "<"; an 'I' would mean that the title "Image Shift" came from
    // somewhere.
    EXPECT_NE(ItemText(100, kFnBrowserPropertyName)[0], 'I');
    EXPECT_TRUE(Selected().empty());
    w.Press(kFnDetailSetExpandAll);
    w.Press(kFnDetailSetCollapseAll);
    EXPECT_FALSE(w.Enabled(kFnDetailSetOpen));
    w.Press(kFnDetailSetClose);
  });
  // The count claims four groups but the array is null, so the dialog must open with an empty tree
  // instead of reading it.
  EXPECT_EQ(FnDetailSetDlgOpenDialog(&d, nullptr, 4), 0);
  EXPECT_EQ(user.WindowsSeen(), (std::vector<std::string>{"DetailSet"}));
}

TEST_F(Detail, TreeItemDataAnswersOnlyItsProperties) {
  AddDialog(kFinishingGroupPrintPosition, "Print Position", {{"Position", "Centre"}});
  FnDetailSetDlgData &d = panel_->detailSetDlg;
  d.session = session_;
  const SInt32 groups[] = {kFinishingGroupPrintPosition};
  ScriptedUser user;
  user.AnswerWindow("DetailSet", [&](tessaro::carbon::Window w) {
    w.Signature(kSignature);
    w.ToggleItem(kFnDetailSetBrowser, 400);
    struct {
      DataBrowserItemID id;
      DataBrowserPropertyID property;
      std::string text;
    } cases[] = {
        {400, kFnBrowserPropertyName, "Print Position"},
        {400, kFnBrowserPropertyValue, ""},
        {401, kFnBrowserPropertyName, "Position"},
        {401, kFnBrowserPropertyValue, "Centre"},
        {401, TESSARO_FOURCC('d', 'a', 't', 'a'), "<-4979>"},
        {402, kFnBrowserPropertyName, "<" + std::to_string(errDataBrowserItemNotFound) + ">"},
    };
    for (const auto &c : cases) EXPECT_EQ(ItemText(c.id, c.property), c.text) << c.id;
    // A double click on the title row runs the dialog too.
    w.DoubleClickItem(kFnDetailSetBrowser, 400);
    EXPECT_EQ(Fake(panel_->printPositionDialog->data)->runs, 1);
    // The selection survives the run: the line count is unchanged, so the rows were not replaced.
    EXPECT_EQ(Selected(), (Ids{400, 401}));
    // Closes through the window's close command, where the other scripts press the Close button;
    // both must end the dialog with status 0.
    w.PressCommand(kHICommandClose);
  });
  user.AnswerWindow("Probe", [](tessaro::carbon::Window w) { w.PressCommand(kHICommandOK); });
  EXPECT_EQ(FnDetailSetDlgOpenDialog(&d, groups, 1), 0);
}

}  // namespace
