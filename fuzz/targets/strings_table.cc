// Fuzz target: a strings table (Localizable.strings, a property list) and
// its translations used as formats by the checked formatter. Beyond "no
// crash": a table is a dictionary or is refused; every translation either
// fits the arguments and gives a string, or does not fit and gives none;
// and a translation that fits formats the same way twice.
#include "cf_ref.h"
#include "fuzz_support.h"
#include "localized_format.h"

namespace {

using tessaro::CFRef;

struct ArgumentSet {
  MyFormatArgument args[3];
  CFIndex count;
};

void CheckTranslation(CFStringRef text) {
  static const ArgumentSet sets[] = {
      {{}, 0},
      {{{kMyFormatArgInteger, -2147483647 - 1, nullptr}}, 1},
      {{{kMyFormatArgString, 0, CFSTR("%@%n%s")}}, 1},
      {{{kMyFormatArgInteger, 7, nullptr}, {kMyFormatArgString, 0, nullptr}}, 2},
      {{{kMyFormatArgString, 0, CFSTR("text")},
        {kMyFormatArgInteger, 2147483647, nullptr},
        {kMyFormatArgInteger, 0, nullptr}},
       3},
  };
  for (const ArgumentSet &set : sets) {
    const bool fits = MyFormatFitsArguments(text, set.args, set.count);
    auto first = CFRef<CFStringRef>::Adopt(MyCreateStringWithCheckedFormat(text, set.args, set.count));
    FUZZ_CHECK(static_cast<bool>(first) == fits);
    if (!first) continue;
    FUZZ_CHECK(CFGetTypeID(first.get()) == CFStringGetTypeID());
    auto second = CFRef<CFStringRef>::Adopt(MyCreateStringWithCheckedFormat(text, set.args, set.count));
    FUZZ_CHECK(second && CFEqual(first.get(), second.get()));
  }
}

void Visit(const void *key, const void *value, void *) {
  FUZZ_CHECK(key != nullptr);
  if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) {
    CheckTranslation(static_cast<CFStringRef>(value));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto bytes = CFRef<CFDataRef>::Adopt(fuzzsupport::NewData(data, size));
  auto table = CFRef<CFPropertyListRef>::Adopt(
      CFPropertyListCreateWithData(nullptr, bytes.get(), kCFPropertyListImmutable, nullptr, nullptr));
  if (!table || CFGetTypeID(table.get()) != CFDictionaryGetTypeID()) return 0;
  CFDictionaryApplyFunction(static_cast<CFDictionaryRef>(table.get()), Visit, nullptr);
  return 0;
}
