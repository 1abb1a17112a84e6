// The shipped Cover.plugin in a print dialog for each sample queue: the pane
// its model names, the covers a person chooses reaching the ticket, the tabs
// of 1MP, and the rules and defaults as the pane shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics.h"
#include "panel_bundle_fixture.h"
#include "scripted_user.h"

namespace {

using panelbundle::Entry;
using pdehost::PrintDialog;
using tessaro::carbon::Window;

enum : OSType { kCover = TESSARO_FOURCC('T', 'S', 'C', 'v'), kCoreSignature = TESSARO_FOURCC('T', 'S', 'C', 'o') };
enum : SInt32 { kCoreDeviceButton = 1101, kDeviceList = 5003 };

class CoverBundle : public panelbundle::PanelBundle {
 protected:
  void SetUp() override {
    bundle_ = COVER_BUNDLE;
    section_ = CFSTR("Cover");
    PanelBundle::SetUp();
  }
};

TEST_F(CoverBundle, EachModelShowsItsPane) {
  struct Case {
    const char *model;
    SInt32 frontBox;
    bool tabs;
  } cases[] = {{"V380", 1002, true}, {"V320", 2002, false}, {"V320s", 2002, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model);
    auto dialog = Loaded(c.model);
    ASSERT_TRUE(dialog);
    std::string png = machine_->tmp() + "/Cover-" + c.model + ".png";
    EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
      EXPECT_EQ(d.Snapshot(png), 0);
      Window pane(d.window(), kCover);
      EXPECT_TRUE(pane.Visible(c.frontBox));
      EXPECT_EQ(pane.FindQuietly(kCover, 1000) != nullptr, c.tabs);
    }), 0);
    EXPECT_EQ(dialog->creator(), kCover);
    EXPECT_EQ(dialog->title(), "Cover");
    CGImageRef picture = TessaroCreateImageFromPath(png.c_str());
    ASSERT_NE(picture, nullptr) << "the snapshot draws the pane";
    EXPECT_GT(CGImageGetWidth(picture), 0u);
    CGImageRelease(picture);
  }
}

// A printed front cover from one tray and a blank back cover from another
// reach the ticket and the job's options; the summary shows them nested.
TEST_F(CoverBundle, ChosenCoversReachTheTicket) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kCover);
    pane.SetChecked(1002, true);
    pane.Choose(1003, 3);  // Printed, 1-Sided
    pane.Choose(1004, 1);  // Tray 1
    pane.SetChecked(1005, true);
    pane.Choose(1006, 2);  // Blank
    pane.Choose(1007, 3);  // Tray 3
  }), 0);
  auto ticket = dialog->TicketEntries();
  EXPECT_EQ(Entry(ticket, "FrontCoverPage"), "True");
  EXPECT_EQ(Entry(ticket, "FrontCoverOption"), "PrintedSingle");
  EXPECT_EQ(Entry(ticket, "FrontCoverTray"), "Tray1");
  EXPECT_EQ(Entry(ticket, "BackCoverPage"), "True");
  EXPECT_EQ(Entry(ticket, "BackCoverOption"), "BlankPrinter");
  EXPECT_EQ(Entry(ticket, "BackCoverTray"), "Tray3");
  std::string options = dialog->CupsOptionText();
  EXPECT_NE(options.find("FrontCoverTray=Tray1"), std::string::npos) << options;
  std::vector<std::string> lines;
  for (const auto &[title, value] : dialog->summary()) lines.push_back(title + "=" + value);
  auto at = std::find(lines.begin(), lines.end(), "Front Cover=On");
  ASSERT_NE(at, lines.end());
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(*(at + 1), "    Type=Printed, 1-Sided");
  EXPECT_EQ(*(at + 2), "    Tray=Tray 1");
}

// The detail view shows the paper of the job's tray.
TEST_F(CoverBundle, DetailViewShowsTheJobsPaper) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  std::vector<std::string> lines;
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kCover);
    Window(d.window(), TESSARO_FOURCC('T', 'S', 'C', 'o')).Choose(1100, 2);  // the detail view
    for (DataBrowserItemID item : pane.Rows(2901)) lines.push_back(pane.CellText(2901, item, 'data'));
  }), 0);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "Paper of the job");
  EXPECT_EQ(lines[1], "    Paper Tray:");
  EXPECT_EQ(lines[2], "        Auto");
  EXPECT_EQ(lines[4], "        Plain Paper");
  EXPECT_EQ(lines[11], "----------------");
}

// Without tray 3 installed the PPD's constraints take Tray 3 away from both
// cover tray menus, and a ticket that asked for it falls back to a tray the
// menu still offers; with tray 3 installed it stays. For both pane variants.
TEST_F(CoverBundle, TrayTheConstraintsForbidIsDisabled) {
  struct Case {
    const char *model;
    SInt32 front, back;
    bool installed;
  } cases[] = {{"V380", 1004, 1007, false}, {"V320", 2004, 2007, false}, {"V380", 1004, 1007, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.installed ? " with tray 3" : " without tray 3"));
    auto dialog = Loaded(c.model);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Prologue(), 0);
    ASSERT_EQ(dialog->Initialize(), 0);
    CFMutableDictionaryRef ticket = panelbundle::TicketOf(*dialog);
    ASSERT_NE(ticket, nullptr);
    CFDictionarySetValue(ticket, CFSTR("Tray3"), c.installed ? CFSTR("True") : CFSTR("False"));
    CFDictionarySetValue(ticket, CFSTR("FrontCoverPage"), CFSTR("True"));
    CFDictionarySetValue(ticket, CFSTR("FrontCoverTray"), CFSTR("Tray3"));
    CFDictionarySetValue(ticket, CFSTR("BackCoverPage"), CFSTR("True"));  // else its tray is greyed
    ASSERT_EQ(dialog->Open(), 0);
    Window pane(dialog->window(), kCover);
    for (SInt32 id : {c.front, c.back}) {
      MenuRef menu = GetControlPopupMenuHandle(pane.Find(id));
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(IsMenuItemEnabled(menu, 3), c.installed) << id << ": Tray 3";
      EXPECT_TRUE(IsMenuItemEnabled(menu, 1)) << id << ": Tray 1";
      EXPECT_TRUE(pane.Enabled(id));
    }
    EXPECT_EQ(pane.Value(c.front) == 3, c.installed);
    EXPECT_EQ(dialog->Close(), 0);
    EXPECT_EQ(dialog->Terminate(), 0);
    auto entries = dialog->TicketEntries();
    EXPECT_EQ(Entry(entries, "FrontCoverTray") == "Tray3", c.installed);
    EXPECT_NE(Entry(entries, "FrontCoverTray"), "<absent>");
  }
}

// The device information window opened from the core's button comes back
// in front of the print dialog whenever the dialog is activated.
TEST_F(CoverBundle, DeviceWindowComesBackInFront) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window(d.window(), kCoreSignature).Press(kCoreDeviceButton);
    WindowRef device = FrontWindow();
    ASSERT_NE(device, d.window()) << "the device window opened";
    ASSERT_NE(Window(device).FindQuietly(kCoreSignature, kDeviceList), nullptr);
    SelectWindow(d.window());
    EXPECT_EQ(FrontWindow(), device);
    EXPECT_TRUE(IsWindowVisible(device));
    // Closed, it stays away.
    Window(device).Signature(kCoreSignature).PressCommand(TESSARO_FOURCC('o', 'k', ' ', ' '));
    SelectWindow(d.window());
    EXPECT_EQ(FrontWindow(), d.window());
  }), 0);
}

// A ticket naming a tray the PPD lacks loads the option's default; a model
// package without a "Cover" section refuses the panel.
TEST_F(CoverBundle, BadTicketValuesAndMissingSection) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Prologue(), 0);
  ASSERT_EQ(dialog->Initialize(), 0);
  CFMutableDictionaryRef ticket = panelbundle::TicketOf(*dialog);
  ASSERT_NE(ticket, nullptr);
  CFDictionarySetValue(ticket, CFSTR("FrontCoverTray"), CFSTR("Tray9"));
  SInt32 one = 1;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
  CFDictionarySetValue(ticket, CFSTR("BackCoverPage"), number);  // not a string: the default
  CFRelease(number);
  ASSERT_EQ(dialog->Open(), 0);
  Window pane(dialog->window(), kCover);
  EXPECT_EQ(pane.Value(1004), 2);  // the PPD default, Tray 2
  EXPECT_EQ(pane.Value(1005), 0);
  EXPECT_EQ(dialog->Close(), 0);
  EXPECT_EQ(dialog->Terminate(), 0);
  EditSection([](CFMutableDictionaryRef s) { CFDictionaryRemoveAllValues(s); });
  auto refused = Loaded("V380");
  ASSERT_TRUE(refused);
  ASSERT_EQ(refused->Prologue(), 0);
  EXPECT_NE(refused->Initialize(), 0);
  EXPECT_EQ(refused->Terminate(), 0);
}

}  // namespace
