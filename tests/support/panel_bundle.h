// The stand-in panel bundle of a test: <folder>/<name>.plugin with an
// Info.plist that names the executable, the plug-in factory and the print
// dialog's plug-in type, and whatever resources the test needs.
//
//   StandInBundle b;
//   b.name = "Finishing";
//   b.factory = "3E9A61C4-...";
//   b.resourcesFrom = PDEKIT_CORE_RESOURCES_DIR;            // copied first
//   b.files = {{"English.lproj/Core.strings", PlistDocument("<dict>...</dict>")}};
//   CFBundleRef bundle = b.Create(machine.root());           // or CreatePlugIn
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "pde.h"

namespace tessaro::testsupport {

// A whole XML property-list document around one root element.
inline std::string PlistDocument(const std::string &root) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root + "</plist>\n";
}

struct StandInBundle {
  // The folder <name>.plugin, its executable's name, and the panel's name.
  std::string name;
  // CFBundleIdentifier; "jp.tessaro.test.<name>" when empty.
  std::string identifier;
  // The factory's UUID text; no plug-in keys when empty.
  std::string factory;
  // The factory function's name; "<name>Factory" when empty.
  std::string factoryFunction;
  // A folder whose contents are copied into Contents/Resources first.
  std::string resourcesFrom;
  // Files to copy into Contents/Resources: {path there, source file}.
  std::vector<std::pair<std::string, std::string>> copies;
  // Files to write into Contents/Resources: {path there, text}.
  std::vector<std::pair<std::string, std::string>> files;

  std::string Identifier() const { return identifier.empty() ? "jp.tessaro.test." + name : identifier; }

  std::string InfoPlist() const {
    std::string dict = "<dict><key>CFBundleIdentifier</key><string>" + Identifier() +
                       "</string><key>CFBundleExecutable</key><string>" + name + "</string>";
    if (!factory.empty()) {
      const std::string function = factoryFunction.empty() ? name + "Factory" : factoryFunction;
      dict += "<key>CFPlugInFactories</key><dict><key>" + factory + "</key><string>" + function +
              "</string></dict><key>CFPlugInTypes</key><dict><key>" + kPMPDEPlugInTypeIDStr +
              "</key><array><string>" + factory + "</string></array></dict>";
    }
    return PlistDocument(dict + "</dict>");
  }

  // Writes the bundle into folder and gives its path ("" after a failure,
  // which the test has been told of).
  std::string Write(const std::string &folder) const {
    namespace fs = std::filesystem;
    const std::string bundle = folder + "/" + name + ".plugin";
    const std::string resources = bundle + "/Contents/Resources";
    std::error_code ec;
    fs::create_directories(resources, ec);
    if (!resourcesFrom.empty())
      fs::copy(resourcesFrom, resources, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    for (const auto &[to, from] : copies) {
      if (ec) break;
      fs::create_directories(fs::path(resources + "/" + to).parent_path(), ec);
      fs::copy_file(from, resources + "/" + to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
      ADD_FAILURE() << "cannot make the bundle " << bundle << ": " << ec.message();
      return "";
    }
    if (!WriteText(bundle + "/Contents/Info.plist", InfoPlist())) return "";
    for (const auto &[to, text] : files)
      if (!WriteText(resources + "/" + to, text)) return "";
    return bundle;
  }

  // Writes the bundle and opens it; NULL after a failure.
  CFBundleRef Create(const std::string &folder) const {
    return Open(folder, [](CFURLRef url) { return CFBundleCreate(kCFAllocatorDefault, url); });
  }
  // Writes the bundle and opens it as a plug-in; NULL after a failure.
  CFPlugInRef CreatePlugIn(const std::string &folder) const {
    return Open(folder, [](CFURLRef url) { return CFPlugInCreate(kCFAllocatorDefault, url); });
  }

 private:
  static bool WriteText(const std::string &path, const std::string &text) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return bool(out);
  }

  template <class Make>
  auto Open(const std::string &folder, Make make) const -> decltype(make(nullptr)) {
    const std::string bundle = Write(folder);
    if (bundle.empty()) return nullptr;
    auto url = CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bundle.c_str()), CFIndex(bundle.size()), true));
    auto made = make(url.get());
    if (!made) ADD_FAILURE() << "cannot open the bundle " << bundle;
    return made;
  }
};

}  // namespace tessaro::testsupport
