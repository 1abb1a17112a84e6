/*
 * Checks the functions that turn a print session's tickets and PPD into codes, switches and paper
 * names. A test builds a Session on one of two PPDs or on none, changes its tickets through the
 * helpers below, calls a reader and compares the result, mostly together with the status. Outputs
 * are usually preset to a value that the reader has to overwrite. The system version and the
 * customization list live outside the session, so the fixture resets them after each test.
 */
#include "option_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls_test_support.h"
#include "coreservices.h"
#include "paths.h"
#include "store/ticket_access.h"

using controlstest::Session;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// readers.ppd: every option the readers know, custom sizes 252..864 x
// 396..1296 points. readers-alt.ppd: most options missing, other defaults,
// no custom sizes.
constexpr const char *kFull = "readers.ppd";
constexpr const char *kAlt = "readers-alt.ppd";

// The status of GetTicket is dropped; ticket stays null if the call leaves it alone, and the
// caller's own ticket calls then have to report the failure.
PMTicketRef Ticket(PMPrintSession session, CFStringRef name) {
  PMTicketRef ticket = nullptr;
  GetTicket(session, name, &ticket);
  return ticket;
}

// The paper info is a ticket nested in the named one, at index 0. With the page format's name this
// reaches the document's paper, with the print settings' name the destination paper.
PMTicketRef PaperInfo(PMPrintSession session, CFStringRef name) {
  PMTicketRef paper = nullptr;
  PMTicketGetTicket(Ticket(session, name), kPMPaperInfoTicketType, 0, &paper);
  return paper;
}

void SetChoice(PMPrintSession session, const char *keyword, const char *choice) {
  auto key = OwnedString(keyword), value = OwnedString(choice);
  // CFDictionarySetValue adds or replaces, so a second call for the same keyword overwrites the
  // first choice.
  CFDictionarySetValue(GetPPDDict(session), key.get(), value.get());
}

// Takes any Core Foundation type, so that a test can put a boolean where a reader looks for a
// string.
void SetRaw(PMPrintSession session, const char *keyword, CFTypeRef value) {
  auto key = OwnedString(keyword);
  CFDictionarySetValue(GetPPDDict(session), key.get(), value);
}

// The document's paper as the page format holds it: relative to the
// imageable area, with width and length exchanged for orientations 2 and 4.
void SetDocumentPaper(PMPrintSession session, double width, double length, SInt32 orientation) {
  const bool landscape = orientation == 2 || orientation == 4;
  // PMRect runs top, left, bottom, right. 595 x 842 in orientation 1 gives down 842 and across
  // 595, so {-12, -12, 830, 583}; 612 x 792 in orientation 2 gives down 612 and across 792, so
  // {-12, -12, 600, 780}.
  const double down = landscape ? width : length, across = landscape ? length : width;
  PMRect rect = {-12, -12, down - 12, across - 12};
  // A failing ASSERT_EQ leaves only this helper, not the test that called it; that test runs on
  // with the paper half set. The macro also needs the helper to return void.
  ASSERT_EQ(PMTicketSetPMRect(PaperInfo(session, kPDEPageFormatTicketName), nullptr, kPMAdjustedPaperRectKey, &rect),
            0);
  ASSERT_EQ(PMTicketSetSInt32(Ticket(session, kPDEPageFormatTicketName), nullptr, kPMOrientationKey, orientation), 0);
}

// Scale to fit a destination paper (given upright, as the printing system keeps it).
void SetScaledToFit(PMPrintSession session, double width, double length, const char *name) {
  PMTicketRef settings = Ticket(session, kPDEPrintSettingsTicketName);
  ASSERT_EQ(PMTicketSetSInt32(settings, nullptr, kPMPageToPaperMappingTypeKey, 2), 0);
  // The length goes into bottom and the width into right, whatever the document's orientation: 595
  // x 842 becomes {0, 0, 842, 595}. There is no -12 offset here, since this is the unadjusted
  // rectangle.
  PMRect rect = {0, 0, length, width};
  PMTicketRef paper = PaperInfo(session, kPDEPrintSettingsTicketName);
  ASSERT_EQ(PMTicketSetPMRect(paper, nullptr, kPMUnadjustedPaperRectKey, &rect), 0);
  auto paperName = OwnedString(name);
  ASSERT_EQ(PMTicketSetCFString(paper, nullptr, kPMPaperNameKey, paperName.get()), 0);
}

void SetNup(PMPrintSession session, SInt32 rows, SInt32 columns) {
  PMTicketRef settings = Ticket(session, kPDEPrintSettingsTicketName);
  // The flag follows the product: 1 x 1 stores false, 1 x 2 stores true. Rows and columns are
  // written in both cases.
  PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, rows * columns > 1);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, rows);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutColumnsKey, columns);
}

class PreviewReadersTest : public ::testing::Test {
 protected:
  // Runs after each test, also after one with failed expectations, so that a version such as
  // 0x1039 or a list written by one test does not reach the next. The error_code overload of
  // remove does not throw, and a file that was never written is no failure.
  void TearDown() override {
    TessaroSetSystemVersion(0);
    std::error_code ignored;
    std::filesystem::remove(CustomizePath(), ignored);
  }

  static std::string CustomizePath() { return TessaroModelPlistFolderPath() + "/PDECustomize.plist"; }

  // A customization list whose "CustomPaper" section names the entries in
  // this order; each entry is {name, MinWidth, MaxWidth, MinHeight, MaxHeight, Priority}.
  struct Entry {
    const char *name;
    int minWidth, maxWidth, minHeight, maxHeight, priority;
  };
  // Opening the stream truncates the file, so each call replaces the earlier list. An empty vector
  // still writes the section with an empty "option" array, while withSection = false leaves the
  // outer dictionary empty; the readers' tests tell the two apart. The limits and the priority are
  // written as strings, not as integers.
  static void WriteCustomPaper(const std::vector<Entry> &entries, bool withSection = true) {
    std::filesystem::create_directories(TessaroModelPlistFolderPath());
    std::ofstream out(CustomizePath());
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    if (withSection) {
      out << "<key>CustomPaper</key><dict><key>option</key><array>";
      // The array carries the order, which a property list dictionary does not keep; the entries'
      // own dictionaries follow under the same names. Names go in without XML escaping, so they
      // must not contain "&" or "<".
      for (const Entry &e : entries) out << "<string>" << e.name << "</string>";
      out << "</array>";
      for (const Entry &e : entries)
        out << "<key>" << e.name << "</key><dict><key>MinWidth</key><string>" << e.minWidth
            << "</string><key>MaxWidth</key><string>" << e.maxWidth << "</string><key>MinHeight</key><string>"
            << e.minHeight << "</string><key>MaxHeight</key><string>" << e.maxHeight
            << "</string><key>Priority</key><string>" << e.priority << "</string></dict>";
      out << "</dict>";
    }
    out << "</dict></plist>\n";
  }
};

// One signature for all code readers lets the tables below hold them as function pointers: the
// status is returned, the code comes back through the pointer.
typedef OSStatus (*CodeReader)(PMPrintSession, SInt32 *);

struct CodeCase {
  // Used only in failure messages, because a function pointer does not print as a name.
  const char *reader;
  CodeReader read;
  const char *keyword;  // NULL: nothing in the ticket
  const char *choice;
  SInt32 code;
  OSStatus status;
};

// Every reader's code for each choice of its option, and for choices it does
// not know (letter case counts).
TEST_F(PreviewReadersTest, CodesForTicketChoices) {
  // An unknown choice still gives status 0, but its code depends on the reader: -1 for
  // "OriginalImageType", 2 (the same as "Gray") for "SelectColor", and 0 for the others tried
  // here. Some options are shared by two readers, each giving 0 for the other's choices: "2x2" is
  // 0 for Get2in1Type and 2 for GetPosterType, and "Double" is 1 for GetDuplexType and 0 for
  // GetBookletType. Several fold choices fall together, such as "HalfFold", "HFoldOne" and
  // "HFoldSelect" on 5.
  const CodeCase cases[] = {
      {"GetCopyProtect", GetCopyProtect, "CopyProtectSet", "True", 1, 0},
      {"GetCopyProtect", GetCopyProtect, "CopyProtectSet", "False", 0, 0},
      {"GetCopyProtect", GetCopyProtect, "CopyProtectSet", "true", 0, 0},
      {"GetAccountTrack", GetAccountTrack, "TSSection", "True", 1, 0},
      {"GetAccountTrack", GetAccountTrack, "TSSection", "On", 0, 0},
      {"GetAuthentication", GetAuthentication, "TSAuthentication", "False", 0, 0},
      {"GetAuthentication", GetAuthentication, "TSAuthentication", "True", 1, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Document", 0, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "CAD", 1, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Custom", 2, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "DTP", 3, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Photo", 4, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Presen", 5, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Text", 6, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "Web", 7, 0},
      {"GetOriginalImageType", GetOriginalImageType, "OriginalImageType", "photo", -1, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "Off", 0, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "Secure", 1, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "Store", 2, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "StorePrint", 3, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "Wait", 4, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "ProofMode", 5, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "AuthPrint", 6, 0},
      {"GetOutputMethod", GetOutputMethod, "OutputMethod", "Mailbox", 0, 0},
      {"GetStapleOption", GetStapleOption, "StapleOption", "1StapleLeft", 1, 0},
      {"GetStapleOption", GetStapleOption, "StapleOption", "1StapleRight", 2, 0},
      {"GetStapleOption", GetStapleOption, "StapleOption", "2Staples", 3, 0},
      {"GetStapleOption", GetStapleOption, "StapleOption", "CenterStaple", 0, 0},
      {"GetPunchOption", GetPunchOption, "PunchOption", "2holes", 1, 0},
      {"GetPunchOption", GetPunchOption, "PunchOption", "3holes", 2, 0},
      {"GetPunchOption", GetPunchOption, "PunchOption", "4holes", 3, 0},
      {"GetPunchOption", GetPunchOption, "PunchOption", "4Holes", 0, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2in1", 1, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2repeat", 2, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2repeatreL", 3, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2repeatreR", 4, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2repeatreU", 5, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2repeatreD", 6, 0},
      {"Get2in1Type", Get2in1Type, "Combination", "2x2", 0, 0},
      {"GetPosterType", GetPosterType, "Combination", "2x2", 2, 0},
      {"GetPosterType", GetPosterType, "Combination", "3x3", 3, 0},
      {"GetPosterType", GetPosterType, "Combination", "4x4", 4, 0},
      {"GetPosterType", GetPosterType, "Combination", "2in1", 0, 0},
      {"GetDuplexType", GetDuplexType, "TSDuplex", "Double", 1, 0},
      {"GetDuplexType", GetDuplexType, "TSDuplex", "Booklet", 0, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "BookletL", 4, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "BookletR", 3, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "BookletU", 1, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "BookletD", 2, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "Double", 0, 0},
      {"GetBookletType", GetBookletType, "TSDuplex", "bookletl", 0, 0},
      {"GetBindPosition", GetBindPosition, "Binding", "LeftBinding", 0, 0},
      {"GetBindPosition", GetBindPosition, "Binding", "RightBinding", 1, 0},
      {"GetBindPosition", GetBindPosition, "Binding", "TopBinding", 2, 0},
      {"GetBindPosition", GetBindPosition, "Binding", "Bottom", 0, 0},
      {"GetFold", GetFold, "Fold", "None", 0, 0},
      {"GetFold", GetFold, "Fold", "ZFold1", 2, 0},
      {"GetFold", GetFold, "Fold", "ZFold2", 3, 0},
      {"GetFold", GetFold, "Fold", "Stitch", 4, 0},
      {"GetFold", GetFold, "Fold", "HalfFold", 5, 0},
      {"GetFold", GetFold, "Fold", "HFoldOne", 5, 0},
      {"GetFold", GetFold, "Fold", "HFoldSelect", 5, 0},
      {"GetFold", GetFold, "Fold", "TriFold", 6, 0},
      {"GetFold", GetFold, "Fold", "TFoldOne", 6, 0},
      {"GetFold", GetFold, "Fold", "TFoldSelect", 6, 0},
      {"GetFold", GetFold, "Fold", "Saddle", 0, 0},
      {"GetJimonModeHideOption", GetJimonModeHideOption, "JimonModeHideOption", "On", 1, 0},
      {"GetJimonModeHideOption", GetJimonModeHideOption, "JimonModeHideOption", "Off", 0, 0},
      {"GetSelectColor", GetSelectColor, "SelectColor", "ColorFixed", 0, 0},
      {"GetSelectColor", GetSelectColor, "SelectColor", "Color", 1, 0},
      {"GetSelectColor", GetSelectColor, "SelectColor", "Gray", 2, 0},
      {"GetSelectColor", GetSelectColor, "SelectColor", "color", 2, 0},
  };
  for (const CodeCase &c : cases) {
    // A new session for each row: many rows use the same keyword, and a choice left in the ticket
    // would decide the next row.
    Session session(kFull);
    SetChoice(session, c.keyword, c.choice);
    // 99 is not an expected code in any row, so a reader that returns without writing its code
    // fails the comparison below.
    SInt32 code = 99;
    EXPECT_EQ(c.read(session, &code), c.status) << c.reader << " " << c.choice;
    EXPECT_EQ(code, c.code) << c.reader << " " << c.choice;
  }
}

struct DefaultCase {
  const char *ppd;  // NULL: a session without PPD
  const char *reader;
  CodeReader read;
  SInt32 code;
  OSStatus status;
};

// Nothing in the ticket: the PPD's default choice decides, and a missing
// option (or no PPD, or no session at all) gives the reader's fallback.
TEST_F(PreviewReadersTest, DefaultsWithoutTicketChoice) {
  // The fallback differs from reader to reader. On readers-alt.ppd GetCopyProtect gives code -1
  // with status -1, GetOutputMethod code 0 with status -1, and GetStapleOption code 0 with status
  // 0. A caller therefore cannot tell from code 0 alone whether the option was found, and for some
  // readers not from the status either.
  const DefaultCase cases[] = {
      {kFull, "GetCopyProtect", GetCopyProtect, 0, 0},
      {kFull, "GetAuthentication", GetAuthentication, 1, 0},
      {kFull, "GetOriginalImageType", GetOriginalImageType, 0, 0},
      {kFull, "GetOutputMethod", GetOutputMethod, 0, 0},
      {kFull, "GetBindPosition", GetBindPosition, 2, 0},
      {kFull, "GetFold", GetFold, 0, 0},
      // The PPD's "None" is a choice of the hide option, so the copy-protect
      // option's default is not consulted.
      {kFull, "GetJimonModeHideOption", GetJimonModeHideOption, -1, -1},
      // Without a ticket choice the colour code follows the PPD but the status says so.
      {kFull, "GetSelectColor", GetSelectColor, 1, -1},
      {kAlt, "GetCopyProtect", GetCopyProtect, -1, -1},
      {kAlt, "GetAccountTrack", GetAccountTrack, -1, -1},
      {kAlt, "GetAuthentication", GetAuthentication, -1, -1},
      {kAlt, "GetOriginalImageType", GetOriginalImageType, -1, -1},
      {kAlt, "GetOutputMethod", GetOutputMethod, 0, -1},
      {kAlt, "GetStapleOption", GetStapleOption, 0, 0},
      {kAlt, "GetPunchOption", GetPunchOption, 0, 0},
      {kAlt, "GetDuplexType", GetDuplexType, 0, 0},
      {kAlt, "GetBookletType", GetBookletType, 0, 0},
      {kAlt, "GetBindPosition", GetBindPosition, 0, 0},
      {kAlt, "GetFold", GetFold, 1, 0},  // "StapleOption" defaults to "CenterStaple"
      {kAlt, "GetJimonModeHideOption", GetJimonModeHideOption, 7, 0},
      {kAlt, "GetSelectColor", GetSelectColor, 0, -1},
      {nullptr, "GetCopyProtect", GetCopyProtect, -1, -1},
      {nullptr, "GetOriginalImageType", GetOriginalImageType, -1, -1},
      {nullptr, "GetOutputMethod", GetOutputMethod, 0, -1},
      {nullptr, "Get2in1Type", Get2in1Type, 0, 0},
      {nullptr, "GetPosterType", GetPosterType, 0, 0},
      {nullptr, "GetFold", GetFold, 0, -1},
      {nullptr, "GetJimonModeHideOption", GetJimonModeHideOption, -1, -1},
      {nullptr, "GetSelectColor", GetSelectColor, 2, -1},
  };
  for (const DefaultCase &c : cases) {
    // A null name in the row builds a session without a PPD.
    Session session(c.ppd);
    SInt32 code = 99;
    EXPECT_EQ(c.read(session, &code), c.status) << c.reader << " on " << (c.ppd ? c.ppd : "no PPD");
    EXPECT_EQ(code, c.code) << c.reader << " on " << (c.ppd ? c.ppd : "no PPD");
  }
  // A NULL session reads as one without anything; a NULL code is refused.
  const CodeReader all[] = {GetCopyProtect, GetAccountTrack, GetAuthentication, GetOriginalImageType,
                            GetOutputMethod, GetStapleOption, GetPunchOption,  Get2in1Type,
                            GetPosterType,  GetDuplexType,   GetBookletType,  GetBindPosition,
                            GetFold,        GetJimonModeHideOption, GetSelectColor};
  Session session(kFull);
  for (size_t i = 0; i < sizeof all / sizeof all[0]; ++i) {
    SInt32 code = 99;
    // The status is ignored and the code is only checked for having been written, because the
    // fallbacks differ between the readers.
    all[i](nullptr, &code);
    EXPECT_NE(code, 99) << "reader " << i;
    // The session is valid here, so the refusal comes from the null code pointer alone.
    EXPECT_EQ(all[i](session, nullptr), -50) << "reader " << i;
  }
}

// A ticket entry that is not a string counts as no choice: the PPD default applies.
TEST_F(PreviewReadersTest, NonStringTicketEntryFallsBackToDefault) {
  Session session(kFull);
  // With no ticket entry this PPD gives code 1, and the string "False" gives 0. Code 1 below
  // therefore shows that the boolean was passed over and not read as false.
  SetRaw(session, "TSAuthentication", kCFBooleanFalse);
  SInt32 code = 99;
  EXPECT_EQ(GetAuthentication(session, &code), 0);
  EXPECT_EQ(code, 1);
  // The same for a switch: the watermark is on by this PPD's default, so a boolean false that was
  // taken as a value would turn it off.
  SetRaw(session, "WaterMarkEnable", kCFBooleanFalse);
  EXPECT_TRUE(bGetWMark(session));
}

typedef Boolean (*SwitchReader)(PMPrintSession);

TEST_F(PreviewReadersTest, SwitchesAreOnOnlyForTrue) {
  // Only the exact text "True" switches on; "TRUE", "true" and "On" are off. Rows without a choice
  // show the PPD's default instead: "FormEnable" is off in readers.ppd and on in readers-alt.ppd,
  // where the ticket's "False" turns it off again.
  struct Case {
    const char *reader;
    SwitchReader read;
    const char *ppd;
    const char *keyword;
    const char *choice;  // NULL: nothing in the ticket
    bool on;
  } cases[] = {
      {"bGetForm", bGetForm, kFull, "FormEnable", "True", true},
      {"bGetForm", bGetForm, kFull, "FormEnable", "TRUE", false},
      {"bGetForm", bGetForm, kFull, "FormEnable", nullptr, false},
      {"bGetForm", bGetForm, kAlt, "FormEnable", nullptr, true},
      {"bGetForm", bGetForm, kAlt, "FormEnable", "False", false},
      {"bGetForm", bGetForm, nullptr, "FormEnable", nullptr, false},
      {"bGetWMark", bGetWMark, kFull, "WaterMarkEnable", nullptr, true},
      {"bGetWMark", bGetWMark, kFull, "WaterMarkEnable", "False", false},
      {"bGetWMark", bGetWMark, kAlt, "WaterMarkEnable", nullptr, false},
      {"bGetStaple", bGetStaple, kFull, "StapleSet", "True", true},
      {"bGetStaple", bGetStaple, kFull, "StapleSet", "true", false},
      {"bGetPunch", bGetPunch, kFull, "PunchSet", "True", true},
      {"bGetPunch", bGetPunch, kFull, "PunchSet", nullptr, false},
      {"bGetPosterBorder", bGetPosterBorder, kFull, "TSBorderLine", "True", true},
      {"bGetPosterBorder", bGetPosterBorder, kAlt, "TSBorderLine", "True", true},
      {"bGetPosterBorder", bGetPosterBorder, kFull, "TSBorderLine", "On", false},
  };
  for (const Case &c : cases) {
    Session session(c.ppd);
    if (c.choice) SetChoice(session, c.keyword, c.choice);
    // Boolean is an integer type, so the cast compares truth and not the number that the reader
    // returned.
    EXPECT_EQ(bool(c.read(session)), c.on) << c.reader << " " << (c.choice ? c.choice : "(none)") << " on "
                                           << (c.ppd ? c.ppd : "no PPD");
  }
  // A null session has no ticket and no PPD default to consult, so each of the five switches reads
  // as off.
  for (SwitchReader read : {bGetForm, bGetWMark, bGetStaple, bGetPunch, bGetPosterBorder})
    EXPECT_FALSE(read(nullptr));
}

// "Booklet" takes its binding from the ticket alone.
TEST_F(PreviewReadersTest, BookletBindingComesFromTheTicketOnly) {
  // The codes are those of the choices that name their side: 1 as for "BookletU", 3 as for
  // "BookletR", 4 as for "BookletL". The row without a binding expects 4; if the PPD's default
  // "TopBinding" were consulted it would be 1. Choices that are not recognised, "topbinding"
  // included, also end at 4.
  struct Case {
    const char *binding;  // NULL: none in the ticket (the PPD's default is "TopBinding")
    SInt32 code;
  } cases[] = {{nullptr, 4}, {"TopBinding", 1}, {"RightBinding", 3}, {"LeftBinding", 4}, {"Long", 4}, {"topbinding", 4}};
  for (const Case &c : cases) {
    Session session(kFull);
    SetChoice(session, "TSDuplex", "Booklet");
    if (c.binding) SetChoice(session, "Binding", c.binding);
    SInt32 code = 99;
    EXPECT_EQ(GetBookletType(session, &code), 0);
    EXPECT_EQ(code, c.code) << (c.binding ? c.binding : "(none)");
  }
}

// "Long" and "Short" bind at the top (2) or the left (0) by the sheet's
// orientation and whether 2 or 6 pages per sheet turn it.
TEST_F(PreviewReadersTest, LongAndShortEdgeBinding) {
  // The rows follow an exclusive or: the sheet counts as turned when either the orientation is 2
  // or 4 or there are 2 or 6 pages per sheet, but not both. "Long" gives 2 when turned and 0
  // otherwise, "Short" the reverse. Long, 1x2, orientation 1: turned, so 2. Long, 1x2, orientation
  // 2: both hold and cancel out, so 0. Short, 3x3, orientation 3: neither holds, so 2. Without an
  // orientation both give 0.
  struct Case {
    const char *binding;
    SInt32 rows, columns;
    SInt32 orientation;  // 0: the ticket has none
    SInt32 code;
  } cases[] = {
      {"Long", 1, 2, 1, 2},  {"Long", 2, 2, 1, 0},  {"Long", 1, 2, 2, 0},  {"Long", 1, 1, 2, 2},
      {"Long", 1, 2, 3, 2},  {"Long", 2, 3, 4, 0},  {"Short", 1, 2, 1, 0}, {"Short", 1, 1, 1, 2},
      {"Short", 2, 3, 2, 2}, {"Short", 1, 1, 4, 0}, {"Short", 3, 3, 3, 2}, {"Long", 1, 2, 0, 0},
      {"Short", 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    Session session(kFull);
    SetChoice(session, "Binding", c.binding);
    SetNup(session, c.rows, c.columns);
    PMTicketRef format = Ticket(session, kPDEPageFormatTicketName);
    // For 0 the item is removed rather than left alone, so that an orientation already in the page
    // format cannot decide the row.
    if (c.orientation)
      PMTicketSetSInt32(format, nullptr, kPMOrientationKey, c.orientation);
    else
      PMTicketRemoveItem(format, kPMOrientationKey);
    SInt32 code = 99;
    EXPECT_EQ(GetBindPosition(session, &code), 0);
    EXPECT_EQ(code, c.code) << c.binding << " " << c.rows << "x" << c.columns << " orientation " << c.orientation;
  }
}

// A centre staple is fold code 1 whatever "Fold" holds, also as the PPD's default.
TEST_F(PreviewReadersTest, CentreStapleWinsOverFold) {
  // The match is exact, so "centerstaple" lets "TriFold" through as 6. On readers-alt.ppd the
  // default "CenterStaple" beats even a "Fold" choice in the ticket, and an explicit "1StapleLeft"
  // lifts it: then "TriFold" gives 6. With no fold in the ticket either, the last row ends at code
  // 0 with status -1.
  struct Case {
    const char *ppd;
    const char *staple;  // NULL: none in the ticket
    const char *fold;
    SInt32 code;
    OSStatus status;
  } cases[] = {
      {kFull, "CenterStaple", "ZFold1", 1, 0}, {kFull, "CenterStaple", nullptr, 1, 0},
      {kFull, "2Staples", "ZFold1", 2, 0},     {kFull, "centerstaple", "TriFold", 6, 0},
      {kAlt, nullptr, "TriFold", 1, 0},        {kAlt, "1StapleLeft", "TriFold", 6, 0},
      {kAlt, "1StapleLeft", nullptr, 0, -1},
  };
  for (const Case &c : cases) {
    Session session(c.ppd);
    if (c.staple) SetChoice(session, "StapleOption", c.staple);
    if (c.fold) SetChoice(session, "Fold", c.fold);
    SInt32 code = 99;
    EXPECT_EQ(GetFold(session, &code), c.status) << (c.staple ? c.staple : "(none)") << " " << (c.fold ? c.fold : "(none)");
    EXPECT_EQ(code, c.code) << (c.staple ? c.staple : "(none)") << " " << (c.fold ? c.fold : "(none)");
  }
}

// The hide option decides first; the copy-protect option's PPD default
// counts only when the hide option has no choice at all.
TEST_F(PreviewReadersTest, HideOptionThenCopyProtectOption) {
  // "On" and "Off" settle the code whatever the second option holds. With "None" or "on" the
  // ticket's "CopyProtectOption" is read: "CopyGuard" 4, "PasswordCopy" 5, "CopyProtect" 6,
  // "StampRepeat" 7. Code -1 has two meanings that only the status separates: 0 when a
  // copy-protect choice was there but has no code, -1 when none was found. In the last row the
  // unknown "Maybe" still counts as a hide choice, so the PPD's default of the other option is not
  // used.
  struct Case {
    const char *ppd;
    const char *hide;     // NULL: none in the ticket
    const char *protect;  // NULL: none in the ticket
    SInt32 code;
    OSStatus status;
  } cases[] = {
      {kFull, "On", "CopyGuard", 1, 0},
      {kFull, "Off", "StampRepeat", 0, 0},
      {kFull, "None", "PasswordCopy", 5, 0},
      {kFull, "None", nullptr, -1, -1},  // PPD default "CopyGuard" not consulted
      {kFull, nullptr, "CopyProtect", 6, 0},
      {kFull, "on", "StampRepeat", 7, 0},
      {kFull, "None", "None", -1, 0},
      {kAlt, nullptr, nullptr, 7, 0},  // no hide option: PPD default "StampRepeat"
      {kAlt, nullptr, "CopyGuard", 4, 0},
      {kAlt, nullptr, "Other", -1, 0},
      {kAlt, "Maybe", nullptr, -1, -1},
  };
  for (const Case &c : cases) {
    Session session(c.ppd);
    if (c.hide) SetChoice(session, "JimonModeHideOption", c.hide);
    if (c.protect) SetChoice(session, "CopyProtectOption", c.protect);
    SInt32 code = 99;
    // Building the string needs a non-null PPD name. Each row has one, unlike the tables above in
    // which null means a session without a PPD.
    const std::string label = std::string(c.ppd) + " " + (c.hide ? c.hide : "(none)") + " " +
                              (c.protect ? c.protect : "(none)");
    EXPECT_EQ(GetJimonModeHideOption(session, &code), c.status) << label;
    EXPECT_EQ(code, c.code) << label;
  }
}

TEST_F(PreviewReadersTest, PresenceTests) {
  {
    // The entries pile up in this one session, so the order matters: the first three checks need a
    // ticket that nothing has written to yet.
    Session session(kFull);
    EXPECT_FALSE(bIsProvidedFormArgument(session));
    EXPECT_FALSE(bIsProvidedWMarkArgument(session));
    EXPECT_FALSE(bIsProvidedFoldArgument(session));
    // Any value type counts for the overlays; the fold needs a string.
    SetRaw(session, "FormEnable", kCFBooleanTrue);
    // False on purpose: the check asks whether an entry exists, not whether it switches anything
    // on.
    SetRaw(session, "WaterMarkEnable", kCFBooleanFalse);
    SetRaw(session, "Fold", kCFBooleanTrue);
    EXPECT_TRUE(bIsProvidedFormArgument(session));
    EXPECT_TRUE(bIsProvidedWMarkArgument(session));
    EXPECT_FALSE(bIsProvidedFoldArgument(session));
    // Replaces the boolean under the same key, which turns the fold's answer from false to true.
    // "None" is enough, since only the presence of a string counts.
    SetChoice(session, "Fold", "None");
    EXPECT_TRUE(bIsProvidedFoldArgument(session));
    // Nothing here has put "Combination" into the ticket, so this answer comes from the choices
    // that the PPD offers.
    EXPECT_TRUE(bIsProvided2in1Argument(session));
  }
  Session alt(kAlt);  // its "Combination" has "2In1", not "2in1"
  EXPECT_FALSE(bIsProvided2in1Argument(alt));
  Session bare(nullptr);
  EXPECT_FALSE(bIsProvided2in1Argument(bare));
  EXPECT_FALSE(bIsProvided2in1Argument(nullptr));
  EXPECT_FALSE(bIsProvidedFormArgument(nullptr));
  EXPECT_FALSE(bIsProvidedFoldArgument(nullptr));
}

TEST_F(PreviewReadersTest, CustomRangeIncludesItsEnds) {
  // The first two rows sit exactly on the limits, and the next ones miss them by a tenth of a
  // point or by one point. In orientation 4 the paper 1000 x 300 fails on both sides: 1000 is
  // above 864 and 300 is below 396. readers-alt.ppd has no custom sizes, so even 300 x 400 is
  // outside.
  struct Case {
    const char *ppd;
    double width, length;
    SInt32 orientation;
    bool within;
  } cases[] = {
      {kFull, 252, 396, 1, true},      {kFull, 864, 1296, 1, true},     {kFull, 300, 400, 1, true},
      {kFull, 251.9, 400, 1, false},   {kFull, 300, 1296.1, 1, false},  {kFull, 865, 400, 3, false},
      {kFull, 300, 400, 2, true},      {kFull, 1000, 300, 4, false},    {kAlt, 300, 400, 1, false},
  };
  for (const Case &c : cases) {
    Session session(c.ppd);
    // Rectangles as the page format holds them: orientations 2 and 4 keep the width vertically.
    const bool landscape = c.orientation == 2 || c.orientation == 4;
    // The corner at 10, 20 makes sure that the sides are taken as differences. 300 x 400 gives
    // {10, 20, 410, 320} in orientation 1 and {10, 20, 310, 420} in orientation 2, and both must
    // count as 300 wide and 400 long.
    PMRect rect = {10, 20, 10 + (landscape ? c.width : c.length), 20 + (landscape ? c.length : c.width)};
    EXPECT_EQ(bool(IsCustomPaperSizeWithinRange(session, &rect, c.orientation)), c.within)
        << c.ppd << " " << c.width << "x" << c.length << " orientation " << c.orientation;
  }
  Session session(kFull);
  EXPECT_FALSE(IsCustomPaperSizeWithinRange(session, nullptr, 1));
  PMRect rect = {0, 0, 400, 300};
  EXPECT_FALSE(IsCustomPaperSizeWithinRange(nullptr, &rect, 1));
}

TEST_F(PreviewReadersTest, WideAndCustomPapers) {
  Session session(kFull);
  // The name alone decides, letter for letter: "a3wide" is not wide, and neither is "B4Wide"
  // despite its ending.
  struct WideCase {
    const char *paper;
    bool wide;
  } wideCases[] = {{"A3Wide", true}, {"a3wide", false}, {"A4", false}, {"B4Wide", false}};
  for (const WideCase &c : wideCases) {
    // Starts as the opposite of the expected answer, so a reader that leaves it alone fails in
    // every row.
    Boolean wide = !c.wide;
    EXPECT_EQ(IsWidePaper(session, OwnedString(c.paper).get(), nullptr, 0, &wide), 0);
    EXPECT_EQ(bool(wide), c.wide) << c.paper;
  }

  // a4 measures 842 down and 595 across once the -12 offset is counted; small measures 400 by 300.
  PMRect a4 = {-12, -12, 830, 583}, small = {0, 0, 400, 300};
  // "A4" is not custom in either row, even with the small rectangle. "Postcard" is custom unless
  // checkRect is set and the rectangle has the size of A4. 595 x 842 lies inside the PPD's custom
  // range, so the range alone cannot be what rejects it. A null rectangle leaves the decision to
  // the name even when checkRect is set, and without checkRect the rectangle is ignored.
  struct CustomCase {
    const char *paper;
    const PMRect *rect;
    bool checkRect;
    bool custom;
  } customCases[] = {
      {"A4", nullptr, false, false},       {"Postcard", nullptr, false, true}, {"Postcard", &a4, true, false},
      {"Postcard", &small, true, true},    {"Postcard", nullptr, true, true},  {"Postcard", &a4, false, true},
      {"A4", &small, true, false},
  };
  for (const CustomCase &c : customCases) {
    Boolean custom = !c.custom;
    EXPECT_EQ(IsCustomPaper(session, OwnedString(c.paper).get(), c.rect, 1, c.checkRect, &custom), 0);
    EXPECT_EQ(bool(custom), c.custom) << c.paper << (c.rect ? " with rect" : "") << (c.checkRect ? " checked" : "");
  }

  Session bare(nullptr);
  // Set to true before each call, so that false afterwards proves the reader wrote its answer
  // although there was no PPD or no session.
  Boolean flag = true;
  EXPECT_EQ(IsCustomPaper(bare, OwnedString("Postcard").get(), nullptr, 1, false, &flag), 0);
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_EQ(IsWidePaper(nullptr, OwnedString("A3Wide").get(), nullptr, 0, &flag), 0);
  EXPECT_FALSE(flag);
  // A null name and a null result are accepted with status 0 here, while the code readers refuse a
  // null result with -50.
  EXPECT_EQ(IsWidePaper(session, nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(PreviewReadersTest, DocumentPaperName) {
  // The user's custom papers, read on systems before 10.4.
  std::ofstream(controlstest::PrivateRoot() + "/home/Library/Preferences/com.apple.print.custompapers.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>Paper-7</key><dict><key>name</key><string>Club Card</string></dict>"
      << "<key>Paper-8</key><dict><key>name</key><integer>8</integer></dict></dict></plist>\n";
  // The versions are hexadecimal digits: 0x1058 is 10.5.8 and 0x1039 is 10.3.9. The newer system
  // ignores the id and takes the ticket's paper name, "A4". The older one looks the id up in the
  // user's list: "Paper-7" becomes "Club Card"; "Paper-8", whose name there is a number, and
  // "Paper-9", which is not listed, come back as the id itself. Only without an id does it use the
  // ticket's name, and with neither it fails like the newer one.
  struct Case {
    const char *label;
    SInt32 version;
    const char *ppdName;  // "com.apple.print.PaperInfo.ppd.PMPaperName"; NULL: none
    bool removeName;      // no "com.apple.print.PaperInfo.PMPaperName"
    bool nameNotString;
    OSStatus status;
    const char *name;
    // True only for the name found in the user's list; the id or the ticket's own name is handed
    // out without a reference for the caller.
    bool owned;
  } cases[] = {
      {"10.4 and later", 0x1058, "Paper-7", false, false, 0, "A4", false},
      {"10.4, name missing", 0x1058, "Paper-7", true, false, -9589, nullptr, false},
      {"10.4, name not a string", 0x1058, nullptr, false, true, -30892, nullptr, false},
      {"10.3, custom paper", 0x1039, "Paper-7", false, false, 0, "Club Card", true},
      {"10.3, name not a string in the list", 0x1039, "Paper-8", false, false, 0, "Paper-8", false},
      {"10.3, unknown id", 0x1039, "Paper-9", true, false, 0, "Paper-9", false},
      {"10.3, no id", 0x1039, nullptr, false, false, 0, "A4", false},
      {"10.3, nothing", 0x1039, nullptr, true, false, -9589, nullptr, false},
  };
  for (const Case &c : cases) {
    // Set before the session is built, so that building it and reading from it run under the same
    // version.
    TessaroSetSystemVersion(c.version);
    Session session(kFull);
    PMTicketRef paper = PaperInfo(session, kPDEPageFormatTicketName);
    if (c.ppdName) PMTicketSetCFString(paper, nullptr, kPMPPDPaperNameKey, OwnedString(c.ppdName).get());
    if (c.removeName) PMTicketRemoveItem(paper, kPMPaperNameKey);
    // Puts a number under the key of the paper name. The status then differs from that of a
    // missing name: -30892 instead of -9589.
    if (c.nameNotString) PMTicketSetSInt32(paper, nullptr, kPMPaperNameKey, 4);
    CFStringRef name = nullptr;
    Boolean owned = !c.owned;
    EXPECT_EQ(GetDocumentPaperName(session, &name, &owned), c.status) << c.label;
    // Failing rows have a null expected name, which must not be compared with a string, so the
    // outputs are examined only after success.
    if (c.status == 0) {
      EXPECT_EQ(Shown(name), c.name) << c.label;
      EXPECT_EQ(bool(owned), c.owned) << c.label;
      // Released only when the reader says so. Releasing a borrowed name would take a reference
      // that belongs to someone else.
      if (owned) CFRelease(name);
    }
  }
  CFStringRef name = nullptr;
  Boolean owned = false;
  EXPECT_EQ(GetDocumentPaperName(nullptr, &name, &owned), -30889);
  Session session(kFull);
  EXPECT_EQ(GetDocumentPaperName(session, nullptr, &owned), -50);
}

TEST_F(PreviewReadersTest, CustomPaperNameWithoutPreferencesFolder) {
  // Copied into a string because the pointer from getenv need not survive the setenv that follows.
  // HOME has to be set, since a string cannot be built from null.
  const std::string home = std::getenv("HOME");
  setenv("HOME", (controlstest::PrivateRoot() + "/nowhere").c_str(), 1);
  CFStringRef name = nullptr;
  Boolean custom = true;
  auto id = OwnedString("Paper-7");
  EXPECT_NE(GetCustomPaperNameFromPlist(id.get(), &name, &custom), 0);
  // Compares pointers, not text: on failure the caller gets back the very id it passed in, with no
  // new reference to release.
  EXPECT_EQ(name, id.get());
  EXPECT_FALSE(custom);
  // Later tests read HOME too. The checks above are EXPECT and not ASSERT, so a failure among them
  // cannot skip this line.
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(GetCustomPaperNameFromPlist(nullptr, &name, &custom), -50);
}

TEST_F(PreviewReadersTest, CopyDocumentPaperName) {
  // 595 x 842 is a size of the PPD, so its display name wins over "Whatever"; 612 x 792 in
  // orientation 2 is still recognised as Letter. 300 x 400 is no PPD size but lies within the
  // custom range, so the page format's name is used. 1000 x 1400 is above 864 x 1296 and gives the
  // A4 text instead of "Banner". When scaled, the destination's name is taken as the ticket holds
  // it, not as the PPD's text for that size.
  struct Case {
    const char *label;
    double width, length;
    SInt32 orientation;
    const char *paperName;     // the page format's paper name
    const char *destination;   // scaled to fit this paper (A4 size); NULL: not scaled
    const char *expected;
  } cases[] = {
      {"a PPD size", 595, 842, 1, "Whatever", nullptr, "A4 (210 x 297 mm)"},
      {"a PPD size in landscape", 612, 792, 2, "Whatever", nullptr, "Letter (8.5 x 11 in)"},
      {"custom within range", 300, 400, 1, "Club Card", nullptr, "Club Card"},
      {"outside the range", 1000, 1400, 1, "Banner", nullptr, "A4 (210 x 297 mm)"},
      {"scaled to fit", 300, 400, 1, "Club Card", "Destination A4", "Destination A4"},
  };
  for (const Case &c : cases) {
    Session session(kFull);
    SetDocumentPaper(session, c.width, c.length, c.orientation);
    PMTicketSetCFString(PaperInfo(session, kPDEPageFormatTicketName), nullptr, kPMPaperNameKey,
                        OwnedString(c.paperName).get());
    if (c.destination) SetScaledToFit(session, 595, 842, c.destination);
    CFStringRef name = CopyDocumentPaperNameArgument(session);
    EXPECT_EQ(Shown(name), c.expected) << c.label;
    // The function hands over a reference, whichever source the name came from, so the caller
    // releases each non-null result.
    if (name) CFRelease(name);
  }
  Session bare(nullptr);
  EXPECT_EQ(CopyDocumentPaperNameArgument(bare), nullptr);
  EXPECT_EQ(CopyDocumentPaperNameArgument(nullptr), nullptr);
}

// The support value: "Off" for a PPD size; within the custom range the first
// entry of the list, in list order, that holds the paper; else "OtherPSize"
// when scaled to fit.
TEST_F(PreviewReadersTest, SupportPageSizeFollowsTheDocumentPaper) {
  const std::vector<Entry> smallFirst = {{"SmallCustom", 252, 400, 396, 500, 2},
                                         {"LargeCustom", 252, 800, 396, 1200, 1}};
  // The same two entries swapped, each keeping its priority (2 for the small one, 1 for the large
  // one). 300 x 400 fits both and goes to whichever is listed first, so neither the lower nor the
  // higher priority decides.
  const std::vector<Entry> largeFirst = {smallFirst[1], smallFirst[0]};
  const std::vector<Entry> none;
  // 500 x 700 is too large for SmallCustom, which ends at 400 x 500, and goes to LargeCustom. 400
  // x 500 sits on those ends and still counts as small. 850 x 1250 is within the PPD's 864 x 1296
  // but beyond LargeCustom's 800 x 1200, so it becomes "OtherPSize" even unscaled. A missing
  // section and an empty list both leave the ticket without a value.
  struct Case {
    const char *label;
    const std::vector<Entry> *list;  // NULL: no "CustomPaper" section
    double width, length;
    SInt32 orientation;
    // When set, the destination decides and not the document: 300 x 400 scaled to A4 gives "Off",
    // and an A4 document scaled to 500 x 700 gives "LargeCustom". The destination is upright in
    // each row, also when the document is in orientation 2 or 4.
    bool scaled;          // to a destination paper of destWidth x destLength
    double destWidth, destLength;
    // Before 10.4 the scaling makes no difference: 1000 x 1400 scaled to the same size gives "Off"
    // under 0x1039, just as it does unscaled, where the newer system gives "OtherPSize" for such a
    // destination.
    SInt32 version;
    const char *expected;  // "<none>": nothing written
  } cases[] = {
      {"A4", &smallFirst, 595, 842, 1, false, 0, 0, 0x1058, "Off"},
      {"A5 in landscape", &smallFirst, 420, 595, 2, false, 0, 0, 0x1058, "Off"},
      {"300x400 in both entries", &smallFirst, 300, 400, 1, false, 0, 0, 0x1058, "SmallCustom"},
      {"300x400, other list order", &largeFirst, 300, 400, 1, false, 0, 0, 0x1058, "LargeCustom"},
      {"300x400 landscape", &smallFirst, 300, 400, 2, false, 0, 0, 0x1058, "SmallCustom"},
      {"500x700", &smallFirst, 500, 700, 1, false, 0, 0, 0x1058, "LargeCustom"},
      {"entry ends", &smallFirst, 400, 500, 3, false, 0, 0, 0x1058, "SmallCustom"},
      {"in range, in no entry", &smallFirst, 850, 1250, 1, false, 0, 0, 0x1058, "OtherPSize"},
      {"no section", nullptr, 300, 400, 1, false, 0, 0, 0x1058, "<none>"},
      {"empty list", &none, 300, 400, 1, false, 0, 0, 0x1058, "<none>"},
      {"outside the range", &smallFirst, 1000, 1400, 1, false, 0, 0, 0x1058, "Off"},
      {"scaled, no PPD size, out of range", &smallFirst, 300, 400, 1, true, 1000, 1400, 0x1058, "OtherPSize"},
      {"scaled to A4", &smallFirst, 300, 400, 1, true, 595, 842, 0x1058, "Off"},
      {"scaled to A4 in landscape", &smallFirst, 300, 400, 2, true, 595, 842, 0x1058, "Off"},
      {"scaled to a custom size", &smallFirst, 595, 842, 4, true, 500, 700, 0x1058, "LargeCustom"},
      {"scaling before 10.4", &smallFirst, 1000, 1400, 1, true, 1000, 1400, 0x1039, "Off"},
  };
  for (const Case &c : cases) {
    TessaroSetSystemVersion(c.version);
    // The list changes between rows and has to be on disk before the update call. The rows pass
    // only if the list is read again and not kept from the first one.
    if (c.list)
      WriteCustomPaper(*c.list);
    else
      WriteCustomPaper({}, false);
    Session session(kFull);
    SetDocumentPaper(session, c.width, c.length, c.orientation);
    if (c.scaled) SetScaledToFit(session, c.destWidth, c.destLength, "Destination");
    // The status is 0 in every row, also where nothing is written, so only the ticket shows
    // whether a value was set.
    EXPECT_EQ(UpdateSupportPageSizeArgument(session), 0) << c.label;
    EXPECT_EQ(session.Ticket("SupportPageSize"), c.expected) << c.label;
    // Where a value was written, the PPD's mark has to agree with the ticket. Where none was, the
    // mark is whatever the session started with and is not compared.
    if (std::string(c.expected) != "<none>") {
      EXPECT_EQ(session.Marked("SupportPageSize"), c.expected) << c.label;
    }
  }
}

TEST_F(PreviewReadersTest, SupportPageSizeReplacesAnEarlierValue) {
  WriteCustomPaper({{"SmallCustom", 252, 400, 396, 500, 1}});
  Session session(kFull);
  SetDocumentPaper(session, 300, 400, 1);
  EXPECT_EQ(UpdateSupportPageSizeArgument(session), 0);
  EXPECT_EQ(session.Ticket("SupportPageSize"), "SmallCustom");
  // The same session changes from a custom paper to Letter, a size of the PPD. The update has to
  // write "Off" over "SmallCustom" in both the ticket and the PPD's marks; merely skipping a PPD
  // size would leave the old value in force.
  SetDocumentPaper(session, 612, 792, 1);
  EXPECT_EQ(UpdateSupportPageSizeArgument(session), 0);
  EXPECT_EQ(session.Ticket("SupportPageSize"), "Off");
  EXPECT_EQ(session.Marked("SupportPageSize"), "Off");
}

TEST_F(PreviewReadersTest, SupportPageSizeRefusesWhatItCannotDecide) {
  // A usable list is in place so that the refusals below come from the session, its PPD or its
  // paper. A list without the section would not be refused but give status 0.
  WriteCustomPaper({{"SmallCustom", 252, 400, 396, 500, 1}});
  EXPECT_EQ(UpdateSupportPageSizeArgument(nullptr), -1);
  {
    Session bare(nullptr);
    EXPECT_EQ(UpdateSupportPageSizeArgument(bare), -1);
  }
  {
    Session alt(kAlt);  // no "SupportPageSize" option
    EXPECT_EQ(UpdateSupportPageSizeArgument(alt), -1);
    EXPECT_EQ(alt.Ticket("SupportPageSize"), "<none>");
  }
  {
    // The document's paper cannot be read: its status, nothing written.
    Session session(kFull);
    // Takes away the rectangle that gives the document's size. The status expected next is the one
    // DocumentPaperName gets for a removed paper name, so it reaches the caller instead of the
    // general -1 used above.
    PMTicketRemoveItem(PaperInfo(session, kPDEPageFormatTicketName), kPMAdjustedPaperRectKey);
    EXPECT_EQ(UpdateSupportPageSizeArgument(session), -9589);
    EXPECT_EQ(session.Ticket("SupportPageSize"), "<none>");
  }
}

}  // namespace
