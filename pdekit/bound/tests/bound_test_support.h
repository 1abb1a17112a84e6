// A private machine for the bound-control tests: HOME, TESSARO_SYSROOT and
// TMPDIR in a fresh temporary folder holding the model's customization list;
// a stand-in panel bundle whose strings table "Core" has the text messages;
// print sessions on the model's or the tests' PPD; a window with controls
// signed 'TSFn'; and an owner that records every change callback.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bound/control_data.h"
#include "cf_ref.h"
#include "scripted_user.h"
#include "support/cf_text.h"
#include "support/print_session.h"

namespace boundtest {

inline constexpr OSType kSignature = TESSARO_FOURCC('T', 'S', 'F', 'n');

using tessaro::testsupport::Shown;

CFStringRef NewString(const std::string &utf8);

// The entry section/dialog/item of the model's customization list (new
// reference, NULL when missing); item empty: the dialog's dictionary.
CFDictionaryRef CopyModelEntry(const char *section, const char *dialog, const char *item);
// A dictionary from the body of an XML property list's root <dict>.
CFDictionaryRef NewDictionary(const std::string &dictBody);

// A session for the queue "Office" on a PPD: "model" is the model's V380
// PPD, any other name a file of tests/data, NULL none.
class Session : public tessaro::testsupport::PrintSession {
 public:
  explicit Session(const char *ppd);
};

class TestWindow {
 public:
  TestWindow();
  ~TestWindow();
  TestWindow(const TestWindow &) = delete;
  TestWindow &operator=(const TestWindow &) = delete;
  WindowRef get() const { return window_; }
  // A control of the kind with id {'TSFn', id}, below the previous one.
  ControlRef Add(OSType kind, SInt32 id);
  // A pop-up with a menu of n items.
  ControlRef AddPopup(SInt32 id, SInt32 items);
  // A radio group holding n radio buttons.
  ControlRef AddRadioGroup(SInt32 id, SInt32 buttons);
  tessaro::carbon::Window user() const { return tessaro::carbon::Window(window_, kSignature); }
  // Disposes of the window now (the destructor then does nothing).
  void Dispose();

 private:
  WindowRef window_ = nullptr;
  short top_ = 10;
};

// An owner as a pane is one: every change is read into the record and
// written into the ticket (choices through UpdateTicketWithPDEControl, an
// edit field's text as it is, under the record's key).
struct Owner {
  PMPrintSession session = nullptr;
  CFStringRef textKey = nullptr;  // the edit field's ticket key
  struct Change {
    SInt32 value;
    std::string text;
    EventClass eventClass;
    EventKind eventKind;
    WindowRef window;
  };
  std::vector<Change> changes;
  // Run once on the next change (e.g. close the window), then cleared.
  void (*onChange)(Owner *, PDEControlData *) = nullptr;
  void *context = nullptr;

  static OSStatus Callback(void *userData, WindowRef window, PDEControlData *record, EventRef event,
                           SInt32 reserved);
};

// Makes the core's bundle a private one whose table "Core" holds the text
// messages (once per program).
void UseCoreStrings();

}  // namespace boundtest
