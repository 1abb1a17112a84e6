// The property-list formats the stand-in reads and writes itself.
//
// libplist 2.2 still parses XML lists (entities, CDATA, base64), after
// ScanXmlPlist has checked them. The rest is written here because libplist
// cannot give it: its parsers recurse once per level, so a deeply nested list
// overflows the stack before any limit acts; it takes what the platform's
// parser refuses (a key without a value, "<integer>abc</integer>", a bad date,
// two root objects); its date nodes hold 32-bit seconds, so dates more than
// 68 years from 2001 are clamped; and its strings end at the first NUL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cf.h"

namespace cfimpl {

// The deepest nesting of arrays and dictionaries a list may have.
constexpr int kPlistMaxDepth = 512;

// Told each part of an XML list as the check meets it, in document order:
// the raw text of keys and leaves (entities and CDATA still in it). False
// from Key or Leaf ends the check, with `why` set.
class XmlPlistSink {
 public:
  virtual ~XmlPlistSink() = default;
  virtual bool Key(std::string_view raw, bool emptyTag, std::string *why) = 0;
  // name: "string", "integer", "real", "date", "data", "true" or "false".
  virtual bool Leaf(std::string_view name, std::string_view raw, std::string *why) = 0;
  virtual void Open(bool dictionary) = 0;
  virtual void Close() = 0;
};

// Checks an XML property list the way the platform's parser does. On success
// `dates` holds the exact value of each <date>, in document order; on failure
// `why` says what is wrong. A sink, if given, is told the list's parts.
bool ScanXmlPlist(const char *bytes, size_t length, std::vector<CFAbsoluteTime> *dates,
                  std::string *why, XmlPlistSink *sink = nullptr);

// Binary lists ("bplist00"). Read gives an owned object or NULL with `why`.
bool IsBinaryPlist(const char *bytes, size_t length);
CFTypeRef ReadBinaryPlist(const UInt8 *bytes, size_t length, CFOptionFlags options,
                          std::string *why);

// Writers: false with `why` when cf is no property list or holds what the
// format cannot carry. `out` receives the whole document.
bool WriteXmlPlist(CFTypeRef cf, std::string *out, std::string *why);
bool WriteBinaryPlist(CFTypeRef cf, std::string *out, std::string *why);

// Seconds since 2001-01-01 00:00:00 UTC of a civil date and time (UTC).
CFAbsoluteTime PlistDateFromCivil(long long year, int month, int day, int hour, int minute,
                                  int second);
// "YYYY-MM-DDTHH:MM:SSZ" of a time, whole seconds (floor), any year.
std::string PlistDateText(CFAbsoluteTime at);

}  // namespace cfimpl
