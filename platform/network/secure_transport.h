// Secure Transport stand-in on OpenSSL: a TLS client whose bytes travel
// through the caller's own read and write functions (a BIO over them).
//
// The peer is always verified against the trust anchors (certificates.h),
// with the peer domain name checked as a host name, or as an IP address when
// it is one. After a failed handshake the peer's certificate and the verify
// error are kept, so the caller can tell an expired, a not yet valid and an
// untrusted certificate apart and look at the certificate.
#pragma once

#include <cstddef>

#include "cf.h"

extern "C" {

typedef struct SSLContext *SSLContextRef;
typedef const void *SSLConnectionRef;
typedef OSStatus (*SSLReadFunc)(SSLConnectionRef connection, void *data, size_t *dataLength);
typedef OSStatus (*SSLWriteFunc)(SSLConnectionRef connection, const void *data,
                                 size_t *dataLength);

typedef enum { kSSLServerSide = 0, kSSLClientSide = 1 } SSLProtocolSide;
typedef enum { kSSLStreamType = 0, kSSLDatagramType = 1 } SSLConnectionType;

enum {
  errSSLProtocol = -9800,
  errSSLNegotiation = -9801,
  errSSLFatalAlert = -9802,
  errSSLWouldBlock = -9803,
  errSSLSessionNotFound = -9804,
  errSSLClosedGraceful = -9805,
  errSSLClosedAbort = -9806,
  errSSLXCertChainInvalid = -9807,
  errSSLBadCert = -9808,
  errSSLCrypto = -9809,
  errSSLInternal = -9810,
  errSSLUnknownRootCert = -9812,
  errSSLNoRootCert = -9813,
  errSSLCertExpired = -9814,
  errSSLCertNotYetValid = -9815,
  errSSLClosedNoNotify = -9816,
  errSSLBadConfiguration = -9848,
  errSSLHostNameMismatch = -9843,
};

// Client side and stream type only; NULL otherwise. Release with CFRelease.
SSLContextRef SSLCreateContext(CFAllocatorRef alloc, SSLProtocolSide protocolSide,
                               SSLConnectionType connectionType);
OSStatus SSLSetIOFuncs(SSLContextRef context, SSLReadFunc readFunc, SSLWriteFunc writeFunc);
OSStatus SSLSetConnection(SSLContextRef context, SSLConnectionRef connection);
OSStatus SSLSetPeerDomainName(SSLContextRef context, const char *peerName, size_t peerNameLen);
// Kept for the caller; sessions are not resumed.
OSStatus SSLSetPeerID(SSLContextRef context, const void *peerID, size_t peerIDLen);
// 0 when done, errSSLWouldBlock to be called again, else the failure.
OSStatus SSLHandshake(SSLContextRef context);
OSStatus SSLWrite(SSLContextRef context, const void *data, size_t dataLength, size_t *processed);
OSStatus SSLRead(SSLContextRef context, void *data, size_t dataLength, size_t *processed);
OSStatus SSLClose(SSLContextRef context);
// The peer's certificates, leaf first, as SecCertificates (new array), also
// after a failed handshake; -50 when there are none.
OSStatus SSLCopyPeerCertificates(SSLContextRef context, CFArrayRef *certs);

}  // extern "C"
