/*
 * Builds one temporary plug-in bundle for the whole test program and hands out its path, plug-in
 * and type. A googletest environment, registered during static initialization, makes the folder
 * and plug-in before the first test and releases and removes them after the last. The accessors
 * and MakeInstance read the state it fills, so they are for use from running tests, not from
 * static initializers.
 */
#include "inprocess_bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core_test_support.h"
#include "support/panel_bundle.h"

namespace coretest {

namespace {

struct State {
  std::string root;
  std::string bundle;
  CFPlugInRef plugIn = nullptr;
  CFUUIDRef type = nullptr;
};

State &S() {
  // Built on first use, so it doesn't depend on the order in which static objects of different
  // files are initialized.
  static State s;
  return s;
}

class InProcessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdekit-bundle-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    State &s = S();
    s.root = buffer.data();
    tessaro::testsupport::StandInBundle bundle;
    bundle.name = "InProcess";
    bundle.identifier = kInProcessBundleID;
    bundle.factory = kInProcessFactoryID;
    bundle.resourcesFrom = CoreResourcesDir();
    for (const char *nib : {"Test.nib.plist", "Bad.nib.plist"})
      bundle.copies.push_back({nib, SourceDataDir() + "/nibs/" + nib});
    s.plugIn = bundle.CreatePlugIn(s.root);
    ASSERT_NE(s.plugIn, nullptr);
    s.bundle = s.root + "/InProcess.plugin";
    s.type = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEPlugInTypeIDStr));
  }
  void TearDown() override {
    State &s = S();
    if (s.plugIn) CFRelease(s.plugIn);
    if (s.type) CFRelease(s.type);
    s.plugIn = nullptr;
    s.type = nullptr;
    RemoveTree(s.root);
  }
};

// The constant exists to run the registration before main; googletest owns and deletes the
// environment.
const ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new InProcessEnvironment);

}  // namespace

const std::string &InProcessBundlePath() { return S().bundle; }
CFPlugInRef InProcessPlugIn() { return S().plugIn; }
CFUUIDRef PDEPlugInType() { return S().type; }

IUnknownVTbl **MakeInstance(const PanelCallbackTable *table, CFStringRef pluginName) {
  return static_cast<IUnknownVTbl **>(CorePluginFactory(kCFAllocatorDefault, PDEPlugInType(),
                                                        pluginName ? pluginName : CFSTR("Fixture"),
                                                        CFSTR(kInProcessBundleID), table));
}

}  // namespace coretest
