/*
 * Turns an XML reply into a flat C record by walking the parsed tree beside a table of element
 * names, offsets, sizes and value types. GetStructFromRes parses the bytes, finds the root
 * element, picks the row for that root and request item, zeroes the record and starts
 * GetStructFromResRecursive. That function matches child elements to rows, calls itself for nested
 * records and getXmlTagValueFromTree for single values. The other look-ups serve callers that hold
 * a tree already; the strings and subtrees they hand out must be released by the caller. Nothing
 * is kept between calls.
 */
#include "reply_decoder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "cf_ref.h"
#include "lapi_types.h"

namespace {

constexpr size_t kMaxText = 1023;

// The type is tested first because a text node's string is its content, so a text reading "Value"
// would otherwise pass for an element of that name.
bool IsElementNamed(CFXMLTreeRef t, const std::string &name) {
  CFXMLNodeRef n = CFXMLTreeGetNode(t);
  return CFXMLNodeGetTypeCode(n) == kCFXMLNodeTypeElement && tessaro::ToUTF8(CFXMLNodeGetString(n)) == name;
}

bool IsText(CFXMLNodeRef n) {
  CFXMLNodeTypeCode c = CFXMLNodeGetTypeCode(n);
  return c == kCFXMLNodeTypeText || c == kCFXMLNodeTypeCDATASection;
}

// The exact field size a number type needs. 0 stands for a type that is not a number and so
// matches no real field.
size_t Width(SInt64 type) {
  switch (type) {
    case kXMLValueUInt8:
    case kXMLValueBoolean: return 1;
    case kXMLValueSInt16:
    case kXMLValueUInt16: return 2;
    case kXMLValueSInt64:
    case kXMLValueUInt64: return 8;
    case kXMLValueDouble: return sizeof(double);
    case kXMLValueFloat: return sizeof(float);
    default: return 0;
  }
}

// The element's own text, at most kMaxText bytes (cut at a boundary).
std::string ElementText(CFXMLTreeRef element) {
  // The status is ignored on purpose: an element without leading text yields "", which later
  // converts to 0, false or an empty text.
  CFStringRef text = nullptr;
  getXmlTagTextFromTree(element, &text);
  std::string s = tessaro::ToUTF8(text);
  if (text) CFRelease(text);
  if (s.size() > kMaxText) {
    // Steps back over continuation bytes. With a two-byte character at 1022 and 1023, the cut
    // moves from 1023 to 1022 and the whole character is dropped.
    size_t cut = kMaxText;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

// Depth-first search in document order. The one counter is shared by all levels of the recursion,
// so matches in earlier branches count before later ones.
bool FindNth(CFXMLTreeRef tree, const std::string &name, CFIndex *index, CFXMLTreeRef *found) {
  CFIndex n = CFTreeGetChildCount(tree);
  for (CFIndex i = 0; i < n; ++i) {
    CFXMLTreeRef child = CFTreeGetChildAtIndex(tree, i);
    if (IsElementNamed(child, name)) {
      if (*index == 0) {
        *found = child;
        return true;
      }
      --*index;
      continue;
    }
    if (FindNth(child, name, index, found)) return true;
  }
  return false;
}

// Unlike FindNth, the tree itself may be the named parent. For <a>x<b/>y</a> and "a", index 0
// gives x and 1 gives y. The string still belongs to its node, so the caller retains it.
bool NthText(CFXMLTreeRef tree, const std::string &name, CFIndex *index, CFStringRef *found) {
  bool parentMatches = CFXMLNodeGetTypeCode(CFXMLTreeGetNode(tree)) == kCFXMLNodeTypeElement &&
                       IsElementNamed(tree, name);
  CFIndex n = CFTreeGetChildCount(tree);
  for (CFIndex i = 0; i < n; ++i) {
    CFXMLTreeRef child = CFTreeGetChildAtIndex(tree, i);
    CFXMLNodeRef node = CFXMLTreeGetNode(child);
    if (IsText(node)) {
      if (parentMatches) {
        if (*index == 0) {
          *found = CFXMLNodeGetString(node);
          return true;
        }
        --*index;
      }
      continue;
    }
    if (NthText(child, name, index, found)) return true;
  }
  return false;
}

}  // namespace

void LAPICopyTextToField(const char *text, size_t length, char *field, size_t size) {
  if (!field || size == 0) return;
  if (!text) length = 0;
  // One byte is kept for the NUL. "aé" is 3 bytes; in a field of 3, take starts at 2, lands inside
  // the é and backs up to 1, leaving "a".
  size_t take = length < size - 1 ? length : size - 1;
  if (take < length) {
    while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;
  }
  if (take) memcpy(field, text, take);
  field[take] = 0;
}

SInt32 getXmlTagTextFromTree(CFXMLTreeRef element, CFStringRef *text) {
  if (!element || !text) return -50;
  CFXMLTreeRef first = CFTreeGetChildCount(element) > 0 ? CFTreeGetChildAtIndex(element, 0) : nullptr;
  if (first && IsText(CFXMLTreeGetNode(first))) {
    *text = static_cast<CFStringRef>(CFRetain(CFXMLNodeGetString(CFXMLTreeGetNode(first))));
    return 0;
  }
  *text = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
  return -2;
}

// Once `name` itself is given, a string is stored on the error paths too, so the caller releases
// it whatever the status.
SInt32 getXmlRootTagNameFromTree(CFXMLTreeRef node, CFStringRef *name) {
  if (!name) return -50;
  if (!node) {
    *name = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
    return -50;
  }
  CFXMLNodeRef n = CFXMLTreeGetNode(node);
  if (CFXMLNodeGetTypeCode(n) != kCFXMLNodeTypeElement) {
    *name = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
    return -2;
  }
  *name = static_cast<CFStringRef>(CFRetain(CFXMLNodeGetString(n)));
  return 0;
}

SInt32 getXmlValueFromTree(CFXMLTreeRef tree, CFStringRef name, CFIndex index, CFStringRef *value) {
  if (!tree || !name || !value) return -50;
  *value = nullptr;
  CFStringRef found = nullptr;
  if (index >= 0 && NthText(tree, tessaro::ToUTF8(name), &index, &found))
    *value = static_cast<CFStringRef>(CFRetain(found));
  return 0;
}

SInt32 getXmlTreeChildFromTree(CFXMLTreeRef tree, CFStringRef name, CFIndex *index, CFXMLTreeRef *subtree) {
  if (!tree || !name || !index || !subtree) return -50;
  CFXMLTreeRef found = nullptr;
  // Not finding a match also returns 0 and leaves *subtree as it was, so the caller sets it to
  // null beforehand and tests that.
  if (*index >= 0 && FindNth(tree, tessaro::ToUTF8(name), index, &found))
    *subtree = static_cast<CFXMLTreeRef>(CFRetain(found));
  return 0;
}

SInt32 getXmlTagValueFromTree(CFXMLTreeRef element, SInt64 type, void *destination, size_t size) {
  if (!element) return -1;
  if (!destination || type == kXMLValueNone || type == kXMLValueSkip || type == kXMLValueNested) return 0;
  std::string text = ElementText(element);
  const char *s = text.c_str();
  if (type == kXMLValueText) {
    LAPICopyTextToField(s, text.size(), static_cast<char *>(destination), size);
    return 0;
  }
  if (Width(type) != size) return 0;  // a table row that does not fit its field writes nothing
  // Unsigned types parse with base 0, so "0x10" gives 16 and "010" gives 8; signed ones are
  // decimal, so "010" gives 10. Narrow types keep the low bits: "300" becomes 44 in a UInt8.
  // memcpy spares the target any alignment demand.
  switch (type) {
    case kXMLValueUInt8: {
      UInt8 v = static_cast<UInt8>(strtoul(s, nullptr, 0));
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueBoolean: {
      // An exact, case-sensitive match; every other text, the empty one included, stores 0.
      UInt8 v = text == "true" ? 1 : 0;
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueSInt16: {
      SInt16 v = static_cast<SInt16>(strtol(s, nullptr, 10));
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueUInt16: {
      UInt16 v = static_cast<UInt16>(strtoul(s, nullptr, 0));
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueSInt64: {
      SInt64 v = strtoll(s, nullptr, 10);
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueUInt64: {
      UInt64 v = strtoull(s, nullptr, 0);
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueDouble: {
      double v = strtod(s, nullptr);
      memcpy(destination, &v, sizeof v);
      break;
    }
    case kXMLValueFloat: {
      float v = strtof(s, nullptr);
      memcpy(destination, &v, sizeof v);
      break;
    }
    default:
      break;
  }
  return 0;
}

SInt32 GetStructFromResRecursive(CFXMLTreeRef element, const XMLToStructRow *table, SInt32 count,
                                 void *destination, size_t destinationSize) {
  if (!element || !table || !destination) return 0;
  SInt32 status = 0;
  SInt32 run = 0;
  std::string previous;
  CFIndex n = CFTreeGetChildCount(element);
  for (CFIndex i = 0; i < n; ++i) {
    CFXMLTreeRef child = CFTreeGetChildAtIndex(element, i);
    CFXMLNodeRef node = CFXMLTreeGetNode(child);
    if (CFXMLNodeGetTypeCode(node) != kCFXMLNodeTypeElement) continue;
    std::string name = tessaro::ToUTF8(CFXMLNodeGetString(node));
    // `run` is the array slot and counts adjacent elements of one name. In A A B A the last A
    // starts again at slot 0. Skipped text nodes do not break a run.
    if (name != previous) run = 0;
    previous = name;
    for (SInt32 r = 0; r < count; ++r) {
      const XMLToStructRow &row = table[r];
      if (name != row.name) continue;
      // A maximum of -1 means no cap by count; the size check below still ends the run at the
      // record's edge.
      if (row.maximum != -1 && run >= row.maximum) continue;
      size_t at = row.offset + static_cast<size_t>(run) * row.elementSize;
      if (at + row.elementSize > destinationSize) continue;
      void *target = static_cast<char *>(destination) + at;
      if (row.valueType == kXMLValueNested) {
        // The nested call gets the element's size as its limit, so it cannot write into the
        // neighbouring slot.
        if (row.nested) status = GetStructFromResRecursive(child, row.nested, row.nestedCount, target, row.elementSize);
      } else {
        status = getXmlTagValueFromTree(child, row.valueType, target, row.elementSize);
      }
      // Advances for each row taken, so a second row of the same name in one table would see the
      // next slot. Keep names unique within a table.
      ++run;
    }
  }
  return status;
}

SInt32 GetStructFromRes(CFDataRef reply, CFStringRef rootName, SInt32 requestItem, void *record) {
  if (!reply || !rootName || !record) return -50;
  CFXMLTreeRef doc = CFXMLTreeCreateFromData(nullptr, reply, nullptr, kCFXMLParserSkipWhitespace,
                                             kCFXMLNodeCurrentVersion);
  if (!doc) return -1;
  CFIndex index = 0;
  CFXMLTreeRef root = nullptr;
  // The search goes through all levels, so the root is found inside the SOAP envelope and body.
  getXmlTreeChildFromTree(doc, rootName, &index, &root);
  if (!root) {
    CFRelease(doc);
    return -2;
  }
  std::string name = tessaro::ToUTF8(rootName);
  SInt32 status = 0;
  for (SInt32 i = 0; i < resTableCount; ++i) {
    const ResTableRow &row = resTable[i];
    if (name != row.root || row.requestItem != requestItem) continue;
    // Zeroing makes absent elements read as 0 or "". It happens only after a row matched, so the
    // earlier error returns leave the record as it was.
    memset(record, 0, row.recordSize);
    status = GetStructFromResRecursive(root, row.table, row.tableCount, record, row.recordSize);
  }
  CFRelease(root);
  CFRelease(doc);
  return status;
}
