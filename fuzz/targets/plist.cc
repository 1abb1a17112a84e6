// Fuzz target: the property-list reader, XML and binary. Beyond "no crash":
// what it reads survives a binary round trip unchanged, an XML round trip
// unchanged when it came from XML (binary dates keep fractions XML cannot
// carry), a mutable read equals the immutable one, and a deep copy equals it.
#include "fuzz_support.h"

namespace {

CFPropertyListRef Read(CFDataRef data, CFOptionFlags options, CFPropertyListFormat *format) {
  return CFPropertyListCreateWithData(nullptr, data, options, format, nullptr);
}

// The list written in format and read back; NULL when it cannot be written.
CFPropertyListRef RoundTrip(CFPropertyListRef list, CFPropertyListFormat format) {
  CFDataRef written = CFPropertyListCreateData(nullptr, list, format, 0, nullptr);
  if (written == nullptr) return nullptr;
  CFPropertyListFormat again = kCFPropertyListOpenStepFormat;
  CFPropertyListRef back = Read(written, kCFPropertyListImmutable, &again);
  FUZZ_CHECK(back != nullptr);  // what we write, we read
  FUZZ_CHECK(again == format);
  CFRelease(written);
  return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CFDataRef bytes = fuzzsupport::NewData(data, size);
  CFPropertyListFormat format = kCFPropertyListOpenStepFormat;
  CFPropertyListRef list = Read(bytes, kCFPropertyListImmutable, &format);
  if (list != nullptr) {
    FUZZ_CHECK(format == kCFPropertyListXMLFormat_v1_0 || format == kCFPropertyListBinaryFormat_v1_0);

    CFPropertyListRef binary = RoundTrip(list, kCFPropertyListBinaryFormat_v1_0);
    FUZZ_CHECK(binary != nullptr);  // binary holds every value we read
    FUZZ_CHECK(CFEqual(list, binary));
    CFRelease(binary);

    // XML cannot hold NUL and other control characters (the reader takes
    // them raw from a document): writing may fail, but never writes what
    // reads back different.
    CFPropertyListRef xml = RoundTrip(list, kCFPropertyListXMLFormat_v1_0);
    if (xml != nullptr && format == kCFPropertyListXMLFormat_v1_0) FUZZ_CHECK(CFEqual(list, xml));
    if (xml != nullptr) CFRelease(xml);

    CFPropertyListFormat mutableFormat = kCFPropertyListOpenStepFormat;
    CFPropertyListRef mutableList = Read(bytes, kCFPropertyListMutableContainersAndLeaves, &mutableFormat);
    FUZZ_CHECK(mutableList != nullptr && mutableFormat == format);
    FUZZ_CHECK(CFEqual(list, mutableList));
    CFRelease(mutableList);

    CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, list, kCFPropertyListMutableContainers);
    FUZZ_CHECK(copy != nullptr && CFEqual(list, copy));
    CFRelease(copy);
    CFRelease(list);
  }
  CFRelease(bytes);
  return 0;
}
