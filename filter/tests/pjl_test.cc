/*
 * Checks how PJL commands are built from table templates and job options. Table text is first
 * converted and then filled with values, and the first two tests call these steps and the value
 * comparison directly. The header tests go the whole way: they write a plist table into a sandbox,
 * load it into the fixture's tables, write a header into a memory stream and compare the complete
 * text. The tables must be built before a header is asked for, and one build can serve many option
 * sets.
 */
#include "pjl.h"

#include "table_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using filter_test::Entry;
using filter_test::Item;
using filter_test::Plist;
using filter_test::Sandbox;

// Captures what a writer sends to its stream.
class Capture {
 public:
  // The member initializers run before this body, so they cannot wipe what open_memstream stores.
  // The stream keeps the addresses of data_ and size_, so the object has to stay in place while
  // the stream is open.
  Capture() { stream_ = open_memstream(&data_, &size_); }
  // Closing comes first because it can still write to the buffer and update data_. The buffer
  // belongs to the caller afterwards and is released with free.
  ~Capture() {
    if (stream_ != nullptr) fclose(stream_);
    free(data_);
  }
  FILE *stream() const { return stream_; }
  // data_ and size_ are current only after a flush. Building the string from the size keeps 0
  // bytes, where a C string would end.
  std::string Text() {
    fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  FILE *stream_ = nullptr;
  char *data_ = nullptr;
  size_t size_ = 0;
};

// Owns a CUPS option list. Copying is barred because two copies would free the same array.
class Options {
 public:
  Options() = default;
  ~Options() { cupsFreeOptions(count_, options_); }
  Options(const Options &) = delete;
  Options &operator=(const Options &) = delete;
  // cupsAddOption may move the array and returns the new count, so both members change together
  // and a pointer taken from options() earlier can be stale. Adding a name again replaces its
  // value.
  Options &Add(const std::string &name, const std::string &value) {
    count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    return *this;
  }
  int count() const { return count_; }
  cups_option_t *options() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t *options_ = nullptr;
};

// The length is stored apart from the bytes, so a value may hold 0 bytes. Precondition: the string
// fits the bytes array.
OptionValue Value(const std::string &bytes) {
  OptionValue v = {};
  v.length = static_cast<int32_t>(bytes.size());
  memcpy(v.bytes, bytes.data(), bytes.size());
  return v;
}

// Conversion turns a numbered placeholder into %s and a backslash followed by n into a line feed.
// The result is read as a C string, so it ends at its first 0 byte.
std::string Converted(const std::string &templateText) {
  char out[kPjlTextMax];
  vSwapArgument(templateText.c_str(), out, templateText.size(), sizeof out);
  return out;
}

TEST(PjlTemplateTest, ConversionAndFilling) {
  struct {
    const char *name;
    std::string templateText;
    std::vector<std::string> arguments;
    // Only the sign is used: 0 in a row means success of whatever length, and expected then fixes
    // the exact bytes.
    int expectedLength;  // -1: nothing written
    std::string expected;
  } cases[] = {
      {"placeholder in quotes", "@PJL SET JOBNAME = \"%1\"\\n", {"Report"}, 0,
       "@PJL SET JOBNAME = \"Report\"\n"},
      {"template beginning with the placeholder", "%1 tail", {"Report"}, 0, "Report tail"},
      {"numbers do not reorder", "%2-%1", {"X", "Y"}, 0, "X-Y"},
      {"two digits are one placeholder", "a%12b", {"X"}, 0, "aXb"},
      {"%% without arguments is one %", "100%% sure", {}, 0, "100% sure"},
      {"%% with an argument stays", "%1 100%%", {"X"}, 0, "X 100%%"},
      {"placeholders without arguments vanish", "a%1b", {}, 0, "ab"},
      {"lone % without arguments stays", "a % b", {}, 0, "a % b"},
      {"more arguments than placeholders", "only %1", {"X", "Y"}, -1, ""},
      {"escaped placeholder is skipped", "\\%1 then %2", {"X"}, 0, "\\%s then X"},
      {"unused placeholder stays %s", "%1 and %2", {"X"}, 0, "X and %s"},
      {"0 bytes of a value pass whole", "k=%1\\n", {std::string("a\0b", 3)}, 0,
       std::string("k=a\0b\n", 6)},
  };
  for (const auto &c : cases) {
    std::vector<OptionValue> values;
    for (const std::string &a : c.arguments) values.push_back(Value(a));
    char out[kPjlTextMax];
    int length = FillPjlTemplate(Converted(c.templateText).c_str(), values.data(),
                                 static_cast<int>(values.size()), out, sizeof out);
    if (c.expectedLength < 0) {
      EXPECT_LT(length, 0) << c.name;
      continue;
    }
    // This has to end the test, because a negative length would become a huge size when the string
    // below is built.
    ASSERT_GE(length, 0) << c.name;
    EXPECT_EQ(std::string(out, length), c.expected) << c.name;
  }
  // A result that would be cut is not written at all.
  std::vector<OptionValue> big = {Value(std::string(1000, 'a')), Value(std::string(1000, 'b')),
                                  Value(std::string(100, 'c'))};
  // The fixed text has 13 bytes, the values 2,100 and the line feed 1, so 2,114 bytes would be
  // needed although no single value is longer than 1,000.
  char out[kPjlTextMax];
  EXPECT_LT(FillPjlTemplate(Converted("@PJL SET A = %1%2%3\\n").c_str(), big.data(), 3, out,
                            sizeof out),
            0);
}

// The comparison is not symmetric. A table entry "true" or "false" also accepts the job's "True"
// or "False", but an entry "True" does not accept "true", and "TRUE" fits only itself. Other
// values must match over their full length, so "Normalx" does not fit "Normal".
TEST(PjlTemplateTest, EntryValueComparison) {
  struct {
    const char *entry;
    const char *job;
    bool fits;
  } cases[] = {{"true", "True", true},   {"true", "true", true},   {"TRUE", "TRUE", true},
               {"true", "TRUE", false},  {"false", "False", true}, {"True", "True", false},
               {"Normal", "Normal", true}, {"Normal", "Normalx", false}, {"", "", true},
               {"true", "Truex", false}};
  for (const auto &c : cases) {
    EXPECT_EQ(bEntryValueFits(c.entry, c.job), c.fits) << c.entry << " / " << c.job;
  }
}

class PjlHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.UseInProcess();
    // TearDown passes the structure to the free function even if a test never got as far as
    // loading it, so it starts as zeros.
    memset(&tables_, 0, sizeof tables_);
    gbSpoolJob = false;
  }
  void TearDown() override { ossFilterFreePsPjlTables(&tables_); }

  // Puts the panel under the key for output options, adds the extra top-level keys beside it and
  // loads the written table into tables_. ASSERT_EQ needs a function that returns void, and it
  // ends only this function, not the calling test.
  void Build(const Plist &outputPanel, const std::vector<std::pair<std::string, Plist>> &extra = {}) {
    std::vector<std::pair<std::string, Plist>> root = {
        {"PDL_Compornents", Plist::Dict({{"Output", outputPanel}})}};
    root.insert(root.end(), extra.begin(), extra.end());
    box_.WriteTable(Plist::Dict(root).Document());
    ASSERT_EQ(ossFilterCreatePsPjlTables(&tables_, "V380"), 0);
  }
  // A new Capture per call means that the text holds one header only, so a test can call this
  // repeatedly on the same tables.
  std::string Header(const Options &o) {
    Capture c;
    WritePJLHeader_TypeGeneral(nullptr, o.count(), o.options(), c.stream(), &tables_);
    return c.Text();
  }

  Sandbox box_;
  PsPjlTables tables_;
};

// Items are written by ascending number, and equal numbers keep their listed order, which is why B
// stands before C. F is listed under JobTicketName without a table item, and it must not disturb
// the others.
TEST_F(PjlHeaderTest, SerialOrderAndSkippedItems) {
  // Table order A (5), B (2), C (2), D (1000): written B, C, A; D never.
  Build(Plist::Dict({{"A", Item("PJL", 5, {Entry("", {}, "A\\n")})},
                     {"B", Item("PJL", 2, {Entry("", {}, "B\\n")})},
                     {"C", Item("PJL", 2, {Entry("", {}, "C\\n")})},
                     {"D", Item("PJL", 1000, {Entry("", {}, "D\\n")})},
                     {"E", Item("PJL", 0, {Entry("", {"Missing"}, "E%1\\n")})}}),
        {{"Reserve", Plist::Dict({{"PDEName", Plist::Strs({"Output"})},
                                  {"JobTicketName", Plist::Dict({{"Output",
                                                                  Plist::Strs({"A", "B", "C", "D",
                                                                               "E", "F"})}})}})}});
  Options o;
  // The value "x" is arbitrary: an item with a single entry writes whatever the job's value is.
  o.Add("A", "x").Add("B", "x").Add("C", "").Add("D", "x").Add("E", "x");
  // C has an empty value (present); F is not in the job; E lacks its argument.
  EXPECT_EQ(Header(o), "B\nC\nA\n");
}

// Shows how the job's value picks among several entries of one item. "Normal" occurs twice and
// both entries write, in table order. "Box" has no template of its own but a Complex list, where
// another option, BoxKind, decides and only the first fitting element writes. The job's "True"
// reaches the element "true" through the same rule that EntryValueComparison checks.
TEST_F(PjlHeaderTest, EntryChoice) {
  Build(Plist::Dict({
      {"OutputMethod",
       Item("PJL", 1,
            {Entry("Normal", {}, "@PJL SET OUTPUT = NORMAL\\n"),
             Entry("Secure", {"SecureID"}, "@PJL SET SECUREID = \"%1\"\\n"),
             Plist::Dict({{"Value", Plist::Str("Box")},
                          {"Complex",
                           Plist::Arr({Plist::Dict({{"Item", Plist::Str("BoxKind")},
                                                    {"Value", Plist::Str("true")},
                                                    {"Argument", Plist::Strs({"BoxNumber"})},
                                                    {"String", Plist::Str("@PJL SET BOX = %1\\n")}}),
                                       Plist::Dict({{"Item", Plist::Str("BoxKind")},
                                                    {"Value", Plist::Str("Shared")},
                                                    {"Argument", Plist::Strs({})},
                                                    {"String", Plist::Str("@PJL SET BOX = SHARED\\n")}})})}}),
             Entry("Normal", {}, "@PJL SET AGAIN\\n")})},
      {"TSCollate", Item("PJL", 2, {Entry("ignored", {}, "@PJL SET COLLATE\\n")})},
  }));
  struct {
    const char *name;
    std::vector<std::pair<std::string, std::string>> options;
    std::string header;
  } cases[] = {
      {"every fitting entry writes", {{"OutputMethod", "Normal"}},
       "@PJL SET OUTPUT = NORMAL\n@PJL SET AGAIN\n"},
      {"template with an argument", {{"OutputMethod", "Secure"}, {"SecureID", "42"}},
       "@PJL SET SECUREID = \"42\"\n"},
      {"complex: first fitting element", {{"OutputMethod", "Box"}, {"BoxKind", "True"},
                                          {"BoxNumber", "7"}},
       "@PJL SET BOX = 7\n"},
      {"complex: second element", {{"OutputMethod", "Box"}, {"BoxKind", "Shared"}},
       "@PJL SET BOX = SHARED\n"},
      {"complex: nothing fits", {{"OutputMethod", "Box"}, {"BoxKind", "Other"}}, ""},
      {"no entry fits", {{"OutputMethod", "Other"}}, ""},
      {"a single entry writes for every value", {{"TSCollate", "anything"}},
       "@PJL SET COLLATE\n"},
  };
  // The tables are built once for the whole loop, so writing a header must leave them unchanged
  // for the next case.
  for (const auto &c : cases) {
    Options o;
    for (const auto &kv : c.options) o.Add(kv.first, kv.second);
    EXPECT_EQ(Header(o), c.header) << c.name;
  }
}

TEST_F(PjlHeaderTest, ValuesCannotAddPjlLines) {
  // One entry holds two PJL lines and takes two arguments. Name is plain text, while Secret is
  // listed under both extra keys and is therefore treated as hex digits that stand for bytes.
  Build(Plist::Dict({{"OutputMethod",
                      Item("PJL", 1,
                           {Entry("", {"Name", "Secret"},
                                  "@PJL SET NAME = \"%1\"\\n@PJL SET KEY = %2\\n")})}}),
        {{"JobTicketEncodeType", Plist::Strs({"Secret"})},
         {"JobTicketDesType", Plist::Strs({"Secret"})}});
  Options o;
  o.Add("OutputMethod", "x")
      .Add("Name", "a\"\r\n@PJL SET EVIL = 1\n\x1b%-12345X")
      .Add("Secret", "7F41");
  // The quote, carriage return, line feeds and escape byte are dropped from Name, so its text
  // stays inside one quoted line. "7F41" becomes the two bytes 0x7F and "A". The expected literal
  // is split there because the A would otherwise be read as part of the hex escape.
  EXPECT_EQ(Header(o),
            "@PJL SET NAME = \"a@PJL SET EVIL = 1%-12345X\"\n@PJL SET KEY = \x7f" "A\n");
  // DES bytes that would break the line: the entry is not written at all
  // (the driver fails such a job before any header is written).
  o.Add("Secret", "00220A41");
  // The second Add replaced Secret. Its digits now give a 0 byte, a double quote, a line feed and
  // "A". The NAME line disappears too, because both lines belong to the same entry.
  EXPECT_EQ(Header(o), "");
}

// After the item's own line, a block of name server lines follows only if the enable value is
// "True" or "true", the type is "Dynamic" and the public value is "false" or "False". An item
// value such as "1=616263" splits at the equals sign: the left part selects the type, here STRING,
// and the right part is written as the digits stand. With no equals sign or an unknown type, only
// the item's ID line remains.
TEST_F(PjlHeaderTest, NameServerBlock) {
  Build(Plist::Dict({{"NameServerEnable", Item("PJL", 1, {Entry("", {}, "@PJL SET NS = ON\\n")})}}),
        {{"Reserve", Plist::Dict({{"PDEName", Plist::Strs({"Output"})},
                                  {"JobTicketName",
                                   Plist::Dict({{"Output", Plist::Strs({"NameServerEnable"})}})}})}});
  // The item has one entry, so this line appears for any value of NameServerEnable, even "True "
  // with a blank, which is refused for the block.
  const std::string base = "@PJL SET NS = ON\n";
  // Missing values give empty quotes rather than missing lines, and a count of 9 is cut to 6. In
  // the date case three sub-values are given, but only the first two appear, as hour and minute.
  struct {
    const char *name;
    std::vector<std::pair<std::string, std::string>> options;
    std::string header;
  } cases[] = {
      {"string item and count",
       {{"NameServerEnable", "True"}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "false"},
        {"NameServerScreenID", "S\"1"}, {"NameServerItemCount", "1"},
        {"NameServerItemID_1", "ID1"}, {"NameServerItemNumber_1", "1=616263"}},
       base + "@PJL SET TSQUORSETSCREENID = \"S1\"\n@PJL SET TSQUORSETCONTNUM = 1\n"
              "@PJL SET TSQUORSETCONTID1 = \"ID1\"\n@PJL SET TSQUORSETCONTTYPE1 = STRING\n"
              "@PJL SET TSQUORSETSTING1 = \"616263\"\n"},
      {"count of 9 gives 6",
       {{"NameServerEnable", "true"}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "False"},
        {"NameServerItemCount", "9"}},
       base + "@PJL SET TSQUORSETSCREENID = \"\"\n@PJL SET TSQUORSETCONTNUM = 6\n"
              "@PJL SET TSQUORSETCONTID1 = \"\"\n@PJL SET TSQUORSETCONTID2 = \"\"\n"
              "@PJL SET TSQUORSETCONTID3 = \"\"\n@PJL SET TSQUORSETCONTID4 = \"\"\n"
              "@PJL SET TSQUORSETCONTID5 = \"\"\n@PJL SET TSQUORSETCONTID6 = \"\"\n"},
      {"date item from sub-values, hex written again",
       {{"NameServerEnable", "True"}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "false"},
        {"NameServerItemCount", "1"}, {"NameServerItemID_1", "D"},
        {"NameServerItemNumber_1_1", "4_3=3039"}, {"NameServerItemNumber_1_2", "4_3=3330"},
        {"NameServerItemNumber_1_3", "4_3=3131"}},
       base + "@PJL SET TSQUORSETSCREENID = \"\"\n@PJL SET TSQUORSETCONTNUM = 1\n"
              "@PJL SET TSQUORSETCONTID1 = \"D\"\n@PJL SET TSQUORSETCONTTYPE1 = DATEANDTIME3\n"
              "@PJL SET TSQUORSETHOUR1 = \"3039\"\n@PJL SET TSQUORSETMINUTE1 = \"3330\"\n"},
      {"item value without '=' and unknown type",
       {{"NameServerEnable", "True"}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "false"},
        {"NameServerItemCount", "2"}, {"NameServerItemNumber_1", "616263"},
        {"NameServerItemNumber_2", "5=41"}},
       base + "@PJL SET TSQUORSETSCREENID = \"\"\n@PJL SET TSQUORSETCONTNUM = 2\n"
              "@PJL SET TSQUORSETCONTID1 = \"\"\n@PJL SET TSQUORSETCONTID2 = \"\"\n"},
      {"'True ' with a blank writes no block",
       {{"NameServerEnable", "True "}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "false"}},
       base},
      {"public name server writes no block",
       {{"NameServerEnable", "True"}, {"NameServerType", "Dynamic"}, {"NameServerPublic", "true"}},
       base},
  };
  for (const auto &c : cases) {
    Options o;
    for (const auto &kv : c.options) o.Add(kv.first, kv.second);
    EXPECT_EQ(Header(o), c.header) << c.name;
  }
}

}  // namespace
