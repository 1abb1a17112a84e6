/*
 * Runs a TLS client session in steps set by its caller. The context first collects the I/O
 * functions, the connection and the peer name, and the first handshake call builds the OpenSSL
 * objects from them. Encrypted bytes then pass through a BIO that calls the caller's functions,
 * and the last status these gave is kept to explain a failure. Reads and writes are refused until
 * the handshake has finished. The calls share the context's state without a lock.
 */
#include "secure_transport.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <string>
#include <vector>

#include "certificates.h"
#include "cf_internal.h"
#include "openssl_handle.h"
#include "strict.h"

namespace {

constexpr OSStatus kParamErr = -50;

CFTypeID ContextTypeID() {
  static const CFTypeID id = cfimpl::RegisterType("SSLContext");
  return id;
}

}  // namespace

struct SSLContext : cfimpl::Object {
  SSLContext() : Object(ContextTypeID()) {}
  ~SSLContext() override { ERR_clear_error(); }
  SSLReadFunc readFunc = nullptr;
  SSLWriteFunc writeFunc = nullptr;
  SSLConnectionRef connection = nullptr;
  std::string peerName;
  std::vector<unsigned char> peerID;
  tsnet::SslCtxPtr ctx;
  // Null until the first handshake call. Once set, the peer name can no longer change.
  tsnet::SslPtr ssl;
  // The leaf the peer sent and the first verify error, kept by the verify
  // callback because OpenSSL drops the peer of a failed handshake.
  std::vector<std::vector<UInt8>> peerChain;
  int verifyError = X509_V_OK;
  // Status of the latest call to the caller's I/O functions. OpenSSL passes on only that the I/O
  // failed, so FromSslError takes the reason from here.
  OSStatus lastIoStatus = 0;
  bool closed = false;
};

namespace {

SSLContext *Ctx(SSLContextRef ref, const char *call) {
  auto *c = cfimpl::Cast<SSLContext>(ref, ContextTypeID());
  if (!c) TSStrictViolation(call, "not an SSL context");
  return c;
}

// Reserves one process-wide slot on first use. KeepPeer gets only OpenSSL's objects and finds its
// context through this slot.
int ContextIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The BIO's bytes go through the caller's functions.
int BioWrite(BIO *bio, const char *data, int len) {
  auto *c = static_cast<SSLContext *>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  size_t n = static_cast<size_t>(len);
  OSStatus st = c->writeFunc(c->connection, data, &n);
  c->lastIoStatus = st;
  // Partial progress counts as success: if 3 of 10 bytes went out before the function would block,
  // 3 is returned and OpenSSL comes back for the rest. The retry flag is set only when nothing
  // moved, and it is what turns the failure into errSSLWouldBlock.
  if (n > 0) return static_cast<int>(n);
  if (st == errSSLWouldBlock) BIO_set_retry_write(bio);
  return -1;
}

int BioRead(BIO *bio, char *data, int len) {
  auto *c = static_cast<SSLContext *>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  size_t n = static_cast<size_t>(len);
  OSStatus st = c->readFunc(c->connection, data, &n);
  c->lastIoStatus = st;
  if (n > 0) return static_cast<int>(n);
  if (st == errSSLWouldBlock) BIO_set_retry_read(bio);
  // Zero tells OpenSSL the stream has ended, while -1 without the retry flag is a hard error.
  if (st == errSSLClosedGraceful) return 0;
  return -1;
}

// OpenSSL flushes the BIO during the handshake and takes 0 as a failure, so flush has to report
// success although nothing is buffered here.
long BioCtrl(BIO *, int cmd, long, void *) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

// Built once and shared by all contexts. It is never freed, because live BIOs point to it.
BIO_METHOD *Method() {
  static BIO_METHOD *m = [] {
    BIO_METHOD *meth = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "secure transport io");
    BIO_meth_set_write(meth, BioWrite);
    BIO_meth_set_read(meth, BioRead);
    BIO_meth_set_ctrl(meth, BioCtrl);
    BIO_meth_set_create(meth, [](BIO *b) {
      // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
      BIO_set_init(b, 1);
      return 1;
    });
    return meth;
  }();
  return m;
}

// The first i2d_X509 call only measures and the second writes. It moves the pointer it is given,
// hence the separate w. The result is empty when encoding fails.
std::vector<UInt8> Der(X509 *x) {
  std::vector<UInt8> out;
  int len = i2d_X509(x, nullptr);
  if (len <= 0) return out;
  out.resize(static_cast<size_t>(len));
  unsigned char *w = out.data();
  i2d_X509(x, &w);
  return out;
}

// OpenSSL calls this several times during one verification. The first call stores the certificates
// the peer sent, or the leaf alone if that list is empty, and only the first error is kept.
// Returning ok unchanged leaves the verdict to OpenSSL.
int KeepPeer(int ok, X509_STORE_CTX *store) {
  SSL *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto *c = ssl ? static_cast<SSLContext *>(SSL_get_ex_data(ssl, ContextIndex())) : nullptr;
  if (c && c->peerChain.empty()) {
    if (STACK_OF(X509) *chain = X509_STORE_CTX_get0_untrusted(store)) {
      for (int i = 0; i < sk_X509_num(chain); ++i) c->peerChain.push_back(Der(sk_X509_value(chain, i)));
    }
    if (c->peerChain.empty()) {
      if (X509 *leaf = X509_STORE_CTX_get0_cert(store)) c->peerChain.push_back(Der(leaf));
    }
  }
  if (!ok && c && c->verifyError == X509_V_OK) c->verifyError = X509_STORE_CTX_get_error(store);
  return ok;
}

// Several OpenSSL errors share one status: a self-signed leaf and a missing issuer both read as an
// unknown root. Errors not listed become the general invalid-chain status.
OSStatus FromVerifyError(int e) {
  switch (e) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return errSSLCertExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return errSSLCertNotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return errSSLHostNameMismatch;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      return errSSLUnknownRootCert;
    default:
      return errSSLXCertChainInvalid;
  }
}

// May return false with ssl already set, so the caller has to reset it before another attempt.
bool Prepare(SSLContext *c) {
  c->ctx.reset(SSL_CTX_new(TLS_client_method()));
  if (!c->ctx) return false;
  SSL_CTX_set_min_proto_version(c->ctx.get(), TLS1_2_VERSION);
  tsnet::LoadTrustAnchors(SSL_CTX_get_cert_store(c->ctx.get()));
  SSL_CTX_set_verify(c->ctx.get(), SSL_VERIFY_PEER, KeepPeer);
  c->ssl.reset(SSL_new(c->ctx.get()));
  if (!c->ssl) return false;
  SSL_set_ex_data(c->ssl.get(), ContextIndex(), c);
  X509_VERIFY_PARAM *param = SSL_get0_param(c->ssl.get());
  // Allows "*.example.com" but not a wildcard within a label, such as "w*.example.com".
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  unsigned char ip[16];
  // Used only to tell an address from a name; the 16 bytes are room for IPv6. An address is
  // matched against the certificate's IP entries and sends no server name, since that TLS
  // extension carries host names only.
  if (inet_pton(AF_INET, c->peerName.c_str(), ip) == 1 || inet_pton(AF_INET6, c->peerName.c_str(), ip) == 1) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, c->peerName.c_str()) != 1) return false;
  } else {
    if (X509_VERIFY_PARAM_set1_host(param, c->peerName.c_str(), 0) != 1) return false;
    SSL_set_tlsext_host_name(c->ssl.get(), c->peerName.c_str());
  }
  BIO *bio = BIO_new(Method());
  if (!bio) return false;
  BIO_set_data(bio, c);
  // One BIO serves both directions, and the SSL takes over its only reference.
  SSL_set_bio(c->ssl.get(), bio, bio);
  SSL_set_connect_state(c->ssl.get());
  return true;
}

OSStatus FromSslError(SSLContext *c, int ret) {
  // Has to come before the error queue is cleared, because SSL_get_error looks at the queue to
  // pick its answer.
  int e = SSL_get_error(c->ssl.get(), ret);
  ERR_clear_error();
  switch (e) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      return errSSLWouldBlock;
    case SSL_ERROR_ZERO_RETURN:
      return errSSLClosedGraceful;
    case SSL_ERROR_SYSCALL:
      return c->lastIoStatus ? c->lastIoStatus : errSSLClosedNoNotify;
    default:
      return errSSLProtocol;
  }
}

}  // namespace

extern "C" {

SSLContextRef SSLCreateContext(CFAllocatorRef, SSLProtocolSide side, SSLConnectionType type) {
  if (side != kSSLClientSide || type != kSSLStreamType) return nullptr;
  return new SSLContext;
}

OSStatus SSLSetIOFuncs(SSLContextRef context, SSLReadFunc readFunc, SSLWriteFunc writeFunc) {
  SSLContext *c = Ctx(context, "SSLSetIOFuncs");
  if (!c || !readFunc || !writeFunc) return kParamErr;
  c->readFunc = readFunc;
  c->writeFunc = writeFunc;
  return 0;
}

OSStatus SSLSetConnection(SSLContextRef context, SSLConnectionRef connection) {
  SSLContext *c = Ctx(context, "SSLSetConnection");
  if (!c) return kParamErr;
  c->connection = connection;
  return 0;
}

OSStatus SSLSetPeerDomainName(SSLContextRef context, const char *peerName, size_t peerNameLen) {
  SSLContext *c = Ctx(context, "SSLSetPeerDomainName");
  // Prepare has already copied the name into the verify settings once ssl exists, so a later
  // change would have no effect and is refused.
  if (!c || c->ssl) return kParamErr;
  // The length is an upper bound: "abc" with its terminator and length 4 is stored as "abc". A
  // null name clears the stored one.
  c->peerName.assign(peerName ? peerName : "", peerName ? strnlen(peerName, peerNameLen) : 0);
  return 0;
}

OSStatus SSLSetPeerID(SSLContextRef context, const void *peerID, size_t peerIDLen) {
  SSLContext *c = Ctx(context, "SSLSetPeerID");
  if (!c || (!peerID && peerIDLen)) return kParamErr;
  const auto *p = static_cast<const unsigned char *>(peerID);
  c->peerID.assign(p, p + peerIDLen);
  return 0;
}

OSStatus SSLHandshake(SSLContextRef context) {
  SSLContext *c = Ctx(context, "SSLHandshake");
  if (!c || !c->readFunc || !c->writeFunc) return kParamErr;
  // Without a name to check, there is nothing to verify the peer against.
  if (c->peerName.empty()) return errSSLBadConfiguration;
  // Later calls after errSSLWouldBlock continue with the same SSL. A failed setup is dropped, so
  // that the next call starts afresh.
  if (!c->ssl && !Prepare(c)) {
    c->ssl.reset();
    ERR_clear_error();
    return errSSLInternal;
  }
  int ret = SSL_do_handshake(c->ssl.get());
  if (ret == 1) return 0;
  // Checked first, since OpenSSL itself would report a rejected certificate only as a general
  // protocol failure.
  if (c->verifyError != X509_V_OK) {
    ERR_clear_error();
    return FromVerifyError(c->verifyError);
  }
  return FromSslError(c, ret);
}

OSStatus SSLWrite(SSLContextRef context, const void *data, size_t dataLength, size_t *processed) {
  SSLContext *c = Ctx(context, "SSLWrite");
  if (processed) *processed = 0;
  if (!c || !processed || (!data && dataLength)) return kParamErr;
  if (!c->ssl || !SSL_is_init_finished(c->ssl.get())) return errSSLProtocol;
  const char *p = static_cast<const char *>(data);
  // Goes on until all is written or a call fails. On errSSLWouldBlock, processed says how much was
  // taken, and the caller has to continue with the same data from there.
  while (*processed < dataLength) {
    size_t chunk = dataLength - *processed;
    // SSL_write takes an int, so data is cut into pieces of at most 1 GiB: 2.5 GiB goes out as 1,
    // 1 and 0.5.
    if (chunk > 1 << 30) chunk = 1 << 30;
    int ret = SSL_write(c->ssl.get(), p + *processed, static_cast<int>(chunk));
    if (ret <= 0) return FromSslError(c, ret);
    *processed += static_cast<size_t>(ret);
  }
  return 0;
}

OSStatus SSLRead(SSLContextRef context, void *data, size_t dataLength, size_t *processed) {
  SSLContext *c = Ctx(context, "SSLRead");
  if (processed) *processed = 0;
  if (!c || !processed || !data) return kParamErr;
  if (!c->ssl || !SSL_is_init_finished(c->ssl.get())) return errSSLProtocol;
  if (dataLength == 0) return 0;
  size_t chunk = dataLength > 1 << 30 ? 1 << 30 : dataLength;
  // Reads once, so a success may bring fewer bytes than were asked for.
  int ret = SSL_read(c->ssl.get(), data, static_cast<int>(chunk));
  if (ret <= 0) return FromSslError(c, ret);
  *processed = static_cast<size_t>(ret);
  return 0;
}

OSStatus SSLClose(SSLContextRef context) {
  SSLContext *c = Ctx(context, "SSLClose");
  if (!c) return kParamErr;
  // Sends the closing alert without waiting for the peer's. The closed flag keeps a second
  // SSLClose from calling SSL_shutdown again, which would try to read the peer's answer.
  if (c->ssl && !c->closed && SSL_is_init_finished(c->ssl.get())) SSL_shutdown(c->ssl.get());
  c->closed = true;
  ERR_clear_error();
  return 0;
}

OSStatus SSLCopyPeerCertificates(SSLContextRef context, CFArrayRef *certs) {
  SSLContext *c = Ctx(context, "SSLCopyPeerCertificates");
  if (!c || !certs) return kParamErr;
  *certs = nullptr;
  std::vector<std::vector<UInt8>> chain = c->peerChain;
  // Falls back to the session's own list when the verify callback stored nothing.
  if (chain.empty() && c->ssl) {
    if (STACK_OF(X509) *sk = SSL_get_peer_cert_chain(c->ssl.get())) {
      for (int i = 0; i < sk_X509_num(sk); ++i) chain.push_back(Der(sk_X509_value(sk, i)));
    }
  }
  if (chain.empty()) return kParamErr;
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (const auto &der : chain) {
    CFDataRef d = CFDataCreate(nullptr, der.data(), static_cast<CFIndex>(der.size()));
    // An entry that cannot be turned into a certificate is left out, so the array can be shorter
    // than the chain.
    if (SecCertificateRef cert = SecCertificateCreateWithData(nullptr, d)) {
      CFArrayAppendValue(out, cert);
      // The array's callbacks retain what is added, so the local reference is given up here.
      CFRelease(cert);
    }
    CFRelease(d);
  }
  *certs = out;
  return 0;
}

}  // extern "C"
