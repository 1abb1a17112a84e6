// Per-queue preference lists, their stamps, the writability test, the
// conversion dictionary, the key-value setter and the clean-up.
#include "preference_lists.h"

#include "cipher.h"
#include "coreservices.h"
#include "paths.h"
#include "plist_file.h"
#include "store_context.h"
#include "store_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using storeimpl::CFStringFromPath;
using storeimpl::CFStringFromUTF8;

namespace {

// First part of both the user's and the administrator's file names. ListFileName and
// CleanJobticketAndPlistArgument both build on it, so changing it leaves existing lists unread and
// also out of reach of the clean-up.
const char kListPrefix[] = "jp.tessaro.printers";
const mode_t kUserListMode = 0600;
const mode_t kAdminListMode = 0644;
// Longest administrator list path (UTF-8 bytes) the writability test accepts.
const size_t kAdminListPathLimit = 256;

// Owns one descriptor and closes it on scope exit, which covers the early returns. Copying is
// disabled because two owners would close the same number twice. Code that closes fd itself must
// set it to -1 afterwards.
struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int f) : fd(f) {}
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
};

// Checks the UTF-16 units before converting, and writes utf8 only for a name that passed. A "/"
// would move the list into another folder, and a NUL would cut the path short once it is used as a
// C string. Dots after the first character are accepted, so "Lab.2" passes and ".Lab" does not.
bool ValidNameText(CFStringRef name, std::string *utf8) {
  if (name == nullptr || CFGetTypeID(name) != CFStringGetTypeID()) return false;
  CFIndex length = CFStringGetLength(name);
  if (length == 0) return false;
  for (CFIndex i = 0; i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(name, i);
    if (c == '/' || c == 0) return false;
  }
  if (CFStringGetCharacterAtIndex(name, 0) == '.') return false;
  return tessaro::ToUTF8(name, utf8);
}

// Returns an empty string for failure. kDontCreateFolder keeps a mere lookup from creating the
// folder.
std::string UserPreferencesFolder() {
  FSRef ref;
  if (FSFindFolder(kUserDomain, kPreferencesFolderType, kDontCreateFolder, &ref) != 0) return std::string();
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != 0) return std::string();
  return reinterpret_cast<const char *>(path);
}

// Both parts must pass the name test, and name stays untouched otherwise. Key "X1" and queue
// "Office" give "jp.tessaro.printers.X1.Office.plist".
bool ListFileName(CFStringRef jobTicketKey, CFStringRef printerID, std::string *name) {
  std::string key, queue;
  if (!ValidNameText(jobTicketKey, &key) || !ValidNameText(printerID, &queue)) return false;
  *name = std::string(kListPrefix) + "." + key + "." + queue + ".plist";
  return true;
}

// An empty result stands for a refused name or a missing folder. ReadListOrEmpty turns it into an
// empty dictionary and StampAndWrite into a failed write, so neither touches a file.
std::string UserListPath(CFStringRef jobTicketKey, CFStringRef printerID) {
  std::string name;
  if (!ListFileName(jobTicketKey, printerID, &name)) return std::string();
  std::string folder = UserPreferencesFolder();
  if (folder.empty()) return std::string();
  return folder + "/" + name;
}

std::string AdminListPath(CFStringRef jobTicketKey, CFStringRef printerID) {
  std::string name;
  if (!ListFileName(jobTicketKey, printerID, &name)) return std::string();
  return TessaroLocalPreferencesPath() + "/" + name;
}

// Falls back to a new dictionary, so a refused name, a missing file and a damaged file all look
// like a list without entries. The caller owns the result in either case.
CFMutableDictionaryRef ReadListOrEmpty(const std::string &path) {
  CFMutableDictionaryRef dict = nullptr;
  if (!path.empty()) {
    CFStringRef cfPath = CFStringFromPath(path);
    dict = MyPListCreateDictionaryMutableFromPath(cfPath);
    if (cfPath) CFRelease(cfPath);
  }
  return dict ? dict : storeimpl::NewMutableDictionary();
}

bool WriteAll(int fd, const UInt8 *bytes, size_t length) {
  while (length > 0) {
    // write may take only part of the buffer, so the loop moves on by what was accepted: of 1000
    // bytes with 600 written, the next call offers the remaining 400. A call interrupted by a
    // signal is repeated with the same range.
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Temporary file in the same folder (named so that no list reader or the
// clean-up takes it for a list), then rename over the target.
bool AtomicWrite(const std::string &path, CFDataRef data, mode_t mode) {
  // For "/a/b.plist" the template becomes "/a/.b.plist.XXXXXX". The same folder keeps the rename
  // within one file system, where it replaces the target in a single step.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmpl = folder + "/." + base + ".XXXXXX";
  // mkstemp overwrites the X characters in place, so it needs a writable, NUL-terminated buffer.
  // The name it chose is used again for the rename and the unlink.
  std::vector<char> tmp(tmpl.begin(), tmpl.end());
  tmp.push_back('\0');
  FileDescriptor file(mkstemp(tmp.data()));
  if (file.fd < 0) return false;
  // fchmod sets the exact mode regardless of the umask. The data is synced before the rename, so
  // that the target's name does not come to refer to contents that have not reached the disk.
  bool ok = fchmod(file.fd, mode) == 0 &&
            WriteAll(file.fd, CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data))) &&
            fsync(file.fd) == 0;
  // close stands first in the expression so that it runs even after an earlier failure. Its own
  // error counts too, since a delayed write error can surface here.
  ok = close(file.fd) == 0 && ok;
  // Keeps the destructor from closing the number again, when it might already belong to another
  // file.
  file.fd = -1;
  ok = ok && rename(tmp.data(), path.c_str()) == 0;
  // On any failure the old target is still in place, and only the temporary file has to go.
  if (!ok) unlink(tmp.data());
  return ok;
}

// Builds "LastUpdated.<panel key>", so panels sharing a list keep separate stamps. The caller
// releases the string; without a panel key there is none.
CFStringRef CopyStampKey(PMPrintSession session) {
  CFStringRef panel = PDECoreGetPanelKeyArgument(session);
  if (panel == nullptr) return nullptr;
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@.%@"), CFSTR("LastUpdated"), panel);
}

// Seconds since 1904, the scale the stored stamps use. GetDateTime gives the same scale when the
// conversion reports an error.
UInt32 CurrentStamp() {
  UInt32 seconds = 0;
  if (UCConvertCFAbsoluteTimeToSeconds(CFAbsoluteTimeGetCurrent(), &seconds) != 0) GetDateTime(&seconds);
  return seconds;
}

// Selects the path, the file mode and the context's stamp field together, so that the user and
// administrator variants can share one implementation.
enum class List { User, Admin };

std::string SessionListPath(PMPrintSession session, List which) {
  CFStringRef key = PDECoreGetPPDProductNameArgument(session);
  CFStringRef queue = PDECoreGetPrintQueueNameArgument(session);
  return which == List::User ? UserListPath(key, queue) : AdminListPath(key, queue);
}

// The stamp has to be in dict before writing because it is part of the file. If the write fails,
// dict gets its former stamp back, or loses the key if it had none, and the context keeps its old
// value. Path and stamp key are settled first, so a refused name leaves dict unchanged.
Boolean StampAndWrite(PMPrintSession session, CFMutableDictionaryRef dict, List which) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr || dict == nullptr) return false;
  std::string path = SessionListPath(session, which);
  CFStringRef stampKey = CopyStampKey(session);
  if (path.empty() || stampKey == nullptr) {
    if (stampKey) CFRelease(stampKey);
    return false;
  }
  UInt32 now = CurrentStamp();
  // Widened because kCFNumberCFIndexType makes CFNumberCreate read a whole CFIndex from the
  // address.
  CFIndex value = now;
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberCFIndexType, &value);
  CFTypeRef previous = CFDictionaryGetValue(dict, stampKey);
  // The dictionary's own reference goes away when the entry is replaced below, so this one keeps
  // the old stamp usable for the rollback.
  if (previous) CFRetain(previous);
  CFDictionarySetValue(dict, stampKey, number);
  CFRelease(number);
  CFStringRef cfPath = CFStringFromPath(path);
  Boolean ok = WriteDictionaryToPlistFileWithMode(dict, cfPath, which == List::User ? kUserListMode : kAdminListMode);
  if (cfPath) CFRelease(cfPath);
  if (ok) {
    (which == List::User ? context->userPListStamp : context->adminPListStamp) = now;
  } else if (previous) {
    CFDictionarySetValue(dict, stampKey, previous);
  } else {
    CFDictionaryRemoveValue(dict, stampKey);
  }
  if (previous) CFRelease(previous);
  CFRelease(stampKey);
  return ok;
}

// Reads the file again instead of using the context's stamp, so it also sees what another process
// has written. Without a context or a valid path, or when the list has no stamp, the result is 0.
UInt32 StampFromList(PMPrintSession session, List which) {
  if (PDECoreStoreContextGetArgument(session) == nullptr) return 0;
  std::string path = SessionListPath(session, which);
  if (path.empty()) return 0;
  CFMutableDictionaryRef dict = ReadListOrEmpty(path);
  UInt32 stamp = GetTimeStampFromDictionary(session, dict);
  CFRelease(dict);
  return stamp;
}

// Accepts "True", "true" or "TRUE" as a string. A property-list boolean does not count, nor does a
// missing value.
bool IsTrueText(CFTypeRef value) {
  return value != nullptr && CFGetTypeID(value) == CFStringGetTypeID() &&
         CFStringCompare(static_cast<CFStringRef>(value), CFSTR("True"), kCFCompareCaseInsensitive) ==
             kCFCompareEqualTo;
}

// Walks two levels, converts[option][choice], and returns the inner dictionary that holds the
// "CSTValue" and "ReplaceName" strings. The type is tested at each level because the data comes
// from a file. The result is borrowed from converts.
CFDictionaryRef ConvertedSetting(CFDictionaryRef converts, CFStringRef option, CFStringRef choice) {
  if (converts == nullptr || option == nullptr || choice == nullptr) return nullptr;
  CFTypeRef choices = CFDictionaryGetValue(converts, option);
  if (choices == nullptr || CFGetTypeID(choices) != CFDictionaryGetTypeID()) return nullptr;
  CFTypeRef setting = CFDictionaryGetValue(static_cast<CFDictionaryRef>(choices), choice);
  if (setting == nullptr || CFGetTypeID(setting) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(setting);
}

}  // namespace

extern "C" {

Boolean MyIsValidPrintQueueName(CFStringRef name) {
  std::string utf8;
  return ValidNameText(name, &utf8);
}

CFDictionaryRef MyPListCreateDictionaryFromPath(CFStringRef path) {
  CFPropertyListRef plist = MyPListCreateFromPathString(path, kCFPropertyListImmutable);
  // A readable property list may have an array or a string as its root. It is released here, since
  // the caller only sees NULL and could not free it.
  if (plist != nullptr && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return static_cast<CFDictionaryRef>(plist);
}

CFMutableDictionaryRef MyPListCreateDictionaryMutableFromPath(CFStringRef path) {
  // Only the containers are mutable. Entries can be replaced, but a string inside must not be
  // edited in place.
  CFPropertyListRef plist = MyPListCreateFromPathString(path, kCFPropertyListMutableContainers);
  if (plist != nullptr && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
    CFRelease(plist);
    return nullptr;
  }
  return (CFMutableDictionaryRef)plist;
}

Boolean WriteDictionaryToPlistFileWithMode(CFDictionaryRef dict, CFStringRef path, mode_t mode) {
  std::string target;
  if (dict == nullptr || !tessaro::ToUTF8(path, &target) || target.empty()) return false;
  CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (data == nullptr) return false;
  bool ok = AtomicWrite(target, data, mode);
  CFRelease(data);
  return ok;
}

Boolean WriteDictionaryToPlistFile(CFDictionaryRef dict, CFStringRef path) {
  std::string target;
  if (dict == nullptr || !tessaro::ToUTF8(path, &target) || target.empty()) return false;
  mode_t mode = 0600;
  struct stat st;
  // The mask removes the file-type bits: 0100644 becomes 0644. lstat does not follow a link, so a
  // link counts as not regular and leaves the mode at 0600; the rename then replaces the link
  // itself, not the file it points to.
  if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  if (data == nullptr) return false;
  bool ok = AtomicWrite(target, data, mode);
  CFRelease(data);
  return ok;
}

CFStringRef CreateUserPListPathString(CFStringRef jobTicketKey, CFStringRef printerID) {
  return CFStringFromPath(UserListPath(jobTicketKey, printerID));
}

CFStringRef CreateAdminPListPathString(CFStringRef jobTicketKey, CFStringRef printerID) {
  return CFStringFromPath(AdminListPath(jobTicketKey, printerID));
}

CFMutableDictionaryRef CreateUserPListDictionary(CFStringRef jobTicketKey, CFStringRef printerID) {
  return ReadListOrEmpty(UserListPath(jobTicketKey, printerID));
}

CFMutableDictionaryRef CreateAdminPListDictionary(CFStringRef jobTicketKey, CFStringRef printerID) {
  return ReadListOrEmpty(AdminListPath(jobTicketKey, printerID));
}

CFMutableDictionaryRef CreateUserPListDictionaryArgument(PMPrintSession session) {
  return CreateUserPListDictionary(PDECoreGetPPDProductNameArgument(session),
                                   PDECoreGetPrintQueueNameArgument(session));
}

CFMutableDictionaryRef CreateAdminPListDictionaryArgument(PMPrintSession session) {
  return CreateAdminPListDictionary(PDECoreGetPPDProductNameArgument(session),
                                    PDECoreGetPrintQueueNameArgument(session));
}

Boolean WriteUserPlistDictionaryArgument(PMPrintSession session, CFMutableDictionaryRef dict) {
  return StampAndWrite(session, dict, List::User);
}

Boolean WriteAdminPlistDictionaryArgument(PMPrintSession session, CFMutableDictionaryRef dict) {
  return StampAndWrite(session, dict, List::Admin);
}

// Gives the same 0 for a missing dictionary, panel key or stamp, so callers cannot tell these
// cases apart.
UInt32 GetTimeStampFromDictionary(PMPrintSession session, CFDictionaryRef dict) {
  if (dict == nullptr) return 0;
  CFStringRef stampKey = CopyStampKey(session);
  if (stampKey == nullptr) return 0;
  CFTypeRef value = CFDictionaryGetValue(dict, stampKey);
  CFRelease(stampKey);
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return 0;
  // Read as 64 bits because present-day stamps exceed the signed 32-bit range: 3800000000 is above
  // 2147483647. The value is narrowed to UInt32 only afterwards.
  SInt64 stamp = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &stamp);
  return static_cast<UInt32>(stamp);
}

UInt32 GetTimeStampFromUserPList(PMPrintSession session) { return StampFromList(session, List::User); }
UInt32 GetTimeStampFromAdminPList(PMPrintSession session) { return StampFromList(session, List::Admin); }

Boolean IsAdminPListWritable(CFStringRef jobTicketKey, CFStringRef printerID) {
  std::string path = AdminListPath(jobTicketKey, printerID);
  // Counts UTF-8 bytes, not characters: 256 still passes, 257 is refused.
  if (path.empty() || path.size() > kAdminListPathLimit) return false;
  // An existing file: open for writing without truncating, and without
  // following a link.
  int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  // Only a missing file leads on to the creation test. A permission error, or a link rejected by
  // O_NOFOLLOW, means not writable.
  if (errno != ENOENT) return false;
  // O_EXCL makes this fail if another process creates the list in the meantime. The unlink below
  // therefore only runs after this call made the file itself.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(path.c_str());  // only what this test created
  return true;
}

// Entries of other types are skipped. A key present in both takes the value of from, and keys
// found only in to stay. A null dictionary on either side is no error: nothing is copied and 0
// comes back.
OSStatus CFDictionaryMapToDictionary(CFDictionaryRef from, CFMutableDictionaryRef to) {
  if (from == nullptr || to == nullptr) return 0;
  CFIndex n = CFDictionaryGetCount(from);
  std::vector<const void *> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
  CFDictionaryGetKeysAndValues(from, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i)
    if (values[i] != nullptr && CFGetTypeID(values[i]) == CFStringGetTypeID())
      CFDictionarySetValue(to, keys[i], values[i]);
  return 0;
}

// Fills the context's cache on first use and afterwards answers from it, so later changes to the
// user list do not show until the cache is replaced. The caller gets its own reference and must
// release it.
CFDictionaryRef CreateJobTicketConvertDictionary(PMPrintSession session) {
  PDECoreStoreContext *context = PDECoreStoreContextGetArgument(session);
  if (context == nullptr) return nullptr;
  if (context->convertDictionary == nullptr) {
    CFMutableDictionaryRef list = CreateUserPListDictionaryArgument(session);
    CFTypeRef converts = CFDictionaryGetValue(list, kPDEConvertDictionaryKey);
    if (converts != nullptr && CFGetTypeID(converts) == CFDictionaryGetTypeID()) {
      PDECoreStoreContextSetConvertDictionary(context, static_cast<CFDictionaryRef>(converts));
    } else {
      // An empty dictionary is cached as well. Otherwise a queue without conversions would have
      // its list read from disk on every lookup.
      CFMutableDictionaryRef empty = storeimpl::NewMutableDictionary();
      PDECoreStoreContextSetConvertDictionary(context, empty);
      CFRelease(empty);
    }
    CFRelease(list);
  }
  if (context->convertDictionary) CFRetain(context->convertDictionary);
  return context->convertDictionary;
}

// The returned string belongs to the cached dictionary. Use MyTicketCopyConvertedSetting when it
// must outlive a change of the cache.
CFStringRef MyTicketGetConvertedSetting(PMPrintSession session, CFStringRef option, CFStringRef choice, SInt32 kind) {
  if (option == nullptr || choice == nullptr || (kind != kPDEConvertedValue && kind != kPDEConvertedReplaceName))
    return nullptr;
  CFDictionaryRef converts = CreateJobTicketConvertDictionary(session);
  if (converts == nullptr) return nullptr;
  CFDictionaryRef setting = ConvertedSetting(converts, option, choice);
  CFTypeRef value = setting ? CFDictionaryGetValue(setting, kind == kPDEConvertedValue ? kPDEConvertedValueKey
                                                                                       : kPDEConvertedReplaceNameKey)
                            : nullptr;
  // The cache keeps the dictionary alive after this reference goes.
  CFRelease(converts);
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return nullptr;
  return static_cast<CFStringRef>(value);
}

CFStringRef MyTicketCopyConvertedSetting(PMPrintSession session, CFStringRef option, CFStringRef choice, SInt32 kind) {
  CFStringRef value = MyTicketGetConvertedSetting(session, option, choice, kind);
  return value ? CFStringCreateCopy(kCFAllocatorDefault, value) : nullptr;
}

// Tests only the option level; it does not say that a particular choice has a conversion.
Boolean MyTicketIsConvertedKey(PMPrintSession session, CFStringRef option) {
  if (option == nullptr) return false;
  CFDictionaryRef converts = CreateJobTicketConvertDictionary(session);
  if (converts == nullptr) return false;
  Boolean found = CFDictionaryContainsKey(converts, option);
  CFRelease(converts);
  return found;
}

// The key word is itself stored encoded. It is decoded with no custom key word (the nullptr
// argument), since it cannot depend on itself; looking it up here would recurse without end. The
// enabling switch and the key word come from the same read of the administrator list.
CFStringRef MyCopyCustomEncryptionKeyArgument(PMPrintSession session) {
  if (PDECoreGetPPDProductNameArgument(session) == nullptr || PDECoreGetPrintQueueNameArgument(session) == nullptr)
    return nullptr;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  CFStringRef result = nullptr;
  CFTypeRef info = CFDictionaryGetValue(admin, kPDECustomAESKeyInfoKey);
  if (IsTrueText(CFDictionaryGetValue(admin, kPDECustomAESEnableKey)) && info != nullptr &&
      CFGetTypeID(info) == CFStringGetTypeID())
    result = MyCFStringCreateCopyWithDecodeArgument(kPDECustomAESKeyInfoKey, static_cast<CFStringRef>(info), nullptr,
                                                    session);
  CFRelease(admin);
  return result;
}

// Reads the administrator list here, and once more inside MyCopyCustomEncryptionKeyArgument when a
// stored string exists. The caller releases the result.
CFStringRef MyCopyCommunityKeyArgument(PMPrintSession session) {
  if (PDECoreGetPPDProductNameArgument(session) == nullptr || PDECoreGetPrintQueueNameArgument(session) == nullptr)
    return nullptr;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  CFTypeRef stored = CFDictionaryGetValue(admin, kPDEAcquireCommunityKey);
  CFStringRef result = nullptr;
  if (stored != nullptr && CFGetTypeID(stored) == CFStringGetTypeID()) {
    // Read with the key word the setter stored it with.
    CFStringRef custom = MyCopyCustomEncryptionKeyArgument(session);
    result = MyCFStringCreateCopyWithDecodeArgument(kPDEAcquireCommunityKey, static_cast<CFStringRef>(stored), custom,
                                                    session);
    if (custom) CFRelease(custom);
  }
  CFRelease(admin);
  return result;
}

// Counterpart of MyTicketSetKeyValueArgument with encode true: both look up the custom key word at
// the time of the call. A value stored under one key word therefore needs that same key word to be
// in force when it is read.
CFStringRef MyCreateCopyKeyValueArgument(CFStringRef key, CFStringRef stored, PMPrintSession session) {
  CFStringRef custom = MyCopyCustomEncryptionKeyArgument(session);
  CFStringRef result = MyCFStringCreateCopyWithDecodeArgument(key, stored, custom, session);
  if (custom) CFRelease(custom);
  return result;
}

OSStatus MyTicketSetKeyValueArgument(CFMutableDictionaryRef dict, SInt32, CFStringRef key, CFStringRef value,
                                     Boolean encode, PMPrintSession session) {
  if (dict == nullptr || key == nullptr || value == nullptr) return 0;
  if (!encode) {
    // The copy detaches the stored setting from a mutable string the caller may go on changing.
    CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, value);
    if (copy) {
      CFDictionarySetValue(dict, key, copy);
      CFRelease(copy);
    }
    return 0;
  }
  CFStringRef custom = MyCopyCustomEncryptionKeyArgument(session);
  CFStringRef stored = MyCFStringCreateCopyWithEncodeArgument(key, value, custom, session);
  if (custom) CFRelease(custom);
  // Encoding failed, so dict keeps its previous value and pieces. The return value is 0 here too
  // and does not reveal it.
  if (stored == nullptr) return 0;
  CFDictionarySetValue(dict, key, stored);
  // Old pieces must go before new ones are added, because a shorter value would not overwrite them
  // all. If a stored text of 600 ASCII characters left #01 to #03 and the new one has 300, only
  // #01 and #02 are rewritten and #03 would remain.
  MyTicketClearDivideValueArgumet(dict, key);
  // The length that counts is that of the encoded text, not of the value passed in: 255 characters
  // get no pieces, 256 do.
  if (CFStringGetLength(stored) >= kPDEDivideThreshold) MyTicketSetDivideValueArgumet(dict, key, stored);
  CFRelease(stored);
  return 0;
}

Boolean IstWakeOnLanEnable(PMPrintSession session) {
  if (PDECoreGetPPDProductNameArgument(session) == nullptr || PDECoreGetPrintQueueNameArgument(session) == nullptr)
    return false;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  Boolean on = IsTrueText(CFDictionaryGetValue(admin, kPDEWoLEnableKey));
  CFRelease(admin);
  return on;
}

// The queue name is what lies between "<prefix>." and the last dot, so it may contain dots itself.
// With prefix "jp.tessaro.printers.X1", the file "jp.tessaro.printers.X1.Lab.2.plist" belongs to
// queue "Lab.2". The extension itself is not compared.
void CleanPreferenceFolder(const PrintQueueList *queues, const char *prefix) {
  if (queues == nullptr || prefix == nullptr) return;
  std::string folder = UserPreferencesFolder();
  if (folder.empty()) return;
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::string lead = std::string(prefix) + ".";
  // Paths are collected first and removed after closedir, because changing a folder while reading
  // it can affect which entries readdir returns.
  std::vector<std::string> doomed;
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() <= std::strlen(prefix) + 5 || name.compare(0, lead.size(), lead) != 0) continue;
    size_t last = name.rfind('.');
    // In "<prefix>.plist" the last dot is the one ending the prefix, so there is no queue part.
    // Without this test the unsigned subtraction below would wrap, "plist" would be taken for a
    // queue name, and the file could be removed.
    if (last == std::string::npos || last < lead.size()) continue;  // no further "."
    std::string queue = name.substr(lead.size(), last - lead.size());
    if (!PrintQueueListContains(queues, queue.c_str())) doomed.push_back(folder + "/" + name);
  }
  closedir(dir);
  for (const std::string &path : doomed) unlink(path.c_str());
}

// A result of 1 does not mean that something was removed. It also comes back when the queue folder
// cannot be read or the session's own queue is not listed.
SInt32 CleanJobticketAndPlistArgument(CFStringRef jobTicketKey, PMPrintSession session) {
  std::string key;
  if (!tessaro::ToUTF8(jobTicketKey, &key)) return 0;
  PrintQueueList *queues = CreatePrintQueueList();
  if (queues == nullptr) return 1;
  // An empty list, or one without our own queue, says more about the folder
  // than about the queues: remove nothing then.
  std::string current;
  CFStringRef currentQueue = PDECoreGetPrintQueueNameArgument(session);
  // The count is tested first, so an empty list ends the check at once. Both clean-up steps then
  // work from the same snapshot of queues, which is freed below on either outcome.
  if (queues->count > 0 && tessaro::ToUTF8(currentQueue, &current) &&
      PrintQueueListContains(queues, current.c_str())) {
    std::string prefix = std::string(kListPrefix) + "." + key;
    CleanPreferenceFolder(queues, prefix.c_str());
    PruneModelDictionaryArgument(session, jobTicketKey, queues);
  }
  DeletePrintQueueList(queues);
  return 1;
}

}  // extern "C"
