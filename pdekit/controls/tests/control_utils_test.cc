// The typed control wrappers, text fitting and selection editing, on the
// headless toolbox.
#include "control_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "controls_test_support.h"
#include "coreservices.h"
#include "scripted_user.h"

using controlstest::TestWindow;
using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Takes the length from byte 0 and reads that many bytes after it, so no terminating zero is
// needed. The bytes come back as they are, without conversion from Mac Roman.
std::string FromStr255(const Str255 s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }

// The text must be at most 255 bytes: the length has to fit byte 0, and memcpy copies text.size()
// bytes into the 255 that follow it. No terminator is written.
void ToStr255(const std::string &text, Str255 out) {
  out[0] = static_cast<UInt8>(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

// Returns the edit field's whole text as UTF-8 for comparing with literals. The wrapper hands over
// a copy, so it is released here once Shown has turned it into a std::string.
std::string ControlText(ControlRef control) {
  CFStringRef text = nullptr;
  CopyEditTextCFString(control, &text);
  std::string result = Shown(text);
  if (text) CFRelease(text);
  return result;
}

// The text wrappers through each tag they name, and the byte reads capped
// at 255 whatever the text's length.
TEST(ControlUtils, TextWrappersReadWhatTheySetAndCapStr255) {
  TestWindow window;
  ControlRef edit = window.Add(kControlKindEditUnicodeText, 1);
  ControlRef secure = window.Add(kControlKindEditUnicodeText, 2);
  ControlRef label = window.Add(kControlKindStaticText, 3);
  const std::string longText(300, 'x');

  // Function pointers let one loop drive the edit, password and static wrappers. A row must pair a
  // control with the wrappers for its own kind, since the loop passes c.control to all three.
  struct Case {
    const char *name;
    ControlRef control;
    OSStatus (*setCF)(ControlRef, CFStringRef, Boolean);
    OSStatus (*copyCF)(ControlRef, CFStringRef *);
    OSStatus (*getStr)(ControlRef, Str255);
  } cases[] = {
      {"edit", edit, SetEditTextCFString, CopyEditTextCFString, GetEditTextText},
      {"password", secure, SetEditTextPasswordCFString, CopyEditTextPasswordCFString, GetEditTextPasswordText},
      {"static", label, SetStaticTextCFString, CopyStaticTextCFString, GetStaticTextText},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The short text goes first, so the second round also shows that a set replaces what the
    // control held. "Tray 2" comes back whole both ways; the 300 characters come back as 300 from
    // the CFString read and as 255 from the Str255 read.
    for (const std::string &text : {std::string("Tray 2"), longText}) {
      auto s = OwnedString(text);
      ASSERT_EQ(c.setCF(c.control, s.get(), false), 0);
      CFStringRef back = nullptr;
      ASSERT_EQ(c.copyCF(c.control, &back), 0);
      EXPECT_EQ(Shown(back), text);
      CFRelease(back);
      Str255 bytes;
      ASSERT_EQ(c.getStr(c.control, bytes), 0);
      // substr(0, 255) leaves a shorter text whole, so the same line serves both lengths: 6 bytes
      // stay 6, 300 become 255.
      EXPECT_EQ(FromStr255(bytes), text.substr(0, 255));
    }
  }

  // Length-prefixed texts in, and their lengths.
  Str255 in;
  ToStr255("Caf\x8e", in);  // Mac Roman e-acute
  ASSERT_EQ(SetEditTextText(edit, in, false), 0);
  // The input is 4 bytes and the UTF-8 result 5, because byte 0x8e becomes the pair c3 a9. This
  // fails if the wrapper passes the bytes on without converting them from Mac Roman.
  EXPECT_EQ(ControlText(edit), "Caf\xc3\xa9");
  auto converted = AdoptString(CFStringFromStr255(in));
  EXPECT_EQ(Shown(converted), "Caf\xc3\xa9");
  SInt32 length = 0;
  ASSERT_EQ(GetEditTextTextLength(edit, &length), 0);
  // The length counts characters, not UTF-8 bytes: C, a, f and the accented e make 4, where the
  // UTF-8 form has 5 bytes.
  EXPECT_EQ(length, 4);
  ASSERT_EQ(SetStaticTextText(label, in, true), 0);
  CFStringRef labelText = nullptr;
  CopyStaticTextCFString(label, &labelText);
  EXPECT_EQ(Shown(labelText), "Caf\xc3\xa9");
  CFRelease(labelText);
  ASSERT_EQ(SetEditTextEmpty(edit, false), 0);
  EXPECT_TRUE(IsEmptyEditText(edit));
}

// Rows whose name ends in "out" or "text" pass a good control and a null for that argument. Most
// of the others pass a null control; GetEditTextSelection, GetEditTextTextLength and
// ReplaceEditTextCurSelCFString pass a null argument with a good control.
TEST(ControlUtils, NullControlsAndOutputsGiveParamErr) {
  TestWindow window;
  ControlRef edit = window.Add(kControlKindEditUnicodeText, 1);
  Str255 bytes;
  CFStringRef text = nullptr;
  SInt16 a = 0, b = 0;
  SInt32 n = 0;
  Boolean flag = false;
  MenuRef menu = nullptr;
  struct Case {
    const char *name;
    OSStatus status;
  } cases[] = {
      {"GetEditTextText", GetEditTextText(nullptr, bytes)},
      {"GetEditTextText out", GetEditTextText(edit, nullptr)},
      {"CopyEditTextCFString", CopyEditTextCFString(nullptr, &text)},
      {"CopyEditTextCFString out", CopyEditTextCFString(edit, nullptr)},
      {"SetEditTextText", SetEditTextText(nullptr, bytes, true)},
      {"SetEditTextText text", SetEditTextText(edit, nullptr, true)},
      {"SetEditTextCFString", SetEditTextCFString(nullptr, CFSTR("x"), true)},
      {"SetEditTextSelection", SetEditTextSelection(nullptr, 0, 1)},
      {"GetEditTextSelection", GetEditTextSelection(edit, &a, nullptr)},
      {"GetEditTextTextLength", GetEditTextTextLength(edit, nullptr)},
      {"GetEditTextCFStringLength", GetEditTextCFStringLength(nullptr, &n)},
      {"SetStaticTextCFString text", SetStaticTextCFString(edit, nullptr, true)},
      {"GetStaticTextTextHeight", GetStaticTextTextHeight(nullptr, &a)},
      {"GetProgressIndicatorState", GetProgressIndicatorState(nullptr, &flag)},
      {"GetPopupButtonMenuRef", GetPopupButtonMenuRef(nullptr, &menu)},
      {"SyncPopupButtonToMenu", SyncPopupButtonToMenu(nullptr)},
      {"SetIconControlResourceID", SetIconControlResourceID(nullptr, 128)},
      {"SetControlTooltipMessage", SetControlTooltipMessage(nullptr, CFSTR("a"), nullptr)},
      {"SetEditTextValidationProc", SetEditTextValidationProc(nullptr, nullptr)},
      {"CopyEditTextCurSelCFString", CopyEditTextCurSelCFString(nullptr, &text)},
      {"ReplaceEditTextCurSelCFString", ReplaceEditTextCurSelCFString(edit, nullptr, true)},
      {"ReplaceEditTextCurSelText", ReplaceEditTextCurSelText(nullptr, bytes, true)},
      {"OmitStaticTextWithinBounds", OmitStaticTextWithinBounds(nullptr)},
  };
  // The calls already ran, in row order, while the table was being filled. The loop just compares
  // the stored results, so a crash in a wrapper happens before any name is printed.
  for (const Case &c : cases) EXPECT_EQ(c.status, paramErr) << c.name;
  (void)b;
  // These functions do not return a plain OSStatus error for a null, so their fallbacks are
  // checked one by one: 0 for the number, true for emptiness, -1 for the fitting setter and null
  // for the two that make strings.
  EXPECT_EQ(GetEditTextIntValue(nullptr), 0);
  EXPECT_TRUE(IsEmptyEditText(nullptr));
  EXPECT_EQ(SetStaticTextTruncCFString(nullptr, CFSTR("x"), 1, false), -1);
  EXPECT_EQ(CopyTruncWarpCharCFString(nullptr, 100, 2), nullptr);
  EXPECT_EQ(CFStringFromStr255(nullptr), nullptr);
}

// Setters redraw only when asked; the selection always redraws; the icon's
// resource id too.
TEST(ControlUtils, RedrawOnlyWhereDue) {
  TestWindow window;
  ControlRef edit = window.Add(kControlKindEditUnicodeText, 1);
  ControlRef icon = window.Add(kControlKindIcon, 2);
  struct Case {
    const char *name;
    ControlRef control;
    // The call is wrapped in a lambda so that it runs after the draw count has been read. Were the
    // status stored in the table, as in the null test, the redraws would be over before the loop
    // started.
    std::function<OSStatus()> call;
    UInt32 draws;
  } cases[] = {
      {"SetEditTextCFString no draw", edit, [&] { return SetEditTextCFString(edit, CFSTR("ab"), false); }, 0},
      {"SetEditTextCFString draw", edit, [&] { return SetEditTextCFString(edit, CFSTR("ab"), true); }, 1},
      {"SetEditTextEmpty no draw", edit, [&] { return SetEditTextEmpty(edit, false); }, 0},
      {"SetEditTextSelection same", edit, [&] { return SetEditTextSelection(edit, 0, 0); }, 1},
      {"SetIconControlResourceID", icon, [&] { return SetIconControlResourceID(icon, 200); }, 1},
  };
  // Row order matters. The "same" row sets 0, 0 on the field that the row before it emptied, and
  // one draw is still expected although there is nothing to select.
  for (const Case &c : cases) {
    UInt32 before = TessaroControlGetDrawCount(c.control);
    EXPECT_EQ(c.call(), 0) << c.name;
    // The difference is compared, not the total, because the edit rows share one control and its
    // count keeps growing.
    EXPECT_EQ(TessaroControlGetDrawCount(c.control) - before, c.draws) << c.name;
  }
  SInt16 id = 0;
  ASSERT_EQ(GetControlData(icon, 0, kControlIconResourceIDTag, sizeof id, &id, nullptr), 0);
  EXPECT_EQ(id, 200);
}

// Leading digits count and the rest is dropped, so "12abc" gives 12. "abc" and "" both give 0, and
// IsEmptyEditText is what tells them apart: false for the first, true for the second.
TEST(ControlUtils, EditTextIntValueAndEmptiness) {
  TestWindow window;
  ControlRef edit = window.Add(kControlKindEditUnicodeText, 1);
  struct Case {
    const char *text;
    SInt32 value;
    bool empty;
  } cases[] = {{"", 0, true}, {"42", 42, false}, {"12abc", 12, false}, {"-7", -7, false}, {"abc", 0, false}};
  for (const Case &c : cases) {
    SetEditTextCFString(edit, OwnedString(c.text).get(), false);
    EXPECT_EQ(GetEditTextIntValue(edit), c.value) << c.text;
    EXPECT_EQ(IsEmptyEditText(edit), c.empty) << c.text;
  }
}

TEST(ControlUtils, PopupRangeFollowsItsMenu) {
  TestWindow window;
  ControlRef popup = window.Add(kControlKindPopupButton, 1);
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(1, 0, &menu), 0);
  SetControlPopupMenuHandle(popup, menu);
  MenuRef back = nullptr;
  ASSERT_EQ(GetPopupButtonMenuRef(popup, &back), 0);
  EXPECT_EQ(back, menu);

  // An empty menu gives the range 0 to 0, not 1 to 0, so the minimum never exceeds the maximum.
  ASSERT_EQ(SyncPopupButtonToMenu(popup), 0);
  EXPECT_EQ(GetControl32BitMinimum(popup), 0);
  EXPECT_EQ(GetControl32BitMaximum(popup), 0);
  for (const char *t : {"A4", "A3", "Letter"})
    AppendMenuItemTextWithCFString(menu, OwnedString(t).get(), 0, 0, nullptr);
  // The range is taken from the menu at the time of the call, so the sync is repeated after items
  // are appended. Three items give 1 to 3, which matches 1-based item numbers.
  ASSERT_EQ(SyncPopupButtonToMenu(popup), 0);
  EXPECT_EQ(GetControl32BitMinimum(popup), 1);
  EXPECT_EQ(GetControl32BitMaximum(popup), 3);
  SetControl32BitValue(popup, 9);  // the range holds the value
  EXPECT_EQ(GetControl32BitValue(popup), 3);
  ReleaseMenu(menu);

  ControlRef progress = window.Add(kControlKindProgressBar, 2);
  for (Boolean determinate : {false, true}) {
    ASSERT_EQ(SetProgressIndicatorState(progress, determinate), 0);
    // Starts as the opposite of the expected answer, so a getter that returns 0 without writing
    // its output fails the test.
    Boolean back_state = !determinate;
    ASSERT_EQ(GetProgressIndicatorState(progress, &back_state), 0);
    EXPECT_EQ(back_state, determinate);
    Boolean indeterminate = false;
    GetControlData(progress, 0, kControlProgressBarIndeterminateTag, sizeof indeterminate, &indeterminate, nullptr);
    // The control's tag stores the inverse of the wrapper's flag: determinate true must read back
    // as indeterminate false. Reading the raw tag catches a setter and getter that both forget the
    // inversion and would still agree with each other.
    EXPECT_EQ(indeterminate, !determinate);
  }
  ControlID id = MakeControlID('TSFn', 1203);
  EXPECT_EQ(id.signature, OSType('TSFn'));
  EXPECT_EQ(id.id, 1203);
}

// What a person does to each kind of control reads back through the
// wrappers and the control values, and stays inside the control's range.
TEST(ControlUtils, PersonSetsControlsOfEachKindWithinTheirRange) {
  TestWindow window;
  // The simulated person finds controls by the number given to window.Add: 1 is the pop-up, 2 the
  // radio group, 3 the check box, 4 the arrows and 5 the text field. The first argument of the
  // person calls below must follow these numbers.
  tessaro::carbon::Window person(window.get(), 'TSCt');
  ControlRef popup = window.Add(kControlKindPopupButton, 1);
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(1, 0, &menu), 0);
  for (const char *t : {"Left", "Top", "Right"})
    AppendMenuItemTextWithCFString(menu, OwnedString(t).get(), 0, 0, nullptr);
  SetControlPopupMenuHandle(popup, menu);
  // Gives up the test's own reference right after attaching. The pop-up goes on using the menu in
  // the sync and in Choose below, so this relies on the control holding a reference of its own.
  ReleaseMenu(menu);
  ASSERT_EQ(SyncPopupButtonToMenu(popup), 0);
  ControlRef radio = window.Add(kControlKindRadioGroup, 2);
  SetControl32BitMinimum(radio, 1);
  SetControl32BitMaximum(radio, 2);
  ControlRef check = window.Add(kControlKindCheckBox, 3);
  ControlRef arrows = window.Add(kControlKindLittleArrows, 4);
  SetControl32BitMinimum(arrows, 1);
  SetControl32BitMaximum(arrows, 5);
  SetControl32BitValue(arrows, 4);
  // The arrows move by their action procedure, as a pane installs one.
  SetControlAction(arrows, [](ControlRef c, ControlPartCode part) {
    // The procedure does no range check of its own; it relies on SetControl32BitValue to hold the
    // value between the minimum and maximum set above.
    SetControl32BitValue(c, GetControl32BitValue(c) + (part == kControlUpButtonPart ? 1 : -1));
  });
  ControlRef field = window.Add(kControlKindEditUnicodeText, 5);

  person.Choose(1, 3);
  EXPECT_EQ(GetControl32BitValue(popup), 3);
  // The user's choice is followed by a value set from code that lies outside the range, and the
  // nearest end must result: 7 becomes 3 here, 0 becomes 1 for the radio group and 2 becomes 1 for
  // the check box.
  SetControl32BitValue(popup, 7);
  EXPECT_EQ(GetControl32BitValue(popup), 3);
  person.Choose(2, 2);
  EXPECT_EQ(GetControl32BitValue(radio), 2);
  SetControl32BitValue(radio, 0);
  EXPECT_EQ(GetControl32BitValue(radio), 1);
  person.SetChecked(3, true);
  EXPECT_EQ(GetControl32BitValue(check), 1);
  SetControl32BitValue(check, 2);
  EXPECT_EQ(GetControl32BitValue(check), 1);
  // From 4, the first of the five steps reaches 5 and the other four change nothing. The nine
  // steps down then go from 5 to 1 in four, and the last five stay there.
  person.ClickArrows(4, true, 5);  // held past the maximum
  EXPECT_EQ(GetControl32BitValue(arrows), 5);
  person.ClickArrows(4, false, 9);
  EXPECT_EQ(GetControl32BitValue(arrows), 1);
  person.Type(5, "120");
  EXPECT_EQ(GetEditTextIntValue(field), 120);
  EXPECT_FALSE(IsEmptyEditText(field));
  Str255 typed;
  ASSERT_EQ(GetEditTextText(field, typed), 0);
  EXPECT_EQ(FromStr255(typed), "120");
}

// Help tags: each call fills only the texts it is given and keeps the rest.
TEST(ControlUtils, HelpTagsKeepTheOtherText) {
  TestWindow window;
  ControlRef button = window.Add(kControlKindPushButton, 1);
  // Reads the control's help record afresh at each use and returns one slot's type and text as a
  // pair. Slot 0 holds the text passed first to the setters, slot 1 the text passed second.
  auto content = [&](int slot) {
    HMHelpContentRec help;
    HMGetControlHelpContent(button, &help);
    return std::make_pair(static_cast<UInt32>(help.content[slot].contentType), Shown(help.content[slot].u.tagCFString));
  };
  ASSERT_EQ(SetControlTooltipMessage(button, nullptr, nullptr), 0);
  // Just the type is compared, since a slot without content has no text to check.
  EXPECT_EQ(content(0).first, UInt32(kHMNoContent));

  // Two calls set one text each. The second passes null for the first text, which must mean "keep"
  // and not "clear", so "Main" is still in slot 0 afterwards.
  ASSERT_EQ(SetControlTooltipMessage(button, CFSTR("Main"), nullptr), 0);
  ASSERT_EQ(SetControlTooltipMessage(button, nullptr, CFSTR("More")), 0);
  EXPECT_EQ(content(0), std::make_pair(UInt32(kHMCFStringContent), std::string("Main")));
  EXPECT_EQ(content(1), std::make_pair(UInt32(kHMCFStringContent), std::string("More")));

  // The localizable form changes both the type and the text of slot 0, while slot 1 keeps its
  // plain string type. The two slots can therefore hold different content types.
  ASSERT_EQ(SetControlTooltipLocalizableKey(button, CFSTR("HINT_001"), nullptr), 0);
  EXPECT_EQ(content(0), std::make_pair(UInt32(kHMCFStringLocalizedContent), std::string("HINT_001")));
  EXPECT_EQ(content(1), std::make_pair(UInt32(kHMCFStringContent), std::string("More")));
  HMHelpContentRec help;
  HMGetControlHelpContent(button, &help);
  EXPECT_EQ(help.version, kMacHelpVersion);
}

// Reading and replacing the selection gives the same result on the road of
// the insert tags and on the older splicing road.
class SelectionTest : public ::testing::TestWithParam<SInt32> {
 protected:
  void SetUp() override { TessaroSetSystemVersion(GetParam()); }
  // Sets the version back to 0 after each run, so the parameter's version does not carry over into
  // tests that run later in the same process.
  void TearDown() override { TessaroSetSystemVersion(0); }
};

TEST_P(SelectionTest, ReadAndReplaceTheSelectedText) {
  TestWindow window;
  ControlRef edit = window.Add(kControlKindEditUnicodeText, 1);
  struct Case {
    const char *text;
    SInt16 start, end;
    const char *selected;
    const char *insert;
    const char *after;
    // The caret expected after the replacement is the selection's start plus the inserted length.
    // In the first row "bc" is replaced at 1 by three characters, giving 1 + 3 = 4; in the last, 3
    // to 99 is clamped to 3 to 5 and "20" leaves the caret at 3 + 2 = 5.
    SInt16 caret;
  } cases[] = {
      {"abcd", 1, 3, "bc", "XYZ", "aXYZd", 4},
      {"abcd", 2, 2, "", "-", "ab-cd", 3},
      {"abcd", 0, 4, "abcd", "", "", 0},
      {"12-15", 3, 99, "15", "20", "12-20", 5},  // the field clamps the selection
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + std::string(" ") + c.selected);
    // Runs each row through the CFString calls and then the Str255 calls, with the same expected
    // results. Text and selection are set again every time because the replacement has changed
    // both.
    for (bool bytes : {false, true}) {
      SetEditTextCFString(edit, OwnedString(c.text).get(), false);
      ASSERT_EQ(SetEditTextSelection(edit, c.start, c.end), 0);
      if (bytes) {
        Str255 selected;
        ASSERT_EQ(GetEditTextCurSelText(edit, selected), 0);
        EXPECT_EQ(FromStr255(selected), c.selected);
        EXPECT_EQ(ControlText(edit), c.text);  // read back without a change
        Str255 insert;
        ToStr255(c.insert, insert);
        ASSERT_EQ(ReplaceEditTextCurSelText(edit, insert, true), 0);
      } else {
        CFStringRef selected = nullptr;
        ASSERT_EQ(CopyEditTextCurSelCFString(edit, &selected), 0);
        EXPECT_EQ(Shown(selected), c.selected);
        CFRelease(selected);
        ASSERT_EQ(ReplaceEditTextCurSelCFString(edit, OwnedString(c.insert).get(), true), 0);
      }
      EXPECT_EQ(ControlText(edit), c.after);
      // Starting at -1 makes a getter that writes nothing fail. Start and end must both equal the
      // caret: the inserted text is not left selected.
      SInt16 start = -1, end = -1;
      ASSERT_EQ(GetEditTextSelection(edit, &start, &end), 0);
      EXPECT_EQ(start, c.caret);
      EXPECT_EQ(end, c.caret);
    }
  }
}

// The values are system versions in binary-coded decimal, 10.2.9 and 10.5.8. The whole table runs
// once under each, and its expected results do not depend on the version.
INSTANTIATE_TEST_SUITE_P(SystemVersions, SelectionTest, ::testing::Values(0x1029, 0x1058));

// Wrapping into lines of the headless metrics (7 pixels a character).
TEST(TextFitting, WrapsIntoAtMostMaxLines) {
  // One character in three UTF-8 bytes, so it takes 7 pixels like any other character here, not
  // 21.
  const std::string ellipsis = "\xe2\x80\xa6";
  // A width of 42 pixels has room for six characters, yet wrapped lines are expected to hold five.
  // On a cut last line the ellipsis takes the sixth place: "bbbbb" and the ellipsis fill 42 pixels
  // exactly.
  struct Case {
    const char *text;
    SInt16 width, lines;
    std::string expected;
  } cases[] = {
      {"Short", 70, 2, "Short"},                                  // fits one line: unchanged
      {"aaaaabbbbbccccc", 42, 2, "aaaaa\nbbbbb" + ellipsis},     // needs three lines, gets two
      {"aaaaabbbbb", 42, 3, "aaaaa\nbbbbb"},                      // the last line fits
      {"aaaaabbbbb", 42, 1, "aaaaa" + ellipsis},
  };
  for (const Case &c : cases) {
    // The result is a new string that the caller must release, also when the text came back
    // unchanged.
    CFMutableStringRef wrapped = CopyTruncWarpCharCFString(OwnedString(c.text).get(), c.width, c.lines);
    EXPECT_EQ(Shown(wrapped), c.expected) << c.text;
    CFRelease(wrapped);
  }
}

TEST(TextFitting, StaticTextFitsItsControl) {
  TestWindow window;
  // Two lines of 10 characters (9 and an ellipsis where a line is cut).
  ControlRef label = window.Add(kControlKindStaticText, 1, 70, 32);
  auto text = [&] {
    CFStringRef s = nullptr;
    CopyStaticTextCFString(label, &s);
    std::string r = Shown(s);
    if (s) CFRelease(s);
    return r;
  };

  // Wrapped form.
  ASSERT_EQ(SetStaticTextTruncCFString(label, OwnedString("aaaaaaaaaabbbbbbbbbbcccc").get(), 2, false), 0);
  // Of the 24 characters, nine go on the first line; the tenth "a" and eight "b" go on the second,
  // where the ellipsis is the tenth character. The remaining text is dropped.
  EXPECT_EQ(text(), "aaaaaaaaa\nabbbbbbbb\xe2\x80\xa6");

  // Cut form: a text that fits stays whole; a longer one is cut to fit and
  // says so with "...".
  ASSERT_EQ(SetStaticTextTruncCFString(label, OwnedString("fits").get(), 2, true), 0);
  EXPECT_EQ(text(), "fits");
  ASSERT_EQ(SetStaticTextTruncCFString(label, OwnedString("one two three four five six seven").get(), 2, true), 0);
  std::string cut = text();
  // The cut form ends in three full stops, unlike the wrapped form's single ellipsis character.
  // The exact place of the cut is left open; the height check below makes sure that the result
  // fits the control's 32 pixels.
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  SInt16 height = 0;
  ASSERT_EQ(GetStaticTextTextHeight(label, &height), 0);
  EXPECT_LE(height, 32);

  // Shortening in place.
  ControlRef line = window.Add(kControlKindStaticText, 2, 70, 16);
  SetStaticTextCFString(line, OwnedString("a text far too long for one line").get(), false);
  // Counted after the text is set and before it is shortened, so the comparison below shows that
  // OmitStaticTextWithinBounds changes the text without redrawing. A caller who wants it shown at
  // once has to draw the control.
  UInt32 draws = TessaroControlGetDrawCount(line);
  ASSERT_EQ(OmitStaticTextWithinBounds(line), 0);
  CFStringRef s = nullptr;
  CopyStaticTextCFString(line, &s);
  std::string shortened = Shown(s);
  CFRelease(s);
  EXPECT_EQ(shortened, "a text ...");  // ten characters: one line
  EXPECT_EQ(TessaroControlGetDrawCount(line), draws);
  Rect best, bounds;
  // Measures the shortened text independently of the wrapper: the height the control would need
  // must end within its 16 pixel bounds.
  GetBestControlRect(line, &best, nullptr);
  GetControlBounds(line, &bounds);
  EXPECT_LE(best.bottom, bounds.bottom);

  // A text that already fits is left alone.
  SetStaticTextCFString(line, OwnedString("ok").get(), false);
  ASSERT_EQ(OmitStaticTextWithinBounds(line), 0);
  CopyStaticTextCFString(line, &s);
  EXPECT_EQ(Shown(s), "ok");
  CFRelease(s);
}

}  // namespace
