/*
 * Sets up what the controls' tests run on: a machine environment registered during static
 * initialisation, sessions on a PPD given by file name, and a window that stacks controls
 * downwards. Session only turns its name into a path and then works on the marks of the base
 * class's PPD. TestWindow owns its window and moves next_top_ on with each Add. PrivateRoot asks
 * the current environment, and UseCoreStrings hands that root on.
 */
#include "controls_test_support.h"

#include <cups/ppd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/pde_core.h"
#include "pde.h"
#include "store/ticket_access.h"
#include "support/core_panel.h"
#include "support/private_machine.h"
#include "cf_ref.h"

namespace controlstest {

namespace {

// Every test runs with its own HOME, TESSARO_SYSROOT and TMPDIR.
const ::testing::Environment *const kMachine = tessaro::testsupport::RegisterPrivateMachine({.name = "controls-test"});

}  // namespace

std::string DataDir() { return CONTROLS_TEST_DATA_DIR; }
std::string PrivateRoot() { return tessaro::testsupport::PrivateMachineEnvironment::Current()->root(); }

// A null name becomes an empty path, not the data folder itself.
Session::Session(const char *ppdName)
    : PrintSession({.ppd = ppdName ? DataDir() + "/" + ppdName : std::string()}) {}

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
  // Advanced before the control is created, so a failed one still uses up its place. Heights of 20
  // give tops 10, 40 and 70.
  next_top_ = static_cast<short>(next_top_ + height + 10);
  ControlRef control = nullptr;
  EXPECT_EQ(TessaroCreateControl(window_, kind, &bounds, &control), 0);
  ControlID cid = {'TSCt', id};
  SetControlID(control, &cid);
  return control;
}

void UseCoreStrings(const char *key, const char *value) {
  static bool done = false;
  // Later calls end here: the first key and value stay, whatever is passed.
  if (done) return;
  done = true;
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Controls";
  bundle.factory = "0E7C5A52-2B5D-4C8E-9D41-6A4F0B7C9E21";
  bundle.files = {{"English.lproj/Core.strings",
                   tessaro::testsupport::PlistDocument(std::string("<dict><key>") + key + "</key><string>" + value +
                                                       "</string></dict>")}};
  tessaro::testsupport::UseBundleWithCore(bundle, PrivateRoot(), "Controls");
}

}  // namespace controlstest
