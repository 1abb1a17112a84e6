// The Wake-on-LAN magic packet: one 108-byte UDP datagram to port 9.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util_internal.h"
#include "cf_ref.h"

namespace {

constexpr size_t kPacketSize = 108;
constexpr uint16_t kWakeOnLanPort = 9;

// UTF-8 of a string, or false when it does not fit maxBytes (without the 0).
bool ToUTF8(CFStringRef str, size_t maxBytes, std::string *out) {
  std::string text;
  if (!tessaro::ToUTF8(str, &text) || text.size() > maxBytes) return false;
  *out = std::move(text);
  return true;
}

// Six ":"-separated parts, each read as a hexadecimal number (first 9 bytes);
// the low byte of each. Any other form leaves the MAC at zero.
void ParseMac(CFStringRef mac, UInt8 out[6]) {
  std::memset(out, 0, 6);
  if (!mac) return;
  CFIndex max = CFStringGetMaximumSizeForEncoding(CFStringGetLength(mac), kCFStringEncodingUTF8);
  std::string text;
  if (max < 0 || !ToUTF8(mac, static_cast<size_t>(max), &text)) return;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 6) return;
  for (int i = 0; i < 6; ++i) {
    std::string part = parts[i].substr(0, 9);
    out[i] = static_cast<UInt8>(std::strtoul(part.c_str(), nullptr, 16) & 0xFF);
  }
}

// 1 to 6 characters: that many leading bytes of the UTF-8 form; else zeros.
void ParsePassword(CFStringRef password, UInt8 out[6]) {
  std::memset(out, 0, 6);
  if (!password) return;
  CFIndex chars = CFStringGetLength(password);
  if (chars < 1 || chars > 6) return;
  std::string text;
  if (!ToUTF8(password, static_cast<size_t>(CFStringGetMaximumSizeForEncoding(chars, kCFStringEncodingUTF8)), &text))
    return;
  std::memcpy(out, text.data(), std::min(text.size(), static_cast<size_t>(chars)));
  // The copy may hold part of the secret: wipe it.
  std::fill(text.begin(), text.end(), '\0');
}

}  // namespace

SInt32 SendMagicPacket(CFStringRef broadcastAddress, CFStringRef macAddress, CFStringRef password) {
  std::string target = "255.255.255.255";
  if (broadcastAddress && !ToUTF8(broadcastAddress, 254, &target)) {
    MyUtilTrace("SendMagicPacket: broadcast address text too long");
    return paramErr;
  }
  struct sockaddr_in to;
  std::memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_port = htons(kWakeOnLanPort);
  if (inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1) {
    // An unreadable text must not turn into some other (broadcast) address.
    MyUtilTrace("SendMagicPacket: \"%s\" is not an IPv4 address", target.c_str());
    return paramErr;
  }

  UInt8 packet[kPacketSize];
  UInt8 mac[6], secure[6];
  ParseMac(macAddress, mac);
  ParsePassword(password, secure);
  std::memset(packet, 0xFF, 6);
  for (int i = 0; i < 16; ++i) std::memcpy(packet + 6 + 6 * i, mac, 6);
  std::memcpy(packet + 102, secure, 6);
  std::memset(secure, 0, sizeof secure);

  MyUtilTrace("SendMagicPacket: MAC %02X:%02X:%02X:%02X:%02X:%02X to %s port %u", mac[0], mac[1], mac[2], mac[3],
              mac[4], mac[5], target.c_str(), kWakeOnLanPort);

  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    MyUtilTrace("SendMagicPacket: socket failed: %s", std::strerror(errno));
    std::memset(packet, 0, sizeof packet);
    return -1;
  }
  int on = 1;
  int status = setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  if (status != 0) {
    MyUtilTrace("SendMagicPacket: enabling broadcast failed: %s", std::strerror(errno));
    close(sock);
    std::memset(packet, 0, sizeof packet);
    return status;
  }
  ssize_t sent = sendto(sock, packet, sizeof packet, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof to);
  if (sent < 0)
    MyUtilTrace("SendMagicPacket: send failed: %s", std::strerror(errno));
  else
    MyUtilTrace("SendMagicPacket: sent %zd bytes", sent);
  close(sock);
  std::memset(packet, 0, sizeof packet);
  return 0;
}
