// The Output panel's settings store and administrator policies.
#include "output_settings.h"

#include <string>

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "store/store.h"

// Reads and writes the Output panel's settings in the job ticket, the user's list and the
// administrator's list. The query functions turn stored text into yes or no, with the model's
// customization as a second source for the pop-up policies. The administrator functions move
// values between a dialog's controls and the administrator's list, and the policy keys named here
// are copied from that list over the ticket. Switching the name server off clears its entries, and
// a new custom key re-encodes stored values. Dictionaries from Create calls are released here,
// while the ticket from GetPPDDict is borrowed.
const CFStringRef kOutputAdminPolicyKeys[] = {
    CFSTR("PopupAuthentication"), CFSTR("PopupAccountTrack"), CFSTR("PopupSecurePrint"), CFSTR("PopupSecureMode"),
    CFSTR("NameServerEnable"),    CFSTR("CustomAESEnable"),   CFSTR("CustomAESKeyInfo")};
// Derived from the array, seven entries at present, so a key added above is picked up by
// UtilOutput_ReimposeAdminPolicies without another change.
const int kOutputAdminPolicyKeyCount = sizeof kOutputAdminPolicyKeys / sizeof kOutputAdminPolicyKeys[0];

namespace {

const CFStringRef kNameServerKeys[] = {CFSTR("NameServerName"), CFSTR("NameServerUserName"),
                                       CFSTR("NameServerPassword"), CFSTR("NameServerProjectCode"),
                                       CFSTR("NameServerProjectPassword")};

// CFGetTypeID must not be given NULL, so the null test has to come first. The comparisons below
// rely on this to treat missing and non-text values as unequal.
bool IsString(CFTypeRef v) { return v && CFGetTypeID(v) == CFStringGetTypeID(); }

bool EqualsIgnoringCase(CFTypeRef v, CFStringRef text) {
  return IsString(v) && CFStringCompare(static_cast<CFStringRef>(v), text, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

bool EqualsExactly(CFTypeRef v, CFStringRef text) {
  return IsString(v) && CFStringCompare(static_cast<CFStringRef>(v), text, 0) == kCFCompareEqualTo;
}

CFStringRef JobKey(TSSessionRef session) { return PDECoreGetJobTicketKeyArgument(session); }
CFStringRef PrinterID(TSSessionRef session) { return PDECoreGetPrintQueueNameArgument(session); }

// The customization section "Output" (retained), or NULL.
CFDictionaryRef CopyOutputSection(TSSessionRef session) {
  CFDictionaryRef d = MyPListCreateCustomInfoDictionary(JobKey(session), CFSTR("Output"));
  // Dropping anything but a dictionary here lets the callers look up keys without a type check of
  // their own.
  if (d && CFGetTypeID(d) != CFDictionaryGetTypeID()) {
    CFRelease(d);
    return nullptr;
  }
  return d;
}

// Text stored by the administrator decides alone: "False", or any text other than "True", gives NO
// without a look at the model. A missing or non-text value falls through to Admin, then the key,
// then Default in the customization. With Default true, for example, nothing stored gives YES and
// a stored "False" gives NO. If the administrator's list cannot be created, the answer is NO and
// the model is not asked.
BOOL PopupPolicy(TSSessionRef session, CFStringRef key) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return NO;
  CFTypeRef stored = CFDictionaryGetValue(admin, key);
  if (IsString(stored)) {
    // Worked out before the release because stored is borrowed from admin.
    BOOL on = EqualsIgnoringCase(stored, CFSTR("True"));
    CFRelease(admin);
    return on;
  }
  CFRelease(admin);
  // Not set by the administrator: the model's default.
  CFDictionaryRef output = CopyOutputSection(session);
  if (!output) return NO;
  BOOL on = NO;
  CFTypeRef adminSection = CFDictionaryGetValue(output, CFSTR("Admin"));
  if (adminSection && CFGetTypeID(adminSection) == CFDictionaryGetTypeID()) {
    CFTypeRef entry = CFDictionaryGetValue(static_cast<CFDictionaryRef>(adminSection), key);
    if (entry && CFGetTypeID(entry) == CFDictionaryGetTypeID())
      on = CFDictionaryGetBoolean(static_cast<CFDictionaryRef>(entry), CFSTR("Default")) ? YES : NO;
  }
  CFRelease(output);
  return on;
}

BOOL TicketIsTrue(TSSessionRef session, CFStringRef key) {
  CFMutableDictionaryRef ticket = session ? GetPPDDict(session) : nullptr;
  return ticket && EqualsIgnoringCase(CFDictionaryGetValue(ticket, key), CFSTR("True")) ? YES : NO;
}

// ticket[key] := the PPD's default choice, or fallback (NULL removes).
void SetToPPDDefault(CFMutableDictionaryRef dict, CFStringRef key, CFStringRef fallback, TSSessionRef session) {
  CFStringRef def = CopyPPDDefaultItem(session, key);
  // With no PPD default, a fallback of "True" is stored as such and a null fallback removes the
  // key. Just def is released below, since the fallback belongs to the caller.
  CFStringRef value = def ? def : fallback;
  if (value) CFDictionarySetValue(dict, key, value);
  else CFDictionaryRemoveValue(dict, key);
  if (def) CFRelease(def);
}

}  // namespace

BOOL IsPopupAuthenticationEnableArgument(TSSessionRef s) { return PopupPolicy(s, CFSTR("PopupAuthentication")); }
BOOL IsPopupAccountTrackEnableArgument(TSSessionRef s) { return PopupPolicy(s, CFSTR("PopupAccountTrack")); }
BOOL IsPopupSecurePrintEnableArgument(TSSessionRef s) { return PopupPolicy(s, CFSTR("PopupSecurePrint")); }
BOOL IsMainAuthenticationEnableArgument(TSSessionRef s) { return TicketIsTrue(s, CFSTR("TSAuthentication")); }
BOOL IsMainAccountTrackEnableArgument(TSSessionRef s) { return TicketIsTrue(s, CFSTR("TSSection")); }

// Three texts count as on, whatever their case: "True", "NameServer" and "DeviceName". Unlike the
// pop-up policies there is no model default, so a missing key means NO.
BOOL IsNameServerEnableArgument(TSSessionRef session) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return NO;
  CFTypeRef v = CFDictionaryGetValue(admin, CFSTR("NameServerEnable"));
  BOOL on = EqualsIgnoringCase(v, CFSTR("True")) || EqualsIgnoringCase(v, CFSTR("NameServer")) ||
            EqualsIgnoringCase(v, CFSTR("DeviceName"));
  CFRelease(admin);
  return on;
}

BOOL IsSecurePrintSaveEnableArgument(TSSessionRef session) {
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return NO;
  BOOL on = CFDictionaryGetBoolean(user, CFSTR("SecureSaveConfig")) ? YES : NO;
  CFRelease(user);
  return on;
}

// Gives 0 for "ID", 1 for "IDPW" and -1 for anything else, including no session, no ticket and a
// value that is not text. The compare is exact, so "id" gives -1. The result must not be tested as
// a boolean: 0 is a valid mode and -1 is non-zero.
int UtilOutput_IsSecurePrintMode(TSSessionRef session) {
  CFMutableDictionaryRef ticket = session ? GetPPDDict(session) : nullptr;
  CFTypeRef v = ticket ? CFDictionaryGetValue(ticket, CFSTR("PopupSecureMode")) : nullptr;
  if (EqualsExactly(v, CFSTR("ID"))) return 0;
  if (EqualsExactly(v, CFSTR("IDPW"))) return 1;
  return -1;
}

// YES needs the exact DialogType "1P" in the AccountTrack section; a missing section, or a value
// of another type, gives NO.
BOOL bJudgementPrinterTypeByAccountTrackArgument(TSSessionRef session) {
  CFDictionaryRef output = CopyOutputSection(session);
  if (!output) return NO;
  BOOL is1P = NO;
  CFTypeRef section = CFDictionaryGetValue(output, CFSTR("AccountTrack"));
  if (section && CFGetTypeID(section) == CFDictionaryGetTypeID())
    is1P = EqualsExactly(CFDictionaryGetValue(static_cast<CFDictionaryRef>(section), CFSTR("DialogType")), CFSTR("1P"));
  CFRelease(output);
  return is1P;
}

// ---- Administrator settings ---------------------------------------------------------------

void UtilOutput_AdminSaveValues(TSDictionaryRef container, int type, TSControlTableRef table, const SInt32 *ids,
                                SInt32 count, TSSessionRef session) {
  if (!container || !table || !session || !ids) return;
  // The old values all go before the first new one is written. A control without a choice then
  // leaves no stale entry, and two controls sharing a key cannot delete what the other has just
  // saved.
  for (SInt32 i = 0; i < count; ++i)
    if (CFStringRef key = PDEControlDataKey(PDEControlDataGetByID(table, ids[i]))) CFDictionaryRemoveValue(container, key);
  for (SInt32 i = 0; i < count; ++i) {
    PDEControlData *record = PDEControlDataGetByID(table, ids[i]);
    CFStringRef key = PDEControlDataKey(record);
    if (!key) continue;
    OSType kind = PDEControlDataKind(record);
    // Check boxes are kept as the text "True" or "False", the form the query functions compare
    // against.
    if (kind == 'cbox') {
      CFStringRef value = PDEControlDataGetIntValue(record, 0) ? CFSTR("True") : CFSTR("False");
      MyTicketSetKeyValueArgument(container, type, key, value, false, session);
    } else if (kind == 'eutx') {
      // This is the one kind saved with the flag true, and the one
      // UtilOutput_AdminLoadFromAdminPlist decodes when it reads the list back.
      MyTicketSetKeyValueArgument(container, type, key, PDEControlDataGetPPDValueString(record, 0), true, session);
    } else if (CFStringRef choice = PDEControlDataGetPPDValueString(record, 0)) {
      MyTicketSetKeyValueArgument(container, type, key, choice, false, session);
    }
  }
  // The test reads the container just filled, so the clearing of ticket and user list belongs to
  // the same save. Saving to another type of container does not trigger it.
  if (type == kContainerAdminList && UtilOutput_IsIntermediateServerOn2Off(container))
    UtilOutput_AdminIntermediatePublicSet2OnArgument(session);
}

void UtilOutput_AdminSaveToAdminPlist(TSSubWindow *dialog, TSSessionRef session) {
  if (!dialog || !session) return;
  CFStringRef job = JobKey(session), printer = PrinterID(session);
  // Checked before the dialog saves, because CMSaveValues may have effects beyond the dictionary,
  // which should not happen when the list cannot be written.
  if (!IsAdminPListWritable(job, printer)) return;
  TSDictionaryRef admin = CreateAdminPlistTSDictionary(job, printer);
  if (!admin) return;
  dialog->CMSaveValues(admin, kContainerAdminList);
  CFStringRef path = CreateAdminPListPathString(job, printer);
  if (path) {
    WriteTSDictionaryToPlistFile(admin, path);
    CFRelease(path);
  }
  CFRelease(admin);
  // Comes after the write because both queries fetch the administrator's list afresh instead of
  // using the dictionary released above. With both policies on, the name-server entries go back to
  // their PPD defaults.
  if (IsNameServerEnableArgument(session) && IsPopupAuthenticationEnableArgument(session))
    UtilOutput_NameServerSetDefault(session);
}

void UtilOutput_AdminLoadFromAdminPlist(TSControlTableRef table, const SInt32 *ids, SInt32 count,
                                        TSSessionRef session) {
  if (!table || !ids || !session) return;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return;
  // An empty list leaves all the controls as they are. In a list with entries, by contrast, a
  // control whose key is missing or holds empty text goes to its default.
  if (CFDictionaryGetCount(admin) == 0) {
    CFRelease(admin);
    return;
  }
  for (SInt32 i = 0; i < count; ++i) {
    PDEControlData *record = PDEControlDataGetByID(table, ids[i]);
    CFStringRef key = PDEControlDataKey(record);
    if (!key) continue;
    CFTypeRef value = CFDictionaryGetValue(admin, key);
    // A value of another type is no setting: the control keeps its default.
    if (!IsString(value) || CFStringGetLength(static_cast<CFStringRef>(value)) == 0) {
      PDEControlDataSetDefault(record);
      continue;
    }
    CFStringRef text = static_cast<CFStringRef>(value);
    OSType kind = PDEControlDataKind(record);
    if (kind == 'eutx') {
      CFStringRef custom = MyCopyCustomEncryptionKeyArgument(session);
      // Decoding gets the control's key name as well as the custom key. If it yields nothing, the
      // control keeps its current text and is not set to its default.
      CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(key, text, custom, session);
      if (clear) {
        PDEControlDataSetValueString(record, clear);
        CFRelease(clear);
      }
      if (custom) CFRelease(custom);
    } else if (kind == 'cbox') {
      PDEControlDataSetIntValue(record, EqualsIgnoringCase(text, CFSTR("True")) ? 1 : 0, 0);
    } else {
      PDEControlDataSetValueString(record, text);
    }
  }
  CFRelease(admin);
}

// Reports an explicit off value, "False" or "None" in exactly that case. No earlier value is
// compared, so saving an off state again clears the entries again. A missing key gives NO, so a
// container that never held the setting triggers nothing.
BOOL UtilOutput_IsIntermediateServerOn2Off(TSDictionaryRef container) {
  if (!container) return NO;
  CFTypeRef v = CFDictionaryGetValue(container, CFSTR("NameServerEnable"));
  return EqualsExactly(v, CFSTR("False")) || EqualsExactly(v, CFSTR("None")) ? YES : NO;
}

void UtilOutput_AdminIntermediatePublicSet2OnArgument(TSSessionRef session) {
  if (!session) return;
  // Ticket and user list are handled independently: without a ticket, the user list is still
  // cleaned.
  if (CFMutableDictionaryRef ticket = GetPPDDict(session)) {
    for (CFStringRef key : kNameServerKeys) {
      CFDictionaryRemoveValue(ticket, key);
      // The ticket may also hold a second entry per key, so NameServerName and NameServerName_2
      // are removed together.
      CFStringRef twin = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@_2"), key);
      CFDictionaryRemoveValue(ticket, twin);
      CFRelease(twin);
    }
    // Not removed like the others: it gets the PPD's default, or "True" if there is none.
    SetToPPDDefault(ticket, CFSTR("NameServerPublic"), CFSTR("True"), session);
  }
  CFMutableDictionaryRef user = CreateUserPListDictionaryArgument(session);
  if (!user) return;
  for (CFStringRef key : kNameServerKeys) CFDictionaryRemoveValue(user, key);
  SetToPPDDefault(user, CFSTR("NameServerPublic"), CFSTR("True"), session);
  WriteUserPlistDictionaryArgument(session, user);
  CFRelease(user);
}

void UtilOutput_NameServerSetDefault(TSSessionRef session) {
  static const CFStringRef keys[] = {CFSTR("NameServerName"),        CFSTR("NameServerPublic"),
                                     CFSTR("NameServerUserName"),    CFSTR("NameServerPassword"),
                                     CFSTR("NameServerProjectCode"), CFSTR("NameServerProjectPassword"),
                                     CFSTR("NameServerSaveConfig")};
  CFMutableDictionaryRef ticket = session ? GetPPDDict(session) : nullptr;
  TSDictionaryRef user = CreateUserPlistTSDictionaryArgument(session);
  // Both stores are needed, so that they are reset together or not at all. The user list may
  // already exist when the ticket is missing, hence the release on this path.
  if (!ticket || !user) {
    if (user) CFRelease(user);
    return;
  }
  for (CFStringRef key : keys) {
    // The null fallback means that a key without a PPD default is removed, here from the ticket
    // and on the next line from the user list.
    SetToPPDDefault(ticket, key, nullptr, session);
    SetToPPDDefault(user, key, nullptr, session);
  }
  WriteUserPlistTSDictionaryArgument(session, user);
  CFRelease(user);
}

// Re-encodes the container's values in place, for the keys the store context lists as encrypted:
// decode with oldKey, then encode with newKey. Keys that are absent or hold no text are skipped.
// The old key is needed for each value, so this has to run while it is still known.
void UtilOutput_AdminReplaceCustomAESTicketDict(TSDictionaryRef container, CFStringRef oldKey, CFStringRef newKey,
                                                TSSessionRef session) {
  PDECoreStoreContext *store = PDECoreStoreContextGetArgument(session);
  if (!container || !store || !store->encryptTargetKeys) return;
  CFArrayRef targets = store->encryptTargetKeys;
  for (CFIndex i = 0; i < CFArrayGetCount(targets); ++i) {
    CFTypeRef key = CFArrayGetValueAtIndex(targets, i);
    if (!IsString(key)) continue;
    CFTypeRef stored = CFDictionaryGetValue(container, key);
    if (!IsString(stored)) continue;
    CFStringRef k = static_cast<CFStringRef>(key);
    CFStringRef clear = MyCFStringCreateCopyWithDecodeArgument(k, static_cast<CFStringRef>(stored), oldKey, session);
    CFStringRef encoded = clear ? MyCFStringCreateCopyWithEncodeArgument(k, clear, newKey, session) : nullptr;
    // The entry is replaced once both steps have succeeded; otherwise the stored value stays as it
    // was.
    if (encoded) {
      CFDictionarySetValue(container, k, encoded);
      CFRelease(encoded);
    }
    if (clear) CFRelease(clear);
  }
}

// The session's print settings are changed in place, whereas the user list is a dictionary created
// here that has to be written back afterwards. The first step does not depend on the second.
void UtilOutput_AdminReplaceCustomAESTicket(TSSessionRef session, CFStringRef oldKey, CFStringRef newKey) {
  UtilOutput_AdminReplaceCustomAESTicketDict(PDECoreGetPrintSettingTSDictionary(session), oldKey, newKey, session);
  TSDictionaryRef user = CreateUserPlistTSDictionaryArgument(session);
  if (!user) return;
  UtilOutput_AdminReplaceCustomAESTicketDict(user, oldKey, newKey, session);
  WriteUserPlistTSDictionaryArgument(session, user);
  CFRelease(user);
}

void UtilOutput_ReimposeAdminPolicies(TSSessionRef session) {
  CFMutableDictionaryRef ticket = session ? GetPPDDict(session) : nullptr;
  // Created only when there is a ticket to write to, so the single null test below covers both
  // cases and has nothing to release.
  CFMutableDictionaryRef admin = ticket ? CreateAdminPListDictionaryArgument(session) : nullptr;
  if (!admin) return;
  for (int i = 0; i < kOutputAdminPolicyKeyCount; ++i) {
    CFTypeRef v = CFDictionaryGetValue(admin, kOutputAdminPolicyKeys[i]);
    // Only what the administrator set, and only as text: a list with a value
    // of another type leaves the ticket's own.
    if (IsString(v)) CFDictionarySetValue(ticket, kOutputAdminPolicyKeys[i], v);
  }
  CFRelease(admin);
}

// ---- Icons --------------------------------------------------------------------------------

void DrawOutputIconArgument(TSSessionRef session, appkit::View *iconControl, int kind) {
  (void)session;
  // Indexed directly by kind, so the order of the rows defines the numbers callers pass: 0 is
  // Jobmanagement_print, 6 is Authentication_on and 9 is Account_off. A row inserted in the middle
  // would shift the icons after it; new ones belong at the end.
  static const struct {
    CFStringRef subfolder, name;
    OSType type;
  } icons[] = {{CFSTR("JobManage/"), CFSTR("Jobmanagement_print"), 'ICNU'},
               {CFSTR("JobManage/"), CFSTR("Jobmanagement_Secure"), 'ICNW'},
               {CFSTR("JobManage/"), CFSTR("Jobmanagement_HDD"), 'ICNS'},
               {CFSTR("JobManage/"), CFSTR("Jobmanagement_p_HDD"), 'ICNT'},
               {CFSTR("JobManage/"), CFSTR("Jobmanagement_Temporary"), 'ICNX'},
               {CFSTR("JobManage/"), CFSTR("Jobmanagement_Proof"), 'ICNV'},
               {CFSTR("Authentication/"), CFSTR("Authentication_on"), 0x49434E84},
               {CFSTR("AccountTrack/"), CFSTR("Account_on"), 0x49434E88},
               {CFSTR("Authentication/"), CFSTR("Authentication_off"), 0x49434E83},
               {CFSTR("AccountTrack/"), CFSTR("Account_off"), 0x49434E87}};
  // A kind outside the table, such as -1 or 10, clears the icon instead of reading past the rows.
  if (kind < 0 || kind >= static_cast<int>(sizeof icons / sizeof icons[0])) {
    CCControlSetIcon(iconControl, nullptr);
    return;
  }
  CGImageRef image = GetIconRefArgument(icons[kind].name, CFSTR("pv/"), icons[kind].subfolder, icons[kind].type);
  CCControlSetIcon(iconControl, image);
  if (image) CGImageRelease(image);
}
