// The record without its control: what the customization list and the PPD
// make of it, the conversions between values and choice keywords, the hide
// lists and the Boolean loaders, and bad input.
#include <cups/ppd.h>

#include <cctype>

#include <ostream>

#include "bound_test_support.h"

namespace boundtest {
namespace {

// One row of the initialization test: what goes into PDEControlDataInitialize and what the record
// must hold afterwards. defaultValue and value can differ: text kinds may carry a numeric default,
// but their value stays 0.
struct InitCase {
  const char *name;
  OSType kind;
  const char *keyword;
  const char *entry;  // body of the customization entry; NULL: no entry
  SInt32 defaultValue;
  SInt32 value;
  const char *defaultText;  // "<NULL>" for none
  const char *valueString;  // PDEControlDataGetPPDValueString
  bool enabled;
  // Both are 0 when the entry gives no limits.
  SInt32 minimum, maximum;
};
void PrintTo(const InitCase &c, std::ostream *os) { *os << c.name; }


// Binding has the choices Left, Right and Top as items 1, 2 and 3, with Right as the PPD default.
// A Default in the entry is tried as a choice keyword first and then as a number counted from 0,
// so "2" means item 3 and 0 means item 1. If neither fits, as with "Middle", the result is item 1
// and not the PPD default. Check boxes reduce the choice to 0 or 1: Best has index 2 in Quality,
// gives 1, and reads back as Normal, the choice with index 1.
const InitCase kInitCases[] = {
    {"popup takes the PPD default", 'popb', "Binding", nullptr, 2, 2, "<NULL>", "Right", true, 0, 0},
    {"popup default by choice keyword, any case", 'popb', "Binding", "<key>Default</key><string>top</string>", 3, 3,
     "top", "Top", true, 0, 0},
    {"popup default names no choice and no number: first item", 'popb', "Binding",
     "<key>Default</key><string>Middle</string>", 1, 1, "Middle", "Left", true, 0, 0},
    {"popup default as a number string is an index", 'popb', "Binding", "<key>Default</key><string>2</string>", 3, 3,
     "2", "Top", true, 0, 0},
    {"popup default as a number", 'popb', "Binding", "<key>Default</key><integer>0</integer>", 1, 1, "<NULL>", "Left",
     true, 0, 0},
    {"radio group like a popup", 'rgrp', "Binding", "<key>Default</key><string>Left</string>", 1, 1, "Left", "Left",
     true, 0, 0},
    {"check box off by the PPD default", 'cbox', "Staple", nullptr, 0, 0, "<NULL>", "False", true, 0, 0},
    {"check box on by the PPD default", 'cbox', "Punch", nullptr, 1, 1, "<NULL>", "True", true, 0, 0},
    {"check box on from a Boolean default", 'cbox', "Staple", "<key>Default</key><true/>", 1, 1, "<NULL>", "True",
     true, 0, 0},
    {"check box: any choice but the first is on", 'cbox', "Quality", "<key>Default</key><string>Best</string>", 1, 1,
     "Best", "Normal", true, 0, 0},
    {"check box without option", 'cbox', "NoSuchOption", "<key>Default</key><integer>7</integer>", 1, 1, "<NULL>",
     "<NULL>", true, 0, 0},
    {"disabled, limits as numbers and strings", 'popb', "Binding",
     "<key>Enable</key><false/><key>MinValue</key><string>5</string><key>MaxValue</key><integer>90</integer>", 2, 2,
     "<NULL>", "Right", false, 5, 90},
    {"Enable of another type is ignored", 'popb', "Binding", "<key>Enable</key><string>NO</string>", 2, 2, "<NULL>",
     "Right", true, 0, 0},
    {"edit text without default is empty", 'eutx', nullptr, "<key>MaxValue</key><integer>9</integer>", 0, 0, "", "",
     true, 0, 9},
    {"edit text default string", 'eutx', "Binding", "<key>Default</key><string>25</string>", 25, 0, "25", "25", true,
     0, 0},
    {"edit text with a number default keeps no text", 'eutx', nullptr, "<key>Default</key><integer>3</integer>", 3, 0,
     "<NULL>", "", true, 0, 0},
    {"static text converts nothing", 'stxt', "Binding", "<key>Default</key><string>Top</string>", 2, 0, "Top",
     "<NULL>", true, 0, 0},
};

class InitFromCustomization : public ::testing::TestWithParam<InitCase> {};

// Initializes a record from one row and compares it without ever binding a control, so everything
// seen comes from the kind, the PPD and the entry.
TEST_P(InitFromCustomization, DefaultsValuesAndLimits) {
  const InitCase &c = GetParam();
  Session session("bound.ppd");
  // A row without a keyword or an entry passes null on, which Initialize has to accept.
  auto keyword = tessaro::CFRef<CFStringRef>::Adopt(c.keyword ? NewString(c.keyword) : nullptr);
  auto entry = tessaro::CFRef<CFDictionaryRef>::Adopt(c.entry ? NewDictionary(c.entry) : nullptr);
  PDEControlData record;
  ASSERT_EQ(PDEControlDataInitialize(&record, c.kind, keyword.get(), session.ppd(), entry.get(), session), 0);
  EXPECT_EQ(record.defaultValue, c.defaultValue);
  EXPECT_EQ(record.value, c.value);
  EXPECT_EQ(Shown(record.defaultText), c.defaultText);
  // Checks the way back from value to keyword. Text kinds return their text instead, and static
  // text returns nothing.
  EXPECT_EQ(Shown(PDEControlDataGetPPDValueString(&record)), c.valueString);
  EXPECT_EQ(record.enabled, c.enabled);
  EXPECT_EQ(record.minimum, c.minimum);
  EXPECT_EQ(record.maximum, c.maximum);
  EXPECT_EQ(record.control, nullptr);
  // The choice kinds name their option; the others may too, but convert nothing.
  EXPECT_EQ(Shown(PDEControlDataGetPPDKeyString(&record)), record.option ? c.keyword : "<NULL>");
  PDEControlDataFinalize(&record);
  // Finalize must clear the pointers as well as release them, so that a finalized record holds no
  // dangling reference.
  EXPECT_EQ(record.option, nullptr);
  EXPECT_EQ(record.text, nullptr);
  EXPECT_EQ(record.defaultText, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, InitFromCustomization, ::testing::ValuesIn(kInitCases),
                         [](const auto &info) {
                           std::string n;
                           // Test names allow no spaces or punctuation, so each such character
                           // becomes '_'; the names in the table must still differ after that.
                           for (const char *p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// The model's own entries: the divide-output field's limits and rules, and
// the default switches of the Finishing dialogs.
TEST(ModelCustomization, FinishingDialogEntries) {
  // Reads real entries of the model's customization list, so a change to that list can make this
  // test fail without any change in the code.
  Session session("model");
  auto entry = tessaro::CFRef<CFDictionaryRef>::Adopt(CopyModelEntry("Finishing", "DivideOutput", "PageSection"));
  ASSERT_NE(entry.get(), nullptr);
  PDEControlData field;
  PDEControlDataInitialize(&field, 'eutx', CFSTR("PageSection"), session.ppd(), entry.get(), session);
  // Stops before the rules are read through this pointer.
  ASSERT_NE(field.textRules, nullptr);
  EXPECT_EQ(field.textRules->TextType, kTextTypeDigit);
  EXPECT_EQ(field.textRules->MaxLength, 4);
  // The keyword matches no PPD option, so the limits can come only from the customization entry.
  EXPECT_EQ(field.minimum, 1);
  EXPECT_EQ(field.maximum, 9999);
  EXPECT_EQ(Shown(field.text), "1");
  EXPECT_EQ(field.option, nullptr);  // a driver key, no PPD option
  PDEControlDataFinalize(&field);

  // The value 7 marks an untouched record: the loader writes only 0 or 1, so a 7 left at the end
  // shows that nothing was written. Rows with found set to false must therefore keep it.
  struct {
    const char *dialog, *key;
    bool found;
    SInt32 value;
  } switches[] = {
      {"DivideOutput", "DivideOutputSaveSettings", true, 1},         // a number
      {"DivideOutput", "DivideOutputSaveSettingsDontShow", true, 0},  // a Boolean
      {"Chapter", "ChapterSaveSettings", true, 1},
      {"ImageShift", "ImageShiftSaveSettingsDontShow", true, 0},
      {"ImageShift", "DialogType", false, 7},  // a string, not an entry
      {"ImageShift", "NoSuchSwitch", false, 7},
  };
  for (const auto &s : switches) {
    SCOPED_TRACE(s.key);
    // An empty item asks for the dialog's whole dictionary, in which the loader then looks up the
    // switch by its key.
    auto dialog = tessaro::CFRef<CFDictionaryRef>::Adopt(CopyModelEntry("Finishing", s.dialog, ""));
    ASSERT_NE(dialog.get(), nullptr);
    PDEControlData box;
    PDEControlDataInitialize(&box, 'cbox', nullptr, nullptr, nullptr, session);
    // Set after Initialize, which would otherwise overwrite the marker.
    box.value = 7;
    auto key = tessaro::CFRef<CFStringRef>::Adopt(NewString(s.key));
    // The result says whether a usable switch was found, and the value may be relied on as loaded
    // only then.
    EXPECT_EQ(PDEControlDataLoadDefaultBoolean(&box, dialog.get(), key.get()), s.found);
    EXPECT_EQ(box.value, s.value);
    PDEControlDataFinalize(&box);
  }
}

// The user's list is read more strictly than the defaults: only a real Boolean counts. The integer
// 1 under "Number" is refused, while PDEControlDataLoadDefaultBoolean above takes a number.
TEST(UserList, BooleanSwitches) {
  auto list = tessaro::CFRef<CFDictionaryRef>::Adopt(
      NewDictionary("<key>ChapterSaveSettings</key><true/><key>ChapterSaveSettingsDontShow</key><false/>"
                    "<key>PageNumber</key><string>1,3</string><key>Number</key><integer>1</integer>"));
  struct {
    const char *key;
    bool found;
    SInt32 value;
  } cases[] = {{"ChapterSaveSettings", true, 1},
               {"ChapterSaveSettingsDontShow", true, 0},
               {"PageNumber", false, 5},
               {"Number", false, 5},
               {"Missing", false, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    PDEControlData box;
    PDEControlDataInitialize(&box, 'cbox', nullptr, nullptr, nullptr, nullptr);
    // 5 is neither off nor on, so it shows whether the loader wrote to the record.
    box.value = 5;
    auto key = tessaro::CFRef<CFStringRef>::Adopt(NewString(c.key));
    EXPECT_EQ(PDEControlDataLoadUserBoolean(&box, list.get(), key.get()), c.found);
    EXPECT_EQ(box.value, c.value);
    PDEControlDataFinalize(&box);
  }
}

// One row of the keyword test. valueString and alias are read back from the record after setting,
// so they need not equal set: a check box set to Best reads back as Normal.
struct ChoiceCase {
  OSType kind;
  const char *keyword;
  const char *set;  // set from this choice keyword (NULL: ignored)
  SInt32 value;
  const char *valueString;
  const char *alias;
};

// Choice keywords in and out; an unknown keyword is the option's default.
TEST(Choices, FromAndToKeywords) {
  // Keywords match in any case, so "LEFT" gives item 1. An unknown keyword falls back to the PPD
  // default here, Right for Binding, whereas an unknown Default in a customization entry falls
  // back to the first item.
  const ChoiceCase cases[] = {
      {'popb', "Binding", "Top", 3, "Top", "Top Edge"},
      {'popb', "Binding", "LEFT", 1, "Left", "Left Edge"},
      {'popb', "Binding", "Middle", 2, "Right", "Right Edge"},  // unknown: PPD default Right
      {'popb', "Binding", nullptr, 2, "Right", "Right Edge"},   // NULL ignored
      {'rgrp', "Binding", "top", 3, "Top", "Top Edge"},
      {'cbox', "Quality", "Best", 1, "Normal", "Normal"},  // choice index 2 is on, on is index 1
      {'cbox', "Quality", "Draft", 0, "Draft", "Draft"},
      {'cbox', "Quality", "Ultra", 1, "Normal", "Normal"},  // unknown: default Normal (index 1)
      {'cbox', "Staple", "True", 1, "True", "On"},
      {'cbox', "Punch", "Nope", 1, "True", "On"},
      {'eutx', nullptr, "12,5", 0, "12,5", "12,5"},
      {'eutx', "Binding", "Top", 0, "Top", "Top"},  // text kinds take the text as it is
  };
  Session session("bound.ppd");
  for (const ChoiceCase &c : cases) {
    // Null strings are replaced in the trace, because a std::string must not be built from a null
    // pointer.
    SCOPED_TRACE(std::string(c.keyword ? c.keyword : "-") + " <- " + (c.set ? c.set : "NULL"));
    auto keyword = tessaro::CFRef<CFStringRef>::Adopt(c.keyword ? NewString(c.keyword) : nullptr);
    PDEControlData record;
    PDEControlDataInitialize(&record, c.kind, keyword.get(), session.ppd(), nullptr, session);
    auto choice = tessaro::CFRef<CFStringRef>::Adopt(c.set ? NewString(c.set) : nullptr);
    PDEControlDataSetPPDValueString(&record, choice.get());
    EXPECT_EQ(record.value, c.value);
    EXPECT_EQ(Shown(PDEControlDataGetPPDValueString(&record)), c.valueString);
    // The alias is the PPD's readable name of the choice, such as "Top Edge" for Top; for text
    // kinds it is the text itself.
    EXPECT_EQ(Shown(PDEControlDataGetPPDAliasString(&record)), c.alias);
    // Has no result to compare; it only has to cope with each kind, with and without an option.
    MyDebugPDEControlValue(session, &record);
    PDEControlDataFinalize(&record);
  }
}

// Defaults come back after a change; the ticket gets the value's choice.
TEST(Choices, DefaultsAndTicket) {
  // Three records with different sources for their defaults: the pop-up takes Top from its entry
  // instead of the PPD's Right, the check box takes the PPD's False, and the field takes the text
  // "42" from its entry.
  Session session("bound.ppd");
  PDEControlData popup, box, field;
  auto popupEntry = tessaro::CFRef<CFDictionaryRef>::Adopt(NewDictionary("<key>Default</key><string>Top</string>"));
  auto fieldEntry = tessaro::CFRef<CFDictionaryRef>::Adopt(NewDictionary("<key>Default</key><string>42</string>"));
  PDEControlDataInitialize(&popup, 'popb', CFSTR("Binding"), session.ppd(), popupEntry.get(), session);
  PDEControlDataInitialize(&box, 'cbox', CFSTR("Staple"), session.ppd(), nullptr, session);
  PDEControlDataInitialize(&field, 'eutx', CFSTR("Copies"), session.ppd(), fieldEntry.get(), session);

  // The values are set in the records directly. No control is bound, so the ticket update has to
  // work from the record alone.
  popup.value = 1;
  box.value = 1;
  PDEControlDataSetPPDValueString(&field, CFSTR("7"));
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &popup), 0);
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &box), 0);
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &field), 0);  // texts are not written here
  EXPECT_EQ(session.Ticket("Binding"), "Left");
  EXPECT_EQ(session.Ticket("Staple"), "True");
  // The update of the text field returned 0, but the ticket has no such key: success here does not
  // mean that something was written. An owner has to store texts itself, as Owner::Callback does.
  EXPECT_EQ(session.Ticket("Copies"), "<none>");
  // Writing to the ticket also marks the choice in the session's PPD, so both must agree.
  EXPECT_STREQ(ppdFindMarkedChoice(session.ppd(), "Staple")->choice, "True");

  // Restores the records only. The ticket keeps "Left" and "True" until the updates below write
  // the restored values.
  for (PDEControlData *r : {&popup, &box, &field}) PDEControlDataSetDefaultSetting(r);
  EXPECT_EQ(popup.value, 3);
  EXPECT_EQ(box.value, 0);
  EXPECT_EQ(Shown(field.text), "42");
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &popup), 0);
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &box), 0);
  EXPECT_EQ(session.Ticket("Binding"), "Top");
  EXPECT_EQ(session.Ticket("Staple"), "False");

  // A value that names no item writes nothing.
  popup.value = 9;
  // Binding has three items, so 9 is out of range. The status reports it, and the ticket keeps the
  // last good choice.
  EXPECT_EQ(UpdateTicketWithPDEControl(session, &popup), kPPDUIOptionOutOfRange);
  EXPECT_EQ(session.Ticket("Binding"), "Top");
  for (PDEControlData *r : {&popup, &box, &field}) PDEControlDataFinalize(r);
}

// Keys that name no PPD option, NULL arguments and a session without PPD:
// clear statuses, nothing converted, nothing written, no crash.
TEST(BadInput, NoOptionNullsAndNoPPD) {
  Session session("bound.ppd");
  // The second keyword is a real one with a non-ASCII letter added; it must not match Binding by
  // its beginning.
  const char *keywords[] = {"NoSuchOption", "Bindingé", ""};
  for (const char *k : keywords) {
    SCOPED_TRACE(k);
    auto keyword = tessaro::CFRef<CFStringRef>::Adopt(NewString(k));
    PDEControlData record;
    EXPECT_EQ(PDEControlDataInitialize(&record, 'popb', keyword.get(), session.ppd(), nullptr, session), 0);
    EXPECT_EQ(record.option, nullptr);
    // With no option and no entry a pop-up falls back to item 1, and setting a keyword cannot move
    // it, because there are no choices to search.
    EXPECT_EQ(record.value, 1);
    PDEControlDataSetPPDValueString(&record, CFSTR("Top"));
    EXPECT_EQ(record.value, 1);
    EXPECT_EQ(PDEControlDataGetPPDValueString(&record), nullptr);
    EXPECT_EQ(PDEControlDataGetPPDAliasString(&record), nullptr);
    EXPECT_EQ(PDEControlDataGetPPDKeyString(&record), nullptr);
    // A record without an option is refused by its own status, different from the out-of-range
    // status for a bad value.
    EXPECT_EQ(UpdateTicketWithPDEControl(session, &record), kPPDUIOptionBadArgument);
    PDEControlDataFinalize(&record);
  }
  // The refused updates must not have created an entry for the unknown keyword.
  EXPECT_EQ(session.Ticket("NoSuchOption"), "<none>");

  // A settings entry that is no dictionary counts as none.
  PDEControlData record;
  // The cast passes a string where a dictionary is expected. Initialize has to check the object's
  // type before reading from it, and the record then ends as it would without an entry: the PPD
  // default 2, enabled.
  PDEControlDataInitialize(&record, 'popb', CFSTR("Binding"), session.ppd(),
                           reinterpret_cast<CFDictionaryRef>(CFSTR("not a dictionary")), session);
  EXPECT_EQ(record.value, 2);
  EXPECT_TRUE(record.enabled);
  // Unbound records neither read nor write a control.
  PDEControlDataUpdateSetting(&record);
  PDEControlDataUpdateControl(&record);
  EXPECT_EQ(record.value, 2);
  // Binding to no control fails and leaves the record unbound, while unbinding a record that was
  // never bound succeeds, so cleanup code may call it in either state.
  EXPECT_EQ(PDEControlDataInstallHandlers(&record, nullptr, Owner::Callback, nullptr), paramErr);
  EXPECT_EQ(record.control, nullptr);
  EXPECT_EQ(PDEControlDataDisposeHandlers(&record), 0);
  PDEControlDataFinalize(&record);

  // A null record gives paramErr where a function reports its arguments, null from the string
  // getter and false from the loaders. PDEControlOnChanged returns 0, and the functions without a
  // result just return.
  EXPECT_EQ(PDEControlDataInitialize(nullptr, 'popb', CFSTR("Binding"), session.ppd(), nullptr, session), paramErr);
  EXPECT_EQ(PDEControlDataFinalize(nullptr), paramErr);
  EXPECT_EQ(PDEControlDataInstallHandlers(nullptr, nullptr, nullptr, nullptr), paramErr);
  EXPECT_EQ(PDEControlDataDisposeHandlers(nullptr), paramErr);
  EXPECT_EQ(UpdateTicketWithPDEControl(session, nullptr), paramErr);
  PDEControlDataUpdateSetting(nullptr);
  PDEControlDataUpdateControl(nullptr);
  PDEControlDataSetPPDValueString(nullptr, CFSTR("Top"));
  PDEControlDataSetDefaultSetting(nullptr);
  MyDebugPDEControlValue(session, nullptr);
  EXPECT_EQ(PDEControlDataGetPPDValueString(nullptr), nullptr);
  EXPECT_EQ(PDEControlOnChanged(nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(PDEControlDataLoadDefaultBoolean(nullptr, nullptr, nullptr));
  EXPECT_FALSE(PDEControlDataLoadUserBoolean(nullptr, nullptr, nullptr));

  // A session without PPD: the record knows no option; the ticket is left alone.
  Session bare(nullptr);
  // Here both the session and the ppd argument are empty, so the keyword "Staple", known in
  // bound.ppd, finds no option.
  PDEControlData box;
  PDEControlDataInitialize(&box, 'cbox', CFSTR("Staple"), nullptr, nullptr, bare);
  EXPECT_EQ(box.option, nullptr);
  EXPECT_EQ(UpdateTicketWithPDEControl(bare, &box), kPPDUIOptionBadArgument);
  PDEControlDataFinalize(&box);
}

// A disabled control hides itself and the controls the key table relates to
// it; an enabled one keeps them visible, also when another disabled control
// relates them too.
TEST(HideList, RelatedControlsFollowTheirControl) {
  // The count is 3, but the third id is 0, so only 5102 and 5103 are named. 5103 is also in kBack,
  // which makes it the control with two opposite wishes.
  static const _ST_RELATED_ID kFront = {3, {5102, 5103, 0}};
  static const _ST_RELATED_ID kBack = {2, {5152, 5103}};
  // The count of 20 is larger than the 16 ids the array can hold, so a walk must not rely on the
  // count alone. The 0 in second place ends the list after 5201.
  static const _ST_RELATED_ID kLong = {20, {5201, 0, 5202}};  // a 0 id ends the list
  // The closing row with the empty keyword is not counted: the calls below pass 3 as the row
  // count.
  static const _KEYTABLE_UICST_PPD kKeys[] = {
      {"FrontUDShift", 5101, &kFront}, {"BackUDShift", 5151, &kBack}, {"Other", 5200, &kLong}, {"", 0, nullptr}};
  TestWindow window;
  const SInt32 ids[] = {5101, 5102, 5103, 5151, 5152, 5200, 5201, 5202};
  // Each control named in the table exists in the window, also 5202, so that it can be shown to
  // stay visible.
  for (SInt32 id : ids) window.Add('push', id);

  // front and other get this entry and start disabled; back gets no entry and starts enabled.
  auto off = tessaro::CFRef<CFDictionaryRef>::Adopt(NewDictionary("<key>Enable</key><false/>"));
  PDEControlData front, back, other, related[8];
  PDEControlDataInitialize(&front, 'push', nullptr, nullptr, off.get(), nullptr);
  PDEControlDataInitialize(&back, 'push', nullptr, nullptr, nullptr, nullptr);
  PDEControlDataInitialize(&other, 'push', nullptr, nullptr, off.get(), nullptr);
  tessaro::carbon::Window w = window.user();
  // Bound without a callback: the hide lists need only the record's control, and no change is
  // reported in this test.
  PDEControlDataInstallHandlers(&front, w.Find(5101), nullptr, nullptr);
  PDEControlDataInstallHandlers(&back, w.Find(5151), nullptr, nullptr);
  PDEControlDataInstallHandlers(&other, w.Find(5200), nullptr, nullptr);

  auto hide = tessaro::CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The records carry no keyword, so a row can be found only by the id of the record's control.
  // All three calls add to the same dictionary, and each also hides its own control when its
  // record is disabled.
  for (PDEControlData *r : {&front, &back, &other}) EXPECT_EQ(MyCreatePdeControlHideArray(r, kKeys, 3, hide.get()), 0);
  EXPECT_FALSE(w.Visible(5101));
  EXPECT_TRUE(w.Visible(5151));
  EXPECT_FALSE(w.Visible(5200));

  // front wants 5103 hidden and back wants it kept, and keeping wins. 5102 and 5201 are named only
  // by disabled controls and are hidden; 5152 is named only by the enabled one and stays.
  const struct {
    SInt32 id;
    bool hidden;
  } expected[] = {{5102, true}, {5103, false}, {5152, false}, {5201, true}, {5202, false}};
  // The entries are 5102, 5103, 5152 and 5201. The shared 5103 counts once, and ids that stay
  // visible have an entry too.
  EXPECT_EQ(CFDictionaryGetCount(hide.get()), 4);  // 5202 lies after the list's end
  size_t i = 0;
  for (const auto &e : expected) {
    SCOPED_TRACE(e.id);
    PDEControlData &r = related[i++];
    // Starts enabled, so a false value after the next call can come only from the hide list.
    PDEControlDataInitialize(&r, 'push', nullptr, nullptr, nullptr, nullptr);
    PDEControlDataInstallHandlers(&r, w.Find(e.id), nullptr, nullptr);
    // This second pass comes after all lists are merged, since a later control can still keep
    // visible what an earlier one wanted hidden. An id without an entry, such as 5202, is left as
    // it is.
    EXPECT_EQ(MySetPdeControlHideArray(window.get(), &r, hide.get()), 0);
    EXPECT_EQ(w.Visible(e.id), !e.hidden);
    // Hiding also disables the record, so the record and the window agree.
    EXPECT_EQ(r.enabled, !e.hidden);
    PDEControlDataFinalize(&r);
  }
  // Both functions refuse a missing argument: the first a null record, the second a null
  // dictionary.
  EXPECT_EQ(MyCreatePdeControlHideArray(nullptr, kKeys, 3, hide.get()), paramErr);
  EXPECT_EQ(MySetPdeControlHideArray(window.get(), &back, nullptr), paramErr);
  for (PDEControlData *r : {&front, &back, &other}) PDEControlDataFinalize(r);
}

}  // namespace
}  // namespace boundtest
