/*
 * Rewrites PostScript lines as a document passes and writes extra operators for the 180-degree
 * turn, the PclOrientation request and table-driven feature code. The two N-up handlers see one
 * line per call and keep their place in LineState flags, so lines must arrive in document order.
 * To remove or replace a line they clear echo and write any substitute themselves. When streaming
 * they change the document's own placement; when spooling they strip its N-up wrapper.
 */
#include "ps_rewrite.h"

#include "filter_state.h"
#include "geometry.h"
#include "options.h"
#include "pjl.h"
#include "spool.h"

#include <stdio.h>
#include <string.h>

float xScale = 1.0f;

namespace {

bool Contains(const char *line, const char *text) { return strstr(line, text) != nullptr; }

// The whole line is the text followed by one line feed.
bool Is(const char *line, const char *text) {
  size_t n = strlen(text);
  // The order of the tests keeps the reads inside the string: line[n] is read only after n bytes
  // matched, line[n + 1] only after a line feed. A CR LF ending does not match.
  return strncmp(line, text, n) == 0 && line[n] == '\n' && line[n + 1] == '\0';
}

void Write(const char *text, bool spooling) { vWrappedFprintf(kFilterOutput, text, spooling); }

bool Landscape(int numOptions, cups_option_t *options) {
  int o = iGetOrient(numOptions, options);
  return o == kOrientLandscape || o == kOrientReverseLandscape;
}

}  // namespace

bool bJudgementPsDscEntries(const char *line, char *featureKey, const PsPjlTables *tables) {
  if (tables == nullptr || tables->psItems == nullptr) return false;
  for (int32_t i = 0; i < tables->psItemCount; ++i) {
    const char *keyword = tables->psItems[i].psDsc;
    if (keyword[0] == '\0') continue;
    char pattern[kTableNameSize + 3];
    // The star and the closing space prevent a match on part of a name: with the keyword Duplex,
    // "*Duplex " is not found in "*DuplexTumble ". The three extra bytes hold star, space and
    // terminator.
    snprintf(pattern, sizeof pattern, "*%s ", keyword);
    if (strstr(line, pattern) != nullptr) {
      snprintf(featureKey, kFeatureKeyBufferSize, "%s", keyword);
      return true;
    }
  }
  return false;
}

// Table rows may share a feature key, and each is written from its own option; the last one
// written gives the result. The first option the job does not carry ends the search.
int iWritePS_DscEntry(int numOptions, cups_option_t *options, FILE *out, const char *featureKey,
                      const PsPjlTables *tables) {
  if (tables == nullptr || tables->psItems == nullptr || featureKey == nullptr) return -1;
  int result = -1;
  for (int32_t i = 0; i < tables->psItemCount; ++i) {
    const PsPjlItem &item = tables->psItems[i];
    if (strcmp(item.psDsc, featureKey) != 0) continue;
    const char *value = cupsGetOption(item.optionName, numOptions, options);
    if (value == nullptr) break;
    result = iCreatePjlDetail(tables, item.entryCount, value, item.firstEntry, numOptions, options,
                              out);
  }
  return result;
}

void WritePS_PclOrientation(int numOptions, cups_option_t *options) {
  int value = Landscape(numOptions, options) ? 1 : 0;
  int n = iGetNupFaces(numOptions, options);
  // 2-up and 6-up swap the two values: a portrait job sends 1 and a landscape job 0, the reverse
  // of other page counts.
  if (n == 2 || n == 6) value = 1 - value;
  char text[kWorkBufferSize];
  snprintf(text, sizeof text,
           "<</PclOrientation %d>> /TSOptions /ProcSet findresource /setTSoptions get exec\n", value);
  Write(text, gbSpoolJob);
}

void WritePSOperator_After_BeginPageSetup(int numOptions, cups_option_t *options) {
  if (!bGetRotate180(numOptions, options)) return;
  const bool applies = gbSpoolJob || IsPdfRoadGenerator(gFilterType) ||
                       (gFilterType == kFilterTypePictwpstops && iGetNupFaces(numOptions, options) == 1);
  if (!applies) return;
  int o = iGetOrient(numOptions, options);
  // ps2write restores each page's saved state after its showpage, which
  // brings back the previous page's turn: streamed, such a page starts from
  // the default matrix, so the turn is never undone by the next one.
  if (!gbSpoolJob && (gFilterType == kFilterTypePs2write || gFilterType == kFilterTypePoppler)) {
    Write("matrix defaultmatrix setmatrix\n", false);
  }
  char text[kWorkBufferSize];
  // Rotation is about the origin, so the origin first moves to the far corner, or the page would
  // land off the sheet. For a page size of 612 by 792 the first form translates by 612 792, and
  // the exch in the second makes that 792 612.
  snprintf(text, sizeof text,
           (o == 1 || o == 3) ? "currentpagedevice /PageSize get aload pop translate %d rotate\n"
                              : "currentpagedevice /PageSize get aload pop exch translate %d rotate\n",
           180);
  Write(text, gbSpoolJob);
}

void WritePS_180RotateOperator(int numOptions, cups_option_t *options) {
  if (!bGetRotate180(numOptions, options) || Landscape(numOptions, options)) return;
  char text[kWorkBufferSize];
  snprintf(text, sizeof text, "currentpagedevice /PageSize get aload pop translate %d rotate\n", 180);
  Write(text, gbSpoolJob);
}

void vSupportedMainNupAndRotate180Pictwpstops(char *line, char *workBuffer, bool spooling,
                                              bool rotate180, LineState *state) {
  uint8_t *f = state->pictwpstops;
  if (!spooling) {
    if (f[kPictMatrixHandled] || !Contains(line, "/mT[")) return;
    f[kPictMatrixHandled] = 1;
    if (!rotate180) return;
    static const char *const kSwap[4][2] = {
        {"/mT[1 0 0 -1", "/mT[-1 0 0 1"},
        {"/mT[-1 0 0 1", "/mT[1 0 0 -1"},
        {"/mT[1 0 0 1", "/mT[-1 0 0 -1"},
        {"/mT[-1 0 0 -1", "/mT[1 0 0 1"},
    };
    // Flipping both scale signs is a half turn: "/mT[1 0 0 -1" becomes "/mT[-1 0 0 1", and the
    // text after it follows as it stood. A matrix in none of these four forms passes unchanged.
    for (const auto &swap : kSwap) {
      const char *at = strstr(line, swap[0]);
      if (at == nullptr) continue;
      snprintf(workBuffer, kWorkBufferSize, "%s%s", swap[1], at + strlen(swap[0]));
      Write(workBuffer, spooling);
      state->echo = 0;
      return;
    }
    return;
  }
  if (f[kPictInNupProcFile]) {
    state->echo = 0;
    if (Contains(line, "%%EndFile")) f[kPictInNupProcFile] = 0;
    return;
  }
  if (Contains(line, "%%BeginFile: lw8_nup-2.")) {
    f[kPictInNupProcFile] = 1;
    state->echo = 0;
    return;
  }
  if (Contains(line, "/framewidth") && Contains(line, "startNup")) state->echo = 0;
  if (Contains(line, "%%Trailer")) {
    f[kPictTrailerSeen] = 1;
  } else if (f[kPictTrailerSeen] && Contains(line, "finalpage")) {
    state->echo = 0;
    f[kPictTrailerSeen] = 0;
  }
}

void WritePS_Nup_Rotate180_with_cgpdftops(const char *line, int numOptions,
                                          cups_option_t *options) {
  const int n = iGetNupFaces(numOptions, options);
  const int order = iGetNupOrder(numOptions, options);
  const int orientation = iGetOrient(numOptions, options);
  const SheetGeometry sheet = GetSheetGeometry(numOptions, options);
  const bool landscape = !(orientation == 1 || orientation == 3);
  float sx, sy, shiftA = 0, shiftB = 0, fit = 0;
  int columns, rows;
  switch (n) {
    case 2: sx = sy = 0.678f; columns = 2; rows = 1; break;
    case 4: sx = sy = 0.48f; columns = 2; rows = 2; break;
    case 6: sx = sy = 0.339f; columns = landscape ? 2 : 3; rows = landscape ? 3 : 2; break;
    case 9: sx = sy = 0.32f; columns = rows = 3; break;
    case 16: sx = sy = 0.24f; columns = rows = 4; break;
    default: return;
  }
  if (n == 2) vConvertNupScale(sheet, &sx, &sy, &shiftA, &shiftB, 1);
  if (n == 6) vConvertNupScale(sheet, &fit, &fit, &shiftA, &shiftB, 3), sx = sy = fit;
  int c = gPageCount % n;
  if (c < 0) c = 0;
  if (n == 2 && landscape) c = 1 - c;
  // 180-degree cell tables: column and row counted from the right and top.
  int x, y;
  // The cell is chosen for where the half turn will carry it. In portrait 4-up with the default
  // order, page 0 gets x = 2, y = 1, the lower right cell, which ends up at the upper left.
  switch (order) {
    case 3: x = c % columns + 1; y = c / columns + 1; break;
    case 5: x = columns - c / rows; y = c % rows + 1; break;
    case 6: x = c / rows + 1; y = c % rows + 1; break;
    default: x = columns - c % columns; y = c / columns + 1; break;
  }
  // In landscape the two pages are stacked. With the default order page 0 has c = 1 and lands at x
  // = 1, y = 1; page 1 lands at x = 1, y = 2.
  if (n == 2 && landscape) {
    int t = x;
    x = y;
    y = t;
  }
  float a, b, readX, readY;
  // The document's own scale wins over the table's when the line has this exact shape; its offsets
  // are read but not used.
  if (sscanf(line, "%f %f translate %f %f scale", &a, &b, &readX, &readY) == 4) {
    sx = readX;
    sy = readY;
  }
  const float w = static_cast<float>(sheet.w), h = static_cast<float>(sheet.h);
  float tx, ty;
  if (!landscape) {
    tx = (x - 1) * w * sx + shiftA;
    ty = (y - 1) * h * sy + shiftB;
  } else {
    tx = (x - 1) * h * sy + shiftB;
    ty = (y - 1) * w * sx + shiftA;
  }
  char text[kWorkBufferSize];
  snprintf(text, sizeof text, "%.1f %.1f translate %.03f %.03f scale\n", tx, ty, sx, sy);
  Write(text, gbSpoolJob);
}

void vSupportedMainNupAndRotate180Cgpdftops(int numOptions, cups_option_t *options, char *line,
                                           char *, bool spooling, bool nupFlag, bool rotate180,
                                           int32_t n, int32_t borderType, LineState *state) {
  uint8_t *f = state->cgpdftops;
  if (!spooling) {
    if (!nupFlag || !rotate180 || n == 1) return;
    // The save line arms the handler, and the next line holding both words is taken as the page's
    // placement. Disarming afterwards leaves later scale lines within the page alone.
    if (Contains(line, "userdict/ESPsave save put")) {
      f[kCgArmed] = 1;
    } else if (f[kCgArmed] && Contains(line, "scale") && Contains(line, "translate")) {
      state->echo = 0;
      WritePS_Nup_Rotate180_with_cgpdftops(line, numOptions, options);
      f[kCgArmed] = 0;
    }
    return;
  }
  auto drop = [state] { state->echo = 0; };
  // The end of a logical page.
  if (Is(line, "ep") && !f[kCgEpSeen] && !f[kCgEndSeen] && !f[kCgRestoreSeen]) f[kCgEpSeen] = 1;
  // A page end is recognised only as the sequence ep, end, restore. Each flag needs the one before
  // it, so an "end" line ahead of any "ep" changes nothing.
  if (Is(line, "end") && f[kCgEpSeen] && !f[kCgEndSeen] && !f[kCgRestoreSeen]) f[kCgEndSeen] = 1;
  if (Is(line, "userdict /ESPsave get restore") && f[kCgEpSeen] && f[kCgEndSeen] &&
      !f[kCgRestoreSeen]) {
    drop();
    f[kCgRestoreSeen] = 1;
  }
  const bool ended = f[kCgEpSeen] && f[kCgEndSeen] && f[kCgRestoreSeen];
  // The next logical page of the same side begins.
  if (ended && Is(line, "gsave")) f[kCgRestoreSeen] = 0;
  if (ended && Contains(line, "%%Page:")) f[kCgPageCommentMissing] = 0;
  if (ended && Is(line, "userdict/ESPsave save put")) {
    drop();
    // When no %%Page comment came after the previous logical page ended, one is written here to
    // mark the start of the next.
    if (f[kCgPageCommentMissing]) Write("%%Page: n \n", spooling);
    f[kCgEpSeen] = f[kCgEndSeen] = f[kCgRestoreSeen] = 0;
    f[kCgPageCommentMissing] = 1;
    f[kCgSubPageBegun] = 1;
  }
  // The document's own placement of a logical page.
  if ((f[kCgSubPageBegun] || f[kCgPageCommentSeen]) &&
      (Contains(line, "translate") || Contains(line, "ESPrc") ||
       Contains(line, "userdict/ESPsave save put"))) {
    drop();
  }
  // The document's own end of a sheet side.
  if (Is(line, "gsave") && f[kCgEpSeen] && f[kCgEndSeen] && !f[kCgPageWrapperOpen]) {
    drop();
    f[kCgPageWrapperOpen] = 1;
  }
  // Read afresh, since the gsave test above may have opened the wrapper in this same call. From
  // then on its turn, label and grestore lines are dropped until ESPshowpage clears the state.
  const bool wrapper = f[kCgEpSeen] && f[kCgEndSeen] && f[kCgPageWrapperOpen];
  if (wrapper && (Contains(line, "translate") || Contains(line, "rotate"))) drop();
  if (wrapper && Is(line, "ESPwl")) drop();
  if (wrapper && Is(line, "grestore")) drop();
  if (wrapper && Is(line, "ESPshowpage")) {
    drop();
    f[kCgEpSeen] = f[kCgEndSeen] = f[kCgPageWrapperOpen] = f[kCgRestoreSeen] = 0;
  }
  // The document's page border.
  if (Contains(line, "setlinewidth") && Contains(line, "setgray") && Contains(line, "newpath")) {
    drop();
    f[kCgBorderDrawing] = 1;
  }
  if (f[kCgBorderDrawing]) {
    if (Contains(line, "ESPrs")) drop();
    if (Contains(line, "grestore")) f[kCgBorderDrawing] = 0;
  }
  // One page a side with a border: the document's own showpage goes.
  if (n == 1 && borderType != 0 && Is(line, "ESPshowpage")) drop();
}

void vTrackScaleAndInsetBorder(char *line, int *lineLength) {
  if (Contains(line, "translate") && Contains(line, "scale")) {
    float a, b, sx, sy;
    if (sscanf(line, "%f %f translate %f %f scale", &a, &b, &sx, &sy) == 4) xScale = sx;
  }
  // Every line passes here: a line without an E cannot hold "ESPrs".
  if (strchr(line, 'E') != nullptr && Contains(line, "ESPrs") && !Contains(line, "Stroke") &&
      !Contains(line, "rectstroke")) {
    float x, y, w, h;
    int end = -1;
    // sscanf returns 4 even when some other word follows the numbers; end turns positive only once
    // "ESPrs" itself has matched. A zero xScale is refused because it divides below.
    if (sscanf(line, "%f %f %f %f ESPrs%n", &x, &y, &w, &h, &end) == 4 && end > 0 && w != 0 &&
        h != 0 && xScale != 0) {
      // The inset is one unit after scaling. With xScale 0.5, d is 2 and "0 0 612 792 ESPrs"
      // becomes "2.00 2.00 608.00 788.00 ESPrs".
      const float d = 1.0f / xScale;
      int n = snprintf(line, kLineBufferSize, "%.2f %.2f %.2f %.2f ESPrs\r\n", x + d, y + d,
                       w - 2 * d, h - 2 * d);
      if (n > 0 && n < kLineBufferSize) *lineLength = n;
    }
  }
}
