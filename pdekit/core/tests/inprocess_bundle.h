// The core linked into the test program needs a bundle of its own, as a
// panel has: one folder for the whole program with the core's resources, the
// test nibs and an Info.plist that lists the dialog-extension type.
#pragma once

#include <string>

#include "core/pde_core.h"

namespace coretest {

#define kInProcessBundleID "jp.tessaro.test.CoreInProcess"
#define kInProcessFactoryID "5B0E3E43-3C39-4F3B-9A27-8C1D1A6C0A11"

// The bundle's folder and its plug-in (the factory is registered, so its
// instances count).
const std::string &InProcessBundlePath();
CFPlugInRef InProcessPlugIn();
CFUUIDRef PDEPlugInType();  // not owned
// Calls the core's factory with the bundle's identity and the table; the
// IUnknown object (caller releases with its Release).
IUnknownVTbl **MakeInstance(const PanelCallbackTable *table, CFStringRef pluginName = nullptr);

}  // namespace coretest
