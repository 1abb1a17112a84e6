// The image-shift dialog's settings: defaults from the model's customization
// list, distances stored as tenths of a millimetre (enciphered where the
// model says), the signed companions, the two switches and what bad input
// leaves behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cctype>
#include <string>
#include <vector>

#include "cf_ref.h"
#include "image_shift_settings.h"
#include "store/cipher.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "support/cf_text.h"
#include "support/private_machine.h"

namespace {

using tessaro::testsupport::Shown;

// The caller owns the returned string, which is why the tests hand it to a CFRef with Adopt. The
// text goes through c_str(), so it would end at an embedded zero byte.
CFStringRef NewString(const std::string &s) {
  return CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8);
}

// The CF type callbacks make the dictionary retain its keys and values and compare keys by
// content. A key built afresh in Get therefore finds an entry stored under a different string
// object.
CFMutableDictionaryRef NewDict() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

// Containers come back mutable at every depth, and Open depends on that when it adds entries to
// nested dictionaries and to the target array. The caller owns the result, which is null when the
// text does not parse, as no error object is requested.
CFPropertyListRef ParseXML(const std::string &xml) {
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(xml.data()),
                                static_cast<CFIndex>(xml.size()));
  CFPropertyListRef p = CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListMutableContainers,
                                                     nullptr, nullptr);
  CFRelease(data);
  return p;
}

// A dictionary from the body of an XML <dict>.
CFMutableDictionaryRef ParseDict(const std::string &body) {
  CFPropertyListRef p = ParseXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
                                 "</dict></plist>\n");
  // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
  // function that returns one. After a parse failure the caller still gets null.
  EXPECT_NE(p, nullptr) << body;
  return (CFMutableDictionaryRef)p;
}

// Missing parent folders are created first, since opening an ofstream does not create them. An
// existing file is replaced.
void WriteFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Unlike WriteFile this creates no folders, so the target's folder has to exist already. The
// function returns void so that ASSERT can be used, and a failed ASSERT leaves this helper but not
// the test that called it.
void WriteDict(CFDictionaryRef dict, const std::string &path) {
  CFDataRef xml = CFPropertyListCreateData(kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  ASSERT_NE(xml, nullptr);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(CFDataGetBytePtr(xml)), CFDataGetLength(xml));
  CFRelease(xml);
}

// The defaults matter to the tests: a new dialog shows Printer, Down and False because of the
// Default lines here. Down and Right are the positive directions of the signed companions, Up and
// Left the negative ones, so an untouched direction gives a positive number.
const char kPPD[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*Manufacturer: "TESSARO"
*ModelName: "TESSARO veltra V380"
*Product: "(TESSARO veltra V380)"
*NickName: "TESSARO veltra V380"
*OpenUI *ShiftSettings/Shift By: PickOne
*DefaultShiftSettings: Printer
*ShiftSettings Printer/Printer: ""
*ShiftSettings Driver/Driver: ""
*CloseUI: *ShiftSettings
*OpenUI *FrontUDShift/Front Up or Down: PickOne
*DefaultFrontUDShift: Down
*FrontUDShift Up/Up: ""
*FrontUDShift Down/Down: ""
*CloseUI: *FrontUDShift
*OpenUI *FrontLRShift/Front Left or Right: PickOne
*DefaultFrontLRShift: Right
*FrontLRShift Left/Left: ""
*FrontLRShift Right/Right: ""
*CloseUI: *FrontLRShift
*OpenUI *BackUDShift/Back Up or Down: PickOne
*DefaultBackUDShift: Down
*BackUDShift Up/Up: ""
*BackUDShift Down/Down: ""
*CloseUI: *BackUDShift
*OpenUI *BackLRShift/Back Left or Right: PickOne
*DefaultBackLRShift: Right
*BackLRShift Left/Left: ""
*BackLRShift Right/Right: ""
*CloseUI: *BackLRShift
*OpenUI *BackAutoSetup/Back Follows Front: Boolean
*DefaultBackAutoSetup: False
*BackAutoSetup False/Off: ""
*BackAutoSetup True/On: ""
*CloseUI: *BackAutoSetup
*OpenUI *Binding/Binding: PickOne
*DefaultBinding: LeftBinding
*Binding LeftBinding/Left: ""
*Binding TopBinding/Top: ""
*CloseUI: *Binding
)PPD";

// The distance fields the model list does not carry; the model's own
// entries are kept.
const char kFieldEntries[] =
    "<key>FrontLRValue</key><dict><key>Default</key><string>0</string><key>TextInfo</key><dict>"
    "<key>TextType</key><string>digit</string><key>MaxLength</key><integer>4</integer></dict></dict>"
    "<key>BackUDValue</key><dict><key>Default</key><string>1.5</string></dict>"
    "<key>BackLRValue</key><dict><key>Default</key><string>0</string></dict>"
    "<key>FrontPage</key><dict><key>Default</key><string>0</string><key>TextInfo</key><dict>"
    "<key>TextType</key><string>digit</string><key>MaxLength</key><integer>5</integer></dict></dict>"
    "<key>FrontCreap</key><dict><key>Default</key><string>0</string><key>TextInfo</key><dict>"
    "<key>TextType</key><string>digit</string><key>MaxLength</key><integer>5</integer></dict></dict>";

// Mirroring is asked for in the up/down direction with TopBinding alone, and the left/right array
// is empty. A front shift of -25 up/down and -10 left/right thus becomes 25 and -10 on a back side
// that follows the front.
const char kReverse[] =
    "<key>BackAutoReverseSetting</key><dict><key>BindingKey</key><string>Binding</string>"
    "<key>UDShift</key><array><dict><key>Key</key><string>TopBinding</string><key>Reverse</key><true/></dict>"
    "</array><key>LRShift</key><array/></dict>";

// A private machine with the model package's lists, a queue "Office" with
// the test PPD and a store context of the V380.
class ImageShift : public ::testing::Test {
 protected:
  // What a test can vary before Open. The strings are bodies of XML dictionaries without the
  // enclosing tag, because ParseDict adds it. Tests append to imageShiftEntries with += to keep
  // the standard field entries.
  struct Setup {
    std::string imageShiftEntries = kFieldEntries;  // added to "ImageShift"
    std::string sectionEntries;                     // added to "Finishing"
    std::vector<std::string> extraTargets;          // added to "EncryptTargetKeys"
    std::string userList;                           // body of the user list ("" none)
    // Goes into TESSARO_METRIC as "1" or "0" and chooses between millimetres and inches.
    bool metric = true;
  };

  // If an ASSERT fails here, the test body is skipped but TearDown still runs. That is why
  // TearDown checks the context and the session before it releases them.
  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{.name = "image-shift-test",
                                                                 .modelSource = IMAGE_SHIFT_MODEL_DIR,
                                                                 .copyFromModel = {"Plist/CipherKeys.plist"},
                                                                 .sysrootFolders = {"Library/Preferences"}});
    ASSERT_TRUE(machine_->ok());
    base_ = machine_->root();
    plists_ = machine_->package() + "/Plist";
    WriteFile(base_ + "/test.ppd", kPPD);
  }

  // Things go in the reverse order of their making: dialog data first, then the context, then the
  // session both were created from, and the machine with its files last.
  void TearDown() override {
    // The 1M delete function serves the data of all three dialog variants that Create can make.
    for (void *d : made_) ImageShift1MDlgDeleteData(d);
    if (context_) PDECoreStoreContextRelease(context_);
    if (session_) PMRelease(session_);
    // The environment belongs to the whole process, so a unit left set here would carry over into
    // the next test.
    unsetenv("TESSARO_METRIC");
    machine_.reset();
  }

  // Writes the lists and opens the session.
  void Open(const Setup &s) {
    // The unit has to be set before a dialog is created, because creation shortens the text length
    // limits for inches. Later calls look at the variable again, which lets tests change the unit
    // of an existing dialog.
    setenv("TESSARO_METRIC", s.metric ? "1" : "0", 1);
    std::ifstream in(std::string(IMAGE_SHIFT_MODEL_DIR) + "/Plist/PDECustomize.plist", std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This reference owns the whole tree. The section, group and targets fetched below are
    // borrowed from it and must not be released on their own.
    auto root = tessaro::CFRef<CFTypeRef>::Adopt(ParseXML(xml));
    ASSERT_NE(root.get(), nullptr);
    auto rootDict = (CFMutableDictionaryRef)root.get();
    auto section = (CFMutableDictionaryRef)CFDictionaryGetValue(rootDict, CFSTR("Finishing"));
    ASSERT_NE(section, nullptr);
    auto group = (CFMutableDictionaryRef)CFDictionaryGetValue(section, CFSTR("ImageShift"));
    ASSERT_NE(group, nullptr);
    // Entries with the same key replace the model's, and the model's other entries stay as they
    // are.
    Merge(group, s.imageShiftEntries);
    Merge(section, s.sectionEntries);
    // The extra targets are added before the list is written, so the file and the array given to
    // the context further down name the same keys.
    auto targets = (CFMutableArrayRef)CFDictionaryGetValue(rootDict, CFSTR("EncryptTargetKeys"));
    ASSERT_NE(targets, nullptr);
    for (const auto &t : s.extraTargets) {
      auto k = tessaro::CFRef<CFTypeRef>::Adopt(NewString(t));
      CFArrayAppendValue(targets, k.get());
    }
    // The file must be in place before Create, which takes defaults, length limits and the enable
    // flags from it. A test that deletes it between Open and Create gets plain records.
    WriteDict(rootDict, plists_ + "/PDECustomize.plist");
    if (!s.userList.empty()) {
      auto user = tessaro::CFRef<CFTypeRef>::Adopt(ParseDict(s.userList));
      // The file name carries the model and the queue, so it has to agree with the "V380" and
      // "Office" given to the context below.
      WriteDict((CFDictionaryRef)user.get(), base_ + "/home/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
    }

    auto path = tessaro::CFRef<CFTypeRef>::Adopt(NewString(base_ + "/test.ppd"));
    ASSERT_EQ(PMSessionCreateForQueue(CFSTR("Office"), (CFStringRef)path.get(), nullptr, &session_), 0);
    context_ = PDECoreStoreContextCreate(session_, nullptr, CFSTR("Finishing"));
    ASSERT_NE(context_, nullptr);
    // The context is told the model, the queue and the target keys here, before any dialog is
    // created, so dialogs find it complete.
    PDECoreStoreContextSetModel(context_, CFSTR("V380"), 1, 0, 0);
    PDECoreStoreContextSetPrinterID(context_, CFSTR("Office"));
    PDECoreStoreContextSetEncryptTargetKeys(context_, targets);
  }

  // The receiving dictionary retains what it is given, so the entries outlive the temporary
  // dictionary they were parsed into. A key that exists already gets the new value.
  static void Merge(CFMutableDictionaryRef into, const std::string &body) {
    if (body.empty()) return;
    auto extra = tessaro::CFRef<CFTypeRef>::Adopt(ParseDict(body));
    ASSERT_NE(extra.get(), nullptr);
    CFDictionaryApplyFunction((CFDictionaryRef)extra.get(),
                              [](const void *k, const void *v, void *ctx) {
                                CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(ctx), k, v);
                              },
                              into);
  }

  // Makes a dialog with the given variant's create function, the 1M one by default, and records it
  // in made_ so that TearDown deletes it. Tests must not delete the result themselves. Null comes
  // back after a failure, so callers assert on it before using the records.
  ImageShiftDlgData *Create(OSStatus (*create)(void **, PMPrintSession) = ImageShift1MDlgCreateDataArgument) {
    void *data = nullptr;
    EXPECT_EQ(create(&data, session_), 0);
    EXPECT_NE(data, nullptr);
    if (data) made_.push_back(data);
    return static_cast<ImageShiftDlgData *>(data);
  }

  // Serves text fields and choices alike, as if the user had entered the value. The slot is an
  // index into the dialog's records, not a byte offset.
  static void Set(ImageShiftDlgData *d, SInt32 slot, const char *value) {
    auto v = tessaro::CFRef<CFTypeRef>::Adopt(NewString(value));
    PDEControlDataSetPPDValueString(&d->records[slot], (CFStringRef)v.get());
  }
  static std::string Text(ImageShiftDlgData *d, SInt32 slot) { return Shown(d->records[slot].text, "<none>"); }
  static std::string Choice(ImageShiftDlgData *d, SInt32 slot) {
    return Shown(PDEControlDataGetPPDValueString(&d->records[slot]), "<none>");
  }
  // The result is borrowed from the dictionary and is null when the key is absent.
  static CFTypeRef Get(CFDictionaryRef dict, const char *key) {
    auto k = tessaro::CFRef<CFTypeRef>::Adopt(NewString(key));
    return CFDictionaryGetValue(dict, k.get());
  }
  // The stored text after decoding ("<none>" when absent).
  std::string Decoded(CFDictionaryRef dict, const char *key) {
    CFTypeRef v = Get(dict, key);
    // Values that are not strings are shown as they are, since there is no encoded text to decode.
    // A wrongly typed entry therefore appears in the failure message.
    if (v == nullptr || CFGetTypeID(v) != CFStringGetTypeID()) return Shown(v, "<none>");
    // Decoding needs the key as well as the value, because it is the key that decides whether a
    // value was enciphered or is plain hexadecimal.
    auto k = tessaro::CFRef<CFTypeRef>::Adopt(NewString(key));
    auto d =
        tessaro::CFRef<CFTypeRef>::Adopt(MyCreateCopyKeyValueArgument((CFStringRef)k.get(), (CFStringRef)v, session_));
    return Shown(d.get(), "<none>");
  }

  std::string base_, plists_;
  // Optional, so that the machine can be built in SetUp and taken down at a chosen point in
  // TearDown, after everything that uses its files.
  std::optional<tessaro::testsupport::PrivateMachine> machine_;
  PMPrintSession session_ = nullptr;
  PDECoreStoreContext *context_ = nullptr;
  // Dialogs handed out by Create that TearDown has to delete.
  std::vector<void *> made_;
};

// Plain upper-case hexadecimal of UTF-8.
std::string Hex(const std::string &s) {
  std::string out;
  // Two digits and the terminating zero.
  char b[3];
  // Reading the bytes as unsigned keeps those above 7F from turning negative and printing as a run
  // of F digits. "45" gives "3435".
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// ---- Creation -------------------------------------------------------------------------------
struct SwitchCase {
  const char *name;
  const char *defaults;  // entries added to "ImageShift"
  const char *userList;  // "" no list
  int save, dontShow;    // after creation
  int saveAfterLoad;     // after LoadData
};

// An integer 2 counts as on and is held as 1. Creation and loading differ for a user entry of the
// wrong type: with "yes" in the list and a default of true, creation gives 0 but LoadData falls
// back to the default and gives 1. A real Boolean in the list wins both times, so false stays 0
// even with a default of true.
const SwitchCase kSwitchCases[] = {
    {"model defaults", "", "", 0, 0, 0},
    {"number and Boolean defaults",
     "<key>ImageShiftSaveSettings</key><dict><key>Default</key><integer>2</integer></dict>"
     "<key>ImageShiftSaveSettingsDontShow</key><dict><key>Default</key><true/></dict>",
     "", 1, 1, 1},
    {"user list wins", "<key>ImageShiftSaveSettings</key><dict><key>Default</key><true/></dict>",
     "<key>ImageShiftSaveSettings</key><false/><key>ImageShiftSaveSettingsDontShow</key><true/>", 0, 1, 0},
    {"non-Boolean entry leaves it off, then the default counts",
     "<key>ImageShiftSaveSettings</key><dict><key>Default</key><true/></dict>",
     "<key>ImageShiftSaveSettings</key><string>yes</string>", 0, 0, 1},
    {"default of the wrong type is off", "<key>ImageShiftSaveSettings</key><dict><key>Default</key><string>1</string></dict>",
     "", 0, 0, 0},
};

// Cases print by name, not as raw bytes.
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }

class Switches : public ImageShift, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, FromUserListOrCustomizationDefault) {
  const SwitchCase &c = GetParam();
  Setup s;
  s.imageShiftEntries += c.defaults;
  s.userList = c.userList;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->records[kImageShiftSaveSettings].value, c.save);
  EXPECT_EQ(d->records[kImageShiftSaveSettingsDontShow].value, c.dontShow);
  // The answer follows the DontShow switch, not the save switch: in the "user list wins" case
  // saving is off, yet this is true.
  EXPECT_EQ(ImageShift1MDlgIsSaved(d), c.dontShow != 0);
  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  // The dictionary is empty, so the value checked next can come only from the user list or the
  // model's default.
  EXPECT_EQ(ImageShift1MDlgLoadData(d, nullptr, (CFMutableDictionaryRef)dict.get(), 1), 0);
  EXPECT_EQ(d->records[kImageShiftSaveSettings].value, c.saveAfterLoad);
}

INSTANTIATE_TEST_SUITE_P(Cases, Switches, ::testing::ValuesIn(kSwitchCases), [](const auto &info) {
  std::string n;
  // Test names may hold only letters, digits and underscores, so "model defaults" becomes
  // "model_defaults". The cast is needed because isalnum is undefined for negative char values.
  // Case names must stay distinct after this replacement.
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

class Defaults : public ImageShift, public ::testing::WithParamInterface<bool> {};

TEST_P(Defaults, FromTheModelListWithInchLengths) {
  const bool metric = GetParam();
  {
    Setup s;
    s.metric = metric;
    Open(s);
    ImageShiftDlgData *d = Create();
    ASSERT_NE(d, nullptr);
    // Default texts are taken as written in either unit. The back value reads "1.5" in inches too,
    // and "0" gains no decimals until it is loaded from a stored value or reformatted.
    EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "0");
    EXPECT_EQ(Text(d, kImageShiftBackUDValue), "1.5");
    EXPECT_EQ(Choice(d, kImageShiftShiftSettings), "Printer");
    EXPECT_EQ(Choice(d, kImageShiftFrontUDShift), "Down");
    EXPECT_EQ(Choice(d, kImageShiftBackAutoSetup), "False");
    // Inches allow one character less: a limit of 4 becomes 3, and the page field's 5 becomes 4.
    const int drop = metric ? 0 : 1;
    ASSERT_NE(d->records[kImageShiftFrontUDValue].textRules, nullptr);
    EXPECT_EQ(d->records[kImageShiftFrontUDValue].textRules->MaxLength, 4 - drop);
    EXPECT_EQ(d->records[kImageShiftFrontLRValue].textRules->MaxLength, 4 - drop);
    EXPECT_EQ(d->records[kImageShiftFrontPage].textRules->MaxLength, 5 - drop);
    EXPECT_EQ(d->records[kImageShiftFrontCreep].textRules->MaxLength, 5);  // creep keeps its length
    // The list entry for this field has a default but no TextInfo, so there are no rules at all
    // rather than rules with a zero length.
    EXPECT_EQ(d->records[kImageShiftBackUDValue].textRules, nullptr);
    EXPECT_NE(d->backAuto, nullptr);
    // Every variant walks only its own rows.
    ImageShiftDlgData *two = Create(ImageShift2MDlgCreateDataArgument);
    ImageShiftDlgData *three = Create(ImageShift3MDlgCreateDataArgument);
    ASSERT_TRUE(two && three);
    // A kind of zero marks a record that the variant's table did not fill.
    EXPECT_EQ(two->records[kImageShiftFrontPage].kind, 0u);
    EXPECT_EQ(three->records[kImageShiftShiftSettings].kind, 0u);
    EXPECT_EQ(three->records[kImageShiftHintText].kind, (OSType)TESSARO_FOURCC('s', 't', 'x', 't'));
    // The limit is shortened once for each dialog, starting from the list's 4. In inches this has
    // to be 3 even though another dialog was created before; 2 would mean that the shortening had
    // piled up.
    EXPECT_EQ(two->records[kImageShiftFrontUDValue].textRules->MaxLength, 4 - drop);
  }
}

INSTANTIATE_TEST_SUITE_P(Units, Defaults, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Millimetres" : "Inches"; });

// ---- Distances, companions and reading back ---------------------------------------------------
struct DistanceCase {
  const char *name;
  bool metric;
  // Indexes into the dialog's records, for the distance and for the direction that gives it its
  // sign.
  SInt32 textSlot, directionSlot;
  const char *typed, *direction;
  const char *stored;     // decoded value of the field's key
  const char *companion;  // decoded value of its "_2" key
  const char *reloaded;   // the field's text after loading it back
  const char *otherUnit;  // the text loading gives in the other unit
};

const DistanceCase kDistances[] = {
    {"mm up", true, kImageShiftFrontUDValue, kImageShiftFrontUDShift, "12.3", "Up", "123", "-123", "12.3", "0.48"},
    {"mm down", true, kImageShiftFrontUDValue, kImageShiftFrontUDShift, "12.3", "Down", "123", "123", "12.3", "0.48"},
    {"inch half", false, kImageShiftFrontUDValue, kImageShiftFrontUDShift, "0.50", "Down", "127", "127", "0.50",
     "12.7"},
    {"inch rounding differs from truncation", false, kImageShiftFrontLRValue, kImageShiftFrontLRShift, "0.05",
     "Left", "13", "-12", "0.05", "1.3"},
    {"zero up", true, kImageShiftBackUDValue, kImageShiftBackUDShift, "0", "Up", "0", "0", "0.0", "0.00"},
    {"empty is zero", true, kImageShiftBackLRValue, kImageShiftBackLRShift, "", "Left", "0", "0", "0.0", "0.00"},
};

void PrintTo(const DistanceCase &c, std::ostream *os) { *os << c.name; }

class Distances : public ImageShift, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(Distances, StoredCompanionAndReadBack) {
  const DistanceCase &c = GetParam();
  Setup s;
  s.metric = c.metric;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  Set(d, c.textSlot, c.typed);
  Set(d, c.directionSlot, c.direction);
  std::string name;
  // Table rows name their record by its byte offset within the dialog data, so the slot is turned
  // into such an offset to find the key. The name stays empty if no row points at the slot, and
  // the ASSERT below then stops the test.
  for (const ControlTableRow &row : kImageShift1MControlTable)
    if (row.recordOffset == (SInt32)(offsetof(ImageShiftDlgData, records) + c.textSlot * sizeof(PDEControlData)))
      name = Shown(row.key, "<none>");
  ASSERT_FALSE(name.empty());

  auto ticket = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  auto dict = (CFMutableDictionaryRef)ticket.get();
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Decoded(dict, name.c_str()), c.stored);
  EXPECT_EQ(Decoded(dict, (name + "_2").c_str()), c.companion);
  // Choices are stored as their plain PPD option name, without the hexadecimal form used for
  // distances.
  EXPECT_EQ(Shown(Get(dict, "ShiftSettings"), "<none>"), "Printer");

  // No case expects 9.9, so a load that left the field alone would be noticed.
  Set(d, c.textSlot, "9.9");
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Text(d, c.textSlot), c.reloaded);
  EXPECT_EQ(Choice(d, c.directionSlot), c.direction);
  // Only the unit changes; the dialog and the stored dictionary stay the same. This shows that
  // stored values do not depend on the unit and that loading converts to the one in force at that
  // moment.
  setenv("TESSARO_METRIC", c.metric ? "0" : "1", 1);
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Text(d, c.textSlot), c.otherUnit);
}

INSTANTIATE_TEST_SUITE_P(Cases, Distances, ::testing::ValuesIn(kDistances), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST_F(ImageShift, EnciphersOnlyTheModelsTargets) {
  Setup s;
  // A field and its companion are separate targets. Naming just one of them would leave the other
  // in plain hexadecimal.
  s.extraTargets = {"FrontUDValue", "FrontUDValue_2"};
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  Set(d, kImageShiftFrontUDValue, "4.5");
  Set(d, kImageShiftFrontLRValue, "4.5");
  auto ticket = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  auto dict = (CFMutableDictionaryRef)ticket.get();
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, dict, 1), 0);
  // Not a target: the hexadecimal of the text.
  EXPECT_EQ(Shown(Get(dict, "FrontLRValue"), "<none>"), Hex("45"));
  EXPECT_EQ(Shown(Get(dict, "FrontLRValue_2"), "<none>"), Hex("45"));
  // Targets: enciphered, and they read back.
  for (const char *key : {"FrontUDValue", "FrontUDValue_2"}) {
    SCOPED_TRACE(key);
    const std::string stored = Shown(Get(dict, key), "<none>");
    EXPECT_NE(stored, Hex("45"));
    // The plain form "3435" has four characters, so this length also rules out a value that was
    // merely converted to hexadecimal.
    EXPECT_GE(stored.size(), 32u);
    EXPECT_EQ(Decoded(dict, key), "45");
  }
  // The field is changed first so that the 4.5 checked below has to come from the enciphered
  // entry.
  Set(d, kImageShiftFrontUDValue, "0");
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "4.5");
}

// ---- The back side following the front ----------------------------------------------------------
struct BackCase {
  const char *name;
  // Whether kReverse is added to the model list.
  bool reverseEntry;
  const char *backAuto, *binding;
  const char *backUD, *backLR;  // decoded companions
};

// The front is 2.5 Up and 1 Left, so its companions are -25 and -10. A back side that follows
// repeats them, except that TopBinding with the reverse setting turns -25 into 25. With its own
// settings the back gives 30 for the typed 3 in the default direction Down, and 0 for the
// untouched left/right field.
const BackCase kBackCases[] = {
    {"mirrored for the binding", true, "True", "TopBinding", "25", "-10"},
    {"binding without mirroring", true, "True", "LeftBinding", "-25", "-10"},
    {"no reverse setting repeats the front", false, "True", "TopBinding", "-25", "-10"},
    {"back side of its own", true, "False", "TopBinding", "30", "0"},
};

void PrintTo(const BackCase &c, std::ostream *os) { *os << c.name; }

class BackSide : public ImageShift, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackSide, Companions) {
  const BackCase &c = GetParam();
  Setup s;
  if (c.reverseEntry) s.sectionEntries = kReverse;
  Open(s);
  CFMutableDictionaryRef ppd = GetPPDDict(session_);
  ASSERT_NE(ppd, nullptr);
  auto binding = tessaro::CFRef<CFTypeRef>::Adopt(NewString(c.binding));
  // The dialog is not asked to set the binding. It goes into the session's PPD dictionary, and
  // before Create, so that it is already there when the dialog is made.
  CFDictionarySetValue(ppd, CFSTR("Binding"), binding.get());
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  Set(d, kImageShiftFrontUDValue, "2.5");
  Set(d, kImageShiftFrontUDShift, "Up");
  Set(d, kImageShiftFrontLRValue, "1");
  Set(d, kImageShiftFrontLRShift, "Left");
  // The back gets a distance of its own in all cases, so a 30 among the results shows that the
  // front was not followed.
  Set(d, kImageShiftBackUDValue, "3");
  Set(d, kImageShiftBackAutoSetup, c.backAuto);
  auto out = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  auto dict = (CFMutableDictionaryRef)out.get();
  ASSERT_EQ(ImageShift1MDlgSavePdeData(d, dict), 0);
  // The front's companion is the same in all cases, as neither the binding nor the reverse setting
  // touches it.
  EXPECT_EQ(Decoded(dict, "FrontUDValue_2"), "-25");
  EXPECT_EQ(Decoded(dict, "BackUDValue_2"), c.backUD);
  EXPECT_EQ(Decoded(dict, "BackLRValue_2"), c.backLR);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackSide, ::testing::ValuesIn(kBackCases), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// ---- User list and the save switch --------------------------------------------------------------
TEST_F(ImageShift, UserListFollowsTheSaveSwitch) {
  Setup s;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  Set(d, kImageShiftFrontUDValue, "7");
  // "3131" is the stored form of "11". It differs from anything this dialog would write, so it is
  // plain afterwards whether an entry was kept, removed or replaced.
  auto list = tessaro::CFRef<CFTypeRef>::Adopt(
      ParseDict("<key>FrontUDValue</key><string>3131</string><key>BackUDValue_2</key><string>3131</string>"
                "<key>Other</key><string>kept</string>"));
  auto user = (CFMutableDictionaryRef)list.get();

  d->records[kImageShiftSaveSettings].value = 0;
  // Saving to the user list (kind 2) with the switch off takes the dialog's own keys out and
  // writes no new ones, but still reports success.
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, user, 2), 0);
  EXPECT_EQ(Shown(Get(user, "FrontUDValue"), "<none>"), "<none>");
  EXPECT_EQ(Shown(Get(user, "ShiftSettings"), "<none>"), "<none>");
  EXPECT_EQ(Shown(Get(user, "BackUDValue_2"), "<none>"), "3131");  // earlier companions stay
  EXPECT_EQ(Shown(Get(user, "Other"), "<none>"), "kept");
  // The two entries left are the old companion and the foreign key, so nothing else was added.
  EXPECT_EQ(CFDictionaryGetCount(user), 2);

  d->records[kImageShiftSaveSettings].value = 1;
  // With the switch on, the same call writes the fields and their companions. The earlier "3131"
  // gives way to 15, from the back side's default of 1.5 mm.
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, user, 2), 0);
  EXPECT_EQ(Decoded(user, "FrontUDValue"), "70");
  EXPECT_EQ(Decoded(user, "FrontUDValue_2"), "70");
  EXPECT_EQ(Decoded(user, "BackUDValue_2"), "15");

  // Kind 2 keeps what the list lacks; kind 1 restores the default.
  auto empty = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  Set(d, kImageShiftFrontUDValue, "8.8");
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, (CFMutableDictionaryRef)empty.get(), 2), 0);
  EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "8.8");
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, (CFMutableDictionaryRef)empty.get(), 1), 0);
  EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "0");
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, user, 2), 0);
  // A value loaded from storage is formatted with the unit's decimals, so 70 reads "7.0", while
  // the default restored just before is the list's literal "0".
  EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "7.0");
}

TEST_F(ImageShift, DisabledFieldIsNeitherSavedNorLoadedButHasItsCompanion) {
  Setup s;
  // The body now holds FrontLRValue twice, once from the standard entries and once here. The test
  // depends on the later one winning, which gives the default "2" and the disabled state.
  s.imageShiftEntries += "<key>FrontLRValue</key><dict><key>Enable</key><false/><key>Default</key>"
                         "<string>2</string></dict>";
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  auto ticket =
      tessaro::CFRef<CFTypeRef>::Adopt(ParseDict("<key>FrontLRValue</key><string>" + Hex("90") + "</string>"));
  auto dict = (CFMutableDictionaryRef)ticket.get();
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Text(d, kImageShiftFrontLRValue), "2");
  Set(d, kImageShiftFrontLRShift, "Left");
  // Saving also removes the disabled field's entry that was already in the ticket. The companion
  // is still worked out from the field's text: 2 mm to the left gives -20.
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, dict, 1), 0);
  EXPECT_EQ(Shown(Get(dict, "FrontLRValue"), "<none>"), "<none>");
  EXPECT_EQ(Decoded(dict, "FrontLRValue_2"), "-20");
}

// ---- Bad input ----------------------------------------------------------------------------------
struct BadCase {
  const char *name;
  const char *ticket;  // body of the dictionary loaded with kind 1 and 2
  const char *textKind1, *choiceKind1;
  const char *textKind2, *choiceKind2;
};

// Kind 1 replaces an unusable entry with the default, and kind 2 keeps the 6.6 and Up set
// beforehand. Entries of the right type that make no sense behave differently: with either kind
// "XYZ" is read as zero and formatted as "0.0", and an unknown choice becomes the default Down.
const BadCase kBadCases[] = {
    {"wrong types", "<key>FrontUDValue</key><integer>5</integer><key>FrontUDShift</key><array/>", "0", "Down", "6.6",
     "Up"},
    {"empty strings", "<key>FrontUDValue</key><string></string><key>FrontUDShift</key><string></string>", "0", "Down",
     "6.6", "Up"},
    {"unknown choice and undecodable value",
     "<key>FrontUDValue</key><string>XYZ</string><key>FrontUDShift</key><string>Sideways</string>", "0.0", "Down",
     "0.0", "Down"},
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

class BadInput : public ImageShift, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, ResultsWithoutHarm) {
  const BadCase &c = GetParam();
  Setup s;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  auto ticket = tessaro::CFRef<CFTypeRef>::Adopt(ParseDict(c.ticket));
  for (SInt32 kind : {1, 2}) {
    SCOPED_TRACE(kind);
    // Both values are set again for each kind, since the first pass has already changed them and
    // "kept" would otherwise mean nothing in the second.
    Set(d, kImageShiftFrontUDValue, "6.6");
    Set(d, kImageShiftFrontUDShift, "Up");
    ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, (CFMutableDictionaryRef)ticket.get(), kind), 0);
    EXPECT_EQ(Text(d, kImageShiftFrontUDValue), kind == 1 ? c.textKind1 : c.textKind2);
    EXPECT_EQ(Choice(d, kImageShiftFrontUDShift), kind == 1 ? c.choiceKind1 : c.choiceKind2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(kBadCases), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST_F(ImageShift, OverLongTextIsKeptAsItIsAndNullArgumentsAreRefused) {
  Setup s;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  // 300 digits, far beyond any length the text rules allow.
  const std::string longText(300, '1');
  Set(d, kImageShiftFrontUDValue, longText.c_str());
  Set(d, kImageShiftFrontUDShift, "Up");
  auto ticket = tessaro::CFRef<CFTypeRef>::Adopt(NewDict());
  auto dict = (CFMutableDictionaryRef)ticket.get();
  ASSERT_EQ(ImageShift1MDlgSaveData(d, nullptr, dict, 1), 0);
  // The text is stored without conversion to tenths and without the hexadecimal form, so Get is
  // used here and not Decoded. The companion is the same text and gets no minus sign, although the
  // direction is Up.
  EXPECT_EQ(Shown(Get(dict, "FrontUDValue"), "<none>"), longText);
  EXPECT_EQ(Shown(Get(dict, "FrontUDValue_2"), "<none>"), longText);
  // A huge number is held at the end of the integer range.
  Set(d, kImageShiftFrontUDValue, "1e300");
  ASSERT_EQ(ImageShift1MDlgSavePdeData(d, dict), 0);
  // The direction is still Up, so the number is negative and is held at the lowest 32-bit value.
  EXPECT_EQ(Decoded(dict, "FrontUDValue_2"), "-2147483648");

  // Counted before the refused calls, so that the comparison after them shows that none of them
  // added or removed an entry.
  const CFIndex before = CFDictionaryGetCount(dict);
  // -50 is the system's paramErr. Deleting null and asking whether null is saved are not errors:
  // they give 0 and false.
  EXPECT_EQ(ImageShift1MDlgSaveData(nullptr, nullptr, dict, 1), -50);
  EXPECT_EQ(ImageShift1MDlgSaveData(d, nullptr, nullptr, 1), -50);
  EXPECT_EQ(ImageShift1MDlgSavePdeData(d, nullptr), -50);
  EXPECT_EQ(ImageShift1MDlgLoadData(nullptr, nullptr, dict, 1), -50);
  EXPECT_EQ(ImageShift1MDlgCreateDataArgument(nullptr, session_), -50);
  EXPECT_EQ(ImageShift1MDlgDeleteData(nullptr), 0);
  EXPECT_FALSE(ImageShift1MDlgIsSaved(nullptr));
  // With a null value nothing is written under the key, which the unchanged count confirms.
  ImageShift1MWritePdeValue(d, dict, CFSTR("X"), nullptr, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(dict), before);
  // Loading from no dictionary restores the defaults.
  ASSERT_EQ(ImageShift1MDlgLoadData(d, nullptr, nullptr, 1), 0);
  EXPECT_EQ(Text(d, kImageShiftFrontUDValue), "0");
}

TEST_F(ImageShift, NoCustomizationListGivesPlainRecords) {
  Setup s;
  Open(s);
  // The list is deleted after Open has written it and before Create reads it. Creation has to
  // succeed all the same, with fields enabled, no text rules, no back-side data and the save
  // switch off.
  std::filesystem::remove(plists_ + "/PDECustomize.plist");
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->backAuto, nullptr);
  EXPECT_TRUE(d->records[kImageShiftFrontUDValue].enabled);
  EXPECT_EQ(d->records[kImageShiftFrontUDValue].textRules, nullptr);
  EXPECT_EQ(d->records[kImageShiftSaveSettings].value, 0);
}

// ---- Reformatting ------------------------------------------------------------------------------
TEST_F(ImageShift, FillUpBeamWritesTheUnitsDecimals) {
  // The text is reformatted but not converted: "5" becomes "5.0" or "5.00" in whichever unit is
  // set. 1.25 lies halfway and comes out as 1.2, not 1.3. Empty text and text that is no number
  // both count as zero.
  const struct {
    bool metric;
    const char *in, *out;
  } kCases[] = {{true, "5", "5.0"}, {false, "5", "5.00"}, {true, "1.25", "1.2"}, {false, "0.5", "0.50"},
                {true, "", "0.0"},  {true, "abc", "0.0"}};
  Setup s;
  Open(s);
  ImageShiftDlgData *d = Create();
  ASSERT_NE(d, nullptr);
  for (const auto &c : kCases) {
    // The call below receives just the record, so the unit has to be set in the environment before
    // each case.
    setenv("TESSARO_METRIC", c.metric ? "1" : "0", 1);
    Set(d, kImageShiftFrontUDValue, c.in);
    ImageShift2MDlgFillUpBeam(&d->records[kImageShiftFrontUDValue]);
    EXPECT_EQ(Text(d, kImageShiftFrontUDValue), c.out) << c.in;
  }
  // A null record is accepted and ignored; the test passes if the call returns.
  ImageShift1MDlgFillUpBeam(nullptr);
}

}  // namespace
