// Renders what the filter writes as a printer would print it: runs the built
// filter on a document with the job's options, strips the PJL wrapper,
// renders the PostScript with Ghostscript behind a prelude that stands in
// for the printer's own resources, and reads back every ejected sheet side.
#ifndef TESSARO_TESTS_RENDER_RENDER_HARNESS_H
#define TESSARO_TESTS_RENDER_RENDER_HARNESS_H

#include <map>
#include <string>
#include <vector>

namespace render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // row after row from the top, 3 bytes a pixel
  const unsigned char *At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// One line of the printer's log: "PD key=value ..." or "SIDE".
struct LogEntry {
  bool side = false;
  std::map<std::string, std::string> request;
};

struct Rendered {
  int filterStatus = -1;
  bool endsWithJobEnd = false;
  std::string stream;  // the filter's whole output
  std::vector<LogEntry> log;
  std::vector<Image> sides;
  std::string error;  // why rendering failed, empty when it worked
};

// A private folder for one run (model package linked in, own TMPDIR).
class Workspace {
 public:
  Workspace();
  ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;
  const std::string &Path() const { return base_; }

 private:
  std::string base_;
};

// A document whose pages are w x h points, each with a large page number, a
// green-family mark at its top-left and a blue-family mark at its bottom-right
// corner (colours encode the page number); or, with blocks, an 8 x 8 grid of
// coloured blocks whose colour encodes the block's column and row.
std::string MarkedDocument(int pages, int w, int h, const std::string &creator, bool blocks = false,
                           bool atend = false);

// The PostScript a Linux print queue really sends: the document made into
// a PDF of w x h points, then written again by "ps2write" (Ghostscript) or
// "pdftops" (poppler). Empty when a tool failed.
// The document made into a PDF of w x h points at path; false when
// Ghostscript failed.
bool PdfDocument(const Workspace &ws, const std::string &document, int w, int h,
                 const std::string &path);
// The page-device values in force when each side was ejected.
std::vector<std::map<std::string, std::string>> RequestsInForce(const Rendered &r);
// Runs a program; status, or -1 when it could not run or ran out of time.
int RunProgram(const std::vector<std::string> &args, const std::vector<std::string> *env,
               const std::string &out, const std::string &err, int seconds);

// With cupsFitted the PDF is first fitted to the queue's paper by CUPS's
// pdftopdf, as on a print queue: a landscape page arrives turned onto the
// portrait sheet.
std::string RealDocument(const Workspace &ws, const std::string &document, int w, int h,
                         const std::string &generator, bool cupsFitted = false);
// enscript's landscape output ("enscript -r") of text pages marked like
// MarkedDocument's: page k's top-left and bottom-right corners hold text in
// its two mark colours. Empty when enscript failed.
std::string EnscriptLandscapeDocument(const Workspace &ws, int pages);

// Runs filter + Ghostscript. dpi sets the resolution of the sides; copies is
// the copies argument CUPS gives the filter.
Rendered RenderJob(const Workspace &ws, const std::string &document, const std::string &options,
                   int dpi, int copies = 1);
// Renders a PostScript stream that has no PJL (used for CUPS output).
Rendered RenderStream(const Workspace &ws, const std::string &stream, int dpi);

// Centres (in sheet points, y up) of the corner marks of page k on a side.
struct PageMarks {
  int page = 0;
  bool hasTopLeft = false, hasBottomRight = false;
  double tlx = 0, tly = 0, brx = 0, bry = 0;
};
std::vector<PageMarks> FindMarks(const Image &side, int dpi);

// Block (column from the left, row from the bottom) of the pattern at a
// pixel; false when the pixel is not a block colour.
bool BlockAt(const Image &side, int x, int y, int *column, int *row);

// The printable frame of an A4 sheet as a reader holds it. A turned frame is
// the sheet read with its right edge up (landscape pages on a portrait sheet).
struct ReadingFrame {
  bool turned;
  bool upsideDown;  // the reader turns the sheet round (Rotate180)
  double width() const;
  double height() const;
  void Map(double x, double y, double *fx, double *fy) const;
};

// Column and row (from the top) of cell i in a reading order (1, 3, 5, 6).
void ReadingCell(int order, int columns, int rows, int i, int *col, int *row);

struct Found {
  int col = -1, row = -1;
  bool upright = false;
  bool whole = false;
};

// Where a page sits on the frame's grid, and whether it reads upright
// (top-left mark above and left of the bottom-right one).
Found Locate(const PageMarks &m, const ReadingFrame &frame, int columns, int rows);

std::string FilterProgram();
std::string SourceRoot();

}  // namespace render

#endif
