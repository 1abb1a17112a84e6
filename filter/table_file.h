// The tables of PJL and PostScript code read from the model's
// FilterCustomize.plist, built once per job.
#ifndef TESSARO_FILTER_TABLE_FILE_H
#define TESSARO_FILTER_TABLE_FILE_H

#include "cf.h"
#include "filter_state.h"
#include "plist_view.h"

#include <string>

// One panel row: the panel name (the key under "PDL_Compornents") and its
// option names, ended by an empty name. Names are at most
// kPanelOptionSlotSize - 1 bytes; the rows from "Reserve" hold theirs in one
// block with the pointers.
struct DictEntry {
  char panelName[kTableNameSize];  // UTF-8; empty ends the rows
  const char *const *optionNames;
  int32_t count;
};

// The built-in rows, used when the file's "Reserve" gives none.
extern DictEntry stDictEntries[];
// The rows in use: stDictEntries or the rows read from "Reserve".
extern DictEntry *pstDictEntriesPlist;

// "<sysroot>/Library/Printers/TESSARO/<modelKey>/Plist/FilterCustomize.plist".
std::string FilterTableFilePath(const char *modelKey);

// Builds the tables from the model's table file; 0, or -1 when the key or the
// file or its "PDL_Compornents" dictionary cannot be read (tables stay empty).
int32_t ossFilterCreatePsPjlTables(PsPjlTables *tables, const char *modelKey);
// Frees what the build allocated and sets the counts to 0; 0.
int32_t ossFilterFreePsPjlTables(PsPjlTables *tables);
// The file's value under the top-level key, retained (caller releases), or NULL.
CFTypeRef MyEntryPListCreateCustomDictionary(CFStringRef modelKey, CFStringRef key);

// Steps of the build, one level of the file each, and of the freeing.
int32_t ossCountItems(const char *panel, const char *const *names, int32_t count,
                      const tessaro_plist::View &view, const tessaro_plist::Node *components,
                      int32_t *pjlCount, int32_t *psCount);
// 1 PostScript item stored (into *nextPs), 2 PJL item stored, 3 neither.
int iStoreDetailFor2nd(const char *panel, const char *optionName, const tessaro_plist::View &view,
                       const tessaro_plist::Node *components, PsPjlItem *nextPjl,
                       PsPjlItem *nextPs);
void vStoreDetailFor3rd(PsPjlItem *item, const tessaro_plist::View &view,
                        const tessaro_plist::Node *syntax);
void vStoreDetailFor5th(ComplexElement *element, const tessaro_plist::View &view,
                        const tessaro_plist::Node *complex, uint32_t index);
// The index'th name of the array, copied to *text and ended by 0 ("" when it
// is not a string of fewer than slotSize UTF-8 bytes); *slot points at it and
// *text moves past it.
void vStoreDetailFor4th(const char **slot, char **text, const tessaro_plist::View &view,
                        const tessaro_plist::Node *array, uint32_t index, size_t slotSize = kTableNameSize);
// The names of the array in one block (the pointers, one more pointing at "",
// then the texts), or NULL when the array is empty or memory runs out.
void vStoreDetailForEncodeTable(const char *const **block, const tessaro_plist::View &view,
                                const tessaro_plist::Node *names);
void vFreeDetail2nd(PsPjlItem *item);
void vFreeDetail3rd(SyntaxEntry *entry);
void vFreeDetail5th(ComplexElement *element);

#endif
