// The one call through which the Output panel's dialogs ask the printer's
// web service, and the small functions around it: the per-model switch,
// the device address, the server type, the stored renewal flag, the
// language code and the alert keys of the result codes.
#pragma once

#include "cf.h"
#include "lapi_types.h"
#include "printing.h"

// Information kinds of MyLAPIGetInformartion.
enum {
  kLAPIInfoReachable = 0,      // UInt8
  kLAPIInfoServerType = 1,     // UInt16
  kLAPIInfoRenewalFlag = 2,    // UInt32
  kLAPIInfoEncryption = 3,     // LAPIPrinterEncryptionSetting
  kLAPIInfoMiddleServer = 4,   // _MiddleServerSetting * (caller frees with LAPIFreeMiddleServerSetting)
};
// Entry types of the "LinkAPI" section.
enum { kLAPIEntryDisable = 0, kLAPIEntryEnable = 1, kLAPIEntrySimulate = 2 };

#define kLAPIInterfaceVersion 3.1

SInt32 MyLAPIGetInformartion(PMPrintSession session, SInt32 kind, void *out);
SInt32 CustomLinkAPIEntryCheck(PMPrintSession session);
// New UTF-8 string (free with free) or NULL.
char *GetCutomLinkAPIIPAddress(PMPrintSession session, SInt32 entryType);
CFStringRef MyCopySimuratorIPAddress(PMPrintSession session);
UInt16 MyGetSimuratorPortNo(PMPrintSession session);
UInt16 MyLAPIConvertIntServerType(const char *authType);
Boolean LoadCustomLinkAPIFlag(PMPrintSession session, UInt32 *flag);
void SaveCustomLinkAPIFlag(PMPrintSession session, UInt32 flag);
void ClearCustomLinkAPISaveData(PMPrintSession session);
void CustomLinkAPIGetLanguage(char *buffer, SInt16 size);

// The alert message key of a result code ("kLAPIUnknownErr\n", ... "????\n").
const char *CustomLinkAPIErrMessageKey(SInt32 code);
// Shows the code's alert through `showAlert` (the panel framework's simple
// alert: kind, message key, 0, session) and returns -1; 0 for code 0.
typedef void (*LAPIAlertFunction)(SInt32 kind, CFStringRef messageKey, SInt32 reserved, PMPrintSession session);
SInt32 CustomLinkAPIErrCheck(PMPrintSession session, SInt32 code, LAPIAlertFunction showAlert);

// Frees a kind 4 record; the texts of a login screen may be personal.
void LAPIFreeMiddleServerSetting(_MiddleServerSetting *record);
