// The panel's life in a print dialog, driven through pdehost's library with
// the fixture panel bundle (loaded with dlopen, its own copy of the core).
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "pde_host.h"
#include "scripted_user.h"

namespace {

using coretest::Machine;
using pdehost::PrintDialog;
using Lines = std::vector<std::string>;

enum : OSType { kFixtureSignature = TESSARO_FOURCC('T', 'S', 'F', 'x') };

bool Has(const Lines &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HasOption(const std::vector<std::pair<std::string, std::string>> &options,
               const std::string &name, const std::string &value) {
  for (const auto &[n, v] : options)
    if (n == name && v == value) return true;
  return false;
}

class LifeCycle : public Machine {
 protected:
  std::unique_ptr<PrintDialog> Dialog(const std::string &ppd) {
    std::unique_ptr<PrintDialog> dialog;
    OSStatus status = PrintDialog::Create({queue_, ppd, "lpd://127.0.0.1/queue"}, &dialog);
    EXPECT_EQ(status, 0);
    return dialog;
  }
  std::unique_ptr<PrintDialog> LoadedDialog() {
    auto dialog = Dialog(ppdPath_);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(coretest::FixtureBundlePath()), 0);
    }
    return dialog;
  }
  void SetSessionFlag(PrintDialog &dialog, const char *key, CFTypeRef value) {
    CFStringRef k = coretest::Str(key);
    PMSessionSetDataInSession(dialog.session(), k, value);
    CFRelease(k);
  }
  CFMutableDictionaryRef TicketDict(PrintDialog &dialog) {
    CFTypeRef number = nullptr;
    SInt32 handle = 0;
    PMSessionGetDataFromSession(dialog.session(), kPMPrintSettingsTicketKey, &number);
    if (!number) return nullptr;
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle);
    CFMutableDictionaryRef dict = nullptr;
    PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict);
    return dict;
  }
};

// Prologue to Terminate with a person changing two controls in between: the
// calls come in the print dialog's order, the context is released inside
// Terminate, and the choices reach the ticket, the user preference list and
// the CUPS options the filter reads.
TEST_F(LifeCycle, WholeLifeInOrderCarriesTheUsersChoicesToTheJob) {
  auto dialog = LoadedDialog();
  ASSERT_TRUE(dialog && dialog->interface());
  // Loaded locally: neither its factory nor its copy of the core is seen
  // by the rest of the process.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "FixturePluginFactory"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "CorePluginFactory"), nullptr);
  OSStatus status = dialog->Run([](PrintDialog &d) {
    tessaro::carbon::Window pane(d.window(), kFixtureSignature);
    pane.Choose(100, 3);  // Two Staples
    pane.SetChecked(101, true);
  });
  EXPECT_EQ(status, 0);

  const Lines expected = {
      "LoadPanel -> 0",
      "QueryInterface -> 0",
      "Retain -> 0",
      "Release -> 0",
      "GetAPIVersion -> 0",
      "API version 1.0 base 1.0",
      "Prologue -> 0",
      "panel CreateContext",
      "panel GetTitle",
      "panel OnEmbed 0",
      "panel LoadData 1 None False",
      "panel LoadData 2 None False",
      "panel SaveData 1 None False",
      "Initialize -> 0",
      "panel OnOpen",
      "panel OnUpdate 0",
      "Open -> 0",
      "panel OnUpdate 0",
      "panel GetSummary",
      "GetSummaryText -> 0",
      "panel SaveData 1 2Staples True",
      "panel SaveData 2 2Staples True",
      "Sync false -> 0",
      "panel OnClose",
      "Close -> 0",
      "panel ReleaseContext",
      "Terminate -> 0",
  };
  EXPECT_EQ(dialog->CallLog(), expected);

  EXPECT_EQ(pdehost::FourCharText(dialog->creator()), "");  // not one of the four panels
  EXPECT_EQ(dialog->kind(), "jp.tessaro.print.pde.V380.Fixture");
  EXPECT_EQ(dialog->maxWidth(), 486u);
  EXPECT_EQ(dialog->maxHeight(), 410u);
  std::vector<std::pair<std::string, std::string>> summary = {{"Staple", "Two Staples"},
                                                              {"Punch", "On"}};
  EXPECT_EQ(dialog->summary(), summary);

  Lines ticket = dialog->TicketEntries();
  EXPECT_TRUE(Has(ticket, "TSStaple=2Staples"));
  EXPECT_TRUE(Has(ticket, "TSPunch=True"));
  EXPECT_TRUE(Has(ticket, "TSFinisher=FS1"));  // installable options come along
  EXPECT_TRUE(Has(ticket, "IsPresetCustom=TRUE"));
  auto options = dialog->CupsOptions();
  EXPECT_TRUE(HasOption(options, "TSStaple", "2Staples"));
  EXPECT_TRUE(HasOption(options, "TSPunch", "True"));
  // The argument text reads back into the same options, as the filter gets them.
  cups_option_t *parsed = nullptr;
  int count = cupsParseOptions(dialog->CupsOptionText().c_str(), 0, &parsed);
  EXPECT_EQ(count, static_cast<int>(options.size()));
  const char *staple = cupsGetOption("TSStaple", count, parsed);
  EXPECT_STREQ(staple ? staple : "", "2Staples");
  cupsFreeOptions(count, parsed);

  CFDictionaryRef user = coretest::ReadPlistDictionary(UserListPath());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(user, CFSTR("TSStaple"))), "2Staples");
  EXPECT_TRUE(CFDictionaryContainsKey(user, CFSTR("LastUpdated.Fixture")));
  CFRelease(user);
}

// Ten print dialogs can hold the panel at once; the eleventh is refused with
// -9530 and gets nothing; a terminated dialog frees its place. Contexts that
// never got a session each release their own slot.
TEST_F(LifeCycle, EleventhPrintDialogIsRefused) {
  std::vector<std::unique_ptr<PrintDialog>> dialogs;
  for (int i = 0; i < 11; ++i) {
    dialogs.push_back(LoadedDialog());
    ASSERT_TRUE(dialogs.back() && dialogs.back()->interface());
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dialogs[i]->Prologue(), 0) << i;
  EXPECT_EQ(dialogs[10]->Prologue(), -9530);
  EXPECT_EQ(dialogs[10]->kind(), "");
  EXPECT_EQ(dialogs[10]->title(), "");  // nothing was written
  EXPECT_EQ(dialogs[10]->creator(), 0u);
  EXPECT_EQ(dialogs[10]->maxWidth(), 0u);
  EXPECT_EQ(dialogs[10]->maxHeight(), 0u);

  EXPECT_EQ(dialogs[3]->Terminate(), 0);
  EXPECT_EQ(dialogs[10]->Prologue(), 0);
  EXPECT_EQ(dialogs[10]->title(), "Fixture");  // the plug-in name until Initialize

  // All of them go, and ten fresh ones fit again.
  for (auto &d : dialogs) {
    if (d.get() != dialogs[3].get()) {
      EXPECT_EQ(d->Terminate(), 0);
    }
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dialogs[i]->Prologue(), 0) << i;
}

struct Refusal {
  const char *name;
  const char *customization;  // root dictionary body; NULL keeps the default
  const char *manufacturer;   // NULL keeps the fixture PPD
  const char *model;
  bool noPPD;
  bool panelRefuses;
};
void PrintTo(const Refusal &c, std::ostream *os) { *os << c.name; }


class InitializeRefusal : public LifeCycle, public ::testing::WithParamInterface<Refusal> {};

// Each refusal answers -9530, leaves the ticket and the user preference list
// as they were, and Terminate still releases the context.
TEST_P(InitializeRefusal, RefusesWithoutTouchingTheTicket) {
  const Refusal &r = GetParam();
  if (r.customization) WriteCustomization(r.customization);
  std::string ppd = ppdPath_;
  if (r.manufacturer) ppd = WritePPD("variant", r.manufacturer, r.model);
  if (r.noPPD) ppd.clear();
  auto dialog = Dialog(ppd);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->LoadPanel(coretest::FixtureBundlePath()), 0);
  if (r.panelRefuses) SetSessionFlag(*dialog, "FixturePanelRefuse", kCFBooleanTrue);

  EXPECT_EQ(dialog->Run(), -9530);
  Lines log = dialog->CallLog();
  EXPECT_TRUE(Has(log, "Initialize -> -9530"));
  EXPECT_TRUE(Has(log, "Terminate -> 0"));
  EXPECT_FALSE(Has(log, "Open -> 0"));
  EXPECT_EQ(Has(log, "panel CreateContext refused"), r.panelRefuses);
  EXPECT_FALSE(Has(log, "panel CreateContext"));
  EXPECT_FALSE(Has(log, "panel ReleaseContext"));
  for (const std::string &line : dialog->TicketEntries()) {
    EXPECT_EQ(line.rfind("TSStaple", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("IsPresetCustom", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(coretest::ReadFile(UserListPath()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitializeRefusal,
    ::testing::Values(
        Refusal{"UnsupportedModel", nullptr, "TESSARO", "TESSARO veltra V999", false, false},
        Refusal{"ModelWithTrailingSpace", nullptr, "TESSARO", "TESSARO veltra V380 ", false, false},
        Refusal{"OtherManufacturer", nullptr, "OTHER", "TESSARO veltra V380", false, false},
        Refusal{"SectionWithoutEnable", "<key>Fixture</key><dict/>", nullptr, nullptr, false, false},
        Refusal{"EnableAsString",
                "<key>Fixture</key><dict><key>Enable</key><string>true</string></dict>", nullptr,
                nullptr, false, false},
        Refusal{"EnableFalse", "<key>Fixture</key><dict><key>Enable</key><false/></dict>", nullptr,
                nullptr, false, false},
        Refusal{"NoSectionForThePanel",
                "<key>Finishing</key><dict><key>Enable</key><true/></dict>", nullptr, nullptr,
                false, false},
        Refusal{"QueueWithoutPPD", nullptr, nullptr, nullptr, true, false},
        Refusal{"PanelRefuses", nullptr, nullptr, nullptr, false, true}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// Ticket to panel: the ticket's PPD dictionary first, then the user
// preference list, which wins where both have a value; the result goes back
// to the ticket at once. Panel to ticket: the pane's values go to the ticket
// and the user preference list; "IsPresetCustom" is added once and then kept.
TEST_F(LifeCycle, SyncCarriesSettingsBetweenTicketPanelAndUserList) {
  ASSERT_TRUE(coretest::WriteXmlPlist(UserListPath(),
                                      "<dict><key>TSStaple</key><string>1Staple</string></dict>"));
  auto dialog = LoadedDialog();
  ASSERT_TRUE(dialog);
  CFMutableDictionaryRef ticket = TicketDict(*dialog);
  ASSERT_NE(ticket, nullptr);
  CFDictionarySetValue(ticket, CFSTR("TSStaple"), CFSTR("None"));
  CFDictionarySetValue(ticket, CFSTR("TSPunch"), CFSTR("True"));

  ASSERT_EQ(dialog->Prologue(), 0);
  ASSERT_EQ(dialog->Initialize(), 0);
  tessaro::carbon::Window pane(dialog->window(), kFixtureSignature);
  EXPECT_EQ(pane.Value(100), 2);  // 1Staple, from the user list
  EXPECT_EQ(pane.Value(101), 1);  // True, from the ticket
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(ticket, CFSTR("TSStaple"))), "1Staple");

  // The ticket changes under the panel (a preset): Sync(true) shows it.
  CFDictionarySetValue(ticket, CFSTR("TSPunch"), CFSTR("False"));
  EXPECT_EQ(dialog->Sync(true), 0);
  EXPECT_EQ(pane.Value(101), 0);
  EXPECT_FALSE(CFDictionaryContainsKey(ticket, CFSTR("IsPresetCustom")));

  ASSERT_EQ(dialog->Open(), 0);
  pane.Choose(100, 1);  // None
  EXPECT_EQ(dialog->Sync(false), 0);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(ticket, CFSTR("TSStaple"))), "None");
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(ticket, CFSTR("IsPresetCustom"))), "TRUE");
  EXPECT_FALSE(tessaro::ToUTF8(CFDictionaryGetValue(ticket, CFSTR("jp.tessaro.printers.loginName"))).empty());
  CFDictionaryRef user = coretest::ReadPlistDictionary(UserListPath());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(user, CFSTR("TSStaple"))), "None");
  CFRelease(user);

  // A value the print dialog keeps under "IsPresetCustom" is left alone;
  // the login name is written again.
  CFDictionarySetValue(ticket, CFSTR("IsPresetCustom"), CFSTR("FALSE"));
  CFDictionaryRemoveValue(ticket, CFSTR("jp.tessaro.printers.loginName"));
  EXPECT_EQ(dialog->Sync(false), 0);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(ticket, CFSTR("IsPresetCustom"))), "FALSE");
  EXPECT_TRUE(CFDictionaryContainsKey(ticket, CFSTR("jp.tessaro.printers.loginName")));
  EXPECT_EQ(dialog->Close(), 0);
  EXPECT_EQ(dialog->Terminate(), 0);
}

// Without a print-settings ticket, or with a ticket that has no PPD
// dictionary, the panel loads only the user preference list, nothing is
// saved, the user list is not written, and the save reports what getting
// the ticket gave.
TEST_F(LifeCycle, SessionWithoutTicketSavesNothing) {
  struct Case {
    const char *name;
    bool keepTicket;  // false: no ticket at all
    OSStatus status;
  } cases[] = {{"no ticket", false, -30889}, {"ticket without PPD dictionary", true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto dialog = LoadedDialog();
    ASSERT_TRUE(dialog);
    if (c.keepTicket) {
      CFTypeRef number = nullptr;
      SInt32 handle = 0;
      PMSessionGetDataFromSession(dialog->session(), kPMPrintSettingsTicketKey, &number);
      ASSERT_NE(number, nullptr);
      CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle);
      ASSERT_EQ(PMTicketSetPPDDict(PMTicketFromHandle(handle), nullptr), 0);
    } else {
      PMSessionSetDataInSession(dialog->session(), kPMPrintSettingsTicketKey, nullptr);
    }
    EXPECT_EQ(dialog->Run([](PrintDialog &d) {
      tessaro::carbon::Window(d.window(), kFixtureSignature).Choose(100, 3);
    }), c.status);
    Lines log = dialog->CallLog();
    EXPECT_TRUE(Has(log, "panel LoadData 2 None False"));
    EXPECT_FALSE(Has(log, "panel LoadData 1 None False"));
    for (const std::string &line : log) EXPECT_EQ(line.find("SaveData"), std::string::npos) << line;
    EXPECT_TRUE(Has(log, "Sync false -> " + std::to_string(c.status)));
    EXPECT_TRUE(Has(log, "panel ReleaseContext"));
    EXPECT_TRUE(dialog->TicketEntries().empty());
    EXPECT_TRUE(coretest::ReadFile(UserListPath()).empty());
    for (const auto &[name, value] : dialog->CupsOptions())
      EXPECT_NE(name, "TSStaple") << value;
    if (!c.keepTicket) {
      EXPECT_TRUE(dialog->CupsOptions().empty());
    }
  }
}

// A panel whose embedding fails at Initialize is embedded again by Open;
// when that fails too, Open reports the panel's status and the pane does not
// open. The core frame is never stacked twice in the pane.
TEST_F(LifeCycle, OpenRetriesAFailedEmbedding) {
  for (SInt32 failures : {1, 2}) {
    SCOPED_TRACE(failures);
    auto dialog = LoadedDialog();
    ASSERT_TRUE(dialog);
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &failures);
    SetSessionFlag(*dialog, "FixturePanelFailEmbed", n);
    CFRelease(n);
    ASSERT_EQ(dialog->Prologue(), 0);
    EXPECT_EQ(dialog->Initialize(), 0);
    OSStatus open = dialog->Open();
    Lines log = dialog->CallLog();
    if (failures == 1) {
      EXPECT_EQ(open, 0);
      EXPECT_TRUE(Has(log, "panel OnEmbed 0"));
      EXPECT_TRUE(Has(log, "panel OnOpen"));
    } else {
      EXPECT_EQ(open, -50);
      EXPECT_FALSE(Has(log, "panel OnOpen"));
    }
    UInt16 children = 0;
    CountSubControls(dialog->pane(), &children);
    EXPECT_EQ(children, 1);  // one core frame
    EXPECT_EQ(dialog->Terminate(), 0);
  }
}

// The core frame sits at the top of the print dialog's pane, centred, with
// the panel's controls in its pane 3100; the view switch follows the panel's
// customization section.
struct ViewCase {
  const char *name;
  const char *section;
  SInt32 value;
  bool enabled;
  bool visible;
};
void PrintTo(const ViewCase &c, std::ostream *os) { *os << c.name; }


class CoreFrame : public LifeCycle, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(CoreFrame, PlacedInThePaneWithTheViewSwitchAsCustomized) {
  const ViewCase &v = GetParam();
  std::string root = std::string("<key>Fixture</key><dict><key>Enable</key><true/>") + v.section +
                     "</dict>";
  WriteCustomization(root.c_str());
  auto dialog = LoadedDialog();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Prologue(), 0);
  ASSERT_EQ(dialog->Initialize(), 0);
  ASSERT_EQ(dialog->Open(), 0);
  EXPECT_EQ(dialog->title(), "Fixture Panel");

  tessaro::carbon::Window core(dialog->window(), TESSARO_FOURCC('T', 'S', 'C', 'o'));
  ControlRef frame = core.Find(1000);
  ASSERT_NE(frame, nullptr);
  Rect pane, box;
  GetControlBounds(dialog->pane(), &pane);
  GetControlBounds(frame, &box);
  EXPECT_EQ(box.top, pane.top);
  EXPECT_EQ(box.left - pane.left, (pane.right - pane.left - (box.right - box.left)) / 2);
  ControlRef parent = nullptr;
  GetSuperControl(frame, &parent);
  EXPECT_EQ(parent, dialog->pane());

  ControlRef popup = tessaro::carbon::Window(dialog->window(), kFixtureSignature).Find(100);
  ControlRef panelPane = core.Find(3100);
  ASSERT_TRUE(popup && panelPane);
  GetSuperControl(popup, &parent);
  EXPECT_EQ(parent, panelPane);

  ControlRef viewType = core.Find(1100);
  ASSERT_NE(viewType, nullptr);
  EXPECT_EQ(GetControl32BitValue(viewType), v.value);
  EXPECT_EQ(static_cast<bool>(IsControlEnabled(viewType)), v.enabled);
  EXPECT_EQ(static_cast<bool>(HIViewIsLatentlyVisible(viewType)), v.visible);
  EXPECT_EQ(dialog->Terminate(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreFrame,
    ::testing::Values(
        ViewCase{"Defaults", "", 1, true, true},
        ViewCase{"DetailByDefault", "<key>PaperViewDefault</key><false/>", 2, true, true},
        ViewCase{"Fixed", "<key>PaperViewFixed</key><true/>", 1, false, true},
        ViewCase{"Hidden", "<key>ShowViewTypeSelect</key><false/>", 1, true, false},
        ViewCase{"NotABoolean", "<key>PaperViewDefault</key><string>NO</string>", 1, true, true}),
    [](const ::testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

// Broken bundles and queues: the print dialog's status, and nothing made.
struct BadBundle {
  const char *name;
  const char *change;
  OSStatus status;
};
void PrintTo(const BadBundle &c, std::ostream *os) { *os << c.name; }


class BrokenBundle : public LifeCycle, public ::testing::WithParamInterface<BadBundle> {};

TEST_P(BrokenBundle, LoadsNothing) {
  const BadBundle &b = GetParam();
  std::string copy = root_ + "/Copy.plugin";
  ASSERT_TRUE(coretest::CopyTree(coretest::FixtureBundlePath(), copy));
  std::string infoPath = copy + "/Contents/Info.plist";
  CFDictionaryRef original = coretest::ReadPlistDictionary(infoPath);
  ASSERT_NE(original, nullptr);
  CFMutableDictionaryRef info = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, original);
  CFRelease(original);
  // A copy never shadows the real bundle's identifier.
  CFStringRef id = coretest::Str(std::string("jp.tessaro.test.") + b.name);
  CFDictionarySetValue(info, CFSTR("CFBundleIdentifier"), id);
  CFRelease(id);
  const std::string change = b.change;
  const char *kFactory = "C0D356A4-07EA-4CCC-B009-7841902A7960";
  auto setTypes = [&](const char *type, const char *factory) {
    CFStringRef f = coretest::Str(factory);
    CFArrayRef list = CFArrayCreate(kCFAllocatorDefault, reinterpret_cast<const void **>(&f), 1,
                                    &kCFTypeArrayCallBacks);
    CFStringRef t = coretest::Str(type);
    CFMutableDictionaryRef types = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(types, t, list);
    CFDictionarySetValue(info, CFSTR("CFPlugInTypes"), types);
    CFRelease(types);
    CFRelease(t);
    CFRelease(list);
    CFRelease(f);
  };
  auto setFunction = [&](const char *name) {
    CFStringRef n = coretest::Str(name);
    CFStringRef f = coretest::Str(kFactory);
    CFMutableDictionaryRef factories = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(factories, f, n);
    CFDictionarySetValue(info, CFSTR("CFPlugInFactories"), factories);
    CFRelease(factories);
    CFRelease(f);
    CFRelease(n);
  };
  if (change == "no types") CFDictionaryRemoveValue(info, CFSTR("CFPlugInTypes"));
  if (change == "types not a dictionary")
    CFDictionarySetValue(info, CFSTR("CFPlugInTypes"), CFSTR("A996FD7E"));
  if (change == "other type") setTypes("A996FD7E-B738-11D3-8519-0050E4603277", kFactory);
  if (change == "unlisted factory")
    setTypes(kPMPDEPlugInTypeIDStr, "11111111-2222-3333-4444-555555555555");
  if (change == "factory no uuid") setTypes(kPMPDEPlugInTypeIDStr, "not-a-uuid");
  if (change == "no function") setFunction("NoSuchFactory");
  if (change == "hidden function") setFunction("CorePluginFactory");
  if (change == "no executable") std::remove((copy + "/Contents/Fixture").c_str());
  ASSERT_TRUE(coretest::WritePlist(infoPath, info));
  CFRelease(info);
  if (change == "no info") std::remove(infoPath.c_str());

  auto dialog = Dialog(ppdPath_);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->LoadPanel(copy), b.status);
  EXPECT_EQ(dialog->interface(), nullptr);
  EXPECT_EQ(dialog->CallLog(), Lines{"LoadPanel -> " + std::to_string(b.status)});
  EXPECT_EQ(dialog->Prologue(), -50);
  EXPECT_TRUE(dialog->TicketEntries().empty());

  // The real bundle still loads in the same dialog afterwards.
  EXPECT_EQ(dialog->LoadPanel(coretest::FixtureBundlePath()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBundle,
    ::testing::Values(BadBundle{"NoInfoPlist", "no info", pdehost::kPDEHostNoBundle},
                      BadBundle{"NoTypes", "no types", pdehost::kPDEHostNoFactory},
                      BadBundle{"TypesNotADictionary", "types not a dictionary",
                                pdehost::kPDEHostNoFactory},
                      BadBundle{"OnlyAnotherType", "other type", pdehost::kPDEHostNoFactory},
                      BadBundle{"FactoryNotListed", "unlisted factory", pdehost::kPDEHostNoFactory},
                      BadBundle{"FactoryIdNoUUID", "factory no uuid", pdehost::kPDEHostNoFactory},
                      BadBundle{"NoExecutable", "no executable", pdehost::kPDEHostNoExecutable},
                      BadBundle{"FunctionMissing", "no function", pdehost::kPDEHostNoFactorySymbol},
                      BadBundle{"FunctionNotExported", "hidden function",
                                pdehost::kPDEHostNoFactorySymbol}),
    [](const ::testing::TestParamInfo<BadBundle> &info) { return std::string(info.param.name); });

TEST_F(LifeCycle, PPDThatDoesNotOpenMakesNoDialog) {
  std::string bad = root_ + "/broken.ppd";
  ASSERT_TRUE(coretest::WriteFile(bad, "this is no PPD\n"));
  std::unique_ptr<PrintDialog> dialog;
  EXPECT_EQ(PrintDialog::Create({queue_, bad, ""}, &dialog), kPMNoPPD);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_EQ(PrintDialog::Create({queue_, root_ + "/missing.ppd", ""}, &dialog), kPMNoPPD);
  EXPECT_EQ(dialog, nullptr);
}

}  // namespace
