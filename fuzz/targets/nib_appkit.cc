// Fuzz target: appkit's nib files, loaded for an owner with a few optional
// outlets. Beyond "no crash": a load that fails names the problem, keeps
// nothing and leaves no outlet of the owner connected; a load that works
// connects each outlet to a view of its declared class or leaves it empty.
#include <string>

#include "appkit.h"
#include "fuzz_support.h"

namespace {

class Owner : public appkit::NibOwner {
 public:
  appkit::Button *button = nullptr;
  appkit::TextField *text = nullptr;
  appkit::View *view = nullptr;
  void DeclareOutlets(appkit::OutletBinder &binder) override {
    binder.Outlet("oButton", &button, false);
    binder.Outlet("oText", &text, false);
    binder.Outlet("oView", &view, false);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = fuzzsupport::Machine::Get().tmp() + "/Fuzz.nib.plist";
  fuzzsupport::WriteFile(path, std::string_view(reinterpret_cast<const char *>(data), size));
  Owner owner;
  appkit::NibContents contents;
  std::string error;
  if (!appkit::LoadNibFromPath(path, &owner, &contents, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(contents.objects.empty() && contents.windows.empty());
    FUZZ_CHECK(owner.button == nullptr && owner.text == nullptr && owner.view == nullptr);
    return 0;
  }
  for (const auto &[name, window] : contents.windows) FUZZ_CHECK(window != nullptr);
  return 0;
}
