// Icons: registering icon files, owner counts as the panels' helpers use
// them, icon content of controls, and system icons.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "carbon.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
// Half of the lookup key: an icon is registered and found by creator plus type. Each test uses a
// type of its own, so registrations of different tests do not collide.
const OSType kCreator = TESSARO_FOURCC('T', 'S', 'F', 'n');

// Paints a whole square in one opaque colour, with channels from 0 to 1, so that a single pixel is
// enough to recognise the picture later.
std::string WritePng(const std::string &name, int size, double r, double g, double b) {
  std::string path = carbon_test::PrivateFolders::Root() + "/" + name;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t *cr = cairo_create(s);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  return path;
}

// Appends the value with its highest byte first, as icon family files need, whatever the machine's
// own byte order. The shifts run 24, 16, 8, 0, so 0x00000108 becomes 00 00 01 08.
void Put32(std::string &out, UInt32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

// An icon family with two PNG entries; the larger one is the icon's picture.
std::string WriteIcns(const std::string &name) {
  auto read = [](const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Size and colour both differ, red at 16 pixels and blue at 32, so a test can tell which entry
  // was picked.
  std::string small = read(WritePng("small.png", 16, 1, 0, 0));
  std::string large = read(WritePng("large.png", 32, 0, 0, 1));
  std::string body;
  body += "icp4";
  // An entry's length includes its own header of 8 bytes, the tag and the length itself: a PNG of
  // 100 bytes is recorded as 108.
  Put32(body, UInt32(small.size() + 8));
  body += small;
  body += "icp5";
  Put32(body, UInt32(large.size() + 8));
  body += large;
  std::string file = "icns";
  // The file's length follows the same rule and counts its own 8-byte header as well as both
  // entries.
  Put32(file, UInt32(body.size() + 8));
  file += body;
  std::string path = carbon_test::PrivateFolders::Root() + "/" + name;
  // The temporary stream closes at the end of this statement, so the data is on disk before a
  // caller registers the path.
  std::ofstream(path, std::ios::binary) << file;
  return path;
}

UInt16 Owners(IconRef icon) {
  UInt16 n = 0;
  GetIconRefOwners(icon, &n);
  return n;
}

TEST(Icons, RegistrationOwnersAndTheUnregisterPattern) {
  std::string path = WriteIcns("Hint.icns");
  const OSType type = TESSARO_FOURCC('h', 'i', 'n', 't');
  IconRef icon = nullptr;
  ASSERT_EQ(TessaroRegisterIconRefFromPath(kCreator, type, path.c_str(), &icon), noErr);
  EXPECT_EQ(Owners(icon), 1);
  ASSERT_NE(TessaroIconRefGetImage(icon), nullptr);
  EXPECT_EQ(CGImageGetWidth(TessaroIconRefGetImage(icon)), 32u);
  // Red and green are zero, blue and alpha are full: the blue 32 pixel entry was taken, not the
  // red one.
  EXPECT_EQ(TessaroImageGetPixel(TessaroIconRefGetImage(icon), 3, 3), 0x0000FFFFu);
  IconRef again = nullptr;
  EXPECT_EQ(GetIconRef(kOnSystemDisk, kCreator, type, &again), noErr);
  EXPECT_EQ(again, icon);
  // Gives back the reference from the lookup; otherwise the count of 2 expected below would be 3.
  ReleaseIconRef(again);

  // Shown in an icon control, which keeps its own reference.
  Rect r{0, 0, 100, 100}, ir{10, 10, 42, 42};
  WindowRef w = nullptr;
  CreateNewWindow(kDocumentWindowClass, 0, &r, &w);
  ControlRef control = nullptr;
  CreateIconControl(w, &ir, nullptr, false, &control);
  ControlButtonContentInfo content{};
  content.contentType = kControlContentIconRef;
  content.u.iconRef = icon;
  ASSERT_EQ(SetControlData(control, 0, kControlIconContentTag, sizeof content, &content), noErr);
  EXPECT_EQ(Owners(icon), 2);

  // The helper's unregistering: hold one, unregister, release one more only
  // when unregistering did not lower the count, release the held one.
  AcquireIconRef(icon);
  // The count is 3 here: registrant, control and the one just acquired. If unregistering lowers it
  // to 2, only the last release runs; if it stays 3, both run. Either way 1 is left, the
  // control's.
  UInt16 before = Owners(icon);
  EXPECT_EQ(UnregisterIconRef(kCreator, type), noErr);
  if (Owners(icon) == before) ReleaseIconRef(icon);
  ReleaseIconRef(icon);
  EXPECT_TRUE(IsValidIconRef(icon)) << "the control still holds it";
  EXPECT_EQ(Owners(icon), 1);
  // The lookup fails although the icon is still valid: unregistering removes the key, not the
  // icon.
  EXPECT_EQ(GetIconRef(kOnSystemDisk, kCreator, type, &again), noSuchIconErr);
  // The control goes with its window and drops the last reference.
  DisposeWindow(w);
  EXPECT_FALSE(IsValidIconRef(icon)) << "freed with the last owner";
}

// Registered, shown in a control, released by its registrant and then by the
// control going away, without being unregistered: the registration keeps it,
// so registering the same file again finds a live icon (this freed it once).
TEST(Icons, ARegisteredIconOutlivesItsLastOwner) {
  std::string path = WriteIcns("Kept.icns");
  const OSType type = TESSARO_FOURCC('k', 'e', 'p', 't');
  // The second round registers the same file under the same key with no unregistering in between,
  // so it depends on what the first round left behind.
  for (int round = 0; round < 2; ++round) {
    IconRef icon = nullptr;
    ASSERT_EQ(TessaroRegisterIconRefFromPath(kCreator, type, path.c_str(), &icon), noErr) << round;
    Rect r{0, 0, 100, 100}, ir{10, 10, 42, 42};
    WindowRef w = nullptr;
    CreateNewWindow(kDocumentWindowClass, 0, &r, &w);
    ControlRef control = nullptr;
    CreateIconControl(w, &ir, nullptr, false, &control);
    ControlButtonContentInfo content{};
    content.contentType = kControlContentIconRef;
    content.u.iconRef = icon;
    SetControlData(control, 0, kControlIconContentTag, sizeof content, &content);
    // The registrant lets go first, so that disposing of the window takes away the last counted
    // owner.
    ReleaseIconRef(icon);
    DisposeWindow(w);
    EXPECT_TRUE(IsValidIconRef(icon)) << round;
    EXPECT_EQ(std::string(TessaroIconRefGetPath(icon)), path);
  }
  EXPECT_EQ(UnregisterIconRef(kCreator, type), noErr);
}

TEST(Icons, FilesThatAreMissingOrNoPicturesAreRefused) {
  std::string text = carbon_test::PrivateFolders::Root() + "/not-an-icon.icns";
  std::ofstream(text) << "plain text";
  // A missing file and a folder both count as not found, while a readable file without a picture
  // gives the icon error. The last case shows that a bare PNG is accepted without an icon family
  // around it.
  struct Case {
    std::string path;
    OSErr expected;
  } cases[] = {{carbon_test::PrivateFolders::Root() + "/missing.icns", fnfErr},
               {carbon_test::PrivateFolders::Root(), fnfErr},
               {text, noSuchIconErr},
               {WritePng("plain.png", 8, 0, 1, 0), noErr}};
  for (const Case &c : cases) {
    IconRef icon = nullptr;
    EXPECT_EQ(TessaroRegisterIconRefFromPath(kCreator, TESSARO_FOURCC('t', 'e', 's', 't'), c.path.c_str(), &icon),
              c.expected)
        << c.path;
    // The reference must be set exactly when registering succeeds, so callers may test either one.
    EXPECT_EQ(icon != nullptr, c.expected == noErr) << c.path;
    // The cases share one type, so a registration must not stay behind.
    if (icon) UnregisterIconRef(kCreator, TESSARO_FOURCC('t', 'e', 's', 't'));
  }
}

TEST(Icons, SystemIconsExistForEveryTypeAndAreNeverFreed) {
  IconRef a = nullptr, b = nullptr;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAlertCautionIcon, &a), noErr);
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, kAlertCautionIcon, &b), noErr);
  EXPECT_EQ(a, b);
  ReleaseIconRef(a);
  ReleaseIconRef(b);
  // One release more than there were lookups: an ordinary count would have run out here.
  ReleaseIconRef(b);
  EXPECT_TRUE(IsValidIconRef(a));
  IconRef none = nullptr;
  // The type alone is not enough: a known system type under another creator finds nothing.
  EXPECT_EQ(GetIconRef(kOnSystemDisk, TESSARO_FOURCC('n', 'o', 'n', 'e'), kAlertCautionIcon, &none), noSuchIconErr);
}

}  // namespace
