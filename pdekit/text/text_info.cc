// TextInfo records and their customization-list form.
#include <cstdlib>
#include <cstring>

#include "text_info.h"
#include "text_internal.h"
#include "util/util.h"

// Fills TextInfo records from a customization dictionary and manages their memory. The type name
// is looked up in this table, the limits are read as numbers or numeric strings and clamped to
// SInt16, and the code arrays become heap lists. A record owns its two lists, each a pointer with
// a count, and they are freed when it is cleared, deleted or used as the target of a copy.
extern "C" const TextTypeEntry kTextTypeTable[kTextTypeCount] = {
    {kTextTypeDefault, "default"},   {kTextTypeDefault2, "default2"}, {kTextTypeDigit, "digit"},
    {kTextTypeXdigit, "xdigit"},     {kTextTypeAlpha, "alpha"},       {kTextTypeAlnum, "alnum"},
    {kTextTypeCsym, "csym"},         {kTextTypeGraph, "graph"},       {kTextTypePrint, "print"},
    {kTextTypeAscii, "ascii"},       {kTextTypeUmGraph, "umgraph"},   {kTextTypeChapter, "chapter"},
    {kTextTypePageNum, "pagenum"},   {kTextTypePageNum2, "pagenum2"}, {kTextTypeSinDigit, "sindigit"},
};

namespace pdekit_text {

// Reads an optional '-' and the decimal digits after it, stopping at the first other character. A
// leading space or '+' therefore gives 0, and so does a lone '-'.
SInt64 LeadingInteger(CFStringRef text) {
  if (text == nullptr) return 0;
  const CFIndex n = CFStringGetLength(text);
  CFIndex i = 0;
  bool negative = false;
  if (n > 0 && CFStringGetCharacterAtIndex(text, 0) == '-') {
    negative = true;
    i = 1;
  }
  SInt64 value = 0;
  // Digits beyond the cap are still stepped over but no longer added, so neither the product nor
  // the final negation can overflow.
  for (; i < n; ++i) {
    const UniChar c = CFStringGetCharacterAtIndex(text, i);
    if (c < '0' || c > '9') break;
    // Held well inside SInt64; callers clamp to their own ranges.
    if (value < 1000000000000LL) value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace pdekit_text

namespace {

using pdekit_text::LeadingInteger;

// A number, or a string holding an integer; 0 for anything else.
SInt64 IntegerOf(CFTypeRef value) {
  // A missing key arrives as null, which CFGetTypeID must not be given.
  if (value == nullptr) return 0;
  if (CFGetTypeID(value) == CFNumberGetTypeID()) {
    SInt64 v = 0;
    // A number that does not convert exactly, such as 2.5, counts as 0 and is not rounded.
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &v)) return 0;
    return v;
  }
  if (CFGetTypeID(value) == CFStringGetTypeID()) return LeadingInteger(static_cast<CFStringRef>(value));
  return 0;
}

// A plain cast would wrap: 100000 would become -31072, turning a large maximum into a negative
// one.
SInt16 ClampToSInt16(SInt64 v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<SInt16>(v);
}

SInt16 ShortField(CFDictionaryRef dict, CFStringRef key) {
  CFTypeRef value = CFDictionaryGetValueWithType(dict, key, kMyTypeCodeAny);
  return ClampToSInt16(IntegerOf(value));
}

// Character codes of a "Permitted" or "Forbidden" array.
void ReadCodeList(CFDictionaryRef dict, CFStringRef key, SInt32 *count, UniChar **list) {
  *count = 0;
  *list = nullptr;
  CFArrayRef array = static_cast<CFArrayRef>(CFDictionaryGetValueWithType(dict, key, kMyTypeCodeArray));
  if (array == nullptr) return;
  const CFIndex n = CFArrayGetCount(array);
  // The count is stored as SInt32, hence the upper bound. An empty array is treated like a missing
  // one: null and 0.
  if (n <= 0 || n > 0x7FFFFFFF) return;
  auto *codes = static_cast<UniChar *>(std::calloc(static_cast<size_t>(n), sizeof(UniChar)));
  if (codes == nullptr) return;
  // An unusable element keeps its place as 0, so the count equals the array length. Count and list
  // are set only after the loop and therefore agree on each early return.
  for (CFIndex i = 0; i < n; ++i) {
    const SInt64 code = IntegerOf(CFArrayGetValueAtIndex(array, i));
    // A code that is no UTF-16 unit would match an unrelated character once cut.
    codes[i] = (code >= 0 && code <= 0xFFFF) ? static_cast<UniChar>(code) : 0;
  }
  *count = static_cast<SInt32>(n);
  *list = codes;
}

SInt16 TypeNamed(CFDictionaryRef dict) {
  CFStringRef name = static_cast<CFStringRef>(CFDictionaryGetValueWithType(dict, CFSTR("TextType"), kMyTypeCodeString));
  if (name == nullptr) return kTextTypeDefault;
  for (const TextTypeEntry &entry : kTextTypeTable) {
    CFStringRef candidate = CFStringCreateWithCString(nullptr, entry.name, kCFStringEncodingUTF8);
    // Compared without options, so case matters: "Digit" does not find "digit" and ends as the
    // default type.
    const bool same = candidate && CFStringCompare(name, candidate, 0) == kCFCompareEqualTo;
    if (candidate) CFRelease(candidate);
    if (same) return entry.type;
  }
  return kTextTypeDefault;
}

UniChar *DuplicateList(const UniChar *list, SInt32 count, SInt32 *outCount) {
  *outCount = 0;
  // A negative count must stop here, since the cast to size_t would make it a huge size.
  if (list == nullptr || count <= 0) return nullptr;
  auto *copy = static_cast<UniChar *>(std::malloc(static_cast<size_t>(count) * sizeof(UniChar)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, list, static_cast<size_t>(count) * sizeof(UniChar));
  *outCount = count;
  return copy;
}

}  // namespace

extern "C" {

// Zeroed memory is already a valid empty record. It comes from the C heap, so it must be released
// with DeleteTextInfo and not with delete.
TextInfo *CreateTextInfo(void) { return static_cast<TextInfo *>(std::calloc(1, sizeof(TextInfo))); }

TextInfo *CreateTextInfoWithDictionary(CFDictionaryRef dict) {
  TextInfo *info = CreateTextInfo();
  if (info) InitTextInfoWithDictionary(info, dict);
  return info;
}

OSStatus InitTextInfoWithDictionary(TextInfo *info, CFDictionaryRef dict) {
  if (info == nullptr) return 0;
  // Overwrites the list pointers without freeing them. A record that already holds lists must go
  // through ClearTextInfo first, or they leak.
  InitTextInfo(info);
  if (dict == nullptr || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return 0;
  info->TextType = TypeNamed(dict);
  info->MinLength = ShortField(dict, CFSTR("MinLength"));
  info->MaxLength = ShortField(dict, CFSTR("MaxLength"));
  info->MaxPageCount = ShortField(dict, CFSTR("MaxPageCount"));
  ReadCodeList(dict, CFSTR("Permitted"), &info->permittedCount, &info->permitted);
  ReadCodeList(dict, CFSTR("Forbidden"), &info->forbiddenCount, &info->forbidden);
  return 0;
}

OSStatus InitTextInfo(TextInfo *info) {
  if (info) std::memset(info, 0, sizeof *info);
  return 0;
}

// Frees only the lists; the type and the limits keep their values. Resetting pointers and counts
// makes a second call harmless.
OSStatus ClearTextInfo(TextInfo *info) {
  if (info == nullptr) return 0;
  std::free(info->permitted);
  std::free(info->forbidden);
  info->permitted = nullptr;
  info->forbidden = nullptr;
  info->permittedCount = 0;
  info->forbiddenCount = 0;
  return 0;
}

OSStatus DeleteTextInfo(TextInfo *info) {
  if (info == nullptr) return 0;
  ClearTextInfo(info);
  std::free(info);
  return 0;
}

OSStatus CopyTextInfo(const TextInfo *src, TextInfo *dst) {
  if (src == nullptr || dst == nullptr) return paramErr;
  // Without this check, clearing the target would free the source's lists before they are copied.
  if (src == dst) return 0;
  ClearTextInfo(dst);
  dst->TextType = src->TextType;
  dst->MinLength = src->MinLength;
  dst->MaxLength = src->MaxLength;
  dst->MaxPageCount = src->MaxPageCount;
  dst->permitted = DuplicateList(src->permitted, src->permittedCount, &dst->permittedCount);
  dst->forbidden = DuplicateList(src->forbidden, src->forbiddenCount, &dst->forbiddenCount);
  return 0;
}

void DumpTextInfo(TextInfo *) {}

}  // extern "C"
