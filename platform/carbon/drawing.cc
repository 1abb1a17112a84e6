// Drawing a window to an image: every shown control in its own look (frames,
// boxes, tabs, titles, texts, pop-ups, check boxes and radio buttons with
// their state, dimmed when disabled or inactive, nothing when hidden), its
// content icon or picture, and whatever its draw handler or user-pane draw
// procedure draws. Texts use fontconfig's DejaVu Sans through Cairo, so the
// pictures are the same on every machine.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "carbon_internal.h"
#include "cf_ref.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tcarbon {
namespace {

// Turns a window's control tree into pixels. TessaroCreateWindowContext makes a bitmap context,
// paints the background and starts DrawTree, which offers a control to DrawCustom first and calls
// DrawLook when no handler took the draw event, then goes on to the children. DrawLook and its
// helpers paint through a Painter in window coordinates with a top-left origin, while handlers get
// the context's own bottom-left matrix. Two globals name the drawing in progress, so
// QDBeginCGContext has a context to give just during that walk. The image and PNG functions own
// the context for one call.
const char *const kFontFamily = "DejaVu Sans";

// Fontconfig and Cairo keep what they load for the faces until the process
// ends; loading both faces once up front keeps the leak checker of the
// sanitizer build from counting those caches in every test that draws.
void LoadFaces() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
#if defined(__SANITIZE_ADDRESS__)
  // Must be paired with the enable call below, or later real leaks on this thread would go
  // unreported.
  __lsan_disable();
#endif
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t *cr = cairo_create(s);
  for (cairo_font_weight_t weight : {CAIRO_FONT_WEIGHT_NORMAL, CAIRO_FONT_WEIGHT_BOLD}) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, weight);
    // Covers the sizes FontSize falls back to (9, 10 and 12). A size set explicitly in a control's
    // font style may lie outside this list and is then loaded when first drawn.
    for (double size : {9.0, 10.0, 11.0, 12.0, 13.0}) {
      cairo_set_font_size(cr, size);
      cairo_move_to(cr, 0, 8);
      cairo_show_text(cr, "Ag");
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

// The window being drawn and its context, for QDBeginCGContext.
Window *g_drawing_window = nullptr;
// Borrowed, not retained. Set and restored together with g_drawing_window, so the pair describes
// the same drawing.
CGContextRef g_drawing_context = nullptr;

// A thin layer over a borrowed cairo_t. Colour, line width and font stay set in the context
// between calls, so a caller sets what it needs before it strokes, measures or shows text.
struct Painter {
  cairo_t *cr;
  bool dimmed = false;

  // Moves a colour component 55% of the way to white: 0.1 becomes 0.1 + 0.9 * 0.55 = 0.595, while
  // 1.0 stays 1.0. Everything painted through Colour and Gray is dimmed here; images bypass it and
  // are faded in Picture.
  double Dim(double v) const { return dimmed ? v + (1 - v) * 0.55 : v; }
  void Colour(double r, double g, double b) { cairo_set_source_rgb(cr, Dim(r), Dim(g), Dim(b)); }
  void Gray(double g) { Colour(g, g, g); }
  void Rect(double x, double y, double w, double h) { cairo_rectangle(cr, x, y, w, h); }
  void Fill(double x, double y, double w, double h, double gray) {
    Gray(gray);
    Rect(x, y, w, h);
    cairo_fill(cr);
  }
  // The half-unit inset puts a line of width 1 exactly on whole pixels. With x = 10 and w = 20 the
  // path runs from 10.5 to 29.5 and covers pixels 10 to 29, inside the rectangle.
  void Frame(double x, double y, double w, double h, double gray, double width = 1) {
    Gray(gray);
    cairo_set_line_width(cr, width);
    Rect(x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  }
  // Builds the path and leaves filling or stroking to the caller. The new sub-path keeps Cairo
  // from joining an earlier current point to the first arc; Cairo itself adds the straight sides
  // between the four arcs.
  void RoundRect(double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  void Font(double size, bool bold = false) {
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
  }
  // Measures with the font selected last, so Font has to come first. The advance, unlike the ink
  // width, counts trailing spaces.
  double Width(const std::string &s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
  }
  // Text with its baseline at y, clipped to the rectangle x .. x + w.
  void Text(const std::string &s, double x, double y, double w, double gray = 0.1) {
    if (s.empty() || w <= 0) return;
    // A Cairo clip can shrink but not grow, so the save and restore pair is what lifts it again.
    // The clip reaches 40 above and below the baseline, so at ordinary sizes just the left and
    // right sides cut the text.
    cairo_save(cr);
    cairo_rectangle(cr, x, y - 40, w, 80);
    cairo_clip(cr);
    Gray(gray);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
  }
  // Word-wrapped text from the top of the rectangle.
  void Paragraph(const std::string &s, double x, double y, double w, double h, double size, bool centred = false) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    // The test is <= so that the last word is handled when no separator follows it. An empty
    // string passes once, adds nothing and gives no lines.
    while (i <= s.size()) {
      size_t j = s.find_first_of(" \n", i);
      if (j == std::string::npos) j = s.size();
      std::string word = s.substr(i, j - i);
      std::string tried = line.empty() ? word : line + " " + word;
      // Greedy wrapping: a word goes on the current line as long as the whole still fits. A word
      // wider than w by itself is not split; it gets its own line and Text clips it.
      if (!line.empty() && Width(tried) > w) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      // A newline ends the line even when it is empty, so "a\n\nb" gives three lines and the blank
      // one keeps its height.
      if (j < s.size() && s[j] == '\n') {
        lines.push_back(line);
        line.clear();
      }
      i = j + 1;
    }
    if (!line.empty()) lines.push_back(line);
    double lh = std::ceil(size * 1.25);
    double baseline = y + size;
    for (const std::string &l : lines) {
      // Stops at the first line whose top lies below the rectangle. A line that starts inside is
      // drawn whole, even if it reaches past the bottom.
      if (baseline - size > y + h) break;
      double lx = centred ? x + std::max(0.0, (w - Width(l)) / 2) : x;
      Text(l, lx, baseline, w);
      baseline += lh;
    }
  }
};

// An explicit positive size wins over the size implied by a system font constant, and 12 is the
// answer when neither applies. A stored record shorter than the struct counts as absent.
double FontSize(Control *c) {
  auto it = c->data.find(kControlFontStyleTag);
  if (it == c->data.end() || it->second.size() < sizeof(ControlFontStyleRec)) return 12;
  ControlFontStyleRec style;
  // Copied out because the stored value is a plain byte buffer with no promise of alignment for
  // the struct.
  std::memcpy(&style, it->second.data(), sizeof style);
  if ((style.flags & kControlUseSizeMask) && style.size > 0) return style.size;
  if (style.flags & kControlUseFontMask) {
    switch (style.font) {
      case kControlFontSmallSystemFont:
      case kControlFontSmallBoldSystemFont: return 10;
      case kControlFontMiniSystemFont: return 9;
      default: break;
    }
  }
  return 12;
}

// Bold comes either from the small bold system font or from bit 1 of the style face, and each
// counts just when its flag says the field is in use.
bool Bold(Control *c) {
  auto it = c->data.find(kControlFontStyleTag);
  if (it == c->data.end() || it->second.size() < sizeof(ControlFontStyleRec)) return false;
  ControlFontStyleRec style;
  std::memcpy(&style, it->second.data(), sizeof style);
  return ((style.flags & kControlUseFontMask) && style.font == kControlFontSmallBoldSystemFont) ||
         ((style.flags & kControlUseFaceMask) && (style.style & 1));
}

// The image of a control's content (icon or CGImage), borrowed; NULL for none.
CGImageRef ContentImage(const ControlButtonContentInfo &content) {
  // The content type is tested before the union is read, because the same storage holds an icon or
  // an image depending on it.
  if (content.contentType == kControlContentIconRef && content.u.iconRef)
    return TessaroIconRefGetImage(content.u.iconRef);
  if (content.contentType == kControlContentCGImageRef) return content.u.imageRef;
  return nullptr;
}

// Draws an image into a rectangle of window coordinates (top-left origin).
void Picture(Painter &p, CGImageRef image, double x, double y, double w, double h) {
  if (!image || w <= 0 || h <= 0) return;
  size_t iw = CGImageGetWidth(image), ih = CGImageGetHeight(image);
  if (!iw || !ih) return;
  // This surface belongs to the function and is destroyed at the end; the image stays the
  // caller's.
  auto *s = static_cast<cairo_surface_t *>(TessaroImageCreateCairoSurface(image));
  if (!s) return;
  cairo_save(p.cr);
  cairo_rectangle(p.cr, x, y, w, h);
  cairo_clip(p.cr);
  cairo_translate(p.cr, x, y);
  // Stretches the image to the rectangle without keeping its proportions: 32 pixels into a width
  // of 16 scales by 0.5. The translation comes first so that x and y are not scaled too.
  cairo_scale(p.cr, w / double(iw), h / double(ih));
  cairo_set_source_surface(p.cr, s, 0, 0);
  // Dim works on colours and can't reach an image's pixels, so a dimmed image is faded with alpha
  // instead.
  cairo_paint_with_alpha(p.cr, p.dimmed ? 0.45 : 1.0);
  cairo_restore(p.cr);
  cairo_surface_destroy(s);
}

// Value 0 leaves the box empty, 2 draws a dash and any other value draws a tick. At size 12 the
// tick runs from (2.5, 6) through (5.5, 9) to (9.5, 2.5) within the box.
void CheckMark(Painter &p, double x, double y, double size, SInt32 value) {
  p.Fill(x, y, size, size, 1.0);
  p.Frame(x, y, size, size, 0.35);
  if (value == 0) return;
  p.Gray(0.05);
  cairo_set_line_width(p.cr, 2);
  if (value == 2) {  // mixed
    cairo_move_to(p.cr, x + 3, y + size / 2);
    cairo_line_to(p.cr, x + size - 3, y + size / 2);
  } else {
    cairo_move_to(p.cr, x + 2.5, y + size / 2);
    cairo_line_to(p.cr, x + size / 2 - 0.5, y + size - 3);
    cairo_line_to(p.cr, x + size - 2.5, y + 2.5);
  }
  cairo_stroke(p.cr);
}

// The path is kept after the fill so that the same circle can be stroked. Its radius is half a
// unit short to keep the outline within size. Any non-zero value shows the dot, including the 2
// that CheckMark draws as mixed.
void RadioMark(Painter &p, double x, double y, double size, SInt32 value) {
  p.Gray(1.0);
  cairo_arc(p.cr, x + size / 2, y + size / 2, size / 2 - 0.5, 0, 2 * M_PI);
  cairo_fill_preserve(p.cr);
  p.Gray(0.35);
  cairo_set_line_width(p.cr, 1);
  cairo_stroke(p.cr);
  if (!value) return;
  p.Gray(0.05);
  cairo_arc(p.cr, x + size / 2, y + size / 2, size / 4, 0, 2 * M_PI);
  cairo_fill(p.cr);
}

// Items count from 1, so a pop-up value of 0, a missing menu or a failed lookup gives an empty
// string, which Text then skips. The copied CFString is owned here and released after conversion.
std::string MenuItemText(MenuRef menu, SInt32 item) {
  CFStringRef s = nullptr;
  if (!menu || item < 1 || CopyMenuItemTextAsCFString(menu, MenuItemIndex(item), &s) != noErr) return {};
  std::string text = tessaro::ToUTF8(s);
  if (s) CFRelease(s);
  return text;
}

// The keyboard focus has a blue ring; other fields a gray frame.
void FocusFrame(Painter &p, Control *c, double x, double y, double w, double h, double gray) {
  if (c->owner && c->owner->focus == c) {
    p.Colour(0.35, 0.55, 0.95);
    cairo_set_line_width(p.cr, 2);
    // A line of width 2 centred one unit inside the edge covers the outer two units, so the ring
    // stays within the control's bounds.
    p.Rect(x + 1, y + 1, w - 2, h - 2);
    cairo_stroke(p.cr);
  } else {
    p.Frame(x, y, w, h, gray);
  }
}

// Paints the background, the header, then the rows in view cell by cell, and the frame last.
// Header and rows start from the same scrolled x, which keeps titles above their columns.
void DrawBrowser(Painter &p, Control *c, double x, double y, double w, double h) {
  p.Fill(x, y, w, h, 1.0);
  BrowserLook look = BrowserLookOf(c);
  double size = FontSize(c);
  p.Font(size);
  cairo_save(p.cr);
  // Keeps scrolled content off the one-unit border that FocusFrame draws later.
  cairo_rectangle(p.cr, x + 1, y + 1, w - 2, h - 2);
  cairo_clip(p.cr);
  double cx = x + 1 - double(look.left);
  if (look.header_height > 0) {
    p.Fill(x, y, w, look.header_height, 0.9);
    double hx = cx;
    for (const BrowserColumnLook &col : look.columns) {
      p.Text(col.title, hx + 4, y + look.header_height - 4, col.width - 6, 0.2);
      p.Fill(hx + col.width - 1, y, 1, look.header_height, 0.7);
      hx += col.width;
    }
  }
  // The top of row 0 after scrolling. With y = 0, a header of 16, a scroll of 40 and rows of 20,
  // it is -24; rows 0 and 1 end at or above 16 and are skipped, and row 2 starts right below the
  // header.
  double top = y + look.header_height - double(look.top);
  for (const BrowserRowLook &row : look.rows) {
    double ry = top;
    // Advanced before the visibility test, so a skipped row still takes up its height.
    top += look.row_height;
    // Skipping here also means that BrowserCellOf is not asked for cells of rows out of view.
    if (ry + look.row_height <= y + look.header_height || ry >= y + h) continue;
    if (row.selected) {
      p.Colour(0.22, 0.45, 0.85);
      p.Rect(x + 1, ry, w - 2, look.row_height);
      cairo_fill(p.cr);
    }
    double text_gray = row.selected ? 1.0 : 0.1;
    double colx = cx;
    for (const BrowserColumnLook &col : look.columns) {
      double indent = 4;
      if (col.property == look.disclosure) {
        // A row at depth 2 puts its triangle at 4 + 28 = 32 and its content at 44. The 12 for the
        // triangle is added below for rows without one too, so siblings line up.
        indent += 14.0 * row.depth;
        if (row.container) {
          p.Gray(text_gray == 1.0 ? 1.0 : 0.35);
          double tx = colx + indent, ty = ry + look.row_height / 2;
          // An open container has a triangle pointing down, a closed one a triangle pointing
          // right.
          if (row.open) {
            cairo_move_to(p.cr, tx, ty - 3);
            cairo_line_to(p.cr, tx + 8, ty - 3);
            cairo_line_to(p.cr, tx + 4, ty + 3);
          } else {
            cairo_move_to(p.cr, tx + 1, ty - 4);
            cairo_line_to(p.cr, tx + 7, ty);
            cairo_line_to(p.cr, tx + 1, ty + 4);
          }
          cairo_close_path(p.cr);
          cairo_fill(p.cr);
        }
        indent += 12;
      }
      // Each cell is asked as it is drawn.
      BrowserCellLook cell = BrowserCellOf(c, row.item, col.property);
      // The pen position within the cell. Check box and icon each push it right, and the text gets
      // what is left of the column; when nothing is left, Text draws nothing.
      double at = colx + indent;
      if (cell.checkbox) {
        CheckMark(p, at, ry + (look.row_height - 12) / 2, 12, cell.button);
        at += 16;
      }
      if (cell.icon) {
        Picture(p, TessaroIconRefGetImage(cell.icon), at, ry + 1, look.row_height - 2, look.row_height - 2);
        at += look.row_height + 2;
        // The cell look hands over a reference to its icon, so it is released here, after Picture
        // has used the image borrowed from it.
        ReleaseIconRef(cell.icon);
      }
      p.Text(cell.text, at, ry + look.row_height - (look.row_height - size) / 2 - 2,
             colx + col.width - at - 2, text_gray);
      colx += col.width;
    }
  }
  cairo_restore(p.cr);
  // Drawn after the restore, because the clip above excludes the border it paints.
  FocusFrame(p, c, x, y, w, h, 0.5);
}

// Tabs are laid out twice with the same widths: once to find the total for centring, once to draw.
// The font must therefore stay the same between the two loops.
void DrawTabs(Painter &p, Control *c, double x, double y, double w, double h) {
  double size = FontSize(c);
  p.Font(size);
  std::vector<std::string> names = TabNames(c);
  p.Gray(0.6);
  cairo_set_line_width(p.cr, 1);
  // The pane's frame starts halfway down the tabs, which are 22 high, so the tabs drawn later
  // cover its top line.
  p.Rect(x + 0.5, y + 11.5, w - 1, h - 12);
  cairo_stroke(p.cr);
  double total = 0;
  for (const std::string &n : names) total += p.Width(n) + 20;
  // Tabs that are wider than the control together start at its left edge rather than at a negative
  // offset.
  double tx = x + std::max(0.0, (w - total) / 2);
  for (size_t i = 0; i < names.size(); ++i) {
    double tw = p.Width(names[i]) + 20;
    // The control's value counts tabs from 1, the vector from 0.
    bool selected = c->value == SInt32(i + 1);
    p.RoundRect(tx, y, tw, 22, 5);
    if (selected) p.Colour(0.35, 0.55, 0.95);
    else p.Gray(0.97);
    cairo_fill_preserve(p.cr);
    p.Gray(0.5);
    cairo_stroke(p.cr);
    bool enabled = TabEnabled(c, SInt32(i + 1));
    // White text on the selected tab takes precedence over the paler gray of a disabled one.
    p.Text(names[i], tx + 10, y + 11 + size / 2 - 1, tw - 12, selected ? 1.0 : (enabled ? 0.1 : 0.6));
    tx += tw;
  }
}

// A control's own look, in window coordinates.
void DrawLook(Painter &p, Control *c) {
  double x = c->bounds.left, y = c->bounds.top;
  double w = c->bounds.right - c->bounds.left, h = c->bounds.bottom - c->bounds.top;
  // A control with empty or inverted bounds draws nothing, so the cases below can rely on a
  // positive width and height.
  if (w <= 0 || h <= 0) return;
  double size = FontSize(c);
  p.Font(size, Bold(c));
  std::string title = tessaro::ToUTF8(c->title);
  // For h = 20 and size 12 this is y + 14.
  double mid = y + h / 2 + size / 2 - 2;  // baseline of one centred line
  switch (c->kind) {
    case kControlKindPushButton:
    case kControlKindBevelButton:
    case kControlKindRoundButton: {
      bool is_default = c->owner && c->owner->default_button == c;
      double r = c->kind == kControlKindRoundButton ? std::min(w, h) / 2 : 5;
      p.RoundRect(x + 0.5, y + 0.5, w - 1, h - 1, r);
      // The default button's blue replaces both grays, so its pressed state does not show in the
      // fill.
      if (is_default) p.Colour(0.45, 0.65, 0.98);
      else p.Gray(c->hilite ? 0.75 : 0.98);
      cairo_fill_preserve(p.cr);
      p.Gray(0.45);
      cairo_set_line_width(p.cr, 1);
      cairo_stroke(p.cr);
      if (CGImageRef image = ContentImage(c->content)) {
        // Leaves at least 3 units around the image. In a button too small for that, s is not
        // positive and Picture returns at once.
        double s = std::min(w, h) - 6;
        Picture(p, image, x + (w - s) / 2, y + (h - s) / 2, s, s);
      }
      // A round button without a title is the help button.
      const std::string shown = c->kind == kControlKindRoundButton && title.empty() ? std::string(1, '?') : title;
      double tw = p.Width(shown);
      p.Text(shown, x + std::max(2.0, (w - tw) / 2), mid, w - 4, is_default ? 1.0 : 0.1);
      break;
    }
    case kControlKindCheckBox:
      CheckMark(p, x + 1, y + (h - 12) / 2, 12, c->value);
      p.Text(title, x + 18, mid, w - 18);
      break;
    case kControlKindRadioButton:
      RadioMark(p, x + 1, y + (h - 12) / 2, 12, c->value);
      p.Text(title, x + 18, mid, w - 18);
      break;
    case kControlKindGroupBox:
    case kControlKindCheckGroupBox:
    case kControlKindPopupGroupBox: {
      // With a title the frame starts at half the title's height, so the title sits on the top
      // line.
      double top = title.empty() ? y : y + size / 2;
      p.Frame(x, top, w, h - (top - y), 0.65);
      if (title.empty()) break;
      double tx = x + 8;
      double tw = p.Width(title) + 6;
      if (c->kind == kControlKindCheckGroupBox) tw += 16;
      // Blanks the frame line behind the title. The 0.93 repeats the background gray painted in
      // TessaroCreateWindowContext, so the two have to change together.
      p.Fill(tx - 3, y, tw, size + 2, 0.93);
      if (c->kind == kControlKindCheckGroupBox) {
        CheckMark(p, tx, y + 1, size, c->value);
        tx += 16;
      }
      p.Text(title, tx, y + size, w - 16);
      break;
    }
    case kControlKindTabs:
      DrawTabs(p, c, x, y, w, h);
      break;
    case kControlKindStaticText:
      p.Paragraph(tessaro::ToUTF8(c->text), x, y, w, h, size);
      break;
    case kControlKindEditText:
    case kControlKindEditUnicodeText: {
      p.Fill(x, y, w, h, 1.0);
      FocusFrame(p, c, x, y, w, h, 0.55);
      std::string text = tessaro::ToUTF8(c->text);
      // Replaced before drawing so that the real characters are not painted. There is one star for
      // each UTF-16 unit of the text.
      if (c->password) text.assign(size_t(CFStringGetLength(c->text)), '*');
      p.Text(text, x + 3, mid, w - 6);
      break;
    }
    case kControlKindPopupButton: {
      // The title takes the left part and the button the rest. If the title uses up the whole
      // width, the button is left out.
      double bx = x;
      if (!title.empty()) {
        double tw = p.Width(title) + 6;
        p.Text(title, x, mid, tw);
        bx += tw;
      }
      double bw = x + w - bx;
      if (bw <= 0) break;
      p.RoundRect(bx + 0.5, y + 0.5, bw - 1, h - 1, 5);
      p.Gray(0.98);
      cairo_fill_preserve(p.cr);
      p.Gray(0.45);
      cairo_set_line_width(p.cr, 1);
      cairo_stroke(p.cr);
      // Of the 28 units held back, 8 are the left margin and 20 keep the text off the arrows.
      p.Text(MenuItemText(c->menu, c->value), bx + 8, mid, bw - 28);
      double ax = bx + bw - 14, ay = y + h / 2;
      p.Gray(0.25);
      cairo_move_to(p.cr, ax - 4, ay - 2);
      cairo_line_to(p.cr, ax + 4, ay - 2);
      cairo_line_to(p.cr, ax, ay - 7);
      cairo_close_path(p.cr);
      cairo_move_to(p.cr, ax - 4, ay + 2);
      cairo_line_to(p.cr, ax + 4, ay + 2);
      cairo_line_to(p.cr, ax, ay + 7);
      cairo_close_path(p.cr);
      cairo_fill(p.cr);
      break;
    }
    case kControlKindLittleArrows: {
      p.RoundRect(x + 0.5, y + 0.5, w - 1, h - 1, 3);
      p.Gray(0.97);
      cairo_fill_preserve(p.cr);
      p.Gray(0.45);
      cairo_stroke(p.cr);
      // The divider between the upper and lower arrow.
      p.Fill(x + 2, y + h / 2, w - 4, 1, 0.6);
      double cx = x + w / 2;
      p.Gray(0.25);
      cairo_move_to(p.cr, cx - 3, y + h / 2 - 3);
      cairo_line_to(p.cr, cx + 3, y + h / 2 - 3);
      cairo_line_to(p.cr, cx, y + 3);
      cairo_close_path(p.cr);
      cairo_move_to(p.cr, cx - 3, y + h / 2 + 3);
      cairo_line_to(p.cr, cx + 3, y + h / 2 + 3);
      cairo_line_to(p.cr, cx, y + h - 3);
      cairo_close_path(p.cr);
      cairo_fill(p.cr);
      break;
    }
    case kControlKindSeparator:
      // The longer side decides whether the line is horizontal or vertical; a square counts as
      // horizontal.
      if (w >= h) p.Fill(x, y + h / 2, w, 1, 0.6);
      else p.Fill(x + w / 2, y, 1, h, 0.6);
      break;
    case kControlKindProgressBar: {
      p.Fill(x, y, w, h, 0.85);
      double range = double(c->maximum - c->minimum);
      // An empty or inverted range counts as no progress, which avoids dividing by zero. With
      // minimum 0, maximum 200 and value 50 the part is 0.25. The clamp below handles values
      // outside the range.
      double part = range > 0 ? double(c->value - c->minimum) / range : 0;
      p.Colour(0.3, 0.5, 0.9);
      p.Rect(x, y, w * std::clamp(part, 0.0, 1.0), h);
      cairo_fill(p.cr);
      p.Frame(x, y, w, h, 0.5);
      break;
    }
    case kControlKindSlider:
    case kControlKindScrollBar: {
      p.Fill(x, y + h / 2 - 2, w, 4, 0.75);
      double range = double(c->maximum - c->minimum);
      double part = range > 0 ? double(c->value - c->minimum) / range : 0;
      p.Gray(0.98);
      // The knob has radius 6, so its centre travels w - 12 and starts at 6. For w = 112 and half
      // the range it sits at x + 56.
      cairo_arc(p.cr, x + 6 + (w - 12) * std::clamp(part, 0.0, 1.0), y + h / 2, 6, 0, 2 * M_PI);
      cairo_fill_preserve(p.cr);
      p.Gray(0.45);
      cairo_stroke(p.cr);
      break;
    }
    case kControlKindChasingArrows:
      p.Gray(0.4);
      cairo_set_line_width(p.cr, 2);
      // 1.6 pi is 288 degrees, a ring with a gap.
      cairo_arc(p.cr, x + w / 2, y + h / 2, std::min(w, h) / 2 - 2, 0, 1.6 * M_PI);
      cairo_stroke(p.cr);
      break;
    case kControlKindIcon:
    case kControlKindImageWell:
    case kControlKindPicture:
    case kControlKindHIImageView:
      if (c->kind == kControlKindImageWell) p.Frame(x, y, w, h, 0.55);
      Picture(p, ContentImage(c->content), x, y, w, h);
      break;
    case kControlKindDataBrowser:
      DrawBrowser(p, c, x, y, w, h);
      break;
    default:  // user panes, radio groups, the root: nothing of their own
      break;
  }
}

// The control's draw handlers and user-pane draw procedure, with the
// window's context (bottom-left origin) clipped to the control.
// True when a handler took the drawing.
bool DrawCustom(CGContextRef context, cairo_t *cr, Control *c) {
  cairo_save(cr);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // The clip is given in window coordinates and the handler's own matrix is put back after it.
  // Cairo holds the clip in device space, so changing the matrix does not move it.
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, c->bounds.left, c->bounds.top, c->bounds.right - c->bounds.left,
                  c->bounds.bottom - c->bounds.top);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
  // Undoes whatever graphics state a handler or procedure leaves changed, so it can't spill into
  // the next control.
  CGContextSaveGState(context);
  bool handled = false;
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, 0, &e);
  ControlRef ref = Ref(c);
  ControlPartCode part = kControlEntireControl;
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof ref, &ref);
  SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
  SetEventParameter(e, kEventParamCGContextRef, typeCGContextRef, sizeof context, &context);
  // Without this option an unhandled draw event would go on to the parents, the window and the
  // application, and their handlers would run again for each child.
  handled = SendEventToEventTargetWithOptions(e, TargetRef(c->target), kEventTargetDontPropagate) == noErr;
  ReleaseEvent(e);
  auto it = c->data.find(kControlUserPaneDrawProcTag);
  // The event handler may have disposed of the control, so that is checked before the procedure is
  // called. The procedure runs even when a handler took the event, and does not affect the result.
  if (!c->disposed && c->kind == kControlKindUserPane && it != c->data.end() &&
      it->second.size() == sizeof(ControlUserPaneDrawUPP)) {
    ControlUserPaneDrawUPP proc = nullptr;
    std::memcpy(&proc, it->second.data(), sizeof proc);
    // The procedure receives no context; it can get the current one with QDBeginCGContext.
    if (proc) proc(ref, kControlEntireControl);
  }
  CGContextRestoreGState(context);
  cairo_restore(cr);
  return handled;
}

// Parents are drawn before their children, so children appear on top. A hidden control hides its
// whole subtree, and a disabled or inactive one dims it.
void DrawTree(CGContextRef context, cairo_t *cr, Control *c, bool enabled) {
  if (c->disposed || !c->visible) return;
  enabled = enabled && c->enabled && c->active;
  // The control is read again after handlers have run, so it has to outlive a disposal made by one
  // of them.
  ControlHold hold(c);
  bool handled = DrawCustom(context, cr, c);
  if (c->disposed) return;
  if (!handled) {
    cairo_save(cr);
    // DrawLook works from the top-left corner, so the bottom-left matrix is set aside for it.
    cairo_identity_matrix(cr);
    Painter p{cr, !enabled};
    DrawLook(p, c);
    cairo_restore(cr);
  }
  // A copy, because a handler may add or remove children during the loop. Children added meanwhile
  // are not drawn in this pass.
  std::vector<Control *> kids = c->children;
  for (Control *k : kids) {
    if (c->disposed) return;
    DrawTree(context, cr, k, enabled);
  }
}

}  // namespace
}  // namespace tcarbon

using namespace tcarbon;

// Returns a context the caller must release, or NULL for an invalid window or when the bitmap
// can't be made.
CGContextRef TessaroCreateWindowContext(WindowRef window) {
  Window *w = W(window);
  if (!w) return nullptr;
  LoadFaces();
  Rect r;
  GetWindowPortBounds(window, &r);
  // A bitmap needs at least one pixel each way, so an empty window gives a 1 by 1 image.
  size_t width = size_t(std::max(1, r.right - r.left)), height = size_t(std::max(1, r.bottom - r.top));
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef context =
      CGBitmapContextCreate(nullptr, width, height, 8, 0, space, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(space);
  if (!context) return nullptr;
  auto *cr = static_cast<cairo_t *>(TessaroCGContextGetCairo(context));
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
  cairo_paint(cr);
  cairo_restore(cr);
  // A draw handler may dispose of the window. The extra reference keeps its record until the walk
  // is over, when the last release frees it.
  w->refs++;
  // Saved because a handler may itself ask for a window's image; the outer drawing then gets its
  // pair back.
  Window *saved_window = g_drawing_window;
  CGContextRef saved_context = g_drawing_context;
  g_drawing_window = w;
  g_drawing_context = context;
  if (w->root) DrawTree(context, cr, w->root, true);
  g_drawing_window = saved_window;
  g_drawing_context = saved_context;
  if (--w->refs == 0) ReleaseWindowMemory(w);
  // Comes after the last drawing and before the caller can read the context. QDEndCGContext makes
  // the same call after a procedure's drawing.
  TessaroCGContextCommit(context);
  return context;
}

// The context is needed just to make the image and is released here; the image belongs to the
// caller.
CGImageRef TessaroCopyWindowImage(WindowRef window) {
  CGContextRef context = TessaroCreateWindowContext(window);
  if (!context) return nullptr;
  CGImageRef image = CGBitmapContextCreateImage(context);
  CGContextRelease(context);
  return image;
}

OSStatus TessaroWriteWindowPNG(WindowRef window, const char *path) {
  if (!path) return paramErr;
  CGContextRef context = TessaroCreateWindowContext(window);
  // Any failure to make the context is reported this way, including a bitmap that could not be
  // created.
  if (!context) return errInvalidWindowRef;
  OSStatus err = TessaroCGContextWritePNG(context, path);
  CGContextRelease(context);
  return err;
}

// Lends out the context of the drawing in progress without a new reference, so the caller gives it
// back with QDEndCGContext and does not release it. On failure the output is NULL, provided there
// is an output pointer.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef *outContext) {
  CheckMainThread("QDBeginCGContext");
  if (!outContext) return paramErr;
  *outContext = nullptr;
  // Only while the toolbox draws that port's window.
  if (!g_drawing_window || GetWindowPort(Ref(g_drawing_window)) != port) return paramErr;
  *outContext = g_drawing_context;
  return noErr;
}
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef *inoutContext) {
  CheckMainThread("QDEndCGContext");
  // Accepts just the context that QDBeginCGContext handed out for the same port, and clears the
  // caller's copy on success.
  if (!inoutContext || !g_drawing_window || GetWindowPort(Ref(g_drawing_window)) != port ||
      *inoutContext != g_drawing_context)
    return paramErr;
  TessaroCGContextCommit(*inoutContext);
  *inoutContext = nullptr;
  return noErr;
}
