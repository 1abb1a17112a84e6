// Owners of the OpenSSL handles the network stand-in holds.
#pragma once

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

namespace tsnet {

// Drops one reference. An SSL made from the context holds its own, so the two may be released in
// either order.
struct SslCtxFree {
  void operator()(SSL_CTX *p) const { SSL_CTX_free(p); }
};
// Also frees the BIOs given to SSL_set_bio, so such a BIO must not stay in a BioPtr as well.
struct SslFree {
  void operator()(SSL *p) const { SSL_free(p); }
};
struct X509Free {
  void operator()(X509 *p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO *p) const { BIO_free(p); }
};
struct BioMethodFree {
  void operator()(BIO_METHOD *p) const { BIO_meth_free(p); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using BioMethodPtr = std::unique_ptr<BIO_METHOD, BioMethodFree>;

}  // namespace tsnet
