// One SNMP version 1 GET of one object, in the manner of the library's
// command-line GET tool: the argument vector that tool would receive is
// parsed by the library, a session is opened whose retries and time-out come
// from the model's customization list, and the answer is waited for in a loop
// that ends early when the wait dialog's status word says Cancel.
//
// The library (net-snmp, client side) is used as it is; only the session
// open and the synchronous wait below are this module's own.
//
// Include as "device/snmp_get.h" (include dir pdekit/) or "snmp_get.h".
#ifndef PDEKIT_DEVICE_SNMP_GET_H
#define PDEKIT_DEVICE_SNMP_GET_H

#include <atomic>
#include <cstddef>

#include "cf.h"
#include "printing.h"

// The ASN.1 tag of the expected answer.
typedef SInt32 MibValueType;
enum : SInt32 {
  kMibValueInteger = 2,           // a native SInt32 at the start of the buffer
  kMibValueOctetString = 4,       // the raw bytes, then a 0 byte
  kMibValueObjectIdentifier = 6   // dotted decimal text appended to the buffer's text
};

typedef SInt32 SnmpQueryResult;
enum : SInt32 {
  kSnmpQueryDone = 0,
  kSnmpQueryBadArgument = paramErr,  // also: an answer of another type
  kSnmpQueryNoAnswer = -9780,        // no answer in time, or no session opened
  kSnmpQueryFailed = -30870,         // any other failure, Cancel, no device address
  kSnmpQueryNoPrintSession = -30879,
  kSnmpQueryErrorStatus = -30887,  // error status, an unparsable or a different object identifier
  kSnmpQueryNoSuchName = -30896    // error status 2
};

// The status word of a wait dialog (WaitDialog::status); 2001 means Cancel.
typedef std::atomic<SInt32> PdeSnmpStatusWord;
enum : SInt32 { kPdeSnmpCancelPressed = 2001 };

// The argument vector's length as the callers build it.
enum { kSnmpGetArgumentCount = 8 };

extern "C" {

// Sends one GET built from argv ("snmpget" "-Os" "-c" community "-v" "1"
// host oid) and stores the answer's value in out, which holds outSize bytes:
// an INTEGER needs 4; an OCTET STRING or an OBJECT IDENTIFIER text longer
// than outSize - 1 bytes is cut, and a 0 byte always follows what was
// written. out changes only when the result is 0. status may be NULL (the
// request cannot be cancelled); it is read without a lock.
SnmpQueryResult PdeSnmpGet(SInt32 argc, char **argv, void *out, size_t outSize, MibValueType type,
                           PMPrintSession session, const PdeSnmpStatusWord *status);

// Stores an answer's value of the checked type in out as PdeSnmpGet
// describes (outSize at least 1, and 4 for an INTEGER). Exposed for the
// fuzz target of the device answers.
struct variable_list;
void PdeSnmpStoreValue(const struct variable_list *var, MibValueType type, void *out, size_t outSize);

// The library's option callback for the application option "C:": each 'f'
// in the argument toggles the switch that forbids re-sending a request
// without its failing objects; other letters are ignored.
void optProc(int argc, char *const *argv, int option);

}  // extern "C"

// The changed library operations, overloads of the library's own names that
// take the print session (session open) or the status word (wait). The
// session open fills a retry count or time-out left at the library's default
// marker (-1) from the customization list ("Timeout"/"SNMP").
struct snmp_session;
struct snmp_pdu;
typedef int (*PdeSnmpCallback)(int op, struct snmp_session *session, int reqid, struct snmp_pdu *pdu,
                               void *magic);

struct snmp_session *snmp_open(struct snmp_session *tmpl, PMPrintSession session);
void *snmp_sess_open(struct snmp_session *tmpl, PMPrintSession session);
// 0 (STAT_SUCCESS) with *response set, 1 (STAT_ERROR, also for Cancel) or
// 2 (STAT_TIMEOUT). The request is the library's once this is called.
int snmp_synch_response(struct snmp_session *ss, struct snmp_pdu *pdu, struct snmp_pdu **response,
                        const PdeSnmpStatusWord *status);
int snmp_synch_response_cb(struct snmp_session *ss, struct snmp_pdu *pdu, struct snmp_pdu **response,
                           PdeSnmpCallback callback, const PdeSnmpStatusWord *status);

#endif
