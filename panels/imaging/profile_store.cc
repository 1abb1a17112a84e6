// The Imaging panel's colour profile store.
#include "profile_store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "controls/ppd_ui_option.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "device/device_address.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"
#include "util/printer_text.h"
#include "util/util.h"

namespace {

// Keeps the Imaging panel's colour profiles in three kinds, with two tables for each: usable for
// profiles found on the printer and driver for registered ones.
// ImagePluginCreateProfileContextArgument comes first, since it builds the store from the model's
// MIB section and the other store functions do nothing without one. Loading fills the driver
// tables from the user's list, ProfileContextGetMibProfilesArgument matches the printer's rows
// against them and puts new ones in usable, and saving writes the driver tables back. A table
// entry is in use while its fileName is not null, and entries in use sit at the front without
// gaps.
struct KeyRow {
  SInt32 id;
  const char *name;
};
// The ids are compared with the class numbers the printer reports. The row with id -1 ends the
// table for FindKey and KeyName.
const KeyRow kProfileClassKeyTable[] = {{0, "other"}, {1, "scnr"}, {2, "mntr"}, {3, "prtr"},
                                        {4, "link"},  {5, "spec"}, {6, "abst"}, {7, "nmcl"}, {-1, nullptr}};
// In the Clr rows the id is the final hexadecimal digit plus 10: Clr2 is 12, ClrA is 20 and ClrF
// is 25.
const KeyRow kProfileColorSpaceKeyTable[] = {
    {0, "Other"}, {1, "Xyz"},  {2, "Lab"},  {3, "Luv"},   {4, "YCbCr"}, {5, "Yxy"},  {6, "Rgb"},
    {7, "Gray"},  {8, "Hsv"},  {9, "Hls"},  {10, "Cmyk"}, {11, "Cmy"},  {12, "Clr2"}, {13, "Clr3"},
    {14, "Clr4"}, {15, "Clr5"}, {16, "Clr6"}, {17, "Clr7"}, {18, "Clr8"}, {19, "Clr9"}, {20, "ClrA"},
    {21, "ClrB"}, {22, "ClrC"}, {23, "ClrD"}, {24, "ClrE"}, {25, "ClrF"}, {-1, nullptr}};
// The ids also index the store's sourceNames, so they must run from 0 without gaps up to
// kProfileSourceCount.
const KeyRow kProfileSourceKeyTable[] = {{0, "unknown"},     {1, "internalROM"}, {2, "internalHD"},
                                         {3, "downLoadRAM"}, {4, "downLoadHD"},  {5, "downLoadFlashROM"},
                                         {-1, nullptr}};
struct LocationRow {
  SInt32 id;
  CFStringRef name;
};
// Row 0 is the fallback for a location that matches nothing. LocationOf hands out these constants
// themselves, so holders do not release them.
const LocationRow kProfileLocationKeyTable[] = {{0, CFSTR("---")}, {1, CFSTR("ROM")},   {2, CFSTR("RAM")},
                                                {3, CFSTR("Disk")}, {4, CFSTR("Flash")}, {-1, nullptr}};

// Base OID names in the order of the store's columns.
const char *const kBaseOidNames[kProfileOidCount] = {"ProfileIndex",    "SourceType",   "ProfileName",
                                                     "ProfileFileName", "ProfileClass", "ProfileColorSpace",
                                                     "ProfileAvailability"};
// Both arrays follow KindIndex, 0 to 2. These names are keys in the model's customization data,
// the next ones in the user's saved list.
const CFStringRef kKindNames[3] = {CFSTR("RGBColor"), CFSTR("Destination"), CFSTR("Simulation")};
const CFStringRef kListKindKeys[3] = {CFSTR("IQ-RGBColor"), CFSTR("IQ-Destination"), CFSTR("IQ-Simulation")};
#define kProfileListKey CFSTR("IQ-ProfileList")
// The array under this key holds each entry's origin as a decimal string, not the profile kind.
#define kKindArrayKey CFSTR("IQ-kind")
#define kFileNameArrayKey CFSTR("IQ-FileName")
#define kProfileNameArrayKey CFSTR("IQ-ProfileName")
#define kLocationArrayKey CFSTR("OQ-Location")

// The two record kinds that ProfileContextExtendPopupButtonArgument accepts.
constexpr OSType kPopb = TESSARO_FOURCC('p', 'o', 'p', 'b');
constexpr OSType kPgrp = TESSARO_FOURCC('p', 'g', 'r', 'p');

// Maps a name to its id, ignoring case; -1 stands for unknown. The type is tested here because
// callers cast array elements without looking at them.
SInt32 FindKey(const KeyRow *table, CFStringRef name) {
  if (!name || CFGetTypeID(name) != CFStringGetTypeID()) return -1;
  for (const KeyRow *row = table; row->id != -1; ++row) {
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, row->name, kCFStringEncodingUTF8);
    bool same = key && CFStringCompare(key, name, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
    if (key) CFRelease(key);
    if (same) return row->id;
  }
  return -1;
}

// The reverse of FindKey; an id without a row gives null.
const char *KeyName(const KeyRow *table, SInt32 id) {
  for (const KeyRow *row = table; row->id != -1; ++row)
    if (row->id == id) return row->name;
  return nullptr;
}

// UTF-8 of a string, cut at a character boundary to size - 1 bytes.
void CopyCString(CFStringRef text, char *out, size_t size) {
  // Terminated first, so every early return leaves an empty string. The size must be at least 1.
  out[0] = 0;
  if (!text || CFGetTypeID(text) != CFStringGetTypeID()) return;
  CFIndex length = CFStringGetLength(text);
  CFIndex max = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  // The whole text is converted before it is cut, because CFStringGetCString fails instead of
  // truncating when the buffer is too short.
  char *buffer = static_cast<char *>(malloc(static_cast<size_t>(max)));
  if (!buffer) return;
  if (CFStringGetCString(text, buffer, max, kCFStringEncodingUTF8)) PrinterTextCopy(out, size, buffer, strlen(buffer));
  free(buffer);
}

// The caller owns the result. Turning a null or a value of another type into an empty string is
// what makes a blank entry count as in use.
CFStringRef CopyOrEmpty(CFStringRef s) {
  if (s && CFGetTypeID(s) == CFStringGetTypeID()) return CFStringCreateCopy(kCFAllocatorDefault, s);
  return CFStringCreateCopy(kCFAllocatorDefault, CFSTR(""));
}

// An exact, case-sensitive comparison; two nulls are equal, while a null and an empty string are
// not.
bool Equal(CFStringRef a, CFStringRef b) {
  if (!a || !b) return a == b;
  return CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

// An entry in use holds a file-name string, empty while a new entry is being
// filled in; a reset entry holds none.
bool HasFileName(const UserProfile &entry) { return entry.fileName != nullptr; }
// Stricter than HasFileName: it leaves out an entry that is in use but has no file name yet.
bool HasNonEmptyFileName(const UserProfile &entry) { return entry.fileName && CFStringGetLength(entry.fileName) > 0; }

// Any kind other than destination and simulation falls to index 0, so the result is a valid index
// for any input.
SInt32 KindIndex(SInt32 kind) { return kind == kProfileKindDestination ? 1 : kind == kProfileKindSimulation ? 2 : 0; }

void ResetTable(UserProfileTable *table, SInt32 kind) {
  UserProfileTableDeleteAll(table);
  table->kind = kind;
}

// Reads which classes and colour spaces a kind takes. If either array is missing, both lists stay
// empty, and RuleAccepts treats an empty list as no restriction.
void LoadKindRule(CFDictionaryRef typeTable, SInt32 k, ProfileTypeSpec *rule) {
  memset(rule, 0, sizeof *rule);
  auto kind = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(typeTable, kKindNames[k], kMyTypeCodeDictionary));
  if (!kind) return;
  auto classes = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(kind, CFSTR("ProfileClass"), kMyTypeCodeArray));
  auto spaces =
      static_cast<CFArrayRef>(CFDictionaryGetValueWithType(kind, CFSTR("ProfileColorSpace"), kMyTypeCodeArray));
  if (!classes || !spaces) return;
  // Unknown names are skipped and take no slot, so the limit applies to the ids kept, not to the
  // elements examined.
  for (CFIndex i = 0; i < CFArrayGetCount(classes) && rule->classCount < kProfileClassMax; ++i) {
    SInt32 id = FindKey(kProfileClassKeyTable, static_cast<CFStringRef>(CFArrayGetValueAtIndex(classes, i)));
    if (id >= 0) rule->classIds[rule->classCount++] = id;
  }
  for (CFIndex i = 0; i < CFArrayGetCount(spaces) && rule->colorSpaceCount < kProfileColorSpaceMax; ++i) {
    SInt32 id = FindKey(kProfileColorSpaceKeyTable, static_cast<CFStringRef>(CFArrayGetValueAtIndex(spaces, i)));
    if (id >= 0) rule->colorSpaceIds[rule->colorSpaceCount++] = id;
  }
}

// Both the class and the colour space must pass. With "prtr" (3) and "Cmyk" (10) in the rule, a
// row with 3 and 10 is accepted and one with 3 and 6 is not.
bool RuleAccepts(const ProfileTypeSpec &rule, const MibProfile &row) {
  bool classOk = rule.classCount == 0;
  for (SInt32 i = 0; i < rule.classCount; ++i) classOk = classOk || rule.classIds[i] == row.profileClass;
  bool spaceOk = rule.colorSpaceCount == 0;
  for (SInt32 i = 0; i < rule.colorSpaceCount; ++i) spaceOk = spaceOk || rule.colorSpaceIds[i] == row.colorSpace;
  return classOk && spaceOk;
}

// Goes from source type to the name configured for it, then to a location constant, ignoring case.
// If type 2 is configured as "disk", the result is "Disk". A type out of range uses the name of
// type 0, and a name without a match gives "---".
CFStringRef LocationOf(const ProfileContext *store, SInt32 sourceType) {
  const char *name = store->sourceNames[sourceType >= 0 && sourceType < kProfileSourceCount ? sourceType : 0];
  CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
  CFStringRef found = kProfileLocationKeyTable[0].name;
  for (const LocationRow *row = kProfileLocationKeyTable; text && row->id != -1; ++row)
    if (CFStringCompare(row->name, text, kCFCompareCaseInsensitive) == kCFCompareEqualTo) found = row->name;
  if (text) CFRelease(text);
  return found;
}

// The location is not released, since it is one of the table's constants.
void ClearRow(MibProfile *row) {
  if (row->fileNameString) CFRelease(row->fileNameString);
  if (row->nameString) CFRelease(row->nameString);
  memset(row, 0, sizeof *row);
}

// Places the printer's rows for kind k. A row that matches a driver entry in file name, profile
// name and location marks that entry as present on the device; any other goes to usable, so a
// profile is not offered for registration twice.
void UsableUpdate(ProfileContext *store, SInt32 k) {
  UserProfileTable *usable = &store->usable[k];
  UserProfileTable *driver = &store->driver[k];
  for (SInt32 r = 0; r < store->rowCount; ++r) {
    const MibProfile &row = store->rows[r];
    // Source types 0, 1 and 3, that is "unknown", "internalROM" and "downLoadRAM", are left out,
    // as are rows the kind's rule rejected.
    if (row.sourceType == 0 || row.sourceType == 1 || row.sourceType == 3 || !row.usable[k]) continue;
    SInt32 found = -1;
    for (SInt32 i = 0; i < UserProfileTableGetCount(driver) && found < 0; ++i) {
      const UserProfile &e = driver->items[i];
      if (Equal(e.fileName, row.fileNameString) && Equal(e.profileName, row.nameString) &&
          Equal(e.location, row.location))
        found = i;
    }
    if (found >= 0) {
      // The three strings are equal already, so what this changes is the origin, along with flag
      // being set to true.
      UserProfileTableSetItemWithParam(driver, found, kProfileOriginDevice, row.fileNameString, row.nameString,
                                       row.location);
    } else if (UserProfileTableGetCount(usable) < kProfileTableMax) {
      UserProfileTableAddItemWithParam(usable, kProfileOriginDevice, row.fileNameString, row.nameString,
                                       row.location);
    } else {
      return;
    }
  }
}

// Gives null past the end or for a value that is not a string, which lets callers walk parallel
// arrays of unequal length.
CFStringRef StringAt(CFArrayRef array, CFIndex i) {
  if (i >= CFArrayGetCount(array)) return nullptr;
  CFTypeRef v = CFArrayGetValueAtIndex(array, i);
  return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

// Rebuilds entries from four parallel arrays, where index i in each belongs to the same profile.
// The first array sets the length, and nothing is read if one of the four is missing.
void ReadKindTable(UserProfileTable *table, CFDictionaryRef list) {
  auto kinds = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(list, kKindArrayKey, kMyTypeCodeArray));
  auto files = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(list, kFileNameArrayKey, kMyTypeCodeArray));
  auto names = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(list, kProfileNameArrayKey, kMyTypeCodeArray));
  auto places = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(list, kLocationArrayKey, kMyTypeCodeArray));
  if (!kinds || !files || !names || !places) return;
  SInt32 origin = 0;
  for (CFIndex i = 0; i < CFArrayGetCount(kinds); ++i) {
    // An element that is not a string keeps the origin of the one before it.
    if (CFStringRef kind = StringAt(kinds, i)) origin = CFStringGetIntValue(kind);
    CFStringRef file = StringAt(files, i);
    CFStringRef name = StringAt(names, i);
    CFStringRef place = StringAt(places, i);
    CFStringRef empty = CFSTR("");
    // An entry with the same three strings is updated instead of added again, so the later origin
    // wins. Nulls are compared as empty strings because that is how SetUserProfile stores them.
    SInt32 same = -1;
    for (SInt32 e = 0; e < UserProfileTableGetCount(table) && same < 0; ++e) {
      const UserProfile &entry = table->items[e];
      if (Equal(entry.fileName, file ? file : empty) && Equal(entry.profileName, name ? name : empty) &&
          Equal(entry.location, place ? place : empty))
        same = e;
    }
    // Once the table is full, new entries are dropped, but repeats of stored ones are still
    // applied.
    if (same >= 0)
      UserProfileTableSetItemWithParam(table, same, origin, file, name, place);
    else if (UserProfileTableGetCount(table) < kProfileTableMax)
      UserProfileTableAddItemWithParam(table, origin, file, name, place);
  }
}

}  // namespace

extern "C" {

// ---- Entries and tables ------------------------------------------------------------------

void ResetUserProfile(UserProfile *entry) {
  if (!entry) return;
  if (entry->fileName) CFRelease(entry->fileName);
  if (entry->profileName) CFRelease(entry->profileName);
  if (entry->location) CFRelease(entry->location);
  // The null fileName marks the slot as free, which is what UserProfileTableGetCount looks for.
  entry->fileName = entry->profileName = entry->location = nullptr;
  entry->origin = kProfileOriginNone;
  entry->flag = true;
}

// The entry receives its own copies, so the caller keeps ownership of what it passes. Null strings
// become empty ones, which leaves the entry in use.
void SetUserProfile(UserProfile *entry, Boolean flag, SInt32 origin, CFStringRef fileName, CFStringRef profileName,
                    CFStringRef location) {
  if (!entry) return;
  // Copies first: the strings may be the entry's own.
  CFStringRef file = CopyOrEmpty(fileName);
  CFStringRef name = CopyOrEmpty(profileName);
  CFStringRef place = CopyOrEmpty(location);
  ResetUserProfile(entry);
  entry->flag = flag;
  // Any origin other than device or user is stored as none.
  entry->origin = origin == kProfileOriginDevice || origin == kProfileOriginUser ? origin : kProfileOriginNone;
  entry->fileName = file;
  entry->profileName = name;
  entry->location = place;
}

void CopyUserProfile(UserProfile *destination, const UserProfile *source) {
  if (!destination || !source) return;
  SetUserProfile(destination, source->flag, source->origin, source->fileName, source->profileName, source->location);
}

// Counts up to the first free slot and does not consult table->count. Entries after a gap would be
// invisible, so code that removes one must close up the rest. A null table gives 0, which callers
// rely on in their loops.
SInt32 UserProfileTableGetCount(const UserProfileTable *table) {
  if (!table) return 0;
  SInt32 n = 0;
  while (n < kProfileTableMax && HasFileName(table->items[n])) ++n;
  return n;
}

// The limit is the capacity, not the count, so the result can be a free slot. The pointer stays
// owned by the table.
UserProfile *UserProfileTableGetItem(UserProfileTable *table, SInt32 index) {
  if (!table || index < 0 || index >= kProfileTableMax) return nullptr;
  return &table->items[index];
}

// Fills the first free slot and returns its index, or -1 when the table is full. A null source
// adds a blank entry with empty strings, which counts as used from then on.
SInt32 UserProfileTableAddItem(UserProfileTable *table, const UserProfile *source) {
  if (!table) return -1;
  SInt32 index = UserProfileTableGetCount(table);
  if (index >= kProfileTableMax) return -1;
  if (source)
    CopyUserProfile(&table->items[index], source);
  else
    SetUserProfile(&table->items[index], true, kProfileOriginNone, nullptr, nullptr, nullptr);
  ++table->count;
  return index;
}

SInt32 UserProfileTableAddItemWithParam(UserProfileTable *table, SInt32 origin, CFStringRef fileName,
                                        CFStringRef profileName, CFStringRef location) {
  // The temporary entry only borrows the strings; the copies are made further down, so there is
  // nothing to release here.
  UserProfile entry = {true, origin, fileName, profileName, location};
  return UserProfileTableAddItem(table, &entry);
}

// Overwrites a slot without changing table->count, so it suits an index that is already in use.
Boolean UserProfileTableSetItem(UserProfileTable *table, SInt32 index, const UserProfile *source) {
  if (!table || !source || index < 0 || index >= kProfileTableMax) return false;
  CopyUserProfile(&table->items[index], source);
  return true;
}

Boolean UserProfileTableSetItemWithParam(UserProfileTable *table, SInt32 index, SInt32 origin, CFStringRef fileName,
                                         CFStringRef profileName, CFStringRef location) {
  UserProfile entry = {true, origin, fileName, profileName, location};
  return UserProfileTableSetItem(table, index, &entry);
}

// Deletes by moving the later entries down one place. With 4 entries and index 1, entry 2 is
// copied to 1 and 3 to 2, then slot 3 is reset. A pointer to a later slot refers to a different
// profile afterwards.
void UserProfileTableDeleteItem(UserProfileTable *table, SInt32 index) {
  SInt32 count = UserProfileTableGetCount(table);
  if (!table || index < 0 || index >= count) return;
  for (SInt32 i = index; i + 1 < count; ++i) CopyUserProfile(&table->items[i], &table->items[i + 1]);
  // The last entry has been copied one place down, so leaving it would produce a duplicate.
  ResetUserProfile(&table->items[count - 1]);
  if (table->count > 0) --table->count;
}

void UserProfileTableDeleteAll(UserProfileTable *table) {
  if (!table) return;
  // Goes over the full capacity, not just the entries in use. The table's kind is left as it was.
  for (UserProfile &entry : table->items) ResetUserProfile(&entry);
  table->count = 0;
}

// Exact match from index first onwards; passing the last hit plus one finds the next. A null name
// matches nothing, and -1 means not found or first out of range.
SInt32 UserProfileTableFindFileName(const UserProfileTable *table, SInt32 first, CFStringRef fileName) {
  if (!table || first < 0 || first >= kProfileTableMax) return -1;
  for (SInt32 i = first; i < UserProfileTableGetCount(table); ++i)
    if (fileName && Equal(table->items[i].fileName, fileName)) return i;
  return -1;
}

SInt32 UserProfileTableFindProfileName(const UserProfileTable *table, SInt32 first, CFStringRef profileName) {
  if (!table || first < 0 || first >= kProfileTableMax) return -1;
  for (SInt32 i = first; i < UserProfileTableGetCount(table); ++i)
    if (profileName && Equal(table->items[i].profileName, profileName)) return i;
  return -1;
}

// ---- The store ------------------------------------------------------------------------------

Boolean ImagePluginCreateProfileContextArgument(ImagePluginContext *context, PMPrintSession session) {
  if (!context) return false;
  // The section is owned here, and each path below releases it. What is looked up inside it is
  // borrowed until then.
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  if (!section) return false;
  CFDictionaryRef mib = nullptr;
  if (CFGetTypeID(section) == CFDictionaryGetTypeID())
    mib = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(static_cast<CFDictionaryRef>(section), CFSTR("MIB"), kMyTypeCodeDictionary));
  if (!mib) {
    CFRelease(section);
    return false;
  }
  // Zeroed memory matters: null strings let the reset functions run on unused entries, and empty
  // rules accept every class and colour space.
  auto *store = static_cast<ProfileContext *>(calloc(1, sizeof(ProfileContext)));
  if (!store) {
    CFRelease(section);
    return false;
  }
  // The stored kind is the index plus one, the same numbering the reset functions use.
  for (SInt32 k = 0; k < 3; ++k) {
    store->usable[k].kind = k + 1;
    store->driver[k].kind = k + 1;
  }
  context->profileContext = store;
  CFTypeRef enable = CFDictionaryGetValue(mib, CFSTR("Enable"));
  // Requires a real Boolean true; a number or a string leaves the queries disabled. The store is
  // still created in that case, so the driver tables work without them.
  store->mibEnabled = enable && CFGetTypeID(enable) == CFBooleanGetTypeID() &&
                      CFBooleanGetValue(static_cast<CFBooleanRef>(enable));
  if (store->mibEnabled) {
    auto oids = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(mib, CFSTR("BaseOid"), kMyTypeCodeDictionary));
    // A missing name leaves that column's base OID empty, because CopyCString turns null into an
    // empty string.
    for (SInt32 i = 0; oids && i < kProfileOidCount; ++i) {
      CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, kBaseOidNames[i], kCFStringEncodingUTF8);
      CopyCString(static_cast<CFStringRef>(CFDictionaryGetValueWithType(oids, key, kMyTypeCodeString)),
                  store->baseOids[i], kProfileOidSize);
      CFRelease(key);
    }
    auto types =
        static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(mib, CFSTR("ProfileTypeTable"), kMyTypeCodeDictionary));
    for (SInt32 k = 0; types && k < 3; ++k) LoadKindRule(types, k, &store->kindRules[k]);
    auto sources = static_cast<CFDictionaryRef>(
        CFDictionaryGetValueWithType(mib, CFSTR("ProfileSourceTable"), kMyTypeCodeDictionary));
    // Here s serves as both id and array index, so kProfileSourceKeyTable needs a row for each
    // value; KeyName would otherwise give null.
    for (SInt32 s = 0; sources && s < kProfileSourceCount; ++s) {
      CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, KeyName(kProfileSourceKeyTable, s),
                                                  kCFStringEncodingUTF8);
      auto entry = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(sources, key, kMyTypeCodeDictionary));
      if (entry)
        CopyCString(static_cast<CFStringRef>(CFDictionaryGetValueWithType(entry, CFSTR("Name"), kMyTypeCodeString)),
                    store->sourceNames[s], kProfileSourceNameSize);
      CFRelease(key);
    }
    // Retained because the section that holds the array is released at the end.
    if (auto a = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(mib, CFSTR("UserProfileType"), kMyTypeCodeArray)))
      store->userProfileTypes = static_cast<CFArrayRef>(CFRetain(a));
    if (auto a =
            static_cast<CFArrayRef>(CFDictionaryGetValueWithType(mib, CFSTR("UserProfileSource"), kMyTypeCodeArray)))
      store->userProfileSources = static_cast<CFArrayRef>(CFRetain(a));
  }
  CFRelease(section);
  return true;
}

// The tables release their strings before the store's memory goes, and the cleared pointer makes a
// second call do nothing.
void ImagePluginDeleteProfileContext(ImagePluginContext *context) {
  if (!context || !context->profileContext) return;
  ProfileContext *store = context->profileContext;
  if (store->userProfileTypes) CFRelease(store->userProfileTypes);
  if (store->userProfileSources) CFRelease(store->userProfileSources);
  ProfileContextResetMIBProfiles(store);
  ProfileContextResetUsableProfiles(store);
  ProfileContextResetDriverProfiles(store);
  free(store);
  context->profileContext = nullptr;
}

void ImagePluginLoadProfileContext(ImagePluginContext *context) {
  if (!context || !context->profileContext) return;
  CFMutableDictionaryRef list = CreateUserPListDictionary(PDECoreGetJobTicketKeyArgument(context->session),
                                                          PDECoreGetPrintQueueNameArgument(context->session));
  // With nothing saved, an empty dictionary takes the list's place, and reading it just empties
  // the driver tables.
  if (!list) list = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
  ProfileContextReadDictionary(context->profileContext, list);
  if (list) CFRelease(list);
}

void ImagePluginSaveProfileContext(ImagePluginContext *context, CFMutableDictionaryRef userList) {
  if (!context || !context->profileContext) return;
  // A device origin describes what the last query found on the printer, so it is turned back into
  // user before saving. This changes the tables in memory too, and the device marks return only
  // with the next query.
  ProfileContextResetDriverProfilesKind(context->profileContext);
  ProfileContextWriteDictionary(context->profileContext, userList);
}

ProfileContext *ImagePluginGetProfileContext(ImagePluginContext *context) {
  return context ? context->profileContext : nullptr;
}

void ProfileContextResetMIBProfiles(ProfileContext *store) {
  if (!store) return;
  for (MibProfile &row : store->rows) ClearRow(&row);
  store->rowCount = 0;
}

// The pointer belongs to the store. An unknown kind gives the table at index 0, not null.
UserProfileTable *ProfileContextGetUsableProfileTable(ProfileContext *store, SInt32 kind) {
  return store ? &store->usable[KindIndex(kind)] : nullptr;
}

UserProfileTable *ProfileContextGetDriverProfileTable(ProfileContext *store, SInt32 kind) {
  return store ? &store->driver[KindIndex(kind)] : nullptr;
}

void ProfileContextResetUsableProfiles(ProfileContext *store) {
  if (!store) return;
  for (SInt32 k = 0; k < 3; ++k) ResetTable(&store->usable[k], k + 1);
}

void ProfileContextResetDriverProfiles(ProfileContext *store) {
  if (!store) return;
  for (SInt32 k = 0; k < 3; ++k) ResetTable(&store->driver[k], k + 1);
}

// Affects the driver tables only, and there every entry in use, including those whose origin was
// none.
void ProfileContextResetDriverProfilesKind(ProfileContext *store) {
  if (!store) return;
  for (UserProfileTable &table : store->driver)
    for (SInt32 i = 0; i < UserProfileTableGetCount(&table); ++i) table.items[i].origin = kProfileOriginUser;
}

// Queries the printer and rebuilds the usable tables. True means that at least one row was read;
// an empty table and a failure both give false. With queries disabled it returns before touching
// any table.
Boolean ProfileContextGetMibProfilesArgument(ProfileContext *store, PMPrintSession session, WaitDialog *wait) {
  if (!store || !store->mibEnabled) return false;
  ProfileContextResetMIBProfiles(store);
  // Drops the device marks of the previous query, so that afterwards only profiles found this time
  // carry one.
  ProfileContextResetDriverProfilesKind(store);
  PDECoreContext *core = PDECoreGetContextArgument(session);
  const PdeSnmpStatusWord *status = wait ? &wait->status : nullptr;
  // The printer's table is read row by row until the first row it does not
  // have; any other failure or a Cancel keeps nothing.
  bool failed = core == nullptr;
  // The printer's rows count from 1, the store's array from 0: row 1 is stored at index 0.
  for (SInt32 n = 1; !failed && n <= kProfileMibRowMax; ++n) {
    SInt32 index = 0, profileClass = 0, sourceType = 0, colorSpace = 0, availability = 0;
    char name[kProfileNameSize] = {0};
    char fileName[kProfileFileNameSize] = {0};
    // The values go to local variables first, so a row enters the store only after all its columns
    // have been read. The index column must stay first, as the end of the table is recognised on
    // it.
    struct Read {
      SInt32 column;
      MibValueType type;
      void *out;
      size_t size;
    } reads[] = {
        {kProfileOidIndex, kMibValueInteger, &index, sizeof index},
        {kProfileOidClass, kMibValueInteger, &profileClass, sizeof profileClass},
        {kProfileOidSourceType, kMibValueInteger, &sourceType, sizeof sourceType},
        {kProfileOidName, kMibValueOctetString, name, sizeof name},
        {kProfileOidFileName, kMibValueOctetString, fileName, sizeof fileName},
        {kProfileOidColorSpace, kMibValueInteger, &colorSpace, sizeof colorSpace},
        {kProfileOidAvailability, kMibValueInteger, &availability, sizeof availability},
    };
    bool rowRead = true;
    for (size_t r = 0; r < sizeof reads / sizeof reads[0]; ++r) {
      char oid[kProfileOidSize + 32];
      // Appends ".1." and the row number to the column's base: base B and row 4 give B.1.4. The 32
      // extra bytes leave room for that suffix.
      snprintf(oid, sizeof oid, "%s.1.%d", store->baseOids[reads[r].column], static_cast<int>(n));
      SnmpQueryResult result = PDECoreGetMibValue(core, reads[r].type, oid, reads[r].out, reads[r].size, status);
      if (result == kSnmpQueryDone) continue;
      rowRead = false;
      // A missing name in the first column is the normal end of the table. In a later column it
      // means the row is incomplete, which counts as a failure.
      if (!(r == 0 && result == kSnmpQueryNoSuchName)) failed = true;
      break;
    }
    if (failed || !rowRead) break;
    MibProfile &row = store->rows[store->rowCount];
    row.index = index;
    row.profileClass = profileClass;
    row.sourceType = sourceType;
    row.colorSpace = colorSpace;
    PrinterTextCopy(row.name, sizeof row.name, name, strnlen(name, sizeof name));
    PrinterTextCopy(row.fileName, sizeof row.fileName, fileName, strnlen(fileName, sizeof fileName));
    // Only the low eight bits are kept, so 257 is stored as 1.
    row.availability = static_cast<UInt8>(availability & 0xFF);
    // Decided separately for each kind, so one row can be usable for several kinds or for none.
    for (SInt32 k = 0; k < 3; ++k) row.usable[k] = RuleAccepts(store->kindRules[k], row);
    // The row owns this string and the next one, and ClearRow releases them.
    row.fileNameString = CFStringCreateWithCString(kCFAllocatorDefault, row.fileName, kCFStringEncodingUTF8);
    row.nameString = CFStringCreateWithCString(kCFAllocatorDefault, row.name, kCFStringEncodingUTF8);
    row.location = LocationOf(store, row.sourceType);
    ++store->rowCount;
  }
  if (failed) ProfileContextResetMIBProfiles(store);
  // Done after a failure too, so the usable tables do not go on showing the previous query's
  // profiles.
  ProfileContextResetUsableProfiles(store);
  for (SInt32 k = 0; k < 3; ++k) UsableUpdate(store, k);
  return store->rowCount > 0;
}

Boolean ProfileContextReadDictionary(ProfileContext *store, CFDictionaryRef userList) {
  if (!store) return false;
  // Emptied before the list is looked for, so a false result means empty tables, not the old
  // contents.
  ProfileContextResetDriverProfiles(store);
  auto list = userList ? static_cast<CFDictionaryRef>(
                             CFDictionaryGetValueWithType(userList, kProfileListKey, kMyTypeCodeDictionary))
                       : nullptr;
  if (!list) return false;
  for (SInt32 k = 0; k < 3; ++k) {
    auto kind = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(list, kListKindKeys[k], kMyTypeCodeDictionary));
    // A kind that is absent from the list keeps its empty table.
    if (kind) ReadKindTable(&store->driver[k], kind);
  }
  return true;
}

Boolean ProfileContextWriteDictionary(ProfileContext *store, CFMutableDictionaryRef dict) {
  if (!store || !dict) return false;
  // Only this key is replaced; other values in the caller's dictionary are kept.
  CFDictionaryRemoveValue(dict, kProfileListKey);
  CFMutableDictionaryRef list =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (SInt32 k = 0; k < 3; ++k) {
    // The order is origin, file name, profile name, location. The arrays must grow together, since
    // ReadKindTable joins them by index.
    CFMutableArrayRef arrays[4];
    for (CFMutableArrayRef &a : arrays) a = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    const UserProfileTable &table = store->driver[k];
    for (SInt32 i = 0; i < UserProfileTableGetCount(&table); ++i) {
      const UserProfile &e = table.items[i];
      // The first entry without an origin or a string ends the table's output; the entries after
      // it are not written either.
      if (e.origin == kProfileOriginNone || !e.fileName || !e.profileName || !e.location) break;
      CFStringRef kind = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%d"), static_cast<int>(e.origin));
      CFArrayAppendValue(arrays[0], kind);
      CFRelease(kind);
      CFArrayAppendValue(arrays[1], e.fileName);
      CFArrayAppendValue(arrays[2], e.profileName);
      CFArrayAppendValue(arrays[3], e.location);
    }
    CFMutableDictionaryRef entry = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    // A kind without entries still gets its four arrays, only empty, so reading it back finds all
    // the keys it requires.
    CFDictionarySetValue(entry, kKindArrayKey, arrays[0]);
    CFDictionarySetValue(entry, kFileNameArrayKey, arrays[1]);
    CFDictionarySetValue(entry, kProfileNameArrayKey, arrays[2]);
    CFDictionarySetValue(entry, kLocationArrayKey, arrays[3]);
    // The dictionary has retained the arrays, so the local references can go.
    for (CFMutableArrayRef a : arrays) CFRelease(a);
    CFDictionarySetValue(list, kListKindKeys[k], entry);
    CFRelease(entry);
  }
  CFDictionarySetValue(dict, kProfileListKey, list);
  CFRelease(list);
  return true;
}

// Builds the menu title, which the caller releases. With "a.icc", "Plain" and a location whose
// localized text is "Disk" it is "a.icc (Plain) Disk"; without a profile name it is "a.icc Disk".
CFStringRef ProfileContextCreateAliasArgument(ProfileContext *store, CFStringRef fileName, CFStringRef profileName,
                                              CFStringRef location) {
  if (!store || !fileName) return nullptr;
  // An absent or empty location is shown as the localized "---".
  CFStringRef place = location && CFStringGetLength(location) > 0 ? location : CFSTR("---");
  CFStringRef localized = ImagePluginCopyLocalizedString(place);
  CFStringRef alias;
  if (profileName && CFStringGetLength(profileName) > 0)
    alias = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@ (%@) %@"), fileName, profileName,
                                     localized);
  else
    alias = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@ %@"), fileName, localized);
  if (localized) CFRelease(localized);
  return alias;
}

// Rebuilds a popup's option from the PPD, adds the registered profiles of the kind and restores
// the user's choice. It returns false before changing the option if the record is unsuitable or
// there is no PPD.
Boolean ProfileContextExtendPopupButtonArgument(ProfileContext *store, SInt32 kind, PDEControlData *record,
                                                PMPrintSession session) {
  if (!store || !record || (record->kind != kPopb && record->kind != kPgrp) || !record->option) return false;
  ppd_file_t *ppd = nullptr;
  if (GetPPDReference(session, &ppd) != 0 || !ppd) {
    // The reference is given back on this path too, as it is at the end of the function.
    FreePPDReference();
    return false;
  }
  UserProfileTable *table = ProfileContextGetDriverProfileTable(store, kind);
  SInt32 count = UserProfileTableGetCount(table);
  // The keys are borrowed from the table and must not be released; the titles are created here and
  // released below.
  CFStringRef keys[kProfileTableMax];
  CFStringRef titles[kProfileTableMax];
  SInt32 n = 0;
  for (SInt32 i = 0; i < count; ++i) {
    const UserProfile &e = table->items[i];
    if (!HasNonEmptyFileName(e)) continue;
    keys[n] = e.fileName;
    titles[n] = ProfileContextCreateAliasArgument(store, e.fileName, e.profileName, e.location);
    // The counter has not moved yet, so a failed title has its slot reused and keys and titles
    // stay paired.
    if (!titles[n]) continue;
    ++n;
  }
  // Takes over the user's current choice while the control still has its old menu.
  if (record->control) PDEControlDataUpdateSetting(record);
  CFStringRef kept = PDEControlDataGetPPDValueString(record);
  // Copied so that it does not depend on the option's contents, which are about to be cleared; the
  // keyword is copied for the same reason.
  if (kept) kept = CFStringCreateCopy(kCFAllocatorDefault, kept);
  CFStringRef keyword = PPDUIOptionGetSelfKey(record->option);
  keyword = keyword ? CFStringCreateCopy(kCFAllocatorDefault, keyword) : nullptr;
  // The option is set up again from the PPD before the profiles are appended, instead of adding
  // them to what an earlier call left behind.
  ClearPPDUIOption(record->option);
  if (keyword && SetupPPDUIOptionWithCFKey(record->option, ppd, keyword, session) && n > 0)
    PPDUIOptionAppendItemsWithStrings(record->option, n, keys, titles);
  // Restored only now, when the option has its final items; without an earlier value the default
  // is set.
  if (kept)
    PDEControlDataSetPPDValueString(record, kept);
  else
    PDEControlDataSetDefaultSetting(record);
  // The menu has to be rebuilt before the control is updated, so that the value is applied to the
  // new items.
  if (record->control) {
    RebuildPopupMenuWithPPDOption(record->control, record->option);
    PDEControlDataUpdateControl(record);
  }
  for (SInt32 i = 0; i < n; ++i) CFRelease(titles[i]);
  if (kept) CFRelease(kept);
  if (keyword) CFRelease(keyword);
  FreePPDReference();
  return true;
}

// ---- Panel utilities ---------------------------------------------------------------------------

IconRef GetIQIconRefArgument(CFStringRef iconFile, OSType iconType, PMPrintSession) {
  // Any icon type other than these two gives null, as do the failures further down.
  if (!iconFile || (iconType != 1229147798u && iconType != 1229147799u)) return nullptr;
  CFStringRef folder = PDECoreCopyIconDirectoryPathString();
  if (!folder) return nullptr;
  CFStringRef path = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@/%@"), folder, iconFile);
  CFRelease(folder);
  if (!path) return nullptr;
  char bytes[128];
  CopyCString(path, bytes, sizeof bytes);
  CFRelease(path);
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes),
                                                         static_cast<CFIndex>(strlen(bytes)), false);
  if (!url) return nullptr;
  IconRef icon = nullptr;
  // A failed registration is reported as null, whatever it left in icon.
  if (MyRegisterIconRefFromURL(kImagingSignature, iconType, url, &icon) != 0) icon = nullptr;
  CFRelease(url);
  return icon;
}

// True only when the model's data names an application path and something exists there. The test
// covers existence, not whether it can be run.
Boolean QualityAdjustmentIsDownloadManagerEnable(PMPrintSession session) {
  CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(PDECoreGetPPDProductNameArgument(session), session);
  bool enabled = false;
  if (section && CFGetTypeID(section) == CFDictionaryGetTypeID()) {
    auto quality = static_cast<CFDictionaryRef>(CFDictionaryGetValueWithType(
        static_cast<CFDictionaryRef>(section), CFSTR("QualityAdjustment"), kMyTypeCodeDictionary));
    auto path = quality ? static_cast<CFStringRef>(
                              CFDictionaryGetValueWithType(quality, CFSTR("ApplicationPath"), kMyTypeCodeString))
                        : nullptr;
    char bytes[1024];
    // The conversion fails when the path does not fit the buffer, and the feature then counts as
    // disabled.
    if (path && CFStringGetLength(path) > 0 && CFStringGetFileSystemRepresentation(path, bytes, sizeof bytes))
      enabled = access(bytes, F_OK) == 0;
  }
  // Released last, because path is borrowed from inside the section.
  if (section) CFRelease(section);
  return enabled;
}

}  // extern "C"
