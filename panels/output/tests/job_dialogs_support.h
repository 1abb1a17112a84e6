// The Output plug-in brought up as the print dialog does, with the shipped
// nib and strings of the built bundle, for the job-option dialogs' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "appkit.h"
#include "appkit_user.h"
#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_plugin.h"
#include "output_test_support.h"
#include "store/store.h"

namespace output_test {

// Sets a string (or removes it, for NULL) in a list file.
inline void SetListValues(const std::string &path, std::initializer_list<std::pair<const char *, CFTypeRef>> values) {
  CFDictionaryRef old = ReadList(path);
  CFMutableDictionaryRef d =
      old ? CFDictionaryCreateMutableCopy(nullptr, 0, old)
          : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (old) CFRelease(old);
  for (auto &[key, value] : values) {
    CFStringRef k = Str(key);
    if (value)
      CFDictionarySetValue(d, k, value);
    else
      CFDictionaryRemoveValue(d, k);
    CFRelease(k);
  }
  WriteList(path, d);
  CFRelease(d);
}

// The Output section of the private package's customization list, edited.
inline void EditOutputSection(const PrivateMachine &m, const std::function<void(CFMutableDictionaryRef)> &edit) {
  std::string path = m.package() + "/Plist/PDECustomize.plist";
  CFDictionaryRef original = ReadList(path);
  ASSERT_NE(original, nullptr);
  CFMutableDictionaryRef root = CFDictionaryCreateMutableCopy(nullptr, 0, original);
  CFMutableDictionaryRef output = CFDictionaryCreateMutableCopy(
      nullptr, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(original, CFSTR("Output"))));
  edit(output);
  CFDictionarySetValue(root, CFSTR("Output"), output);
  WriteList(path, root);
  CFRelease(output);
  CFRelease(root);
  CFRelease(original);
}

// Output/<kind> := {"DialogType": variant} (other entries of the kind kept).
inline void ChooseVariant(const PrivateMachine &m, const char *kind, const char *variant) {
  EditOutputSection(m, [&](CFMutableDictionaryRef output) {
    CFStringRef k = Str(kind), v = Str(variant);
    CFDictionaryRef old = static_cast<CFDictionaryRef>(CFDictionaryGetValue(output, k));
    CFMutableDictionaryRef section =
        old ? CFDictionaryCreateMutableCopy(nullptr, 0, old)
            : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(section, CFSTR("DialogType"), v);
    CFDictionarySetValue(output, k, section);
    CFRelease(section), CFRelease(k), CFRelease(v);
  });
}

// A print dialog with the Output panel for one queue.
class OutputDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuiltBundle());
    // No device request from these tests: they run outside the private
    // network namespace.
    std::string path = machine.package() + "/Plist/PDECustomize.plist";
    CFDictionaryRef list = ReadList(path);
    ASSERT_NE(list, nullptr);
    CFMutableDictionaryRef root = CFDictionaryCreateMutableCopy(nullptr, 0, list);
    CFDictionaryRef off = OneEntry(CFSTR("EntryType"), CFSTR("Disable"));
    CFDictionarySetValue(root, CFSTR("LinkAPI"), off);
    WriteList(path, root);
    CFRelease(off), CFRelease(root), CFRelease(list);
  }
  void TearDown() override {
    if (plugin) plugin->Stop();
    plugin.reset();
    session.reset();
  }
  // Starts the plug-in (after the test has set up lists and sections).
  void Start() {
    session = std::make_unique<Session>(model_);
    plugin = std::make_unique<OutputPlugin>();
    std::string error;
    ASSERT_TRUE(plugin->Start(BuiltBundle(), session->session, &error)) << error;
    std::string restoreError;
    ASSERT_TRUE(plugin->RestoreValues(&restoreError)) << restoreError;
  }
  template <typename T>
  T *Dialog(const char *kind) {
    CFStringRef k = Str(kind);
    TSView *view = plugin->ViewOfKind(k);
    CFRelease(k);
    return dynamic_cast<T *>(view);
  }
  TSSessionRef S() const { return session->session; }
  CFMutableDictionaryRef Ticket() const { return GetPPDDict(session->session); }
  void SetTicket(const char *key, const char *value) {
    CFStringRef k = Str(key);
    if (value) {
      CFStringRef v = Str(value);
      CFDictionarySetValue(Ticket(), k, v);
      CFRelease(v);
    } else {
      CFDictionaryRemoveValue(Ticket(), k);
    }
    CFRelease(k);
  }
  std::string TicketText(const char *key) const {
    CFStringRef k = Str(key);
    std::string t = tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), k));
    CFRelease(k);
    return t;
  }
  bool TicketHas(const char *key) const {
    CFStringRef k = Str(key);
    bool has = CFDictionaryContainsKey(Ticket(), k);
    CFRelease(k);
    return has;
  }
  // The clear text of an enciphered ticket value ("<none>" when absent).
  std::string TicketSecret(const char *key) const {
    CFStringRef k = Str(key);
    CFTypeRef v = CFDictionaryGetValue(Ticket(), k);
    std::string text = "<none>";
    if (v) {
      CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(k, static_cast<CFStringRef>(v), nullptr, S());
      text = tessaro::ToUTF8(clear);
      if (clear) CFRelease(clear);
    }
    CFRelease(k);
    return text;
  }
  // The administrator's policies, as the administrator dialogs write them.
  void SetPolicies(std::initializer_list<std::pair<const char *, const char *>> policies) {
    for (auto &[key, value] : policies) {
      CFStringRef v = value ? Str(value) : nullptr;
      SetListValues(AdminListPath(machine, model_), {{key, v}});
      if (v) CFRelease(v);
    }
  }
  // The summary lines of one dialog, as label: value.
  std::vector<std::string> SummaryOf(TSSubWindow *dialog) {
    CFMutableArrayRef labels = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFMutableArrayRef values = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    dialog->summary(labels, values, NO);
    std::vector<std::string> lines;
    for (CFIndex i = 0; i < CFArrayGetCount(labels) && i < CFArrayGetCount(values); ++i)
      lines.push_back(tessaro::ToUTF8(CFArrayGetValueAtIndex(labels, i)) + ": " +
                      tessaro::ToUTF8(CFArrayGetValueAtIndex(values, i)));
    CFRelease(labels);
    CFRelease(values);
    return lines;
  }

  PrivateMachine machine{MachineOptions()};
  std::string model_ = "V380";
  std::unique_ptr<Session> session;
  std::unique_ptr<OutputPlugin> plugin;
};

}  // namespace output_test
