// Core Foundation stand-in: the public interface.
//
// Names, signatures and constant values are the platform's own, so code
// written for the platform compiles unchanged. Objects are reference counted
// (atomic counts); Create/Copy hands the caller an owned reference that it
// must CFRelease, Get returns a borrowed one. Strings hold UTF-16.
//
// Differences a caller may notice:
//  - CFRelease(NULL) and calls on the wrong type are tolerated (no crash).
//  - Mutating an immutable object is ignored and leaves it intact.
//  - Allocators are accepted and ignored; everything uses malloc/new.
//  - Bundle executables are looked up at Contents/MacOS/<CFBundleExecutable>
//    first, then at Contents/<CFBundleExecutable> (the flat layout our own
//    bundles use on Linux).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------
// Base types

typedef unsigned char Boolean;
// Exact widths matter wherever values are packed or passed by pointer: CFNumberGetValue with
// kCFNumberSInt32Type, for example, writes four bytes through the pointer it is given.
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
// One UTF-16 code unit, not necessarily a whole character. Characters above U+FFFF take two units:
// U+1F600 is stored as D83D DE00. UTF32Char can hold any code point in one value.
typedef UInt16 UniChar;
typedef UInt32 UTF32Char;
// Four bytes in one integer, the first character in the highest byte, so "APPL" is 0x4150504C.
// CFBundleGetPackageInfo returns codes in this form.
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;
typedef SInt32 OSStatus;
typedef SInt16 OSErr;
// A Pascal string: byte 0 holds the length and the text follows with no terminating NUL, so it can
// hold at most 255 bytes. "abc" is stored as 03 61 62 63.
typedef unsigned char Str255[256];
typedef unsigned char *StringPtr;
typedef const unsigned char *ConstStringPtr;
typedef const unsigned char *ConstStr255Param;

#ifndef TRUE
// Guarded because other system headers may define the same macro.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Signed, so that -1 can mean "not found". Be careful when mixing it with size_t: a negative index
// turns into a huge unsigned number.
typedef long CFIndex;
// Compare these with the result of a CF...GetTypeID call rather than with a stored number.
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
// A set of bits; options are combined with |.
typedef unsigned long CFOptionFlags;

// Any typed reference converts to this without a cast, so the compiler cannot catch an object of
// the wrong type passed here. Going back needs a cast, and CFGetTypeID should be checked first
// when the type is not certain.
typedef const void *CFTypeRef;
// The root may be a dictionary, array, string, data, date, number or Boolean. Code that reads a
// file must test the type before casting, as MakeBundle does with Info.plist.
typedef CFTypeRef CFPropertyListRef;

// A start and a count, not a start and an end: {2, 3} covers positions 2, 3 and 4, and the next
// free position is location + length. For strings the unit is a UTF-16 code unit.
struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex loc, CFIndex len) { return CFRange{loc, len}; }

// The sign tells how the first argument sorts against the second: negative means it comes before.
enum CFComparisonResult : CFIndex {
  kCFCompareLessThan = -1,
  kCFCompareEqualTo = 0,
  kCFCompareGreaterThan = 1
};
// The context pointer is handed through from the sort or search call unchanged, so a comparator
// can get its settings without global variables.
typedef CFComparisonResult (*CFComparatorFunction)(const void *val1, const void *val2,
                                                   void *context);

// Test for this value before using a returned index or a range's location; used as an index it
// would point before the first element.
enum : CFIndex { kCFNotFound = -1 };

// Each type has its own struct tag, so mixing up a string and an array is a compile error.
// Immutable types point to const and mutable ones do not, so a mutable reference can be passed
// where an immutable one is wanted, but not the reverse without a cast.
typedef const struct __CFAllocator *CFAllocatorRef;
typedef const struct __CFString *CFStringRef;
typedef struct __CFString *CFMutableStringRef;
typedef const struct __CFArray *CFArrayRef;
typedef struct __CFArray *CFMutableArrayRef;
typedef const struct __CFDictionary *CFDictionaryRef;
typedef struct __CFDictionary *CFMutableDictionaryRef;
typedef const struct __CFData *CFDataRef;
typedef struct __CFData *CFMutableDataRef;
typedef const struct __CFNumber *CFNumberRef;
typedef const struct __CFBoolean *CFBooleanRef;
typedef const struct __CFNull *CFNullRef;
typedef const struct __CFDate *CFDateRef;
typedef const struct __CFTimeZone *CFTimeZoneRef;
typedef const struct __CFLocale *CFLocaleRef;
// No const here, because the formatter's pattern and properties can be changed in place after it
// is created.
typedef struct __CFDateFormatter *CFDateFormatterRef;
typedef const struct __CFCharacterSet *CFCharacterSetRef;
typedef struct __CFCharacterSet *CFMutableCharacterSetRef;
typedef const struct __CFURL *CFURLRef;
typedef const struct __CFUUID *CFUUIDRef;
typedef struct __CFBundle *CFBundleRef;
typedef struct __CFError *CFErrorRef;

// ---------------------------------------------------------------------------
// Allocators (accepted, not used: everything comes from malloc/new)

extern const CFAllocatorRef kCFAllocatorDefault;        // NULL
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
extern const CFAllocatorRef kCFAllocatorNull;           // "do not free" for NoCopy
// Memory from this call goes back through CFAllocatorDeallocate with the same allocator.
void *CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint);
// The block may move, so use the returned pointer and treat the old one as gone after success.
void *CFAllocatorReallocate(CFAllocatorRef allocator, void *ptr, CFIndex newsize,
                            CFOptionFlags hint);
void CFAllocatorDeallocate(CFAllocatorRef allocator, void *ptr);

// ---------------------------------------------------------------------------
// Base object calls

CFTypeRef CFRetain(CFTypeRef cf);
// Balances one Create, Copy or CFRetain. The object is destroyed with its last reference, and
// pointers into it, such as those from CFDataGetBytePtr, die with it.
void CFRelease(CFTypeRef cf);
// Useful for debugging at best: another thread can change the count before the caller looks at it,
// so program logic must not depend on it.
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
CFAllocatorRef CFGetAllocator(CFTypeRef cf);
// Compares content for types such as strings, numbers and containers, so two separately created
// strings with the same text are equal although their addresses differ.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
// Equal objects have equal hashes, but equal hashes do not prove equality. A mutable object's hash
// can change with its content, so do not change an object while it serves as a dictionary key.
CFHashCode CFHash(CFTypeRef cf);
// Text for logs and debugging; its layout should not be parsed. The caller releases it.
CFStringRef CFCopyDescription(CFTypeRef cf);
CFStringRef CFCopyTypeIDDescription(CFTypeID type_id);
void CFShow(CFTypeRef obj);

// ---------------------------------------------------------------------------
// Strings

typedef UInt32 CFStringEncoding;
// Kept as plain integers, so any value fits. kCFStringEncodingUnicode and kCFStringEncodingUTF16
// are both 0x0100, and a switch that lists both will not compile. The other UTF forms keep 0x0100
// in their low bits and differ in the high bits.
enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingNextStepLatin = 0x0B01,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingNonLossyASCII = 0x0BFF,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100,
  // A few of the extended encodings.
  kCFStringEncodingMacJapanese = 1,
  kCFStringEncodingMacChineseTrad = 2,
  kCFStringEncodingMacKorean = 3,
  kCFStringEncodingMacChineseSimp = 25,
  kCFStringEncodingMacCentralEurRoman = 29,
  kCFStringEncodingISOLatin2 = 0x0202,
  kCFStringEncodingISOLatin9 = 0x020F,
  kCFStringEncodingDOSJapanese = 0x0421,
  kCFStringEncodingWindowsLatin2 = 0x0501,
  kCFStringEncodingShiftJIS = 0x0A01,
  kCFStringEncodingShiftJIS_X0213 = 0x0628,
  kCFStringEncodingEUC_JP = 0x0920,
  kCFStringEncodingISO_2022_JP = 0x0820,
  kCFStringEncodingGB_18030_2000 = 0x0632,
  kCFStringEncodingBig5 = 0x0A03,
  kCFStringEncodingEUC_KR = 0x0940,
  // A marker, not an encoding: it reports that a name or code has no matching encoding. Check for
  // it before passing a converted value on.
  kCFStringEncodingInvalidId = 0xffffffffU
};

typedef CFOptionFlags CFStringCompareFlags;
// Separate bits, so they combine: kCFCompareAnchored | kCFCompareBackwards is 12 and makes a
// search match at the end of the text alone. With kCFCompareNumerically "a2" sorts before "a10";
// without it "a10" comes first.
enum : CFOptionFlags {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,
  kCFCompareAnchored = 8,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64,
  kCFCompareDiacriticInsensitive = 128,
  kCFCompareWidthInsensitive = 256,
  kCFCompareForcedOrdering = 512
};

// Form D splits characters and form C joins them: U+00E9 becomes "e" plus U+0301 in D and returns
// to one unit in C. The K forms also replace compatibility characters, such as the "fi" ligature
// by two letters, which cannot be undone.
enum CFStringNormalizationForm : CFIndex {
  kCFStringNormalizationFormD = 0,
  kCFStringNormalizationFormKD = 1,
  kCFStringNormalizationFormC = 2,
  kCFStringNormalizationFormKC = 3
};

// Constant strings: interned by content and never freed.
CFStringRef __CFStringMakeConstantString(const char *cStr);
// The empty literals on both sides make anything but a string literal fail to compile. For a
// variable, call __CFStringMakeConstantString directly. The result needs no CFRelease.
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

CFTypeID CFStringGetTypeID(void);

// cStr ends at its first NUL. The result is NULL when the bytes are not valid in the given
// encoding, so check it before use.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *cStr,
                                      CFStringEncoding encoding);
// The bytes may be used in place, so they must stay unchanged for as long as the string lives.
// contentsDeallocator decides who frees them: kCFAllocatorNull leaves that to the caller.
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char *cStr,
                                            CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator);
// The length is explicit, so the bytes need no terminator. Pass true for isExternalRepresentation
// when they may start with a byte order mark, as ReadPlistFile does for UTF-16 files; the mark
// then selects the byte order.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8 *bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// numChars counts UTF-16 units, so a character above U+FFFF counts as two.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar *chars,
                                         CFIndex numChars);
CFStringRef CFStringCreateWithCharactersNoCopy(CFAllocatorRef alloc, const UniChar *chars,
                                               CFIndex numChars,
                                               CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                           CFStringEncoding encoding);
// The format is a CFString, and %@ inserts the description of a CF object. As with printf,
// arguments that do not match the format are undefined behavior.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                     CFStringRef format, ...);
// The va_list is used up by the call. To walk the arguments again, take a va_copy first.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc,
                                                 CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments);
// For an immutable string this may be the same object with one more reference. Either way the
// caller owns the result and must release it.
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char *buffer);
// A maxLength of 0 means no limit.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                             CFStringRef theString);

// Counts UTF-16 units rather than visible characters or bytes: "a" followed by U+1F600 has length
// 3.
CFIndex CFStringGetLength(CFStringRef theString);
// idx must lie from 0 to length - 1.
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
// The buffer needs room for range.length units. No terminator is added.
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar *buffer);
// A shortcut that may return NULL even for a good string, so callers need CFStringGetCharacters as
// a fallback. The pointer is valid until the string changes or is released.
const UniChar *CFStringGetCharactersPtr(CFStringRef theString);
// False when the text (plus its terminating NUL) does not fit in bufferSize
// or a character cannot be represented; the buffer then holds no partial text.
Boolean CFStringGetCString(CFStringRef theString, char *buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// May return NULL when the text is not stored in this encoding; fall back to CFStringGetCString.
// The pointer belongs to the string.
const char *CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
const char *CFStringGetPascalStringPtr(CFStringRef theString, CFStringEncoding encoding);
// bufferSize includes the length byte, so 256 is enough for the longest possible result.
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding);
// Converts as many whole characters as fit; returns how many were converted.
// With lossByte 0, stops at the first character that cannot be represented.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8 *buffer,
                         CFIndex maxBufLen, CFIndex *usedBufLen);
// A worst-case byte count without a terminating NUL, so add 1 before allocating for
// CFStringGetCString. A UTF-16 unit needs at most 3 bytes in UTF-8, so 4 units can take 12 bytes,
// or 13 with the NUL.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string);
Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char *buffer, CFIndex maxBufLen);
// Makes bytes meant for a file or another program. With lossByte 0, a character that the encoding
// cannot represent makes the call return NULL; otherwise that byte takes its place.
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString,
                                               CFStringEncoding encoding, UInt8 lossByte);
CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data,
                                                     CFStringEncoding encoding);

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions);
// The range applies to theString1. The part it selects is compared with the whole of theString2.
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                              CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions);
CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1,
                                                       CFStringRef theString2,
                                                       CFRange rangeToCompare,
                                                       CFStringCompareFlags compareOptions,
                                                       CFLocaleRef locale);
// Reports a miss as a location of kCFNotFound with length 0. The match length can differ from the
// length of stringToFind when options such as diacritic-insensitive matching are used.
CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind,
                     CFStringCompareFlags compareOptions);
// Positions in the result count from the start of the whole string, not from the start of
// rangeToSearch. Read the result after a true return.
Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind,
                                CFRange rangeToSearch, CFStringCompareFlags searchOptions,
                                CFRange *result);
// The elements are pointers to CFRange structures, not CF objects, so do not pass them to CFRetain
// or CFShow. The result is NULL when nothing matches.
CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString,
                                              CFStringRef stringToFind, CFRange rangeToSearch,
                                              CFStringCompareFlags compareOptions);
Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix);
// Widens an index to the full character around it. Use it before cutting text, so that a surrogate
// pair or a letter with its combining accent is not split.
CFRange CFStringGetRangeOfComposedCharactersAtIndex(CFStringRef theString, CFIndex theIndex);

// Text that does not start with a number gives 0, which cannot be told apart from a real "0".
SInt32 CFStringGetIntValue(CFStringRef str);
double CFStringGetDoubleValue(CFStringRef str);

// The append, insert, delete and replace calls below change the string in place, so indexes,
// ranges and character pointers taken earlier may no longer fit.
void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar *chars,
                              CFIndex numChars);
void CFStringAppendCString(CFMutableStringRef theString, const char *cStr,
                           CFStringEncoding encoding);
void CFStringAppendPascalString(CFMutableStringRef theString, ConstStr255Param pStr,
                                CFStringEncoding encoding);
void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                          CFStringRef format, ...);
void CFStringAppendFormatAndArguments(CFMutableStringRef theString,
                                      CFDictionaryRef formatOptions, CFStringRef format,
                                      va_list arguments);
// idx may equal the length, which appends.
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
void CFStringDelete(CFMutableStringRef theString, CFRange range);
// A range of length 0 inserts the text at that position; an empty replacement deletes the range.
void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement);
// Returns the number of replacements made. The length of the text may have changed, so compute a
// new range before the next call.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind,
                               CFStringRef replacementString, CFRange rangeToSearch,
                               CFStringCompareFlags compareOptions);
// Works in both directions: a shorter length cuts the text and a longer one fills it at the end,
// starting at indexIntoPad within padString. "ab" padded to 5 with "-+" from index 1 gives
// "ab+-+".
void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length,
                 CFIndex indexIntoPad);
// Removes trimString as a whole unit from both ends, repeatedly; it is not a set of characters.
// Trimming "xy" from "xyabxyxy" gives "ab".
void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString);
void CFStringTrimWhitespace(CFMutableStringRef theString);
// The locale matters for languages with their own case rules, such as Turkish with its dotted and
// dotless i. For identifiers and file formats use rules that do not depend on the user. Changing
// case can also change the length.
void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);
void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);
void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale);
void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

// Neighboring separators give empty strings: "a,,b" split at "," gives "a", "" and "b". Text with
// n separators gives n + 1 parts.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                  CFStringRef separatorString);
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray,
                                             CFStringRef separatorString);

// A named encoding constant is no promise that conversion works. Ask here first for the less
// common ones.
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);
CFStringEncoding CFStringGetSystemEncoding(void);
CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString);
CFStringRef CFStringGetNameOfEncoding(CFStringEncoding encoding);
CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding);
CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString);

// ---------------------------------------------------------------------------
// Character sets

enum CFCharacterSetPredefinedSet : CFIndex {
  // These numbers name ready-made sets for CFCharacterSetGetPredefined. They start at 1 and are
  // not bits, so they cannot be combined with |; build a union with CFCharacterSetUnion instead.
  kCFCharacterSetControl = 1,
  kCFCharacterSetWhitespace = 2,
  kCFCharacterSetWhitespaceAndNewline = 3,
  kCFCharacterSetDecimalDigit = 4,
  kCFCharacterSetLetter = 5,
  kCFCharacterSetLowercaseLetter = 6,
  kCFCharacterSetUppercaseLetter = 7,
  kCFCharacterSetNonBase = 8,
  kCFCharacterSetDecomposable = 9,
  kCFCharacterSetAlphaNumeric = 10,
  kCFCharacterSetPunctuation = 11,
  kCFCharacterSetIllegal = 12,
  kCFCharacterSetCapitalizedLetter = 13,
  kCFCharacterSetSymbol = 14,
  kCFCharacterSetNewline = 15
};

CFTypeID CFCharacterSetGetTypeID(void);
// A Get call: the set is borrowed, so the caller does not release it.
CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet theSetIdentifier);
CFCharacterSetRef CFCharacterSetCreateWithCharactersInString(CFAllocatorRef alloc,
                                                             CFStringRef theString);
// The range holds code points, not string positions: location 0x61 with length 26 covers "a" to
// "z".
CFCharacterSetRef CFCharacterSetCreateWithCharactersInRange(CFAllocatorRef alloc,
                                                            CFRange theRange);
// Makes a new set and leaves theSet alone, while CFCharacterSetInvert changes its argument.
CFCharacterSetRef CFCharacterSetCreateInvertedSet(CFAllocatorRef alloc,
                                                  CFCharacterSetRef theSet);
CFMutableCharacterSetRef CFCharacterSetCreateMutable(CFAllocatorRef alloc);
CFMutableCharacterSetRef CFCharacterSetCreateMutableCopy(CFAllocatorRef alloc,
                                                         CFCharacterSetRef theSet);
void CFCharacterSetAddCharactersInString(CFMutableCharacterSetRef theSet,
                                         CFStringRef theString);
void CFCharacterSetAddCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange);
void CFCharacterSetRemoveCharactersInString(CFMutableCharacterSetRef theSet,
                                            CFStringRef theString);
void CFCharacterSetRemoveCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange);
void CFCharacterSetUnion(CFMutableCharacterSetRef theSet, CFCharacterSetRef theOtherSet);
void CFCharacterSetInvert(CFMutableCharacterSetRef theSet);
// Looks at a single UTF-16 unit, so half of a surrogate pair cannot be judged properly. Join the
// pair and use the long form below for characters above U+FFFF.
Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar);
Boolean CFCharacterSetIsLongCharacterMember(CFCharacterSetRef theSet, UTF32Char theChar);
// Finds the first character that belongs to the set, or the last one with kCFCompareBackwards. To
// find the first character outside a set, search with its inverted set.
Boolean CFStringFindCharacterFromSet(CFStringRef theString, CFCharacterSetRef theSet,
                                     CFRange rangeToSearch, CFStringCompareFlags searchOptions,
                                     CFRange *result);

// ---------------------------------------------------------------------------
// Numbers, Booleans, null

enum CFNumberType : CFIndex {
  // The first six types have fixed widths. The C types after them have the compiler's sizes, so
  // the variable behind valuePtr must have the matching C type: kCFNumberLongType with an int
  // variable would touch bytes beyond it.
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberCharType = 7,
  kCFNumberShortType = 8,
  kCFNumberIntType = 9,
  kCFNumberLongType = 10,
  kCFNumberLongLongType = 11,
  kCFNumberFloatType = 12,
  kCFNumberDoubleType = 13,
  kCFNumberCFIndexType = 14,
  kCFNumberNSIntegerType = 15,
  kCFNumberCGFloatType = 16,
  // The same value as the last type above, so it serves as an upper bound and not as a type of its
  // own.
  kCFNumberMaxType = 16
};

CFTypeID CFNumberGetTypeID(void);
// Reads the value through valuePtr during the call, so the variable may go out of scope
// afterwards.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void *valuePtr);
CFNumberType CFNumberGetType(CFNumberRef number);
CFIndex CFNumberGetByteSize(CFNumberRef number);
// Tells whether the number is held as floating point. Useful for choosing a type before
// CFNumberGetValue, since an integer type would drop the fraction.
Boolean CFNumberIsFloatType(CFNumberRef number);
// Stores the value converted to theType; false when the conversion lost
// information (the converted value is still stored).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void *valuePtr);
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void *context);

// Both constants are non-null pointers, so testing the reference itself is true even for
// kCFBooleanFalse. Use CFBooleanGetValue to get the actual value.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
CFTypeID CFBooleanGetTypeID(void);
Boolean CFBooleanGetValue(CFBooleanRef boolean);

// An object that means "no value" in containers whose callbacks retain their elements and so
// expect real objects. It is not a null pointer, so compare with kCFNull.
extern const CFNullRef kCFNull;
CFTypeID CFNullGetTypeID(void);

// ---------------------------------------------------------------------------
// Data

CFTypeID CFDataGetTypeID(void);
// Copies the bytes, so the caller's buffer can be reused. Zero bytes are ordinary content; the
// length alone marks the end.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8 *bytes, CFIndex length);
// bytesDeallocator kCFAllocatorNull: the bytes stay the caller's; otherwise
// they were malloc'ed and are freed with the data.
CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8 *bytes,
                                      CFIndex length, CFAllocatorRef bytesDeallocator);
CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                         CFDataRef theData);
CFIndex CFDataGetLength(CFDataRef theData);
// Points into the object: do not free it, and do not use it after the data has been changed or
// released. There is no terminating NUL, so read it together with CFDataGetLength.
const UInt8 *CFDataGetBytePtr(CFDataRef theData);
// Writing is limited to the current length. Calls that change the length can move the bytes, so
// fetch the pointer again after them.
UInt8 *CFDataGetMutableBytePtr(CFMutableDataRef theData);
void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8 *buffer);
void CFDataSetLength(CFMutableDataRef theData, CFIndex length);
// Adds to the current length, whereas CFDataSetLength sets it: 10 bytes with an extraLength of 5
// become 15.
void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength);
void CFDataAppendBytes(CFMutableDataRef theData, const UInt8 *bytes, CFIndex length);
// The new bytes may be more or fewer than those removed, and the rest moves accordingly. Replacing
// range {1, 2} of 6 bytes by 5 new ones leaves 9.
void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8 *newBytes,
                        CFIndex newLength);
void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range);

// ---------------------------------------------------------------------------
// Dates, time zones, locales, date formatters

typedef double CFTimeInterval;
// Seconds since January 1, 2001, 00:00:00 GMT. Earlier moments are negative. The value carries no
// time zone; a zone matters when converting to calendar fields.
typedef CFTimeInterval CFAbsoluteTime;
// Add this to an absolute time to get Unix time, or subtract it to go back. From 1970 to 2001
// there are 11323 days, and 11323 * 86400 is 978307200.
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
// The same offset for times counted from 1904: 35430 days * 86400 is 3061152000.
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

// Follows the system clock, which can be set back, so differences between two calls are not a
// dependable way to time an operation.
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

CFTypeID CFDateGetTypeID(void);
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
// theDate minus otherDate, so the result is positive when theDate is later.
CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate);
CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void *context);

CFTypeID CFTimeZoneGetTypeID(void);
CFTimeZoneRef CFTimeZoneCopyDefault(void);
CFTimeZoneRef CFTimeZoneCopySystem(void);
// With tryAbbrev true the name may also be an abbreviation such as "GMT". An unknown name gives
// NULL.
CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef allocator, CFStringRef name,
                                       Boolean tryAbbrev);
// ti is in seconds and positive east of Greenwich: 32400 is nine hours ahead. Such a zone has a
// fixed offset and no daylight saving.
CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef allocator,
                                                      CFTimeInterval ti);
CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz);
// The offset depends on the moment asked about, because of daylight saving. Do not reuse one
// offset for other dates.
CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at);

// Calendar fields as people write them: month and day start at 1 and the year is given in full.
// The SInt8 fields are character types in C++, so cast them to int before sending them to a
// stream. The second can carry a fraction.
struct CFGregorianDate {
  SInt32 year;
  SInt8 month;
  SInt8 day;
  SInt8 hour;
  SInt8 minute;
  double second;
};
// tz NULL means GMT.
CFGregorianDate CFAbsoluteTimeGetGregorianDate(CFAbsoluteTime at, CFTimeZoneRef tz);
// Use the same time zone in both directions. Converting with one zone and back with another shifts
// the moment by the difference of their offsets.
CFAbsoluteTime CFGregorianDateGetAbsoluteTime(CFGregorianDate gdate, CFTimeZoneRef tz);
Boolean CFGregorianDateIsValid(CFGregorianDate gdate, CFOptionFlags unitFlags);
SInt32 CFAbsoluteTimeGetDayOfWeek(CFAbsoluteTime at, CFTimeZoneRef tz);  // 1 = Monday

typedef CFStringRef CFLocaleIdentifier;
typedef CFStringRef CFLocaleKey;
extern const CFLocaleKey kCFLocaleIdentifier;
extern const CFLocaleKey kCFLocaleLanguageCode;
extern const CFLocaleKey kCFLocaleCountryCode;
extern const CFLocaleKey kCFLocaleMeasurementSystem;  // "Metric" or "U.S."
extern const CFLocaleKey kCFLocaleUsesMetricSystem;   // CFBoolean

CFTypeID CFLocaleGetTypeID(void);
// A neutral locale that does not follow the user's settings, suited to text that other programs
// will read. For text shown to the user take CFLocaleCopyCurrent.
CFLocaleRef CFLocaleGetSystem(void);
// From LC_ALL / LC_MESSAGES / LANG ("ja_JP.UTF-8" gives "ja_JP").
CFLocaleRef CFLocaleCopyCurrent(void);
CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFLocaleIdentifier localeIdentifier);
CFLocaleIdentifier CFLocaleGetIdentifier(CFLocaleRef locale);
// The type of the result depends on the key, so check it before casting. The reference is borrowed
// from the locale.
CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFLocaleKey key);
// Sorted with the most wanted language first. The caller owns the array.
CFArrayRef CFLocaleCopyPreferredLanguages(void);

// Longer styles have higher numbers. Date and time each take their own style, and
// kCFDateFormatterNoStyle leaves that half out.
enum CFDateFormatterStyle : CFIndex {
  kCFDateFormatterNoStyle = 0,
  kCFDateFormatterShortStyle = 1,
  kCFDateFormatterMediumStyle = 2,
  kCFDateFormatterLongStyle = 3,
  kCFDateFormatterFullStyle = 4
};
typedef CFStringRef CFDateFormatterKey;
extern const CFDateFormatterKey kCFDateFormatterTimeZone;  // CFTimeZone

CFTypeID CFDateFormatterGetTypeID(void);
// NULL when no formatter can be made for the locale.
CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle);
CFLocaleRef CFDateFormatterGetLocale(CFDateFormatterRef formatter);
CFDateFormatterStyle CFDateFormatterGetDateStyle(CFDateFormatterRef formatter);
CFDateFormatterStyle CFDateFormatterGetTimeStyle(CFDateFormatterRef formatter);
CFStringRef CFDateFormatterGetFormat(CFDateFormatterRef formatter);
// Replaces the pattern that came from the two styles. Patterns are case-sensitive: "MM" is the
// month and "mm" the minute, so "yyyy-MM-dd" prints a date.
void CFDateFormatterSetFormat(CFDateFormatterRef formatter, CFStringRef formatString);
void CFDateFormatterSetProperty(CFDateFormatterRef formatter, CFStringRef key,
                                CFTypeRef value);
CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef allocator,
                                                CFDateFormatterRef formatter, CFDateRef date);
// Saves making a CFDate first when the moment is already a plain number.
CFStringRef CFDateFormatterCreateStringWithAbsoluteTime(CFAllocatorRef allocator,
                                                        CFDateFormatterRef formatter,
                                                        CFAbsoluteTime at);

// ---------------------------------------------------------------------------
// Arrays

typedef const void *(*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFArrayEqualCallBack)(const void *value1, const void *value2);
// Tell the array how to treat its pointers. A NULL retain and release mean that it does not own
// them, so the caller must keep the targets alive as long as the array.
struct CFArrayCallBacks {
  CFIndex version;
  CFArrayRetainCallBack retain;
  CFArrayReleaseCallBack release;
  CFArrayCopyDescriptionCallBack copyDescription;
  CFArrayEqualCallBack equal;
};
// CF objects: retained, compared with CFEqual. NULL callbacks mean raw
// pointers: not retained, compared by address.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
typedef void (*CFArrayApplierFunction)(const void *value, void *context);

CFTypeID CFArrayGetTypeID(void);
// Copies the pointers out of values, so that C array can be temporary. With kCFTypeArrayCallBacks
// each element is retained, and the caller still has to release its own references.
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void **values, CFIndex numValues,
                         const CFArrayCallBacks *callBacks);
CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray);
// A capacity of 0 sets no limit, as the bundle code does when it cannot know the count beforehand.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks *callBacks);
// A shallow copy: the new array has its own list but shares the elements, so changing a mutable
// element shows in both. CFPropertyListCreateDeepCopy copies nested containers too.
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                           CFArrayRef theArray);
CFIndex CFArrayGetCount(CFArrayRef theArray);
CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void *value);
Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void *value);
// idx must lie from 0 to count - 1. The element is borrowed: retain it first if it must outlive
// its removal or the array.
const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void **values);
void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier,
                          void *context);
// Returns an index in the whole array, not one relative to the range, or kCFNotFound.
CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void *value);
CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void *value);
// The range must already be sorted by the same comparator. A miss returns the place where the
// value would go: 25 in 10, 20, 30 gives 2. So check that the index is in range and that its
// element really matches.
CFIndex CFArrayBSearchValues(CFArrayRef theArray, CFRange range, const void *value,
                             CFComparatorFunction comparator, void *context);
// With the CF callbacks the array takes its own reference. The usual sequence is create, append,
// release, as in CFBundleCopyResourceURLsOfType; without the release the object leaks.
void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value);
// Later elements move up by one. idx may equal the count, which appends.
void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value);
void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value);
// Later elements move down by one, so a loop that removes while walking should go from the end to
// the start. The removed element may be destroyed here.
void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
void CFArrayRemoveAllValues(CFMutableArrayRef theArray);
// newCount may differ from range.length, so this call can also insert (length 0) or delete
// (newCount 0).
void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void **newValues,
                          CFIndex newCount);
void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2);
// Sorts just the given range in place. The comparator must be consistent: if a sorts before b,
// then b must not sort before a.
void CFArraySortValues(CFMutableArrayRef theArray, CFRange range,
                       CFComparatorFunction comparator, void *context);
void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange);

// ---------------------------------------------------------------------------
// Dictionaries (enumerate in insertion order)

typedef const void *(*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void *value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void *value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void *value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void *value1, const void *value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void *value);
// equal and hash must agree: keys that compare equal need the same hash, or lookups can miss an
// existing entry. With both NULL, keys are compared by address.
struct CFDictionaryKeyCallBacks {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
  CFDictionaryHashCallBack hash;
};
// There is no hash callback because values are not looked up by hash.
struct CFDictionaryValueCallBacks {
  CFIndex version;
  CFDictionaryRetainCallBack retain;
  CFDictionaryReleaseCallBack release;
  CFDictionaryCopyDescriptionCallBack copyDescription;
  CFDictionaryEqualCallBack equal;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
// Copies string keys instead of retaining them, so changing a mutable string later cannot alter a
// key that is already stored.
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
typedef void (*CFDictionaryApplierFunction)(const void *key, const void *value, void *context);

CFTypeID CFDictionaryGetTypeID(void);
// keys and values run in parallel: keys[i] belongs to values[i]. Both may be null pointers when
// numValues is 0, which is how MakeBundle makes its empty dictionary.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void **keys,
                                   const void **values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks *keyCallBacks,
                                   const CFDictionaryValueCallBacks *valueCallBacks);
CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef theDict);
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void *key);
CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void *value);
Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void *key);
Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void *value);
// NULL can mean a missing key or, without CF callbacks, a stored null pointer;
// CFDictionaryGetValueIfPresent tells them apart. The value is borrowed from the dictionary.
const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void *key,
                                      const void **value);
// Keys and values in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys,
                                  const void **values);
// The applier must not add or remove entries of the dictionary being walked. Collect the keys
// first if changes are needed.
void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                               void *context);
// Three ways to store that differ when the key is there or not: Add keeps an existing value, Set
// overwrites or adds, and Replace does nothing if the key is absent.
void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value);
void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void *key,
                              const void *value);
// Releases the stored key and value, so a value fetched earlier with CFDictionaryGetValue may be
// gone unless it was retained.
void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void *key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

// ---------------------------------------------------------------------------
// Errors

typedef CFStringRef CFErrorDomain;
// The domain says how to read the code: the same number means different things in different
// domains, so compare both. In the POSIX domain the code is an errno value.
extern const CFErrorDomain kCFErrorDomainPOSIX;
extern const CFErrorDomain kCFErrorDomainOSStatus;
extern const CFErrorDomain kCFErrorDomainCocoa;
extern const CFStringRef kCFErrorDescriptionKey;
extern const CFStringRef kCFErrorLocalizedDescriptionKey;

CFTypeID CFErrorGetTypeID(void);
CFErrorRef CFErrorCreate(CFAllocatorRef allocator, CFErrorDomain domain, CFIndex code,
                         CFDictionaryRef userInfo);
CFErrorDomain CFErrorGetDomain(CFErrorRef err);
CFIndex CFErrorGetCode(CFErrorRef err);
// The caller owns this dictionary, unlike the domain, which comes from a Get call and is borrowed.
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err);
CFStringRef CFErrorCopyDescription(CFErrorRef err);

// ---------------------------------------------------------------------------
// Property lists (XML and binary read; XML and binary written)

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum : CFOptionFlags {
  // Decides which parts of a parsed list can be changed: nothing, the arrays and dictionaries, or
  // strings and data as well. The reference returned is untyped, so the code must remember what it
  // asked for.
  kCFPropertyListImmutable = 0,
  kCFPropertyListMutableContainers = 1,
  kCFPropertyListMutableContainersAndLeaves = 2
};
enum CFPropertyListFormat : CFIndex {
  // Numbers that name file formats, not bits to combine. The parser reports one of them through
  // its format argument.
  kCFPropertyListOpenStepFormat = 1,
  kCFPropertyListXMLFormat_v1_0 = 100,
  kCFPropertyListBinaryFormat_v1_0 = 200
};
enum : CFIndex {
  // Codes found in a CFError from the calls below. Corrupt content, an unknown version and a
  // failed stream have separate numbers, so a caller can tell bad data from a failed read or
  // write.
  kCFPropertyListReadCorruptError = 3840,
  kCFPropertyListReadUnknownVersionError = 3841,
  kCFPropertyListReadStreamError = 3842,
  kCFPropertyListWriteStreamError = 3851
};

// Returns NULL on failure. format and error may be NULL when the caller does not need them, as in
// ReadPlistFile; an error that is returned must be released by the caller.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data,
                                               CFOptionFlags options,
                                               CFPropertyListFormat *format, CFErrorRef *error);
// Reports a failure as text in errorString, which the caller must release, instead of as a CFError
// with a code.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption,
                                                  CFStringRef *errorString);
// Fails with NULL if the tree holds anything that a property list cannot store, such as a URL or a
// dictionary key that is not a string.
CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags options,
                                   CFErrorRef *error);
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
// Copies nested containers as well, so later changes to the copy do not reach the original. It is
// also a way to get a mutable tree from an immutable one.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator,
                                               CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption);

// ---------------------------------------------------------------------------
// URLs

enum CFURLPathStyle : CFIndex {
  // The same place is written "/a/b" in POSIX style, with colons in HFS style and with backslashes
  // in Windows style. Local files on this platform use the POSIX form.
  kCFURLPOSIXPathStyle = 0,
  kCFURLHFSPathStyle = 1,
  kCFURLWindowsPathStyle = 2
};
enum : SInt32 {
  // Negative values, stored through errorCode by the resource calls below. They are not errno
  // values, so strerror does not apply.
  kCFURLUnknownError = -10,
  kCFURLUnknownSchemeError = -11,
  kCFURLResourceNotFoundError = -12,
  kCFURLResourceAccessViolationError = -13,
  kCFURLRemoteHostUnavailableError = -14,
  kCFURLImproperArgumentsError = -15,
  kCFURLUnknownPropertyKeyError = -16,
  kCFURLPropertyKeyUnavailableError = -17,
  kCFURLTimeoutError = -18
};

CFTypeID CFURLGetTypeID(void);
// URLString must already be percent-escaped where needed; text that is no valid URL gives NULL.
// With a baseURL the string may be relative.
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);
// Takes raw path bytes with a length, so no NUL is needed. isDirectory matters when the URL
// becomes a base: "c" against the folder /a/b/ gives /a/b/c, but against the file /a/b it gives
// /a/c.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8 *buffer,
                                                 CFIndex bufLen, Boolean isDirectory);
// Folds the base into the URL. A URL without a base comes back unchanged in meaning, still as a
// reference that the caller must release.
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
// The URL text, not a file path: spaces and the like are still percent-escaped, and a relative URL
// gives just its relative part. For opening files use CFURLGetFileSystemRepresentation.
CFStringRef CFURLGetString(CFURLRef anURL);
CFURLRef CFURLGetBaseURL(CFURLRef anURL);
// False when the path (plus NUL) does not fit; the buffer is then untouched.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
                                         UInt8 *buffer, CFIndex maxBufLen);
// Removes the percent escapes, so "/a%20b" becomes "/a b", whereas CFURLCopyPath leaves them in.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
Boolean CFURLHasDirectoryPath(CFURLRef anURL);
CFStringRef CFURLCopyScheme(CFURLRef anURL);
CFStringRef CFURLCopyNetLocation(CFURLRef anURL);
CFStringRef CFURLCopyHostName(CFURLRef anURL);
SInt32 CFURLGetPortNumber(CFURLRef anURL);  // -1 when there is none
CFStringRef CFURLCopyUserName(CFURLRef anURL);
CFStringRef CFURLCopyPassword(CFURLRef anURL);
CFStringRef CFURLCopyPath(CFURLRef anURL);
CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// The extension comes without its dot: "png" for "a.png". The result is NULL when there is no
// extension.
CFStringRef CFURLCopyPathExtension(CFURLRef url);
// URLs are immutable, so this and the calls below return a new one and leave the argument alone.
// The caller releases both.
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url,
                                               CFStringRef extension);
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);
// A space becomes "%20". The encoding decides the bytes of other characters: U+00E9 in UTF-8
// becomes "%C3%A9". Escaping twice turns "%" into "%25" and damages the text, so do it once, on
// the separate parts.
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator,
                                                    CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding);
// An empty string as charactersToLeaveEscaped replaces each escape; NULL replaces none.
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator,
                                                       CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped);
// Reads a whole file: url must be a file URL. properties and
// desiredProperties are not supported and must be NULL.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url,
                                                 CFDataRef *resourceData,
                                                 CFDictionaryRef *properties,
                                                 CFArrayRef desiredProperties,
                                                 SInt32 *errorCode);
// Writes a whole file atomically (temporary file in the same folder, then
// rename), mode 0644.
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite,
                                              CFDictionaryRef propertiesToWrite,
                                              SInt32 *errorCode);
// The answer can be out of date as soon as it returns, so opening the file can still fail and that
// failure must be handled.
Boolean CFURLResourceIsReachable(CFURLRef resourceURL, CFErrorRef *error);

// ---------------------------------------------------------------------------
// UUIDs

struct CFUUIDBytes {
  // In the order of the printed text: for the string shown at CFUUIDCreateFromString, byte0 is
  // 0x68 and byte15 is 0x67. No byte swapping is needed on either kind of machine.
  UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
  UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

CFTypeID CFUUIDGetTypeID(void);
// Each call gives a new identifier. To use one again, store its string or bytes.
CFUUIDRef CFUUIDCreate(CFAllocatorRef alloc);
CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6,
                                UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                UInt8 byte15);
// "68753A44-4D6F-1226-9C60-0050E4C00067"; NULL when the text is no UUID.
CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef alloc, CFStringRef uuidStr);
CFStringRef CFUUIDCreateString(CFAllocatorRef alloc, CFUUIDRef uuid);
// Interned and immortal: the same bytes give the same object.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1,
                                         UInt8 byte2, UInt8 byte3, UInt8 byte4, UInt8 byte5,
                                         UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12,
                                         UInt8 byte13, UInt8 byte14, UInt8 byte15);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
// Returns an owned object, unlike CFUUIDGetConstantUUIDWithBytes, whose result must not be
// released.
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);

// ---------------------------------------------------------------------------
// Bundles
//
// A bundle is a folder with Contents/Info.plist and Contents/Resources.
// Creating a bundle registers it, so CFBundleGetBundleWithIdentifier finds it
// afterwards; creating the same folder again gives the same object, retained.
// Strings tables are XML property lists "<table>.strings" in
// Contents/Resources/<language>.lproj (or Contents/Resources itself).

extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
// The file name of the loadable executable, without a folder: a value with a slash in it is
// rejected.
extern const CFStringRef kCFBundleExecutableKey;
// The text that CFBundleGetBundleWithIdentifier compares.
extern const CFStringRef kCFBundleIdentifierKey;
extern const CFStringRef kCFBundleVersionKey;
extern const CFStringRef kCFBundleDevelopmentRegionKey;
extern const CFStringRef kCFBundleNameKey;
extern const CFStringRef kCFBundleLocalizationsKey;

CFTypeID CFBundleGetTypeID(void);
// Returns NULL when the folder does not exist. A folder without a usable Info.plist still gives a
// bundle, with an empty info dictionary, so success does not prove that the folder was meant as
// one.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// The bundle around the running program when it lives in one
// (<folder>/Contents/MacOS/<program> or <folder>/Contents/<program>),
// otherwise a bundle for the program's own folder. May be NULL.
CFBundleRef CFBundleGetMainBundle(void);
// NULL when the key is missing or is not a string. The result belongs to the bundle.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
// This is the "InfoPlist" strings table for the best language, or NULL when there is none.
CFDictionaryRef CFBundleGetLocalInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// Returns 0 when the bundle has no version string.
UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);
void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32 *packageType, UInt32 *packageCreator);
CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// This and the three calls around it build the URL from the bundle's path without checking that
// the folder exists.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CFURLRef CFBundleCopySupportFilesDirectoryURL(CFBundleRef bundle);
CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef bundle);
// Looks in Resources/<subDir>, then the preferred language's .lproj,
// then English.lproj / en.lproj / Base.lproj (each with <subDir>).
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName);
CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resourceType,
                                          CFStringRef subDirName);
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
// Matches language codes with their older names, so "ja" finds "Japanese". The entry is returned
// as it is spelled in locArray.
CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray);
// Table NULL or "" is "Localizable". A missing key gives value when it is
// non-empty, otherwise the key.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value,
                                        CFStringRef tableName);
// NULL when Info.plist names no usable executable or no regular file is found under that name.
// This does not load anything.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
// dlopen(RTLD_NOW | RTLD_LOCAL) of the executable.
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable first if necessary, so this call can run the module's initializers. NULL
// covers both a failed load and an unknown name. The pointer has no type and must be cast to the
// exact signature.
void *CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
void *CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

// The comment argument is dropped and serves readers and tools. key is expanded twice, so it must
// not have side effects or create an object. The result is owned and must be released.
#define CFCopyLocalizedString(key, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), NULL)
#define CFCopyLocalizedStringFromTable(key, tbl, comment) \
  CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), (tbl))
// Use this from a plug-in, passing its own bundle, because the two macros above search the main
// program's bundle.
#define CFCopyLocalizedStringFromTableInBundle(key, tbl, bundle, comment) \
  CFBundleCopyLocalizedString((bundle), (key), (key), (tbl))
// value is shown when no translation is found, so key can be a short identifier rather than
// readable text.
#define CFCopyLocalizedStringWithDefaultValue(key, tbl, bundle, value, comment) \
  CFBundleCopyLocalizedString((bundle), (key), (value), (tbl))

}  // extern "C"

// The basic status codes (noErr, paramErr, memFullErr) come with CF.
#include "status.h"
