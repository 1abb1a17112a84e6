/*
 * Turns job options and PPD choices into PostScript setpagedevice requests written at the stream's
 * current position, so a request governs the sheets that follow it. WriteMediaForRole pairs paper
 * source with media type for one sheet role; the duplex writers work as a pair, one before a
 * printed cover and the other afterwards to bring back the job's own mode. Nothing is remembered
 * between calls: the writers read the options anew, and the media type code comes from the global
 * gPpdFileT.
 */
#include "insert_media.h"

#include "filter_state.h"
#include "options.h"
#include "page_store.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

struct TrayPosition {
  const char *tray;
  const char *position;  // MediaPosition; NULL for manual feed
};

// Names match without regard to case, and a tray missing here falls through to automatic
// selection. The numbers are kept as text because they are pasted into the PostScript.
const TrayPosition kTrayPositions[] = {
    {"Tray1", "3"}, {"Tray2", "0"}, {"Tray3", "1"},
    {"Tray4", "2"}, {"Tray5", "38"}, {"Manual", nullptr},
};

bool SwitchOn(int numOptions, cups_option_t *options, const char *name) {
  return bTrueTest(JobOrPpdChoice(name, numOptions, options));
}

bool IsLandscape(int numOptions, cups_option_t *options) {
  int orientation = iGetOrient(numOptions, options);
  return orientation == kOrientLandscape || orientation == kOrientReverseLandscape;
}

void WriteDuplexPair(FILE *out, bool duplex, bool tumble) {
  vPutFormat(out, "<</Duplex %s>>setpagedevice\n", duplex ? "true" : "false");
  vPutFormat(out, "<</Tumble %s>>setpagedevice\n", tumble ? "true" : "false");
}

}  // namespace

void WritePS_MediaPosition_BottomHalf(FILE *out, int numOptions, cups_option_t *options,
                                      MediaRole role) {
  const char *trayOption = "TSInputSlot";
  const char *switchOption = nullptr;
  switch (role) {
    case kMediaRoleFrontCover: trayOption = "FrontCoverTray"; switchOption = "FrontCoverPage"; break;
    case kMediaRoleBackCover: trayOption = "BackCoverTray"; switchOption = "BackCoverPage"; break;
    case kMediaRoleInterleave: trayOption = "OHPOpTray"; switchOption = "OHPInterleave"; break;
    default: break;
  }
  const char *tray = nullptr;
  // Covers and interleave sheets use their own tray only while their switch is on; otherwise tray
  // stays null and the automatic request at the end is written. Body and separator have no switch
  // and follow TSInputSlot.
  if (switchOption == nullptr || SwitchOn(numOptions, options, switchOption)) {
    tray = JobOrPpdChoice(trayOption, numOptions, options);
  }
  if (tray != nullptr) {
    for (const TrayPosition &row : kTrayPositions) {
      if (strcasecmp(tray, row.tray) != 0) continue;
      if (row.position == nullptr) {
        vPutText(out, "<</ManualFeed true /MediaPosition 3>>setpagedevice\n");
      } else {
        // The printer tests the position itself: for Tray2 the request runs only if
        // InputAttributes has key 0, otherwise the current source stays. A saved orgTraySwitch
        // value is put back as TraySwitch; without one, the two copied operands are popped so the
        // dictionary stays balanced.
        vPutFormat(out,
                   "currentpagedevice /InputAttributes get %s known {\n<</ManualFeed false\n"
                   "\tcurrentpagedevice /orgTraySwitch 2 copy known {\n\t\tget /TraySwitch exch\n"
                   "\t}{\n\t\tpop pop\n\t}ifelse\n\t/MediaPosition %s>>setpagedevice\n}if\n",
                   row.position, row.position);
      }
      return;
    }
  }
  vPutText(out, "<</ManualFeed false /TraySwitch true /MediaPosition null>>setpagedevice\n");
}

void WritePS_MediaType_InsertPage_BottomHalf(FILE *out, int numOptions, cups_option_t *options,
                                             MediaRole role) {
  if (role >= 1 && role <= 4) {
    vPutText(out, "<</MediaType (plain)>>setpagedevice\n");
    return;
  }
  const char *mediaType = cupsGetOption("MediaType", numOptions, options);
  if (mediaType != nullptr) WritePS_MediaType_BottomHalf(out, numOptions, options, mediaType);
}

// Writes nothing without a PPD or a matching choice. The choice name must match exactly, including
// case, and codes of 4095 bytes or more are skipped.
void WritePS_MediaType_BottomHalf(FILE *out, int, cups_option_t *, const char *mediaType) {
  if (gPpdFileT == nullptr || mediaType == nullptr) return;
  for (int g = 0; g < gPpdFileT->num_groups; ++g) {
    const ppd_group_t &group = gPpdFileT->groups[g];
    // libcups keeps the group name without its '*'.
    if (strcmp(group.name, "Tray") != 0 && strcmp(group.name, "*Tray") != 0) continue;
    for (int o = 0; o < group.num_options; ++o) {
      const ppd_option_t &option = group.options[o];
      if (strcmp(option.keyword, "MediaType") != 0) continue;
      for (int c = 0; c < option.num_choices; ++c) {
        const ppd_choice_t &choice = option.choices[c];
        if (strcmp(choice.choice, mediaType) != 0 || choice.code == nullptr) continue;
        size_t length = strlen(choice.code);
        if (length < 4095) {
          fwrite(choice.code, 1, length, out);  // data, never a format
          fputc('\n', out);
        }
      }
    }
  }
}

// A cover printed on both sides tumbles for landscape jobs; other cover kinds leave the duplex
// mode untouched.
void WritePS_ModifyToCoverPageDuplex_BottomHalf(FILE *out, int numOptions,
                                                cups_option_t *options, int coverKind) {
  if (coverKind == kCoverPrintedSingle) {
    WriteDuplexPair(out, false, false);
  } else if (coverKind == kCoverPrintedDouble) {
    WriteDuplexPair(out, true, IsLandscape(numOptions, options));
  }
}

void WritePS_RestoreDuplex_BottomHalf(FILE *out, int numOptions, cups_option_t *options) {
  // A booklet overrides the duplex option: its sides are always duplexed with tumble.
  if (iGetBooklet(numOptions, options) != kBookletNone) {
    WriteDuplexPair(out, true, true);
    return;
  }
  switch (iGetDuplex(numOptions, options)) {
    case kDuplexLongEdge: WriteDuplexPair(out, true, false); break;
    case kDuplexShortEdge: WriteDuplexPair(out, true, true); break;
    default: WriteDuplexPair(out, false, false); break;
  }
}

void WritePS_NumCopies_BottomHalf(FILE *out, int, cups_option_t *, int copies) {
  vPutFormat(out, "<< /NumCopies %d >>setpagedevice\n", copies);
}

// Moving the origin to the far corner before turning keeps the page on the sheet: on 612 x 792,
// point (100, 50) lands at (512, 742).
void WritePS_180RotateOperator_BottomHalf(FILE *out, int numOptions, cups_option_t *options) {
  if (bGetRotate180(numOptions, options)) {
    vPutFormat(out, "currentpagedevice /PageSize get aload pop translate %d rotate\n", 180);
  }
}

// KeepRequests captures this output once per role and replays it, so it must depend only on the
// options and the PPD.
void WriteMediaForRole(FILE *out, int numOptions, cups_option_t *options, MediaRole role) {
  WritePS_MediaPosition_BottomHalf(out, numOptions, options, role);
  WritePS_MediaType_InsertPage_BottomHalf(out, numOptions, options, role);
}
