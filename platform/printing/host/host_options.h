// pdehost's command line, read in one place for every panel family the
// program hosts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pde_host.h"

namespace pdehost {

// What the person does while the pane is open.
struct Action {
  bool check = false;  // else choose
  OSType signature = 0;
  SInt32 id = 0;
  SInt32 value = 0;
};

struct Options {
  std::string bundle;
  Queue queue;
  std::vector<Action> actions;
  Order order = Order::kStandard;
  std::vector<std::pair<std::string, std::string>> preset;  // --preset KEY=CHOICE
  std::string snapshot;                                      // --snapshot FILE.png
};

// False (and nothing usable in *out) for a command line that is wrong.
bool ParseOptions(int argc, char **argv, Options *out);
void PrintUsage();

}  // namespace pdehost
