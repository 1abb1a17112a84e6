// Decoder of the printer's SOAP replies into fixed records, driven by tables,
// and the XML tree look-ups the client shares.
//
// Every row of a field table is capped by its field's real capacity (a
// scalar holds one value, an array its extent), texts are cut at a UTF-8
// character boundary to fit their field with the NUL, and every target is
// checked against the size of the record it lands in.
#pragma once

#include <cstddef>

#include "cf.h"
#include "xml_tree.h"

// Value types of a field table row.
enum {
  kXMLValueNone = 0,
  kXMLValueText = 1,
  kXMLValueSkip = 2,
  kXMLValueUInt8 = 3,
  kXMLValueSInt16 = 4,
  kXMLValueUInt16 = 5,
  kXMLValueSInt64 = 6,
  kXMLValueUInt64 = 7,
  kXMLValueDouble = 8,
  kXMLValueFloat = 9,
  kXMLValueBoolean = 10,
  kXMLValueNested = 11,
};

struct XMLToStructRow {
  const char *name;         // child element name, exact
  size_t offset;            // of the field in the destination
  size_t elementSize;       // of one element of the field
  SInt32 maximum;           // repetitions taken; never above the field's extent
  SInt64 valueType;
  const XMLToStructRow *nested;
  SInt32 nestedCount;
};

struct ResTableRow {
  const char *root;
  SInt32 requestItem;  // -1 for a request without one
  size_t recordSize;
  const XMLToStructRow *table;
  SInt32 tableCount;
};

extern const ResTableRow resTable[];
extern const SInt32 resTableCount;

// 0; -50 for a missing argument; -1 when the reply does not parse; -2 when
// no element of that name is in it; else the last conversion's status.
// Without a table row for the name and item: 0 and the record untouched.
SInt32 GetStructFromRes(CFDataRef reply, CFStringRef rootName, SInt32 requestItem, void *record);
SInt32 GetStructFromResRecursive(CFXMLTreeRef element, const XMLToStructRow *table, SInt32 count,
                                 void *destination, size_t destinationSize);

// Converts the element's text by the value type into a field of `size`
// bytes; -1 when the element is missing, else 0.
SInt32 getXmlTagValueFromTree(CFXMLTreeRef element, SInt64 valueType, void *destination, size_t size);
// The text of the element's first child when it is a text (retained) and 0;
// otherwise an empty string and -2; -50 for no node.
SInt32 getXmlTagTextFromTree(CFXMLTreeRef element, CFStringRef *text);
// The element's name (retained) and 0; "" and -2 for a non-element; "" and
// -50 for none.
SInt32 getXmlRootTagNameFromTree(CFXMLTreeRef node, CFStringRef *name);
// The index-th (from 0) text whose parent element has that name, in
// document order (retained), or NULL; -50 for a missing tree or name.
SInt32 getXmlValueFromTree(CFXMLTreeRef tree, CFStringRef name, CFIndex index, CFStringRef *value);
// The index-th element of that name below the tree (retained), counting the
// index down; a match is not searched inside. -50 for a missing argument.
SInt32 getXmlTreeChildFromTree(CFXMLTreeRef tree, CFStringRef name, CFIndex *index, CFXMLTreeRef *subtree);

// Copies UTF-8 text into a field of `size` bytes, cut at a character
// boundary, NUL-terminated. Shared by every field writer of the client.
void LAPICopyTextToField(const char *text, size_t length, char *field, size_t size);
