// The dynamic name-server dialog of the shipped bundle, built from a stored
// middle-server description (the web service off for the queue): the
// entries and their defaults, the layout and the window's growth, what OK
// makes of the typed entries (this job's options only), and bad records.
#include <gtest/gtest.h>

#include <cstring>

#include "device_information.h"
#include "middle_server_store.h"
#include "name_server_dynamic.h"
#include "name_server_support.h"

using namespace output_test;
using appkit_user::ScriptedUser;
using appkit_user::WindowActor;

namespace {

// Cuts text that is too long to size - 1 characters and always terminates it. The text is passed
// as an argument to "%s", so a percent sign in it is copied as it stands.
void Copy(char *field, size_t size, const char *text) { std::snprintf(field, size, "%s", text); }
// The field must be a real array, since sizeof of a pointer would give the wrong capacity. sizeof
// does not evaluate its operand, so SET(Add(...).StringControl.Value, ...) appends one control and
// not two.
#define SET(field, text) Copy(field, sizeof field, text)

// ArraySize serves as both the count and the next free index, so the record has to be zeroed
// before the first call. The returned reference lets the caller fill in the part that belongs to
// the control's kind.
_Control &Add(_MiddleServerSetting &r, int type, const char *id, const char *name) {
  _Control &c = r.ControlList.Control[r.ControlList.ArraySize++];
  c.Type = static_cast<UInt8>(type);
  SET(c.Id, id);
  SET(c.CustomName, name);
  return c;
}

// A login screen with one control of each kind the dialog builds.
std::unique_ptr<_MiddleServerSetting> Screen() {
  auto r = std::make_unique<_MiddleServerSetting>();
  // Zeroing gives Add its starting count and leaves each field not set below at 0. The toggle's
  // Value is one of these, and the entry test expects it to select the false row.
  std::memset(r.get(), 0, sizeof *r);
  SET(r->Language, "en");
  SET(r->Screen.Id, "SCR-7");
  _Control &user = Add(*r, kLAPIControlString, "user", "User");
  SET(user.StringControl.Value, "guest");
  user.StringControl.Max = 32;
  _Control &pin = Add(*r, kLAPIControlString, "pin", "PIN");
  pin.StringControl.DisplayType = 2;
  pin.StringControl.Max = 8;
  Add(*r, kLAPIControlNumeric, "count", "Copies").NumericControl.Value = 42;
  _Control &color = Add(*r, kLAPIControlToggle, "color", "Colour");
  SET(color.ToggleControl.TrueButtonName, "Yes");
  SET(color.ToggleControl.FalseButtonName, "No");
  _Control &when = Add(*r, kLAPIControlDateAndTime, "when", "Deliver");
  // DisplayType 4 builds date, time and time zone together. DefaultType 2 makes the stored values
  // appear; with 1, as a row of DateAndTimeDefaults shows, the fields stay empty and the zone is
  // "--".
  when.DateAndTimeControl.DisplayType = 4;
  when.DateAndTimeControl.DefaultType = 2;
  when.DateAndTimeControl.Value.Year = 2026;
  SET(when.DateAndTimeControl.Value.Month, "12");
  SET(when.DateAndTimeControl.Value.Day, "19");
  SET(when.DateAndTimeControl.Value.Hour, "7");
  SET(when.DateAndTimeControl.Value.Minute, "5");
  SET(when.DateAndTimeControl.Value.TimeZone.Hour, "5");
  SET(when.DateAndTimeControl.Value.TimeZone.Minute, "30");
  SET(Add(*r, kLAPIControlText, "note", "").TextControl.Value, "Sign in with your card");
  _Control &tray = Add(*r, kLAPIControlStaticSelection, "tray", "Tray");
  tray.StaticSelectionControl.SelectionList.ArraySize = 2;
  SET(tray.StaticSelectionControl.SelectionList.Selection[0].Id, "T1");
  SET(tray.StaticSelectionControl.SelectionList.Selection[0].Name, "Tray 1");
  SET(tray.StaticSelectionControl.SelectionList.Selection[1].Id, "T2");
  SET(tray.StaticSelectionControl.SelectionList.Selection[1].Name, "Tray 2");
  SET(tray.StaticSelectionControl.Value, "T9");  // matches none: the first item
  Add(*r, 12, "odd", "Unknown kind");
  return r;
}

// Brings up the panel with the 2M name-server dialog chosen and enabled. A test stores a screen
// description, opens the dialog with willShow and acts on it from a scripted callback, or calls
// mMakeNewControls directly to check the layout without opening it.
class DynamicNameServer : public ::testing::Test {
 protected:
  PrivateMachine machine{MachineOptions()};
  std::unique_ptr<Session> s;
  std::unique_ptr<RunningPanel> panel;
  NameServerDlg2M *dialog = nullptr;

  void SetUp() override {
    // The lists must be prepared before the session and the panel exist, because the panel picks
    // its dialog variant from them when it starts.
    PrepareQueue(machine, "NameServer", "2M", {{"NameServerEnable", "True"}});
    s = std::make_unique<Session>();
    panel = std::make_unique<RunningPanel>(s->session);
    ASSERT_TRUE(panel->ok) << panel->error;
    dialog = panel->Dialog<NameServerDlg2M>("NameServer");
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    // The panel runs on the session, so it is taken down first. The dialog pointer belongs to the
    // panel and is invalid from here on.
    panel.reset();
    s.reset();
  }
  // Without a record only the flag is written. The ASSERT leaves just this helper, so a failed
  // save is reported but the calling test goes on.
  void Store(const _MiddleServerSetting *record, UInt32 flag = 7) {
    if (record) ASSERT_TRUE(SaveCustomLinkAPIStruct(s->session, record));
    SaveCustomLinkAPIFlag(s->session, flag);
  }
  // Copies the dialog's linked list into a vector for access by index. The nodes still belong to
  // the dialog: they are gone after mRemoveControl or once the window closes, so the result must
  // be fetched again for each build.
  std::vector<const _UIControlINFO *> Entries() const {
    std::vector<const _UIControlINFO *> out;
    for (const _UIControlINFO *n = dialog->Controls(); n; n = n->next) out.push_back(n);
    return out;
  }
  double Height() const { return dialog->GetWindow()->Frame().size.height; }
};

// The view has to be a Control; the result of the cast is used without a check.
std::string TextOf(appkit::View *v) { return dynamic_cast<appkit::Control *>(v)->StringValue(); }

TEST_F(DynamicNameServer, WithoutAStoredScreenItShowsTheConnectionHint) {
  ScriptedUser user;
  // The answer is registered before willShow, which returns only after a button has ended the
  // dialog. The callback runs in between, while the window is open, so the checks on visible state
  // belong inside it.
  user.AnswerWindow("NameServer2M", [&](WindowActor w) {
    EXPECT_TRUE(dialog->oMask01_HintText->IsHidden() == false);
    EXPECT_EQ(dialog->oMask01_HintText->StringValue(),
              tessaro::ToUTF8(dialog->SpLocalizedString(CFSTR("NameServer2M_ConnectAlert"))));
    EXPECT_FALSE(dialog->oMask00_HintIcon->IsHidden());
    EXPECT_NE(dialog->oMask00_HintIcon->Image(), nullptr) << "the caution icon";
    EXPECT_EQ(dialog->NumberOfControls(), 0);
    w.Press(9811);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
}

TEST_F(DynamicNameServer, TheEntriesShowThePrintersValuesAndDefaults) {
  auto screen = Screen();
  // Stored before the dialog opens, because the entries are built from the stored description on
  // the way to the screen.
  Store(screen.get());
  ScriptedUser user;
  user.AnswerWindow("NameServer2M", [&](WindowActor w) {
    EXPECT_TRUE(dialog->oMask01_HintText->IsHidden()) << "templates and the hint stay hidden";
    EXPECT_TRUE(dialog->oMask11_EditText->IsHidden());
    auto e = Entries();
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(dialog->NumberOfControls(), 8);
    EXPECT_EQ(e[0]->label->StringValue(), "User");
    EXPECT_EQ(TextOf(e[0]->controls[0]), "guest");
    EXPECT_FALSE(dynamic_cast<appkit::TextField *>(e[0]->controls[0])->IsSecure());
    EXPECT_TRUE(dynamic_cast<appkit::TextField *>(e[1]->controls[0])->IsSecure()) << "DisplayType 2 is masked";
    EXPECT_EQ(TextOf(e[2]->controls[0]), "42");
    auto *toggle = dynamic_cast<appkit::Matrix *>(e[3]->controls[0]);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->CellTitle(0), "Yes");
    EXPECT_EQ(toggle->SelectedRow(), 1) << "Value 0 selects the false row";
    // The 15 views of a full date entry include the parts between the fields. The values sit at 1
    // (year), 4 (month), 7 (day), 9 (hour), 12 (minute) and 14 (zone), and the indexes below
    // depend on that layout.
    ASSERT_EQ(e[4]->count, 15);
    EXPECT_EQ(e[4]->type, 4);
    EXPECT_EQ(TextOf(e[4]->controls[1]), "2026");
    EXPECT_EQ(TextOf(e[4]->controls[4]), "12");
    EXPECT_EQ(TextOf(e[4]->controls[7]), "19");
    EXPECT_EQ(TextOf(e[4]->controls[9]), "7");
    EXPECT_EQ(TextOf(e[4]->controls[12]), "5");
    auto *zone = dynamic_cast<appkit::PopUpButton *>(e[4]->controls[14]);
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->NumberOfItems(), 50);
    // The items go down in half-hour steps from +12:00 at 0, so +5:30 is (12 - 5.5) * 2 = 13 and
    // 0:00 is 24. Item 49 comes after the last offset and means no zone.
    EXPECT_EQ(zone->IndexOfSelectedItem(), 13);
    EXPECT_EQ(zone->TitleOfSelectedItem(), " +5:30");
    EXPECT_EQ(zone->ItemAtIndex(0)->title, "+12:00");
    EXPECT_EQ(zone->ItemAtIndex(24)->title, "  0:00");
    EXPECT_EQ(zone->ItemAtIndex(49)->title, "  --");
    EXPECT_EQ(e[5]->label->StringValue(), "Sign in with your card");
    EXPECT_EQ(e[5]->count, 0);
    // The stored value "T9" equals neither "T1" nor "T2", so the selection falls back to the first
    // item.
    EXPECT_EQ(dynamic_cast<appkit::PopUpButton *>(e[6]->controls[0])->IndexOfSelectedItem(), 0);
    EXPECT_EQ(e[7]->label->StringValue(), "Unknown kind") << "an unknown kind gets its label only";
    EXPECT_EQ(e[7]->controls[0], nullptr);
    // Entries sit below each other in the order of the description.
    for (size_t i = 1; i < e.size(); ++i)
      if (e[i]->label->Frame().size.height > 0 && e[i - 1]->label->Frame().size.height > 0)
        EXPECT_GT(e[i]->label->Frame().origin.y, e[i - 1]->label->Frame().origin.y) << i;
    // Button 9812 cancels, so willShow reports kTSWillShowCancelled; 9811 is the OK button in the
    // other tests.
    w.Press(9812);
  });
  EXPECT_EQ(dialog->willShow(nullptr, NO), kTSWillShowCancelled);
  EXPECT_EQ(dialog->NumberOfControls(), 0) << "closing removes the entries";
  EXPECT_EQ(dialog->Controls(), nullptr);
}

// Builds a single date entry per row, straight from a record, and compares the number of views and
// the defaults shown. Nothing is stored and no window is answered.
TEST_F(DynamicNameServer, DateAndTimeDefaults) {
  // One date control and what it should become. The number of views follows from the display type:
  // 15 for 4, 13 for 1, 8 for 2, 5 for 3, and none for the unknown type 9.
  struct Case {
    int displayType, defaultType;
    const char *month, *zoneHour, *zoneMinute;
    int year;
    const char *shownMonth;
    int zoneItem;  // -1: no zone
    int count;
  };
  // Zone examples: "-5" with "-30" is (12 + 5.5) * 2 = item 35, so hour and minute carry the sign
  // together. Month 13 and year 10000 lie outside what the fields accept and are left out, while
  // month 1 and year 1999 are taken.
  const Case cases[] = {
      {4, 2, "7", "5", "30", 2026, "7", 13, 15},   {4, 2, "7", "-5", "-30", 2026, "7", 35, 15},
      {4, 2, "7", "0", "0", 2026, "7", 24, 15},    {4, 1, "7", "5", "30", 2026, "", 49, 15},
      {1, 2, "13", "0", "0", 10000, "", -1, 13},   {2, 2, "1", "0", "0", 1999, "1", -1, 8},
      {3, 2, "1", "0", "0", 1999, "", -1, 5},      {9, 2, "1", "0", "0", 1999, "", -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.displayType) + "/" + std::to_string(c.defaultType) + " " + c.month + " " +
                 c.zoneHour + ":" + c.zoneMinute);
    auto r = std::make_unique<_MiddleServerSetting>();
    std::memset(r.get(), 0, sizeof *r);
    _Control &d = Add(*r, kLAPIControlDateAndTime, "d", "Date");
    d.DateAndTimeControl.DisplayType = static_cast<UInt8>(c.displayType);
    d.DateAndTimeControl.DefaultType = static_cast<UInt8>(c.defaultType);
    d.DateAndTimeControl.Value.Year = static_cast<SInt16>(c.year);
    SET(d.DateAndTimeControl.Value.Month, c.month);
    SET(d.DateAndTimeControl.Value.Day, "3");
    SET(d.DateAndTimeControl.Value.Hour, "23");
    // Out of range on purpose, next to the valid hour 23, to show that one bad part does not stop
    // the others from being filled in.
    SET(d.DateAndTimeControl.Value.Minute, "61");
    SET(d.DateAndTimeControl.Value.TimeZone.Hour, c.zoneHour);
    SET(d.DateAndTimeControl.Value.TimeZone.Minute, c.zoneMinute);
    dialog->mMakeNewControls(r.get());
    auto e = Entries();
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(e[0]->count, c.count);
    if (c.count == 0) {
      // With a display type it does not know, setting the defaults must return -50, the classic
      // Mac OS parameter error, and not write into views that were never made. The const_cast is
      // needed because Entries hands out const nodes.
      EXPECT_EQ(dialog->mDateTimeSetDefault(const_cast<_UIControlINFO *>(e[0]), &d.DateAndTimeControl), -50);
    }
    // Index 4 holds the month in the types that show a date. In type 3, which has only a time, the
    // same index is the minute and index 1 the hour, hence the separate block below.
    if (c.displayType == 1 || c.displayType == 2 || c.displayType == 4) {
      EXPECT_EQ(TextOf(e[0]->controls[4]), c.shownMonth);
      if (c.year > 9999) EXPECT_EQ(TextOf(e[0]->controls[1]), "");
    }
    if (c.displayType == 3) {
      EXPECT_EQ(TextOf(e[0]->controls[1]), "23");
      EXPECT_EQ(TextOf(e[0]->controls[4]), "") << "a minute of 61 stays empty";
    }
    if (c.zoneItem >= 0)
      EXPECT_EQ(dynamic_cast<appkit::PopUpButton *>(e[0]->controls[14])->IndexOfSelectedItem(), c.zoneItem);
    // The next round would otherwise append to this entry and fail the check for a single one.
    dialog->mRemoveControl();
  }
}

// Checks the window's height through three builds: no entries, twelve entries, and the same twelve
// again. The dialog keeps its window between them, so the order of the steps matters.
TEST_F(DynamicNameServer, TheWindowGrowsByTheMissingHeightOnceAndKeepsItsButtons) {
  const double start = Height();
  EXPECT_EQ(start, 400);
  // Positions count downward from the top, so height minus origin is the distance from the bottom
  // edge. That distance must survive the growth.
  const double okFromBottom = start - dialog->oOKButton->Frame().origin.y;
  auto empty = std::make_unique<_MiddleServerSetting>();
  std::memset(empty.get(), 0, sizeof *empty);
  dialog->mMakeNewControls(empty.get());
  EXPECT_EQ(dialog->NumberOfControls(), 0);
  EXPECT_EQ(Height(), start) << "no entries, no change";

  auto many = std::make_unique<_MiddleServerSetting>();
  std::memset(many.get(), 0, sizeof *many);
  for (int i = 0; i < 12; ++i) SET(Add(*many, kLAPIControlString, "f", "Field").StringControl.Value, "x");
  dialog->mMakeNewControls(many.get());
  auto e = Entries();
  ASSERT_EQ(e.size(), 12u);
  const appkit::NSRect last = e.back()->controls[0]->Frame();
  // The lower edge of the last field or of its label, whichever is further down, plus 100 for the
  // area below the entries. A last entry ending at 420 would need a window of 520.
  const double needed = std::max(last.origin.y + last.size.height, e.back()->label->Frame().origin.y +
                                                                        e.back()->label->Frame().size.height) +
                        100;
  // Makes sure the twelve entries really exceed the starting height; otherwise the growth checks
  // below would say nothing.
  ASSERT_GT(needed, start);
  EXPECT_DOUBLE_EQ(Height(), needed) << "grown by exactly the missing height";
  EXPECT_DOUBLE_EQ(Height() - dialog->oOKButton->Frame().origin.y, okFromBottom) << "the buttons keep their place";
  EXPECT_LT(last.origin.y + last.size.height, dialog->oSeparatorBottom->Frame().origin.y)
      << "the entries end above the bottom separator";
  dialog->mRemoveControl();
  dialog->mMakeNewControls(many.get());
  // If the missing height were added on each build, a window grown from 400 to 520 would reach 640
  // here.
  EXPECT_DOUBLE_EQ(Height(), needed) << "the same entries again do not grow it again";
  dialog->mRemoveControl();
}

// Follows typed and chosen values from the open dialog into the job's ticket, then checks where
// they must not appear, and finally that a shorter second screen replaces the first completely.
TEST_F(DynamicNameServer, OKPutsTheTypedEntriesIntoThisJobsOptionsOnly) {
  auto screen = Screen();
  Store(screen.get());
  ScriptedUser user;
  user.AnswerWindow("NameServer2M", [&](WindowActor w) {
    auto e = Entries();
    w.SetChecked(9802, false);
    // Text is typed as a user would: the field becomes first responder, the window's shared field
    // editor takes the characters, and giving up first responder ends editing so that the field
    // holds "4711" before OK reads it.
    w.window()->MakeFirstResponder(e[1]->controls[0]);
    w.window()->GetFieldEditor().InsertText("4711");
    w.window()->MakeFirstResponder(nullptr);
    // Row 0 is the true row, so the toggle changes from its default and is written as "1".
    dynamic_cast<appkit::Matrix *>(e[3]->controls[0])->ClickRow(0);
    // The second item shows "Tray 2", but the ticket receives its id "T2".
    dynamic_cast<appkit::PopUpButton *>(e[6]->controls[0])->ChooseItem(1);
    w.Press(9811);
  });
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  // Two upper-case digits per byte, so "42" becomes "3432". Reading the bytes as unsigned char
  // keeps values above 127 from being widened to negative numbers, which would not fit the two
  // digits.
  auto hex = [](const std::string &t) {
    std::string out;
    char b[3];
    for (unsigned char c : t) std::snprintf(b, sizeof b, "%02X", c), out += b;
    return out;
  };
  // Eight entries give six items: the text and the unknown kind have no value, so they get no
  // number and the tray becomes 6. The date is split into seven parts, with the chosen zone "
  // +5:30" written as 5 and 30.
  const std::map<std::string, std::string> expected = {
      {"NameServerType", "Dynamic"},
      {"NameServerScreenID", "SCR-7"},
      {"NameServerItemCount", "6"},
      {"NameServerItemID_1", "user"},
      {"NameServerItemNumber_1", "1=" + hex("guest")},
      {"NameServerItemID_2", "pin"},
      {"NameServerItemNumber_2", "1=" + hex("4711")},
      {"NameServerItemID_3", "count"},
      {"NameServerItemNumber_3", "2=" + hex("42")},
      {"NameServerItemID_4", "color"},
      {"NameServerItemNumber_4", "3=" + hex("1")},
      {"NameServerItemID_5", "when"},
      {"NameServerItemNumber_5_1", "4_4=" + hex("2026")},
      {"NameServerItemNumber_5_2", "4_4=" + hex("12")},
      {"NameServerItemNumber_5_3", "4_4=" + hex("19")},
      {"NameServerItemNumber_5_4", "4_4=" + hex("7")},
      {"NameServerItemNumber_5_5", "4_4=" + hex("5")},
      {"NameServerItemNumber_5_6", "4_4=" + hex("5")},
      {"NameServerItemNumber_5_7", "4_4=" + hex("30")},
      {"NameServerItemID_6", "tray"},
      {"NameServerItemNumber_6", "6=" + hex("T2")},
  };
  for (auto &[key, value] : expected) EXPECT_EQ(TicketText(s->session, key.c_str()), value) << key;
  EXPECT_EQ(TicketText(s->session, "NameServerItemID_7"), "<none>");
  EXPECT_EQ(TicketText(s->session, "NameServerPublic"), "False");
  EXPECT_EQ(dialog->NumberOfControls(), 0);

  // Never in a preference list, never in a summary.
  for (const std::string &path : {UserListPath(machine), AdminListPath(machine)}) {
    // Read as raw bytes, since the check is for the text anywhere in the file, whatever its
    // structure.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("NameServerItem"), std::string::npos) << path;
    // The PIN is looked for in the form the ticket uses, "34373131".
    EXPECT_EQ(bytes.find(hex("4711")), std::string::npos) << path;
  }
  EXPECT_EQ(SummaryLines(dialog, YES), (std::vector<std::string>{"    Public User: False"}));
  EXPECT_EQ(SummaryLines(dialog, NO), (std::vector<std::string>{"Public User: Off"}));

  // A second OK with fewer entries leaves no item of the first behind.
  auto one = std::make_unique<_MiddleServerSetting>();
  std::memset(one.get(), 0, sizeof *one);
  SET(Add(*one, kLAPIControlString, "only", "Only").StringControl.Value, "v");
  one->ControlList.Control[0].StringControl.Max = 8;
  Store(one.get());
  user.AnswerWindow("NameServer2M", [](WindowActor w) { w.Press(9811); });
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  EXPECT_EQ(TicketText(s->session, "NameServerItemCount"), "1");
  EXPECT_EQ(TicketText(s->session, "NameServerItemNumber_1"), "1=" + hex("v"));
  // A part of the first screen's date. It must be removed and not just left out of the new count.
  EXPECT_EQ(TicketText(s->session, "NameServerItemNumber_5_1"), "<none>");
  EXPECT_EQ(TicketText(s->session, "NameServerScreenID"), "");
}

// Three controls are filled in, one of them is given an unknown kind, and the count is then set
// far too high. The dialog must limit the entries it builds, and OK must write items only for
// controls that carry a value.
TEST_F(DynamicNameServer, AScreenClaimingMoreControlsThanItHoldsBuildsWhatIsThere) {
  auto r = std::make_unique<_MiddleServerSetting>();
  std::memset(r.get(), 0, sizeof *r);
  for (int i = 0; i < 3; ++i) SET(Add(*r, kLAPIControlString, "f", "Field").StringControl.Value, "x");
  r->ControlList.Control[1].Type = 77;  // a kind nobody knows
  // Set after the controls are added, because Add uses this count as its next index.
  r->ControlList.ArraySize = 150;
  Store(r.get());
  ScriptedUser user;
  user.AnswerWindow("NameServer2M", [&](WindowActor w) {
    EXPECT_EQ(dialog->NumberOfControls(), 100) << "at most 100 entries";
    w.Press(9811);
  });
  ASSERT_EQ(dialog->willShow(nullptr, NO), kTSWillShowOK);
  // Of the 100 entries only the first and third controls are strings. The unknown one between them
  // and the 97 zeroed ones behind give no item, so the third control is written as item 2.
  EXPECT_EQ(TicketText(s->session, "NameServerItemCount"), "2") << "only the fields that are there";
  EXPECT_EQ(TicketText(s->session, "NameServerItemID_2"), "f");
}

}  // namespace
