/*
 * Finds functions in shared libraries at run time. The first request for a library opens it and
 * keeps the handle in a function-local static; later requests only look up the name. Handles are
 * never closed, so returned addresses stay valid.
 */
#include "lazy_libraries.h"

#include <unicode/uversion.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

namespace tessaro_lazy {

namespace {

void *Open(const char *soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

}  // namespace

void *Symbol(Library library, const char *name) {
  void *handle = nullptr;
  if (library == kIcu) {
    // The i18n library brings the common library and the data with it.
    static void *const opened = Open("libicui18n.so." TESSARO_LAZY_TEXT(U_ICU_VERSION_MAJOR_NUM));
    handle = opened;
  } else if (library == kLibxml) {
    static void *const opened = Open("libxml2.so.2");
    handle = opened;
  } else {
    static void *const opened = Open(TESSARO_PLIST_SONAME);
    handle = opened;
  }
  void *address = handle != nullptr ? dlsym(handle, name) : nullptr;
  if (address == nullptr) {
    // After a failed open dlsym is skipped, so dlerror still reports why dlopen failed.
    const char *reason = dlerror();
    const char *what = library == kIcu ? "ICU" : library == kLibxml ? "libxml2" : "libplist";
    fprintf(stderr, "%s cannot be loaded (%s): %s\n", what, name, reason != nullptr ? reason : "");
    abort();
  }
  return address;
}

}  // namespace tessaro_lazy
