// The model's CST rules applied to the trays of the TrayList1M dialog: a
// condition on the input slot or its media type reads the tray shown in the
// dialog, rules on the media type act on the dialog's media menu for that
// tray, hint rules for "TrayList" fill its hint area, and every tray whose
// media a rule takes away is marked with a warning.
//
// The conditions and the expression machine are this dialog's own (they differ
// from the core's: no NOT, and the second operand is kept between operators).
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cf_ref.h"
#include "controls/control_utils.h"
#include "controls/option_readers.h"
#include "controls/ppd_ui_option.h"
#include "core/nib_helpers.h"
#include "pane_support.h"
#include "panelkit/summary_text.h"
#include "ruleeval/ppd_constraints.h"
#include "ruleeval/rule_actions.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "text/localized_format.h"
#include "tray_list.h"
#include "tray_plugin.h"
#include "util/util.h"

namespace {

struct PPDinDB {
  char keyword[44];
  SInt32 id;
};
// Guards the calls that fetch a popup's menu; a null control or one whose kind cannot be read
// counts as no popup.
bool IsPopup(ControlRef control) {
  ControlKind kind = {};
  return control && GetControlKind(control, &kind) == 0 && kind.kind == TESSARO_FOURCC('p', 'o', 'p', 'b');
}

// TrayList1MGetJobTicketPPDDict uses rows 0 and 1 by index, for the input slot and the media type,
// so these two must stay in front.
const PPDinDB gstPPDinDB[] = {{"TSInputSlot", 0}, {"MediaType", 1}, {"TSMediaColor", 2},
                              {"Prepunched", 3},  {"TSMediaWeight", 4}, {"", 5}};

// The caller releases the result, which is also null when the text is not valid UTF-8.
CFStringRef NewString(const char *text) {
  return text ? CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8) : nullptr;
}

// Null on either side is a mismatch, so two missing values do not count as equal.
bool Same(CFStringRef value, const char *text) { return value && text && tessaro::ToUTF8(value) == text; }

ppd_file_t *PPDOf(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  return ppd;
}

// The key rows of the keyword; the first whose control is in the window.
const _KEYTABLE_UICST_PPD *KeyRow(const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, const char *keyword,
                                  WindowRef window, ControlRef *control) {
  for (SInt32 i = 0; i < keyCount; ++i) {
    if (strcmp(keys[i].keyword, keyword) != 0 || keys[i].controlID == 0) continue;
    ControlRef c = nullptr;
    ControlID id = {kTraySignature, keys[i].controlID};
    if (window && GetControlByID(window, &id, &c) == 0 && c) {
      if (control) *control = c;
      return &keys[i];
    }
  }
  return nullptr;
}

const ControlTableRow *TableRow(ControlTableRow rows[], SInt32 rowCount, SInt32 id) {
  for (SInt32 i = 0; i < rowCount; ++i)
    if (rows[i].controlID == id) return &rows[i];
  return nullptr;
}

// Copies the control's present state to the job ticket, so it has to run after the control's value
// was set. The row's kind picks the matching writer; a missing row, a row without a key or another
// kind writes nothing.
void WriteTicket(const ControlTableRow *row, ControlRef control, PMPrintSession session) {
  if (!row || !row->key) return;
  if (row->kind == TESSARO_FOURCC('p', 'o', 'p', 'b'))
    PDECustomSetJobTicketWithPopupButtonArgument(row->key, control, row->option, session);
  else if (row->kind == TESSARO_FOURCC('r', 'g', 'r', 'p'))
    PDECustomSetJobTicketWithRadioButtonArgument(row->key, control, row->option, session);
  else if (row->kind == TESSARO_FOURCC('c', 'b', 'o', 'x'))
    PDECustomSetJobTicketWithCheckboxArgument(row->key, control, row->option, session);
}

// The choice compared with a rule's item: its "CSTValue" when the option is
// converted.
CFStringRef ComparedValue(PMPrintSession session, CFStringRef option, CFStringRef choice) {
  // Without a converted value the plain choice is used. Callers treat the result as borrowed and
  // do not release it.
  if (MyTicketIsConvertedKey(session, option)) {
    CFStringRef converted = MyTicketGetConvertedSetting(session, option, choice, kPDEConvertedValue);
    if (converted) return converted;
  }
  return choice;
}

// The 1-based items of the option whose (converted) choice is the rule's
// Change FeatureItem; only the first without a conversion.
std::vector<SInt32> MatchingItems(PMPrintSession session, const CSTRule *rule) {
  std::vector<SInt32> items;
  ppd_file_t *ppd = PPDOf(session);
  CFStringRef keyword = NewString(rule->Object.FeatureName);
  PPDUIOption *option = ppd && keyword ? CreatePPDUIOptionWithCFKey(ppd, keyword, session) : nullptr;
  bool converted = keyword && MyTicketIsConvertedKey(session, keyword);
  for (SInt32 i = 0; option && i < option->itemCount; ++i) {
    if (Same(ComparedValue(session, keyword, option->items[i].choice), rule->Change.FeatureItem)) {
      // Option items count from 0 and menu items from 1.
      items.push_back(i + 1);
      // Several choices may convert to the same value, so a converted option is searched to its
      // end.
      if (!converted) break;
    }
  }
  DeletePPDUIOption(option);
  if (keyword) CFRelease(keyword);
  return items;
}

// Called once the chosen item has been disabled, to move the menu to an item that is still allowed
// and carry the new choice into the ticket and the tray.
void SelectFirstEnabled(ControlRef control, MenuRef menu, TrayListData *d, const ControlTableRow *row,
                        PMPrintSession session) {
  SInt32 count = CountMenuItems(menu);
  SInt32 first = 0;
  for (SInt32 item = 1; item <= count && !first; ++item)
    if (IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(item))) first = item;
  if (first == 0) {
    // With no enabled item left, the menu shows its first one and the whole control is greyed.
    SetControl32BitValue(control, 1);
    DisableControl(control);
  } else {
    SetControl32BitValue(control, first);
  }
  WriteTicket(row, control, session);
  // The tray shown keeps the media the menu shows.
  if (row && row->option && d->media) {
    CFStringRef choice = PPDUIOptionIndexToKey(row->option, GetControl32BitValue(control) - 1);
    // Rows for other keywords must not overwrite the tray's media type. lastValid is the tray the
    // dialog shows.
    if (choice && row->key && CFStringEqualTo(row->key, CFSTR("MediaType"), true))
      TrUtilSetTrayOption(d->media, d->lastValid, kTraySelType, choice);
  }
}

void GreyOutItems(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule, const _KEYTABLE_UICST_PPD *keyRow,
                  const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, ControlRef control, TrayListData *d,
                  WindowRef window, PMPrintSession session) {
  if (!IsPopup(control)) return;
  MenuRef menu = GetControlPopupMenuHandle(control);
  if (!menu) return;
  const ControlTableRow *row = TableRow(rows, rowCount, keyRow->controlID);
  // A rule names its item in one of two ways: a FeatureValue of 0 or more is the menu item number
  // itself, while a negative one means that the items are found by FeatureItem.
  if (rule->Change.FeatureValue >= 0) {
    SInt32 item = rule->Change.FeatureValue;
    DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
    if (GetControl32BitValue(control) == item) SelectFirstEnabled(control, menu, d, row, session);
    return;
  }
  for (SInt32 item : MatchingItems(session, rule)) {
    DisableMenuItem(menu, static_cast<MenuItemIndex>(item));
    Boolean release = false;
    // Read again for each item, because SelectFirstEnabled may just have changed the tray's media.
    // A value taken before the loop could be the one already given up.
    CFStringRef current = TrayList1MGetJobTicketPPDDict(d, rule->Change.FeatureName, session, &release);
    if (!current) return;
    bool chosen = Same(current, rule->Change.FeatureItem);
    if (release) CFRelease(current);
    if (chosen) SelectFirstEnabled(control, menu, d, row, session);
    SInt32 enabled = 0;
    for (SInt32 i = 1; i <= CountMenuItems(menu); ++i) enabled += IsMenuItemEnabled(menu, static_cast<MenuItemIndex>(i));
    // One enabled item leaves nothing to choose, so the control is greyed together with the
    // controls related to it.
    if (enabled == 1 && row) {
      DisableControl(control);
      UIConstraintsPPDDisableRelatedControl(window, row, keys, keyCount);
    }
  }
}

void ShowWarningIcons(const CSTRule *rule, ControlRef control, PMPrintSession session) {
  if (!IsPopup(control)) return;
  MenuRef menu = GetControlPopupMenuHandle(control);
  CFStringRef folder = PDECoreCopyIconDirectoryPathString();
  if (!menu || !folder) {
    // The folder string is owned here, so it is released even when only the menu is missing.
    if (folder) CFRelease(folder);
    return;
  }
  CFStringRef path = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@/%@"), folder, CFSTR("Warning.icns"));
  CFRelease(folder);
  CFURLRef url = path ? CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false) : nullptr;
  if (path) CFRelease(path);
  IconRef icon = nullptr;
  if (url && MyRegisterIconRefFromURL(kTraySignature, 0, url, &icon) == 0 && icon) {
    std::vector<SInt32> items;
    // The same two ways of naming items as in GreyOutItems: a number, or a search by FeatureItem.
    if (rule->Change.FeatureValue >= 0)
      items.push_back(rule->Change.FeatureValue);
    else
      items = MatchingItems(session, rule);
    for (SInt32 item : items)
      SetMenuItemIconHandle(menu, static_cast<MenuItemIndex>(item), kMenuIconRefType, reinterpret_cast<Handle>(icon));
    MyUnregisterIconRef(kTraySignature, 0, icon);
    // The popup is redrawn so that an icon on the item it currently shows becomes visible.
    Draw1Control(control);
  }
  if (url) CFRelease(url);
}

// The display names of the choices for which keep says yes, joined by ", ".
CFMutableStringRef JoinNames(const PPDUIOption *option, const std::vector<SInt32> &items) {
  CFMutableStringRef text = CFStringCreateMutable(nullptr, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) CFStringAppend(text, CFSTR(", "));
    CFStringAppend(text, option->items[items[i]].displayName);
  }
  return text;
}

// The localized message receives paper, trays and media in this order, so a translation has to
// refer to them by it.
CFStringRef FormatHint(CFStringRef key, CFStringRef paper, CFStringRef slots, CFStringRef media) {
  MyFormatArgument args[] = {{kMyFormatArgString, 0, paper}, {kMyFormatArgString, 0, slots},
                             {kMyFormatArgString, 0, media}};
  return MyCreateLocalizedMessage(CFSTR("Localizable"), key, args, 3);
}

// Measures by putting the text into the control, so a trial text stays there until the next one
// replaces it. When the height cannot be measured the text counts as fitting, which ends the
// shortening rather than cutting blindly.
bool Fits(ControlRef text, CFStringRef value) {
  SetStaticTextCFString(text, value, false);
  SInt16 height = 0;
  Rect bounds;
  GetControlBounds(text, &bounds);
  return GetStaticTextTextHeight(text, &height) != 0 || height <= bounds.bottom - bounds.top;
}

// The composite hint of 1001 and 1002: the paper, the trays the PPD leaves
// for it and the media types the rules leave for it and the job's tray.
CFStringRef CompositeHint(CFStringRef key, PMPrintSession session, const CSTHintArea *hint) {
  CFStringRef localized = CFBundleCopyLocalizedString(PDECoreGetBundle(), key, nullptr, CFSTR("Localizable"));
  if (!localized) return nullptr;
  ppd_file_t *ppd = PPDOf(session);
  CSTLimitedPair paper = {CFSTR("PageSize"), nullptr, 0};
  Boolean releasePaper = false;
  CFStringRef paperChoice = nullptr;
  PPDUIOption *support = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("SupportPageSize"), session) : nullptr;
  CFStringRef supportValue = support ? PaneTicketValue(session, CFSTR("SupportPageSize")) : nullptr;
  // A SupportPageSize other than "Off" takes the place of the job's page size as the paper
  // condition.
  if (supportValue && !Same(supportValue, "Off")) {
    paper = {CFSTR("SupportPageSize"), supportValue, 0};
  } else {
    paperChoice = GetPaperNameByStandardTicketArgument(&releasePaper, session);
    paper.choice = paperChoice;
  }
  DeletePPDUIOption(support);
  CFStringRef paperName = CopyDocumentPaperNameArgument(session);
  if (paperName) MyCFStringAbridge(&paperName, 15);
  CFMutableStringRef slotNames = nullptr, mediaNames = nullptr;
  PPDUIOption *slots = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("TSInputSlot"), session) : nullptr;
  PPDUIOption *types = ppd ? CreatePPDUIOptionWithCFKey(ppd, CFSTR("MediaType"), session) : nullptr;
  std::vector<SInt32> mediaItems;
  if (paper.choice && slots && types) {
    std::vector<SInt32> slotItems;
    for (SInt32 i = 0; i < slots->itemCount; ++i) {
      CSTLimitedPair target = {CFSTR("TSInputSlot"), slots->items[i].choice, 0};
      // A match means that the PPD forbids the pair, so only trays without a match are listed.
      if (!bMatchLimitedConditionArgument(session, &paper, &target, 1, 1, kCSTQueryPPD, 0, false))
        slotItems.push_back(i);
    }
    slotNames = JoinNames(slots, slotItems);
    // Here the tray comes from the job ticket, not from the tray shown in the dialog. If the
    // ticket has none, the call below passes one condition and the media depend on the paper
    // alone.
    CSTLimitedPair conditions[2] = {paper, {CFSTR("TSInputSlot"), PaneTicketValue(session, CFSTR("TSInputSlot")), 0}};
    for (SInt32 i = 0; i < types->itemCount; ++i) {
      CFStringRef value = ComparedValue(session, CFSTR("MediaType"), types->items[i].choice);
      // "NoSetting" is not a kind of media and would make no sense in the list of names.
      if (CFStringEqualTo(value, CFSTR("NoSetting"), false)) continue;
      CSTLimitedPair target = {CFSTR("MediaType"), value, 0};
      if (!bMatchLimitedConditionArgument(session, conditions, &target, conditions[1].choice ? 2 : 1, 1,
                                          kCSTQueryRules, M_OPE_ICON, false))
        mediaItems.push_back(i);
    }
    mediaNames = JoinNames(types, mediaItems);
  }
  CFStringRef result = nullptr;
  if (paperName && slotNames && mediaNames) {
    result = FormatHint(key, paperName, slotNames, mediaNames);
    if (hint && hint->hintText && result && !Fits(hint->hintText, result)) {
      CFRelease(result);
      // Media names one at a time until the text no longer fits.
      CFMutableStringRef partial = CFStringCreateMutable(nullptr, 0);
      // Starts from the message without media names, so there is a text to fall back on even when
      // the first name is already too long.
      CFStringRef fitted = FormatHint(key, paperName, slotNames, CFSTR(""));
      bool all = true;
      for (size_t i = 0; i < mediaItems.size(); ++i) {
        CFStringAppend(partial, types->items[mediaItems[i]].displayName);
        // The separator follows each name, so a cut list ends in one before the dots: if the third
        // of A, B and C does not fit, the media part is "A, B, ".
        CFStringAppend(partial, CFSTR(", "));
        CFStringRef attempt = FormatHint(key, paperName, slotNames, partial);
        if (!Fits(hint->hintText, attempt)) {
          CFRelease(attempt);
          all = false;
          break;
        }
        CFRelease(fitted);
        fitted = attempt;
      }
      CFRelease(partial);
      // Also true for an empty media list, where the loop does not run. The message is built again
      // from the joined names, without the trailing separator.
      if (all) {
        CFRelease(fitted);
        result = FormatHint(key, paperName, slotNames, mediaNames);
      } else {
        CFMutableStringRef cut = CFStringCreateMutableCopy(nullptr, 0, fitted);
        CFStringAppend(cut, CFSTR("..."));
        CFRelease(fitted);
        result = cut;
      }
    }
  }
  // If a part is missing, the localized text is used with its placeholders unfilled. The retain
  // balances the release on the next line.
  if (!result) result = static_cast<CFStringRef>(CFRetain(localized));
  CFRelease(localized);
  for (CFTypeRef s : {static_cast<CFTypeRef>(paperName), static_cast<CFTypeRef>(slotNames),
                      static_cast<CFTypeRef>(mediaNames)})
    if (s) CFRelease(s);
  // The flag tells whether the paper name was created for this call; a borrowed one must not be
  // released.
  if (releasePaper && paperChoice) CFRelease(paperChoice);
  // Freed only now because the shortening loop above still reads the display names from the types.
  DeletePPDUIOption(slots);
  DeletePPDUIOption(types);
  return result;
}

// A rule can carry several hint options, and each is shown only when the rule's object item names
// the pane of this hint area.
void ShowHint(const CSTRule *rule, PMPrintSession session, const CSTHintArea *hint) {
  if (!hint || !hint->hintIcon || !hint->hintText) return;
  for (SInt32 o = 0; o < rule->NumOpt && rule->options; ++o) {
    const CSTOption &option = rule->options[o];
    if (option.instruction != O_OPE_HINT || !hint->paneName || !Same(hint->paneName, rule->Object.FeatureItem))
      continue;
    char keyText[16];
    // The width is a minimum: id 7 gives "HINT_007" and id 1001 gives "HINT_1001".
    snprintf(keyText, sizeof keyText, "HINT_%03d", static_cast<int>(option.id));
    CFStringRef key = NewString(keyText);
    CFStringRef text = option.id == 1001 || option.id == 1002
                           ? CompositeHint(key, session, hint)
                           : CFBundleCopyLocalizedString(PDECoreGetBundle(), key, key, CFSTR("Localizable"));
    // A lookup that finds no translation returns the key itself, and such a raw key is not shown
    // to the user.
    if (text && CFStringCompare(text, key, 0) != 0) PDECoreCSTHelpDisplayArgument(text, session, hint);
    if (text) CFRelease(text);
    CFRelease(key);
  }
}

// The rule's value v is the left side of the comparison: IDENT_GRT asks whether v is greater than
// n, so it holds for n = 2 and v = 5. Operators not listed do not hold.
bool Numeric(SInt32 op, SInt32 n, SInt32 v) {
  switch (op) {
    case IDENT_EQU: return n == v;
    case IDENT_NEQU: return n != v;
    case IDENT_GRT: return n < v;
    case IDENT_LST: return n > v;
    case IDENT_GRTEQ:
    case IDENT_GRTEQ2: return n <= v;
    case IDENT_LSTEQ:
    case IDENT_LSTEQ2: return n >= v;
    default: return false;
  }
}

// Evaluates from left to right without precedence, with a running result and one operand: 0 1 AND
// 2 OR means (c0 and c1) or c2. Without tokens the first condition alone decides. As there is no
// negation, results that are all false cannot give true.
bool Expression(const SInt32 *tokens, const bool results[100]) {
  bool result = results[0], operand = false, expectFirst = true;
  std::vector<bool> stack;
  if (!tokens) return result;
  for (SInt32 i = 0; i < kCSTMaxTokens && tokens[i] != IDENT_NONE; ++i) {
    SInt32 t = tokens[i];
    // A token from 100 to 999 would index past the results, so the whole rule counts as not met.
    if (t > 99 && t < 1000) return false;
    if (t >= 0 && t <= 99) {
      if (expectFirst) {
        result = results[t];
        expectFirst = false;
      } else {
        operand = results[t];
      }
    } else if (t == IDENT_AND) {
      result = result && operand;
    } else if (t == IDENT_OR) {
      result = result || operand;
    } else if (t == IDENT_PUSH) {
      // Sets the running result aside, and the next condition starts a new one.
      stack.push_back(result);
      expectFirst = true;
    } else if (t == IDENT_POP && !stack.empty()) {
      // The saved value becomes the operand, so the operator after it joins both parts: 0 PUSH 1 2
      // OR POP AND gives (c1 or c2) and c0. A POP with nothing saved is ignored.
      operand = stack.back();
      stack.pop_back();
    }
  }
  return result;
}

const CSTHelpTable *TableOf(PMPrintSession session, Boolean uicst) {
  return PDECoreGetCSTHelpTablePtrArgument(session, uicst);
}

}  // namespace

extern "C" {

// The slot and the media type come from the tray shown, not from the ticket, so rules follow what
// the user has just picked in the dialog. Other keywords are read from the ticket. The result is
// borrowed unless mustRelease comes back true.
CFStringRef TrayList1MGetJobTicketPPDDict(TrayListData *d, const char *keyword, PMPrintSession session,
                                          Boolean *mustRelease) {
  if (mustRelease) *mustRelease = false;
  if (!keyword) return nullptr;
  if (d && d->media && strcmp(keyword, gstPPDinDB[0].keyword) == 0)
    return TrUtilGetTrayOption(d->media, d->lastValid, kTraySelName);
  if (d && d->media && strcmp(keyword, gstPPDinDB[1].keyword) == 0)
    return TrUtilGetTrayOption(d->media, d->lastValid, kTraySelType);
  CFStringRef name = NewString(keyword);
  CFStringRef value = name ? PaneTicketValue(session, name) : nullptr;
  // Only this fallback for a missing PageSize may hand over a string to release, so a caller that
  // passes no flag could not know that it owns one.
  if (!value && name && strcmp(keyword, "PageSize") == 0) value = GetPaperNameByStandardTicketArgument(mustRelease, session);
  if (name) CFRelease(name);
  return value;
}

// The one keyword whose menu the rules may change in this dialog. The two update functions let one
// further kind of rule past this test: hints in the first, icons in the second.
Boolean bTrayList1MDlgEntry(const char *key) { return key && key[0] && strcmp(key, "MediaType") == 0; }

Boolean bTrayCstMatchConditionArgument(ControlTableRow rows[], SInt32 rowCount, const CSTRule *rule,
                                       const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, TrayListData *d,
                                       WindowRef window, PMPrintSession session, Boolean uicst) {
  (void)rows, (void)rowCount, (void)keys, (void)keyCount, (void)window, (void)uicst;
  if (!rule) return false;
  // The count is read as a signed byte, so 200 becomes -56 and no condition is evaluated. The
  // limit of 100 is the size of the results array.
  SInt32 count = static_cast<SInt8>(rule->NumCondition);
  if (count > 100) count = 100;
  if (count > 0 && !rule->conditions) return false;
  bool results[100] = {};
  for (SInt32 i = 0; i < count; ++i) {
    const CSTFeature &c = rule->conditions[i];
    Boolean release = false;
    CFStringRef text = TrayList1MGetJobTicketPPDDict(d, c.FeatureName, session, &release);
    // -1 marks a comparison by text. Any other n means that no text was found and numbers are
    // compared.
    SInt32 n = -1;
    if (!text) {
      SInt32 v = -1;
      // The print settings are asked first and the page format only if they lack the key. A key in
      // neither counts as 0, so an "equal" condition with FeatureValue 0 holds for a setting that
      // was never stored.
      if (PDECustomGetJobTicketSInt32DictPMPrintSettingsRef(session, c.FeatureName, &v) == 0 ||
          PDECustomGetJobTicketSInt32DictPMPageFormatRef(session, c.FeatureName, &v) == 0)
        n = v;
      else
        n = 0;
    }
    bool holds = false;
    // Text can only be equal or different. The ordering operators need a number and do not hold
    // for a text value.
    if (c.wNextOp == IDENT_EQU)
      holds = n == -1 ? Same(text, c.FeatureItem) : n == c.FeatureValue;
    else if (c.wNextOp == IDENT_NEQU)
      holds = n == -1 ? (text && !Same(text, c.FeatureItem)) : n != c.FeatureValue;
    else if (n != -1)
      holds = Numeric(c.wNextOp, n, c.FeatureValue);
    results[i] = holds;
    // Released only after the comparison, which still reads the string.
    if (release && text) CFRelease(text);
  }
  return Expression(rule->expression, results);
}

SInt32 oTrayCstUpdateUIConstraintsArgument(ControlTableRow rows[], SInt32 rowCount, const _KEYTABLE_UICST_PPD keys[],
                                           SInt32 keyCount, TrayListData *d, WindowRef window,
                                           PMPrintSession session, const CSTHintArea *hint, Boolean uicst) {
  const CSTHelpTable *table = TableOf(session, uicst);
  if (!table || table->ruleCount <= 0) return 0;
  for (SInt32 r = 0; r < table->ruleCount && r < kCSTMaxRules; ++r) {
    const CSTRule *rule = &table->rules[r];
    // This instruction marks the end of the filled part of the table.
    if (rule->instruction == MAIN_OPERATOR_MIN) break;
    if (!CSTHelpTableIsRuleLoaded(table, r)) continue;
    if (!bTrayList1MDlgEntry(rule->Object.FeatureName) && rule->instruction != M_OPE_HINT) continue;
    // Conditions are tested right before the rule acts, so a later rule sees media that an earlier
    // one has just changed. Reordering the rules can change the outcome.
    if (!bTrayCstMatchConditionArgument(rows, rowCount, rule, keys, keyCount, d, window, session, uicst)) continue;
    ControlRef control = nullptr;
    const _KEYTABLE_UICST_PPD *keyRow = KeyRow(keys, keyCount, rule->Object.FeatureName, window, &control);
    switch (rule->instruction) {
      case M_OPE_VRCHG:
        // The value is forced only when the rule names an item and its operator is IDENT_EVENT.
        // FeatureValue is then the control value, and the ticket is written after it so that both
        // agree.
        if (keyRow && rule->Change.FeatureItem[0] && rule->Change.wNextOp == IDENT_EVENT) {
          SetControl32BitValue(control, rule->Change.FeatureValue);
          WriteTicket(TableRow(rows, rowCount, keyRow->controlID), control, session);
        }
        for (SInt32 o = 0; keyRow && rule->options && o < rule->NumOpt; ++o) {
          if (rule->options[o].instruction != O_OPE_GOUT) continue;
          DisableControl(control);
          // Both the row's own count and kRelatedIDMax bound the walk, and an id of 0 is an empty
          // place.
          for (SInt32 k = 0; keyRow->related && k < keyRow->related->count && k < kRelatedIDMax; ++k) {
            ControlRef related = nullptr;
            ControlID id = {kTraySignature, keyRow->related->ids[k]};
            if (id.id && GetControlByID(window, &id, &related) == 0 && related) DisableControl(related);
          }
        }
        break;
      case M_OPE_DPICO:
        // Greys out single menu items, whereas the case above disables the control as a whole.
        for (SInt32 o = 0; keyRow && rule->options && o < rule->NumOpt; ++o)
          if (rule->options[o].instruction == O_OPE_GOUT)
            GreyOutItems(rows, rowCount, rule, keyRow, keys, keyCount, control, d, window, session);
        break;
      case M_OPE_HINT:
        ShowHint(rule, session, hint);
        break;
      case M_OPE_ICON:
        // The icons are set inside the option loop, so an icon rule without options does nothing,
        // while one with a grey-out option both marks and disables its items.
        for (SInt32 o = 0; keyRow && rule->options && o < rule->NumOpt; ++o) {
          ShowWarningIcons(rule, control, session);
          if (rule->options[o].instruction == O_OPE_GOUT)
            GreyOutItems(rows, rowCount, rule, keyRow, keys, keyCount, control, d, window, session);
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

// Changes no control and only renews the warning marks. With reason 2 the trays from index 1 on
// are checked, otherwise just the one shown.
SInt32 oTrayListCstUpdateUIConstraintsArgument(ControlTableRow rows[], SInt32 rowCount,
                                               const _KEYTABLE_UICST_PPD keys[], SInt32 keyCount, TrayListData *d,
                                               WindowRef window, SInt32 reason, Boolean uicst) {
  if (!d || !d->media) return 0;
  PMPrintSession session = d->session;
  const CSTHelpTable *table = TableOf(session, uicst);
  if (!table || table->ruleCount <= 0) return 0;
  ppd_file_t *ppd = PPDOf(session);
  if (!ppd) return 0;
  TrayMediaContext *media = d->media;
  std::vector<SInt32> trays;
  if (reason == 2) {
    for (SInt32 t = 1; t < media->trayCount; ++t) {
      // Marks are cleared first and the rules below can only set them, so one matching rule is
      // enough whatever the others say. The early returns above leave the old marks standing.
      media->trays[t].warning = false;
      trays.push_back(t);
    }
  } else if (d->lastValid >= 0 && d->lastValid < media->trayCount) {
    media->trays[d->lastValid].warning = false;
    trays.push_back(d->lastValid);
  }
  // Conditions read the tray that lastValid points to, so the loop moves it from tray to tray and
  // the shown tray must be restored afterwards. A return added in between would leave the dialog
  // on the wrong tray.
  SInt32 remembered = d->lastValid;
  for (SInt32 r = 0; r < table->ruleCount && r < kCSTMaxRules; ++r) {
    const CSTRule *rule = &table->rules[r];
    if (rule->instruction == MAIN_OPERATOR_MIN) break;
    if (!CSTHelpTableIsRuleLoaded(table, r)) continue;
    // Icon rules pass for any keyword here, other rules only for the media type.
    if (!bTrayList1MDlgEntry(rule->Object.FeatureName) && rule->instruction != M_OPE_ICON) continue;
    CFStringRef keyword = NewString(rule->Object.FeatureName);
    // Built once for each rule, because the trays share the same list of choices.
    PPDUIOption *option = keyword ? CreatePPDUIOptionWithCFKey(ppd, keyword, session) : nullptr;
    for (SInt32 t : trays) {
      if (reason == 2) d->lastValid = t;
      if (!option || !bTrayCstMatchConditionArgument(rows, rowCount, rule, keys, keyCount, d, window, session, uicst))
        continue;
      const TrayRecord &tray = media->trays[t];
      CFStringRef mediaType = tray.slots[kTrayAttrType].value;
      for (SInt32 i = 0; i < option->itemCount; ++i) {
        // The rule's item is compared with the converted value, but the tray stores the plain
        // choice. Going through the option's items links the two: if two choices convert to the
        // rule's value, a tray holding either one is marked.
        if (!Same(ComparedValue(session, keyword, option->items[i].choice), rule->Change.FeatureItem)) continue;
        // A tray without a slot key or without a known media type gets no warning.
        if (tray.slotKey && mediaType && CFStringCompare(mediaType, option->items[i].choice, 0) == 0)
          media->trays[t].warning = true;
      }
    }
    DeletePPDUIOption(option);
    if (keyword) CFRelease(keyword);
  }
  d->lastValid = remembered;
  return 0;
}

}  // extern "C"
