// Installs a trusted certificate as a trust anchor of the driver.
//
// No program is run and no rights are asked for: the certificate is checked
// with OpenSSL and written as "<sha256 of its DER>.pem" into the driver's
// trust-anchor folder, atomically, and only when this process may already
// write there.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "paths.h"
#include "util.h"

namespace {

constexpr OSStatus kFileNotFound = -43;
constexpr OSStatus kFolderNotFound = -120;
constexpr OSStatus kIoErr = -36;
constexpr OSStatus kNoRights = -60005;
constexpr size_t kMaxCertificateFile = 1 << 20;

struct X509Free {
  void operator()(X509 *x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

OSStatus ReadFile(const char *path, std::vector<unsigned char> *out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : (errno == EACCES ? kNoRights : kIoErr);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return paramErr;
  }
  unsigned char chunk[8192];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return kIoErr;
    }
    if (n == 0) break;
    out->insert(out->end(), chunk, chunk + n);
    if (out->size() > kMaxCertificateFile) {
      close(fd);
      return paramErr;
    }
  }
  close(fd);
  return 0;
}

// PEM (the first certificate) or DER.
X509Ptr ParseCertificate(const std::vector<unsigned char> &bytes) {
  if (bytes.empty()) return nullptr;
  BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (bio) {
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (cert) return cert;
  }
  const unsigned char *p = bytes.data();
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
  if (cert && p != bytes.data() + bytes.size()) return nullptr;  // trailing bytes: not one certificate
  return cert;
}

bool Sha256Hex(X509 *cert, std::string *hex) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (X509_digest(cert, EVP_sha256(), md, &len) != 1) return false;
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  for (unsigned int i = 0; i < len; ++i) {
    hex->push_back(kDigits[md[i] >> 4]);
    hex->push_back(kDigits[md[i] & 0xF]);
  }
  return true;
}

bool PemText(X509 *cert, std::string *pem) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return false;
  char *data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  if (len <= 0 || !data) return false;
  pem->assign(data, static_cast<size_t>(len));
  return true;
}

OSStatus StatusOfErrno(int err) {
  if (err == EACCES || err == EPERM || err == EROFS) return kNoRights;
  if (err == ENOENT || err == ENOTDIR) return kFolderNotFound;
  return kIoErr;
}

// The anchor folder; created (one level) when the vendor folder exists.
OSStatus PrepareFolder(const std::string &folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : kFolderNotFound;
  if (errno != ENOENT) return StatusOfErrno(errno);
  if (mkdir(folder.c_str(), 0755) == 0) {
    chmod(folder.c_str(), 0755);  // explicit mode whatever the umask
    return 0;
  }
  if (errno == EEXIST) return 0;
  return StatusOfErrno(errno);
}

OSStatus WriteAtomically(const std::string &folder, const std::string &name, const std::string &content) {
  std::string temp = folder + "/." + name + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  int fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return StatusOfErrno(errno);
  OSStatus status = 0;
  if (fchmod(fd, 0644) != 0) status = StatusOfErrno(errno);
  size_t done = 0;
  while (status == 0 && done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) status = kIoErr;
    else done += static_cast<size_t>(n);
  }
  if (status == 0 && fsync(fd) != 0) status = kIoErr;
  if (close(fd) != 0 && status == 0) status = kIoErr;
  if (status == 0 && rename(tmpl.data(), (folder + "/" + name).c_str()) != 0) status = StatusOfErrno(errno);
  if (status != 0) unlink(tmpl.data());
  return status;
}

}  // namespace

OSStatus entryKeyChain(const char *certificatePath, SInt32 *cancelled) {
  if (cancelled) *cancelled = 0;
  if (!certificatePath || !*certificatePath) return paramErr;

  std::vector<unsigned char> bytes;
  OSStatus status = ReadFile(certificatePath, &bytes);
  if (status != 0) return status;
  X509Ptr cert = ParseCertificate(bytes);
  if (!cert) return paramErr;

  std::string digest, pem;
  if (!Sha256Hex(cert.get(), &digest) || !PemText(cert.get(), &pem)) return kIoErr;

  const std::string folder = TessaroTrustAnchorsFolderPath();
  status = PrepareFolder(folder);
  if (status != 0) return status;
  // Only with the rights the process already has; nobody is asked for more.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return StatusOfErrno(errno);
  return WriteAtomically(folder, digest + ".pem", pem);
}
