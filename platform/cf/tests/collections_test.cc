// Arrays, dictionaries, numbers and data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cf.h"
#include "support/strict_violations.h"
#include "test_support.h"

namespace {

using tessaro::testsupport::StrictViolationLog;

// Drives arrays, dictionaries, numbers and data through their C calls and compares the outcome
// with plain C++ vectors, strings and retain counts. Most created objects go straight into
// CFRef::Adopt, so the tests seldom release by hand; Key returns a new reference that its caller
// must adopt. Edits that should be refused are made while a StrictViolationLog is in scope, and
// its text is then compared. The last test runs the same retain, release and constant lookups from
// eight threads and joins them before reading what they left.
CFStringRef Key(int i) { return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%03d"), i); }

// Asks for the count first, because the key buffer has to be large enough before the dictionary
// fills it. The keys are borrowed from the dictionary, so they are turned into text here and not
// released. An empty dictionary gives an empty vector.
std::vector<std::string> KeysInOrder(CFDictionaryRef d) {
  CFIndex n = CFDictionaryGetCount(d);
  std::vector<const void *> keys(n);
  CFDictionaryGetKeysAndValues(d, keys.data(), nullptr);
  std::vector<std::string> out;
  for (const void *k : keys) out.push_back(Shown((CFStringRef)k));
  return out;
}

TEST(CFDictionaryOrder, EnumeratesInInsertionOrder) {
  std::vector<int> order(300);
  for (int i = 0; i < 300; ++i) order[i] = i;
  // The shuffle makes insertion order differ from numeric order, so a dictionary that sorted its
  // keys would fail. The fixed seed repeats the same order from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  auto d = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                       &kCFTypeDictionaryValueCallBacks));
  CFMutableDictionaryRef dict = d.as<CFMutableDictionaryRef>();
  std::vector<std::string> expected;
  for (int i : order) {
    // The key reference ends with each pass; the type callbacks make the dictionary hold its own.
    auto k = tessaro::CFRef<CFTypeRef>::Adopt(Key(i));
    CFDictionarySetValue(dict, k.get(), kCFBooleanTrue);
    expected.push_back(Shown(k.as<CFStringRef>()));
  }
  EXPECT_EQ(KeysInOrder(dict), expected);

  // Replacing a value keeps its place; removing keeps the others in order;
  // a key added again goes to the end.
  auto k0 = tessaro::CFRef<CFTypeRef>::Adopt(Key(order[0]));
  // This is a new string equal to the stored sixth key, so the calls below must find the entry by
  // value and not by pointer.
  auto k5 = tessaro::CFRef<CFTypeRef>::Adopt(Key(order[5]));
  CFDictionarySetValue(dict, k5.get(), kCFBooleanFalse);
  CFDictionaryAddValue(dict, k5.get(), kCFBooleanTrue);  // Add never replaces
  EXPECT_EQ(CFDictionaryGetValue(dict, k5.get()), kCFBooleanFalse);
  // k0 was the first key inserted, which is why the expected list loses its front element.
  CFDictionaryRemoveValue(dict, k0.get());
  expected.erase(expected.begin());
  EXPECT_EQ(KeysInOrder(dict), expected);
  CFDictionarySetValue(dict, k0.get(), kCFBooleanTrue);
  expected.push_back(Shown(k0.as<CFStringRef>()));
  EXPECT_EQ(KeysInOrder(dict), expected);

  // Lookups still work after the edits, by equal (not identical) keys.
  for (int i = 0; i < 300; ++i) {
    // Key 0 of the order was put back above, so the full range of 300 must be found. The assertion
    // stops at the first missing number.
    auto k = tessaro::CFRef<CFTypeRef>::Adopt(Key(i));
    ASSERT_TRUE(CFDictionaryContainsKey(dict, k.get())) << i;
  }
  std::vector<std::string> applied;
  // The callback is a plain C function pointer, so the lambda captures nothing and gets the output
  // vector through the context argument.
  CFDictionaryApplyFunction(
      dict,
      [](const void *key, const void *, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(Shown((CFStringRef)key));
      },
      &applied);
  EXPECT_EQ(applied, expected);

  auto copy = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateCopy(nullptr, dict));
  EXPECT_EQ(KeysInOrder(copy.as<CFDictionaryRef>()), expected);
  // The copy must match in key order, checked above, and in content, checked here.
  EXPECT_TRUE(CFEqual(copy.get(), dict));
}

TEST(CFCollections, ImmutableOnesIgnoreEdits) {
  const void *values[] = {CFSTR("a"), CFSTR("b")};
  auto arr = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks));
  const void *keys[] = {CFSTR("k1"), CFSTR("k2")};
  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks));
  // The casts change just the compile-time type. The objects stay immutable, which lets the edits
  // below compile and reach the check made at run time.
  CFMutableArrayRef a = (CFMutableArrayRef)arr.get();
  CFMutableDictionaryRef d = (CFMutableDictionaryRef)dict.get();
  // Entries 0 to 5 edit the array and 6 to 9 the dictionary, so the index printed on failure names
  // the edit. They run in turn against the same two objects, so an edit that got through would
  // also show in later passes.
  const std::vector<std::function<void()>> edits = {
      [&] { CFArrayAppendValue(a, CFSTR("c")); },
      [&] { CFArrayRemoveValueAtIndex(a, 0); },
      [&] { CFArraySetValueAtIndex(a, 0, CFSTR("z")); },
      [&] { CFArrayInsertValueAtIndex(a, 0, CFSTR("z")); },
      [&] { CFArrayRemoveAllValues(a); },
      [&] { CFArrayExchangeValuesAtIndices(a, 0, 1); },
      [&] { CFDictionarySetValue(d, CFSTR("k3"), CFSTR("c")); },
      [&] { CFDictionaryReplaceValue(d, CFSTR("k1"), CFSTR("z")); },
      [&] { CFDictionaryRemoveValue(d, CFSTR("k1")); },
      [&] { CFDictionaryRemoveAllValues(d); },
  };
  StrictViolationLog log;  // each edit is reported, then ignored
  for (size_t i = 0; i < edits.size(); ++i) {
    edits[i]();
    // The searched text starts at the colon, after the function name, so one check serves ten
    // different calls.
    EXPECT_NE(log.Take().find(": attempt to mutate an immutable object"), std::string::npos) << i;
    // Asserted rather than expected, because the next line reads index 0 and needs an element
    // there.
    ASSERT_EQ(CFArrayGetCount(a), 2) << i;
    // This compares pointers. It relies on two CFSTR uses with the same text giving one object.
    EXPECT_EQ(CFArrayGetValueAtIndex(a, 0), CFSTR("a")) << i;
    ASSERT_EQ(CFDictionaryGetCount(d), 2) << i;
    EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("k1")), CFSTR("a")) << i;
  }
}

TEST(CFCollections, CallbacksDecideRetainAndEquality) {
  // Two separate objects with the same text: a container comparing by value treats them as one, a
  // container comparing pointers does not.
  auto value = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCString(nullptr, "v", kCFStringEncodingUTF8));
  auto equalValue = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCString(nullptr, "v", kCFStringEncodingUTF8));
  // The starting count is measured, not assumed, and later checks are relative to it.
  CFIndex base = CFGetRetainCount(value.get());

  // With the type callbacks the array retains on append, compares with CFEqual and releases on
  // removal, so the count goes from base to base + 1 and back.
  auto typed = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(typed.as<CFMutableArrayRef>(), value.get());
  EXPECT_EQ(CFGetRetainCount(value.get()), base + 1);
  EXPECT_TRUE(CFArrayContainsValue(typed.as<CFArrayRef>(), CFRangeMake(0, 1), equalValue.get()));
  CFArrayRemoveValueAtIndex(typed.as<CFMutableArrayRef>(), 0);
  EXPECT_EQ(CFGetRetainCount(value.get()), base);

  // Null callbacks mean no retain and pointer comparison. The array then depends on value
  // outliving it, which holds here because locals are destroyed in reverse order.
  auto raw = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreateMutable(nullptr, 0, nullptr));
  CFArrayAppendValue(raw.as<CFMutableArrayRef>(), value.get());
  EXPECT_EQ(CFGetRetainCount(value.get()), base);
  EXPECT_FALSE(CFArrayContainsValue(raw.as<CFArrayRef>(), CFRangeMake(0, 1), equalValue.get()));
  EXPECT_TRUE(CFArrayContainsValue(raw.as<CFArrayRef>(), CFRangeMake(0, 1), value.get()));

  auto dict = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                          &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(dict.as<CFMutableDictionaryRef>(), CFSTR("k"), value.get());
  EXPECT_EQ(CFGetRetainCount(value.get()), base + 1);
  // Replacing the value under the same key must release the old one, which brings the count back
  // to base.
  CFDictionarySetValue(dict.as<CFMutableDictionaryRef>(), CFSTR("k"), CFSTR("other"));
  EXPECT_EQ(CFGetRetainCount(value.get()), base);

  // Copied string keys: editing the caller's mutable key later moves nothing.
  auto mkey = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, CFSTR("name")));
  auto copied = tessaro::CFRef<CFTypeRef>::Adopt(CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(copied.as<CFMutableDictionaryRef>(), mkey.get(), kCFBooleanTrue);
  CFStringAppend(mkey.as<CFMutableStringRef>(), CFSTR("changed"));
  // The caller's key now reads "namechanged", yet "name" still finds the entry because the
  // dictionary stored its own copy when the pair was set.
  EXPECT_EQ(CFDictionaryGetValue(copied.as<CFDictionaryRef>(), CFSTR("name")), kCFBooleanTrue);
}

// Serves both the sort and the binary search below. The search is meaningful just when the range
// is already sorted by the same comparison.
CFComparisonResult ByText(const void *a, const void *b, void *) {
  return CFStringCompare((CFStringRef)a, (CFStringRef)b, 0);
}

TEST(CFArrayOps, SortSearchAndEdit) {
  auto a = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFMutableArrayRef arr = a.as<CFMutableArrayRef>();
  for (const char *s : {"pear", "apple", "fig", "banana"}) {
    auto v = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8));
    CFArrayAppendValue(arr, v.get());
  }
  CFArraySortValues(arr, CFRangeMake(0, 4), ByText, nullptr);
  std::string joined;
  for (CFIndex i = 0; i < 4; ++i) joined += Shown((CFStringRef)CFArrayGetValueAtIndex(arr, i)) + " ";
  EXPECT_EQ(joined, "apple banana fig pear ");
  // "cherry" is absent, so the result is the place where it would be inserted: after banana at 1
  // and before fig at 2.
  EXPECT_EQ(CFArrayBSearchValues(arr, CFRangeMake(0, 4), CFSTR("cherry"),
                                 ByText, nullptr), 2);
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(arr, CFRangeMake(0, 4), CFSTR("fig")), 2);
  // The swap gives pear, banana, fig, apple, which puts "apple" at index 3.
  CFArrayExchangeValuesAtIndices(arr, 0, 3);
  EXPECT_EQ(CFArrayGetLastIndexOfValue(arr, CFRangeMake(0, 4), CFSTR("apple")), 3);
  auto copy = tessaro::CFRef<CFTypeRef>::Adopt(CFArrayCreateMutableCopy(nullptr, 0, arr));
  // The source is a separate copy, so the array being grown is not also being read. Range (1, 2)
  // takes banana and fig, and 4 + 2 gives the count of 6.
  CFArrayAppendArray(arr, copy.as<CFArrayRef>(), CFRangeMake(1, 2));
  EXPECT_EQ(CFArrayGetCount(arr), 6);
  // Must exist before the bad read, so that the report lands in it.
  StrictViolationLog log;
  EXPECT_EQ(CFArrayGetValueAtIndex(arr, 9), nullptr);  // out of range: reported, then tolerated
  EXPECT_EQ(log.Take(), "CFArrayGetValueAtIndex: index out of bounds");
}

TEST(CFNumberValues, GetValueReportsLoss) {
  // Here exact is the expected return value of CFNumberGetValue and expected is what it stores
  // even when it reports loss. Integers keep their low bits: 300 - 256 = 44 for 8 bits, and
  // 10000000000 - 2 * 4294967296 = 1410065408 for 32. Fractions are cut, so 2.5 gives 2, while 2.0
  // converts without loss.
  const struct {
    double in;
    bool isFloat;
    CFNumberType out;
    bool exact;
    double expected;
  } cases[] = {
      {42, false, kCFNumberSInt32Type, true, 42},
      {300, false, kCFNumberSInt8Type, false, 44},
      {-1, false, kCFNumberSInt16Type, true, -1},
      {1e10, false, kCFNumberSInt32Type, false, 1410065408},
      {2.5, true, kCFNumberSInt32Type, false, 2},
      {2.0, true, kCFNumberSInt32Type, true, 2},
      {0.1, true, kCFNumberFloat32Type, false, 0.1f},
      {0.5, true, kCFNumberFloat32Type, true, 0.5},
      {7, false, kCFNumberFloat64Type, true, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    CFNumberRef n;
    // isFloat decides how the number is stored, apart from the type it is read as. The same double
    // field feeds both, and the integers in the table are small enough for a double to hold
    // exactly.
    if (c.isFloat) n = CFNumberCreate(nullptr, kCFNumberFloat64Type, &c.in);
    else {
      SInt64 i = SInt64(c.in);
      n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    double got = 0;
    bool exact;
    // Each branch passes a variable of the width asked for, since the call writes that many bytes
    // through an untyped pointer. The result is widened to double for one common comparison. The
    // default branch serves the Float64 row.
    switch (c.out) {
      case kCFNumberSInt8Type: { SInt8 v; exact = CFNumberGetValue(n, c.out, &v); got = v; break; }
      case kCFNumberSInt16Type: { SInt16 v; exact = CFNumberGetValue(n, c.out, &v); got = v; break; }
      case kCFNumberSInt32Type: { SInt32 v; exact = CFNumberGetValue(n, c.out, &v); got = v; break; }
      case kCFNumberFloat32Type: { Float32 v; exact = CFNumberGetValue(n, c.out, &v); got = v; break; }
      default: { Float64 v; exact = CFNumberGetValue(n, c.out, &v); got = v; break; }
    }
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(got, c.expected);
    // Released by hand; the checks above are EXPECT and do not leave the loop early, so this line
    // is reached.
    CFRelease(n);
  }
  SInt32 three = 3;
  double threeD = 3.0, pi = 3.14;
  auto a = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &three));
  auto b = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &threeD));
  auto c = tessaro::CFRef<CFTypeRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &pi));
  // An integer 3 and a double 3.0 are equal, so their hashes must agree too, or equal numbers
  // would act as different dictionary keys.
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
  EXPECT_EQ(CFNumberCompare(a.as<CFNumberRef>(), c.as<CFNumberRef>(), nullptr), kCFCompareLessThan);
  EXPECT_TRUE(CFNumberIsFloatType(b.as<CFNumberRef>()));
  EXPECT_FALSE(CFEqual(a.get(), kCFBooleanTrue));
}

TEST(CFDataBytes, EditsAndBorrowedBytes) {
  auto m = tessaro::CFRef<CFTypeRef>::Adopt(CFDataCreateMutable(nullptr, 0));
  CFMutableDataRef d = m.as<CFMutableDataRef>();
  // Length 11 leaves out the literal's closing NUL.
  CFDataAppendBytes(d, reinterpret_cast<const UInt8 *>("hello world"), 11);
  // Five bytes become two, giving "HI world"; deleting one byte at index 2 then takes out the
  // space.
  CFDataReplaceBytes(d, CFRangeMake(0, 5), reinterpret_cast<const UInt8 *>("HI"), 2);
  CFDataDeleteBytes(d, CFRangeMake(2, 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), CFDataGetLength(d)), "HIworld");
  // The source pointer lies inside the buffer being extended, so the append has to keep those
  // bytes readable even if growing moves the buffer.
  CFDataAppendBytes(d, CFDataGetBytePtr(d), 2);  // from itself
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), CFDataGetLength(d)), "HIworldHI");
  CFDataSetLength(d, 2);
  EXPECT_EQ(CFDataGetLength(d), 2);

  // The data object keeps this pointer without copying, so the array is static. kCFAllocatorNull
  // as the deallocator means nobody tries to free it.
  static const UInt8 fixed[] = {1, 2, 3};
  auto borrowed = tessaro::CFRef<CFTypeRef>::Adopt(CFDataCreateWithBytesNoCopy(nullptr, fixed, 3, kCFAllocatorNull));
  EXPECT_EQ(CFDataGetBytePtr(borrowed.as<CFDataRef>()), fixed);
  UInt8 *owned = static_cast<UInt8 *>(std::malloc(3));
  std::memcpy(owned, fixed, 3);
  // Passing the default allocator hands over the malloc block: the data object frees it, and the
  // test must not.
  auto adopted = tessaro::CFRef<CFTypeRef>::Adopt(CFDataCreateWithBytesNoCopy(nullptr, owned, 3, kCFAllocatorDefault));
  // The two objects have different buffers, so equality has to come from comparing bytes.
  EXPECT_TRUE(CFEqual(adopted.get(), borrowed.get()));
  StrictViolationLog log;
  CFDataAppendBytes((CFMutableDataRef)borrowed.get(), fixed, 3);  // immutable: reported, ignored
  EXPECT_EQ(log.Take(), "CFDataAppendBytes: attempt to mutate an immutable object");
  EXPECT_EQ(CFDataGetLength(borrowed.as<CFDataRef>()), 3);
}

}  // namespace

namespace {

TEST(CFRuntimeThreads, CountsAndInternTablesHoldUnderContention) {
  auto shared = tessaro::CFRef<CFTypeRef>::Adopt(CFStringCreateWithCString(nullptr, "shared", kCFStringEncodingUTF8));
  CFIndex base = CFGetRetainCount(shared.get());
  // Sized before the threads start, so each thread writes its own slot without a lock and the
  // vectors do not reallocate.
  std::vector<CFStringRef> interned(8);
  std::vector<CFUUIDRef> uuids(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and must outlive the join below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        // Balanced pairs: if the count were not updated atomically, lost updates would leave it
        // different from base at the end.
        CFRetain(shared.get());
        CFRelease(shared.get());
      }
      // The threads compete to look up the same constant and the same UUID, and must all end up
      // with one object for each.
      interned[t] = CFSTR("contended constant");
      uuids[t] = CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
      CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      // Adds 1000 retains through the array callbacks, which releasing the array must give back.
      for (int i = 0; i < 1000; ++i) CFArrayAppendValue(a, shared.get());
      CFRelease(a);
    });
  }
  // Joining makes the threads' writes visible here; the count and the slots may not be read
  // earlier.
  for (auto &th : threads) th.join();
  EXPECT_EQ(CFGetRetainCount(shared.get()), base);
  for (int t = 1; t < 8; ++t) {
    EXPECT_EQ(interned[t], interned[0]);
    EXPECT_EQ(uuids[t], uuids[0]);
  }
}

}  // namespace
