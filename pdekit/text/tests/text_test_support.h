// Shared helpers of the text tests: private folders, a panel bundle with a
// "Core" strings table of known formats, and string conversions.
#pragma once

#include <string>
#include <vector>

#include "cf.h"
#include "cf_ref.h"
#include "support/cf_text.h"

namespace texttest {

// Root of the private HOME / TMPDIR / TESSARO_SYSROOT of this test process.
const std::string &PrivateRoot();

// A new string from UTF-8 (caller releases).
CFStringRef Str(const std::string &utf8);
std::vector<UniChar> Units(const std::string &utf8);

}  // namespace texttest

using tessaro::testsupport::Shown;

namespace texttest {
// A property list from the XML of its root object ("<dict>...</dict>");
// NULL when it does not parse (caller releases).
CFPropertyListRef PlistFromXml(const std::string &rootXml);
}  // namespace texttest
