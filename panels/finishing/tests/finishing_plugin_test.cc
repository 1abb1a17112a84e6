// The Finishing bundle in a print dialog, driven through pdehost's library
// for a queue with the sample V380 PPD and the model package's lists. The
// shipped bundle is checked for its identity and its refusals; a test copy
// built with recording panes and dialogs shows which variants the
// customization list chooses and what the plug-in forwards to them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "coreservices.h"
#include "graphics.h"
#include "pde_host.h"
#include "scripted_user.h"
#include "support/filter_job.h"
#include "support/private_machine.h"

namespace {

namespace fs = std::filesystem;
using pdehost::PrintDialog;
using Lines = std::vector<std::string>;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

enum : OSType { kFinishingCreator = TESSARO_FOURCC('T', 'S', 'F', 'n') };

CFStringRef Str(const std::string &s) {
  return CFStringCreateWithCString(kCFAllocatorDefault, s.c_str(), kCFStringEncodingUTF8);
}

// The lines of the call log that begin with prefix, in order.
Lines Matching(const Lines &log, const std::string &prefix) {
  Lines out;
  for (const auto &line : log)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

bool Has(const Lines &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FinishingBundle : public ::testing::Test {
 public:
  void SetUp() override {
    machine_ = std::make_unique<PrivateMachine>(PrivateMachineOptions{
        .name = "finishing-plugin",
        .modelSource = FINISHING_MODEL_DIR,
        // The pictures the preview and the icons draw.
        .linkFromModel = {"Pict", "Icons"},
        .sysrootFolders = {"Library/Preferences"}});
    ASSERT_TRUE(machine_->ok());
    root_ = machine_->root();
    plistDir_ = machine_->package() + "/Plist";
    fs::create_directories(plistDir_);
    fs::copy(std::string(FINISHING_MODEL_DIR) + "/Plist", plistDir_, fs::copy_options::recursive);
    ppd_ = root_ + "/Office.ppd";
    fs::copy_file(std::string(FINISHING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd", ppd_);
  }
  void TearDown() override { machine_.reset(); }

  // Rewrites the "Finishing" section of the model's customization list.
  void EditSection(const std::function<void(CFMutableDictionaryRef)> &edit) {
    std::string path = plistDir_ + "/PDECustomize.plist";
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    CFPropertyListRef root =
        CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListMutableContainersAndLeaves,
                                     nullptr, nullptr);
    CFRelease(data);
    ASSERT_NE(root, nullptr);
    auto section = (CFMutableDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)root, CFSTR("Finishing"));
    ASSERT_NE(section, nullptr);
    edit(section);
    CFDataRef out = CFPropertyListCreateData(kCFAllocatorDefault, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
    CFRelease(root);
    ASSERT_NE(out, nullptr);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(CFDataGetBytePtr(out)), CFDataGetLength(out));
    CFRelease(out);
  }
  // Sets "DialogType" of the section's sub-dictionary key (NULL value removes it).
  void SetDialogType(const char *key, CFTypeRef value) {
    EditSection([&](CFMutableDictionaryRef section) {
      CFStringRef k = Str(key);
      auto group = (CFMutableDictionaryRef)CFDictionaryGetValue(section, k);
      if (!group) {
        group = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(section, k, group);
        CFRelease(group);
      }
      if (value)
        CFDictionarySetValue(group, CFSTR("DialogType"), value);
      else
        CFDictionaryRemoveValue(group, CFSTR("DialogType"));
      CFRelease(k);
    });
  }
  void SetDialogType(const char *key, const char *type) {
    CFStringRef s = Str(type);
    SetDialogType(key, s);
    CFRelease(s);
  }

  std::unique_ptr<PrintDialog> Loaded(const char *bundle) {
    std::unique_ptr<PrintDialog> dialog;
    EXPECT_EQ(PrintDialog::Create({"Office", ppd_, "lpd://127.0.0.1/queue"}, &dialog), 0);
    if (dialog) {
      EXPECT_EQ(dialog->LoadPanel(bundle), 0);
    }
    return dialog;
  }

  std::unique_ptr<PrivateMachine> machine_;
  std::string root_, plistDir_, ppd_;
};

// The shipped bundle answers as the Finishing panel.
TEST_F(FinishingBundle, ShippedBundleAnswersAsTheFinishingPanel) {
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Prologue(), 0);
  EXPECT_EQ(dialog->creator(), kFinishingCreator);
  EXPECT_EQ(dialog->title(), "Finishing");
  EXPECT_EQ(dialog->Initialize(), 0);
  EXPECT_EQ(dialog->Terminate(), 0);
}

bool HasControl(PrintDialog &d, SInt32 id) {
  ControlID cid = {kFinishingCreator, id};
  ControlRef control = nullptr;
  return GetControlByID(d.window(), &cid, &control) == 0 && control;
}

// Each sample model starts the shipped bundle with its own pane, and the
// print-type pop-up's booklet item reaches the job's CUPS options.
TEST_F(FinishingBundle, EachSampleModelShowsItsPaneAndPrintsTheChosenPrintType) {
  struct Case {
    const char *ppd;
    SInt32 printType;    // the print-type pop-up of the pane
    SInt32 paneControl;  // a control only that pane has
  } cases[] = {
      {"TESSARO_veltra_V380.ppd", 1006, 1209},  // 1M: adhesive binding
      {"TESSARO_veltra_V320.ppd", 1006, 1214},  // 2M: edge matching pop-up
      {"TESSARO_veltra_V320s.ppd", 2005, 2101}, // 1P: its one detail button
  };
  const SInt32 others[] = {1209, 1214, 2101};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ppd);
    fs::remove(ppd_);
    fs::copy_file(std::string(FINISHING_MODEL_DIR) + "/" + c.ppd, ppd_);
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    bool ran = false;
    OSStatus status = dialog->Run([&](PrintDialog &d) {
      ran = true;
      for (SInt32 id : others) EXPECT_EQ(HasControl(d, id), id == c.paneControl) << id;
      ControlID cid = {kFinishingCreator, c.printType};
      ControlRef popup = nullptr;
      ASSERT_EQ(GetControlByID(d.window(), &cid, &popup), 0);
      EXPECT_EQ(TessaroChooseItem(popup, 3), 0);  // "Booklet (Left Binding)"
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Has(Matching(dialog->CallLog(), "Initialize"), "Initialize -> 0"));
    bool booklet = false;
    for (const auto &[name, value] : dialog->CupsOptions()) booklet = booklet || (name == "TSDuplex" && value == "BookletL");
    EXPECT_TRUE(booklet) << dialog->CupsOptionText();
  }
}

std::string ControlText(PrintDialog &d, OSType signature, SInt32 id) {
  ControlID cid = {signature, id};
  ControlRef control = nullptr;
  if (GetControlByID(d.window(), &cid, &control) != 0) return "";
  CFStringRef text = nullptr;
  GetControlData(control, 0, kControlEditTextCFStringTag, sizeof text, &text, nullptr);
  std::string out = tessaro::ToUTF8(text);
  if (text) CFRelease(text);
  return out;
}

bool ControlEnabled(PrintDialog &d, SInt32 id) {
  ControlID cid = {kFinishingCreator, id};
  ControlRef control = nullptr;
  return GetControlByID(d.window(), &cid, &control) == 0 && IsControlEnabled(control);
}

// The rule passes as the person sees them on pane 1M: the PPD's constraint
// of the installed finisher greys out stapling, and the model's rule moves
// the binding to suit a booklet and explains the booklet in the hint line.
TEST_F(FinishingBundle, RulePassesActOnThePane) {
  struct Case {
    const char *finisher;
    bool stapleEnabled;
  } cases[] = {{"FS1", true}, {"None", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.finisher);
    std::ifstream in(std::string(FINISHING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "*DefaultFinisher: FS1";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), std::string("*DefaultFinisher: ") + c.finisher);
    std::ofstream(ppd_, std::ios::trunc) << text;
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    std::string hint;
    bool staple = !c.stapleEnabled;
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      staple = ControlEnabled(d, 1202);
      ControlID cid = {kFinishingCreator, 1006};
      ControlRef popup = nullptr;
      ASSERT_EQ(GetControlByID(d.window(), &cid, &popup), 0);
      EXPECT_EQ(TessaroChooseItem(popup, 3), 0);
      hint = ControlText(d, TESSARO_FOURCC('T', 'S', 'C', 'o'), 1201);
    }), 0);
    EXPECT_EQ(staple, c.stapleEnabled);
    EXPECT_EQ(hint, "A booklet is printed on both sides of the paper and folded in the middle.");
    EXPECT_TRUE(Has(dialog->TicketEntries(), "Binding=LeftBinding"));
  }
}

// What the scripted person does in a sub-dialog when it comes up: types into
// the field, presses a button; when an alert answers, takes it and cancels.
struct DialogScript {
  const char *window;
  SInt32 field;
  const char *text;
  SInt32 button;
  SInt32 cancel;
  SInt32 choose = 0;  // a radio group to pick an item of first, and its item
  SInt32 item = 0;
  int shown = 0;
  int alerts = 0;
};

Boolean ScriptHook(UInt32 kind, WindowRef window, void *context) {
  auto *script = static_cast<DialogScript *>(context);
  if (kind == 2) {
    ++script->alerts;
    DialogRef alert = GetDialogFromWindow(window);
    if (!alert || TessaroAlertPressItem(alert, 1) != 0) return false;
    return true;
  }
  if (kind != 1 || tessaro::ToUTF8(TessaroWindowGetNibName(window)) != script->window) return false;
  ++script->shown;
  ControlID field = {kFinishingCreator, script->field}, button = {kFinishingCreator, script->button},
            cancel = {kFinishingCreator, script->cancel};
  ControlRef control = nullptr;
  ControlID group = {kFinishingCreator, script->choose};
  if (script->choose && GetControlByID(window, &group, &control) == 0) TessaroChooseItem(control, script->item);
  if (GetControlByID(window, &field, &control) == 0) {
    // Selects what the field holds and types over it.
    CFStringRef empty = CFSTR("");
    SetControlData(control, 0, kControlEditTextCFStringTag, sizeof empty, &empty);
    TessaroTypeText(control, script->text);
  }
  if (GetControlByID(window, &button, &control) == 0) TessaroClickControl(control);
  // Refused with an alert: the window is still open, and the person gives up.
  if (script->alerts > 0 && GetControlByID(window, &cancel, &control) == 0) TessaroClickControl(control);
  return true;
}

// The person picks a tab of pane 1M: the toolbox tracks the click and calls
// the tab control's action procedure with the tab's part.
void ChooseTab(PrintDialog &d, ControlPartCode part) {
  ControlID cid = {kFinishingCreator, 1000};
  ControlRef tab = nullptr;
  ASSERT_EQ(GetControlByID(d.window(), &cid, &tab), 0);
  ControlActionUPP action = GetControlAction(tab);
  ASSERT_NE(action, nullptr);
  action(tab, part);
  EXPECT_EQ(GetControl32BitValue(tab), part);
}

std::string Hex(const std::string &text) {
  std::string hex;
  for (char ch : text) {
    char two[3];
    snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(ch));
    hex += two;
  }
  return hex;
}

// Ticking a dialog's box runs its dialog: OK writes its key and ticks the
// box; Cancel, or giving up after a refused value, leaves the box off and
// the ticket as it was.
TEST_F(FinishingBundle, DialogBoxesRunTheirDialogs) {
  struct Case {
    const char *what;
    SInt32 box;
    const char *keyword;  // the box's ticket key
    DialogScript script;
    bool ticked;
    const char *key;    // the dialog's ticket key
    const char *value;  // its decoded value, "" none
    int alerts;
  } cases[] = {
      {"chapter OK",
       1012,
       "Chapter",
       {"Chapter1M", 6002, "10-12,1,5", 6201, 6202},
       true,
       "PageNumber",
       "1,5,10,11,12",
       0},
      {"chapter Cancel", 1012, "Chapter", {"Chapter1M", 6002, "3", 6202, 6202}, false, "PageNumber", "", 0},
      {"chapter overlapping pages",
       1012,
       "Chapter",
       {"Chapter1M", 6002, "1-5,3", 6201, 6202},
       false,
       "PageNumber",
       "",
       1},
      {"divide output OK",
       1211,
       "DivideOutput",
       {"DivideOutput1M", 7002, "25", 7201, 7202},
       true,
       "PageSection",
       "25",
       0},
      // By the driver: the front shift of 12.3 mm down is stored in tenths.
      {"image shift OK",
       1011,
       "ImageShift",
       {"ImageShift1M", 5103, "12.3", 5201, 5202, 5002, 2},
       true,
       "FrontUDValue",
       "123",
       0},
      {"image shift beyond its range",
       1011,
       "ImageShift",
       {"ImageShift1M", 5103, "99", 5201, 5202, 5002, 2},
       false,
       "FrontUDValue",
       "0",
       1},
      // The section keeps its default of 1, which the panel saves as always.
      {"divide output below its range",
       1211,
       "DivideOutput",
       {"DivideOutput1M", 7002, "0", 7201, 7202},
       false,
       "PageSection",
       "1",
       1},
      // Junk after the number never gets into the field: its keys are refused.
      {"divide output with junk typed after the number",
       1211,
       "DivideOutput",
       {"DivideOutput1M", 7002, "25x", 7201, 7202},
       true,
       "PageSection",
       "25",
       0},
      {"image shift with junk typed after the number",
       1011,
       "ImageShift",
       {"ImageShift1M", 5103, "12.3mm", 5201, 5202, 5002, 2},
       true,
       "FrontUDValue",
       "123",
       0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    bool ticked = !c.ticked;
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      if (c.box == 1211) ChooseTab(d, 2);
      TessaroSetModalHook(ScriptHook, &c.script);
      ControlID cid = {kFinishingCreator, c.box};
      ControlRef box = nullptr;
      ASSERT_EQ(GetControlByID(d.window(), &cid, &box), 0);
      EXPECT_EQ(TessaroClickControl(box), 0);
      TessaroSetModalHook(nullptr, nullptr);
      ticked = GetControl32BitValue(box) == 1;
    }), 0);
    EXPECT_EQ(c.script.shown, 1);
    EXPECT_EQ(c.script.alerts, c.alerts);
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_TRUE(Has(dialog->TicketEntries(), std::string(c.keyword) + "=" + (c.ticked ? "True" : "False")));
    std::string stored;
    for (const auto &line : dialog->TicketEntries())
      if (line.rfind(std::string(c.key) + "=", 0) == 0) stored = line.substr(strlen(c.key) + 1);
    // The value is stored encoded: hexadecimal of its text.
    if (*c.value)
      EXPECT_NE(stored.find(Hex(c.value)), std::string::npos) << stored;
    else
      EXPECT_EQ(stored, "") << dialog->CupsOptionText();
  }
}

// Initialize refuses before any pane is made when the section does not
// enable the panel or names no usable main pane.
TEST_F(FinishingBundle, InitializeRefusesWithoutUsableSection) {
  struct Case {
    const char *what;
    std::function<void(FinishingBundle &)> edit;
  } cases[] = {
      {"no Enable", [](FinishingBundle &t) {
         t.EditSection([](CFMutableDictionaryRef s) { CFDictionaryRemoveValue(s, CFSTR("Enable")); });
       }},
      {"Enable false", [](FinishingBundle &t) {
         t.EditSection([](CFMutableDictionaryRef s) { CFDictionarySetValue(s, CFSTR("Enable"), kCFBooleanFalse); });
       }},
      {"main type no row has", [](FinishingBundle &t) { t.SetDialogType("Main", "3M"); }},
      {"no main type", [](FinishingBundle &t) { t.SetDialogType("Main", CFTypeRef(nullptr)); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.edit(*this);
    auto dialog = Loaded(FINISHING_PROBE_BUNDLE);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Prologue(), 0);
    EXPECT_NE(dialog->Initialize(), 0);
    EXPECT_EQ(dialog->Terminate(), 0);
    EXPECT_TRUE(Matching(dialog->CallLog(), "pane ").empty());
    EXPECT_TRUE(Matching(dialog->CallLog(), "dialog ").empty());
  }
}

// Which main pane the customization list's "Main"/"DialogType" chooses.
TEST_F(FinishingBundle, MainPaneIsChosenByTheTypeKeyIgnoringCase) {
  struct Case {
    const char *type;  // nullptr: the conditional array of which no item holds
    const char *pane;  // nullptr: the panel is refused
  } cases[] = {
      {"1M", "pane 1M"}, {"2M", "pane 2M"}, {"1P", "pane 1P"}, {"1p", "pane 1P"},
      {"2m", "pane 2M"}, {"3M", nullptr},   {"None", nullptr}, {nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(conditional array)");
    TearDown();
    SetUp();
    if (c.type) {
      SetDialogType("Main", c.type);
    } else {
      CFArrayRef empty = CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
      SetDialogType("Main", empty);
      CFRelease(empty);
    }
    auto dialog = Loaded(FINISHING_PROBE_BUNDLE);
    ASSERT_TRUE(dialog);
    OSStatus status = dialog->Run();
    Lines panes = Matching(dialog->CallLog(), "pane ");
    if (c.pane) {
      EXPECT_EQ(status, 0);
      ASSERT_FALSE(panes.empty());
      EXPECT_EQ(panes.front(), std::string(c.pane) + " CreateData");
      EXPECT_EQ(panes.back(), std::string(c.pane) + " DeleteData");
      EXPECT_EQ(dialog->title(), std::string("Finishing ") + c.pane);
      ASSERT_EQ(dialog->summary().size(), 1u);
      EXPECT_EQ(dialog->summary()[0], std::make_pair(std::string("Main pane"), std::string(c.pane)));
      for (const auto &line : panes) EXPECT_EQ(line.rfind(c.pane, 0), 0u) << line;
    } else {
      EXPECT_NE(status, 0);
      EXPECT_TRUE(panes.empty());
      EXPECT_TRUE(Matching(dialog->CallLog(), "dialog ").empty());
    }
  }
}

// The whole life forwards to the pane; the pane's save reaches the ticket.
TEST_F(FinishingBundle, LifeCycleForwardsToThePaneAndSavesIntoTheTicket) {
  auto dialog = Loaded(FINISHING_PROBE_BUNDLE);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Run(), 0);
  Lines panes = Matching(dialog->CallLog(), "pane 1M ");
  for (const char *call : {"pane 1M CreateData", "pane 1M OnEmbed", "pane 1M OnOpen", "pane 1M OnUpdate 0",
                           "pane 1M GetTitle", "pane 1M GetSummary", "pane 1M SaveData 1", "pane 1M LoadData 1",
                           "pane 1M OnClose", "pane 1M DeleteData"})
    EXPECT_TRUE(Has(panes, call)) << call;
  auto order = [&](const char *a, const char *b) {
    return std::find(panes.begin(), panes.end(), a) < std::find(panes.begin(), panes.end(), b);
  };
  EXPECT_TRUE(order("pane 1M CreateData", "pane 1M OnEmbed"));
  EXPECT_TRUE(order("pane 1M OnEmbed", "pane 1M OnOpen"));
  EXPECT_TRUE(order("pane 1M OnOpen", "pane 1M OnClose"));
  EXPECT_TRUE(Has(dialog->TicketEntries(), "ProbePane=Saved"));
}

// The sub-dialogs each group's "DialogType" chooses, made and used in the
// order DivideOutput, Chapter, ImageShift, PrintPosition.
TEST_F(FinishingBundle, SubDialogsFollowTheGroupTypeKeys) {
  struct Case {
    const char *what;
    std::vector<std::pair<const char *, const char *>> types;  // group, type ("" removes it)
    Lines made;
  } cases[] = {
      {"sample list", {},
       {"dialog DivideOutput1M CreateData", "dialog Chapter1M CreateData", "dialog ImageShift1M CreateData",
        "dialog PrintPosition CreateData"}},
      {"variants and absences",
       {{"ImageShift", "3m"}, {"Chapter", "None"}, {"DivideOutput", ""}, {"PrintPosition", "2M"}},
       {"dialog ImageShift3M CreateData"}},
      {"image shift 2M only", {{"ImageShift", "2M"}, {"Chapter", "x"}, {"DivideOutput", "None"}, {"PrintPosition", "None"}},
       {"dialog ImageShift2M CreateData"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (const auto &[group, type] : c.types) {
      if (*type)
        SetDialogType(group, type);
      else
        SetDialogType(group, CFTypeRef(nullptr));
    }
    auto dialog = Loaded(FINISHING_PROBE_BUNDLE);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->Run(), 0);
    Lines dialogs = Matching(dialog->CallLog(), "dialog ");
    EXPECT_EQ(Matching(dialogs, "dialog ").size() > 0, !c.made.empty());
    Lines made;
    for (const auto &line : dialogs)
      if (line.size() > 11 && line.compare(line.size() - 11, 11, " CreateData") == 0) made.push_back(line);
    EXPECT_EQ(made, c.made);
    // Every dialog made is deleted, in the same order.
    Lines deleted;
    for (const auto &line : dialogs)
      if (line.size() > 11 && line.compare(line.size() - 11, 11, " DeleteData") == 0) deleted.push_back(line);
    ASSERT_EQ(deleted.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i)
      EXPECT_EQ(deleted[i].substr(0, deleted[i].size() - 11), made[i].substr(0, made[i].size() - 11));
    // The dialogs never save into the user list from the panel's save.
    for (const auto &line : dialogs) EXPECT_EQ(line.find("SaveData 2"), std::string::npos) << line;
  }
}

// A pane whose CreateData fails refuses the panel and makes no dialog.
TEST_F(FinishingBundle, FailingPaneRefusesThePanelWithoutDialogs) {
  std::unique_ptr<PrintDialog> dialog;
  ASSERT_EQ(PrintDialog::Create({"Office", ppd_, "lpd://127.0.0.1/queue"}, &dialog), 0);
  PMSessionSetDataInSession(dialog->session(), CFSTR("ProbePaneFail"), kCFBooleanTrue);
  ASSERT_EQ(dialog->LoadPanel(FINISHING_PROBE_BUNDLE), 0);
  EXPECT_NE(dialog->Run(), 0);
  EXPECT_TRUE(Matching(dialog->CallLog(), "pane ").empty());
  EXPECT_TRUE(Matching(dialog->CallLog(), "dialog ").empty());
}

}  // namespace

namespace {

// The control's rectangle in window coordinates; the snapshot is the
// dialog window at one pixel per point.
struct Area {
  int left, top, right, bottom;
};
Area AreaOf(PrintDialog &d, OSType signature, SInt32 id) {
  ControlID cid = {signature, id};
  ControlRef control = nullptr;
  Rect r = {};
  if (GetControlByID(d.window(), &cid, &control) == 0) GetControlBounds(control, &r);
  return {r.left, r.top, r.right, r.bottom};
}
Area AreaOfControl(ControlRef control) {
  Rect r = {};
  if (control) GetControlBounds(control, &r);
  return {r.left, r.top, r.right, r.bottom};
}
// The pixels of an area of a picture file, as text to compare.
std::string ReadPicture(const std::string &png, Area a) {
  CGImageRef image = TessaroCreateImageFromPath(png.c_str());
  if (!image) return "";
  std::string out;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      out += std::to_string(TessaroImageGetPixel(image, size_t(x), size_t(y))) + ",";
  CGImageRelease(image);
  return out;
}
int CountPixels(CGImageRef image, Area a, const std::function<bool(int, int, int)> &test) {
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) {
      UInt32 v = TessaroImageGetPixel(image, size_t(x), size_t(y));
      n += test(int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF));
    }
  return n;
}
int Dark(CGImageRef image, Area a) {
  return CountPixels(image, a, [](int r, int g, int b) { return (r + g + b) / 3 < 100; });
}

// The snapshot shows the pane as the person left it: the ticked box has its
// mark, the binding the booklet took away is drawn greyed, and the preview
// draws the sheet.
TEST_F(FinishingBundle, SnapshotShowsTheBoxesStatesAndThePreview) {
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  std::string png = root_ + "/tmp/Finishing.png";
  Area ticked{}, unticked{}, greyed{}, enabled{}, preview{};
  ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
    ControlID cid = {kFinishingCreator, 1010};
    ControlRef box = nullptr;
    ASSERT_EQ(GetControlByID(d.window(), &cid, &box), 0);
    ASSERT_EQ(TessaroClickControl(box), 0);
    ASSERT_EQ(GetControl32BitValue(box), 1);
    cid.id = 1006;
    ControlRef popup = nullptr;
    ASSERT_EQ(GetControlByID(d.window(), &cid, &popup), 0);
    ASSERT_EQ(TessaroChooseItem(popup, 3), 0);  // booklet: the binding pop-up is greyed
    EXPECT_FALSE(ControlEnabled(d, 1008));
    EXPECT_TRUE(ControlEnabled(d, 1003));
    // Only the squares of the two boxes, not their titles.
    ticked = AreaOf(d, kFinishingCreator, 1010);
    unticked = AreaOf(d, kFinishingCreator, 1004);
    ticked.right = ticked.left + 16;
    unticked.right = unticked.left + 16;
    greyed = AreaOf(d, kFinishingCreator, 1008);
    enabled = AreaOf(d, kFinishingCreator, 1003);
    preview = AreaOf(d, TESSARO_FOURCC('T', 'S', 'C', 'o'), 2100);
    EXPECT_EQ(d.Snapshot(png), 0);
  }), 0);
  CGImageRef image = TessaroCreateImageFromPath(png.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_GT(Dark(image, ticked), Dark(image, unticked) + 8);
  EXPECT_GT(Dark(image, enabled), 20) << "the enabled pop-up's title is drawn in black";
  EXPECT_EQ(Dark(image, greyed), 0) << "the disabled pop-up is drawn greyed";
  // The sheet: a mid-grey printed area inside the paper.
  EXPECT_GT(CountPixels(image, preview,
                        [](int r, int g, int b) { return r == g && g == b && r > 96 && r < 160; }),
            1000);
  CGImageRelease(image);
}

}  // namespace

namespace {

// Counts the commands that stop the print on the dialog window, and lets
// the core have them.
struct CancelCounter {
  int cancels = 0;
  EventHandlerUPP upp = nullptr;
  EventHandlerRef ref = nullptr;
  void Install(WindowRef window) {
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    upp = NewEventHandlerUPP([](EventHandlerCallRef, EventRef event, void *self) -> OSStatus {
      HICommand command = {};
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
      if (command.commandID == TESSARO_FOURCC('P', 'C', 'a', 'n')) ++static_cast<CancelCounter *>(self)->cancels;
      return eventNotHandledErr;
    });
    InstallEventHandler(GetWindowEventTarget(window), upp, 1, kCommand, this, &ref);
  }
  ~CancelCounter() {
    if (upp) DisposeEventHandlerUPP(upp);
  }
};

// Takes every alert that comes up with its first button, keeping the messages.
struct AlertTaker {
  std::vector<std::string> messages;
  static Boolean Hook(UInt32 kind, WindowRef window, void *self) {
    DialogRef alert = kind == 2 ? GetDialogFromWindow(window) : nullptr;
    if (!alert) return false;
    static_cast<AlertTaker *>(self)->messages.push_back(tessaro::carbon::Alert(alert).Message());
    return TessaroAlertPressItem(alert, 1) == 0;
  }
};

// A model rule with an error message (a poster combination is refused):
// while the person edits, the alert shows and the print dialog goes on; at
// Print the same rule cancels the print with 'PCan'. An allowed choice
// prints.
TEST_F(FinishingBundle, RuleErrorCancelsThePrintOnlyAtPrintTime) {
  // The model's rule list gets one more rule: poster (condition 0) shows
  // error message 2 on the pane.
  std::string path = plistDir_ + "/PDECustomize.CST.plist";
  {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto data = tessaro::CFRef<CFDataRef>::Adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), CFIndex(bytes.size())));
    auto root = tessaro::CFRef<CFPropertyListRef>::Adopt(
        CFPropertyListCreateWithData(nullptr, data.get(), kCFPropertyListMutableContainersAndLeaves, nullptr, nullptr));
    ASSERT_TRUE(root);
    auto section = (CFDictionaryRef)CFDictionaryGetValue((CFDictionaryRef)root.get(), CFSTR("Finishing"));
    auto rules = (CFMutableArrayRef)CFDictionaryGetValue(section, CFSTR("CST"));
    ASSERT_NE(rules, nullptr);
    const char *rule =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>Change</key><dict><key>FeatureItem</key><string></string><key>FeatureName</key><string>Combination"
        "</string><key>FeatureValue</key><integer>-1</integer><key>wNextOp</key><string></string></dict>"
        "<key>Object</key><dict><key>FeatureItem</key><string>Main</string><key>FeatureName</key><string>"
        "Combination</string><key>FeatureValue</key><integer>-1</integer><key>wNextOp</key><string></string></dict>"
        "<key>instruction</key><string>M_OPE_HINT</string><key>iStepOfCondition2nd</key><integer>0</integer>"
        "<key>lpCondition</key><integer>0</integer><key>lpCondition2nd</key><integer>0</integer>"
        "<key>NumCondition</key><integer>4</integer><key>NumOpt</key><integer>1</integer>"
        "<key>lpOpt</key><integer>2</integer></dict></plist>";
    auto ruleData = tessaro::CFRef<CFDataRef>::Adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(rule), CFIndex(strlen(rule))));
    auto entry = tessaro::CFRef<CFPropertyListRef>::Adopt(
        CFPropertyListCreateWithData(nullptr, ruleData.get(), kCFPropertyListImmutable, nullptr, nullptr));
    ASSERT_TRUE(entry);
    CFArrayAppendValue(rules, entry.get());
    auto out = tessaro::CFRef<CFDataRef>::Adopt(
        CFPropertyListCreateData(nullptr, root.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(CFDataGetBytePtr(out.get())), CFDataGetLength(out.get()));
  }
  struct Case {
    const char *what;
    SInt32 combination;  // item of pop-up 1003
    size_t editAlerts;   // alerts while the person edits
    bool cancelled;
  } cases[] = {{"poster refused", 9, 1, true}, {"2in1 prints", 2, 0, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    // Every update while the rule holds shows the alert; the person takes each.
    AlertTaker taker;
    TessaroSetModalHook(AlertTaker::Hook, &taker);
    CancelCounter counter;
    size_t alertsWhileEditing = 0;
    int cancelsWhileEditing = -1;
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      counter.Install(d.window());
      tessaro::carbon::Window pane(d.window(), kFinishingCreator);
      pane.Choose(1003, c.combination);
      alertsWhileEditing = taker.messages.size();
      cancelsWhileEditing = counter.cancels;
      tessaro::carbon::Window::Click(d.printButton());
    }),
              0);
    EXPECT_EQ(cancelsWhileEditing, 0) << "editing never stops a print";
    EXPECT_EQ(alertsWhileEditing, c.editAlerts);
    TessaroSetModalHook(nullptr, nullptr);
    for (const auto &alert : taker.messages)
      EXPECT_EQ(alert, "This setting cannot be combined with the current finishing.");
    EXPECT_EQ(counter.cancels > 0, c.cancelled);
    if (counter.ref) RemoveEventHandler(counter.ref);
    dialog.reset();
  }
}

}  // namespace

namespace {

// The detail view the person switches to lists each active sub-dialog's
// summary on the print dialog's list; the detail-settings button shows the
// same groups as a tree.
TEST_F(FinishingBundle, DetailViewsListTheActiveSubDialogs) {
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  tessaro::carbon::ScriptedUser user;
  user.AnswerWindow("Chapter1M", [](tessaro::carbon::Window w) {
    w.Signature(kFinishingCreator);
    w.Retype(6002, "3,1");
    w.Press(6201);
  });
  std::vector<std::string> before, after, tree;
  user.AnswerWindow("DetailSet", [&](tessaro::carbon::Window w) {
    w.Signature(kFinishingCreator);
    w.Press(3205);  // expand all
    for (DataBrowserItemID id : w.Rows(3002))
      tree.push_back(w.CellText(3002, id, 'name') + "|" + w.CellText(3002, id, 'valu'));
    w.Press(3201);
  });
  auto lines = [](PrintDialog &d) {
    tessaro::carbon::Window list(d.window(), kFinishingCreator);
    std::vector<std::string> out;
    for (DataBrowserItemID id : list.Rows(2001)) out.push_back(list.CellText(2001, id, 'data'));
    return out;
  };
  ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
    tessaro::carbon::Window(d.window(), TESSARO_FOURCC('T', 'S', 'C', 'o')).Choose(1100, 2);  // the detail view
    before = lines(d);
    tessaro::carbon::Window pane(d.window(), kFinishingCreator);
    pane.SetChecked(1012, true);  // Chapter, answered above
    after = lines(d);
    pane.Press(1101);  // detail settings
  }),
            0);
  EXPECT_EQ(user.Pending(), 0u);
  // Without an active sub-dialog only the print position speaks (when it has
  // something to say); chapter adds its title, its pages and a separator.
  auto find = [](const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  EXPECT_FALSE(find(before, "Chapter")) << ::testing::PrintToString(before);
  ASSERT_TRUE(find(after, "Chapter")) << ::testing::PrintToString(after);
  auto at = std::find(after.begin(), after.end(), "Chapter");
  ASSERT_GE(after.end() - at, 3);
  EXPECT_EQ(at[1].rfind("    ", 0), 0u) << at[1];
  EXPECT_EQ(at[1].back(), ':') << at[1];
  EXPECT_NE(at[2].find("1,3"), std::string::npos) << at[2];
  EXPECT_EQ(after.back(), "----------------");
  // The tree: every group, the chapter among them with its lines.
  EXPECT_TRUE(find(tree, "Chapter|")) << ::testing::PrintToString(tree);
  bool pages = false;
  for (const auto &row : tree) pages = pages || row.find("1,3") != std::string::npos;
  EXPECT_TRUE(pages) << ::testing::PrintToString(tree);
}

}  // namespace

namespace {

// From 10.3 on the image-shift dialog titles its front and back boxes in the
// mini system font; before, in the system font.
TEST_F(FinishingBundle, ImageShiftBoxesTakeTheMiniFontFrom10_3) {
  struct Case {
    SInt32 version;
    SInt16 font;
  } cases[] = {{0x1058, kControlFontMiniSystemFont}, {0x1028, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    TessaroSetSystemVersion(c.version);
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    std::vector<SInt16> fonts;
    tessaro::carbon::ScriptedUser user;
    user.AnswerWindow("ImageShift1M", [&](tessaro::carbon::Window w) {
      w.Signature(kFinishingCreator);
      for (SInt32 box : {5101, 5151}) {
        ControlFontStyleRec style = {};
        GetControlData(w.Find(box), kControlEntireControl, kControlFontStyleTag, sizeof style, &style, nullptr);
        fonts.push_back((style.flags & kControlUseFontMask) ? style.font : 0);
      }
      w.Press(5202);
    });
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      tessaro::carbon::Window(d.window(), kFinishingCreator).SetChecked(1011, true);
    }),
              0);
    EXPECT_EQ(user.Pending(), 0u);
    EXPECT_EQ(fonts, std::vector<SInt16>(2, c.font));
  }
  TessaroSetSystemVersion(0x1058);
}

}  // namespace

namespace {

// The device window stays in front of the print dialog: when the person
// brings the print dialog forward, the pane brings the device window back.
TEST_F(FinishingBundle, DeviceWindowComesBackInFrontOfThePrintDialog) {
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  std::string front;
  EXPECT_EQ(dialog->Run([&](PrintDialog &d) {
    tessaro::carbon::Window(d.window(), TESSARO_FOURCC('T', 'S', 'C', 'o')).Press(1101);
    SelectWindow(d.window());
    front = tessaro::ToUTF8(TessaroWindowGetNibName(FrontWindow()));
  }),
            0);
  EXPECT_EQ(front, "DeviceView");
}

}  // namespace

namespace {

// The save and do-not-show switches of each sub-dialog across two print
// dialogs of the same person: with both on the second dialog is skipped and
// the kept value goes straight into the job; with only the save switch the
// dialog shows the kept value; without it the do-not-show switch goes off
// with it and the next dialog starts from the model's default.
TEST_F(FinishingBundle, SaveAndDoNotShowSwitchesHoldForTheNextPrintDialog) {
  struct Dialog {
    const char *window;
    SInt32 box, tab;  // the pane's box and its tab
    SInt32 radio, radioItem;
    SInt32 field;
    const char *typed;
    SInt32 save, dontShow, ok, cancel;
    const char *boxKey;
    const char *key;     // the dialog's ticket key
    const char *stored;  // its value there, as hexadecimal text of this
  } dialogs[] = {
      {"ImageShift1M", 1011, 1, 5002, 2, 5103, "12.3", 5302, 5303, 5201, 5202, "ImageShift", "FrontUDValue", "123"},
      {"Chapter1M", 1012, 1, 0, 0, 6002, "2,4", 6702, 6703, 6201, 6202, "Chapter", "PageNumber", "2,4"},
      {"DivideOutput1M", 1211, 2, 0, 0, 7002, "25", 7702, 7703, 7201, 7202, "DivideOutput", "PageSection", "25"},
  };
  struct Switches {
    const char *what;
    bool save, dontShow;
    bool dontShowKept;  // what the switch shows after the person set it
    bool shownAgain;
    bool valueKept;
  } switches[] = {
      {"save and do not show", true, true, true, false, true},
      {"save only", true, false, false, true, true},
      {"do not show without save", false, true, false, true, false},
  };
  for (const auto &g : dialogs)
    for (const auto &sw : switches) {
      SCOPED_TRACE(std::string(g.window) + ": " + sw.what);
      TearDown();
      SetUp();
      const std::string stored = Hex(g.stored);
      auto tick = [&](PrintDialog &d) {
        if (g.tab == 2) ChooseTab(d, 2);
        tessaro::carbon::Window(d.window(), kFinishingCreator).SetChecked(g.box, true);
      };
      auto keyValue = [&](const PrintDialog &d) {
        for (const auto &line : d.TicketEntries())
          if (line.rfind(std::string(g.key) + "=", 0) == 0) return line.substr(strlen(g.key) + 1);
        return std::string();
      };
      bool dontShowAfter = !sw.dontShowKept;
      {
        auto first = Loaded(FINISHING_BUNDLE);
        ASSERT_TRUE(first);
        tessaro::carbon::ScriptedUser user;
        user.AnswerWindow(g.window, [&](tessaro::carbon::Window w) {
          w.Signature(kFinishingCreator);
          if (g.radio) w.Choose(g.radio, g.radioItem);
          w.Retype(g.field, g.typed);
          w.SetChecked(g.save, sw.save);
          if (w.Enabled(g.dontShow)) w.SetChecked(g.dontShow, sw.dontShow);
          dontShowAfter = w.Value(g.dontShow) == 1;
          w.Press(g.ok);
        });
        ASSERT_EQ(first->Run(tick), 0);
        EXPECT_EQ(user.Pending(), 0u);
        EXPECT_NE(keyValue(*first).find(stored), std::string::npos) << keyValue(*first);
      }
      EXPECT_EQ(dontShowAfter, sw.dontShowKept);
      auto second = Loaded(FINISHING_BUNDLE);
      ASSERT_TRUE(second);
      tessaro::carbon::ScriptedUser user;
      std::string shownValue = "<not shown>";
      if (sw.shownAgain)
        user.AnswerWindow(g.window, [&](tessaro::carbon::Window w) {
          w.Signature(kFinishingCreator);
          shownValue = w.Text(g.field);
          // A kept value is taken as it is; the model's default is given up.
          w.Press(shownValue == g.typed ? g.ok : g.cancel);
        });
      ASSERT_EQ(second->Run(tick), 0);
      EXPECT_EQ(user.Pending(), 0u);
      EXPECT_EQ(user.WindowsSeen().size(), sw.shownAgain ? 1u : 0u);
      if (sw.shownAgain) {
        EXPECT_EQ(shownValue == g.typed, sw.valueKept) << shownValue;
      }
      EXPECT_TRUE(Has(second->TicketEntries(), std::string(g.boxKey) + (sw.valueKept ? "=True" : "=False")));
      EXPECT_EQ(keyValue(*second).find(stored) != std::string::npos, sw.valueKept) << keyValue(*second);
    }
}

}  // namespace

namespace {

std::string Entry(const std::vector<std::string> &entries, const std::string &key) {
  for (const auto &e : entries)
    if (e.rfind(key + "=", 0) == 0) return e.substr(key.size() + 1);
  return "<absent>";
}

// The print-position dialog, run from the detail-settings tree: OK writes
// the position into the job (and into the print position itself while that
// is not off) and keeps it for the next print dialog only with its save box;
// Cancel changes nothing. Its picture follows the chosen position.
TEST_F(FinishingBundle, PrintPositionDialogFromTheDetailSettings) {
  struct Case {
    const char *what;
    const char *printPosition;  // the job's print position before ("" none: off)
    SInt32 position;            // radio 8002: 1 top, 2 centre, 3 bottom
    bool save;
    SInt32 button;                       // 8201 OK, 8202 Cancel
    const char *custom, *ppd, *summary;  // the job's after, the summary's value
    SInt32 reopened;                     // the radio value the next print dialog shows
  } cases[] = {
      {"bottom, kept", "Top", 3, true, 8201, "Bottom", "Bottom", "Bottom", 3},
      {"print position off", "", 2, false, 8201, "Center", "<absent>", "Off", 1},
      // The panel's own save still writes the dialog's default.
      {"Cancel", "Top", 3, true, 8202, "Top", "Top", "Top", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string top, chosen;
    auto runTree = [&](tessaro::carbon::ScriptedUser &user) {
      user.AnswerWindow("DetailSet", [](tessaro::carbon::Window w) {
        w.Signature(kFinishingCreator);
        w.DoubleClickItem(3002, 400);  // the print position, answered next
        w.Press(3201);
      });
    };
    SInt32 reopened = 0;
    {
      auto dialog = Loaded(FINISHING_BUNDLE);
      ASSERT_TRUE(dialog);
      if (*c.printPosition) {
        dialog->SetPreset({{"PrintPosition", c.printPosition}});
        ASSERT_EQ(dialog->ApplyPreset(), 0);
      }
      tessaro::carbon::ScriptedUser user;
      runTree(user);
      user.AnswerWindow("PrintPosition", [&](tessaro::carbon::Window w) {
        w.Signature(kFinishingCreator);
        EXPECT_EQ(w.Value(8002), 1) << "the model's default is top";
        std::string png = root_ + "/tmp/position.png";
        ASSERT_EQ(TessaroWriteWindowPNG(w.ref(), png.c_str()), 0);
        top = ReadPicture(png, AreaOfControl(w.Find(8101)));
        w.Choose(8002, c.position);
        ASSERT_EQ(TessaroWriteWindowPNG(w.ref(), png.c_str()), 0);
        chosen = ReadPicture(png, AreaOfControl(w.Find(8101)));
        w.SetChecked(8302, c.save);
        w.Press(c.button);
      });
      ASSERT_EQ(dialog->Run([](PrintDialog &d) { tessaro::carbon::Window(d.window(), kFinishingCreator).Press(1101); }),
                0);
      EXPECT_EQ(user.Pending(), 0u);
      EXPECT_EQ(Entry(dialog->TicketEntries(), "CustomPrintPosition"), c.custom);
      EXPECT_EQ(Entry(dialog->TicketEntries(), "PrintPosition"), c.ppd);
      std::string summary;
      for (const auto &[title, value] : dialog->summary())
        if (title == "Print Position") summary = value;
      EXPECT_EQ(summary, c.summary);
      EXPECT_NE(top, chosen) << "the picture follows the position";
    }
    auto again = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(again);
    tessaro::carbon::ScriptedUser user;
    runTree(user);
    user.AnswerWindow("PrintPosition", [&](tessaro::carbon::Window w) {
      w.Signature(kFinishingCreator);
      reopened = w.Value(8002);
      // Only OK stores the save box.
      EXPECT_EQ(w.Value(8302), c.save && c.button == 8201 ? 1 : 0);
      w.Press(8202);
    });
    ASSERT_EQ(again->Run([](PrintDialog &d) { tessaro::carbon::Window(d.window(), kFinishingCreator).Press(1101); }),
              0);
    EXPECT_EQ(reopened, c.reopened);
  }
}

}  // namespace

namespace {

// A second road from a sub-dialog to the printer: the chapter pages and the
// divide-output section typed in their dialogs reach the job's options and,
// through the filter, the PJL header the printer reads.
TEST_F(FinishingBundle, SubDialogSettingsReachThePrintersHeader) {
  struct Case {
    const char *window;
    SInt32 box, tab, field;
    const char *typed;
    SInt32 ok;
    std::vector<std::string> header;
  } cases[] = {
      {"Chapter1M",
       1012,
       1,
       6002,
       "10-12,1,5",
       6201,
       {"@PJL SET TSCHAPTER = ON", "@PJL SET TSCHAPTERPAGES = \"1,5,10,11,12\""}},
      {"DivideOutput1M", 1211, 2, 7002, "25", 7201, {"@PJL SET TSDIVIDEOUTPUT = ON"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.window);
    TearDown();
    SetUp();
    auto dialog = Loaded(FINISHING_BUNDLE);
    ASSERT_TRUE(dialog);
    tessaro::carbon::ScriptedUser user;
    user.AnswerWindow(c.window, [&](tessaro::carbon::Window w) {
      w.Signature(kFinishingCreator);
      w.Retype(c.field, c.typed);
      w.Press(c.ok);
    });
    ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
      if (c.tab == 2) ChooseTab(d, 2);
      tessaro::carbon::Window(d.window(), kFinishingCreator).SetChecked(c.box, true);
      tessaro::carbon::Window::Click(d.printButton());
    }),
              0);
    EXPECT_EQ(user.Pending(), 0u);
    std::string job =
        tessaro::testsupport::RunFilterJob(FINISHING_FILTER, ppd_, dialog->CupsOptionText(), root_ + "/tmp");
    std::string header = job.substr(0, job.find("%!PS"));
    for (const auto &line : c.header) EXPECT_NE(header.find(line + "\n"), std::string::npos) << line << "\n" << header;
  }
}

}  // namespace

namespace {

// Junk pasted after a number is refused as typed junk is: the field keeps
// only what its rules allow, and OK takes that.
TEST_F(FinishingBundle, PastedJunkNeverReachesTheTicket) {
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  tessaro::carbon::ScriptedUser user;
  std::string field;
  user.AnswerWindow("DivideOutput1M", [&](tessaro::carbon::Window w) {
    w.Signature(kFinishingCreator);
    w.Retype(7002, "");
    w.Paste(7002, "25x");
    field = w.Text(7002);
    w.Press(7201);
  });
  ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
    ChooseTab(d, 2);
    tessaro::carbon::Window(d.window(), kFinishingCreator).SetChecked(1211, true);
  }),
            0);
  EXPECT_EQ(user.Pending(), 0u);
  EXPECT_EQ(field, "25");
  EXPECT_TRUE(Has(dialog->TicketEntries(), "DivideOutput=True"));
  EXPECT_TRUE(Has(dialog->TicketEntries(), "PageSection=" + Hex("25")));
}

}  // namespace

namespace {

// A PPD without some of the options the pane binds: the panel still starts,
// the person cannot choose what the printer lacks, and neither the summary
// nor the job names it.
TEST_F(FinishingBundle, PpdWithoutBoundOptionsLeavesThemOut) {
  std::ifstream in(std::string(FINISHING_MODEL_DIR) + "/TESSARO_veltra_V380.ppd");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> gone = {"Combination", "StapleOption", "Fold"};
  for (const auto &option : gone) {
    size_t open = text.find("*OpenUI *" + option + "/");
    std::string end = "*CloseUI: *" + option + "\n";
    ASSERT_NE(open, std::string::npos) << option;
    text.erase(open, text.find(end, open) + end.size() - open);
    // Constraints that name it go with it.
    for (size_t at = text.find("*UIConstraints:"); at != std::string::npos;) {
      size_t eol = text.find('\n', at);
      std::string line = text.substr(at, eol - at);
      const bool last = line.size() > option.size() &&
                        line.compare(line.size() - option.size() - 1, std::string::npos, "*" + option) == 0;
      if (line.find("*" + option + " ") != std::string::npos || last)
        text.erase(at, eol + 1 - at);
      else
        at = eol + 1;
      at = text.find("*UIConstraints:", at);
    }
  }
  std::ofstream(ppd_, std::ios::trunc) << text;
  auto dialog = Loaded(FINISHING_BUNDLE);
  ASSERT_TRUE(dialog);
  bool choosable = true;
  ASSERT_EQ(dialog->Run([&](PrintDialog &d) {
    ControlID cid = {kFinishingCreator, 1003};  // combination
    ControlRef popup = nullptr;
    ASSERT_EQ(GetControlByID(d.window(), &cid, &popup), 0);
    // Hidden, greyed, or a pop-up without items.
    choosable = IsControlVisible(popup) && IsControlEnabled(popup) && GetControl32BitMaximum(popup) > 0;
  }),
            0);
  EXPECT_TRUE(Has(Matching(dialog->CallLog(), "Initialize"), "Initialize -> 0"));
  EXPECT_FALSE(choosable);
  for (const auto &[title, value] : dialog->summary()) {
    EXPECT_NE(title, "Combination");
    EXPECT_NE(title, "Fold");
  }
  for (const auto &[name, value] : dialog->CupsOptions())
    EXPECT_EQ(std::find(gone.begin(), gone.end(), name), gone.end()) << name << "=" << value;
}

}  // namespace
