// Certificates and trust anchors of the network stand-in, on OpenSSL.
//
// The trust anchors are the system's PEM bundle
// ("<sysroot>/etc/ssl/certs/ca-certificates.crt") plus every PEM file in the
// driver's trust-anchor folder (paths.h), where trusted device certificates
// are installed. Tests put their own anchors under TESSARO_SYSROOT.
#pragma once

#include "cf.h"

extern "C" {

typedef const struct __SecCertificate *SecCertificateRef;

CFTypeID SecCertificateGetTypeID(void);
// NULL when the bytes are not one DER X.509 certificate.
SecCertificateRef SecCertificateCreateWithData(CFAllocatorRef allocator, CFDataRef data);
// The DER bytes (new data, caller releases).
CFDataRef SecCertificateCopyData(SecCertificateRef certificate);

// Every trust anchor as a SecCertificate (new array, caller releases).
// 0, or -50 for a NULL pointer. Unreadable files add nothing.
OSStatus SecTrustCopyAnchorCertificates(CFArrayRef *anchors);

// The first common name of a DER certificate's subject (issuer false) or
// issuer (issuer true), as UTF-8 cut at a character boundary to fit
// `size` bytes with its NUL. 0, -50 for bad arguments, -2 when the
// certificate does not parse or has no common name.
OSStatus TSCertificateGetCommonName(const UInt8 *der, size_t length, Boolean issuer, char *buffer,
                                    size_t size, size_t *nameLength);

}  // extern "C"

#ifdef __cplusplus
#include <string>
#include <openssl/x509_vfy.h>
namespace tsnet {
// Path of the system bundle and of the driver's anchor folder.
std::string SystemAnchorBundlePath();
std::string DriverAnchorFolderPath();
// Adds every anchor to the store; returns how many were added.
int LoadTrustAnchors(X509_STORE *store);
}  // namespace tsnet
#endif
