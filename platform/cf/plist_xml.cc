// XML property lists: the strict check in front of libplist's parser, and the
// writer (see plist_formats.h for why these are not libplist's).
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cf_private.h"
#include "plist_formats.h"

namespace cfimpl {

namespace {

// Years are counted from March, so the leap day falls at the end of the counted year and the month
// lengths fit one formula. A January or February date therefore belongs to the year before. For
// 2001-01-01, y becomes 2000, era 5, yoe 0 and doy 306, and the result is 730485 + 306 - 719468 =
// 11323.
long long DaysFromCivil(long long y, int m, int d) {
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted by 399 first to round down.
  // Without that, yoe would leave its range 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil, with the same March-based years in blocks of 146097 days (400
// years). Day 11323 becomes 730791, which is era 5 and doe 306, then yoe 0, doy 306 and mp 10,
// giving January 1. The last line adds the year back for January and February, so y is 2001.
void CivilFromDays(long long z, long long *y, int *m, int *d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// 11323, the offset between the 1970 day numbers of the two functions above and the 2001 epoch of
// CFAbsoluteTime.
const long long kDays2001 = DaysFromCivil(2001, 1, 1);

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table. ParseDate tests the month before it calls this.
int DaysInMonth(long long y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The four characters XML counts as white space, whatever the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a part of the same text without copying, so the result lives as long as the text behind
// s. Text of nothing but white space gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Reads exactly n digits. A sign, a blank or a short text gives false and leaves *out as it was.
// Nothing guards against overflow, so n must stay small; the longest field read here is a 12-digit
// year.
bool Digits(std::string_view s, size_t from, size_t n, long long *out) {
  if (from + n > s.size()) return false;
  long long v = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "[-]YYYY-MM-DDTHH:MM:SSZ"; the year may have more digits.
bool ParseDate(std::string_view s, CFAbsoluteTime *at) {
  s = Trim(s);
  // The sign is taken off first, so that the first dash found below is the one that ends the year.
  bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  size_t dash = s.find('-');
  // The year needs 4 to 12 digits. The upper limit keeps it well inside a long long, and it is the
  // same limit the writer keeps for its dates.
  if (dash == std::string_view::npos || dash < 4 || dash > 12) return false;
  long long year, month, day, hour, minute, second;
  if (!Digits(s, 0, dash, &year)) return false;
  // What follows the year has a fixed shape of 16 characters, "-MM-DDTHH:MM:SSZ", so the
  // separators and fields can be read at fixed offsets. Fractions of a second and zones other than
  // Z fail here.
  std::string_view rest = s.substr(dash);
  if (rest.size() != 16 || rest[0] != '-' || rest[3] != '-' || rest[6] != 'T' || rest[9] != ':' ||
      rest[12] != ':' || rest[15] != 'Z')
    return false;
  if (!Digits(rest, 1, 2, &month) || !Digits(rest, 4, 2, &day) || !Digits(rest, 7, 2, &hour) ||
      !Digits(rest, 10, 2, &minute) || !Digits(rest, 13, 2, &second))
    return false;
  if (negative) year = -year;
  // The order matters: DaysInMonth runs after the month has passed its own test. 2023-02-29 is
  // refused and 2024-02-29 passes. A leap second written as 60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, int(month)) || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  *at = PlistDateFromCivil(year, int(month), int(day), int(hour), int(minute), int(second));
  return true;
}

// Decimal or 0x-hexadecimal, optionally signed, within 64 bits.
bool ValidInteger(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  // The sign is handled here because from_chars takes no plus, and no minus for an unsigned type.
  // A second sign, as in "--5", is therefore refused.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The length test leaves a bare "0x" to the decimal path, where parsing stops at the x and the
  // text is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // A positive value may use all 64 bits, up to 18446744073709551615. A negative one may go down
  // to -9223372036854775808, whose magnitude is INT64_MAX + 1.
  return !negative || v <= uint64_t(INT64_MAX) + 1;
}

// from_chars accepts no leading plus, so it is removed first. That also lets "+infinity", as
// RealText writes it, be read back. A number too large or too small for a double, such as 1e999,
// still counts as well formed, provided that all the text was used.
bool ValidReal(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double d;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  return (ec == std::errc() || ec == std::errc::result_out_of_range) && end == s.data() + s.size();
}

// Walks the text once from left to right, with at_ as the shared position and frames_ as the stack
// of open containers. Leaf elements are read whole inside Open, so Close sees just the closing
// tags of containers. The text is borrowed and must outlive the scanner. An object serves for one
// Run.
class XmlScanner {
 public:
  // sink may be NULL, and the scan then checks the text and collects the dates. With a sink,
  // events are passed on as they are met, so it may have received part of a document that is
  // refused later.
  XmlScanner(std::string_view text, std::vector<CFAbsoluteTime> *dates, std::string *why,
             XmlPlistSink *sink)
      : s_(text), dates_(dates), why_(why), sink_(sink) {}

  bool Run() {
    // A UTF-8 byte order mark may come first. It is skipped here because SkipMisc would not take
    // it for white space and the document would be refused.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    // The document is one frame holding the root, bare or inside <plist>.
    frames_.push_back({Kind::Document, 0, false});
    while (true) {
      if (!SkipMisc()) return false;
      if (at_ >= s_.size()) break;
      if (s_[at_] != '<') return Fail("text outside of an element");
      if (s_.compare(at_, 2, "</") == 0) {
        if (!Close()) return false;
      } else if (!Open()) {
        return false;
      }
    }
    // The Document frame is not popped, since Close refuses a closing tag there. frames_.back() is
    // thus valid throughout, and any size other than 1 at the end means an element is still open.
    if (frames_.size() != 1) return Fail("the document ends inside an element");
    if (frames_.back().values == 0) return Fail("no property list in the document");
    return true;
  }

 private:
  // Document and Plist each hold one value, Array holds any number, and Dict takes values that
  // each follow a key.
  enum class Kind { Document, Plist, Array, Dict };
  struct Frame {
    Kind kind;
    int values;
    bool keyPending;  // a dictionary's key waits for its value
  };

  // Returns false so that a caller can record the reason and give up in one statement.
  bool Fail(const std::string &what) {
    *why_ = what;
    return false;
  }

  // Whitespace, comments, processing instructions and the document type.
  bool SkipMisc() {
    while (at_ < s_.size()) {
      if (IsSpace(s_[at_])) {
        ++at_;
      } else if (s_.compare(at_, 4, "<!--") == 0) {
        size_t end = s_.find("-->", at_ + 4);
        if (end == std::string_view::npos) return Fail("an unterminated comment");
        at_ = end + 3;
      } else if (s_.compare(at_, 2, "<?") == 0) {
        size_t end = s_.find("?>", at_ + 2);
        if (end == std::string_view::npos) return Fail("an unterminated processing instruction");
        at_ = end + 2;
      } else if (s_.compare(at_, 9, "<!DOCTYPE") == 0) {
        // A document type must come before the root element, so it is refused inside a container
        // and after a value.
        if (frames_.size() != 1 || frames_.back().values) return Fail("a misplaced document type");
        size_t end = at_ + 9;
        int brackets = 0;
        for (; end < s_.size(); ++end) {
          // An internal subset in brackets holds declarations with their own '>'. In "<!DOCTYPE
          // plist [<!ENTITY a 'b'>]>" the first '>' is met with brackets at 1 and passed over, and
          // the last one ends the declaration.
          if (s_[end] == '[') ++brackets;
          else if (s_[end] == ']') --brackets;
          else if (s_[end] == '>' && brackets <= 0) break;
        }
        if (end >= s_.size()) return Fail("an unterminated document type");
        at_ = end + 1;
      } else {
        break;
      }
    }
    return true;
  }

  // Stops at '/' as well, so "<true/>" gives the name "true" and leaves the slash for EndOfTag to
  // find. An empty name gives false.
  bool ReadName(std::string *name) {
    size_t from = at_;
    while (at_ < s_.size() && !IsSpace(s_[at_]) && s_[at_] != '>' && s_[at_] != '/') ++at_;
    *name = std::string(s_.substr(from, at_ - from));
    return !name->empty();
  }

  // After "<name": attributes up to ">" or "/>".
  bool EndOfTag(bool *selfClosing) {
    char quote = 0;
    for (; at_ < s_.size(); ++at_) {
      char c = s_[at_];
      // Inside quotes a '>' is part of the attribute's value and does not end the tag. The other
      // kind of quote is ordinary text there.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        *selfClosing = at_ > 0 && s_[at_ - 1] == '/';
        ++at_;
        return true;
      }
    }
    return Fail("an unterminated tag");
  }

  // The text of a leaf element up to its closing tag, CDATA sections kept.
  bool LeafText(const std::string &name, std::string_view *text) {
    size_t from = at_;
    while (true) {
      size_t lt = s_.find('<', at_);
      if (lt == std::string_view::npos) return Fail("<" + name + "> is not closed");
      // A '<' inside a CDATA section is text, so the search goes on after the section's end.
      // Otherwise "<![CDATA[</string>]]>" would close the element too early.
      if (s_.compare(lt, 9, "<![CDATA[") == 0) {
        size_t end = s_.find("]]>", lt + 9);
        if (end == std::string_view::npos) return Fail("an unterminated CDATA section");
        at_ = end + 3;
        continue;
      }
      if (s_.compare(lt, 4, "<!--") == 0) {
        size_t end = s_.find("-->", lt + 4);
        if (end == std::string_view::npos) return Fail("an unterminated comment");
        at_ = end + 3;
        continue;
      }
      const std::string closing = "</" + name;
      if (s_.compare(lt, closing.size(), closing) != 0)
        return Fail("an element inside <" + name + ">");
      *text = s_.substr(from, lt - from);
      at_ = lt + closing.size();
      while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
      // The comparison above matched a prefix alone. Asking for '>' after optional white space
      // refuses a longer name, such as "</stringx>" for "<string>".
      if (at_ >= s_.size() || s_[at_] != '>') return Fail("a bad closing tag of <" + name + ">");
      ++at_;
      return true;
    }
  }

  bool Open() {
    ++at_;
    std::string name;
    if (!ReadName(&name)) return Fail("a tag without a name");
    bool selfClosing = false;
    if (!EndOfTag(&selfClosing)) return false;
    // This refers into frames_, and push_back may move the frames. Changes to top must therefore
    // come before a new frame is pushed, as they do below.
    Frame &top = frames_.back();

    if (name == "plist") {
      if (top.kind != Kind::Document || top.values) return Fail("a misplaced <plist>");
      top.values = 1;  // <plist> is the document's one root
      if (selfClosing) return Fail("no property list in the document");
      frames_.push_back({Kind::Plist, 0, false});
      return true;
    }
    if (name == "key") {
      if (top.kind != Kind::Dict) return Fail("a <key> outside of a <dict>");
      if (top.keyPending) return Fail("a key without a value");
      std::string_view text;
      if (!selfClosing && !LeafText(name, &text)) return false;
      // The key waits until the next value clears the flag. A second key, or the end of the
      // dictionary, while it is set is an error.
      top.keyPending = true;
      return !sink_ || sink_->Key(text, selfClosing, why_);
    }
    // Every other element is a value; its container must take one.
    if (top.kind == Kind::Dict) {
      if (!top.keyPending) return Fail("a <" + name + "> without a key");
      top.keyPending = false;
    } else if (top.kind != Kind::Array) {
      // A Document or Plist frame takes one value. Since <plist> counts as the Document's value,
      // nothing can follow "</plist>" as a second root.
      if (top.values) return Fail("two root objects");
    }
    ++top.values;

    if (name == "array" || name == "dict") {
      if (sink_) sink_->Open(name == "dict");
      // A self-closed container gets no frame and no closing tag, so the sink's Close comes here
      // to keep its calls paired with Open.
      if (selfClosing) {
        if (sink_) sink_->Close();
        return true;
      }
      // depth_ counts the open arrays and dictionaries, not <plist>. Close lowers it again for
      // those two kinds.
      if (++depth_ > kPlistMaxDepth) return Fail("the property list is nested too deeply");
      frames_.push_back({name == "array" ? Kind::Array : Kind::Dict, 0, false});
      return true;
    }
    if (name == "true" || name == "false") {
      std::string_view text;
      if (!selfClosing && !LeafText(name, &text)) return false;
      // White space between the tags is allowed, so "<true> </true>" passes and "<true>1</true>"
      // does not.
      if (!Trim(text).empty()) return Fail("text inside <" + name + ">");
      return !sink_ || sink_->Leaf(name, text, why_);
    }
    if (name != "string" && name != "integer" && name != "real" && name != "date" &&
        name != "data")
      return Fail("an unknown element <" + name + ">");
    std::string_view text;
    if (!selfClosing && !LeafText(name, &text)) return false;
    if (name == "integer" && !ValidInteger(text))
      return Fail("a bad <integer>: \"" + std::string(Trim(text)) + "\"");
    if (name == "real" && !ValidReal(text))
      return Fail("a bad <real>: \"" + std::string(Trim(text)) + "\"");
    if (name == "date") {
      CFAbsoluteTime when = 0;
      if (!ParseDate(text, &when)) return Fail("a bad <date>: \"" + std::string(Trim(text)) + "\"");
      // Dates are stored in document order, so the nth entry belongs to the nth <date>.
      dates_->push_back(when);
    }
    return !sink_ || sink_->Leaf(name, text, why_);
  }

  bool Close() {
    at_ += 2;
    std::string name;
    if (!ReadName(&name)) return Fail("a closing tag without a name");
    while (at_ < s_.size() && IsSpace(s_[at_])) ++at_;
    if (at_ >= s_.size() || s_[at_] != '>') return Fail("a bad closing tag </" + name + ">");
    ++at_;
    const Frame &top = frames_.back();
    const char *open = top.kind == Kind::Plist ? "plist"
                       : top.kind == Kind::Array ? "array"
                       : top.kind == Kind::Dict  ? "dict"
                                                 : nullptr;
    // The Document frame has no closing tag, so open is NULL there and a stray closing tag is
    // refused before the stack could become empty.
    if (!open || name != open) return Fail("an unexpected </" + name + ">");
    if (top.kind == Kind::Dict && top.keyPending) return Fail("a key without a value");
    if (top.kind == Kind::Plist && top.values == 0) return Fail("no property list in the document");
    if (top.kind != Kind::Plist) {
      --depth_;
      if (sink_) sink_->Close();
    }
    frames_.pop_back();
    return true;
  }

  std::string_view s_;
  size_t at_ = 0;
  int depth_ = 0;
  std::vector<Frame> frames_;
  std::vector<CFAbsoluteTime> *dates_;
  std::string *why_;
  XmlPlistSink *sink_;
};

// ---- Writing ---------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters of six bits. Missing bytes at the end count as
// zero and are marked with '='. The single byte 0x4D makes v 0x4D0000, whose indices 19 and 16
// give "TQ==". With n at 0 nothing is read or written.
void AppendBase64(const UInt8 *p, CFIndex n, std::string *out) {
  for (CFIndex i = 0; i < n; i += 3) {
    uint32_t v = uint32_t(p[i]) << 16;
    if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out->push_back(kBase64[(v >> 18) & 63]);
    out->push_back(kBase64[(v >> 12) & 63]);
    out->push_back(i + 1 < n ? kBase64[(v >> 6) & 63] : '=');
    out->push_back(i + 2 < n ? kBase64[v & 63] : '=');
  }
}

// The string as escaped XML text, or false when it holds a character that
// XML 1.0 cannot carry (NUL and most other control characters, lone
// surrogates): writing it would cut or corrupt the text.
bool AppendEscaped(CFTypeRef str, std::string *out, std::string *why) {
  const std::u16string &c = Chars(str);
  for (size_t i = 0; i < c.size(); ++i) {
    char16_t u = c[i];
    // A high surrogate needs a low one right after it, and a low surrogate needs a high one right
    // before it. Both halves of a valid pair pass.
    bool lone = (u >= 0xD800 && u <= 0xDBFF && (i + 1 >= c.size() || c[i + 1] < 0xDC00 ||
                                               c[i + 1] > 0xDFFF)) ||
                (u >= 0xDC00 && u <= 0xDFFF && (i == 0 || c[i - 1] < 0xD800 || c[i - 1] > 0xDBFF));
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF || lone) {
      char buf[96];
      std::snprintf(buf, sizeof buf,
                    "a string holds U+%04X, which an XML property list cannot carry", unsigned(u));
      *why = buf;
      return false;
    }
  }
  // This runs after the whole string has been checked, so a refused string adds none of its text.
  // Going byte by byte is sound because the bytes of a multi-byte UTF-8 character are all above
  // 0x7F and match none of the cases.
  for (char ch : ToUTF8(c)) {
    switch (ch) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '\r': *out += "&#13;"; break;  // a reader turns a bare CR into LF
      default: out->push_back(ch);
    }
  }
  return true;
}

// Uses spellings that ValidReal accepts. to_chars gives the shortest text that reads back as the
// same double, so 0.1 is written as "0.1".
std::string RealText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

// Writes one value and, by recursion, its contents, indented by one tab per level. On false, out
// keeps what was already appended, so the caller has to discard it.
bool WriteXmlValue(CFTypeRef cf, int depth, std::string *out, std::string *why) {
  const std::string indent(depth, '\t');
  const CFTypeID t = TypeOf(cf);
  *out += indent;
  if (t == kTypeString) {
    *out += "<string>";
    if (!AppendEscaped(cf, out, why)) return false;
    *out += "</string>\n";
  } else if (t == kTypeBoolean) {
    *out += CFBooleanGetValue(static_cast<CFBooleanRef>(cf)) ? "<true/>\n" : "<false/>\n";
  } else if (t == kTypeNumber) {
    CFNumberRef n = static_cast<CFNumberRef>(cf);
    if (CFNumberIsFloatType(n)) {
      double d = 0;
      CFNumberGetValue(n, kCFNumberFloat64Type, &d);
      *out += "<real>" + RealText(d) + "</real>\n";
    } else {
      SInt64 i = 0;
      CFNumberGetValue(n, kCFNumberSInt64Type, &i);
      *out += "<integer>" + std::to_string(i) + "</integer>\n";
    }
  } else if (t == kTypeData) {
    CFDataRef d = static_cast<CFDataRef>(cf);
    *out += "<data>";
    AppendBase64(CFDataGetBytePtr(d), CFDataGetLength(d), out);
    *out += "</data>\n";
  } else if (t == kTypeDate) {
    CFAbsoluteTime at = CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf));
    // This test has to come before the range test: NaN compares false with both limits and would
    // get through.
    if (!std::isfinite(at)) return (*why = "a date that is not finite"), false;
    // A binary list may hold any time; XML years have at most 12 digits.
    static const CFAbsoluteTime kFirst = PlistDateFromCivil(-999999999999LL, 1, 1, 0, 0, 0);
    static const CFAbsoluteTime kLast = PlistDateFromCivil(999999999999LL, 12, 31, 23, 59, 59);
    if (at < kFirst || at >= kLast + 1) return (*why = "a date beyond the years XML can carry"), false;
    *out += "<date>" + PlistDateText(at) + "</date>\n";
  } else if (t == kTypeArray || t == kTypeDictionary) {
    // The root is at depth 0, so containers can nest kPlistMaxDepth levels deep. The limit also
    // bounds the recursion.
    if (depth >= kPlistMaxDepth) return (*why = "the property list is nested too deeply"), false;
    const char *tag = t == kTypeArray ? "array" : "dict";
    bool empty = t == kTypeArray ? Arr(cf)->values.empty() : Dict(cf)->entries.empty();
    if (empty) {
      *out += std::string("<") + tag + "/>\n";
      return true;
    }
    *out += std::string("<") + tag + ">\n";
    if (t == kTypeArray) {
      for (const void *v : Arr(cf)->values)
        if (!WriteXmlValue(v, depth + 1, out, why)) return false;
    } else {
      for (const auto &e : Dict(cf)->entries) {
        // A dictionary may have keys of other types, but <key> holds text and AppendEscaped needs
        // a string.
        if (TypeOf(e.key) != kTypeString) return (*why = "a dictionary key is not a string"), false;
        *out += indent + "\t<key>";
        if (!AppendEscaped(e.key, out, why)) return false;
        *out += "</key>\n";
        if (!WriteXmlValue(e.value, depth + 1, out, why)) return false;
      }
    }
    *out += indent + "</" + tag + ">\n";
  } else {
    *why = "not a property list";
    return false;
  }
  return true;
}

}  // namespace

// Seconds from 2001-01-01T00:00:00Z, negative before it: 2001-01-02T00:00:30Z gives 86430 and the
// start of 1970 gives -978307200. The fields are not checked here.
CFAbsoluteTime PlistDateFromCivil(long long year, int month, int day, int hour, int minute,
                                  int second) {
  double days = double(DaysFromCivil(year, month, day) - kDays2001);
  return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

std::string PlistDateText(CFAbsoluteTime at) {
  // Rounding down, not toward zero, keeps the time of day positive before 2001. For -0.5, whole is
  // -1, dayCount -1 and secs 86399, which gives 2000-12-31T23:59:59Z.
  const double whole = std::floor(at);
  const double dayCount = std::floor(whole / 86400.0);
  // Days are split off while still in floating point, because the seconds of a 12-digit year,
  // about 3.2e19, do not fit in a long long.
  long long secs = static_cast<long long>(whole - dayCount * 86400.0);
  long long y;
  int m, d;
  CivilFromDays(static_cast<long long>(dayCount) + kDays2001, &y, &m, &d);
  char buf[64];
  // The minus sign is written apart from the digits. With the sign inside %04lld, year -44 would
  // become "-044", and ParseDate wants at least four digits.
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02dT%02lld:%02lld:%02lldZ", y < 0 ? "-" : "",
                y < 0 ? -y : y, m, d, secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

bool ScanXmlPlist(const char *bytes, size_t length, std::vector<CFAbsoluteTime> *dates,
                  std::string *why, XmlPlistSink *sink) {
  // Dates of an earlier scan must not shift the order of this one's.
  dates->clear();
  return XmlScanner(std::string_view(bytes, length), dates, why, sink).Run();
}

// Replaces what out held. On false it is left with an unfinished document, and why has the reason.
bool WriteXmlPlist(CFTypeRef cf, std::string *out, std::string *why) {
  out->assign("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n");
  if (!WriteXmlValue(cf, 0, out, why)) return false;
  *out += "</plist>\n";
  return true;
}

}  // namespace cfimpl
