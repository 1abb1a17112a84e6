// Entry of the socket tests: they send a broadcast and echo requests, so they
// run only where the namespace holds nothing but lo (tests/netns/netns-run).
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdio>
#include <cstring>

namespace {

bool OnlyLoopback() {
  struct if_nameindex *list = if_nameindex();
  if (!list) return false;
  bool onlyLo = true;
  int count = 0;
  for (struct if_nameindex *i = list; i->if_index != 0; ++i, ++count)
    if (std::strcmp(i->if_name, "lo") != 0) onlyLo = false;
  if_freenameindex(list);
  return onlyLo && count == 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (!OnlyLoopback()) {
    std::fprintf(stderr, "SKIP: socket tests run only in a private network namespace (tests/netns/netns-run)\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
