// What the panels write through the store is what the filter reads: settings
// go into the ticket, the ticket becomes the job's CUPS options as the printing
// system makes them, and the filter's own readers take them from there.
#include "store_test_support.h"

#include "options.h"
#include "table_file.h"
#include "util.h"

#include <cups/cups.h>

#include <cstring>
#include <memory>

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Writes choices, ticket items and encoded values through the store, turns the print session into
// a CUPS option list, and compares what the filter's readers find there with what was written.
// Options owns one such list. ContractTest opens the session and loads the filter's tables; Store
// and Stored work on the session's PPD dictionary, JobOptions and ThroughArgument build lists from
// it, and Read asks a list for one value. A list has to be made after the writes it should show,
// so a test that stores again calls JobOptions again.
struct Options {
  int count = 0;
  cups_option_t *list = nullptr;
  ~Options() { cupsFreeOptions(count, list); }
  const char *Get(const char *name) const { return cupsGetOption(name, count, list); }
  void Remove(const char *name) { count = cupsRemoveOption(name, count, &list); }
};

class ContractTest : public storetest::StoreMachine {
 protected:
  PsPjlTables tables{};
  // gtest calls TearDown even when an ASSERT has ended SetUp early, so this flag records whether
  // there are tables to free.
  bool tablesLoaded = false;

  void SetUp() override {
    StoreMachine::SetUp();
    // plistFolder is set by the base SetUp, so the copy has to follow it. The list is in the
    // private package before the tables are created.
    std::filesystem::copy_file(TESSARO_MODEL_DIR "/Plist/FilterCustomize.plist", plistFolder + "/FilterCustomize.plist");
    ASSERT_EQ(ossFilterCreatePsPjlTables(&tables, "V380"), 0);
    tablesLoaded = true;
    OpenSession("Office", "Finishing", 1, 1, 1);
    // Replaces the four targets that OpenSession has just set. SectionKey joins the enciphered
    // keys here because the custom key word test stores it.
    SetTargets({"SecureKey", "UserKey", "SectionKey"});
  }

  // The tables go first, then the base closes the session and removes the machine.
  void TearDown() override {
    if (tablesLoaded) ossFilterFreePsPjlTables(&tables);
    StoreMachine::TearDown();
  }

  // With encode true the form depends on the key: UserName becomes hexadecimal, UserKey is
  // enciphered. With false, as for Rotate180, the text is written as given. The ASSERT leaves only
  // this helper, so a failed write is recorded but the calling test goes on.
  void Store(const char *key, const std::string &value, bool encode) {
    auto k = OwnedString(key);
    auto v = OwnedString(value.c_str());
    ASSERT_EQ(MyTicketSetKeyValueArgument(GetPPDDict(session), kPDEContainerTicket, k.get(), v.get(), encode, session),
              0);
  }

  std::string Stored(const char *key) {
    auto k = OwnedString(key);
    // The value is borrowed from the dictionary and must not be released.
    CFTypeRef v = CFDictionaryGetValue(GetPPDDict(session), k.get());
    // A missing key and a value that is not a string both give this marker, so a comparison fails
    // with readable text and a test can ask for absence, as with EmailAddress#01.
    if (v == nullptr || CFGetTypeID(v) != CFStringGetTypeID()) return "<absent>";
    return Shown((CFStringRef)v);
  }

  // Held by pointer because Options frees its list in the destructor: a plain copy would share the
  // list and free it twice.
  std::unique_ptr<Options> JobOptions() {
    auto options = std::make_unique<Options>();
    options->count = PMSessionCopyCupsOptions(session, &options->list);
    return options;
  }

  // The same options after a trip through the job's option argument.
  std::unique_ptr<Options> ThroughArgument(const Options &in) {
    // The text is a malloc'd copy that the caller frees. cupsParseOptions copies names and values
    // into a new list, so the result depends neither on the text nor on the input list.
    char *text = PMCupsOptionsCopyArgumentText(in.count, in.list);
    auto out = std::make_unique<Options>();
    out->count = cupsParseOptions(text, 0, &out->list);
    free(text);
    return out;
  }

  bool Read(const Options &options, const char *name, OptionValue *value) {
    // The tests reuse one OptionValue for several reads. Clearing it keeps a form or length of the
    // previous read from passing as the result of this one.
    std::memset(value, 0, sizeof *value);
    return bWrappedCupsGetOption(&tables, name, options.count, options.list, value);
  }
};

// Settings travel by two routes: choices and Store values go into the PPD dictionary, layout,
// copies and border into the print settings ticket. One option list has to carry both.
TEST_F(ContractTest, ChoicesAndTicketItemsReachTheFiltersReaders) {
  auto duplex = OwnedString("BookletL");
  auto binding = OwnedString("Long");
  auto combination = OwnedString("2x2");
  PDECustomSetJobTicketPPDDict(session, CFSTR("TSDuplex"), duplex.get());
  PDECustomSetJobTicketPPDDict(session, CFSTR("Binding"), binding.get());
  PDECustomSetJobTicketPPDDict(session, CFSTR("Combination"), combination.get());
  Store("Rotate180", "True", false);
  Store("FrontCoverPage", "True", false);
  Store("FrontCoverOption", "PrintedDouble", false);
  PMTicketRef settings = nullptr;
  ASSERT_EQ(GetTicket(session, CFSTR("PMPrintSettingsTicket"), &settings), 0);
  PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, true);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, 2);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutColumnsKey, 3);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutDirectionKey, 5);
  PMTicketSetSInt32(settings, nullptr, kPMCopiesKey, 3);
  PMTicketSetBoolean(settings, nullptr, kPMBorderKey, true);
  PMTicketSetSInt32(settings, nullptr, kPMBorderTypeKey, 2);

  auto direct = JobOptions();
  auto parsed = ThroughArgument(*direct);
  // The same expectations run on both lists, so quoting or splitting in the argument text cannot
  // change a value unnoticed. The trace names the list that failed.
  for (const Options *o : {direct.get(), parsed.get()}) {
    SCOPED_TRACE(o == direct.get() ? "options" : "through the argument text");
    EXPECT_EQ(iGetBooklet(o->count, o->list), kBookletL);
    // No duplex choice is stored beyond BookletL and Binding Long, yet the duplex reader has to
    // answer long edge beside the booklet reader's own answer.
    EXPECT_EQ(iGetDuplex(o->count, o->list), kDuplexLongEdge);
    EXPECT_EQ(iGetPoster(o->count, o->list), kPoster2x2);
    EXPECT_TRUE(bGetRotate180(o->count, o->list));
    EXPECT_EQ(iGetFrontCoverPage(o->count, o->list), kCoverPrintedDouble);
    EXPECT_TRUE(bGetLayoutNup(o->count, o->list));
    // Faces are rows times columns, 2 * 3 = 6. The 2x2 combination is read as a poster and does
    // not enter this number.
    EXPECT_EQ(iGetNupFaces(o->count, o->list), 6);
    EXPECT_EQ(iGetNupOrder(o->count, o->list), 5);
    EXPECT_EQ(iGetCopies(o->count, o->list), 3);
    EXPECT_EQ(iGetPMBorderLine(o->count, o->list), 2);
    EXPECT_TRUE(bSpoolSetting(o->count, o->list));
  }
}

// Follows one value of each stored form to the filter: v.form is 1 where the filter hands over
// decoded text and 3 where it hands over the hexadecimal of a cipher text.
TEST_F(ContractTest, StoredValueFormsReadBackInTheFilter) {
  const std::string name = "Jos\xC3\xA9";                 // composed
  const std::string nameDecomposed = "Jose\xCC\x81";      // the same, decomposed
  Store("UserName", nameDecomposed, true);                // hexadecimal of the NFC text
  Store("UserKey", "user secret", true);                  // AES
  Store("SecureKey", "1234", true);                       // enciphered by the model's cipher
  Store("BoxName", "", true);                             // an empty text stores as empty
  // Proves that the text is composed before it is encoded: the decomposed bytes would have given
  // 4A6F7365CC81.
  EXPECT_EQ(Stored("UserName"), "4A6F73C3A9");
  // The 11 bytes of text fit one 16-byte AES block, which is 32 hexadecimal digits.
  ASSERT_EQ(Stored("UserKey").size(), 32u);

  auto direct = JobOptions();
  auto parsed = ThroughArgument(*direct);
  for (const Options *o : {direct.get(), parsed.get()}) {
    SCOPED_TRACE(o == direct.get() ? "options" : "through the argument text");
    OptionValue v;
    ASSERT_TRUE(Read(*o, "UserName", &v));
    EXPECT_EQ(v.form, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(v.bytes), v.length), name);

    // AES values pass as their upper-case hexadecimal text, which the store
    // reads back to the text.
    ASSERT_TRUE(Read(*o, "UserKey", &v));
    EXPECT_EQ(v.form, 3);
    std::string hex(reinterpret_cast<char *>(v.bytes), v.length);
    EXPECT_EQ(hex, Stored("UserKey"));
    // Decoding goes through the session, whose store context holds the cipher choice the value was
    // written with.
    auto hexCF = OwnedString(hex.c_str());
    EXPECT_EQ(
        Shown(AdoptString(MyCFStringCreateCopyWithDecodeArgument(CFSTR("UserKey"), hexCF.get(), nullptr, session))),
        "user secret");

    // The models encipher SecureKey with AES too: the filter's AES list
    // passes it as the stored upper-case hexadecimal text.
    ASSERT_TRUE(Read(*o, "SecureKey", &v));
    EXPECT_EQ(v.form, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(v.bytes), v.length), Stored("SecureKey"));

    ASSERT_TRUE(Read(*o, "BoxName", &v));
    EXPECT_EQ(v.length, 0);
  }
}

// 255 is an odd number of digits, so the first piece ends in the middle of a byte: 127 bytes and
// one digit. The pieces must be joined before they are decoded.
TEST_F(ContractTest, LongValuesArriveWholeOrInPieces) {
  // 200 bytes of text: 400 digits, so "#01" (255) and "#02" (145) beside the whole.
  std::string text;
  // The running alphabet makes a lost or swapped piece show up in the comparison.
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 26);
  Store("JobName", text, true);
  Store("EmailAddress", "short@example.com", true);
  EXPECT_EQ(Stored("JobName").size(), 400u);
  EXPECT_EQ(Stored("JobName#01").size(), 255u);
  EXPECT_EQ(Stored("JobName#02").size(), 145u);
  // 17 bytes make 34 digits, well below 255, so no pieces are written.
  EXPECT_EQ(Stored("EmailAddress#01"), "<absent>");

  auto options = JobOptions();
  OptionValue v;
  ASSERT_TRUE(Read(*options, "JobName", &v));
  EXPECT_EQ(v.form, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(v.bytes), v.length), text);

  // When the whole value does not reach the filter, the pieces do.
  options->Remove("JobName");
  auto parsed = ThroughArgument(*options);
  for (const Options *o : {options.get(), parsed.get()}) {
    ASSERT_TRUE(Read(*o, "JobName", &v));
    EXPECT_EQ(v.form, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(v.bytes), v.length), text);
  }

  // A value that shrinks leaves no stale pieces for the filter to join.
  Store("JobName", "Short", true);
  options = JobOptions();
  // "Short" needs 10 digits. A piece left from the 400-digit value would be joined into the old
  // text once the whole value is gone.
  EXPECT_EQ(options->Get("JobName#01"), nullptr);
  options->Remove("JobName");
  // With the whole value removed and no pieces left, the reader has to report nothing found.
  EXPECT_FALSE(Read(*options, "JobName", &v));
}

TEST_F(ContractTest, CustomKeyWordValuesStayReadableByTheStore) {
  // The administrator's custom key word enciphers target values; the filter
  // still passes them as they were stored.
  auto info = AdoptString(
      MyCFStringCreateCopyWithEncodeArgument(CFSTR("CustomAESKeyInfo"), CFSTR("AdminWord"), nullptr, session));
  CFMutableDictionaryRef admin = storetest::NewDict();
  CFDictionarySetValue(admin, CFSTR("CustomAESEnable"), CFSTR("True"));
  CFDictionarySetValue(admin, CFSTR("CustomAESKeyInfo"), info.get());
  // The administrator's list must be written before Store runs, since the word it carries is what
  // SectionKey is enciphered with.
  ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, admin));
  CFRelease(admin);
  Store("SectionKey", "account 7", true);
  auto options = JobOptions();
  OptionValue v;
  ASSERT_TRUE(Read(*options, "SectionKey", &v));
  EXPECT_EQ(v.form, 3);
  auto hex = OwnedString(std::string(reinterpret_cast<char *>(v.bytes), v.length).c_str());
  // MyCreateCopyKeyValueArgument recovers the text with the custom word in force; the plain
  // decoder called next does not.
  EXPECT_EQ(Shown(AdoptString(MyCreateCopyKeyValueArgument(CFSTR("SectionKey"), hex.get(), session))), "account 7");
  // Compared as a bool because what decoding with the wrong key yields is not fixed; it just must
  // not be the text.
  EXPECT_EQ(Shown(AdoptString(MyCFStringCreateCopyWithDecodeArgument(CFSTR("SectionKey"), hex.get(), nullptr,
                                                                     session))) == "account 7",
            false)
      << "enciphered with the custom word, not the model's";
}

}  // namespace
