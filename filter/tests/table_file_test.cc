/*
 * Checks how a property-list table file turns into item lists, entry chains and name arrays in
 * memory. The fixture's tests write a document into a private folder, let
 * ossFilterCreatePsPjlTables fill the tables and then compare what was kept, in which order and
 * with which texts. They cover the choice of rows, nested syntax, refused files and the limits on
 * text length. The last test needs no file: it parses a document in memory and calls the step that
 * stores a single item.
 */
#include "table_file.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

using filter_test::Entry;
using filter_test::Item;
using filter_test::Plist;
using filter_test::Sandbox;

// Owns one sandbox and one set of tables per test. The process environment has to point into the
// sandbox before a build, because the builder is given only a model name and no path.
class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.UseInProcess();
    // Zeroed tables give TearDown null pointers and zero counts to work on when a test stops
    // before its first build.
    memset(&tables_, 0, sizeof tables_);
  }
  // Some tests free the tables themselves, so this call relies on an earlier free having left them
  // fit to be freed again.
  void TearDown() override { ossFilterFreePsPjlTables(&tables_); }

  // Each call replaces the previous table file. The result is the builder's own: 0 when the tables
  // were built, -1 when the file was refused.
  int Build(const Plist &root) {
    box_.WriteTable(root.Document());
    return ossFilterCreatePsPjlTables(&tables_, "V380");
  }
  // Keeps table order, so one comparison checks both which items were taken and how they are
  // sorted.
  std::vector<std::string> PjlNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < tables_.pjlItemCount; ++i) names.push_back(tables_.pjlItems[i].optionName);
    return names;
  }

  Sandbox box_;
  PsPjlTables tables_;
};

// Without a "Reserve" dictionary the built-in rows decide which options are looked up. PDL_Type
// then picks the PJL or the PS list. "Offset" has no type and "NotInTheRows" is in no row, so
// neither becomes an item.
TEST_F(TableFileTest, BuiltInRowsNameTheCandidates) {
  Plist root = Plist::Dict({
      {"PDL_Compornents",
       Plist::Dict({
           {"Output", Plist::Dict({
                          {"TSCollate", Item("PJL", 3, {Entry("", {}, "@PJL SET C\\n")})},
                          {"Offset", Plist::Dict({{"Serial", Plist::Int(1)}})},  // no type
                          {"OutputMethod", Item("PJL", 2, {Entry("", {}, "@PJL SET O\\n")})},
                          {"NotInTheRows", Item("PJL", 1, {Entry("", {}, "x")})},
                      })},
           {"GENERAL", Plist::Dict({{"JobNameType", Item("PS", 7, {Entry("", {}, "y")})}})},
       })},
  });
  ASSERT_EQ(Build(root), 0);
  // Compares addresses: the global pointer refers to the built-in array itself, not to a copy.
  EXPECT_EQ(pstDictEntriesPlist, stDictEntries);
  // Items keep the order of the rows ("GENERAL" first) and of the names.
  EXPECT_EQ(PjlNames(), (std::vector<std::string>{"TSCollate", "OutputMethod"}));
  ASSERT_EQ(tables_.psItemCount, 1);
  EXPECT_STREQ(tables_.psItems[0].optionName, "JobNameType");
  EXPECT_EQ(tables_.psItems[0].serial, 7);
  EXPECT_EQ(tables_.pjlItems[0].serial, 3);
  ASSERT_NE(tables_.pjlItems[0].firstEntry, nullptr);
  // The backslash and the letter n stay two separate characters; the build does not turn them into
  // a line feed.
  EXPECT_STREQ(tables_.pjlItems[0].firstEntry->templateText, "@PJL SET C\\n");
  // Freeing leaves the built-in rows as they were.
  ossFilterFreePsPjlTables(&tables_);
  EXPECT_STREQ(stDictEntries[1].panelName, "Output");
  EXPECT_STREQ(stDictEntries[1].optionNames[0], "TSCollate");
  EXPECT_EQ(stDictEntries[5].count, 30);
  EXPECT_STREQ(stDictEntries[5].optionNames[29], "PP-Enable_30");
}

// With a "Reserve" dictionary, PDEName sets the order of the panels and JobTicketName the options
// of each one. The order inside PDL_Compornents has no effect, and a listed option without an
// item, such as "missing", is passed over.
TEST_F(TableFileTest, ReserveRowsChooseAndOrderTheItems) {
  // Panel C is named in no "Reserve" list below, so c1 must never turn up in a result.
  Plist components = Plist::Dict({
      {"B", Plist::Dict({{"b1", Item("PJL", 0, {})}, {"b2", Item("PJL", 0, {})}})},
      {"A", Plist::Dict({{"a1", Item("PJL", 0, {})}})},
      {"C", Plist::Dict({{"c1", Item("PJL", 0, {})}})},
  });
  // In the long-name case the 1023-byte name fits, is looked up and finds nothing, so b1 still
  // follows. The 1024-byte name ends row B before its second b2, and row A goes on to give a1.
  struct {
    const char *name;
    Plist reserve;
    std::vector<std::string> items;
  } cases[] = {
      {"panels in the listed order",
       Plist::Dict({{"PDEName", Plist::Strs({"A", "B"})},
                    {"JobTicketName", Plist::Dict({{"A", Plist::Strs({"a1", "missing"})},
                                                   {"B", Plist::Strs({"b2", "b1"})}})}}),
       {"a1", "b2", "b1"}},
      {"a panel without options ends the rows",
       Plist::Dict({{"PDEName", Plist::Strs({"A", "X", "B"})},
                    {"JobTicketName", Plist::Dict({{"A", Plist::Strs({"a1"})},
                                                   {"B", Plist::Strs({"b1"})}})}}),
       {"a1"}},
      {"a name too long for its slot ends its row; one that fits is looked up",
       Plist::Dict({{"PDEName", Plist::Strs({"B", "A"})},
                    {"JobTicketName",
                     Plist::Dict({{"B", Plist::Strs({"b2", std::string(1023, 'x'), "b1",
                                                     std::string(1024, 'y'), "b2"})},
                                  {"A", Plist::Strs({"a1"})}})}}),
       {"b2", "b1", "a1"}},
      {"empty PDEName gives no items",
       Plist::Dict({{"PDEName", Plist::Strs({})}, {"JobTicketName", Plist::Dict({})}}), {}},
  };
  for (auto &c : cases) {
    // Each pass builds into the same tables, so the memory of the previous case is released first;
    // the first pass frees the zeroed tables.
    ossFilterFreePsPjlTables(&tables_);
    ASSERT_EQ(Build(Plist::Dict({{"PDL_Compornents", components}, {"Reserve", c.reserve}})), 0)
        << c.name;
    EXPECT_EQ(PjlNames(), c.items) << c.name;
    // Rows from the file replace the built-in ones even when they are empty, as in the last case.
    EXPECT_NE(pstDictEntriesPlist, stDictEntries) << c.name;
  }
}

TEST_F(TableFileTest, EntriesListsAndSwitch) {
  Plist syntax = Plist::Arr({
      Entry("On", {"X", "Y"}, "@PJL SET A = %1 %2\\n"),
      Plist::Str("not a dictionary"),
      Plist::Dict({{"Value", Plist::Str("Cx")},
                   {"Complex", Plist::Arr({Plist::Dict({{"Item", Plist::Str("Z")},
                                                        {"Value", Plist::Str("1")},
                                                        {"Argument", Plist::Strs({"Q"})},
                                                        {"String", Plist::Str("z=%1")}})})}}),
  });
  Plist root = Plist::Dict({
      {"PDL_Compornents",
       Plist::Dict({{"Output", Plist::Dict({{"OutputMethod",
                                              Plist::Dict({{"PDL_Type", Plist::Str("PS")},
                                                           {"Serial", Plist::Int(4)},
                                                           {"PS_DSC", Plist::Str("TSOutput")},
                                                           {"Syntax", syntax}})}})}})},
      {"JobTicketEncodeType", Plist::Strs({"E1", "E2"})},
      {"JobTicketDesType", Plist::Strs({"E1"})},
      {"JobTicketAesType", Plist::Strs({})},
      {"PJLEmbedEnable", Plist::Bool(true)},
  });
  ASSERT_EQ(Build(root), 0);
  ASSERT_EQ(tables_.psItemCount, 1);
  const PsPjlItem &item = tables_.psItems[0];
  EXPECT_STREQ(item.psDsc, "TSOutput");
  // Each member of the "Syntax" array yields an entry. The plain string in the middle becomes an
  // empty one instead of vanishing, so the "Complex" entry stays third.
  ASSERT_EQ(item.entryCount, 3);
  const SyntaxEntry *e = item.firstEntry;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->value, "On");
  EXPECT_EQ(e->count, 2);
  EXPECT_STREQ(e->arguments[1], "Y");
  ASSERT_NE(e->next, nullptr);
  // The chain is linked in both directions, and the last entry's next is null.
  EXPECT_EQ(e->next->previous, e);
  EXPECT_EQ(e->next->templateText, nullptr);  // not a dictionary: stays empty
  const SyntaxEntry *complex = e->next->next;
  ASSERT_NE(complex, nullptr);
  // The meaning of count depends on the entry: for a plain one it is the number of arguments, 2
  // above for X and Y, and for a "Complex" one the number of elements, here 1.
  EXPECT_EQ(complex->count, 1);
  ASSERT_NE(complex->elements, nullptr);
  EXPECT_STREQ(complex->elements[0].item, "Z");
  EXPECT_STREQ(complex->elements[0].templateText, "z=%1");
  EXPECT_EQ(complex->next, nullptr);
  EXPECT_EQ(tables_.encodeCount, 2);
  EXPECT_STREQ(tables_.encodeNames[1], "E2");
  EXPECT_EQ(tables_.desCount, 1);
  EXPECT_EQ(tables_.aesCount, 0);
  EXPECT_EQ(tables_.pjlEmbedEnable, 1);
}

// A missing file, or a root or PDL_Compornents that is absent or of the wrong type, fails the
// whole build. Damage further down costs only the field it sits in, and the build still returns 0.
TEST_F(TableFileTest, MalformedFilesAndOverlongTexts) {
  // Files the build refuses.
  struct {
    const char *name;
    std::string content;
  } refused[] = {
      {"no PDL_Compornents", Plist::Dict({{"Reserve", Plist::Dict({})}}).Document()},
      {"PDL_Compornents of the wrong type",
       Plist::Dict({{"PDL_Compornents", Plist::Strs({"x"})}}).Document()},
      {"root not a dictionary", Plist::Strs({"PDL_Compornents"}).Document()},
      {"not a property list", "garbage"},
  };
  for (const auto &r : refused) {
    // The bytes go straight to the table path, because Build takes a Plist and one of the cases is
    // no property list at all.
    filter_test::WriteFile(box_.TablePath(), r.content);
    EXPECT_EQ(ossFilterCreatePsPjlTables(&tables_, "V380"), -1) << r.name;
    // A refusal has to leave no items behind, as the next pass uses the same tables without
    // freeing them in between.
    EXPECT_EQ(tables_.pjlItemCount + tables_.psItemCount, 0) << r.name;
  }
  unlink(box_.TablePath().c_str());
  EXPECT_EQ(ossFilterCreatePsPjlTables(&tables_, "V380"), -1) << "missing file";

  // Wrong types are skipped field by field; texts too long for their slots
  // are stored empty.
  Plist root = Plist::Dict({
      {"PDL_Compornents",
       Plist::Dict({{"Output",
                     Plist::Dict({
                         {"TSCollate", Plist::Dict({{"PDL_Type", Plist::Str("PS")},
                                                    {"PS_DSC", Plist::Str(std::string(2000, 'K'))},
                                                    {"Serial", Plist::Str("12")},
                                                    {"Syntax", Plist::Str("wrong")}})},
                         {"Offset",
                          Item("PJL", 1,
                               {Entry("v", {"A"}, std::string(3000, 't')),
                                Entry(std::string(1500, 'v'), {std::string(1100, 'n')}, "ok")})},
                     })}})},
  });
  ASSERT_EQ(Build(root), 0);
  ASSERT_EQ(tables_.psItemCount, 1);
  EXPECT_STREQ(tables_.psItems[0].psDsc, "");
  // "Serial" is the string "12" here. It is not converted to a number, so the field keeps 0.
  EXPECT_EQ(tables_.psItems[0].serial, 0);
  // A "Syntax" that is not an array leaves the item in the list, only without entries.
  EXPECT_EQ(tables_.psItems[0].entryCount, 0);
  ASSERT_EQ(tables_.pjlItemCount, 1);
  const SyntaxEntry *first = tables_.pjlItems[0].firstEntry;
  ASSERT_NE(first, nullptr);
  // An overlong template ends up as a null pointer, unlike an overlong value or argument, which
  // becomes an empty text. Readers of templateText have to allow for null.
  EXPECT_EQ(first->templateText, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->value, "");
  EXPECT_TRUE(first->next->unusable);
  EXPECT_STREQ(first->next->arguments[0], "");
}

// Probes the limit from both sides for several kinds of text: 1024 bytes come back whole, while
// 1025 come back empty instead of cut short.
TEST_F(TableFileTest, TextsOfUpTo1024BytesAreKeptWhole) {
  const std::string kept(1024, 'k'), tooLong(1025, 'x');
  // The checks address these five elements by position, element[0] to element[4], so their order
  // here must not change.
  Plist complex = Plist::Arr({
      Plist::Dict({{"Item", Plist::Str(kept)},
                   {"Value", Plist::Str(kept)},
                   {"Argument", Plist::Strs({kept, tooLong})},
                   {"String", Plist::Str("e")}}),
      Plist::Dict({{"Item", Plist::Str(tooLong)}, {"Value", Plist::Str("v")}}),
      // A value that does not fit takes the element's item with it.
      Plist::Dict({{"Item", Plist::Str("I")}, {"Value", Plist::Str(tooLong)}}),
      Plist::Dict({{"Item", Plist::Str("J")}}),
      Plist::Str("not a dictionary"),
  });
  // The entries are checked as e[0] to e[4], and the "Complex" one is expected at e[3].
  Plist syntax = Plist::Arr({
      Entry(kept, {kept, tooLong, ""}, "t"),
      Entry(tooLong, {}, "t"),
      Plist::Dict({{"Argument", Plist::Strs({})}, {"String", Plist::Str("t")}}),  // no "Value"
      Plist::Dict({{"Value", Plist::Str("C")}, {"Complex", complex}}),
      Plist::Str("not a dictionary"),
  });
  Plist root = Plist::Dict({
      {"PDL_Compornents",
       Plist::Dict({{"Output",
                     Plist::Dict({
                         {"TSCollate", Plist::Dict({{"PDL_Type", Plist::Str("PS")},
                                                    {"PS_DSC", Plist::Str(kept)},
                                                    {"Syntax", syntax}})},
                         {"Offset", Plist::Dict({{"PDL_Type", Plist::Str("PS")}, {"PS_DSC", Plist::Str(tooLong)}})},
                         {"OutputMethod", Item("PJL", 1, {})},
                     })}})},
      {"JobTicketEncodeType", Plist::Strs({kept, tooLong, ""})},
      {"JobTicketDesType", Plist::Strs({})},
      {"JobTicketAesType", Plist::Strs({"A"})},
  });
  ASSERT_EQ(Build(root), 0);
  ASSERT_EQ(tables_.psItemCount, 2);
  ASSERT_EQ(tables_.pjlItemCount, 1);
  const PsPjlItem &ps = tables_.psItems[0];
  ASSERT_EQ(ps.entryCount, 5);
  std::vector<const SyntaxEntry *> e;
  // Flattens the linked chain so that the checks can name entries by position; its length must
  // agree with entryCount.
  for (const SyntaxEntry *entry = ps.firstEntry; entry != nullptr; entry = entry->next) e.push_back(entry);
  ASSERT_EQ(e.size(), 5u);
  // The overlong and the empty argument count too, so later arguments keep their positions. The
  // counts are asserted because the table of texts indexes these arrays, and a shorter one would
  // be read past its end.
  ASSERT_EQ(e[0]->count, 3);
  EXPECT_EQ(e[2]->count, 0);
  EXPECT_EQ(e[2]->arguments, nullptr);  // an empty "Argument" array
  // All five members of the array are counted, including the string that is not a dictionary.
  ASSERT_EQ(e[3]->count, 5);
  const ComplexElement *element = e[3]->elements;
  ASSERT_EQ(element[0].argumentCount, 2);
  ASSERT_EQ(tables_.encodeCount, 3);
  EXPECT_EQ(tables_.desCount, 0);
  // An empty list has no array at all, so a reader has to go by the count before touching the
  // names.
  EXPECT_EQ(tables_.desNames, nullptr);
  ASSERT_EQ(tables_.aesCount, 1);
  EXPECT_EQ(tables_.pjlItems[0].entryCount, 0);
  EXPECT_EQ(tables_.pjlItems[0].firstEntry, nullptr);

  // The text pointers lead into tables_, so these rows are valid only until the tables are freed.
  struct {
    const char *what;
    const char *text;
    std::string expected;
  } texts[] = {
      {"PS_DSC of 1024 bytes", ps.psDsc, kept},
      {"PS_DSC of 1025 bytes", tables_.psItems[1].psDsc, ""},
      {"option name", ps.optionName, "TSCollate"},
      {"PS_DSC of a PJL item", tables_.pjlItems[0].psDsc, ""},
      {"value of 1024 bytes", e[0]->value, kept},
      {"argument of 1024 bytes", e[0]->arguments[0], kept},
      {"argument of 1025 bytes", e[0]->arguments[1], ""},
      {"empty argument", e[0]->arguments[2], ""},
      {"value of 1025 bytes", e[1]->value, ""},
      {"entry without a value", e[2]->value, ""},
      {"entry that is not a dictionary", e[4]->value, ""},
      {"element item of 1024 bytes", element[0].item, kept},
      {"element value of 1024 bytes", element[0].value, kept},
      {"element argument of 1024 bytes", element[0].arguments[0], kept},
      {"element argument of 1025 bytes", element[0].arguments[1], ""},
      {"element item of 1025 bytes", element[1].item, ""},
      {"element value beside it", element[1].value, "v"},
      {"item of an element whose value has 1025 bytes", element[2].item, ""},
      {"element value of 1025 bytes", element[2].value, ""},
      {"item of an element without a value", element[3].item, "J"},
      {"element without a value", element[3].value, ""},
      {"element that is not a dictionary: item", element[4].item, ""},
      {"element that is not a dictionary: value", element[4].value, ""},
      {"encode name of 1024 bytes", tables_.encodeNames[0], kept},
      {"encode name of 1025 bytes", tables_.encodeNames[1], ""},
      {"empty encode name", tables_.encodeNames[2], ""},
      {"AES name", tables_.aesNames[0], "A"},
  };
  for (const auto &t : texts) {
    // Null has to be ruled out first, since constructing a std::string from a null pointer is
    // undefined.
    ASSERT_NE(t.text, nullptr) << t.what;
    EXPECT_EQ(std::string(t.text), t.expected) << t.what;
  }
  // Only a value that did not fit makes an entry unusable; a missing one
  // is empty and fits an empty job value.
  EXPECT_FALSE(e[0]->unusable);
  EXPECT_TRUE(e[1]->unusable);
  EXPECT_FALSE(e[2]->unusable);
  EXPECT_FALSE(e[4]->unusable);
}

// Calls the step for a single item directly, on a view parsed from memory, to show that the lookup
// uses the full option name while the stored copy is cut.
TEST(TableFileSteps, AnItemKeepsAtMost1024BytesOfItsOptionName) {
  // The two names differ only in byte 1025. A lookup by the shortened name would find the PJL item
  // both times and never reach the PS one.
  const std::string kept(1024, 'n'), longer = kept + "+";
  tessaro_plist::View view;
  std::string why;
  ASSERT_TRUE(view.Read(Plist::Dict({{"P", Plist::Dict({{kept, Item("PJL", 1, {})}, {longer, Item("PS", 2, {})}})}})
                            .Document(),
                        &why))
      << why;
  // Both start zeroed, because a call fills only the one that matches the item's PDL_Type.
  PsPjlItem pjl{}, ps{};
  // The result tells which of the two was filled: 2 for the PJL item, 1 for the PS item.
  ASSERT_EQ(iStoreDetailFor2nd("P", kept.c_str(), view, view.Root(), &pjl, &ps), 2);
  ASSERT_EQ(iStoreDetailFor2nd("P", longer.c_str(), view, view.Root(), &pjl, &ps), 1);
  EXPECT_EQ(std::string(pjl.optionName), kept);
  // This item was found under the 1025-byte name but keeps its first 1024 bytes, so an option name
  // is cut where other overlong texts are emptied.
  EXPECT_EQ(std::string(ps.optionName), kept);
  EXPECT_STREQ(pjl.psDsc, "");
  EXPECT_STREQ(ps.psDsc, "");
  // There is no fixture to clean up here, so each item is released by hand.
  vFreeDetail2nd(&pjl);
  vFreeDetail2nd(&ps);
}

}  // namespace
