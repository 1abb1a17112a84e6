// Tickets, the PPD dictionary kept in step with the PPD, and the printing
// system's ticket items.
#include "store_test_support.h"

#include "coreservices.h"

#include <cups/ppd.h>

#include <tuple>
#include <vector>

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Exercises the readers and writers of the session's tickets against a small PPD whose groups,
// defaults and two constraints are known. TicketTest writes this text to a file, opens a session
// on it and keeps the PPD, so a test can compare two states: the choices marked in the PPD, read
// by Marked, and the values in the ticket's dictionary, read by DictValue. OpenTestPPD must run
// before either helper. Tests that set the system version put it back to 0 at their end, because
// that setting belongs to no session.
const char *kTestPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: WindowsANSI
*PCFileName: "TEST.PPD"
*Manufacturer: "TESSARO"
*Product: "(TESSARO veltra V380)"
*ModelName: "TESSARO veltra V380"
*ShortNickName: "Test V380"
*NickName: "Test V380 PS"
*PSVersion: "(3010.000) 0"
*OpenGroup: InstallableOptions/Installable Options
*OpenUI *Finisher/Finisher: PickOne
*DefaultFinisher: None
*Finisher None/None: ""
*Finisher FS1/FS-1: ""
*CloseUI: *Finisher
*OpenUI *Tray3/Tray 3: Boolean
*DefaultTray3: False
*Tray3 True/Installed: ""
*Tray3 False/Not Installed: ""
*CloseUI: *Tray3
*CloseGroup: InstallableOptions
*OpenGroup: General/General
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi/600: ""
*Resolution 1200dpi/1200: ""
*CloseUI: *Resolution
*CloseGroup: General
*OpenGroup: Finishing/Finishing
*OpenUI *TSDuplex/Print Type: PickOne
*DefaultTSDuplex: Single
*TSDuplex Single/1-Sided: ""
*TSDuplex Double/2-Sided: ""
*TSDuplex BookletL/Booklet: ""
*CloseUI: *TSDuplex
*OpenUI *Staple/Staple: PickOne
*DefaultStaple: None
*Staple None/None: ""
*Staple One/One: ""
*CloseUI: *Staple
*CloseGroup: Finishing
*UIConstraints: *Finisher None *Staple One
*UIConstraints: *TSDuplex BookletL *Staple
)PPD";

class TicketTest : public storetest::StoreMachine {
 protected:
  // Obtained from GetPPDReference and not closed here. Once CloseSession has run, do not use it
  // until a new session has supplied it again.
  ppd_file_t *ppd = nullptr;

  // Builds the context by hand, since OpenSession would bring in the model's own PPD. It sets no
  // encrypt targets, so a test that needs them calls SetTargets.
  void OpenTestPPD() {
    std::string path = base + "/test.ppd";
    storetest::WriteFile(path, kTestPPD);
    OpenQueue({.ppd = path});
    auto q = OwnedString("Office");
    context = PDECoreStoreContextCreate(session, nullptr, CFSTR("Finishing"));
    PDECoreStoreContextSetModel(context, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context, q.get());
    ASSERT_EQ(GetPPDReference(session, &ppd), 0);
    ASSERT_NE(ppd, nullptr);
  }

  // A function that returns a value cannot use ASSERT, so a failure is recorded and null is
  // returned to the caller.
  PMTicketRef Ticket(CFStringRef name) {
    PMTicketRef t = nullptr;
    EXPECT_EQ(GetTicket(session, name, &t), 0);
    return t;
  }

  // An option the PPD does not know gives the same marker as one with nothing marked.
  std::string Marked(const char *keyword) {
    ppd_choice_t *c = ppdFindMarkedChoice(ppd, keyword);
    return c ? c->choice : "<none>";
  }

  // Any failure status reads as "<-1>", so tables can list failures beside values. The string is
  // borrowed and not released.
  std::string DictValue(const char *keyword) {
    CFStringRef v = nullptr;
    auto k = OwnedString(keyword);
    if (PDECustomGetJobTicketPPDDict(session, k.get(), &v) != 0) return "<-1>";
    return Shown(v);
  }
};

// A write touches two places: the dictionary takes the value in every case here, even for an
// option the PPD lacks, while the mark moves only for an ASCII choice the PPD offers.
TEST_F(TicketTest, WritingAChoiceMarksThePPDWhenItIsASCII) {
  OpenTestPPD();
  // The rows share one PPD and depend on their order: the fourth expects BookletL because the
  // first marked it. Staple One is marked although a constraint bars Staple with BookletL, so the
  // writer does not enforce constraints.
  const struct {
    const char *keyword, *choice, *markedAfter;
  } cases[] = {
      {"TSDuplex", "BookletL", "BookletL"},
      {"Staple", "One", "One"},
      {"Staple", "One", "One"},                     // already marked: the dictionary is still written
      {"TSDuplex", "Bo\xC3\xB6klet", "BookletL"},   // not ASCII: written, the PPD stays
      {"NoSuchOption", "X", "<none>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + "=" + c.choice);
    auto k = OwnedString(c.keyword);
    auto v = OwnedString(c.choice);
    EXPECT_EQ(PDECustomSetJobTicketPPDDict(session, k.get(), v.get()), 0);
    EXPECT_EQ(DictValue(c.keyword), c.choice);
    EXPECT_EQ(Marked(c.keyword), c.markedAfter);
  }
  EXPECT_EQ(PDECustomSetJobTicketPPDDict(nullptr, CFSTR("Staple"), CFSTR("None")), -1);

  // A session without a store context. The write still returns 0, so the status alone does not
  // tell a caller that nothing was stored.
  PMPrintSession bare = nullptr;
  auto q = OwnedString("Bare");
  ASSERT_EQ(PMSessionCreateForQueue(q.get(), nullptr, nullptr, &bare), 0);
  EXPECT_EQ(PDECustomSetJobTicketPPDDict(bare, CFSTR("Staple"), CFSTR("One")), 0);
  CFMutableDictionaryRef dict = GetPPDDict(bare);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(dict), 0) << "nothing is written without a PPD";
  // This session was created by the test and not by the fixture, so the test releases it.
  PMRelease(bare);
}

TEST_F(TicketTest, ChoiceReaderFallsBackToTheTrayListOnlyForMissingMediaTypeKeys) {
  OpenTestPPD();
  CFMutableDictionaryRef model = PDECoreGetModelDictionary(session);
  ASSERT_NE(model, nullptr);
  // The fallback looks up TrayListSetting, then the tray's name, then MediaType. Tray2 is
  // complete, Tray3 is no dictionary, and Tray4 holds a number where a string is expected.
  CFMutableDictionaryRef trays = storetest::NewDict();
  CFMutableDictionaryRef tray2 = storetest::NewDict();
  CFDictionarySetValue(tray2, CFSTR("MediaType"), CFSTR("Thick"));
  CFDictionarySetValue(trays, CFSTR("Tray2"), tray2);
  CFDictionarySetValue(trays, CFSTR("Tray3"), CFSTR("not a dictionary"));
  CFMutableDictionaryRef tray4 = storetest::NewDict();
  SInt32 n = 5;
  CFNumberRef five = CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
  CFDictionarySetValue(tray4, CFSTR("MediaType"), five);
  CFDictionarySetValue(trays, CFSTR("Tray4"), tray4);
  CFDictionarySetValue(model, CFSTR("TrayListSetting"), trays);
  CFMutableDictionaryRef dict = GetPPDDict(session);
  CFDictionarySetValue(dict, CFSTR("MediaType-Tray1"), five);  // present but not a string
  CFDictionarySetValue(dict, CFSTR("MediaType"), CFSTR("Plain"));
  // The dictionaries hold their own references, so the test can drop its references before the
  // reads.
  CFRelease(five);
  CFRelease(tray2);
  CFRelease(tray4);
  CFRelease(trays);

  // MediaType-Tray2 is not in the ticket, so the answer "Thick" comes from the tray list. The part
  // before the dash matches in any case, the tray name does not: mediatype-Tray2 is found,
  // MediaType-tray2 is not. MediaType-Tray1 exists as a number and fails, and Staple has no
  // fallback.
  const struct {
    const char *keyword, *want;
  } cases[] = {
      {"MediaType", "Plain"},        {"MediaType-Tray2", "Thick"}, {"mediatype-Tray2", "Thick"},
      {"MediaType-tray2", "<-1>"},   {"MediaType-Tray1", "<-1>"},  {"MediaType-Tray3", "<-1>"},
      {"MediaType-Tray4", "<-1>"},   {"MediaType-Tray9", "<-1>"},  {"MediaTyp", "<-1>"},
      {"Staple", "<-1>"},
  };
  for (const auto &c : cases) EXPECT_EQ(DictValue(c.keyword), c.want) << c.keyword;

  CFStringRef untouched = CFSTR("preset");
  // Preset so that the check below can show that a failed read leaves the caller's variable alone.
  CFStringRef value = untouched;
  EXPECT_EQ(PDECustomGetJobTicketPPDDict(session, nullptr, &value), -1);
  // Takes the ticket away from the session, so it has to come after the reads that need one.
  PMSessionSetDataInSession(session, CFSTR("PMPrintSettingsTicket"), nullptr);
  EXPECT_EQ(PDECustomGetJobTicketPPDDict(session, CFSTR("MediaType"), &value), -1);
  EXPECT_EQ(value, untouched);
  CFTypeRef raw = CFSTR("x");
  EXPECT_EQ(PDECustomGetJobTicketPPDDictRoot(session, CFSTR("MediaType"), &raw), kPMNoTicket);
  // Unlike the string reader above, the root reader clears its output when there is no ticket, and
  // returns kPMNoTicket where the other returns -1.
  EXPECT_EQ(raw, nullptr);
}

TEST_F(TicketTest, TicketsFromSessionDataAreCheckedForType) {
  OpenTestPPD();
  // Starts as a non-null value that is no ticket, so the null expected below must have been
  // written by GetTicket.
  PMTicketRef t = reinterpret_cast<PMTicketRef>(1);
  double d = 3.0;
  CFNumberRef real = CFNumberCreate(nullptr, kCFNumberDoubleType, &d);
  // An integer has the right type for a handle, but no ticket is registered under this one.
  // GetTicket has to look it up and not just check the type.
  SInt32 stale = 999999;
  CFNumberRef staleNumber = CFNumberCreate(nullptr, kCFNumberSInt32Type, &stale);
  const struct {
    const char *name;
    CFTypeRef data;
  } cases[] = {{"missing", nullptr}, {"a string", CFSTR("ticket")}, {"a real number", real}, {"a stale handle", staleNumber}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PMSessionSetDataInSession(session, CFSTR("PMPageFormatTicket"), c.data);
    EXPECT_EQ(GetTicket(session, CFSTR("PMPageFormatTicket"), &t), kPMNoTicket);
    EXPECT_EQ(t, nullptr);
  }
  CFRelease(real);
  CFRelease(staleNumber);
  // The PPD dictionary hangs on the print settings ticket, so the spoiled page format entry does
  // not affect it.
  EXPECT_NE(GetPPDDict(session), nullptr);
  PMTicketSetPPDDict(Ticket(CFSTR("PMPrintSettingsTicket")), nullptr);
  EXPECT_EQ(GetPPDDict(session), nullptr);
}

TEST_F(TicketTest, InstallableOptionsAndConstraintsFromThePPD) {
  OpenTestPPD();
  // Moves Finisher off its default None, so FS1 below shows that the marked choice is taken. Tray3
  // is left alone and answers with its default.
  ppdMarkOption(ppd, "Finisher", "FS1");
  CFDictionaryRef options = CreatePPDInstallableOptionDict(ppd);
  ASSERT_NE(options, nullptr);
  // Finisher and Tray3 are the two options in the InstallableOptions group; Resolution, TSDuplex
  // and Staple lie in other groups and stay out.
  EXPECT_EQ(CFDictionaryGetCount(options), 2);
  EXPECT_EQ(Shown((CFStringRef)CFDictionaryGetValue(options, CFSTR("Finisher"))), "FS1");
  EXPECT_EQ(Shown((CFStringRef)CFDictionaryGetValue(options, CFSTR("Tray3"))), "False");
  CFRelease(options);
  // Writes the same pairs into the ticket's dictionary, where DictValue finds them.
  EXPECT_EQ(PDECustomSetJobTicketPPDDictInstallOption(session), 0);
  EXPECT_EQ(DictValue("Finisher"), "FS1");
  EXPECT_EQ(DictValue("Tray3"), "False");

  CFArrayRef constraints = CreatePPDConstraintsArray(ppd);
  ASSERT_NE(constraints, nullptr);
  ASSERT_EQ(CFArrayGetCount(constraints), 2);
  // The array follows the order of the PPD, so index 1 is the TSDuplex constraint. The entry is
  // borrowed from the array and goes with it.
  auto second = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(constraints, 1));
  EXPECT_EQ(Shown((CFStringRef)CFDictionaryGetValue(second, CFSTR("option1"))), "TSDuplex");
  EXPECT_EQ(Shown((CFStringRef)CFDictionaryGetValue(second, CFSTR("choice2"))), "");
  CFRelease(constraints);

  // The model's own PPD: its three installed options with their defaults.
  CloseSession();
  OpenSession();
  EXPECT_EQ(PDECustomSetJobTicketPPDDictInstallOption(session), 0);
  // The new session starts with a dictionary of its own, so the count covers nothing from the
  // small PPD.
  EXPECT_EQ(CFDictionaryGetCount(GetPPDDict(session)), 3);
  EXPECT_EQ(DictValue("Finisher"), "FS1");
  EXPECT_EQ(DictValue("HardDisk"), "True");
  EXPECT_EQ(DictValue("Tray3"), "True");
}

TEST_F(TicketTest, DefaultCheckResetsOnlyOptionsTheTicketLacks) {
  OpenTestPPD();
  // Four options are moved off their defaults, so an unchanged mark means the check spared the
  // option, not that it was at its default anyway.
  ppdMarkOption(ppd, "Staple", "One");
  ppdMarkOption(ppd, "TSDuplex", "Double");
  ppdMarkOption(ppd, "Resolution", "1200dpi");
  ppdMarkOption(ppd, "Finisher", "FS1");
  CFMutableDictionaryRef keys = GetPPDDict(session);
  // Written straight into the dictionary, and TSDuplex is its single entry, so Staple is the one
  // option in the Finishing group that the ticket lacks.
  CFDictionarySetValue(keys, CFSTR("TSDuplex"), CFSTR("Double"));
  EXPECT_TRUE(PPDUIOptionDefaultCheckDictionary(keys, ppd));
  EXPECT_EQ(Marked("Staple"), "None");
  EXPECT_EQ(Marked("TSDuplex"), "Double") << "in the ticket";
  EXPECT_EQ(Marked("Resolution"), "1200dpi") << "group General";
  EXPECT_EQ(Marked("Finisher"), "FS1") << "group InstallableOptions";
  // The result tells whether a mark was changed. The first call reset Staple, so the second finds
  // nothing to do.
  EXPECT_FALSE(PPDUIOptionDefaultCheckDictionary(keys, ppd));
}

TEST_F(TicketTest, PaperRectanglesComeBackInPoints) {
  OpenTestPPD();
  PMTicketRef format = Ticket(CFSTR("PMPageFormatTicket"));
  PMTicketRef formatPaper = nullptr, settingsPaper = nullptr;
  ASSERT_EQ(PMTicketGetTicket(format, kPMPaperInfoTicketType, 0, &formatPaper), 0);
  ASSERT_EQ(PMTicketGetTicket(Ticket(CFSTR("PMPrintSettingsTicket")), kPMPaperInfoTicketType, 0, &settingsPaper), 0);
  // The order is top, left, bottom, right: 1584 high and 1224 wide.
  PMRect big{0, 0, 1584, 1224};
  // The two readers use different sources: the document's paper is the adjusted rectangle in the
  // page format, the destination's is the unadjusted one in the print settings.
  PMTicketSetPMRect(formatPaper, nullptr, kPMAdjustedPaperRectKey, &big);
  PMTicketSetPMRect(settingsPaper, nullptr, kPMUnadjustedPaperRectKey, &big);
  TessaroSetSystemVersion(0x1058);
  // Values are scaled by 72 / resolution: at 144 the height is 1584 * 72 / 144 = 792 and the width
  // 612. At 72 nothing changes, and a resolution of 0 leaves the rectangle unscaled.
  for (auto [res, bottom, right] : std::vector<std::tuple<double, double, double>>{{144, 792, 612}, {72, 1584, 1224}, {0, 1584, 1224}}) {
    SCOPED_TRACE(res);
    // Both readers take the resolution from the page format, so one setting drives both checks.
    PMTicketSetDouble(format, nullptr, kPMHorizontalResKey, res);
    PMRect r{};
    ASSERT_EQ(GetDocumentPaperRect(session, &r), 0);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
    ASSERT_EQ(GetDestinationPaperSize(session, &r), 0);
    EXPECT_EQ(r.bottom, bottom);
  }
  EXPECT_EQ(GetDocumentPaperRect(session, nullptr), kPMParamErr);
  CFStringRef name = nullptr;
  EXPECT_EQ(GetDestinationPaperName(session, &name), 0);
  // Turns the name into a number, then removes it, to tell the two failures apart: wrong type and
  // missing key.
  PMTicketSetSInt32(settingsPaper, nullptr, kPMPaperNameKey, 4);
  EXPECT_EQ(GetDestinationPaperName(session, &name), kPMWrongValueType);
  PMTicketRemoveItem(settingsPaper, kPMPaperNameKey);
  EXPECT_EQ(GetDestinationPaperName(session, &name), kPMKeyNotFound);
  // Under this lower version the reader reports success without writing the name, even though the
  // item has just been removed. A caller must therefore initialise its variable.
  TessaroSetSystemVersion(0x1039);
  CFStringRef untouched = CFSTR("keep");
  name = untouched;
  EXPECT_EQ(GetDestinationPaperName(session, &name), 0);
  EXPECT_EQ(name, untouched);
  // The version is not part of the fixture and would carry over into the next test.
  TessaroSetSystemVersion(0);
}

TEST_F(TicketTest, LayoutBorderCopiesAndFitReaders) {
  OpenTestPPD();
  PMTicketRef settings = Ticket(CFSTR("PMPrintSettingsTicket"));
  const struct {
    bool setNup;
    Boolean nup;
    SInt32 rows, columns;  // 0: removed
    // Faces are rows times columns when N-up is on, 2 * 3 = 6. A missing row or column count
    // stands for 1, so 0x3 gives 3 and 2x0 gives 2. With N-up off or absent the answer is 1
    // whatever the counts say.
    SInt32 faces;
  } nupCases[] = {{true, true, 2, 3, 6}, {true, false, 2, 3, 1}, {false, false, 2, 3, 1}, {true, true, 0, 3, 3}, {true, true, 2, 0, 2}};
  for (const auto &c : nupCases) {
    if (c.setNup)
      PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, c.nup);
    else
      PMTicketRemoveItem(settings, kPMLayoutNUpKey);
    // The ticket keeps its items from one row to the next, so a 0 has to remove what the row
    // before left there.
    c.rows ? PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, c.rows) : PMTicketRemoveItem(settings, kPMLayoutRowsKey);
    c.columns ? PMTicketSetSInt32(settings, nullptr, kPMLayoutColumnsKey, c.columns)
              : PMTicketRemoveItem(settings, kPMLayoutColumnsKey);
    SInt32 faces = 0;
    GetNupFaces(session, &faces);
    EXPECT_EQ(faces, c.faces) << c.nup << " " << c.rows << "x" << c.columns;
  }
  SInt32 type = 77;
  PMTicketSetSInt32(settings, nullptr, kPMBorderTypeKey, 3);
  PMTicketSetBoolean(settings, nullptr, kPMBorderKey, false);
  // A border type is stored, but the border is off: the reader fails and leaves 77 in place. The
  // same type is returned once the border is on.
  EXPECT_EQ(GetBorderType(session, &type), -1);
  EXPECT_EQ(type, 77);
  PMTicketSetBoolean(settings, nullptr, kPMBorderKey, true);
  EXPECT_EQ(GetBorderType(session, &type), 0);
  EXPECT_EQ(type, 3);
  SInt32 copies = 0, direction = 0;
  PMTicketSetSInt32(settings, nullptr, kPMCopiesKey, 4);
  EXPECT_EQ(GetNumberOfCopies(session, &copies), 0);
  EXPECT_EQ(copies, 4);
  // Without a direction in the ticket, the layout reader supplies 1.
  PMTicketRemoveItem(settings, kPMLayoutDirectionKey);
  GetNupLayout(session, &direction);
  EXPECT_EQ(direction, 1);
  TessaroSetSystemVersion(0x1058);
  // The mapping type stays 2 for both calls, so the version alone decides: fit to page is reported
  // at 0x1058 and not at 0x1039.
  PMTicketSetSInt32(settings, nullptr, kPMPageToPaperMappingTypeKey, 2);
  EXPECT_TRUE(IsDocumentUseFitToPage(session));
  TessaroSetSystemVersion(0x1039);
  EXPECT_FALSE(IsDocumentUseFitToPage(session));
  TessaroSetSystemVersion(0);
  SInt32 orientation = 0;
  EXPECT_EQ(GetDocumentOrientation(session, &orientation), 0);
  EXPECT_EQ(orientation, 1);
  double res = 0;
  EXPECT_EQ(GetDocumentResolution(session, &res, true), 0);
  EXPECT_EQ(res, 72.0);
  PMTicketSetCFString(Ticket(CFSTR("PMPageFormatTicket")), nullptr, kPMVerticalResKey, CFSTR("x"));
  // The last argument selects the resolution: true reads the horizontal one, false the vertical
  // one just replaced by a string. The wrong type comes back as kPMNoTicket here, not as
  // kPMWrongValueType.
  EXPECT_EQ(GetDocumentResolution(session, &res, false), kPMNoTicket);
}

// An item is tried as a number first and as a boolean second, so a true flag reads as 1. A string
// fails both.
TEST_F(TicketTest, RuleReadersTakeNumbersThenBooleans) {
  OpenTestPPD();
  PMTicketRef settings = Ticket(CFSTR("PMPrintSettingsTicket"));
  PMTicketSetSInt32(settings, nullptr, CFSTR("num"), 42);
  PMTicketSetBoolean(settings, nullptr, CFSTR("flag"), true);
  PMTicketSetCFString(settings, nullptr, CFSTR("text"), CFSTR("x"));
  const struct {
    const char *item;
    OSStatus status;
    SInt32 value;
  } cases[] = {{"num", 0, 42}, {"flag", 0, 1}, {"text", kPMWrongValueType, -1}, {"none", kPMKeyNotFound, -1}};
  for (const auto &c : cases) {
    SInt32 v = 55;
    EXPECT_EQ(PDECustomGetJobTicketSInt32DictPMPrintSettingsRef(session, c.item, &v), c.status) << c.item;
    // A missing or unusable item overwrites the 55 with -1.
    EXPECT_EQ(v, c.value) << c.item;
  }
  SInt32 v = 55;
  EXPECT_EQ(PDECustomGetJobTicketSInt32DictPMPageFormatRef(session, "com.apple.print.PageFormat.PMOrientation", &v), 0);
  EXPECT_EQ(v, 1);
  PMSessionSetDataInSession(session, CFSTR("PMPageFormatTicket"), nullptr);
  v = 55;
  EXPECT_EQ(PDECustomGetJobTicketSInt32DictPMPageFormatRef(session, "x", &v), kPMNoTicket);
  // Without a ticket the variable is not touched. This differs from a missing item in an existing
  // ticket, which sets -1.
  EXPECT_EQ(v, 55);

  // Defaults are looked up by the full item name: PMLayoutRows is found, PMLayoutRow, one letter
  // shorter, is not. A miss returns false and sets the value to -1.
  const struct {
    const char *name;
    bool found;
    SInt32 value;
  } defaults[] = {{"com.apple.print.PrintSettings.PMLayoutRows", true, 1},
                  {"com.apple.print.PrintSettings.PMLayoutColumns", true, 1},
                  {"com.apple.print.PrintSettings.PMLayoutRow", false, -1},
                  {"", false, -1}};
  for (const auto &d : defaults) {
    SInt32 value = 9;
    EXPECT_EQ(bGetPMTicketDefault(d.name, &value), d.found) << d.name;
    EXPECT_EQ(value, d.value) << d.name;
  }
}

TEST_F(TicketTest, PPDTextsAndTheLoginName) {
  OpenTestPPD();
  CFStringEncoding e = 99;
  // libcups hands the PPD over in UTF-8 and says so, whatever the file
  // declared, so its texts are never converted twice.
  EXPECT_EQ(GetCFStringEncodingFromPPD(ppd, &e), 0);
  EXPECT_EQ(e, kCFStringEncodingUTF8);
  // Names are matched exactly: "UTF8" is known, while "utf-8" falls through to MacRoman just as
  // "Other" does.
  const struct {
    const char *declared;
    CFStringEncoding want;
  } names[] = {{"ISOLatin1", kCFStringEncodingISOLatin1}, {"WindowsANSI", kCFStringEncodingWindowsLatin1},
               {"JIS83-RKSJ", kCFStringEncodingMacJapanese}, {"UTF8", kCFStringEncodingUTF8},
               {"utf-8", kCFStringEncodingMacRoman}, {"Other", kCFStringEncodingMacRoman}};
  // The loop points lang_encoding at string literals. The original pointer must be back before the
  // PPD is closed, because libcups owns and frees it.
  char *saved = ppd->lang_encoding;
  for (const auto &n : names) {
    ppd->lang_encoding = const_cast<char *>(n.declared);
    EXPECT_EQ(GetCFStringEncodingFromPPD(ppd, &e), 0);
    EXPECT_EQ(e, n.want) << n.declared;
  }
  ppd->lang_encoding = saved;
  // Without a PPD the reader still succeeds and answers with the same MacRoman fallback.
  EXPECT_EQ(GetCFStringEncodingFromPPD(nullptr, &e), 0);
  EXPECT_EQ(e, kCFStringEncodingMacRoman);
  // The text comes from NickName; ShortNickName would have given "Test V380".
  EXPECT_EQ(Shown(AdoptString(CreateNickNameCFStringFromPPDArgument(session))), "Test V380 PS");
  auto login = AdoptString(CreateLoginName());
  // The name depends on the account running the tests, so nothing beyond a non-empty string can be
  // expected.
  EXPECT_NE(login.get(), nullptr);
  EXPECT_GT(CFStringGetLength(login.get()), 0);
}

}  // namespace
