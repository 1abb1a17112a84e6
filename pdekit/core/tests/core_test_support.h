// Shared pieces of the core's tests: a private machine (HOME, TESSARO_SYSROOT
// and TMPDIR in a temporary folder) with the model package's customization
// list and a queue, property-list files, and bundle folders.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "support/private_machine.h"

namespace coretest {

// Set by CMake.
std::string SourceDataDir();      // pdekit/core/tests/data
std::string CoreResourcesDir();   // pdekit/core/resources
std::string FixtureBundlePath();  // the built Fixture.plugin

// A property list built from a small description, for the files tests write.
CFPropertyListRef Plist(const char *xmlBody);  // the <plist> body, e.g. "<dict>...</dict>"
bool WritePlist(const std::string &path, CFPropertyListRef plist);
bool WriteXmlPlist(const std::string &path, const char *xmlBody);
// The file's dictionary (new reference) or NULL.
CFDictionaryRef ReadPlistDictionary(const std::string &path);

bool WriteFile(const std::string &path, const std::string &content);
std::string ReadFile(const std::string &path);
bool MakeDirs(const std::string &path);
void RemoveTree(const std::string &path);
bool CopyTree(const std::string &from, const std::string &to);

CFStringRef Str(const std::string &utf8);  // new reference

// A private machine for one test. The model package's customization list
// enables the panel "Fixture"; the queue's PPD is the fixture PPD.
class Machine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::optional<tessaro::testsupport::PrivateMachine> machine_;
  std::string root_;  // the machine's folders
  std::string home_;
  std::string sysroot_;
  std::string tmp_;
  std::string queue_ = "Office";
  std::string ppdPath_;  // sysroot/etc/cups/ppd/Office.ppd

  std::string PlistFolder() const;  // the model package's Plist folder
  std::string IconFolder() const;
  std::string UserListPath() const;  // the queue's user preference list for V380
  // Replaces the customization list; xmlBody is the root dictionary's content.
  void WriteCustomization(const char *rootDictBody);
  // A PPD like the fixture with other Manufacturer / ModelName lines.
  std::string WritePPD(const std::string &name, const std::string &manufacturer,
                       const std::string &model);
};

}  // namespace coretest
