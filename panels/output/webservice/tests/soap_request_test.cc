// The request builder's bytes against golden files, and its state between
// requests: counter, AuthKey, operator copies, header credentials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "soap_request.h"
#include "ws_test_support.h"
#include "xml_tree.h"

using wstest::Golden;
using wstest::Take;

namespace {

// Every request of a fresh 3.1 builder, in this order, with the login's
// AuthKey set as the exchange step sets it.
TEST(SoapRequest, EveryOperationMatchesItsGoldenFile) {
  // One builder makes all the requests because its counter and its AuthKey carry over from one to
  // the next. Adding or moving a request can therefore change the bytes of those after it, and
  // with them their golden files.
  MyXMLObject b(3.1);
  // The name and the password contain the characters that XML reserves, so the login file also
  // fixes how they are escaped.
  _OperatorInfo op{1, "alice<&\"", "pass'word", "dept", "track-pw", 2, "direct.example"};
  // One condition fills the pair of offsets and the other the last member; each form has a golden
  // file of its own.
  _ObtainCondition offsets{0, {5, 10}, 0};
  _ObtainCondition specified{1, {0, 0}, 42};
  struct Case {
    const char *golden;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"GetAuthCapability.xml", Take(b.CreateXML_GetAuthCapability("AppReqGetAuthCapability"))});
  cases.push_back({"Login.xml", Take(b.CreateXML_Login("AppReqLogin", &op, nullptr, "ja"))});
  // Set only after the login, so the first two requests are built without a key and the rest with
  // one.
  b.SetAuthKey("KEY-0001");
  cases.push_back({"GetPrinterEncryptionSetting.xml",
                   Take(b.CreateXML_GetPrinterEncryptionSetting("AppReqGetPrinterEncryptionSetting"))});
  cases.push_back({"GetMiddleServerSetting.xml",
                   Take(b.CreateXML_GetMiddleServerSetting("AppReqGetMiddleServerSetting", "en"))});
  cases.push_back({"GetDeviceInfo.xml", Take(b.CreateXML_GetDeviceInfo("AppReqGetDeviceInfo", 2))});
  cases.push_back({"GetDeviceInfoDetail.xml", Take(b.CreateXML_GetDeviceInfoDetail("AppReqGetDeviceInfoDetail", 1))});
  cases.push_back({"GetDevicePermanentSetting.xml",
                   Take(b.CreateXML_GetDevicePermanentSetting("AppReqGetDevicePermanentSetting", 99))});
  cases.push_back({"GetFileInfo-offsets.xml", Take(b.CreateXML_GetFileInfo("AppReqGetFileInfo", 6, &offsets))});
  cases.push_back({"GetFileInfo-with-condition.xml", Take(b.CreateXML_GetFileInfo("AppReqGetFileInfo", 8, &specified))});
  cases.push_back({"Logout.xml", Take(b.CreateXML_Logout("AppReqLogout"))});
  // WS_WRITE_GOLDEN=1 rewrites the files after a deliberate change; read the diff.
  const bool rewrite = getenv("WS_WRITE_GOLDEN") != nullptr;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.golden);
    // The stream is a temporary and is closed at the end of this statement, before the comparison
    // opens the same file. In a rewriting run the bytes are thus compared with what was just
    // written, and only the diff shows a wrong change.
    if (rewrite) std::ofstream(std::string(WS_GOLDEN_DIR) + "/" + c.golden, std::ios::binary) << c.bytes << "\n";
    EXPECT_EQ(c.bytes, Golden(c.golden));
    // Whatever the text, every request is well-formed XML.
    CFDataRef d = wstest::Data(c.bytes);
    CFXMLTreeRef tree = CFXMLTreeCreateFromData(nullptr, d, nullptr, kCFXMLParserNoOptions, 1);
    EXPECT_NE(tree, nullptr);
    if (tree) CFRelease(tree);
    CFRelease(d);
  }
}

TEST(SoapRequest, HeaderCarriesCredentialsOnlyWhenBothAreSet) {
  struct Case {
    const char *user, *password;
    bool carried;
  };
  // A name without a password, or the reverse, counts as no credentials at all. NULL must be
  // accepted and act like the empty text.
  const Case cases[] = {{"admin", "secret", true}, {"admin", "", false}, {"", "secret", false},
                        {nullptr, nullptr, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.user ? c.user : "NULL") + "/" + (c.password ? c.password : "NULL"));
    MyXMLObject b(3.0);
    b.SetUserName(c.user, c.password);
    std::string req = Take(b.CreateXML_GetAuthCapability("AppReqGetAuthCapability"));
    // The search is limited to the header because a request's body can carry a UserName element of
    // its own, as a login does.
    std::string header = req.substr(0, req.find("</e:Header>"));
    // The closing tag in the searched text also fixes the place of the credentials: they are the
    // last thing in the request header.
    EXPECT_EQ(header.find("<UserName>admin</UserName><Password>secret</Password></mh31:AppReqHeader>") !=
                  std::string::npos,
              c.carried);
    // Checked apart from the full text, so that in the other rows half a pair, such as a name with
    // an empty password, is noticed too.
    EXPECT_EQ(header.find("<UserName>") != std::string::npos, c.carried);
    EXPECT_NE(header.find("<Major>3</Major><Minor>0</Minor>"), std::string::npos);
  }
}

TEST(SoapRequest, CounterUserTypeAndOperatorCopiesAcrossRequests) {
  MyXMLObject b(3.1);
  // A fresh access asks as the public user; the counter starts at 1.
  std::string first = Take(b.CreateXML_GetAuthCapability("AppReqGetAuthCapability"));
  EXPECT_NE(first.find("<AppManagementID>1</AppManagementID>"), std::string::npos);
  EXPECT_NE(first.find("<OperatorInfo><UserType>Public</UserType></OperatorInfo>"), std::string::npos);
  // A user type the interface does not know sends no UserType.
  _OperatorInfo odd{7, "u", nullptr, nullptr, nullptr, 0, nullptr};
  // The operator's password is NULL and is sent as an empty element, while the NULL language
  // leaves its element out altogether.
  std::string login = Take(b.CreateXML_Login("AppReqLogin", &odd, nullptr, nullptr));
  EXPECT_NE(login.find("<AppManagementID>2</AppManagementID>"), std::string::npos);
  EXPECT_NE(login.find("<OperatorInfo><UserName>u</UserName><Password></Password>"), std::string::npos);
  EXPECT_EQ(login.find("<Language>"), std::string::npos);
  // The builder holds the number of the next request: 1 and 2 have been used, so it stands at 3.
  EXPECT_EQ(b.appManagementID(), 3);
  // A later login with NULL strings keeps the earlier copies; no record
  // resets to public.
  _OperatorInfo again{1, nullptr, "pw", nullptr, nullptr, 0, nullptr};
  // The name "u" comes from the login before, since this record gives NULL for it; the password is
  // new. A caller that changes operators must therefore set every string it wants replaced.
  std::string second = Take(b.CreateXML_Login("AppReqLogin", &again, nullptr, nullptr));
  EXPECT_NE(second.find("<UserType>User</UserType><UserName>u</UserName><Password>pw</Password>"), std::string::npos);
  std::string reset = Take(b.CreateXML_Login("AppReqLogin", nullptr, nullptr, nullptr));
  EXPECT_NE(reset.find("<UserType>Public</UserType><UserName></UserName><Password></Password>"), std::string::npos);
  // A logout sends the key and drops the operator strings, not the key.
  b.SetAuthKey(std::string(100, 'k').c_str());
  // A key longer than the builder can keep is cut to 63 characters without an error, and the
  // logout below sends it in that cut form.
  EXPECT_EQ(std::string(b.authKey()), std::string(63, 'k'));
  _OperatorInfo op{1, "bob", "pw", nullptr, nullptr, 0, nullptr};
  Take(b.CreateXML_Login("AppReqLogin", &op, nullptr, nullptr));
  // The request has to be built before the operator strings are dropped. The user type is not part
  // of that clean-up and stays 1, as the last check shows.
  std::string logout = Take(b.CreateXML_Logout("AppReqLogout"));
  EXPECT_NE(logout.find("<OperatorInfo><AuthKey>" + std::string(63, 'k') + "</AuthKey></OperatorInfo>"),
            std::string::npos);
  EXPECT_EQ(b.operatorInfo().userName, nullptr);
  EXPECT_EQ(b.operatorInfo().password, nullptr);
  EXPECT_EQ(b.operatorInfo().userType, 1);
}

TEST(SoapRequest, AppendTakesOnlyTheThreeShapes) {
  MyXMLObject b(3.1);
  CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
  // The accepted shapes are a start name alone, a start name with a value, which makes a whole
  // element with its text escaped, and an end name alone. The calls with all three arguments or
  // with only a value must append nothing.
  b.appendXMLData(d, "A", nullptr, nullptr);
  b.appendXMLData(d, "B", "x<y", nullptr);
  b.appendXMLData(d, nullptr, nullptr, "A");
  b.appendXMLData(d, "C", "v", "C");
  b.appendXMLData(d, nullptr, "v", nullptr);
  // This call must append nothing either: the expected bytes end with the closing tag of A.
  b.CreateXMLReq(d, "AppReqLogout", 2);
  EXPECT_EQ(wstest::Bytes(d), "<A><B>x&lt;y</B></A>");
  CFRelease(d);
}

}  // namespace
