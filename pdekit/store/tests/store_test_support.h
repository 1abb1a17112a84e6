// A private machine for the store's tests: HOME, TESSARO_SYSROOT and TMPDIR
// in a fresh temporary folder, the model package's lists with the tests' own
// cipher keys, and a print session with a store context.
#pragma once

#include "store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/cf_text.h"
#include "support/print_session.h"
#include "support/private_machine.h"

namespace storetest {

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

// Cipher keys of the tests (never the package's):
//   default key word "TestDefaultKeyWord01";
//   AES row key ID 1 / model ID 1: stored bytes 00 01 .. 13, positions 19..0,
//   so the model key word is 13 12 .. 00;
//   DES row key ID 1 / model ID 1: stored bytes 01 23 45 67 89 AB CD EF,
//   nibble positions swapped in pairs, so the DES key is 10 32 54 76 98 BA DC FE.
inline const char *kTestCipherKeys = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>DefaultKeyWord</key><string>TestDefaultKeyWord01</string>
  <key>AESKeyTable</key>
  <array>
    <dict><key>KeyID</key><integer>1</integer><key>ModelID</key><integer>1</integer>
      <key>Key</key><string>000102030405060708090A0B0C0D0E0F10111213</string></dict>
    <dict><key>KeyID</key><integer>2</integer><key>ModelID</key><integer>2</integer>
      <key>Key</key><string>FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF</string></dict>
  </array>
  <key>AESPositionTable</key>
  <array><integer>19</integer><integer>18</integer><integer>17</integer><integer>16</integer>
    <integer>15</integer><integer>14</integer><integer>13</integer><integer>12</integer>
    <integer>11</integer><integer>10</integer><integer>9</integer><integer>8</integer>
    <integer>7</integer><integer>6</integer><integer>5</integer><integer>4</integer>
    <integer>3</integer><integer>2</integer><integer>1</integer><integer>0</integer></array>
  <key>DESKeyTable</key>
  <array>
    <dict><key>KeyID</key><integer>1</integer><key>ModelID</key><integer>1</integer>
      <key>Key</key><string>0123456789ABCDEF</string></dict>
  </array>
  <key>DESPositionTable</key>
  <array><integer>1</integer><integer>0</integer><integer>3</integer><integer>2</integer>
    <integer>5</integer><integer>4</integer><integer>7</integer><integer>6</integer>
    <integer>9</integer><integer>8</integer><integer>11</integer><integer>10</integer>
    <integer>13</integer><integer>12</integer><integer>15</integer><integer>14</integer></array>
</dict>
</plist>
)";

// Creates missing parent folders and replaces an existing file. The stream closes on return, so
// the text can be read from disk right after the call.
inline void WriteFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The body has to be one complete plist element, such as a dict. It is inserted as it stands, so
// markup characters in its texts must already be escaped.
inline std::string PlistXML(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The caller owns the result and releases it. The callbacks retain keys and values, so a caller
// may release its own references once they are added.
inline CFMutableDictionaryRef NewDict() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// SetUp prepares folders and lists but opens no session. A test then calls OpenSession, or
// OpenQueue followed by a context of its own, before it uses session, context or SetTargets.
// CloseSession may be called in mid-test to start again with another queue.
class StoreMachine : public ::testing::Test {
 protected:
  std::string base, home, sysroot, tmp;
  std::string plistFolder, prefsFolder, adminFolder, ppdFolder;
  PMPrintSession session = nullptr;  // printSession_'s
  // Released by CloseSession, including a context that a test created itself and put here.
  PDECoreStoreContext *context = nullptr;
  std::optional<tessaro::testsupport::PrivateMachine> machine_;
  // Declared after machine_ so that, without an explicit reset, the session is still destroyed
  // before the folders it works in.
  std::optional<tessaro::testsupport::PrintSession> printSession_;

  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{
        .name = "store-test",
        .sysrootFolders = {"Library/Printers/TESSARO/V380/Plist", "Library/Preferences", "etc/cups/ppd"}});
    ASSERT_TRUE(machine_->ok());
    base = machine_->root();
    home = machine_->home();
    sysroot = machine_->sysroot();
    tmp = machine_->tmp();
    plistFolder = machine_->package() + "/Plist";
    prefsFolder = home + "/Library/Preferences";
    adminFolder = sysroot + "/Library/Preferences";
    ppdFolder = sysroot + "/etc/cups/ppd";
    // Both lists are in place before a session is opened, so a context made later finds cipher
    // keys and panel settings. A test that needs other settings calls WriteCustomize again.
    WriteFile(plistFolder + "/CipherKeys.plist", kTestCipherKeys);
    WriteCustomize(DefaultCustomizeBody());
  }

  // The context is released before the session it was created from. Clearing both pointers makes a
  // second call harmless, which TearDown relies on when a test has already closed its session.
  void CloseSession() {
    if (context) PDECoreStoreContextRelease(context);
    printSession_.reset();
    context = nullptr;
    session = nullptr;
  }

  void TearDown() override {
    CloseSession();
    machine_.reset();
  }

  // Covers three ways a panel can be listed: Enable as a boolean (Finishing), Enable as a string
  // (Tray), and no Enable at all (Cover).
  static std::string DefaultCustomizeBody() {
    return R"(<dict>
  <key>EncryptTargetKeys</key>
  <array><string>SecureKey</string><string>UserKey</string><string>AcquireCommunity</string>
    <string>CustomAESKeyInfo</string></array>
  <key>Finishing</key><dict><key>Enable</key><true/></dict>
  <key>Tray</key><dict><key>Enable</key><string>true</string></dict>
  <key>Cover</key><dict/>
</dict>)";
  }

  void WriteCustomize(const std::string &body) { WriteFile(plistFolder + "/PDECustomize.plist", PlistXML(body)); }

  // A session for the queue with the V380 PPD, and a store context for the
  // panel with the model's cipher choice.
  void OpenSession(const char *queue = "Office", const char *panel = "Finishing", SInt32 type = 1,
                   SInt32 keyID = 1, SInt32 modelID = 1) {
    OpenQueue({.queue = queue, .ppd = TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd", .deviceURI = "lpd://127.0.0.1/queue"});
    auto q = OwnedString(queue);
    auto p = OwnedString(panel);
    context = PDECoreStoreContextCreate(session, nullptr, p.get());
    ASSERT_NE(context, nullptr);
    // The default IDs 1 and 1 select the first AES and DES rows of kTestCipherKeys; the second AES
    // row needs 2 and 2.
    PDECoreStoreContextSetModel(context, CFSTR("V380"), type, keyID, modelID);
    PDECoreStoreContextSetPrinterID(context, q.get());
    // The same four keys as EncryptTargetKeys in the default list, handed to the context directly.
    // A test may call SetTargets again afterwards to replace them.
    SetTargets({"SecureKey", "UserKey", "AcquireCommunity", "CustomAESKeyInfo"});
  }

  // The session alone, for the store context a test makes itself.
  void OpenQueue(const tessaro::testsupport::PrintSessionOptions &options) {
    // Replacing a session destroys the old one first. Call CloseSession before opening another
    // queue, or the old context would outlive its session.
    printSession_.emplace(options);
    session = printSession_->get();
    ASSERT_NE(session, nullptr);
  }

  // Needs a context. The array retains its strings, so the one made in each round may go at once,
  // and this fixture's reference to the array ends after the call.
  void SetTargets(std::initializer_list<const char *> keys) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const char *k : keys) {
      auto s = OwnedString(k);
      CFArrayAppendValue(array, s.get());
    }
    PDECoreStoreContextSetEncryptTargetKeys(context, array);
    CFRelease(array);
  }

  // For the default queue the file name ends in V380.Office.plist. AdminListPath builds the same
  // name, so the folder alone tells the user's list from the administrator's. The queue must be
  // the one given to OpenSession.
  std::string UserListPath(const char *queue = "Office") const {
    return prefsFolder + "/jp.tessaro.printers.V380." + queue + ".plist";
  }
  std::string AdminListPath(const char *queue = "Office") const {
    return adminFolder + "/jp.tessaro.printers.V380." + queue + ".plist";
  }
};

}  // namespace storetest
