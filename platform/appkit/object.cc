// Run-time classes, the secret string type and the main-thread check.
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "appkit.h"
#include "strict.h"

namespace appkit {

namespace {

// Keeps a registry of classes by name, a string that zeroes its bytes before giving them up, and a
// main-thread check. Create makes an object through its factory and stamps it with the registered
// name, from which IsKindOfClass later walks the parent names. SecureString routes its changes
// through Wipe, Assign and Append so that old contents are overwritten before a buffer is
// replaced.
std::map<std::string, ClassInfo> &Classes() {
  static std::map<std::string, ClassInfo> classes;
  return classes;
}

// The main thread is the first thread that used the layer.
std::thread::id MainThread() {
  // Fixed by the first call for the life of the process, so CheckMainThread must first run on the
  // main thread.
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

}  // namespace

bool ClassRegistry::Register(const std::string &name, const std::string &parent, ObjectFactory factory) {
  if (name.empty()) return false;
  // A name already taken keeps its first entry, and the result is false. The parent is not looked
  // up, so it may be registered later.
  return Classes().emplace(name, ClassInfo{name, parent, std::move(factory)}).second;
}

const ClassInfo *ClassRegistry::Find(const std::string &name) {
  auto it = Classes().find(name);
  // Points into the map; it stays valid while others are added, until Unregister removes this
  // name.
  return it == Classes().end() ? nullptr : &it->second;
}

std::unique_ptr<Object> ClassRegistry::Create(const std::string &name) {
  const ClassInfo *info = Find(name);
  if (!info || !info->factory) return nullptr;
  std::unique_ptr<Object> object = info->factory();
  if (object) object->SetClassName(name);
  return object;
}

bool ClassRegistry::IsSubclass(const std::string &name, const std::string &ancestor) {
  std::string current = name;
  // The chain is data; a loop in it must not hang the caller.
  for (size_t depth = 0; depth < 64 && !current.empty(); ++depth) {
    // Tested before the lookup, so a class is its own ancestor. NSButton against NSView compares
    // NSButton, NSControl, then NSView.
    if (current == ancestor) return true;
    const ClassInfo *info = Find(current);
    if (!info) return false;
    current = info->parent;
  }
  return false;
}

void ClassRegistry::Unregister(const std::string &name) { Classes().erase(name); }

const std::string &Object::BaseName() const {
  static const std::string name = "NSObject";
  return name;
}

bool Object::IsKindOfClass(const std::string &name) const {
  return ClassRegistry::IsSubclass(ClassName(), name);
}

void CheckMainThread(const char *call) {
  if (std::this_thread::get_id() != MainThread()) TSStrictViolation(call, "called off the main thread");
}

// ---- SecureString ----------------------------------------------------------------

void WipeString(std::string *text) {
  if (!text) return;
  if (!text->empty()) {
    // A volatile walk the compiler cannot drop as a dead store.
    volatile char *p = &(*text)[0];
    for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
  }
  text->clear();
}

SecureString::SecureString(SecureString &&other) noexcept : text_(std::move(other.text_)) {
  other.text_.clear();
}

SecureString &SecureString::operator=(const SecureString &other) {
  // Assign wipes first, so self-assignment would destroy the source.
  if (this != &other) Assign(other.text_);
  return *this;
}

SecureString &SecureString::operator=(SecureString &&other) noexcept {
  if (this != &other) {
    Wipe();
    text_ = std::move(other.text_);
    other.text_.clear();
  }
  return *this;
}

void SecureString::Wipe() {
  // Wipe the whole buffer, not only what is in use now.
  text_.resize(text_.capacity());
  WipeString(&text_);
}

void SecureString::Assign(const std::string &utf8) {
  Wipe();
  // At least 64 bytes are reserved, so short texts can grow without moving.
  text_.reserve(utf8.size() < 64 ? 64 : utf8.size());
  text_.append(utf8);
}

void SecureString::AssignCFString(CFStringRef text) {
  Wipe();
  if (!text) return;
  CFIndex length = CFStringGetLength(text);
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<size_t>(size), '\0');
  if (CFStringGetCString(text, &buffer[0], size, kCFStringEncodingUTF8)) {
    buffer.resize(std::strlen(buffer.c_str()));
    Assign(buffer);
  }
  // This plain copy is wiped in full, also after a failed conversion.
  buffer.resize(buffer.capacity());
  WipeString(&buffer);
}

void SecureString::Append(const std::string &utf8) {
  if (text_.size() + utf8.size() > text_.capacity()) {
    // Growing would leave the old buffer behind unwiped: move by hand.
    std::string bigger;
    // With 60 bytes held, 10 added and a capacity of 64, this reserves 140, leaving room for later
    // appends.
    bigger.reserve((text_.size() + utf8.size()) * 2);
    bigger.append(text_);
    Wipe();
    text_.swap(bigger);
  }
  text_.append(utf8);
}

void SecureString::Backspace() {
  if (text_.empty()) return;
  // Steps back over UTF-8 continuation bytes to remove a whole code point: for 61 C3 A9, end goes
  // from 2 to 1 and 61 remains.
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  // Zeroed first, because shrinking leaves the bytes in the buffer.
  for (size_t i = end; i < text_.size(); ++i) text_[i] = 0;
  text_.resize(end);
}

size_t SecureString::Length() const {
  size_t n = 0;
  // Counts code points by skipping continuation bytes; 61 C3 A9 gives 2.
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

CFStringRef SecureString::CopyCFString() const {
  CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(text_.data()),
                                          static_cast<CFIndex>(text_.size()), kCFStringEncodingUTF8, false);
  // Bytes that are not valid UTF-8 yield a substitute string instead of null. The caller releases
  // the result.
  return s ? s : CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
}

std::string SecureString::Mask() const {
  std::string mask;
  for (size_t i = 0; i < Length(); ++i) mask += "\xE2\x80\xA2";  // U+2022 bullet
  return mask;
}

}  // namespace appkit
