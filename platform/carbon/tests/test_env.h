// The private machine of a toolbox test program: HOME, TMPDIR and the system
// root in a fresh folder (tests/support/private_machine.h); Root() is that
// folder, where the tests put their files.
#pragma once

#include <string>

#include "support/private_machine.h"

namespace carbon_test {

inline ::testing::Environment *const kPrivateFolders =
    tessaro::testsupport::RegisterPrivateMachine({.name = "carbon-test"});

struct PrivateFolders {
  static std::string Root() { return tessaro::testsupport::PrivateMachineEnvironment::Current()->root(); }
};

}  // namespace carbon_test
