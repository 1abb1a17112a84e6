#include "controls_test_support.h"

#include <cups/ppd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pde_core.h"
#include "pde.h"
#include "store/ticket_access.h"
#include "support/private_machine.h"

namespace controlstest {

namespace {

// Every test runs with its own HOME, TESSARO_SYSROOT and TMPDIR.
const ::testing::Environment *const kMachine = tessaro::testsupport::RegisterPrivateMachine({.name = "controls-test"});

CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

}  // namespace

std::string DataDir() { return CONTROLS_TEST_DATA_DIR; }
std::string PrivateRoot() { return tessaro::testsupport::PrivateMachineEnvironment::Current()->root(); }

std::string Utf8(CFStringRef s) {
  if (s == nullptr) return "<NULL>";
  char buffer[4096];
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
  return buffer;
}

Str::Str(const char *utf8) : ref_(utf8 ? NewString(utf8) : nullptr) {}
Str Str::Adopt(CFStringRef owned) {
  Str s;
  s.ref_ = owned;
  return s;
}
Str::~Str() {
  if (ref_) CFRelease(ref_);
}

Session::Session(const char *ppdName) {
  CFStringRef path = ppdName ? NewString(DataDir() + "/" + ppdName) : nullptr;
  OSStatus status = PMSessionCreateForQueue(CFSTR("Office"), path, nullptr, &session_);
  if (path) CFRelease(path);
  EXPECT_EQ(status, 0) << "session on " << (ppdName ? ppdName : "no PPD");
}

Session::~Session() {
  if (session_) PMRelease(session_);
}

ppd_file_t *Session::ppd() const {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session_, &ppd);
  return ppd;
}

std::string Session::Ticket(const char *keyword) const {
  CFMutableDictionaryRef dict = GetPPDDict(session_);
  if (dict == nullptr) return "<no dictionary>";
  CFStringRef key = NewString(keyword);
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  CFRelease(key);
  if (value == nullptr) return "<none>";
  if (CFGetTypeID(value) != CFStringGetTypeID()) return "<not a string>";
  return Utf8(static_cast<CFStringRef>(value));
}

std::string Session::Marked(const char *keyword) const {
  ppd_choice_t *choice = ppdFindMarkedChoice(ppd(), keyword);
  return choice ? choice->choice : "";
}

void Session::Mark(const char *keyword, const char *choice) const { ppdMarkOption(ppd(), keyword, choice); }

TestWindow::TestWindow() {
  Rect bounds = {100, 100, 700, 600};
  EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window_), 0);
  ShowWindow(window_);  // the scripted user acts only on shown windows
}

TestWindow::~TestWindow() {
  if (window_) DisposeWindow(window_);
}

ControlRef TestWindow::Add(OSType kind, SInt32 id, short width, short height) {
  Rect bounds = {next_top_, 10, static_cast<short>(next_top_ + height), static_cast<short>(10 + width)};
  next_top_ = static_cast<short>(next_top_ + height + 10);
  ControlRef control = nullptr;
  EXPECT_EQ(TessaroCreateControl(window_, kind, &bounds, &control), 0);
  ControlID cid = {'TSCt', id};
  SetControlID(control, &cid);
  return control;
}

void UseCoreStrings(const char *key, const char *value) {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string bundle = PrivateRoot() + "/Controls.plugin";
  const std::string factory = "0E7C5A52-2B5D-4C8E-9D41-6A4F0B7C9E21";
  std::filesystem::create_directories(bundle + "/Contents/Resources/English.lproj");
  std::ofstream(bundle + "/Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>jp.tessaro.test.Controls</string>"
      << "<key>CFBundleExecutable</key><string>Controls</string>"
      << "<key>CFPlugInFactories</key><dict><key>" << factory << "</key><string>ControlsFactory</string></dict>"
      << "<key>CFPlugInTypes</key><dict><key>" kPMPDEPlugInTypeIDStr "</key><array><string>" << factory
      << "</string></array></dict></dict></plist>\n";
  std::ofstream(bundle + "/Contents/Resources/English.lproj/Core.strings")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" << key
      << "</key><string>" << value << "</string></dict></plist>\n";
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bundle.c_str()), CFIndex(bundle.size()), true);
  CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, url);  // kept for the program's life
  CFRelease(url);
  ASSERT_NE(plugIn, nullptr);
  CFUUIDRef type = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEPlugInTypeIDStr));
  static const PanelCallbackTable kNoOperations = {};
  auto **instance = static_cast<IUnknownVTbl **>(
      CorePluginFactory(kCFAllocatorDefault, type, CFSTR("Controls"), CFSTR("jp.tessaro.test.Controls"), &kNoOperations));
  CFRelease(type);
  ASSERT_NE(instance, nullptr);
  (*instance)->Release(instance);
  ASSERT_NE(PDECoreGetBundle(), nullptr);
}

}  // namespace controlstest
