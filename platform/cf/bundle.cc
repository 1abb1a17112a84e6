// CFBundle: a folder with Contents/Info.plist and Contents/Resources, its
// strings tables and its loadable executable.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cf_private.h"

using namespace cfimpl;

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleLocalizationsKey = CFSTR("CFBundleLocalizations");

// MakeBundle sets path and info before the object enters the registry, and the functions here then
// read both without a lock. The tables and handle change later, so those need mu.
struct __CFBundle : cfimpl::Object {
  __CFBundle() : Object(kTypeBundle) {}
  // Drops what the bundle owns. Cached tables can be NULL, hence the test in the loop. The
  // registry holds a reference, so balanced retains and releases by callers do not lead here.
  ~__CFBundle() override {
    if (info) CFRelease(info);
    if (localInfo) CFRelease(localInfo);
    for (auto &t : tables)
      if (t.second) CFRelease(t.second);
    if (handle) dlclose(handle);
  }
  std::string path;  // real path, no trailing slash
  CFDictionaryRef info = nullptr;
  CFDictionaryRef localInfo = nullptr;
  bool localInfoLoaded = false;
  // Guards tables and handle. It is not recursive, so a function that holds it must not call
  // another one that locks it.
  std::mutex mu;
  std::map<std::string, CFDictionaryRef> tables;  // by file path; NULL when unreadable
  // The dlopen handle, or NULL while the executable is not loaded. Load and unload both test it,
  // so repeated loads take one dlopen reference and repeated unloads drop it once.
  void *handle = nullptr;

  CFStringRef CopyDescription() const override {
    return MakeString("CFBundle <" + path + ">");
  }
};

namespace {

std::mutex &RegistryMutex() {
  // Allocated and not deleted, so the mutex still exists when static destructors of other modules
  // use bundles during exit. The registry vector is kept the same way.
  static std::mutex *mu = new std::mutex;
  return *mu;
}
// Registered bundles stay for the life of the process, as on the platform.
std::vector<__CFBundle *> &Registry() {
  static auto *r = new std::vector<__CFBundle *>;
  return *r;
}

__CFBundle *Bun(CFTypeRef cf) { return Cast<__CFBundle>(cf, kTypeBundle); }

bool Exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A missing path gives
// false.
bool IsDir(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The caller owns the result. The dir flag must tell what the path really is, because a file URL
// marks a folder with a trailing slash.
CFURLRef FileURL(const std::string &p, bool dir) {
  return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8 *>(p.data()),
                                                 p.size(), dir);
}

// Gives the absolute path of the URL, or an empty string when it has none or it does not fit in
// PATH_MAX bytes. CFBundleCreate treats the empty string as failure.
std::string UrlPath(CFURLRef url) {
  char buf[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8 *>(buf), sizeof buf))
    return "";
  return buf;
}

// Reads a property list file (XML or binary). Strings tables saved as
// UTF-16 XML are converted first, since libplist reads only UTF-8.
CFPropertyListRef ReadPlistFile(const std::string &path) {
  CFURLRef url = FileURL(path, false);
  CFDataRef data = nullptr;
  SInt32 code = 0;
  bool ok = url && CFURLCreateDataAndPropertiesFromResource(nullptr, url, &data, nullptr, nullptr, &code);
  if (url) CFRelease(url);
  if (!ok || !data) return nullptr;
  const UInt8 *b = CFDataGetBytePtr(data);
  CFIndex n = CFDataGetLength(data);
  // The byte order marks FF FE and FE FF identify UTF-16. The length test comes first so that a
  // file of 0 or 1 bytes is not read past its end.
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    CFStringRef text = CFStringCreateWithBytes(nullptr, b, n, kCFStringEncodingUTF16, true);
    CFRelease(data);
    data = nullptr;
    if (!text) return nullptr;
    std::string utf8 = ToUTF8(text);
    CFRelease(text);
    // The text is now UTF-8, so a declaration that still says UTF-16 would contradict the bytes.
    // The searched text, encoding="UTF-16", is 17 characters long, which is the count replaced.
    size_t enc = utf8.find("encoding=\"UTF-16\"");
    if (enc != std::string::npos) utf8.replace(enc, 17, "encoding=\"UTF-8\"");
    data = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(utf8.data()), utf8.size());
  }
  CFPropertyListRef p = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable,
                                                     nullptr, nullptr);
  CFRelease(data);
  return p;
}

std::string Resources(const __CFBundle *b) { return b->path + "/Contents/Resources"; }

// Folder names for a language: "ja" -> "ja", "Japanese".
std::vector<std::string> LprojNames(const std::string &lang) {
  static const std::pair<const char *, const char *> kLegacy[] = {
      {"en", "English"}, {"ja", "Japanese"}, {"fr", "French"},  {"de", "German"},
      {"it", "Italian"}, {"es", "Spanish"},  {"nl", "Dutch"},   {"sv", "Swedish"},
      {"da", "Danish"},  {"fi", "Finnish"},  {"no", "Norwegian"}, {"pt", "Portuguese"},
      {"ko", "Korean"},  {"zh_CN", "zh-Hans"}, {"zh_TW", "zh-Hant"}};
  std::vector<std::string> out = {lang};
  std::string dashed = lang;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  if (dashed != lang) out.push_back(dashed);
  for (const auto &l : kLegacy) {
    if (lang == l.first) out.push_back(l.second);
    if (lang == l.second) out.push_back(l.first);
  }
  return out;
}

// The .lproj folders to search, best first.
std::vector<std::string> LprojOrder(const __CFBundle *b) {
  std::vector<std::string> order;
  auto add = [&](const std::string &lang) {
    for (const std::string &n : LprojNames(lang)) {
      std::string dir = n + ".lproj";
      if (std::find(order.begin(), order.end(), dir) == order.end()) order.push_back(dir);
    }
  };
  for (const std::string &l : PreferredLanguages()) add(l);
  CFTypeRef dev = b->info ? CFDictionaryGetValue(b->info, kCFBundleDevelopmentRegionKey) : nullptr;
  if (TypeOf(dev) == kTypeString) add(ToUTF8(dev));
  add("en");
  add("Base");
  return order;
}

// A missing, unreadable or non-dictionary Info.plist yields an empty dictionary instead of a
// failure. So info is non-null in a finished bundle, and the functions that read keys from it rely
// on that.
__CFBundle *MakeBundle(const std::string &path) {
  auto *b = new __CFBundle;
  b->path = path;
  CFPropertyListRef info = ReadPlistFile(path + "/Contents/Info.plist");
  if (TypeOf(info) == kTypeDictionary) {
    b->info = static_cast<CFDictionaryRef>(info);
  } else {
    if (info) CFRelease(info);
    b->info = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                 &kCFTypeDictionaryValueCallBacks);
  }
  return b;
}

std::string ExecutablePath(__CFBundle *b) {
  CFTypeRef exe = CFDictionaryGetValue(b->info, kCFBundleExecutableKey);
  if (TypeOf(exe) != kTypeString) return "";
  std::string name = ToUTF8(exe);
  // The name comes from the property list, so it must be one plain path component. A slash, "." or
  // ".." would point outside the two folders tried below.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return "";
  for (const std::string &p :
       {b->path + "/Contents/MacOS/" + name, b->path + "/Contents/" + name})
    if (IsFile(p)) return p;
  return "";
}

// The table `name` (e.g. "Localizable") for the best localization, or NULL.
CFDictionaryRef Table(__CFBundle *b, const std::string &name) {
  std::vector<std::string> candidates;
  for (const std::string &l : LprojOrder(b))
    candidates.push_back(Resources(b) + "/" + l + "/" + name + ".strings");
  // The unlocalized table is the last resort here, whereas CFBundleCopyResourceURL tries the
  // unlocalized folder first.
  candidates.push_back(Resources(b) + "/" + name + ".strings");
  // Held while files are read too, so two threads asking for the same table do not both load it
  // and leave one copy without an owner.
  std::lock_guard<std::mutex> lock(b->mu);
  for (const std::string &file : candidates) {
    auto it = b->tables.find(file);
    if (it == b->tables.end()) {
      CFDictionaryRef table = nullptr;
      if (IsFile(file)) {
        CFPropertyListRef p = ReadPlistFile(file);
        if (TypeOf(p) == kTypeDictionary) table = static_cast<CFDictionaryRef>(p);
        else if (p) CFRelease(p);
        if (!table) std::fprintf(stderr, "CFBundle: strings table %s is unreadable\n", file.c_str());
      }
      // Missing and unreadable files are cached as NULL. That saves further disk checks and
      // repeated messages, but a table added after the first lookup is not noticed by this bundle.
      it = b->tables.emplace(file, table).first;
    }
    if (it->second) return it->second;
  }
  return nullptr;
}

// Accepts the type with or without its dot: "icon" with "png" or ".png" gives "icon.png". An empty
// type leaves the name as it is.
std::string ResourceFileName(CFStringRef name, CFStringRef type) {
  std::string n = ToUTF8(name);
  std::string t = ToUTF8(type);
  if (!t.empty() && t[0] == '.') t.erase(0, 1);
  return t.empty() ? n : n + "." + t;
}

// Resource names and folders stay inside the bundle: no ".." component.
bool SafeComponent(const std::string &s) {
  size_t at = 0;
  // Compares each part between slashes with "..". In "a/../b" the parts are "a" and then "..",
  // which fails; "a..b" and "..." pass. The test uses <= so that an empty part after a trailing
  // slash is handled as well.
  while (at <= s.size()) {
    size_t slash = s.find('/', at);
    if (s.compare(at, slash == std::string::npos ? std::string::npos : slash - at, "..") == 0)
      return false;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  // An embedded NUL would end the path early once it is passed as a C string, so the file opened
  // would differ from the name checked.
  return s.find('\0') == std::string::npos;
}

}  // namespace

CFTypeID CFBundleGetTypeID(void) { return kTypeBundle; }

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  std::string p = UrlPath(bundleURL);
  if (p.empty()) return nullptr;
  char real[PATH_MAX];
  // realpath resolves links and "..", so different spellings of one folder compare equal in the
  // registry. It fails when the folder does not exist.
  if (!realpath(p.c_str(), real) || !IsDir(real)) return nullptr;
  std::string path = real;
  // Held across both the search and the insertion. Otherwise two threads could each build a bundle
  // for the same folder.
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (__CFBundle *b : Registry()) {
    if (b->path == path) {
      b->Retain();
      return b;
    }
  }
  __CFBundle *b = MakeBundle(path);
  b->Retain();  // the registry's reference
  Registry().push_back(b);
  return b;
}

// The result is borrowed and stays valid through the registry's reference. Only bundles created
// earlier are found, and when two share an identifier the one registered first is returned.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!bundleID) return nullptr;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (__CFBundle *b : Registry())
    if (CFTypeRef id = b->info ? CFDictionaryGetValue(b->info, kCFBundleIdentifierKey) : nullptr;
        id && CFEqual(id, bundleID))
      return b;
  return nullptr;
}

CFBundleRef CFBundleGetMainBundle(void) {
  // Runs once, on the first call, and the language makes that thread-safe. A NULL result is kept
  // as well, so a failure is not retried.
  static CFBundleRef main = [] () -> CFBundleRef {
    char exe[PATH_MAX];
    // readlink does not add a terminating NUL, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return nullptr;
    exe[n] = '\0';
    std::string dir = exe;
    dir = dir.substr(0, dir.rfind('/'));
    auto endsWith = [&](const std::string &s) {
      return dir.size() >= s.size() && dir.compare(dir.size() - s.size(), s.size(), s) == 0;
    };
    // The sizes removed are the lengths of the two suffixes, 15 and 9. A program at
    // /opt/App/Contents/MacOS/app gives /opt/App; one at /opt/tool/app matches neither and gives
    // /opt/tool.
    if (endsWith("/Contents/MacOS")) dir.resize(dir.size() - 15);
    else if (endsWith("/Contents")) dir.resize(dir.size() - 9);
    CFURLRef url = FileURL(dir, true);
    CFBundleRef b = CFBundleCreate(nullptr, url);
    if (url) CFRelease(url);
    if (b) CFRelease(b);  // the registry keeps it
    return b;
  }();
  return main;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return nullptr;
  CFTypeRef id = CFDictionaryGetValue(b->info, kCFBundleIdentifierKey);
  return TypeOf(id) == kTypeString ? static_cast<CFStringRef>(id) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  return b ? b->info : nullptr;
}

CFDictionaryRef CFBundleGetLocalInfoDictionary(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return nullptr;
  return Table(b, "InfoPlist");
}

// The localized InfoPlist table overrides Info.plist key by key. Both results are borrowed from
// dictionaries that the bundle holds, so callers must not release them.
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
  __CFBundle *b = Bun(bundle);
  if (!b || !key) return nullptr;
  if (CFDictionaryRef local = Table(b, "InfoPlist"))
    if (CFTypeRef v = CFDictionaryGetValue(local, key)) return v;
  return CFDictionaryGetValue(b->info, key);
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  CFTypeRef v = b ? CFDictionaryGetValue(b->info, kCFBundleVersionKey) : nullptr;
  if (TypeOf(v) != kTypeString) return 0;
  unsigned major = 0, minor = 0, bug = 0;
  // Parts that are missing or unparsable stay 0, because sscanf leaves the remaining variables
  // alone.
  std::sscanf(ToUTF8(v).c_str(), "%u.%u.%u", &major, &minor, &bug);
  auto bcd = [](unsigned x) { return ((x / 10 % 10) << 4) | (x % 10); };
  // The major part takes two decimal digits, one per nibble, and the other parts take one nibble
  // each. "10.4.2" gives 0x10, 4 and 2, packed as 0x10428000.
  return (bcd(major) << 24) | ((minor & 15) << 20) | ((bug & 15) << 16) | 0x8000;
}

void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32 *packageType, UInt32 *packageCreator) {
  __CFBundle *b = Bun(bundle);
  auto code = [&](const char *key) -> UInt32 {
    // The key is a variable, so CFSTR, which pastes string literals, cannot be used here.
    CFTypeRef v = b ? CFDictionaryGetValue(b->info, __CFStringMakeConstantString(key)) : nullptr;
    std::string s = TypeOf(v) == kTypeString ? ToUTF8(v) : "????";
    if (s.size() != 4) s = "????";
    return (UInt32(UInt8(s[0])) << 24) | (UInt8(s[1]) << 16) | (UInt8(s[2]) << 8) | UInt8(s[3]);
  };
  if (packageType) *packageType = code("CFBundlePackageType");
  if (packageCreator) *packageCreator = code("CFBundleSignature");
}

CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  CFTypeRef v = b ? CFDictionaryGetValue(b->info, kCFBundleDevelopmentRegionKey) : nullptr;
  return TypeOf(v) == kTypeString ? static_cast<CFStringRef>(v) : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  return b ? FileURL(b->path, true) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  return b ? FileURL(Resources(b), true) : nullptr;
}

CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  return b ? FileURL(b->path + "/Contents", true) : nullptr;
}

CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  return b ? FileURL(b->path + "/Contents/PlugIns", true) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName) {
  __CFBundle *b = Bun(bundle);
  if (!b || !resourceName) return nullptr;
  std::string file = ResourceFileName(resourceName, resourceType);
  std::string sub = ToUTF8(subDirName);
  if (file.empty() || !SafeComponent(file) || !SafeComponent(sub)) return nullptr;
  std::string tail = (sub.empty() ? "" : sub + "/") + file;
  std::vector<std::string> dirs = {Resources(b)};
  // The unlocalized folder is already first in the list, so a file there hides localized copies of
  // the same name.
  for (const std::string &l : LprojOrder(b)) dirs.push_back(Resources(b) + "/" + l);
  for (const std::string &d : dirs) {
    std::string p = d + "/" + tail;
    if (Exists(p)) return FileURL(p, IsDir(p));
  }
  return nullptr;
}

// Lists one folder, without looking into the .lproj folders. An unusable bundle or missing folder
// gives an empty array, not NULL, and the caller owns it either way.
CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resourceType,
                                          CFStringRef subDirName) {
  __CFBundle *b = Bun(bundle);
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!b) return out;
  std::string type = ToUTF8(resourceType);
  if (!type.empty() && type[0] == '.') type.erase(0, 1);
  std::string sub = ToUTF8(subDirName);
  std::string dir = Resources(b) + (sub.empty() ? "" : "/" + sub);
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      // Requires at least one character before the dot: with type "png", "a.png" matches but a
      // file named ".png" does not. An empty type accepts each entry except "." and "..".
      if (type.empty() || (n.size() > type.size() + 1 &&
                           n.compare(n.size() - type.size() - 1, std::string::npos, "." + type) == 0))
        names.push_back(n);
    }
    closedir(d);
  }
  // readdir returns entries in no set order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) {
    std::string p = dir + "/" + n;
    CFURLRef u = FileURL(p, IsDir(p));
    CFArrayAppendValue(out, u);
    // The array retained the URL when it was appended, so this drops the reference held here.
    CFRelease(u);
  }
  return out;
}

CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  if (!b) return out;
  std::vector<std::string> names;
  if (DIR *d = opendir(Resources(b).c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      // The suffix is 6 characters, so "ja.lproj" gives "ja". A folder named just ".lproj" is
      // skipped because no language name would remain.
      if (n.size() > 6 && n.compare(n.size() - 6, 6, ".lproj") == 0) names.push_back(n.substr(0, n.size() - 6));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string &n : names) {
    CFStringRef s = MakeString(n);
    CFArrayAppendValue(out, s);
    CFRelease(s);
  }
  return out;
}

// The user's order decides, not the array's. With "ja" preferred, an array of "English",
// "Japanese" gives "Japanese". The result holds one element, or none for an empty array; without a
// match the first entry is used.
CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray) {
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFIndex n = CFArrayGetCount(locArray);
  for (const std::string &lang : PreferredLanguages()) {
    for (const std::string &name : LprojNames(lang)) {
      for (CFIndex i = 0; i < n; ++i) {
        CFTypeRef v = CFArrayGetValueAtIndex(locArray, i);
        if (ToUTF8(v) == name) {
          CFArrayAppendValue(out, v);
          return out;
        }
      }
    }
  }
  if (n > 0) CFArrayAppendValue(out, CFArrayGetValueAtIndex(locArray, 0));
  return out;
}

CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName) {
  // Each path returns an owned string, so the caller can release the result whether or not a
  // translation was found.
  auto fallback = [&]() -> CFStringRef {
    if (value && CFStringGetLength(value) > 0) return CFStringCreateCopy(nullptr, value);
    if (key) return CFStringCreateCopy(nullptr, key);
    return MakeString("");
  };
  __CFBundle *b = Bun(bundle);
  if (!b || !key) return fallback();
  std::string table = ToUTF8(tableName);
  if (table.empty()) table = "Localizable";
  // The table name becomes part of a file path, so it passes the same ".." and NUL test as
  // resource names.
  if (!SafeComponent(table)) return fallback();
  CFDictionaryRef t = Table(b, table);
  CFTypeRef v = t ? CFDictionaryGetValue(t, key) : nullptr;
  if (TypeOf(v) == kTypeString) return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(v));
  return fallback();
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return nullptr;
  std::string p = ExecutablePath(b);
  return p.empty() ? nullptr : FileURL(p, false);
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return false;
  // Makes checking and setting the handle one step, so two threads cannot both call dlopen and
  // lose one handle.
  std::lock_guard<std::mutex> lock(b->mu);
  if (b->handle) return true;
  std::string p = ExecutablePath(b);
  if (p.empty()) return false;
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps the
  // module's symbols from resolving references in libraries loaded later.
  b->handle = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!b->handle) {
    const char *why = dlerror();
    std::fprintf(stderr, "CFBundle: cannot load %s: %s\n", p.c_str(), why ? why : "unknown error");
  }
  return b->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return false;
  std::lock_guard<std::mutex> lock(b->mu);
  return b->handle != nullptr;
}

// Pointers obtained through CFBundleGetFunctionPointerForName or CFBundleGetDataPointerForName
// must not be used afterwards, since dlclose may unmap the code and data behind them.
void CFBundleUnloadExecutable(CFBundleRef bundle) {
  __CFBundle *b = Bun(bundle);
  if (!b) return;
  std::lock_guard<std::mutex> lock(b->mu);
  if (b->handle) dlclose(b->handle);
  b->handle = nullptr;
}

static void *Symbol(CFBundleRef bundle, CFStringRef name) {
  __CFBundle *b = Bun(bundle);
  if (!b || !name) return nullptr;
  // Loads on demand. This must run before the lock below, because it takes the same non-recursive
  // mutex.
  if (!CFBundleLoadExecutable(bundle)) return nullptr;
  std::lock_guard<std::mutex> lock(b->mu);
  // Tested again because another thread may have unloaded the executable between the load and this
  // lock.
  return b->handle ? dlsym(b->handle, ToUTF8(name).c_str()) : nullptr;
}

void *CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
  return Symbol(bundle, functionName);
}

void *CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) {
  return Symbol(bundle, symbolName);
}
