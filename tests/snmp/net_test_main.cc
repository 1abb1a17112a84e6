// Entry of the SNMP socket tests: they run only where the network namespace
// holds nothing but lo (tests/netns/netns-run), so no request can leave it.
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>

#include "device_test_support.h"

int main(int argc, char **argv) {
  if (!devicetest::OnlyLoopback()) {
    std::fprintf(stderr, "SKIP: SNMP tests run only in a private network namespace (tests/netns/netns-run)\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // The library's process-wide state, so that leak checks see only ours.
  snmp_shutdown("snmpapp");
  return result;
}
