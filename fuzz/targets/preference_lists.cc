// Fuzz target: a queue's preference lists as the store reads them, the
// user's and the administrator's (the input is written as both). Beyond "no
// crash": a list always reads as a dictionary (empty when it cannot be
// used); written back it reads the same (XML lists: binary dates keep
// fractions XML cannot), or the write fails without leaving a file; a new
// list is private to the user; the string copy takes exactly the string
// entries.
#include <sys/stat.h>

#include <string>

#include "cf_ref.h"
#include "fuzz_support.h"
#include "preference_lists.h"

namespace {

using tessaro::CFRef;

struct Count {
  CFIndex strings = 0;
};

void CountStrings(const void *, const void *value, void *context) {
  if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID()) ++static_cast<Count *>(context)->strings;
}

void CheckList(CFMutableDictionaryRef list, bool fromXml, const std::string &copyPath) {
  FUZZ_CHECK(list != nullptr && CFGetTypeID(list) == CFDictionaryGetTypeID());
  unlink(copyPath.c_str());
  auto copy = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(copyPath));
  if (WriteDictionaryToPlistFile(list, copy.get())) {
    struct stat st;
    FUZZ_CHECK(stat(copyPath.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600);
    auto back = CFRef<CFDictionaryRef>::Adopt(MyPListCreateDictionaryFromPath(copy.get()));
    FUZZ_CHECK(back);
    if (fromXml)
      FUZZ_CHECK(CFEqual(list, back.get()));
    else
      FUZZ_CHECK(CFDictionaryGetCount(list) == CFDictionaryGetCount(back.get()));
  } else {
    FUZZ_CHECK(access(copyPath.c_str(), F_OK) != 0);
  }
  Count count;
  CFDictionaryApplyFunction(list, CountStrings, &count);
  auto strings = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  FUZZ_CHECK(CFDictionaryMapToDictionary(list, strings.get()) == 0);
  FUZZ_CHECK(CFDictionaryGetCount(strings.get()) == count.strings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string copyPath = fuzzsupport::Machine::Get().tmp() + "/written.plist";
  CFStringRef key = CFSTR("V380"), queue = CFSTR("Fuzz");
  auto userPath = CFRef<CFStringRef>::Adopt(CreateUserPListPathString(key, queue));
  auto adminPath = CFRef<CFStringRef>::Adopt(CreateAdminPListPathString(key, queue));
  FUZZ_CHECK(userPath && adminPath);
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  fuzzsupport::WriteFile(tessaro::ToUTF8(userPath.get()), bytes);
  fuzzsupport::WriteFile(tessaro::ToUTF8(adminPath.get()), bytes);
  const bool fromXml = size < 6 || memcmp(data, "bplist", 6) != 0;

  auto user = CFRef<CFMutableDictionaryRef>::Adopt(CreateUserPListDictionary(key, queue));
  CheckList(user.get(), fromXml, copyPath);
  auto admin = CFRef<CFMutableDictionaryRef>::Adopt(CreateAdminPListDictionary(key, queue));
  CheckList(admin.get(), fromXml, copyPath);
  FUZZ_CHECK(CFEqual(user.get(), admin.get()));
  return 0;
}
