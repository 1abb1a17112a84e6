// Small routines shared by the panels and the filter: typed property-list
// look-ups, string and number helpers, the upper-case hexadecimal codec of
// stored settings, NFC normalisation, a local time text, the system version,
// the Wake-on-LAN magic packet, the ICMP echo test and the trusted-certificate
// installer.
//
// Include as "util/util.h" (include dir pdekit/) or "util.h".
#ifndef PDEKIT_UTIL_UTIL_H
#define PDEKIT_UTIL_UTIL_H

#include "cf.h"

// libcups' PPD record; the full definition comes from <cups/ppd.h>.
typedef struct ppd_file_s ppd_file_t;

#ifdef __cplusplus
extern "C" {
#endif

// ---- Type codes of the typed look-ups --------------------------------------
enum {
  kMyTypeCodeAny = 0,  // any other code means "any type" as well
  kMyTypeCodeDictionary = 1,
  kMyTypeCodeArray = 2,
  kMyTypeCodeString = 3,
  kMyTypeCodeURL = 4,
  kMyTypeCodeNumber = 5,
  kMyTypeCodeBoolean = 6
};

// ---- Core Foundation utilities ---------------------------------------------
// True when obj is not NULL and has the type id.
Boolean CFTypeIsValid(CFTypeRef obj, CFTypeID type);
// True for NULL or a string of length 0.
Boolean CFStringIsEmpty(CFStringRef str);
// New string "%d". Caller releases.
CFStringRef CFStringCreateWithIntValue(SInt32 value);
// False when either side is NULL; else equality, ignoring case when !exact.
Boolean CFStringEqualTo(CFStringRef a, CFStringRef b, Boolean exact);
// The value (not owned) when dict is a non-empty CFDictionary, key is present
// and the value has the type of code; NULL otherwise.
CFTypeRef CFDictionaryGetValueWithType(CFDictionaryRef dict, const void *key, SInt32 code);
// *out := the same result; true when it is not NULL. A NULL out gives false.
Boolean CFDictionaryGetValueIfPresentWithType(CFDictionaryRef dict, const void *key,
                                              CFTypeRef *out, SInt32 code);
// The element (not owned) when array is a CFArray, 0 <= index < count and the
// element has the type of code; NULL otherwise.
CFTypeRef CFArrayGetValueAtIndexWithType(CFArrayRef array, CFIndex index, SInt32 code);
// New mutable copy in Unicode normalisation form C; NULL for NULL. Caller releases.
CFMutableStringRef UTF8CreateChangeEncodingStr(CFStringRef str);
// The current time for the current locale with the two styles; when no
// formatter can be made "%d/%d/%d %d:%02d" (month, day, year, hour, minute) in
// the default time zone; the empty string when that fails too. Caller releases.
CFStringRef CreateTimeFormatCFString(CFDateFormatterStyle dateStyle, CFDateFormatterStyle timeStyle);
// New ASCII string of the PPD's Product text between its first "(" and its
// last ")" (to the end without ")"); NULL when missing or without "(".
CFStringRef CreateProductNameCFStringFromPPD(ppd_file_t *ppd);
// System version as four hexadecimal digits (0x1039 for 10.3.9).
SInt32 GetSystemVersion(void);

// ---- Numbers and hexadecimal text ------------------------------------------
// Optional leading "-", then decimal digits up to the first other character.
SInt32 str2num(const char *text);
// Each of the n bytes as "%02X" into out (room for 2n+1), then a 0; returns 2n,
// 0 for a NULL argument.
SInt32 TSCStringEncode(const UInt8 *bytes, char *out, SInt32 n);
// length (even) hex characters into length/2 bytes of out followed by a 0
// byte (room for length/2+1); returns the byte count, 0 for NULL or odd length.
// Digits are "0"-"9" and upper-case "A"-"F"; lower case is not decoded as hex.
SInt32 TSCStringDecode(const char *hex, UInt8 *out, SInt32 length);

// ---- Network ---------------------------------------------------------------
// One 108-byte magic packet to UDP port 9 of the broadcast address (NULL:
// "255.255.255.255"). 0 once the socket is set up, -1 without a socket, the
// status of enabling broadcast when that fails, -50 when the address text is
// not a dotted IPv4 address (nothing is sent then).
SInt32 SendMagicPacket(CFStringRef broadcastAddress, CFStringRef macAddress, CFStringRef password);
// One ICMP echo request to the dotted IPv4 address and a wait of at most
// timeoutMs for the echo reply from that address carrying our identifier.
Boolean sendEchoAndRecvReply(const char *address, SInt32 timeoutMs);
// RFC 1071 internet checksum (16-bit words in host order).
UInt16 icmpChecksum(const UInt8 *data, SInt32 length);

// Trace lines of the magic packet and the echo test go to this hook (the
// filter's debug hook); NULL (the default) traces nothing. The password is
// never traced.
typedef void (*MyUtilTraceHook)(const char *line);
void MyUtilSetTraceHook(MyUtilTraceHook hook);

// ---- Trusted-certificate installer -----------------------------------------
// Installs the X.509 certificate file (PEM or DER) as a trust anchor of the
// driver: "<TESSARO_SYSROOT>/Library/Printers/TESSARO/TrustAnchors/<sha256 of
// the DER, lower-case hex>.pem", written atomically with mode 0644. Runs no
// program and never asks for rights: it only installs when the process may
// already write there. *cancelled := 0 (no authentication is asked, so it is
// never cancelled). Results: 0 installed (or already installed), -50 NULL
// path or not an X.509 certificate, -43 file not found, -60005 no rights to
// the folder, -36 other I/O error.
OSStatus entryKeyChain(const char *certificatePath, SInt32 *cancelled);

#ifdef __cplusplus
}
#endif

#endif
