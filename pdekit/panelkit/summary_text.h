// Title and value helpers of the panels' summaries, the detail-settings tree
// and the detail info view: titles indented to show nesting, and long values
// shortened with "...". The display-byte width of a text is in
// "text/text_info.h".
//
// Include as "panelkit/summary_text.h" (include dir pdekit/) or "summary_text.h".
#ifndef PDEKIT_PANELKIT_SUMMARY_TEXT_H
#define PDEKIT_PANELKIT_SUMMARY_TEXT_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

// A new string of indent spaces and the text, followed by ":" when colon is
// set; no spaces when indent is 0 or less. NULL for a NULL, empty or non-string
// text, or when the string cannot be made. Caller releases.
CFStringRef MyCopyCFStringWithIndent(CFStringRef text, SInt32 indent, Boolean colon);

// When *text is longer than maxChars UTF-16 characters, *text is replaced by a
// new string of its first maxChars characters followed by "...", and the old
// string is released. A cut never splits a surrogate pair: it then falls one
// character earlier. The cut may fall inside a composed character.
// -50 when text is NULL, maxChars is 0 or *text is not a string; 0 when *text
// is NULL, not longer than maxChars, or was replaced; -1 when the new string
// cannot be made (*text stays as it was).
OSStatus MyCFStringAbridge(CFStringRef *text, UInt32 maxChars);

#ifdef __cplusplus
}
#endif

#endif
