/*
 * Turns a model's property list into C tables of PostScript and PJL items, and releases them
 * again. A build reads the file once into a View, chooses the panel rows, counts the matching
 * items, allocates both arrays and then fills them in a second walk over the same rows. Texts are
 * copied, because the View ends with the build. Empty texts share one static address that must
 * never reach free, so they are released through FreeText. The row list is global: a build
 * replaces it and freeing the tables drops it.
 */
#include "table_file.h"

#include "paths.h"
#include "util/plist_file.h"
#include "util/util.h"

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The slot lists end in "", which stops the loops over option names. The counts in stDictEntries
// leave that end mark out: four slots here, count 3.
const char *const gGeneralSlots[4] = {
    "jp.tessaro.printers.loginName", "JobNameType", "com.apple.print.JobInfo.PMJobName", ""};
const char *const gOutputSlots[9] = {
    "TSCollate", "Offset", "OutputMethod", "SendEMail", "TSAuthentication",
    "TSSection", "CertServerType", "CertServerNum", ""};
const char *const gFinishingSlots[5] = {"ImageShift", "Chapter", "DivideOutput",
                                        "EdgeMatching", ""};
const char *const gEmptySlots[1] = {""};
// The Tray panel's carbon copy: its trays' PJL texts ride on the switch.
const char *const gTraySlots[2] = {"CarbonCopySet", ""};
const char *const gPerPageSlots[31] = {
    "PP-Enable_01", "PP-Enable_02", "PP-Enable_03", "PP-Enable_04", "PP-Enable_05",
    "PP-Enable_06", "PP-Enable_07", "PP-Enable_08", "PP-Enable_09", "PP-Enable_10",
    "PP-Enable_11", "PP-Enable_12", "PP-Enable_13", "PP-Enable_14", "PP-Enable_15",
    "PP-Enable_16", "PP-Enable_17", "PP-Enable_18", "PP-Enable_19", "PP-Enable_20",
    "PP-Enable_21", "PP-Enable_22", "PP-Enable_23", "PP-Enable_24", "PP-Enable_25",
    "PP-Enable_26", "PP-Enable_27", "PP-Enable_28", "PP-Enable_29", "PP-Enable_30", ""};
const char *const gStampSlots[28] = {
    "CopyProtectSet", "DateTimeSet", "DtstpColorOption", "DtstpDateOption",
    "DtstpPageOption", "DtstpPositionOption", "DtstpTimeOption", "JimonCharacter",
    "JimonBackPatternOption", "JimonJobIDSet", "JimonDateTimeSet", "JimonModeHideOption",
    "JimonNumberingSet", "JimonPattern", "JimonTextSet", "PageColorOption",
    "PageNumberSet", "PagePositionOption", "HeaderFooterSet", "HFRecallOption",
    "HFPrintInHeaderSet", "HFPrintInFooterSet", "HFNumberingOption", "HFPageOption",
    "HFColorOption", "HeaderFooterStartNum", "HFNumberingOption_01", ""};

using tessaro_plist::Kind;
using tessaro_plist::Node;
using tessaro_plist::View;

// The value when it is a string whose UTF-8 fits a slot of size bytes, else NULL.
const Node *Fitting(const Node *value, size_t size) {
  // The comparison keeps one byte for the closing 0, so a slot of 32 bytes takes at most 31 bytes
  // of text.
  if (value == nullptr || value->kind != Kind::kString || value->lossy || value->text.size() >= size) return nullptr;
  return value;
}

// Copies a property-list string as UTF-8 into a slot of size bytes; a text
// that does not fit (or is not a string) leaves the slot empty. False then.
bool CopyText(const Node *value, char *slot, size_t size) {
  slot[0] = 0;
  if (Fitting(value, size) == nullptr) return false;
  memcpy(slot, value->text.data(), value->text.size());
  slot[value->text.size()] = 0;
  return true;
}

// What an empty text of the tables points at; never freed.
const char kNoText[] = "";

// Returns kNoText both for an empty text and when memory runs out. A caller that must tell these
// apart compares the pointer, as StoreText does.
const char *NewText(const char *bytes, size_t length) {
  if (length == 0) return kNoText;
  auto text = static_cast<char *>(malloc(length + 1));
  if (text == nullptr) return kNoText;
  memcpy(text, bytes, length);
  text[length] = 0;
  return text;
}

// Leaves kNoText behind, so a second call on the same text does nothing. NULL is accepted too,
// since free ignores it.
void FreeText(const char **text) {
  if (*text != kNoText) free(const_cast<char *>(*text));
  *text = kNoText;
}

// The string as a text of its own length in *text, as a kTableNameSize slot
// would hold it: "" and false when it does not fit (or memory runs out).
bool StoreText(const Node *value, const char **text) {
  const Node *fit = Fitting(value, kTableNameSize);
  *text = fit != nullptr ? NewText(fit->text.data(), fit->text.size()) : kNoText;
  // An empty string counts as stored. A text with bytes that still came back as kNoText means the
  // allocation failed.
  return fit != nullptr && (fit->text.empty() || *text != kNoText);
}

// The names of an array in one block: n + 1 pointers (the last to ""), then
// the texts; a name that does not fit a slot of slotSize bytes is "".
const char *const *CopyNames(const View &view, const Node *array, size_t slotSize) {
  uint32_t n = array->count;
  // Room for n + 1 pointers, n closing zeros and one more zero for the end mark; the loop adds the
  // text bytes. For "A" and "Tray" with 8-byte pointers that is 24 + 3 + 5 = 32 bytes.
  size_t bytes = (n + 1) * sizeof(char *) + n + 1;
  for (uint32_t k = 0; k < n; ++k) {
    if (const Node *name = Fitting(view.At(array, k), slotSize)) bytes += name->text.size();
  }
  auto names = static_cast<const char **>(malloc(bytes));
  if (names == nullptr) return nullptr;
  char *text = reinterpret_cast<char *>(names + n + 1);
  // Must use the slotSize of the measuring loop above: a larger one could let through names that
  // were not counted and write past the block.
  for (uint32_t k = 0; k < n; ++k) vStoreDetailFor4th(&names[k], &text, view, array, k, slotSize);
  // The cursor now stands on the last byte of the block, which becomes the "" of the end mark.
  names[n] = text;
  *text = 0;
  return names;
}

// A template of at most kTableTemplateMax UTF-8 bytes as an owned text;
// NULL when missing, not a string, empty or too long.
char *CopyTemplate(const View &view, const Node *dict) {
  const Node *value = view.Value(dict, "String", Kind::kString);
  if (value == nullptr) return nullptr;
  // The extra byte lets a template of exactly kTableTemplateMax bytes pass the size test in
  // CopyText.
  char buffer[kTableTemplateMax + 1];
  if (!CopyText(value, buffer, sizeof buffer) || buffer[0] == 0) return nullptr;
  return strdup(buffer);
}

// The argument names of an "Argument" array in one block; *count := its length.
const char *const *CopyArguments(const View &view, const Node *array, int32_t *count) {
  const char *const *names = nullptr;
  // Gives NULL for an empty array as well as for lack of memory; both are reported as no
  // arguments. Names that did not fit still count, as "", so the others keep their places.
  vStoreDetailForEncodeTable(&names, view, array);
  *count = names != nullptr ? static_cast<int32_t>(array->count) : 0;
  return names;
}

// Pointers and texts share one allocation, so one free releases both. The single names must not be
// freed.
void FreeNames(const char *const *names) { free(const_cast<const char **>(names)); }

void FreeEntry(SyntaxEntry *entry) {
  free(entry->templateText);
  FreeNames(entry->arguments);
  FreeText(&entry->value);
  // count has two meanings: the number of arguments, or of elements for a "Complex" entry.
  // Elements are set in the second case alone, so here it is the length of their array.
  if (entry->elements != nullptr) {
    for (int32_t i = 0; i < entry->count; ++i) vFreeDetail5th(&entry->elements[i]);
    free(entry->elements);
  }
  free(entry);
}

const Node *PanelDictionary(const View &view, const Node *components, const char *panel) {
  return view.Value(components, panel, Kind::kDictionary);
}

const Node *ItemDictionary(const View &view, const Node *panel, const char *option) {
  // Accepts a missing panel so that the result of PanelDictionary can be passed straight in.
  if (panel == nullptr || option[0] == 0) return nullptr;
  return view.Value(panel, option, Kind::kDictionary);
}

// 1 PostScript item, 2 PJL item, 3 neither.
int ItemKind(const View &view, const Node *item) {
  // The type must match exactly. Items of kind 3 are neither counted nor stored.
  const Node *type = view.Value(item, "PDL_Type", Kind::kString);
  if (type == nullptr) return 3;
  if (type->text == "PS") return 1;
  if (type->text == "PJL") return 2;
  return 3;
}

void FreeRows(DictEntry *rows) {
  // The built-in rows are static and must not be freed. Heap rows end at an empty panelName, which
  // their zeroed last row provides.
  if (rows == nullptr || rows == stDictEntries) return;
  for (DictEntry *row = rows; row->panelName[0] != 0; ++row) FreeNames(row->optionNames);
  free(rows);
}

// Whether the model key can name a model folder.
bool ValidModel(const char *model) {
  size_t length = strlen(model);
  // The key becomes one folder name in the path, so it may not be empty or hold a slash, and it
  // must fit a name slot with its closing 0.
  if (length == 0 || length >= kTableNameSize || strchr(model, '/') != nullptr) {
    vDebugMessage("EntryPList: entryPListPath is invalid\n");
    return false;
  }
  return true;
}

// The model's table file, read whole (caller releases), or NULL.
CFPropertyListRef CreateTableRoot(CFStringRef modelKey) {
  char model[kTableNameSize] = "";
  // A key of the wrong type or one that cannot be converted becomes "", which ValidModel then
  // refuses and logs.
  if (!CFTypeIsValid(modelKey, CFStringGetTypeID()) ||
      !CFStringGetCString(modelKey, model, sizeof model, kCFStringEncodingUTF8)) {
    model[0] = 0;
  }
  if (!ValidModel(model)) return nullptr;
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

// Rows from "Reserve": NULL when it gives none (no "Reserve" or no "PDEName").
DictEntry *RowsFromReserve(const View &view, const Node *root) {
  const Node *reserve = view.Value(root, "Reserve");
  if (reserve == nullptr) return nullptr;
  DictEntry *rows = nullptr;
  const Node *names = view.Value(reserve, "PDEName", Kind::kArray);
  if (names != nullptr) {
    const Node *tickets = view.Value(reserve, "JobTicketName", Kind::kDictionary);
    uint32_t count = names->count;
    // One row more than there are panels: the zeroed row is the end mark for the loops over
    // panelName.
    rows = static_cast<DictEntry *>(calloc(count + 1, sizeof(DictEntry)));
    for (uint32_t i = 0; rows != nullptr && i < count; ++i) {
      const Node *panel = view.At(names, i, Kind::kString);
      // The first unusable panel ends the list, since its row stays zeroed; the rows before it
      // stand. If that is the very first one, the result is an empty list and not NULL, so the
      // built-in rows are not used in its place.
      if (panel == nullptr) break;
      const Node *options = view.Value(tickets, panel->text, Kind::kArray);
      if (options == nullptr || options->count == 0) break;
      // Filled aside and copied in when complete, so a panel that fails halfway leaves a zeroed
      // row.
      DictEntry row = {};
      if (!CopyText(panel, row.panelName, sizeof row.panelName) || row.panelName[0] == 0) break;
      // A name that does not fit is "", which ends the row where it stands.
      row.optionNames = CopyNames(view, options, kPanelOptionSlotSize);
      if (row.optionNames == nullptr) break;
      row.count = static_cast<int32_t>(options->count);
      rows[i] = row;
    }
  }
  return rows;
}

// A missing or empty array gives count 0 and NULL, which FreeNames accepts.
void StoreNameList(const View &view, const Node *root, const char *key, int32_t *count, const char *const **names) {
  *count = 0;
  *names = nullptr;
  const Node *array = view.Value(root, key, Kind::kArray);
  if (array == nullptr) return;
  vStoreDetailForEncodeTable(names, view, array);
  if (*names != nullptr) *count = static_cast<int32_t>(array->count);
}

}  // namespace

// Used when the table file names no panels of its own. The row with the empty name ends the list.
DictEntry stDictEntries[] = {
    {"GENERAL", gGeneralSlots, 3},   {"Output", gOutputSlots, 8},
    {"Finishing", gFinishingSlots, 4}, {"Tray", gTraySlots, 1},
    {"Cover", gEmptySlots, 0},       {"PerPage", gPerPageSlots, 30},
    {"Image", gEmptySlots, 0},       {"Stamp", gStampSlots, 27},
    {"", nullptr, 0},
};
// Either stDictEntries or a list on the heap that this pointer owns; NULL before the first
// successful build and after the tables are freed.
DictEntry *pstDictEntriesPlist = nullptr;

// Joins the parts unchecked: modelKey must not be NULL, and both callers here run ValidModel
// first.
std::string FilterTableFilePath(const char *modelKey) {
  return TessaroVendorFolderPath() + "/" + modelKey + "/Plist/FilterCustomize.plist";
}

// Reads the file anew on each call, independent of any tables built. The caller owns the value
// returned and must release it.
CFTypeRef MyEntryPListCreateCustomDictionary(CFStringRef modelKey, CFStringRef key) {
  CFPropertyListRef root = CreateTableRoot(modelKey);
  if (root == nullptr) return nullptr;
  CFTypeRef value = nullptr;
  if (CFTypeIsValid(root, CFDictionaryGetTypeID())) {
    value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(root), key);
    // The dictionary owns the value, so it needs its own reference before root is released below.
    if (value != nullptr) CFRetain(value);
  }
  CFRelease(root);
  return value;
}

// Appends one name at the cursor *text and moves the cursor past its closing 0. A name that does
// not fit still gets that 0, so its slot is a valid "". After "A" the cursor has moved by 2, after
// a refused name by 1.
void vStoreDetailFor4th(const char **slot, char **text, const View &view, const Node *array, uint32_t index,
                        size_t slotSize) {
  *slot = *text;
  if (const Node *name = Fitting(view.At(array, index), slotSize)) {
    memcpy(*text, name->text.data(), name->text.size());
    *text += name->text.size();
  }
  *(*text)++ = 0;
}

// Also serves argument lists. NULL stands for an empty array or a failed allocation, and the
// callers here then set their count to 0.
void vStoreDetailForEncodeTable(const char *const **block, const View &view, const Node *names) {
  *block = names->count > 0 ? CopyNames(view, names, kTableNameSize) : nullptr;
}

// Sets the element to a state that vFreeDetail5th can release before reading anything, so an array
// member that is not a dictionary simply stays empty.
void vStoreDetailFor5th(ComplexElement *element, const View &view, const Node *complex,
                        uint32_t index) {
  memset(element, 0, sizeof *element);
  element->item = kNoText;
  element->value = kNoText;
  const Node *dict = view.At(complex, index, Kind::kDictionary);
  if (dict == nullptr) return;
  StoreText(view.Value(dict, "Item", Kind::kString), &element->item);
  // The second lookup, without a kind, tells a missing "Value", which leaves the item name in
  // place, from one that is present but could not be stored.
  if (!StoreText(view.Value(dict, "Value", Kind::kString), &element->value) && view.Value(dict, "Value") != nullptr) {
    // A value that did not fit: the element must never fit a job value.
    FreeText(&element->item);
  }
  const Node *arguments = view.Value(dict, "Argument", Kind::kArray);
  // The template is read together with an "Argument" array; a "String" without one is ignored.
  if (arguments != nullptr) {
    element->templateText = CopyTemplate(view, dict);
    element->arguments = CopyArguments(view, arguments, &element->argumentCount);
  }
}

// Builds a doubly linked list in the order of the array. A member that is not a dictionary still
// gets an entry, so entryCount and the positions match the array.
void vStoreDetailFor3rd(PsPjlItem *item, const View &view, const Node *syntax) {
  uint32_t n = syntax->count;
  item->entryCount = static_cast<int32_t>(n);
  SyntaxEntry *last = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    auto entry = static_cast<SyntaxEntry *>(calloc(1, sizeof(SyntaxEntry)));
    if (entry == nullptr) {
      // Cuts the count to the entries already linked, so it agrees with the list after a failed
      // allocation.
      item->entryCount = static_cast<int32_t>(i);
      break;
    }
    entry->value = kNoText;
    entry->previous = last;
    if (last == nullptr) {
      item->firstEntry = entry;
    } else {
      last->next = entry;
    }
    last = entry;
    const Node *dict = view.At(syntax, i, Kind::kDictionary);
    if (dict == nullptr) continue;
    // Looked up without a kind, so that a "Value" of another type marks the entry unusable instead
    // of passing for a missing one.
    const Node *value = view.Value(dict, "Value");
    if (value != nullptr && !StoreText(value, &entry->value)) {
      entry->unusable = 1;
    }
    const Node *arguments = view.Value(dict, "Argument", Kind::kArray);
    if (arguments != nullptr) {
      entry->templateText = CopyTemplate(view, dict);
      entry->arguments = CopyArguments(view, arguments, &entry->count);
      // "Argument" wins over "Complex": an entry with both never gets elements, which keeps the
      // meaning of count unambiguous.
      continue;
    }
    const Node *complex = view.Value(dict, "Complex", Kind::kArray);
    if (complex != nullptr) {
      uint32_t m = complex->count;
      if (m > 0) {
        entry->elements = static_cast<ComplexElement *>(calloc(m, sizeof(ComplexElement)));
        if (entry->elements != nullptr) {
          // Set after the allocation succeeded, so that count never promises elements that are not
          // there.
          entry->count = static_cast<int32_t>(m);
          for (uint32_t k = 0; k < m; ++k) vStoreDetailFor5th(&entry->elements[k], view, complex, k);
        }
      }
    }
  }
}

// Fills the next free item of the matching array and returns its kind, 1 or 2; the caller advances
// that array's count. With 3 nothing was written and neither count may move.
int iStoreDetailFor2nd(const char *panel, const char *optionName, const View &view,
                       const Node *components, PsPjlItem *nextPjl, PsPjlItem *nextPs) {
  const Node *item = ItemDictionary(view, PanelDictionary(view, components, panel), optionName);
  if (item == nullptr) return 3;
  int kind = ItemKind(view, item);
  // The caller passes NULL for an array that is full, so an item of that kind is skipped as if it
  // had none.
  PsPjlItem *target = kind == 1 ? nextPs : kind == 2 ? nextPjl : nullptr;
  if (target == nullptr) return 3;
  // At most kTableNameSize - 1 bytes of the name, as the slot took it.
  target->optionName = NewText(optionName, strnlen(optionName, kTableNameSize - 1));
  target->psDsc = kNoText;
  const Node *syntax = view.Value(item, "Syntax", Kind::kArray);
  if (syntax != nullptr) vStoreDetailFor3rd(target, view, syntax);
  // Any number, as CFNumberGetValue gives it (a real is cut to its whole part).
  const Node *serial = view.Value(item, "Serial");
  if (serial != nullptr && (serial->kind == Kind::kInteger || serial->kind == Kind::kReal)) {
    SInt32 value = 0;
    tessaro_plist::NumberValue(serial, kCFNumberSInt32Type, &value);
    target->serial = value;
  }
  // PJL items keep the empty psDsc set above.
  if (kind == 1) {
    StoreText(view.Value(item, "PS_DSC", Kind::kString), &target->psDsc);
  }
  return kind;
}

// Adds to the two counters rather than setting them, so one pair can run through all rows. The
// result is 0 in every case.
int32_t ossCountItems(const char *panel, const char *const *names, int32_t count,
                      const View &view, const Node *components, int32_t *pjlCount,
                      int32_t *psCount) {
  const Node *panelDict = PanelDictionary(view, components, panel);
  if (panelDict == nullptr) return 0;
  // Stops at the count or at the first "", just like the filling loop in
  // ossFilterCreatePsPjlTables. The two must agree, or the arrays get the wrong size.
  for (int32_t i = 0; i < count && names[i][0] != 0; ++i) {
    const Node *item = ItemDictionary(view, panelDict, names[i]);
    if (item == nullptr) continue;
    int kind = ItemKind(view, item);
    if (kind == 1) ++*psCount;
    if (kind == 2) ++*pjlCount;
  }
  return 0;
}

int32_t ossFilterCreatePsPjlTables(PsPjlTables *tables, const char *modelKey) {
  // Forgets whatever tables pointed to, so a filled set must go through ossFilterFreePsPjlTables
  // before it is built again.
  memset(tables, 0, sizeof *tables);
  if (modelKey == nullptr) return -1;
  // The key names a folder: ASCII only, as the model's product key is.
  CFStringRef key = CFStringCreateWithCString(nullptr, modelKey, kCFStringEncodingASCII);
  if (key == nullptr) return -1;
  // The string was needed just to learn whether the key converts to ASCII.
  CFRelease(key);
  // The file is read once for the whole build, into a view: the tables copy
  // what they need of it, and no object is made for the rest.
  View view;
  std::string why;
  const Node *components = nullptr;
  if (ValidModel(modelKey) && view.ReadFile(FilterTableFilePath(modelKey), &why)) {
    components = view.Value(view.Root(), "PDL_Compornents", Kind::kDictionary);
  }
  // Returns before the global rows are touched, so those of an earlier build stay valid after a
  // failed read.
  if (components == nullptr) return -1;
  const Node *root = view.Root();

  // Releases the rows of an earlier build; NULL and the built-in rows are left alone.
  FreeRows(pstDictEntriesPlist);
  pstDictEntriesPlist = RowsFromReserve(view, root);
  if (pstDictEntriesPlist == nullptr) pstDictEntriesPlist = stDictEntries;

  int32_t pjlCount = 0, psCount = 0;
  for (DictEntry *row = pstDictEntriesPlist; row->panelName[0] != 0; ++row) {
    ossCountItems(row->panelName, row->optionNames, row->count, view, components, &pjlCount,
                  &psCount);
  }
  // The extra item keeps the size above zero, where calloc may return NULL and look like a
  // failure. With three PJL items and no PostScript item, 4 and 1 are allocated.
  tables->pjlItems = static_cast<PsPjlItem *>(calloc(pjlCount + 1, sizeof(PsPjlItem)));
  tables->psItems = static_cast<PsPjlItem *>(calloc(psCount + 1, sizeof(PsPjlItem)));
  if (tables->pjlItems == nullptr || tables->psItems == nullptr) {
    free(tables->pjlItems);
    free(tables->psItems);
    memset(tables, 0, sizeof *tables);
    vDebugMessage("[Filter] - <FATAL> out of memory\n");
    return -1;
  }
  for (DictEntry *row = pstDictEntriesPlist; row->panelName[0] != 0; ++row) {
    for (int32_t i = 0; i < row->count && row->optionNames[i][0] != 0; ++i) {
      // Stops once both arrays are full. While one still has room the walk goes on, with NULL
      // passed for the other.
      if (tables->pjlItemCount >= pjlCount && tables->psItemCount >= psCount) break;
      int kind = iStoreDetailFor2nd(row->panelName, row->optionNames[i], view, components,
                                    tables->pjlItemCount < pjlCount
                                        ? &tables->pjlItems[tables->pjlItemCount]
                                        : nullptr,
                                    tables->psItemCount < psCount
                                        ? &tables->psItems[tables->psItemCount]
                                        : nullptr);
      // Counts advance after an item is filled, so they cover exactly the items that
      // ossFilterFreePsPjlTables has to release.
      if (kind == 1) ++tables->psItemCount;
      if (kind == 2) ++tables->pjlItemCount;
    }
  }

  StoreNameList(view, root, "JobTicketEncodeType", &tables->encodeCount, &tables->encodeNames);
  StoreNameList(view, root, "JobTicketDesType", &tables->desCount, &tables->desNames);
  StoreNameList(view, root, "JobTicketAesType", &tables->aesCount, &tables->aesNames);

  // Stays 0 from the memset when the key is missing or not a boolean.
  if (const Node *embed = view.Value(root, "PJLEmbedEnable", Kind::kBoolean)) {
    tables->pjlEmbedEnable = embed->truth ? 1 : 0;
  }
  return 0;
}

// Releases what the element owns but not the element, which is part of its entry's array.
void vFreeDetail5th(ComplexElement *element) {
  free(element->templateText);
  FreeNames(element->arguments);
  FreeText(&element->item);
  FreeText(&element->value);
  element->templateText = nullptr;
  element->arguments = nullptr;
}

// Frees the entry itself without unlinking it, so its neighbours' pointers go stale; meant for
// taking down a whole list.
void vFreeDetail3rd(SyntaxEntry *entry) { FreeEntry(entry); }

void vFreeDetail2nd(PsPjlItem *item) {
  SyntaxEntry *entry = item->firstEntry;
  while (entry != nullptr) {
    // Read before the entry is freed, since next lies inside it.
    SyntaxEntry *next = entry->next;
    vFreeDetail3rd(entry);
    entry = next;
  }
  // Leaves an empty item, so a second call finds nothing to free. The item itself belongs to the
  // array in the tables.
  item->firstEntry = nullptr;
  item->entryCount = 0;
  FreeText(&item->optionName);
  FreeText(&item->psDsc);
}

int32_t ossFilterFreePsPjlTables(PsPjlTables *tables) {
  // The items' contents go first, as the arrays that hold them are freed below.
  for (int32_t i = 0; i < tables->pjlItemCount; ++i) vFreeDetail2nd(&tables->pjlItems[i]);
  for (int32_t i = 0; i < tables->psItemCount; ++i) vFreeDetail2nd(&tables->psItems[i]);
  free(tables->pjlItems);
  free(tables->psItems);
  FreeNames(tables->encodeNames);
  FreeNames(tables->desNames);
  FreeNames(tables->aesNames);
  // Zero counts and NULL pointers make a second call harmless.
  memset(tables, 0, sizeof *tables);
  // The rows are shared by all tables, so freeing one set takes them from any other still in use.
  FreeRows(pstDictEntriesPlist);
  pstDictEntriesPlist = nullptr;
  return 0;
}
