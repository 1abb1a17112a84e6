// The client interface of the printer's web service: the device check, the
// access and one function per SOAP operation. Every function returns a
// result code of lapi_types.h.
#pragma once

#include "cf.h"
#include "lapi_types.h"

class MyXMLObject;
class SOAPClient023;

struct LAPITransport {
  void *pool;  // stands for the platform's autorelease pool; unused
  SOAPClient023 *client;
  MyXMLObject *builder;
};

struct LAPIAccess {
  LAPITransport *transport;
  char errorDetail[256];
  UInt8 Public;
  char AuthType[32];
  double version;
};

struct LAPISupportRow {
  UInt32 identifier;
  const double *versions;  // ended by 0.0
};
extern const LAPISupportRow LAPISupportTable[];

#define kLAPIClientVersion 0.23

// 1 when the table lists exactly that version for the function.
SInt32 mCheckLAPIVersion(UInt32 identifier, double version);

SInt32 LAPIConfigurationCheck(const char *address, LAPIConfiguration *configuration, double interfaceVersion,
                              double clientVersion);
LAPIAccess *LAPIAccessInit(const void *reserved1, const void *reserved2, const char *address, UInt16 port,
                           UInt8 ssl, double version);
void LAPIAccessEnd(LAPIAccess *access);
const char *LAPIGetErrorDetail(LAPIAccess *access);
SInt32 LAPIGetAuthCapability(LAPIAccess *access, LAPIAuthCapability *record);
SInt32 LAPILogin(LAPIAccess *access, const _OperatorInfo *operatorInfo, const char *language,
                 const _CustomSetting *customSetting);
SInt32 LAPILogout(LAPIAccess *access);
SInt32 LAPIGetDeviceInfo(LAPIAccess *access, SInt32 reqItem, LAPIDeviceInfo *record);
SInt32 LAPIGetDeviceInfoDetail(LAPIAccess *access, SInt32 reqItem, LAPIDeviceInfoDetail *record);
SInt32 LAPIGetPrinterEncryptionSetting(LAPIAccess *access, LAPIPrinterEncryptionSetting *record);
SInt32 LAPIGetDevicePermanentSetting(LAPIAccess *access, SInt32 reqItem, LAPIDevicePermanentSetting *record);
SInt32 LAPIGetFileInfo(LAPIAccess *access, SInt32 reqItem, const _ObtainCondition *condition, LAPIFileInfo *record);
SInt32 LAPIGetMiddleServerSetting(LAPIAccess *access, const char *language, _MiddleServerSetting *record);

// The device description check (device_description.cc).
SInt32 soap_ConfigurationCheck(const char *address, LAPIConfiguration *configuration, double version);
// Steps of the check after the GET: the description's versions and access
// settings; 0, 3, 8 (empty) or 9 (not XML, or a port no device can mean).
// The record changes only on success.
SInt32 LAPIParseDeviceDescription(CFDataRef body, LAPIConfiguration *configuration, double version);
OSStatus mCFStringToBoolean(CFStringRef string, UInt8 *flag);
OSStatus mLAPIConfigurationGetXML(CFTypeRef tree, CFStringRef elementName, CFStringRef *value);

// Debug copies of the traffic (debug_copy.cc): off unless TESSARO_SOAP_DEBUG
// is set to a value other than "0"; then written into "_tssoap/" of the
// current folder, private to the user, with every secret element emptied.
void mDebugFile(CFDataRef xml, const char *name);
