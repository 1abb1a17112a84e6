#include "inprocess_bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core_test_support.h"

namespace coretest {

namespace {

struct State {
  std::string root;
  std::string bundle;
  CFPlugInRef plugIn = nullptr;
  CFUUIDRef type = nullptr;
};

State &S() {
  static State s;
  return s;
}

class InProcessEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pdekit-bundle-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    State &s = S();
    s.root = buffer.data();
    s.bundle = s.root + "/InProcess.plugin";
    ASSERT_TRUE(CopyTree(CoreResourcesDir(), s.bundle + "/Contents/Resources"));
    ASSERT_TRUE(CopyTree(SourceDataDir() + "/nibs", s.bundle + "/Contents/Resources"));
    std::string info =
        "<dict><key>CFBundleIdentifier</key><string>" kInProcessBundleID
        "</string><key>CFBundleExecutable</key><string>InProcess</string>"
        "<key>CFPlugInFactories</key><dict><key>" kInProcessFactoryID
        "</key><string>InProcessFactory</string></dict>"
        "<key>CFPlugInTypes</key><dict><key>" kPMPDEPlugInTypeIDStr "</key><array><string>" kInProcessFactoryID
        "</string></array></dict></dict>";
    ASSERT_TRUE(WriteXmlPlist(s.bundle + "/Contents/Info.plist", info.c_str()));
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(s.bundle.c_str()),
        static_cast<CFIndex>(s.bundle.size()), true);
    s.plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    ASSERT_NE(s.plugIn, nullptr);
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
