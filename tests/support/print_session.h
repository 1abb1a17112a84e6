// A print session of a test: the queue (name, PPD file, device URI) as the
// print dialog opens it, released with the object, and the ticket's PPD
// dictionary as the panels read and write it.
//
//   PrintSession session({.ppd = DataDir() + "/full.ppd"});
//   EXPECT_EQ(session.Ticket("Staple"), "One");
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cf_ref.h"
#include "printing.h"
#include "support/cf_text.h"
#include "store/ticket_access.h"

namespace tessaro::testsupport {

struct PrintSessionOptions {
  std::string queue = "Office";
  std::string ppd{};        // a PPD file; none when empty
  std::string deviceURI{};  // none when empty
};

class PrintSession {
 public:
  explicit PrintSession(const PrintSessionOptions &options = {}) {
    auto text = [](const std::string &s) { return s.empty() ? CFRef<CFStringRef>() : OwnedString(s); };
    auto queue = text(options.queue), ppd = text(options.ppd), uri = text(options.deviceURI);
    EXPECT_EQ(PMSessionCreateForQueue(queue.get(), ppd.get(), uri.get(), &session_), 0)
        << "session for " << options.queue << " on " << (options.ppd.empty() ? "no PPD" : options.ppd);
  }
  ~PrintSession() {
    if (session_) PMRelease(session_);
  }
  PrintSession(const PrintSession &) = delete;
  PrintSession &operator=(const PrintSession &) = delete;

  PMPrintSession get() const { return session_; }
  operator PMPrintSession() const { return session_; }
  ppd_file_t *ppd() const {
    ppd_file_t *ppd = nullptr;
    GetPPDReference(session_, &ppd);
    return ppd;
  }
  // The ticket's PPD dictionary (not owned), NULL without.
  CFMutableDictionaryRef PPDDict() const { return GetPPDDict(session_); }

  // The entry of the ticket's PPD dictionary as UTF-8: "<none>" when absent,
  // "<not a string>" for another type, "<no dictionary>" without one.
  std::string Ticket(const char *keyword) const {
    CFMutableDictionaryRef dict = PPDDict();
    if (dict == nullptr) return "<no dictionary>";
    CFTypeRef value = CFDictionaryGetValue(dict, OwnedString(keyword).get());
    if (value == nullptr) return "<none>";
    if (CFGetTypeID(value) != CFStringGetTypeID()) return "<not a string>";
    return ToUTF8(value);
  }
  // Sets the entry; a NULL value removes it.
  void SetTicket(const char *keyword, const char *value) const {
    CFMutableDictionaryRef dict = PPDDict();
    ASSERT_NE(dict, nullptr);
    auto key = OwnedString(keyword);
    if (value == nullptr) {
      CFDictionaryRemoveValue(dict, key.get());
      return;
    }
    CFDictionarySetValue(dict, key.get(), OwnedString(value).get());
  }

 private:
  PMPrintSession session_ = nullptr;
};

}  // namespace tessaro::testsupport
