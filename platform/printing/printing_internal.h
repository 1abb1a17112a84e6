// Shared inside the Printing Manager stand-in: the object records and the
// registry of live objects that PMRetain / PMRelease consult.
#pragma once

#include "cups_handle.h"
#include "printing.h"

#include <atomic>
#include <mutex>
#include <vector>

struct OpaquePMTicketRef {
  std::atomic<long> refs{1};
  SInt32 handle = 0;
  CFStringRef type = nullptr;              // retained
  CFMutableDictionaryRef items = nullptr;  // key -> value
  CFMutableDictionaryRef clients = nullptr;  // key -> client id
  CFMutableDictionaryRef ppdDict = nullptr;  // the PPD dictionary, held for the ticket's life
  std::vector<PMTicketRef> subTickets;       // retained
};

struct OpaquePMPrinter {
  std::atomic<long> refs{1};
  CFStringRef queueName = nullptr;  // retained
  CFStringRef deviceURI = nullptr;  // retained, may be NULL
  CFStringRef ppdPath = nullptr;    // retained, may be NULL
};

struct OpaquePMPrintSession {
  std::atomic<long> refs{1};
  std::mutex lock;                       // guards data
  CFMutableDictionaryRef data = nullptr;  // session data by name
  PMPrinter printer = nullptr;            // owned
  std::vector<PMTicketRef> ownedTickets;  // the tickets its data names, owned
  pmimpl::PPDFile ppd;                    // the queue's PPD, owned by the session
};

namespace pmimpl {

enum class Kind { Session, Ticket, Printer };

// Registry of live objects of this library.
void RegisterObject(const void *object, Kind kind);
void UnregisterObject(const void *object);
bool LookupObject(const void *object, Kind *kind);

void ReleaseTicket(PMTicketRef ticket);
void ReleasePrinter(PMPrinter printer);
void ReleaseSession(PMPrintSession session);
bool IsLiveTicket(PMTicketRef ticket);

}  // namespace pmimpl
