// The web-service client against the device peer (device-peer) on loopback
// in the private network namespace: whole conversations over HTTP and
// HTTPS, certificates as a person meets them, faults, limits and bad input.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/pde_core.h"
#include "device_peer.h"
#include "device_information.h"
#include "lapi_client.h"
#include "middle_server_store.h"
#include "store/store.h"
#include "support/private_machine.h"


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using ws_test::kHttpPort;
using ws_test::kHttpsPort;
using ws_test::Peer;
using ws_test::Reply;

// A file that can't be opened reads as an empty string. The wait on tls-connections relies on
// this, since that file need not exist until the peer has counted a connection.
std::string ReadFile(const std::string &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Creates the parent folders first and replaces any earlier content. The stream is a temporary
// that closes at the end of the statement, so the text is on disk before the peer or the client
// reads it. It writes through a symbolic link, so a link must be removed first if its target is to
// stay as it is.
void WriteFile(const std::string &p, const std::string &text) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
// Seconds as a fraction, on the steady clock, so a change of the system time can't disturb the
// time limits checked with it.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// An empty versions argument offers 3.0 and 3.1, which satisfies the 3.1 the tests ask for. A
// caller that passes its own text replaces the whole SupportVersionList element, not single
// entries.
std::string Description(const std::string &conf, const std::string &versions = "") {
  std::string v = versions.empty()
                      ? "<SupportVersionList><ArraySize>2</ArraySize>"
                        "<SupportVersion><LinkApiVersion><Major>3</Major><Minor>0</Minor></LinkApiVersion></SupportVersion>"
                        "<SupportVersion><LinkApiVersion><Major>3</Major><Minor>1</Minor></LinkApiVersion></SupportVersion>"
                        "</SupportVersionList>"
                      : versions;
  return "<?xml version=\"1.0\"?>\n<DeviceDescription>\n  " + v + "\n  <LinkApiConfiguration>" + conf +
         "</LinkApiConfiguration>\n</DeviceDescription>\n";
}

// The device hands out both values: the key in the login reply, the word in the encryption reply.
// The logout request must carry the key back, yet neither may show up in a debug copy.
const char *kSecretAuthKey = "AK-7f3c9e21";
const char *kSecretWord = "passphrase-42";

// The renewal flag is 4294967303, which is 2^32 + 7. It doesn't fit in 32 bits, so a client that
// keeps the low 32 bits reports 7, the number the tests expect.
std::string Capability(const char *authType) {
  return Reply("AppResGetAuthCapability",
               std::string("<EntryEnable>true</EntryEnable><MaxEntry>10</MaxEntry><AuthType>") + authType +
                   "</AuthType><Public>true</Public><MiddleServerRenewalFlag>4294967303</MiddleServerRenewalFlag>");
}

// One text control and one date control, so both kinds of value are parsed. The tag
// Autheintication is spelled as the client reads it: the check for "Extra" in
// Screen.Authentication depends on the content of this element.
std::string MiddleServerReply() {
  return Reply("AppResGetMiddleServerSetting",
               "<Language>en</Language><ControlList><ArraySize>2</ArraySize>"
               "<Control><Name>1</Name><Id>user</Id><Type>1</Type><CustomName>User</CustomName>"
               "<StringControl><Value>guest</Value><Max>32</Max><KeyBoardType>2</KeyBoardType></StringControl></Control>"
               "<Control><Name>2</Name><Id>when</Id><Type>4</Type><DateAndTimeControl><Value><Year>2026</Year>"
               "<Month>12</Month><Day>19</Day><Hour>7</Hour><Minute>5</Minute><TimeZone><Hour>9</Hour><Minute>0</Minute>"
               "</TimeZone></Value><DefaultType>1</DefaultType></DateAndTimeControl></Control></ControlList>"
               "<Screen><Id>login</Id><Message>Sign in</Message><Type>1</Type><LinkButtonList><ArraySize>1</ArraySize>"
               "<LinkButton><Id>help</Id><Name>Help</Name><Entry>1</Entry></LinkButton></LinkButtonList>"
               "<Autheintication><Title>Card</Title><ExtensionSetting><Id>ext</Id><Type>2</Type><Name>Extra</Name>"
               "</ExtensionSetting></Autheintication></Screen>");
}

// The certificates of the peer, made once per program.
std::string gCerts;

// Gives each test its own machine folder, printer session and core context, while the certificates
// are shared by the suite. A test writes its fixtures with Device, overrides single replies if it
// needs to, then calls Start. SetUp leaves the peer unstarted because the transport and
// certificate differ by test.
class WebService : public ::testing::Test {
 protected:
  std::optional<tessaro::testsupport::PrivateMachine> machine;
  std::string fixtures, log;
  PMPrintSession session = nullptr;
  PDECoreContext *context = nullptr;
  std::unique_ptr<Peer> peer;

  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  // gCerts is set once the folder exists, and the quotes around both paths let the shell command
  // work with spaces in them.
  static void SetUpTestSuite() {
    const char *base = getenv("TMPDIR");
    std::string p = std::string(base && *base ? base : "/tmp") + "/ws-certs-XXXXXX";
    ASSERT_NE(mkdtemp(p.data()), nullptr);
    gCerts = p;
    ASSERT_EQ(system(("'" TESSARO_WS_MAKE_CERTS "' '" + gCerts + "'").c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(gCerts); }

  // The machine comes first because the other paths are derived from it. A failed assertion inside
  // OpenPrinter leaves that helper only, but the framework then skips the test body and still runs
  // TearDown.
  void SetUp() override {
    machine.emplace(tessaro::testsupport::PrivateMachineOptions{
        .name = "ws", .sysrootFolders = {"Library/Printers/TESSARO/V380/Plist", "Library/Preferences",
                                         "Library/Printers/TESSARO/TrustAnchors", "usr/bin"}});
    ASSERT_TRUE(machine->ok());
    fixtures = machine->root() + "/fixtures";
    log = machine->root() + "/log";
    fs::create_directories(fixtures);
    fs::create_directories(log);
    // The client's echo test runs the ping found under the sysroot, so linking the real tool here
    // lets it reach loopback. One test later swaps this link for a script.
    fs::create_symlink("/usr/bin/ping", machine->sysroot() + "/usr/bin/ping");
    // Makes the test authority a trust anchor of this machine. Without it the "trusted"
    // certificate would be refused like the stranger's.
    fs::copy_file(gCerts + "/ca.pem", machine->sysroot() + "/Library/Printers/TESSARO/TrustAnchors/test-ca.pem");
    WriteFile(machine->root() + "/hosts", "127.0.0.1 veltra-dev.local\n");
    setenv("TESSARO_HOSTS", (machine->root() + "/hosts").c_str(), 1);
    LinkAPI("Enable");
    OpenPrinter("lpd://127.0.0.1/queue");
  }

  // The peer is killed and reaped before the machine goes, as its log and fixtures lie in the
  // machine's folder. The context is released before the session it points to. The null checks
  // cover a SetUp that stopped half way, and both variables are unset here so that a test that
  // ends early can't pass them on.
  void TearDown() override {
    peer.reset();
    if (context) PDECoreReleaseContext(context);
    if (session) PMRelease(session);
    unsetenv("TESSARO_HOSTS");
    unsetenv("TESSARO_SOAP_DEBUG");
    machine.reset();
  }

  // Writes the whole file anew, so keys given as extra in an earlier call are gone after the next.
  // Tests call it in the middle of a session, and the following query must already obey the new
  // entry.
  void LinkAPI(const std::string &entry, const std::string &extra = "") {
    WriteFile(machine->package() + "/Plist/PDECustomize.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>LinkAPI</key><dict><key>EntryType</key><string>" + entry + "</string>" + extra +
              "</dict></dict></plist>\n");
  }

  // The queue name is a constant string and needs no release, while the URI string is created here
  // and released once the session exists. The context and its store both get the same session
  // pointer, and TearDown releases the session itself.
  void OpenPrinter(const std::string &uri) {
    CFStringRef q = CFSTR("Office");
    CFStringRef u = CFStringCreateWithCString(nullptr, uri.c_str(), kCFStringEncodingUTF8);
    ASSERT_EQ(PMSessionCreateForQueue(q, nullptr, u, &session), 0);
    CFRelease(u);
    context = PDECoreCreateContext(CFSTR("Output"), nullptr);
    ASSERT_NE(context, nullptr);
    context->session = session;
    PDECoreStoreContextSetSession(context->store, session);
    PDECoreStoreContextSetModel(context->store, CFSTR("V380"), 1, 1, 1);
    PDECoreStoreContextSetPrinterID(context->store, q);
  }

  // The name is the request's name plus ".xml" for the reply or ".fault" for a misbehaviour. The
  // peer must pick up a file changed while it runs, because one test replaces a reply after Start.
  void Fixture(const std::string &name, const std::string &text) { WriteFile(fixtures + "/" + name, text); }
  // Writes a full set of good replies. Call it before any single override, since it would
  // overwrite that override. It leaves ".fault" files alone, so a loop has to remove those itself.
  void Device(const std::string &conf, const char *authType = "MiddleServer") {
    Fixture("DeviceDescription.xml", Description(conf));
    Fixture("AppReqGetAuthCapability.xml", Capability(authType));
    Fixture("AppReqLogin.xml", Reply("AppResLogin", std::string("<AuthKey>") + kSecretAuthKey + "</AuthKey>"));
    Fixture("AppReqLogout.xml", Reply("AppResLogout", ""));
    Fixture("AppReqGetPrinterEncryptionSetting.xml",
            Reply("AppResGetPrinterEncryptionSetting", std::string("<PrinterEncryptionSetting><Type>AES</Type>"
                                                                   "<EncryptionWord>") +
                                                           kSecretWord + "</EncryptionWord></PrinterEncryptionSetting>"));
    Fixture("AppReqGetMiddleServerSetting.xml", MiddleServerReply());
  }
  // Returns once the peer reports ready, or fails after about 5 seconds (200 waits of 25 ms).
  // Reset a running peer first: the new one is built before the old one is destroyed, and the two
  // would compete for the same ports.
  void Start(const std::string &cert = "") {
    peer = std::make_unique<Peer>(fixtures, log, gCerts, cert);
    ASSERT_TRUE(peer->ok());
  }
  // The logged requests in order: "DeviceDescription", "AppReqLogin", ...
  std::vector<std::string> Requests() { return ws_test::LoggedRequests(log); }
  std::string Request(const std::string &action) { return ws_test::LoggedRequest(log, action); }

  std::string AllLogged() {
    std::string all;
    for (auto &e : fs::directory_iterator(log)) all += ReadFile(e.path());
    return all;
  }
};

using Strings = std::vector<std::string>;

// Runs the five kinds of query over both transports and expects the same values from each. Only
// the request headers may differ.
TEST_F(WebService, EveryKindOverHttpAndHttps) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    // An emptied log makes the request list below cover this round alone.
    fs::remove_all(log);
    fs::create_directories(log);
    // The HTTP round says Ssl 1 and must still use plain HTTP, while ON in the other round must
    // switch to TLS. The peer of the HTTP round has no certificate, so a wrong reading of 1 would
    // fail.
    Device(tls ? "<Ssl>ON</Ssl><PortNo>8443</PortNo><Type>true</Type>" : "<Ssl>1</Ssl><PortNo>80</PortNo>");
    Start(tls ? "trusted" : "");

    // The starting value is neither 0 nor 1, so a call that returns 0 without writing a result is
    // caught. The 99 below does the same for the server type.
    UInt8 reachable = 9;
    EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoReachable, &reachable), 0);
    EXPECT_EQ(reachable, 1);
    UInt16 server = 99;
    EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoServerType, &server), 0);
    EXPECT_EQ(server, 3);
    UInt32 flag = 0;
    EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoRenewalFlag, &flag), 0);
    EXPECT_EQ(flag, 7u);  // the low 32 bits
    LAPIPrinterEncryptionSetting enc{};
    EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoEncryption, &enc), 0);
    EXPECT_STREQ(enc.Type, "AES");
    EXPECT_STREQ(enc.EncryptionWord, kSecretWord);
    // The call allocates the setting and the caller owns it, as with the copy that is loaded
    // later. Both are freed below.
    _MiddleServerSetting *ms = nullptr;
    EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoMiddleServer, &ms), 0);
    ASSERT_NE(ms, nullptr);
    EXPECT_STREQ(ms->Language, "en");
    EXPECT_EQ(ms->ControlList.ArraySize, 2);
    EXPECT_STREQ(ms->ControlList.Control[0].StringControl.Value, "guest");
    EXPECT_EQ(ms->ControlList.Control[0].StringControl.KeyBoardType, 2);
    // Parts of a date are kept as text, whereas type codes such as KeyBoardType are numbers.
    EXPECT_STREQ(ms->ControlList.Control[1].DateAndTimeControl.Value.Month, "12");
    EXPECT_STREQ(ms->Screen.Authentication.ExtensionSetting.Name, "Extra");

    // Stored and read back field by field, with its renewal flag.
    ASSERT_TRUE(SaveCustomLinkAPIStruct(session, ms));
    SaveCustomLinkAPIFlag(session, flag);
    _MiddleServerSetting *back = nullptr;
    ASSERT_TRUE(LoadCustomLinkAPIStruct(session, &back));
    // The comparison covers padding and unused array slots too, so it holds only if both structs
    // were zeroed before they were filled.
    EXPECT_EQ(memcmp(ms, back, sizeof *ms), 0);
    UInt32 stored = 0;
    EXPECT_TRUE(LoadCustomLinkAPIFlag(session, &stored));
    EXPECT_EQ(stored, 7u);
    ClearCustomLinkAPISaveData(session);
    EXPECT_FALSE(LoadCustomLinkAPIFlag(session, &stored));
    LAPIFreeMiddleServerSetting(back);
    LAPIFreeMiddleServerSetting(ms);

    // Nothing is cached between queries, so the 13 requests split into 1 + 2 + 2 + 5 + 3.
    // Reachability needs the description alone, and the other kinds add the capability. Encryption
    // then logs in, asks and logs out, while the middle server setting is fetched without a login.
    EXPECT_EQ(Requests(), (Strings{"DeviceDescription", "DeviceDescription", "AppReqGetAuthCapability",
                                   "DeviceDescription", "AppReqGetAuthCapability", "DeviceDescription",
                                   "AppReqGetAuthCapability", "AppReqLogin", "AppReqGetPrinterEncryptionSetting",
                                   "AppReqLogout", "DeviceDescription", "AppReqGetAuthCapability",
                                   "AppReqGetMiddleServerSetting"}));
    std::string logout = Request("AppReqLogout");
    EXPECT_NE(logout.find(std::string("<AuthKey>") + kSecretAuthKey + "</AuthKey>"), std::string::npos);
    if (tls) {
      std::string login = Request("AppReqLogin");
      // The 4 added keeps the blank line in the head, so what remains is the body, and its size
      // must equal CONTENT-LENGTH.
      std::string head = login.substr(0, login.find("\r\n\r\n") + 4);
      EXPECT_EQ(head, "POST /LinkAPI HTTP/1.1\r\nCONTENT-LENGTH: " +
                          std::to_string(login.size() - head.size()) +
                          "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\n"
                          "SOAPACTION: http://www.tessaro.example/service/ExtLinkAPI#AppReqLogin\r\n"
                          "CONNECTION: close\r\nHOST: 127.0.0.1:8443\r\n\r\n");
    } else {
      std::string cap = Request("AppReqGetAuthCapability");
      // A search that may match at position 0 only is a prefix test. Plain HTTP sends Host without
      // the port, unlike the TLS request, which names 8443.
      EXPECT_EQ(cap.rfind("POST /LinkAPI HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u) << cap;
      EXPECT_NE(cap.find("\r\nSOAPACTION: http://www.tessaro.example/service/ExtLinkAPI#AppReqGetAuthCapability\r\n"),
                std::string::npos);
    }
    // Frees the port and ends the logging before the next round empties the folder.
    peer.reset();
  }
}

// Opens the access directly, without the configuration check, so each result comes from the
// certificate handling of a single capability request.
TEST_F(WebService, HttpsAsAPersonMeetsIt) {
  struct Case {
    const char *cert;
    SInt32 result;
    const char *note;  // "" none, "*" the saved certificate's path
    Strings posts;     // what reached the device
    size_t connections;  // TLS connections the device saw
  };
  // A refused certificate gives 8 and no post at all. The note tells the reasons apart: an error
  // name for wrong dates, or the path of the saved certificate when the issuer is unknown.
  const Case cases[] = {
      {"trusted", 0, "", {"AppReqGetAuthCapability"}, 1},
      {"learned", 0, "", {"AppReqGetAuthCapability"}, 2},  // once more with the learned name
      {"stranger", 8, "*", {}, 1},
      {"expired", 8, "errSSLCertExpired", {}, 1},
      {"notyet", 8, "errSSLCertNotYetValid", {}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cert);
    fs::remove_all(log);
    fs::create_directories(log);
    // The peer adds one byte to this file per TLS connection, so its size is the count. A file
    // left from the previous case would raise it.
    fs::remove(machine->root() + "/tls-connections");
    Device("<Ssl>true</Ssl><PortNo>8443</PortNo>");
    Start(c.cert);
    LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", kHttpsPort, 1, 3.1);
    ASSERT_NE(access, nullptr);
    LAPIAuthCapability cap;
    EXPECT_EQ(LAPIGetAuthCapability(access, &cap), c.result);
    // Copied into a string because the access that supplies the text is ended before the last
    // checks.
    std::string note = LAPIGetErrorDetail(access);
    if (std::string(c.note) == "*") {
      ASSERT_FALSE(note.empty());
      struct stat st;
      ASSERT_EQ(stat(note.c_str(), &st), 0);
      // The saved certificate must be readable by its owner alone, lie in the machine's temporary
      // folder and match the peer's certificate byte for byte.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      EXPECT_EQ(note.rfind(machine->tmp() + "/", 0), 0u);
      EXPECT_EQ(ReadFile(note), ReadFile(gCerts + "/stranger.der"));
    } else {
      EXPECT_EQ(note, c.note);
    }
    LAPIAccessEnd(access);
    Strings posts;
    // Description fetches are left out, so a case that asks for the description on the way still
    // matches its list of posts.
    for (auto &r : Requests())
      if (r != "DeviceDescription") posts.push_back(r);
    EXPECT_EQ(posts, c.posts);  // never a fallback to plain HTTP
    // The device counts a refused handshake once it has seen it end.
    std::string seen = machine->root() + "/tls-connections";
    // Waits at most 2 seconds (40 times 50 ms) and stops as soon as the expected count is reached.
    for (int i = 0; i < 40 && ReadFile(seen).size() < c.connections; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop above ends at the expected number, so this pause gives a surplus connection time to
    // show. The peer is then stopped, which fixes the count before it is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peer.reset();
    EXPECT_EQ(ReadFile(seen).size(), c.connections);
  }
}

TEST_F(WebService, FaultsOfTheDevice) {
  struct Case {
    const char *name;
    const char *fault;  // of the capability request
    SInt32 result;
    double atMost;  // seconds
  };
  // Result 4 stands for a failed exchange, 5 for a reply without the expected content. A chunked
  // reply must work like a normal one. The last two cases get a longer limit because data does
  // begin to arrive, but the call must still end by itself.
  const Case cases[] = {
      {"no answer", "silent", 4, 5},
      {"closed mid-header", "cut-header", 4, 5},
      {"chunked", "chunked", 0, 5},
      {"HTML instead of XML", "html", 5, 5},
      {"garbage", "garbage", 4, 5},
      {"empty body", "empty", 8, 5},
      {"20 MiB", "huge", 4, 31},
      {"first byte then stall", "stall", 4, 33},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Device("<PortNo>80</PortNo>");
    Fixture("AppReqGetAuthCapability.fault", c.fault);
    Start();
    LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", kHttpPort, 0, 3.1);
    LAPIAuthCapability cap;
    auto t = Clock::now();
    EXPECT_EQ(LAPIGetAuthCapability(access, &cap), c.result);
    EXPECT_LT(Since(t), c.atMost);
    // The struct is not initialised here, so it may be read only after a success.
    if (c.result == 0) {
      EXPECT_STREQ(cap.AuthType, "MiddleServer");
    }
    LAPIAccessEnd(access);
    peer.reset();
    fs::remove(fixtures + "/AppReqGetAuthCapability.fault");
  }
}

// The certificate is a trusted one, so the expected 4 comes from the silence and not from a
// refusal, which would be 8. The limit is 31 seconds here against 5 for the silent device over
// plain HTTP.
TEST_F(WebService, ASilentHttpsDeviceEndsWithinTheLimits) {
  Device("<Ssl>true</Ssl><PortNo>8443</PortNo>");
  Fixture("AppReqGetAuthCapability.fault", "silent");
  Start("trusted");
  LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", kHttpsPort, 1, 3.1);
  LAPIAuthCapability cap;
  auto t = Clock::now();
  EXPECT_EQ(LAPIGetAuthCapability(access, &cap), 4);
  EXPECT_LT(Since(t), 31.0);
  LAPIAccessEnd(access);
}

TEST_F(WebService, BadDescriptionsRepliesAndAddresses) {
  struct Case {
    const char *name;
    std::string description;  // "" keeps the device's
    std::string capability;   // "" keeps the device's
    SInt32 result;
    const char *detail;
  };
  // Longer than the client keeps: of these 300 bytes, 255 must remain. A null detail in the table
  // selects that check.
  std::string longDetail(300, 'd');
  // Port 70000 exceeds the largest port, 65535. A minor version counts in tenths, so 3.10 becomes
  // 3 + 10 × 0.1 = 4.0 and satisfies the wanted 3.1, while 3.0 does not and gives 3. Error details
  // are reported as sent, even when they are blanks or stand in text that isn't XML.
  const Case cases[] = {
      {"description not XML", "<html>not a description", "", 9, ""},
      {"empty description", "\n", "", 8, ""},
      {"port 70000", Description("<PortNo>70000</PortNo>"), "", 9, ""},
      {"only 3.0", Description("", "<SupportVersionList><ArraySize>1</ArraySize><SupportVersion><LinkApiVersion>"
                                   "<Major>3</Major><Minor>0</Minor></LinkApiVersion></SupportVersion></SupportVersionList>"),
       "", 3, ""},
      {"version 3.10 counts as 4.0",
       Description("", "<SupportVersionList><ArraySize>1</ArraySize><SupportVersion><LinkApiVersion>"
                       "<Major>3</Major><Minor>10</Minor></LinkApiVersion></SupportVersion></SupportVersionList>"),
       "", 0, ""},
      {"reply without its root", "", Reply("AppResLogin", "<AuthType>None</AuthType>"), 5, ""},
      {"error details of whitespace", "", Reply("AppResGetAuthCapability", "<ErrorDetails>   </ErrorDetails>"), 4, "   "},
      {"300-byte error detail", "", Reply("AppResGetAuthCapability", "<ErrorDetails>" + longDetail + "</ErrorDetails>"),
       4, nullptr},
      {"busy, not XML", "", "oops <ErrorDetails>busy</ErrorDetails> <", 4, "busy"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // With no port and no Ssl entry the client has to fall back to port 80 and plain HTTP, the one
    // service this peer offers. The call also restores the replies that the previous case
    // replaced.
    Device("");
    if (!c.description.empty()) Fixture("DeviceDescription.xml", c.description);
    // The newline is a marker: it differs from "", which would keep the good description, and the
    // fault file then makes the peer send an empty body.
    if (c.description == "\n") Fixture("DeviceDescription.fault", "empty");
    if (!c.capability.empty()) Fixture("AppReqGetAuthCapability.xml", c.capability);
    Start();
    LAPIConfiguration conf{};
    SInt32 r = LAPIConfigurationCheck("127.0.0.1", &conf, 3.1, 0.23);
    std::string detail;
    // The capability is asked for only after an accepted description, using the port and Ssl value
    // found there. Otherwise r keeps the description's result and detail stays empty.
    if (r == 0) {
      LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", conf.PortNo, conf.Ssl, 3.1);
      LAPIAuthCapability cap;
      r = LAPIGetAuthCapability(access, &cap);
      detail = LAPIGetErrorDetail(access);
      LAPIAccessEnd(access);
    }
    EXPECT_EQ(r, c.result);
    if (c.detail) {
      EXPECT_EQ(detail, c.detail);
    } else {
      EXPECT_EQ(detail, std::string(255, 'd'));
    }
    peer.reset();
    // Device doesn't clear fault files, so the cases after "empty description" would otherwise get
    // an empty description too.
    fs::remove(fixtures + "/DeviceDescription.fault");
  }
  // Addresses that never reach a tool or a socket.
  for (const char *address : {"-oProxyCommand=x", "a-very-long-host-name-that-does-not-fit.example.invalid.name.local",
                              "127.0.0.1;reboot"}) {
    // A leading dash could be taken for an option by a command-line tool, and a semicolon could
    // end a shell command. The middle address is refused for its length.
    SCOPED_TRACE(address);
    LAPIConfiguration conf{};
    EXPECT_EQ(LAPIConfigurationCheck(address, &conf, 3.1, 0.23), 8);
    EXPECT_EQ(LAPIAccessInit(nullptr, nullptr, address, 80, 0, 3.1), nullptr);
  }
  // The last argument is checked before the pointer: with a null configuration 0.23 gives 1, but
  // 0.22 gives 10.
  EXPECT_EQ(LAPIConfigurationCheck("127.0.0.1", nullptr, 3.1, 0.23), 1);
  EXPECT_EQ(LAPIConfigurationCheck("127.0.0.1", nullptr, 3.1, 0.22), 10);
}

TEST_F(WebService, SwitchAddressesAndTheEchoTest) {
  Device("<PortNo>80</PortNo>");
  Start();
  UInt8 reachable = 9;
  // The entry is compared with its case, so "enable" leaves the service off. The call returns -1
  // and the caller's value stays 9.
  LinkAPI("enable");
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoReachable, &reachable), -1);
  EXPECT_EQ(reachable, 9);
  // Simulate: the address and port of the section; no port means port 0.
  LinkAPI("Simulate", "<key>SimIPAddress</key><string>127.0.0.1</string>");
  UInt16 server = 77;
  // Port 0 can't be connected to, so the exchange fails with 4 and the server type is left at 77.
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoServerType, &server), 4);
  EXPECT_EQ(server, 77);
  LinkAPI("Simulate", "<key>SimIPAddress</key><string>127.0.0.1</string><key>SimPortNo</key><string>80</string>");
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoServerType, &server), 0);
  EXPECT_EQ(server, 3);
  LinkAPI("Simulate", "<key>SimIPAddress</key><string>-c 1000 127.0.0.1</string>");
  // The address has the form of ping options and is refused. Unlike the switched-off case,
  // reachable is now written as 0.
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoReachable, &reachable), 8);
  EXPECT_EQ(reachable, 0);
  // The echo tool says the device does not answer.
  LinkAPI("Enable");
  // The link has to go first, or the script would be written through it into the real ping.
  fs::remove(machine->sysroot() + "/usr/bin/ping");
  WriteFile(machine->sysroot() + "/usr/bin/ping", "#!/bin/sh\necho '3 packets transmitted, 0 received, 100% packet loss, time 2003ms'\n");
  fs::permissions(machine->sysroot() + "/usr/bin/ping", fs::perms::owner_all);
  reachable = 9;
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoReachable, &reachable), 8);
  EXPECT_EQ(reachable, 0);
  // Kind 4 on a device whose server type is not a middle server.
  fs::remove(machine->sysroot() + "/usr/bin/ping");
  fs::create_symlink("/usr/bin/ping", machine->sysroot() + "/usr/bin/ping");
  Fixture("AppReqGetAuthCapability.xml", Capability("Server"));
  // A marker address that is never followed or freed. For a server type other than a middle server
  // the call succeeds and leaves the pointer as it was.
  _MiddleServerSetting *ms = reinterpret_cast<_MiddleServerSetting *>(0x1);
  EXPECT_EQ(MyLAPIGetInformartion(session, kLAPIInfoMiddleServer, &ms), 0);
  EXPECT_EQ(ms, reinterpret_cast<_MiddleServerSetting *>(0x1));
}

// Debug copies go into the current folder, so the test works in a folder of its own and returns to
// the old one before it checks them.
TEST_F(WebService, NoSecretInDebugCopiesOrErrorTexts) {
  setenv("TESSARO_SOAP_DEBUG", "1", 1);
  std::string cwd = machine->root() + "/work";
  fs::create_directories(cwd);
  std::string old = fs::current_path();
  fs::current_path(cwd);
  Device("<PortNo>80</PortNo>");
  Start();
  LAPIAccess *access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", kHttpPort, 0, 3.1);
  LAPIAuthCapability cap;
  ASSERT_EQ(LAPIGetAuthCapability(access, &cap), 0);
  // Two of the four secrets are sent by the client and two arrive from the device, so both
  // directions of the copies are tested.
  _OperatorInfo op{1, "alice", "user-secret-pw", "dept", "track-secret-pw", 0, nullptr};
  _CustomSetting custom{};
  ASSERT_EQ(LAPILogin(access, &op, "en", &custom), 0);
  LAPIPrinterEncryptionSetting enc;
  ASSERT_EQ(LAPIGetPrinterEncryptionSetting(access, &enc), 0);
  ASSERT_EQ(LAPILogout(access), 0);
  EXPECT_EQ(std::string(LAPIGetErrorDetail(access)), "");
  LAPIAccessEnd(access);
  fs::current_path(old);

  struct stat st;
  ASSERT_EQ(stat((cwd + "/_tssoap").c_str(), &st), 0);
  // The folder and its files must be closed to other users, as the copies hold whole messages.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int copies = 0;
  for (auto &e : fs::directory_iterator(cwd + "/_tssoap")) {
    SCOPED_TRACE(e.path().string());
    ++copies;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text = ReadFile(e.path());
    for (const char *secret : {"user-secret-pw", "track-secret-pw", kSecretAuthKey, kSecretWord})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(copies, 8);  // four requests, four replies
  EXPECT_TRUE(fs::exists(cwd + "/_tssoap/send_Login.xml"));
  // Off by default.
  unsetenv("TESSARO_SOAP_DEBUG");
  // With the old folder removed, finding it again after one more request would mean that a copy
  // was written with the variable unset.
  fs::remove_all(cwd + "/_tssoap");
  fs::current_path(cwd);
  access = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", kHttpPort, 0, 3.1);
  EXPECT_EQ(LAPIGetAuthCapability(access, &cap), 0);
  LAPIAccessEnd(access);
  fs::current_path(old);
  EXPECT_FALSE(fs::exists(cwd + "/_tssoap"));
}

}  // namespace

namespace {

// Operations that must return before anything is sent: the device peer is
// not running, so a request would show as a transport failure.
TEST(WebServiceArguments, ChecksComeBeforeAnyTraffic) {
  // Creating an access opens no connection, so it succeeds although no peer runs. The version 3.0
  // matters for the next check: the middle server setting is refused with 10 even though its
  // arguments are valid.
  LAPIAccess *v30 = LAPIAccessInit(nullptr, nullptr, "127.0.0.1", 9, 0, 3.0);
  ASSERT_NE(v30, nullptr);
  _MiddleServerSetting *ms = static_cast<_MiddleServerSetting *>(calloc(1, sizeof(_MiddleServerSetting)));
  EXPECT_EQ(LAPIGetMiddleServerSetting(v30, "en", ms), 10);
  LAPIDeviceInfo info;
  // The results 5 and 1 show that no request went out, since a failed exchange would give 4. A
  // null result pointer gives 1, and so does a null access.
  EXPECT_EQ(LAPIGetDeviceInfo(v30, 1, &info), 5);
  EXPECT_EQ(LAPIGetDeviceInfo(v30, 2, nullptr), 1);
  LAPIDeviceInfoDetail detail;
  EXPECT_EQ(LAPIGetDeviceInfoDetail(v30, 2, &detail), 5);
  LAPIFileInfo files;
  EXPECT_EQ(LAPIGetFileInfo(v30, 5, nullptr, &files), 5);
  LAPIDevicePermanentSetting perm;
  EXPECT_EQ(LAPIGetDevicePermanentSetting(v30, 6, &perm), 5);
  EXPECT_EQ(LAPILogin(v30, nullptr, "en", nullptr), 1);
  EXPECT_EQ(LAPIGetAuthCapability(v30, nullptr), 1);
  EXPECT_EQ(LAPIGetAuthCapability(nullptr, nullptr), 1);
  EXPECT_EQ(LAPIGetPrinterEncryptionSetting(v30, nullptr), 1);
  // Refused arguments leave no error text behind, as that text is reserved for what happens in an
  // exchange.
  EXPECT_STREQ(LAPIGetErrorDetail(v30), "");
  LAPIAccessEnd(v30);
  // Ending a null access has to be harmless, so callers may do it after a failed LAPIAccessInit.
  LAPIAccessEnd(nullptr);
  free(ms);
}

}  // namespace
