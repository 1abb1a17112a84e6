// The tray media records against the sample V380 PPD and the model package's
// "Tray" section: building the records, matching device codes, the stored
// forms, and the device query with a scripted reader in place of SNMP.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pde_core.h"
#include "store/customization_lists.h"
#include "store/model_dictionary.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "support/cf_text.h"
#include "support/private_machine.h"
#include "tray_list.h"
#include "tray_media.h"
#include "util/models.h"

namespace {

namespace fs = std::filesystem;
using tessaro::testsupport::PrivateMachine;
using tessaro::testsupport::PrivateMachineOptions;

using tessaro::testsupport::Shown;
// The caller owns the returned string, as the Create in the Core Foundation call says, so it is
// released after use unless it is handed on to a record or an array that is cleaned up later.
CFStringRef Str(const std::string &s) { return CFStringCreateWithCString(nullptr, s.c_str(), kCFStringEncodingUTF8); }

// The result is borrowed from the dictionary and must not be released. The cast to a mutable
// dictionary holds because the fixture's section is a deep copy with mutable containers, and a
// missing key gives null.
CFMutableDictionaryRef Dict(CFDictionaryRef d, const char *key) {
  CFStringRef k = Str(key);
  auto v = (CFMutableDictionaryRef)CFDictionaryGetValue(d, k);
  CFRelease(k);
  return v;
}
// The dictionary retains the value, so the caller keeps its own reference and still has to release
// it.
void Set(CFMutableDictionaryRef d, const char *key, CFTypeRef value) {
  CFStringRef k = Str(key);
  CFDictionarySetValue(d, k, value);
  CFRelease(k);
}
// Stores a real CFNumber. The tests rely on the difference from SetStr, because a number and its
// string form are treated differently as a tray index and as a stored media type.
void SetInt(CFMutableDictionaryRef d, const char *key, int n) {
  CFNumberRef v = CFNumberCreate(nullptr, kCFNumberIntType, &n);
  Set(d, key, v);
  CFRelease(v);
}
void SetStr(CFMutableDictionaryRef d, const char *key, const char *text) {
  CFStringRef v = Str(text);
  Set(d, key, v);
  CFRelease(v);
}
// The CFType callbacks make the dictionary retain its keys and values and compare keys by content,
// so a key built by Str finds an entry stored under a CFSTR.
CFMutableDictionaryRef NewDict() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// What the scripted reader answers: OID -> value (a missing OID fails).
struct Device {
  // The keys of both maps are complete OIDs with the tray or custom media index at the end, just
  // as they are passed to the reader.
  std::map<std::string, SInt32> numbers;
  std::map<std::string, std::string> texts;
  std::string timeoutAt;  // this OID does not answer in time
  std::string cancelAt;   // the person presses Cancel while this OID is read
  std::string cancelledAt;  // the wait for this OID ends with Cancel
  // The OIDs in the order they were requested, failed ones included, so a test can tell which
  // request was the last.
  std::vector<std::string> asked;
};
// The reader is a plain function without a user argument, so it reaches the running test's device
// through this pointer. Assigning a fresh Device to device_ keeps the address and so keeps this
// pointer valid.
Device *gDevice = nullptr;

// Stands in for one SNMP request. The order is to log the OID, apply a scripted failure, raise a
// scripted Cancel, then look up the answer, which is a number for type 2 and text otherwise.
SInt32 ScriptedRead(PMPrintSession, SInt32 type, const char *oid, void *out, size_t size,
                    const TrayWaitStatus *status) {
  // Logged before an outcome is chosen, since the tests check that the OID that timed out is the
  // last one asked.
  gDevice->asked.push_back(oid);
  // An empty timeoutAt or cancelledAt matches no request, so a test sets only the failure it
  // wants.
  if (oid == gDevice->timeoutAt) return -9780;
  if (oid == gDevice->cancelledAt) return -30870;
  // Unlike cancelledAt, this only raises the flag and then answers normally. The tray being read
  // can finish, and the caller notices the Cancel afterwards. Without a status there is no flag to
  // raise.
  if (oid == gDevice->cancelAt && status)
    const_cast<TrayWaitStatus *>(status)->store(kWaitDialogCancelPressed);
  if (type == 2) {
    auto it = gDevice->numbers.find(oid);
    // An OID the script doesn't list fails with its own code, distinct from a time-out, so a
    // printer that lacks one attribute can be told from one that is silent.
    if (it == gDevice->numbers.end()) return -30896;
    *static_cast<SInt32 *>(out) = it->second;
    return 0;
  }
  auto it = gDevice->texts.find(oid);
  if (it == gDevice->texts.end()) return -30896;
  // At most size - 1 bytes are copied, which leaves the last byte of the caller's buffer
  // untouched.
  size_t n = std::min(it->second.size(), size - 1);
  memcpy(out, it->second.data(), n);
  return 0;
}

// A request is this base, then the object, then the index: kBase + "1.2" + ".3" is the media type
// of tray 3. Objects under "1." belong to the trays and those under "2." to the custom media.
const std::string kBase = "1.3.6.1.4.1.99999.2.";

class TrayMedia : public ::testing::Test {
 public:
  // Prepares everything except the tray records. Tests edit section_ first and then call Build,
  // because the records are made from the section as it stands at that moment.
  void SetUp() override {
    machine_ = std::make_unique<PrivateMachine>(PrivateMachineOptions{
        .name = "tray-media", .modelSource = TRAY_MODEL_DIR, .copyFromModel = {"Plist/PDECustomize.plist"}});
    ASSERT_TRUE(machine_->ok());
    CFDictionaryRef section = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("Tray"));
    ASSERT_NE(section, nullptr);
    // The nested dictionaries have to be mutable too, since the tests change entries inside "MIB",
    // "TrayIndex", "BaseOid" and "DEBUG".
    section_ = (CFMutableDictionaryRef)CFPropertyListCreateDeepCopy(nullptr, section,
                                                                    kCFPropertyListMutableContainersAndLeaves);
    CFRelease(section);
    Open("V380");
    device_ = {};
    // Set before the reader is installed, because ScriptedRead uses the pointer without a null
    // check.
    gDevice = &device_;
    TrUtilSetMibReader(ScriptedRead);
  }
  // Undoes SetUp in a safe order: the reader goes before the device pointer it uses, and the
  // records go before the session they were built with. Some tests call this and SetUp themselves
  // to start a case afresh.
  void TearDown() override {
    TrUtilSetMibReader(nullptr);
    gDevice = nullptr;
    TrUtilClearContext(&media_);
    Close();
    if (section_) CFRelease(section_);
    machine_.reset();
  }

  // The model argument picks the PPD file only; the store's model stays V380. An earlier session
  // is closed first, so a second call doesn't leak it.
  void Open(const std::string &model) {
    Close();
    std::string ppd = std::string(TRAY_MODEL_DIR) + "/TESSARO_veltra_" + model + ".ppd";
    CFStringRef q = Str("Office"), p = Str(ppd), u = Str("lpd://127.0.0.1/queue");
    ASSERT_EQ(PMSessionCreateForQueue(q, p, u, &session_), 0);
    context_ = PDECoreCreateContext(CFSTR("Tray"), nullptr);
    // The context and its store are given the session separately, and both need it before settings
    // can be read or written for this queue.
    context_->session = session_;
    PDECoreStoreContextSetSession(context_->store, session_);
    PDECoreStoreContextSetModel(context_->store, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context_->store, q);
    // The queue name is still needed for the printer ID, so the three strings are released only
    // here.
    for (CFStringRef s : {q, p, u}) CFRelease(s);
  }
  // The context refers to the session, so it is released first. Clearing both pointers makes a
  // repeated call harmless, as happens when Open follows TearDown.
  void Close() {
    if (context_) PDECoreReleaseContext(context_);
    if (session_) PMRelease(session_);
    context_ = nullptr;
    session_ = nullptr;
  }
  CFMutableDictionaryRef Mib() { return Dict(section_, "MIB"); }
  // Clears the former records first, so a test can build once per case and get back the default
  // media. The first call clears the zero-initialised context.
  void Build() {
    TrUtilClearContext(&media_);
    ASSERT_TRUE(TrUtilSetupContext(&media_, session_, section_));
  }
  // Finds a record by its slot keyword, so the tests don't depend on the order of the slots. The
  // result is -1 when no record has that keyword.
  SInt32 TrayOf(const char *slot) {
    for (SInt32 t = 0; t < media_.trayCount; ++t)
      if (Shown(media_.trays[t].slotKey, "<none>") == slot) return t;
    return -1;
  }
  std::string Type(SInt32 tray) { return Shown(TrUtilGetTrayOption(&media_, tray, kTraySelType), "<none>"); }
  // The caller owns the dictionary. It is a snapshot, so a test has to call this again to see a
  // later change.
  CFMutableDictionaryRef UserList() { return CreateUserPListDictionaryArgument(session_); }

  std::unique_ptr<PrivateMachine> machine_;
  CFMutableDictionaryRef section_ = nullptr;
  PMPrintSession session_ = nullptr;
  PDECoreContext *context_ = nullptr;
  TrayMediaContext media_{};
  Device device_;
};

// One record per input slot; the MIB index and the OIDs come from
// "TrayIndex" and "BaseOid"; the first record ("Auto") has none.
TEST_F(TrayMedia, RecordsFollowTheInputSlotsAndTheirIndexes) {
  struct Case {
    const char *what;
    // Runs after SetUp and before Build, the only time at which a change to the section still
    // affects the records.
    std::function<void(TrayMedia &)> edit;
    const char *slot;
    SInt32 index;
    const char *typeOid;  // nullptr: none
  } cases[] = {
      {"a number", [](TrayMedia &) {}, "Tray3", 3, "1.3.6.1.4.1.99999.2.1.2.3"},
      {"the string form of a number", [](TrayMedia &t) { SetStr(Dict(t.Mib(), "TrayIndex"), "Tray3", "3"); }, "Tray3", 0,
       nullptr},
      {"no entry for the slot", [](TrayMedia &) {}, "Auto", -1, nullptr},
      {"no TrayIndex at all", [](TrayMedia &t) { CFDictionaryRemoveValue(t.Mib(), CFSTR("TrayIndex")); }, "Tray3", 0,
       nullptr},
      {"a base OID missing stops the later ones",
       [](TrayMedia &t) { CFDictionaryRemoveValue(Dict(t.Mib(), "BaseOid"), CFSTR("MediaColor")); }, "Tray2", 2,
       "1.3.6.1.4.1.99999.2.1.2.2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // An edit changes the section for good, so each case starts from a fresh copy. The test
    // framework's own TearDown then closes the last one.
    TearDown();
    SetUp();
    c.edit(*this);
    Build();
    // "Auto" and six further slots. The count follows the PPD, so it stays at seven even when the
    // index table is gone.
    EXPECT_EQ(media_.trayCount, 7);
    SInt32 t = TrayOf(c.slot);
    // Stops here on -1, which would otherwise be used as an array index below.
    ASSERT_GE(t, 0);
    // A slot missing from the table gives -1, while a string value or a missing table gives 0.
    // Neither of them yields an OID.
    EXPECT_EQ(media_.trays[t].mibIndex, c.index);
    const char *oid = media_.trays[t].slots[kTrayAttrType].oid;
    EXPECT_EQ(oid ? std::string(oid) : "<none>", c.typeOid ? c.typeOid : "<none>");
    // With the colour's base removed, the type, which comes before it, still has its OID, but the
    // weight after it has none although its own base is present.
    if (std::string(c.what) == "a base OID missing stops the later ones") {
      EXPECT_EQ(media_.trays[t].slots[kTrayAttrWeight].oid, nullptr);
    }
  }
  // Every tray starts with the PPD's default media.
  EXPECT_EQ(Type(TrayOf("Tray1")), "Plain");
  EXPECT_TRUE(media_.customSupported);
  // The ten records count the "_2nd" keywords separately, as CustomMedia1 and CustomMedia1_2nd are
  // looked up as records of their own.
  EXPECT_EQ(media_.customCount, 10);
}

// Without "MIB" the context is empty but usable; without a PPD it fails.
TEST_F(TrayMedia, SectionWithoutMibOrSessionWithoutPPD) {
  CFDictionaryRemoveValue(section_, CFSTR("MIB"));
  // Setup still has to report success here; Build asserts it.
  Build();
  EXPECT_EQ(media_.trayCount, 0);
  // With no trays even index 0 is out of range, so the answer is null and saving is refused.
  EXPECT_EQ(TrUtilGetTrayOption(&media_, 0, kTraySelType), nullptr);
  EXPECT_FALSE(TrUtilSaveContext(&media_, GetPPDDict(session_), 1, session_));
}

// Best match by score: the first row with the highest score wins, a row
// value -1 matches anything, and a best row whose choice the PPD lacks
// changes nothing.
TEST_F(TrayMedia, BestMatchByScore) {
  Build();
  // A copy of the real description, so that it keeps its PPD choices while its rows are replaced.
  // The rows in media_ stay as they are and are counted at the end.
  TrayAttrSpec desc = media_.specs[kTrayAttrType];
  TrayKeyRow rows[3] = {};
  desc.rows = rows;
  struct Case {
    const char *what;
    // Each row has five values, compared by position with the five values of the device. In the
    // first case the device gives 3 and four times -1: Thick1's row agrees everywhere, while
    // Thick2's wants a 1 in second place.
    std::vector<std::pair<const char *, std::vector<SInt32>>> rows;
    std::vector<SInt32> device;
    // Tells whether a row won, not whether a usable choice came out. The "Gold" row wins with 7
    // and 1, so this is true although the choice is null; the weaker "Plain" row isn't used as a
    // fallback.
    bool found;
    const char *choice;
  } cases[] = {
      {"exact row beats a stricter one", {{"Thick1", {3, -1, -1, -1, -1}}, {"Thick2", {3, 1, -1, -1, -1}}},
       {3, -1, -1, -1, -1}, true, "Thick1"},
      {"a tie goes to the first row", {{"Recycled", {2, -1, -1, -1, -1}}, {"Thick1", {2, -1, -1, -1, -1}}},
       {2, 5, 5, 5, 5}, true, "Recycled"},
      {"best row names a choice the PPD lacks", {{"Plain", {7, -1, -1, -1, -1}}, {"Gold", {7, 1, -1, -1, -1}}},
       {7, 1, -1, -1, -1}, true, nullptr},
      {"no row", {}, {1, -1, -1, -1, -1}, false, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    desc.rowCount = SInt32(c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      rows[i].choice = Str(c.rows[i].first);
      for (int v = 0; v < 5; ++v) rows[i].values[v] = c.rows[i].second[v];
    }
    CFStringRef choice = CFSTR("untouched");
    Boolean found = TrUtilFindOptionKey(&desc, c.device[0], c.device[1], c.device[2], c.device[3], c.device[4],
                                        &choice, false);
    EXPECT_EQ(bool(found), c.found);
    // Without rows the choice isn't checked, only the return value.
    EXPECT_EQ(c.rows.empty() ? std::string("<none>") : Shown(choice, "<none>"), c.choice ? c.choice : "<none>");
    // Released after the comparison, because the choice found may be one of these strings.
    for (size_t i = 0; i < c.rows.size(); ++i) CFRelease(rows[i].choice);
  }
  // Two package rows whose keys differ after a blank lead to one choice.
  std::vector<std::string> plain;
  // Counts in the package's own rows, not in the table of the cases above.
  for (SInt32 r = 0; r < media_.specs[kTrayAttrType].rowCount; ++r)
    if (Shown(media_.specs[kTrayAttrType].rows[r].choice, "<none>") == "Plain") plain.push_back("row");
  EXPECT_EQ(plain.size(), 2u);
}

// The device query of one tray, by what the printer answers.
TEST_F(TrayMedia, TrayQueryByDeviceAnswer) {
  const std::string t3 = ".3";
  struct Case {
    const char *what;
    // Keyed by object without base and index. The device knows only what is listed, so {"1.1", 0}
    // alone is a tray with a good status and no media value.
    std::map<std::string, SInt32> numbers;
    std::string timeoutAt;
    // The code tells the outcomes apart: -30887 for an unusable tray, -30889 for no media value,
    // -9780 for a time-out and -30870 for Cancel.
    SInt32 status;
    const char *type;
    // Whether the media type was requested. The status is read first, so a time-out there or bit
    // 20 set (0x00100000) ends the query before it, while bit 4 (16) doesn't.
    bool mediaAsked;
    std::string cancelledAt = "";
  } cases[] = {
      {"media type and colour", {{"1.1", 0}, {"1.2", 3}, {"1.3", 2}}, "", 0, "Thick1", true},
      {"status bit 4 is harmless", {{"1.1", 16}, {"1.2", 4}}, "", 0, "Thick2", true},
      {"status bit 20: unusable", {{"1.1", 0x00100000}, {"1.2", 4}}, "", -30887, "Plain", false},
      {"no media value at all", {{"1.1", 0}}, "", -30889, "Plain", true},
      {"time-out on the third attribute", {{"1.1", 0}, {"1.2", 4}, {"1.3", 2}}, "1.4", -9780, "Plain", true},
      {"time-out on the status", {}, "1.1", -9780, "Plain", false},
      {"Cancel during the third attribute", {{"1.1", 0}, {"1.2", 4}, {"1.3", 2}}, "", -30870, "Plain", true, "1.4"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Building again puts Tray3 back to "Plain", since a successful case leaves its own media
    // behind.
    Build();
    device_ = {};
    for (const auto &[oid, value] : c.numbers) device_.numbers[kBase + oid + t3] = value;
    if (!c.timeoutAt.empty()) device_.timeoutAt = kBase + c.timeoutAt + t3;
    if (!c.cancelledAt.empty()) device_.cancelledAt = kBase + c.cancelledAt + t3;
    SInt32 tray = TrayOf("Tray3");
    EXPECT_EQ(TrUtilGetTrayMIBOptionArgument(&media_, tray, session_, nullptr), c.status);
    EXPECT_EQ(Type(tray), c.type);
    if (c.status == -9780 || c.status == -30870) {
      // In the cases that stop at the third attribute, type 4 and colour 2 had already arrived.
      // Neither may show: a query that breaks off must leave the whole tray as it was.
      EXPECT_EQ(Shown(TrUtilGetTrayOption(&media_, tray, kTraySelColor), "<none>"), "White");
      // Nothing is asked after the failed wait.
      ASSERT_FALSE(device_.asked.empty());
      // These cases set one of the two OIDs, so the other is empty and the one that is set is
      // picked.
      EXPECT_EQ(device_.asked.back(), kBase + (c.timeoutAt.empty() ? c.cancelledAt : c.timeoutAt) + t3);
    }
    bool asked = false;
    for (const auto &oid : device_.asked) asked = asked || oid == kBase + "1.2" + t3;
    EXPECT_EQ(asked, c.mediaAsked);
  }
  // The tray count is one past the last index, and it is rejected with a code of its own.
  EXPECT_EQ(TrUtilGetTrayMIBOptionArgument(&media_, media_.trayCount, session_, nullptr), -30882);
}

// The tray list's worker: Cancel pressed while a tray is read stops the tray
// loop after that tray, with the printer still counted as reached (the
// values are restored, no alert); 1M stops at once, 2M still reads the
// custom media. A tray that does not answer ends the loop as a
// communication error.
TEST_F(TrayMedia, WorkerStopsBetweenTraysOnCancel) {
  struct Case {
    const char *what;
    bool twoM;
    // Both include the tray index, unlike the cases of the query test: "1.2.1" is the media type
    // of tray 1 and "1.1.2" the status of tray 2.
    std::string cancelAt, timeoutAt;
    SInt32 result;
    // False only for the silent tray. A Cancel between trays leaves it true even when the result
    // is -30870.
    bool connected;
    bool tray2Asked, customAsked;
  } cases[] = {
      {"1M, Cancel during tray 1", false, "1.2.1", "", -30870, true, false, false},
      {"2M, Cancel during tray 1", true, "1.2.1", "", 0, true, false, true},
      {"1M, tray 2 silent", false, "", "1.1.2", -9780, false, true, false},
      {"nothing pressed", false, "", "", 0, true, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    device_ = {};
    // Each tray has a good status but no media. That is a tray without a match, not a
    // communication error, so the loop goes on and the undisturbed case still returns 0.
    for (int t = 1; t <= 6; ++t) device_.numbers[kBase + "1.1." + std::to_string(t)] = 0;
    if (!c.cancelAt.empty()) device_.cancelAt = kBase + c.cancelAt;
    if (!c.timeoutAt.empty()) device_.timeoutAt = kBase + c.timeoutAt;
    TrayListData list = {};
    list.twoM = c.twoM;
    list.media = &media_;
    list.session = session_;
    Boolean connected = true, allMatched = true;
    WaitDialog dialog = {};
    // The worker takes its arguments by position, so the order of list, records, connected flag
    // and match flag has to be kept, with argc to match.
    dialog.args[0] = &list;
    dialog.args[1] = &media_;
    dialog.args[2] = &connected;
    dialog.args[3] = &allMatched;
    dialog.argc = 4;
    dialog.session = session_;
    // Called directly on the test's thread, without a wait window. The only Cancel is the one the
    // scripted reader raises through the status it is handed.
    SInt32 result = c.twoM ? TrayList2MGetAllTrayMIBOptionByThread(&dialog)
                           : TrayList1MGetAllTrayMIBOptionByThread(&dialog);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(bool(connected), c.connected);
    bool tray2 = false, custom = false;
    for (const auto &oid : device_.asked) {
      // The status is a tray's first request, so its absence shows that tray 2 wasn't started.
      tray2 = tray2 || oid == kBase + "1.1.2";
      // The trailing dot keeps the prefix to the custom media objects.
      custom = custom || oid.rfind(kBase + "2.", 0) == 0;
    }
    EXPECT_EQ(tray2, c.tray2Asked);
    EXPECT_EQ(custom, c.customAsked);
  }
}

// Loop-back answers from the list itself, without asking the printer.
TEST_F(TrayMedia, LoopBackAsksNothing) {
  CFMutableDictionaryRef debug = Dict(Mib(), "DEBUG");
  // Edits the "DEBUG" dictionary in place, so it has to happen before Build.
  Set(debug, "LoopBackEnable", kCFBooleanTrue);
  CFMutableDictionaryRef values = NewDict();
  SetInt(values, "MediaType", 2);
  Set(debug, "Values", values);
  CFRelease(values);
  Build();
  // An attribute that "Values" doesn't list is -1. Here only the media type is given, as 2, which
  // leads to "Recycled".
  EXPECT_EQ(media_.loopBackValues[1], -1);
  SInt32 tray = TrayOf("Tray1");
  EXPECT_EQ(TrUtilGetTrayMIBOptionArgument(&media_, tray, session_, nullptr), 0);
  EXPECT_EQ(Type(tray), "Recycled");
  // An empty log shows that the scripted reader wasn't called, not even for the status.
  EXPECT_TRUE(device_.asked.empty());
}

// Custom media: the printer's name (cleaned) and the matched choice, with
// its "_2nd" form for second-side media, else "NoSetting".
TEST_F(TrayMedia, CustomMediaNamesAndSecondSide) {
  struct Case {
    const char *keyword;
    SInt32 mediaType;
    // Held as std::string because one case has control and invalid bytes and gives its length, 10,
    // explicitly.
    std::string name;
    const char *value;
    // Null means that only the length is checked: 300 letters must come back as 255. In the case
    // with raw bytes, 0x01 and 0x1B vanish and 0xFF turns into the replacement character.
    const char *shown;
  } cases[] = {
      {"CustomMedia1", 1, "Letterhead", "Plain", "Letterhead"},
      {"CustomMedia1_2nd", 1, "Letterhead", "Plain_2nd", "Letterhead"},
      {"CustomMedia2_2nd", 3, "Card", "NoSetting", "Card"},
      {"CustomMedia2", 4, std::string("Bad\x01Name\xff\x1b", 10), "Thick2", "BadName\xEF\xBF\xBD"},
      {"CustomMedia1", 2, std::string(300, 'x'), "Recycled", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keyword);
    Build();
    device_ = {};
    SInt32 r = -1;
    for (SInt32 i = 0; i < media_.customCount; ++i)
      if (Shown(media_.customs[i].slotKey, "<none>") == c.keyword) r = i;
    ASSERT_GE(r, 0);
    // The index comes from the record, so the answers are placed where that record will ask for
    // them.
    std::string index = "." + std::to_string(media_.customs[r].mibIndex);
    // Object 2.2 is the media type and 2.7 the name. The other attributes are left out and may
    // fail without making the query fail.
    device_.numbers[kBase + "2.2" + index] = c.mediaType;
    device_.texts[kBase + "2.7" + index] = c.name;
    EXPECT_EQ(TrUtilGetCustomPaperMIBOptionArgument(&media_, r, session_, nullptr), 0);
    // Type 1 gives "Plain" on the first side and "Plain_2nd" on the second, whereas type 3 gives
    // "NoSetting" on the second. The name is kept in either case.
    EXPECT_EQ(Shown(media_.customs[r].slots[kTrayAttrType].value, "<none>"), c.value);
    std::string name = Shown(media_.customs[r].slots[kTrayAttrMediaName].value, "<none>");
    if (c.shown)
      EXPECT_EQ(name, c.shown);
    else
      EXPECT_EQ(name.size(), 255u);
  }
}

// Device text: cut at a character boundary, invalid bytes replaced, control
// characters removed.
TEST_F(TrayMedia, DeviceTextIsCleaned) {
  struct Case {
    std::string in;
    // A limit in bytes, not characters. With 4, the text "café" would be cut inside its two-byte
    // last letter, so the whole letter goes and "caf" is left.
    size_t max;
    const char *out;
  } cases[] = {
      {"Plain", 255, "Plain"},
      {"A\tB\nC\x7f" "D", 255, "ABCD"},
      {"\xC2\x85X", 255, "X"},
      {"caf\xC3\xA9", 4, "caf"},
      {"\xE2\x82", 255, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x01\x02", 255, "<none>"},
  };
  for (const auto &c : cases) {
    // The length is passed separately, as device text need not end in a zero byte.
    CFStringRef s = TrUtilCreateDeviceText(reinterpret_cast<const UInt8 *>(c.in.data()), c.in.size(), c.max);
    EXPECT_EQ(Shown(s, "<none>"), c.out) << c.in;
    if (s) CFRelease(s);
  }
}

// The stored forms: ticket and model dictionary (kind 1), the user list
// (kind 2, from record 1, only while the switch is on).
TEST_F(TrayMedia, SavingWritesTheTicketAndTheTrayList) {
  Build();
  SInt32 t2 = TrayOf("Tray2");
  // The current tray decides which tray's media becomes the ticket's own media and input slot.
  TrUtilSetCurrentIndex(&media_, t2);
  TrUtilSetTrayOption(&media_, t2, kTraySelType, CFSTR("Thick1"));
  TrUtilSetTrayOption(&media_, t2, kTraySelSecond, CFSTR("True"));
  CFMutableDictionaryRef ticket = GetPPDDict(session_);
  ASSERT_TRUE(TrUtilSaveContext(&media_, ticket, 1, session_));
  EXPECT_EQ(Shown(CFDictionaryGetValue(ticket, CFSTR("TSInputSlot")), "<none>"), "Tray2");
  EXPECT_EQ(Shown(CFDictionaryGetValue(ticket, CFSTR("MediaType")), "<none>"), "Thick1");
  // The attribute selected by kTraySelSecond is stored under "MediaPreprinted".
  EXPECT_EQ(Shown(CFDictionaryGetValue(ticket, CFSTR("MediaPreprinted")), "<none>"), "True");
  CFDictionaryRef list = (CFDictionaryRef)CFDictionaryGetValue(PDECoreGetModelDictionary(session_), kPDETrayListSettingKey);
  ASSERT_NE(list, nullptr);
  // Unlike the user list below, this one holds all seven records, the first included.
  EXPECT_EQ(CFDictionaryGetCount(list), 7);
  CFDictionaryRef entry = (CFDictionaryRef)CFDictionaryGetValue(list, CFSTR("Tray2"));
  EXPECT_EQ(Shown(CFDictionaryGetValue(entry, CFSTR("MediaPreprinted")), "<none>"), "True");
  CFStringRef core = nullptr;
  // The same media is also stored per slot, under the option name joined to the slot keyword.
  EXPECT_EQ(PDECustomGetJobTicketPPDDict(session_, CFSTR("MediaType-Tray2"), &core), 0);
  EXPECT_EQ(Shown(core, "<none>"), "Thick1");

  // The user list: never the first record; removed while the switch is off.
  CFMutableDictionaryRef user = NewDict();
  // A foreign key, there to show that saving and removing the tray list leave the rest of the
  // dictionary alone.
  SetStr(user, "Other", "kept");
  media_.keepTrayList = true;
  ASSERT_TRUE(TrUtilSaveContext(&media_, user, 2, session_));
  list = (CFDictionaryRef)CFDictionaryGetValue(user, kPDETrayListSettingKey);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(list), 6);
  EXPECT_FALSE(CFDictionaryContainsKey(list, CFSTR("Auto")));
  media_.keepTrayList = false;
  // Saving with the switch off still succeeds, and it removes the list written just before.
  ASSERT_TRUE(TrUtilSaveContext(&media_, user, 2, session_));
  EXPECT_FALSE(CFDictionaryContainsKey(user, kPDETrayListSettingKey));
  EXPECT_EQ(Shown(CFDictionaryGetValue(user, CFSTR("Other")), "<none>"), "kept");
  CFRelease(user);

  // One past the last tray: with no valid current tray there is no media for the ticket, so saving
  // fails.
  TrUtilSetCurrentIndex(&media_, media_.trayCount);
  EXPECT_FALSE(TrUtilSaveContext(&media_, ticket, 1, session_));
}

// Loading takes a stored choice in any letter case, the default for one the
// PPD lacks, and ignores what is not a tray dictionary of strings.
TEST_F(TrayMedia, LoadingNormalisesAndIgnoresBadEntries) {
  Build();
  CFMutableDictionaryRef list = NewDict();
  // Adds one slot's dictionary to the list. The list retains it, so it is released here.
  auto entry = [&](const char *slot, std::function<void(CFMutableDictionaryRef)> fill) {
    CFMutableDictionaryRef e = NewDict();
    fill(e);
    Set(list, slot, e);
    CFRelease(e);
  };
  entry("Tray1", [](CFMutableDictionaryRef e) { SetStr(e, "MediaType", "tHICK2"); });
  entry("Tray2", [](CFMutableDictionaryRef e) { SetStr(e, "MediaType", "Gold"); SetStr(e, "TSMediaColor", "Blue"); });
  entry("Tray3", [](CFMutableDictionaryRef e) { SetInt(e, "MediaType", 3); });
  entry("Tray9", [](CFMutableDictionaryRef e) { SetStr(e, "MediaType", "Thick1"); });
  SetStr(list, "Tray4", "not a dictionary");
  // Set to something other than the default beforehand. Otherwise a tray reset to "Plain" couldn't
  // be told from one left alone.
  TrUtilSetTrayOption(&media_, TrayOf("Tray2"), kTraySelType, CFSTR("Recycled"));
  TrUtilSetTrayOption(&media_, TrayOf("Tray3"), kTraySelType, CFSTR("Recycled"));
  CFMutableDictionaryRef user = NewDict();
  Set(user, "TrayListSetting", list);
  Set(user, "TrayListSaveConfig", kCFBooleanTrue);
  ASSERT_TRUE(WriteUserPlistDictionaryArgument(session_, user));
  EXPECT_TRUE(TrUtilLoadContext(&media_, user, 2, true, session_));
  EXPECT_TRUE(media_.keepTrayList);
  EXPECT_EQ(Type(TrayOf("Tray1")), "Thick2");
  // "Gold" isn't in the PPD, so the tray falls back to "Plain" and not to its earlier "Recycled",
  // while the colour in the same entry is still taken.
  EXPECT_EQ(Type(TrayOf("Tray2")), "Plain");
  EXPECT_EQ(Shown(TrUtilGetTrayOption(&media_, TrayOf("Tray2"), kTraySelColor), "<none>"), "Blue");
  // The stored type is a number, not a string, so it is skipped and "Recycled" stays.
  EXPECT_EQ(Type(TrayOf("Tray3")), "Recycled");
  EXPECT_EQ(Type(TrayOf("Tray4")), "Plain");
  CFRelease(user);
  CFRelease(list);

  // Kind 1 takes the current tray from the ticket's input slot.
  CFMutableDictionaryRef ticket = NewDict();
  // Lower case on purpose, as the slot keyword too is matched without regard to case.
  SetStr(ticket, "TSInputSlot", "tray5");
  TrUtilLoadContext(&media_, ticket, 1, false, session_);
  EXPECT_EQ(TrUtilGetCurrentIndex(&media_), TrayOf("Tray5"));
  SetStr(ticket, "TSInputSlot", "Nowhere");
  TrUtilLoadContext(&media_, ticket, 1, false, session_);
  // An unknown slot selects the first record instead of keeping Tray5 from the load before.
  EXPECT_EQ(TrUtilGetCurrentIndex(&media_), 0);
  CFRelease(ticket);
}

// After a query with custom media the conversion dictionary names every
// custom media that has a name and a match, for "MediaType" and each slot.
TEST_F(TrayMedia, ConversionDictionaryAfterAQuery) {
  Build();
  // Returns a reference, so the lines below fill the record itself in place of a query. The last
  // return only satisfies the compiler after the failure has been reported.
  auto custom = [&](const char *keyword) -> TrayRecord & {
    for (SInt32 i = 0; i < media_.customCount; ++i)
      if (Shown(media_.customs[i].slotKey, "<none>") == keyword) return media_.customs[i];
    ADD_FAILURE() << keyword;
    return media_.customs[0];
  };
  custom("CustomMedia1").slots[kTrayAttrType].value = Str("Plain");
  custom("CustomMedia1").slots[kTrayAttrMediaName].value = Str("Letterhead");
  custom("CustomMedia2").slots[kTrayAttrType].value = Str("Plain");  // no name: no entry
  EXPECT_EQ(TrUtilSavePrtCustom(&media_, session_), 0);
  CFMutableDictionaryRef user = UserList();
  CFDictionaryRef all = (CFDictionaryRef)CFDictionaryGetValue(user, CFSTR("TSPrtCustom"));
  ASSERT_NE(all, nullptr);
  // One entry for plain "MediaType" and one for each of the seven slots.
  EXPECT_EQ(CFDictionaryGetCount(all), 1 + 7);
  CFDictionaryRef media = (CFDictionaryRef)CFDictionaryGetValue(all, CFSTR("MediaType-Tray3"));
  ASSERT_NE(media, nullptr);
  // Only CustomMedia1 is present; CustomMedia2 has a match but no name to show.
  EXPECT_EQ(CFDictionaryGetCount(media), 1);
  CFDictionaryRef entry = (CFDictionaryRef)CFDictionaryGetValue(media, CFSTR("CustomMedia1"));
  EXPECT_EQ(Shown(CFDictionaryGetValue(entry, CFSTR("ReplaceName")), "<none>"), "Letterhead");
  EXPECT_EQ(Shown(CFDictionaryGetValue(entry, CFSTR("CSTValue")), "<none>"), "Plain");
  // The dictionaries taken out above are borrowed from this one, so it is released after the last
  // check on them.
  CFRelease(user);
  CFStringRef converted = MyTicketCopyConvertedSetting(session_, CFSTR("MediaType"), CFSTR("CustomMedia1"), 2);
  EXPECT_EQ(Shown(converted, "<none>"), "Letterhead");
  if (converted) CFRelease(converted);
  EXPECT_EQ(TrUtilRemovePrtCustom(session_), 0);
  // Fetched again, because the earlier dictionary was a snapshot from before the removal.
  user = UserList();
  EXPECT_FALSE(CFDictionaryContainsKey(user, CFSTR("TSPrtCustom")));
  CFRelease(user);
}

}  // namespace
