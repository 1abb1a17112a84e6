// The profile manager's fixed rules: conditions and actions of a fixed
// vocabulary, listed by the model's customization list.
#include <stdlib.h>
#include <string.h>

#include "core/pde_core.h"
#include "imaging_plugin.h"
#include "profile_manager.h"
#include "text/localized_format.h"
#include "util/util.h"

namespace {

// Decides which profile manager controls are greyed out, which are limited for focus and which
// hint is shown, from a list of rules in a dictionary. Profile1MDlg_InitFixedCSTContext turns rule
// names into numeric codes through two tables and keeps them in d->rules;
// Profile1MDlg_ApplyFixedConstraints then tests the conditions in list order and runs the actions
// of those that hold. Actions disable controls but do not enable them, and the first limit holds
// back later ones, so Profile1MDlg_ClearFixedConstraints has to run before a fresh pass.
// Profile1MDlg_IsFocusLimited answers from what the last pass left in d->rules.
typedef Boolean (*CheckProc)(Profile1MDlgData *d);
typedef void (*ActionProc)(Profile1MDlgData *d);

ControlRef Ctl(Profile1MDlgData *d, SInt32 id) { return Profile1MDlgControl(d, id); }

// Counts the rows at the top level of the list, whatever their state; a missing control gives 0.
ItemCount Rows(Profile1MDlgData *d, SInt32 list) {
  ItemCount n = 0;
  if (ControlRef c = Ctl(d, list)) GetDataBrowserItemCount(c, kDataBrowserNoItem, false, kDataBrowserItemAnyState, &n);
  return n;
}

// Brings the record up to date from its control before reading it. The result is borrowed from the
// record, so callers must not release it, and it is an empty string rather than null when there is
// no record or text.
CFStringRef FieldText(Profile1MDlgData *d, SInt32 id) {
  PDEControlData *r = Profile1MDlgGetRecord(d, id);
  if (r && r->control) PDEControlDataUpdateSetting(r);
  return r && r->text ? r->text : CFSTR("");
}

bool Empty(CFStringRef s) { return !s || CFStringGetLength(s) == 0; }

// A registered entry of the user's own (not from the printer) is selected.
bool UserEntrySelected(Profile1MDlgData *d) {
  // Only the device origin is excluded, so an entry with kProfileOriginNone also counts as the
  // user's own.
  UserProfile *e = Profile1MDlgSelectedDriverEntry(d);
  return e && e->origin != kProfileOriginDevice;
}

Boolean CheckNone(Profile1MDlgData *) { return true; }
Boolean Check001(Profile1MDlgData *d) { return Profile1MDlgSelectedRow(d, kProfileUsableList) == 0; }
Boolean Check002(Profile1MDlgData *d) { return Profile1MDlgSelectedRow(d, kProfileDriverList) == 0; }
// Compares the rows on screen, not the table behind them, with the table's capacity.
Boolean Check003(Profile1MDlgData *d) { return Rows(d, kProfileDriverList) == kProfileTableMax; }
// The counterpart of UserEntrySelected: with an entry selected exactly one of the two holds, with
// none selected both are false.
Boolean Check004(Profile1MDlgData *d) {
  UserProfile *e = Profile1MDlgSelectedDriverEntry(d);
  return e && e->origin == kProfileOriginDevice;
}
// Holds when the location popup offers no real choice. A missing popup or menu counts as no
// choice; otherwise one enabled item out of three gives 1 and true, two enabled items give 2 and
// false.
Boolean Check005(Profile1MDlgData *d) {
  ControlRef popup = Ctl(d, kProfileLocationPopup);
  MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
  if (!menu) return true;
  int enabled = 0;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) enabled += IsMenuItemEnabled(menu, i) ? 1 : 0;
  return enabled <= 1;
}
// Looks for another driver entry with the typed file name, ignoring case. The selected entry is
// left out by address, so its own name is no duplicate; this works only while the selected pointer
// lies in the same table. An empty field is left to Check007.
Boolean Check006(Profile1MDlgData *d) {
  CFStringRef text = FieldText(d, kProfileFileNameField);
  if (Empty(text)) return false;
  UserProfileTable *t = Profile1MDlgGetDriverProfileTable(d);
  UserProfile *selected = Profile1MDlgSelectedDriverEntry(d);
  for (SInt32 i = 0; i < UserProfileTableGetCount(t); ++i)
    if (&t->items[i] != selected && CFStringCompare(t->items[i].fileName, text, kCFCompareCaseInsensitive) == 0)
      return true;
  return false;
}
Boolean Check007(Profile1MDlgData *d) { return UserEntrySelected(d) && Empty(FieldText(d, kProfileFileNameField)); }
Boolean Check008(Profile1MDlgData *d) {
  if (!UserEntrySelected(d)) return false;
  CFStringRef text = FieldText(d, kProfileFileNameField);
  // Focus is part of the condition, so the same text stops matching once the user moves to another
  // control.
  return d->focus && d->focus == Ctl(d, kProfileFileNameField) && !Empty(text);
}
Boolean Check009(Profile1MDlgData *d) { return UserEntrySelected(d) && Empty(FieldText(d, kProfileNameField)); }
Boolean Check010(Profile1MDlgData *d) {
  if (!UserEntrySelected(d)) return false;
  // Called for its effect alone: the record must hold the field's current text before
  // PDEControlDataCheckTextEx examines it.
  FieldText(d, kProfileNameField);
  return PDEControlDataCheckTextEx(Profile1MDlgGetRecord(d, kProfileNameField), nullptr, nullptr, nullptr, nullptr) != 0;
}
// Compares with the usable table through an exact match, unlike Check006, which ignores case:
// "A.icc" against "a.icc" satisfies Check006 but not this one. It does not depend on what is
// selected.
Boolean Check011(Profile1MDlgData *d) {
  CFStringRef text = FieldText(d, kProfileFileNameField);
  if (Empty(text)) return false;
  UserProfileTable *t = Profile1MDlgGetUsableProfileTable(d);
  return t && UserProfileTableFindFileName(t, 0, text) >= 0;
}
Boolean Check012(Profile1MDlgData *d) {
  if (!UserEntrySelected(d)) return false;
  // As in Check010, the record is refreshed first and the returned text is not needed.
  FieldText(d, kProfileFileNameField);
  return PDEControlDataCheckTextEx(Profile1MDlgGetRecord(d, kProfileFileNameField), nullptr, nullptr, nullptr,
                                   nullptr) != 0;
}

// A row's code must equal its position plus one, because the code is used as an index after
// parsing.
struct Condition {
  SInt32 code;
  const char *name;
  CheckProc check;
};
// Codes run one ahead of the names: "Condition_007" has code 8 and sits at index 7. A new row goes
// at the end, and the upper limit of 13 in Profile1MDlg_ApplyFixedConstraints has to grow with it.
const Condition kProfile1MConditionKeyTable[] = {
    {1, "Condition_None", CheckNone}, {2, "Condition_001", Check001},  {3, "Condition_002", Check002},
    {4, "Condition_003", Check003},   {5, "Condition_004", Check004},  {6, "Condition_005", Check005},
    {7, "Condition_006", Check006},   {8, "Condition_007", Check007},  {9, "Condition_008", Check008},
    {10, "Condition_009", Check009},  {11, "Condition_010", Check010}, {12, "Condition_011", Check011},
    {13, "Condition_012", Check012},
};

// Ids without a control in the dialog are skipped. An id passed here must also be in the list in
// Profile1MDlg_ClearFixedConstraints, or its control stays disabled after the rule no longer
// holds.
void Disable(Profile1MDlgData *d, std::initializer_list<SInt32> ids) {
  for (SInt32 id : ids)
    if (ControlRef c = Ctl(d, id)) DisableControl(c);
}

void GrayOut007(Profile1MDlgData *d) { Disable(d, {kProfileFileNameLabel, kProfileFileNameField, kProfileChooseButton}); }
void GrayOut008(Profile1MDlgData *d) { Disable(d, {kProfileNameLabel, kProfileNameField}); }
void GrayOut009(Profile1MDlgData *d) { Disable(d, {kProfileLocationLabel, kProfileLocationPopup}); }

// The minimum and maximum length of a field's input rules, 0 and 0 without.
void Lengths(Profile1MDlgData *d, SInt32 field, SInt32 out[2]) {
  PDEControlData *r = Profile1MDlgGetRecord(d, field);
  out[0] = r && r->textRules ? r->textRules->MinLength : 0;
  out[1] = r && r->textRules ? r->textRules->MaxLength : 0;
}

// The controls for which Profile1MDlg_IsFocusLimited answers true. The actions pass the length as
// a literal 8, which must follow any change here.
const SInt32 kLimitedList1[] = {kProfileKindPopup,  kProfileUsableList,     kProfileReadButton,        kProfileDriverList,
                                kProfileNewButton, kProfileRegisterButton, kProfileRegisterAllButton, kProfileOKButton};
// The same controls without the read button, so reading stays possible under these limits; the
// literal length is 7.
const SInt32 kLimitedList2[] = {kProfileKindPopup,      kProfileUsableList,        kProfileDriverList, kProfileNewButton,
                                kProfileRegisterButton, kProfileRegisterAllButton, kProfileOKButton};

// The localized text of key formatted with the numbers; a translation whose
// conversions do not fit them gives the key's own text.
CFStringRef CopyHintText(CFStringRef key, SInt32 argc, const SInt32 *args) {
  // Unused slots stay zero, and with argc 0 the loop does not touch args, which may then be null.
  MyFormatArgument a[2] = {};
  for (SInt32 i = 0; i < argc && i < 2; ++i) a[i] = {kMyFormatArgInteger, args[i], nullptr};
  return MyCreateLocalizedMessage(CFSTR("Localizable"), key, a, argc);
}

void Limit(Profile1MDlgData *d, const SInt32 *list, SInt32 count, CFStringRef key, SInt32 argc = 0,
           const SInt32 *args = nullptr) {
  FixedCSTContext &r = d->rules;
  if (r.focusLimited) return;  // the first limit of a pass holds
  r.focusLimited = true;
  // The pointer is stored without a copy, so list must outlive the pass; the two arrays above have
  // static storage.
  r.limitedControls = list;
  r.limitedCount = count;
  // The context owns its message, so an older one is released before the new copy takes its place.
  if (r.message) CFRelease(r.message);
  r.message = CopyHintText(key, argc, args);
}

// Shows a hint only if none is up, so the rule listed earlier wins. Profile1MDlg_ShowHint sets the
// flag tested here.
void Hint(Profile1MDlgData *d, CFStringRef key, SInt32 argc = 0, const SInt32 *args = nullptr) {
  if (!d->rules.hintShown) Profile1MDlg_ShowHint(d, key, argc, args);
}

struct Action {
  SInt32 code;
  const char *name;
  ActionProc run;
};
// The code minus one is the index here too, and the limit of 28 in
// Profile1MDlg_ApplyFixedConstraints is this table's length. "Hint_000" calls the default hint
// directly and so replaces a hint already shown, while the other hint actions give way to one.
const Action kProfile1MActionKeyTable[] = {
    {1, "GrayOut_001", [](Profile1MDlgData *d) { Disable(d, {kProfileUsableList}); }},
    {2, "GrayOut_002", [](Profile1MDlgData *d) { Disable(d, {kProfileDriverList}); }},
    {3, "GrayOut_003", [](Profile1MDlgData *d) { Disable(d, {kProfileRegisterButton, kProfileRegisterAllButton}); }},
    {4, "GrayOut_004", [](Profile1MDlgData *d) { Disable(d, {kProfileNewButton}); }},
    {5, "GrayOut_005", [](Profile1MDlgData *d) { Disable(d, {kProfileDeleteButton}); }},
    {6, "GrayOut_006",
     [](Profile1MDlgData *d) {
       // The group's label and field controls are disabled one by one as well, matching the way
       // they are enabled again.
       Disable(d, {kProfileEditGroup});
       GrayOut007(d);
       GrayOut008(d);
       GrayOut009(d);
     }},
    {7, "GrayOut_007", GrayOut007},
    {8, "GrayOut_008", GrayOut008},
    {9, "GrayOut_009", GrayOut009},
    {10, "GrayOut_010",
     [](Profile1MDlgData *d) {
       // The popup itself stays enabled; disabling the items other than the current one keeps the
       // user from switching kind.
       ControlRef popup = Ctl(d, kProfileKindPopup);
       MenuRef menu = popup ? GetControlPopupMenuHandle(popup) : nullptr;
       if (!menu) return;
       SInt32 current = GetControl32BitValue(popup);
       for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i)
         if (i != current) DisableMenuItem(menu, i);
     }},
    {11, "GrayOut_011", [](Profile1MDlgData *d) { Disable(d, {kProfileOKButton}); }},
    {12, "LimitFocus_001", [](Profile1MDlgData *d) { Limit(d, kLimitedList1, 8, CFSTR("ProfileHint_004")); }},
    {13, "LimitFocus_002", [](Profile1MDlgData *d) { Limit(d, kLimitedList1, 8, CFSTR("ProfileHint_005")); }},
    {14, "LimitFocus_003",
     [](Profile1MDlgData *d) {
       SInt32 n[2];
       // Fills n with minimum and maximum, in the order in which the message takes its two
       // numbers.
       Lengths(d, kProfileFileNameField, n);
       Limit(d, kLimitedList2, 7, CFSTR("ProfileHint_006"), 2, n);
     }},
    {15, "LimitFocus_004", [](Profile1MDlgData *d) { Limit(d, kLimitedList2, 7, CFSTR("ProfileHint_010")); }},
    {16, "LimitFocus_005", [](Profile1MDlgData *d) { Limit(d, kLimitedList2, 7, CFSTR("ProfileHint_011")); }},
    {17, "Hint_000", Profile1MDlg_ShowDefaultHint},
    {18, "Hint_001", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_001")); }},
    {19, "Hint_002",
     [](Profile1MDlgData *d) {
       const SInt32 size[1] = {kProfileTableMax};
       Hint(d, CFSTR("ProfileHint_002"), 1, size);
     }},
    {20, "Hint_003", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_003")); }},
    {21, "Hint_004", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_004")); }},
    {22, "Hint_005", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_005")); }},
    {23, "Hint_006",
     [](Profile1MDlgData *d) {
       SInt32 n[2];
       Lengths(d, kProfileFileNameField, n);
       Hint(d, CFSTR("ProfileHint_006"), 2, n);
     }},
    {24, "Hint_007", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_007")); }},
    {25, "Hint_008",
     [](Profile1MDlgData *d) {
       SInt32 n[2];
       Lengths(d, kProfileNameField, n);
       Hint(d, CFSTR("ProfileHint_008"), 2, n);
     }},
    {26, "Hint_009", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_009")); }},
    {27, "Hint_010", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_010")); }},
    {28, "Hint_011", [](Profile1MDlgData *d) { Hint(d, CFSTR("ProfileHint_011")); }},
};

// Finds a name in either table, ignoring case, and returns its code. Codes start at 1, so 0 is
// free to mean a null, a value that is not a string or an unknown name.
template <typename T>
SInt32 Lookup(const T &table, CFTypeRef name) {
  if (!name || CFGetTypeID(name) != CFStringGetTypeID()) return 0;
  for (const auto &row : table) {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, row.name, kCFStringEncodingUTF8);
    bool same = CFStringCompare(key, static_cast<CFStringRef>(name), kCFCompareCaseInsensitive) == 0;
    CFRelease(key);
    if (same) return row.code;
  }
  return 0;
}

}  // namespace

extern "C" {

Boolean Profile1MDlg_InitFixedCSTContext(Profile1MDlgData *d, CFDictionaryRef manage) {
  if (!d) return false;
  // Drops the rules of an earlier call. This reads the pointers in d->rules, so the structure must
  // be zeroed before the first call.
  Profile1MDlg_FreeFixedCSTContext(d);
  auto list = manage ? static_cast<CFArrayRef>(CFDictionaryGetValueWithType(manage, CFSTR("FixedCST"), kMyTypeCodeArray))
                     : nullptr;
  // No list is a valid setup: the call succeeds and later passes have no rules to run.
  if (!list || CFArrayGetCount(list) == 0) return true;
  CFIndex n = CFArrayGetCount(list);
  // Sized for the whole list; ruleCount tells how many slots are filled, since unusable elements
  // are skipped.
  d->rules.rules = static_cast<FixedCSTRule *>(calloc(static_cast<size_t>(n), sizeof(FixedCSTRule)));
  if (!d->rules.rules) return false;
  for (CFIndex i = 0; i < n; ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(list, i);
    if (!element || CFGetTypeID(element) != CFDictionaryGetTypeID()) continue;
    auto rule = static_cast<CFDictionaryRef>(element);
    SInt32 condition = Lookup(kProfile1MConditionKeyTable, CFDictionaryGetValue(rule, CFSTR("Condition")));
    auto actions = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(rule, CFSTR("Actions"), kMyTypeCodeArray));
    if (condition == 0 || !actions) continue;
    CFIndex count = CFArrayGetCount(actions);
    // At least one slot is requested, because calloc may return null for a size of zero and that
    // would look like a failed allocation.
    auto *codes = static_cast<SInt32 *>(calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(SInt32)));
    if (!codes) continue;
    SInt32 known = 0;
    // Unknown names are dropped and the rest move up: "GrayOut_001", an unknown name and
    // "Hint_003" give the codes 1 and 20, with known at 2.
    for (CFIndex a = 0; a < count; ++a)
      if (SInt32 code = Lookup(kProfile1MActionKeyTable, CFArrayGetValueAtIndex(actions, a))) codes[known++] = code;
    if (known == 0) {
      free(codes);
      continue;
    }
    // The rule takes over the codes array, which Profile1MDlg_FreeFixedCSTContext frees.
    d->rules.rules[d->rules.ruleCount++] = {condition, known, codes};
  }
  return true;
}

void Profile1MDlg_FreeFixedCSTContext(Profile1MDlgData *d) {
  if (!d) return;
  for (SInt32 i = 0; i < d->rules.ruleCount; ++i) free(d->rules.rules[i].actions);
  free(d->rules.rules);
  if (d->rules.message) CFRelease(d->rules.message);
  // Zeroed pointers and counts make a second call harmless and leave the context ready for another
  // init.
  memset(&d->rules, 0, sizeof d->rules);
}

void Profile1MDlg_ClearFixedConstraints(Profile1MDlgData *d) {
  if (!d) return;
  // Covers the controls that the GrayOut actions can disable, apart from the kind popup, whose
  // items are handled next.
  for (SInt32 id : {kProfileEditGroup, kProfileFileNameLabel, kProfileFileNameField, kProfileChooseButton,
                    kProfileNameLabel, kProfileNameField, kProfileLocationLabel, kProfileLocationPopup,
                    kProfileOKButton, kProfileUsableList, kProfileDriverList, kProfileNewButton,
                    kProfileDeleteButton, kProfileRegisterButton, kProfileRegisterAllButton})
    if (ControlRef c = Ctl(d, id)) EnableControl(c);
  if (ControlRef popup = Ctl(d, kProfileKindPopup))
    if (MenuRef menu = GetControlPopupMenuHandle(popup))
      for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) EnableMenuItem(menu, i);
  // Also resets hintShown, without which the next pass could not show a hint of its own.
  Profile1MDlg_HideHint(d);
  d->rules.focusLimited = false;
  d->rules.limitedControls = nullptr;
  d->rules.limitedCount = 0;
  if (d->rules.message) CFRelease(d->rules.message);
  d->rules.message = nullptr;
}

// Rule order matters, because it decides which limit and which hint take hold when several
// conditions are true.
void Profile1MDlg_ApplyFixedConstraints(Profile1MDlgData *d) {
  if (!d) return;
  for (SInt32 i = 0; i < d->rules.ruleCount; ++i) {
    const FixedCSTRule &rule = d->rules.rules[i];
    // The range test guards the index: code 8 selects row 7, which is Check007.
    if (rule.condition < 1 || rule.condition > 13) continue;
    if (!kProfile1MConditionKeyTable[rule.condition - 1].check(d)) continue;
    for (SInt32 a = 0; a < rule.actionCount; ++a)
      if (rule.actions[a] >= 1 && rule.actions[a] <= 28) kProfile1MActionKeyTable[rule.actions[a] - 1].run(d);
  }
}

// On true, message receives a borrowed string that lasts until the constraints are next cleared or
// freed; on false it is left untouched.
Boolean Profile1MDlg_IsFocusLimited(Profile1MDlgData *d, ControlRef control, CFStringRef *message) {
  if (!d || !control || !d->rules.focusLimited) return false;
  ControlID id = {0, 0};
  if (GetControlID(control, &id) != 0) return false;
  for (SInt32 i = 0; i < d->rules.limitedCount; ++i)
    if (d->rules.limitedControls[i] == id.id) {
      if (message) *message = d->rules.message;
      return true;
    }
  return false;
}

Boolean Profile1MDlg_IsHintShown(Profile1MDlgData *d) { return d && d->rules.hintShown; }

// Replaces any hint already shown; holding back later hints is left to the caller.
void Profile1MDlg_ShowHint(Profile1MDlgData *d, CFStringRef key, SInt32 argc, const SInt32 *args) {
  if (!d) return;
  if (ControlRef icon = Ctl(d, kProfileHintIcon)) ShowControl(icon);
  CFStringRef text = key ? CopyHintText(key, argc, args) : nullptr;
  if (ControlRef label = Ctl(d, kProfileHintText)) {
    SetControlData(label, kControlEntireControl, kControlStaticTextCFStringTag, sizeof(CFStringRef),
                   text ? &text : nullptr);
    // With no text the label gets an empty string, so that the previous hint does not remain
    // visible.
    if (!text) {
      CFStringRef empty = CFSTR("");
      SetControlData(label, kControlEntireControl, kControlStaticTextCFStringTag, sizeof(CFStringRef), &empty);
    }
    Draw1Control(label);
    ShowControl(label);
  }
  if (text) CFRelease(text);
  // Set even when the dialog lacks the hint controls, so later hints in the pass are held back all
  // the same.
  d->rules.hintShown = true;
}

void Profile1MDlg_ShowDefaultHint(Profile1MDlgData *d) { Profile1MDlg_ShowHint(d, CFSTR("ProfileHint_000"), 0, nullptr); }

// Hides the controls but leaves the old text in the label; the next Profile1MDlg_ShowHint replaces
// it.
void Profile1MDlg_HideHint(Profile1MDlgData *d) {
  if (!d) return;
  if (ControlRef icon = Ctl(d, kProfileHintIcon)) HideControl(icon);
  if (ControlRef label = Ctl(d, kProfileHintText)) HideControl(label);
  d->rules.hintShown = false;
}

}  // extern "C"
