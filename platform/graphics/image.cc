// Colour spaces, data providers and images of the Core Graphics stand-in.
#include <cstdlib>
#include <cstring>

#include "graphics_internal.h"

// Manages reference-counted colour spaces, data providers and images, and converts pixels between
// their byte layouts and Cairo's premultiplied ARGB words. Objects start with one reference, and
// an image holds its own references to its space and provider, so the creator may release both at
// once. For reading, MakeReader checks the layout and buffer size once, and ReadPixel then relies
// on that for each pixel. In the other direction, ImageFromSurface unpacks a surface into RGBA
// bytes and ImageFromRGBA wraps a copy of them as an image.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) { return new CGColorSpace(); }
CGColorSpaceRef CGColorSpaceCreateDeviceGray(void) {
  auto *s = new CGColorSpace();
  s->components = 1;
  return s;
}
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
  if (space) space->refs.fetch_add(1);
  return space;
}
void CGColorSpaceRelease(CGColorSpaceRef space) {
  // The count before the decrement decides: exactly one caller sees 1 and deletes.
  if (space && space->refs.fetch_sub(1) == 1) delete space;
}
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
  return space ? space->components : 0;
}

CGDataProviderRef CGDataProviderCreateWithData(void *info, const void *data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData) {
  // The bytes are not copied, so they must stay valid until the last release. With no callback,
  // freeing them remains the caller's business.
  auto *p = new CGDataProvider();
  p->info = info;
  p->data = data;
  p->size = size;
  p->release = releaseData;
  return p;
}
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider) {
  if (provider) provider->refs.fetch_add(1);
  return provider;
}
void CGDataProviderRelease(CGDataProviderRef provider) {
  if (provider && provider->refs.fetch_sub(1) == 1) {
    // The callback runs before the delete because its arguments are read from the provider.
    if (provider->release) provider->release(provider->info, provider->data, provider->size);
    delete provider;
  }
}

namespace tessaro_cg {

bool PixelLayout(CGBitmapInfo info, int off[4], bool *premultiplied, bool *has_alpha) {
  UInt32 alpha = info & kCGBitmapAlphaInfoMask;
  // Bits 12 to 14 hold the byte order, apart from the alpha setting in the low five bits.
  UInt32 order = info & (7u << 12);
  // Offsets in big-endian order first: R, G, B, A.
  int r, g, b, a;
  switch (alpha) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast:
    case kCGImageAlphaNoneSkipLast:
      r = 0, g = 1, b = 2, a = 3;
      break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst:
    case kCGImageAlphaNoneSkipFirst:
      a = 0, r = 1, g = 2, b = 3;
      break;
    default:
      // Formats with no alpha position or with alpha alone do not describe a four-byte colour
      // pixel. The outputs are left unchanged on failure.
      return false;
  }
  // Little-endian order reverses the four bytes, so offset i becomes 3 - i: alpha first (A, R, G,
  // B at 0 to 3) turns into B, G, R, A in memory.
  if (order == kCGBitmapByteOrder32Little) r = 3 - r, g = 3 - g, b = 3 - b, a = 3 - a;
  else if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big) return false;
  bool skip = alpha == kCGImageAlphaNoneSkipLast || alpha == kCGImageAlphaNoneSkipFirst;
  // A skipped alpha byte is reported as -1 so that callers do not read it as alpha.
  off[0] = r, off[1] = g, off[2] = b, off[3] = skip ? -1 : a;
  *premultiplied = alpha == kCGImageAlphaPremultipliedLast || alpha == kCGImageAlphaPremultipliedFirst;
  *has_alpha = !skip;
  return true;
}

// Adding 127 rounds to nearest: 150 at alpha 100 gives 15127 / 255 = 59, where plain division
// would give 58.
static UInt8 Premul(UInt8 c, UInt8 a) { return UInt8((c * a + 127) / 255); }

namespace {

// How an image's bytes read as pixels.
struct Reader {
  // Borrowed from the provider, so a reader must not outlive the image.
  const UInt8 *src = nullptr;
  int off[4] = {0, 1, 2, 3};
  bool premul = false, has_alpha = false, four = false;
  UInt32 alpha_info = 0;
};

bool MakeReader(CGImageRef image, Reader *rd) {
  if (!image || !image->provider || !image->provider->data || image->bpc != 8) return false;
  // The last row needs no padding. A 32-bit image 3 wide and 2 high with 16 bytes per row needs 16
  // + 12 = 28 bytes, not 32.
  size_t need = image->bytes_per_row * (image->height ? image->height - 1 : 0) +
                image->width * (image->bpp / 8);
  if (image->provider->size < need) return false;
  rd->src = static_cast<const UInt8 *>(image->provider->data);
  rd->four = image->bpp == 32 && PixelLayout(image->info, rd->off, &rd->premul, &rd->has_alpha);
  rd->alpha_info = image->info & kCGBitmapAlphaInfoMask;
  // Besides the four-byte layouts, packed RGB and single-byte gray are accepted, both without
  // alpha. The choice rests on the bits per pixel; the colour space is not consulted.
  return rd->four || (image->bpp == 24 && rd->alpha_info == kCGImageAlphaNone) ||
         (image->bpp == 8 && rd->alpha_info == kCGImageAlphaNone);
}

// The pixel as Cairo's premultiplied ARGB.
UInt32 ReadPixel(CGImageRef image, const Reader &rd, size_t x, size_t y) {
  // Bounds are not checked here: x and y must lie inside the image and MakeReader must have
  // succeeded.
  const UInt8 *row = rd.src + y * image->bytes_per_row;
  // Alpha stays opaque unless the layout has an alpha byte.
  UInt8 r, g, b, a = 255;
  if (rd.four) {
    const UInt8 *p = row + x * 4;
    r = p[rd.off[0]], g = p[rd.off[1]], b = p[rd.off[2]];
    if (rd.off[3] >= 0) a = p[rd.off[3]];
    if (!rd.premul && rd.has_alpha) r = Premul(r, a), g = Premul(g, a), b = Premul(b, a);
  } else if (image->bpp == 24) {
    const UInt8 *p = row + x * 3;
    r = p[0], g = p[1], b = p[2];
  } else {
    // Gray is spread equally over the three channels.
    r = g = b = row[x];
  }
  return (UInt32(a) << 24) | (UInt32(r) << 16) | (UInt32(g) << 8) | UInt32(b);
}

}  // namespace

cairo_surface_t *SurfaceFromImage(CGImageRef image) {
  Reader rd;
  if (!MakeReader(image, &rd)) return nullptr;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(image->width),
                                                  int(image->height));
  // Cairo reports failure through an error surface rather than a null pointer, and that surface
  // may be destroyed like any other.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  UInt8 *dst = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (size_t y = 0; y < image->height; ++y) {
    UInt32 *out = reinterpret_cast<UInt32 *>(dst + y * stride);
    for (size_t x = 0; x < image->width; ++x) out[x] = ReadPixel(image, rd, x, y);
  }
  // The pixels were written behind Cairo's back, so it must drop whatever it cached.
  cairo_surface_mark_dirty(s);
  return s;
}

UInt32 PremultipliedPixel(CGImageRef image, size_t x, size_t y) {
  Reader rd;
  // The null test comes first because the bounds are read from the image.
  if (!image || x >= image->width || y >= image->height || !MakeReader(image, &rd)) return 0;
  return ReadPixel(image, rd, x, y);
}

static void FreeBuffer(void *, const void *data, size_t) { std::free(const_cast<void *>(data)); }

CGImageRef ImageFromRGBA(std::vector<UInt8> &&rgba, size_t width, size_t height) {
  size_t size = width * height * 4;
  // Too few bytes or an empty picture gives no image.
  if (rgba.size() < size || size == 0) return nullptr;
  // The provider releases its bytes with free, which cannot take over a vector's storage, so they
  // are copied into a malloc block.
  void *copy = std::malloc(size);
  if (!copy) return nullptr;
  std::memcpy(copy, rgba.data(), size);
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, copy, size, FreeBuffer);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(width, height, 8, 32, width * 4, space,
                                   kCGImageAlphaPremultipliedLast, provider, nullptr, true,
                                   kCGRenderingIntentDefault);
  CGColorSpaceRelease(space);
  // The image now holds its own reference. Had its creation failed, this release would be the last
  // one and would free the copy through FreeBuffer.
  CGDataProviderRelease(provider);
  return image;
}

CGImageRef ImageFromSurface(cairo_surface_t *surface) {
  cairo_surface_flush(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const UInt8 *data = cairo_image_surface_get_data(surface);
  // Cairo returns no data for a surface that is finished or not an image surface.
  if (!data || w <= 0 || h <= 0) return nullptr;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  std::vector<UInt8> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    const UInt32 *in = reinterpret_cast<const UInt32 *>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      UInt32 p = in[x];
      UInt8 *o = &rgba[(size_t(y) * w + x) * 4];
      // Shifting the word, rather than copying its bytes, gives R, G, B, A order whatever the
      // machine's endianness. Colours stay premultiplied, matching the format ImageFromRGBA
      // declares.
      o[0] = UInt8(p >> 16), o[1] = UInt8(p >> 8), o[2] = UInt8(p);
      // In RGB24 the top byte is undefined, so the pixel is taken as opaque.
      o[3] = format == CAIRO_FORMAT_RGB24 ? 255 : UInt8(p >> 24);
    }
  }
  return ImageFromRGBA(std::move(rgba), size_t(w), size_t(h));
}

}  // namespace tessaro_cg

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat *decode, bool,
                         CGColorRenderingIntent) {
  if (!width || !height || bitsPerComponent != 8 || !provider || decode) return nullptr;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  // A row may be longer than its pixels but not shorter. Whether the provider holds enough rows is
  // checked later, by MakeReader.
  if (bytesPerRow < width * (bitsPerPixel / 8)) return nullptr;
  auto *image = new CGImage();
  image->width = width;
  image->height = height;
  image->bpc = bitsPerComponent;
  image->bpp = bitsPerPixel;
  image->bytes_per_row = bytesPerRow;
  image->info = bitmapInfo;
  // A null space is kept as null, since retain and release both accept it.
  image->space = CGColorSpaceRetain(space);
  image->provider = CGDataProviderRetain(provider);
  return image;
}
CGImageRef CGImageRetain(CGImageRef image) {
  if (image) image->refs.fetch_add(1);
  return image;
}
void CGImageRelease(CGImageRef image) {
  if (image && image->refs.fetch_sub(1) == 1) {
    CGColorSpaceRelease(image->space);
    CGDataProviderRelease(image->provider);
    delete image;
  }
}
size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? image->bpc : 0; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? image->bpp : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->bytes_per_row : 0; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image ? image->info : 0; }

UInt32 TessaroImageGetPixel(CGImageRef image, size_t x, size_t y) {
  // One pixel read where it lies: tests read many.
  UInt32 p = tessaro_cg::PremultipliedPixel(image, x, y);
  UInt32 a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // Alpha 0 would divide by zero and 255 needs no change. Adding a / 2 rounds to nearest: 59 at
  // alpha 100 gives (15045 + 50) / 100 = 150.
  if (a && a != 255) {
    r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
  }
  return (r << 24) | (g << 16) | (b << 8) | a;
}

// Returned as an untyped pointer because graphics.h does not include Cairo's header.
void *TessaroImageCreateCairoSurface(CGImageRef image) { return tessaro_cg::SurfaceFromImage(image); }
