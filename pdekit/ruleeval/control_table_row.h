// One row of a pane's, dialog's or device window's control table, as the
// rule engine reads it.
//
// Include as "ruleeval/control_table_row.h" (include dir pdekit/) or "control_table_row.h".
#ifndef PDEKIT_RULEEVAL_CONTROL_TABLE_ROW_H
#define PDEKIT_RULEEVAL_CONTROL_TABLE_ROW_H

#include "carbon.h"
#include "cf.h"
#include "controls/ppd_ui_option.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef PDEKIT_CONTROL_TABLE_ROW_DEFINED
#define PDEKIT_CONTROL_TABLE_ROW_DEFINED
typedef struct ControlTableRow {
  SInt32 controlID;     // id in the nib; the signature is the panel's four-character code
  SInt32 offset;        // of the row's PDEControlData in the owner's data; -1 = none
  OSType kind;          // 'popb', 'rgrp', 'cbox', 'push', 'icon', ...
  CFStringRef key;      // PPD keyword or driver key; NULL = none
  SInt32 reserved;      // -1
  PPDUIOption *option;  // run-time copies: the option record of the row's PDEControlData; NULL = none
} ControlTableRow;
#endif

#ifdef __cplusplus
}
#endif

#endif
