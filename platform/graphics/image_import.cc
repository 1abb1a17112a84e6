// Picture files: PNG (Cairo), TIFF (libtiff) and the PNG entries of icon
// family files, behind the image-source and graphics-importer calls.
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "graphics_internal.h"

namespace {

// A read cursor over borrowed bytes, handed as the opaque handle to the Cairo and libtiff
// callbacks below. pos never passes size, so size - pos cannot wrap, and the block must outlive
// the decode.
struct MemReader {
  const UInt8 *data;
  size_t size;
  size_t pos;
};

cairo_status_t ReadPng(void *closure, unsigned char *out, unsigned int length) {
  auto *r = static_cast<MemReader *>(closure);
  // Cairo wants exactly length bytes, so a short remainder is an error here. Comparing with the
  // bytes left avoids a pos + length sum that could overflow.
  if (r->size - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

bool IsPng(const UInt8 *b, size_t n) {
  static const UInt8 sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return n >= 8 && std::memcmp(b, sig, 8) == 0;
}
bool IsTiff(const UInt8 *b, size_t n) {
  // Byte-order mark, then 42 stored in that order. BigTIFF files carry 43 instead and are not
  // matched.
  return n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                    (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}
// The eight-byte minimum also covers the length field that DecodeIcns reads at b + 4 without a
// check of its own.
bool IsIcns(const UInt8 *b, size_t n) { return n >= 8 && std::memcmp(b, "icns", 4) == 0; }

CGImageRef DecodePng(const UInt8 *b, size_t n) {
  MemReader r{b, n, 0};
  cairo_surface_t *s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
  CGImageRef image = nullptr;
  // Cairo returns a surface object even on failure, with the error in its status. That is why the
  // status decides here and the destroy below is unconditional.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) image = tessaro_cg::ImageFromSurface(s);
  cairo_surface_destroy(s);
  return image;
}

// libtiff client procedures over a memory block.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto *r = static_cast<MemReader *>(h);
  // Unlike ReadPng, this gives a short count near the end and 0 at the end, leaving libtiff to
  // judge it.
  size_t n = std::min(size_t(size), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return tsize_t(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto *r = static_cast<MemReader *>(h);
  long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)r->pos : (long long)r->size;
  long long pos = base + (long long)off;
  // A refused seek leaves pos unchanged. Landing exactly on size is allowed: with 100 bytes,
  // SEEK_END and offset 0 give 100, and the next read returns 0.
  if (pos < 0 || pos > (long long)r->size) return toff_t(-1);
  r->pos = size_t(pos);
  return toff_t(pos);
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return toff_t(static_cast<MemReader *>(h)->size); }
// Returning 0 says that no mapping exists, so libtiff takes its data through TiffRead. The "m" in
// the open mode likewise asks it not to map.
int TiffMap(thandle_t, tdata_t *, toff_t *) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
void TiffQuiet(const char *, const char *, va_list) {}

CGImageRef DecodeTiff(const UInt8 *b, size_t n) {
  // These handlers are process-wide, so the previous ones are put back at the end. The single
  // return keeps that step from being skipped.
  TIFFErrorHandler old_err = TIFFSetErrorHandler(TiffQuiet);
  TIFFErrorHandler old_warn = TIFFSetWarningHandler(TiffQuiet);
  MemReader r{b, n, 0};
  CGImageRef image = nullptr;
  TIFF *tif = TIFFClientOpen("memory", "rm", &r, TiffRead, TiffWrite, TiffSeek, TiffClose,
                             TiffSize, TiffMap, TiffUnmap);
  if (tif) {
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The limit is 67,108,864 pixels, so 8192 x 8192 just passes; each of the two buffers below
    // then takes 256 MiB. The product is formed in 64 bits because 65536 x 65536 would wrap to 0
    // in 32.
    if (w && h && uint64_t(w) * h <= (1u << 26)) {
      std::vector<uint32_t> raster(size_t(w) * h);
      // Top-left orientation puts the top row first whatever the file stores. The final 0 lets
      // libtiff go on past read errors instead of stopping at the first.
      if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        std::vector<UInt8> rgba(size_t(w) * h * 4);
        for (size_t i = 0; i < raster.size(); ++i) {
          uint32_t p = raster[i];
          UInt8 a = UInt8(TIFFGetA(p));
          // libtiff's RGBA reader already gives associated (premultiplied)
          // alpha; the clamp only guards against files that lie about it.
          UInt8 rr = UInt8(TIFFGetR(p)), gg = UInt8(TIFFGetG(p)), bb = UInt8(TIFFGetB(p));
          // With alpha 100, a red of 180 becomes 100. Opaque pixels need no clamp, since no byte
          // exceeds 255.
          if (a != 255) {
            rr = UInt8(std::min<int>(rr, a)), gg = UInt8(std::min<int>(gg, a)),
            bb = UInt8(std::min<int>(bb, a));
          }
          rgba[i * 4] = rr, rgba[i * 4 + 1] = gg, rgba[i * 4 + 2] = bb, rgba[i * 4 + 3] = a;
        }
        image = tessaro_cg::ImageFromRGBA(std::move(rgba), w, h);
      }
    }
    TIFFClose(tif);
  }
  TIFFSetErrorHandler(old_err);
  TIFFSetWarningHandler(old_warn);
  return image;
}

UInt32 BigEndian32(const UInt8 *p) {
  return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

// The largest PNG (or TIFF) entry of an icon family.
CGImageRef DecodeIcns(const UInt8 *b, size_t n) {
  // The smaller of the real size and the size the header declares wins, so a cut file is read only
  // up to its end.
  size_t total = std::min<size_t>(n, BigEndian32(b + 4));
  CGImageRef best = nullptr;
  size_t pos = 8;
  while (pos + 8 <= total) {
    size_t len = BigEndian32(b + pos + 4);
    // An entry's length includes its own 8-byte header. A smaller value would make len - 8 wrap,
    // and 0 would never advance pos; a larger one than the rest would run past the block. Pictures
    // found before the bad entry still count.
    if (len < 8 || len > total - pos) break;
    const UInt8 *entry = b + pos + 8;
    size_t entry_len = len - 8;
    CGImageRef image = nullptr;
    if (IsPng(entry, entry_len)) image = DecodePng(entry, entry_len);
    else if (IsTiff(entry, entry_len)) image = DecodeTiff(entry, entry_len);
    if (image) {
      // Only widths are compared, and a tie keeps the earlier picture: widths 16, 128, 128 give
      // the first 128. The loser is released at once, so best holds the only reference that leaves
      // this function.
      if (!best || CGImageGetWidth(image) > CGImageGetWidth(best)) {
        CGImageRelease(best);
        best = image;
      } else {
        CGImageRelease(image);
      }
    }
    pos += len;
  }
  return best;
}

// An empty file counts as read; its empty contents then match none of the signatures.
bool ReadFile(const char *path, std::string *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool UrlPath(CFURLRef url, std::string *path) {
  if (!url) return false;
  char buf[4096];
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8 *>(buf), sizeof buf))
    return false;
  *path = buf;
  return !path->empty();
}

}  // namespace

// The leading bytes alone choose the decoder. The caller owns the returned image.
CGImageRef TessaroCreateImageFromData(const UInt8 *bytes, size_t size) {
  if (!bytes) return nullptr;
  if (IsPng(bytes, size)) return DecodePng(bytes, size);
  if (IsTiff(bytes, size)) return DecodeTiff(bytes, size);
  if (IsIcns(bytes, size)) return DecodeIcns(bytes, size);
  return nullptr;
}

CGImageRef TessaroCreateImageFromPath(const char *path) {
  std::string data;
  if (!path || !ReadFile(path, &data)) return nullptr;
  return TessaroCreateImageFromData(reinterpret_cast<const UInt8 *>(data.data()), data.size());
}

CGImageRef TessaroCreateImageFromURL(CFURLRef url) {
  std::string path;
  if (!UrlPath(url, &path)) return nullptr;
  return TessaroCreateImageFromPath(path.c_str());
}

// ---- Image sources ------------------------------------------------------------

struct CGImageSource {
  CGImageRef image;
};

CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef) {
  std::string path;
  if (!UrlPath(url, &path)) return nullptr;
  std::string data;
  if (!ReadFile(path.c_str(), &data)) return nullptr;
  // Contents that do not decode still give a source, with a null image and a count of 0. Null is
  // returned only when the path or the file cannot be read.
  auto *src = new CGImageSource{
      TessaroCreateImageFromData(reinterpret_cast<const UInt8 *>(data.data()), data.size())};
  return src;
}
size_t CGImageSourceGetCount(CGImageSourceRef source) { return source && source->image ? 1 : 0; }
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, size_t index, CFDictionaryRef) {
  if (!source || index != 0 || !source->image) return nullptr;
  // The extra reference lets the caller's image outlive the source.
  return CGImageRetain(source->image);
}
void TessaroImageSourceRelease(CGImageSourceRef source) {
  if (!source) return;
  CGImageRelease(source->image);
  delete source;
}

// ---- Graphics importer -------------------------------------------------------

struct ComponentInstanceRecord {
  // Only the path is kept. The file is read again when the image is created, so it must still be
  // there then.
  std::string path;
};

// Only stores the path and never opens the file, so a missing file still gives noErr.
// DisposeHandle frees both blocks.
OSErr QTNewDataReferenceFromCFURL(CFURLRef url, UInt32, Handle *outDataRef, OSType *outDataRefType) {
  std::string path;
  if (!outDataRef || !UrlPath(url, &path)) return paramErr;
  // A handle: a pointer to a block holding the path.
  char **h = static_cast<char **>(std::malloc(sizeof(char *)));
  if (!h) return memFullErr;
  *h = static_cast<char *>(std::malloc(path.size() + 1));
  if (!*h) {
    std::free(h);
    return memFullErr;
  }
  std::memcpy(*h, path.c_str(), path.size() + 1);
  *outDataRef = h;
  if (outDataRefType) *outDataRefType = URLDataHandlerSubType;
  return noErr;
}

void DisposeHandle(Handle h) {
  if (!h) return;
  // The inner pointer lives in the outer block, so it has to be freed first.
  std::free(*h);
  std::free(h);
}

OSErr GetGraphicsImporterForDataRef(Handle dataRef, OSType, ComponentInstance *outImporter) {
  if (!outImporter) return paramErr;
  *outImporter = nullptr;
  if (!dataRef || !*dataRef) return invalidDataRef;
  std::string data;
  if (!ReadFile(*dataRef, &data)) return cantFindHandler;
  const UInt8 *b = reinterpret_cast<const UInt8 *>(data.data());
  // Checks the signature only: a damaged PNG gets an importer and fails later, in
  // GraphicsImportCreateCGImage. Icon families are turned away here, although
  // TessaroCreateImageFromData decodes them.
  if (!IsPng(b, data.size()) && !IsTiff(b, data.size())) return cantFindHandler;
  *outImporter = new ComponentInstanceRecord{*dataRef};
  return noErr;
}

ComponentResult GraphicsImportCreateCGImage(GraphicsImportComponent importer, CGImageRef *outImage,
                                            UInt32) {
  if (!outImage) return paramErr;
  *outImage = nullptr;
  if (!importer) return invalidComponentID;
  *outImage = TessaroCreateImageFromPath(importer->path.c_str());
  return *outImage ? ComponentResult(noErr) : ComponentResult(cantFindHandler);
}

OSErr CloseComponent(ComponentInstance instance) {
  if (!instance) return invalidComponentID;
  delete instance;
  return noErr;
}
