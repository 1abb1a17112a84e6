// The stand-in panel bundle handed to the panel core, as a print dialog's
// factory call does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "support/panel_bundle.h"

namespace tessaro::testsupport {

// The core's factory for the panel `panelName` of the bundle `identifier`,
// with a panel that has no operations: the instance (the caller releases it),
// or NULL.
inline IUnknownVTbl **CorePanelInstance(const std::string &panelName, const std::string &identifier) {
  static const PanelCallbackTable kNoOperations = {};
  auto type = CFRef<CFUUIDRef>::Adopt(CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEPlugInTypeIDStr)));
  // The core keeps both names without a reference of its own, as a panel
  // passes constants: they live as long as the program.
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, panelName.c_str(), kCFStringEncodingUTF8);
  CFStringRef id = CFStringCreateWithCString(kCFAllocatorDefault, identifier.c_str(), kCFStringEncodingUTF8);
  auto **instance = static_cast<IUnknownVTbl **>(
      CorePluginFactory(kCFAllocatorDefault, type.get(), name, id, &kNoOperations));
  EXPECT_NE(instance, nullptr) << "the core made no instance for " << identifier;
  return instance;
}

// Writes the bundle into folder, opens it as a plug-in kept for the
// program's life, and makes it the core's bundle under the panel name.
inline void UseBundleWithCore(const StandInBundle &bundle, const std::string &folder,
                              const std::string &panelName) {
  CFPlugInRef plugIn = bundle.CreatePlugIn(folder);  // kept for the program's life
  ASSERT_NE(plugIn, nullptr);
  IUnknownVTbl **instance = CorePanelInstance(panelName, bundle.Identifier());
  ASSERT_NE(instance, nullptr);
  (*instance)->Release(instance);
  ASSERT_NE(PDECoreGetBundle(), nullptr);
}

// One core bundle for the whole test program, as a panel has: at set-up the
// bundle `make` gives is written into a fresh folder under TMPDIR, opened,
// and handed to the core under the panel name; at the end the instance and
// the bundle are released and the folder removed.
class CoreBundleEnvironment : public ::testing::Environment {
 public:
  CoreBundleEnvironment(std::string panelName, std::function<StandInBundle()> make)
      : panelName_(std::move(panelName)), make_(std::move(make)) {}
  void SetUp() override {
    const StandInBundle bundle = make_();
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + bundle.name + "-bundle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no folder under " << pattern;
    root_ = pattern;
    bundle_ = bundle.Create(root_);
    ASSERT_NE(bundle_, nullptr);
    instance_ = CorePanelInstance(panelName_, bundle.Identifier());
    ASSERT_NE(instance_, nullptr);
    ASSERT_NE(PDECoreGetBundle(), nullptr);
  }
  void TearDown() override {
    if (instance_) (*instance_)->Release(instance_);
    if (bundle_) CFRelease(bundle_);
    instance_ = nullptr;
    bundle_ = nullptr;
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string panelName_;
  std::function<StandInBundle()> make_;
  std::string root_;
  CFBundleRef bundle_ = nullptr;
  IUnknownVTbl **instance_ = nullptr;
};

inline ::testing::Environment *RegisterCoreBundle(std::string panelName, std::function<StandInBundle()> make) {
  return ::testing::AddGlobalTestEnvironment(new CoreBundleEnvironment(std::move(panelName), std::move(make)));
}

}  // namespace tessaro::testsupport
