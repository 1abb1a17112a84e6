// The Output bundle in a print dialog, as the dialog meets it: loaded
// through its principal class, its classes resolved by their run-time names,
// its pane table and keys declared, and its pane drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include "appkit.h"
#include "framework/ts_framework.h"
#include "output_test_support.h"
#include "pde_cocoa.h"
#include "store/store.h"

using namespace output_test;

namespace {

// The run-time class names end in this suffix, so expected names are built as base name plus
// kSuffix. The load line expected from the pdehost program further down spells the suffix out in
// full, so a change here has to be made there too.
const char *const kSuffix = "42AA7ECF_19A7_4231_84F7_95B9868AB038";

// The bundle, loaded once per program (its classes stay registered).
CFBundleRef Bundle() { return BuiltBundle(); }

// Each test starts with the bundle's code loaded and the principal class's name read from its Info
// dictionary. MakePrincipal then turns that name into an object, so the tests reach the plug-in by
// name, as a dialog does, and not by linking to a constructor.
class OutputBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Bundle());
    // Loading has to come before any ClassRegistry lookup, because the bundle's classes are found
    // there only once its code is in the process. A failed ASSERT in SetUp also keeps the test
    // body from running.
    ASSERT_TRUE(CFBundleLoadExecutable(Bundle()));
    principalName = tessaro::ToUTF8(CFBundleGetValueForInfoDictionaryKey(Bundle(), CFSTR("NSPrincipalClass")));
  }
  // The principal class's protocol, from a fresh object (kept in principal).
  pdehost::CocoaPlugIn *MakePrincipal() {
    // The assignment destroys the object of an earlier call, so a plug-in pointer returned before
    // must not be used after calling this again.
    principal = appkit::ClassRegistry::Create(principalName);
    if (!principal) return nullptr;
    // The result is borrowed from principal and must not be deleted. A null answer to the protocol
    // query passes through the cast as null, which the callers assert on.
    return static_cast<pdehost::CocoaPlugIn *>(principal->QueryProtocol(pdehost::kPDEPlugInProtocol));
  }
  // Declared first and therefore destroyed last: principal goes before the private machine whose
  // files it may have read.
  PrivateMachine machine{MachineOptions()};
  std::string principalName;
  std::unique_ptr<appkit::Object> principal;
};

// Walks one panel through a dialog's life for each model: create, initialise, ask for panels,
// restore, change a control, save, draw, summarise, close. The order matters, since controls take
// ticket values at restore and the ticket takes control values at save.
TEST_F(OutputBundle, LoadsThroughItsPrincipalClassForEverySamplePPD) {
  EXPECT_EQ(principalName, std::string("OutputMainPlugin") + kSuffix);
  for (const char *model : {"V380", "V320", "V320s"}) {
    SCOPED_TRACE(model);
    Session s(model);
    pdehost::CocoaPlugIn *plugin = MakePrincipal();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->InitWithBundle(Bundle()));
    std::vector<pdehost::CocoaPanel *> panels = plugin->PanelsForType(pdehost::kPDEPrinterType, {s.session, nullptr});
    // Exactly one panel is expected. When the list comes back empty the reason is kept in
    // LastError, so it is added to the failure text.
    ASSERT_EQ(panels.size(), 1u) << static_cast<TSMainPlugIn *>(principal.get())->LastError();
    pdehost::CocoaPanel *panel = panels[0];
    EXPECT_EQ(panel->PanelName(), "Output");
    // The kind contains V380 for the V320 and V320s as well. It identifies the panel and does not
    // follow the model of the session.
    EXPECT_EQ(panel->PanelKind(), "jp.tessaro.print.pde.V380.Output");
    // Comparing whole vectors makes the order and the number of keys part of the expectation, so a
    // new option key has to be added here at its exact position.
    EXPECT_EQ(panel->SupportedPPDOptionKeys(),
              (std::vector<std::string>{"TSCollate", "Offset", "OutputMethod", "SendEMail", "TSAuthentication",
                                        "TSSection", "SecureName", "SecureKey", "SecureHidePass", "BoxName",
                                        "BoxNumber", "JobNameType", "JobName", "EmailAddress", "UserType",
                                        "UserName", "UserKey", "SectionName", "SectionKey", "CertServerType",
                                        "CertServerNum", "CertDomainName", "CertDeptCode", "CertDeptKey",
                                        "CertServerNames", "NameServerEnable", "NameServerPublic",
                                        "PopupSecureMode", "NameCertServerType"}));

    auto *ts = dynamic_cast<TSPlugin *>(static_cast<TSMainPlugIn *>(principal.get())->Plugin());
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->ClassName(), std::string("OutputPlugin") + kSuffix);
    EXPECT_TRUE(ts->IsKindOfClass(std::string("TSPlugin") + kSuffix));
    // A fatal check, because rows 0 and 20 are indexed below and a shorter table would be read
    // past its end.
    ASSERT_EQ(ts->PaneTable().size(), 21u);
    EXPECT_EQ(tessaro::ToUTF8(ts->PaneTable()[0].kind), "Main");
    EXPECT_EQ(ts->PaneTable()[20].kind, nullptr) << "the detail view's row has no kind";
    ASSERT_NE(ts->MainPane(), nullptr);
    EXPECT_EQ(ts->MainPane()->ClassName(), std::string("OutputMain1MP") + kSuffix);
    EXPECT_TRUE(ts->MainPane()->IsKindOfClass(std::string("TSPaneView") + kSuffix));

    // The pane shows the PPD's output methods and takes the ticket's choices.
    std::string error;
    // The choice has to be in the ticket before RestoreValues, which carries it into the pop-up.
    // The stored key "Secure" then appears under its display title "Secure Print".
    CFDictionarySetValue(GetPPDDict(s.session), CFSTR("OutputMethod"), CFSTR("Secure"));
    ASSERT_TRUE(panel->RestoreValues(&error)) << error;
    appkit::View *pane = panel->PanelView();
    ASSERT_NE(pane, nullptr);
    // Controls are found by tag, and the pdehost commands below use the same numbers: 1002 is the
    // output-method pop-up here and in "TSOp:1002=3".
    auto *method = dynamic_cast<appkit::PopUpButton *>(pane->ViewWithTag(1002));
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->TitleOfSelectedItem(), "Secure Print");
    auto *offset = dynamic_cast<appkit::Button *>(pane->ViewWithTag(1006));
    ASSERT_NE(offset, nullptr);
    // A single click must lead to "True" after saving, so this also relies on the check box being
    // off after the restore.
    offset->PerformClick();
    ASSERT_TRUE(panel->SaveValues(&error)) << error;
    EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(GetPPDDict(s.session), CFSTR("Offset"))), "True");

    // Drawn: the pane's window has ink where its controls are.
    CGImageRef picture = ts->MainPane()->GetWindow()->CreateSnapshot();
    // One UInt32 per pixel, row after row, which is why a pixel is addressed as y * w + x below.
    std::vector<UInt32> pixels = appkit::ImagePixels(picture);
    size_t w = CGImageGetWidth(picture), ink = 0;
    // The rectangle covers x 150 to 369 and y 18 to 41, that is 220 * 24 = 5280 pixels. The limit
    // of 200 asks for about 4% of them to differ from the background, which leaves room for font
    // and theme differences.
    for (size_t y = 18; y < 42; ++y)
      for (size_t x = 150; x < 370; ++x) ink += pixels[y * w + x] != 0xEEEEEEFFu;
    EXPECT_GT(ink, 200u) << "the output-method pop-up is drawn";
    CGImageRelease(picture);

    std::vector<std::pair<std::string, std::string>> summary = panel->Summary();
    // Only the presence of the pair is required, not its position, so further summary lines do not
    // break the test. The value is the display title, not the ticket's "Secure".
    EXPECT_NE(std::find(summary.begin(), summary.end(), std::pair<std::string, std::string>{"Output Method", "Secure Print"}),
              summary.end());
    panel->PrintWindowWillClose(false);
    // The panels were made for s.session, and s ends with this loop round, so the principal object
    // is released while the session still exists.
    principal.reset();
  }
}

// Provokes two refusals by rewriting the private customization list, and checks that each comes
// back as an empty panel list with its own reason in LastError.
TEST_F(OutputBundle, BadNamesAndListsAreRefusedWithTheProblemNamed) {
  // The class names with their suffix resolve; without it, nothing does.
  EXPECT_TRUE(appkit::ClassRegistry::Find(std::string("OutputPlugin") + kSuffix));
  EXPECT_FALSE(appkit::ClassRegistry::Find("OutputPlugin"));
  EXPECT_FALSE(appkit::ClassRegistry::Create("OutputMainPlugin"));

  // A customization list that names a variant the panel does not have.
  std::string list = machine.package() + "/Plist/PDECustomize.plist";
  // Stays unmodified throughout: it is the source of the copies below and is written back at the
  // end.
  CFDictionaryRef original = ReadList(list);
  ASSERT_NE(original, nullptr);
  // Property-list copies made this way are shallow, so the nested "Output" dictionary needs a
  // mutable copy of its own before it can be edited without touching the original.
  CFMutableDictionaryRef edited = CFDictionaryCreateMutableCopy(nullptr, 0, original);
  CFMutableDictionaryRef output =
      CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(CFDictionaryGetValue(original, CFSTR("Output"))));
  const void *k[] = {CFSTR("DialogType")}, *v[] = {CFSTR("7Z")};
  CFDictionaryRef variant = CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(output, CFSTR("SecurePrint"), variant);
  CFDictionarySetValue(edited, CFSTR("Output"), output);
  WriteList(list, edited);
  Session s;
  pdehost::CocoaPlugIn *plugin = MakePrincipal();
  ASSERT_NE(plugin, nullptr);
  plugin->InitWithBundle(Bundle());
  EXPECT_TRUE(plugin->PanelsForType(pdehost::kPDEPrinterType, {s.session, nullptr}).empty());
  // The message must name both the rejected value and the entry it stands in, so that an
  // administrator can find it in the list.
  EXPECT_NE(static_cast<TSMainPlugIn *>(principal.get())->LastError().find("\"7Z\" of \"SecurePrint\""), std::string::npos)
      << static_cast<TSMainPlugIn *>(principal.get())->LastError();

  // A list that does not enable the panel.
  CFDictionarySetValue(output, CFSTR("Enable"), kCFBooleanFalse);
  // The bad variant is taken out again, so the missing enablement is the only reason left for the
  // second refusal.
  CFDictionaryRemoveValue(output, CFSTR("SecurePrint"));
  CFDictionarySetValue(edited, CFSTR("Output"), output);
  WriteList(list, edited);
  // The same plug-in object is asked again without a new InitWithBundle, so the edited list has to
  // be read at the time of the call.
  EXPECT_TRUE(plugin->PanelsForType(pdehost::kPDEPrinterType, {s.session, nullptr}).empty());
  EXPECT_NE(static_cast<TSMainPlugIn *>(principal.get())->LastError().find("does not enable"), std::string::npos);
  EXPECT_TRUE(plugin->PanelsForType("SomethingElse", {s.session, nullptr}).empty());
  WriteList(list, original);
  // These four come from Create or Copy calls and are owned here. The casts give the braced list
  // one common element type.
  for (CFTypeRef o : {static_cast<CFTypeRef>(original), static_cast<CFTypeRef>(edited),
                      static_cast<CFTypeRef>(output), static_cast<CFTypeRef>(variant)})
    CFRelease(o);
}

}  // namespace

namespace {

// The result of one run of the host program. The status is its exit code, or -1 if it could not be
// started or did not exit normally; out holds standard output and standard error in the order they
// were written to the shared pipe.
struct HostRun {
  int status;
  std::string out;
};

// The command goes through the shell, so args is split at spaces and any special character in it
// needs quoting by the caller.
HostRun Pdehost(const std::string &args) {
  std::string command = std::string(OUTPUT_PDEHOST) + " --bundle " + OUTPUT_BUNDLE + " --ppd " + PPDPath("V380") +
                        " --queue OutQ " + args + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  HostRun run{-1, ""};
  if (!p) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  // Called only after the output has been read to its end. Closing earlier could cut the program
  // off while it is still writing to the pipe.
  int status = pclose(p);
  // A run ended by a signal becomes -1, which no case expects, so a crash cannot pass for a usage
  // error (1) or a failed action (2).
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each row is one command line with its exit code and the texts its output must contain. Choosing
// item 3 of control 1002 opens the Box1M dialog: answered OK the output has OutputMethod=Store,
// answered Cancel it has OutputMethod=Off.
TEST(PdehostOutput, HostsTheBundleWithTheSameCommandLine) {
  PrivateMachine machine{MachineOptions()};
  std::string png = machine.tmp() + "/Output.png";
  struct Case {
    const char *name;
    std::string args;
    int status;
    std::vector<const char *> lines;
  } cases[] = {
      {"choices, a check box and a picture",
       "--choose TSOp:1002=3 --in Box1M --type TSOp:7002=Report --type TSOp:7004=12 --answer Box1M=OK "
       "--check TSOp:1007=1 --snapshot " + png,
       0,
       {"load OutputMainPlugin42AA7ECF_19A7_4231_84F7_95B9868AB038", "dialog Box1M", "OutputMethod=Store",
        "TSCollate=True", "Output Method: Save in User Box"}},
      {"a store method cancelled in its dialog", "--choose TSOp:1002=3 --in Box1M --answer Box1M=Cancel", 0,
       {"dialog Box1M", "OutputMethod=Off"}},
      {"the print-time sequence", "--print", 0, {"shouldPrint", "# print", "printed"}},
      {"typing into a pop-up", "--type TSOp:1002=abc", 2, {"cannot act on control 1002"}},
      {"a control the pane lacks", "--check TSOp:4242=1", 2, {"cannot act on control 4242"}},
      {"a bad answer", "--print --answer Popup=Maybe", 1, {"usage:"}},
      {"a dialog's actions without its answer", "--in Box1M --type TSOp:7002=x", 1, {"usage:"}},
      {"an answer for another dialog", "--in Box1M --type TSOp:7002=x --answer Email1MP=OK", 1, {"usage:"}},
      {"an answer no dialog takes", "--answer Box1M=OK", 2, {"the dialog \"Box1M\" never opened"}},
  };
  // Every case starts a new process, so no choice made in one row reaches the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostRun run = Pdehost(c.args);
    EXPECT_EQ(run.status, c.status) << run.out;
    // Each text is searched for from the beginning of the output, so their order is not checked.
    for (const char *line : c.lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // Written by the first row, the only one that passes --snapshot, and read here after all rows
  // have run.
  CGImageRef picture = TessaroCreateImageFromPath(png.c_str());
  ASSERT_NE(picture, nullptr) << "--snapshot wrote the pane";
  EXPECT_EQ(CGImageGetWidth(picture), 750u) << "the pane and the overview beside it";
  CGImageRelease(picture);
}

}  // namespace

namespace {

// Pixels that are not the window's background.
size_t Ink(CGImageRef picture) {
  // The picture is only read; releasing it stays with the caller.
  std::vector<UInt32> pixels = appkit::ImagePixels(picture);
  return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](UInt32 p) { return p != 0xEEEEEEFFu; }));
}

TEST(PdehostOutput, EachDialogVariantOfThePaneIsDrawnWhereAPersonOpensIt) {
  PrivateMachine machine{MachineOptions()};
  CFStringRef three = CFSTR("3M");
  // Ends in an open "3002=", so a row supplies the value first: detail + "8 ..." becomes "--choose
  // TSOp:3002=8 ...".
  const std::string detail = "--choose TSOp:1201=1 --in DetailSet --choose TSOp:3002=";
  struct Case {
    const char *window;
    std::string args;
    int width, height;
  } cases[] = {
      {"Box1M", "--choose TSOp:1002=3 --in Box1M", 420, 250},
      {"Email1MP", "--check TSOp:1003=1 --in Email1MP", 420, 200},
      {"DetailSet", "--choose TSOp:1201=1 --in DetailSet --choose TSOp:3205=1", 460, 340},
      {"JobName1P", detail + "3 --choose TSOp:3003=1 --answer DetailSet=Cancel --in JobName1P", 420, 210},
      {"Admin1M", detail + "8 --choose TSOp:3003=1 --answer DetailSet=Cancel --in Admin1M", 420, 180},
      {"Admin3M", detail + "8 --choose TSOp:3003=1 --answer DetailSet=Cancel --in Admin3M", 420, 290},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.window);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that holds for Admin1M and Admin3M.
    if (std::string(c.window).rfind("Admin", 0) == 0) {
      // The variant drawn, whatever the sample ships; the section's other entries stay.
      CFDictionaryRef list = ReadList(machine.package() + "/Plist/PDECustomize.plist");
      // Borrowed from list, which is why list is released only after the merged copy has been
      // written.
      CFDictionaryRef section = static_cast<CFDictionaryRef>(
          CFDictionaryGetValue(static_cast<CFDictionaryRef>(CFDictionaryGetValue(list, CFSTR("Output"))), CFSTR("Admin")));
      CFMutableDictionaryRef merged = CFDictionaryCreateMutableCopy(nullptr, 0, section);
      CFDictionarySetValue(merged, CFSTR("DialogType"), std::string(c.window) == "Admin3M" ? three : CFSTR("1M"));
      SetOutputSection(machine, CFSTR("Admin"), merged);
      CFRelease(merged);
      CFRelease(list);
    }
    std::string png = machine.tmp() + "/" + c.window + ".png";
    // The snapshot option stands between the row's --in and the closing --answer, so the picture
    // is taken while the dialog is open. Cancel then closes it without requiring valid entries.
    HostRun run = Pdehost(c.args + " --snapshot " + png + " --answer " + c.window + "=Cancel");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(std::string("dialog ") + c.window), std::string::npos) << run.out;
    CGImageRef picture = TessaroCreateImageFromPath(png.c_str());
    ASSERT_NE(picture, nullptr) << "--snapshot wrote the dialog\n" << run.out;
    EXPECT_EQ(CGImageGetWidth(picture), static_cast<size_t>(c.width));
    EXPECT_EQ(CGImageGetHeight(picture), static_cast<size_t>(c.height));
    // At least 2% of the area must be drawn on: for Box1M that is more than 420 * 250 / 50 = 2100
    // pixels. An empty window of the right size would fail here.
    EXPECT_GT(Ink(picture), static_cast<size_t>(c.width * c.height / 50)) << "the dialog's controls are drawn";
    CGImageRelease(picture);
  }
}

}  // namespace
