// The transport of one access: a SOAP request to the printer over HTTP (the
// CFNetwork stream) or HTTPS (the TLS client on a socket of its own, with
// the certificate checks and notes the caller shows), and its reply body.
#pragma once

#include <netinet/in.h>
#include <time.h>

#include <atomic>
#include <string>

#include "cf.h"
#include "cfnetwork.h"
#include "secure_transport.h"

class SOAPClient023 {
 public:
  // initWithServerName:PortNo:SSL: NULL when the address is empty, longer
  // than its field or not a host name or dotted address, or when no URL
  // can be formed.
  static SOAPClient023 *initWithServerName(const char *address, SInt64 port, UInt8 ssl);
  ~SOAPClient023();  // dealloc
  SOAPClient023(const SOAPClient023 &) = delete;
  SOAPClient023 &operator=(const SOAPClient023 &) = delete;

  // The reply body (caller releases); NULL when the device gave no answer
  // (or a cut one); empty data when an HTTPS exchange failed.
  CFDataRef sendMessage(CFDataRef message, const char *requestName, Boolean waitForReply);
  CFDataRef sendMessageSSL(CFDataRef message, const char *requestName, Boolean waitForReply);
  // The certificate note of the last HTTPS exchange (borrowed) or NULL.
  CFStringRef certPath() const { return mCertPath; }
  // 1 when the first certificate is one of the trust anchors, byte for byte.
  SInt32 IsEntryX509(CFArrayRef certificates);
  // 0 when the device's host name was learned from the certificate.
  SInt32 mMakeHostName(size_t length, const UInt8 *bytes);

  const char *ipAddress() const { return mIPAddress; }
  const char *hostname() const { return mHostname; }

 private:
  SOAPClient023() = default;
  CFHTTPMessageRef MakeRequest(CFDataRef message, const char *requestName, bool tls);
  void SetNote(CFStringRef note);

  CFURLRef mURL = nullptr;
  char mIPAddress[32] = {};
  char mHostname[64] = {};
  SInt64 mPortNo = 0;
  UInt8 mSSL = 0;
  SInt32 mOsVersion = 0;
  uintptr_t clHand = 0;
  SInt32 mX509entryF = 0;
  CFStringRef mCertPath = nullptr;
};

// What the TLS client reads and writes through: the socket and the end of
// the exchange, after which every read and write fails.
struct SOAPConnection {
  int socket = -1;
  SInt64 deadlineMs = 0;  // monotonic
};
struct SOAPPeerRecord {
  UInt32 address;  // network order
  UInt16 port;     // network order
};

// 0, or -36 when the name does not resolve, the port is not 1..65535 or no
// connection is made within the connect limit.
OSStatus MakeServerConnection(const char *host, SInt64 port, int *socketOut, SOAPPeerRecord *peer);
OSStatus SocketRead(SSLConnectionRef connection, void *data, size_t *dataLength);
OSStatus SocketWrite(SSLConnectionRef connection, const void *data, size_t *dataLength);
void clientCB(CFReadStreamRef stream, CFStreamEventType type, void *info);
extern std::atomic<int> gResponseF;

uintptr_t clStartup(void);
// The first common name of the certificate's subject (the device's own
// name; its issuer's for a self-signed certificate is the same).
OSStatus _getCertCommonName(uintptr_t clHandle, size_t length, const UInt8 *bytes, char *buffer, size_t *bufferLength);
// 0 and the broken-down time for a 13- or 15-character X.509 time, else 1.
int appTimeStringToTm(const char *text, unsigned length, struct tm *out);

// The reply body of a raw HTTP/1.1 response (Content-Length, chunked or up
// to the end); false when the head never ends or the body is cut short.
bool SOAPHTTPReplyBody(const std::string &raw, std::string *body);
