// CFArray: values with the caller's callbacks (kCFTypeArrayCallBacks retains).
#include <algorithm>

#include "cf_private.h"

using namespace cfimpl;

namespace {

// A NULL value is reported by the call that stores it (ValueArg).
const void *TypeRetain(CFAllocatorRef, const void *v) { return v ? CFRetain(v) : v; }
// NULL can be stored in tolerant mode, and CFRelease must not be given it.
void TypeRelease(CFAllocatorRef, const void *v) {
  if (v) CFRelease(v);
}
// The caller owns the returned string; CopyDescription below releases it.
CFStringRef TypeDescription(const void *v) { return CFCopyDescription(v); }
Boolean TypeEqual(const void *a, const void *b) { return CFEqual(a, b); }

__CFArray *MutableArr(CFMutableArrayRef a, const char *call) {
  return MutableArg<__CFArray>(a, kTypeArray, call);
}

// A retaining array would hand NULL to its retain callback. Tolerant mode
// still stores it, as the stand-in always did.
bool ValueArg(const __CFArray *a, const void *value, const char *call) {
  // Only arrays with a retain callback are checked, since one without may hold any pointer, NULL
  // included. When Require returns, the result is true, so the value is still stored.
  Require(value || !a->cb.retain, call, "NULL value");
  return true;
}

}  // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, TypeRetain, TypeRelease, TypeDescription,
                                                TypeEqual};

__CFArray::__CFArray(bool isMutable, const CFArrayCallBacks *callbacks)
    : Object(kTypeArray), mutable_(isMutable) {
  if (callbacks) cb = *callbacks;
}

// Balances the RetainValue made when each value was stored.
__CFArray::~__CFArray() {
  for (const void *v : values) ReleaseValue(v);
}

// The cast needs the caller to have matched the types already. Order counts, and values are
// compared with this array's callbacks, not the other's.
bool __CFArray::Equal(const Object &other) const {
  auto &o = static_cast<const __CFArray &>(other);
  if (values.size() != o.values.size()) return false;
  for (size_t i = 0; i < values.size(); ++i)
    if (!ValuesEqual(values[i], o.values[i])) return false;
  return true;
}

// Puts one value on each line, indented by four spaces, with a comma after all but the last.
// Without a description callback the pointer itself is printed.
CFStringRef __CFArray::CopyDescription() const {
  std::string s = "(\n";
  for (size_t i = 0; i < values.size(); ++i) {
    s += "    ";
    if (cb.copyDescription) {
      CFStringRef d = cb.copyDescription(values[i]);
      s += ToUTF8(d);
      if (d) CFRelease(d);
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", values[i]);
      s += buf;
    }
    s += i + 1 < values.size() ? ",\n" : "\n";
  }
  return MakeString(s + ")");
}

CFTypeID CFArrayGetTypeID(void) { return kTypeArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void **values, CFIndex numValues,
                         const CFArrayCallBacks *callBacks) {
  // A null values pointer is fine for an empty array; with a count above zero it gives null.
  if (numValues < 0 || (!values && numValues)) return nullptr;
  auto *a = new __CFArray(false, callBacks);
  a->values.reserve(numValues);
  for (CFIndex i = 0; i < numValues; ++i)
    if (ValueArg(a, values[i], __func__)) a->values.push_back(a->RetainValue(values[i]));
  return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef alloc, CFArrayRef theArray) {
  __CFArray *s = ArrArg(theArray, __func__);
  if (!s) return nullptr;
  // Passes on the source's callbacks, so the copy retains and compares its values in the same way.
  // The copy is immutable even if the source is mutable.
  return CFArrayCreate(alloc, const_cast<const void **>(s->values.data()), s->values.size(),
                       &s->cb);
}

// The capacity is ignored; the array grows as needed.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks *callBacks) {
  return new __CFArray(true, callBacks);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef theArray) {
  __CFArray *s = ArrArg(theArray, __func__);
  // When the source argument yields no array, the result is an empty one with the CF type
  // callbacks, not null.
  auto *a = new __CFArray(true, s ? &s->cb : &kCFTypeArrayCallBacks);
  if (s)
    for (const void *v : s->values) a->values.push_back(a->RetainValue(v));
  return a;
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  __CFArray *a = ArrArg(theArray, __func__);
  return a ? a->values.size() : 0;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void *value) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to, n = 0;
  if (!a || !RangeArg(range, a->values.size(), __func__, &from, &to)) return 0;
  // The range is half-open, from up to but not including to. Each equal value adds one.
  for (CFIndex i = from; i < to; ++i) n += a->ValuesEqual(a->values[i], value);
  return n;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void *value) {
  return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

// The value is not retained for the caller, so it may go away once the array lets go of it.
const void *CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  __CFArray *a = ArrArg(theArray, __func__);
  if (!a || !IndexArg(idx, a->values.size(), __func__)) return nullptr;
  return a->values[idx];
}

// The caller's buffer needs room for the whole range. The pointers are copied without being
// retained.
void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void **values) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to;
  if (!a || !values || !RangeArg(range, a->values.size(), __func__, &from, &to)) return;
  std::copy(a->values.begin() + from, a->values.begin() + to, values);
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier,
                          void *context) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to;
  if (!a || !applier || !RangeArg(range, a->values.size(), __func__, &from, &to)) return;
  // Iterates over a copy of the pointers, so the applier may add or remove values without
  // invalidating the loop. Values added meanwhile are not visited.
  std::vector<const void *> snapshot(a->values.begin() + from, a->values.begin() + to);
  for (const void *v : snapshot) applier(v, context);
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void *value) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to;
  if (!a || !RangeArg(range, a->values.size(), __func__, &from, &to)) return kCFNotFound;
  for (CFIndex i = from; i < to; ++i)
    if (a->ValuesEqual(a->values[i], value)) return i;
  return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void *value) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to;
  if (!a || !RangeArg(range, a->values.size(), __func__, &from, &to)) return kCFNotFound;
  // The signed index lets the loop end when from is 0: i reaches -1 and the test fails.
  for (CFIndex i = to - 1; i >= from; --i)
    if (a->ValuesEqual(a->values[i], value)) return i;
  return kCFNotFound;
}

// The range must already be sorted by the same comparator. The result is an insertion point, not
// proof of a match: in 10, 20, 20, 40 a search for 20 gives 1 and one for 50 gives 4, the end of
// the range. Callers have to compare the value found there themselves.
CFIndex CFArrayBSearchValues(CFArrayRef theArray, CFRange range, const void *value,
                             CFComparatorFunction comparator, void *context) {
  __CFArray *a = ArrArg(theArray, __func__);
  CFIndex from, to;
  if (!a || !comparator || !RangeArg(range, a->values.size(), __func__, &from, &to)) return range.location;
  CFIndex lo = from, hi = to;  // first index whose value is >= value
  while (lo < hi) {
    // Written this way so that large bounds cannot overflow, as lo + hi could.
    CFIndex mid = lo + (hi - lo) / 2;
    if (comparator(a->values[mid], value, context) == kCFCompareLessThan) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void *value) {
  __CFArray *a = MutableArr(theArray, __func__);
  if (a && ValueArg(a, value, __func__)) a->values.push_back(a->RetainValue(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value) {
  __CFArray *a = MutableArr(theArray, __func__);
  // One more than the count is allowed, so an index equal to the count appends.
  if (!a || !IndexArg(idx, a->values.size() + 1, __func__) || !ValueArg(a, value, __func__)) return;
  a->values.insert(a->values.begin() + idx, a->RetainValue(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void *value) {
  __CFArray *a = MutableArr(theArray, __func__);
  if (!a || !IndexArg(idx, a->values.size() + 1, __func__) || !ValueArg(a, value, __func__)) return;
  // Retained before the old value is released. If both are the same object, releasing first could
  // free it.
  const void *v = a->RetainValue(value);
  if (idx == CFIndex(a->values.size())) {
    a->values.push_back(v);
    return;
  }
  const void *old = a->values[idx];
  // The slot is filled before the old value is released, so a release callback that looks at the
  // array finds the new value.
  a->values[idx] = v;
  a->ReleaseValue(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
  __CFArray *a = MutableArr(theArray, __func__);
  if (!a || !IndexArg(idx, a->values.size(), __func__)) return;
  // Saved first, then released after the erase, so the array no longer holds the value while its
  // release callback runs.
  const void *old = a->values[idx];
  a->values.erase(a->values.begin() + idx);
  a->ReleaseValue(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
  __CFArray *a = MutableArr(theArray, __func__);
  if (!a) return;
  std::vector<const void *> old;
  // The array is already empty when the first release callback runs, so a callback that looks at
  // it cannot meet a released value.
  old.swap(a->values);
  for (const void *v : old) a->ReleaseValue(v);
}

void CFArrayReplaceValues(CFMutableArrayRef theArray, CFRange range, const void **newValues,
                          CFIndex newCount) {
  __CFArray *a = MutableArr(theArray, __func__);
  CFIndex from, to;
  if (!a || newCount < 0 || (!newValues && newCount) ||
      !RangeArg(range, a->values.size(), __func__, &from, &to))
    return;
  // New values are retained before old ones are released, because the same object may be in both
  // sets. Replacing two values at index 1 of A, B, C, D with X gives A, X, D.
  std::vector<const void *> added;
  for (CFIndex i = 0; i < newCount; ++i)
    if (ValueArg(a, newValues[i], __func__)) added.push_back(a->RetainValue(newValues[i]));
  std::vector<const void *> old(a->values.begin() + from, a->values.begin() + to);
  a->values.erase(a->values.begin() + from, a->values.begin() + to);
  // The erase may invalidate iterators, so the position is worked out again from the index.
  a->values.insert(a->values.begin() + from, added.begin(), added.end());
  for (const void *v : old) a->ReleaseValue(v);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
  __CFArray *a = MutableArr(theArray, __func__);
  CFIndex n = a ? a->values.size() : 0;
  if (!a || !IndexArg(idx1, n, __func__) || !IndexArg(idx2, n, __func__)) return;
  // Both values stay in the array, so their retain counts do not change. Equal indices leave it as
  // it was.
  std::swap(a->values[idx1], a->values[idx2]);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range,
                       CFComparatorFunction comparator, void *context) {
  __CFArray *a = MutableArr(theArray, __func__);
  CFIndex from, to;
  if (!a || !comparator || !RangeArg(range, a->values.size(), __func__, &from, &to)) return;
  // Stable, so values that compare equal keep their order. The comparator must order values
  // consistently, as std::stable_sort requires; no value is retained or released.
  std::stable_sort(a->values.begin() + from, a->values.begin() + to,
                   [&](const void *x, const void *y) {
                     return comparator(x, y, context) == kCFCompareLessThan;
                   });
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
  __CFArray *a = MutableArr(theArray, __func__);
  __CFArray *o = ArrArg(otherArray, __func__);
  CFIndex from, to;
  if (!a || !o || !RangeArg(otherRange, o->values.size(), __func__, &from, &to)) return;
  // Copied first because both arguments may be the same array, and push_back can move the storage
  // being read. The values are retained with the receiving array's callbacks.
  std::vector<const void *> add(o->values.begin() + from, o->values.begin() + to);
  for (const void *v : add) a->values.push_back(a->RetainValue(v));
}
