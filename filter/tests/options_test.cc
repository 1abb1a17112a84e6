/*
 * Checks how job options become settings, using option lists built with the CUPS library itself.
 * Options owns one such list for the length of a case. The first tests call readers that turn the
 * list, or a single text, into numbers and switches. The later ones look up one option as a value
 * with a form and a length, where ListedTables supplies the name lists that decide whether its
 * text is taken as plain, hex, DES or AES. The tables, the option list and the result record all
 * belong to the test and must outlive the call.
 */
#include "options.h"

#include "filter_state.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The job's options parsed from CUPS option text.
class Options {
 public:
  // The member initializers run before this body, so CUPS starts from an empty list and allocates
  // the array itself.
  explicit Options(const char *text) { count_ = cupsParseOptions(text, 0, &options_); }
  ~Options() { cupsFreeOptions(count_, options_); }
  // A copy would hold the same array, and both destructors would free it.
  Options(const Options &) = delete;
  Options &operator=(const Options &) = delete;
  // CUPS may move the array when it grows, so a pointer taken from options() earlier must not be
  // used after this. The value is stored as given, without the parsing the constructor does, which
  // lets a case hold quotes, line ends and escape bytes.
  void Add(const std::string &name, const std::string &value) {
    count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t *options() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t *options_ = nullptr;
};

using Reader = std::function<int(int, cups_option_t *)>;

// One row can hold any reader that takes a count and an array, and a switch is compared as 0 or 1.
struct ReaderCase {
  const char *name;
  Reader reader;
  const char *options;
  int expected;
};

TEST(OptionReadersTest, SettingsFromTheJobsOptions) {
  // Several rows fix how loosely text is matched: "Trueish" still turns the rotation on, and
  // "BookletLX" is still BookletL, but orientation 22 is not taken for 2. For the empty side, 5
  // pages 2-up fill 3 sides, an odd number, so a back cover in a duplex job needs one more. With 6
  // pages and covers taking 1 and 2 of them, 3 are left for the body, odd again.
  const std::vector<ReaderCase> cases = {
      {"Rotate180 True and more letters", bGetRotate180, "Rotate180=Trueish", 1},
      {"Rotate180 'true ' with a blank", bGetRotate180, "Rotate180='true '", 1},
      {"Rotate180 yes", bGetRotate180, "Rotate180=yes", 0},
      {"Rotate180 missing", bGetRotate180, "", 0},
      {"WoLEnable TRUE", bGetWakeOnLan, "WoLEnable=TRUE", 1},
      {"booklet L with long binding", iGetBooklet, "TSDuplex=BookletL Binding=Long", kBookletL},
      {"booklet keyword with more text", iGetBooklet, "TSDuplex=BookletLX", kBookletL},
      {"booklet D", iGetBooklet, "TSDuplex=BookletD", kBookletD},
      {"no booklet", iGetBooklet, "TSDuplex=Single", kBookletNone},
      {"duplex of a booklet with long binding", iGetDuplex, "TSDuplex=BookletL Binding=Long",
       kDuplexLongEdge},
      {"Single is one-sided whatever the binding", iGetDuplex, "TSDuplex=Single Binding=Long",
       kDuplexOneSided},
      {"duplex without binding", iGetDuplex, "TSDuplex=Double", kDuplexOneSided},
      {"short edge", iGetDuplex, "TSDuplex=Double Binding=Short", kDuplexShortEdge},
      {"layout direction 2 gives 1", iGetNupOrder,
       "com.apple.print.PrintSettings.PMLayoutDirection..n.=2", 1},
      {"layout direction 6", iGetNupOrder, "com.apple.print.PrintSettings.PMLayoutDirection..n.=6",
       6},
      {"rows without columns", iGetNupFaces, "com.apple.print.PrintSettings.PMLayoutRows..n.=2", 1},
      {"rows times columns", iGetNupFaces,
       "com.apple.print.PrintSettings.PMLayoutRows..n.=2 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=3",
       6},
      {"zero rows count as one", iGetNupFaces,
       "com.apple.print.PrintSettings.PMLayoutRows..n.=0 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=2",
       2},
      {"orientation 3 gives portrait", iGetOrient, "TSDocumentOrientation=3", kOrientPortrait},
      {"orientation 2", iGetOrient, "TSDocumentOrientation=2", kOrientLandscape},
      {"orientation 4", iGetOrient, "TSDocumentOrientation=4", kOrientReverseLandscape},
      {"orientation 22 is not 2", iGetOrient, "TSDocumentOrientation=22", kOrientPortrait},
      {"poster 3x3", iGetPoster, "Combination=3x3", kPoster3x3},
      {"poster 1x2", iGetPoster, "Combination=1x2", kPoster1x2},
      {"front cover printed double", iGetFrontCoverPage,
       "FrontCoverPage=True FrontCoverOption=PrintedDouble", kCoverPrintedDouble},
      {"front cover switched off", iGetFrontCoverPage,
       "FrontCoverPage=False FrontCoverOption=PrintedDouble", kCoverNone},
      {"back cover blank", iGetBackCoverPage, "BackCoverPage=true BackCoverOption=BlankPrinter",
       kCoverBlank},
      {"interleave has no double", iGetTransparencyInterleave,
       "OHPInterleave=True OHPInterOption=PrintedDouble", kInterleaveNone},
      {"interleave printed", iGetTransparencyInterleave,
       "OHPInterleave=True OHPInterOption=PrintedSingle", kInterleavePrinted},
      {"border type 3", iGetPMBorderLine,
       "com.apple.print.PrintSettings.PMBorder..b.=true "
       "com.apple.print.PrintSettings.PMBorderType..n.=3",
       3},
      {"border without type", iGetPMBorderLine, "com.apple.print.PrintSettings.PMBorder..b.=true",
       0},
      {"border type 5", iGetPMBorderLine,
       "com.apple.print.PrintSettings.PMBorder..b.=true "
       "com.apple.print.PrintSettings.PMBorderType..n.=5",
       0},
      {"last page missing", iGetLastPage, "", 2147483647},
      {"first page missing", iGetFirstPage, "", 1},
      {"copies", iGetCopies, "com.apple.print.PrintSettings.PMCopies..n.=3", 3},
      {"spool for a poster", bSpoolSetting, "Combination=2x2", 1},
      {"spool for interleave", bSpoolSetting, "OHPInterleave=True OHPInterOption=BlankPrinter", 1},
      {"no spool for plain duplex", bSpoolSetting, "TSDuplex=Double Binding=Long", 0},
      {"5 body pages, 2-up, long edge: empty side needed", bNeedToAddEmptyPageWithBackCoverPage,
       "TSDuplex=Double Binding=Long com.apple.print.PrintSettings.PMTotalBeginPages..n.=5 "
       "com.apple.print.PrintSettings.PMLayoutRows..n.=1 "
       "com.apple.print.PrintSettings.PMLayoutColumns..n.=2",
       1},
      {"covers take their pages from the body", bNeedToAddEmptyPageWithBackCoverPage,
       "TSDuplex=Double Binding=Long com.apple.print.PrintSettings.PMTotalBeginPages..n.=6 "
       "FrontCoverPage=True FrontCoverOption=PrintedSingle BackCoverPage=True "
       "BackCoverOption=PrintedDouble",
       1},
      {"one-sided never needs one", bNeedToAddEmptyPageWithBackCoverPage,
       "TSDuplex=Single com.apple.print.PrintSettings.PMTotalBeginPages..n.=5", 0},
      {"footer test ignores a job with a back cover", bNeedToAddEmptyPageWithFooterPage,
       "TSDuplex=Double Binding=Long com.apple.print.PrintSettings.PMTotalBeginPages..n.=5 "
       "BackCoverPage=True BackCoverOption=BlankPrinter",
       0},
  };
  for (const ReaderCase &c : cases) {
    // A new list for each row, so that no option carries over to the next.
    Options o(c.options);
    EXPECT_EQ(c.reader(o.count(), o.options()), c.expected) << c.name;
  }
}

// CUPS's copies argument, and the sets a re-layout makes of them.
TEST(OptionReadersTest, CopiesArgumentAndCollatedSets) {
  // Only a text made wholly of digits with a value from 1 to 9999 is accepted; the rest gives 1
  // copy. That includes a leading blank, trailing letters, and a number too long for an int, which
  // must not wrap into some valid count.
  const std::vector<std::pair<const char *, int>> arguments = {
      {"3", 3},  {"1", 1},      {"9999", 9999}, {"10000", 1}, {"0", 1},
      {"", 1},   {"-2", 1},     {"3x", 1},      {" 3", 1},    {"99999999999999999999", 1},
  };
  for (const auto &[text, expected] : arguments) EXPECT_EQ(ParseJobCopies(text), expected) << text;
  EXPECT_EQ(ParseJobCopies(nullptr), 1);

  struct SetCase {
    int copies;
    const char *options;
    int sets;
  };
  // Copies become sets only when collating is asked for: 3 copies give 3 sets with Collate=True,
  // but 1 set with Collate=False or with no such option.
  const SetCase cases[] = {
      {3, "Collate=True", 3}, {3, "Collate=False", 1}, {3, "", 1}, {1, "Collate=True", 1},
  };
  for (const SetCase &c : cases) {
    // The copy count reaches the reader through this global and not through the options, so it
    // must be set before the call.
    giJobCopies = c.copies;
    Options o(c.options);
    EXPECT_EQ(iGetLayoutSets(o.count(), o.options()), c.sets) << c.copies << " " << c.options;
  }
  // Back to one copy, so that later tests do not inherit the last row's count.
  giJobCopies = 1;
}

TEST(OptionReadersTest, SwitchTextsAndCustomPaper) {
  struct {
    const char *text;
    bool isTrue;
    bool isFalse;
  } switches[] = {{"True", true, false},  {"true", true, false},   {"TRUE", true, false},
                  {"True ", false, false}, {"tRUE", false, false}, {"False", false, true},
                  {"false", false, true}, {"FALSEx", false, false}, {nullptr, false, false}};
  // Both questions are put to each text because they are not opposites: "True " with a blank,
  // "tRUE" and a null pointer are neither true nor false. Unlike the rotation option above, these
  // switches must match the whole word.
  for (const auto &s : switches) {
    EXPECT_EQ(bTrueTsFilter(s.text), s.isTrue) << (s.text ? s.text : "NULL");
    EXPECT_EQ(bFalseTsFilter(s.text), s.isFalse) << (s.text ? s.text : "NULL");
  }
  // The numbers are returned as written, with no conversion of the unit: "100x200mm" gives 100 and
  // 200, just as "612x792" gives 612 and 792. A size without an "x" is taken as the width, with
  // height 0.
  struct {
    const char *media;
    bool custom;
    int width;
    int height;
  } papers[] = {{"media=Custom.612x792", true, 612, 792},
                {"media=Custom.100x200mm", true, 100, 200},
                {"media=Custom.300", true, 300, 0},
                {"media=A4", false, 0, 0},
                {"", false, 0, 0}};
  for (const auto &p : papers) {
    Options o(p.media);
    EXPECT_EQ(bGetCustomPaperSize(o.count(), o.options()), p.custom) << p.media;
    // Called for other media too, where the result must be 0 by 0.
    CustomPaperSize size = sGetCustomPaperSize(o.count(), o.options());
    if (p.custom || p.width == 0) {
      EXPECT_EQ(size.width, p.width) << p.media;
      EXPECT_EQ(size.height, p.height) << p.media;
    }
  }
}

// Tables with only the three name lists filled.
class ListedTables {
 public:
  ListedTables(std::vector<std::string> encode, std::vector<std::string> des,
               std::vector<std::string> aes) {
    // Clears every other table and count, so it has to come before the three lists are filled in.
    memset(&tables_, 0, sizeof tables_);
    Fill(std::move(encode), &tables_.encodeCount, &encode_, &tables_.encodeNames);
    Fill(std::move(des), &tables_.desCount, &des_, &tables_.desNames);
    Fill(std::move(aes), &tables_.aesCount, &aes_, &tables_.aesNames);
  }
  // The pointers in a copied table would still lead into the lists of the object it was copied
  // from.
  ListedTables(const ListedTables &) = delete;
  ListedTables &operator=(const ListedTables &) = delete;
  // The result is valid only as long as this object lives, since the name texts are its own.
  const PsPjlTables *get() const { return &tables_; }

 private:
  // The texts own the characters and the pointers only refer to them, so the texts must not change
  // once the pointers are taken.
  struct Names {
    std::vector<std::string> texts;
    std::vector<const char *> pointers;
  };
  // Moves the names into their final place first and takes the addresses afterwards. Taken earlier
  // they could dangle, because a short string may keep its characters inside the string object
  // itself. An empty list is given as a null pointer with count 0.
  static void Fill(std::vector<std::string> names, int32_t *count, Names *list, const char *const **out) {
    list->texts = std::move(names);
    for (const std::string &text : list->texts) list->pointers.push_back(text.c_str());
    *count = static_cast<int32_t>(list->texts.size());
    *out = list->texts.empty() ? nullptr : list->pointers.data();
  }
  PsPjlTables tables_;
  Names encode_, des_, aes_;
};

// The form and bytes matter only when the value is expected to be found. The bytes are kept in a
// std::string because its length is stored separately, so values are compared by length and not up
// to a 0 byte.
struct ArgumentCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> options;
  // Not owned: some rows point into the jobName string of the test, which therefore has to be
  // declared before the rows.
  const char *option;
  bool found;
  int form;
  std::string bytes;
};

TEST(ArgumentReaderTest, ValueFormsPiecesAndJoins) {
  // DesKey and AesKey stand in the general list and in their own, and the more specific list
  // decides their form. HexKey is only in the general one and is decoded as hex. PageNumber is
  // there too, yet its joined numbers must come out as plain text.
  ListedTables tables({"DesKey", "AesKey", "HexKey", "PageNumber"}, {"DesKey"}, {"AesKey"});
  const std::string jobName = "com.apple.print.JobInfo.PMJobName";
  // Two long pieces of different letters show both a lost part and a wrong order in the joined 600
  // bytes.
  const std::string piece1(300, 'a');
  const std::string piece2(300, 'b');
  // The same digits end differently by form: "0041" as hex text stops at its first 0 byte and is
  // present but empty, while as a DES value it is refused. In "610D0A221B62" the bytes 0D, 0A, 22
  // and 1B are dropped, which leaves "ab". The expected DES text is split after "\x7f" because the
  // A that follows is a hex digit and would be read as part of the escape.
  const std::vector<ArgumentCase> cases = {
      {"plain", {{"Plain", "Report"}}, "Plain", true, kOptionFormPlain, "Report"},
      {"missing", {}, "Plain", false, 0, ""},
      {"empty value is present", {{"Plain", ""}}, "Plain", true, kOptionFormPlain, ""},
      {"DES value: raw bytes, whole", {{"DesKey", "7F41FF80"}}, "DesKey", true, kOptionFormDes,
       "\x7f" "A\xff\x80"},
      {"DES bytes that would break the PJL line are never handed out",
       {{"DesKey", "220A1B0D"}}, "DesKey", false, 0, ""},
      {"DES value with a 0 byte is never handed out", {{"DesKey", "0041"}}, "DesKey", false, 0,
       ""},
      {"AES value: upper-case hex text", {{"AesKey", "00a1"}}, "AesKey", true, kOptionFormAes,
       "00A1"},
      {"hex text decoded to its first 0", {{"HexKey", "0041"}}, "HexKey", true, kOptionFormHex, ""},
      {"hex text decoded", {{"HexKey", "616263"}}, "HexKey", true, kOptionFormHex, "abc"},
      {"decoded hex text loses line ends and quotes", {{"HexKey", "610D0A221B62"}}, "HexKey",
       true, kOptionFormHex, "ab"},
      {"plain text loses CR, LF, ESC and quotes",
       {{"Plain", "a\r\n@PJL SET X = \"1\"\x1b%-12345X"}}, "Plain", true, kOptionFormPlain,
       "a@PJL SET X = 1%-12345X"},
      {"odd DES hex is refused", {{"DesKey", "041"}}, "DesKey", false, 0, ""},
      {"pieces are joined", {{jobName + "#01", piece1}, {jobName + "#02", piece2}}, jobName.c_str(),
       true, kOptionFormPlain, piece1 + piece2},
      {"pieces stop at an empty one",
       {{"Long#01", "ab"}, {"Long#02", ""}, {"Long#03", "cd"}}, "Long", true, kOptionFormPlain,
       "ab"},
      {"job name is composed (NFC)", {{jobName, "e\xCC\x81"}}, jobName.c_str(), true,
       kOptionFormPlain, "\xC3\xA9"},
      {"page numbers joined, listed name stays plain",
       {{"PageNumberCount", "3"}, {"PageNumber_1", "1"}, {"PageNumber_2", "4"},
        {"PageNumber_3", "9"}},
       "PageNumber", true, kOptionFormPlain, "1,4,9"},
      {"page numbers with one missing", {{"PageNumberCount", "3"}, {"PageNumber_1", "1"},
                                         {"PageNumber_2", "4"}},
       "PageNumber", false, 0, ""},
      {"the join is only for PageNumber", {{"OtherCount", "1"}, {"Other_1", "x"}}, "Other", false,
       0, ""},
  };
  for (const ArgumentCase &c : cases) {
    // Starts empty and adds each pair directly, since option text would be parsed and its quotes
    // and blanks lost.
    Options o("");
    for (const auto &kv : c.options) o.Add(kv.first, kv.second);
    OptionValue value;
    // Fills the record with a known pattern, so that a failed lookup that writes to its start can
    // be noticed.
    memset(&value, 0x5A, sizeof value);
    bool found = bWrappedCupsGetOption(tables.get(), c.option, o.count(), o.options(), &value);
    EXPECT_EQ(found, c.found) << c.name;
    if (!found) {
      EXPECT_EQ(value.bytes[0], 0x5A) << c.name << ": record touched";
      // After a refused lookup the record holds only the pattern, so its form and length mean
      // nothing.
      continue;
    }
    EXPECT_EQ(value.form, c.form) << c.name;
    // Ends the test on a negative length, which would turn into a huge size when the string below
    // is built.
    ASSERT_GE(value.length, 0) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(value.bytes), value.length), c.bytes) << c.name;
  }
}

TEST(ArgumentReaderTest, OverlongValues) {
  ListedTables tables({"DesKey"}, {"DesKey"}, {});
  // Plain text is cut at a character boundary; an enciphered value that does
  // not fit is refused rather than cut.
  Options o("");
  std::string text;
  // Each character is two bytes long, so an even length after the cut shows that no character was
  // split.
  for (int i = 0; i < 600; ++i) text += "\xC3\xA9";  // 1,200 bytes
  o.Add("Plain", text);
  // These 4,000 hex digits stand for 2,000 bytes. A shortened cipher text could no longer be
  // deciphered as the original, so the lookup has to fail as a whole.
  o.Add("DesKey", std::string(4000, 'A'));
  OptionValue value = {};
  ASSERT_TRUE(bWrappedCupsGetOption(tables.get(), "Plain", o.count(), o.options(), &value));
  // The limit leaves room for one byte after the longest value.
  EXPECT_LE(value.length, kOptionValueBytes - 1);
  EXPECT_EQ(value.length % 2, 0);
  OptionValue des = {};
  EXPECT_FALSE(bWrappedCupsGetOption(tables.get(), "DesKey", o.count(), o.options(), &des));
}

}  // namespace
