// MIB condition tables: every condition operator on every value form, the
// expressions of the items, the tables as the customization lists give
// them, the acquisition that turns a printer's answers into option choices
// (match, mismatch, no table, loop-back with its trace, a failed or
// cancelled read that leaves what was stored), the process-wide tables
// shared by two windows, and the printer's Wake-on-LAN setting read behind
// the wait dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cups/ppd.h>

#include <map>
#include <sstream>

#include "scripted_user.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "wake_test_support.h"

namespace {

using namespace waketest;

// Registered during static initialization, because googletest must know its environments before
// RUN_ALL_TESTS starts. The framework takes ownership of the object, so nothing here deletes it.
const ::testing::Environment *const kBundle = ::testing::AddGlobalTestEnvironment(new BundleEnvironment);

// The caller owns the returned property list and must release it, although the name does not say
// Create. Text that does not parse gives NULL, so a typo in the hand-built XML shows up at the
// callers' ASSERT_NE where they have one.
CFPropertyListRef ParsePlist(const std::string &xml) {
  std::string text = Plist(xml);
  // CFDataCreate copies the bytes, so the local string does not have to outlive the data object.
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(text.data()),
                                static_cast<CFIndex>(text.size()));
  CFPropertyListRef plist =
      CFPropertyListCreateWithData(kCFAllocatorDefault, data, kCFPropertyListImmutable, nullptr, nullptr);
  CFRelease(data);
  return plist;
}

// The number goes to the start of the byte buffer in the machine's own byte order, and the rest
// stays zero. memcpy is used because the buffer holds plain bytes and promises no alignment for an
// SInt32.
MibAnswer IntAnswer(SInt32 v) {
  MibAnswer a{};
  a.present = true;
  std::memcpy(a.bytes, &v, sizeof v);
  return a;
}
// At most sizeof bytes - 1 characters are copied. As the struct starts zeroed, the last byte stays
// zero and the text is terminated even when it was cut. An empty text still gives a present
// answer, which differs from MibAnswer{}, where present is false.
MibAnswer TextAnswer(const std::string &t) {
  MibAnswer a{};
  a.present = true;
  std::memcpy(a.bytes, t.data(), std::min(t.size(), sizeof a.bytes - 1));
  return a;
}

// The defaults suit the integer cases: no text, and object 0 as the one asked about. String and
// object identifier cases pass 0 for intValue and put their operand in text, which snprintf cuts
// to the field and terminates.
MibCondition Condition(SInt32 op, SInt32 type, SInt32 intValue, const char *text = "", SInt32 entry = 0) {
  MibCondition c{};
  c.oidEntry = entry;
  c.operation = op;
  c.valueType = type;
  c.intValue = intValue;
  std::snprintf(c.stringValue, sizeof c.stringValue, "%s", text);
  return c;
}

// ---- Conditions ----------------------------------------------------------------------------

TEST(MibCondition, EveryOperatorOnEveryValueForm) {
  const SInt32 I = kMibValueInteger, S = kMibValueOctetString, O = kMibValueObjectIdentifier;
  struct Case {
    const char *name;
    MibCondition condition;
    MibAnswer answer;
    bool holds;
  };
  // AND and OR are bitwise and hold when the result is not zero: 6 & 4 = 4 holds, 8 & 4 = 0 does
  // not, and -1 & 1 = 1 does. 0 | 0 fails, but 2 | 0 = 2 holds, so OR with an operand other than
  // zero holds whatever the answer is. NEQU on text is not simply the opposite of EQU: without an
  // answer both are false. An empty answer is still an answer, so EQU "" holds on it.
  const Case cases[] = {
      {"AND 4 on 6", Condition(kMibIdentAnd, I, 4), IntAnswer(6), true},
      {"AND 4 on 8", Condition(kMibIdentAnd, I, 4), IntAnswer(8), false},
      {"AND on a negative answer", Condition(kMibIdentAnd, I, 1), IntAnswer(-1), true},
      {"OR 0 on 0", Condition(kMibIdentOr, I, 0), IntAnswer(0), false},
      {"OR 0 on 5", Condition(kMibIdentOr, I, 0), IntAnswer(5), true},
      {"OR 2 on 0", Condition(kMibIdentOr, I, 2), IntAnswer(0), true},
      {"EQU integer equal", Condition(kMibIdentEqu, I, 3), IntAnswer(3), true},
      {"EQU integer differs", Condition(kMibIdentEqu, I, 3), IntAnswer(4), false},
      {"EQU 0 on noSuchName", Condition(kMibIdentEqu, I, 0), IntAnswer(0), true},
      {"NEQU integer equal", Condition(kMibIdentNequ, I, 3), IntAnswer(3), false},
      {"NEQU integer differs", Condition(kMibIdentNequ, I, 3), IntAnswer(-3), true},
      {"EQU string equal", Condition(kMibIdentEqu, S, 0, "FS-1"), TextAnswer("FS-1"), true},
      {"EQU string case counts", Condition(kMibIdentEqu, S, 0, "FS-1"), TextAnswer("fs-1"), false},
      {"EQU string on no answer", Condition(kMibIdentEqu, S, 0, ""), MibAnswer{}, false},
      {"EQU empty string on an empty answer", Condition(kMibIdentEqu, S, 0, ""), TextAnswer(""), true},
      {"NEQU string differs", Condition(kMibIdentNequ, S, 0, "FS-1"), TextAnswer("FS-2"), true},
      {"NEQU string equal", Condition(kMibIdentNequ, S, 0, "FS-1"), TextAnswer("FS-1"), false},
      {"NEQU string on no answer", Condition(kMibIdentNequ, S, 0, "FS-1"), MibAnswer{}, false},
      {"EQU object identifier", Condition(kMibIdentEqu, O, 0, "1.3.6.1.4.1.9"), TextAnswer("1.3.6.1.4.1.9"), true},
      {"NEQU object identifier", Condition(kMibIdentNequ, O, 0, "1.3.6.1.4.1.9"), TextAnswer("1.3.6.1.4.1.99"),
       true},
      {"unknown operation", Condition(0, I, 3), IntAnswer(3), false},
      {"vocabulary code that is no operation", Condition(kMibIdentPush, I, 3), IntAnswer(3), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the number of answers. With one answer, object 0, the default of
    // Condition(), is the one valid index.
    EXPECT_EQ(DeviceViewJudgementSingleCondition(&c.condition, &c.answer, 1), c.holds);
  }
  // An object outside the table's list has no answer.
  MibCondition outside = Condition(kMibIdentEqu, I, 0, "", 1);
  // The answer equals the wanted value, so a comparison made by mistake would hold. A false result
  // can then come only from the range check on oidEntry, here with index 1 of 1.
  MibAnswer zero = IntAnswer(0);
  EXPECT_FALSE(DeviceViewJudgementSingleCondition(&outside, &zero, 1));
  // The index is signed, so the lower bound needs its own check as well as the upper one.
  outside.oidEntry = -1;
  EXPECT_FALSE(DeviceViewJudgementSingleCondition(&outside, &zero, 1));
}

// ---- Tables and expressions -----------------------------------------------------------------

std::string Eq(int entry, int value) {
  // There is no ValueType key, and such a condition is read as INTEGER. ReadFromTheDictionary
  // relies on this for object 2.
  return "<dict><key>OID_Entry</key><integer>" + std::to_string(entry) +
         "</integer><key>Operation</key><string>IDENT_EQU</string><key>Value</key><integer>" +
         std::to_string(value) + "</integer></dict>";
}
// Condition numbers are written as strings too, just like the operators, so "0" and "IDENT_AND"
// arrive in the same form and the table reader has to tell them apart.
std::string Tokens(const std::vector<std::string> &tokens) {
  std::string s = "<array>";
  for (const std::string &t : tokens) s += "<string>" + t + "</string>";
  return s + "</array>";
}
// A number among the tokens is a position in this item's own conditions, not an object number. The
// order in which the condition dictionaries are joined therefore matters.
std::string Item(const std::string &name, const std::string &conditions, const std::vector<std::string> &tokens) {
  return "<dict><key>Name</key><string>" + name + "</string><key>Conditions</key><array>" + conditions +
         "</array><key>Conditions2nd</key>" + Tokens(tokens) + "</dict>";
}
// The pieces are pasted together without XML escaping, so names and values must be free of markup
// characters. extra goes in beside the other keys of the table and has to be a whole key with its
// value, such as the DEBUG block.
std::string TableXml(const std::string &items, const std::string &oids, bool enable = true,
                     const std::string &extra = "") {
  return "<dict><key>Enable</key>" + std::string(enable ? "<true/>" : "<false/>") + "<key>OID</key><array>" + oids +
         "</array><key>item</key><array>" + items + "</array>" + extra + "</dict>";
}
// The order counts: OID_Entry n refers to the n-th string, counted from 0.
const std::string kThreeOids =
    "<string>1.3.6.1.4.1.99999.1</string><string>1.3.6.1.4.1.99999.2</string><string>1.3.6.1.4.1.99999.3</string>";

// The first item whose expression holds, for condition values c0, c1, c2
// (each "object j equals 1").
TEST(MibExpression, FirstHoldingItem) {
  // Condition j looks at object j, so setting answer j to 1 or 0 sets the truth of condition j
  // directly. That lets the cases be written as truth values.
  const std::string three = Eq(0, 1) + Eq(1, 1) + Eq(2, 1);
  struct Case {
    const char *name;
    std::vector<std::string> tokens;
    std::vector<int> c;  // c0, c1, c2
    bool holds;
  };
  // The evaluator keeps a result and a second operand O. The first number loads the result, the
  // next one loads O, and after IDENT_PUSH a number loads the result again. For c2 and (c0 or c1)
  // with {0, 1, 1}: result false, O true, OR gives true, which is pushed; 2 loads true, the pop
  // puts the pushed true into O, and AND gives true. With {1, 1, 0} the 2 loads false, so AND
  // fails. In the empty-stack case c1 must survive in O, or the OR of false and false would fail.
  const Case cases[] = {
      {"c0 alone", {"0"}, {1, 0, 0}, true},
      {"c0 alone, false", {"0"}, {0, 1, 1}, false},
      {"empty expression never holds", {}, {1, 1, 1}, false},
      {"c0 or c1", {"0", "1", "IDENT_OR"}, {0, 1, 0}, true},
      {"c0 or c1, neither", {"0", "1", "IDENT_OR"}, {0, 0, 1}, false},
      {"c0 and c1", {"0", "1", "IDENT_AND"}, {1, 0, 0}, false},
      {"c0 and c1, both", {"0", "1", "IDENT_AND"}, {1, 1, 0}, true},
      {"c2 and (c0 or c1)", {"0", "1", "IDENT_OR", "IDENT_PUSH", "2", "IDENT_POP", "IDENT_AND"}, {0, 1, 1}, true},
      {"c2 and (c0 or c1), c2 false", {"0", "1", "IDENT_OR", "IDENT_PUSH", "2", "IDENT_POP", "IDENT_AND"},
       {1, 1, 0}, false},
      {"c2 and (c0 or c1), c0 c1 false", {"0", "1", "IDENT_OR", "IDENT_PUSH", "2", "IDENT_POP", "IDENT_AND"},
       {0, 0, 1}, false},
      {"not c0", {"0", "IDENT_NOT"}, {0, 0, 0}, true},
      {"tokens after IDENT_NONE are not read", {"0", "IDENT_NONE", "IDENT_NOT"}, {1, 0, 0}, true},
      {"IDENT_NONE first", {"IDENT_NONE", "0"}, {1, 0, 0}, false},
      {"pop on an empty stack leaves O", {"0", "1", "IDENT_POP", "IDENT_OR"}, {0, 1, 0}, true},
      {"text that is no number is condition 0", {"abc"}, {1, 0, 0}, true},
      {"a condition number beyond the item's conditions", {"7"}, {1, 1, 1}, false},
      {"150 fails the item", {"0", "150"}, {1, 1, 1}, false},
      {"a negative token fails the item", {"0", "-1"}, {1, 1, 1}, false},
      {"another vocabulary code has no effect", {"0", "IDENT_COPY"}, {1, 0, 0}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Fallback wants 99 while the answers are 0 or 1, so it can't hold. When the first expression
    // fails, the walk passes a second item and still ends without a name.
    CFDictionaryRef entry = static_cast<CFDictionaryRef>(
        ParsePlist(TableXml(Item("Yes", three, c.tokens) + Item("Fallback", Eq(0, 99), {"0"}), kThreeOids)));
    ASSERT_NE(entry, nullptr);
    // The last argument says whether the "DEBUG" entry of the dictionary is read.
    MibConditionTable *table = MibConditionTableCreate(entry, "Finisher", true);
    // The dictionary is released before the table is used, so the table must keep its own copies
    // of names, object identifiers and conditions.
    CFRelease(entry);
    ASSERT_NE(table, nullptr);
    // MibConditionTableFirstHoldingItem takes no count, so the array must have one answer for each
    // object of the table, in the order of its object list.
    MibAnswer answers[3] = {IntAnswer(c.c[0]), IntAnswer(c.c[1]), IntAnswer(c.c[2])};
    const char *name = MibConditionTableFirstHoldingItem(table, answers);
    EXPECT_EQ(name ? std::string(name) : std::string("-"), c.holds ? "Yes" : "-");
    MibConditionTableFree(table);
  }
  // A failing item does not stop the walk: the next one is tried.
  CFDictionaryRef entry = static_cast<CFDictionaryRef>(
      ParsePlist(TableXml(Item("Bad", Eq(0, 1), {"150"}) + Item("Good", Eq(0, 1), {"0"}), kThreeOids)));
  MibConditionTable *table = MibConditionTableCreate(entry, "Finisher", true);
  CFRelease(entry);
  // Object 0 is 1, which makes the condition of both items true. "Bad" can then fail only because
  // of its token 150.
  MibAnswer answers[3] = {IntAnswer(1), IntAnswer(0), IntAnswer(0)};
  EXPECT_STREQ(MibConditionTableFirstHoldingItem(table, answers), "Good");
  MibConditionTableFree(table);
}

// What a table keeps of its dictionary.
TEST(MibTable, ReadFromTheDictionary) {
  // Five characters longer than the 40 that a table keeps of an item's name.
  const std::string longName(45, 'N');
  // The second and third conditions differ from valid ones in letter case. "ident_equ" must leave
  // operation 0, which holds on nothing, and "string" must fall back to INTEGER, which is why its
  // value is given as the number 7.
  const std::string conditions =
      "<dict><key>OID_Entry</key><integer>1</integer><key>Operation</key><string>IDENT_EQU</string>"
      "<key>ValueType</key><string>STRING</string><key>Value</key><string>FS-1</string></dict>"
      "<dict><key>OID_Entry</key><integer>2</integer><key>Operation</key><string>ident_equ</string>"
      "<key>ValueType</key><string>OID</string><key>Value</key><string>1.3.6</string></dict>"
      "<dict><key>OID_Entry</key><integer>1</integer><key>Operation</key><string>IDENT_NEQU</string>"
      "<key>ValueType</key><string>string</string><key>Value</key><integer>7</integer></dict>";
  // The plain string stands between two valid items on purpose. Skipping it would give three
  // items, while ending at it gives two.
  const std::string items = Item(longName, conditions, {"0", "IDENT_AND", "IDENT_NONE"}) +
                            Item("Second", Eq(2, 5), {"0"}) + "<string>not an item</string>" +
                            Item("Never read", Eq(0, 1), {"0"});
  const std::string debug =
      "<key>DEBUG</key><dict><key>Values</key><array><integer>1</integer><integer>0</integer></array>"
      "<key>DispEnable</key><true/><key>LoopBackEnable</key><true/></dict>";
  CFDictionaryRef entry = static_cast<CFDictionaryRef>(ParsePlist(TableXml(items, kThreeOids, true, debug)));
  ASSERT_NE(entry, nullptr);
  MibConditionTable *t = MibConditionTableCreate(entry, "Finisher", true);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->Enable);
  EXPECT_STREQ(t->name, "Finisher");
  ASSERT_EQ(t->itemCount, 2) << "items end at the first element that is no dictionary";
  // A longer name is cut without an error, so two names that agree in their first 40 characters
  // can't be told apart in a table.
  EXPECT_EQ(std::string(t->items[0].Name), longName.substr(0, 40));
  ASSERT_EQ(t->items[0].conditionCount, 3);
  const MibCondition *c = t->items[0].conditions;
  EXPECT_EQ(c[0].operation, kMibIdentEqu);
  EXPECT_EQ(c[0].valueType, kMibValueOctetString);
  EXPECT_STREQ(c[0].stringValue, "FS-1");
  EXPECT_EQ(c[1].operation, 0) << "operations match exactly";
  EXPECT_EQ(c[1].valueType, kMibValueObjectIdentifier);
  EXPECT_EQ(c[2].valueType, kMibValueInteger) << "value types match exactly";
  EXPECT_EQ(c[2].intValue, 7);
  // IDENT_NONE is stored like other tokens. It ends the expression when that is evaluated, not
  // when it is read.
  EXPECT_EQ(std::vector<SInt32>(t->items[0].tokens, t->items[0].tokens + t->items[0].tokenCount),
            (std::vector<SInt32>{0, kMibIdentAnd, kMibIdentNone}));
  ASSERT_EQ(t->oidCount, 3);
  EXPECT_STREQ(t->oids[1].OID, "1.3.6.1.4.1.99999.2");
  // Object 1: the last condition naming it is INTEGER; object 2: the last
  // (item "Second") is INTEGER too; object 0: named by none.
  EXPECT_EQ(t->oids[0].valueType, kMibValueInteger);
  // The first condition on this object says STRING, but the third names the object again and its
  // "string" was read as INTEGER, so the later one wins.
  EXPECT_EQ(t->oids[1].valueType, kMibValueInteger);
  EXPECT_EQ(t->oids[2].valueType, kMibValueInteger);
  EXPECT_TRUE(t->trace);
  EXPECT_TRUE(t->loopBack);
  EXPECT_EQ(std::vector<SInt32>(t->debugValues, t->debugValues + t->debugValueCount), (std::vector<SInt32>{1, 0}));
  MibConditionTableFree(t);
  // Without "DEBUG" (the Wake-on-LAN table) and disabled.
  t = MibConditionTableCreate(entry, "WoLSetting", false);
  // The dictionary still contains "DEBUG" with everything switched on, so the false passed to the
  // reader alone keeps the trace and the values out.
  EXPECT_FALSE(t->trace);
  EXPECT_EQ(t->debugValueCount, 0);
  MibConditionTableFree(t);
  CFRelease(entry);
  // The items and objects are all there, but Enable is false. The table is still created, with its
  // lists empty, so a caller can tell a disabled table from one that is absent.
  entry = static_cast<CFDictionaryRef>(ParsePlist(TableXml(items, kThreeOids, false)));
  t = MibConditionTableCreate(entry, "Finisher", true);
  EXPECT_FALSE(t->Enable);
  EXPECT_EQ(t->itemCount, 0);
  EXPECT_EQ(t->oidCount, 0);
  MibConditionTableFree(t);
  CFRelease(entry);
  // Object types from the last condition that names the object.
  entry = static_cast<CFDictionaryRef>(ParsePlist(TableXml(
      Item("A", conditions.substr(0, conditions.find("</dict>") + 7), {"0"}) +
          Item("B", "<dict><key>OID_Entry</key><integer>2</integer><key>Operation</key><string>IDENT_EQU</string>"
                    "<key>ValueType</key><string>OID</string><key>Value</key><string>1.3.6</string></dict>",
               {"0"}),
      kThreeOids)));
  t = MibConditionTableCreate(entry, "Finisher", true);
  // No condition names object 0, so it gets the default, INTEGER. Item "A" holds just the first of
  // the conditions above, cut after its closing tag of 7 characters, so object 1 is now text.
  // Object 2 gets its type from item "B".
  EXPECT_EQ(t->oids[0].valueType, kMibValueInteger);
  EXPECT_EQ(t->oids[1].valueType, kMibValueOctetString);
  EXPECT_EQ(t->oids[2].valueType, kMibValueObjectIdentifier);
  MibConditionTableFree(t);
  CFRelease(entry);
}

// The model package's own tables turn answers into the PPD's choices.
TEST(MibTable, ModelPackageTables) {
  // The file is read as raw bytes and parsed without any wrapping, since it is a whole property
  // list. If it can't be opened the text stays empty, and the test stops at one of the assertions
  // below.
  std::ifstream in(std::string(TESSARO_MODEL_DIR) + "/Plist/PDECustomize.plist", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string bytes = text.str();
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  CFDictionaryRef root = static_cast<CFDictionaryRef>(
      CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr));
  CFRelease(data);
  ASSERT_NE(root, nullptr);
  // info and mib are borrowed from root under the Get rule. They are not released here, and root
  // has to live until the last case is done.
  CFDictionaryRef info = static_cast<CFDictionaryRef>(CFDictionaryGetValue(root, CFSTR("PrinterInfo")));
  CFDictionaryRef mib = info ? static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, CFSTR("MIB"))) : nullptr;
  ASSERT_NE(mib, nullptr);
  struct Case {
    const char *table;
    MibAnswer answer;
    const char *choice;
  };
  // Finisher 7 is a value beyond those with a choice of their own and must still come out as
  // "None". For Tray3 an empty text is an answer and gives "False". The choices are compared
  // exactly, so their letter case matters.
  const Case cases[] = {
      {"Finisher", IntAnswer(0), "None"},   {"Finisher", IntAnswer(1), "FS1"},
      {"Finisher", IntAnswer(2), "FS2"},    {"Finisher", IntAnswer(7), "None"},
      {"HardDisk", IntAnswer(5), "True"},   {"HardDisk", IntAnswer(3), "False"},
      {"Tray3", TextAnswer("PF-1"), "True"}, {"Tray3", TextAnswer(""), "False"},
      {"WoLSetting", IntAnswer(1), "true"}, {"WoLSetting", IntAnswer(2), "false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.choice);
    CFStringRef key = MakeCF(c.table);
    MibConditionTable *t = MibConditionTableCreate(
        static_cast<CFDictionaryRef>(CFDictionaryGetValue(mib, key)), c.table, true);
    CFRelease(key);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Enable);
    // The next call gets the address of a single answer as its array. With a second object in the
    // table it would read past that answer, so the test stops here if the count is not 1.
    ASSERT_EQ(t->oidCount, 1);
    const char *name = MibConditionTableFirstHoldingItem(t, &c.answer);
    EXPECT_STREQ(name ? name : "-", c.choice);
    MibConditionTableFree(t);
  }
  CFRelease(root);
}

// ---- The acquisition -----------------------------------------------------------------------

const char *kFinisherOid = "1.3.6.1.4.1.99999.10.1";
// The responders below tell the two options apart by comparing the first object of a request with
// kFinisherOid, so the two identifiers must differ.
const char *kHardDiskOid = "1.3.6.1.4.1.99999.10.2";

// Finisher: object 0 is 2 (FS2), 1 (FS1) or 0 (None). HardDisk: bit 4 of
// object 0 set (True), else False. Tray3: disabled.
std::string OptionTables(const std::string &finisherExtra = "") {
  // "True" and "False" share the condition AND 4, and the second negates it, so exactly one of
  // them holds for an integer: 6 & 4 = 4 gives "True", and 8 & 4 = 0 gives "False" through
  // IDENT_NOT. Finisher has no such catch-all: with an answer of 9 none of its items holds, which
  // the failure test uses.
  return "<key>Finisher</key>" +
         TableXml(Item("FS2", Eq(0, 2), {"0"}) + Item("FS1", Eq(0, 1), {"0"}) + Item("None", Eq(0, 0), {"0"}),
                  std::string("<string>") + kFinisherOid + "</string>", true, finisherExtra) +
         "<key>HardDisk</key>" +
         TableXml(Item("True",
                       "<dict><key>OID_Entry</key><integer>0</integer><key>Operation</key><string>IDENT_AND</string>"
                       "<key>Value</key><integer>4</integer></dict>",
                       {"0"}) +
                      Item("False",
                           "<dict><key>OID_Entry</key><integer>0</integer><key>Operation</key>"
                           "<string>IDENT_AND</string><key>Value</key><integer>4</integer></dict>",
                           {"0", "IDENT_NOT"}),
                  std::string("<string>") + kHardDiskOid + "</string>") +
         "<key>Tray3</key>" + TableXml(Item("True", Eq(0, 1), {"0"}), "<string>1.3.6.1.4.1.99999.10.3</string>", false);
}

class Acquisition : public WakeMachine {
 protected:
  // Zeroed, so that the releases in TearDown do nothing for a part that a test did not create.
  DeviceView view{};
  // Owned by the fixture. Acquire replaces it at each call, so it shows the outcome of the latest
  // read only.
  CFMutableDictionaryRef results = nullptr;

  // The option records and the tables are shared by the whole process, so anything left over would
  // reach the next test. Releasing view again after a test has done so is harmless. A test that
  // opens further views must release those itself, or the check on pOptData fails.
  void TearDown() override {
    DeviceViewReleaseMibOidTable(&view);
    DeviceViewReleaseInstallableOptionGroup(&view);
    if (view.infoCopy) CFRelease(view.infoCopy);
    if (results) CFRelease(results);
    EXPECT_EQ(pOptData, nullptr) << "the last user frees the records";
    WakeMachine::TearDown();
  }

  // The window's side: the tables, and the rows shown with the queue's values.
  void OpenWindow(const std::string &mib, const std::map<std::string, std::string> &current) {
    // The list has to be written before infoCopy is made from it. The printer must already be open
    // too, since the view takes session as it stands at this call.
    WriteCustomization("<key>PrinterInfo</key><dict><key>MIB</key><dict>" + mib + "</dict></dict>");
    if (view.infoCopy) CFRelease(view.infoCopy);
    view.session = session;
    view.infoCopy = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("PrinterInfo"));
    // A failed ASSERT leaves only this helper, not the test that called it. It keeps the loop
    // below from touching records that do not exist.
    ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
    DeviceViewCreateMibOidTable(&view);
    for (SInt32 i = 0; i < iNumOfInstallableOptionKeys; ++i) {
      auto it = current.find(pstInstallableOptionKeys[i]);
      // Options that the caller does not name keep whatever the record already has.
      if (it == current.end()) continue;
      InstallableOptionRecord &r = pOptData[i];
      if (!r.keyword) r.keyword = MakeCF(it->first);
      // The record owns its strings, and the last user to release the group frees them. The old
      // value is released before it is replaced, and the new reference is handed over without a
      // release here.
      if (r.currentValue) CFRelease(r.currentValue);
      r.currentValue = MakeCF(it->second);
    }
  }

  // These defaults are what a test sees if the read writes nothing, so a failure has to be
  // reported through the success pointer.
  struct Outcome {
    bool success = true;
    bool anyMismatch = false;
  };
  // Calls the dialog's work function directly on this thread. That is why the addresses of a local
  // Outcome can be passed: the function has returned before the outcome is handed back.
  Outcome Acquire(WorkerRecord &worker) {
    Outcome o;
    if (results) CFRelease(results);
    results = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The arguments are positional and untyped, so their order is part of the contract: view,
    // results, mismatch flag, success flag. Swapping the last two would still compile, as both are
    // pointers to bool.
    worker.dialog.args[0] = &view;
    worker.dialog.args[1] = results;
    worker.dialog.args[2] = &o.anyMismatch;
    worker.dialog.args[3] = &o.success;
    worker.dialog.argc = 4;
    // The return value is 0 for a failed or cancelled read as well. Only the success flag tells
    // them from a good one.
    EXPECT_EQ(DeviceViewGetOptionInfoFromMIB(&worker.dialog), 0);
    return o;
  }

  // "keyword=acquired[!]" per record, "!" for a mismatch; "-" without value.
  std::string Records() const {
    // Index i means the same option in the key list and in the records. A typical result is
    // "Finisher=FS1! HardDisk=False Tray3=False", where Finisher differs from the queue.
    std::string s;
    for (SInt32 i = 0; i < iNumOfInstallableOptionKeys; ++i) {
      const InstallableOptionRecord &r = pOptData[i];
      if (!s.empty()) s += " ";
      s += std::string(pstInstallableOptionKeys[i]) + "=" + (r.acquiredValue ? Shown(r.acquiredValue) : "-") +
           (r.mismatch ? "!" : "");
    }
    return s;
  }
  std::string Results() const {
    // A CFDictionary has no defined order, so the pairs pass through a sorted map to give text
    // that can be compared.
    std::map<std::string, std::string> sorted;
    CFIndex n = CFDictionaryGetCount(results);
    std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(results, keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i)
      sorted[Shown(static_cast<CFStringRef>(keys[static_cast<size_t>(i)]))] =
          Shown(static_cast<CFStringRef>(values[static_cast<size_t>(i)]));
    std::string s;
    for (const auto &[k, v] : sorted) s += (s.empty() ? "" : " ") + k + "=" + v;
    return s;
  }
};

// Answers → choices: matching and differing options, an option whose table
// is disabled keeps the queue's value, noSuchName reads as 0.
TEST_F(Acquisition, AnswersBecomeChoices) {
  using A = SnmpAnswer;
  struct Case {
    const char *name;
    SnmpAnswer finisher, hardDisk;
    std::string records;
    std::string results;
    bool anyMismatch;
  };
  // The queue has None, False and False. Finisher 1 gives FS1 and HardDisk 6 & 4 = 4 gives True,
  // so both are marked, while 8 & 4 = 0 gives False and is not. Error status 2 is SNMP's
  // noSuchName. Read as 0, it picks None and, through the negated condition, False. Tray3 takes
  // the queue's own value, so it can't differ, yet it is listed in the results.
  const Case cases[] = {
      {"as the queue has it", A::Integer(0), A::Integer(8), "Finisher=None HardDisk=False Tray3=False",
       "Finisher=None HardDisk=False Tray3=False", false},
      {"two options differ", A::Integer(1), A::Integer(6), "Finisher=FS1! HardDisk=True! Tray3=False",
       "Finisher=FS1 HardDisk=True Tray3=False", true},
      {"first holding item wins", A::Integer(2), A::Integer(4), "Finisher=FS2! HardDisk=True! Tray3=False",
       "Finisher=FS2 HardDisk=True Tray3=False", true},
      {"noSuchName reads as 0", A::Error(2), A::Error(2), "Finisher=None HardDisk=False Tray3=False",
       "Finisher=None HardDisk=False Tray3=False", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpAnswer f = c.finisher, h = c.hardDisk;
    SnmpResponder responder([f, h](const SnmpRequest &r) {
      return snmptest::OidText(r.objects.at(0)) == kFinisherOid ? f : h;
    });
    ASSERT_TRUE(responder.ok());
    OpenResponder(responder);
    OpenWindow(OptionTables(), {{"Finisher", "None"}, {"HardDisk", "False"}, {"Tray3", "False"}});
    WorkerRecord worker(session, false);
    Outcome o = Acquire(worker);
    EXPECT_TRUE(o.success);
    EXPECT_EQ(o.anyMismatch, c.anyMismatch);
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(Results(), c.results);
    // One request goes out for each object of an enabled table, here one for Finisher and one for
    // HardDisk.
    EXPECT_EQ(responder.requests().size(), 2u) << "the disabled table reads nothing";
    // Needed at the end of each case: the shared records outlive a case as long as view uses them,
    // and the next OpenWindow would then find this case's acquired values and mismatch marks.
    DeviceViewReleaseMibOidTable(&view);
    DeviceViewReleaseInstallableOptionGroup(&view);
  }
}

// A read that fails (no answer, no item holds, an option without a current
// value) or is cancelled leaves the records as they were after the last
// good read, and the results empty.
TEST_F(Acquisition, FailedOrCancelledReadKeepsWhatWasStored) {
  using A = SnmpAnswer;
  struct Case {
    const char *name;
    SnmpAnswer finisher, hardDisk;
    bool cancel;
    bool hardDiskCurrent;
  };
  // In the first case Finisher is answered properly and only HardDisk stays silent, yet Finisher's
  // new value must not be stored either: a read counts as a whole. 9 matches none of 2, 1 and 0.
  // The text "FS1" is refused because the object's type is INTEGER, although it spells a choice.
  const Case cases[] = {
      {"no answer", A::Integer(0), A::Silence(), false, true},
      {"no item holds", A::Integer(9), A::Integer(0), false, true},
      {"answer of another type", A::Octets("FS1"), A::Integer(0), false, true},
      {"an option without current value", A::Integer(0), A::Integer(0), false, false},
      {"cancelled", A::Integer(0), A::Integer(0), true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Atomic because the responder's handler reads it while the test changes it. It is declared
    // before the responder, so it is destroyed after it and the captured reference stays valid.
    std::atomic<bool> good{true};
    SnmpAnswer f = c.finisher, h = c.hardDisk;
    SnmpResponder responder([&good, f, h](const SnmpRequest &r) {
      bool finisher = snmptest::OidText(r.objects.at(0)) == kFinisherOid;
      // Both good answers differ from the queue: 1 gives FS1, and 4 & 4 = 4 gives True. The stored
      // state thus has values and marks that a later partial write would visibly change.
      if (good) return finisher ? A::Integer(1) : A::Integer(4);
      return finisher ? f : h;
    });
    ASSERT_TRUE(responder.ok());
    OpenResponder(responder);
    OpenWindow(OptionTables(), {{"Finisher", "None"}, {"HardDisk", "False"}, {"Tray3", "False"}});
    {
      // The inner scope ends this worker before the second one is made.
      WorkerRecord worker(session, false);
      ASSERT_TRUE(Acquire(worker).success);
    }
    const std::string stored = "Finisher=FS1! HardDisk=True! Tray3=False";
    ASSERT_EQ(Records(), stored);
    good = false;
    if (!c.hardDiskCurrent) {
      // Record 1 is HardDisk, going by the key order. The pointer has to be cleared after the
      // release, or the last user of the group would release the string a second time.
      CFRelease(pOptData[1].currentValue);
      pOptData[1].currentValue = nullptr;
    }
    WorkerRecord worker(session, false);
    // Cancelled before the read begins, so the acquisition must notice a request that is already
    // set and not just one that arrives while it waits.
    if (c.cancel) worker.Cancel();
    Outcome o = Acquire(worker);
    EXPECT_FALSE(o.success);
    EXPECT_FALSE(o.anyMismatch);
    // The comparison includes the "!" marks, so a failed read may not reset the mismatches either,
    // even though it reports anyMismatch as false.
    EXPECT_EQ(Records(), stored);
    EXPECT_EQ(Results(), "");
    DeviceViewReleaseMibOidTable(&view);
    DeviceViewReleaseInstallableOptionGroup(&view);
  }
}

// Captures what is written to the standard error stream meanwhile.
class StderrCapture {
 public:
  // Works on descriptor 2 itself, so it also catches output from libraries that do not go through
  // this program's stderr object. The flush first sends text buffered earlier to the real stream
  // and keeps it out of the capture.
  explicit StderrCapture(const std::string &path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the file by itself, so fd is no longer needed.
    dup2(fd, 2);
    close(fd);
  }
  // To be called once for each capture: it alone puts the stream back, and it closes saved_. The
  // flush must come before the dup2, or buffered text would go to the terminal and be absent from
  // the result.
  std::string Finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  // A duplicate of the original descriptor 2, kept open so that Finish can restore it.
  int saved_;
};

// Loop-back takes the "DEBUG" values in place of the answers (the reads are
// still made), and the trace shows each step.
TEST_F(Acquisition, LoopBackAndTrace) {
  // The printer answers 0 while "DEBUG" gives 1 and 0. The chosen item would be FS1 with either
  // set, since NOT of condition 1 holds in both, so it is the trace that proves where the values
  // came from: GET 0 shows True.
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(0); });
  ASSERT_TRUE(responder.ok());
  OpenResponder(responder);
  const std::string debug =
      "<key>DEBUG</key><dict><key>Values</key><array><integer>1</integer><integer>0</integer></array>"
      "<key>DispEnable</key><true/><key>LoopBackEnable</key><true/></dict>";
  // With c0 true and c1 false, FS2 fails on AND. FS1 computes true or false, pushes that true,
  // loads c1, pops into O and then negates the result, not O, which gives true. None is not
  // reached. The other two options need entries even though they are disabled, because an option
  // without one stops the loading.
  std::string tables =
      "<key>Finisher</key>" +
      TableXml(Item("FS2", Eq(0, 1) + Eq(1, 1), {"0", "1", "IDENT_AND"}) +
                   Item("FS1", Eq(0, 1) + Eq(1, 1), {"0", "1", "IDENT_OR", "IDENT_PUSH", "1", "IDENT_POP", "IDENT_NOT"}) +
                   Item("None", Eq(0, 1), {"0"}),
               std::string("<string>") + kFinisherOid + "</string><string>" + kHardDiskOid + "</string>", true,
               debug) +
      "<key>HardDisk</key>" + TableXml("", "", false) + "<key>Tray3</key>" + TableXml("", "", false);
  OpenWindow(tables, {{"Finisher", "None"}, {"HardDisk", "False"}, {"Tray3", "False"}});
  WorkerRecord worker(session, false);
  StderrCapture capture(base + "/trace.txt");
  // Only the acquisition runs during the capture. The checks come after Finish, so the text holds
  // nothing from the test itself.
  Outcome o = Acquire(worker);
  std::string trace = capture.Finish();
  EXPECT_TRUE(o.success);
  // One request for each of Finisher's two objects, although their answers are then set aside.
  EXPECT_EQ(responder.requests().size(), 2u);
  // Each line shows the item, the position of the token, the operation with its condition number,
  // and then the pair [result/O] after the step. "<-" marks a step that sets the result and "->"
  // one that loads O. The words are padded to five characters, so the spaces are part of the
  // expected text.
  const std::string expected =
      "Mib Conditions2nd: Get [Finisher] Option(From plist)-----------------\n"
      "Mib Conditions2nd:item 0- 0.GET  0 [True /False] <-\n"
      "Mib Conditions2nd:item 0- 1.GET  1 [True /False] ->\n"
      "Mib Conditions2nd:item 0- 2.AND    [False/False] <-\n"
      "Mib Conditions2nd:item 1- 0.GET  0 [True /False] <-\n"
      "Mib Conditions2nd:item 1- 1.GET  1 [True /False] ->\n"
      "Mib Conditions2nd:item 1- 2.OR     [True /False] <-\n"
      "Mib Conditions2nd:item 1- 3.PUSH   [True /False] <-push\n"
      "Mib Conditions2nd:item 1- 4.GET  1 [False/False] <-\n"
      "Mib Conditions2nd:item 1- 5.POP    [False/True ] <-pop\n"
      "Mib Conditions2nd:item 1- 6.NOT    [True /True ] <-\n"
      "Mib Conditions2nd: (FS1) --------------------------\n";
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(Records(), "Finisher=FS1! HardDisk=False Tray3=False");
}

// net-snmp's own state goes into the user's private caches folder, made
// without a word on standard error, never into the system's folder.
TEST_F(Acquisition, SnmpStateStaysInTheUsersOwnFolder) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(1); });
  ASSERT_TRUE(responder.ok());
  OpenResponder(responder);
  OpenWindow(OptionTables(), {{"Finisher", "None"}, {"HardDisk", "False"}, {"Tray3", "False"}});
  WorkerRecord worker(session, false);
  StderrCapture capture(base + "/state.txt");
  Outcome o = Acquire(worker);
  std::string said = capture.Finish();
  EXPECT_TRUE(o.success);
  EXPECT_EQ(said.find("Created directory"), std::string::npos) << said;
  // Built from HOME as it is set while the test runs, so the variable must exist: a std::string
  // can't be made from NULL.
  const std::string folder = std::string(getenv("HOME")) + "/Library/Caches/jp.tessaro.print.snmp";
  for (const std::string &dir : {folder, folder + "/cert_indexes"}) {
    struct stat st;
    // lstat does not follow links, so a symbolic link in the folder's place would fail the
    // directory check below.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
    // Compared for equality: any permission for group or others fails the test, and so does a
    // missing one for the user.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
  // Asks net-snmp itself. A folder that exists would not prove that the library has been told to
  // use it.
  const char *persistent = netsnmp_ds_get_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR);
  ASSERT_NE(persistent, nullptr);
  EXPECT_EQ(std::string(persistent), folder);
  DeviceViewReleaseMibOidTable(&view);
  DeviceViewReleaseInstallableOptionGroup(&view);
}

// Loading: the extension list's "MIB" comes first; an option without an entry
// stops the loading, and the options after it keep the queue's value.
TEST_F(Acquisition, LoadingStopsAtAnOptionWithoutTable) {
  SnmpResponder responder([](const SnmpRequest &) { return SnmpAnswer::Integer(1); });
  ASSERT_TRUE(responder.ok());
  OpenResponder(responder);
  // HardDisk, the second option, has no entry here, while Tray3, the third, has one that is
  // enabled. That separates stopping at the gap from skipping over it.
  const std::string finisherOnly =
      "<key>Finisher</key>" +
      TableXml(Item("FS1", Eq(0, 1), {"0"}), std::string("<string>") + kFinisherOid + "</string>") +
      "<key>Tray3</key>" + TableXml(Item("True", Eq(0, 1), {"0"}), "<string>1.3.6.1.4.1.99999.10.3</string>");
  WriteExtension("<key>PrinterInfo</key><dict><key>MIB</key><dict>" + finisherOnly + "</dict></dict>");
  // This list has a HardDisk table, yet that slot must stay empty. The extension list's "MIB" is
  // taken as a whole and is not filled up option by option from here.
  WriteCustomization("<key>PrinterInfo</key><dict><key>MIB</key><dict>" + OptionTables() + "</dict></dict>");
  view.session = session;
  view.infoCopy = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("PrinterInfo"));
  ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
  ASSERT_EQ(iNumOfInstallableOptionKeys, 3);
  // -1 reports the gap, but the tables loaded before it stay in place and can be used, as the
  // acquisition below shows.
  EXPECT_EQ(DeviceViewCreateMibOidTable(&view), -1);
  ASSERT_NE(pstMibOidTbl[0], nullptr);
  EXPECT_STREQ(pstMibOidTbl[0]->name, "Finisher");
  EXPECT_EQ(pstMibOidTbl[1], nullptr);
  EXPECT_EQ(pstMibOidTbl[2], nullptr) << "the third option gets no table although the list has one";
  // In the order of the option keys: Finisher, HardDisk, Tray3.
  const char *current[] = {"None", "False", "False"};
  for (SInt32 i = 0; i < 3; ++i) {
    pOptData[i].keyword = MakeCF(pstInstallableOptionKeys[i]);
    pOptData[i].currentValue = MakeCF(current[i]);
  }
  WorkerRecord worker(session, false);
  Outcome o = Acquire(worker);
  EXPECT_TRUE(o.success);
  EXPECT_EQ(Records(), "Finisher=FS1! HardDisk=False Tray3=False");
  // Only Finisher was asked for. Tray3 keeps "False", although an answer of 1 would have made it
  // "True" had its table been loaded.
  EXPECT_EQ(responder.requests().size(), 1u);
  // Without "MIB" in either list.
  WriteExtension("");
  WriteCustomization("");
  // infoCopy still holds the "MIB" of the old customization list. Unless it is dropped, rewriting
  // the files would not be enough to take the tables away.
  CFRelease(view.infoCopy);
  view.infoCopy = nullptr;
  EXPECT_EQ(DeviceViewCreateMibOidTable(&view), -1);
  // The Finisher table of the earlier load must be gone as well, so a failed load leaves no old
  // table behind.
  for (MibConditionTable *slot : pstMibOidTbl) EXPECT_EQ(slot, nullptr);
}

// Two device windows share the tables; they go with the last one.
TEST_F(Acquisition, SharedTablesGoWithTheLastWindow) {
  OpenPrinter("lpd://127.0.0.1/queue");
  WriteCustomization("<key>PrinterInfo</key><dict><key>MIB</key><dict>" + OptionTables() + "</dict></dict>");
  DeviceView second{};
  view.session = second.session = session;
  view.infoCopy = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("PrinterInfo"));
  second.infoCopy = MyPListCreateCustomInfoDictionary(CFSTR("V380"), CFSTR("PrinterInfo"));
  ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
  ASSERT_EQ(DeviceViewCreateMibOidTable(&view), 0);
  // Kept to check by address that the second window gets the same array and not an equal copy.
  InstallableOptionRecord *records = pOptData;
  // A mark that would be lost if the second window rebuilt the records or the first one's release
  // freed them.
  pOptData[0].acquiredValue = MakeCF("FS1");
  ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&second), 0);
  EXPECT_EQ(pOptData, records) << "a second window uses the table that exists";
  ASSERT_EQ(DeviceViewCreateMibOidTable(&second), 0);
  // Releasing twice, or what was never taken, counts once.
  DeviceViewReleaseMibOidTable(&view);
  DeviceViewReleaseMibOidTable(&view);
  DeviceViewReleaseInstallableOptionGroup(&view);
  DeviceViewReleaseInstallableOptionGroup(&view);
  // There were two users, and the four releases of view count as one for the tables and one for
  // the records. So second still holds both; had the repeated calls counted, everything would be
  // gone by now.
  ASSERT_NE(pOptData, nullptr);
  EXPECT_EQ(Shown(pOptData[0].acquiredValue), "FS1");
  ASSERT_NE(pstMibOidTbl[0], nullptr);
  EXPECT_STREQ(pstMibOidTbl[1]->name, "HardDisk");
  DeviceViewReleaseMibOidTable(&second);
  DeviceViewReleaseInstallableOptionGroup(&second);
  EXPECT_EQ(pOptData, nullptr);
  EXPECT_EQ(iNumOfInstallableOptionKeys, 0);
  for (MibConditionTable *slot : pstMibOidTbl) EXPECT_EQ(slot, nullptr);
  // TearDown knows only the fixture's own view, so this copy is released here.
  CFRelease(second.infoCopy);
  // Without a PPD there is no table.
  OpenPrinter("lpd://127.0.0.1/queue", false);
  DeviceView noPPD{};
  noPPD.session = session;
  EXPECT_EQ(DeviceViewCreateInstallableOptionGroup(&noPPD), -1);
  // The flag stays false when the creation fails. The view holds no share of the records, and the
  // test has nothing to release for it.
  EXPECT_FALSE(noPPD.usesOptionGroup);
}

// The PPD choice a row shows: the acquired value's, else the default.
TEST_F(Acquisition, PpdChoiceOfARow) {
  OpenPrinter("lpd://127.0.0.1/queue");
  view.session = session;
  ASSERT_EQ(DeviceViewCreateInstallableOptionGroup(&view), 0);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  ASSERT_NE(ppd, nullptr);
  SInt32 count = 0;
  ASSERT_NE(DeviceViewGetPpdOptionGroup(ppd, &count), nullptr);
  // The PPD's group has as many options as the other tests have records: Finisher, HardDisk and
  // Tray3.
  EXPECT_EQ(count, 3);
  struct Case {
    const char *name;
    const char *keyword;
    SInt32 row;
    const char *acquired;  // of row 1; NULL none
    const char *choice;    // NULL: none
  };
  // Rows count from 1, so row 1 is pOptData[0], 0 means no row, and 9 lies beyond the three
  // records. The default is used when there is no value to look up, not when the lookup fails:
  // "fs2" differs from FS2 in case and gives no choice at all. The keyword decides which option is
  // searched, so an unknown one gives none even with a value in the row.
  const Case cases[] = {
      {"acquired value", "Finisher", 1, "FS2", "FS2"},
      {"no acquired value: the default", "Finisher", 1, nullptr, "None"},
      {"no row: the default", "Finisher", 0, "FS2", "None"},
      {"row out of range: the default", "Finisher", 9, "FS2", "None"},
      {"acquired value that is no choice", "Finisher", 1, "fs2", nullptr},
      {"no such option", "Stapler", 1, "FS2", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The record owns this string. The one left by the last case is freed when TearDown releases
    // the group.
    if (pOptData[0].acquiredValue) CFRelease(pOptData[0].acquiredValue);
    pOptData[0].acquiredValue = c.acquired ? MakeCF(c.acquired) : nullptr;
    CFStringRef keyword = MakeCF(c.keyword);
    ppd_choice_t *choice = DeviceViewGetPpdOption(ppd, keyword, c.row);
    CFRelease(keyword);
    EXPECT_EQ(choice ? std::string(choice->choice) : std::string("-"), c.choice ? c.choice : "-");
  }
}

// ---- The printer's Wake-on-LAN setting -----------------------------------------------------

class WolSetting : public WakeMachine {};

// The result is 1 for on, 0 for off and -1 for unknown. A table that is absent or disabled, a
// silent printer and a name other than true or false all end in -1, and the number of requests
// tells these causes apart.
TEST_F(WolSetting, ReadBehindTheWaitDialog) {
  const std::string oid = "<string>1.3.6.1.4.1.99999.20.1</string>";
  struct Case {
    const char *name;
    std::string table;  // "" : no "WoLSetting"
    SnmpAnswer answer;
    SInt32 setting;
    size_t requests;
  };
  // "TRUE" and "false" are in different letter case on purpose: here the item's name is compared
  // without regard to case, unlike the PPD choices above.
  const std::string onOff = Item("TRUE", Eq(0, 1), {"0"}) + Item("false", Eq(0, 0), {"0"});
  // An answer of 5 fits neither item, so one request is made and the setting is unknown. Silence
  // costs two requests, the first and one repeat. A disabled table sends none, even though the
  // printer would have answered 1.
  const Case cases[] = {
      {"on, Name in upper case", TableXml(onOff, oid), SnmpAnswer::Integer(1), 1, 1},
      {"off", TableXml(onOff, oid), SnmpAnswer::Integer(0), 0, 1},
      {"no item holds", TableXml(onOff, oid), SnmpAnswer::Integer(5), -1, 1},
      {"another Name", TableXml(Item("maybe", Eq(0, 1), {"0"}), oid), SnmpAnswer::Integer(1), -1, 1},
      {"no answer", TableXml(onOff, oid), SnmpAnswer::Silence(), -1, 2},
      {"disabled", TableXml(onOff, oid, false), SnmpAnswer::Integer(1), -1, 0},
      {"no table", "", SnmpAnswer::Integer(1), -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SnmpAnswer answer = c.answer;
    SnmpResponder responder([answer](const SnmpRequest &) { return answer; });
    ASSERT_TRUE(responder.ok());
    // Without a table the "MIB" dictionary is still written, but empty, so that case tests a
    // missing "WoLSetting" entry and not a missing "MIB".
    WriteCustomization("<key>PrinterInfo</key><dict><key>MIB</key><dict>" +
                           (c.table.empty() ? std::string() : "<key>WoLSetting</key>" + c.table) + "</dict></dict>",
                       "", "Sleep1");
    OpenResponder(responder);
    DeviceView view{};
    view.session = session;
    view.wolSetting = CreateSnmpWolSettingStructArgument(session);
    // A disabled table still gives an argument. It is the read that then returns -1 without asking
    // the printer. NULL stands just for a table that is not in the list.
    EXPECT_EQ(view.wolSetting != nullptr, !c.table.empty());
    // Has to exist before the next call, which runs the wait dialog and returns only when that is
    // over.
    tessaro::carbon::ScriptedUser user;
    EXPECT_EQ(GetWakeOnLanSettingByMIB(&view), c.setting);
    EXPECT_EQ(responder.requests().size(), c.requests);
    // Also reached with NULL, in the "no table" case.
    ClearSnmpWolSettingStructArgument(view.wolSetting);
  }
}

}  // namespace
