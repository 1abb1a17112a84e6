// CFPlugIn with the real fixture bundle: factories from its Info.plist, the
// executable loaded on first use, instances counted per factory.
#include <gtest/gtest.h>

#include <string>

#include "cf.h"
#include "core_test_support.h"
#include "plugin.h"

namespace {

// These two ids must agree with the fixture bundle's Info.plist: the factory listed there and the
// plug-in type it serves.
const char *kFixtureFactory = "C0D356A4-07EA-4CCC-B009-7841902A7960";
const char *kPDEType = "698B3C34-81AA-434E-B3E6-59E0120B96DE";

// The caller owns the returned id and has to release it.
CFUUIDRef UUID(const char *text) {
  CFStringRef s = coretest::Str(text);
  CFUUIDRef id = CFUUIDCreateFromString(kCFAllocatorDefault, s);
  CFRelease(s);
  return id;
}

CFPlugInRef CreateFixturePlugIn() {
  const std::string &path = coretest::FixtureBundlePath();
  // The length is the byte count without the terminating NUL, and the final true marks the path as
  // a directory, as a bundle is a folder.
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(path.c_str()),
      static_cast<CFIndex>(path.size()), true);
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  return plugIn;
}

TEST(CFPlugIn, FactoriesLoadingAndInstanceCounts) {
  CFPlugInRef plugIn = CreateFixturePlugIn();
  ASSERT_NE(plugIn, nullptr);
  CFPlugInRef again = CreateFixturePlugIn();
  // The same pointer comes back, yet each create call hands out its own reference, so this one is
  // released separately.
  EXPECT_EQ(again, plugIn);  // one plug-in per folder
  CFRelease(again);
  EXPECT_EQ(CFGetTypeID(plugIn), CFPlugInGetTypeID());
  CFBundleRef bundle = CFPlugInGetBundle(plugIn);
  ASSERT_NE(bundle, nullptr);
  // Has to be checked before the first instance is created, because creating one loads the
  // executable.
  EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));  // nothing loaded until asked

  CFUUIDRef type = UUID(kPDEType), factory = UUID(kFixtureFactory);
  CFUUIDRef other = UUID("A996FD7E-B738-11D3-8519-0050E4603277");
  CFArrayRef found = CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, plugIn);
  ASSERT_EQ(CFArrayGetCount(found), 1);
  EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(found, 0), factory));
  CFRelease(found);
  found = CFPlugInFindFactoriesForPlugInType(type);
  // This search covers every registered plug-in, not just the fixture, so other factories may add
  // to the count. The search limited to one plug-in above can demand exactly 1.
  EXPECT_GE(CFArrayGetCount(found), 1);
  CFRelease(found);
  found = CFPlugInFindFactoriesForPlugInTypeInPlugIn(other, plugIn);
  EXPECT_EQ(CFArrayGetCount(found), 0);
  CFRelease(found);

  // Each instance holds the plug-in; the last release lets it go.
  CFIndex base = CFGetRetainCount(plugIn);
  // An instance is a pointer to a structure whose first field is the table pointer, hence the
  // double indirection and calls of the form (*a)->Release(a).
  auto **a = static_cast<IUnknownVTbl **>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
  auto **b = static_cast<IUnknownVTbl **>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Counts are compared with base rather than with fixed numbers, since the plug-in may have other
  // holders. Two live instances give base + 2, and each final release takes one away, back to
  // base.
  EXPECT_EQ(CFGetRetainCount(plugIn), base + 2);
  EXPECT_EQ((*a)->Release(a), 0u);
  EXPECT_EQ(CFGetRetainCount(plugIn), base + 1);
  EXPECT_EQ((*b)->Release(b), 0u);
  EXPECT_EQ(CFGetRetainCount(plugIn), base);

  // The factory answers only the type its Info.plist lists.
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, other), nullptr);
  EXPECT_EQ(CFGetRetainCount(plugIn), base);
  CFUUIDRef unknown = UUID("11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, unknown, type), nullptr);
  CFPlugInAddInstanceForFactory(unknown);  // ignored
  // Both instances are gone by now, so the factory's count is already zero and this removal must
  // not take a reference from the plug-in.
  CFPlugInRemoveInstanceForFactory(factory);  // below zero: ignored
  EXPECT_EQ(CFGetRetainCount(plugIn), base);
  CFRelease(unknown);
  CFRelease(other);
  CFRelease(factory);
  CFRelease(type);
  CFRelease(plugIn);
}

// Registration outside an Info.plist: a factory id registers once.
void *NoInstance(CFAllocatorRef, CFUUIDRef) { return nullptr; }

// Walks one id through registration and removal without a bundle. The ids differ from the
// fixture's, so exactly one factory is expected for this type.
TEST(CFPlugIn, FunctionRegistration) {
  CFUUIDRef factory = UUID("0E8D7A51-9B31-4C1F-8E63-4B9E2D3C5A77");
  CFUUIDRef type = UUID("6D2F0C1B-7A44-4E59-9C2B-1E3F5A6B7C8D");
  EXPECT_TRUE(CFPlugInRegisterFactoryFunction(factory, NoInstance));
  EXPECT_FALSE(CFPlugInRegisterFactoryFunction(factory, NoInstance));
  EXPECT_TRUE(CFPlugInRegisterPlugInType(factory, type));
  CFArrayRef found = CFPlugInFindFactoriesForPlugInType(type);
  EXPECT_EQ(CFArrayGetCount(found), 1);
  CFRelease(found);
  // The factory is found and called, but NoInstance returns null, and that becomes the result of
  // the creation.
  EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type), nullptr);
  // Taking the registrations back keeps them out of the process-wide registry for later tests. The
  // second unregistration returns false because the id is no longer known.
  EXPECT_TRUE(CFPlugInUnregisterPlugInType(factory, type));
  EXPECT_TRUE(CFPlugInUnregisterFactory(factory));
  EXPECT_FALSE(CFPlugInUnregisterFactory(factory));
  CFRelease(type);
  CFRelease(factory);
}

}  // namespace
