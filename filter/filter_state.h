// Job-wide state of the filter program and the record types shared by its
// parts (driver, option intake, table file, PJL header, in-stream rewrites,
// page store and the re-layouts).
//
// One filter process handles one job, so the state below exists once, for
// the life of the process. The driver (driver.cc) fills it in at start-up;
// everything else reads it.
#ifndef TESSARO_FILTER_FILTER_STATE_H
#define TESSARO_FILTER_FILTER_STATE_H

#include <cups/cups.h>
#include <cups/ppd.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// ---- Buffer sizes -----------------------------------------------------------
enum {
  kLineBufferSize = 4096,        // input line buffer (psgets gives at most 4,095 bytes)
  kWorkBufferSize = 4096,        // generated lines
  kFeatureKeyBufferSize = 1025,  // keyword of the feature being replaced
  kTableNameSize = 1025,         // a name/value/keyword of the tables, 0 included
  kTableTemplateMax = 2048,      // longest template (UTF-8 bytes) the tables keep
  kPanelOptionSlotSize = 1024,   // option-name slots of a panel row
  kOptionValueBytes = 1028,      // bytes of an OptionValue
  kPjlTextMax = 2048             // converted template / finished text, 0 included
};

// ---- Generators -------------------------------------------------------------
// gFilterType values.
enum {
  kFilterTypeUnknown = 0,
  kFilterTypeCgpdftops = 1,
  kFilterTypeHpgltops = 2,
  kFilterTypeImagetops = 3,
  kFilterTypePdftops = 4,
  kFilterTypePictwpstops = 5,
  kFilterTypePstops = 6,
  kFilterTypeTexttops = 7,
  // What CUPS's PDF road writes on Linux: Ghostscript's ps2write and
  // poppler's pdftops, both taken like the platform's own PDF generator.
  kFilterTypePs2write = 8,
  kFilterTypePoppler = 9
};

// Generators whose pages take the 180-degree turn even when not spooled.
bool IsPdfRoadGenerator(int32_t filterType);

struct FilterNameEntry {
  char name[32];
  int32_t type;
  int32_t nameLength;  // 0 ends the table
  char resourceName[36];
};

// The known generators in match order ("pdftops" occurs in "cgpdftops", so
// the longer name comes first); ended by a row whose nameLength is 0.
extern const FilterNameEntry stFilterName[];

// ---- Option values (option intake) -------------------------------------------
enum {
  kOptionFormPlain = 0,  // plain text
  kOptionFormHex = 1,    // hexadecimal text, decoded
  kOptionFormDes = 2,    // DES value: the enciphered raw bytes
  kOptionFormAes = 3     // AES value: upper-case hexadecimal text
};

// One argument value ready for a template. The caller clears the record
// before the reader fills it. Plain forms (0, 1) never hold CR, LF, NUL, ESC
// or '"'; form 2 may hold any byte and must be written with its full length.
struct OptionValue {
  int32_t form;
  int32_t length;  // bytes used
  unsigned char bytes[kOptionValueBytes];
};

// ---- Tables read from FilterCustomize.plist ---------------------------------
// Every text is UTF-8 of at most kTableNameSize - 1 bytes, allocated to its
// length; one that is missing or did not fit is "", never NULL. A list of
// names is one block: the pointers, then their texts.
struct ComplexElement {
  const char *item;              // option that must have...
  const char *value;             // ...this value
  const char *const *arguments;  // argumentCount names, or NULL
  int32_t argumentCount;
  char *templateText;  // owned, or NULL
};

struct SyntaxEntry {
  SyntaxEntry *next;
  SyntaxEntry *previous;
  // Arguments of a template entry, or elements of a "Complex" entry.
  int32_t count;
  const char *value;
  const char *const *arguments;  // count names for a template entry, or NULL
  char *templateText;            // owned, or NULL
  ComplexElement *elements;      // count elements for a "Complex" entry, or NULL
  // Set when the file's "Value" did not fit: the entry never fits a job value
  // (an empty value would otherwise match an empty job value).
  uint8_t unusable;
};

struct PsPjlItem {
  int32_t serial;
  const char *optionName;
  const char *psDsc;        // PostScript items: the PPD main keyword, no '*'
  int32_t entryCount;       // length of the "Syntax" array
  SyntaxEntry *firstEntry;  // list in file order
};

struct PsPjlTables {
  int32_t psItemCount;
  PsPjlItem *psItems;
  int32_t pjlItemCount;
  PsPjlItem *pjlItems;
  int32_t encodeCount;
  const char *const *encodeNames;
  int32_t desCount;
  const char *const *desNames;
  int32_t aesCount;
  const char *const *aesNames;
  uint8_t pjlEmbedEnable;
};

// ---- Dispatcher flags ---------------------------------------------------------
// Indexes into LineState::pictwpstops.
enum {
  kPictInNupProcFile = 0,
  kPictTrailerSeen = 1,
  kPictMatrixHandled = 2
};
// Indexes into LineState::cgpdftops.
enum {
  kCgEpSeen = 0,
  kCgEndSeen = 1,
  kCgRestoreSeen = 2,
  kCgArmed = 3,
  kCgPageCommentMissing = 4,  // starts at 1
  kCgSubPageBegun = 5,        // cleared by the dispatcher at every "%%BeginPageSetup"
  kCgPageCommentSeen = 6,     // cleared at "%%BeginPageSetup", set at every "%%Page:"
  kCgPageWrapperOpen = 7,
  kCgBorderDrawing = 8
};

// The dispatcher's flags, one byte each, owned by the driver and passed to the
// dispatcher for every line. LineStateInit gives the initial values.
struct LineState {
  uint8_t firstLineSeen;
  uint8_t jobWrapperWritten;  // the filter opened the PJL job and owes its end
  uint8_t headerWritten;
  uint8_t jobNameHandled;
  uint8_t echo;               // the current line is to be written (1 before each line)
  uint8_t generatorKnown;
  uint8_t pictTitleSeen;
  uint8_t pageCountSeen;
  uint8_t pictwpstops[3];     // see kPict*
  uint8_t cgpdftops[9];       // see kCg*
  uint8_t binaryOpen;
  uint8_t setupSeen;
  uint8_t setupEnded;
  uint8_t inFeature;          // inside a replaced feature
  uint8_t replacementWritten; // starts at 1
  uint8_t postScriptBegun;    // past the document's own PJL wrapper, if any
};

void LineStateInit(LineState *state);

// ---- Job-wide state -------------------------------------------------------------
// The queue's PPD, defaults and then the job's options marked.
extern ppd_file_t *gPpdFileT;
// The job's CUPS options as parsed from the fifth argument.
extern int giNumOptions;
extern cups_option_t *gpOptions;
// The tables, and whether building them succeeded.
extern PsPjlTables ctrl1st;
extern bool gbTablesLoaded;
// Generator of the document (kFilterType*); written only by the dispatcher.
extern int32_t gFilterType;
// 1: the spooled job is copied to the output unchanged (banner job, or a
// poster job from an unknown generator).
extern int32_t giCupsBanner;
// Document lines seen so far that contain "%%BeginPageSetup".
extern int32_t gPageCount;
// The job's spooling decision (bSpoolSetting), fixed at start-up; every output
// wrapper call passes it.
extern bool gbSpoolJob;
// System version word read at start-up (0x1058 for 10.5.8).
extern int32_t giSystemVersion;
// Copies CUPS asks for (the fourth argument), 1 when it names none. The PPDs
// leave copies to the printer and to this filter (cupsManualCopies False).
extern int32_t giJobCopies;

// Where unspooled output goes (standard output).
#define kFilterOutput stdout

// ---- Diagnostics ----------------------------------------------------------------
// Receives every report of the filter. Texts holding "ERROR:" or "<FATAL>" go
// to standard error as CUPS "ERROR:" lines, everything else as "DEBUG:" lines.
// Never give it option values (they may be secrets). "<WARNING>" gives a
// "WARNING:" line: a job that still prints writes no "ERROR:" line.
void vDebugMessage(const char *text);
// An "ERROR:" line was written: the job cannot be printed as asked.
bool bFailureReported(void);
// Hooks that do nothing.
void vWaitingGdbAttach(void);
void vDebugJaguar(void);

#endif
