/*
 * Builds what the bound-control tests run on: a private machine, property-list dictionaries, print
 * sessions, a window with controls, and an owner that answers changes. A test fills a record, adds
 * a matching control to a TestWindow and binds the two with Owner::Callback. The scripted user
 * then acts on the window, and each report passes through that callback into the record, the
 * ticket and the owner's log. The private machine is shared by the whole program and must be
 * current before the customization list is read or the core strings are installed. Functions that
 * return a CF object hand a new reference to the caller.
 */
#include "bound_test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pde_core.h"
#include "pde.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "support/core_panel.h"
#include "support/private_machine.h"
#include "cf_ref.h"

namespace boundtest {

namespace {

const tessaro::testsupport::PrivateMachine &Machine() { return *tessaro::testsupport::PrivateMachineEnvironment::Current(); }

// The model's customization list in the private package.
const ::testing::Environment *const kMachine = tessaro::testsupport::RegisterPrivateMachine(
    {.name = "bound-test", .modelSource = BOUND_MODEL_DIR, .copyFromModel = {"Plist/PDECustomize.plist"}});

// Returns a borrowed reference that lives only as long as its parent. A null parent gives null, so
// lookups can be nested without checks between them, and a value of another type counts as
// missing.
CFDictionaryRef Dict(CFDictionaryRef parent, const char *key) {
  if (parent == nullptr) return nullptr;
  auto k = tessaro::CFRef<CFStringRef>::Adopt(NewString(key));
  CFTypeRef v = CFDictionaryGetValue(parent, k.get());
  return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}

}  // namespace

CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

CFDictionaryRef CopyModelEntry(const char *section, const char *dialog, const char *item) {
  auto name = tessaro::CFRef<CFStringRef>::Adopt(NewString(section));
  auto root = tessaro::CFRef<CFDictionaryRef>::Adopt(MyPListCreateCustomInfoDictionary(CFSTR("V380"), name.get()));
  CFDictionaryRef entry = Dict(Dict(root.get(), dialog), item);
  if (*item == '\0') entry = Dict(root.get(), dialog);
  // The entry belongs to root, which is released on return, so the caller's reference has to be
  // taken here.
  if (entry) CFRetain(entry);
  return entry;
}

CFDictionaryRef NewDictionary(const std::string &dictBody) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dictBody + "</dict></plist>\n";
  auto data = tessaro::CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(xml.data()), static_cast<CFIndex>(xml.size())));
  CFPropertyListRef p = CFPropertyListCreateWithData(kCFAllocatorDefault, data.get(), 0, nullptr, nullptr);
  // A body that does not parse fails the test, and the caller gets null.
  EXPECT_NE(p, nullptr) << dictBody;
  return static_cast<CFDictionaryRef>(p);
}

namespace {
std::string SessionPPD(const char *ppd) {
  if (!ppd) return "";
  return std::string(ppd) == "model" ? std::string(BOUND_MODEL_DIR) + "/TESSARO_veltra_V380.ppd"
                                     : std::string(BOUND_TEST_DATA_DIR) + "/" + ppd;
}
}  // namespace

Session::Session(const char *ppd) : PrintSession({.ppd = SessionPPD(ppd)}) {}

TestWindow::TestWindow() {
  Rect bounds = {100, 100, 800, 700};
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window_), 0);
  ShowWindow(window_);  // the scripted user acts only on shown windows
}

TestWindow::~TestWindow() { Dispose(); }

void TestWindow::Dispose() {
  if (window_) DisposeWindow(window_);
  // Cleared so that a second call does nothing: a test may dispose of the window from a callback
  // and the destructor still calls this.
  window_ = nullptr;
}

ControlRef TestWindow::Add(OSType kind, SInt32 id) {
  Rect bounds = {top_, 10, static_cast<short>(top_ + 20), 300};
  // Controls are 20 high and start 30 apart, at 10, 40, 70 and so on, so they never overlap.
  top_ = static_cast<short>(top_ + 30);
  ControlRef control = nullptr;
  EXPECT_EQ(TessaroCreateControl(window_, kind, &bounds, &control), 0);
  ControlID cid = {kSignature, id};
  SetControlID(control, &cid);
  return control;
}

ControlRef TestWindow::AddPopup(SInt32 id, SInt32 items) {
  ControlRef popup = Add(kControlKindPopupButton, id);
  MenuRef menu = nullptr;
  CreateNewMenu(static_cast<MenuID>(id), 0, &menu);
  for (SInt32 i = 1; i <= items; ++i) {
    auto title = tessaro::CFRef<CFStringRef>::Adopt(NewString("Item " + std::to_string(i)));
    AppendMenuItemTextWithCFString(menu, title.get(), 0, 0, nullptr);
  }
  // The menu is filled before it is attached, and the creation reference is given up afterwards.
  // Values run from 1 to items, as menu items do.
  SetControlPopupMenuHandle(popup, menu);
  ReleaseMenu(menu);
  SetControl32BitMinimum(popup, 1);
  SetControl32BitMaximum(popup, items);
  return popup;
}

ControlRef TestWindow::AddRadioGroup(SInt32 id, SInt32 buttons) {
  ControlRef group = Add(kControlKindRadioGroup, id);
  for (SInt32 i = 1; i <= buttons; ++i) {
    // Buttons of group 100 get the ids 1001, 1002 and so on. Groups with neighbouring ids stay
    // apart up to ten buttons each.
    ControlRef button = Add(kControlKindRadioButton, id * 10 + i);
    EmbedControl(button, group);
  }
  SetControl32BitMaximum(group, buttons);
  return group;
}

OSStatus Owner::Callback(void *userData, WindowRef window, PDEControlData *record, EventRef event,
                         SInt32 reserved) {
  EXPECT_EQ(reserved, 0);
  Owner *owner = static_cast<Owner *>(userData);
  // Reads the control into the record first; the ticket update and the log below both use the
  // record.
  PDEControlDataUpdateSetting(record);
  if (record->kind == kControlKindEditUnicodeText) {
    if (owner->textKey && record->text)
      CFDictionarySetValue(
          GetPPDDict(owner->session), owner->textKey,
          tessaro::CFRef<CFStringRef>::Adopt(CFStringCreateCopy(kCFAllocatorDefault, record->text)).get());
  } else {
    UpdateTicketWithPDEControl(owner->session, record);
  }
  // Logged before onChange runs, because that action may close the window and unbind the record.
  // Without an event, class and kind are logged as 0.
  owner->changes.push_back({record->value, record->text ? Shown(record->text) : std::string(),
                            event ? GetEventClass(event) : 0, event ? GetEventKind(event) : 0, window});
  if (auto act = owner->onChange) {
    // Cleared before the call, so a change reported while the action runs does not start it again.
    owner->onChange = nullptr;
    act(owner, record);
  }
  return noErr;
}

void UseCoreStrings() {
  static bool done = false;
  if (done) return;
  done = true;
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Bound";
  bundle.factory = "5B0C2E7A-4D19-4E62-8F3B-1C7A9D2E6F40";
  // "TextMinLengthAlert" is left out on purpose, and "TextMaxLengthAlert"
  // has a translation whose conversions do not fit its arguments.
  bundle.files = {{"English.lproj/Core.strings",
                   tessaro::testsupport::PlistDocument(
                       "<dict><key>TextLengthAlert</key><string>Enter the %@.</string>"
                       "<key>TextMaxLengthAlert</key><string>The %@ may have at most %@ characters.</string>"
                       "<key>InputRangeAlert</key><string>Enter a %@ from %d to %d.</string>"
                       "<key>IllegalTextAlert</key><string>The %@ \"%@\" contains \"%@\", which cannot be "
                       "used.</string></dict>")}};
  // Needs the private machine's root, so this can be called only while that machine is current.
  tessaro::testsupport::UseBundleWithCore(bundle, Machine().root(), "Finishing");
}

}  // namespace boundtest
