/*
 * Holds certificates as DER bytes in reference-counted objects and gathers the trust anchors from
 * PEM files. AllAnchors feeds two users: LoadTrustAnchors fills an OpenSSL store with the parsed
 * certificates, and SecTrustCopyAnchorCertificates encodes them back to DER for an array. Nothing
 * is cached, so each of those calls reads the files again and sees anchors added since the last
 * one. OpenSSL keeps failures in a per-thread queue, which is cleared after expected ones so that
 * later calls do not report them.
 */
#include "certificates.h"

#include <dirent.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cf_internal.h"
#include "openssl_handle.h"
#include "paths.h"
#include "strict.h"

namespace {

CFTypeID CertificateTypeID() {
  // The static local registers the type once, on first use.
  static const CFTypeID id = cfimpl::RegisterType("SecCertificate");
  return id;
}

constexpr OSStatus kParamErr = -50;
// 4,194,304 bytes. A larger file is skipped whole, not cut.
constexpr size_t kMaxAnchorFile = 4 << 20;

// Every certificate of one PEM file.
std::vector<tsnet::X509Ptr> ReadPemFile(const std::string &path) {
  std::vector<tsnet::X509Ptr> out;
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return out;
  if (fseek(f, 0, SEEK_END) == 0 && ftell(f) > static_cast<long>(kMaxAnchorFile)) {
    fclose(f);
    return out;
  }
  rewind(f);
  while (X509 *x = PEM_read_X509(f, nullptr, nullptr, nullptr)) out.emplace_back(x);
  // The loop above ends on a failed read, even at a normal end of file, and that leaves an error
  // queued. Certificates read before a damaged block are kept.
  ERR_clear_error();
  fclose(f);
  return out;
}

std::vector<tsnet::X509Ptr> AllAnchors() {
  std::vector<tsnet::X509Ptr> all = ReadPemFile(tsnet::SystemAnchorBundlePath());
  std::string folder = tsnet::DriverAnchorFolderPath();
  if (DIR *d = opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      // Needing more than four characters leaves out a file named just ".pem".
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pem") == 0) names.push_back(n);
    }
    closedir(d);
    // readdir promises no order, so sorting keeps the anchor order the same from run to run,
    // always after the system bundle.
    std::sort(names.begin(), names.end());
    for (const auto &n : names) {
      for (auto &x : ReadPemFile(folder + "/" + n)) all.push_back(std::move(x));
    }
  }
  return all;
}

}  // namespace

struct __SecCertificate : cfimpl::Object {
  __SecCertificate() : Object(CertificateTypeID()) {}
  std::vector<UInt8> der;
  bool Equal(const Object &other) const override {
    // The cast does not check the type, so other must already be known to be a certificate.
    return der == static_cast<const __SecCertificate &>(other).der;
  }
};

namespace tsnet {

std::string SystemAnchorBundlePath() { return TessaroSystemPath("/etc/ssl/certs/ca-certificates.crt"); }
std::string DriverAnchorFolderPath() { return TessaroTrustAnchorsFolderPath(); }

int LoadTrustAnchors(X509_STORE *store) {
  int n = 0;
  for (auto &x : AllAnchors()) {
    // The store takes its own reference, so x can be freed after the loop step. Certificates the
    // store refuses are not counted.
    if (X509_STORE_add_cert(store, x.get()) == 1) ++n;
  }
  ERR_clear_error();
  return n;
}

}  // namespace tsnet

extern "C" {

CFTypeID SecCertificateGetTypeID(void) { return CertificateTypeID(); }

SecCertificateRef SecCertificateCreateWithData(CFAllocatorRef, CFDataRef data) {
  if (!data) {
    TSStrictViolation("SecCertificateCreateWithData", "NULL data");
    return nullptr;
  }
  const UInt8 *p = CFDataGetBytePtr(data);
  CFIndex n = CFDataGetLength(data);
  const unsigned char *q = p;
  tsnet::X509Ptr x(d2i_X509(nullptr, &q, n));
  // d2i_X509 moves q past what it parsed. A 900-byte certificate followed by one stray byte stops
  // at p + 900 instead of p + 901 and is refused.
  if (!x || q != p + n) {
    ERR_clear_error();
    return nullptr;
  }
  auto *c = new __SecCertificate;
  c->der.assign(p, p + n);
  return c;
}

CFDataRef SecCertificateCopyData(SecCertificateRef certificate) {
  auto *c = cfimpl::Cast<__SecCertificate>(certificate, CertificateTypeID());
  if (!c) {
    TSStrictViolation("SecCertificateCopyData", "not a certificate");
    return nullptr;
  }
  return CFDataCreate(nullptr, c->der.data(), static_cast<CFIndex>(c->der.size()));
}

OSStatus SecTrustCopyAnchorCertificates(CFArrayRef *anchors) {
  if (!anchors) return kParamErr;
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (auto &x : AllAnchors()) {
    // With a null output this call only measures; the second one writes.
    int len = i2d_X509(x.get(), nullptr);
    if (len <= 0) continue;
    auto *c = new __SecCertificate;
    c->der.resize(static_cast<size_t>(len));
    // i2d_X509 advances the pointer it is given, so it gets a copy.
    unsigned char *w = c->der.data();
    i2d_X509(x.get(), &w);
    CFArrayAppendValue(out, c);
    // The array retains what it stores, so dropping the creation reference leaves it as the sole
    // owner.
    CFRelease(c);
  }
  *anchors = out;
  return 0;
}

OSStatus TSCertificateGetCommonName(const UInt8 *der, size_t length, Boolean issuer, char *buffer,
                                    size_t size, size_t *nameLength) {
  if (!der || !length || !buffer || !size) return kParamErr;
  buffer[0] = 0;
  if (nameLength) *nameLength = 0;
  const unsigned char *q = der;
  tsnet::X509Ptr x(d2i_X509(nullptr, &q, static_cast<long>(length)));
  if (!x) {
    ERR_clear_error();
    return -2;
  }
  X509_NAME *name = issuer ? X509_get_issuer_name(x.get()) : X509_get_subject_name(x.get());
  int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (at < 0) return -2;
  unsigned char *utf8 = nullptr;
  int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  if (n < 0) return -2;
  // One byte is kept for the NUL, and the loop below then backs out of a split character. For
  // "abcé", 5 bytes in UTF-8, and size 5, take starts at 4; byte 4 is a continuation byte, so take
  // drops to 3 and the result is "abc".
  size_t take = static_cast<size_t>(n) < size - 1 ? static_cast<size_t>(n) : size - 1;
  while (take > 0 && take < static_cast<size_t>(n) && (utf8[take] & 0xC0) == 0x80) --take;
  memcpy(buffer, utf8, take);
  buffer[take] = 0;
  OPENSSL_free(utf8);
  if (nameLength) *nameLength = take;
  return 0;
}

}  // extern "C"
