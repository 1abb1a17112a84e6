// A pane's key table: which control shows which PPD keyword or driver key,
// and which other controls follow that control (are greyed out or hidden
// with it). The rule passes and the hide lists of the bound controls read it.
//
// Include as "bound/key_table.h" (include dir pdekit/) or "key_table.h".
#ifndef PDEKIT_BOUND_KEY_TABLE_H
#define PDEKIT_BOUND_KEY_TABLE_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kKeyTableKeywordSize = 41,  // keyword bytes with the terminating NUL
  kRelatedIDMax = 16          // related controls a row can name
};

// Controls that follow a row's control; a 0 id ends the list early.
typedef struct _ST_RELATED_ID {
  SInt32 count;
  SInt32 ids[kRelatedIDMax];
} _ST_RELATED_ID;

// One row; a table ends with a row whose keyword is empty, and its row count
// is passed with it.
typedef struct _KEYTABLE_UICST_PPD {
  char keyword[kKeyTableKeywordSize];  // UTF-8
  SInt32 controlID;                    // 0 = none
  const _ST_RELATED_ID *related;       // NULL = none
} _KEYTABLE_UICST_PPD;

#ifdef __cplusplus
}
#endif

#endif
