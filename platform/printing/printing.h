// Printing Manager stand-in: the print session with its named data, the
// print-settings and page-format tickets with typed items, the current
// printer (queue name, device URI, PPD location), the queue's PPD opened with
// libcups and kept in the session, and the conversion of a ticket into the
// CUPS options a job carries.
//
// Tickets are handed around as session data "PMPrintSettingsTicket" and
// "PMPageFormatTicket", each a CFNumber (SInt32). The number is a handle of
// the ticket table (PMTicketFromHandle), never a pointer.
//
// Include as "printing.h" (include dir platform/printing).
#ifndef TESSARO_PLATFORM_PRINTING_H
#define TESSARO_PLATFORM_PRINTING_H

#include "cf.h"

// libcups records; full definitions in <cups/cups.h> and <cups/ppd.h>.
typedef struct ppd_file_s ppd_file_t;
typedef struct cups_option_s cups_option_t;

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types --------------------------------------------------------------------
typedef struct OpaquePMPrintSession *PMPrintSession;
typedef struct OpaquePMTicketRef *PMTicketRef;
typedef struct OpaquePMPrinter *PMPrinter;
typedef const void *PMObject;

// Four edges in the order top, left, bottom, right.
typedef struct PMRect {
  double top;
  double left;
  double bottom;
  double right;
} PMRect;

// ---- Status codes ---------------------------------------------------------------
enum {
  kPMNoError = 0,
  kPMParamErr = -50,
  kPMKeyNotFound = -9589,       // no such item (ticket item or session data)
  kPMNoTicket = -30889,         // no ticket (NULL or unknown ticket, bad handle)
  kPMWrongValueType = -30892,   // the item holds a value of another type
  kPMNoCurrentPrinter = -30880, // the session has no printer
  kPMNoPPD = -30881             // the printer has no PPD / the PPD does not open
};

// ---- Names ------------------------------------------------------------------------
// Session data names.
#define kPMPrintSettingsTicketKey CFSTR("PMPrintSettingsTicket")
#define kPMPageFormatTicketKey CFSTR("PMPageFormatTicket")
#define kPMPPDReferenceKey CFSTR("kPMPPDReference")  // CFData holding a ppd_file_t *

// Ticket types (also the item key under which a sub-ticket is kept).
#define kPMPrintSettingsTicketType CFSTR("com.apple.print.PrintSettingsTicket")
#define kPMPageFormatTicketType CFSTR("com.apple.print.PageFormatTicket")
#define kPMPaperInfoTicketType CFSTR("com.apple.print.PaperInfoTicket")

// The client id of items the printing system itself writes.
#define kPMPrintingManagerClientID CFSTR("com.apple.printingmanager")

// Print-settings items.
#define kPMCopiesKey CFSTR("com.apple.print.PrintSettings.PMCopies")
#define kPMCopyCollateKey CFSTR("com.apple.print.PrintSettings.PMCopyCollate")
#define kPMFirstPageKey CFSTR("com.apple.print.PrintSettings.PMFirstPage")
#define kPMLastPageKey CFSTR("com.apple.print.PrintSettings.PMLastPage")
#define kPMTotalBeginPagesKey CFSTR("com.apple.print.PrintSettings.PMTotalBeginPages")
#define kPMLayoutNUpKey CFSTR("com.apple.print.PrintSettings.PMLayoutNUp")
#define kPMLayoutRowsKey CFSTR("com.apple.print.PrintSettings.PMLayoutRows")
#define kPMLayoutColumnsKey CFSTR("com.apple.print.PrintSettings.PMLayoutColumns")
#define kPMLayoutDirectionKey CFSTR("com.apple.print.PrintSettings.PMLayoutDirection")
#define kPMBorderKey CFSTR("com.apple.print.PrintSettings.PMBorder")
#define kPMBorderTypeKey CFSTR("com.apple.print.PrintSettings.PMBorderType")
#define kPMPageToPaperMappingTypeKey CFSTR("com.apple.print.PageToPaperMappingType")
#define kPMJobNameKey CFSTR("com.apple.print.JobInfo.PMJobName")
// Page-format items.
#define kPMOrientationKey CFSTR("com.apple.print.PageFormat.PMOrientation")
#define kPMHorizontalResKey CFSTR("com.apple.print.PageFormat.PMHorizontalRes")
#define kPMVerticalResKey CFSTR("com.apple.print.PageFormat.PMVerticalRes")
#define kPMAdjustedPaperRectKey CFSTR("com.apple.print.PageFormat.PMAdjustedPaperRect")
#define kPMAdjustedPageRectKey CFSTR("com.apple.print.PageFormat.PMAdjustedPageRect")
// Paper-info items.
#define kPMPaperNameKey CFSTR("com.apple.print.PaperInfo.PMPaperName")
#define kPMUnadjustedPaperRectKey CFSTR("com.apple.print.PaperInfo.PMUnadjustedPaperRect")
#define kPMPPDPaperNameKey CFSTR("com.apple.print.PaperInfo.ppd.PMPaperName")

// The description type of the printer's PPD (PMPrinterCopyDescriptionURL).
#define kPMPPDDescriptionType CFSTR("PPD")

// ---- Objects ----------------------------------------------------------------------
// Retains / releases a session, ticket or printer of this library; any other
// object is taken as a Core Foundation object (CFRetain / CFRelease). NULL is
// ignored. Releasing a session closes its PPD.
OSStatus PMRetain(PMObject object);
OSStatus PMRelease(PMObject object);

// ---- Print session ------------------------------------------------------------------
// An empty session: no tickets, no printer, no PPD.
OSStatus PMCreateSession(PMPrintSession *session);
// A session for one print queue, as the print dialog hands it to the panels:
// the print-settings and page-format tickets (with the printing system's
// default items and an empty PPD dictionary) as session data, the printer with
// the queue name and device URI (NULL: none), and the PPD file opened with
// libcups, its defaults marked, kept as "kPMPPDReference". ppdPath NULL gives
// a session without PPD; a PPD that does not open gives kPMNoPPD and no
// session. Caller releases with PMRelease.
OSStatus PMSessionCreateForQueue(CFStringRef queueName, CFStringRef ppdPath, CFStringRef deviceURI,
                                 PMPrintSession *session);

// Named session data. Set retains data (NULL removes the entry); Get returns
// the data not owned, or kPMKeyNotFound with *data = NULL.
OSStatus PMSessionSetDataInSession(PMPrintSession session, CFStringRef key, CFTypeRef data);
OSStatus PMSessionGetDataFromSession(PMPrintSession session, CFStringRef key, CFTypeRef *data);

// The session's printer (not owned); kPMNoCurrentPrinter when none.
OSStatus PMSessionGetCurrentPrinter(PMPrintSession session, PMPrinter *printer);

// ---- Printer --------------------------------------------------------------------------
// The queue name (not owned); NULL for NULL.
CFStringRef PMPrinterGetID(PMPrinter printer);
// New URL of the device URI; kPMKeyNotFound when the queue has none.
OSStatus PMPrinterCopyDeviceURI(PMPrinter printer, CFURLRef *deviceURI);
// New file URL of the queue's PPD for kPMPPDDescriptionType; kPMKeyNotFound
// when the queue has none, -50 for another description type.
OSStatus PMPrinterCopyDescriptionURL(PMPrinter printer, CFStringRef descriptionType, CFURLRef *url);

// ---- Tickets ----------------------------------------------------------------------------
// A new empty ticket of the type; caller releases.
OSStatus PMTicketCreate(CFStringRef ticketType, PMTicketRef *ticket);
// The type given at creation (not owned); NULL for an unknown ticket.
CFStringRef PMTicketGetType(PMTicketRef ticket);

// The handle under which the ticket is stored in a CFNumber (SInt32); 0 for
// NULL. A ticket keeps its handle for its whole life.
SInt32 PMTicketGetHandle(PMTicketRef ticket);
// The live ticket of a handle (not owned), NULL for 0 or a handle of a ticket
// that was freed.
PMTicketRef PMTicketFromHandle(SInt32 handle);

// Typed items. Readers: kPMNoTicket for a NULL/unknown ticket, -50 for a NULL
// key or output, kPMKeyNotFound when the item is missing, kPMWrongValueType
// when it holds another type. An SInt32 read accepts only integral numbers
// within range; a double read any number. Writers replace the item (clientID
// may be NULL, meaning kPMPrintingManagerClientID).
OSStatus PMTicketSetSInt32(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, SInt32 value);
OSStatus PMTicketGetSInt32(PMTicketRef ticket, CFStringRef key, SInt32 *value);
OSStatus PMTicketSetBoolean(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, Boolean value);
OSStatus PMTicketGetBoolean(PMTicketRef ticket, CFStringRef key, Boolean *value);
OSStatus PMTicketSetDouble(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, double value);
OSStatus PMTicketGetDouble(PMTicketRef ticket, CFStringRef key, double *value);
OSStatus PMTicketSetCFString(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, CFStringRef value);
// The string (not owned).
OSStatus PMTicketGetCFString(PMTicketRef ticket, CFStringRef key, CFStringRef *value);
OSStatus PMTicketSetPMRect(PMTicketRef ticket, CFStringRef clientID, CFStringRef key, const PMRect *value);
OSStatus PMTicketGetPMRect(PMTicketRef ticket, CFStringRef key, PMRect *value);
// Dictionaries are held as given (retained, not copied): a mutable dictionary
// set here is the object later readers get and change in place.
OSStatus PMTicketSetCFDictionary(PMTicketRef ticket, CFStringRef clientID, CFStringRef key,
                                 CFDictionaryRef value);
OSStatus PMTicketGetCFDictionary(PMTicketRef ticket, CFStringRef key, CFDictionaryRef *value);
// Any item (not owned); the client that wrote it (not owned) when clientID is
// not NULL.
OSStatus PMTicketGetItem(PMTicketRef ticket, CFStringRef key, CFTypeRef *value, CFStringRef *clientID);
Boolean PMTicketContainsItem(PMTicketRef ticket, CFStringRef key);
OSStatus PMTicketRemoveItem(PMTicketRef ticket, CFStringRef key);

// Sub-tickets, kept under their ticket type in a list: SetTicket appends (or
// replaces index when index < count); GetTicket returns the index-th one (not
// owned), kPMKeyNotFound when there is none.
OSStatus PMTicketSetTicket(PMTicketRef ticket, PMTicketRef subTicket, CFIndex index);
OSStatus PMTicketGetTicket(PMTicketRef ticket, CFStringRef ticketType, CFIndex index, PMTicketRef *subTicket);

// The ticket's PPD dictionary: PPD option keyword (without "*") -> choice, and
// the driver's own keys. A ticket is created with an empty mutable one; this
// returns it (not owned), changes go straight into the ticket. kPMKeyNotFound
// with *dict = NULL when the ticket has none.
OSStatus PMTicketGetPPDDict(PMTicketRef ticket, CFMutableDictionaryRef *dict);
// Replaces the ticket's PPD dictionary by dict (retained, not copied); NULL
// leaves the ticket without one.
OSStatus PMTicketSetPPDDict(PMTicketRef ticket, CFMutableDictionaryRef dict);

// ---- Ticket to CUPS options -------------------------------------------------------------
// The options the printing system hands the filter for a job of this session:
// every entry of the print-settings ticket's PPD dictionary under its own key
// (strings as they are, Booleans "True"/"False", numbers in decimal); every
// item of the print-settings ticket whose key begins with "com.apple.print."
// as "<key>..n." (numbers), "<key>..b." (Booleans "true"/"false") or
// "<key>..s." (strings); the page-format ticket's items likewise behind
// "com.apple.print.subTicket.page_format_ticket..d.". Returns the number of
// options (cupsFreeOptions frees them); 0 without a print-settings ticket.
int PMSessionCopyCupsOptions(PMPrintSession session, cups_option_t **options);
// The options as one argument text that cupsParseOptions reads back into the
// same names and values (plain words as they are, other values quoted and
// backslash-escaped). New string, caller frees with free().
char *PMCupsOptionsCopyArgumentText(int numOptions, const cups_option_t *options);

#ifdef __cplusplus
}
#endif

#endif
