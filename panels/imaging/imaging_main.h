// The Imaging panel's four main panes. 1MP (colour mode, image type, colour
// model) and 2M (smoothing, density, toner save, draft) are the simple ones;
// 3M and 4M are the full panes with a quality-adjustment button and a
// mirrored copy of the quality-adjustment dialogs' settings, so the option
// rules they evaluate and the ticket values they hold cover those too. All
// four run one engine over their own tables.
//
// Include as "imaging_main.h" (include dir panels/imaging/).
#ifndef PANELS_IMAGING_IMAGING_MAIN_H
#define PANELS_IMAGING_IMAGING_MAIN_H

#include "bound/control_data.h"
#include "bound/key_table.h"
#include "carbon.h"
#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "ruleeval/ppd_constraints.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { kImageMainMaxRecords = 62 };

typedef struct ImagePaneSpec ImagePaneSpec;

typedef struct ImageMainData {
  ControlRef pane;
  PDEControlData records[kImageMainMaxRecords];
  EventHandlerUPP expandUPP;
  EventHandlerRef expandHandler;
  EventHandlerUPP activatedUPP;
  EventHandlerRef activatedHandler;
  PMPrintSession session;
  const ImagePaneSpec *desc;
} ImageMainData;

// Control ids the panes and the tests share.
enum {
  kImage3MQualityButton = 1202,
  kImage4MQualityButton = 1110,
  kImage4MTabControl = 1000,
  kImage4MFirstTab = 1100,
  kImage4MSecondTab = 1200
};

// What the quality-adjustment dialogs borrow for their own rule pass: the
// PPD constraint list and key table of pane 3M, or of 4M when that pane is
// in use, for the session's print dialog. False when neither has one yet.
Boolean ImageMainGetConstraintsArgument(PMPrintSession session, PPDUIConstraint **list, SInt32 *count,
                                        const _KEYTABLE_UICST_PPD **keys, SInt32 *keyCount);

// The record bound to control id in the pane data, NULL when none.
PDEControlData *ImageMainGetRecord(ImageMainData *data, SInt32 controlID);

void ImageMain4MTabAction(ControlRef tab, ControlPartCode part);

#ifdef __cplusplus
}
#endif

#endif
