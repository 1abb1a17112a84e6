// A private machine for the device link's tests: HOME, TESSARO_SYSROOT and
// TMPDIR in a fresh temporary folder, the model's customization list with the
// test's SNMP time-outs, the tests' own cipher keys, and a print session for
// a queue with a device URI and a panel context.
#pragma once

#include "device/device_address.h"
#include "device/snmp_get.h"
#include "store/preference_lists.h"
#include "store/store_context.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/cf_text.h"
#include "support/private_machine.h"

namespace devicetest {

// Cipher keys of the tests (never the package's).
inline const char *kTestCipherKeys = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>DefaultKeyWord</key><string>DeviceLinkTestWord20</string>
  <key>AESKeyTable</key>
  <array>
    <dict><key>KeyID</key><integer>1</integer><key>ModelID</key><integer>1</integer>
      <key>Key</key><string>0F1E2D3C4B5A69788796A5B4C3D2E1F000112233</string></dict>
  </array>
  <key>AESPositionTable</key>
  <array><integer>0</integer><integer>1</integer><integer>2</integer><integer>3</integer>
    <integer>4</integer><integer>5</integer><integer>6</integer><integer>7</integer>
    <integer>8</integer><integer>9</integer><integer>10</integer><integer>11</integer>
    <integer>12</integer><integer>13</integer><integer>14</integer><integer>15</integer>
    <integer>16</integer><integer>17</integer><integer>18</integer><integer>19</integer></array>
  <key>DESKeyTable</key>
  <array>
    <dict><key>KeyID</key><integer>1</integer><key>ModelID</key><integer>1</integer>
      <key>Key</key><string>FEDCBA9876543210</string></dict>
  </array>
  <key>DESPositionTable</key>
  <array><integer>0</integer><integer>1</integer><integer>2</integer><integer>3</integer>
    <integer>4</integer><integer>5</integer><integer>6</integer><integer>7</integer>
    <integer>8</integer><integer>9</integer><integer>10</integer><integer>11</integer>
    <integer>12</integer><integer>13</integer><integer>14</integer><integer>15</integer></array>
</dict>
</plist>
)";

// Creates the parent folders first, because an output stream does not create them. An existing
// file is emptied and rewritten, so a second call for the same path replaces the text instead of
// adding to it.
inline void WriteFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::Shown;

// The caller owns the returned string and releases it with CFRelease. The text is taken up to its
// first zero byte, and the result is null when the bytes are not valid UTF-8.
inline CFStringRef MakeCF(const std::string &text) {
  return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

// True when lo is the only network interface (a private namespace).
inline bool OnlyLoopback() {
  // The system allocates this list and ends it with an entry whose index is 0. If the list cannot
  // be had, the answer is false, so a caller does not take an unknown network for a private one.
  struct if_nameindex *list = if_nameindex();
  if (!list) return false;
  bool onlyLo = true;
  // Counting the entries makes an empty list give false; without the count, onlyLo would still be
  // true after a loop that ran zero times.
  int count = 0;
  for (struct if_nameindex *i = list; i->if_index != 0; ++i, ++count)
    if (std::strcmp(i->if_name, "lo") != 0) onlyLo = false;
  // The names belong to the list, so it is freed only after the comparisons are done.
  if_freenameindex(list);
  return onlyLo && count == 1;
}

// SNMP time-out settings for WriteCustomize. With {100, 1} the list gets MilliSecond 100 and Count
// 1; with a negative milliSecond the count is ignored, since the whole entry is left out.
struct Timeouts {
  int milliSecond;  // < 0: no "SNMP" entry (the defaults)
  int count;
};

// Fixture that owns the temporary machine and at most one open printer. SetUp writes the files, a
// test then calls OpenPrinter and, if it needs one, SetCommunity, which works on the open session.
class DeviceMachine : public ::testing::Test {
 protected:
  std::string base, home, sysroot, tmp, plistFolder, adminFolder;
  PMPrintSession session = nullptr;
  PDECoreContext *context = nullptr;
  // Optional, so that the machine is built in SetUp and torn down at a chosen point in TearDown,
  // not by the fixture's constructor and destructor.
  std::optional<tessaro::testsupport::PrivateMachine> machine_;

  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{
        .name = "device-test", .sysrootFolders = {"Library/Printers/TESSARO/V380/Plist", "Library/Preferences"}});
    // A fatal failure here skips the test body but TearDown still runs, so TearDown has to cope
    // with a session and context that are still null.
    ASSERT_TRUE(machine_->ok());
    base = machine_->root();
    home = machine_->home();
    sysroot = machine_->sysroot();
    tmp = machine_->tmp();
    plistFolder = machine_->package() + "/Plist";
    adminFolder = sysroot + "/Library/Preferences";
    WriteFile(plistFolder + "/CipherKeys.plist", kTestCipherKeys);
    // Writes the starting list: SNMP with 100 milliseconds and count 1, and no Bonjour entry
    // because -1 is below zero. A test can call WriteCustomize again to replace it.
    WriteCustomize({100, 1}, -1);
  }

  void TearDown() override {
    // The printer is closed while the temporary folders still exist; the machine goes last. The
    // resolvers in between are set through free functions, not fixture members, so they are
    // cleared here lest one test's resolver reach the next.
    ClosePrinter();
    PDECoreSetBonjourResolver(nullptr);
    PDECoreSetHostResolver(nullptr);
    machine_.reset();
  }

  // "Timeout"/"SNMP" and, when bonjourMs >= 0, "Timeout"/"Bonjour".
  void WriteCustomize(Timeouts snmp, int bonjourMs) {
    std::string timeout;
    // Zero still writes an entry; only a negative value leaves it out. With {-1, 0} and -1 the
    // Timeout dictionary is present but empty.
    if (snmp.milliSecond >= 0)
      timeout += "<key>SNMP</key><dict><key>MilliSecond</key><integer>" + std::to_string(snmp.milliSecond) +
                 "</integer><key>Count</key><integer>" + std::to_string(snmp.count) + "</integer></dict>";
    if (bonjourMs >= 0)
      timeout += "<key>Bonjour</key><dict><key>MilliSecond</key><integer>" + std::to_string(bonjourMs) +
                 "</integer></dict>";
    WriteFile(plistFolder + "/PDECustomize.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>EncryptTargetKeys</key><array><string>AcquireCommunity</string></array>"
              "<key>Finishing</key><dict><key>Enable</key><true/></dict>"
              "<key>Timeout</key><dict>" + timeout + "</dict></dict></plist>\n");
  }

  // A session for the queue with the device URI (empty: none) and the
  // panel's context for it.
  void OpenPrinter(const std::string &uri, const char *queue = "Office") {
    // Closing first lets a test open several printers in turn without leaking the previous session
    // and context.
    ClosePrinter();
    CFStringRef q = MakeCF(queue);
    CFStringRef u = uri.empty() ? nullptr : MakeCF(uri);
    // An ASSERT in this helper leaves the helper only, not the calling test, which goes on with
    // whatever session and context were set by then.
    ASSERT_EQ(PMSessionCreateForQueue(q, nullptr, u, &session), 0);
    if (u) CFRelease(u);
    context = PDECoreCreateContext(CFSTR("Finishing"), nullptr);
    ASSERT_NE(context, nullptr);
    context->session = session;
    PDECoreStoreContextSetSession(context->store, session);
    PDECoreStoreContextSetModel(context->store, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context->store, q);
    CFStringRef key = CFSTR("AcquireCommunity");
    // The array callbacks retain the key. The array is built from the address of a single pointer,
    // hence the count of 1, and this function's own reference to it is released after the store
    // has been given it.
    CFArrayRef targets = CFArrayCreate(nullptr, reinterpret_cast<const void **>(&key), 1, &kCFTypeArrayCallBacks);
    PDECoreStoreContextSetEncryptTargetKeys(context->store, targets);
    CFRelease(targets);
    CFRelease(q);
  }

  void ClosePrinter() {
    // The context goes before the session it points to. Both pointers are then set to null, so
    // calling this twice, as OpenPrinter followed by TearDown does, releases nothing twice.
    if (context) PDECoreReleaseContext(context);
    if (session) PMRelease(session);
    context = nullptr;
    session = nullptr;
  }

  // The administrator's SNMP community, stored enciphered as the device
  // window stores it.
  void SetCommunity(const std::string &community) {
    // Needs an open session. The administrator's list is fetched, changed in memory and written
    // back; the change reaches the file only through the write below.
    CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
    ASSERT_NE(admin, nullptr);
    CFStringRef value = MakeCF(community);
    MyTicketSetKeyValueArgument(admin, kPDEContainerAdminPList, CFSTR("AcquireCommunity"), value, true, session);
    CFRelease(value);
    ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, admin));
    CFRelease(admin);
    // What the device link will read back.
    CFStringRef back = MyCopyCommunityKeyArgument(session);
    EXPECT_EQ(Shown(back), community);
    if (back) CFRelease(back);
  }
};

using Clock = std::chrono::steady_clock;
// Uses the steady clock, so a change of the wall clock does not disturb a measurement. The cast
// drops fractions: 1.9 milliseconds count as 1.
inline long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace devicetest
