// Helpers shared by the text units; not part of the library's interface.
#ifndef PDEKIT_TEXT_TEXT_INTERNAL_H
#define PDEKIT_TEXT_TEXT_INTERNAL_H

#include <vector>

#include "cf.h"

namespace pdekit_text {

// Optional "-", then decimal digits up to the first other character; the
// magnitude is held below 10^13 so that no text overflows it.
SInt64 LeadingInteger(CFStringRef text);

// The UTF-16 units of a string (empty for NULL).
std::vector<UniChar> Characters(CFStringRef text);

// Composed characters of one text, from one grapheme-break iterator.
class ClusterWalker {
 public:
  ClusterWalker(const UniChar *text, UInt32 length);
  ~ClusterWalker();
  ClusterWalker(const ClusterWalker &) = delete;
  ClusterWalker &operator=(const ClusterWalker &) = delete;
  // False when the break service could not be set up for a non-empty text.
  bool ok() const { return ok_; }
  // The end of the composed character that begins at index; index itself
  // when there is none (end of text, or no progress).
  UInt32 Next(UInt32 index);

 private:
  void *iterator_ = nullptr;
  UInt32 length_ = 0;
  bool ok_ = false;
};

// The code point at index (a surrogate pair decoded); 0 outside the text.
UInt32 CodePointAt(const UniChar *text, UInt32 length, UInt32 index);

}  // namespace pdekit_text

#endif
