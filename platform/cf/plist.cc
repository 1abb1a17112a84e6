// Property lists: XML read by libplist after a strict check, binary read and
// both written by the stand-in itself (plist_formats.h says why).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cf_private.h"
#include "plist_formats.h"
#include "plist_handle.h"

using namespace cfimpl;

namespace {

// Puts the text under kCFErrorDescriptionKey, where CFErrorCopyDescription finds it. The error
// holds its own references, so the local ones are released; the caller owns the result.
CFErrorRef MakeError(CFIndex code, const char *what) {
  CFStringRef desc = MakeString(what);
  const void *k[] = {kCFErrorDescriptionKey};
  const void *v[] = {desc};
  CFDictionaryRef info = CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  CFErrorRef e = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
  CFRelease(info);
  CFRelease(desc);
  return e;
}

// The exact dates of an XML document, in document order (libplist's date
// nodes hold only 32-bit seconds).
struct DateCursor {
  // A reference: the list must outlive the walk. One cursor is shared by the whole recursion, so
  // that next counts dates across all levels.
  const std::vector<CFAbsoluteTime> &dates;
  size_t next = 0;
};

// libplist node -> CF object (owned), or NULL for an unsupported node.
CFTypeRef FromNode(plist_t node, CFOptionFlags opt, int depth, DateCursor *dates) {
  // The root has depth 0. A null from any level makes the levels above give up as well, so the
  // caller gets a whole tree or nothing.
  if (!node || depth > kPlistMaxDepth) return nullptr;
  // The options are compared as whole values, not tested as bits.
  bool mutableContainers = opt == kCFPropertyListMutableContainers ||
                           opt == kCFPropertyListMutableContainersAndLeaves;
  bool mutableLeaves = opt == kCFPropertyListMutableContainersAndLeaves;
  switch (PLIST(plist_get_node_type)(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      PLIST(plist_get_bool_val)(node, &b);
      return b ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      PLIST(plist_get_uint_val)(node, &u);
      // The bits are taken over as a signed number, so 18446744073709551615 becomes -1.
      SInt64 i = static_cast<SInt64>(u);
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    case PLIST_REAL: {
      double d = 0;
      PLIST(plist_get_real_val)(node, &d);
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t len = 0;
      const char *p = PLIST(plist_get_string_ptr)(node, &len);
      // The pointer belongs to the node, so the characters are converted into a string of their
      // own. A null pointer gives an empty string.
      std::u16string chars = FromUTF8(std::string_view(p ? p : "", p ? len : 0));
      if (mutableLeaves) return MakeMutableString16(std::move(chars));
      return MakeString16(std::move(chars));
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char *p = PLIST(plist_get_data_ptr)(node, &len);
      const UInt8 *b = reinterpret_cast<const UInt8 *>(p);
      if (mutableLeaves) {
        CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
        if (len) CFDataAppendBytes(d, b, len);
        return d;
      }
      return CFDataCreate(nullptr, len ? b : nullptr, len);
    }
    case PLIST_DATE: {
      // The node only says that a date stands here; its value is the next one in the list. This
      // works as long as nodes are visited in document order and each date takes exactly one
      // entry. If the list runs out, the read fails.
      if (dates->next >= dates->dates.size()) return nullptr;
      return CFDateCreate(nullptr, dates->dates[dates->next++]);
    }
    case PLIST_ARRAY: {
      CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      uint32_t n = PLIST(plist_array_get_size)(node);
      for (uint32_t i = 0; i < n; ++i) {
        CFTypeRef v = FromNode(PLIST(plist_array_get_item)(node, i), opt, depth + 1, dates);
        if (!v) {
          // Releasing the array also releases the children already added.
          CFRelease(a);
          return nullptr;
        }
        CFArrayAppendValue(a, v);
        // The array has retained the child, so the reference from FromNode is given up.
        CFRelease(v);
      }
      if (mutableContainers) return a;
      // The container is filled in mutable form, and unless the caller asked for that, an
      // immutable copy is handed out and the working one released.
      CFArrayRef frozen = CFArrayCreateCopy(nullptr, a);
      CFRelease(a);
      return frozen;
    }
    case PLIST_DICT: {
      CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
      plist_dict_iter it = nullptr;
      PLIST(plist_dict_new_iter)(node, &it);
      bool ok = true;
      while (it) {
        char *rawKey = nullptr;
        plist_t val = nullptr;
        PLIST(plist_dict_next_item)(node, it, &rawKey, &val);
        PlistString key(rawKey);
        // libplist signals the end of the dictionary with a null value.
        if (!val) break;
        CFTypeRef v = FromNode(val, opt, depth + 1, dates);
        if (!v) {
          // Leaves the loop instead of returning, so that the iterator below is freed on failure
          // too.
          ok = false;
          break;
        }
        // Keys do not follow the mutable-leaves option, unlike string values.
        CFStringRef k = MakeString(key ? key.get() : "");
        CFDictionarySetValue(d, k, v);
        CFRelease(k);
        CFRelease(v);
      }
      std::free(it);
      if (!ok) {
        CFRelease(d);
        return nullptr;
      }
      if (mutableContainers) return d;
      CFDictionaryRef frozen = CFDictionaryCreateCopy(nullptr, d);
      CFRelease(d);
      return frozen;
    }
    default:
      return nullptr;
  }
}

// Walks the tree without changing it. Nulls, foreign types and nesting beyond the limit make it
// invalid; empty containers are valid.
bool IsValidPlist(CFTypeRef cf, int depth) {
  if (!cf || depth > kPlistMaxDepth) return false;
  CFTypeID t = TypeOf(cf);
  if (t == kTypeString || t == kTypeBoolean || t == kTypeNumber || t == kTypeData ||
      t == kTypeDate)
    return true;
  if (t == kTypeArray) {
    for (const void *v : Arr(cf)->values)
      if (!IsValidPlist(v, depth + 1)) return false;
    return true;
  }
  if (t == kTypeDictionary) {
    // Keys have to be strings, and values are checked one level deeper.
    for (const auto &e : Dict(cf)->entries)
      if (TypeOf(e.key) != kTypeString || !IsValidPlist(e.value, depth + 1)) return false;
    return true;
  }
  return false;
}

// Copies a tree by the same mutability rules as FromNode. An unsupported object or too deep
// nesting anywhere in it gives null, and whatever was built up to then is released.
CFTypeRef DeepCopy(CFTypeRef cf, CFOptionFlags opt, int depth) {
  if (!cf || depth > kPlistMaxDepth) return nullptr;
  bool mc = opt == kCFPropertyListMutableContainers ||
            opt == kCFPropertyListMutableContainersAndLeaves;
  bool ml = opt == kCFPropertyListMutableContainersAndLeaves;
  CFTypeID t = TypeOf(cf);
  if (t == kTypeString) {
    if (ml) return CFStringCreateMutableCopy(nullptr, 0, static_cast<CFStringRef>(cf));
    return MakeString16(Chars(cf));
  }
  if (t == kTypeData) {
    if (ml) return CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(cf));
    return CFDataCreateCopy(nullptr, static_cast<CFDataRef>(cf));
  }
  // These have no mutable form, so sharing the object is as good as copying it.
  if (t == kTypeBoolean || t == kTypeNumber || t == kTypeDate) return CFRetain(cf);
  if (t == kTypeArray) {
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const void *v : Arr(cf)->values) {
      CFTypeRef c = DeepCopy(v, opt, depth + 1);
      if (!c) {
        CFRelease(a);
        return nullptr;
      }
      CFArrayAppendValue(a, c);
      CFRelease(c);
    }
    if (mc) return a;
    CFArrayRef frozen = CFArrayCreateCopy(nullptr, a);
    CFRelease(a);
    return frozen;
  }
  if (t == kTypeDictionary) {
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    for (const auto &e : Dict(cf)->entries) {
      // Keys are copied as immutable whatever the options say: a key changed in place would no
      // longer match the hash it is filed under.
      CFTypeRef k = DeepCopy(e.key, kCFPropertyListImmutable, depth + 1);
      CFTypeRef v = DeepCopy(e.value, opt, depth + 1);
      if (!k || !v) {
        // Either copy may be the one that failed, so each is checked before its release.
        if (k) CFRelease(k);
        if (v) CFRelease(v);
        CFRelease(d);
        return nullptr;
      }
      CFDictionarySetValue(d, k, v);
      CFRelease(k);
      CFRelease(v);
    }
    if (mc) return d;
    CFDictionaryRef frozen = CFDictionaryCreateCopy(nullptr, d);
    CFRelease(d);
    return frozen;
  }
  return nullptr;
}

}  // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat *format, CFErrorRef *error) {
  // Cleared first, so that after success the caller does not see an old error.
  if (error) *error = nullptr;
  CFIndex len = CFDataGetLength(data);
  const char *bytes = reinterpret_cast<const char *>(CFDataGetBytePtr(data));
  // plist_from_xml takes a 32-bit length, so longer data is refused before the cast below could
  // cut it.
  if (!bytes || len <= 0 || len > std::numeric_limits<uint32_t>::max()) {
    if (error) *error = MakeError(kCFPropertyListReadCorruptError, "No property list data.");
    return nullptr;
  }
  // The leading decision: it selects the reader, the wording of the error and the format reported
  // back.
  const bool binary = IsBinaryPlist(bytes, static_cast<size_t>(len));
  std::string why;
  CFTypeRef result = nullptr;
  if (binary) {
    result = ReadBinaryPlist(CFDataGetBytePtr(data), static_cast<size_t>(len), options, &why);
  } else {
    // The check comes first: it bounds the nesting libplist's parser recurses
    // through, and refuses what libplist would take.
    std::vector<CFAbsoluteTime> dates;
    // The scan also collects the dates that FromNode will use up, so both must work on the same
    // bytes. If it refuses the data, result stays null and why holds the reason.
    if (ScanXmlPlist(bytes, static_cast<size_t>(len), &dates, &why)) {
      plist_t raw = nullptr;
      PLIST(plist_from_xml)(bytes, static_cast<uint32_t>(len), &raw);
      PlistNode root(raw);
      // Starts at the first date; dates is declared outside this block and outlives the walk.
      DateCursor cursor{dates};
      if (root) result = FromNode(root.get(), options, 0, &cursor);
    }
  }
  // All failures of both readers meet here. The reason is added after a colon if there is one, and
  // the full stop comes last.
  if (!result) {
    std::string what = binary ? "The binary property list is damaged"
                              : "The data is not a valid XML property list";
    if (!why.empty()) what += ": " + why;
    if (error) *error = MakeError(kCFPropertyListReadCorruptError, (what + ".").c_str());
    return nullptr;
  }
  // Written on success only; after a failure the caller's variable is unchanged.
  if (format) *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
  return result;
}

// The older form of the call above, with a string in place of an error object. That string is the
// text MakeError stored, and the caller owns it.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption,
                                                  CFStringRef *errorString) {
  if (errorString) *errorString = nullptr;
  CFErrorRef err = nullptr;
  CFPropertyListRef p =
      CFPropertyListCreateWithData(alloc, xmlData, mutabilityOption, nullptr, &err);
  if (err) {
    if (errorString) *errorString = CFErrorCopyDescription(err);
    // Released even if the caller did not ask for the text, because the error is always requested.
    CFRelease(err);
  }
  return p;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef alloc, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef *error) {
  if (error) *error = nullptr;
  // Any other format is refused before a writer runs. The options argument has no name and no
  // effect.
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
    if (error) *error = MakeError(kCFPropertyListWriteStreamError, "Format not supported.");
    return nullptr;
  }
  std::string out, why;
  bool ok = format == kCFPropertyListXMLFormat_v1_0 ? WriteXmlPlist(propertyList, &out, &why)
                                                    : WriteBinaryPlist(propertyList, &out, &why);
  if (!ok) {
    std::string what = "Cannot write the property list: " + why + ".";
    if (error) *error = MakeError(kCFPropertyListWriteStreamError, what.c_str());
    return nullptr;
  }
  // CFDataCreate copies the bytes, which is needed as out ends with this function.
  return CFDataCreate(alloc, reinterpret_cast<const UInt8 *>(out.data()),
                      static_cast<CFIndex>(out.size()));
}

// Passes no error pointer, so a null result is the only sign of failure.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef propertyList) {
  return CFPropertyListCreateData(alloc, propertyList, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

// The format only has to be one of the two that can be written; the check of the tree is the same
// for both.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
    return false;
  return IsValidPlist(plist, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  // Depth starts at 0, as in reading and validating, so the same nesting limit holds for all
  // three.
  return DeepCopy(propertyList, mutabilityOption, 0);
}
