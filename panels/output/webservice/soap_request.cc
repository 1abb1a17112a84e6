/*
 * Builds the web service's SOAP requests as XML text in CFMutableData buffers. A CreateXML_ method
 * opens the envelope through Begin, adds the elements of its operation and closes through Finish,
 * which must get the same message name or the tags do not match. The text passes through
 * appendXMLData, which escapes values but writes element names as given. Between requests the
 * object keeps the header credentials, the AuthKey and its own copies of the operator strings, so
 * what SetAuthKey, SetUserName or an earlier login stored shapes later messages.
 */
#include "soap_request.h"

#include <openssl/crypto.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "reply_decoder.h"

void LAPIWipe(void *p, size_t size) {
  if (p && size) OPENSSL_cleanse(p, size);
}

// The length has to be taken before the wipe, which zeroes the text. Only the bytes up to the
// terminator are wiped, not any spare room behind it.
void LAPIFreeSecret(char *s) {
  if (!s) return;
  LAPIWipe(s, strlen(s));
  free(s);
}

// Works on one input character at a time and never rereads its output, so the ampersand of an
// entity just written is not escaped again. Text that is already escaped does get a second layer.
// Null gives an empty string.
std::string LAPIEscapeXML(const char *text) {
  std::string out;
  for (const char *p = text ? text : ""; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += *p;
    }
  }
  return out;
}

namespace {

void Append(CFMutableDataRef data, const std::string &s) {
  CFDataAppendBytes(data, reinterpret_cast<const UInt8 *>(s.data()), static_cast<CFIndex>(s.size()));
}

// The whole field is cleared first, so a shorter new value leaves no tail of the old one and null
// leaves the field empty. Because of that order, text must not point into field.
void CopyField(const char *text, char *field, size_t size) {
  LAPIWipe(field, size);
  if (text) LAPICopyTextToField(text, strlen(text), field, size);
}

// An unknown type gives null, which makes Common_OperatorInfo leave the UserType element out.
const char *UserTypeName(SInt32 t) {
  switch (t) {
    case 0: return "Admin";
    case 1: return "User";
    case 2: return "Public";
    case 3: return "BoxAdmin";
    default: return nullptr;
  }
}

const char *RequestItemName(SInt32 item) {
  static const char *const names[] = {"System", "Option", "Authentication", "Print",
                                      "HeaderFooter", "TintBlack", "Stamp", "IccProfile"};
  // Items count from 1: 1 gives "System" and 8 gives "IccProfile". Anything outside that range
  // gives "", so the request carries an empty RequestItem element instead of none.
  return item >= 1 && item <= 8 ? names[item - 1] : "";
}

}  // namespace

// User type 2 is "Public", the same default that a login without operator data restores.
MyXMLObject::MyXMLObject(double version) : LAPIVersion(version) { mOperatorInfo.userType = 2; }

MyXMLObject::~MyXMLObject() {
  FreeOperatorStrings();
  LAPIWipe(mAuthKey, sizeof mAuthKey);
  LAPIWipe(mUserName, sizeof mUserName);
  LAPIWipe(mPassword, sizeof mPassword);
}

// The slot owns a strdup copy although its type is const, hence the cast. The old copy is freed
// before the new one is made, so value must not be the pointer already held in the slot.
void MyXMLObject::ReplaceString(const char **slot, const char *value) {
  LAPIFreeSecret(const_cast<char *>(*slot));
  *slot = value ? strdup(value) : nullptr;
}

// Each pointer is set to null after its free, so a login, a logout and the destructor can call
// this in any order without freeing a string twice.
void MyXMLObject::FreeOperatorStrings() {
  for (const char **slot : {&mOperatorInfo.userName, &mOperatorInfo.password, &mOperatorInfo.trackName,
                            &mOperatorInfo.trackPassword, &mOperatorInfo.directServerName}) {
    LAPIFreeSecret(const_cast<char *>(*slot));
    *slot = nullptr;
  }
}

// Which arguments are null selects the shape: key and value write a whole element ("Major", "3"
// gives Major with the text 3), key alone opens one, keyEnd alone closes one, and other
// combinations write nothing. A null value therefore means "open", so callers with no text must
// pass "". An opening key may carry attributes; its keyEnd must then be the bare name. intent
// counts the open elements and is back at its old value after a complete message.
void MyXMLObject::appendXMLData(CFMutableDataRef data, const char *key, const char *value, const char *keyEnd) {
  if (!data) return;
  if (key && value && !keyEnd) {
    std::string name = key;
    Append(data, "<" + name + ">" + LAPIEscapeXML(value) + "</" + name + ">");
  } else if (key && !value && !keyEnd) {
    ++intent;
    Append(data, "<" + std::string(key) + ">");
  } else if (!key && !value && keyEnd) {
    --intent;
    Append(data, "</" + std::string(keyEnd) + ">");
  }
}

void MyXMLObject::Common_Header(CFMutableDataRef data) {
  appendXMLData(data, "e:Header", nullptr, nullptr);
  appendXMLData(data, "mh31:AppReqHeader xmlns:mh31=\"" kLAPIHeaderNamespaceURI "\"", nullptr, nullptr);
  appendXMLData(data, "ApplicationID", "0", nullptr);
  appendXMLData(data, "Version", nullptr, nullptr);
  // Rounded, so that 3.1 gives 1 although 0.1 has no exact binary form.
  long major = static_cast<long>(std::floor(LAPIVersion));
  // The small addition matters for a version such as 2.3: 2.3 - 2 times 10 comes out just under 3,
  // and floor alone would give 2. Only the first decimal survives, so 3.25 gives minor 2.
  long minor = static_cast<long>(std::floor((LAPIVersion - static_cast<double>(major)) * 10.0 + 1e-6));
  appendXMLData(data, "Major", std::to_string(major).c_str(), nullptr);
  appendXMLData(data, "Minor", std::to_string(minor).c_str(), nullptr);
  appendXMLData(data, nullptr, nullptr, "Version");
  // The number is written before it is raised, so the first header of an object carries 1 and the
  // next one 2.
  appendXMLData(data, "AppManagementID", std::to_string(AppManagementID).c_str(), nullptr);
  ++AppManagementID;
  // Credentials go out as a pair: if either field is empty, neither element is written.
  if (mUserName[0] && mPassword[0]) {
    appendXMLData(data, "UserName", mUserName, nullptr);
    appendXMLData(data, "Password", mPassword, nullptr);
  }
  appendXMLData(data, nullptr, nullptr, "mh31:AppReqHeader");
  appendXMLData(data, nullptr, nullptr, "e:Header");
}

// setting is a sum of the kOperator bits, and the elements appear in the fixed order below
// whatever the mask. A selected string that is null is written as an empty element, because a null
// value would open an element that nothing closes.
void MyXMLObject::Common_OperatorInfo(CFMutableDataRef data, UInt32 setting) {
  const _OperatorInfo &op = mOperatorInfo;
  appendXMLData(data, "OperatorInfo", nullptr, nullptr);
  if (setting & kOperatorUserType) {
    if (const char *t = UserTypeName(op.userType)) appendXMLData(data, "UserType", t, nullptr);
  }
  if (setting & kOperatorUserName) appendXMLData(data, "UserName", op.userName ? op.userName : "", nullptr);
  if (setting & kOperatorPassword) appendXMLData(data, "Password", op.password ? op.password : "", nullptr);
  if (setting & kOperatorTrackName) appendXMLData(data, "TrackName", op.trackName ? op.trackName : "", nullptr);
  if (setting & kOperatorTrackPassword)
    appendXMLData(data, "TrackPassword", op.trackPassword ? op.trackPassword : "", nullptr);
  if (setting & kOperatorServerIndex) appendXMLData(data, "ServerIndex", std::to_string(op.serverIndex).c_str(), nullptr);
  if (setting & kOperatorDirectServerName)
    appendXMLData(data, "DirectServerName", op.directServerName ? op.directServerName : "", nullptr);
  if (setting & kOperatorAuthKey) appendXMLData(data, "AuthKey", mAuthKey, nullptr);
  appendXMLData(data, nullptr, nullptr, "OperatorInfo");
}

void MyXMLObject::Common_ReqItem(CFMutableDataRef data, SInt32 reqItem) {
  appendXMLData(data, "RequestItem", RequestItemName(reqItem), nullptr);
}

void MyXMLObject::SetAuthKey(const char *authKey) { CopyField(authKey, mAuthKey, sizeof mAuthKey); }

void MyXMLObject::SetUserName(const char *userName, const char *password) {
  CopyField(userName, mUserName, sizeof mUserName);
  CopyField(password, mPassword, sizeof mPassword);
}

// Part 0 writes everything up to the opened message element, and part 1 closes the same elements
// in reverse order. The namespace attribute belongs to the opening tag only, so element is kept
// without it for the closing one.
void MyXMLObject::CreateXMLReq(CFMutableDataRef data, const char *message, SInt32 part) {
  if (!data || !message) return;
  std::string element = std::string("ms31:") + message;
  if (part == 0) {
    appendXMLData(data, "e:Envelope xmlns:e=\"" kLAPISoapEnvelopeURI "\" e:encodingStyle=\"" kLAPISoapEncodingURI "\"",
                  nullptr, nullptr);
    Common_Header(data);
    appendXMLData(data, "e:Body", nullptr, nullptr);
    appendXMLData(data, (element + " xmlns:ms31=\"" kLAPIServiceNamespaceURI "\"").c_str(), nullptr, nullptr);
  } else if (part == 1) {
    appendXMLData(data, nullptr, nullptr, element.c_str());
    appendXMLData(data, nullptr, nullptr, "e:Body");
    appendXMLData(data, nullptr, nullptr, "e:Envelope");
  }
}

// Capacity 0 gives a buffer that grows without a fixed limit. A null message is turned away before
// the header is written, so it uses up no AppManagementID.
CFMutableDataRef MyXMLObject::Begin(const char *message) {
  if (!message) return nullptr;
  CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
  if (data) CreateXMLReq(data, message, 0);
  return data;
}

// Hands back the buffer it was given, still owned by the caller, so a request method can end in a
// single return.
CFMutableDataRef MyXMLObject::Finish(CFMutableDataRef data, const char *message) {
  CreateXMLReq(data, message, 1);
  return data;
}

CFMutableDataRef MyXMLObject::CreateXML_GetAuthCapability(const char *message) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  Common_OperatorInfo(d, kOperatorUserType);
  appendXMLData(d, "TimeOut", "10", nullptr);
  return Finish(d, message);
}

CFMutableDataRef MyXMLObject::CreateXML_GetMiddleServerSetting(const char *message, const char *language) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  appendXMLData(d, "Language", language ? language : "", nullptr);
  appendXMLData(d, "TimeOut", "10", nullptr);
  return Finish(d, message);
}

CFMutableDataRef MyXMLObject::CreateXML_Login(const char *message, const _OperatorInfo *op, const _CustomSetting *,
                                              const char *language) {
  // Strings are merged: a null one in op keeps the copy from an earlier login, while the user type
  // and server index are always overwritten. Without op everything falls back to a public user.
  // The new state stays even if no buffer can be made afterwards.
  if (op) {
    mOperatorInfo.userType = op->userType;
    mOperatorInfo.serverIndex = op->serverIndex;
    if (op->userName) ReplaceString(&mOperatorInfo.userName, op->userName);
    if (op->password) ReplaceString(&mOperatorInfo.password, op->password);
    if (op->trackName) ReplaceString(&mOperatorInfo.trackName, op->trackName);
    if (op->trackPassword) ReplaceString(&mOperatorInfo.trackPassword, op->trackPassword);
    if (op->directServerName) ReplaceString(&mOperatorInfo.directServerName, op->directServerName);
  } else {
    FreeOperatorStrings();
    mOperatorInfo.userType = 2;
    mOperatorInfo.serverIndex = 0;
  }
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  // 63 is 1 + 2 + 4 + 8 + 16 + 32, the fields from user type to server index; the direct server
  // name (64) and the AuthKey (128) are not sent.
  Common_OperatorInfo(d, 63);
  appendXMLData(d, "TimeOut", "10", nullptr);
  if (language) appendXMLData(d, "Language", language, nullptr);
  return Finish(d, message);
}

// The session is named by the AuthKey alone. The operator strings are dropped once the request is
// written, but the AuthKey and user type stay in the object; with a null message nothing is
// dropped.
CFMutableDataRef MyXMLObject::CreateXML_Logout(const char *message) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  Common_OperatorInfo(d, kOperatorAuthKey);
  Finish(d, message);
  FreeOperatorStrings();
  return d;
}

CFMutableDataRef MyXMLObject::CreateXML_GetDeviceInfo(const char *message, SInt32 reqItem) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  Common_OperatorInfo(d, kOperatorAuthKey);
  Common_ReqItem(d, reqItem);
  return Finish(d, message);
}

// Same body as GetDeviceInfo; only the message element's name differs.
CFMutableDataRef MyXMLObject::CreateXML_GetDeviceInfoDetail(const char *message, SInt32 reqItem) {
  return CreateXML_GetDeviceInfo(message, reqItem);
}

CFMutableDataRef MyXMLObject::CreateXML_GetDevicePermanentSetting(const char *message, SInt32 reqItem) {
  return CreateXML_GetDeviceInfo(message, reqItem);
}

CFMutableDataRef MyXMLObject::CreateXML_GetPrinterEncryptionSetting(const char *message) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  Common_OperatorInfo(d, kOperatorAuthKey);
  return Finish(d, message);
}

CFMutableDataRef MyXMLObject::CreateXML_GetFileInfo(const char *message, SInt32 reqItem,
                                                    const _ObtainCondition *condition) {
  CFMutableDataRef d = Begin(message);
  if (!d) return nullptr;
  Common_OperatorInfo(d, kOperatorAuthKey);
  Common_ReqItem(d, reqItem);
  appendXMLData(d, "ObtainCondition", nullptr, nullptr);
  // Type 0 asks for a range by start and length, type 1 for a single number. A null condition or
  // another type leaves ObtainCondition present but empty.
  if (condition && condition->type == 0) {
    appendXMLData(d, "Type", "OffsetList", nullptr);
    appendXMLData(d, "OffsetRange", nullptr, nullptr);
    appendXMLData(d, "Start", std::to_string(static_cast<SInt32>(condition->offsetRange.start)).c_str(), nullptr);
    appendXMLData(d, "Length", std::to_string(static_cast<SInt32>(condition->offsetRange.length)).c_str(), nullptr);
    appendXMLData(d, nullptr, nullptr, "OffsetRange");
  } else if (condition && condition->type == 1) {
    appendXMLData(d, "Type", "SpecifedNo", nullptr);
    appendXMLData(d, "SpecifedNo", std::to_string(static_cast<SInt32>(condition->specifiedNo)).c_str(), nullptr);
  }
  appendXMLData(d, nullptr, nullptr, "ObtainCondition");
  return Finish(d, message);
}
