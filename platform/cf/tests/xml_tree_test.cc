// The XML tree of web-service replies: shape, whitespace, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strict.h"
#include "test_support.h"
#include "xml_tree.h"

namespace {

// Returns an owned tree, or null when the text is refused. The data object is released on return,
// so the tree has to stand without it. The length is passed explicitly, so the text needs no
// terminator.
CFXMLTreeRef Parse(const std::string &text, CFXMLParserOptions options) {
  auto data = tessaro::CFRef<CFTypeRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(text.data()),
                             static_cast<CFIndex>(text.size())));
  return CFXMLTreeCreateFromData(nullptr, data.as<CFDataRef>(), nullptr, options,
                                 kCFXMLNodeCurrentVersion);
}

// "name(child,child)" for elements, "'text'" for texts, "#comment" etc.
std::string Shape(CFTreeRef tree) {
  // Walks the tree depth first and turns it into one string, so a whole structure can be compared
  // in a single check. Texts, CDATA sections and comments return at once because they are leaves
  // here.
  CFXMLNodeRef node = CFXMLTreeGetNode(tree);
  std::string s;
  switch (CFXMLNodeGetTypeCode(node)) {
    case kCFXMLNodeTypeDocument: s = "doc"; break;
    case kCFXMLNodeTypeElement: s = Shown(CFXMLNodeGetString(node)); break;
    case kCFXMLNodeTypeText: return "'" + Shown(CFXMLNodeGetString(node)) + "'";
    case kCFXMLNodeTypeCDATASection: return "[" + Shown(CFXMLNodeGetString(node)) + "]";
    case kCFXMLNodeTypeComment: return "#c";
    // A node of another type shows as "?", so an unexpected one breaks the comparison instead of
    // vanishing.
    default: return "?";
  }
  CFIndex n = CFTreeGetChildCount(tree);
  // A childless element prints as its bare name, with no empty brackets.
  if (n == 0) return s;
  s += "(";
  for (CFIndex i = 0; i < n; ++i) {
    if (i) s += ",";
    s += Shape(CFTreeGetChildAtIndex(tree, i));
  }
  return s + ")";
}

// One row of the table below: the options matter as much as the text, since they decide whether
// whitespace becomes nodes.
struct ShapeCase {
  const char *name;
  std::string xml;
  CFXMLParserOptions options;
  std::string shape;
};

// Skipping whitespace drops texts made of nothing else, while " b " keeps its outer spaces.
// Neighbouring references join into one text node, so five of them give the single text '<&"A>'.
TEST(XMLTree, BuildsTheTreeAsWritten) {
  const std::vector<ShapeCase> cases = {
      {"prefixed names kept as written",
       "<s:Envelope xmlns:s='urn:a'><s:Body><m:Res xmlns:m='urn:b'><A>1</A></m:Res></s:Body></s:Envelope>",
       kCFXMLParserSkipWhitespace, "doc(s:Envelope(s:Body(m:Res(A('1')))))"},
      {"undeclared prefix still gives the written name", "<m:Res><A>x</A></m:Res>",
       kCFXMLParserSkipWhitespace, "doc(m:Res(A('x')))"},
      {"whitespace skipped", "<R>\n  <A> </A>\n  <B> b </B>\n</R>", kCFXMLParserSkipWhitespace,
       "doc(R(A,B(' b ')))"},
      {"whitespace kept", "<R>\n<A> </A></R>", kCFXMLParserNoOptions, "doc(R('\n',A(' ')))"},
      {"predefined and character references decoded", "<A>&lt;&amp;&quot;&#x41;&gt;</A>",
       kCFXMLParserSkipWhitespace, "doc(A('<&\"A>'))"},
      {"CDATA and comments are their own nodes", "<A><!--c--><![CDATA[<x>]]></A>",
       kCFXMLParserSkipWhitespace, "doc(A(#c,[<x>]))"},
      {"declaration and UTF-8 text", "<?xml version='1.0' encoding='UTF-8'?><A>\xE6\x97\xA5</A>",
       kCFXMLParserSkipWhitespace, "doc(A('\xE6\x97\xA5'))"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = tessaro::CFRef<CFTypeRef>::Adopt(Parse(c.xml, c.options));
    ASSERT_TRUE(tree);
    EXPECT_EQ(Shape(tree.as<CFTreeRef>()), c.shape);
  }
}

// Every row must give a null tree, not a partial one, so a caller can treat null as the single
// sign of a bad reply.
TEST(XMLTree, RefusesWhatIsNotPlainWellFormedXML) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  // The nested entities grow tenfold per level: a is 10 characters, b 100, c 1,000 and d 10,000,
  // so eight uses of d would expand to 80,000. The file and network rows must be refused as well.
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"empty", ""},
      {"not XML", "HTTP/1.1 200 OK"},
      {"HTML", "<html><body><p>busy<br></body></html>"},
      {"truncated", "<R><A>1</A><B>"},
      {"two roots", "<A/><B/>"},
      {"undeclared entity", "<A>&nbsp;</A>"},
      {"internal entity",
       "<!DOCTYPE A [<!ENTITY e 'x'>]><A>&e;</A>"},
      {"entity bomb",
       "<!DOCTYPE A [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
       "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
       "<A>&d;&d;&d;&d;&d;&d;&d;&d;</A>"},
      {"external entity", "<!DOCTYPE A [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><A>&x;</A>"},
      {"network DTD", "<!DOCTYPE A SYSTEM 'http://127.0.0.1:9/a.dtd'><A/>"},
      {"nesting past the parser's depth limit", deep},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    auto tree = tessaro::CFRef<CFTypeRef>::Adopt(Parse(c.second, kCFXMLParserSkipWhitespace));
    EXPECT_FALSE(tree);
  }
}

TEST(XMLTree, SiblingsParentsAndASubtreeThatOutlivesItsRoot) {
  // Held as a raw pointer because the test releases the root itself halfway through.
  CFXMLTreeRef doc = Parse("<R><A>1</A><B>2</B></R>", kCFXMLParserSkipWhitespace);
  ASSERT_TRUE(doc);
  // These child and sibling pointers are borrowed from the tree and hold no reference of their
  // own.
  CFTreeRef r = CFTreeGetFirstChild(doc);
  CFTreeRef a = CFTreeGetFirstChild(r);
  CFTreeRef b = CFTreeGetNextSibling(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(CFTreeGetNextSibling(b), nullptr);
  EXPECT_EQ(CFTreeGetParent(b), r);
  EXPECT_EQ(Shown(CFXMLNodeGetString(CFXMLTreeGetNode(b))), "B");
  // Without this retain, b would go away together with the root on the next line.
  CFRetain(b);
  CFRelease(doc);
  // The parent link must be cleared when the root dies, or it would point at freed memory. The
  // children of b stay with it.
  EXPECT_EQ(CFTreeGetParent(b), nullptr);
  EXPECT_EQ(Shape(b), "B('2')");
  CFRelease(b);
}

TEST(XMLTree, StrictModeCatchesAnIndexPastTheEnd) {
  // Static because the handler is a plain function pointer, so the lambda cannot capture a local.
  static std::string seen;
  // Strict mode and its handler are shared state. Both are saved here and put back at the end, and
  // the EXPECT checks do not return early, so a failed one still reaches the restore.
  Boolean wasStrict = TSStrictModeEnabled();
  TSStrictModeSet(true);
  TSStrictHandler old = TSStrictSetHandler([](const char *call, const char *) { seen = call; });
  auto tree = tessaro::CFRef<CFTypeRef>::Adopt(Parse("<R/>", kCFXMLParserSkipWhitespace));
  // The document has one child, R, so index 1 is the first one past the end. The call must report
  // itself to the handler and still return null.
  EXPECT_EQ(CFTreeGetChildAtIndex(tree.as<CFTreeRef>(), 1), nullptr);
  EXPECT_EQ(seen, "CFTreeGetChildAtIndex");
  TSStrictSetHandler(old);
  TSStrictModeSet(wasStrict);
}

}  // namespace
