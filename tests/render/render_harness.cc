/*
 * Runs documents through the printer filter, draws the result with Ghostscript and measures where
 * the page contents landed. A document comes from MarkedDocument, or from RealDocument and
 * EnscriptLandscapeDocument, which use outside programs. RenderJob feeds it to the filter inside a
 * Workspace, cuts the PostScript out of the PJL wrapper and turns it into one image per side plus
 * a log of requests. FindMarks then recovers page numbers and positions from the colours, and
 * Locate converts them to grid cells for comparison with ReadingCell. Workspace files have fixed
 * names, so jobs sharing a workspace must run one after another.
 */
#include "render_harness.h"

#include <math.h>

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace render {

namespace {

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that is absent or cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void RemoveTree(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so the V380 link made by Workspace is itself unlinked and the
  // model directory in the source tree is left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR *dir = opendir(path.c_str())) {
      // Names are collected before anything is deleted, since changing a directory while readdir
      // walks it can give unspecified results. Closing it first also keeps deep trees from holding
      // many descriptors open.
      std::vector<std::string> names;
      while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(dir);
      for (const std::string &n : names) RemoveTree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Runs argv with envp (NULL: inherit), stdin/stdout/stderr from files; a
// bounded wait. Returns the exit status or -1.
int Run(const std::vector<std::string> &args, const std::vector<std::string> *env,
        const std::string &in, const std::string &out, const std::string &err, int seconds) {
  std::vector<char *> argv, envp;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  if (env != nullptr) {
    for (const std::string &e : *env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves with _exit, so that it does not flush stdio buffers copied from the parent.
    // 126 means a file could not be opened, 127 that the program could not be started.
    if (i < 0 || o < 0 || e < 0) _exit(126);
    dup2(i, 0);
    dup2(o, 1);
    dup2(e, 2);
    // With an environment given, the program must be a path, because execve does not search PATH;
    // without one, execvp finds names such as gs.
    if (env != nullptr) {
      execve(argv[0], argv.data(), envp.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  // Polls every 10 ms, 100 times a second, so a limit of 60 seconds is 6000 rounds. A child ended
  // by a signal gives -1, as does one that runs out of time.
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(10000);
  }
  // SIGKILL cannot be caught, so the blocking wait that follows ends soon and leaves no zombie.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool ReadPng(const std::string &path, Image *image) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a damaged image ends in this branch, which
  // frees the reader and closes the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  png_read_update_info(png, info);
  image->width = static_cast<int>(png_get_image_width(png, info));
  image->height = static_cast<int>(png_get_image_height(png, info));
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Image holds three bytes per pixel without padding: a width of 595 needs 1785 bytes a row. A
  // grey image has one byte per pixel after the steps above and is refused.
  if (rowBytes != static_cast<size_t>(image->width) * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return false;
  }
  image->rgb.resize(rowBytes * image->height);
  std::vector<png_bytep> rows(image->height);
  for (int y = 0; y < image->height; ++y) rows[y] = &image->rgb[rowBytes * y];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return true;
}

// Turns the prelude's output into entries in printed order, which RequestsInForce depends on. The
// line "PD a=1 b" becomes a request with a set to 1; the word without an equals sign is dropped,
// and so are lines of other kinds.
std::vector<LogEntry> ParseLog(const std::string &text) {
  std::vector<LogEntry> log;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "SIDE") {
      LogEntry e;
      e.side = true;
      log.push_back(e);
    } else if (line.rfind("PD", 0) == 0) {
      LogEntry e;
      std::istringstream words(line.substr(2));
      std::string word;
      while (words >> word) {
        size_t eq = word.find('=');
        if (eq != std::string::npos) e.request[word.substr(0, eq)] = word.substr(eq + 1);
      }
      log.push_back(e);
    }
  }
  return log;
}

Rendered Render(const Workspace &ws, Rendered result, int dpi) {
  const std::string ps = ws.Path() + "/job.ps";
  WriteFile(ps, result.stream);
  const std::string prelude = SourceRoot() + "/tests/render/printer-prelude.ps";
  const std::string pattern = ws.Path() + "/side-%03d.png";
  // One bit of alpha for text and graphics turns smoothing off, so edges do not blend into colours
  // that FindMarks or BlockAt would misread. The prelude comes before the job, so its definitions
  // are in force when the job starts.
  std::vector<std::string> args = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                   "-sDEVICE=png16m", "-r" + std::to_string(dpi),
                                   "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1",
                                   "-sOutputFile=" + pattern, prelude, ps};
  int status = Run(args, nullptr, "/dev/null", ws.Path() + "/gs.log", ws.Path() + "/gs.err", 120);
  std::string log = ReadFile(ws.Path() + "/gs.log");
  result.log = ParseLog(log);
  if (status != 0) {
    result.error = "ghostscript failed: " + log.substr(0, 2000) + ReadFile(ws.Path() + "/gs.err");
  }
  // Ghostscript numbers its output from 1, so the first number without a readable image ends the
  // list.
  for (int i = 1;; ++i) {
    char name[64];
    snprintf(name, sizeof name, "/side-%03d.png", i);
    Image image;
    if (!ReadPng(ws.Path() + name, &image)) break;
    result.sides.push_back(std::move(image));
    // Removed once read; otherwise a later job with fewer sides in the same workspace would pick
    // up this one's images.
    unlink((ws.Path() + name).c_str());
  }
  return result;
}

}  // namespace

namespace {
constexpr int kSheetW = 595, kSheetH = 842;  // A4, the queue's default size
}  // namespace

// The frame is the sheet less 12 points on each edge: 571 by 818 upright, and 818 by 571 when
// turned.
double ReadingFrame::width() const { return turned ? kSheetH - 24 : kSheetW - 24; }
double ReadingFrame::height() const { return turned ? kSheetW - 24 : kSheetH - 24; }

// Converts sheet points, with the origin at bottom left, to frame points. The half turn comes
// first, then the quarter turn. For a turned frame the sheet's top right inner corner (583, 830)
// becomes (0, 571), the top left of the reading view.
void ReadingFrame::Map(double x, double y, double *fx, double *fy) const {
  if (upsideDown) {
    x = kSheetW - x;
    y = kSheetH - y;
  }
  if (turned) {
    *fx = (kSheetH - 12) - y;
    *fy = x - 12;
  } else {
    *fx = x - 12;
    *fy = y - 12;
  }
}

// Gives the cell where page i, counted from 0, belongs, with row 0 at the top. On a grid of 2
// columns and 3 rows, i = 1 goes to column 0, row 0 for order 3; column 0, row 1 for order 5;
// column 1, row 1 for order 6; and column 1, row 0 otherwise.
void ReadingCell(int order, int columns, int rows, int i, int *col, int *row) {
  switch (order) {
    case 3: *col = columns - 1 - i % columns; *row = i / columns; break;
    case 5: *col = i / rows; *row = i % rows; break;
    case 6: *col = columns - 1 - i / rows; *row = i % rows; break;
    default: *col = i % columns; *row = i / columns; break;
  }
}

Found Locate(const PageMarks &m, const ReadingFrame &frame, int columns, int rows) {
  Found f;
  f.whole = m.hasTopLeft && m.hasBottomRight;
  if (!f.whole) return f;
  double ax, ay, bx, by;
  frame.Map(m.tlx, m.tly, &ax, &ay);
  frame.Map(m.brx, m.bry, &bx, &by);
  f.upright = ax < bx && ay > by;
  const double cx = (ax + bx) / 2, cy = (ay + by) / 2;
  // floor matters for a centre outside the frame: -5 gives column -1, where a plain cast would cut
  // it to 0 and hide the misplacement.
  f.col = static_cast<int>(floor(cx / (frame.width() / columns)));
  // Frame y grows upwards while rows count down from the top. With two rows in a height of 818, a
  // centre at 600 is in band 1 from the bottom, which is row 0.
  f.row = rows - 1 - static_cast<int>(floor(cy / (frame.height() / rows)));
  return f;
}

std::string FilterProgram() { return TESSARO_FILTER_PROGRAM; }
std::string SourceRoot() { return TESSARO_SOURCE_ROOT; }

Workspace::Workspace() {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/render.XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
  // own terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char *made = mkdtemp(buffer.data());
  base_ = made != nullptr ? made : "";
  // mkdir makes one level at a time, so parents come before children.
  mkdir((base_ + "/root").c_str(), 0700);
  mkdir((base_ + "/root/Library").c_str(), 0700);
  mkdir((base_ + "/root/Library/Printers").c_str(), 0700);
  mkdir((base_ + "/root/Library/Printers/TESSARO").c_str(), 0700);
  symlink((SourceRoot() + "/model/V380").c_str(),
          (base_ + "/root/Library/Printers/TESSARO/V380").c_str());
  mkdir((base_ + "/tmp").c_str(), 0700);
  mkdir((base_ + "/home").c_str(), 0700);
}

Workspace::~Workspace() { RemoveTree(base_); }

std::string MarkedDocument(int pages, int w, int h, const std::string &creator, bool blocks,
                           bool atend) {
  std::ostringstream s;
  // TSZbox takes x, y, width and height and fills that rectangle. With atend the header defers the
  // page count to the trailer, so that readers of either form can be exercised.
  s << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 " << w << " " << h << "\n%%Creator: " << creator
    << "\n%%Pages: " << (atend ? std::string("(atend)") : std::to_string(pages))
    << "\n%%EndComments\n%%BeginProlog\n"
       "/TSZbox { 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath fill }"
       " bind def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n";
  const double m = 0.14 * std::min(w, h);
  for (int k = 1; k <= pages; ++k) {
    s << "%%Page: " << k << " " << k << "\n%%BeginPageSetup\n%%EndPageSetup\ngsave\n";
    if (blocks) {
      for (int bx = 0; bx < 8; ++bx) {
        for (int by = 0; by < 8; ++by) {
          // Each of the 64 blocks carries its column in red and its row, from the bottom, in
          // green, as 30 times the index plus 15. Column 3 has red 105; BlockAt reverses this.
          s << (30 * bx + 15) / 255.0 << " " << (30 * by + 15) / 255.0 << " " << 128 / 255.0
            << " setrgbcolor " << w * bx / 8.0 << " " << h * by / 8.0 << " " << w / 8.0 << " "
            << h / 8.0 << " TSZbox\n";
        }
      }
    } else {
      s << "1 setgray 0 0 " << w << " " << h << " TSZbox\n";
      // Red carries the page number times 8, with green marking the top left and blue the bottom
      // right. Page 3 has red 24, and FindMarks computes (24 + 4) / 8 = 3. Red stops at 255, so
      // numbers above 32 cannot be told apart.
      s << 8 * k / 255.0 << " 1 0 setrgbcolor " << 0.08 * w << " " << h - 0.08 * h - m << " " << m
        << " " << m << " TSZbox\n";
      s << 8 * k / 255.0 << " 0 1 setrgbcolor " << w - 0.08 * w - m << " " << 0.08 * h << " " << m
        << " " << m << " TSZbox\n";
      s << "0 setgray /Helvetica-Bold findfont " << 0.35 * std::min(w, h)
        << " scalefont setfont " << 0.3 * w << " " << 0.4 * h << " moveto (" << k << ") show\n";
    }
    s << "grestore\nshowpage\n";
  }
  s << "%%Trailer\n";
  if (atend) s << "%%Pages: " << pages << "\n";
  s << "%%EOF\n";
  return s.str();
}

bool PdfDocument(const Workspace &ws, const std::string &document, int w, int h,
                 const std::string &path) {
  const std::string ps = path + ".ps", log = ws.Path() + "/convert.log";
  WriteFile(ps, document);
  const std::vector<std::string> makePdf = {
      "gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
      "-dDEVICEWIDTHPOINTS=" + std::to_string(w), "-dDEVICEHEIGHTPOINTS=" + std::to_string(h),
      "-dFIXEDMEDIA", "-sOutputFile=" + path, ps};
  const bool made = Run(makePdf, nullptr, "/dev/null", log, log, 60) == 0;
  unlink(ps.c_str());
  return made;
}

// Requests accumulate, as a setting stays until it is changed. The log a=1, side, b=2, side gives
// {a} for the first side and {a, b} for the second. Requests after the last side do not appear.
std::vector<std::map<std::string, std::string>> RequestsInForce(const Rendered &r) {
  std::vector<std::map<std::string, std::string>> sides;
  std::map<std::string, std::string> now;
  for (const LogEntry &e : r.log) {
    if (e.side) {
      sides.push_back(now);
    } else {
      for (const auto &[key, value] : e.request) now[key] = value;
    }
  }
  return sides;
}

int RunProgram(const std::vector<std::string> &args, const std::vector<std::string> *env,
               const std::string &out, const std::string &err, int seconds) {
  return Run(args, env, "/dev/null", out, err, seconds);
}

// Goes through PDF so that the PostScript has the structure of a real generator. An unknown
// generator or a failed step gives an empty string, which callers must test for.
std::string RealDocument(const Workspace &ws, const std::string &document, int w, int h,
                         const std::string &generator, bool cupsFitted) {
  const std::string pdf = ws.Path() + "/source.pdf", out = ws.Path() + "/real.ps",
                    log = ws.Path() + "/convert.log";
  if (!PdfDocument(ws, document, w, h, pdf)) return "";
  if (cupsFitted) {
    const std::string fitted = ws.Path() + "/fitted.pdf";
    const std::vector<std::string> env = {
        "PATH=/usr/bin:/bin", "PPD=" + SourceRoot() + "/model/V380/TESSARO_veltra_V380.ppd",
        "TMPDIR=" + ws.Path() + "/tmp"};
    if (Run({"/usr/lib/cups/filter/pdftopdf", "1", "user", "title", "1", "", pdf}, &env,
            "/dev/null", fitted, log, 60) != 0) {
      return "";
    }
    // Takes the place of the unfitted PDF, so the conversion below reads the same name in both
    // cases.
    rename(fitted.c_str(), pdf.c_str());
  }
  std::vector<std::string> convert;
  if (generator == "ps2write") {
    convert = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ps2write",
               "-sOutputFile=" + out, pdf};
  } else if (generator == "pdftops") {
    convert = {"pdftops", "-level3", pdf, out};
  } else {
    return "";
  }
  if (Run(convert, nullptr, "/dev/null", log, log, 60) != 0) return "";
  return ReadFile(out);
}

std::string EnscriptLandscapeDocument(const Workspace &ws, int pages) {
  // Big letters, so that each mark is a block of ink like MarkedDocument's;
  // "@color{...}" is enscript's escape for the text colour.
  std::ostringstream text;
  for (int k = 1; k <= pages; ++k) {
    char tl[64], br[64];
    // Uses the same colour code as MarkedDocument, so FindMarks reads both. Black is restored
    // after each mark to keep the label from counting as part of it.
    snprintf(tl, sizeof tl, "@color{%.4f 1 0}MMM@color{0 0 0}", 8.0 * k / 255);
    snprintf(br, sizeof br, "@color{%.4f 0 1}MMM@color{0 0 0}", 8.0 * k / 255);
    if (k > 1) text << "\f";
    text << tl << "\n  Page " << k << "\n\n\n\n\n" << std::string(17, ' ') << br << "\n";
  }
  const std::string in = ws.Path() + "/text.txt", out = ws.Path() + "/enscript.ps",
                    log = ws.Path() + "/enscript.log";
  WriteFile(in, text.str());
  const std::vector<std::string> args = {"enscript", "-q", "-B", "-r", "-M", "A4",
                                         "-f", "Courier-Bold60", "--escapes=@", "-o", out, in};
  if (Run(args, nullptr, "/dev/null", log, log, 60) != 0) return "";
  return ReadFile(out);
}

Rendered RenderJob(const Workspace &ws, const std::string &document, const std::string &options,
                   int dpi, int copies) {
  Rendered result;
  const std::string in = ws.Path() + "/doc.ps";
  WriteFile(in, document);
  // This is the filter's whole environment, since execve inherits nothing. TESSARO_STRICT is
  // passed on only when the caller has it set.
  std::vector<std::string> env = {
      "PATH=/usr/bin:/bin",
      "PPD=" + SourceRoot() + "/model/V380/TESSARO_veltra_V380.ppd",
      "TESSARO_SYSROOT=" + ws.Path() + "/root",
      "TMPDIR=" + ws.Path() + "/tmp",
      "HOME=" + ws.Path() + "/home",
  };
  if (const char *strict = getenv("TESSARO_STRICT")) env.push_back(std::string("TESSARO_STRICT=") + strict);
  std::vector<std::string> args = {FilterProgram(), "1", "user", "title", std::to_string(copies),
                                   options, in};
  result.filterStatus =
      Run(args, &env, "/dev/null", ws.Path() + "/filter.out", ws.Path() + "/filter.err", 120);
  std::string out = ReadFile(ws.Path() + "/filter.out");
  result.stream = out;
  const std::string end = "\x1b%-12345X@PJL EOJ\n@PJL ECHO EOJ\n";
  // A printer stops at the first job end: what follows it is never printed.
  size_t endAt = out.find(end);
  // find_first_not_of takes its argument as a set of characters, so what follows the job end may
  // be any run of those characters, or nothing.
  result.endsWithJobEnd = endAt != std::string::npos &&
                          out.find_first_not_of("\x1b%-12345X", endAt + end.size()) ==
                              std::string::npos;
  // A job end that comes before the PostScript counts as no job. The error then carries the
  // filter's messages, and sides stays empty.
  size_t start = out.find("%!");
  if (start == std::string::npos || endAt == std::string::npos || endAt < start) {
    result.error = "no PostScript between the PJL wrapper: " + ReadFile(ws.Path() + "/filter.err");
    return result;
  }
  Rendered rendered = result;
  // Ghostscript gets only the part between the PJL lines, which it could not interpret; the full
  // output is put back after rendering for callers that inspect the wrapper.
  rendered.stream = out.substr(start, endAt - start);
  rendered = Render(ws, rendered, dpi);
  rendered.stream = out;
  return rendered;
}

// Skips the filter and the unwrapping, so the stream must be something Ghostscript can read as it
// stands.
Rendered RenderStream(const Workspace &ws, const std::string &stream, int dpi) {
  Rendered result;
  result.stream = stream;
  return Render(ws, result, dpi);
}

std::vector<PageMarks> FindMarks(const Image &side, int dpi) {
  struct Sum {
    double x = 0, y = 0;
    long n = 0;
  };
  std::map<int, Sum> tl, br;
  for (int y = 0; y < side.height; ++y) {
    for (int x = 0; x < side.width; ++x) {
      const unsigned char *p = side.At(x, y);
      // Adding half a step before dividing rounds to the nearest page, so red values from 20 to 27
      // all give page 3.
      int k = (p[0] + 4) / 8;
      if (p[1] > 200 && p[2] < 60) {
        Sum &s = tl[k];
        s.x += x; s.y += y; ++s.n;
      } else if (p[1] < 60 && p[2] > 200) {
        Sum &s = br[k];
        s.x += x; s.y += y; ++s.n;
      }
    }
  }
  const double pt = 72.0 / dpi;
  std::map<int, PageMarks> marks;
  for (auto &[k, s] : tl) {
    // Fewer than four pixels are taken as stray dots, not a mark.
    if (s.n < 4) continue;
    PageMarks &m = marks[k];
    m.page = k;
    m.hasTopLeft = true;
    // The mean pixel position becomes points, with half a pixel added to reach its centre: a mean
    // column of 100 at 144 dpi gives 100.5 * 0.5 = 50.25. Image rows count downwards, so y is
    // taken from the height.
    m.tlx = (s.x / s.n + 0.5) * pt;
    m.tly = (side.height - s.y / s.n - 0.5) * pt;
  }
  for (auto &[k, s] : br) {
    if (s.n < 4) continue;
    PageMarks &m = marks[k];
    m.page = k;
    m.hasBottomRight = true;
    m.brx = (s.x / s.n + 0.5) * pt;
    m.bry = (side.height - s.y / s.n - 0.5) * pt;
  }
  std::vector<PageMarks> out;
  for (auto &[k, m] : marks) out.push_back(m);
  return out;
}

bool BlockAt(const Image &side, int x, int y, int *column, int *row) {
  const unsigned char *p = side.At(x, y);
  // Blocks have blue 128; a band of 18 either way leaves out white paper and black ink.
  if (p[2] < 110 || p[2] > 146) return false;
  int c = (p[0] - 15 + 15) / 30, r = (p[1] - 15 + 15) / 30;
  if (c < 0 || c > 7 || r < 0 || r > 7) return false;
  // Colours halfway between blocks are refused: red 108 is 3 away from column 3's 105 and passes,
  // while 118 is 13 away and fails. The outputs are then left untouched.
  if (abs(p[0] - (30 * c + 15)) > 6 || abs(p[1] - (30 * r + 15)) > 6) return false;
  *column = c;
  *row = r;
  return true;
}

}  // namespace render
