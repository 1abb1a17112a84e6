// Divided values and the driver dictionary in the ticket.
#include "store_test_support.h"

#include <map>
#include <string>

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Exercises how a long value is stored a second time as numbered pieces, and how the ticket's
// dictionary nests by model and queue. The piece tests build a bare dictionary, call
// MyTicketSetDivideValueArgumet or the key-value setter that clears and rewrites pieces, and
// compare a copy taken by Entries. The last test works through the session instead: the context's
// model and printer ID decide which inner dictionary PDECoreGetModelDictionary returns, and the
// clean-up then prunes by the queue files in ppdFolder.
class DividedTest : public storetest::StoreMachine {
 protected:
  // Copies the dictionary into a sorted map of C++ strings, so the result stays valid after dict
  // changes or is released. Keys must be strings, as they are cast unchecked; a value of another
  // type becomes a marker text.
  std::map<std::string, std::string> Entries(CFDictionaryRef dict) {
    std::map<std::string, std::string> out;
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void *> keys(n), values(n);
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i)
      out[Shown((CFStringRef)keys[i])] =
          CFGetTypeID(values[i]) == CFStringGetTypeID() ? Shown((CFStringRef)values[i]) : "<not a string>";
    return out;
  }
};

TEST_F(DividedTest, PiecesOf255CharactersFromTheThreshold) {
  // Cutting starts at 256: 255 gives no pieces, 256 gives 255 + 1. 2048 is 8 * 255 + 8, and 4096
  // is 16 * 255 + 16, whose last 16 is added in the loop below.
  const struct {
    size_t length;
    std::vector<size_t> pieces;
  } cases[] = {{255, {}}, {256, {255, 1}}, {510, {255, 255}}, {511, {255, 255, 1}},
               {2048, {255, 255, 255, 255, 255, 255, 255, 255, 8}}, {4096, std::vector<size_t>(16, 255)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    std::string value;
    // 255 is 15 modulo 16, so each piece starts one digit further back in the cycle (0, F, E), and
    // pieces joined in the wrong order would show.
    for (size_t i = 0; i < c.length; ++i) value += "0123456789ABCDEF"[i % 16];
    CFMutableDictionaryRef dict = storetest::NewDict();
    auto v = OwnedString(value.c_str());
    CFDictionarySetValue(dict, CFSTR("K"), v.get());
    MyTicketSetDivideValueArgumet(dict, CFSTR("K"), v.get());
    auto entries = Entries(dict);
    std::vector<size_t> want = c.pieces;
    if (c.length == 4096) want.push_back(16);
    // One more than the pieces, for K itself, which the test stored before the call.
    EXPECT_EQ(entries.size(), want.size() + 1);
    std::string joined;
    for (size_t i = 0; i < want.size(); ++i) {
      char name[32];
      snprintf(name, sizeof name, "K#%02d", static_cast<int>(i + 1));
      ASSERT_TRUE(entries.count(name)) << name;
      EXPECT_EQ(entries[name].size(), want[i]) << name;
      joined += entries[name];
    }
    if (!want.empty()) {
      EXPECT_EQ(joined, value);
    }
    EXPECT_EQ(entries["K"], value);
    CFRelease(dict);
  }
  // Past the longest stored form there are no pieces (never cut from outside
  // the converted text).
  std::string huge(4097, 'A');
  CFMutableDictionaryRef dict = storetest::NewDict();
  auto v = OwnedString(huge.c_str());
  MyTicketSetDivideValueArgumet(dict, CFSTR("K"), v.get());
  EXPECT_EQ(CFDictionaryGetCount(dict), 0);
  CFRelease(dict);
}

TEST_F(DividedTest, PiecesNeverSplitACharacter) {
  std::string value;
  while (value.size() < 600) value += "\xE3\x81\x82";  // three bytes each
  CFMutableDictionaryRef dict = storetest::NewDict();
  auto v = OwnedString(value.c_str());
  // 200 characters make 600 bytes, so the cut goes by bytes: counted in characters the text would
  // stay under the threshold of 256. Three bytes fit 85 times into 255, which gives pieces of 255,
  // 255 and 90.
  MyTicketSetDivideValueArgumet(dict, CFSTR("K"), v.get());
  auto entries = Entries(dict);
  std::string joined;
  for (int i = 1; entries.count("K#0" + std::to_string(i)); ++i) {
    const std::string &piece = entries["K#0" + std::to_string(i)];
    EXPECT_LE(piece.size(), 255u);
    EXPECT_EQ(piece.size() % 3, 0u);
    joined += piece;
  }
  EXPECT_EQ(joined, value);
  CFRelease(dict);
}

TEST_F(DividedTest, KeyValueSetterReplacesAndClearsPieces) {
  OpenSession();
  CFMutableDictionaryRef dict = storetest::NewDict();
  // XK#01 contains K#01 without starting with it, and K#05 lies beyond the two pieces stored
  // below, so overwriting alone would not remove it.
  CFDictionarySetValue(dict, CFSTR("XK#01"), CFSTR("other key's piece"));
  CFDictionarySetValue(dict, CFSTR("K#05"), CFSTR("stale"));
  CFDictionarySetValue(dict, CFSTR("Other"), CFSTR("kept"));
  // 128 bytes, not enciphered: 256 digits, so two pieces.
  std::string text(128, 'q');
  auto v = OwnedString(text.c_str());
  MyTicketSetKeyValueArgument(dict, kPDEContainerTicket, CFSTR("K"), v.get(), true, session);
  auto entries = Entries(dict);
  EXPECT_EQ(entries["K"].size(), 256u);
  EXPECT_EQ(entries["K#01"].size(), 255u);
  EXPECT_EQ(entries["K#02"].size(), 1u);
  EXPECT_EQ(entries["XK#01"], "other key's piece") << "another key's pieces stay";
  EXPECT_FALSE(entries.count("K#05")) << "stale pieces of K go";
  EXPECT_EQ(entries["Other"], "kept");

  std::string longer(300, 'a'), shorter(50, 'b');
  auto l = OwnedString(longer.c_str());
  auto s = OwnedString(shorter.c_str());
  // 300 bytes make 600 digits and three pieces; the 50 bytes stored next make 100 digits, below
  // the threshold, so the three must go and none replace them.
  MyTicketSetKeyValueArgument(dict, kPDEContainerUserPList, CFSTR("K"), l.get(), true, session);
  EXPECT_TRUE(Entries(dict).count("K#03"));
  MyTicketSetKeyValueArgument(dict, kPDEContainerAdminPList, CFSTR("K"), s.get(), true, session);
  entries = Entries(dict);
  for (const auto &[key, value] : entries) {
    if (key != "XK#01") {
      EXPECT_EQ(key.find("K#"), std::string::npos) << key;
    }
  }
  EXPECT_EQ(entries["K"].size(), 100u);

  // Without encoding the text goes in as it is, pieces untouched.
  CFDictionarySetValue(dict, CFSTR("K#01"), CFSTR("piece"));
  MyTicketSetKeyValueArgument(dict, kPDEContainerTicket, CFSTR("K"), CFSTR("plain text"), false, session);
  entries = Entries(dict);
  EXPECT_EQ(entries["K"], "plain text");
  EXPECT_EQ(entries["K#01"], "piece");
  MyTicketSetKeyValueArgument(dict, kPDEContainerTicket, CFSTR("K"), nullptr, true, session);
  EXPECT_EQ(Entries(dict)["K"], "plain text") << "a NULL value stores nothing";
  CFRelease(dict);
}

TEST_F(DividedTest, ModelDictionaryLevelsAndPruningOfVanishedQueues) {
  OpenSession("Office");
  CFMutableDictionaryRef office = PDECoreGetModelDictionary(session);
  ASSERT_NE(office, nullptr);
  EXPECT_EQ(PDECoreGetModelDictionary(session), office) << "the same object, kept in the ticket";
  CFDictionarySetValue(office, CFSTR("TrayListSetting"), CFSTR("x"));

  // Build the other printers' entries by moving the context between queues
  // and models.
  PDECoreStoreContextSetPrinterID(context, CFSTR("Old"));
  // Called for its effect: asking for a dictionary creates the entry for the context's present
  // model and queue, here V380/Old and then V320/Old.
  ASSERT_NE(PDECoreGetModelDictionary(session), nullptr);
  PDECoreStoreContextSetModel(context, CFSTR("V320"), 1, 1, 1);
  ASSERT_NE(PDECoreGetModelDictionary(session), nullptr);
  PDECoreStoreContextSetModel(context, CFSTR("V380"), 1, 1, 1);
  PDECoreStoreContextSetPrinterID(context, CFSTR("Office"));

  // The file names alone tell which queues exist. Office has to be among them, or the clean-up
  // would leave everything as it is.
  storetest::WriteFile(ppdFolder + "/Office.ppd", "");
  storetest::WriteFile(ppdFolder + "/Lab.ppd", "");
  EXPECT_EQ(CleanJobticketAndPlistArgument(CFSTR("V380"), session), 1);

  PMTicketRef ticket = nullptr;
  ASSERT_EQ(GetTicket(session, CFSTR("PMPrintSettingsTicket"), &ticket), 0);
  CFDictionaryRef zel2 = nullptr;
  ASSERT_EQ(PMTicketGetCFDictionary(ticket, CFSTR("Zel2"), &zel2), 0);
  auto v380 = static_cast<CFDictionaryRef>(CFDictionaryGetValue(zel2, CFSTR("V380")));
  auto v320 = static_cast<CFDictionaryRef>(CFDictionaryGetValue(zel2, CFSTR("V320")));
  EXPECT_TRUE(CFDictionaryContainsKey(v380, CFSTR("Office")));
  EXPECT_FALSE(CFDictionaryContainsKey(v380, CFSTR("Old")));
  EXPECT_TRUE(CFDictionaryContainsKey(v320, CFSTR("Old"))) << "another model's entries stay";

  PDECoreStoreContextSetPrinterID(context, nullptr);
  EXPECT_EQ(PDECoreGetModelDictionary(session), nullptr);
  EXPECT_EQ(PDECoreGetModelDictionary(nullptr), nullptr);
}

}  // namespace
