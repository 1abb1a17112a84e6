// Sets environment variables for one test and puts the old values back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class EnvGuard {
 public:
  ~EnvGuard() {
    for (const auto &[name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void Set(const char *name, const char *value) {
    // Only the first Set of a name records the old value. A second one would otherwise save the
    // test's own value and restore that.
    if (!saved_.count(name)) {
      const char *old = getenv(name);
      // nullopt stands for "was unset", which the destructor must tell apart from "was empty".
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A private folder, removed at the end.
class TempFolder {
 public:
  // mkdtemp writes the final name into its argument, hence a writable array and not a literal. The
  // path is empty if it fails.
  TempFolder() {
    char tmpl[] = "/tmp/coreservices-test-XXXXXX";
    const char *p = mkdtemp(tmpl);
    path_ = p ? p : "";
  }
  ~TempFolder() {
    // With an error code, a failed removal does not throw, which in a destructor would end the
    // test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};
