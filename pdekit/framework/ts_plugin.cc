// The plug-in object and the principal class of the 64-bit framework: the
// nib, the pane table and the variants in use, the life of every pane and
// dialog, and the print dialog's protocol.
#include <cstring>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "framework/ts_framework.h"
#include "framework/ts_functions.h"
#include "framework/ts_internal.h"
#include "ruleeval/rule_eval.h"
#include "store/store.h"

using namespace appkit;

namespace tsfw {
namespace {
// Not retained. TSMainPlugIn holds the reference and clears this pointer before it lets the bundle
// go.
CFBundleRef gPanelBundle = nullptr;
}
CFStringRef NewString(const std::string &utf8) {
  // The creation fails on bytes that are not valid UTF-8; an empty string then stands in, so
  // callers can use and release the result without a test.
  CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(utf8.data()),
                                          static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
  return s ? s : CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
}
CFBundleRef PanelBundle() { return gPanelBundle; }
void SetPanelBundle(CFBundleRef bundle) { gPanelBundle = bundle; }
}  // namespace tsfw

namespace {

bool Same(CFStringRef a, CFStringRef b) {
  // Two NULLs are the same and a NULL differs from any string, so rows without a variant can be
  // compared too.
  if (!a || !b) return a == b;
  return CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// The variant the model names for a kind (Output/<kind>/"DialogType": a
// string, or a list whose first holding item gives it), not owned.
CFStringRef NamedVariant(CFDictionaryRef output, CFStringRef kind, TSSessionRef session) {
  if (!output || !kind) return nullptr;
  CFTypeRef section = CFDictionaryGetValue(output, kind);
  // The list is file data, so the section's type is checked before it is used as a dictionary.
  if (!section || CFGetTypeID(section) != CFDictionaryGetTypeID()) return nullptr;
  CFTypeRef type = CFDictionaryGetValue(static_cast<CFDictionaryRef>(section), CFSTR("DialogType"));
  return type ? MyCSTResolveConditionalString(type, session) : nullptr;
}

}  // namespace

// ---- TSPlugin ---------------------------------------------------------------------------

TSPlugin::TSPlugin() : wait_(std::make_unique<WaitWindow>()) {}

TSPlugin::~TSPlugin() { Stop(); }

// The caller passes the size of the whole array: three rows arrive as 3 * sizeof(PaneTableEntry).
// Rows are copied with the outlet pointers they hold at that moment, and a new call replaces the
// old table.
void TSPlugin::SpSetPaneTable(const PaneTableEntry *rows, size_t sizeInBytes) {
  table_.clear();
  if (!rows) return;
  for (size_t i = 0; i < sizeInBytes / sizeof(PaneTableEntry); ++i) table_.push_back(rows[i]);
}

// Brings the panel up in dependent steps: core context, nib, pane table, choice of variants, then
// the views. A step that fails goes through fail, which stores the reason and lets Stop release
// what has been built so far.
bool TSPlugin::Start(CFBundleRef bundle, TSSessionRef session, std::string *error) {
  auto fail = [&](const std::string &why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  if (started_) return fail("the panel is running already");
  bundle_ = bundle;
  session_ = session;
  core_ = PDECoreCreateSessionContext(CMPluginName(), session);
  if (!core_)
    return fail("the model package does not enable the panel \"" + tessaro::ToUTF8(CMPluginName()) +
                "\" for this printer");

  NibContents contents;
  std::string nibError;
  if (!LoadNib(bundle, tessaro::ToUTF8(CMNibName()), this, &contents, &nibError)) return fail(nibError);
  // The outlets are plain pointers to these objects, so owned_ must keep them alive for as long as
  // inUse_ names them.
  for (auto &[name, object] : contents.objects) owned_.push_back(std::move(object));

  // Comes after LoadNib because SpSetPaneTable copies outlet values; a table set earlier would
  // hold the outlets as they were before loading.
  CMDefinePaneKind();
  // The variant in use of each kind: the one the model names, else the
  // first one built.
  CFDictionaryRef output = MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session), CFSTR("Output"));
  inUse_.clear();
  std::string problem;
  for (const PaneTableEntry &row : table_) {
    // A row without a kind has no variants to choose from and is in use whenever the nib supplied
    // its outlet.
    if (!row.kind) {
      if (row.outlet) inUse_.push_back(row);
      continue;
    }
    bool seen = false;
    // A kind is settled at its first row that leads to a pick; later rows of that kind are passed
    // over, so at most one variant of it is in use.
    for (const PaneTableEntry &used : inUse_) seen = seen || Same(used.kind, row.kind);
    if (seen) continue;
    CFStringRef named = NamedVariant(output, row.kind, session);
    // "None" keeps the kind out of use.
    if (named && CFStringCompare(named, CFSTR("None"), 0) == kCFCompareEqualTo) continue;
    // Say the table has variants V1 (no outlet) and V2 (outlet) of one kind. With no name given,
    // V2 is picked. With V1 named, known is true but pick stays null, so the kind is left out.
    // With V3 named, known stays false and the start fails.
    const PaneTableEntry *pick = nullptr;
    bool known = false;
    for (const PaneTableEntry &candidate : table_) {
      if (!Same(candidate.kind, row.kind)) continue;
      if (named && !Same(candidate.variant, named)) continue;
      known = true;
      if (candidate.outlet) {
        pick = &candidate;
        break;
      }
    }
    // A variant the panel has but the nib leaves out is absent (its outlet
    // is nil); one the panel does not have at all is an error in the list.
    if (named && !known && problem.empty())
      problem = "the customization list names the variant \"" + tessaro::ToUTF8(named) + "\" of \"" +
                tessaro::ToUTF8(row.kind) + "\", which the panel does not have";
    if (pick) inUse_.push_back(*pick);
  }
  // The names found above are not owned, so the list is kept until the loop has finished with
  // them; the problem text is already a copy.
  if (output) CFRelease(output);
  if (!problem.empty()) return fail(problem);

  // The plug-in initializes before its views because the context it returns is handed to each of
  // them.
  void *context = CMInitialize();
  for (const PaneTableEntry &row : inUse_) {
    // Attach comes first, so that a view has its session, bundle and kind when it builds its
    // control table and initializes.
    row.outlet->Attach(session, bundle, row.kind, row.variant, row.type);
    row.outlet->plugin_ = this;
    if (auto *sub = dynamic_cast<TSSubWindow *>(row.outlet)) sub->mmPluginData[1] = session;
    row.outlet->CMMakeCTLtable();
    row.outlet->CMInitialize(context);
  }
  // A second pass, so that views receive the dialogs only after all of them have a table and are
  // initialized. Dialogs are told as well, themselves included.
  for (const PaneTableEntry &row : inUse_)
    for (const PaneTableEntry &sub : inUse_)
      if (sub.type == kPaneTypeSubWindow && sub.kind)
        if (auto *window = dynamic_cast<TSSubWindow *>(sub.outlet)) row.outlet->CMSetSubWindow(sub.kind, window);
  PlaceDetailViews();
  // Set last: if an earlier step fails, Stop skips the terminate calls, which are meant for a
  // panel that came up completely.
  started_ = true;
  return true;
}

void TSPlugin::PlaceDetailViews() {
  TSView *pane = MainPane();
  Window *paneWindow = pane ? pane->GetWindow() : nullptr;
  if (!paneWindow) return;
  // A detail view's contents sit at the pane's right, in the pane's window.
  for (const PaneTableEntry &row : inUse_) {
    Window *own = row.type == kPaneTypeDetailView ? row.outlet->GetWindow() : nullptr;
    if (!own) continue;
    NSRect frame = paneWindow->Frame();
    // The pane's width before it grows is the left edge of the new contents. It is read again for
    // each detail view, so several line up side by side.
    const double x = frame.size.width;
    // The pointers are collected first because RemoveFromSuperview changes the list of subviews
    // that would otherwise be walked.
    std::vector<View *> views;
    for (auto &v : own->ContentView()->Subviews()) views.push_back(v.get());
    for (View *v : views) {
      // Ownership passes through this pointer from the old window to the pane's; the view object
      // itself stays the same, so outlets to it remain good.
      std::unique_ptr<View> moved = v->RemoveFromSuperview();
      NSRect f = moved->Frame();
      moved->SetFrameOrigin(CGPointMake(f.origin.x + x, f.origin.y));
      paneWindow->ContentView()->AddSubview(std::move(moved));
    }
    NSRect ownFrame = own->Frame();
    // Widths add up and the height is the larger one: a 400 x 300 pane with a 200 x 350 detail
    // view becomes 600 x 350, and the next detail view starts at 600.
    frame.size.width += ownFrame.size.width;
    if (ownFrame.size.height > frame.size.height) frame.size.height = ownFrame.size.height;
    paneWindow->SetFrame(frame);
  }
}

// The view is borrowed, and null if the kind is not in use. Because Same treats two NULLs as
// equal, a null kind finds the first row without a kind.
TSView *TSPlugin::ViewOfKind(CFStringRef kind) const {
  for (const PaneTableEntry &row : inUse_)
    if (Same(row.kind, kind)) return row.outlet;
  return nullptr;
}

TSView *TSPlugin::MainPane() const {
  for (const PaneTableEntry &row : inUse_)
    if (row.type == kPaneTypePane) return row.outlet;
  return nullptr;
}

// Also serves as the cleanup for a failed start and may run more than once: the second time
// started_ is false, the lists are empty and core_ is null.
void TSPlugin::Stop() {
  if (started_) {
    // The views terminate first, then the plug-in, while the nib objects and the core context
    // still exist for these calls to use.
    for (const PaneTableEntry &row : inUse_) row.outlet->CMTerminate();
    CMDoCleanJobticketAndPlist();
    CMReleasePluginOutlet();
    CMTerminate();
  }
  started_ = false;
  // The rows point into owned_, so they are dropped before the objects they name are destroyed.
  inUse_.clear();
  owned_.clear();
  if (core_) PDECoreReleaseContext(core_);
  core_ = nullptr;
}

std::string TSPlugin::PanelName() { return tessaro::ToUTF8(CMPluginName()); }
std::string TSPlugin::PanelKind() { return tessaro::ToUTF8(CMPanelKind()); }

View *TSPlugin::PanelView() {
  TSView *pane = MainPane();
  return pane && pane->GetWindow() ? pane->GetWindow()->ContentView() : nullptr;
}

std::vector<std::string> TSPlugin::SupportedPPDOptionKeys() {
  std::vector<std::string> keys;
  // The array is ours to release; the keys are copied out as UTF-8 before that.
  CFMutableArrayRef array = CMSupportedPPDOptionKeys();
  if (!array) return keys;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    keys.push_back(tessaro::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  CFRelease(array);
  return keys;
}

namespace {
bool Running(bool started, std::string *error) {
  if (!started && error) *error = "the panel is not running";
  return started;
}
}  // namespace

// Values travel in a fixed order for each view: ticket choices into the records, records into the
// controls, the view's own loading, then controls back into the records and the rules.
bool TSPlugin::RestoreValues(std::string *error) {
  if (!Running(started_, error)) return false;
  CFMutableDictionaryRef ticket = GetPPDDict(session_);
  // A new dictionary, released at the end, whereas the ticket's dictionary belongs to the session
  // and is not.
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session_);
  // A preset brings in only what each pane lets it.
  const bool preset = ticket && CFDictionaryContainsKey(ticket, CFSTR("IsPresetCustom"));
  for (const PaneTableEntry &row : inUse_) {
    TSView *view = row.outlet;
    // PPD-bound controls from the ticket's choices, then the view's own values.
    if (TSControlTableRef table = view->ControlTable()) {
      for (auto &r : table->rows) {
        // Rows without a PPD option or a key have no choice in the ticket; they are left to
        // CMLoadValues below.
        if (!r->data.option || !r->key || !ticket) continue;
        // Starts as 1, so a view that does not answer lets the preset's value in.
        char load = 1;
        if (preset) view->CMLoadValueIfPresetFromID(r->controlID, &load);
        if (!load) {
          // The control keeps its value, and so does the job.
          tsfw::ReadRow(r.get());
          if (CFStringRef own = PDEControlDataGetPPDValueString(&r->data))
            PDECustomSetJobTicketPPDDict(session_, r->key, own);
          continue;
        }
        CFTypeRef v = CFDictionaryGetValue(ticket, r->key);
        // Changes the record only; the control follows with WriteControls below. A key that is
        // missing or not a string leaves the record as it was.
        if (v && CFGetTypeID(v) == CFStringGetTypeID()) PDEControlDataSetPPDValueString(&r->data, static_cast<CFStringRef>(v));
      }
    }
    // Must come before CMLoadValues: run later, it would write the records over what the view had
    // put into its controls.
    view->WriteControls();
    if (ticket) view->CMLoadValues(ticket, kContainerTicket, NO);
    // The user's list comes after the ticket, and only for a view that agrees to it.
    if (user && view->CMIsLoadPreference(user)) view->CMLoadValues(user, kContainerUserList, NO);
    // CMLoadValues may have set controls directly, so the records are brought level before the
    // rules are applied.
    view->ReadControls();
    view->ApplyRules();
  }
  if (user) CFRelease(user);
  return true;
}

bool TSPlugin::SaveValues(std::string *error) {
  if (!Running(started_, error)) return false;
  CFMutableDictionaryRef ticket = GetPPDDict(session_);
  for (const PaneTableEntry &row : inUse_) {
    // Done for dialogs as well, so that their records are current when CMSaveValues runs.
    row.outlet->ReadControls();
    // A dialog's choices reach the ticket with its own OK; here it would put
    // back what it was loaded with over a key the pane shares with it.
    if (row.type != kPaneTypeSubWindow) row.outlet->WritePPDControlsToTicket();
    // CMPreSaveValues lets a view decline its own save; its PPD choices have been written by then.
    // Without a ticket dictionary this step is skipped and the result is still true.
    if (ticket && row.outlet->CMPreSaveValues(kContainerTicket)) row.outlet->CMSaveValues(ticket, kContainerTicket);
  }
  return true;
}

void TSPlugin::WillShow() {
  if (TSView *pane = MainPane()) {
    // The order matters to a view that overrides these: the notice of showing, then the update
    // framed by its pre and post calls.
    pane->CMWillShow();
    pane->CMPreUIUpdate();
    pane->CMUIUpdate(0);
    pane->CMPostUIUpdate();
  }
}

bool TSPlugin::ShouldHide() { return true; }

std::vector<std::pair<std::string, std::string>> TSPlugin::Summary() {
  std::vector<std::pair<std::string, std::string>> lines;
  CFMutableArrayRef labels = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  // Only the pane is summarized here; the lines of a dialog come from its own summary, as the
  // outline below uses it.
  for (const PaneTableEntry &row : inUse_)
    if (row.type == kPaneTypePane) TSBuildSummary(row.outlet, labels, values, NO);
  // Stops at the shorter array, so an extra label or value left by a custom row is dropped and not
  // read past the end.
  for (CFIndex i = 0; i < CFArrayGetCount(labels) && i < CFArrayGetCount(values); ++i)
    lines.emplace_back(tessaro::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(labels, i))),
                       tessaro::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, i))));
  CFRelease(labels);
  CFRelease(values);
  return lines;
}

bool TSPlugin::ShouldPrint() {
  // A refusal returns before the save, so the ticket stays as it was.
  if (!started_ || !CMShouldPrint()) return false;
  // The save that follows a job that prints: what the print-time dialogs
  // took reaches the ticket only now, never for a refused job.
  return SaveValues(nullptr);
}

void TSPlugin::PrintWindowWillClose(bool printing) {
  (void)printing;
  // Runs whether or not the job prints; the destructor's later Stop then finds nothing left to do.
  Stop();
}

// ---- TSMainPlugIn -----------------------------------------------------------------------

TSMainPlugIn::~TSMainPlugIn() {
  // The plug-in goes first, since its Stop calls back into the views, and these may still ask for
  // strings from the bundle released below.
  plugin_.reset();
  commonView_.reset();
  // The pointer is shared by all instances, so it is cleared only if it still names this one's
  // bundle and not one set since.
  if (tsfw::PanelBundle() == bundle_) tsfw::SetPanelBundle(nullptr);
  if (bundle_) CFRelease(bundle_);
}

bool TSMainPlugIn::InitWithBundle(CFBundleRef bundle) {
  if (!bundle) return false;
  // Retained before the old one is released, so passing the same bundle twice cannot free it in
  // between.
  CFRetain(bundle);
  if (bundle_) CFRelease(bundle_);
  bundle_ = bundle;
  tsfw::SetPanelBundle(bundle);
  return true;
}

std::vector<pdehost::CocoaPanel *> TSMainPlugIn::PanelsForType(const std::string &type,
                                                               const pdehost::CocoaHostInfo &host) {
  error_.clear();
  if (type != pdehost::kPDEPrinterType || !host.session) return {};
  // Must precede the lookups below, which find classes by name in the registry.
  TSRegisterFrameworkClasses();
  std::string pluginName = tessaro::ToUTF8(CMPluginName()), viewName = tessaro::ToUTF8(CMCommViewName());
  std::unique_ptr<Object> plugin = ClassRegistry::Create(pluginName);
  auto *typed = dynamic_cast<TSPlugin *>(plugin.get());
  // Two separate tests: the C++ type that makes the pointer usable, and the class as the
  // registry's runtime names know it.
  if (!typed || !plugin->IsKindOfClass(TSRuntimeName("TSPlugin"))) {
    error_ = "no plug-in class \"" + pluginName + "\" is registered";
    return {};
  }
  std::unique_ptr<Object> view = ClassRegistry::Create(viewName);
  if (!view || !view->IsKindOfClass(TSRuntimeName("CorePDE"))) {
    error_ = "no common view class \"" + viewName + "\" is registered";
    return {};
  }
  // Hands the object over without destroying it: typed is the same object under its real type. The
  // reset that follows destroys a plug-in left from an earlier call, which stops it.
  plugin.release();
  plugin_.reset(typed);
  commonView_ = std::move(view);
  if (!plugin_->Start(bundle_, host.session, &error_)) {
    plugin_.reset();
    return {};
  }
  // The caller borrows the pointer; it is good until the next call that creates a plug-in or until
  // this object is destroyed.
  return {plugin_.get()};
}

void *TSMainPlugIn::QueryProtocol(const std::string &name) {
  // The cast matters because the result is a void pointer: the caller will read it as a
  // CocoaPlugIn, whose part of the object need not start at this.
  return name == pdehost::kPDEPlugInProtocol ? static_cast<pdehost::CocoaPlugIn *>(this) : nullptr;
}

// ---- TSOutlineView ----------------------------------------------------------------------

void TSOutlineView::initialize(OutlineView *outline, TSView *owner, TSSubWindow *const *windows, int count) {
  outline_ = outline;
  owner_ = owner;
  groups_.clear();
  // A null array gives an empty outline, and null entries are skipped, so a group's index can
  // differ from its index in windows.
  for (int i = 0; windows && i < count; ++i)
    if (windows[i]) groups_.push_back(Group{windows[i], {}});
  if (outline_) outline_->SetOutlineDataSource(this);
  Reset();
}

// Rebuilds the lines from each dialog's summary. The outline knows items by their address, and the
// old Line addresses end here, so ReloadData has to follow before it asks about them again.
void TSOutlineView::Reset() {
  for (Group &g : groups_) {
    g.lines.clear();
    CFMutableArrayRef labels = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    g.window->summary(labels, values, YES);
    for (CFIndex i = 0; i < CFArrayGetCount(labels) && i < CFArrayGetCount(values); ++i)
      g.lines.push_back(Line{tessaro::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(labels, i))),
                             tessaro::ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(values, i)))});
    CFRelease(labels);
    CFRelease(values);
  }
  if (outline_) outline_->ReloadData();
}

void TSOutlineView::DoubleAction(BOOL doubleClick) {
  (void)doubleClick;  // a double click and the Change button open alike
  if (!outline_) return;
  // The item is compared by address only, so a row that matches no group or line falls through the
  // loop and nothing opens.
  void *item = outline_->ItemAtRow(outline_->SelectedRow());
  for (Group &g : groups_) {
    bool line = false;
    for (Line &l : g.lines) line = line || item == &l;
    // A dialog's row, or one of its lines.
    if (item != &g && !line) continue;
    auto *owner = dynamic_cast<TSDoubleActionOwner *>(owner_);
    // An owner that implements TSDoubleActionOwner can refuse to open the dialog; an owner without
    // it is not asked.
    if (owner && !owner->CMPerformDoubleAction(g.window)) return;
    g.window->willShow(nullptr, NO);
    // The dialog may have changed its values, so the lines are built anew. The return must follow
    // at once, because item may point to a line that no longer exists.
    Reset();
    return;
  }
}

void TSOutlineView::allExpandItem() {
  if (outline_) outline_->ExpandAll();
}

void TSOutlineView::allCollapseItem() {
  if (outline_) outline_->CollapseAll();
}

void TSOutlineView::terminate() {
  // The outline is detached before the groups go, since it would otherwise keep asking this object
  // about items that are gone.
  if (outline_) outline_->SetOutlineDataSource(nullptr);
  outline_ = nullptr;
  groups_.clear();
}

// Items: a Group * for a dialog, a Line * for one of its lines.
int TSOutlineView::NumberOfChildren(OutlineView *, void *item) {
  // A null item stands for the root, whose children are the dialogs; a line has no children and
  // gives 0.
  if (!item) return static_cast<int>(groups_.size());
  for (Group &g : groups_)
    if (item == &g) return static_cast<int>(g.lines.size());
  return 0;
}

void *TSOutlineView::Child(OutlineView *, int index, void *item) {
  // The address of the vector element is the item itself. The index is not checked and must lie
  // below what NumberOfChildren returned for the same item.
  if (!item) return &groups_[index];
  for (Group &g : groups_)
    if (item == &g) return &g.lines[index];
  return nullptr;
}

bool TSOutlineView::IsExpandable(OutlineView *, void *item) {
  // A dialog whose summary is empty is shown without a way to expand it.
  for (Group &g : groups_)
    if (item == &g) return !g.lines.empty();
  return false;
}

std::string TSOutlineView::ObjectValue(OutlineView *, const TableColumn &column, void *item) {
  for (Group &g : groups_) {
    // A dialog's row is named as its window is titled.
    if (item == &g)
      return column.identifier == "value" ? ""
             : g.window->GetWindow() && !g.window->GetWindow()->Title().empty() ? g.window->GetWindow()->Title()
                                                                               : tessaro::ToUTF8(g.window->Kind());
    for (Line &l : g.lines)
      if (item == &l) return column.identifier == "value" ? l.value : l.label;
  }
  return std::string();
}
