// Drawing a window to an image with Cairo: each view draws its own look
// (frames, titles, texts, states), dimmed when disabled, nothing when hidden.
// Texts use fontconfig's DejaVu Sans, so pictures are the same everywhere.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "appkit_internal.h"

namespace appkit {

namespace {

// Turns a window's view tree into pixels. Both snapshot methods call Render, which paints a grey
// background and lets DrawTree walk down from the content view; at each visible view it sets the
// painter's origin and dimming, then calls the view's Draw, which works in local coordinates. The
// finished surface is written as a PNG or repacked by ImageOfSurface into a CGImage, a step the
// system icons share. In the other direction, ImagePixels and Painter::Image bring a CGImage into
// Cairo's pixel layout. Surfaces and contexts sit in unique_ptrs, so early returns release them
// too.
struct SurfaceDeleter {
  void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t *c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo and fontconfig keep their font caches for the life of the process;
// they are given back at exit, once fonts were used, so a leak check sees
// only real leaks.
void ReleaseFontCaches() {
  // Cairo goes first, because its cached font faces still hold fontconfig objects.
  cairo_debug_reset_static_data();
  FcFini();
}

void SelectFont(cairo_t *cr, const Font &font) {
  // A function-local static is initialised once, on the first call, so the exit handler is
  // registered a single time and only in a process that selects a font.
  static const bool registered = std::atexit(ReleaseFontCaches) == 0;
  (void)registered;
  cairo_select_font_face(cr, font.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font.size);
}

// A window's content drawn into a new surface.
Surface Render(const Window &window) {
  NSRect f = window.Frame();
  // Rounded to whole pixels and kept at 1 or more, so an empty frame still gives a usable surface:
  // 200.5 becomes 201, 0 becomes 1.
  int w = std::max(1, static_cast<int>(std::lround(f.size.width)));
  int h = std::max(1, static_cast<int>(std::lround(f.size.height)));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 0.93, 0.93, 0.93);
  cairo_paint(cr.get());
  Painter painter(cr.get());
  DrawTree(*window.ContentView(), painter, 0, 0, false);
  // Completes pending drawing before ImageOfSurface reads the pixel memory directly.
  cairo_surface_flush(surface.get());
  return surface;
}

// Release callback for the data provider in ImageOfSurface; delete[] has to match the new[] there.
void ReleaseBytes(void *, const void *data, size_t) { delete[] static_cast<const UInt8 *>(data); }

}  // namespace

// Measures on a 1x1 scratch surface, since Cairo needs a context to hold the font and nothing is
// drawn. The result is the advance, not the inked width, so trailing spaces count.
double Font::WidthOf(const std::string &utf8) const {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  Context cr(cairo_create(surface.get()));
  SelectFont(cr.get(), *this);
  cairo_text_extents_t e;
  cairo_text_extents(cr.get(), utf8.c_str(), &e);
  return e.x_advance;
}

// ---- Painter --------------------------------------------------------------------------

static double Dim(double gray, bool dimmed) { return dimmed ? gray + (1 - gray) * 0.55 : gray; }

void Painter::FillRect(NSRect r, double gray) {
  // Dim moves a value 55% of the way to white: 0 becomes 0.55, 0.45 becomes 0.7525 and 1 stays 1.
  double g = Dim(gray, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  cairo_rectangle(cr_, ox_ + r.origin.x, oy_ + r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr_);
}

void Painter::FillRectRGB(NSRect r, double red, double green, double blue) {
  // Each channel fades towards white on its own, for example 0.65 to 0.8425.
  cairo_set_source_rgb(cr_, Dim(red, dimmed_), Dim(green, dimmed_), Dim(blue, dimmed_));
  cairo_rectangle(cr_, ox_ + r.origin.x, oy_ + r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr_);
}

void Painter::StrokeRect(NSRect r, double gray, double width) {
  double g = Dim(gray, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  cairo_set_line_width(cr_, width);
  // Cairo centres a stroke on its path, so the half-pixel inset makes a line of width 1 fill whole
  // pixels instead of blurring over two. For a width of 100 the path runs from 0.5 to 99.5 and the
  // ink from 0 to 100, inside the rectangle.
  cairo_rectangle(cr_, ox_ + r.origin.x + 0.5, oy_ + r.origin.y + 0.5, r.size.width - 1, r.size.height - 1);
  cairo_stroke(cr_);
}

void Painter::StrokeCircle(double cx, double cy, double radius, double gray) {
  double g = Dim(gray, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  cairo_set_line_width(cr_, 1);
  // Text leaves a current point behind; without a new sub-path cairo_arc would join it to the
  // circle with a straight line, as from one matrix row's title to the next row's button.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, ox_ + cx, oy_ + cy, radius, 0, 2 * M_PI);
  cairo_stroke(cr_);
}

void Painter::FillCircle(double cx, double cy, double radius, double gray) {
  double g = Dim(gray, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, ox_ + cx, oy_ + cy, radius, 0, 2 * M_PI);
  cairo_fill(cr_);
}

void Painter::Line(double x0, double y0, double x1, double y1, double gray, double width) {
  double g = Dim(gray, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  cairo_set_line_width(cr_, width);
  cairo_move_to(cr_, ox_ + x0, oy_ + y0);
  cairo_line_to(cr_, ox_ + x1, oy_ + y1);
  cairo_stroke(cr_);
}

void Painter::Text(const std::string &utf8, double x, double y, double h, const Font &font) {
  if (utf8.empty()) return;
  SelectFont(cr_, font);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  double g = Dim(0.0, dimmed_);
  cairo_set_source_rgb(cr_, g, g, g);
  // Centres the font's ascent plus descent, not the ink of this string, so different texts share a
  // baseline. With h 22, ascent 12 and descent 4 the baseline is y + 3 + 12 = y + 15.
  double baseline = y + (h - (fe.ascent + fe.descent)) / 2 + fe.ascent;
  cairo_move_to(cr_, ox_ + x, oy_ + baseline);
  cairo_show_text(cr_, utf8.c_str());
}

// Draws the image into an RGBA bitmap of its own, whatever the source format, and returns one
// 0xRRGGBBAA word per pixel, row by row, with colours not multiplied by alpha. A null image or a
// context that cannot be created gives an empty vector.
std::vector<UInt32> ImagePixels(CGImageRef image) {
  std::vector<UInt32> out;
  if (!image) return out;
  size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef ctx = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(space);
  if (!ctx) return out;
  CGContextDrawImage(ctx, CGRectMake(0, 0, w, h), image);
  const UInt8 *bytes = static_cast<const UInt8 *>(CGBitmapContextGetData(ctx));
  // Rows may be padded, so the step between them is asked for, not taken as w * 4.
  size_t stride = CGBitmapContextGetBytesPerRow(ctx);
  out.resize(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const UInt8 *p = bytes + y * stride + x * 4;
      UInt32 r = p[0], g = p[1], b = p[2], a = p[3];
      // Undoes the premultiplication; adding a / 2 rounds to nearest. Red 64 at alpha 128 gives
      // (16320 + 64) / 128 = 128. Alpha 0 is left out to avoid dividing by zero, and 255 needs no
      // change.
      if (a && a != 255) r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
      out[y * w + x] = (r << 24) | (g << 16) | (b << 8) | a;
    }
  CGContextRelease(ctx);
  return out;
}

void Painter::Image(CGImageRef image, NSRect r) {
  if (!image) return;
  size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
  if (w == 0 || h == 0) return;
  std::vector<UInt32> pixels = ImagePixels(image);
  // Catches the empty vector from a failed ImagePixels before the loops index into it.
  if (pixels.size() != w * h) return;
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
  unsigned char *data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (size_t yy = 0; yy < h; ++yy) {
    uint32_t *row = reinterpret_cast<uint32_t *>(data + yy * stride);
    for (size_t xx = 0; xx < w; ++xx) {
      UInt32 p = pixels[yy * w + xx];
      uint32_t a = p & 0xFF, rr = (p >> 24) & 0xFF, gg = (p >> 16) & 0xFF, bb = (p >> 8) & 0xFF;
      // Cairo's ARGB32 wants premultiplied colours. Red 200 at alpha 128 becomes 25600 / 255 =
      // 100; rounding down keeps each colour at or below its alpha.
      rr = rr * a / 255, gg = gg * a / 255, bb = bb * a / 255;
      row[xx] = (a << 24) | (rr << 16) | (gg << 8) | bb;
    }
  }
  // Tells Cairo that the pixels were changed without its calls, so it does not use stale contents.
  cairo_surface_mark_dirty(s.get());
  cairo_save(cr_);
  cairo_translate(cr_, ox_ + r.origin.x, oy_ + r.origin.y);
  // Stretches the image to fill r, each axis on its own: 32 pixels into a width of 18 scale by
  // 0.5625. The save and restore around it keep this transform off later shapes.
  cairo_scale(cr_, r.size.width / w, r.size.height / h);
  cairo_set_source_surface(cr_, s.get(), 0, 0);
  // Dim cannot reach image pixels, so a dimmed image is blended instead; over white, 45% opacity
  // gives the same values as Dim.
  cairo_paint_with_alpha(cr_, dimmed_ ? 0.45 : 1.0);
  cairo_restore(cr_);
}

// Here x and y are the parent's origin in window coordinates. A hidden view ends the walk for its
// whole subtree, and dimming is inherited, so views inside a disabled control are dimmed even if
// they are enabled themselves.
void DrawTree(const View &view, Painter &painter, double x, double y, bool dimmed) {
  if (view.IsHidden()) return;
  NSRect f = view.Frame();
  double vx = x + f.origin.x, vy = y + f.origin.y;
  const Control *c = dynamic_cast<const Control *>(&view);
  bool dim = dimmed || (c && !c->IsEnabled());
  cairo_save(painter.cr());
  // Origin and dimming live in the painter, so cairo_restore does not bring them back. That works
  // because each visible view sets both before its own Draw, and a parent draws before its
  // children.
  painter.SetOrigin(vx, vy);
  painter.SetDimmed(dim);
  view.Draw(painter);
  cairo_restore(painter.cr());
  // Children come after their parent and so lie on top of it; later siblings cover earlier ones.
  for (const auto &child : view.Subviews()) DrawTree(*child, painter, vx, vy, dim);
}

// ---- Each view's look (in its own coordinates) ------------------------------------------

void View::Draw(Painter &) const {}

void Button::Draw(Painter &p) const {
  NSRect f = Frame();
  double h = f.size.height;
  switch (type_) {
    case ButtonType::kPush: {
      // The button that answers Return gets a darker face.
      p.FillRect(NSMakeRect(0, 0, f.size.width, h), keyEquivalent_ == "\r" ? 0.72 : 0.98);
      p.StrokeRect(NSMakeRect(0, 0, f.size.width, h), 0.45);
      double tw = GetFont().WidthOf(title_);
      if (image_) p.Image(image_, NSMakeRect(2, 2, h - 4, h - 4));
      // Centres the title but never starts left of 4: in a width of 100, a title 40 wide starts at
      // 30 and one 110 wide at 4.
      p.Text(title_, std::max(4.0, (f.size.width - tw) / 2), 0, h, GetFont());
      break;
    }
    case ButtonType::kHelp:
      p.FillCircle(h / 2, h / 2, h / 2 - 1, 0.98);
      p.StrokeCircle(h / 2, h / 2, h / 2 - 1, 0.45);
      p.Text("?", h / 2 - 4, 0, h, GetFont());
      break;
    case ButtonType::kSwitch: {
      double s = std::min(14.0, h);
      double top = (h - s) / 2;
      p.FillRect(NSMakeRect(0, top, s, s), 1.0);
      p.StrokeRect(NSMakeRect(0, top, s, s), 0.35);
      if (state_ == kStateOn) {
        // Two strokes form the tick. With h 18 the box has s 14 and top 2, and the tick runs (3,
        // 9), (6, 13), (12, 4).
        p.Line(3, top + s / 2, s / 2 - 1, top + s - 3, 0.0, 2);
        p.Line(s / 2 - 1, top + s - 3, s - 2, top + 2, 0.0, 2);
      } else if (state_ == kStateMixed) {
        p.Line(3, top + s / 2, s - 3, top + s / 2, 0.0, 2);
      }
      p.Text(title_, s + 5, 0, h, GetFont());
      break;
    }
    case ButtonType::kRadio: {
      double r = std::min(7.0, h / 2);
      p.FillCircle(r, h / 2, r, 1.0);
      p.StrokeCircle(r, h / 2, r, 0.35);
      if (state_ == kStateOn) p.FillCircle(r, h / 2, r / 2.2, 0.0);
      p.Text(title_, 2 * r + 5, 0, h, GetFont());
      break;
    }
  }
}

void Matrix::Draw(Painter &p) const {
  int n = NumberOfRows();
  // Also keeps the next line from dividing by zero.
  if (n == 0) return;
  double rowH = Frame().size.height / n;
  for (int i = 0; i < n; ++i) {
    double y = i * rowH, r = std::min(7.0, rowH / 2);
    // A disabled cell dims only its own row: the flag is put back after each one, and a matrix
    // that is already dimmed stays so throughout.
    bool wasDim = p.Dimmed();
    if (!cells_[i].enabled) p.SetDimmed(true);
    p.FillCircle(r, y + rowH / 2, r, 1.0);
    p.StrokeCircle(r, y + rowH / 2, r, 0.35);
    // A selected_ outside the row range simply marks no row.
    if (i == selected_) p.FillCircle(r, y + rowH / 2, r / 2.2, 0.0);
    p.Text(cells_[i].title, 2 * r + 5, y, rowH, GetFont());
    p.SetDimmed(wasDim);
  }
}

void PopUpButton::Draw(Painter &p) const {
  NSRect f = Frame();
  p.FillRect(NSMakeRect(0, 0, f.size.width, f.size.height), 0.98);
  p.StrokeRect(NSMakeRect(0, 0, f.size.width, f.size.height), 0.45);
  p.Text(TitleOfSelectedItem(), 6, 0, f.size.height, GetFont());
  // The double arrow at the right.
  double ax = f.size.width - 12, my = f.size.height / 2;
  // Upper chevron, then the lower one mirrored about the middle; in a width of 100 both tips are
  // at x 88.
  p.Line(ax - 3, my - 2, ax, my - 5, 0.2, 1.2);
  p.Line(ax, my - 5, ax + 3, my - 2, 0.2, 1.2);
  p.Line(ax - 3, my + 2, ax, my + 5, 0.2, 1.2);
  p.Line(ax, my + 5, ax + 3, my + 2, 0.2, 1.2);
}

void TextField::Draw(Painter &p) const {
  NSRect f = Frame();
  // A field that is neither editable nor bordered is drawn as a plain label: no background or
  // frame, and its text starts at 0 instead of 4.
  if (editable_ || bordered_) {
    p.FillRect(NSMakeRect(0, 0, f.size.width, f.size.height), 1.0);
    p.StrokeRect(NSMakeRect(0, 0, f.size.width, f.size.height), IsBeingEdited() ? 0.2 : 0.6);
  }
  std::string text = StringValue();
  if (text.empty() && !placeholder_.empty()) {
    bool wasDim = p.Dimmed();
    // The placeholder borrows the disabled look to stand apart from real text, then the former
    // flag returns.
    p.SetDimmed(true);
    // Capping the height at 22 keeps the text on the top line of a tall field instead of in its
    // middle.
    p.Text(placeholder_, 4, 0, std::min(f.size.height, 22.0), GetFont());
    p.SetDimmed(wasDim);
  } else {
    std::string shown = ShownText(text);
    p.Text(shown, editable_ || bordered_ ? 4 : 0, 0, std::min(f.size.height, 22.0), GetFont());
    // Wiped only after drawing, as Text reads it; the same goes for the secure field's value
    // below, which ShownText needs first.
    WipeString(&shown);
  }
  if (IsSecure()) WipeString(&text);
}

void ImageView::Draw(Painter &p) const {
  NSRect f = Frame();
  p.Image(image_, NSMakeRect(0, 0, f.size.width, f.size.height));
}

void Box::Draw(Painter &p) const {
  NSRect f = Frame();
  // The frame starts 8 down, so its top edge runs through the middle of the 16-high title band.
  p.StrokeRect(NSMakeRect(0, 8, f.size.width, f.size.height - 8), 0.65);
  if (!title_.empty()) {
    double tw = GetFont().WidthOf(title_);
    // Covers the frame line behind the title with the grey that Render uses as background, leaving
    // 4 on either side of the text.
    p.FillRect(NSMakeRect(8, 0, tw + 8, 16), 0.93);
    p.Text(title_, 12, 0, 16, GetFont());
  }
}

void TableView::Draw(Painter &p) const {
  NSRect f = Frame();
  p.FillRect(NSMakeRect(0, 0, f.size.width, f.size.height), 1.0);
  p.StrokeRect(NSMakeRect(0, 0, f.size.width, f.size.height), 0.6);
  const double rowH = 18;
  TableView *self = const_cast<TableView *>(this);
  const OutlineView *outline = dynamic_cast<const OutlineView *>(this);
  // Draws whole rows only, starting from row 0: a height of 100 shows at most 5, as a sixth would
  // end at 108.
  for (int row = 0; row < NumberOfRows() && (row + 1) * rowH <= f.size.height; ++row) {
    if (row == selected_) p.FillRectRGB(NSMakeRect(1, row * rowH, f.size.width - 2, rowH), 0.65, 0.78, 0.95);
    double x = 4;
    for (size_t col = 0; col < columns_.size(); ++col) {
      // Only an outline's first column is indented, 14 per level, so level 2 starts at 4 + 28 =
      // 32. The indent is not added to x, which keeps later columns aligned.
      double indent = (outline && col == 0) ? 14.0 * outline->LevelForRow(row) : 0;
      p.Text(self->CellText(static_cast<int>(col), row), x + indent, row * rowH, rowH, GetFont());
      x += columns_[col].width;
    }
  }
}

// ---- Snapshots ---------------------------------------------------------------------------

namespace {

// The surface's pixels as a new RGBA image.
CGImageRef ImageOfSurface(cairo_surface_t *surface) {
  int w = cairo_image_surface_get_width(surface);
  int h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  // The cast comes first so that the product is computed in size_t and not in int.
  size_t size = static_cast<size_t>(w) * h * 4;
  UInt8 *bytes = new UInt8[size];
  for (int y = 0; y < h; ++y) {
    const uint32_t *row = reinterpret_cast<const uint32_t *>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      UInt8 *out = bytes + (static_cast<size_t>(y) * w + x) * 4;
      // A Cairo pixel is a native-endian 0xAARRGGBB word, so shifts work on any byte order:
      // 0x80402010 becomes the bytes 40 20 10 80. Colours stay premultiplied, as the alpha setting
      // passed to CGImageCreate says.
      out[0] = (p >> 16) & 0xFF, out[1] = (p >> 8) & 0xFF, out[2] = p & 0xFF, out[3] = (p >> 24) & 0xFF;
    }
  }
  // The provider takes over the buffer and frees it through ReleaseBytes once its last reference
  // is gone.
  CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, size, ReleaseBytes);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGImageRef image = CGImageCreate(w, h, 8, 32, static_cast<size_t>(w) * 4, space, kCGImageAlphaPremultipliedLast,
                                   provider, nullptr, false, kCGRenderingIntentDefault);
  // These drop only the local references; the image keeps what it needs.
  CGColorSpaceRelease(space);
  CGDataProviderRelease(provider);
  return image;
}

}  // namespace

// The image has its own copy of the pixels, so it outlives the surface. The caller owns it and
// must release it.
CGImageRef Window::CreateSnapshot() const {
  Surface surface = Render(*this);
  return ImageOfSurface(surface.get());
}

namespace {
// Packs four characters with the first in the highest byte: "note" gives 0x6E6F7465. The array
// type of 5 admits four characters plus the terminator, so a literal of another length does not
// compile.
constexpr OSType FourCC(const char (&c)[5]) {
  return (OSType(UInt8(c[0])) << 24) | (OSType(UInt8(c[1])) << 16) | (OSType(UInt8(c[2])) << 8) | OSType(UInt8(c[3]));
}
}  // namespace

// Returns an image that the caller must release, or null for a type other than these three. Areas
// left unpainted stay transparent, as a new ARGB32 surface starts out clear.
CGImageRef CreateSystemIconImage(OSType type) {
  const bool caution = type == FourCC("caut");
  const bool note = type == FourCC("note");
  const bool stop = type == FourCC("stop");
  if (!caution && !note && !stop) return nullptr;
  const int size = 32;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  Context cr(cairo_create(surface.get()));
  cairo_t *c = cr.get();
  if (caution) {
    // A yellow triangle with an exclamation mark.
    cairo_move_to(c, 16, 2), cairo_line_to(c, 30, 29), cairo_line_to(c, 2, 29), cairo_close_path(c);
    cairo_set_source_rgb(c, 0.98, 0.80, 0.10);
    // Keeps the triangle's path so that the stroke below can outline it.
    cairo_fill_preserve(c);
    cairo_set_source_rgb(c, 0.35, 0.25, 0.0);
    cairo_set_line_width(c, 1.5);
    cairo_stroke(c);
    cairo_rectangle(c, 14.5, 10, 3, 11), cairo_rectangle(c, 14.5, 23, 3, 3);
    cairo_set_source_rgb(c, 0.1, 0.1, 0.1);
    cairo_fill(c);
  } else {
    cairo_arc(c, 16, 16, 14, 0, 2 * M_PI);
    if (stop) cairo_set_source_rgb(c, 0.85, 0.15, 0.12);
    else cairo_set_source_rgb(c, 0.20, 0.45, 0.85);
    cairo_fill(c);
    cairo_set_source_rgb(c, 1, 1, 1);
    // White bar for stop; for note, a stem and a dot that form an "i".
    if (stop) cairo_rectangle(c, 8, 14, 16, 4);
    else cairo_rectangle(c, 14.5, 13, 3, 11), cairo_rectangle(c, 14.5, 8, 3, 3);
    cairo_fill(c);
  }
  cairo_surface_flush(surface.get());
  return ImageOfSurface(surface.get());
}

bool Window::WriteSnapshotPNG(const std::string &path) const {
  Surface surface = Render(*this);
  // Gives false when the file cannot be written, for example because its directory does not exist.
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace appkit
