// The shipped Imaging bundle in a print dialog (pdehost's library), for the
// sample queues and for customization lists that pick each pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "coreservices.h"
#include "graphics.h"
#include "pde_host.h"
#include "scripted_user.h"
#include "support/private_machine.h"

namespace {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;
using tessaro::carbon::ScriptedUser;
using UserWindow = tessaro::carbon::Window;

enum : OSType { kImagingCreator = TESSARO_FOURCC('T', 'S', 'I', 'q') };

PrivateMachineOptions MachineOptions() {
  PrivateMachineOptions o;
  o.name = "imaging-bundle";
  o.modelSource = IMAGING_MODEL_DIR;
  o.copyFromModel = {"Plist/PDECustomize.plist", "Plist/PDECustomize.CST.plist", "Plist/PDECustomize.UICST.plist",
                     "Plist/PDECustomize.EXT.plist", "Plist/CipherKeys.plist", "Plist/FilterCustomize.plist"};
  o.linkFromModel = {"Pict", "Icons"};
  return o;
}

class ImagingBundle : public ::testing::Test {
 protected:
  // Rewrites the "Imaging" section of the private customization list.
  void EditSection(const std::function<void(CFMutableDictionaryRef)> &edit) {
    std::string path = machine_.package() + "/Plist/PDECustomize.plist";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    CFPropertyListRef root = CFPropertyListCreateWithData(
        kCFAllocatorDefault, data, kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr);
    CFRelease(data);
    ASSERT_NE(root, nullptr);
    auto section = (CFMutableDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)root, CFSTR("Imaging"));
    ASSERT_NE(section, nullptr);
    edit(section);
    CFDataRef out = CFPropertyListCreateData(kCFAllocatorDefault, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(root);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(CFDataGetBytePtr(out)), CFDataGetLength(out));
    CFRelease(out);
  }
  void SetMainType(const char *type) {
    EditSection([&](CFMutableDictionaryRef section) {
      auto main = (CFMutableDictionaryRef)CFDictionaryGetValue(section, CFSTR("Main"));
      CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, type, kCFStringEncodingUTF8);
      CFDictionarySetValue(main, CFSTR("DialogType"), s);
      CFRelease(s);
    });
  }

  std::unique_ptr<PrintDialog> Dialog(const char *ppd) {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create({"Office", std::string(IMAGING_MODEL_DIR) + "/" + ppd, "lpd://127.0.0.1/q"},
                                  &dialog),
              0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(IMAGING_BUNDLE), 0);
    }
    return dialog;
  }

  static std::map<std::string, std::string> Options(const PrintDialog &d) {
    std::map<std::string, std::string> out;
    for (const auto &[name, value] : d.CupsOptions()) out[name] = value;
    return out;
  }
  static std::vector<std::string> SummaryTitles(const PrintDialog &d) {
    std::vector<std::string> out;
    for (const auto &[title, value] : d.summary()) out.push_back(title);
    return out;
  }
  static bool HasControl(PrintDialog &d, SInt32 id) {
    ControlID cid = {kImagingCreator, id};
    ControlRef control = nullptr;
    return GetControlByID(d.window(), &cid, &control) == 0 && control;
  }
  static ControlRef Control(PrintDialog &d, SInt32 id) {
    ControlID cid = {kImagingCreator, id};
    ControlRef control = nullptr;
    GetControlByID(d.window(), &cid, &control);
    return control;
  }

  PrivateMachine machine_{MachineOptions()};
};

// Each sample model starts the shipped bundle with the pane its list names.
TEST_F(ImagingBundle, EachSampleModelShowsItsPane) {
  struct Case {
    const char *ppd;
    SInt32 only;  // a control only that pane has
    const char *firstSummary;
  } cases[] = {
      {"TESSARO_veltra_V380.ppd", 1110, "Color Mode"},  // 4M: its quality button
      {"TESSARO_veltra_V320.ppd", 1015, "Color Mode"},  // 3M: black overprint
      {"TESSARO_veltra_V320s.ppd", 1005, "Smoothing"},  // 2M: draft print
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ppd);
    auto dialog = Dialog(c.ppd);
    ASSERT_TRUE(dialog);
    OSStatus status = dialog->Run([&](PrintDialog &d) {
      for (SInt32 id : {1110, 1015, 1005}) EXPECT_EQ(HasControl(d, id), id == c.only) << id;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialog->creator(), kImagingCreator);
    EXPECT_EQ(dialog->title(), "Image Quality");
    ASSERT_FALSE(dialog->summary().empty());
    EXPECT_EQ(dialog->summary().front().first, c.firstSummary);
  }
}

// The type key picks the pane ignoring case; "None", an unknown key and a
// conditional list with no holding item refuse the panel.
TEST_F(ImagingBundle, MainTypeKeyChoosesThePaneOrRefuses) {
  struct Case {
    const char *type;
    OSStatus initialize;
    SInt32 control;  // present when the pane is made
  } cases[] = {
      {"1MP", 0, 1006}, {"2M", 0, 1005}, {"3M", 0, 1015}, {"4m", 0, 1110}, {"None", -9530, 0}, {"5M", -9530, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    SetMainType(c.type);
    auto dialog = Dialog("TESSARO_veltra_V380.ppd");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Prologue(), 0);
    EXPECT_EQ(dialog->Initialize(), c.initialize);
    if (c.initialize == 0) {
      EXPECT_EQ(dialog->Open(), 0);
      EXPECT_TRUE(HasControl(*dialog, c.control));
      EXPECT_EQ(dialog->Close(), 0);
    }
    EXPECT_EQ(dialog->Terminate(), 0);
  }
}

TEST_F(ImagingBundle, ConditionalListWithoutHoldingItemRefuses) {
  EditSection([](CFMutableDictionaryRef section) {
    auto main = (CFMutableDictionaryRef)CFDictionaryGetValue(section, CFSTR("Main"));
    auto items = (CFMutableArrayRef)CFDictionaryGetValue(main, CFSTR("DialogType"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(CFGetTypeID(items), CFArrayGetTypeID());
    // Only the V320s item is left, so the V380 queue has no holding item.
    while (CFArrayGetCount(items) > 1) CFArrayRemoveValueAtIndex(items, 0);
  });
  auto dialog = Dialog("TESSARO_veltra_V380.ppd");
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Prologue(), 0);
  EXPECT_EQ(dialog->Initialize(), -9530);
  EXPECT_EQ(dialog->Terminate(), 0);
}

// A choice made in a pane reaches the ticket, the summary and the CUPS
// options; a check box writes True.
TEST_F(ImagingBundle, ChoicesReachTheJobOptions) {
  struct Case {
    const char *type;
    SInt32 popup, item;
    SInt32 box;
    const char *boxKey;
  } cases[] = {{"1MP", 1001, 3, 0, nullptr}, {"2M", 1003, 3, 1004, "TonerSave"}, {"3M", 1001, 3, 1011, "Point4Character"},
               {"4M", 1102, 3, 0, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    SetMainType(c.type);
    auto dialog = Dialog("TESSARO_veltra_V380.ppd");
    ASSERT_TRUE(dialog);
    OSStatus status = dialog->Run([&](PrintDialog &d) {
      ASSERT_EQ(TessaroChooseItem(Control(d, c.popup), c.item), 0);
      if (c.box) {
        ASSERT_EQ(TessaroClickControl(Control(d, c.box)), 0);
      }
    });
    EXPECT_EQ(status, 0);
    auto options = Options(*dialog);
    if (std::string(c.type) == "2M") {
      EXPECT_EQ(options["PrintDensity"], "Dark");
    } else {
      EXPECT_EQ(options["SelectColor"], "Grayscale");
      bool shown = false;
      for (const auto &[title, value] : dialog->summary()) shown = shown || (title == "Color Mode" && value == "Grayscale");
      EXPECT_TRUE(shown);
    }
    if (c.boxKey) {
      EXPECT_EQ(options[c.boxKey], "True");
    }
  }
}

// A setting the customization list switches off is hidden, neither saved
// nor summarised, and its label goes with it.
TEST_F(ImagingBundle, DisabledSettingIsHiddenUnsavedAndUnsummarised) {
  SetMainType("2M");
  EditSection([](CFMutableDictionaryRef section) {
    auto main = (CFMutableDictionaryRef)CFDictionaryGetValue(section, CFSTR("Main"));
    CFMutableDictionaryRef smoothing = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(smoothing, CFSTR("Enable"), kCFBooleanFalse);
    CFDictionarySetValue(main, CFSTR("Smoothing"), smoothing);
    CFRelease(smoothing);
  });
  auto dialog = Dialog("TESSARO_veltra_V380.ppd");
  ASSERT_TRUE(dialog);
  OSStatus status = dialog->Run([&](PrintDialog &d) {
    EXPECT_FALSE(IsControlVisible(Control(d, 1001)));
    EXPECT_FALSE(IsControlVisible(Control(d, 1000)));
    EXPECT_TRUE(IsControlVisible(Control(d, 1003)));
  });
  EXPECT_EQ(status, 0);
  auto titles = SummaryTitles(*dialog);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Smoothing"), 0);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Print Density"), 1);
  EXPECT_EQ(Options(*dialog).count("Smoothing"), 0u);
}

// Pixels of a control's rectangle in the snapshot (window coordinates, one
// pixel per point) for which test holds.
int CountPixels(CGImageRef image, PrintDialog &d, OSType signature, SInt32 id, int width,
                const std::function<bool(int, int, int)> &test) {
  ControlID cid = {signature, id};
  ControlRef control = nullptr;
  Rect r = {};
  if (GetControlByID(d.window(), &cid, &control) != 0) return -1;
  GetControlBounds(control, &r);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < (width ? r.left + width : r.right); ++x) {
      UInt32 v = TessaroImageGetPixel(image, size_t(x), size_t(y));
      n += test(int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF));
    }
  return n;
}
bool IsDark(int r, int g, int b) { return (r + g + b) / 3 < 100; }

// Each pane drawn by the print dialog's snapshot: its pop-up shows its
// title, a ticked box its mark (an unticked one none), and the preview its
// sheet.
TEST_F(ImagingBundle, SnapshotDrawsEachPane) {
  struct Case {
    const char *type;
    SInt32 popup;
    SInt32 box, otherBox;  // 0: the pane has no box to tick
  } cases[] = {{"1MP", 1001, 0, 0}, {"2M", 1003, 1004, 1005}, {"3M", 1001, 1011, 1015}, {"4M", 1102, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    SetMainType(c.type);
    auto dialog = Dialog("TESSARO_veltra_V380.ppd");
    ASSERT_TRUE(dialog);
    std::string png = machine_.tmp() + "/Imaging-" + c.type + ".png";
    int popup = -1, ticked = -1, unticked = -1, sheet = -1;
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      if (c.box) {
        ASSERT_EQ(TessaroClickControl(Control(d, c.box)), 0);
      }
      ASSERT_EQ(d.Snapshot(png), 0);
      CGImageRef image = TessaroCreateImageFromPath(png.c_str());
      ASSERT_NE(image, nullptr);
      popup = CountPixels(image, d, kImagingCreator, c.popup, 0, IsDark);
      if (c.box) {
        ticked = CountPixels(image, d, kImagingCreator, c.box, 16, IsDark);
        unticked = CountPixels(image, d, kImagingCreator, c.otherBox, 16, IsDark);
      }
      sheet = CountPixels(image, d, TESSARO_FOURCC('T', 'S', 'C', 'o'), 2100, 0,
                          [](int r, int g, int b) { return r == g && g == b && r > 96 && r < 160; });
      CGImageRelease(image);
    }),
              0);
    EXPECT_GT(popup, 20) << "the pop-up's title";
    if (c.box) {
      EXPECT_GE(unticked, 0);
      EXPECT_GT(ticked, unticked + 8) << "the ticked box's mark";
    }
    EXPECT_GT(sheet, 1000) << "the preview's sheet";
  }
}

// The user preference list of the test queue, NULL when none was written.
CFDictionaryRef ReadUserList(const PrivateMachine &m) {
  std::string path = m.home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist";
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
  auto list = (CFDictionaryRef)CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, nullptr);
  CFRelease(data);
  return list;
}

// The quality-adjustment dialog of the V380 queue (3M, opened from pane 4M's
// button): OK keeps a choice in the ticket and, with the save box ticked, in
// the user list; Cancel puts the ticket back as it was.
TEST_F(ImagingBundle, QualityAdjustmentOkKeepsAndCancelRestores) {
  struct Case {
    const char *what;
    SInt32 endButton;  // 6801 OK, 6802 Cancel
    bool save;
    const char *ticket;
    const char *userList;  // "" when the key is not kept there
  } cases[] = {{"OK saving", 6801, true, "Detail", "Detail"},
               {"OK without saving", 6801, false, "Detail", ""},
               // The print dialog's own save still keeps the restored choice.
               {"Cancel", 6802, true, "Auto", "Auto"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(machine_.home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
    auto dialog = Dialog("TESSARO_veltra_V380.ppd");
    ASSERT_TRUE(dialog);
    ScriptedUser user;
    user.AnswerWindow("QualitySet3M", [&](UserWindow w) {
      w.Signature(kImagingCreator);
      EXPECT_EQ(w.Value(6702), 1);  // the model's default keeps the settings
      w.Choose(6006, 2);            // text screen: Detail
      if (!c.save) w.SetChecked(6702, false);
      w.Press(c.endButton);
    });
    OSStatus status = dialog->Run([&](PrintDialog &d) {
      ASSERT_EQ(TessaroClickControl(Control(d, 1110)), 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(Options(*dialog)["TextScreen"], c.ticket);
    CFDictionaryRef list = ReadUserList(machine_);
    if (c.endButton == 6801) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("QualityAdjSaveSettings")), c.save ? kCFBooleanTrue : kCFBooleanFalse);
    }
    auto kept = list ? (CFStringRef)CFDictionaryGetValue(list, CFSTR("TextScreen")) : nullptr;
    EXPECT_EQ(tessaro::ToUTF8(kept), c.userList);
    if (list) CFRelease(list);
  }
}

// A radio group of dialog 2M (the V320 queue's, behind pane 3M's button)
// writes its choice into the ticket at once, before OK.
TEST_F(ImagingBundle, QualityAdjustmentRadioGroupWritesAtOnce) {
  auto dialog = Dialog("TESSARO_veltra_V320.ppd");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  std::string during;
  user.AnswerWindow("QualitySet2M", [&](UserWindow w) {
    w.Signature(kImagingCreator);
    w.Choose(4202, 2);  // graphics colour: Vivid
    for (const std::string &line : dialog->TicketEntries())
      if (line.rfind("GraphicColorSetting=", 0) == 0) during = line.substr(20);
    w.Press(4802);  // Cancel
  });
  OSStatus status = dialog->Run([&](PrintDialog &d) { ASSERT_EQ(TessaroClickControl(Control(d, 1202)), 0); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(during, "Vivid");
  EXPECT_EQ(Options(*dialog)["GraphicColorSetting"], "Auto");
}

// A registered profile file is offered in the profile pop-ups; at print time
// the ticket names the PPD's default in its place, with the file under
// "%@_2" and "True" under "%@_MIB", while a PPD choice is named as it is.
TEST_F(ImagingBundle, RegisteredProfileReachesTheJobAsItsCompanionKeys) {
  {
    std::string path = machine_.home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist";
    std::ofstream out(path);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>IQ-ProfileList</key><dict><key>IQ-Destination</key><dict>
<key>IQ-kind</key><array><string>2</string></array>
<key>IQ-FileName</key><array><string>Proof.icc</string></array>
<key>IQ-ProfileName</key><array><string>Proof</string></array>
<key>OQ-Location</key><array><string>Disk</string></array>
</dict></dict></dict></plist>)";
  }
  auto dialog = Dialog("TESSARO_veltra_V380.ppd");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  user.AnswerWindow("QualitySet3M", [&](UserWindow w) {
    w.Signature(kImagingCreator);
    w.Choose(6112, 4);  // the registered file after the PPD's three choices
    w.Choose(6110, 2);  // photo source: sRGB, a PPD choice
    w.Press(6801);
  });
  OSStatus status = dialog->Run([&](PrintDialog &d) {
    ASSERT_EQ(TessaroClickControl(Control(d, 1110)), 0);
    ASSERT_EQ(TessaroClickControl(d.printButton()), 0);
  });
  EXPECT_EQ(status, 0);
  auto options = Options(*dialog);
  EXPECT_EQ(options["PhotoDestinationProfile"], "Auto");
  EXPECT_EQ(options["PhotoDestinationProfile_2"], "Proof.icc");
  EXPECT_EQ(options["PhotoDestinationProfile_MIB"], "True");
  EXPECT_EQ(options["PhotoSourceProfile"], "sRGB");
  EXPECT_EQ(options["PhotoSourceProfile_2"], "sRGB");
  EXPECT_EQ(options["PhotoSourceProfile_MIB"], "False");
}

// The profile manager from the quality-adjustment dialog, on a queue whose
// printer has no network address (so nothing is read from it): a new entry
// is held by the model's rules until it has a file name, which the file
// chooser gives from the profiles folder (the name alone); OK keeps it in the
// user list, Cancel keeps nothing.
TEST_F(ImagingBundle, ProfileManagerAddsAnEntryOnlyWithOK) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::filesystem::remove(machine_.home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
    std::unique_ptr<PrintDialog> dialog;
    ASSERT_EQ(PrintDialog::Create({"Office", std::string(IMAGING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd",
                                   "usb://TESSARO/V380"},
                                  &dialog),
              0);
    ASSERT_EQ(dialog->LoadPanel(IMAGING_BUNDLE), 0);
    ScriptedUser user;
    std::string heldHint;
    bool okWhileEmpty = true;
    user.AnswerWindow("QualitySet3M", [&](UserWindow w) {
      w.Signature(kImagingCreator);
      w.Press(6502);
      w.Press(ok ? 6801 : 6802);
    });
    user.AnswerWindow("ProfileManage1M", [&](UserWindow w) {
      w.Signature(kImagingCreator);
      EXPECT_FALSE(w.Enabled(5004));  // no address: no read
      w.Press(5102);                  // new entry, still without a file name
      heldHint = w.Text(5204);
      okWhileEmpty = w.Enabled(5404);
      w.Press(5303);  // the file chooser, answered below
      EXPECT_EQ(w.Text(5302), "Mine.icc");
      w.Type(5305, "Mine");
      EXPECT_TRUE(w.Enabled(5404));
      w.Press(ok ? 5404 : 5403);
    });
    std::string profileFolder = machine_.sysroot() + "/Library/Printers/TESSARO/Profiles";
    std::filesystem::create_directories(profileFolder);
    std::ofstream(profileFolder + "/Mine.icc") << "icc";
    std::string shown;
    user.AnswerFileChooser([&](tessaro::carbon::FileChooser chooser) {
      shown = chooser.Location();
      chooser.Choose(profileFolder + "/Mine.icc");
    });
    OSStatus status = dialog->Run([&](PrintDialog &d) { ASSERT_EQ(TessaroClickControl(Control(d, 1110)), 0); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(shown, profileFolder);
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_EQ(heldHint, "The file name must be 1 to 31 characters long.");
    CFDictionaryRef list = ReadUserList(machine_);
    auto profiles = list ? (CFDictionaryRef)CFDictionaryGetValue(list, CFSTR("IQ-ProfileList")) : nullptr;
    auto rgb = profiles ? (CFDictionaryRef)CFDictionaryGetValue(profiles, CFSTR("IQ-RGBColor")) : nullptr;
    auto files = rgb ? (CFArrayRef)CFDictionaryGetValue(rgb, CFSTR("IQ-FileName")) : nullptr;
    if (ok) {
      ASSERT_NE(files, nullptr);
      ASSERT_EQ(CFArrayGetCount(files), 1);
      EXPECT_EQ(tessaro::ToUTF8(CFArrayGetValueAtIndex(files, 0)), "Mine.icc");
    } else {
      EXPECT_TRUE(files == nullptr || CFArrayGetCount(files) == 0);
    }
    if (list) CFRelease(list);
  }
}

}  // namespace

namespace {

// The theme font a control's text takes (0: the system font).
SInt16 ThemeFont(ControlRef control) {
  ControlFontStyleRec style = {};
  Size size = 0;
  if (!control ||
      GetControlData(control, kControlEntireControl, kControlFontStyleTag, sizeof style, &style, &size) != 0)
    return 0;
  return (style.flags & kControlUseFontMask) ? style.font : 0;
}

// From 10.3 on the group boxes of the quality-adjustment dialog and of the
// profile manager title in the mini system font; before, in the system font.
TEST_F(ImagingBundle, GroupBoxTitlesTakeTheMiniFontFrom10_3) {
  struct Case {
    SInt32 version;
    SInt16 font;
  } cases[] = {{0x1058, kControlFontMiniSystemFont}, {0x1028, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    TessaroSetSystemVersion(c.version);
    auto dialog = Dialog("TESSARO_veltra_V380.ppd");
    ASSERT_TRUE(dialog);
    std::vector<SInt16> quality, manager;
    ScriptedUser user;
    user.AnswerWindow("QualitySet3M", [&](UserWindow w) {
      w.Signature(kImagingCreator);
      for (SInt32 box : {6000, 6100, 6200, 6300}) quality.push_back(ThemeFont(w.Find(box)));
      w.Press(6502);  // the profile manager
      w.Press(6802);
    });
    user.AnswerWindow("ProfileManage1M", [&](UserWindow w) {
      w.Signature(kImagingCreator);
      manager.push_back(ThemeFont(w.Find(5300)));
      w.Press(5403);
    });
    EXPECT_EQ(dialog->Run([&](PrintDialog &d) { ASSERT_EQ(TessaroClickControl(Control(d, 1110)), 0); }), 0);
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(quality, std::vector<SInt16>(4, c.font));
    EXPECT_EQ(manager, std::vector<SInt16>(1, c.font));
  }
  TessaroSetSystemVersion(0x1058);
}

}  // namespace

namespace {

// The device window stays in front of the print dialog: when the person
// brings the print dialog forward, the pane brings the device window back.
TEST_F(ImagingBundle, DeviceWindowComesBackInFrontOfThePrintDialog) {
  auto dialog = Dialog("TESSARO_veltra_V380.ppd");
  ASSERT_TRUE(dialog);
  std::string front;
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    UserWindow(d.window(), TESSARO_FOURCC('T', 'S', 'C', 'o')).Press(1101);
    SelectWindow(d.window());
    front = tessaro::ToUTF8(TessaroWindowGetNibName(FrontWindow()));
  }),
            0);
  EXPECT_EQ(front, "DeviceView");
}

}  // namespace
