// Localized messages whose translations are used as formats. A translation is
// only used when every conversion in it fits the arguments the caller gives
// (kind, position, no '*' widths, no '%n'); otherwise the message is the key's
// own text. User text is only ever an argument, never a format.
//
// Include as "text/localized_format.h" (include dir pdekit/) or "localized_format.h".
#ifndef PDEKIT_TEXT_LOCALIZED_FORMAT_H
#define PDEKIT_TEXT_LOCALIZED_FORMAT_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kMyFormatArgInteger = 'd',  // SInt32: %d %i %u %x %X %o (flags, width, precision allowed)
  kMyFormatArgString = '@'    // CFStringRef: %@
};

typedef struct MyFormatArgument {
  UInt8 kind;         // kMyFormatArgInteger or kMyFormatArgString
  SInt32 integer;
  CFStringRef string;  // not owned; NULL prints as the empty string
} MyFormatArgument;

// True when every conversion of format fits the arguments: all numbered
// ("%2$d") or none, each naming an argument that exists with its kind.
Boolean MyFormatFitsArguments(CFStringRef format, const MyFormatArgument *args, CFIndex count);
// New string of format with the arguments; NULL when the format does not fit.
CFStringRef MyCreateStringWithCheckedFormat(CFStringRef format, const MyFormatArgument *args, CFIndex count);
// The text of key in the strings table of the panel's bundle, formatted with
// the arguments; a missing translation, or one that does not fit, gives the
// key's own text (formatted when it fits). New string; NULL only for a NULL key
// or no memory.
CFStringRef MyCreateLocalizedMessage(CFStringRef table, CFStringRef key, const MyFormatArgument *args,
                                     CFIndex count);

#ifdef __cplusplus
}
#endif

#endif
