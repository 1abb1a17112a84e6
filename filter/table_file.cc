#include "table_file.h"

#include "paths.h"
#include "util/plist_file.h"
#include "util/util.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

char gGeneralSlots[4][kPanelOptionSlotSize] = {
    "jp.tessaro.printers.loginName", "JobNameType", "com.apple.print.JobInfo.PMJobName", ""};
char gOutputSlots[9][kPanelOptionSlotSize] = {
    "TSCollate", "Offset", "OutputMethod", "SendEMail", "TSAuthentication",
    "TSSection", "CertServerType", "CertServerNum", ""};
char gFinishingSlots[5][kPanelOptionSlotSize] = {"ImageShift", "Chapter", "DivideOutput",
                                                 "EdgeMatching", ""};
char gEmptySlots[1][kPanelOptionSlotSize] = {""};
// The Tray panel's carbon copy: its trays' PJL texts ride on the switch.
char gTraySlots[2][kPanelOptionSlotSize] = {"CarbonCopySet", ""};
char gPerPageSlots[31][kPanelOptionSlotSize] = {
    "PP-Enable_01", "PP-Enable_02", "PP-Enable_03", "PP-Enable_04", "PP-Enable_05",
    "PP-Enable_06", "PP-Enable_07", "PP-Enable_08", "PP-Enable_09", "PP-Enable_10",
    "PP-Enable_11", "PP-Enable_12", "PP-Enable_13", "PP-Enable_14", "PP-Enable_15",
    "PP-Enable_16", "PP-Enable_17", "PP-Enable_18", "PP-Enable_19", "PP-Enable_20",
    "PP-Enable_21", "PP-Enable_22", "PP-Enable_23", "PP-Enable_24", "PP-Enable_25",
    "PP-Enable_26", "PP-Enable_27", "PP-Enable_28", "PP-Enable_29", "PP-Enable_30", ""};
char gStampSlots[28][kPanelOptionSlotSize] = {
    "CopyProtectSet", "DateTimeSet", "DtstpColorOption", "DtstpDateOption",
    "DtstpPageOption", "DtstpPositionOption", "DtstpTimeOption", "JimonCharacter",
    "JimonBackPatternOption", "JimonJobIDSet", "JimonDateTimeSet", "JimonModeHideOption",
    "JimonNumberingSet", "JimonPattern", "JimonTextSet", "PageColorOption",
    "PageNumberSet", "PagePositionOption", "HeaderFooterSet", "HFRecallOption",
    "HFPrintInHeaderSet", "HFPrintInFooterSet", "HFNumberingOption", "HFPageOption",
    "HFColorOption", "HeaderFooterStartNum", "HFNumberingOption_01", ""};

// Copies a property-list string as UTF-8 into a slot of size bytes; a text
// that does not fit (or is not a string) leaves the slot empty. False then.
bool CopyText(CFTypeRef value, char *slot, size_t size) {
  slot[0] = 0;
  if (!CFTypeIsValid(value, CFStringGetTypeID())) return false;
  if (!CFStringGetCString(static_cast<CFStringRef>(value), slot, static_cast<CFIndex>(size),
                          kCFStringEncodingUTF8)) {
    slot[0] = 0;
    return false;
  }
  return true;
}

// A template of at most kTableTemplateMax UTF-8 bytes as an owned text;
// NULL when missing, not a string, empty or too long.
char *CopyTemplate(CFDictionaryRef dict) {
  CFTypeRef value = CFDictionaryGetValueWithType(dict, CFSTR("String"), kMyTypeCodeString);
  if (value == nullptr) return nullptr;
  char buffer[kTableTemplateMax + 1];
  if (!CopyText(value, buffer, sizeof buffer) || buffer[0] == 0) return nullptr;
  return strdup(buffer);
}

// The argument names of an "Argument" array into new slots; *count := its length.
char (*CopyArguments(CFArrayRef array, int32_t *count))[kTableNameSize] {
  CFIndex n = CFArrayGetCount(array);
  *count = static_cast<int32_t>(n);
  if (n <= 0) {
    *count = 0;
    return nullptr;
  }
  auto slots = static_cast<char (*)[kTableNameSize]>(calloc(n, kTableNameSize));
  if (slots == nullptr) {
    *count = 0;
    return nullptr;
  }
  for (CFIndex i = 0; i < n; ++i) vStoreDetailFor4th(slots[i], array, i);
  return slots;
}

void FreeEntry(SyntaxEntry *entry) {
  free(entry->templateText);
  free(entry->arguments);
  if (entry->elements != nullptr) {
    for (int32_t i = 0; i < entry->count; ++i) vFreeDetail5th(&entry->elements[i]);
    free(entry->elements);
  }
  free(entry);
}

CFDictionaryRef PanelDictionary(CFDictionaryRef components, const char *panel) {
  CFStringRef key = CFStringCreateWithCString(nullptr, panel, kCFStringEncodingUTF8);
  if (key == nullptr) return nullptr;
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(
      CFDictionaryGetValueWithType(components, key, kMyTypeCodeDictionary));
  CFRelease(key);
  return dict;
}

CFDictionaryRef ItemDictionary(CFDictionaryRef panel, const char *option) {
  if (panel == nullptr || option[0] == 0) return nullptr;
  CFStringRef key = CFStringCreateWithCString(nullptr, option, kCFStringEncodingUTF8);
  if (key == nullptr) return nullptr;
  CFDictionaryRef dict =
      static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(panel, key, kMyTypeCodeDictionary));
  CFRelease(key);
  return dict;
}

// 1 PostScript item, 2 PJL item, 3 neither.
int ItemKind(CFDictionaryRef item) {
  CFTypeRef type = CFDictionaryGetValueWithType(item, CFSTR("PDL_Type"), kMyTypeCodeString);
  if (type == nullptr) return 3;
  if (CFStringEqualTo(static_cast<CFStringRef>(type), CFSTR("PS"), true)) return 1;
  if (CFStringEqualTo(static_cast<CFStringRef>(type), CFSTR("PJL"), true)) return 2;
  return 3;
}

void FreeRows(DictEntry *rows) {
  if (rows == nullptr || rows == stDictEntries) return;
  for (DictEntry *row = rows; row->panelName[0] != 0; ++row) free(row->optionNames);
  free(rows);
}

// The model's table file, read whole (caller releases), or NULL.
CFPropertyListRef CreateTableRoot(CFStringRef modelKey) {
  char model[kTableNameSize];
  if (!CopyText(modelKey, model, sizeof model) || model[0] == 0 || strchr(model, '/') != nullptr) {
    vDebugMessage("EntryPList: entryPListPath is invalid\n");
    return nullptr;
  }
  CFStringRef path = CFStringCreateWithCString(nullptr, FilterTableFilePath(model).c_str(),
                                               kCFStringEncodingUTF8);
  if (path == nullptr) {
    vDebugMessage("EntryPList: entryPListPath is invalid\n");
    return nullptr;
  }
  CFPropertyListRef root = MyPListCreateFromPathString(path, 0);
  CFRelease(path);
  return root;
}

// The root's value under a top-level key, retained (caller releases), or NULL.
CFTypeRef CopyTopLevelValue(CFPropertyListRef root, CFStringRef key) {
  if (root == nullptr || !CFTypeIsValid(root, CFDictionaryGetTypeID())) return nullptr;
  CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(root), key);
  if (value != nullptr) CFRetain(value);
  return value;
}

// Rows from "Reserve": NULL when it gives none (no "Reserve" or no "PDEName").
DictEntry *RowsFromReserve(CFPropertyListRef root) {
  CFTypeRef reserve = CopyTopLevelValue(root, CFSTR("Reserve"));
  if (reserve == nullptr) return nullptr;
  DictEntry *rows = nullptr;
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(reserve);
  CFArrayRef names = static_cast<CFArrayRef>(
      CFDictionaryGetValueWithType(dict, CFSTR("PDEName"), kMyTypeCodeArray));
  if (CFTypeIsValid(reserve, CFDictionaryGetTypeID()) && names != nullptr) {
    CFDictionaryRef tickets = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(dict, CFSTR("JobTicketName"), kMyTypeCodeDictionary));
    CFIndex count = CFArrayGetCount(names);
    rows = static_cast<DictEntry *>(calloc(count + 1, sizeof(DictEntry)));
    for (CFIndex i = 0; rows != nullptr && i < count; ++i) {
      CFTypeRef panel = CFArrayGetValueAtIndexWithType(names, i, kMyTypeCodeString);
      if (panel == nullptr) break;
      CFArrayRef options = static_cast<CFArrayRef>(
          CFDictionaryGetValueWithType(tickets, panel, kMyTypeCodeArray));
      if (options == nullptr || CFArrayGetCount(options) == 0) break;
      DictEntry row = {};
      if (!CopyText(panel, row.panelName, sizeof row.panelName) || row.panelName[0] == 0) break;
      CFIndex n = CFArrayGetCount(options);
      row.optionNames = static_cast<char (*)[kPanelOptionSlotSize]>(
          calloc(n + 1, kPanelOptionSlotSize));
      if (row.optionNames == nullptr) break;
      for (CFIndex k = 0; k < n; ++k) {
        CopyText(CFArrayGetValueAtIndexWithType(options, k, kMyTypeCodeString),
                 row.optionNames[k], kPanelOptionSlotSize);
      }
      row.count = static_cast<int32_t>(n);
      rows[i] = row;
    }
  }
  CFRelease(reserve);
  return rows;
}

void StoreNameList(CFPropertyListRef root, CFStringRef key, int32_t *count,
                   char (**names)[kTableNameSize]) {
  *count = 0;
  *names = nullptr;
  CFTypeRef array = CopyTopLevelValue(root, key);
  if (array == nullptr) return;
  if (CFTypeIsValid(array, CFArrayGetTypeID())) {
    CFIndex n = CFArrayGetCount(static_cast<CFArrayRef>(array));
    if (n > 0) {
      *names = static_cast<char (*)[kTableNameSize]>(calloc(n, kTableNameSize));
      if (*names != nullptr) {
        vStoreDetailForEncodeTable(*names, static_cast<CFArrayRef>(array));
        *count = static_cast<int32_t>(n);
      }
    }
  }
  CFRelease(array);
}

}  // namespace

DictEntry stDictEntries[] = {
    {"GENERAL", gGeneralSlots, 3},   {"Output", gOutputSlots, 8},
    {"Finishing", gFinishingSlots, 4}, {"Tray", gTraySlots, 1},
    {"Cover", gEmptySlots, 0},       {"PerPage", gPerPageSlots, 30},
    {"Image", gEmptySlots, 0},       {"Stamp", gStampSlots, 27},
    {"", nullptr, 0},
};
DictEntry *pstDictEntriesPlist = nullptr;

std::string FilterTableFilePath(const char *modelKey) {
  return TessaroVendorFolderPath() + "/" + modelKey + "/Plist/FilterCustomize.plist";
}

CFTypeRef MyEntryPListCreateCustomDictionary(CFStringRef modelKey, CFStringRef key) {
  CFPropertyListRef root = CreateTableRoot(modelKey);
  if (root == nullptr) return nullptr;
  CFTypeRef value = CopyTopLevelValue(root, key);
  CFRelease(root);
  return value;
}

void vStoreDetailFor4th(char *slot, CFArrayRef array, CFIndex index) {
  CopyText(CFArrayGetValueAtIndexWithType(array, index, kMyTypeCodeString), slot, kTableNameSize);
}

void vStoreDetailForEncodeTable(char (*slots)[kTableNameSize], CFArrayRef names) {
  CFIndex n = CFArrayGetCount(names);
  for (CFIndex i = 0; i < n; ++i) vStoreDetailFor4th(slots[i], names, i);
}

void vStoreDetailFor5th(ComplexElement *element, CFArrayRef complex, CFIndex index) {
  memset(element, 0, sizeof *element);
  CFDictionaryRef dict =
      static_cast<CFDictionaryRef>(CFArrayGetValueAtIndexWithType(complex, index, kMyTypeCodeDictionary));
  if (dict == nullptr) return;
  CopyText(CFDictionaryGetValueWithType(dict, CFSTR("Item"), kMyTypeCodeString), element->item,
           sizeof element->item);
  if (!CopyText(CFDictionaryGetValueWithType(dict, CFSTR("Value"), kMyTypeCodeString),
                element->value, sizeof element->value) &&
      CFDictionaryGetValue(dict, CFSTR("Value")) != nullptr) {
    // A value that did not fit: the element must never fit a job value.
    element->item[0] = 0;
  }
  CFArrayRef arguments = static_cast<CFArrayRef>(
      CFDictionaryGetValueWithType(dict, CFSTR("Argument"), kMyTypeCodeArray));
  if (arguments != nullptr) {
    element->templateText = CopyTemplate(dict);
    element->arguments = CopyArguments(arguments, &element->argumentCount);
  }
}

void vStoreDetailFor3rd(PsPjlItem *item, CFArrayRef syntax) {
  CFIndex n = CFArrayGetCount(syntax);
  item->entryCount = static_cast<int32_t>(n);
  SyntaxEntry *last = nullptr;
  for (CFIndex i = 0; i < n; ++i) {
    auto entry = static_cast<SyntaxEntry *>(calloc(1, sizeof(SyntaxEntry)));
    if (entry == nullptr) {
      item->entryCount = static_cast<int32_t>(i);
      break;
    }
    entry->previous = last;
    if (last == nullptr) {
      item->firstEntry = entry;
    } else {
      last->next = entry;
    }
    last = entry;
    CFDictionaryRef dict =
        static_cast<CFDictionaryRef>(CFArrayGetValueAtIndexWithType(syntax, i, kMyTypeCodeDictionary));
    if (dict == nullptr) continue;
    CFTypeRef value = CFDictionaryGetValue(dict, CFSTR("Value"));
    if (value != nullptr && !CopyText(value, entry->value, sizeof entry->value)) {
      entry->unusable = 1;
    }
    CFArrayRef arguments = static_cast<CFArrayRef>(
        CFDictionaryGetValueWithType(dict, CFSTR("Argument"), kMyTypeCodeArray));
    if (arguments != nullptr) {
      entry->templateText = CopyTemplate(dict);
      entry->arguments = CopyArguments(arguments, &entry->count);
      continue;
    }
    CFArrayRef complex = static_cast<CFArrayRef>(
        CFDictionaryGetValueWithType(dict, CFSTR("Complex"), kMyTypeCodeArray));
    if (complex != nullptr) {
      CFIndex m = CFArrayGetCount(complex);
      if (m > 0) {
        entry->elements = static_cast<ComplexElement *>(calloc(m, sizeof(ComplexElement)));
        if (entry->elements != nullptr) {
          entry->count = static_cast<int32_t>(m);
          for (CFIndex k = 0; k < m; ++k) vStoreDetailFor5th(&entry->elements[k], complex, k);
        }
      }
    }
  }
}

int iStoreDetailFor2nd(const char *panel, const char *optionName, CFDictionaryRef components,
                       PsPjlItem *nextPjl, PsPjlItem *nextPs) {
  CFDictionaryRef item = ItemDictionary(PanelDictionary(components, panel), optionName);
  if (item == nullptr) return 3;
  int kind = ItemKind(item);
  PsPjlItem *target = kind == 1 ? nextPs : kind == 2 ? nextPjl : nullptr;
  if (target == nullptr) return 3;
  snprintf(target->optionName, sizeof target->optionName, "%s", optionName);
  CFArrayRef syntax = static_cast<CFArrayRef>(
      CFDictionaryGetValueWithType(item, CFSTR("Syntax"), kMyTypeCodeArray));
  if (syntax != nullptr) vStoreDetailFor3rd(target, syntax);
  CFNumberRef serial =
      static_cast<CFNumberRef>(CFDictionaryGetValueWithType(item, CFSTR("Serial"), kMyTypeCodeNumber));
  if (serial != nullptr) {
    SInt32 value = 0;
    CFNumberGetValue(serial, kCFNumberSInt32Type, &value);
    target->serial = value;
  }
  if (kind == 1) {
    CopyText(CFDictionaryGetValueWithType(item, CFSTR("PS_DSC"), kMyTypeCodeString),
             target->psDsc, sizeof target->psDsc);
  }
  return kind;
}

int32_t ossCountItems(const char *panel, char (*names)[kPanelOptionSlotSize], int32_t count,
                      CFDictionaryRef components, int32_t *pjlCount, int32_t *psCount) {
  CFDictionaryRef panelDict = PanelDictionary(components, panel);
  if (panelDict == nullptr) return 0;
  for (int32_t i = 0; i < count && names[i][0] != 0; ++i) {
    CFDictionaryRef item = ItemDictionary(panelDict, names[i]);
    if (item == nullptr) continue;
    int kind = ItemKind(item);
    if (kind == 1) ++*psCount;
    if (kind == 2) ++*pjlCount;
  }
  return 0;
}

int32_t ossFilterCreatePsPjlTables(PsPjlTables *tables, const char *modelKey) {
  memset(tables, 0, sizeof *tables);
  if (modelKey == nullptr) return -1;
  CFStringRef key = CFStringCreateWithCString(nullptr, modelKey, kCFStringEncodingASCII);
  if (key == nullptr) return -1;
  // The file is read once for the whole build.
  CFPropertyListRef root = CreateTableRoot(key);
  CFTypeRef components = CopyTopLevelValue(root, CFSTR("PDL_Compornents"));
  if (components == nullptr || !CFTypeIsValid(components, CFDictionaryGetTypeID())) {
    if (components != nullptr) CFRelease(components);
    if (root != nullptr) CFRelease(root);
    CFRelease(key);
    return -1;
  }
  CFDictionaryRef pdl = static_cast<CFDictionaryRef>(components);

  FreeRows(pstDictEntriesPlist);
  pstDictEntriesPlist = RowsFromReserve(root);
  if (pstDictEntriesPlist == nullptr) pstDictEntriesPlist = stDictEntries;

  int32_t pjlCount = 0, psCount = 0;
  for (DictEntry *row = pstDictEntriesPlist; row->panelName[0] != 0; ++row) {
    ossCountItems(row->panelName, row->optionNames, row->count, pdl, &pjlCount, &psCount);
  }
  tables->pjlItems = static_cast<PsPjlItem *>(calloc(pjlCount + 1, sizeof(PsPjlItem)));
  tables->psItems = static_cast<PsPjlItem *>(calloc(psCount + 1, sizeof(PsPjlItem)));
  if (tables->pjlItems == nullptr || tables->psItems == nullptr) {
    free(tables->pjlItems);
    free(tables->psItems);
    memset(tables, 0, sizeof *tables);
    CFRelease(components);
    CFRelease(root);
    CFRelease(key);
    vDebugMessage("[Filter] - <FATAL> out of memory\n");
    return -1;
  }
  for (DictEntry *row = pstDictEntriesPlist; row->panelName[0] != 0; ++row) {
    for (int32_t i = 0; i < row->count && row->optionNames[i][0] != 0; ++i) {
      if (tables->pjlItemCount >= pjlCount && tables->psItemCount >= psCount) break;
      int kind = iStoreDetailFor2nd(row->panelName, row->optionNames[i], pdl,
                                    tables->pjlItemCount < pjlCount
                                        ? &tables->pjlItems[tables->pjlItemCount]
                                        : nullptr,
                                    tables->psItemCount < psCount
                                        ? &tables->psItems[tables->psItemCount]
                                        : nullptr);
      if (kind == 1) ++tables->psItemCount;
      if (kind == 2) ++tables->pjlItemCount;
    }
  }
  CFRelease(components);

  StoreNameList(root, CFSTR("JobTicketEncodeType"), &tables->encodeCount, &tables->encodeNames);
  StoreNameList(root, CFSTR("JobTicketDesType"), &tables->desCount, &tables->desNames);
  StoreNameList(root, CFSTR("JobTicketAesType"), &tables->aesCount, &tables->aesNames);

  CFTypeRef embed = CopyTopLevelValue(root, CFSTR("PJLEmbedEnable"));
  if (embed != nullptr) {
    if (CFTypeIsValid(embed, CFBooleanGetTypeID())) {
      tables->pjlEmbedEnable = CFBooleanGetValue(static_cast<CFBooleanRef>(embed)) ? 1 : 0;
    }
    CFRelease(embed);
  }
  CFRelease(root);
  CFRelease(key);
  return 0;
}

void vFreeDetail5th(ComplexElement *element) {
  free(element->templateText);
  free(element->arguments);
  element->templateText = nullptr;
  element->arguments = nullptr;
}

void vFreeDetail3rd(SyntaxEntry *entry) { FreeEntry(entry); }

void vFreeDetail2nd(PsPjlItem *item) {
  SyntaxEntry *entry = item->firstEntry;
  while (entry != nullptr) {
    SyntaxEntry *next = entry->next;
    vFreeDetail3rd(entry);
    entry = next;
  }
  item->firstEntry = nullptr;
  item->entryCount = 0;
}

int32_t ossFilterFreePsPjlTables(PsPjlTables *tables) {
  for (int32_t i = 0; i < tables->pjlItemCount; ++i) vFreeDetail2nd(&tables->pjlItems[i]);
  for (int32_t i = 0; i < tables->psItemCount; ++i) vFreeDetail2nd(&tables->psItems[i]);
  free(tables->pjlItems);
  free(tables->psItems);
  free(tables->encodeNames);
  free(tables->desNames);
  free(tables->aesNames);
  memset(tables, 0, sizeof *tables);
  FreeRows(pstDictEntriesPlist);
  pstDictEntriesPlist = nullptr;
  return 0;
}
