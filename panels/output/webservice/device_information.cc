/*
 * Answers one question at a time about the printer's web service for a print session. The model's
 * "LinkAPI" section decides whether the service is used and whether the address comes from the
 * session's connection or from the simulator entries. The address is then checked, an access is
 * opened and the authentication capability is fetched; that fetch must come first, because the
 * login depends on the server type it leaves in the access. The remaining functions keep a flag in
 * the admin property list and turn result codes into alert keys.
 */
#include "device_information.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "device/device_address.h"
#include "lapi_client.h"
#include "middle_server_store.h"
#include "soap_request.h"
#include "store/store.h"

namespace {

CFDictionaryRef CopyLinkAPISection(PMPrintSession session) {
  return MyPListCreateCustomInfoDictionary(PDECoreGetPPDProductNameArgument(session), CFSTR("LinkAPI"));
}

// The result is borrowed from the section, so it must be used or copied before the section is
// released. A value of another type, such as a number, counts as missing.
CFStringRef SectionString(CFDictionaryRef section, CFStringRef key) {
  if (!section) return nullptr;
  CFTypeRef v = CFDictionaryGetValue(section, key);
  return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

char *NewUTF8(CFStringRef s) {
  if (!s) return nullptr;
  CFIndex len = CFStringGetLength(s), bytes = 0;
  // The first pass has no buffer and only counts bytes; the second fills a block one byte larger,
  // whose zeroed last byte ends the string. Three bytes of UTF-8 thus get a block of 4.
  CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false, nullptr, 0, &bytes);
  if (bytes == 0) return nullptr;  // an empty address is no address
  char *out = static_cast<char *>(calloc(static_cast<size_t>(bytes) + 1, 1));
  if (out) CFStringGetBytes(s, CFRangeMake(0, len), kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8 *>(out),
                            bytes, &bytes);
  return out;
}

}  // namespace

SInt32 CustomLinkAPIEntryCheck(PMPrintSession session) {
  CFDictionaryRef section = CopyLinkAPISection(session);
  // A missing section, a missing entry or an unknown word all leave the service disabled. The
  // comparison is case-sensitive, so "enable" does too.
  SInt32 type = kLAPIEntryDisable;
  if (CFStringRef entry = SectionString(section, CFSTR("EntryType"))) {
    if (CFStringCompare(entry, CFSTR("Enable"), 0) == kCFCompareEqualTo) type = kLAPIEntryEnable;
    else if (CFStringCompare(entry, CFSTR("Simulate"), 0) == kCFCompareEqualTo) type = kLAPIEntrySimulate;
  }
  if (section) CFRelease(section);
  return type;
}

CFStringRef MyCopySimuratorIPAddress(PMPrintSession session) {
  CFDictionaryRef section = CopyLinkAPISection(session);
  CFStringRef address = SectionString(section, CFSTR("SimIPAddress"));
  CFStringRef copy = address ? CFStringCreateCopy(nullptr, address) : nullptr;
  if (section) CFRelease(section);
  return copy;
}

UInt16 MyGetSimuratorPortNo(PMPrintSession session) {
  CFDictionaryRef section = CopyLinkAPISection(session);
  UInt16 port = 0;
  if (CFStringRef text = SectionString(section, CFSTR("SimPortNo"))) port = static_cast<UInt16>(CFStringGetIntValue(text));
  if (section) CFRelease(section);
  return port;
}

char *GetCutomLinkAPIIPAddress(PMPrintSession session, SInt32 entryType) {
  CFStringRef address = nullptr;
  if (entryType == kLAPIEntryEnable) {
    SInt32 type = GetConnectionType(session);
    if (type == 0 || type == 1) address = CopyIPAddressLpdOrBonjour(session, type);
  } else if (entryType == kLAPIEntrySimulate) {
    address = MyCopySimuratorIPAddress(session);
  }
  char *out = NewUTF8(address);
  if (address) CFRelease(address);
  return out;
}

UInt16 MyLAPIConvertIntServerType(const char *authType) {
  if (!authType) return 0;
  static const char *const names[] = {"None", "Server", "Device", "MiddleServer", "Unidentified"};
  // The result is the position in the table, so the order of the names matters: "MiddleServer"
  // gives 3. An unknown text gives 0, the same as "None".
  for (UInt16 i = 0; i < 5; ++i) {
    if (strcmp(authType, names[i]) == 0) return i;
  }
  return 0;
}

Boolean LoadCustomLinkAPIFlag(PMPrintSession session, UInt32 *flag) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return false;
  CFTypeRef v = CFDictionaryGetValue(admin, kLAPIIntermediateFlagKey);
  Boolean found = false;
  // Without a stored number *flag is left alone and the result is false, which lets a caller tell
  // a stored 0 from no value.
  if (v && CFGetTypeID(v) == CFNumberGetTypeID() && flag) {
    SInt32 n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n);
    *flag = static_cast<UInt32>(n);
    found = true;
  }
  CFRelease(admin);
  return found;
}

void SaveCustomLinkAPIFlag(PMPrintSession session, UInt32 flag) {
  CFStringRef path =
      CreateAdminPListPathString(PDECoreGetPPDProductNameArgument(session), PDECoreGetPrintQueueNameArgument(session));
  if (!path) return;
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (admin) {
    // Stored signed and cast back on loading: 0xFFFFFFFF is written as -1 and comes back
    // unchanged.
    SInt32 n = static_cast<SInt32>(flag);
    CFNumberRef num = CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
    CFDictionarySetValue(admin, kLAPIIntermediateFlagKey, num);
    CFRelease(num);
    WriteDictionaryToPlistFile(admin, path);
    CFRelease(admin);
  }
  CFRelease(path);
}

void ClearCustomLinkAPISaveData(PMPrintSession session) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (!admin) return;
  // The list is written back only if one of the two keys was present, so clearing twice does not
  // rewrite it.
  if (CFDictionaryContainsKey(admin, kLAPIIntermediateFlagKey) || CFDictionaryContainsKey(admin, kLAPIIntermediateDataKey)) {
    CFDictionaryRemoveValue(admin, kLAPIIntermediateFlagKey);
    CFDictionaryRemoveValue(admin, kLAPIIntermediateDataKey);
    WriteAdminPlistDictionaryArgument(session, admin);
  }
  CFRelease(admin);
}

void CustomLinkAPIGetLanguage(char *buffer, SInt16 size) {
  // Four characters and the terminator need 5 bytes. A smaller buffer or a missing language code
  // leaves the buffer untouched, so callers should zero it first, as MyLAPIGetInformartion does.
  if (!buffer || size < 5) return;
  CFLocaleRef locale = CFLocaleCopyCurrent();
  if (!locale) return;
  CFTypeRef code = CFLocaleGetValue(locale, kCFLocaleLanguageCode);
  if (code && CFGetTypeID(code) == CFStringGetTypeID()) {
    char text[5] = {};
    // At most 4 characters; a longer code is cut rather than dropped.
    CFIndex used = 0;
    CFStringRef s = static_cast<CFStringRef>(code);
    CFStringGetBytes(s, CFRangeMake(0, CFStringGetLength(s)), kCFStringEncodingASCII, 0, false,
                     reinterpret_cast<UInt8 *>(text), 4, &used);
    text[used] = 0;
    snprintf(buffer, static_cast<size_t>(size), "%s", text);
  }
  CFRelease(locale);
}

const char *CustomLinkAPIErrMessageKey(SInt32 code) {
  static const char *const keys[] = {
      nullptr,
      "kLAPIUnknownErr\n",
      "kLAPILinkAPIOff\n",
      "kLAPIInvalidVersion\n",
      "kLAPILinkAPIErr\n",
      "kLAPIIllegalRequest\n",
      "kLAPITimeout\n",
      "kLAPIInternetNameNotResolved\n",
      "kLAPIInternetCannotConnect\n",
      "kLAPIHTTPInvalidServerResponse\n",
      "kLAPIVersionNotSupported\n",
  };
  // The code itself is the index, so the table must follow the numeric order of the result codes.
  // Other values, such as the -1 of MyLAPIGetInformartion, get the question marks.
  if (code >= 1 && code <= 10) return keys[code];
  return code == 0 ? nullptr : "????\n";
}

SInt32 CustomLinkAPIErrCheck(PMPrintSession session, SInt32 code, LAPIAlertFunction showAlert) {
  // Code 0 has to leave here: its key is null and cannot be made into a string.
  if (code == 0) return 0;
  CFStringRef key = CFStringCreateWithCString(nullptr, CustomLinkAPIErrMessageKey(code), kCFStringEncodingUTF8);
  if (showAlert) showAlert(2, key, 0, session);
  CFRelease(key);
  return -1;
}

void LAPIFreeMiddleServerSetting(_MiddleServerSetting *record) {
  if (!record) return;
  LAPIWipe(record, sizeof *record);
  free(record);
}

SInt32 MyLAPIGetInformartion(PMPrintSession session, SInt32 kind, void *out) {
  SInt32 entry = CustomLinkAPIEntryCheck(session);
  if (entry == kLAPIEntryDisable) return -1;
  char *address = GetCutomLinkAPIIPAddress(session, entry);
  if (!address) return -1;

  LAPIConfiguration config{80, 0, 0};
  SInt32 result = LAPIConfigurationCheck(address, &config, kLAPIInterfaceVersion, kLAPIClientVersion);
  // This kind is answered by the check alone, before an access is opened. The byte is written on
  // failure too, and the return value still carries the reason.
  if (kind == kLAPIInfoReachable) {
    if (out) *static_cast<UInt8 *>(out) = result == kLAPISuccess ? 1 : 0;
    free(address);
    return result;
  }
  // The simulator's own port replaces the one from the device description, while the Ssl value
  // found by the check stays in use.
  if (entry == kLAPIEntrySimulate) config.PortNo = MyGetSimuratorPortNo(session);
  if (result != kLAPISuccess) {
    free(address);
    return result;
  }
  LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, address, config.PortNo, config.Ssl ? 1 : 0,
                                      kLAPIInterfaceVersion);
  free(address);
  // An access that cannot be opened is a failure, never success without data.
  if (!access) return kLAPIInternetCannotConnect;

  auto *capability = static_cast<LAPIAuthCapability *>(calloc(1, sizeof(LAPIAuthCapability)));
  result = capability ? LAPIGetAuthCapability(access, capability) : kLAPIUnknownErr;
  if (result == kLAPISuccess) {
    char language[5] = {};
    if (kind == kLAPIInfoEncryption || kind == kLAPIInfoMiddleServer) CustomLinkAPIGetLanguage(language, sizeof language);
    switch (kind) {
      case kLAPIInfoServerType:
        if (out) *static_cast<UInt16 *>(out) = MyLAPIConvertIntServerType(capability->AuthType);
        break;
      case kLAPIInfoRenewalFlag:
        if (out) *static_cast<UInt32 *>(out) = static_cast<UInt32>(capability->MiddleServerRenewalFlag);
        break;
      case kLAPIInfoEncryption: {
        _OperatorInfo op{2, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
        _CustomSetting custom{};
        // Both records are passed because LAPILogin requires the operator for ordinary servers and
        // the custom setting for "MiddleServer".
        result = LAPILogin(access, &op, language, &custom);
        if (result == kLAPISuccess) {
          LAPIPrinterEncryptionSetting setting{};
          result = LAPIGetPrinterEncryptionSetting(access, &setting);
          if (result == kLAPISuccess && out) memcpy(out, &setting, sizeof setting);
          LAPIWipe(&setting, sizeof setting);
          LAPILogout(access);
        }
        break;
      }
      case kLAPIInfoMiddleServer:
        if (strcmp(capability->AuthType, "MiddleServer") == 0) {
          auto *record = static_cast<_MiddleServerSetting *>(calloc(1, sizeof(_MiddleServerSetting)));
          result = record ? LAPIGetMiddleServerSetting(access, language, record) : kLAPIUnknownErr;
          // The caller gets the record even when the request failed and must free it in both
          // cases. For another server type nothing is written and the result stays success, so the
          // caller's pointer should start as null.
          if (out) *static_cast<_MiddleServerSetting **>(out) = record;
          else LAPIFreeMiddleServerSetting(record);
        }
        break;
      default:
        break;
    }
  }
  LAPIAccessEnd(access);
  free(capability);
  return result;
}
