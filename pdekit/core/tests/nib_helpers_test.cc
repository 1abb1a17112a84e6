// The core's nib against its control table, the nib loader's refusals, and
// the window, icon and image helpers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "core_test_support.h"
#include "inprocess_bundle.h"
#include "preview/paper_view.h"

namespace {

using coretest::Machine;

// Value-initialized, so every entry is null or zero. It has static storage and so outlives each
// instance made from it.
const PanelCallbackTable kEmptyTable = {};

// The helpers find nibs through the core's bundle identity.
class NibHelpers : public Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    // Made after Machine::SetUp and released before Machine::TearDown, so the instance lives
    // inside the machine's own set-up.
    unknown_ = coretest::MakeInstance(&kEmptyTable);
    ASSERT_NE(unknown_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no instance to
    // release.
    if (unknown_) (*unknown_)->Release(unknown_);
    for (WindowRef w : windows_) DisposeWindow(w);
    Machine::TearDown();
  }
  // The fixture owns the window and disposes of it in TearDown. A test that disposes of one itself
  // must also take it out of windows_, or it would be disposed of twice.
  WindowRef NewWindow(const Rect &bounds) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), 0);
    windows_.push_back(w);
    return w;
  }
  IUnknownVTbl **unknown_ = nullptr;
  std::vector<WindowRef> windows_;
};

// Every core control is in "MainFrame" once, with the table's kind; "Wait"
// has its message and Cancel button; the strings table has the wait text.
TEST(CoreNib, MatchesTheCoreControlTable) {
  IBNibRef nib = nullptr;
  // Opened by path from the resources folder, so this test needs no core instance and can be a
  // plain TEST without the fixture.
  std::string path = coretest::CoreResourcesDir() + "/Core.nib.plist";
  ASSERT_EQ(TessaroCreateNibReferenceFromPath(path.c_str(), &nib), 0);
  // One nib window and the complete set of core controls it must hold.
  struct Expect {
    const char *window;
    std::vector<CoreControlRow> rows;
  };
  // The frame's own controls, then the sheet preview's inside group 2000.
  std::vector<CoreControlRow> frameRows(kCoreControlTable, kCoreControlTable + kCoreCtlCount);
  // An ID found in both tables is added once. The size check at the end compares against a map
  // with one entry per ID, so a repeated row would make it fail: 5 rows and 3 rows sharing one ID
  // must give 7, not 8.
  for (const PaperViewControlRow &row : kPaperViewControlTable) {
    bool known = false;
    for (const CoreControlRow &have : frameRows) known = known || have.controlID == row.controlID;
    if (!known) frameRows.push_back({row.controlID, row.kind});
  }
  std::vector<Expect> expects = {
      {"MainFrame", frameRows},
      {"Wait",
       {{kPDECoreWaitTextID, TESSARO_FOURCC('s', 't', 'x', 't')},
        {kPDECoreWaitCancelID, TESSARO_FOURCC('p', 'u', 's', 'h')}}}};
  for (const Expect &e : expects) {
    SCOPED_TRACE(e.window);
    CFStringRef name = coretest::Str(e.window);
    ItemCount count = 0;
    // The first call has no buffer and only asks for the count; the second fills a vector of that
    // size.
    ASSERT_EQ(TessaroNibGetControls(nib, name, nullptr, 0, &count), 0);
    std::vector<TessaroNibControlInfo> controls(count);
    ASSERT_EQ(TessaroNibGetControls(nib, name, controls.data(), count, &count), 0);
    CFRelease(name);
    std::map<SInt32, std::vector<OSType>> coreKinds;
    // Controls with another signature are left out, so the nib may hold them without failing the
    // test. The kinds are collected in a list per ID so that a duplicate ID shows up as a size of
    // 2.
    for (const auto &c : controls)
      if (c.id.signature == kPDECoreControlSignature) coreKinds[c.id.id].push_back(c.kind);
    for (const CoreControlRow &row : e.rows) {
      // The map's operator[] adds an empty list for an ID that is not there, so a missing control
      // gives size 0. This has to be an ASSERT, because the next line reads element 0.
      ASSERT_EQ(coreKinds[row.controlID].size(), 1u) << row.controlID;
      EXPECT_EQ(coreKinds[row.controlID][0], row.kind) << row.controlID;
    }
    // Every row has been found by now, so a larger map means the nib has a core ID that no table
    // lists.
    EXPECT_EQ(coreKinds.size(), e.rows.size());  // no stray core ids
  }
  DisposeNibReference(nib);

  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(coretest::InProcessBundlePath().c_str()),
      static_cast<CFIndex>(coretest::InProcessBundlePath().size()), true);
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  ASSERT_NE(bundle, nullptr);
  // With a null default, CFBundleCopyLocalizedString returns the key itself when the string or its
  // table is missing. Comparing with the key therefore detects a failed lookup.
  CFStringRef text = CFBundleCopyLocalizedString(bundle, CFSTR("WaitMessage"), nullptr, CFSTR("Core"));
  EXPECT_NE(tessaro::ToUTF8(text), "WaitMessage");
  EXPECT_FALSE(tessaro::ToUTF8(text).empty());
  if (text) CFRelease(text);
  CFRelease(bundle);
}

// The loader refuses what it does not know and what is not there; nothing
// is left behind.
TEST_F(NibHelpers, LoaderRefusesUnknownKeysAndMissingWindows) {
  // Each row goes through window creation, and the failing ones also through embedding, which must
  // report the same status.
  struct Row {
    const char *nib;
    const char *window;
    OSStatus status;
  } rows[] = {{"Bad", "Pane", kIBCarbonRuntimeObjectNotOfRequestedType},
              {"Test", "NoSuchWindow", kIBCarbonRuntimeCantFindObject},
              {"NoSuchNib", "Pane", kIBCarbonRuntimeCantFindNibFile},
              {"Core", "MainFrame", 0},
              {"Core", "Wait", 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.nib) + "/" + row.window);
    // Counted before anything is made, to be compared at the end of the row. Every window the row
    // opens, the host included, has to be gone by then.
    ItemCount windows = TessaroGetWindowCount();
    CFStringRef nib = coretest::Str(row.nib), name = coretest::Str(row.window);
    // A non-null marker that is never dereferenced. A failing call must overwrite it with null; if
    // w started as null, the check below would prove nothing.
    WindowRef w = reinterpret_cast<WindowRef>(1);
    EXPECT_EQ(MyCreateWindowFromNib(nib, name, &w), row.status);
    if (row.status == 0) {
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(IsWindowVisible(w));
      DisposeWindow(w);
    } else {
      EXPECT_EQ(w, nullptr);
      ControlRef pane = nullptr;
      Rect r = {0, 0, 100, 100};
      WindowRef host = NewWindow(r);
      CreateUserPaneControl(host, &r, 0, &pane);
      EXPECT_EQ(EmbedControlsFromNib(nib, name, pane), row.status);
      // Starts at a wrong value, so the 0 below has to come from CountSubControls.
      UInt16 children = 5;
      CountSubControls(pane, &children);
      EXPECT_EQ(children, 0);
      // Disposed of here and not in TearDown, so that the window count matches again. The host was
      // the last window added, so pop_back removes the right entry.
      DisposeWindow(host);
      windows_.pop_back();
    }
    EXPECT_EQ(TessaroGetWindowCount(), windows);
    CFRelease(nib);
    CFRelease(name);
  }
}

// The nib window's top-level controls move into the pane, offset by its
// corner, with what they hold; the nib window goes away.
TEST_F(NibHelpers, EmbedControlsFromNibMovesThemIntoThePane) {
  WindowRef host = NewWindow(Rect{50, 50, 450, 650});
  ControlRef pane = nullptr;
  Rect paneBounds = {100, 40, 300, 400};
  ASSERT_EQ(CreateUserPaneControl(host, &paneBounds, 0, &pane), 0);
  ItemCount windows = TessaroGetWindowCount();
  ASSERT_EQ(EmbedControlsFromNib(CFSTR("Test"), CFSTR("Group"), pane), 0);
  EXPECT_EQ(TessaroGetWindowCount(), windows);
  UInt16 children = 0;
  CountSubControls(pane, &children);
  // Two, although three controls are checked below: CountSubControls counts direct children, and
  // control 3 lies inside control 2.
  EXPECT_EQ(children, 2);
  struct Row {
    SInt32 id;
    Rect bounds;
  } rows[] = {{1, {110, 60, 130, 160}}, {2, {140, 60, 240, 260}}, {3, {150, 70, 170, 240}}};
  for (const Row &row : rows) {
    ControlID id = {TESSARO_FOURCC('T', 'S', 'T', 's'), row.id};
    ControlRef c = nullptr;
    ASSERT_EQ(GetControlByID(host, &id, &c), 0) << row.id;
    Rect b;
    GetControlBounds(c, &b);
    EXPECT_EQ(b.top, row.bounds.top) << row.id;
    EXPECT_EQ(b.left, row.bounds.left) << row.id;
    EXPECT_EQ(b.bottom, row.bounds.bottom) << row.id;
    EXPECT_EQ(b.right, row.bounds.right) << row.id;
  }
  // A window without controls embeds nothing and succeeds.
  EXPECT_EQ(EmbedControlsFromNib(CFSTR("Test"), CFSTR("Empty"), pane), 0);
  // Still the two controls from "Group": the empty window neither adds to the pane nor clears it.
  CountSubControls(pane, &children);
  EXPECT_EQ(children, 2);
}

// Centred, then raised by a third of the top: a top of 150 ends at 100.
TEST_F(NibHelpers, AutoAdjustRaisesTheCentredWindowByAThird) {
  for (SInt16 height : {SInt16(622), SInt16(300), SInt16(100)}) {
    SCOPED_TRACE(height);
    WindowRef parent = NewWindow(Rect{100, 100, 500, 700});
    // The twin has the same size and is only centred, which gives the position w should have had
    // before it was raised. The expected values then follow from the twin, whatever the height.
    WindowRef twin = NewWindow(Rect{0, 0, height, 400});
    WindowRef w = NewWindow(Rect{0, 0, height, 400});
    RepositionWindow(twin, parent, kWindowCenterOnParentWindowScreen);
    Rect centred, placed;
    GetWindowBounds(twin, kWindowContentRgn, &centred);
    EXPECT_EQ(AutoAdjustWindowBounds(w, parent), 0);
    GetWindowBounds(w, kWindowContentRgn, &placed);
    EXPECT_EQ(placed.top, centred.top - centred.top / 3);
    EXPECT_EQ(placed.bottom - placed.top, height);
    EXPECT_EQ(placed.left, centred.left);
    // The comparison above would also hold for a centred top of 0, where a third is nothing. This
    // height pins real numbers: 150 - 150 / 3 = 100.
    if (height == 622) {
      EXPECT_EQ(centred.top, 150);
      EXPECT_EQ(placed.top, 100);
    }
  }
  // A null parent is accepted; just the status is checked, not where the window lands.
  WindowRef alone = NewWindow(Rect{0, 0, 300, 300});
  EXPECT_EQ(AutoAdjustWindowBounds(alone, nullptr), 0);
}

TEST_F(NibHelpers, ControlRectangleHasABottomLeftOrigin) {
  WindowRef w = NewWindow(Rect{100, 100, 400, 600});  // content 300 high
  ControlRef c = nullptr;
  Rect b = {10, 20, 50, 120};
  ASSERT_EQ(CreateUserPaneControl(w, &b, 0, &c), 0);
  // The control's Rect counts down from the top of the content, the CGRect up from its bottom. So
  // y is the content height less the control's bottom edge, 300 - 50 = 250, while x stays 20; the
  // size is 120 - 20 by 50 - 10.
  CGRect r = MyGetControlCGRect(w, c);
  EXPECT_EQ(r.origin.x, 20);
  EXPECT_EQ(r.origin.y, 250);
  EXPECT_EQ(r.size.width, 100);
  EXPECT_EQ(r.size.height, 40);
}

// A 1 x 1 red PNG.
const unsigned char kRedPixel[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
    0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The model package's icon becomes the control's content and the control
// shows; a missing file leaves the old content and still shows the control.
TEST_F(NibHelpers, IconFromTheModelPackage) {
  ASSERT_TRUE(coretest::WriteFile(IconFolder() + "/hint.png",
                                  std::string(reinterpret_cast<const char *>(kRedPixel),
                                              sizeof kRedPixel)));
  WindowRef w = NewWindow(Rect{100, 100, 400, 600});
  ControlRef icon = nullptr;
  Rect b = {10, 10, 42, 42};
  ASSERT_EQ(CreateIconControl(w, &b, nullptr, true, &icon), 0);
  OSType type = TESSARO_FOURCC('h', 'i', 'n', 't');

  // Hidden before each of the two calls, so that each has to show the control by itself, the
  // failing one too.
  HideControl(icon);
  EXPECT_EQ(PDECoreSetIconArgument(CFSTR("missing.png"), icon, type, nullptr), -1);
  EXPECT_TRUE(HIViewIsLatentlyVisible(icon));

  HideControl(icon);
  EXPECT_EQ(PDECoreSetIconArgument(CFSTR("hint.png"), icon, type, nullptr), 0);
  EXPECT_TRUE(HIViewIsLatentlyVisible(icon));
  ControlButtonContentInfo content = {};
  ASSERT_EQ(GetControlData(icon, 0, kControlIconContentTag, sizeof content, &content, nullptr), 0);
  EXPECT_EQ(content.contentType, kControlContentIconRef);
  ASSERT_TRUE(IsValidIconRef(content.u.iconRef));  // the control keeps its own reference
  EXPECT_EQ(std::string(TessaroIconRefGetPath(content.u.iconRef)), IconFolder() + "/hint.png");
  IconRef again = nullptr;  // and the registration is gone
  EXPECT_NE(GetIconRef(0, 0, type, &again), 0);

  // Repeated now that the control has an icon: the failed call must leave hint.png in place, which
  // the path read back below confirms.
  EXPECT_EQ(PDECoreSetIconArgument(CFSTR("missing.png"), icon, type, nullptr), -1);
  ASSERT_EQ(GetControlData(icon, 0, kControlIconContentTag, sizeof content, &content, nullptr), 0);
  EXPECT_EQ(std::string(TessaroIconRefGetPath(content.u.iconRef)), IconFolder() + "/hint.png");

  // Replaces the file's icon with a system one; the content is still an icon reference, but no
  // longer gives the path of hint.png.
  EXPECT_EQ(PDECoreSetIconSystemArgument(icon, kAlertCautionIcon), 0);
  ASSERT_EQ(GetControlData(icon, 0, kControlIconContentTag, sizeof content, &content, nullptr), 0);
  EXPECT_EQ(content.contentType, kControlContentIconRef);
  EXPECT_EQ(std::string(TessaroIconRefGetPath(content.u.iconRef)), "");

  CFStringRef folder = coretest::Str(root_);
  CFURLRef dir = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, folder, kCFURLPOSIXPathStyle, true);
  IconRef none = nullptr;
  EXPECT_EQ(MyRegisterIconRefFromURL(type, type, dir, &none), -50);  // a folder is no file
  CFRelease(dir);
  CFRelease(folder);
}

// Drawing callback for MyCreateCustomImage. The value must point to an int, which counts the
// calls; returning 0 reports success, so the image is kept.
OSStatus FillRed(CGContextRef context, CGRect rect, void *value) {
  *static_cast<int *>(value) += 1;
  CGContextSetRGBFillColor(context, 1, 0, 0, 1);
  CGContextFillRect(context, rect);
  return 0;
}
// A callback that fails: MyCreateCustomImage must then return null instead of an image nobody
// drew.
OSStatus Refuse(CGContextRef, CGRect, void *) { return -1; }

TEST_F(NibHelpers, PicturesAndOffscreenImages) {
  std::string path = root_ + "/red.png";
  ASSERT_TRUE(coretest::WriteFile(
      path, std::string(reinterpret_cast<const char *>(kRedPixel), sizeof kRedPixel)));
  CFStringRef p = coretest::Str(path);
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, p, kCFURLPOSIXPathStyle, false);
  CGImageRef image = MyCreateImageFromURL(url);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CGImageGetWidth(image), 1u);
  // The pixel value has red in the top byte and alpha in the lowest: FF red, 00 green, 00 blue, FF
  // opaque.
  EXPECT_EQ(TessaroImageGetPixel(image, 0, 0), 0xFF0000FFu);
  CGImageRelease(image);

  // With null data and 0 bytes per row, Core Graphics allocates the bitmap and works out the row
  // length itself.
  CGContextRef context = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, nullptr,
                                               kCGImageAlphaPremultipliedLast);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(MyDrawImageFileToContext(context, CGRectMake(0, 0, 4, 4), url), 0);
  CGContextRelease(context);
  CFRelease(url);
  CFRelease(p);
  CFStringRef missing = coretest::Str(root_ + "/missing.png");
  url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, missing, kCFURLPOSIXPathStyle, false);
  // A missing file gives null, so there is no image to release here.
  EXPECT_EQ(MyCreateImageFromURL(url), nullptr);
  CFRelease(url);
  CFRelease(missing);

  int calls = 0;
  // 8 bits times 4 gives the 32 bits per pixel checked below. Pixel (2, 1) is the last column and
  // row of a 3 by 2 image, so its colour shows that the rectangle given to the callback reaches
  // the far corner.
  image = MyCreateCustomImage(3, 2, 8, 4, nullptr, kCGImageAlphaPremultipliedLast, &calls, FillRed);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CGImageGetWidth(image), 3u);
  EXPECT_EQ(CGImageGetHeight(image), 2u);
  EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
  EXPECT_EQ(TessaroImageGetPixel(image, 2, 1), 0xFF0000FFu);
  CGImageRelease(image);
  // The value can be null here because Refuse ignores it; FillRed would dereference it.
  EXPECT_EQ(MyCreateCustomImage(3, 2, 8, 4, nullptr, kCGImageAlphaPremultipliedLast, nullptr, Refuse),
            nullptr);
}

}  // namespace
