// The job-option dialogs of secure print, user authentication, account
// track and the print-time pop-up, as the plug-in registers them.
#pragma once

// Registers their classes with the run-time (idempotent).
void OutputRegisterJobDialogClasses();
