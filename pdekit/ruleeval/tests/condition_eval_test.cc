// Whether a rule holds: the expression machine, the sources of a
// condition's current value, the readers behind them, the conditional value
// lists and the constraint query.
#include <functional>

#include "ruleeval_test_support.h"
#include "store/ticket_access.h"

namespace ruleevaltest {
namespace {

// ---- Expression machine -------------------------------------------------------------------------

struct ExpressionCase {
  const char *what;
  // Run with length -1, so each list needs its own IDENT_NONE; without it the evaluator would read
  // past the vector.
  std::vector<SInt32> tokens;
  // Entry i is the result of condition i; conditions beyond the list are false.
  std::vector<bool> results;
  bool expected;
};

// Operators follow their operands. For "(c0 or c1) and c2" with false, true, true, the OR of
// conditions 0 and 1 gives true, and the AND with condition 2 keeps it true. IDENT_PUSH sets a
// value aside and IDENT_POP brings it back, which is how "c0 and (c1 or c2)" gets its grouping,
// because the parenthesis tokens themselves have no effect.
TEST(CSTEvaluateExpression, FollowsTheAccumulatorMachine) {
  enum { N = IDENT_NONE };
  const ExpressionCase cases[] = {
      {"c0 and c1, both true", {0, 1, IDENT_AND, N}, {true, true}, true},
      {"c0 and c1, c1 false", {0, 1, IDENT_AND, N}, {true, false}, false},
      {"(c0 or c1) and c2", {0, 1, IDENT_OR, 2, IDENT_AND, N}, {false, true, true}, true},
      {"(c0 or c1) and c2, c2 false", {0, 1, IDENT_OR, 2, IDENT_AND, N}, {false, true, false}, false},
      {"c0 and (c1 or c2)", {0, IDENT_PUSH, 1, 2, IDENT_OR, IDENT_POP, IDENT_AND, N}, {true, false, true}, true},
      {"c0 and (c1 or c2), c0 false", {0, IDENT_PUSH, 1, 2, IDENT_OR, IDENT_POP, IDENT_AND, N}, {false, true, true},
       false},
      {"empty expression is c0 (true)", {N}, {true}, true},
      {"empty expression is c0 (false)", {N}, {false}, false},
      {"not c0", {0, IDENT_NOT, N}, {true}, false},
      {"parentheses are ignored", {IDENT_LPD, 0, 1, IDENT_AND, IDENT_RPD, N}, {true, true}, true},
      {"operand 100..999 makes it false", {0, 150, IDENT_OR, N}, {true}, false},
      {"negative operand makes it false", {0, -3, IDENT_OR, N}, {true}, false},
      {"pop on an empty stack does nothing", {0, IDENT_POP, IDENT_AND, N}, {true}, false},
      {"tokens after IDENT_NONE are not read", {0, N, IDENT_NOT}, {true}, true},
      {"condition 99 is the last result", {99, N}, {}, false},
  };
  for (const ExpressionCase &c : cases) {
    // The evaluator takes a full array of 100 results, so it is zeroed first and the few values of
    // the case are copied in. A vector of bool could not be passed directly, as it does not store
    // Boolean elements.
    Boolean results[100] = {};
    for (size_t i = 0; i < c.results.size(); ++i) results[i] = c.results[i];
    // Boolean is an integer type; the cast to bool makes any non-zero result compare equal to
    // true.
    EXPECT_EQ(static_cast<bool>(CSTEvaluateExpression(c.tokens.data(), -1, results)), c.expected) << c.what;
  }
}

TEST(CSTEvaluateExpression, LimitsTokensAndStack) {
  // Only condition 0 is true; the initializer leaves the other 99 false.
  Boolean results[100] = {true};
  // 200 tokens are read at most: a NOT at index 200 is not.
  std::vector<SInt32> tokens(201, IDENT_LPD);
  // Token 0 selects condition 0, and the parentheses that fill the rest leave its true result
  // untouched up to the end.
  tokens[0] = 0;
  tokens[200] = IDENT_NOT;
  EXPECT_TRUE(CSTEvaluateExpression(tokens.data(), -1, results));
  // Index 199 is the last token read, so this NOT counts and turns true into false. Together with
  // the check above, it fixes the limit at exactly 200.
  tokens[199] = IDENT_NOT;
  EXPECT_FALSE(CSTEvaluateExpression(tokens.data(), -1, results));
  // More pushes than the stack holds refuse the expression instead of overrunning it.
  std::vector<SInt32> deep(150, IDENT_PUSH);
  // The list has 150 entries and a terminator, which is well under 200 tokens, so the refusal
  // comes from the depth of the stack and not from the token limit.
  deep[0] = 0;
  deep.push_back(IDENT_NONE);
  EXPECT_FALSE(CSTEvaluateExpression(deep.data(), -1, results));
  // NULL is the empty expression.
  EXPECT_TRUE(CSTEvaluateExpression(nullptr, -1, results));
}

// ---- Condition sources -------------------------------------------------------------------------

class Conditions : public PaneMachine {
 public:
  // Wraps one condition in a rule whose expression is just condition 0, so the answer is that
  // condition's own result. It goes through the compiled-rule entry, so no pass cache takes part.
  bool Holds(const CSTFeature &condition) {
    static const SInt32 kFirst[] = {0, IDENT_NONE};
    CSTRule rule = {};
    // Not read when deciding whether the rule holds; it only makes the rule look complete.
    rule.instruction = M_OPE_HINT;
    rule.NumCondition = 1;
    // The rule borrows both the condition and the expression, which is enough because it is used
    // only inside this call.
    rule.conditions = &condition;
    rule.expression = kFirst;
    return bMatchConditionArgument(rows_.data(), static_cast<SInt32>(rows_.size()), &rule, keys_.data(), keyCount_,
                                   window_, session_);
  }
  PMTicketRef Settings() {
    PMTicketRef t = nullptr;
    // EXPECT is used because the ASSERT macros cannot return from a function with a result. After
    // a failure the test goes on with a NULL ticket.
    EXPECT_EQ(GetTicket(session_, kPDEPrintSettingsTicketName, &t), 0);
    return t;
  }
};

struct ConditionCase {
  const char *what;
  CSTFeature condition;
  // Prepares the machine for the case; it receives the fixture so that it can select controls and
  // write settings.
  std::function<void(Conditions *)> state;
  bool expected;
};

// Each row sets up one source of the current value and checks one condition against it. The rows
// with value -1 compare text with the item, the others mostly compare numbers. In the ordering
// rows the condition's value stands on the left, so value 3 with IDENT_GRT holds for 2 copies and
// fails for 4.
TEST_F(Conditions, CurrentValueComesFromControlTicketPPDOrDefault) {
  auto copies = [](SInt32 n) {
    // n is captured by value because the returned function runs long after copies() has returned.
    return [n](Conditions *m) { PMTicketSetSInt32(m->Settings(), nullptr, kPMCopiesKey, n); };
  };
  // Only the pointers are captured, so the arguments must be string literals or otherwise outlive
  // the table.
  auto ticket = [](const char *k, const char *v) { return [k, v](Conditions *m) { m->SetTicket(k, v); }; };
  // Leaves the state as SetUp made it, for rows that test defaults and missing values.
  auto none = [](Conditions *) {};
  const ConditionCase cases[] = {
      // Numeric conditions read a control the pane shows for the keyword.
      {"control value equal", Feature("Staple", "", 2, IDENT_EQU), [](Conditions *m) { m->Select(kStapleID, 2); },
       true},
      {"control value differs", Feature("Staple", "", 2, IDENT_EQU), [](Conditions *m) { m->Select(kStapleID, 1); },
       false},
      {"control wins over the ticket", Feature("Staple", "Two", 1, IDENT_EQU),
       [](Conditions *m) {
         // The two sources disagree: the control stands at 1 while the ticket says "Two". The
         // condition asks for the number 1, so it holds through the control.
         m->Select(kStapleID, 1);
         m->SetTicket("Staple", "Two");
       },
       true},
      {"no row, no item, no default: numeric never holds", Feature("ShiftSettings", "Printer", 1, IDENT_EQU), none,
       false},
      {"a row whose control is missing is passed over", Feature("Missing", "", 0, IDENT_EMPTY), none, true},
      // Printing Manager items, numeric.
      {"GRT: 3 > 2", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_GRT), copies(2), true},
      {"GRT: 3 > 4 fails", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_GRT), copies(4), false},
      {"LST: 3 < 4", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_LST), copies(4), true},
      {"GRTEQ2 on equal", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_GRTEQ2), copies(3), true},
      {"LSTEQ: 3 <= 2 fails", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_LSTEQ), copies(2),
       false},
      {"NEQU", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_NEQU), copies(2), true},
      {"EMPTY is no numeric operator", Feature("com.apple.print.PrintSettings.PMCopies", "", 3, IDENT_EMPTY),
       copies(2), false},
      {"Boolean item reads as 1",
       Feature("com.apple.print.PrintSettings.PMCopyCollate", "", 1, IDENT_EQU),
       [](Conditions *m) { PMTicketSetBoolean(m->Settings(), nullptr, kPMCopyCollateKey, true); }, true},
      {"built-in default when the item is missing",
       Feature("com.apple.print.PrintSettings.PMLayoutRows", "", 1, IDENT_EQU),
       [](Conditions *m) { PMTicketRemoveItem(m->Settings(), kPMLayoutRowsKey); }, true},
      // Text conditions.
      {"ticket choice equal", Feature("TSDuplex", "BookletL", -1, IDENT_EQU), ticket("TSDuplex", "BookletL"), true},
      {"case counts", Feature("TSDuplex", "bookletl", -1, IDENT_EQU), ticket("TSDuplex", "BookletL"), false},
      {"text ignores the control", Feature("Staple", "Left", -1, IDENT_EQU),
       [](Conditions *m) {
         // The opposite of the control case above: the control stands at 3, but the condition has
         // value -1 and compares text, so the "Left" of the ticket decides.
         m->Select(kStapleID, 3);
         m->SetTicket("Staple", "Left");
       },
       true},
      {"PPD marked choice without ticket", Feature("TSDuplex", "Simplex", -1, IDENT_EQU), none, true},
      {"NEQU on the PPD default", Feature("TSDuplex", "BookletL", -1, IDENT_NEQU), none, true},
      {"EMPTY on an empty ticket value", Feature("TSDuplex", "", -1, IDENT_EMPTY), ticket("TSDuplex", ""), true},
      {"EMPTY when nothing has a value", Feature("NoSuchThing", "", -1, IDENT_EMPTY), none, true},
      {"EQU when nothing has a value", Feature("NoSuchThing", "", -1, IDENT_EQU), none, false},
      {"tray media type for MediaType-<slot>", Feature("MediaType-Tray2", "Thick", -1, IDENT_EQU),
       [](Conditions *m) { m->SetTrayList({{"Tray1", "Plain"}, {"Tray2", "Thick"}}); }, true},
      {"PageSize from the document's paper", Feature("PageSize", "A4", -1, IDENT_EQU),
       [](Conditions *m) { m->SetDocumentPaper("A4", 595, 842); }, true},
      {"the ticket's PageSize comes first", Feature("PageSize", "A4", -1, IDENT_EQU),
       [](Conditions *m) {
         // The paper is A4 and the ticket says Letter. A condition asking for A4 must fail here,
         // although the paper alone would satisfy it in the row before.
         m->SetDocumentPaper("A4", 595, 842);
         m->SetTicket("PageSize", "Letter");
       },
       false},
      {"conversion dictionary's CSTValue is compared", Feature("MediaType", "Plain", -1, IDENT_EQU),
       [](Conditions *m) {
         // The ticket holds "Plain2", which the conversion dictionary maps to "Plain". The
         // condition names "Plain", so it holds only if the value is converted before the
         // comparison.
         m->SetTicket("MediaType", "Plain2");
         m->SetConversion({{"MediaType", {{"Plain2", "Plain"}}}});
       },
       true},
      {"unknown operator never holds", Feature("TSDuplex", "Simplex", -1, IDENT_AND), none, false},
  };
  for (const ConditionCase &c : cases) {
    // Each case starts from the pane's and the ticket's first state.
    TearDown();
    // The test framework calls SetUp before the test body and TearDown after it. Starting each
    // round with TearDown keeps the pairs matched: the first closes the framework's SetUp, and the
    // last SetUp is closed by the framework's TearDown.
    SetUp();
    // Has to follow SetUp, which would otherwise discard the prepared state.
    c.state(this);
    EXPECT_EQ(Holds(c.condition), c.expected) << c.what;
  }
}

// An empty expression takes the result of condition 0. With no conditions that slot was never
// filled and is false, so the rule does not hold.
TEST_F(Conditions, RuleWithoutConditionsNeverActs) {
  static const SInt32 kEmpty[] = {IDENT_NONE};
  CSTRule rule = {};
  rule.instruction = M_OPE_VRCHG;
  rule.expression = kEmpty;
  // A row count of 0 makes no difference, since the control rows are not used to decide whether a
  // rule holds.
  EXPECT_FALSE(bMatchConditionArgument(rows_.data(), 0, &rule, keys_.data(), keyCount_, window_, session_));
  // Conditions announced but missing, and a NULL rule, hold nothing.
  rule.NumCondition = 3;
  // The count says 3 while the conditions pointer is still NULL; the rule is refused before any
  // condition is read.
  EXPECT_FALSE(bMatchConditionArgument(rows_.data(), 0, &rule, keys_.data(), keyCount_, window_, session_));
  // The NULL rule is rejected first, so the NULL window and session are never used.
  EXPECT_FALSE(bMatchConditionArgument(nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr));
}

// ---- Readers -------------------------------------------------------------------------------------------

TEST_F(Conditions, DocumentPaperIsAPageSizeChoice) {
  struct Case {
    const char *what;
    const char *name;
    // A4 in points is 595 by 842. The landscape row swaps the two numbers and sets orientation 2,
    // and must still be recognized as A4.
    double width, length;
    SInt32 orientation;
    const char *expected;
  } cases[] = {
      {"PPD size", "A4", 595, 842, 1, "A4"},
      {"landscape turns the rectangle", "A4", 842, 595, 2, "A4"},
      {"custom size in range keeps its name", "Postcard", 300, 400, 1, "Postcard"},
      {"out of range gives the default", "Huge", 2000, 2000, 1, "Letter"},
  };
  for (const Case &c : cases) {
    // The cases run in one session; each call replaces the paper set by the case before.
    SetDocumentPaper(c.name, c.width, c.length, c.orientation);
    Boolean release = false;
    CFStringRef paper = GetPaperNameByStandardTicketArgument(&release, session_);
    EXPECT_EQ(tessaro::ToUTF8(paper), c.expected) << c.what;
    // Only a result flagged for release belongs to the caller; releasing any other would give up a
    // reference the test does not hold.
    if (paper && release) CFRelease(paper);
  }
  // Scaled to fit the destination paper: its display name becomes a choice keyword.
  PMTicketSetSInt32(Settings(), nullptr, kPMPageToPaperMappingTypeKey, 2);
  PMTicketRef destination = nullptr;
  // Stops the test on failure, because the next line writes into this ticket.
  ASSERT_EQ(PMTicketGetTicket(Settings(), kPMPaperInfoTicketType, 0, &destination), 0);
  PMTicketSetCFString(destination, nullptr, kPMPaperNameKey, CFSTR("US Letter"));
  Boolean release = false;
  CFStringRef paper = GetPaperNameByStandardTicketArgument(&release, session_);
  EXPECT_EQ(tessaro::ToUTF8(paper), "Letter");
  if (paper && release) CFRelease(paper);
  // Without a session there is no page format to read, so the result is NULL.
  EXPECT_EQ(GetPaperNameByStandardTicketArgument(&release, nullptr), nullptr);
}

TEST_F(Conditions, PpdSelectionAndTrayList) {
  // Nothing has been chosen yet, so this is the selection the test PPD starts with.
  CFStringRef marked = cfGetPpdSelection(session_, CFSTR("Staple"));
  EXPECT_EQ(tessaro::ToUTF8(marked), "None");
  if (marked) CFRelease(marked);
  PDECustomSetJobTicketPPDDict(session_, CFSTR("Staple"), CFSTR("Two"));  // marks the PPD too
  // The earlier string was a copy and does not follow the change, so the selection has to be read
  // again.
  marked = cfGetPpdSelection(session_, CFSTR("Staple"));
  EXPECT_EQ(tessaro::ToUTF8(marked), "Two");
  if (marked) CFRelease(marked);
  // The last keyword is 26 + 16 = 42 letters long, one more than the 41 bytes the reader accepts.
  // The other two are an empty keyword and an option the PPD does not have.
  for (const char *bad : {"", "NoSuchOption", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP"}) {
    CFStringRef keyword = Str(bad);
    EXPECT_EQ(cfGetPpdSelection(session_, keyword), nullptr) << bad;
    CFRelease(keyword);
  }
  EXPECT_EQ(cfGetPpdSelection(nullptr, CFSTR("Staple")), nullptr);

  CFStringRef media = nullptr;
  // Asked before any tray list is set, so the setting itself is missing. The "Tray9" check further
  // down covers the other end, where the list exists but the entry does not.
  EXPECT_EQ(GetMediaTypeFromTrayListArgument(session_, CFSTR("Tray1"), &media), -1);
  SetTrayList({{"Tray1", "Thick"}});
  EXPECT_EQ(GetMediaTypeFromTrayListArgument(session_, CFSTR("Tray1"), &media), 0);
  // The string still belongs to the dictionary, so it is not released here, unlike the results of
  // cfGetPpdSelection.
  EXPECT_EQ(tessaro::ToUTF8(media), "Thick");
  EXPECT_EQ(GetMediaTypeFromTrayListArgument(session_, CFSTR("Tray9"), &media), -1);
  EXPECT_EQ(GetMediaTypeFromTrayListArgument(nullptr, CFSTR("Tray1"), &media), -1);
}

// ---- Conditional value lists ------------------------------------------------------------------------

CFArrayRef ParseArray(const std::string &xml) {
  // Adds the property list header and root element, so callers pass only the XML of the array.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + xml + "</plist>";
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(text.data()), static_cast<CFIndex>(text.size()));
  CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
  CFRelease(data);
  // The caller releases the list. It is NULL when the text does not parse, and the cast does not
  // check the type, so the XML must describe an array.
  return static_cast<CFArrayRef>(list);
}

// Builds one entry of a value list. The conditions arrive as finished XML, usually from
// Condition(), while the tokens are plain words that are wrapped as strings here.
std::string Item(long long value, const std::string &string, const std::vector<std::string> &conditions,
                 const std::vector<std::string> &tokens) {
  std::vector<std::string> t;
  for (const auto &s : tokens) t.push_back(PlistString(s));
  return PlistDict({{"Value", PlistInt(value)},
                    {"STRING", PlistString(string)},
                    {"Conditions", PlistArray(conditions)},
                    {"Conditions2nd", PlistArray(t)}});
}

// Takes plain text and returns XML ready for Item(). The value -1 is used throughout these lists
// for conditions that compare text.
std::string Condition(const std::string &name, const std::string &op, long long value, const std::string &string) {
  return PlistDict({{"Name", PlistString(name)},
                    {"Operation", PlistString(op)},
                    {"Value", PlistInt(value)},
                    {"STRING", PlistString(string)}});
}

// Item 1 asks for "BookletL" and fails because the ticket says "Double". Item 2 needs both its
// duplex and its model condition, and both hold. Item 3 has no conditions, so IDENT_NOT turns the
// false of condition 0 into true; it would hold as well, which shows that the first match wins.
TEST_F(Conditions, ValueListTakesTheFirstItemThatHolds) {
  SetTicket("TSDuplex", "Double");
  CFArrayRef items = ParseArray(PlistArray({
      Item(1, "One", {Condition("TSDuplex", "IDENT_EQU", -1, "BookletL")}, {"0", "IDENT_NONE"}),
      Item(2, "Two", {Condition("TSDuplex", "IDENT_EQU", -1, "Double"), Condition("ModelName", "IDENT_EQU", -1,
                                                                                   "TESSARO veltra V380")},
           {"0", "1", "IDENT_AND"}),
      Item(3, "Three", {}, {"IDENT_NOT"}),
  }));
  ASSERT_NE(items, nullptr);
  CFStringRef string = nullptr;
  // A value no item carries, so an output that was never written would be noticed.
  SInt32 value = -7;
  EXPECT_EQ(MyCSTItemConditionsArrayGetTrayIndex(items, session_, &string, &value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(tessaro::ToUTF8(string), "Two");
  // The returned string belongs to the list, so the list may be released only after the string has
  // been compared.
  CFRelease(items);

  // None holds: the outputs stay as they were; an entry that is no
  // dictionary ends the list; lower-case operator names are not names here.
  items = ParseArray(PlistArray({Item(1, "One", {Condition("TSDuplex", "ident_equ", -1, "Double")}, {"0"}),
                                 PlistString("stop"), Item(3, "Three", {}, {"IDENT_NOT"})}));
  string = CFSTR("caller");
  // Both outputs are preset again, so that the checks below can tell "left alone" from "written".
  value = -7;
  // The result is 1 although no item holds. A caller cannot detect a match from it and has to
  // preset the outputs instead.
  EXPECT_EQ(MyCSTItemConditionsArrayGetTrayIndex(items, session_, &string, &value), 1);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(tessaro::ToUTF8(string), "caller");
  // Either output may be left out; here both are.
  EXPECT_EQ(MyCSTItemConditionsArrayGetTrayIndex(items, session_, nullptr, nullptr), 1);
  CFRelease(items);

  EXPECT_EQ(MyCSTItemConditionsArrayGetTrayIndex(nullptr, session_, &string, &value), 0);
  // The cast only satisfies the compiler. The object is a string at run time, and the function
  // checks the type and returns 0.
  EXPECT_EQ(MyCSTItemConditionsArrayGetTrayIndex(reinterpret_cast<CFArrayRef>(CFSTR("x")), session_, &string, &value),
            0);
}

// A pane or window type given as a string or as a conditional value list
// ("DialogType" of a panel section, "WakeOnLan"/"DialogType" of the device
// window) resolves through one helper.
TEST_F(Conditions, ConditionalStringTakesTheFirstHoldingItem) {
  // With "Double" in the ticket, the first item of the holds list fails and the second applies, so
  // the expected string is "1M".
  SetTicket("TSDuplex", "Double");
  const std::string holds = PlistArray({
      Item(1, "2M", {Condition("TSDuplex", "IDENT_EQU", -1, "BookletL")}, {"0", "IDENT_NONE"}),
      Item(2, "1M", {Condition("TSDuplex", "IDENT_EQU", -1, "Double")}, {"0", "IDENT_NONE"}),
  });
  const std::string fails = PlistArray({
      Item(1, "1M", {Condition("TSDuplex", "IDENT_EQU", -1, "BookletL")}, {"0", "IDENT_NONE"}),
  });
  // Written out by hand because Item() always adds a "STRING", and this case needs an item that
  // holds without one.
  const std::string noString = PlistArray({
      PlistDict({{"Conditions", PlistArray({Condition("TSDuplex", "IDENT_EQU", -1, "Double")})},
                 {"Conditions2nd", PlistArray({PlistString("0"), PlistString("IDENT_NONE")})}}),
  });
  struct Case {
    const char *what;
    std::string list;  // empty: the value is the string "1P"
    const char *expected;
  } cases[] = {
      {"a plain string is the type", "", "1P"},
      {"the second item holds", holds, "1M"},
      {"no item holds", fails, "None"},
      {"the holding item has no STRING", noString, "None"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both branches give a reference the test owns: the constant string is retained and the parsed
    // list is new. One CFRelease at the end of the loop therefore fits either.
    CFTypeRef value = c.list.empty() ? CFRetain(CFSTR("1P")) : ParseArray(c.list);
    ASSERT_NE(value, nullptr);
    // The result is borrowed from the value, so it is compared before the value is released.
    EXPECT_EQ(tessaro::ToUTF8(MyCSTResolveConditionalString(value, session_)), c.expected);
    CFRelease(value);
  }
  const int one = 1;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &one);
  // A number is neither a string nor a list and gives NULL, which callers can tell apart from the
  // "None" of a list where nothing holds.
  EXPECT_EQ(MyCSTResolveConditionalString(number, session_), nullptr);
  CFRelease(number);
  EXPECT_EQ(MyCSTResolveConditionalString(nullptr, session_), nullptr);
}

// ---- Constraint query -------------------------------------------------------------------------------

TEST(BUIConstLimitedCond1, ComparesOneConditionWithOnePair) {
  struct Case {
    const char *what;
    CSTFeature condition;
    const char *option, *choice;
    bool expected;
  } cases[] = {
      {"item equal", Feature("Staple", "Two", -1, IDENT_EQU), "Staple", "Two", true},
      {"item differs", Feature("Staple", "Two", -1, IDENT_EQU), "Staple", "Left", false},
      {"NEQU", Feature("Staple", "Two", -1, IDENT_NEQU), "Staple", "Left", true},
      {"other option", Feature("Staple", "Two", -1, IDENT_EQU), "Punch", "Two", false},
      {"number as text", Feature("Copies", "", 3, IDENT_EQU), "Copies", "3", true},
      {"negative number without item", Feature("Copies", "", -1, IDENT_EQU), "Copies", "-1", false},
      {"GRT: 3 > 2", Feature("Copies", "", 3, IDENT_GRT), "Copies", "2", true},
      {"LSTEQ: 3 <= 2 fails", Feature("Copies", "", 3, IDENT_LSTEQ), "Copies", "2", false},
      {"unknown operator", Feature("Staple", "Two", -1, IDENT_EMPTY), "Staple", "Two", false},
  };
  for (const Case &c : cases) {
    CFStringRef option = Str(c.option), choice = Str(c.choice);
    // The pair only borrows the two strings, so they are released after the comparison. The 0 is
    // the flag, which the comparison does not read.
    CSTLimitedPair pair = {option, choice, 0};
    EXPECT_EQ(static_cast<bool>(bUIConstLimitedCond1(&c.condition, &pair)), c.expected) << c.what;
    CFRelease(option);
    CFRelease(choice);
  }
  CSTLimitedPair empty = {nullptr, nullptr, 0};
  CSTFeature f = Feature("Staple", "Two", -1, IDENT_EQU);
  EXPECT_FALSE(bUIConstLimitedCond1(nullptr, &empty));
  // The condition is valid here, so it is the pair's missing option and choice that make the
  // result false.
  EXPECT_FALSE(bUIConstLimitedCond1(&f, &empty));
}

// Asks the same kind of question of the PPD alone, of the rules alone and of both. The rule
// written below has two conditions joined by AND, which lets the cases check too few pairs, too
// many pairs and the filter by instruction.
TEST_F(Conditions, ConstraintQueryAsksThePPDAndTheRules) {
  // A CST rule: when TSDuplex is Double and Fold is ZFold, MediaType Thick is taken away.
  WriteCST(PlistDict(
      {{"CONDITIONS", PlistArray({PlistArray({PlistFeature("TSDuplex", "Double", -1, "IDENT_EQU"),
                                              PlistFeature("Fold", "ZFold", -1, "IDENT_EQU")})})},
       {"CONDITIONS2ND", PlistArray({PlistArray({PlistString("0"), PlistString("1"), PlistString("IDENT_AND")})})},
       {"OPTION", PlistArray({PlistDict({{"instruction", PlistString("O_OPE_GOUT")}, {"id", PlistInt(0)}})})},
       {"CST", PlistArray({PlistDict({{"Change", PlistFeature("MediaType", "Thick", -1, "")},
                                      {"Object", PlistFeature("MediaType", "", -1, "")},
                                      {"instruction", PlistString("M_OPE_DPICO")},
                                      {"iStepOfCondition2nd", PlistInt(0)},
                                      {"lpCondition", PlistInt(0)},
                                      {"lpCondition2nd", PlistInt(0)},
                                      {"lpOpt", PlistInt(0)},
                                      {"NumCondition", PlistInt(2)},
                                      {"NumOpt", PlistInt(1)}})})}}));
  // Loads the rule just written; the queries would not find it if the table were built earlier.
  // The false selects the CST table, as it does in the queries below.
  ASSERT_EQ(PDECoreCreateCSTHelpTableArgument(session_, false), 0);
  // Creates two strings that the test must release; release() below does that for a whole list.
  auto pair = [](const char *o, const char *c) { return CSTLimitedPair{Str(o), Str(c), 0}; };
  auto release = [](std::vector<CSTLimitedPair> &v) {
    for (auto &p : v) {
      // One case has a pair without a choice, and CFRelease must not be called with NULL.
      if (p.option) CFRelease(p.option);
      if (p.choice) CFRelease(p.choice);
    }
  };
  struct Case {
    const char *what;
    std::vector<CSTLimitedPair> conditions, targets;
    UInt32 source;
    SInt32 instruction;
    bool expected;
  };
  // The pairs are plain structs, so the copies made by push_back share the same strings without
  // retaining them. Only the copies inside this vector are released, once each, in the loop below.
  std::vector<Case> cases;
  cases.push_back({"PPD constraint", {pair("TSDuplex", "BookletL")}, {pair("Staple", "Two")}, 1, MAIN_OPERATOR_MAX, true});
  // The same two pairs with their roles swapped. The PPD ties Staple to TSDuplex in one direction
  // only, so the swapped question is answered with false.
  cases.push_back({"PPD constraint is one way", {pair("Staple", "Two")}, {pair("TSDuplex", "BookletL")}, 1,
                   MAIN_OPERATOR_MAX, false});
  // The pairs of the first case again, but with source 2 the PPD is not asked, and the one loaded
  // rule does not mention them.
  cases.push_back({"PPD constraint, rules only asked", {pair("TSDuplex", "BookletL")}, {pair("Staple", "Two")}, 2,
                   MAIN_OPERATOR_MAX, false});
  // One matching target is enough: the rule names "Thick", and the "Plain" listed before it does
  // not spoil the match.
  cases.push_back({"rule with both pairs", {pair("TSDuplex", "Double"), pair("Fold", "ZFold")},
                   {pair("MediaType", "Plain"), pair("MediaType", "Thick")}, 0, MAIN_OPERATOR_MAX, true});
  cases.push_back({"rule of the asked instruction", {pair("TSDuplex", "Double"), pair("Fold", "ZFold")},
                   {pair("MediaType", "Thick")}, 2, M_OPE_DPICO, true});
  // Identical to the case before except for the instruction asked for. The loaded rule is an
  // M_OPE_DPICO rule, so asking for M_OPE_VRCHG finds nothing.
  cases.push_back({"rule of another instruction", {pair("TSDuplex", "Double"), pair("Fold", "ZFold")},
                   {pair("MediaType", "Thick")}, 2, M_OPE_VRCHG, false});
  // Only condition 0 is met by a pair. Condition 1 stays false, so the expression 0 1 AND is
  // false.
  cases.push_back({"rule expression does not hold with one pair", {pair("TSDuplex", "Double")},
                   {pair("MediaType", "Thick")}, 2, MAIN_OPERATOR_MAX, false});
  // The first two pairs would satisfy the rule. The third has no condition to match, since the
  // rule has only two, and that makes the answer false.
  cases.push_back({"more pairs than the rule has conditions",
                   {pair("TSDuplex", "Double"), pair("Fold", "ZFold"), pair("Staple", "Two")},
                   {pair("MediaType", "Thick")}, 2, MAIN_OPERATOR_MAX, false});
  cases.push_back({"pair without a choice", {CSTLimitedPair{Str("TSDuplex"), nullptr, 0}},
                   {pair("Staple", "Two")}, 0, MAIN_OPERATOR_MAX, false});
  // Taken by non-const reference because release() needs a modifiable vector.
  for (Case &c : cases) {
    EXPECT_EQ(static_cast<bool>(bMatchLimitedConditionArgument(
                  session_, c.conditions.data(), c.targets.data(), static_cast<SInt32>(c.conditions.size()),
                  static_cast<SInt32>(c.targets.size()), c.source, c.instruction, false)),
              c.expected)
        << c.what;
    // Released only after the query, which reads the strings through the pairs.
    release(c.conditions);
    release(c.targets);
  }
  // Made of constant strings, so nothing has to be released for the last two checks.
  CSTLimitedPair one = {CFSTR("TSDuplex"), CFSTR("BookletL"), 0};
  // No conditions are passed, although a target is given; an empty side gives false instead of
  // matching everything.
  EXPECT_FALSE(bMatchLimitedConditionArgument(session_, &one, &one, 0, 1, 0, MAIN_OPERATOR_MAX, false));
  // The counts claim one entry each while both arrays are NULL, which is refused as well.
  EXPECT_FALSE(bMatchLimitedConditionArgument(session_, nullptr, nullptr, 1, 1, 0, MAIN_OPERATOR_MAX, false));
}

}  // namespace
}  // namespace ruleevaltest
