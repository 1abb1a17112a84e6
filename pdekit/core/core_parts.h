// The parts of the panel library that keep a record per print dialog (the
// rule tables, the PPD constraint copy, the sheet preview, the device view)
// plug into the core through one table of operations. The core owns the
// records in its context and calls every part at the same points of the
// life cycle; it knows no part by name. The table is made in one file,
// pdekit/core_parts.cc, so a part left out of the build is a link error.
//
// Include as "core/core_parts.h" (include dir pdekit/).
#ifndef PDEKIT_CORE_CORE_PARTS_H
#define PDEKIT_CORE_CORE_PARTS_H

#include "cf.h"
#include "printing.h"
#include "store/store_context.h"

#ifdef __cplusplus
extern "C" {
#endif

// Positions in the table and in the context's records.
typedef enum PDECorePart {
  kPDECorePartRules = 0,    // the loaded CST and UICST tables
  kPDECorePartConstraints,  // the PPD constraint copy and its pane lists
  kPDECorePartPreview,      // the sheet preview
  kPDECorePartDevice,       // the device window and the device button
  kPDECorePartCount
} PDECorePart;

// An empty (NULL) operation means nothing to do at that point.
typedef struct PDECorePartOps {
  const char *name;
  // A new context: *record := the part's record (NULL for none). Non-zero
  // refuses the context; the parts initialized before it are finalized.
  OSStatus (*initialize)(PDECoreContext *context, void **record);
  // The panel is being embedded in its pane (also on a retry); before the
  // panel's own OnEmbed, with the core frame's controls in place.
  OSStatus (*embed)(PDECoreContext *context, void *record);
  // After the panel's OnUpdate and the view switch.
  void (*update)(PDECoreContext *context, void *record, SInt32 reason);
  // The print dialog closes the pane, or the context goes: drop what lives
  // only while the dialog is open (windows of the part).
  void (*forget)(PDECoreContext *context, void *record);
  // The context goes: free the record.
  void (*finalize)(PDECoreContext *context, void *record);
} PDECorePartOps;

// Defined in pdekit/core_parts.cc; every slot is filled.
extern const PDECorePartOps *const kPDECoreParts[kPDECorePartCount];

// The part's record in the context, NULL without one (or for a NULL context
// or a part outside the table).
void *PDECoreGetPartRecord(const PDECoreContext *context, PDECorePart part);
// The same for the context of a print session.
void *PDECoreGetPartRecordArgument(PMPrintSession session, PDECorePart part);

#ifdef __cplusplus
}
#endif

#endif
