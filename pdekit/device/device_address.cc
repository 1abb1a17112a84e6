// The device address from the queue's device URI and the MIB read through it.
#include "device_address.h"

#include "store/customization_lists.h"
#include "store/preference_lists.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Host texts handed to the library, and the community, in bytes.
constexpr CFIndex kAddressBufferSize = 255;    // at most 254 bytes
constexpr CFIndex kCommunityBufferSize = 512;  // at most 511 bytes
constexpr CFIndex kHostNameBufferSize = 1024;  // at most 1023 characters

CFArrayRef NoBonjourService(CFStringRef, CFStringRef, CFStringRef, double) { return nullptr; }

// Asks the system resolver for IPv4 only and takes the first matching record. The call blocks
// until the resolver answers. Naming one socket type avoids the same address being listed once for
// each type.
bool SystemHostResolve(const char *host, struct in_addr *address) {
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  struct addrinfo *list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  bool found = false;
  for (struct addrinfo *a = list; a != nullptr; a = a->ai_next) {
    // Family and length are checked before the cast, so sin_addr is read only from a record large
    // enough to hold it.
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(struct sockaddr_in)) {
      *address = reinterpret_cast<const struct sockaddr_in *>(a->ai_addr)->sin_addr;
      found = true;
      break;
    }
  }
  freeaddrinfo(list);
  return found;
}

// Both pointers are atomic so that a resolver can be exchanged while another thread does a lookup.
// They are never null, because the setters put the default in place of null.
std::atomic<PDECoreBonjourResolveProc> gBonjourResolver{NoBonjourService};
std::atomic<PDECoreHostResolveProc> gHostResolver{SystemHostResolve};

CFStringRef MakeString(const char *text) {
  return CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
}

CFStringRef DottedAddress(struct in_addr address) {
  // s_addr is in network byte order, so its bytes in memory are the four parts from left to right
  // on any processor. The longest text has 15 characters and fits text[16] with its terminator.
  const auto *b = reinterpret_cast<const unsigned char *>(&address.s_addr);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return MakeString(text);
}

// The caller owns the returned URL. The printer is only borrowed from the session and is not
// released.
CFURLRef CopyDeviceURI(PMPrintSession session) {
  if (session == nullptr) return nullptr;
  PMPrinter printer = nullptr;
  if (PMSessionGetCurrentPrinter(session, &printer) != 0 || printer == nullptr) return nullptr;
  CFURLRef uri = nullptr;
  if (PMPrinterCopyDeviceURI(printer, &uri) != 0) return nullptr;
  return uri;
}

// The Bonjour service of an "mdns://" URI resolved to "a.b.c.d", or NULL.
// The host is "name._type._proto.domain" with the name percent-escaped; a
// name that itself holds a "." cannot be told apart and finds nothing.
CFStringRef CopyBonjourAddress(PMPrintSession session, CFURLRef uri) {
  CFStringRef host = CFURLCopyNetLocation(uri);
  if (host == nullptr) return nullptr;
  // The split comes before the unescaping, so an escaped dot in the name does not count as a
  // separator. "Office%20V380._printer._tcp.local" gives four parts: the name "Office V380", the
  // type "_printer._tcp" and the domain "local".
  CFArrayRef parts = CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, host, CFSTR("."));
  CFRelease(host);
  if (parts == nullptr) return nullptr;
  CFStringRef result = nullptr;
  if (CFArrayGetCount(parts) == 4) {
    // The parts are borrowed from the array, domain included, so the array is released only after
    // the resolver has returned.
    auto part = [&](CFIndex i) { return static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts, i)); };
    CFStringRef name = CFURLCreateStringByReplacingPercentEscapes(kCFAllocatorDefault, part(0), CFSTR(""));
    CFStringRef type = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@.%@"), part(1), part(2));
    CFStringRef domain = part(3);
    if (name && type && CFStringGetLength(name) > 0) {
      // The timeout comes from the session's settings. The array returned by the resolver belongs
      // to this function, which releases it.
      CFArrayRef addresses = gBonjourResolver.load()(name, type, domain, GetBonjorTimeoutArgument(session));
      if (addresses != nullptr) {
        // The first IPv4 record: an IPv6 record holds no IPv4 address.
        for (CFIndex i = 0; i < CFArrayGetCount(addresses) && result == nullptr; ++i) {
          auto data = static_cast<CFDataRef>(CFArrayGetValueAtIndex(addresses, i));
          // The resolver can be replaced from outside, so each entry is checked for its type and
          // length before its bytes are read. An IPv6 record is long enough to pass and is turned
          // away by its family.
          if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID()) continue;
          if (CFDataGetLength(data) < static_cast<CFIndex>(sizeof(struct sockaddr_in))) continue;
          struct sockaddr_in sin;
          // The data's bytes need not be aligned for a sockaddr_in, so they are copied into one.
          std::memcpy(&sin, CFDataGetBytePtr(data), sizeof sin);
          if (sin.sin_family == AF_INET) result = DottedAddress(sin.sin_addr);
        }
        CFRelease(addresses);
      }
    }
    if (name) CFRelease(name);
    if (type) CFRelease(type);
  }
  CFRelease(parts);
  return result;
}

// The host text for the library: at most 254 bytes of Mac Roman, a trailing
// ":" dropped. False for a text that does not convert, is empty, or begins
// with "-" (the library's argument parser would take it for an option).
bool HostText(CFStringRef address, char (&host)[kAddressBufferSize]) {
  if (address == nullptr) return false;
  // CFStringGetCString fails on a text that does not fit, so an over-long host is refused and
  // never cut short.
  if (!CFStringGetCString(address, host, sizeof host, kCFStringEncodingMacRoman)) return false;
  size_t length = std::strlen(host);
  // "printer:" becomes "printer" and ":" alone becomes empty, which is refused. "printer:515"
  // keeps its port.
  if (length > 0 && host[length - 1] == ':') host[--length] = '\0';
  return length > 0 && host[0] != '-';
}

// SnmpGetArguments for host and oid with the administrator's community, or
// "public"; then the request. The community is wiped afterwards.
SnmpQueryResult SendRequest(PMPrintSession session, const char *host, const char *oid, MibValueType type,
                            void *out, size_t outSize, const PdeSnmpStatusWord *status) {
  // An object identifier never begins with "-"; the parser would take it for an option.
  if (oid[0] == '-') return kSnmpQueryErrorStatus;
  // "public" stays in force when no community is stored, or when the stored one is empty, does not
  // convert or is longer than 511 bytes.
  char community[kCommunityBufferSize] = "public";
  if (CFStringRef stored = MyCopyCommunityKeyArgument(session)) {
    // The conversion goes into a separate buffer, so a failed one cannot leave partial text over
    // the default.
    char decoded[kCommunityBufferSize];
    if (CFStringGetLength(stored) > 0 &&
        CFStringGetCString(stored, decoded, sizeof decoded, kCFStringEncodingUTF8) && decoded[0] != '\0')
      std::memcpy(community, decoded, sizeof community);
    // A plain memset on a buffer that is not read again may be optimised away; explicit_bzero is
    // not. It runs whether or not the conversion worked.
    explicit_bzero(decoded, sizeof decoded);
    CFRelease(stored);
  }
  // The library's argument vector takes writable text, so host and oid are copied. The copies must
  // live until PdeSnmpGet returns.
  std::string hostArg(host), oidArg(oid);
  char tool[] = "snmpget", output[] = "-Os", communityFlag[] = "-c", versionFlag[] = "-v", version[] = "1";
  // This reads as the command line "snmpget -Os -c community -v 1 host oid", closed by a null
  // pointer. Host and oid come last and have no flag in front, which is why neither may begin with
  // "-".
  char *argv[kSnmpGetArgumentCount + 1] = {tool,    output,          communityFlag, community,
                                           versionFlag, version, hostArg.data(), oidArg.data(), nullptr};
  SnmpQueryResult result = PdeSnmpGet(kSnmpGetArgumentCount, argv, out, outSize, type, session, status);
  explicit_bzero(community, sizeof community);
  return result;
}

// A context without a cached address: the connection type anew, and the
// address cached when one comes.
void FillAddressCache(PDECoreContext *context) {
  // The type is set first because the address lookup below depends on it. Both can query the
  // session's printer again, and a Bonjour lookup may take up to the resolver's timeout.
  context->connectionType = GetConnectionType(context->session);
  if (CFStringRef address = CopyIPAddressLpdOrBonjour(context->session, context->connectionType)) {
    // The context stores its own copy, so the reference obtained here is released right after.
    PDECoreSetIPAddress(context, address);
    CFRelease(address);
  }
}

}  // namespace

extern "C" {

// Applies to the whole process, not to one session. Null brings the default back.
void PDECoreSetBonjourResolver(PDECoreBonjourResolveProc resolver) {
  gBonjourResolver.store(resolver ? resolver : NoBonjourService);
}

void PDECoreSetHostResolver(PDECoreHostResolveProc resolver) {
  gHostResolver.store(resolver ? resolver : SystemHostResolve);
}

SInt32 iGetProtocolByUrl(CFStringRef uri) {
  if (uri == nullptr) return kConnectionUnknown;
  if (CFStringHasPrefix(uri, CFSTR("lpd://"))) return kConnectionLpd;
  if (CFStringHasPrefix(uri, CFSTR("mdns://"))) return kConnectionBonjour;
  if (CFStringHasPrefix(uri, CFSTR("pap://"))) return kConnectionAppleTalk;
  if (CFStringHasPrefix(uri, CFSTR("usb://"))) return kConnectionUsb;
  return kConnectionUnknown;
}

CFStringRef CopyDeviceURL(PMPrintSession session) {
  CFURLRef uri = CopyDeviceURI(session);
  if (uri == nullptr) return nullptr;
  CFStringRef text = CFURLGetString(uri);
  // The text belongs to the URL, so it is copied before the URL is released. The caller owns the
  // copy.
  CFStringRef copy = text ? CFStringCreateCopy(kCFAllocatorDefault, text) : nullptr;
  CFRelease(uri);
  return copy;
}

SInt32 GetConnectionType(PMPrintSession session) {
  CFStringRef text = CopyDeviceURL(session);
  if (text == nullptr) return kConnectionUnknown;
  SInt32 type = iGetProtocolByUrl(text);
  CFRelease(text);
  return type;
}

CFStringRef CopyIPAddressLpdOrBonjour(PMPrintSession session, SInt32 connectionType) {
  if (connectionType != kConnectionLpd && connectionType != kConnectionBonjour) return nullptr;
  CFURLRef uri = CopyDeviceURI(session);
  if (uri == nullptr) return nullptr;
  CFStringRef address = nullptr;
  if (connectionType == kConnectionLpd) {
    address = CFURLCopyNetLocation(uri);
    // An empty location is turned into null, so callers need to test for null only.
    if (address != nullptr && CFStringGetLength(address) == 0) {
      CFRelease(address);
      address = nullptr;
    }
  } else {
    address = CopyBonjourAddress(session, uri);
  }
  CFRelease(uri);
  return address;
}

CFStringRef CopyChangeNetLocationToIPAddress(CFStringRef host) {
  if (host == nullptr) return nullptr;
  char text[kHostNameBufferSize];
  if (!CFStringGetCString(host, text, sizeof text, kCFStringEncodingASCII)) return nullptr;
  // Everything from the first colon on is dropped, because the resolver wants a bare host:
  // "printer:515" becomes "printer". A text that begins with a colon is then empty and gives null.
  if (char *colon = std::strchr(text, ':')) *colon = '\0';
  if (text[0] == '\0') return nullptr;
  struct in_addr address = {};
  if (!gHostResolver.load()(text, &address)) return nullptr;
  return DottedAddress(address);
}

// The way without a cache: the address is worked out from the device URI on each call. Wrong
// arguments are reported before a missing session. A connection type other than lpd or Bonjour
// leaves the address null, which HostText refuses, so the result is kSnmpQueryFailed.
SnmpQueryResult GetMibValueGeneral(PMPrintSession session, MibValueType type, const char *oid, void *out,
                                   size_t outSize) {
  if (oid == nullptr || out == nullptr || outSize == 0) return kSnmpQueryBadArgument;
  if (session == nullptr) return kSnmpQueryNoPrintSession;
  CFURLRef uri = CopyDeviceURI(session);
  if (uri == nullptr) return kSnmpQueryFailed;
  CFStringRef address = nullptr;
  switch (iGetProtocolByUrl(CFURLGetString(uri))) {
    case kConnectionLpd:
      address = CFURLCopyNetLocation(uri);
      break;
    case kConnectionBonjour:
      address = CopyBonjourAddress(session, uri);
      break;
    default:
      break;
  }
  // The address is an object of its own, so it outlives the URL it was taken from.
  CFRelease(uri);
  char host[kAddressBufferSize];
  bool usable = HostText(address, host);
  // The host text is already in the local buffer, so the address can go before the request is
  // made.
  if (address) CFRelease(address);
  if (!usable) return kSnmpQueryFailed;
  return SendRequest(session, host, oid, type, out, outSize, nullptr);
}

// The address is borrowed and not released. A host name works as well as a dotted address, since
// the text goes to the library as HostText leaves it.
SnmpQueryResult GetMibValueIPv4(PMPrintSession session, MibValueType type, const char *oid, void *out,
                                size_t outSize, CFStringRef address, const PdeSnmpStatusWord *status) {
  if (oid == nullptr || out == nullptr || outSize == 0) return kSnmpQueryBadArgument;
  if (session == nullptr) return kSnmpQueryNoPrintSession;
  char host[kAddressBufferSize];
  if (!HostText(address, host)) return kSnmpQueryFailed;
  return SendRequest(session, host, oid, type, out, outSize, status);
}

void PDECoreSetIPAddress(PDECoreContext *context, CFStringRef address) {
  if (context == nullptr) return;
  // The copy is made before the old string is released, because the caller may pass the cached
  // string itself. A null address simply clears the cache.
  CFStringRef copy = address ? CFStringCreateCopy(kCFAllocatorDefault, address) : nullptr;
  if (context->deviceAddress) CFRelease(context->deviceAddress);
  context->deviceAddress = copy;
}

// Uses the address cached in the context, fills the cache when the type or the address is missing,
// and falls back to GetMibValueGeneral when still no address comes. status goes along only on the
// ways that use the cached address.
SnmpQueryResult PDECoreGetMibValue(PDECoreContext *context, MibValueType type, const char *oid, void *out,
                                   size_t outSize, const PdeSnmpStatusWord *status) {
  if (context == nullptr) return kSnmpQueryNoPrintSession;
  PMPrintSession session = context->session;
  SnmpQueryResult result;
  if (context->connectionType != kConnectionUnknown && context->deviceAddress != nullptr) {
    result = GetMibValueIPv4(session, type, oid, out, outSize, context->deviceAddress, status);
  } else {
    FillAddressCache(context);
    if (context->deviceAddress != nullptr)
      result = GetMibValueIPv4(session, type, oid, out, outSize, context->deviceAddress, status);
    else
      result = GetMibValueGeneral(session, type, oid, out, outSize);
  }
  // These two results may mean that the cached address is no longer right, so the next call works
  // it out afresh. Other results keep the cache.
  if (result == kSnmpQueryNoAnswer || result == kSnmpQueryFailed) {
    context->connectionType = kConnectionUnknown;
    PDECoreSetIPAddress(context, nullptr);
  }
  return result;
}

// True means that the queue's address resolves to an IPv4 address. No SNMP request is sent, so it
// does not show that the device answers. The lookup may block.
Boolean PDECoreCheckIPAddress(PMPrintSession session) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  if (context == nullptr) return false;
  if (context->connectionType == kConnectionUnknown || context->deviceAddress == nullptr)
    FillAddressCache(context);
  // Filling the cache can still leave it without an address: a USB queue has a known type but no
  // address, so the answer is false.
  if (context->connectionType == kConnectionUnknown || context->deviceAddress == nullptr) return false;
  // The resolved text is only a test and is thrown away; the context keeps the address as it was.
  CFStringRef resolved = CopyChangeNetLocationToIPAddress(context->deviceAddress);
  if (resolved == nullptr) return false;
  CFRelease(resolved);
  return true;
}

}  // extern "C"
