/*
 * Tests installing a certificate as a trust anchor beneath a private system root. The fixture
 * makes a new certificate and the driver folder but not the anchor folder, and each test then
 * calls entryKeyChain and looks at both its status and what is on disk. Refused calls must leave
 * no file behind, and accepted ones leave a single PEM file named after the SHA-256 digest of the
 * DER form.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_support.h"
#include "util.h"

namespace {

namespace fs = std::filesystem;

// A fresh self-signed certificate, as PEM and DER, and its SHA-256 name.
struct TestCertificate {
  // The digest is lower-case hexadecimal, as it appears in the installed file name.
  std::string pem, der, keyPem, sha256;
};

TestCertificate MakeCertificate() {
  TestCertificate out;
  EVP_PKEY *key = EVP_EC_gen("P-256");
  X509 *cert = X509_new();
  // X.509 versions are stored less one, so 2 means version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 42);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("printer.test"), -1,
                             -1, 0);
  // Using the subject as issuer, together with signing by the certificate's own key, makes it
  // self-signed.
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, key);
  // The signature covers the fields set above, so signing has to come last.
  X509_sign(cert, key, EVP_sha256());

  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char *p = nullptr;
  // The pointer refers to memory inside the BIO, so the bytes are copied before BIO_free.
  long n = BIO_get_mem_data(bio, &p);
  out.pem.assign(p, static_cast<size_t>(n));
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  n = BIO_get_mem_data(bio, &p);
  out.keyPem.assign(p, static_cast<size_t>(n));
  BIO_free(bio);

  unsigned char *der = nullptr;
  // With a null pointer i2d_X509 allocates the buffer itself, which is why OPENSSL_free follows
  // once the copy and the digest are made.
  int len = i2d_X509(cert, &der);
  out.der.assign(reinterpret_cast<char *>(der), static_cast<size_t>(len));
  unsigned char md[32];
  unsigned int mdLen = 0;
  EVP_Digest(der, static_cast<size_t>(len), md, &mdLen, EVP_sha256(), nullptr);
  OPENSSL_free(der);
  // 32 digest bytes give 64 digits plus the terminator; each snprintf ends the string, and the
  // next one overwrites that zero.
  char hex[65];
  for (unsigned i = 0; i < mdLen; ++i) snprintf(hex + 2 * i, 3, "%02x", md[i]);
  out.sha256 = hex;
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// A folder that does not exist counts as 0, so the tests can use this whether or not the anchor
// folder was created.
size_t EntryCount(const std::string &dir) {
  std::error_code ec;
  size_t n = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

class TrustInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cert_ = MakeCertificate();
    vendor_ = folders_.sysroot() + "/Library/Printers/TESSARO";
    anchors_ = vendor_ + "/TrustAnchors";
    fs::create_directories(vendor_);
  }
  PrivateFolders folders_;
  TestCertificate cert_;
  std::string vendor_, anchors_;
};

TEST_F(TrustInstallTest, InstallsPemOrDerUnderItsDigest) {
  // The three files carry the same certificate as PEM, as DER and as PEM behind its private key.
  // The installed text must equal the plain PEM each time, so the key must not be copied along.
  const std::string files[] = {folders_.Write("c.pem", cert_.pem), folders_.Write("c.der", cert_.der),
                               folders_.Write("c-with-key.pem", cert_.keyPem + cert_.pem)};
  for (const auto &file : files) {
    // The start value 7 shows that the call itself writes 0 to the flag.
    SInt32 cancelled = 7;
    EXPECT_EQ(entryKeyChain(file.c_str(), &cancelled), 0) << file;
    EXPECT_EQ(cancelled, 0);
    std::string installed = anchors_ + "/" + cert_.sha256 + ".pem";
    ASSERT_TRUE(fs::exists(installed)) << file;
    std::ifstream in(installed);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), cert_.pem) << "installed certificate is the one given";
    struct stat st;
    ASSERT_EQ(stat(installed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The same certificate is installed three times under one name, so the count stays at 1 and
    // repeating the install is not an error.
    EXPECT_EQ(EntryCount(anchors_), 1u) << "no temporary file may stay behind";
  }
  EXPECT_EQ(entryKeyChain(files[0].c_str(), nullptr), 0);
}

TEST_F(TrustInstallTest, RefusesWhatIsNotOneCertificate) {
  struct Case {
    std::string path;
    OSStatus expected;
  };
  // A missing file gives -43, while anything that exists but is not exactly one whole certificate
  // gives -50. Bytes after a complete DER certificate are enough for a refusal.
  const Case cases[] = {
      {folders_.Write("text.pem", "hello\n"), -50},
      {folders_.Write("empty.pem", ""), -50},
      {folders_.Write("key.pem", cert_.keyPem), -50},
      {folders_.Write("der-plus.der", cert_.der + "junk"), -50},
      {folders_.Write("cut.pem", cert_.pem.substr(0, cert_.pem.size() / 2)), -50},
      {folders_.root() + "/missing.pem", -43},
      {folders_.root(), -50},  // a folder
  };
  for (const auto &c : cases) {
    SInt32 cancelled = 7;
    EXPECT_EQ(entryKeyChain(c.path.c_str(), &cancelled), c.expected) << c.path;
    EXPECT_EQ(cancelled, 0);
  }
  EXPECT_EQ(entryKeyChain(nullptr, nullptr), -50);
  EXPECT_EQ(entryKeyChain("", nullptr), -50);
  EXPECT_EQ(EntryCount(anchors_), 0u);
}

// Only the anchor folder is created on demand. Without the driver folder above it the call gives
// -120 and must not create that folder.
TEST_F(TrustInstallTest, NeedsTheDriverFolder) {
  fs::remove_all(vendor_);
  std::string file = folders_.Write("c.pem", cert_.pem);
  EXPECT_EQ(entryKeyChain(file.c_str(), nullptr), -120);
  EXPECT_FALSE(fs::exists(vendor_));
}

TEST_F(TrustInstallTest, WithoutRightsNothingIsWrittenAndTheOutcomeIsReported) {
  std::string file = folders_.Write("c.pem", cert_.pem);
  fs::create_directories(anchors_);
  if (geteuid() != 0) {
    chmod(anchors_.c_str(), 0555);
    EXPECT_EQ(entryKeyChain(file.c_str(), nullptr), -60005);
    chmod(anchors_.c_str(), 0755);
  } else {
    // Root may write anywhere: ask as an ordinary user in a child process.
    chmod(folders_.root().c_str(), 0755);
    // The child must be able to reach and read the certificate, so that the status it gets comes
    // from the missing right to write.
    chmod(file.c_str(), 0644);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group is changed first, because after setuid the process no longer has the right to
      // change it. The child leaves through _exit, which skips the exit handlers inherited from
      // the test process; code 3 means the switch of user failed and 1 a wrong status.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(entryKeyChain(file.c_str(), nullptr) == -60005 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an ordinary user must get the no-rights status";
  }
  EXPECT_EQ(EntryCount(anchors_), 0u);
}

}  // namespace
