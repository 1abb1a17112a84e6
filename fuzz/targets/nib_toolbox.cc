// Fuzz target: the toolbox's nib files. The whole file is checked when the
// reference is made, so beyond "no crash": once a reference exists, every
// window and menu the file names is made without error, each window knows
// the name it came from, and its controls can be counted and listed.
#include <string>
#include <vector>

#include "carbon.h"
#include "cf_ref.h"
#include "fuzz_support.h"

namespace {

using tessaro::CFRef;

// The names under "Menus" of the file, read as the reference read it.
std::vector<CFRef<CFStringRef>> MenuNames(const uint8_t *data, size_t size) {
  std::vector<CFRef<CFStringRef>> names;
  auto bytes = CFRef<CFDataRef>::Adopt(fuzzsupport::NewData(data, size));
  auto root = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, bytes.get(), kCFPropertyListImmutable, nullptr, nullptr));
  FUZZ_CHECK(root && CFGetTypeID(root.get()) == CFDictionaryGetTypeID());
  CFTypeRef menus = CFDictionaryGetValue(static_cast<CFDictionaryRef>(root.get()), CFSTR("Menus"));
  if (menus == nullptr) return names;
  FUZZ_CHECK(CFGetTypeID(menus) == CFDictionaryGetTypeID());
  const CFIndex count = CFDictionaryGetCount(static_cast<CFDictionaryRef>(menus));
  std::vector<const void *> keys(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(menus), keys.data(), nullptr);
  for (const void *key : keys) names.push_back(CFRef<CFStringRef>::Retain(static_cast<CFStringRef>(key)));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = fuzzsupport::Machine::Get().tmp() + "/Fuzz.nib.plist";
  fuzzsupport::WriteFile(path, std::string_view(reinterpret_cast<const char *>(data), size));
  IBNibRef nib = nullptr;
  if (TessaroCreateNibReferenceFromPath(path.c_str(), &nib) != noErr) return 0;
  FUZZ_CHECK(nib != nullptr);

  CFArrayRef windowNames = nullptr;
  FUZZ_CHECK(TessaroNibCopyWindowNames(nib, &windowNames) == noErr && windowNames != nullptr);
  for (CFIndex i = 0; i < CFArrayGetCount(windowNames); ++i) {
    auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndex(windowNames, i));
    WindowRef window = nullptr;
    FUZZ_CHECK(CreateWindowFromNib(nib, name, &window) == noErr && window != nullptr);
    CFStringRef from = TessaroWindowGetNibName(window);
    FUZZ_CHECK(from != nullptr && CFEqual(from, name));
    ItemCount count = 0;
    FUZZ_CHECK(TessaroNibGetControls(nib, name, nullptr, 0, &count) == noErr);
    std::vector<TessaroNibControlInfo> controls(count + 1);
    ItemCount listed = 0;
    FUZZ_CHECK(TessaroNibGetControls(nib, name, controls.data(), count, &listed) == noErr);
    FUZZ_CHECK(listed == count);
    DisposeWindow(window);
  }
  CFRelease(windowNames);

  for (const auto &name : MenuNames(data, size)) {
    MenuRef menu = nullptr;
    FUZZ_CHECK(CreateMenuFromNib(nib, name.get(), &menu) == noErr && menu != nullptr);
    ReleaseMenu(menu);
  }
  DisposeNibReference(nib);
  return 0;
}
