// Trust anchors from the system bundle and the driver's folder, and the
// certificate functions, with certificates made by openssl at test time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "certificates.h"
#include "resolve.h"

namespace {

// TESSARO_SYSROOT must be set before the tests run: a null result from getenv cannot be made into
// a std::string.
std::string Sysroot() { return getenv("TESSARO_SYSROOT"); }

int Shell(const std::string &cmd) { return system(cmd.c_str()); }

std::string ReadFile(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rebuilds a small system tree with fresh certificates before each test. SetUp deletes whatever
// TESSARO_SYSROOT points at, so it has to name a scratch directory.
class Certificates : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Sysroot() + "/certs";
    Shell("rm -rf '" + Sysroot() + "' && mkdir -p '" + dir_ + "' '" + Sysroot() + "/etc/ssl/certs' '" + Sysroot() +
        "/Library/Printers/TESSARO/TrustAnchors'");
    // Makes three self-signed certificates. Two are copied into the anchor places below;
    // "stranger" stays in the certs folder alone, so a lookup that finds it has read the wrong
    // place.
    for (const char *cn : {"system-ca", "driver-dev", "stranger"}) {
      ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + std::string(cn) +
                    "' -keyout '" + dir_ + "/" + cn + ".key' -out '" + dir_ + "/" + cn + ".pem' 2>/dev/null"),
                0);
      ASSERT_EQ(Shell("openssl x509 -in '" + dir_ + "/" + cn + ".pem' -outform DER -out '" + dir_ + "/" + cn +
                    ".der'"),
                0);
    }
    Shell("cp '" + dir_ + "/system-ca.pem' '" + Sysroot() + "/etc/ssl/certs/ca-certificates.crt'");
    Shell("cp '" + dir_ + "/driver-dev.pem' '" + Sysroot() + "/Library/Printers/TESSARO/TrustAnchors/a.pem'");
  }
  // The caller owns the result and must release it. CFDataCreate copies the bytes, so the local
  // string may go out of scope.
  CFDataRef Der(const char *cn) {
    std::string b = ReadFile(dir_ + "/" + cn + ".der");
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(b.data()), static_cast<CFIndex>(b.size()));
  }
  std::string dir_;
};

TEST_F(Certificates, AnchorsComeFromTheSystemBundleAndTheDriversFolder) {
  CFArrayRef anchors = nullptr;
  ASSERT_EQ(SecTrustCopyAnchorCertificates(&anchors), 0);
  // Exactly one anchor from each of the two places; a duplicate or an extra certificate would also
  // fail here.
  ASSERT_EQ(CFArrayGetCount(anchors), 2);
  for (auto [cn, expected] : {std::pair{"system-ca", true}, {"driver-dev", true}, {"stranger", false}}) {
    SCOPED_TRACE(cn);
    CFDataRef der = Der(cn);
    SecCertificateRef cert = SecCertificateCreateWithData(nullptr, der);
    ASSERT_TRUE(cert);
    bool found = false;
    for (CFIndex i = 0; i < CFArrayGetCount(anchors); ++i) {
      // Anchors are compared by their DER bytes, since the certificate objects are created
      // separately. The array keeps its element, but the copied data is ours to release on each
      // turn.
      CFDataRef a = SecCertificateCopyData((SecCertificateRef)CFArrayGetValueAtIndex(anchors, i));
      found |= CFEqual(a, der);
      CFRelease(a);
    }
    EXPECT_EQ(found, expected);
    CFRelease(cert);
    CFRelease(der);
  }
  CFRelease(anchors);
}

TEST_F(Certificates, CommonNamesAreCutToTheirBufferAndBadBytesAreRefused) {
  CFDataRef der = Der("driver-dev");
  char name[64];
  size_t len = 0;
  EXPECT_EQ(TSCertificateGetCommonName(CFDataGetBytePtr(der), CFDataGetLength(der), false, name, sizeof name, &len), 0);
  EXPECT_STREQ(name, "driver-dev");
  // Five bytes hold four characters and the terminator, so "driver-dev" becomes "driv" and the
  // call still returns 0.
  char small[5];
  EXPECT_EQ(TSCertificateGetCommonName(CFDataGetBytePtr(der), CFDataGetLength(der), true, small, sizeof small, &len), 0);
  EXPECT_STREQ(small, "driv");
  const UInt8 junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  EXPECT_EQ(TSCertificateGetCommonName(junk, sizeof junk, false, name, sizeof name, &len), -2);
  CFDataRef jd = CFDataCreate(nullptr, junk, sizeof junk);
  EXPECT_EQ(SecCertificateCreateWithData(nullptr, jd), nullptr);
  CFRelease(jd);
  CFRelease(der);
}

TEST(Resolve, DottedAddressesHostsFileAndRefusals) {
  std::string hosts = std::string(getenv("TMPDIR")) + "/hosts-test";
  std::ofstream(hosts) << "# test names\n127.0.0.7 veltra-dev.local veltra-dev\n";
  // The temporary stream above has already closed the file, so the names are on disk before the
  // first lookup. The variable is unset at the end to keep it from later tests in this process.
  setenv("TESSARO_HOSTS", hosts.c_str(), 1);
  struct in_addr a;
  EXPECT_EQ(TSResolveIPv4("127.0.0.1", &a), 0);
  EXPECT_EQ(a.s_addr, htonl(0x7f000001));
  EXPECT_EQ(TSResolveIPv4("VELTRA-dev.local", &a), 0);
  EXPECT_EQ(a.s_addr, htonl(0x7f000007));
  EXPECT_EQ(TSResolveIPv4("no-such-name.invalid", &a), -36);
  EXPECT_EQ(TSResolveIPv4("", &a), -50);
  unsetenv("TESSARO_HOSTS");
}

}  // namespace
