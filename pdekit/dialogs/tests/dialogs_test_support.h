// A private machine for the dialog tests: HOME, TESSARO_SYSROOT and TMPDIR in
// a fresh temporary folder, the core's bundle identity pointing at a bundle
// folder that carries the core's resources and the tests' nib, a print
// session with its context, and the print dialog's window.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "scripted_user.h"
#include "support/private_machine.h"

namespace dialogstest {

// Signature of the tests' dialog controls.
inline constexpr OSType kTestSignature = TESSARO_FOURCC('T', 'S', 'T', 's');

CFStringRef Str(const std::string &utf8);  // new reference

class Machine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the model's customization list; body is the root dictionary's content.
  void WriteCustomization(const std::string &rootDictBody);
  // Writes the queue's user preference list; body is the root dictionary's content.
  void WriteUserList(const std::string &rootDictBody);
  std::string UserListPath() const;
  // The user preference list's dictionary (new reference), or NULL.
  CFDictionaryRef ReadUserList() const;

  // A second context for another panel of the same print dialog.
  PDECoreContext *AddContext(PMPrintSession session);

  std::optional<tessaro::testsupport::PrivateMachine> machine_;
  std::string root_, home_, sysroot_, tmp_;  // the machine's folders
  PMPrintSession session_ = nullptr;
  PDECoreContext *context_ = nullptr;
  WindowRef printDialog_ = nullptr;
  ItemCount baseWindows_ = 0;

 private:
  std::vector<PDECoreContext *> extra_;
  std::vector<PMPrintSession> extraSessions_;
};

}  // namespace dialogstest
