// CFDictionary: insertion-ordered entries with a hash index.
#include <cstdio>

#include "cf_private.h"

using namespace cfimpl;

namespace {

// NULL keys and values are reported by the call that passes them (KeyArg,
// ValueArg), so the callbacks let them through.
const void *TypeRetain(CFAllocatorRef, const void *v) { return v ? CFRetain(v) : v; }
// Skips NULL just as TypeRetain does, because an entry may hold a NULL that tolerant mode let in.
void TypeRelease(CFAllocatorRef, const void *v) {
  if (v) CFRelease(v);
}
CFStringRef TypeDescription(const void *v) { return CFCopyDescription(v); }
Boolean TypeEqual(const void *a, const void *b) { return CFEqual(a, b); }
// NULL hashes to 0 without reaching CFHash, so such a key still gets a usable hash.
CFHashCode TypeHash(const void *v) { return v ? CFHash(v) : 0; }
// String keys are copied so a caller's later edit of a mutable key cannot
// move an entry.
const void *CopyStringRetain(CFAllocatorRef, const void *v) {
  // The copy is a reference the dictionary owns and TypeRelease later gives back. The stored key
  // can therefore be a different pointer from the one the caller passed.
  if (TypeOf(v) == kTypeString) return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(v));
  return CFRetain(v);
}

// The mutating calls below test the result and do nothing when it is null.
__CFDictionary *MutableDict(CFMutableDictionaryRef d, const char *call) {
  return MutableArg<__CFDictionary>(d, kTypeDictionary, call);
}

// Keys and values the callbacks would dereference must not be NULL. Tolerant
// mode goes on with them, as the stand-in always did.
void KeyArg(const __CFDictionary *d, const void *key, const char *call) {
  // With retain, hash and equal all null, keys are plain pointer-sized values and NULL, i.e. 0, is
  // a legal key. One of the three being set is enough to make NULL an error.
  Require(key || !(d->kcb.retain || d->kcb.hash || d->kcb.equal), call, "NULL key");
}
void ValueArg(const __CFDictionary *d, const void *value, const char *call) {
  // Only retain counts here: without it a NULL value is stored as it is.
  Require(value || !d->vcb.retain, call, "NULL value");
}

// The callback returns a string the caller owns, so it is released once its text has been copied
// out. Without a callback the value is printed as a bare pointer.
std::string DescribeWith(CFDictionaryCopyDescriptionCallBack cb, const void *v) {
  if (cb) {
    CFStringRef d = cb(v);
    std::string s = ToUTF8(d);
    if (d) CFRelease(d);
    return s;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", v);
  return buf;
}

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, TypeRetain, TypeRelease, TypeDescription, TypeEqual, TypeHash};
// Differs from the table above only in retain. A copied key is owned in the same way as a retained
// one, so the release callback can be shared.
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, CopyStringRetain, TypeRelease, TypeDescription, TypeEqual, TypeHash};
// Values have no hash callback because only keys are indexed; searching by value is a linear scan.
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, TypeRetain, TypeRelease, TypeDescription, TypeEqual};

__CFDictionary::__CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks *k,
                               const CFDictionaryValueCallBacks *v)
    : Object(kTypeDictionary), mutable_(isMutable) {
  // The callback tables are copied, so the caller's structs need not outlive this call. A null
  // pointer leaves the member at its default.
  if (k) kcb = *k;
  if (v) vcb = *v;
}

__CFDictionary::~__CFDictionary() { Clear(); }

// The index maps a key's hash to its position in entries. Different keys may share a hash, so each
// candidate is compared before its position is returned; -1 means absent. A position goes stale as
// soon as an entry is removed.
long __CFDictionary::Find(const void *key) const {
  auto range = index.equal_range(HashKey(key));
  for (auto it = range.first; it != range.second; ++it)
    if (KeysEqual(entries[it->second].key, key)) return static_cast<long>(it->second);
  return -1;
}

// Needed whenever positions shift: after entry 1 of 4 is erased, the old positions 2 and 3 become
// 1 and 2. It rehashes every key, so each removal costs time proportional to the count.
void __CFDictionary::Reindex() {
  index.clear();
  for (size_t i = 0; i < entries.size(); ++i) index.emplace(HashKey(entries[i].key), i);
}

// The flags select the public operation: add and replace is SetValue, add alone is AddValue,
// replace alone is ReplaceValue. When the key is already present, its stored key and its place in
// the order stay as they are.
void __CFDictionary::Set(const void *key, const void *value, bool add, bool replace) {
  long at = Find(key);
  if (at >= 0) {
    if (!replace) return;
    // Retain the new value before releasing the old one. If both are the same object and the
    // dictionary holds its last reference, the reverse order would destroy it before it is stored
    // again.
    const void *v = vcb.retain ? vcb.retain(nullptr, value) : value;
    const void *old = entries[at].value;
    entries[at].value = v;
    if (vcb.release) vcb.release(nullptr, old);
    return;
  }
  if (!add) return;
  // Store what retain returns, not the argument, since the callback may hand back a copy.
  const void *k = kcb.retain ? kcb.retain(nullptr, key) : key;
  const void *v = vcb.retain ? vcb.retain(nullptr, value) : value;
  entries.push_back({k, v});
  index.emplace(HashKey(k), entries.size() - 1);
}

void __CFDictionary::Remove(const void *key) {
  long at = Find(key);
  if (at < 0) return;
  // Take the entry out by value first: erase overwrites its slot, and the pointers are still
  // needed for the release callbacks.
  Entry e = entries[at];
  entries.erase(entries.begin() + at);
  Reindex();
  // Release only after entries and index agree again, so a callback that looks into this
  // dictionary finds it consistent.
  if (kcb.release) kcb.release(nullptr, e.key);
  if (vcb.release) vcb.release(nullptr, e.value);
}

void __CFDictionary::Clear() {
  std::vector<Entry> old;
  // Swapping the entries out first means the dictionary is already empty when the release
  // callbacks run.
  old.swap(entries);
  index.clear();
  for (const Entry &e : old) {
    if (kcb.release) kcb.release(nullptr, e.key);
    if (vcb.release) vcb.release(nullptr, e.value);
  }
}

// The cast is unchecked, so other must be a dictionary. Order does not matter: {a=1, b=2} equals
// {b=2, a=1}. With equal counts and unique keys, looking up this side's keys in the other is
// enough.
bool __CFDictionary::Equal(const Object &other) const {
  auto &o = static_cast<const __CFDictionary &>(other);
  if (entries.size() != o.entries.size()) return false;
  for (const Entry &e : entries) {
    long at = o.Find(e.key);
    if (at < 0 || !ValuesEqual(e.value, o.entries[at].value)) return false;
  }
  return true;
}

CFStringRef __CFDictionary::CopyDescription() const {
  std::string s = "{\n";
  for (const Entry &e : entries)
    s += "    " + DescribeWith(kcb.copyDescription, e.key) + " = " +
         DescribeWith(vcb.copyDescription, e.value) + ";\n";
  return MakeString(s + "}");
}

CFTypeID CFDictionaryGetTypeID(void) { return kTypeDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void **keys, const void **values,
                                   CFIndex numValues,
                                   const CFDictionaryKeyCallBacks *keyCallBacks,
                                   const CFDictionaryValueCallBacks *valueCallBacks) {
  // Null arrays are accepted when numValues is 0, which gives an empty dictionary.
  if (numValues < 0 || (numValues && (!keys || !values))) return nullptr;
  auto *d = new __CFDictionary(false, keyCallBacks, valueCallBacks);
  for (CFIndex i = 0; i < numValues; ++i) {
    KeyArg(d, keys[i], __func__);
    ValueArg(d, values[i], __func__);
    // Set does not look at mutable_, so an immutable dictionary can be filled here. A repeated key
    // keeps its first position but takes the last value: keys a, b, a with values 1, 2, 3 give
    // a=3, b=2.
    d->Set(keys[i], values[i], true, true);
  }
  return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
  __CFDictionary *s = DictArg(theDict, __func__);
  if (!s) return nullptr;
  auto *d = new __CFDictionary(false, &s->kcb, &s->vcb);
  // Going through Set makes the copy take its own references with the source's callbacks.
  for (const auto &e : s->entries) d->Set(e.key, e.value, true, true);
  return d;
}

// The unnamed CFIndex capacity is ignored; it neither reserves space nor limits growth.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks) {
  return new __CFDictionary(true, keyCallBacks, valueCallBacks);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef theDict) {
  __CFDictionary *s = DictArg(theDict, __func__);
  // A null source gives an empty dictionary with the CFType callbacks, whereas
  // CFDictionaryCreateCopy returns null.
  auto *d = s ? new __CFDictionary(true, &s->kcb, &s->vcb)
              : new __CFDictionary(true, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
  if (s)
    for (const auto &e : s->entries) d->Set(e.key, e.value, true, true);
  return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  __CFDictionary *d = DictArg(theDict, __func__);
  return d ? d->entries.size() : 0;
}

CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef theDict, const void *key) {
  return CFDictionaryContainsKey(theDict, key) ? 1 : 0;
}

CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef theDict, const void *value) {
  __CFDictionary *d = DictArg(theDict, __func__);
  CFIndex n = 0;
  if (d)
    for (const auto &e : d->entries) n += d->ValuesEqual(e.value, value);
  return n;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void *key) {
  __CFDictionary *d = DictArg(theDict, __func__);
  if (!d) return false;
  // KeyArg reads the callbacks through d, so the null test has to come first.
  KeyArg(d, key, __func__);
  return d->Find(key) >= 0;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void *value) {
  return CFDictionaryGetCountOfValue(theDict, value) > 0;
}

// The value is returned without an extra reference. Null can mean an absent key or a stored NULL;
// CFDictionaryGetValueIfPresent tells the two apart.
const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key) {
  __CFDictionary *d = DictArg(theDict, __func__);
  if (!d) return nullptr;
  KeyArg(d, key, __func__);
  long at = d->Find(key);
  return at >= 0 ? d->entries[at].value : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void *key,
                                      const void **value) {
  __CFDictionary *d = DictArg(theDict, __func__);
  if (!d) return false;
  KeyArg(d, key, __func__);
  long at = d->Find(key);
  if (at < 0) return false;
  // A null value pointer makes this a plain presence test. When the key is absent, *value is left
  // untouched.
  if (value) *value = d->entries[at].value;
  return true;
}

// Each non-null array must have room for CFDictionaryGetCount elements. Both are filled in
// insertion order, so keys[i] belongs to values[i], and no references are added.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys,
                                  const void **values) {
  __CFDictionary *d = DictArg(theDict, __func__);
  if (!d) return;
  for (size_t i = 0; i < d->entries.size(); ++i) {
    if (keys) keys[i] = d->entries[i].key;
    if (values) values[i] = d->entries[i].value;
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                               void *context) {
  __CFDictionary *d = DictArg(theDict, __func__);
  if (!d || !applier) return;
  // Iterate over a copy of the list, since an applier that adds or removes entries would
  // invalidate iterators into d->entries.
  std::vector<__CFDictionary::Entry> snapshot = d->entries;
  for (const auto &e : snapshot) applier(e.key, e.value, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void *key, const void *value) {
  if (__CFDictionary *d = MutableDict(theDict, __func__)) {
    KeyArg(d, key, __func__);
    ValueArg(d, value, __func__);
    d->Set(key, value, true, false);
  }
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value) {
  if (__CFDictionary *d = MutableDict(theDict, __func__)) {
    KeyArg(d, key, __func__);
    ValueArg(d, value, __func__);
    d->Set(key, value, true, true);
  }
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void *key,
                              const void *value) {
  if (__CFDictionary *d = MutableDict(theDict, __func__)) {
    KeyArg(d, key, __func__);
    ValueArg(d, value, __func__);
    // Without the add flag, a key that is not present leaves the dictionary unchanged.
    d->Set(key, value, false, true);
  }
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void *key) {
  if (__CFDictionary *d = MutableDict(theDict, __func__)) {
    KeyArg(d, key, __func__);
    d->Remove(key);
  }
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
  if (__CFDictionary *d = MutableDict(theDict, __func__)) d->Clear();
}
