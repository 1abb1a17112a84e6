// CFTree and the XML tree parser of the CF stand-in, on libxml2.
//
// Only what the web-service client walks: a tree of nodes, each an element
// (its string is the qualified name as written, "m:AppResLogin"), a text or
// CDATA section (its string is the text) or the document itself. The parser
// never touches the network and expands no entities: a document that
// carries a document type declaration is refused, which also keeps entity
// bombs and external entities out.
#pragma once

#include "cf.h"

extern "C" {

typedef const struct __CFTree *CFTreeRef;
typedef CFTreeRef CFXMLTreeRef;
typedef const struct __CFXMLNode *CFXMLNodeRef;

typedef CFIndex CFXMLNodeTypeCode;
enum {
  kCFXMLNodeTypeDocument = 1,
  kCFXMLNodeTypeElement = 2,
  kCFXMLNodeTypeAttribute = 3,
  kCFXMLNodeTypeProcessingInstruction = 4,
  kCFXMLNodeTypeComment = 5,
  kCFXMLNodeTypeText = 6,
  kCFXMLNodeTypeCDATASection = 7,
};

typedef CFOptionFlags CFXMLParserOptions;
enum {
  kCFXMLParserNoOptions = 0,
  kCFXMLParserValidateDocument = 1 << 0,
  kCFXMLParserSkipMetaData = 1 << 1,
  kCFXMLParserReplacePhysicalEntities = 1 << 2,
  kCFXMLParserSkipWhitespace = 1 << 3,
  kCFXMLParserResolveExternalEntities = 1 << 4,
  kCFXMLParserAddImpliedAttributes = 1 << 5,
};
enum { kCFXMLNodeCurrentVersion = 1 };

CFTypeID CFTreeGetTypeID(void);
CFTreeRef CFTreeGetParent(CFTreeRef tree);
CFTreeRef CFTreeGetNextSibling(CFTreeRef tree);
CFTreeRef CFTreeGetFirstChild(CFTreeRef tree);
CFIndex CFTreeGetChildCount(CFTreeRef tree);
// Borrowed; NULL past the last child.
CFTreeRef CFTreeGetChildAtIndex(CFTreeRef tree, CFIndex idx);

CFTypeID CFXMLNodeGetTypeID(void);
CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node);
// Borrowed: the element's name or the text.
CFStringRef CFXMLNodeGetString(CFXMLNodeRef node);

// The document node's tree, or NULL when the data is not well-formed XML,
// holds a document type declaration, or is not UTF-8/UTF-16. With
// kCFXMLParserSkipWhitespace, text nodes of white space only are left out.
// Other options are accepted and change nothing.
CFXMLTreeRef CFXMLTreeCreateFromData(CFAllocatorRef allocator, CFDataRef xmlData,
                                     CFURLRef dataSource, CFXMLParserOptions parseOptions,
                                     CFIndex versionOfNodes);
// Borrowed.
CFXMLNodeRef CFXMLTreeGetNode(CFXMLTreeRef xmlTree);

}  // extern "C"
