/*
 * Turns a host string into an IPv4 address by trying it as a dotted address, then in the hosts
 * file, then with the system resolver. The first success wins, so an entry in the file hides the
 * resolver's answer.
 */
#include "resolve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>

namespace {

constexpr OSStatus kParamErr = -50;
constexpr OSStatus kIoErr = -36;

bool FromHostsFile(const char *host, struct in_addr *address) {
  const char *file = getenv("TESSARO_HOSTS");
  if (!file || !*file) return false;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string addr, name;
    if (!(words >> addr)) continue;
    struct in_addr a;
    // Lines with an IPv6 or malformed address are skipped.
    if (inet_pton(AF_INET, addr.c_str(), &a) != 1) continue;
    // One address may be followed by several names, compared without regard to case.
    while (words >> name) {
      if (strcasecmp(name.c_str(), host) == 0) {
        *address = a;
        return true;
      }
    }
  }
  return false;
}

struct AddrInfoFree {
  void operator()(addrinfo *p) const { freeaddrinfo(p); }
};

}  // namespace

extern "C" OSStatus TSResolveIPv4(const char *host, struct in_addr *address) {
  if (!host || !*host || !address) return kParamErr;
  if (inet_pton(AF_INET, host, address) == 1) return 0;
  if (FromHostsFile(host, address)) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return kIoErr;
  // Frees the whole result list on both ways out.
  std::unique_ptr<addrinfo, AddrInfoFree> owner(found);
  for (addrinfo *p = found; p; p = p->ai_next) {
    if (p->ai_family == AF_INET && p->ai_addr) {
      *address = reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr;
      return 0;
    }
  }
  return kIoErr;
}
