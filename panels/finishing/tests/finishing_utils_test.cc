// Length fields in millimetres and inches (typed by the scripted user, with
// the alerts it answers), the stored tenths of a millimetre, the back-side
// auto-reverse and the print-position test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "finishing_utils.h"
#include "pde.h"
#include "scripted_user.h"
#include "store/ticket_access.h"
#include "support/cf_text.h"
#include "support/core_panel.h"
#include "support/print_session.h"
#include "support/private_machine.h"

namespace {

// The signature and kFieldID together make up the ControlID that Field gives its edit control. The
// scripted user finds the field by the same pair, so both places must use these constants.
constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');
constexpr SInt32 kFieldID = 5103;

using tessaro::testsupport::Shown;

// The caller owns the result and has to release it, which the tests do by handing it to
// CFRef::Adopt. Text that is not valid UTF-8 gives NULL.
CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

// Returns an immutable property list that the caller owns, or NULL if the text cannot be parsed.
// No error object is requested, so NULL is the only sign of failure and callers have to test for
// it.
CFPropertyListRef NewPList(const std::string &xml) {
  auto data = tessaro::CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(xml.data()), static_cast<CFIndex>(xml.size())));
  return CFPropertyListCreateWithData(kCFAllocatorDefault, data.get(), 0, nullptr, nullptr);
}

// The body is the inside of a dict element, that is, alternating keys and values without the
// surrounding tags. A body that does not parse is reported with its text, but the test goes on and
// the caller receives NULL.
CFDictionaryRef NewDictionary(const std::string &body) {
  CFPropertyListRef p = NewPList("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
                                 "</dict></plist>\n");
  EXPECT_NE(p, nullptr) << body;
  return static_cast<CFDictionaryRef>(p);
}

// HOME, TESSARO_SYSROOT and TMPDIR in a private folder, and a stand-in panel
// bundle whose table "Core" is the core's own plus the range messages.
class FinishingBundle {
 public:
  static void Ready(tessaro::testsupport::PrivateMachine &machine) { MakeBundle(machine.root()); }

 private:
  static void MakeBundle(const std::string &root) {
    // The core's translations, so the test shows that they fit the arguments
    // the check gives; the range messages are the panel's own.
    std::ifstream in(std::string(FINISHING_CORE_STRINGS));
    std::stringstream core;
    core << in.rdbuf();
    // A .strings table is itself a property list, so NewPList can read it. An unreadable file
    // leaves the stream empty, and the assertion below stops the set-up before a bundle without
    // messages is put in place.
    auto table = tessaro::CFRef<CFDictionaryRef>::Adopt(static_cast<CFDictionaryRef>(NewPList(core.str())));
    ASSERT_NE(table.get(), nullptr);
    // The parsed table is immutable, so the two range messages have to be added to a mutable copy.
    // The capacity of 0 sets no limit.
    auto strings = tessaro::CFRef<CFMutableDictionaryRef>::Adopt(
        CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, table.get()));
    // The numbered arguments separate the order of the sentence from the order in the call:
    // argument 1 is the label, 2 the lower bound and 3 the upper one. With "front shift", -20.0
    // and 20.0 this becomes the text in kMmRange.
    CFDictionarySetValue(strings.get(), CFSTR("InputRangeAlertMilli"),
                         CFSTR("Enter a number from %2$@ to %3$@ mm for the %1$@."));
    CFDictionarySetValue(strings.get(), CFSTR("InputRangeAlertInch"),
                         CFSTR("Enter a number from %2$@ to %3$@ inches for the %1$@."));
    auto xml = tessaro::CFRef<CFDataRef>::Adopt(
        CFPropertyListCreateData(kCFAllocatorDefault, strings.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    ASSERT_NE(xml.get(), nullptr);

    tessaro::testsupport::StandInBundle bundle;
    bundle.name = "Finishing";
    bundle.factory = "3E9A61C4-7B2D-4F08-9C5E-A1D47F2B8E63";
    bundle.factoryFunction = "FinishingTestFactory";
    // The bytes of a CFData carry no terminating zero, so the string is built from pointer and
    // length.
    bundle.files = {
        {"English.lproj/Core.strings",
         std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()))}};
    tessaro::testsupport::UseBundleWithCore(bundle, root, "Finishing");
  }
};

// A namespace-scope constant is initialised before the tests run, which gets the environment
// registered without a main() of our own.
const ::testing::Environment *const kMachine =
    tessaro::testsupport::RegisterPrivateMachine({.name = "finishing-test"}, FinishingBundle::Ready);

// A print session without PPD; its ticket's PPD dictionary is writable.
class Session : public tessaro::testsupport::PrintSession {
 public:
  // NULL value removes the entry.
  void Set(const char *key, const char *value) const { SetTicket(key, value); }
};

// The measurement setting for one scope.
class Measuring {
 public:
  // The variable is how the unit reaches convertImageShiftValue, which has no parameter for it;
  // the check gets its unit as an argument, so tests that use both pass the same value twice. The
  // destructor removes the variable and does not restore an earlier value, so two of these scopes
  // must not overlap.
  explicit Measuring(bool metric) { setenv("TESSARO_METRIC", metric ? "1" : "0", 1); }
  ~Measuring() { unsetenv("TESSARO_METRIC"); }
};

// A distance field as the image-shift dialog has it: "digit" with the point
// and the minus sign permitted, MinValue..MaxValue in millimetres.
std::string FieldEntry(SInt32 min, SInt32 max, const std::string &extraRules = "") {
  // 46 and 45 are the character codes of the point and the minus sign. The extra rules land inside
  // TextInfo, beside TextType, so a MinLength passed here is a text rule and not a property of the
  // range. A minimum and maximum of 0 mean that no range is checked.
  return "<key>Default</key><string>0</string><key>MinValue</key><integer>" + std::to_string(min) +
         "</integer><key>MaxValue</key><integer>" + std::to_string(max) +
         "</integer><key>TextInfo</key><dict><key>TextType</key><string>digit</string>"
         "<key>Permitted</key><array><integer>46</integer><integer>45</integer></array>" +
         extraRules + "</dict>";
}

// A window with one edit field bound to a record.
class Field {
 public:
  // Builds the chain from control to record: the window is shown, the control gets its ID, the
  // record is initialised from the entry, and the handlers are installed before the first update
  // copies the empty text to the control. The settings dictionary is released when the constructor
  // ends, although the record is used long after that.
  explicit Field(const std::string &entry) {
    Rect bounds = {100, 100, 400, 500};
    // Fatal assertions cannot be used in a constructor, so a failure here is only recorded. This
    // is why the destructor tests window_ before disposing of it.
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window_), 0);
    ShowWindow(window_);  // the scripted user acts only on shown windows
    Rect fieldBounds = {10, 10, 30, 200};
    EXPECT_EQ(TessaroCreateControl(window_, kControlKindEditUnicodeText, &fieldBounds, &control_), 0);
    ControlID id = {kSignature, kFieldID};
    SetControlID(control_, &id);
    auto settings = tessaro::CFRef<CFDictionaryRef>::Adopt(NewDictionary(entry));
    PDEControlDataInitialize(&record_, kControlKindEditUnicodeText, CFSTR("FrontUDValue"), nullptr, settings.get(),
                             nullptr);
    PDEControlDataSetPPDValueString(&record_, CFSTR(""));
    // The handlers receive the address of record_, so the record must stay where it is for as long
    // as they are installed.
    PDEControlDataInstallHandlers(&record_, control_, &Field::Changed, nullptr);
    PDEControlDataUpdateControl(&record_);
  }
  // The record is finalised first, while the control on which its handlers were installed still
  // exists. Disposing of the window takes the control with it.
  ~Field() {
    PDEControlDataFinalize(&record_);
    if (window_) DisposeWindow(window_);
  }
  // A copy would dispose of the same window twice, and its record would not be the one the
  // handlers know.
  Field(const Field &) = delete;
  Field &operator=(const Field &) = delete;

  // The text goes through the control and its key filter, and is then taken over into the record.
  // The check reads the record, so without the second step it could see the old text.
  void Type(const std::string &text) {
    user().Type(kFieldID, text);
    PDEControlDataUpdateSetting(&record_);
  }
  // As a stored value is loaded: without the key filter.
  void Load(const std::string &text) {
    // The opposite direction to Type: the record is set first and the control follows. Text the
    // key filter might hold back, such as "1a", can reach the check this way.
    auto s = tessaro::CFRef<CFStringRef>::Adopt(NewString(text));
    PDEControlDataSetPPDValueString(&record_, s.get());
    PDEControlDataUpdateControl(&record_);
  }
  tessaro::carbon::Window user() const { return tessaro::carbon::Window(window_, kSignature); }
  PDEControlData *record() { return &record_; }
  std::string FieldText() const { return user().Text(kFieldID); }
  std::string RecordText() const { return Shown(record_.text); }

 private:
  // Keeps the record in step when the control reports a change. It has to be static because it is
  // passed as a plain function pointer, and it works only on the record handed to it.
  static OSStatus Changed(void *, WindowRef, PDEControlData *record, EventRef, SInt32) {
    PDEControlDataUpdateSetting(record);
    return noErr;
  }
  WindowRef window_ = nullptr;
  ControlRef control_ = nullptr;
  PDEControlData record_ = {};
};

// Runs the check; the alert (if any) is answered with OK and its message
// returned ("" when none was shown).
std::string Validate(PDEControlData *record, bool metric, bool expectAlert, bool *valid,
                     CFStringRef label = CFSTR("front shift")) {
  tessaro::carbon::ScriptedUser user;
  std::string shown;
  // The answer has to be in place before the check is called, because the alert appears and is
  // answered inside that call. The lambda writes to shown by reference, so shown must live until
  // the check has returned.
  if (expectAlert)
    user.AnswerAlert([&](tessaro::carbon::Alert a) {
      EXPECT_EQ(a.Type(), kAlertCautionAlert);
      EXPECT_EQ(a.ButtonText(2), "");  // OK only
      shown = a.Message();
      a.Press(kAlertStdAlertOKButton);
    });
  Session session;
  *valid = FinishingControlDataValidationArgument(record, nullptr, label, metric, session);
  // Counting in both cases catches an alert nobody expected as well as a refusal that shows two
  // alerts in a row.
  EXPECT_EQ(user.AlertsSeen().size(), expectAlert ? 1u : 0u);
  return shown;
}

// ---- Typed lengths: check, field text and stored value --------------------------------------
struct EntryCase {
  const char *name;
  bool metric;
  SInt32 min, max;       // millimetres
  const char *typed;
  bool valid;
  const char *fieldAfter;  // the field's text after the check
  const char *alert;       // "" none
  const char *stored;      // convertImageShiftValue of the checked text; NULL: not checked
};
// googletest finds this overload through the type of the argument and prints the case name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.name; }

const char kMmRange[] = "Enter a number from -20.0 to 20.0 mm for the front shift.";
const char kInchRange[] = "Enter a number from -0.78 to 0.79 inches for the front shift.";

// A wrong form and a value out of range give the same message: "1.25" lies inside -20..20 but has
// one decimal too many for millimetres. An accepted text is only completed, "5." to "5.0", while a
// refused one stays as typed. Empty text counts as 0, so it passes in -20..20 and fails in 1..50.
// The upper bound is the larger of the two values, so 10 and 5 leave only 10. In inches, 0.79 is
// 200.66 tenths of a millimetre and is stored as 201.
const EntryCase kEntries[] = {
    // Millimetres, one decimal.
    {"mm upper bound", true, -20, 20, "20.0", true, "20.0", "", "200"},
    {"mm lower bound", true, -20, 20, "-20", true, "-20", "", "-200"},
    {"mm inside", true, -20, 20, "12.5", true, "12.5", "", "125"},
    {"mm one tenth", true, -20, 20, "0.1", true, "0.1", "", "1"},
    {"mm two decimals", true, -20, 20, "20.05", false, "20.05", kMmRange, nullptr},
    {"mm two decimals inside the range", true, -20, 20, "1.25", false, "1.25", kMmRange, nullptr},
    {"mm two points", true, -20, 20, "1.2.3", false, "1.2.3", kMmRange, nullptr},
    {"mm just below", true, -20, 20, "-20.1", false, "-20.1", kMmRange, nullptr},
    {"mm just above", true, -20, 20, "20.1", false, "20.1", kMmRange, nullptr},
    {"mm trailing point completed", true, -20, 20, "5.", true, "5.0", "", "50"},
    {"mm leading point completed", true, -20, 20, ".5", true, "0.5", "", "5"},
    {"mm negative trailing point", true, -20, 20, "-5.", true, "-5.0", "", "-50"},
    {"mm malformed keeps its text", true, -20, 20, "5.25.", false, "5.25.", kMmRange, nullptr},
    {"mm lone minus", true, -20, 20, "-", false, "-", kMmRange, nullptr},
    {"mm minus inside the number", true, -20, 20, "5-3", false, "5-3", kMmRange, nullptr},
    {"mm empty is zero", true, -20, 20, "", true, "", "", "0"},
    {"mm empty outside a positive range", true, 1, 50, "", false, "", "Enter a number from 1.0 to 50.0 mm for the front shift.",
     nullptr},
    {"mm range upper is the larger bound", true, 10, 5, "10", true, "10", "", "100"},
    {"mm inverted range refuses below", true, 10, 5, "7", false, "7",
     "Enter a number from 10.0 to 10.0 mm for the front shift.", nullptr},
    {"mm no range when both are 0", true, 0, 0, "123.456", true, "123.456", "", nullptr},
    // Inches, two decimals; the bounds are -0.78 and 0.79 (truncated toward zero).
    {"inch upper bound", false, -20, 20, "0.79", true, "0.79", "", "201"},
    {"inch lower bound", false, -20, 20, "-0.78", true, "-0.78", "", "-198"},
    {"inch above", false, -20, 20, "0.80", false, "0.80", kInchRange, nullptr},
    {"inch below", false, -20, 20, "-0.79", false, "-0.79", kInchRange, nullptr},
    {"inch three decimals", false, -20, 20, "0.125", false, "0.125", kInchRange, nullptr},
    {"inch two decimals allowed", false, -20, 20, "0.05", true, "0.05", "", "13"},
    {"inch one decimal", false, -20, 20, "0.5", true, "0.5", "", "127"},
    {"inch trailing point", false, -20, 20, "0.", true, "0.0", "", "0"},
    {"inch leading point", false, -20, 20, ".25", true, "0.25", "", "64"},
    {"inch wide range", false, 0, 300, "11.81", true, "11.81", "", "3000"},
    {"inch wide range bound", false, 0, 300, "11.82", false, "11.82",
     "Enter a number from 0.00 to 11.81 inches for the front shift.", nullptr},
};

class LengthEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(LengthEntry, CheckFieldAndStoredValue) {
  const EntryCase &c = GetParam();
  Measuring measuring(c.metric);
  Field field(FieldEntry(c.min, c.max));
  field.Type(c.typed);
  // Fatal, because the later expectations describe exactly this text and would mislead if a
  // character had been dropped on the way.
  ASSERT_EQ(field.RecordText(), c.typed) << "the key filter changed the typed text";
  bool valid = false;
  EXPECT_EQ(Validate(field.record(), c.metric, *c.alert != '\0', &valid), c.alert);
  EXPECT_EQ(valid, c.valid);
  // The record and the control are compared separately. A completed text such as "5.0" has to
  // arrive in both, or the user would see something other than what is stored.
  EXPECT_EQ(field.RecordText(), c.fieldAfter);
  EXPECT_EQ(field.FieldText(), c.fieldAfter);
  // The conversion takes the text as the check left it, so a typed ".5" is converted as "0.5". No
  // direction is passed, so the sign is the one that was typed.
  if (c.stored) {
    auto stored = tessaro::CFRef<CFStringRef>::Adopt(
        convertImageShiftValue(field.record()->text, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Shown(stored.get()), c.stored);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LengthEntry, ::testing::ValuesIn(kEntries), [](const auto &info) {
  std::string n;
  // Test names may hold only letters, digits and underscores, so "mm one tenth" becomes
  // mm_one_tenth. Names must stay different after this replacement. The cast matters because
  // isalnum is undefined for negative char values.
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Every entry the range allows is stored as tenths of a millimetre that read
// back as the same entry in its unit, in both directions of the shift.
TEST(LengthStorage, EveryEntryReadsBack) {
  struct Mode {
    bool metric;
    int lo, hi;          // steps of the range -20 mm .. 20 mm
    double perStep;      // tenths of a millimetre per step
    const char *format;  // the entry as typed
    double scale;        // entry units per step
  };
  // The ranges are counted in whole steps: 200 steps of 0.1 mm are 20 mm, and one step of 0.01
  // inch is 2.54 tenths of a millimetre. The inch limits -78 and 79 are the uneven bounds from
  // kInchRange.
  const Mode modes[] = {{true, -200, 200, 1.0, "%.1f", 0.1}, {false, -78, 79, 2.54, "%.2f", 0.01}};
  for (const Mode &m : modes) {
    Measuring measuring(m.metric);
    // An integer counter with one multiplication per entry keeps rounding errors from adding up
    // over the range.
    for (int i = m.lo; i <= m.hi; ++i) {
      char typed[32];
      std::snprintf(typed, sizeof typed, m.format, i * m.scale);
      auto text = tessaro::CFRef<CFStringRef>::Adopt(NewString(typed));
      auto down = tessaro::CFRef<CFStringRef>::Adopt(
          convertImageShiftValue(text.get(), CFSTR("Down"), nullptr, nullptr, nullptr));
      auto up = tessaro::CFRef<CFStringRef>::Adopt(
          convertImageShiftValue(text.get(), CFSTR("Up"), nullptr, nullptr, nullptr));
      const long stored = std::strtol(Shown(down.get()).c_str(), nullptr, 10);
      // Rounding to the nearest tenth may move the value by half a tenth at most; the small extra
      // allows for floating-point error. For 0.05 inch the exact value is 12.7 and the stored one
      // 13, which is 0.3 off.
      EXPECT_LE(std::fabs(stored - i * m.perStep), 0.5 + 1e-9) << typed;
      EXPECT_EQ(Shown(up.get()), stored == 0 ? "0" : std::to_string(-stored)) << typed;
      char back[32];
      // Half a tenth of a millimetre is about 0.002 inch, less than half of the last decimal, so
      // formatting brings back the entry. 0.05 inch is stored as 13, read as 0.0512 and printed as
      // "0.05".
      std::snprintf(back, sizeof back, m.format, m.metric ? stored / 10.0 : stored / 10.0 / 25.4);
      EXPECT_STREQ(back, typed) << "stored " << stored;
    }
  }
}

// ---- Refusals before the range: length and characters -----------------------------------------
struct RefusalCase {
  const char *name;
  std::string entry;
  std::string loaded;  // the field's text as loaded (not typed)
  CFStringRef label;
  bool valid;
  const char *alert;
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

// The cases fix the order of the steps: length, then characters, then range. With a minimum length
// of 3, "a" is refused for its length and the letter is not mentioned; without that rule "1a" is
// refused for the letter. The range counts only for fields of type "digit", so "99" passes 1..5 in
// an "alnum" field, and so does "abc" where there are no text rules. A number of 300 digits ends
// in the range message.
const RefusalCase kRefusals[] = {
    {"empty with a minimum length", FieldEntry(-20, 20, "<key>MinLength</key><integer>1</integer>"), "",
     CFSTR("front shift"), false, "Enter the front shift."},
    {"label defaults to nothing", FieldEntry(-20, 20, "<key>MinLength</key><integer>1</integer>"), "", nullptr,
     false, "Enter the ."},
    {"too short counts display bytes", FieldEntry(-20, 20, "<key>MinLength</key><integer>3</integer>"), "12",
     CFSTR("front shift"), false, "Enter the front shift."},
    {"letter refused before the range", FieldEntry(-20, 20), "1a", CFSTR("front shift"), false,
     "The front shift \"1a\" contains \"a\", which cannot be used."},
    {"a letter in a field without range", FieldEntry(0, 0), "x5", CFSTR("front shift"), false,
     "The front shift \"x5\" contains \"x\", which cannot be used."},
    {"a length stops at the first step", FieldEntry(-20, 20, "<key>MinLength</key><integer>3</integer>"), "a",
     CFSTR("front shift"), false, "Enter the front shift."},
    {"an unreadably long number", FieldEntry(-20, 20), std::string(300, '1'), CFSTR("front shift"), false,
     kMmRange},
    {"no text rules: any text", "<key>MinValue</key><integer>1</integer><key>MaxValue</key><integer>5</integer>",
     "abc", CFSTR("front shift"), true, ""},
    {"range only for digit fields",
     "<key>MinValue</key><integer>1</integer><key>MaxValue</key><integer>5</integer>"
     "<key>TextInfo</key><dict><key>TextType</key><string>alnum</string></dict>",
     "99", CFSTR("front shift"), true, ""},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, OneAlertAndTheResult) {
  const RefusalCase &c = GetParam();
  Measuring measuring(true);
  Field field(c.entry);
  // Loaded and not typed, so that the unwanted characters are still there when the check runs.
  field.Load(c.loaded);
  bool valid = false;
  EXPECT_EQ(Validate(field.record(), true, *c.alert != '\0', &valid, c.label), c.alert);
  EXPECT_EQ(valid, c.valid);
  EXPECT_EQ(field.RecordText(), c.loaded) << "a refusal or a text check never rewrites the field";
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, ::testing::ValuesIn(kRefusals), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(LengthCheck, OtherRecordsAreValid) {
  bool valid = false;
  EXPECT_EQ(Validate(nullptr, true, false, &valid), "");
  EXPECT_TRUE(valid);
  // An empty edit field with these rules would be refused for its length. Popup buttons and static
  // text must pass all the same, which shows that the kind of control decides before the rules are
  // looked at.
  auto rules = tessaro::CFRef<CFDictionaryRef>::Adopt(
      NewDictionary(FieldEntry(1, 5, "<key>MinLength</key><integer>3</integer>")));
  for (OSType kind : {kControlKindPopupButton, kControlKindStaticText}) {
    PDEControlData record = {};
    PDEControlDataInitialize(&record, kind, nullptr, nullptr, rules.get(), nullptr);
    EXPECT_EQ(Validate(&record, false, false, &valid), "");
    EXPECT_TRUE(valid);
    PDEControlDataFinalize(&record);
  }
}

// ---- Back-side auto-reverse --------------------------------------------------------------------
const char kSection[] =
    "<key>BackAutoReverseSetting</key><dict>"
    "<key>BindingKey</key><string>Binding</string>"
    "<key>UDShift</key><array>"
    "<dict><key>Key</key><string>TopBinding</string><key>Reverse</key><true/></dict>"
    "<dict><key>Key</key><string>LeftBinding</string><key>Reverse</key><false/></dict>"
    "<string>not a dictionary</string>"
    "<dict><key>Key</key><string>topbinding</string><key>Reverse</key><false/></dict>"
    "<dict><key>Key</key><string>BottomBinding</string><key>Reverse</key><true/></dict>"
    "</array>"
    "<key>LRShift</key><array>"
    "<dict><key>Key</key><string>LeftBinding</string><key>Reverse</key><true/></dict>"
    "<dict><key>Key</key><string>RightBinding</string></dict>"
    "</array></dict>";

class BackAuto : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dictionary is released when SetUp returns, so each test works with a record that has
    // outlived its source.
    auto section = tessaro::CFRef<CFDictionaryRef>::Adopt(NewDictionary(kSection));
    ASSERT_EQ(UtilFinishing_SetupBackAutoSettings(&record_, section.get()), 0);
  }
  // TearDown runs even when SetUp has failed, so clearing also has to succeed on a record that was
  // never filled.
  void TearDown() override { EXPECT_EQ(UtilFinishing_ClearBackAutoSettings(&record_), 1); }
  BackAutoReverseSetting record_ = {};
};

TEST_F(BackAuto, ReadsBothListsAndOwnsWhatItKeeps) {
  // The section is gone: what the record keeps must still be readable.
  EXPECT_TRUE(record_.present);
  EXPECT_EQ(Shown(record_.bindingKey), "Binding");
  // The array element that is a plain string still takes a place, so entries keep the index they
  // have in the section.
  ASSERT_EQ(record_.udCount, 5);
  EXPECT_EQ(Shown(record_.udItems[0].key), "TopBinding");
  EXPECT_TRUE(record_.udItems[0].reverse);
  EXPECT_EQ(record_.udItems[2].key, nullptr);  // not a dictionary: empty entry
  EXPECT_FALSE(record_.udItems[2].reverse);
  ASSERT_EQ(record_.lrCount, 2);
  EXPECT_FALSE(record_.lrItems[1].reverse);  // no "Reverse"
}

struct ReverseCase {
  const char *name;
  const char *binding;    // NULL: none in the ticket
  const char *autoSetup;  // NULL: none
  const char *shiftKey;
  bool reversed;
};
void PrintTo(const ReverseCase &c, std::ostream *os) { *os << c.name; }

// "TopBinding" is listed first with true and later as "topbinding" with false; case is ignored and
// the last match counts, so there is no reversal. The shift key selects the list: "RightBinding"
// stands only under LRShift and has no effect on BackUDShift. Without a BackAutoSetup entry the
// feature is on, and "false" turns it off.
const ReverseCase kReverse[] = {
    {"later entry wins, case ignored", "TopBinding", nullptr, "BackUDShift", false},
    {"listed binding reverses", "BottomBinding", nullptr, "BackUDShift", true},
    {"binding compared ignoring case", "bottombinding", nullptr, "backudshift", true},
    {"left/right list", "LeftBinding", nullptr, "BackLRShift", true},
    {"left/right entry without flag", "RightBinding", nullptr, "BackLRShift", false},
    {"front side never", "BottomBinding", nullptr, "FrontUDShift", false},
    {"front side never, any case", "LeftBinding", nullptr, "frontlrshift", false},
    {"binding not listed", "RightBinding", nullptr, "BackUDShift", false},
    {"no binding in the ticket", nullptr, nullptr, "BackUDShift", false},
    {"auto setup off", "BottomBinding", "false", "BackUDShift", false},
    {"auto setup on", "BottomBinding", "True", "BackUDShift", true},
    {"other key", "BottomBinding", nullptr, "BackUDValue", false},
};

// BackAuto already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class Reverse : public BackAuto, public ::testing::WithParamInterface<ReverseCase> {};

TEST_P(Reverse, IsBackAutoAndMirroredDirection) {
  const ReverseCase &c = GetParam();
  Session session;
  session.Set("Binding", c.binding);
  session.Set("BackAutoSetup", c.autoSetup);
  auto key = tessaro::CFRef<CFStringRef>::Adopt(NewString(c.shiftKey));
  EXPECT_EQ(UtilFinishing_IsBackAutoSettings(session, &record_, key.get()), c.reversed);
  const bool ud = std::string(c.shiftKey).find("UD") != std::string::npos ||
                  std::string(c.shiftKey).find("ud") != std::string::npos;
  // The names are matched with their case, so "up" stays as it is even when the binding reverses,
  // and so does a word that is no direction. All four directions are mirrored for either shift
  // key, whatever its axis.
  const char *from[] = {"Up", "Down", "Left", "Right", "up", "Centre"};
  const char *mirrored[] = {"Down", "Up", "Right", "Left", "up", "Centre"};
  for (size_t i = 0; i < 6; ++i) {
    auto d = tessaro::CFRef<CFStringRef>::Adopt(NewString(from[i]));
    EXPECT_EQ(Shown(convertImageShiftRadioValue(d.get(), session, &record_, key.get())),
              c.reversed ? mirrored[i] : from[i]);
  }
  // The stored back value: 2.5 mm up is -25, mirrored 25.
  Measuring measuring(true);
  // Up and Left both store a negative value, so the same pair of results serves both axes.
  // Mirroring changes the direction before the sign is chosen.
  auto v = tessaro::CFRef<CFStringRef>::Adopt(
      convertImageShiftValue(CFSTR("2.5"), ud ? CFSTR("Up") : CFSTR("Left"), session, &record_, key.get()));
  EXPECT_EQ(Shown(v.get()), c.reversed ? "25" : "-25");
}

INSTANTIATE_TEST_SUITE_P(Cases, Reverse, ::testing::ValuesIn(kReverse), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(BackAutoSetup, MissingPartsGiveNoReversal) {
  Session session;
  // The ticket holds a binding in every case, so a false answer below comes from the record and
  // not from an empty ticket.
  session.Set("Binding", "TopBinding");
  struct {
    const char *section;  // NULL: no section at all
    bool present;
  } cases[] = {
      {nullptr, false},
      {"<key>Other</key><string>x</string>", false},
      {"<key>BackAutoReverseSetting</key><string>not a dictionary</string>", false},
      {"<key>BackAutoReverseSetting</key><dict/>", true},
      {"<key>BackAutoReverseSetting</key><dict><key>UDShift</key><array/><key>LRShift</key><string>x</string></dict>",
       true},
  };
  for (const auto &c : cases) {
    BackAutoReverseSetting record = {};
    auto section = tessaro::CFRef<CFDictionaryRef>::Adopt(c.section ? NewDictionary(c.section) : nullptr);
    EXPECT_EQ(UtilFinishing_SetupBackAutoSettings(&record, section.get()), 0);
    // The flag says only that the section is a dictionary. An empty one counts as present,
    // although it holds no entries and reverses nothing.
    EXPECT_EQ(record.present, c.present) << (c.section ? c.section : "none");
    EXPECT_EQ(record.udCount, 0);
    EXPECT_EQ(record.udItems, nullptr);
    EXPECT_EQ(record.lrCount, 0);
    EXPECT_FALSE(UtilFinishing_IsBackAutoSettings(session, &record, CFSTR("BackUDShift")));
    EXPECT_EQ(UtilFinishing_ClearBackAutoSettings(&record), 1);
  }
  EXPECT_EQ(UtilFinishing_SetupBackAutoSettings(nullptr, nullptr), -50);
  EXPECT_EQ(UtilFinishing_ClearBackAutoSettings(nullptr), 1);
  // Both outputs start with values that cannot be right, so the test shows that they are
  // overwritten even when there is no dictionary to read. The made-up pointer is only compared,
  // not followed.
  SInt32 count = 7;
  BackAutoReverseEntry *list = reinterpret_cast<BackAutoReverseEntry *>(&count);
  EXPECT_EQ(UtilFinishing_SetupBindingSetting(nullptr, CFSTR("UDShift"), &count, &list), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(UtilFinishing_SetupBindingSetting(nullptr, CFSTR("UDShift"), nullptr, &list), -50);
  BackAutoReverseSetting present = {};
  present.present = true;
  EXPECT_FALSE(UtilFinishing_IsBackAutoSettings(nullptr, &present, CFSTR("BackUDShift")));
  EXPECT_FALSE(UtilFinishing_IsBackAutoSettings(session, nullptr, CFSTR("BackUDShift")));
  EXPECT_FALSE(UtilFinishing_IsBackAutoSettings(session, &present, nullptr));
}

// ---- Shift values into the ticket --------------------------------------------------------------
struct ShiftCase {
  const char *name;
  bool metric;
  const char *text;       // NULL: none
  const char *direction;  // NULL: none
  const char *stored;     // "<NULL>": no result
};
void PrintTo(const ShiftCase &c, std::ostream *os) { *os << c.name; }

// The direction sets the sign: Up and Left make the value negative, anything else leaves it,
// including "up" in lower case. Inches are multiplied by 254 and rounded, halves away from zero:
// 0.25 gives 63.5 and is stored as 64. Zero is written without a minus sign. Text without a
// leading number gives "0", whereas no text at all gives no result.
const ShiftCase kShifts[] = {
    {"mm up is negative", true, "2.5", "Up", "-25"},
    {"mm down", true, "2.5", "Down", "25"},
    {"mm left is negative", true, "20.0", "Left", "-200"},
    {"mm right", true, "0.1", "Right", "1"},
    {"direction case counts", true, "2.5", "up", "25"},
    {"zero is never negative", true, "0", "Left", "0"},
    {"negative zero is zero", true, "-0.0", "Down", "0"},
    {"inch one down", false, "1", "Down", "254"},
    {"inch rounds to nearest", false, "0.05", "Left", "-13"},
    {"inch half a tenth", false, "0.25", "Up", "-64"},
    {"inch without direction", false, "0.79", nullptr, "201"},
    {"leading number only", true, "3.5mm", "Down", "35"},
    {"no number", true, "abc", "Down", "0"},
    {"no text", true, nullptr, "Up", "<NULL>"},
};

class ShiftValue : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftValue, Stored) {
  const ShiftCase &c = GetParam();
  Measuring measuring(c.metric);
  auto text = tessaro::CFRef<CFStringRef>::Adopt(c.text ? NewString(c.text) : nullptr);
  auto direction = tessaro::CFRef<CFStringRef>::Adopt(c.direction ? NewString(c.direction) : nullptr);
  // No ticket and no record are passed, so nothing can mirror the direction and the sign follows
  // from the case alone.
  auto stored = tessaro::CFRef<CFStringRef>::Adopt(
      convertImageShiftValue(text.get(), direction.get(), nullptr, nullptr, CFSTR("FrontUDShift")));
  EXPECT_EQ(Shown(stored.get()), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShiftValue, ::testing::ValuesIn(kShifts), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(ShiftValueText, UnreadableTextComesBackAsACopy) {
  // Unlike "abc", which is stored as 0, a number this long is handed back unchanged. "Up" adds no
  // minus sign to it either.
  const std::string longText(300, '5');
  auto text = tessaro::CFRef<CFStringRef>::Adopt(NewString(longText));
  auto stored =
      tessaro::CFRef<CFStringRef>::Adopt(convertImageShiftValue(text.get(), CFSTR("Up"), nullptr, nullptr, nullptr));
  EXPECT_EQ(Shown(stored.get()), longText);
}

// ---- Print position ------------------------------------------------------------------------------
TEST(PrintPosition, OffOnlyWhenAbsentOrExactlyOff) {
  // The value is compared exactly: another case or a trailing blank means that the position is not
  // off. An absent entry counts as off.
  struct {
    const char *value;  // NULL: absent
    bool off;
  } cases[] = {{nullptr, true}, {"Off", true}, {"off", false}, {"OFF", false}, {"On", false}, {"Off ", false}};
  Session session;
  for (const auto &c : cases) {
    session.Set("PrintPosition", c.value);
    EXPECT_EQ(IsPrintPositionOff(session), c.off) << (c.value ? c.value : "absent");
  }
  // A value that is not a string does not count as "Off" either. The constant serves only as some
  // number, and it is written straight to the dictionary because Session::Set takes text only.
  auto number = tessaro::CFRef<CFNumberRef>::Adopt(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &kFieldID));
  CFDictionarySetValue(GetPPDDict(session), CFSTR("PrintPosition"), number.get());
  EXPECT_FALSE(IsPrintPositionOff(session));
  EXPECT_TRUE(IsPrintPositionOff(nullptr));  // no ticket
}

}  // namespace
