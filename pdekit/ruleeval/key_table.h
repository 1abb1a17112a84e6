// A pane's key table: which PPD keyword or driver key each control of the
// pane shows, and which controls follow it (they are greyed out with it).
// Rule conditions and actions find their controls through these rows.
//
// Header only; include as "ruleeval/key_table.h" (include dir pdekit/) or "key_table.h".
#ifndef PDEKIT_RULEEVAL_KEY_TABLE_H
#define PDEKIT_RULEEVAL_KEY_TABLE_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kKeyTableKeywordSize = 41,  // keyword bytes including the terminating NUL
  kRelatedIDMax = 16          // related controls looked at per row
};

// Controls that follow a control: count, then the ids (an id of 0 is skipped).
typedef struct _ST_RELATED_ID {
  SInt32 count;
  SInt32 ids[kRelatedIDMax];
} _ST_RELATED_ID;

typedef struct _KEYTABLE_UICST_PPD {
  char keyword[kKeyTableKeywordSize];  // PPD keyword or driver key, UTF-8
  SInt32 controlID;                    // 0 = no control
  const _ST_RELATED_ID *related;       // NULL = none
} _KEYTABLE_UICST_PPD;

#ifdef __cplusplus
}
#endif

#endif
