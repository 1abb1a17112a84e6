// Input rules of edit fields (TextInfo) and the small Unicode and UTF-8
// services they need: character classes, composed-character stepping, display
// widths (East Asian wide characters count 2), and strict UTF-8 checks.
//
// Lengths of edit fields are counted in display bytes: every composed
// character counts 1, or 2 when its first code point is East Asian wide,
// full-width or ambiguous; U+00A1 to U+00FF and the euro sign count 1. Only
// the text type "default2" counts UTF-16 characters instead.
//
// Include as "text/text_info.h" (include dir pdekit/) or "text_info.h".
#ifndef PDEKIT_TEXT_TEXT_INFO_H
#define PDEKIT_TEXT_TEXT_INFO_H

#include "carbon.h"
#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Text types (indexes into kTextTypeTable) ------------------------------
enum {
  kTextTypeDefault = 0,
  kTextTypeDefault2 = 1,
  kTextTypeDigit = 2,
  kTextTypeXdigit = 3,
  kTextTypeAlpha = 4,
  kTextTypeAlnum = 5,
  kTextTypeCsym = 6,
  kTextTypeGraph = 7,
  kTextTypePrint = 8,
  kTextTypeAscii = 9,
  kTextTypeUmGraph = 10,
  kTextTypeChapter = 11,
  kTextTypePageNum = 12,
  kTextTypePageNum2 = 13,
  kTextTypeSinDigit = 14,
  kTextTypeCount = 15
};

typedef struct TextTypeEntry {
  SInt16 type;
  const char *name;  // as the customization list writes it
} TextTypeEntry;
extern const TextTypeEntry kTextTypeTable[kTextTypeCount];

// ---- The record ---------------------------------------------------------------
// Allocated zero-filled; the two lists belong to it.
typedef struct TextInfo {
  SInt16 TextType;      // index into kTextTypeTable, 0 when not given
  SInt16 MinLength;     // 0 = no minimum
  SInt16 MaxLength;     // 0 = no maximum
  SInt16 MaxPageCount;  // "chapter" page lists: most pages named, 0 = no limit
  SInt32 permittedCount;
  UniChar *permitted;   // accepted whatever the type
  SInt32 forbiddenCount;
  UniChar *forbidden;   // refused whatever the type (unless permitted)
} TextInfo;

// A new zero record (NULL without memory); DeleteTextInfo frees it.
TextInfo *CreateTextInfo(void);
// A new record filled from a "TextInfo" dictionary of the customization list
// ("TextType", "MinLength", "MaxLength", "MaxPageCount", "Permitted",
// "Forbidden"); NULL without memory.
TextInfo *CreateTextInfoWithDictionary(CFDictionaryRef dict);
// Zeroes the record first (without freeing: use it on fresh records), then
// fills it. A key of the wrong type leaves its field 0; a list element that is
// neither a number nor a string, or not a UTF-16 code (0 to 0xFFFF), gives 0.
// Numbers outside the SInt16 range are held at its ends. Returns 0.
OSStatus InitTextInfoWithDictionary(TextInfo *info, CFDictionaryRef dict);
// Zeroes the record (without freeing). Returns 0.
OSStatus InitTextInfo(TextInfo *info);
// Frees the two lists and empties them. Returns 0.
OSStatus ClearTextInfo(TextInfo *info);
// Frees the lists and the record. Returns 0.
OSStatus DeleteTextInfo(TextInfo *info);
// dst becomes a copy of src with lists of its own; the lists dst held are
// freed first (dst must be an initialised record). A list that cannot be
// allocated stays empty. Returns 0 (-50 for a NULL argument).
OSStatus CopyTextInfo(const TextInfo *src, TextInfo *dst);
// Kept for debugging builds; writes nothing.
void DumpTextInfo(TextInfo *info);

// ---- Character classes --------------------------------------------------------
Boolean UnicodeIsDigit(UInt32 code);    // 0-9
Boolean UnicodeIsXdigit(UInt32 code);   // 0-9, A-F, a-f
Boolean UnicodeIsAlpha(UInt32 code);    // A-Z, a-z
Boolean UnicodeIsAlnum(UInt32 code);    // 0-9, A-Z, a-z
Boolean UnicodeIsCsym(UInt32 code);     // A-Z, a-z, "_"
Boolean UnicodeIsGraph(UInt32 code);    // U+0021-U+007E, U+00A5
Boolean UnicodeIsPrint(UInt32 code);    // U+0020-U+007E, U+00A5
Boolean UnicodeIsAscii(UInt32 code);    // U+0000-U+007E, U+00A5
Boolean UnicodeIsUmGraph(UInt32 code);  // U+0021-U+007E, U+00A1-U+00FF
Boolean UnicodeIsControl(UInt32 code);  // U+0000-U+001F, U+007F

// ---- Filters and checks -----------------------------------------------------------
// Accepted when in the permitted list, refused when in the forbidden list,
// otherwise as the text type accepts it (a type outside 0 to 14 accepts all).
Boolean UnicodeKeyFilter(UInt32 code, SInt16 type, UInt32 permittedCount, const UniChar *permitted,
                         UInt32 forbiddenCount, const UniChar *forbidden);
// The same with the record's fields; a NULL record accepts every character.
Boolean UnicodeKeyFilterWithTextInfo(UInt32 code, const TextInfo *info);
// True when the first code point of every composed character is accepted;
// else false and *badCode := the first refused code point (0 when all pass).
// An empty text gives false with code 0.
Boolean MyCheckUniCharString(const UniChar *text, UInt32 length, const TextInfo *info, UInt32 *badCode);
Boolean MyCheckCFString(CFStringRef text, const TextInfo *info, UInt32 *badCode);
// Drops refused composed characters and cuts the text where it would exceed
// maxBytes (display bytes; UTF-16 characters for "default2"; negative: no
// limit; 0 empties the text). *length is updated in place. True when the text
// became shorter.
Boolean MyValidateUniCharString(UniChar *text, UInt32 *length, const TextInfo *info, SInt32 maxBytes);
// The same for a string; when something changed *text is replaced by a new
// string and the old one released.
Boolean MyValidateCFString(CFStringRef *text, const TextInfo *info, SInt32 maxBytes);

// ---- Code points and widths -------------------------------------------------------
// The code point at index (a surrogate pair decoded) and in *next the end of
// the composed character that begins there; 0 (and *next = index) when the
// index is outside the text or the text-break service fails.
UInt32 UCFindComposedCharAtIndex(const UniChar *text, UInt32 length, UInt32 index, UInt32 *next);
// New string of the code point: "" for 0 and for codes above U+10FFFF, one
// UTF-16 unit up to U+FFFF, a surrogate pair above.
CFStringRef UCCreateCFStringFrom32BitCode(UInt32 code);
// East Asian wide, full-width or ambiguous, except U+00A1-U+00FF and U+20AC.
Boolean IsFullWidthUnicodeChar(UInt32 code);
SInt32 MyGetUniCharByteSize(UInt32 code);  // 2 when wide, else 1
// Display bytes of a buffer or a string (0 when empty).
SInt32 UCGetEastAsianTextWidth(const UniChar *text, UInt32 length);
SInt32 MyGetUnicodeTextByteSize(const UniChar *text, UInt32 length);
SInt32 CFStringGetEastAsianWidth(CFStringRef text);
SInt32 MyGetCFStringTextByteSize(CFStringRef text);

// ---- Edit fields --------------------------------------------------------------------
// UTF-16 characters of the field's text without its selection (what remains
// when typing replaces the selection); 0 when the text cannot be read.
SInt32 MyGetEditTextLength(ControlRef field);
// The same in display bytes.
SInt32 MyGetEditTextByteSize(ControlRef field);
// The code point of the field text's first composed character, 0 when empty.
UInt32 MyGetEditTextUInt32CodeAtIndex(ControlRef field);

// ---- UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) ----
// Length 1 to 4 of the well-formed sequence that begins at bytes; 0 for NULL,
// a NUL byte or an ill-formed sequence. Reads no further than a NUL byte.
SInt32 GetUTF8OneCharNum(const UInt8 *bytes);
// low <= byte <= high and the byte can occur in UTF-8 (not C0, C1, F5-FF).
Boolean IsUTF8Octet(UInt8 byte, UInt8 low, UInt8 high);
// True when the string converts to UTF-8 and the result is well-formed.
Boolean CheckUTF8CFString(CFStringRef text);
// True when the first count characters are well-formed (count <= 0: false).
Boolean isUTF8(const UInt8 *bytes, SInt32 count);
// Well-formed characters before the first NUL or ill-formed byte, and the
// bytes they take.
SInt32 UTF8len(const UInt8 *bytes);
SInt32 GetUTF8CharNum(const UInt8 *bytes);

#ifdef __cplusplus
}
#endif

#endif
