// Weak defaults of the layout.h functions, so the program links and streams
// while a layout is missing from the build. A real definition in another file
// of the folder replaces each of them. The re-layout defaults copy spool file
// A to standard output unchanged; the rewrite defaults change nothing.
#include "layout.h"
#include "spool.h"

#include <stdio.h>

namespace {

void CopySpoolFileAToOutput() {
  if (cpSpoolFileAwithPID == nullptr) return;
  FILE *in = OpenSpoolStream(cpSpoolFileAwithPID, false);
  if (in == nullptr) {
    vDebugMessage("[Filter] - ERROR: unable to read the spool file\n");
    return;
  }
  static char buffer[1 << 16];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) {
    vWrappedFwrite(buffer, 1, n, kFilterOutput, false);
  }
  fclose(in);
}

}  // namespace

__attribute__((weak)) void vConvertBooklet1stPhase(int, cups_option_t *) {}

__attribute__((weak)) void vConvertBooklet2ndPhase(int, cups_option_t *) {
  CopySpoolFileAToOutput();
}

__attribute__((weak)) void vConvertPoster(int, cups_option_t *) { CopySpoolFileAToOutput(); }

__attribute__((weak)) void vConvertInsertPage2ndPhase(int, cups_option_t *) {
  CopySpoolFileAToOutput();
}

__attribute__((weak)) bool bJudgementPsDscEntries(const char *, char *, const PsPjlTables *) {
  return false;
}

__attribute__((weak)) int iWritePS_DscEntry(int, cups_option_t *, FILE *, const char *,
                                            const PsPjlTables *) {
  return -1;
}

__attribute__((weak)) void WritePS_PclOrientation(int, cups_option_t *) {}

__attribute__((weak)) void WritePSOperator_After_BeginPageSetup(int, cups_option_t *) {}

__attribute__((weak)) void vSupportedMainNupAndRotate180Pictwpstops(char *, char *, bool, bool,
                                                                    LineState *) {}

__attribute__((weak)) void vSupportedMainNupAndRotate180Cgpdftops(int, cups_option_t *, char *,
                                                                  char *, bool, bool, bool,
                                                                  int32_t, int32_t, LineState *) {}

__attribute__((weak)) void vTrackScaleAndInsetBorder(char *, int *) {}
