// Small shared pieces: string helpers, the scrap (clipboard) and the cursor.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "carbon_internal.h"
#include "strict.h"

namespace tcarbon {

// Gives the toolbox code a thread check that acts only in strict mode and two ways to copy
// strings, and holds the process-wide scrap and cursor. The scrap stores one flavor, Unicode text,
// which PutScrapFlavor replaces whole and the size and data calls read back. The cursor is simply
// remembered here until it is set again or reset by InitCursor.
void CheckMainThread(const char *call) {
  if (!TSStrictModeEnabled()) return;
  // The main thread's id is the process id.
  if (pid_t(syscall(SYS_gettid)) != getpid()) TSStrictViolation(call, "toolbox call off the main thread");
}

// A null string becomes an empty one. The caller owns the result.
CFStringRef CopyOrEmpty(CFStringRef s) {
  return CFStringCreateCopy(nullptr, s ? s : CFSTR(""));
}

void Replace(CFStringRef *slot, CFStringRef value) {
  // The copy is made before the old string is released, so value may be the string already in the
  // slot. Unlike CopyOrEmpty, a null value leaves the slot null.
  CFStringRef copy = value ? CFStringCreateCopy(nullptr, value) : nullptr;
  if (*slot) CFRelease(*slot);
  *slot = copy;
}

namespace {
struct Scrap {
  // Kept apart from the bytes, so that empty text put on the scrap differs from no text at all.
  bool has_text = false;
  std::vector<UInt8> text;  // UTF-16 bytes
};
Scrap &TheScrap() {
  static auto *s = new Scrap();
  return *s;
}
UInt32 g_cursor = kThemeArrowCursor;
}  // namespace

}  // namespace tcarbon

using namespace tcarbon;

OSStatus GetCurrentScrap(ScrapRef *scrap) {
  if (!scrap) return paramErr;
  *scrap = reinterpret_cast<ScrapRef>(&TheScrap());
  return noErr;
}
OSStatus ClearCurrentScrap(void) {
  TheScrap().has_text = false;
  TheScrap().text.clear();
  return noErr;
}
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, Size *byteCount) {
  if (!scrap || !byteCount) return noScrapErr;
  if (type != kScrapFlavorTypeUnicode || !TheScrap().has_text) return noTypeErr;
  *byteCount = Size(TheScrap().text.size());
  return noErr;
}
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, Size *byteCount, void *dest) {
  if (!scrap || !byteCount) return noScrapErr;
  if (type != kScrapFlavorTypeUnicode || !TheScrap().has_text) return noTypeErr;
  // Copies no more than the caller has room for and reports the amount: with 10 bytes stored and
  // room for 4, 4 are copied and 4 is returned.
  Size n = std::min<Size>(*byteCount, Size(TheScrap().text.size()));
  if (dest && n > 0) std::memcpy(dest, TheScrap().text.data(), size_t(n));
  *byteCount = n;
  return noErr;
}
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags, Size size,
                        const void *data) {
  if (!scrap) return noScrapErr;
  if (type != kScrapFlavorTypeUnicode) return noTypeErr;
  // Null data is allowed only with size 0, which stores empty text; GetScrapFlavorSize then
  // succeeds with 0 instead of noTypeErr.
  if (size < 0 || (size && !data)) return paramErr;
  TheScrap().has_text = true;
  TheScrap().text.assign(static_cast<const UInt8 *>(data), static_cast<const UInt8 *>(data) + size);
  return noErr;
}

OSStatus SetThemeCursor(UInt32 cursor) {
  CheckMainThread("SetThemeCursor");
  g_cursor = cursor;
  return noErr;
}
UInt32 TessaroGetThemeCursor(void) { return g_cursor; }
void InitCursor(void) { g_cursor = kThemeArrowCursor; }
