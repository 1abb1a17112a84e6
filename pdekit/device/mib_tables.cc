// MIB condition tables: loading, evaluation, the process-wide installable
// option records and the two worker callbacks that read a printer.
#include "mib_tables.h"

#include <cups/ppd.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pde_core.h"
#include "device_address.h"
#include "store/customization_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"

extern "C" {

// Turns property-list dictionaries into condition tables, reads the SNMP objects a table lists and
// returns the name of the first item whose expression holds; that name is the value read from the
// printer. The option keys must be set up by DeviceViewCreateInstallableOptionGroup before
// DeviceViewCreateMibOidTable, which looks up one table per key. The worker callbacks then go
// through ReadAnswers, MibConditionTableFirstHoldingItem and ItemHolds in that order. Option
// records, keys and tables are globals shared by the device views, each view counted once through
// a flag of its own, and the last release frees them.
const char *const kIDENTIFYERS_dv[kMibVocabularySize] = {
    "IDENTIFIER_MIN", "IDENT_RPD", "IDENT_LPD", "IDENT_AND", "IDENT_OR", "IDENT_EQU", "IDENT_NEQU",
    "IDENT_EVENT", "IDENT_INVALID", "IDENT_COPY", "IDENT_GRT", "IDENT_LST", "IDENT_GRTEQ", "IDENT_GRTEQ2",
    "IDENT_LSTEQ", "IDENT_LSTEQ2", "IDENT_PUSH", "IDENT_POP", "IDENT_NOT", "IDENT_EMPTY", "IDENT_NONE",
    "IDENTIFIER_MAX", "MAIN_OPERATOR_MIN", "M_OPE_ABSTRACTION_CONDITION", "M_OPE_ABSTRACTION_TARGET",
    "M_OPE_VRCHG", "M_OPE_DPICO", "M_OPE_HINT", "MAIN_OPERATOR_MAX", "OPTION_OPERATOR_MIN", "O_OPE_GOUT",
    "O_OPE_CHMSG", "O_OPE_ERMSG", "O_OPE_TLC", "O_OPE_HINT", "kPDE_CONTROLTYPE_UNKNOWN",
    "kPDE_CONTROLTYPE_GROUP", "kPDE_CONTROLTYPE_TEXT", "kPDE_CONTROLTYPE_MENU", "kPDE_CONTROLTYPE_CHKBX",
    "kPDE_CONTROLTYPE_RADIO", "kPDE_CONTROLTYPE_EDIT", "kPDE_CONTROLTYPE_BUTTON", "kPDE_CONTROLTYPE_MAX"};

// The keys and pOptData are parallel arrays of this length, allocated together and freed together.
// Slot i of pstMibOidTbl is filled from key i, but the slot array has a fixed size, so the key
// count is capped at kMibInstallableOptionsMax.
SInt32 iNumOfInstallableOptionKeys = 0;
char (*pstInstallableOptionKeys)[kMibNameSize] = nullptr;
InstallableOptionRecord *pOptData = nullptr;
MibConditionTable *pstMibOidTbl[kMibInstallableOptionsMax] = {};

}  // extern "C"

namespace {

// Users of the shared tables (device windows; main thread only).
SInt32 gOptionGroupUsers = 0;
// Counts the views whose usesMibTables flag is set. The flag and the counter must change together,
// or the slots are emptied too early or not at all.
SInt32 gMibTableUsers = 0;

#define kInfoKey CFSTR("PrinterInfo")
#define kMibKey CFSTR("MIB")

// ---- Reading a table ---------------------------------------------------------------------

// The text of a string as UTF-8; false when it is no string or does not fit
// size bytes with its terminator (out is then left empty).
bool CopyText(CFTypeRef value, char *out, size_t size) {
  out[0] = '\0';
  if (!CFTypeIsValid(value, CFStringGetTypeID())) return false;
  if (CFStringGetCString(static_cast<CFStringRef>(value), out, static_cast<CFIndex>(size),
                         kCFStringEncodingUTF8))
    return true;
  // A failed conversion may have written part of the text, so the buffer is emptied again.
  out[0] = '\0';
  return false;
}

// Like CopyText, but a text too long for the buffer is cut at a character
// boundary.
void CopyTextCut(CFTypeRef value, char *out, size_t size) {
  out[0] = '\0';
  if (!CFTypeIsValid(value, CFStringGetTypeID())) return;
  CFStringRef s = static_cast<CFStringRef>(value);
  CFIndex used = 0;
  // One byte is held back for the terminator. The loss byte 0 makes the conversion stop at the
  // first character it cannot convert, and used receives the number of bytes written, not of
  // characters.
  CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingUTF8, 0, false,
                   reinterpret_cast<UInt8 *>(out), static_cast<CFIndex>(size - 1), &used);
  out[used] = '\0';
}

// Anything but a number reads as 0. A condition without "OID_Entry" therefore refers to object 0,
// and one without "Value" compares with 0.
SInt32 NumberValue(CFTypeRef value) {
  SInt32 n = 0;
  if (CFTypeIsValid(value, CFNumberGetTypeID()))
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &n);
  return n;
}

// Gives 0 for a missing, overlong or unknown name. The four names listed here are the ones
// DeviceViewJudgementSingleCondition has a case for.
SInt32 OperationCode(CFTypeRef value) {
  char text[64];
  if (!CopyText(value, text, sizeof text)) return 0;
  static const struct {
    const char *name;
    SInt32 code;
  } kOperations[] = {{"IDENT_AND", kMibIdentAnd},
                     {"IDENT_OR", kMibIdentOr},
                     {"IDENT_EQU", kMibIdentEqu},
                     {"IDENT_NEQU", kMibIdentNequ}};
  for (const auto &op : kOperations)
    if (std::strcmp(text, op.name) == 0) return op.code;
  return 0;
}

// Integer is the fallback for a missing type, an unknown one and a text too long for the buffer.
SInt32 ConditionValueType(CFTypeRef value) {
  char text[16];
  if (CopyText(value, text, sizeof text)) {
    if (std::strcmp(text, "STRING") == 0) return kMibValueOctetString;
    if (std::strcmp(text, "OID") == 0) return kMibValueObjectIdentifier;
  }
  return kMibValueInteger;
}

// A vocabulary name gives its code; anything else is read as a decimal number.
SInt32 TokenCode(CFTypeRef value) {
  char text[64];
  if (!CopyText(value, text, sizeof text)) return 0;
  // The code is the position in the vocabulary plus the base: "IDENT_AND" is at index 3 and gives
  // kMibVocabularyBase + 3. ItemHolds compares these codes with the kMibIdent constants, so the
  // order of the names must not change. A text such as "12" matches no name and becomes condition
  // index 12.
  for (SInt32 i = 0; i < kMibVocabularySize; ++i)
    if (std::strcmp(text, kIDENTIFYERS_dv[i]) == 0) return kMibVocabularyBase + i;
  return str2num(text);
}

// Expects a zeroed record: just one of intValue and stringValue is filled, depending on the value
// type, and the other keeps its zeros.
void ReadCondition(CFDictionaryRef dict, MibCondition *c) {
  c->oidEntry = NumberValue(CFDictionaryGetValueWithType(dict, CFSTR("OID_Entry"), kMyTypeCodeNumber));
  c->operation = OperationCode(CFDictionaryGetValueWithType(dict, CFSTR("Operation"), kMyTypeCodeString));
  c->valueType = ConditionValueType(CFDictionaryGetValueWithType(dict, CFSTR("ValueType"), kMyTypeCodeString));
  CFTypeRef value = CFDictionaryGetValueWithType(dict, CFSTR("Value"), kMyTypeCodeAny);
  if (c->valueType == kMibValueInteger)
    c->intValue = NumberValue(value);
  else
    CopyTextCut(value, c->stringValue, sizeof c->stringValue);
}

// Returns false only when memory runs out. What was allocated by then stays in the item, and the
// caller frees it with the whole table. Missing arrays leave the counts at 0.
bool ReadItem(CFDictionaryRef dict, MibConditionItem *item) {
  CopyTextCut(CFDictionaryGetValueWithType(dict, CFSTR("Name"), kMyTypeCodeString), item->Name,
              sizeof item->Name);
  CFArrayRef conditions =
      static_cast<CFArrayRef>(CFDictionaryGetValueWithType(dict, CFSTR("Conditions"), kMyTypeCodeArray));
  CFIndex n = conditions ? CFArrayGetCount(conditions) : 0;
  if (n > 0) {
    // The zeroed memory matters: an element that is no dictionary is skipped below and keeps
    // operation 0, yet it still takes up its index, so the token numbers of later conditions do
    // not shift.
    item->conditions = static_cast<MibCondition *>(std::calloc(static_cast<size_t>(n), sizeof(MibCondition)));
    if (!item->conditions) return false;
    item->conditionCount = static_cast<SInt32>(n);
    for (CFIndex i = 0; i < n; ++i) {
      CFDictionaryRef c = static_cast<CFDictionaryRef>(
          CFArrayGetValueAtIndexWithType(conditions, i, kMyTypeCodeDictionary));
      if (c) ReadCondition(c, &item->conditions[i]);  // any other element never holds
    }
  }
  CFArrayRef tokens =
      static_cast<CFArrayRef>(CFDictionaryGetValueWithType(dict, CFSTR("Conditions2nd"), kMyTypeCodeArray));
  CFIndex t = tokens ? CFArrayGetCount(tokens) : 0;
  if (t > 0) {
    item->tokens = static_cast<SInt32 *>(std::calloc(static_cast<size_t>(t), sizeof(SInt32)));
    if (!item->tokens) return false;
    item->tokenCount = static_cast<SInt32>(t);
    for (CFIndex i = 0; i < t; ++i) item->tokens[i] = TokenCode(CFArrayGetValueAtIndex(tokens, i));
  }
  return true;
}

bool ReadItems(CFDictionaryRef entry, MibConditionTable *table) {
  CFArrayRef items = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(entry, CFSTR("item"), kMyTypeCodeArray));
  if (!items) return true;
  CFIndex count = CFArrayGetCount(items);
  // Items are taken up to the first element that is no dictionary, and the rest is dropped. With
  // dictionary, dictionary, string, dictionary, the table gets two items.
  CFIndex usable = 0;
  while (usable < count && CFArrayGetValueAtIndexWithType(items, usable, kMyTypeCodeDictionary)) ++usable;
  if (usable == 0) return true;
  table->items =
      static_cast<MibConditionItem *>(std::calloc(static_cast<size_t>(usable), sizeof(MibConditionItem)));
  if (!table->items) return false;
  // The count is set before the items are read, so that MibConditionTableFree also reaches the
  // items already filled when a later one fails.
  table->itemCount = static_cast<SInt32>(usable);
  for (CFIndex i = 0; i < usable; ++i)
    if (!ReadItem(static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(items, i)), &table->items[i])) return false;
  return true;
}

// Must run after ReadItems, because the type each object is queried with comes from the conditions
// that refer to it.
bool ReadOids(CFDictionaryRef entry, MibConditionTable *table) {
  CFArrayRef oids = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(entry, CFSTR("OID"), kMyTypeCodeArray));
  CFIndex count = oids ? CFArrayGetCount(oids) : 0;
  if (count == 0) return true;
  table->oids = static_cast<MibOidEntry *>(std::calloc(static_cast<size_t>(count), sizeof(MibOidEntry)));
  if (!table->oids) return false;
  table->oidCount = static_cast<SInt32>(count);
  for (CFIndex j = 0; j < count; ++j) {
    // A text too long for the record is not cut into another object: it
    // stays empty, and reading it fails.
    CopyText(CFArrayGetValueAtIndex(oids, j), table->oids[j].OID, sizeof table->oids[j].OID);
    table->oids[j].valueType = kMibValueInteger;
  }
  // Every object starts as an integer and takes the type of the conditions naming it; the last one
  // wins. If one condition reads object 2 as an integer and a later one as "STRING", object 2 is
  // queried as a string. Objects from index kMibTypedObjectsMax on stay integers.
  for (SInt32 i = 0; i < table->itemCount; ++i) {
    const MibConditionItem &item = table->items[i];
    for (SInt32 k = 0; k < item.conditionCount; ++k) {
      SInt32 j = item.conditions[k].oidEntry;
      if (j >= 0 && j < table->oidCount && j < kMibTypedObjectsMax)
        table->oids[j].valueType = item.conditions[k].valueType;
    }
  }
  return true;
}

// The values are matched to objects by position, and an element that is no number counts as 0.
// Without a "DEBUG" dictionary, trace and loop-back stay off.
bool ReadDebug(CFDictionaryRef entry, MibConditionTable *table) {
  CFDictionaryRef debug =
      static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(entry, CFSTR("DEBUG"), kMyTypeCodeDictionary));
  if (!debug) return true;
  table->trace = GetBooleanFromDictionary(debug, CFSTR("DispEnable"));
  table->loopBack = GetBooleanFromDictionary(debug, CFSTR("LoopBackEnable"));
  CFArrayRef values =
      static_cast<CFArrayRef>(CFDictionaryGetValueWithType(debug, CFSTR("Values"), kMyTypeCodeArray));
  CFIndex count = values ? CFArrayGetCount(values) : 0;
  if (count == 0) return true;
  table->debugValues = static_cast<SInt32 *>(std::calloc(static_cast<size_t>(count), sizeof(SInt32)));
  if (!table->debugValues) return false;
  table->debugValueCount = static_cast<SInt32>(count);
  for (CFIndex j = 0; j < count; ++j) table->debugValues[j] = NumberValue(CFArrayGetValueAtIndex(values, j));
  return true;
}

// ---- The shared tables -----------------------------------------------------------------------

void FreeOptionGroup() {
  // Each record owns one reference to each of its three strings, and these go before the array
  // that holds them. The count is reset with the pointers, so loops over the options find nothing
  // afterwards.
  for (SInt32 i = 0; pOptData && i < iNumOfInstallableOptionKeys; ++i) {
    InstallableOptionRecord &r = pOptData[i];
    if (r.keyword) CFRelease(r.keyword);
    if (r.currentValue) CFRelease(r.currentValue);
    if (r.acquiredValue) CFRelease(r.acquiredValue);
  }
  std::free(pOptData);
  std::free(pstInstallableOptionKeys);
  pOptData = nullptr;
  pstInstallableOptionKeys = nullptr;
  iNumOfInstallableOptionKeys = 0;
}

// Clears the whole fixed array rather than just the slots of the current keys, so tables from an
// earlier, longer key list go too.
void EmptyMibSlots() {
  for (MibConditionTable *&slot : pstMibOidTbl) {
    MibConditionTableFree(slot);
    slot = nullptr;
  }
}

// "PrinterInfo"/"MIB": the one of PDECustomize.EXT.plist when it has one,
// else the view's copy. Retained, or NULL.
CFDictionaryRef CopyMibSection(DeviceView *view) {
  // The extension's section replaces the view's copy as a whole; the two are not merged. The
  // section is borrowed from its parent dictionary, so it has to be retained before ext is
  // released.
  CFDictionaryRef mib = nullptr;
  if (CFDictionaryRef ext = MyPListCreateExtensionDictionary(nullptr, kInfoKey, view->session)) {
    mib = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(ext, kMibKey, kMyTypeCodeDictionary));
    if (mib) CFRetain(mib);
    CFRelease(ext);
  }
  if (!mib && view->infoCopy) {
    mib = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(view->infoCopy, kMibKey, kMyTypeCodeDictionary));
    if (mib) CFRetain(mib);
  }
  return mib;
}

// ---- Evaluation --------------------------------------------------------------------------------

SInt32 AnswerInteger(const MibAnswer &a) {
  // The answer is a byte buffer, and its first four bytes hold an integer in native byte order.
  // Copying them avoids alignment and aliasing trouble, and ReadAnswers stores the debug values in
  // the same form.
  SInt32 v;
  std::memcpy(&v, a.bytes, sizeof v);
  return v;
}

const char *AnswerText(const MibAnswer &a) { return reinterpret_cast<const char *>(a.bytes); }

const char *TruthText(bool v) { return v ? "True " : "False"; }

// The two truth values shown are r and o of ItemHolds as they stand after the step.
void MibLog(SInt32 item, SInt32 token, const char *what, bool r, bool o, const char *step) {
  Logging("Mib Conditions2nd:item%2d-%2d.%s [%s/%s] %s", static_cast<int>(item), static_cast<int>(token), what,
          TruthText(r), TruthText(o), step);
}

// Runs the tokens in postfix order with two registers and a stack. The first condition goes to r
// and later ones to o; AND and OR combine both into r. For (c0 and c1) or (c2 and c3) the tokens
// are 0 1 AND PUSH 2 3 AND POP OR. With c2 false and the others true, r becomes true and is
// pushed, then r becomes false, POP sets o to true and OR gives true. An item without tokens never
// holds.
bool ItemHolds(const MibConditionTable *table, SInt32 itemIndex, const MibAnswer *answers) {
  const MibConditionItem &item = table->items[itemIndex];
  const bool trace = table->trace;
  bool r = false, o = false, expectFirst = true;
  bool stack[kMibExpressionStackSize];
  SInt32 depth = 0;
  for (SInt32 t = 0; t < item.tokenCount; ++t) {
    SInt32 token = item.tokens[t];
    if (token == kMibIdentNone) break;
    if (token >= 0 && token <= 99) {
      // An index past the item's conditions counts as a false condition and does not end the
      // evaluation.
      bool value = token < item.conditionCount &&
                   DeviceViewJudgementSingleCondition(&item.conditions[token], answers, table->oidCount);
      char what[16];
      std::snprintf(what, sizeof what, "GET %2d", static_cast<int>(token));
      if (t == 0 || expectFirst) {
        r = value;
        expectFirst = false;
        if (trace) MibLog(itemIndex, t, what, r, o, "<-");
      } else {
        o = value;
        if (trace) MibLog(itemIndex, t, what, r, o, "->");
      }
      continue;
    }
    // An invalid number makes the whole item fail, whatever r holds by then.
    if (token < kMibVocabularyBase) return false;  // 100 to 999 or negative
    switch (token) {
      case kMibIdentAnd:
        r = r && o;
        if (trace) MibLog(itemIndex, t, "AND   ", r, o, "<-");
        break;
      case kMibIdentOr:
        r = r || o;
        if (trace) MibLog(itemIndex, t, "OR    ", r, o, "<-");
        break;
      case kMibIdentPush:
        // A deeper expression than the stack holds cannot be evaluated.
        if (depth >= kMibExpressionStackSize) return false;
        // Saving r frees it for the next group, and expectFirst sends the next condition to r
        // instead of o.
        stack[depth++] = r;
        expectFirst = true;
        if (trace) MibLog(itemIndex, t, "PUSH  ", r, o, "<-push");
        break;
      case kMibIdentPop:
        // The saved result goes to o, so that the next AND or OR joins it with the group just
        // computed in r. On an empty stack both registers stay as they are.
        if (depth > 0) {
          o = stack[--depth];
          if (trace) MibLog(itemIndex, t, "POP   ", r, o, "<-pop");
        }
        break;
      case kMibIdentNot:
        // Negates r alone; a condition just loaded into o is not affected.
        r = !r;
        if (trace) MibLog(itemIndex, t, "NOT   ", r, o, "<-");
        break;
      default:
        // Vocabulary words without a case above are skipped and leave both registers unchanged.
        break;
    }
  }
  return r;
}

// Reads every object of the table into answers (answers[j] for object j);
// loop-back takes the "DEBUG" values in place of the answers. 0, or the
// first failure other than noSuchName.
SnmpQueryResult ReadAnswers(PDECoreContext *context, const MibConditionTable *table, WaitDialog *dialog,
                            std::vector<MibAnswer> &answers) {
  // Sizing the vector to oidCount lets a condition's oidEntry index it directly, and entries that
  // are never filled stay zeroed and not present.
  answers.assign(static_cast<size_t>(table->oidCount), MibAnswer{});
  SnmpQueryResult failure = kSnmpQueryDone;
  for (SInt32 j = 0; j < table->oidCount; ++j) {
    MibAnswer &a = answers[static_cast<size_t>(j)];
    const MibOidEntry &entry = table->oids[j];
    // This result stands when the object's text is empty, so such an object makes the read fail
    // unless loop-back covers it.
    SnmpQueryResult r = kSnmpQueryBadArgument;
    if (entry.OID[0] != '\0')
      r = PDECoreGetMibValue(context, entry.valueType, entry.OID, a.bytes, sizeof a.bytes,
                             dialog ? &dialog->status : nullptr);
    // Debug values cover objects by position, and the query's result no longer counts for them.
    // With the values 3 and 5 and three objects, objects 0 and 1 answer 3 and 5, and object 2
    // still depends on the printer.
    if (table->loopBack && j < table->debugValueCount) {
      std::memset(a.bytes, 0, sizeof a.bytes);
      std::memcpy(a.bytes, &table->debugValues[j], sizeof(SInt32));
      a.present = true;
      continue;
    }
    if (r == kSnmpQueryDone) {
      a.present = true;
    } else if (r == kSnmpQueryNoSuchName) {
      // An object the printer does not know counts as answered with zeros: an integer condition
      // sees 0 and a text condition an empty string. Tables can thus test for a missing object
      // without the read failing.
      std::memset(a.bytes, 0, sizeof a.bytes);
      a.present = true;
    } else if (failure == kSnmpQueryDone) {
      // The loop goes on after a failure, but only the first one is reported. The answer concerned
      // stays not present.
      failure = r;
    }
  }
  return failure;
}

// Reads the text as UTF-8, of which ASCII is a subset. The caller owns the new string.
CFStringRef CreateASCII(const char *text) {
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

}  // namespace

extern "C" {

// ---- Tables -------------------------------------------------------------------------------------

MibConditionTable *MibConditionTableCreate(CFDictionaryRef entry, const char *name, Boolean withDebug) {
  // A disabled table is still returned, without items or objects, and a missing "Enable" counts as
  // disabled. NULL means that entry is no dictionary or that memory ran out, so callers have to
  // check both the pointer and Enable.
  if (!CFTypeIsValid(entry, CFDictionaryGetTypeID())) return nullptr;
  auto *table = static_cast<MibConditionTable *>(std::calloc(1, sizeof(MibConditionTable)));
  if (!table) return nullptr;
  if (name) std::snprintf(table->name, sizeof table->name, "%s", name);
  CFBooleanRef enable =
      static_cast<CFBooleanRef>(CFDictionaryGetValueWithType(entry, CFSTR("Enable"), kMyTypeCodeBoolean));
  table->Enable = enable != nullptr && CFBooleanGetValue(enable);
  if (table->Enable) {
    // ReadOids relies on the items read just before it. The table came zeroed from calloc, so it
    // can be freed after a failure in any of the three steps.
    if (!ReadItems(entry, table) || !ReadOids(entry, table) || (withDebug && !ReadDebug(entry, table))) {
      MibConditionTableFree(table);
      return nullptr;
    }
  }
  return table;
}

// Also takes a partly built table, since freeing a NULL pointer does nothing.
void MibConditionTableFree(MibConditionTable *table) {
  if (!table) return;
  for (SInt32 i = 0; table->items && i < table->itemCount; ++i) {
    std::free(table->items[i].conditions);
    std::free(table->items[i].tokens);
  }
  std::free(table->items);
  std::free(table->oids);
  std::free(table->debugValues);
  std::free(table);
}

// The result points into the PPD and must not be freed or used after the PPD is closed. The count
// is set to 0 first, so it is valid on every failure path as well.
ppd_option_t *DeviceViewGetPpdOptionGroup(ppd_file_t *ppd, SInt32 *count) {
  if (count) *count = 0;
  if (!ppd) return nullptr;
  for (int i = 0; i < ppd->num_groups; ++i) {
    ppd_group_t &group = ppd->groups[i];
    if (std::strcmp(group.name, "InstallableOptions") != 0) continue;
    if (group.num_options <= 0) return nullptr;
    if (count) *count = group.num_options;
    return group.options;
  }
  return nullptr;
}

SInt32 DeviceViewCreateInstallableOptionGroup(DeviceView *view) {
  if (!view) return -1;
  // The first view builds the records and later ones share them. The flag keeps a second call from
  // the same view from being counted twice, which one release could not undo.
  if (pOptData) {
    if (!view->usesOptionGroup) {
      view->usesOptionGroup = true;
      ++gOptionGroupUsers;
    }
    return 0;
  }
  ppd_file_t *ppd = nullptr;
  GetPPDReference(view->session, &ppd);
  SInt32 count = 0;
  ppd_option_t *options = DeviceViewGetPpdOptionGroup(ppd, &count);
  if (!options || count <= 0) return -1;
  if (count > kMibInstallableOptionsMax) count = kMibInstallableOptionsMax;
  auto *keys = static_cast<char (*)[kMibNameSize]>(std::calloc(static_cast<size_t>(count), kMibNameSize));
  auto *records =
      static_cast<InstallableOptionRecord *>(std::calloc(static_cast<size_t>(count), sizeof(InstallableOptionRecord)));
  if (!keys || !records) {
    std::free(keys);
    std::free(records);
    return -1;
  }
  // The keywords are copied, cut to kMibNameSize - 1 bytes if needed, so the key list does not
  // depend on the PPD staying open. The records stay zeroed here, with no keyword or values.
  for (SInt32 i = 0; i < count; ++i) std::snprintf(keys[i], kMibNameSize, "%s", options[i].keyword);
  pstInstallableOptionKeys = keys;
  pOptData = records;
  iNumOfInstallableOptionKeys = count;
  ++gOptionGroupUsers;
  view->usesOptionGroup = true;
  return 0;
}

void DeviceViewReleaseInstallableOptionGroup(DeviceView *view) {
  // The flag makes a second release by the same view return here, so it cannot take away another
  // view's share.
  if (!view || !view->usesOptionGroup) return;
  view->usesOptionGroup = false;
  if (gOptionGroupUsers > 0) --gOptionGroupUsers;
  if (gOptionGroupUsers == 0) FreeOptionGroup();
}

// Row counts from 1, so row 3 uses pOptData[2]; a row outside the list, such as 0, gives the PPD's
// default choice. An acquired value takes precedence over the default, and if it matches no choice
// the result is NULL rather than the default.
ppd_choice_t *DeviceViewGetPpdOption(ppd_file_t *ppd, CFStringRef keyword, SInt32 row) {
  if (!ppd || !keyword) return nullptr;
  char key[kMibNameSize];
  if (!CopyText(keyword, key, sizeof key)) return nullptr;
  ppd_option_t *option = ppdFindOption(ppd, key);
  if (!option) return nullptr;
  const char *wanted = option->defchoice;
  char acquired[kMibNameSize];
  if (row >= 1 && row <= iNumOfInstallableOptionKeys && pOptData && pOptData[row - 1].acquiredValue &&
      CopyText(pOptData[row - 1].acquiredValue, acquired, sizeof acquired))
    wanted = acquired;
  for (int i = 0; i < option->num_choices; ++i)
    if (std::strcmp(option->choices[i].choice, wanted) == 0) return &option->choices[i];
  return nullptr;
}

SInt32 DeviceViewCreateMibOidTable(DeviceView *view) {
  if (!view) return -1;
  // The slots are shared, so a rebuild discards the tables for every view. Nothing may still hold
  // a pointer to one of them.
  EmptyMibSlots();
  if (!view->usesMibTables) {
    view->usesMibTables = true;
    // The view is counted before anything can fail, so DeviceViewReleaseMibOidTable is needed even
    // after a result of -1.
    ++gMibTableUsers;
  }
  CFDictionaryRef mib = CopyMibSection(view);
  if (!mib) return -1;
  SInt32 result = 0;
  for (SInt32 i = 0; i < iNumOfInstallableOptionKeys && i < kMibInstallableOptionsMax; ++i) {
    CFStringRef key = CreateASCII(pstInstallableOptionKeys[i]);
    CFDictionaryRef entry =
        key ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(mib, key, kMyTypeCodeDictionary)) : nullptr;
    if (key) CFRelease(key);
    if (!entry) {
      // The first key without a dictionary ends the loading. Slots filled before it keep their
      // tables, and the later ones stay NULL.
      result = -1;
      break;
    }
    pstMibOidTbl[i] = MibConditionTableCreate(entry, pstInstallableOptionKeys[i], true);
  }
  CFRelease(mib);
  return result;
}

void DeviceViewReleaseMibOidTable(DeviceView *view) {
  if (!view || !view->usesMibTables) return;
  view->usesMibTables = false;
  if (gMibTableUsers > 0) --gMibTableUsers;
  if (gMibTableUsers == 0) EmptyMibSlots();
}

SnmpWolSettingStruct *CreateSnmpWolSettingStructArgument(PMPrintSession session) {
  CFDictionaryRef info = MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session), kInfoKey);
  if (!info) return nullptr;
  SnmpWolSettingStruct *table = nullptr;
  CFDictionaryRef mib = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(info, kMibKey, kMyTypeCodeDictionary));
  CFDictionaryRef entry =
      mib ? static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(mib, CFSTR("WoLSetting"), kMyTypeCodeDictionary))
          : nullptr;
  // The table holds copies of everything it needs, so info can be released right after. The
  // "DEBUG" section is not read here, which leaves trace and loop-back off for this table.
  if (entry) table = MibConditionTableCreate(entry, "WoLSetting", false);
  CFRelease(info);
  return table;
}

void ClearSnmpWolSettingStructArgument(SnmpWolSettingStruct *table) { MibConditionTableFree(table); }

// ---- Evaluation -----------------------------------------------------------------------------------

Boolean DeviceViewJudgementSingleCondition(const MibCondition *c, const MibAnswer *answers, SInt32 answerCount) {
  if (!c || !answers) return false;
  // An object outside the table's list has no answer: the condition never holds.
  if (c->oidEntry < 0 || c->oidEntry >= answerCount) return false;
  const MibAnswer &a = answers[c->oidEntry];
  const SInt32 value = AnswerInteger(a);
  switch (c->operation) {
    // A bit test, not a logical one: 4 against an answer of 6 gives 4 and holds, while 1 against 6
    // gives 0 and does not. OR fails only when both numbers are 0.
    case kMibIdentAnd:
      return (c->intValue & value) != 0;
    case kMibIdentOr:
      return (c->intValue | value) != 0;
    case kMibIdentEqu:
      if (c->valueType == kMibValueInteger) return c->intValue == value;
      // Text comparison is exact and case-sensitive, and it needs an answer that is present. An
      // absent answer fails both the equal and the unequal test, so the two are not opposites.
      return a.present && std::strcmp(AnswerText(a), c->stringValue) == 0;
    case kMibIdentNequ:
      if (c->valueType == kMibValueInteger) return c->intValue != value;
      return a.present && std::strcmp(AnswerText(a), c->stringValue) != 0;
    default:
      return false;
  }
}

// The order of the items is their priority, since the search stops at the first that holds. The
// name returned belongs to the table and must be copied if it is to outlive it.
const char *MibConditionTableFirstHoldingItem(const MibConditionTable *table, const MibAnswer *answers) {
  if (!table || !answers) return nullptr;
  for (SInt32 i = 0; i < table->itemCount; ++i) {
    if (ItemHolds(table, i, answers)) {
      if (table->trace) Logging("Mib Conditions2nd: (%s) --------------------------", table->items[i].Name);
      return table->items[i].Name;
    }
  }
  return nullptr;
}

// ---- Worker callbacks ---------------------------------------------------------------------------

SInt32 DeviceViewGetOptionInfoFromMIB(WaitDialog *dialog) {
  // Returns 0 on every path; the outcome is in the flags. Success is only ever cleared and the
  // mismatch flag only ever set, so the caller has to start them as true and false.
  if (!dialog || dialog->argc < 4 || !pOptData) return 0;
  auto results = static_cast<CFMutableDictionaryRef>(dialog->args[1]);
  auto *anyMismatch = static_cast<Boolean *>(dialog->args[2]);
  auto *success = static_cast<Boolean *>(dialog->args[3]);
  PDECoreContext *context = PDECoreGetContextArgument(dialog->session);
  const SInt32 n = iNumOfInstallableOptionKeys;

  // Every option first; the records change only when all of them succeeded.
  std::vector<CFStringRef> values(static_cast<size_t>(n), nullptr);
  bool ok = true;
  for (SInt32 i = 0; i < n; ++i) {
    const InstallableOptionRecord &record = pOptData[i];
    if (!record.keyword) continue;
    char keyword[kMibNameSize];
    CopyText(record.keyword, keyword, sizeof keyword);
    const MibConditionTable *table = nullptr;
    // The table is looked up by name rather than by index, and a disabled one is passed over as if
    // it were not there.
    for (SInt32 s = 0; s < n && s < kMibInstallableOptionsMax; ++s) {
      const MibConditionTable *t = pstMibOidTbl[s];
      if (t && t->Enable && std::strcmp(t->name, keyword) == 0) {
        table = t;
        break;
      }
    }
    CFStringRef value = nullptr;
    if (!table) {
      // An option without an enabled table cannot be read, so the queue's value stands in for the
      // printer's. It takes part in the result and never counts as a mismatch.
      if (record.currentValue) value = static_cast<CFStringRef>(CFRetain(record.currentValue));
    } else {
      if (table->trace) {
        if (table->loopBack)
          Logging("Mib Conditions2nd: Get [%@] Option(From plist)-----------------", record.keyword);
        else
          Logging("Mib Conditions2nd: Get [%@] Option(From printer)---------------", record.keyword);
      }
      std::vector<MibAnswer> answers;
      if (ReadAnswers(context, table, dialog, answers) == kSnmpQueryDone) {
        // An empty vector may give a NULL pointer, which the evaluation would reject. The
        // placeholder lets a table without objects be evaluated: its conditions are all false, but
        // a NOT can still make an item hold.
        MibAnswer none{};
        const char *name = MibConditionTableFirstHoldingItem(table, answers.empty() ? &none : answers.data());
        if (name) value = CreateASCII(name);
      }
    }
    // The queue's value is required too, because the comparison below uses it without a check. One
    // failed option spoils the whole read, though the remaining ones are still queried.
    if (value && record.currentValue) {
      values[static_cast<size_t>(i)] = value;
    } else {
      if (value) CFRelease(value);
      ok = false;
    }
  }
  // Checked before any record changes, so a cancelled read leaves the earlier acquired values and
  // marks in place.
  if (WaitDialogIsCancelled(dialog)) ok = false;

  if (!ok) {
    if (success) *success = false;
  } else {
    for (SInt32 i = 0; i < n; ++i) {
      InstallableOptionRecord &record = pOptData[i];
      record.mismatch = false;
      if (record.acquiredValue) CFRelease(record.acquiredValue);
      record.acquiredValue = values[static_cast<size_t>(i)];
      // The reference has moved to the record; clearing the slot keeps the loop at the end from
      // releasing it a second time.
      values[static_cast<size_t>(i)] = nullptr;
      if (!record.acquiredValue) continue;
      if (CFStringCompare(record.acquiredValue, record.currentValue, 0) != kCFCompareEqualTo) {
        record.mismatch = true;
        if (anyMismatch) *anyMismatch = true;
      }
      if (results) CFDictionarySetValue(results, record.keyword, record.acquiredValue);
    }
  }
  // After a failure this drops the values gathered so far; after a success every slot is already
  // NULL.
  for (CFStringRef v : values)
    if (v) CFRelease(v);
  return 0;
}

SInt32 WakeOnLanSettingCreateValueByMibArgument(WaitDialog *dialog) {
  if (!dialog || dialog->argc < 4) return -1;
  auto *table = static_cast<SnmpWolSettingStruct *>(dialog->args[1]);
  auto *result = static_cast<CFStringRef *>(dialog->args[2]);
  auto *success = static_cast<Boolean *>(dialog->args[3]);
  if (!table) {
    if (success) *success = false;
    return -1;
  }
  std::vector<MibAnswer> answers;
  if (ReadAnswers(PDECoreGetContextArgument(dialog->session), table, dialog, answers) != kSnmpQueryDone) {
    if (success) *success = false;
    return -1;
  }
  MibAnswer none{};
  const char *name = MibConditionTableFirstHoldingItem(table, answers.empty() ? &none : answers.data());
  // No item held, although the printer answered. Success stays as it was, so
  // GetWakeOnLanSettingByMIB recognizes this case by the name still being NULL.
  if (!name) return -1;
  if (result) *result = CreateASCII(name);
  return 0;
}

SInt32 GetWakeOnLanSettingByMIB(DeviceView *view) {
  if (!view || !view->wolSetting || !view->wolSetting->Enable) return -1;
  CFStringRef name = nullptr;
  Boolean success = true;
  // The worker gets pointers to locals of this call, so they are valid only until it returns. The
  // first argument is not used by the worker; the others are at the positions it expects.
  void *args[4] = {view, view->wolSetting, &name, &success};
  SInt32 status = WaitDialogOpenOnNewThreadArgument(nullptr, view->session, WakeOnLanSettingCreateValueByMibArgument,
                                                    args, 4, 0, true, false);
  // Stays -1 for a cancelled or failed read and for an item name other than "true" and "false", so
  // -1 means unknown, not off.
  SInt32 setting = -1;
  if (status == kWaitDialogDone && success && name) {
    if (CFStringEqualTo(name, CFSTR("true"), false))
      setting = 1;
    else if (CFStringEqualTo(name, CFSTR("false"), false))
      setting = 0;
  }
  if (name) CFRelease(name);
  return setting;
}

// ---- Trace --------------------------------------------------------------------------------------------

void Logging(const char *format, ...) {
  if (!format) return;
  CFStringRef f = CFStringCreateWithCString(kCFAllocatorDefault, format, kCFStringEncodingUTF8);
  if (!f) return;
  va_list args;
  va_start(args, format);
  // Formatting through Core Foundation is what allows %@ for CF objects in the format, next to the
  // usual printf conversions.
  CFStringRef line = CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, f, args);
  va_end(args);
  CFRelease(f);
  if (!line) return;
  CFIndex length = CFStringGetLength(line);
  CFIndex size = 0;
  // The first pass has no buffer and only measures the bytes; the second fills a string of that
  // size. Both need the same loss byte '?', or the sizes could differ.
  CFStringGetBytes(line, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &size);
  std::string bytes(static_cast<size_t>(size), '\0');
  CFStringGetBytes(line, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8 *>(bytes.data()), size, &size);
  CFRelease(line);
  bytes.resize(static_cast<size_t>(size));
  bytes += '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// A missing key and a value of another type both read as false.
Boolean GetBooleanFromDictionary(CFDictionaryRef dict, CFStringRef key) {
  CFBooleanRef value = static_cast<CFBooleanRef>(CFDictionaryGetValueWithType(dict, key, kMyTypeCodeBoolean));
  return value != nullptr && CFBooleanGetValue(value);
}

}  // extern "C"
