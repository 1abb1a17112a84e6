// The check of an edit field at OK: results, the localized messages (a
// missing one gives none, one that does not fit its arguments gives the
// key's own text), and the caution alert the user answers.
#include <ostream>

#include "bound_test_support.h"

namespace boundtest {
namespace {

// Each row of the table becomes one test: a record is built from the row's rules and text, then
// put through the check directly and again through the function that shows the alert. Result code,
// message and alert have to agree between the two. The rules come from the model's customization
// list or from a dictionary body written in the row. A separate test covers controls that are not
// edit fields, and a null record. Both tests call UseCoreStrings before their first check.
struct CheckCase {
  const char *name;
  const char *model;  // "Section/Dialog/Item", or NULL for the entry below
  const char *entry;
  const char *text;
  const char *label;  // NULL: none
  // The number the check returns: 0 valid, 1 empty, 2 too short, 3 too long, 4 out of range, 6
  // illegal character.
  SInt32 result;
  const char *message;  // "<NULL>": none
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. A failure then prints the row's name instead of the raw bytes of the struct.
void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }


// The check stops at the first broken rule, so a row must satisfy the rules tested before the one
// it aims at: "12a" is short enough for the section's length limit, and only then is its letter
// reported. The eleven wide characters of the long profile name count 22 display bytes.
const CheckCase kCases[] = {
    {"section empty", "Finishing/DivideOutput/PageSection", nullptr, "", "page section", 1,
     "Enter the page section."},
    {"section valid", "Finishing/DivideOutput/PageSection", nullptr, "12", "page section", 0, "<NULL>"},
    {"section below its range", "Finishing/DivideOutput/PageSection", nullptr, "0", "page section", 4,
     "Enter a page section from 1 to 9999."},
    {"section with a letter", "Finishing/DivideOutput/PageSection", nullptr, "12a", "page section", 6,
     "The page section \"12a\" contains \"a\", which cannot be used."},
    {"section too long: translation does not fit", "Finishing/DivideOutput/PageSection", nullptr, "12345",
     "page section", 3, "TextMaxLengthAlert"},
    {"label missing", "Finishing/DivideOutput/PageSection", nullptr, "", nullptr, 1, "Enter the ."},
    {"chapter list empty", "Finishing/Chapter/PageNumber", nullptr, "", "chapter pages", 1,
     "Enter the chapter pages."},
    {"file name with a forbidden character", "Imaging/ProfileManage/EditFileName", nullptr, "a/b日", "file name", 6,
     "The file name \"a/b日\" contains \"/\", which cannot be used."},
    {"profile name too long in display bytes", "Imaging/ProfileManage/EditProfileName", nullptr,
     "日本語のプロファイル名", "profile name", 3, "TextMaxLengthAlert"},
    {"too short, message missing from the table", nullptr,
     "<key>TextInfo</key><dict><key>MinLength</key><integer>3</integer></dict>", "ab", "code", 2, "<NULL>"},
    {"empty, longer minimum, message missing", nullptr,
     "<key>TextInfo</key><dict><key>MinLength</key><integer>3</integer></dict>", "", "code", 1, "<NULL>"},
    {"empty digit field without minimum length is out of range", nullptr,
     "<key>MinValue</key><integer>1</integer><key>MaxValue</key><integer>99</integer>"
     "<key>TextInfo</key><dict><key>TextType</key><string>digit</string></dict>",
     "", "copies", 4, "Enter a copies from 1 to 99."},
    {"no range when both limits are 0", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>digit</string></dict>", "123456789", "n", 0, "<NULL>"},
    {"range upper bound is the larger limit", nullptr,
     "<key>MinValue</key><integer>10</integer><key>MaxValue</key><integer>5</integer>"
     "<key>TextInfo</key><dict><key>TextType</key><string>digit</string></dict>",
     "10", "n", 0, "<NULL>"},
    {"range below the smaller limit", nullptr,
     "<key>MinValue</key><integer>10</integer><key>MaxValue</key><integer>5</integer>"
     "<key>TextInfo</key><dict><key>TextType</key><string>digit</string></dict>",
     "7", "n", 4, "Enter a n from 10 to 5."},
    {"range only for digit fields", nullptr,
     "<key>MinValue</key><integer>1</integer><key>MaxValue</key><integer>9</integer>"
     "<key>TextInfo</key><dict><key>TextType</key><string>alnum</string></dict>",
     "42", "n", 0, "<NULL>"},
    {"signed number: the minus does not count", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "-12345", "shift", 0, "<NULL>"},
    {"signed number too long without minus", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "123456", "shift", 3, "TextMaxLengthAlert"},
    {"default2 counts characters", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>default2</string><key>MaxLength</key><integer>2</integer>"
     "</dict>",
     "日本", "name", 0, "<NULL>"},
    {"default counts display bytes", nullptr,
     "<key>TextInfo</key><dict><key>MaxLength</key><integer>2</integer></dict>", "日本", "name", 3,
     "TextMaxLengthAlert"},
    {"field without text rules is valid", nullptr, "", "anything/at:all", "x", 0, "<NULL>"},
};

class TextCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  // Runs once before the first row, not before each one. The test of other kinds below belongs to
  // a different suite and makes its own call.
  static void SetUpTestSuite() { UseCoreStrings(); }
};

// Gives a dictionary the caller owns and must release; the test hands it to a CFRef. A row with a
// model path never has its entry body read.
CFDictionaryRef EntryFor(const CheckCase &c) {
  if (c.model == nullptr) return NewDictionary(c.entry);
  std::string path = c.model;
  // The path needs both slashes. For "Finishing/DivideOutput/PageSection" a is 9 and b is 22, so
  // the parts are characters 0 to 8, the 12 from 10 on, and the rest from 23.
  const size_t a = path.find('/'), b = path.find('/', a + 1);
  return CopyModelEntry(path.substr(0, a).c_str(), path.substr(a + 1, b - a - 1).c_str(),
                        path.substr(b + 1).c_str());
}

TEST_P(TextCheck, ResultAndMessage) {
  const CheckCase &c = GetParam();
  auto entry = tessaro::CFRef<CFDictionaryRef>::Adopt(EntryFor(c));
  // Fatal, so that no record is initialized from a null entry.
  ASSERT_NE(entry.get(), nullptr);
  PDEControlData record;
  PDEControlDataInitialize(&record, 'eutx', nullptr, nullptr, entry.get(), nullptr);
  PDEControlDataSetPPDValueString(&record, tessaro::CFRef<CFStringRef>::Adopt(NewString(c.text)).get());
  auto label = tessaro::CFRef<CFStringRef>::Adopt(c.label ? NewString(c.label) : nullptr);
  // A marker that must not survive: the check has to overwrite it with null even when the text is
  // valid, or the comparison below would see "untouched".
  CFStringRef message = CFSTR("untouched");
  EXPECT_EQ(PDEControlDataCheckTextEx(&record, label.get(), nullptr, nullptr, &message), c.result);
  EXPECT_EQ(Shown(message), c.message);
  // The message comes back with a reference that belongs to the caller.
  if (message) CFRelease(message);
  // Without a place for the message the check returns early, and the result must be the same.
  EXPECT_EQ(PDEControlDataCheckTextEx(&record, label.get(), nullptr, nullptr, nullptr), c.result);

  // The same through the alert: shown when there is a message, answered with OK.
  tessaro::carbon::ScriptedUser user;
  // Stays empty unless the alert handler runs, which is how the last comparison detects that no
  // alert came up.
  std::string shown;
  // An answer is prepared only for rows that expect a message. A row can fail without one: "ab"
  // with a minimum of 3 gives result 2, but its message is missing from the table.
  if (std::string(c.message) != "<NULL>")
    user.AnswerAlert([&](tessaro::carbon::Alert a) {
      EXPECT_EQ(a.Type(), kAlertCautionAlert);
      // No text on the second button means that OK is the only choice.
      EXPECT_EQ(a.ButtonText(2), "");
      shown = a.Message();
      a.Press(1);
    });
  Session session(nullptr);
  // The return value follows the result alone, so a failed check without a message still gives
  // false.
  EXPECT_EQ(PDEControlDataCheckTextAndShowAlertArgument(&record, label.get(), nullptr, nullptr, session),
            c.result == 0);
  EXPECT_EQ(shown, std::string(c.message) == "<NULL>" ? "" : c.message);
  PDEControlDataFinalize(&record);
}

// The row names become test names, which must be unique within the suite. Two names that differ
// only in punctuation would collide, since both turn into the same underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextCheck, ::testing::ValuesIn(kCases), [](const auto &info) {
  std::string n;
  // The cast matters because isalnum is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Records that are no edit fields, or have no text rules, are always valid.
TEST(TextCheckOtherKinds, AlwaysValid) {
  UseCoreStrings();
  // An edit field with these rules would fail on any text shorter than three, so a result of 0
  // below comes from the kind of the record.
  auto rules = tessaro::CFRef<CFDictionaryRef>::Adopt(
      NewDictionary("<key>TextInfo</key><dict><key>MinLength</key><integer>3</integer></dict>"));
  for (OSType kind : {kControlKindPopupButton, kControlKindCheckBox, kControlKindStaticText}) {
    PDEControlData record;
    PDEControlDataInitialize(&record, kind, nullptr, nullptr, rules.get(), nullptr);
    CFStringRef message = nullptr;
    EXPECT_EQ(PDEControlDataCheckTextEx(&record, CFSTR("x"), nullptr, nullptr, &message), 0);
    EXPECT_EQ(message, nullptr);
    // No scripted user is set up here, so nothing would answer an alert.
    EXPECT_TRUE(PDEControlDataCheckTextAndShowAlertArgument(&record, CFSTR("x"), nullptr, nullptr, nullptr));
    PDEControlDataFinalize(&record);
  }
  // A null record counts as valid in both functions, and the null message pointer must not be
  // written through.
  EXPECT_EQ(PDEControlDataCheckTextEx(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(PDEControlDataCheckTextAndShowAlertArgument(nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace boundtest
