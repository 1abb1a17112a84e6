// The current value of a rule condition, the condition operators, the
// expression machine, the pass value cache and the readers conditions use
// (marked PPD choice, the document's paper, the tray list's media type).
#include <cups/ppd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "controls/option_readers.h"
#include "core/pde_core.h"
#include "ruleeval_internal.h"
#include "store/model_dictionary.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/util.h"

namespace ruleeval {

namespace {

// Gives null for a null session, and also when GetPPDReference leaves the pointer unset, so
// callers test the result instead of a status.
ppd_file_t *PPDOf(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  if (session) GetPPDReference(session, &ppd);
  return ppd;
}

bool HoldsNumeric(SInt32 op, SInt32 current, SInt32 v) { return ConditionOperatorHolds(op, current, v, current == v); }

// Text knows three operators; any other is false, whatever the strings are. A null item compares
// as the empty string. The current value must not be null, because its length is taken without a
// test.
bool HoldsText(SInt32 op, CFStringRef current, const char *item) {
  switch (op) {
    case IDENT_EQU:
    case IDENT_NEQU: {
      bool same = SameKeyword(current, item ? item : "");
      return op == IDENT_EQU ? same : !same;
    }
    case IDENT_EMPTY: return CFStringGetLength(current) == 0;
    default: return false;
  }
}

// A Printing Manager item as a number: print settings first, then page format.
bool ReadTicketNumber(PMPrintSession session, const char *name, SInt32 *value) {
  if (session == nullptr || name == nullptr || name[0] == '\0') return false;
  SInt32 number = -1;
  if (PDECustomGetJobTicketSInt32DictPMPrintSettingsRef(session, name, &number) == 0) {
    *value = number;
    return true;
  }
  // The first read may have written to the number before it failed, so it starts again at -1. The
  // caller's value is written only on success.
  number = -1;
  if (PDECustomGetJobTicketSInt32DictPMPageFormatRef(session, name, &number) == 0) {
    *value = number;
    return true;
  }
  return false;
}

// The value of a control on the pane that shows name.
bool ReadControlValue(const ValueSources &s, const char *name, SInt32 *value) {
  if (s.keyRows == nullptr || s.window == nullptr) return false;
  for (SInt32 i = 0; i < s.keyCount; ++i) {
    const _KEYTABLE_UICST_PPD &row = s.keyRows[i];
    // Rows with control ID 0 have no control to read. A row whose control isn't in the window is
    // skipped too, so a later row with the same keyword can still supply the value.
    if (row.controlID == 0 || !SameKeyword(row.keyword, name)) continue;
    ControlRef control = FindControl(s.window, s.signature, row.controlID);
    if (control == nullptr) continue;
    *value = GetControl32BitValue(control);
    return true;
  }
  return false;
}

// New string of the PPD's ModelName; NULL without one.
CFStringRef CopyPPDModelName(PMPrintSession session) {
  ppd_file_t *ppd = PPDOf(session);
  if (ppd == nullptr || ppd->modelname == nullptr) return nullptr;
  return NewString(ppd->modelname);
}

bool IsSupportPageSize(CFStringRef name) { return SameKeyword(name, "SupportPageSize"); }

// The text sources of a condition in order; a new string or NULL.
CFStringRef CopyTextValue(const ValueSources &s, CFStringRef name) {
  // The loaded-rule pass goes through the cache and prefers the tray's media type. Other passes
  // read the ticket afresh and can fall back on the model name, which the loaded pass doesn't do
  // here.
  if (s.loadedPass) return CopyPassTextValue(s.session, name, s.cache, true);
  CFStringRef value = nullptr;
  if (PDECustomGetJobTicketPPDDict(s.session, name, &value) == 0 && value != nullptr) {
    CFRetain(value);
    return value;
  }
  if (SameKeyword(name, "PageSize")) {
    Boolean release = false;
    CFStringRef paper = GetPaperNameByStandardTicketArgument(&release, s.session);
    // The release flag says whether the paper name is already owned. When it isn't, a retain is
    // added, so the caller releases exactly once in both cases.
    if (paper != nullptr) return release ? paper : static_cast<CFStringRef>(CFRetain(paper));
  }
  if (s.modelName && SameKeyword(name, "ModelName")) {
    if (CFStringRef model = CopyPPDModelName(s.session)) return model;
  }
  return nullptr;
}

}  // namespace

// Returns a string the caller must release, from the first source that has one: cache, tray list,
// ticket, then the document's paper for PageSize. A cached value is returned whatever useTrayEntry
// says.
CFStringRef CopyPassTextValue(PMPrintSession session, CFStringRef name, CSTPassCache *cache, bool useTrayEntry) {
  if (name == nullptr) return nullptr;
  // SupportPageSize is neither looked up in the cache nor added to it, so each call reads its
  // present value.
  bool cacheable = !IsSupportPageSize(name);
  if (cacheable && cache != nullptr) {
    if (CFStringRef cached = CSTPassCacheLookup(cache, name)) return static_cast<CFStringRef>(CFRetain(cached));
  }
  CFStringRef value = nullptr;
  if (useTrayEntry && SameKeyword(name, "MediaType")) {
    CFStringRef tray = nullptr;
    if (GetMediaTypeFromTrayListArgument(session, CFSTR("MediaType"), &tray) == 0 && tray != nullptr)
      value = static_cast<CFStringRef>(CFRetain(tray));
  }
  if (value == nullptr) {
    CFStringRef ticket = nullptr;
    if (PDECustomGetJobTicketPPDDict(session, name, &ticket) == 0 && ticket != nullptr)
      value = static_cast<CFStringRef>(CFRetain(ticket));
  }
  if (value == nullptr && SameKeyword(name, "PageSize")) {
    Boolean release = false;
    CFStringRef paper = GetPaperNameByStandardTicketArgument(&release, session);
    if (paper != nullptr) value = release ? paper : static_cast<CFStringRef>(CFRetain(paper));
  }
  // Only values that were found are kept. A keyword without a value goes through all its sources
  // again on the next call.
  if (value != nullptr && cacheable && cache != nullptr) CSTPassCacheAdd(cache, name, value);
  return value;
}

// The sources are tried in a fixed order and the first that answers decides, even when its answer
// is false. A value of 0 or more makes the condition numeric, -1 makes it text. The ticket's
// number items are tried for both kinds, so a text condition whose name is such an item is
// compared as a number with -1.
bool EvaluateCondition(const ConditionView &c, const ValueSources &s) {
  if (c.name == nullptr) return false;
  SInt32 current = 0;
  // A numeric condition reads the pane's control first,
  if (c.value >= 0 && ReadControlValue(s, c.name, &current)) return HoldsNumeric(c.op, current, c.value);
  // then a number item of the print settings or the page format.
  if (ReadTicketNumber(s.session, c.name, &current)) return HoldsNumeric(c.op, current, c.value);
  // A text condition reads the ticket, then the PPD's marked choice.
  if (c.value == -1) {
    CFStringRef name = NewString(c.name);
    if (name == nullptr) return false;
    CFStringRef value = CopyTextValue(s, name);
    if (value == nullptr) value = cfGetPpdSelection(s.session, name);
    // The loaded-rule pass keeps the marked choice too.
    if (value != nullptr && s.loadedPass && s.cache != nullptr && !IsSupportPageSize(name) &&
        CSTPassCacheLookup(s.cache, name) == nullptr)
      CSTPassCacheAdd(s.cache, name, value);
    bool holds = false;
    bool found = value != nullptr;
    if (found) {
      // The cache received the value before this step, so it holds unconverted strings and the
      // conversion runs on each evaluation that asks for it.
      if (s.convert) {
        CFStringRef converted = MyTicketGetConvertedSetting(s.session, name, value, kPDEConvertedValue);
        if (converted != nullptr) {
          // The retain comes before the release because the converted string may be the same
          // object as value, which could otherwise be freed while still needed.
          CFRetain(converted);
          CFRelease(value);
          value = converted;
        }
      }
      holds = HoldsText(c.op, value, c.item);
      CFRelease(value);
    }
    CFRelease(name);
    if (found) return holds;
  }
  // Nothing read (also a text condition without any value): the built-in default.
  SInt32 fallback = -1;
  if (bGetPMTicketDefault(c.name, &fallback)) return HoldsNumeric(c.op, fallback, c.value);
  // With no source at all the item counts as empty, so IDENT_EMPTY holds and every other operator
  // fails, IDENT_NEQU included.
  return c.op == IDENT_EMPTY;
}

}  // namespace ruleeval

using namespace ruleeval;

extern "C" {

// ---- Pass value cache -------------------------------------------------------------------

CFStringRef CSTPassCacheLookup(const CSTPassCache *cache, CFStringRef keyword) {
  // The result is borrowed from the cache: it stays valid until CSTPassCacheRelease, and a caller
  // that keeps it longer must retain it. The comparison is exact, including case.
  if (cache == nullptr || keyword == nullptr) return nullptr;
  for (const CSTPassCacheEntry *e = cache->first; e != nullptr; e = e->next)
    if (CFStringCompare(e->keyword, keyword, 0) == kCFCompareEqualTo) return e->value;
  return nullptr;
}

// Stores its own copies, so the caller keeps ownership of both strings. Duplicates aren't checked:
// a newer entry goes to the front and hides the older one from lookups. On failure the list is
// unchanged.
Boolean CSTPassCacheAdd(CSTPassCache *cache, CFStringRef keyword, CFStringRef value) {
  if (cache == nullptr || keyword == nullptr || value == nullptr) return false;
  auto *e = static_cast<CSTPassCacheEntry *>(std::calloc(1, sizeof(CSTPassCacheEntry)));
  if (e == nullptr) return false;
  e->keyword = CFStringCreateCopy(kCFAllocatorDefault, keyword);
  e->value = CFStringCreateCopy(kCFAllocatorDefault, value);
  if (e->keyword == nullptr || e->value == nullptr) {
    if (e->keyword) CFRelease(e->keyword);
    if (e->value) CFRelease(e->value);
    std::free(e);
    return false;
  }
  e->next = cache->first;
  cache->first = e;
  ++cache->count;
  return true;
}

void CSTPassCacheRelease(CSTPassCache *cache) {
  if (cache == nullptr) return;
  CSTPassCacheEntry *e = cache->first;
  while (e != nullptr) {
    CSTPassCacheEntry *next = e->next;
    CFRelease(e->keyword);
    CFRelease(e->value);
    std::free(e);
    e = next;
  }
  // The structure itself belongs to the caller. Resetting it leaves an empty cache that can be
  // filled or released again.
  cache->first = nullptr;
  cache->count = 0;
}

// ---- Expression machine ---------------------------------------------------------------------

Boolean CSTEvaluateExpression(const SInt32 *tokens, SInt32 length, const Boolean results[100]) {
  // The machine has an accumulator, a second operand and a stack. For "0 PUSH 1 2 OR POP AND" with
  // results true, false, true: 0 loads true, PUSH saves it, 1 loads false, 2 sets second to true,
  // OR gives true, POP brings the saved true back as second, and AND gives true.
  enum { kStackSize = 100 };
  // An expression without tokens yields the result of condition 0.
  Boolean accumulator = results[0];
  Boolean second = false;
  bool expectFirst = true;
  Boolean stack[kStackSize];
  int depth = 0;
  if (tokens == nullptr) return accumulator;
  // A negative or too large length means the full kCSTMaxTokens, so such an array must have that
  // many entries or end with IDENT_NONE.
  SInt32 limit = (length < 0 || length > kCSTMaxTokens) ? kCSTMaxTokens : length;
  for (SInt32 i = 0; i < limit; ++i) {
    SInt32 token = tokens[i];
    if (token == IDENT_NONE) break;
    if (token >= 0 && token <= 99) {
      if (expectFirst) {
        accumulator = results[token];
        expectFirst = false;
      } else {
        second = results[token];
      }
      continue;
    }
    // Negative tokens and those from 100 to 999 are neither condition indexes nor operators; one
    // of them makes the whole expression false.
    if (token < 0 || token <= 999) return false;
    switch (token) {
      case IDENT_AND:
        accumulator = accumulator && second;
        // The operand is used up. Another AND without a new operand would therefore give false,
        // while another OR would change nothing.
        second = false;
        break;
      case IDENT_OR:
        accumulator = accumulator || second;
        second = false;
        break;
      case IDENT_PUSH:
        // No rule list nests this deep; an expression that does is refused.
        if (depth >= kStackSize) return false;
        stack[depth++] = accumulator;
        // The next index starts a nested expression, so it must load the accumulator and not the
        // second operand.
        expectFirst = true;
        break;
      case IDENT_POP:
        if (depth > 0) second = stack[--depth];
        break;
      case IDENT_NOT:
        // NOT acts on the accumulator alone. To negate a right-hand operand it has to be nested,
        // as in "0 PUSH 1 NOT POP AND" for condition 0 and not condition 1.
        accumulator = !accumulator;
        break;
      default:
        break;
    }
  }
  return accumulator;
}

// ---- Readers ------------------------------------------------------------------------------------

CFStringRef cfGetPpdSelection(PMPrintSession session, CFStringRef keyword) {
  ppd_file_t *ppd = nullptr;
  if (session == nullptr || keyword == nullptr) return nullptr;
  GetPPDReference(session, &ppd);
  std::string key;
  if (ppd == nullptr || !tessaro::ToUTF8(keyword, &key) || key.empty() || key.size() > 41) return nullptr;
  ppd_option_t *option = ppdFindOption(ppd, key.c_str());
  if (option == nullptr) return nullptr;
  ppd_choice_t *marked = ppdFindMarkedChoice(ppd, key.c_str());
  // An option without a marked choice reports the PPD's default choice. Either way the caller gets
  // a new string.
  return NewString(marked != nullptr ? marked->choice : option->defchoice);
}

SInt32 GetMediaTypeFromTrayListArgument(PMPrintSession session, CFStringRef name, CFStringRef *value) {
  if (session == nullptr || name == nullptr || value == nullptr) return -1;
  CFMutableStringRef keyword = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (keyword == nullptr) return -1;
  // The prefix goes before the name, so the name "MediaType" asks for "MediaType-MediaType".
  CFStringAppend(keyword, CFSTR("MediaType-"));
  CFStringAppend(keyword, name);
  CFStringRef media = nullptr;
  OSStatus status = MyTicketGetTrayMediaType(session, keyword, &media);
  CFRelease(keyword);
  if (status != 0 || media == nullptr) return -1;
  *value = media;
  return 0;
}

CFStringRef GetPaperNameByStandardTicketArgument(Boolean *mustRelease, PMPrintSession session) {
  // Cleared first, so that each early return of null leaves the caller nothing to release.
  if (mustRelease) *mustRelease = false;
  if (PDECoreStoreContextGetArgument(session) == nullptr) return nullptr;
  CFStringRef paperName = nullptr;
  Boolean releaseName = false;
  if (GetDocumentPaperName(session, &paperName, &releaseName) != 0 || paperName == nullptr) return nullptr;
  PMRect rect = {};
  SInt32 orientation = 0;
  ppd_file_t *ppd = PPDOf(session);
  // The context's "PageSize" record of the sheet preview is used here once
  // the sheet preview exists; until then a record is made for this call.
  PPDUIOption pageSize;
  std::memset(&pageSize, 0, sizeof pageSize);
  CFStringRef result = nullptr;
  // The setup comes last in this chain, so the option record is filled only when the rectangle,
  // orientation and PPD are all there, and ClearPPDUIOption below runs only for a filled record.
  if (GetDocumentPaperRect(session, &rect) == 0 && GetDocumentOrientation(session, &orientation) == 0 &&
      ppd != nullptr && SetupPPDUIOption(&pageSize, ppd, "PageSize", session)) {
    SetupPPDPageSize(&pageSize, ppd);
    // When the document is fitted to the page, the destination paper counts instead of the
    // document's own. A name without a matching PPD key is used as it is.
    if (IsDocumentUseFitToPage(session)) {
      CFStringRef destination = nullptr;
      if (GetDestinationPaperName(session, &destination) == 0 && destination != nullptr) {
        CFStringRef key = PPDUIOptionAliasToKey(&pageSize, destination);
        result = CFStringCreateCopy(kCFAllocatorDefault, key != nullptr ? key : destination);
      }
    }
    CFStringRef choice = nullptr;
    // Without a destination paper, the PPD size matching the rectangle and orientation wins, then
    // the document's own paper name if it is an allowed custom size, then the PPD default.
    if (result == nullptr) {
      if (PPDPaperSizeFindAdjustedPMRect(&pageSize, &rect, orientation, &choice) && choice != nullptr)
        result = CFStringCreateCopy(kCFAllocatorDefault, choice);
      else if (IsCustomPaperSizeWithinRange(session, &rect, orientation))
        result = CFStringCreateCopy(kCFAllocatorDefault, paperName);
      else if (CFStringRef fallback = PPDUIOptionGetDefaultKey(&pageSize))
        result = CFStringCreateCopy(kCFAllocatorDefault, fallback);
    }
    // The result is a copy in every branch, so it outlives the record cleared here and the paper
    // name released below.
    ClearPPDUIOption(&pageSize);
  }
  if (releaseName) CFRelease(paperName);
  if (result != nullptr && mustRelease) *mustRelease = true;
  return result;
}

}  // extern "C"
