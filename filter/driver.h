// The filter program: start-up, the line loop with its binary sections, end
// of input and clean-up.
#ifndef TESSARO_FILTER_DRIVER_H
#define TESSARO_FILTER_DRIVER_H

// argv: "job-id user title copies options [file]"; the PPD path in the
// environment variable "PPD". Returns the exit status (0, or 1 on a fault
// that would lose the job or its settings).
int FilterMain(int argc, char **argv);

#endif
