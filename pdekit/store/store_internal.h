// Small helpers shared by the store's sources.
#pragma once

#include "cf.h"
#include "cf_ref.h"

#include <string>

namespace storeimpl {

// New string from UTF-8 text; NULL for NULL or text that is no UTF-8.
CFStringRef CFStringFromUTF8(const char *text);
// New empty mutable dictionary with CF callbacks.
CFMutableDictionaryRef NewMutableDictionary();
// A CF string from a std::string path.
CFStringRef CFStringFromPath(const std::string &path);

}  // namespace storeimpl
