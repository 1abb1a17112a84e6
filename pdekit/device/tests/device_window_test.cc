// The device information window: the option list of the PPD's installable
// options, the read behind the wait dialog against an SNMP responder, the
// comparison of a stored read with the queue, the user list's
// "InstallableOptions", reads that fail or are cancelled, and the picture
// layers chosen by the options' values.
#include <cups/ppd.h>

#include <atomic>
#include <map>

#include <filesystem>
#include <fstream>

#include "controls/control_utils.h"
#include "device/device_picture.h"
#include "device/device_subwindows.h"
#include "device/device_window.h"
#include "scripted_user.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "wake_test_support.h"

namespace {

using namespace waketest;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;

// The %@ is where the date of the read goes: with "1/2/27, 3:04" stored, the window is expected to
// show "Matches the printer, read 1/2/27, 3:04."
const char *kMatchText = "Matches the printer, read %@.";
const char *kMismatchText = "Differs from the printer, read %@.";
const char *kCantGetText = "Cannot read the printer.";

// The core's nib and a "Core" table with the window's texts.
class WindowBundle : public CoreBundleEnvironment {
 public:
  // Passes the texts on as ready-made key and string pairs. The two "Setteing" keys are spelled as
  // they stand on purpose of lookup: the message checks below depend on the window finding the
  // texts under them.
  WindowBundle()
      : CoreBundleEnvironment("DeviceWindow", "9A4D2C61-3B7E-4F10-8C55-2E6A9D1B7F03",
                              std::string("<key>WaitMessage</key><string>") + kWaitText +
                                  "</string><key>SetteingMatchDate</key><string>" + kMatchText +
                                  "</string><key>SetteingMismatchDate</key><string>" + kMismatchText +
                                  "</string><key>CantGetInformation</key><string>" + kCantGetText + "</string>") {}
};
// Registration happens while statics are initialised, before the tests run. The test framework
// takes ownership of the object, so it is not deleted here; the variable exists to make the call
// happen.
const ::testing::Environment *const kBundle = ::testing::AddGlobalTestEnvironment(new WindowBundle);

// The two objects a read asks for. The responders compare a request with the Finisher's identifier
// and treat anything else as the hard disk, so a third enabled option would need its own branch
// there.
const char *kFinisherOid = "1.3.6.1.4.1.99999.10.1";
const char *kHardDiskOid = "1.3.6.1.4.1.99999.10.2";

// One condition that holds when the printer's answer equals the value. OID_Entry 0 goes with the
// single identifier that Table puts in its OID array.
std::string Eq(int value) {
  return "<dict><key>OID_Entry</key><integer>0</integer><key>Operation</key><string>IDENT_EQU</string>"
         "<key>Value</key><integer>" + std::to_string(value) + "</integer></dict>";
}
// Ties an option choice to a number from the printer: with Item("FS2", 2), an answer of 2 makes
// the read value FS2.
std::string Item(const std::string &name, int value) {
  return "<dict><key>Name</key><string>" + name + "</string><key>Conditions</key><array>" + Eq(value) +
         "</array><key>Conditions2nd</key><array><string>0</string></array></dict>";
}
// The description of one option: its identifier and its items. With enable false the entry stays
// in the list but is switched off for reading.
std::string Table(const std::string &items, const char *oid, bool enable = true) {
  return std::string("<dict><key>Enable</key>") + (enable ? "<true/>" : "<false/>") +
         "<key>OID</key><array><string>" + oid + "</string></array><key>item</key><array>" + items +
         "</array></dict>";
}
// Finisher: 0 None, 1 FS1, 2 FS2. HardDisk: 1 True, 0 False. Tray3: off.
std::string Mib() {
  // Tray3 is described but off, which is why a full read is expected to make two requests, not
  // three. Its row still appears, and a read still stores Tray3=False, the value the queue has.
  return "<key>MIB</key><dict><key>Finisher</key>" +
         Table(Item("None", 0) + Item("FS1", 1) + Item("FS2", 2), kFinisherOid) + "<key>HardDisk</key>" +
         Table(Item("True", 1) + Item("False", 0), kHardDiskOid) + "<key>Tray3</key>" +
         Table(Item("True", 1), "1.3.6.1.4.1.99999.10.3", false) + "</dict>";
}

// Checks the type before treating the value as a string, so a null or a value of another type
// gives "-" and stays distinct from an empty string.
std::string Text(CFTypeRef s) { return s && CFGetTypeID(s) == CFStringGetTypeID() ? Shown(s) : "-"; }

// Fixture for one device window at a time. The window keeps its own state in view, while the
// option records sit in the global pOptData, so a window has to be closed before view is reset for
// the next one.
class DeviceWindow : public WakeMachine {
 protected:
  DeviceView view{};

  void TearDown() override {
    // Runs before the base class closes the printer, since the view was opened on that session.
    // Tests that have already closed their window come through here too, so closing a closed view
    // must do no harm.
    DeviceViewCloseWindow(&view);
    EXPECT_EQ(pOptData, nullptr) << "closing frees the shared records";
    WakeMachine::TearDown();
  }

  void Customize(const std::string &info) {
    // Replaces the whole customization with the given PrinterInfo content. The tests call it
    // before the printer and the window are opened, so that both find the new list.
    WriteCustomization("<key>PrinterInfo</key><dict>" + info + "</dict>", "", "Sleep1");
  }

  // "name|value[!]" per row of the window's list, "!" for a row with the
  // warning icon.
  std::string Rows() {
    // Reads the list as the user would see it, in row order. Without a window the result is empty.
    // A marked row looks like "Finisher|FS-2!", with the displayed choice and not the stored
    // keyword FS2.
    std::string s;
    if (!view.window) return s;
    Window list(view.window, kPDECoreControlSignature);
    for (DataBrowserItemID row : list.Rows(5003)) {
      CFStringRef name = nullptr, icon = nullptr;
      // Asks the window's own data callback for the row, with false for reading. The name and the
      // icon come back as references this code releases.
      EXPECT_EQ(DeviceViewBrowserSetGetItemData(&view, SInt32(row), 'cate', false, &name, &icon), 0);
      if (name) CFRelease(name);
      // After the release the pointer is no longer followed; below it serves only as a flag for
      // the exclamation mark.
      if (icon) {
        EXPECT_NE(Text(icon).find("/Warning.icns"), std::string::npos);
        CFRelease(icon);
      }
      s += (s.empty() ? "" : " ") + list.CellText(5003, row, 'cate') + "|" + list.CellText(5003, row, 'opva') +
           (icon ? "!" : "");
    }
    return s;
  }
  std::string Message() const { return Shown(view.message, ""); }
  Window Win() const { return Window(view.window, kPDECoreControlSignature); }

  // The stored read ("key=value" sorted, with "date" for AcquireInfoDate).
  std::string Stored() {
    // Reads the user list afresh through the store, so it reports what was saved and not what the
    // window holds. "no list" and an empty result differ: the latter means a list without stored
    // options.
    CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
    if (!user) return "no list";
    // Borrowed from the user list, so it is used before that list is released and is not released
    // itself.
    auto stored = static_cast<CFDictionaryRef>(CFDictionaryGetValue(user, CFSTR("InstallableOptions")));
    // A dictionary hands out its keys in no fixed order; the sorted map makes the text comparable
    // with a literal.
    std::map<std::string, std::string> sorted;
    if (stored && CFGetTypeID(stored) == CFDictionaryGetTypeID()) {
      CFIndex n = CFDictionaryGetCount(stored);
      std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
      CFDictionaryGetKeysAndValues(stored, keys.data(), values.data());
      for (CFIndex i = 0; i < n; ++i) {
        std::string k = Text(keys[static_cast<size_t>(i)]);
        // The date of a real read changes with every run, so a non-empty one is reduced to the
        // word "date". An entry reads like "AcquireInfoDate=date Finisher=FS2".
        sorted[k] = k == "AcquireInfoDate" ? (Text(values[static_cast<size_t>(i)]).empty() ? "" : "date")
                                           : Text(values[static_cast<size_t>(i)]);
      }
    }
    CFRelease(user);
    std::string s;
    for (const auto &[k, v] : sorted) s += (s.empty() ? "" : " ") + k + "=" + v;
    return s;
  }
  void Store(const std::string &entries) {
    // Writes the user list directly, replacing anything saved before. The file name carries the
    // model V380 and the queue Office, the same ones OpenPrinter uses by default; with another
    // queue the window would look elsewhere.
    WriteFile(home + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist",
              Plist("<dict><key>InstallableOptions</key><dict>" + entries + "</dict></dict>"));
  }
};

// The buttons follow "PrinterInfo"; the list shows every installable option
// with the queue's value; the window shows the PPD's model name.
TEST_F(DeviceWindow, OpensWithTheOptionsAndTheOfferedButtons) {
  // One configuration and what the window should offer for it. The flags stand for the visibility
  // of the read, version, advanced and Wake-on-LAN buttons, controls 5010, 5008, 5009 and 5011.
  struct Case {
    const char *name;
    std::string info;
    OSStatus result;
    bool read, version, advanced, wol;
  };
  const std::string wol = "<key>WakeOnLan</key><dict><key>DialogType</key><string>1M</string></dict>";
  // A conditional value list: "1M" when the queue's Finisher is the one named.
  auto wolWhenFinisher = [](const char *choice) {
    // The queue's Finisher is None in this test. So the condition holds for "None" and the button
    // shows, while "Finisher2" matches nothing, leaves no dialog type and keeps the button hidden.
    return std::string(
               "<key>WakeOnLan</key><dict><key>DialogType</key><array><dict>"
               "<key>STRING</key><string>1M</string><key>Value</key><integer>1</integer>"
               "<key>Conditions</key><array><dict><key>Name</key><string>Finisher</string>"
               "<key>Operation</key><string>IDENT_EQU</string><key>STRING</key><string>") +
           choice +
           "</string><key>Value</key><integer>-1</integer></dict></array>"
           "<key>Conditions2nd</key><array><string>0</string><string>IDENT_NONE</string></array>"
           "</dict></array></dict>";
  };
  // The read button is there unless Main switches it off, while the other three need a DialogType.
  // Main can also overrule that: WoLSetting disabled hides the Wake-on-LAN button although its
  // dialog type is set. With DispDeviceInfo false the device window does not open and the result
  // is -1.
  const Case cases[] = {
      {"nothing configured", "", 0, true, false, false, false},
      {"all offered",
       "<key>Version</key><dict><key>DialogType</key><string>2m</string></dict>"
       "<key>AcquireInfoSetting</key><dict><key>DialogType</key><string>1M</string></dict>" +
           wol,
       0, true, true, true, true},
      {"read switched off",
       "<key>Main</key><dict><key>AcquireDeviceInfo</key><dict><key>Enable</key><false/>"
       "</dict></dict>",
       0, false, false, false, false},
      {"Wake-on-LAN switched off in Main",
       "<key>Main</key><dict><key>WoLSetting</key><dict><key>Enable</key>"
       "<false/></dict></dict>" +
           wol,
       0, true, false, false, false},
      {"only the version window", "<key>DispDeviceInfo</key><false/>", -1, false, false, false, false},
      {"Wake-on-LAN by a holding condition", wolWhenFinisher("None"), 0, true, false, false, true},
      {"Wake-on-LAN by a failing condition", wolWhenFinisher("Finisher2"), 0, true, false, false, false},
  };
  // Gives the queue an address that resolves, which the enabled read button depends on. Its
  // request log also proves at the end that opening alone sends nothing.
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Customize(c.info + Mib());
    OpenResponder(responder);
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), c.result);
    EXPECT_EQ(DeviceViewIsWindowOpen(&view), c.result == 0);
    if (c.result == 0) {
      // A second open on the same view is refused, and the checks below then run on the first
      // window, which must be unharmed.
      EXPECT_EQ(DeviceViewOpenWindowArgument(&view, session), -1) << "already open";
      Window w = Win();
      EXPECT_EQ(w.Visible(5010), c.read);
      EXPECT_TRUE(w.Enabled(5010)) << "the address resolves";
      EXPECT_EQ(w.Visible(5008), c.version);
      EXPECT_EQ(w.Visible(5009), c.advanced);
      EXPECT_EQ(w.Visible(5011), c.wol);
      EXPECT_EQ(w.Text(5000), "Test V380 PS");
      // The list shows display texts, so a hard disk whose choice is False reads "Not Installed".
      // No row has an exclamation mark because nothing has been read yet.
      EXPECT_EQ(Rows(), "Finisher|None Hard Disk|Not Installed Tray 3|Not Installed");
      EXPECT_EQ(Message(), "") << "nothing stored";
      // The tray and bin boxes title in the mini system font.
      for (SInt32 box : {5030, 5040}) {
        ControlFontStyleRec style = {};
        GetControlData(w.Find(box), kControlEntireControl, kControlFontStyleTag, sizeof style, &style, nullptr);
        EXPECT_EQ(style.font, kControlFontMiniSystemFont) << box;
      }
    }
    // Called for the case without a device window as well, since the version window may be open on
    // this view and the shared records must be gone in either case.
    DeviceViewCloseWindow(&view);
    EXPECT_FALSE(DeviceViewIsWindowOpen(&view));
    EXPECT_EQ(pOptData, nullptr);
  }
  EXPECT_TRUE(responder.requests().empty()) << "opening reads nothing";
}

// A read behind the wait dialog: the printer's values become the rows', the
// differing ones are marked, and the read is stored with its date. Reopening
// compares what was stored with the queue again.
TEST_F(DeviceWindow, ReadMarksDifferencesAndIsStored) {
  struct Case {
    const char *name;
    long finisher, hardDisk;
    std::string rows, stored;
    bool mismatch;
  };
  // The queue has None and False. Answers 0 and 0 therefore agree with it; a Finisher answer of 2
  // selects FS2, shown as FS-2 with a mark, and that one difference turns the whole message to the
  // mismatch text.
  const Case cases[] = {
      {"as the queue has it", 0, 0, "Finisher|None Hard Disk|Not Installed Tray 3|Not Installed",
       "AcquireInfoDate=date Finisher=None HardDisk=False Tray3=False", false},
      {"one option differs", 2, 0, "Finisher|FS-2! Hard Disk|Not Installed Tray 3|Not Installed",
       "AcquireInfoDate=date Finisher=FS2 HardDisk=False Tray3=False", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Copied by value into the responder's function, so its answers do not depend on a reference
    // to the loop's case.
    const long f = c.finisher, h = c.hardDisk;
    SnmpResponder responder([f, h](const SnmpRequest &r) {
      return SnmpAnswer::Integer(snmptest::OidText(r.objects.at(0)) == kFinisherOid ? f : h);
    });
    ASSERT_TRUE(responder.ok());
    Customize(Mib());
    OpenResponder(responder);
    // Removes the previous case's stored read. Otherwise the window would open with that read
    // already compared, and the result could come from the old record.
    fs::remove(home + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist");
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
    {
      // The scripted user lives only in this block, around the read. The read must return by
      // itself with the wait dialog as the one window shown.
      ScriptedUser user;
      EXPECT_EQ(DeviceViewRefreshOptionInfo(&view), 0);
      EXPECT_EQ(user.WindowsSeen(), std::vector<std::string>{"Wait"});
    }
    // One request for the Finisher and one for the hard disk; Tray3 is switched off in the list.
    EXPECT_EQ(responder.requests().size(), 2u);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Stored(), c.stored);
    // The time of the read is not known in advance, so only the start of the message is compared.
    // Searching backwards from position 0 finds the prefix only at the very beginning.
    const std::string prefix = c.mismatch ? "Differs from the printer, read " : "Matches the printer, read ";
    EXPECT_EQ(Message().rfind(prefix, 0), 0u) << Message();
    // After the prefix the text still has its final full stop, one character. Anything longer than
    // that means a date was filled in.
    EXPECT_GT(Message().size(), prefix.size() + 1) << "with the time";
    EXPECT_EQ(Win().Visible(5022), c.mismatch);
    DeviceViewCloseWindow(&view);

    // Reopened: the stored read against the queue, without a new read.
    view = DeviceView{};
    // The fresh view has no memory of the read, so the rows and the message can only come from the
    // stored record. The request count staying at 2 shows that the printer was not asked again.
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Message().rfind(prefix, 0), 0u) << Message();
    EXPECT_EQ(responder.requests().size(), 2u);
    DeviceViewCloseWindow(&view);
  }
}

// The stored record as the window finds it at open: case does not count,
// a stored option the record lacks is passed over, a missing date shows no text.
TEST_F(DeviceWindow, StoredReadComparedAtOpen) {
  struct Case {
    const char *name;
    std::string stored;
    std::string rows, message;
  };
  const std::string date = "<key>AcquireInfoDate</key><string>1/2/27, 3:04</string>";
  // The queue has None, False and False. "none" equals None because case is ignored, and Stapler
  // is no option of this queue, so both leave a match. The record without a date shows that marks
  // and message are separate: the FS-1 row is marked although no text appears.
  const Case cases[] = {
      {"same ignoring case", "<key>Finisher</key><string>none</string>" + date,
       "Finisher|None Hard Disk|Not Installed Tray 3|Not Installed", "Matches the printer, read 1/2/27, 3:04."},
      {"one differs", "<key>HardDisk</key><string>True</string>" + date,
       "Finisher|None Hard Disk|Installed! Tray 3|Not Installed", "Differs from the printer, read 1/2/27, 3:04."},
      {"no date", "<key>Finisher</key><string>FS1</string>",
       "Finisher|FS-1! Hard Disk|Not Installed Tray 3|Not Installed", ""},
      {"an unknown option", "<key>Stapler</key><string>True</string>" + date,
       "Finisher|None Hard Disk|Not Installed Tray 3|Not Installed", "Matches the printer, read 1/2/27, 3:04."},
  };
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Customize(Mib());
    OpenResponder(responder);
    // Stored before the window opens, because the comparison under test is made at opening; a
    // record written later would not show in these rows.
    Store(c.stored);
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Message(), c.message);
    DeviceViewCloseWindow(&view);
  }
}

// A read that fails or is cancelled keeps the stored read and the rows as
// they were; a failure says so and disables the read button.
TEST_F(DeviceWindow, FailedOrCancelledReadKeepsTheStoredRead) {
  struct Case {
    const char *name;
    bool cancel;
    std::string message;
    bool readEnabled;
  };
  // Both reads return -1, so the message and the button tell them apart. A failure shows the text
  // and greys the read button. A cancel leaves the button usable and the message empty, even
  // though the stored record had put a mismatch text there at opening.
  const Case cases[] = {
      {"no answer", false, kCantGetText, false},
      {"cancelled", true, "", true},
  };
  // FS1 differs from the queue's None, so the rows carry a mark before the read starts. Losing the
  // stored record or the marks would therefore be visible afterwards.
  const std::string stored = "<key>Finisher</key><string>FS1</string>"
                             "<key>AcquireInfoDate</key><string>1/2/27, 3:04</string>";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool cancel = c.cancel;
    SnmpResponder responder([cancel](const SnmpRequest &r) {
      // Without an answer the read has to end by its time-outs. In the cancelled case the answers
      // would mean FS2 and an installed hard disk, both unlike the stored record, so a value that
      // slipped through would show up in the rows.
      if (!cancel) return SnmpAnswer::Silence();
      // Slow answers, so Cancel comes while the read is under way.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      return SnmpAnswer::Integer(snmptest::OidText(r.objects.at(0)) == kFinisherOid ? 2 : 1);
    });
    ASSERT_TRUE(responder.ok());
    // The wait dialog is given an enabled Cancel button, which the scripted press needs.
    Customize(Mib() +
              "<key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key><true/></dict></dict>");
    OpenResponder(responder);
    Store(stored);
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
    const std::string rows = "Finisher|FS-1! Hard Disk|Not Installed Tray 3|Not Installed";
    ASSERT_EQ(Rows(), rows);
    const std::string before = Stored();
    {
      ScriptedUser user;
      // Only the cancelled case has an answer prepared for the dialog. With a silent printer
      // nobody presses anything, and the dialog must close when the read gives up.
      if (c.cancel)
        user.AnswerWindow("Wait", [](Window w) { w.Signature(kPDECoreControlSignature).Press(kPDECoreWaitCancelID); });
      EXPECT_EQ(DeviceViewRefreshOptionInfo(&view), -1);
    }
    EXPECT_EQ(Stored(), before);
    // The comparison before this shows that nothing changed; this one pins the actual content, so
    // that two equally empty results would not pass.
    EXPECT_EQ(Stored(), "AcquireInfoDate=date Finisher=FS1");
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(Win().Enabled(5010), c.readEnabled);
    DeviceViewCloseWindow(&view);
  }
}

// The window's commands: the four close commands close it (and free the
// shared records), another command is not handled and changes nothing.
OSStatus SendCommand(WindowRef window, UInt32 command) {
  // Delivers a command to the window's event target and returns the handler's status. The send is
  // synchronous, so the event can be released right after it and the caller can check the window
  // at once.
  EventRef event = nullptr;
  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &event);
  HICommand hi{};
  hi.commandID = command;
  SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof hi, &hi);
  OSStatus result = SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
  return result;
}

TEST_F(DeviceWindow, CloseCommands) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  Customize(Mib());
  OpenResponder(responder);
  // Each command gets its own freshly opened window, since the one before it has been closed.
  for (UInt32 command : {TESSARO_FOURCC('n', 'o', 't', '!'), TESSARO_FOURCC('o', 'k', ' ', ' '),
                         TESSARO_FOURCC('q', 'u', 'i', 't'), TESSARO_FOURCC('c', 'l', 'o', 's')}) {
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
    // The unknown command goes first, while the window is open. The close command after it then
    // shows that the window still works.
    EXPECT_EQ(SendCommand(view.window, TESSARO_FOURCC('x', 'x', 'x', 'x')), eventNotHandledErr);
    EXPECT_TRUE(DeviceViewIsWindowOpen(&view));
    EXPECT_EQ(SendCommand(view.window, command), 0);
    EXPECT_FALSE(DeviceViewIsWindowOpen(&view));
    EXPECT_EQ(pOptData, nullptr);
  }
  // The OK button of the nib sends its command as a click does.
  view = DeviceView{};
  ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
  // Goes through the button instead of a hand-made event, so it also checks that the nib gives the
  // button the right command.
  Win().PressCommand(TESSARO_FOURCC('o', 'k', ' ', ' '));
  EXPECT_FALSE(DeviceViewIsWindowOpen(&view));
}

// The picture control draws grey, then the layers over it, and a white veil
// when disabled. The model package's body picture is the one layer.
TEST_F(DeviceWindow, PictureDrawing) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  Customize(Mib());
  OpenResponder(responder);
  view = DeviceView{};
  ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
  const std::string body = std::string(TESSARO_MODEL_DIR) + "/Pict/dv/body.png";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8 *>(body.c_str()),
                                                         static_cast<CFIndex>(body.size()), false);
  // Opening has already filled the layer list. It is cut down to one known picture so that the
  // pixel values below are predictable. The array retains the address, so this code's own
  // reference is released.
  CFArrayRemoveAllValues(view.pictureList);
  CFArrayAppendValue(view.pictureList, url);
  CFRelease(url);
  ControlRef picture = view.controls[kDeviceCtlPicture];
  ASSERT_NE(picture, nullptr);
  Rect port{};
  // The bitmap takes the size of the whole window and not of the control, which lets the test see
  // drawing that strays outside the control.
  GetWindowPortBounds(view.window, &port);
  const int width = port.right - port.left, height = port.bottom - port.top;
  Rect bounds{};
  GetControlBounds(picture, &bounds);
  struct Case {
    const char *name;
    bool enabled;
    int grey;  // the background where no layer covers it
  };
  // The disabled values fit a white veil of about 30 percent: 204 + 0.3 * 51 is about 219, and the
  // body's 240 + 0.3 * 15 is about 245, the two numbers used for disabled drawing here and in the
  // pixel loop.
  const Case cases[] = {{"enabled", true, 204}, {"disabled", false, 219}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.enabled ? EnableControl(picture) : DisableControl(picture);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // With a null buffer the context allocates its own memory, cleared to transparent, and frees
    // it on release. A row length of 0 lets the library choose the padding, so the stride is asked
    // for later and not computed from the width.
    CGContextRef context = CGBitmapContextCreate(nullptr, static_cast<size_t>(width), static_cast<size_t>(height), 8,
                                                 0, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &event);
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof picture, &picture);
    // Hands the handler the bitmap context as an extra event parameter, so the picture is drawn
    // where the test can read it back.
    SetEventParameter(event, kDeviceViewDrawContextParam, kDeviceViewDrawContextParam, sizeof context, &context);
    // The handler draws and still reports the event as not handled. Returning success would end
    // the event there and keep the standard drawing from running.
    EXPECT_EQ(DeviceViewDrawEvent(nullptr, event, &view), eventNotHandledErr) << "standard drawing runs too";
    ReleaseEvent(event);
    const auto *pixels = static_cast<const UInt8 *>(CGBitmapContextGetData(context));
    const size_t stride = CGBitmapContextGetBytesPerRow(context);
    // Four bytes a pixel in the order red, green, blue, alpha. The stride is used for rows because
    // it can be larger than four times the width.
    auto at = [&](int x, int y) { return pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4; };
    // Left edge, on the port's middle row: the same row whichever way the
    // port's rows run, inside the control, and no layer reaches there.
    const int midRow = height / 2;
    // Guards the choice of the test pixel. In a port 400 high the middle row is 200 from either
    // end, so it is the same row in both directions; the control must cover it both ways for the
    // grey check to mean anything.
    ASSERT_TRUE(midRow > bounds.top && midRow < bounds.bottom && height - midRow > bounds.top &&
                height - midRow < bounds.bottom);
    const UInt8 *p = at(bounds.left + 4, midRow);
    EXPECT_NEAR(p[0], c.grey, 2);
    EXPECT_NEAR(p[1], c.grey, 2);
    EXPECT_EQ(p[3], 255);
    // The body layer is drawn somewhere in the control, and nothing outside it.
    int bodyPixels = 0;
    // Visits every pixel and accepts either row direction. With a height of 400 and a control from
    // 50 to 150, the allowed rows are 50 to 149 or 250 to 349. A pixel outside both must have kept
    // its alpha of 0.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const UInt8 *q = at(x, y);
        bool inside = x >= bounds.left && x < bounds.right && height - y > bounds.top && height - y <= bounds.bottom;
        bool insideFlipped = x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
        if (!inside && !insideFlipped) {
          EXPECT_EQ(q[3], 0) << x << "," << y;
        }
        // Counts pixels of the body's grey: the three channels equal and within 2 of the expected
        // value. The background grey lies well outside that range, so it is not counted by
        // mistake.
        if (std::abs(q[0] - (c.enabled ? 240 : 245)) <= 2 && q[0] == q[1] && q[1] == q[2]) ++bodyPixels;
      }
    // A generous lower bound shows that the layer was really drawn, without tying the test to the
    // exact shape or scaling of the picture.
    EXPECT_GT(bodyPixels, 1000);
    CGContextRelease(context);
  }
  // Other events are not this handler's.
  EventRef other = nullptr;
  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &other);
  EXPECT_EQ(DeviceViewDrawEvent(nullptr, other, &view), eventNotHandledErr);
  ReleaseEvent(other);
}

// ---- Picture layers --------------------------------------------------------------------------

class PictureLayers : public WakeMachine {
 protected:
  DeviceView view{};
  void Customize(const std::string &info) {
    WriteCustomization("<key>PrinterInfo</key><dict>" + info + "</dict>", "", "Sleep1");
  }
  void TearDown() override {
    // All of this happens before the base class takes the printer away. view.main gets no release,
    // because it is borrowed from view.info.
    DeviceViewReleaseInstallableOptionGroup(&view);
    if (view.pictureList) CFRelease(view.pictureList);
    if (view.pictureFolder) CFRelease(view.pictureFolder);
    if (view.info) CFRelease(view.info);
    WakeMachine::TearDown();
  }
  // The layer files relative to the folder, space separated.
  std::string Layers() const {
    std::string s;
    // Needs a picture list that already exists; a null one is not checked for. The order of the
    // names is the order of the array, which is the drawing order.
    for (CFIndex i = 0; i < CFArrayGetCount(view.pictureList); ++i) {
      auto url = static_cast<CFURLRef>(CFArrayGetValueAtIndex(view.pictureList, i));
      CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
      std::string p = Shown(path);
      CFRelease(path);
      const std::string folder = "/pict/dv/";
      // A path outside the expected folder keeps its full form behind a question mark, so a wrong
      // folder fails the comparison instead of being cut away.
      s += (s.empty() ? "" : " ") + (p.rfind(folder, 0) == 0 ? p.substr(folder.size()) : "?" + p);
    }
    return s;
  }
  std::string Ticket(const char *key) {
    CFStringRef k = MakeCF(key), v = nullptr;
    // The value is not released here, unlike the key made for the call. A key without a value
    // gives "-".
    PDECustomGetJobTicketPPDDict(session, k, &v);
    CFRelease(k);
    return Shown(v, "-");
  }
  void SetTicket(const char *key, const char *value) {
    CFStringRef k = MakeCF(key), v = MakeCF(value);
    PDECustomSetJobTicketPPDDict(session, k, v);
    CFRelease(k);
    CFRelease(v);
  }
};

TEST_F(PictureLayers, ChosenByTheOptionValues) {
  struct Case {
    const char *name;
    std::string main;  // body of "Main"
    std::string layers;
    std::string resolution;  // the ticket's "Resolution" afterwards
  };
  // Ends with the key Finisher, so each case that uses it adds just that key's dictionary. The
  // read value in these cases is FS1, and the array under FS1 is the one that counts.
  const std::string finisher = "<key>Entry</key><array><string>Finisher</string></array><key>Finisher</key>";
  // An array is worked through from the front. A guard that holds, Resolution being 600dpi, ends
  // it after a.png; one that fails lets b.png follow. DEF_Resolution_1200dpi adds no picture but
  // sets the ticket's Resolution, while DEF_Resolution, lacking a choice, changes nothing. With
  // _IsComplex and _Ref the ticket's 600dpi first selects an inner dictionary, so r.png wins over
  // plain.png. Entries that are not strings, and names without a dictionary, are passed over.
  const Case cases[] = {
      {"two images of the read value", finisher + "<dict><key>FS1</key><array><string>fs1a.png</string>"
                                                  "<string>fs1b.png</string></array></dict>",
       "fs1a.png fs1b.png", "600dpi"},
      {"an image and a ticket choice", finisher + "<dict><key>FS1</key><array><string>fs1.png</string>"
                                                  "<string>DEF_Resolution_1200dpi</string></array></dict>",
       "fs1.png", "1200dpi"},
      {"DEF_ without a choice", finisher + "<dict><key>FS1</key><array><string>fs1.png</string>"
                                           "<string>DEF_Resolution</string></array></dict>",
       "fs1.png", "600dpi"},
      {"a guard that holds", finisher + "<dict><key>FS1</key><array><string>a.png</string><array><dict>"
                                        "<key>CST_Key</key><string>Resolution</string><key>CST_Value</key>"
                                        "<string>600dpi</string></dict></array><string>b.png</string></array></dict>",
       "a.png", "600dpi"},
      {"a guard that does not hold", finisher + "<dict><key>FS1</key><array><string>a.png</string><array><dict>"
                                                "<key>CST_Key</key><string>Resolution</string><key>CST_Value</key>"
                                                "<string>1200dpi</string></dict></array><string>b.png</string>"
                                                "</array></dict>",
       "a.png b.png", "600dpi"},
      {"through _Ref", finisher + "<dict><key>_IsComplex</key><true/><key>_Ref</key><string>Resolution</string>"
                                  "<key>600dpi</key><dict><key>FS1</key><array><string>r.png</string></array></dict>"
                                  "<key>FS1</key><array><string>plain.png</string></array></dict>",
       "r.png", "600dpi"},
      {"the PPD default without a read", "<key>Entry</key><array><string>HardDisk</string></array>"
                                         "<key>HardDisk</key><dict><key>False</key><array><string>nohd.png</string>"
                                         "</array></dict>",
       "nohd.png", "600dpi"},
      {"_Key ticket value", "<key>Entry</key><array><string>HardDisk</string></array><key>HardDisk</key><dict>"
                            "<key>_Key</key><string>TSInputSlot</string><key>Tray2</key><array>"
                            "<string>t2.png</string></array></dict>",
       "t2.png", "600dpi"},
      {"the key's own ticket value", "<key>Entry</key><array><string>Resolution</string></array>"
                                     "<key>Resolution</key><dict><key>600dpi</key><array><string>res.png</string>"
                                     "</array></dict>",
       "res.png", "600dpi"},
      {"the key text itself", "<key>Entry</key><array><string>Body</string></array><key>Body</key><dict>"
                              "<key>Body</key><array><string>body.png</string></array></dict>",
       "body.png", "600dpi"},
      {"in drawing order, missing entries add nothing",
       "<key>Entry</key><array><string>Body</string><string>Nothing</string><integer>3</integer>"
       "<string>Finisher</string></array><key>Body</key><dict><key>Body</key><array><string>body.png</string>"
       "</array></dict><key>Finisher</key><dict><key>FS1</key><array><integer>1</integer><string>f.png</string>"
       "</array></dict>",
       "body.png f.png", "600dpi"},
      {"no Entry", "<key>Body</key><dict><key>Body</key><array><string>body.png</string></array></dict>", "",
       "600dpi"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Customize("<key>Main</key><dict>" + c.main + "</dict>");
    OpenPrinter("lpd://127.0.0.1/queue");
    // These ticket values are the ground for the cases: the guards and _Ref need 600dpi and _Key
    // needs Tray2. Setting them each time also undoes the 1200dpi that one case leaves behind.
    SetTicket("Resolution", "600dpi");
    SetTicket("TSInputSlot", "Tray2");
    // The option records are global and the info dictionary belongs to the last case, so both are
    // released before new ones replace them. The picture list is kept from case to case, which
    // means a rebuild has to empty it.
    DeviceViewReleaseInstallableOptionGroup(&view);
    if (view.info) CFRelease(view.info);
    if (!view.pictureList) view.pictureList = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    if (!view.pictureFolder) view.pictureFolder = CFStringCreateMutableCopy(nullptr, 0, CFSTR("/pict/dv/"));
    view.session = session;
    view.info = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("PrinterInfo"));
    // Points into view.info and stays valid only as long as that does; it has to be fetched anew
    // whenever info is replaced.
    view.main = static_cast<CFDictionaryRef>(CFDictionaryGetValue(view.info, CFSTR("Main")));
    ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
    // Plays the part of a finished read by filling the first record by hand. Only the Finisher
    // gets a read value, so the HardDisk case has to fall back on the PPD default, False. The
    // strings are left to the record and not released here.
    pOptData[0].keyword = MakeCF("Finisher");
    pOptData[0].acquiredValue = MakeCF("FS1");
    DeviceViewRebuildPictureLayers(&view);
    EXPECT_EQ(Layers(), c.layers);
    EXPECT_EQ(Ticket("Resolution"), c.resolution);
    // The same rebuild once more must give the same list. If the old layers were not cleared
    // first, "fs1.png" would become "fs1.png fs1.png".
    DeviceViewRebuildPictureLayers(&view);
    EXPECT_EQ(Layers(), c.layers) << "rebuilt, not added to";
  }
}

// The value look-ups behind the layers.
TEST_F(PictureLayers, ValueLookups) {
  OpenPrinter("lpd://127.0.0.1/queue");
  view.session = session;
  // The records must exist before a value is put into one. Here the second record is filled, so
  // the lookup has to find it by keyword and not by taking the first.
  ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
  pOptData[1].keyword = MakeCF("HardDisk");
  pOptData[1].acquiredValue = MakeCF("True");
  SetTicket("Resolution", "1200dpi");
  // A decoy: the ticket says FS2, but the Finisher is an installable option without a read value,
  // so the answer must be the PPD default, None.
  SetTicket("Finisher", "FS2");
  struct Case {
    const char *key;
    std::string option, value;
  };
  // The first lookup knows installable options alone: a read value if there is one, else the PPD
  // default. The second starts with the same answer and turns to the ticket only when there is
  // none, as for Resolution. A key known to neither gives null, shown as "-".
  const Case cases[] = {
      {"HardDisk", "True", "True"},       // read from the printer
      {"Finisher", "None", "None"},       // the PPD default, not the ticket
      {"Resolution", "-", "1200dpi"},     // no installable option: the ticket
      {"Nothing", "-", "-"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    CFStringRef key = MakeCF(c.key);
    CFStringRef option = DeviceViewGetInstallableOptionValueArgument(key, session);
    CFStringRef value = DeviceViewGetValueArgument(key, session);
    EXPECT_EQ(Shown(option, "-"), c.option);
    EXPECT_EQ(Shown(value, "-"), c.value);
    // Both lookups return references the caller owns, and either can be null, so each is checked
    // before its release.
    for (CFStringRef s : {key, option, value})
      if (s) CFRelease(s);
  }
}

}  // namespace

namespace {

// The UTF-8 copy fits with its terminator or fails; a character is never cut.
TEST(DeviceWindowText, Utf8CopyFitsOrFails) {
  // The size is the room offered to the copy, terminator included, and not the length of the text.
  struct Case {
    const char *text;
    CFIndex size;
    bool ok;
  };
  // "FS1" needs 3 bytes and a terminator, so 4 fits and 3 fails. The accented text has 2 + 1 + 2
  // bytes and needs 6. The single three-byte character needs 4 and fails with 3. An empty text
  // still needs 1 byte, and with size 0 nothing fits.
  const Case cases[] = {
      {"FS1", 4, true}, {"FS1", 3, false}, {"", 1, true}, {"\xC3\xA9t\xC3\xA9", 6, true},
      {"\xC3\xA9t\xC3\xA9", 5, false}, {"\xE2\x82\xAC", 3, false}, {"abc", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.size));
    CFStringRef s = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
    char buffer[8];
    // Filled with a letter so that a missing terminator cannot be hidden by zeros that happened to
    // be there. The buffer is larger than any size passed, and its content is checked only after a
    // success.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetUTF8String(s, buffer, c.size), c.ok);
    if (c.ok) {
      EXPECT_STREQ(buffer, c.text);
    }
    CFRelease(s);
  }
  char buffer[4];
  // A null string is a failure and not an empty text.
  EXPECT_FALSE(GetUTF8String(nullptr, buffer, sizeof buffer));
}

}  // namespace

namespace {

// The three windows of the device window's buttons.
class DeviceSubWindows : public DeviceWindow {
 protected:
  void SetUp() override {
    // The base sets up the machine first, because Customize writes into its folders. All three
    // buttons are given a dialog type here; a test that needs another setting calls Customize
    // again.
    DeviceWindow::SetUp();
    Customize("<key>Version</key><dict><key>DialogType</key><string>1M</string></dict>"
              "<key>AcquireInfoSetting</key><dict><key>DialogType</key><string>1M</string></dict>"
              "<key>WakeOnLan</key><dict><key>DialogType</key><string>1M</string></dict>" +
              Mib());
  }
  void OpenDeviceWindow(SnmpResponder &responder) {
    // The responder is the caller's and has to outlive the window, so the tests create it before
    // calling this. The order is printer, fresh view, window.
    OpenResponder(responder);
    view = DeviceView{};
    ASSERT_EQ(DeviceViewOpenWindowArgument(&view, session), 0);
  }
  std::string AdminValue(const char *key) {
    CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    // Borrowed from the administrator's list, so its text is copied out before the list is
    // released. A missing list, a missing key and a value that is no string all give "-".
    CFTypeRef v = admin ? CFDictionaryGetValue(admin, name) : nullptr;
    std::string out = Text(v);
    CFRelease(name);
    if (admin) CFRelease(admin);
    return out;
  }
  std::string AdminFileText() {
    std::string all;
    // Joins the raw bytes of every file in the folder, so the search for the plain community does
    // not depend on knowing which file holds it.
    for (const auto &entry : std::filesystem::directory_iterator(sysroot + "/Library/Preferences")) {
      std::ifstream in(entry.path());
      all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return all;
  }
  std::string Community() {
    // Reads the community back in the clear through the same call SetCommunity checks with.
    // AdminFileText looks at the stored bytes instead, and the test needs both views.
    CFStringRef back = MyCopyCommunityKeyArgument(session);
    std::string out = Shown(back, "-");
    if (back) CFRelease(back);
    return out;
  }
};

// The community typed in the advanced settings is stored enciphered for the
// device link; Cancel keeps what was stored; an emptied field removes it.
TEST_F(DeviceSubWindows, CommunityIsStoredEncipheredAndCancelKeepsIt) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  OpenDeviceWindow(responder);
  // The steps build on each other and cannot be reordered: Cancel in the second is proved by the
  // first one's value still being there, and the third needs a stored value to remove.
  struct Step {
    const char *typed;
    UInt32 command;
    const char *stored;  // what the device link reads afterwards, "-" none
  } steps[] = {
      {"s3cret-ro", kHICommandOK, "s3cret-ro"},
      {"other", kHICommandCancel, "s3cret-ro"},
      {"", kHICommandOK, "-"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.typed);
    ASSERT_EQ(DeviceViewOpenAdvancedSettingWindow(&view), 0);
    Window w(view.advancedWindow, kPDECoreControlSignature);
    w.Retype(5212, s.typed);
    w.PressCommand(s.command);
    // OK and Cancel must both close the window, or the next step could not open it again.
    EXPECT_FALSE(DeviceViewIsAdvancedSettingWindowOpen(&view));
    EXPECT_EQ(Community(), s.stored);
  }
  // Stored once more: the file never holds the community in the clear, and
  // the window shows it again when reopened.
  ASSERT_EQ(DeviceViewOpenAdvancedSettingWindow(&view), 0);
  // The last step removed the community, so it is stored again. Without this the search below
  // would find nothing for the wrong reason.
  Window(view.advancedWindow, kPDECoreControlSignature).Retype(5212, "s3cret-ro");
  Window(view.advancedWindow, kPDECoreControlSignature).PressCommand(kHICommandOK);
  EXPECT_EQ(AdminFileText().find("s3cret-ro"), std::string::npos);
  ASSERT_EQ(DeviceViewOpenAdvancedSettingWindow(&view), 0);
  CFStringRef shown = nullptr;
  // The control itself is needed for the password call below, so it is looked up by signature and
  // number instead of through the Window helper.
  ControlID field = {kPDECoreControlSignature, 5212};
  ControlRef control = nullptr;
  ASSERT_EQ(GetControlByID(view.advancedWindow, &field, &control), 0);
  // Fetches the real text of the password field. The copy belongs to this code and is released
  // after the comparison.
  CopyEditTextPasswordCFString(control, &shown);
  EXPECT_EQ(Shown(shown, ""), "s3cret-ro");
  if (shown) CFRelease(shown);
  Window(view.advancedWindow, kPDECoreControlSignature).PressCommand(kHICommandCancel);
}

// The Wake-on-LAN window: the switch and a MAC address in its stored form;
// an address that is not six hexadecimal pairs is refused with an alert and
// nothing is stored; Cancel keeps what was stored.
TEST_F(DeviceSubWindows, WakeOnLanSwitchAndMacAddress) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  OpenDeviceWindow(responder);
  // Run in order against one stored state. The first case pads and lowers "0:1B:2c:3:4:5" to
  // "00:1b:2c:03:04:05"; the cancelled and refused ones must leave exactly that. With the switch
  // off no alert is expected, and the field's text is stored as it stands, without padding.
  struct Case {
    const char *what;
    bool on;
    const char *typed;
    UInt32 command;
    bool alert;
    const char *enable, *mac;  // stored afterwards, "-" none
  } cases[] = {
      {"normalised", true, "0:1B:2c:3:4:5", kHICommandOK, false, "True", "00:1b:2c:03:04:05"},
      {"Cancel keeps it", false, "aa:bb:cc:dd:ee:ff", kHICommandCancel, false, "True", "00:1b:2c:03:04:05"},
      {"five parts", true, "1:2:3:4:5", kHICommandOK, true, "True", "00:1b:2c:03:04:05"},
      {"three digits", true, "001:2:3:4:5:6", kHICommandOK, true, "True", "00:1b:2c:03:04:05"},
      {"not hexadecimal", true, "zz:zz:zz:zz:zz:zz", kHICommandOK, true, "True", "00:1b:2c:03:04:05"},
      {"switched off", false, "a:b:c:d:e:f", kHICommandOK, false, "False", "a:b:c:d:e:f"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedUser user;
    // The answer is prepared before the window opens, because the alert comes up inside the press
    // of OK and would otherwise wait for a user.
    if (c.alert) user.AnswerAlert(kAlertStdAlertOKButton);
    ASSERT_EQ(DeviceViewOpenWakeOnLanWindow(&view), 0);
    Window w(view.wolWindow, kPDECoreControlSignature);
    w.SetChecked(5400, c.on);
    // Typing is simulated only while the switch is on. With it off the field is disabled, so its
    // text is set directly on the control.
    if (c.on) w.Retype(5402, c.typed);
    else {
      // The field is greyed while the switch is off; the stored address stays.
      EXPECT_FALSE(w.Enabled(5402));
      CFStringRef text = CFStringCreateWithCString(nullptr, c.typed, kCFStringEncodingUTF8);
      SetEditTextCFString(w.Find(5402), text, false);
      CFRelease(text);
    }
    w.PressCommand(c.command);
    // A refused address leaves the window open for another try; every other case closes it.
    EXPECT_EQ(DeviceViewIsWakeOnLanWindowOpen(&view), c.alert);
    if (c.alert) {
      EXPECT_EQ(w.Text(5402), "") << "the refused address is cleared for typing again";
      // Closes the window that the refusal left open, so the next case can open its own. Cancel
      // must also leave the stored switch and address alone.
      w.PressCommand(kHICommandCancel);
    }
    EXPECT_EQ(AdminValue("WoLEnable"), c.enable);
    EXPECT_EQ(AdminValue("DestMacAddr"), c.mac);
  }
  // The cases above read the stored text; this asks the function that gives the switch as a truth
  // value.
  EXPECT_TRUE(IstWakeOnLanEnable(session) == false) << "the last OK switched it off";
}

// Each button opens its window, and its button stays greyed while it is
// open; "DispDeviceInfo" false opens the version window alone.
TEST_F(DeviceSubWindows, VersionWindowShowsTheVersions) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  OpenDeviceWindow(responder);
  ASSERT_EQ(DeviceViewOpenVersionWindow(&view), 0);
  Window v(view.versionWindow, kPDECoreControlSignature);
  EXPECT_EQ(v.Text(5110), "Test V380 PS");
  EXPECT_EQ(v.Text(5112), "1.0.2");
  // The button's state is worked out again by an update, so it is called here before checking that
  // the version button is greyed.
  DeviceViewUpdateWindow(&view);
  EXPECT_FALSE(Win().Enabled(5008));
  v.PressCommand(kHICommandOK);
  EXPECT_FALSE(DeviceViewIsVersionWindowOpen(&view));
  // The old window is closed before the list changes and the view is reset; otherwise its records
  // and window would be left without an owner.
  DeviceViewCloseWindow(&view);

  // The dialog type selects the layout: 2M is expected to load the nib named Ver2. DispDeviceInfo
  // false turns the call for the device window into one for the version window.
  Customize("<key>DispDeviceInfo</key><false/><key>Version</key><dict><key>DialogType</key><string>2M</string></dict>" +
            Mib());
  view = DeviceView{};
  // The result is -1 although a window did open, so a caller must ask
  // DeviceViewIsVersionWindowOpen to learn whether anything is showing.
  EXPECT_EQ(DeviceViewOpenWindowArgument(&view, session), -1);
  EXPECT_FALSE(DeviceViewIsWindowOpen(&view));
  EXPECT_TRUE(DeviceViewIsVersionWindowOpen(&view));
  EXPECT_EQ(tessaro::ToUTF8(TessaroWindowGetNibName(view.versionWindow)), "Ver2");
  // Cancel closes this window as OK did above, although no device window stands behind it this
  // time.
  EXPECT_EQ(SendCommand(view.versionWindow, kHICommandCancel), 0);
  EXPECT_FALSE(DeviceViewIsVersionWindowOpen(&view));
}

}  // namespace
