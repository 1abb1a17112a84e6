// The one path from the panels to the print session: the tickets and the
// queue's PPD, the choices in the ticket's PPD dictionary (kept in step with
// the PPD's marked choices), the printing system's own ticket items, and small
// PPD utilities.
//
// Status results: 0 success, -50 bad argument, -9589 an item is missing,
// -30889 no ticket, -30892 an item of the wrong type; other values are the
// printing system's, passed on.
//
// Include as "store/ticket_access.h" (include dir pdekit/) or "ticket_access.h".
#ifndef PDEKIT_STORE_TICKET_ACCESS_H
#define PDEKIT_STORE_TICKET_ACCESS_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Session data names of the two tickets.
#define kPDEPrintSettingsTicketName CFSTR("PMPrintSettingsTicket")
#define kPDEPageFormatTicketName CFSTR("PMPageFormatTicket")
// Driver keys the core keeps in the PPD dictionary.
#define kPDELoginNameKey CFSTR("jp.tessaro.printers.loginName")

// ---- Tickets and PPD -------------------------------------------------------------
// *out := 0, then the named ticket; 0, or -30889 when the session holds no
// such item or it does not read as SInt32 (or names no live ticket).
OSStatus GetTicket(PMPrintSession session, CFStringRef ticketName, PMTicketRef *out);
// The print-settings ticket's PPD dictionary (not owned); NULL without ticket
// or dictionary.
CFMutableDictionaryRef GetPPDDict(PMPrintSession session);
// The session's PPD (owned by the printing system); *out NULL when there is
// none. Returns the session-data status (-30892 when the data is no pointer).
OSStatus GetPPDReference(PMPrintSession session, ppd_file_t **out);
// The PPD belongs to the printing system: these do nothing.
void FreePPDReference(void);
void DeletePPDReferenceInSession(PMPrintSession session);
// The encoding of the PPD's LanguageEncoding ("ISOLatin1", "WindowsANSI",
// "JIS83-RKSJ", "UTF-8"/"UTF8"); Mac Roman (0) for anything else.
OSStatus GetCFStringEncodingFromPPD(ppd_file_t *ppd, CFStringEncoding *out);
// New string of the PPD's NickName; NULL without PPD or nickname.
CFStringRef CreateNickNameCFStringFromPPDArgument(PMPrintSession session);
// New string of the name of the user the process runs as (real user id).
CFStringRef CreateLoginName(void);

// ---- Choices in the PPD dictionary -------------------------------------------------
// 0 and the choice (not owned) when the PPD dictionary holds a string under
// keyword. A keyword "MediaType-<slot>" (prefix ignoring case) that the
// dictionary lacks altogether is answered from the driver dictionary's tray
// list. -1 otherwise; *value is then left alone.
OSStatus PDECustomGetJobTicketPPDDict(PMPrintSession session, CFStringRef keyword, CFStringRef *value);
// The raw entry (not owned), NULL when absent or without PPD dictionary;
// returns GetTicket's status.
OSStatus PDECustomGetJobTicketPPDDictRoot(PMPrintSession session, CFStringRef keyword, CFTypeRef *value);
// dict[keyword] := choice, and the choice is marked in the PPD when both are
// ASCII of at most 254 characters and it is not marked yet. -1 for a NULL
// session, else 0 (nothing is written without a PPD).
OSStatus PDECustomSetJobTicketPPDDict(PMPrintSession session, CFStringRef keyword, CFStringRef choice);
// Every installable option with its marked (else default) choice into the PPD
// dictionary. GetTicket's status; 0 when the PPD has none.
OSStatus PDECustomSetJobTicketPPDDictInstallOption(PMPrintSession session);

// ---- PPD groups, options and constraints --------------------------------------------
// New dictionary of the options of the first group named "InstallableOptions":
// keyword -> marked choice, else default choice. NULL when none.
CFDictionaryRef CreatePPDInstallableOptionDict(ppd_file_t *ppd);
// New array of {"option1", "choice1", "option2", "choice2"} per UIConstraints
// entry in PPD order; NULL when the PPD has none.
CFArrayRef CreatePPDConstraintsArray(ppd_file_t *ppd);
// Options outside the groups "InstallableOptions" and "General" that keys
// lacks and whose marked choice is not the default go back to the default.
// True when any option was re-marked.
Boolean PPDUIOptionDefaultCheckDictionary(CFDictionaryRef keys, ppd_file_t *ppd);

// ---- The printing system's ticket items -----------------------------------------------
Boolean IsDocumentUseFitToPage(PMPrintSession session);
OSStatus GetDestinationPaperName(PMPrintSession session, CFStringRef *name);
OSStatus GetDestinationPaperSize(PMPrintSession session, PMRect *rect);
OSStatus GetDocumentPaperRect(PMPrintSession session, PMRect *rect);
OSStatus GetDocumentResolution(PMPrintSession session, double *resolution, Boolean horizontal);
OSStatus GetDocumentOrientation(PMPrintSession session, SInt32 *orientation);
OSStatus GetNupFaces(PMPrintSession session, SInt32 *faces);
OSStatus GetNupLayout(PMPrintSession session, SInt32 *direction);
OSStatus GetBorderType(PMPrintSession session, SInt32 *type);
OSStatus GetNumberOfCopies(PMPrintSession session, SInt32 *copies);

// ---- Readers for rule conditions ---------------------------------------------------------
// The item read as SInt32, else as Boolean (0/1); else *value = -1 and the
// Boolean read's status. GetTicket's status without ticket (value untouched).
OSStatus PDECustomGetJobTicketSInt32DictPMPrintSettingsRef(PMPrintSession session, const char *itemName,
                                                          SInt32 *value);
OSStatus PDECustomGetJobTicketSInt32DictPMPageFormatRef(PMPrintSession session, const char *itemName,
                                                       SInt32 *value);

typedef struct PmDefaultRow {
  char name[64];
  SInt32 value;
} PmDefaultRow;
// Rows ended by a row whose value is -1.
extern const PmDefaultRow stPmDefault[];
// *value := -1; true and the row's value when itemName equals a row exactly.
Boolean bGetPMTicketDefault(const char *itemName, SInt32 *value);

#ifdef __cplusplus
}
#endif

#endif
