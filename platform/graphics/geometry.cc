// Rectangle arithmetic of the Core Graphics stand-in.
#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics.h"

// Computes with rectangles whose sizes may be negative, by first normalising them through
// CGRectStandardize so that the origin is the lower corner. An infinite origin marks the null
// rectangle, which stands for no area at all and is distinct from one of zero size. CGRectInset
// and CGRectIntersection return it when nothing is left, and they and CGRectOffset pass it on as
// input.
const CGRect CGRectZero = {{0, 0}, {0, 0}};
const CGRect CGRectNull = {{std::numeric_limits<CGFloat>::infinity(),
                            std::numeric_limits<CGFloat>::infinity()},
                           {0, 0}};

// Moves the origin by the negative extent, then flips the sign: x 10 with width -4 becomes x 6
// with width 4.
CGRect CGRectStandardize(CGRect r) {
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}
CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) {
  r = CGRectStandardize(r);
  return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r) {
  r = CGRectStandardize(r);
  return r.origin.y + r.size.height;
}
CGFloat CGRectGetMidX(CGRect r) { return (CGRectGetMinX(r) + CGRectGetMaxX(r)) / 2; }
CGFloat CGRectGetMidY(CGRect r) { return (CGRectGetMinY(r) + CGRectGetMaxY(r)) / 2; }
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
// Two descriptions of the same area compare equal, but coordinates must match exactly, with no
// tolerance.
bool CGRectEqualToRect(CGRect a, CGRect b) {
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}
static bool IsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
// A negative size is not empty, as it still covers an area.
bool CGRectIsEmpty(CGRect r) { return IsNull(r) || r.size.width == 0 || r.size.height == 0; }
bool CGRectContainsPoint(CGRect r, CGPoint p) {
  if (CGRectIsEmpty(r)) return false;
  // The lower edges belong to the rectangle and the upper ones do not, so a point on the border of
  // two adjoining rectangles falls in one of them.
  return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
         p.y < CGRectGetMaxY(r);
}
CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
  if (IsNull(r)) return r;
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
  if (IsNull(r)) return r;
  r = CGRectStandardize(r);
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  // A width of 10 inset by 3 leaves 4, by 5 leaves an empty but valid 0, and by 6 gives -2, hence
  // null.
  if (r.size.width < 0 || r.size.height < 0) return CGRectNull;
  return r;
}
CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (IsNull(a) || IsNull(b)) return CGRectNull;
  CGFloat x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
  CGFloat y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
  CGFloat x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
  CGFloat y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
  // Rectangles that merely touch pass this test: spans 0 to 10 and 10 to 20 give a zero-width
  // result at 10.
  if (x1 < x0 || y1 < y0) return CGRectNull;
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
