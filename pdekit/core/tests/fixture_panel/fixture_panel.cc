// A small panel for tests: a staple pop-up and a punch check box bound to
// the PPD options "TSStaple" and "TSPunch". Every call of its table is
// recorded, in order, in the print dialog's call log (session data
// "PDEHostCallLog", a mutable array of strings) when the dialog keeps one.
//
// Test switches in the session data:
//   "FixturePanelRefuse"     (any value): CreateContext refuses with -50.
//   "FixturePanelFailEmbed"  (CFNumber n): the first n OnEmbed calls fail with -50.
//   "FixturePanelRefuseOK"   (any value): OnOK refuses with -50.
//   "FixturePanelRefuseUpdate" (CFNumber r): OnUpdate with reason r refuses with -50.
#include <cstdlib>
#include <string>

#include "core/nib_helpers.h"
#include "core/pde_core.h"
#include "cf_ref.h"

namespace {

const CFStringRef kLogKey = CFSTR("PDEHostCallLog");
const CFStringRef kRefuseKey = CFSTR("FixturePanelRefuse");
const CFStringRef kFailEmbedKey = CFSTR("FixturePanelFailEmbed");
const CFStringRef kRefuseOKKey = CFSTR("FixturePanelRefuseOK");
const CFStringRef kRefuseUpdateKey = CFSTR("FixturePanelRefuseUpdate");
const CFStringRef kStapleKey = CFSTR("TSStaple");
const CFStringRef kPunchKey = CFSTR("TSPunch");
// Together with the numbers below it forms the control IDs that OnEmbed looks up, so the controls
// in the nib must carry the same values.
enum : OSType { kSignature = TESSARO_FOURCC('T', 'S', 'F', 'x') };
enum { kStaplePopup = 100, kPunchBox = 101 };

// The keyword is what is stored in the settings dictionary and the log; the text is what the
// summary shows.
struct Choice {
  const char *keyword;
  const char *text;
};
// The order is part of the contract: index 0 is the reset default, and index plus 1 is the
// pop-up's item number. The count below must follow the array's length.
const Choice kStaples[] = {{"None", "None"}, {"1Staple", "One Staple"}, {"2Staples", "Two Staples"}};
const int kStapleCount = 3;

// One panel's state, allocated zeroed, so it starts with no staple, no punch and no controls. It
// is released with free, so its members must stay plain types without destructors.
struct FixtureData {
  PMPrintSession session;
  CFMutableArrayRef log;  // retained
  int staple;             // index into kStaples
  bool punch;
  ControlRef popup;
  ControlRef check;
  // Counts attempts, failed ones included.
  int embedCalls;
};

// Does nothing when the dialog keeps no log. Each line gets a prefix, so "OnOK" is recorded as
// "panel OnOK", the form the tests compare against.
void Log(FixtureData *d, const std::string &line) {
  if (!d || !d->log) return;
  std::string text = "panel " + line;
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
  if (s) {
    CFArrayAppendValue(d->log, s);
    CFRelease(s);
  }
}

// Reads what the person set in the controls.
void ReadControls(FixtureData *d) {
  if (d->popup) {
    SInt32 item = GetControl32BitValue(d->popup);
    // Pop-up items count from 1, so item 3 gives index 2, "2Staples". A value outside 1 to 3 keeps
    // the previous index, so lookups in kStaples stay in range.
    if (item >= 1 && item <= kStapleCount) d->staple = item - 1;
  }
  if (d->check) d->punch = GetControl32BitValue(d->check) != 0;
}

// The reverse of ReadControls. Before OnEmbed has found the controls the pointers are null and the
// values simply wait in the state.
void ShowValues(FixtureData *d) {
  if (d->popup) SetControl32BitValue(d->popup, d->staple + 1);
  if (d->check) SetControl32BitValue(d->check, d->punch ? 1 : 0);
}

OSStatus CreateContext(void **panelData, PMPrintSession session) {
  CFTypeRef refuse = nullptr;
  CFTypeRef log = nullptr;
  PMSessionGetDataFromSession(session, kLogKey, &log);
  auto *d = static_cast<FixtureData *>(std::calloc(1, sizeof(FixtureData)));
  if (!d) return -108;
  d->session = session;
  // The type check guards the cast. The extra reference keeps the array alive until
  // ReleaseContext, and lines go into the dialog's own array, not a copy.
  if (log && CFGetTypeID(log) == CFArrayGetTypeID())
    d->log = static_cast<CFMutableArrayRef>(const_cast<void *>(CFRetain(log)));
  // Any value under the key refuses, even a false one. The refusal is logged before the log is
  // released, and panelData is left unset because the state is freed here.
  if (PMSessionGetDataFromSession(session, kRefuseKey, &refuse) == 0 && refuse) {
    Log(d, "CreateContext refused");
    if (d->log) CFRelease(d->log);
    std::free(d);
    return -50;
  }
  Log(d, "CreateContext");
  *panelData = d;
  return 0;
}

void ReleaseContext(void *panelData) {
  auto *d = static_cast<FixtureData *>(panelData);
  // Must come before the release below, since Log appends to that array.
  Log(d, "ReleaseContext");
  if (d->log) CFRelease(d->log);
  std::free(d);
}

OSStatus OnEmbed(void *panelData, ControlRef pane, ControlRef detailGroup) {
  auto *d = static_cast<FixtureData *>(panelData);
  (void)detailGroup;
  // Counted before the check, so with a switch value of 2 the first and second calls fail and the
  // third goes on to embed.
  d->embedCalls += 1;
  CFTypeRef failures = nullptr;
  SInt32 fail = 0;
  if (PMSessionGetDataFromSession(d->session, kFailEmbedKey, &failures) == 0 && failures &&
      CFGetTypeID(failures) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(failures), kCFNumberSInt32Type, &fail);
  if (d->embedCalls <= fail || !pane) {
    Log(d, "OnEmbed failed");
    return -50;
  }
  OSStatus status = EmbedControlsFromNib(CFSTR("Fixture"), CFSTR("Pane"), pane);
  if (status == 0) {
    // The controls are looked up through the window that owns the pane, which works only after the
    // nib's controls have been embedded.
    WindowRef window = GetControlOwner(pane);
    ControlID popup = {kSignature, kStaplePopup};
    ControlID check = {kSignature, kPunchBox};
    GetControlByID(window, &popup, &d->popup);
    GetControlByID(window, &check, &d->check);
    // Shows values that LoadData may have set before the controls existed; otherwise the next
    // ReadControls would take the nib's initial values instead.
    ShowValues(d);
  }
  Log(d, "OnEmbed " + std::to_string(status));
  return status;
}

OSStatus OnOpen(void *panelData, void *) {
  Log(static_cast<FixtureData *>(panelData), "OnOpen");
  return 0;
}

OSStatus OnClose(void *panelData) {
  Log(static_cast<FixtureData *>(panelData), "OnClose");
  return 0;
}

OSStatus OnUpdate(void *panelData, SInt32 reason) {
  auto *d = static_cast<FixtureData *>(panelData);
  CFTypeRef refused = nullptr;
  // Without a number in the session this stays at -1, which differs from the reasons 0, 1 and 2
  // that the tests expect to be accepted.
  SInt32 refusedReason = -1;
  if (PMSessionGetDataFromSession(d->session, kRefuseUpdateKey, &refused) == 0 && refused &&
      CFGetTypeID(refused) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(refused), kCFNumberSInt32Type, &refusedReason);
  // With a switch value of 2 only the check before print or preview is refused; updates for
  // reasons 0 and 1 still pass.
  if (reason == refusedReason) {
    Log(d, "OnUpdate " + std::to_string(reason) + " refused");
    return -50;
  }
  Log(d, "OnUpdate " + std::to_string(reason));
  return 0;
}

OSStatus OnOK(void *panelData) {
  auto *d = static_cast<FixtureData *>(panelData);
  CFTypeRef refuse = nullptr;
  // Presence alone decides, so a stored false value refuses as well.
  if (PMSessionGetDataFromSession(d->session, kRefuseOKKey, &refuse) == 0 && refuse) {
    Log(d, "OnOK refused");
    return -50;
  }
  Log(d, "OnOK");
  return 0;
}

void OnReset(void *panelData) {
  auto *d = static_cast<FixtureData *>(panelData);
  Log(d, "OnReset");
  d->staple = 0;
  d->punch = false;
  // The controls must follow the state, or the next SaveData or GetSummary would read the old
  // choices back from them.
  ShowValues(d);
}

OSStatus SaveData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<FixtureData *>(panelData);
  // No handler tracks clicks, so the controls are read at the moment the values are needed.
  ReadControls(d);
  CFStringRef staple = CFStringCreateWithCString(kCFAllocatorDefault, kStaples[d->staple].keyword,
                                                 kCFStringEncodingUTF8);
  CFDictionarySetValue(dict, kStapleKey, staple);
  CFRelease(staple);
  // Punch is stored as the string "True" or "False", not as a boolean, and LoadData accepts only
  // strings. The kind appears in the log but does not change what is saved.
  CFDictionarySetValue(dict, kPunchKey, d->punch ? CFSTR("True") : CFSTR("False"));
  Log(d, "SaveData " + std::to_string(kind) + " " + kStaples[d->staple].keyword +
             (d->punch ? " True" : " False"));
  return 0;
}

// A missing entry, one that is not a string or an unknown staple keyword leaves the current value
// alone. For punch, exactly "True" means on and every other string means off, so "true" turns it
// off.
OSStatus LoadData(void *panelData, CFMutableDictionaryRef dict, SInt32 kind) {
  auto *d = static_cast<FixtureData *>(panelData);
  CFTypeRef staple = CFDictionaryGetValue(dict, kStapleKey);
  if (staple && CFGetTypeID(staple) == CFStringGetTypeID()) {
    std::string keyword = tessaro::ToUTF8(static_cast<CFStringRef>(staple));
    for (int i = 0; i < kStapleCount; ++i)
      if (keyword == kStaples[i].keyword) d->staple = i;
  }
  CFTypeRef punch = CFDictionaryGetValue(dict, kPunchKey);
  if (punch && CFGetTypeID(punch) == CFStringGetTypeID())
    d->punch = tessaro::ToUTF8(static_cast<CFStringRef>(punch)) == "True";
  // Needed so that a later ReadControls finds the loaded values and not the earlier ones.
  ShowValues(d);
  Log(d, "LoadData " + std::to_string(kind) + " " + kStaples[d->staple].keyword +
             (d->punch ? " True" : " False"));
  return 0;
}

// The title is a new reference that passes to the caller.
OSStatus GetTitle(void *panelData, CFStringRef *title) {
  Log(static_cast<FixtureData *>(panelData), "GetTitle");
  *title = CFStringCreateWithCString(kCFAllocatorDefault, "Fixture Panel", kCFStringEncodingUTF8);
  return 0;
}

OSStatus GetSummary(void *panelData, CFMutableArrayRef titles, CFMutableArrayRef values) {
  auto *d = static_cast<FixtureData *>(panelData);
  ReadControls(d);
  CFStringRef staple = CFStringCreateWithCString(kCFAllocatorDefault, kStaples[d->staple].text,
                                                 kCFStringEncodingUTF8);
  // Titles and values are parallel arrays: each title appended needs its value appended in the
  // same order, or the rows no longer match.
  CFArrayAppendValue(titles, CFSTR("Staple"));
  CFArrayAppendValue(values, staple);
  CFRelease(staple);
  CFArrayAppendValue(titles, CFSTR("Punch"));
  CFArrayAppendValue(values, d->punch ? CFSTR("On") : CFSTR("Off"));
  Log(d, "GetSummary");
  return 0;
}

// Filled by position, so the entries must keep the order of the table's fields; a null marks a
// callback this panel does not provide.
const PanelCallbackTable stFixtureTable = {
    CreateContext, ReleaseContext, OnEmbed,  OnOpen,   OnClose, OnUpdate,   OnOK,
    OnReset,       nullptr,        SaveData, LoadData, GetTitle, GetSummary, nullptr,
};

}  // namespace

// C linkage and default visibility keep the plain name exported, so the factory can be looked up
// by name in the built bundle. The table is passed by address and, being static, lasts as long as
// the bundle is loaded.
extern "C" __attribute__((visibility("default"))) void *FixturePluginFactory(CFAllocatorRef allocator,
                                                                             CFUUIDRef typeID) {
  return CorePluginFactory(allocator, typeID, CFSTR("Fixture"),
                           CFSTR("jp.tessaro.print.pde.V380.Fixture"), &stFixtureTable);
}
