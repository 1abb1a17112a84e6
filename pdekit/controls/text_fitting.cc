// Fitting texts into static-text controls: wrapping into lines, cutting to the
// control's height, and shortening in place with "...".
#include <algorithm>

#include "control_utils.h"

namespace {

// Carbon's text calls take 16-bit sizes. Reversed bounds give 0, and a width of 400 times 100
// lines, 40000, becomes 32767 instead of wrapping to a negative number.
SInt16 ClampToSInt16(long value) {
  return static_cast<SInt16>(std::clamp<long>(value, 0, 32767));
}

}  // namespace

extern "C" {

// Each round cuts the remaining text to the width, turns the cut into a line break and goes on
// behind it. The caller owns the result; an empty text or a maxLines of 0 gives an empty string,
// not NULL.
CFMutableStringRef CopyTruncWarpCharCFString(CFStringRef text, SInt16 width, SInt16 maxLines) {
  if (text == nullptr) return nullptr;
  CFMutableStringRef result = CFStringCreateMutable(kCFAllocatorDefault, 0);
  if (result == nullptr) return nullptr;
  const CFIndex length = CFStringGetLength(text);
  CFIndex placed = 0;
  for (SInt16 line = 0; line < maxLines && placed < length; ++line) {
    CFStringRef rest = CFStringCreateWithSubstring(kCFAllocatorDefault, text, CFRangeMake(placed, length - placed));
    CFMutableStringRef piece = rest ? CFStringCreateMutableCopy(kCFAllocatorDefault, 0, rest) : nullptr;
    if (rest) CFRelease(rest);
    if (piece == nullptr) break;
    Boolean truncated = false;
    TruncateThemeText(piece, kThemeSystemFont, kThemeStateActive, width, truncEnd, &truncated);
    CFIndex pieceLength = CFStringGetLength(piece);
    // The truncation's ellipsis becomes the line break, except on the last line.
    if (truncated && line + 1 < maxLines && pieceLength > 0)
      CFStringReplace(piece, CFRangeMake(pieceLength - 1, 1), CFSTR("\n"));
    CFStringAppend(result, piece);
    CFRelease(piece);
    if (!truncated) break;
    // The ellipsis stands in the piece but not in the text: a piece of 10 characters has used up
    // 9.
    placed += pieceLength - 1;  // without the ellipsis
  }
  return result;
}

// Without cut, the wrapped text is set with no check of the height. With cut, the text is
// shortened until the control's own layout fits.
OSStatus SetStaticTextTruncCFString(ControlRef control, CFStringRef text, SInt16 maxLines, Boolean cut) {
  if (control == nullptr || text == nullptr) return -1;
  Rect bounds;
  GetControlBounds(control, &bounds);
  const SInt16 width = ClampToSInt16(long(bounds.right) - bounds.left);
  const SInt16 height = ClampToSInt16(long(bounds.bottom) - bounds.top);

  if (!cut) {
    CFMutableStringRef wrapped = CopyTruncWarpCharCFString(text, width, maxLines);
    if (wrapped == nullptr) return -1;
    SetStaticTextCFString(control, wrapped, true);
    CFRelease(wrapped);
    return 0;
  }

  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, text);
  if (copy == nullptr) return -1;
  Boolean shortened = false;
  // A first guess from the width of all lines together. Words do not fill each line exactly, so
  // the loop below measures the real layout.
  TruncateThemeText(copy, kThemeSystemFont, kThemeStateActive, ClampToSInt16(long(width) * maxLines), truncEnd,
                    &shortened);
  OSStatus result = -1;
  for (;;) {
    SetStaticTextCFString(control, copy, true);
    SInt16 laidOut = 0;
    if (GetStaticTextTextHeight(control, &laidOut) != noErr) break;
    if (laidOut <= height) {
      // Only a text that lost characters is marked as cut: a text that fits
      // whole is shown as it is.
      if (shortened) {
        CFIndex n = CFStringGetLength(copy);
        CFIndex from = n > 3 ? n - 3 : 0;
        // Three characters make room for three dots, so 10 characters stay 10: the first 7 and
        // "...". The result is not measured again.
        CFStringReplace(copy, CFRangeMake(from, n - from), CFSTR("..."));
        SetStaticTextCFString(control, copy, true);
      }
      result = 0;
      break;
    }
    CFIndex n = CFStringGetLength(copy);
    if (n < 2) break;
    // A composed character goes as a whole, so a surrogate pair or a letter with its accent is not
    // split.
    CFRange last = CFStringGetRangeOfComposedCharactersAtIndex(copy, n - 1);
    CFStringDelete(copy, last);
    shortened = true;
    if (CFStringGetLength(copy) < 2) break;
  }
  CFRelease(copy);
  return result;
}

OSStatus OmitStaticTextWithinBounds(ControlRef control) {
  if (control == nullptr) return paramErr;
  Rect bounds;
  GetControlBounds(control, &bounds);
  Rect best;
  SInt16 baseline = 0;
  OSStatus status = GetBestControlRect(control, &best, &baseline);
  if (status != noErr || best.bottom <= bounds.bottom) return status;

  CFStringRef text = nullptr;
  if (CopyStaticTextCFString(control, &text) != noErr || text == nullptr) return status;
  CFIndex end = CFStringGetLength(text);
  while (end > 0) {
    // end moves back to the start of the last composed character, so each candidate is shorter
    // than the one before; the last one possible is just "...".
    end = CFStringGetRangeOfComposedCharactersAtIndex(text, end - 1).location;
    CFStringRef prefix = CFStringCreateWithSubstring(kCFAllocatorDefault, text, CFRangeMake(0, end));
    if (prefix == nullptr) break;
    CFStringRef candidate = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@..."), prefix);
    CFRelease(prefix);
    if (candidate == nullptr) break;
    char utf8[256];
    // A candidate over 255 UTF-8 bytes is neither shown nor measured; the loop goes on to a
    // shorter one.
    if (!CFStringGetCString(candidate, utf8, sizeof utf8, kCFStringEncodingUTF8)) {
      CFRelease(candidate);
      continue;
    }
    SetStaticTextCFString(control, candidate, false);
    CFRelease(candidate);
    status = GetBestControlRect(control, &best, &baseline);
    if (status != noErr || best.bottom <= bounds.bottom) break;
  }
  CFRelease(text);
  return status;
}

}  // extern "C"
