// Small shared routines of the Finishing panel: the check of a length field
// entered in millimetres (one decimal) or inches (two decimals), the test
// whether the print position is off, and the back-side auto-reverse setting
// of the image shift with the conversion of a shift into the ticket's signed
// whole tenths of a millimetre.
//
// Include as "finishing_utils.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_FINISHING_UTILS_H
#define PANELS_FINISHING_FINISHING_UTILS_H

#include "bound/control_data.h"
#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

// Ticket keys and values the routines read.
#define kFinishingPrintPositionKey CFSTR("PrintPosition")
#define kFinishingBackAutoSetupKey CFSTR("BackAutoSetup")
#define kFinishingBindingKey CFSTR("Binding")

// ---- Length fields -------------------------------------------------------------------
// Checks an edit field ('eutx' with text rules; any other record is valid):
// its minimum length, its characters and, for a "digit" field with a
// MinValue or MaxValue (millimetres), the number against that range shown in
// the unit of the mode (metric: millimetres with one decimal, else inches
// with two). A well-formed number that begins or ends with '.' is completed
// in the field ("5." -> "5.0", ".5" -> "0.5"). On failure shows one caution
// alert (strings table "Core": "TextLengthAlert", "IllegalTextAlert",
// "InputRangeAlertMilli", "InputRangeAlertInch") and returns false. label
// NULL counts as "".
Boolean FinishingControlDataValidationArgument(PDEControlData *data, void *ignored, CFStringRef label,
                                               Boolean metric, PMPrintSession session);

// True when the print-settings ticket's PPD dictionary has no
// "PrintPosition", or it is exactly "Off", or there is no ticket.
Boolean IsPrintPositionOff(PMPrintSession session);

// ---- Back-side auto-reverse -------------------------------------------------------------
// One entry of a list: a "Binding" choice keyword and whether the back side's
// shift in that direction is mirrored for it.
typedef struct BackAutoReverseEntry {
  CFStringRef key;  // owned; NULL for a list element that was no dictionary
  Boolean reverse;
} BackAutoReverseEntry;

// The "BackAutoReverseSetting" of the panel's customization section. The
// caller owns the record (zero-filled before it is set up) and clears it with
// UtilFinishing_ClearBackAutoSettings.
typedef struct BackAutoReverseSetting {
  Boolean present;               // the section has "BackAutoReverseSetting"
  CFStringRef bindingKey;        // its "BindingKey" (owned), NULL when absent
  SInt32 udCount;
  BackAutoReverseEntry *udItems;  // "UDShift"
  SInt32 lrCount;
  BackAutoReverseEntry *lrItems;  // "LRShift"
} BackAutoReverseSetting;

// Fills the record from the section ("Finishing" of the customization
// list); a NULL section or one without the setting leaves it as it is
// (present false). Returns 0 (-50 for a NULL record).
OSStatus UtilFinishing_SetupBackAutoSettings(BackAutoReverseSetting *record, CFDictionaryRef section);
// Reads the list listKey of the setting: *count entries in a new *list
// (NULL and 0 when the list is missing or empty). 0; -50 for NULL outputs;
// -108 without memory (then 0 and NULL).
OSStatus UtilFinishing_SetupBindingSetting(CFDictionaryRef setting, CFStringRef listKey, SInt32 *count,
                                           BackAutoReverseEntry **list);
// Releases the entries' keys, the binding key and both lists, and empties the
// record (the record itself stays the caller's). Returns 1.
SInt32 UtilFinishing_ClearBackAutoSettings(BackAutoReverseSetting *record);
// Whether the back-side value of shiftKey ("BackUDShift", "BackLRShift";
// case ignored) is mirrored for the ticket's "Binding". The front side never
// is; "BackAutoSetup" "False" in the ticket switches it off.
Boolean UtilFinishing_IsBackAutoSettings(PMPrintSession session, const BackAutoReverseSetting *record,
                                         CFStringRef shiftKey);

// ---- Shift values -------------------------------------------------------------------------
// The typed distance (millimetres, or inches when the system measures in
// inches) as signed whole tenths of a millimetre written "%-.0f": negative
// for "Up" and "Left", negated once more when the back side is mirrored. New
// string (caller releases); NULL for a NULL text; a text that cannot be read
// as UTF-8 of at most 255 bytes comes back as a copy.
CFStringRef convertImageShiftValue(CFStringRef text, CFStringRef direction, PMPrintSession session,
                                   const BackAutoReverseSetting *record, CFStringRef shiftKey);
// The direction mirrored ("Up" <-> "Down", "Left" <-> "Right"; case counted)
// when the back side is mirrored, else the direction itself. Not owned.
CFStringRef convertImageShiftRadioValue(CFStringRef direction, PMPrintSession session,
                                        const BackAutoReverseSetting *record, CFStringRef shiftKey);

#ifdef __cplusplus
}
#endif

#endif
