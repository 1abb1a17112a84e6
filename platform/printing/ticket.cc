// Tickets with typed items, sub-tickets and the PPD dictionary, and the handle
// table through which a ticket travels in a 32-bit session-data number.
#include "printing_internal.h"

#include <climits>
#include <cmath>
#include <unordered_map>

namespace pmimpl {
namespace {

// Guards both the handle table and gNextHandle. std::mutex is not recursive, so code that holds it
// must not call ReleaseTicket, PMTicketCreate or PMTicketFromHandle, which lock it themselves.
std::mutex gHandleLock;
// Allocated once and never destroyed, so no destructor can empty the table at exit while other
// code still releases tickets.
std::unordered_map<SInt32, PMTicketRef> &HandleTable() {
  static auto *table = new std::unordered_map<SInt32, PMTicketRef>();
  return *table;
}
// Starts at 1 because 0 means no ticket: PMTicketGetHandle returns it for a dead ticket and
// PMTicketFromHandle maps it to null.
SInt32 gNextHandle = 1;

}  // namespace

// Looks the pointer up in the object registry before any field of the ticket is read. kind has no
// value until the lookup fills it, so the comparison must stay last.
bool IsLiveTicket(PMTicketRef ticket) {
  Kind kind;
  return ticket != nullptr && LookupObject(ticket, &kind) && kind == Kind::Ticket;
}

// Drops one reference. fetch_sub returns the count before the subtraction, so with two references
// the first call sees 2 and returns, and the second sees 1 and destroys the ticket. The pointer
// must not be null.
void ReleaseTicket(PMTicketRef ticket) {
  if (ticket->refs.fetch_sub(1) != 1) return;
  {
    // The inner block ends the lock before the sub-tickets are released, because the recursive
    // call may need the same mutex.
    std::lock_guard<std::mutex> guard(gHandleLock);
    HandleTable().erase(ticket->handle);
  }
  UnregisterObject(ticket);
  // Each entry owns one reference, taken in PMTicketSetTicket, so a sub-ticket that is also held
  // elsewhere outlives its parent.
  for (PMTicketRef sub : ticket->subTickets) ReleaseTicket(sub);
  CFRelease(ticket->type);
  CFRelease(ticket->items);
  CFRelease(ticket->clients);
  if (ticket->ppdDict) CFRelease(ticket->ppdDict);
  delete ticket;
}

}  // namespace pmimpl

using pmimpl::IsLiveTicket;

namespace {

// The CFType callbacks retain what is inserted, release what is removed and compare keys by
// content, so two string objects with the same characters are one key.
CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

// Writes items and clients under the same key, so that each item has a client on record; a null
// clientID is stored as kPMPrintingManagerClientID. An existing key gets both a new value and a
// new client. The dictionary takes its own reference, so a setter releases what it created
// whatever the status.
OSStatus SetItem(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFTypeRef value) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (key == nullptr || value == nullptr) return kPMParamErr;
  CFDictionarySetValue(ticket->items, key, value);
  CFDictionarySetValue(ticket->clients, key, clientID ? clientID : kPMPrintingManagerClientID);
  return kPMNoError;
}

// The item of the key when it has the type; the status otherwise. output is
// the caller's destination, checked here so that no reader writes through NULL.
OSStatus GetTypedItem(PMTicketRef ticket, CFStringRef key, CFTypeID type, const void *output, CFTypeRef *value) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (key == nullptr || output == nullptr) return kPMParamErr;
  CFTypeRef item = CFDictionaryGetValue(ticket->items, key);
  if (item == nullptr) return kPMKeyNotFound;
  // Types are not converted: a CFNumber holding 1, read as a Boolean, gives kPMWrongValueType.
  if (CFGetTypeID(item) != type) return kPMWrongValueType;
  *value = item;
  return kPMNoError;
}

}  // namespace

extern "C" {

OSStatus PMTicketCreate(CFStringRef ticketType, PMTicketRef *ticket) {
  if (ticket == nullptr) return kPMParamErr;
  *ticket = nullptr;
  if (ticketType == nullptr) return kPMParamErr;
  auto *t = new OpaquePMTicketRef();
  t->type = CFStringCreateCopy(kCFAllocatorDefault, ticketType);
  t->items = NewDictionary();
  t->clients = NewDictionary();
  t->ppdDict = NewDictionary();
  {
    std::lock_guard<std::mutex> guard(pmimpl::gHandleLock);
    // Handles are never reused while the process lives, so a stale number
    // can never reach another ticket.
    if (pmimpl::gNextHandle == INT32_MAX) {
      // The ticket is in neither the handle table nor the registry yet, so it is taken apart by
      // hand. ReleaseTicket would lock the mutex that is already held here.
      CFRelease(t->type);
      CFRelease(t->items);
      CFRelease(t->clients);
      CFRelease(t->ppdDict);
      delete t;
      return kPMParamErr;
    }
    t->handle = pmimpl::gNextHandle++;
    pmimpl::HandleTable()[t->handle] = t;
  }
  // Comes after the fields are filled, since from here on IsLiveTicket accepts the pointer.
  pmimpl::RegisterObject(t, pmimpl::Kind::Ticket);
  *ticket = t;
  return kPMNoError;
}

CFStringRef PMTicketGetType(PMTicketRef ticket) {
  return IsLiveTicket(ticket) ? ticket->type : nullptr;
}

SInt32 PMTicketGetHandle(PMTicketRef ticket) {
  return IsLiveTicket(ticket) ? ticket->handle : 0;
}

// Adds no reference, so the pointer is good only while someone else holds the ticket. An unknown
// or erased number gives null.
PMTicketRef PMTicketFromHandle(SInt32 handle) {
  if (handle == 0) return nullptr;
  std::lock_guard<std::mutex> guard(pmimpl::gHandleLock);
  auto it = pmimpl::HandleTable().find(handle);
  return it == pmimpl::HandleTable().end() ? nullptr : it->second;
}

OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value) {
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  OSStatus status = SetItem(ticket, clientID, key, number);
  CFRelease(number);
  return status;
}

OSStatus PMTicketGetSInt32(PMTicketRef ticket, CFStringRef key, SInt32 *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFNumberGetTypeID(), value, &item);
  if (status != kPMNoError) return status;
  auto number = static_cast<CFNumberRef>(item);
  // A whole number stored as a double still reads as an integer: 300.0 gives 300, while 300.5
  // gives kPMWrongValueType.
  if (CFNumberIsFloatType(number)) {
    double d = 0;
    CFNumberGetValue(number, kCFNumberDoubleType, &d);
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. The negated form also turns away NaN, which compares unequal to itself.
    if (!(std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX)) return kPMWrongValueType;
    *value = static_cast<SInt32>(d);
    return kPMNoError;
  }
  // Read at 64 bits so that a large value is refused instead of cut: 2147483648 is one past
  // INT32_MAX and gives kPMWrongValueType.
  SInt64 v = 0;
  CFNumberGetValue(number, kCFNumberSInt64Type, &v);
  if (v < INT32_MIN || v > INT32_MAX) return kPMWrongValueType;
  *value = static_cast<SInt32>(v);
  return kPMNoError;
}

OSStatus PMTicketSetBoolean(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, Boolean value) {
  return SetItem(ticket, clientID, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

OSStatus PMTicketGetBoolean(PMTicketRef ticket, CFStringRef key, Boolean *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFBooleanGetTypeID(), value, &item);
  if (status == kPMNoError) *value = CFBooleanGetValue(static_cast<CFBooleanRef>(item));
  return status;
}

OSStatus PMTicketSetDouble(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, double value) {
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value);
  OSStatus status = SetItem(ticket, clientID, key, number);
  CFRelease(number);
  return status;
}

OSStatus PMTicketGetDouble(PMTicketRef ticket, CFStringRef key, double *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFNumberGetTypeID(), value, &item);
  if (status == kPMNoError) CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberDoubleType, value);
  return status;
}

OSStatus PMTicketSetCFString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFStringRef value) {
  if (value == nullptr) return IsLiveTicket(ticket) ? kPMParamErr : kPMNoTicket;
  // The copy keeps the item fixed even if the caller passed a mutable string and edits it later.
  CFStringRef copy = CFStringCreateCopy(kCFAllocatorDefault, value);
  OSStatus status = SetItem(ticket, clientID, key, copy);
  CFRelease(copy);
  return status;
}

// Hands out the ticket's own reference. The caller must retain the string to keep it beyond a
// change of this key or the end of the ticket.
OSStatus PMTicketGetCFString(PMTicketRef ticket, CFStringRef key, CFStringRef *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFStringGetTypeID(), value, &item);
  if (status == kPMNoError) *value = static_cast<CFStringRef>(item);
  return status;
}

// A rectangle is kept as an array of four numbers: top, left, bottom, right.
OSStatus PMTicketSetPMRect(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, const PMRect *value) {
  if (value == nullptr) return IsLiveTicket(ticket) ? kPMParamErr : kPMNoTicket;
  double edges[4] = {value->top, value->left, value->bottom, value->right};
  CFNumberRef numbers[4];
  for (int i = 0; i < 4; ++i) numbers[i] = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &edges[i]);
  CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, reinterpret_cast<const void **>(numbers), 4,
                                   &kCFTypeArrayCallBacks);
  for (auto *n : numbers) CFRelease(n);
  OSStatus status = SetItem(ticket, clientID, key, array);
  CFRelease(array);
  return status;
}

OSStatus PMTicketGetPMRect(PMTicketRef ticket, CFStringRef key, PMRect *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFArrayGetTypeID(), value, &item);
  if (status != kPMNoError) return status;
  auto array = static_cast<CFArrayRef>(item);
  if (CFArrayGetCount(array) != 4) return kPMWrongValueType;
  // Edges are gathered here and value is written once at the end, so a bad third element leaves
  // the caller's rectangle untouched.
  double edges[4];
  for (int i = 0; i < 4; ++i) {
    CFTypeRef n = CFArrayGetValueAtIndex(array, i);
    if (n == nullptr || CFGetTypeID(n) != CFNumberGetTypeID()) return kPMWrongValueType;
    CFNumberGetValue(static_cast<CFNumberRef>(n), kCFNumberDoubleType, &edges[i]);
  }
  *value = PMRect{edges[0], edges[1], edges[2], edges[3]};
  return kPMNoError;
}

OSStatus PMTicketSetCFDictionary(PMTicketRef ticket, CFStringRef clientID, CFStringRef key,
                                 CFDictionaryRef value) {
  // Stores the caller's dictionary itself, without the copy that PMTicketSetCFString makes, so
  // later edits to a mutable one show in the ticket.
  return SetItem(ticket, clientID, key, value);
}

OSStatus PMTicketGetCFDictionary(PMTicketRef ticket, CFStringRef key, CFDictionaryRef *value) {
  CFTypeRef item = nullptr;
  OSStatus status = GetTypedItem(ticket, key, CFDictionaryGetTypeID(), value, &item);
  if (status == kPMNoError) *value = static_cast<CFDictionaryRef>(item);
  return status;
}

OSStatus PMTicketGetItem(PMTicketRef ticket, CFStringRef key, CFTypeRef *value, CFStringRef *clientID) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (key == nullptr || value == nullptr) return kPMParamErr;
  CFTypeRef item = CFDictionaryGetValue(ticket->items, key);
  if (item == nullptr) return kPMKeyNotFound;
  *value = item;
  if (clientID) *clientID = static_cast<CFStringRef>(CFDictionaryGetValue(ticket->clients, key));
  return kPMNoError;
}

Boolean PMTicketContainsItem(PMTicketRef ticket, CFStringRef key) {
  return IsLiveTicket(ticket) && key != nullptr && CFDictionaryContainsKey(ticket->items, key);
}

OSStatus PMTicketRemoveItem(PMTicketRef ticket, CFStringRef key) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (key == nullptr) return kPMParamErr;
  if (!CFDictionaryContainsKey(ticket->items, key)) return kPMKeyNotFound;
  CFDictionaryRemoveValue(ticket->items, key);
  CFDictionaryRemoveValue(ticket->clients, key);
  return kPMNoError;
}

OSStatus PMTicketSetTicket(PMTicketRef ticket, PMTicketRef subTicket, CFIndex index) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (!IsLiveTicket(subTicket) || subTicket == ticket) return kPMParamErr;
  // Index counts among the sub-tickets of the same type.
  CFIndex seen = 0;
  for (auto &slot : ticket->subTickets) {
    if (!CFEqual(slot->type, subTicket->type)) continue;
    // With sub-tickets of types A, B, A, setting an A at index 1 replaces the third entry. An
    // index with no match, such as 5, ends the loop and the ticket is appended.
    if (seen++ == index) {
      // Retained before the old entry is released: if subTicket already sits in this slot, the
      // reverse order could free it.
      subTicket->refs.fetch_add(1);
      pmimpl::ReleaseTicket(slot);
      slot = subTicket;
      return kPMNoError;
    }
  }
  subTicket->refs.fetch_add(1);
  ticket->subTickets.push_back(subTicket);
  return kPMNoError;
}

OSStatus PMTicketGetTicket(PMTicketRef ticket, CFStringRef ticketType, CFIndex index, PMTicketRef *subTicket) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  if (ticketType == nullptr || subTicket == nullptr) return kPMParamErr;
  *subTicket = nullptr;
  CFIndex seen = 0;
  for (PMTicketRef sub : ticket->subTickets) {
    if (CFEqual(sub->type, ticketType) && seen++ == index) {
      *subTicket = sub;
      return kPMNoError;
    }
  }
  return kPMKeyNotFound;
}

// The dictionary returned is the ticket's own mutable one, so the caller's edits change the ticket
// directly.
OSStatus PMTicketGetPPDDict(PMTicketRef ticket, CFMutableDictionaryRef *dict) {
  if (dict == nullptr) return kPMParamErr;
  *dict = nullptr;
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  *dict = ticket->ppdDict;
  return ticket->ppdDict ? kPMNoError : kPMKeyNotFound;
}

OSStatus PMTicketSetPPDDict(PMTicketRef ticket, CFMutableDictionaryRef dict) {
  if (!IsLiveTicket(ticket)) return kPMNoTicket;
  // Retained first, so that passing the dictionary already held does not free it. Null is accepted
  // and leaves none, after which PMTicketGetPPDDict returns kPMKeyNotFound.
  if (dict) CFRetain(dict);
  if (ticket->ppdDict) CFRelease(ticket->ppdDict);
  ticket->ppdDict = dict;
  return kPMNoError;
}

}  // extern "C"
