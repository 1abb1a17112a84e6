#include "driver.h"

#include "filter_state.h"
#include "layout.h"
#include "line_dispatch.h"
#include "options.h"
#include "pjl.h"
#include "psgets.h"
#include "spool.h"
#include "table_file.h"
#include "util/util.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

constexpr size_t kStreamBufferSize = 1 << 16;
constexpr size_t kFileBufferSize = 1 << 14;
const char kModelKey[] = "V380";

struct Job {
  FILE *input = nullptr;
  bool inputIsStdin = true;
  int status = 0;
};

void ReportError(const std::string &text) { vDebugMessage(("ERROR: " + text).c_str()); }

void SendWakeOnLan(int numOptions, cups_option_t *options) {
  if (!bGetWakeOnLan(numOptions, options)) return;
  const char *mac = cupsGetOption("DestMacAddr", numOptions, options);
  if (mac == nullptr) return;
  CFStringRef macString = CFStringCreateWithCString(nullptr, mac, kCFStringEncodingUTF8);
  if (macString == nullptr) return;
  // The broadcast target can be set for the queue (cupsd.conf SetEnv); the
  // default is the limited broadcast address.
  CFStringRef broadcast = nullptr;
  const char *target = getenv("TESSARO_WOL_BROADCAST");
  if (target != nullptr && target[0] != 0) {
    broadcast = CFStringCreateWithCString(nullptr, target, kCFStringEncodingUTF8);
  }
  SInt32 result = SendMagicPacket(broadcast, macString, nullptr);
  if (result != 0) vDebugMessage("[Filter] - the Wake-on-LAN packet could not be sent\n");
  if (broadcast != nullptr) CFRelease(broadcast);
  CFRelease(macString);
}

// Copies exactly count bytes of the input to the output.
void CopyBytes(FILE *input, long count, bool spooling) {
  static char buffer[1 << 16];
  while (count > 0) {
    size_t want = count < static_cast<long>(sizeof buffer) ? static_cast<size_t>(count)
                                                           : sizeof buffer;
    size_t got = fread(buffer, 1, want, input);
    if (got == 0) return;
    vWrappedFwrite(buffer, 1, got, kFilterOutput, spooling);
    count -= static_cast<long>(got);
  }
}

void CopySpoolFileUnchanged() {
  FILE *in = OpenSpoolStream(cpSpoolFileAwithPID, false);
  if (in == nullptr) {
    ReportError("unable to read the spool file");
    return;
  }
  static char inputBuffer[kStreamBufferSize];
  setvbuf(in, inputBuffer, _IOFBF, sizeof inputBuffer);
  char line[kLineBufferSize];
  int length = kLineBufferSize;
  while (psgets(line, &length, in) != nullptr) {
    vWrappedFwrite(line, 1, static_cast<size_t>(length), kFilterOutput, false);
    length = kLineBufferSize;
  }
  fclose(in);
}

// What a PostScript job may begin with: the PostScript header (or a DSC
// comment where a generator left the header out), or a PJL wrapper around
// it, after any ^D a spooler leaves in front.
bool BeginsLikePostScript(const char *line, int length) {
  int i = 0;
  while (i < length && line[i] == '\x04') ++i;
  const char *p = line + i;
  const int left = length - i;
  if (left == 0 || p[0] == '\n' || p[0] == '\r') return true;  // ^D alone
  return (left >= 2 && p[0] == '%' && (p[1] == '!' || p[1] == '%')) ||
         (left >= 9 && memcmp(p, "\x1b%-12345X", 9) == 0) ||
         (left >= 4 && memcmp(p, "@PJL", 4) == 0);
}

// False when the document is not PostScript (a PDF, an image, any bytes):
// nothing has then been written.
bool LineLoop(FILE *input, char **argv, int32_t bookletKind, int32_t n, int32_t borderType,
              bool spooling, bool nupFlag, bool rotate180, LineState *state) {
  static char line[kLineBufferSize];
  static char work[kWorkBufferSize];
  static char featureKey[kFeatureKeyBufferSize];
  memset(featureKey, 0, sizeof featureKey);
  const char *endMarker = nullptr;  // binary section that runs to its end comment
  long countedLines = 0;            // binary section counted in lines
  bool pieceEndedWithCr = false;    // of the counted section's previous piece
  bool atLineStart = true;
  for (;;) {
    // Most lines need no step: they go on in runs, unread by psgets.
    if (atLineStart && bCopyUntouchedLines(input, bookletKind, borderType, gbTablesLoaded,
                                           spooling, state)) {
      continue;
    }
    int length = kLineBufferSize;
    if (psgets(line, &length, input) == nullptr) break;
    // psgets cuts a line longer than the buffer into pieces; the rest of a
    // line is never a comment of its own and goes where its start went.
    const bool continuation = !atLineStart;
    atLineStart = line[length - 1] == '\n' || line[length - 1] == '\r';
    if (continuation && !state->binaryOpen) {
      if (state->echo) {
        vWrappedFwrite(line, 1, static_cast<size_t>(length), kFilterOutput, spooling);
      }
      continue;
    }
    if (state->binaryOpen) {
      vWrappedFwrite(line, 1, static_cast<size_t>(length), kFilterOutput, spooling);
      if (countedLines > 0) {
        // Only a piece that ends a line counts: psgets cuts long lines into
        // pieces, and the LF of a CR LF that did not fit comes alone.
        const char last = line[length - 1];
        const bool lfOfCrLf = pieceEndedWithCr && length == 1 && last == '\n';
        pieceEndedWithCr = last == '\r';
        if ((last == '\n' || last == '\r') && !lfOfCrLf) --countedLines;
        if (countedLines == 0) state->binaryOpen = 0;
      } else if (endMarker != nullptr &&
                 memmem(line, static_cast<size_t>(length), endMarker, strlen(endMarker)) !=
                     nullptr) {
        state->binaryOpen = 0;
        endMarker = nullptr;
      }
      continue;
    }
    if (!state->firstLineSeen && !BeginsLikePostScript(line, length)) return false;
    state->echo = 1;
    vSupportedMainNotBinaryMode(line, work, featureKey, argv, giNumOptions, bookletKind, n,
                                borderType, gpOptions, &length, gbTablesLoaded, spooling, nupFlag,
                                rotate180, state);
    if (state->binaryOpen) {
      // The section's own count says where it ends; without one it runs to
      // its end comment. Its bytes are never searched for markers.
      bool isData = false;
      long count = BinarySectionCount(line, length, &isData);
      if (count > 0) {
        CopyBytes(input, count, spooling);
        state->binaryOpen = 0;
        atLineStart = true;
      } else if (count < 0) {
        countedLines = -count;
        pieceEndedWithCr = false;
      } else {
        endMarker = isData ? "%%EndData" : "%%EndBinary";
      }
    }
  }
  return true;
}

}  // namespace

int FilterMain(int argc, char **argv) {
  Job job;
  // The system version decides a few generator rules; traces go to the log.
  giSystemVersion = GetSystemVersion();
  MyUtilSetTraceHook(vDebugMessage);

  // CUPS's command line: job-id user title copies options [file].
  if (argc != 6 && argc != 7) {
    vDebugMessage("[Filter] - ERROR: psToTSZelPS job-id user title copies options [file]\n");
    return 1;
  }
  giJobCopies = ParseJobCopies(argv[4]);
  // The document: the named file, else standard input.
  if (argc == 7) {
    job.input = fopen(argv[6], "rb");
    if (job.input == nullptr) {
      vDebugMessage("ERROR: unable to open print file.");
      return 1;
    }
    job.inputIsStdin = false;
  } else {
    job.input = stdin;
  }
  // glibc takes the size only together with a buffer (else it uses 4 KiB).
  // A file's lines mostly come from mappings of it (bCopyUntouchedLines):
  // its buffer holds only what comes line by line, and each refill is small.
  static char inputBuffer[kStreamBufferSize];
  static char outputBuffer[kStreamBufferSize];
  struct stat inputInfo;
  const bool regularInput =
      fstat(fileno(job.input), &inputInfo) == 0 && S_ISREG(inputInfo.st_mode);
  setvbuf(job.input, inputBuffer, _IOFBF,
          regularInput ? kFileBufferSize : sizeof inputBuffer);
  setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

  // The line state and the job's options.
  LineState state;
  LineStateInit(&state);
  giNumOptions = cupsParseOptions(argv[5], 0, &gpOptions);

  // Without the PPD the job's settings cannot be honoured: refuse it.
  const char *ppdPath = getenv("PPD");
  gPpdFileT = (ppdPath != nullptr && ppdPath[0] != 0) ? ppdOpenFile(ppdPath) : nullptr;
  if (gPpdFileT == nullptr) {
    vDebugMessage("[Filter] - ERROR: ppeOpenFile()\n ");
    ReportError(ppdPath != nullptr && ppdPath[0] != 0
                    ? std::string("unable to open the PPD file ") + ppdPath
                    : std::string("no PPD file given (environment variable PPD)"));
    job.status = 1;
  } else {
    ppdMarkDefaults(gPpdFileT);
    cupsMarkOptions(gPpdFileT, giNumOptions, gpOptions);

    // Without the tables secure print, authentication and the other
    // header settings would be dropped without a word: refuse the job.
    gbTablesLoaded = ossFilterCreatePsPjlTables(&ctrl1st, kModelKey) == 0;
    if (!gbTablesLoaded) {
      ReportError("unable to read the filter table file " + FilterTableFilePath(kModelKey));
      job.status = 1;
    } else if (const char *name = FindUnwritableDesOption(&ctrl1st, giNumOptions, gpOptions)) {
      // A secure job must neither print without its password nor carry
      // commands smuggled in the password's bytes.
      ReportError(std::string("the enciphered value of ") + name +
                  " cannot be sent to the printer");
      job.status = 1;
    }
  }

  if (job.status == 0) {
    // Wake the printer before the job reaches it.
    SendWakeOnLan(giNumOptions, gpOptions);
    // Whether the job is spooled and laid out again, and how.
    gbSpoolJob = bSpoolSetting(giNumOptions, gpOptions);
    const bool nupFlag =
        giSystemVersion <= 0x104F ? bGetLayoutNup(giNumOptions, gpOptions) : false;
    const bool rotate180 = bGetRotate180(giNumOptions, gpOptions);
    const int32_t bookletKind = iGetBooklet(giNumOptions, gpOptions);
    const int32_t borderType = iGetPMBorderLine(giNumOptions, gpOptions);
    const int32_t n = iGetNupFaces(giNumOptions, gpOptions);
    const int32_t posterKind = iGetPoster(giNumOptions, gpOptions);

    // The spool files exist before the first line is read.
    if (gbSpoolJob && !vCreateSpoolFile()) job.status = 1;

    if (job.status == 0) {
      // The stream pass: header, feature code and in-stream rewrites.
      if (!LineLoop(job.input, argv, bookletKind, n, borderType, gbSpoolJob, nupFlag, rotate180,
                    &state)) {
        // Passed on, it would print as pages of garbage or not at all.
        ReportError("the print file is not PostScript");
        job.status = 1;
      } else if (ferror(job.input)) {
        ReportError("unable to read the print file");
        job.status = 1;
      }
      vReleaseInputWindow();
      // The job end of a spooled job follows the laid-out pages, never the
      // spool file: a section the document leaves open, or a last line
      // without its line feed, would otherwise take it into a page.
      if (state.jobWrapperWritten && !gbSpoolJob) WritePJLJobEnd(kFilterOutput);
      if (gbSpoolJob && job.status == 0) {
        if (!vCloseSpoolFile()) {
          ReportError("unable to write the spool file");
          job.status = 1;
        } else {
          if (posterKind != kPosterNone && gFilterType == kFilterTypeUnknown) giCupsBanner = 1;
          if (giCupsBanner) {
            CopySpoolFileUnchanged();
          } else if (bookletKind != kBookletNone) {
            vConvertBooklet1stPhase(giNumOptions, gpOptions);
            if (!bFailureReported()) vConvertBooklet2ndPhase(giNumOptions, gpOptions);
          } else if (posterKind != kPosterNone) {
            vConvertPoster(giNumOptions, gpOptions);
          } else {
            vConvertInsertPage2ndPhase(giNumOptions, gpOptions);
          }
          // A re-layout that could not finish fails the job: half a job
          // never goes out as a finished one.
          if (bFailureReported()) {
            job.status = 1;
          } else if (state.jobWrapperWritten) {
            vWrappedFprintf(kFilterOutput, kPjlJobEndLines, false);
          }
        }
      }
    }
    if (gbTablesLoaded) {
      ossFilterFreePsPjlTables(&ctrl1st);
      gbTablesLoaded = false;
    }
  }

  // Everything written must have reached the output; nothing is left behind.
  if (fflush(stdout) != 0 || ferror(stdout) || bOutputWriteFailed()) {
    if (job.status == 0) ReportError("unable to write the job stream");
    job.status = 1;
  }
  vRemoveSpoolFiles();
  if (!job.inputIsStdin) fclose(job.input);
  cupsFreeOptions(giNumOptions, gpOptions);
  gpOptions = nullptr;
  giNumOptions = 0;
  if (gPpdFileT != nullptr) {
    ppdClose(gPpdFileT);
    gPpdFileT = nullptr;
  }
  return job.status;
}
