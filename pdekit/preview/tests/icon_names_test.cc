// The setting icons: names and types per state, the getters of slots 2 and
// 3, and the icon controls and N-up text a refresh leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "preview_test_support.h"

using previewtest::Frame;
using previewtest::Shown;

namespace {

// The parameter is a reference to five chars, so it accepts just a four-character literal with its
// closing null; a code of any other length does not compile.
constexpr OSType Code(const char (&s)[5]) { return TESSARO_FOURCC(s[0], s[1], s[2], s[3]); }
// The last byte comes as a number because several expected codes end above the ASCII range, as
// Icn(0x84) does. The macro gets 0 for that byte, so the OR puts the given value there unchanged.
constexpr OSType Icn(UInt8 last) { return TESSARO_FOURCC('I', 'C', 'N', 0) | last; }

// Each case starts from this record and changes only what it is about. Everything is zero except a
// portrait colour sheet with one page on it. Both n-up flags are true, so a case that only raises
// pagesPerSheet gets a layout icon, and the hidden cases can clear one flag at a time. The
// provided flags stay false, which leaves slots 2 and 3 without a getter until a case offers
// something.
PaperView BareView() {
  PaperView v;
  std::memset(&v, 0, sizeof v);
  v.colour = 1;
  v.orientation = 1;
  v.pagesPerSheet = 1;
  v.nupValid = true;
  v.nupLayoutKnown = true;
  v.layoutDirection = 1;
  return v;
}

// The state function edits a BareView. A file that ends in "_" with type 0 stands for a value the
// builder has no name for: it still reports an icon, but the path stops after the common prefix.
struct IconCase {
  const char *name;
  int slot;
  std::function<void(PaperView &)> state;
  const char *file;  // under pv/; NULL: the builder gives no icon
  // Compared only when a file is expected, so the 0 in the hidden cases is just a filler.
  OSType type;
};

// Cases print by name, not as raw bytes.
void PrintTo(const IconCase &c, std::ostream *os) { *os << c.name; }

class IconNamesTest : public ::testing::TestWithParam<IconCase> {};

// Calls one builder of iconDef directly on a hand-filled record, with no ticket and no controls,
// so a failure here points at the naming rules and not at the option readers.
TEST_P(IconNamesTest, NameAndTypeForState) {
  const IconCase &c = GetParam();
  PaperView v = BareView();
  c.state(v);
  // The getters are picked after the state has run because the choice depends on the provided
  // flags it sets. Picked earlier, they would come from the bare record, where both are null, and
  // no case of slots 2 and 3 could give an icon. Index 0 serves slot 2 and index 1 serves slot 3.
  v.settingGetters[0] = GetSettingProc1(&v);
  v.settingGetters[1] = GetSettingProc2(&v);
  // A maximum length of 0 means no limit, so the builder can append freely. The string belongs to
  // the test and is released at the end; the checks in between are EXPECT ones, which do not
  // return early and so cannot skip that release.
  CFMutableStringRef path = CFStringCreateMutable(nullptr, 0);
  CFStringAppendCString(path, iconDef[c.slot].folder, kCFStringEncodingUTF8);
  // No slot has the index -1, so the slot check passes only if the builder has written its own
  // number. The type starts at 0, which is also what the cases with an unlisted value expect to
  // find afterwards.
  SInt32 slot = -1;
  OSType type = 0;
  Boolean shown = iconDef[c.slot].builder(&v, path, &slot, &type);
  // Checked before the split below: a builder has to report its slot even when it gives no icon,
  // as the caller needs to know which one to hide.
  EXPECT_EQ(slot, c.slot);
  // For a hidden icon neither the path nor the type is checked. The path is printed only to help
  // with a failure.
  if (c.file == nullptr) {
    EXPECT_FALSE(shown) << Shown(path);
  } else {
    EXPECT_TRUE(shown);
    EXPECT_EQ(Shown(path), c.file);
    EXPECT_EQ(type, c.type) << std::hex << type;
  }
  CFRelease(path);
}

// The "H_" in layout names follows the sheet, not the paper: six pages on portrait (orientation 1)
// turn it and give "H_DownwardfromUpperRight", six on landscape (2) give a name without it.
// Two-page names never carry it here. Combination names have "H_" on portrait and none on
// landscape, and type 5 has no horizontal picture, so that case is hidden. Imaging types count up
// from 'q' by imageType, plus 8 for mono: web is 'q' + 7 = 'x', mono photo is 'q' + 4 + 8.
INSTANTIATE_TEST_SUITE_P(
    States, IconNamesTest,
    ::testing::Values(
        IconCase{"LayoutOneUpHidden", 0, [](PaperView &) {}, nullptr, 0},
        IconCase{"LayoutInvalidCountHidden", 0, [](PaperView &v) { v.pagesPerSheet = 2, v.nupValid = false; },
                 nullptr, 0},
        IconCase{"LayoutUnknownDirectionHidden",
                 0, [](PaperView &v) { v.pagesPerSheet = 2, v.nupLayoutKnown = false; }, nullptr, 0},
        IconCase{"LayoutTwoLeftToRight", 0, [](PaperView &v) { v.pagesPerSheet = 2, v.layoutDirection = 5; },
                 "Layout/PageLayout_LtoR", Code("ICNG")},
        IconCase{"LayoutTwoRightToLeft", 0,
                 [](PaperView &v) { v.pagesPerSheet = 2, v.layoutDirection = 6, v.orientation = 3; },
                 "Layout/PageLayout_RtoL", Code("ICNH")},
        IconCase{"LayoutTwoLandscapeTopToBottom", 0,
                 [](PaperView &v) { v.pagesPerSheet = 2, v.layoutDirection = 3, v.orientation = 2; },
                 "Layout/PageLayout_TtoB", Code("ICNF")},
        IconCase{"LayoutFourPortrait", 0, [](PaperView &v) { v.pagesPerSheet = 4, v.layoutDirection = 5; },
                 "Layout/PageLayout_DownwardfromUpperLeft", Code("ICNK")},
        IconCase{"LayoutNineLandscape", 0,
                 [](PaperView &v) { v.pagesPerSheet = 9, v.layoutDirection = 3, v.orientation = 4; },
                 "Layout/PageLayout_H_SidewaysfromUpperRight", Code("ICNN")},
        IconCase{"LayoutSixPortraitTurned", 0, [](PaperView &v) { v.pagesPerSheet = 6, v.layoutDirection = 6; },
                 "Layout/PageLayout_H_DownwardfromUpperRight", Code("ICNP")},
        IconCase{"LayoutSixLandscape", 0,
                 [](PaperView &v) { v.pagesPerSheet = 6, v.layoutDirection = 1, v.orientation = 2; },
                 "Layout/PageLayout_SidewaysfromUpperLeft", Code("ICNI")},
        IconCase{"LayoutUnlistedDirectionStops", 0, [](PaperView &v) { v.pagesPerSheet = 4, v.layoutDirection = 2; },
                 "Layout/PageLayout_", 0},
        IconCase{"JobPrint", 1, [](PaperView &) {}, "JobManage/Jobmanagement_print", Code("ICNU")},
        IconCase{"JobStorePrint", 1, [](PaperView &v) { v.outputMethod = 3; }, "JobManage/Jobmanagement_p_HDD",
                 Code("ICNT")},
        IconCase{"JobAuthPrint", 1, [](PaperView &v) { v.outputMethod = 6; }, "JobManage/Jobmanagement_AuthPrint",
                 Code("ICNY")},
        IconCase{"JobUnlistedStops", 1, [](PaperView &v) { v.outputMethod = 9; }, "JobManage/Jobmanagement_", 0},
        IconCase{"CombinationVerticalTwoInOne", 2,
                 [](PaperView &v) { v.provided2in1 = true, v.combinationType = 1, v.orientation = 2; },
                 "Combination/Combination_2in1", Code("ICNc")},
        IconCase{"CombinationHorizontalReversalL", 2, [](PaperView &v) { v.provided2in1 = true, v.combinationType = 3; },
                 "Combination/Combination_H_2RepeatReversalL", Code("ICNi")},
        IconCase{"CombinationVerticalReversalD", 2,
                 [](PaperView &v) { v.provided2in1 = true, v.combinationType = 6, v.orientation = 4; },
                 "Combination/Combination_2RepeatReversalD", Code("ICNe")},
        IconCase{"CombinationHorizontalHasNoReversalU", 2,
                 [](PaperView &v) { v.provided2in1 = true, v.combinationType = 5; }, nullptr, 0},
        IconCase{"CombinationOff", 2, [](PaperView &v) { v.provided2in1 = true; }, nullptr, 0},
        IconCase{"Slot2WatermarkWhenNoCombination", 2,
                 [](PaperView &v) { v.providedWMark = true, v.watermark = true; },
                 "Overlay/Watermark_transparent_on", Code("ICNn")},
        IconCase{"Slot2FormWhenBothOverlaysAndFold", 2,
                 [](PaperView &v) { v.providedWMark = v.providedForm = v.providedFold = true, v.form = true; },
                 "Overlay/Overlay_on", Code("ICNm")},
        IconCase{"Slot2WatermarkOffHidden", 2, [](PaperView &v) { v.providedWMark = true; }, nullptr, 0},
        IconCase{"Slot3CenterStaple", 3, [](PaperView &v) { v.providedFold = true, v.fold = 1; },
                 "Fold/CenterStaple", Icn(0x5C)},
        IconCase{"Slot3ZFold", 3, [](PaperView &v) { v.providedFold = true, v.fold = 3; }, "Fold/Z_Fold", Icn(0x60)},
        IconCase{"Slot3TriFold", 3, [](PaperView &v) { v.providedFold = true, v.fold = 6; }, "Fold/LetterFoldIn",
                 Icn(0x5F)},
        IconCase{"Slot3NoFold", 3, [](PaperView &v) { v.providedFold = true; }, nullptr, 0},
        IconCase{"Slot3FormWithCombination", 3,
                 [](PaperView &v) { v.providedForm = v.provided2in1 = true, v.form = true; }, "Overlay/Overlay_on",
                 Code("ICNm")},
        IconCase{"Slot3NothingWithoutCombination", 3, [](PaperView &v) { v.providedForm = true, v.form = true; },
                 nullptr, 0},
        IconCase{"ImagingColourAuto", 4, [](PaperView &v) { v.imageType = 0; }, "Imaging/Color_Auto", Code("ICNq")},
        IconCase{"ImagingColourWeb", 4, [](PaperView &v) { v.imageType = 7; }, "Imaging/Color_Web", Code("ICNx")},
        IconCase{"ImagingMonoPhoto", 4, [](PaperView &v) { v.imageType = 4, v.colour = 2; }, "Imaging/Mono_Photo",
                 Code("ICNq") + 4 + 8},
        IconCase{"ImagingNone", 4, [](PaperView &v) { v.imageType = -1; }, nullptr, 0},
        IconCase{"AuthenticationOn", 5, [](PaperView &v) { v.authentication = 1; },
                 "Authentication/Authentication_on", Icn(0x84)},
        IconCase{"AuthenticationUnknown", 5, [](PaperView &v) { v.authentication = -1; }, nullptr, 0},
        IconCase{"AccountOff", 6, [](PaperView &) {}, "AccountTrack/Account_off", Icn(0x87)},
        IconCase{"CopyProtectOnHideOn", 7, [](PaperView &v) { v.copyProtect = 1, v.copyProtectOption = 1; },
                 "CopyProtect/CP_on_HIDE_on", Icn(0x8C)},
        IconCase{"CopyProtectOnStamp", 7, [](PaperView &v) { v.copyProtect = 1, v.copyProtectOption = 7; },
                 "CopyProtect/CP2_Stamp", Icn(0x92)},
        IconCase{"CopyProtectOnWithoutOption", 7, [](PaperView &v) { v.copyProtect = 1, v.copyProtectOption = -1; },
                 nullptr, 0},
        IconCase{"CopyProtectOffSecondKind", 7, [](PaperView &v) { v.copyProtectOption = 5; },
                 "CopyProtect/CP2_Off", Icn(0x8E)},
        IconCase{"CopyProtectOffFirstKind", 7, [](PaperView &v) { v.copyProtectOption = -1; }, "CopyProtect/CP_off",
                 Icn(0x8B)},
        IconCase{"CopyProtectUnknownHidden", 7, [](PaperView &v) { v.copyProtect = -1; }, nullptr, 0}),
    [](const ::testing::TestParamInfo<IconCase> &info) { return std::string(info.param.name); });

// Which getter fills slots 2 and 3 for what the model offers.
TEST(SettingGetters, ChosenByWhatTheModelOffers) {
  // The four flags are what the model offers, not what is switched on. A null getter means the
  // slot stays unused.
  struct Row {
    bool combination, fold, watermark, form;
    PaperViewNameGetter slot2, slot3;
  };
  // Combination takes slot 2 and fold takes slot 3 whenever they are offered; the overlays get
  // what is left. With both slots free, watermark goes to 2 and form to 3, but a single overlay
  // takes slot 2. With one slot free, two overlays share it through GetIconNameWMarkForm. With
  // none free, as in the row of four trues, the overlays have no icon at all.
  const Row rows[] = {
      {false, false, false, false, nullptr, nullptr},
      {true, false, false, false, GetIconName2in1, nullptr},
      {true, true, true, true, GetIconName2in1, GetIconNameFold},
      {false, true, true, true, GetIconNameWMarkForm, GetIconNameFold},
      {false, false, true, true, GetIconNameWMark, GetIconNameForm},
      {true, false, true, true, GetIconName2in1, GetIconNameWMarkForm},
      {true, false, true, false, GetIconName2in1, GetIconNameWMark},
      {true, false, false, true, GetIconName2in1, GetIconNameForm},
      {false, false, true, false, GetIconNameWMark, nullptr},
      {false, false, false, true, GetIconNameForm, nullptr},
      {false, true, false, false, nullptr, GetIconNameFold},
  };
  for (const Row &r : rows) {
    // A fresh record per row keeps the flags of one row out of the next.
    PaperView v = BareView();
    v.provided2in1 = r.combination, v.providedFold = r.fold, v.providedWMark = r.watermark, v.providedForm = r.form;
    SCOPED_TRACE(testing::Message() << r.combination << r.fold << r.watermark << r.form);
    // Only the function pointers are compared; what the getters return is covered by the slot 2
    // and slot 3 cases above.
    EXPECT_EQ(GetSettingProc1(&v), r.slot2);
    EXPECT_EQ(GetSettingProc2(&v), r.slot3);
  }
}

// A refresh sets each shown slot's control to its file and hides the others;
// the N-up text follows the pages per sheet.
struct ControlsCase {
  // One ticket and the complete set of icons it must leave. Slots missing from the icons list are
  // expected to be hidden, so a new icon in a case has to be listed here or the test fails.
  const char *name;
  // Pairs of keyword and option. A keyword that is left out keeps the default of the model.
  std::vector<std::pair<const char *, const char *>> choices;
  SInt32 rows, columns, direction;
  std::vector<std::pair<int, const char *>> icons;  // shown slots and their files
  const char *nupText;                              // NULL: hidden
};

// The test library finds this overload through the namespace of its argument, so it has to stay
// beside ControlsCase.
void PrintTo(const ControlsCase &c, std::ostream *os) { *os << c.name; }

class IconControlsTest : public ::testing::TestWithParam<ControlsCase> {};

// Unlike the test above, this goes the whole way from the ticket to the controls, so it also
// covers the option readers and the choice of getters.
TEST_P(IconControlsTest, ControlsFollowTicket) {
  const ControlsCase &c = GetParam();
  Frame frame;
  // The ticket has to be complete before Refresh, which is the step that reads it into the view.
  for (const auto &[keyword, choice] : c.choices) frame.Set(keyword, choice);
  frame.SetNup(c.rows, c.columns, c.direction);
  frame.Initialize();
  frame.Refresh();
  for (int slot = 0; slot < kPaperViewIconCount; ++slot) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    // Stays null when the case does not list the slot, which turns both checks below into checks
    // for a hidden control without a file.
    const char *file = nullptr;
    for (const auto &[s, f] : c.icons)
      if (s == slot) file = f;
    EXPECT_EQ(IsControlVisible(frame.icon(slot)), file != nullptr);
    EXPECT_EQ(frame.IconFile(slot), file ? file : "");
  }
  ControlRef nup = frame.control(2205);
  EXPECT_EQ(IsControlVisible(nup), c.nupText != nullptr);
  if (c.nupText) {
    // Starts null so that the release below is skipped when the control hands out no text. A text
    // it does hand out belongs to the caller.
    CFStringRef text = nullptr;
    GetControlData(nup, 0, kControlStaticTextCFStringTag, sizeof text, &text, nullptr);
    EXPECT_EQ(Shown(text), c.nupText);
    if (text) CFRelease(text);
  }
  // The control outside the group is never touched.
  EXPECT_EQ(TessaroControlGetDrawCount(frame.outside()), 0u);
}

// In the second case combination and fold hold slots 2 and 3, so the watermark has no icon
// although it is on. Its layout name has no "H_" while its combination name does: four pages leave
// a portrait sheet upright, but the combination turns it. The text comes from 2 x 2 = 4 pages.
INSTANTIATE_TEST_SUITE_P(
    States, IconControlsTest,
    ::testing::Values(
        ControlsCase{"Defaults",
                     {},
                     1,
                     1,
                     1,
                     {{1, "JobManage/Jobmanagement_print.icns"},
                      {4, "Imaging/Color_Auto.icns"},
                      {5, "Authentication/Authentication_off.icns"},
                      {6, "AccountTrack/Account_off.icns"},
                      {7, "CopyProtect/CP_off.icns"}},
                     nullptr},
        ControlsCase{"FourUpSecureMonoWithOverlays",
                     {{"Combination", "2in1"},
                      {"OutputMethod", "Secure"},
                      {"SelectColor", "Gray"},
                      {"OriginalImageType", "Photo"},
                      {"TSAuthentication", "True"},
                      {"Fold", "ZFold1"},
                      {"WaterMarkEnable", "True"},
                      {"FormEnable", "False"}},
                     2,
                     2,
                     3,
                     {{0, "Layout/PageLayout_SidewaysfromUpperRight.icns"},
                      {1, "JobManage/Jobmanagement_Secure.icns"},
                      {2, "Combination/Combination_H_2in1.icns"},
                      {3, "Fold/Z_Fold.icns"},
                      {4, "Imaging/Mono_Photo.icns"},
                      {5, "Authentication/Authentication_on.icns"},
                      {6, "AccountTrack/Account_off.icns"},
                      {7, "CopyProtect/CP_off.icns"}},
                     "4 pages per sheet"}),
    [](const ::testing::TestParamInfo<ControlsCase> &info) { return std::string(info.param.name); });

}  // namespace
