// The view is built by the XML check itself (ScanXmlPlist's sink); texts are
// decoded as libplist decodes them for CFPropertyListCreateWithData, and
// strings are given as the CFString made from them reads back. A binary list
// is viewed from the CF objects its reader makes.
#include "plist_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cf_private.h"
#include "plist_formats.h"

namespace tessaro_plist {

namespace {

void AppendCodePoint(uint32_t c, std::string *out) {
  // Surrogates are written as three bytes each, as libplist writes them
  // (which then reads back as Latin 1, as any malformed UTF-8 does).
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// "&...;" at the start of s: its character(s) appended, *length := its size.
bool Entity(std::string_view s, std::string *out, size_t *length) {
  size_t semi = s.find(';');
  if (semi == std::string_view::npos) return false;
  std::string_view name = s.substr(1, semi - 1);
  *length = semi + 1;
  static const struct {
    std::string_view name;
    char c;
  } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto &n : kNamed) {
    if (name == n.name) {
      out->push_back(n.c);
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return false;
  int base = 10;
  name.remove_prefix(1);
  if (name[0] == 'x' || name[0] == 'X') {
    base = 16;
    name.remove_prefix(1);
  }
  if (name.empty()) return false;
  uint32_t c = 0;
  for (char d : name) {
    int v = d >= '0' && d <= '9'                ? d - '0'
            : base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10
            : base == 16 && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                 : -1;
    if (v < 0) return false;
    c = c * base + v;
    if (c > 0x10FFFF) return false;
  }
  if (c == 0) return false;
  AppendCodePoint(c, out);
  return true;
}

// The text of a key or string element: entities replaced, CDATA sections
// taken as they stand, comments dropped. False for an entity libplist refuses.
bool DecodeText(std::string_view raw, std::string *out) {
  out->clear();
  size_t at = 0;
  while (at < raw.size()) {
    size_t stop = raw.find_first_of("&<", at);
    if (stop == std::string_view::npos) stop = raw.size();
    out->append(raw.substr(at, stop - at));
    at = stop;
    if (at >= raw.size()) break;
    if (raw[at] == '&') {
      size_t length = 0;
      if (!Entity(raw.substr(at), out, &length)) return false;
      at += length;
    } else if (raw.compare(at, 9, "<![CDATA[") == 0) {
      // The check has seen where each section and comment ends.
      size_t end = raw.find("]]>", at + 9);
      out->append(raw.substr(at + 9, end - at - 9));
      at = end + 3;
    } else {
      at = raw.find("-->", at + 4) + 3;
    }
  }
  return true;
}

bool PlainAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c == 0 || c >= 0x80) return false;
  return true;
}

// Text that reads as it stands: no entity, CDATA or comment, plain ASCII.
bool Verbatim(std::string_view s) {
  for (unsigned char c : s)
    if (c == '&' || c == '<' || c == 0 || c >= 0x80) return false;
  return true;
}

Kind LeafKind(std::string_view name) {
  switch (name[0]) {
    case 's': return Kind::kString;
    case 'i': return Kind::kInteger;
    case 'r': return Kind::kReal;
    case 'd': return name == "date" ? Kind::kDate : Kind::kData;
    default: return Kind::kBoolean;  // "true" or "false"
  }
}

}  // namespace

class ViewBuilder : public cfimpl::XmlPlistSink {
 public:
  explicit ViewBuilder(View *view) : view_(view) {}

  bool Key(std::string_view raw, bool emptyTag, std::string *why) override {
    // libplist refuses "<key/>" (while "<key></key>" is an empty key).
    if (emptyTag) {
      *why = "a key written as an empty tag";
      return false;
    }
    return Text(raw, &key_, why);
  }

  bool Leaf(std::string_view name, std::string_view raw, std::string *why) override {
    // The check has let through only the names LeafKind tells apart.
    Node &node = Add(LeafKind(name));
    node.truth = name == "true";
    if (node.kind == Kind::kString) {
      std::string_view text;
      if (!Text(raw, &text, why)) return false;
      view_->nodes_.back().text = text;
    } else {
      node.text = raw;
    }
    return true;
  }

  void Open(bool dictionary) override {
    Add(dictionary ? Kind::kDictionary : Kind::kArray);
    open_.push_back(static_cast<uint32_t>(view_->nodes_.size() - 1));
  }

  void Close() override {
    view_->nodes_[open_.back()].next = static_cast<uint32_t>(view_->nodes_.size());
    open_.pop_back();
  }

  // The nodes of a list already read into CF objects (a binary list).
  void Object(CFTypeRef cf) {
    using namespace cfimpl;
    CFTypeID type = TypeOf(cf);
    if (type == kTypeString) {
      // As CFStringGetCString gives it: none for a lone surrogate.
      std::string utf8;
      const std::u16string &chars = Chars(cf);
      bool whole = Encode(chars, 0, chars.size(), kCFStringEncodingUTF8, 0, false, &utf8, -1) ==
                   static_cast<CFIndex>(chars.size());
      Node &node = Add(Kind::kString);
      node.lossy = !whole;
      if (whole) view_->nodes_.back().text = view_->texts_.emplace_back(std::move(utf8));
    } else if (type == kTypeNumber) {
      CFNumberRef number = static_cast<CFNumberRef>(cf);
      char text[40];
      if (CFNumberIsFloatType(number)) {
        double d = 0;
        CFNumberGetValue(number, kCFNumberFloat64Type, &d);
        snprintf(text, sizeof text, "%.17g", d);
      } else {
        SInt64 i = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &i);
        snprintf(text, sizeof text, "%lld", static_cast<long long>(i));
      }
      Add(CFNumberIsFloatType(number) ? Kind::kReal : Kind::kInteger);
      view_->nodes_.back().text = view_->texts_.emplace_back(text);
    } else if (type == kTypeBoolean) {
      Add(Kind::kBoolean).truth = CFBooleanGetValue(static_cast<CFBooleanRef>(cf));
    } else if (type == kTypeDate || type == kTypeData) {
      Add(type == kTypeDate ? Kind::kDate : Kind::kData);
    } else if (type == kTypeArray) {
      Open(false);
      for (const void *value : Arr(cf)->values) Object(value);
      Close();
    } else if (type == kTypeDictionary) {
      Open(true);
      for (const auto &entry : Dict(cf)->entries) {
        key_ = view_->texts_.emplace_back(ToUTF8(entry.key));
        Object(entry.value);
      }
      Close();
    }
  }

 private:
  Node &Add(Kind kind) {
    std::vector<Node> &nodes = view_->nodes_;
    Node node{kind, false, false, static_cast<uint32_t>(nodes.size() + 1), 0, {}, {}};
    if (!open_.empty()) {
      Node &parent = nodes[open_.back()];
      ++parent.count;
      if (parent.kind == Kind::kDictionary) node.key = key_;
    }
    nodes.push_back(node);
    return nodes.back();
  }

  // The text as the CFString made from it gives it back in UTF-8.
  bool Text(std::string_view raw, std::string_view *text, std::string *why) {
    if (Verbatim(raw)) {
      *text = raw;
      return true;
    }
    std::string decoded;
    if (!DecodeText(raw, &decoded)) {
      *why = "an unknown or malformed entity";
      return false;
    }
    if (!PlainAscii(decoded)) decoded = cfimpl::ToUTF8(cfimpl::FromUTF8(decoded));
    *text = view_->texts_.emplace_back(std::move(decoded));
    return true;
  }

  View *view_;
  std::vector<uint32_t> open_;
  std::string_view key_;
};

bool View::Read(std::string bytes, std::string *why) {
  nodes_.clear();
  texts_.clear();
  bytes_ = std::move(bytes);
  if (cfimpl::IsBinaryPlist(bytes_.data(), bytes_.size())) {
    // Rare (the shipped lists are XML): read into CF objects, then viewed.
    CFTypeRef list = cfimpl::ReadBinaryPlist(reinterpret_cast<const UInt8 *>(bytes_.data()),
                                             bytes_.size(), kCFPropertyListImmutable, why);
    if (list == nullptr) return false;
    ViewBuilder builder(this);
    builder.Object(list);
    CFRelease(list);
    return true;
  }
  // The shortest node, "<true/>", takes 7 bytes: reserved for that many, the
  // vector never moves, and only the part in use is ever touched.
  nodes_.reserve(bytes_.size() / 7 + 2);
  std::vector<CFAbsoluteTime> dates;
  ViewBuilder builder(this);
  if (bytes_.empty() || !cfimpl::ScanXmlPlist(bytes_.data(), bytes_.size(), &dates, why, &builder)) {
    if (why->empty()) *why = "no property list";
    nodes_.clear();
    texts_.clear();
    return false;
  }
  return true;
}

bool View::ReadFile(const std::string &path, std::string *why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot open " + path + ": " + strerror(errno);
    return false;
  }
  // Read straight into a string of the file's size and one byte more, to
  // meet the end without growing; it grows only if the file does.
  struct stat info;
  std::string bytes;
  if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.resize(static_cast<size_t>(info.st_size) + 1);
  size_t have = 0;
  bool failed = false;
  while (true) {
    if (have == bytes.size()) bytes.resize(have + 65536);
    ssize_t n = read(fd, &bytes[have], bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    have += static_cast<size_t>(n);
  }
  int error = errno;
  close(fd);
  if (failed) {
    *why = "cannot read " + path + ": " + strerror(error);
    return false;
  }
  bytes.resize(have);
  return Read(std::move(bytes), why);
}

const Node *View::Value(const Node *dictionary, std::string_view key) const {
  if (dictionary == nullptr || dictionary->kind != Kind::kDictionary) return nullptr;
  const Node *found = nullptr;
  for (uint32_t i = static_cast<uint32_t>(dictionary - nodes_.data()) + 1; i < dictionary->next;
       i = nodes_[i].next) {
    if (nodes_[i].key == key) found = &nodes_[i];
  }
  return found;
}

const Node *View::Value(const Node *dictionary, std::string_view key, Kind kind) const {
  const Node *node = Value(dictionary, key);
  return node != nullptr && node->kind == kind ? node : nullptr;
}

const Node *View::At(const Node *array, size_t index) const {
  if (array == nullptr || array->kind != Kind::kArray || index >= array->count) return nullptr;
  uint32_t i = static_cast<uint32_t>(array - nodes_.data()) + 1;
  for (; index > 0; --index) i = nodes_[i].next;
  return &nodes_[i];
}

const Node *View::At(const Node *array, size_t index, Kind kind) const {
  const Node *node = At(array, index);
  return node != nullptr && node->kind == kind ? node : nullptr;
}

bool NumberValue(const Node *number, CFNumberType type, void *value) {
  if (number == nullptr) return false;
  std::string text(number->text);
  CFNumberRef cf = nullptr;
  if (number->kind == Kind::kInteger) {
    // libplist's reading: strtoull in any base C gives, the sign included.
    SInt64 i = static_cast<SInt64>(strtoull(text.c_str(), nullptr, 0));
    cf = CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
  } else if (number->kind == Kind::kReal) {
    double d = strtod(text.c_str(), nullptr);
    cf = CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
  } else {
    return false;
  }
  bool ok = CFNumberGetValue(cf, type, value);
  CFRelease(cf);
  return ok;
}

}  // namespace tessaro_plist
