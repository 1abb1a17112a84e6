// The per-queue preference lists: paths, stamps, atomic writes with their
// modes, refused queue names, the writability test, the clean-up, the
// conversion dictionary and the administrator settings.
#include "store_test_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <set>
#include <utility>
#include <vector>

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Exercises the property lists kept per model and queue, one for the user and one for the
// administrator, and what is built on them. A write puts a LastUpdated entry for the session's
// panel into the list and remembers the same stamp in the context; a later stamp in the file then
// counts as an update until it is synced. Tests write through the session or plant a file
// directly, then look at the disk with the helpers below. The conversion dictionary is cached in
// the context as well, while the administrator settings are read from the file again.
class PrefsTest : public storetest::StoreMachine {
 protected:
  // Hidden names are included, so a leftover temporary file shows up whatever it is called. A
  // folder that cannot be opened gives an empty set, the same as an empty folder.
  std::set<std::string> Files(const std::string &folder) {
    std::set<std::string> out;
    if (DIR *d = opendir(folder.c_str())) {
      while (dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
      closedir(d);
    }
    return out;
  }

  // Keeps the permission bits and drops the file type. 0 stands for a path that cannot be read,
  // which matches none of the modes the tests expect.
  mode_t Mode(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  CFMutableDictionaryRef ReadList(const std::string &path) {
    auto p = OwnedString(path.c_str());
    return MyPListCreateDictionaryMutableFromPath(p.get());
  }

  std::string StringIn(CFDictionaryRef dict, const char *key) {
    auto k = OwnedString(key);
    CFTypeRef v = dict ? CFDictionaryGetValue(dict, k.get()) : nullptr;
    if (v == nullptr) return "<absent>";
    if (CFGetTypeID(v) != CFStringGetTypeID()) return "<not a string>";
    return Shown((CFStringRef)v);
  }

  // -1 covers a null dictionary, a missing entry and a value that is no number, as no stamp is
  // negative.
  long long NumberIn(CFDictionaryRef dict, const char *key) {
    auto k = OwnedString(key);
    CFTypeRef v = dict ? CFDictionaryGetValue(dict, k.get()) : nullptr;
    long long n = -1;
    if (v && CFGetTypeID(v) == CFNumberGetTypeID()) CFNumberGetValue((CFNumberRef)v, kCFNumberLongLongType, &n);
    return n;
  }

  // Seconds since 1904 on the classic Mac clock: 1904 to 1970 is 24107 days * 86400 = 2082844800.
  // The sum is past the signed 32-bit range, which is why stamps are handled as UInt32 or 64-bit
  // values.
  static long long Now1904() { return static_cast<long long>(time(nullptr)) + 2082844800LL; }
};

TEST_F(PrefsTest, PathsFromJobTicketKeyAndQueue) {
  EXPECT_EQ(Shown(AdoptString(CreateUserPListPathString(CFSTR("V380"), CFSTR("Office")))), UserListPath());
  EXPECT_EQ(Shown(AdoptString(CreateAdminPListPathString(CFSTR("V380"), CFSTR("Office")))), AdminListPath());
  // Without the folder there is no path, yet CreateUserPListDictionary answers with an empty
  // dictionary, not NULL.
  std::filesystem::remove_all(prefsFolder);
  EXPECT_EQ(CreateUserPListPathString(CFSTR("V380"), CFSTR("Office")), nullptr) << "the folder is not created";
  EXPECT_FALSE(std::filesystem::exists(prefsFolder));
  CFMutableDictionaryRef empty = CreateUserPListDictionary(CFSTR("V380"), CFSTR("Office"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(empty), 0);
  CFRelease(empty);
}

TEST_F(PrefsTest, QueueNamesThatWouldChangeAPathAreRefused) {
  // Built from UniChars with a length, because a C string would end at the zero and arrive as a
  // plain "a".
  const UniChar withNul[] = {'a', 0, 'b'};
  auto nul = AdoptString(CFStringCreateWithCharacters(nullptr, withNul, 3));
  auto empty = OwnedString("");
  auto slash = OwnedString("../../etc/x");
  auto inner = OwnedString("a/b");
  auto dot = OwnedString(".hidden");
  auto dots = OwnedString("..");
  auto good = OwnedString("Office");
  for (CFStringRef queue :
       {empty.get(), slash.get(), inner.get(), dot.get(), dots.get(), nul.get(), (CFStringRef) nullptr}) {
    SCOPED_TRACE(Shown(queue));
    EXPECT_EQ(CreateUserPListPathString(CFSTR("V380"), queue), nullptr);
    EXPECT_EQ(CreateAdminPListPathString(CFSTR("V380"), queue), nullptr);
    EXPECT_FALSE(IsAdminPListWritable(CFSTR("V380"), queue));
    EXPECT_FALSE(MyIsValidPrintQueueName(queue));
    CloseSession();
    OpenSession("Office");
    // The session opens with a good name and gets the bad one afterwards, so the refusal has to
    // come from the write calls themselves.
    PDECoreStoreContextSetPrinterID(context, queue);
    CFMutableDictionaryRef dict = storetest::NewDict();
    EXPECT_FALSE(WriteUserPlistDictionaryArgument(session, dict));
    EXPECT_FALSE(WriteAdminPlistDictionaryArgument(session, dict));
    CFRelease(dict);
  }
  EXPECT_TRUE(MyIsValidPrintQueueName(good.get()));
  EXPECT_TRUE(Files(prefsFolder).empty());
  EXPECT_TRUE(Files(adminFolder).empty());
  EXPECT_TRUE(Files(sysroot + "/etc").count("cups"));
  EXPECT_FALSE(std::filesystem::exists(sysroot + "/etc/x"));
}

TEST_F(PrefsTest, WritesAreAtomicWithTheirModesAndStamps) {
  OpenSession("Office", "Finishing");
  const mode_t saved = umask(0);
  // If the mode were left to file creation, mask 077 would turn the administrator's 0644 into
  // 0600, unreadable to other users. The result must be the same under each mask.
  for (mode_t mask : {mode_t(0), mode_t(077), mode_t(022)}) {
    SCOPED_TRACE(mask);
    umask(mask);
    // Both lists go first, because a replaced file keeps its mode and the pass would otherwise
    // test nothing about creation.
    std::filesystem::remove(UserListPath());
    std::filesystem::remove(AdminListPath());
    CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
    // The session belongs to Finishing, so the write may change that panel's stamp but must carry
    // Tray's through.
    CFDictionarySetValue(user, CFSTR("LastUpdated.Tray"), CFSTR("tray's"));
    CFDictionarySetValue(user, CFSTR("SomeSetting"), CFSTR("value"));
    ASSERT_TRUE(WriteUserPlistDictionaryArgument(session, user));
    CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
    ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, admin));
    EXPECT_EQ(Mode(UserListPath()), 0600u);
    EXPECT_EQ(Mode(AdminListPath()), 0644u);
    CFRelease(user);
    CFRelease(admin);
  }
  umask(saved);
  EXPECT_EQ(umask(saved), saved) << "the process umask is left alone";

  CFMutableDictionaryRef back = ReadList(UserListPath());
  ASSERT_NE(back, nullptr);
  long long stamp = NumberIn(back, "LastUpdated.Finishing");
  EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(Now1904()), 5.0);
  EXPECT_EQ(StringIn(back, "LastUpdated.Tray"), "tray's");
  EXPECT_EQ(StringIn(back, "SomeSetting"), "value");
  CFRelease(back);
  EXPECT_EQ(Files(prefsFolder), std::set<std::string>{"jp.tessaro.printers.V380.Office.plist"}) << "no temporary file left";
  // File, reader and context must agree after a write, or the session would take its own change
  // for someone else's.
  EXPECT_EQ(GetTimeStampFromUserPList(session), static_cast<UInt32>(stamp));
  EXPECT_EQ(context->userPListStamp, static_cast<UInt32>(stamp));
  EXPECT_FALSE(PDECoreIsUserPListUpdated(session));

  // Another dialog writes a later stamp.
  CFMutableDictionaryRef other = ReadList(UserListPath());
  SInt64 later = stamp + 100;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &later);
  CFDictionarySetValue(other, CFSTR("LastUpdated.Finishing"), n);
  CFRelease(n);
  auto path = OwnedString(UserListPath().c_str());
  // This call leaves the context's stamp alone, so the file now differs from what the session
  // remembers, as after a write by another process.
  ASSERT_TRUE(WriteDictionaryToPlistFile(other, path.get()));
  CFRelease(other);
  EXPECT_EQ(Mode(UserListPath()), 0600u) << "a replaced file keeps its mode";
  EXPECT_TRUE(PDECoreIsUserPListUpdated(session));
  EXPECT_EQ(PDECoreSyncUserPListTimeStamp(session), static_cast<UInt32>(later));
  EXPECT_FALSE(PDECoreIsUserPListUpdated(session));
  EXPECT_FALSE(PDECoreIsAdminPListUpdated(session));
}

TEST_F(PrefsTest, AFailedWriteChangesNoStampAndLeavesNoPartFile) {
  OpenSession("Office", "Finishing");
  CFMutableDictionaryRef dict = storetest::NewDict();
  ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, dict));
  const UInt32 stamp = context->adminPListStamp;
  const std::string before = storetest::ReadFile(AdminListPath());

  // The list's place is taken by a folder: rename fails.
  std::filesystem::remove(AdminListPath());
  // The folder has something in it, and a file cannot be renamed over a folder, so the write fails
  // at its last step, after the new content has been written.
  std::filesystem::create_directories(AdminListPath() + "/inside");
  CFMutableDictionaryRef fresh = storetest::NewDict();
  // 1 cannot be mistaken for a real stamp, so any update after the failure would show.
  context->adminPListStamp = 1;
  EXPECT_FALSE(WriteAdminPlistDictionaryArgument(session, fresh));
  EXPECT_EQ(context->adminPListStamp, 1u);
  // A failed write must leave the caller's dictionary as it was: no stamp here, where there was
  // none, and the old one below.
  EXPECT_FALSE(CFDictionaryContainsKey(fresh, CFSTR("LastUpdated.Finishing")));
  EXPECT_EQ(Files(adminFolder), std::set<std::string>{"jp.tessaro.printers.V380.Office.plist"});
  std::filesystem::remove_all(AdminListPath());

  // No folder at all.
  std::filesystem::remove_all(adminFolder);
  CFDictionarySetValue(fresh, CFSTR("LastUpdated.Finishing"), CFSTR("old stamp"));
  EXPECT_FALSE(WriteAdminPlistDictionaryArgument(session, fresh));
  EXPECT_EQ(Shown((CFStringRef)CFDictionaryGetValue(fresh, CFSTR("LastUpdated.Finishing"))), "old stamp");
  EXPECT_FALSE(before.empty());
  (void)stamp;
  CFRelease(fresh);
  CFRelease(dict);
}

TEST_F(PrefsTest, BadListFilesReadAsEmpty) {
  OpenSession();
  const struct {
    const char *name;
    std::string content;
    bool folder;
  } cases[] = {
      {"root is an array", storetest::PlistXML("<array><string>x</string></array>"), false},
      {"root is a string", storetest::PlistXML("<string>x</string>"), false},
      {"not a property list", "<<garbage", false},
      {"empty file", "", false},
      {"a folder in its place", "", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(UserListPath());
    if (c.folder)
      std::filesystem::create_directories(UserListPath());
    else
      storetest::WriteFile(UserListPath(), c.content);
    CFMutableDictionaryRef dict = CreateUserPListDictionaryArgument(session);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(dict), 0);
    CFRelease(dict);
    EXPECT_EQ(GetTimeStampFromUserPList(session), 0u);
    auto p = OwnedString(UserListPath().c_str());
    // The two readers differ: the plain one reports a bad file as NULL, the session's one turns it
    // into an empty dictionary that can be filled and written.
    EXPECT_EQ(MyPListCreateDictionaryFromPath(p.get()), nullptr);
  }
}

TEST_F(PrefsTest, WritabilityTestHasNoSideEffects) {
  // The mask can only be read by setting it, so it is set to some value and put straight back.
  const mode_t mask = umask(022);
  umask(mask);
  // Missing file in a writable folder: true, and nothing is left behind.
  EXPECT_TRUE(IsAdminPListWritable(CFSTR("V380"), CFSTR("Office")));
  EXPECT_TRUE(Files(adminFolder).empty());
  // An existing file is opened, not truncated.
  storetest::WriteFile(AdminListPath(), "keep me");
  EXPECT_TRUE(IsAdminPListWritable(CFSTR("V380"), CFSTR("Office")));
  EXPECT_EQ(storetest::ReadFile(AdminListPath()), "keep me");
  // A folder in its place, a link, a missing folder, a path over 255 bytes.
  std::filesystem::remove(AdminListPath());
  std::filesystem::create_directories(AdminListPath());
  EXPECT_FALSE(IsAdminPListWritable(CFSTR("V380"), CFSTR("Office")));
  std::filesystem::remove_all(AdminListPath());
  storetest::WriteFile(base + "/elsewhere", "target");
  // The link's target exists as an ordinary file; the link alone is reason for refusal, so the
  // list cannot be redirected to another file.
  std::filesystem::create_symlink(base + "/elsewhere", AdminListPath());
  EXPECT_FALSE(IsAdminPListWritable(CFSTR("V380"), CFSTR("Office")));
  EXPECT_EQ(storetest::ReadFile(base + "/elsewhere"), "target");
  std::filesystem::remove(AdminListPath());
  // The path may take up to 256 bytes.
  const size_t fixedPart = AdminListPath("").size();
  for (auto [pathBytes, writable] : std::vector<std::pair<size_t, bool>>{{255, true}, {256, true}, {257, false}, {300, false}}) {
    SCOPED_TRACE(pathBytes);
    ASSERT_GT(pathBytes, fixedPart);
    std::string longName(pathBytes - fixedPart, 'q');
    auto longQueue = OwnedString(longName.c_str());
    // The path builder sets no such limit: it still returns 257 and 300 bytes, and the writability
    // test is what refuses them.
    ASSERT_EQ(Shown(AdoptString(CreateAdminPListPathString(CFSTR("V380"), longQueue.get()))).size(), pathBytes);
    EXPECT_EQ(IsAdminPListWritable(CFSTR("V380"), longQueue.get()), writable);
  }
  EXPECT_TRUE(Files(adminFolder).empty());
  std::filesystem::remove_all(adminFolder);
  EXPECT_FALSE(IsAdminPListWritable(CFSTR("V380"), CFSTR("Office")));
  EXPECT_EQ(umask(mask), mask) << "the process umask is left alone";
}

TEST_F(PrefsTest, CleanUpRemovesOnlyListsOfVanishedQueuesOfThisModel) {
  OpenSession("Office");
  // The names after the first three come close to V380's Old list but miss in the model, the
  // extension or the prefix. The contents are no property list, so the clean-up has to decide by
  // name.
  const char *files[] = {
      "jp.tessaro.printers.V380.Office.plist", "jp.tessaro.printers.V380.Lab.plist",
      "jp.tessaro.printers.V380.Old.plist",    "jp.tessaro.printers.V320.Old.plist",
      "jp.tessaro.printers.V320s.Old.plist",   "jp.tessaro.printers.V380.NoExtension",
      "jp.tessaro.printers.V380s.Old.plist",   "other.V380.Old.plist",
  };
  auto reset = [&] {
    std::filesystem::remove_all(prefsFolder);
    for (const char *f : files) storetest::WriteFile(prefsFolder + "/" + f, "x");
    storetest::WriteFile(AdminListPath("Old"), "admin");
  };
  // Never with an empty queue list, one without our queue, or no folder.
  for (const char *situation : {"empty", "without current", "no folder"}) {
    SCOPED_TRACE(situation);
    reset();
    std::filesystem::remove_all(ppdFolder);
    if (std::string(situation) != "no folder") std::filesystem::create_directories(ppdFolder);
    if (std::string(situation) == "without current") storetest::WriteFile(ppdFolder + "/Lab.ppd", "");
    EXPECT_EQ(CleanJobticketAndPlistArgument(CFSTR("V380"), session), 1);
    EXPECT_EQ(Files(prefsFolder).size(), std::size(files));
  }
  reset();
  storetest::WriteFile(ppdFolder + "/Office.ppd", "");
  storetest::WriteFile(ppdFolder + "/Lab.ppd", "");
  storetest::WriteFile(ppdFolder + "/.hidden", "");
  EXPECT_EQ(CleanJobticketAndPlistArgument(CFSTR("V380"), session), 1);
  std::set<std::string> left = Files(prefsFolder);
  std::set<std::string> want(std::begin(files), std::end(files));
  // Lab stays because Lab.ppd exists; Old has no file, and of its lists just V380's goes.
  want.erase("jp.tessaro.printers.V380.Old.plist");
  EXPECT_EQ(left, want);
  EXPECT_TRUE(std::filesystem::exists(AdminListPath("Old"))) << "administrator lists are never removed";

  reset();
  EXPECT_EQ(CleanJobticketAndPlistArgument(CFSTR("V320"), session), 1);
  left = Files(prefsFolder);
  EXPECT_FALSE(left.count("jp.tessaro.printers.V320.Old.plist"));
  EXPECT_TRUE(left.count("jp.tessaro.printers.V320s.Old.plist")) << "V320s is not V320";
  EXPECT_EQ(CleanJobticketAndPlistArgument(nullptr, session), 0);
}

TEST_F(PrefsTest, ConversionDictionaryIsCachedUntilCleared) {
  OpenSession("Office", "Tray");
  auto write = [&](const char *replaceName) {
    storetest::WriteFile(UserListPath(), storetest::PlistXML(std::string(R"(<dict><key>TSPrtCustom</key><dict>
      <key>MediaType</key><dict>
        <key>Custom1</key><dict><key>CSTValue</key><string>Plain</string><key>ReplaceName</key><string>)") +
                                                             replaceName + R"(</string></dict>
        <key>Custom2</key><dict><key>CSTValue</key><integer>3</integer></dict>
        <key>Custom3</key><string>not a dictionary</string>
      </dict>
      <key>Broken</key><string>x</string>
    </dict></dict>)"));
  };
  write("Recycled");
  // Kind 1 asks for CSTValue and 2 for ReplaceName; 3 finds nothing. Other rows put a wrong type
  // at each level in turn: the value (Custom2), the choice (Custom3) and the option (Broken).
  const struct {
    const char *option, *choice;
    SInt32 kind;
    const char *want;
  } cases[] = {
      {"MediaType", "Custom1", 1, "Plain"},   {"MediaType", "Custom1", 2, "Recycled"},
      {"MediaType", "Custom1", 3, "<NULL>"},  {"MediaType", "Custom2", 1, "<NULL>"},
      {"MediaType", "Custom3", 1, "<NULL>"},  {"MediaType", "Nothing", 1, "<NULL>"},
      {"Broken", "Custom1", 1, "<NULL>"},     {"Unknown", "Custom1", 1, "<NULL>"},
  };
  for (const auto &c : cases) {
    auto o = OwnedString(c.option);
    auto ch = OwnedString(c.choice);
    EXPECT_EQ(Shown(AdoptString(MyTicketCopyConvertedSetting(session, o.get(), ch.get(), c.kind))), c.want)
        << c.option << "/" << c.choice;
  }
  EXPECT_TRUE(MyTicketIsConvertedKey(session, CFSTR("MediaType")));
  EXPECT_FALSE(MyTicketIsConvertedKey(session, CFSTR("TSInputSlot")));

  write("Changed");
  // The Get form returns a borrowed string, so it is not adopted; the Copy form hands over a
  // reference.
  EXPECT_EQ(Shown(MyTicketGetConvertedSetting(session, CFSTR("MediaType"), CFSTR("Custom1"), 2)), "Recycled")
      << "cached";
  // NULL drops the cached dictionary, and the next lookup reads the file again.
  PDECoreStoreContextSetConvertDictionary(context, nullptr);
  EXPECT_EQ(Shown(AdoptString(MyTicketCopyConvertedSetting(session, CFSTR("MediaType"), CFSTR("Custom1"), 2))),
            "Changed");

  // What the Tray panel hands over is copied.
  CFMutableDictionaryRef mine = storetest::NewDict();
  PDECoreStoreContextSetConvertDictionary(context, mine);
  CFDictionarySetValue(mine, CFSTR("MediaType"), CFSTR("later"));
  // MediaType is in the file, so false shows both that the dictionary handed over replaces the
  // file's and that the later change to mine did not reach it.
  EXPECT_FALSE(MyTicketIsConvertedKey(session, CFSTR("MediaType")));
  CFRelease(mine);
  EXPECT_EQ(CreateJobTicketConvertDictionary(nullptr), nullptr);
}

TEST_F(PrefsTest, AdministratorSwitchesAndTheCommunityWithItsKeyWord) {
  OpenSession();
  auto customInfo = AdoptString(
      MyCFStringCreateCopyWithEncodeArgument(CFSTR("CustomAESKeyInfo"), CFSTR("CustomWord"), nullptr, session));
  // Only the word true counts, in any case; a trailing space already turns the switch off.
  const struct {
    const char *enable;
    bool on;
  } switches[] = {{"True", true}, {"TRUE", true}, {"tRuE", true}, {"yes", false}, {"True ", false}, {"", false}};
  for (const auto &s : switches) {
    SCOPED_TRACE(s.enable);
    CFMutableDictionaryRef admin = storetest::NewDict();
    auto e = OwnedString(s.enable);
    CFDictionarySetValue(admin, CFSTR("CustomAESEnable"), e.get());
    CFDictionarySetValue(admin, CFSTR("CustomAESKeyInfo"), customInfo.get());
    CFDictionarySetValue(admin, CFSTR("WoLEnable"), e.get());
    // The setter enciphers with the key word in force when it stores.
    ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, admin));
    MyTicketSetKeyValueArgument(admin, kPDEContainerAdminPList, CFSTR("AcquireCommunity"), CFSTR("private-community"),
                                true, session);
    ASSERT_TRUE(WriteAdminPlistDictionaryArgument(session, admin));
    CFRelease(admin);

    auto custom = AdoptString(MyCopyCustomEncryptionKeyArgument(session));
    EXPECT_EQ(Shown(custom), s.on ? "CustomWord" : "<NULL>");
    EXPECT_EQ(IstWakeOnLanEnable(session), s.on);
    EXPECT_EQ(Shown(AdoptString(MyCopyCommunityKeyArgument(session))), "private-community");
    CFMutableDictionaryRef back = CreateAdminPListDictionaryArgument(session);
    std::string stored = StringIn(back, "AcquireCommunity");
    EXPECT_EQ(stored.find("private"), std::string::npos);
    auto storedCF = OwnedString(stored.c_str());
    EXPECT_EQ(Shown(AdoptString(MyCreateCopyKeyValueArgument(CFSTR("AcquireCommunity"), storedCF.get(), session))),
              "private-community");
    CFRelease(back);
  }
  // Values of the wrong type count as absent.
  storetest::WriteFile(AdminListPath(), storetest::PlistXML(R"(<dict><key>WoLEnable</key><true/>
    <key>AcquireCommunity</key><integer>5</integer><key>CustomAESEnable</key><string>True</string>
    <key>CustomAESKeyInfo</key><integer>1</integer></dict>)"));
  // A boolean true is no switch here: these settings are strings. Further down, CustomAESEnable is
  // on but the key word is a number, so there is none.
  EXPECT_FALSE(IstWakeOnLanEnable(session));
  EXPECT_EQ(MyCopyCommunityKeyArgument(session), nullptr);
  EXPECT_EQ(MyCopyCustomEncryptionKeyArgument(session), nullptr);
  PDECoreStoreContextSetPrinterID(context, nullptr);
  EXPECT_EQ(MyCopyCommunityKeyArgument(session), nullptr);
}

// An existing string is replaced, and the boolean is skipped without an error.
TEST_F(PrefsTest, MapCopiesOnlyStrings) {
  CFMutableDictionaryRef from = storetest::NewDict(), to = storetest::NewDict();
  CFDictionarySetValue(from, CFSTR("a"), CFSTR("1"));
  CFDictionarySetValue(from, CFSTR("b"), kCFBooleanTrue);
  CFDictionarySetValue(to, CFSTR("a"), CFSTR("old"));
  EXPECT_EQ(CFDictionaryMapToDictionary(from, to), 0);
  EXPECT_EQ(StringIn(to, "a"), "1");
  EXPECT_FALSE(CFDictionaryContainsKey(to, CFSTR("b")));
  CFRelease(from);
  CFRelease(to);
}

}  // namespace
