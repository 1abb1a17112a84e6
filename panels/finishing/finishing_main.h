// The Finishing panel's three main panes: 1M (layout and finishing tabs),
// 1P (one layout page) and 2M (two tabs, fold page instead of adhesive
// binding, trim and divide output). The customization list's
// "Finishing"/"Main"/"DialogType" chooses one of them. All three run the
// same code over their own tables; pane 1M's key table is also the key table
// of every Finishing sub-dialog.
//
// Include as "finishing_main.h" (include dir panels/finishing/).
#ifndef PANELS_FINISHING_FINISHING_MAIN_H
#define PANELS_FINISHING_FINISHING_MAIN_H

#include "bound/control_data.h"
#include "bound/key_table.h"
#include "carbon.h"
#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "rules/rule_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

// The key table every Finishing sub-dialog uses, whatever the pane.
enum { iCountSetupPPDKeyTableFinishingMain1M = 62 };
extern const _KEYTABLE_UICST_PPD SetupPPDKeyTableFinishingMain1M[iCountSetupPPDKeyTableFinishingMain1M + 1];

// Control ids the panes and the tests share.
enum {
  kFinishing1MTabControl = 1000,
  kFinishing1MFirstTab = 1001,
  kFinishing1MSecondTab = 1201,
  kFinishing1MPrintType = 1006,
  kFinishing1MImageShift = 1011,
  kFinishing1MChapter = 1012,
  kFinishing1MDivideOutput = 1211,
  kFinishing1PPrintType = 2005,
  kFinishing1PImageShift = 2009,
  kFinishing1PChapter = 2011,
  kFinishing2MFoldPage = 1212
};

typedef struct FinishingPaneSpec FinishingPaneSpec;

// The pane data: one per context. Pane 1M uses 24 records, 2M 23, 1P 11.
enum { kFinishingPaneMaxRecords = 24 };
typedef struct FinishingMainData {
  ControlRef pane;
  PDEControlData records[kFinishingPaneMaxRecords];
  EventHandlerUPP expandUPP;
  EventHandlerRef expandHandler;
  EventHandlerUPP activatedUPP;
  EventHandlerRef activatedHandler;
  PMPrintSession session;
  const FinishingPaneSpec *desc;
} FinishingMainData;

const PanelCallbackTable *FinishingMain1MQueryInterface(void);
const PanelCallbackTable *FinishingMain2MQueryInterface(void);
const PanelCallbackTable *FinishingMain1PQueryInterface(void);

// The group ids of the pane's sub-dialogs in list order (PrintPosition,
// ImageShift, Chapter, DivideOutput), only those whose check box is on (and
// PrintPosition only when not off) with activeOnly. With list, at most max
// ids followed by zeros up to five entries (false when more would be
// needed); with count, their number. False when the pane is not open.
Boolean FinishingMain1MGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly);
Boolean FinishingMain2MGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly);
Boolean FinishingMain1PGetDialogList(void *data, SInt32 list[5], UInt32 *count, UInt32 max, Boolean activeOnly);

// Pane 1M's copy of the PPD constraints that concern its keys (made by its
// first update), NULL while there is none; the sub-dialogs use it.
struct PPDUIConstraint;
const struct PPDUIConstraint *FinishingMain1MGetConstraints(PMPrintSession session, SInt32 *count);

// True when the ticket's PPD dictionary holds value for keyword (case counted).
Boolean FinishingMain1MJobTicketValueCompareArgument(CFStringRef keyword, CFStringRef value, PMPrintSession session);

#ifdef __cplusplus
}
#endif

#endif
