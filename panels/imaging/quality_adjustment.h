// The Imaging panel's quality-adjustment dialogs: colour matching, pure
// black, screen and smoothing per kind of object (text, photo, graphics) and
// the colour simulation, in four variants the model's customization list
// chooses from ("Imaging"/"QualityAdjustment"/"DialogType" 1M to 4M). The 2M
// and 3M variants also choose colour profiles, read the printer's profile
// table, launch the profile download application and open the profile
// manager. All four run one engine over their own tables.
//
// Include as "quality_adjustment.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_QUALITY_ADJUSTMENT_H
#define PANELS_IMAGING_QUALITY_ADJUSTMENT_H

#include "bound/control_data.h"
#include "cf.h"
#include "dialogs/core_dialog.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { kQualityAdjustmentMaxRecords = 47, kQualityProfileCount = 7 };

typedef struct QualityAdjustmentSpec QualityAdjustmentSpec;

typedef struct QualityAdjustmentDlgData {
  PDEControlData records[kQualityAdjustmentMaxRecords];  // one per row; group boxes' stay unbound
  Boolean confirmed;                                     // OK was pressed once
  Boolean deviceFetched;                                 // the last read of the printer's profiles succeeded
  PPDUIOption *profileOptions[kQualityProfileCount];     // the PPD's own choices of each profile keyword
  PMPrintSession session;
  const QualityAdjustmentSpec *desc;
} QualityAdjustmentDlgData;

const DialogCallbackTable *QualityAdjustment1MDlgQueryInterface(void);
const DialogCallbackTable *QualityAdjustment2MDlgQueryInterface(void);
const DialogCallbackTable *QualityAdjustment3MDlgQueryInterface(void);
const DialogCallbackTable *QualityAdjustment4MDlgQueryInterface(void);

// The chosen dialog takes the ticket's values into its data.
void QualityAdjustment1MDlgSalvageDataFromJobTicketArgument(PMPrintSession session);
void QualityAdjustment2MDlgSalvageDataFromJobTicketArgument(PMPrintSession session);
void QualityAdjustment3MDlgSalvageDataFromJobTicketArgument(PMPrintSession session);
void QualityAdjustment4MDlgSalvageDataFromJobTicketArgument(PMPrintSession session);

// The record bound to control id, NULL when none.
PDEControlData *QualityAdjustmentGetRecord(QualityAdjustmentDlgData *data, SInt32 controlID);

// Starts the model's download application ("QualityAdjustment"/
// "ApplicationPath"); true when it was started.
Boolean QualityAdjustmentLaunchDownloadApplication(PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
