// The printer's network address from the queue's device URI, kept in the
// panel's context, and the two ways the panels reach the printer over SNMP:
// PDECoreGetMibValue (one object) and PDECoreCheckIPAddress (does the
// address resolve).
//
// Only printers reached by LPD ("lpd://host[:port]/...") or found by Bonjour
// ("mdns://service._type._proto.domain/...") have an address; SNMP goes to
// UDP port 161, or to the port an LPD URI names.
//
// Include as "device/device_address.h" (include dir pdekit/) or "device_address.h".
#ifndef PDEKIT_DEVICE_DEVICE_ADDRESS_H
#define PDEKIT_DEVICE_DEVICE_ADDRESS_H

#include <netinet/in.h>

#include <cstddef>

#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "snmp_get.h"

// Connection types, from the beginning of the device URI (case as written).
enum : SInt32 {
  kConnectionUnknown = -1,
  kConnectionLpd = 0,      // "lpd://"
  kConnectionBonjour = 1,  // "mdns://"
  kConnectionAppleTalk = 2,  // "pap://"
  kConnectionUsb = 3       // "usb://"
};

// Name resolution of the device link, replaceable (tests put their own in
// place so that nothing leaves loopback).
// Bonjour: the socket addresses (CFData each) of the service, or NULL when it
// does not resolve within timeoutSeconds. Caller releases.
typedef CFArrayRef (*PDECoreBonjourResolveProc)(CFStringRef name, CFStringRef type, CFStringRef domain,
                                               double timeoutSeconds);
// Host names: the first IPv4 address of host; false when it has none.
typedef bool (*PDECoreHostResolveProc)(const char *host, struct in_addr *address);

extern "C" {

// NULL restores the built-in resolver. The built-in host resolver is the
// system's (getaddrinfo, IPv4). There is no Bonjour browser on this system:
// the built-in Bonjour resolver finds no service.
void PDECoreSetBonjourResolver(PDECoreBonjourResolveProc resolver);
void PDECoreSetHostResolver(PDECoreHostResolveProc resolver);

// The connection type of a device URI text (NULL: -1).
SInt32 iGetProtocolByUrl(CFStringRef uri);
// The connection type of the session's current printer; -1 when the session
// is NULL or has no printer or device URI.
SInt32 GetConnectionType(PMPrintSession session);
// New string with the device URI text of the session's printer, or NULL.
CFStringRef CopyDeviceURL(PMPrintSession session);
// New string or NULL: LPD the URI's net location (host, or host:port);
// Bonjour the resolved IPv4 address "a.b.c.d"; other types NULL.
CFStringRef CopyIPAddressLpdOrBonjour(PMPrintSession session, SInt32 connectionType);
// New string with the dotted IPv4 address of host (cut at its first ":"), or
// NULL. host is ASCII of at most 1023 characters.
CFStringRef CopyChangeNetLocationToIPAddress(CFStringRef host);

// One object from the session's printer, the address found anew; cannot be
// cancelled. out holds outSize bytes (see PdeSnmpGet).
SnmpQueryResult GetMibValueGeneral(PMPrintSession session, MibValueType type, const char *oid, void *out,
                                   size_t outSize);
// One object from the given address (host or host:port).
SnmpQueryResult GetMibValueIPv4(PMPrintSession session, MibValueType type, const char *oid, void *out,
                                size_t outSize, CFStringRef address, const PdeSnmpStatusWord *status);

// Replaces the context's cached address by a copy; NULL empties it.
void PDECoreSetIPAddress(PDECoreContext *context, CFStringRef address);
// One object from the context's printer through the cached address (found
// and cached first when needed). An answer of -9780 or -30870 drops the
// cache, so the next request looks the printer up again.
SnmpQueryResult PDECoreGetMibValue(PDECoreContext *context, MibValueType type, const char *oid, void *out,
                                   size_t outSize, const PdeSnmpStatusWord *status);
// True when the session's printer has an address that resolves to IPv4.
Boolean PDECoreCheckIPAddress(PMPrintSession session);

}  // extern "C"

#endif
