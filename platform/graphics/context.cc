// Bitmap contexts: Cairo draws into a surface of its own, and every drawing
// call copies the result into the caller's buffer in the caller's layout, so
// a buffer wrapped as an image afterwards holds what was drawn.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics_internal.h"

namespace {

// The caller's buffer -> Cairo's surface (at creation).
void LoadBuffer(CGContextRef c) {
  // The layout comes from the same PixelLayout call that StoreBuffer makes, so both directions
  // agree on where each channel lies. CGBitmapContextCreate has already refused layouts
  // PixelLayout rejects, which is why the result is not tested here.
  int off[4];
  bool premul, has_alpha;
  tessaro_cg::PixelLayout(c->info, off, &premul, &has_alpha);
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty below tells
  // it that they changed.
  cairo_surface_flush(c->surface);
  UInt8 *dst = cairo_image_surface_get_data(c->surface);
  int stride = cairo_image_surface_get_stride(c->surface);
  for (size_t y = 0; y < c->height; ++y) {
    const UInt8 *row = c->data + y * c->bytes_per_row;
    UInt32 *out = reinterpret_cast<UInt32 *>(dst + y * stride);
    for (size_t x = 0; x < c->width; ++x) {
      const UInt8 *p = row + x * 4;
      // A layout without an alpha byte loads as fully opaque.
      UInt32 a = off[3] >= 0 ? p[off[3]] : 255;
      UInt32 r = p[off[0]], g = p[off[1]], b = p[off[2]];
      // Cairo keeps premultiplied colour, so straight alpha is multiplied in: red 200 with alpha
      // 128 becomes 200 * 128 / 255 = 100. Skipped-alpha layouts also report premul false, hence
      // the has_alpha test.
      if (!premul && has_alpha) r = r * a / 255, g = g * a / 255, b = b * a / 255;
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(c->surface);
}

// Cairo's surface -> the caller's buffer (after every drawing call).
void StoreBuffer(CGContextRef c) {
  int off[4];
  bool premul, has_alpha;
  tessaro_cg::PixelLayout(c->info, off, &premul, &has_alpha);
  // Drawing that Cairo still holds back must reach the surface memory before it is read.
  cairo_surface_flush(c->surface);
  const UInt8 *src = cairo_image_surface_get_data(c->surface);
  int stride = cairo_image_surface_get_stride(c->surface);
  for (size_t y = 0; y < c->height; ++y) {
    // Rows step by the caller's stride, and padding bytes past width * 4 are left untouched. The
    // pixels themselves are all rewritten, so bytes the caller put there after creation are
    // replaced.
    UInt8 *row = c->data + y * c->bytes_per_row;
    const UInt32 *in = reinterpret_cast<const UInt32 *>(src + y * stride);
    for (size_t x = 0; x < c->width; ++x) {
      UInt32 v = in[x];
      UInt32 a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      // Undoes the premultiplication for straight-alpha layouts. Alpha 0 would divide by zero and
      // 255 changes nothing, so both are passed over. Integer division truncates: 100 at alpha 128
      // comes back as 199.
      if (!premul && has_alpha && a && a != 255)
        r = r * 255 / a, g = g * 255 / a, b = b * 255 / a;
      UInt8 *p = row + x * 4;
      p[off[0]] = UInt8(r), p[off[1]] = UInt8(g), p[off[2]] = UInt8(b);
      if (off[3] >= 0) p[off[3]] = UInt8(a);
      else {
        // The skipped byte is the one no colour uses.
        int skip = 6 - off[0] - off[1] - off[2];
        // The four offsets 0 to 3 add up to 6, so subtracting the colour offsets leaves the spare
        // one: with R, G, B at 1, 2, 3 it is byte 0.
        p[skip] = 0xFF;
      }
    }
  }
}

// Cairo has one source for fills and strokes alike, so each drawing call sets its own colour just
// before painting. The context alpha is multiplied in here, which lets a later CGContextSetAlpha
// affect colours set earlier.
void SetSource(CGContextRef c, const double rgba[4]) {
  cairo_set_source_rgba(c->cr, rgba[0], rgba[1], rgba[2], rgba[3] * c->alpha);
}

cairo_filter_t Filter(CGInterpolationQuality q) {
  switch (q) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_FAST;
    case kCGInterpolationHigh: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

}  // namespace

CGContextRef CGBitmapContextCreate(void *data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space,
                                   CGBitmapInfo bitmapInfo) {
  // The size cap keeps the int conversions below exact and stays within what a Cairo image surface
  // can hold.
  if (!width || !height || bitsPerComponent != 8 || width > 32767 || height > 32767) return nullptr;
  // A null colour space is accepted and treated as RGB; a gray one is refused.
  if (space && space->components != 3) return nullptr;
  int off[4];
  bool premul, has_alpha;
  if (!tessaro_cg::PixelLayout(bitmapInfo, off, &premul, &has_alpha)) return nullptr;
  if (bytesPerRow == 0) bytesPerRow = width * 4;
  if (bytesPerRow < width * 4) return nullptr;
  auto *c = new CGContext();
  c->width = width;
  c->height = height;
  c->bytes_per_row = bytesPerRow;
  c->info = bitmapInfo;
  if (data) {
    // The buffer stays the caller's and must outlive all drawing, since each drawing call writes
    // to it.
    c->data = static_cast<UInt8 *>(data);
  } else {
    // Zeroed memory makes a new context start transparent, or black where the layout has no alpha.
    c->data = static_cast<UInt8 *>(std::calloc(height, bytesPerRow));
    c->owns_data = true;
    if (!c->data) {
      delete c;
      return nullptr;
    }
  }
  c->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  c->cr = cairo_create(c->surface);
  // Bottom-left origin, as the platform's contexts have.
  cairo_translate(c->cr, 0, double(height));
  // Together with the translation this flips y: in a context 100 high, user y 30 lands on device
  // row 100 - 30 = 70. LoadBuffer writes pixels directly and is not affected, so the buffer's
  // first row is the top of the picture.
  cairo_scale(c->cr, 1, -1);
  LoadBuffer(c);
  return c;
}

CGContextRef CGContextRetain(CGContextRef c) {
  if (c) c->refs.fetch_add(1);
  return c;
}
void CGContextRelease(CGContextRef c) {
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (!c || c->refs.fetch_sub(1) != 1) return;
  cairo_destroy(c->cr);
  cairo_surface_destroy(c->surface);
  if (c->owns_data) std::free(c->data);
  delete c;
}
void *CGBitmapContextGetData(CGContextRef c) { return c ? c->data : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef c) { return c ? c->width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef c) { return c ? c->height : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return c ? c->bytes_per_row : 0; }
CGImageRef CGBitmapContextCreateImage(CGContextRef c) {
  if (!c) return nullptr;
  // The pixels are copied from Cairo's surface, not from the caller's buffer, so later drawing
  // does not alter the image.
  return tessaro_cg::ImageFromSurface(c->surface);
}

void CGContextSaveGState(CGContextRef c) {
  if (!c) return;
  cairo_save(c->cr);
  // The fill and stroke colours live outside Cairo's state, so cairo_save does not cover them and
  // they are stacked alongside it.
  std::array<double, 4> f{c->fill[0], c->fill[1], c->fill[2], c->fill[3]};
  std::array<double, 4> s{c->stroke[0], c->stroke[1], c->stroke[2], c->stroke[3]};
  c->saved_colours.push_back({f, s});
}
void CGContextRestoreGState(CGContextRef c) {
  if (!c) return;
  cairo_restore(c->cr);
  // This stack is popped in step with Cairo's, one entry for each CGContextSaveGState.
  if (!c->saved_colours.empty()) {
    auto [f, s] = c->saved_colours.back();
    c->saved_colours.pop_back();
    std::memcpy(c->fill, f.data(), sizeof c->fill);
    std::memcpy(c->stroke, s.data(), sizeof c->stroke);
  }
}
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
  if (c) cairo_translate(c->cr, tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  // A zero factor would make the matrix non-invertible and put the Cairo context into a lasting
  // error state, so such a call is ignored.
  if (c && sx != 0 && sy != 0) cairo_scale(c->cr, sx, sy);
}
void CGContextRotateCTM(CGContextRef c, CGFloat angle) {
  // The angle is in radians; with y pointing up, positive values turn counterclockwise.
  if (c) cairo_rotate(c->cr, angle);
}
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality) {
  // Kept here until CGContextDrawImage turns it into a Cairo filter.
  if (c) c->quality = quality;
}
void CGContextSetShouldAntialias(CGContextRef c, bool on) {
  if (c) cairo_set_antialias(c->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
  if (c) c->alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
}
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (c) c->fill[0] = r, c->fill[1] = g, c->fill[2] = b, c->fill[3] = a;
}
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  if (c) c->stroke[0] = r, c->stroke[1] = g, c->stroke[2] = b, c->stroke[3] = a;
}
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetRGBFillColor(c, gray, gray, gray, a);
}
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
  CGContextSetRGBStrokeColor(c, gray, gray, gray, a);
}
void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
  if (c) cairo_set_line_width(c->cr, width);
}
void CGContextClearRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  // Saving the state keeps the CLEAR operator from leaking into later drawing.
  cairo_save(c->cr);
  cairo_set_operator(c->cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(c->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_fill(c->cr);
  cairo_restore(c->cr);
  StoreBuffer(c);
}
void CGContextFillRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  // Drops any path under construction, which would otherwise be filled along with the rectangle.
  cairo_new_path(c->cr);
  cairo_rectangle(c->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  SetSource(c, c->fill);
  cairo_fill(c->cr);
  StoreBuffer(c);
}
void CGContextStrokeRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cr);
  cairo_rectangle(c->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  SetSource(c, c->stroke);
  cairo_stroke(c->cr);
  StoreBuffer(c);
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width) {
  if (!c) return;
  // The width applies to this one stroke; the nested call also stores the buffer.
  cairo_save(c->cr);
  cairo_set_line_width(c->cr, width);
  CGContextStrokeRect(c, rect);
  cairo_restore(c->cr);
}
void CGContextBeginPath(CGContextRef c) {
  if (c) cairo_new_path(c->cr);
}
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  // Points go through the transform in force when they are added, so later transform changes do
  // not move them.
  if (c) cairo_move_to(c->cr, x, y);
}
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
  if (c) cairo_line_to(c->cr, x, y);
}
void CGContextAddRect(CGContextRef c, CGRect rect) {
  if (c) cairo_rectangle(c->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
void CGContextClosePath(CGContextRef c) {
  if (c) cairo_close_path(c->cr);
}
void CGContextFillPath(CGContextRef c) {
  if (!c) return;
  SetSource(c, c->fill);
  // cairo_fill consumes the path, so stroking the same outline afterwards means building it again.
  cairo_fill(c->cr);
  StoreBuffer(c);
}
void CGContextStrokePath(CGContextRef c) {
  if (!c) return;
  SetSource(c, c->stroke);
  cairo_stroke(c->cr);
  StoreBuffer(c);
}
void CGContextClipToRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cr);
  cairo_rectangle(c->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  // Clips intersect with the one in force and can be widened again by restoring a saved state. No
  // pixels change, so nothing is stored.
  cairo_clip(c->cr);
}
void CGContextFlush(CGContextRef c) {
  if (c) StoreBuffer(c);
}
void CGContextSynchronize(CGContextRef c) {
  if (c) StoreBuffer(c);
}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
  // An empty rectangle would give a zero scale below.
  if (!c || !image || rect.size.width == 0 || rect.size.height == 0) return;
  cairo_surface_t *s = tessaro_cg::SurfaceFromImage(image);
  if (!s) return;
  cairo_save(c->cr);
  // The image's first row belongs at the top of rect.
  cairo_translate(c->cr, rect.origin.x, rect.origin.y + rect.size.height);
  // The negative y scale makes image rows run downwards. A 200 by 100 image in a rectangle at (10,
  // 20) sized 100 by 50 starts at (10, 70) with scales 0.5 and -0.5, so its last row ends at y 20.
  cairo_scale(c->cr, rect.size.width / double(image->width), -rect.size.height / double(image->height));
  cairo_set_source_surface(c->cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c->cr), Filter(c->quality));
  // Padding repeats the edge pixels when the filter samples past the border, so scaled edges do
  // not fade. It would also paint without bound, hence the clip to the image's own area.
  cairo_pattern_set_extend(cairo_get_source(c->cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(c->cr, 0, 0, double(image->width), double(image->height));
  cairo_clip(c->cr);
  cairo_paint_with_alpha(c->cr, c->alpha);
  cairo_restore(c->cr);
  // The pattern holding the surface went with cairo_restore; this drops the reference
  // SurfaceFromImage gave us.
  cairo_surface_destroy(s);
  StoreBuffer(c);
}

void *TessaroCGContextGetCairo(CGContextRef c) { return c ? c->cr : nullptr; }

void TessaroCGContextCommit(CGContextRef c) {
  if (c) StoreBuffer(c);
}

OSStatus TessaroCGContextWritePNG(CGContextRef c, const char *path) {
  if (!c || !path || !*path) return -50;
  cairo_surface_flush(c->surface);
  // The temporary name sits in the same directory, so the rename stays on one file system and
  // readers see either the old file or the complete new one. The process id keeps concurrent
  // processes apart.
  std::string tmp = std::string(path) + ".tmp-" + std::to_string(getpid());
  if (cairo_surface_write_to_png(c->surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
    // A partly written file is not left behind.
    std::remove(tmp.c_str());
    return -36;
  }
  if (std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    return -36;
  }
  return 0;
}
