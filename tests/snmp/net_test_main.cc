// Entry of the SNMP socket tests: they run only where the network namespace
// holds nothing but lo (tests/netns/netns-run), so no request can leave it.
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "device_test_support.h"

int main(int argc, char **argv) {
  if (!devicetest::OnlyLoopback()) {
    std::fprintf(stderr, "SKIP: SNMP tests run only in a private network namespace (tests/netns/netns-run)\n");
    return 77;
  }
  // The SNMP library reads its configuration and keeps its persistent state
  // in the machine's folders; the tests give it private ones.
  const char *outer = std::getenv("TMPDIR");
  std::string templ = std::string(outer && *outer ? outer : "/tmp") + "/snmp-library-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("SNMPCONFPATH", templ.c_str(), 1);
  setenv("SNMP_PERSISTENT_DIR", (templ + "/state").c_str(), 1);
  setenv("MIBDIRS", (templ + "/no-mibs").c_str(), 1);
  setenv("MIBS", "", 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // The library's process-wide state, so that leak checks see only ours.
  snmp_shutdown("snmpapp");
  std::error_code ec;
  std::filesystem::remove_all(templ, ec);
  return result;
}
