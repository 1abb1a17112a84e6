// The Output settings store: the administrator's policies as read from the
// administrator list and the model's defaults, the lists' modes, the
// administrator's save without rights, the policies put back on the ticket,
// the name-server reset and the move to a new custom key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_settings.h"
#include "output_test_support.h"
#include "store/store.h"
#include "test_dialogs.h"

using namespace output_test;

namespace {

// Each test gets its own private machine, a session on it and a core context for that session.
// Members are built top down and destroyed bottom up, so the machine exists before the session and
// outlives it. Tests put values in the administrator list, the user list or the session's ticket,
// call the settings functions, then read the same places back.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    core = PDECoreCreateSessionContext(CFSTR("Output"), s.session);
    ASSERT_NE(core, nullptr);
  }
  // Runs before the members are destroyed, so the context is released while its session still
  // exists.
  void TearDown() override { PDECoreReleaseContext(core); }
  // Writes the administrator list from key/value pairs; a value "<true>" is a Boolean.
  void Admin(std::vector<std::pair<const char *, const char *>> entries) {
    // The type callbacks make the dictionary retain its keys and values, which is why each string
    // can be released as soon as it is stored. An empty entries vector still writes a list, only
    // one without keys, and that differs from having no list file.
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    for (auto &[k, v] : entries) {
      CFStringRef key = Str(k);
      // The marker is compared exactly. "True" or "tRUE" stays a string, and only "<true>" stores
      // a real Boolean, which the tests use as a value of the wrong type.
      if (std::string(v) == "<true>") {
        CFDictionarySetValue(d, key, kCFBooleanTrue);
      } else {
        CFStringRef value = Str(v);
        CFDictionarySetValue(d, key, value);
        CFRelease(value);
      }
      CFRelease(key);
    }
    WriteList(AdminListPath(machine), d);
    CFRelease(d);
  }
  // Borrowed from the session: callers change it in place and never release it.
  CFMutableDictionaryRef Ticket() { return GetPPDDict(s.session); }

  PrivateMachine machine{MachineOptions()};
  Session s;
  PDECoreContext *core = nullptr;
};

TEST_F(Settings, PoliciesComeFromTheAdministratorListElseTheModelsDefault) {
  // The flag noList is separate from admin because an empty vector alone would still produce a
  // list file. Each row gives the expected answer to both questions, so a row that sets one policy
  // also checks that the other stays at its default.
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> admin;
    bool noList;
    BOOL authentication, nameServer;
  } cases[] = {
      {"no list: the model's default (off)", {}, true, NO, NO},
      {"stored True in any case", {{"PopupAuthentication", "tRUE"}}, false, YES, NO},
      {"stored False", {{"PopupAuthentication", "False"}}, false, NO, NO},
      {"a Boolean is no setting: the default", {{"PopupAuthentication", "<true>"}}, false, NO, NO},
      {"name server by any spelling", {{"NameServerEnable", "NAMESERVER"}}, false, NO, YES},
      {"device name", {{"NameServerEnable", "DeviceName"}}, false, NO, YES},
      {"None", {{"NameServerEnable", "None"}}, false, NO, NO},
      {"name server of the wrong type", {{"NameServerEnable", "<true>"}}, false, NO, NO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the list of the previous row, so that a row with noList really runs without one. On
    // the first pass there may be no file, and the result of unlink is ignored.
    unlink(AdminListPath(machine).c_str());
    if (!c.noList) Admin(c.admin);
    EXPECT_EQ(IsPopupAuthenticationEnableArgument(s.session), c.authentication);
    EXPECT_EQ(IsNameServerEnableArgument(s.session), c.nameServer);
  }

  // A "Default" of true in the model gives way to a stored "False".
  std::string path = machine.package() + "/Plist/PDECustomize.plist";
  std::string text;
  {
    // The inner block closes the input stream before the same path is opened for writing below.
    std::ifstream in(path);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  size_t at = text.find("<key>PopupAccountTrack</key>");
  ASSERT_NE(at, std::string::npos);
  // Searching from the key's position picks the first <false/> after PopupAccountTrack and skips
  // those of earlier entries. The 8 in the next line is the length of "<false/>"; the shorter
  // "<true/>" simply closes the gap.
  size_t f = text.find("<false/>", at);
  text.replace(f, 8, "<true/>");
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the policy is asked for. The session is already open at this point, so the
  // YES below needs the default to be read after the edit.
  std::ofstream(path) << text;
  unlink(AdminListPath(machine).c_str());
  EXPECT_EQ(IsPopupAccountTrackEnableArgument(s.session), YES);
  Admin({{"PopupAccountTrack", "False"}});
  EXPECT_EQ(IsPopupAccountTrackEnableArgument(s.session), NO);
}

// Unlike the administrator's policies, which match in any case, the secure mode in the ticket is
// matched by exact case: "ID" gives 0 and "IDPW" gives 1, while "id", an empty string and a
// missing key all give -1.
TEST_F(Settings, TicketQuestionsAnswerExactlyAsTheyAreAsked) {
  struct Case {
    const char *mode;
    int expected;
  } modes[] = {{"ID", 0}, {"IDPW", 1}, {"id", -1}, {"", -1}, {nullptr, -1}};
  for (const Case &c : modes) {
    if (c.mode) {
      CFStringRef v = Str(c.mode);
      CFDictionarySetValue(Ticket(), CFSTR("PopupSecureMode"), v);
      CFRelease(v);
    } else {
      // A null mode stands for a missing key. The key has to be removed, because the previous row
      // left its own value in the ticket.
      CFDictionaryRemoveValue(Ticket(), CFSTR("PopupSecureMode"));
    }
    EXPECT_EQ(UtilOutput_IsSecurePrintMode(s.session), c.expected) << (c.mode ? c.mode : "(none)");
  }
  // Lower-case "true" is enough for this question. Only TSAuthentication is set, so the NO for
  // account tracking also shows that the two answers are independent.
  CFDictionarySetValue(Ticket(), CFSTR("TSAuthentication"), CFSTR("true"));
  EXPECT_EQ(IsMainAuthenticationEnableArgument(s.session), YES);
  EXPECT_EQ(IsMainAccountTrackEnableArgument(s.session), NO);
  EXPECT_EQ(bJudgementPrinterTypeByAccountTrackArgument(s.session), NO) << "the sample names 1M";
}

// The administrator dialog's values into the list: explicit modes, and
// nothing at all without the rights to the list.
class AdminDlg : public output_test::StandInDlg {
 public:
  // Adds a check box and an editable text field to the window the base class has already made. The
  // content view takes ownership, and box and mode are plain pointers that stay valid as long as
  // the window keeps its views.
  AdminDlg() : StandInDlg("Admin") {
    auto b = std::make_unique<appkit::Button>(appkit::NSMakeRect(0, 0, 10, 10), appkit::ButtonType::kSwitch);
    b->SetTag(12003);
    box = GetWindow()->ContentView()->Add(std::move(b));
    auto f = std::make_unique<appkit::TextField>(appkit::NSMakeRect(0, 0, 10, 10));
    f->SetTag(12017), f->SetEditable(true);
    mode = GetWindow()->ContentView()->Add(std::move(f));
  }
  // Replaces the base class's table instead of extending it, so OK, Cancel and the don't-show
  // switch have no rows here. The row with ID 0 ends the table.
  void CMMakeCTLtable() override {
    const CTLTableEntry table[] = {{12003, box, 'cbox', CFSTR("PopupAuthentication")},
                                   {12017, mode, 'eutx', CFSTR("NameServerEnable")},
                                   {0, nullptr, 0, nullptr}};
    mCTLtableRef = SpInitControls(table);
  }
  // The helper saves only the controls listed in ids, here the check box. The name-server value is
  // written by hand, and only when the field reads exactly "False"; with any other text the save
  // does not add NameServerEnable. This must happen before the on-to-off question, which looks at
  // the container.
  int CMSaveValues(TSDictionaryRef container, int type) override {
    static const SInt32 ids[] = {12003};
    UtilOutput_AdminSaveValues(container, type, mCTLtableRef, ids, 1, mTSSession);
    if (mode->StringValue() == "False") CFDictionarySetValue(container, CFSTR("NameServerEnable"), CFSTR("False"));
    if (type == kContainerAdminList && UtilOutput_IsIntermediateServerOn2Off(container))
      UtilOutput_AdminIntermediatePublicSet2OnArgument(mTSSession);
    return 0;
  }
  appkit::Button *box = nullptr;
  appkit::TextField *mode = nullptr;
};

TEST_F(Settings, TheAdministratorsSaveWritesWithExplicitModesOrNotAtAll) {
  OutputPluginContext context{};
  context.TSSession = s.session;
  AdminDlg dialog;
  BringUp(dialog, s.session, &context, CFSTR("Admin"), CFSTR("1M"));
  // Set after BringUp, so that initialising the dialog cannot overwrite the state the save is
  // meant to find.
  dialog.box->SetState(appkit::kStateOn);

  // The rights test itself leaves nothing behind.
  CFStringRef job = PDECoreGetJobTicketKeyArgument(s.session), queue = PDECoreGetPrintQueueNameArgument(s.session);
  // ModeOf gives -1 when there is no file, so the pair of checks says that the folder counts as
  // writable and that asking did not create the list.
  EXPECT_TRUE(IsAdminPListWritable(job, queue));
  EXPECT_EQ(ModeOf(AdminListPath(machine)), -1) << "the writability test made no list";

  // Without rights: nothing written, nothing left behind by the test.
  std::string folder = machine.sysroot() + "/Library/Preferences";
  // Mode 0555 takes the write permission from the folder, so a new list cannot be created in it.
  // The access call then checks that this really holds for the current user, and the refusal is
  // tested only if it does.
  chmod(folder.c_str(), 0555);
  if (access(folder.c_str(), W_OK) != 0) {  // root may write anyway
    UtilOutput_AdminSaveToAdminPlist(&dialog, s.session);
    EXPECT_EQ(ModeOf(AdminListPath(machine)), -1);
  }
  // Write permission has to come back first, because the same call is now expected to create the
  // list with mode 0644.
  chmod(folder.c_str(), 0755);
  UtilOutput_AdminSaveToAdminPlist(&dialog, s.session);
  EXPECT_EQ(ModeOf(AdminListPath(machine)), 0644);
  CFDictionaryRef admin = ReadList(AdminListPath(machine));
  ASSERT_NE(admin, nullptr);
  // The switch that is on is stored as the string "True", not as a Boolean. This matters because
  // the policy questions treat a Boolean as no setting.
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(admin, CFSTR("PopupAuthentication"))), "True");
  CFRelease(admin);

  // Switching the name server off clears the login values everywhere.
  CFDictionarySetValue(Ticket(), CFSTR("NameServerPassword"), CFSTR("X"));
  CFDictionarySetValue(Ticket(), CFSTR("NameServerPassword_2"), CFSTR("X"));
  CFDictionarySetValue(Ticket(), CFSTR("NameServerPublic"), CFSTR("False"));
  CFMutableDictionaryRef user = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(user, CFSTR("NameServerUserName"), CFSTR("X"));
  WriteUserPlistDictionaryArgument(s.session, user);
  CFRelease(user);
  // This text makes CMSaveValues put NameServerEnable "False" into the container, which leads to
  // the on-to-off branch. The earlier saves ran with the field empty and did not take this step.
  dialog.mode->SetStringValue("False");
  UtilOutput_AdminSaveToAdminPlist(&dialog, s.session);
  EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("NameServerPassword")));
  EXPECT_FALSE(CFDictionaryContainsKey(Ticket(), CFSTR("NameServerPassword_2")));
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("NameServerPublic"))), "True") << "the PPD's default";
  CFDictionaryRef list = ReadList(UserListPath(machine));
  // The user list must survive with only the login value removed, so a missing file counts as a
  // failure here. ReadList hands over a reference that the test releases.
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(CFDictionaryContainsKey(list, CFSTR("NameServerUserName")));
  EXPECT_EQ(ModeOf(UserListPath(machine)), 0600);
  CFRelease(list);
}

TEST_F(Settings, AnAdministratorListOfWrongTypesGivesTheDefaults) {
  OutputPluginContext context{};
  context.TSSession = s.session;
  AdminDlg dialog;
  BringUp(dialog, s.session, &context, CFSTR("Admin"), CFSTR("1M"));
  static const SInt32 ids[] = {12003, 12017};
  struct Case {
    const char *name;
    std::string contents;
  } cases[] = {
      {"not a property list", "garbage"},
      {"an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>True</string></array></plist>"},
      {"values of other types",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>PopupAuthentication</key><true/>"
       "<key>NameServerEnable</key><integer>1</integer><key>PopupSecureMode</key><array/></dict></plist>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the stream truncates the file, so each row replaces the list of the row before, and
    // the temporary closes it before the first question.
    std::ofstream(AdminListPath(machine)) << c.contents;
    EXPECT_EQ(IsPopupAuthenticationEnableArgument(s.session), NO);
    EXPECT_EQ(IsNameServerEnableArgument(s.session), NO);
    // Both controls start away from their defaults. After loading, an off box and an empty field
    // can then only come from the load, not from values that were there already.
    dialog.box->SetState(appkit::kStateOn);
    dialog.mode->SetStringValue("typed");
    UtilOutput_AdminLoadFromAdminPlist(dialog.ControlTable(), ids, 2, s.session);
    // Only the third row contains a <dict>. For garbage and for an array the test makes no claim
    // about what the controls show afterwards, only about the policy answers and the ticket.
    if (c.contents.find("<dict>") != std::string::npos) {
      EXPECT_EQ(dialog.box->State(), appkit::kStateOff) << "a value of another type gives the default";
      EXPECT_EQ(dialog.mode->StringValue(), "");
    }
    // The third row holds an array under this key. Putting the policies back must pass over it and
    // leave "ID" in the ticket.
    CFDictionarySetValue(Ticket(), CFSTR("PopupSecureMode"), CFSTR("ID"));
    UtilOutput_ReimposeAdminPolicies(s.session);
    EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("PopupSecureMode"))), "ID")
        << "the ticket keeps its own";
  }
}

TEST_F(Settings, SyncFromTheTicketPutsTheAdministratorsPoliciesBack) {
  // One list covers three outcomes: PopupSecureMode overrides a different ticket value,
  // NameServerEnable is supplied by the list alone, and CustomAESEnable is a Boolean and so must
  // not replace the ticket's "False".
  Admin({{"PopupSecureMode", "IDPW"}, {"NameServerEnable", "True"}, {"CustomAESEnable", "<true>"}});
  CFDictionarySetValue(Ticket(), CFSTR("PopupSecureMode"), CFSTR("ID"));  // an edited preset
  CFDictionarySetValue(Ticket(), CFSTR("CustomAESEnable"), CFSTR("False"));
  UtilOutput_ReimposeAdminPolicies(s.session);
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("PopupSecureMode"))), "IDPW");
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("NameServerEnable"))), "True");
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("CustomAESEnable"))), "False")
      << "a value of the wrong type in the list changes nothing";
}

TEST_F(Settings, ANewCustomKeyKeepsEveryStoredSecretReadable) {
  // The secret is encoded under its ticket key and the old word, and decoding below has to name
  // the same key. The test owns the encoded string and releases it at the end; the ticket holds
  // its own reference.
  CFStringRef stored = MyCFStringCreateCopyWithEncodeArgument(CFSTR("SecureKey"), CFSTR("4321"), CFSTR("oldword"), s.session);
  CFDictionarySetValue(Ticket(), CFSTR("SecureKey"), stored);
  CFDictionarySetValue(Ticket(), CFSTR("BoxName"), CFSTR("plain"));  // no target: untouched
  UtilOutput_AdminReplaceCustomAESTicket(s.session, CFSTR("oldword"), CFSTR("newword"));
  // Borrowed from the ticket, so it is not released. Decoding it with the new word must give
  // "4321" again, which proves that the value was encoded anew and not merely left in place.
  CFStringRef moved = static_cast<CFStringRef>(CFDictionaryGetValue(Ticket(), CFSTR("SecureKey")));
  CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(CFSTR("SecureKey"), moved, CFSTR("newword"), s.session);
  EXPECT_EQ(tessaro::ToUTF8(clear), "4321");
  EXPECT_EQ(tessaro::ToUTF8(CFDictionaryGetValue(Ticket(), CFSTR("BoxName"))), "plain");
  CFRelease(clear);
  CFRelease(stored);
}

}  // namespace

namespace {

TEST_F(Settings, IconsComeFromTheModelsIconFolderOrTheSystem) {
  // The caller owns the returned image and releases it, as with the system icon below.
  CGImageRef secure = GetIconRefArgument(CFSTR("Jobmanagement_Secure"), CFSTR("pv/"), CFSTR("JobManage/"), 'ICNW');
  ASSERT_NE(secure, nullptr);
  EXPECT_GT(CGImageGetWidth(secure), 0u);
  CGImageRelease(secure);
  // The first name has no icon. The second goes through the parent folder to the icon that was
  // just found, and must still be refused, so a name cannot carry path steps.
  for (CFStringRef bad : {CFSTR("Jobmanagement_None"), CFSTR("../JobManage/Jobmanagement_Secure")})
    EXPECT_EQ(GetIconRefArgument(bad, CFSTR("pv/"), CFSTR("JobManage/"), 'ICNW'), nullptr);

  CGImageRef caution = GetSystemIconRefArgument('caut');
  ASSERT_NE(caution, nullptr);
  std::vector<UInt32> px = appkit::ImagePixels(caution);
  size_t inked = 0;
  // A pixel counts as drawn when its low byte is not zero. More than a quarter must be drawn: an
  // image of 32 by 32 has 1024 pixels and needs at least 257.
  for (UInt32 p : px) inked += (p & 0xFF) != 0;
  EXPECT_GT(inked, px.size() / 4) << "the caution sign is drawn";
  CGImageRelease(caution);
  EXPECT_EQ(GetSystemIconRefArgument('abcd'), nullptr);

  // The panel's icon kinds fill an image view; other kinds clear it.
  appkit::ImageView view;
  // The known kind goes first, so that the view holds an image when kind 99 arrives. On a fresh
  // view a null image would not show that anything was cleared.
  DrawOutputIconArgument(s.session, &view, 2);
  EXPECT_NE(view.Image(), nullptr);
  DrawOutputIconArgument(s.session, &view, 99);
  EXPECT_EQ(view.Image(), nullptr);
}

}  // namespace
