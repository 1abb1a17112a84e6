// Name resolution of the network stand-in.
//
// getaddrinfo, except that a hosts file named by TESSARO_HOSTS (the format of
// /etc/hosts) is read first, so tests can give loopback names such as
// "device.local" without touching the machine's resolver.
#pragma once

#include <netinet/in.h>

#include "cf.h"

extern "C" {

// The first IPv4 address of a dotted address or host name. 0 on success,
// -36 (ioErr) when it does not resolve, -50 for NULL or empty arguments.
OSStatus TSResolveIPv4(const char *host, struct in_addr *address);

}  // extern "C"
