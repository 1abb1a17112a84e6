// Property lists through libplist: XML and binary in, XML and binary out.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "cf_private.h"
#include "plist_handle.h"

using namespace cfimpl;

namespace {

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

// libplist node -> CF object (owned), or NULL for an unsupported node.
CFTypeRef FromNode(plist_t node, CFOptionFlags opt, int depth) {
  if (!node || depth > 512) return nullptr;
  bool mutableContainers = opt == kCFPropertyListMutableContainers ||
                           opt == kCFPropertyListMutableContainersAndLeaves;
  bool mutableLeaves = opt == kCFPropertyListMutableContainersAndLeaves;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return b ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      SInt64 i = static_cast<SInt64>(u);
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t len = 0;
      const char *p = plist_get_string_ptr(node, &len);
      std::u16string chars = FromUTF8(std::string_view(p ? p : "", p ? len : 0));
      if (mutableLeaves) return MakeMutableString16(std::move(chars));
      return MakeString16(std::move(chars));
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char *p = plist_get_data_ptr(node, &len);
      const UInt8 *b = reinterpret_cast<const UInt8 *>(p);
      if (mutableLeaves) {
        CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
        if (len) CFDataAppendBytes(d, b, len);
        return d;
      }
      return CFDataCreate(nullptr, len ? b : nullptr, len);
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return CFDateCreate(nullptr, sec + usec / 1e6);
    }
    case PLIST_ARRAY: {
      CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        CFTypeRef v = FromNode(plist_array_get_item(node, i), opt, depth + 1);
        if (!v) {
          CFRelease(a);
          return nullptr;
        }
        CFArrayAppendValue(a, v);
        CFRelease(v);
      }
      if (mutableContainers) return a;
      CFArrayRef frozen = CFArrayCreateCopy(nullptr, a);
      CFRelease(a);
      return frozen;
    }
    case PLIST_DICT: {
      CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      bool ok = true;
      while (it) {
        char *rawKey = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(node, it, &rawKey, &val);
        PlistString key(rawKey);
        if (!val) break;
        CFTypeRef v = FromNode(val, opt, depth + 1);
        if (!v) {
          ok = false;
          break;
        }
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

// CF object -> libplist node (owned), or NULL when it is no property list.
plist_t ToNode(CFTypeRef cf, int depth) {
  if (!cf || depth > 512) return nullptr;
  CFTypeID t = TypeOf(cf);
  if (t == kTypeString) return plist_new_string(ToUTF8(cf).c_str());
  if (t == kTypeBoolean) return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(cf)));
  if (t == kTypeNumber) {
    CFNumberRef n = static_cast<CFNumberRef>(cf);
    if (CFNumberIsFloatType(n)) {
      double d = 0;
      CFNumberGetValue(n, kCFNumberFloat64Type, &d);
      return plist_new_real(d);
    }
    SInt64 i = 0;
    CFNumberGetValue(n, kCFNumberSInt64Type, &i);
    return plist_new_uint(static_cast<uint64_t>(i));
  }
  if (t == kTypeData) {
    CFDataRef d = static_cast<CFDataRef>(cf);
    return plist_new_data(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), CFDataGetLength(d));
  }
  if (t == kTypeDate) {
    double at = CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf));
    double sec = std::floor(at);
    if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
      return nullptr;
    return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((at - sec) * 1e6));
  }
  if (t == kTypeArray) {
    CFArrayRef a = static_cast<CFArrayRef>(cf);
    PlistNode node(plist_new_array());
    for (CFIndex i = 0, n = CFArrayGetCount(a); i < n; ++i) {
      plist_t item = ToNode(CFArrayGetValueAtIndex(a, i), depth + 1);
      if (!item) return nullptr;
      plist_array_append_item(node.get(), item);
    }
    return node.release();
  }
  if (t == kTypeDictionary) {
    __CFDictionary *d = Dict(cf);
    PlistNode node(plist_new_dict());
    for (const auto &e : d->entries) {
      if (TypeOf(e.key) != kTypeString) return nullptr;
      plist_t item = ToNode(e.value, depth + 1);
      if (!item) return nullptr;
      plist_dict_set_item(node.get(), ToUTF8(e.key).c_str(), item);
    }
    return node.release();
  }
  return nullptr;
}

bool IsValidPlist(CFTypeRef cf, int depth) {
  if (!cf || depth > 512) return false;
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
    for (const auto &e : Dict(cf)->entries)
      if (TypeOf(e.key) != kTypeString || !IsValidPlist(e.value, depth + 1)) return false;
    return true;
  }
  return false;
}

CFTypeRef DeepCopy(CFTypeRef cf, CFOptionFlags opt, int depth) {
  if (!cf || depth > 512) return nullptr;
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
      CFTypeRef k = DeepCopy(e.key, kCFPropertyListImmutable, depth + 1);
      CFTypeRef v = DeepCopy(e.value, opt, depth + 1);
      if (!k || !v) {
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
  if (error) *error = nullptr;
  CFIndex len = CFDataGetLength(data);
  const char *bytes = reinterpret_cast<const char *>(CFDataGetBytePtr(data));
  if (!bytes || len <= 0 || len > std::numeric_limits<uint32_t>::max()) {
    if (error) *error = MakeError(kCFPropertyListReadCorruptError, "No property list data.");
    return nullptr;
  }
  bool binary = plist_is_binary(bytes, static_cast<uint32_t>(len));
  plist_t raw = nullptr;
  if (binary) plist_from_bin(bytes, static_cast<uint32_t>(len), &raw);
  else plist_from_xml(bytes, static_cast<uint32_t>(len), &raw);
  PlistNode root(raw);
  CFTypeRef result = root ? FromNode(root.get(), options, 0) : nullptr;
  if (!result) {
    if (error)
      *error = MakeError(kCFPropertyListReadCorruptError,
                         binary ? "The binary property list is damaged."
                                : "The data is not a valid XML property list.");
    return nullptr;
  }
  if (format) *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
  return result;
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption,
                                                  CFStringRef *errorString) {
  if (errorString) *errorString = nullptr;
  CFErrorRef err = nullptr;
  CFPropertyListRef p =
      CFPropertyListCreateWithData(alloc, xmlData, mutabilityOption, nullptr, &err);
  if (err) {
    if (errorString) *errorString = CFErrorCopyDescription(err);
    CFRelease(err);
  }
  return p;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef alloc, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef *error) {
  if (error) *error = nullptr;
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
    if (error) *error = MakeError(kCFPropertyListWriteStreamError, "Format not supported.");
    return nullptr;
  }
  PlistNode root(ToNode(propertyList, 0));
  if (!root) {
    if (error) *error = MakeError(kCFPropertyListWriteStreamError, "Not a property list.");
    return nullptr;
  }
  char *raw = nullptr;
  uint32_t len = 0;
  if (format == kCFPropertyListXMLFormat_v1_0) {
    plist_to_xml(root.get(), &raw, &len);
    PlistXml out(raw);
    if (!out) return nullptr;
    return CFDataCreate(alloc, reinterpret_cast<const UInt8 *>(out.get()), len);
  }
  plist_to_bin(root.get(), &raw, &len);
  PlistBin out(raw);
  if (!out) return nullptr;
  return CFDataCreate(alloc, reinterpret_cast<const UInt8 *>(out.get()), len);
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef propertyList) {
  return CFPropertyListCreateData(alloc, propertyList, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0)
    return false;
  return IsValidPlist(plist, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  return DeepCopy(propertyList, mutabilityOption, 0);
}
