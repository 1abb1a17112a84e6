// Carbon copy: the job printed once more from each checked copy tray. The
// main pane's operations (the PJL texts of the checked trays, the ticket
// and user-list switches) and the CarbonCopy1M sub-dialog.
//
// Include as "carbon_copy.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_CARBON_COPY_H
#define PANELS_TRAY_CARBON_COPY_H

#include "cf.h"
#include "printing.h"

extern "C" {

// *text := a new copy of "PjlArgument"[key][choice] (an old text released
// first); false and *text unchanged when the section holds no such string.
Boolean TrayPpdToPjlArgument(CFStringRef key, CFStringRef choice, CFStringRef *text, PMPrintSession session);
// Rebuilds the ticket's "CarbonCopyTrayPJL"; -1 without the PPD dictionary.
SInt32 SetCarbonCopyPpdToPjlArgument(PMPrintSession session);
Boolean IsCarbonCopySetArgument(PMPrintSession session);
Boolean IsCarbonCopyDoNotShowArgument(PMPrintSession session);

}  // extern "C"

#endif
