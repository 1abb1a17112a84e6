// A private machine for a test: HOME, TESSARO_SYSROOT and TMPDIR in a fresh
// folder under the current TMPDIR, optionally with parts of the model package
// copied or linked in. The environment is put back and the folder removed when
// the machine goes away, so a test never sees the real machine's settings.
//
// Per test:     a PrivateMachine member of the fixture.
// Per program:  RegisterPrivateMachine(options, ready) at namespace scope.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tessaro::testsupport {

struct PrivateMachineOptions {
  // The folder is <TMPDIR>/<name>-XXXXXX.
  std::string name = "test";
  // The source of the model package (model/V380 of the source tree); needed
  // only for copyFromModel and linkFromModel.
  std::string modelSource{};
  // Files (paths relative to modelSource) copied into the same place of the
  // private package.
  std::vector<std::string> copyFromModel{};
  // Folders (relative to modelSource) the private package links to.
  std::vector<std::string> linkFromModel{};
  // Makes the package folder even when nothing is copied or linked.
  bool makePackage = false;
  // More folders to make, relative to the private sysroot.
  std::vector<std::string> sysrootFolders{};
};

class PrivateMachine {
 public:
  static constexpr const char *kPackage = "/Library/Printers/TESSARO/V380";

  explicit PrivateMachine(PrivateMachineOptions options = {}) {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + options.name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no private folder under " << pattern;
      return;
    }
    root_ = pattern;
    std::error_code error;
    for (const std::string &folder : {home() + "/Library/Preferences", sysroot(), tmp()})
      std::filesystem::create_directories(folder, error);
    if (options.makePackage) std::filesystem::create_directories(package(), error);
    for (const std::string &sub : options.sysrootFolders)
      std::filesystem::create_directories(sysroot() + "/" + sub, error);
    for (const std::string &file : options.copyFromModel) {
      const std::filesystem::path to = package() + "/" + file;
      std::filesystem::create_directories(to.parent_path(), error);
      std::filesystem::copy_file(options.modelSource + "/" + file, to, error);
      if (error) ADD_FAILURE() << "cannot copy " << file << " of " << options.modelSource << ": " << error.message();
    }
    for (const std::string &folder : options.linkFromModel) {
      std::filesystem::create_directories(package(), error);
      Link(package() + "/" + folder, options.modelSource + "/" + folder);
    }
    Set("HOME", home());
    Set("TESSARO_SYSROOT", sysroot());
    Set("TMPDIR", tmp());
    ok_ = true;
  }

  ~PrivateMachine() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    if (!root_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
    }
  }

  PrivateMachine(const PrivateMachine &) = delete;
  PrivateMachine &operator=(const PrivateMachine &) = delete;

  bool ok() const { return ok_; }
  const std::string &root() const { return root_; }
  std::string home() const { return root_ + "/home"; }
  std::string sysroot() const { return root_ + "/root"; }
  std::string tmp() const { return root_ + "/tmp"; }
  std::string package() const { return sysroot() + kPackage; }

  // Makes link point at the target folder, replacing what was there; an empty
  // target only removes it.
  static void Link(const std::string &link, const std::string &target) {
    std::error_code error;
    std::filesystem::remove_all(link, error);
    if (target.empty()) return;
    std::filesystem::create_directory_symlink(target, link, error);
    if (error) ADD_FAILURE() << "cannot link " << link << " to " << target << ": " << error.message();
  }

 private:
  void Set(const char *name, const std::string &value) {
    const char *old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  std::string root_;
  bool ok_ = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One private machine for the whole test program; ready runs once it is set
// up (e.g. to make a stand-in bundle inside it).
class PrivateMachineEnvironment : public ::testing::Environment {
 public:
  explicit PrivateMachineEnvironment(PrivateMachineOptions options,
                                     std::function<void(PrivateMachine &)> ready = {})
      : options_(std::move(options)), ready_(std::move(ready)) {}

  void SetUp() override {
    machine_ = std::make_unique<PrivateMachine>(options_);
    Current() = machine_.get();
    ASSERT_TRUE(machine_->ok());
    if (ready_) ready_(*machine_);
  }
  void TearDown() override {
    Current() = nullptr;
    machine_.reset();
  }

  // The program's machine while the tests run (NULL before and after).
  static PrivateMachine *&Current() {
    static PrivateMachine *current = nullptr;
    return current;
  }

 private:
  PrivateMachineOptions options_;
  std::function<void(PrivateMachine &)> ready_;
  std::unique_ptr<PrivateMachine> machine_;
};

inline ::testing::Environment *RegisterPrivateMachine(PrivateMachineOptions options,
                                                     std::function<void(PrivateMachine &)> ready = {}) {
  return ::testing::AddGlobalTestEnvironment(new PrivateMachineEnvironment(std::move(options), std::move(ready)));
}

}  // namespace tessaro::testsupport
