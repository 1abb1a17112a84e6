/*
 * Turns a panel's section into a type key, and a type key or id into a table row index. The
 * registered record sits in one shared pointer, which the group look-up and the main-row search
 * read again on each call; the two dialog-row searches work on the rows handed to them. A main
 * pane is chosen by passing the result of CustomDictGetPluginTypeKey to PluginItemTableFindKey, a
 * sub-dialog by passing that of CustomDictGetDialogTypeKey to DialogItemTableFindKey.
 */
#include "panel_templates.h"

#include <atomic>

#include "ruleeval/rule_eval.h"
#include "util/util.h"

namespace {

// Type codes of the typed look-ups.
constexpr SInt32 kTypeDictionary = 1;

// Holds the address, not a copy; the atomic covers the pointer alone, not the rows behind it.
std::atomic<const PanelTemplateTables *> gPanelTables{nullptr};

bool IsString(CFTypeRef value) { return CFTypeIsValid(value, CFStringGetTypeID()); }

// "DialogType" of one dictionary of the section, resolved to a type key.
CFStringRef ResolveDialogType(CFDictionaryRef dict, PMPrintSession session) {
  // CFDictionaryGetValue must not be given a NULL dictionary, and a section without the wanted
  // entry arrives here as NULL.
  if (dict == NULL) return NULL;
  return MyCSTResolveConditionalString(CFDictionaryGetValue(dict, CFSTR("DialogType")), session);
}

}  // namespace

void PanelTemplateSetTables(const PanelTemplateTables *tables) { gPanelTables.store(tables); }

const PanelTemplateTables *PanelTemplateGetTables(void) { return gPanelTables.load(); }

CFStringRef CustomDictGetPluginTypeKey(CFDictionaryRef panelSection, PMPrintSession session) {
  if (!CFTypeIsValid(panelSection, CFDictionaryGetTypeID())) return NULL;
  CFDictionaryRef main =
      static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(panelSection, CFSTR("Main"), kTypeDictionary));
  return ResolveDialogType(main, session);
}

CFStringRef CustomDictGetDialogTypeKey(CFDictionaryRef panelSection, SInt32 groupId, PMPrintSession session) {
  if (!CFTypeIsValid(panelSection, CFDictionaryGetTypeID())) return NULL;
  // Loaded once, so the count and the rows used below belong to the same record even if another is
  // registered meanwhile.
  const PanelTemplateTables *tables = gPanelTables.load();
  if (tables == NULL || tables->groupRows == NULL) return NULL;
  for (SInt32 i = tables->groupRowCount - 1; i >= 0; --i) {
    const UIGroupTableRow &row = tables->groupRows[i];
    if (row.groupId != groupId) continue;
    // A matching row without a name ends the search; an earlier row with the same id is not tried.
    if (!IsString(row.groupName)) return NULL;
    CFDictionaryRef group =
        static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(panelSection, row.groupName, kTypeDictionary));
    return ResolveDialogType(group, session);
  }
  return NULL;
}

SInt32 PluginItemTableFindKey(CFStringRef typeKey) {
  if (!IsString(typeKey)) return -1;
  const PanelTemplateTables *tables = gPanelTables.load();
  if (tables == NULL || tables->mainRows == NULL) return -1;
  // With 3 rows the indexes run 2, 1, 0; a count of 0 starts at -1 and the loop is skipped.
  for (SInt32 i = tables->mainRowCount - 1; i >= 0; --i) {
    if (IsString(tables->mainRows[i].typeKey) && CFStringEqualTo(tables->mainRows[i].typeKey, typeKey, false))
      return i;
  }
  return -1;
}

SInt32 DialogItemTableFindKey(const DialogKeyTableRow rows[], SInt32 count, CFStringRef typeKey) {
  if (rows == NULL || !IsString(typeKey)) return -1;
  for (SInt32 i = count - 1; i >= 0; --i) {
    if (IsString(rows[i].typeKey) && CFStringEqualTo(rows[i].typeKey, typeKey, false)) return i;
  }
  return -1;
}

SInt32 DialogItemTableFindType(const DialogKeyTableRow rows[], SInt32 count, SInt32 dialogId) {
  if (rows == NULL) return -1;
  for (SInt32 i = count - 1; i >= 0; --i) {
    if (rows[i].dialogId == dialogId) return i;
  }
  return -1;
}
