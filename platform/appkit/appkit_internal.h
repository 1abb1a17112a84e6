// Internals of the Cocoa-like layer shared by its sources.
#pragma once

#include <cairo.h>

#include <string>

#include "appkit.h"

namespace appkit {

// What the views draw with: a Cairo context on the window's image, with the
// current view's origin (window coordinates, top-left) and its enabled look.
class Painter {
 public:
  explicit Painter(cairo_t *cr) : cr_(cr) {}
  cairo_t *cr() const { return cr_; }
  void SetOrigin(double x, double y) { ox_ = x, oy_ = y; }
  void SetDimmed(bool dimmed) { dimmed_ = dimmed; }
  bool Dimmed() const { return dimmed_; }

  // Rectangles and circles in the view's coordinates.
  void FillRect(NSRect r, double gray);
  void FillRectRGB(NSRect r, double red, double green, double blue);
  void StrokeRect(NSRect r, double gray, double width = 1);
  void StrokeCircle(double cx, double cy, double radius, double gray);
  void FillCircle(double cx, double cy, double radius, double gray);
  void Line(double x0, double y0, double x1, double y1, double gray, double width = 1.5);
  // Text with its baseline placed so that the text is centred in height h at y.
  void Text(const std::string &utf8, double x, double y, double h, const Font &font);
  void Image(CGImageRef image, NSRect r);

 private:
  cairo_t *cr_;
  double ox_ = 0, oy_ = 0;
  bool dimmed_ = false;
};

void DrawTree(const View &view, Painter &painter, double x, double y, bool dimmed);

}  // namespace appkit
