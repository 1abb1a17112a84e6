// Icons: registration of icon files under (creator, type), owner counts,
// system icons, and the icon's picture.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

#include "carbon_internal.h"

// Keeps the icon objects behind IconRef values, finds them by creator and type, and frees them
// once nothing needs them. Registration loads a picture and puts the icon both in the registry,
// used for lookup, and in the live set, used to check each IconRef a caller hands in. Callers add
// and give up owners through the acquire and release calls. Those releases and unregistration both
// end in Drop, the one place that frees an icon. System icons are made on first request, carry no
// picture, and ignore owner counting.
struct OpaqueIconRef {
  OSType creator = 0;
  OSType type = 0;
  std::string path;
  UInt16 owners = 1;
  bool system = false;
  bool registered = false;
  CGImageRef image = nullptr;
};

namespace {

// Allocated once and never destroyed, so it can still be used while other static objects are torn
// down at exit. It must hold exactly the icons not yet freed, because IsValidIconRef relies on it.
std::set<IconRef> &LiveIcons() {
  static auto *s = new std::set<IconRef>();
  return *s;
}
std::map<std::pair<OSType, OSType>, IconRef> &Registry() {
  static auto *m = new std::map<std::pair<OSType, OSType>, IconRef>();
  return *m;
}

// The registration keeps its icon: one released by every owner while still
// registered stays until it is unregistered, so the registry never points at
// freed memory.
void Drop(IconRef icon) {
  if (icon->system) return;
  // The count may already be 0 for an icon that only its registration keeps. Without this test the
  // unsigned count would wrap to 65535 and the icon would not be freed below.
  if (icon->owners > 0) icon->owners--;
  if (icon->owners == 0 && !icon->registered) {
    LiveIcons().erase(icon);
    CGImageRelease(icon->image);
    delete icon;
  }
}

}  // namespace

OSErr TessaroRegisterIconRefFromPath(OSType creator, OSType type, const char *path, IconRef *out) {
  if (!path || !out) return paramErr;
  *out = nullptr;
  struct stat st;
  // Only regular files pass, so a folder is answered with fnfErr just like a missing path.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return fnfErr;
  auto key = std::make_pair(creator, type);
  auto it = Registry().find(key);
  if (it != Registry().end()) {
    // Registering the same path again shares the existing icon: after two calls both callers hold
    // one IconRef with owners at 2, and the file is not loaded again.
    if (it->second->path == path) {
      it->second->owners++;
      *out = it->second;
      return noErr;
    }
    IconRef old = it->second;
    Registry().erase(it);
    // The flag must be cleared before Drop, which keeps any icon still marked as registered. Other
    // owners can go on using the old icon after it has left the registry.
    old->registered = false;
    Drop(old);
  }
  CGImageRef image = TessaroCreateImageFromPath(path);
  if (!image) return noSuchIconErr;
  auto *icon = new OpaqueIconRef();
  icon->creator = creator;
  icon->type = type;
  icon->path = path;
  icon->image = image;
  icon->registered = true;
  LiveIcons().insert(icon);
  Registry()[key] = icon;
  *out = icon;
  return noErr;
}

OSErr RegisterIconRefFromFSRef(OSType creator, OSType type, const FSRef *file, IconRef *out) {
  if (!file || !out) return paramErr;
  UInt8 path[1024];
  if (FSRefMakePath(file, path, sizeof path) != noErr) return fnfErr;
  return TessaroRegisterIconRefFromPath(creator, type, reinterpret_cast<const char *>(path), out);
}

OSErr UnregisterIconRef(OSType creator, OSType type) {
  auto it = Registry().find({creator, type});
  if (it == Registry().end()) return noSuchIconErr;
  IconRef icon = it->second;
  Registry().erase(it);
  // Unregistering also gives up one owner. An icon registered once and fetched once with
  // GetIconRef has 2 owners; this leaves 1, and it lives until that owner releases it.
  icon->registered = false;
  Drop(icon);
  return noErr;
}

OSErr GetIconRef(SInt16, OSType creator, OSType type, IconRef *out) {
  if (!out) return paramErr;
  *out = nullptr;
  auto it = Registry().find({creator, type});
  // The registry is searched first, so an icon registered under the system creator hides the
  // built-in one of the same type.
  if (it != Registry().end()) {
    it->second->owners++;
    *out = it->second;
    return noErr;
  }
  if (creator != kSystemIconsCreator) return noSuchIconErr;
  // System icons exist for every type and live for the whole process.
  static auto *system = new std::map<OSType, IconRef>();
  // Indexing adds a null entry for a new type, and the reference lets the block below fill that
  // entry in place.
  IconRef &icon = (*system)[type];
  if (!icon) {
    icon = new OpaqueIconRef();
    icon->creator = creator;
    icon->type = type;
    icon->system = true;
    LiveIcons().insert(icon);
  }
  *out = icon;
  return noErr;
}

OSErr AcquireIconRef(IconRef icon) {
  if (!IsValidIconRef(icon)) return invalidIconRefErr;
  if (!icon->system) icon->owners++;
  return noErr;
}
OSErr ReleaseIconRef(IconRef icon) {
  if (!IsValidIconRef(icon)) return invalidIconRefErr;
  Drop(icon);
  return noErr;
}
OSErr GetIconRefOwners(IconRef icon, UInt16 *owners) {
  if (!IsValidIconRef(icon) || !owners) return invalidIconRefErr;
  *owners = icon->system ? 1 : icon->owners;
  return noErr;
}
// Looks up the pointer's value without reading through it, so an IconRef whose icon was already
// freed can be tested too.
Boolean IsValidIconRef(IconRef icon) { return icon && LiveIcons().count(icon); }
CGImageRef TessaroIconRefGetImage(IconRef icon) {
  return IsValidIconRef(icon) ? icon->image : nullptr;
}
// The returned text belongs to the icon and lasts only as long as the icon does.
const char *TessaroIconRefGetPath(IconRef icon) {
  return IsValidIconRef(icon) ? icon->path.c_str() : "";
}
