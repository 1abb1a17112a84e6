/*
 * Carries out the operations of the printer's web service on an access, which owns the connection,
 * the request builder and the last error text. An operation checks its arguments and the interface
 * version, has the builder make a request body, and passes it through Exchange, which sends it and
 * sorts the reply into success or error. DecodeInto then fills the caller's record and releases
 * the reply; login and logout handle the reply themselves. LAPIGetAuthCapability has to run before
 * LAPILogin, since it stores the server type the login looks at. Bodies and replies are wiped
 * before release because they can hold keys or passwords.
 */
#include "lapi_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cf_ref.h"
#include "reply_decoder.h"
#include "soap_request.h"
#include "soap_transport.h"
#include "xml_tree.h"

namespace {

// Each list ends with 0.0, which mCheckLAPIVersion uses as its stop mark. Versions are matched
// exactly, so a newer version such as 3.2 is refused until it is added here.
const double VERSION_3_0_LATER[] = {3.0, 3.1, 0.0};
const double VERSION_3_1_LATER[] = {3.1, 0.0};

// The values count up from 1000, so kIdLogin is 1005. None may be 0, because that ends
// LAPISupportTable.
enum : UInt32 {
  kIdConfigurationCheck = 1000, kIdAccessInit, kIdAccessEnd, kIdGetErrorDetail, kIdGetAuthCapability, kIdLogin,
  kIdLogout, kIdGetDeviceInfo, kIdGetDeviceInfoDetail, kIdGetPrinterEncryptionSetting, kIdGetDevicePermanentSetting,
  kIdGetFileInfo, kIdGetMiddleServerSetting,
};

void SetDetail(LAPIAccess *access, const std::string &text) {
  LAPICopyTextToField(text.data(), text.size(), access->errorDetail, sizeof access->errorDetail);
}

// Wipes and releases a reply (always mutable data from the transport):
// replies can carry an AuthKey or a passphrase.
void ReleaseReply(CFDataRef reply) {
  if (!reply) return;
  if (CFDataGetLength(reply) > 0) {
    // The cast holds only while the transport returns mutable data; a constant CFData must not be
    // passed here.
    auto *m = const_cast<CFMutableDataRef>(reply);
    if (UInt8 *p = CFDataGetMutableBytePtr(m)) LAPIWipe(p, static_cast<size_t>(CFDataGetLength(reply)));
  }
  CFRelease(reply);
}

// The first text of an element of that name anywhere in the tree, or NULL
// when there is none (an element without text does not count).
bool FirstText(CFXMLTreeRef doc, CFStringRef name, std::string *text) {
  CFStringRef v = nullptr;
  getXmlValueFromTree(doc, name, 0, &v);
  if (!v) return false;
  *text = tessaro::ToUTF8(v);
  CFRelease(v);
  return true;
}

// mSendAndGetRes: hands the body to the transport and sorts out the reply.
SInt32 mSendAndGetRes(LAPIAccess *access, CFMutableDataRef body, const char *requestName, const char *operation,
                      CFDataRef *replyOut) {
  *replyOut = nullptr;
  if (!access || !access->transport) return kLAPIIllegalRequest;
  // Success with no reply is a valid outcome of this function. DecodeInto and LAPILogin turn it
  // into kLAPILinkAPIErr, while LAPILogout accepts it.
  if (!body) return kLAPISuccess;
  SOAPClient023 *client = access->transport->client;
  CFDataRef reply = client->sendMessage(body, requestName, true);
  if (!reply) return kLAPISuccess;  // no answer
  // An empty reply, unlike a null one, counts as a failed connection. The client's note, if there
  // is one, becomes the error detail.
  if (CFDataGetLength(reply) == 0) {
    ReleaseReply(reply);
    if (CFStringRef note = client->certPath()) SetDetail(access, tessaro::ToUTF8(note));
    return kLAPIInternetCannotConnect;
  }
  mDebugFile(reply, (std::string("reply_") + operation + ".xml").c_str());
  CFXMLTreeRef doc = CFXMLTreeCreateFromData(nullptr, reply, nullptr, kCFXMLParserNoOptions, kCFXMLNodeCurrentVersion);
  if (doc) {
    std::string detail;
    // One ErrorDetails element with text anywhere in the document makes the whole reply an error.
    // The reply is still handed out in that case, so the caller must release it on failure as
    // well.
    bool error = FirstText(doc, CFSTR("ErrorDetails"), &detail);
    CFRelease(doc);
    if (error) SetDetail(access, detail);
    *replyOut = reply;
    return error ? kLAPILinkAPIErr : kLAPISuccess;
  }
  // A reply that does not parse is searched as plain text, so that the device's error message is
  // not lost with it.
  std::string raw(reinterpret_cast<const char *>(CFDataGetBytePtr(reply)), static_cast<size_t>(CFDataGetLength(reply)));
  size_t open = raw.find("<ErrorDetails>");
  // 14 is the length of the opening tag. With the tag at 20 the text starts at 34, and a closing
  // tag at 40 gives a detail of 6 bytes. An empty detail does not count as an error.
  size_t close = open == std::string::npos ? open : raw.find("</ErrorDetails>", open + 14);
  // Only the two offsets are needed from here on, so the copy is wiped at once and the detail is
  // cut from the reply itself.
  LAPIWipe(raw.data(), raw.size());
  if (close != std::string::npos && close > open + 14) {
    std::string detail(reinterpret_cast<const char *>(CFDataGetBytePtr(reply)) + open + 14, close - open - 14);
    SetDetail(access, detail);
    ReleaseReply(reply);
    return kLAPILinkAPIErr;
  }
  *replyOut = reply;  // the decoder then refuses it
  return kLAPISuccess;
}

// The exchange step of one operation (the soap_ functions).
SInt32 Exchange(LAPIAccess *access, CFMutableDataRef body, const char *operation, CFDataRef *reply) {
  std::string requestName = std::string("AppReq") + operation;
  mDebugFile(body, (std::string("send_") + operation + ".xml").c_str());
  SInt32 code = mSendAndGetRes(access, body, requestName.c_str(), operation, reply);
  // The body belongs to this function from the call on: it is wiped and released whatever the
  // exchange returned, and callers must not touch it again.
  if (body) {
    LAPIWipe(CFDataGetMutableBytePtr(body), static_cast<size_t>(CFDataGetLength(body)));
    CFRelease(body);
  }
  return code;
}

// Steps 2 to 4 of every LAPIGet operation.
SInt32 DecodeInto(SInt32 code, CFDataRef reply, const char *root, SInt32 item, void *record) {
  // The reply is used up on each path, so callers never release it after this call. An error code
  // passes through unchanged, success without a reply becomes kLAPILinkAPIErr, and a reply the
  // decoder refuses becomes kLAPIIllegalRequest.
  if (code != kLAPISuccess) {
    ReleaseReply(reply);
    return code;
  }
  if (!reply) return kLAPILinkAPIErr;
  CFStringRef r = CFStringCreateWithCString(nullptr, root, kCFStringEncodingUTF8);
  SInt32 decoded = GetStructFromRes(reply, r, item, record);
  CFRelease(r);
  ReleaseReply(reply);
  return decoded == 0 ? kLAPISuccess : kLAPIIllegalRequest;
}

MyXMLObject *Builder(LAPIAccess *a) { return a->transport->builder; }

}  // namespace

// An operation missing from this table is refused for every version. LAPIAccessInit and
// LAPIAccessEnd must accept the same versions, or an access could be opened that is never
// released.
const LAPISupportRow LAPISupportTable[] = {
    {kIdConfigurationCheck, VERSION_3_0_LATER}, {kIdAccessInit, VERSION_3_0_LATER},
    {kIdAccessEnd, VERSION_3_0_LATER},          {kIdGetErrorDetail, VERSION_3_0_LATER},
    {kIdGetAuthCapability, VERSION_3_0_LATER},  {kIdLogin, VERSION_3_0_LATER},
    {kIdLogout, VERSION_3_0_LATER},             {kIdGetDeviceInfo, VERSION_3_0_LATER},
    {kIdGetDeviceInfoDetail, VERSION_3_0_LATER}, {kIdGetPrinterEncryptionSetting, VERSION_3_0_LATER},
    {kIdGetDevicePermanentSetting, VERSION_3_0_LATER}, {kIdGetFileInfo, VERSION_3_0_LATER},
    {kIdGetMiddleServerSetting, VERSION_3_1_LATER}, {0, nullptr},
};

SInt32 mCheckLAPIVersion(UInt32 identifier, double version) {
  // Only the first row of an identifier is looked at, so each needs a single row with its full
  // list. For kIdGetMiddleServerSetting and 3.0, the list offers 3.1, then ends, and the result is
  // 0.
  for (const LAPISupportRow *row = LAPISupportTable; row->identifier; ++row) {
    if (row->identifier != identifier) continue;
    for (const double *v = row->versions; *v != 0.0; ++v) {
      if (*v == version) return 1;
    }
    return 0;
  }
  return 0;
}

SInt32 LAPIConfigurationCheck(const char *address, LAPIConfiguration *configuration, double interfaceVersion,
                              double clientVersion) {
  // The client version must match exactly, whereas the interface version only has to be in the
  // table.
  if (clientVersion != kLAPIClientVersion || !mCheckLAPIVersion(kIdConfigurationCheck, interfaceVersion))
    return kLAPIVersionNotSupported;
  if (!configuration) return kLAPIUnknownErr;
  *configuration = {80, 0, 0};
  // The check starts from the defaults just set, so a device that names no port keeps 80 and
  // whatever the caller had in the record is lost.
  return soap_ConfigurationCheck(address, configuration, interfaceVersion);
}

LAPIAccess *LAPIAccessInit(const void *, const void *, const char *address, UInt16 port, UInt8 ssl, double version) {
  // A null result can mean an unsupported version, no memory or a client that could not be set up;
  // the caller cannot tell which. A returned access must be given to LAPIAccessEnd.
  if (!mCheckLAPIVersion(kIdAccessInit, version)) return nullptr;
  auto *access = static_cast<LAPIAccess *>(calloc(1, sizeof(LAPIAccess)));
  if (!access) {
    fputs("memFullErr\n", stdout);
    return nullptr;
  }
  access->version = version;
  SOAPClient023 *client = SOAPClient023::initWithServerName(address, port, ssl ? 1 : 0);
  if (!client) {
    free(access);
    return nullptr;
  }
  access->transport = new LAPITransport{nullptr, client, new MyXMLObject(version)};
  return access;
}

void LAPIAccessEnd(LAPIAccess *access) {
  if (!access || !mCheckLAPIVersion(kIdAccessEnd, access->version)) return;
  if (access->transport) {
    delete access->transport->builder;
    delete access->transport->client;
    delete access->transport;
  }
  // The wipe clears the transport pointer as well, so the parts it leads to have to be deleted
  // first.
  LAPIWipe(access, sizeof *access);
  free(access);
}

const char *LAPIGetErrorDetail(LAPIAccess *access) {
  if (!access || !mCheckLAPIVersion(kIdGetErrorDetail, access->version)) return nullptr;
  // This points into the access and ends with it. Successful operations do not clear the text, so
  // it is meaningful only right after a failure.
  return access->errorDetail;
}

SInt32 LAPIGetAuthCapability(LAPIAccess *access, LAPIAuthCapability *record) {
  // Zeroed before the other checks, so the record holds no old values even when the call is
  // refused.
  if (record) memset(record, 0, sizeof *record);
  if (!record || !access) return kLAPIUnknownErr;
  if (!mCheckLAPIVersion(kIdGetAuthCapability, access->version)) return kLAPIVersionNotSupported;
  CFDataRef reply = nullptr;
  SInt32 code = Exchange(access, Builder(access)->CreateXML_GetAuthCapability("AppReqGetAuthCapability"),
                         "GetAuthCapability", &reply);
  code = DecodeInto(code, reply, "m:AppResGetAuthCapability", -1, record);
  // LAPILogin reads this AuthType to choose its required argument. Until this has succeeded the
  // field is empty and the server is treated as an ordinary one.
  if (code == kLAPISuccess) {
    access->Public = record->Public;
    memcpy(access->AuthType, record->AuthType, sizeof access->AuthType);
  }
  return code;
}

SInt32 LAPILogin(LAPIAccess *access, const _OperatorInfo *operatorInfo, const char *language,
                 const _CustomSetting *customSetting) {
  if (!access) return kLAPIUnknownErr;
  // Version 3.0 logs in without these two arguments. As a "MiddleServer" needs the custom setting,
  // a login to one over 3.0 ends in kLAPIUnknownErr below.
  if (access->version <= 3.0) {
    language = nullptr;
    customSetting = nullptr;
  }
  bool middle = strcmp(access->AuthType, "MiddleServer") == 0;
  if ((!middle && !operatorInfo) || (middle && !customSetting)) return kLAPIUnknownErr;
  if (!mCheckLAPIVersion(kIdLogin, access->version)) return kLAPIVersionNotSupported;
  CFDataRef reply = nullptr;
  SInt32 code = Exchange(access, Builder(access)->CreateXML_Login("AppReqLogin", operatorInfo, customSetting, language),
                         "Login", &reply);
  if (reply) {
    CFXMLTreeRef doc = CFXMLTreeCreateFromData(nullptr, reply, nullptr, kCFXMLParserSkipWhitespace, 1);
    std::string key;
    // The key goes to the builder, which makes the bodies of the later requests. One longer than
    // 31 bytes is ignored, not shortened, since a cut key would be a different key.
    if (doc && FirstText(doc, CFSTR("AuthKey"), &key) && key.size() <= 31) Builder(access)->SetAuthKey(key.c_str());
    LAPIWipe(key.data(), key.size());
    if (doc) CFRelease(doc);
  }
  if (code == kLAPISuccess && !reply) code = kLAPILinkAPIErr;
  ReleaseReply(reply);
  return code;
}

SInt32 LAPILogout(LAPIAccess *access) {
  if (!access) return kLAPIUnknownErr;
  if (!mCheckLAPIVersion(kIdLogout, access->version)) return kLAPIVersionNotSupported;
  CFDataRef reply = nullptr;
  SInt32 code = Exchange(access, Builder(access)->CreateXML_Logout("AppReqLogout"), "Logout", &reply);
  // The reply is not decoded; only the code from the exchange counts, and a missing answer is no
  // error.
  ReleaseReply(reply);
  return code;
}

namespace {

// The request-item operations: item, availability, record, in that order.
template <class T, class Make>
SInt32 ItemOperation(LAPIAccess *access, UInt32 id, SInt32 item, SInt32 first, SInt32 last, T *record,
                     const char *operation, const char *root, Make make) {
  if (!access) return kLAPIUnknownErr;
  // Each operation accepts its own range of items: LAPIGetFileInfo takes 6 to 8, so 5 is refused
  // here with the record untouched.
  if (item < first || item > last) return kLAPIIllegalRequest;
  if (!mCheckLAPIVersion(id, access->version)) return kLAPIVersionNotSupported;
  if (!record) return kLAPIUnknownErr;
  memset(record, 0, sizeof *record);
  CFDataRef reply = nullptr;
  // The body is built only now, through make, so a refused call never creates one that would have
  // to be wiped and released.
  SInt32 code = Exchange(access, make(), operation, &reply);
  return DecodeInto(code, reply, root, item, record);
}

}  // namespace

SInt32 LAPIGetDeviceInfo(LAPIAccess *access, SInt32 reqItem, LAPIDeviceInfo *record) {
  return ItemOperation(access, kIdGetDeviceInfo, reqItem, 2, 2, record, "GetDeviceInfo", "m:AppResGetDeviceInfo",
                       [&] { return Builder(access)->CreateXML_GetDeviceInfo("AppReqGetDeviceInfo", reqItem); });
}

SInt32 LAPIGetDeviceInfoDetail(LAPIAccess *access, SInt32 reqItem, LAPIDeviceInfoDetail *record) {
  return ItemOperation(access, kIdGetDeviceInfoDetail, reqItem, 1, 1, record, "GetDeviceInfoDetail",
                       "m:AppResGetDeviceInfoDetail", [&] {
                         return Builder(access)->CreateXML_GetDeviceInfoDetail("AppReqGetDeviceInfoDetail", reqItem);
                       });
}

SInt32 LAPIGetDevicePermanentSetting(LAPIAccess *access, SInt32 reqItem, LAPIDevicePermanentSetting *record) {
  return ItemOperation(access, kIdGetDevicePermanentSetting, reqItem, 3, 5, record, "GetDevicePermanentSetting",
                       "m:AppResGetDevicePermanentSetting", [&] {
                         return Builder(access)->CreateXML_GetDevicePermanentSetting("AppReqGetDevicePermanentSetting",
                                                                                     reqItem);
                       });
}

SInt32 LAPIGetFileInfo(LAPIAccess *access, SInt32 reqItem, const _ObtainCondition *condition, LAPIFileInfo *record) {
  return ItemOperation(access, kIdGetFileInfo, reqItem, 6, 8, record, "GetFileInfo", "m:AppResGetFileInfo", [&] {
    return Builder(access)->CreateXML_GetFileInfo("AppReqGetFileInfo", reqItem, condition);
  });
}

SInt32 LAPIGetPrinterEncryptionSetting(LAPIAccess *access, LAPIPrinterEncryptionSetting *record) {
  if (!access) return kLAPIUnknownErr;
  if (!mCheckLAPIVersion(kIdGetPrinterEncryptionSetting, access->version)) return kLAPIVersionNotSupported;
  if (!record) return kLAPIUnknownErr;
  memset(record, 0, sizeof *record);
  CFDataRef reply = nullptr;
  SInt32 code = Exchange(access,
                         Builder(access)->CreateXML_GetPrinterEncryptionSetting("AppReqGetPrinterEncryptionSetting"),
                         "GetPrinterEncryptionSetting", &reply);
  // This operation has no request item, which the decoder is told with -1.
  return DecodeInto(code, reply, "m:AppResGetPrinterEncryptionSetting", -1, record);
}

SInt32 LAPIGetMiddleServerSetting(LAPIAccess *access, const char *language, _MiddleServerSetting *record) {
  if (!access) return kLAPIUnknownErr;
  // The table lists this operation for 3.1 only, so an access opened with 3.0 is turned away
  // before a body is built.
  if (!mCheckLAPIVersion(kIdGetMiddleServerSetting, access->version)) return kLAPIVersionNotSupported;
  if (!record) return kLAPIUnknownErr;
  memset(record, 0, sizeof *record);
  CFDataRef reply = nullptr;
  SInt32 code = Exchange(
      access, Builder(access)->CreateXML_GetMiddleServerSetting("AppReqGetMiddleServerSetting", language),
      "GetMiddleServerSetting", &reply);
  return DecodeInto(code, reply, "m:AppResGetMiddleServerSetting", -1, record);
}
