// A private machine for the wake-up, model-check and condition-table tests:
// the core's bundle identity pointing at a bundle folder with the core's nib
// and a "Core" strings table that has the wake-up texts, HOME,
// TESSARO_SYSROOT and TMPDIR in a fresh folder, a PPD with installable
// options, the model's customization list as each test writes it, and a
// print session with its panel context whose printer is an SNMP responder
// on loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/pde_core.h"
#include "device/device_address.h"
#include "device/mib_tables.h"
#include "device/wake.h"
#include "device_test_support.h"
#include "dialogs/wait_dialog.h"
#include "plugin.h"
#include "snmp_responder.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "support/core_panel.h"
#include "support/private_machine.h"
#include "util/util.h"

namespace waketest {

namespace fs = std::filesystem;
using devicetest::MakeCF;
using devicetest::Shown;
using devicetest::WriteFile;
using snmptest::SnmpAnswer;
using snmptest::SnmpRequest;
using snmptest::SnmpResponder;

inline const char *kWakeUpText = "Waking the printer up…";
inline const char *kWaitText = "Communicating with the printer. Please wait…";

inline std::string Plist(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// One bundle for the whole program, as a panel has: the core's resources and
// a "Core" table with the given entries (the body of a dictionary).
class CoreBundleEnvironment : public tessaro::testsupport::CoreBundleEnvironment {
 public:
  CoreBundleEnvironment(std::string name, std::string factory, std::string coreStrings)
      : tessaro::testsupport::CoreBundleEnvironment(
            "Fixture", [name = std::move(name), factory = std::move(factory), coreStrings = std::move(coreStrings)] {
              tessaro::testsupport::StandInBundle bundle;
              bundle.name = name;
              bundle.factory = factory;
              bundle.resourcesFrom = PDEKIT_CORE_RESOURCES_DIR;
              bundle.files = {{"English.lproj/Core.strings", Plist("<dict>" + coreStrings + "</dict>")}};
              return bundle;
            }) {}
};

// The wake-up tests' bundle.
class BundleEnvironment : public CoreBundleEnvironment {
 public:
  BundleEnvironment()
      : CoreBundleEnvironment("Wake", "3E0C8F52-6C1B-4D7A-A2E9-5B8F7C1D2E47",
                              std::string("<key>WaitMessage</key><string>") + kWaitText +
                                  "</string><key>WaitMessageWakeUp</key><string>" + kWakeUpText + "</string>") {}
};

// A PPD of the model with three installable options.
inline const char *kTestPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEST.PPD"
*Manufacturer: "TESSARO"
*Product: "(TESSARO veltra V380)"
*ModelName: "TESSARO veltra V380"
*ShortNickName: "Test V380"
*NickName: "Test V380 PS"
*PSVersion: "(3010.000) 0"
*OpenGroup: InstallableOptions/Installable Options
*OpenUI *Finisher/Finisher: PickOne
*DefaultFinisher: None
*Finisher None/None: ""
*Finisher FS1/FS-1: ""
*Finisher FS2/FS-2: ""
*CloseUI: *Finisher
*OpenUI *HardDisk/Hard Disk: Boolean
*DefaultHardDisk: False
*HardDisk True/Installed: ""
*HardDisk False/Not Installed: ""
*CloseUI: *HardDisk
*OpenUI *Tray3/Tray 3: Boolean
*DefaultTray3: False
*Tray3 True/Installed: ""
*Tray3 False/Not Installed: ""
*CloseUI: *Tray3
*CloseGroup: InstallableOptions
*OpenGroup: General/General
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi/600: ""
*Resolution 1200dpi/1200: ""
*CloseUI: *Resolution
*CloseGroup: General
*DefaultPageSize: A4
*OpenUI *PageSize/Page Size: PickOne
*PageSize A4/A4: ""
*CloseUI: *PageSize
)PPD";

// Waits (bounded) until done() holds.
template <typename F>
bool WaitUntil(F done, double seconds = 5.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class WakeMachine : public ::testing::Test {
 protected:
  std::string base, home, sysroot, plistFolder, ppdPath;
  PMPrintSession session = nullptr;
  PDECoreContext *context = nullptr;
  std::vector<std::pair<std::string, std::string>> savedEnv;
  std::optional<tessaro::testsupport::PrivateMachine> machine_;

  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{
        .name = "wake-test", .sysrootFolders = {"Library/Printers/TESSARO/V380/Plist", "Library/Preferences"}});
    ASSERT_TRUE(machine_->ok());
    base = machine_->root();
    home = machine_->home();
    sysroot = machine_->sysroot();
    plistFolder = machine_->package() + "/Plist";
    const char *old = std::getenv(kPDECoreWakeOnLanBroadcastVariable);
    savedEnv.emplace_back(kPDECoreWakeOnLanBroadcastVariable, old ? old : std::string("\x01"));
    unsetenv(kPDECoreWakeOnLanBroadcastVariable);
    WriteFile(plistFolder + "/CipherKeys.plist", devicetest::kTestCipherKeys);
    ppdPath = base + "/V380.ppd";
    WriteFile(ppdPath, kTestPPD);
    WriteCustomization("");
  }

  void TearDown() override {
    ClosePrinter();
    PDECoreSetHostResolver(nullptr);
    PDECoreSetEchoProc(nullptr);
    RunCurrentEventLoop(kEventDurationNoWait);
    for (const auto &[name, value] : savedEnv) {
      if (value == "\x01")
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    machine_.reset();
  }

  // PDECustomize.plist: quick SNMP time-outs, the sleep mode of the model,
  // and body (more root entries, "PrinterInfo" among them).
  void WriteCustomization(const std::string &body, const std::string &timeouts = "",
                          const char *sleepMode = "Sleep2") {
    WriteFile(plistFolder + "/PDECustomize.plist",
              Plist("<dict><key>Fixture</key><dict><key>Enable</key><true/></dict>"
                    "<key>ModelFunction</key><dict><key>SleepMode</key><dict>"
                    "<key>TESSARO veltra V380</key><string>" + std::string(sleepMode) +
                    "</string></dict></dict>"
                    "<key>Timeout</key><dict><key>SNMP</key><dict><key>MilliSecond</key><integer>100</integer>"
                    "<key>Count</key><integer>1</integer></dict>" + timeouts + "</dict>" + body + "</dict>"));
  }
  void WriteExtension(const std::string &body) {
    WriteFile(plistFolder + "/PDECustomize.EXT.plist", Plist("<dict>" + body + "</dict>"));
  }

  // A session for the queue "Office" and its context; with a PPD unless told.
  void OpenPrinter(const std::string &uri, bool withPPD = true) {
    ClosePrinter();
    CFStringRef queue = CFSTR("Office");
    CFStringRef u = uri.empty() ? nullptr : MakeCF(uri);
    CFStringRef ppd = withPPD ? MakeCF(ppdPath) : nullptr;
    ASSERT_EQ(PMSessionCreateForQueue(queue, ppd, u, &session), 0);
    if (u) CFRelease(u);
    if (ppd) CFRelease(ppd);
    context = PDECoreCreateContext(CFSTR("Fixture"), nullptr);
    ASSERT_NE(context, nullptr);
    context->session = session;
    PDECoreStoreContextSetSession(context->store, session);
    PDECoreStoreContextSetModel(context->store, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context->store, queue);
  }
  void OpenResponder(const SnmpResponder &responder) {
    OpenPrinter("lpd://" + responder.address() + "/queue");
  }
  void ClosePrinter() {
    if (context) PDECoreReleaseContext(context);
    if (session) PMRelease(session);
    context = nullptr;
    session = nullptr;
  }

  // The administrator list with the given entries (plist dictionary body).
  void WriteAdminList(const std::string &body) {
    WriteFile(sysroot + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist",
              Plist("<dict>" + body + "</dict>"));
  }
};

// A wait dialog record as the opener fills it, without a window: what the
// worker posts is kept as the pending message.
struct WorkerRecord {
  WaitDialog dialog{};
  WindowRef window = nullptr;

  explicit WorkerRecord(PMPrintSession session, bool withWindow = true) {
    dialog.status.store(kWaitDialogRunning);
    dialog.session = session;
    dialog.pendingMessage.store(nullptr);
    if (withWindow) {
      Rect bounds = {100, 100, 200, 300};
      CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
      dialog.target = GetWindowEventTarget(window);
    }
  }
  ~WorkerRecord() {
    RunCurrentEventLoop(kEventDurationNoWait);
    if (CFStringRef m = dialog.pendingMessage.exchange(nullptr)) CFRelease(m);
    if (window) DisposeWindow(window);
  }
  std::string Pending() const {
    CFStringRef m = dialog.pendingMessage.load();
    return Shown(m, "");
  }
  void Cancel() {
    SInt32 running = kWaitDialogRunning;
    dialog.status.compare_exchange_strong(running, kWaitDialogCancelPressed);
  }
};

}  // namespace waketest
