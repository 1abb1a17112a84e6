// Shared helpers of the panelkit tests: private folders and CF conversions.
#pragma once

#include <string>

#include "cf.h"
#include "cf_ref.h"
#include "support/cf_text.h"

namespace panelkittest {

// A new string from UTF-8 (caller releases).
CFStringRef Str(const std::string &utf8);
// A property list from the XML of its root object; NULL when it does not
// parse (caller releases).
CFPropertyListRef PlistFromXml(const std::string &rootXml);

}  // namespace panelkittest

using tessaro::testsupport::Shown;
