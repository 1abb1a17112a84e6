// CFURL: RFC 3986 text with file-path helpers and whole-file reads/writes.
#include <fcntl.h>
#include <unicode/utf16.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <strings.h>
#include <cstring>
#include <string>

#include "cf_private.h"

using namespace cfimpl;

namespace {

struct Parts {
  std::string scheme, authority, path, query, fragment;
  bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

// Cuts the text from left to right at the first delimiter that can end each piece. It never fails:
// what fits no other piece ends up in the path.
Parts Split(const std::string &s) {
  Parts p;
  size_t i = 0;
  size_t colon = s.find(':');
  size_t firstDelim = s.find_first_of("/?#");
  // A colon counts as the end of a scheme when it comes before any slash, question mark or hash.
  // In "a/b:c" it is part of the path.
  if (colon != std::string::npos && colon > 0 && (firstDelim == std::string::npos || colon < firstDelim)) {
    bool ok = std::isalpha(static_cast<unsigned char>(s[0]));
    for (size_t k = 1; k < colon && ok; ++k)
      ok = std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '+' || s[k] == '-' || s[k] == '.';
    if (ok) {
      p.scheme = s.substr(0, colon);
      i = colon + 1;
    }
  }
  // i is at most the length of the text, so compare cannot throw even when nothing follows the
  // scheme.
  if (s.compare(i, 2, "//") == 0) {
    p.hasAuthority = true;
    size_t end = s.find_first_of("/?#", i + 2);
    if (end == std::string::npos) end = s.size();
    p.authority = s.substr(i + 2, end - i - 2);
    i = end;
  }
  size_t end = s.find_first_of("?#", i);
  if (end == std::string::npos) end = s.size();
  p.path = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == '?') {
    p.hasQuery = true;
    // The query runs to the hash, so a second question mark stays inside it.
    end = s.find('#', i);
    if (end == std::string::npos) end = s.size();
    p.query = s.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i < s.size() && s[i] == '#') {
    p.hasFragment = true;
    p.fragment = s.substr(i + 1);
  }
  return p;
}

// The inverse of Split: joining unchanged parts gives back the same text.
std::string Join(const Parts &p) {
  std::string s;
  if (!p.scheme.empty()) s += p.scheme + ":";
  if (p.hasAuthority) s += "//" + p.authority;
  s += p.path;
  if (p.hasQuery) s += "?" + p.query;
  if (p.hasFragment) s += "#" + p.fragment;
  return s;
}

// Moves the path from in to out one segment at a time and resolves "." and ".." on the way. For
// "/a/b/../d", out grows to "/a/b", the ".." cuts it back to "/a", and the rest makes "/a/d".
std::string RemoveDotSegments(const std::string &path) {
  std::string in = path, out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) in.erase(0, 3);
    else if (in.rfind("./", 0) == 0) in.erase(0, 2);
    else if (in.rfind("/./", 0) == 0) in.replace(0, 3, "/");
    else if (in == "/.") in = "/";
    else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // Drops the last finished segment with its slash. At the root out is already empty, so
      // "/../d" becomes "/d" and cannot climb higher.
      size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") in.clear();
    else {
      // The search starts at 1 so that a leading slash moves together with its segment.
      size_t next = in.find('/', 1);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// Combines a relative text with a base that is already absolute. The first piece present in rel
// decides how much is inherited: a scheme replaces everything, an authority keeps the base's
// scheme, and a path keeps scheme and authority.
std::string Resolve(const std::string &rel, const std::string &base) {
  Parts r = Split(rel), b = Split(base), t;
  if (!r.scheme.empty()) {
    t = r;
    t.path = RemoveDotSegments(r.path);
    return Join(t);
  }
  t.scheme = b.scheme;
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
    if (r.path.empty()) {
      t.path = b.path;
      t.hasQuery = r.hasQuery || b.hasQuery;
      t.query = r.hasQuery ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        t.path = RemoveDotSegments(r.path);
      } else {
        std::string merged;
        if (b.hasAuthority && b.path.empty()) merged = "/" + r.path;
        else {
          size_t cut = b.path.rfind('/');
          // Keeps the base path up to and including its last slash, so "/a/b/c" and "../d" merge
          // to "/a/b/../d" before the dots are removed.
          merged = (cut == std::string::npos ? "" : b.path.substr(0, cut + 1)) + r.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
  }
  // The fragment belongs to the reference, so one on the base is never inherited.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return Join(t);
}

// Checks characters and escapes, not structure. Text outside printable ASCII has to be escaped
// before it gets here.
bool ValidURLText(const std::u16string &s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // This test must come first: it makes the cast to char below lossless and keeps a zero from
    // matching the terminator that strchr also finds.
    if (c <= 0x20 || c >= 0x7F) return false;
    if (std::strchr("\"<>\\^`{|}", char(c))) return false;
    if (c == u'%') {
      // Both digits must be present, so a text ending in "%4" is refused.
      if (i + 2 >= s.size() || !std::isxdigit(int(s[i + 1])) || !std::isxdigit(int(s[i + 2])))
        return false;
    }
  }
  return true;
}

// Percent-encodes bytes outside the unreserved set and `keep`.
std::string Escape(const std::string &bytes, const char *keep) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) || std::strchr("-._~", c) || (c && std::strchr(keep, c))) {
      out.push_back(char(c));
    } else {
      // Each byte is written as two upper-case digits: 0xE6 splits into 14 and 6 and becomes
      // "%E6". A character of several UTF-8 bytes therefore gives several escapes.
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Returns -1 for anything but a hex digit, which Unescape uses to spot broken escapes.
int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes every escape except those for bytes in `leave`.
std::string Unescape(const std::string &s, const std::string &leave = "") {
  // Makes a single pass, so "%2541" becomes "%41" and not "A". A malformed escape such as "%zz" is
  // copied unchanged.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexVal(s[i + 1]) >= 0 && HexVal(s[i + 2]) >= 0) {
      char c = char(HexVal(s[i + 1]) * 16 + HexVal(s[i + 2]));
      // When the byte must stay escaped, the code below copies the percent sign and the next two
      // rounds copy its digits.
      if (leave.find(c) == std::string::npos) {
        out.push_back(c);
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// Characters that may stand unescaped in a path. The slash is kept so that separators survive.
// "?", "#" and "%" are left out, because in a file name they would otherwise start a query, a
// fragment or an escape.
const char kPathKeep[] = "!$&'()*+,;=:@/";

// The common end of the functions that build a URL; the caller owns the result. string keeps the
// text as written, while absolute holds the resolved form that the part getters read. Callers
// check or escape the text beforehand, as nothing is validated here.
CFURLRef MakeURL(const std::string &text, CFURLRef base) {
  auto *u = new __CFURL;
  u->string = MakeString(text);
  if (base) {
    // The URL holds its own reference to the base, which the destructor gives back.
    u->base = static_cast<CFURLRef>(CFRetain(base));
    u->absolute = Resolve(text, Url(base)->absolute);
  } else {
    u->absolute = text;
  }
  return u;
}

// Splits the resolved text anew on each call, so a relative URL reports the scheme and host of its
// base. When Url gives null the parts are empty, which lets callers skip a separate check.
Parts PartsOf(CFURLRef url) {
  __CFURL *u = Url(url);
  return u ? Split(u->absolute) : Parts();
}

// The length is compared too, because four characters alone would also match a scheme such as
// "files".
bool IsFileURL(const Parts &p) {
  return p.scheme.size() == 4 && strncasecmp(p.scheme.c_str(), "file", 4) == 0;
}

// Turns the URL's path into bytes for system calls. One trailing slash is dropped, and "/" stays
// as it is.
std::string FilePath(CFURLRef url) {
  Parts p = PartsOf(url);
  std::string path = Unescape(p.path);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HostOf(const Parts &p) {
  std::string a = p.authority;
  size_t at = a.rfind('@');
  if (at != std::string::npos) a = a.substr(at + 1);
  // Brackets are handled before the port, because an IPv6 address contains colons itself and would
  // be cut at its last one.
  if (!a.empty() && a[0] == '[') {
    size_t close = a.find(']');
    return close == std::string::npos ? a.substr(1) : a.substr(1, close - 1);
  }
  size_t colon = a.rfind(':');
  if (colon != std::string::npos) a = a.substr(0, colon);
  return a;
}

}  // namespace

__CFURL::~__CFURL() {
  if (string) CFRelease(string);
  if (base) CFRelease(base);
}

// Compares the text as written and the base, not the resolved form. A relative URL is therefore
// unequal to the result of CFURLCopyAbsoluteURL, even though both lead to the same place.
bool __CFURL::Equal(const Object &other) const {
  auto &o = static_cast<const __CFURL &>(other);
  bool sameBase = base == o.base || (base && o.base && CFEqual(base, o.base));
  return CFEqual(string, o.string) && sameBase;
}

CFStringRef __CFURL::CopyDescription() const {
  // Copy functions hand over a reference, so the shared string is retained before it is returned.
  if (!base) return static_cast<CFStringRef>(CFRetain(string));
  return MakeString(ToUTF8(string) + " -- " + Url(base)->absolute);
}

CFTypeID CFURLGetTypeID(void) { return kTypeURL; }

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  if (!URLString || !ValidURLText(Chars(URLString))) return nullptr;
  // A baseURL that Url does not accept is treated as absent, and the text then stands alone.
  return MakeURL(ToUTF8(URLString), Url(baseURL) ? baseURL : nullptr);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8 *buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (!buffer || bufLen <= 0) return nullptr;
  std::string path(reinterpret_cast<const char *>(buffer), bufLen);
  // The path ends at the first NUL, even if bufLen says there is more.
  if (path.find('\0') != std::string::npos) path.resize(path.find('\0'));
  if (path.empty()) return nullptr;
  // A relative path is fixed to the working directory now, so a later change of directory does not
  // alter what the URL means.
  if (path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return nullptr;
    path = std::string(cwd) + "/" + path;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (isDirectory && path != "/") path += "/";
  // The path starts with a slash, so the text has three in a row and an empty authority.
  return MakeURL("file://" + Escape(path, kPathKeep), nullptr);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory) {
  if (!filePath || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  std::string p = ToUTF8(filePath);
  return CFURLCreateFromFileSystemRepresentation(alloc, reinterpret_cast<const UInt8 *>(p.data()),
                                                 p.size(), isDirectory);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
  __CFURL *u = Url(relativeURL);
  if (!u) return nullptr;
  // With no base the URL is already absolute, so the same object is returned with one more
  // reference. Either way the caller has one to release.
  if (!u->base) return static_cast<CFURLRef>(CFRetain(relativeURL));
  return MakeURL(u->absolute, nullptr);
}

// Returns the text as written, so a relative URL gives its relative form. The string is borrowed
// and lives as long as the URL holds it.
CFStringRef CFURLGetString(CFURLRef anURL) {
  __CFURL *u = Url(anURL);
  return u ? u->string : nullptr;
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
  __CFURL *u = Url(anURL);
  return u ? u->base : nullptr;
}

// The unnamed flag has no effect, since the path comes from the resolved text in any case.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8 *buffer, CFIndex maxBufLen) {
  if (!Url(url) || !buffer || maxBufLen <= 0) return false;
  if (!IsFileURL(PartsOf(url))) return false;
  std::string path = FilePath(url);
  // One byte is reserved for the terminator. A path with a decoded %00 is refused, because a C
  // reader would see it cut short.
  if (CFIndex(path.size()) + 1 > maxBufLen || path.find('\0') != std::string::npos) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

// Does not ask for a file scheme, unlike CFURLGetFileSystemRepresentation, so a web URL gives its
// decoded path.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  if (!Url(anURL) || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return MakeString(FilePath(anURL));
}

// Goes by the trailing slash of the URL and does not look at the disk.
Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  std::string p = PartsOf(anURL).path;
  return !p.empty() && p.back() == '/';
}

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  return p.scheme.empty() ? nullptr : MakeString(p.scheme);
}

// Returns the authority undivided and still escaped, including any user info and port.
CFStringRef CFURLCopyNetLocation(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  return p.hasAuthority ? MakeString(p.authority) : nullptr;
}

CFStringRef CFURLCopyHostName(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  if (!p.hasAuthority) return nullptr;
  std::string h = HostOf(p);
  return h.empty() && !IsFileURL(p) ? nullptr : h.empty() ? nullptr : MakeString(Unescape(h));
}

SInt32 CFURLGetPortNumber(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  std::string a = p.authority;
  size_t at = a.rfind('@');
  if (at != std::string::npos) a = a.substr(at + 1);
  size_t close = a.rfind(']');
  size_t colon = a.rfind(':');
  // A colon before the closing bracket belongs to the address: "[fe80::1]" has no port, while
  // "[fe80::1]:443" has 443.
  if (colon == std::string::npos || (close != std::string::npos && colon < close)) return -1;
  std::string port = a.substr(colon + 1);
  // At most five digits pass, which keeps std::stoi within the range of int.
  if (port.empty() || port.size() > 5) return -1;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoi(port);
}

CFStringRef CFURLCopyUserName(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  size_t at = p.authority.rfind('@');
  if (at == std::string::npos) return nullptr;
  std::string info = p.authority.substr(0, at);
  // The name is cut at the first colon before it is decoded, so an escaped %3A inside it does not
  // end it early. With no colon, find gives npos and all of info is the name.
  return MakeString(Unescape(info.substr(0, info.find(':'))));
}

CFStringRef CFURLCopyPassword(CFURLRef anURL) {
  Parts p = PartsOf(anURL);
  size_t at = p.authority.rfind('@');
  if (at == std::string::npos) return nullptr;
  std::string info = p.authority.substr(0, at);
  size_t colon = info.find(':');
  // Null means that there is no password. "u:@h" has an empty one and gives an empty string.
  if (colon == std::string::npos) return nullptr;
  return MakeString(Unescape(info.substr(colon + 1)));
}

CFStringRef CFURLCopyPath(CFURLRef anURL) {
  if (!Url(anURL)) return nullptr;
  return MakeString(PartsOf(anURL).path);
}

CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
  Parts p = PartsOf(anURL);
  if (!p.hasQuery) return nullptr;
  // With a null set the query is returned exactly as written; otherwise it is decoded except for
  // the listed characters.
  if (!charactersToLeaveEscaped) return MakeString(p.query);
  return MakeString(Unescape(p.query, ToUTF8(charactersToLeaveEscaped)));
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  if (!Url(url)) return nullptr;
  std::string path = PartsOf(url).path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return MakeString("/");
  size_t cut = path.rfind('/');
  // The split happens before decoding, so an escaped slash (%2F) inside a name does not count as a
  // separator.
  return MakeString(Unescape(cut == std::string::npos ? path : path.substr(cut + 1)));
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
  CFStringRef last = CFURLCopyLastPathComponent(url);
  std::string s = ToUTF8(last);
  if (last) CFRelease(last);
  size_t dot = s.rfind('.');
  // A leading dot marks a name such as ".profile" and not an extension. A dot at the very end has
  // nothing after it, so it gives none either.
  if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return nullptr;
  return MakeString(s.substr(dot + 1));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
  if (!Url(url) || !pathComponent) return nullptr;
  Parts p = PartsOf(url);
  std::string comp = ToUTF8(pathComponent);
  while (!comp.empty() && comp.back() == '/') comp.pop_back();
  // Adds a separator if there is none, so "/a/b" and "/a/b/" both lead to "/a/b/c".
  if (p.path.empty() || p.path.back() != '/') p.path += "/";
  // Slashes inside the component stay unescaped, so "x/y" adds two levels.
  p.path += Escape(comp, kPathKeep);
  if (isDirectory) p.path += "/";
  // The query and fragment belonged to the old path. Clearing the flags is enough, because Join
  // then ignores their text.
  p.hasQuery = p.hasFragment = false;
  return MakeURL(Join(p), nullptr);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  if (!Url(url)) return nullptr;
  Parts p = PartsOf(url);
  std::string path = p.path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t cut = path.rfind('/');
  if (path == "/" || cut == std::string::npos) path = path == "/" ? "/../" : "./";
  else path = path.substr(0, cut + 1);
  p.path = path;
  p.hasQuery = p.hasFragment = false;
  return MakeURL(Join(p), nullptr);
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension) {
  if (!Url(url) || !extension) return nullptr;
  Parts p = PartsOf(url);
  // The trailing slash is set aside so that the extension lands on the name: "/a/b/" with "x"
  // gives "/a/b.x/". A lone "/" is not treated this way.
  bool dir = !p.path.empty() && p.path.back() == '/' && p.path.size() > 1;
  if (dir) p.path.pop_back();
  p.path += "." + Escape(ToUTF8(extension), kPathKeep);
  if (dir) p.path += "/";
  return MakeURL(Join(p), nullptr);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  if (!Url(url)) return nullptr;
  Parts p = PartsOf(url);
  bool dir = !p.path.empty() && p.path.back() == '/' && p.path.size() > 1;
  if (dir) p.path.pop_back();
  size_t slash = p.path.rfind('/');
  size_t dot = p.path.rfind('.');
  // The dot must lie in the last component and not be its first character. In "/a/.rc" the slash
  // is at 2 and the dot at 3, so nothing is erased, while "/a/b.txt" loses everything from index
  // 4.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) p.path.erase(dot);
  if (dir) p.path += "/";
  return MakeURL(Join(p), nullptr);
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
  if (!originalString) return nullptr;
  const std::u16string &chars = Chars(originalString);
  const std::u16string &leave = Chars(charactersToLeaveUnescaped);
  const std::u16string &force = Chars(legalURLCharactersToBeEscaped);
  static const char hex[] = "0123456789ABCDEF";
  std::u16string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    char16_t c = chars[i];
    // The percent sign is not counted as legal, so an escape already in the text is escaped again:
    // "%20" becomes "%2520" unless the caller asks to leave "%" alone.
    bool legal = c < 0x80 && c > 0x20 && !std::strchr("\"<>\\^`{|}%", char(c));
    // The first set wins over the second: a character in both stays unescaped.
    bool keep = leave.find(c) != std::u16string::npos ||
                (legal && force.find(c) == std::u16string::npos);
    if (keep) {
      out.push_back(c);
      continue;
    }
    // A surrogate pair is encoded as one unit, because half of it is not a character. U+1F600 in
    // UTF-8 then gives the four escapes %F0%9F%98%80.
    CFIndex units = (U16_IS_LEAD(c) && i + 1 < chars.size()) ? 2 : 1;
    std::string bytes;
    Encode(chars, i, i + units, encoding, '?', false, &bytes, -1);
    for (unsigned char b : bytes) {
      out.push_back(u'%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
    // The loop adds one itself, so this skips just the second half of a pair.
    i += units - 1;
  }
  return MakeString16(std::move(out));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped) {
  if (!originalString) return nullptr;
  std::string s = ToUTF8(originalString);
  std::string out = Unescape(s, ToUTF8(charactersToLeaveEscaped));
  std::u16string chars;
  // Escapes can spell any byte, so the decoded bytes need not form valid UTF-8. Null is returned
  // when Decode refuses them.
  if (!Decode(reinterpret_cast<const UInt8 *>(out.data()), out.size(), kCFStringEncodingUTF8, false,
              &chars))
    return nullptr;
  return MakeString16(std::move(chars));
}

Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef alloc, CFURLRef url,
                                                 CFDataRef *resourceData, CFDictionaryRef *properties,
                                                 CFArrayRef, SInt32 *errorCode) {
  // Both results are cleared before anything can fail, so the caller never reads a stale pointer.
  // properties stays null even on success.
  if (resourceData) *resourceData = nullptr;
  if (properties) *properties = nullptr;
  auto fail = [&](SInt32 code) {
    if (errorCode) *errorCode = code;
    return false;
  };
  if (!Url(url)) return fail(kCFURLImproperArgumentsError);
  if (!IsFileURL(PartsOf(url))) return fail(kCFURLUnknownSchemeError);
  std::string path = FilePath(url);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return fail(errno == ENOENT || errno == ENOTDIR ? kCFURLResourceNotFoundError
                : errno == EACCES                   ? kCFURLResourceAccessViolationError
                                                    : kCFURLUnknownError);
  struct stat st;
  // Folders, devices and pipes are refused, which also keeps the loop below from reading a source
  // that has no end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(kCFURLUnknownError);
  }
  std::string bytes;
  char buf[65536];
  // Reads until end of file instead of relying on the size from fstat, since the file may grow or
  // shrink meanwhile. A read interrupted by a signal is repeated.
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return fail(kCFURLUnknownError);
    }
    if (n == 0) break;
    bytes.append(buf, n);
  }
  close(fd);
  if (resourceData)
    *resourceData = CFDataCreate(alloc, reinterpret_cast<const UInt8 *>(bytes.data()), bytes.size());
  if (errorCode) *errorCode = 0;
  return true;
}

Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef,
                                              SInt32 *errorCode) {
  auto fail = [&](SInt32 code) {
    if (errorCode) *errorCode = code;
    return false;
  };
  if (!Url(url)) return fail(kCFURLImproperArgumentsError);
  if (!IsFileURL(PartsOf(url))) return fail(kCFURLUnknownSchemeError);
  std::string path = FilePath(url);
  // A URL ending in a slash means a folder to create, so data is an error here. A folder that
  // already exists counts as success.
  if (CFURLHasDirectoryPath(url)) {
    if (dataToWrite) return fail(kCFURLImproperArgumentsError);
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
      return fail(errno == EACCES ? kCFURLResourceAccessViolationError : kCFURLUnknownError);
    if (errorCode) *errorCode = 0;
    return true;
  }
  // Keep an existing file's mode; new files get 0644.
  mode_t mode = 0644;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  // The data goes to a temporary file in the same folder, so the final rename stays on one file
  // system and replaces the target in one step. Readers see the old content or the new, never half
  // of it.
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0)
    return fail(errno == EACCES ? kCFURLResourceAccessViolationError
                : errno == ENOENT ? kCFURLResourceNotFoundError
                                  : kCFURLUnknownError);
  const UInt8 *p = CFDataGetBytePtr(dataToWrite);
  CFIndex left = CFDataGetLength(dataToWrite);
  // mkostemp creates the file for its owner alone, so the wanted mode has to be set explicitly.
  bool ok = fchmod(fd, mode) == 0;
  while (ok && left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, or the loop could run forever. After a partial
    // write, p and left move on by what was taken.
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= n;
  }
  // The content must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (ok) ok = fsync(fd) == 0;
  // Runs after a failure too, so the descriptor is not leaked. An error from close can report lost
  // data and therefore stops the rename.
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // Removes the temporary file; the target still has its old content because the rename did not
    // take place.
    unlink(tmp.c_str());
    return fail(kCFURLUnknownError);
  }
  if (errorCode) *errorCode = 0;
  return true;
}

Boolean CFURLResourceIsReachable(CFURLRef resourceURL, CFErrorRef *error) {
  if (error) *error = nullptr;
  // A URL that is not a file gives false with error left null, so callers cannot count on an error
  // object for each failure.
  if (!Url(resourceURL) || !IsFileURL(PartsOf(resourceURL))) return false;
  struct stat st;
  if (stat(FilePath(resourceURL).c_str(), &st) == 0) return true;
  // errno is read straight after the failed stat, and the caller owns the error object.
  if (error) *error = CFErrorCreate(nullptr, kCFErrorDomainPOSIX, errno, nullptr);
  return false;
}
