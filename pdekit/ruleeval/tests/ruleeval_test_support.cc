/*
 * Builds the world the rule tests run in: a private machine with a print session and core context,
 * and on top of it a window of controls bound to PPD options. Machine::SetUp runs first and
 * PaneMachine::SetUp adds the window, the control rows and the key table, which the pass wrappers
 * hand to the engine; teardown goes the other way. Rules reach the engine by two routes:
 * CompiledRules lays them out in memory, while the Plist helpers compose XML from the inside out
 * for WriteCST and WriteUICST to save. A saved rule file has no effect on a pass until the test
 * has the help table created from it.
 */
#include "ruleeval_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "controls/control_utils.h"
#include "core/pde_core.h"
#include "graphics.h"
#include "plugin.h"
#include "support/core_panel.h"
#include "store/model_dictionary.h"
#include "store/ticket_access.h"
#include "cf_ref.h"

namespace fs = std::filesystem;

namespace ruleevaltest {

namespace {

#define kTestBundleID "jp.tessaro.test.RuleEval"
#define kTestFactoryID "4B1D7A0C-3E2F-4C6A-8B9D-0E1F2A3B4C5D"

// Creates missing parent folders and truncates, so a second write within one test replaces the
// earlier rules instead of adding to them.
void WriteText(const std::string &path, const std::string &text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Goes through the input one character at a time, so an ampersand it has written is not escaped
// again. A closing angle bracket may stand as it is in XML text.
std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

std::string PlistFile(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// One panel bundle for the program, named "Finishing" as the factory of that
// panel names it, so controls carry the signature 'TSFn'.
const ::testing::Environment *const kEnvironment = tessaro::testsupport::RegisterCoreBundle("Finishing", [] {
  // The bundle's strings come from HintStrings, the map tests can also read, so expected and
  // displayed texts cannot drift apart. They are saved as an XML property list, a form a .strings
  // file may take.
  std::vector<std::pair<std::string, std::string>> strings;
  for (const auto &[k, v] : HintStrings()) strings.emplace_back(k, PlistString(v));
  tessaro::testsupport::StandInBundle bundle;
  bundle.name = "Finishing";
  bundle.identifier = kTestBundleID;
  bundle.factory = kTestFactoryID;
  bundle.files = {{"English.lproj/Localizable.strings", PlistFile(PlistDict(strings))}};
  return bundle;
});

// Places a control 20 high at *top and moves *top on by 30: a start of 10 gives 10 to 30, and the
// next control begins at 40. The signature and id set here are what Control() later searches for.
// A failed creation is recorded, but does not stop the caller.
ControlRef AddControl(WindowRef window, OSType kind, SInt32 id, short *top) {
  Rect bounds = {*top, 10, static_cast<short>(*top + 20), 210};
  *top = static_cast<short>(*top + 30);
  ControlRef control = nullptr;
  EXPECT_EQ(TessaroCreateControl(window, kind, &bounds, &control), 0);
  ControlID cid = {kPanelSignature, id};
  SetControlID(control, &cid);
  return control;
}

// In these lists the count comes first and must agree with the ids after it. The count of 2 in
// kDontShowFollowers includes the leading 0, so a walk over that list meets an id of 0 before
// kNoteID.
const _ST_RELATED_ID kStapleFollowers = {2, {kCopiesID, kLabelID}};
const _ST_RELATED_ID kOneFollowers = {1, {kLabelID}};
const _ST_RELATED_ID kDontShowFollowers = {2, {0, kNoteID}};

// The row stores the related pointer as given, so the list must outlive the key table; the
// constants above do. A keyword too long for its array is cut and still terminated.
_KEYTABLE_UICST_PPD KeyRow(const char *keyword, SInt32 id, const _ST_RELATED_ID *related = nullptr) {
  _KEYTABLE_UICST_PPD row = {};
  std::snprintf(row.keyword, sizeof row.keyword, "%s", keyword);
  row.controlID = id;
  row.related = related;
  return row;
}

}  // namespace

// A function-local static, so the map exists whenever the bundle lambda asks for it, even during
// static initialisation. Ids without an entry matter too: there is no HINT_007, and a test uses
// message 7 as its untranslated case.
const std::map<std::string, std::string> &HintStrings() {
  static const std::map<std::string, std::string> strings = {
      {"HINT_000", "Choose the finishing."},
      {"HINT_001", "A booklet is printed on both sides."},
      {"HINT_002", "This paper cannot be stapled."},
      {"HINT_003", "Only %d copies fit."},   // does not fit a hint: counts as untranslated
      {"HINT_004", "These settings cannot be combined."},
      {"HINT_005", "Reduced to 50%% of the page."},
  };
  return strings;
}

// The caller owns the returned string and must release it. Bytes that are not valid UTF-8 give
// null.
CFStringRef Str(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

// Returns an empty string both for an empty text and for a failed read, so a test cannot tell
// these apart by the result.
std::string StaticText(ControlRef staticText) {
  CFStringRef text = nullptr;
  if (CopyStaticTextCFString(staticText, &text) != 0 || text == nullptr) return "";
  std::string out = tessaro::ToUTF8(text);
  CFRelease(text);
  return out;
}

// Compiled counterpart of PlistFeature, with the operator as a number. The struct is zeroed first,
// and names longer than their arrays are cut.
CSTFeature Feature(const char *name, const char *item, SInt32 value, SInt32 op) {
  CSTFeature f = {};
  std::snprintf(f.FeatureName, sizeof f.FeatureName, "%s", name);
  std::snprintf(f.FeatureItem, sizeof f.FeatureItem, "%s", item);
  f.FeatureValue = value;
  f.wNextOp = op;
  return f;
}

// Without an expression, all conditions are joined with AND in postfix order: three conditions
// give 0, 1, AND, 2, AND, then IDENT_NONE. An expression passed in must leave out IDENT_NONE,
// because it is appended in either case.
CompiledRules &CompiledRules::Add(SInt32 instruction, std::vector<CSTFeature> conditions, CSTFeature object,
                                  CSTFeature change, std::vector<CSTOption> options, std::vector<SInt32> expression) {
  if (expression.empty()) {
    expression.push_back(0);
    for (size_t i = 1; i < conditions.size(); ++i) {
      expression.push_back(static_cast<SInt32>(i));
      expression.push_back(IDENT_AND);
    }
  }
  expression.push_back(IDENT_NONE);
  // The vectors are stored before any pointer is taken, since the rule points into their buffers.
  // Moving a vector keeps its buffer, so later Add calls leave the pointers of earlier rules
  // valid. The rules can be used only while this object lives.
  conditions_.push_back(std::move(conditions));
  options_.push_back(std::move(options));
  expressions_.push_back(std::move(expression));
  CSTRule rule = {};
  rule.instruction = instruction;
  rule.NumCondition = static_cast<SInt32>(conditions_.back().size());
  rule.conditions = conditions_.back().empty() ? nullptr : conditions_.back().data();
  rule.expression = expressions_.back().data();
  rule.Object = object;
  rule.Change = change;
  rule.NumOpt = static_cast<SInt32>(options_.back().size());
  rule.options = options_.back().empty() ? nullptr : options_.back().data();
  rules_.push_back(rule);
  return *this;
}

// Copies the rules and closes the copy with the end row. rules_ itself stays open, so Add may
// follow a call to data(). Treat the pointer as valid only until the next call.
const CSTRule *CompiledRules::data() {
  terminated_ = rules_;
  CSTRule end = {};
  end.instruction = MAIN_OPERATOR_MIN;
  terminated_.push_back(end);
  return terminated_.data();
}

// Keys are escaped but values go in untouched, so each value must already be a complete element
// made by one of these helpers. Plain text passed here would break the XML.
std::string PlistDict(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string s = "<dict>";
  for (const auto &[k, v] : entries) s += "<key>" + Escape(k) + "</key>" + v;
  return s + "</dict>";
}
std::string PlistArray(const std::vector<std::string> &items) {
  std::string s = "<array>";
  for (const auto &i : items) s += i;
  return s + "</array>";
}
std::string PlistString(const std::string &s) { return "<string>" + Escape(s) + "</string>"; }
std::string PlistInt(long long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
// The operator is written by name, such as IDENT_EQU, and is resolved when the table is loaded.
// That lets a test write an unknown name and check that its condition group is dropped.
std::string PlistFeature(const std::string &name, const std::string &item, long long value, const std::string &op) {
  return PlistDict({{"FeatureName", PlistString(name)},
                    {"FeatureItem", PlistString(item)},
                    {"FeatureValue", PlistInt(value)},
                    {"wNextOp", PlistString(op)}});
}

// ---- Machine ---------------------------------------------------------------------------------

void Machine::SetUp() {
  // The machine comes first because its root is where the rule files are written. A failed ASSERT
  // leaves only this function, so a derived SetUp has to check for it.
  machine_ = std::make_unique<tessaro::testsupport::PrivateMachine>(tessaro::testsupport::PrivateMachineOptions{
      .name = "ruleeval", .sysrootFolders = {"Library/Printers/TESSARO/V380/Plist"}});
  ASSERT_TRUE(machine_->ok());
  root_ = machine_->root();
  printSession_ = std::make_unique<tessaro::testsupport::PrintSession>(
      tessaro::testsupport::PrintSessionOptions{.ppd = PDEKIT_RULEEVAL_TEST_DATA_DIR "/rules.ppd"});
  session_ = printSession_->get();
  ASSERT_NE(session_, nullptr);
  core_ = PDECoreCreateContext(CFSTR("Finishing"), nullptr);
  ASSERT_NE(core_, nullptr);
  core_->session = session_;
  // Borrowed from the context: TearDown releases core_ and merely clears this pointer.
  store_ = core_->store;
  PDECoreStoreContextSetSession(store_, session_);
  // Same model name as in the Plist folder that WriteCST and WriteUICST write to.
  PDECoreStoreContextSetModel(store_, CFSTR("V380"), 0, 0, 0);
  PDECoreStoreContextSetPrinterID(store_, CFSTR("Office"));
}

// The context goes before the session it points to, and the machine goes last. The pointers are
// cleared because some tests call TearDown and SetUp again midway, and the null check covers a
// SetUp that stopped early.
void Machine::TearDown() {
  if (core_) PDECoreReleaseContext(core_);
  core_ = nullptr;
  store_ = nullptr;
  printSession_.reset();
  session_ = nullptr;
  machine_.reset();
}

void Machine::SetTicket(const char *keyword, const char *value) { printSession_->SetTicket(keyword, value); }

void Machine::RemoveTicket(const char *keyword) { printSession_->SetTicket(keyword, nullptr); }

// The value is borrowed from the dictionary, so only the key is released. A missing keyword gives
// a marker text, which keeps it apart from an empty value.
std::string Machine::Ticket(const char *keyword) const {
  CFStringRef k = Str(keyword);
  CFTypeRef v = CFDictionaryGetValue(GetPPDDict(session_), k);
  CFRelease(k);
  return v ? tessaro::ToUTF8(v) : "<none>";
}

// Builds option, then choice, then an entry holding the same text under both CSTValue and
// ReplaceName. Each parent dictionary retains what is put into it, so local references are
// released straight after insertion.
void Machine::SetConversion(const std::map<std::string, std::map<std::string, std::string>> &table) {
  CFMutableDictionaryRef root = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  for (const auto &[option, choices] : table) {
    CFMutableDictionaryRef perOption = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
    for (const auto &[choice, value] : choices) {
      CFMutableDictionaryRef entry = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks);
      CFStringRef v = Str(value), c = Str(choice);
      CFDictionarySetValue(entry, CFSTR("CSTValue"), v);
      CFDictionarySetValue(entry, CFSTR("ReplaceName"), v);
      CFDictionarySetValue(perOption, c, entry);
      CFRelease(v);
      CFRelease(c);
      CFRelease(entry);
    }
    CFStringRef o = Str(option);
    CFDictionarySetValue(root, o, perOption);
    CFRelease(o);
    CFRelease(perOption);
  }
  PDECoreStoreContextSetConvertDictionary(store_, root);
  CFRelease(root);
}

// Changes the session's model dictionary in place and replaces any earlier tray list. A pair of
// slot and media becomes a slot dictionary with the media under MediaType.
void Machine::SetTrayList(const std::map<std::string, std::string> &trays) {
  CFMutableDictionaryRef model = PDECoreGetModelDictionary(session_);
  ASSERT_NE(model, nullptr);
  CFMutableDictionaryRef list = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  for (const auto &[slot, media] : trays) {
    CFMutableDictionaryRef tray = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFStringRef m = Str(media), s = Str(slot);
    CFDictionarySetValue(tray, CFSTR("MediaType"), m);
    CFDictionarySetValue(list, s, tray);
    CFRelease(m);
    CFRelease(s);
    CFRelease(tray);
  }
  CFDictionarySetValue(model, kPDETrayListSettingKey, list);
  CFRelease(list);
}

void Machine::SetDocumentPaper(const char *name, double width, double length, SInt32 orientation) {
  PMTicketRef format = nullptr;
  ASSERT_EQ(GetTicket(session_, kPDEPageFormatTicketName, &format), 0);
  PMTicketRef paper = nullptr;
  ASSERT_EQ(PMTicketGetTicket(format, kPMPaperInfoTicketType, 0, &paper), 0);
  CFStringRef n = Str(name);
  PMTicketSetCFString(paper, nullptr, kPMPaperNameKey, n);
  CFRelease(n);
  // Order is top, left, bottom, right, with the origin 12 points inside the sheet. A paper 595
  // wide and 842 long gives -12, -12, 830, 583, so the differences are still the full length and
  // width.
  PMRect rect = {-12, -12, length - 12, width - 12};
  PMTicketSetPMRect(paper, nullptr, kPMAdjustedPaperRectKey, &rect);
  PMTicketSetSInt32(format, nullptr, kPMOrientationKey, orientation);
}

// The section is filed under the same name the core context was created with. Call this before the
// CST help table is created.
void Machine::WriteCST(const std::string &finishingSection) {
  WriteText(root_ + "/root/Library/Printers/TESSARO/V380/Plist/PDECustomize.CST.plist",
            PlistFile(PlistDict({{"Finishing", finishingSection}})));
}

// Here the section key is not the panel's name. Rules are told apart by their Plugin entry
// instead: one marked finishing is loaded, one marked Tray is left out.
void Machine::WriteUICST(const std::string &section) {
  WriteText(root_ + "/root/Library/Printers/TESSARO/V380/Plist/PDECustomize.UICST.plist",
            PlistFile(PlistDict({{"PrinterInfoPDE", section}})));
}

// ---- PaneMachine ----------------------------------------------------------------------------------

void PaneMachine::SetUp() {
  Machine::SetUp();
  // An ASSERT that failed in the base SetUp has only returned from there, so without this check
  // the code below would use a null session.
  if (HasFatalFailure()) return;
  Rect bounds = {100, 100, 700, 600};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window_), 0);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session_, &ppd);
  ASSERT_NE(ppd, nullptr);
  short top = 10;
  struct Bound {
    SInt32 id;
    OSType kind;
    const char *key;
  };
  // A null key marks a control with no PPD option behind it. It still gets a row, but no option
  // and no items.
  const Bound kControls[] = {
      {kDuplexID, 'popb', "TSDuplex"}, {kStapleID, 'popb', "Staple"},    {kPunchID, 'cbox', "PunchSet"},
      {kBindingID, 'rgrp', "Binding"}, {kOneID, 'popb', "OneChoice"},    {kFoldID, 'popb', "Fold"},
      {kMediaID, 'popb', "MediaType"}, {kDontShowID, 'cbox', "DivideOutputSaveSettingsDontShow"},
      {kButtonID, 'push', nullptr},    {kCopiesID, 'eutx', nullptr},     {kLabelID, 'stxt', nullptr},
      {kIconID, 'icon', nullptr},      {kNoteID, 'stxt', nullptr}};
  for (const Bound &b : kControls) {
    ControlRef control = AddControl(window_, b.kind, b.id, &top);
    CFStringRef key = b.key ? Str(b.key) : nullptr;
    PPDUIOption *option = b.key ? CreatePPDUIOption(ppd, b.key, session_) : nullptr;
    if (b.key) {
      ASSERT_NE(option, nullptr) << b.key;
    }
    // Makes three buttons whatever the option holds, embedded in order because ItemEnabled finds
    // them by index. They start at top, top + 20 and top + 40 and are 18 high, so the last ends at
    // top + 58 and the step of 70 clears them.
    if (b.kind == 'rgrp') {
      for (int i = 0; i < 3; ++i) {
        Rect r = {static_cast<short>(top + i * 20), 20, static_cast<short>(top + i * 20 + 18), 200};
        ControlRef button = nullptr;
        ASSERT_EQ(TessaroCreateControl(window_, 'rdio', &r, &button), 0);
        ASSERT_EQ(EmbedControl(button, control), 0);
      }
      top = static_cast<short>(top + 70);
      // Option indexes count from 0 and control values from 1, so default index 0 selects the
      // first button.
      SetControl32BitValue(control, option->defaultIndex + 1);
    } else if (b.kind == 'popb' || b.kind == 'cbox') {
      ASSERT_EQ(PDECustomSetPPDItemsForControlArgument(key, b.kind, control, option, session_), 0);
    }
    // The row takes over the key string and the option; TearDown frees both by walking rows_.
    rows_.push_back(ControlTableRow{b.id, -1, b.kind, key, -1, option});
  }
  // NoControl and Missing have no control in the window, so tests can aim rules at keywords with
  // nothing to act on.
  keys_ = {KeyRow("TSDuplex", kDuplexID),
           KeyRow("Staple", kStapleID, &kStapleFollowers),
           KeyRow("PunchSet", kPunchID),
           KeyRow("Binding", kBindingID),
           KeyRow("OneChoice", kOneID, &kOneFollowers),
           KeyRow("Fold", kFoldID),
           KeyRow("MediaType", kMediaID),
           KeyRow("DivideOutputSaveSettingsDontShow", kDontShowID, &kDontShowFollowers),
           KeyRow("Detail", kButtonID),
           KeyRow("Copies", kCopiesID),
           KeyRow("NoControl", 0),
           KeyRow("Missing", 4242)};
  // Counted before the end row is added: 12 keys in a table of 13 rows. Calls that take a count
  // must not see the empty row, while the PPD list builder gets only the pointer and no count.
  keyCount_ = static_cast<SInt32>(keys_.size());
  keys_.push_back(KeyRow("", 0));

  // The hint controls get neither an id nor a row, so passes reach them only through hint_.
  Rect r = {500, 10, 532, 42};
  ASSERT_EQ(TessaroCreateControl(window_, 'icon', &r, &hintIcon_), 0);
  r = {500, 50, 540, 480};
  ASSERT_EQ(TessaroCreateControl(window_, 'stxt', &r, &hintText_), 0);
  hint_ = {CFSTR("Main"), hintIcon_, hintText_};
}

// Undoes the pane's own setup while the session still exists, then lets the base release it.
void PaneMachine::TearDown() {
  UIConstraintsPPDFinalize(&copy_);
  for (ControlTableRow &row : rows_) {
    if (row.key) CFRelease(row.key);
    DeletePPDUIOption(row.option);
  }
  // SetUp appends to rows_, so a second SetUp in the same test would otherwise follow rows whose
  // keys and options are already freed.
  rows_.clear();
  if (window_) DisposeWindow(window_);
  Machine::TearDown();
}

// A missing control is recorded as a failure and null is returned, so the test goes on.
ControlRef PaneMachine::Control(SInt32 id) const {
  ControlID cid = {kPanelSignature, id};
  ControlRef control = nullptr;
  GetControlByID(window_, &cid, &control);
  EXPECT_NE(control, nullptr) << id;
  return control;
}

// Items count from 1. A pop-up is asked through its menu; any other kind is taken as a group and
// asked through its sub-control. An index with no button reports false.
bool PaneMachine::ItemEnabled(SInt32 id, SInt32 item) const {
  ControlRef control = Control(id);
  ControlKind kind = {};
  GetControlKind(control, &kind);
  if (kind.kind == 'popb') return IsMenuItemEnabled(GetControlPopupMenuHandle(control), static_cast<MenuItemIndex>(item));
  ControlRef button = nullptr;
  GetIndexedSubControl(control, static_cast<UInt16>(item), &button);
  Boolean own = false;
  if (button != nullptr) HIViewIsEnabled(button, &own);
  return own;
}

// The 4 by 4 bitmap stays blank because HasItemIcon looks only at the icon type. The image is
// passed as a Handle, and kMenuCGImageRefType tells the menu what it really is.
void PaneMachine::SetItemIcon(SInt32 id, SInt32 item) {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, space, kCGImageAlphaPremultipliedLast);
  CGImageRef image = CGBitmapContextCreateImage(context);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(SetMenuItemIconHandle(GetControlPopupMenuHandle(Control(id)), static_cast<MenuItemIndex>(item),
                                  kMenuCGImageRefType, reinterpret_cast<Handle>(const_cast<CGImage *>(image))),
            0);
  CGImageRelease(image);
  CGContextRelease(context);
  CGColorSpaceRelease(space);
}

bool PaneMachine::HasItemIcon(SInt32 id, SInt32 item) const {
  // Starting from no icon makes a failed query read as no icon.
  UInt8 type = kMenuNoIcon;
  Handle icon = nullptr;
  GetMenuItemIconHandle(GetControlPopupMenuHandle(Control(id)), static_cast<MenuItemIndex>(item), &type, &icon);
  return type != kMenuNoIcon;
}

SInt32 PaneMachine::Solid(const CSTRule *rules, const CSTHintArea *hint) {
  return UpdateUIConstraintsSOLIDArgument(rows_.data(), static_cast<SInt32>(rows_.size()), rules, keys_.data(),
                                          keyCount_, window_, session_, hint);
}

// The flag picks the UICST or the CST table, which must have been created with the same flag. With
// no table the pass does nothing and returns 0.
SInt32 PaneMachine::Plist(bool uicst, const CSTHintArea *hint) {
  return UpdateUIConstraintsPLISTArgument(rows_.data(), static_cast<SInt32>(rows_.size()), keys_.data(), keyCount_,
                                          window_, session_, hint, uicst);
}

// Checks the status itself, so callers look only at the controls and the ticket.
void PaneMachine::PPDPass(const PPDUIConstraint *list, SInt32 count) {
  EXPECT_EQ(UpdateUIConstraintsPPDArgument(rows_.data(), static_cast<SInt32>(rows_.size()), list, count,
                                           keys_.data(), keyCount_, window_, session_),
            0);
}

// copy_ is set up on the first update and kept until TearDown, whereas the constraint list is
// built anew for each update. The list must last through the pass; afterwards the session's part
// is released and the array is freed separately.
void PaneMachine::PPDPassOverPane() {
  if (copy_.constraints == nullptr) UIConstraintsPPDInitializeArgument(&copy_, session_);
  SInt32 count = 0;
  PPDUIConstraint *list = CreateUIConstrainstPPDListForEveryUserPaneArgument(keys_.data(), &count, session_);
  PPDPass(list, count);
  ReleaseUIConstrainstPPDListForEveryUserPaneArgument(session_);
  std::free(list);
}

}  // namespace ruleevaltest
