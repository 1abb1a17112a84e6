// Drawing windows: pixel checks that each kind of control, its state and its
// draw handler reach the picture, so drawing can't silently go blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carbon.h"
#include "scripted_user.h"
#include "test_env.h"

namespace {

// The tests here render a window into an image and judge the drawing by the colours of chosen
// pixels. Some of the drawing is done by callbacks that run while the picture is being made and
// report back through a counter or a global pointer, so the tests also see how often and for what
// they were called. A change to a control shows in the next picture, not in one already taken.
// Each picture belongs to the test, which releases it.
struct Pixel {
  int r, g, b, a;
};
// The pixel arrives as one 32-bit word with red in the top byte and alpha in the lowest:
// 0xFF0000FF becomes 255, 0, 0, 255. Here y counts down from the top, like the control rectangles.
Pixel At(CGImageRef image, int x, int y) {
  UInt32 v = TessaroImageGetPixel(image, size_t(x), size_t(y));
  return {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}
// Pixels of the rectangle darker than 100 (of 255).
int Dark(CGImageRef image, Rect r) {
  int n = 0;
  // The bottom and right edges are exclusive, so neighbouring rectangles share no pixels.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      Pixel p = At(image, x, y);
      // The comparison adds 1 or 0. Brightness is the integer mean of the three colours, so the
      // window's gray of 238 does not count as dark.
      n += (p.r + p.g + p.b) / 3 < 100;
    }
  return n;
}
// Gives the lowest brightness in the rectangle, or 255 if it is empty. It allows comparing two
// controls without fixing the exact shade either one is drawn in.
int Darkest(CGImageRef image, Rect r) {
  int m = 255;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      Pixel p = At(image, x, y);
      m = std::min(m, (p.r + p.g + p.b) / 3);
    }
  return m;
}

// Serves both as the height of the window and as the base for turning y upside down in FillBlue,
// so the two cannot drift apart.
const int kPortHeight = 300;
const int kBackground = 238;  // the window's gray

// Takes the drawing context out of the event and counts its calls through the user data. Answering
// noErr marks the draw event as handled.
OSStatus FillRed(EventHandlerCallRef, EventRef event, void *count) {
  CGContextRef context = nullptr;
  // The fatal ASSERT macros need a function returning void, so this check uses EXPECT.
  EXPECT_EQ(GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof context, nullptr,
                              &context),
            noErr);
  ++*static_cast<int *>(count);
  // Far larger than the pane: the context is clipped to it.
  CGContextSetRGBFillColor(context, 1, 0, 0, 1);
  CGContextFillRect(context, CGRectMake(0, 0, 1000, 1000));
  return noErr;
}

// A draw procedure receives no context, so it borrows one from the window's port and has to give
// it back with the matching end call.
void FillBlue(ControlRef pane, ControlPartCode) {
  CGContextRef context = nullptr;
  ASSERT_EQ(QDBeginCGContext(GetWindowPort(GetControlOwner(pane)), &context), noErr);
  Rect r;
  GetControlBounds(pane, &r);
  // Bottom-left origin, as the platform's port contexts have.
  CGContextSetRGBFillColor(context, 0, 0, 1, 1);
  // Bounds count from the top, the context from the bottom. For the pane from 100 to 140 the
  // rectangle starts at 300 - 140 = 160 and is 40 high.
  CGContextFillRect(context, CGRectMake(r.left, kPortHeight - r.bottom, r.right - r.left, r.bottom - r.top));
  QDEndCGContext(GetWindowPort(GetControlOwner(pane)), &context);
}

struct Asked {
  std::vector<DataBrowserItemID> items;
};
// The item-data callback has no user-data argument, so the test lends it a record through this
// pointer. It must be set before a cell's text is asked for.
Asked *g_asked = nullptr;
OSStatus RowText(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property, DataBrowserItemDataRef data,
                 Boolean) {
  // Other properties are turned away before the pointer is used, so they neither enter the list
  // nor need a record to be in place.
  if (property != 'name') return errDataBrowserPropertyNotSupported;
  g_asked->items.push_back(item);
  return SetDataBrowserItemDataText(data, CFSTR("Row"));
}

struct DrawingFixture : ::testing::Test {
  void SetUp() override {
    // 300 px high and 400 px wide; the image sizes checked below follow from this.
    Rect r{100, 100, SInt16(100 + kPortHeight), 500};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &window), noErr);
    ShowWindow(window);
  }
  void TearDown() override { DisposeWindow(window); }
  ControlRef Make(OSType kind, Rect r) {
    ControlRef c = nullptr;
    EXPECT_EQ(TessaroCreateControl(window, kind, &r, &c), noErr);
    return c;
  }
  CGImageRef Picture() { return TessaroCopyWindowImage(window); }
  WindowRef window = nullptr;
};

TEST_F(DrawingFixture, StatesShowInThePicture) {
  // The rectangles do not overlap, so what is measured in one cannot come from a neighbour. The
  // normal and the disabled button have the same size and later the same title, which leaves their
  // state as the difference.
  Rect on_r{10, 10, 30, 150}, off_r{40, 10, 60, 150}, push_r{70, 10, 90, 110}, dis_r{70, 150, 90, 250},
      hidden_r{100, 10, 120, 110}, text_r{130, 10, 150, 200};
  ControlRef on = nullptr, off = nullptr, push = nullptr, dis = nullptr, hidden = nullptr, text = nullptr;
  CreateCheckBoxControl(window, &on_r, CFSTR("On"), 1, true, &on);
  CreateCheckBoxControl(window, &off_r, CFSTR(""), 0, true, &off);
  CreatePushButtonControl(window, &push_r, CFSTR("OK"), &push);
  CreatePushButtonControl(window, &dis_r, CFSTR("OK"), &dis);
  DisableControl(dis);
  CreatePushButtonControl(window, &hidden_r, CFSTR("Gone"), &hidden);
  HideControl(hidden);
  CreateStaticTextControl(window, &text_r, CFSTR("Staple"), nullptr, &text);

  CGImageRef image = Picture();
  // Reading pixels makes no sense without an image, so the test stops here if there is none.
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 400u);
  EXPECT_EQ(CGImageGetHeight(image), size_t(kPortHeight));
  // Somewhat smaller than the control, so that the title to the right of the box adds no dark
  // pixels.
  Rect on_box{14, 12, 26, 23};
  EXPECT_GT(Dark(image, on_box), 5) << "the tick of a ticked box";
  EXPECT_EQ(Dark(image, Rect{46, 14, 54, 21}), 0) << "inside an empty box";
  EXPECT_LT(Darkest(image, push_r), Darkest(image, dis_r)) << "a disabled button is dimmed";
  EXPECT_EQ(Darkest(image, hidden_r), kBackground) << "a hidden control leaves the background";
  EXPECT_GT(Dark(image, text_r), 10) << "the static text's letters";
  CGImageRelease(image);

  // Taking the tick away shows at once.
  SetControl32BitValue(on, 0);
  image = Picture();
  EXPECT_EQ(Dark(image, Rect{16, 14, 24, 21}), 0);
  CGImageRelease(image);
}

TEST_F(DrawingFixture, DrawHandlersAndDrawProceduresDrawClippedToTheirControl) {
  // 40 px of bare window lie between the panes; a pixel there tells whether red ran over its edge.
  Rect red_r{20, 20, 60, 120}, blue_r{100, 20, 140, 120};
  ControlRef red = nullptr, blue = nullptr;
  CreateUserPaneControl(window, &red_r, 0, &red);
  CreateUserPaneControl(window, &blue_r, 0, &blue);
  int draws = 0;
  EventTypeSpec desc{kEventClassControl, kEventControlDraw};
  // Red draws through an event handler, blue through a procedure stored as control data, so both
  // ways to custom drawing are covered by one picture.
  InstallControlEventHandler(red, NewEventHandlerUPP(FillRed), 1, &desc, &draws, nullptr);
  ControlUserPaneDrawUPP proc = NewControlUserPaneDrawUPP(FillBlue);
  SetControlData(blue, 0, kControlUserPaneDrawProcTag, sizeof proc, &proc);

  CGImageRef image = Picture();
  // One picture sends the pane one draw event, so the counter can also prove later that a hidden
  // pane got none.
  EXPECT_EQ(draws, 1);
  // At x = 70, y = 40 lies in the red pane, 80 in the gap and 120 in the blue pane.
  Pixel in = At(image, 70, 40), out = At(image, 70, 80), under = At(image, 70, 120);
  EXPECT_EQ(in.r, 255);
  EXPECT_EQ(in.g, 0);
  EXPECT_EQ(out.r, kBackground) << "nothing drawn outside the pane";
  EXPECT_EQ(under.b, 255);
  EXPECT_EQ(under.r, 0);
  CGImageRelease(image);
  // Outside drawing there is no context to draw into.
  CGContextRef context = nullptr;
  // The same call succeeds inside FillBlue, because there a picture is being drawn.
  EXPECT_EQ(QDBeginCGContext(GetWindowPort(window), &context), paramErr);

  // A hidden pane is not drawn at all.
  HideControl(red);
  image = Picture();
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(At(image, 70, 40).r, kBackground);
  CGImageRelease(image);
}

TEST_F(DrawingFixture, BrowserRowsAreAskedWhenDrawnAndSelectionShows) {
  // 100 px high. With no header and rows of 20 px, set further down, exactly five rows fit.
  Rect br{10, 10, 110, 210};
  ControlRef browser = nullptr;
  ASSERT_EQ(CreateDataBrowserControl(window, &br, kDataBrowserListView, &browser), noErr);
  DataBrowserCallbacks cb{};
  cb.version = kDataBrowserLatestCallbacks;
  InitDataBrowserCallbacks(&cb);
  cb.u.v1.itemDataCallback = NewDataBrowserItemDataUPP(RowText);
  SetDataBrowserCallbacks(browser, &cb);
  DataBrowserListViewColumnDesc col{};
  col.propertyDesc = {'name', kDataBrowserTextType, 0};
  col.headerBtnDesc.version = kDataBrowserListViewLatestHeaderDesc;
  col.headerBtnDesc.titleString = CFSTR("Name");
  AddDataBrowserListViewColumn(browser, &col, kDataBrowserListViewAppendColumn);
  SetDataBrowserTableViewNamedColumnWidth(browser, 'name', 200);
  SetDataBrowserListViewHeaderBtnHeight(browser, 0);
  SetDataBrowserTableViewRowHeight(browser, 20);
  AddDataBrowserItems(browser, kDataBrowserNoItem, 20, nullptr, 0);
  DataBrowserItemID second = 2;
  SetDataBrowserSelectedItems(browser, 1, &second, kDataBrowserItemsAssign);

  Asked asked;
  // Set after the browser is built and just before the picture, so the list holds what drawing
  // asks for.
  g_asked = &asked;
  CGImageRef image = Picture();
  // 100 px of 20 px rows: rows 1 to 5 (and part of none else) are drawn.
  EXPECT_EQ(asked.items, (std::vector<DataBrowserItemID>{1, 2, 3, 4, 5}));
  // Rows start at y = 10, so y = 40 falls in row 2 (30 to 50) and y = 70 in row 4. x = 200 is near
  // the right edge, away from the short text.
  Pixel selected = At(image, 200, 40), plain = At(image, 200, 70);
  EXPECT_GT(selected.b, selected.r + 80) << "the selected row is highlighted";
  EXPECT_EQ(plain.r, 255) << "an unselected row is white";
  CGImageRelease(image);

  asked.items.clear();
  // 200 px are ten rows of 20, so item 11 is now the first to be drawn and asked for.
  SetDataBrowserScrollPosition(browser, 200, 0);
  // The image itself is not needed; making it runs the callback.
  CGImageRelease(Picture());
  EXPECT_EQ(asked.items.front(), 11u);
  // The record is a local variable, so the pointer must not outlive this test.
  g_asked = nullptr;
}

TEST_F(DrawingFixture, TabsAndPicturesAndThePngFile) {
  ControlTabEntry tabs[] = {{nullptr, CFSTR("General"), true}, {nullptr, CFSTR("Advanced"), true}};
  Rect tr{10, 10, 150, 390};
  ControlRef tab = nullptr;
  ASSERT_EQ(CreateTabsControl(window, &tr, kControlTabSizeLarge, kControlTabDirectionNorth, 2, tabs, &tab), noErr);
  CGImageRef image = Picture();
  int first_blue = 0, second_blue = 0;
  // The scan line runs 6 px below the top of the control, through the tabs themselves. Clearly
  // blue pixels are counted separately left and right of x = 200: the first tab is highlighted
  // without having been chosen, the second is not.
  for (int x = 10; x < 390; ++x) {
    Pixel p = At(image, x, 16);
    if (p.b > p.r + 80) (x < 200 ? first_blue : second_blue)++;
  }
  EXPECT_GT(first_blue, 10);
  EXPECT_EQ(second_blue, 0);
  CGImageRelease(image);

  // The file goes into the tests' private folder. Reading it back proves that a usable image was
  // written, not just that the call returned noErr.
  std::string path = carbon_test::PrivateFolders::Root() + "/window.png";
  ASSERT_EQ(TessaroWriteWindowPNG(window, path.c_str()), noErr);
  CGImageRef back = TessaroCreateImageFromPath(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CGImageGetWidth(back), 400u);
  CGImageRelease(back);
  // A missing folder makes the write fail, and the check after it makes sure that the folder was
  // not created along the way.
  EXPECT_EQ(TessaroWriteWindowPNG(window, "/nonexistent/folder/x.png"), -36);
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/folder"));
}

}  // namespace
