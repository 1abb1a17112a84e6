// Implementation structs shared by the stand-in's own sources.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cf_internal.h"
#include "strict.h"

namespace cfimpl {

enum BuiltinType : CFTypeID {
  kTypeString = 1,
  kTypeArray,
  kTypeDictionary,
  kTypeData,
  kTypeNumber,
  kTypeBoolean,
  kTypeNull,
  kTypeDate,
  kTypeTimeZone,
  kTypeLocale,
  kTypeDateFormatter,
  kTypeCharacterSet,
  kTypeURL,
  kTypeUUID,
  kTypeBundle,
  kTypeError,
  kTypeAllocator,
  kTypeFirstDynamic = 64
};

}  // namespace cfimpl

struct __CFString : cfimpl::Object {
  explicit __CFString(bool isMutable) : Object(cfimpl::kTypeString), mutable_(isMutable) {}
  std::u16string chars;
  bool mutable_;
  // For immutable all-ASCII strings: the same text as bytes (GetCStringPtr).
  std::string ascii;
  bool hasAscii = false;

  bool Equal(const Object &other) const override {
    return chars == static_cast<const __CFString &>(other).chars;
  }
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;
  // Called when an immutable string is complete.
  void Seal();
};

struct __CFData : cfimpl::Object {
  explicit __CFData(bool isMutable) : Object(cfimpl::kTypeData), mutable_(isMutable) {}
  ~__CFData() override;
  std::vector<UInt8> bytes;
  // NoCopy data points at the caller's bytes instead.
  const UInt8 *external = nullptr;
  CFIndex externalLength = 0;
  bool freeExternal = false;
  bool mutable_;

  const UInt8 *Ptr() const { return external ? external : bytes.data(); }
  CFIndex Length() const { return external ? externalLength : (CFIndex)bytes.size(); }
  bool Equal(const Object &other) const override;
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;
};

struct __CFArray : cfimpl::Object {
  __CFArray(bool isMutable, const CFArrayCallBacks *cb);
  ~__CFArray() override;
  std::vector<const void *> values;
  CFArrayCallBacks cb{};
  bool mutable_;

  const void *RetainValue(const void *v) const { return cb.retain ? cb.retain(nullptr, v) : v; }
  void ReleaseValue(const void *v) const { if (cb.release) cb.release(nullptr, v); }
  bool ValuesEqual(const void *a, const void *b) const {
    return a == b || (cb.equal && cb.equal(a, b));
  }
  bool Equal(const Object &other) const override;
  CFHashCode Hash() const override { return values.size(); }
  CFStringRef CopyDescription() const override;
};

struct __CFDictionary : cfimpl::Object {
  __CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks *kcb,
                 const CFDictionaryValueCallBacks *vcb);
  ~__CFDictionary() override;
  struct Entry {
    const void *key;
    const void *value;
  };
  std::vector<Entry> entries;  // insertion order
  std::unordered_multimap<CFHashCode, size_t> index;
  CFDictionaryKeyCallBacks kcb{};
  CFDictionaryValueCallBacks vcb{};
  bool mutable_;

  CFHashCode HashKey(const void *k) const {
    return kcb.hash ? kcb.hash(k) : reinterpret_cast<CFHashCode>(k);
  }
  bool KeysEqual(const void *a, const void *b) const {
    return a == b || (kcb.equal && a && b && kcb.equal(a, b));
  }
  bool ValuesEqual(const void *a, const void *b) const {
    return a == b || (vcb.equal && a && b && vcb.equal(a, b));
  }
  long Find(const void *key) const;  // index into entries or -1
  void Reindex();
  void Set(const void *key, const void *value, bool add, bool replace);
  void Remove(const void *key);
  void Clear();

  bool Equal(const Object &other) const override;
  CFHashCode Hash() const override { return entries.size(); }
  CFStringRef CopyDescription() const override;
};

struct __CFNumber : cfimpl::Object {
  __CFNumber() : Object(cfimpl::kTypeNumber) {}
  CFNumberType type = kCFNumberSInt64Type;
  bool isFloat = false;
  SInt64 i = 0;
  double d = 0;

  bool Equal(const Object &other) const override;
  CFHashCode Hash() const override;
  CFStringRef CopyDescription() const override;
};

struct __CFBoolean : cfimpl::Object {
  explicit __CFBoolean(bool v) : Object(cfimpl::kTypeBoolean), value(v) {}
  bool value;
  CFHashCode Hash() const override { return value ? 1 : 0; }
  CFStringRef CopyDescription() const override;
};

struct __CFDate : cfimpl::Object {
  explicit __CFDate(CFAbsoluteTime t) : Object(cfimpl::kTypeDate), at(t) {}
  CFAbsoluteTime at;
  bool Equal(const Object &other) const override {
    return at == static_cast<const __CFDate &>(other).at;
  }
  CFHashCode Hash() const override { return (CFHashCode)(SInt64)at; }
  CFStringRef CopyDescription() const override;
};

struct __CFURL : cfimpl::Object {
  __CFURL() : Object(cfimpl::kTypeURL) {}
  ~__CFURL() override;
  CFStringRef string = nullptr;  // owned, the text as given (may be relative)
  CFURLRef base = nullptr;       // owned
  std::string absolute;          // resolved against base, as UTF-8
  bool Equal(const Object &other) const override;
  CFHashCode Hash() const override { return CFHash(string); }
  CFStringRef CopyDescription() const override;
};

struct __CFError : cfimpl::Object {
  __CFError() : Object(cfimpl::kTypeError) {}
  ~__CFError() override;
  CFStringRef domain = nullptr;
  CFIndex code = 0;
  CFDictionaryRef userInfo = nullptr;
  CFStringRef CopyDescription() const override;
};

namespace cfimpl {

inline __CFString *Str(CFTypeRef cf) { return Cast<__CFString>(cf, kTypeString); }
inline __CFData *Dat(CFTypeRef cf) { return Cast<__CFData>(cf, kTypeData); }
inline __CFArray *Arr(CFTypeRef cf) { return Cast<__CFArray>(cf, kTypeArray); }
inline __CFDictionary *Dict(CFTypeRef cf) { return Cast<__CFDictionary>(cf, kTypeDictionary); }
inline __CFNumber *Num(CFTypeRef cf) { return Cast<__CFNumber>(cf, kTypeNumber); }
inline __CFURL *Url(CFTypeRef cf) { return Cast<__CFURL>(cf, kTypeURL); }

// Checks of a public call's arguments, named by the call (__func__). Where the
// platform would halt, they report the call (fatal in strict mode) and give
// false or NULL, and the caller goes on as tolerantly as before.
inline bool Require(bool ok, const char *call, const char *what) {
  if (!ok) TSStrictViolation(call, what);
  return ok;
}
// The object behind cf when it is non-NULL and of type id.
template <class T>
T *TypedArg(CFTypeRef cf, CFTypeID id, const char *call) {
  if (!Require(cf != nullptr, call, "NULL")) return nullptr;
  T *t = Cast<T>(cf, id);
  if (!t) TSStrictViolation(call, ("not a " + TypeName(id)).c_str());
  return t;
}
// As TypedArg, and the object must be mutable.
template <class T>
T *MutableArg(CFTypeRef cf, CFTypeID id, const char *call) {
  T *t = TypedArg<T>(cf, id, call);
  if (t && !Require(t->mutable_, call, "attempt to mutate an immutable object")) return nullptr;
  return t;
}
inline __CFString *StrArg(CFTypeRef cf, const char *call) {
  return TypedArg<__CFString>(cf, kTypeString, call);
}
inline __CFArray *ArrArg(CFTypeRef cf, const char *call) {
  return TypedArg<__CFArray>(cf, kTypeArray, call);
}
inline __CFDictionary *DictArg(CFTypeRef cf, const char *call) {
  return TypedArg<__CFDictionary>(cf, kTypeDictionary, call);
}
inline __CFData *DatArg(CFTypeRef cf, const char *call) { return TypedArg<__CFData>(cf, kTypeData, call); }
inline __CFNumber *NumArg(CFTypeRef cf, const char *call) {
  return TypedArg<__CFNumber>(cf, kTypeNumber, call);
}
// The characters of a string argument (empty when it is not one).
const std::u16string &CharsArg(CFTypeRef str, const char *call);
// A range inside [0, len]. Tolerant mode refuses a bad start and clamps the
// end, as the stand-in always did.
bool RangeArg(CFRange r, CFIndex len, const char *call, CFIndex *from, CFIndex *to);
// 0 <= idx < limit.
inline bool IndexArg(CFIndex idx, CFIndex limit, const char *call) {
  return Require(idx >= 0 && idx < limit, call, "index out of bounds");
}

// New immutable/mutable strings from UTF-16 or UTF-8.
CFStringRef MakeString16(std::u16string chars);
CFMutableStringRef MakeMutableString16(std::u16string chars);
std::u16string FromUTF8(std::string_view utf8);
std::string ToUTF8(const std::u16string &chars);
// The characters of a string (empty for NULL or a non-string).
const std::u16string &Chars(CFTypeRef str);

// Encoding conversion (encoding.cc). Decode returns false on malformed input.
bool Decode(const UInt8 *bytes, CFIndex n, CFStringEncoding enc, bool external,
            std::u16string *out);
// Encodes chars[from, to); stops at the first character that is not
// representable when lossByte is 0. Returns characters consumed.
CFIndex Encode(const std::u16string &chars, CFIndex from, CFIndex to, CFStringEncoding enc,
               UInt8 lossByte, bool external, std::string *out, CFIndex maxBytes);
bool EncodingAvailable(CFStringEncoding enc);

// Sends cf's description as UTF-8 text.
std::string Describe(CFTypeRef cf);

// Formatting (format.cc).
std::u16string Format(const std::u16string &format, va_list args);

// Locale helpers (date.cc).
std::string CurrentLocaleId();     // "ja_JP", "en_US"
std::vector<std::string> PreferredLanguages();  // "ja", "en"

}  // namespace cfimpl
