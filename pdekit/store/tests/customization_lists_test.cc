// Readers of the customization lists: read anew on every call, wrong types
// count as missing, defaults where the list says nothing.
#include "store_test_support.h"

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Exercises the readers that turn the nested keys of the customization list into panel switches,
// time-outs, SNMP records, paper sizes and text limits. A test opens a session through the
// fixture, puts a list into plistFolder with WriteCustomize and calls the readers with that
// session; rewriting the list is enough to change the next answer. The session carries the panel
// name that picks the section, so a test of another panel has to close and reopen it. Records and
// lists from the Create calls go back through their matching Clear call, Core Foundation objects
// through CFRelease.
class CustomizeTest : public storetest::StoreMachine {};

// The first four cases read the list that the fixture has put in place, before this test writes
// its own. Anything but a boolean true leaves the panel out, so Tray with a string fails just as
// Imaging with no section does.
TEST_F(CustomizeTest, PanelTakesPartOnlyWithABooleanTrueEnable) {
  const struct {
    const char *panel;
    bool enabled;
  } cases[] = {{"Finishing", true}, {"Tray", false /* a string */}, {"Cover", false /* no Enable */},
               {"Imaging", false /* no section */}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.panel);
    // The panel is fixed when the session opens, so it is reopened for each case; the first pass
    // closes before this test has opened one.
    CloseSession();
    OpenSession("Office", c.panel);
    EXPECT_EQ(MyEntryPListIsPanelEnabledArgument(CFSTR("V380"), session), c.enabled);
  }
  // The file is read anew: a changed list is seen at once.
  WriteCustomize("<dict><key>Imaging</key><dict><key>Enable</key><true/></dict></dict>");
  EXPECT_TRUE(MyEntryPListIsPanelEnabledArgument(CFSTR("V380"), session));
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(CFSTR("V380"), session);
  ASSERT_NE(section, nullptr);
  CFRelease(section);
  EXPECT_EQ(MyEntryPListCreateCustomDictionaryArgument(nullptr, session), nullptr);
  // Three ways to lose a section: a root that is an array, no file, and a section that is a string
  // instead of a dictionary. The middle entry takes the branch that deletes the file instead of
  // writing it.
  for (const char *broken : {"<array/>", "", "<dict><key>Imaging</key><string>x</string></dict>"}) {
    SCOPED_TRACE(broken);
    if (*broken)
      WriteCustomize(broken);
    else
      std::filesystem::remove(plistFolder + "/PDECustomize.plist");
    EXPECT_FALSE(MyEntryPListIsPanelEnabledArgument(CFSTR("V380"), session));
  }
  WriteCustomize("<array/>");
  CFDictionaryRef root = MyPListCreateRootDictionary(nullptr);
  EXPECT_EQ(root, nullptr) << "a root of the wrong type";
  if (root) CFRelease(root);
}

TEST_F(CustomizeTest, TimeOutsAndTheirDefaults) {
  OpenSession();
  // The units differ by reader: the wake and sleep times are milliseconds, the SNMP time is
  // microseconds and the Bonjour time is seconds, while the list gives all of them under
  // MilliSecond.
  struct Expect {
    SInt32 wolMs, wolCount, sleepMs, sleepCount, snmpUs, snmpCount;
    double bonjour;
    bool cancel;
  };
  // In the values case WakeOnLan has no Count, so 700 from the list stands beside the default 10:
  // a missing entry falls back alone. SNMP's 500 becomes 500 * 1000 = 500000, and Bonjour's 2999
  // becomes 2.0 because the part below a whole second is dropped. With wrong types, 1500 likewise
  // gives 1.0.
  const struct {
    const char *name;
    std::string body;
    Expect want;
  } cases[] = {
      {"no section", "<dict/>", {1, 10, 250, 20, 250000, 3, 1.0, false}},
      {"values",
       R"(<dict><key>Timeout</key><dict>
          <key>WakeOnLan</key><dict><key>MilliSecond</key><integer>700</integer></dict>
          <key>Sleep2</key><dict><key>MilliSecond</key><integer>100</integer><key>Count</key><integer>5</integer></dict>
          <key>SNMP</key><dict><key>MilliSecond</key><integer>500</integer><key>Count</key><integer>7</integer></dict>
          <key>Bonjour</key><dict><key>MilliSecond</key><integer>2999</integer></dict></dict>
          <key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key><true/></dict></dict></dict>
        </dict>)",
       {700, 10, 100, 5, 500000, 7, 2.0, true}},
      {"wrong types",
       R"(<dict><key>Timeout</key><dict>
          <key>SNMP</key><dict><key>MilliSecond</key><string>500</string></dict>
          <key>Bonjour</key><dict><key>MilliSecond</key><integer>1500</integer></dict></dict>
          <key>PrinterInfo</key><dict><key>Wait</key><dict><key>Cancel</key><dict><key>Enable</key><string>true</string></dict></dict></dict>
        </dict>)",
       {1, 10, 250, 20, 250000, 3, 1.0, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteCustomize(c.body);
    SInt32 ms = 0, count = 0;
    EXPECT_EQ(GetWakeOnLanTimeoutArgument(session, &ms, &count), 0);
    EXPECT_EQ(ms, c.want.wolMs);
    EXPECT_EQ(count, c.want.wolCount);
    EXPECT_EQ(GetSleep2TimeoutArgument(session), c.want.sleepMs);
    EXPECT_EQ(GetSleep2TimeoutCountArgument(session), c.want.sleepCount);
    EXPECT_EQ(GetSnmpTimeoutArgument(session), c.want.snmpUs);
    EXPECT_EQ(GetSnmpTimeoutCountArgument(session), c.want.snmpCount);
    EXPECT_EQ(GetBonjorTimeoutArgument(session), c.want.bonjour);
    EXPECT_EQ(isWaitDialogCancelButton(session), c.want.cancel);
  }
  SInt32 count = 0;
  // The milliseconds may be left out, but asking for neither value, or calling without a session,
  // is a parameter error.
  EXPECT_EQ(GetWakeOnLanTimeoutArgument(session, nullptr, &count), 0);
  EXPECT_EQ(GetWakeOnLanTimeoutArgument(session, nullptr, nullptr), kPMParamErr);
  EXPECT_EQ(GetWakeOnLanTimeoutArgument(nullptr, nullptr, &count), kPMParamErr);
  EXPECT_EQ(GetSnmpTimeoutArgument(nullptr), 250000);
}

TEST_F(CustomizeTest, SleepReleaseTableAndSingleEntries) {
  OpenSession();
  std::string oids, items;
  // Twenty identifiers against a table that keeps 15: the last one kept is index 14, which ends in
  // .14, and the five after it are dropped.
  for (int i = 0; i < 20; ++i) oids += "<string>1.3.6.1." + std::to_string(i) + "</string>";
  // Items join the identifiers by position. The third has no ValueType and holds a number, the
  // fourth is no dictionary; both keep their place in the table with a null ValueType.
  items = R"(<dict><key>ValueType</key><string>string</string><key>Value</key><string>wake</string></dict>
             <dict><key>ValueType</key><string>OID</string><key>Value</key><string>1.3.6</string></dict>
             <dict><key>Value</key><integer>-2</integer></dict>
             <string>not a dictionary</string>)";
  WriteCustomize(R"(<dict><key>PrinterInfo</key><dict><key>MIB</key><dict>
      <key>SleepMode</key><dict><key>Enable</key><true/><key>OID</key><array>)" + oids +
                 R"(</array><key>item</key><array>)" + items + R"(</array></dict>
      <key>MacAddress</key><dict><key>Enable</key><true/><key>OID</key><array><string>1.3.6.1.2</string></array></dict>
      </dict></dict>
      <key>ModelFunction</key><dict><key>SleepMode</key><dict><key>TESSARO veltra V380</key><string>sleep2</string></dict></dict>
    </dict>)");
  SnmpSleepModeStruct *record = CreateSnmpSleepModeStructArgument(session);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->Enable);
  EXPECT_EQ(record->count, 15);
  EXPECT_EQ(record->interval, 250);
  EXPECT_EQ(record->polls, 20);
  EXPECT_EQ(Shown(record->items[0]->ValueType), "string");
  EXPECT_EQ(Shown(record->items[0]->Value), "wake");
  EXPECT_EQ(Shown(record->items[1]->ValueType), "OID");
  EXPECT_EQ(record->items[2]->ValueType, nullptr);
  EXPECT_EQ(record->items[2]->number, -2);
  EXPECT_EQ(record->items[3]->ValueType, nullptr);
  EXPECT_EQ(Shown(record->items[14]->OID), "1.3.6.1.14");
  ClearSnmpSleepModeStructArgument(record);
  EXPECT_EQ(GetSnmpSleepModeArgument(session), 1) << "Sleep2 in lower case";

  CFDictionaryRef info = MyPListCreateCustomInfoDictionary(nullptr, CFSTR("PrinterInfo"));
  ASSERT_NE(info, nullptr);
  // MIB and MacAddress are borrowed from info, so info is released only after the record has been
  // made from them.
  auto mib = static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, CFSTR("MIB")));
  SnmpNoneConditionStruct *mac =
      CreateSnmpNoneConditionStructArgument(static_cast<CFDictionaryRef>(CFDictionaryGetValue(mib, CFSTR("MacAddress"))));
  ASSERT_NE(mac, nullptr);
  EXPECT_TRUE(mac->Enable);
  EXPECT_EQ(Shown(mac->OID), "1.3.6.1.2");
  ClearSnmpNoneConditionStructArgument(mac);
  CFRelease(info);
  EXPECT_EQ(CreateSnmpNoneConditionStructArgument(nullptr), nullptr);

  WriteCustomize("<dict/>");
  record = CreateSnmpSleepModeStructArgument(session);
  // A list without the section still gives a record, with Enable false and count 0, while a
  // missing session gives none.
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->Enable);
  EXPECT_EQ(record->count, 0);
  ClearSnmpSleepModeStructArgument(record);
  EXPECT_EQ(GetSnmpSleepModeArgument(session), 0);
  EXPECT_EQ(CreateSnmpSleepModeStructArgument(nullptr), nullptr);
}

// The option array fixes order and count, and each name in it is then looked up beside it. Numbers
// are expected as strings and read up to the first other character, so 283x gives 283 and the
// integer 99 gives 0. Bare has no dictionary and keeps its name with zero sizes; the integer 3
// takes up an entry with a null name.
TEST_F(CustomizeTest, CustomPaperListInListOrder) {
  OpenSession();
  WriteCustomize(R"(<dict><key>CustomPaper</key><dict>
      <key>option</key><array><string>Wide</string><string>Bare</string><integer>3</integer></array>
      <key>Wide</key><dict><key>MaxWidth</key><string>842</string><key>MinWidth</key><string>283x</string>
        <key>MaxHeight</key><integer>99</integer><key>Priority</key><string>2</string></dict>
    </dict></dict>)");
  CustomPaperList list{};
  ASSERT_EQ(CreateCustomPaperListArgument(session, &list), 0);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(Shown(list.entries[0].name), "Wide");
  EXPECT_EQ(list.entries[0].MaxWidth, 842);
  EXPECT_EQ(list.entries[0].MinWidth, 283);
  EXPECT_EQ(list.entries[0].MaxHeight, 0) << "a number where a string belongs";
  EXPECT_EQ(list.entries[0].Priority, 2);
  EXPECT_EQ(Shown(list.entries[1].name), "Bare");
  EXPECT_EQ(list.entries[1].MaxWidth, 0);
  EXPECT_EQ(list.entries[2].name, nullptr);
  ClearCustomPaperListArgument(&list);
  EXPECT_EQ(list.count, 0);
  WriteCustomize("<dict><key>CustomPaper</key><dict/></dict>");
  // An empty CustomPaper section is a success with no entries; a list without the section is an
  // error.
  ASSERT_EQ(CreateCustomPaperListArgument(session, &list), 0);
  EXPECT_EQ(list.count, 0);
  WriteCustomize("<dict/>");
  EXPECT_EQ(CreateCustomPaperListArgument(session, &list), -1);
  EXPECT_EQ(CreateCustomPaperListArgument(session, nullptr), -1);
}

TEST_F(CustomizeTest, TextLengthsAndTheExtensionList) {
  OpenSession("Office", "Finishing");
  WriteCustomize(R"(<dict><key>Finishing</key><dict><key>Enable</key><true/>
      <key>ImageShift</key><dict><key>Name</key><dict><key>TextInfo</key><dict>
        <key>MinLength</key><integer>2</integer><key>MaxLength</key><string>40</string></dict></dict></dict>
    </dict></dict>)");
  SInt16 lo = -1, hi = -1;
  EXPECT_EQ(GetCustomInfoTextLength(session, CFSTR("ImageShift"), CFSTR("Name"), &lo, &hi), 0);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 40);
  // The outputs still hold 2 and 40 here; a failed lookup has to overwrite them with 0.
  EXPECT_EQ(GetCustomInfoTextLength(session, CFSTR("ImageShift"), CFSTR("Other"), &lo, &hi), kPMParamErr);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  storetest::WriteFile(plistFolder + "/PDECustomize.EXT.plist",
                       storetest::PlistXML("<dict><key>PrinterInfo</key><dict><key>Main</key><dict/></dict></dict>"));
  CFDictionaryRef ext = MyPListCreateExtensionDictionary(nullptr, CFSTR("PrinterInfo"), session);
  ASSERT_NE(ext, nullptr);
  EXPECT_TRUE(CFDictionaryContainsKey(ext, CFSTR("Main")));
  CFRelease(ext);
  // Finishing is in the main list but not in the extension list, so the two files are not merged.
  EXPECT_EQ(MyPListCreateExtensionDictionary(nullptr, CFSTR("Finishing"), session), nullptr);
  auto model = AdoptString(CopyModelFunctionArgument(session, CFSTR("SleepMode"), CFSTR("TESSARO veltra V380")));
  EXPECT_EQ(model.get(), nullptr);
}

// The package's own lists have what the panels and the device link read.
TEST_F(CustomizeTest, ModelPackageListsAreWellFormed) {
  for (const char *file : {"PDECustomize.plist", "PDECustomize.EXT.plist", "CipherKeys.plist"}) {
    std::filesystem::copy_file(std::string(TESSARO_MODEL_DIR "/Plist/") + file, plistFolder + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  for (const char *panel : {"Finishing", "Imaging", "Tray", "Cover"}) {
    SCOPED_TRACE(panel);
    CloseSession();
    OpenSession("Office", panel);
    EXPECT_TRUE(MyEntryPListIsPanelEnabledArgument(CFSTR("V380"), session));
  }
  CFDictionaryRef root = MyPListCreateRootDictionary(nullptr);
  ASSERT_NE(root, nullptr);
  CFTypeRef targets = CFDictionaryGetValue(root, CFSTR("EncryptTargetKeys"));
  ASSERT_NE(targets, nullptr);
  EXPECT_EQ(CFGetTypeID(targets), CFArrayGetTypeID());
  CFRelease(root);
  EXPECT_EQ(GetSnmpSleepModeArgument(session), 1);
  EXPECT_TRUE(isWaitDialogCancelButton(session));
  CustomPaperList list{};
  EXPECT_EQ(CreateCustomPaperListArgument(session, &list), 0);
  EXPECT_GT(list.count, 0);
  ClearCustomPaperListArgument(&list);
  // The package's own keys encipher every model's targets and read back.
  for (SInt32 model = 0; model < 3; ++model) {
    CloseSession();
    OpenSession("Office", "Finishing", 1, model, model);
    auto stored =
        AdoptString(MyCFStringCreateCopyWithEncodeArgument(CFSTR("UserKey"), CFSTR("pass"), nullptr, session));
    // Four bytes come back as 32 characters; two hex digits per byte alone would give 8, so the
    // length shows that UserKey went through the cipher for this model.
    EXPECT_EQ(CFStringGetLength(stored.get()), 32) << model;
    EXPECT_EQ(
        Shown(AdoptString(MyCFStringCreateCopyWithDecodeArgument(CFSTR("UserKey"), stored.get(), nullptr, session))),
        "pass");
  }
}

}  // namespace
