// The Tray panel's three main panes (1M full, 2M with paper type and tray
// list buttons, 1P plain) and what their sub-dialogs share with them: the key
// tables and the per-print-dialog PPD constraint lists.
//
// Include as "tray_main_panes.h" (include dir panels/tray/).
#ifndef PANELS_TRAY_TRAY_MAIN_PANES_H
#define PANELS_TRAY_TRAY_MAIN_PANES_H

#include "bound/key_table.h"
#include "carbon.h"
#include "cf.h"
#include "core/pde_core.h"
#include "printing.h"
#include "ruleeval/ppd_constraints.h"
#include "rules/rule_tables.h"

extern "C" {

enum { kTrayMain1MRows = 30, kTrayMain1PRows = 21, kTrayMain2MRows = 19 };
enum { kTrayKeyRows1M = 17, kTrayKeyRows1P = 4, kTrayKeyRows2M = 6 };

extern const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain1M[kTrayKeyRows1M + 1];
extern const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain1P[kTrayKeyRows1P + 1];
extern const _KEYTABLE_UICST_PPD SetupPPDKeyTableTrayMain2M[kTrayKeyRows2M + 1];
extern const SInt32 iCountSetupPPDKeyTableTrayMain1M;
extern const SInt32 iCountSetupPPDKeyTableTrayMain1P;
extern const SInt32 iCountSetupPPDKeyTableTrayMain2M;
extern const CSTRule cstDefinitionTrayMain1M[1];
extern const CSTRule cstDefinitionTrayMain1P[1];
extern const CSTRule cstDefinitionTrayMain2M[2];

// The PPD constraint list a pane variant ('1M', '2M') built for the print
// dialog of the session, NULL (count 0) before its first update.
const PPDUIConstraint *TrayMainGetConstraintList(SInt32 paneId, PMPrintSession session, SInt32 *count);

// The print-time checks of pane 1M (exposed for tests).
OSStatus TrayMain1MCheckAlertSupportPageSize(PMPrintSession session);
OSStatus TrayMain1MCheckAlertMediaType(void *paneData);

}  // extern "C"

#endif
