// Headless text metrics: fixed character widths (double for East Asian wide
// characters), fixed line height, greedy wrapping, end truncation.
#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "carbon_internal.h"

namespace tcarbon {
namespace {

// Measures text without fonts: a string is split into composed characters, the first code point of
// each gives its width, and the sums decide line counts, box sizes and where a text is cut.
// Clusters feeds both TextWidth and TextLines, so measuring and wrapping agree. The theme calls at
// the end build on those two and ignore the font and the draw state.
UTF32Char FirstCodePoint(CFStringRef s, CFRange r) {
  UniChar a = CFStringGetCharacterAtIndex(s, r.location);
  if (a >= 0xD800 && a < 0xDC00 && r.length > 1) {
    UniChar b = CFStringGetCharacterAtIndex(s, r.location + 1);
    // Joins a surrogate pair: D83D DE00 gives 10000 + F400 + 200 = 1F600, all in hexadecimal.
    return 0x10000 + ((UTF32Char(a) - 0xD800) << 10) + (UTF32Char(b) - 0xDC00);
  }
  return a;
}

int CharWidth(UTF32Char c) {
  int w = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
  return (w == U_EA_WIDE || w == U_EA_FULLWIDTH) ? 2 * kTessaroCharWidth : kTessaroCharWidth;
}

struct Cluster {
  CFRange range;
  int width;
  bool space;
  bool newline;
};

std::vector<Cluster> Clusters(CFStringRef s) {
  std::vector<Cluster> v;
  if (!s) return v;
  CFIndex len = CFStringGetLength(s);
  for (CFIndex i = 0; i < len;) {
    CFRange r = CFStringGetRangeOfComposedCharactersAtIndex(s, i);
    // A range of at least one unit keeps the loop moving forward.
    if (r.length <= 0) r = CFRangeMake(i, 1);
    UTF32Char c = FirstCodePoint(s, r);
    bool nl = c == '\n' || c == '\r';
    v.push_back({r, nl ? 0 : CharWidth(c), c == ' ', nl});
    i = r.location + r.length;
  }
  return v;
}

}  // namespace

int TextWidth(CFStringRef s) {
  int w = 0;
  for (const Cluster &c : Clusters(s)) w += c.width;
  return w;
}

// Returns 0 for an empty or null string, and a width of 0 or less turns wrapping off so that only
// line breaks count. With room for five characters, "aaa bbb" overflows at the second b; the break
// goes after the space, the new line starts with "bb", and the result is 2.
int TextLines(CFStringRef s, int width) {
  std::vector<Cluster> cs = Clusters(s);
  if (cs.empty()) return 0;
  int lines = 1, line_width = 0;
  size_t line_start = 0, last_space = SIZE_MAX;
  for (size_t i = 0; i < cs.size(); ++i) {
    if (cs[i].newline) {
      lines++, line_width = 0, line_start = i + 1, last_space = SIZE_MAX;
      continue;
    }
    // The first cluster of a line stays there even if it is wider than the limit; otherwise a
    // narrow width would add empty lines.
    if (width > 0 && line_width + cs[i].width > width && i > line_start) {
      lines++;
      if (last_space != SIZE_MAX && last_space > line_start && !cs[i].space) {
        // Break after the last space: the rest of the word moves down.
        line_start = last_space + 1;
        line_width = 0;
        for (size_t k = line_start; k <= i; ++k) line_width += cs[k].width;
      } else {
        // With no usable space on the line, the word is broken in front of this cluster.
        line_start = i;
        line_width = cs[i].width;
      }
      last_space = SIZE_MAX;
      continue;
    }
    if (cs[i].space) last_space = i;
    line_width += cs[i].width;
  }
  return lines;
}

}  // namespace tcarbon

using namespace tcarbon;

OSStatus GetThemeTextDimensions(CFStringRef s, ThemeFontID, ThemeDrawState, Boolean wrap,
                                Point *ioBounds, SInt16 *outBaseline) {
  if (!s || !ioBounds) return paramErr;
  // On entry h is the wrapping width, on return it is the measured width, so it has to be read
  // before it is overwritten.
  int limit = wrap ? ioBounds->h : 0;
  // An empty string has no lines but still gets the height of one.
  int lines = std::max(1, TextLines(s, limit));
  int width = TextWidth(s);
  if (limit > 0) width = std::min(width, limit);
  ioBounds->h = SInt16(width);
  ioBounds->v = SInt16(lines * kTessaroLineHeight);
  if (outBaseline) *outBaseline = -3;
  return noErr;
}

OSStatus TruncateThemeText(CFMutableStringRef s, ThemeFontID, ThemeDrawState, SInt16 limit,
                           TruncCode, Boolean *outTruncated) {
  if (!s) return paramErr;
  if (outTruncated) *outTruncated = false;
  if (TextWidth(s) <= limit) return noErr;
  static const UniChar kEllipsis = 0x2026;
  {
    // Clusters of the current text, dropped from the end until it fits.
    CFIndex len = CFStringGetLength(s);
    int total = TextWidth(s);
    CFIndex cut = len;
    // Room for the ellipsis is counted in from the start. With a limit of four characters,
    // "abcdef" loses f, e and d until 3 + 1 fits, leaving "abc" and the ellipsis. If even the
    // ellipsis is too wide, the whole text goes and the ellipsis stands alone.
    while (cut > 0 && total + kTessaroCharWidth > limit) {
      // Dropping whole composed characters keeps surrogate pairs and accents from being split.
      CFRange r = CFStringGetRangeOfComposedCharactersAtIndex(s, cut - 1);
      CFStringRef part = CFStringCreateWithSubstring(nullptr, s, r);
      total -= TextWidth(part);
      CFRelease(part);
      cut = r.location;
    }
    CFStringDelete(s, CFRangeMake(cut, len - cut));
  }
  CFStringAppendCharacters(s, &kEllipsis, 1);
  if (outTruncated) *outTruncated = true;
  return noErr;
}

OSStatus GetThemeTextColor(SInt16 color, SInt16, Boolean, RGBColor *out) {
  if (!out) return paramErr;
  if (color == kThemeTextColorDialogInactive) *out = RGBColor{32768, 32768, 32768};
  else *out = RGBColor{0, 0, 0};
  return noErr;
}
