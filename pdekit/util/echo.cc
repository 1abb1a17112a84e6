// The ICMP echo test: is the printer answering at all?
//
// Datagram ICMP sockets (Linux "ping" sockets) need no privilege where
// net.ipv4.ping_group_range allows the caller; the kernel then sets the
// identifier itself (the socket's local "port") and hands us replies without
// the IP header. Raw sockets, the fallback for root, see every ICMP packet
// with its IP header, so the reply is matched by source and identifier.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "util_internal.h"

namespace {

constexpr size_t kRequestSize = 28;
constexpr size_t kReceiveSize = 2000;
constexpr UInt8 kEchoReply = 0;
constexpr UInt8 kEchoRequest = 8;
constexpr int kMaxDatagrams = 1000;

std::atomic<uint16_t> gRawSerial{0};

int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(SInt32 ms) {
  if (ms <= 0) return;
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Where the ICMP message starts: after the IP header when the datagram has
// one, else at 0. -1 when it is too short for an ICMP header.
ssize_t IcmpOffset(const UInt8 *buf, ssize_t len, bool rawSocket) {
  if (len < 1) return -1;
  bool hasIpHeader = rawSocket;
  if (!rawSocket && (buf[0] >> 4) == 4 && len >= 20 && buf[9] == IPPROTO_ICMP) hasIpHeader = true;
  ssize_t offset = hasIpHeader ? static_cast<ssize_t>(buf[0] & 0x0F) * 4 : 0;
  if (hasIpHeader && offset < 20) return -1;
  if (len < offset + 8) return -1;
  return offset;
}

}  // namespace

UInt16 icmpChecksum(const UInt8 *data, SInt32 length) {
  if (!data || length <= 0) return static_cast<UInt16>(~0u);
  uint32_t sum = 0;
  SInt32 i = 0;
  for (; i + 1 < length; i += 2) {
    uint16_t word;
    std::memcpy(&word, data + i, 2);  // host order, as the packet lies in memory
    sum += word;
  }
  if (i < length) sum += data[i];  // a trailing odd byte as a low byte
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<UInt16>(~sum & 0xFFFF);
}

Boolean sendEchoAndRecvReply(const char *address, SInt32 timeoutMs) {
  if (!address) return false;
  if (timeoutMs < 0) timeoutMs = 0;
  struct sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, address, &to.sin_addr) != 1) {
    MyUtilTrace("sendEchoAndRecvReply: \"%s\" is not an IPv4 address", address);
    return false;
  }

  bool raw = false;
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (sock < 0) {
    sock = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = sock >= 0;
  }
  if (sock < 0) {
    MyUtilTrace("sendEchoAndRecvReply: no ICMP socket: %s", std::strerror(errno));
    return false;
  }

  // On a datagram socket the kernel replaces the identifier; on a raw socket
  // it is ours to choose, and must tell our replies from anyone else's.
  uint16_t ident = 0;
  if (raw) ident = static_cast<uint16_t>((getpid() & 0xFFFF) ^ gRawSerial.fetch_add(1) ^ 0x5A5A);
  UInt8 request[kRequestSize];
  std::memset(request, 0, sizeof request);
  request[0] = kEchoRequest;
  uint16_t identNet = htons(ident);
  std::memcpy(request + 4, &identNet, 2);
  uint16_t sum = icmpChecksum(request, sizeof request);
  std::memcpy(request + 2, &sum, 2);

  MyUtilTrace("sendEchoAndRecvReply: echo request to %s", address);
  if (sendto(sock, request, sizeof request, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof to) < 0) {
    MyUtilTrace("sendEchoAndRecvReply: send failed: %s", std::strerror(errno));
    close(sock);
    SleepMs(timeoutMs);
    return false;
  }
  if (!raw) {
    struct sockaddr_in local;
    socklen_t localLen = sizeof local;
    if (getsockname(sock, reinterpret_cast<struct sockaddr *>(&local), &localLen) == 0)
      ident = ntohs(local.sin_port);
  }

  bool answered = false;
  const int64_t deadline = NowMs() + timeoutMs;
  UInt8 buf[kReceiveSize];
  int seen = 0;
  for (;;) {
    int64_t left = deadline - NowMs();
    if (left < 0) left = 0;
    struct pollfd pfd = {sock, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    struct sockaddr_in from;
    socklen_t fromLen = sizeof from;
    ssize_t len = recvfrom(sock, buf, sizeof buf, 0, reinterpret_cast<struct sockaddr *>(&from), &fromLen);
    if (len < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    ssize_t off = IcmpOffset(buf, len, raw);
    if (off >= 0 && fromLen >= sizeof(struct sockaddr_in) && from.sin_family == AF_INET &&
        from.sin_addr.s_addr == to.sin_addr.s_addr && buf[off] == kEchoReply && buf[off + 1] == 0) {
      uint16_t gotIdent;
      std::memcpy(&gotIdent, buf + off + 4, 2);
      if (ntohs(gotIdent) == ident) {
        answered = true;
        break;
      }
    }
    // Someone else's traffic must not keep us here past the deadline.
    if (++seen >= kMaxDatagrams) break;
  }
  close(sock);
  MyUtilTrace("sendEchoAndRecvReply: %s %s", address, answered ? "answered" : "did not answer");
  return answered;
}
