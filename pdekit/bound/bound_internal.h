// Helpers shared by the bound-control sources: the length unit of a field's
// text rules and the maximum length with the "sindigit" minus sign allowed.
#ifndef PDEKIT_BOUND_BOUND_INTERNAL_H
#define PDEKIT_BOUND_BOUND_INTERNAL_H

#include "control_data.h"

namespace bound {

// Size of a text in the rules' length unit: UTF-16 characters for
// "default2", display bytes otherwise. 0 for NULL.
SInt32 TextSize(CFStringRef text, const TextInfo *rules);
// The same for the field's text without its selection.
SInt32 FieldSize(ControlRef field, const TextInfo *rules);
// True when the text begins with '-'.
bool BeginsWithMinus(CFStringRef text);
// MaxLength, one more for "sindigit" when the new text or the field's text
// begins with '-' (either may be NULL). 0 or less: no limit.
SInt32 EffectiveMaxLength(const TextInfo *rules, CFStringRef newText, ControlRef field);

}  // namespace bound

#endif
