// Points a private copy of the model's customization list at the test SNMP
// agent (tests/snmp/snmp-agent-run): object identifiers moved under the
// agent's test subtree, no model check and no sleep poll (they read objects
// of the agent's own), and SNMP time-outs with room for a loaded machine (the
// pass script starts a program per answer).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "coreservices.h"
#include "support/private_machine.h"

namespace tessaro::testsupport {

// path: the private PDECustomize.plist; moves: object identifier prefixes
// and what replaces them.
inline void PointModelAtAgent(const std::string &path, const std::vector<std::pair<std::string, std::string>> &moves) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  for (const auto &[from, to] : moves)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  auto data = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(text.data()), CFIndex(text.size())));
  auto root = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr));
  ASSERT_TRUE(root) << path;
  auto top = (CFMutableDictionaryRef)root.get();
  auto info = (CFMutableDictionaryRef)CFDictionaryGetValue(top, CFSTR("PrinterInfo"));
  ASSERT_NE(info, nullptr);
  CFDictionarySetValue(info, CFSTR("ModelCheck"), kCFBooleanFalse);
  if (auto mib = (CFDictionaryRef)CFDictionaryGetValue(info, CFSTR("MIB")))
    if (auto sleep = (CFMutableDictionaryRef)CFDictionaryGetValue(mib, CFSTR("SleepMode")))
      CFDictionarySetValue(sleep, CFSTR("Enable"), kCFBooleanFalse);
  auto timeout = (CFMutableDictionaryRef)CFDictionaryGetValue(top, CFSTR("Timeout"));
  ASSERT_NE(timeout, nullptr);
  auto snmp = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  SInt32 ms = 1000, count = 2;
  auto msNumber = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &ms));
  auto countNumber = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &count));
  CFDictionarySetValue(snmp.get(), CFSTR("MilliSecond"), msNumber.get());
  CFDictionarySetValue(snmp.get(), CFSTR("Count"), countNumber.get());
  CFDictionarySetValue(timeout, CFSTR("SNMP"), snmp.get());
  auto out =
      CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, root.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  ASSERT_TRUE(out);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(CFDataGetBytePtr(out.get())), CFDataGetLength(out.get()));
}

// The agent snmp-agent-run started: its address ("127.0.0.1:<port>") and the
// one community it accepts. False outside snmp-agent-run.
struct AgentPeer {
  std::string address, community;
};
inline bool AgentFromEnvironment(AgentPeer *peer) {
  const char *address = std::getenv("TESSARO_SNMP_AGENT");
  const char *community = std::getenv("TESSARO_SNMP_COMMUNITY");
  if (!address || !community) return false;
  *peer = {address, community};
  return true;
}

// A private machine with the model package (its lists copied, its pictures
// linked), a writable administrator folder, system 10.5.8, and the lists
// pointed at the agent.
inline std::unique_ptr<PrivateMachine> MakeAgentMachine(const std::string &name, const std::string &modelDir,
                                                        const std::vector<std::pair<std::string, std::string>> &moves) {
  auto machine = std::make_unique<PrivateMachine>(PrivateMachineOptions{.name = name,
                                                                        .modelSource = modelDir,
                                                                        .linkFromModel = {"Pict", "Icons"},
                                                                        .sysrootFolders = {"Library/Preferences"}});
  if (!machine->ok()) return nullptr;
  std::filesystem::copy(modelDir + "/Plist", machine->package() + "/Plist", std::filesystem::copy_options::recursive);
  TessaroSetSystemVersion(0x1058);
  PointModelAtAgent(machine->package() + "/Plist/PDECustomize.plist", moves);
  return machine;
}

}  // namespace tessaro::testsupport
