// Pictures from PNG, TIFF and icon-family files; bitmap contexts in the
// layouts the panels use; images drawn upright.
#include <cairo.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "graphics.h"
#include "support/private_machine.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own private machine, whose root folder receives the pictures. The writers
// below put the same 4 x 2 picture into different formats, so one set of expected pixels serves
// them all.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.emplace(tessaro::testsupport::PrivateMachineOptions{.name = "graphics-test"});
    ASSERT_TRUE(machine_->ok());
    dir_ = machine_->root();
  }
  void TearDown() override { machine_.reset(); }
  // A 4 x 2 picture: top-left pixel red, top-right green, the rest blue.
  std::string WritePng(const std::string &name) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_t *cr = cairo_create(s);
    // Blue covers everything first; the two corners are then painted over it. The rectangles lie
    // on whole pixels, so no edge is blended and colours can be compared exactly.
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 3, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string path = dir_ + "/" + name;
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
  }
  std::string WriteTiff(const std::string &name) {
    std::string path = dir_ + "/" + name;
    TIFF *t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    // Three samples mean no alpha is stored, so the reader supplies 255 and the pixels match those
    // of the PNG.
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    UInt8 rows[2][12] = {{255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0},
                         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}};
    for (int y = 0; y < 2; ++y) TIFFWriteScanline(t, rows[y], uint32_t(y), 0);
    TIFFClose(t);
    return path;
  }
  std::string WriteIcns(const std::string &name, const std::string &png_path) {
    std::ifstream in(png_path, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be = [](UInt32 v) {
      std::string s;
      // Most significant byte first, as the icon family header needs: 108 becomes 00 00 00 6C.
      for (int k = 24; k >= 0; k -= 8) s.push_back(char((v >> k) & 0xFF));
      return s;
    };
    // Both lengths count their own 8-byte header. A PNG of 100 bytes gives an entry length of 108
    // and a file length of 116.
    std::string entry = "ic07" + be(UInt32(png.size() + 8)) + png;
    std::string file = "icns" + be(UInt32(entry.size() + 8)) + entry;
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << file;
    return path;
  }
  CFURLRef Url(const std::string &path) {
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8 *>(path.c_str()),
                                                   CFIndex(path.size()), false);
  }
  std::optional<tessaro::testsupport::PrivateMachine> machine_;
  std::string dir_;  // the machine's folder, where the pictures go
};

TEST_F(Folder, PicturesLoadUprightFromEachFormat) {
  std::string png = WritePng("a.png");
  std::string files[] = {png, WriteTiff("a.tiff"), WriteIcns("a.icns", png),
                         // The format comes from the contents, not the name.
                         WritePng("really-a-png.tif")};
  for (const std::string &f : files) {
    CGImageRef image = TessaroCreateImageFromPath(f.c_str());
    ASSERT_NE(image, nullptr) << f;
    EXPECT_EQ(CGImageGetWidth(image), 4u) << f;
    EXPECT_EQ(CGImageGetHeight(image), 2u) << f;
    // Pixels read as red, green, blue, alpha from the top byte down, and y counts from the top
    // row.
    EXPECT_EQ(TessaroImageGetPixel(image, 0, 0), 0xFF0000FFu) << f;
    EXPECT_EQ(TessaroImageGetPixel(image, 3, 0), 0x00FF00FFu) << f;
    // Tells an upright picture from a flipped one, which would have its red pixel here.
    EXPECT_EQ(TessaroImageGetPixel(image, 0, 1), 0x0000FFFFu) << f;
    CGImageRelease(image);
  }
  // This file opens but has no known signature, while the next one cannot be opened; both must
  // give null.
  std::ofstream(dir_ + "/junk.png") << "not a picture";
  EXPECT_EQ(TessaroCreateImageFromPath((dir_ + "/junk.png").c_str()), nullptr);
  EXPECT_EQ(TessaroCreateImageFromPath((dir_ + "/missing.png").c_str()), nullptr);
}

TEST_F(Folder, TheGraphicsImporterLoadsWhatTheURLNames) {
  struct Case {
    std::string path;
    // The result expected from GetGraphicsImporterForDataRef, not from making the reference.
    OSErr importer;
  } cases[] = {{WritePng("p.png"), noErr}, {WriteTiff("t.tiff"), noErr}, {dir_ + "/none.png", cantFindHandler}};
  for (const Case &c : cases) {
    CFURLRef url = Url(c.path);
    Handle ref = nullptr;
    OSType type = 0;
    // Expected to succeed for the missing file too, because the reference holds only a path.
    ASSERT_EQ(QTNewDataReferenceFromCFURL(url, 0, &ref, &type), noErr);
    CFRelease(url);
    ComponentInstance importer = nullptr;
    EXPECT_EQ(GetGraphicsImporterForDataRef(ref, type, &importer), c.importer) << c.path;
    // The importer has its own copy of the path, so the reference can go before the importer is
    // used.
    DisposeHandle(ref);
    // The missing file leaves the importer null, and the remaining steps need one.
    if (!importer) continue;
    CGImageRef image = nullptr;
    EXPECT_EQ(GraphicsImportCreateCGImage(importer, &image, kGraphicsImportCreateCGImageUsingCurrentSettings), noErr);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    CGImageRelease(image);
    CloseComponent(importer);
  }
}

TEST_F(Folder, ImagesDrawUprightIntoBitmapContextsOfEachLayout) {
  CGImageRef image = TessaroCreateImageFromPath(WritePng("d.png").c_str());
  ASSERT_NE(image, nullptr);
  struct Layout {
    CGBitmapInfo info;
    // Alpha-first pixels lie in memory as A, R, G, B, which puts red at 1. Little-endian 32-bit
    // order reverses that to B, G, R, A, so red moves to 2.
    int red_offset;  // byte of red in a pixel
  } layouts[] = {{kCGImageAlphaPremultipliedLast, 0},
                 {kCGImageAlphaPremultipliedFirst, 1},
                 {kCGImageAlphaNoneSkipLast, 0},
                 {kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, 2}};
  for (const Layout &l : layouts) {
    // Eight pixels of 4 bytes make a 32-byte row, and four rows make 128 bytes.
    std::vector<UInt8> buffer(8 * 4 * 4, 0);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(buffer.data(), 8, 4, 8, 32, space, l.info);
    CGColorSpaceRelease(space);
    ASSERT_NE(c, nullptr);
    // Without interpolation each source pixel becomes an exact 2 x 2 block. Smoothing would blend
    // neighbours and spoil the exact comparisons with 255 and 0.
    CGContextSetInterpolationQuality(c, kCGInterpolationNone);
    CGContextDrawImage(c, CGRectMake(0, 0, 8, 4), image);  // scaled by 2
    // Row 0 of the buffer is the top: the red corner lands there.
    EXPECT_EQ(buffer[size_t(l.red_offset)], 255) << l.info;
    // The second pixel of the top row still belongs to the doubled red corner.
    EXPECT_EQ(buffer[size_t(1 * 4 + l.red_offset)], 255) << l.info;
    // Row 3 starts at byte 96.
    EXPECT_EQ(buffer[size_t(3 * 32 + l.red_offset)], 0) << l.info;  // bottom-left is blue
    // Wrapping the buffer shows the same picture.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, buffer.data(), buffer.size(), nullptr);
    // The image reads the vector's bytes with the same layout flags the context wrote them with.
    // The provider has no release callback, so the vector keeps ownership.
    CGImageRef wrapped = CGImageCreate(8, 4, 8, 32, 32, nullptr, l.info, provider, nullptr, false,
                                       kCGRenderingIntentDefault);
    // Source column 3 was doubled to columns 6 and 7, so the right end is green. Alpha must read
    // as FF even for the layout that skips it.
    EXPECT_EQ(TessaroImageGetPixel(wrapped, 7, 0), 0x00FF00FFu) << l.info;
    CGImageRelease(wrapped);
    CGDataProviderRelease(provider);
    CGContextRelease(c);
  }
  // Unsupported layouts give no context.
  EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 16, 0, nullptr, kCGImageAlphaPremultipliedLast), nullptr);
  // Eight bits per component are fine elsewhere in these tests; here it is the missing alpha or
  // padding byte that must be refused.
  EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaNone), nullptr);
  CGImageRelease(image);
}

TEST(Graphics, FillsUseTheBottomLeftOrigin) {
  // With null data and a row size of 0 the context provides its own buffer and stride, so the
  // checks below ask it for both.
  CGContextRef c = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaPremultipliedLast);
  ASSERT_NE(c, nullptr);
  CGContextSetRGBFillColor(c, 1, 0, 0, 1);
  CGContextFillRect(c, CGRectMake(0, 0, 4, 1));  // the bottom row
  CGImageRef image = CGBitmapContextCreateImage(c);
  // The fill covered y from 0 to 1 above the bottom edge. Image rows count from the top, so it
  // shows in row 3 of 4 while row 0 stays transparent.
  EXPECT_EQ(TessaroImageGetPixel(image, 0, 3), 0xFF0000FFu);
  EXPECT_EQ(TessaroImageGetPixel(image, 0, 0), 0u);
  auto *data = static_cast<UInt8 *>(CGBitmapContextGetData(c));
  EXPECT_EQ(data[3 * CGBitmapContextGetBytesPerRow(c)], 255);
  CGContextClearRect(c, CGRectMake(0, 0, 4, 4));
  // The pointer taken before the clear sees the change, because it refers to the live buffer and
  // not to a copy.
  EXPECT_EQ(data[3 * CGBitmapContextGetBytesPerRow(c)], 0);
  CGImageRelease(image);
  CGContextRelease(c);
  CGRect r = CGRectIntersection(CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10));
  // Both rectangles cover 5 to 10 on each axis, which leaves a 5 x 5 overlap.
  EXPECT_TRUE(CGRectEqualToRect(r, CGRectMake(5, 5, 5, 5)));
  EXPECT_TRUE(CGRectIsEmpty(CGRectIntersection(CGRectMake(0, 0, 1, 1), CGRectMake(2, 2, 1, 1))));
}

}  // namespace
