// PPD options prepared for the interface: `PPDUIOption` holds one PPD option's
// choices in PPD order with the texts the user sees, hidden flags and (for
// "PageSize") the paper dimensions, plus the default and current choice. The
// queue's conversion dictionary renames choices and hides the custom media
// types marked "NoSetting". Also: filling pop-up menus and check boxes from
// an option, writing a control's choice into the ticket's PPD dictionary, and
// disabling the menu items that the installed options rule out.
//
// Control values: a pop-up's and a radio group's value is the 1-based item
// number (choice index + 1); a check box's value 0 is item 0, 1 is item 1.
//
// PPD texts come from libcups in UTF-8 and are taken as they are.
//
// Include as "controls/ppd_ui_option.h" (include dir pdekit/) or "ppd_ui_option.h".
#ifndef PDEKIT_CONTROLS_PPD_UI_OPTION_H
#define PDEKIT_CONTROLS_PPD_UI_OPTION_H

#include "carbon.h"
#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Status results of the ticket writers.
enum {
  kPPDUIOptionNoError = 0,
  kPPDUIOptionBadArgument = paramErr,  // NULL keyword, control or record, a control of another kind
  kPPDUIOptionOutOfRange = -5623,      // the control's value names no item (nothing written)
  kPPDUIOptionNoSuchOption = -9589,    // the PPD has no such option
  kPPDUIOptionNoTicket = -30889,       // no ticket or PPD dictionary
  kPPDUIOptionNoPPD = -30881           // the session has no PPD
};

// Paper dimensions in points, copied from the PPD's page size record.
typedef struct PPDPaperSize {
  double width;
  double length;
  double top;
  double left;
  double bottom;
  double right;
} PPDPaperSize;

typedef struct PPDUIOption PPDUIOption;

// One choice, in PPD choice order.
typedef struct PPDUIOptionItem {
  CFStringRef choice;       // the choice keyword, owned
  CFStringRef displayName;  // what menus and summaries show, owned
  SInt32 reserved;
  PPDPaperSize *paper;      // "PageSize" only, owned; else NULL
  PPDUIOption *owner;
  Boolean hidden;           // out of menus and out of PPDUIOptionKeyToIndex
} PPDUIOptionItem;

// Owned by whoever created it.
struct PPDUIOption {
  CFStringRef keyword;  // the PPD option keyword, owned
  CFStringRef text;     // the option's PPD text, owned
  SInt16 reserved;
  SInt16 defaultIndex;  // the PPD default choice; 0 when the PPD names none that exists
  SInt16 currentIndex;  // the marked choice when made; afterwards the last value a control wrote
  SInt16 itemCount;
  PPDUIOptionItem *items;
};

// The same without Core Foundation objects, for rule conditions: the PPD's
// raw bytes, keywords cut to 41 and texts to 123 bytes; no hidden flags and
// no conversion dictionary.
typedef struct PPDUIOptionTiny PPDUIOptionTiny;
typedef struct PPDUIOptionTinyItem {
  char choice[42];
  char text[124];
  PPDUIOptionTiny *owner;
} PPDUIOptionTinyItem;
struct PPDUIOptionTiny {
  char keyword[42];
  char text[124];
  SInt16 defaultIndex;
  SInt16 currentIndex;
  SInt16 itemCount;
  PPDUIOptionTinyItem *items;
};

// One item to append with PPDUIOptionAppendItems.
typedef struct PPDUIOptionItemRecord {
  CFStringRef choice;   // taken over
  CFStringRef title;    // taken over; NULL becomes the empty string
  PPDPaperSize *paper;  // copied; may be NULL
} PPDUIOptionItemRecord;

// ---- Making and freeing ------------------------------------------------------------------
// Fills the caller's record (which is overwritten, not freed) from the PPD;
// the session gives the conversion dictionary (may be NULL). False when the
// PPD has no such option, it has no choices, or memory runs out.
Boolean SetupPPDUIOption(PPDUIOption *option, ppd_file_t *ppd, const char *keyword, PMPrintSession session);
// The keyword as a string of at most 40 bytes of UTF-8; false for NULL.
Boolean SetupPPDUIOptionWithCFKey(PPDUIOption *option, ppd_file_t *ppd, CFStringRef keyword,
                                  PMPrintSession session);
// New records (DeletePPDUIOption frees them); NULL when the option is missing
// or has no choices, or for a NULL keyword.
PPDUIOption *CreatePPDUIOption(ppd_file_t *ppd, const char *keyword, PMPrintSession session);
PPDUIOption *CreatePPDUIOptionWithCFKey(ppd_file_t *ppd, CFStringRef keyword, PMPrintSession session);
// Frees what the record holds and empties it; the record itself stays.
void ClearPPDUIOption(PPDUIOption *option);
// Clears and frees a record made by CreatePPDUIOption*; NULL is ignored.
void DeletePPDUIOption(PPDUIOption *option);
// Paper sizes for an option "PageSize" (any case) whose choices are as many
// as the PPD's page size records; true when done.
Boolean SetupPPDPageSize(PPDUIOption *option, ppd_file_t *ppd);
Boolean SetupPPDUIOptionTiny(PPDUIOptionTiny *option, ppd_file_t *ppd, const char *keyword);
void ClearPPDUIOptionTiny(PPDUIOptionTiny *option);
// Appends an item for each key no item has yet (exact comparison), with
// copies of the key and its title ("" without titles). True (also with
// nothing to do for a NULL option, NULL keys or n 0); false when memory runs out.
Boolean PPDUIOptionAppendItemsWithStrings(PPDUIOption *option, SInt32 n, const CFStringRef keys[],
                                          const CFStringRef titles[]);
// Appends the records as items; false for a NULL argument (a NULL choice
// included), n 0 or no memory (then nothing is taken over).
Boolean PPDUIOptionAppendItems(PPDUIOption *option, SInt32 n, const PPDUIOptionItemRecord records[]);

// ---- Lookups (strings returned are owned by the record) -----------------------------------------
CFStringRef PPDUIOptionGetSelfKey(const PPDUIOption *option);
CFStringRef PPDUIOptionGetSelfAlias(const PPDUIOption *option);
SInt32 PPDUIOptionGetItemCount(const PPDUIOption *option);
SInt32 PPDUIOptionGetDefaultIndex(const PPDUIOption *option);
// NULL for NULL or a default index not below the count.
CFStringRef PPDUIOptionGetDefaultKey(const PPDUIOption *option);
CFStringRef PPDUIOptionGetDefaultAlias(const PPDUIOption *option);
// NULL outside 0 .. count - 1.
CFStringRef PPDUIOptionIndexToKey(const PPDUIOption *option, SInt32 index);
CFStringRef PPDUIOptionIndexToAlias(const PPDUIOption *option, SInt32 index);
// The last visible item whose choice equals the given one ignoring case; -1.
SInt32 PPDUIOptionKeyToIndex(const PPDUIOption *option, CFStringRef choice);
// The last item (hidden ones too) whose choice equals it ignoring case; NULL.
CFStringRef PPDUIOptionKeyToAlias(const PPDUIOption *option, CFStringRef choice);
// The last item whose display name equals it ignoring case; NULL.
CFStringRef PPDUIOptionAliasToKey(const PPDUIOption *option, CFStringRef name);
// The first item whose paper matches the rectangle (orientation 2 and 4 swap
// width and length), at single precision. *choice (may be NULL) is borrowed.
// False for another option than "PageSize".
Boolean PPDPaperSizeFindAdjustedPMRect(const PPDUIOption *option, const PMRect *rect, SInt32 orientation,
                                       CFStringRef *choice);

// ---- Lookups on a fresh record from the session's PPD (new strings; caller releases) --------------
// NULL for a NULL keyword, one over 41 bytes of UTF-8, or an option the PPD lacks.
CFStringRef PDECustomGetPPDKeyItemByIndex(CFStringRef keyword, SInt32 index, ppd_file_t *ppd, PMPrintSession session);
CFStringRef PDECustomGetJobTicketPPDDictByValue(PMPrintSession session, CFStringRef keyword, ppd_file_t *ppd,
                                               SInt32 index);
CFStringRef PDECustomGetPPDDefaultItem(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session);
// The display name of the first item whose choice equals it ignoring case.
CFStringRef PDECustomGetPPDAliasItem(CFStringRef keyword, CFStringRef choice, ppd_file_t *ppd,
                                     PMPrintSession session);
// The option text.
CFStringRef PDECustomGetPPDAliasKey(CFStringRef keyword, ppd_file_t *ppd, PMPrintSession session);

// ---- Controls ------------------------------------------------------------------------------------
// Replaces the pop-up's menu by the items (separators for "--Separator--",
// texts taken literally, hidden items hidden); minimum 1, maximum the count.
OSStatus RebuildPopupMenuWithPPDOption(ControlRef popup, const PPDUIOption *option);
// value := default index + 1.
OSStatus SetPopupMenuDefaultWithPPDOption(ControlRef popup, const PPDUIOption *option);
// value := default index != 0.
OSStatus SetCheckBoxDefaultWithPPDOption(ControlRef checkBox, const PPDUIOption *option);
// 'popb': menu rebuilt, value default + 1; 'cbox': value default != 0; other
// kinds nothing. Without a record a temporary one is made from the session's PPD.
OSStatus PDECustomSetPPDItemsForControlArgument(CFStringRef keyword, OSType kind, ControlRef control,
                                                PPDUIOption *option, PMPrintSession session);
// The control's choice into the ticket's PPD dictionary under keyword. The
// pop-up form leaves the PPD's marked choices alone; the radio-group and
// check-box forms also mark the choice in the PPD and need the record. Each
// sets the record's current index. Results as listed above.
OSStatus PDECustomSetJobTicketWithPopupButtonArgument(CFStringRef keyword, ControlRef popup, PPDUIOption *option,
                                                      PMPrintSession session);
OSStatus PDECustomSetJobTicketWithRadioButtonArgument(CFStringRef keyword, ControlRef radioGroup,
                                                      PPDUIOption *option, PMPrintSession session);
OSStatus PDECustomSetJobTicketWithCheckboxArgument(CFStringRef keyword, ControlRef checkBox, PPDUIOption *option,
                                                   PMPrintSession session);
// Disables the items that a UIConstraints entry rules out for the installed
// options' current choices (a choice naming no visible item disables the menu).
OSStatus DisableMenuItemsWithInstallableOption(MenuRef menu, const PPDUIOption *option, PMPrintSession session);

// ---- The ticket -------------------------------------------------------------------------------------
// Writes item index's choice under the option's keyword as
// PDECustomSetJobTicketPPDDict does (the PPD is marked too). -50 without
// session or option, -5623 for an index outside 0 .. count - 1, -30881
// without PPD; nothing is written then.
OSStatus UpdateTicketWithPPDOption(PMPrintSession session, PPDUIOption *option, SInt32 index);

#ifdef __cplusplus
}
#endif

#endif
