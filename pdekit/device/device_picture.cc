// The printer picture's layers and their drawing.
#include "device_picture.h"

#include <cups/ppd.h>

#include <cstring>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "store/customization_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"

namespace {

// 40 bytes plus the terminating zero. CFStringGetCString fails on text that does not fit, so a
// longer entry is skipped as a whole, not cut.
enum { kDefTextSize = 41 };  // "DEF_" entries are read as at most 40 bytes

bool ToUtf8(CFStringRef s, char *buffer, CFIndex size) {
  return s && CFStringGetCString(s, buffer, size, kCFStringEncodingUTF8);
}

CFStringRef CreateUtf8(const char *text) {
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

// The comparison is exact, including case. A PPD without an installable options group gives false.
bool IsInstallableOption(ppd_file_t *ppd, const char *key) {
  SInt32 count = 0;
  ppd_option_t *options = DeviceViewGetPpdOptionGroup(ppd, &count);
  for (SInt32 i = 0; options && i < count; ++i)
    if (std::strcmp(options[i].keyword, key) == 0) return true;
  return false;
}

// Returns a borrowed reference that lives as long as its dictionary, or null when the key is
// missing or its value has another type. A null dictionary is allowed, which lets callers chain
// lookups without testing each step.
template <typename T>
T Typed(CFDictionaryRef dict, CFStringRef key, CFTypeID type) {
  if (!dict || !key) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(dict, key);
  return v && CFGetTypeID(v) == type ? static_cast<T>(v) : nullptr;
}

// The value is retained, so the caller releases it like the strings from the other value
// functions.
CFStringRef CopyTicketValue(PMPrintSession session, CFStringRef key) {
  CFStringRef value = nullptr;
  if (!key || PDECustomGetJobTicketPPDDict(session, key, &value) != 0 || !value) return nullptr;
  return static_cast<CFStringRef>(CFRetain(value));
}

// "PrinterInfo"/"Main" of the extension list, else the view's own (retained).
CFDictionaryRef CopyMain(DeviceView *view) {
  CFStringRef model = PDECoreGetJobTicketKeyArgument(view->session);
  if (CFDictionaryRef ext = MyPListCreateExtensionDictionary(model, CFSTR("PrinterInfo"), view->session)) {
    CFDictionaryRef main = Typed<CFDictionaryRef>(ext, CFSTR("Main"), CFDictionaryGetTypeID());
    // Main belongs to the extension dictionary and needs its own reference before that dictionary
    // is released.
    if (main) CFRetain(main);
    CFRelease(ext);
    if (main) return main;
  }
  return view->main ? static_cast<CFDictionaryRef>(CFRetain(view->main)) : nullptr;
}

}  // namespace

extern "C" {

CFStringRef DeviceViewGetInstallableOptionValueArgument(CFStringRef key, PMPrintSession session) {
  char text[kMibNameSize];
  if (!ToUtf8(key, text, sizeof text)) return nullptr;
  for (SInt32 i = 0; pOptData && pstInstallableOptionKeys && i < iNumOfInstallableOptionKeys; ++i) {
    const InstallableOptionRecord &r = pOptData[i];
    // A record whose value has not been acquired is passed over, which leaves the PPD default
    // below to answer.
    if (r.keyword && r.acquiredValue && CFStringCompare(r.keyword, key, 0) == kCFCompareEqualTo)
      return static_cast<CFStringRef>(CFRetain(r.acquiredValue));
  }
  ppd_file_t *ppd = nullptr;
  // Ordinary PPD options stop here with NULL. That is what makes DeviceViewGetValueArgument turn
  // to the ticket for them instead of taking a PPD default.
  if (GetPPDReference(session, &ppd) != 0 || !ppd || !IsInstallableOption(ppd, text)) return nullptr;
  ppd_choice_t *choice = DeviceViewGetPpdOption(ppd, key, 0);
  return choice ? CreateUtf8(choice->choice) : nullptr;
}

CFStringRef DeviceViewGetValueArgument(CFStringRef key, PMPrintSession session) {
  if (CFStringRef value = DeviceViewGetInstallableOptionValueArgument(key, session)) return value;
  return CopyTicketValue(session, key);
}

// The elements work as alternatives: one match is enough for false. Malformed elements are
// ignored, and a missing or empty guard gives true. A guard with CST_Key "Tray" and CST_Value
// "None" gives false exactly while the current value of Tray is "None".
Boolean CSTDevicePICT(CFArrayRef guard, PMPrintSession session) {
  if (!guard) return true;
  for (CFIndex i = 0; i < CFArrayGetCount(guard); ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(guard, i);
    if (!element || CFGetTypeID(element) != CFDictionaryGetTypeID()) continue;
    auto dict = static_cast<CFDictionaryRef>(element);
    CFStringRef key = Typed<CFStringRef>(dict, CFSTR("CST_Key"), CFStringGetTypeID());
    CFStringRef wanted = Typed<CFStringRef>(dict, CFSTR("CST_Value"), CFStringGetTypeID());
    if (!key || !wanted) continue;
    CFStringRef value = DeviceViewGetValueArgument(key, session);
    bool equal = value && CFStringCompare(value, wanted, 0) == kCFCompareEqualTo;
    if (value) CFRelease(value);
    if (equal) return false;
  }
  return true;
}

Boolean AppenToArrayArgument(CFDictionaryRef entry, CFStringRef value, CFStringRef folder, CFMutableArrayRef layers,
                             PMPrintSession session) {
  if (!entry || !value || !folder || !layers) return false;
  CFArrayRef pictures = Typed<CFArrayRef>(entry, value, CFArrayGetTypeID());
  if (!pictures) return false;
  Boolean appended = false;
  for (CFIndex i = 0; i < CFArrayGetCount(pictures); ++i) {
    CFTypeRef element = CFArrayGetValueAtIndex(pictures, i);
    if (!element) continue;
    if (CFGetTypeID(element) == CFArrayGetTypeID()) {
      // A guard governs what follows it. In the list a, guard, b, a false guard keeps a and drops
      // b along with everything after it; a true guard changes nothing.
      if (!CSTDevicePICT(static_cast<CFArrayRef>(element), session)) break;
      continue;
    }
    if (CFGetTypeID(element) != CFStringGetTypeID()) continue;
    auto name = static_cast<CFStringRef>(element);
    if (!CFStringHasPrefix(name, CFSTR("DEF_"))) {
      // Folder and name are joined without a separator, so the folder text must bring its own
      // trailing slash.
      CFStringRef path = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@%@"), folder, name);
      CFURLRef url = path ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false)
                          : nullptr;
      if (url) {
        // The list must retain its values, because the reference created here is released at once.
        CFArrayAppendValue(layers, url);
        CFRelease(url);
        appended = true;
      }
      if (path) CFRelease(path);
      continue;
    }
    // "DEF_<option>_<choice>": the picture stands for a setting, which the
    // ticket then takes.
    char text[kDefTextSize];
    // The shortest complete entry has seven characters, as in "DEF_a_b": the prefix of four, one
    // for the option, the underscore and one for the choice.
    if (!ToUtf8(name, text, sizeof text) || CFStringGetLength(name) <= 6) continue;
    char *option = text + 4;
    // The first underscore separates the two parts, so a choice may contain underscores but an
    // option may not: "DEF_Tray_A_4" sets Tray to "A_4". These writes do not count as appended, so
    // a list with nothing else returns false.
    char *cut = std::strchr(option, '_');
    if (!cut) continue;
    *cut = '\0';
    CFStringRef keyword = CreateUtf8(option), choice = CreateUtf8(cut + 1);
    if (keyword && choice) PDECustomSetJobTicketPPDDict(session, keyword, choice);
    if (keyword) CFRelease(keyword);
    if (choice) CFRelease(choice);
  }
  return appended;
}

Boolean AppendImageArray(DeviceView *view, CFDictionaryRef main, CFStringRef key, CFStringRef value,
                         CFStringRef folder) {
  if (!view || !main || !key || !value || !folder || !view->pictureList) return false;
  CFDictionaryRef entry = Typed<CFDictionaryRef>(main, key, CFDictionaryGetTypeID());
  if (!entry) return false;
  CFBooleanRef complex = Typed<CFBooleanRef>(entry, CFSTR("_IsComplex"), CFBooleanGetTypeID());
  CFStringRef ref = Typed<CFStringRef>(entry, CFSTR("_Ref"), CFStringGetTypeID());
  // A complex entry has one more level, picked by the current value of the option named in _Ref:
  // the pictures are then at entry/refValue/value. When there is no dictionary for that value, the
  // outer entry is used as it is.
  if (complex && CFBooleanGetValue(complex) && ref) {
    if (CFStringRef refValue = DeviceViewGetValueArgument(ref, view->session)) {
      if (CFDictionaryRef inner = Typed<CFDictionaryRef>(entry, refValue, CFDictionaryGetTypeID())) entry = inner;
      CFRelease(refValue);
    }
  }
  return AppenToArrayArgument(entry, value, folder, view->pictureList, view->session);
}

void DeviceViewRebuildPictureLayers(DeviceView *view) {
  if (!view || !view->pictureList) return;
  // The old layers go before the lookup, so a model without a Main dictionary ends with an empty
  // list, and in that case no redraw is requested here.
  CFArrayRemoveAllValues(view->pictureList);
  CFDictionaryRef main = CopyMain(view);
  if (!main) return;
  CFArrayRef entries = Typed<CFArrayRef>(main, CFSTR("Entry"), CFArrayGetTypeID());
  CFStringRef folder = view->pictureFolder;
  // The order of "Entry" is the stacking order, since drawing goes through the list from the start
  // and later files cover earlier ones.
  for (CFIndex i = 0; entries && folder && i < CFArrayGetCount(entries); ++i) {
    CFTypeRef k = CFArrayGetValueAtIndex(entries, i);
    if (!k || CFGetTypeID(k) != CFStringGetTypeID()) continue;
    auto key = static_cast<CFStringRef>(k);
    bool added = false;
    if (CFStringRef value = DeviceViewGetInstallableOptionValueArgument(key, view->session)) {
      added = AppendImageArray(view, main, key, value, folder);
      CFRelease(value);
    }
    // An installable option whose value produced no file gets a second try with ticket values:
    // first that of the option named in _Key, then that of the key itself.
    if (added) continue;
    CFStringRef value = nullptr;
    CFDictionaryRef entry = Typed<CFDictionaryRef>(main, key, CFDictionaryGetTypeID());
    if (CFStringRef other = Typed<CFStringRef>(entry, CFSTR("_Key"), CFStringGetTypeID()))
      value = CopyTicketValue(view->session, other);
    if (!value) value = CopyTicketValue(view->session, key);
    // With no value at all, the key stands in for it, so a part that depends on no setting can
    // list its pictures under main/key/key.
    if (!value) value = static_cast<CFStringRef>(CFRetain(key));
    AppendImageArray(view, main, key, value, folder);
    CFRelease(value);
  }
  CFRelease(main);
  ControlRef picture = view->controls[1];
  if (picture && IsControlVisible(picture)) Draw1Control(picture);
}

OSStatus DeviceViewDrawEvent(EventHandlerCallRef handler, EventRef event, void *userData) {
  (void)handler;
  auto *view = static_cast<DeviceView *>(userData);
  if (!view || !event || GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw)
    return eventNotHandledErr;
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                        &control) != 0 || !control)
    control = view->controls[1];
  ControlID id{};
  if (!control || GetControlID(control, &id) != 0 || id.id != 5054) return eventNotHandledErr;
  CGContextRef context = nullptr;
  // The context comes only with the event. Without this parameter nothing is painted here and the
  // event is passed on.
  if (GetEventParameter(event, kDeviceViewDrawContextParam, kDeviceViewDrawContextParam, nullptr, sizeof context,
                        nullptr, &context) != 0 || !context)
    return eventNotHandledErr;
  const CGRect rect = MyGetControlCGRect(GetControlOwner(control), control);
  CGContextSaveGState(context);
  // The grey ground covers the previous picture, so layers removed by a rebuild do not remain
  // visible, and it shows alone when the list is empty.
  CGContextSetRGBFillColor(context, 0.8, 0.8, 0.8, 1);
  CGContextFillRect(context, rect);
  for (CFIndex i = 0; view->pictureList && i < CFArrayGetCount(view->pictureList); ++i)
    MyDrawImageFileToContext(context, rect, static_cast<CFURLRef>(CFArrayGetValueAtIndex(view->pictureList, i)));
  if (!IsControlActive(control) || !IsControlEnabled(control)) {
    // A white veil at 30 percent dims the finished picture of an inactive or disabled control; the
    // grey ground of 0.8, for example, becomes 0.8 * 0.7 + 0.3 = 0.86. It must come after the
    // layers to cover them.
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.3);
    CGContextFillRect(context, rect);
  }
  CGContextRestoreGState(context);
  // The control's standard drawing runs as well.
  return eventNotHandledErr;
}

}  // extern "C"
