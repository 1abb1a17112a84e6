// The actions of rules that hold: value changes, greying out, taking
// choices away, hints and error alerts.
#include <cups/ppd.h>

#include <cstring>
#include <string>

#include "controls/control_utils.h"
#include "core/nib_helpers.h"
#include "dialogs/alerts.h"
#include "ruleeval_internal.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "text/localized_format.h"

namespace ruleeval {
namespace {

// Bounded by the field size, so a field filled to its last byte without a NUL is still read
// correctly.
std::string Text(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }
std::string NameOf(const CSTFeature &f) { return Text(f.FeatureName, sizeof f.FeatureName); }
std::string ItemOf(const CSTFeature &f) { return Text(f.FeatureItem, sizeof f.FeatureItem); }

// A missing array or a negative count gives 0, so the option loops below need no check of their
// own.
SInt32 OptionCount(const CSTRule *rule) {
  if (rule->options == nullptr || rule->NumOpt < 0) return 0;
  return rule->NumOpt;
}

// NULL without a session. The lookup's status is not looked at; callers test the pointer.
ppd_file_t *PPDOf(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  if (session) GetPPDReference(session, &ppd);
  return ppd;
}

// New copy of the ticket PPD dictionary's string under keyword; NULL when none.
CFStringRef CopyTicketValue(PMPrintSession session, const char *keyword) {
  CFStringRef key = NewString(keyword);
  if (key == nullptr) return nullptr;
  CFStringRef value = nullptr;
  bool found = PDECustomGetJobTicketPPDDict(session, key, &value) == 0 && value != nullptr;
  CFRelease(key);
  // The caller owns the copy and can compare it after the ticket has been written again.
  return found ? CFStringCreateCopy(kCFAllocatorDefault, value) : nullptr;
}

// Exact comparison; a NULL on either side counts as different.
bool SameString(CFStringRef a, CFStringRef b) {
  return a != nullptr && b != nullptr && CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// Writes the ticket for every control-table row of the id.
void WriteTicketForRows(ControlTableRow rows[], SInt32 rowCount, SInt32 id, ControlRef control,
                        PMPrintSession session) {
  if (rows == nullptr) return;
  // Covers every row with the id, where FindControlRow hands its callers a single row.
  for (SInt32 i = 0; i < rowCount; ++i)
    if (rows[i].controlID == id) WriteTicket(&rows[i], control, session);
}

// Once a choice is gone: a pop-up or group left with one choice is
// disabled with the controls that follow it.
void DisableWhenOneLeft(ControlRef control, OSType kind, WindowRef window, OSType signature,
                        const _KEYTABLE_UICST_PPD *keyRow) {
  // Tests for exactly one. The case of none left is handled by MoveOffTakenChoice, so callers run
  // that first.
  if (CountEnabledItems(control, kind) != 1) return;
  DisableControl(control);
  DisableRelated(window, signature, keyRow);
}

// The current item lost its choice: move to the first enabled item; with
// none, item 1 and the control disabled.
void MoveOffTakenChoice(ControlRef control, OSType kind) {
  // Call it after DisableItem, and only when the current item is the one taken, as it changes the
  // selection without checking. It does not write the ticket; its callers do so next.
  SInt32 first = FirstEnabledItem(control, kind);
  if (first > 0) {
    SetControl32BitValue(control, first);
  } else {
    SetControl32BitValue(control, 1);
    DisableControl(control);
  }
}

// A caution alert with just an OK button; its outcome is not passed back, so the rule goes on
// afterwards.
void ShowError(CFStringRef message, PMPrintSession session) {
  MyShowAlertArgument(kAlertCautionAlert, message, nullptr, kMyAlertButtonsOK, 1, nullptr, nullptr, nullptr, false,
                      session);
}

}  // namespace
}  // namespace ruleeval

using namespace ruleeval;

extern "C" {

CFStringRef CSTCopyHintMessage(SInt32 id) {
  // The number is padded to three digits: 7 gives HINT_007, while 1234 gives HINT_1234.
  CFStringRef key = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("HINT_%03d"), static_cast<int>(id));
  if (key == nullptr) return nullptr;
  // Hints have no arguments: a translation with conversions in it counts
  // as untranslated.
  CFStringRef message = MyCreateLocalizedMessage(CFSTR("Localizable"), key, nullptr, 0);
  // Getting the key itself back means that there is no translation. NULL is returned then, so no
  // raw key is shown to the user. Otherwise the caller releases the message.
  if (message != nullptr && SameString(message, key)) {
    CFRelease(message);
    message = nullptr;
  }
  CFRelease(key);
  return message;
}

// ---- Value change -------------------------------------------------------------------------

void vValueChangeWithNumberAndIdentEventArgument(const CSTRule *rule, const _KEYTABLE_UICST_PPD *keyRow,
                                                 WindowRef window, ControlTableRow rows[], SInt32 rowCount,
                                                 PMPrintSession session) {
  if (rule == nullptr || keyRow == nullptr) return;
  ControlRef control = FindControl(window, PanelSignature(session), keyRow->controlID);
  if (control == nullptr) return;
  // The rule's number is used as the control value unchanged, so for a pop-up it counts from 1.
  SetControl32BitValue(control, rule->Object.FeatureValue);
  // The ticket is written from the control, so the value has to be set first. Without a row for
  // the control, the ticket is left alone.
  if (ControlTableRow *row = FindControlRow(rows, rowCount, keyRow->controlID)) WriteTicket(row, control, session);
}

void vValueChangeWithNumberAndIdentCopyArgument(const CSTRule *rule, const _KEYTABLE_UICST_PPD *keyRow,
                                                WindowRef window, ControlTableRow rows[], SInt32 rowCount,
                                                PMPrintSession session) {
  if (rule == nullptr || keyRow == nullptr) return;
  ControlRef control = FindControl(window, PanelSignature(session), keyRow->controlID);
  if (control == nullptr) return;
  // Stays -1 when the ticket value, the PPD or the option is missing; the branches below then
  // leave the control's value as it is.
  SInt32 index = -1;
  // Two keywords are at work: the object's item names the one whose ticket value is read, and the
  // object's name names the option in whose choices that value is then looked up.
  CFStringRef value = CopyTicketValue(session, ItemOf(rule->Object).c_str());
  ppd_file_t *ppd = PPDOf(session);
  if (value != nullptr && ppd != nullptr) {
    std::string name = NameOf(rule->Object);
    if (PPDUIOption *option = CreatePPDUIOption(ppd, name.c_str(), session)) {
      index = PPDUIOptionKeyToIndex(option, value);
      DeletePPDUIOption(option);
    }
  }
  if (value) CFRelease(value);
  ControlTableRow *row = FindControlRow(rows, rowCount, keyRow->controlID);
  if (row == nullptr) return;
  if (row->kind == kControlKindPopupButton || row->kind == kControlKindRadioGroup) {
    // Option choices count from 0 and control items from 1, so index 2 selects item 3.
    if (index >= 0) SetControl32BitValue(control, index + 1);
  } else if (row->kind == kControlKindCheckBox) {
    // Index 0 clears the box and a higher index sets it.
    if (index > 0) SetControl32BitValue(control, 1);
    else if (index == 0) SetControl32BitValue(control, 0);
  }
  // Reached even if no index was found; the ticket then receives what the control shows already.
  WriteTicket(row, control, session);
}

void vValueChangeWithStringDetailOfCheckBox(CFStringRef value, ControlRef control) {
  if (value == nullptr || control == nullptr) return;
  // Just these two spellings count. Another text, including "true", leaves the box unchanged.
  if (SameString(value, CFSTR("True"))) SetControl32BitValue(control, 1);
  else if (SameString(value, CFSTR("False"))) SetControl32BitValue(control, 0);
}

void vValueChangeWithStringDetailOfPopupAndRadio(ControlRef control, PMPrintSession session, CFStringRef keyword,
                                                 CFStringRef value) {
  ppd_file_t *ppd = PPDOf(session);
  if (control == nullptr || keyword == nullptr || value == nullptr || ppd == nullptr) return;
  // The option is built for this lookup alone and deleted below on both outcomes, found or not.
  PPDUIOption *option = CreatePPDUIOptionWithCFKey(ppd, keyword, session);
  if (option == nullptr) return;
  SInt32 maximum = GetControl32BitMaximum(control);
  // Stops at the shorter of the two lists, so a control with fewer items than the option is not
  // set beyond its maximum. Item 1 is compared with choice 0. Without a match the selection stays.
  for (SInt32 i = 1; i <= maximum && i <= option->itemCount; ++i) {
    if (SameString(PPDUIOptionIndexToKey(option, i - 1), value)) {
      SetControl32BitValue(control, i);
      break;
    }
  }
  DeletePPDUIOption(option);
}

void vValueChangeWithStringAndIncludeInThisPDE(const CSTRule *rule, WindowRef window, ControlTableRow rows[],
                                               SInt32 rowCount, const _KEYTABLE_UICST_PPD keyRows[],
                                               SInt32 keyCount, CFStringRef keyword, CFStringRef value,
                                               PMPrintSession session) {
  (void)rule;
  (void)keyRows;
  (void)keyCount;
  if (keyword == nullptr || value == nullptr) return;
  for (SInt32 i = 0; rows != nullptr && i < rowCount; ++i) {
    // The first row with the keyword decides, and the search ends there even if its control is not
    // found.
    if (!SameString(rows[i].key, keyword)) continue;
    if (ControlRef control = FindControl(window, PanelSignature(session), rows[i].controlID)) {
      if (rows[i].kind == kControlKindCheckBox)
        vValueChangeWithStringDetailOfCheckBox(value, control);
      else if (rows[i].kind == kControlKindPopupButton || rows[i].kind == kControlKindRadioGroup)
        vValueChangeWithStringDetailOfPopupAndRadio(control, session, keyword, value);
    }
    break;
  }
  // Stored as text and not read back from the control. It runs without a matching row too, so a
  // rule can set an option that this pane does not show.
  PDECustomSetJobTicketPPDDict(session, keyword, value);
}

void vValueChangeArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                          const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                          PMPrintSession session) {
  if (rule == nullptr) return;
  const CSTFeature &object = rule->Object;
  std::string name = NameOf(object), item = ItemOf(object);
  // Sorts the rule by its number: 0 or more is a control value, -1 means that the item text is
  // used, and other negative numbers do nothing.
  if (object.FeatureValue >= 0) {
    // The loop does not stop at the first match, so each key row with this keyword has its control
    // set.
    for (SInt32 i = 0; keyRows != nullptr && i < keyCount; ++i) {
      if (!SameKeyword(keyRows[i].keyword, name.c_str())) continue;
      if (object.wNextOp == IDENT_EVENT)
        vValueChangeWithNumberAndIdentEventArgument(rule, &keyRows[i], window, rows, rowCount, session);
      else if (object.wNextOp == IDENT_COPY)
        vValueChangeWithNumberAndIdentCopyArgument(rule, &keyRows[i], window, rows, rowCount, session);
    }
    return;
  }
  if (object.FeatureValue != -1 || item.empty()) return;
  CFStringRef value = nullptr;
  // IDENT_EVENT takes the item as the new value itself; IDENT_COPY takes it as the keyword whose
  // ticket value is copied. Another operator leaves value NULL and ends the action.
  if (object.wNextOp == IDENT_EVENT) value = NewString(item.c_str());
  else if (object.wNextOp == IDENT_COPY) value = CopyTicketValue(session, item.c_str());
  if (value == nullptr) return;
  // The object's name is the keyword to be changed; without it there is no target, and value is
  // just released.
  if (!name.empty()) {
    if (CFStringRef keyword = NewString(name.c_str())) {
      vValueChangeWithStringAndIncludeInThisPDE(rule, window, rows, rowCount, keyRows, keyCount, keyword, value,
                                                session);
      CFRelease(keyword);
    }
  }
  CFRelease(value);
}

SInt32 vActOptionWithVRCHG(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                           const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                           PMPrintSession session) {
  (void)rows;
  (void)rowCount;
  if (rule == nullptr) return 0;
  OSType signature = PanelSignature(session);
  ControlRef control = nullptr;
  std::string name = NameOf(rule->Object);
  // Looked up once for the whole rule. The result is needed for greying out, while error messages
  // appear even if the pane has no such control.
  const _KEYTABLE_UICST_PPD *keyRow = FindKeyRowWithControl(keyRows, keyCount, name.c_str(), window, signature,
                                                            &control);
  SInt32 status = 0;
  for (SInt32 i = 0; i < OptionCount(rule); ++i) {
    const CSTOption &option = rule->options[i];
    if (option.instruction == O_OPE_ERMSG) {
      if (CFStringRef message = CSTCopyHintMessage(option.id)) {
        ShowError(message, session);
        CFRelease(message);
        // Set only after an alert was really shown. An error without a translated text leaves the
        // status alone, and the remaining options are still carried out.
        status = -1;
      }
    } else if (option.instruction == O_OPE_GOUT && keyRow != nullptr) {
      // The control goes first, then its followers from the same key row.
      DisableControl(control);
      DisableRelated(window, signature, keyRow);
    }
  }
  return status;
}

// ---- Taking choices away -------------------------------------------------------------------------

void vDPICOdetailForPPDtypeArgument(ControlTableRow rows[], SInt32 rowCount, ControlRef control,
                                    const CSTRule *rule, const _KEYTABLE_UICST_PPD keyRows[],
                                    const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount, WindowRef window,
                                    PMPrintSession session) {
  (void)keyRows;
  (void)keyCount;
  ppd_file_t *ppd = PPDOf(session);
  if (rule == nullptr || keyRow == nullptr || control == nullptr || ppd == nullptr) return;
  // The names come from both halves of the rule: the object gives the option whose choices are
  // searched, the change gives the choice to take away and the keyword whose ticket value is
  // checked.
  std::string optionName = NameOf(rule->Object), taken = ItemOf(rule->Change), changeName = NameOf(rule->Change);
  PPDUIOption *option = CreatePPDUIOption(ppd, optionName.c_str(), session);
  CFStringRef takenText = NewString(taken.c_str());
  if (option == nullptr || takenText == nullptr) {
    DeletePPDUIOption(option);
    if (takenText) CFRelease(takenText);
    return;
  }
  OSType signature = PanelSignature(session);
  // Decides how the loop works: a converted key compares translated values and may take several
  // items, a plain key stops after one.
  bool converted = MyTicketIsConvertedKey(session, option->keyword);
  for (SInt32 i = 0; i < option->itemCount; ++i) {
    CFStringRef choice = option->items[i].choice;
    CFStringRef compared = choice;
    if (converted) {
      // Without a translation the choice is compared under its own name.
      if (CFStringRef value = MyTicketGetConvertedSetting(session, option->keyword, choice, kPDEConvertedValue))
        compared = value;
    }
    if (!SameString(compared, takenText)) continue;
    // Choice i is item i + 1, so the menu has to keep the option's order.
    DisableItem(control, kControlKindPopupButton, i + 1);
    CFStringRef current = CopyTicketValue(session, changeName.c_str());
    // No stored value means no selection to correct; the check for a single remaining choice is
    // skipped as well.
    if (current == nullptr) break;
    // A converted choice is stored under its own keyword, not under the
    // shared value the rule names.
    if (SameString(current, takenText) || SameString(current, choice)) {
      MoveOffTakenChoice(control, kControlKindPopupButton);
      // The ticket follows the control before the next turn, so a further choice with the same
      // shared value is checked against the new selection.
      if (ControlTableRow *row = FindControlRow(rows, rowCount, keyRow->controlID)) WriteTicket(row, control, session);
    }
    CFRelease(current);
    // After the move, so that the count and the selection belong to the same state of the menu.
    DisableWhenOneLeft(control, kControlKindPopupButton, window, signature, keyRow);
    if (!converted) break;
  }
  CFRelease(takenText);
  DeletePPDUIOption(option);
}

void vDPICOdetailForPPDtypeForRadioGroupArgument(ControlTableRow rows[], SInt32 rowCount, ControlRef control,
                                                 const CSTRule *rule, const _KEYTABLE_UICST_PPD keyRows[],
                                                 const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount,
                                                 WindowRef window, PMPrintSession session) {
  (void)keyRows;
  (void)keyCount;
  ppd_file_t *ppd = PPDOf(session);
  if (rule == nullptr || keyRow == nullptr || control == nullptr || ppd == nullptr) return;
  std::string optionName = NameOf(rule->Object), taken = ItemOf(rule->Change), changeName = NameOf(rule->Change);
  PPDUIOption *option = CreatePPDUIOption(ppd, optionName.c_str(), session);
  CFStringRef takenText = NewString(taken.c_str());
  // Unlike the pop-up variant, this compares the choices as they are, without conversion, and ends
  // at the first match.
  for (SInt32 j = 0; option != nullptr && takenText != nullptr && j < option->itemCount; ++j) {
    if (!SameString(option->items[j].choice, takenText)) continue;
    DisableItem(control, kControlKindRadioGroup, j + 1);
    CFStringRef current = CopyTicketValue(session, changeName.c_str());
    if (current == nullptr) break;
    // The selection moves only if the ticket holds the taken choice. Otherwise the button is
    // disabled and the user's choice stays.
    if (SameString(current, takenText)) {
      MoveOffTakenChoice(control, kControlKindRadioGroup);
      if (ControlTableRow *row = FindControlRow(rows, rowCount, keyRow->controlID)) WriteTicket(row, control, session);
    }
    CFRelease(current);
    DisableWhenOneLeft(control, kControlKindRadioGroup, window, PanelSignature(session), keyRow);
    break;
  }
  if (takenText) CFRelease(takenText);
  DeletePPDUIOption(option);
}

void vActOptionWithDPICOdetailWithGrayoutArgument(ControlTableRow rows[], SInt32 rowCount, OSType kind,
                                                  ControlRef control, const CSTRule *rule,
                                                  const _KEYTABLE_UICST_PPD keyRows[],
                                                  const _KEYTABLE_UICST_PPD *keyRow, SInt32 keyCount,
                                                  WindowRef window, PMPrintSession session) {
  if (rule == nullptr || keyRow == nullptr || control == nullptr) return;
  // A number of 0 or more is the item to take away, used as it stands; a negative one means that
  // the choice is given by name and has to be found through the PPD.
  SInt32 n = rule->Change.FeatureValue;
  if (kind == kControlKindPopupButton) {
    // The item calls below need a menu, so a pop-up without one is left alone.
    if (GetControlPopupMenuHandle(control) == nullptr) return;
    if (n < 0) {
      vDPICOdetailForPPDtypeArgument(rows, rowCount, control, rule, keyRows, keyRow, keyCount, window, session);
      return;
    }
    DisableItem(control, kind, n);
    // Only a selection that has just been disabled is moved. If item 3 is taken while item 1 is
    // selected, neither the control nor the ticket changes.
    if (GetControl32BitValue(control) == n) {
      // With no enabled item left, the pop-up keeps its value here, whereas the radio group below
      // falls back to item 1 and is disabled.
      if (SInt32 first = FirstEnabledItem(control, kind)) SetControl32BitValue(control, first);
      WriteTicketForRows(rows, rowCount, keyRow->controlID, control, session);
    }
  } else if (kind == kControlKindRadioGroup) {
    if (n < 0) {
      vDPICOdetailForPPDtypeForRadioGroupArgument(rows, rowCount, control, rule, keyRows, keyRow, keyCount, window,
                                                  session);
      return;
    }
    DisableItem(control, kind, n);
    // Disables the group alone. The followers are handled only on the path that finds the choice
    // by name.
    if (CountEnabledItems(control, kind) == 1) DisableControl(control);
    if (GetControl32BitValue(control) == n) {
      MoveOffTakenChoice(control, kind);
      WriteTicketForRows(rows, rowCount, keyRow->controlID, control, session);
    }
  } else if (kind == kControlKindPushButton) {
    // A push button has no items, so the rule's number plays no part and the whole button is
    // greyed out.
    DisableControl(control);
  }
}

SInt32 vActOptionWithDPICOArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                   const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                   PMPrintSession session) {
  if (rule == nullptr) return 0;
  std::string name = NameOf(rule->Object);
  for (SInt32 i = 0; i < OptionCount(rule); ++i) {
    // Other instructions of the rule, such as hints and errors, are skipped here.
    if (rule->options[i].instruction != O_OPE_GOUT) continue;
    // Looked up again for each option: an earlier one may have changed the pane.
    ControlRef control = nullptr;
    const _KEYTABLE_UICST_PPD *keyRow =
        FindKeyRowWithControl(keyRows, keyCount, name.c_str(), window, PanelSignature(session), &control);
    // Kind 0 means that there is no usable control, so this option is skipped and the next one is
    // tried.
    OSType kind = KindOf(control);
    if (keyRow == nullptr || kind == 0) continue;
    vActOptionWithDPICOdetailWithGrayoutArgument(rows, rowCount, kind, control, rule, keyRows, keyRow, keyCount,
                                                 window, session);
  }
  return 0;
}

// ---- Hints ------------------------------------------------------------------------------------

OSStatus PDECoreCSTHelpDisplayArgument(CFStringRef text, PMPrintSession session, const CSTHintArea *hint) {
  // All parts of the hint area have to be present; a pane without them gets no hint, and this is
  // no error.
  if (hint == nullptr || hint->hintIcon == nullptr || hint->hintText == nullptr) return 0;
  if (text != nullptr) {
    PDECoreSetIconArgument(CFSTR("Hint.icns"), hint->hintIcon, TESSARO_FOURCC('I', 'C', 'N', 'C'), session);
    SetStaticTextCFString(hint->hintText, text, false);
    ShowControl(hint->hintText);
  } else {
    // A NULL text clears the area. UIConstraintsPPDEnableAllControlsArgument relies on this before
    // it shows the default hint.
    HideControl(hint->hintIcon);
    HideControl(hint->hintText);
  }
  return 0;
}

SInt32 vActOptionWithHINTArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                  const _KEYTABLE_UICST_PPD keyRows[], SInt32 keyCount, WindowRef window,
                                  PMPrintSession session, const CSTHintArea *hint) {
  (void)rows;
  (void)rowCount;
  if (rule == nullptr || hint == nullptr || hint->paneName == nullptr) return 0;
  std::string paneText = ItemOf(rule->Object);
  // For hint rules the object's item holds the name of a pane, and an empty item stands for
  // "Main". The rule acts only when this equals the pane on display.
  CFStringRef pane = NewString(paneText.empty() ? "Main" : paneText.c_str());
  if (pane == nullptr) return 0;
  // The result is kept before the string is released.
  bool here = SameString(pane, hint->paneName);
  CFRelease(pane);
  if (!here) return 0;
  std::string name = NameOf(rule->Object);
  ControlRef control = nullptr;
  const _KEYTABLE_UICST_PPD *keyRow =
      FindKeyRowWithControl(keyRows, keyCount, name.c_str(), window, PanelSignature(session), &control);
  // The hint belongs to a control, so it is dropped when the pane does not have that control.
  if (keyRow == nullptr || KindOf(control) == 0) return 0;
  SInt32 status = 0;
  for (SInt32 i = 0; i < OptionCount(rule); ++i) {
    const CSTOption &option = rule->options[i];
    if (option.instruction != O_OPE_HINT && option.instruction != O_OPE_ERMSG) continue;
    CFStringRef message = CSTCopyHintMessage(option.id);
    // An option without a translated message is passed over; it neither clears an earlier hint nor
    // sets the status.
    if (message == nullptr) continue;
    if (option.instruction == O_OPE_HINT) {
      // There is one hint area, so when a rule has several hints the last one with a text remains
      // visible.
      PDECoreCSTHelpDisplayArgument(message, session, hint);
    } else {
      ShowError(message, session);
      // An error makes the whole call return -1, even when later options only show hints.
      status = -1;
    }
    CFRelease(message);
  }
  return status;
}

}  // extern "C"
