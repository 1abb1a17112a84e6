/*
 * Checks the type-key look-ups and row searches against a small made-up panel. The fixture
 * registers that panel's tables before each of its tests and forgets them afterwards, so a test
 * may register other tables without affecting the next. Sections are written as plist XML, parsed,
 * resolved to a type key, and the key is then searched in the matching rows, as a panel would do.
 * The searches that take their rows as arguments need no registration and are tested without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "panelkit/panel_templates.h"
#include "panelkit_test_support.h"

namespace {

using panelkittest::PlistFromXml;
using panelkittest::Str;

// ---- A small panel: three main panes and four UI groups ------------------------------

const PanelCallbackTable kPaneA{};
// The pane tables are empty and differ only by address, which is what the tests compare.
const PanelCallbackTable kPaneB{};
const PanelCallbackTable kPaneC{};
const PanelCallbackTable *PaneA() { return &kPaneA; }
const PanelCallbackTable *PaneB() { return &kPaneB; }
const PanelCallbackTable *PaneC() { return &kPaneC; }

// One function table serves the rows with a dialog; the tests tell these rows apart by index and
// id.
const DialogCallbackTable kShiftDlg{};
const DialogCallbackTable *ShiftDlg() { return &kShiftDlg; }

// The closing row carries a key on purpose: it must never be found.
const MainKeyTableRow kMainRows[] = {
    {1, CFSTR("1M"), PaneA},
    {2, CFSTR("2M"), PaneB},
    {3, CFSTR("1P"), PaneC},
    {0, CFSTR("None"), nullptr},
};

// Unlike the closing row of kMainRows, the "None" row is counted here (4 rows), so a search for
// "none" finds index 3.
const DialogKeyTableRow kShiftRows[] = {
    {4, CFSTR("1M"), CFSTR("Fixture"), CFSTR("Shift1M"), ShiftDlg, {}},
    {5, CFSTR("2M"), CFSTR("Fixture"), CFSTR("Shift2M"), ShiftDlg, {}},
    {6, CFSTR("3M"), CFSTR("Fixture"), CFSTR("Shift3M"), ShiftDlg, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};
// Shared by several groups, because the group look-up reads just the id and name of a group row
// and not its dialog rows.
const DialogKeyTableRow kChapterRows[] = {
    {7, CFSTR("1M"), CFSTR("Fixture"), CFSTR("Chapter1M"), ShiftDlg, {}},
    {0, CFSTR("None"), nullptr, nullptr, nullptr, {}},
};

// Stands in for a panel's context record; it is used for its field offsets and no object of it is
// made.
struct FixtureContext {
  SInt32 shiftId;
  CoreDialog *shift;
  SInt32 chapterId;
  CoreDialog *chapter;
};

// The ids are deliberately out of order, so a look-up that took the id for an index would fail.
// The search starts at index 4 and meets "ChapterLate" before "Chapter" for group 2.
const UIGroupTableRow kGroupRows[] = {
    {3, CFSTR("DivideOutput"), 0, 0, 2, kChapterRows},
    {2, CFSTR("Chapter"), offsetof(FixtureContext, chapterId), offsetof(FixtureContext, chapter), 2, kChapterRows},
    {1, CFSTR("ImageShift"), offsetof(FixtureContext, shiftId), offsetof(FixtureContext, shift), 4, kShiftRows},
    {4, CFSTR("PrintPosition"), 0, 0, 2, kChapterRows},
    // A second row of group 2, later in the table: it is the one used.
    {2, CFSTR("ChapterLate"), 0, 0, 2, kChapterRows},
};

// The 3 leaves out the closing row of kMainRows; the 5 takes in both rows of group 2.
const PanelTemplateTables kTables = {kMainRows, 3, kGroupRows, 5};

// No conditional item can hold: the option is one no ticket or PPD has.
const char kNeverHolds[] =
    "<array>"
    "<dict><key>STRING</key><string>2M</string><key>Value</key><integer>2</integer>"
    "<key>Conditions</key><array><dict><key>Name</key><string>TSNoSuchOption</string>"
    "<key>Operation</key><string>IDENT_EQU</string><key>STRING</key><string>On</string>"
    "<key>Value</key><integer>-1</integer></dict></array>"
    "<key>Conditions2nd</key><array><string>0</string><string>IDENT_NONE</string></array></dict>"
    "</array>";

// Gives each test the tables above as the registered record.
class PanelTemplates : public ::testing::Test {
 protected:
  // Runs before each test, so a record registered by an earlier one does not carry over.
  void SetUp() override { PanelTemplateSetTables(&kTables); }
  // Some tests register records on their own stack, which are gone by now; storing NULL drops the
  // stale address without reading through it.
  void TearDown() override { PanelTemplateSetTables(nullptr); }

  // Wraps the body in a dictionary and parses it; the result is NULL when the XML is malformed.
  // The caller owns the result.
  static CFDictionaryRef Section(const std::string &body) {
    return static_cast<CFDictionaryRef>(PlistFromXml("<dict>" + body + "</dict>"));
  }
};

// ---- Main pane ------------------------------------------------------------------------------

struct MainCase {
  const char *name;
  std::string section;     // body of the panel section
  const char *typeKey;     // expected, NULL for none
  // Index expected from the registered rows; -1 also where typeKey is NULL, as the search accepts
  // a NULL key.
  SInt32 row;              // PluginItemTableFindKey of it
};

// Each case goes through both steps, section to key and key to row. A key can be valid and still
// have no row: "None" is returned as a key but gives -1, because the only row bearing it is the
// uncounted closing row. "1p" keeps its case as a key and still finds row 2, "1P".
TEST_F(PanelTemplates, MainPaneTypeKeyAndRow) {
  const MainCase cases[] = {
      {"1M", "<key>Main</key><dict><key>DialogType</key><string>1M</string></dict>", "1M", 0},
      {"2M", "<key>Main</key><dict><key>DialogType</key><string>2M</string></dict>", "2M", 1},
      {"lower-case 1p kept as written", "<key>Main</key><dict><key>DialogType</key><string>1p</string></dict>", "1p", 2},
      {"None", "<key>Main</key><dict><key>DialogType</key><string>None</string></dict>", "None", -1},
      {"unknown 3M", "<key>Main</key><dict><key>DialogType</key><string>3M</string></dict>", "3M", -1},
      {"empty key", "<key>Main</key><dict><key>DialogType</key><string></string></dict>", "", -1},
      {"no item holds", std::string("<key>Main</key><dict><key>DialogType</key>") + kNeverHolds + "</dict>", "None", -1},
      {"no DialogType", "<key>Main</key><dict><key>Enable</key><true/></dict>", nullptr, -1},
      {"no Main", "<key>ImageShift</key><dict><key>DialogType</key><string>1M</string></dict>", nullptr, -1},
      {"Main not a dictionary", "<key>Main</key><string>1M</string>", nullptr, -1},
      {"DialogType a number", "<key>Main</key><dict><key>DialogType</key><integer>1</integer></dict>", nullptr, -1},
      {"DialogType a dictionary", "<key>Main</key><dict><key>DialogType</key><dict/></dict>", nullptr, -1},
      {"empty section", "", nullptr, -1},
  };
  for (const MainCase &c : cases) {
    // Names the case in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    auto section = tessaro::CFRef<CFTypeRef>::Adopt(Section(c.section));
    // Even the empty body must give a dictionary; otherwise a NULL key would prove only that the
    // XML failed to parse.
    ASSERT_NE(section.as<CFDictionaryRef>(), nullptr);
    // The key is not owned and may be the section's own string, so section must live until the
    // last use of key.
    CFStringRef key = CustomDictGetPluginTypeKey(section.as<CFDictionaryRef>(), nullptr);
    if (c.typeKey == nullptr) {
      EXPECT_EQ(key, nullptr);
    } else {
      // Stops the test here, so that the text comparison below is not made with a NULL key.
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(Shown(key, ""), c.typeKey);
    }
    // Done for the NULL keys as well, which have to give -1.
    EXPECT_EQ(PluginItemTableFindKey(key), c.row);
  }
  // A NULL section is tried apart from the table, whose cases all build a dictionary.
  EXPECT_EQ(CustomDictGetPluginTypeKey(nullptr, nullptr), nullptr);
}

// Follows a key to the pane's function table: "1p" gives row 2, pane id 3 and the address of
// kPaneC.
TEST_F(PanelTemplates, MainPaneRowGivesItsTable) {
  auto section = tessaro::CFRef<CFTypeRef>::Adopt(Section("<key>Main</key><dict><key>DialogType</key><string>1p</string></dict>"));
  // The key is the section's own string, not a copy.
  CFDictionaryRef main =
      static_cast<CFDictionaryRef>(CFDictionaryGetValue(section.as<CFDictionaryRef>(), CFSTR("Main")));
  CFStringRef key = CustomDictGetPluginTypeKey(section.as<CFDictionaryRef>(), nullptr);
  // Compares addresses and not text, so an equal copy would fail.
  EXPECT_EQ(key, CFDictionaryGetValue(main, CFSTR("DialogType")));
  const SInt32 row = PluginItemTableFindKey(key);
  // An assertion, because row is used as an index right below and -1 would read before the table.
  ASSERT_EQ(row, 2);
  EXPECT_EQ(kMainRows[row].paneId, 3);
  EXPECT_EQ(kMainRows[row].QueryInterface(), &kPaneC);
}

// Replaces the fixture's record several times to show that the search reads the current one and
// stays within its count.
TEST_F(PanelTemplates, MainRowSearchesOnlyRegisteredPaneRows) {
  // From the end, index 2 has no key and is skipped, then "1m" at index 1 matches "1M" before
  // index 0 is reached.
  const MainKeyTableRow twice[] = {
      {1, CFSTR("1M"), PaneA}, {2, CFSTR("1m"), PaneB}, {3, nullptr, PaneC}, {0, nullptr, nullptr}};
  const PanelTemplateTables tables = {twice, 3, kGroupRows, 5};
  PanelTemplateSetTables(&tables);
  EXPECT_EQ(PanelTemplateGetTables(), &tables);
  EXPECT_EQ(PluginItemTableFindKey(CFSTR("1M")), 1);  // the later row wins
  // The fixture's tables do have a "2M" row, so -1 shows that they were replaced.
  EXPECT_EQ(PluginItemTableFindKey(CFSTR("2M")), -1);
  EXPECT_EQ(PluginItemTableFindKey(nullptr), -1);

  PanelTemplateSetTables(nullptr);
  // With no record there are no rows to search, although the key was found a moment ago.
  EXPECT_EQ(PluginItemTableFindKey(CFSTR("1M")), -1);
  // The count says 3 while the rows are NULL; the pointer has to be tested before the count is
  // used.
  const PanelTemplateTables noRows = {nullptr, 3, nullptr, 4};
  PanelTemplateSetTables(&noRows);
  EXPECT_EQ(PluginItemTableFindKey(CFSTR("1M")), -1);
  // The rows do hold "1M" at index 0, but a count of 0 hides them.
  const PanelTemplateTables zero = {kMainRows, 0, kGroupRows, 0};
  PanelTemplateSetTables(&zero);
  EXPECT_EQ(PluginItemTableFindKey(CFSTR("1M")), -1);
}

// ---- Sub-dialog groups ------------------------------------------------------------------------------

TEST_F(PanelTemplates, DialogGroupTypeKey) {
  // "Chapter" and "ChapterLate" carry different keys, so the answer for group 2 shows which of its
  // two rows was used. "PrintPosition" is a string where a dictionary is expected.
  auto section = tessaro::CFRef<CFTypeRef>::Adopt(Section(
      "<key>Main</key><dict><key>DialogType</key><string>1M</string></dict>"
      "<key>ImageShift</key><dict><key>DialogType</key><string>2m</string></dict>"
      "<key>Chapter</key><dict><key>DialogType</key><string>1M</string></dict>"
      "<key>ChapterLate</key><dict><key>DialogType</key><string>None</string></dict>"
      "<key>DivideOutput</key><dict><key>DialogType</key>" + std::string(kNeverHolds) + "</dict>"
      "<key>PrintPosition</key><string>1M</string>"));
  ASSERT_NE(section.as<CFDictionaryRef>(), nullptr);
  struct {
    SInt32 groupId;
    const char *typeKey;
    const DialogKeyTableRow *rows;
    SInt32 count;
    // Index of the key in rows; "None" is found here, as the dialog tables count that row (index 1
    // of 2 in kChapterRows).
    SInt32 row;
  } cases[] = {
      {1, "2m", kShiftRows, 4, 1},           // string unchanged; row found ignoring case
      {2, "None", kChapterRows, 2, 1},       // the later row of group 2 ("ChapterLate")
      {3, "None", kChapterRows, 2, 1},       // conditional array, no item holds
      {4, nullptr, kChapterRows, 2, -1},     // group entry is not a dictionary
      {9, nullptr, kChapterRows, 2, -1},     // no UI-group row has the id
      {0, nullptr, kChapterRows, 2, -1},
      {-1, nullptr, kChapterRows, 2, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("group " + std::to_string(c.groupId));
    CFStringRef key = CustomDictGetDialogTypeKey(section.as<CFDictionaryRef>(), c.groupId, nullptr);
    if (c.typeKey == nullptr) {
      // Covers both reasons for NULL: a row whose entry is unusable (group 4) and an id without a
      // row (9, 0 and -1).
      EXPECT_EQ(key, nullptr);
    } else {
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(Shown(key, ""), c.typeKey);
    }
    // Searches the rows given by the case, not those linked from the group row.
    EXPECT_EQ(DialogItemTableFindKey(c.rows, c.count, key), c.row);
  }
}

// Takes away one link of the chain at a time: the "DialogType", the group's dictionary, the right
// value type, the section, and then the tables.
TEST_F(PanelTemplates, DialogGroupMissingPieces) {
  auto noDialogType = tessaro::CFRef<CFTypeRef>::Adopt(Section("<key>ImageShift</key><dict><key>Enable</key><true/></dict>"));
  auto noGroup = tessaro::CFRef<CFTypeRef>::Adopt(Section("<key>Main</key><dict><key>DialogType</key><string>1M</string></dict>"));
  auto numberType = tessaro::CFRef<CFTypeRef>::Adopt(Section("<key>ImageShift</key><dict><key>DialogType</key><integer>4</integer></dict>"));
  auto good = tessaro::CFRef<CFTypeRef>::Adopt(Section("<key>ImageShift</key><dict><key>DialogType</key><string>3M</string></dict>"));
  EXPECT_EQ(CustomDictGetDialogTypeKey(noDialogType.as<CFDictionaryRef>(), 1, nullptr), nullptr);
  EXPECT_EQ(CustomDictGetDialogTypeKey(noGroup.as<CFDictionaryRef>(), 1, nullptr), nullptr);
  EXPECT_EQ(CustomDictGetDialogTypeKey(numberType.as<CFDictionaryRef>(), 1, nullptr), nullptr);
  EXPECT_EQ(CustomDictGetDialogTypeKey(nullptr, 1, nullptr), nullptr);
  // Proves that this section resolves with the fixture's tables, so the NULL results below come
  // from the tables and not from the section.
  ASSERT_NE(CustomDictGetDialogTypeKey(good.as<CFDictionaryRef>(), 1, nullptr), nullptr);

  // Without the panel's tables no group is known.
  PanelTemplateSetTables(nullptr);
  EXPECT_EQ(CustomDictGetDialogTypeKey(good.as<CFDictionaryRef>(), 1, nullptr), nullptr);
  // The count of 5 must not be trusted when the rows are NULL.
  const PanelTemplateTables noGroups = {kMainRows, 3, nullptr, 5};
  PanelTemplateSetTables(&noGroups);
  EXPECT_EQ(CustomDictGetDialogTypeKey(good.as<CFDictionaryRef>(), 1, nullptr), nullptr);
  // The id matches, but without a name there is no dictionary to look for in the section.
  const UIGroupTableRow unnamed[] = {{1, nullptr, 0, 0, 4, kShiftRows}};
  const PanelTemplateTables unnamedGroup = {kMainRows, 3, unnamed, 1};
  PanelTemplateSetTables(&unnamedGroup);
  EXPECT_EQ(CustomDictGetDialogTypeKey(good.as<CFDictionaryRef>(), 1, nullptr), nullptr);
}

// ---- Row searches over a dialog-key table -------------------------------------------------------------

TEST(DialogKeyTable, FindKey) {
  // Two keys that differ only in case and a last row without a key: the search passes index 2 and
  // stops at index 1.
  const DialogKeyTableRow twice[] = {
      {7, CFSTR("1M"), nullptr, nullptr, nullptr, {}},
      {8, CFSTR("1m"), nullptr, nullptr, nullptr, {}},
      {9, nullptr, nullptr, nullptr, nullptr, {}},
  };
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(Str(""));
  const SInt32 one = 1;
  // A CFNumber handed over as a CFStringRef; the type check must turn it away before any string
  // call is made on it.
  auto number = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
  struct {
    const DialogKeyTableRow *rows;
    SInt32 count;
    CFStringRef key;
    SInt32 row;
  } cases[] = {
      {kShiftRows, 4, CFSTR("1M"), 0},
      {kShiftRows, 4, CFSTR("2m"), 1},
      {kShiftRows, 4, CFSTR("3M"), 2},
      {kShiftRows, 4, CFSTR("none"), 3},
      {kShiftRows, 4, CFSTR("4M"), -1},
      {kShiftRows, 4, CFSTR("1M "), -1},
      {kShiftRows, 4, empty.as<CFStringRef>(), -1},
      {kShiftRows, 4, number.as<CFStringRef>(), -1},
      {kShiftRows, 4, nullptr, -1},
      {kShiftRows, 2, CFSTR("3M"), -1},  // only the rows counted are searched
      {kShiftRows, 0, CFSTR("1M"), -1},
      {kShiftRows, -3, CFSTR("1M"), -1},
      {nullptr, 4, CFSTR("1M"), -1},
      {twice, 3, CFSTR("1M"), 1},        // the later row wins; a row without key is skipped
  };
  // The cases cover case folding ("2m" gives 1), a trailing space that prevents a match, and a
  // count of 2 that hides "3M" at index 2.
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.key, "") + " over " + std::to_string(c.count));
    EXPECT_EQ(DialogItemTableFindKey(c.rows, c.count, c.key), c.row);
  }
}

// Id 0 is searched like other ids and finds the "None" row at index 3. Id 6 gives index 2 over 4
// rows but -1 over 2, and of two rows with id 7 the later one, index 1, is returned.
TEST(DialogKeyTable, FindType) {
  const DialogKeyTableRow twice[] = {
      {7, CFSTR("1M"), nullptr, nullptr, nullptr, {}},
      {7, CFSTR("2M"), nullptr, nullptr, nullptr, {}},
  };
  struct {
    const DialogKeyTableRow *rows;
    SInt32 count;
    SInt32 id;
    SInt32 row;
  } cases[] = {
      {kShiftRows, 4, 4, 0}, {kShiftRows, 4, 6, 2}, {kShiftRows, 4, 0, 3}, {kShiftRows, 4, 7, -1},
      {kShiftRows, 4, -1, -1}, {kShiftRows, 2, 6, -1}, {kShiftRows, 0, 4, -1}, {nullptr, 4, 4, -1},
      {twice, 2, 7, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " over " + std::to_string(c.count));
    EXPECT_EQ(DialogItemTableFindType(c.rows, c.count, c.id), c.row);
  }
  // Uses the index as a caller would: id 5 is at index 1, whose function gives the dialog's table.
  EXPECT_EQ(kShiftRows[DialogItemTableFindType(kShiftRows, 4, 5)].QueryInterface(), &kShiftDlg);
}

}  // namespace
