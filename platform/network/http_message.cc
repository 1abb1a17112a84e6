/*
 * Builds HTTP request messages in memory and turns them into the bytes of a request; it sends
 * nothing itself. The URL and method are checked before a message is created and header fields
 * when they are set, because the serializer joins the stored text without looking at it again.
 * Each public call that takes a message goes through Msg first, which reports a wrong object and
 * makes the call do nothing or return null.
 */
#include <strings.h>

#include "network_private.h"
#include "strict.h"

namespace {

CFTypeID MessageTypeID() {
  static const CFTypeID id = cfimpl::RegisterType("CFHTTPMessage");
  return id;
}

__CFHTTPMessage *Msg(CFHTTPMessageRef m, const char *call) {
  auto *p = cfimpl::Cast<__CFHTTPMessage>(m, MessageTypeID());
  if (!p) TSStrictViolation(call, "not an HTTP message");
  return p;
}

// Header names and values must not end the line they are on.
bool Clean(const std::string &s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

__CFHTTPMessage::__CFHTTPMessage() : Object(MessageTypeID()) {}

namespace tsnet {

std::string RequestPath(const std::string &url) {
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t slash = url.find('/', start);
  if (slash == std::string::npos) return "/";
  std::string path = url.substr(slash);
  size_t hash = path.find('#');
  return hash == std::string::npos ? path : path.substr(0, hash);
}

}  // namespace tsnet

extern "C" {

const CFStringRef kCFHTTPVersion1_1 = CFSTR("HTTP/1.1");

CFTypeID CFHTTPMessageGetTypeID(void) { return MessageTypeID(); }

CFHTTPMessageRef CFHTTPMessageCreateRequest(CFAllocatorRef, CFStringRef requestMethod, CFURLRef url,
                                            CFStringRef httpVersion) {
  if (!requestMethod || !url || !httpVersion) {
    TSStrictViolation("CFHTTPMessageCreateRequest", "NULL argument");
    return nullptr;
  }
  CFStringRef abs = CFURLGetString(url);
  CFURLRef base = CFURLGetBaseURL(url);
  std::string text = cfimpl::ToUTF8(abs);
  // A URL with a base holds only its relative part as its string, so it is resolved before the
  // checks below.
  if (base) {
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    text = cfimpl::ToUTF8(CFURLGetString(absolute));
    CFRelease(absolute);
  }
  if (text.size() < 8 || strncasecmp(text.c_str(), "http://", 7) != 0 || text[7] == '/' || !Clean(text) ||
      text.find(' ') != std::string::npos)
    return nullptr;
  std::string method = cfimpl::ToUTF8(requestMethod);
  // A space ends the method in the request line, so one inside it would shift the fields that
  // follow.
  if (method.empty() || method.find_first_of(" \r\n") != std::string::npos) return nullptr;
  auto *m = new __CFHTTPMessage;
  m->method = method;
  m->url = text;
  m->version = cfimpl::ToUTF8(httpVersion);
  return m;
}

void CFHTTPMessageSetHeaderFieldValue(CFHTTPMessageRef message, CFStringRef headerField, CFStringRef value) {
  __CFHTTPMessage *m = Msg(message, "CFHTTPMessageSetHeaderFieldValue");
  if (!m || !headerField) return;
  std::string name = cfimpl::ToUTF8(headerField);
  std::string text = cfimpl::ToUTF8(value);
  // A colon would end the name early. Unfit input is dropped without a report, and the message
  // stays as it was.
  if (name.empty() || !Clean(name) || name.find(':') != std::string::npos || !Clean(text)) return;
  for (auto it = m->fields.begin(); it != m->fields.end(); ++it) {
    if (strcasecmp(it->first.c_str(), name.c_str()) == 0) {
      if (value) {
        // Only the value changes; the field keeps its place and first spelling. Setting "Accept"
        // to a and then "ACCEPT" to b leaves "Accept: b".
        it->second = text;
      } else {
        // Erasing invalidates the iterator, so the loop must not go on. Stopping at the first
        // match is enough, since this function never stores two fields whose names differ only in
        // case.
        m->fields.erase(it);
      }
      return;
    }
  }
  if (value) m->fields.emplace_back(name, text);
}

CFStringRef CFHTTPMessageCopyHeaderFieldValue(CFHTTPMessageRef message, CFStringRef headerField) {
  __CFHTTPMessage *m = Msg(message, "CFHTTPMessageCopyHeaderFieldValue");
  if (!m || !headerField) return nullptr;
  std::string name = cfimpl::ToUTF8(headerField);
  for (const auto &f : m->fields) {
    if (strcasecmp(f.first.c_str(), name.c_str()) == 0) return cfimpl::MakeString(f.second);
  }
  return nullptr;
}

void CFHTTPMessageSetBody(CFHTTPMessageRef message, CFDataRef bodyData) {
  __CFHTTPMessage *m = Msg(message, "CFHTTPMessageSetBody");
  if (!m) return;
  // Null data therefore leaves an empty body.
  m->body.clear();
  if (bodyData) {
    const UInt8 *p = CFDataGetBytePtr(bodyData);
    // The bytes are copied, so the message does not depend on bodyData afterwards.
    m->body.assign(p, p + CFDataGetLength(bodyData));
  }
}

CFDataRef CFHTTPMessageCopyBody(CFHTTPMessageRef message) {
  __CFHTTPMessage *m = Msg(message, "CFHTTPMessageCopyBody");
  if (!m) return nullptr;
  return CFDataCreate(nullptr, m->body.data(), static_cast<CFIndex>(m->body.size()));
}

CFURLRef CFHTTPMessageCopyRequestURL(CFHTTPMessageRef request) {
  __CFHTTPMessage *m = Msg(request, "CFHTTPMessageCopyRequestURL");
  if (!m) return nullptr;
  CFStringRef s = cfimpl::MakeString(m->url);
  CFURLRef u = CFURLCreateWithString(nullptr, s, nullptr);
  CFRelease(s);
  return u;
}

CFDataRef CFHTTPMessageCopySerializedMessage(CFHTTPMessageRef message) {
  __CFHTTPMessage *m = Msg(message, "CFHTTPMessageCopySerializedMessage");
  if (!m) return nullptr;
  std::string head = m->method + " " + tsnet::RequestPath(m->url) + " " + m->version + "\r\n";
  for (const auto &f : m->fields) head += f.first + ": " + f.second + "\r\n";
  // This empty line ends the header section and is needed even without fields or a body.
  head += "\r\n";
  CFMutableDataRef out = CFDataCreateMutable(nullptr, 0);
  CFDataAppendBytes(out, reinterpret_cast<const UInt8 *>(head.data()), static_cast<CFIndex>(head.size()));
  if (!m->body.empty()) CFDataAppendBytes(out, m->body.data(), static_cast<CFIndex>(m->body.size()));
  return out;
}

}  // extern "C"
