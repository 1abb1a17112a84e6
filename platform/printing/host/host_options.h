// pdehost's command line, read in one place for every panel family the
// program hosts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pde_host.h"

namespace pdehost {

// What the person does on a pane or in a dialog.
struct Action {
  bool check = false;  // --check: tick (1) or clear (0) a check box
  bool type = false;   // --type: type text into a field (64-bit family)
  OSType signature = 0;
  SInt32 id = 0;
  SInt32 value = 0;  // --choose: the 1-based item
  std::string text;  // --type
};

// How a dialog of the 64-bit family is answered when it opens: the actions
// given after "--in WINDOW" (and a --snapshot there, of the dialog), then its
// OK or Cancel button (--answer WINDOW=OK|Cancel).
struct Answer {
  std::string window;  // the nib window's name (or the title)
  std::string button;  // "OK" or "Cancel"
  std::vector<Action> actions;
  std::string snapshot;
};

struct Options {
  std::string bundle;
  Queue queue;
  std::vector<Action> actions;
  Order order = Order::kStandard;
  std::vector<std::pair<std::string, std::string>> preset;  // --preset KEY=CHOICE
  std::string snapshot;                                      // --snapshot FILE.png
  // The 64-bit family only.
  bool print = false;            // --print: run the print-time sequence
  std::vector<Answer> answers;   // in the order the dialogs are met
  // True when a 64-bit-only option was given.
  bool UsesCocoaOptions() const;
};

// False (and nothing usable in *out) for a command line that is wrong.
bool ParseOptions(int argc, char **argv, Options *out);
void PrintUsage();

}  // namespace pdehost
