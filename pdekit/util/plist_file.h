// The property-list file reader shared by the panels and the filter.
//
// Include as "util/plist_file.h" (include dir pdekit/) or "plist_file.h".
#ifndef PDEKIT_UTIL_PLIST_FILE_H
#define PDEKIT_UTIL_PLIST_FILE_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// The property list (XML or binary) parsed from the file at the POSIX path,
// with immutable (kCFPropertyListImmutable, 0) or mutable containers
// (kCFPropertyListMutableContainers, 1). NULL for a NULL path, a file that
// cannot be read or cannot be parsed. The root may be of any type. Caller
// releases.
CFPropertyListRef MyPListCreateFromPathString(CFStringRef path, CFOptionFlags mutability);

#ifdef __cplusplus
}
#endif

#endif
