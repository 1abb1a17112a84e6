// The tray list of the shipped Tray.plugin reading the printer: Debian's
// snmpd serving the trays and custom media of tray-objects.txt (started by
// tests/snmp/snmp-agent-run), and a printer that never answers. Runs in the
// private network namespace only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "panel_bundle_fixture.h"
#include "scripted_user.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "support/cf_text.h"
#include "util/models.h"

namespace {

using panelbundle::Entry;
using pdehost::PrintDialog;
using tessaro::carbon::ScriptedUser;
using tessaro::carbon::Window;

// The signature that, together with a number such as 3003, identifies a control of the tray panel
// and its window.
enum : OSType { kTray = TESSARO_FOURCC('T', 'S', 'T', 'r') };

using tessaro::testsupport::Shown;

// Borrowed like the value it wraps. The cast relies on the section handed out by EditSection being
// mutable at every level.
CFMutableDictionaryRef Sub(CFDictionaryRef d, CFStringRef key) { return (CFMutableDictionaryRef)CFDictionaryGetValue(d, key); }

// Every base OID of the section moved from the package's arc to the agent's.
void MoveOids(CFMutableDictionaryRef oids) {
  // Keys and values are copied out first, because a dictionary must not be changed while it is
  // being walked.
  CFIndex n = CFDictionaryGetCount(oids);
  std::vector<const void *> keys(n), values(n);
  CFDictionaryGetKeysAndValues(oids, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    // Works on a copy, as the stored string may be immutable. "1.3.6.1.4.1.99999.2.1.2" becomes
    // "1.3.6.1.4.1.55555.2.1.2".
    CFMutableStringRef moved = CFStringCreateMutableCopy(nullptr, 0, (CFStringRef)values[i]);
    CFStringFindAndReplace(moved, CFSTR("99999"), CFSTR("55555"), CFRangeMake(0, CFStringGetLength(moved)), 0);
    // Replaces the value under its existing key, so the count stays the same. The dictionary
    // retains the new string, hence the release.
    CFDictionarySetValue(oids, keys[i], moved);
    CFRelease(moved);
  }
}

// Loads the real panel into a scripted print dialog and lets it send real SNMP requests. SetUp
// points the package's settings at the agent, Printer opens the queue, SetCommunity stores the
// community, and UserList reads back what the panel left on disk. Edits to the package come before
// Printer, and the community after it, because storing it needs the dialog's session.
class TraySnmp : public panelbundle::PanelBundle {
 protected:
  void SetUp() override {
    // Both are set before the base SetUp, so they are in place for the steps that follow.
    bundle_ = TRAY_BUNDLE;
    section_ = CFSTR("Tray");
    PanelBundle::SetUp();
    EditSection([](CFMutableDictionaryRef tray) {
      CFMutableDictionaryRef mib = Sub(tray, CFSTR("MIB"));
      // The trays and the custom media have separate OID tables. If one were left behind, its
      // requests would go to an arc the agent doesn't serve.
      MoveOids(Sub(mib, CFSTR("BaseOid")));
      MoveOids(Sub(mib, CFSTR("CMBaseOid")));
    });
    // These settings are in "PrinterInfo", not in the panel's own section, so the section is named
    // at the end of the call.
    EditSection(
        [](CFMutableDictionaryRef info) {
          CFDictionarySetValue(info, CFSTR("ModelCheck"), kCFBooleanFalse);
          CFDictionaryRemoveValue(Sub(info, CFSTR("MIB")), CFSTR("SleepMode"));
        },
        CFSTR("PrinterInfo"));
    // Short, with a single try, so the tests with a silent printer or tray end soon. A test may
    // call it again with other values.
    SnmpTimeout(300, 1);
  }

  // The model's SNMP time-out for each request and its number of tries.
  void SnmpTimeout(SInt32 ms, SInt32 count) {
    EditSection(
        [&](CFMutableDictionaryRef timeout) {
          // A new dictionary replaces the whole "SNMP" entry, so nothing of the package's own
          // time-outs stays in effect.
          CFMutableDictionaryRef snmp = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks);
          CFNumberRef a = CFNumberCreate(nullptr, kCFNumberSInt32Type, &ms);
          CFNumberRef b = CFNumberCreate(nullptr, kCFNumberSInt32Type, &count);
          CFDictionarySetValue(snmp, CFSTR("MilliSecond"), a);
          CFDictionarySetValue(snmp, CFSTR("Count"), b);
          CFDictionarySetValue(timeout, CFSTR("SNMP"), snmp);
          // "Timeout" now holds the new dictionary, which in turn holds both numbers, so the local
          // references can go.
          for (CFTypeRef r : {(CFTypeRef)a, (CFTypeRef)b, (CFTypeRef)snmp}) CFRelease(r);
        },
        CFSTR("Timeout"));
  }

  // The administrator's SNMP community for the queue, stored enciphered as
  // the device window stores it.
  void SetCommunity(const PrintDialog &dialog, const std::string &community) {
    // The private machine may not have this directory yet, and the list can't be written without
    // it. An existing one does no harm.
    std::filesystem::create_directories(machine_->sysroot() + "/Library/Preferences");
    PDECoreStoreContext *store = PDECoreStoreContextCreate(dialog.session(), nullptr, CFSTR("Tray"));
    ASSERT_NE(store, nullptr);
    const MyPrinterModel &model = kMyPrinterModels[0];
    // The model's key and encryption values have to match those the panel uses, or it couldn't
    // decipher the stored community.
    PDECoreStoreContextSetModel(store, model.jobTicketKey, model.encryptionType, model.encryptionKeyID,
                                model.encryptionModelID);
    // The same queue name as in Printer, so that the panel finds the setting.
    PDECoreStoreContextSetPrinterID(store, CFSTR("Office"));
    CFStringRef key = CFSTR("AcquireCommunity");
    CFArrayRef targets = CFArrayCreate(nullptr, reinterpret_cast<const void **>(&key), 1, &kCFTypeArrayCallBacks);
    // Names the keys to be enciphered. It comes before the value is set, as the store has to know
    // by then that this key is one of them.
    PDECoreStoreContextSetEncryptTargetKeys(store, targets);
    CFRelease(targets);
    // The existing list is loaded, changed and written back, so other administrator settings are
    // kept.
    CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(dialog.session());
    CFStringRef value = CFStringCreateWithCString(nullptr, community.c_str(), kCFStringEncodingUTF8);
    MyTicketSetKeyValueArgument(admin, kPDEContainerAdminPList, key, value, true, dialog.session());
    EXPECT_TRUE(WriteAdminPlistDictionaryArgument(dialog.session(), admin));
    CFRelease(value);
    CFRelease(admin);
    PDECoreStoreContextRelease(store);
  }

  std::unique_ptr<PrintDialog> Printer(const std::string &address) {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create({"Office", Ppd("V380"), "lpd://" + address + "/queue"}, &dialog), 0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(bundle_), 0);
    }
    return dialog;
  }

  // Reads the file itself, not a dictionary in memory, so the tests see what was really written.
  // The path contains the model and the queue name used by Printer. The caller releases the
  // result, and the tests with a failed query allow for null.
  CFDictionaryRef UserList() {
    std::string path = machine_->home() + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist";
    CFStringRef p = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFDictionaryRef list = MyPListCreateDictionaryFromPath(p);
    CFRelease(p);
    return list;
  }
};

// The trays and custom media read from snmpd: every tray's media matched,
// the unusable and the silent tray keep theirs and bring the setting alert,
// the custom media's names become the conversion dictionary.
TEST_F(TraySnmp, ReadsTraysAndCustomMediaFromTheAgent) {
  const char *agent = std::getenv("TESSARO_SNMP_AGENT");
  const char *community = std::getenv("TESSARO_SNMP_COMMUNITY");
  // Without the agent's variables there is nothing to query, so the test is skipped, not failed.
  if (!agent || !community) GTEST_SKIP() << "no agent: run through snmp-agent-run";
  auto dialog = Printer(agent);
  ASSERT_TRUE(dialog);
  SetCommunity(*dialog, community);
  ScriptedUser user;
  std::vector<std::string> rows;
  // Registered before Run, because the dialog calls the script when the window opens. The lambda
  // therefore does all its work inside Run.
  user.AnswerWindow("PaperSet1M", [&](Window w) {
    w.Signature(kTray);
    EXPECT_TRUE(w.Enabled(3003));
    w.Press(3003);
    // Taken straight after the query, before a row is clicked. Selecting tray 3 applies the
    // model's rules and changes its media, so a later reading would miss "Transparency".
    for (DataBrowserItemID item : w.Rows(3000))
      rows.push_back(w.CellText(3000, item, 'name') + "|" + w.CellText(3000, item, 'type'));
    // The model's rules: no transparencies in trays 2 to 4, so tray 3 loses
    // the item and its media falls back to the first one left.
    MenuRef menu = GetControlPopupMenuHandle(w.Find(3012));
    ASSERT_NE(menu, nullptr);
    w.ClickItem(3000, 3);
    EXPECT_EQ(w.Text(3001), "Paper in Tray 3");
    EXPECT_FALSE(IsMenuItemEnabled(menu, 5));
    EXPECT_EQ(w.Value(3012), 1);
    EXPECT_EQ(w.CellText(3000, 3, 'type'), "Plain Paper");
    // Item 5 is available again for tray 1, which shows that the rules are applied anew for the
    // selected tray.
    w.ClickItem(3000, 1);
    EXPECT_TRUE(IsMenuItemEnabled(menu, 5));
    // A choice by hand after the query. It has to win over the "Plain Paper" the printer reported,
    // and the saved list is checked for that below.
    w.Choose(3012, 3);
    EXPECT_EQ(w.CellText(3000, 1, 'type'), "Thick 1");
    // The switch for keeping the tray list; the saved "TrayListSaveConfig" and the list itself
    // depend on it.
    w.SetChecked(3004, true);
    w.PressCommand(kHICommandOK);
  });
  user.AnswerAlert(kAlertStdAlertOKButton);
  // Control 1005 in the panel opens the tray window. Run returns once the dialog is done, so the
  // checks below see the final state.
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) { Window(d.window(), kTray).Press(1005); }), 0);
  // The unusable tray and the silent one share a single alert.
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0], "Some trays reported no paper that this driver knows. Their settings were kept.");
  EXPECT_EQ(rows, (std::vector<std::string>{"Tray 1|Plain Paper", "Tray 2|Thick 1", "Tray 3|Transparency",
                                           "Tray 4|Plain Paper", "Bypass Tray|Recycled Paper",
                                           "Manual Feed|Plain Paper"}));
  CFDictionaryRef list = UserList();
  ASSERT_NE(list, nullptr);
  // Comparing pointers is enough, since Core Foundation has just one true and one false object.
  EXPECT_EQ(CFDictionaryGetValue(list, CFSTR("TrayListSaveConfig")), kCFBooleanTrue);
  CFDictionaryRef trays = (CFDictionaryRef)CFDictionaryGetValue(list, CFSTR("TrayListSetting"));
  ASSERT_NE(trays, nullptr);
  CFDictionaryRef tray2 = (CFDictionaryRef)CFDictionaryGetValue(trays, CFSTR("Tray2"));
  EXPECT_EQ(Shown(CFDictionaryGetValue(tray2, CFSTR("MediaType")), "<none>"), "Thick1");
  EXPECT_EQ(Shown(CFDictionaryGetValue(tray2, CFSTR("TSMediaColor")), "<none>"), "Yellow");
  EXPECT_EQ(Shown(CFDictionaryGetValue(tray2, CFSTR("Prepunched")), "<none>"), "True");
  CFDictionaryRef tray1 = (CFDictionaryRef)CFDictionaryGetValue(trays, CFSTR("Tray1"));
  EXPECT_EQ(Shown(CFDictionaryGetValue(tray1, CFSTR("MediaType")), "<none>"), "Thick1");
  EXPECT_FALSE(CFDictionaryContainsKey(trays, CFSTR("Auto")));
  CFDictionaryRef custom = (CFDictionaryRef)CFDictionaryGetValue(list, CFSTR("TSPrtCustom"));
  ASSERT_NE(custom, nullptr);
  CFDictionaryRef media = (CFDictionaryRef)CFDictionaryGetValue(custom, CFSTR("MediaType-Tray1"));
  ASSERT_NE(media, nullptr);
  auto field = [&](const char *choice, CFStringRef key) {
    CFStringRef c = CFStringCreateWithCString(nullptr, choice, kCFStringEncodingUTF8);
    CFDictionaryRef entry = (CFDictionaryRef)CFDictionaryGetValue(media, c);
    CFRelease(c);
    return Shown(entry ? CFDictionaryGetValue(entry, key) : nullptr, "<none>");
  };
  EXPECT_EQ(field("CustomMedia1", CFSTR("ReplaceName")), "Letterhead");
  EXPECT_EQ(field("CustomMedia1", CFSTR("CSTValue")), "Plain");
  EXPECT_EQ(field("CustomMedia1_2nd", CFSTR("CSTValue")), "Plain_2nd");
  EXPECT_EQ(field("CustomMedia2", CFSTR("CSTValue")), "Thick2");
  EXPECT_EQ(field("CustomMedia2_2nd", CFSTR("CSTValue")), "NoSetting");
  EXPECT_EQ(field("CustomMedia2", CFSTR("ReplaceName")), "Card stock");
  CFRelease(list);
}

// Cancel while the agent is still answering tray 3, after trays 1 and 2 were
// read: the pending request ends as a communication error, so every tray,
// the ones already read too, gets back the media it had, no conversion
// dictionary is written and the connection alert is shown.
TEST_F(TraySnmp, CancelWhileATrayAnswersRestoresTheTraysReadBefore) {
  const char *agent = std::getenv("TESSARO_SNMP_AGENT");
  const char *community = std::getenv("TESSARO_SNMP_COMMUNITY");
  const char *control = std::getenv("TESSARO_SNMP_CONTROL");
  if (!agent || !community || !control) GTEST_SKIP() << "no agent: run through snmp-agent-run";
  std::string seen = std::string(control) + "/slow.seen";
  // A marker left by an earlier run would make the script press Cancel before tray 3 is reached.
  std::filesystem::remove(seen);
  // Asks the agent to hold back the media type of tray 3. The temporary stream is closed at the
  // end of the statement, so the file is complete before the query starts.
  std::ofstream(std::string(control) + "/slow") << ".1.3.6.1.4.1.55555.2.1.2.3 3\n";
  // Long enough for the request to be still pending when Cancel is pressed. With the 300 ms of
  // SetUp it could time out by itself, and the test wouldn't show the effect of Cancel.
  SnmpTimeout(4000, 1);
  auto dialog = Printer(agent);
  ASSERT_TRUE(dialog);
  SetCommunity(*dialog, community);
  ScriptedUser user;
  std::vector<std::string> before, after;
  bool waited = false;
  user.AnswerWindow("PaperSet1M", [&](Window w) {
    w.Signature(kTray);
    for (DataBrowserItemID item : w.Rows(3000)) before.push_back(w.CellText(3000, item, 'type'));
    // Returns when the query is over. The script for "Wait" runs in the meantime and presses
    // Cancel.
    w.Press(3003);
    for (DataBrowserItemID item : w.Rows(3000)) after.push_back(w.CellText(3000, item, 'type'));
    w.PressCommand(kHICommandOK);
  });
  user.AnswerWindow("Wait", [&](Window w) {
    // Trays 1 and 2 have answered once the agent holds back tray 3.
    for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above gives up after 500 steps of 20 ms, about 10 seconds. The result is kept so
    // that a Cancel pressed too early is reported as such.
    waited = std::filesystem::exists(seen);
    w.Signature(TESSARO_FOURCC('T', 'S', 'C', 'o')).Press(5301);
  });
  user.AnswerAlert(kAlertStdAlertOKButton);
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) { Window(d.window(), kTray).Press(1005); }), 0);
  // Removed before the checks, so the agent answers later tests at once even if this one fails.
  std::filesystem::remove(std::string(control) + "/slow");
  EXPECT_TRUE(waited) << "the agent never held back tray 3";
  EXPECT_EQ(before, std::vector<std::string>(6, "Plain Paper"));
  // The agent reports "Thick 1" for tray 2, so a tray left unrestored would show up here.
  EXPECT_EQ(after, before);
  ASSERT_EQ(user.AlertsSeen().size(), 1u);
  EXPECT_EQ(user.AlertsSeen()[0], "The printer could not be reached. The tray settings were not read.");
  CFDictionaryRef list = UserList();
  // The user list may be missing altogether, which also means that no conversion dictionary was
  // written.
  EXPECT_TRUE(!list || !CFDictionaryContainsKey(list, CFSTR("TSPrtCustom")));
  if (list) CFRelease(list);
}

// A printer that never answers: the query ends within the time-outs, the
// trays keep their media, no conversion dictionary is written, the
// connection alert is shown and the query button stays disabled. Cancel
// during the wait gives the same.
TEST_F(TraySnmp, SilentPrinterAndCancelKeepEverything) {
  struct Case {
    const char *what;
    bool cancel;
  } cases[] = {{"silent", false}, {"cancelled during the wait", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own machine and settings, since the dialog of the first may have saved a
    // list.
    TearDown();
    SetUp();
    auto dialog = Printer("127.0.0.1:9");  // nothing listens there
    ASSERT_TRUE(dialog);
    ScriptedUser user;
    std::vector<std::string> rows;
    bool disabled = false;
    long ms = 0;
    user.AnswerWindow("PaperSet1M", [&](Window w) {
      w.Signature(kTray);
      auto start = std::chrono::steady_clock::now();
      w.Press(3003);
      ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      // Read after the query has failed and while the window is still open.
      disabled = !w.Enabled(3003);
      for (DataBrowserItemID item : w.Rows(3000)) rows.push_back(w.CellText(3000, item, 'type'));
      w.PressCommand(kHICommandOK);
    });
    // Only this case scripts the wait window. In the other one it has to close by itself when the
    // requests time out.
    if (c.cancel)
      user.AnswerWindow("Wait", [](Window w) { w.Signature(TESSARO_FOURCC('T', 'S', 'C', 'o')).Press(5301); });
    user.AnswerAlert(kAlertStdAlertOKButton);
    EXPECT_EQ(dialog->Run([&](PrintDialog &d) { Window(d.window(), kTray).Press(1005); }), 0);
    // A generous limit next to the 300 ms and single try of each request. It catches a query that
    // hangs, not one that is merely slow.
    EXPECT_LT(ms, 20000);
    EXPECT_TRUE(disabled);
    ASSERT_EQ(user.AlertsSeen().size(), 1u);
    EXPECT_EQ(user.AlertsSeen()[0], "The printer could not be reached. The tray settings were not read.");
    EXPECT_EQ(rows, std::vector<std::string>(6, "Plain Paper"));
    CFDictionaryRef list = UserList();
    EXPECT_TRUE(!list || !CFDictionaryContainsKey(list, CFSTR("TSPrtCustom")));
    if (list) CFRelease(list);
  }
}

}  // namespace
