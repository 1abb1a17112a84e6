// Controls: value ranges, embedding and coordinates, inherited states, the
// data tags the panels' wrappers use, and properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carbon.h"
#include "test_env.h"

namespace {

// Drives controls and windows through the Carbon calls and compares values, bounds, texts and
// error codes with the expected ones. A WindowFixture test gets its own visible document window,
// fills it through Make and leaves the controls to go with the window in TearDown. Clicks and
// choices go through TessaroClickControl and TessaroChooseItem, which refuse what a person could
// not reach. The tab test also shares a log with its callbacks through a global pointer, which
// must point to a live vector before a tab is clicked.
struct WindowFixture : ::testing::Test {
  void SetUp() override {
    // Rect fields run top, left, bottom, right, so this window is 400 high and 500 wide.
    Rect r{100, 100, 500, 600};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    ShowWindow(window);
  }
  void TearDown() override { DisposeWindow(window); }
  // EXPECT is used because ASSERT cannot return from a function with a result; after a failed
  // creation the test goes on with whatever c holds.
  ControlRef Make(OSType kind, Rect r) {
    ControlRef c = nullptr;
    EXPECT_EQ(TessaroCreateControl(window, kind, &r, &c), noErr);
    return c;
  }
  WindowRef window = nullptr;
};

TEST_F(WindowFixture, ValuesAreClampedToTheirRange) {
  struct Case {
    // The cases cover a value inside the range, one below, one above, a range of a single value,
    // and a wholly negative range where 0 is too large and becomes -1.
    SInt32 min, max, set, expected;
  } cases[] = {{0, 10, 5, 5}, {0, 10, -3, 0}, {0, 10, 11, 10}, {1, 1, 7, 1}, {-5, -1, 0, -1}};
  for (const Case &c : cases) {
    ControlRef ctl = Make(kControlKindPopupButton, Rect{0, 0, 20, 100});
    SetControl32BitMinimum(ctl, c.min);
    SetControl32BitMaximum(ctl, c.max);
    SetControl32BitValue(ctl, c.set);
    EXPECT_EQ(GetControl32BitValue(ctl), c.expected) << c.min << ".." << c.max << " set " << c.set;
  }
  // Narrowing the range pulls the value in.
  ControlRef ctl = Make(kControlKindSlider, Rect{0, 0, 20, 100});
  SetControl32BitMaximum(ctl, 50);
  SetControl32BitValue(ctl, 40);
  // The value 40 no longer fits under the new maximum and drops to 30.
  SetControl32BitMaximum(ctl, 30);
  EXPECT_EQ(GetControl32BitValue(ctl), 30);
  // A minimum above the maximum pushes the maximum up: 30 becomes 35, and the value follows from
  // 30 to 35.
  SetControl32BitMinimum(ctl, 35);
  EXPECT_EQ(GetControl32BitMaximum(ctl), 35);
  EXPECT_EQ(GetControl32BitValue(ctl), 35);
}

TEST_F(WindowFixture, ChildrenMoveWithTheirContainerAndKeepWindowCoordinates) {
  ControlRef pane = Make(kControlKindUserPane, Rect{10, 20, 210, 320});
  ControlRef group = Make(kControlKindGroupBox, Rect{30, 40, 130, 240});
  ControlRef button = Make(kControlKindPushButton, Rect{50, 60, 70, 140});
  ASSERT_EQ(EmbedControl(group, pane), noErr);
  ASSERT_EQ(EmbedControl(button, group), noErr);
  // The button already sits inside the pane through the group, so this would close a loop in the
  // tree.
  EXPECT_EQ(EmbedControl(pane, button), errCantEmbedIntoSelf);

  // MoveControl takes the horizontal position first: left goes from 20 to 120 and top from 10 to
  // 110. The button two levels down goes from top 50, left 60 to 150, 160.
  MoveControl(pane, 120, 110);  // by +100, +100
  Rect r;
  GetControlBounds(button, &r);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.bottom, 170);
  EXPECT_EQ(r.right, 240);
  HIRect frame;
  // The group moved to top 130, left 140, so the button at 150, 160 lies 20 from it both ways.
  // GetControlBounds above gave window coordinates instead.
  ASSERT_EQ(HIViewGetFrame(button, &frame), noErr);  // relative to the group
  EXPECT_EQ(frame.origin.x, 20);
  EXPECT_EQ(frame.origin.y, 20);
  EXPECT_EQ(frame.size.width, 80);

  // Found by id through the tree; counted and indexed from 1.
  ControlID id{TESSARO_FOURCC('T', 'S', 'C', 'o'), 1102};
  SetControlID(button, &id);
  ControlRef found = nullptr;
  EXPECT_EQ(GetControlByID(window, &id, &found), noErr);
  EXPECT_EQ(found, button);
  EXPECT_EQ(HIViewFindByID(pane, id, &found), noErr);
  EXPECT_EQ(found, button);
  // The number is the same and only the signature differs, which shows that a lookup compares both
  // parts of the id.
  ControlID other{TESSARO_FOURCC('T', 'S', 'F', 'n'), 1102};
  EXPECT_EQ(GetControlByID(window, &other, &found), errUnknownControl);
  UInt16 n = 0;
  CountSubControls(group, &n);
  EXPECT_EQ(n, 1);
  ControlRef first = nullptr;
  EXPECT_EQ(GetIndexedSubControl(group, 1, &first), noErr);
  EXPECT_EQ(first, button);
  // Index 0 must give an error rather than the first child.
  EXPECT_NE(GetIndexedSubControl(group, 0, &first), noErr);
}

TEST_F(WindowFixture, EmbeddingIntoAnotherWindowMovesTheControlThere) {
  Rect r{0, 0, 100, 100};
  WindowRef source = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &source), noErr);
  ControlRef button = nullptr;
  Rect br{5, 5, 25, 85};
  CreatePushButtonControl(source, &br, CFSTR("OK"), &button);
  // Made the default so that the test can see the old window let go of it when the button leaves;
  // otherwise the window would go on naming a control it no longer holds.
  SetWindowDefaultButton(source, button);
  ControlRef pane = Make(kControlKindUserPane, Rect{10, 10, 300, 300});
  ASSERT_EQ(EmbedControl(button, pane), noErr);
  EXPECT_EQ(GetControlOwner(button), window);
  ControlRef def = nullptr;
  GetWindowDefaultButton(source, &def);
  EXPECT_EQ(def, nullptr);
  DisposeWindow(source);  // the moved control survives its old window
  EXPECT_TRUE(IsValidControlHandle(button));
  GetControlBounds(button, &r);
  // The left edge is still 5: embedding does not shift the button by the pane's own left of 10.
  EXPECT_EQ(r.left, 5);
}

TEST_F(WindowFixture, HiddenOrDisabledContainersHideAndDisableTheirChildren) {
  ControlRef pane = Make(kControlKindUserPane, Rect{0, 0, 100, 100});
  ControlRef box = Make(kControlKindCheckBox, Rect{0, 0, 20, 20});
  EmbedControl(box, pane);
  HideControl(pane);
  EXPECT_FALSE(IsControlVisible(box));
  // Latent visibility is the control's own flag without its containers, so the box keeps it while
  // the hidden pane hides it.
  EXPECT_TRUE(HIViewIsLatentlyVisible(box));
  ShowControl(pane);
  EXPECT_TRUE(IsControlVisible(box));
  DisableControl(pane);
  EXPECT_FALSE(IsControlEnabled(box));
  Boolean latent = false;
  // The third argument receives the latent state, again the box's own flag without the pane's.
  HIViewIsEnabled(box, &latent);
  EXPECT_TRUE(latent);
  EXPECT_EQ(TessaroClickControl(box), errControlHiddenOrDisabled);
  EnableControl(pane);
  EXPECT_EQ(TessaroClickControl(box), noErr);
  // A value of 1 also shows that the refused click changed nothing; had it counted, the second
  // click would have cleared the box again.
  EXPECT_EQ(GetControl32BitValue(box), 1);
}

TEST_F(WindowFixture, TextTagsShareTheFieldsText) {
  ControlRef field = Make(kControlKindEditUnicodeText, Rect{0, 0, 20, 200});
  CFStringRef s = CFSTR("Grüße");
  // The data is the CFStringRef itself, so its address and the size of the reference are passed.
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextCFStringTag, sizeof s, &s), noErr);
  // 'text' reads the same text as bytes (the length byte of a Str255 is the
  // caller's business; here the size says it all).
  Size size = 0;
  ASSERT_EQ(GetControlDataSize(field, 0, kControlEditTextTextTag, &size), noErr);
  // One byte for each of the five characters, so this is a single-byte encoding; UTF-8 would need
  // 7, two each for ü and ß.
  EXPECT_EQ(size, 5);
  char bytes[8] = {};
  ASSERT_EQ(GetControlData(field, 0, kControlEditTextTextTag, sizeof bytes, bytes, &size), noErr);
  // Only the two ASCII letters are compared, which keeps the check independent of how the others
  // are encoded.
  EXPECT_EQ(std::string(bytes, 2), "Gr");
  // The copy is the caller's.
  CFStringRef back = nullptr;
  ASSERT_EQ(GetControlData(field, 0, kControlEditTextCFStringTag, sizeof back, &back, nullptr), noErr);
  EXPECT_TRUE(CFEqual(back, s));
  CFRelease(back);
  // Selection, then inserting over it.
  ControlEditTextSelectionRec sel{2, 4};
  // Offsets 2 to 4 cover "üß". Inserting replaces them and leaves an empty selection after the new
  // text, at 2 + 3 = 5.
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel), noErr);
  CFStringRef ins = CFSTR("XYZ");
  ASSERT_EQ(SetControlData(field, 0, kControlEditTextInsertCFStringRefTag, sizeof ins, &ins), noErr);
  GetControlData(field, 0, kControlEditTextCFStringTag, sizeof back, &back, nullptr);
  EXPECT_TRUE(CFEqual(back, CFSTR("GrXYZe")));
  CFRelease(back);
  GetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr);
  EXPECT_EQ(sel.selStart, 5);
  EXPECT_EQ(sel.selEnd, 5);
  // A selection past the end is pulled in.
  sel = {3, 100};
  SetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel);
  GetControlData(field, 0, kControlEditTextSelectionTag, sizeof sel, &sel, nullptr);
  // The text "GrXYZe" is 6 long, so the end of 100 becomes 6.
  EXPECT_EQ(sel.selEnd, 6);

  // Tags a kind does not know, never set, are refused; others are kept.
  ControlRef button = Make(kControlKindPushButton, Rect{0, 0, 20, 80});
  EXPECT_EQ(GetControlData(button, 0, kControlEditTextCFStringTag, sizeof back, &back, nullptr),
            errDataNotSupported);
  Boolean single = true;
  EXPECT_EQ(SetControlData(field, 0, kControlEditTextSingleLineTag, sizeof single, &single), noErr);
  // Cleared first, so that a true afterwards can only come from the control.
  single = false;
  EXPECT_EQ(GetControlData(field, 0, kControlEditTextSingleLineTag, sizeof single, &single, nullptr), noErr);
  EXPECT_TRUE(single);
}

TEST_F(WindowFixture, StaticTextHeightFollowsItsWrappedLines) {
  // 7 pixels a character, 16 a line; the control is 70 wide (10 characters).
  struct Case {
    // "two words here" breaks at a space into two lines, the 21 letters without one are cut into
    // 10, 10 and 1, and the newline forces a second line although the text is short.
    const char *text;
    SInt16 height;
  } cases[] = {{"short", 16}, {"exactly 10", 16}, {"two words here", 32}, {"abcdefghijklmnopqrstu", 48},
               {"line\nbreak", 32}};
  for (const Case &c : cases) {
    ControlRef t = Make(kControlKindStaticText, Rect{0, 0, 16, 70});
    CFStringRef s = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
    SetControlData(t, 0, kControlStaticTextCFStringTag, sizeof s, &s);
    // Released before the height is read, so the control has to hold the text on its own account.
    CFRelease(s);
    SInt16 h = 0;
    ASSERT_EQ(GetControlData(t, 0, kControlStaticTextTextHeightTag, sizeof h, &h, nullptr), noErr);
    EXPECT_EQ(h, c.height) << c.text;
    // The best rectangle must agree with the height tag, as both describe the same wrapped text.
    Rect best;
    GetBestControlRect(t, &best, nullptr);
    EXPECT_EQ(best.bottom - best.top, c.height) << c.text;
  }
}

TEST(ThemeText, TruncationEndsInAnEllipsisThatFits) {
  struct Case {
    // At 7 pixels a character, 42 holds six: "abcdef" just fits, and the longer text keeps five
    // letters plus the ellipsis. The Japanese case keeps two characters, which fits counting each
    // as 14 wide: 28 + 7 = 35, while a third would make 49.
    const char *text;
    SInt16 width;
    const char *expected;
    bool truncated;
  } cases[] = {{"abcdef", 42, "abcdef", false}, {"abcdefgh", 42, "abcde…", true},
               {"日本語テキスト", 42, "日本…", true}, {"", 0, "", false}};
  for (const Case &c : cases) {
    CFStringRef src = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
    CFMutableStringRef s = CFStringCreateMutableCopy(nullptr, 0, src);
    // Starts as the opposite of the expected answer, so a call that never writes it fails the
    // check.
    Boolean truncated = !c.truncated;
    ASSERT_EQ(TruncateThemeText(s, kThemeSystemFont, kThemeStateActive, c.width, truncEnd, &truncated), noErr);
    CFStringRef want = CFStringCreateWithCString(nullptr, c.expected, kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(s, want)) << c.text;
    EXPECT_EQ(bool(truncated), c.truncated) << c.text;
    CFRelease(want);
    CFRelease(s);
    CFRelease(src);
  }
}

TEST_F(WindowFixture, PopupMenusAndContentAreOwnedByTheControl) {
  ControlRef popup = Make(kControlKindPopupButton, Rect{0, 0, 20, 100});
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(0, 0, &menu), noErr);
  AppendMenuItemTextWithCFString(menu, CFSTR("A4"), 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, CFSTR("-"), kMenuItemAttrSeparator, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, CFSTR("Letter"), kMenuItemAttrHidden, 0, nullptr);
  SetControlPopupMenuHandle(popup, menu);
  // One reference belongs to this test and one to the pop-up; after the release below only the
  // control keeps the menu alive.
  EXPECT_EQ(GetMenuRetainCount(menu), 2u);
  ReleaseMenu(menu);
  MenuRef got = nullptr;
  ASSERT_EQ(GetControlData(popup, 0, kControlPopupButtonMenuRefTag, sizeof got, &got, nullptr), noErr);
  EXPECT_EQ(got, menu);
  // The separator and the hidden item count too, so item numbers do not shift when an item is
  // hidden.
  EXPECT_EQ(CountMenuItems(got), 3);
  DisableMenuItem(got, 1);
  EXPECT_FALSE(IsMenuItemEnabled(got, 1));
  MenuItemAttributes attrs = 0;
  GetMenuItemAttributes(got, 1, &attrs);
  EXPECT_TRUE(attrs & kMenuItemAttrDisabled);
  DisableMenuItem(got, 0);  // the whole menu
  EXPECT_FALSE(IsMenuItemEnabled(got, 2));
  // The hidden and disabled items cannot be chosen by a person.
  EXPECT_EQ(TessaroChooseItem(popup, 3), errControlHiddenOrDisabled);
  // Both calls are needed: item 1 was disabled by itself and also through item 0, the whole menu.
  EnableMenuItem(got, 0);
  EnableMenuItem(got, 1);
  // A control's value is clamped to its maximum, so the range is made to cover all three items
  // before one is chosen.
  SetControl32BitMaximum(popup, 3);
  EXPECT_EQ(TessaroChooseItem(popup, 1), noErr);
  EXPECT_EQ(GetControl32BitValue(popup), 1);
  DisposeControl(popup);  // releases the menu; ASan checks it is freed
}

TEST_F(WindowFixture, PropertiesAreKeptPerCreatorAndTag) {
  ControlRef c = Make(kControlKindLittleArrows, Rect{0, 0, 20, 20});
  // Any pointer value would do here: the property stores the bytes of the pointer, not what it
  // points to.
  void *companion = &c;
  const OSType creator = TESSARO_FOURCC('T', 's', 'B', 't'), tag = TESSARO_FOURCC('D', 'a', 't', 'a');
  ASSERT_EQ(SetControlProperty(c, creator, tag, sizeof companion, &companion), noErr);
  void *back = nullptr;
  ByteCount size = 0;
  ASSERT_EQ(GetControlProperty(c, creator, tag, sizeof back, &size, &back), noErr);
  EXPECT_EQ(back, companion);
  EXPECT_EQ(size, sizeof back);
  // The creator matches and the tag does not, so a property is found only by the pair.
  EXPECT_EQ(GetControlProperty(c, creator, TESSARO_FOURCC('O', 't', 'h', 'r'), sizeof back, &size, &back),
            controlPropertyNotFoundErr);
  EXPECT_EQ(RemoveControlProperty(c, creator, tag), noErr);
  EXPECT_EQ(GetControlPropertySize(c, creator, tag, &size), controlPropertyNotFoundErr);
}

TEST_F(WindowFixture, HelpTagsKeepTheirTexts) {
  ControlRef c = Make(kControlKindPushButton, Rect{0, 0, 20, 20});
  HMHelpContentRec rec;
  // A control without help gives noErr and an empty content type, not an error.
  ASSERT_EQ(HMGetControlHelpContent(c, &rec), noErr);
  EXPECT_EQ(rec.content[kHMMinimumContentIndex].contentType, kHMNoContent);
  rec.version = kMacHelpVersion;
  // Localized content carries a key; reading it back below returns the key itself, not a looked-up
  // text.
  rec.content[0].contentType = kHMCFStringLocalizedContent;
  CFStringRef key = CFStringCreateWithCString(nullptr, "HELP_KEY", kCFStringEncodingUTF8);
  rec.content[0].u.tagCFString = key;
  rec.content[1].contentType = kHMCFStringContent;
  rec.content[1].u.tagCFString = CFSTR("Extended");
  ASSERT_EQ(HMSetControlHelpContent(c, &rec), noErr);
  CFRelease(key);  // the control keeps its own copy
  HMHelpContentRec back;
  ASSERT_EQ(HMGetControlHelpContent(c, &back), noErr);
  EXPECT_EQ(back.content[0].contentType, kHMCFStringLocalizedContent);
  EXPECT_TRUE(CFEqual(back.content[0].u.tagCFString, CFSTR("HELP_KEY")));
  EXPECT_TRUE(CFEqual(back.content[1].u.tagCFString, CFSTR("Extended")));
}

TEST(Windows, CentringUsesTheAreaBelowTheMenuBar) {
  // The screen's available area is 1440 x 878 below a 22-pixel menu bar.
  Rect r{0, 0, 400, 440};
  WindowRef w = nullptr;
  CreateNewWindow(kMovableModalWindowClass, 0, &r, &w);
  ASSERT_EQ(RepositionWindow(w, nullptr, kWindowCenterOnMainScreen), noErr);
  Rect b;
  GetWindowBounds(w, kWindowContentRgn, &b);
  // (1440 - 440) / 2 = 500. The top below works out as 22 + 239 = 261.
  EXPECT_EQ(b.left, 500);
  EXPECT_EQ(b.top, 22 + (878 - 400) / 2);
  Rect port;
  GetWindowPortBounds(w, &port);
  // Port bounds are the window's own coordinates, so moving it leaves them at its size, 400 by
  // 440.
  EXPECT_EQ(port.bottom, 400);
  EXPECT_EQ(port.right, 440);
  // No parent window is passed, so there is nothing to centre on.
  EXPECT_EQ(RepositionWindow(w, nullptr, kWindowCenterOnParentWindowScreen), paramErr);
  DisposeWindow(w);
}

// A click on a tab: the value first, then the action procedure with the tab
// as its part (the panes switch their user panes there), then the hit.
std::vector<std::string> *g_tab_log = nullptr;
// Reads the value during the call, so the log line proves that it was set before the action ran.
void TabAction(ControlRef tab, ControlPartCode part) {
  g_tab_log->push_back("action " + std::to_string(part) + " value " + std::to_string(GetControl32BitValue(tab)));
}
// Only records the hit; eventNotHandledErr lets the event go on to other handlers.
OSStatus TabHit(EventHandlerCallRef, EventRef event, void *) {
  ControlPartCode part = 0;
  GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr, &part);
  g_tab_log->push_back("hit " + std::to_string(part));
  return eventNotHandledErr;
}

TEST_F(WindowFixture, TabClicksSetTheValueThenCallTheActionThenHit) {
  ShowWindow(window);
  // The third tab starts disabled, for the refused choice below.
  ControlTabEntry entries[] = {{nullptr, CFSTR("One"), true}, {nullptr, CFSTR("Two"), true},
                               {nullptr, CFSTR("Three"), false}};
  Rect r{10, 10, 200, 300};
  ControlRef tab = nullptr;
  ASSERT_EQ(CreateTabsControl(window, &r, kControlTabSizeLarge, kControlTabDirectionNorth, 3, entries, &tab), noErr);
  EXPECT_EQ(GetControl32BitValue(tab), 1);
  EXPECT_EQ(GetControl32BitMaximum(tab), 3);
  std::vector<std::string> log;
  g_tab_log = &log;
  SetControlAction(tab, NewControlActionUPP(TabAction));
  EventTypeSpec hit{kEventClassControl, kEventControlHit};
  InstallControlEventHandler(tab, NewEventHandlerUPP(TabHit), 1, &hit, nullptr, nullptr);

  EXPECT_EQ(TessaroChooseItem(tab, 2), noErr);
  EXPECT_EQ(log, (std::vector<std::string>{"action 2 value 2", "hit 2"}));
  log.clear();
  // A disabled tab and a tab that does not exist give different errors. Neither may call the
  // action, send a hit or move the value from 2.
  EXPECT_EQ(TessaroChooseItem(tab, 3), errControlHiddenOrDisabled) << "a disabled tab";
  EXPECT_EQ(TessaroChooseItem(tab, 4), paramErr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(GetControl32BitValue(tab), 2);

  // The tab data tags.
  ControlTabInfoRecV1 info{kControlTabInfoVersionOne, 0, CFSTR("Renamed")};
  EXPECT_EQ(SetControlData(tab, 1, kControlTabInfoTag, sizeof info, &info), noErr);
  // Part 9 is beyond the three tabs.
  EXPECT_EQ(SetControlData(tab, 9, kControlTabInfoTag, sizeof info, &info), errInvalidPartCode);
  ControlTabInfoRecV1 out{};
  ASSERT_EQ(GetControlData(tab, 1, kControlTabInfoTag, sizeof out, &out, nullptr), noErr);
  CFStringRef expected = CFSTR("Renamed");
  EXPECT_EQ(CFStringCompare(out.name, expected, 0), kCFCompareEqualTo);
  // The name read through the info tag is a copy that belongs to the caller.
  CFRelease(out.name);
  Boolean on = true;
  // Once enabled, the tab that was refused above can be chosen, which moves the value to 3.
  SetControlData(tab, 3, kControlTabEnabledFlagTag, sizeof on, &on);
  EXPECT_EQ(TessaroChooseItem(tab, 3), noErr);
  // Fewer tabs: the value follows.
  SetControl32BitMaximum(tab, 1);
  // The value was 3, so lowering the maximum pulls it to 1.
  EXPECT_EQ(GetControl32BitValue(tab), 1);
  // Lowering the maximum also removed the entries of tabs 2 and 3, so part 2 is no longer valid.
  EXPECT_EQ(GetControlData(tab, 2, kControlTabEnabledFlagTag, sizeof on, &on, nullptr), errInvalidPartCode);
  // The log is a local of this test, so the global must not outlive it.
  g_tab_log = nullptr;
}

}  // namespace
