// The one place that knows every part of the core: the part table and the
// wait dialog's wake-up step. Each part defines its operations in its own
// folder; a part missing from the build leaves these names undefined, so
// linking fails instead of a feature quietly going away.
#include "core/core_parts.h"
#include "device/device_window.h"
#include "device/wake.h"
#include "dialogs/wait_dialog.h"
#include "preview/paper_view.h"
#include "ruleeval/ppd_constraints.h"
#include "rules/rule_tables.h"

extern "C" {

// In the order of PDECorePart; the core calls them in this order (and
// finalizes in the reverse order).
const PDECorePartOps *const kPDECoreParts[kPDECorePartCount] = {
    &kRuleTablesPart,
    &kUIConstraintsPart,
    &kPaperViewPart,
    &kDeviceViewPart,
};

const WaitDialogCallback kWaitDialogWakeStep = PDECoreWakeAndCheckDevice;

}  // extern "C"
