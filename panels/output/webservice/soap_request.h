// The request builder: SOAP 1.1 messages of the printer's web service, byte
// for byte, with the client's header and per-operation bodies.
#pragma once

#include <string>

#include "cf.h"
#include "lapi_types.h"

// Configuration values of the client: the service's namespaces.
#define kLAPISoapEnvelopeURI "http://schemas.xmlsoap.org/soap/envelope/"
#define kLAPISoapEncodingURI "http://schemas.xmlsoap.org/soap/encoding/"
#define kLAPIServiceHost "http://www.tessaro.example"
#define kLAPIHeaderNamespaceURI kLAPIServiceHost "/Header/LinkAPI-3-1"
#define kLAPIServiceNamespaceURI kLAPIServiceHost "/service/LinkAPI-3-1"
#define kLAPISoapActionBaseURI kLAPIServiceHost "/service/ExtLinkAPI"

// OperatorInfo mask bits.
enum {
  kOperatorUserType = 1,
  kOperatorUserName = 2,
  kOperatorPassword = 4,
  kOperatorTrackName = 8,
  kOperatorTrackPassword = 16,
  kOperatorServerIndex = 32,
  kOperatorDirectServerName = 64,
  kOperatorAuthKey = 128,
};

class MyXMLObject {
 public:
  // initWithAPIVersion:
  explicit MyXMLObject(double version);
  // dealloc: the operator copies, the AuthKey and the header credentials
  // are wiped.
  ~MyXMLObject();
  MyXMLObject(const MyXMLObject &) = delete;
  MyXMLObject &operator=(const MyXMLObject &) = delete;

  void appendXMLData(CFMutableDataRef data, const char *key, const char *value, const char *keyEnd);
  void Common_Header(CFMutableDataRef data);
  void Common_OperatorInfo(CFMutableDataRef data, UInt32 setting);
  void Common_ReqItem(CFMutableDataRef data, SInt32 reqItem);
  void SetAuthKey(const char *authKey);
  void SetUserName(const char *userName, const char *password);
  void CreateXMLReq(CFMutableDataRef data, const char *message, SInt32 part);

  // Each returns a new buffer holding one whole request (caller releases),
  // or NULL when none can be made.
  CFMutableDataRef CreateXML_GetAuthCapability(const char *message);
  CFMutableDataRef CreateXML_GetMiddleServerSetting(const char *message, const char *language);
  CFMutableDataRef CreateXML_Login(const char *message, const _OperatorInfo *operatorInfo,
                                   const _CustomSetting *customSetting, const char *language);
  CFMutableDataRef CreateXML_Logout(const char *message);
  CFMutableDataRef CreateXML_GetDeviceInfo(const char *message, SInt32 reqItem);
  CFMutableDataRef CreateXML_GetDeviceInfoDetail(const char *message, SInt32 reqItem);
  CFMutableDataRef CreateXML_GetDevicePermanentSetting(const char *message, SInt32 reqItem);
  CFMutableDataRef CreateXML_GetPrinterEncryptionSetting(const char *message);
  CFMutableDataRef CreateXML_GetFileInfo(const char *message, SInt32 reqItem, const _ObtainCondition *condition);

  // For tests and the exchange step.
  SInt32 appManagementID() const { return AppManagementID; }
  const char *authKey() const { return mAuthKey; }
  const _OperatorInfo &operatorInfo() const { return mOperatorInfo; }

 private:
  CFMutableDataRef Begin(const char *message);
  CFMutableDataRef Finish(CFMutableDataRef data, const char *message);
  void ReplaceString(const char **slot, const char *value);
  void FreeOperatorStrings();

  SInt32 intent = 0;
  SInt32 AppManagementID = 1;
  double LAPIVersion = 0;
  _OperatorInfo mOperatorInfo{};
  char mAuthKey[64] = {};
  char mUserName[64] = {};
  char mPassword[64] = {};
};

// XML text escaping of the requests (&, <, >, " and ').
std::string LAPIEscapeXML(const char *text);
// Wipes `size` bytes so that the compiler keeps the stores.
void LAPIWipe(void *p, size_t size);
// Wipes and frees a string made by strdup.
void LAPIFreeSecret(char *s);
