// Libraries loaded when first needed: ICU (text breaks, case, collation,
// encodings, dates), libxml2 (CFXMLTree) and libplist (reading XML property
// lists into CF objects). A program that never calls them, the filter on
// every job among them, starts without them.
#ifndef TESSARO_CF_LAZY_LIBRARIES_H
#define TESSARO_CF_LAZY_LIBRARIES_H

namespace tessaro_lazy {

enum Library { kIcu, kLibxml, kPlist };

// The address of `name` in the library. The libraries are dependencies of
// the package: a process that cannot load one ends, with the reason on
// standard error.
void *Symbol(Library library, const char *name);

}  // namespace tessaro_lazy

#define TESSARO_LAZY_TEXT2(x) #x
#define TESSARO_LAZY_TEXT(x) TESSARO_LAZY_TEXT2(x)
// The function fn of the library, looked up once where it is used. fn is
// expanded first: ICU's headers rename every function to its versioned name.
#define TESSARO_LAZY(library, fn)                                                      \
  ([]() {                                                                              \
    static const auto resolved =                                                       \
        reinterpret_cast<decltype(&fn)>(::tessaro_lazy::Symbol(library, TESSARO_LAZY_TEXT(fn))); \
    return resolved;                                                                   \
  }())
#define ICU(fn) TESSARO_LAZY(::tessaro_lazy::kIcu, fn)
#define LIBXML(fn) TESSARO_LAZY(::tessaro_lazy::kLibxml, fn)
#define PLIST(fn) TESSARO_LAZY(::tessaro_lazy::kPlist, fn)

#endif
