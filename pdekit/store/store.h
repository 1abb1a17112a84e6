// The settings store of the panel core: job ticket and PPD dictionary,
// driver dictionary and divided values, the setting-value cipher, the
// preference lists and the customization lists.
//
// Include as "store/store.h" (include dir pdekit/) or "store.h".
#ifndef PDEKIT_STORE_STORE_H
#define PDEKIT_STORE_STORE_H

#include "cipher.h"
#include "customization_lists.h"
#include "model_dictionary.h"
#include "preference_lists.h"
#include "store_context.h"
#include "ticket_access.h"

#endif
