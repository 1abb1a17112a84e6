// Shared helpers of the panelkit tests: private folders and CF conversions.
#pragma once

#include <string>

#include "cf.h"
#include "cf_ref.h"

namespace panelkittest {

// A new string from UTF-8 (caller releases).
CFStringRef Str(const std::string &utf8);
// UTF-8 of a string; "" for NULL, "<not UTF-8>" when it cannot be converted.
std::string Utf8(CFStringRef s);
// A property list from the XML of its root object; NULL when it does not
// parse (caller releases).
CFPropertyListRef PlistFromXml(const std::string &rootXml);


}  // namespace panelkittest
