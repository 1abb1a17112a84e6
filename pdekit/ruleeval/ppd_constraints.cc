// The PPD's UIConstraints: the context's copy, the constraints of a pane,
// the constraint pass, and enabling / disabling the controls of a pane.
#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/pde_core.h"
#include "ruleeval_internal.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"

namespace ruleeval {
namespace {

// The constraints part's record in the core's context: the copy the core
// made when the panel was embedded, the copy in use (that one, or one a
// caller initialized for the session), and the pane lists handed out.
struct ContextConstraints {
  // Filled by ConstraintsEmbed and freed by ConstraintsFinalize. The zero start matters, because
  // the first fill frees whatever pointer it finds here.
  UIConstraintsPPDCopy own = {0, nullptr};
  // Borrowed, not owned: it points at own or at a struct of a caller, which has to stay in place
  // until UIConstraintsPPDFinalize clears this pointer.
  UIConstraintsPPDCopy *copy = nullptr;
  // Plain pointers for the record. The arrays belong to the callers, so clearing or destroying
  // this vector frees none of them.
  std::vector<PPDUIConstraint *> paneLists;
};

// NULL when the session has no such record; the callers test for that and then do without the
// context.
ContextConstraints *Find(PMPrintSession session) {
  return static_cast<ContextConstraints *>(PDECoreGetPartRecordArgument(session, kPDECorePartConstraints));
}

// Cuts text longer than 40 bytes and still ends it with a NUL. A NULL source becomes "", which for
// choice2 means the whole option.
void CopyKeyword(char (&to)[kPPDConstraintKeywordSize], const char *from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// Exact, case-sensitive match. An empty keyword matches nothing, since the loop stops at the first
// empty row before comparing.
bool IsPaneKeyword(const _KEYTABLE_UICST_PPD rows[], const char *keyword) {
  // The rows end with an empty keyword; the bound only guards a table that forgot it.
  enum { kRowLimit = 10000 };
  for (SInt32 i = 0; rows != nullptr && i < kRowLimit && rows[i].keyword[0] != '\0'; ++i)
    if (std::strncmp(rows[i].keyword, keyword, kKeyTableKeywordSize) == 0) return true;
  return false;
}

// The status of the lookup is ignored; the pointer starts as NULL, and callers test the pointer
// instead.
ppd_file_t *PPDOf(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  if (session) GetPPDReference(session, &ppd);
  return ppd;
}

// NULL equals nothing here, not even another NULL, so a missing ticket value cannot pass for a
// match.
bool SameString(CFStringRef a, CFStringRef b) {
  return a != nullptr && b != nullptr && CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// Reads the state of the control itself, so it has to be called after the step that may disable
// the control. While the control is enabled its followers are left alone.
void DisableRelatedOf(WindowRef window, OSType signature, const ControlTableRow *row,
                      const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount) {
  if (row == nullptr) return;
  const _KEYTABLE_UICST_PPD *keyRow = FindKeyRowByID(keyRows, keyCount, row->controlID);
  if (keyRow == nullptr) return;
  ControlRef control = FindControl(window, signature, row->controlID);
  if (control == nullptr || IsControlEnabled(control)) return;
  DisableRelated(window, signature, keyRow);
}

// Asks for the icon first, so an item without one costs no redraw. Callers that work through a
// whole menu pass redraw as false and draw once at the end.
void RemoveItemIcon(MenuRef menu, MenuItemIndex item, bool redraw, ControlRef popup) {
  UInt8 type = kMenuNoIcon;
  Handle icon = nullptr;
  if (GetMenuItemIconHandle(menu, item, &type, &icon) == noErr && type != kMenuNoIcon) {
    SetMenuItemIconHandle(menu, item, kMenuNoIcon, nullptr);
    if (redraw) Draw1Control(popup);
  }
}

// New string: the ticket's value of the row's keyword; NULL when none.
CFStringRef CopyTicketValue(PMPrintSession session, CFStringRef keyword) {
  CFStringRef value = nullptr;
  if (keyword == nullptr || PDECustomGetJobTicketPPDDict(session, keyword, &value) != 0 || value == nullptr)
    return nullptr;
  // The caller owns this copy and releases it. Having its own string, it can go on comparing after
  // WriteTicket has changed the ticket.
  return CFStringCreateCopy(kCFAllocatorDefault, value);
}

// Pop-up or radio group: takes the items of choice2 away (all choices that
// convert to it when the option is converted).
void TakeChoiceAway(ControlRef control, OSType kind, const ControlTableRow *row, CFStringRef taken,
                    PMPrintSession session) {
  // The callers have checked that option and key are set; neither is tested again here.
  const PPDUIOption *option = row->option;
  bool converted = MyTicketIsConvertedKey(session, row->key);
  // Choice i of the option is item i + 1 of the control, so the menu or group has to list the
  // choices in the option's order. A match at i = 2 disables item 3.
  for (SInt32 i = 0; i < option->itemCount && CountItems(control, kind) > 0; ++i) {
    CFStringRef choice = option->items[i].choice;
    CFStringRef compared = choice;
    // For a converted key the rule text is the shared value, so each choice is translated before
    // comparing. A choice without a translation is compared under its own name.
    if (converted) {
      if (CFStringRef value = MyTicketGetConvertedSetting(session, row->key, choice, kPDEConvertedValue))
        compared = value;
    }
    if (!SameString(compared, taken)) continue;
    DisableItem(control, kind, i + 1);
    CFStringRef current = CopyTicketValue(session, row->key);
    // Without a ticket value there is no selection to correct. The loop ends here, which also
    // skips the check for a single remaining choice.
    if (current == nullptr) break;
    // The ticket may hold the choice's own keyword or the shared value; either one means that the
    // selection has just been taken away.
    if (SameString(current, choice) || SameString(current, taken)) {
      // Has to follow DisableItem, or the search could return the item that is being taken away.
      SInt32 first = FirstEnabledItem(control, kind);
      if (first > 0) {
        SetControl32BitValue(control, first);
      } else {
        // Nothing is left to choose: the control falls back to item 1 and is greyed out.
        SetControl32BitValue(control, 1);
        DisableControl(control);
      }
      // Written at once, so the next turn of the loop for a converted key reads the new selection
      // and not the one just removed.
      WriteTicket(row, control, session);
    }
    CFRelease(current);
    // Of two choices one is now gone, for example, so the control offers no choice any more. Its
    // followers are left to the caller, which runs DisableRelatedOf afterwards.
    if (CountEnabledItems(control, kind) == 1) DisableControl(control);
    // An unconverted choice matches once. A converted key goes on, because several choices can
    // share the value.
    if (!converted) break;
  }
}

}  // namespace
}  // namespace ruleeval

using namespace ruleeval;

extern "C" {

// ---- The context's copy ----------------------------------------------------------------------

OSStatus UIConstraintsPPDInitializeArgument(UIConstraintsPPDCopy *copy, PMPrintSession session) {
  // Precondition: the struct is zeroed or was filled here before, because its old array is freed
  // first.
  if (copy == nullptr) return 0;
  std::free(copy->constraints);
  copy->constraints = nullptr;
  copy->count = 0;
  ppd_file_t *ppd = PPDOf(session);
  if (ppd != nullptr && ppd->num_consts > 0 && ppd->consts != nullptr) {
    // When this allocation fails the copy stays empty and the function still returns 0, so callers
    // learn of it through count.
    auto *list = static_cast<PPDUIConstraint *>(std::calloc(static_cast<size_t>(ppd->num_consts),
                                                            sizeof(PPDUIConstraint)));
    if (list != nullptr) {
      // The texts are copied out of the PPD, so the list does not point into the PPD's memory.
      for (int i = 0; i < ppd->num_consts; ++i) {
        CopyKeyword(list[i].option1, ppd->consts[i].option1);
        CopyKeyword(list[i].choice1, ppd->consts[i].choice1);
        CopyKeyword(list[i].option2, ppd->consts[i].option2);
        CopyKeyword(list[i].choice2, ppd->consts[i].choice2);
      }
      copy->constraints = list;
      // Set together with the pointer, so a count above 0 implies an array.
      copy->count = ppd->num_consts;
    }
  }
  // An empty copy is put in use as well, which replaces an earlier one. The record keeps the
  // address of the struct, not a duplicate.
  if (ContextConstraints *entry = Find(session)) entry->copy = copy;
  return 0;
}

OSStatus UIConstraintsPPDFinalize(UIConstraintsPPDCopy *copy) {
  if (copy == nullptr) return 0;
  // No session is passed in, so every context slot is searched for records that still point at
  // this struct. They are cleared before the array is freed. A context's own copy comes back into
  // use at its next embedding.
  for (SInt32 i = 0; i < kPDECoreContextMax; ++i) {
    auto *entry =
        static_cast<ContextConstraints *>(PDECoreGetPartRecord(PDECoreGetContextByIndex(i), kPDECorePartConstraints));
    if (entry != nullptr && entry->copy == copy) entry->copy = nullptr;
  }
  std::free(copy->constraints);
  copy->constraints = nullptr;
  copy->count = 0;
  return 0;
}

// ---- Pane lists ----------------------------------------------------------------------------------

PPDUIConstraint *CreateUIConstrainstPPDListForEveryUserPaneArgument(const _KEYTABLE_UICST_PPD rows[],
                                                                    SInt32 *count, PMPrintSession session) {
  // Cleared before the checks, so each early return leaves a count of 0 beside the NULL result.
  if (count) *count = 0;
  if (rows == nullptr || count == nullptr) return nullptr;
  ContextConstraints *entry = Find(session);
  if (entry == nullptr || entry->copy == nullptr || entry->copy->constraints == nullptr) return nullptr;
  const UIConstraintsPPDCopy &copy = *entry->copy;
  // The limit applies to the constraints read, not to those chosen: with 5000 in the copy, the
  // last 904 are not looked at.
  SInt32 examined = copy.count < kPPDConstraintPaneMax ? copy.count : kPPDConstraintPaneMax;
  std::vector<PPDUIConstraint> chosen;
  for (SInt32 i = 0; i < examined; ++i) {
    const PPDUIConstraint &c = copy.constraints[i];
    if (IsPaneKeyword(rows, c.option1) || IsPaneKeyword(rows, c.option2)) chosen.push_back(c);
  }
  if (chosen.empty()) return nullptr;
  // Taken from malloc because the caller hands the array to free(). The entries are plain
  // character arrays, so a byte copy is enough.
  auto *list = static_cast<PPDUIConstraint *>(std::malloc(chosen.size() * sizeof(PPDUIConstraint)));
  if (list == nullptr) return nullptr;
  std::memcpy(list, chosen.data(), chosen.size() * sizeof(PPDUIConstraint));
  entry->paneLists.push_back(list);
  *count = static_cast<SInt32>(chosen.size());
  return list;
}

OSStatus ReleaseUIConstrainstPPDListForEveryUserPaneArgument(PMPrintSession session) {
  // Drops the pointers without freeing them; arrays that callers still hold stay valid.
  if (ContextConstraints *entry = Find(session)) entry->paneLists.clear();
  return 0;
}

// ---- Enabling ---------------------------------------------------------------------------------------

void vRappedEnableAllMenuItems(ControlRef popup) {
  if (popup == nullptr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  if (menu == nullptr) return;
  UInt16 n = CountMenuItems(menu);
  // Menu items count from 1. The icons go without a redraw per item, and the one draw after the
  // loop shows the result.
  for (UInt16 i = 1; i <= n; ++i) {
    EnableMenuItem(menu, i);
    RemoveItemIcon(menu, i, false, popup);
  }
  Draw1Control(popup);
}

void UIConstraintsPPDDisableRelatedControl(WindowRef window, const ControlTableRow *row,
                                           const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount) {
  // This entry point has no session parameter, so the signature is asked for with NULL.
  DisableRelatedOf(window, PanelSignature(nullptr), row, keyRows, keyCount);
}

void UIConstraintsPPDEnableAllControlsArgument(ControlTableRow rows[], SInt32 rowCount, WindowRef window,
                                               const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                               PMPrintSession session, const CSTHintArea *hint) {
  OSType signature = PanelSignature(session);
  for (SInt32 i = 0; rows != nullptr && i < rowCount; ++i) {
    const ControlTableRow &row = rows[i];
    // Icon rows have no state to reset; the constraint pass leaves them out too.
    if (row.kind == kControlKindIcon) continue;
    ControlRef control = FindControl(window, signature, row.controlID);
    if (control == nullptr) continue;
    // Both the row and the real control have to be pop-ups. A pop-up row whose control is of
    // another kind reaches the last branch and is simply enabled.
    if (row.kind == kControlKindPopupButton && KindOf(control) == kControlKindPopupButton) {
      MenuRef menu = GetControlPopupMenuHandle(control);
      // A pop-up without a menu counts as 0 items and keeps its present state.
      UInt16 items = menu ? CountMenuItems(menu) : 0;
      if (items == 1) {
        // Nothing to choose: the pop-up is greyed out (what follows it below).
        DisableControl(control);
        RemoveItemIcon(menu, 1, true, control);
      } else if (items > 1) {
        EnableControl(control);
        vRappedEnableAllMenuItems(control);
      }
    } else if (row.kind == kControlKindRadioGroup) {
      SInt32 buttons = CountItems(control, kControlKindRadioGroup);
      for (SInt32 j = 1; j <= buttons; ++j) {
        ControlRef button = nullptr;
        // The buttons are enabled one by one in addition to the group, as single buttons can be
        // disabled separately.
        if (GetIndexedSubControl(control, static_cast<UInt16>(j), &button) == noErr) EnableControl(button);
      }
      EnableControl(control);
    } else {
      EnableControl(control);
    }
  }
  // The followers of single-choice pop-ups are greyed out once every row is
  // enabled, so a follower listed after its pop-up stays greyed out too.
  for (SInt32 i = 0; rows != nullptr && i < rowCount; ++i) {
    if (rows[i].kind != kControlKindPopupButton) continue;
    ControlRef control = FindControl(window, signature, rows[i].controlID);
    if (KindOf(control) != kControlKindPopupButton) continue;
    MenuRef menu = GetControlPopupMenuHandle(control);
    if (menu != nullptr && CountMenuItems(menu) == 1) DisableRelatedOf(window, signature, &rows[i], keyRows, keyCount);
  }
  // The hint is hidden first, so it stays hidden when HINT_000 has no translation.
  PDECoreCSTHelpDisplayArgument(nullptr, session, hint);
  if (CFStringRef text = CSTCopyHintMessage(0)) {
    PDECoreCSTHelpDisplayArgument(text, session, hint);
    CFRelease(text);
  }
}

// ---- The constraint pass ---------------------------------------------------------------------------

void UIConstraintsPPDDisableSingleControlOrItemArgument(WindowRef window, const ControlTableRow *row,
                                                        ppd_file_t *ppd, const PPDUIConstraint *constraint,
                                                        PMPrintSession session) {
  if (row == nullptr || constraint == nullptr || row->kind == kControlKindIcon) return;
  ControlRef control = FindControl(window, PanelSignature(session), row->controlID);
  if (control == nullptr) return;
  // An empty choice2 takes the whole option, so no text is made and the control itself is
  // disabled.
  bool whole = constraint->choice2[0] == '\0';
  CFStringRef taken = whole ? nullptr : NewString(constraint->choice2);
  // If the text cannot be created the control is left as it was, rather than treated as a
  // whole-option constraint.
  if (!whole && taken == nullptr) return;
  switch (row->kind) {
    case kControlKindPopupButton:
      if (whole) {
        DisableControl(control);
      } else if (row->option != nullptr && ppd != nullptr && row->key != nullptr &&
                 GetControlPopupMenuHandle(control) != nullptr) {
        TakeChoiceAway(control, kControlKindPopupButton, row, taken, session);
      }
      break;
    case kControlKindRadioGroup:
      if (whole) {
        DisableControl(control);
      } else if (row->option != nullptr && ppd != nullptr && row->key != nullptr) {
        TakeChoiceAway(control, kControlKindRadioGroup, row, taken, session);
      }
      break;
    case kControlKindCheckBox:
      if (!whole && row->option != nullptr && row->key != nullptr) {
        for (SInt32 k = 0; k < row->option->itemCount; ++k) {
          if (!SameString(row->option->items[k].choice, taken)) continue;
          CFStringRef current = CopyTicketValue(session, row->key);
          // The choice index k doubles as the box value. If the taken choice is item 1, the ticket
          // holds it and the box is 1, then the box goes to 0 and the ticket is written. Ticket
          // and box both have to agree before anything is changed.
          if (SameString(current, taken) && GetControl32BitValue(control) == k) {
            SetControl32BitValue(control, k != 0 ? 0 : 1);
            WriteTicket(row, control, session);
          }
          if (current) CFRelease(current);
          break;
        }
      }
      // A check box has two states; with one of them taken away there is nothing left to switch,
      // so it is greyed out even when its value did not change.
      DisableControl(control);
      break;
    default:
      DisableControl(control);
      break;
  }
  if (taken) CFRelease(taken);
}

OSStatus UpdateUIConstraintsPPDImplementArgument(ControlTableRow rows[], SInt32 rowCount,
                                                 const PPDUIConstraint constraints[], SInt32 count,
                                                 const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount,
                                                 WindowRef window, PMPrintSession session, CSTPassCache *cache) {
  ppd_file_t *ppd = PPDOf(session);
  // Constraints are tested against the PPD's options, so without a PPD the pane keeps its state.
  if (ppd == nullptr || constraints == nullptr) return 0;
  OSType signature = PanelSignature(session);
  for (SInt32 i = 0; i < count; ++i) {
    const PPDUIConstraint &c = constraints[i];
    char option1[kPPDConstraintKeywordSize];
    CopyKeyword(option1, c.option1);
    PPDUIOption option;
    std::memset(&option, 0, sizeof option);
    // Option1 could not be set up from the PPD, so this constraint is passed over.
    if (!SetupPPDUIOption(&option, ppd, option1, session)) continue;
    // Collation is read from the print settings: true selects index 1 when the option has a second
    // choice, otherwise index 0. This index counts only if no text value is found below.
    if (std::strcmp(option1, "Collate") == 0) {
      PMTicketRef settings = nullptr;
      Boolean collate = false;
      if (GetTicket(session, kPDEPrintSettingsTicketName, &settings) == 0 &&
          PMTicketGetBoolean(settings, kPMCopyCollateKey, &collate) == 0)
        option.currentIndex = static_cast<SInt16>(collate && option.itemCount > 1 ? 1 : 0);
    }
    CFStringRef name = NewString(option1);
    CFStringRef value = name ? CopyPassTextValue(session, name, cache, true) : nullptr;
    CFStringRef compared = nullptr;
    if (value != nullptr) {
      compared = value;
      if (MyTicketIsConvertedKey(session, name)) {
        if (CFStringRef converted = MyTicketGetConvertedSetting(session, name, value, kPDEConvertedValue))
          compared = converted;
      }
    } else {
      // No text value was found, so the option's current choice stands in for it.
      compared = PPDUIOptionIndexToKey(&option, option.currentIndex);
    }
    // Compared before the releases below, because compared may point at value or at a string
    // inside option.
    bool applies = SameKeyword(compared, c.choice1);
    if (value) CFRelease(value);
    if (name) CFRelease(name);
    ClearPPDUIOption(&option);
    if (!applies) continue;
    for (SInt32 r = 0; rows != nullptr && r < rowCount; ++r) {
      // Only option2's control is touched. The opposite direction takes effect only if the list
      // holds an entry for it.
      if (!SameKeyword(rows[r].key, c.option2)) continue;
      UIConstraintsPPDDisableSingleControlOrItemArgument(window, &rows[r], ppd, &c, session);
      // Has to come after the step above. If merely one item was taken and the control is still
      // enabled, its followers stay as they are.
      DisableRelatedOf(window, signature, &rows[r], keyRows, keyCount);
      break;
    }
  }
  return 0;
}

OSStatus UpdateUIConstraintsPPDArgument(ControlTableRow rows[], SInt32 rowCount,
                                        const PPDUIConstraint constraints[], SInt32 count,
                                        const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                        PMPrintSession session) {
  // Lives for this one pass. Callers that want to share values between passes use the Implement
  // variant with their own cache.
  CSTPassCache cache = {};
  UpdateUIConstraintsPPDImplementArgument(rows, rowCount, constraints, count, keyRows, keyCount, window, session,
                                          &cache);
  CSTPassCacheRelease(&cache);
  return 0;
}

}  // extern "C"

namespace {

OSStatus ConstraintsInitialize(PDECoreContext *, void **record) {
  *record = new (std::nothrow) ContextConstraints();
  // The nothrow new yields NULL on failure, which is reported as memFullErr instead of an
  // exception.
  return *record ? 0 : memFullErr;
}

// The copy is made again at every embedding, from the session's PPD.
OSStatus ConstraintsEmbed(PDECoreContext *context, void *record) {
  auto *entry = static_cast<ContextConstraints *>(record);
  // Also puts own back in use for the session, in place of a copy that a caller had set.
  return UIConstraintsPPDInitializeArgument(&entry->own, context->session);
}

void ConstraintsFinalize(PDECoreContext *, void *record) {
  auto *entry = static_cast<ContextConstraints *>(record);
  // Only the array of own is freed. A caller's copy and the pane lists handed out belong to others
  // and are left alone.
  std::free(entry->own.constraints);
  delete entry;
}

}  // namespace

extern "C" const PDECorePartOps kUIConstraintsPart = {"constraints", ConstraintsInitialize, ConstraintsEmbed, nullptr,
                                                      nullptr,       ConstraintsFinalize};
