// The reply decoder: fields by table, repetitions, caps, texts cut to their
// fields, and replies it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "lapi_types.h"
#include "reply_decoder.h"
#include "ws_test_support.h"

namespace {

// Wraps the inner XML in a SOAP envelope under a root with the prefix m. The inner text goes in as
// it stands, so a test must escape it itself, as the entity row further down does.
std::string Envelope(const std::string &root, const std::string &inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<s:Body><m:" + root + " xmlns:m=\"urn:x\">" + inner + "</m:" + root + "></s:Body></s:Envelope>";
}

std::string Repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Runs one reply through GetStructFromRes and releases the two CF objects made for it. The record
// reaches the decoder as a bare pointer, so nothing checks that its type fits the root name and
// the item: the test has to pair them correctly.
template <class T>
SInt32 Decode(const std::string &reply, const char *root, SInt32 item, T *record) {
  CFDataRef d = wstest::Data(reply);
  CFStringRef r = CFStringCreateWithCString(nullptr, root, kCFStringEncodingUTF8);
  SInt32 status = GetStructFromRes(d, r, item, record);
  CFRelease(r);
  CFRelease(d);
  return status;
}

TEST(ReplyDecoder, AuthenticationCapabilityFieldByField) {
  // The values are chosen to show wrong conversions: negative numbers, "True" with a capital, an
  // element the record does not know, and 4294967301, which is 2 to the 32nd plus 5 and would come
  // out as 5 if read in 32 bits.
  std::string inner =
      "<EntryEnable>true</EntryEnable><MaxEntry>-12</MaxEntry><MaxAuth>1000</MaxAuth><MaxTrack>7</MaxTrack>"
      "<AuthType>MiddleServer</AuthType>"
      "<AuthenticationServerInfoList_in_AuthCapability><ArraySize>2</ArraySize>"
      "<AuthenticationServerInfo_in_AuthCapability><Index>1</Index><ServerName>ldap-a</ServerName>"
      "</AuthenticationServerInfo_in_AuthCapability>"
      "<AuthenticationServerInfo_in_AuthCapability><Index>-2</Index><ServerName>ldap-b</ServerName>"
      "</AuthenticationServerInfo_in_AuthCapability></AuthenticationServerInfoList_in_AuthCapability>"
      "<TrackType>Dept</TrackType><Public>True</Public><BoxAdmin>true</BoxAdmin>"
      "<MiddleServerRenewalFlag>4294967301</MiddleServerRenewalFlag><Unknown>skipped</Unknown>";
  LAPIAuthCapability cap;
  // The pattern stands for leftovers in the caller's memory. The zero expected at the end in list
  // entry 2, which the reply does not send, can only come from the decoder's own clearing.
  memset(&cap, 0xAB, sizeof cap);
  ASSERT_EQ(Decode(Envelope("AppResGetAuthCapability", inner), "m:AppResGetAuthCapability", -1, &cap), 0);
  EXPECT_EQ(cap.EntryEnable, 1);
  EXPECT_EQ(cap.MaxEntry, -12);
  EXPECT_EQ(cap.MaxAuth, 1000);
  EXPECT_EQ(cap.MaxTrack, 7);
  EXPECT_STREQ(cap.AuthType, "MiddleServer");
  EXPECT_EQ(cap.AuthenticationServerInfoList_in_AuthCapability.ArraySize, 2);
  // Repeated elements fill the array in the order they are sent, so the second server is entry 1.
  // The count comes from its own ArraySize element.
  EXPECT_EQ(cap.AuthenticationServerInfoList_in_AuthCapability.AuthenticationServerInfo_in_AuthCapability[1].Index, -2);
  EXPECT_STREQ(cap.AuthenticationServerInfoList_in_AuthCapability.AuthenticationServerInfo_in_AuthCapability[1].ServerName,
               "ldap-b");
  EXPECT_STREQ(cap.TrackType, "Dept");
  EXPECT_EQ(cap.Public, 0);  // only "true" is true
  EXPECT_EQ(cap.BoxAdmin, 1);
  EXPECT_EQ(cap.MiddleServerRenewalFlag, 4294967301LL);
  // The record was zero-filled first: a field the reply lacks is 0.
  EXPECT_EQ(cap.AuthenticationServerInfoList_in_AuthCapability.AuthenticationServerInfo_in_AuthCapability[2].Index, 0);
}

TEST(ReplyDecoder, RepetitionsStayWithinTheirFields) {
  auto ms = std::make_unique<_MiddleServerSetting>();
  // Each list is sent longer than its array: 25 selections, 25 values and 120 controls for an
  // array of 100. What does not fit must be dropped and not written into the neighbouring fields.
  std::string selections = Repeat("<Selection><Id>s</Id><Name>n</Name><Icon><No>3</No></Icon></Selection>", 25);
  std::string values = Repeat("<Value>" + std::string(40, 'v') + "</Value>", 25);
  std::string controls =
      "<ControlList><ArraySize>300</ArraySize>" +
      Repeat("<Control><Type>1</Type></Control>", 120) + "</ControlList>";
  std::string inner =
      "<Language>en</Language>" + controls +
      "<Screen><LinkButtonList><ArraySize>9</ArraySize>" + Repeat("<LinkButton><Id>l</Id><Entry>1</Entry></LinkButton>", 9) +
      "</LinkButtonList></Screen>";
  ASSERT_EQ(Decode(Envelope("AppResGetMiddleServerSetting", inner), "m:AppResGetMiddleServerSetting", -1, ms.get()), 0);
  // Three numbers differ here: the reply claims 300 controls, sends 120, and the record holds 100.
  // As ArraySize keeps the claim, code that walks the list must also stop at the size of the
  // array.
  EXPECT_EQ(ms->ControlList.ArraySize, 300);  // the count as sent
  EXPECT_EQ(ms->ControlList.Control[99].Type, 1);
  EXPECT_EQ(ms->Screen.LinkButtonList.ArraySize, 9);
  EXPECT_EQ(ms->Screen.LinkButtonList.LinkButton[2].Entry, 1);

  // The type is sent as "0x09", so this reply also shows that numbers in hexadecimal notation are
  // read.
  std::string sel = "<ControlList><Control><Type>0x09</Type><StaticSelectionControl><SelectionList><ArraySize>25</ArraySize>" +
                    selections + "</SelectionList></StaticSelectionControl>"
                    "<StaticMultipleSelectionControl><ValueList><ArraySize>25</ArraySize>" + values +
                    "</ValueList></StaticMultipleSelectionControl></Control></ControlList>";
  // Decodes into the record that is still full from the first reply; entry 0 changes its type from
  // 1 to 9.
  ASSERT_EQ(Decode(Envelope("AppResGetMiddleServerSetting", sel), "m:AppResGetMiddleServerSetting", -1, ms.get()), 0);
  const _Control &c = ms->ControlList.Control[0];
  EXPECT_EQ(c.Type, 9);
  EXPECT_EQ(c.StaticSelectionControl.SelectionList.ArraySize, 25);
  EXPECT_STREQ(c.StaticSelectionControl.SelectionList.Selection[19].Name, "n");
  EXPECT_EQ(c.StaticSelectionControl.SelectionList.Selection[19].Icon.No, 0);  // icons are not decoded
  // 16 values of 32 bytes, each cut to 31 bytes.
  EXPECT_EQ(std::string(c.StaticMultipleSelectionControl.ValueList.Value[15]), std::string(31, 'v'));
  EXPECT_EQ(c.StaticMultipleSelectionControl.ListType, 0);
}

TEST(ReplyDecoder, TextsAreCutAtACharacterBoundary) {
  std::string han = "\xE6\x97\xA5";  // three bytes
  struct Case {
    const char *name;
    std::string text;
    std::string expected;  // in a 32-byte field
  };
  // The field has 31 bytes for text and one for the terminator. A character of three bytes fits
  // ten times, making 30 bytes; the eleventh would need 33, so byte 31 stays unused and no
  // character is split. Entities are turned into their characters, so the stored text is shorter
  // than the one sent.
  const Case cases[] = {
      {"2 KB of ASCII", std::string(2048, 'a'), std::string(31, 'a')},
      {"multibyte never split", Repeat(han, 700), Repeat(han, 10)},
      {"exactly 31 bytes", std::string(31, 'b'), std::string(31, 'b')},
      {"entities decoded", "a&lt;b&amp;c", "a<b&c"},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The record gets no values here; the decoder clears it before it fills in the reply.
    LAPIPrinterEncryptionSetting rec;
    std::string inner = "<PrinterEncryptionSetting><Type>" + c.text + "</Type><EncryptionWord/></PrinterEncryptionSetting>";
    ASSERT_EQ(Decode(Envelope("AppResGetPrinterEncryptionSetting", inner), "m:AppResGetPrinterEncryptionSetting", -1,
                     &rec),
              0);
    EXPECT_EQ(std::string(rec.Type), c.expected);
    // An element closed in its own tag gives an empty text, not an error.
    EXPECT_STREQ(rec.EncryptionWord, "");
  }
}

TEST(ReplyDecoder, ElementRunsRestartAndScalarsHoldOne) {
  auto ms = std::make_unique<_MiddleServerSetting>();
  // Two Control elements split by another element both land in entry 0;
  // the second writes over what the first filled.
  std::string inner =
      "<ControlList><Control><Id>first</Id><Name>1</Name></Control><ArraySize>2</ArraySize>"
      "<Control><Id>second</Id></Control></ControlList><Language>ja</Language><Language>en</Language>";
  ASSERT_EQ(Decode(Envelope("AppResGetMiddleServerSetting", inner), "m:AppResGetMiddleServerSetting", -1, ms.get()), 0);
  EXPECT_STREQ(ms->ControlList.Control[0].Id, "second");
  // The second Control has no Name, so the 1 of the first is still there: entry 0 ends up as a
  // mixture of both elements. The entry is not cleared between two runs, and entry 1 stays empty
  // although ArraySize says 2.
  EXPECT_EQ(ms->ControlList.Control[0].Name, 1);
  EXPECT_STREQ(ms->ControlList.Control[1].Id, "");
  EXPECT_STREQ(ms->Language, "ja");  // a repeated scalar takes its first value only
}

TEST(ReplyDecoder, RefusedRepliesAndArguments) {
  // 200 Control elements, each inside the one before. The XML is well formed, so depth alone is no
  // reason to refuse it and the row expects 0.
  std::string deep = Repeat("<Control>", 200) + Repeat("</Control>", 200);
  struct Case {
    const char *name;
    std::string reply;
    const char *root;
    SInt32 item;
    SInt32 status;
  };
  // The two failures mean different things: -1 is a reply that cannot be parsed as XML, -2 is good
  // XML without the wanted root. The name is compared with its prefix, so the same element without
  // "m:" is not found. The truncated reply ends after 120 characters, in the middle of the root's
  // start tag.
  const Case cases[] = {
      {"not XML", "busy", "m:AppResGetAuthCapability", -1, -1},
      {"HTML", "<html><body>Error<br></body></html>", "m:AppResGetAuthCapability", -1, -1},
      {"truncated", Envelope("AppResGetAuthCapability", "<AuthType>Server</AuthType>").substr(0, 120),
       "m:AppResGetAuthCapability", -1, -1},
      {"no root", Envelope("AppResLogin", "<AuthType>Server</AuthType>"), "m:AppResGetAuthCapability", -1, -2},
      {"root without prefix", "<AppResGetAuthCapability/>", "m:AppResGetAuthCapability", -1, -2},
      {"deep nesting", Envelope("AppResGetMiddleServerSetting", "<ControlList>" + deep + "</ControlList>"),
       "m:AppResGetMiddleServerSetting", -1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // One record type serves all rows only because the single row that decodes asks for the
    // middle-server root. A new row that succeeds with another root needs that root's own record.
    auto ms = std::make_unique<_MiddleServerSetting>();
    EXPECT_EQ(Decode(c.reply, c.root, c.item, ms.get()), c.status);
  }
  // No table row for the item: 0 and the record untouched.
  LAPIDeviceInfo info;
  // A pattern instead of zeros, because a cleared record would look untouched otherwise. With no
  // row for item 1 the decoder must return before its clearing step.
  memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(Decode(Envelope("AppResGetDeviceInfo", "<Option/>"), "m:AppResGetDeviceInfo", 1, &info), 0);
  EXPECT_EQ(reinterpret_cast<unsigned char *>(&info)[0], 0x5A);
  CFDataRef d = wstest::Data("<a/>");
  // Each of the three pointers is NULL once while the other two are good, so every check is
  // reached by itself.
  EXPECT_EQ(GetStructFromRes(d, nullptr, -1, &info), -50);
  EXPECT_EQ(GetStructFromRes(nullptr, CFSTR("a"), -1, &info), -50);
  EXPECT_EQ(GetStructFromRes(d, CFSTR("a"), -1, nullptr), -50);
  CFRelease(d);
}

TEST(ReplyDecoder, TreeLookUps) {
  // Holds four A elements: one directly under R, one inside B, and one that contains another A.
  // The two look-ups below count them differently.
  CFDataRef d = wstest::Data("<R><A>1</A><B><A>2</A></B><A><A>inner</A></A><C/></R>");
  CFXMLTreeRef doc = CFXMLTreeCreateFromData(nullptr, d, nullptr, kCFXMLParserSkipWhitespace, 1);
  ASSERT_TRUE(doc);
  // The n-th element of a name, not searching inside a match.
  const char *expected[] = {"1", "2", "", nullptr};
  for (CFIndex i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The index is passed by address, so each round hands over a copy and the loop counter stays
    // out of the call's reach.
    CFIndex index = i;
    CFXMLTreeRef found = nullptr;
    // The status is 0 even when there is no such element. A caller has to test the returned tree,
    // not the status.
    EXPECT_EQ(getXmlTreeChildFromTree(doc, CFSTR("A"), &index, &found), 0);
    if (!expected[i]) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_TRUE(found);
    CFStringRef text = nullptr;
    // The status -2 for an element without text still comes with an empty string, which has to be
    // released like a real one.
    EXPECT_EQ(getXmlTagTextFromTree(found, &text), expected[i][0] ? 0 : -2);
    EXPECT_EQ(tessaro::ToUTF8(text), expected[i]);
    CFRelease(text);
    CFRelease(found);
  }
  // Texts by their parent's name, in document order, also inside.
  CFStringRef v = nullptr;
  // This look-up counts texts and does go into a match: index 0 is "1", index 1 is "2" and index 2
  // is "inner".
  EXPECT_EQ(getXmlValueFromTree(doc, CFSTR("A"), 2, &v), 0);
  EXPECT_EQ(tessaro::ToUTF8(v), "inner");
  CFRelease(v);
  // v still holds the pointer released above, so the NULL expected next proves that the call sets
  // it even when it finds nothing.
  EXPECT_EQ(getXmlValueFromTree(doc, CFSTR("A"), 3, &v), 0);
  EXPECT_EQ(v, nullptr);
  CFStringRef name = nullptr;
  EXPECT_EQ(getXmlRootTagNameFromTree(CFTreeGetFirstChild(doc), &name), 0);
  EXPECT_EQ(tessaro::ToUTF8(name), "R");
  CFRelease(name);
  // The document node is not an element, hence -2. A string is nevertheless returned in name, and
  // it is released like the first.
  EXPECT_EQ(getXmlRootTagNameFromTree(doc, &name), -2);
  CFRelease(name);
  CFIndex index = 0;
  CFXMLTreeRef none = nullptr;
  EXPECT_EQ(getXmlTreeChildFromTree(nullptr, CFSTR("A"), &index, &none), -50);
  CFRelease(doc);
  CFRelease(d);
}

}  // namespace
