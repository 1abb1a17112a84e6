// Nib files (objects by class name, windows, outlets wired by name, the
// strict checks) and drawing a window to an image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "appkit.h"
#include "appkit_user.h"

using namespace appkit;

namespace {

std::string TempDir() {
  // Made once, on the first call, and shared by the tests in this program. mkdtemp writes the
  // final name over the X characters, so the template has to be a writable array.
  static std::string dir = [] {
    char tmpl[] = "/tmp/appkit-nib-XXXXXX";
    const char *d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

std::string WriteNib(const std::string &name, const std::string &body) {
  std::string path = TempDir() + "/" + name + ".nib.plist";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned. Writing the same name again replaces the file, which the loops
  // over bad nibs rely on.
  std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">"
                      << body << "</plist>\n";
  return path;
}

// A dialog that is its own window, with three outlets (one may stay nil).
class TestDialog : public Object, public NibOwner {
 public:
  // The outlets point at views inside the window and own nothing; they are valid as long as the
  // window below lives.
  Button *oOKButton = nullptr;
  SecureTextField *oPasswordEditText = nullptr;
  TextField *oExplanationText = nullptr;
  std::unique_ptr<Window> window;
  bool awake = false;
  // Ties each name used in a nib to the address of a member. An outlet is required unless the last
  // argument is false, so a nib may leave out only oExplanationText.
  void DeclareOutlets(OutletBinder &b) override {
    b.Outlet("oOKButton", &oOKButton);
    b.Outlet("oPasswordEditText", &oPasswordEditText);
    b.Outlet("oExplanationText", &oExplanationText, false);
  }
  // Taking the pointer and returning true makes the dialog the owner, and the loader then doesn't
  // list the window in NibContents.
  bool AdoptWindow(std::unique_ptr<Window> &w) override {
    window = std::move(w);
    return true;
  }
  void AwakeFromNib() override { awake = true; }
};

// Stands for the object that loads the nib. Its one outlet receives the dialog, so a null pointer
// after a failed load shows that nothing was connected.
class TestOwner : public NibOwner {
 public:
  TestDialog *oSecure1M = nullptr;
  void DeclareOutlets(OutletBinder &b) override { b.Outlet("oSecure1M", &oSecure1M); }
};

// As a global environment its TearDown runs after the last test, when no nib file or image is
// needed. The error_code form keeps a failed removal from throwing.
class RemoveTempDir : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(TempDir(), ec);
  }
};
::testing::Environment *const kRemoveTempDir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

// Initialising this constant registers the class before main starts the tests. The registered name
// has a suffix the C++ name lacks, and one of the bad nibs leaves that suffix out.
const bool kRegistered = [] {
  ClassRegistry::Register("TestDialog_S", "NSObject", [] { return std::make_unique<TestDialog>(); });
  return true;
}();

// Gives the Views key with its array, to be placed inside a window's dict. The two entries fill
// the two required outlets, so a nib with no extra views loads; extra must be whole dict entries,
// as it goes in before the array is closed.
std::string Views(const std::string &extra) {
  return "<key>Views</key><array>"
         "<dict><key>Class</key><string>NSButton</string><key>Frame</key><array><integer>200</integer>"
         "<integer>80</integer><integer>80</integer><integer>24</integer></array><key>Tag</key><integer>4201</integer>"
         "<key>Title</key><string>OK</string><key>KeyEquivalent</key><string>return</string>"
         "<key>Outlet</key><string>oOKButton</string></dict>"
         "<dict><key>Class</key><string>NSSecureTextField</string><key>Frame</key><array><integer>20</integer>"
         "<integer>20</integer><integer>200</integer><integer>22</integer></array><key>Tag</key><integer>4004</integer>"
         "<key>Outlet</key><string>oPasswordEditText</string></dict>" +
         extra + "</array>";
}

// Three parts refer to each other by name: the object names its window, the Windows dict describes
// that window, and Owner ties an outlet of the loading object to the object. Changing cls or owner
// breaks just one of these links.
std::string Nib(const std::string &cls, const std::string &views, const std::string &owner = "oSecure1M") {
  return "<dict><key>Objects</key><array><dict><key>Name</key><string>Secure1M</string><key>Class</key><string>" +
         cls +
         "</string><key>Window</key><string>Secure1M</string></dict></array>"
         "<key>Owner</key><dict><key>" +
         owner +
         "</key><string>Secure1M</string></dict>"
         "<key>Windows</key><dict><key>Secure1M</key><dict><key>Frame</key><array><integer>0</integer>"
         "<integer>0</integer><integer>300</integer><integer>120</integer></array><key>Title</key>"
         "<string>Secure Print</string>" +
         views + "</dict></dict></dict>";
}

TEST(Nib, MakesObjectsByClassNameAndWiresTheirOutlets) {
  TestOwner owner;
  NibContents contents;
  std::string error;
  // An ASSERT, because the checks below follow pointers that only a successful load fills in.
  ASSERT_TRUE(LoadNibFromPath(WriteNib("Good", Nib("TestDialog_S", Views(""))), &owner, &contents, &error)) << error;
  ASSERT_NE(owner.oSecure1M, nullptr);
  TestDialog *dialog = owner.oSecure1M;
  // The object reports the name it was registered under, not the name of its C++ class.
  EXPECT_EQ(dialog->ClassName(), "TestDialog_S");
  EXPECT_TRUE(dialog->awake);
  ASSERT_TRUE(dialog->window) << "the dialog adopted its window";
  EXPECT_EQ(dialog->window->NibName(), "Secure1M");
  // Comparing addresses shows that the outlet points into the adopted window's own view tree and
  // not at another button.
  EXPECT_EQ(dialog->oOKButton, dialog->window->ViewWithTag(4201));
  // The nib spells the key as the word return, and the loader turns it into the character.
  EXPECT_EQ(dialog->oOKButton->KeyEquivalent(), "\r");
  EXPECT_EQ(dialog->oPasswordEditText, dialog->window->ViewWithTag(4004));
  EXPECT_EQ(dialog->oExplanationText, nullptr) << "an optional outlet may stay nil";
  // Empty because the dialog took its window. The dialog object itself is still held by the
  // contents, as the next line shows.
  EXPECT_TRUE(contents.windows.empty());
  EXPECT_TRUE(contents.TakeObject("Secure1M"));
}

// One entry holds the whole dialog: its window written out and the owner's outlet.
std::string InlineNib(const std::string &views, const std::string &extraWindows = "") {
  // Here the Window key holds a whole dict in place of a name, and Outlet names the owner's outlet
  // directly. extraWindows is added beside Objects at the top level, so it can bring in a Windows
  // dict or an Owner dict.
  return "<dict><key>Objects</key><array><dict><key>Name</key><string>Secure1M</string><key>Class</key>"
         "<string>TestDialog_S</string><key>Outlet</key><string>oSecure1M</string><key>Window</key><dict>"
         "<key>Frame</key><array><integer>0</integer><integer>0</integer><integer>300</integer><integer>120</integer>"
         "</array><key>Title</key><string>Secure Print</string>" +
         views + "</dict></dict></array>" + extraWindows + "</dict>";
}

TEST(Nib, AnEntryMayHoldItsWindowAndItsOwnersOutlet) {
  TestOwner owner;
  NibContents contents;
  std::string error;
  ASSERT_TRUE(LoadNibFromPath(WriteNib("Inline", InlineNib(Views(""))), &owner, &contents, &error)) << error;
  ASSERT_NE(owner.oSecure1M, nullptr);
  ASSERT_TRUE(owner.oSecure1M->window);
  // A window written inside an entry takes the entry's name.
  EXPECT_EQ(owner.oSecure1M->window->NibName(), "Secure1M");
  EXPECT_EQ(owner.oSecure1M->oOKButton, owner.oSecure1M->window->ViewWithTag(4201));

  // The same window name twice, or the owner's outlet given twice, is refused.
  const std::string twin =
      "<key>Windows</key><dict><key>Secure1M</key><dict><key>Frame</key><array><integer>0</integer><integer>0"
      "</integer><integer>9</integer><integer>9</integer></array></dict></dict>";
  // The entry already names oSecure1M as its outlet, so this Owner dict connects it a second time.
  const std::string twice = "<key>Owner</key><dict><key>oSecure1M</key><string>Secure1M</string></dict>";
  for (auto [nib, problem] : {std::pair{InlineNib(Views(""), twin), "two windows are named \"Secure1M\""},
                              std::pair{InlineNib(Views(""), twice), "connected twice"}}) {
    // A new owner for each nib, so its outlet starts out null and the last check can tell that it
    // was left alone.
    TestOwner other;
    NibContents none;
    EXPECT_FALSE(LoadNibFromPath(WriteNib("InlineBad", nib), &other, &none, &error));
    EXPECT_NE(error.find(problem), std::string::npos) << error;
    EXPECT_EQ(other.oSecure1M, nullptr);
  }
}

TEST(Nib, BadFilesAreRefusedWithTheProblemNamedAndNothingConnected) {
  // Left open on purpose: each use adds one more key and then closes the dict itself.
  const std::string stray =
      "<dict><key>Class</key><string>NSTextField</string><key>Frame</key><array><integer>0</integer><integer>0"
      "</integer><integer>10</integer><integer>10</integer></array>";
  // problem is a part of the expected message. In the wrong class case, the offset found in
  // Views("") also fits the longer string, as both begin with the same text; 17 is the length of
  // NSSecureTextField. The swap leaves a plain text field for an outlet that takes only a secure
  // one.
  struct Case {
    const char *name;
    std::string nib;
    const char *problem;
  } cases[] = {
      {"missing outlet", Nib("TestDialog_S",
                             "<key>Views</key><array><dict><key>Class</key><string>NSButton</string><key>Frame</key>"
                             "<array><integer>0</integer><integer>0</integer><integer>9</integer><integer>9</integer>"
                             "</array><key>Outlet</key><string>oOKButton</string></dict></array>"),
       "the outlet \"oPasswordEditText\" of \"Secure1M\" is missing"},
      {"unknown outlet", Nib("TestDialog_S", Views(stray + "<key>Outlet</key><string>oNoSuch</string></dict>")),
       "has no outlet \"oNoSuch\""},
      {"class without its suffix", Nib("TestDialog", Views("")), "no class \"TestDialog\" is registered"},
      {"unknown key", Nib("TestDialog_S", Views(stray + "<key>Colour</key><string>red</string></dict>")),
       "unknown key \"Colour\""},
      {"key for another class", Nib("TestDialog_S", Views(stray + "<key>Cells</key><array/></dict>")),
       "\"Cells\" does not apply to NSTextField"},
      {"wrong class for the outlet",
       Nib("TestDialog_S", Views(stray + "<key>Outlet</key><string>oExplanationText</string></dict>")
                               .replace(Views("").find("NSSecureTextField"), 17, "NSTextField")),
       "cannot hold"},
      {"owner outlet unknown", Nib("TestDialog_S", Views(""), "oSecure9M"), "has no outlet \"oSecure9M\""},
      {"view class unknown", Nib("TestDialog_S", Views("<dict><key>Class</key><string>NSSlider</string></dict>")),
       "\"NSSlider\" is no registered view class"},
  };
  // Each nib has a single defect, so the message found can be put down to it. The file name is
  // reused, since each nib is read before the next one is written.
  for (const Case &c : cases) {
    TestOwner owner;
    NibContents contents;
    std::string error;
    EXPECT_FALSE(LoadNibFromPath(WriteNib("Bad", c.nib), &owner, &contents, &error)) << c.name;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(owner.oSecure1M, nullptr) << c.name << ": nothing half-connected";
    EXPECT_TRUE(contents.objects.empty() && contents.windows.empty()) << c.name;
  }
  std::string error;
  NibContents contents;
  // A path that was never written. The owner may be null here, as the load fails on reading the
  // file.
  EXPECT_FALSE(LoadNibFromPath(TempDir() + "/absent.nib.plist", nullptr, &contents, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// Pixels differ from the window's background somewhere inside the rectangle.
constexpr UInt32 kBackground = 0xEEEEEEFF;

// Counts the pixels that aren't background. The rectangle must lie inside the image, since the
// index isn't checked. The right and bottom edges are left out: x 10 with width 200 covers columns
// 10 to 209.
int InkIn(CGImageRef image, NSRect r) {
  std::vector<UInt32> px = ImagePixels(image);
  size_t w = CGImageGetWidth(image);
  int ink = 0;
  for (int y = static_cast<int>(r.origin.y); y < r.origin.y + r.size.height; ++y)
    for (int x = static_cast<int>(r.origin.x); x < r.origin.x + r.size.width; ++x)
      if (px[y * w + x] != kBackground) ++ink;
  return ink;
}

// Both images must have the same width, because a's width is used to index the two of them.
// Callers here compare snapshots of one window.
bool SamePixels(CGImageRef a, CGImageRef b, NSRect r) {
  std::vector<UInt32> pa = ImagePixels(a), pb = ImagePixels(b);
  size_t w = CGImageGetWidth(a);
  for (int y = static_cast<int>(r.origin.y); y < r.origin.y + r.size.height; ++y)
    for (int x = static_cast<int>(r.origin.x); x < r.origin.x + r.size.width; ++x)
      if (pa[y * w + x] != pb[y * w + x]) return false;
  return true;
}

// Each step changes one thing, takes a new snapshot and compares it with an earlier one inside a
// rectangle, so a difference can be traced to the view that lies there.
TEST(Drawing, WindowsDrawTheirViewsAsAPersonSeesThem) {
  Window w(NSMakeRect(0, 0, 320, 200));
  // Add hands ownership to the content view and returns a plain pointer, which stays usable while
  // the window lives.
  auto *check = w.ContentView()->Add(std::make_unique<Button>(NSMakeRect(10, 10, 120, 20), ButtonType::kSwitch));
  check->SetTitle("Save settings");
  auto *pw = w.ContentView()->Add(std::make_unique<SecureTextField>(NSMakeRect(10, 40, 200, 22)));
  auto *label = w.ContentView()->Add(std::make_unique<TextField>(NSMakeRect(10, 80, 200, 20)));
  label->SetStringValue("User name:");
  auto *box = w.ContentView()->Add(std::make_unique<Box>(NSMakeRect(10, 110, 300, 80)));
  box->SetTitle("Secure print");

  CGImageRef off = w.CreateSnapshot();
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(CGImageGetWidth(off), 320u);
  // The point (300, 5) lies outside the four views: the check box starts at y 10 and ends at x
  // 130.
  EXPECT_EQ(TessaroImageGetPixel(off, 300, 5), kBackground) << "the background";
  // Loose lower bounds: they ask that something is drawn without fixing the shape of the letters.
  EXPECT_GT(InkIn(off, NSMakeRect(10, 80, 200, 20)), 20) << "the label's text is drawn";
  EXPECT_GT(InkIn(off, NSMakeRect(10, 110, 300, 80)), 100) << "the box frame and title";

  check->SetState(kStateOn);
  CGImageRef on = w.CreateSnapshot();
  EXPECT_FALSE(SamePixels(off, on, NSMakeRect(10, 10, 16, 20))) << "the check mark shows";
  // This rectangle runs from y 40 to 99, over most of the password field and the label, and stays
  // clear of the check box that ends at y 30.
  EXPECT_TRUE(SamePixels(off, on, NSMakeRect(40, 40, 200, 60))) << "nothing else changed";

  // Two secrets of the same length draw the same: only the mask is drawn.
  pw->SetStringValue("abcd");
  CGImageRef one = w.CreateSnapshot();
  pw->SetStringValue("wxyz");
  CGImageRef two = w.CreateSnapshot();
  EXPECT_TRUE(SamePixels(one, two, NSMakeRect(10, 40, 200, 22)));
  // Without this check the one above would also pass if the field drew nothing at all.
  EXPECT_FALSE(SamePixels(off, one, NSMakeRect(10, 40, 200, 22)));

  // Hidden views are not drawn; a disabled one is drawn dimmer.
  label->SetHidden(true);
  CGImageRef hidden = w.CreateSnapshot();
  // Exactly zero can be asked for, since no other view reaches into the label's rectangle: the
  // password field ends at y 62 and the box starts at 110.
  EXPECT_EQ(InkIn(hidden, NSMakeRect(10, 80, 200, 20)), 0);
  check->SetEnabled(false);
  CGImageRef dim = w.CreateSnapshot();
  // Compared with on and not off, so that the check mark is the same in both and only the
  // disabling can make a difference.
  EXPECT_FALSE(SamePixels(on, dim, NSMakeRect(10, 10, 120, 20)));

  std::string png = TempDir() + "/window.png";
  EXPECT_TRUE(w.WriteSnapshotPNG(png));
  // Reading the file back proves that a real image was written, where a true result alone would
  // not.
  CGImageRef back = TessaroCreateImageFromPath(png.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CGImageGetHeight(back), 200u);
  EXPECT_FALSE(w.WriteSnapshotPNG(TempDir() + "/no/such/folder/w.png"));
  // The test owns each image it created, the one read from the file included, and releases them
  // together.
  for (CGImageRef i : {off, on, one, two, hidden, dim, back}) CGImageRelease(i);
}

}  // namespace
