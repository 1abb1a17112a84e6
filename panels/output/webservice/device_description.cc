// The device check before an access: the echo test with the system's ping
// tool and the device description document over plain HTTP.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cfnetwork.h"
#include "lapi_client.h"
#include "paths.h"
#include "reply_decoder.h"
#include "xml_tree.h"

extern char **environ;

namespace {

constexpr size_t kHostField = 64;
constexpr SInt64 kEchoTicks = 300;
// The echo test ends by itself after 5 seconds ("-w 5"); this only bounds a
// tool that does not.
constexpr int kEchoHardLimitMs = 10000;

SInt64 Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What may reach the ping tool's argument vector as the host.
bool IsHostArgument(const std::string &h) {
  if (h.empty() || h[0] == '-' || h.size() >= kHostField) return false;
  for (char c : h) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '-' || c == '_' ||
          c == ':'))
      return false;
  }
  return true;
}

std::string HostOf(const char *address) {
  std::string a = address;
  if (IsDigit(a[0])) return a;
  size_t scheme = a.find("://");
  if (scheme == std::string::npos) return a;
  std::string rest = a.substr(scheme + 3);
  std::string host = rest.substr(0, rest.find_first_of(":/?#"));
  return host.empty() ? a : host;
}

// True when the echo test says the device does not answer.
bool EchoFails(const std::string &host, SInt64 startTicks) {
  std::string tool = TessaroSystemPath("/usr/bin/ping");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Three echoes within five seconds; "--" so the host is never an option.
  const char *argv[] = {tool.c_str(), "-c", "3", "-w", "5", "--", host.c_str(), nullptr};
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;  // no tool: the description request tells
  }
  bool lost = false;
  std::string line, pending;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEchoHardLimitMs);
  char buf[512];
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      // Lines are read in pieces of up to 127 bytes, as the tool's lines are.
      std::string l = pending.substr(0, eol);
      for (size_t at = 0; at < l.size() || at == 0; at += 127) {
        if (l.substr(at, 127).find("100% packet loss") != std::string::npos) lost = true;
        if (l.size() <= 127) break;
      }
      pending.erase(0, eol + 1);
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return lost || Ticks() - startTicks >= kEchoTicks;
}

// The body of GET http://host/LinkAPI/DeviceDescription/, or empty.
CFMutableDataRef FetchDescription(const std::string &host) {
  CFMutableDataRef body = CFDataCreateMutable(nullptr, 0);
  std::string url = "http://" + host + "/LinkAPI/DeviceDescription/";
  CFStringRef text = CFStringCreateWithCString(nullptr, url.c_str(), kCFStringEncodingUTF8);
  CFURLRef u = text ? CFURLCreateWithString(nullptr, text, nullptr) : nullptr;
  if (text) CFRelease(text);
  CFHTTPMessageRef req = u ? CFHTTPMessageCreateRequest(nullptr, CFSTR("GET"), u, kCFHTTPVersion1_1) : nullptr;
  if (u) CFRelease(u);
  if (!req) return body;
  CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(nullptr, req);
  CFRelease(req);
  if (!stream || !CFReadStreamOpen(stream)) {
    if (stream) CFRelease(stream);
    return body;
  }
  UInt8 block[4096];
  for (;;) {
    CFIndex n = CFReadStreamRead(stream, block, sizeof block);
    if (n < 0) {
      CFDataSetLength(body, 0);  // no answer, or a cut one
      break;
    }
    if (n == 0) break;
    CFDataAppendBytes(body, block, n);
  }
  CFReadStreamClose(stream);
  CFRelease(stream);
  return body;
}

double NumberOf(CFStringRef s) {
  if (!s) return 0;
  char buf[64];
  if (!CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8)) return 0;
  return strtod(buf, nullptr);
}

// The text of the first element of that name inside `tree`, as a number.
double ChildNumber(CFXMLTreeRef tree, CFStringRef name, bool *found = nullptr) {
  CFStringRef v = nullptr;
  mLAPIConfigurationGetXML(tree, name, &v);
  if (found) *found = v != nullptr;
  return NumberOf(v);
}

// Every element of that name below the tree in document order, not
// searching inside a match (borrowed).
void Gather(CFXMLTreeRef tree, const char *name, std::vector<CFXMLTreeRef> *out) {
  CFIndex n = CFTreeGetChildCount(tree);
  for (CFIndex i = 0; i < n; ++i) {
    CFXMLTreeRef child = CFTreeGetChildAtIndex(tree, i);
    CFXMLNodeRef node = CFXMLTreeGetNode(child);
    if (CFXMLNodeGetTypeCode(node) != kCFXMLNodeTypeElement) continue;
    char text[64];
    if (CFStringGetCString(CFXMLNodeGetString(node), text, sizeof text, kCFStringEncodingUTF8) &&
        strcmp(text, name) == 0) {
      out->push_back(child);
      continue;
    }
    Gather(child, name, out);
  }
}

}  // namespace

OSStatus mCFStringToBoolean(CFStringRef string, UInt8 *flag) {
  if (!string || !flag) return -50;
  static const CFStringRef words[] = {CFSTR("true"), CFSTR("True"), CFSTR("TRUE"),
                                      CFSTR("on"),   CFSTR("On"),   CFSTR("ON")};
  *flag = 0;
  for (CFStringRef w : words) {
    if (CFStringCompare(string, w, 0) == kCFCompareEqualTo) *flag = 1;
  }
  return 0;
}

OSStatus mLAPIConfigurationGetXML(CFTypeRef tree, CFStringRef elementName, CFStringRef *value) {
  if (!tree || !elementName || !value) return -50;
  CFIndex index = 0;
  CFXMLTreeRef found = nullptr;
  getXmlTreeChildFromTree(static_cast<CFXMLTreeRef>(tree), elementName, &index, &found);
  if (!found) return 0;
  CFXMLTreeRef first = CFTreeGetChildCount(found) > 0 ? CFTreeGetChildAtIndex(found, 0) : nullptr;
  // Borrowed from the tree, which the caller holds.
  if (first) *value = CFXMLNodeGetString(CFXMLTreeGetNode(first));
  CFRelease(found);
  return 0;
}

SInt32 soap_ConfigurationCheck(const char *address, LAPIConfiguration *configuration, double version) {
  SInt64 start = Ticks();
  if (!address || !*address || !configuration) return kLAPIUnknownErr;
  std::string host = HostOf(address);
  // Refused before anything runs: a host that is longer than its field or
  // could be read as an option or a second argument.
  if (!IsHostArgument(host)) return kLAPIInternetCannotConnect;
  if (EchoFails(host, start)) return kLAPIInternetCannotConnect;

  CFMutableDataRef body = FetchDescription(host);
  if (CFDataGetLength(body) == 0) {
    CFRelease(body);
    return kLAPIInternetCannotConnect;
  }
  SInt32 result = LAPIParseDeviceDescription(body, configuration, version);
  CFRelease(body);
  return result;
}

SInt32 LAPIParseDeviceDescription(CFDataRef body, LAPIConfiguration *configuration, double version) {
  if (!body || !configuration) return kLAPIUnknownErr;
  if (CFDataGetLength(body) == 0) return kLAPIInternetCannotConnect;
  CFXMLTreeRef doc = CFXMLTreeCreateFromData(nullptr, body, nullptr, kCFXMLParserSkipWhitespace,
                                             kCFXMLNodeCurrentVersion);
  if (!doc) return kLAPIHTTPInvalidServerResponse;

  SInt32 result = kLAPISuccess;
  CFIndex index = 0;
  CFXMLTreeRef list = nullptr;
  getXmlTreeChildFromTree(doc, CFSTR("SupportVersionList"), &index, &list);
  long n = list ? static_cast<long>(ChildNumber(list, CFSTR("ArraySize"))) : 0;
  if (list) CFRelease(list);
  if (n > 0) {
    // The i-th SupportVersion in document order, gathered once so that a
    // long list costs one walk, not one per entry.
    std::vector<CFXMLTreeRef> entries;
    Gather(doc, "SupportVersion", &entries);
    bool supported = false;
    for (long i = 0; i < n && i < static_cast<long>(entries.size()) && !supported; ++i) {
      CFIndex zero = 0;
      CFXMLTreeRef v = nullptr;
      getXmlTreeChildFromTree(entries[static_cast<size_t>(i)], CFSTR("LinkApiVersion"), &zero, &v);
      double major = v ? ChildNumber(v, CFSTR("Major")) : 0;
      double minor = v ? ChildNumber(v, CFSTR("Minor")) : 0;
      if (v) CFRelease(v);
      // A small margin, so that 3 + 1/10 is not below 3.1.
      if (major + minor / 10.0 + 1e-9 >= version) supported = true;
    }
    if (!supported) result = kLAPIInvalidVersion;
  }
  if (result == kLAPISuccess) {
    index = 0;
    CFXMLTreeRef conf = nullptr;
    getXmlTreeChildFromTree(doc, CFSTR("LinkApiConfiguration"), &index, &conf);
    if (conf) {
      LAPIConfiguration c = *configuration;
      CFStringRef v = nullptr;
      mLAPIConfigurationGetXML(conf, CFSTR("Ssl"), &v);
      if (v) mCFStringToBoolean(v, &c.Ssl);
      v = nullptr;
      mLAPIConfigurationGetXML(conf, CFSTR("PortNo"), &v);
      if (v) {
        // A port the device cannot mean is refused, never cut to 16 bits.
        char text[16] = {};
        char *end = nullptr;
        long port = CFStringGetCString(v, text, sizeof text, kCFStringEncodingUTF8) ? strtol(text, &end, 10) : -1;
        if (!end || end == text || *end || port < 1 || port > 65535) result = kLAPIHTTPInvalidServerResponse;
        else c.PortNo = static_cast<UInt16>(port);
      }
      v = nullptr;
      mLAPIConfigurationGetXML(conf, CFSTR("Type"), &v);
      UInt8 t = 0;
      if (v) mCFStringToBoolean(v, &t);
      c.Type = v && t ? 0 : 1;
      CFRelease(conf);
      if (result == kLAPISuccess) *configuration = c;
    }
  }
  CFRelease(doc);
  return result;
}
