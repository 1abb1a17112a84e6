#include "dialogs_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin.h"
#include "support/core_panel.h"
#include "cf_ref.h"

namespace fs = std::filesystem;

namespace dialogstest {

namespace {

#define kTestBundleID "jp.tessaro.test.Dialogs"
#define kTestFactoryID "0C7C5C2A-5D1E-4B8E-9E43-6F1C2B9D7A21"


void WriteText(const std::string &path, const std::string &text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The body goes in unescaped, so it must already be well-formed XML, with an ampersand written as
// an entity.
std::string PlistXML(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// One bundle for the whole program, as a panel has: the core's resources and
// the tests' nib. The core finds it through the identity its factory got.
const ::testing::Environment *const kEnvironment = tessaro::testsupport::RegisterCoreBundle("Fixture", [] {
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Dialogs";
  bundle.identifier = kTestBundleID;
  bundle.factory = kTestFactoryID;
  bundle.resourcesFrom = PDEKIT_CORE_RESOURCES_DIR;
  bundle.copies = {{"DialogsTest.nib.plist", PDEKIT_DIALOGS_TEST_DATA_DIR "/DialogsTest.nib.plist"}};
  return bundle;
});

}  // namespace

CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

void Machine::SetUp() {
  machine_.emplace(tessaro::testsupport::PrivateMachineOptions{
      .name = "pdekit-dialogs",
      .sysrootFolders = {"Library/Preferences", "Library/Printers/TESSARO/V380/Plist"}});
  ASSERT_TRUE(machine_->ok());
  root_ = machine_->root();
  home_ = machine_->home();
  sysroot_ = machine_->sysroot();
  tmp_ = machine_->tmp();
  WriteCustomization("<key>Fixture</key><dict><key>Enable</key><true/></dict>");

  // Counted before the print dialog opens, so a test sees this count plus one while only that
  // dialog is up, and TearDown expects exactly this count again.
  baseWindows_ = TessaroGetWindowCount();
  Rect bounds = {100, 200, 600, 900};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &printDialog_), 0);
  ShowWindow(printDialog_);
  context_ = AddContext(nullptr);
  ASSERT_NE(context_, nullptr);
  session_ = context_->session;
}

// A null session makes a new one for the queue, which the fixture then owns; a session passed in
// stays the caller's to release.
PDECoreContext *Machine::AddContext(PMPrintSession session) {
  if (!session) {
    CFStringRef queue = CFSTR("Office");
    if (PMSessionCreateForQueue(queue, nullptr, nullptr, &session) != 0) return nullptr;
    // Recorded before the context is created, so TearDown releases the session even if that
    // creation fails.
    extraSessions_.push_back(session);
  }
  PDECoreContext *c = PDECoreCreateContext(CFSTR("Fixture"), nullptr);
  if (!c) return nullptr;
  c->session = session;
  c->window = printDialog_;
  PDECoreStoreContextSetSession(c->store, session);
  PDECoreStoreContextSetModel(c->store, CFSTR("V380"), 0, 0, 0);
  PDECoreStoreContextSetPrinterID(c->store, CFSTR("Office"));
  extra_.push_back(c);
  return c;
}

// Also runs when an assertion in SetUp failed, hence the check for a null window. Contexts go
// before the sessions they point to.
void Machine::TearDown() {
  for (PDECoreContext *c : extra_) PDECoreReleaseContext(c);
  extra_.clear();
  for (PMPrintSession s : extraSessions_) PMRelease(s);
  extraSessions_.clear();
  if (printDialog_) DisposeWindow(printDialog_);
  EXPECT_EQ(TessaroGetWindowCount(), baseWindows_) << "a window was left behind";
  machine_.reset();
}

void Machine::WriteCustomization(const std::string &rootDictBody) {
  WriteText(sysroot_ + "/Library/Printers/TESSARO/V380/Plist/PDECustomize.plist",
            PlistXML("<dict>" + rootDictBody + "</dict>"));
}

// The model and queue in the file name match those AddContext sets on the store.
std::string Machine::UserListPath() const {
  return home_ + "/Library/Preferences/jp.tessaro.printers.V380.Office.plist";
}

void Machine::WriteUserList(const std::string &rootDictBody) {
  WriteText(UserListPath(), PlistXML("<dict>" + rootDictBody + "</dict>"));
}

CFDictionaryRef Machine::ReadUserList() const {
  std::ifstream in(UserListPath(), std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
  CFPropertyListRef plist = CFPropertyListCreateWithData(kCFAllocatorDefault, data,
                                                         kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(data);
  // A failed parse leaves plist null, which skips this branch and is returned as null below.
  if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

}  // namespace dialogstest
