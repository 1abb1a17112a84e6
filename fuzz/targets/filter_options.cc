// Fuzz target: the filter's job options. The input is a CUPS option text;
// it is read against the shipped table file and against the same table with
// SecureKey and UserKey as DES values. Beyond "no crash":
// - the PJL header holds only "@PJL" lines with their quotes paired, and no
//   ESC, CR or NUL: no option value can add or end a command;
// - every value the reader hands out has the form its table lists give it,
//   and plain, hexadecimal and AES values hold no byte that breaks a line;
// - a value sent in "#01" pieces reads as the whole value;
// - bytes sent as a DES value come back unchanged, or the job is refused
//   (the reader hands nothing out) when they would break their PJL line;
// - the layout readers give values inside their ranges.
#include <cups/cups.h>
#include <strings.h>

#include <string>
#include <vector>

#include "filter_state.h"
#include "fuzz_support.h"
#include "options.h"
#include "pjl.h"
#include "table_file.h"
#include "util/util.h"

namespace {

using fuzzsupport::Machine;

struct Setup {
  PsPjlTables shipped{};
  PsPjlTables des{};
};

// The shipped table with SecureKey and UserKey moved to the DES list.
std::string DesVariantOfTable(const std::string &path) {
  const std::string text = fuzzsupport::ReadFile(path);
  CFDataRef data = fuzzsupport::NewData(reinterpret_cast<const uint8_t *>(text.data()), text.size());
  CFMutableDictionaryRef root = (CFMutableDictionaryRef)CFPropertyListCreateWithData(
      nullptr, data, kCFPropertyListMutableContainers, nullptr, nullptr);
  FUZZ_CHECK(root != nullptr);
  const void *des[] = {CFSTR("SecureKey"), CFSTR("UserKey")};
  const void *aes[] = {CFSTR("SectionKey")};
  CFArrayRef desList = CFArrayCreate(nullptr, des, 2, &kCFTypeArrayCallBacks);
  CFArrayRef aesList = CFArrayCreate(nullptr, aes, 1, &kCFTypeArrayCallBacks);
  CFDictionarySetValue(root, CFSTR("JobTicketDesType"), desList);
  CFDictionarySetValue(root, CFSTR("JobTicketAesType"), aesList);
  CFDataRef written = CFPropertyListCreateData(nullptr, root, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
  FUZZ_CHECK(written != nullptr);
  std::string out(reinterpret_cast<const char *>(CFDataGetBytePtr(written)),
                  static_cast<size_t>(CFDataGetLength(written)));
  CFRelease(written);
  CFRelease(desList);
  CFRelease(aesList);
  CFRelease(root);
  CFRelease(data);
  return out;
}

Setup &Tables() {
  static Setup *setup = [] {
    Machine &machine = Machine::Get();
    auto *s = new Setup;
    FUZZ_CHECK(ossFilterCreatePsPjlTables(&s->shipped, "V380") == 0);
    fuzzsupport::WriteFile(machine.sysroot() + "/Library/Printers/TESSARO/FUZZDES/Plist/FilterCustomize.plist",
                           DesVariantOfTable(FilterTableFilePath("V380")));
    FUZZ_CHECK(ossFilterCreatePsPjlTables(&s->des, "FUZZDES") == 0);
    FUZZ_CHECK(s->des.desCount == 2);
    // The layout readers fall back to the queue's defaults.
    gPpdFileT = ppdOpenFile(TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd");
    FUZZ_CHECK(gPpdFileT != nullptr);
    ppdMarkDefaults(gPpdFileT);
    return s;
  }();
  return *setup;
}

bool BreaksLine(unsigned char c) { return c == '\r' || c == '\n' || c == 0 || c == 0x1B || c == '"'; }

std::string Header(const PsPjlTables &tables, int count, cups_option_t *options) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  FUZZ_CHECK(out != nullptr);
  WritePJLHeader_TypeGeneral(nullptr, count, options, out, &tables);
  fclose(out);
  std::string header(buffer, size);
  free(buffer);
  return header;
}

bool Read(const PsPjlTables &tables, const char *name, int count, cups_option_t *options, OptionValue *value) {
  memset(value, 0, sizeof *value);
  return bWrappedCupsGetOption(&tables, name, count, options, value);
}

bool SameValue(const OptionValue &a, const OptionValue &b) {
  return a.form == b.form && a.length == b.length && memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

void CheckValue(const PsPjlTables &tables, const char *name, const OptionValue &v) {
  FUZZ_CHECK(v.length >= 0 && v.length < kOptionValueBytes);
  const bool encoded = bEncodeType(&tables, name);
  if (encoded && bEncodeDesType(&tables, name)) {
    FUZZ_CHECK(v.form == kOptionFormDes);
  } else if (encoded && bEncodeAesType(&tables, name)) {
    FUZZ_CHECK(v.form == kOptionFormAes);
    for (int32_t i = 0; i < v.length; ++i) {
      const unsigned char c = v.bytes[i];
      FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
  } else if (strcmp(name, "PageNumber") != 0 || !encoded) {
    FUZZ_CHECK(v.form == (encoded ? kOptionFormHex : kOptionFormPlain));
  }
  if (v.form != kOptionFormDes) FUZZ_CHECK(v.bytes[v.length] == 0);
  for (int32_t i = 0; i < v.length; ++i) FUZZ_CHECK(!BreaksLine(v.bytes[i]));
}

// The option's value sent as pieces "<name>#01", "<name>#02", ... instead.
cups_option_t *InPieces(const char *name, const std::string &value, int count, cups_option_t *options, int *newCount,
                        size_t pieceLength) {
  cups_option_t *copy = nullptr;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    // CUPS option names are case-insensitive.
    if (strcasecmp(options[i].name, name) == 0) continue;
    // Pieces of the job's own do not mix with the ones made here.
    if (strncasecmp(options[i].name, name, strlen(name)) == 0 && options[i].name[strlen(name)] == '#') continue;
    n = cupsAddOption(options[i].name, options[i].value, n, &copy);
  }
  int piece = 1;
  for (size_t at = 0; at < value.size(); at += pieceLength, ++piece) {
    char pieceName[kTableNameSize + 8];
    snprintf(pieceName, sizeof pieceName, "%s#%02d", name, piece);
    n = cupsAddOption(pieceName, value.substr(at, pieceLength).c_str(), n, &copy);
  }
  *newCount = n;
  return copy;
}

void CheckReaders(const PsPjlTables &tables, int count, cups_option_t *options) {
  std::vector<const char *> names;
  for (int i = 0; i < tables.encodeCount; ++i) names.push_back(tables.encodeNames[i]);
  for (const char *plain : {"com.apple.print.JobInfo.PMJobName", "PageNumber", "SecureName"}) names.push_back(plain);
  // The job's own names too (a bounded few: each is read again in pieces).
  for (int i = 0; i < count && i < 16; ++i) names.push_back(options[i].name);

  const char *refused = FindUnwritableDesOption(&tables, count, options);
  for (const char *name : names) {
    if (strlen(name) >= kTableNameSize) continue;
    OptionValue value;
    const bool found = Read(tables, name, count, options, &value);
    if (found) CheckValue(tables, name, value);
    if (refused != nullptr && strcmp(name, refused) == 0) FUZZ_CHECK(!found);

    // The same value in pieces of 1, 7 and 64 bytes.
    const char *whole = cupsGetOption(name, count, options);
    if (whole == nullptr || whole[0] == 0 || strchr(name, '#') != nullptr) continue;
    const std::string text(whole);
    for (size_t pieceLength : {1, 7, 64}) {
      if ((text.size() + pieceLength - 1) / pieceLength > 99) continue;
      int piecesCount = 0;
      cups_option_t *pieces = InPieces(name, text, count, options, &piecesCount, pieceLength);
      OptionValue joined;
      const bool joinedFound = Read(tables, name, piecesCount, pieces, &joined);
      FUZZ_CHECK(joinedFound == found);
      if (found) FUZZ_CHECK(SameValue(value, joined));
      cupsFreeOptions(piecesCount, pieces);
    }
  }
}

// Raw bytes sent as the DES value SecureKey: the reader gives them back
// unchanged, or they would break their line and the job is refused.
void CheckDesRoundTrip(const PsPjlTables &des, const uint8_t *data, size_t size) {
  const size_t n = size < 64 ? size : 64;
  if (n == 0) return;
  std::string hex(2 * n + 1, '\0');
  TSCStringEncode(data, hex.data(), static_cast<SInt32>(n));
  hex.resize(2 * n);
  cups_option_t *options = nullptr;
  int count = cupsAddOption("SecureKey", hex.c_str(), 0, &options);
  count = cupsAddOption("OutputMethod", "Secure", count, &options);
  bool breaks = false;
  for (size_t i = 0; i < n; ++i) breaks = breaks || BreaksLine(data[i]);
  OptionValue value;
  const bool found = Read(des, "SecureKey", count, options, &value);
  const char *refused = FindUnwritableDesOption(&des, count, options);
  if (breaks) {
    FUZZ_CHECK(!found);
    FUZZ_CHECK(refused != nullptr && strcmp(refused, "SecureKey") == 0);
  } else {
    FUZZ_CHECK(found && refused == nullptr);
    FUZZ_CHECK(value.form == kOptionFormDes && value.length == static_cast<int32_t>(n));
    FUZZ_CHECK(memcmp(value.bytes, data, n) == 0);
    const std::string header = Header(des, count, options);
    fuzzsupport::CheckPjlHeader(header);
  }
  cupsFreeOptions(count, options);
}

void CheckLayoutReaders(int n, cups_option_t *o) {
  FUZZ_CHECK(iGetNupFaces(n, o) >= 1);
  const int32_t order = iGetNupOrder(n, o);
  FUZZ_CHECK(order == 1 || order == 3 || order == 5 || order == 6);
  const int32_t border = iGetPMBorderLine(n, o);
  FUZZ_CHECK(border >= 0 && border <= 4);
  FUZZ_CHECK(iGetBooklet(n, o) >= kBookletNone && iGetBooklet(n, o) <= kBookletU);
  FUZZ_CHECK(iGetPoster(n, o) >= kPosterNone && iGetPoster(n, o) <= kPoster4x4);
  FUZZ_CHECK(iGetFrontCoverPage(n, o) >= kCoverNone && iGetFrontCoverPage(n, o) <= kCoverPrintedDouble);
  FUZZ_CHECK(iGetBackCoverPage(n, o) >= kCoverNone && iGetBackCoverPage(n, o) <= kCoverPrintedDouble);
  FUZZ_CHECK(iGetTransparencyInterleave(n, o) >= kInterleaveNone &&
             iGetTransparencyInterleave(n, o) <= kInterleavePrinted);
  const int32_t duplex = iGetDuplex(n, o);
  FUZZ_CHECK(duplex >= kDuplexOneSided && duplex <= kDuplexShortEdge);
  const int32_t orient = iGetOrient(n, o);
  FUZZ_CHECK(orient == kOrientPortrait || orient == kOrientLandscape || orient == kOrientReverseLandscape);
  (void)bSpoolSetting(n, o);
  (void)bNeedToAddEmptyPageWithBackCoverPage(n, o);
  (void)bNeedToAddEmptyPageWithFooterPage(n, o);
  (void)sGetCustomPaperSize(n, o);
  (void)iGetCopies(n, o);
  (void)iGetFirstPage(n, o);
  (void)iGetLastPage(n, o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Setup &setup = Tables();
  const std::string text(reinterpret_cast<const char *>(data), size);
  cups_option_t *options = nullptr;
  const int count = cupsParseOptions(text.c_str(), 0, &options);
  for (const PsPjlTables *tables : {&setup.shipped, &setup.des}) {
    fuzzsupport::CheckPjlHeader(Header(*tables, count, options));
    CheckReaders(*tables, count, options);
  }
  CheckDesRoundTrip(setup.des, data, size);
  CheckLayoutReaders(count, options);
  cupsFreeOptions(count, options);
  return 0;
}
