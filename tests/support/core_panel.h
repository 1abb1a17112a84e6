// The stand-in panel bundle handed to the panel core, as a print dialog's
// factory call does.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

}  // namespace tessaro::testsupport
