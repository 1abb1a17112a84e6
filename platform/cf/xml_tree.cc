// CFTree and CFXMLTree on libxml2 (see xml_tree.h for what is kept).
#include "xml_tree.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "cf_private.h"
#include "lazy_libraries.h"
#include "strict.h"

using namespace cfimpl;

namespace {

// Parses XML with libxml2 and copies the result into reference-counted trees that do not depend on
// the libxml2 document afterwards. Each tree owns one node, holding a type code and a string, and
// its children, while the link back to the parent is unowned. Creation parses, rejects unsuitable
// documents, then walks libxml2's sibling lists recursively, appending a tree for each node it
// keeps; attributes are not copied. The navigation functions only follow these links and return
// borrowed pointers. Type ids are registered once, on first use.
CFTypeID TreeTypeID() {
  static const CFTypeID id = RegisterType("CFTree");
  return id;
}
CFTypeID NodeTypeID() {
  static const CFTypeID id = RegisterType("CFXMLNode");
  return id;
}

}  // namespace

struct __CFXMLNode : cfimpl::Object {
  // Takes over the caller's reference to the string; there is no retain here.
  __CFXMLNode(CFXMLNodeTypeCode c, CFStringRef s) : Object(NodeTypeID()), code(c), string(s) {}
  ~__CFXMLNode() override {
    if (string) CFRelease(string);
  }
  CFXMLNodeTypeCode code;
  CFStringRef string;  // owned
};

struct __CFTree : cfimpl::Object {
  explicit __CFTree(CFXMLNodeRef n) : Object(TreeTypeID()), node(n) {}
  ~__CFTree() override {
    // A parent owns its children; a child someone still holds is cut loose.
    for (__CFTree *c : children) {
      // Cleared before the release because a child held elsewhere survives it and would keep a
      // dangling parent pointer.
      c->parent = nullptr;
      c->indexInParent = -1;
      c->Release();
    }
    if (node) CFRelease(node);
  }
  CFXMLNodeRef node;  // owned
  std::vector<__CFTree *> children;  // owned
  __CFTree *parent = nullptr;        // not owned
  // Position in parent->children, or -1 without a parent. Finding the next sibling relies on it,
  // so code that removes or reorders children must renumber them.
  CFIndex indexInParent = -1;
};

namespace {

// The libxml2 handles of this file.
struct DocFree {
  void operator()(xmlDoc *d) const { LIBXML(xmlFreeDoc)(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt *c) const { LIBXML(xmlFreeParserCtxt)(c); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using CtxtPtr = std::unique_ptr<xmlParserCtxt, CtxtFree>;

// Reports a NULL and a wrong type differently, but still returns NULL for both, so callers must
// test the result.
__CFTree *TreeOf(CFTreeRef t, const char *call) {
  auto *tree = Cast<__CFTree>(t, TreeTypeID());
  if (!tree) TSStrictViolation(call, t ? "not a CFTree" : "NULL tree");
  return tree;
}

// The parent takes over the caller's reference and gives it up in its destructor.
void AddChild(__CFTree *parent, __CFTree *child) {
  child->parent = parent;
  child->indexInParent = static_cast<CFIndex>(parent->children.size());
  parent->children.push_back(child);
}

__CFTree *NewTree(CFXMLNodeTypeCode code, const std::string &text) {
  return new __CFTree(new __CFXMLNode(code, MakeString(text)));
}

std::string ElementName(const xmlNode *n) {
  std::string name = reinterpret_cast<const char *>(n->name);
  // libxml2 stores the local name apart from the prefix, so the qualified name is joined again
  // here.
  if (n->ns && n->ns->prefix) name = std::string(reinterpret_cast<const char *>(n->ns->prefix)) + ":" + name;
  return name;
}

// NULL and empty text count as white space; a non-breaking space does not.
bool IsWhitespace(const xmlChar *s) {
  for (; s && *s; ++s) {
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  }
  return true;
}

// libxml2 keeps its depth limit (256 without XML_PARSE_HUGE), so this
// recursion is bounded.
void Convert(const xmlNode *first, __CFTree *into, bool skipWhitespace) {
  for (const xmlNode *n = first; n; n = n->next) {
    __CFTree *t = nullptr;
    const char *content = reinterpret_cast<const char *>(n->content);
    switch (n->type) {
      case XML_ELEMENT_NODE:
        t = NewTree(kCFXMLNodeTypeElement, ElementName(n));
        Convert(n->children, t, skipWhitespace);
        break;
      case XML_TEXT_NODE:
        // Applies to text nodes only, so a blank CDATA section stays. With skipping, "<a>
        // <b/></a>" gives a one child; without it, two.
        if (skipWhitespace && IsWhitespace(n->content)) continue;
        t = NewTree(kCFXMLNodeTypeText, content ? content : "");
        break;
      case XML_CDATA_SECTION_NODE:
        t = NewTree(kCFXMLNodeTypeCDATASection, content ? content : "");
        break;
      case XML_COMMENT_NODE:
        t = NewTree(kCFXMLNodeTypeComment, content ? content : "");
        break;
      case XML_PI_NODE:
        // The string is the instruction's target; its data is not kept.
        t = NewTree(kCFXMLNodeTypeProcessingInstruction, reinterpret_cast<const char *>(n->name));
        break;
      default:
        // Other kinds add no tree, and their children are not visited.
        continue;
    }
    AddChild(into, t);
  }
}

// A document type declaration is where entities come from; we take none.
void RefuseDocumentType(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
  auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
  // The mark outlives the stopped parse, letting CFXMLTreeCreateFromData recognise the refusal
  // afterwards.
  ctxt->_private = reinterpret_cast<void *>(1);
  LIBXML(xmlStopParser)(ctxt);
}

}  // namespace

CFTypeID CFTreeGetTypeID(void) { return TreeTypeID(); }

CFTreeRef CFTreeGetParent(CFTreeRef tree) {
  __CFTree *t = TreeOf(tree, "CFTreeGetParent");
  return t ? t->parent : nullptr;
}

CFTreeRef CFTreeGetNextSibling(CFTreeRef tree) {
  __CFTree *t = TreeOf(tree, "CFTreeGetNextSibling");
  if (!t || !t->parent) return nullptr;
  // With three children, index 2 gives 3, which is past the end and so returns NULL.
  size_t next = static_cast<size_t>(t->indexInParent) + 1;
  return next < t->parent->children.size() ? t->parent->children[next] : nullptr;
}

CFTreeRef CFTreeGetFirstChild(CFTreeRef tree) {
  __CFTree *t = TreeOf(tree, "CFTreeGetFirstChild");
  return t && !t->children.empty() ? t->children.front() : nullptr;
}

CFIndex CFTreeGetChildCount(CFTreeRef tree) {
  __CFTree *t = TreeOf(tree, "CFTreeGetChildCount");
  return t ? static_cast<CFIndex>(t->children.size()) : 0;
}

CFTreeRef CFTreeGetChildAtIndex(CFTreeRef tree, CFIndex idx) {
  __CFTree *t = TreeOf(tree, "CFTreeGetChildAtIndex");
  if (!t) return nullptr;
  if (idx < 0 || idx >= static_cast<CFIndex>(t->children.size())) {
    TSStrictViolation("CFTreeGetChildAtIndex", "index out of range");
    return nullptr;
  }
  return t->children[static_cast<size_t>(idx)];
}

CFTypeID CFXMLNodeGetTypeID(void) { return NodeTypeID(); }

CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node) {
  auto *n = Cast<__CFXMLNode>(node, NodeTypeID());
  if (!n) {
    TSStrictViolation("CFXMLNodeGetTypeCode", "NULL node");
    // Zero matches none of the node type codes.
    return 0;
  }
  return n->code;
}

CFStringRef CFXMLNodeGetString(CFXMLNodeRef node) {
  auto *n = Cast<__CFXMLNode>(node, NodeTypeID());
  if (!n) {
    TSStrictViolation("CFXMLNodeGetString", "NULL node");
    return nullptr;
  }
  return n->string;
}

CFXMLNodeRef CFXMLTreeGetNode(CFXMLTreeRef xmlTree) {
  __CFTree *t = TreeOf(xmlTree, "CFXMLTreeGetNode");
  return t ? t->node : nullptr;
}

CFXMLTreeRef CFXMLTreeCreateFromData(CFAllocatorRef, CFDataRef xmlData, CFURLRef,
                                     CFXMLParserOptions parseOptions, CFIndex) {
  __CFData *data = Dat(xmlData);
  if (!data) {
    TSStrictViolation("CFXMLTreeCreateFromData", "NULL data");
    return nullptr;
  }
  // The length is passed to libxml2 as an int, so larger data is turned away before the cast.
  if (data->Length() == 0 || data->Length() > INT_MAX) return nullptr;
  CtxtPtr ctxt(LIBXML(xmlNewParserCtxt)());
  if (!ctxt) return nullptr;
  // Must be installed before reading starts; it changes this context's handler only.
  ctxt->sax->internalSubset = RefuseDocumentType;
  ctxt->_private = nullptr;
  // No network, no entity substitution, no DTD loading, nothing printed.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  DocPtr doc(LIBXML(xmlCtxtReadMemory)(ctxt.get(), reinterpret_cast<const char *>(data->Ptr()),
                               static_cast<int>(data->Length()), nullptr, nullptr, options));
  // Every early return frees the document and context through their smart pointers.
  if (!doc || ctxt->_private || !ctxt->wellFormed || doc->intSubset || doc->extSubset) return nullptr;
  __CFTree *root = NewTree(kCFXMLNodeTypeDocument, "");
  // Comments and instructions outside the root element also become children of the document, so
  // the first child need not be an element.
  Convert(doc->children, root, (parseOptions & kCFXMLParserSkipWhitespace) != 0);
  return root;
}
