// The driver dictionary in the ticket, the tray media pseudo-option, divided
// values and the queue list.
#include "model_dictionary.h"

#include "paths.h"
#include "store_context.h"
#include "store_internal.h"
#include "ticket_access.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using storeimpl::CFStringFromUTF8;

extern "C" {

OSStatus MyTicketGetTrayMediaType(PMPrintSession session, CFStringRef keyword, CFStringRef *mediaType) {
  static const CFIndex kPrefixLength = 10;  // "MediaType-"
  if (keyword == nullptr || mediaType == nullptr) return -1;
  CFIndex length = CFStringGetLength(keyword);
  if (length < kPrefixLength ||
      CFStringCompareWithOptions(keyword, CFSTR("MediaType-"), CFRangeMake(0, kPrefixLength),
                                 kCFCompareCaseInsensitive) != kCFCompareEqualTo)
    return -1;
  CFMutableDictionaryRef model = PDECoreGetModelDictionary(session);
  if (model == nullptr) return -1;
  CFTypeRef trays = CFDictionaryGetValue(model, kPDETrayListSettingKey);
  if (trays == nullptr || CFGetTypeID(trays) != CFDictionaryGetTypeID()) return -1;
  CFStringRef slot = CFStringCreateWithSubstring(kCFAllocatorDefault, keyword,
                                                 CFRangeMake(kPrefixLength, length - kPrefixLength));
  if (slot == nullptr) return -1;
  CFTypeRef tray = CFDictionaryGetValue(static_cast<CFDictionaryRef>(trays), slot);
  CFRelease(slot);
  if (tray == nullptr || CFGetTypeID(tray) != CFDictionaryGetTypeID()) return -1;
  CFTypeRef media = CFDictionaryGetValue(static_cast<CFDictionaryRef>(tray), CFSTR("MediaType"));
  if (media == nullptr || CFGetTypeID(media) != CFStringGetTypeID()) return -1;
  *mediaType = static_cast<CFStringRef>(media);
  return 0;
}

OSStatus MyTicketSetDivideValueArgumet(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef value) {
  if (dict == nullptr || key == nullptr || value == nullptr) return 0;
  std::string bytes;
  if (!tessaro::ToUTF8(value, &bytes)) return 0;
  size_t n = bytes.size();
  if (n < kPDEDivideThreshold || n > kPDEDivideMaxBytes) return 0;
  int number = 1;
  for (size_t offset = 0; offset < n; ++number) {
    size_t end = offset + kPDEDividePieceLength < n ? offset + kPDEDividePieceLength : n;
    // Never end a piece inside a UTF-8 sequence.
    while (end < n && end > offset + 1 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
    std::string piece = bytes.substr(offset, end - offset);
    CFStringRef pieceKey = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@#%02d"), key, number);
    CFStringRef pieceValue = CFStringFromUTF8(piece.c_str());
    if (pieceKey && pieceValue) CFDictionarySetValue(dict, pieceKey, pieceValue);
    if (pieceKey) CFRelease(pieceKey);
    if (pieceValue) CFRelease(pieceValue);
    if (pieceKey == nullptr || pieceValue == nullptr) break;  // the pieces so far stay
    offset = end;
  }
  return 0;
}

OSStatus MyTicketClearDivideValueArgumet(CFMutableDictionaryRef dict, CFStringRef key) {
  if (dict == nullptr || key == nullptr) return 0;
  CFStringRef mark = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@#"), key);
  if (mark == nullptr) return 0;
  CFIndex n = CFDictionaryGetCount(dict);
  std::vector<const void *> keys(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(dict, keys.data(), nullptr);
  std::vector<CFTypeRef> doomed;
  for (const void *k : keys) {
    if (k == nullptr || CFGetTypeID(k) != CFStringGetTypeID()) continue;
    // Only this key's own pieces ("K#" and two digits): another key that ends
    // in K (NameServerUserName for UserName) keeps its pieces.
    CFStringRef name = static_cast<CFStringRef>(k);
    if (!CFStringHasPrefix(name, mark)) continue;
    CFIndex tail = CFStringGetLength(name) - CFStringGetLength(mark);
    if (tail != 2) continue;
    UniChar d1 = CFStringGetCharacterAtIndex(name, CFStringGetLength(mark));
    UniChar d2 = CFStringGetCharacterAtIndex(name, CFStringGetLength(mark) + 1);
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') continue;
    doomed.push_back(CFRetain(k));
  }
  for (CFTypeRef k : doomed) {
    CFDictionaryRemoveValue(dict, k);
    CFRelease(k);
  }
  CFRelease(mark);
  return 0;
}

PrintQueueList *CreatePrintQueueList(void) {
  std::string folder = TessaroCupsPPDFolderPath();
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  std::vector<std::string> names;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) continue;  // no "." after the first character
    names.push_back(name.substr(0, dot));
  }
  closedir(dir);
  auto *list = static_cast<PrintQueueList *>(std::calloc(1, sizeof(PrintQueueList)));
  if (list == nullptr) return nullptr;
  if (!names.empty()) {
    list->names = static_cast<char **>(std::calloc(names.size(), sizeof(char *)));
    if (list->names == nullptr) {
      std::free(list);
      return nullptr;
    }
  }
  for (const std::string &name : names) {
    char *copy = strdup(name.c_str());
    if (copy == nullptr) continue;
    list->names[list->count++] = copy;
  }
  return list;
}

void DeletePrintQueueList(PrintQueueList *list) {
  if (list == nullptr) return;
  for (SInt32 i = 0; i < list->count; ++i) std::free(list->names[i]);
  std::free(list->names);
  std::free(list);
}

Boolean PrintQueueListContains(const PrintQueueList *list, const char *name) {
  if (list == nullptr || name == nullptr) return false;
  for (SInt32 i = 0; i < list->count; ++i)
    if (std::strcmp(list->names[i], name) == 0) return true;
  return false;
}

void PruneModelDictionaryArgument(PMPrintSession session, CFStringRef jobTicketKey, const PrintQueueList *queues) {
  if (jobTicketKey == nullptr || queues == nullptr) return;
  PMTicketRef ticket = nullptr;
  if (GetTicket(session, kPDEPrintSettingsTicketName, &ticket) != 0) return;
  CFDictionaryRef zel2 = nullptr;
  if (PMTicketGetCFDictionary(ticket, kPDEModelDictionaryItem, &zel2) != 0 || zel2 == nullptr) return;
  CFTypeRef models = CFDictionaryGetValue(zel2, jobTicketKey);
  if (models == nullptr || CFGetTypeID(models) != CFDictionaryGetTypeID()) return;
  auto printers = (CFMutableDictionaryRef)models;
  CFIndex n = CFDictionaryGetCount(printers);
  std::vector<const void *> keys(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(printers, keys.data(), nullptr);
  std::vector<CFTypeRef> doomed;
  for (const void *k : keys) {
    if (k == nullptr || CFGetTypeID(k) != CFStringGetTypeID()) continue;
    char name[256];
    if (!CFStringGetCString(static_cast<CFStringRef>(k), name, sizeof name, kCFStringEncodingUTF8)) continue;
    if (!PrintQueueListContains(queues, name)) doomed.push_back(CFRetain(k));
  }
  for (CFTypeRef k : doomed) {
    CFDictionaryRemoveValue(printers, k);
    CFRelease(k);
  }
}

}  // extern "C"
