// The shipped Output panel started in-process for the name-server dialogs:
// the built bundle's nib and strings, the sample customization list (or a
// copy with another name-server variant), the administrator's policies, and
// the panel's dialogs found by kind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "appkit_user.h"
#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_plugin.h"
#include "job_dialogs_support.h"
#include "output_test_support.h"
#include "store/store.h"

namespace output_test {

// A dictionary of string values (the caller releases it).
inline CFMutableDictionaryRef StringDict(const std::map<std::string, std::string> &entries) {
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (auto &[k, v] : entries) {
    CFStringRef key = Str(k), value = Str(v);
    CFDictionarySetValue(d, key, value);
    CFRelease(key), CFRelease(value);
  }
  return d;
}

// Output/<kind>/DialogType := variant, and the Enable switches of entries
// of the kind's dictionary.
inline void ChooseVariant(const PrivateMachine &m, const std::string &kind, const std::string &variant,
                          const std::map<std::string, bool> &enables) {
  ChooseVariant(m, kind.c_str(), variant.c_str());
  if (enables.empty()) return;
  EditOutputSection(m, [&](CFMutableDictionaryRef output) {
    CFStringRef k = Str(kind);
    CFMutableDictionaryRef section =
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(output, k)));
    for (auto &[key, on] : enables) {
      CFStringRef ek = Str(key);
      CFTypeRef entry = CFDictionaryGetValue(section, ek);
      CFMutableDictionaryRef e = entry ? CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(entry))
                                       : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks);
      CFDictionarySetValue(e, CFSTR("Enable"), on ? kCFBooleanTrue : kCFBooleanFalse);
      CFDictionarySetValue(section, ek, e);
      CFRelease(e), CFRelease(ek);
    }
    CFDictionarySetValue(output, k, section);
    CFRelease(section), CFRelease(k);
  });
}

// The customization list's "LinkAPI" entry type: tests outside the private
// network namespace switch the web-service client off.
inline void SetLinkAPI(const PrivateMachine &m, const std::string &entryType) {
  std::string path = m.package() + "/Plist/PDECustomize.plist";
  CFDictionaryRef list = ReadList(path);
  ASSERT_NE(list, nullptr);
  CFMutableDictionaryRef root = CFDictionaryCreateMutableCopy(nullptr, 0, list);
  CFRelease(list);
  CFMutableDictionaryRef link = StringDict({{"EntryType", entryType}});
  CFDictionarySetValue(root, CFSTR("LinkAPI"), link);
  WriteList(path, root);
  CFRelease(link), CFRelease(root);
}

// A queue with the kind's variant, the administrator's policies and the
// web-service client off (no device outside the private network namespace).
inline void PrepareQueue(const PrivateMachine &m, const std::string &kind, const std::string &variant,
                         const std::map<std::string, std::string> &admin,
                         const std::map<std::string, bool> &enables = {}) {
  SetLinkAPI(m, "Disable");
  ChooseVariant(m, kind, variant, enables);
  CFMutableDictionaryRef list = StringDict(admin);
  WriteList(AdminListPath(m), list);
  CFRelease(list);
}

// The panel as the print dialog runs it, for one queue.
struct RunningPanel {
  std::unique_ptr<OutputPlugin> plugin = std::make_unique<OutputPlugin>();
  std::string error;
  bool ok = false;
  explicit RunningPanel(TSSessionRef session) { ok = plugin->Start(BuiltBundle(), session, &error); }
  ~RunningPanel() { plugin->Stop(); }
  template <typename T>
  T *Dialog(const char *kind) {
    CFStringRef k = Str(kind);
    T *d = dynamic_cast<T *>(plugin->ViewOfKind(k));
    CFRelease(k);
    return d;
  }
};

// The ticket's value for the key, decoded when it is enciphered.
inline std::string TicketText(TSSessionRef session, const char *key, bool decode = false) {
  CFMutableDictionaryRef ticket = GetPPDDict(session);
  CFStringRef k = Str(key);
  CFTypeRef v = ticket ? CFDictionaryGetValue(ticket, k) : nullptr;
  std::string out;
  if (v && decode && CFGetTypeID(v) == CFStringGetTypeID()) {
    CFStringRef clear = MyCreateCopyKeyValueArgument(k, static_cast<CFStringRef>(v), session);
    out = tessaro::ToUTF8(clear);
    if (clear) CFRelease(clear);
  } else {
    out = v ? tessaro::ToUTF8(v) : "<none>";
  }
  CFRelease(k);
  return out;
}

// The dialog's summary lines as the framework makes them, "label: value".
inline std::vector<std::string> SummaryLines(TSSubWindow *view, BOOL indent) {
  CFMutableArrayRef labels = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef values = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  view->summary(labels, values, indent);
  std::vector<std::string> lines;
  for (CFIndex i = 0; i < CFArrayGetCount(labels) && i < CFArrayGetCount(values); ++i)
    lines.push_back(tessaro::ToUTF8(CFArrayGetValueAtIndex(labels, i)) + ": " +
                    tessaro::ToUTF8(CFArrayGetValueAtIndex(values, i)));
  CFRelease(labels), CFRelease(values);
  return lines;
}

}  // namespace output_test
