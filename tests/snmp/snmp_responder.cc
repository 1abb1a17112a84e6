/*
 * Decodes SNMP requests from a loopback UDP socket, asks a behaviour callback what to say and
 * sends the encoded reply. The constructor binds the socket and starts one thread in Run, which
 * takes a datagram through Decode, records the request, calls the behaviour and turns its
 * SnmpAnswer into bytes with Encode. A mutex guards the recorded requests and the behaviour, which
 * tests read or replace from their own thread. The destructor stops and joins that thread before
 * it closes the socket.
 */
#include "snmp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace snmptest {
namespace {

// ---- BER encoding ------------------------------------------------------------
std::string Length(size_t n) {
  // Lengths below 128 fit in one byte. Larger ones start with a byte that counts the length bytes
  // after it, so 287 becomes 82 01 1F.
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  if (n <= 0xFF) return std::string{'\x81', static_cast<char>(n)};
  return std::string{'\x82', static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)};
}

std::string Tlv(uint8_t tag, const std::string &content) {
  return std::string(1, static_cast<char>(tag)) + Length(content.size()) + content;
}

std::string IntegerContent(long value) {
  std::string out;
  // Minimal two's complement, big-endian.
  for (int shift = 56; shift > 0; shift -= 8) {
    long top = value >> shift;
    unsigned char next = static_cast<unsigned char>(value >> (shift - 8));
    // A leading byte is skipped while it only repeats the sign bit of the next one. For 200 the
    // loop reaches shift 8 with top 0 and next C8, whose high bit would read as a minus sign, so
    // 00 C8 is written; 42 and -7 shrink to 2A and F9.
    if ((top == 0 && !(next & 0x80)) || (top == -1 && (next & 0x80))) continue;
    for (int s = shift; s >= 0; s -= 8) out += static_cast<char>((value >> s) & 0xFF);
    return out;
  }
  out += static_cast<char>(value & 0xFF);
  return out;
}

std::string OidContent(const Oid &oid) {
  std::string out;
  if (oid.size() < 2) return out;
  auto base128 = [&](uint32_t v) {
    std::string bytes(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    out += bytes;
  };
  // The first two numbers share one value, so 1.3 becomes 43 (2B). Each value is written seven
  // bits at a time, with the high bit set on all bytes but the last: 55555 gives 83 B2 03.
  base128(oid[0] * 40 + oid[1]);
  for (size_t i = 2; i < oid.size(); ++i) base128(oid[i]);
  return out;
}

// ---- BER decoding ------------------------------------------------------------
struct Reader {
  const unsigned char *p;
  const unsigned char *end;
  bool ok = true;

  // The next TLV: its tag and a reader over its content.
  Reader Next(uint8_t *tag) {
    // A failed read returns this empty reader, and ok stays false from then on, so Decode can
    // check it once after several reads.
    Reader inner{end, end};
    if (!ok || end - p < 2) { ok = false; return inner; }
    *tag = *p++;
    size_t n = *p++;
    if (n & 0x80) {
      int bytes = n & 0x7F;
      // One or two length bytes are accepted; 0x80, the indefinite form, counts none and fails.
      if (bytes < 1 || bytes > 2 || end - p < bytes) { ok = false; return inner; }
      n = 0;
      while (bytes--) n = (n << 8) | *p++;
    }
    if (static_cast<size_t>(end - p) < n) { ok = false; return inner; }
    inner = Reader{p, p + n};
    p += n;
    return inner;
  }
  long Integer() {
    uint8_t tag = 0;
    Reader r = Next(&tag);
    if (!ok || tag != 0x02 || r.p == r.end) { ok = false; return 0; }
    // Starting from all ones extends the sign: F9 gives -7, while 00 C8 starts from 0 and gives
    // 200.
    long v = (*r.p & 0x80) ? -1 : 0;
    for (; r.p < r.end; ++r.p) v = (v << 8) | *r.p;
    return v;
  }
};

Oid DecodeOid(Reader r) {
  Oid oid;
  uint32_t v = 0;
  bool first = true;
  for (; r.p < r.end; ++r.p) {
    v = (v << 7) | (*r.p & 0x7F);
    if (*r.p & 0x80) continue;
    if (first) {
      // Splits the joined first value again: 43 gives 1 and 3. From 80 on the first number is 2,
      // the only one whose second number may exceed 39.
      oid.push_back(v < 80 ? v / 40 : 2);
      oid.push_back(v < 80 ? v % 40 : v - 80);
      first = false;
    } else {
      oid.push_back(v);
    }
    v = 0;
  }
  return oid;
}

bool Decode(const unsigned char *data, size_t size, SnmpRequest *request) {
  Reader whole{data, data + size};
  uint8_t tag = 0;
  Reader message = whole.Next(&tag);
  if (!whole.ok || tag != 0x30) return false;
  request->version = message.Integer();
  Reader community = message.Next(&tag);
  if (!message.ok || tag != 0x04) return false;
  request->community.assign(reinterpret_cast<const char *>(community.p), community.end - community.p);
  Reader pdu = message.Next(&tag);
  if (!message.ok) return false;
  request->pduType = tag;
  request->requestId = pdu.Integer();
  // The request's error status and error index are read only to step over them; a failure in
  // either shows in pdu.ok below.
  pdu.Integer();
  pdu.Integer();
  Reader list = pdu.Next(&tag);
  if (!pdu.ok || tag != 0x30) return false;
  while (list.p < list.end) {
    Reader bind = list.Next(&tag);
    if (!list.ok || tag != 0x30) return false;
    Reader name = bind.Next(&tag);
    if (!bind.ok || tag != 0x06) return false;
    request->objects.push_back(DecodeOid(name));
  }
  return true;
}

std::string Encode(const SnmpRequest &request, const SnmpAnswer &answer) {
  // The reply carries one binding, even when several objects were asked for.
  Oid oid = answer.oid.empty() && !request.objects.empty() ? request.objects.front() : answer.oid;
  std::string bind = Tlv(0x30, Tlv(0x06, OidContent(oid)) + Tlv(answer.tag, answer.content));
  std::string pdu = Tlv(0x02, IntegerContent(request.requestId)) + Tlv(0x02, IntegerContent(answer.errorStatus)) +
                    Tlv(0x02, IntegerContent(answer.errorIndex)) + Tlv(0x30, bind);
  std::string message = Tlv(0x02, IntegerContent(request.version)) + Tlv(0x04, request.community) +
                        Tlv(0xA2, pdu);
  return Tlv(0x30, message);
}

}  // namespace

Oid ParseOid(const std::string &text) {
  Oid oid;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '.'))
    if (!part.empty()) oid.push_back(static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10)));
  return oid;
}

std::string OidText(const Oid &oid) {
  std::string text;
  for (size_t i = 0; i < oid.size(); ++i) text += (i ? "." : "") + std::to_string(oid[i]);
  return text;
}

SnmpAnswer SnmpAnswer::Integer(long value) {
  SnmpAnswer a;
  a.tag = 0x02;
  a.content = IntegerContent(value);
  return a;
}

SnmpAnswer SnmpAnswer::Octets(const std::string &bytes) {
  SnmpAnswer a;
  a.tag = 0x04;
  a.content = bytes;
  return a;
}

SnmpAnswer SnmpAnswer::ObjectId(const Oid &value) {
  SnmpAnswer a;
  a.tag = 0x06;
  a.content = OidContent(value);
  return a;
}

// Widening to long keeps values from 2^31 up positive: 4294967295 is written as 00 FF FF FF FF.
SnmpAnswer SnmpAnswer::Counter(uint32_t value) {
  SnmpAnswer a;
  a.tag = 0x41;
  a.content = IntegerContent(static_cast<long>(value));
  return a;
}

SnmpAnswer SnmpAnswer::Error(long status, long index) {
  SnmpAnswer a;
  a.errorStatus = status;
  a.errorIndex = index;
  return a;
}

SnmpAnswer SnmpAnswer::Silence() {
  SnmpAnswer a;
  a.silent = true;
  return a;
}

SnmpResponder::SnmpResponder(Behaviour behaviour, uint16_t port) : behaviour_(std::move(behaviour)) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  struct sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sin.sin_port = htons(port);
  socklen_t length = sizeof sin;
  // With port 0 the system picks the port, and getsockname reads it back for port() and address().
  if (bind(fd_, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin) != 0 ||
      getsockname(fd_, reinterpret_cast<struct sockaddr *>(&sin), &length) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(sin.sin_port);
  // The thread starts last, because Run uses the socket and the behaviour at once.
  thread_ = std::thread([this] { Run(); });
}

SnmpResponder::~SnmpResponder() {
  // Run notices stop_ after a poll of at most 20 ms or a 5 ms step of a delay. The socket must
  // stay open until the join, since Run may still be using it.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

std::string SnmpResponder::address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<SnmpRequest> SnmpResponder::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void SnmpResponder::SetBehaviour(Behaviour behaviour) {
  std::lock_guard<std::mutex> lock(mutex_);
  behaviour_ = std::move(behaviour);
}

void SnmpResponder::Run() {
  unsigned char buffer[4096];
  while (!stop_) {
    struct pollfd pfd = {fd_, POLLIN, 0};
    if (poll(&pfd, 1, 20) <= 0) continue;
    struct sockaddr_in peer = {};
    socklen_t peerLength = sizeof peer;
    ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<struct sockaddr *>(&peer), &peerLength);
    if (n <= 0) continue;
    SnmpRequest request;
    if (!Decode(buffer, static_cast<size_t>(n), &request)) continue;
    SnmpAnswer answer;
    {
      // The behaviour runs with the mutex held, so it must not call requests() or SetBehaviour()
      // itself: that would deadlock. The lock ends before the delay, so tests can read the
      // requests while an answer is pending.
      std::lock_guard<std::mutex> lock(mutex_);
      // Recording comes before the reply, so a client that has its answer also finds its request
      // in requests(). Silent answers are counted too.
      requests_.push_back(request);
      answer = behaviour_ ? behaviour_(request) : SnmpAnswer::Silence();
    }
    if (answer.silent) continue;
    // A late answer waits in small steps so that the responder still stops at once.
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMs);
    while (!stop_ && std::chrono::steady_clock::now() < due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stop_) break;
    std::string reply = Encode(request, answer);
    sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<struct sockaddr *>(&peer), peerLength);
  }
}

}  // namespace snmptest
