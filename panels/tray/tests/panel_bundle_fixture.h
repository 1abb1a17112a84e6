// A print dialog for the Tray and Cover bundles' tests: a private machine
// with the model package's lists, a queue per sample PPD, and the panel's
// section of the customization list to edit.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "coreservices.h"
#include "pde_host.h"
#include "support/private_machine.h"

namespace panelbundle {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

// Finds the value in "key=value" entries; the first match wins. Including the "=" in the prefix
// keeps "CarbonCopyTray" from matching "CarbonCopyTray1=True". The fallback text tells a missing
// key from an empty value.
inline std::string Entry(const std::vector<std::string> &entries, const std::string &key) {
  for (const auto &e : entries)
    if (e.rfind(key + "=", 0) == 0) return e.substr(key.size() + 1);
  return "<absent>";
}

// The ticket's PPD dictionary of the dialog's session (not owned), NULL without.
inline CFMutableDictionaryRef TicketOf(const PrintDialog &dialog) {
  // The session stores the ticket as a number holding its handle. The checks run left to right, so
  // the type is known before the cast and the handle is filled before it is looked up.
  CFTypeRef number = nullptr;
  SInt32 handle = 0;
  CFMutableDictionaryRef dict = nullptr;
  if (PMSessionGetDataFromSession(dialog.session(), kPMPrintSettingsTicketKey, &number) != 0 || !number ||
      CFGetTypeID(number) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle) ||
      PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict) != 0)
    return nullptr;
  return dict;
}

// A derived fixture must set bundle_ before Loaded and section_ before EditSection is called
// without a name. SetUp and TearDown may be repeated within a test to start again with a fresh
// machine.
class PanelBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<PrivateMachine>(PrivateMachineOptions{
        .name = "panel-bundle", .modelSource = PANEL_MODEL_DIR, .linkFromModel = {"Icons", "Pict"}, .makePackage = true});
    ASSERT_TRUE(machine_->ok());
    // Copied, not linked like the folders above, so that EditSection changes the private package
    // and leaves the model's lists alone.
    fs::copy(std::string(PANEL_MODEL_DIR) + "/Plist", machine_->package() + "/Plist", fs::copy_options::recursive);
    // Tests may change the version, so each setup puts it back.
    TessaroSetSystemVersion(0x1058);
  }
  void TearDown() override { machine_.reset(); }

  std::string Ppd(const std::string &model) { return std::string(PANEL_MODEL_DIR) + "/TESSARO_veltra_" + model + ".ppd"; }

  // Rewrites a section of the customization list.
  void EditSection(const std::function<void(CFMutableDictionaryRef)> &edit, CFStringRef name = nullptr) {
    std::string path = machine_->package() + "/Plist/PDECustomize.plist";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), CFIndex(bytes.size()));
    // Mutable containers and leaves let edit change nested dictionaries in place.
    CFPropertyListRef root =
        CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr);
    CFRelease(data);
    ASSERT_NE(root, nullptr);
    // The section is borrowed from root, so edit must not release or keep it. The name must exist
    // in the list.
    edit((CFMutableDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)root, name ? name : section_));
    CFDataRef out = CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(root);
    // The new bytes are complete before the old file is truncated.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(CFDataGetBytePtr(out)), CFDataGetLength(out));
    CFRelease(out);
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result. The pointer is null
  // when creation fails, so callers check it; a failed panel load still returns the dialog.
  std::unique_ptr<PrintDialog> Loaded(const std::string &model) {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create({"Office", Ppd(model), "lpd://127.0.0.1/queue"}, &dialog), 0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(bundle_), 0);
    }
    return dialog;
  }

  std::unique_ptr<PrivateMachine> machine_;
  std::string bundle_;
  CFStringRef section_ = nullptr;
};

}  // namespace panelbundle
