// Edit fields typed into key by key, pasted into and fed by an input
// method, with the text rules of the model's customization list (or of an
// entry written here for the text types the list does not use): refused
// characters never arrive, length limits count display bytes, page lists
// keep their form, and every change that arrives reaches the owner and the
// ticket.
#include <vector>

#include <ostream>

#include "bound_test_support.h"
#include "controls/control_utils.h"

namespace boundtest {
namespace {

enum Action { kType, kRetype, kPaste, kBackspace };

struct EditCase {
  const char *name;
  const char *model;  // "Section/Dialog/Item" of the model's list, or NULL
  const char *entry;  // else the entry's body
  const char *start;  // text before the action; NULL: the record's default
  SInt16 caret;       // -1: at the end
  Action action;
  const char *input;
  const char *expected;
  bool reported;  // the owner heard of a change
};
void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }


const EditCase kCases[] = {
    // Page section of divided output: digits, at most 4.
    {"section takes digits up to its limit", "Finishing/DivideOutput/PageSection", nullptr, nullptr, -1, kRetype,
     "12a345", "1234", true},
    {"section refuses a letter", "Finishing/DivideOutput/PageSection", nullptr, nullptr, -1, kType, "x", "1", false},
    {"section keeps nothing past its limit", "Finishing/DivideOutput/PageSection", nullptr, "1234", -1, kType, "5",
     "1234", false},
    {"section paste over the limit pastes nothing", "Finishing/DivideOutput/PageSection", nullptr, "1", -1, kPaste,
     "2345", "1", false},
    {"section paste within the limit drops letters", "Finishing/DivideOutput/PageSection", nullptr, "1", -1, kPaste,
     "2b3", "123", true},
    {"section paste of letters only changes nothing", "Finishing/DivideOutput/PageSection", nullptr, "1", -1, kPaste,
     "ab", "1", false},
    {"section loses a digit to backspace", "Finishing/DivideOutput/PageSection", nullptr, "12", -1, kBackspace, "", "1",
     true},
    // Distances: digits and the permitted decimal point.
    {"distance takes a decimal point", "Finishing/ImageShift/FrontUDValue", nullptr, "", -1, kType, "12.5x", "12.5",
     true},
    // File names: anything but the forbidden characters, 31 display bytes.
    {"file name drops forbidden characters", "Imaging/ProfileManage/EditFileName", nullptr, "", -1, kType,
     "scan/2024:final", "scan2024final", true},
    {"file name forbidden characters in a paste", "Imaging/ProfileManage/EditFileName", nullptr, "ab", 1, kPaste,
     "x/y", "axyb", true},
    // Profile names: 20 display bytes, wide characters count 2.
    {"profile name counts wide characters twice", "Imaging/ProfileManage/EditProfileName", nullptr, "", -1, kType,
     "日本語のプロファイル名です", "日本語のプロファイル", true},
    {"profile name fits one wide character less", "Imaging/ProfileManage/EditProfileName", nullptr,
     "abcdefghijklmnopqrs", -1, kType, "語a", "abcdefghijklmnopqrsa", true},
    {"profile name Latin-1 letters count once", "Imaging/ProfileManage/EditProfileName", nullptr, "", -1, kType,
     "ÀÉÎÕÜàéîõüÀÉÎÕÜàéîõüÿ", "ÀÉÎÕÜàéîõüÀÉÎÕÜàéîõü", true},
    {"profile name paste within the limit", "Imaging/ProfileManage/EditProfileName", nullptr, "名前", -1, kPaste,
     "プロファイル", "名前プロファイル", true},
    {"profile name paste over the limit", "Imaging/ProfileManage/EditProfileName", nullptr, "名前", -1, kPaste,
     "プロファイル名称です", "名前", false},
    // Chapter page lists: the page-number key filter.
    {"chapter list keeps its form", "Finishing/Chapter/PageNumber", nullptr, "", -1, kType, "01,,3-5-7", "1,3-57",
     true},
    {"chapter list refuses letters", "Finishing/Chapter/PageNumber", nullptr, "", -1, kType, "1a,b2", "1,2", true},
    {"chapter list at most four digits a number", "Finishing/Chapter/PageNumber", nullptr, "", -1, kType, "123456",
     "1234", true},
    // Signed digits: the minus sign does not count and only leads.
    {"signed number with minus takes five digits", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "", -1, kType, "-123456", "-12345", true},
    {"signed number without minus takes five digits", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "", -1, kType, "123456", "12345", true},
    {"signed number refuses an inner minus", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "", -1, kType, "12-3", "123", true},
    {"signed number minus typed at the start", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "12345", 0, kType, "-", "-12345", true},
    {"signed number pasted minus after the start", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "12", -1, kPaste, "-5", "12", false},
    {"signed number pasted with minus at the start", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>MaxLength</key><integer>5</integer>"
     "</dict>",
     "", -1, kPaste, "-12345", "-12345", true},
    {"signed number forbidden minus", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>sindigit</string><key>Forbidden</key><array>"
     "<string>45</string></array></dict>",
     "", -1, kType, "-12", "12", true},
    // "default2": typed keys count display bytes, pastes UTF-16 characters.
    {"default2 typed wide characters count twice", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>default2</string><key>MaxLength</key><integer>4</integer>"
     "</dict>",
     "", -1, kType, "日本語", "日本", true},
    {"default2 paste counts characters", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>default2</string><key>MaxLength</key><integer>4</integer>"
     "</dict>",
     "", -1, kPaste, "日本語", "日本語", true},
    // No limit at all.
    {"paste without a limit is not limited", nullptr,
     "<key>TextInfo</key><dict><key>TextType</key><string>digit</string></dict>", "", -1, kPaste,
     "1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890", true},
    {"field without text rules takes everything", nullptr, "", "", -1, kType, "a/b:日本", "a/b:日本", true},
};

class EditField : public ::testing::TestWithParam<EditCase> {};

CFDictionaryRef EntryFor(const EditCase &c) {
  if (c.model == nullptr) return NewDictionary(c.entry);
  std::string path = c.model;
  const size_t a = path.find('/'), b = path.find('/', a + 1);
  return CopyModelEntry(path.substr(0, a).c_str(), path.substr(a + 1, b - a - 1).c_str(),
                        path.substr(b + 1).c_str());
}

TEST_P(EditField, TypingAndPasting) {
  const EditCase &c = GetParam();
  Session session("model");
  auto entry = tessaro::CFRef<CFDictionaryRef>::Adopt(EntryFor(c));
  ASSERT_NE(entry.get(), nullptr);
  TestWindow window;
  ControlRef field = window.Add(kControlKindEditUnicodeText, 7002);
  PDEControlData record;
  PDEControlDataInitialize(&record, 'eutx', CFSTR("PageSection"), session.ppd(), entry.get(), session);
  if (c.start) PDEControlDataSetPPDValueString(&record, tessaro::CFRef<CFStringRef>::Adopt(NewString(c.start)).get());
  Owner owner;
  owner.session = session;
  owner.textKey = CFSTR("PageSection");
  ASSERT_EQ(PDEControlDataInstallHandlers(&record, field, Owner::Callback, &owner), 0);
  ASSERT_NE(record.editText, nullptr);
  PDEControlDataUpdateControl(&record);
  const SInt16 length = static_cast<SInt16>(CFStringGetLength(record.text));
  const SInt16 caret = c.caret < 0 ? length : c.caret;
  SetEditTextSelection(field, caret, caret);

  tessaro::carbon::Window w = window.user();
  switch (c.action) {
    case kType: w.Type(7002, c.input); break;
    case kRetype: w.Retype(7002, c.input); break;
    case kPaste: w.Paste(7002, c.input); break;
    case kBackspace: w.Type(7002, ""); w.Key(kBackspaceCharCode); break;
  }
  EXPECT_EQ(w.Text(7002), c.expected);
  EXPECT_EQ(!owner.changes.empty(), c.reported);
  if (c.reported) {
    EXPECT_EQ(owner.changes.back().text, c.expected);
    EXPECT_EQ(owner.changes.back().window, window.get());
    EXPECT_EQ(session.Ticket("PageSection"), c.expected);
  } else {
    EXPECT_EQ(session.Ticket("PageSection"), "<none>");
  }
  // Nothing is left pending once the action is over.
  EXPECT_EQ(record.editText->pendingInput, 0);
  EXPECT_EQ(record.editText->pendingPaste, 0);
  EXPECT_FALSE(record.editText->changed);
  PDEControlDataUpdateSetting(&record);
  EXPECT_EQ(Shown(record.text), c.expected);
  PDEControlDataFinalize(&record);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditField, ::testing::ValuesIn(kCases), [](const auto &info) {
  std::string n;
  for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// An input method's events: committed text is validated once it is in the
// field; the yen key of the Japanese input method meets the key filter.
class InputMethod : public ::testing::Test {
 protected:
  void Bind(const char *type) {
    auto entry = tessaro::CFRef<CFDictionaryRef>::Adopt(
        NewDictionary(std::string("<key>TextInfo</key><dict><key>TextType</key><string>") + type + "</string></dict>"));
    field_ = window_.Add(kControlKindEditUnicodeText, 7002);
    PDEControlDataInitialize(&record_, 'eutx', nullptr, nullptr, entry.get(), nullptr);
    PDEControlDataInstallHandlers(&record_, field_, Owner::Callback, &owner_);
    SetKeyboardFocus(window_.get(), field_, kControlFocusNextPart);
  }
  void TearDown() override { PDEControlDataFinalize(&record_); }

  // ('text', 1) as the input method sends it; its answer.
  OSStatus Update(const char *utf8, SInt32 fixedBytes, SInt16 script, SInt16 language) {
    auto s = tessaro::CFRef<CFStringRef>::Adopt(NewString(utf8));
    std::vector<UniChar> chars(static_cast<size_t>(CFStringGetLength(s.get())));
    CFStringGetCharacters(s.get(), CFRangeMake(0, CFStringGetLength(s.get())), chars.data());
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUpdateActiveInputArea, 0, 0, &event);
    SetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText,
                      static_cast<ByteCount>(chars.size() * sizeof(UniChar)), chars.data());
    SetEventParameter(event, kEventParamTextInputSendFixLen, typeSInt32, sizeof fixedBytes,
                      &fixedBytes);
    const SInt16 sl[2] = {script, language};
    SetEventParameter(event, kEventParamTextInputSendSLRec, TESSARO_FOURCC('i', 'n', 't', 'l'), sizeof sl, sl);
    OSStatus result = SendEventToEventTarget(event, GetControlEventTarget(field_));
    ReleaseEvent(event);
    return result;
  }
  // The input method puts the committed text in and the field reports it.
  void Commit(const char *utf8) {
    auto s = tessaro::CFRef<CFStringRef>::Adopt(NewString(utf8));
    CFStringRef text = s.get();
    SetControlData(field_, 0, kControlEditTextInsertCFStringRefTag, sizeof text, &text);
    EditUnicodePostUpdateUPP proc = nullptr;
    ASSERT_EQ(GetControlData(field_, 0, kControlEditUnicodeTextPostUpdateProcTag, sizeof proc, &proc, nullptr), 0);
    ASSERT_NE(proc, nullptr);
    proc(nullptr, 0, 0, 0, field_);
  }

  TestWindow window_;
  ControlRef field_ = nullptr;
  PDEControlData record_{};
  Owner owner_;
};

TEST_F(InputMethod, CommittedTextIsValidated) {
  Bind("digit");
  EXPECT_EQ(Update("1a2", 6, 0, 0), eventNotHandledErr);  // goes on to the input method's field
  EXPECT_EQ(record_.editText->pendingInput, 6);
  EXPECT_EQ(record_.editText->inputEvents, 1);
  Commit("1a2");
  EXPECT_EQ(window_.user().Text(7002), "12");
  ASSERT_EQ(owner_.changes.size(), 1u);
  EXPECT_EQ(owner_.changes[0].text, "12");
  EXPECT_EQ(record_.editText->pendingInput, 0);
  EXPECT_EQ(record_.editText->inputEvents, 0);

  // Uncommitted input is only counted.
  EXPECT_EQ(Update("ab", 0, 1, 11), eventNotHandledErr);
  EXPECT_EQ(record_.editText->pendingInput, 0);
  EXPECT_EQ(record_.editText->inputEvents, 1);
}

TEST_F(InputMethod, JapaneseYenKeyMeetsTheKeyFilter) {
  struct {
    const char *type;
    SInt16 script, language;
    bool treatedAsKey;
  } cases[] = {{"digit", 1, 11, true}, {"default", 1, 11, true}, {"digit", 0, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    TearDown();
    owner_.changes.clear();
    Bind(c.type);
    const OSStatus answer = Update("\u00a5", 2, c.script, c.language);
    if (c.treatedAsKey) {
      EXPECT_EQ(answer, noErr);
      EXPECT_EQ(record_.editText->pendingInput, 0);
      // A refused yen sign reports nothing; an accepted one goes to the field.
      EXPECT_EQ(owner_.changes.empty(), std::string(c.type) == "digit");
    } else {
      EXPECT_EQ(answer, eventNotHandledErr);
      EXPECT_EQ(record_.editText->pendingInput, 2);
    }
  }
}

}  // namespace
}  // namespace boundtest
