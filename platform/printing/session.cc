// Print sessions with their named data, the current printer and the queue's
// PPD, and the registry of live objects behind PMRetain / PMRelease.
#include "printing_internal.h"
#include "cf_ref.h"

#include <string>
#include <unordered_map>

namespace pmimpl {
namespace {

// Guards the map in Registry() for registering, unregistering and lookup. The lock is held only
// inside those three functions, so a found object stays alive only through a reference the caller
// already holds.
std::mutex gRegistryLock;
std::unordered_map<const void *, Kind> &Registry() {
  // The map is allocated once and never deleted, so an object released while static objects are
  // being destroyed still finds a registry to unregister from.
  static auto *registry = new std::unordered_map<const void *, Kind>();
  return *registry;
}

// The CFType callbacks make the dictionary retain its keys and values and compare keys by content,
// so two equal strings at different addresses name the same entry.
CFMutableDictionaryRef NewDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

}  // namespace

void RegisterObject(const void *object, Kind kind) {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  Registry()[object] = kind;
}

void UnregisterObject(const void *object) {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  Registry().erase(object);
}

// Compares only the address and never reads through it, which is why a NULL, foreign or already
// freed pointer may be passed in. On false, kind is left unset and must not be read.
bool LookupObject(const void *object, Kind *kind) {
  std::lock_guard<std::mutex> guard(gRegistryLock);
  auto it = Registry().find(object);
  if (it == Registry().end()) return false;
  *kind = it->second;
  return true;
}

void ReleasePrinter(PMPrinter printer) {
  // fetch_sub returns the count before the subtraction: with two references it yields 2 and the
  // printer stays, with one it yields 1 and this caller frees it.
  if (printer->refs.fetch_sub(1) != 1) return;
  // Unregistering comes before the delete; otherwise the allocator could hand the same address to
  // a new object while the old entry still stood for it.
  UnregisterObject(printer);
  if (printer->queueName) CFRelease(printer->queueName);
  if (printer->deviceURI) CFRelease(printer->deviceURI);
  if (printer->ppdPath) CFRelease(printer->ppdPath);
  delete printer;
}

void ReleaseSession(PMPrintSession session) {
  if (session->refs.fetch_sub(1) != 1) return;
  UnregisterObject(session);
  // CFRelease must not be given NULL, so every session needs its dictionary from the start;
  // PMCreateSession sets it before it registers the session.
  CFRelease(session->data);
  if (session->printer) ReleasePrinter(session->printer);
  // Gives up the session's own reference to each ticket; a ticket that a client has retained with
  // PMRetain outlives the session, but its entry in the session data does not.
  for (PMTicketRef ticket : session->ownedTickets) ReleaseTicket(ticket);
  delete session;  // closes the PPD
}

}  // namespace pmimpl

namespace {

// The kind is compared as well, so a live ticket or printer passed as a session is refused instead
// of being read as the wrong record. The entry points below run this check before they touch the
// session.
bool IsLiveSession(PMPrintSession session) {
  pmimpl::Kind kind;
  return session != nullptr && pmimpl::LookupObject(session, &kind) && kind == pmimpl::Kind::Session;
}

bool IsLivePrinter(PMPrinter printer) {
  pmimpl::Kind kind;
  return printer != nullptr && pmimpl::LookupObject(printer, &kind) && kind == pmimpl::Kind::Printer;
}

// Takes a copy so that a caller who later changes a mutable string does not change the printer
// record. The test is needed because CFStringCreateCopy does not accept NULL.
CFStringRef CopyOrNull(CFStringRef s) { return s ? CFStringCreateCopy(kCFAllocatorDefault, s) : nullptr; }

// Keeps the ticket in the session as a CFNumber holding its handle.
void StoreTicket(PMPrintSession session, CFStringRef name, PMTicketRef ticket) {
  // Only the number goes into the session data and no reference is taken here, so the ticket must
  // be kept alive by other means: ownedTickets does that. The dictionary retains the CFNumber,
  // hence the CFRelease below.
  SInt32 handle = PMTicketGetHandle(ticket);
  CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &handle);
  PMSessionSetDataInSession(session, name, number);
  CFRelease(number);
}

// Carries the two new tickets from MakeDefaultTickets to its caller, with one reference each that
// the caller then owns.
struct SessionTickets {
  PMTicketRef printSettings = nullptr;
  PMTicketRef pageFormat = nullptr;
};

// Paper of the PPD's marked page size (Letter-sized when there is none).
struct Paper {
  std::string name = "Letter";
  // In points, with the imageable edges measured from the paper's lower left corner as in a PPD.
  // The defaults describe 8.5 by 11 inches with no margins.
  double width = 612, length = 792;
  double left = 0, bottom = 0, right = 612, top = 792;
};

Paper DefaultPaper(ppd_file_t *ppd) {
  Paper paper;
  // A NULL name asks libcups for the marked size, so ppdMarkDefaults must have run on the PPD
  // before this.
  ppd_size_t *size = ppd ? ppdPageSize(ppd, nullptr) : nullptr;
  // The size is taken over completely or not at all: a missing size, or one with a zero width or
  // length, leaves the whole Letter default, never a mixture of both.
  if (size != nullptr && size->width > 0 && size->length > 0) {
    paper.name = size->name;
    paper.width = size->width;
    paper.length = size->length;
    paper.left = size->left;
    paper.bottom = size->bottom;
    paper.right = size->right;
    paper.top = size->top;
  }
  return paper;
}

OSStatus MakeDefaultTickets(ppd_file_t *ppd, SessionTickets *out) {
  Paper paper = DefaultPaper(ppd);
  CFStringRef paperName = CFStringCreateWithCString(kCFAllocatorDefault, paper.name.c_str(), kCFStringEncodingUTF8);
  // Creation fails when the PPD's name is not valid UTF-8. Only the name then becomes Letter; the
  // rectangles below keep the dimensions from the PPD.
  if (paperName == nullptr) paperName = CFStringCreateCopy(kCFAllocatorDefault, CFSTR("Letter"));
  PMRect unadjusted{0, 0, paper.length, paper.width};
  // Relative to the imageable area's top-left corner, in points.
  PMRect adjustedPaper{-(paper.length - paper.top), -paper.left, paper.top, paper.width - paper.left};
  // Example: paper 612 by 792 with left 18, bottom 36, right 594, top 756 gives the page rectangle
  // 0, 0, 720, 576 and the paper rectangle -36, -18, 756, 594 (top, left, bottom, right). The
  // negative edges are the margins above and to the left of the origin.
  PMRect adjustedPage{0, 0, paper.top - paper.bottom, paper.right - paper.left};

  PMTicketRef settings = nullptr, format = nullptr, settingsPaper = nullptr, formatPaper = nullptr;
  OSStatus status = PMTicketCreate(kPMPrintSettingsTicketType, &settings);
  if (status == kPMNoError) status = PMTicketCreate(kPMPageFormatTicketType, &format);
  if (status == kPMNoError) status = PMTicketCreate(kPMPaperInfoTicketType, &settingsPaper);
  if (status == kPMNoError) status = PMTicketCreate(kPMPaperInfoTicketType, &formatPaper);
  // Tickets that were not reached are still nullptr, and PMRelease ignores NULL, so one cleanup
  // serves a failure at any of the four steps.
  if (status != kPMNoError) {
    PMRelease(settings);
    PMRelease(format);
    PMRelease(settingsPaper);
    PMRelease(formatPaper);
    CFRelease(paperName);
    return status;
  }

  // These defaults reach the job even when no panel writes them, because the conversion to CUPS
  // options exports items with this key prefix; copies, for instance, arrives as 1.
  PMTicketSetSInt32(settings, nullptr, kPMCopiesKey, 1);
  PMTicketSetBoolean(settings, nullptr, kPMCopyCollateKey, true);
  PMTicketSetSInt32(settings, nullptr, kPMFirstPageKey, 1);
  PMTicketSetSInt32(settings, nullptr, kPMLastPageKey, 2147483647);
  PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, false);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, 1);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutColumnsKey, 1);
  PMTicketSetSInt32(settings, nullptr, kPMLayoutDirectionKey, 1);
  PMTicketSetBoolean(settings, nullptr, kPMBorderKey, false);
  PMTicketSetSInt32(settings, nullptr, kPMPageToPaperMappingTypeKey, 1);
  PMTicketSetCFString(settingsPaper, nullptr, kPMPaperNameKey, paperName);
  PMTicketSetPMRect(settingsPaper, nullptr, kPMUnadjustedPaperRectKey, &unadjusted);
  PMTicketSetTicket(settings, settingsPaper, 0);

  PMTicketSetSInt32(format, nullptr, kPMOrientationKey, 1);
  PMTicketSetDouble(format, nullptr, kPMHorizontalResKey, 72.0);
  PMTicketSetDouble(format, nullptr, kPMVerticalResKey, 72.0);
  PMTicketSetPMRect(format, nullptr, kPMAdjustedPaperRectKey, &adjustedPaper);
  PMTicketSetPMRect(format, nullptr, kPMAdjustedPageRectKey, &adjustedPage);
  PMTicketSetCFString(formatPaper, nullptr, kPMPaperNameKey, paperName);
  PMTicketSetPMRect(formatPaper, nullptr, kPMUnadjustedPaperRectKey, &unadjusted);
  PMTicketSetPMRect(formatPaper, nullptr, kPMAdjustedPaperRectKey, &adjustedPaper);
  PMTicketSetTicket(format, formatPaper, 0);

  // Each parent ticket holds its own reference to its paper ticket, so the creation references are
  // dropped here. Those of settings and format pass to the caller through out.
  PMRelease(settingsPaper);
  PMRelease(formatPaper);
  CFRelease(paperName);
  out->printSettings = settings;
  out->pageFormat = format;
  return kPMNoError;
}

}  // namespace

extern "C" {

OSStatus PMRetain(PMObject object) {
  if (object == nullptr) return kPMNoError;
  pmimpl::Kind kind;
  // The registry has to be asked first: sessions, tickets and printers are plain C++ records, and
  // CFRetain on one of them would read it as a Core Foundation object.
  if (!pmimpl::LookupObject(object, &kind)) {
    CFRetain(object);
    return kPMNoError;
  }
  switch (kind) {
    case pmimpl::Kind::Session:
      static_cast<PMPrintSession>(const_cast<void *>(object))->refs.fetch_add(1);
      break;
    case pmimpl::Kind::Ticket:
      static_cast<PMTicketRef>(const_cast<void *>(object))->refs.fetch_add(1);
      break;
    case pmimpl::Kind::Printer:
      static_cast<PMPrinter>(const_cast<void *>(object))->refs.fetch_add(1);
      break;
  }
  return kPMNoError;
}

OSStatus PMRelease(PMObject object) {
  if (object == nullptr) return kPMNoError;
  pmimpl::Kind kind;
  // An object leaves the registry when its last reference goes, so releases must balance exactly:
  // one release too many would land here and be treated as a Core Foundation object.
  if (!pmimpl::LookupObject(object, &kind)) {
    CFRelease(object);
    return kPMNoError;
  }
  void *p = const_cast<void *>(object);
  switch (kind) {
    case pmimpl::Kind::Session:
      pmimpl::ReleaseSession(static_cast<PMPrintSession>(p));
      break;
    case pmimpl::Kind::Ticket:
      pmimpl::ReleaseTicket(static_cast<PMTicketRef>(p));
      break;
    case pmimpl::Kind::Printer:
      pmimpl::ReleasePrinter(static_cast<PMPrinter>(p));
      break;
  }
  return kPMNoError;
}

OSStatus PMCreateSession(PMPrintSession *session) {
  if (session == nullptr) return kPMParamErr;
  // The reference count starts at 1, and that reference belongs to the caller.
  auto *s = new OpaquePMPrintSession();
  s->data = pmimpl::NewDictionary();
  pmimpl::RegisterObject(s, pmimpl::Kind::Session);
  *session = s;
  return kPMNoError;
}

OSStatus PMSessionCreateForQueue(CFStringRef queueName, CFStringRef ppdPath, CFStringRef deviceURI,
                                 PMPrintSession *session) {
  if (session == nullptr) return kPMParamErr;
  *session = nullptr;
  // The PPD is opened before anything else is created, so the early returns have nothing to undo;
  // on a later failure this local owner closes the file.
  pmimpl::PPDFile ppd;
  if (ppdPath != nullptr) {
    std::string path = tessaro::ToUTF8(ppdPath);
    if (path.empty()) return kPMNoPPD;
    ppd.reset(ppdOpenFile(path.c_str()));
    if (!ppd) return kPMNoPPD;
    // Must come before MakeDefaultTickets, which takes its paper from the marked page size.
    ppdMarkDefaults(ppd.get());
  }
  SessionTickets tickets;
  OSStatus status = MakeDefaultTickets(ppd.get(), &tickets);
  if (status != kPMNoError) return status;

  PMPrintSession s = nullptr;
  PMCreateSession(&s);
  // One known value is enough for a printer record, and its other fields stay NULL. With all three
  // NULL the session has no printer, and PMSessionGetCurrentPrinter answers kPMNoCurrentPrinter.
  if (queueName != nullptr || deviceURI != nullptr || ppdPath != nullptr) {
    auto *printer = new OpaquePMPrinter();
    printer->queueName = CopyOrNull(queueName);
    printer->deviceURI = CopyOrNull(deviceURI);
    printer->ppdPath = CopyOrNull(ppdPath);
    pmimpl::RegisterObject(printer, pmimpl::Kind::Printer);
    s->printer = printer;
  }
  StoreTicket(s, kPMPrintSettingsTicketKey, tickets.printSettings);
  StoreTicket(s, kPMPageFormatTicketKey, tickets.pageFormat);
  // The local ppd is empty after the move, so the code below reads the pointer from the session.
  s->ppd = std::move(ppd);
  if (s->ppd) {
    ppd_file_t *raw = s->ppd.get();
    // The data holds a copy of the pointer itself, 8 bytes on a 64-bit system, and not the PPD's
    // contents. A reader copies the pointer back out and may use it only while the session lives.
    CFDataRef ref = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(&raw), sizeof raw);
    PMSessionSetDataInSession(s, kPMPPDReferenceKey, ref);
    CFRelease(ref);
  }
  // Session data holds only the tickets' numbers; the session keeps the
  // tickets themselves alive.
  s->ownedTickets.push_back(tickets.printSettings);
  s->ownedTickets.push_back(tickets.pageFormat);
  *session = s;
  return kPMNoError;
}

OSStatus PMSessionSetDataInSession(PMPrintSession session, CFStringRef key, CFTypeRef data) {
  if (!IsLiveSession(session)) return kPMParamErr;
  if (key == nullptr) return kPMParamErr;
  // Callers must not hold this lock already, since std::mutex is not recursive.
  std::lock_guard<std::mutex> guard(session->lock);
  if (data == nullptr)
    CFDictionaryRemoveValue(session->data, key);
  else
    CFDictionarySetValue(session->data, key, data);
  return kPMNoError;
}

OSStatus PMSessionGetDataFromSession(PMPrintSession session, CFStringRef key, CFTypeRef *data) {
  if (data == nullptr) return kPMParamErr;
  *data = nullptr;
  if (!IsLiveSession(session) || key == nullptr) return kPMParamErr;
  std::lock_guard<std::mutex> guard(session->lock);
  CFTypeRef value = CFDictionaryGetValue(session->data, key);
  // NULL is never stored, because setting NULL removes the entry, so a NULL result can only mean a
  // missing key. The value returned is borrowed: replacing the entry or freeing the session may
  // end its life.
  if (value == nullptr) return kPMKeyNotFound;
  *data = value;
  return kPMNoError;
}

OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter *printer) {
  if (printer == nullptr) return kPMParamErr;
  *printer = nullptr;
  if (!IsLiveSession(session)) return kPMParamErr;
  if (session->printer == nullptr) return kPMNoCurrentPrinter;
  *printer = session->printer;
  return kPMNoError;
}

CFStringRef PMPrinterGetID(PMPrinter printer) {
  // NULL can also come from a live printer, when the queue was created without a name.
  return IsLivePrinter(printer) ? printer->queueName : nullptr;
}

OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef *deviceURI) {
  if (deviceURI == nullptr) return kPMParamErr;
  *deviceURI = nullptr;
  if (!IsLivePrinter(printer)) return kPMParamErr;
  if (printer->deviceURI == nullptr) return kPMKeyNotFound;
  *deviceURI = CFURLCreateWithString(kCFAllocatorDefault, printer->deviceURI, nullptr);
  // A device URI that Core Foundation cannot parse as a URL is reported the same way as a missing
  // one.
  return *deviceURI ? kPMNoError : kPMKeyNotFound;
}

OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef *url) {
  if (url == nullptr) return kPMParamErr;
  *url = nullptr;
  if (!IsLivePrinter(printer)) return kPMParamErr;
  // Checked before the path, so a wrong description type gives kPMParamErr even for a queue that
  // has no PPD.
  if (descriptionType == nullptr || !CFEqual(descriptionType, kPMPPDDescriptionType)) return kPMParamErr;
  if (printer->ppdPath == nullptr) return kPMKeyNotFound;
  *url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, printer->ppdPath, kCFURLPOSIXPathStyle, false);
  return *url ? kPMNoError : kPMKeyNotFound;
}

}  // extern "C"
