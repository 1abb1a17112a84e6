// Shared by the preview's sources: names made of pieces joined by "_".
#pragma once

#include <string>

#include "paper_view.h"

namespace preview {

// Pieces joined by "_", none before the first or after the last.
class Name {
 public:
  Name &Add(const char *piece) {
    if (!text_.empty()) text_ += '_';
    text_ += piece;
    return *this;
  }
  const std::string &str() const { return text_; }

 private:
  std::string text_;
};

inline void Append(CFMutableStringRef path, const std::string &text) {
  if (path) CFStringAppendCString(path, text.c_str(), kCFStringEncodingUTF8);
}

// "H" or "V" for the sheet's direction: the combination-of-two rule when the
// combination is on, else the n-up rule.
const char *SheetDirection(const PaperView *view);
bool HorizontalWithCombination(const PaperView *view);

// A four-character code whose last byte is the given one ('ICN' + byte).
constexpr OSType IconType(UInt8 last) { return TESSARO_FOURCC('I', 'C', 'N', 0) | last; }

}  // namespace preview
