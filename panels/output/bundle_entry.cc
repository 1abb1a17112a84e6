// The bundle's executable: the panel's code, whose classes register
// themselves with the run-time when the bundle loads.
#include "output_plugin.h"
