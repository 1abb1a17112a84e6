// The preview as drawn (the picture rendered into a bitmap and sampled), what
// a missing or broken picture does, when texts and the picture are redrawn,
// the paper names, and the release of everything the record holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coreservices.h"
#include "preview_test_support.h"
#include "store/ticket_access.h"

using previewtest::Frame;
using previewtest::PicturePixel;
using previewtest::Shown;

namespace {

// Colours and the sheet of the model package's pictures (see the generator).
constexpr UInt32 kBackground = 0xE8E8E8FF;
constexpr UInt32 kSheet = 0xFFFFFFFF;
constexpr UInt32 kCellColour = 0x3070D0FF;
constexpr UInt32 kCellMono = 0x808080FF;
constexpr UInt32 kPunch = 0x101010FF;
constexpr UInt32 kStaple = 0xC06000FF;
constexpr UInt32 kBinding = 0x30A030FF;
struct Sheet {
  int x0, y0, x1, y1;
};
constexpr Sheet kVertical = {40, 20, 110, 130};
constexpr Sheet kHorizontal = {20, 40, 130, 110};

std::string Text(ControlRef control) {
  CFStringRef text = nullptr;
  if (GetControlData(control, 0, kControlStaticTextCFStringTag, sizeof text, &text, nullptr) != 0) return "<none>";
  std::string result = Shown(text);
  if (text) CFRelease(text);
  return result;
}

// Runs of the colour along a row (horizontal) or a column of the picture.
int Runs(CGImageRef image, bool horizontal, int fixed, int from, int to, UInt32 colour) {
  int runs = 0;
  bool inside = false;
  for (int i = from; i < to; ++i) {
    UInt32 p = horizontal ? PicturePixel(image, i, fixed) : PicturePixel(image, fixed, i);
    bool hit = p == colour;
    if (hit && !inside) ++runs;
    inside = hit;
  }
  return runs;
}

struct DrawCase {
  const char *name;
  std::vector<std::pair<const char *, const char *>> choices;
  SInt32 orientation, rows, columns;
  std::function<void(CGImageRef)> check;
};

// Cases print by name, not as raw bytes.
void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

class DrawnPreviewTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawnPreviewTest, SampledPixels) {
  const DrawCase &c = GetParam();
  Frame frame;
  for (const auto &[keyword, choice] : c.choices) frame.Set(keyword, choice);
  frame.SetOrientation(c.orientation);
  frame.SetNup(c.rows, c.columns);
  frame.Initialize();
  frame.Refresh();
  CGImageRef image = frame.Render();
  ASSERT_NE(image, nullptr);
  // Every state has the background around the sheet.
  EXPECT_EQ(PicturePixel(image, 2, 2), kBackground);
  c.check(image);
  CGImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(
    States, DrawnPreviewTest,
    ::testing::Values(
        DrawCase{"StapleInTheLeftCorner",
                 {{"StapleSet", "True"}, {"StapleOption", "1StapleLeft"}, {"Binding", "RightBinding"}},
                 1, 1, 1,
                 [](CGImageRef image) {
                   const Sheet s = kVertical;
                   EXPECT_EQ(PicturePixel(image, s.x0 + 8, s.y0 + 4), kStaple);
                   EXPECT_NE(PicturePixel(image, s.x1 - 8, s.y0 + 4), kStaple);
                   EXPECT_EQ(Runs(image, true, s.y0 + 4, 0, 150, kStaple), 1);
                 }},
        DrawCase{"StapleInTheRightCorner",
                 {{"StapleSet", "True"}, {"StapleOption", "1StapleRight"}},
                 2, 1, 1,
                 [](CGImageRef image) {
                   const Sheet s = kHorizontal;
                   EXPECT_EQ(PicturePixel(image, s.x1 - 8, s.y0 + 4), kStaple);
                   EXPECT_NE(PicturePixel(image, s.x0 + 8, s.y0 + 4), kStaple);
                 }},
        DrawCase{"TwoStaplesAlongTheTop",
                 {{"StapleSet", "True"}, {"StapleOption", "2Staples"}, {"Binding", "TopBinding"}},
                 1, 1, 1,
                 [](CGImageRef image) {
                   EXPECT_EQ(Runs(image, true, kVertical.y0 + 5, 0, 150, kStaple), 2);
                   EXPECT_EQ(Runs(image, false, kVertical.x0 + 5, 0, 150, kStaple), 0);
                 }},
        DrawCase{"ThreeHolesOnTheRight",
                 {{"PunchSet", "True"}, {"PunchOption", "3holes"}, {"Binding", "RightBinding"}},
                 1, 1, 1,
                 [](CGImageRef image) {
                   EXPECT_EQ(Runs(image, false, kVertical.x1 - 1 - 8, 0, 150, kPunch), 3);
                   EXPECT_EQ(Runs(image, false, kVertical.x0 + 8, 0, 150, kPunch), 0);
                   // The binding edge is marked on the same side.
                   EXPECT_EQ(PicturePixel(image, kVertical.x1 - 3, 75), kBinding);
                 }},
        DrawCase{"FourUpPortraitTwoByTwo", {}, 1, 2, 2,
                 [](CGImageRef image) {
                   EXPECT_EQ(Runs(image, true, 50, 0, 150, kCellColour), 2);
                   EXPECT_EQ(Runs(image, false, 60, 0, 150, kCellColour), 2);
                 }},
        DrawCase{"SixUpPortraitThreeAcross", {}, 1, 2, 3,
                 [](CGImageRef image) {
                   EXPECT_EQ(Runs(image, true, 60, 0, 150, kCellColour), 3);
                   EXPECT_EQ(Runs(image, false, 40, 0, 150, kCellColour), 2);
                   // The sheet lies horizontally.
                   EXPECT_EQ(PicturePixel(image, 75, kHorizontal.y0 + 2), kSheet);
                   EXPECT_EQ(PicturePixel(image, 75, kVertical.y0 + 2), kBackground);
                 }},
        DrawCase{"SixteenUpLandscapeMono", {{"SelectColor", "Gray"}}, 2, 4, 4,
                 [](CGImageRef image) {
                   EXPECT_EQ(Runs(image, true, 50, 0, 150, kCellMono), 4);
                   EXPECT_EQ(Runs(image, false, 30, 0, 150, kCellMono), 4);
                   EXPECT_EQ(Runs(image, true, 50, 0, 150, kCellColour), 0);
                 }}),
    [](const ::testing::TestParamInfo<DrawCase> &info) { return std::string(info.param.name); });

TEST(DrawnPreview, InactiveOrDisabledPictureIsVeiled) {
  Frame frame;
  frame.Initialize();
  frame.Refresh();
  ControlRef picture = frame.control(2100);
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    if (step == 1) DeactivateControl(picture);
    if (step == 2) ActivateControl(picture), DisableControl(picture);
    CGImageRef image = frame.Render();
    UInt32 p = PicturePixel(image, 2, 2);
    if (step == 0) {
      EXPECT_EQ(p, kBackground);
    } else {
      // 0xE8 + (0xFF - 0xE8) * 0.3, give or take rounding.
      UInt32 red = p >> 24;
      EXPECT_GE(red, 0xEEu);
      EXPECT_LE(red, 0xF0u);
    }
    // Outside the picture nothing is drawn.
    EXPECT_EQ(TessaroImageGetPixel(image, 5, 5) & 0xFF, 0u);
    CGImageRelease(image);
  }
}

TEST(DrawnPreview, DrawEventGoesOnToTheToolbox) {
  Frame frame;
  frame.Initialize();
  frame.Refresh();
  EventRef event = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event);
  ControlRef picture = frame.control(2100);
  SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof picture, &picture);
  // Without a context nothing is drawn and nothing breaks.
  EXPECT_EQ(SendEventToEventTarget(event, GetControlEventTarget(picture)), eventNotHandledErr);
  ReleaseEvent(event);
  CGImageRef image = frame.Render();
  EXPECT_EQ(PicturePixel(image, 2, 2), kBackground);
  CGImageRelease(image);
}

// Pictures that are missing or broken leave their layer empty; the rest is
// still drawn.
class MissingPicturesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    previewtest::LinkPictures(previewtest::ModelDir() + "/Pict");
    previewtest::LinkIcons(previewtest::ModelDir() + "/Icons");
  }
  // A package picture folder with only the named layer files, plus files
  // that are no pictures.
  static std::string PartialFolder(const std::vector<std::string> &keep, const std::vector<std::string> &broken) {
    const std::string folder = previewtest::PrivateRoot() + "/partial-pict";
    std::filesystem::remove_all(folder);
    for (const std::string &file : keep) {
      std::filesystem::path to = folder + "/pv_tif/" + file;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(previewtest::ModelDir() + "/Pict/pv_tif/" + file, to);
    }
    for (const std::string &file : broken) {
      std::filesystem::path to = folder + "/pv_tif/" + file;
      std::filesystem::create_directories(to.parent_path());
      std::ofstream(to) << "not a picture";
    }
    return folder;
  }
};

TEST_F(MissingPicturesTest, LayerSkippedAndRestDrawn) {
  previewtest::LinkPictures(PartialFolder({"Background/Background.tif", "Base/Base_V.tif"},
                                          {"print/Color/V_4up.tif", "Staple/Staple_V_1_L.tif"}));
  Frame frame;
  frame.Set("StapleSet", "True");
  frame.Set("StapleOption", "1StapleLeft");
  frame.Set("PunchSet", "True");
  frame.Set("PunchOption", "2holes");
  frame.Initialize();
  frame.Refresh();
  EXPECT_TRUE(frame.LayerLoaded(kPaperLayerBase));
  for (int layer : {kPaperLayerPrint, kPaperLayerBind, kPaperLayerPunch, kPaperLayerStaple}) {
    SCOPED_TRACE(layer);
    EXPECT_NE(frame.LayerFile(layer), "");   // the file is named ...
    EXPECT_FALSE(frame.LayerLoaded(layer));  // ... but shows nothing
  }
  CGImageRef image = frame.Render();
  EXPECT_EQ(PicturePixel(image, 2, 2), kBackground);
  EXPECT_EQ(PicturePixel(image, 75, 40), kSheet);
  EXPECT_NE(PicturePixel(image, kVertical.x0 + 8, kVertical.y0 + 4), kStaple);
  CGImageRelease(image);

  // A file that is no picture is skipped the same way; the switch to it
  // still counts as a change.
  frame.SetNup(2, 2);
  ControlRef picture = frame.control(2100);
  const UInt32 draws = TessaroControlGetDrawCount(picture);
  frame.Refresh();
  EXPECT_EQ(frame.LayerFile(kPaperLayerPrint), "print/Color/V_4up.tif");
  EXPECT_FALSE(frame.LayerLoaded(kPaperLayerPrint));
  EXPECT_EQ(TessaroControlGetDrawCount(picture), draws + 1);
}

TEST_F(MissingPicturesTest, NoPackageFolders) {
  previewtest::LinkPictures("");
  previewtest::LinkIcons("");
  Frame frame;
  frame.Initialize();
  frame.Refresh();
  for (int layer = 0; layer < kPaperViewLayerCount; ++layer) EXPECT_FALSE(frame.LayerLoaded(layer)) << layer;
  CGImageRef image = frame.Render();
  EXPECT_EQ(PicturePixel(image, 75, 75) & 0xFF, 0u);  // nothing drawn
  CGImageRelease(image);
  // Icons whose files are missing keep their (empty) content but follow
  // their slot.
  EXPECT_EQ(frame.IconFile(kPaperIconJobManage), "");
  EXPECT_TRUE(IsControlVisible(frame.icon(kPaperIconJobManage)));
  EXPECT_FALSE(IsControlVisible(frame.icon(kPaperIconLayout)));
}

TEST(PaperViewRefresh, RedrawsOnlyWhatChanged) {
  Frame frame;
  frame.Initialize();
  ControlRef picture = frame.control(2100), copies = frame.control(2204);
  frame.SetCopies(3);
  frame.Refresh();
  EXPECT_EQ(Text(copies), "x 3");
  const UInt32 draws = TessaroControlGetDrawCount(picture);
  EXPECT_GT(draws, 0u);

  // Nothing changed: neither the picture nor the copies are touched.
  CFStringRef kept = CFSTR("kept");
  SetControlData(copies, 0, kControlStaticTextCFStringTag, sizeof kept, &kept);
  frame.Refresh();
  EXPECT_EQ(TessaroControlGetDrawCount(picture), draws);
  EXPECT_EQ(Text(copies), "kept");

  // A staple changes one layer; new copies change the text.
  frame.Set("StapleSet", "True");
  frame.Set("StapleOption", "1StapleRight");
  frame.SetCopies(12);
  frame.Refresh();
  EXPECT_EQ(TessaroControlGetDrawCount(picture), draws + 1);
  EXPECT_EQ(Text(copies), "x 12");

  // Copies that cannot be right are not shown.
  frame.SetCopies(0);
  frame.Refresh();
  EXPECT_EQ(Text(copies), "x 12");
  EXPECT_FALSE(frame.view()->copiesKnown);

  // A hidden picture is not redrawn, though its layers follow.
  HideControl(picture);
  const UInt32 hidden = TessaroControlGetDrawCount(picture);
  frame.Set("StapleSet", "False");
  frame.Refresh();
  EXPECT_EQ(TessaroControlGetDrawCount(picture), hidden);
  EXPECT_EQ(frame.LayerFile(kPaperLayerStaple), "");
}

TEST(PaperViewRefresh, NothingBeforeTheCoreIsInitialized) {
  Frame frame;
  frame.Initialize();
  frame.context()->initialized = false;
  frame.Refresh();
  for (int layer = 0; layer < kPaperViewLayerCount; ++layer) EXPECT_EQ(frame.LayerFile(layer), "");
  EXPECT_EQ(Text(frame.control(2201)), "");
  EXPECT_EQ(TessaroControlGetDrawCount(frame.icon(kPaperIconJobManage)), 0u);
  EXPECT_EQ(frame.IconFile(kPaperIconJobManage), "");
}

TEST(PaperViewRefresh, WithoutPictureControlOnlyTexts) {
  Frame frame("preview.ppd", false);
  frame.Initialize();
  frame.Refresh();
  EXPECT_EQ(frame.view()->drawHandler, nullptr);
  for (int layer = 0; layer < kPaperViewLayerCount; ++layer) EXPECT_EQ(frame.LayerFile(layer), "");
  EXPECT_EQ(Text(frame.control(2201)), "A4 (210 x 297 mm)");
}

TEST(PaperViewInitialize, BindsOnlyTheGroupsControls) {
  Frame frame;
  frame.Initialize();
  const PaperView *v = frame.view();
  for (int i = 0; i < kPaperViewControlCount; ++i) {
    SCOPED_TRACE(kPaperViewControlTable[i].controlID);
    EXPECT_EQ(v->controls[i], frame.control(kPaperViewControlTable[i].controlID));
  }
  EXPECT_NE(v->controls[kPaperViewCtlIconFirst + 7], frame.outside());
  // Icon slot 0 is control 2212, slot 1 control 2211.
  EXPECT_EQ(frame.icon(0), frame.control(2212));
  EXPECT_EQ(frame.icon(1), frame.control(2211));
  EXPECT_EQ(v->colour, 1);
  EXPECT_EQ(v->orientation, 1);
  EXPECT_EQ(v->pagesPerSheet, 1);
  EXPECT_EQ(Shown(PPDUIOptionGetSelfKey(&v->pageSizes)), "PageSize");
  EXPECT_GE(PPDUIOptionKeyToIndex(&v->pageSizes, CFSTR("A3Wide")), 0);
  EXPECT_TRUE(IsControlVisible(frame.control(2202)));
}

// The paper names, from the document's paper and the destination paper.
struct PaperCase {
  const char *name;
  double width, length;  // document paper, points (portrait)
  const char *paperName;
  const char *destination;  // scale to fit this paper, or NULL
  SInt32 systemVersion;     // 0: the default
  const char *shown;
  const char *output;  // NULL: the control is hidden
};

void PrintTo(const PaperCase &c, std::ostream *os) { *os << c.name; }

class PaperNamesTest : public ::testing::TestWithParam<PaperCase> {
 protected:
  void TearDown() override { TessaroSetSystemVersion(0); }
};

PMTicketRef TicketOf(PMPrintSession session, CFStringRef name) {
  PMTicketRef ticket = nullptr;
  GetTicket(session, name, &ticket);
  return ticket;
}

PMTicketRef PaperInfoOf(PMPrintSession session, CFStringRef name) {
  PMTicketRef paper = nullptr;
  PMTicketGetTicket(TicketOf(session, name), kPMPaperInfoTicketType, 0, &paper);
  return paper;
}

TEST_P(PaperNamesTest, NamesShown) {
  const PaperCase &c = GetParam();
  TessaroSetSystemVersion(c.systemVersion);
  Frame frame;
  PMTicketRef paper = PaperInfoOf(frame.session(), kPDEPageFormatTicketName);
  PMRect rect = {-12, -12, c.length - 12, c.width - 12};
  ASSERT_EQ(PMTicketSetPMRect(paper, nullptr, kPMAdjustedPaperRectKey, &rect), 0);
  CFStringRef name = CFStringCreateWithCString(nullptr, c.paperName, kCFStringEncodingUTF8);
  ASSERT_EQ(PMTicketSetCFString(paper, nullptr, kPMPaperNameKey, name), 0);
  CFRelease(name);
  if (c.destination) {
    PMTicketSetSInt32(TicketOf(frame.session(), kPDEPrintSettingsTicketName), nullptr, kPMPageToPaperMappingTypeKey,
                      2);
    CFStringRef dest = CFStringCreateWithCString(nullptr, c.destination, kCFStringEncodingUTF8);
    PMTicketSetCFString(PaperInfoOf(frame.session(), kPDEPrintSettingsTicketName), nullptr, kPMPaperNameKey, dest);
    CFRelease(dest);
  }
  frame.Initialize();
  frame.Refresh();
  EXPECT_EQ(Text(frame.control(2201)), c.shown);
  EXPECT_EQ(IsControlVisible(frame.control(2202)), c.output != nullptr);
  EXPECT_EQ(IsControlVisible(frame.control(2203)), c.output != nullptr);
  if (c.output) {
    EXPECT_EQ(Text(frame.control(2202)), c.output);
  }
  // The view keeps no paper name between refreshes.
  EXPECT_EQ(frame.view()->paperName, nullptr);
  EXPECT_EQ(frame.view()->outputPaperName, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Papers, PaperNamesTest,
    ::testing::Values(
        PaperCase{"PpdSize", 595, 842, "A4", nullptr, 0, "A4 (210 x 297 mm)", "A4 (210 x 297 mm)"},
        PaperCase{"CustomWithinRange", 300, 400, "Postcard Plus", nullptr, 0, "Postcard Plus", "Postcard Plus"},
        PaperCase{"OutsideEveryRange", 1000, 1400, "Banner", nullptr, 0, "Banner", "A4 (210 x 297 mm)"},
        PaperCase{"ScaledToFit", 595, 842, "A4", "Letter", 0, "A4 (210 x 297 mm)", "Letter"},
        PaperCase{"OlderSystemOutsideRange", 1000, 1400, "Banner", nullptr, 0x1039, "A4 (210 x 297 mm)", nullptr}),
    [](const ::testing::TestParamInfo<PaperCase> &info) { return std::string(info.param.name); });

// Releasing the context releases everything the preview loaded and removes
// its draw handler; finalizing again, or a record that never was set up, is
// harmless. (The sanitizer build checks that nothing leaks.)
TEST(PaperViewRelease, ContextReleaseFreesEverything) {
  Frame frame;
  frame.Set("StapleSet", "True");
  frame.Set("StapleOption", "2Staples");
  frame.Set("PunchSet", "True");
  frame.Set("PunchOption", "4holes");
  frame.Set("TSDuplex", "Double");
  frame.SetBorder(2);
  frame.SetNup(2, 2);
  frame.Initialize();
  frame.Refresh();
  // A second embedding starts over without keeping the first set.
  frame.Initialize();
  frame.Refresh();
  int loaded = 0;
  for (int layer = 0; layer < kPaperViewLayerCount; ++layer) loaded += frame.LayerLoaded(layer);
  EXPECT_EQ(loaded, 8);
  frame.ReleaseContext();

  CGImageRef image = frame.Render();
  EXPECT_EQ(PicturePixel(image, 2, 2) & 0xFF, 0u);  // the handler is gone
  CGImageRelease(image);

  PaperView empty;
  std::memset(&empty, 0, sizeof empty);
  EXPECT_EQ(PaperViewFinalize(&empty), 0);
  EXPECT_EQ(PaperViewFinalize(&empty), 0);
  EXPECT_EQ(PaperViewFinalize(nullptr), paramErr);
  EXPECT_EQ(PaperViewUpdate(nullptr), paramErr);
  EXPECT_EQ(IconViewUpdate(nullptr), paramErr);
}

}  // namespace
