// Internal records behind the Core Graphics stand-in's opaque types.
#pragma once

#include <cairo.h>

#include <array>
#include <atomic>
#include <vector>

#include "graphics.h"

struct CGColorSpace {
  std::atomic<int> refs{1};
  size_t components = 3;  // 3 RGB, 1 gray
};

struct CGDataProvider {
  std::atomic<int> refs{1};
  void *info = nullptr;
  const void *data = nullptr;
  size_t size = 0;
  CGDataProviderReleaseDataCallback release = nullptr;
};

struct CGImage {
  std::atomic<int> refs{1};
  size_t width = 0, height = 0, bpc = 8, bpp = 32, bytes_per_row = 0;
  CGBitmapInfo info = 0;
  CGColorSpaceRef space = nullptr;
  CGDataProviderRef provider = nullptr;
};

struct CGContext {
  std::atomic<int> refs{1};
  UInt8 *data = nullptr;
  bool owns_data = false;
  size_t width = 0, height = 0, bytes_per_row = 0;
  CGBitmapInfo info = 0;
  cairo_surface_t *surface = nullptr;  // Cairo's own ARGB32 copy we draw into
  cairo_t *cr = nullptr;
  double fill[4] = {0, 0, 0, 1};
  double stroke[4] = {0, 0, 0, 1};
  std::vector<std::pair<std::array<double, 4>, std::array<double, 4>>> saved_colours;
  double alpha = 1.0;
  CGInterpolationQuality quality = kCGInterpolationDefault;
};

namespace tessaro_cg {

// Byte offsets of R, G, B and A (-1: no alpha byte) inside a 4-byte pixel of
// the given bitmap info; false when the layout is not supported.
bool PixelLayout(CGBitmapInfo info, int offsets[4], bool *premultiplied, bool *has_alpha);
// A Cairo ARGB32 surface with the image's pixels (caller destroys); NULL when
// the image's layout is not supported.
cairo_surface_t *SurfaceFromImage(CGImageRef image);
// One pixel as Cairo's premultiplied ARGB; 0 outside or for an unsupported
// layout.
UInt32 PremultipliedPixel(CGImageRef image, size_t x, size_t y);
// A new image (premultiplied RGBA bytes) owning a copy of the surface's pixels.
CGImageRef ImageFromSurface(cairo_surface_t *surface);
// A new image owning rgba (width * height * 4 bytes, premultiplied RGBA).
CGImageRef ImageFromRGBA(std::vector<UInt8> &&rgba, size_t width, size_t height);

}  // namespace tessaro_cg
