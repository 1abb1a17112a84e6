/*
 * Sends one SOAP request to the device and returns the reply body as CFData, either through a
 * CFNetwork stream or through Secure Transport on a socket opened here. initWithServerName checks
 * the address and prepares the URL; sendMessage then picks the path by mSSL. On the TLS path
 * SocketRead and SocketWrite carry the bytes under one deadline, and SOAPHTTPReplyBody takes the
 * body out of the raw reply. When the handshake fails, the device's certificate is examined: it
 * may supply a host name for one more attempt, or be saved to disk with its path kept in
 * mCertPath.
 */
#include "soap_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "certificates.h"
#include "paths.h"
#include "resolve.h"
#include "soap_request.h"

// Set by clientCB and cleared at the start of each plain HTTP exchange. It is shared by the whole
// process, so two such exchanges must not overlap.
std::atomic<int> gResponseF{0};

namespace {

constexpr OSStatus kIoErr = -36;
constexpr double kHttpWaitSeconds = 180 / 60.0;
// In sixtieths of a second: 1800 * 1000 / 60 gives 30000 ms for the handshake loop.
constexpr SInt64 kHandshakeTicks = 1800;
constexpr size_t kBlock = 1024;
// Debug switch: write one byte per call.
bool oneAtATime = false;

// A steady clock, so setting the system time neither stretches nor cuts a deadline. The values
// only make sense compared with one another.
SInt64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A host name or dotted address: letters, digits, dots, hyphens and
// underscores, not starting with a hyphen (it reaches a command line).
bool IsHostText(const char *s) {
  if (!s || !*s || *s == '-') return false;
  for (const char *p = s; *p; ++p) {
    char c = *p;
    // A colon is not in the set, so "host:port" and IPv6 literals are refused.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_'))
      return false;
  }
  return true;
}

// The host of "scheme://host[:port]/..." or the whole text.
std::string HostOfURL(const std::string &text) {
  size_t scheme = text.find("://");
  if (scheme == std::string::npos) return text;
  std::string rest = text.substr(scheme + 3);
  size_t end = rest.find_first_of(":/?#");
  std::string host = rest.substr(0, end);
  return host.empty() ? text : host;
}

CFStringRef MakeString(const std::string &s) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(s.data()), static_cast<CFIndex>(s.size()),
                                 kCFStringEncodingUTF8, false);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Saves the certificate privately for the user; the path, or "".
std::string SaveCertificate(const UInt8 *bytes, size_t length) {
  std::string path = TessaroSpoolFolder() + "/device-certificate-XXXXXX.der";
  // The 4 is the length of ".der", which tells mkstemps where the X characters end.
  int fd = mkstemps(path.data(), 4);  // O_EXCL, mode 0600, unpredictable name
  if (fd < 0) return std::string();
  size_t off = 0;
  // write may take fewer bytes than asked, so the loop goes on from off; an interrupted call is
  // simply repeated.
  while (off < length) {
    ssize_t n = write(fd, bytes + off, length - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  bool ok = off == length && fsync(fd) == 0;
  // close stands on the left so that it runs even when the write has already failed. If any step
  // failed the file is removed, so a returned path always names a completely written certificate.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path.c_str());
    return std::string();
  }
  return path;
}

}  // namespace

// ---- the HTTP reply as Secure Transport brings it --------------------------
// Written here because no HTTP library can sit on SSLRead; it accepts only
// what HTTP/1.1 allows and fails rather than guessing.
bool SOAPHTTPReplyBody(const std::string &raw, std::string *body) {
  // The head ends at the first blank line; without one the reply was cut and is refused. The
  // status code is not looked at, so the body of an error reply is returned as well.
  size_t head = raw.find("\r\n\r\n");
  if (head == std::string::npos) return false;
  // Keeps the line break of the last field, so the lookup below finds an end for every value.
  std::string fields = raw.substr(0, head + 2);
  std::string rest = raw.substr(head + 4);
  // Finds a field regardless of case. The lowered copy has the same length as fields, so a
  // position found in one is valid in the other. The line break in front of the key ties the match
  // to the start of a line, and the first match wins. The value comes back trimmed and in lower
  // case.
  auto field = [&](const char *name, std::string *value) {
    size_t at = 0;
    std::string lower;
    for (char c : fields) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    std::string key = std::string("\r\n") + name + ":";
    at = lower.find(key);
    if (at == std::string::npos) return false;
    size_t start = at + key.size();
    size_t end = fields.find("\r\n", start);
    *value = fields.substr(start, end - start);
    while (!value->empty() && (value->front() == ' ' || value->front() == '\t')) value->erase(0, 1);
    while (!value->empty() && (value->back() == ' ' || value->back() == '\t')) value->pop_back();
    for (char &c : *value) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return true;
  };
  std::string te, cl;
  // Tested before Content-Length because in HTTP/1.1 the chunked coding decides the length when
  // both are present.
  if (field("transfer-encoding", &te) && te == "chunked") {
    body->clear();
    size_t at = 0;
    for (;;) {
      // For "5\r\nhello\r\n0\r\n" the first size line ends at 1, n is 5 and the data starts at 3;
      // the line break is expected at 8 and the next size line starts at 10, where 0 ends the
      // body. If the data runs out before a zero chunk, the reply counts as cut.
      size_t eol = rest.find("\r\n", at);
      if (eol == std::string::npos) return false;
      std::string sizeText = rest.substr(at, eol - at);
      size_t semi = sizeText.find(';');
      if (semi != std::string::npos) sizeText.resize(semi);
      // Eight hex digits keep n within 32 bits. A chunk extension behind a semicolon has been cut
      // off before this check.
      if (sizeText.empty() || sizeText.size() > 8) return false;
      char *end = nullptr;
      unsigned long n = strtoul(sizeText.c_str(), &end, 16);
      if (*end) return false;
      at = eol + 2;
      if (n == 0) return true;
      if (rest.size() < at + n + 2 || rest.compare(at + n, 2, "\r\n") != 0) return false;
      body->append(rest, at, n);
      at += n + 2;
    }
  }
  if (field("content-length", &cl)) {
    char *end = nullptr;
    unsigned long long n = strtoull(cl.c_str(), &end, 10);
    // Fewer bytes than announced means a cut reply and fails; bytes beyond the announced length
    // are dropped.
    if (cl.empty() || *end || rest.size() < n) return false;
    *body = rest.substr(0, static_cast<size_t>(n));
    return true;
  }
  *body = rest;
  // With neither field the body is everything after the head, ended by the close of the
  // connection.
  return true;
}

// ---- socket I/O of the TLS client --------------------------------------------
// False once the exchange limit has passed without the socket being ready.
static bool Ready(const SOAPConnection *c, short events) {
  // Each wait gets only what is left until the deadline, so many small transfers cannot add up to
  // more than the limit. left is tested before poll because a negative timeout would make poll
  // wait without end.
  SInt64 left = c->deadlineMs - NowMs();
  pollfd p{c->socket, events, 0};
  return left > 0 && poll(&p, 1, static_cast<int>(left)) > 0;
}

// Read callback for Secure Transport: dataLength holds the wanted size on entry and the received
// size on return. Bytes that arrived before a failure are still reported, and any shortfall comes
// with a nonzero status.
OSStatus SocketRead(SSLConnectionRef connection, void *data, size_t *dataLength) {
  const auto *c = static_cast<const SOAPConnection *>(connection);
  size_t want = *dataLength;
  size_t done = 0;
  OSStatus status = 0;
  while (done < want) {
    if (!Ready(c, POLLIN)) {
      status = kIoErr;
      break;
    }
    // recv leaves errno alone when it returns 0, so clearing it keeps an old error from being
    // taken for this call's.
    errno = 0;
    ssize_t n = recv(c->socket, static_cast<char *>(data) + done, want - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int e = errno;
    // A return of 0 means the peer closed its side, reported as a graceful close. A reset is
    // reported as an aborted one, and other errors become kIoErr.
    if (n == 0 || e == 0 || e == ENOENT)
      status = n == 0 || e == ENOENT ? errSSLClosedGraceful : errSSLWouldBlock;
    else if (e == ECONNRESET)
      status = errSSLClosedAbort;
    else
      status = kIoErr;
    break;
  }
  *dataLength = done;
  return status;
}

OSStatus SocketWrite(SSLConnectionRef connection, const void *data, size_t *dataLength) {
  const auto *c = static_cast<const SOAPConnection *>(connection);
  size_t want = *dataLength;
  size_t done = 0;
  OSStatus status = 0;
  while (done < want) {
    if (!Ready(c, POLLOUT)) {
      status = kIoErr;
      break;
    }
    size_t chunk = oneAtATime ? 1 : want - done;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // could end the process.
    ssize_t n = send(c->socket, static_cast<const char *>(data) + done, chunk, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full send buffer is not a failure: the count so far goes back with errSSLWouldBlock, and
    // Secure Transport can offer the rest again.
    status = (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? errSSLWouldBlock : kIoErr;
    break;
  }
  *dataLength = done;
  return status;
}

// Opens a TCP connection over IPv4. On success the caller owns the socket and must close it; on
// failure the outputs are untouched and no descriptor is left open.
OSStatus MakeServerConnection(const char *host, SInt64 port, int *socketOut, SOAPPeerRecord *peer) {
  if (!host || !socketOut || !peer || port < 1 || port > 65535) return kIoErr;
  struct in_addr address;
  if (TSResolveIPv4(host, &address) != 0) return kIoErr;
  // Non-blocking, so that connect can be limited by poll here and later transfers by Ready.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kIoErr;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<UInt16>(port));
  to.sin_addr = address;
  int r = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
  if (r != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only says that the connect attempt has ended; SO_ERROR tells whether it
    // succeeded.
    r = (poll(&p, 1, static_cast<int>(tsnet::kConnectLimitMs)) == 1 &&
         getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            ? 0
            : -1;
  }
  if (r != 0) {
    close(fd);
    return kIoErr;
  }
  *socketOut = fd;
  peer->address = address.s_addr;
  peer->port = to.sin_port;
  return 0;
}

// Any subscribed event counts, including the end and an error. The callback only raises the flag;
// sendMessage does the reading itself.
void clientCB(CFReadStreamRef, CFStreamEventType, void *) { gResponseF = 1; }

// The result serves as a handle that is merely tested for zero, so there is nothing to release.
uintptr_t clStartup(void) { return OPENSSL_init_ssl(0, nullptr) == 1 ? 1 : 0; }

OSStatus _getCertCommonName(uintptr_t clHandle, size_t length, const UInt8 *bytes, char *buffer,
                            size_t *bufferLength) {
  // bufferLength is the buffer's capacity on entry and the length found on return; it is also
  // written when the lookup fails.
  if (!clHandle || !bytes || !buffer || !bufferLength || *bufferLength == 0) return -50;
  size_t got = 0;
  OSStatus st = TSCertificateGetCommonName(bytes, length, false, buffer, *bufferLength, &got);
  *bufferLength = got;
  return st;
}

// Accepts the two certificate time forms, YYMMDDHHMMSSZ with 13 characters and YYYYMMDDHHMMSSZ
// with 15; length leaves out any terminator. "250131120000Z" gives tm_year 125, tm_mon 0 and
// tm_mday 31. Returns 0 on success and 1 for anything else, in which case out is not changed.
int appTimeStringToTm(const char *text, unsigned length, struct tm *out) {
  if (!text || !out || (length != 13 && length != 15) || text[length - 1] != 'Z') return 1;
  for (unsigned i = 0; i + 1 < length; ++i) {
    if (!IsDigit(text[i])) return 1;
  }
  auto num = [&](unsigned at, unsigned n) {
    int v = 0;
    for (unsigned i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  unsigned at = 0;
  int year;
  if (length == 13) {
    year = num(0, 2);
    // Two-digit years 00 to 49 become 2000 to 2049 and 70 to 99 become 1970 to 1999; those between
    // are refused.
    if (year >= 50 && year <= 69) return 1;
    year += year < 50 ? 2000 : 1900;
    at = 2;
  } else {
    year = num(0, 4);
    at = 4;
  }
  int month = num(at, 2), day = num(at + 2, 2), hour = num(at + 4, 2), minute = num(at + 6, 2),
      second = num(at + 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return 1;
  *out = {};
  out->tm_year = year - 1900;
  out->tm_mon = month - 1;
  out->tm_mday = day;
  out->tm_hour = hour;
  out->tm_min = minute;
  out->tm_sec = second;
  return 0;
}

// ---- the transport object ----------------------------------------------------
SOAPClient023 *SOAPClient023::initWithServerName(const char *address, SInt64 port, UInt8 ssl) {
  if (!address || !*address) return nullptr;
  auto *c = new SOAPClient023;
  std::string host = address;
  if (!IsDigit(address[0])) {
    host = HostOfURL(address);
    std::string name = host;
    size_t local = name.find(".local");
    if (local != std::string::npos) name.resize(local);
    if (name.size() < sizeof c->mHostname && !(name.size() && IsDigit(name[0])))
      snprintf(c->mHostname, sizeof c->mHostname, "%s", name.c_str());
  }
  // An address longer than its field is refused, never connected to cut.
  if (host.size() >= sizeof c->mIPAddress || !IsHostText(host.c_str())) {
    delete c;
    return nullptr;
  }
  snprintf(c->mIPAddress, sizeof c->mIPAddress, "%s", host.c_str());
  // The scheme is http for TLS as well: there the URL only serves to build the request, and the
  // socket is opened from mIPAddress and mPortNo.
  std::string url = "http://" + host + ":" + std::to_string(port);
  CFStringRef text = MakeString(url);
  c->mURL = CFURLCreateWithString(nullptr, text, nullptr);
  CFRelease(text);
  c->mPortNo = port;
  c->mSSL = ssl;
  c->clHand = clStartup();
  if (!c->clHand) fputs("***Error connecting to CSSM cert module; aborting cert display\n", stdout);
  if (!c->mURL || !c->clHand) {
    delete c;
    return nullptr;
  }
  return c;
}

SOAPClient023::~SOAPClient023() {
  if (mURL) CFRelease(mURL);
  if (mCertPath) CFRelease(mCertPath);
}

// Takes over the caller's reference without retaining it, so a created string must not be released
// afterwards. Constant CFSTR strings can be passed too, since releasing them has no effect.
void SOAPClient023::SetNote(CFStringRef note) {
  if (mCertPath) CFRelease(mCertPath);
  mCertPath = note;
}

CFHTTPMessageRef SOAPClient023::MakeRequest(CFDataRef message, const char *requestName, bool tls) {
  CFStringRef path = CFSTR("/LinkAPI");
  CFURLRef url = CFURLCreateWithString(nullptr, path, mURL);
  if (!url) return nullptr;
  CFHTTPMessageRef req = CFHTTPMessageCreateRequest(nullptr, CFSTR("POST"), url, kCFHTTPVersion1_1);
  CFRelease(url);
  if (!req) return nullptr;
  auto set = [&](CFStringRef name, const std::string &value) {
    CFStringRef v = MakeString(value);
    CFHTTPMessageSetHeaderFieldValue(req, name, v);
    CFRelease(v);
  };
  set(CFSTR("CONTENT-LENGTH"), std::to_string(CFDataGetLength(message)));
  set(CFSTR("CONTENT-TYPE"), "text/xml; charset=\"utf-8\"");
  set(CFSTR("SOAPACTION"), std::string(kLAPISoapActionBaseURI) + "#" + requestName);
  // On the TLS path the serialized request is written to the connection as it is, so Host has to
  // be set here. "close" asks the device to end the connection after its reply, which is what ends
  // the read loop in sendMessageSSL.
  if (tls) {
    set(CFSTR("CONNECTION"), "close");
    set(CFSTR("HOST"), std::string(mIPAddress) + ":" + std::to_string(mPortNo));
  }
  CFHTTPMessageSetBody(req, message);
  return req;
}

CFDataRef SOAPClient023::sendMessage(CFDataRef message, const char *requestName, Boolean waitForReply) {
  if (mSSL) return sendMessageSSL(message, requestName, waitForReply);
  if (!message || !requestName) return nullptr;
  // Has to happen before the stream is opened, or a signal from an earlier exchange would look
  // like this one's answer.
  gResponseF = 0;
  CFHTTPMessageRef req = MakeRequest(message, requestName, false);
  if (!req) return nullptr;
  CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(nullptr, req);
  CFRelease(req);
  if (!stream) return nullptr;
  CFStreamClientContext context{};
  // The end and failure events too, so that an answer without a body is
  // told apart from no answer.
  CFReadStreamSetClient(stream,
                        kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred,
                        clientCB, &context);
  CFReadStreamScheduleWithRunLoop(stream, CFRunLoopGetCurrent(), kCFRunLoopCommonModes);
  CFReadStreamOpen(stream);
  // The three seconds cover the wait for the first event only; the reads further down block until
  // data, the end or an error arrives. The run loop returns after handling one source, so the flag
  // and the remaining time are checked again each round.
  SInt64 until = NowMs() + static_cast<SInt64>(kHttpWaitSeconds * 1000);
  while (!gResponseF && NowMs() < until)
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, static_cast<double>(until - NowMs()) / 1000.0, true);
  CFReadStreamUnscheduleFromRunLoop(stream, CFRunLoopGetCurrent(), kCFRunLoopCommonModes);
  if (!gResponseF) {
    CFReadStreamClose(stream);
    CFRelease(stream);
    return nullptr;  // no response
  }
  CFMutableDataRef reply = CFDataCreateMutable(nullptr, 0);
  UInt8 block[kBlock];
  bool failed = false;
  for (;;) {
    CFIndex n = CFReadStreamRead(stream, block, sizeof block);
    if (n < 0) failed = true;
    if (n <= 0) break;
    CFDataAppendBytes(reply, block, n);
  }
  LAPIWipe(block, sizeof block);
  CFReadStreamClose(stream);
  CFRelease(stream);
  if (failed) {
    // A reply cut short or over the limit is no reply, never half of one.
    LAPIWipe(CFDataGetMutableBytePtr(reply), static_cast<size_t>(CFDataGetLength(reply)));
    CFRelease(reply);
    return nullptr;
  }
  return reply;
}

// The result tells how far the exchange got: an empty buffer means that no TLS session came about
// or an argument was null, null means that the session stood but gave no usable reply, and
// otherwise it is the reply body. The caller releases whatever is not null. The note is cleared
// first, so it belongs to the latest call.
CFDataRef SOAPClient023::sendMessageSSL(CFDataRef message, const char *requestName, Boolean) {
  SetNote(nullptr);
  CFDataRef empty = CFDataCreateMutable(nullptr, 0);
  if (!message || !requestName) return empty;
  // The second round runs only after a host name was learned from the certificate. Each round
  // opens a new socket with a deadline of its own.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SOAPConnection conn;
    SOAPPeerRecord peer{};
    conn.deadlineMs = NowMs() + tsnet::kExchangeLimitMs;
    if (MakeServerConnection(mIPAddress, mPortNo, &conn.socket, &peer) != 0) return empty;
    SSLContextRef ctx = SSLCreateContext(nullptr, kSSLClientSide, kSSLStreamType);
    // The name the certificate is checked against: the host name if one is known, else the
    // address. It must be set before the handshake.
    const char *peerName = mHostname[0] ? mHostname : mIPAddress;
    SSLSetIOFuncs(ctx, SocketRead, SocketWrite);
    SSLSetConnection(ctx, &conn);
    SSLSetPeerDomainName(ctx, peerName, strlen(peerName));
    // Secure Transport uses these address and port bytes to recognise a peer whose session it may
    // resume.
    SSLSetPeerID(ctx, &peer, sizeof peer);
    OSStatus st;
    SInt64 handshakeEnd = NowMs() + kHandshakeTicks * 1000 / 60;
    do {
      st = SSLHandshake(ctx);
    } while (st == errSSLWouldBlock && NowMs() < handshakeEnd);
    if (st == 0) {
      CFHTTPMessageRef req = MakeRequest(message, requestName, true);
      CFDataRef wire = req ? CFHTTPMessageCopySerializedMessage(req) : nullptr;
      if (req) CFRelease(req);
      size_t written = 0;
      OSStatus w = wire ? SSLWrite(ctx, CFDataGetBytePtr(wire), static_cast<size_t>(CFDataGetLength(wire)), &written)
                        : -1;
      if (wire) {
        LAPIWipe(const_cast<UInt8 *>(CFDataGetBytePtr(wire)), static_cast<size_t>(CFDataGetLength(wire)));
        CFRelease(wire);
      }
      std::string raw;
      bool over = false;
      if (w == 0) {
        char block[kBlock];
        for (;;) {
          size_t got = 0;
          OSStatus r = SSLRead(ctx, block, sizeof block, &got);
          // Appended before the status is looked at, because the last read can bring data together
          // with the close. Whether the reply is complete is decided later by SOAPHTTPReplyBody.
          raw.append(block, got);
          if (raw.size() > tsnet::kReplyLimitBytes) {
            over = true;
            break;
          }
          if (r != 0) break;
        }
        LAPIWipe(block, sizeof block);
      }
      // SSLClose may still send its closing alert through SocketWrite, so the socket and conn must
      // outlive it.
      SSLClose(ctx);
      CFRelease(ctx);
      close(conn.socket);
      std::string body;
      bool ok = w == 0 && !over && SOAPHTTPReplyBody(raw, &body);
      LAPIWipe(raw.data(), raw.size());
      CFRelease(empty);
      if (!ok) return nullptr;  // no answer, a cut one, or one over the limit
      CFMutableDataRef reply = CFDataCreateMutable(nullptr, 0);
      CFDataAppendBytes(reply, reinterpret_cast<const UInt8 *>(body.data()), static_cast<CFIndex>(body.size()));
      LAPIWipe(body.data(), body.size());
      return reply;
    }
    CFArrayRef certs = nullptr;
    // The chain is copied while the context still exists, since the failure handling below needs
    // it after the close.
    SSLCopyPeerCertificates(ctx, &certs);
    SSLClose(ctx);
    CFRelease(ctx);
    close(conn.socket);
    // For a date error only the error's name is noted; no certificate is saved and no other name
    // is tried.
    if (st == errSSLCertNotYetValid || st == errSSLCertExpired) {
      SetNote(st == errSSLCertExpired ? CFSTR("errSSLCertExpired") : CFSTR("errSSLCertNotYetValid"));
      if (certs) CFRelease(certs);
      return empty;
    }
    CFDataRef der = nullptr;
    if (certs && CFArrayGetCount(certs) > 0)
      der = SecCertificateCopyData(static_cast<SecCertificateRef>(CFArrayGetValueAtIndex(certs, 0)));
    // Tried only when no host name is known and only in the first round. The learned name stays in
    // the object, so later messages start with it.
    if (der && !mHostname[0] && attempt == 0 &&
        mMakeHostName(static_cast<size_t>(CFDataGetLength(der)), CFDataGetBytePtr(der)) == 0) {
      CFRelease(der);
      CFRelease(certs);
      continue;  // once more with the learned name
    }
    // Once a match was found the flag stays set and the anchors are not searched again. A
    // certificate that is not among them is saved, and its path becomes the note.
    if (mX509entryF == 0) mX509entryF = IsEntryX509(certs);
    if (mX509entryF == 0 && der) {
      std::string path = SaveCertificate(CFDataGetBytePtr(der), static_cast<size_t>(CFDataGetLength(der)));
      if (!path.empty()) SetNote(MakeString(path));
    }
    if (der) CFRelease(der);
    if (certs) CFRelease(certs);
    return empty;
  }
  return empty;
}

// Returns 1 only if the first certificate, the device's own, equals a system anchor byte for byte;
// the rest of the chain is not considered. A missing certificate or an unreadable anchor list
// gives 0.
SInt32 SOAPClient023::IsEntryX509(CFArrayRef certificates) {
  if (!certificates || CFArrayGetCount(certificates) == 0) return 0;
  CFDataRef peer = SecCertificateCopyData(static_cast<SecCertificateRef>(CFArrayGetValueAtIndex(certificates, 0)));
  if (!peer) return 0;
  CFArrayRef anchors = nullptr;
  SInt32 found = 0;
  if (SecTrustCopyAnchorCertificates(&anchors) == 0) {
    for (CFIndex i = 0; i < CFArrayGetCount(anchors) && !found; ++i) {
      CFDataRef a = SecCertificateCopyData(static_cast<SecCertificateRef>(CFArrayGetValueAtIndex(anchors, i)));
      if (a && CFEqual(a, peer)) found = 1;
      if (a) CFRelease(a);
    }
    CFRelease(anchors);
  }
  CFRelease(peer);
  return found;
}

// Takes the certificate's common name as host name only if it leads to the same device: for the
// name "printer7", "printer7.local" must resolve to the same IPv4 address as mIPAddress. Returns 0
// on a match and -1 otherwise, and mHostname changes only on a match. It is stored without
// ".local", as it stands in the certificate, so the next handshake compares equal names.
SInt32 SOAPClient023::mMakeHostName(size_t length, const UInt8 *bytes) {
  char name[sizeof mHostname];
  size_t len = sizeof name;
  if (_getCertCommonName(clHand, length, bytes, name, &len) != 0 || len == 0) return -1;
  std::string local = std::string(name) + ".local";
  struct in_addr learned, device;
  if (TSResolveIPv4(local.c_str(), &learned) != 0 || TSResolveIPv4(mIPAddress, &device) != 0) return -1;
  if (learned.s_addr != device.s_addr) return -1;
  snprintf(mHostname, sizeof mHostname, "%s", name);
  return 0;
}
