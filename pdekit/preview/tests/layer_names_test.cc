// Which picture each layer shows for a ticket state, read through the whole
// refresh (ticket -> option readers -> names -> files of the model package).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "preview_test_support.h"

using previewtest::Frame;

namespace {

// The cases fill this by position, so a new field in the middle shifts every value after it in the
// whole table.
struct LayerCase {
  const char *name;
  std::vector<std::pair<const char *, const char *>> choices;
  // 1 is portrait and 2 landscape; 3 and 4 are the reversed forms and turn the sheet in the same
  // way.
  SInt32 orientation;
  // Only the product reaches the expected names: 1 x 2 and 2 x 1 both end in "2up".
  SInt32 rows, columns;
  // In the cases below 1 and 3 give a single line, in border1, and 4 gives a double line, in
  // border2; no case fills both.
  SInt32 border;  // layout border type, 0 off
  // Files under pv_tif/ from the base layer up ("" no picture); the
  // background is always there.
  const char *base;
  // The folder is Mono for gray and Color otherwise, fixed colour included.
  const char *print;
  const char *poster;
  // Shared by two sources: the single line of a layout border, and the border line of a poster,
  // which needs both the TSBorderLine switch and a poster.
  const char *border1;
  const char *border2;
  const char *duplex;
  // Empty for booklets and posters, which show no binding edge.
  const char *bind;
  const char *punch;
  // One staple keeps its own corner whatever the binding, while two staples lie along the binding
  // edge: with TopBinding the name ends in "2_T".
  const char *staple;
};

// Cases print by name, not as raw bytes.
void PrintTo(const LayerCase &c, std::ostream *os) { *os << c.name; }

class LayerNamesTest : public ::testing::TestWithParam<LayerCase> {};

// Sets up the ticket, refreshes once and compares all layers, the empty ones too, so a layer that
// shows up where it should not also fails the case.
TEST_P(LayerNamesTest, LayerFilesForTicketState) {
  const LayerCase &c = GetParam();
  Frame frame;
  for (const auto &[keyword, choice] : c.choices) frame.Set(keyword, choice);
  frame.SetOrientation(c.orientation);
  // The direction is left to the default of Frame, as the expected names tell the page count but
  // not the page order.
  frame.SetNup(c.rows, c.columns);
  frame.SetBorder(c.border);
  frame.Initialize();
  frame.Refresh();

  // The index is the layer number, so the order here must match layerDef, with one entry for each
  // layer. A layer without a picture needs "" and not null, because the loop reads the first
  // character of each entry.
  const char *expected[kPaperViewLayerCount] = {"Background/Background.tif", c.base, c.print, c.poster, c.border1,
                                                c.border2, c.duplex, c.bind, c.punch, c.staple};
  for (int layer = 0; layer < kPaperViewLayerCount; ++layer) {
    SCOPED_TRACE(testing::Message() << "layer " << layer << " (" << layerDef[layer].folder << ")");
    // The name and the loaded picture are checked apart, since a layer can have a name and still
    // show nothing when its file cannot be read.
    EXPECT_EQ(frame.LayerFile(layer), expected[layer]);
    // Every picture a state names is in the model package.
    EXPECT_EQ(frame.LayerLoaded(layer), expected[layer][0] != '\0');
  }
}

// "H" or "V" is the sheet after turning. Two pages on portrait give H_2up, the same two on
// landscape V_2up. A combination of two turns the sheet once more: one-up portrait goes from V to
// H, and landscape two-up from V to H as well. The posters 2x2 and 3x3 use the same keyword but do
// not turn it. "Long" binding follows the turned sheet, so it is the left edge of a V sheet and
// the top edge of an H one. BookletU on a V sheet has no base picture, so that layer stays empty.
INSTANTIATE_TEST_SUITE_P(
    States, LayerNamesTest,
    ::testing::Values(
        LayerCase{"PortraitTwoUpIsHorizontal", {}, 1, 1, 2, 0, "Base/Base_H.tif", "print/Color/H_2up.tif", "", "", "",
                  "", "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LandscapeFourUpIsHorizontal", {}, 2, 2, 2, 0, "Base/Base_H.tif", "print/Color/H_4up.tif", "", "",
                  "", "", "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LandscapeTwoUpIsVertical", {}, 2, 1, 2, 0, "Base/Base_V.tif", "print/Color/V_2up.tif", "", "", "",
                  "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"ReversedLandscapeSixteenUp", {}, 4, 4, 4, 0, "Base/Base_H.tif", "print/Color/H_16up.tif", "", "",
                  "", "", "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"ThreeUpCountsAsOneUp", {}, 1, 1, 3, 0, "Base/Base_V.tif", "print/Color/V_1up.tif", "", "", "", "",
                  "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"BookletLeftPortrait", {{"TSDuplex", "BookletL"}}, 1, 1, 1, 0, "Base/Base_Booklet_V_L.tif",
                  "print/Color/V_1up.tif", "", "", "", "", "", "", ""},
        LayerCase{"BookletTopLandscape", {{"TSDuplex", "BookletU"}}, 2, 1, 1, 0, "Base/Base_Booklet_H_T.tif",
                  "print/Color/H_1up.tif", "", "", "", "", "", "", ""},
        LayerCase{"BookletTopOnVerticalSheetHasNoBase", {{"TSDuplex", "BookletU"}}, 1, 1, 1, 0, "",
                  "print/Color/V_1up.tif", "", "", "", "", "", "", ""},
        LayerCase{"Poster3x3WithBorderLine", {{"Combination", "3x3"}, {"TSBorderLine", "True"}}, 1, 1, 1, 0,
                  "Base/Base_V.tif", "print/Color/V_1up.tif", "Poster/Poster_V_3x3.tif",
                  "Borderline/Borderline1/Borderline1_V_3x3.tif", "", "", "", "", ""},
        LayerCase{"PosterBorderLineWithoutPoster", {{"TSBorderLine", "True"}}, 1, 1, 1, 0, "Base/Base_V.tif",
                  "print/Color/V_1up.tif", "", "", "", "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"Punch3HolesRightBinding",
                  {{"PunchSet", "True"}, {"PunchOption", "3holes"}, {"Binding", "RightBinding"}}, 1, 1, 1, 0,
                  "Base/Base_V.tif", "print/Color/V_1up.tif", "", "", "", "",
                  "Binding Position/Binding Position_V_R.tif", "Punch/Punch_V_3P_R.tif", ""},
        LayerCase{"StapleLeftWhateverTheBinding",
                  {{"StapleSet", "True"}, {"StapleOption", "1StapleLeft"}, {"Binding", "RightBinding"}}, 1, 1, 1, 0,
                  "Base/Base_V.tif", "print/Color/V_1up.tif", "", "", "", "",
                  "Binding Position/Binding Position_V_R.tif", "", "Staple/Staple_V_1_L.tif"},
        LayerCase{"TwoStaplesFollowTheBinding",
                  {{"StapleSet", "True"}, {"StapleOption", "2Staples"}, {"Binding", "TopBinding"}}, 2, 1, 1, 0,
                  "Base/Base_H.tif", "print/Color/H_1up.tif", "", "", "", "",
                  "Binding Position/Binding Position_H_T.tif", "", "Staple/Staple_H_2_T.tif"},
        LayerCase{"StapleSwitchWithoutOption", {{"StapleSet", "True"}}, 1, 1, 1, 0, "Base/Base_V.tif",
                  "print/Color/V_1up.tif", "", "", "", "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"StapleOptionWithoutSwitch", {{"StapleOption", "1StapleRight"}}, 1, 1, 1, 0, "Base/Base_V.tif",
                  "print/Color/V_1up.tif", "", "", "", "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"MonochromeTakesMonoPrint", {{"SelectColor", "Gray"}}, 1, 1, 1, 0, "Base/Base_V.tif",
                  "print/Mono/V_1up.tif", "", "", "", "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"FixedColourTakesColourPrint", {{"SelectColor", "ColorFixed"}}, 1, 1, 1, 0, "Base/Base_V.tif",
                  "print/Color/V_1up.tif", "", "", "", "", "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"DuplexLongEdgeOneUp", {{"TSDuplex", "Double"}, {"Binding", "Long"}}, 1, 1, 1, 0,
                  "Base/Base_V.tif", "print/Color/V_1up.tif", "", "", "", "Duplex/Duplex_V_L.tif",
                  "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"DuplexLongEdgeTwoUpBindsTop", {{"TSDuplex", "Double"}, {"Binding", "Long"}}, 1, 1, 2, 0,
                  "Base/Base_H.tif", "print/Color/H_2up.tif", "", "", "", "Duplex/Duplex_H_T.tif",
                  "Binding Position/Binding Position_H_T.tif", "", ""},
        LayerCase{"CombinationPortraitIsHorizontal", {{"Combination", "2in1"}}, 1, 1, 1, 0, "Base/Base_H.tif",
                  "print/Color/H_2up.tif", "", "", "", "", "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"CombinationLandscapeReversedRight", {{"Combination", "2repeatreR"}}, 2, 1, 1, 0,
                  "Base/Base_V.tif", "print/Color/V_2up2R.tif", "", "", "", "",
                  "Binding Position/Binding Position_V_L.tif", "", ""},
        LayerCase{"CombinationReversedDown", {{"Combination", "2repeatreD"}}, 1, 1, 1, 0, "Base/Base_H.tif",
                  "print/Color/H_2upRR.tif", "", "", "", "", "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"CombinationWithTwoUpLandscapeIsHorizontal", {{"Combination", "2repeat"}}, 2, 1, 2, 0,
                  "Base/Base_H.tif", "print/Color/H_2up.tif", "", "", "", "",
                  "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LayoutBorderSingleLineSixUp", {}, 1, 3, 2, 1, "Base/Base_H.tif", "print/Color/H_6up.tif", "",
                  "Borderline/Borderline1/Borderline1_H_6up.tif", "", "",
                  "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LayoutBorderDoubleLineNineUp", {}, 2, 3, 3, 4, "Base/Base_H.tif", "print/Color/H_9up.tif", "",
                  "", "Borderline/Borderline2/Borderline2_H_9up.tif", "",
                  "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LayoutBorderWithCombination", {{"Combination", "2in1"}}, 1, 1, 1, 3, "Base/Base_H.tif",
                  "print/Color/H_2up.tif", "", "Borderline/Borderline1/Borderline1_H_2up.tif", "", "",
                  "Binding Position/Binding Position_H_L.tif", "", ""},
        LayerCase{"LayoutBorderGivesWayToPoster", {{"Combination", "2x2"}}, 1, 1, 1, 1, "Base/Base_V.tif",
                  "print/Color/V_1up.tif", "Poster/Poster_V_2x2.tif", "", "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<LayerCase> &info) { return std::string(info.param.name); });

// The sheet direction of the n-up rule, offered to callers as is.
TEST(SheetDirection, RotateForDirNup) {
  // Calls the rule directly, which allows orientations and page counts that the ticket cases above
  // do not reach.
  struct Row {
    SInt32 orientation;
    UInt32 pages;
    bool horizontal;
  };
  // One, four, nine and sixteen pages keep the direction of the paper; two and six turn it, so (1,
  // 2) is horizontal and (2, 2) is not. A count outside these gives false even on landscape, as
  // (2, 3) shows, and so does an orientation outside 1 to 4, as (0, 2) and (5, 1) show.
  const Row rows[] = {{1, 1, false}, {1, 2, true},  {1, 4, false}, {1, 6, true},  {3, 2, true},  {3, 9, false},
                      {2, 1, true},  {2, 2, false}, {2, 4, true},  {2, 6, false}, {4, 9, true},  {4, 16, true},
                      {2, 3, false}, {0, 2, false}, {5, 1, false}};
  // The rows have no names, so the message gives the orientation and the page count of the one
  // that failed.
  for (const Row &r : rows)
    EXPECT_EQ(IsRotateForDirNup(r.orientation, r.pages), r.horizontal) << r.orientation << " / " << r.pages;
}

}  // namespace
