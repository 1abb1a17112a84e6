// Ownership of libplist handles inside the stand-in (libplist is loaded on
// first use: lazy_libraries.h).
#pragma once

#include <plist/plist.h>

#include "lazy_libraries.h"

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace cfimpl {

struct PlistNodeDeleter {
  void operator()(plist_t node) const { PLIST(plist_free)(node); }
};
// A whole tree, freed from its root.
using PlistNode = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistNodeDeleter>;

// Strings and keys that libplist hands over (plist_get_key_val, ...) and
// iterators are plain malloc'ed memory.
struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
using PlistString = std::unique_ptr<char, FreeDeleter>;

}  // namespace cfimpl
