// CFPlugIn: factories and types registered from a bundle's Info.plist, lazy
// loading of the bundle's executable, and per-factory instance counts.
#include "plugin.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "cf_internal.h"

namespace {

using UUIDKey = std::array<UInt8, 16>;

// Copies the 16 bytes so that UUIDs are compared by value. Two CFUUID objects with equal bytes
// find the same registry entry.
UUIDKey KeyOf(CFUUIDRef uuid) {
  CFUUIDBytes b = CFUUIDGetUUIDBytes(uuid);
  UUIDKey k;
  std::memcpy(k.data(), &b, sizeof b);
  return k;
}

// The caller owns the new object and must release it.
CFUUIDRef UUIDOf(const UUIDKey &k) {
  CFUUIDBytes b;
  std::memcpy(&b, k.data(), sizeof b);
  return CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, b);
}

// The type is registered on the first call, and the static makes that happen once even with
// several threads.
CFTypeID PlugInTypeID() {
  static const CFTypeID id = cfimpl::RegisterType("CFPlugIn");
  return id;
}

}  // namespace

// The constructor takes over the caller's reference to the bundle without retaining it, and the
// destructor gives it up.
struct __CFPlugIn : cfimpl::Object {
  explicit __CFPlugIn(CFBundleRef b) : Object(PlugInTypeID()), bundle(b) {}
  ~__CFPlugIn() override;
  CFBundleRef bundle;  // owned
};

namespace {

// A factory has either a ready function or a plug-in with a function name, which
// CFPlugInInstanceCreate resolves on first use. The struct has no destructor, so code that erases
// an entry must release functionName itself.
struct Factory {
  __CFPlugIn *plugIn = nullptr;       // not retained; NULL for a plain function
  CFStringRef functionName = nullptr;  // owned
  CFPlugInFactoryFunction function = nullptr;
  std::vector<UUIDKey> types;
  CFIndex instances = 0;
};

// lock guards both maps and the fields of the factories in them. It is not recursive: code that
// holds it must not call a function here that takes it, nor drop what may be the last reference to
// a plug-in.
struct Registry {
  std::mutex lock;
  std::map<UUIDKey, Factory> factories;
  std::map<CFBundleRef, __CFPlugIn *> plugIns;  // weak: the plug-in removes itself
};

Registry &Reg() {
  // Never destroyed: plug-ins released during exit still find it.
  static Registry *r = new Registry;
  return *r;
}

// Caller holds the lock.
bool AddFactoryLocked(Registry &r, const UUIDKey &k, __CFPlugIn *plugIn, CFStringRef name,
                      CFPlugInFactoryFunction fn) {
  // The first registration of a UUID wins. A later one returns false before the name is retained,
  // so nothing leaks.
  if (r.factories.count(k)) return false;
  Factory f;
  f.plugIn = plugIn;
  f.functionName = name ? static_cast<CFStringRef>(CFRetain(name)) : nullptr;
  f.function = fn;
  r.factories.emplace(k, std::move(f));
  return true;
}

// The caller holds the lock. Entries of the wrong type or with a malformed UUID are skipped, and
// the rest are still registered.
void RegisterFromInfo(Registry &r, __CFPlugIn *p) {
  CFDictionaryRef info = CFBundleGetInfoDictionary(p->bundle);
  if (!info) return;
  CFTypeRef factories = CFDictionaryGetValue(info, kCFPlugInFactoriesKey);
  std::vector<UUIDKey> mine;
  if (factories && CFGetTypeID(factories) == CFDictionaryGetTypeID()) {
    CFDictionaryRef fd = static_cast<CFDictionaryRef>(factories);
    CFIndex n = CFDictionaryGetCount(fd);
    std::vector<const void *> keys(n), values(n);
    CFDictionaryGetKeysAndValues(fd, keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i) {
      if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
      if (!values[i] || CFGetTypeID(values[i]) != CFStringGetTypeID()) continue;
      CFUUIDRef id = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(keys[i]));
      if (!id) continue;
      UUIDKey k = KeyOf(id);
      CFRelease(id);
      // mine keeps the factories that this plug-in really added. A UUID already taken by someone
      // else stays out, so the types below cannot be attached to a foreign factory.
      if (AddFactoryLocked(r, k, p, static_cast<CFStringRef>(values[i]), nullptr)) mine.push_back(k);
    }
  }
  CFTypeRef types = CFDictionaryGetValue(info, kCFPlugInTypesKey);
  // Without a table of types the factories stay registered but have no types, so a search by type
  // does not find them until CFPlugInRegisterPlugInType adds one.
  if (!types || CFGetTypeID(types) != CFDictionaryGetTypeID()) return;
  CFDictionaryRef td = static_cast<CFDictionaryRef>(types);
  CFIndex n = CFDictionaryGetCount(td);
  std::vector<const void *> keys(n), values(n);
  CFDictionaryGetKeysAndValues(td, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
    if (!values[i] || CFGetTypeID(values[i]) != CFArrayGetTypeID()) continue;
    CFUUIDRef typeID = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(keys[i]));
    if (!typeID) continue;
    UUIDKey tk = KeyOf(typeID);
    CFRelease(typeID);
    CFArrayRef list = static_cast<CFArrayRef>(values[i]);
    for (CFIndex j = 0; j < CFArrayGetCount(list); ++j) {
      CFTypeRef s = CFArrayGetValueAtIndex(list, j);
      if (!s || CFGetTypeID(s) != CFStringGetTypeID()) continue;
      CFUUIDRef fid = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(s));
      if (!fid) continue;
      UUIDKey fk = KeyOf(fid);
      CFRelease(fid);
      bool listed = false;
      for (const auto &m : mine) listed = listed || m == fk;
      if (!listed) continue;
      // fk is in mine and the lock is still held, so the entry exists and the index operator does
      // not create an empty one.
      Factory &f = r.factories[fk];
      bool have = false;
      for (const auto &t : f.types) have = have || t == tk;
      if (!have) f.types.push_back(tk);
    }
  }
}

// With only set, the search keeps to that plug-in's factories; NULL searches them all. The result
// follows the map's order, by UUID bytes, and belongs to the caller. A NULL type gives an empty
// array.
CFArrayRef FindFactories(CFUUIDRef typeUUID, __CFPlugIn *only) {
  CFMutableArrayRef out = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (!out || !typeUUID) return out;
  UUIDKey tk = KeyOf(typeUUID);
  Registry &r = Reg();
  std::vector<UUIDKey> found;
  {
    // Matching keys are copied under the lock, and the objects are created after it is released,
    // so the array code runs without it.
    std::lock_guard<std::mutex> g(r.lock);
    for (const auto &[k, f] : r.factories) {
      if (only && f.plugIn != only) continue;
      for (const auto &t : f.types) {
        if (t == tk) {
          found.push_back(k);
          break;
        }
      }
    }
  }
  for (const auto &k : found) {
    CFUUIDRef id = UUIDOf(k);
    if (!id) continue;
    CFArrayAppendValue(out, id);
    CFRelease(id);
  }
  return out;
}

}  // namespace

// Removes what still points at this object: its factories, whose plugIn is not retained, and its
// entry in plugIns. It takes the lock, so the last release must happen with the lock free.
__CFPlugIn::~__CFPlugIn() {
  Registry &r = Reg();
  {
    std::lock_guard<std::mutex> g(r.lock);
    for (auto it = r.factories.begin(); it != r.factories.end();) {
      if (it->second.plugIn == this) {
        if (it->second.functionName) CFRelease(it->second.functionName);
        it = r.factories.erase(it);
      } else {
        ++it;
      }
    }
    auto p = r.plugIns.find(bundle);
    // The entry is removed only if it still names this object, so an entry for another plug-in
    // under the same bundle stays.
    if (p != r.plugIns.end() && p->second == this) r.plugIns.erase(p);
  }
  // Released after the lock is dropped, so the bundle's own clean-up does not run under it.
  if (bundle) CFRelease(bundle);
}

extern "C" {

const CFStringRef kCFPlugInFactoriesKey = CFSTR("CFPlugInFactories");
const CFStringRef kCFPlugInTypesKey = CFSTR("CFPlugInTypes");

CFTypeID CFPlugInGetTypeID(void) { return PlugInTypeID(); }

// Gives one plug-in per bundle object: a second call that gets the same bundle returns the
// existing plug-in with one more reference. NULL means that there is no URL or no bundle.
CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL) {
  if (!plugInURL) return nullptr;
  CFBundleRef bundle = CFBundleCreate(allocator, plugInURL);
  if (!bundle) return nullptr;
  Registry &r = Reg();
  // Held from the lookup to the end of registration. Otherwise two threads could each make a
  // plug-in for one bundle, or see one whose factories are half registered.
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.plugIns.find(bundle);
  if (it != r.plugIns.end()) {
    it->second->Retain();
    CFRelease(bundle);  // the plug-in already holds one reference
    return it->second;
  }
  auto *p = new __CFPlugIn(bundle);
  r.plugIns[bundle] = p;
  RegisterFromInfo(r, p);
  return p;
}

// The bundle is borrowed from the plug-in and is not retained for the caller.
CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn) {
  auto *p = cfimpl::Cast<__CFPlugIn>(plugIn, PlugInTypeID());
  return p ? p->bundle : nullptr;
}

CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID) {
  return FindFactories(typeUUID, nullptr);
}

CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn) {
  auto *p = cfimpl::Cast<__CFPlugIn>(plugIn, PlugInTypeID());
  // This must return here, because FindFactories takes a NULL plug-in to mean all of them.
  if (!p) return CFArrayCreate(kCFAllocatorDefault, nullptr, 0, &kCFTypeArrayCallBacks);
  return FindFactories(typeUUID, p);
}

// Works in steps: look up under the lock, load and resolve without it, store the function under it
// again, then call. Loading and calling run the plug-in's code, which may call back into
// CFPlugInAddInstanceForFactory, and that would deadlock on a held lock.
void *CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!factoryUUID) return nullptr;
  UUIDKey k = KeyOf(factoryUUID);
  Registry &r = Reg();
  CFPlugInFactoryFunction fn = nullptr;
  __CFPlugIn *p = nullptr;
  CFStringRef name = nullptr;
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.factories.find(k);
    if (it == r.factories.end()) return nullptr;
    fn = it->second.function;
    if (!fn && it->second.plugIn && it->second.functionName) {
      p = it->second.plugIn;
      p->Retain();  // kept while its code runs below
      name = static_cast<CFStringRef>(CFRetain(it->second.functionName));
    }
  }
  if (!fn && p) {
    if (CFBundleLoadExecutable(p->bundle)) {
      fn = reinterpret_cast<CFPlugInFactoryFunction>(
          CFBundleGetFunctionPointerForName(p->bundle, name));
    }
    if (fn) {
      std::lock_guard<std::mutex> g(r.lock);
      // The factory is looked up again by its key, because it may have been unregistered while the
      // lock was free and the old iterator would then be invalid.
      auto it = r.factories.find(k);
      if (it != r.factories.end()) it->second.function = fn;
    }
  }
  if (name) CFRelease(name);
  // If loading or the name lookup failed, fn is NULL and so is the result. The failure is not
  // stored, so a later call tries again.
  void *instance = fn ? fn(allocator, typeUUID) : nullptr;
  // Done after the call and outside the lock, since this may be the last reference.
  if (p) CFRelease(p);
  return instance;
}

// The factory belongs to no plug-in, so it stays until CFPlugInUnregisterFactory removes it. False
// also when the UUID is already registered.
Boolean CFPlugInRegisterFactoryFunction(CFUUIDRef factoryUUID, CFPlugInFactoryFunction func) {
  if (!factoryUUID || !func) return false;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  return AddFactoryLocked(r, KeyOf(factoryUUID), nullptr, nullptr, func);
}

// The name is not looked up here, so a wrong one shows up as a NULL instance later. The plug-in is
// not retained, and its destructor removes the factory.
Boolean CFPlugInRegisterFactoryFunctionByName(CFUUIDRef factoryUUID, CFPlugInRef plugIn,
                                              CFStringRef functionName) {
  auto *p = cfimpl::Cast<__CFPlugIn>(plugIn, PlugInTypeID());
  if (!factoryUUID || !p || !functionName || CFGetTypeID(functionName) != CFStringGetTypeID())
    return false;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  return AddFactoryLocked(r, KeyOf(factoryUUID), p, functionName, nullptr);
}

Boolean CFPlugInUnregisterFactory(CFUUIDRef factoryUUID) {
  if (!factoryUUID) return false;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.factories.find(KeyOf(factoryUUID));
  if (it == r.factories.end()) return false;
  if (it->second.instances > 0) return false;  // its instances still count on it
  if (it->second.functionName) CFRelease(it->second.functionName);
  r.factories.erase(it);
  return true;
}

// True also when the type is already listed. Keeping the list free of duplicates lets
// CFPlugInUnregisterPlugInType stop at the first match.
Boolean CFPlugInRegisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!factoryUUID || !typeUUID) return false;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.factories.find(KeyOf(factoryUUID));
  if (it == r.factories.end()) return false;
  UUIDKey tk = KeyOf(typeUUID);
  for (const auto &t : it->second.types)
    if (t == tk) return true;
  it->second.types.push_back(tk);
  return true;
}

Boolean CFPlugInUnregisterPlugInType(CFUUIDRef factoryUUID, CFUUIDRef typeUUID) {
  if (!factoryUUID || !typeUUID) return false;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.factories.find(KeyOf(factoryUUID));
  if (it == r.factories.end()) return false;
  UUIDKey tk = KeyOf(typeUUID);
  auto &v = it->second.types;
  for (auto t = v.begin(); t != v.end(); ++t) {
    if (*t == tk) {
      // erase invalidates the iterator, so the loop must end here.
      v.erase(t);
      return true;
    }
  }
  return false;
}

// Each counted instance also holds a reference to the plug-in, which keeps it and its bundle
// alive. Every call needs a matching CFPlugInRemoveInstanceForFactory: after two adds and one
// remove, the count is 1 and the factory still cannot be unregistered.
void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID) {
  if (!factoryID) return;
  Registry &r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.factories.find(KeyOf(factoryID));
  if (it == r.factories.end()) return;
  ++it->second.instances;
  if (it->second.plugIn) it->second.plugIn->Retain();
}

void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID) {
  if (!factoryID) return;
  Registry &r = Reg();
  __CFPlugIn *release = nullptr;
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.factories.find(KeyOf(factoryID));
    // A remove without a matching add stops here. Otherwise it would release a reference that no
    // instance took.
    if (it == r.factories.end() || it->second.instances <= 0) return;
    --it->second.instances;
    release = it->second.plugIn;
  }
  // Outside the lock: the last reference runs the plug-in's clean-up, which
  // takes the lock itself.
  if (release) CFRelease(release);
}

}  // extern "C"
