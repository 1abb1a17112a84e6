// The COM layer, the context registry and the life cycle with the core
// linked into the test program.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "core/pde_core.h"
#include "core_test_support.h"
#include "inprocess_bundle.h"
#include "pde_host.h"

namespace {

using coretest::Machine;

// Every slot is null. The table has static storage, so an instance may keep pointing to it for the
// whole run.
const PanelCallbackTable kEmptyTable = {};

// Panels fill their tables by position: fourteen slots, each where its
// number says.
static_assert(sizeof(PanelCallbackTable) == 14 * sizeof(void (*)(void)));
// With the total size above, these positions catch a slot that is added, removed or moved. With
// 8-byte pointers OnReset must sit at byte 56 and the table must be 112 bytes long.
static_assert(offsetof(PanelCallbackTable, CreateContext) == 0 * sizeof(void (*)(void)));
static_assert(offsetof(PanelCallbackTable, OnEmbed) == 2 * sizeof(void (*)(void)));
static_assert(offsetof(PanelCallbackTable, OnReset) == 7 * sizeof(void (*)(void)));
static_assert(offsetof(PanelCallbackTable, SaveData) == 9 * sizeof(void (*)(void)));
static_assert(offsetof(PanelCallbackTable, LoadData) == 10 * sizeof(void (*)(void)));
static_assert(offsetof(PanelCallbackTable, GetSummary) == 12 * sizeof(void (*)(void)));

// The absolute count depends on who else holds the plug-in, so tests compare it with a value taken
// at their start.
CFIndex PlugInCount() { return CFGetRetainCount(coretest::InProcessPlugIn()); }

// The bytes are returned by value, so both CF objects can be released before the caller uses them.
REFIID IID(const char *text) {
  CFStringRef s = coretest::Str(text);
  CFUUIDRef id = CFUUIDCreateFromString(kCFAllocatorDefault, s);
  CFRelease(s);
  CFUUIDBytes bytes = CFUUIDGetUUIDBytes(id);
  CFRelease(id);
  return bytes;
}

// Each request for the dialog-extension interface gives a new object with a
// count of its own; IUnknown answers itself; the factory's instance keeps the
// plug-in alive until its last release.
TEST(PlugInEntry, InterfaceObjectsAndCounts) {
  CFIndex before = PlugInCount();
  IUnknownVTbl **unknown = coretest::MakeInstance(&kEmptyTable);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(PlugInCount(), before + 1);

  // other starts as a non-null dummy, so the null found later proves that a refused query writes
  // to its result.
  LPVOID a = nullptr, b = nullptr, self = nullptr, other = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ((*unknown)->QueryInterface(unknown, IID(kPMPDEInterfaceIDStr), &a), S_OK);
  EXPECT_EQ((*unknown)->QueryInterface(unknown, IID(kPMPDEInterfaceIDStr), &b), S_OK);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // The two objects differ but share one function table: the methods are common, the count belongs
  // to each object.
  EXPECT_EQ(static_cast<PlugInIntf *>(a)->vtable, static_cast<PlugInIntf *>(b)->vtable);
  // This is the well-known identifier of IUnknown. The answer is the same object with one more
  // reference, which the first Release at the end gives back.
  EXPECT_EQ((*unknown)->QueryInterface(unknown, IID("00000000-0000-0000-C000-000000000046"), &self),
            S_OK);
  EXPECT_EQ(self, static_cast<LPVOID>(unknown));
  EXPECT_EQ((*unknown)->QueryInterface(unknown, IID("11111111-2222-3333-4444-555555555555"), &other),
            E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  // Version 1.0 on both words.
  auto *header = static_cast<PMPlugInHeaderInterface *>(a);
  PMPlugInAPIVersion version = {};
  EXPECT_EQ(header->vtable->GetAPIVersion(header, &version), 0);
  EXPECT_EQ(version.buildVersionMajor, 1u);
  EXPECT_EQ(version.buildVersionMinor, 0u);
  EXPECT_EQ(version.baseVersionMajor, 1u);
  EXPECT_EQ(version.baseVersionMinor, 0u);

  // Release clears the caller's pointer even when the object lives on.
  EXPECT_EQ(header->vtable->Retain(header), 0);
  // Release takes the address of the caller's pointer and clears it. Working on the copy p keeps
  // header usable for the second release below.
  PMPlugInHeaderInterface *p = header;
  EXPECT_EQ(header->vtable->Release(&p), 0);
  EXPECT_EQ(p, nullptr);

  // The last release of an interface object lets the cached bundle go; the
  // next use looks it up again.
  CFBundleRef bundle = PDECoreGetBundle();
  ASSERT_NE(bundle, nullptr);
  // The count is taken while the core has the bundle cached, so held includes the cache's own
  // reference.
  CFIndex held = CFGetRetainCount(bundle);
  p = header;
  header->vtable->Release(&p);  // frees a; b is still alive
  // One reference fewer shows that the cache let go although b is still alive: the end of any one
  // interface object is enough. Reading the count here needs another holder to keep the bundle in
  // existence.
  EXPECT_EQ(CFGetRetainCount(bundle), held - 1);
  EXPECT_EQ(PDECoreGetBundle(), bundle);
  // The lookup in the line before cached the bundle again, which brings the count back to held.
  EXPECT_EQ(CFGetRetainCount(bundle), held);
  auto *hb = static_cast<PMPlugInHeaderInterface *>(b);
  hb->vtable->Release(&hb);

  // Two references to the IUnknown object now: the factory's and the query's.
  EXPECT_EQ((*unknown)->Release(unknown), 1u);
  // Both interface objects are gone by now, yet the plug-in is still held, so its extra reference
  // belongs to the IUnknown object alone.
  EXPECT_EQ(PlugInCount(), before + 1);
  EXPECT_EQ((*unknown)->Release(unknown), 0u);
  EXPECT_EQ(PlugInCount(), before);
}

TEST(PlugInEntry, FactoryRefusesATypeTheBundleDoesNotList) {
  CFIndex before = PlugInCount();
  // A valid UUID that is not the dialog-extension type, so the refusal is about the type and not
  // about malformed text.
  CFUUIDRef other = CFUUIDCreateFromString(kCFAllocatorDefault,
                                           CFSTR("A996FD7E-B738-11D3-8519-0050E4603277"));
  EXPECT_EQ(CorePluginFactory(kCFAllocatorDefault, other, CFSTR("Fixture"),
                              CFSTR(kInProcessBundleID), &kEmptyTable),
            nullptr);
  // The bundle is looked up by identifier only while none is cached;
  // Terminate without a context lets the cached one go.
  EXPECT_EQ(MyPDEPlugInTerminate(nullptr, 0), 0);
  EXPECT_EQ(CorePluginFactory(kCFAllocatorDefault, coretest::PDEPlugInType(), CFSTR("Fixture"),
                              CFSTR("jp.tessaro.test.NoSuchBundle"), &kEmptyTable),
            nullptr);
  // A failed lookup must leave nothing cached.
  EXPECT_EQ(PDECoreGetBundle(), nullptr);
  CFRelease(other);
  // Neither refusal may leave a reference to the plug-in behind.
  EXPECT_EQ(PlugInCount(), before);
}

// Prologue answers the panel's four-character code, the bundle identifier,
// the context's own title string and the largest pane.
TEST(PlugInEntry, PrologueAnswersThePanelsIdentity) {
  // The last row expects 0, the answer for a name that has no code of its own.
  struct Row {
    const char *name;
    OSType creator;
  } rows[] = {{"Finishing", TESSARO_FOURCC('T', 'S', 'F', 'n')},
              {"Imaging", TESSARO_FOURCC('T', 'S', 'I', 'q')},
              {"Tray", TESSARO_FOURCC('T', 'S', 'T', 'r')},
              {"Cover", TESSARO_FOURCC('T', 'S', 'C', 'v')},
              {"Output", 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CFStringRef name = coretest::Str(row.name);
    IUnknownVTbl **unknown = coretest::MakeInstance(&kEmptyTable, name);
    ASSERT_NE(unknown, nullptr);
    PMPDEContext context = nullptr;
    // Starting at 1 makes the 0 expected for "Output" a value that Prologue really wrote.
    OSType creator = 1;
    CFStringRef kind = nullptr, title = nullptr;
    UInt32 w = 0, h = 0;
    ASSERT_EQ(MyPDEPlugInPrologue(&context, &creator, &kind, &title, &w, &h), 0);
    // The system's context type is opaque. The core hands out its own PDECoreContext under that
    // type, and the tests cast it back to look inside.
    auto *core = reinterpret_cast<PDECoreContext *>(context);
    EXPECT_EQ(creator, row.creator);
    EXPECT_EQ(tessaro::ToUTF8(kind), kInProcessBundleID);
    // This compares pointers, not text: the dialog must hold the very string object that changes
    // later, and an equal copy would fail.
    EXPECT_EQ(title, core->title);  // the live string, which Initialize fills in
    EXPECT_EQ(tessaro::ToUTF8(title), row.name);
    EXPECT_EQ(w, 486u);
    EXPECT_EQ(h, 410u);
    // Initialize never ran for this context, so Terminate must also cope with one that only went
    // through Prologue. The context ends before the instance is released.
    EXPECT_EQ(MyPDEPlugInTerminate(context, 0), 0);
    (*unknown)->Release(unknown);
    CFRelease(name);
  }
}

// A session without a context gets the neutral answers and nothing changes.
TEST(Registry, UnknownSessionGetsNeutralAnswers) {
  // A real session that no context was ever registered for. It takes the same checks as a null
  // session, so both must give the same answers.
  PMPrintSession stranger = nullptr;
  ASSERT_EQ(PMCreateSession(&stranger), 0);
  for (PMPrintSession s : {stranger, static_cast<PMPrintSession>(nullptr)}) {
    EXPECT_EQ(PDECoreGetContextArgument(s), nullptr);
    EXPECT_EQ(PDECoreGetContextIndexArgument(s), -1);
    EXPECT_EQ(PDECoreGetRootWindowArgument(s), nullptr);
    EXPECT_EQ(PDECoreGetUserPaneArgument(s), nullptr);
    EXPECT_EQ(PDECoreGetPluginNameArgument(s), nullptr);
    EXPECT_EQ(PDECoreGetViewStateArgument(s), -1);
    EXPECT_FALSE(PDECoreIsInitializedArgument(s));
    EXPECT_FALSE(PDECoreIsEmbededArgument(s));
    EXPECT_FALSE(PDECoreIsOpenPDEArgument(s));
    EXPECT_FALSE(PDECoreIsPrintedArgument(s));
    EXPECT_FALSE(PDECoreIsPresetCustomArgument(s));
    // The same request returns 0 when the session has a context, so -1 here means that no dialog
    // was asked.
    EXPECT_EQ(PDECoreResizePDEArgument(0, 300, s), -1);
    PDECoreReleaseContextArgument(s);  // nothing to release
  }
  // No context may be found at any of these indexes, negative ones included. A context that an
  // earlier test left registered at one of them would fail here.
  for (SInt32 index : {-1, 0, 9, 10, 11}) EXPECT_EQ(PDECoreGetContextByIndex(index), nullptr);
  PMRelease(stranger);
}

// Each test gets its own dialog, which supplies the session, window and pane. The usual course is
// Start, the calls under test, then Finish; the dialog outlives the context, so the session can
// still be queried after Finish.
class InProcess : public Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    // Machine::SetUp has to run first, because the dialog is built from its queue name and PPD
    // path.
    ASSERT_EQ(pdehost::PrintDialog::Create({queue_, ppdPath_, ""}, &dialog_), 0);
  }
  void TearDown() override {
    // The dialog goes before the base class clears up, so it is destroyed while the set-up it was
    // created from still stands.
    dialog_.reset();
    Machine::TearDown();
  }
  // Prologue and Initialize with the table; the context.
  PDECoreContext *Start(const PanelCallbackTable *table) {
    unknown_ = coretest::MakeInstance(table);
    if (!unknown_) return nullptr;
    PMPDEContext context = nullptr;
    OSType creator;
    CFStringRef kind, title;
    UInt32 w, h;
    if (MyPDEPlugInPrologue(&context, &creator, &kind, &title, &w, &h) != 0) return nullptr;
    // Set to 1 beforehand, so the 0 expected below shows that Initialize wrote the flags.
    PMPDEFlags flags = 1;
    initialize_ = MyPDEPlugInInitialize(context, &flags, nullptr, dialog_->pane(), dialog_->session());
    EXPECT_EQ(flags, 0u);
    return reinterpret_cast<PDECoreContext *>(context);
  }
  // The context is terminated before the factory's instance is released, the reverse of the order
  // in Start. Clearing unknown_ prevents a second release.
  void Finish(PDECoreContext *c) {
    EXPECT_EQ(MyPDEPlugInTerminate(reinterpret_cast<PMPDEContext>(c), 0), 0);
    if (unknown_) (*unknown_)->Release(unknown_);
    unknown_ = nullptr;
  }
  std::unique_ptr<pdehost::PrintDialog> dialog_;
  IUnknownVTbl **unknown_ = nullptr;
  // Starts at 1 so that a test cannot take a missing Initialize call for success.
  OSStatus initialize_ = 1;
};

// A panel with every slot empty: each step does its documented default and
// the accessors find the context by its session.
TEST_F(InProcess, EmptySlotsGiveTheDefaults) {
  PDECoreContext *c = Start(&kEmptyTable);
  ASSERT_NE(c, nullptr);
  PMPrintSession s = dialog_->session();
  EXPECT_EQ(initialize_, 0);
  EXPECT_EQ(PDECoreGetContextArgument(s), c);
  // The index is kept in a variable because the lookup by index is repeated after Finish, when the
  // session no longer leads to it.
  SInt32 index = PDECoreGetContextIndexArgument(s);
  ASSERT_GE(index, 0);
  EXPECT_EQ(PDECoreGetContextByIndex(index), c);
  EXPECT_EQ(PDECoreGetRootWindowArgument(s), dialog_->window());
  EXPECT_EQ(PDECoreGetUserPaneArgument(s), dialog_->pane());
  EXPECT_EQ(tessaro::ToUTF8(PDECoreGetPluginNameArgument(s)), "Fixture");
  EXPECT_EQ(tessaro::ToUTF8(c->title), "Fixture");  // no GetTitle: the plug-in name
  EXPECT_TRUE(PDECoreIsInitializedArgument(s));
  EXPECT_TRUE(PDECoreIsEmbededArgument(s));
  // A session without a context answers -1 here, so 1 also shows that the context was found.
  EXPECT_EQ(PDECoreGetViewStateArgument(s), 1);
  EXPECT_EQ(tessaro::ToUTF8(PDECoreGetPPDProductNameArgument(s)), "V380");
  EXPECT_EQ(tessaro::ToUTF8(PDECoreGetPrintQueueNameArgument(s)), "Office");
  EXPECT_TRUE(PDECoreIsEncryptionTargetArgument(CFSTR("JobName"), s));
  EXPECT_EQ(c->defaultButton, dialog_->printButton());
  EXPECT_EQ(c->cancelButton, dialog_->cancelButton());

  EXPECT_EQ(MyPDEPlugInOpen(reinterpret_cast<PMPDEContext>(c)), 0);
  EXPECT_TRUE(PDECoreIsOpenPDEArgument(s));
  CFArrayRef titles = nullptr, values = nullptr;
  EXPECT_EQ(MyPDEPlugInGetSummaryText(reinterpret_cast<PMPDEContext>(c), &titles, &values), 0);
  // With no GetSummary the call still succeeds and gives two empty arrays, not null ones. They
  // belong to the caller, hence the releases below.
  ASSERT_TRUE(titles && values);
  EXPECT_EQ(CFArrayGetCount(titles), 0);
  EXPECT_EQ(CFArrayGetCount(values), 0);
  CFRelease(titles);
  CFRelease(values);
  EXPECT_EQ(PDECoreReset(c), 0);
  EXPECT_EQ(MyPDEPlugInSync(reinterpret_cast<PMPDEContext>(c), s, false), 0);
  EXPECT_EQ(MyPDEPlugInClose(reinterpret_cast<PMPDEContext>(c)), 0);
  EXPECT_FALSE(PDECoreIsOpenPDEArgument(s));
  // Close also leaves the pane disabled, besides clearing the open state.
  EXPECT_FALSE(IsControlEnabled(dialog_->pane()));

  // A second embedding does nothing.
  UInt16 before = 0, after = 0;
  CountSubControls(dialog_->pane(), &before);
  EXPECT_EQ(PDECoreEmbed(c), 0);
  CountSubControls(dialog_->pane(), &after);
  // Initialize has already embedded the panel once, so the pane holds one control before the
  // second call. A count of 2 afterwards would mean that the panel was embedded twice.
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  Finish(c);
  // The dialog still owns the session at this point, so null means that the context was
  // unregistered and not that the session is gone.
  EXPECT_EQ(PDECoreGetContextArgument(s), nullptr);
  EXPECT_EQ(PDECoreGetContextByIndex(index), nullptr);
  EXPECT_EQ(PDECoreGetPPDProductNameArgument(s), nullptr);  // the store's part went too
}

// A refused GetSummary hands back nothing; OnReset runs on reset.
namespace summary_fail {
// The address of this counter serves as the panel's data, so OnReset proves that it was given the
// pointer CreateContext returned.
int resets = 0;
OSStatus CreateContext(void **data, PMPrintSession) {
  *data = &resets;
  return 0;
}
// One title is added before the failure, so the core is left with a half-filled array that it must
// not hand out.
OSStatus GetSummary(void *, CFMutableArrayRef titles, CFMutableArrayRef) {
  CFArrayAppendValue(titles, CFSTR("half"));
  return -50;
}
void OnReset(void *data) { ++*static_cast<int *>(data); }
}  // namespace summary_fail

TEST_F(InProcess, FailedSummaryReturnsNoArrays) {
  // The table is a local variable, so Finish has to run before the test returns and the table
  // disappears.
  PanelCallbackTable table = {};
  table.CreateContext = summary_fail::CreateContext;
  table.GetSummary = summary_fail::GetSummary;
  table.OnReset = summary_fail::OnReset;
  PDECoreContext *c = Start(&table);
  ASSERT_NE(c, nullptr);
  // Non-null dummies: only a real write by the core can turn them into the nulls expected below.
  // The panel's -50 must come back unchanged.
  CFArrayRef titles = reinterpret_cast<CFArrayRef>(1), values = reinterpret_cast<CFArrayRef>(1);
  EXPECT_EQ(PDECoreOnGetSummaryText(c, &titles, &values), -50);
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(values, nullptr);
  // The counter is static and keeps its value between runs, so it is cleared right before the one
  // reset that is counted.
  summary_fail::resets = 0;
  EXPECT_EQ(PDECoreReset(c), 0);
  EXPECT_EQ(summary_fail::resets, 1);
  Finish(c);
}

// The pane-resize request reaches the dialog window with the pane and height.
namespace resize {
// The handler is installed without user data, so it leaves what it received in these variables for
// the test to read.
ControlRef pane = nullptr;
UInt32 height = 0;
OSStatus Handler(EventHandlerCallRef, EventRef event, void *) {
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof pane, nullptr,
                    &pane);
  GetEventParameter(event, kEventParamPDEHeight, typeUInt32, nullptr, sizeof height, nullptr,
                    &height);
  // In the Carbon event model 0 means that the event was handled, so it is not passed on to other
  // handlers.
  return 0;
}
}  // namespace resize

TEST_F(InProcess, ResizeRequestGoesToTheDialogWindow) {
  PDECoreContext *c = Start(&kEmptyTable);
  ASSERT_NE(c, nullptr);
  EventTypeSpec kind = {kEventClassPrinting, kEventPrintingRequestSize};
  EventHandlerRef ref = nullptr;
  // The handler sits on the window's event target, not on the pane's, so it sees the request only
  // if the core sends it to the window.
  InstallEventHandler(GetWindowEventTarget(dialog_->window()), resize::Handler, 1, &kind, nullptr,
                      &ref);
  // 999 and 321 differ so that a mix-up of the first two arguments would show in the height.
  EXPECT_EQ(PDECoreResizePDEArgument(999, 321, dialog_->session()), 0);
  EXPECT_EQ(resize::pane, dialog_->pane());
  EXPECT_EQ(resize::height, 321u);
  // The handler is removed while the dialog window still exists.
  RemoveEventHandler(ref);
  Finish(c);
}

// Compaction drops the PPD's own option keywords from the ticket once.
TEST_F(InProcess, CompactDictionaryRunsOncePerTicket) {
  PMPrintSession s = dialog_->session();
  CFTypeRef number = nullptr;
  SInt32 handle = 0;
  // The session does not hold the ticket itself but a number, the ticket's handle. The handle is
  // turned back into the ticket, whose PPD dictionary is then changed directly, so the core sees
  // these entries.
  PMSessionGetDataFromSession(s, kPMPrintSettingsTicketKey, &number);
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle);
  CFMutableDictionaryRef dict = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict), 0);
  CFDictionarySetValue(dict, CFSTR("TSStaple"), CFSTR("1Staple"));
  CFDictionarySetValue(dict, CFSTR("PageSize"), CFSTR("A4"));
  CFDictionarySetValue(dict, CFSTR("TSFinisher"), CFSTR("FS1"));
  // JobName is the control entry: it is not one of the PPD's option keywords and must survive.
  CFDictionarySetValue(dict, CFSTR("JobName"), CFSTR("414243"));
  EXPECT_EQ(PDECoreCompactDictionary(s), 0);
  EXPECT_FALSE(CFDictionaryContainsKey(dict, CFSTR("TSStaple")));
  EXPECT_FALSE(CFDictionaryContainsKey(dict, CFSTR("PageSize")));
  EXPECT_FALSE(CFDictionaryContainsKey(dict, CFSTR("TSFinisher")));
  EXPECT_TRUE(CFDictionaryContainsKey(dict, CFSTR("JobName")));
  // The mark is kept in the ticket's own dictionary, which is how a later call knows that the work
  // is done.
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(dict, CFSTR("DictionaryCompact"))), "True");
  // A choice made after the first compaction must stay: the second call finds the mark, returns 0
  // and removes nothing.
  CFDictionarySetValue(dict, CFSTR("TSStaple"), CFSTR("2Staples"));
  EXPECT_EQ(PDECoreCompactDictionary(s), 0);
  EXPECT_TRUE(CFDictionaryContainsKey(dict, CFSTR("TSStaple")));
}

TEST_F(InProcess, ModelPackagePathsFollowTheSystemRoot) {
  // Each row pairs a path function with the text it adds to the model's folder, so the "/Pict" row
  // expects the test's system root, then "/Library/Printers/TESSARO/V380/Pict".
  struct Row {
    CFStringRef (*copy)(void);
    const char *suffix;
  } rows[] = {{PDECoreCopyDriverRootPathString, ""},
              {PDECoreCopyPictDirectoryPathString, "/Pict"},
              {PDECoreCopyIconDirectoryPathString, "/Icons"},
              {PDECoreCopyPDEPlistPathString, "/Plist/PDECustomize.plist"},
              {PDECoreCopyUICSTPlistPathString, "/Plist/PDECustomize.UICST.plist"},
              {PDECoreCopyCSTPlistPathString, "/Plist/PDECustomize.CST.plist"},
              {PDECoreCopyEXTPlistPathString, "/Plist/PDECustomize.EXT.plist"}};
  for (const Row &row : rows) {
    // The copy functions give the caller ownership, so each string is released in the loop.
    CFStringRef path = row.copy();
    EXPECT_EQ(tessaro::ToUTF8(path), sysroot_ + "/Library/Printers/TESSARO/V380" + row.suffix);
    if (path) CFRelease(path);
  }
}

}  // namespace
