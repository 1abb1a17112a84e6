// The shipped Tray.plugin in a print dialog, driven through pdehost's library
// for queues with the sample PPDs and the model package's lists, as a person
// uses it: the pane each model names, the carbon copy dialog, the print-time
// alerts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cf.h"
#include "graphics.h"
#include "coreservices.h"
#include "pde_host.h"
#include "scripted_user.h"
#include "panel_bundle_fixture.h"
#include "support/filter_job.h"

namespace {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;
using panelbundle::Entry;

enum : OSType { kTray = TESSARO_FOURCC('T', 'S', 'T', 'r') };

class TrayBundle : public panelbundle::PanelBundle {
 protected:
  void SetUp() override {
    bundle_ = TRAY_BUNDLE;
    section_ = CFSTR("Tray");
    PanelBundle::SetUp();
  }

  // The filter's output for a one-page job with the options (no shell).
  std::string RunFilter(const std::string &ppd, const std::string &options) {
    return tessaro::testsupport::RunFilterJob(TRAY_FILTER, ppd, options, machine_->tmp());
  }
};

// Every sample queue starts the panel with the pane its model names.
TEST_F(TrayBundle, EachModelShowsItsPane) {
  struct Case {
    const char *model;
    SInt32 present;  // a control only this pane has
    SInt32 absent;
  } cases[] = {
      {"V380", 1015, 1006},  // 1M: carbon copy box
      {"V320", 1003, 1100},  // 2M: paper type button
      {"V320s", 1006, 1015}, // 1P: tray chaining
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model);
    auto dialog = Loaded(c.model);
    ASSERT_TRUE(dialog);
    bool seen = false;
    std::string png = machine_->tmp() + "/Tray-" + c.model + ".png";
    OSStatus status = dialog->Run([&](PrintDialog &d) {
      EXPECT_EQ(d.Snapshot(png), 0);
      Window pane(d.window(), kTray);
      EXPECT_NE(pane.FindQuietly(kTray, c.present), nullptr);
      EXPECT_EQ(pane.FindQuietly(kTray, c.absent), nullptr);
      EXPECT_TRUE(pane.Visible(1002));
      seen = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen);
    CGImageRef picture = TessaroCreateImageFromPath(png.c_str());
    ASSERT_NE(picture, nullptr) << "the snapshot draws the pane";
    EXPECT_GT(CGImageGetWidth(picture), 0u);
    CGImageRelease(picture);
    EXPECT_EQ(dialog->creator(), kTray);
    EXPECT_EQ(dialog->title(), "Paper Tray");
    bool slot = false;
    for (const auto &line : dialog->summary()) slot = slot || line.first == "Paper Tray";
    EXPECT_TRUE(slot);
  }
}

// The detail view lists every installed tray with its media; in 2M the job's
// own block leads while its slot is "Auto", and goes with a fixed tray.
TEST_F(TrayBundle, DetailViewListsTheTrays) {
  auto dialog = Loaded("V320");
  ASSERT_TRUE(dialog);
  std::vector<std::string> withAuto, withTray;
  auto lines = [](Window &pane) {
    std::vector<std::string> out;
    for (DataBrowserItemID item : pane.Rows(2001)) out.push_back(pane.CellText(2001, item, 'data'));
    return out;
  };
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kTray);
    Window(d.window(), TESSARO_FOURCC('T', 'S', 'C', 'o')).Choose(1100, 2);  // the detail view
    withAuto = lines(pane);
    pane.Choose(1002, 2);  // Tray 1
    withTray = lines(pane);
  }), 0);
  ASSERT_GE(withAuto.size(), 20u);
  EXPECT_EQ(withAuto[0], "Paper Tray: Auto");
  EXPECT_EQ(withAuto[1], "    Paper Type:");
  EXPECT_EQ(withAuto[2], "        Plain Paper");
  ASSERT_FALSE(withTray.empty());
  EXPECT_EQ(withTray[0], "Tray 1");
  EXPECT_EQ(withTray[9], "----------------");
  // Six trays of ten lines each (Tray 3 is installed in the sample PPD).
  EXPECT_EQ(withTray.size(), 60u);
  EXPECT_EQ(withAuto.size(), 70u);
}

// The print-time check of 1M: a tray whose media the model's rules refuse
// for it asks once per print; Cancel refuses the print, OK switches the job
// to the first media type the rules leave. On 10.3.9 the check runs from
// OK, before 10.2 never.
TEST_F(TrayBundle, MediaTypeAlertAtPrintTime) {
  struct Case {
    SInt32 version;
    DialogItemIndex answer;  // 0: no alert expected
    const char *media;       // the ticket's media type after Print
  } cases[] = {{0x1058, 2, "Transparency"}, {0x1058, 1, "Plain"}, {0x1039, 1, "Plain"}, {0x101F, 0, "Transparency"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    TearDown();
    SetUp();
    TessaroSetSystemVersion(c.version);
    // The user's kept tray list says tray 2 holds transparencies.
    std::ofstream(machine_->home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
           "<key>TrayListSaveConfig</key><true/><key>TrayListSetting</key><dict><key>Tray2</key><dict>"
           "<key>MediaType</key><string>Transparency</string></dict></dict></dict></plist>";
    auto dialog = Loaded("V380");
    ASSERT_TRUE(dialog);
    ScriptedUser user;
    if (c.answer) user.AnswerAlert(c.answer);
    int cancels = 0;
    EventHandlerUPP upp = nullptr;
    EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
      // Counts the commands that stop the print, then lets the core have them.
      static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
      upp = NewEventHandlerUPP([](EventHandlerCallRef, EventRef event, void *count) -> OSStatus {
        HICommand command = {};
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
        if (command.commandID == TESSARO_FOURCC('P', 'C', 'a', 'n')) ++*static_cast<int *>(count);
        return eventNotHandledErr;
      });
      // Kept until the dialog goes: the print's commands may come after this.
      InstallEventHandler(GetWindowEventTarget(d.window()), upp, 1, kCommand, &cancels, nullptr);
      Window pane(d.window(), kTray);
      pane.Choose(1002, 3);  // Tray 2
      EXPECT_EQ(pane.Value(1004), 5);
      Window::Click(d.printButton());
    }), 0);
    std::string media = Entry(dialog->TicketEntries(), "MediaType");
    dialog.reset();
    if (upp) DisposeEventHandlerUPP(upp);
    EXPECT_EQ(user.AlertsSeen().size(), c.answer ? 1u : 0u);
    EXPECT_EQ(cancels > 0, c.answer == 2);
    if (!user.AlertsSeen().empty()) {
      EXPECT_NE(user.AlertsSeen()[0].find("\u201cTray 2\u201d"), std::string::npos) << user.AlertsSeen()[0];
      EXPECT_NE(user.AlertsSeen()[0].find("\u201cPlain Paper\u201d instead"), std::string::npos);
    }
    EXPECT_EQ(media, c.media);
  }
  TessaroSetSystemVersion(0x1058);
}

// A PPD that does not open makes no dialog at all; a model package without
// a usable main pane refuses the panel.
TEST_F(TrayBundle, RefusesWithoutPaneOrPPD) {
  std::unique_ptr<PrintDialog> none;
  EXPECT_NE(PrintDialog::Create({"Office", machine_->root() + "/missing.ppd", ""}, &none), 0);
  EditSection([](CFMutableDictionaryRef s) {
    auto main = (CFMutableDictionaryRef)CFDictionaryGetValue(s, CFSTR("Main"));
    CFDictionarySetValue(main, CFSTR("DialogType"), CFSTR("3M"));
  });
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Prologue(), 0);
  EXPECT_NE(dialog->Initialize(), 0);
  EXPECT_EQ(dialog->Terminate(), 0);
}

// In 1M a fixed tray shows its own media type, greyed; "Auto" lets the
// person choose and keeps the choice in the ticket.
TEST_F(TrayBundle, MediaTypeFollowsTheTrayIn1M) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  std::vector<std::string> afterFixed;
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kTray);
    pane.Choose(1002, 3);  // Tray 2: its own (default) media, greyed
    EXPECT_FALSE(pane.Enabled(1004));
    EXPECT_EQ(pane.Value(1004), 1);
    afterFixed = d.TicketEntries();
    pane.Choose(1002, 1);  // Auto: the person chooses
    EXPECT_TRUE(pane.Enabled(1004));
    pane.Choose(1004, 3);
  }), 0);
  EXPECT_EQ(Entry(afterFixed, "TSInputSlot"), "Tray2");
  EXPECT_EQ(Entry(afterFixed, "MediaType"), "Plain");
  auto ticket = dialog->TicketEntries();
  EXPECT_EQ(Entry(ticket, "TSInputSlot"), "Auto");
  EXPECT_EQ(Entry(ticket, "MediaType"), "Thick1");
}

// The model's tray-list hint rule: transparencies in a tray other than
// tray 1 or the bypass tray show the composite hint with the trays that take
// the document's paper and the media types left for the tray.
TEST_F(TrayBundle, TrayListShowsTheCompositeHint) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  std::string before, after;
  bool iconBefore = true, iconAfter = false;
  user.AnswerWindow("PaperSet1M", [&](Window w) {
    w.Signature(kTray);
    w.ClickItem(3000, 6);  // Manual Feed
    before = w.Text(3013);
    iconBefore = w.Visible(3014);
    w.Choose(3012, 5);  // Transparency
    after = w.Text(3013);
    iconAfter = w.Visible(3014);
    w.PressCommand(kHICommandCancel);
  });
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) { Window(d.window(), kTray).Press(1005); }), 0);
  EXPECT_EQ(before.find("Paper "), std::string::npos) << before;
  EXPECT_FALSE(iconBefore);
  // All seven input slots take A4; the media names are cut to what fits the
  // hint area.
  EXPECT_EQ(after.rfind("Paper A4 can be fed from: Auto, Tray 1, Tray 2, Tray 3, Tray 4, Bypass Tray, Manual Feed. "
                        "Paper types for this tray: Plain Paper, ", 0), 0u) << after;
  EXPECT_EQ(after.substr(after.size() - 5), ", ...") << after;
  EXPECT_TRUE(iconAfter);
}

// Carbon copy end to end in the dialog: ticking the box opens the dialog,
// trays 1 and 3 with OK, Print: the ticket carries both PJL texts.
TEST_F(TrayBundle, CarbonCopyTraysReachTheTicket) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  user.AnswerWindow("CarbonCopy1M", [](Window w) {
    w.Signature(kTray);
    EXPECT_EQ(w.Text(4002), "Auto");  // the body tray is shown, not edited
    EXPECT_FALSE(IsControlActive(w.Find(4002)));
    w.SetChecked(4101, true);
    w.SetChecked(4103, true);
    w.PressCommand(kHICommandOK);
  });
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kTray);
    pane.SetChecked(1015, true);
    EXPECT_EQ(pane.Value(1015), 1);
    Window::Click(d.printButton());
  }), 0);
  auto ticket = dialog->TicketEntries();
  EXPECT_EQ(Entry(ticket, "CarbonCopySet"), "True");
  EXPECT_EQ(Entry(ticket, "CarbonCopyTray1"), "True");
  EXPECT_EQ(Entry(ticket, "CarbonCopyTray2"), "False");
  EXPECT_EQ(Entry(ticket, "CarbonCopyTrayPJL"), "TRAY1,TRAY3");
  std::string options = dialog->CupsOptionText();
  EXPECT_NE(options.find("CarbonCopyTrayPJL=\"TRAY1,TRAY3\""), std::string::npos) << options;
  // The job through the filter carries both texts in its PJL header.
  std::string job = RunFilter(Ppd("V380"), options);
  EXPECT_NE(job.find("@PJL SET TSCARBONCOPY = ON"), std::string::npos);
  EXPECT_NE(job.find("@PJL SET TSCARBONCOPYTRAY = \"TRAY1,TRAY3\""), std::string::npos) << job.substr(0, 2000);
}

// The dialog refuses OK while every enabled copy tray is off; Cancel
// unticks the pane's box again.
TEST_F(TrayBundle, CarbonCopyNeedsATrayAndCancelUnticks) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  user.AnswerWindow("CarbonCopy1M", [](Window w) { w.PressCommand(kHICommandOK); });
  user.AnswerAlert(kAlertStdAlertOKButton);
  user.AnswerWindow("CarbonCopy1M", [](Window w) { w.PressCommand(kHICommandCancel); });
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    Window pane(d.window(), kTray);
    pane.SetChecked(1015, true);
    EXPECT_EQ(pane.Value(1015), 0);
  }), 0);
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0], "Check at least one copy tray.");
  EXPECT_EQ(Entry(dialog->TicketEntries(), "CarbonCopySet"), "False");
}

// Clearing the save box unticks and greys the do-not-show box.
TEST_F(TrayBundle, SaveBoxGovernsDoNotShow) {
  auto dialog = Loaded("V380");
  ASSERT_TRUE(dialog);
  ScriptedUser user;
  user.AnswerWindow("CarbonCopy1M", [](Window w) {
    w.Signature(kTray);
    EXPECT_TRUE(w.Enabled(4303));
    w.SetChecked(4303, true);
    w.SetChecked(4301, false);
    EXPECT_FALSE(w.Enabled(4303));
    EXPECT_EQ(w.Value(4303), 0);
    w.SetChecked(4301, true);
    EXPECT_TRUE(w.Enabled(4303));
    w.PressCommand(kHICommandCancel);
  });
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) { Window(d.window(), kTray).SetChecked(1015, true); }), 0);
}

}  // namespace
