// PPDUIOption records made from the fixture PPDs: items, display names,
// hidden choices, default and current choice, paper sizes, the small record
// of the rule conditions, appended items and the look-ups.
#include "ppd_ui_option.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls_test_support.h"
#include "store/store_context.h"

using controlstest::Session;
using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Collects the choice keywords in item order, so one vector comparison checks the count, the order
// and the spelling together.
std::vector<std::string> Choices(const PPDUIOption &o) {
  std::vector<std::string> out;
  for (SInt16 i = 0; i < o.itemCount; ++i) out.push_back(Shown(o.items[i].choice));
  return out;
}

// Reads displayName in the same order, so an index here is the item index. Shown turns NULL into
// "<NULL>", so an expected "" also proves that the name is a real, empty string.
std::vector<std::string> Names(const PPDUIOption &o) {
  std::vector<std::string> out;
  for (SInt16 i = 0; i < o.itemCount; ++i) out.push_back(Shown(o.items[i].displayName));
  return out;
}

// A record that clears itself.
struct Option : PPDUIOption {
  // The cast limits the memset to the PPDUIOption part. A zeroed record can be cleared even when
  // its set-up failed, as happens in the bad-input test.
  Option() { std::memset(static_cast<PPDUIOption *>(this), 0, sizeof(PPDUIOption)); }
  // Frees the items at the end of the scope, also when an ASSERT leaves the test early. Each
  // Option here is declared after its Session, so it is cleared while the session still exists.
  ~Option() { ClearPPDUIOption(this); }
};

TEST(PPDUIOption, ItemsFollowThePPD) {
  Session session("controls.ppd");
  Option media;
  ASSERT_TRUE(SetupPPDUIOption(&media, session.ppd(), "MediaType", session));
  EXPECT_EQ(Shown(PPDUIOptionGetSelfKey(&media)), "MediaType");
  EXPECT_EQ(Shown(PPDUIOptionGetSelfAlias(&media)), "Paper Type");
  EXPECT_EQ(Choices(media),
            (std::vector<std::string>{"Plain", "Thick", "Recycled", "CustomMedia1", "CustomMedia2_2nd"}));
  // The PPD's Latin-1 text arrives from libcups as UTF-8 and is not converted again.
  EXPECT_EQ(Names(media)[1], "Papier \xc3\xa9pais");
  for (SInt16 i = 0; i < media.itemCount; ++i) {
    // Each item points back at its record, so a record must stay at the address where it was set
    // up; a plain copy would leave the items pointing at the first one.
    EXPECT_EQ(media.items[i].owner, &media);
    EXPECT_FALSE(media.items[i].hidden);
    EXPECT_EQ(media.items[i].paper, nullptr);
  }
  // "*DefaultMediaType: Unknown" names no choice: default 0, and nothing is marked.
  EXPECT_EQ(media.defaultIndex, 0);
  EXPECT_EQ(media.currentIndex, 0);

  Option punch;
  ASSERT_TRUE(SetupPPDUIOption(&punch, session.ppd(), "Punch", session));
  EXPECT_EQ(punch.defaultIndex, 1);
  EXPECT_EQ(Shown(PPDUIOptionGetDefaultKey(&punch)), "True");
  EXPECT_EQ(Shown(PPDUIOptionGetDefaultAlias(&punch)), "On");
}

// The current choice is the marked one, found by exact keyword before any
// prefix: with A4Wide marked the record (and the pop-up) shows A4Wide,
// whatever the order of A4 and A4Wide in the PPD.
TEST(PPDUIOption, CurrentChoiceIsTheMarkedOneByExactKeyword) {
  // A match by prefix could take A4Wide for A4, which is why both are marked in turn for each of
  // the two PPDs.
  struct Case {
    const char *ppd;
    const char *mark;  // NULL: the PPD defaults
    const char *current;
  } cases[] = {
      {"controls.ppd", nullptr, "A4"},       {"controls.ppd", "A4Wide", "A4Wide"},
      {"controls.ppd", "A4", "A4"},          {"controls.ppd", "Letter", "Letter"},
      {"reversed.ppd", "A4Wide", "A4Wide"},  {"reversed.ppd", "A4", "A4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ppd) + " " + (c.mark ? c.mark : "-"));
    Session session(c.ppd);
    // The mark has to be in place before the set-up, which stores the marked choice in
    // currentIndex.
    if (c.mark) session.Mark("PageSize", c.mark);
    Option size;
    ASSERT_TRUE(SetupPPDUIOption(&size, session.ppd(), "PageSize", session));
    EXPECT_EQ(Shown(PPDUIOptionIndexToKey(&size, size.currentIndex)), c.current);

    PPDUIOptionTiny tiny;
    ASSERT_TRUE(SetupPPDUIOptionTiny(&tiny, session.ppd(), "PageSize"));
    EXPECT_STREQ(tiny.items[tiny.currentIndex].choice, c.current);
    ClearPPDUIOptionTiny(&tiny);

    controlstest::TestWindow window;
    ControlRef popup = window.Add(kControlKindPopupButton, 1);
    ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, &size), 0);
    // Menu items count from 1 and choices from 0: the choice at index 2 is shown by control value
    // 3.
    SetControl32BitValue(popup, size.currentIndex + 1);
    CFStringRef shown = nullptr;
    CopyMenuItemTextAsCFString(GetControlPopupMenuHandle(popup), GetControl32BitValue(popup), &shown);
    EXPECT_EQ(Shown(shown), c.current);
    if (shown) CFRelease(shown);
  }
}

// The conversion dictionary of the queue renames choices and hides the
// custom media types marked "NoSetting".
TEST(PPDUIOption, ConversionDictionaryRenamesAndHides) {
  // This text is the suffix for a choice with a second-side mark: the dictionary's "Heavy" and
  // this string give "Heavy (2nd side)" for CustomMedia2_2nd.
  controlstest::UseCoreStrings("2ndValueName", " (2nd side)");
  Session session("controls.ppd");
  PDECoreStoreContext *store = PDECoreStoreContextCreate(session, nullptr, CFSTR("Tray"));
  ASSERT_NE(store, nullptr);
  CFPropertyListRef conversion = nullptr;
  {
    const char *xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>MediaType</key><dict>"
        "<key>CustomMedia1</key><dict><key>CSTValue</key><string>NoSetting</string>"
        "<key>ReplaceName</key><string>My Media</string></dict>"
        "<key>CustomMedia2_2nd</key><dict><key>CSTValue</key><string>Heavy</string>"
        "<key>ReplaceName</key><string>Heavy</string></dict>"
        "<key>Recycled</key><dict><key>CSTValue</key><string>nosetting</string>"
        "<key>ReplaceName</key><string>Eco</string></dict>"
        "</dict></dict></plist>";
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(xml), CFIndex(std::strlen(xml)));
    conversion = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(data);
  }
  ASSERT_NE(conversion, nullptr);
  PDECoreStoreContextSetConvertDictionary(store, static_cast<CFDictionaryRef>(conversion));
  // The test gives up its reference here, so the look-ups below rely on the store holding its own.
  CFRelease(conversion);

  Option media;
  ASSERT_TRUE(SetupPPDUIOption(&media, session.ppd(), "MediaType", session));
  struct Case {
    const char *choice;
    const char *name;
    bool hidden;
    SInt32 index;  // PPDUIOptionKeyToIndex
  } cases[] = {
      {"Plain", "Plain Paper", false, 0},
      {"Recycled", "Eco", false, 2},                       // "NoSetting" hides custom media only
      {"CustomMedia1", "My Media", true, -1},              // hidden: out of the index look-up
      {"CustomMedia2_2nd", "Heavy (2nd side)", false, 4},  // second-side mark
      {"custommedia2_2ND", "Heavy (2nd side)", false, 4},  // choices compare ignoring case
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.choice);
    // Index and alias look-ups differ on hidden items: CustomMedia1 gives -1 here, yet its name is
    // still found on the next line.
    EXPECT_EQ(PPDUIOptionKeyToIndex(&media, OwnedString(c.choice).get()), c.index);
    EXPECT_EQ(Shown(PPDUIOptionKeyToAlias(&media, OwnedString(c.choice).get())), c.name);  // hidden ones too
    // -1 cannot index the items, so the hidden CustomMedia1 is checked after the loop at its known
    // place, items[3].
    if (c.index >= 0) {
      EXPECT_EQ(media.items[c.index].hidden, c.hidden);
    }
  }
  EXPECT_TRUE(media.items[3].hidden);
  EXPECT_EQ(Shown(PPDUIOptionAliasToKey(&media, OwnedString("ECO").get())), "Recycled");

  // The hidden item stays in the menu, hidden, so item numbers stay choice numbers.
  controlstest::TestWindow window;
  ControlRef popup = window.Add(kControlKindPopupButton, 1);
  ASSERT_EQ(RebuildPopupMenuWithPPDOption(popup, &media), 0);
  MenuRef menu = GetControlPopupMenuHandle(popup);
  // All five choices are in the menu; leaving the hidden one out would shift CustomMedia2_2nd from
  // item 5 to item 4, and a control value would name the wrong choice.
  ASSERT_EQ(CountMenuItems(menu), 5);
  for (MenuItemIndex item = 1; item <= 5; ++item) {
    MenuItemAttributes attributes = 0;
    GetMenuItemAttributes(menu, item, &attributes);
    EXPECT_EQ((attributes & kMenuItemAttrHidden) != 0, item == 4) << item;
  }

  // Without the session (no conversion) the PPD's own names come back.
  Option plain;
  ASSERT_TRUE(SetupPPDUIOption(&plain, session.ppd(), "MediaType", nullptr));
  EXPECT_EQ(Names(plain)[3], "Custom Media 1");
  EXPECT_FALSE(plain.items[3].hidden);

  // The fresh look-ups see the same conversion.
  EXPECT_EQ(
      Shown(AdoptString(PDECustomGetPPDAliasItem(CFSTR("MediaType"), CFSTR("customMEDIA1"), session.ppd(), session))),
      "My Media");
  // The two records are cleared at the end of the scope, after this release, so clearing them must
  // not need the store.
  PDECoreStoreContextRelease(store);
}

TEST(PPDUIOption, PaperSizesMatchRectangles) {
  Session session("controls.ppd");
  Option size;
  ASSERT_TRUE(SetupPPDUIOption(&size, session.ppd(), "PageSize", session));
  // In this PPD item 2 is Letter, 612 by 792 points. The imageable area ends 12 points inside the
  // right and top edges: 612 - 600 and 792 - 780.
  ASSERT_NE(size.items[2].paper, nullptr);
  EXPECT_DOUBLE_EQ(size.items[2].paper->width, 612);
  EXPECT_DOUBLE_EQ(size.items[2].paper->length, 792);
  EXPECT_DOUBLE_EQ(size.items[2].paper->right, 600);
  EXPECT_DOUBLE_EQ(size.items[2].paper->top, 780);

  // A PMRect lists top, left, bottom and right, so {0, 0, 792, 612} is 612 wide and 792 high.
  // Orientations 2 and 4 are the landscape ones. For {842, 595, 0, 0} the differences are -842 and
  // -595, read as 842 and 595. 792.0000001 becomes 792 as a float, whose steps near that value are
  // about 0.00006.
  struct Case {
    PMRect rect;
    SInt32 orientation;
    const char *choice;  // NULL: no match
  } cases[] = {
      {{0, 0, 792, 612}, 1, "Letter"},
      {{0, 0, 612, 792}, 2, "Letter"},     // landscape swaps width and length
      {{0, 0, 612, 792}, 4, "Letter"},
      {{0, 0, 612, 792}, 1, nullptr},
      {{842, 595, 0, 0}, 1, "A4"},         // reversed edges: absolute values; the first of A4 / A4Wide
      {{0, 0, 792.0000001, 612}, 1, "Letter"},  // single precision
      {{0, 0, 793, 612}, 1, nullptr},
  };
  for (const Case &c : cases) {
    CFStringRef choice = nullptr;
    Boolean found = PPDPaperSizeFindAdjustedPMRect(&size, &c.rect, c.orientation, &choice);
    EXPECT_EQ(found, c.choice != nullptr) << c.rect.bottom << " " << c.orientation;
    if (c.choice) {
      EXPECT_EQ(Shown(choice), c.choice);
    }
  }
  PMRect letter = {0, 0, 792, 612};
  EXPECT_FALSE(PPDPaperSizeFindAdjustedPMRect(&size, nullptr, 1, nullptr));

  // Another option never matches.
  Option media;
  ASSERT_TRUE(SetupPPDUIOption(&media, session.ppd(), "MediaType", session));
  EXPECT_FALSE(SetupPPDPageSize(&media, session.ppd()));
  EXPECT_FALSE(PPDPaperSizeFindAdjustedPMRect(&media, &letter, 1, nullptr));

  // Page size records that are not one per choice give no paper sizes.
  Session reversed("reversed.ppd");
  Option other;
  ASSERT_TRUE(SetupPPDUIOption(&other, reversed.ppd(), "PageSize", reversed));
  EXPECT_FALSE(SetupPPDPageSize(&other, reversed.ppd()));
  for (SInt16 i = 0; i < other.itemCount; ++i) EXPECT_EQ(other.items[i].paper, nullptr);
  PMRect a4 = {0, 0, 842, 595};
  EXPECT_FALSE(PPDPaperSizeFindAdjustedPMRect(&other, &a4, 1, nullptr));
}

TEST(PPDUIOption, TinyRecordMirrorsThePPD) {
  Session session("controls.ppd");
  PPDUIOptionTiny tiny;
  ASSERT_TRUE(SetupPPDUIOptionTiny(&tiny, session.ppd(), "MediaType"));
  EXPECT_STREQ(tiny.keyword, "MediaType");
  EXPECT_STREQ(tiny.text, "Paper Type");
  ASSERT_EQ(tiny.itemCount, 5);
  EXPECT_STREQ(tiny.items[1].choice, "Thick");
  EXPECT_STREQ(tiny.items[1].text, "Papier \xc3\xa9pais");
  EXPECT_EQ(tiny.items[4].owner, &tiny);
  EXPECT_EQ(tiny.defaultIndex, 0);
  ClearPPDUIOptionTiny(&tiny);
  EXPECT_EQ(tiny.items, nullptr);
  ClearPPDUIOptionTiny(&tiny);  // twice is harmless

  ASSERT_TRUE(SetupPPDUIOptionTiny(&tiny, session.ppd(), "LongText"));
  // A long PPD text is cut to at most 123 bytes and still ends in a zero, which strlen needs. The
  // next check, a prefix test with rfind at position 0, shows that the start of the text is what
  // is kept.
  EXPECT_LE(std::strlen(tiny.text), 123u);
  EXPECT_EQ(std::string(tiny.text).rfind("This option carries", 0), 0u);
  ClearPPDUIOptionTiny(&tiny);
}

// What cannot be made says so and leaves nothing to free.
TEST(PPDUIOption, BadInputMakesNoRecord) {
  Session session("controls.ppd");
  Session noPPD(nullptr);
  // libcups stores an option keyword in 41 bytes with its terminating zero, so 41 characters are
  // one too many.
  const std::string tooLong(41, 'K');
  struct Case {
    const char *name;
    ppd_file_t *ppd;
    const char *keyword;
  } cases[] = {
      {"unknown option", session.ppd(), "NoSuchOption"},
      {"no PPD", nullptr, "PageSize"},
      {"no keyword", session.ppd(), nullptr},
      {"too long", session.ppd(), tooLong.c_str()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Option o;
    EXPECT_FALSE(SetupPPDUIOption(&o, c.ppd, c.keyword, session));
    // A refusal must leave the record empty, because callers, like Option's destructor, may clear
    // it regardless.
    EXPECT_EQ(o.items, nullptr);
    EXPECT_EQ(o.itemCount, 0);
    EXPECT_EQ(CreatePPDUIOption(c.ppd, c.keyword, session), nullptr);
    // tiny holds whatever was on the stack, so the NULL check below relies on the failing set-up
    // to reset items itself.
    PPDUIOptionTiny tiny;
    EXPECT_FALSE(SetupPPDUIOptionTiny(&tiny, c.ppd, c.keyword));
    EXPECT_EQ(tiny.items, nullptr);
    auto key = OwnedString(c.keyword);
    EXPECT_FALSE(SetupPPDUIOptionWithCFKey(&o, c.ppd, key.get(), session));
    EXPECT_EQ(CreatePPDUIOptionWithCFKey(c.ppd, key.get(), session), nullptr);
    EXPECT_EQ(PDECustomGetPPDKeyItemByIndex(key.get(), 0, c.ppd, session), nullptr);
    EXPECT_EQ(PDECustomGetPPDDefaultItem(key.get(), c.ppd, session), nullptr);
    EXPECT_EQ(PDECustomGetPPDAliasKey(key.get(), c.ppd, session), nullptr);
  }
  EXPECT_FALSE(SetupPPDUIOption(nullptr, session.ppd(), "PageSize", session));
  DeletePPDUIOption(nullptr);
  ClearPPDUIOption(nullptr);
}

TEST(PPDUIOption, LookupsOutsideTheItemsGiveNothing) {
  Session session("controls.ppd");
  PPDUIOption *binding = CreatePPDUIOptionWithCFKey(session.ppd(), CFSTR("Binding"), session);
  ASSERT_NE(binding, nullptr);
  struct Case {
    SInt32 index;
    const char *key;
    const char *alias;
  } cases[] = {{-1, nullptr, nullptr}, {0, "Left", "Left"}, {2, "Right", "Right"}, {3, nullptr, nullptr}};
  // The record, a fresh read of the PPD and PDECustomGetJobTicketPPDDictByValue must agree on each
  // index. Strings from the record are borrowed; those from the PDECustom calls are owned and go
  // through AdoptString.
  for (const Case &c : cases) {
    EXPECT_EQ(Shown(PPDUIOptionIndexToKey(binding, c.index)), c.key ? c.key : "<NULL>") << c.index;
    EXPECT_EQ(Shown(PPDUIOptionIndexToAlias(binding, c.index)), c.alias ? c.alias : "<NULL>") << c.index;
    auto fresh = AdoptString(PDECustomGetPPDKeyItemByIndex(CFSTR("Binding"), c.index, session.ppd(), session));
    EXPECT_EQ(Shown(fresh), c.key ? c.key : "<NULL>") << c.index;
    auto other = AdoptString(PDECustomGetJobTicketPPDDictByValue(session, CFSTR("Binding"), session.ppd(), c.index));
    EXPECT_EQ(Shown(other), c.key ? c.key : "<NULL>") << c.index;
  }
  // Choices compare ignoring case, so "top" finds the second item. "Bottom" is no choice of
  // Binding and gives -1, not 0, which would name "Left".
  EXPECT_EQ(PPDUIOptionKeyToIndex(binding, CFSTR("top")), 1);
  EXPECT_EQ(PPDUIOptionKeyToIndex(binding, CFSTR("Bottom")), -1);
  EXPECT_EQ(PPDUIOptionKeyToIndex(binding, nullptr), -1);
  EXPECT_EQ(PPDUIOptionKeyToAlias(binding, CFSTR("Bottom")), nullptr);
  EXPECT_EQ(PPDUIOptionAliasToKey(binding, nullptr), nullptr);
  EXPECT_EQ(Shown(AdoptString(PDECustomGetPPDDefaultItem(CFSTR("Binding"), session.ppd(), session))), "Left");
  EXPECT_EQ(Shown(AdoptString(PDECustomGetPPDAliasKey(CFSTR("Binding"), session.ppd(), session))), "Binding Position");
  EXPECT_EQ(PDECustomGetPPDAliasItem(CFSTR("Binding"), CFSTR("Bottom"), session.ppd(), session), nullptr);

  // A default index past the items gives no default.
  binding->defaultIndex = 7;
  // With three items, index 7 is out of range, and both getters answer NULL instead of reading
  // past the items.
  EXPECT_EQ(PPDUIOptionGetDefaultKey(binding), nullptr);
  EXPECT_EQ(PPDUIOptionGetDefaultAlias(binding), nullptr);
  DeletePPDUIOption(binding);

  EXPECT_EQ(PPDUIOptionGetSelfKey(nullptr), nullptr);
  // For a NULL record the count and the default index read 0, but a key look-up gives -1, since 0
  // would mean a hit on the first item.
  EXPECT_EQ(PPDUIOptionGetItemCount(nullptr), 0);
  EXPECT_EQ(PPDUIOptionGetDefaultIndex(nullptr), 0);
  EXPECT_EQ(PPDUIOptionIndexToKey(nullptr, 0), nullptr);
  EXPECT_EQ(PPDUIOptionKeyToIndex(nullptr, CFSTR("Left")), -1);
}

TEST(PPDUIOption, AppendedItems) {
  Session session("controls.ppd");
  Option slot;
  ASSERT_TRUE(SetupPPDUIOption(&slot, session.ppd(), "TSInputSlot", session));
  ASSERT_EQ(slot.itemCount, 4);

  // Keys already there (exact comparison) are skipped; a missing title list gives "".
  const CFStringRef keys[] = {CFSTR("Tray1"), CFSTR("tray1"), CFSTR("LCT"), CFSTR("LCT")};
  const CFStringRef titles[] = {CFSTR("x"), CFSTR("Lower"), CFSTR("Large Tray"), CFSTR("again")};
  // "Tray1" exists and is skipped with its title "x"; "tray1" differs by case and is added as
  // "Lower"; the first "LCT" is added; the second meets the one just added and is skipped. Four
  // items become six, and titles stay paired with their keys by position.
  ASSERT_TRUE(PPDUIOptionAppendItemsWithStrings(&slot, 4, keys, titles));
  EXPECT_EQ(Choices(slot), (std::vector<std::string>{"Auto", "Tray1", "--Separator--", "Bypass", "tray1", "LCT"}));
  EXPECT_EQ(Names(slot)[4], "Lower");
  EXPECT_EQ(Names(slot)[5], "Large Tray");
  const CFStringRef more[] = {CFSTR("Stacker")};
  ASSERT_TRUE(PPDUIOptionAppendItemsWithStrings(&slot, 1, more, nullptr));
  EXPECT_EQ(Names(slot)[6], "");
  // Growing may move the item array, but the record stays, so owner must still be &slot in old and
  // new items alike.
  for (SInt16 i = 0; i < slot.itemCount; ++i) EXPECT_EQ(slot.items[i].owner, &slot);  // after growing
  // Nothing to append counts as success in this call; PPDUIOptionAppendItems below answers false
  // for a NULL record or a count of 0.
  EXPECT_TRUE(PPDUIOptionAppendItemsWithStrings(nullptr, 1, more, nullptr));
  EXPECT_TRUE(PPDUIOptionAppendItemsWithStrings(&slot, 0, more, nullptr));
  EXPECT_EQ(slot.itemCount, 7);

  // Records are taken over; a NULL choice refuses the whole call.
  PPDPaperSize paper = {100, 200, 190, 5, 5, 95};
  PPDUIOptionItemRecord records[] = {
      {CFStringCreateCopy(nullptr, CFSTR("Envelope")), nullptr, &paper},
      {CFStringCreateCopy(nullptr, CFSTR("Label")), CFStringCreateCopy(nullptr, CFSTR("Labels")), nullptr},
  };
  ASSERT_TRUE(PPDUIOptionAppendItems(&slot, 2, records));
  ASSERT_EQ(slot.itemCount, 9);
  EXPECT_EQ(Names(slot)[7], "");
  ASSERT_NE(slot.items[7].paper, nullptr);
  // paper lives on the test's stack and is gone before slot is cleared, so the item needs its own
  // copy.
  EXPECT_NE(slot.items[7].paper, &paper);
  EXPECT_DOUBLE_EQ(slot.items[7].paper->length, 200);
  EXPECT_EQ(Names(slot)[8], "Labels");
  PPDUIOptionItemRecord bad[] = {{CFSTR("Keep"), nullptr, nullptr}, {nullptr, nullptr, nullptr}};
  EXPECT_FALSE(PPDUIOptionAppendItems(&slot, 2, bad));
  EXPECT_FALSE(PPDUIOptionAppendItems(&slot, 0, records));
  EXPECT_FALSE(PPDUIOptionAppendItems(nullptr, 1, records));
  // Still nine: the valid "Keep" in front of the NULL choice was not added either, so no part of a
  // refused call remains.
  EXPECT_EQ(slot.itemCount, 9);
}

}  // namespace
