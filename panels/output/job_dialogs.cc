// Registration of the job-option dialogs.
#include "job_dialogs.h"

#include "account_track_dialog.h"
#include "authentication_dialog.h"
#include "popup_dialog.h"
#include "secure_print_dialog.h"

// Registers the classes of four job-option dialog families, leaving names and parents to each
// family's own function.
void OutputRegisterJobDialogClasses() {
  OutputRegisterSecurePrintClasses();
  OutputRegisterAuthenticationClasses();
  OutputRegisterAccountTrackClasses();
  OutputRegisterPopupClasses();
}
