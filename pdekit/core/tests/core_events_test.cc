// The core's event handling in an open print dialog, driven through pdehost's
// library with the fixture panel bundle (its own copy of the core) and a
// person's clicks and keys: the view switch, the core buttons, the check
// before print or preview, and the Wake-on-LAN settings the print carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.h"
#include "core_test_support.h"
#include "pde_host.h"
#include "scripted_user.h"

namespace {

using coretest::Machine;
using pdehost::PrintDialog;
using Lines = std::vector<std::string>;
using tessaro::carbon::Window;

enum : OSType {
  kFixtureSignature = TESSARO_FOURCC('T', 'S', 'F', 'x'),
  kCoreSignature = TESSARO_FOURCC('T', 'S', 'C', 'o'),
  kDialogSignature = TESSARO_FOURCC('p', 'd', 'l', 'g')
};
enum { kPrintButton = 1, kStaplePopup = 100, kPunchBox = 101 };

// Every command that reaches the dialog window after the core had its turn.
OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void *userData) {
  HICommand command = {};
  GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                    nullptr, &command);
  static_cast<Lines *>(userData)->push_back(pdehost::FourCharText(command.commandID));
  return eventNotHandledErr;
}

class CoreEvents : public Machine {
 protected:
  void TearDown() override {
    dialog_.reset();
    if (recorder_) RemoveEventHandler(recorder_);
    Machine::TearDown();
  }

  // A print dialog with the fixture panel initialized and open.
  void OpenDialog(const std::vector<std::pair<const char *, CFTypeRef>> &flags = {}) {
    ASSERT_EQ(PrintDialog::Create({queue_, ppdPath_, "lpd://127.0.0.1/queue"}, &dialog_), 0);
    // Installed before the core's handler, so it sees what the core lets go on.
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallWindowEventHandler(dialog_->window(), RecordCommand, 1, kCommand, &commands_,
                              &recorder_);
    for (const auto &[key, value] : flags) {
      CFStringRef k = coretest::Str(key);
      PMSessionSetDataInSession(dialog_->session(), k, value);
      CFRelease(k);
    }
    ASSERT_EQ(dialog_->LoadPanel(coretest::FixtureBundlePath()), 0);
    ASSERT_EQ(dialog_->Prologue(), 0);
    ASSERT_EQ(dialog_->Initialize(), 0);
    ASSERT_EQ(dialog_->Open(), 0);
    Mark();
  }

  // The log and the commands from now on.
  void Mark() {
    mark_ = dialog_->CallLog().size();
    commands_.clear();
  }
  Lines Since() const {
    Lines all = dialog_->CallLog();
    return Lines(all.begin() + long(std::min(mark_, all.size())), all.end());
  }

  Window Core() const { return Window(dialog_->window(), kCoreSignature); }
  Window Pane() const { return Window(dialog_->window(), kFixtureSignature); }
  Window Dialog() const { return Window(dialog_->window(), kDialogSignature); }

  void SendCommand(UInt32 id) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
    HICommand command = {};
    command.commandID = id;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    SendEventToEventTarget(event, GetWindowEventTarget(dialog_->window()));
    ReleaseEvent(event);
  }
  // A hit on the control without a click or key before it.
  void SendHit(ControlRef control) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &event);
    ControlPartCode part = kControlButtonPart;
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof control, &control);
    SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
    SendEventToEventTarget(event, GetControlEventTarget(control));
    ReleaseEvent(event);
  }

  std::string AdminListPath() const {
    return sysroot_ + "/Library/Preferences/jp.tessaro.printers.V380." + queue_ + ".plist";
  }
  Lines WakeOnLanEntries() const {
    Lines found;
    for (const std::string &line : dialog_->TicketEntries())
      if (line.rfind("WoLEnable=", 0) == 0 || line.rfind("DestMacAddr=", 0) == 0)
        found.push_back(line);
    return found;
  }

  tessaro::carbon::ScriptedUser user_;
  std::unique_ptr<PrintDialog> dialog_;
  EventHandlerRef recorder_ = nullptr;
  Lines commands_;
  size_t mark_ = 0;
};

// The view switch shows one group at a time, starts where the customization
// says, and each change refreshes the panel as a core-control change.
TEST_F(CoreEvents, ViewTypeShowsOneGroupAndRefreshesThePanel) {
  struct Case {
    const char *section;  // the fixture's customization section
    SInt32 initial;
  };
  const Case cases[] = {
      {"<key>Enable</key><true/>", 1},
      {"<key>Enable</key><true/><key>PaperViewDefault</key><false/>", 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.section);
    WriteCustomization((std::string("<key>Fixture</key><dict>") + k.section + "</dict>").c_str());
    OpenDialog();
    Window core = Core();
    EXPECT_EQ(core.Value(1100), k.initial);
    EXPECT_EQ(core.Visible(2000), k.initial == 1);
    EXPECT_EQ(core.Visible(3000), k.initial == 2);

    for (SInt32 view : {2, 1, 2}) {
      Mark();
      core.Choose(1100, view);
      EXPECT_EQ(Since(), Lines{"panel OnUpdate 1"});
      EXPECT_EQ(core.Visible(2000), view == 1);
      EXPECT_EQ(core.Visible(3000), view == 2);
    }
    // Leaving the detail view takes the keyboard focus from its controls.
    ControlRef popup = Pane().Find(kStaplePopup);
    core.Choose(1100, 2);
    ASSERT_EQ(SetKeyboardFocus(dialog_->window(), popup, kControlFocusNextPart), 0);
    core.Choose(1100, 1);
    ControlRef focus = nullptr;
    GetKeyboardFocus(dialog_->window(), &focus);
    EXPECT_EQ(focus, nullptr);
    EXPECT_TRUE(commands_.empty());
    dialog_.reset();
  }
}

// The core buttons reach the panel; reset brings the panel's controls back
// to their defaults.
TEST_F(CoreEvents, CoreButtonsReachThePanel) {
  struct Case {
    SInt32 button;
    Lines expected;
  };
  const Case cases[] = {
      {1102, {"panel OnReset", "panel OnUpdate 1"}},
      {1101, {"panel OnUpdate 1"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.button);
    OpenDialog();
    Pane().Choose(kStaplePopup, 3);
    Pane().SetChecked(kPunchBox, true);
    Mark();
    Core().Press(k.button);
    EXPECT_EQ(Since(), k.expected);
    const bool reset = k.button == 1102;
    EXPECT_EQ(Pane().Value(kStaplePopup), reset ? 1 : 3);
    EXPECT_EQ(Pane().Value(kPunchBox), reset ? 0 : 1);
    // The device button opens the device window, and stays disabled while
    // that window is open.
    EXPECT_EQ(Core().Enabled(1101), k.button != 1101);
    EXPECT_TRUE(commands_.empty());  // nothing starts printing
    dialog_.reset();
  }
}

// Print, Return and preview ask the panel first; a refusal in the update
// or in OnOK cancels with 'PCan' (the print does not go on) and the pane is
// opened again. Escape goes on to the print dialog without a check.
TEST_F(CoreEvents, PrintTimeCheckAcceptsOrCancels) {
  enum Action { kClickPrint, kReturnKey, kPreview, kEscapeKey };
  struct Case {
    const char *name;
    Action action;
    const char *refusal;  // session flag, or NULL
    Lines log;
    Lines commands;
  };
  const Lines reopened = {"panel OnOpen", "panel OnUpdate 0"};
  auto join = [](Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"print accepted", kClickPrint, nullptr, {"panel OnUpdate 2", "panel OnOK"}, {"ok  "}},
      {"return accepted", kReturnKey, nullptr, {"panel OnUpdate 2", "panel OnOK"}, {"ok  "}},
      {"preview accepted", kPreview, nullptr, {"panel OnUpdate 2", "panel OnOK"}, {"prvw"}},
      {"print, OnOK refuses", kClickPrint, "FixturePanelRefuseOK",
       join({"panel OnUpdate 2", "panel OnOK refused"}, reopened), {"PCan"}},
      {"print, update refuses", kClickPrint, "FixturePanelRefuseUpdate",
       join({"panel OnUpdate 2 refused"}, reopened), {"PCan"}},
      {"return, OnOK refuses", kReturnKey, "FixturePanelRefuseOK",
       join({"panel OnUpdate 2", "panel OnOK refused"}, reopened), {"PCan"}},
      // A refused preview is swallowed: the print dialog never sees 'prvw'.
      {"preview, OnOK refuses", kPreview, "FixturePanelRefuseOK",
       join({"panel OnUpdate 2", "panel OnOK refused"}, reopened), {"PCan"}},
      {"escape", kEscapeKey, "FixturePanelRefuseOK", {}, {"not!"}},
  };
  SInt32 reason = 2;
  CFNumberRef two = CFNumberCreate(nullptr, kCFNumberSInt32Type, &reason);
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::pair<const char *, CFTypeRef>> flags;
    if (k.refusal) flags.emplace_back(k.refusal, std::string(k.refusal).find("Update") !=
                                                         std::string::npos
                                                     ? CFTypeRef(two)
                                                     : CFTypeRef(kCFBooleanTrue));
    OpenDialog(flags);
    switch (k.action) {
      case kClickPrint: Dialog().Press(kPrintButton); break;
      case kReturnKey: Dialog().Key(kReturnCharCode); break;
      case kPreview: SendCommand(kPDECorePreviewCommand); break;
      case kEscapeKey: Dialog().Key(kEscapeCharCode); break;
    }
    EXPECT_EQ(Since(), k.log);
    EXPECT_EQ(commands_, k.commands);
    dialog_.reset();
  }
  CFRelease(two);
}

// A hit on Print that follows a click on another push button (here the
// core's reset button) with nothing on Print in between did not come from
// the person choosing Print: no check. The next real click is checked.
TEST_F(CoreEvents, HitOnPrintAfterAnotherButtonRunsNoCheck) {
  OpenDialog({{"FixturePanelRefuseOK", kCFBooleanTrue}});
  Core().Press(1102);
  Mark();
  SendHit(dialog_->printButton());
  EXPECT_EQ(Since(), Lines{});
  EXPECT_EQ(commands_, Lines{"ok  "});

  // The trigger was cleared by that hit; the same hit again is checked.
  Mark();
  SendHit(dialog_->printButton());
  EXPECT_EQ(Since(), (Lines{"panel OnUpdate 2", "panel OnOK refused", "panel OnOpen",
                            "panel OnUpdate 0"}));
  EXPECT_EQ(commands_, Lines{"PCan"});
}

// Showing the dialog window refreshes an open pane only; after Terminate the
// core's handlers are gone and the dialog's buttons still work.
TEST_F(CoreEvents, WindowShownRefreshesOpenPaneAndHandlersLeaveWithThePanel) {
  OpenDialog();
  HideWindow(dialog_->window());
  ShowWindow(dialog_->window());
  EXPECT_EQ(Since(), Lines{"panel OnUpdate 0"});

  ASSERT_EQ(dialog_->Close(), 0);
  Mark();
  HideWindow(dialog_->window());
  ShowWindow(dialog_->window());
  EXPECT_EQ(Since(), Lines{});

  ASSERT_EQ(dialog_->Terminate(), 0);
  Mark();
  Dialog().Press(kPrintButton);
  Dialog().Key(kReturnCharCode);
  EXPECT_EQ(Since(), Lines{});
  EXPECT_EQ(commands_, (Lines{"ok  ", "ok  "}));
}

// An accepted print carries the administrator's Wake-on-LAN switch into a
// ticket without one, with the MAC address when the switch is on (in any
// case); a refused print carries nothing.
TEST_F(CoreEvents, AcceptedPrintCopiesWakeOnLanFromTheAdministratorList) {
  struct Case {
    const char *name;
    const char *adminBody;  // NULL: no administrator list
    const char *ticketValue;  // "WoLEnable" already in the ticket, or NULL
    bool refuse;
    Lines expected;
  };
  const char *mac = "<key>DestMacAddr</key><string>00:11:22:33:44:55</string>";
  const std::string on = std::string("<dict><key>WoLEnable</key><string>True</string>") + mac + "</dict>";
  const std::string lower = std::string("<dict><key>WoLEnable</key><string>true</string>") + mac + "</dict>";
  const std::string off = std::string("<dict><key>WoLEnable</key><string>False</string>") + mac + "</dict>";
  const std::string macOnly = std::string("<dict>") + mac + "</dict>";
  const std::string onNoMac = "<dict><key>WoLEnable</key><string>True</string></dict>";
  const Case cases[] = {
      {"no list", nullptr, nullptr, false, {}},
      {"on", on.c_str(), nullptr, false, {"DestMacAddr=00:11:22:33:44:55", "WoLEnable=True"}},
      {"on in lower case", lower.c_str(), nullptr, false,
       {"DestMacAddr=00:11:22:33:44:55", "WoLEnable=true"}},
      {"off", off.c_str(), nullptr, false, {"WoLEnable=False"}},
      {"on without address", onNoMac.c_str(), nullptr, false, {"WoLEnable=True"}},
      {"address without switch", macOnly.c_str(), nullptr, false, {}},
      {"ticket keeps its own", on.c_str(), "False", false, {"WoLEnable=False"}},
      {"refused print", on.c_str(), nullptr, true, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::remove(AdminListPath().c_str());
    if (k.adminBody) {
      ASSERT_TRUE(coretest::WriteXmlPlist(AdminListPath(), k.adminBody));
    }
    std::vector<std::pair<const char *, CFTypeRef>> flags;
    if (k.refuse) flags.emplace_back("FixturePanelRefuseOK", kCFBooleanTrue);
    OpenDialog(flags);
    if (k.ticketValue) {
      CFTypeRef number = nullptr;
      SInt32 handle = 0;
      PMSessionGetDataFromSession(dialog_->session(), kPMPrintSettingsTicketKey, &number);
      ASSERT_NE(number, nullptr);
      CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle);
      CFMutableDictionaryRef dict = nullptr;
      PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict);
      ASSERT_NE(dict, nullptr);
      CFStringRef value = coretest::Str(k.ticketValue);
      CFDictionarySetValue(dict, CFSTR("WoLEnable"), value);
      CFRelease(value);
    }
    Dialog().Press(kPrintButton);
    EXPECT_EQ(WakeOnLanEntries(), k.expected);
    EXPECT_EQ(commands_, Lines{k.refuse ? "PCan" : "ok  "});
    dialog_.reset();
  }
}

// One arrow step: towards the start by 11, landing on 0 within 10 of it;
// towards the end by 11, landing on the end when it passes it by 10 or less;
// no scroll otherwise.
TEST(DataBrowserScroll, ArrowStepLandsOnTheEndsOrDoesNotScroll) {
  struct Case {
    SInt32 position, maximum;
    bool towardsStart;
    SInt32 expected;
  };
  const Case cases[] = {
      {15, 100, true, 0},   {21, 100, true, 0},    {22, 100, true, 11}, {8, 100, true, -1},
      {0, 100, true, -1},   {11, 100, true, 0},    {50, 100, true, 39}, {0, 100, false, 11},
      {80, 100, false, 91}, {89, 100, false, 100}, {99, 100, false, 100},
      {100, 100, false, -1}, {0, -20, false, -1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.position << (k.towardsStart ? " back " : " on ")
                                    << k.maximum);
    EXPECT_EQ(PDECoreDataBrowserScrollStep(k.position, k.maximum, k.towardsStart), k.expected);
  }
  // Keys that are no arrows, and a missing browser, are not taken.
  EXPECT_EQ(PDECoreDataBrowserKeybordEvent(nullptr, kUpArrowCharCode), eventNotHandledErr);
}

// The arrow keys scroll a data browser of the toolbox by those steps: a
// 200 x 100 list of ten 20-point rows in one 250-point column can scroll
// 106 down (content 200 - height 100 + margin 6) and 56 right.
TEST(DataBrowserScroll, ArrowKeysScrollTheToolboxBrowser) {
  Rect frame = {0, 0, 300, 400};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &frame, &window), 0);
  Rect bounds = {0, 0, 100, 200};
  ControlRef browser = nullptr;
  ASSERT_EQ(CreateDataBrowserControl(window, &bounds, kDataBrowserListView, &browser), 0);
  SetDataBrowserTableViewRowHeight(browser, 20);
  SetDataBrowserTableViewColumnWidth(browser, 250);
  SetDataBrowserListViewHeaderBtnHeight(browser, 0);
  ASSERT_EQ(AddDataBrowserItems(browser, 0, 10, nullptr, 0), 0);

  struct Case {
    const char *what;
    Boolean horizontal, vertical;
    UInt32 top, left;  // before the key
    char key;
    OSStatus result;
    UInt32 newTop, newLeft;
  };
  const Case cases[] = {
      {"down one step", true, true, 0, 0, kDownArrowCharCode, 0, 11, 0},
      {"down lands on the end", true, true, 99, 0, kDownArrowCharCode, 0, 106, 0},
      {"down at the end stays", true, true, 106, 0, kDownArrowCharCode, 0, 106, 0},
      {"up one step", true, true, 106, 0, kUpArrowCharCode, 0, 95, 0},
      {"up lands on the start", true, true, 15, 0, kUpArrowCharCode, 0, 0, 0},
      {"right one step", true, true, 0, 0, kRightArrowCharCode, 0, 0, 11},
      {"right lands on the end", true, true, 0, 50, kRightArrowCharCode, 0, 0, 56},
      {"left lands on the start", true, true, 0, 11, kLeftArrowCharCode, 0, 0, 0},
      {"no vertical bar: not taken", true, false, 0, 0, kDownArrowCharCode, eventNotHandledErr, 0, 0},
      {"no horizontal bar: not taken", false, true, 0, 0, kRightArrowCharCode, eventNotHandledErr, 0, 0},
      {"another key: not taken", true, true, 20, 20, 'a', eventNotHandledErr, 20, 20},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    SetDataBrowserHasScrollBars(browser, k.horizontal, k.vertical);
    SetDataBrowserScrollPosition(browser, k.top, k.left);
    EXPECT_EQ(PDECoreDataBrowserKeybordEvent(browser, k.key), k.result);
    UInt32 top = 0, left = 0;
    GetDataBrowserScrollPosition(browser, &top, &left);
    EXPECT_EQ(top, k.newTop);
    EXPECT_EQ(left, k.newLeft);
  }
  DisposeWindow(window);
}

}  // namespace
