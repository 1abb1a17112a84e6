// The version, advanced-settings and Wake-on-LAN windows of the device
// information window.
#include "device_subwindows.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "controls/control_utils.h"
#include "core/core_events.h"
#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "device_address.h"
#include "device_picture.h"
#include "dialogs/alerts.h"
#include "store/preference_lists.h"
#include "store/store_context.h"
#include "store/ticket_access.h"

namespace {

// Opens, fills and closes three small windows over the print dialog: the version, the advanced
// query settings and Wake-on-LAN. Opening loads the window from the nib and gives its command
// handler the DeviceView as user data; the two settings windows then build control records from a
// PrinterInfo section and load stored values. OK writes the fields back to the administrator list,
// while Cancel just closes. The DeviceView holds the shared state: window slots, handlers, records
// and SNMP structures. Saving must come before records and window are torn down, since it reads
// both. Helpers turn PPD text, SNMP bytes and typed text into strings.
constexpr OSType kSignature = kPDECoreControlSignature;
constexpr char kDriverVersion[] = "1.0.2";
constexpr OSType kCmdDefault = TESSARO_FOURCC('D', 'f', 'L', 't');
constexpr SInt32 kContainerAdmin = 3;

// These values index both the row tables below and the record arrays in the DeviceView, so their
// order must match the order of the rows. Inserting a row means inserting its value at the same
// place.
enum { kAdvURL = 0, kAdvIP, kAdvCommunity };
enum { kWolEnable = 0, kWolMac, kWolAcquire, kWolMessage };

// Ties a control ID to its record: kind is handed to the record's initializer, and key names the
// entry looked up in the window's PrinterInfo section. For the community, the enable box and the
// MAC field the same key text also names the value in the administrator list.
struct SubWindowRow {
  SInt32 id;
  OSType kind;
  CFStringRef key;
};
const SubWindowRow kAdvancedRows[] = {{5202, TESSARO_FOURCC('s', 't', 'x', 't'), CFSTR("AcquireDeviceURL")},
                     {5204, TESSARO_FOURCC('s', 't', 'x', 't'), CFSTR("AcquireDeviceIP")},
                     {5212, TESSARO_FOURCC('e', 'u', 't', 'x'), CFSTR("AcquireCommunity")}},
  kWolRows[] = {{5400, TESSARO_FOURCC('c', 'b', 'o', 'x'), CFSTR("WoLEnable")},
                {5402, TESSARO_FOURCC('e', 'u', 't', 'x'), CFSTR("DestMacAddr")},
                {5403, TESSARO_FOURCC('p', 'u', 's', 'h'), CFSTR("AcquireMacAddr")},
                {5410, TESSARO_FOURCC('g', 'r', 'p', 'b'), CFSTR("WoLMassage")}};

// Null for a missing window as well as for a control the nib does not have. The small setters
// below accept null, so callers can pass the result straight on.
ControlRef Find(WindowRef window, SInt32 id) {
  if (!window) return nullptr;
  ControlID cid = {kSignature, id};
  ControlRef c = nullptr;
  return GetControlByID(window, &cid, &c) == 0 ? c : nullptr;
}

void ShowIf(ControlRef c, bool on) {
  if (c) SetControlVisibility(c, on, false);
}
void EnableIf(ControlRef c, bool on) {
  if (!c) return;
  if (on)
    EnableControl(c);
  else
    DisableControl(c);
}

// The key doubles as the default value, so a missing translation shows the key. Both branches
// return a new string that the caller releases.
CFStringRef CopyCoreString(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  return bundle ? CFBundleCopyLocalizedString(bundle, key, key, CFSTR("Core")) : CFStringCreateCopy(nullptr, key);
}

void SetText(ControlRef c, CFStringRef text) {
  if (c && text) SetStaticTextCFString(c, text, true);
}

// Falls back to the raw key if no text could be made, so the alert still says something. The
// string is released after the alert call has returned.
void Alert(DeviceView *view, CFStringRef key) {
  CFStringRef text = CopyCoreString(key);
  MyShowAlertArgument(kAlertCautionAlert, text ? text : key, nullptr, 1, 1, nullptr, nullptr, nullptr, false,
                      view->session);
  if (text) CFRelease(text);
}

// The result is borrowed from view->info and is valid as long as that dictionary is. A missing key
// and a value of another type both give null, so callers need one check.
CFDictionaryRef Sub(DeviceView *view, CFStringRef key) {
  CFTypeRef v = view->info ? CFDictionaryGetValue(view->info, key) : nullptr;
  return v && CFGetTypeID(v) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(v) : nullptr;
}

// Gates the administrator list in both directions: saving is skipped without it, the stored
// community is not shown, and the Wake-on-LAN controls are disabled.
bool AdminWritable(DeviceView *view) {
  return IsAdminPListWritable(PDECoreGetJobTicketKeyArgument(view->session),
                              PDECoreGetPrintQueueNameArgument(view->session));
}

// Creates a window of the core's nib, places it over the print dialog and
// shows it.
OSStatus OpenSubWindow(DeviceView *view, CFStringRef name, WindowRef *out, EventHandlerRef *handler,
                       EventHandlerProcPtr proc) {
  // The caller's slot is set at the end, so after a failed load it keeps its old value and the
  // window still counts as closed.
  WindowRef window = nullptr;
  OSStatus err = MyCreateWindowFromNib(CFSTR("Core"), name, &window);
  // A call that reports no error but yields no window is turned into -1, so that 0 means a window
  // exists.
  if (err != 0 || !window) return err ? err : -1;
  static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
  EventHandlerUPP upp = NewEventHandlerUPP(proc);
  InstallWindowEventHandler(window, upp, 1, kCommand, view, handler);
  // One UPP per handler; it goes with the handler.
  SetWindowProperty(window, kSignature, TESSARO_FOURCC('h', 'u', 'p', 'p'), sizeof upp, &upp);
  // The window is positioned against the print dialog's root window before it is shown, so it does
  // not appear in one place and then jump.
  AutoAdjustWindowBounds(window, PDECoreGetRootWindowArgument(view->session));
  ShowWindow(window);
  SelectWindow(window);
  *out = window;
  return 0;
}

// Does nothing for an empty slot, so closing twice is harmless. The handler goes first, then its
// UPP, then the window: the UPP is kept as a window property and has to be fetched while the
// window still exists.
void CloseSubWindow(DeviceView *view, WindowRef *window, EventHandlerRef *handler, bool markDisposing) {
  if (!*window) return;
  if (*handler) RemoveEventHandler(*handler);
  *handler = nullptr;
  EventHandlerUPP upp = nullptr;
  GetWindowProperty(*window, kSignature, TESSARO_FOURCC('h', 'u', 'p', 'p'), sizeof upp, nullptr, &upp);
  if (upp) DisposeEventHandlerUPP(upp);
  // Ends the modal loop that the device window runs for this window; without it, the code waiting
  // in that loop would not get control back.
  QuitAppModalLoopForWindow(*window);
  // The mark has to be set before DisposeWindow, since it lives in the window itself. The version
  // window asks for it; the two settings windows do not.
  if (markDisposing) SetWRefCon(*window, kPDECoreDisposingRefCon);
  DisposeWindow(*window);
  *window = nullptr;
  PDECoreUpdateArgument(1, view->session);
}

// Returns 0 for events that are not commands or carry no readable command. None of the command
// codes tested here is 0, so such events fall through as unhandled.
UInt32 CommandOf(EventRef event) {
  HICommand command{};
  if (!event || GetEventClass(event) != kEventClassCommand ||
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != 0)
    return 0;
  return command.commandID;
}

// OK counts as a close command too, so a handler that saves on OK has to test for OK itself,
// either before this call or when it passes the save flag.
bool IsCloseCommand(UInt32 c) {
  return c == kHICommandCancel || c == kHICommandOK || c == TESSARO_FOURCC('q', 'u', 'i', 't') ||
         c == TESSARO_FOURCC('c', 'l', 'o', 's');
}

void InitRecords(DeviceView *view, PDEControlData *records, const SubWindowRow *rows, SInt32 count,
                 CFStringRef section, WindowRef window) {
  // Borrowed section dictionary; null when the PrinterInfo has no such section, in which case the
  // records are initialized without settings.
  CFDictionaryRef settings = Sub(view, section);
  for (SInt32 i = 0; i < count; ++i) {
    CFTypeRef entry = settings ? CFDictionaryGetValue(settings, rows[i].key) : nullptr;
    PDEControlDataInitialize(&records[i], rows[i].kind, rows[i].key, nullptr,
                             entry && CFGetTypeID(entry) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(entry)
                                                                                     : nullptr,
                             view->session);
    // The default is set after the initializer has filled the record and before handlers are
    // attached. The load functions later read enabled, defaultValue and defaultText, so they must
    // run after this loop.
    PDEControlDataSetDefaultSetting(&records[i]);
    // A record whose control is missing from the nib is still initialized, just without handlers;
    // FinalizeRecords therefore treats the whole array alike.
    if (ControlRef c = Find(window, rows[i].id)) PDEControlDataInstallHandlers(&records[i], c, nullptr, nullptr);
  }
}

// Handlers are disposed before the record they belong to is finalized. Call this while the window
// still exists, and after any save, because saving looks at the records' enabled flags.
void FinalizeRecords(PDEControlData *records, SInt32 count) {
  for (SInt32 i = 0; i < count; ++i) {
    PDEControlDataDisposeHandlers(&records[i]);
    PDEControlDataFinalize(&records[i]);
  }
}

// Tries the password text first and the plain text second, so one function serves the community
// field and the MAC field. The plain text may come back empty, so callers check the length as well
// as null. The caller releases the result.
CFStringRef CopyFieldText(ControlRef field) {
  CFStringRef text = nullptr;
  if (!field) return nullptr;
  if (CopyEditTextPasswordCFString(field, &text) == 0 && text && CFStringGetLength(text) > 0) return text;
  // An empty password text is dropped before the second try; otherwise the pointer would be
  // overwritten and the string leaked.
  if (text) CFRelease(text);
  text = nullptr;
  if (CopyEditTextCFString(field, &text) == 0 && text) return text;
  return nullptr;
}

// ---- Version window -------------------------------------------------------------------------

OSStatus VersionEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *view = static_cast<DeviceView *>(userData);
  // OK, Cancel, quit and close act alike here, because the window has nothing to store. Other
  // events are passed on as unhandled.
  if (!view || !IsCloseCommand(CommandOf(event))) return eventNotHandledErr;
  DeviceViewCloseVersionWindow(view);
  return 0;
}

// Paints in layers: a light grey ground, the picture file over it, and a white veil on top when
// the control is inactive or disabled. With no picture configured the grey ground remains.
OSStatus VersionPictureEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *view = static_cast<DeviceView *>(userData);
  CGContextRef context = nullptr;
  ControlRef picture = view ? Find(view->versionWindow, 5100) : nullptr;
  if (!picture || GetEventParameter(event, kDeviceViewDrawContextParam, kDeviceViewDrawContextParam, nullptr,
                                    sizeof context, nullptr, &context) != 0 || !context)
    return eventNotHandledErr;
  const CGRect rect = MyGetControlCGRect(view->versionWindow, picture);
  CGContextSaveGState(context);
  CGContextSetRGBFillColor(context, 0.8, 0.8, 0.8, 1);
  CGContextFillRect(context, rect);
  CFDictionaryRef version = Sub(view, CFSTR("Version"));
  CFTypeRef name = version ? CFDictionaryGetValue(version, CFSTR("Pict")) : nullptr;
  if (name && CFGetTypeID(name) == CFStringGetTypeID() && view->pictureFolder) {
    // pictureFolder already ends in "/dv/", so a folder "/P/dv/" and a name "a.png" give
    // "/P/dv/ver/a.png".
    CFStringRef path = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@ver/%@"), view->pictureFolder, name);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    if (url) {
      MyDrawImageFileToContext(context, rect, url);
      CFRelease(url);
    }
    CFRelease(path);
  }
  if (!IsControlActive(picture) || !IsControlEnabled(picture)) {
    // White at 30 percent opacity over the finished drawing gives the dimmed look without a second
    // picture file.
    CGContextSetRGBFillColor(context, 1, 1, 1, 0.3);
    CGContextFillRect(context, rect);
  }
  CGContextRestoreGState(context);
  // Reports the event as unhandled even after drawing, so that handlers further along the chain
  // still get it.
  return eventNotHandledErr;
}

// ---- Advanced settings ---------------------------------------------------------------------------

OSStatus AdvancedEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *view = static_cast<DeviceView *>(userData);
  UInt32 command = CommandOf(event);
  if (!view) return eventNotHandledErr;
  // Default just empties the field. Nothing is written until OK, which then removes the stored
  // community because the field is empty.
  if (command == kCmdDefault) {
    if (ControlRef field = Find(view->advancedWindow, 5212)) SetEditTextPasswordCFString(field, CFSTR(""), true);
    return 0;
  }
  if (!IsCloseCommand(command)) return eventNotHandledErr;
  // Cancel keeps what was stored before; only OK stores the typed community.
  DeviceViewCloseAdvancedSettingWindow(view, command == kHICommandOK);
  return 0;
}

// Needs the records from InitRecords, since a disabled community row is left alone. Without write
// access the field is emptied rather than filled with the stored name.
void LoadSettingCommunityName(DeviceView *view) {
  ControlRef field = Find(view->advancedWindow, 5212);
  if (!field || !view->advancedRecords[kAdvCommunity].enabled) return;
  CFStringRef community = AdminWritable(view) ? MyCopyCommunityKeyArgument(view->session) : nullptr;
  SetEditTextPasswordCFString(field, community ? community : CFSTR(""), true);
  if (community) CFRelease(community);
}

// Reads the administrator list, changes one key and writes the list back, so that the other
// entries are carried along. An empty field removes the key instead of storing an empty string.
void SaveSettingCommunityName(DeviceView *view) {
  if (!AdminWritable(view)) return;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(view->session);
  if (!admin) return;
  CFStringRef text = CopyFieldText(Find(view->advancedWindow, 5212));
  if (!text || CFStringGetLength(text) == 0)
    CFDictionaryRemoveValue(admin, CFSTR("AcquireCommunity"));
  else
    MyTicketSetKeyValueArgument(admin, kContainerAdmin, CFSTR("AcquireCommunity"), text, true, view->session);
  if (text) CFRelease(text);
  WriteAdminPlistDictionaryArgument(view->session, admin);
  CFRelease(admin);
}

// ---- Wake-on-LAN ---------------------------------------------------------------------------------

void WolMessage(DeviceView *view, CFStringRef key) {
  CFStringRef text = CopyCoreString(key);
  SetText(Find(view->wolWindow, 5412), text);
  if (text) CFRelease(text);
}

// Asks the printer for its Wake-on-LAN setting and acts on three outcomes: 1 fetches the address
// and ticks the box, 0 unticks a ticked box after an alert, and other values show the failure
// message. Nothing is stored here; that waits for OK.
void ReadMacAddress(DeviceView *view) {
  ControlRef box = Find(view->wolWindow, 5400), field = Find(view->wolWindow, 5402);
  SInt32 setting = GetWakeOnLanSettingByMIB(view);
  if (setting == 1) {
    CFStringRef mac = CreateMacAddressByMIB(view);
    if (mac) {
      if (box) SetControl32BitValue(box, 1);
      if (field) SetEditTextCFString(field, mac, true);
      // The record is given the address along with the field, so the two hold the same value.
      PDEControlDataSetPPDValueString(&view->wolRecords[kWolMac], mac);
      WolMessage(view, CFSTR("MacAddressHintMessage"));
      CFRelease(mac);
    } else {
      WolMessage(view, CFSTR("GetFiledMacMessage"));
    }
  } else if (setting == 0) {
    // The alert appears just when the box claims something the printer denies. If the box is
    // already off there is nothing to correct and the hint alone is shown.
    if (box && GetControl32BitValue(box) == 1) {
      Alert(view, CFSTR("WakeupNotSettingMessage"));
      SetControl32BitValue(box, 0);
    }
    WolMessage(view, CFSTR("MacAddressHintMessage"));
  } else {
    WolMessage(view, CFSTR("GetFiledMacMessage"));
  }
  // The box may have been changed by code above rather than by a click, so the address controls
  // are brought into line with it here.
  DeviceViewUpdateWakeOnLanWindow(view);
}

OSStatus WolControlEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *view = static_cast<DeviceView *>(userData);
  ControlRef control = nullptr;
  if (!view || GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr,
                                 &control) != 0)
    return eventNotHandledErr;
  ControlID id{};
  GetControlID(control, &id);
  // The box already holds its new value when the hit event arrives, so the update can read it
  // directly.
  if (id.id == 5400) DeviceViewUpdateWakeOnLanWindow(view);
  if (id.id == 5402) WolMessage(view, CFSTR("MacAddressHintMessage"));
  if (id.id == 5403) ReadMacAddress(view);
  // The event is passed on in each case; this handler adds to the controls' normal behaviour and
  // does not replace it.
  return eventNotHandledErr;
}

// The stored value wins, then the record's default. Values of the wrong type count as missing.
// Disabled rows are left untouched.
void LoadSettingMacAddress(DeviceView *view) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(view->session);
  ControlRef box = Find(view->wolWindow, 5400), field = Find(view->wolWindow, 5402);
  CFTypeRef on = admin ? CFDictionaryGetValue(admin, CFSTR("WoLEnable")) : nullptr;
  CFTypeRef mac = admin ? CFDictionaryGetValue(admin, CFSTR("DestMacAddr")) : nullptr;
  if (view->wolRecords[kWolEnable].enabled && box) {
    // The flag is stored as text, not as a number: "True" in any letter case ticks the box, while
    // other text, such as "False", clears it.
    if (on && CFGetTypeID(on) == CFStringGetTypeID())
      SetControl32BitValue(box, CFStringCompare(static_cast<CFStringRef>(on), CFSTR("True"),
                                                kCFCompareCaseInsensitive) == kCFCompareEqualTo);
    else
      SetControl32BitValue(box, view->wolRecords[kWolEnable].defaultValue);
  }
  if (view->wolRecords[kWolMac].enabled && field) {
    if (mac && CFGetTypeID(mac) == CFStringGetTypeID())
      SetEditTextCFString(field, static_cast<CFStringRef>(mac), true);
    else if (view->wolRecords[kWolMac].defaultText)
      SetEditTextCFString(field, view->wolRecords[kWolMac].defaultText, true);
  }
  // The two values are borrowed from this dictionary, so it is released after the controls have
  // taken them.
  if (admin) CFRelease(admin);
}

void SaveSettingMacAddress(DeviceView *view) {
  if (!AdminWritable(view)) return;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(view->session);
  if (!admin) return;
  // Both keys are removed first and then set again as needed. Otherwise a disabled row or an
  // emptied address field would leave its old value in the list.
  CFDictionaryRemoveValue(admin, CFSTR("WoLEnable"));
  CFDictionaryRemoveValue(admin, CFSTR("DestMacAddr"));
  ControlRef box = Find(view->wolWindow, 5400);
  if (view->wolRecords[kWolEnable].enabled)
    CFDictionarySetValue(admin, CFSTR("WoLEnable"), box && GetControl32BitValue(box) == 1 ? CFSTR("True") : CFSTR("False"));
  CFStringRef mac = CopyFieldText(Find(view->wolWindow, 5402));
  if (view->wolRecords[kWolMac].enabled && mac && CFStringGetLength(mac) > 0)
    CFDictionarySetValue(admin, CFSTR("DestMacAddr"), mac);
  if (mac) CFRelease(mac);
  WriteAdminPlistDictionaryArgument(view->session, admin);
  CFRelease(admin);
}

OSStatus WolEvent(EventHandlerCallRef, EventRef event, void *userData) {
  auto *view = static_cast<DeviceView *>(userData);
  UInt32 command = CommandOf(event);
  if (!view) return eventNotHandledErr;
  ControlRef box = Find(view->wolWindow, 5400), field = Find(view->wolWindow, 5402);
  // Puts the box back to its default and empties the address, then refreshes the enabled state.
  // The stored settings change when OK follows.
  if (command == kCmdDefault) {
    if (box) SetControl32BitValue(box, view->wolRecords[kWolEnable].defaultValue);
    if (field) SetEditTextCFString(field, CFSTR(""), true);
    DeviceViewUpdateWakeOnLanWindow(view);
    return 0;
  }
  // This has to come before the general close test below, which would also match OK and would
  // close without saving.
  if (command == kHICommandOK) {
    // An address is demanded when the box is ticked and the address row is enabled. Otherwise OK
    // saves and closes right away.
    if (!box || GetControl32BitValue(box) == 0 || !view->wolRecords[kWolMac].enabled) {
      DeviceViewCloseWakeOnLanWindow(view, true);
      return 0;
    }
    CFStringRef text = CopyFieldText(field);
    if (!text) return 0;
    // An empty address with waking turned on is refused: the alert is shown and the window stays
    // open for another try.
    if (CFStringGetLength(text) == 0) {
      CFRelease(text);
      Alert(view, CFSTR("MacAddressNoInputAlert"));
      return 0;
    }
    CFStringRef mac = CreateNormalizedMacAddress(text);
    CFRelease(text);
    if (!mac) {
      // Nothing is stored; the person types the address again.
      Alert(view, CFSTR("MacAddressInvalidAlert"));
      if (field) {
        SetEditTextCFString(field, CFSTR(""), true);
        SetKeyboardFocus(view->wolWindow, field, kControlFocusNextPart);
      }
      return 0;
    }
    // The normalized form is put back into the field because the save reads the field again.
    // Typing "0:1B:2c:3:4:5" thus stores "00:1b:2c:03:04:05".
    if (field) SetEditTextCFString(field, mac, true);
    CFRelease(mac);
    DeviceViewCloseWakeOnLanWindow(view, true);
    return 0;
  }
  if (IsCloseCommand(command)) {
    DeviceViewCloseWakeOnLanWindow(view, false);
    return 0;
  }
  return eventNotHandledErr;
}

}  // namespace

extern "C" {

// ---- Version -----------------------------------------------------------------------------------------

Boolean GetppdLineArgument(const char *pattern, char *buffer, UInt32 size, PMPrintSession session) {
  // An empty pattern is refused because strstr would find it in the first line of whatever file it
  // was given.
  if (!pattern || !*pattern || !session) return false;
  PMPrinter printer = nullptr;
  if (PMSessionGetCurrentPrinter(session, &printer) != 0 || !printer) return false;
  CFURLRef url = nullptr;
  if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url) != 0 || !url) return false;
  char path[1024];
  Boolean got = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8 *>(path), sizeof path);
  CFRelease(url);
  if (!got) return false;
  FILE *file = std::fopen(path, "r");
  if (!file) return false;
  char line[1024];
  bool found = false;
  while (std::fgets(line, sizeof line, file)) {
    // The pattern may stand anywhere in the line, not just at its start, so callers pass one
    // distinctive enough, such as "*FileVersion:".
    const char *at = std::strstr(line, pattern);
    if (!at) continue;
    found = true;
    const char *rest = at + std::strlen(pattern);
    // A rest that does not fit is left out completely instead of being cut, yet the function still
    // returns true. Callers who need the text should clear the buffer beforehand. The rest keeps
    // the line's newline if it was read.
    if (buffer && size > 0 && std::strlen(rest) < size) {
      std::strncpy(buffer, rest, size - 1);
      buffer[size - 1] = '\0';
    }
    break;
  }
  std::fclose(file);
  return found;
}

CFStringRef GetPpdVersionArgument(PMPrintSession session) {
  // Zeroed so that a rest of 256 bytes or more, which is not copied, reads as an empty string; no
  // quote is found in it and the result is null.
  char rest[256] = {};
  if (!GetppdLineArgument("*FileVersion:", rest, sizeof rest, session)) return nullptr;
  const char *open = std::strchr(rest, '"');
  const char *close = open ? std::strchr(open + 1, '"') : nullptr;
  if (!close) return nullptr;
  // For a line *FileVersion: "2.10" the rest starts with a blank, open and close point at the two
  // quotes, and the range between them is 2.10.
  std::string text(open + 1, close);
  return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

// Does nothing while the window is closed. Texts that cannot be obtained leave the nib's own text
// in place.
OSStatus DeviceViewUpdateVersionWindow(DeviceView *view) {
  if (!view || !view->versionWindow) return 0;
  WindowRef w = view->versionWindow;
  if (CFStringRef nick = CreateNickNameCFStringFromPPDArgument(view->session)) {
    SetText(Find(w, 5110), nick);
    CFRelease(nick);
  }
  SetText(Find(w, 5112), CFSTR("1.0.2"));
  if (CFStringRef version = GetPpdVersionArgument(view->session)) {
    SetText(Find(w, 5114), version);
    CFRelease(version);
  }
  const CFStringRef lines[] = {CFSTR("CopyRight1"), CFSTR("CopyRight2"), CFSTR("CopyRight3")};
  for (SInt32 i = 0; i < 3; ++i) {
    CFStringRef text = CopyCoreString(lines[i]);
    // The three lines sit in consecutive controls, 5116 to 5118, so a fourth line would need both
    // a key and the next control ID.
    SetText(Find(w, 5116 + i), text);
    if (text) CFRelease(text);
  }
  (void)kDriverVersion;
  return 0;
}

OSStatus DeviceViewOpenVersionWindow(DeviceView *view) {
  // versionType comes from the PrinterInfo when the device window is opened: 0 means no version
  // window, 2 picks the nib window "Ver2", and other values pick "Ver".
  if (!view || view->versionType == 0) return -1;
  if (view->versionWindow) return 0;
  OSStatus err = OpenSubWindow(view, view->versionType == 2 ? CFSTR("Ver2") : CFSTR("Ver"), &view->versionWindow,
                               &view->versionHandler, VersionEvent);
  if (err != 0) return err;
  // The draw handler is attached just when the nib has the picture control. Its UPP is kept in the
  // view, apart from the command handler's UPP, which travels with the window.
  if (ControlRef picture = Find(view->versionWindow, 5100)) {
    static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
    view->versionPictureUPP = NewEventHandlerUPP(VersionPictureEvent);
    InstallControlEventHandler(picture, view->versionPictureUPP, 1, kDraw, view, &view->versionPictureHandler);
  }
  return DeviceViewUpdateVersionWindow(view);
}

OSStatus DeviceViewCloseVersionWindow(DeviceView *view) {
  if (!view) return 0;
  // The picture's handler is taken off while its control still exists; CloseSubWindow then
  // disposes the window. Without an open window these slots are null and the call has no effect.
  if (view->versionPictureHandler) RemoveEventHandler(view->versionPictureHandler);
  if (view->versionPictureUPP) DisposeEventHandlerUPP(view->versionPictureUPP);
  view->versionPictureHandler = nullptr;
  view->versionPictureUPP = nullptr;
  CloseSubWindow(view, &view->versionWindow, &view->versionHandler, true);
  return 0;
}

Boolean DeviceViewIsVersionWindowOpen(DeviceView *view) { return view && view->versionWindow; }

// ---- Advanced settings -------------------------------------------------------------------------------

OSStatus DeviceViewOpenAdvancedSettingWindow(DeviceView *view) {
  if (!view) return -1;
  if (view->advancedWindow) return 0;
  OSStatus err = OpenSubWindow(view, CFSTR("Setting"), &view->advancedWindow, &view->advancedHandler, AdvancedEvent);
  if (err != 0) return err;
  // Runs before the visibility and load steps below, because both look at the enabled flags it
  // fills.
  InitRecords(view, view->advancedRecords, kAdvancedRows, 3, CFSTR("AcquireInfoSetting"), view->advancedWindow);
  WindowRef w = view->advancedWindow;
  // labels[i], row i and record i belong together, so a caption is shown or hidden with its value:
  // 5201 with 5202, 5203 with 5204, 5211 with 5212.
  const SInt32 labels[] = {5201, 5203, 5211};
  for (SInt32 i = 0; i < 3; ++i) {
    ShowIf(Find(w, labels[i]), view->advancedRecords[i].enabled);
    ShowIf(Find(w, kAdvancedRows[i].id), view->advancedRecords[i].enabled);
  }
  LoadSettingCommunityName(view);
  return DeviceViewUpdateAdvancedSettingWindow(view);
}

OSStatus DeviceViewUpdateAdvancedSettingWindow(DeviceView *view) {
  if (!view || !view->advancedWindow) return 0;
  WindowRef w = view->advancedWindow;
  if (view->advancedRecords[kAdvURL].enabled) {
    CFStringRef uri = CopyDeviceURL(view->session);
    if (uri) {
      SetStaticTextTruncCFString(Find(w, 5202), uri, 4, true);
      CFRelease(uri);
    } else {
      // Without a device URL the caption is hidden along with the value, so no caption stands
      // alone. The address below is treated the same way.
      ShowIf(Find(w, 5201), false);
      ShowIf(Find(w, 5202), false);
    }
  }
  if (view->advancedRecords[kAdvIP].enabled) {
    PDECoreContext *context = PDECoreGetContextArgument(view->session);
    CFStringRef address = nullptr;
    if (context && PDECoreCheckIPAddress(view->session) && context->deviceAddress)
      address = CopyChangeNetLocationToIPAddress(context->deviceAddress);
    if (address) {
      SetText(Find(w, 5204), address);
      CFRelease(address);
    } else {
      ShowIf(Find(w, 5203), false);
      ShowIf(Find(w, 5204), false);
    }
  }
  return 0;
}

OSStatus DeviceViewCloseAdvancedSettingWindow(DeviceView *view, Boolean save) {
  if (!view || !view->advancedWindow) return 0;
  // Saving reads the field and the record, so it must precede both FinalizeRecords and the
  // disposal of the window.
  if (save) SaveSettingCommunityName(view);
  FinalizeRecords(view->advancedRecords, 3);
  CloseSubWindow(view, &view->advancedWindow, &view->advancedHandler, false);
  return 0;
}

Boolean DeviceViewIsAdvancedSettingWindowOpen(DeviceView *view) { return view && view->advancedWindow; }

// ---- Wake-on-LAN -------------------------------------------------------------------------------------

SnmpNoneConditionStruct *CreateSnmpMacAddressStructArgument(PMPrintSession session) {
  CFDictionaryRef info = MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session), CFSTR("PrinterInfo"));
  if (!info) return nullptr;
  CFTypeRef mib = CFDictionaryGetValue(info, CFSTR("MIB"));
  CFTypeRef entry = mib && CFGetTypeID(mib) == CFDictionaryGetTypeID()
                        ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(mib), CFSTR("MacAddress"))
                        : nullptr;
  // entry is borrowed from info, so the structure is built before info is released. A missing or
  // mistyped MIB or MacAddress entry gives null.
  SnmpNoneConditionStruct *out =
      entry && CFGetTypeID(entry) == CFDictionaryGetTypeID()
          ? CreateSnmpNoneConditionStructArgument(static_cast<CFDictionaryRef>(entry))
          : nullptr;
  CFRelease(info);
  return out;
}

// Needs the macAddress structure that is set up when the Wake-on-LAN window opens. It formats the
// first six bytes of the reply: 00 1b 2c 03 04 05 becomes "00:1b:2c:03:04:05".
CFStringRef CreateMacAddressByMIB(DeviceView *view) {
  if (!view || !view->macAddress || !view->macAddress->OID) return nullptr;
  char oid[128];
  if (!CFStringGetCString(view->macAddress->OID, oid, sizeof oid, kCFStringEncodingUTF8) || !*oid) return nullptr;
  PDECoreContext *context = PDECoreGetContextArgument(view->session);
  unsigned char bytes[256] = {};
  if (!context || PDECoreGetMibValue(context, kMibValueOctetString, oid, bytes, sizeof bytes, nullptr) != 0)
    return nullptr;
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%02x:%02x:%02x:%02x:%02x:%02x"), bytes[0], bytes[1],
                                  bytes[2], bytes[3], bytes[4], bytes[5]);
}

CFStringRef CreateNormalizedMacAddress(CFStringRef text) {
  char utf8[256];
  if (!text || !CFStringGetCString(text, utf8, sizeof utf8, kCFStringEncodingUTF8) || !*utf8) return nullptr;
  std::vector<std::string> parts;
  std::string part;
  for (const char *p = utf8;; ++p) {
    // The end of the text counts as a separator, so the last part is stored too. A trailing colon
    // therefore yields a seventh, empty part, and the count check refuses the address.
    if (*p == ':' || *p == '\0') {
      parts.push_back(part);
      part.clear();
      if (!*p) break;
    } else {
      part += *p;
    }
  }
  // Six pairs of hexadecimal digits; a part that is no number is refused,
  // not stored as 00.
  if (parts.size() != 6) return nullptr;
  std::string out;
  for (const std::string &p : parts) {
    // Catches doubled colons: "00:1b::03:04:05" has six parts, but the third is empty.
    if (p.empty() || p.size() > 2) return nullptr;
    // strtoul alone would not do, since it accepts blanks and signs: "-1" is two characters long
    // and would pass the length check. The cast keeps isxdigit defined for bytes above 127.
    for (char c : p)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return nullptr;
    char two[3];
    // A single digit gains a leading zero, so "3" becomes "03". With at most two digits the value
    // fits the three-byte buffer, terminator included.
    std::snprintf(two, sizeof two, "%02lx", std::strtoul(p.c_str(), nullptr, 16));
    out += (out.empty() ? "" : ":") + std::string(two);
  }
  return CFStringCreateWithCString(nullptr, out.c_str(), kCFStringEncodingUTF8);
}

OSStatus DeviceViewOpenWakeOnLanWindow(DeviceView *view) {
  if (!view) return -1;
  if (view->wolWindow) return 0;
  OSStatus err = OpenSubWindow(view, CFSTR("WakeOnLan"), &view->wolWindow, &view->wolHandler, WolEvent);
  if (err != 0) return err;
  InitRecords(view, view->wolRecords, kWolRows, 4, CFSTR("WakeOnLan"), view->wolWindow);
  WindowRef w = view->wolWindow;
  ShowIf(Find(w, 5400), view->wolRecords[kWolEnable].enabled);
  ShowIf(Find(w, 5401), view->wolRecords[kWolMac].enabled);
  ShowIf(Find(w, 5402), view->wolRecords[kWolMac].enabled);
  ShowIf(Find(w, 5403), view->wolRecords[kWolAcquire].enabled);
  ShowIf(Find(w, 5410), view->wolRecords[kWolMessage].enabled);
  if (view->wolRecords[kWolMac].enabled) {
    if (ControlRef icon = Find(w, 5411))
      PDECoreSetIconArgument(CFSTR("Hint.icns"), icon, TESSARO_FOURCC('I', 'C', 'N', 'C'), view->session);
    WolMessage(view, CFSTR("MacAddressHintMessage"));
  }
  static const EventTypeSpec kHit[] = {{kEventClassControl, kEventControlHit}};
  EventHandlerUPP upp = NewEventHandlerUPP(WolControlEvent);
  // One UPP serves both controls and is kept as a window property, so the close function can fetch
  // and dispose it after removing the two handlers.
  SetWindowProperty(w, kSignature, TESSARO_FOURCC('c', 'u', 'p', 'p'), sizeof upp, &upp);
  const SInt32 hits[] = {5400, 5403};
  for (SInt32 i = 0; i < 2; ++i)
    if (ControlRef c = Find(w, hits[i])) InstallControlEventHandler(c, upp, 1, kHit, view, &view->wolControlHandlers[i]);
  // Loading comes before the final update, which reads the box to decide whether the address
  // controls are enabled.
  LoadSettingMacAddress(view);
  if (!view->wolSetting) view->wolSetting = CreateSnmpWolSettingStructArgument(view->session);
  view->macAddress = CreateSnmpMacAddressStructArgument(view->session);
  return DeviceViewUpdateWakeOnLanWindow(view);
}

// Without write access the controls are disabled as a group. With it, the address caption and
// field follow the box, and the box itself is left as it is.
OSStatus DeviceViewUpdateWakeOnLanWindow(DeviceView *view) {
  if (!view || !view->wolWindow) return 0;
  WindowRef w = view->wolWindow;
  ControlRef box = Find(w, 5400);
  bool on = box && GetControl32BitValue(box) == 1;
  if (!AdminWritable(view)) {
    for (SInt32 id : {5400, 5401, 5402, 5403, 5431}) EnableIf(Find(w, id), false);
  } else {
    EnableIf(Find(w, 5401), on);
    EnableIf(Find(w, 5402), on);
  }
  return 0;
}

OSStatus DeviceViewCloseWakeOnLanWindow(DeviceView *view, Boolean save) {
  if (!view || !view->wolWindow) return 0;
  // The save comes first because it reads the controls and the records' enabled flags, which the
  // steps below take away.
  if (save) SaveSettingMacAddress(view);
  if (view->wolSetting) ClearSnmpWolSettingStructArgument(view->wolSetting);
  view->wolSetting = nullptr;
  if (view->macAddress) ClearSnmpNoneConditionStructArgument(view->macAddress);
  view->macAddress = nullptr;
  // Both handlers are removed before their shared UPP is disposed, and the UPP is fetched before
  // CloseSubWindow disposes the window that carries it.
  for (EventHandlerRef &h : view->wolControlHandlers) {
    if (h) RemoveEventHandler(h);
    h = nullptr;
  }
  EventHandlerUPP upp = nullptr;
  GetWindowProperty(view->wolWindow, kSignature, TESSARO_FOURCC('c', 'u', 'p', 'p'), sizeof upp, nullptr, &upp);
  if (upp) DisposeEventHandlerUPP(upp);
  FinalizeRecords(view->wolRecords, 4);
  CloseSubWindow(view, &view->wolWindow, &view->wolHandler, false);
  return 0;
}

Boolean DeviceViewIsWakeOnLanWindowOpen(DeviceView *view) { return view && view->wolWindow; }

}  // extern "C"
